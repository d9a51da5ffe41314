/*
 * Keeps a page layout as two owned lists, one of bars and one of systems, where a system only
 * counts its bars and points at the first and last of them. relink() derives those pointers and
 * the system's ticks by dealing the bars out in list order, so a change to the bars or the counts
 * has to be followed by it. syncWithBars() first renews the bars' ticks from the score's bar map,
 * then relinks and drops the systems left over. Building and cutting lines go through these two,
 * while the width methods change only x, width and indent.
 */
#include "score/layout/LayoutMarkerTree.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "score/layout/LayoutCommands.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumetra {

std::vector<int16_t> scoreStaffNumbers(const Score& score)
{
    std::vector<int16_t> numbers;
    // Track t owns the numbers 2t and 2t + 1, the second used only when it has more than one
    // staff. Tracks with 1, 2 and 1 staves give 0, 2, 3, 4, so the list is ascending but may have
    // gaps.
    for (int16_t t = 0; score.context && t < score.context->trackCount(); ++t) {
        numbers.push_back(int16_t(2 * t));
        if (score.stavesOfTrack(t) > 1)
            numbers.push_back(int16_t(2 * t + 1));
    }
    return numbers;
}

int32_t scoreBarLengthAt(Score& score, int32_t tick)
{
    if (tick >= score.rangeEnd)
        return 0;
    ScBarInfo info;
    score.barMap.getBarInfo(info, tick);
    // What counts is the rest of the bar from the tick, cut at the range's end: in a bar from 1920
    // to 3840 with the range ending at 3000, tick 2400 gives 600.
    const int32_t end = info.start + info.length;
    return end > tick ? std::min(end, score.rangeEnd) - tick : 0;
}

namespace {

// A bar's length at the tick, also past the range's end (where the bar map goes on).
int32_t barLength(Score& score, int32_t tick)
{
    if (const int32_t length = scoreBarLengthAt(score, tick); length > 0)
        return length;
    // The minimum of 1 guarantees that loops advancing by this length come to an end.
    return std::max<int32_t>(score.barMap.getBarLength(tick), 1);
}

} // namespace

// The end marker is never in the bars list; it is owned separately and must always exist, because
// barAt() and nextBar() return it.
LayoutMarkerTree::LayoutMarkerTree() : bars(new CmIDLinkedList), endMarker(new Xmarker)
{
    bars->setOwnershipMode(CmContainer::kModeOwned);
    systems.setOwnershipMode(CmContainer::kModeOwned);
}

LayoutMarkerTree::LayoutMarkerTree(const LayoutMarkerTree& other)
    : FShared(other), bars(new CmIDLinkedList), rowHeight(other.rowHeight), endMarker(new Xmarker(*other.endMarker)),
      pageWidth(other.pageWidth), lineHeader(other.lineHeader)
{
    bars->setOwnershipMode(CmContainer::kModeOwned);
    systems.setOwnershipMode(CmContainer::kModeOwned);
    for (Xmarker* bar = other.firstBarMarker(); bar; bar = bar->following())
        bars->addLast(new Xmarker(*bar));
    for (GrandStaff* system = other.firstSystem(); system; system = system->following())
        systems.addLast(new GrandStaff(*system));
    // The systems must point at this tree's bars and not at those of the source. relink() finds
    // them from the copied bar counts.
    relink();
}

LayoutMarkerTree::~LayoutMarkerTree()
{
    // Systems go before the bars that their firstBar and lastBar point at.
    systems.removeAll();
    bars->release();
    delete endMarker;
}

bool LayoutMarkerTree::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // read() depends on exactly this order: page width, bars, systems, end marker.
    return s && s->writeFloat(pageWidth) && archive.writeObject(bars, false) && systems.writeElements(archive) &&
           archive.writeObject(endMarker, false);
}

