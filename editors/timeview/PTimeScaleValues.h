#pragma once
// The two values through which controls reach a time scale: the zoom behind an editor's
// zoom slider, and the snap choice offered for the current display format, which keeps one
// choice per format kind in the editor's settings.

#include <cstdint>

#include "ui/controls/UValue.h"

namespace lumetra {

class FDefaults;
class PTimeScale;

class PTimeScaleValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PTimeScaleValue, UIntValue)
public:
    static constexpr int32_t kMaximum = 1000;

    explicit PTimeScaleValue(PTimeScale* scale = nullptr) : UIntValue(0, kMaximum), scale_(scale) {}
    CmObject* clone() const override { return new PTimeScaleValue(scale_); }

    // A slider drag runs the controller's interactive zoom while it lasts.
    void beginEdit() override;
    void endEdit() override;
    PTimeScale* getScale() const { return scale_; }

private:
    PTimeScale* scale_; // not retained: the scale owns the value
};

class PTimeScaleSnapValue : public UStringListValue {
    LUMETRA_DECLARE_CLASS(PTimeScaleSnapValue, UStringListValue)
public:
    enum FormatKind : int32_t { kNoKind = -1, kPPQ = 0, kSeconds = 1, kFrames = 2, kFilm = 3, kSamples = 4 };
    static constexpr int32_t kKindCount = 5;

    // With a scale the list follows its display format at once.
    explicit PTimeScaleSnapValue(PTimeScale* scale = nullptr);
    CmObject* clone() const override { return new PTimeScaleSnapValue(nullptr); }

    static int32_t kindOfDomain(int32_t domainId);
    int32_t getFormatKind() const { return kind_; }
    int32_t getRemembered(int32_t kind) const { return kind >= 0 && kind < kKindCount ? remembered_[kind] : 0; }

    void update(CmObject* sender, int32_t hint) override;
    void loadSettings(FDefaults& section);
    void saveSettings(FDefaults& section) const;
    static void initSettings(FDefaults& section);

private:
    void fillList(int32_t kind, const PTimeScale& scale);

    int32_t kind_ = kNoKind;
    int32_t remembered_[kKindCount] = {0, 3, 3, 3, 3};
};

void registerTimeScaleValueClasses();

} // namespace lumetra
