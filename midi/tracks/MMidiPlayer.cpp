/*
 * Collects the MIDI of a played project window by window and hands it to the tracks as timed
 * playback events; a subclass runs the same event making offline into a sorted queue. The timer
 * step extends the window by the look-ahead, the part walk turns model events into messages, and
 * emitEvent passes them to the track of the context, after which the channels' effects are
 * advanced to the same position. A locate has to come before a start, because it sets the window
 * and the length correction. The track list is changed under the player's lock, while the client
 * latency is kept in an atomic outside it.
 */
#include "midi/tracks/MMidiPlayer.h"

#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PPort.h"
#include "devices/core/PPresetBank.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/data/PSmfEvent.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/tracks/MidiChaseTable.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MAccessor.h"
#include "model/MRoot.h"
#include "model/MRootSection.h"
#include "model/MTrackEvent.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lumetra {

namespace {

using Hold = std::lock_guard<FLock>;

// The slot holds the one program instance. It is a function-local static, so it is valid whenever
// the hooks first run, and it is returned by reference so that they can replace it.
MMidiPlayer*& playerSlot()
{
    static MMidiPlayer* player = nullptr;
    return player;
}

// The static_cast relies on isTrackEvent() having been checked first. A null event gives null.
MTrackEvent* asTrackEvent(MEvent* event)
{
    return event && event->isTrackEvent() ? static_cast<MTrackEvent*>(event) : nullptr;
}

MMidiTrack* midiTrackOfContext(const MContext& context) { return dynamic_cast<MMidiTrack*>(trackOfContext(context)); }

// Whether the track keeps events that cross its parts' bounds instead of clipping them.
bool keepsCrossingEvents(const MContext& context)
{
    MTrackEvent* trackEvent = asTrackEvent(context.getTrackEvent());
    return trackEvent && (trackEvent->getTrackFlags() & MTrackEvent::kNoClip);
}

// Converted to seconds because callers add it to global times, which are in seconds.
double delayOf(const MContext& context) { return context.getDelay().convertInto(gSecondsDomain); }

bool isNote(const PEvent& event)
{
    auto* midi = dynamic_cast<const PMidiEvent*>(&event);
    return midi && midi->getStatus() == 0x90;
}

// Meta events are never audible, yet the collector carries them; only muted events stay
// out.
class UnmutedFilter : public MEventFilter {
public:
    bool accept(MEvent* event) override { return !event->isMuted(); }
};

// The largest latency the transport's clients report, sampled where the transport calls
// the player (the client list's lock must not be taken under the player's lock).
std::atomic<double>& clientLatency()
{
    // Atomic because it is stored before the player's lock is taken and loaded while the timer
    // step holds that lock.
    static std::atomic<double> latency{0.0};
    return latency;
}

void sampleClientLatency() { clientLatency().store(gTransport().TTransport::getMaxLatency()); }

} // namespace

// ---- The program's player

MMidiPlayer::MMidiPlayer(const MMidiPlayer& other) : MPlayer(other), lengthCorrection_(other.lengthCorrection_) {}

// Clones and collectors are players too, so the slot is cleared only when the object being
// destroyed is the one in it.
MMidiPlayer::~MMidiPlayer()
{
    if (playerSlot() == this)
        playerSlot() = nullptr;
}

MMidiPlayer* MMidiPlayer::get() { return playerSlot(); }

// A second call keeps the existing player and merely hands it to the tracks again.
bool MMidiPlayer::createInstance()
{
    if (!playerSlot())
        playerSlot() = new MMidiPlayer;
    MMidiTrack::setPlayer(playerSlot());
    return true;
}

bool MMidiPlayer::destroyInstance()
{
    // The tracks lose their pointer and the slot is emptied before the release, so nobody can
    // fetch the player through either while it goes away.
    MMidiPlayer* player = playerSlot();
    if (MMidiTrack::getPlayer() == player)
        MMidiTrack::setPlayer(nullptr);
    playerSlot() = nullptr;
    if (player)
        player->release();
    return true;
}

// The player keeps its own list of MIDI tracks, without duplicates, while the base class is given
// every track. The lock covers just the list and is free again when the base class is called.
void MMidiPlayer::addTrack(MTrack* track)
{
    if (auto* midi = dynamic_cast<MMidiTrack*>(track)) {
        Hold hold(getLock());
        if (std::find(midiTracks_.begin(), midiTracks_.end(), midi) == midiTracks_.end())
            midiTracks_.push_back(midi);
    }
    MPlayer::addTrack(track);
    // A played track's effects run, for its parts and for what is played live through it.
    if (auto* midi = dynamic_cast<MMidiTrack*>(track))
        midi->setEffectsRunning(true);
}

