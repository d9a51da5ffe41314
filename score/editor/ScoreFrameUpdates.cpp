#include "score/editor/ScoreFrameUpdates.h"

#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/El.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/AccidentalPass.h"
#include "score/model/BeamPass.h"
#include "score/model/ChordLayout.h"
#include "score/model/ScorePasses.h"
#include "score/model/StemPass.h"
#include "score/model/Stems.h"
#include "score/model/Voice.h"
#include "score/spacing/ScoreRespacer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace lumetra {

namespace {

// A selected element's highlight reaches 3 beyond its bounds.
constexpr int32_t kSelectionMargin = 3;

} // namespace

Score* ScoreFrameUpdates::score() const { return frame_.getScore(); }

int32_t ScoreFrameUpdates::firstTick() const { return score() ? score()->rangeStart : 0; }
int32_t ScoreFrameUpdates::lastTick() const { return score() ? score()->rangeEnd : 0; }
int32_t ScoreFrameUpdates::displayedStart() const { return score() ? score()->shownStart : 0; }
int32_t ScoreFrameUpdates::displayedEnd() const { return score() ? score()->shownEnd : 0; }
bool ScoreFrameUpdates::pageMode() const { return (frame_.viewFlags & ScoreFrameState::kPageMode) != 0; }
bool ScoreFrameUpdates::printing() const { return (frame_.viewFlags & ScoreFrameState::kPrinting) != 0; }
bool ScoreFrameUpdates::rebuildPending() const { return frame_.rebuildPending(); }
void ScoreFrameUpdates::clearRebuildPending() { frame_.rebuildPending_ = false; }
int32_t ScoreFrameUpdates::barStart(int32_t tick) { return score() ? score()->barMap.getBarStart(tick) : tick; }
int32_t ScoreFrameUpdates::barEnd(int32_t tick) { return score() ? score()->barMap.getBarEnd(tick) : tick; }

void ScoreFrameUpdates::allStaves(uint32_t out[4]) const
{
    ScMask all;
    for (Voice* staff = score() ? score()->firstStaff : nullptr; staff; staff = staff->nextStaff)
        all.setStaff(staff->trackIndex);
    std::copy(std::begin(all.staffMask), std::end(all.staffMask), out);
}

std::vector<Voice*> ScoreFrameUpdates::lines() const
{
    std::vector<Voice*> firsts;
    for (Voice* staff = score() ? score()->firstStaff : nullptr; staff; staff = staff->nextStaff)
        if (!staff->systemFirst || staff->systemFirst == staff)
            firsts.push_back(staff);
    return firsts;
}

int32_t ScoreFrameUpdates::lineCount() const { return int32_t(lines().size()); }

int32_t ScoreFrameUpdates::lineOf(int32_t tick) const
{
    const std::vector<Voice*> firsts = lines();
    for (size_t i = 0; i < firsts.size(); ++i)
        if (firsts[i]->time <= tick && tick < firsts[i]->end)
            return int32_t(i);
    return -1;
}

int32_t ScoreFrameUpdates::lineStart(int32_t line) const
{
    const std::vector<Voice*> firsts = lines();
    return line >= 0 && size_t(line) < firsts.size() ? firsts[size_t(line)]->time : 0;
}

int32_t ScoreFrameUpdates::lineEnd(int32_t line) const
{
    const std::vector<Voice*> firsts = lines();
    return line >= 0 && size_t(line) < firsts.size() ? firsts[size_t(line)]->end : 0;
}

ScRect ScoreFrameUpdates::lineRect(int32_t line) const
{
    const std::vector<Voice*> firsts = lines();
    if (line < 0 || size_t(line) >= firsts.size())
        return ScRect::empty();
    ScRect area = ScRect::empty();
    Voice* first = firsts[size_t(line)];
    for (Voice* staff = first; staff && (staff == first || staff->systemFirst == first); staff = staff->nextStaff) {
        // The staff's reach and three line distances above and below it.
        const int32_t grow = 3 * staff->lineDist();
        ScRect own;
        staff->getBounds(own, 1);
        own.top = std::min<int32_t>(own.top, staff->extentTop) - grow;
        own.bottom = std::max<int32_t>(own.bottom, staff->extentBottom) + grow;
        own.right = std::max<int32_t>(own.right, staff->length);
        area = uniteRects(area, staff->rectToDevice(own));
        if (staff->systemLast == staff)
            break;
    }
    return area;
}

