/*
 * Unpacks six bytes of an old track record into quantize, key/clef and split records, then applies
 * them to a track through staff commands. The start-up hook publishes a factory, through which
 * callers obtain the converter. The byte decoding is kept apart from the storing, so it needs no
 * track.
 */
#include "score/settings/ScoreConverter.h"

#include "foundation/object/FInitializer.h"
#include "model/commands/MCommand.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffAttributeAccess.h"
#include "score/data/StaffSettings.h"

#include <array>

namespace lumetra {

ScoreConverterFactory scoreConverterFactory = nullptr;

namespace {

const std::array<int32_t, ScoreConverter::kOldLengthCount> kOldLengths = [] {
    std::array<int32_t, ScoreConverter::kOldLengthCount> table{};
    size_t i = 0;
    for (int32_t denominator = 128; denominator >= 1; denominator /= 2) {
        const int32_t v = 1920 / denominator;
        table[i++] = v * 2 / 3;
        table[i++] = v;
        // Halving comes first, so an odd length rounds down before tripling: 15 / 2 * 3 gives 21,
        // where 15 * 3 / 2 would give 22.
        table[i++] = v / 2 * 3;
    }
    return table;
}();

// The caller owns the new converter.
ScoreConverter* makeScoreConverter() { return new ScoreConverter(); }

bool installScoreConverter()
{
    scoreConverterFactory = &makeScoreConverter;
    return true;
}

int32_t withBit(int32_t value, int32_t bit, bool on) { return on ? (value | bit) : (value & ~bit); }

// Codes 2 to 15 name table rows 3 to 16; 0 and 1 keep the default.
void applyOldLength(int16_t& value, int32_t code)
{
    const int32_t i = code + 1;
    if (i >= 3 && i <= 23)
        value = int16_t(kOldLengths[size_t(i)]);
}

// Takes over the command: it is released here after running, so callers must not use it again.
// Null is skipped.
void store(MSetStaffParam* command)
{
    if (!command)
        return;
    command->executeNow();
    command->release();
}

} // namespace

const int32_t* ScoreConverter::oldNoteLengthTable() { return kOldLengths.data(); }

void ScoreConverter::convertBytes(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6,
                                  StaffQuantizeAttrib& quantize, StaffKeyClefAttrib& keyClef, Polyphonic& polyphonic)
{
    StaffQuantize& q = quantize.quantize;
    // The high nibble is for notes, the low one for rests: 0x9A gives row 10 (120 ticks) and row
    // 11 (180 ticks).
    applyOldLength(q.notes, b1 >> 4);
    applyOldLength(q.rests, b1 & 15);
    q.flags = withBit(q.flags, 0x0800, (b2 & 0x80) != 0);
    q.flags = withBit(q.flags, 0x1000, (b2 & 0x40) != 0);
    // The old option bit says "lengths as played": the inverse of CleanLengths.
    q.flags = withBit(q.flags, 0x0400, (b5 & 0x01) == 0);
    q.flags = withBit(q.flags, 0x2000, (b5 & 0x02) != 0);
    q.flags = withBit(q.flags, 0x0080, (b5 & 0x20) != 0);

    keyClef.upperKey = int16_t(b2 & 15);
    keyClef.lowerKey = int16_t(b2 & 15);
    // Bits 2 to 4 of b6 become bits 1 to 3, and bit 4 of b2 becomes bit 0: b6 = 0x0C with b2 =
    // 0x10 gives 7.
    keyClef.upperClef = int16_t(((b6 >> 1) & 14) | ((b2 >> 4) & 1));
    // 255 means no lower-staff data, so the lower key stays equal to the upper one. Otherwise 0x35
    // gives key 3 and clef 5.
    if (b4 != 255) {
        keyClef.lowerClef = int16_t(b4 & 15);
        keyClef.lowerKey = int16_t((b4 >> 4) & 15);
    } else {
        keyClef.lowerClef = 1;
    }
    keyClef.flags = int16_t(withBit(keyClef.flags, 0x0001, (b3 & 0x80) != 0));

    polyphonic.on = 0;
    polyphonic.splitNote = int16_t(b3 & 127);
}

void ScoreConverter::convertTrack(MEvent* track, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5,
                                  uint8_t b6)
{
    // Fresh records, so fields the bytes don't set go out with their defaults.
    StaffQuantizeAttrib quantize;
    StaffKeyClefAttrib keyClef;
    Polyphonic polyphonic;
    convertBytes(b1, b2, b3, b4, b5, b6, quantize, keyClef, polyphonic);
    const StaffAttributeAccess staff(track);
    store(staff.setQuantize(quantize));
    store(staff.setPolyphonic(polyphonic));
    store(staff.setKeyClef(keyClef));
}

void registerScoreConverter()
{
    // Being a local static, the hook is constructed once, however often this is called.
    static FInitializer hook(&installScoreConverter, ScoreConverter::kHookName);
}

} // namespace lumetra
