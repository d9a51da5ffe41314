/*
 * Builds and queries a doubly linked chain of bar elements that gives, for a tick, the start,
 * length, number and signature of its bar. The chain is first made from the project's signatures;
 * where empty bars are to be joined, occupied bars are marked next and the remaining runs merged
 * last. The chain is reachable only through the cursor, which each lookup moves to the element it
 * finds, so even a query changes the map. One element may stand for a whole signature region, and
 * the bar inside it is then worked out by division.
 */
#include "score/model/ScTimeMap.h"

#include "score/model/ElVisitor.h"
#include "transport/TSignatureMap.h"

namespace lumetra {

ScTime::ScTime(int32_t start, int32_t end, int16_t n, int16_t d, int16_t bar, const int16_t values[4])
    : regionEnd(end), barLength(scoreBarLength(n, d)), numerator(n), denominator(d), barNumber(bar)
{
    time = start;
    for (int32_t i = 0; i < 4; ++i)
        sigValues[i] = values ? values[i] : 0;
}

bool ScTime::accept(ElVisitor& visitor) { return visitor.visitScTime(this); }

namespace {

ScTime* nextBar(ScTime* bar) { return static_cast<ScTime*>(bar->next); }
ScTime* prevBar(ScTime* bar) { return static_cast<ScTime*>(bar->prev); }

} // namespace

void ScTimeMap::init(Score* owner)
{
    clear();
    score = owner;
    cursor = nullptr;
    multiRests = 0;
}

void ScTimeMap::clear()
{
    ScTime* e = first();
    while (e) {
        ScTime* following = nextBar(e);
        e->unlinkAndDelete();
        e = following;
    }
    cursor = nullptr;
}

ScTime* ScTimeMap::first() const
{
    // The cursor may stand on any element, so code that deletes elements must leave it on a live
    // one or null, or the chain is lost.
    ScTime* e = cursor;
    while (e && e->prev)
        e = prevBar(e);
    return e;
}

int32_t ScTimeMap::count() const
{
    int32_t n = 0;
    for (ScTime* e = first(); e; e = nextBar(e))
        ++n;
    return n;
}

bool ScTimeMap::rebuild(const ScTimeMapSource& source)
{
    clear();
    multiRests = source.multiRestThreshold != 0;
    const bool perBar = multiRests && source.pageMode;
    const int16_t zeros[4] = {0, 0, 0, 0};
    ScTime* last = nullptr;
    int32_t p = source.startTick;
    while (source.signatures && p < source.endTick) {
        TBarPosition bar;
        if (!source.signatures->getBarPosition(p, bar))
            break;
        auto* e = new ScTime(bar.barStart, bar.nextChange, bar.numerator, bar.denominator, int16_t(bar.bar), zeros);
        if (last) {
            e->insertAfter(last);
            // The occupied mark stops a multi-bar rest in front of a signature change.
            if (last->numerator != e->numerator || last->denominator != e->denominator)
                e->flags |= ScTime::kChangeBar | ScTime::kOccupied;
        } else {
            if (!source.signatureAtStart)
                e->flags |= ScTime::kNoSignatureAtStart;
            cursor = e;
        }
        last = e;
        // Merging needs one element per bar; otherwise one element covers the region up to the
        // next signature change.
        const int32_t following = perBar ? e->time + e->barLength : e->regionEnd;
        // A map that does not move on (a region that ends where it starts) would never end.
        if (following <= p)
            break;
        p = following;
    }
    if (!last) {
        // Lookups always have a bar to answer: one 4/4 bar from the start.
        cursor = new ScTime(source.startTick, kScoreNoTime, 4, 4, 0, zeros);
        if (!source.signatureAtStart || !source.signatures)
            cursor->flags |= ScTime::kNoSignatureAtStart;
    }
    return true;
}

ScTime* ScTimeMap::findBar(int32_t tick)
{
    if (!cursor) {
        const int16_t zeros[4] = {0, 0, 0, 0};
        cursor = new ScTime(0, kScoreNoTime, 4, 4, 0, zeros);
    }
    ScTime* e = cursor;
    // A tick before the chain ends at the first element; a tick on a border belongs to the element
    // that starts there.
    while (e->prev && e->time > tick)
        e = prevBar(e);
    while (e->next && e->next->time <= tick)
        e = nextBar(e);
    cursor = e;
    return e;
}

int32_t ScTimeMap::getBarStart(int32_t tick, int32_t* length)
{
    ScTime* e = findBar(tick);
    const int32_t l = e->barLength > 0 ? e->barLength : kScoreTicksPerWhole;
    if (length)
        *length = l;
    // With an element at 1000 and bars of 400, tick 1900 gives 1000 + 400 * 2 = 1800. A tick
    // before the element gives the element's own start.
    return tick < e->time ? e->time : e->time + l * ((tick - e->time) / l);
}

int32_t ScTimeMap::getBarEnd(int32_t tick, int16_t* flag)
{
    int32_t length = 0;
    const int32_t start = getBarStart(tick, &length);
    if (flag)
        *flag = 0;
    return start + length;
}

int16_t ScTimeMap::getBarNumber(int32_t tick, int16_t* multiRest)
{
    ScTime* e = findBar(tick);
    const int32_t l = e->barLength > 0 ? e->barLength : kScoreTicksPerWhole;
    if (multiRest) {
        *multiRest = e->multiRestCount;
        // 32767 marks an ordinary element that directly follows a multi-bar rest.
        if (e->multiRestCount == 0 && e->prev && prevBar(e)->multiRestCount != 0)
            *multiRest = 32767;
    }
    return int16_t(e->barNumber + (tick > e->time ? (tick - e->time) / l : 0));
}

ScTime* ScTimeMap::getBarInfo(ScBarInfo& out, int32_t tick, int16_t* multiRest)
{
    ScTime* e = findBar(tick);
    const int32_t l = e->barLength > 0 ? e->barLength : kScoreTicksPerWhole;
    const int32_t k = tick > e->time ? (tick - e->time) / l : 0;
    out.start = e->time + l * k;
    out.number = int16_t(e->barNumber + k);
    out.numerator = e->numerator;
    out.denominator = e->denominator;
    out.multiRestCount = e->multiRestCount;
    out.length = e->barLength;
    if (multiRest)
        *multiRest = e->multiRestCount;
    return e;
}

int32_t ScTimeMap::snapToGrid(int32_t tick, int32_t grid)
{
    const int32_t b = getBarStart(tick);
    if (grid <= 0)
        return tick;
    // Counts the grid from the bar start, with halves going up: in a bar at 0 with grid 120, tick
    // 170 gives 120 and tick 180 gives 240.
    return b + grid * ((tick - b + grid / 2) / grid);
}

bool ScTimeMap::isInMultiRest(const El& element)
{
    if (!multiRests)
        return false;
    if (findBar(element.time)->multiRestCount != 0)
        return true;
    const int32_t length = element.getLength();
    // The end is exclusive, so the last tick is tested: 400 ticks from 1000 reach 1399. An element
    // without length is tested at its start again.
    return findBar(element.time + (length > 0 ? length - 1 : 0))->multiRestCount != 0;
}

void ScTimeMap::markOccupied(int32_t start, int32_t end)
{
    ScTime* bar = findBar(start);
    for (;;) {
        bar->flags |= ScTime::kOccupied;
        // A change bar that holds a note loses this mark, or the merge would clear its occupied
        // flag as it does for an empty change bar.
        bar->flags &= ~ScTime::kChangeBar;
        ScTime* following = nextBar(bar);
        if (!following || following->time >= end)
            break;
        bar = following;
    }
}

void ScTimeMap::mergeMultiRests(int16_t threshold)
{
    ScTime* head = first();
    if (!head)
        return;
    cursor = head;
    for (ScTime* e = head; e; e = nextBar(e)) {
        int32_t count = 0;
        ScTime* stop = e;
        while (stop && !(stop->flags & ScTime::kOccupied)) {
            ++count;
            stop = nextBar(stop);
        }
        // The run must exceed the threshold: with 2, three empty bars merge and two stay single.
        if (count > threshold) {
            e->multiRestCount = int16_t(count);
            e->flags |= ScTime::kMultiRestStart;
            for (ScTime* f = nextBar(e); f && f != stop;) {
                ScTime* following = nextBar(f);
                // The first bar takes over the whole length, so a division inside the rest gives 0
                // and each of its ticks answers with the first bar's number and start.
                e->barLength += f->barLength;
                f->unlinkAndDelete();
                f = following;
            }
        }
        // A change bar interrupts a rest but may begin the next one.
        if (stop && (stop->flags & ScTime::kChangeBar))
            stop->flags &= ~ScTime::kOccupied;
    }
}

} // namespace lumetra
