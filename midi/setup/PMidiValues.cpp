#include "midi/setup/PMidiValues.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PMidiNoteNames.h"
#include "ui/controls/URelativeEntry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lumetra {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpaces(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

// What "%d" reads: white space, a sign, digits; saturated at the int32 range. False (out
// untouched) when no digit follows.
bool readInt(const char* p, int32_t& out)
{
    if (!p)
        return false;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!isDigit(*p))
        return false;
    int64_t value = 0;
    for (; isDigit(*p); ++p)
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(std::numeric_limits<int32_t>::max()) + 1);
    value = negative ? -value : value;
    out = int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return true;
}

// "%f" from the first digit on, truncated toward zero and saturated; 0 without a digit.
int32_t numberFromFirstDigit(const char* text)
{
    while (text && *text && !isDigit(*text))
        ++text;
    if (!text || !*text)
        return 0;
    const double number = std::strtod(text, nullptr);
    if (std::isnan(number))
        return 0;
    return int32_t(std::clamp(std::trunc(number), 0.0, 2147483647.0));
}

int32_t minusOne(int32_t n) { return n == std::numeric_limits<int32_t>::min() ? n : n - 1; }

bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The pitch class a name gives in the current style, -1 for none.
int32_t pitchClassOf(const char* name)
{
    for (int32_t p = 0; p < 12; ++p)
        if (const char* known = getNoteName(p); known && equalsIgnoringCase(known, name))
            return p;
    return -1;
}

bool writeLimitsAndValue(UValue& value, FArchive& archive, int32_t min, int32_t max)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(min) && stream->writeInt32(max) && value.UValue::write(archive);
}

bool readLimits(FArchive& archive, int32_t& min, int32_t& max)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readInt32(min) && stream->readInt32(max);
}

const char* translatedOff() { return tr("Off"); }

struct Scale {
    const char* name;
    std::array<int8_t, 12> offsets;
};

// The offset that moves a note the distance d above the key onto the scale.
constexpr std::array<Scale, PMidiScaleValue::kScaleCount> kScales = {{
    {"Major", {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, -1, 0}},
    {"Harmonic Minor", {0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 1, 0}},
    {"Melodic Minor", {0, 1, 0, 0, -1, 0, 1, 0, 1, 0, -1, 0}},
    {"Blues 1", {0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1}},
    {"Pentatonic", {0, 1, 0, 1, 0, -1, 1, 0, 1, 0, -1, -2}},
    {"Myxolydic9/11", {0, 0, -1, 1, 0, -1, 0, 0, 1, 0, 0, -1}},
    {"Lydic diminished", {0, 1, 0, 0, -1, -2, 0, 0, 1, 0, -1, 0}},
    {"Blues2", {0, 1, 0, 0, 0, -1, 1, 0, 1, 0, -1, -2}},
    {"Major Augmented", {0, -1, 1, 0, 0, -1, 1, 0, 0, -1, 1, 0}},
    {"Arabian", {0, 1, 0, 1, 0, 0, 0, -1, 0, 1, 0, -1}},
    {"Balinese", {0, 1, 0, 0, -1, -2, 1, 0, 0, -1, 2, 1}},
    {"Hungarian", {0, 1, 0, 0, -1, -2, 0, 0, 0, -1, 1, 0}},
    {"Oriental", {0, 0, -1, 1, 0, 0, 0, -1, 0, 1, 0, -1}},
    {"RagaTodi", {0, 0, -1, 0, -1, -2, 0, 0, 0, 1, 0, -1}},
    {"Chinese", {0, -1, 2, 1, 0, -1, 0, 0, -1, 2, 1, 0}},
    {"Hungarian 2", {0, -1, 1, 0, 0, -1, 0, 0, 1, 0, 0, -1}},
    {"Japanese 1", {0, 0, -1, 2, 1, 0, 1, 0, 0, -1, 2, 1}},
    // A name of its own, so that typing it can reach the scale.
    {"Japanese 2", {0, 1, 0, -1, 1, 0, 1, 0, 0, -1, 2, 1}},
    {"Persian", {0, 0, -1, 1, 0, 0, 0, -1, 0, -1, 1, 0}},
    {"Diminished", {0, 1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0}},
    {"Whole Tone", {0, 1, 0, 1, 0, -1, 0, -1, 0, 1, 0, -1}},
    {"No Scale", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
}};

struct TicksText {
    int32_t ticks;
    const char* text;
};

constexpr std::array<TicksText, 15> kTicksTexts = {{
    {40, "32T"},  {60, "32th"}, {90, "32."}, {80, "16T"},  {120, "16th"}, {180, "16."}, {160, "8T"}, {240, "8th"},
    {360, "8."},  {320, "4T"},  {480, "4th"}, {720, "4."}, {640, "2T"},   {960, "2th"}, {1440, "2."},
}};
constexpr const char* kSourceText = "Source";

constexpr std::array<int32_t, PTicksValue::kStepCount> kSteps = {40,  60,  90,  80,  120, 180,  160,  240,  360,
                                                                 320, 480, 720, 640, 960, 1440, 1280, 1920, 2880};

} // namespace

