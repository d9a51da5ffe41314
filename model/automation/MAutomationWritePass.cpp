// Writing automation: the write modes that decide when a control's change becomes a
// point, and the write pass that puts the points into the parameter's list while keeping
// the automation after the play position, collecting everything into one undo step.
// Everything here runs on the main thread under the automation's write lock; the audio
// path never takes it.

#include "model/automation/MAutomationWritePass.h"

#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/ui/TickClock.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

#include <cmath>
#include <mutex>
#include <optional>

namespace lumetra {

MAutomationWritePass::MAutomationWritePass() : macro(new MMacroCommand) {}

// A hold point inside a list belongs to that list; only one that is outside still carries the
// pass's reference.
MAutomationWritePass::~MAutomationWritePass()
{
    if (hold && !hold->getParentNode())
        hold->release();
    if (macro)
        macro->release();
}

namespace {

using Hold = std::lock_guard<FLock>;

// One value for the whole program, created by the first getModeValue call. Code that may run
// earlier has to test it for null.
UStringListValue* gAutomationModeValue = nullptr;

bool releaseModeValue()
{
    if (gAutomationModeValue)
        gAutomationModeValue->release();
    gAutomationModeValue = nullptr;
    return true;
}

// Judged by the transport's pending command, not by whether the play position moves.
bool transportRuns() { return gTransport().getPendingCommand() == TGTransport::kPendingStart; }

// Times: the write code is given seconds; points lie in their list's domain. Offsets of
// the pass are seconds whatever the list's domain.
double toList(const MDataNode* list, double seconds) { return gSecondsDomain.convertValue(seconds, list->getDomain()); }

double toSeconds(const MDataNode* list, double local) { return list->getDomain().convertValue(local, gSecondsDomain); }

double offsetInSeconds(const MDataNode* list, double local, double seconds)
{
    // The detour through seconds is needed because the same number of list units need not last
    // equally long everywhere in the list.
    return toList(list, toSeconds(list, local) + seconds);
}

// What the pass does to its list: changes through commands executed at once and kept in
// the pass macro, and the quiet moves of its own hold and return points.
class PassEdit {
public:
    // The pass must have its macro, and the list must be the lane's own. The object holds plain
    // pointers, so it must not be used after endPass has deleted the pass.
    PassEdit(MAutomationWritePass* pass, MDataNode* list) : pass_(pass), list_(list) {}