// Everything is read into locals and checked before a member changes, so a false return leaves the
// tree as it was.
bool LayoutMarkerTree::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    float width = 0.0f;
    if (!s || !s->readFloat(width) || !std::isfinite(width))
        return false;
    CmObject* readBars = archive.readObject("CmIDLinkedList", false);
    auto dropBars = [&readBars] {
        if (readBars)
            readBars->release();
    };
    auto* barList = static_cast<CmIDLinkedList*>(readBars);
    // The list must own its elements, as this tree relies on it to free the bars, and each
    // element's class is checked because later walks cast without asking.
    bool ok = barList && barList->getOwnershipMode() == CmContainer::kModeOwned;
    for (CmIDLink* link = ok ? barList->getFirst() : nullptr; link && ok; link = link->getNext())
        ok = link->isA("Xmarker");
    CmIDLinkedList readSystems;
    ok = ok && readSystems.readElements(archive) && readSystems.getOwnershipMode() == CmContainer::kModeOwned;
    for (CmIDLink* link = ok ? readSystems.getFirst() : nullptr; link && ok; link = link->getNext())
        ok = link->isA("GrandStaff");
    CmObject* readEnd = ok ? archive.readObject("Xmarker", false) : nullptr;
    // readEnd is null on both ways in here, so the bar list is the only object to release by hand.
    if (!ok || !readEnd) {
        dropBars();
        return false;
    }
    // Everything came: the old tree gives way.
    systems.removeAll();
    systems.takeOver(readSystems);
    bars->release();
    bars = barList;
    delete endMarker;
    endMarker = static_cast<Xmarker*>(readEnd);
    pageWidth = width;
    // A stored count is one byte: a line that holds the bars up to the next line's start
    // takes them all, so a line of more than 127 bars reads back whole.
    Xmarker* bar = firstBarMarker();
    for (GrandStaff* system = firstSystem(); system; system = system->following()) {
        while (bar && bar->start < system->start)
            bar = bar->following();
        // A count below the limit is taken as it is and the bar cursor moves past that many bars.
        // At the limit the bars are counted again up to the next system's start, so 130 bars
        // stored as 127 become 130. This has to precede relink(), which overwrites the starts
        // according to the counts.
        if (system->barCount < GrandStaff::kMaxStoredBarCount)
            for (int32_t i = 0; bar && i < system->barCount; ++i)
                bar = bar->following();
        else
            for (system->barCount = 0; bar && (!system->following() || bar->start < system->following()->start);
                 bar = bar->following())
                ++system->barCount;
    }
    relink();
    return true;
}

// The first system ending after the tick is taken, so a tick on the border of two lines belongs to
// the later one, and a tick before the first line gives the first. Past the end it is the last
// system, or null when there is none. The 64-bit sum cannot overflow.
GrandStaff* LayoutMarkerTree::systemAt(int32_t tick) const
{
    for (GrandStaff* system = firstSystem(); system; system = system->following())
        if (int64_t(system->start) + system->length > tick)
            return system;
    return lastSystem();
}

// A tick inside a bar gives the bar after it: with bars at 0, 1920 and 3840, tick 100 finds the
// one at 1920. Past the last bar the end marker comes back, never null.
Xmarker* LayoutMarkerTree::barAt(int32_t tick) const
{
    for (Xmarker* bar = firstBarMarker(); bar; bar = bar->following())
        if (bar->start >= tick)
            return bar;
    return endMarker;
}

// The end marker follows the last bar and has no successor, so a walk with this method visits it
// once and then gets null.
Xmarker* LayoutMarkerTree::nextBar(const Xmarker* bar) const
{
    if (!bar || bar == endMarker)
        return nullptr;
    Xmarker* next = bar->following();
    return next ? next : endMarker;
}

int32_t LayoutMarkerTree::naturalWidthSum(const GrandStaff& system)
{
    int32_t sum = 0;
    // The sum is cut to a whole number after each bar, not once at the end: two widths of 10.6
    // give 10 and then 20, not 21.
    forEachBar(system, [&sum](const Xmarker& bar) { sum = int32_t(float(sum) + bar.naturalWidth); });
    return sum;
}

// Systems after this one keep their counts and so shift along the bars: with two lines of 4,
// setting the first to 3 lets the second begin at the fourth bar and leaves the eighth in no line.
// Only this system's bars are spread again. The result can be less than asked when the bars run
// out, and an unchanged count keeps the widths.
int32_t LayoutMarkerTree::setBarCount(GrandStaff& system, int32_t count)
{
    if (count != system.barCount) {
        system.barCount = std::max(count, 0);
        relink();
        spreadEvenly(system);
    }
    return system.barCount;
}

