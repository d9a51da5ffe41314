/*
 * Runs one crossfade dialog at a time over copies of a crossfade's two curves, scaled to 0..100 on
 * both axes. The copies travel in a curve link that the panel edits; apply() sends them back as an
 * action to the parent window or, if that is not handled, as a command. refresh() carries length
 * and start positions from the model to the panel, and update() receives changes of the time
 * scale, the context's node and the controls. The left event must be attached first, since the
 * right event, title, link and restore copy derive from it.
 */
#include "audio/fades/editors/PCrossFadeEditor.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MFadeCommands.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MInterpolator.h"
#include "audio/fades/editors/FadeEditorEventHold.h"
#include "audio/fades/editors/FadeEditorMetrics.h"
#include "audio/fades/editors/PClipInterpolatorView.h"
#include "audio/fades/editors/PCrossFadeEditView.h"
#include "audio/fades/editors/PCurveLink.h"
#include "audio/fades/editors/PFadeMixView.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/editors/GTool.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/values/TDiffTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumetra {

namespace {

using fadeeditors::metric;

// Not an owning pointer. The constructor sets it once event and context are known to be present,
// and the destructor clears it if it still names that dialog.
PCrossFadeEditor* gOpen = nullptr;

// Size modes: placed from the right and the bottom while the dialog takes its size.
constexpr int16_t kPlaceRightBottom = 0xc00;
constexpr int16_t kRestoreSizeMode = 0x100;

// Falls back to a height of 20, so a half of 10, when the bitmap is missing or has no positive
// height.
int32_t halfPushButtonHeight()
{
    UBitmap* face = findEditorBitmap("bmPushButton");
    const int32_t h = face && face->getHeight() > 0 ? face->getHeight() : 20;
    return h / 2;
}

// Seconds as sample frames of a clip, truncated toward zero and kept in range.
int32_t toFrames(double seconds, double rate, double round)
{
    // The offset is added before truncation: 0.33335 s at 44100 Hz is 14700.735 frames, which
    // gives 14701 with 0.5 and 14700 with 0.0.
    const double frames = seconds * rate + round;
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (!std::isfinite(frames))
        return 0;
    return int32_t(std::clamp(std::trunc(frames), double(INT32_MIN), double(INT32_MAX)));
}

// A missing event or clip gives rate 0, which toFrames turns into 0 frames.
double rateOf(const MAudioEvent* event)
{
    PAudioClip* clip = event ? event->getClip() : nullptr;
    return clip ? clip->getSampleRate() : 0.0;
}

// The curve must not be null and stays unchanged. apply() reverses the scaling with copyRanges
// before it compares or stores curves.
MInterpolator* percentClone(const MInterpolator* curve)
{
    auto* copy = static_cast<MInterpolator*>(curve->clone());
    copy->setRanges(0, 100, 0, 100);
    copy->pointsChanged();
    return copy;
}

} // namespace

