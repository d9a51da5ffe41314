/*
 * Turns inserting and deleting time into commands for the tempo and signature tracks, collected in
 * the caller's transaction. Tempo events move by the exact length of the span, signature events by
 * a distance between bar lines, so that they stay on bars. The span is first converted to the
 * node's local ticks; the events are then sorted by where they lie against it, and the track's map
 * tells which tempo or bar held at its edges. With checkOnly set no command is added.
 */
#include "model/MTempoOperations.h"

#include "midi/numeric/NumericHelpers.h"
#include "model/MAccessor.h"
#include "model/MArrayNode.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MTempoCommand.h"

#include <cstdint>

namespace lumetra {

namespace {

// Events this close count as being at the same position. It has to stay larger than kStraddle, so
// that a later edit at that point matches both events of a straddling pair.
constexpr double kTempoTolerance = 0.0001;
// The two events that straddle the end of an inserted span lie this close to it.
constexpr double kStraddle = 0.00001;
constexpr double kSignatureTolerance = 0.0001;

void releaseAccessor(MAccessor* accessor)
{
    if (accessor)
        accessor->release();
}

MTempoTrackEvent* tempoTrackOf(const MContext& context)
{
    auto* node = dynamic_cast<MTempoTrackNode*>(context.getNode());
    return node ? node->getTrack() : nullptr;
}

MSignatureTrackEvent* signatureTrackOf(const MContext& context)
{
    auto* node = dynamic_cast<MSignatureTrackNode*>(context.getNode());
    return node ? node->getTrack() : nullptr;
}

void insertTempo(MEditTransaction& transaction, MDataNode* node, double position, float bpm, int32_t type)
{
    transaction.addCommand(new MInsertCommand(new MTempoEvent(position, bpm, type), node));
}

void moveTo(MEditTransaction& transaction, MDataNode* node, MEvent* event, double position)
{
    transaction.addCommand(new MMoveInsideCommand(event, node, position, event->getPriority()));
}

int32_t truncated(double ticks) { return static_cast<int32_t>(ticks); }

} // namespace

// ---- MTempoOperations

MTempoOperations& MTempoOperations::instance()
{
    // Allocated once and not deleted, so no destructor runs at exit while the reference may still
    // be held.
    static auto* operations = new MTempoOperations;
    return *operations;
}

// Events after the start move right by the span while copies of those inside it stay behind, so
// the inserted time repeats the old tempo course. With local start 1000 and length 500, an event
// at 1200 moves to 1700 and its copy stays at 1200; at 1500 the tempo returns to what held at
// 1000.
bool MTempoOperations::insertTime(MEditTransaction& transaction, const MContext& context, double start,
                                  double length, bool checkOnly, bool, MAccessor* accessor)
{
    MTempoTrackEvent* track = tempoTrackOf(context);
    if (length <= 0.0 || !track) {
        releaseAccessor(accessor);
        return false;
    }
    MDataNode* node = context.getNode();
    const double a = context.globalToLocal(start);
    const double end = context.globalToLocal(start + length);
    const double span = end - a;
    MTempoEvent* atStart = nullptr;
    MTempoEvent* atEnd = nullptr;
    MTempoEvent* after = nullptr;
    for (MEvent* event : collectEvents(context, accessor)) {
        auto* e = dynamic_cast<MTempoEvent*>(event);
        if (!e || !e->canRemove())
            continue;
        const double p = e->getStart();
        if (isNearlyEqual(p, a, kTempoTolerance)) {
            atStart = e;
            continue;
        }
        if (p <= a)
            continue;
        if (checkOnly)
            return true;
        const bool nearEnd = isNearlyEqual(p, end, kTempoTolerance);
        // The first match wins: of a pair straddling the end, the lower event holds the tempo
        // reached just before it.
        if (nearEnd && !atEnd)
            atEnd = e;
        if (p < end && !nearEnd)
            transaction.addCommand(new MInsertCommand(new MTempoEvent(*e), node));
        if (p > end && !nearEnd && !after)
            after = e;
        moveTo(transaction, node, e, p + span);
    }
    if (checkOnly)
        return false;
    // The map as it was: none of the collected commands has run yet.
    if (atStart || atEnd || after) {
        const float tempoAtEnd = track->getTempoAtTicks(end);
        const float tempoAtStart = track->getTempoAtTicks(a);
        const float beforeTempo = atEnd ? atEnd->getTempo() : tempoAtEnd;
        // An event's type tells how the tempo gets to it. A cut partway through a ramp therefore
        // needs a ramp up to the cut, and the next event lends its type.
        const int32_t beforeType = atEnd ? atEnd->getType() : after ? after->getType() : MTempoEvent::kJump;
        const float afterTempo = atStart ? atStart->getTempo() : tempoAtStart;
        insertTempo(transaction, node, end - kStraddle, beforeTempo, beforeType);
        insertTempo(transaction, node, end + kStraddle, afterTempo, MTempoEvent::kJump);
    }
    return true;
}

// Removable events from start to end go, both edges included, later ones move left by the span,
// and the tempo at the end takes over at the start. Deleting 1000 to 1500 removes a jump at 1200
// and brings one at 2000 to 1500.
bool MTempoOperations::deleteTime(MEditTransaction& transaction, const MContext& context, double start,
                                  double length, bool checkOnly, bool, MAccessor* accessor)
{
    MTempoTrackEvent* track = tempoTrackOf(context);
    if (length <= 0.0 || !track) {
        releaseAccessor(accessor);
        return false;
    }
    MDataNode* node = context.getNode();
    const double a = context.globalToLocal(start);
    const double end = context.globalToLocal(start + length);
    const double span = end - a;
    MTempoEvent* atStart = nullptr;
    MTempoEvent* atEnd = nullptr;
    MTempoEvent* first = nullptr;
    for (MEvent* event : collectEvents(context, accessor)) {
        auto* e = dynamic_cast<MTempoEvent*>(event);
        if (!e || !e->canRemove())
            continue;
        const double p = e->getStart();
        const bool nearEnd = isNearlyEqual(p, end, kTempoTolerance);
        // The last match wins here, unlike in insertTime: of a straddling pair, the upper event
        // holds the tempo that continues after the cut.
        if (nearEnd)
            atEnd = e;
        if (p > end || nearEnd) {
            if (checkOnly)
                return true;
            if (!first)
                first = e;
            if (nearEnd)
                transaction.removeEvent(e, context, false);
            else
                moveTo(transaction, node, e, p - span);
            continue;
        }
        const bool nearStart = isNearlyEqual(p, a, kTempoTolerance);
        if (nearStart)
            atStart = e;
        if (p > a || nearStart) {
            if (checkOnly)
                return true;
            if (!first)
                first = e;
            transaction.removeEvent(e, context, false);
        }
    }
    if (checkOnly)
        return false;
    if (first) {
        const float tempoAtEnd = atEnd ? atEnd->getTempo() : track->getTempoAtTicks(end);
        auto* head = static_cast<MTempoEvent*>(static_cast<MArrayNode*>(node)->getEvents().firstEvent());
        if (a <= kTempoTolerance && head) {
            // From the map's start nothing leads into the span: its first event takes the
            // tempo, where a new event would sit on it or before it.
            transaction.addCommand(new MSetTempoCommand(head, node, tempoAtEnd));
        } else if (first->getType() == MTempoEvent::kJump) {
            insertTempo(transaction, node, a, tempoAtEnd, MTempoEvent::kJump);
        } else {
            // The ramp that led into the span ends where the span began; the tempo at its
            // end follows.
            const float tempoAtStart = atStart ? atStart->getTempo() : track->getTempoAtTicks(a);
            insertTempo(transaction, node, a - kTempoTolerance, tempoAtStart, MTempoEvent::kRamp);
            insertTempo(transaction, node, a + kTempoTolerance, tempoAtEnd, MTempoEvent::kJump);
        }
    }
    return true;
}

// ---- MSignatureOperations

MSignatureOperations& MSignatureOperations::instance()
{
    static auto* operations = new MSignatureOperations;
    return *operations;
}

bool MSignatureOperations::insertTime(MEditTransaction& transaction, const MContext& context, double start,
                                      double length, bool checkOnly, bool, MAccessor* accessor)
{
    MSignatureTrackEvent* track = signatureTrackOf(context);
    if (length <= 0.0 || accessor || !track) {
        releaseAccessor(accessor);
        return false;
    }
    MDataNode* node = context.getNode();
    const double a = context.globalToLocal(start);
    const double end = context.globalToLocal(start + length);
    const std::vector<MEvent*> events = collectEvents(context, nullptr);
    if (events.empty())
        return true;
    if (events.size() == 1)
        return !checkOnly;
    // Measured between the nearest bar lines, not the raw positions. With bars of 1920 ticks, 2000
    // to 3000 snaps to 1920 and 3840, so later changes move by 1920; 2000 to 2500 snaps to 1920
    // twice and gives 0.
    const int32_t shift = track->findSignatureBar(truncated(end - 0.001), MSignatureTrackEvent::kSnapNearest, 0) -
                          track->findSignatureBar(truncated(a + 0.001), MSignatureTrackEvent::kSnapNearest, 0);
    for (size_t i = 1; i < events.size(); ++i) {
        MEvent* e = events[i];
        const double p = e->getStart();
        if (p <= a || isNearlyEqual(p, a, kSignatureTolerance))
            continue;
        if (checkOnly)
            return true;
        moveTo(transaction, node, e, p + shift);
    }
    return !checkOnly;
}

// Removes the changes inside the span and moves later ones left by the bars it held, measured with
// the signatures that remain. Say 4/4 bars take 1920 ticks and 3/4 bars 1440, with 3/4 starting at
// 3840 and another change at 9600, bar 6 counted from 0. Deleting 1920 to 6720 covers bars 1 to 3.
// Without the 3/4 change bar 6 starts at 11520, the shift is 5760, and the later change goes to
// 5760, bar 3.
bool MSignatureOperations::deleteTime(MEditTransaction& transaction, const MContext& context, double start,
                                      double length, bool checkOnly, bool, MAccessor* accessor)
{
    MSignatureTrackEvent* track = signatureTrackOf(context);
    if (length <= 0.0 || accessor || !track) {
        releaseAccessor(accessor);
        return false;
    }
    MDataNode* node = context.getNode();
    const double a = context.globalToLocal(start);
    const double end = context.globalToLocal(start + length);
    const std::vector<MEvent*> events = collectEvents(context, nullptr);
    // The events by their index in the list, so that their copies can be found.
    std::vector<size_t> inside, later;
    MEvent* prev = nullptr;
    for (size_t i = 0; i < events.size(); ++i) {
        MEvent* e = events[i];
        if (!e->canRemove())
            continue;
        const double p = e->getStart();
        if (p > a || isNearlyEqual(p, a, kSignatureTolerance)) {
            if (checkOnly)
                return true;
            (p < end ? inside : later).push_back(i);
        } else {
            // Ends up as the last removable change before the span; it stays null when only the
            // fixed signature at 0 precedes it.
            prev = e;
        }
    }
    if (checkOnly)
        return false;
    // b1 must carry the signature in force at the span's end even if the event that set it is
    // about to be removed, so both are read from the unchanged map.
    TBarPosition b0, b1;
    track->getBarPosition(track->findSignatureBar(truncated(a + 0.001), MSignatureTrackEvent::kSnapNearest, 0), b0);
    track->getBarPosition(track->findSignatureBar(truncated(end - 0.001), MSignatureTrackEvent::kSnapNearest, 0), b1);

    // Where the later events stand and how many ticks the bars of the span hold once the
    // inside events are gone. The removals are worked out on a copy of the list with the
    // track's own rules, so the node announces and publishes nothing before the commit.
    std::vector<double> now(events.size());
    for (size_t i = 0; i < events.size(); ++i)
        now[i] = events[i]->getStart();
    int32_t shift = 0;
    if (!later.empty()) {
        const MSignatureTrackEvent* map = track;
        MSignatureTrackEvent* without = nullptr;
        if (!inside.empty()) {
            without = new MSignatureTrackEvent(*track);
            MSignatureTrackAccessor writer(without->getSignatureNode(), MSignatureTrackAccessor::kWriteUnlocked);
            std::vector<MEvent*> copies;
            writer.first();
            while (!writer.isDone())
                if (MEvent* copy = writer.next())
                    copies.push_back(copy);
            if (copies.size() == events.size()) {
                // After a successful remove the event's reference is released here. Each removal
                // also shifts the later copies to keep their bar numbers, which is what the next
                // loop reads back.
                for (size_t index : inside)
                    if (writer.remove(copies[index]))
                        copies[index]->release();
                for (size_t index : later)
                    now[index] = copies[index]->getStart();
            }
        }
        // The copy's accessor has gone and published its map.
        if (without)
            map = without;
        shift = map->barToTicks(b1.bar, 0, 0) - map->barToTicks(b0.bar, 0, 0);
        if (without)
            without->release();
    }
    for (size_t index : inside)
        transaction.addCommand(new MRemoveCommand(events[index], node));
    bool wantsSignature = true;
    if (!later.empty() && shift > 0) {
        const double first = now[later.front()];
        // The first later change lands on prev, so prev gives way to it. With 1920-tick bars, prev
        // at 1920 and a change at 5760, deleting 2000 to 5700 gives a shift of 3840, and 5760
        // becomes 1920.
        if (prev && isNearlyEqual(prev->getStart(), first - shift, kSignatureTolerance)) {
            transaction.addCommand(new MRemoveCommand(prev, node));
            wantsSignature = false;
        } else if (!prev && isNearlyEqual(end, first, kSignatureTolerance)) {
            wantsSignature = false;
        }
        // The target is counted from the position worked out on the copy, because removing the
        // inside events already moves these changes.
        for (size_t index : later)
            moveTo(transaction, node, events[index], now[index] - shift);
    }
    // Without this event the bars after the cut would take the signature from before the span. In
    // the example above 3/4 goes in at 1920; inserting through an accessor keeps later changes on
    // their bars, so the one at 5760 ends at 4800, still bar 3.
    if (!inside.empty() && wantsSignature)
        transaction.addCommand(
            new MInsertCommand(new MTimeSignatureEvent(b0.barStart, b1.numerator, b1.denominator), node));
    return true;
}

} // namespace lumetra
