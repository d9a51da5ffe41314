/*
 * Turns incoming MIDI events and the moving play position into recorded events inside a part of a
 * track. A take begins in punchIn, is carried forward by recordTick and processRecordInput, and
 * ends in punchOut; a part set with setRecordTarget takes the events, and without one punchIn
 * makes a new part. These steps share the track's record state (pending notes, held notes, pass
 * count, cycle state), which they read and change under the track's record lock. Edits are
 * executed at once and gathered in the take's macro, so that one undo covers the take. Playback
 * restarts and the releasing of dropped parts wait until the record lock is free.
 */
#include "midi/tracks/MMidiRecorder.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "framework/GActionProcessor.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiFilterSetup.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiTrackLocks.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MPlayer.h"
#include "model/MRoot.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "model/MModelServices.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace lumetra {

namespace {

using State = MMidiRecordState;

// The source lives in a function-local static, so it exists from the first call on, whatever order
// static objects are set up in. The reference returned lets the setter write and countIn read the
// same slot.
MMidiRecorder::CountInSource& countInSlot()
{
    static MMidiRecorder::CountInSource source = nullptr;
    return source;
}

// The events of a node, in list order, each with one reference of the list's.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    // The result is a snapshot: callers remove and insert events while they walk it, which would
    // shift the indexes of the node's own list. The pointers are not retained for the caller, and
    // a null node gives an empty vector.
    std::vector<MEvent*> events;
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        events.push_back(node->getEvent(i));
    return events;
}

// A take's edit is done at once and joins the take's undo step; without a step it is over.
void runInTake(MMacroCommand* macro, MCommand* command)
{
    // The command must run before it is added, as the macro collects edits that are already done.
    // Adding hands the caller's reference to the macro; without a macro that reference is dropped
    // here, so callers never release the command themselves.
    command->executeNow();
    if (macro)
        macro->addCommand(command);
    else
        command->release();
}

// Compares addresses, not note contents. The passes that clear out older events use it to spare
// the notes whose keys are still down.
bool isPending(const State& state, const MEvent* event)
{
    return std::find(state.pendingNotes.begin(), state.pendingNotes.end(), event) != state.pendingNotes.end();
}

// The song position of an input event's time: folded into the cycle; a driver's clock
// time goes through the transport's reference clock first.
double songPosition(const PMidiEvent& event, double time)
{
    // The flag says which clock stamped the event, so the same number means different moments with
    // and without it. Both ways end in seconds of the song inside the cycle, which the rest of the
    // recording code works in.
    return event.hasFlag(MMidiTrack::kPlayTimeFlag) ? gTransport().playTimeToCyclePosition(time)
                                                   : gTransport().clockToCyclePosition(time);
}

// The transport device's record switches ("Normal" and "Mix" without a device).
int32_t recordMode()
{
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    return device ? device->getRecordMode() : MTransportDeviceHook::kNormal;
}

int32_t cycleRecordMode()
{
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    return device ? device->getCycleRecordMode() : MTransportDeviceHook::kMix;
}

double globalTicksOf(double seconds) { return gTransport().secondsToTicks(seconds); }
double secondsOfTicks(double ticks) { return gTransport().ticksToSeconds(ticks); }

// What a take gives up while an editor may still be drawing it goes on the next idle pass
// of the event controller; headless (no idle hook) at once. The timer thread adds while
// the main thread's pass releases: the list and its registration are under a lock of their
// own, which is never held while an object is released.
class DeferredRelease final : public CmObject {
public:
    // The list is created on first use and never deleted, so a release late in shut-down still
    // finds it.
    static DeferredRelease& instance()
    {
        static DeferredRelease* list = new DeferredRelease;
        return *list;
    }
    // Takes over the caller's reference: the object is released exactly once, here or in
    // releaseAll.
    void add(CmObject* object)
    {
        MIdleHook* idle = MModelServices::instance().idle;
        if (!idle) {
            object->release();
            return;
        }
        std::lock_guard<std::mutex> lock(lock_);
        objects_.push_back(object);
        // A hook installed since the last registration gets this receiver anew.
        if (registeredWith_ != idle) {
            registeredWith_ = idle;
            idle->addIdleReceiver(this);
        }
    }
    // Runs on an idle pass and once more at shut-down. An empty list is fine, and a second call
    // finds nothing left to release.
    void releaseAll()
    {
        std::vector<CmObject*> objects;
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Unregisters only from the hook that is still installed. One that has since been
            // replaced may no longer exist, so it is forgotten without a call.
            if (registeredWith_ && registeredWith_ == MModelServices::instance().idle)
                registeredWith_->removeIdleReceiver(this);
            registeredWith_ = nullptr;
            // The swap empties the shared list while the lock is held and leaves the releasing for
            // afterwards. An object whose destruction adds another one can therefore take the lock
            // without blocking on itself.
            objects.swap(objects_);
        }
        for (CmObject* object : objects)
            object->release();
    }
    bool handleMessage(FMessage* message) override
    {
        // Other messages are reported as not handled and leave the list as it is.
        if (!message || !message->isID(MMidiTrack::kIdleMessage))
            return false;
        releaseAll();
        return true;
    }

private:
    std::mutex lock_;
    std::vector<CmObject*> objects_;
    MIdleHook* registeredWith_ = nullptr; // not owned
};

// Removes the event from its node and gives back the node's reference.
void removeDirectly(MDataNode* node, MEvent* event)
{
    // A successful removal leaves the node's reference with the caller, so it is released only
    // then. After a failed removal there is no reference to give back.
    if (node && node->removeEvent(event))
        event->release();
}

} // namespace

MMidiRecorder& MMidiRecorder::instance()
{
    static MMidiRecorder* recorder = new MMidiRecorder;
    return *recorder;
}

