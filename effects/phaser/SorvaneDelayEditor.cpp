/*
 * Connects the controls of the open window to the parameter table in both directions. Values from
 * the effect come in through setParameter, which moves the controls; moves by the user go through
 * valueChanged, which hands them to automate. parameterOfTag joins both ends, and its answer for
 * the rate controls depends on the sync switch, so a change of the switch has to be followed by a
 * new layout, fresh values and a new tag mapping. open builds the controls first, then fills them
 * from the table, and close forgets them again.
 */
#include "effects/phaser/SorvaneDelayEditor.h"

#include <cstdio>
#include <new>

#include "effects/framework/gui/CCurve.h"
#include "effects/framework/params/COpcodesBasis.h"
#include "effects/phaser/SorvaneDelayOpcodes.h"

namespace phaser {

namespace {
// The same colour as the lit knob parts in the phaser's artwork.
constexpr CColor kCurve1Color{145, 227, 238, 0};
constexpr CColor kBarColor{0, 255, 0, 0};
}  // namespace

// The curve buffers take their width from the display bitmap, which the artwork draws 201 pixels
// wide. The base is constructed before modulation_, so bitmaps can already be asked here.
SorvaneDelayEditor::SorvaneDelayEditor(ZovEffect* effect, COpcodesBasis* parameters)
    : SorvaneEditorBasis(effect, parameters), modulation_(bitmaps.getWidth(kDisplayBitmap)) {}

SorvaneDelayEditor::~SorvaneDelayEditor() = default;

// The base closes first, then the pointers are reset. Nothing is deleted through them here; null
// pointers let the tests in the other methods skip controls that are gone.
void SorvaneDelayEditor::close() {
    SorvaneEditorBasis::close();
    c_ = Controls();
}

// An exact comparison, the same one the plug-in and the algorithm use, so all three agree on what
// counts as synced.
bool SorvaneDelayEditor::synced() const { return plainValue(kSwitch) == 1.0f; }

// Reads the sync switch at the time of the call: kRateKnobTag gives kRate (3) while free and
// kSyncBeat (4) while synced. The display's tag falls to the default because the display stands
// for two parameters, which valueChanged handles itself.
int SorvaneDelayEditor::parameterOfTag(int tag) const {
    switch (tag) {
    case kFeedbackKnobTag: case kFeedbackFieldTag: return kFeedback;
    case kStereoKnobTag: case kStereoFieldTag: case kBarTag: return kStereo;
    case kRateKnobTag: case kRateFieldTag: return synced() ? kSyncBeat : kRate;
    case kTmpSyncKnobTag: case kTmpSyncFieldTag: return kTmpSync;
    case kMixSliderTag: case kMixFieldTag: return kMix;
    case kOutputSliderTag: case kOutputFieldTag: return kOutput;
    case kSwitchTag: return kSwitch;
    case kMenuTag: return kSyncBeat;
    default: return -1;
    }
}

// The frame takes a list of parameters for a tag; this list has one entry. Without a frame nothing
// is mapped.
void SorvaneDelayEditor::mapTag(int tag, int parameter) {
    if (CFrame* f = getCFrame()) f->setTag2OpcodeMapping(tag, 1, &parameter);
}

// The mapping holds plain parameter numbers, so it doesn't follow the switch by itself and must be
// set again after each change of it.
void SorvaneDelayEditor::mapRateTags() {
    mapTag(kRateKnobTag, parameterOfTag(kRateKnobTag));
    mapTag(kRateFieldTag, parameterOfTag(kRateFieldTag));
}

// Returns 0 when the frame can't be opened and 1 once the window is filled. The controls have to
// exist before the tags are mapped and the values shown.
intptr_t SorvaneDelayEditor::open(void* window) {
    if (!openFrame(window, CRect(14, 6, 76, 22), CRect(128, 175, 198, 195))) return 0;

    addAnimKnob(&c_.feedbackKnob, CRect(13, 155, 55, 197), kFeedbackKnobTag, kKnobBitmap);
    addAnimKnob(&c_.stereoKnob, CRect(63, 155, 105, 197), kStereoKnobTag, kKnobBitmap);
    addAnimKnob(&c_.rateKnob, CRect(113, 155, 155, 197), kRateKnobTag, kKnobBitmap);
    addAnimKnob(&c_.tmpSyncKnob, CRect(163, 155, 205, 197), kTmpSyncKnobTag, kKnobBitmap);
    if (c_.rateKnob) c_.rateKnob->setWheelInc(0.05f);
    addVerticalSlider(&c_.mixSlider, CRect(282, 52, 294, 193), kMixSliderTag, kHandleBitmap, kBackgroundBitmap);
    addVerticalSlider(&c_.outputSlider, CRect(242, 52, 254, 193), kOutputSliderTag, kHandleBitmap, kBackgroundBitmap);
    addEditDisplay(&c_.feedbackField, CRect(10, 140, 57, 152), kFeedbackFieldTag, kFeedback, kFieldBitmap);
    addEditDisplay(&c_.stereoField, CRect(60, 140, 107, 152), kStereoFieldTag, kStereo, kFieldBitmap);
    addEditDisplay(&c_.rateField, CRect(110, 140, 141, 152), kRateFieldTag, kRate, kRateFieldBitmap);
    addEditDisplay(&c_.tmpSyncField, CRect(160, 140, 207, 152), kTmpSyncFieldTag, kTmpSync, kFieldBitmap);
    addEditDisplay(&c_.mixField, CRect(273, 36, 300, 49), kMixFieldTag, kMix, kSmallFieldBitmap);
    addEditDisplay(&c_.outputField, CRect(233, 36, 260, 49), kOutputFieldTag, kOutput, kSmallFieldBitmap);
    addOnOffButton(&c_.syncSwitch, CRect(146, 141, 157, 152), kSwitchTag, kSwitchBitmap);
    addNoteMenu(&c_.noteMenu, CRect(110, 140, 141, 152), kMenuTag, kRateFieldBitmap);

    // A failed allocation gives null instead of an exception, and the window then opens without
    // its display. The rectangle is 201 by 72, the size of the display's bitmap.
    c_.display = new (std::nothrow)
        CMyCurve(CRect(11, 43, 212, 115), this, kDisplayTag, bitmaps.getBitmap(kDisplayBitmap), 3);
    if (c_.display) {
        c_.display->setFactor(1.0f);
        // The display edits feedback and rate together, so it is given the tags of both knobs; its
        // own tag stays unmapped in the loop below.
        c_.display->setTags(kFeedbackKnobTag, kRateKnobTag);
        c_.display->setCurveColor(0, kWhiteCColor);
        c_.display->setCurveColor(1, kCurve1Color);
    }
    addMade(c_.display);
    c_.stereoBar = new (std::nothrow) CBar(CRect(12, 32, 211, 40), this, kBarTag, bitmaps.getBitmap(kBarBitmap));
    if (c_.stereoBar) c_.stereoBar->setBarColor(kBarColor);
    addMade(c_.stereoBar);

    // Edit gestures reach the host for the one parameter each tag stands for.
    for (int tag = kFeedbackKnobTag; tag <= kBarTag; ++tag)
        if (tag != kDisplayTag) mapTag(tag, parameterOfTag(tag));

    showParameter(c_.feedbackKnob, c_.feedbackField, kFeedback);
    if (c_.display) c_.display->setValueY(hostValue(kFeedback));
    // This puts the free rate on the knob. When sync is on, showRate further down replaces it with
    // the note value.
    showParameter(c_.rateKnob, c_.rateField, kRate);
    showParameter(c_.stereoKnob, c_.stereoField, kStereo);
    showParameter(c_.tmpSyncKnob, c_.tmpSyncField, kTmpSync);
    showParameter(c_.mixSlider, c_.mixField, kMix);
    showParameter(c_.outputSlider, c_.outputField, kOutput);
    showBeat(c_.noteMenu, kSyncBeat);
    // The cast cuts to a whole number, so the switch shows 1 only for a full 1.0, as synced()
    // does; 0.7 would show as 0.
    if (c_.syncSwitch) c_.syncSwitch->setValue(static_cast<float>(static_cast<int>(plainValue(kSwitch))));
    syncLayout(synced());
    // Knob and display x share one value, taken from the parameter that the rate controls stand
    // for at this moment.
    showRate(hostValue(synced() ? kSyncBeat : kRate));
    if (c_.stereoBar) c_.stereoBar->setValue(hostValue(kStereo));
    CreateDisplayBuffer();
    postUpdate();
    return 1;
}

void SorvaneDelayEditor::syncLayout(bool on) { setSyncLayout(on, c_.rateField, c_.noteMenu, c_.tmpSyncKnob, c_.tmpSyncField); }

void SorvaneDelayEditor::showRate(float value) {
    if (c_.rateKnob) c_.rateKnob->setValue(value);
    if (c_.display) c_.display->setValueX(value);
}

// Called where the multiplier or the note value has changed, and before CreateDisplayBuffer, so
// the curves are made from a table with the new length.
void SorvaneDelayEditor::updateSyncLength() {
    SorvaneEditorBasis::updateSyncLength(kSyncLength, kTmpSync, kSyncBeat, false);
}

// The curves are worked out even when there is no display. The display gets pointers to the
// buffers of modulation_ together with their width.
void SorvaneDelayEditor::CreateDisplayBuffer() {
    if (!opcodes) return;
    modulation_.CreateDisplayBuffer(*opcodes);
    if (!c_.display) return;
    c_.display->setData(0, modulation_.curve0(), modulation_.width());
    c_.display->setData(1, modulation_.curve1(), modulation_.width());
}

// Expects the table to hold the new value already: several cases read it back through hostValue or
// showBeat instead of using the argument. The plug-in therefore writes the table before it tells
// the editor.
void SorvaneDelayEditor::setParameter(int32_t index, float value) {
    if (deferred(index) || !opcodes || !isOpen()) return;
    switch (index) {
    case kFeedback:
        showValue(c_.feedbackKnob, c_.feedbackField, value);
        if (c_.display) c_.display->setValueY(value);
        CreateDisplayBuffer();
        break;
    case kStereo:
        showValue(c_.stereoKnob, c_.stereoField, value);
        if (c_.stereoBar) c_.stereoBar->setValue(value);
        break;
    case kSwitch:
        if (c_.syncSwitch) c_.syncSwitch->setValue(value);
        // While free, the plug-in reports no change of the note value, and while synced none of
        // the rate. The controls coming into view may be out of date, so both branches fetch their
        // values from the table.
        if (value == 1.0f) {
            syncLayout(true);
            // The effect does not tell the editor of the multiplier while free.
            showValue(c_.tmpSyncKnob, c_.tmpSyncField, hostValue(kTmpSync));
            showBeat(c_.noteMenu, kSyncBeat);
            updateSyncLength();
            showRate(hostValue(kSyncBeat));
        } else {
            syncLayout(false);
            showRate(hostValue(kRate));
            if (c_.rateField) c_.rateField->setValue(hostValue(kRate));
        }
        CreateDisplayBuffer();
        // Without this, edit gestures on the rate knob and field would still be reported for the
        // parameter they stood for before the switch.
        mapRateTags();
        break;
    case kRate:
        // While synced the rate knob shows the note value, and a new free rate must not move it.
        // The kSyncBeat case below has the opposite test.
        if (synced()) break;
        showRate(value);
        if (c_.rateField) c_.rateField->setValue(value);
        CreateDisplayBuffer();
        break;
    case kSyncBeat:
        if (!synced()) break;
        showBeat(c_.noteMenu, kSyncBeat);
        updateSyncLength();
        // Read back from the table, as showBeat does, so the knob, the menu and the display's x
        // show the same note value.
        showRate(hostValue(kSyncBeat));
        CreateDisplayBuffer();
        break;
    case kTmpSync:
        showValue(c_.tmpSyncKnob, c_.tmpSyncField, value);
        updateSyncLength();
        CreateDisplayBuffer();
        break;
    case kOutput:
        showValue(c_.outputSlider, c_.outputField, value);
        break;
    case kMix:
        showValue(c_.mixSlider, c_.mixField, value);
        break;
    default:
        break;
    }
    postUpdate();
}

// Sends the change on and redraws the control that was moved. The partner control, such as the
// field beside a knob, isn't touched here; setParameter updates it.
void SorvaneDelayEditor::valueChanged(CDrawContext* context, CControl* control) {
    if (!control || !effect) return;
    const int tag = control->getTag();
    switch (tag) {
    case kMenuTag:
        chooseBeat(c_.noteMenu, kSyncBeat);
        break;
    case kDisplayTag:
        if (c_.display) {
            // One drag in the display changes two parameters: x goes to the rate or the note
            // value, depending on the switch, and y to the feedback.
            automate(synced() ? kSyncBeat : kRate, c_.display->getValueX());
            automate(kFeedback, c_.display->getValueY());
        }
        break;
    default:
        // A tag without a parameter gives -1 and sends nothing, but the control is still redrawn
        // below.
        if (const int index = parameterOfTag(tag); index >= 0) automate(index, control->getValue());
        break;
    }
    control->update(context);
}

// Works on values in plain units. Adding 0.5 before the cut rounds to the nearest whole number,
// which holds because these ranges aren't negative: 49.6 becomes 50%. The rate keeps one decimal,
// so 2.37 reads 2.4Hz. The text buffer must have room for kTextSize characters.
void SorvaneDelayEditor::stringConvert(float value, char* text, int tag) {
    if (!text) return;
    switch (tag) {
    case kFeedbackFieldTag: case kStereoFieldTag: case kMixFieldTag: case kOutputFieldTag:
        std::snprintf(text, kTextSize, "%d%%", static_cast<int>(value + 0.5f));
        break;
    case kRateFieldTag:
        std::snprintf(text, kTextSize, "%.1fHz", double(value));
        break;
    case kTmpSyncFieldTag:
        std::snprintf(text, kTextSize, "%d x", static_cast<int>(value + 0.5f));
        break;
    default:
        std::snprintf(text, kTextSize, "%.2f", double(value));
        break;
    }
}

}  // namespace phaser
