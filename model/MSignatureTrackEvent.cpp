/*
 * Keeps the time signatures of a track as a position-ordered event list and converts between ticks
 * and bars. Edits go through the accessor, which shifts later signatures so that the whole bars
 * between two changes keep their number. When a writing accessor that changed something closes,
 * the track rebuilds a table of running bar counts and publishes it. Lookups read that table, or
 * one packed word when the map is a single plain signature at 0, while the ThroughNode variants
 * walk the list under a read accessor. Loading gathers the events first and then swaps them in
 * together.
 */
#include "model/MSignatureTrackEvent.h"

#include "model/MStoredMapEvents.h"
#include "model/MTrackMapArchiver.h"

#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MRoot.h"
#include "model/MTempoOperations.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MTempoCommand.h"
#include "model/MStoredBounds.h"
#include "transport/TInterfaceObject.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TTempoMap.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace lumetra {

namespace {

// Stands in as the next position after the last signature. It is 64-bit so that differences
// against it cannot overflow, and lookups cap their ticks one below it so that the last signature
// still covers them.
constexpr int64_t kNoChange = INT32_MAX;

// Positions and bar numbers are worked out in 64 bits and limited here, so a result past the range
// sticks at its end instead of wrapping round.
int32_t saturate(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The reference belongs to the published record, so callers keep the reader in scope for as long
// as they use it. The track's constructors publish a record, even an empty one, before any lookup
// can run.
const MSignatureSnapshot& snapshotOf(const FPublished::Reader& reader)
{
    return static_cast<const MSignatureSnapshot&>(*reader.get());
}

// The record for x in the bars of the signature at `position` with the given lengths, the
// bars before it and the next change. Inline: the bar lookups are called per event.
[[gnu::always_inline]] inline void fillPosition(int64_t x, int32_t position, int16_t numerator, int16_t denominator, TSignatureLengths lengths,
                  int64_t barsBefore, int64_t next, TBarPosition& out)
{
    if (x < 0) {
        // Bars before position 0 count back from it.
        const int64_t r = (-x) % lengths.bar;
        // The distance from the start of the bar. With a bar of 1920 and a beat of 480, x = -1
        // gives r 1 and off 1919: bar -1, beat 3, tick 479. x = -1920 gives r 0 and is the start
        // of bar -1, not of -2.
        const int64_t off = r != 0 ? lengths.bar - r : 0;
        out.barStart = saturate(x - off);
        out.nextChange = 0;
        out.bar = saturate(-((-x) / lengths.bar) - (off != 0 ? 1 : 0));
        out.beat = static_cast<int32_t>(off / lengths.beat);
        out.tick = static_cast<int32_t>(off % lengths.beat);
    } else {
        // With a signature at 3840, two bars before it, a bar of 1920 and a beat of 480, x = 5000
        // gives d 1160 and b 0: bar 2, beat 2, tick 200, bar start 3840.
        const int64_t d = x - position;
        const int64_t b = d / lengths.bar;
        const int64_t rem = d - b * lengths.bar;
        out.barStart = saturate(x - rem);
        out.nextChange = saturate(next);
        out.bar = saturate(barsBefore + b);
        out.beat = static_cast<int32_t>(rem / lengths.beat);
        out.tick = static_cast<int32_t>(rem % lengths.beat);
    }
    out.signaturePosition = position;
    out.numerator = numerator;
    out.denominator = denominator;
}

// The inverse of fillPosition. With a bar of 1920, a beat of 480 and two bars before a signature
// at 3840, bar 3, beat 1, tick 10 gives 1920 + 3840 + 480 + 10 = 6250. Beat and tick are not
// checked against the bar, so larger values run on into later bars.
int32_t barTicks(TSignatureLengths lengths, int32_t bar, int64_t barsBefore, int32_t position, int32_t beat, int32_t tick)
{
    return saturate(int64_t{lengths.bar} * (bar - barsBefore) + position + int64_t{beat} * lengths.beat + tick);
}

// The index of the signature in force at x: the last at or before it, else the first.
int32_t inForce(const std::vector<MSignaturePoint>& points, int64_t x)
{
    // With signatures at 0 and 3840, x = 3839 yields index 0 and x = 3840 yields 1. An empty list
    // also yields 0, so callers test for that before indexing.
    auto after = std::upper_bound(points.begin(), points.end(), x,
                                  [](int64_t value, const MSignaturePoint& p) { return value < p.position; });
    return std::max(static_cast<int32_t>(after - points.begin()) - 1, 0);
}

} // namespace

// --- MTimeSignatureEvent -------------------------------------------------------------------

MTimeSignatureEvent::MTimeSignatureEvent(int32_t position, int16_t numerator, int16_t denominator)
    : position_(position), numerator_(numerator), denominator_(denominator)
{
    placeFlags();
}

MTimeSignatureEvent::MTimeSignatureEvent(const MTimeSignatureEvent& other)
    : MEvent(other), position_(other.position_), numerator_(other.numerator_), denominator_(other.denominator_),
      signatureFlags_(other.signatureFlags_)
{
    std::copy(std::begin(other.subNumerators_), std::end(other.subNumerators_), subNumerators_);
    placeFlags();
}

std::ostream& MTimeSignatureEvent::printOn(std::ostream& out) const
{
    return out << "MTimeSignatureEvent " << position_ << " " << numerator_ << "/" << denominator_ << "\n";
}

// The signature at 0 anchors the map, so it can be neither removed nor moved while it sits there.
// This must run after each direct write to position_, as the constructors, setPosition and
// loadAttributes do.
void MTimeSignatureEvent::placeFlags()
{
    setRemovable(position_ != 0);
    setFlag(kPositionLocked, position_ == 0);
}

void MTimeSignatureEvent::setPosition(int32_t position)
{
    position_ = position;
    placeFlags();
}

void MTimeSignatureEvent::setStart(double start)
{
    const double rounded = start + 0.5;
    // A start that is not a number leaves the position as it was; it would also pass both range
    // tests below and reach the cast.
    if (std::isnan(rounded))
        return;
    // The limits are tested before the cast because converting a double outside the int32 range is
    // undefined.
    setPosition(rounded >= 2147483647.0 ? INT32_MAX : rounded <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(rounded));
}

bool MTimeSignatureEvent::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Position", position_);
    attributes.setInt("Numerator", numerator_);
    attributes.setInt("Denominator", denominator_);
    attributes.setInt("SubNumerator1", subNumerators_[0]);
    attributes.setInt("SubNumerator2", subNumerators_[1]);
    attributes.setInt("SubNumerator3", subNumerators_[2]);
    attributes.setInt("Flags", signatureFlags_);
    return true;
}