bool MMidiRecorder::install()
{
    MMidiTrack::setRecorder(&instance());
    return true;
}

void MMidiRecorder::setCountInSource(CountInSource source) { countInSlot() = source; }

// A missing source and one that returns false look alike to callers: both mean that no count-in
// runs. Callers must not rely on the three values after false.
bool MMidiRecorder::countIn(double& reference, double& clockTime, double& recordStart)
{
    CountInSource source = countInSlot();
    return source && source(reference, clockTime, recordStart);
}

// The setup holds milliseconds while positions here are in seconds; a setting of 50 gives 0.05.
double MMidiRecorder::catchRange() { return PMidiSetup::get().getRecordCatchRange() / 1000.0; }

// Takes whole cycle lengths off the position and reports how many. With locators at 4 and 8
// seconds, 13 gives (13 - 4) / 4 = 2.25, so two passes and position 5. The right locator itself
// folds to the left one as pass 1. Positions up to the left locator, a cycle that is off and a
// cycle without length leave the position alone with zero passes; the length test also prevents a
// division by zero.
double MMidiRecorder::foldIntoCycle(double position, int32_t* passes)
{
    TGTransport& transport = gTransport();
    const double left = transport.getLeftLocator().convertInto(gSecondsDomain);
    const double length = transport.getRightLocator().convertInto(gSecondsDomain) - left;
    int32_t k = 0;
    if (transport.isInsideCycle() && length > 0.0 && position > left) {
        k = int32_t(std::trunc((position - left) / length));
        position -= k * length;
    }
    if (passes)
        *passes = k;
    return position;
}

bool MMidiRecorder::passesInputFilters(const MMidiTrack& track, const PMidiEvent& event)
{
    const PMidiFilterSetup& filters = PMidiSetup::get().getFilters();
    const uint8_t status = event.getStatus();
    // For a control change (0xB0) the first data byte is the controller number.
    if (status == 0xB0 && filters.isControllerFiltered(event.getData1()))
        return false;
    // Statuses from 0xF0 up are system messages, which carry no channel, so the channel filter
    // must not look at them.
    if (status < 0xF0 && filters.isChannelFiltered(event.getChannel()))
        return false;
    // The record filter counts only while the track records; at other times the same event passes.
    return !(track.isRecording() && filters.isRecordFiltered(status));
}

// Takes over the caller's reference. Null is accepted, so punchOut can pass its pointer on without
// testing whether a part was given up.
void MMidiRecorder::releaseLater(MEvent* event)
{
    if (!event)
        return;
    // Its node's pending update is cancelled and the root forgotten: the root may close
    // before the next idle pass.
    event->setRoot(nullptr);
    DeferredRelease::instance().add(event);
}

bool MMidiRecorder::releaseDeferred()
{
    DeferredRelease::instance().releaseAll();
    return true;
}

// ---- Record target

void MMidiRecorder::setRecordTarget(MMidiTrack& track, MMidiPartEvent* part, bool on)
{
    // Makes the part the place where this track records, or ends that. The order matters: the
    // other tracks are dealt with first, then a take running into the old target is closed, then
    // the target changes, and last recording is enabled or punched in.
    TGTransport& transport = gTransport();
    const bool punchedIn = transport.isPunchedIn();
    // 1. Another track's take into a new part keeps this target from starting one.
    track.setStatus(MMidiTrack::kResumeRecording, false);
    std::vector<MMidiTrack*> others;
    if (MRoot* root = track.getRoot()) {
        // The collected list can hold events of other kinds of track; the casts leave the MIDI
        // tracks other than this one.
        CmLinkedList list;
        root->collectTracks(list, true);
        for (int32_t i = 0; i < list.getCount(); ++i)
            if (auto* event = dynamic_cast<MMidiTrackEvent*>(static_cast<CmObject*>(list.at(i))))
                if (MMidiTrack* other = event->getMidiTrack(); other && other != &track)
                    others.push_back(other);
    }
    // A take whose record part differs from its record target is one into a new part. It is looked
    // for only while punched in, since no such take matters for switching off.
    bool otherTake = false;
    if (on && punchedIn)
        for (MMidiTrack* other : others)
            otherTake = otherTake || (other->getRecordPart() && other->getRecordPart() != other->getRecordTarget());

    // 2. Recording in an editor takes record enable away from the other tracks, and
    // gives it back when it ends (after the stop while punched in).
    if (PMidiSetup::get().hasState(PMidiSetup::kSoloRecordInEditors)) {
        for (MMidiTrack* other : others) {
            if (!on) {
                // The status marks the tracks that lost record enable here, so tracks that had it
                // off before stay off.
                if (!other->hasStatus(MMidiTrack::kEditorRecordTaken))
                    continue;
                other->setStatus(MMidiTrack::kEditorRecordTaken, false);
                if (!punchedIn)
                    other->setChannelRecordValue(true);
                else
                    other->setStatus(MMidiTrack::kRestoreRecordAtStop, true);
            } else if (other->isRecordEnabled() && !otherTake &&
                       !(other->getRecordTarget() && other->getRecordPart() == other->getRecordTarget())) {
                // A track that is recording into its own target is left alone by the test above,
                // as is every track while another one records into a new part.
                other->setChannelRecordValue(false);
                other->setStatus(MMidiTrack::kEditorRecordTaken, true);
            }
        }
    }
    // 3.
    const bool recordsIntoTarget = track.getRecordTarget() && track.getRecordPart() == track.getRecordTarget();
    // The old take must end before the target changes. punchOut tells a target take from a new
    // part by comparing record part and target, so with the target already replaced it would
    // finish the take in the wrong way.
    if (recordsIntoTarget)
        punchOut(track, transport.getPlayTimeSeconds());
    // 4.
    if (!on) {
        {
            OuterHold record(&track.getRecordLock());
            track.setRecordTargetPart(nullptr);
        }
        // Record enable goes off only if setting the target had switched it on; a track that was
        // enabled before keeps recording enabled.
        if (!track.hasStatus(MMidiTrack::kRecordWasOn))
            track.setChannelRecordValue(false);
        return;
    }
    // 5.
    {
        // The target changes under the record lock because the tick and the input code compare it
        // with the record part under the same lock.
        OuterHold record(&track.getRecordLock());
        track.setRecordTargetPart(part);
    }
    // The target is remembered by now, but no take starts beside the one that already runs.
    if (otherTake)
        return;
    // No record context means that recording is not enabled yet, so it is switched on here and
    // noted as not having been on before.
    if (!track.getRecordContext()) {
        track.setStatus(MMidiTrack::kRecordWasOn, false);
        track.setChannelRecordValue(true);
        // The channel's value enables recording through the track's update; a track that
        // does not follow its channel (not connected) is enabled here.
        track.setRecordEnable(true);
        return;
    }
    // When one target follows another during a take, the status keeps what was stored for the
    // first; otherwise the enable made for that first target would pass for the user's own.
    if (!recordsIntoTarget)
        track.setStatus(MMidiTrack::kRecordWasOn, true);
    // With the transport already punched in, no later punch-in will come for this part, so the
    // take starts now.
    if (!track.isRecording() && punchedIn)
        punchIn(track, transport.getPlayTimeSeconds());
}