// Bars are appended to the end of the shared list, so the system has to be the last one, or
// relink() would deal them to another. They get no ticks here; syncWithBars() supplies those.
void LayoutMarkerTree::addBars(GrandStaff& system, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        auto* bar = new Xmarker;
        bars->addLast(bar);
        ++system.barCount;
        system.lastBar = bar;
        if (!system.firstBar)
            system.firstBar = bar;
    }
    spreadEvenly(system);
}

void LayoutMarkerTree::spreadEvenly(GrandStaff& system)
{
    if (system.barCount <= 0)
        return;
    // x counts from the indent, not from the page edge: a page width of 500 with indent 20 and 4
    // bars gives widths of 120 at x 0, 120, 240 and 360.
    const float each = (pageWidth - system.indent) / float(system.barCount);
    float x = 0.0f;
    forEachBar(system, [&](Xmarker& bar) {
        bar.width = each;
        bar.x = x;
        x += each;
    });
}

void LayoutMarkerTree::setBarWidths(GrandStaff& system, const std::vector<float>& widths, float startX)
{
    size_t i = 0;
    float x = startX;
    forEachBar(system, [&](Xmarker& bar) {
        // Bars beyond the given widths keep their old place and width; surplus widths are ignored.
        if (i >= widths.size())
            return;
        bar.width = widths[i++];
        bar.x = x;
        x += bar.width;
    });
}

void LayoutMarkerTree::scaleSystem(GrandStaff& system, ScoreFrameState* sink, float oldWidth, bool scaleIndent, float newWidth)
{
    // An old width of 0 has no factor to scale by, so the system stays as it is.
    if (oldWidth == newWidth || oldWidth == 0.0f)
        return;
    const double factor = double(newWidth) / double(oldWidth);
    if (scaleIndent) {
        const float indent = float(system.indent * factor);
        // With a sink the change becomes an undoable command, and passing this tree as owner keeps
        // the marker alive for a later undo.
        if (sink)
            sink->performCommand(new GStaffData(&system, indent, this), LayoutCommand::kMoveBars);
        else
            system.indent = indent;
    }
    // Both edges of a bar are scaled from the running sum of old widths, so rounding does not add
    // up and neighbours stay joined. Widths 100 and 60 at factor 1.5 give x 0 with width 150, then
    // x 150 with width 90. The old x values are not used; the first bar starts at 0.
    double left = 0.0;
    forEachBar(system, [&](Xmarker& bar) {
        const double right = left + bar.width;
        const float x = float(left * factor);
        const float width = float(right * factor) - x;
        left = right;
        moveBar(bar, x, width, sink);
    });
}

void LayoutMarkerTree::moveBar(Xmarker& bar, float x, float width, ScoreFrameState* sink)
{
    if (sink) {
        sink->performCommand(new XmarkerData(&bar, x, width, this), LayoutCommand::kMoveBars);
        return;
    }
    bar.x = x;
    bar.width = width;
}

void LayoutMarkerTree::setPageWidth(float width)
{
    // Written as a negation so that NaN is turned away along with zero and negative widths.
    if (!(width > 0.0f) || width == pageWidth)
        return;
    for (GrandStaff* system = firstSystem(); system; system = system->following())
        scaleSystem(*system, nullptr, pageWidth, true, width);
    // Set after the loop, because each scaleSystem() call needs the old width; no commands are
    // made for this change.
    pageWidth = width;
}

Xmarker* LayoutMarkerTree::setMark(int32_t from, int32_t to, bool on)
{
    // A bar that starts before from stays untouched even if it reaches into the range, while one
    // starting before to is changed whole. The result is the first bar past the range, or the end
    // marker.
    Xmarker* bar = barAt(from);
    for (; bar && bar != endMarker && bar->start < to; bar = bar->following())
        bar->flags = on ? uint16_t(bar->flags | Xmarker::kMeasured) : uint16_t(bar->flags & ~Xmarker::kMeasured);
    return bar ? bar : endMarker;
}

Xmarker* LayoutMarkerTree::markRange(int32_t from, int32_t to) { return setMark(from, to, true); }

