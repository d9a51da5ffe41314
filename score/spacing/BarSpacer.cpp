/*
 * Spaces one bar of a grand staff: it finds the room that header symbols and chords need and gives
 * each chord column its x. The constructor cuts the bar's columns into a chain of groups, about
 * one per beat, ended by a closing group that is only a boundary. prepareExtents has to come
 * first, as it fills the chord extents on which the widths and positions rest. measureBar then
 * yields the bar's natural width, and spaceBar shares out the real width, places header and
 * columns and applies the last offsets. Columns and groups are walked through shared links, so a
 * step often relies on x values written by the step before.
 */
#include "score/spacing/BarSpacer.h"

#include "score/elements/Key.h"
#include "score/elements/Measure.h"
#include "score/elements/ScTextEl.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/model/ChordLayout.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreTime.h"
#include "score/model/Stems.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/SyncGroup.h"
#include "score/symbols/LayoutValues.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace lumetra {

namespace {

// Acts as minus infinity in the std::max chains. It is so low that adding the chord distance still
// leaves it left of any real position.
constexpr double kNoRequirement = -1e9;

int32_t columnTime(const El* column) { return column ? column->time : kScoreNoTime; }

Chord* nextColumnOf(const Chord* column) { return static_cast<Chord*>(column->nextColumn); }

// At least 1, so a missing or tiny staff scale cannot turn the unit-based distances into nothing.
int32_t unitOf(const Voice* staff) { return staff ? std::max<int32_t>(staff->scaledUnit(), 1) : 1; }

// The width of a symbol's box through the drawing layer; 0 without it.
int32_t symbolWidth(int16_t symbol)
{
    ScRect box;
    if (ScorePainter* painter = scorePainter(); painter && painter->symbolBox(symbol, box))
        return box.right - box.left;
    return 0;
}

// A chord's notes follow it directly in the element list. A rest or anything else right behind the
// chord means that it has no notes.
Note* firstNoteOf(const Chord& chord)
{
    return chord.next && chord.next->getKind() == kElNote ? static_cast<Note*>(chord.next) : nullptr;
}

Note* lastNoteOf(const Chord& chord)
{
    Note* last = nullptr;
    for (El* e = chord.next; e && e->getKind() == kElNote; e = e->next)
        last = static_cast<Note*>(e);
    return last;
}

bool isNoteChord(const Chord& chord) { return (chord.chordFlags & Chord::kNoteChord) != 0; }

// The chord's first and last note: the lowest and the highest (steps grow downwards).
void noteSteps(const Chord& chord, int32_t& low, int32_t& high)
{
    // A chord without notes gives 0 for both steps, so callers check for a note chord first.
    low = firstNoteOf(chord) ? firstNoteOf(chord)->step : 0;
    high = lastNoteOf(chord) ? lastNoteOf(chord)->step : 0;
}

// A header element takes room by its width: a bar line's box has none of its own height
// (it is as tall as the staves it joins), yet its strokes stand where nothing else may.
bool hasWidth(const ScRect& box) { return box.left != ScRect::kEmpty && box.right > box.left; }

// The slot kinds of a bar header, in their order.
constexpr int16_t kSlotKinds[HeaderRecord::kSlots] = {kElChangeClef, kElMeasure, kElClef, kElKey, kElTimeSign,
                                                      kElMeasure};

// The first header element at `t`: from the start of the staff's list, or from before its
// end. ScoreError 6 when there is none.
El* headerElementsAt(Voice* staff, int32_t t, bool fromEnd, El* near = nullptr)
{
    // near is merely a place to start. The two walks below go back and forth from it to the first
    // element at t, so a hint on either side of t gives the same result.
    El* e = near ? near : staff->next;
    if (fromEnd) {
        El* end = staff->lastElement();
        // The search from the end starts one element before the last, or at the list's start when
        // nothing stands there.
        e = end && end->prev ? end->prev : staff->next;
    }
    if (e && e->getKind() == kElVoice && e->next)
        e = e->next;
    // Stops at the first of the elements that share the tick, because a header has several at the
    // same time and its slots are read from the leftmost on.
    while (e && e->prev && e->prev->getKind() != kElVoice && e->time >= t && e->prev->time >= t)
        e = e->prev;
    while (e && !e->isListEnd() && e->time < t)
        e = e->next;
    for (; e && !e->isListEnd() && e->time == t; e = e->next)
        if (e->isMeasureSymbol() && !(e->flags & El::kDeleted))
            return e;
    throw ScoreError{ScoreError::kBarHeader};
}

// The staves of the grand staff from `staff`, visible ones only.
template <typename Visit>
void forEachStaffOfGrandStaff(Voice* staff, Visit visit)
{
    for (Voice* s = staff; s; s = s->nextStaff) {
        if (!s->isHidden())
            visit(s);
        // The test follows the visit, so the last staff is included, and it is made for hidden
        // staves too: a hidden last staff still ends the walk.
        if (s == staff->systemLast)
            break;
    }
}

} // namespace

bool isPlainChord(const El* element)
{
    // The kind is compared exactly, so grace chords and graphic note chords do not count, and
    // neither do placeholders. Null gives false, which lets the list walks test whatever they
    // meet.
    return element && element->getKind() == kElChord && !(element->flags & Chord::kPlaceholder);
}

bool isAnyChord(const El* element)
{
    if (!element)
        return false;
    const int16_t kind = element->getKind();
    return kind == kElChord || kind == kElGraceChord || kind == kElGraphicNoteChord;
}

int32_t lowerRestLimit(int32_t index)
{
    static constexpr int32_t kRows[8] = {4, 5, 3, 4, 4, 2, 2, 0};
    // Indexes below 1 use the first row and those above 8 the last, so 0 gives 4 and 12 gives 0.
    return kRows[std::clamp(index, 1, 8) - 1];
}

int32_t upperRestLimit(int32_t index)
{
    static constexpr int32_t kRows[8] = {1, 2, 5, 4, 6, 6, 8, 0};
    return kRows[std::clamp(index, 1, 8) - 1];
}

// ---- the spacer -----------------------------------------------------------------------------

BarSpacer::BarSpacer(Score& s, Voice* firstStaff, Xmarker& b, int16_t layoutMethod, El* from)
    : score(s), staff(firstStaff), bar(b), x(b.x), width(b.width)
{
    // buildGroups walks only forwards from this element. One that lies after the bar's start could
    // skip the first column, so it is dropped and the search begins at the head of the list.
    searchFrom_ = from && from->time <= b.start ? from : nullptr;
    // Method 2 counts only in page mode; outside it, and for any other number but 1, the room is
    // shared by weight.
    method = layoutMethod == 1 ? kSettling : (layoutMethod == 2 && score.pageMode()) ? kByDuration : kByWeight;
    clefToMeasure = setting(kSpClefToMeas);
    measureToClef = setting(kSpMeasToClef);
    clefToKey = setting(kSpClefToKey);
    keyToTime = setting(kSpKeyToTime);
    timeToMeasure = setting(kSpTimeToMeas);
    // A constructor that throws gets no destructor call, so the groups made so far have to be
    // released here.
    if (!buildGroups()) {
        deleteGroups();
        throw ScoreError{ScoreError::kSyncGroup};
    }
}

BarSpacer::~BarSpacer() { deleteGroups(); }

void BarSpacer::deleteGroups()
{
    for (SyncGroup* g = firstGroup; g;) {
        // The successor is read before the links are cleared and the group is released; afterwards
        // it could no longer be reached.
        SyncGroup* next = g->nextGroup();
        g->next = g->prev = nullptr;
        g->release();
        g = next;
    }
    firstGroup = nullptr;
}

