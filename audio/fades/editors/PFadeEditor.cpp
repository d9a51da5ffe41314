/*
 * Edits a working clone of an event's fade curve and writes it back on request. The constructor
 * and setEvent() clone the curve into a 0 to 100 frame, keep a second clone for Restore and aim
 * the panel at the fade's part of the clip. Control reports and changes of the context's data node
 * both come in through update(), which applies, restores or closes. apply() offers the result to
 * the parent window first and performs a command itself if that declines. A static list of open
 * dialogs is kept by the constructor and destructor.
 */
#include "audio/fades/editors/PFadeEditor.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MFadeCommands.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/FadeEditorEventHold.h"
#include "audio/fades/editors/FadeEditorMetrics.h"
#include "audio/fades/editors/PFadeEditView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumetra {

namespace {

using fadeeditors::metric;

// The open dialogs, so that one of each kind is open at most.
std::vector<PFadeEditor*>& openEditors()
{
    // Holds plain pointers without references; a dialog is entered by the constructor and must be
    // taken out by the destructor.
    static std::vector<PFadeEditor*> editors;
    return editors;
}

// A clip position as a sample frame, truncated toward zero and kept in range.
int32_t toFrame(double position)
{
    if (!std::isfinite(position))
        return 0;
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. 4410.7 becomes 4410, and 3e9 becomes 2147483647.
    return int32_t(std::clamp(std::trunc(position), double(INT32_MIN), double(INT32_MAX)));
}

// A kind other than kFadeIn selects the fade-out; the result is null without an event.
MFade* fadeOf(MAudioEvent* event, int32_t kind)
{
    if (!event)
        return nullptr;
    return kind == PFadeEditor::kFadeIn ? static_cast<MFade*>(event->getFadeIn())
                                        : static_cast<MFade*>(event->getFadeOut());
}

} // namespace

PFadeEditor::PFadeEditor(MAudioEvent* event, MContext* context, int32_t kind)
    : UDialog(URect(200, 200, 350, 400), kWindowStyle, ""), kind_(kind)
{
    if (!event)
        return;
    // One fade-in and one fade-out dialog at most.
    const std::vector<PFadeEditor*> others = openEditors();
    // Walks a copy of the list, because a closing dialog that is destroyed erases itself from the
    // real one.
    for (PFadeEditor* other : others)
        if (other->kind_ == kind_)
            other->close();
    // Entered after the loop, or the new dialog would find itself there and close.
    openEditors().push_back(this);

    attach(event, context);
    setTitleForEvent();
    MInterpolator* curve = cloneFadeCurve();
    if (!curve)
        return;
    curve_.set(curve, this);
    // A separate clone, so edits to the working curve never reach the one Restore goes back to.
    restore_ = static_cast<MInterpolator*>(curve->clone());
    curve->release();

    const int32_t m = metric(0, 8), bw = metric(2, 80), bh = metric(1, 24);
    // The kinds are mapped by name because the two enums number them in opposite order: fade-in is
    // 0 in this dialog but 1 in the panel.
    panel_ = new PFadeEditView(event->getClip(), getCurve(),
                               kind_ == kFadeIn ? PFadeEditView::kFadeIn : PFadeEditView::kFadeOut, true);
    panel_->setMinPoints(2);
    panel_->setShowDry(true);
    panel_->addRestoreButton(this, kRestoreTag);
    panel_->addDefaultButton(this, kDefaultTag);
    updateClipRange();

    const URect inner = panel_->getFrame();
    auto* decor = new UFrame(URect(m, m, m + inner.getWidth() + 2 * m, m + inner.getHeight() + 2 * m), 2, nullptr);
    panel_->setFrame(URect(m, m, m + inner.getWidth(), m + inner.getHeight()), false);
    decor->addChild(panel_);
    addChild(decor);

    // The buttons from the decor's right edge leftwards: OK, Cancel, Apply.
    const int32_t top = decor->getFrame().bottom + m;
    // With a panel 426 wide, a margin of 8 and buttons 80 wide, the decor ends at 450, so OK
    // starts at 370, Cancel at 282 and Apply at 194.
    int32_t right = decor->getFrame().right;
    for (const auto& [title, tag] : {std::pair<const char*, int32_t>{"OK", kOkTag}, {"Cancel", kCancelTag},
                                     {"Apply", kApplyTag}}) {
        auto* button = new UTextButton(URect(right - bw, top, right, top + bh), 0, nullptr, title);
        button->setOwner(this, tag);
        addChild(button);
        right -= bw + m;
    }
    setSize(UPoint(decor->getFrame().right + m, top + bh + m));
}

