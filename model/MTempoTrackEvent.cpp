/*
 * Keeps a tempo map as an ordered list of events and converts between ticks, seconds and tempo.
 * Edits go through a writing accessor; when it is destroyed, it works out the event times again if
 * a changed range is pending, then has the track publish. Publishing copies the events and the
 * rehearsal settings into a new snapshot and, if one number describes the map, packs that number
 * into an atomic word. The main conversions try the word first and fall back to the snapshot,
 * while the ThroughNode variants walk the live node. Stored maps are validated in full before the
 * current events are replaced.
 */
#include "model/MTempoTrackEvent.h"

#include "model/MStoredMapEvents.h"
#include "model/MTrackMapArchiver.h"

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/numeric/NumericHelpers.h"
#include "model/MRoot.h"
#include "model/MTempoOperations.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MTempoCommand.h"
#include "model/MStoredBounds.h"
#include "transport/TInterfaceObject.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TSignatureMap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <ostream>

namespace lumetra {

namespace {

// Positions are in ticks and tempos count quarter notes, so each formula below divides or
// multiplies by this once to pass from one to the other.
constexpr double kTicks = TTempoMap::kTicksPerQuarter;
// From this many events on, a snapshot keeps its positions as a search tree.
constexpr size_t kSearchTreeFrom = 1024;

// The conversion between BPM and seconds per beat is its own inverse, so one function serves both
// ways: 120 BPM gives 0.5 s and 0.5 s gives 120 BPM.
float tempoOf(float secondsPerBeat) { return MTempoEvent::bpmToSecondsPerBeat(secondsPerBeat); }

// A seconds per beat the arithmetic can use: positive, with a finite tempo.
bool isSecondsPerBeat(float spb) { return spb > 0.0f && std::isfinite(spb) && std::isfinite(tempoOf(spb)); }

// The reciprocal is checked too, because a positive finite tempo can still have no finite one: at
// 1e-39 BPM a beat would last longer than a float can hold.
bool isTempo(float bpm) { return bpm > 0.0f && std::isfinite(bpm) && isSecondsPerBeat(MTempoEvent::bpmToSecondsPerBeat(bpm)); }

// The result is a plain value copy, so a snapshot built from such points keeps no link to the live
// events.
MTempoPoint pointOf(const MTempoEvent& event)
{
    return {event.getStart(), event.getTime(), event.getSecondsPerBeat(), event.getType()};
}

// The segment from e to n is a ramp: n ramps and lies at another position. A ramp over
// no distance, and any type but a ramp, converts as a jump.
bool isRamp(const MTempoPoint& e, const MTempoPoint* n)
{
    // Equal positions have to be ruled out here, because rampOf divides by the distance between
    // the two events.
    return n && n->type == MTempoEvent::kRamp && n->position != e.position;
}

// The line of a ramp: the tempo at tick x is c + k * x / kTicks. Since c is extrapolated back to
// tick 0, it may lie far outside the tempos of the segment and can even be negative.
struct Ramp {
    double k; // BPM per quarter note
    double c; // BPM at tick 0 of the line
};

// Requires different positions. Example: 120 BPM at quarter 4 and 140 BPM at quarter 8 give k = 20
// / 4 = 5 and c = 120 - 5 * 4 = 100; at quarter 8 the line yields 100 + 40 = 140 again.
Ramp rampOf(const MTempoPoint& e, const MTempoPoint& n)
{
    const double be = tempoOf(e.secondsPerBeat);
    const double bn = tempoOf(n.secondsPerBeat);
    const double k = kTicks * (bn - be) / (n.position - e.position);
    return {k, be - k * e.position / kTicks};
}

// Seconds at x (at or after e, before n) in the segment that starts at e. The conversions
// are called per event and per block: kept inline, a lookup costs little more than the
// arithmetic.
[[gnu::always_inline]] inline double segmentSeconds(const MTempoPoint& e, const MTempoPoint* n, double x)
{
    if (isRamp(e, n)) {
        const Ramp r = rampOf(e, *n);
        // A ramp between two equal tempos has no slope. The logarithmic form would divide by zero,
        // so the constant tempo c is used.
        if (r.k == 0.0)
            return e.time + (60.0 / r.c) * (x - e.position) / kTicks;
        // The integral of 60 / tempo along the line. Example: a ramp from 120 BPM at quarter 0 to
        // 60 BPM at quarter 4 has k = -15 and c = 120, so it lasts 60 / -15 * (ln 60 - ln 120),
        // about 2.77 s.
        return e.time + (60.0 / r.k) * (std::log(r.k / kTicks * x + r.c) - std::log(r.k / kTicks * e.position + r.c));
    }
    // Without a ramp the tempo of e holds up to the next event: two quarters after e at 0.5 s per
    // beat adds 1 s.
    return e.time + double(e.secondsPerBeat) * (x - e.position) / kTicks;
}

// Ticks at x seconds in the segment that starts at e.
[[gnu::always_inline]] inline double segmentTicks(const MTempoPoint& e, const MTempoPoint* n, double x)
{
    // Must branch exactly as segmentSeconds does, since each formula here is that function's
    // solved for the position; otherwise a round trip would not return to its start.
    if (isRamp(e, n)) {
        const Ramp r = rampOf(e, *n);
        if (r.k == 0.0)
            return e.position + kTicks * r.c * (x - e.time) / 60.0;
        // First finds the tempo reached after the elapsed time, exp(ln(tempo at e) + k * seconds /
        // 60), then turns that tempo back into a position on the line.
        return (std::exp(std::log(r.k / kTicks * e.position + r.c) + r.k * (x - e.time) / 60.0) - r.c) / (r.k / kTicks);
    }
    return e.position + kTicks * (x - e.time) / double(e.secondsPerBeat);
}

// The tempo at x in the segment that starts at e; before e (a position before the first
// event) the first event's tempo holds.
float segmentTempo(const MTempoPoint& e, const MTempoPoint* n, double x)
{
    // The lookup yields the first event for positions before it as well. Without the comparison
    // the ramp would be extended backwards past its start.
    if (isRamp(e, n) && x >= e.position) {
        const Ramp r = rampOf(e, *n);
        return static_cast<float>(r.c + r.k * x / kTicks);
    }
    return tempoOf(e.secondsPerBeat);
}

// The duration of the segment from prev to cur.
double segmentDuration(const MTempoPoint& prev, const MTempoPoint& cur)
{
    // The type of the later event decides how the segment runs, so changing an event's type alters
    // the time of that event and of those after it.
    if (cur.type == MTempoEvent::kRamp) {
        if (cur.position == prev.position)
            return 0.0;
        const Ramp r = rampOf(prev, cur);
        if (r.k == 0.0)
            return (60.0 / r.c) * (cur.position - prev.position) / kTicks;
        // The same integral as in segmentSeconds, taken over the whole segment, so the stored time
        // of cur agrees with the conversion of its position.
        return (60.0 / r.k) * (std::log(r.k / kTicks * cur.position + r.c) - std::log(r.k / kTicks * prev.position + r.c));
    }
    if (cur.type == MTempoEvent::kJump)
        return double(prev.secondsPerBeat) * (cur.position - prev.position) / kTicks;
    return 0.0;
}

double rehearsalSecondsPerBeat(float tempo) { return MTempoEvent::bpmToSecondsPerBeat(tempo); }

// The probe order of the placement by time over m events (m >= 2, x within the times):
// the event whose time equals x (the first probe that meets one) or the last whose time
// is below x.
template <class TimeAt>
int32_t placeByTime(int32_t m, double x, TimeAt timeAt)
{
    // With one event or none there is nothing to search. For none the result is still 0, so
    // callers handle an empty map beforehand.
    if (m <= 1)
        return 0;
    // Times past the last event are settled here, so the halving below only deals with x inside
    // the range.
    if (x > timeAt(m - 1))
        return m - 1;
    int32_t low = 0;
    int32_t high = m - 1;
    int32_t middle = high / 2;
    while (high >= low) {
        // Stops before timeAt(middle - 1) could be asked for index -1.
        if (middle == 0)
            break;
        const double t = timeAt(middle);
        if (x == t)
            break;
        // x lies between two neighbours, and the earlier one is in force. Example with times 0, 1,
        // 2, 3 and x = 1.5: the probe at 1 moves low to 2, the probe at 2 finds 2 > 1.5 and 1 <
        // 1.5, and the result is 1.
        if (t > x && timeAt(middle - 1) < x) {
            --middle;
            break;
        }
        if (t > x)
            high = middle - 1;
        else
            low = middle + 1;
        middle = (high + low) / 2;
    }
    return std::clamp(middle, 0, m - 1);
}

// The event in force at x among the points: the first starting at x, else the last before
// it, else the first. A snapshot of many points is searched through its tree, fewer points
// (which the first cache level holds, so that a branch that guesses right costs nothing)
// by halving; either finds the index std::lower_bound finds.
[[gnu::always_inline]] inline size_t inForce(const MTempoPoint* points, size_t count, const CmSearchTree* tree, double x)
{
    // Small snapshots leave the tree empty and the one-tempo path passes null; both are searched
    // by halving.
    const size_t index = tree && tree->size() != 0 ? tree->lowerBound(x)
                              : size_t(std::lower_bound(points, points + count, x,
                                                        [](const MTempoPoint& p, double value) { return p.position < value; }) -
                                       points);
    // Example with positions 0, 480 and 960: x = 480 finds index 1 exactly, while x = 500 finds
    // index 2 and steps back to 1. If several events share a position, the first of them is taken.
    if (index < count && points[index].position == x)
        return index;
    // Past the last event the index equals count, and stepping back gives the last event. Before
    // the first event there is nothing to step back to, so index 0 stays.
    return index > 0 ? index - 1 : 0;
}

// Null after the last event, which the segment functions take as a tempo that holds without end.
[[gnu::always_inline]] inline const MTempoPoint* following(const MTempoPoint* points, size_t count, size_t index)
{
    return index + 1 < count ? &points[index + 1] : nullptr;
}

// The conversions over a map's points, the snapshot's or the one of a map that a single
// tempo describes: the same arithmetic either way.
[[gnu::always_inline]] inline float tempoAtTicksOver(const MTempoPoint* points, size_t count, const CmSearchTree* tree,
                                                        double ticks)
{
    if (count == 0)
        return TTempoMap::kDefaultTempo;
    // NaN has no place in the order of positions, so it gets the first tempo without a search.
    if (std::isnan(ticks))
        return tempoOf(points[0].secondsPerBeat);
    const size_t e = inForce(points, count, tree, ticks);
    return segmentTempo(points[e], following(points, count, e), ticks);
}

// The points must be in position order with times already worked out, as the result builds on the
// stored time of the event in force. An empty map counts as 0.5 s per quarter.
[[gnu::always_inline]] inline double ticksToSecondsOver(const MTempoPoint* points, size_t count, const CmSearchTree* tree,
                                                           double x)
{
    if (count == 0)
        return x * 0.5 / kTicks;
    if (std::isnan(x))
        return x;
    // Time before zero runs at the first tempo, on a line through tick 0 and 0 s: one quarter
    // before zero at 0.5 s per beat is -0.5 s.
    if (x < 0.0)
        return x * double(points[0].secondsPerBeat) / kTicks;
    const size_t e = inForce(points, count, tree, x);
    return segmentSeconds(points[e], following(points, count, e), x);
}

// Takes no search tree, because the tree is built over positions and this lookup goes by time.
[[gnu::always_inline]] inline double secondsToTicksOver(const MTempoPoint* points, size_t count, double x)
{
    if (count == 0)
        return kTicks * x / 0.5;
    if (std::isnan(x))
        return x;
    // Zero is included here, so 0 s gives tick 0 without a search even if several events have the
    // time 0.
    if (x <= 0.0)
        return kTicks * x / double(points[0].secondsPerBeat);
    const auto e = size_t(placeByTime(static_cast<int32_t>(count), x, [points](int32_t i) { return points[i].time; }));
    return segmentTicks(points[e], following(points, count, e), x);
}

// A map that one number describes, as one word: its kind in the high half, the number's
// bits in the low. Zero is none.
enum LinearKind : uint32_t { kNotLinear = 0, kOneTempo = 1, kRehearsal = 2 };

// The unpacked word. What value means depends on kind: seconds per beat for kOneTempo, BPM for
// kRehearsal.
struct LinearMap {
    uint32_t kind;
    float value;
};

// The number's bits are stored unchanged, so unpacking returns exactly the same float. Kind and
// number travel in one word, and a reader can't get the kind of one map with the number of
// another.
uint64_t packLinear(LinearKind kind, float value) { return uint64_t{kind} << 32 | std::bit_cast<uint32_t>(value); }

// The cast to 32 bits drops the kind and leaves the bits of the number.
[[gnu::always_inline]] inline LinearMap unpackLinear(uint64_t word)
{
    return {uint32_t(word >> 32), std::bit_cast<float>(uint32_t(word))};
}

// The one tempo event of such a map: at 0 ticks and 0 s, as the word stands for no other.
[[gnu::always_inline]] inline MTempoPoint onlyPoint(float secondsPerBeat)
{
    return {0.0, 0.0, secondsPerBeat, MTempoEvent::kJump};
}

// A plain comparison would also accept -0.0. The word can't record the sign and onlyPoint rebuilds
// the event at +0.0, so a negative zero must go through the snapshot to keep its exact result.
bool isPositiveZero(double value) { return value == 0.0 && !std::signbit(value); }

// The reference is valid only as long as the reader lives. A record must have been published
// before, which is why the track's constructors publish even an empty map.
const MTempoSnapshot& snapshotOf(const FPublished::Reader& reader)
{
    return static_cast<const MTempoSnapshot&>(*reader.get());
}

} // namespace

// --- MTempoEvent ---------------------------------------------------------------------------

MTempoEvent::MTempoEvent(double position, float bpm, int32_t type)
    : secondsPerBeat_(bpmToSecondsPerBeat(bpm)), position_(position), type_(type)
{
}

// The base is built afresh, so only the four tempo fields are taken over. Whatever the base class
// holds for the source, flags included, has to be set again on the copy.
MTempoEvent::MTempoEvent(const MTempoEvent& other)
    : MEvent(), secondsPerBeat_(other.secondsPerBeat_), time_(other.time_), position_(other.position_),
      type_(other.type_)
{
}

std::ostream& MTempoEvent::printOn(std::ostream& out) const
{
    return out << "MTempoEvent " << position_ << " " << getTempo() << " BPM type " << type_ << " at " << time_
               << " s\n";
}

// The key is the tempo in hundredths of a BPM, rounded: 120.5 BPM gives 12050.
int32_t MTempoEvent::getKey() const
{
    const double key = 100.0 * getTempo() + 0.5;
    // A product too large for the integer gives the largest key; casting it directly would be
    // undefined. NaN fails the comparison and ends up there too.
    return key < 2147483647.0 ? static_cast<int32_t>(key) : INT32_MAX;
}

// The reverse of getKey, with a floor of 1 BPM: the key 50 would mean 0.5 BPM and becomes 1. The
// floor also keeps zero and negative keys away from the reciprocal.
void MTempoEvent::setKey(int32_t value)
{
    double bpm = value / 100.0;
    if (bpm < 1.0)
        bpm = 1.0;
    secondsPerBeat_ = bpmToSecondsPerBeat(static_cast<float>(bpm));
}

bool MTempoEvent::saveAttributes(FAttributes& attributes)
{
    attributes.setFloat("TempoSPB", secondsPerBeat_);
    attributes.setFloat("Time", time_);
    attributes.setFloat("PPQ", position_);
    attributes.setInt("Func", type_);
    return true;
}

// An attribute that is absent leaves its field as it was. The values aren't checked here; the
// track does that when it takes the events over.
bool MTempoEvent::loadAttributes(FAttributes& attributes)
{
    float spb;
    if (attributes.getFloat("TempoSPB", spb))
        secondsPerBeat_ = spb;
    attributes.getDouble("Time", time_);
    attributes.getDouble("PPQ", position_);
    int64_t type;
    // The wide value is clamped before it is narrowed, so an out-of-range type can't wrap round
    // into a valid one.
    if (attributes.getInt64("Func", type))
        type_ = static_cast<int32_t>(std::clamp<int64_t>(type, INT32_MIN, INT32_MAX));
    return true;
}

// --- MTempoTrackNode and its accessor ------------------------------------------------------

MAccessor* MTempoTrackNode::createAccessor(int32_t mode) { return new MTempoTrackAccessor(this, mode); }

// Remembers the modification count at opening, so that the destructor can recognize an edit even
// when no changed range is pending. The node may be null.
MTempoTrackAccessor::MTempoTrackAccessor(MTempoTrackNode* node, int32_t mode)
    : MArrayAccessor(node, mode), modifications_(node ? node->getModificationCount() : 0)
{
}

// This is where an edit takes effect for the readers, so a writing accessor must be destroyed or
// released before the conversions show the change. A reading accessor leaves without doing
// anything.
MTempoTrackAccessor::~MTempoTrackAccessor()
{
    auto* node = static_cast<MTempoTrackNode*>(getNode());
    if (!node || !isWriting())
        return;
    double start, end;
    const bool pending = node->getChangedRange(start, end);
    // Must come before publishing, since the snapshot copies the times of the events.
    if (pending)
        recalculateTimes();
    // The track pointer is null once the track has been destroyed, and then there is nobody to
    // publish for.
    if (pending || node->getModificationCount() != modifications_)
        if (MTempoTrackEvent* track = node->getTrack())
            track->publishSnapshot();
}

// The rest of the code casts the node's events to MTempoEvent without checking, so other types are
// turned away here. Non-finite positions would break the search order. After false the caller
// still holds its reference and has to release it.
bool MTempoTrackAccessor::insert(MEvent* event)
{
    if (!dynamic_cast<MTempoEvent*>(event) || !std::isfinite(event->getStart()))
        return false;
    return MArrayAccessor::insert(event);
}

// Works from front to back, because each time builds on the one just set. Example: events at
// quarters 0, 4 and 6 with 0.5, 1.0 and 0.5 s per beat, all jumps, get the times 0, 2 and 4 s. The
// events must already be in position order.
void MTempoTrackAccessor::recalculateTimes()
{
    MArrayNode* node = getNode();
    if (!node)
        return;
    auto* prev = static_cast<MTempoEvent*>(node->getEvents().firstEvent());
    // The map starts at 0 s whatever time its first event was given.
    if (prev)
        prev->setTime(0.0);
    for (auto* cur = prev ? static_cast<MTempoEvent*>(prev->nextEvent()) : nullptr; cur;
         prev = cur, cur = static_cast<MTempoEvent*>(cur->nextEvent()))
        cur->setTime(prev->getTime() + segmentDuration(pointOf(*prev), pointOf(*cur)));
}

// --- MTempoTrackEvent ----------------------------------------------------------------------

MTempoTrackEvent::MTempoTrackEvent()
{
    auto* node = new MTempoTrackNode;
    // The back pointer lets a writing accessor, which knows only the node, find the track that has
    // to publish.
    node->track_ = this;
    setNode(node);
    // Drops the reference from creation; the track holds the node through setNode.
    node->release();
    setTrackFlags(getTrackFlags() | kMasterTrack);
    setCopyable(false);
    publishSnapshot();
}

// The result holds one event at tick 0 that can't be removed or moved, so the map has a tempo from
// its start. An unusable bpm is replaced by the default. The accessor's destructor publishes the
// map when the body ends.
MTempoTrackEvent::MTempoTrackEvent(float bpm) : MTempoTrackEvent()
{
    MTempoTrackAccessor accessor(getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
    auto* first = new MTempoEvent(0.0, isTempo(bpm) ? bpm : kDefaultTempo, MTempoEvent::kJump);
    first->setRemovable(false);
    first->setFlag(kPositionLocked, true);
    accessor.insert(first);
}

MTempoTrackEvent::MTempoTrackEvent(const MTempoTrackEvent& other)
    : MTrackEvent(other), TTempoMap(), rehearsalTempo_(other.rehearsalTempo_), rehearsalMode_(other.rehearsalMode_)
{
    auto* node = static_cast<MTempoTrackNode*>(other.getTempoNode()->clone());
    // The clone has to point to this track; otherwise edits of the copy would not be published
    // here.
    node->track_ = this;
    setNode(node);
    node->release();
    setFlags(other.getFlags());
    // Cloning brings the events in without a writing accessor, so nothing else would publish them.
    publishSnapshot();
}

// An accessor or a command may still hold the node after the track is gone. Clearing the pointer
// keeps a later accessor from publishing into a destroyed track.
MTempoTrackEvent::~MTempoTrackEvent()
{
    if (MTempoTrackNode* node = getTempoNode())
        node->track_ = nullptr;
}

int32_t MTempoTrackEvent::faceQuery(const uint8_t* iid, void** object)
{
    return queryObjectFace<TTempoMap>(this, static_cast<MEvent&>(*this), iid, object);
}

// The interface shares the reference count of the event object, so a reference taken through
// either one keeps the whole track alive.
uint32_t MTempoTrackEvent::faceAddRef() { return addObjectFaceRef(static_cast<MEvent&>(*this)); }
uint32_t MTempoTrackEvent::faceRelease() { return releaseObjectFace(static_cast<MEvent&>(*this)); }

// The node's time domain needs both this tempo map and the root's signature map. Without a root or
// without a signature map it falls back to a default domain.
void MTempoTrackEvent::setRoot(MRoot* root)
{
    if (MDataNode* node = getNode()) {
        TSignatureMap* signature = root ? root->getSignatureMap() : nullptr;
        node->setDomain(signature ? TTimeDomain(this, signature) : TTimeDomain());
    }
    MTrackEvent::setRoot(root);
}

// Reads the live node and the rehearsal fields directly, so it belongs to the editing side; the
// conversions see only what it publishes. The record is filled completely before it is published
// and isn't written afterwards.
void MTempoTrackEvent::publishSnapshot()
{
    auto* snapshot = new MTempoSnapshot;
    if (MTempoTrackNode* node = getTempoNode()) {
        const MEventArray& events = node->getEvents();
        snapshot->points.reserve(static_cast<size_t>(events.getCount()));
        for (int32_t i = 0; i < events.getCount(); ++i)
            snapshot->points.push_back(pointOf(*static_cast<MTempoEvent*>(events.eventAt(i))));
        const std::vector<MTempoPoint>& points = snapshot->points;
        if (points.size() >= kSearchTreeFrom)
            snapshot->positions = CmSearchTree(points.size(), [&points](size_t i) { return points[i].position; });
    }
    snapshot->rehearsalTempo = rehearsalTempo_;
    snapshot->rehearsalMode = rehearsalMode_;
    // Rehearsal takes precedence over the events. One event at +0 ticks and +0 s with 120 BPM
    // becomes kOneTempo with 0.5; two events, or one elsewhere, leave kNotLinear and send readers
    // to the record.
    uint64_t linear = packLinear(kNotLinear, 0.0f);
    if (rehearsalMode_)
        linear = packLinear(kRehearsal, rehearsalTempo_);
    else if (const auto& points = snapshot->points;
             points.size() == 1 && isPositiveZero(points[0].position) && isPositiveZero(points[0].time))
        linear = packLinear(kOneTempo, points[0].secondsPerBeat);
    snapshot_.publish(snapshot);
    // The word holds the whole map, so a reader needs nothing else it could see half made.
    linear_.store(linear, std::memory_order_relaxed);
}

namespace {

// The conversions through the published record, kept out of line so that the word's path
// stays a leaf without a frame.
[[gnu::noinline]] float tempoAtTicksInRecord(const FPublished& published, double ticks)
{
    const FPublished::Reader reader(published);
    const MTempoSnapshot& s = snapshotOf(reader);
    if (s.rehearsalMode)
        return s.rehearsalTempo;
    return tempoAtTicksOver(s.points.data(), s.points.size(), &s.positions, ticks);
}

[[gnu::noinline]] double ticksToSecondsInRecord(const FPublished& published, double x)
{
    const FPublished::Reader reader(published);
    const MTempoSnapshot& s = snapshotOf(reader);
    if (s.rehearsalMode)
        return x * rehearsalSecondsPerBeat(s.rehearsalTempo) / kTicks;
    return ticksToSecondsOver(s.points.data(), s.points.size(), &s.positions, x);
}

[[gnu::noinline]] double secondsToTicksInRecord(const FPublished& published, double x)
{
    const FPublished::Reader reader(published);
    const MTempoSnapshot& s = snapshotOf(reader);
    if (s.rehearsalMode)
        return kTicks * x / rehearsalSecondsPerBeat(s.rehearsalTempo);
    // The rehearsal case has been dealt with above, so the stored times are only consulted for the
    // real map.
    return secondsToTicksOver(s.points.data(), s.points.size(), x);
}

} // namespace

// A map of one tempo (or in rehearsal) is read from its word: no hold on a record.

float MTempoTrackEvent::getTempoAtTicks(double ticks) const
{
    if (const LinearMap linear = unpackLinear(linear_.load(std::memory_order_relaxed)); linear.kind != kNotLinear) {
        if (linear.kind == kRehearsal)
            return linear.value;
        const MTempoPoint only = onlyPoint(linear.value);
        return tempoAtTicksOver(&only, 1, nullptr, ticks);
    }
    return tempoAtTicksInRecord(snapshot_, ticks);
}

float MTempoTrackEvent::getTempoAtSeconds(double seconds) const
{
    if (const LinearMap linear = unpackLinear(linear_.load(std::memory_order_relaxed)); linear.kind != kNotLinear) {
        if (linear.kind == kRehearsal)
            return linear.value;
        const MTempoPoint only = onlyPoint(linear.value);
        // Seconds become ticks first, as the tempo is defined over positions.
        return tempoAtTicksOver(&only, 1, nullptr, secondsToTicksOver(&only, 1, seconds));
    }
    const FPublished::Reader reader(snapshot_);
    const MTempoSnapshot& s = snapshotOf(reader);
    if (s.rehearsalMode)
        return s.rehearsalTempo;
    return getTempoAtTicks(secondsToTicks(seconds));
}

double MTempoTrackEvent::ticksToSeconds(double x) const
{
    if (const LinearMap linear = unpackLinear(linear_.load(std::memory_order_relaxed)); linear.kind != kNotLinear) {
        if (linear.kind == kRehearsal)
            return x * rehearsalSecondsPerBeat(linear.value) / kTicks;
        const MTempoPoint only = onlyPoint(linear.value);
        return ticksToSecondsOver(&only, 1, nullptr, x);
    }
    return ticksToSecondsInRecord(snapshot_, x);
}

double MTempoTrackEvent::secondsToTicks(double x) const
{
    if (const LinearMap linear = unpackLinear(linear_.load(std::memory_order_relaxed)); linear.kind != kNotLinear) {
        if (linear.kind == kRehearsal)
            return kTicks * x / rehearsalSecondsPerBeat(linear.value);
        const MTempoPoint only = onlyPoint(linear.value);
        return secondsToTicksOver(&only, 1, x);
    }
    return secondsToTicksInRecord(snapshot_, x);
}

// Answers from the node's current events and the rehearsal fields, not from the published record,
// so it doesn't depend on a snapshot having been made. It follows the same rules as
// tempoAtTicksOver.
float MTempoTrackEvent::getTempoAtTicksThroughNode(double ticks) const
{
    if (rehearsalMode_)
        return rehearsalTempo_;
    MTempoTrackAccessor accessor(getTempoNode(), MAccessor::kRead);
    if (accessor.isDone())
        return kDefaultTempo;
    if (std::isnan(ticks))
        return static_cast<MTempoEvent*>(accessor.current())->getTempo();
    accessor.seekTime(ticks);
    // The calls must stay in this order: next() returns the event in force and moves on, so that
    // current() is then the event after it, or null at the end.
    auto* e = static_cast<MTempoEvent*>(accessor.next());
    auto* n = static_cast<MTempoEvent*>(accessor.current());
    const MTempoPoint after = n ? pointOf(*n) : MTempoPoint{};
    return segmentTempo(pointOf(*e), n ? &after : nullptr, ticks);
}

double MTempoTrackEvent::ticksToSecondsThroughNode(double x) const
{
    if (rehearsalMode_)
        return x * rehearsalSecondsPerBeat(rehearsalTempo_) / kTicks;
    MTempoTrackAccessor accessor(getTempoNode(), MTempoTrackAccessor::kReadUnlocked);
    if (accessor.isDone())
        return x * 0.5 / kTicks;
    // The checks come in the same order as in ticksToSecondsOver: empty map, NaN, before zero.
    // Both routes have to change together to keep giving the same answer.
    if (std::isnan(x))
        return x;
    if (x < 0.0)
        return x * double(static_cast<MTempoEvent*>(accessor.current())->getSecondsPerBeat()) / kTicks;
    accessor.seekTime(x);
    auto* e = static_cast<MTempoEvent*>(accessor.next());
    auto* n = static_cast<MTempoEvent*>(accessor.current());
    const MTempoPoint after = n ? pointOf(*n) : MTempoPoint{};
    return segmentSeconds(pointOf(*e), n ? &after : nullptr, x);
}

double MTempoTrackEvent::secondsToTicksThroughNode(double x) const
{
    if (rehearsalMode_)
        return kTicks * x / rehearsalSecondsPerBeat(rehearsalTempo_);
    MTempoTrackAccessor accessor(getTempoNode(), MTempoTrackAccessor::kReadUnlocked);
    if (accessor.isDone())
        return kTicks * x / 0.5;
    if (std::isnan(x))
        return x;
    if (x <= 0.0)
        return kTicks * x / double(static_cast<MTempoEvent*>(accessor.current())->getSecondsPerBeat());
    // Goes by the times stored in the events, so these must have been worked out since the last
    // edit.
    accessor.setPosition(placeByTime(accessor.count(), x, [&accessor](int32_t i) {
        return static_cast<MTempoEvent*>(accessor.at(i))->getTime();
    }));
    auto* e = static_cast<MTempoEvent*>(accessor.next());
    auto* n = static_cast<MTempoEvent*>(accessor.current());
    const MTempoPoint after = n ? pointOf(*n) : MTempoPoint{};
    return segmentTicks(pointOf(*e), n ? &after : nullptr, x);
}

// Publishes before the node is marked as changed, so whoever reacts to the mark already gets the
// new rehearsal values from the conversions.
void MTempoTrackEvent::rehearsalChanged()
{
    publishSnapshot();
    if (MTempoTrackNode* node = getTempoNode()) {
        node->setChangeFlags(kChangedRehearsal);
        node->deferChanged(1);
    }
}

void MTempoTrackEvent::setRehearsalTempo(float bpm)
{
    // A tempo the conversions cannot divide by is refused.
    if (bpm == rehearsalTempo_ || !isTempo(bpm))
        return;
    // The tempo is kept and published even with the mode off, but the conversions use it only once
    // the mode is on.
    rehearsalTempo_ = bpm;
    rehearsalChanged();
}

void MTempoTrackEvent::setRehearsalMode(bool on)
{
    // Setting the same mode again publishes nothing and marks no change.
    if (on == rehearsalMode_)
        return;
    rehearsalMode_ = on;
    rehearsalChanged();
}

// Both are asked, because a rehearsal change sets a change flag without touching any event. The
// range itself is not needed here.
bool MTempoTrackEvent::hasPendingChanges() const
{
    MTempoTrackNode* node = getTempoNode();
    double start, end;
    return node && (node->getChangedRange(start, end) || node->hasChangeFlags());
}

// Counts events, not different tempos: two events with the same tempo count as a change. Rehearsal
// mode makes no difference.
bool MTempoTrackEvent::hasTempoChanges() const
{
    const FPublished::Reader reader(snapshot_);
    return snapshotOf(reader).points.size() > 1;
}

int32_t MTempoTrackEvent::countTempoEvents() const
{
    const FPublished::Reader reader(snapshot_);
    return int32_t(snapshotOf(reader).points.size());
}

// Reports the stored event even in rehearsal mode. With an index out of range it returns false and
// leaves both outputs untouched.
bool MTempoTrackEvent::getTempoEvent(int32_t index, double& ticks, float& bpm) const
{
    const FPublished::Reader reader(snapshot_);
    const auto& points = snapshotOf(reader).points;
    if (index < 0 || size_t(index) >= points.size())
        return false;
    ticks = points[size_t(index)].position;
    bpm = MTempoEvent::bpmToSecondsPerBeat(points[size_t(index)].secondsPerBeat);
    return true;
}

// Takes over the caller's references: an event goes into the node or is released here, so the
// caller must not release it again. The sort is stable, so events at the same position keep their
// stored order, on which jumps at one place depend.
bool MTempoTrackEvent::replaceEvents(std::vector<MTempoEvent*>& events)
{
    // The searches need position order; the event in effect at 0 is the track's start,
    // whatever position was stored for it, and the stored times are worked out again.
    std::stable_sort(events.begin(), events.end(),
                     [](const MTempoEvent* a, const MTempoEvent* b) { return a->getStart() < b->getStart(); });
    keepFromZero(events, [](const MTempoEvent* event) { return event->getStart(); },
                 [](MTempoEvent* first) {
                     // Gives the first event the same properties as in a newly built map: at tick
                     // 0, not removable and locked in position.
                     first->setStart(0.0);
                     first->setRemovable(false);
                     first->setFlag(kPositionLocked, true);
                 });
    MTempoTrackAccessor accessor(getTempoNode(), MTempoTrackAccessor::kWriteUnlocked);
    accessor.removeAll();
    for (MTempoEvent* event : events)
        if (!accessor.insert(event))
            event->release();
    // Replaces the times that came with the events, so a stored time can't contradict the tempos.
    accessor.recalculateTimes();
    return true;
}

// Writes the event count, then for each event seconds per beat, time, position and type, which
// take 4 + 8 + 8 + 2 = 22 bytes, then the rehearsal settings. read() expects exactly this order.
bool MTempoTrackEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    MTempoTrackNode* node = getTempoNode();
    if (!stream || !node)
        return false;
    MTempoTrackAccessor accessor(node, MAccessor::kRead);
    if (!stream->writeInt32(accessor.count()))
        return false;
    while (MEvent* event = accessor.next()) {
        auto* tempo = static_cast<MTempoEvent*>(event);
        // The type is stored in 16 bits; clamping keeps a larger value from wrapping round into
        // another type.
        if (!stream->writeFloat(tempo->getSecondsPerBeat()) || !stream->writeDouble(tempo->getTime()) ||
            !stream->writeDouble(tempo->getStart()) ||
            !stream->writeInt16(static_cast<int16_t>(std::clamp<int32_t>(tempo->getType(), INT16_MIN, INT16_MAX))))
            return false;
    }
    return stream->writeFloat(rehearsalTempo_) && stream->writeBool(rehearsalMode_) &&
           archive.getError() == kArchiveNoError;
}

// Parses and checks into local variables first, so truncated or unusable data is refused before
// the current map has been touched. A count below 1 is refused, as a map needs a first event.
bool MTempoTrackEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !getTempoNode() || !stream->readInt32(count) || count < 1)
        return false;
    const int64_t remaining = remainingBytes(stream);
    // Refuses a count that the rest of the stream can't hold before anything is reserved for it.
    // The product is formed in 64 bits, since a large count would overflow 32. A negative
    // remainder skips the check.
    if (remaining >= 0 && int64_t{count} * kStoredEventSize > remaining)
        return false;
    struct Stored {
        float spb;
        double time;
        double position;
        int16_t type;
    };
    std::vector<Stored> stored;
    // The reservation is capped, because the length check may have been skipped; beyond 4096
    // events the vector grows as they are really read.
    stored.reserve(static_cast<size_t>(std::min(count, 4096)));
    for (int32_t i = 0; i < count; ++i) {
        Stored s{};
        if (!stream->readFloat(s.spb) || !stream->readDouble(s.time) || !stream->readDouble(s.position) ||
            !stream->readInt16(s.type))
            return false;
        if (!isSecondsPerBeat(s.spb) || !std::isfinite(s.position))
            return false;
        stored.push_back(s);
    }
    float rehearsalTempo = rehearsalTempo_;
    bool rehearsalMode = rehearsalMode_;
    // Class version 0 ends after the events, so the rehearsal settings the track already has stay
    // in force.
    if (archive.getClassVersion() >= 1) {
        if (!stream->readFloat(rehearsalTempo) || !stream->readBool(rehearsalMode) || !isTempo(rehearsalTempo))
            return false;
    }
    std::vector<MTempoEvent*> events;
    events.reserve(stored.size());
    for (const Stored& s : stored) {
        auto* event = new MTempoEvent;
        event->setSecondsPerBeat(s.spb);
        event->setTime(s.time);
        event->setStart(s.position);
        event->setType(s.type);
        events.push_back(event);
    }
    // Set before the events are replaced, because the accessor in replaceEvents publishes when it
    // closes and would otherwise publish the new events with the old settings.
    rehearsalTempo_ = rehearsalTempo;
    rehearsalMode_ = rehearsalMode;
    replaceEvents(events);
    publishSnapshot();
    return archive.getError() == kArchiveNoError;
}