Xmarker* LayoutMarkerTree::unmarkRange(int32_t from, int32_t to) { return setMark(from, to, false); }

void LayoutMarkerTree::relink()
{
    Xmarker* bar = firstBarMarker();
    GrandStaff* first = firstSystem();
    // Bars ahead of the first system belong to no line, so the first system's start must be right
    // before this runs.
    while (bar && first && bar->start < first->start)
        bar = bar->following();
    for (GrandStaff* system = first; system; system = system->following()) {
        const int32_t wanted = system->barCount;
        system->firstBar = system->lastBar = nullptr;
        int32_t taken = 0;
        for (; bar && taken < wanted; bar = bar->following(), ++taken) {
            if (!system->firstBar)
                system->firstBar = bar;
            system->lastBar = bar;
        }
        // The count drops to what was really available. Once the bars have run out, later systems
        // get 0 and null pointers, and keep their old start and length.
        system->barCount = taken;
        if (system->firstBar) {
            system->start = system->firstBar->start;
            system->length = system->lastBar->start + system->lastBar->length - system->start;
        }
    }
}

void LayoutMarkerTree::assignStaves(GrandStaff& system, const Score& score)
{
    const std::vector<int16_t> numbers = scoreStaffNumbers(score);
    size_t i = 0;
    for (Ymarker* marker = system.firstStaffMarker(); marker;) {
        // Fetched before a possible unlink() takes the marker out of the chain. Numbers go to the
        // markers in list order, so with numbers 0, 2, 3 and four markers the fourth is removed.
        Ymarker* following = marker->following();
        if (i < numbers.size())
            marker->staffIndex = numbers[i++];
        else
            system.staves.unlink(marker);
        marker = following;
    }
}

void LayoutMarkerTree::sortStaves(GrandStaff& system)
{
    // Out of the list without releasing, sorted, back in.
    std::vector<Ymarker*> markers;
    while (CmIDLink* link = system.staves.removeFirst())
        markers.push_back(static_cast<Ymarker*>(link));
    // The stable sort keeps markers with equal staff numbers in their present order.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Ymarker* a, const Ymarker* b) { return a->staffIndex < b->staffIndex; });
    for (Ymarker* marker : markers)
        system.staves.addLast(marker);
}

GrandStaff* LayoutMarkerTree::newSystemAfter(GrandStaff* previous)
{
    auto* system = new GrandStaff;
    // The staves are modelled on the last system even when the new one is inserted elsewhere; in
    // an empty tree it starts without staves.
    if (const GrandStaff* last = lastSystem())
        for (Ymarker* m = last->firstStaffMarker(); m; m = m->following()) {
            auto* copy = new Ymarker(system);
            copy->y = m->y;
            copy->staffIndex = m->staffIndex;
            copy->flags = m->flags;
            system->staves.addLast(copy);
        }
    if (previous)
        systems.insertAfter(previous, system);
    else
        systems.addLast(system);
    return system;
}

// Null removes nothing. The bars of the removed systems stay in the list, so the caller deals with
// them.
void LayoutMarkerTree::removeSystemsFrom(GrandStaff* system)
{
    while (system) {
        GrandStaff* following = system->following();
        systems.unlink(system);
        system = following;
    }
}

int32_t LayoutMarkerTree::firstLineStart(const Score& score)
{
    // Page mode builds and lays out every line and shows one page of them.
    return score.pageMode() ? score.rangeStart : std::max(score.shownStart, score.rangeStart);
}

