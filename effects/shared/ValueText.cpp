/*
 * Turns typed text into a float in two separate steps: commaToPoint prepares a copy, and
 * readNumber parses it. A caller that skips the first gets 3 from "3,5", because parsing stops at
 * the comma.
 */
#include "effects/shared/ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace valuetext {

void commaToPoint(const char* text, char* buffer, int capacity) {
    if (capacity <= 0) return;
    int n = 0;
    if (text)
        for (; text[n] && n < capacity - 1; ++n) buffer[n] = text[n] == ',' ? '.' : text[n];
    buffer[n] = 0;
}

float readNumber(const char* text) {
    if (!text) return 0.0f;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '+' || *p == '-') return 0.0f;  // from_chars would take a second sign
    float value = 0.0f;
    // On a range error from_chars leaves value untouched but still moves end past the number, so
    // the exponent's sign picks the result: "1e-99" gives 0, "1e99" infinity.
    const auto [end, error] = std::from_chars(p, p + std::strlen(p), value);
    if (end == p) return 0.0f;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a float: the nearest it can hold.
        value = (*p == '0' || *p == '.') ? 0.0f : HUGE_VALF;
        for (const char* q = p; q < end; ++q)
            if (*q == 'e' || *q == 'E') {
                value = q[1] == '-' ? 0.0f : HUGE_VALF;
                break;
            }
    }
    // NaN must go before the clamp, which would pass it through.
    if (std::isnan(value)) return 0.0f;
    return negative ? -value : value;
}

float readNumberClamped(const char* text, float min, float max) {
    return std::clamp(readNumber(text), min, max);
}

}  // namespace valuetext