bool MTempoTrackEvent::saveAttributes(FAttributes& attributes)
{
    MTempoTrackAccessor accessor(getTempoNode(), MAccessor::kRead);
    while (MEvent* event = accessor.next())
        attributes.appendObject("TempoEvent", event);
    attributes.setFloat("RehearsalTempo", rehearsalTempo_);
    attributes.setInt("RehearsalMode", rehearsalMode_ ? 1 : 0);
    return true;
}

// Collects copies of the events and checks everything before the track changes. On refusal the
// previous map stays as it is.
bool MTempoTrackEvent::loadAttributes(FAttributes& attributes)
{
    if (!getTempoNode())
        return false;
    // The linked-list form hands over its references; the object-list form lends them.
    CmObject* member = attributes.getObject("TempoEvent");
    // Decides who releases the objects the loop receives: those from a linked list belong to this
    // function, the others stay with the attributes.
    const bool handsOver = member && member->isA("CmLinkedList");
    std::vector<MTempoEvent*> events;
    // A damaged event doesn't end the loop, since the objects still to come may have been handed
    // over and need their release.
    bool valid = true;
    while (CmObject* object = attributes.getNextObject("TempoEvent", "MTempoEvent")) {
        auto* stored = static_cast<MTempoEvent*>(object);
        // A copy, so that the tree's event stays where the tree has it.
        if (isSecondsPerBeat(stored->getSecondsPerBeat()) && std::isfinite(stored->getStart()))
            events.push_back(new MTempoEvent(*stored));
        else
            valid = false;
        if (handsOver)
            stored->release();
    }
    float rehearsalTempo = rehearsalTempo_;
    // A missing attribute keeps the present rehearsal tempo; one that is there but unreadable or
    // unusable refuses the whole map.
    if (attributes.contains("RehearsalTempo") && (!attributes.getFloat("RehearsalTempo", rehearsalTempo) || !isTempo(rehearsalTempo)))
        valid = false;
    // A map with no usable tempo event, or with a damaged one, is refused whole.
    if (!valid || events.empty()) {
        // The copies made so far belong to this function and haven't reached the node.
        for (MTempoEvent* event : events)
            event->release();
        return false;
    }
    // Preset with the present mode, which therefore survives when the attribute is absent.
    int64_t mode = rehearsalMode_ ? 1 : 0;
    attributes.getInt64("RehearsalMode", mode);
    rehearsalTempo_ = rehearsalTempo;
    rehearsalMode_ = mode != 0;
    replaceEvents(events);
    publishSnapshot();
    return true;
}