bool MTimeSignatureEvent::loadAttributes(FAttributes& attributes)
{
    // A key that cannot be read leaves the field unchanged. A value too large for the field is
    // limited to the field's own type, so 40000 for a 16-bit field becomes 32767 rather than a
    // negative number.
    auto load = [&attributes](const char* key, auto& field) {
        int64_t value;
        if (attributes.getInt64(key, value))
            field = static_cast<std::remove_reference_t<decltype(field)>>(
                std::clamp<int64_t>(value, std::numeric_limits<std::remove_reference_t<decltype(field)>>::min(),
                                    std::numeric_limits<std::remove_reference_t<decltype(field)>>::max()));
    };
    load("Position", position_);
    load("Numerator", numerator_);
    load("Denominator", denominator_);
    load("SubNumerator1", subNumerators_[0]);
    load("SubNumerator2", subNumerators_[1]);
    load("SubNumerator3", subNumerators_[2]);
    load("Flags", signatureFlags_);
    // The position was written straight to the field, past setPosition, so the flags have to be
    // brought in line here.
    placeFlags();
    return true;
}

// --- MSignatureTrackNode and its accessor --------------------------------------------------

MAccessor* MSignatureTrackNode::createAccessor(int32_t mode) { return new MSignatureTrackAccessor(this, mode); }

MSignatureTrackAccessor::MSignatureTrackAccessor(MSignatureTrackNode* node, int32_t mode)
    : MListAccessor(node, mode), modifications_(node ? node->modifications_ : 0)
{
}

