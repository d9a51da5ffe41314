/*
 * Builds the two-page pitch dialog and carries the settings both pages share from their controls
 * into the process. A page keeps its values in an array indexed by tag; a changed value arrives in
 * update(), which applies the shared row's rules or passes the tag on to valueChanged(). The row's
 * settings stay in the controls until a "ValueTest" message, sent through the setup's handler,
 * makes the front page write them to the process. The page index and the preview flag are written
 * at once instead. Changes that affect a running preview raise the restart flag in the shared
 * PAudioRunState.
 */
#include "audio/processing/views/PQuoravelPitchView.h"

#include "audio/processing/PAudioRunState.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr int32_t kBoxStyle = 1;
constexpr int32_t kFrameStyle = 3;
constexpr uint32_t kSliderStyle = 0x200;
constexpr int32_t kRow = 20;
// Room around the pages for the pane's frame and tabs.
constexpr int32_t kPaneWidth = PQuoravelPitchPage::kWidth + 40;
constexpr int32_t kPaneHeight = PQuoravelPitchPage::kHeight + 56;

} // namespace

// ---- MyMultiPane

MyMultiPane::MyMultiPane(const URect& frame, PQuoravelPitchProcess* owner) : UMultiPane(frame, 0), owner_(owner) {}

// The process learns its new page before the base class switches, so code run by the switch
// already reads the new index. With no owner this is a plain pane switch that leaves the restart
// flag alone.
void MyMultiPane::setActivePane(int32_t index)
{
    if (owner_) {
        PAudioRunState::instance().restart = true;
        owner_->setPage(index);
    }
    UMultiPane::setActivePane(index);
}

// ---- PQuoravelPitchPage

PQuoravelPitchPage::PQuoravelPitchPage(const char* name, PQuoravelPitchProcess* process)
    : UView(URect(0, 0, kWidth, kHeight), name), process_(process)
{
}

PQuoravelPitchPage::~PQuoravelPitchPage()
{
    // The controls hold the values; the page drops its own references.
    for (UValue*& value : values_)
        if (value) {
            // release() gives up just this page's reference, so the value may outlive the page.
            // Clearing the owner first keeps a later change from being reported to a destroyed
            // page.
            value->setOwner(nullptr, 0);
            value->release();
            value = nullptr;
        }
}

// Returns the value already in the slot if there is one, and then min, max and value have no
// effect. The tag indexes the array unchecked, so it must lie in 0 to kPitchTagEnd - 1.
UValue* PQuoravelPitchPage::addInt(UView*, int32_t tag, int32_t min, int32_t max, int32_t value)
{
    UValue*& slot = values_[size_t(tag)];
    if (!slot) {
        slot = new UIntValue(min, max);
        // Set before the owner is known, so that the initial value does not come back through
        // update() as a user's change.
        slot->setValue(value);
        slot->setOwner(this, tag);
    }
    return slot;
}

// The control is built on the value in the tag's slot, so addInt() has to run first for the same
// tag. The same holds for addSlider() and addCheck().
void PQuoravelPitchPage::addBox(UView* parent, int32_t tag, const URect& frame, const char* title, const char* unit,
                                int32_t inset)
{
    auto* box = new UValueBox(frame, kBoxStyle, values_[size_t(tag)], title, inset);
    if (unit)
        box->setUnit(unit);
    controls_[size_t(tag)] = box;
    parent->addChild(box);
}

void PQuoravelPitchPage::addSlider(UView* parent, int32_t tag, const URect& frame)
{
    auto* slider = new USlider(frame, kSliderStyle, values_[size_t(tag)]);
    controls_[size_t(tag)] = slider;
    parent->addChild(slider);
}

void PQuoravelPitchPage::addCheck(UView* parent, int32_t tag, const URect& frame, const char* title)
{
    auto* check = new UCheckBox(frame, values_[size_t(tag)], title);
    controls_[size_t(tag)] = check;
    parent->addChild(check);
}

