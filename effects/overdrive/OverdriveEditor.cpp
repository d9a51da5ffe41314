/*
 * Builds the overdrive's window and keeps its controls in step with the parameters. open() creates
 * the frame and the controls, maps their tags to parameters and loads the current values. From
 * then on a user's move arrives in valueChanged(), which passes it to the effect, and a parameter
 * change arrives in setParameter(), which moves the matching controls and redraws the curve
 * through updateDisplay() where it is affected. Control pointers are null after a failed creation
 * or close(), so they are tested before use.
 */
#include "effects/overdrive/OverdriveEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/framework/zov/ZovEffect.h"
#include "effects/overdrive/OverdriveOpcodes.h"

namespace overdrive {

const float strFactoryStyleList[6] = {0.5f, 0.7f, 0.9f, 0.99f, 0.96f, 0.92f};

namespace {

enum : int {
    kBitmapBackground = 1000,
    kBitmapAbout,
    kBitmapHandle,
    kBitmapSpeaker,
    kBitmapMenuButton,
    kBitmapDriveKnob,
    kBitmapToneKnob,
    kBitmapToneField,
    kBitmapGainField,
    kBitmapMenu,
    kBitmapDisplay,
    // Follows from the first and last ids, here 1010 - 1000 + 1 = 11, so an id added after
    // kBitmapDisplay would fall outside the count.
    kBitmapCount = kBitmapDisplay - kBitmapBackground + 1,
};

// The order is relied on: kParamOfTag is indexed by these numbers, and valueChanged() treats the
// run from kTagBassKnob to kTagSpeaker as plain value controls. A new tag needs an entry in that
// table at its own position.
enum : int {
    kTagBassKnob = 1, kTagBassField, kTagMidKnob, kTagMidField, kTagHiKnob, kTagHiField,
    kTagDriveKnob, kTagDriveField, kTagInSlider, kTagInField, kTagOutSlider, kTagOutField,
    kTagSpeaker, kTagStyleMenu, kTagStyleButton, kTagCurve,
};

const CRect kKnobRects[4] = {{13, 157, 55, 199}, {63, 157, 105, 199}, {113, 157, 155, 199}, {163, 157, 205, 199}};
const CRect kSliderRects[2] = {{234, 53, 246, 194}, {274, 53, 286, 194}};
const CRect kFieldRects[6] = {{10, 142, 57, 154}, {60, 142, 107, 154}, {110, 142, 157, 154},
                              {160, 142, 207, 154}, {223, 37, 255, 49}, {263, 37, 295, 49}};
const CColor kYellowCColor{255, 255, 0, 0};

// The parameter each tag stands for; -1 for none (the style-menu button).
constexpr int kParamOfTag[17] = {-1, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7, -1, 3};

// A style from the table, which a chunk or automation may have put outside the six.
int styleIndex(float value)
{
    // The finite test comes first because clamp lets a NaN through, and converting that to int is
    // undefined. The fraction is cut off after clamping: 2.9 gives 2, -1 gives 0, and a value
    // above the last style gives the last.
    return std::isfinite(value) ? int(std::clamp(value, 0.0f, float(kNumStyles - 1))) : 0;
}

}  // namespace

OverdriveEditor::OverdriveEditor(ZovEffect* effect, COpcodesBasis* table) : CEditorBasis(effect, table)
{
    bitmaps.initialize(kBitmapBackground, kBitmapCount, kBitmapBackground);
    rect = ERect{0, 0, int16_t(bitmaps.getHeight(kBitmapBackground)), int16_t(bitmaps.getWidth(kBitmapBackground))};
}

OverdriveEditor::~OverdriveEditor() { forgetControls(); }

// Nulls the pointers without deleting any control. close() calls it after the base class has
// closed, so that a late setParameter() finds no control to touch.
void OverdriveEditor::forgetControls()
{
    std::fill(std::begin(knobs), std::end(knobs), nullptr);
    std::fill(std::begin(sliders), std::end(sliders), nullptr);
    std::fill(std::begin(fields), std::end(fields), nullptr);
    speaker = menuButton = nullptr;
    menu = nullptr;
    curve = nullptr;
}

void OverdriveEditor::addAnimKnob(CAnimKnob** slot, CRect size, int tag, CBitmap* bitmap, CPoint offset)
{
    CEditorBasis::addAnimKnob(slot, size, tag, bitmap, offset, true);
}

// A field on its own background with the parameter's range.
void OverdriveEditor::addEditDisplay(CNumberEdit** slot, CRect size, int tag, int param, CBitmap* bitmap)
{
    CEditorBasis::addEditDisplay(slot, size, tag);
    if (CNumberEdit* field = *slot) {
        field->setBackground(bitmap);
        field->setMin(opcodes->getParamMin(param));
        field->setMax(opcodes->getParamMax(param));
    }
}

void OverdriveEditor::addOnOffButton(COnOffButton** slot, CRect size, int tag, CBitmap* bitmap)
{
    auto* button = new (std::nothrow) COnOffButton(size, this, tag, bitmap);
    *slot = attach(button, tag, 0, nullptr) ? button : nullptr;
}

intptr_t OverdriveEditor::open(void* window)
{
    AEffGUIEditor::open(window);
    CBitmap* background = bitmaps.getBackgroundBitmap();
    auto* made = new (std::nothrow)
        CFrame(CRect(0, 0, bitmaps.getWidth(kBitmapBackground), bitmaps.getHeight(kBitmapBackground)), getSurface(), this);
    // Without a frame the window cannot open, so the answer is 0; a single control that fails just
    // leaves its slot null and the rest go on.
    if (!made)
        return 0;
    made->setBackground(background);
    setFrame(made);

    addAboutBox(CRect(11, 7, 103, 22), kBitmapAbout, CRect(125, 175, 225, 190), CRect(0, 0, 0, 0), kWhiteCColor,
                kLeftText);

    const int knobTags[4] = {kTagBassKnob, kTagMidKnob, kTagHiKnob, kTagDriveKnob};
    for (int i = 0; i < 4; ++i)
        addAnimKnob(&knobs[i], kKnobRects[i], knobTags[i],
                    bitmaps.getBitmap(i == 3 ? kBitmapDriveKnob : kBitmapToneKnob), CPoint(0, 0));

    CBitmap* handle = bitmaps.getBitmap(kBitmapHandle);
    const int sliderTags[2] = {kTagInSlider, kTagOutSlider};
    for (int i = 0; i < 2; ++i) {
        const CRect& r = kSliderRects[i];
        // The window's background shows behind the handle: drawn from the slider's own place.
        auto* s = new (std::nothrow) CVerticalSlider(r, this, sliderTags[i], r.top,
                                                     r.bottom - bitmaps.getHeight(kBitmapHandle), handle, background,
                                                     CPoint(r.left, r.top), kBottom);
        if (s)
            s->setTransparency(true);
        sliders[i] = attach(s, sliderTags[i], 0, nullptr) ? s : nullptr;
    }

    const int fieldTags[6] = {kTagBassField, kTagMidField, kTagHiField, kTagDriveField, kTagInField, kTagOutField};
    for (int i = 0; i < 6; ++i)
        addEditDisplay(&fields[i], kFieldRects[i], fieldTags[i], i,
                       bitmaps.getBitmap(i < 4 ? kBitmapToneField : kBitmapGainField));
    addOnOffButton(&speaker, CRect(9, 109, 25, 125), kTagSpeaker, bitmaps.getBitmap(kBitmapSpeaker));
    addOnOffButton(&menuButton, CRect(194, 109, 210, 125), kTagStyleButton, bitmaps.getBitmap(kBitmapMenuButton));

    auto* m = new (std::nothrow) COptionMenu(CRect(113, 111, 189, 123), this, kTagStyleMenu,
                                             bitmaps.getBitmap(kBitmapMenu), nullptr, kCheckStyle | kPopupStyle);
    if (m) {
        m->setFont(4);
        m->setFontColor(kWhiteCColor);
        m->setHoriAlign(kCenterText);
        // Entries go in by style number, so the menu's current entry serves directly as the style
        // in setCurrent() and getCurrent().
        for (int s = 0; s < kNumStyles; ++s)
            m->addEntry(strPresetList[s], s);
        m->setMouseEnabled(true);
    }
    menu = attach(m, kTagStyleMenu, 0, nullptr) ? m : nullptr;

    auto* c = new (std::nothrow) CCurve(CRect(11, 30, 206, 106), this, kTagCurve, bitmaps.getBitmap(kBitmapDisplay),
                                        CCurve::kDrawCurve1);
    if (c)
        c->setCurveColor(0, kYellowCColor);
    curve = attach(c, kTagCurve, 0, nullptr) ? c : nullptr;

    editorOpen = true;

    for (int tag = 1; tag <= kTagCurve; ++tag) {
        int param = kParamOfTag[tag];
        if (param >= 0)
            made->setTag2OpcodeMapping(tag, 1, &param);
    }

    for (int p = 0; p < 6; ++p) {
        const float v = opcodes->showParamValueZOV(p);
        if (p < 4) {
            if (knobs[p])
                knobs[p]->setValue(v);
        } else if (sliders[p - 4]) {
            sliders[p - 4]->setValue(v);
        }
        if (fields[p])
            fields[p]->setValue(v);
    }
    if (speaker)
        speaker->setValue(opcodes->showParamValueZOV(kSpeaker));
    if (menuButton)
        menuButton->setValue(0.0f);
    if (menu)
        menu->setCurrent(styleIndex(opcodes->showParamValue(kStyle)));
    if (curve)
        curve->setValueX(opcodes->showParamValueZOV(kDrive));

    updateDisplay();
    postUpdate();
    return 1;
}

void OverdriveEditor::close()
{
    CEditorBasis::close();
    forgetControls();
}

void OverdriveEditor::stringConvert(float value, char* text, int tag)
{
    if (!text)
        return;
    switch (tag) {
    case kTagBassField:
    case kTagMidField:
    case kTagHiField:
    case kTagInField:
    case kTagOutField:
        std::snprintf(text, kTextSize, "%.1fdB", double(value));
        break;
    case kTagDriveField:
        // Adding 0.5 before the cut rounds to the nearest whole for values from zero up: 49.6
        // becomes 50.
        std::snprintf(text, kTextSize, "%d%%", int(value + 0.5f));
        break;
    default:
        std::snprintf(text, kTextSize, "%.2f", double(value));
        break;
    }
}

// The style entry and the curve's shape are read back from the table, not taken from value, so the
// table must hold the new value before this call; otherwise they show the previous one. Input and
// output do not enter the curve and skip its redraw.
void OverdriveEditor::setParameter(int32_t index, float value)
{
    if (!opcodes || !editorOpen)
        return;
    switch (index) {
    case kBass:
    case kMid:
    case kHi:
    case kDrive:
        if (knobs[index])
            knobs[index]->setValue(value);
        if (fields[index])
            fields[index]->setValue(value);
        if (index == kDrive && curve)
            curve->setValueX(value);
        updateDisplay();
        break;
    case kInput:
    case kOutput:
        if (sliders[index - kInput])
            sliders[index - kInput]->setValue(value);
        if (fields[index])
            fields[index]->setValue(value);
        break;
    case kSpeaker:
        if (speaker)
            speaker->setValue(value);
        updateDisplay();
        break;
    case kStyle:
        if (menu)
            menu->setCurrent(styleIndex(opcodes->showParamValue(kStyle)), true);
        updateDisplay();
        break;
    default:
        break;
    }
    postUpdate();
}

void OverdriveEditor::valueChanged(CDrawContext* context, CControl* control)
{
    if (!control || !effect)
        return;
    const int tag = control->getTag();
    if (tag >= kTagBassKnob && tag <= kTagSpeaker) {
        effect->setParameterAutomated(kParamOfTag[tag], control->getValue());
    } else if (tag == kTagStyleMenu && menu) {
        // The menu gives an entry number, so it is converted to the scale setParameterAutomated()
        // takes; the other controls' values go through as they are.
        effect->setParameterAutomated(kStyle, opcodes->transformToZOVval(kStyle, float(menu->getCurrent())));
    } else if (tag == kTagStyleButton) {
        if (menu)
            menu->takeFocus(context);
        control->setValue(0.0f);
    } else if (tag == kTagCurve && curve) {
        effect->setParameterAutomated(kDrive, curve->getValueX());
    }
    control->update(context);
}

void OverdriveEditor::updateDisplay()
{
    if (!curve || !opcodes)
        return;
    const float bass = opcodes->showParamValueZOV(kBass);
    const float mid = opcodes->showParamValueZOV(kMid);
    const float hi = opcodes->showParamValueZOV(kHi);
    const float drive = opcodes->showParamValueZOV(kDrive);
    const bool speakerOn = opcodes->showParamValue(kSpeaker) != 0.0f;
    const float factor = strFactoryStyleList[styleIndex(opcodes->showParamValue(kStyle))];
    // A larger product of drive and style factor gives a flatter line. With drive 0.5 and factor
    // 0.5 the step is 0.75, so display[15] starts at 0.6 - 0.75 = -0.15; with drive 1 and factor
    // 0.99 it is 0.01, and display[180] is still 0.26.
    const float step = 1.0f - drive * factor;

    // Only every fifth index from 10 to 180 is written below; the rest keep -1.
    std::fill(std::begin(display), std::end(display), -1.0f);
    display[10] = 0.8f;
    // The drive line falls by a step every fifth point.
    for (int k = 1; k <= 34; ++k)
        display[10 + 5 * k] = 0.6f - float(k) * step;
    // The speaker rolls the top end off.
    if (speakerOn)
        for (int k = 1; k <= 16; ++k)
            display[100 + 5 * k] = display[100] - 0.2f * float(k);
    // The tone changes add to the line, so they must follow the speaker loop, which overwrites
    // indexes 105 to 180. Bass fades out from index 10 to 60: at bass 1, index 10 gains 11 * 0.9 /
    // 55 = 0.18, and at 0.5 nothing changes.
    const float a = (bass - 0.5f) * 1.8f / 55.0f;
    for (int k = 1; k <= 11; ++k)
        display[65 - 5 * k] += float(k) * a;
    // The mirror image for the top end: the change grows from index 100 to 180, where it reaches
    // 17 * 0.9 / 85 = 0.18 at hi 1.
    const float b = (hi - 0.5f) * 1.8f / 85.0f;
    for (int k = 1; k <= 17; ++k)
        display[95 + 5 * k] += float(k) * b;
    // Mid is a hump over indexes 40 to 115 made by two loops: this one rises to 8 * c at 75, the
    // next starts with 9 * c at 80 and falls to 2 * c. At mid 1 the top is 9 * 0.9 / 40, about
    // 0.2.
    const float c = (mid - 0.5f) * 1.8f / 40.0f;
    for (int k = 1; k <= 8; ++k)
        display[35 + 5 * k] += float(k) * c;
    for (int k = 0; k < 8; ++k)
        display[80 + 5 * k] += float(9 - k) * c;
    curve->setData(0, display, kDisplayPoints);
}

}  // namespace overdrive