// Compares the node's edit count with the one taken when the accessor opened, so several edits
// through one accessor cost a single rebuild and a write accessor that changed nothing costs none.
// It runs before the base destructor, while the accessor is still whole. A node whose track is
// gone has nobody to publish.
MSignatureTrackAccessor::~MSignatureTrackAccessor()
{
    MSignatureTrackNode* node = signatureNode();
    if (!node || (mode_ != kWrite && mode_ != kWriteUnlocked) || node->modifications_ == modifications_)
        return;
    if (MSignatureTrackEvent* track = node->getTrack())
        track->publishSnapshot();
}

// Moves the given event and those after it by the same amount, which keeps their order and spacing
// as long as no position hits the int32 limit. Null moves nothing.
void MSignatureTrackAccessor::shiftFrom(MEvent* from, int64_t shift)
{
    for (MEvent* event = from; event; event = event->nextEvent()) {
        auto* signature = static_cast<MTimeSignatureEvent*>(event);
        signature->setPosition(saturate(signature->getPosition() + shift));
    }
}

bool MSignatureTrackAccessor::insert(MEvent* event)
{
    auto* e = dynamic_cast<MTimeSignatureEvent*>(event);
    MSignatureTrackNode* node = signatureNode();
    if (!e || !node || !MListAccessor::insert(e))
        return false;
    ++node->modifications_;
    auto* p = static_cast<MTimeSignatureEvent*>(e->previousEvent());
    auto* n = static_cast<MTimeSignatureEvent*>(e->nextEvent());
    if (p && n) {
        const int32_t pBar = p->getLengths().bar;
        // The whole bars that lay between the new event and the next one are kept in number and
        // take the new length. With bars of 1920 and the next change at 7680, inserting a bar of
        // 1440 at 3840 covers two bars, so the shift is -480 * 2 = -960 and the next change lands
        // at 6720. With no event before or after there is nothing to rescale.
        const int64_t shift = int64_t{e->getLengths().bar - pBar} * ((int64_t{n->getPosition()} - e->getPosition()) / pBar);
        if (shift != 0) {
            shiftFrom(n, shift);
            node->extendChangedRange(n->getStart(), MDataNode::kEmptyStart, true);
        }
    }
    return true;
}

bool MSignatureTrackAccessor::remove(MEvent* event)
{
    auto* e = dynamic_cast<MTimeSignatureEvent*>(event);
    MSignatureTrackNode* node = signatureNode();
    if (!e || !node || !contains(e))
        return MListAccessor::remove(event);
    // Neighbours and lengths are read before the removal, since unlinking the event loses its
    // place in the list.
    auto* p = static_cast<MTimeSignatureEvent*>(e->previousEvent());
    auto* n = static_cast<MTimeSignatureEvent*>(e->nextEvent());
    int64_t shift = 0;
    if (p && n) {
        const int32_t eBar = e->getLengths().bar;
        // Undoes what insert did: removing the 1440 bar at 3840, with the next change at 6720,
        // counts two bars and shifts by 480 * 2 = 960, back to 7680. The count uses the bar being
        // removed, as that is what filled the gap.
        shift = int64_t{p->getLengths().bar - eBar} * ((int64_t{n->getPosition()} - e->getPosition()) / eBar);
    }
    if (!MListAccessor::remove(e))
        return false;
    ++node->modifications_;
    if (shift != 0) {
        shiftFrom(n, shift);
        node->extendChangedRange(n->getStart(), MDataNode::kEmptyStart, true);
    }
    return true;
}

bool MSignatureTrackAccessor::changeSignature(MTimeSignatureEvent* e, int16_t numerator, int16_t denominator)
{
    MSignatureTrackNode* node = signatureNode();
    if (!e || !node || !contains(e))
        return false;
    // Read before setSignature overwrites it, because the old bar length is what counts the bars
    // up to the next change. Going from 1920 to 1440 at 0 with the next change at 7680 counts four
    // bars and moves it to 5760.
    const int32_t oldBar = e->getLengths().bar;
    e->setSignature(numerator, denominator);
    // Counted even when no later signature needs to move, because the published table still has to
    // be rebuilt when the accessor closes.
    ++node->modifications_;
    auto* n = static_cast<MTimeSignatureEvent*>(e->nextEvent());
    if (!n)
        return true;
    const int64_t shift = int64_t{e->getLengths().bar - oldBar} * ((int64_t{n->getPosition()} - e->getPosition()) / oldBar);
    if (shift != 0) {
        shiftFrom(n, shift);
        node->extendChangedRange(n->getStart(), MDataNode::kEmptyStart, true);
    }
    return true;
}