int16_t BarSpacer::setting(int32_t index) const
{
    const int16_t v = ScSpacingSet::global().distances[index];
    // The chord distance is taken as it is, while the others follow the score's size: 48 at 70
    // percent gives 33, cut from 33.6. The product is formed in 32 bits because it can exceed 16.
    return index == kSpChord ? v : int16_t(int32_t(v) * score.sizePercent / 100);
}

int32_t BarSpacer::columnWidthOf(const Chord* chord) const
{
    return staffDim(chord && chord->staff ? chord->staff : staff, kDimColumnWidth);
}

void BarSpacer::setColumnX(Chord* column, double value)
{
    forEachInColumn(column, [value](Chord& c) { c.x = float(value); });
}

// ---- groups ---------------------------------------------------------------------------------

int32_t BarSpacer::shortestDuration(const Chord* column)
{
    // A column in which no chord has a positive duration gives INT32_MAX, the same mark that
    // appendGroup uses for a grid not yet known.
    int32_t shortest = INT32_MAX;
    forEachInColumn(const_cast<Chord*>(column), [&shortest](Chord& c) {
        if (c.duration > 0)
            shortest = std::min(shortest, c.duration);
    });
    return shortest;
}

// Appending a group also closes the one before it, whose duration runs to the new group's first
// column. A null column stands for the staff's end. Null is returned when memory runs out, and the
// constructor turns that into a ScoreError.
SyncGroup* BarSpacer::appendGroup(SyncGroup* previous, Chord* column)
{
    auto* group = new (std::nothrow) SyncGroup;
    if (!group)
        return nullptr;
    group->firstColumn = column;
    group->grid = INT32_MAX;
    if (previous) {
        const int32_t t = column ? column->time : staff->end;
        const int32_t from = previous->firstColumn ? previous->firstColumn->time : staff->end;
        previous->duration = (t == kScoreNoTime ? staff->end : t) - from;
        previous->next = group;
        group->prev = previous;
    } else {
        firstGroup = group;
    }
    return group;
}

bool BarSpacer::buildGroups()
{
    const int32_t start = bar.start;
    const int32_t end = bar.start + bar.length;
    firstColumn = nullptr;
    // Placeholders and chords marked for purging cannot open the bar. The loop looks for the first
    // chord at or after the bar's start, so a bar may begin with a column later than its first
    // tick.
    for (El* e = searchFrom_ ? searchFrom_ : staff->next; e && !e->isListEnd(); e = e->next)
        if (e->time >= start && isPlainChord(e) && !(e->flags & El::kPurge)) {
            firstColumn = static_cast<Chord*>(e);
            break;
        }
    // Starting with the bar's own start makes the first column open a group, so last is set before
    // its grid is used below.
    int32_t groupEnd = start;
    SyncGroup* last = nullptr;
    Chord* c = firstColumn;
    for (; c && c->time < end; c = nextColumnOf(c)) {
        if (c->time >= groupEnd) {
            ScMeasureGrid& grid = score.barGrid(c->time);
            // With beats of 480, columns at 0, 240, 480 and 960 open groups at 0, 480 and 960, and
            // 240 joins the first. A beat end that does not lie after the column would open a
            // group for every column, so the bar's end is used instead.
            groupEnd = grid.beatEnd() > c->time ? grid.beatEnd() : end;
            last = appendGroup(last, c);
            if (!last)
                return false;
        }
        if (c->duration != 0)
            last->grid = std::min(last->grid, shortestDuration(c));
    }
    // The closing group holds the first column behind the bar, or null at the staff's end. It gets
    // no width of its own: the loops over groups stop at the one without a successor.
    if (!appendGroup(last, c))
        return false;
    finishGroups(end);
    return true;
}

void BarSpacer::finishGroups(int32_t barEnd)
{
    int32_t minGap = INT32_MAX;
    SyncGroup* g = firstGroup;
    for (Chord* c = firstColumn; g && c && c->time < barEnd; c = nextColumnOf(c)) {
        const int32_t nextTime = columnTime(c->nextColumn);
        const int32_t next = nextTime == kScoreNoTime ? barEnd : nextTime;
        if (next != c->time)
            minGap = std::min(minGap, next - c->time);
        g->columnCount = int16_t(g->columnCount + 1);
        // Here grid is still the shortest duration in the group. Columns at 0, 160, 240 and 320
        // with a shortest duration of 160 make the group irregular, because 240 is no multiple of
        // 160.
        if (g->grid != 0 && g->grid != INT32_MAX && c->time % g->grid != 0)
            g->flags |= SyncGroup::kIrregular;
        SyncGroup* following = g->nextGroup();
        // The last column of a group is the one whose successor opens the next. At the staff's end
        // both sides are null and the test still holds.
        if (following && c->nextColumn == following->firstColumn) {
            // An irregular group counts steps instead of columns. In the example above the
            // smallest gap is 80, so a group of 480 ticks gets 480 / 80 = 6.
            if (g->isIrregular() && minGap != INT32_MAX && minGap > 0)
                g->columnCount = int16_t(g->duration / minGap);
            // From here on grid means the smallest gap between columns. The assignment has to
            // follow the test for irregular columns, which needs the old meaning.
            g->grid = minGap;
            minGap = INT32_MAX;
            g = following;
        }
    }
}

// ---- widths ---------------------------------------------------------------------------------

BarSpacer::Minimum BarSpacer::minimumWidths()
{
    // Packs the columns as closely as their extents allow, starting at 0. The trial positions are
    // written into the columns, since requiredX reads the x of the column before; they mean
    // nothing as final places until a placing method overwrites them.
    Minimum m;
    double cursor = 0.0;
    // Summed as they come; only the total is truncated.
    double total = 0.0;
    for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup()) {
        g->weight = method == kByDuration ? 1.0 : 3.0;
        if (g->firstColumn) {
            const int32_t t = g->firstColumn->time;
            ScMeasureGrid& grid = score.barGrid(t);
            const int32_t beatEnd = grid.beatEnd();
            const int32_t beatLength = grid.beatLength;
            const int32_t reach = t + g->duration;
            // With beats of 480, a group of 480 ticks weighs 3, one of 720 weighs 4 and one of 960
            // weighs 6. By duration the weights are 1, 1 and 2.
            if (method != kByDuration && reach > beatEnd)
                g->weight += 1.0;
            if (reach >= beatEnd + beatLength)
                g->weight += method == kByDuration ? 1.0 : 2.0;
        }
        m.weightSum += g->weight;
        const double groupStart = cursor;
        // A null column closes the staff's last bar: the staff's end.
        Chord* stop = g->nextGroup()->firstColumn;
        for (Chord* c = g->firstColumn;;) {
            // The next group's first column is measured at the end of this group, as stop, so the
            // room before it belongs to this width. It is passed over when its own group begins,
            // or it would be counted twice.
            if (c != g->firstColumn) {
                double over = 0.0;
                cursor = std::max(cursor, overflow(c, cursor, over));
            }
            if (c == stop || !c)
                break;
            setColumnX(c, cursor);
            c = nextColumnOf(c);
        }
        g->width = cursor - groupStart;
        total += g->width;
    }
    m.total = int32_t(total);
    return m;
}

