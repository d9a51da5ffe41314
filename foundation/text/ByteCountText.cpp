#include "foundation/text/ByteCountText.h"

#include "foundation/text/UTranslatedString.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace lumetra {

namespace {
UTranslatedString gUnitNames[] = {{"Bytes"}, {"KB"}, {"MB"}, {"GB"}};
} // namespace

char* formatByteCount(char* text, size_t size, double count)
{
    if (!text || size == 0)
        return text;
    int unit = 1;
    double n = count;
    while (n > 1024.0 && unit < 4) {
        n *= 0.0009765625;
        ++unit;
    }
    const char* name = gUnitNames[unit - 1].getText();
    if (unit == 1) {
        // Only a count of at most 1024 (or a negative or not-a-number one) stays in bytes;
        // the conversion of one outside int is undefined, so it is bounded first.
        const double whole = std::isnan(n) ? 0.0 : std::trunc(n);
        const double low = double(std::numeric_limits<int>::min());
        std::snprintf(text, size, "%d %s", whole < low ? std::numeric_limits<int>::min() : int(whole), name);
    } else {
        std::snprintf(text, size, "%.2f %s", n, name);
    }
    return text;
}

} // namespace lumetra