// --- MSignatureTrackEvent ------------------------------------------------------------------

MSignatureTrackEvent::MSignatureTrackEvent()
{
    auto* node = new MSignatureTrackNode;
    // The back pointer lets a closing write accessor find the track to publish for. The node
    // reference from new is released once setNode has taken the node over.
    node->track_ = this;
    setNode(node);
    node->release();
    setTrackFlags(getTrackFlags() | kMasterTrack);
    setCopyable(false);
    // Publishes an empty table, so that lookups made before the first insert find a record and
    // fail cleanly.
    publishSnapshot();
}

MSignatureTrackEvent::MSignatureTrackEvent(int16_t numerator, int16_t denominator) : MSignatureTrackEvent()
{
    MSignatureTrackAccessor accessor(getSignatureNode(), MSignatureTrackAccessor::kWriteUnlocked);
    // The insert is counted by the accessor, whose destructor at the end of this body publishes
    // the table with the new signature.
    accessor.insert(new MTimeSignatureEvent(0, numerator, denominator));
}

MSignatureTrackEvent::MSignatureTrackEvent(const MSignatureTrackEvent& other) : MTrackEvent(other), TSignatureMap()
{
    // The copy gets a node of its own, so edits to one track do not reach the other, and its table
    // is built anew from the cloned events.
    auto* node = static_cast<MSignatureTrackNode*>(other.getSignatureNode()->clone());
    node->track_ = this;
    setNode(node);
    node->release();
    setFlags(other.getFlags());
    publishSnapshot();
}

MSignatureTrackEvent::~MSignatureTrackEvent()
{
    // The node may be held elsewhere and outlive the track; with the pointer cleared, a later
    // accessor skips publishing instead of calling a destroyed track.
    if (MSignatureTrackNode* node = getSignatureNode())
        node->track_ = nullptr;
}

int32_t MSignatureTrackEvent::faceQuery(const uint8_t* iid, void** object)
{
    return queryObjectFace<TSignatureMap>(this, static_cast<MEvent&>(*this), iid, object);
}

// Interface references are counted on the MEvent object itself, so holders of the map and holders
// of the event share one lifetime.
uint32_t MSignatureTrackEvent::faceAddRef() { return addObjectFaceRef(static_cast<MEvent&>(*this)); }
uint32_t MSignatureTrackEvent::faceRelease() { return releaseObjectFace(static_cast<MEvent&>(*this)); }

void MSignatureTrackEvent::setRoot(MRoot* root)
{
    if (MDataNode* node = getNode()) {
        // The node's time domain pairs the root's tempo map with this signature map. Without a
        // root or a tempo map it falls back to a default domain, so no pointer to a former root's
        // map stays behind.
        TTempoMap* tempo = root ? root->getTempoMap() : nullptr;
        node->setDomain(tempo ? TTimeDomain(tempo, this) : TTimeDomain());
    }
    MTrackEvent::setRoot(root);
}