void LayoutMarkerTree::syncWithBars(Score& score)
{
    if (!firstSystem())
        return;
    const int32_t first = firstLineStart(score), end = score.rangeEnd;
    int32_t t = first;
    // Bars are laid end to end from the first line's start, and barLength() goes on past the
    // range's end, so surplus bars get rising starts too.
    for (Xmarker* bar = firstBarMarker(); bar; bar = bar->following()) {
        bar->start = t;
        bar->length = barLength(score, t);
        t += bar->length;
    }
    // relink() skips bars before the first system's start, so a stale later start here would leave
    // the opening bars out.
    firstSystem()->start = first;
    relink();
    int32_t position = first;
    GrandStaff* system = firstSystem();
    for (; system && position < end; system = system->following()) {
        int32_t taken = 0, length = 0;
        for (Xmarker* bar = system->firstBar; bar && taken < system->barCount && position < end;
             bar = bar->following()) {
            length += bar->length;
            position += bar->length;
            ++taken;
        }
        if (system->firstBar)
            system->start = system->firstBar->start;
        system->length = length;
        // The line that crosses the range's end is shortened: with 4 bars of which 2 start before
        // the end, it keeps 2, spread over the full line.
        if (taken < system->barCount)
            setBarCount(*system, taken);
        if (!system->firstBar)
            break;
    }
    // However the loop ended, system is now the first one with no bar before the range's end, or
    // null. Surplus bars stay in the list, outside any line.
    removeSystemsFrom(system);
    for (Xmarker* bar = firstBarMarker(); bar; bar = bar->following())
        bar->barNumber = score.barMap.getBarNumber(bar->start);
    endMarker->start = end;
    endMarker->length = 0;
    endMarker->barNumber = score.barMap.getBarNumber(end);
}

void LayoutMarkerTree::buildSystems(Score& score, int32_t from, int32_t to, int32_t barsPerLine, int32_t staffCount,
                                    float staffDistance)
{
    barsPerLine = std::max(barsPerLine, 1);
    for (int32_t t = from; t < to;) {
        auto* system = new GrandStaff;
        system->start = t;
        int32_t count = 0;
        // The last line takes what is left: 10 bars at 4 per line make lines of 4, 4 and 2.
        while (count < barsPerLine && t < to) {
            t += barLength(score, t);
            ++count;
        }
        system->length = t - system->start;
        for (int32_t i = 0; i < staffCount; ++i) {
            auto* marker = new Ymarker(system);
            marker->y = staffDistance;
            system->staves.addLast(marker);
        }
        // The system joins the list before it gets its bars, as addBars() expects it to be the
        // last.
        systems.addLast(system);
        assignStaves(*system, score);
        addBars(*system, count);
    }
    // The new bars have no ticks or numbers until this call.
    syncWithBars(score);
}

void LayoutMarkerTree::extendTo(Score& score, int32_t to, int32_t barsPerLine, float staffDistance)
{
    GrandStaff* last = lastSystem();
    const int32_t from = last ? last->start + last->length : firstLineStart(score);
    buildSystems(score, from, to, barsPerLine, score.countUsedStaves(), staffDistance);
    // Only the added lines are scaled, since addBars() spread them over pageWidth and they must
    // fit the score's content width. Their indent stays, and no undo command is made.
    for (GrandStaff* system = last ? last->following() : firstSystem(); system; system = system->following())
        scaleSystem(*system, nullptr, pageWidth, false, float(score.pageContentWidth));
}

void LayoutMarkerTree::truncateAt(Score& score, int32_t tick)
{
    // The comparisons below read bar and system starts, so these must match the bar map first.
    syncWithBars(score);
    GrandStaff* system = firstSystem();
    // A line ending exactly at the tick is still chosen here; the next loop then passes all its
    // bars, and the line stays whole.
    while (system && int64_t(system->start) + system->length < tick)
        system = system->following();
    if (!system)
        return;
    if (system->start < tick) {
        Xmarker* bar = system->firstBar;
        // The bar containing the tick goes as well: with bars of 1920 and tick 4000, the bars at 0
        // and 1920 stay and everything from 3840 is removed. The walk follows the shared list, so
        // it also reaches the bars of later lines.
        while (bar && bar->start + bar->length <= tick)
            bar = bar->following();
        while (bar) {
            Xmarker* following = bar->following();
            bars->unlink(bar);
            bar = following;
        }
        system = system->following();
    } else {
        // The line and every bar from it go.
        for (Xmarker* bar = system->firstBar; bar;) {
            Xmarker* following = bar->following();
            bars->unlink(bar);
            bar = following;
        }
    }
    removeSystemsFrom(system);
    // The shortened line still has its old count and last bar; relink() cuts both to the bars that
    // remain, without changing their widths.
    relink();
}

void registerLayoutMarkerTreeClass()
{
    registerClass<LayoutMarkerTree>(FShared::classRecord(), &createDefaultInstance<LayoutMarkerTree>);
}

} // namespace lumetra
