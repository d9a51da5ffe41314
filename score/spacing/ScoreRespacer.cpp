#include "score/spacing/ScoreRespacer.h"

#include "score/elements/Chord.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScLayoutContext.h"
#include "score/model/ScRelink.h"
#include "score/model/Score.h"
#include "score/model/Stems.h"
#include "score/model/ScoreTime.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/WholeScoreBuild.h"
#include "score/elements/Note.h"
#include "score/layout/MLayout.h"
#include "score/layout/ScoreLayout.h"
#include "score/elements/Quantize.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/SystemContinuation.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/BarSpacer.h"
#include "score/spacing/ScoreEngraving.h"
#include "score/symbols/BarNumbers.h"
#include "score/symbols/Braces.h"
#include "score/symbols/GlobalTexts.h"
#include "score/symbols/SystemStarts.h"
#include "score/symbols/LayoutValues.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

bool inSystem(const Voice* staff, const Voice* first)
{
    return staff && staff->systemFirst == first->systemFirst;
}

} // namespace

namespace {

// The room a page-mode bar's natural width gives beyond what its chords need at their closest
// (the spacing's additive distance), at the score's size.
float addedRoom(const Score& score)
{
    return float(int32_t(ScSpacingSet::global().distances[kSpAddPagemode]) * score.sizePercent / 100);
}

} // namespace

void fitLineToNaturalWidths(LayoutMarkerTree& tree, GrandStaff& system, float header, bool raggedLast, float slack)
{
    std::vector<double> natural;
    double available = 0.0;
    LayoutMarkerTree::forEachBar(system, [&](const Xmarker& bar) {
        natural.push_back(double(bar.naturalWidth) + (natural.empty() ? double(header) : 0.0));
        available += double(bar.width);
    });
    double sum = 0.0;
    for (double w : natural)
        sum += w;
    if (natural.empty() || !(sum > 0.0) || !(available > 0.0))
        return;
    if (raggedLast && !system.following() && &system != tree.firstSystem() && !fillsLastLine(sum, available)) {
        std::vector<float> widths;
        for (double w : natural)
            widths.push_back(lastLineBarWidth(float(std::ceil(w)), float(available)));
        tree.setBarWidths(system, widths, 0.0f);
        return;
    }
    // Room to spare is shared equally, and so is a shortfall that the bars' added room covers
    // (each keeps what its chords need at their closest); a line its bars overfill beyond that
    // shrinks them by their widths. Bar edges fall on whole units and the line keeps its width.
    const double extra = (available - sum) / double(natural.size());
    const bool equalShares = sum <= available || -extra <= double(slack);
    const double scale = available / sum;
    std::vector<float> widths;
    double edge = 0.0;
    double left = 0.0;
    for (size_t i = 0; i < natural.size(); ++i) {
        edge += equalShares ? natural[i] + extra : natural[i] * scale;
        const double right = i + 1 == natural.size() ? available : std::trunc(edge);
        widths.push_back(float(right - left));
        left = right;
    }
    tree.setBarWidths(system, widths, 0.0f);
}

bool ScoreRespacer::spaceBars(Voice* staff, Xmarker* firstBar, int32_t count, bool firstIsStart)
{
    Xmarker* bar = firstBar;
    El* from = nullptr;
    for (int32_t i = 0; i < count && bar; ++i, bar = bar->following()) {
        BarSpacer spacer(score, staff, *bar, method, from);
        if (score.pageMode())
            spacer.prepareExtents();
        spacer.spaceBar(i == 0 && firstIsStart);
        from = spacer.closingColumn();
    }
    return true;
}

void ScoreRespacer::spaceAllSystems(LayoutMarkerTree& tree)
{
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (staff != staff->systemFirst)
            continue;
        GrandStaff* system = staff->marker && staff->marker->owner ? staff->marker->owner : tree.systemAt(staff->time);
        if (!system || !system->firstBar)
            continue;
        // Spacing a line's last bar moves the next bar, which begins the next line at 0.
        system->firstBar->x = 0.0f;
        spaceBars(staff, system->firstBar, system->barCount, true);
    }
}

