/*
 * Keeps the parts a score is made from, ordered by project track and start, and answers in whole
 * ticks where parts, tracks and events lie. The context holds a reference on each part and on each
 * distinct track. A track's position in that track list is the index the lookups, the selection
 * mask and the iterators share. The event iterator walks one track's parts in that order and
 * yields the events starting in a range, while the staff iterator steps over tracks and the second
 * staff some of them have. Iterators read the context's lists directly, so a new init() calls for
 * a restart().
 */
#include "score/model/ScoreContext.h"

#include "model/MListNode.h"

#include "foundation/containers/CmLinkedList.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MGroupEvent.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "score/model/Score.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// The tracks in the order the project's track collection delivers them; entries that are not track
// events are dropped. No reference is taken on the returned pointers, so the list is only for use
// on the spot.
std::vector<MTrackEvent*> projectTracks(MRoot* root)
{
    std::vector<MTrackEvent*> tracks;
    if (!root || !root->getNode())
        return tracks;
    CmLinkedList list;
    list.setOwnershipMode(CmContainer::Mode(0));
    MGroupEvent::collectTracksOf(root->getNode(), list, true);
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* track = dynamic_cast<MTrackEvent*>(list.at(i)))
            tracks.push_back(track);
    return tracks;
}

} // namespace

int32_t ScoreContext::secondsToTicks(const MContext& context, double seconds)
{
    // Conversions through seconds leave a trace of rounding: a bar line must not fall a
    // tick short of itself.
    const double ticks = context.secondsToPPQ(seconds);
    // Infinity and NaN have no integer form, so they are answered before the cast below.
    if (!std::isfinite(ticks))
        return kScoreEmptyEnd;
    const double whole = std::floor(ticks + 1e-6);
    // Casting a double outside the int32_t range is undefined behaviour, hence the clamp at both
    // ends.
    return whole >= double(INT32_MAX) ? INT32_MAX : whole <= double(INT32_MIN) ? INT32_MIN : int32_t(whole);
}

// A part's start and end are positions inside its parent, so they are converted through a context
// made for the parent node and released again here. On false, `start` and `end` keep the values
// the caller gave them.
bool ScoreContext::partRange(const MContext& part, int32_t& start, int32_t& end)
{
    MEvent* event = part.getEvent();
    if (!event || !event->getParentNode())
        return false;
    MContext* above = MContext::createForNode(event->getParentNode());
    if (!above)
        return false;
    start = secondsToTicks(*above, above->eventStartToGlobal(event));
    end = secondsToTicks(*above, above->eventEndToGlobal(event));
    above->release();
    return true;
}

int32_t ScoreContext::eventStart(const MContext& part, const MEvent* event)
{
    return secondsToTicks(part, part.eventStartToGlobal(event));
}

int32_t ScoreContext::eventEnd(const MContext& part, const MEvent* event)
{
    return secondsToTicks(part, part.eventEndToGlobal(event));
}

ScoreContext::ScoreContext(const std::vector<MContext*>& contexts, void* owner) : owner(owner) { init(contexts); }

ScoreContext::~ScoreContext() { dropAll(); }

// Gives back the references init() took. `current_` is cleared too because it only points into
// `contexts_` and holds no reference of its own.
void ScoreContext::dropAll()
{
    for (MContext* context : contexts_)
        context->release();
    for (MTrackEvent* track : tracks_)
        track->release();
    contexts_.clear();
    tracks_.clear();
    current_ = nullptr;
}