// --- PMidiNoteValue -------------------------------------------------------------------------

PMidiNoteValue::PMidiNoteValue(int32_t note) : value_(std::clamp(note, 0, 127)) { setType(kTypeNumber); }

PMidiNoteValue::PMidiNoteValue(int32_t min, int32_t max)
{
    setType(kTypeNumber);
    setMin(min);
    setMax(max);
}

void PMidiNoteValue::setValue(int32_t value)
{
    value = std::max(std::min(value, max_), min_);
    if (value == value_)
        return;
    value_ = value;
    changed(kHintChanged);
}

void PMidiNoteValue::setMin(int32_t min)
{
    if (min < 0 || min > 127)
        return;
    min_ = min;
    setValue(value_);
}

void PMidiNoteValue::setMax(int32_t max)
{
    if (max < 0 || max > 127)
        return;
    max_ = max;
    setValue(value_);
}

void PMidiNoteValue::textFor(int32_t note, CmStr& text)
{
    // Floor division, so that a stray negative number still names a pitch class.
    const int32_t octave = note >= 0 ? note / 12 : -((11 - note) / 12);
    const int32_t pitch = note - 12 * octave;
    const char* name = getNoteName(pitch);
    if (!name)
        name = "";
    if (isClassicNoteStyle()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s", name);
        if (octave >= 4)
            buffer[0] = char(std::tolower(static_cast<unsigned char>(buffer[0])));
        size_t length = std::strlen(buffer);
        const char mark = octave > 4 ? '\'' : ',';
        for (int32_t n = octave > 4 ? octave - 4 : (octave < 3 ? 3 - octave : 0); n > 0 && length + 1 < sizeof buffer; --n)
            buffer[length++] = mark;
        buffer[length] = '\0';
        text = buffer;
    } else if (getNoteNameStyle() == kNoteStyleMidiAndValue) {
        text.format("%s%d/%d", name, int(octave - 2), int(note));
    } else {
        text.format("%s%d", name, int(octave - 2));
    }
}

void PMidiNoteValue::getString(CmStr& text) const { textFor(value_, text); }

void PMidiNoteValue::setString(const char* text)
{
    if (!text)
        return;
    const char* p = skipSpaces(text);
    if (!*p)
        return;
    const bool classic = isClassicNoteStyle();
    char name[kMaxNameLength + 1];
    int32_t length = 0;
    bool tooLong = false;
    for (; *p && !isDigit(*p); ++p) {
        if (classic && (*p == '\'' || *p == ','))
            break;
        // The minus of a negative octave ("C-2") belongs to the number.
        if (!classic && *p == '-' && isDigit(p[1]) && length > 0)
            break;
        if (*p == ' ')
            continue;
        if (length < kMaxNameLength)
            name[length++] = *p;
        else
            tooLong = true;
    }
    name[length] = '\0';
    const int32_t pitch = tooLong ? -1 : pitchClassOf(name);
    if (pitch < 0) {
        setRelative(p);
        return;
    }
    p = skipSpaces(p);
    int32_t octave = 0;
    if (classic) {
        const auto after = [](const char* q) {
            int32_t count = 0;
            for (; *q; ++q)
                count += *q != ' ';
            return count;
        };
        if (*p == '\'')
            octave = 5 + after(p + 1);
        else if (*p == ',')
            octave = 2 - after(p + 1);
        else
            octave = static_cast<unsigned char>(name[0]) < 'a' ? 3 : 4;
    } else {
        int32_t number = 0;
        readInt(p, number);
        octave = number > 100 ? 100 : number + 2;
    }
    octave = std::clamp(octave, 0, 10);
    changeValue(pitch + 12 * octave);
}

void PMidiNoteValue::setRelative(const char* text) { changeValue(applyRelativeEntry(value_, text ? text : "")); }

bool PMidiNoteValue::write(FArchive& archive) { return writeLimitsAndValue(*this, archive, min_, max_); }

bool PMidiNoteValue::read(FArchive& archive)
{
    int32_t min = 0;
    int32_t max = 0;
    if (!readLimits(archive, min, max))
        return false;
    setMin(min);
    setMax(max);
    return UValue::read(archive);
}