void MMidiPlayer::removeTrack(MTrack* track)
{
    {
        // Once the track is erased under the lock, no later timer step reaches its channel through
        // the list, and its effects can then be switched off.
        Hold hold(getLock());
        midiTracks_.erase(std::remove(midiTracks_.begin(), midiTracks_.end(), track), midiTracks_.end());
    }
    MPlayer::removeTrack(track);
    if (auto* midi = dynamic_cast<MMidiTrack*>(track))
        midi->setEffectsRunning(false);
}

// With a reported latency of 0.02 s this gives 0.02 + 0.5 + 0.3 = 0.82 s. It reads the stored
// sample instead of asking the transport, since onTimer calls it with the lock held.
double MMidiPlayer::getLookAhead() { return clientLatency().load() + getMinimumChunk() + kLookAheadMargin; }

bool MMidiPlayer::start()
{
    sampleClientLatency();
    // Before the tracks stream: the preparation flushes their queues.
    prepareIfUnlocated();
    {
        // Each track is made ready before its effects take their first step, and the whole list is
        // done before the base class starts. The block ends the lock before that call.
        Hold hold(getLock());
        for (MMidiTrack* track : midiTracks_) {
            track->prepareStart();
            runProcessor(*track, getWindow());
        }
    }
    return MPlayer::start();
}

bool MMidiPlayer::stop()
{
    Hold hold(getLock());
    // All tracks are told of the stop before the first reset goes out, hence two loops instead of
    // one.
    for (MMidiTrack* track : midiTracks_)
        track->transportStopped();
    if (PMidiSetup::get().hasState(PMidiSetup::kResetOnStop))
        for (MMidiTrack* track : midiTracks_)
            track->sendReset();
    return true;
}

bool MMidiPlayer::prepareLocate(const TTime& at)
{
    sampleClientLatency();
    Hold hold(getLock());
    // Set before the base class locates, because the events made during the locate already use it.
    // A changed setup value therefore takes effect at the next locate. For example, 24 ticks give
    // 0.05 s.
    lengthCorrection_ = PMidiSetup::get().getLengthCorrection() / 480.0;
    return MPlayer::prepareLocate(at);
}

void MMidiPlayer::onTimer()
{
    Hold hold(getLock());
    if (!isPlayTarget())
        return;
    // With the last window ending at 10.0 s and a look-ahead of 0.8 s, a play time of 9.7 s gives
    // 10.5 s and a new window is collected. At 9.6 s the end would be 10.4 s, less than a chunk
    // further, and collecting waits for a later call.
    MPlayWindow& window = getWindow();
    const double from = window.position;
    const double to = gTransport().getPlayTimeSeconds() + getLookAhead();
    // Skipping a window that is due exactly one period later would leave only 0.3 s of
    // look-ahead for a whole further period, and events would go out late.
    if (to >= from + getMinimumChunk() - kTolerance)
        collectWindow(from, to, window, false);
    // Runs even when no window was collected, so the effects get a step on every timer call while
    // the player is a play target.
    afterCollect(window);
}

bool MMidiPlayer::playPart(MEvent* part, const MContext& context, double from, double to, MPlayWindow& window,
                           bool chase)
{
    // One table serves all parts, so it is emptied first; otherwise values gathered for the
    // previous part would be sent to this part's track.
    if (chase)
        MidiChaseTable::get().clear();
    const bool result = MPlayer::playPart(part, context, from, to, window, chase);
    MMidiTrack* track = midiTrackOfContext(context);
    if (chase && track)
        track->emitChaseTable(to + window.offset());
    // A chase pass leaves the resets out: sent after the chased values, the resets of the
    // parts before the locate would undo them.
    if (!chase && track && PMidiSetup::get().hasState(PMidiSetup::kResetOnPartEnd)) {
        // The part end is compared in the walk's own time, and the window's offset is added only
        // to the queued time. A part ending at 8.0 s with offset 0 gets its reset at 7.999 s, just
        // ahead of anything that starts at 8.0 s.
        const double partEnd = context.eventEndToGlobal(part);
        if (to >= partEnd)
            track->queueControllerReset(partEnd + window.offset() - kPartEndResetLead);
    }
    return result;
}