ScRect ScoreFrameUpdates::elementRect(El* element) const
{
    Voice* staff = element ? element->getStaff() : nullptr;
    ScRect bounds;
    if (!staff || !element->getBounds(bounds, 1))
        return ScRect::empty();
    if (element->flags & El::kSelected) {
        bounds.left -= kSelectionMargin;
        bounds.top -= kSelectionMargin;
        bounds.right += kSelectionMargin;
        bounds.bottom += kSelectionMargin;
    }
    return staff->rectToDevice(bounds);
}

ScRect ScoreFrameUpdates::elementArea(const ScMask& mask) const
{
    ScRect area = ScRect::empty();
    for (Voice* staff = score() ? score()->firstStaff : nullptr; staff; staff = staff->nextStaff) {
        if (!mask.hasStaff(staff->trackIndex) || staff->end <= mask.from || staff->time >= mask.to)
            continue;
        for (El* e = staff->firstElement(); e && !e->isListEnd() && e->time < mask.to; e = e->next)
            if (e->time >= mask.from && !e->isHidden())
                area = uniteRects(area, elementRect(e));
    }
    return area;
}

Voice* ScoreFrameUpdates::lineHeaderFor(int16_t track, int32_t from, int32_t to) const
{
    Voice* found = nullptr;
    for (Voice* staff = score() ? score()->firstStaff : nullptr; staff; staff = staff->nextStaff) {
        if (staff->trackIndex != track || staff->time > from || from >= staff->end)
            continue;
        if (found || to > staff->end)
            return nullptr;
        found = staff;
    }
    return found;
}

namespace {

// The chord links of a score broken into lines, as the whole build leaves them (it links the
// one unbroken line, and dealing it into lines keeps the links): each chord on to the next of
// its row across the lines, and the column chain through the rows at each tick.
void relinkChords(Score& score, int32_t from, int32_t to)
{
    std::map<int16_t, std::vector<Chord*>> rows;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        auto& row = rows[staff->positionInSystem];
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
            if (isBeamChord(e))
                row.push_back(static_cast<Chord*>(e));
    }
    // The rebuilt range and the chord before it: on to the next of the row. A link to a chord
    // that went with the range (the beam chain of the line before) ends there; the beam pass
    // links what is grouped again.
    std::vector<const El*> live;
    for (auto& [position, chords] : rows)
        live.insert(live.end(), chords.begin(), chords.end());
    std::sort(live.begin(), live.end());
    const auto alive = [&live](const El* e) { return !e || std::binary_search(live.begin(), live.end(), e); };
    for (auto& [position, chords] : rows)
        for (size_t i = 0; i < chords.size(); ++i) {
            if (i + 1 < chords.size() && chords[i + 1]->time >= from && chords[i]->time < to)
                chords[i]->nextColumn = chords[i + 1];
            if (!alive(chords[i]->nextInBeam))
                chords[i]->nextInBeam = nullptr;
            if (!alive(chords[i]->nextColumn))
                chords[i]->nextColumn = i + 1 < chords.size() ? chords[i + 1] : nullptr;
        }
    // The column chain through the rows at each tick.
    linkSimultaneousChords(score);
}

} // namespace

