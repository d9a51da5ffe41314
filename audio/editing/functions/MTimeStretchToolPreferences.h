#pragma once
// The time-stretch tool's preferences under "Audio" > "Time Stretch Tool": the algorithm
// ("Quality") and the accuracy ("Accuracy"), both kept in the "Time Strech Tool" section
// (so spelt), which the Time Stretch process reads when it takes the tool's settings.

#include "framework/GPreference.h"

namespace lumetra {

class GPreferenceManager;

// The accuracy's own row on its page: "Sound", a slider, "Rhythm" and the value. The row
// edits a copy of the setting, which reports to the preference under the edit tag.
class MStretchAccuracyPreference : public GPreferenceValue {
    LUMETRA_DECLARE_CLASS(MStretchAccuracyPreference, GPreferenceValue)
public:
    static constexpr int32_t kMinimum = -5;
    static constexpr int32_t kMaximum = 5;
    static constexpr int32_t kSliderWidth = 90;

    // An integer value from -5 to 5, 0 by default.
    explicit MStretchAccuracyPreference(const char* name = nullptr);
    MStretchAccuracyPreference(const MStretchAccuracyPreference& other) = default;
    CmObject* clone() const override { return new MStretchAccuracyPreference(*this); }

    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
};

// Files both with the manager unless they are there already; false when there is none or
// they could not be filed. A setting taken in the dialog is written to the section at once.
bool registerTimeStretchToolPreferences(GPreferenceManager* manager);

void registerTimeStretchToolPreferenceClasses();

} // namespace lumetra