void MMidiPlayer::collectTrack(MEvent* event, MPlayWindow& window, const MContext& context, bool chase)
{
    // Tracks of other kinds and restricted windows get no bank or program messages.
    auto* trackEvent = dynamic_cast<MMidiTrackEvent*>(event);
    if (!trackEvent || window.restriction)
        return;
    MPlayContext trackContext(context, trackEvent);
    MMidiTrack* track = trackEvent->getMidiTrack();
    if (!track)
        return;
    // An instrument with a preset list gets its current preset selected instead.
    PPresetBank* list = track->getPresetList();
    UIntValue* presetValue = track->getProgramValue();
    if (list && presetValue) {
        // Returning here keeps bank and program messages from being sent on top of the preset
        // selection.
        track->selectProgramPreset(*list, *presetValue);
        return;
    }
    const double start = context.eventStartToGlobal(trackEvent) + window.offset();
    const int32_t channel = track->getMidiChannel();
    // Builds one message at the track's start. A negative channel means the track sets none, so
    // the message keeps the channel it was made with. The local reference is released after
    // emitEvent, which retains one more for a MIDI track.
    const auto send = [&](uint8_t status, uint8_t data1, uint8_t data2) {
        auto* message = new PMidiEvent(status, data1, data2);
        if (channel >= 0)
            message->setChannel(uint8_t(channel));
        message->setTime(start);
        message->setChase(chase ? kChase : kRegular);
        message->setOrigin(track);
        emitEvent(window, trackContext, message);
        message->release();
    };
    track->forBankAndPatch(send);
}

bool MMidiPlayer::acceptsTrack(MEvent* event)
{
    MTrackEvent* trackEvent = asTrackEvent(event);
    return trackEvent && (dynamic_cast<MMidiTrackEvent*>(trackEvent) || trackEvent->isFolder());
}

// Narrower than acceptsTrack: a folder is accepted there but is not the player's own kind.
bool MMidiPlayer::isOwnTrackKind(MEvent* event) { return dynamic_cast<MMidiTrackEvent*>(event) != nullptr; }

PEvent* MMidiPlayer::makePlaybackEvent(const MContext& context, MEvent* event)
{
    // Both ways of having nothing to play give null: an event that is not MIDI, and one for which
    // no message is created. Callers test for it.
    auto* midi = dynamic_cast<MMidiEvent*>(event);
    if (!midi)
        return nullptr;
    PMidiEvent* message = createMessageForEvent(*midi);
    if (!message)
        return nullptr;
    const double delay = delayOf(context);
    message->setTime(context.eventStartToGlobal(event) + delay);
    // Only notes are transposed and given an end. Note 60 in a part transposed by 12 plays as 72.
    // The delay is added to start and end alike, so it does not change the length.
    if (midi->getStatus() == 0x90) {
        auto* part = dynamic_cast<MMidiPartEvent*>(context.getPartEvent());
        const int32_t transpose = part ? part->getTranspose() : 0;
        message->setData1(uint8_t((midi->getData1() + transpose) & 0x7F));
        message->setData3(uint8_t(midi->getData3() & 0x7F));
        message->setEnd(context.eventEndToGlobal(event) + delay);
    }
    // The correction is in seconds, whatever the tempo; short notes keep their length.
    const double correction = lengthCorrection_;
    // With a correction of -0.05 s, a note of 0.5 s becomes 0.45 s, while one of 0.08 s is not
    // longer than twice the cut and stays as it is. A positive correction lengthens every note.
    if (message->getLength() > -2.0 * correction)
        message->setLength(std::max(0.0, message->getLength() + correction));
    return message;
}

bool MMidiPlayer::fitChasedNote(PEvent& event, double now)
{
    // For a chase time of 10 s, a note from 8 to 9 s is dropped and one from 9.5 to 12 s is cut by
    // 0.5 s to start at 10. A note ending exactly at 10 s still passes.
    if (event.getEnd() < now)
        return false;
    if (event.getTime() < now)
        event.trimStart(now - event.getTime());
    return true;
}

void MMidiPlayer::emitEvent(MPlayWindow& window, const MContext& context, PEvent* event)
{
    if (!event)
        return;
    const int32_t kind = event->getChase();
    // Notes of normal playback skip this block. The setup's chase filter applies to chase notes
    // alone, while catch-up notes are just fitted to the locate position.
    if (isNote(*event) && (kind == kChase || kind == kCatchUp)) {
        if (kind == kChase && PMidiSetup::get().isChaseFiltered(0x90))
            return;
        if (!fitChasedNote(*event, window.locatePosition))
            return;
    }
    MTrack* track = trackOfContext(context);
    if (!track)
        return;
    // A MIDI track takes over the reference it is handed; other tracks keep their own.
    if (dynamic_cast<MMidiTrack*>(track))
        event->retain();
    // The caller still holds its own reference after this call and releases it itself, whichever
    // kind of track took the event.
    track->queuePlaybackEvent(event);
}

