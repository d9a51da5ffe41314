#include "score/spacing/ScoreRespacer.h"

#include "score/elements/Chord.h"
#include "score/model/ScDimInfo.h"
#include "score/model/Score.h"
#include "score/model/Stems.h"
#include "score/model/ScoreTime.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/BarSpacer.h"
#include "score/spacing/ScoreEngraving.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

bool inSystem(const Voice* staff, const Voice* first)
{
    return staff && staff->systemFirst == first->systemFirst;
}

} // namespace

bool ScoreRespacer::spaceBars(Voice* staff, Xmarker* firstBar, int32_t count, bool firstIsStart)
{
    Xmarker* bar = firstBar;
    El* from = nullptr;
    for (int32_t i = 0; i < count && bar; ++i, bar = bar->next) {
        BarSpacer spacer(score, staff, *bar, method, from);
        if (score.pageMode())
            spacer.prepareExtents();
        spacer.spaceBar(i == 0 && firstIsStart);
        from = spacer.closingColumn();
    }
    return true;
}

void ScoreRespacer::spaceAllSystems(std::vector<GrandStaff>& systems)
{
    for (GrandStaff& system : systems)
        if (system.firstStaff && system.firstStaff == system.firstStaff->systemFirst)
            spaceBars(system.firstStaff, system.firstBar(), int32_t(system.bars.size()), true);
}

bool ScoreRespacer::measureBar(Voice* staff, Xmarker& bar, int16_t mode, bool isFirstBar, El** from)
{
    resetChordExtents(staff, nullptr, bar.start, bar.start + bar.length);
    BarSpacer spacer(score, staff, bar, method, from ? *from : nullptr);
    spacer.prepareExtents();
    spacer.measureBar(isFirstBar, mode);
    if (from)
        *from = spacer.closingColumn();
    return true;
}

void ScoreRespacer::respaceRange(GrandStaff& system, int32_t from, int32_t to)
{
    Voice* staff = system.firstStaff;
    Xmarker* bar = system.barAt(from);
    for (; bar && staff; bar = bar->next) {
        if (staff->end < bar->start + bar->length)
            break;
        spaceBars(staff, bar, 1, staff->time == bar->start);
        if (bar->start + bar->length >= to)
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
                if (main && !main->isListEnd())
                    for (Chord* g = chord; g; g = g->nextInBeam)
                        g->x = main->x - float(g->graceOffset);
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

void ScoreRespacer::relayout(int16_t layoutMode)
{
    measureStaffExtents(score.rangeStart, score.rangeEnd);
    if (!(score.pageMode() && layoutMode == 0))
        stackStaves();
}

std::vector<GrandStaff> systemBars(Score& score)
{
    std::vector<GrandStaff> systems;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (staff != staff->systemFirst)
            continue;
        GrandStaff system;
        system.firstStaff = staff;
        for (int32_t t = staff->time; t < staff->end;) {
            ScBarInfo info;
            score.barMap.getBarInfo(info, t);
            if (info.length <= 0 || info.start + info.length <= t)
                break;
            // A signature change inside a bar starts the map's next bar before this one
            // ends: the line's bar starts where the last one ended, as the bar lines do.
            Xmarker bar;
            bar.start = std::max(info.start, t);
            bar.length = std::min(info.start + info.length, staff->end) - bar.start;
            system.bars.push_back(bar);
            t = info.start + info.length;
        }
        system.linkBars();
        systems.push_back(std::move(system));
    }
    return systems;
}

void spaceAtNaturalWidths(Score& score, std::vector<GrandStaff>& systems)
{
    ScoreRespacer respacer(score);
    for (GrandStaff& system : systems) {
        Voice* first = system.firstStaff;
        float x = 0.0f;
        El* from = nullptr;
        for (Xmarker& bar : system.bars) {
            bar.x = x;
            respacer.measureBar(first, bar, 0, &bar == &system.bars.front(), &from);
            bar.width = bar.naturalWidth;
            x += bar.width;
        }
        for (Voice* s = first; s; s = s->nextStaff) {
            s->length = int16_t(std::min(x, 32000.0f));
            if (s == first->systemLast)
                break;
        }
    }
    respacer.spaceAllSystems(systems);
    respacer.relayout();
}

} // namespace lumetra