// ---- Punch in

int32_t MMidiRecorder::punchIn(MMidiTrack& track, double time)
{
    // Returns 0 if a take is already under way, otherwise 1, even when there is no context and
    // nothing starts. Callers that need a running take must ask isRecording afterwards. A track
    // with a target is enabled on demand, before the record lock is taken.
    if (track.getRecordTarget() && !track.getRecordContext()) {
        track.setRecordEnable(true);
        if (!track.getRecordContext())
            return 1;
    }
    // Held to the end, so the tick and the input code see either no take or a complete one.
    OuterHold record(&track.getRecordLock());
    if (track.getRecordPart() || track.getRecordMacro())
        return 0;
    MPlayContext* context = track.getRecordContext();
    if (!context)
        return 1;
    MRoot* root = context->getRoot();
    auto* trackEvent = dynamic_cast<MMidiTrackEvent*>(context->getTrackEvent());
    MDataNode* trackNode = trackEvent ? trackEvent->getNode() : nullptr;
    MMidiPartEvent* target = track.getRecordTarget();
    const bool normal = recordMode() == MTransportDeviceHook::kNormal;

    // 3. A "Normal" take silences what the track already plays.
    if (trackEvent) {
        trackEvent->setRecording(true);
        if (normal && !target && !trackEvent->isMuted()) {
            for (MEvent* event : eventsOf(trackNode)) {
                // Parts muted before the take are passed over. The recording flag set below is how
                // punchOut knows which parts to unmute, so a part the user had muted stays muted.
                if (!event->isPartEvent() || event->isMuted())
                    continue;
                event->setRecording(true);
                event->setMuted(true);
                context->markEventChanged(event, true);
            }
            track.setStatus(MMidiTrack::kPartsMuted, true);
        }
        if (normal && !target) {
            // Muting parts does not take back events that are already queued, so the queue is
            // flushed and the output port gets a flush message naming this track.
            track.flushQueue();
            track.setStatus(MMidiTrack::kStreaming, true);
            FMessage flush("Flush Track");
            flush.setObject("Track", &track, 0);
            if (PMidiOutput* output = track.getTrackOutputPort())
                output->forwardMessage(&flush);
        }
    }

    // 5. The start, folded into the cycle. Our transport's position is already folded,
    // so the pass count comes from the play time.
    double a = 0.0, b = 0.0, c = 0.0;
    // The time passed in is used during a count-in only; otherwise the transport's current play
    // time takes its place. The three values are not needed here, just the answer whether a
    // count-in runs.
    double position = countIn(a, b, c) ? time : gTransport().getPlayTimeSeconds();
    int32_t passes = 0;
    position = foldIntoCycle(position, &passes);
    State& state = track.getRecordState();
    // Passes finished before the take are stored as its starting count. A take begun with two
    // wraps behind it stores 2, so recordTick reports a new pass when the count reaches 3 and not
    // on its first call.
    state.passCount = passes;
    state.position = position;
    state.cycleState = State::kNoPass;

    MMidiPartEvent* part = target;
    if (target) {
        // 6. Into an existing part: no undo while the take runs; its size can be undone.
        if (root && root->getActionProcessor())
            root->getActionProcessor()->setLocked(true);
        auto* macro = new MMacroCommand;
        // Built before the take touches the part, so the command holds the old start, length and
        // offset. It goes into the macro first, ahead of the edits made during the take.
        auto* size = new MSizeCommand(target, target->getParentNode(), target->getStart(), target->getLength(),
                                      target->getOffset());
        size->executeNow();
        macro->addCommand(size);
        track.setRecordMacro(macro);
        // The track holds the macro from here, so the creating reference can go.
        macro->release();
        target->setRecording(true);
        track.setRecordPart(target);
    } else {
        // 7. A new part, inserted through the root's shared record macro.
        part = new MMidiPartEvent(trackEvent ? trackEvent->getName() : "Record",
                                  trackEvent ? trackEvent->getDomain() : context->getDomain());
        context->setEventStartFromGlobal(part, position);
        // The part starts without length; recordTick stretches it as the take goes on.
        part->setLength(0.0);
        if (trackEvent)
            trackEvent->adjustRecordStart(part, *context);
        // The new part lies above all others: with z-orders 0 and 3 present it gets 4, and on a
        // track without parts it gets 0.
        int32_t zOrder = -1;
        for (MEvent* event : eventsOf(trackNode))
            if (auto* other = dynamic_cast<MMidiPartEvent*>(event))
                zOrder = std::max(zOrder, other->getZOrder());
        part->setZOrder(zOrder + 1);
        part->setRecording(true);
        track.setRecordPart(part);
        if (root) {
            MMacroCommand* macro = root->beginRecordMacro();
            track.setRecordMacro(macro);
            macro->release(); // the track holds the take's share
        }
        if (trackNode) {
            runInTake(track.getRecordMacro(), new MInsertCommand(part, trackNode)); // takes our reference
        } else {
            part->release();
        }
    }

    // 8. Notes held before the take, struck no earlier than the catch range before it.
    MPlayContext partContext(*context, part);
    // Held notes are compared in global seconds and only then converted into the part's own time.
    const double range = catchRange();
    std::vector<MMidiNote*> held = state.heldNotes;
    for (MMidiNote* note : held) {
        const double noteStart = note->getStart(); // global seconds while held
        // With a punch-in at 10 and a range of 0.05, a note struck at 9.97 is taken and starts at
        // 10, one struck at 9.9 is skipped, and one struck at 10.02 keeps its own start.
        if (!(noteStart > position || position - noteStart <= range))
            continue;
        const double start = std::max(noteStart, position);
        // The take gets a copy, as the original belongs to the held list and goes when that is
        // cleared. The copy has a minimum length until the tick stretches it or its note-off ends
        // it.
        auto* taken = static_cast<MMidiNote*>(note->clone());
        partContext.setEventStartFromGlobal(taken, start);
        partContext.setEventEndFromGlobal(taken, start + kMinimumNoteLength);
        track.addPendingNote(taken);
        insertRecordedEvent(track, part->getNode(), taken);
    }
    // Clears the skipped notes as well, so a later take cannot pick them up.
    track.clearHeldNotes();
    return 1;
}