void BarSpacer::editWidths(double available)
{
    const Minimum m = minimumWidths();
    auto groupsBeforeClosing = [this](auto visit) {
        for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup())
            visit(*g);
    };
    if (available <= m.total) {
        // Compress by weight; a group left narrower than a column sizes the bar by counts.
        if (m.weightSum != 0.0) {
            // The missing room is taken off by weight. With a minimum of 300, 240 available and
            // weights 3, 3 and 4, d is 6 and the groups lose 18, 18 and 24.
            const double d = (m.total - available) / m.weightSum;
            groupsBeforeClosing([d](SyncGroup& g) { g.width -= d * g.weight; });
        }
        bool tooNarrow = false;
        int32_t countSum = 0;
        groupsBeforeClosing([&](SyncGroup& g) {
            tooNarrow = tooNarrow || g.width < columnWidthOf(g.firstColumn);
            countSum += g.columnCount;
        });
        // One group below a column's width is enough to drop the weighted widths for all. The room
        // is then split by column counts: 240 over counts 4, 1 and 1 gives 160, 40 and 40.
        if (tooNarrow) {
            groupsBeforeClosing([&](SyncGroup& g) {
                g.width = countSum != 0 ? available / countSum * g.columnCount : 0.0;
            });
        }
        return;
    }
    if (method == kSettling) {
        double weightSum = m.weightSum;
        // A group that already needs more than its share keeps its width, and the others divide
        // the rest. With 400 available, equal weights of 3 and minimum widths 250, 50 and 50, the
        // share is 133; the first settles at 250 and the others get 75 each. The search starts
        // over after each settling because the share has changed, and it ends because every pass
        // takes one group out.
        while (weightSum != 0.0) {
            SyncGroup* settled = nullptr;
            for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup())
                if (!(g->flags & SyncGroup::kSettled) && g->width >= available / weightSum * g->weight) {
                    settled = g;
                    break;
                }
            if (!settled) {
                groupsBeforeClosing([&](SyncGroup& g) {
                    if (!(g.flags & SyncGroup::kSettled))
                        g.width = available / weightSum * g.weight;
                });
                break;
            }
            settled->flags |= SyncGroup::kSettled;
            available -= settled->width;
            weightSum -= settled->weight;
        }
        return;
    }
    if (m.weightSum == 0.0)
        return;
    // The step is cut to a whole number and the remainder stays unused at the right. A surplus of
    // 100 over a weight sum of 9 gives 11, so a group of weight 3 grows by 33.
    const double step = std::trunc((available - m.total) / m.weightSum);
    groupsBeforeClosing([step](SyncGroup& g) { g.width += step * g.weight; });
}

void BarSpacer::pageWidths(double available)
{
    int64_t total = 0;
    for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup()) {
        // Durations count in whole portions of eight ticks. For groups of 480 and 240 ticks these
        // are 60 and 30; with 270 available the ratio is 300, and the widths become 180 and 90.
        // Each width is cut to a whole number, so the sum may fall short of the room.
        g->durationShare = double(g->duration / 8);
        total += g->duration / 8;
    }
    // No group of eight ticks or more: nothing to share by, every group gets nothing.
    if (total == 0) {
        for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup())
            g->width = 0.0;
        return;
    }
    const float ratio = float(std::trunc(available)) * 100.0f / float(total);
    for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup())
        g->width = double(int16_t(std::trunc(float(g->durationShare) * ratio / 100.0f)));
}

void BarSpacer::distribute(double x0, double available)
{
    double at = x0;
    // By duration, the groups are placed in strict proportion and on whole coordinates, without
    // looking at the extents of the chords.
    if (method == kByDuration) {
        pageWidths(available);
        for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup()) {
            proportional(*g, int32_t(std::trunc(at)), int32_t(std::trunc(g->width)));
            at += g->width;
        }
        return;
    }
    editWidths(available);
    for (SyncGroup* g = firstGroup; g && g->nextGroup(); g = g->nextGroup()) {
        double w = g->width;
        SyncGroup* following = g->nextGroup();
        // Accidentals and whatever else stands left of the next group's first column reach back
        // into this group. Its columns are kept out of that strip, while the position still moves
        // on by the full width. The closing group is left out, as its column belongs to the next
        // bar.
        if (following->nextGroup() && following->firstColumn) {
            int32_t accidentals = 0, left = 0;
            forEachInColumn(following->firstColumn, [&](Chord& c) {
                accidentals = std::max<int32_t>(accidentals, c.accidentalWidth);
                left = std::max<int32_t>(left, c.leftExtent);
            });
            w -= accidentals + left;
        }
        placeGroup(*g, at, w);
        at += g->width;
    }
}

// The step of a column in proportional placement: the previous column's duration stands in
// for the distance of a placeholder.
static double stepFor(BarSpacer& spacer, SyncGroup& g, Chord* c, double step)
{
    // The result is the number of grid steps since the previous column, at least one, times the
    // step. With a grid of 120 and a step of 10, a column 240 ticks after the last moves by 20.
    Chord* previous = spacer.previousColumn(c);
    const int32_t t = c ? c->time : spacer.staff->end;
    int32_t d = 0;
    if (c && (c->flags & Chord::kPlaceholder))
        d = previous ? previous->duration : 0;
    else
        d = previous ? t - previous->time : 0;
    const int32_t grid = g.grid > 0 && g.grid != INT32_MAX ? g.grid : 0;
    return step * std::max(1, grid ? d / grid : 1);
}

void BarSpacer::proportional(SyncGroup& g, int32_t x0, int32_t w)
{
    const int32_t grid = g.grid > 0 && g.grid != INT32_MAX ? g.grid : 0;
    // For 480 ticks, a grid of 120 and a width of 200 there are 4 steps of 50, so columns at ticks
    // 0, 240 and 360 stand at 0, 100 and 150 from the group's start. Without a usable grid the
    // whole group counts as one step.
    const int32_t ratio = std::max(1, grid ? g.duration / grid : 1);
    const double step = double(w) / ratio;
    Chord* stop = g.nextGroup() ? g.nextGroup()->firstColumn : nullptr;
    double at = x0;
    for (Chord* c = g.firstColumn; c && c != stop; c = nextColumnOf(c)) {
        if (c != g.firstColumn)
            at = std::trunc(at + stepFor(*this, g, c, step));
        setColumnX(c, at);
    }
}

// Puts the columns at regular steps, pushes those that would collide, and notes for the rest how
// far they could move back. If something was pushed, the noted slack decides between squeeze and
// the plain proportional placement.
void BarSpacer::placeGroup(SyncGroup& g, double x0, double w)
{
    const int32_t grid = g.grid > 0 && g.grid != INT32_MAX ? g.grid : 0;
    double step = 0.0;
    // Regular groups get one equal step per column whatever the durations are; irregular ones move
    // in grid steps, so their gaps follow the time between columns.
    if (g.isIrregular())
        step = w / std::max(1, grid ? g.duration / grid : 1);
    else
        step = g.columnCount ? w / g.columnCount : w;
    Chord* stop = g.nextGroup() ? g.nextGroup()->firstColumn : nullptr;
    const int32_t nextGroupStart = stop ? stop->time : staff->end;
    double at = x0, slackSum = 0.0, overshoot = 0.0;
    int32_t freeCount = 0;
    bool moved = false;
    for (Chord* c = g.firstColumn;;) {
        if (c != g.firstColumn)
            at += g.isIrregular() ? stepFor(*this, g, c, step) : step;
        double over = 0.0;
        double r = overflow(c, at, over);
        // A null column is measured like any other, because its required position tells how far
        // the last chords reach, but there is no chord to place.
        if (!c) {
            // The staff's end closes the group.
            if (over != 0.0) {
                at = r;
                moved = true;
            }
            overshoot = at - (x0 + w);
            break;
        }
        if (over != 0.0) {
            at = r;
            Chord* previous = previousColumn(c);
            // A pushed column remembers its distance from the column before it. squeeze restores
            // that distance after the earlier columns have moved.
            c->fixedOffset = int16_t(std::trunc(at - (previous ? previous->x : x0)));
            moved = true;
        }
        if (r < x0)
            r = x0;
        // The next chord of the column's own staff starts the next group, while the column's
        // successor does not: keep room for it on the right.
        El* n = c->next;
        while (n && !n->isListEnd() && !isPlainChord(n))
            n = n->next;
        if (n && !n->isListEnd() && n->time == nextGroupStart && columnTime(c->nextColumn) != nextGroupStart) {
            double limitOver = 0.0;
            const double limit = rightLimit(c, at, x0 + w, limitOver);
            if (limitOver != 0.0) {
                at = limit;
                // The mark -1 means pulled back from the right. squeeze moves columns marked 0 or
                // above 0 and so leaves this one alone.
                c->fixedOffset = -1;
                moved = true;
            }
        }
        if (c->fixedOffset == 0) {
            Chord* previous = previousColumn(c);
            // The slack is how far the column could go left before it meets its required position.
            // It is also limited so that half a column width remains to the column before.
            double slack = std::trunc(at - r);
            if (previous)
                slack = std::min(slack, std::trunc(at - previous->x - columnWidthOf(c) / 2));
            c->slack = int16_t(slack);
            slackSum += slack;
            ++freeCount;
        }
        // The next group's first column is measured to learn by how much this group runs over its
        // end. Its x is left for its own group to set.
        if (c == stop) {
            overshoot = at - (x0 + w);
            break;
        }
        setColumnX(c, at);
        c = nextColumnOf(c);
    }
    if (!moved)
        return;
    // Enough slack pays for the overrun. With slacks of 10, 20 and 30 and an overshoot of 15, each
    // free column keeps an average of (60 - 15) / 3 = 15. With too little slack, the collisions
    // are accepted and the group falls back to proportional places.
    if (freeCount != 0 && slackSum >= overshoot)
        squeeze(g, (slackSum - overshoot) / freeCount);
    else
        proportional(g, int32_t(x0), int32_t(w));
}