PFadeEditor::~PFadeEditor()
{
    auto& editors = openEditors();
    // Removes nothing for a factory-made dialog, which was never entered.
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
    detach();
    curve_.set(nullptr, nullptr);
}

PFadeEditor* PFadeEditor::findOpen(int32_t kind)
{
    for (PFadeEditor* editor : openEditors())
        if (editor->kind_ == kind)
            return editor;
    return nullptr;
}

MInterpolator* PFadeEditor::getCurve() const { return dynamic_cast<MInterpolator*>(curve_.getPreset()); }

void PFadeEditor::attach(MAudioEvent* event, MContext* context)
{
    fadeeditors::holdEvent(this, event_, context_, event, context);
}

// Gives back what attach() took, plus the restore curve. Nulling restore_ matters because
// setEvent() goes on using the dialog and the destructor comes through here again.
void PFadeEditor::detach()
{
    fadeeditors::releaseEvent(this, event_, context_);
    if (restore_) {
        restore_->release();
        restore_ = nullptr;
    }
}

void PFadeEditor::setTitleForEvent()
{
    std::string title = kind_ == kFadeIn ? "Fade In: " : "Fade Out: ";
    if (event_ && event_->getName())
        title += event_->getName();
    setName(title.c_str());
}

// The caller owns the returned clone and must release it; null when the event has no such fade or
// the fade no curve.
MInterpolator* PFadeEditor::cloneFadeCurve() const
{
    MFade* fade = fadeOf(event_, kind_);
    MInterpolator* curve = fade ? fade->getCurve() : nullptr;
    if (!curve)
        return nullptr;
    auto* copy = static_cast<MInterpolator*>(curve->clone());
    copy->setRanges(0, 100, 0, 100);
    copy->pointsChanged();
    return copy;
}

void PFadeEditor::setEvent(MAudioEvent* event, MContext* context)
{
    // Asking for the event already shown changes nothing, so unapplied edits survive.
    if (!event || !context || event == event_)
        return;
    detach();
    attach(event, context);
    setTitleForEvent();
    MInterpolator* curve = cloneFadeCurve();
    if (!curve)
        return;
    // applyTo() exchanges the curve wherever it is shown, the panel included; set() would move
    // this dialog's pointer alone and leave the panel on the former curve.
    if (getCurve())
        curve_.applyTo(curve, nullptr);
    else
        curve_.set(curve, this);
    restore_ = static_cast<MInterpolator*>(curve->clone());
    curve->release();
    if (panel_)
        panel_->setClip(event->getClip());
    updateClipRange();
}

void PFadeEditor::updateClipRange()
{
    if (!panel_ || !event_)
        return;
    // Clip positions are sample frames of the clip already.
    if (kind_ == kFadeIn) {
        // A fade-in begins where the event begins in the clip, which is the event's offset: offset
        // 4410.7 and length 22050 show frames from 4410 on, 22050 of them.
        panel_->setStart(toFrame(event_->getOffset()));
        panel_->setLength(toFrame(event_->getFadeInLength()));
    } else {
        panel_->setStart(toFrame(event_->getFadeOutStart()));
        panel_->setLength(toFrame(event_->getFadeOutLength()));
    }
}

// Defers the close to a posted message that handleMessage() picks up, so the dialog does not go
// away inside the data node's notification.
void PFadeEditor::postClose() { idleClose_.post(this); }