bool ScoreRespacer::measureBar(Voice* staff, Xmarker& bar, int16_t mode, bool isFirstBar, El** from,
                               bool resetExtents)
{
    if (resetExtents)
        resetChordExtents(staff, nullptr, bar.start, bar.start + bar.length);
    BarSpacer spacer(score, staff, bar, method, from ? *from : nullptr);
    spacer.prepareExtents();
    spacer.measureBar(isFirstBar, mode);
    if (from)
        *from = spacer.closingColumn();
    return true;
}

void ScoreRespacer::respaceRange(Voice* staff, GrandStaff& system, int32_t from, int32_t to)
{
    Xmarker* bar = system.firstBar;
    while (bar && bar != system.lastBar && bar->start + bar->length <= from)
        bar = bar->following();
    for (; bar && staff; bar = bar->following()) {
        if (staff->end < bar->start + bar->length)
            break;
        spaceBars(staff, bar, 1, staff->time == bar->start);
        if (bar->start + bar->length >= to || bar == system.lastBar)
            break;
    }
    measureStaffExtents(from, to);
}

void ScoreRespacer::resetChordExtents(Voice* staff, const uint32_t* staffMask, int32_t from, int32_t to)
{
    for (Voice* s = staff; s && inSystem(s, staff); s = s->nextStaff) {
        const int32_t number = s->trackIndex;
        if (staffMask && !(staffMask[(number / 32) & 3] & (1u << (number % 32))))
            continue;
        for (El* e = s->next; e && !e->isListEnd() && e->time < to; e = e->next) {
            if (e->time < from || !e->isKindOf(kElChord) || e->getKind() == kElGraphicNoteChord ||
                (e->flags & Chord::kPlaceholder))
                continue;
            auto* c = static_cast<Chord*>(e);
            c->graceOffset = c->accidentalWidth = c->leftExtent = c->rightExtent = 0;
            c->chordFlags &= uint16_t(~0x0008);
        }
    }
}

void ScoreRespacer::addElementExtent(El* element, Voice* staff)
{
    element->flags &= ~uint32_t(0x800000);
    ScLayoutContext context;
    context.staff = staff;
    element->prepareLayout(context);
    if (element->isHidden())
        return;
    ScRect bounds, selection;
    if (!element->getBounds(bounds, 2) || bounds.isEmpty())
        return;
    if (!element->getBounds(selection, 1) || selection.isEmpty())
        selection = bounds;
    const int32_t grow = 4 * int32_t(scoreUnit());
    selection.left -= grow;
    selection.top -= grow;
    selection.right += grow;
    selection.bottom += grow;
    ScRect& b = staff->bounds;
    if (b.isEmpty()) {
        b = selection;
    } else {
        b.left = std::min(b.left, selection.left);
        b.top = std::min(b.top, selection.top);
        b.right = std::max(b.right, selection.right);
        b.bottom = std::max(b.bottom, selection.bottom);
    }
    staff->extentTop = int16_t(std::min<int32_t>(staff->extentTop, bounds.top));
    staff->extentBottom = int16_t(std::max<int32_t>(staff->extentBottom, bounds.bottom));
}

