/*
 * Puts an algorithm choice and an accuracy setting into the preference manager and keeps both in
 * the defaults pool. Registration makes a preference for each, gives it a callback and a key, and
 * files it under a common page. When a callback runs, its direction decides whether the value is
 * read from the pool or written to it. The accuracy preference also builds its own editor row,
 * whose slider and number display share one edit value.
 */
#include "audio/editing/functions/MTimeStretchToolPreferences.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"

#include <algorithm>

namespace lumetra {

namespace {

// Part of the stored key, so changing the spelling would cut off settings already saved; the page
// title is a separate string.
constexpr const char* kToolSection = "Time Strech Tool";
constexpr uint32_t kSliderStyle = 0x200;
constexpr int32_t kLabelWidth = 50;
constexpr int32_t kGap = 4;
constexpr int32_t kValueWidth = 30;

// The section holds the setting: the dialog's value is filled from it and written back to it
// as soon as it is taken, so that a process reading the section sees the setting at once.
void keepInSection(UValue* value, int32_t direction, const char* key)
{
    if (!value)
        return;
    if (direction == GPreferenceValue::kFill) {
        int32_t stored = 0;
        // With no stored entry the value keeps what it already has.
        if (FDefaultPool::lookupInt(kToolSection, key, stored))
            value->setValue(stored);
    } else {
        FDefaultPool::setInt(kToolSection, key, value->getValue());
    }
}

UValue* accuracyValue()
{
    auto* value = new UIntValue(MStretchAccuracyPreference::kMinimum, MStretchAccuracyPreference::kMaximum);
    value->setValue(0);
    return value;
}

void keepQuality(UValue* value, int32_t direction) { keepInSection(value, direction, "Quality"); }
void keepAccuracy(UValue* value, int32_t direction) { keepInSection(value, direction, "Accuracy"); }

} // namespace

MStretchAccuracyPreference::MStretchAccuracyPreference(const char* name)
    : GPreferenceValue(4, name, accuracyValue())
{
}

CmObject* MStretchAccuracyPreference::createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Has to come before edit_ is tested and handed to the controls, since it readies that value.
    prepareEditValue();
    if (!edit_)
        return nullptr;
    const int32_t height = bottom - top;
    // The row is widened to fit its parts when the given rectangle is narrower: 2 * 50 + 90 + 30 +
    // 3 * 4 = 232, and the last control runs from 202 to 232.
    auto* row = new UView(URect(left, top, std::max(right, left + 2 * kLabelWidth + kSliderWidth + kValueWidth + 3 * kGap), bottom),
                          getName().text());
    int32_t x = 0;
    row->addChild(new ULabel(URect(x, 0, x + kLabelWidth, height), tr("Sound"), 2, 0));
    x += kLabelWidth + kGap;
    row->addChild(new USlider(URect(x, 2, x + kSliderWidth, height - 2), kSliderStyle, edit_));
    x += kSliderWidth + kGap;
    row->addChild(new ULabel(URect(x, 0, x + kLabelWidth, height), tr("Rhythm"), 0, 0));
    x += kLabelWidth + kGap;
    row->addChild(new UTextDisplay(URect(x, 0, x + kValueWidth, height), 0, edit_, nullptr, 0));
    return row;
}

bool registerTimeStretchToolPreferences(GPreferenceManager* manager)
{
    if (!manager)
        return false;
    const char* page[] = {tr("Audio"), tr("Time Stretch Tool"), nullptr};
    // Each lookup path is the page plus the translated name the preference is given below; the two
    // must stay the same for an existing entry to be found.
    const char* algorithmPath[] = {page[0], page[1], tr("Algorithm"), nullptr};
    const char* accuracyPath[] = {page[0], page[1], tr("Accuracy"), nullptr};
    bool filed = true;
    if (!manager->getPreference(algorithmPath)) {
        static const char* const algorithms[] = {"Quoravel", "Qv - Drum", nullptr};
        auto* list = new UStringListValue(algorithms);
        list->setValue(0);
        auto* algorithm = new GPreferenceValue(2, tr("Algorithm"), list);
        // After the default was made: the default stays the first algorithm.
        algorithm->setChangeCallback(&keepQuality, 0);
        algorithm->setKey(kToolSection, "Quality");
        filed = manager->addPreference(algorithm, page, nullptr) && filed;
    }
    if (!manager->getPreference(accuracyPath)) {
        auto* accuracy = new MStretchAccuracyPreference(tr("Accuracy"));
        accuracy->setChangeCallback(&keepAccuracy, 0);
        accuracy->setKey(kToolSection, "Accuracy");
        // addPreference stands left of the &&, so the accuracy is still filed when the algorithm
        // could not be.
        filed = manager->addPreference(accuracy, page, nullptr) && filed;
    }
    return filed;
}

void registerTimeStretchToolPreferenceClasses()
{
    registerClass<MStretchAccuracyPreference>(GPreferenceValue::classRecord(),
                                              &createDefaultInstance<MStretchAccuracyPreference>);
}

} // namespace lumetra