void BarSpacer::squeeze(SyncGroup& g, double average)
{
    Chord* stop = g.nextGroup() ? g.nextGroup()->firstColumn : nullptr;
    // If no column was pushed and each has at least the average slack, the places already set are
    // kept.
    bool stays = true;
    for (Chord* c = g.firstColumn; c && c != stop; c = nextColumnOf(c))
        if (c->fixedOffset > 0 || c->slack < average)
            stays = false;
    if (stays)
        return;
    double shift = 0.0;
    for (Chord* c = g.firstColumn ? nextColumnOf(g.firstColumn) : nullptr; c && c != stop; c = nextColumnOf(c)) {
        if (c->fixedOffset == 0) {
            // shift adds up along the group, since a column also takes over the moves of those
            // before it. A column with less slack than the average lowers it and so drifts back to
            // the right.
            shift += c->slack - average;
            double value = c->x - shift;
            // requiredX sees the new x of the columns to the left, which is why the loop has to
            // run from left to right.
            value = std::max(value, requiredX(c));
            setColumnX(c, value);
        } else if (c->fixedOffset > 0) {
            Chord* previous = previousColumn(c);
            setColumnX(c, (previous ? previous->x : 0.0) + c->fixedOffset);
        }
    }
}

// ---- columns --------------------------------------------------------------------------------

double BarSpacer::requiredX(Chord* c)
{
    // No neighbour asks for anything: no bound at all.
    double required = kNoRequirement;
    if (!c) {
        // The staff's end: past the reach of every staff's last chord of the bar.
        const int32_t end = bar.start + bar.length;
        forEachStaffOfGrandStaff(staff, [&](Voice* s) {
            // From the list's end back: this is the staff's last bar.
            const Chord* last = nullptr;
            for (El* e = s->lastElement(); e && e != s && !last; e = e->prev)
                if (isPlainChord(e) && e->time < end)
                    last = static_cast<Chord*>(e);
            if (last)
                required = std::max(required, double(last->x) + last->graceOffset + last->rightExtent);
        });
        // The minimum distance to the bar's last column holds as well, for a chord whose own
        // extent is very small.
        if (Chord* q = previousColumn(nullptr))
            required = std::max(required, double(q->x) + staffDim(q->staff ? q->staff : staff, kDimMinColumnDistance));
        return required;
    }
    El* e = c->prev;
    // Passes grace chords, lyrics and header symbols. What stands before the chord is already
    // counted in its left extent.
    while (e && e->getKind() != kElVoice && !isPlainChord(e))
        e = e->prev;
    if (e && isPlainChord(e)) {
        auto* p = static_cast<Chord*>(e);
        double r = p->x + p->graceOffset + p->rightExtent;
        // A chord right after a bar line keeps only its neighbour's reach.
        El* barLine = c->prev;
        while (barLine && barLine->getKind() != kElVoice && barLine->getKind() != kElMeasure)
            barLine = barLine->prev;
        // A previous chord at 100 with a right extent of 30, and a chord with accidentals of 12
        // and a left extent of 4, need 146. With a bar line at the chord's tick 130 is enough,
        // since headerWidth has made room for the left side.
        if (!barLine || barLine->getKind() != kElMeasure || barLine->time != c->time)
            r += c->accidentalWidth + c->leftExtent;
        required = r;
    }
    // The column before may belong to another staff. Its minimum distance keeps columns apart even
    // when no two chords of one staff would touch.
    if (Chord* q = previousColumn(c)) {
        const int32_t gap = q->getKind() == kElGraceChord ? setting(kSpGraceExtraDst)
                                                          : staffDim(q->staff ? q->staff : staff, kDimMinColumnDistance);
        required = std::max(required, double(q->x) + gap);
    }
    return required;
}

double BarSpacer::overflow(Chord* c, double at, double& over)
{
    double r = c ? kNoRequirement : requiredX(nullptr);
    // The most demanding chord of the column decides, since they all share one x. The result is
    // the leftmost allowed position, while over says how far at falls short of it: a requirement
    // of 150 with a chord distance of 4 gives 154, so at 140 over is 14 and at 160 it is 0.
    if (c)
        forEachInColumn(c, [&](Chord& s) { r = std::max(r, requiredX(&s)); });
    r += ScSpacingSet::global().distances[kSpChord];
    over = r > at ? r - at : 0.0;
    return r;
}

double BarSpacer::rightLimit(Chord* c, double at, double end, double& over)
{
    double limit = end;
    bool found = false;
    forEachInColumn(c, [&](Chord& s) {
        El* n = s.next;
        while (n && !n->isListEnd() && !isPlainChord(n))
            n = n->next;
        // A chord without a following column sets no limit, and neither does one that is the last
        // on its staff.
        if (!n || n->isListEnd() || !static_cast<Chord*>(n)->nextColumn)
            return;
        const auto* nc = static_cast<Chord*>(n);
        const double l = end - nc->leftExtent - nc->accidentalWidth - s.rightExtent;
        // The first limit found replaces end even if it is larger, which happens when extents are
        // negative; later ones can only lower it.
        limit = found ? std::min(limit, l) : l;
        found = true;
    });
    limit -= ScSpacingSet::global().distances[kSpChord];
    over = limit < at ? at - limit : 0.0;
    return limit;
}

Chord* BarSpacer::previousColumn(Chord* c)
{
    // For the staff's end the bar's end is used as the time, so the answer is the bar's last
    // column. The search begins at the bar's first column, for which it finds nothing and gives
    // null.
    const int32_t t = c && c->prev ? c->time : bar.start + bar.length;
    for (Chord* k = firstColumn; k && k != c && k->time < t; k = nextColumnOf(k))
        if (columnTime(k->nextColumn) >= t)
            return k;
    return nullptr;
}

// ---- header ---------------------------------------------------------------------------------

Chord* BarSpacer::closingColumn() const
{
    // Null can mean the staff's end as well as a chain without groups.
    SyncGroup* g = firstGroup;
    while (g && g->nextGroup())
        g = g->nextGroup();
    return g ? g->firstColumn : nullptr;
}

El* BarSpacer::headerElements(Voice* s, int32_t t, bool fromEnd) const
{
    El* near = nullptr;
    // The first column's chord on this staff spares the walk from the head of the list. It serves
    // as the starting hint, and headerElementsAt goes back from there to the header.
    if (!fromEnd && firstColumn && firstColumn->time == t)
        forEachInColumn(firstColumn, [&](Chord& c) {
            if (!near && c.staff == s)
                near = &c;
        });
    return headerElementsAt(s, t, fromEnd, near);
}