bool ScoreContext::init(const std::vector<MContext*>& given)
{
    std::vector<MContext*> sorted;
    for (MContext* context : given)
        if (context) {
            // Retained before dropAll() releases the old set: a context that is in both sets could
            // otherwise lose its last reference in between.
            context->retain();
            sorted.push_back(context);
        }
    dropAll();
    staffMask[0] = staffMask[1] = staffMask[2] = staffMask[3] = 0;
    MRoot* root = sorted.empty() ? nullptr : sorted.front()->getRoot();
    const std::vector<MTrackEvent*> order = projectTracks(root);
    auto trackPosition = [&](const MContext* context) {
        const auto at = std::find(order.begin(), order.end(), context->getTrackEvent());
        // A track missing from the project's list gets the position past the last one, so its
        // parts sort to the end.
        return at == order.end() ? order.size() : size_t(at - order.begin());
    };
    struct Keyed {
        MContext* context;
        size_t track;
        int32_t start;
        int32_t end;
        bool valid;
    };
    std::vector<Keyed> keyed;
    for (MContext* context : sorted) {
        Keyed k{context, trackPosition(context), 0, 0, false};
        k.valid = partRange(*context, k.start, k.end);
        keyed.push_back(k);
    }
    // Stable, so parts of one track with the same start keep the order they were given in. A part
    // without a valid range sorts with start 0.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.track != b.track ? a.track < b.track : a.start < b.start;
    });
    // The two limits start out reversed so that the first valid part replaces both. With no valid
    // part they stay that way, which marks the range as empty.
    rangeStart = kScoreNoTime;
    rangeEnd = kScoreEmptyEnd;
    for (const Keyed& k : keyed) {
        // The reference taken above passes to `contexts_` here, also for a part without a valid
        // range.
        contexts_.push_back(k.context);
        if (k.valid) {
            rangeStart = std::min(rangeStart, k.start);
            rangeEnd = std::max(rangeEnd, k.end);
        }
        auto* track = static_cast<MTrackEvent*>(k.context->getTrackEvent());
        // The mask has four words of 32 bits, which is where the limit of 128 tracks comes from.
        // Track 37, for example, sets bit 5 of word 1. Parts of a track beyond the limit stay in
        // `contexts_` but have no track index.
        if (track && std::find(tracks_.begin(), tracks_.end(), track) == tracks_.end() && tracks_.size() < 128) {
            const size_t index = tracks_.size();
            staffMask[index / 32] |= 1u << (index % 32);
            track->retain();
            tracks_.push_back(track);
        }
    }
    current_ = contexts_.empty() ? nullptr : contexts_.front();
    return true;
}

MTrackEvent* ScoreContext::trackAt(int16_t index) const
{
    return index >= 0 && size_t(index) < tracks_.size() ? tracks_[size_t(index)] : nullptr;
}

// Answers -1 for a track not in the list and for null, since init() never stores a null track.
int16_t ScoreContext::indexOfTrack(const MEvent* track) const
{
    for (size_t i = 0; i < tracks_.size(); ++i)
        if (tracks_[i] == track)
            return int16_t(i);
    return -1;
}

int16_t ScoreContext::indexOfTrack(const ScEventRef* ref) const
{
    const MContext* context = ref ? contextOf(*ref) : nullptr;
    return context ? indexOfTrack(context->getTrackEvent()) : int16_t(-1);
}

MContext* ScoreContext::contextOf(const ScEventRef& ref) const
{
    // A reference may carry a different context object for the same container, so equal nodes
    // count as a match as well. The null test keeps two missing nodes from matching.
    for (MContext* context : contexts_)
        if (context == ref.getContext() || (context->getNode() && context->getNode() == ref.containerNode()))
            return context;
    return nullptr;
}

int16_t ScoreContext::trackIndexOfContext(const MContext* context) const
{
    return context ? indexOfTrack(context->getTrackEvent()) : int16_t(-1);
}

// Measured afresh from the parts on each call, unlike `rangeStart`, which init() fixes. Answers
// kScoreNoTime when the track has no part with a valid range.
int32_t ScoreContext::firstTickOfTrack(int16_t index) const
{
    int32_t first = kScoreNoTime;
    for (MContext* context : contexts_) {
        int32_t start = 0, end = 0;
        if (trackIndexOfContext(context) == index && partRange(*context, start, end))
            first = std::min(first, start);
    }
    return first;
}

int32_t ScoreContext::lastTickOfTrack(int16_t index) const
{
    int32_t last = kScoreEmptyEnd;
    for (MContext* context : contexts_) {
        int32_t start = 0, end = 0;
        if (trackIndexOfContext(context) == index && partRange(*context, start, end))
            last = std::max(last, end);
    }
    return last;
}

MRoot* ScoreContext::getRoot() const { return contexts_.empty() ? nullptr : contexts_.front()->getRoot(); }