void MSignatureTrackEvent::publishSnapshot()
{
    auto* snapshot = new MSignatureSnapshot;
    if (MSignatureTrackNode* node = getSignatureNode()) {
        int64_t bars = 0;
        for (MEvent* event = node->getEventList().firstEvent(); event; event = event->nextEvent()) {
            auto* e = static_cast<MTimeSignatureEvent*>(event);
            auto* n = static_cast<MTimeSignatureEvent*>(e->nextEvent());
            const TSignatureLengths lengths = e->getLengths();
            const int64_t next = n ? n->getPosition() : kNoChange;
            // Running totals make later lookups a binary search. With bars of 1920 from 0 and 1440
            // from 3840, the first point has 0 bars before and 2 after, and the second starts with
            // 2 before; the last point runs to kNoChange.
            const int64_t after = bars + (next - e->getPosition()) / lengths.bar;
            snapshot->points.push_back({e->getPosition(), e->getNumerator(), e->getDenominator(), lengths, bars, after});
            bars = after;
        }
    }
    // Zero means that the map does not fit one word and readers must use the table. Otherwise bit
    // 48 marks it valid, with the beat length in bits 32 to 47, the denominator in 16 to 31 and
    // the numerator in 0 to 15.
    uint64_t single = 0;
    if (const auto& points = snapshot->points; points.size() == 1) {
        // Only a signature whose bar is its beats, as the word cannot hold the whole-note
        // bar of an unusable numerator or one past the 32-bit range.
        const MSignaturePoint& only = points[0];
        if (only.position == 0 && only.numerator >= 1 && only.lengths.beat >= 1 && only.lengths.beat <= UINT16_MAX &&
            int64_t{only.lengths.bar} == int64_t{only.numerator} * only.lengths.beat)
            single = uint64_t{1} << 48 | uint64_t(uint16_t(only.lengths.beat)) << 32 |
                     uint64_t(uint16_t(only.denominator)) << 16 | uint16_t(only.numerator);
    }
    snapshot_.publish(snapshot);
    // The word holds the whole map, so a reader needs nothing else it could see half made.
    single_.store(single, std::memory_order_relaxed);
}

namespace {

// The lookup through the published record.
inline bool barPositionInRecord(const FPublished& published, int32_t ticks, TBarPosition& position)
{
    const FPublished::Reader reader(published);
    const auto& points = snapshotOf(reader).points;
    if (points.empty())
        return false;
    const int64_t x = std::min(ticks, INT32_MAX - 1);
    // Ticks before 0 are counted back in bars of the first signature.
    const int32_t i = x < 0 ? 0 : inForce(points, x);
    const MSignaturePoint& e = points[size_t(i)];
    const int64_t next = size_t(i) + 1 < points.size() ? points[size_t(i) + 1].position : kNoChange;
    fillPosition(x, e.position, e.numerator, e.denominator, e.lengths, e.barsBefore, next, position);
    return true;
}

} // namespace

bool MSignatureTrackEvent::getBarPosition(int32_t ticks, TBarPosition& position) const
{
    // One load answers the common single-signature map without opening a reader. The bar is
    // rebuilt as numerator times beat, which publishSnapshot checked to equal the real bar length
    // before it stored the word.
    if (const uint64_t single = single_.load(std::memory_order_relaxed); single != 0) {
        const auto numerator = int16_t(uint16_t(single));
        const auto denominator = int16_t(uint16_t(single >> 16));
        const auto beat = int32_t(uint16_t(single >> 32));
        const int64_t x = std::min(ticks, INT32_MAX - 1);
        fillPosition(x, 0, numerator, denominator, TSignatureLengths{beat, numerator * beat}, 0, kNoChange, position);
        return true;
    }
    return barPositionInRecord(snapshot_, ticks, position);
}

int32_t MSignatureTrackEvent::barToTicks(int32_t bar, int32_t beat, int32_t tick) const
{
    const FPublished::Reader reader(snapshot_);
    const auto& points = snapshotOf(reader).points;
    // Finds the first signature whose bars reach past the one asked for. With counts after of 2
    // and more, bar 1 belongs to the first signature and bar 2 to the second. Negative bars fall
    // to the first signature and count back from it. A bar beyond the last count, or an empty map,
    // gives INT32_MAX.
    auto at = std::upper_bound(points.begin(), points.end(), int64_t{bar},
                               [](int64_t value, const MSignaturePoint& p) { return value < p.barsAfter; });
    if (at == points.end())
        return INT32_MAX;
    return barTicks(at->lengths, bar, at->barsBefore, at->position, beat, tick);
}

bool MSignatureTrackEvent::getBarPositionThroughNode(int32_t ticks, TBarPosition& position) const
{
    const int64_t x = std::min(ticks, INT32_MAX - 1);
    MSignatureTrackAccessor accessor(getSignatureNode(), MAccessor::kRead);
    int64_t bars = 0;
    while (auto* e = static_cast<MTimeSignatureEvent*>(accessor.next())) {
        // After next the accessor's current event is the one that follows, which bounds the
        // signature just returned.
        auto* n = static_cast<MTimeSignatureEvent*>(accessor.current());
        const TSignatureLengths lengths = e->getLengths();
        const int64_t next = n ? n->getPosition() : kNoChange;
        // Negative ticks settle on the first signature, as in the table lookup, so both ways give
        // the same record for the same events.
        if (x < 0 || x < next) {
            fillPosition(x, e->getPosition(), e->getNumerator(), e->getDenominator(), lengths, bars, next, position);
            return true;
        }
        bars += (next - e->getPosition()) / lengths.bar;
    }
    return false;
}