// An early return leaves a dialog without a panel, which is why the other methods test view_
// before using it.
PCrossFadeEditor::PCrossFadeEditor(MAudioEvent* leftEvent, MContext* context, PTimeScale* timeScale)
    : UDialog(URect(), kWindowStyle, "")
{
    const int32_t m = metric(0, 8), c = metric(1, 24), d = metric(2, 80);
    const int32_t hh = halfPushButtonHeight();
    // With m 8, c 24 and hh 10 the right edge is 650 and the bottom 434, so the dialog measures
    // 570 by 354.
    setFrame(URect(80, 80, 634 + 2 * m, 294 + 12 * m + c + 2 * hh), false);
    if (!leftEvent || !context)
        return;
    // The earlier dialog is closed before the pointer moves on. If its destructor runs later, it
    // finds another dialog in gOpen and leaves it alone.
    if (gOpen && gOpen != this)
        gOpen->close();
    gOpen = this;
    attach(leftEvent, context);
    timeScale_ = timeScale;
    if (timeScale_) {
        timeScale_->retain();
        timeScale_->addDependent(this);
    }
    MCrossFade* crossfade = left_->getCrossFade();
    right_ = left_->getCrossFadeNext();
    if (!crossfade || !right_)
        return;
    setTitleForEvents();
    PCurveLink* link = makeLink();
    if (!link)
        return;
    // Cloned before the panel can edit the link, so Restore has the curves as they were when the
    // dialog opened.
    restore_ = static_cast<PCurveLink*>(link->clone());
    view_ = new PCrossFadeEditView(link, left_->getClip(), right_->getClip(), false);
    link->release();
    // Makes edits of the length arrive in update() under kLengthTag, where they set lengthEdited_.
    if (UValue* length = view_->getLengthValue())
        length->setOwner(this, kLengthTag);

    const URect inner = view_->getFrame();
    auto* decor = new UFrame(URect(m, m, m + inner.getWidth(), m + inner.getHeight()), 2, nullptr);
    decor->addChild(view_);
    addChild(decor);

    const int32_t top = decor->getFrame().bottom + m;
    auto* restore = new UTextButton(URect(m, top, m + d, top + c), 0, nullptr, "Restore");
    restore->setSizeMode(kRestoreSizeMode);
    restore->setOwner(this, kRestoreTag);
    addChild(restore);
    int32_t right = decor->getFrame().right;
    // Laid out from right to left: with d 80 and m 8, OK ends at the frame's right edge, Cancel 88
    // further left and Apply 176.
    for (const auto& [title, tag] : {std::pair<const char*, int32_t>{"OK", kOkTag}, {"Cancel", kCancelTag},
                                     {"Apply", kApplyTag}}) {
        auto* button = new UTextButton(URect(right - d, top, right, top + c), 1, nullptr, title);
        button->setSizeMode(kPlaceRightBottom);
        button->setOwner(this, tag);
        addChild(button);
        // The placing mode applies only while the button is being added.
        button->setSizeMode(0);
        right -= d + m;
    }
    if (UControl* control = view_->getLengthControl())
        setFocusView(control);
    refresh(false);
}

PCrossFadeEditor::~PCrossFadeEditor()
{
    if (gOpen == this)
        gOpen = nullptr;
    // Releases the event and the restore copy. The time scale is separate: it survives
    // setCrossFade and is let go here, dependency first, because the release may drop the last
    // reference.
    detachContext();
    if (timeScale_) {
        timeScale_->removeDependent(this);
        timeScale_->release();
        timeScale_ = nullptr;
    }
}

PCrossFadeEditor* PCrossFadeEditor::findOpen() { return gOpen; }

void PCrossFadeEditor::attach(MAudioEvent* leftEvent, MContext* context)
{
    fadeeditors::holdEvent(this, left_, context_, leftEvent, context);
}

void PCrossFadeEditor::detachContext()
{
    fadeeditors::releaseEvent(this, left_, context_);
    // Derived from left_, so it must not outlive the hold on that event.
    right_ = nullptr;
    if (restore_) {
        restore_->release();
        restore_ = nullptr;
    }
}

void PCrossFadeEditor::setTitleForEvents()
{
    std::string title = "Crossfade: ";
    title += left_->getDisplayName().text();
    title += " -> ";
    if (right_)
        title += right_->getDisplayName().text();
    setName(title.c_str());
}

// Returns null unless the crossfade has both curves. The caller receives one reference and must
// release it.
PCurveLink* PCrossFadeEditor::makeLink() const
{
    MCrossFade* crossfade = left_ ? left_->getCrossFade() : nullptr;
    if (!crossfade || !crossfade->getLeftCurve() || !crossfade->getRightCurve())
        return nullptr;
    auto* link = new PCurveLink();
    link->addPart(percentClone(crossfade->getLeftCurve()));
    link->addPart(percentClone(crossfade->getRightCurve()));
    return link;
}

// Reuses the open panel for another crossfade. Passing the current event does nothing, so pending
// edits stay.
void PCrossFadeEditor::setCrossFade(MAudioEvent* leftEvent, MContext* context)
{
    if (!leftEvent || !context || leftEvent == left_)
        return;
    detachContext();
    // Both flags belong to the previous event; a leftover ignore_ would swallow the first change
    // of the new one.
    ignore_ = false;
    lengthEdited_ = false;
    attach(leftEvent, context);
    right_ = left_->getCrossFadeNext();
    if (!left_->getCrossFade() || !right_)
        return;
    setTitleForEvents();
    PCurveLink* link = makeLink();
    if (!link)
        return;
    restore_ = static_cast<PCurveLink*>(link->clone());
    if (view_) {
        view_->getLeftClipView()->setClip(left_->getClip());
        view_->getRightClipView()->setClip(right_->getClip());
        view_->getLinkPointer().applyTo(link, nullptr);
    }
    link->release();
    refresh(true);
}