void MMidiPlayer::runProcessor(MMidiTrack& track, const MPlayWindow& window)
{
    PMidiChannel* channel = track.getChannel();
    if (!channel)
        return;
    // The thread's place with the ports is taken here, not by the effects' first send,
    // which would take it under a lock and allocating.
    PPort::enrolCallingThread();
    // The MIDI processor is run only if the channel has one, but the effects are advanced for
    // every channel.
    if (channel->hasMidiProcessor())
        channel->processMidi(window.locatePosition, window.position);
    channel->advanceEffects(playerState(window));
}

PMidiPlayerState MMidiPlayer::playerState(const MPlayWindow& window)
{
    PMidiPlayerState state;
    state.active = true;
    state.cycleOn = window.cycleActive;
    state.passes = window.cycleCount;
    state.cycleLength = window.cycleLength;
    state.startOffset = window.cycleBase;
    // The effects make their events as far as the player has made the track's.
    state.now = window.position;
    return state;
}

// onTimer calls this with the lock already held, and playUpTo calls it without, so it takes the
// lock itself. That relies on the lock being re-entrant.
void MMidiPlayer::afterCollect(MPlayWindow& window)
{
    // Each step of the player is one for the channels' MIDI effects too.
    Hold hold(getLock());
    for (MMidiTrack* track : midiTracks_)
        runProcessor(*track, window);
}

// ---- An offline run

void MMidiPlayer::runStart(double left)
{
    // Queues are emptied before the locate, so that nothing left from earlier playback mixes with
    // what the locate gathers.
    for (MMidiTrack* track : midiTracks_)
        track->flushQueue();
    prepareLocate(TTime(gSecondsDomain, left));
    // What the locate gathered goes out now, and so does everything after it.
    for (MMidiTrack* track : midiTracks_)
        track->prepareStart();
}

void MMidiPlayer::playUpTo(double time)
{
    // Events are collected first, so that the effects are then advanced to the position just
    // reached.
    collectUpTo(time);
    afterCollect(getWindow());
}

void MMidiPlayer::updatePosition(double time)
{
    Hold hold(getLock());
    MPlayWindow& window = getWindow();
    // The position only moves forward. It is where the next window starts, so moving it back would
    // collect the same stretch twice.
    if (time > window.position)
        window.position = time;
}

void MMidiPlayer::runEnd()
{
    for (MMidiTrack* track : midiTracks_)
        track->flushQueue();
}

// ---- The collector

MMidiCollector::~MMidiCollector() { clear(); }

void MMidiCollector::clear() { queue_.removeAll(); }

bool MMidiCollector::collect(const MContext& context, MEvent* node, double from, double length)
{
    if (!node)
        return false;
    // A start of 10 with length 5 gives 10 to 15, and with length 0 it gives 10 up to the open
    // bound. With both at 0 the range is open on both sides.
    const double start = from == 0.0 ? -kOpenRange : from;
    const double end = length == 0.0 ? kOpenRange : from + length;
    // The window is local and keeps its defaults, so the walk does not touch the window that live
    // playback uses.
    MPlayWindow window;
    MPlayContext playContext(context);
    MRootSection section(playContext.getRoot(), false);
    return walkEvents(node, playContext, start, end, window, false);
}