void ScoreRespacer::measureStaffExtents(int32_t from, int32_t to)
{
    busy = 1;
    ScoreEngraving& engraving = engravingOf(score);
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            if (e->time < from || e->time > to || !e->isKindOf(kElChord) || (e->flags & Chord::kPlaceholder))
                continue;
            auto* chord = static_cast<Chord*>(e);
            if (!chord->staff)
                chord->staff = staff;
            if (chord->chordFlags & Chord::kBeamGroupHead)
                engraving.layoutGroup(*chord);
            if (chord->getKind() == kElGraceChord) {
                // Grace chords stand before their main chord by their offsets.
                El* main = chord->next;
                while (main && !main->isListEnd() && !(main->getKind() == kElChord && !(main->flags & El::kPurge)))
                    main = main->next;
                if (main && !main->isListEnd()) {
                    // In page mode a spacer symbol at the tick of the grace notes' event moves
                    // them (the event's own tick: the note may be shown elsewhere).
                    float offset = 0.0f;
                    if (score.pageMode() && chord->next && chord->next->isKindOf(kElNote)) {
                        const El* note = chord->next;
                        const int32_t tick = note->hasEvent() ? note->eventRef->getStartTicks() : note->time;
                        if (Spacer* spacer = spacerAt(chord, tick, Spacer::kMovesGraceChords))
                            offset = std::trunc(spacer->coord.x);
                    }
                    for (Chord* g = chord; g; g = g->nextInBeam)
                        g->x = main->x - float(g->graceOffset) + offset;
                }
            }
        }
    busy = 0;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (staff->isHidden())
            continue;
        DimScope dims(staff, false);
        int32_t bottom = 0;
        const int32_t top = staff->staffTop(bottom);
        staff->bounds = ScRect{0, top, staff->length, bottom};
        if (staff->time >= from && staff->end <= to + 1) {
            staff->extentTop = kExtentTop;
            staff->extentBottom = kExtentBottom;
        }
        for (const bool slurs : {false, true})
            for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
                if (e->time < from)
                    continue;
                if (e->time > to)
                    break;
                if ((e->getKind() == kElNewSlur) == slurs)
                    addElementExtent(e, staff);
            }
    }
    // The staves of a voice pair share their extents.
    for (Voice* staff = score.firstStaff; staff;) {
        Voice* last = staff;
        int16_t top = staff->extentTop, bottom = staff->extentBottom;
        while (last->nextStaff && (last->nextStaff->voiceFlags & kVoiceFurther)) {
            last = last->nextStaff;
            top = std::min(top, last->extentTop);
            bottom = std::max(bottom, last->extentBottom);
        }
        for (Voice* s = staff;; s = s->nextStaff) {
            s->extentTop = top;
            s->extentBottom = bottom;
            if (s == last)
                break;
        }
        staff = last->nextStaff;
    }
}

namespace {

// Every box the staff's visible elements take, with its lines', in staff coordinates.
template <typename Visit>
void forEachOutlineBox(Voice& staff, Visit visit)
{
    DimScope dims(&staff, false);
    int32_t bottom = 0;
    const int32_t top = staff.staffTop(bottom);
    visit(ScRect{0, top, staff.length, bottom});
    for (El* e = staff.next; e && !e->isListEnd(); e = e->next) {
        ScRect box;
        if (!e->isHidden() && e->getBounds(box, 2) && !box.isEmpty())
            visit(box);
    }
}

} // namespace

int32_t ScoreRespacer::outlineDistance(Voice& upper, Voice& lower)
{
    constexpr int32_t kMaxShift = 12000;
    // The upper staff's lowest reach over each step of x; the lower staff goes down until
    // none of its boxes comes up into it.
    const int32_t step = std::max<int32_t>(score.unitCopy, 1);
    const int32_t length = std::max(upper.length, lower.length);
    const int32_t columns = std::max<int32_t>(length / step + 2, 1);
    std::vector<int32_t> reach(size_t(columns), INT32_MIN);
    auto columnsOf = [&](const ScRect& box, int32_t& from, int32_t& to) {
        from = std::clamp<int32_t>(std::min(box.left, box.right) / step, 0, columns - 1);
        to = std::clamp<int32_t>((std::max(box.left, box.right) - 1) / step, from, columns - 1);
    };
    forEachOutlineBox(upper, [&](const ScRect& box) {
        int32_t from = 0, to = 0;
        columnsOf(box, from, to);
        for (int32_t c = from; c <= to; ++c)
            reach[size_t(c)] = std::max(reach[size_t(c)], box.bottom);
    });
    int32_t shift = 0;
    forEachOutlineBox(lower, [&](const ScRect& box) {
        int32_t from = 0, to = 0;
        columnsOf(box, from, to);
        for (int32_t c = from; c <= to; ++c)
            if (reach[size_t(c)] != INT32_MIN)
                shift = std::max(shift, reach[size_t(c)] - box.top);
    });
    shift = (shift + step - 1) / step * step;
    return std::min(shift, kMaxShift);
}