// Fills the frame from top to the page's lower edge with three rows at 14, 38 and 62. A page
// without a process gets zeros and unchecked boxes.
void PQuoravelPitchPage::addModeRow(int32_t top)
{
    auto* mode = new UFrame(URect(0, top, kWidth, kHeight), kFrameStyle, tr("Pitch Shift Mode"));
    addChild(mode);
    const int32_t half = kWidth / 2;
    static const char* const algorithms[] = {"Quoravel", nullptr};
    // A string list is not an integer range, so this value is made here and not by addInt(); slot
    // and owner are therefore set by hand.
    auto* algorithm = new UStringListValue(algorithms);
    algorithm->setValue(0);
    algorithm->setOwner(this, kPitchAlgorithm);
    values_[kPitchAlgorithm] = algorithm;
    auto* menu = new UOptionMenu(URect(8, 14, half - 4, 14 + kRow), kBoxStyle, algorithm, tr("Algorithm"), 70);
    controls_[kPitchAlgorithm] = menu;
    mode->addChild(menu);
    addInt(mode, kPitchTimeCorrection, 0, 1, process_ && process_->getTimeCorrection() ? 1 : 0);
    addCheck(mode, kPitchTimeCorrection, URect(half + 4, 14, kWidth - 8, 14 + kRow), tr("Time Correction"));
    addInt(mode, kPitchFormantMode, 0, 1, process_ && process_->getFormantMode() ? 1 : 0);
    addCheck(mode, kPitchFormantMode, URect(half + 4, 38, kWidth - 8, 38 + kRow), tr("Formant Mode"));
    // Limited to what the controls can show: a process accuracy of 9 appears as 5.
    const int32_t accuracy = process_ ? std::clamp(process_->getAccuracy(), -5, 5) : 0;
    addInt(mode, kPitchAccuracy, -5, 5, accuracy);
    addBox(mode, kPitchAccuracy, URect(8, 38, half - 4, 38 + kRow), tr("Accuracy"), nullptr, 70);
    // Box and slider are two values under two tags. They start equal here and modeChanged() keeps
    // them equal.
    addInt(mode, kPitchAccuracySlider, -5, 5, accuracy);
    mode->addChild(new ULabel(URect(8, 62, 60, 62 + kRow), tr("Sound"), 0, 0));
    addSlider(mode, kPitchAccuracySlider, URect(62, 64, kWidth - 62, 62 + kRow - 2));
    mode->addChild(new ULabel(URect(kWidth - 60, 62, kWidth - 8, 62 + kRow), tr("Rhythm"), 0, 0));
    // Comes last because it works on the control pointers stored above.
    enableAccuracy();
}

// Accuracy and formant mode can be edited only while time correction is on. Controls that do not
// exist yet are skipped.
void PQuoravelPitchPage::enableAccuracy()
{
    const bool on = values_[kPitchTimeCorrection] && values_[kPitchTimeCorrection]->getValue() != 0;
    for (int32_t tag : {kPitchAccuracy, kPitchAccuracySlider, kPitchFormantMode})
        if (controls_[size_t(tag)])
            controls_[size_t(tag)]->setEnabled(on);
}

void PQuoravelPitchPage::setRestart() const { PAudioRunState::instance().restart = true; }

// The counter makes update() ignore the notification that setValue() causes. Being a count and not
// a flag, it stays raised until the outermost of several nested calls has ended.
void PQuoravelPitchPage::show(int32_t tag, int32_t value)
{
    if (UValue* shown = values_[size_t(tag)]) {
        ++showing_;
        shown->setValue(value);
        --showing_;
    }
}

// Needs the row built by addModeRow(), since the time correction value is read without a null
// check. A false result sends the tag on to valueChanged().
bool PQuoravelPitchPage::modeChanged(int32_t tag)
{
    const bool corrected = values_[kPitchTimeCorrection]->getValue() != 0;
    switch (tag) {
    case kPitchAlgorithm:
        // Only one algorithm: the entry always stands for it.
        setRestart();
        enableAccuracy();
        return true;
    case kPitchTimeCorrection:
        setRestart();
        enableAccuracy();
        return true;
    case kPitchFormantMode:
        // Without time correction the formant mode and accuracy controls are disabled, so a change
        // to them does not restart the preview.
        if (corrected)
            setRestart();
        return true;
    case kPitchAccuracy:
    case kPitchAccuracySlider:
        // Copies the new number to the twin control: a 3 typed in the box moves the slider to 3.
        // Going through show() stops the slider from answering by setting the box again.
        show(tag == kPitchAccuracy ? kPitchAccuracySlider : kPitchAccuracy, values_[size_t(tag)]->getValue());
        if (corrected)
            setRestart();
        return true;
    default: return false;
    }
}

void PQuoravelPitchPage::valueTest()
{
    if (!process_)
        return;
    process_->setAlgorithm(0);
    // The box can speak for the slider too, as both hold the same number.
    process_->setAccuracy(values_[kPitchAccuracy]->getValue());
    process_->setFormantMode(values_[kPitchFormantMode]->getValue());
    process_->setTimeCorrection(values_[kPitchTimeCorrection]->getValue());
}