// ---- The record tick

void MMidiRecorder::recordTick(MMidiTrack& track, double now)
{
    // Carries the take forward to the given play time: it notices a cycle wrap, stretches held
    // notes, and lets the part grow. punchOut calls it a last time so that notes and part reach
    // the punch-out time.
    bool restart = false;
    {
        OuterHold record(&track.getRecordLock());
        MMidiPartEvent* part = track.getRecordPart();
        MPlayContext* context = track.getRecordContext();
        if (!part || !context)
            return;
        State& state = track.getRecordState();
        TGTransport& transport = gTransport();
        const double left = transport.getLeftLocator().convertInto(gSecondsDomain);
        const double right = transport.getRightLocator().convertInto(gSecondsDomain);
        const bool inside = transport.isInsideCycle();
        const bool overwrite = cycleRecordMode() == MTransportDeviceHook::kOverwrite;
        const bool isTarget = part == track.getRecordTarget();

        // 1. A new pass.
        int32_t passes = 0;
        now = foldIntoCycle(now, &passes);
        // A wrap with no key down arms the replacement of the old pass for the next input event.
        // With keys down the state changes in overwrite mode only, and the step below decides
        // which pass those notes belong to.
        if (inside && passes > state.passCount) {
            state.passCount = passes;
            if (state.pendingNotes.empty())
                state.cycleState = State::kNewPass;
            else if (overwrite)
                state.cycleState = State::kNewPassHeld;
        }

        // 2. Held notes grow to now.
        MPlayContext partContext(*context, part);
        if (!state.pendingNotes.empty()) {
            // The status brackets the edits made here, so that they can be told apart from edits
            // made elsewhere. It has to be cleared again on the way out.
            track.setStatus(MMidiTrack::kOwnEdit, true);
            bool stretched = false;
            const double range = catchRange();
            for (MMidiNote* note : state.pendingNotes) {
                const double start = partContext.eventStartToGlobal(note);
                // Once the time is folded, a start later than now means the note was struck before
                // the wrap. With locators at 4 and 8, a range of 0.05 and now at 4.01, a note
                // struck at 7.97 becomes 4 to 4.01, while one struck at 7.5 keeps the end it last
                // had.
                if (state.cycleState == State::kNewPassHeld && start > now) {
                    if (start >= right - range) {
                        // Struck just before the wrap: it belongs to the new pass.
                        partContext.setEventStartFromGlobal(note, left);
                        partContext.setEventEndFromGlobal(note, now);
                        stretched = true;
                    }
                    continue;
                }
                // Without this test a note from before the wrap would get an end that lies before
                // its start.
                if (now > start)
                    partContext.setEventEndFromGlobal(note, now);
            }
            if (stretched) {
                // The moved note is the first of the new pass, so the old pass is cleared right
                // here. Resetting the state keeps the next input event from clearing it again.
                state.cycleState = State::kNoPass;
                bool removedDirectly = false;
                std::vector<MRemoveCommand*> removes;
                for (MEvent* event : eventsOf(part->getNode())) {
                    // Held notes stay, and in a target part so do the events that were there
                    // before the take, which lack the recording flag.
                    if (isPending(state, event) || (isTarget && !event->isRecording()))
                        continue;
                    // In a target part the removal must be undoable, so it becomes a command of
                    // the take. A new part is undone as a whole through its insertion, so its
                    // events can simply be removed.
                    if (isTarget) {
                        removes.push_back(new MRemoveCommand(event, part->getNode()));
                    } else {
                        removeDirectly(part->getNode(), event);
                        removedDirectly = true;
                    }
                }
                for (MRemoveCommand* remove : removes)
                    runInTake(track.getRecordMacro(), remove);
                if (removedDirectly) {
                    // The part is muted for the restart that follows outside the lock and unmuted
                    // after it.
                    part->setMuted(true);
                    restart = true;
                    context->markEventChanged(part, true);
                }
            }
            track.setStatus(MMidiTrack::kOwnEdit, false);
        }
        // 3.
        if (state.pendingNotes.empty() && state.cycleState == State::kNewPassHeld)
            state.cycleState = State::kNewPass;

        // 4. The part grows with the take.
        const double partEnd = context->eventEndToGlobal(part);
        // A position smaller than the last one means the cycle has wrapped, so the part must reach
        // the right locator. With the last tick at 7.99, now at 4.01 and the right locator at 8,
        // it grows to 8. The part never shrinks here.
        const double until = (!inside || now >= state.position) ? now : right;
        const bool grows = until > partEnd;
        if (grows)
            context->setEventEndFromGlobal(part, until);
        if (grows || !state.pendingNotes.empty())
            context->markEventChanged(part, true);
        // Stored last, because the wrap test above needs the previous tick's position.
        state.position = now;
    }
    // Outside the record lock: a restart chases through the transport's and the player's
    // locks, which come before it. The held notes sound again after it.
    if (!restart)
        return;
    track.restartPlayback();
    // The messages are made under the lock, where the pending list cannot change, and sent after
    // it is released.
    std::vector<PMidiEvent*> again;
    {
        OuterHold record(&track.getRecordLock());
        if (MMidiPartEvent* part = track.getRecordPart())
            part->setMuted(false);
        for (MMidiNote* note : track.getRecordState().pendingNotes)
            if (PMidiEvent* message = createMessageForEvent(*note))
                again.push_back(message);
    }
    for (PMidiEvent* message : again) {
        message->setTime(-1.0);
        // A length of zero leaves the note open, to be ended by the player's real note-off.
        message->setLength(0.0);
        track.thruEvent(message);
        message->release();
    }
}