// Finds the width of each header slot as the widest symbol of that kind on any staff, and the
// widest sum of gaps that a staff needs between its symbols. placeHeader relies on the slot widths
// left in the record.
int16_t BarSpacer::measureHeader(HeaderRecord& record)
{
    const int16_t distance[HeaderRecord::kSlots] = {clefToMeasure, measureToClef, clefToKey,
                                                    keyToTime,     timeToMeasure, 0};
    std::fill(std::begin(record.slotWidth), std::end(record.slotWidth), int16_t(0));
    int32_t maxDistance = 0;
    bool hasClef = false;
    forEachStaffOfGrandStaff(record.staff, [&](Voice* s) {
        DimScope dims(s, false);
        El* e = headerElements(s, record.time, record.fromEnd != 0);
        int32_t i = 0, run = 0, previousSlot = -1;
        while (e && e->next && e->isMeasureSymbol() && e->time == record.time) {
            if (i >= HeaderRecord::kSlots)
                throw ScoreError{ScoreError::kBarHeader};
            // Noted before the test for hidden elements, so a hidden clef also counts as one and
            // prevents the extra room for a missing clef below.
            if (e->isKindOf(kElClef))
                hasClef = true;
            if (e->isHidden() || (record.skipPurge && (e->flags & El::kPurge))) {
                e = e->next;
                ++i;
                continue;
            }
            // Only the slot moves on here, while the element waits for its own kind. A clef and a
            // key thus pass slots 0 and 1 and fill 2 and 3. Symbols out of this order run past the
            // last slot and raise the error above.
            if (e->getKind() != kSlotKinds[i]) {
                ++i;
                continue;
            }
            // A line's first bar line that splits at a line break: its start part (slot 5)
            // and its end part are measured apart.
            Measure* barLine = e->getKind() == kElMeasure ? static_cast<Measure*>(e) : nullptr;
            const int16_t savedKind = barLine ? barLine->barline : 0;
            if (barLine && record.isFirstBar) {
                int16_t kind = barLine->barline, endPart = 0, startPart = 0;
                // If the bar line itself does not split but a second one follows at the same tick,
                // the kind of that one decides.
                if (!Measure::splitKind(kind, endPart, startPart) && e->next && e->next->getKind() == kElMeasure &&
                    e->next->time == e->time)
                    kind = static_cast<Measure*>(e->next)->barline;
                if (Measure::splitKind(kind, endPart, startPart)) {
                    // getBounds measures the kind stored in the bar line, so each part is written
                    // there in turn and savedKind is put back after both have been measured.
                    barLine->barline = startPart;
                    ScRect start;
                    if (e->getBounds(start, 0) && hasWidth(start))
                        record.slotWidth[5] =
                            int16_t(std::max<int32_t>(record.slotWidth[5], start.right - start.left));
                    barLine->barline = endPart;
                }
            }
            ScRect box;
            // A key with this flag takes up its slot but adds neither width nor distance.
            const bool flaggedKey = e->getKind() == kElKey && (e->flags & 0x1000);
            const bool measured = e->getBounds(box, 0) && hasWidth(box);
            if (barLine)
                barLine->barline = savedKind;
            if (measured && !flaggedKey) {
                // In whole units, as every symbol's width is (its strokes are not): what follows
                // stays on the unit's grid.
                const int32_t unit = std::max<int32_t>(score.unitCopy, 1);
                const int32_t width = barLine ? (box.right - box.left + unit - 1) / unit * unit : box.right - box.left;
                record.slotWidth[i] = int16_t(std::max<int32_t>(record.slotWidth[i], width));
                // A gap is added only when another measured symbol follows, so the distance behind
                // the last symbol is not part of the sum.
                if (previousSlot >= 0) {
                    run += distance[previousSlot];
                    maxDistance = std::max(maxDistance, run);
                }
                previousSlot = i;
            }
            e = e->next;
            ++i;
        }
    });
    int32_t w = maxDistance;
    for (const int16_t slot : record.slotWidth)
        w += slot;
    // A first bar without any clef gets the two distances around one and 15 units in its place.
    if (record.isFirstBar && !hasClef)
        w += measureToClef + clefToKey + 15 * score.unitCopy;
    return int16_t(w);
}

// Needs a record that measureHeader has filled for the same staff and time. Every staff steps
// through the same slot widths, whether or not it has a symbol there, so symbols of one kind line
// up from staff to staff.
void BarSpacer::placeHeader(HeaderRecord& record, double x0)
{
    const int16_t distance[HeaderRecord::kSlots] = {clefToMeasure, measureToClef, clefToKey,
                                                    keyToTime,     timeToMeasure, 0};
    forEachStaffOfGrandStaff(record.staff, [&](Voice* s) {
        DimScope dims(s, false);
        El* e = headerElements(s, record.time, record.fromEnd != 0);
        double at = x0;
        for (int32_t i = 0; i < HeaderRecord::kSlots; ++i) {
            const bool header = e && e->next && e->isMeasureSymbol() && e->time == record.time;
            if (header && (e->isHidden() || (record.skipPurge && (e->flags & El::kPurge))))
                e = e->next; // passed over: its slot keeps its width
            else if (header && e->getKind() == kSlotKinds[i]) {
                e->x = float(at);
                e = e->next;
            }
            if (record.slotWidth[i] != 0)
                at += distance[i] + record.slotWidth[i];
        }
    });
}

int16_t BarSpacer::headerWidth(bool isFirstBar, bool place, bool skipPurge)
{
    HeaderRecord record;
    record.staff = staff;
    record.time = firstColumn ? firstColumn->time : bar.start;
    record.skipPurge = skipPurge;
    record.isFirstBar = isFirstBar;
    const int16_t w = measureHeader(record);
    if (place)
        placeHeader(record, x);
    int32_t accidentals = 0, left = 0;
    if (firstColumn)
        forEachInColumn(firstColumn, [&](Chord& c) {
            accidentals = std::max<int32_t>(accidentals, c.accidentalWidth);
            left = std::max<int32_t>(left, c.leftExtent);
        });
    // The first column's accidentals and left extent count as part of the header, so the column
    // itself can stand right at the end of this width.
    return int16_t(setting(kSpSpaceAtBegin) + w + accidentals + left);
}

int16_t BarSpacer::trailingWidth(bool skipPurge, double rightEdge)
{
    HeaderRecord record;
    record.staff = staff;
    record.time = staff->end;
    // The symbols that close the staff are the last ones in its list, so the search starts there.
    // They are measured first because they are then set flush with the right edge.
    record.fromEnd = 1;
    record.skipPurge = skipPurge;
    const int16_t w = measureHeader(record);
    placeHeader(record, rightEdge - w);
    return w;
}