    // Takes over the caller's reference.
    void insert(MParamEvent* point)
    {
        auto* command = new MInsertCommand(point, list_);
        command->executeNow();
        pass_->macro->addCommand(command);
    }
    void remove(MParamEvent* point)
    {
        // Goes through a command so that undo brings the point back, unlike takeOut, which leaves
        // no trace in the macro.
        auto* command = new MRemoveCommand(point, list_);
        command->executeNow();
        pass_->macro->addCommand(command);
    }
    // In and out of the list without any command.
    void takeOut(MParamEvent* point)
    {
        // A point that is null or not in this list is skipped, so callers need not check.
        // Afterwards the reference is with the caller, who puts the point back, inserts it or
        // releases it.
        if (!point || point->getParentNode() != list_)
            return;
        MAccessor* accessor = list_->createAccessor(MAccessor::kWrite);
        accessor->remove(point);
        accessor->release();
    }
    void putBack(MParamEvent* point)
    {
        // A point that already has a parent is left where it is, so it cannot end up in a list
        // twice.
        if (!point || point->getParentNode())
            return;
        MAccessor* accessor = list_->createAccessor(MAccessor::kWrite);
        accessor->insert(point);
        accessor->release();
    }
    // Removes through commands the points after `after` (in list order) up to `until`
    // (exclusive; none: to the end) that `keep` does not spare.
    template <class Keep>
    void removeBetween(MParamEvent* after, MParamEvent* until, Keep keep)
    {
        // Collects first and removes after the accessor is released, since removing during the
        // walk would change the list under it.
        std::vector<MParamEvent*> doomed;
        {
            MAccessor* accessor = list_->createAccessor(MAccessor::kRead);
            accessor->first();
            // If `after` is given but not found, nothing is removed. Both boundary points
            // themselves stay.
            bool past = after == nullptr;
            while (MEvent* event = accessor->next()) {
                auto* point = static_cast<MParamEvent*>(event);
                if (point == until)
                    break;
                if (!past) {
                    past = point == after;
                    continue;
                }
                if (keep(point))
                    continue;
                doomed.push_back(point);
            }
            accessor->release();
        }
        for (MParamEvent* point : doomed)
            remove(point);
    }

private:
    MAutomationWritePass* pass_;
    MDataNode* list_;
};

MParamEvent* nearestPoint(MDataNode* list, double time)
{
    // Null for an empty list; the callers test for it.
    MAccessor* accessor = list->createAccessor(MAccessor::kRead);
    auto* nearest = static_cast<MParamEvent*>(accessor->findNearest(time));
    accessor->release();
    return nearest;
}

MParamEvent* lastPoint(MDataNode* list)
{
    MAccessor* accessor = list->createAccessor(MAccessor::kRead);
    accessor->last();
    auto* last = static_cast<MParamEvent*>(accessor->current());
    accessor->release();
    return last;
}

GActionProcessorBase* processorOf(MRoot* root) { return root ? root->getActionProcessor() : nullptr; }

} // namespace

// --- The write mode --------------------------------------------------------------------------

UStringListValue* MAutomation::getModeValue()
{
    if (!gAutomationModeValue) {
        // The entries must stand in the order of the mode constants, because updateMode takes the
        // value directly as the mode.
        const char* entries[] = {tr("Touch Fader"), tr("Autolatch"), tr("X-Over"), nullptr};
        gAutomationModeValue = new UStringListValue(entries);
        gAutomationModeValue->setValue(kTouchFader);
        static FTerminator release(&releaseModeValue, "gAutomationModeValue");
    }
    return gAutomationModeValue;
}

int32_t MAutomation::updateMode()
{
    // Until the mode value exists, the mode keeps what it had.
    if (gAutomationModeValue && gAutomationModeValue->getValue() != currentMode_)
        currentMode_ = gAutomationModeValue->getValue();
    return currentMode_;
}

// --- Lanes -----------------------------------------------------------------------------------

std::vector<MAutomationTrackEvent*> MAutomation::collectLanes() const
{
    // Each lane comes with a reference that the caller has to release, as the loops further down
    // do.
    if (!track_)
        return {};
    return track_->collectLanes();
}

MAutomationTrackEvent* MAutomation::findLane(int32_t tag) const
{
    // Only looks; a missing lane is created by writePoint alone.
    MAutomationNode* node = track_ ? track_->getNode() : nullptr;
    return node ? node->findTrackEvent(tag) : nullptr;
}

MRoot* MAutomation::getRoot() const { return track_ ? track_->getRoot() : nullptr; }

// --- Recording a control's change ------------------------------------------------------------

bool MAutomation::recordValue(double time, PDeviceNode* device, UValue* value)
{
    if (!value)
        return false;
    // Folding comes first because it can close and reopen running passes when a new cycle lap
    // begins. Everything after it works with the folded time.
    const double t = foldCycle(time);
    auto passOn = [&] { return device ? device->applyValueChange(value, t) : false; };
    const float norm = value->getNormalized();
    const int32_t tag = value->getTag();
    const bool editing = value->isEditing();
    const bool running = transportRuns();
    // Not written: the value is the parameter's own again.
    auto notWriting = [&] {
        // A list without points is evaluated through its initial value, so that value follows the
        // control. With points the curve stays untouched, and only the difference display goes
        // back to 0.
        if (MAutomationTrackEvent* lane = findLane(tag)) {
            lane->getDifference()->setFloatValue(0.0f);
            MDataNode* list = lane->getNode();
            if (!list || list->getEventCount() == 0)
                lane->setInitialValue(norm);
        }
        return passOn();
    };
    if (!isWriteOn())
        return notWriting();
    switch (updateMode()) {
    case kTouchFader:
        // `editing` is passed as the touch state, so points collect while the control is held and
        // the change that arrives after letting go ends the pass. The modifier keys allow writing
        // with the transport stopped.
        if (running || PModifierSource::last() == kWriteModifiers) {
            writePoint(t, norm, tag, editing);
            return passOn();
        }
        return notWriting();
    case kAutolatch:
        if (!running)
            return notWriting();
        // Touch is passed as true whatever the control does, so letting go does not end the pass.
        // idleWrite ends it when playback or writing stops.
        writing_ = true;
        writePoint(t, norm, tag, true);
        return passOn();
    default:
        break;
    }

    // X-Over.
    MAutomationTrackEvent* lane = findLane(tag);
    if (!lane)
        return false;
    // The two flags give X-Over its states: neither set waits for a direction, armed watches for
    // the crossing, and hold-off waits for the control to be let go.
    constexpr uint32_t kHoldOffArmed = MAutomationTrackEvent::kXOverHoldOff | MAutomationTrackEvent::kXOverArmed;
    if (!running) {
        lane->setTrackFlags(lane->getTrackFlags() & ~kHoldOffArmed);
        return notWriting();
    }
    writing_ = true;
    if (lane->getTrackFlags() & MAutomationTrackEvent::kXOverHoldOff) {
        // The value crossed while held: nothing is written until the control is let go.
        if (!editing)
            lane->setTrackFlags(lane->getTrackFlags() & ~kHoldOffArmed);
        return device ? passOn() : true;
    }
    {
        // writePoint, advancePass and endPass take this lock again on the same thread, so
        // writeLock_ has to allow nesting.
        Hold hold(writeLock_);
        MAutomationWritePass* pass = lane->getWritePass();
        const uint32_t flags = lane->getTrackFlags();
        if ((flags & MAutomationTrackEvent::kXOverArmed) && pass) {
            // The fresh time stamp keeps the idle step from advancing the same lane again at once.
            // Mode -1 leaves out the crossing test in advancePass, because it is made below with
            // the control's new value.
            pass->lastUpdate = ui::TickCount();
            advancePass(t, lane, -1);
            if (pass->returnPoint) {
                const float difference = norm - pass->returnPoint->getValue();
                lane->getDifference()->setFloatValue(difference);
                const bool above = (flags & MAutomationTrackEvent::kXOverAbove) != 0;
                // Armed above with the automation at 0.5, a control at 0.7 gives +0.2 and goes on;
                // at 0.45 it gives -0.05 and has crossed. Exactly equal counts as crossed from
                // above, but not from below.
                if ((difference > 0.0f) != above) {
                    // Crossed the automation that was there: the pass ends here, and a new
                    // direction is taken by the next pass.
                    uint32_t crossed = lane->getTrackFlags() & ~MAutomationTrackEvent::kXOverArmed;
                    if (editing)
                        crossed |= MAutomationTrackEvent::kXOverHoldOff;
                    lane->setTrackFlags(crossed);
                    // With a hold point the pass gets a closing point at the held value, and
                    // writePoint ends it. Without one it ends directly.
                    if (pass->hold)
                        writePoint(t, pass->hold->getValue(), tag, false);
                    else
                        endPass(lane);
                    // The control jumps onto the curve, so that passOn hands the device the
                    // automation's value and not the crossing one.
                    if (MDataNode* list = lane->getNode())
                        value->setNormalized(float(lane->getValueAt(toList(list, t))));
                    passOn();
                    return true;
                }
            }
        } else if (!(flags & MAutomationTrackEvent::kXOverArmed)) {
            // The first change only opens the pass and sets its anchor. A later one that differs
            // from the anchor by at least kValueStep decides the side: anchor 0.5 and control 0.6
            // arm it as above.
            if (pass && pass->anchor && std::fabs(double(norm) - pass->anchor->getValue()) >= kValueStep) {
                uint32_t armed = flags | MAutomationTrackEvent::kXOverArmed;
                if (norm > pass->anchor->getValue())
                    armed |= MAutomationTrackEvent::kXOverAbove;
                else
                    armed &= ~MAutomationTrackEvent::kXOverAbove;
                lane->setTrackFlags(armed);
            }
        }
        // Touch stays true here, so the pass remains open until a crossing or a stop ends it.
        writePoint(t, norm, tag, true);
    }
    return passOn();
}

// --- The idle step ---------------------------------------------------------------------------

bool MAutomation::handleMessage(FMessage* message)
{
    if (!message || message->getID() != kIdleMessage)
        return PAutomation::handleMessage(message);
    // The mode stays as it is while a latching pass writes.
    if (gAutomationModeValue)
        gAutomationModeValue->setEnabled(!(writing_ && isWriteOn()));
    // Runs before the pending check, so an end time set in this step is carried out by the same
    // message.
    idleWrite();
    if (isEndPending())
        endPendingPasses();
    return PAutomation::handleMessage(message);
}

void MAutomation::idleWrite()
{
    const int32_t mode = updateMode();
    const double now = foldCycle(gTransport().getPlayTimeSeconds());
    const bool running = transportRuns();
    const bool writeOn = isWriteOn();
    // The latching modes have no letting go that would end them; a stop or switching writing off
    // does it. An end time already pending is kept, as it is the earlier and more exact one.
    if (mode != kTouchFader && writing_ && (!running || !writeOn)) {
        if (!isEndPending())
            setEndTime(now, true);
        writing_ = false;
    }
    // Touch Fader does not depend on writing_, as its passes are opened and closed by the control
    // itself.
    if ((mode == kTouchFader || writing_) && running && writeOn) {
        MAutomationNode* node = track_ ? track_->getNode() : nullptr;
        if (node && node->getEventCount() > 0)
            advanceRunningPasses(now, mode);
    }
}

void MAutomation::setWriteEnabled(bool on)
{
    // The end time is taken before the base class switches writing off, so the passes close at the
    // position where the switch was made.
    if (!on && track_ && track_->isWriting())
        setEndTime(foldCycle(gTransport().getPlayTimeSeconds()), true);
    // handleMessage may have disabled the mode choice during a latching pass; it is freed here
    // without waiting for another message.
    if (!on && gAutomationModeValue)
        gAutomationModeValue->setEnabled(true);
    PAutomation::setWriteEnabled(on);
    // With both switches off no idle message comes to end the passes: they end now, so
    // that the undo history does not stay locked.
    if (!on && isEndPending() && !isIdleRegistered())
        endPendingPasses();
}

void MAutomation::setReadEnabled(bool on)
{
    PAutomation::setReadEnabled(on);
    // The player has to pick up its values again, because reading the curve has just started or
    // stopped.
    if (track_ && track_->isConnected())
        track_->rechase();
}

// --- The write pass --------------------------------------------------------------------------

void MAutomation::writePoint(double time, float value, int32_t tag, bool touch)
{
    MAutomationNode* node = track_ ? track_->getNode() : nullptr;
    if (!node)
        return;
    // A parameter's first written value creates its lane.
    MAutomationTrackEvent* event = node->findTrackEvent(tag);
    if (!event)
        event = node->createTrackEvent(tag);
    MDataNode* list = event ? event->getNode() : nullptr;
    if (!list)
        return;
    Hold hold(writeLock_);
    const double tl = toList(list, time);
    auto* p = new MParamEvent(tl, value, touch);
    // A value written at or before the start of the list also becomes the lane's initial value.
    if (p->getStart() <= 0.0)
        event->setInitialValue(value);
    MAutomationWritePass* pass = event->getWritePass();
    if (!pass && !touch) {
        // One value outside a pass is one undo step.
        auto* command = new MInsertCommand(p, list);
        command->perform(tr("Write Automation"), getRoot());
        command->release();
        return;
    }
    if (!pass) {
        // beginPass notes where the old automation ends, so it must run before this code adds any
        // points.
        pass = beginPass(event);
        PassEdit edit(pass, list);
        // The automation before the pass stays as it was up to just before it.
        const double before = offsetInSeconds(list, tl, -kPassLead);
        MParamEvent* nearest = nearestPoint(list, before);
        // Without this point the curve would slope from the previous old point to the new value.
        // With old automation flat at 0.2 and 0.8 written, a point of 0.2 just before keeps the
        // past flat. It is left out when a point is already close by or the values hardly differ.
        if (nearest && std::fabs(nearest->getStart() - before) > kHoldGap) {
            const float old = float(event->getValueAt(before));
            if (std::fabs(double(old) - value) >= kValueStep)
                edit.insert(new MParamEvent(before, old, false));
        }
        // The automation after it resumes a little after the written value.
        const double after = offsetInSeconds(list, p->getStart(), kPassLead);
        // Read before the new point goes in; afterwards the curve here would already bend towards
        // the written value.
        const float resumed = float(event->getValueAt(after));
        MParamEvent* returnPoint = nullptr;
        if (pass->previousEnd >= 0.0 && pass->previousEnd > after)
            returnPoint = new MParamEvent(after, resumed, false);
        // A point already at the written time is replaced through the macro, so undo restores it.
        MParamEvent* replaced = nearestPoint(list, tl);
        if (replaced && std::fabs(replaced->getStart() - tl) <= kSameTime)
            edit.remove(replaced);
        edit.insert(p);
        if (returnPoint)
            edit.insert(returnPoint);
        // From here on the anchor is the newest written point, and the return point is where the
        // old curve takes over again. It stays null when the old automation does not reach past
        // `after`.
        pass->returnPoint = returnPoint;
        pass->anchor = p;
        list->clearChangeFlags(MDataNode::kChangedRange);
        return;
    }

    PassEdit edit(pass, list);
    MParamEvent* returnPoint = pass->returnPoint;
    double after = 0.0;
    float resumed = 0.0f;
    // The old curve is read while the return point is still in the list, since that point carries
    // the curve on to the next old point.
    if (returnPoint) {
        after = offsetInSeconds(list, p->getStart(), kPassLead);
        resumed = float(event->getValueAt(after));
        edit.takeOut(returnPoint);
    }
    MParamEvent* keptHold = nullptr;
    if (MParamEvent* held = pass->hold) {
        edit.takeOut(held);
        pass->hold = nullptr;
        // If the control rested for a while, the hold point becomes permanent just before the new
        // one. An anchor of 0.4 followed much later by 0.9 then stays flat at 0.4 and jumps, where
        // otherwise a long ramp would appear. After a short gap the two points are joined
        // directly.
        if (pass->anchor && tl > offsetInSeconds(list, pass->anchor->getStart(), kHoldAfter)) {
            // The written value held until just before the new one.
            held->setStart(p->getStart() - kHoldGap);
            edit.insert(held);
            keptHold = held;
        } else {
            held->release();
        }
    }
    edit.insert(p);
    if (returnPoint) {
        if (pass->previousEnd < after) {
            // The automation that was there has ended.
            edit.putBack(returnPoint);
            // The point came in through an insert command in the macro, so it must leave through a
            // remove command. Putting it back first gives that command a point to remove, and undo
            // can then run both in reverse.
            edit.remove(returnPoint);
            pass->returnPoint = returnPoint = nullptr;
        } else {
            // Time and value change only while the point is out of the list, which keeps its
            // points in order.
            returnPoint->setStart(after);
            returnPoint->setValue(resumed);
            edit.putBack(returnPoint);
        }
    }
    // Clears the old automation the pass has written over, from the last anchor to the return
    // point, or to the end of the list without one. This must come before the anchor moves to p,
    // or the stretch between the two would be missed.
    edit.removeBetween(pass->anchor, returnPoint, [&](MParamEvent* point) { return point == p || point == keptHold; });
    pass->anchor = p;
    // endPass deletes the pass, so nothing may use `pass` or `edit` after this.
    if (!touch)
        endPass(event);
}

void MAutomation::advancePass(double time, MAutomationTrackEvent* event, int32_t mode)
{
    MAutomationWritePass* pass = event ? event->getWritePass() : nullptr;
    MDataNode* list = event ? event->getNode() : nullptr;
    if (!pass || !pass->anchor || !list)
        return;
    Hold hold(writeLock_);
    PassEdit edit(pass, list);
    const double tl = toList(list, time);
    const double ahead = toList(list, time + kPassLead);
    MParamEvent* returnPoint = pass->returnPoint;
    // The return point leaves through a command because it was inserted by one.
    if (returnPoint && pass->previousEnd >= 0.0 && pass->previousEnd < ahead) {
        // Past the automation that was there: nothing to return to.
        edit.remove(returnPoint);
        pass->returnPoint = nullptr;
        list->clearChangeFlags(MDataNode::kChangedRange);
        return;
    }
    auto* listNode = dynamic_cast<MListNode*>(list);
    if (returnPoint && returnPoint->getStart() < ahead) {
        // Taken before hold and return point move, as moving them changes the curve at this time.
        const float resumed = float(event->getValueAt(ahead));
        // The hold point repeats the anchor's value at the play position: the curve runs flat from
        // the anchor to here and then leads over to the return point within kPassLead.
        if (!pass->hold)
            pass->hold = new MParamEvent(*pass->anchor);
        MParamEvent* held = pass->hold;
        // Both points come out before their times change, so that putting them back sorts them in
        // anew.
        edit.takeOut(held);
        edit.takeOut(returnPoint);
        const double heldFrom = held->getStart();
        const double returnFrom = returnPoint->getStart();
        held->setStart(tl);
        returnPoint->setStart(ahead);
        returnPoint->setValue(resumed);
        edit.putBack(held);
        edit.putBack(returnPoint);
        // Covers the old and the new places of both points, so that nothing drawn at the former
        // positions is left behind.
        list->extendChangedRange(std::min(heldFrom, tl), std::max(returnFrom, ahead), true);
        if (listNode)
            listNode->notifyIfChanged();
        // The old points the play position has passed go.
        const double until = returnPoint->getStart();
        edit.removeBetween(pass->anchor, returnPoint,
                           [&](MParamEvent* point) { return point == held || point->getStart() > until; });
        const float difference = pass->anchor->getValue() - returnPoint->getValue();
        event->getDifference()->setFloatValue(difference);
        // The control can rest while the automation itself moves across it. This test catches that
        // case during playback; recordValue catches the one where the control moves.
        if (mode == kXOver && (event->getTrackFlags() & MAutomationTrackEvent::kXOverArmed)) {
            const bool above = (event->getTrackFlags() & MAutomationTrackEvent::kXOverAbove) != 0;
            if ((difference > 0.0f) != above) {
                // The pass may already be deleted on return from this call, hence the immediate
                // return.
                closeCrossedPass(time, event);
                return;
            }
        }
    } else if (ahead > pass->anchor->getStart()) {
        if (!pass->hold)
            pass->hold = new MParamEvent(*pass->anchor);
        edit.takeOut(pass->hold);
        edit.putBack(pass->hold);
        if (listNode)
            listNode->notifyIfChanged();
    }
    list->clearChangeFlags(MDataNode::kChangedRange);
}

void MAutomation::closeCrossedPass(double time, MAutomationTrackEvent* event)
{
    MAutomationWritePass* pass = event->getWritePass();
    // Disarmed before the closing point is written, so the next pass takes a new direction. A
    // control still held gets the hold-off, which recordValue lifts once it is let go.
    uint32_t flags = event->getTrackFlags() & ~MAutomationTrackEvent::kXOverArmed;
    PDeviceNode* device = getDevice();
    UValue* control = device ? device->queryParameterKind5(event->getTag()) : nullptr;
    if (control && control->isEditing())
        flags |= MAutomationTrackEvent::kXOverHoldOff;
    event->setTrackFlags(flags);
    writing_ = false;
    // Without a hold point the end is only scheduled; endPendingPasses then closes the pass from
    // the idle message.
    if (pass->hold)
        writePoint(time, pass->hold->getValue(), event->getTag(), false);
    else
        setEndTime(time, true);
    // Control and device go back to the curve's value at this time. A control that was found
    // implies a device, so the call below needs no test of its own.
    if (control) {
        if (MDataNode* list = event->getNode())
            control->setNormalized(float(event->getValueAt(toList(list, time))));
        device->applyValueChange(control, time);
    }
}

MAutomationWritePass* MAutomation::beginPass(MAutomationTrackEvent* event)
{
    if (!event)
        return nullptr;
    // Calling this during a running pass is harmless to it: the same pass comes back and nothing
    // is locked or flushed again.
    if (MAutomationWritePass* running = event->getWritePass())
        return running;
    Hold hold(writeLock_);
    auto* pass = new MAutomationWritePass;
    // previousEnd tells later steps how far there is old automation to return to; an empty list
    // leaves the pass's default.
    if (MDataNode* list = event->getNode())
        if (MParamEvent* last = lastPoint(list))
            pass->previousEnd = last->getStart();
    event->setWritePass(pass);
    event->setRecording(true);
    // What the player queued plays the old automation: it goes.
    if (track_)
        track_->flushQueue();
    else
        clearQueues();
    // No undo or redo may run between the commands already executed and the step they will form.
    // endPass releases the lock.
    if (GActionProcessorBase* processor = processorOf(getRoot()))
        processor->setLocked(true);
    return pass;
}

void MAutomation::endPass(MAutomationTrackEvent* event)
{
    MAutomationWritePass* pass = event ? event->getWritePass() : nullptr;
    if (!pass)
        return;
    Hold hold(writeLock_);
    MDataNode* list = event->getNode();
    MRoot* root = getRoot();
    if (pass->hold && list) {
        // A pass that ends without a closing value keeps what it held up to the play
        // position, inside its undo step.
        PassEdit edit(pass, list);
        MParamEvent* held = pass->hold;
        pass->hold = nullptr;
        // Taken out quietly and inserted again through a command, since so far the macro knows
        // nothing of this point.
        edit.takeOut(held);
        edit.insert(held);
    }
    // The commands were executed as they came in, so the macro is registered as already performed.
    pass->macro->registerPerformed(tr("Write Automation"), root, false);
    if (list) {
        auto* reduction = new MMacroCommand;
        // The busy cursor is made only for long lists and lasts until the end of this block,
        // through the whole reduction.
        std::optional<dialogs::BusyCursorScope> busy;
        if (list->getEventCount() > kBusyReduction)
            busy.emplace();
        if (event->reduce(reduction)) {
            // The thinning joins the macro of the pass, so one undo takes back the writing and the
            // reduction together. A reduction macro that found nothing is released here.
            pass->macro->addExecuted(reduction);
            pass->macro->condense();
        } else {
            reduction->release();
        }
    }
    // The lane forgets the pass before it is deleted, so getWritePass does not hand out a dead
    // pointer.
    event->setWritePass(nullptr);
    delete pass;
    event->setRecording(false);
    if (GActionProcessorBase* processor = processorOf(root))
        processor->setLocked(false);
    if (auto* listNode = dynamic_cast<MListNode*>(list)) {
        // Long lists get their time index once the pass is over.
        const bool keeps = (listNode->getStateFlags() & MDataNode::kKeepsIndex) != 0;
        // The flag is switched on for the rebuild only and then returned to its former state.
        listNode->setStateFlags(MDataNode::kKeepsIndex, true);
        listNode->rebuildIndex();
        listNode->setStateFlags(MDataNode::kKeepsIndex, keeps);
    }
    // beginPass threw away what the player had queued, so it has to find its place in the finished
    // curve.
    if (track_ && track_->isConnected())
        track_->rechase();
}

void MAutomation::endPendingPasses()
{
    // Cleared before the early return as well, so a request without lanes is not repeated with
    // every message.
    endPending_.store(false, std::memory_order_release);
    cyclePass_ = 0;
    const double endTime = getEndTime();
    MAutomationNode* node = track_ ? track_->getNode() : nullptr;
    if (!node || node->getEventCount() == 0)
        return;
    Hold hold(writeLock_);
    // Each pass closes at the noted end time, not at the present one, with its last written value.
    // Touch false makes writePoint end it.
    for (MAutomationTrackEvent* lane : collectLanes()) {
        MAutomationWritePass* pass = lane->getWritePass();
        if (pass && pass->anchor)
            writePoint(endTime, pass->anchor->getValue(), lane->getTag(), false);
        lane->release();
    }
}

double MAutomation::foldCycle(double time)
{
    const TGTransport& transport = gTransport();
    // Without an active cycle, at or before the right locator, or with locators that leave no
    // length, the time passes through. The last test also keeps a zero length out of the division.
    if (!transport.isCycleOn() || !transport.isInsideCycle())
        return time;
    const double left = transport.getLeftLocator().getValue();
    const double right = transport.getRightLocator().getValue();
    if (!(time > right) || !(right > left))
        return time;
    // With locators at 10 and 14, time 19 gives lap 2 and folds to 19 - 2 * 4 = 11. The right
    // locator itself, 14, is not folded.
    const auto lap = int32_t((time - left) / (right - left));
    const double folded = time - double(lap) * (right - left);
    // cyclePass_ remembers the lap handled last, so the passes are split once per lap even though
    // several callers fold times.
    if (lap != cyclePass_) {
        if (transportRuns()) {
            // A new lap: each pass closes at the right locator and starts again at the left
            // one with the value it had.
            endTime_.store(right, std::memory_order_release);
            Hold hold(writeLock_);
            for (MAutomationTrackEvent* lane : collectLanes()) {
                MAutomationWritePass* pass = lane->getWritePass();
                if (pass && pass->anchor) {
                    // The value is copied first, because the write at the right locator deletes
                    // this pass. The write at the left one then begins a new pass.
                    const float value = pass->anchor->getValue();
                    writePoint(right, value, lane->getTag(), false);
                    writePoint(left, value, lane->getTag(), true);
                }
                lane->release();
            }
        }
        cyclePass_ = lap;
    }
    return folded;
}

void MAutomation::advanceRunningPasses(double time, int32_t mode)
{
    Hold hold(writeLock_);
    constexpr uint32_t kAdvanceTicks = ui::millisecondsToTicks(kAdvanceMilliseconds);
    const uint32_t now = ui::TickCount();
    for (MAutomationTrackEvent* lane : collectLanes()) {
        MAutomationWritePass* pass = lane->getWritePass();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
        // yields 32. Each lane keeps its own time stamp, so one just advanced by its control waits
        // its turn.
        if (pass && now - pass->lastUpdate >= kAdvanceTicks) {
            pass->lastUpdate = now;
            advancePass(time, lane, mode);
        }
        lane->release();
    }
}

} // namespace lumetra