// ---- Punch out

int32_t MMidiRecorder::punchOut(MMidiTrack& track, double time)
{
    // Ends the take and returns 1 on every path, also when no take runs.
    if (!track.getRecordPart())
        return 1;
    // Called before the lock is taken, because the tick may restart playback, which must not
    // happen under the record lock.
    recordTick(track, time);
    bool restart = false;
    // A part the take gives up goes to the idle list once the record lock is free: that
    // list's registration takes locks that a pass holds while it ticks this track.
    MEvent* givenUp = nullptr;
    {
        OuterHold record(&track.getRecordLock());
        MMidiPartEvent* part = track.getRecordPart();
        MPlayContext* context = track.getRecordContext();
        // The lock was free after the first test, so another thread may have ended the take in the
        // meantime.
        if (!part)
            return 1;
        MRoot* root = context ? context->getRoot() : nullptr;
        auto* trackEvent = context ? dynamic_cast<MMidiTrackEvent*>(context->getTrackEvent()) : nullptr;
        MDataNode* trackNode = trackEvent ? trackEvent->getNode() : nullptr;

        // 2. What the take muted plays again.
        if (trackEvent)
            trackEvent->setRecording(false);
        if (track.hasStatus(MMidiTrack::kPartsMuted)) {
            track.setStatus(MMidiTrack::kPartsMuted, false);
            for (MEvent* event : eventsOf(trackNode)) {
                // Undoes the muting done by punchIn: the recording flag picks out the parts it
                // muted. The take's own part carries the flag too and is dealt with further down.
                if (!event->isPartEvent() || !event->isRecording() || event == part)
                    continue;
                event->setRecording(false);
                event->setMuted(false);
                if (context)
                    context->markEventChanged(event, true);
            }
            restart = true;
        }
        // 3.
        track.releaseHangingNotes();

        if (part == track.getRecordTarget()) {
            // 4. The target's take is one undo step of its own.
            if (root && root->getActionProcessor())
                root->getActionProcessor()->setLocked(false);
            part->setRecording(false);
            // The flag means "belongs to the running take". Left set, a later overwrite take into
            // this part would treat these events as its own and remove them.
            for (MEvent* event : eventsOf(part->getNode()))
                event->setRecording(false);
            if (MMacroCommand* macro = track.getRecordMacro()) {
                // Condensing comes before the empty test, so a take that leaves no commands adds
                // no undo step. Neither does one stopped by a disconnect.
                macro->condense();
                if (!macro->isEmpty() && !track.hasStatus(MMidiTrack::kStoppedByDisconnect)) {
                    macro->retain();
                    macro->registerPerformed(recordInEditorText(), root, false);
                    macro->release();
                }
            }
            // Both the macro and the part must be cleared, since punchIn refuses to start while
            // either is set.
            track.setRecordMacro(nullptr);
            track.setRecordPart(nullptr);
        } else {
            // 5. A new part: fitted, or dropped when the take left nothing.
            if (trackEvent && context) {
                trackEvent->adjustRecordEnd(part, *context);
                context->markEventChanged(part, true);
            }
            MDataNode* partNode = part->getNode();
            const bool empty = !partNode || partNode->getEventCount() == 0;
            // A cleanup object that is still present means the take began in a count-in and the
            // transport event that ends the cleanup has not come; the part is then dropped even if
            // it holds events.
            if (empty || track.getRecordCleanup() || track.hasStatus(MMidiTrack::kStoppedByDisconnect)) {
                track.releaseRecordCleanup();
                // The part's insertion leaves the shared macro too, otherwise redo would bring the
                // dropped part back.
                if (MMacroCommand* macro = track.getRecordMacro())
                    macro->extractCommandsFor(nullptr, part, nullptr);
                if (trackNode && trackNode->removeEvent(part))
                    givenUp = part; // the node's reference
            } else {
                part->setRecording(false);
                MEvent* kept = part;
                if (recordMode() == MTransportDeviceHook::kMerge && context && trackNode) {
                    kept = mergeWithOverlaps(track, *context, trackNode, part);
                    // A different result means the merge took the take's part out of the node and
                    // left one reference to it for this method to release.
                    if (kept != part)
                        givenUp = part;
                }
                if (context && MEventOperations::getDefault().deletesOverlaps()) {
                    auto* overlaps = new MRemoveOverlapsPostCommand(context, kept);
                    overlaps->executeNow();
                    MMacroCommand* macro = track.getRecordMacro();
                    // The command has already run; it is kept for undo only if it changed
                    // something.
                    if (macro && !overlaps->isEmpty())
                        macro->addCommand(overlaps);
                    else
                        overlaps->release();
                }
                kept->setSelected(true);
            }
            track.setRecordPart(nullptr);
            if (trackNode)
                trackNode->setChangeFlags(MDataNode::kChangedEvents);
            if (MMacroCommand* macro = track.getRecordMacro()) {
                // Clearing the track's macro gives up the track's reference, so one is taken
                // first. endRecordMacro takes that one over; without a root it is released here.
                macro->retain();
                track.setRecordMacro(nullptr);
                if (root)
                    root->endRecordMacro(macro); // the last take registers "Record"
                else
                    macro->release();
            }
        }
    }
    // The lock is free here, as the idle list requires, and the restart below needs the same.
    releaseLater(givenUp);
    if (restart)
        track.restartPlayback();
    return 1;
}