void BarSpacer::spaceBar(bool isFirstBar)
{
    headerWidthValue = headerWidth(isFirstBar, true, false);
    // Only the staff's last bar has closing symbols of its own to make room for. This has to
    // happen before distribute, which fills whatever width is left.
    if (bar.start + bar.length == staff->end)
        width -= trailingWidth(false, staff->length);
    distribute(x + headerWidthValue, width - headerWidthValue);
    const int32_t end = bar.start + bar.length;
    // A bar given less room than its chords need at their closest (a line of one bar wider
    // than the page, or a bar that gave up its room to the line's closing bar line) had them
    // squeezed back over one another, right to left, or past its closing bar line: they stand
    // in their order at even steps over the room there is instead, the first right of the
    // bar's start, the last with its heads clear of the bar line (one over another where there
    // is no room at all).
    std::vector<Chord*> columns;
    bool backwards = false;
    for (Chord* c = firstColumn; c && c->time < end; c = nextColumnOf(c)) {
        // A column left of its predecessor shows that the squeezing went too far. Equal positions
        // do not count.
        backwards = backwards || (!columns.empty() && c->x < columns.back()->x);
        columns.push_back(c);
    }
    const double gap = std::max<double>(ScSpacingSet::global().distances[kSpChord], 1.0);
    // How far the last column's ink reaches right of its x: its chords' and their notes' boxes.
    double tail = 0.0;
    if (!columns.empty())
        forEachInColumn(columns.back(), [&tail](Chord& c) {
            tail = std::max<double>(tail, c.rightExtent);
            ScRect box;
            if (c.getBounds(box, 2) && !box.isEmpty())
                tail = std::max<double>(tail, double(box.right) - double(c.x));
            for (El* n = c.next; n && !n->isListEnd() && n->isKindOf(kElNote); n = n->next)
                if (n->getBounds(box, 2) && !box.isEmpty())
                    tail = std::max<double>(tail, double(box.right) - double(c.x));
        });
    // An empty bar has nothing to repair: both parts of the test are false, so front() and back()
    // are not used on an empty list.
    if (backwards || (!columns.empty() && columns.back()->x + tail + gap > x + width)) {
        const double start = columns.front()->x < x + headerWidthValue ? columns.front()->x : x + headerWidthValue;
        // With x 0, a width of 200, a start of 60, a tail of 30 and a gap of 10, the last column
        // goes to 160, and three columns stand at 60, 110 and 160. If last would fall before
        // start, the step is 0 and they share one place.
        const double last = std::max(start, x + width - tail - gap);
        const double step = columns.size() > 1 ? (last - start) / double(columns.size() - 1) : 0.0;
        for (size_t i = 0; i < columns.size(); ++i)
            setColumnX(columns[i], start + step * double(i));
    }
    // Comes last because it moves single chords off their column's x, and all the tests above need
    // the chords of a column to agree.
    for (Chord* c = firstColumn; c && c->time < end; c = nextColumnOf(c))
        forEachInColumn(c, [this](Chord& k) { afterPlacement(k); });
}

void BarSpacer::measureBar(bool isFirstBar, int16_t mode)
{
    // Mode 2 also measures symbols marked for purging, and mode 0 does not look at the staff's
    // closing symbols.
    const bool skipPurge = mode != 2;
    headerWidthValue = headerWidth(isFirstBar, false, skipPurge);
    double trailing = 0.0;
    if (mode != 0 && bar.start + bar.length == staff->end) {
        HeaderRecord record;
        record.staff = staff;
        record.time = staff->end;
        record.fromEnd = 1;
        record.skipPurge = skipPurge;
        trailing = measureHeader(record);
    }
    // Overwrites the x of the bar's columns with trial positions counted from 0, so a bar that has
    // been measured needs spaceBar before it is drawn.
    const Minimum m = minimumWidths();
    bar.naturalWidth = float(headerWidthValue - trailing +
                             setting(score.pageMode() ? kSpAddPagemode : kSpAddEditmode) + m.total);
    // The next bar's start follows the width that the bar has now, not the natural width just
    // found.
    if (bar.following())
        bar.following()->x = bar.x + bar.width;
}

// ---- extents --------------------------------------------------------------------------------

void BarSpacer::prepareExtents()
{
    const int32_t start = bar.start, end = bar.start + bar.length;
    forEachStaffOfGrandStaff(staff, [&](Voice* s) {
        // From the staff's chord of the first column, back over what shares its tick.
        El* from = nullptr;
        // If the bar begins with a column on its first tick, the walk starts from that chord
        // instead of the list's head, then goes back over what shares the tick so that grace
        // chords are not missed.
        if (firstColumn && firstColumn->time == start)
            forEachInColumn(firstColumn, [&](Chord& c) {
                if (!from && c.staff == s)
                    from = &c;
            });
        while (from && from->prev && from->prev != s && from->prev->time >= start)
            from = from->prev;
        for (El* e = from ? from : s->next; e && !e->isListEnd() && e->time < end; e = e->next) {
            if (e->time < start || !isAnyChord(e))
                continue;
            auto* chord = static_cast<Chord*>(e);
            chord->staff = s;
            displaceSeconds(*chord);
            if (chord->getKind() != kElGraphicNoteChord)
                continue;
            El* p = chord->prev;
            while (p && !p->isListEnd() && !isPlainChord(p))
                p = p->prev;
            // A graphic note chord widens the plain chord before it by the width of its own first
            // note. The first note of the plain chord carries the same extent and has to follow.
            if (p && isPlainChord(p) && p->time != chord->time) {
                auto* plain = static_cast<Chord*>(p);
                ScRect box;
                if (Note* n = firstNoteOf(*chord); n && n->getBounds(box, 2) && !box.isEmpty()) {
                    plain->rightExtent = int16_t(plain->rightExtent + box.right - box.left);
                    if (Note* own = firstNoteOf(*plain))
                        own->rightExtent = plain->rightExtent;
                }
            }
        }
    });
    // Voice pairs are treated before the extents: the shift for colliding heads is stored in the
    // right extent, to which chordExtents then adds, and the stacked accidentals are marked as
    // measured so that it does not stack them again.
    for (Chord* c = firstColumn; c && c->time < end; c = nextColumnOf(c))
        forEachInColumn(c, [this](Chord& k) {
            auto* d = static_cast<Chord*>(k.nextSimultaneous);
            if (k.staff && (k.staff->voiceFlags & kVoicePairUpper) && d && d->staff &&
                d->staff->verticalSlot == k.staff->verticalSlot)
                voicePairAdjust(k, *d);
        });
    for (Chord* c = firstColumn; c && c->time < end; c = nextColumnOf(c))
        forEachInColumn(c, [this](Chord& k) {
            DimScope dims(k.staff ? k.staff : staff, false);
            // The order matters. chordExtents sets the chord's own reach, graceExtents puts the
            // grace chords outside it, and lyricExtents widens the result only where a lyric
            // reaches further.
            chordExtents(k);
            graceExtents(k);
            lyricExtents(k);
        });
}

void BarSpacer::lyricExtents(Chord& k)
{
    if (!isPlainChord(&k))
        return;
    // A bar line at the chord's tick already parts it from what stands before.
    bool barAtTick = false;
    for (El* e = k.prev; e && !e->isListEnd() && e->time == k.time; e = e->prev)
        barAtTick |= e->isKind(kElMeasure);
    // Lyrics stand behind their chord at the same tick. The next plain chord ends the search,
    // since what follows it belongs to that one.
    for (El* e = k.next; e && !e->isListEnd() && e->time == k.time && !isPlainChord(e); e = e->next) {
        auto* lyric = e->getKind() == kElScTextEl ? dynamic_cast<ScTextEl*>(e) : nullptr;
        if (!lyric)
            continue;
        // The staff's lyric distance is no setting of the score's: none is added.
        int32_t right = -1, left = -1;
        // Both values start at -1, so a lyric that asks for nothing on a side leaves a chord
        // extent of 0 or more as it is.
        lyric->reserveSpace(true, 0, right, left);
        if (right > k.rightExtent)
            k.rightExtent = int16_t(std::min<int32_t>(right, INT16_MAX));
        if (left > k.leftExtent && !barAtTick)
            k.leftExtent = int16_t(std::min<int32_t>(left, INT16_MAX));
    }
}

