#pragma once
// An integer parameter that follows its mixer group relatively: besides the number it
// keeps its position as the group sees it (the scale) and its proportion within the group
// (the ratio). Channel volumes and the other continuous controls derive from it.

#include "ui/controls/UValue.h"

namespace lumetra {

class PMixerGroupValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PMixerGroupValue, UIntValue)
public:
    PMixerGroupValue(int32_t min = 0, int32_t max = 1);

    CmObject* clone() const override;

    // Clamps; a new number recomputes the scale and notifies, the same number does nothing.
    void setValue(int32_t value) override;
    // A negative number is the translated "Off"; others show as they are.
    void getString(CmStr& text) const override;
    // Stores the scale as given and sets the number it stands for; notifies either way.
    void setScale(double scale);
    double getScale() const { return scale_; }
    void setRatio(double ratio) { ratio_ = ratio; }
    double getRatio() const { return ratio_; }

    // The scale of a number and the number of a scale (truncated, then clamped).
    double scaleOf(int32_t value) const;
    int32_t valueOf(double scale) const;

    // int32 value, double scale, double ratio.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Value" (integer), "Scale" and "Ratio" (floats).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    void copyGroupFields(const PMixerGroupValue& other);

private:
    int32_t tenth() const;

    double scale_ = 0.0;
    double ratio_ = 1.0;
};

void registerMixerGroupValueClasses();

} // namespace lumetra