void PQuoravelPitchPage::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // The null test matters: the tags from 8 to 19 have no control, so searching for a null
    // pointer would match an empty slot and yield a false tag.
    const auto found = value ? std::find(values_.begin(), values_.end(), value) : values_.end();
    if (found == values_.end()) {
        UView::update(sender, hint);
        return;
    }
    // Reached only for the page's own values; other senders have already gone to the base class,
    // even during show().
    if (isShowing())
        return;
    // The position in the array is the tag.
    const int32_t tag = int32_t(found - values_.begin());
    if (!modeChanged(tag)) {
        valueChanged(tag, value->getValue());
        return;
    }
    // Written at once, without waiting for "ValueTest". The transpose page answers false here
    // while multi shift is on.
    if (tag == kPitchAlgorithm && process_)
        process_->setPreviewAllowed(previewAllowed());
}

bool PQuoravelPitchPage::handleMessage(FMessage* message)
{
    if (message && message->is("ValueTest")) {
        valueTest();
        return true;
    }
    return UView::handleMessage(message);
}

// ---- PQuoravelPitchView

PQuoravelPitchView::PQuoravelPitchView(PQuoravelPitchProcess* process, PQuoravelPitchSetup* setup)
    : UView(URect(0, 0, kPaneWidth, kPaneHeight), tr("Pitch Shift")), setup_(setup)
{
    pane_ = new MyMultiPane(URect(0, 0, kPaneWidth, kPaneHeight), nullptr);
    addChild(pane_);
    transpose_ = new PQuoravelPitchView1(process);
    envelope_ = new PQuoravelPitchView2(process);
    // These references belong to the view and are given back in its destructor, so getFrontPage()
    // can return the pages whatever the pane does with its own.
    transpose_->retain();
    envelope_->retain();
    pane_->addChild(transpose_);
    pane_->addChild(envelope_);
    // Any page number other than 0 opens the envelope page. The pane has no owner yet, so
    // restoring the page neither restarts a preview nor writes back to the process.
    if (process && process->getPage() != 0)
        pane_->setActivePane(1);
    pane_->setOwnerProcess(process);
    // The setup stores a bare pointer to this view, which the destructor has to withdraw.
    if (setup_)
        setup_->setValueTestHandler(&PQuoravelPitchView::valueTestOf, this);
}

PQuoravelPitchView::~PQuoravelPitchView()
{
    // Withdrawn before the pages are released, because the setup outlives the view and could
    // otherwise call into a destroyed one.
    if (setup_)
        setup_->setValueTestHandler(nullptr, nullptr);
    if (transpose_)
        transpose_->release();
    if (envelope_)
        envelope_->release();
}

// Plain function for the setup's callback. The pointer must be the view that was registered with
// it; the result is 0 whether or not the message was handled.
int32_t PQuoravelPitchView::valueTestOf(void* face)
{
    FMessage valueTest("ValueTest");
    static_cast<PQuoravelPitchView*>(face)->handleMessage(&valueTest);
    return 0;
}

// An index other than 1 counts as the transpose page. Null is returned when the view was default
// constructed and has no pane.
PQuoravelPitchPage* PQuoravelPitchView::getFrontPage() const
{
    if (!pane_)
        return nullptr;
    if (pane_->getActivePane() == 1)
        return envelope_;
    return transpose_;
}

// Only the front page sees the message, so a "ValueTest" leaves the hidden page's controls unread.
// The view's own base class is asked only when there is no front page.
bool PQuoravelPitchView::handleMessage(FMessage* message)
{
    if (PQuoravelPitchPage* front = getFrontPage())
        return front->handleMessage(message);
    return UView::handleMessage(message);
}

// Pairs each class with its parent's record; PQuoravelPitchPage is registered ahead of the two
// pages that name it as parent.
void registerPitchShiftViewClasses()
{
    registerClass<PQuoravelPitchView>(UView::classRecord(), &createDefaultInstance<PQuoravelPitchView>);
    registerClass<MyMultiPane>(UMultiPane::classRecord(), &createDefaultInstance<MyMultiPane>);
    registerClass<PQuoravelPitchPage>(UView::classRecord(), &createDefaultInstance<PQuoravelPitchPage>);
    registerClass<PQuoravelPitchView1>(PQuoravelPitchPage::classRecord(), &createDefaultInstance<PQuoravelPitchView1>);
    registerClass<PQuoravelPitchView2>(PQuoravelPitchPage::classRecord(), &createDefaultInstance<PQuoravelPitchView2>);
    registerClass<QvCurveEditor>(MCurveEditor::classRecord(), &createDefaultInstance<QvCurveEditor>);
}

} // namespace lumetra