void ScoreRespacer::stackStaves()
{
    const bool page = score.pageMode();
    const int32_t o = score.paperRect.isEmpty() || score.visibleRect.isEmpty()
                          ? 0
                          : score.paperRect.top - score.visibleRect.top;
    const int32_t gap = page ? ScSpacingSet::global().distances[kSpBetweenStaves] : 40 * int32_t(scoreUnit());
    Voice* previous = nullptr;
    Voice* groupFirst = nullptr;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        const bool visible = staff->isVisible();
        if (!previous) {
            staff->y = visible ? float((page ? 10 : 40) - staff->extentTop + o) : 0.0f;
        } else if (!visible) {
            if (staff != staff->systemFirst)
                staff->y = previous->y;
        } else {
            double y = std::trunc(double(previous->y) + previous->extentBottom - staff->extentTop);
            // The automatic layout lets the staves come as close as their outlines allow.
            if (score.layout.mode != 0)
                y = double(previous->y) + outlineDistance(*previous, *staff) +
                    ScSpacingSet::global().distances[kSpAddAutoSpace];
            int32_t bottomLine = 0;
            previous->staffTop(bottomLine);
            y = std::max(y, std::trunc(double(previous->y) + bottomLine + gap));
            staff->y = float(y);
        }
        if (visible) {
            if (!groupFirst || (staff->flags & Voice::kBarGroupStart) || staff == staff->systemFirst)
                groupFirst = staff;
            previous = staff;
        }
        if (visible && (staff == staff->systemLast || (staff->nextStaff && (staff->nextStaff->flags & Voice::kBarGroupStart)))) {
            // The group's first staff reaches down to the group's last staff.
            const int32_t height = staffDim(staff, kDimStaffHeight);
            groupFirst->bounds.bottom =
                std::max<int32_t>(groupFirst->bounds.bottom, int32_t(std::trunc(staff->y - groupFirst->y + height)));
        }
    }
}

bool ScoreRespacer::measureNameRooms()
{
    const int32_t gap = 2 * int32_t(scoreUnit());
    const float unit = float(scoreUnit());
    bool changed = false;
    std::vector<Voice*> above; // the visible staves of the row before (a pair shares its row)
    std::vector<Voice*> row;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        // A further voice of a staff is not visible by itself but shares its staff's row.
        if (staff->isHidden())
            continue;
        const bool further = (staff->voiceFlags & Voice::kFurtherVoice) != 0;
        if (!further && !row.empty()) {
            above = row;
            row.clear();
        }
        row.push_back(staff);
        if (further || !staff->marker)
            continue;
        float need = 0.0f;
        ScRect name;
        bool named = false;
        if (!above.empty()) {
            DimScope dims(staff, false);
            int32_t bottom = 0;
            const int32_t top = staff->staffTop(bottom);
            for (El* e = staff->next; e && !e->isListEnd() && e->time <= staff->time; e = e->next)
                if (e->isKind(kElSysName) && !e->isHidden() && e->getBounds(name, 1) && !name.isEmpty() &&
                    name.bottom <= top) {
                    named = true;
                    break;
                }
        }
        if (named) {
            // The staff's distance below the row above as the placement gives it without the
            // name's room: its marker's distance and what the staff above is taller than a plain
            // one. The row above's boxes over the name's width (each in its own line's x).
            Voice* upper = above.front();
            const float distance = staff->marker->y * unit + float(upper->extraStaffHeight());
            const float left = staff->x + float(name.left - gap), right = staff->x + float(name.right + gap);
            float lowest = -1e9f;
            for (Voice* u : above)
                forEachOutlineBox(*u, [&](const ScRect& box) {
                    const float l = u->x + float(std::min(box.left, box.right));
                    const float r = u->x + float(std::max(box.left, box.right));
                    if (r >= left && l <= right)
                        lowest = std::max(lowest, float(box.bottom));
                });
            need = std::max(0.0f, std::ceil(lowest + float(gap) - (distance + float(name.top))));
        }
        if (std::fabs(staff->marker->nameRoom - need) >= 0.5f) {
            staff->marker->nameRoom = need;
            changed = true;
        }
    }
    return changed;
}

