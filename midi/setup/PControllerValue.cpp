/*
 * Holds a MIDI controller number and converts it to and from text. One table of names serves both
 * directions: textFor translates the entry or falls back to a numbered text, and parse compares
 * its input with the same translations before it looks for digits. Numbers are clamped where they
 * are stored, in the constructor and setValue, not while parsing.
 */
#include "midi/setup/PControllerValue.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

// Indexed by controller number and built at compile time. The empty braces set each entry to null,
// so unnamed controllers such as 3 or 9 stay null and callers must test for that. The strings are
// also the translation keys, so rewording one detaches it from its translations.
constexpr std::array<const char*, 128> kNames = [] {
    std::array<const char*, 128> names{};
    names[0] = "BankSel MSB";
    names[1] = "Modulation";
    names[2] = "Breath";
    names[4] = "Foot";
    names[5] = "Portamento";
    names[6] = "DataEnt MSB";
    names[7] = "Main Volume";
    names[8] = "Balance";
    names[10] = "Pan";
    names[11] = "Expression";
    names[16] = "Gen Purp 1";
    names[17] = "Gen Purp 2";
    names[18] = "Gen Purp 3";
    names[19] = "Gen Purp 4";
    names[32] = "BankSel LSB";
    names[33] = "Modulation LSB";
    names[34] = "Breath LSB";
    names[36] = "Foot LSB";
    names[37] = "Porta LSB";
    names[38] = "DataEnt LSB";
    names[39] = "Main Volume LSB";
    names[40] = "Balance LSB";
    names[42] = "Pan LSB";
    names[43] = "Expr LSB";
    names[64] = "Sustain";
    names[65] = "Porta On/Off";
    names[66] = "Sostenuto";
    names[67] = "Soft Pedal";
    names[68] = "Legato FS";
    names[69] = "Hold 2";
    names[70] = "Sound Var";
    names[71] = "Harmonic";
    names[72] = "Release Time";
    names[73] = "Attack Time";
    names[74] = "Brightness";
    names[80] = "Gen Purp 5";
    names[81] = "Gen Purp 6";
    names[82] = "Gen Purp 7";
    names[83] = "Gen Purp 8";
    names[84] = "Porta Ctrl";
    names[91] = "ExtEff 1 Depth";
    names[92] = "ExtEff 2 Depth";
    names[93] = "ExtEff 3 Depth";
    names[94] = "ExtEff 4 Depth";
    names[95] = "ExtEff 5 Depth";
    names[96] = "Data Incr";
    names[97] = "Data Decr";
    names[98] = "NRPN LSB";
    names[99] = "NRPN MSB";
    names[100] = "RPN LSB";
    names[101] = "RPN MSB";
    names[120] = "AllSndOff";
    names[121] = "Reset Ctrl";
    names[122] = "Local Ctrl";
    names[123] = "AllNoteOff";
    names[124] = "Omni Mode Off";
    names[125] = "Omni Mode On";
    names[126] = "Mono Mode On";
    names[127] = "Poly Mode On";
    return names;
}();

int32_t clampController(int32_t value) { return std::clamp(value, 0, PControllerValue::kMaxController); }

} // namespace

PControllerValue::PControllerValue(int32_t controller) : value_(clampController(controller))
{
    setType(kTypeNumber);
}

void PControllerValue::setValue(int32_t value)
{
    // Clamping comes before the comparison, so an out-of-range number that lands on the present
    // value announces nothing.
    value = clampController(value);
    if (value == value_)
        return;
    value_ = value;
    changed(kHintChanged);
}

const char* PControllerValue::getControllerName(int32_t controller)
{
    // The range test protects the array access, so kMaxController must not exceed 127, the last
    // index of kNames.
    return controller >= 0 && controller <= kMaxController ? kNames[size_t(controller)] : nullptr;
}

void PControllerValue::textFor(int32_t controller, CmStr& text)
{
    UTranslator& translator = UTranslator::instance();
    // Null covers both an unnamed controller and a number outside the table: 3 gives "Control 3"
    // and 200 gives "Control 200", each through the translated pattern.
    if (const char* name = getControllerName(controller))
        text = translator.translate(name);
    else
        text.format(translator.translate("Control %d"), int(controller));
}

int32_t PControllerValue::parse(const char* text)
{
    if (!text)
        return 0;
    UTranslator& translator = UTranslator::instance();
    // Whole names go first because some contain digits: the translated "Gen Purp 5" must give 80,
    // not 5. The match is exact, including case, and if two translations are equal the lower
    // number wins.
    for (int32_t controller = 0; controller <= kMaxController; ++controller)
        if (const char* name = kNames[size_t(controller)]; name && std::strcmp(translator.translate(name), text) == 0)
            return controller;
    // Everything before the first digit is skipped, a minus sign included, so "Control 20" gives
    // 20 and "-5" gives 5. Text without a digit gives 0.
    const char* digit = text;
    while (*digit && (*digit < '0' || *digit > '9'))
        ++digit;
    if (!*digit)
        return 0;
    double number = 0.0;
    // Parsing stops at the first character that cannot belong to the number, so "7.9 x" reads 7.9
    // and is cut to 7.
    std::from_chars(digit, digit + std::strlen(digit), number);
    // Truncated toward zero; far too large a number is only kept inside int32.
    return int32_t(std::clamp(std::trunc(number), 0.0, 2147483647.0));
}

void PControllerValue::getString(CmStr& text) const { textFor(value_, text); }

void PControllerValue::setString(const char* text) { changeValue(parse(text)); }

bool PControllerValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The range goes ahead of the base data, and read must follow the same order. A missing stream
    // or a failed step ends the chain with false.
    return stream && stream->writeInt32(getMin()) && stream->writeInt32(getMax()) && UValue::write(archive);
}

bool PControllerValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The stored range is read only to move the stream on to the base data; both numbers are then
    // dropped.
    int32_t min = 0;
    int32_t max = 0;
    return stream && stream->readInt32(min) && stream->readInt32(max) && UValue::read(archive);
}

bool isSwitchController(int32_t controller)
{
    // Besides 64 and 65 only the block 123 to 127 counts: 66 and 122 give false.
    return controller == 64 || controller == 65 || (controller >= 123 && controller <= 127);
}

void registerControllerValueClasses()
{
    registerClass<PControllerValue>(UValue::classRecord(), &createDefaultInstance<PControllerValue>);
}

} // namespace lumetra
