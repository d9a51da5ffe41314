#include "effects/shared/SorvaneEditor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/framework/zov/ZovEffect.h"
#include "effects/shared/TempoSync.h"

namespace sorvane {

SorvaneEditorBasis::SorvaneEditorBasis(ZovEffect* effect, COpcodesBasis* parameters)
    : CEditorBasis(effect, parameters) {}

// A host may destroy the effect with its editor still open.
SorvaneEditorBasis::~SorvaneEditorBasis() { forgetHidden(); }

void SorvaneEditorBasis::forgetHidden() {
    // The frame destroys what it holds; what it does not hold is ours.
    CFrame* f = getCFrame();
    for (CView* view : swappable_)
        if (!f || !f->isChild(view)) view->forget();
    swappable_.clear();
}

void SorvaneEditorBasis::close() {
    forgetHidden();
    CEditorBasis::close();
}

void SorvaneEditorBasis::addAnimKnob(CAnimKnob** slot, CRect size, int tag, int bitmapId, CPoint offset) {
    CEditorBasis::addAnimKnob(slot, size, tag, bitmaps.getBitmap(bitmapId), offset, true);
}

void SorvaneEditorBasis::addVerticalSlider(CVerticalSlider** slot, CRect size, int tag, int handleId,
                                           int backgroundId) {
    *slot = nullptr;
    CFrame* f = getCFrame();
    if (!f) return;
    const int handleHeight = bitmaps.getHeight(handleId);
    auto* slider = new (std::nothrow)
        CVerticalSlider(size, this, tag, size.top, size.bottom - handleHeight, bitmaps.getBitmap(handleId),
                        bitmaps.getBitmap(backgroundId), CPoint(size.left, size.top), kBottom);
    if (!slider) return;
    slider->setDrawTransparentHandle(true);
    slider->setFreeClick(true);
    if (f->addView(slider))
        *slot = slider;
    else
        slider->forget();
}

void SorvaneEditorBasis::addEditDisplay(CNumberEdit** slot, CRect size, int tag, int parameter, int bitmapId) {
    CEditorBasis::addEditDisplay(slot, size, tag);
    if (!*slot) return;
    (*slot)->setBackground(bitmaps.getBitmap(bitmapId));
    (*slot)->setMin(opcodes ? opcodes->getParamMin(parameter) : 0.0f);
    (*slot)->setMax(opcodes ? opcodes->getParamMax(parameter) : 1.0f);
    swappable_.push_back(*slot);
}

void SorvaneEditorBasis::addOnOffButton(COnOffButton** slot, CRect size, int tag, int bitmapId) {
    *slot = nullptr;
    CFrame* f = getCFrame();
    if (!f) return;
    auto* button = new (std::nothrow) COnOffButton(size, this, tag, bitmaps.getBitmap(bitmapId));
    if (!button) return;
    if (f->addView(button))
        *slot = button;
    else
        button->forget();
}

void SorvaneEditorBasis::addNoteMenu(COptionMenu** slot, CRect size, int tag, int bitmapId) {
    *slot = nullptr;
    CFrame* f = getCFrame();
    if (!f) return;
    auto* menu = new (std::nothrow)
        COptionMenu(size, this, tag, bitmaps.getBitmap(bitmapId), nullptr, kCheckStyle | kPopupStyle);
    if (!menu) return;
    menu->setFont(kFieldFont);
    for (const char* entry : tempo::noteMenuTab) menu->addEntry(entry);
    if (f->addView(menu)) {
        *slot = menu;
        swappable_.push_back(menu);
    } else {
        menu->forget();
    }
}

void SorvaneEditorBasis::hideControl(CView* control) {
    CFrame* f = getCFrame();
    if (f && control && f->isChild(control)) f->removeView(control, false);
}

void SorvaneEditorBasis::showControl(CView* control) {
    CFrame* f = getCFrame();
    if (!f || !control || f->isChild(control)) return;
    if (f->addView(control)) control->setDirty();
}

void SorvaneEditorBasis::setSyncLayout(bool synced, CView* timeField, CView* menu, CControl* multiKnob,
                                       CNumberEdit* multiField) {
    hideControl(synced ? timeField : menu);
    showControl(synced ? menu : timeField);
    if (CView* shown = synced ? menu : timeField) shown->setDirty();
    if (multiKnob) multiKnob->setMouseEnabled(synced);
    if (multiField) {
        multiField->setMouseEnabled(synced);
        multiField->setFontColor(synced ? kWhiteCColor : kGreyCColor);
    }
}

void SorvaneEditorBasis::automate(int index, float value) {
    if (effect) effect->setParameterAutomated(index, value);
}

float SorvaneEditorBasis::hostValue(int index) const {
    return opcodes ? opcodes->showParamValueZOV(index) : 0.0f;
}

float SorvaneEditorBasis::hostDefault(int index) const {
    return opcodes ? opcodes->transformToZOVval(index, opcodes->getParamDefault(index)) : 0.0f;
}

float SorvaneEditorBasis::plainValue(int index) const {
    return opcodes ? opcodes->showParamValue(index) : 0.0f;
}

void SorvaneEditorBasis::showParameter(CControl* control, CNumberEdit* field, int index) {
    const float value = hostValue(index);
    if (control) {
        control->setDefaultValue(hostDefault(index));
        control->setValue(value);
    }
    if (field) field->setValue(value);
}

void SorvaneEditorBasis::showBeat(COptionMenu* menu, int beatIndex) {
    if (menu) menu->setCurrent(tempo::beatIndex(plainValue(beatIndex)), false);
}

void SorvaneEditorBasis::updateSyncLength(int lengthIndex, int tmpSyncIndex, int beatIndex, bool wholeMultiplier) {
    if (!opcodes) return;
    float multiplier = plainValue(tmpSyncIndex);
    if (wholeMultiplier) multiplier = std::trunc(multiplier);
    opcodes->setParamValue(lengthIndex, multiplier * tempo::tempoValueTab[tempo::beatIndex(plainValue(beatIndex))]);
}

}  // namespace sorvane