int32_t MSignatureTrackEvent::countSignatureEvents() const
{
    const FPublished::Reader reader(snapshot_);
    return int32_t(snapshotOf(reader).points.size());
}

bool MSignatureTrackEvent::getSignatureEvent(int32_t index, int32_t& ticks, int16_t& numerator,
                                             int16_t& denominator) const
{
    const FPublished::Reader reader(snapshot_);
    const auto& points = snapshotOf(reader).points;
    // The table may have been replaced since the caller asked for the count, so the index is
    // tested against the table read here. The outputs stay untouched on failure.
    if (index < 0 || size_t(index) >= points.size())
        return false;
    const MSignaturePoint& point = points[size_t(index)];
    ticks = point.position;
    numerator = point.numerator;
    denominator = point.denominator;
    return true;
}

int32_t MSignatureTrackEvent::barToTicksThroughNode(int32_t bar, int32_t beat, int32_t tick) const
{
    MSignatureTrackAccessor accessor(getSignatureNode(), MAccessor::kRead);
    int64_t bars = 0;
    while (auto* e = static_cast<MTimeSignatureEvent*>(accessor.next())) {
        auto* n = static_cast<MTimeSignatureEvent*>(accessor.current());
        const TSignatureLengths lengths = e->getLengths();
        const int64_t span = ((n ? n->getPosition() : kNoChange) - e->getPosition()) / lengths.bar;
        // The same test as barsAfter > bar in the table lookup, with the running count kept in the
        // loop. A signature followed by another before one whole bar has passed has a span of 0
        // and is passed over.
        if (bars + span > bar)
            return barTicks(lengths, bar, bars, e->getPosition(), beat, tick);
        bars += span;
    }
    return INT32_MAX;
}

int32_t MSignatureTrackEvent::findSignatureBar(int32_t ticks, int32_t mode, int32_t threshold) const
{
    if (ticks < 0)
        return 0;
    const FPublished::Reader reader(snapshot_);
    const auto& points = snapshotOf(reader).points;
    // Without signatures there are no bars to snap to, so the position comes back unchanged; a
    // negative one has already become 0.
    if (points.empty())
        return ticks;
    const int32_t i = inForce(points, ticks);
    const MSignaturePoint& e = points[size_t(i)];
    if (e.position == ticks)
        return ticks;
    const int64_t length = e.lengths.bar;
    const int64_t off = (int64_t{ticks} - e.position) % length;
    const int64_t start = ticks - off;
    switch (mode) {
    case kSnapNearest:
        // Exactly half a bar goes down: in a first bar of 1920, 960 gives 0 and 961 gives 1920.
        return saturate(off > length / 2 ? start + length : start);
    case kSnapUp:
        // Goes up once the position is more than threshold ticks into the bar. With a threshold of
        // 0, tick 1 moves to the next bar line, while a position already on a line stays.
        return saturate(off > threshold ? start + length : start);
    default:
        return saturate(start);
    }
}