bool MMidiCollector::playPart(MEvent* part, const MContext& context, double from, double to, MPlayWindow& window,
                              bool chase)
{
    MPlayContext partContext(context, part);
    const double partStart = context.eventStartToGlobal(part);
    const double partEnd = context.eventEndToGlobal(part);
    const bool keeps = keepsCrossingEvents(context);
    MAccessor* walk = part->createAccessor(MAccessor::kRead);
    if (!walk)
        return true;
    UnmutedFilter unmuted;
    walk->setFilter(&unmuted);
    while (MEvent* event = walk->next()) {
        MEvent* following = walk->current();
        double start = partContext.eventStartToGlobal(event);
        // In a part from 4 to 8 s, a note starting at 3.5 s counts as starting at 4 when the track
        // clips. When the track keeps crossing events, this one is skipped, and just a rounding
        // difference within the tolerance is let through.
        if (start < partStart) {
            if (!keeps)
                start = partStart;
            else if (std::fabs(start - partStart) > kTolerance)
                continue;
        }
        // An event exactly at `from` is left out and one exactly at `to` is taken, so two
        // adjoining ranges do not share an event.
        if (start <= from)
            continue;
        // Ending the loop instead of skipping relies on the accessor giving events in order of
        // their start.
        if (start > to || start > partEnd)
            break;
        // Moving the start to the part's start above would let in a note from 2 to 3 s in a part
        // that begins at 4, so events that ended before the part are dropped here.
        if (!keeps && partContext.eventEndToGlobal(event) < partStart)
            continue;
        if (PEvent* p = makePlaybackEvent(partContext, event)) {
            p->setFlag(PEvent::kFollowedFlag, following != nullptr);
            if (!keeps && p->getEnd() > partEnd)
                p->trimEnd(p->getEnd() - partEnd);
            if (p->getTime() < partStart)
                p->trimStart(partStart - p->getTime());
            // Length 0 passes, so that messages without a duration are collected; a negative
            // length drops the event.
            if (p->getLength() >= 0.0) {
                p->setOrigin(part);
                p->setChase(chase ? kChase : kRegular);
                emitEvent(window, partContext, p);
            }
            // The walk gives up its reference whether or not the event was emitted.
            p->release();
        }
        if (PEvent* lyric = makeLyricEvent(partContext, event)) {
            emitEvent(window, partContext, lyric);
            lyric->release();
        }
    }
    walk->release();
    return true;
}

PEvent* MMidiCollector::makePlaybackEvent(const MContext& context, MEvent* event)
{
    auto* meta = dynamic_cast<MSmfEvent*>(event);
    if (!meta)
        return MMidiPlayer::makePlaybackEvent(context, event);
    const uint8_t type = meta->getType();
    // Texts, the SMPTE offset and sequencer-specific data are their bytes alone. Every
    // type carries the bytes it has: a key signature without them would come out as
    // C major.
    const bool bytesOnly = (type >= 0x01 && type <= 0x07) || type == 0x54 || type == 0x7F;
    // A track name (0x03) gets its bytes and value 0, while a tempo (0x51) gets both its bytes and
    // its value.
    auto* p = new PSmfEvent(type, meta->getData(), meta->getDataLength(), bytesOnly ? 0 : meta->getValue());
    p->setTime(context.eventStartToGlobal(event) + delayOf(context));
    return p;
}

PEvent* MMidiCollector::makeLyricEvent(const MContext&, MEvent*) { return nullptr; }

void MMidiCollector::emitEvent(MPlayWindow&, const MContext& context, PEvent* event)
{
    if (!event)
        return;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    // Meta events have no channel, so they are queued before the channel is set below.
    if (event->hasFlag(PSmfEvent::kMetaFlag) || !midi) {
        queue_.insertSorted(event);
        return;
    }
    // A track with a negative channel leaves each event on its own channel.
    if (MMidiTrack* track = midiTrackOfContext(context); track && track->getMidiChannel() >= 0)
        midi->setChannel(uint8_t(track->getMidiChannel()));
    queue_.insertSorted(midi);
    // A note on with velocity 0 counts as a note off in MIDI. A note from 2.0 to 2.5 s is queued
    // at 2.0, and its copy with velocity 0 and length 0 at 2.5. The copy is made after the channel
    // is set, so both carry the same one.
    if (midi->getStatus() == 0x90) {
        auto* off = static_cast<PMidiEvent*>(midi->clone());
        off->setTime(midi->getEnd());
        off->setLength(0.0);
        off->setData2(0);
        queue_.insertSorted(off);
        off->release();
    }
}

void registerMidiPlayerClasses()
{
    registerClass<MMidiPlayer>(MPlayer::classRecord(), &createDefaultInstance<MMidiPlayer>);
    registerClass<MMidiCollector>(MMidiPlayer::classRecord(), &createDefaultInstance<MMidiCollector>);
    // Both hooks are static, so they last until the program ends and are made once even if this
    // function is called again.
    static FInitializer startUp(&MMidiPlayer::createInstance, "MMidiPlayer", nullptr, FHookScope::kProgram);
    static FTerminator shutDown(&MMidiPlayer::destroyInstance, "MMidiPlayer", FHookScope::kProgram);
}

} // namespace lumetra
