/*
 * Snaps note lengths to a fixed note value or to a quantize grid, and offers the setting as a list
 * value with text. The value object holds one reference to its snap object and passes each unmuted
 * change on to it. Typed text is first turned into a setting number, then applied as a change of
 * value. A linked snap asks the virtual getQuantize for its grid, so the drum map variant replaces
 * just that source and inherits the arithmetic.
 */
#include "midi/setup/PMidiLengthSnap.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumetra {

// --- PMidiLengthSnap -----------------------------------------------------------------

void PMidiLengthSnap::setSetting(int16_t setting) { setting_ = std::clamp<int16_t>(setting, kLinked, kMaxSetting); }

// Settings 1..24 form three groups of eight: index / 8 picks straight, triplet or dotted, and
// index % 8 is the power of two. The sixteenth is setting 5, 13 or 21: 1920 / 16 = 120, 3840 / 16
// / 3 = 80 and 2880 / 16 = 180 ticks.
double PMidiLengthSnap::getSnapLength(int32_t setting)
{
    if (setting < 1 || setting > kMaxSetting)
        return 0.0;
    const int32_t index = setting - 1;
    const double power = double(1 << (index % 8));
    switch (index / 8) {
    case 0:
        return 1920.0 / power;
    case 1:
        return 3840.0 / power / 3.0;
    default:
        return 2880.0 / power;
    }
}

MMidiQuantize* PMidiLengthSnap::getQuantize() const { return PMidiSetup::get().getQuantize(); }

double PMidiLengthSnap::apply(double position, const MBarProvider& bars, double length) const
{
    if (length < 0.0)
        length = 0.0;
    if (setting_ == kLinked) {
        const MMidiQuantize* q = getQuantize();
        // The 0.1 tick lets a start that lies a rounding error below a grid point count as being
        // on it.
        const double gridStart = q->quantize(position + 0.1, bars, MMidiQuantize::kLower);
        // Because of that tolerance the grid start can lie just after the position; the offset is
        // then held at 0.
        const double offset = std::max(position - gridStart, 0.0);
        double end = q->quantize(gridStart + length, bars, MMidiQuantize::kNearest);
        // A note never snaps to no length.
        if (end <= gridStart + 0.1)
            end = q->quantize(gridStart + 0.1 + length, bars, MMidiQuantize::kUpper);
        // Unless the offset was held at 0, this equals end - gridStart, a distance between grid
        // points. On an even 120-tick grid, position 130 and length 100 give grid start 120,
        // offset 10 and end 240, so the result is 10 + 110 = 120.
        return offset + (end - position);
    }
    // The setting is 1..24 here, as setSetting clamps it and 0 was handled above, so the divisor
    // is never 0.
    const double s = getSnapLength(setting_);
    // Rounds to the nearest multiple, halves upwards: with s = 120, length 179 gives 120 and 180
    // gives 240. Below 60 the product is 0, and the next line raises it to one step.
    const double result = std::trunc(length / s + 0.5) * s;
    return result > 0.0 ? result : s;
}

MMidiQuantize* PDrumMapLengthSnap::getQuantize() const
{
    if (drumMap_)
        if (MMidiQuantize* quantize = drumMap_->getSoundQuantize(pitch_))
            return quantize;
    return PMidiLengthSnap::getQuantize();
}

// --- PLengthSnapValue ----------------------------------------------------------------

PLengthSnapValue::PLengthSnapValue() : PLengthSnapValue(new PMidiLengthSnap) {}

PLengthSnapValue::PLengthSnapValue(PMidiLengthSnap* snap) : UIntValue(0, PMidiLengthSnap::kMaxSetting), snap_(snap)
{
    setType(kTypeList);
}

PLengthSnapValue::~PLengthSnapValue() { snap_->release(); }

void PLengthSnapValue::replaceSnap(PMidiLengthSnap* snap)
{
    // The new snap object takes on the value's setting, not the reverse, so exchanging it leaves
    // the shown setting unchanged.
    snap->setSetting(int16_t(value_));
    snap_->release();
    snap_ = snap;
}