MEvent* MMidiRecorder::mergeWithOverlaps(MMidiTrack& track, const MContext& context, MDataNode* trackNode,
                                         MMidiPartEvent* part)
{
    // Glues overlapping parts one after another, testing each against the result so far. With the
    // take at 4 to 8 and a part at 2 to 5 glued in, the range is 2 to 8, so a later part at 1 to
    // 2.5 now overlaps as well. Returns the take's part itself when nothing was glued.
    MEvent* current = part;
    MEvent* glued = nullptr;
    std::vector<MEvent*> gluedIn;
    for (MEvent* other : eventsOf(trackNode)) {
        if (other == part || !other->isPartEvent() || !context.eventsOverlap(current, other, MPlayer::kTolerance))
            continue;
        MEvent* result = current->glue(context, other);
        if (!result)
            continue;
        // The intermediate result is replaced by the new one and nothing else holds it. The take's
        // own part is never released here, as glued is still null on the first round.
        if (glued)
            glued->release();
        glued = result;
        current = glued;
        gluedIn.push_back(other);
    }
    if (!glued)
        return part;
    // The take's own part goes; the glued part takes its place and the parts glued in.
    MMacroCommand* macro = track.getRecordMacro();
    // The take's part will not stay on the track, so its insertion must not stay in the undo step;
    // the glued part is inserted instead.
    if (macro)
        macro->extractCommandsFor(nullptr, part, nullptr);
    // The caller releases the part whenever another event comes back, so it needs a reference
    // whether or not the node had one to give up.
    if (!trackNode->removeEvent(part))
        part->retain(); // the caller's reference all the same
    // One reference goes to the insert command, and the other keeps the part valid until the end
    // of this method.
    glued->retain();
    runInTake(macro, new MInsertCommand(glued, trackNode)); // takes one reference
    for (MEvent* other : gluedIn)
        runInTake(macro, new MRemoveCommand(other, trackNode));
    glued->release(); // the node holds it
    return glued;
}

// ---- Input

