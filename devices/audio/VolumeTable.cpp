/*
 * Converts between 7-bit indices, 16-bit fader positions, linear gains and decibel texts. The
 * constructor fills three 128-entry tables once, and the index functions only read them through
 * the shared instance. faderToGain computes its curve directly in single precision, and
 * dbTextToFader inverts the same three pieces in double, so the constants and breakpoints of the
 * two must change together.
 */
#include "devices/audio/VolumeTable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumetra {

VolumeTable::VolumeTable() {
    faderValues_[0] = 0;
    for (int32_t i = 1; i <= 72; ++i)
        faderValues_[i] = static_cast<int16_t>(static_cast<int32_t>(1.5 * i * i));
    // Multiplying before dividing keeps the fraction until the end: index 100 gives 27 * 8192 / 28
    // + 8192 = 16091, just under the 16384 of index 101.
    for (int32_t i = 73; i <= 100; ++i)
        faderValues_[i] = static_cast<int16_t>((i - 73) * 8192 / 28 + 8192);
    for (int32_t i = 101; i <= 126; ++i)
        faderValues_[i] = static_cast<int16_t>((i - 101) * 16384 / 26 + 16384);
    faderValues_[127] = 32767;

    for (int32_t i = 0; i < 128; ++i) {
        // Index 0 must take the linear branch, as log10(0) is minus infinity. Index 127 gives
        // 127.0, stored as 32512.
        double v = i < 32 ? 2.771875 * i : 64.0 * std::log10(i / 127.0) + 127.0;
        if (v < 0.0)
            v = 1.5 * i;
        if (v > 127.0)
            v = 127.0;
        meterPositions_[i] = static_cast<int16_t>(static_cast<int32_t>(256.0 * v));
        char text[16];
        formatDb(static_cast<float>(i / 127.0), 1.0f, text);
        // The longest text, "-42.08" for index 1, takes 7 bytes with its terminator, so 8 bytes
        // hold any entry.
        std::memcpy(levelDbTexts_[i], text, 8);
        levelDbTexts_[i][8] = '\0';
    }
}

const VolumeTable& VolumeTable::instance() {
    static const VolumeTable table;
    return table;
}

int32_t indexToFader32(int32_t index) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(VolumeTable::instance().faderValue(index)))
                                << 16);
}

float faderToGain(int32_t position) {
    float p = static_cast<float>(position);
    if (position < 18688)
        return p * p * 1.4316747e-9f;
    if (position < 25856)
        return p * 6.975447e-5f - 0.8035714f;
    // Unity is answered exactly, free of the rounding in the line pieces on either side.
    if (position == 25856)
        return 1.0f;
    if (position == 32767)
        return 2.0f;
    return p * 0.00014469687f - 2.741282f;
}

namespace {

// Reads a leading decimal number the way "%f" does (skipping white space), without the locale.
bool readNumber(const char* text, double& value) {
    // std::from_chars accepts neither leading white space nor a plus sign, so both are skipped
    // first.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value, std::chars_format::general);
    return result.ec == std::errc() && std::isfinite(value);
}

} // namespace

int32_t dbTextToFader(const char* text) {
    double db = 0.0;
    if (text != nullptr && std::strcmp(text, kMinusInfinityText) == 0) {
        db = -100.0;
    } else if (text != nullptr) {
        char copy[64];
        std::strncpy(copy, text, sizeof copy - 1);
        // strncpy writes no terminator when the text fills all 63 bytes.
        copy[sizeof copy - 1] = '\0';
        if (char* comma = std::strchr(copy, ','))
            *comma = '.';
        readNumber(copy, db);
    }
    if (db > 6.0)
        db = 6.0;
    // At -100 dB, g is 0.00001 and the result is position 83.
    if (db < -85.0)
        db = -100.0;
    double g = std::exp(0.115129255 * db);
    if (g < 0.5)
        return static_cast<int32_t>(std::sqrt(g / 1.4316747e-9));
    if (g < 1.0)
        return static_cast<int32_t>((g + 0.8035714) / 6.975447e-5);
    // 0 dB comes to about 25855.998 before the 0.5 is added; plain truncation would give 25855 and
    // miss unity.
    return static_cast<int32_t>((g + 2.741282) / 0.00014469687 + 0.5);
}

void formatDb(float value, float reference, char* out) {
    if (value == 0.0f) {
        std::strcpy(out, kMinusInfinityText);
        return;
    }
    float db = 20.0f * std::log10(value / reference);
    // "%.2f" with a point whatever the locale.
    auto result = std::to_chars(out, out + 15, db, std::chars_format::fixed, 2);
    *result.ptr = '\0';
}

void faderToDbText(int32_t position, char* out) { formatDb(faderToGain(position), 1.0f, out); }

int16_t levelToMeterPosition(int32_t level) { return VolumeTable::instance().meterPosition((level >> 8) & 127); }

void levelIndexToDbText(int32_t level, char* out) {
    std::strcpy(out, VolumeTable::instance().levelDbText((level >> 8) & 127));
}

} // namespace lumetra