namespace {

// A map created on its own has to answer at once, so it starts with one event at the default
// tempo. The cast goes through TTempoMap to select that interface of the object.
CmUnknownInterface* createStandaloneTempoMap()
{
    return static_cast<CmInterfaceFace*>(static_cast<TTempoMap*>(new MTempoTrackEvent(TTempoMap::kDefaultTempo)));
}

CmUnknownInterface* createTempoMapArchiver() { return new MTrackMapArchiver<MTempoTrackEvent>; }

// Used where an object is created to be filled by loading: without any event, since read() and
// loadAttributes() bring their own first one.
CmObject* createEmptyTempoTrack() { return new MTempoTrackEvent; }

} // namespace

MEventOperations* MTempoTrackEvent::getOperations() const { return &MTempoOperations::instance(); }

// Changes the event at the position or inserts a new one. With a usable root this goes through a
// command; without a root, or with one flagged kOtherLocked, the node is edited directly. With a
// root, false also means that tempo and type already had these values.
bool MTempoTrackEvent::setTempo(double position, float bpm, int32_t type)
{
    MTempoTrackNode* node = getTempoNode();
    if (!node)
        return false;
    MRoot* root = getRoot();
    if (root && root->hasFlag(kOtherLocked))
        root = nullptr;
    // Without a project the accessor edits the map itself.
    auto* accessor = static_cast<MTempoTrackAccessor*>(
        node->createAccessor(root ? int32_t(MAccessor::kRead) : int32_t(MTempoTrackAccessor::kWriteUnlocked)));
    if (!accessor)
        return false;
    auto* nearest = static_cast<MTempoEvent*>(accessor->findNearest(position));
    // With a root the accessor was only needed for the search. It is released now, so that no read
    // access is held while the command runs.
    if (root)
        accessor->release();
    MCommand* command = nullptr;
    // Positions within the tolerance count as the same place, so a rounding difference changes the
    // existing event and doesn't put a second one beside it.
    if (nearest && isNearlyEqual(nearest->getStart(), position, 0.0001)) {
        if (!root) {
            nearest->setSecondsPerBeat(MTempoEvent::bpmToSecondsPerBeat(bpm));
            nearest->setType(type);
            // Reports the change to the node before the accessor is released, as its destructor
            // looks at the pending range to decide whether times must be worked out again.
            node->eventChanged(nearest, false);
            accessor->release();
            return true;
        }
        MCommand* tempo = isNearlyEqual(nearest->getTempo(), bpm, 0.0001)
                              ? nullptr
                              : new MSetTempoCommand(nearest, node, bpm);
        MCommand* kind = nearest->getType() == type ? nullptr : new MTempoTypeCommand(nearest, node, type);
        // When both tempo and type differ, the two changes are bundled and performed as one
        // command under one name.
        if (tempo && kind) {
            auto* macro = new MMacroCommand;
            macro->addCommand(tempo);
            macro->addCommand(kind);
            command = macro;
        } else {
            command = tempo ? tempo : kind;
        }
        if (!command)
            return false;
    } else {
        auto* event = new MTempoEvent(position, bpm, type);
        // Only a placeholder: the time follows from the events before it and is worked out after
        // the insertion.
        event->setTime(0.0);
        if (!root) {
            const bool inserted = accessor->insert(event);
            if (!inserted)
                event->release();
            accessor->release();
            return inserted;
        }
        command = new MInsertCommand(event, node);
    }
    static UTranslatedString setTempoText{"Set Tempo"};
    command->perform(setTempoText.getText(), root);
    // Gives up the reference from creation, as perform() is done with the command at this point.
    command->release();
    return true;
}

// Has to run before tempo tracks are created by class name or through the host's class entries.
// The track is registered with the empty factory, as loading supplies its events.
void registerTempoTrackClasses()
{
    registerClass<MTempoEvent>(MEvent::classRecord(), &createDefaultInstance<MTempoEvent>, MTempoEvent::kStoredVersion);
    registerClass<MTempoTrackNode>(MArrayNode::classRecord(), &createDefaultInstance<MTempoTrackNode>);
    registerClass<MTempoTrackAccessor>(MArrayAccessor::classRecord(), &createDefaultInstance<MTempoTrackAccessor>);
    registerClass<MTempoTrackEvent>(MTrackEvent::classRecord(), &createEmptyTempoTrack, MTempoTrackEvent::kStoredVersion);
    // Older files name the class "TTempoTrack": read as a tempo track, written as one.
    addToClassRegistry(*new FClass("TTempoTrack", nullptr, &createEmptyTempoTrack, 0, MTempoTrackEvent::kStoredVersion));
    FHostClassEntry::registerClass(tempoMapClassId(), &createStandaloneTempoMap);
    FHostClassEntry::registerArchiver(tempoMapClassId(), &createTempoMapArchiver);
}

} // namespace lumetra