void MMidiRecorder::processRecordInput(MMidiTrack& track, PMidiEvent* event)
{
    // Turns one message into an event of the running take, or into a held note if there is none.
    // The event's time may be overwritten on the way, and the event stays the caller's.
    if (!event)
        return;
    // 1. Count-in: the event is timed on the count-in's clock.
    double a = 0.0, b = 0.0, c = 0.0;
    bool timed = false;
    if (countIn(a, b, c)) {
        // The first two values are the same moment on the play clock and on the driver's clock. An
        // event stamped with play time needs no conversion, so both are made equal and t becomes
        // the event's own time.
        if (event->hasFlag(MMidiTrack::kPlayTimeFlag))
            b = a;
        // With a = 2.0 and b = 100.0, an event stamped 101.9 falls at 3.9.
        double t = a + (event->getTime() - b);
        // punchIn also returns 1 when nothing started, hence the second isRecording test. A
        // cleanup that is already there is kept.
        if (!track.isRecording() && punchIn(track, t) && track.isRecording() && !track.getRecordCleanup())
            new MRecordCleanup(&track); // releases itself at the transport's next start, stop or locate
        if (track.isRecording()) {
            OuterHold record(&track.getRecordLock());
            MRecordCleanup* cleanup = track.getRecordCleanup();
            MMidiPartEvent* part = track.getRecordPart();
            const bool partEmpty = !part || !part->getNode() || part->getNode()->getEventCount() == 0;
            // An event played slightly early moves onto the record start: 3.9 becomes 4.0 if c is
            // 4.0 and the range 0.15. This holds for the first event of the part; the caught mark
            // extends it to further early ones, such as the other notes of a chord.
            if (t < c && c - t < catchRange() && (partEmpty || (cleanup && cleanup->isCaught()))) {
                if (cleanup)
                    cleanup->setCaught(true);
                t = c;
            }
            event->setTime(t);
            // The event now carries a song position, so the steps below must not fold or convert
            // its time again.
            timed = true;
        }
    } else if (track.hasStatus(MMidiTrack::kResumeRecording)) {
        // 2. A foreign edit stopped the take; this event resumes it.
        track.setStatus(MMidiTrack::kResumeRecording, false);
        if (!track.isRecording() && track.getRecordTarget() && track.getRecordContext())
            punchIn(track, gTransport().getPlayTimeSeconds());
    }

    const uint8_t status = event->getStatus();
    // In MIDI a note-on with velocity 0 stands for a note-off, so it must not start a note.
    const bool noteOn = status == 0x90 && event->getData2() != 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && event->getData2() == 0);

    bool restart = false;
    {
        OuterHold record(&track.getRecordLock());
        State& state = track.getRecordState();
        MMidiPartEvent* part = track.getRecordPart();
        MPlayContext* context = track.getRecordContext();
        // 3. No take: keep the notes held, for a take that starts while they are down.
        if (!part || !context) {
            if (noteOn) {
                // The start is kept in global seconds because there is no part yet to be relative
                // to; punchIn converts it when it copies the note. The held list has its own
                // reference, so the creating one is dropped.
                auto* note = new MMidiNote(event->getData1(), event->getData2());
                note->setChannel(event->getChannel());
                note->setStart(songPosition(*event, event->getTime()));
                track.addHeldNote(note);
                note->release();
            } else if (noteOff) {
                // Removes each held note of this key and channel; the iterator from erase carries
                // the walk on past the removed entry.
                auto& notes = state.heldNotes;
                for (auto it = notes.begin(); it != notes.end();) {
                    if ((*it)->getKey() == event->getData1() && (*it)->getChannel() == event->getChannel()) {
                        (*it)->release();
                        it = notes.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            return;
        }

        // 4.
        MMidiEvent* recorded = createMidiEventForMessage(*event);
        if (!recorded)
            return;
        const bool overwrite = cycleRecordMode() == MTransportDeviceHook::kOverwrite;
        // An open note is one whose note-off is still to come. A note-on that arrives with a
        // length is complete and never becomes pending.
        const bool open = noteOn && recorded->getLength() == 0.0;
        const bool isTarget = part == track.getRecordTarget();

        // 5. The first event of a new pass in "Overwrite Mode" replaces the previous pass.
        bool replace = false;
        // A message with status 0x90 triggers the replacement only when it opens a note; other
        // messages trigger it in any case.
        if (overwrite && (open || status != 0x90) &&
            (state.cycleState == State::kNewPass || state.cycleState == State::kNewPassHeld)) {
            if (!isTarget) {
                part->setMuted(true);
                restart = true;
            }
            replace = true;
            // Cleared at once, so the replacement runs once per pass and later events of the pass
            // are simply added.
            state.cycleState = State::kNoPass;
        }

        // 6. Timing in the part.
        MPlayContext partContext(*context, part);
        double start = timed ? event->getTime() : songPosition(*event, event->getTime());
        // A negative end means that the event brought no length, and its end is then left as it
        // is.
        double end = -1.0;
        if (event->getLength() > 0.0)
            end = timed ? event->getTime() + event->getLength()
                        : songPosition(*event, event->getTime() + event->getLength());
        const double partStart = context->eventStartToGlobal(part);
        // With a part start of 10 and a range of 0.05, an event at 9.97 moves to 10. An event at
        // 9.5 pulls a target part's start back to reach it; in a new part it is placed at 10 as
        // well.
        if (!timed && open && start < partStart) {
            if (isTarget && partStart - start > catchRange()) {
                context->moveEventStartKeepEnd(part, start);
                if (auto* trackEvent = dynamic_cast<MMidiTrackEvent*>(context->getTrackEvent()))
                    trackEvent->adjustRecordStart(part, *context);
                context->markEventChanged(part, true);
                // The track event may have adjusted the part's start once more, so the event is
                // kept from lying before it.
                start = std::max(start, context->eventStartToGlobal(part));
            } else {
                start = partStart;
            }
        }
        MPlayContext placed(*context, part); // the part may have moved
        placed.setEventStartFromGlobal(recorded, start);
        if (end >= 0.0)
            placed.setEventEndFromGlobal(recorded, end);

        // 7. Auto quantize keeps where the note was played as its initial offset.
        auto* note = dynamic_cast<MMidiNote*>(recorded);
        if (note && open && PMidiSetup::get().hasState(PMidiSetup::kAutoQuantize) && context->getRoot() &&
            context->getRoot()->getSignatureMap()) {
            MSignatureBarProvider bars(*context->getRoot()->getSignatureMap());
            const double ticks = globalTicksOf(start);
            const double quantized = PMidiSetup::get().getQuantize()->quantize(ticks, bars, MMidiQuantize::kNearest);
            // The quantized time is set on the event merely to read it back in the part's own
            // time. The played start is then restored, so that the last call finds it in place and
            // can keep it as the initial one.
            const double local = recorded->getStart();
            placed.setEventStartFromGlobal(recorded, secondsOfTicks(quantized));
            const double moved = recorded->getStart();
            note->setStart(local);
            note->setStartKeepingInitial(moved);
        }

        // 8. Replace what the previous pass played from here on.
        if (replace) {
            // Runs before the new event is inserted, so the event cannot remove itself.
            const double s = recorded->getStart();
            track.setStatus(MMidiTrack::kOwnEdit, true);
            std::vector<MRemoveCommand*> removes;
            for (MEvent* candidate : eventsOf(part->getNode())) {
                if (isPending(state, candidate) || (isTarget && !candidate->isRecording()))
                    continue;
                const double cs = candidate->getStart();
                const double cl = candidate->isPointEvent() ? 0.0 : candidate->getLength();
                const bool after = cs > s;
                // A note already sounding at this point goes if its midpoint lies later. With s =
                // 100, a note at 90 of length 40 has its middle at 110 and is removed; one of
                // length 15 has it at 97.5 and stays. Point events have no length and go only if
                // they lie after s.
                const bool covers = cs <= s && s < cs + cl && cs + cl * 0.5 > s;
                if (!after && !covers)
                    continue;
                if (isTarget)
                    removes.push_back(new MRemoveCommand(candidate, part->getNode()));
                else
                    removeDirectly(part->getNode(), candidate);
            }
            for (MRemoveCommand* remove : removes)
                runInTake(track.getRecordMacro(), remove);
            track.setStatus(MMidiTrack::kOwnEdit, false);
        }

        // 9, 10.
        if (noteOff) {
            // The event made from a note-off served for timing and replacement and is never
            // inserted; the pending note gets the end. A note-on with velocity 0 carries no
            // release velocity, so 0 is passed.
            recordNoteOff(track, *event, status == 0x80 ? event->getData2() : 0);
            recorded->release();
        } else {
            // The pending list takes its own reference, and the creating one goes to
            // insertRecordedEvent.
            if (open)
                track.addPendingNote(note);
            else if (overwrite && gTransport().isInsideCycle())
                context->markEventChanged(part, true);
            insertRecordedEvent(track, part->getNode(), recorded);
        }
    }
    if (restart) {
        // The lock is free for the restart, during which the part stays muted. The part is fetched
        // anew afterwards, because the take may have ended in between.
        track.restartPlayback();
        OuterHold record(&track.getRecordLock());
        if (MMidiPartEvent* part = track.getRecordPart())
            part->setMuted(false);
    }
}

void MMidiRecorder::insertRecordedEvent(MMidiTrack& track, MDataNode* node, MMidiEvent* event)
{
    // Takes over the event's reference on every path, so callers must not release it; without a
    // node the event is simply dropped.
    if (!node || !event) {
        if (event)
            event->release();
        return;
    }
    track.setStatus(MMidiTrack::kOwnEdit, true);
    if (track.getRecordPart() && track.getRecordPart() == track.getRecordTarget()) {
        // The flag separates this take's events from those the target part had before, which
        // overwriting must leave in place.
        event->setRecording(true);
        runInTake(track.getRecordMacro(), new MInsertCommand(event, node));
    } else {
        // A new part's insertion is the undoable edit, so its events need no commands of their
        // own.
        node->addEvent(event);
    }
    track.setStatus(MMidiTrack::kOwnEdit, false);
    node->clearChangeFlags(MDataNode::kChangedRange);
}

void MMidiRecorder::recordNoteOff(MMidiTrack& track, const PMidiEvent& noteOff, int32_t releaseVelocity)
{
    // Ends the pending note of the message's key at the note-off's time, allowing for a cycle wrap
    // and for a start that was quantized to a later time.
    OuterHold record(&track.getRecordLock());
    State& state = track.getRecordState();
    MMidiPartEvent* part = track.getRecordPart();
    MPlayContext* context = track.getRecordContext();
    if (!part || !context)
        return;
    MMidiNote* note = nullptr;
    for (MMidiNote* pending : state.pendingNotes)
        if (pending->getKey() == noteOff.getData1()) {
            note = pending;
            break;
        }
    // A note-off without a pending note is ignored, for example when its key went down too long
    // before the punch-in to be taken.
    if (!note)
        return;
    // The pending list gives up its reference on removal, so the note is held until the end of
    // this method.
    note->retain();
    track.removePendingNote(note);
    MPlayContext partContext(*context, part);
    const double off = songPosition(noteOff, noteOff.getTime());
    const double start = partContext.eventStartToGlobal(note);
    if (off > start) {
        partContext.setEventEndFromGlobal(note, off);
    } else {
        TGTransport& transport = gTransport();
        const double left = transport.getLeftLocator().convertInto(gSecondsDomain);
        const double right = transport.getRightLocator().convertInto(gSecondsDomain);
        if (transport.isInsideCycle()) {
            // With locators at 4 and 8 and a range of 0.05, a note struck at 7.97 and let go at
            // 4.3 is moved to 4 with length 0.3.
            if (start >= right - catchRange()) {
                // Struck just before the wrap: it starts the new pass.
                MDataNode* node = part->getNode();
                if (node && node->removeEvent(note)) {
                    partContext.setEventStartFromGlobal(note, left);
                    node->addEvent(note); // takes back the node's reference
                }
                partContext.setEventLengthFromGlobal(note, off - left);
            } else {
                // A note struck earlier keeps its start and gets the time played on both sides of
                // the wrap: from 7.5 to 4.3 that is 0.5 + 0.3 = 0.8.
                partContext.setEventLengthFromGlobal(note, (right - start) + (off - left));
            }
        } else {
            // The start was quantized past the note-off: the note lasts to the next line.
            double next = start;
            if (context->getRoot() && context->getRoot()->getSignatureMap()) {
                MSignatureBarProvider bars(*context->getRoot()->getSignatureMap());
                // One tick is added so that a start lying exactly on a line finds the following
                // line and not itself. Without a signature map next stays equal to the start and
                // the minimum length below applies.
                next = secondsOfTicks(PMidiSetup::get().getQuantize()->quantize(globalTicksOf(start) + 1.0, bars,
                                                                                  MMidiQuantize::kUpper));
            }
            partContext.setEventLengthFromGlobal(note, std::max(next - start, kMinimumNoteLength));
        }
    }
    context->markEventChanged(part, true);
    note->setData3(releaseVelocity);
    note->release();
}

// The function-local statics are set up on the first call, so calling this again registers nothing
// twice.
void registerMidiRecorderClasses()
{
    static FInitializer startUp(&MMidiRecorder::install, "MMidiRecorder", "MMidiPlayer", FHookScope::kProgram);
    // Without an event controller no idle pass comes: what waits goes at shut-down.
    static FTerminator shutDown(&MMidiRecorder::releaseDeferred, "MMidiRecorder", FHookScope::kProgram);
}

} // namespace lumetra
