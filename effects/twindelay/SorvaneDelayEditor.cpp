#include "effects/twindelay/SorvaneDelayEditor.h"

#include <cstdio>
#include <new>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/twindelay/SorvaneDelayOpcodes.h"
#include "effects/twindelay/TapDisplay.h"
#include "effects/twindelay/TwGraphics.h"

namespace twindelay {

const SorvaneDelayEditor::Echo SorvaneDelayEditor::kEchoes[2] = {
    {&Controls::time1Knob, &Controls::time1Field, &Controls::menu1, &Controls::tmpSync1Knob, &Controls::tmpSync1Field,
     &Controls::switch1, kSwitch1, kTime1, kSyncBeat1, kTmpSync1, kSyncLength1},
    {&Controls::time2Knob, &Controls::time2Field, &Controls::menu2, &Controls::tmpSync2Knob, &Controls::tmpSync2Field,
     &Controls::switch2, kSwitch2, kTime2, kSyncBeat2, kTmpSync2, kSyncLength2},
};

SorvaneDelayEditor::SorvaneDelayEditor(ZovEffect* effect, COpcodesBasis* parameters)
    : SorvaneEditorBasis(effect, parameters) {}

SorvaneDelayEditor::~SorvaneDelayEditor() = default;

void SorvaneDelayEditor::close() {
    SorvaneEditorBasis::close();
    c_ = Controls();
}

bool SorvaneDelayEditor::synced(int echo) const { return plainValue(kEchoes[echo].switchIndex) != 0.0f; }

int SorvaneDelayEditor::parameterOfTag(int tag) const {
    switch (tag) {
    case kFeedbackKnobTag: case kFeedbackFieldTag: return kFeedback;
    case kPan1KnobTag: case kPan1FieldTag: return kPan1;
    case kPan2KnobTag: case kPan2FieldTag: return kPan2;
    case kTime1KnobTag: case kTime1FieldTag: return synced(0) ? kSyncBeat1 : kTime1;
    case kTime2KnobTag: case kTime2FieldTag: return synced(1) ? kSyncBeat2 : kTime2;
    case kTmpSync1KnobTag: case kTmpSync1FieldTag: return kTmpSync1;
    case kTmpSync2KnobTag: case kTmpSync2FieldTag: return kTmpSync2;
    case kMixSliderTag: case kMixFieldTag: return kMix;
    case kSwitch1Tag: return kSwitch1;
    case kSwitch2Tag: return kSwitch2;
    case kMenu1Tag: return kSyncBeat1;
    case kMenu2Tag: return kSyncBeat2;
    default: return -1;
    }
}

intptr_t SorvaneDelayEditor::open(void* window) {
    if (!openFrame(window, CRect(11, 7, 126, 25), CRect(130, 180, 200, 195))) return 0;

    addAnimKnob(&c_.feedbackKnob, CRect(13, 155, 55, 197), kFeedbackKnobTag, kKnobBitmap);
    addAnimKnob(&c_.pan1Knob, CRect(63, 155, 105, 197), kPan1KnobTag, kPanKnobBitmap);
    addAnimKnob(&c_.pan2Knob, CRect(113, 155, 155, 197), kPan2KnobTag, kPanKnobBitmap);
    addAnimKnob(&c_.time1Knob, CRect(173, 155, 215, 197), kTime1KnobTag, kKnobBitmap);
    addAnimKnob(&c_.time2Knob, CRect(227, 155, 269, 197), kTime2KnobTag, kKnobBitmap);
    if (c_.time1Knob) c_.time1Knob->setWheelInc(0.05f);
    if (c_.time2Knob) c_.time2Knob->setWheelInc(0.05f);
    addKnob(&c_.tmpSync1Knob, 237, 50, 22, 22, kTmpSync1KnobTag, kMultiHandleBitmap, kBackgroundBitmap);
    addKnob(&c_.tmpSync2Knob, 237, 103, 22, 22, kTmpSync2KnobTag, kMultiHandleBitmap, kBackgroundBitmap);
    addVerticalSlider(&c_.mixSlider, CRect(297, 51, 309, 192), kMixSliderTag, kHandleBitmap, kBackgroundBitmap);
    addEditDisplay(&c_.feedbackField, CRect(10, 140, 57, 152), kFeedbackFieldTag, kFeedback, kFieldBitmap);
    addEditDisplay(&c_.time1Field, CRect(170, 140, 206, 152), kTime1FieldTag, kTime1, kTimeFieldBitmap);
    addEditDisplay(&c_.time2Field, CRect(224, 140, 260, 152), kTime2FieldTag, kTime2, kTimeFieldBitmap);
    addEditDisplay(&c_.pan1Field, CRect(60, 140, 107, 152), kPan1FieldTag, kPan1, kFieldBitmap);
    addEditDisplay(&c_.pan2Field, CRect(110, 140, 157, 152), kPan2FieldTag, kPan2, kFieldBitmap);
    addEditDisplay(&c_.tmpSync1Field, CRect(224, 35, 271, 47), kTmpSync1FieldTag, kTmpSync1, kFieldBitmap);
    addEditDisplay(&c_.tmpSync2Field, CRect(224, 87, 271, 99), kTmpSync2FieldTag, kTmpSync2, kFieldBitmap);
    addEditDisplay(&c_.mixField, CRect(289, 35, 316, 48), kMixFieldTag, kMix, kSmallFieldBitmap);
    addOnOffButton(&c_.switch1, CRect(206, 141, 217, 152), kSwitch1Tag, kSwitchBitmap);
    addOnOffButton(&c_.switch2, CRect(260, 141, 271, 152), kSwitch2Tag, kSwitchBitmap);
    addNoteMenu(&c_.menu1, CRect(170, 140, 206, 152), kMenu1Tag, kTimeFieldBitmap);
    addNoteMenu(&c_.menu2, CRect(224, 140, 260, 152), kMenu2Tag, kTimeFieldBitmap);
    c_.display = new (std::nothrow)
        TwGraphics(CRect(17, 31, 199, 114), this, kDisplayTag, bitmaps.getBitmap(kDisplayBitmap));
    addMade(c_.display);

    showParameter(c_.feedbackKnob, c_.feedbackField, kFeedback);
    showParameter(c_.pan1Knob, c_.pan1Field, kPan1);
    showParameter(c_.pan2Knob, c_.pan2Field, kPan2);
    showParameter(c_.time1Knob, c_.time1Field, kTime1);
    showParameter(c_.time2Knob, c_.time2Field, kTime2);
    showParameter(c_.tmpSync1Knob, c_.tmpSync1Field, kTmpSync1);
    showParameter(c_.tmpSync2Knob, c_.tmpSync2Field, kTmpSync2);
    showParameter(c_.mixSlider, c_.mixField, kMix);
    SorvaneEditorBasis::showBeat(c_.menu1, kSyncBeat1);
    SorvaneEditorBasis::showBeat(c_.menu2, kSyncBeat2);
    for (int echo = 0; echo < 2; ++echo) {
        const Echo& e = kEchoes[echo];
        if (COnOffButton* button = c_.*e.button) button->setValue(static_cast<float>(static_cast<int>(plainValue(e.switchIndex))));
        syncLayout(echo, synced(echo));
        if (synced(echo))
            if (CAnimKnob* knob = c_.*e.timeKnob) knob->setValue(hostValue(e.beatIndex));
    }
    UpdateGraphicDisplay();
    postUpdate();
    return 1;
}

void SorvaneDelayEditor::syncLayout(int echo, bool on) {
    const Echo& e = kEchoes[echo];
    setSyncLayout(on, c_.*e.timeField, c_.*e.menu, c_.*e.multiKnob, c_.*e.multiField);
}

void SorvaneDelayEditor::updateSyncLength(int echo) {
    const Echo& e = kEchoes[echo];
    // Whole multipliers, as the effect computes it.
    SorvaneEditorBasis::updateSyncLength(e.lengthIndex, e.multiIndex, e.beatIndex, true);
}

void SorvaneDelayEditor::showBeat(int echo) {
    const Echo& e = kEchoes[echo];
    SorvaneEditorBasis::showBeat(c_.*e.menu, e.beatIndex);
    updateSyncLength(echo);
    if (CAnimKnob* knob = c_.*e.timeKnob) knob->setValue(hostValue(e.beatIndex));
}

void SorvaneDelayEditor::setSwitch(int echo) {
    const Echo& e = kEchoes[echo];
    const float on = plainValue(e.switchIndex);
    if (COnOffButton* button = c_.*e.button) button->setValue(on);
    if (on != 0.0f) {
        syncLayout(echo, true);
        // The effect does not tell the editor of the multiplier while the echo runs free.
        showValue(c_.*e.multiKnob, c_.*e.multiField, hostValue(e.multiIndex));
        showBeat(echo);
    } else {
        syncLayout(echo, false);
        showValue(c_.*e.timeKnob, c_.*e.timeField, hostValue(e.timeIndex));
    }
    UpdateGraphicDisplay();
}

void SorvaneDelayEditor::UpdateGraphicDisplay() {
    if (!c_.display) return;
    c_.display->setFeedback(plainValue(kFeedback));
    c_.display->setPan1(plainValue(kPan1));
    c_.display->setPan2(plainValue(kPan2));
    c_.display->setTempoMulti1(tempoMulti(synced(0), plainValue(kTmpSync1), plainValue(kTime1)));
    c_.display->setTempoMulti2(tempoMulti(synced(1), plainValue(kTmpSync2), plainValue(kTime2)));
}

void SorvaneDelayEditor::setParameter(int32_t index, float value) {
    if (deferred(index) || !opcodes || !isOpen()) return;
    auto show = [value](CControl* control, CNumberEdit* field) { showValue(control, field, value); };
    switch (index) {
    case kFeedback:
        show(c_.feedbackKnob, c_.feedbackField);
        UpdateGraphicDisplay();
        break;
    case kPan1:
        show(c_.pan1Knob, c_.pan1Field);
        UpdateGraphicDisplay();
        break;
    case kPan2:
        show(c_.pan2Knob, c_.pan2Field);
        UpdateGraphicDisplay();
        break;
    case kMix:
        show(c_.mixSlider, c_.mixField);
        break;
    case kSwitch1:
    case kSwitch2:
        setSwitch(index - kSwitch1);
        break;
    case kTime1:
    case kTime2: {
        const int echo = index - kTime1;
        if (synced(echo)) break;
        show(c_.*kEchoes[echo].timeKnob, c_.*kEchoes[echo].timeField);
        UpdateGraphicDisplay();
        break;
    }
    case kSyncBeat1:
    case kSyncBeat2: {
        const int echo = index - kSyncBeat1;
        if (!synced(echo)) break;
        showBeat(echo);
        UpdateGraphicDisplay();
        break;
    }
    case kTmpSync1:
    case kTmpSync2: {
        const int echo = index - kTmpSync1;
        show(c_.*kEchoes[echo].multiKnob, c_.*kEchoes[echo].multiField);
        updateSyncLength(echo);
        UpdateGraphicDisplay();
        break;
    }
    default:
        break;
    }
    postUpdate();
}

void SorvaneDelayEditor::valueChanged(CDrawContext* context, CControl* control) {
    if (!control || !effect) return;
    const int tag = control->getTag();
    switch (tag) {
    case kMenu1Tag:
        chooseBeat(c_.menu1, kSyncBeat1);
        break;
    case kMenu2Tag:
        chooseBeat(c_.menu2, kSyncBeat2);
        break;
    case kDisplayTag:
        if (c_.display) {
            // Only what the drag moved goes out: alt keeps the time, control the pan.
            const int moved = c_.display->getMoved();
            const float t = tapTime(c_.display->getValueX());
            const float y = c_.display->getValueY();
            if (y > 0.5f) {
                if (moved & TapDrag::kMovedY) automate(kPan1, 2.0f - 2.0f * y);
                if (moved & TapDrag::kMovedX) automate(synced(0) ? kTmpSync1 : kTime1, t);
            } else {
                if (moved & TapDrag::kMovedY) automate(kPan2, 1.0f - 2.0f * y);
                if (moved & TapDrag::kMovedX) automate(synced(1) ? kTmpSync2 : kTime2, t);
            }
            UpdateGraphicDisplay();
        }
        break;
    default:
        if (const int index = parameterOfTag(tag); index >= 0) automate(index, control->getValue());
        break;
    }
    control->update(context);
}

void SorvaneDelayEditor::stringConvert(float value, char* text, int tag) {
    if (!text) return;
    switch (tag) {
    case kFeedbackFieldTag: case kPan1FieldTag: case kPan2FieldTag: case kMixFieldTag:
        // Pans are negative too: rounded half away from zero.
        std::snprintf(text, kTextSize, "%d%%", static_cast<int>(value < 0.0f ? value - 0.5f : value + 0.5f));
        break;
    case kTime1FieldTag: case kTime2FieldTag:
        std::snprintf(text, kTextSize, "%.0fms", double(value));
        break;
    case kTmpSync1FieldTag: case kTmpSync2FieldTag:
        std::snprintf(text, kTextSize, "%d x", static_cast<int>(value + 0.5f));
        break;
    default:
        std::snprintf(text, kTextSize, "%.2f", double(value));
        break;
    }
}

}  // namespace twindelay
