#pragma once
// The phaser's editor: four knobs, two faders, six number fields, the sync switch with its
// note-value menu, the stereo bar and the modulation display. Switching sync swaps the rate
// field and the note-value menu at the same place and moves the rate knob and the display's
// x onto the note values.
// Named "Delay" though a phaser: both bundles are built from one source pattern and keep its names.

#include "effects/phaser/ModulationDisplay.h"
#include "effects/shared/SorvaneEditor.h"

class CBar;
class CMyCurve;

namespace phaser {

class SorvaneDelayEditor : public sorvane::SorvaneEditorBasis {
public:
    // Bitmaps besides the about picture 1000 and the background 1001.
    enum : int {
        kFieldBitmap = 1002,
        kKnobBitmap = 1003,
        kRateFieldBitmap = 1005,
        kHandleBitmap = 1006,
        kDisplayBitmap = 1007,
        kSmallFieldBitmap = 1008,
        kSwitchBitmap = 1009,
        kBarBitmap = 1010,
    };
    // Control tags.
    enum : int {
        kFeedbackKnobTag = 1, kFeedbackFieldTag, kStereoKnobTag, kStereoFieldTag, kSwitchTag, kMenuTag,
        kRateKnobTag, kRateFieldTag, kTmpSyncKnobTag, kTmpSyncFieldTag, kMixSliderTag, kMixFieldTag,
        kOutputSliderTag, kOutputFieldTag, kDisplayTag, kBarTag,
    };

    SorvaneDelayEditor(ZovEffect* effect, COpcodesBasis* parameters);
    ~SorvaneDelayEditor() override;

    intptr_t open(void* window) override;
    void setParameter(int32_t index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void stringConvert(float value, char* text, int tag) override;

    // Both display curves from the table, handed to the display.
    void CreateDisplayBuffer();

    // The parameter a tag stands for now (the rate controls follow the sync switch); -1 for none.
    int parameterOfTag(int tag) const;
    const ModulationDisplay& modulation() const { return modulation_; }

    void close() override;

    // The controls while open; all none while closed.
    struct Controls {
        CAnimKnob* feedbackKnob = nullptr;
        CAnimKnob* stereoKnob = nullptr;
        CAnimKnob* rateKnob = nullptr;
        CAnimKnob* tmpSyncKnob = nullptr;
        CVerticalSlider* mixSlider = nullptr;
        CVerticalSlider* outputSlider = nullptr;
        CNumberEdit* feedbackField = nullptr;
        CNumberEdit* stereoField = nullptr;
        CNumberEdit* rateField = nullptr;
        CNumberEdit* tmpSyncField = nullptr;
        CNumberEdit* mixField = nullptr;
        CNumberEdit* outputField = nullptr;
        COnOffButton* syncSwitch = nullptr;
        COptionMenu* noteMenu = nullptr;
        CMyCurve* display = nullptr;
        CBar* stereoBar = nullptr;
    };
    const Controls& controls() const { return c_; }

private:
    bool synced() const;
    void syncLayout(bool on);
    void mapTag(int tag, int parameter);
    void mapRateTags();
    void updateSyncLength();
    void showRate(float value);

    Controls c_;
    ModulationDisplay modulation_;
};

}  // namespace phaser