bool ScoreFrameUpdates::rebuildStaves(const ScMask& mask)
{
    Score* s = score();
    if (!s)
        return false;
    struct Staff {
        Voice* header;
        int32_t from;
    };
    std::vector<Staff> staves;
    for (int16_t track = 0; track < 128; ++track) {
        if (!mask.hasStaff(track))
            continue;
        Voice* header = lineHeaderFor(track, mask.from, mask.to);
        if (!header)
            return false;
        // The builder reads the events of the track in the range; every element there must
        // be one it makes again. At the line's tick the opening signs stay as they are, but a
        // mark of an event there would be made a second time.
        for (El* e = header->firstElement(); e && !e->isListEnd() && e->time < mask.to; e = e->next)
            if (e->time >= mask.from && !madeFromTrackNotes(e) && (e->time != header->time || e->getEventRef()))
                return false;
        staves.push_back({header, mask.from});
    }
    if (staves.empty())
        return false;
    // The widths as the same measuring and spacing leave the range before it is rebuilt.
    measureRange(mask);
    respaceLines(mask);
    widthsBefore_ = measureRange(mask);
    rebuilt_ = true;
    for (const Staff& staff : staves) {
        Voice* header = staff.header;
        // The range's notes, rests and chords go, their events flagged for the build; its bar
        // lines stay (the line's closing one belongs to this line, the builder would place a
        // new one in the next).
        const uint32_t wasMain = header->flags & Voice::kMainHeader;
        header->flags |= Voice::kMainHeader;
        constexpr uint16_t kBuild = ScoreBuilder::kCarryIn | ScoreBuilder::kFullRebuild | ScoreBuilder::kEventsChanged;
        ScoreBuilder builder(s, header, mask.from, mask.to, kBuild);
        prepareStaffRange(s, header, mask.from, mask.to, kBuild);
        const bool built = builder.build();
        header->flags = (header->flags & ~uint32_t(Voice::kMainHeader)) | wasMain;
        if (!built)
            return false;
    }
    try {
        // The passes of a rebuild over the range; the chords are linked across the lines.
        runAccidentalPass(*s, mask.staffMask, mask.from, mask.to);
        beamPass(*s, mask.from, mask.to);
        relinkChords(*s, mask.from, mask.to);
        runStemDirectionPass(*s, mask.staffMask, mask.from, mask.to);
        // The heads, accidental columns and stems of the range's chords only: the chords
        // around it keep what the spacing gave their beams.
        const uint16_t style = s->mode ? s->mode->styleSwitches() : 0;
        for (const Staff& staff : staves)
            for (Chord* c = nextBeamChord(staff.header); c && c->time < mask.to; c = nextBeamChord(c)) {
                if (c->time < mask.from)
                    continue;
                if (!c->staff)
                    c->staff = staff.header;
                displaceSeconds(*c);
                stackAccidentals(*c);
                if (c->chordFlags & Chord::kBeamGroupHead)
                    computeStems(*c, style, false);
            }
    } catch (const ScoreError&) {
        return false;
    }
    return true;
}

std::vector<float> ScoreFrameUpdates::measureRange(const ScMask& mask)
{
    std::vector<float> widths;
    Score* s = score();
    if (!s || !s->layout.tree)
        return widths;
    LayoutMarkerTree& tree = *s->layout.tree;
    ScoreRespacer respacer(*s);
    for (Voice* first : lines()) {
        if (first->end <= mask.from || first->time >= mask.to)
            continue;
        GrandStaff* system = tree.systemAt(first->time);
        for (Xmarker* bar = system ? system->firstBar : nullptr; bar; bar = bar->following()) {
            if (bar->start + bar->length > mask.from && bar->start < mask.to) {
                // As the whole layout measures: the score's first bar without its opening,
                // then with it for the chords' extents. The fill keeps the width it chose.
                const float kept = bar->naturalWidth;
                respacer.measureBar(first, *bar, 0, false);
                widths.push_back(bar->naturalWidth);
                if (bar == tree.firstBarMarker())
                    respacer.measureBar(first, *bar, 0, true);
                bar->naturalWidth = kept;
            }
            if (bar == system->lastBar)
                break;
        }
    }
    return widths;
}

void ScoreFrameUpdates::respaceLines(const ScMask& mask)
{
    Score* s = score();
    if (!s || !s->layout.tree)
        return;
    ScoreRespacer respacer(*s);
    for (Voice* first : lines())
        if (first->end > mask.from && first->time < mask.to)
            if (GrandStaff* system = s->layout.tree->systemAt(first->time))
                respacer.respaceRange(first, *system, std::max(mask.from, first->time), std::min(mask.to, first->end));
}

void ScoreFrameUpdates::spaceRange(const ScMask& mask, int32_t, bool)
{
    Score* s = score();
    if (!s || !s->layout.tree)
        return;
    const auto respace = [&] { respaceLines(mask); };
    measureRange(mask);
    respace();
    // Measured again as it was measured before the rebuild (spaced): a bar that measures
    // wider or narrower changes how its line is filled, and the lines count as changed.
    if (rebuilt_) {
        rebuilt_ = false;
        widthsChanged_ = measureRange(mask) != widthsBefore_;
        if (!widthsChanged_)
            respace();
    }
    // The staves' reach over the score and their stacking, as the whole layout ends.
    if (!widthsChanged_) {
        ScoreRespacer respacer(*s);
        respacer.measureStaffExtents(s->rangeStart, s->rangeEnd);
        if (!s->pageMode() || s->layout.mode != 0)
            respacer.stackStaves();
    }
}