void PLengthSnapValue::setValue(int32_t value)
{
    if (flags_ & kMuted) {
        UIntValue::setValue(value);
        return;
    }
    value = std::clamp<int32_t>(value, 0, PMidiLengthSnap::kMaxSetting);
    if (value == value_)
        return;
    // Value and snap object are both updated before the announcement, so a listener that reads
    // either one gets the new setting.
    value_ = value;
    snap_->setSetting(int16_t(value));
    changed(kHintChanged);
}

const char* PLengthSnapValue::getLinkedText() const { return UTranslator::instance().translate("Linked to Quantize"); }

void PLengthSnapValue::textFor(int32_t value, const char* linkedText, CmStr& text)
{
    if (value < 1 || value > PMidiLengthSnap::kMaxSetting) {
        text = linkedText;
        return;
    }
    UTranslator& translator = UTranslator::instance();
    const int32_t index = value - 1;
    const int group = index / 8;
    // Value 13 has index 12, so group 1 and 1 << 4 = 16: the triplet sixteenth. Outside Japanese
    // only the first letter of the translated word is shown, or a space if the word is empty.
    const int note = 1 << (index % 8);
    if (group == 0) {
        text.format(translator.translate("1/%d Note"), note);
        return;
    }
    const char* word = translator.translate(group == 1 ? "Triplet" : "Dotted");
    if (translator.isLanguage("jp"))
        text.format(translator.translate("1/%d %s"), note, word);
    else
        text.format(translator.translate("1/%d %c"), note, word && *word ? word[0] : ' ');
}

void PLengthSnapValue::getString(CmStr& text) const { textFor(value_, getLinkedText(), text); }

void PLengthSnapValue::getStringForValue(int32_t value, CmStr& text) { textFor(value, getLinkedText(), text); }

// The number moves between the groups in steps of 8 and keeps its note value. From the straight
// sixteenth, 5, "T" gives 13, "." then gives 21, and another "." returns to 5. Typing "8" at 13
// finds base 4 and gives 12, the triplet eighth; text that matches no note value leaves base at 1.
int32_t PLengthSnapValue::parseTyped(int32_t v, const char* text)
{
    if (!text)
        return v;
    if (std::strcmp(text, "T") == 0)
        return v <= 8 ? v + 8 : v - 8;
    if (std::strcmp(text, ".") == 0) {
        if (v <= 8)
            return v + 16;
        return v > 16 ? v - 16 : v + 8;
    }
    static constexpr const char* kNotes[] = {"1", "2", "4", "8", "16", "32", "64", "128"};
    int32_t base = 1;
    for (int32_t i = 0; i < 8; ++i)
        if (std::strcmp(text, kNotes[i]) == 0)
            base = i + 1;
    if (v > 16)
        return base + 16;
    if (v > 8)
        return base + 8;
    return base;
}

void PLengthSnapValue::setString(const char* text)
{
    const int32_t result = parseTyped(value_, text);
    if (result != value_)
        changeValue(result);
}

// --- PDrumMapLengthSnapValue ---------------------------------------------------------

PDrumMapLengthSnapValue::PDrumMapLengthSnapValue() : PLengthSnapValue(new PDrumMapLengthSnap) {}

void PDrumMapLengthSnapValue::setDrumMapLengthSnap(PDrumMapLengthSnap* snap)
{
    // replaceSnap takes over one reference and releases the old object. Retaining first keeps the
    // object alive even when the caller passes the one already held.
    if (!snap)
        snap = new PDrumMapLengthSnap;
    else
        snap->retain();
    replaceSnap(snap);
}

const char* PDrumMapLengthSnapValue::getLinkedText() const
{
    return UTranslator::instance().translate("Linked to Drummap");
}

void registerLengthSnapClasses()
{
    // Each base class is registered before its subclass, which needs the returned record as its
    // parent.
    const FClass& snap = registerClass<PMidiLengthSnap>(FShared::classRecord(), &createDefaultInstance<PMidiLengthSnap>);
    registerClass<PDrumMapLengthSnap>(&snap, &createDefaultInstance<PDrumMapLengthSnap>);
    const FClass& value =
        registerClass<PLengthSnapValue>(UIntValue::classRecord(), &createDefaultInstance<PLengthSnapValue>);
    registerClass<PDrumMapLengthSnapValue>(&value, &createDefaultInstance<PDrumMapLengthSnapValue>);
}

} // namespace lumetra
