#pragma once
// The level setup views of the simple processes: PGainView (the Gain dialog's level in dB,
// its slider, the percentage and whether the result clips), PNormalizeSetupView
// (Normalize's maximum level) and PNormalizeView (the normalize-before and -after options
// of a process that offers them). The first two edit their process through its setup, so
// the dialog model and the window apply the same rules.

#include <cstdint>
#include <string>

#include "ui/windows/UView.h"

namespace lumetra {

class PAProcessWithNormalize;
class PAudioSetup;
class PDbValue;
class PGainSetup;
class PNormalizeSetup;
class UCheckBox;
class UIntValue;
class UTextDisplay;
class UValueBox;

// A dB box (tag 1) and a slider in hundredths of a dB (tag 0) over two controls of a setup,
// with the level's percentage beside the box.
class PLevelSetupView : public UView {
    LUMETRA_DECLARE_CLASS(PLevelSetupView, UView)
public:
    enum : int32_t { kTagSlider = 0, kTagLevel = 1 };
    static constexpr int32_t kBoxInset = 75;
    static constexpr uint32_t kSliderStyle = 0x200;

    PLevelSetupView() = default;
    PLevelSetupView(const URect& frame, const char* name, PAudioSetup* setup, const char* levelControl,
                    const char* sliderControl, double minimumDb, double maximumDb);
    ~PLevelSetupView() override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // "ValueTest": the setup takes the box's level into the process.
    bool handleMessage(FMessage* message) override;

    UValueBox* getLevelBox() const { return box_; }
    UIntValue* getSliderValue() const { return slider_; }
    PDbValue* getLevelValue() const { return level_; }
    std::string getPercentShown() const;

protected:
    // The setup's percentage text of the level.
    virtual std::string percentText() const = 0;
    // After the level changed through the box or the slider.
    virtual void levelChanged() {}
    void showPercent();

    PAudioSetup* setup_ = nullptr; // the dialog's, alive while the view is
    const char* levelControl_ = "";
    const char* sliderControl_ = "";
    PDbValue* level_ = nullptr;
    UIntValue* slider_ = nullptr;
    UValueBox* box_ = nullptr;
    UTextDisplay* percent_ = nullptr;
};

class PGainView : public PLevelSetupView {
    LUMETRA_DECLARE_CLASS(PGainView, PLevelSetupView)
public:
    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 50;

    PGainView() = default;
    explicit PGainView(PGainSetup* setup);
    ~PGainView() override;

    // A run or a preview that clipped shows while the dialog is open: the flag is read on
    // the idle pass (the preview thread sets it).
    bool onIdle() override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    std::string getClipShown() const;

protected:
    std::string percentText() const override;
    void levelChanged() override;

private:
    void showClip(const std::string& text);
    PGainSetup* gain_ = nullptr;
    UTextDisplay* clip_ = nullptr;
    bool idleRegistered_ = false;
};

class PNormalizeSetupView : public PLevelSetupView {
    LUMETRA_DECLARE_CLASS(PNormalizeSetupView, PLevelSetupView)
public:
    static constexpr int32_t kWidth = 230;
    static constexpr int32_t kHeight = 50;

    PNormalizeSetupView() = default;
    explicit PNormalizeSetupView(PNormalizeSetup* setup);

protected:
    std::string percentText() const override;

private:
    PNormalizeSetup* normalize_ = nullptr;
};

// "Before" (tag 100) and "After" (tag 101) with their levels in dB (tags 102, 103), -50 to
// 0 dB, in a frame named "Normalize".
class PNormalizeView : public UView {
    LUMETRA_DECLARE_CLASS(PNormalizeView, UView)
public:
    enum : int32_t { kTagBefore = 100, kTagAfter = 101, kTagLevelBefore = 102, kTagLevelAfter = 103 };
    static constexpr double kMinimumDb = -50.0;
    static constexpr double kMaximumDb = 0.0;
    static constexpr int32_t kWidth = 230;
    static constexpr int32_t kHeight = 76;

    PNormalizeView() = default;
    // The process is not retained: it outlives its dialog.
    explicit PNormalizeView(PAProcessWithNormalize* process);
    ~PNormalizeView() override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    UCheckBox* getSwitch(int32_t tag) const { return tag == kTagBefore ? before_ : tag == kTagAfter ? after_ : nullptr; }
    PDbValue* getLevel(int32_t tag) const;

private:
    PAProcessWithNormalize* process_ = nullptr;
    UCheckBox* before_ = nullptr;
    UCheckBox* after_ = nullptr;
    PDbValue* levelBefore_ = nullptr;
    PDbValue* levelAfter_ = nullptr;
};

void registerLevelSetupViewClasses();

} // namespace lumetra
