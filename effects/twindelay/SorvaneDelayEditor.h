#pragma once
// The twin-tap delay's editor: seven knobs, the mix fader, eight number fields, two sync
// switches with their note-value menus, and the tap display. Each sync switch swaps its echo's
// time field and note-value menu at the same place and moves the echo's time knob onto the
// note values; dragging a tap in the display sets its echo's time (or multiplier) and pan.

#include "effects/shared/SorvaneEditor.h"

namespace twindelay {

class TwGraphics;

class SorvaneDelayEditor : public sorvane::SorvaneEditorBasis {
public:
    // Bitmaps besides the about picture 1000 and the background 1001.
    enum : int {
        kFieldBitmap = 1002,
        kHandleBitmap = 1003,
        kKnobBitmap = 1004,
        kMultiHandleBitmap = 1005,
        kPanKnobBitmap = 1006,
        kTimeFieldBitmap = 1007,
        kSmallFieldBitmap = 1008,
        kDisplayBitmap = 1009,
        kSwitchBitmap = 1010,
    };
    // Control tags.
    enum : int {
        kFeedbackKnobTag = 1, kFeedbackFieldTag, kPan1KnobTag, kPan1FieldTag, kPan2KnobTag, kPan2FieldTag,
        kTime1KnobTag, kTime1FieldTag, kTime2KnobTag, kTime2FieldTag, kMenu1Tag, kMenu2Tag,
        kTmpSync1KnobTag, kTmpSync1FieldTag, kTmpSync2KnobTag, kTmpSync2FieldTag, kMixSliderTag, kMixFieldTag,
        kSwitch1Tag, kSwitch2Tag, kDisplayTag,
    };

    SorvaneDelayEditor(ZovEffect* effect, COpcodesBasis* parameters);
    ~SorvaneDelayEditor() override;

    intptr_t open(void* window) override;
    void close() override;
    void setParameter(int32_t index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void stringConvert(float value, char* text, int tag) override;

    // Hands the plain values to the tap display.
    void UpdateGraphicDisplay();

    // The parameter a control's tag stands for now (the time controls follow their sync
    // switch); -1 for none.
    int parameterOfTag(int tag) const;

    // The controls while open; all none while closed.
    struct Controls {
        CAnimKnob* feedbackKnob = nullptr;
        CAnimKnob* pan1Knob = nullptr;
        CAnimKnob* pan2Knob = nullptr;
        CAnimKnob* time1Knob = nullptr;
        CAnimKnob* time2Knob = nullptr;
        CKnob* tmpSync1Knob = nullptr;
        CKnob* tmpSync2Knob = nullptr;
        CVerticalSlider* mixSlider = nullptr;
        CNumberEdit* feedbackField = nullptr;
        CNumberEdit* time1Field = nullptr;
        CNumberEdit* time2Field = nullptr;
        CNumberEdit* pan1Field = nullptr;
        CNumberEdit* pan2Field = nullptr;
        CNumberEdit* tmpSync1Field = nullptr;
        CNumberEdit* tmpSync2Field = nullptr;
        CNumberEdit* mixField = nullptr;
        COnOffButton* switch1 = nullptr;
        COnOffButton* switch2 = nullptr;
        COptionMenu* menu1 = nullptr;
        COptionMenu* menu2 = nullptr;
        TwGraphics* display = nullptr;
    };
    const Controls& controls() const { return c_; }

private:
    // One echo's controls and parameters (echo 0 or 1).
    struct Echo {
        CAnimKnob* Controls::*timeKnob;
        CNumberEdit* Controls::*timeField;
        COptionMenu* Controls::*menu;
        CKnob* Controls::*multiKnob;
        CNumberEdit* Controls::*multiField;
        COnOffButton* Controls::*button;
        int switchIndex, timeIndex, beatIndex, multiIndex, lengthIndex;
    };
    static const Echo kEchoes[2];

    bool synced(int echo) const;
    void syncLayout(int echo, bool on);
    void updateSyncLength(int echo);
    void setSwitch(int echo);
    void showBeat(int echo);

    Controls c_;
};

}  // namespace twindelay