void ScoreFrameUpdates::respaceDisplayed()
{
    // The lines are filled anew only by the whole layout.
    rebuildAll(nullptr, 0);
}

void ScoreFrameUpdates::rebuildAll(const ScMask*, uint16_t)
{
    // Every staff from its events: the score is made anew on the next idle pass, since the
    // request may come from inside the score that goes.
    frame_.rebuildPending_ = true;
    frame_.forceRebuild_ = true;
}

void ScoreFrameUpdates::selectionChanged() { frame_.selectionChanged(); }

void ScoreFrameUpdates::invalidate(const ScRect& rect)
{
    if (UScoreView* view = frame_.getView(); view && !view->isDrawing())
        view->invalidate(URect(rect.left, rect.top, rect.right, rect.bottom));
}

void ScoreFrameUpdates::invalidateAll()
{
    if (UScoreView* view = frame_.getView(); view && !view->isDrawing())
        view->invalidate(view->getBounds());
}

void ScoreFrameUpdates::forEachSharedEvent(const ScMask& mask, int32_t& lastTick,
                                           void (*visit)(void*, const SharedEvent&), void* data)
{
    Score* s = score();
    if (!s)
        return;
    std::vector<MEvent*> events;
    for (Voice* staff = s->firstStaff; staff; staff = staff->nextStaff) {
        if (!mask.hasStaff(staff->trackIndex))
            continue;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            ScEventRef* ref = e->getEventRef();
            if (!ref || !ref->getEvent())
                continue;
            const bool inside = e->time >= mask.from && e->time < mask.to;
            const bool covers = ref->getStartTicks() <= mask.from && mask.from < ref->getEndTicks();
            if (inside || covers) {
                events.push_back(ref->getEvent());
                lastTick = e->time;
            }
        }
    }
    if (events.empty())
        return;
    for (Voice* staff = s->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            ScEventRef* ref = e->getEventRef();
            if (ref && std::find(events.begin(), events.end(), ref->getEvent()) != events.end() &&
                !mask.hasStaff(staff->trackIndex))
                visit(data, SharedEvent{staff->trackIndex, e->time});
        }
}

El* ScoreFrameUpdates::elementOfEvent(const ScEventRef& event)
{
    return score() ? score()->elementOfEvent(event.getEvent()) : nullptr;
}

int32_t ScoreFrameUpdates::elementTickOfEvent(const ScEventRef& event)
{
    El* shown = elementOfEvent(event);
    return shown ? shown->time : event.getStartTicks();
}

void ScoreFrameUpdates::walkStaff(El* element, int32_t from, bool (*visit)(void*, const WalkedElement&), void* data)
{
    Voice* staff = element ? element->getStaff() : nullptr;
    const int32_t end = displayedEnd();
    // The element's staff and the same track's staves of the later lines.
    for (Voice* s = staff; s; s = s->nextStaff) {
        if (s != staff && s->trackIndex != staff->trackIndex)
            continue;
        for (El* e = s->firstElement(); e && !e->isListEnd() && e->time < end; e = e->next) {
            if (e->time < from)
                continue;
            // A tied note reaches its partner at the end of its event.
            const auto* note = e->getKind() == kElNote ? static_cast<const Note*>(e) : nullptr;
            const bool linked = note && (note->noteFlags & Note::kTieForward);
            ScEventRef* ref = e->getEventRef();
            const WalkedElement walked{e, e->time, linked, linked && ref ? ref->getEndTicks() : e->time, false};
            if (!visit(data, walked))
                return;
        }
    }
}

int32_t ScoreFrameUpdates::tieChainLength(El* element)
{
    const auto* note = element && element->getKind() == kElNote ? static_cast<const Note*>(element) : nullptr;
    if (!note || !(note->noteFlags & Note::kTieForward))
        return 0;
    ScEventRef* ref = note->eventRef;
    return ref ? std::max(0, ref->getEndTicks() - note->time) : 0;
}

} // namespace lumetra