// Merges the selected events of all parts into one tick range and a set of staves. Without a
// selection the result is true with kind kNone, so callers must look at the kind as well.
bool ScoreContext::collectSelection(ScMask& out) const
{
    out.from = kScoreNoTime;
    out.to = kScoreEmptyEnd;
    out.kind = ScMask::kNone;
    out.value1 = out.value2 = 0;
    out.staffMask[0] = out.staffMask[1] = out.staffMask[2] = out.staffMask[3] = 0;
    for (MContext* context : contexts_) {
        MEvent* part = context->getEvent();
        MDataNode* node = context->getNode();
        // A part that has lost its node or its parent ends the collection. `out` may then already
        // hold the selection of the parts before it.
        if (part && (!node || !part->getParentNode()))
            return false;
        if (!node)
            continue;
        int32_t from = kScoreNoTime, to = kScoreEmptyEnd;
        for (int32_t i = 0; i < node->getEventCount(); ++i) {
            MEvent* event = node->getEvent(i);
            if (!event || !event->isSelected())
                continue;
            from = std::min(from, eventStart(*context, event));
            to = std::max(to, eventEnd(*context, event));
        }
        // No selected event lowered `from`, so this part adds neither range nor staff.
        if (from == kScoreNoTime)
            continue;
        // The end can fall before the start, for instance when an event's end has no finite time
        // and comes back as kScoreEmptyEnd. The range is then left open at its end.
        if (to < from)
            to = kScoreNoTime;
        out.from = std::min(out.from, from);
        out.to = std::max(out.to, to);
        out.setStaff(trackIndexOfContext(context));
        out.kind = ScMask::kSelection;
    }
    return true;
}

// ---- ScoreEventIterator

ScoreEventIterator::ScoreEventIterator(ScoreContext* context, int16_t staffIndex, int32_t from, int32_t to)
    : context_(context), staffIndex_(staffIndex), from_(from), to_(to)
{
    restart();
}

ScoreEventIterator::ScoreEventIterator(Score* score, int16_t staffIndex, int32_t from, int32_t to)
    : ScoreEventIterator(score ? score->context : nullptr, staffIndex, from, to)
{
}

bool ScoreEventIterator::partOfStaff(size_t index) const
{
    const MContext* part = context_->contexts()[index];
    // trackAt() answers null for an index out of range; without the first test a part with no
    // track would match it.
    return part->getTrackEvent() && part->getTrackEvent() == context_->trackAt(staffIndex_);
}

void ScoreEventIterator::restart()
{
    part_ = nullptr;
    list_ = nullptr;
    event_ = nullptr;
    eventIndex_ = -1;
    if (context_)
        enterPartsFrom(0);
}

void ScoreEventIterator::next()
{
    if (!isValid())
        return;
    // Moves on before testing, because advanceEvent() begins with `event_` itself and would find
    // the same event again.
    event_ = eventAfter(event_);
    if (!advanceEvent())
        enterPartsFrom(partIndex_ + 1);
}

void ScoreEventIterator::enterPartsFrom(size_t index)
{
    // The first part of the staff's track from there on that overlaps the range and holds an
    // event in it.
    for (partIndex_ = index; partIndex_ < context_->contexts().size(); ++partIndex_) {
        if (!partOfStaff(partIndex_))
            continue;
        part_ = context_->contexts()[partIndex_];
        if (!partOverlaps())
            continue;
        event_ = seekRangeStart();
        if (advanceEvent())
            return;
    }
    part_ = nullptr;
    list_ = nullptr;
    eventIndex_ = -1;
    event_ = nullptr;
}

int32_t ScoreEventIterator::tickOf(MEvent* event) const { return ScoreContext::eventStart(*part_, event); }

// Answers a starting point, not yet a match: advanceEvent() still skips events before the range.
// When the seek finds nothing, the walk begins at the list's first event.
MEvent* ScoreEventIterator::seekRangeStart()
{
    MDataNode* node = part_->getNode();
    list_ = dynamic_cast<MListNode*>(node);
    eventIndex_ = -1;
    if (!list_)
        return eventAfter(nullptr);
    MEvent* event = list_->getEventList().firstEvent();
    if (from_ > 0 && event) {
        MListAccessor seek(list_, MDataNode::kUnlocked);
        // The accessor seeks in the part's local time, so the tick goes to global seconds first
        // and from there to local.
        seek.seekTime(part_->globalToLocal(part_->ppqToSeconds(double(from_))));
        if (MEvent* found = seek.current())
            event = found;
        // The seek comes near the range's start; earlier events that still start in it
        // (equal starts, rounding) are taken back.
        while (MEvent* before = event->previousEvent()) {
            if (tickOf(before) < from_)
                break;
            event = before;
        }
    }
    return event;
}

