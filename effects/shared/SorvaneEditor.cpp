/*
 * Builds the controls that two effect editors share and keeps them in step with the parameter
 * table. A choice in the note menu is written to the table first and then sent to the host. Values
 * set on a thread other than the one that opened the editor are only marked, and the next idle
 * shows them. Controls that swap places are listed in swappable_, because one taken out of the
 * frame has to be released by the editor itself.
 */
#include "effects/shared/SorvaneEditor.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/framework/params/COpcodesBasis.h"
#include "effects/framework/zov/ZovEffect.h"
#include "effects/shared/TempoSync.h"

namespace sorvane {

SorvaneEditorBasis::SorvaneEditorBasis(ZovEffect* effect, COpcodesBasis* parameters)
    : CEditorBasis(effect, parameters) {
    bitmaps.initialize(kAboutBitmap, kBitmapCount, kBackgroundBitmap);
    // The bitmaps have to be loaded by now, since the size comes from the background.
    rect = ERect{0, 0, static_cast<int16_t>(bitmaps.getHeight(kBackgroundBitmap)),
                 static_cast<int16_t>(bitmaps.getWidth(kBackgroundBitmap))};
}

bool SorvaneEditorBasis::openFrame(void* window, CRect aboutArea, CRect versionRect) {
    if (!window) return false;
    uiThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    AEffGUIEditor::open(window);
    auto* made = new (std::nothrow) CFrame(
        CRect(0, 0, bitmaps.getWidth(kBackgroundBitmap), bitmaps.getHeight(kBackgroundBitmap)), getSurface(), this);
    if (!made) return false;
    made->setBackground(bitmaps.getBackgroundBitmap());
    setFrame(made);
    editorOpen = true;
    addAboutBox(aboutArea, kAboutBitmap, versionRect, CRect(0, 0, 0, 0), kWhiteCColor, kLeftText);
    return true;
}

void SorvaneEditorBasis::chooseBeat(COptionMenu* menu, int beatIndex) {
    const int beat = menu ? menu->getCurrent(nullptr, false) : -1;
    if (beat < 0 || !opcodes) return;
    // The menu position goes into the table as the plain value, so that hostValue can read the
    // same parameter back on the host's scale.
    opcodes->setParamValue(beatIndex, static_cast<float>(beat));
    automate(beatIndex, hostValue(beatIndex));
}

// A host may destroy the effect with its editor still open.
SorvaneEditorBasis::~SorvaneEditorBasis() { forgetHidden(); }

void SorvaneEditorBasis::forgetHidden() {
    // The frame destroys what it holds; what it does not hold is ours.
    CFrame* f = getCFrame();
    for (CView* view : swappable_)
        if (!f || !f->isChild(view)) view->forget();
    // Emptying the list leaves nothing to release twice when the destructor runs after close.
    swappable_.clear();
}

bool SorvaneEditorBasis::deferred(int32_t index) {
    if (uiThread_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return false;
    // Parameter 5 sets bit 0x20. Repeated changes before an idle fall into the same bit, and idle
    // then reads the current value from the table.
    if (index >= 0 && index < 32) pending_.fetch_or(uint32_t(1) << index, std::memory_order_acq_rel);
    postUpdate();
    return true;
}

void SorvaneEditorBasis::idle() {
    // Taking and clearing the bits in one step keeps a mark set meanwhile for the next idle; the
    // bits 101 show parameters 0 and 2.
    uint32_t bits = pending_.exchange(0, std::memory_order_acq_rel);
    for (int32_t index = 0; bits; ++index, bits >>= 1)
        if (bits & 1u) setParameter(index, hostValue(index));
    CEditorBasis::idle();
}

void SorvaneEditorBasis::close() {
    // Must come before the base closes: isChild needs the frame to tell which controls it still
    // holds.
    forgetHidden();
    CEditorBasis::close();
}

void SorvaneEditorBasis::addAnimKnob(CAnimKnob** slot, CRect size, int tag, int bitmapId, CPoint offset) {
    CEditorBasis::addAnimKnob(slot, size, tag, bitmaps.getBitmap(bitmapId), offset, true);
}

// A rectangle from 20 to 120 with a handle 15 high gives the handle a travel from 20 to 105.
void SorvaneEditorBasis::addVerticalSlider(CVerticalSlider** slot, CRect size, int tag, int handleId,
                                           int backgroundId) {
    *slot = new (std::nothrow)
        CVerticalSlider(size, this, tag, size.top, size.bottom - bitmaps.getHeight(handleId),
                        bitmaps.getBitmap(handleId), bitmaps.getBitmap(backgroundId), CPoint(size.left, size.top),
                        kBottom);
    if (*slot) {
        (*slot)->setDrawTransparentHandle(true);
        (*slot)->setFreeClick(true);
    }
    addMade(*slot);
}

void SorvaneEditorBasis::addEditDisplay(CNumberEdit** slot, CRect size, int tag, int parameter, int bitmapId) {
    CEditorBasis::addEditDisplay(slot, size, tag);
    if (!*slot) return;
    (*slot)->setBackground(bitmaps.getBitmap(bitmapId));
    (*slot)->setMin(opcodes ? opcodes->getParamMin(parameter) : 0.0f);
    (*slot)->setMax(opcodes ? opcodes->getParamMax(parameter) : 1.0f);
    // The field may later be swapped out of the frame, so it is listed for release at close.
    swappable_.push_back(*slot);
}

void SorvaneEditorBasis::addOnOffButton(COnOffButton** slot, CRect size, int tag, int bitmapId) {
    *slot = new (std::nothrow) COnOffButton(size, this, tag, bitmaps.getBitmap(bitmapId));
    addMade(*slot);
}

void SorvaneEditorBasis::addNoteMenu(COptionMenu** slot, CRect size, int tag, int bitmapId) {
    *slot = new (std::nothrow)
        COptionMenu(size, this, tag, bitmaps.getBitmap(bitmapId), nullptr, kCheckStyle | kPopupStyle);
    if (*slot) {
        (*slot)->setFont(kFieldFont);
        for (const char* entry : tempo::noteMenuTab) (*slot)->addEntry(entry);
    }
    addMade(*slot);
    // Listed only after addMade, which empties the slot when the frame refuses the menu; the list
    // would otherwise keep a destroyed control.
    if (*slot) swappable_.push_back(*slot);
}

void SorvaneEditorBasis::hideControl(CView* control) {
    CFrame* f = getCFrame();
    // Passing false keeps the view alive, so showControl can put it back.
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
    // showControl returns early for a view already in the frame, so the mark is set here for that
    // case.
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

void SorvaneEditorBasis::showValue(CControl* control, CNumberEdit* field, float value) {
    if (control) control->setValue(value);
    if (field) field->setValue(value);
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
    // Passing false counts without separators, matching getCurrent in chooseBeat.
    if (menu) menu->setCurrent(tempo::beatIndex(plainValue(beatIndex)), false);
}

void SorvaneEditorBasis::updateSyncLength(int lengthIndex, int tmpSyncIndex, int beatIndex, bool wholeMultiplier) {
    if (!opcodes) return;
    float multiplier = plainValue(tmpSyncIndex);
    // With wholeMultiplier a multiplier of 2.7 counts as 2; a note value of 0.5 quarters then
    // gives a length of 1.
    if (wholeMultiplier) multiplier = std::trunc(multiplier);
    opcodes->setParamValue(lengthIndex, multiplier * tempo::tempoValueTab[tempo::beatIndex(plainValue(beatIndex))]);
}

}  // namespace sorvane