void ScoreRespacer::relayout(int16_t layoutMode)
{
    measureStaffExtents(score.rangeStart, score.rangeEnd);
    if (!(score.pageMode() && layoutMode == 0))
        stackStaves();
}

namespace {

// Where a header's list takes elements at its end: before its placeholder chord.
El* tailOf(Voice* staff)
{
    El* end = staff ? staff->lastElement() : nullptr;
    if (end && end->prev && end->prev->isKind(kElChord) && (end->prev->flags & Chord::kPlaceholder))
        return end->prev;
    return end;
}

void moveInto(El* e, Voice* target, El* before)
{
    e->unlink();
    // What stands at the line's start takes its place among the start's key, clef and
    // display quantize.
    if (e->time == target->time)
        e->insertAt(target, e->time, false);
    else
        e->insertBefore(before);
    if (e->isKind(kElChord))
        static_cast<Chord*>(e)->staff = target;
    else if (e->isKindOf(kElNote))
        static_cast<Note*>(e)->staff = target;
}

// The later lines' headers at one place of the system, in the order of their lines, with a
// cursor that only moves on: the staff of a tick is found without walking every line's
// headers from the first (which made dealing grow with the square of the lines).
struct LineRow {
    std::vector<Voice*> headers;
    size_t cursor = 0;
    // The header whose line holds `t`; `t` may lie just before the last tick asked for.
    Voice* at(int32_t t)
    {
        while (cursor < headers.size() && headers[cursor]->end <= t)
            ++cursor;
        if (cursor < headers.size() && headers[cursor]->time <= t)
            return headers[cursor];
        if (cursor > 0 && headers[cursor - 1]->time <= t && t < headers[cursor - 1]->end)
            return headers[cursor - 1];
        return nullptr;
    }
};

// The staves of the one built system dealt into the later systems' headers: every element
// from a later line's start on moves, in order, to the header at its place in that line,
// which then gets its own start (key, clef, display quantize). A bar line at a line break
// closes the line before and, as a copy, opens the next.
void dealIntoSystems(Score& score, Voice* lastOfFirst)
{
    if (!lastOfFirst || !lastOfFirst->nextStaff)
        return;
    score.unbroken = 0;
    // In page mode the layout may hide the clef a later line starts with.
    const MLayout* layout = score.layout.layout;
    const bool hideClef = score.pageMode() && layout && (layout->pageFlags() & MLayout::kHideSystemClef);
    std::vector<LineRow> rows;
    std::vector<int16_t> tracksKeyed;
    for (Voice* later = lastOfFirst->nextStaff; later; later = later->nextStaff) {
        // One call gives every later header of the track its key and clef.
        if (std::find(tracksKeyed.begin(), tracksKeyed.end(), later->trackIndex) == tracksKeyed.end()) {
            ScoreStaffAccess(*later).applyKeyAndClef(later);
            tracksKeyed.push_back(later->trackIndex);
        }
        makeStaffStart(later);
        for (El* e = later->next; hideClef && e && !e->isListEnd() && e->time == later->time; e = e->next)
            if (e->isKindOf(kElClef))
                e->flags |= El::kHidden;
        if (later->positionInSystem >= 0) {
            if (size_t(later->positionInSystem) >= rows.size())
                rows.resize(size_t(later->positionInSystem) + 1);
            rows[size_t(later->positionInSystem)].headers.push_back(later);
        }
    }
    for (Voice* first = score.firstStaff;; first = first->nextStaff) {
        LineRow empty;
        LineRow& row = first->positionInSystem >= 0 && size_t(first->positionInSystem) < rows.size()
                           ? rows[size_t(first->positionInSystem)]
                           : empty;
        row.cursor = 0;
        Voice* target = nullptr;
        El* before = nullptr;
        for (El* e = first->next; e && !e->isListEnd();) {
            El* following = e->next;
            const bool placeholder = e->isKind(kElChord) && (e->flags & Chord::kPlaceholder);
            if (!placeholder && e->time >= first->end) {
                if (!target || e->time >= target->end) {
                    target = row.at(e->time);
                    before = tailOf(target);
                }
                if (target && before && e->isKind(kElMeasure) && e->time == target->time) {
                    auto* opening = static_cast<El*>(e->clone());
                    opening->insertAt(target, e->time, false);
                    if (Voice* closing = row.at(e->time - 1))
                        moveInto(e, closing, tailOf(closing));
                } else if (target && before) {
                    moveInto(e, target, before);
                } else if (Voice* last = row.at(e->time - 1)) {
                    // The final bar line closes the last line.
                    moveInto(e, last, tailOf(last));
                }
            }
            e = following;
        }
        if (first == lastOfFirst)
            break;
    }
    // One display quantize a position: a quantize event at a line's first tick replaces the
    // staff settings' one that the line opened with.
    for (Voice* later = lastOfFirst->nextStaff; later; later = later->nextStaff) {
        // So do a key and a clef event: the line opens in the key or clef they change to.
        for (const int16_t kind : {int16_t(kElQuantize), int16_t(kElKey), int16_t(kElClef)}) {
            bool eventHere = false;
            for (El* e = later->next; e && !e->isListEnd() && e->time == later->time; e = e->next)
                eventHere = eventHere || (e->getKind() == kind && e->hasEvent());
            for (El* e = later->next; eventHere && e && !e->isListEnd() && e->time == later->time;) {
                El* following = e->next;
                if (e->getKind() == kind && !e->hasEvent())
                    e->unlinkAndDelete();
                e = following;
            }
        }
    }
    // Every later line opens in the key and the clef in force where it starts: its row's
    // line before hands them on (its start's and its changes'), line by line, so the drawn
    // key is the one the notes were spelt in.
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        ScRelinkContext context;
        context.score = &score;
        context.staff = staff;
        context.continuing = nextHeaderAtSamePosition(staff);
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElKey || e->getKind() == kElClef)
                e->relink(context);
    }
}