// Keeps two voices on one staff apart. Steps grow downwards, so k, the upper voice, normally has
// the smaller ones. Note chords are shifted sideways against each other, and a rest facing a note
// chord is shifted up or down. Two rests are left alone.
void BarSpacer::voicePairAdjust(Chord& k, Chord& d)
{
    const Voice* s = k.staff ? k.staff : staff;
    const int32_t w = staffDim(s, kDimColumnWidth);
    const int32_t u = unitOf(s);
    auto followFirstNote = [](Chord& chord) {
        if (Note* n = firstNoteOf(chord))
            n->rightExtent = chord.rightExtent;
    };
    const bool kNotes = isNoteChord(k), dNotes = isNoteChord(d);
    if (kNotes && dNotes) {
        int32_t cLow = 0, cHigh = 0, dLow = 0, dHigh = 0;
        noteSteps(k, cLow, cHigh);
        noteSteps(d, dLow, dHigh);
        const bool kDotted = isDottedLength(k.duration), dDotted = isDottedLength(d.duration);
        auto voiceShift = [&] {
            int32_t shift = w + 2 * u;
            if (kDotted)
                shift += ScDimInfo::current()->scaleValue(ScSpacingSet::global().distances[kSpDot]) + symbolWidth(Rest::kDot);
            k.rightExtent = int16_t(k.rightExtent + shift);
            followFirstNote(k);
            int32_t t = shift;
            if (d.chordFlags & kChordHeadsBothSides)
                t += w;
            if (k.chordFlags & kChordHeadsBothSides)
                t += w;
            // With a column width of 18 and a unit of 2, the plain shift is 22 and stays, being no
            // more than 24. If one chord has heads on both sides of its stem, the sum is 40 and is
            // brought down to 36.
            d.graceOffset = int16_t(t > w + 3 * u ? t - 2 * u : t);
        };
        bool shifted = false;
        // The voices are one step apart, a second, so the lower chord moves beside the upper one
        // by a column width, with three units more if the upper one is dotted.
        if (cLow + 1 == dHigh) {
            const int32_t shift = w + (kDotted ? 3 * u : 0);
            d.graceOffset = int16_t(shift);
            k.rightExtent = int16_t(k.rightExtent + shift);
            followFirstNote(k);
        } else if (cLow == dHigh) {
            // On the same step both voices can share one head only if both are at least 960 long
            // or both shorter, and both or neither dotted. 240 and 480 share; 480 and 960 do not.
            const bool sameLength = (k.duration >= 960) == (d.duration >= 960);
            if (!(sameLength && kDotted == dDotted)) {
                voiceShift();
                shifted = true;
            }
        }
        // Here the upper voice lies wholly below the lower one by two steps or more, so a small
        // shift of two units is enough. Voices that merely overlap need the full shift.
        if (cHigh >= dLow + 2)
            k.graceOffset = int16_t(k.graceOffset + 2 * u);
        else if (cLow > dHigh && !shifted)
            voiceShift();
        // The accidentals of both chords are stacked as one block, and each chord gets the width
        // of the whole.
        const int16_t accidentals = stackAccidentals(k, &d, ScSpacingSet::global().distances[kSpAccToAcc]);
        k.accidentalWidth = d.accidentalWidth = accidentals;
        k.chordFlags |= kChordAccidentalsMeasured;
        d.chordFlags |= kChordAccidentalsMeasured;
        return;
    }
    // A rest moves clear of the other voice's notes by an even number of steps.
    auto evenAway = [](int32_t v) { return v % 2 == 0 ? v : (v > 0 ? v + 1 : v - 1); };
    if (kNotes && !dNotes) {
        const int32_t index = getNoteValueIndex(d.duration);
        int32_t cLow = 0, cHigh = 0;
        noteSteps(k, cLow, cHigh);
        // With a limit of 4 and the upper voice's lowest note on step 7, the rest has to go down 3
        // steps, made even as 4. The flag tells restPosition that position holds such an offset
        // and not yet a final place.
        if (auto* rest = static_cast<Rest*>(d.restMember()); rest && cLow > lowerRestLimit(index)) {
            rest->position = int8_t(evenAway(cLow - lowerRestLimit(index)));
            rest->flags |= 0x4000;
        }
    } else if (!kNotes && dNotes) {
        const int32_t index = getNoteValueIndex(k.duration);
        int32_t dLow = 0, dHigh = 0;
        noteSteps(d, dLow, dHigh);
        // The mirror case: with a limit of 5 and the lower voice's highest note on step 2 the
        // difference is -3, and the rest goes up by 4.
        if (auto* rest = static_cast<Rest*>(k.restMember()); rest && dHigh < upperRestLimit(index)) {
            rest->position = int8_t(evenAway(dHigh - upperRestLimit(index)));
            rest->flags |= 0x4000;
        }
    }
}

void BarSpacer::chordExtents(Chord& k)
{
    const Voice* s = k.staff ? k.staff : staff;
    const int32_t u = unitOf(s);
    int32_t base = k.getKind() == kElGraceChord ? staffDim(s, kDimGraceColumnWidth) : staffDim(s, kDimColumnWidth);
    El* n = k.next;
    if (!n)
        return;
    if (n->getKind() == kElRest) {
        auto* rest = static_cast<Rest*>(n);
        // The position has to be settled before the box is measured. A rest's extents are set from
        // its box and not added to, and they replace whatever was there.
        restPosition(*rest, k);
        ScRect box;
        if (rest->getBounds(box, 0) && !box.isEmpty()) {
            k.rightExtent = int16_t(box.right);
            k.leftExtent = int16_t(-box.left);
        }
        return;
    }
    if (n->getKind() != kElNote)
        return;
    auto* first = static_cast<Note*>(n);
    // A wider or narrower head shape than the black head moves everything after it.
    if (const int16_t shape = first->getHeadSymbol(); shape >= 0 && shape < 100)
        if (ScorePainter* painter = scorePainter())
            base += u * painter->headWidthDelta(shape);
    // Added instead of assigned, because voicePairAdjust or a graphic note chord may already have
    // put room there.
    k.rightExtent = int16_t(k.rightExtent + base);
    first->rightExtent = k.rightExtent;
    if (!(k.chordFlags & kChordAccidentalsMeasured)) {
        k.accidentalWidth = stackAccidentals(k, nullptr, ScSpacingSet::global().distances[kSpAccToAcc]);
        k.chordFlags |= kChordAccidentalsMeasured;
    }
    int32_t flagRoom = 0;
    if (isNoteChord(k)) {
        const int32_t dotRoom = ScDimInfo::current()->scaleValue(ScSpacingSet::global().distances[kSpDot]) + symbolWidth(Rest::kDot);
        // A double dotted length is 1.75 times the plain one: 480 gives 840 and 120 gives 210,
        // both multiples of 210, whereas the dotted 720 is not.
        const bool dotted = isDottedLength(k.duration), doubleDotted = k.duration % 210 == 0;
        if (dotted || doubleDotted) {
            k.rightExtent = int16_t(k.rightExtent + dotRoom);
            if (doubleDotted)
                k.rightExtent = int16_t(k.rightExtent + dotRoom);
        } else if ((k.chordFlags & Chord::kStemUp) && getNoteValueDenominator(k.duration) > 4 &&
                   !(k.chordFlags & kChordHeadsBothSides) && (k.chordFlags & Chord::kBeamGroupHead) && !k.isBeamed() &&
                   !(score.mode && (score.mode->styleSwitches() & kStyleFlagStrokes) && (k.flags & 0x100))) {
            // The flag of a single stem-up chord shorter than a quarter hangs to the right of the
            // head. That room counts for the chord but not for its first note, which is why
            // flagRoom is taken off again below.
            flagRoom = base;
            k.rightExtent = int16_t(k.rightExtent + base);
        }
    }
    if (first->noteFlags & 0x1000) {
        const int32_t bracket = symbolWidth(140);
        k.leftExtent = int16_t(k.leftExtent + bracket);
        k.rightExtent = int16_t(k.rightExtent + bracket);
    }
    first->rightExtent = int16_t(k.rightExtent - flagRoom);
    if (k.chordFlags & kChordHeadsBothSides) {
        // Heads on the far side of the stem stand to the right when it points up and to the left
        // when it points down.
        if (k.chordFlags & Chord::kStemUp) {
            k.rightExtent = int16_t(k.rightExtent + base + u);
            first->rightExtent = int16_t(k.rightExtent - flagRoom);
        } else {
            k.leftExtent = int16_t(k.leftExtent + base + u);
        }
    }
    if (k.accidentalWidth != 0) {
        const int32_t a = k.accidentalWidth + ScSpacingSet::global().distances[kSpNoteToAcc];
        // The accidentals now become part of the left extent: a width of 14 with a distance of 4
        // turns a left extent of 5 into 18. accidentalWidth is cleared because the spacing adds
        // both values and would count them twice.
        k.leftExtent = int16_t(std::max<int32_t>(k.leftExtent, a));
        k.accidentalWidth = 0;
    }
}