void PCrossFadeEditor::refresh(bool redraw)
{
    if (!view_ || !left_ || !context_)
        return;
    if (redraw)
        setUpdateDeferred(true);
    bool changedSomething = false;
    if (MCrossFade* crossfade = left_->getCrossFade()) {
        const double leftRate = rateOf(left_), rightRate = rateOf(right_);
        const double length = left_->getCrossFadeLength(*context_);
        // Must precede the reads of the length value below, because a change of domain can
        // exchange that value for one of another type.
        if (timeScale_)
            view_->setLengthDomain(timeScale_->getDomain(), false);
        const TTime time(gSecondsDomain, length);
        if (auto* value = dynamic_cast<TTimeValue*>(view_->getLengthValue())) {
            value->setTime(TTime(value->getDomain(), time));
        } else if (auto* diff = dynamic_cast<TDiffTimeValue*>(view_->getLengthValue())) {
            const TTimeDomain& domain = diff->getDomain();
            diff->setTimes(TTime(domain, 0.0), TTime(domain, time));
        }
        struct Region {
            PClipInterpolatorView* view;
            double start;
            double rate;
        } regions[] = {{view_->getLeftClipView(), crossfade->getLeftStart(*context_), leftRate},
                       {view_->getRightClipView(), crossfade->getRightStart(*context_), rightRate}};
        // Each side uses its own clip's rate: 2 s is 88200 frames at 44100 Hz but 96000 at 48000
        // Hz. Values are written only when they differ, so an unchanged region causes no repaint.
        for (const Region& region : regions) {
            const int32_t start = toFrames(region.start, region.rate, 0.5);
            const int32_t count = toFrames(length, region.rate, 0.0);
            if (region.view->getStartFrame() != start) {
                region.view->setStartFrame(start);
                changedSomething = true;
            }
            if (region.view->getFrameCount() != count) {
                region.view->setFrameCount(count);
                changedSomething = true;
            }
        }
        PFadeMixView* mix = view_->getMixView();
        if (mix->getLeftOffset() != 0 || mix->getRightOffset() != 0) {
            mix->setOffsets(0, 0);
            changedSomething = true;
        }
    }
    // Pending notifications are flushed before painting, so that areas they invalidate are drawn
    // in the same pass.
    if (redraw) {
        setUpdateDeferred(false);
        if (changedSomething) {
            URect area;
            view_->getMixView()->getLocalRect(area);
            view_->getMixView()->invalidate(area);
            FDependencies::getTable().flushDeferred(nullptr);
            if (isInWindow() && !getInvalidArea().isEmpty())
                handleUpdateEvent();
        }
    }
}

// Closing waits for a message of its own, since closing inside the node's notification could
// destroy the dialog while the sender is still using it.
void PCrossFadeEditor::postClose() { idleClose_.post(this); }

void PCrossFadeEditor::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    if (timeScale_ && sender == timeScale_) {
        if (view_)
            view_->setLengthDomain(timeScale_->getDomain(), false);
        return;
    }
    MDataNode* node = context_ ? context_->getNode() : nullptr;
    if (node && sender == node) {
        if (!view_)
            return;
        // Skips a single node change after an apply, as the panel already shows what was applied.
        if (ignore_) {
            ignore_ = false;
            return;
        }
        double a = 0.0, b = 0.0;
        if (!node->getChangedRange(a, b))
            return;
        // The dialog has a subject only while both events are in the node and the left one still
        // has a crossfade.
        MAccessor* accessor = node->createAccessor(MAccessor::kRead);
        const bool present = accessor && accessor->contains(left_) && right_ && accessor->contains(right_) &&
                             left_->getCrossFade();
        if (accessor)
            accessor->release();
        if (!present) {
            postClose();
            return;
        }
        // Touching edges count: for an event from 4 to 8, a change from 8 to 10 refreshes the
        // panel, one from 9 to 10 does not.
        const auto overlaps = [&](MAudioEvent* event) {
            return a <= context_->eventEndLocal(event) && event->getStart() <= b;
        };
        if (overlaps(left_) || overlaps(right_))
            refresh(true);
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value) {
        UDialog::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kRestoreTag:
        if (restore_ && view_) {
            // Clones again so that later edits cannot reach restore_ and Restore can be used
            // repeatedly. The model keeps its curves until the next apply.
            auto* copy = static_cast<PCurveLink*>(restore_->clone());
            view_->getLinkPointer().applyTo(copy, nullptr);
            copy->release();
            refresh(true);
            // Cleared after refresh(), which writes the length value and may thereby set the flag.
            lengthEdited_ = false;
        }
        break;
    case kApplyTag: apply(); break;
    case kOkTag:
        // OK and Cancel have no effect while a preview clip is held; Apply has no such condition.
        if (view_ && view_->getPreviewClip())
            break;
        apply();
        requestClose();
        break;
    case kCancelTag:
        if (view_ && view_->getPreviewClip())
            break;
        requestClose();
        break;
    case kLengthTag: lengthEdited_ = true; break;
    default: UDialog::update(sender, hint); break;
    }
}