// The HideEls that search from a line's start, once the lines exist.
void hideFromLineStarts(Score& score)
{
    HideElVisitor hiding(&score);
    hiding.which = HideElVisitor::kLineStartOnly;
    hiding.rangeStart = score.shownStart;
    hiding.rangeEnd = score.shownEnd;
    traverse(score, hiding);
}

} // namespace

namespace {

// A page's line whose bars need more room than the line has, at their closest and with the
// line's start, gives its last bars to the next line (a new last line when it is the last), as
// many as it takes: a bar given less would draw its chords over its bar line. A line of one bar
// keeps it. The lines changed, each spread over its width again for the fit that follows.
std::vector<GrandStaff*> breakOverfullLines(Score& score, LayoutMarkerTree& tree, float header)
{
    std::vector<GrandStaff*> changed;
    const float slack = addedRoom(score);
    const auto mark = [&changed](GrandStaff* system) {
        if (std::find(changed.begin(), changed.end(), system) == changed.end())
            changed.push_back(system);
    };
    for (GrandStaff* system = tree.firstSystem(); system; system = system->following()) {
        const float room = float(score.pageContentWidth - score.layout.namesRoom(system)) - system->indent;
        for (;;) {
            float needed = header;
            LayoutMarkerTree::forEachBar(*system, [&](const Xmarker& bar) {
                needed += std::max(0.0f, bar.naturalWidth - slack);
            });
            if (system->barCount <= 1 || needed <= room)
                break;
            GrandStaff* next = system->following();
            if (!next) {
                next = tree.newSystemAfter(system);
                next->barCount = 0;
            }
            --system->barCount;
            ++next->barCount;
            tree.relink();
            mark(system);
            mark(next);
        }
    }
    for (GrandStaff* system : changed) {
        const float room = float(score.pageContentWidth - score.layout.namesRoom(system)) - system->indent;
        const float each = system->barCount > 0 ? std::floor(room / float(system->barCount)) : 0.0f;
        std::vector<float> widths(size_t(std::max(system->barCount, 0)), each);
        if (!widths.empty())
            widths.back() = room - each * float(widths.size() - 1);
        tree.setBarWidths(*system, widths, 0.0f);
    }
    return changed;
}

} // namespace