void PFadeEditor::update(CmObject* sender, int32_t hint)
{
    MDataNode* node = context_ ? context_->getNode() : nullptr;
    if (node && sender == node) {
        double a = 0.0, b = 0.0;
        if (!node->getChangedRange(a, b))
            return;
        MAccessor* accessor = node->createAccessor(MAccessor::kRead);
        // The dialog's own reference keeps event_ valid after its removal from the project, so the
        // node has to be asked. No accessor counts as gone.
        const bool present = accessor && accessor->contains(event_);
        if (accessor)
            accessor->release();
        if (!present) {
            postClose();
            return;
        }
        const double start = event_->getStart(), end = start + event_->getLength();
        // Both ends are inclusive: an event from 1000 to 5000 is affected by a change from 5000 to
        // 6000, but not by one from 5001 on.
        if (start <= b && end >= a) {
            MFade* fade = fadeOf(event_, kind_);
            if (!fade || fade->getLength() <= 0.0)
                postClose();
            else
                updateClipRange();
        }
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value) {
        UDialog::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kOkTag:
        // Applying comes first, as it needs the event and curve that closing may let go.
        apply();
        close();
        break;
    case kCancelTag:
        close();
        break;
    case kApplyTag:
        apply();
        break;
    case kRestoreTag:
        if (restore_ && value->getValue() != 0) {
            // Hands out a clone, so later edits leave restore_ untouched and Restore works
            // repeatedly.
            auto* copy = static_cast<MInterpolator*>(restore_->clone());
            curve_.applyTo(copy, this);
            copy->release();
        }
        break;
    case kDefaultTag:
        // Sets the default for the fade class from the working curve; the event itself is not
        // changed.
        if (MInterpolator* curve = getCurve())
            kind_ == kFadeIn ? MFadeIn::setDefaultCurve(*curve) : MFadeOut::setDefaultCurve(*curve);
        break;
    default:
        UDialog::update(sender, hint);
        break;
    }
}

bool PFadeEditor::handleMessage(FMessage* message)
{
    if (idleClose_.handle(message, *this))
        return true;
    return UDialog::handleMessage(message);
}

void PFadeEditor::apply()
{
    MInterpolator* edited = getCurve();
    MFade* fade = fadeOf(event_, kind_);
    if (!edited || !fade || !fade->getCurve())
        return;
    // A parent window that handles the message takes over the whole change. It gets the curve in
    // the 0 to 100 frame, and the kind as the name of the attribute set to 1.
    if (UWindow* parent = getParentWindow()) {
        auto* action = new GAction("Audio", "Apply Fade Curve");
        action->setDescription("Set Fade Curve");
        action->addIntAttribute(kind_ == kFadeIn ? "Fade In" : "Fade Out", 1);
        action->addAttribute("Curve", edited, true);
        action->addAttribute("Event", event_, true);
        auto* message = new FMessage(kActionMessage);
        message->setObject("Action", action, 1);
        const bool handled = parent->handleMessage(message);
        message->release();
        if (handled)
            return;
    }
    auto* curve = static_cast<MInterpolator*>(edited->clone());
    // Puts the clone into the fade's own ranges, which both the comparison and the command need.
    curve->copyRanges(*fade->getCurve());
    // An unchanged curve ends here, so pressing Apply and then OK does not add a second, empty
    // undo step.
    if (fade->getCurve()->isEqual(curve)) {
        curve->release();
        return;
    }
    MFadeCurveCommand* command = kind_ == kFadeIn ? static_cast<MFadeCurveCommand*>(new MFadeInCurveCommand(event_, curve))
                                                  : static_cast<MFadeCurveCommand*>(new MFadeOutCurveCommand(event_, curve));
    command->perform("Set Fade Curve", context_ ? context_->getRoot() : nullptr);
    command->release();
}

void registerFadeEditorClasses()
{
    registerClass<PFadeEditor>(UDialog::classRecord(), &createDefaultInstance<PFadeEditor>, 0);
}

} // namespace lumetra
