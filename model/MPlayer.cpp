/*
 * Produces playback events one stretch of transport time at a time. Timer callbacks, prepared
 * locates and single-track chases meet in collectWindow, which cuts a stretch at the cycle's wraps
 * and gives the pieces to walkEvents; from there track events are entered, parts go to playPart
 * and other events to playEvent. Walking and trimming happen in song time, and the window's offset
 * is added just before emitEvent. The window's position and cycle count carry over from one
 * stretch to the next, so stretches must follow each other under the player's lock. Nested calls
 * take that lock again, so it has to be re-entrant. The base class supplies only the walk: its
 * hooks accept no track and make no event.
 */
#include "model/MPlayer.h"

#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MPartEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MRootSection.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/playback/PEvent.h"
#include "transport/TGTransport.h"

#include <cmath>
#include <mutex>
#include <ostream>

namespace lumetra {

namespace {

using Hold = std::lock_guard<FLock>;

// The transport's tick lock, which comes before the player's own in the lock order.
class TickHold {
public:
    TickHold() { gTransport().lock(); }
    ~TickHold() { gTransport().unlock(); }
    TickHold(const TickHold&) = delete;
    TickHold& operator=(const TickHold&) = delete;
};

// Muted and otherwise silent events never reach the producers.
class AudibleFilter : public MEventFilter {
public:
    bool accept(MEvent* event) override { return event->isAudible(); }
};

// The accessor of an event's node, released when the walk leaves.
class Walk {
public:
    // An event may yield no accessor, so users test the walk before they step through it.
    // Releasing in the destructor lets them return from the middle of a loop.
    Walk(const MEvent* event, MEventFilter* filter) : accessor_(event->createAccessor(MAccessor::kRead))
    {
        if (accessor_ && filter)
            accessor_->setFilter(filter);
    }
    ~Walk()
    {
        if (accessor_)
            accessor_->release();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    MAccessor* operator->() const { return accessor_; }
    explicit operator bool() const { return accessor_ != nullptr; }

private:
    MAccessor* accessor_;
};

// These two are exact opposites, so neighbouring stretches neither share an event nor lose one.
// With a boundary at 2.0, an event at 1.99995 is not before 2.0 and stays out of the first
// stretch, yet it counts as at or after 2.0 and falls into the second.
bool atOrAfter(double a, double b) { return a >= b - MPlayer::kTolerance; }
bool before(double a, double b) { return a < b - MPlayer::kTolerance; }

MTrackEvent* asTrackEvent(MEvent* event)
{
    return event && event->isTrackEvent() ? static_cast<MTrackEvent*>(event) : nullptr;
}

} // namespace

MTrack* trackOfContext(const MContext& context)
{
    MTrackEvent* trackEvent = asTrackEvent(context.getTrackEvent());
    return trackEvent ? trackEvent->getTrack() : nullptr;
}

MPlayer::MPlayer() = default;

MPlayer::MPlayer(const MPlayer& other)
    : GModel(other), TTransportClient(), TEventReceiver(), playEvent_(other.playEvent_),
      playContext_(other.playContext_), tracks_(other.tracks_), options_(other.options_), window_(other.window_)
{
}

MPlayer::~MPlayer()
{
    // A copy can hold tracks without being registered; leaveTransport tests each registration by
    // itself, so the call does nothing for such a player.
    if (!tracks_.empty() || isClient_)
        leaveTransport();
}

std::ostream& MPlayer::printOn(std::ostream& out) const
{
    out << getClassName() << " tracks " << tracks_.size() << " position " << window_.position << " cycles "
        << window_.cycleCount << "\n";
    return out;
}

void MPlayer::leaveTransport()
{
    // The callback goes before the client registration, and both marks are cleared, so a second
    // call has no effect.
    if (callback_) {
        gTransport().removeTimedCallback(callback_);
        callback_ = nullptr;
    }
    if (isClient_) {
        gTransport().removeClient(this);
        isClient_ = false;
    }
}

void MPlayer::addTrack(MTrack* track)
{
    if (!track)
        return;
    TickHold tick;
    bool first = false;
    {
        Hold hold(lock_);
        // Read before the track is added, because only the change from no tracks to one registers
        // the player.
        first = tracks_.empty();
        for (MTrack* known : tracks_) {
            if (known == track)
                return;
        }
        tracks_.push_back(track);
    }
    // Registered outside the player's lock: the transport's client list has a lock of its
    // own, which its broadcasts hold while they call the player.
    if (first && !isClient_) {
        gTransport().addClient(this);
        isClient_ = true;
        if (getInterval() > 0.0)
            callback_ = gTransport().addTimedCallback(this, 1, getInterval(), true, false);
    }
}

void MPlayer::removeTrack(MTrack* track)
{
    TickHold tick;
    bool empty = false;
    {
        Hold hold(lock_);
        for (auto it = tracks_.begin(); it != tracks_.end(); ++it) {
            if (*it == track) {
                tracks_.erase(it);
                break;
            }
        }
        // Also true when the track was unknown and the list was empty already; leaving the
        // transport twice is harmless.
        empty = tracks_.empty();
    }
    // Done with the player's lock released but the tick lock still held, as in addTrack.
    if (empty)
        leaveTransport();
}

int32_t MPlayer::getTrackCount()
{
    Hold hold(lock_);
    return int32_t(tracks_.size());
}

bool MPlayer::hasTrack(MTrack* track)
{
    Hold hold(lock_);
    for (MTrack* known : tracks_) {
        if (known == track)
            return true;
    }
    return false;
}

void MPlayer::refreshTracks()
{
    // A track's restart chases through this player, which takes the tick lock first.
    TickHold tick;
    Hold hold(lock_);
    // Iterating over a copy keeps the loop valid if a restart leads to a change of the track list.
    const std::vector<MTrack*> tracks = tracks_;
    for (MTrack* track : tracks)
        track->restartPlayback();
}

bool MPlayer::start()
{
    prepareIfUnlocated();
    return true;
}

void MPlayer::prepareIfUnlocated()
{
    {
        Hold hold(lock_);
        if (prepared_ || !isPlayTarget())
            return;
    }
    // The lock is free again here; prepareLocate takes it anew and repeats the play target test,
    // so a change in between is noticed.
    prepareLocate(TTime(gSecondsDomain, gTransport().getPositionSeconds()));
}

bool MPlayer::stop()
{
    Hold hold(lock_);
    for (MTrack* track : tracks_)
        track->reset();
    return true;
}

bool MPlayer::locate(const TTime&) { return true; }

void MPlayer::setLocators(const TTime&, const TTime&) {}

void MPlayer::onEvent(int32_t, double) { onTimer(); }

void MPlayer::clearCachedContext()
{
    playContext_ = nullptr;
    playEvent_ = nullptr;
}

// Climbs from the play event towards the root and lets the first track event it meets decide. For
// a part on a track, the part's parent node leads to the track event, and acceptsTrack gives the
// answer. The root itself is accepted without asking. An event with no parent, or one that reaches
// the root without passing a track event, is refused.
bool MPlayer::isPlayTarget()
{
    // The pair stays alive while the transport's tick lock is held: the list of open
    // projects changes it only under that lock.
    MContext* context = nullptr;
    MEvent* event = nullptr;
    if (!MProject::instance().getPlayContext(context, event)) {
        clearCachedContext();
        return false;
    }
    // Cached before the tests below, so a false result can still leave a fresh pair behind; go by
    // the return value, not by the pointers.
    playContext_ = context;
    playEvent_ = event;
    MRoot* root = context->getRoot();
    if (event == root)
        return true;
    MRootSection section(root, false);
    for (MEvent* current = event; current;) {
        if (current->isTrackEvent())
            return acceptsTrack(current);
        MDataNode* parent = current->getParentNode();
        // A node may have several users; only the first is followed upwards.
        MEvent* above = parent ? parent->getFirstUserEvent() : nullptr;
        if (!above || above == root)
            return false;
        current = above;
    }
    return false;
}

void MPlayer::onTimer()
{
    Hold hold(lock_);
    if (!isPlayTarget())
        return;
    const double from = window_.position;
    const double to = gTransport().getPlayTimeSeconds() + getLookAhead();
    // Waiting for more than a full interval avoids many tiny stretches. With the default values
    // and events produced up to 10.0, a play time of 9.6 gives 10.1 and nothing happens; at 9.8
    // the target is 10.3, past 10.25, and 10.0 to 10.3 is collected.
    if (to > from + getInterval())
        collectWindow(from, to, window_, false);
    afterCollect(window_);
}

void MPlayer::collectUpTo(double time)
{
    TickHold tick;
    Hold hold(lock_);
    if (time < window_.position)
        return;
    // At least one interval is produced: with the position at 10.0 and the default interval, a
    // request for 10.05 fills up to 10.25. The position is thus moved on and the next timer
    // callback continues from there.
    collectWindow(window_.position, std::max(time, window_.position + getInterval()), window_, false);
}

bool MPlayer::prepareLocate(const TTime& at)
{
    const double position = at.convertInto(gSecondsDomain);
    Hold hold(lock_);
    prepared_ = isPlayTarget();
    // Not being the play target is no failure of the locate; prepared_ stays false so that start
    // can try again.
    if (!prepared_)
        return true;
    // Old events must leave the queues before the chase adds new ones.
    for (MTrack* track : tracks_)
        track->flushQueue();
    // With both at zero the offset is zero, so global and song time agree at the position.
    // computeCycle does not touch them.
    window_.cycleBase = 0.0;
    window_.cycleCount = 0;
    computeCycle(position, window_);
    window_.locatePosition = position;
    collectWindow(0.0, position, window_, true);
    // The chase has to be closed before ordinary events follow, so this stands between the two
    // collections.
    for (MTrack* track : tracks_)
        track->finishChase(position);
    collectWindow(position, position + getLookAhead(), window_, false);
    return true;
}

void MPlayer::computeCycle(double position, MPlayWindow& window)
{
    window.left = gTransport().getLeftLocator().convertInto(gSecondsDomain);
    window.right = gTransport().getRightLocator().convertInto(gSecondsDomain);
    window.cycleLength = window.right - window.left;
    // A right locator at or before the left one gives no cycle, and neither does a position at or
    // past the right locator: playback from there runs on without wrapping.
    window.cycleActive = window.cycleLength > 0.0 && gTransport().isCycleOn() && position < window.right;
}

// Example with locators 2 and 6 and a stretch from 5 to 12 in the first pass: song time 5 to 6 is
// walked with offset 0, then 2 to 6 with offset 4, then 2 to 4 with offset 8. In global time these
// pieces are 5 to 6, 6 to 10 and 10 to 12, without a gap.
void MPlayer::collectWindow(double from, double to, MPlayWindow& window, bool chase)
{
    Hold hold(lock_);
    // Refreshes the cached event and context used below, so callers need not have done it.
    if (!isPlayTarget())
        return;
    double remaining = to - from;
    MPlayContext context(*playContext_);
    const double offset = window.offset();
    double songFrom = from - offset;
    double songTo = to - offset;
    window.localStart = songFrom;
    MRootSection section(context.getRoot(), false);
    if (window.cycleActive && atOrAfter(songTo, window.right)) {
        walkEvents(playEvent_, context, songFrom, window.right, window, chase);
        remaining -= window.right - songFrom;
        // Counted before the wrap is announced and before the next piece is walked, since both
        // take their offset from this count.
        ++window.cycleCount;
        songTo -= window.cycleLength;
        window.wrapped = true;
        onCycleWrap(window);
        songFrom = window.left;
        // When a stretch ends exactly at the right locator nothing remains, the loop is skipped
        // and wrapped stays true. With locators 2 and 6, collecting 5 to 6 leaves the flag set, so
        // the next stretch, which begins at song time 2, is still treated as one that follows a
        // wrap.
        while (remaining > 0.0) {
            if (atOrAfter(songTo, window.right)) {
                walkEvents(playEvent_, context, window.left, window.right, window, chase);
                ++window.cycleCount;
                remaining -= window.cycleLength;
                songTo -= window.cycleLength;
                onCycleWrap(window);
            } else {
                walkEvents(playEvent_, context, window.left, songTo, window, chase);
                window.wrapped = false;
                break;
            }
        }
    } else {
        walkEvents(playEvent_, context, songFrom, songTo, window, chase);
        window.wrapped = false;
    }
    window.position = to;
}

bool MPlayer::editorSoloSkips(const MContext& context, MEvent* event) const
{
    MDataNode* node = event->getNode();
    MRoot* root = context.getRoot();
    // Events without a node, such as those inside a part may be, are not judged here; solo is a
    // mark on the node.
    if (!node || (options_ & kIgnoresEditorSolo) || !root || !root->isEditorSolo())
        return false;
    return !(node->getStateFlags() & MDataNode::kEditorSolo);
}

bool MPlayer::walkEvents(MEvent* container, const MContext& context, double from, double to, MPlayWindow& window,
                         bool chase)
{
    if (!container)
        return true;
    MPlayContext walkContext(context, container);
    AudibleFilter audible;
    Walk walk(container, &audible);
    if (!walk)
        return true;
    MTrackEvent* enclosingTrack = asTrackEvent(walkContext.getTrackEvent());
    // Only automation tracks are entered by time. Other containers are walked from their first
    // event, so that a part which began long before the stretch and still runs is met.
    if (enclosingTrack && enclosingTrack->isAutomationTrack())
        walk->seekTime(walkContext.globalToLocal(from - kSeekLead));
    MTrack* connection = trackOfContext(walkContext);
    while (MEvent* event = walk->next()) {
        const double start = walkContext.eventStartToGlobal(event);
        // Ending the walk here relies on the events being ordered by start.
        if (!before(start, to))
            break;
        if (MTrackEvent* trackEvent = asTrackEvent(event)) {
            if (acceptsTrack(trackEvent)) {
                // A track event is reported only in the stretch where it begins, but its content
                // is walked in each stretch it is met in.
                if (atOrAfter(start, from))
                    collectTrack(trackEvent, window, walkContext, chase);
                if (trackEvent->getNode())
                    walkEvents(trackEvent, walkContext, from, to, window, chase);
            }
            // Outside the test above: automation is walked even for a track this player does not
            // accept, because the automation's own events are tested separately.
            if (trackEvent->getAutomation())
                walkAutomation(trackEvent, walkContext, from, to, window, chase);
            continue;
        }
        if (editorSoloSkips(walkContext, event))
            continue;
        const double end = walkContext.eventEndToGlobal(event);
        if (event->isPartEvent()) {
            if (end > from && start < to && event->getNode() &&
                (!window.restriction || window.restriction == connection))
                playPart(event, walkContext, from, to, window, chase);
            continue;
        }
        // The tolerance keeps events without length: one at 2.0 also ends at 2.0, which a plain
        // comparison with a stretch start of 2.0 would drop.
        if (!(end > from - kTolerance))
            continue;
        // An event that began earlier was produced with an earlier stretch. A chase wants it all
        // the same, and so does the stretch after a wrap, where it must sound again from the left
        // locator.
        if (!chase && before(start, from) && !(window.cycleActive && window.wrapped))
            continue;
        if (window.restriction && window.restriction != connection)
            continue;
        // The walk has already stepped past the event, so its current one is the event that
        // follows.
        playEvent(event, walk->current(), walkContext, from, to, window, chase);
    }
    return true;
}

void MPlayer::walkAutomation(MEvent* trackEvent, const MContext& context, double from, double to,
                             MPlayWindow& window, bool chase)
{
    MDataNode* automation = reinterpret_cast<MDataNode*>(static_cast<MTrackEvent*>(trackEvent)->getAutomation());
    MAccessor* accessor = automation->createAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (!event->isAudible())
            continue;
        // Leaves the loop rather than the method, so that the accessor is still released.
        if (!acceptsTrack(event))
            break;
        if (atOrAfter(context.eventStartToGlobal(event), from))
            collectTrack(event, window, context, chase);
        if (event->getNode())
            walkEvents(event, context, from, to, window, chase);
    }
    accessor->release();
}

bool MPlayer::playEvent(MEvent* event, MEvent* following, const MContext& context, double, double,
                        MPlayWindow& window, bool chase)
{
    PEvent* p = createPlaybackEvent(context, event);
    if (!p)
        return false;
    p->setChase(chase ? 1 : 0);
    p->setOrigin(trackOfContext(context));
    p->setFlag(PEvent::kFollowedFlag, following != nullptr);
    if (window.cycleActive) {
        // The first pass may begin before the left locator, so fronts are cut only from the second
        // pass on. With locators 2 and 6, an event from 1 to 7 becomes 2 to 6 there, and the
        // offset of 4 then puts it at 6 to 10.
        if (window.cycleCount != 0 && p->getEnd() > window.left && p->getTime() < window.left)
            p->trimStart(window.left - p->getTime());
        if (p->getEnd() > window.right)
            p->trimEnd(p->getEnd() - window.right);
    }
    // Must come after the trims, which compare with locators in song time.
    p->setTime(p->getTime() + window.offset());
    emitEvent(window, context, p);
    p->release();
    return true;
}

// Works in two loops over one walk. The first deals with events that begin before the stretch,
// replaying those that hang over the left locator or passing over them; the second plays those
// that begin inside the stretch. Events are cut to the part's bounds unless the track does not
// clip.
bool MPlayer::playPart(MEvent* part, const MContext& context, double from, double to, MPlayWindow& window,
                       bool chase)
{
    MPlayContext partContext(context, part);
    const double partStart = context.eventStartToGlobal(part);
    const double partEnd = context.eventEndToGlobal(part);
    MTrackEvent* trackEvent = asTrackEvent(context.getTrackEvent());
    const bool noClip = trackEvent && (trackEvent->getTrackFlags() & MTrackEvent::kNoClip);
    AudibleFilter audible;
    Walk walk(part, &audible);
    if (!walk)
        return true;
    const bool atWrap = window.cycleActive && window.wrapped;
    const bool chasesAtWrap = part->isPartEvent() && static_cast<MPartEvent*>(part)->chasesAtCycleWrap();
    // Only a part that chases at the wrap replays, at a wrap, what still sounds at the left
    // locator; any other walk seeks to the stretch start and passes over what began before.
    const bool replaysHanging = atWrap && chasesAtWrap;
    if (!replaysHanging)
        walk->seekTime(partContext.globalToLocal(from - kSeekLead));
    const double offset = window.offset();

    // Looks at the event without stepping on, so the first one that belongs to the stretch is left
    // for the second loop.
    while (MEvent* event = walk->current()) {
        double start = partContext.eventStartToGlobal(event);
        if (start < partStart) {
            if (!noClip) {
                // An event that begins before its part counts as beginning with it. If the part
                // starts inside the stretch, the event therefore goes to the second loop, which
                // cuts its front.
                start = partStart;
            } else if (std::fabs(start - partStart) > kTolerance) {
                walk->next();
                continue;
            }
        }
        if (!before(start, from))
            break;
        walk->next();
        if (!replaysHanging)
            continue;
        MEvent* following = walk->current();
        const double end = partContext.eventEndToGlobal(event);
        // Keeps what sounds across the left locator. With the locator at 2, an event from 1 to 3
        // passes; one that ends at 2.00005 is within the tolerance and does not.
        if (!(end >= partStart && start < window.left && end > window.left + kTolerance))
            continue;
        PEvent* p = createPlaybackEvent(partContext, event);
        if (!p)
            continue;
        p->setFlag(PEvent::kFollowedFlag, following != nullptr);
        p->trimStart(window.left - p->getTime());
        // Point events are not cut to the part's bounds.
        if (!event->isPointEvent()) {
            if (p->getTime() < partStart)
                p->trimStart(partStart - p->getTime());
            if (p->getEnd() > partEnd)
                p->trimEnd(p->getEnd() - partEnd);
        }
        p->setChase(chase ? 1 : 0);
        p->setOrigin(part);
        if (p->getEnd() > window.right)
            p->trimEnd(p->getEnd() - window.right);
        p->setTime(p->getTime() + offset);
        emitEvent(window, partContext, p);
        p->release();
    }

    const double delay = partContext.getDelay().convertInto(gSecondsDomain);
    while (MEvent* event = walk->next()) {
        MEvent* following = walk->current();
        const double start = partContext.eventStartToGlobal(event);
        // In a chase, an event that begins before the stretch end has to pass isChased(0). If its
        // part is over by then, it has to pass isChased(1) as well.
        if (chase) {
            if (partEnd < to && !event->isChased(1))
                continue;
            if (start < to && !event->isChased(0))
                continue;
        }
        if (atOrAfter(start, to) || atOrAfter(start, partEnd))
            break;
        if (noClip) {
            // A track that does not clip plays no event begun before the part; a clipping one
            // keeps it as long as it reaches the part's start.
            if (before(start, partStart))
                continue;
        } else if (partContext.eventEndToGlobal(event) < partStart) {
            continue;
        }
        PEvent* p = createPlaybackEvent(partContext, event);
        if (!p)
            continue;
        p->setFlag(PEvent::kFollowedFlag, following != nullptr);
        // Without clipping, an event may ring on past the part's end, though a cycle still cuts it
        // at the right locator.
        if (!noClip && p->getEnd() > partEnd)
            p->trimEnd(p->getEnd() - partEnd);
        if (p->getTime() < partStart + delay)
            p->trimStart(partStart + delay - p->getTime());
        // The front cut can use up more than the event has. With the part at 4.0 and a delay of
        // 0.1, an event from 4.0 to 4.05 loses 0.1 and ends with a negative length; it is released
        // without being emitted. A length of exactly zero still plays.
        if (p->getLength() >= 0.0) {
            if (window.cycleActive && p->getEnd() > window.right)
                p->trimEnd(p->getEnd() - window.right);
            p->setTime(p->getTime() + offset);
            p->setOrigin(part);
            p->setChase(chase ? 1 : 0);
            emitEvent(window, partContext, p);
        }
        p->release();
    }
    return true;
}

void MPlayer::collectTrack(MEvent*, MPlayWindow&, const MContext&, bool) {}

void MPlayer::chaseTrack(MTrack* track, double time)
{
    TickHold tick;
    Hold hold(lock_);
    // Working on a copy leaves the shared window's position and cycle count as they were for the
    // other tracks.
    MPlayWindow copy = window_;
    // Production runs ahead and may have wrapped already; the joining track needs the pass the
    // transport is in.
    if (copy.cycleActive)
        copy.cycleCount = gTransport().getCycleCount();
    copy.restriction = track;
    const double offset = copy.offset();
    double end = time;
    // A running transport moves on during the chase, so the joining point is put half an interval
    // later, 0.125 seconds by default.
    if (gTransport().getPlayState() == TGTransport::kRunning)
        end += getInterval() / 2.0;
    // The chase's notes are cut at the time the track joins.
    copy.locatePosition = end;
    // Starting at the offset means song time 0 of the current pass: with a cycle length of 4 and a
    // count of 2, global 8 is song time 0.
    collectWindow(offset, end, copy, true);
    track->finishChase(end);
    // Closes the gap up to where the other tracks have been produced, so the next shared stretch
    // fits this track too.
    collectWindow(end, window_.position, copy, false);
}

MPlayContext* MPlayer::findTrackContext(MTrack* track)
{
    Hold hold(lock_);
    if (!track || !isPlayTarget())
        return nullptr;
    MRoot* root = track->getRoot();
    if (!root)
        return nullptr;
    MRootSection section(root, false);
    MPlayContext onRoot(root);
    return searchTrack(onRoot, root, track);
}

MPlayContext* MPlayer::searchTrack(const MContext& context, MEvent* container, MTrack* track)
{
    // No filter, so a track is found even when its track event is silent.
    Walk walk(container, nullptr);
    if (!walk)
        return nullptr;
    while (MEvent* event = walk->next()) {
        MTrackEvent* trackEvent = asTrackEvent(event);
        if (!trackEvent)
            continue;
        // Tested before descending, so a matching track event is returned without looking inside
        // it. The search is depth first, and the first match wins.
        if (isOwnTrackKind(trackEvent) && trackEvent->getTrack() == track)
            return new MPlayContext(context, trackEvent);
        MDataNode* node = trackEvent->getNode();
        if (acceptsTrack(trackEvent) && node && node->getEventCount() > 0) {
            MPlayContext inner(context, trackEvent);
            if (MPlayContext* found = searchTrack(inner, trackEvent, track))
                return found;
        }
    }
    return nullptr;
}

// With these base answers only a play event that is the root makes a play target, and walkEvents
// enters no track's content; player kinds override them.
bool MPlayer::acceptsTrack(MEvent*) { return false; }
bool MPlayer::isOwnTrackKind(MEvent*) { return false; }
void MPlayer::onCycleWrap(MPlayWindow& window)
{
    // The window counts the new pass already: its offset places the left locator.
    const double start = window.left + window.offset();
    Hold hold(lock_);
    for (MTrack* track : tracks_)
        track->cycleWrapped(start);
}
// Callers take null to mean that the event makes nothing and go on with the next.
PEvent* MPlayer::createPlaybackEvent(const MContext&, MEvent*) { return nullptr; }

void MPlayer::emitEvent(MPlayWindow&, const MContext& context, PEvent* event)
{
    // A context without a track connection drops the event; the caller releases its reference
    // either way.
    if (MTrack* track = trackOfContext(context))
        track->queuePlaybackEvent(event);
}

// Called on each timer callback for a play target, even when no new stretch was collected.
void MPlayer::afterCollect(MPlayWindow&) {}

void registerPlayerClasses()
{
    registerClass<MPlayContext>(MContext::classRecord(), &createDefaultInstance<MPlayContext>);
    registerClass<MPlayer>(GModel::classRecord(), &createDefaultInstance<MPlayer>);
}

} // namespace lumetra