bool rebuildSystems(Score& score, bool trimEnd)
{
    bool pageMoved = false;
    buildSystemStarts(score, trimEnd);
    // Bar numbers and system separators on the lines just made, before they are spaced.
    {
        BarNumbering numbering;
        numbering.printBarnums = ScBeamSet::global().printBarnums;
        numbering.flags = ScBeamSet::global().flags;
        const MLayout* pageLayout = score.layout.layout;
        numbering.separators = score.pageMode() && pageLayout && (pageLayout->pageFlags() & MLayout::kSeparators);
        placeBarNumbers(score, numbering);
    }
    hideFromLineStarts(score);
    ScoreRespacer respacer(score);
    // On a page at the layout's own distances the lines of the other pages are spaced and
    // measured too (their staves are hidden only for being off the page), so that the room the
    // staff names take is known on every page before the pages are formed.
    const bool pageNames = score.pageMode() && score.layout.mode == 0;
    std::vector<Voice*> offPage;
    const auto showOffPage = [&](bool shown) {
        for (Voice* staff : offPage)
            staff->flags = shown ? staff->flags & ~El::kHidden : staff->flags | El::kHidden;
    };
    if (pageNames)
        for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
            if (staff->isHidden() && !(staff->marker && staff->marker->isHidden()))
                offPage.push_back(staff);
    showOffPage(true);
    respacer.spaceAllSystems(*score.layout.tree);
    showOffPage(false);
    // The layout tool's offsets apply once the chords stand where the spacing put them.
    layoutSpacers(score);
    // The copies of marks repeated on other staves hold their room there.
    placeMultiStaffPlaceholders(score);
    showOffPage(true);
    respacer.measureStaffExtents(score.rangeStart, score.rangeEnd);
    const bool roomsChanged = pageNames && respacer.measureNameRooms();
    showOffPage(false);
    // An auto layout reads back where the staves go when stacked by what they hold.
    if (!score.pageMode() || score.layout.mode != 0) {
        respacer.stackStaves();
        return false;
    }
    // A line that the names' room leaves no space for on its page starts the next page; the
    // page shown keeps its start (an earlier page's lines that moved change it: the caller
    // lays the page out again).
    if (roomsChanged) {
        score.layout.paginate(false);
        int32_t start = score.shownStart, end = score.shownEnd;
        if (score.layout.pageRange(std::max<int16_t>(score.currentPage, 0), start, end) && start != score.shownStart) {
            score.shownStart = start;
            score.shownEnd = score.rangeEnd;
            pageMoved = true;
        }
        score.layout.placeStaves();
    }
    // Page mode shows one page (the lines after it stay hidden): the shown end is its end.
    score.rowsPerPage = score.pageEnd(score.shownStart, score.shownEnd, false);
    return pageMoved;
}

namespace {

void layOutScoreOnce(Score& score, bool again);

} // namespace

void layOutScore(Score& score) { layOutScoreOnce(score, true); }