bool MSignatureTrackEvent::setSignature(int32_t position, int16_t numerator, int16_t denominator)
{
    MSignatureTrackNode* node = getSignatureNode();
    if (!node || position < 0 || numerator < 1 || denominator < 1 || denominator > kTicksPerWholeNote)
        return false;
    MRoot* root = getRoot();
    // From here on a root with this flag is treated as absent: the search takes no lock, and the
    // command runs through executeNow without a description.
    if (root && root->hasFlag(kOtherLocked))
        root = nullptr;
    MTimeSignatureEvent* found = nullptr;
    {
        // Scoped so that the read accessor is closed before the command runs, since the command
        // edits the same node and needs its write side.
        MSignatureTrackAccessor reader(node, root ? int32_t(MAccessor::kRead) : int32_t(MSignatureTrackAccessor::kReadUnlocked));
        found = static_cast<MTimeSignatureEvent*>(reader.findNearest(position));
    }
    MCommand* command;
    const char* description;
    static UTranslatedString addText{"Add Signature"};
    static UTranslatedString modifyText{"Modify Signature"};
    // The nearest event may lie elsewhere, so only an exact match is modified; otherwise a new
    // signature is inserted. Setting the values already in place succeeds without a command, which
    // leaves no empty step to undo.
    if (found && found->getPosition() == position) {
        if (found->getNumerator() == numerator && found->getDenominator() == denominator)
            return true;
        command = new MTimeSignatureCommand(found, node, numerator, denominator);
        description = root ? modifyText.getText() : nullptr;
    } else {
        command = new MInsertCommand(new MTimeSignatureEvent(position, numerator, denominator), node);
        description = root ? addText.getText() : nullptr;
    }
    if (root)
        command->perform(description, root);
    else
        command->executeNow();
    // Drops the reference from new; perform or executeNow has run by now.
    command->release();
    return true;
}

MEventOperations* MSignatureTrackEvent::getOperations() const { return &MSignatureOperations::instance(); }

bool MSignatureTrackEvent::hasPendingChanges() const
{
    MSignatureTrackNode* node = getSignatureNode();
    double start, end;
    // The range is fetched just for the answer whether there is one; its bounds are not used.
    return node && node->getChangedRange(start, end);
}

void MSignatureTrackEvent::replaceEvents(std::vector<MTimeSignatureEvent*>& events)
{
    // Inserted in position order, no event shifts another; the event in effect at 0 is
    // the track's start.
    std::stable_sort(events.begin(), events.end(), [](const MTimeSignatureEvent* a, const MTimeSignatureEvent* b) {
        return a->getPosition() < b->getPosition();
    });
    keepFromZero(events, [](const MTimeSignatureEvent* event) { return event->getPosition(); },
                 [](MTimeSignatureEvent* first) { first->setPosition(0); });
    // One accessor spans the removal and the inserts, so readers keep the old table until it
    // closes and do not see a half-filled map.
    MSignatureTrackAccessor accessor(getSignatureNode(), MSignatureTrackAccessor::kWriteUnlocked);
    accessor.removeAll();
    for (MTimeSignatureEvent* event : events)
        if (!accessor.insert(event))
            event->release();
}

bool MSignatureTrackEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !getSignatureNode())
        return false;
    MSignatureTrackAccessor accessor(getSignatureNode(), MAccessor::kRead);
    if (!stream->writeInt32(accessor.count()))
        return false;
    // Each event takes 4 + 6 * 2 = 16 bytes, in the order in which read takes them back for class
    // version 1 and later.
    while (auto* e = static_cast<MTimeSignatureEvent*>(accessor.next()))
        if (!stream->writeInt32(e->getPosition()) || !stream->writeInt16(e->getNumerator()) ||
            !stream->writeInt16(e->getDenominator()) || !stream->writeInt16(e->getSubNumerator(0)) ||
            !stream->writeInt16(e->getSubNumerator(1)) || !stream->writeInt16(e->getSubNumerator(2)) ||
            !stream->writeInt16(e->getSignatureFlags()))
            return false;
    return archive.getError() == kArchiveNoError;
}