void BarSpacer::graceExtents(Chord& k)
{
    k.symbolCount = 0;
    if (!isPlainChord(&k))
        return;
    const int32_t extra = setting(kSpGraceExtraDst);
    // Runs from the chord back to the previous plain chord, so the nearest grace chord comes first
    // and each further one is set outside those before it.
    for (El* e = k.prev; e && !e->isListEnd() && !isPlainChord(e); e = e->prev) {
        if (e->getKind() == kElScGrafic && e->isVoiceBound())
            k.symbolCount = uint8_t(k.symbolCount + 1);
        // What stands before the chord reserves its room in the chord's left extent.
        ScLayoutContext context;
        context.chord = &k;
        context.staff = k.staff ? k.staff : staff;
        e->adjustLayout(context);
        if (e->getKind() != kElGraceChord)
            continue;
        auto* g = static_cast<Chord*>(e);
        // chordExtents adds to the right extent, so a grace chord measured a second time would
        // keep growing without this reset.
        g->rightExtent = g->leftExtent = 0;
        if (Note* n = firstNoteOf(*g))
            n->rightExtent = 0;
        chordExtents(*g);
        // With an extra distance of 4, a chord's left extent of 10 and a grace chord reaching 12
        // right and 3 left, the offset is 26, and the chord's left extent grows to 29 for the next
        // one.
        g->graceOffset = int16_t(extra + g->rightExtent + k.leftExtent + k.accidentalWidth);
        k.leftExtent = int16_t(k.leftExtent + extra + g->leftExtent + g->accidentalWidth + g->rightExtent);
    }
}

// Finds the first spacer of the given type at the tick, passing deleted ones. near may lie on
// either side of the tick; if it is null, or no such spacer exists, the result is null.
Spacer* spacerAt(El* near, int32_t tick, int32_t type)
{
    // Back to the first element at the tick, then over what stands there.
    El* e = near;
    while (e && e->prev && !e->prev->isKindOf(kElVoice) && e->prev->time >= tick)
        e = e->prev;
    while (e && !e->isListEnd() && e->time < tick)
        e = e->next;
    for (; e && !e->isListEnd() && e->time == tick; e = e->next)
        if (e->isKind(kElSpacer) && !(e->flags & El::kDeleted)) {
            auto* spacer = static_cast<Spacer*>(e);
            if (spacer->value == type)
                return spacer;
        }
    return nullptr;
}

Spacer* BarSpacer::chordSpacer(const Chord& k) const
{
    // Spacers move chords only in page mode; elsewhere the answer is null and the chord stays
    // where the spacing put it.
    return score.pageMode() ? spacerAt(const_cast<Chord*>(&k), k.time, Spacer::kMovesChord) : nullptr;
}

void BarSpacer::afterPlacement(Chord& k)
{
    k.x += float(k.graceOffset);
    // Cleared so that the next placement does not take this column for one that was pushed or
    // pulled back.
    k.fixedOffset = 0;
    Spacer* moved = chordSpacer(k);
    if (!isNoteChord(k)) {
        if (auto* rest = static_cast<Rest*>(k.restMember()); rest && (rest->flags & Rest::kWholeBar)) {
            const double s = std::trunc(headerWidthValue - setting(kSpSpaceAtBegin));
            ScRect box;
            int32_t half = 0;
            if (rest->getBounds(box, 0) && !box.isEmpty())
                half = (box.right - box.left) / 2;
            // Centres a whole-bar rest between the header and the bar's end, whatever its column's
            // x was. For a bar at 100 with a width of 400, a header of 60 and a half width of 10,
            // x is 100 + 60 + 170 - 10 = 320.
            k.x = float(bar.x + s + (bar.width - s) * 0.5 - half);
            rest->verticalShift = moved ? int16_t(std::trunc(moved->coord.y)) : int16_t(0);
        }
    }
    k.chordFlags &= uint16_t(~kChordMovedBySpacer);
    // Applied after the centring, so the spacer's shift also holds for a whole-bar rest instead of
    // being overwritten.
    if (moved) {
        k.x += moved->coord.x;
        k.chordFlags |= kChordMovedBySpacer;
    }
}

// ---- rests ----------------------------------------------------------------------------------

bool restIsShared(const Chord& k)
{
    const Voice* s = k.staff;
    if (!s)
        return false;
    // For a further voice its own flag decides. The partner below is looked at only for the first
    // voice of a staff.
    if (s->voiceFlags & kVoiceFurther)
        return (s->voiceFlags & kVoiceSharesRests) != 0;
    if (!(s->voiceFlags & kVoiceSharesRests))
        return false;
    const Voice* partner = s->nextStaff;
    // A partner counts only if it hides its bar rests and stands at the same time and in the same
    // vertical slot. Otherwise nothing can contradict the flag, and the rest is shared.
    if (!partner || !(partner->voiceFlags & kVoiceHidesBarRests) || partner->time != s->time ||
        partner->verticalSlot != s->verticalSlot)
        return true;
    const El* barLine = k.prev;
    while (barLine && !barLine->isListEnd() && barLine->getKind() != kElMeasure)
        barLine = barLine->prev;
    const El* first = barLine ? barLine->next : nullptr;
    while (first && !first->isListEnd() && !isPlainChord(first))
        first = first->next;
    if (!first || first->isListEnd())
        return true;
    // Goes from the bar's first plain chord to the chord that sounds with it in the other voice.
    // If there is none, the other voice has nothing in this bar that could get in the way.
    const auto* other = static_cast<const Chord*>(static_cast<const Chord*>(first)->nextSimultaneous);
    if (!other)
        return true;
    const El* rest = other->restMember();
    // The other voice leaves the staff to this rest only if it holds a hidden rest with this flag.
    // A note or a visible rest there makes each voice keep its own height.
    return !(other->chordFlags & Chord::kNoteChord) && rest && rest->isHidden() && (rest->flags & 0x2000);
}

void restPosition(Rest& rest, Chord& k)
{
    int32_t offset = 0;
    if (rest.flags & 0x4000) {
        // position carries an offset in and the final place out. Clearing the flag keeps a second
        // call from taking the final place for an offset.
        offset = rest.position;
        rest.flags &= ~uint32_t(0x4000);
    }
    const int32_t index = (rest.flags & Rest::kWholeBar) ? 0 : getNoteValueIndex(k.duration) - 1;
    const Voice* s = k.staff;
    // Position 4 serves most values. The first value sits on 3, or on 6 when the staff has a
    // single line, the second on 5 and the eighth on 6.
    int32_t position = 4;
    if (index == 7 || (index == 0 && s && s->numLines == 1))
        position = 6;
    else if (index == 0)
        position = 3;
    else if (index == 1)
        position = 5;
    // A shared rest stays at its normal height and drops the offset. Otherwise the upper voice
    // goes up by 4 and a further voice down by 4 before the offset is added: an upper rest at 4
    // with an offset of -4 ends at -4.
    if (!restIsShared(k) && s) {
        if (s->voiceFlags & kVoicePairUpper)
            position -= 4;
        else if (s->voiceFlags & kVoiceFurther)
            position += 4;
        position += offset;
    }
    rest.position = int8_t(position);
}

} // namespace lumetra