namespace {

void layOutScoreOnce(Score& score, bool again)
{
    // The bars are measured on the one line a whole build makes: a score already dealt into
    // lines is built again first, so laying it out again gives the same lines.
    if (const Voice* first = score.firstStaff; first && first->systemLast && first->systemLast->nextStaff) {
        std::vector<std::string> errors;
        std::vector<int16_t> codes;
        if (!buildWholeScore(score, errors, &codes))
            throw ScoreError{codes.empty() ? int16_t(ScoreError::kBarHeader) : codes.front()};
    }
    ScoreLayout& engine = score.layout;
    engine.scaleDefaults(int16_t(ScSpacingSet::global().distances[kSpBetweenStaves]));
    if (!engine.layout)
        engine.attach();
    engine.prepareTree();
    LayoutMarkerTree& tree = *engine.tree;
    ScoreRespacer respacer(score);
    Voice* first = score.firstStaff;
    if (!first || !tree.firstSystem())
        return;
    Voice* lastOfFirst = first->systemLast ? first->systemLast : first;
    // Every bar's natural width on the one built system; the start of a line (clef, key) is
    // measured once, on the first bar, and given to every line's first bar.
    // The chords' extents are cleared once for the whole range (bar by bar, each clearing
    // would walk its staves from their starts).
    float header = 0.0f;
    El* from = nullptr;
    // In page mode the lines the layout has just made (none of their bars measured yet) share
    // their width by what their bars hold; measured lines keep the widths they were given.
    std::vector<GrandStaff*> newLines;
    if (score.pageMode())
        for (GrandStaff* system = tree.firstSystem(); system; system = system->following()) {
            bool measured = false;
            LayoutMarkerTree::forEachBar(*system,
                                         [&measured](const Xmarker& bar) { measured |= (bar.flags & Xmarker::kMeasured) != 0; });
            if (!measured && system->firstBar)
                newLines.push_back(system);
        }
    for (Xmarker* bar = tree.firstBarMarker(); bar; bar = bar->following()) {
        if (bar == tree.firstBarMarker()) {
            El* probe = nullptr;
            respacer.measureBar(first, *bar, 0, false, &probe);
            const float plain = bar->naturalWidth;
            respacer.measureBar(first, *bar, 0, true, &from);
            header = std::max(0.0f, bar->naturalWidth - plain);
            bar->naturalWidth = plain;
            respacer.resetChordExtents(first, nullptr, bar->start + bar->length, score.rangeEnd);
        } else {
            respacer.measureBar(first, *bar, 0, false, &from, false);
        }
        bar->flags |= Xmarker::kMeasured;
    }
    // A line stored or made with more bars than its page's width holds takes fewer.
    if (score.pageMode())
        for (GrandStaff* system : breakOverfullLines(score, tree, header))
            if (std::find(newLines.begin(), newLines.end(), system) == newLines.end())
                newLines.push_back(system);
    tree.lineHeader = score.pageMode() ? header : 0.0f;
    if (!score.pageMode()) {
        ScoreLayout::FillRequest request;
        request.operation = ScoreLayout::kFitWidth;
        request.system = tree.firstSystem();
        request.cursor = tree.firstBarMarker();
        request.width = int16_t(std::max<int32_t>(int32_t(score.pageContentWidth) - int32_t(header), 1));
        engine.fillSystems(request);
    }
    for (GrandStaff* system : newLines)
        fitLineToNaturalWidths(tree, *system, header, engine.mode == 0, addedRoom(score));
    for (GrandStaff* system = tree.firstSystem(); system; system = system->following()) {
        std::vector<float> widths;
        LayoutMarkerTree::forEachBar(*system, [&widths](const Xmarker& bar) { widths.push_back(bar.width); });
        if (!widths.empty() && !score.pageMode())
            widths.front() += header;
        tree.setBarWidths(*system, widths, 0.0f);
    }
    engine.paginate(!score.pageMode());
    // Every line shown: the headers of the later lines made and placed.
    score.rowsPerPage = INT16_MAX;
    score.shownEnd = std::max(score.shownEnd, score.rangeEnd);
    if (!engine.placeStaves()) {
        hideFromLineStarts(score);
        return;
    }
    dealIntoSystems(score, lastOfFirst);
    // The names' room known on every page now, a page that starts elsewhere is laid out once more.
    if (rebuildSystems(score, true) && again)
        layOutScoreOnce(score, false);
}

} // namespace

} // namespace lumetra