// --- the number values ---------------------------------------------------------------------

PVelocityValue::PVelocityValue(int32_t velocity) : UIntValue(0, 127) { setValue(velocity); }

PProgramValue::PProgramValue(int32_t program) : UIntValue(-1, 127) { setValue(program); }

void PProgramValue::getString(CmStr& text) const
{
    if (value_ < 0)
        text = translatedOff();
    else
        text.format("%d", int(value_ + 1));
}

void PProgramValue::setString(const char* text)
{
    value_ = 0;
    int32_t number = 0;
    if (text && isDigit(*text) && readInt(text, number))
        changeValue(minusOne(number));
    else
        changeValue(-1);
}

PBankValue::PBankValue(int32_t bank) : UIntValue(-1, 16383)
{
    setValue(bank);
    setWheelSteps(true);
}

void PBankValue::getString(CmStr& text) const
{
    if (value_ < 0)
        text = translatedOff();
    else
        text.format("%d", int(value_));
}

void PBankValue::setString(const char* text)
{
    if (text && isDigit(*text))
        UIntValue::setString(text);
    else
        changeValue(-1);
}

PMidiKeyValue::PMidiKeyValue(int32_t key) : UIntValue(0, 11) { setValue(key); }

void PMidiKeyValue::getString(CmStr& text) const
{
    const char* name = getNoteName(value_);
    text = name ? name : "";
}

void PMidiKeyValue::setString(const char* text)
{
    if (!text)
        return;
    char name[kMaxNameLength + 1];
    int32_t length = 0;
    for (const char* p = skipSpaces(text); *p && !isDigit(*p); ++p) {
        if (*p == ' ')
            continue;
        if (length == kMaxNameLength)
            return;
        name[length++] = *p;
    }
    name[length] = '\0';
    if (const int32_t key = pitchClassOf(name); key >= 0)
        changeValue(key);
}

bool PMidiKeyValue::write(FArchive& archive) { return writeLimitsAndValue(*this, archive, min_, max_); }

bool PMidiKeyValue::read(FArchive& archive)
{
    int32_t min = 0;
    int32_t max = 0;
    return readLimits(archive, min, max) && UValue::read(archive);
}

// --- PMidiScaleValue ------------------------------------------------------------------------

PMidiScaleValue::PMidiScaleValue(int32_t scale) : UIntValue(0, kScaleCount - 1) { setValue(scale); }

const char* PMidiScaleValue::getScaleName(int32_t scale)
{
    return kScales[size_t(scale >= 0 && scale < kScaleCount ? scale : kNoScale)].name;
}

void PMidiScaleValue::getString(CmStr& text) const { text = tr(getScaleName(value_)); }

void PMidiScaleValue::setString(const char* text)
{
    if (!text)
        return;
    int32_t scale = -1;
    for (int32_t i = 0; i < kScaleCount && scale < 0; ++i)
        if (std::strcmp(tr(kScales[size_t(i)].name), text) == 0)
            scale = i;
    if (scale < 0)
        scale = numberFromFirstDigit(text);
    changeValue(scale);
}

int32_t PMidiScaleValue::snapToScale(int32_t scale, int32_t note, int32_t key)
{
    const int64_t d = (int64_t(note) + 12 - key) % 12;
    if (scale < 0 || scale >= kScaleCount || d < 0 || d > 11)
        return note;
    return note + kScales[size_t(scale)].offsets[size_t(d)];
}

int32_t PMidiScaleValue::snapToScaleClamped(int32_t scale, int32_t note, int32_t key)
{
    return std::clamp(snapToScale(scale, note, key), 0, 127);
}

bool PMidiScaleValue::write(FArchive& archive) { return writeLimitsAndValue(*this, archive, min_, max_); }

bool PMidiScaleValue::read(FArchive& archive)
{
    int32_t min = 0;
    int32_t max = 0;
    return readLimits(archive, min, max) && UValue::read(archive);
}

// --- PMidiPanVolumeValue --------------------------------------------------------------------

void PMidiPanVolumeValue::setValues(UValue* first, UValue* second)
{
    first_ = first;
    second_ = second;
}

int32_t PMidiPanVolumeValue::getValue() const { return shown() ? shown()->getValue() : 0; }

void PMidiPanVolumeValue::setValue(int32_t value)
{
    if (UValue* target = shown())
        target->setValue(value);
}

int32_t PMidiPanVolumeValue::getMin() const { return shown() ? shown()->getMin() : 0; }
int32_t PMidiPanVolumeValue::getMax() const { return shown() ? shown()->getMax() : 0; }