bool MSignatureTrackEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !getSignatureNode() || !stream->readInt32(count) || count < 1)
        return false;
    const bool extended = archive.getClassVersion() >= 1;
    const int64_t eventSize = extended ? 16 : 8;
    const int64_t remaining = remainingBytes(stream);
    // Tests the stored count against the bytes left before reading, in 64 bits so that the product
    // cannot overflow. A negative remainder skips the test.
    if (remaining >= 0 && int64_t{count} * eventSize > remaining)
        return false;
    struct Stored {
        int32_t position;
        int16_t fields[6];
    };
    std::vector<Stored> stored;
    // The first reservation is limited to 4096 entries, so a huge count cannot claim memory before
    // its events have been read; a longer list grows as it is filled.
    stored.reserve(static_cast<size_t>(std::min(count, 4096)));
    for (int32_t i = 0; i < count; ++i) {
        // Zeroed, so events from class version 0, which store just position, numerator and
        // denominator, get 0 for the sub-numerators and flags.
        Stored s{};
        if (!stream->readInt32(s.position) || !stream->readInt16(s.fields[0]) || !stream->readInt16(s.fields[1]))
            return false;
        if (extended)
            for (int f = 2; f < 6; ++f)
                if (!stream->readInt16(s.fields[f]))
                    return false;
        stored.push_back(s);
    }
    // Event objects are made once the whole list has been read, so a stream that breaks off
    // returns earlier with nothing to free and the track unchanged.
    std::vector<MTimeSignatureEvent*> events;
    events.reserve(stored.size());
    for (const Stored& s : stored) {
        auto* event = new MTimeSignatureEvent(s.position, s.fields[0], s.fields[1]);
        for (int32_t f = 0; f < 3; ++f)
            event->setSubNumerator(f, s.fields[2 + f]);
        event->setSignatureFlags(s.fields[5]);
        events.push_back(event);
    }
    replaceEvents(events);
    return archive.getError() == kArchiveNoError;
}

bool MSignatureTrackEvent::saveAttributes(FAttributes& attributes)
{
    MSignatureTrackAccessor accessor(getSignatureNode(), MAccessor::kRead);
    while (MEvent* event = accessor.next())
        attributes.appendObject("SignatureEvent", event);
    return true;
}

bool MSignatureTrackEvent::loadAttributes(FAttributes& attributes)
{
    if (!getSignatureNode())
        return false;
    CmObject* member = attributes.getObject("SignatureEvent");
    // Objects from a linked list arrive with a reference to give back, hence the release after
    // copying. In the other case the attributes keep them.
    const bool handsOver = member && member->isA("CmLinkedList");
    std::vector<MTimeSignatureEvent*> events;
    while (CmObject* object = attributes.getNextObject("SignatureEvent", "MTimeSignatureEvent")) {
        auto* stored = static_cast<MTimeSignatureEvent*>(object);
        events.push_back(new MTimeSignatureEvent(*stored));
        if (handsOver)
            stored->release();
    }
    // A map without a signature is refused; the track keeps what it had.
    if (events.empty())
        return false;
    replaceEvents(events);
    return true;
}

namespace {

CmUnknownInterface* createStandaloneSignatureMap()
{
    // The cast goes through TSignatureMap so that the pointer is adjusted to that base of the
    // track before it becomes an interface pointer. The map starts with 4/4 at 0, so its lookups
    // work at once.
    return static_cast<CmInterfaceFace*>(static_cast<TSignatureMap*>(new MSignatureTrackEvent(4, 4)));
}

CmUnknownInterface* createSignatureMapArchiver() { return new MTrackMapArchiver<MSignatureTrackEvent>; }

// Holds no signature until read, loadAttributes or an insert supplies one; until then position
// lookups return false.
CmObject* createEmptySignatureTrack() { return new MSignatureTrackEvent; }

} // namespace

void registerSignatureTrackClasses()
{
    registerClass<MTimeSignatureEvent>(MEvent::classRecord(), &createDefaultInstance<MTimeSignatureEvent>,
                                       MTimeSignatureEvent::kStoredVersion);
    registerClass<MSignatureTrackNode>(MListNode::classRecord(), &createDefaultInstance<MSignatureTrackNode>);
    registerClass<MSignatureTrackAccessor>(MListAccessor::classRecord(), &createDefaultInstance<MSignatureTrackAccessor>);
    registerClass<MSignatureTrackEvent>(MTrackEvent::classRecord(), &createEmptySignatureTrack,
                                        MSignatureTrackEvent::kStoredVersion);
    // Older files name the class "TSignatureTrack": read as a signature track.
    addToClassRegistry(
        *new FClass("TSignatureTrack", nullptr, &createEmptySignatureTrack, 0, MSignatureTrackEvent::kStoredVersion));
    FHostClassEntry::registerClass(signatureMapClassId(), &createStandaloneSignatureMap);
    FHostClassEntry::registerArchiver(signatureMapClassId(), &createSignatureMapArchiver);
}

} // namespace lumetra
