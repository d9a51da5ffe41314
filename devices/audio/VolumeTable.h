#pragma once
// The fader law shared by every fader, gain field and meter: 7-bit indices, 16-bit fader
// positions (256 × index; 25856 is unity, 32767 is +6.02 dB), linear gains and decibel texts.

#include <cstdint>

namespace lumetra {

// The two bytes that show minus infinity in the application's encoding (a minus sign and
// the infinity sign); converted to UTF-8 only where text reaches the screen.
inline constexpr char kMinusInfinityText[] = "\x2D\xB0";

class VolumeTable {
public:
    // The one table, built on first use.
    static const VolumeTable& instance();

    // T(i): the fader value of index i (0-127), 16384 meaning unity gain.
    int16_t faderValue(int32_t index) const { return faderValues_[index & 127]; }
    // M(i): the meter position of level index i (0-127).
    int16_t meterPosition(int32_t index) const { return meterPositions_[index & 127]; }
    // The decibel text of i / 127.
    const char* levelDbText(int32_t index) const { return levelDbTexts_[index & 127]; }

private:
    VolumeTable();

    int16_t faderValues_[128];
    int16_t meterPositions_[128];
    char levelDbTexts_[128][9];
};

// T(i and 127) shifted into a 32-bit gain word (unity is 0x40000000).
int32_t indexToFader32(int32_t index);
// The linear gain of a 16-bit fader position, in single precision.
float faderToGain(int32_t position);
// The fader position of a decibel text ("-6.02", "-6,02" or the minus-infinity text).
// Texts that hold no number read as 0 dB, as "%f" leaves its target untouched; parsing
// never depends on the locale.
int32_t dbTextToFader(const char* text);
// Writes 20 × log10(value / reference) with two decimals, or the minus-infinity text for
// a value of 0, into `out` (at least 16 bytes).
void formatDb(float value, float reference, char* out);
void faderToDbText(int32_t position, char* out);
// M((v >> 8) and 127).
int16_t levelToMeterPosition(int32_t level);
// The level decibel text number (v >> 8) and 127 into `out` (at least 9 bytes).
void levelIndexToDbText(int32_t level, char* out);

} // namespace lumetra