void PMidiPanVolumeValue::getString(CmStr& text) const
{
    if (UValue* value = shown())
        value->getString(text);
    else
        text = "";
}

void PMidiPanVolumeValue::setString(const char* text)
{
    if (UValue* value = shown())
        value->setString(text);
}

// --- channel, voice, ticks, pan ---------------------------------------------------------------

PMidiChannelValue::PMidiChannelValue() : UIntValue(-1, 15) { setType(kTypeReversedNumber); }

void PMidiChannelValue::getString(CmStr& text) const
{
    if (value_ < 0)
        text = tr("ANY");
    else
        text.format("%d", int(value_ + 1));
}

void PMidiChannelValue::setString(const char* text)
{
    if (!text || !*text)
        return;
    int32_t number = 0;
    readInt(text, number);
    changeValue(number >= 1 && number <= 16 ? number - 1 : -1);
}

PVoiceValue::PVoiceValue(int32_t voice) : UIntValue(0, 7) { setValue(voice); }

void PVoiceValue::getString(CmStr& text) const { text.format("%d", int(value_ + 1)); }

void PVoiceValue::setString(const char* text)
{
    int32_t number = 0;
    if (readInt(text, number) && number >= 1 && number <= 8)
        changeValue(number - 1);
}

PTicksValue::PTicksValue() : UIntValue(0, kMaxTicks) { setWheelSteps(true); }

void PTicksValue::textFor(int32_t ticks, CmStr& text)
{
    if (ticks == 0) {
        text = tr(kSourceText);
        return;
    }
    for (const TicksText& entry : kTicksTexts)
        if (entry.ticks == ticks) {
            text = entry.text;
            return;
        }
    text.format("%d", int(ticks));
}

void PTicksValue::getString(CmStr& text) const { textFor(value_, text); }

void PTicksValue::setString(const char* text)
{
    if (!text)
        return;
    if (std::strcmp(text, tr(kSourceText)) == 0) {
        setValue(0);
        return;
    }
    for (const TicksText& entry : kTicksTexts)
        if (std::strcmp(text, entry.text) == 0) {
            setValue(entry.ticks);
            return;
        }
    UIntValue::setString(text);
}

int32_t PTicksValue::stepTicks(int32_t index) { return kSteps[size_t(std::clamp(index, 0, kStepCount - 1))]; }

int32_t PTicksValue::nextStep(int32_t value, bool up)
{
    if (up && value < kSteps.front())
        return kSteps.front();
    if (!up && value > kSteps.back())
        return kSteps.back();
    for (size_t i = 0; i + 1 < kSteps.size(); ++i) {
        if (up && kSteps[i] <= value && value < kSteps[i + 1])
            return kSteps[i + 1];
        if (!up && kSteps[i] < value && value <= kSteps[i + 1])
            return kSteps[i];
    }
    // Nothing longer than the longest step: stepping up keeps a long length.
    if (up)
        return value;
    return value == 0 ? -1 : 1;
}

void PTicksValue::increment() { changeValue(nextStep(value_, true)); }
void PTicksValue::decrement() { changeValue(nextStep(value_, false)); }

void PMidiPanValue::getString(CmStr& text) const
{
    if (value_ == -64)
        text = translatedOff();
    else if (value_ == 0)
        text = "< C >";
    else
        text.format("%d", int(value_));
}

void registerMidiValueClasses()
{
    registerClass<PMidiNoteValue>(UValue::classRecord(), &createDefaultInstance<PMidiNoteValue>);
    registerClass<PVelocityValue>(UIntValue::classRecord(), &createDefaultInstance<PVelocityValue>);
    registerClass<PProgramValue>(UIntValue::classRecord(), &createDefaultInstance<PProgramValue>);
    registerClass<PBankValue>(UIntValue::classRecord(), &createDefaultInstance<PBankValue>);
    registerClass<PMidiKeyValue>(UIntValue::classRecord(), &createDefaultInstance<PMidiKeyValue>);
    registerClass<PMidiScaleValue>(UIntValue::classRecord(), &createDefaultInstance<PMidiScaleValue>);
    registerClass<PMidiPanVolumeValue>(UValue::classRecord(), &createDefaultInstance<PMidiPanVolumeValue>);
    registerClass<PMidiChannelValue>(UIntValue::classRecord(), &createDefaultInstance<PMidiChannelValue>);
    registerClass<PVoiceValue>(UIntValue::classRecord(), &createDefaultInstance<PVoiceValue>);
    registerClass<PTicksValue>(UIntValue::classRecord(), &createDefaultInstance<PTicksValue>);
}

} // namespace lumetra