bool PCrossFadeEditor::handleMessage(FMessage* message)
{
    // Takes the message posted by postClose() before the base class sees it.
    if (idleClose_.handle(message, *this))
        return true;
    return UDialog::handleMessage(message);
}

void PCrossFadeEditor::apply()
{
    MCrossFade* crossfade = left_ ? left_->getCrossFade() : nullptr;
    PCurveLink* link = view_ ? view_->getLink() : nullptr;
    if (!crossfade || !link)
        return;
    if (UWindow* parent = getParentWindow()) {
        // Copied because getLengthTime() returns a reference to a time the panel owns, which may
        // change while the action is handled.
        const TTime length = view_->getLengthTime();
        auto* action = new GAction("Audio", "Apply Crossfade Curves");
        action->setDescription("Set Crossfade Curve");
        // The action carries the curves in their 0..100 scale, unlike the command below.
        action->addAttribute("Left Curve", link->getCurve(PCurveLink::kLeftCurve), true);
        action->addAttribute("Right Curve", link->getCurve(PCurveLink::kRightCurve), true);
        action->addAttribute("Event", left_, true);
        // Without an edit the action has no length, so applying curves alone does not send back a
        // value that went through a domain conversion.
        if (lengthEdited_)
            action->addAttribute("Length", new TTime(length), true); // a plain object: the attribute owns it
        auto* message = new FMessage(kActionMessage);
        message->setObject("Action", action, 1);
        const bool handled = parent->handleMessage(message);
        message->release();
        if (handled) {
            // Shows the requested length again in the value's own domain. lengthEdited_ is cleared
            // afterwards because this write may set it.
            if (auto* value = dynamic_cast<TTimeValue*>(view_->getLengthValue())) {
                value->setTime(TTime(value->getDomain(), length));
            } else if (auto* diff = dynamic_cast<TDiffTimeValue*>(view_->getLengthValue())) {
                const TTimeDomain& domain = diff->getDomain();
                diff->setTimes(TTime(domain, 0.0), TTime(domain, length));
            }
            lengthEdited_ = false;
            ignore_ = true;
            return;
        }
    }
    MInterpolator* leftCurve = link->getCurve(PCurveLink::kLeftCurve);
    MInterpolator* rightCurve = link->getCurve(PCurveLink::kRightCurve);
    if (!leftCurve || !rightCurve || !crossfade->getLeftCurve() || !crossfade->getRightCurve())
        return;
    auto* newLeft = static_cast<MInterpolator*>(leftCurve->clone());
    auto* newRight = static_cast<MInterpolator*>(rightCurve->clone());
    // The ranges must match the stored curves before the comparison, or equal shapes would be
    // taken for a change.
    newLeft->copyRanges(*crossfade->getLeftCurve());
    newRight->copyRanges(*crossfade->getRightCurve());
    // Nothing changed, so no command is performed and the clones are released here.
    if (crossfade->getLeftCurve()->isEqual(newLeft) && crossfade->getRightCurve()->isEqual(newRight)) {
        newLeft->release();
        newRight->release();
        return;
    }
    auto* command = new MCrossfadeCurveCommand(left_, newLeft, newRight);
    command->perform("Set Crossfade Curve", context_ ? context_->getRoot() : nullptr);
    command->release();
    ignore_ = true;
}

void registerCrossFadeEditorClasses()
{
    // Registers a factory whose instances start without event or panel.
    registerClass<PCrossFadeEditor>(UDialog::classRecord(), &createDefaultInstance<PCrossFadeEditor>, 0);
}

} // namespace lumetra