// In a list the next event follows from `event`. In other nodes `event` is ignored and
// `eventIndex_` is the cursor, so each call moves on; -1 means before the first, and null entries
// are skipped.
MEvent* ScoreEventIterator::eventAfter(MEvent* event)
{
    if (list_)
        return event ? event->nextEvent() : list_->getEventList().firstEvent();
    MDataNode* node = part_ ? part_->getNode() : nullptr;
    while (node && ++eventIndex_ < node->getEventCount())
        if (MEvent* following = node->getEvent(eventIndex_))
            return following;
    return nullptr;
}

bool ScoreEventIterator::advanceEvent()
{
    for (MEvent* event = event_; event; event = eventAfter(event)) {
        const int32_t tick = tickOf(event);
        // The range is half open: with 0 to 1920, an event at 1920 is left out, and so is one that
        // starts earlier and sounds into the range. A negative `from_` lifts both limits.
        if (from_ < 0 || (tick >= from_ && tick < to_)) {
            event_ = event;
            tick_ = tick;
            return true;
        }
        // A list holds its events in start order: none after this one starts in the range.
        if (list_ && tick >= to_)
            break;
    }
    event_ = nullptr;
    eventIndex_ = -1;
    return false;
}

bool ScoreEventIterator::partOverlaps() const
{
    if (from_ < 0)
        return true;
    int32_t start = 0, end = 0;
    if (!ScoreContext::partRange(*part_, start, end))
        return false;
    // Either the part starts inside the range or the range starts inside the part. A part from 960
    // to 2880 meets the range 1920 to 3840 by the second test; one ending at 1920 does not.
    return (start >= from_ && start < to_) || (from_ >= start && from_ < end);
}

// The part walk shares `part_` and `partIndex_` with the event walk, so call restart() before
// going back to next().
MContext* ScoreEventIterator::firstPart()
{
    part_ = nullptr;
    for (partIndex_ = 0; context_ && partIndex_ < context_->contexts().size(); ++partIndex_)
        if (partOfStaff(partIndex_))
            return part_ = context_->contexts()[partIndex_];
    return nullptr;
}

// Continues from wherever `partIndex_` stands, so firstPart() has to come first.
MContext* ScoreEventIterator::nextPart()
{
    while (context_ && ++partIndex_ < context_->contexts().size())
        if (partOfStaff(partIndex_))
            return part_ = context_->contexts()[partIndex_];
    return part_ = nullptr;
}

bool ScoreEventIterator::partRange(int32_t& start, int32_t& end) const
{
    return part_ && ScoreContext::partRange(*part_, start, end);
}

void TrackIndexIterator::init(Score* score) { init(score ? score->context : nullptr); }

// ---- StaffIterator

StaffIterator::StaffIterator(Score* s) : score(s)
{
    init(s ? s->context : nullptr);
    track = context && context->trackCount() > 0 ? 0 : int16_t(-1);
}

bool StaffIterator::selectStaff(int16_t number)
{
    // Each track owns two staff numbers, whether it shows one staff or two: number 5 is the second
    // staff of track 2. Negative numbers need their own test because -1 / 2 is 0.
    const int16_t t = int16_t(number / 2);
    if (!context || number < 0 || t >= context->trackCount())
        return false;
    track = t;
    index = t;
    if (number % 2) {
        lower = 1;
        // For a track with a single staff the answer is false, although the iterator has already
        // moved to that position.
        return score && score->stavesOfTrack(t) > 1;
    }
    lower = 0;
    return true;
}

// Answers the staff it stood on and then steps ahead. If track 0 has two staves and track 1 has
// one, it visits both staves of track 0, then track 1, and `track` becomes -1 to mark the end.
int16_t StaffIterator::nextStaff()
{
    const int16_t number = staffNumber();
    if (number < 0)
        return -1;
    if (lower == 0 && score && score->stavesOfTrack(track) > 1) {
        lower = 1;
    } else {
        lower = 0;
        track = int16_t(track + 1);
        if (!context || track >= context->trackCount())
            track = -1;
    }
    index = track;
    return number;
}

} // namespace lumetra
