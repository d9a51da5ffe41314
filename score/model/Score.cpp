/*
 * Holds a score's range, bar map and staff headers, and carries selection, deletion and redraw
 * between its elements and the project's events. Opening a score fixes the range first and then
 * builds the bar map from it; the staves are created, grouped into systems and numbered from the
 * track settings. Project changes arrive as notifications from the root, the tracks and the layout
 * containers, and lead to a range update, a rebuild or a plain repaint. An edit ends in
 * processUpdates, which queues a marker so that the project's echo of that edit is not applied a
 * second time. Staff pointers do not outlive a rebuild of the staves, so the current staff is also
 * kept as an index.
 */
#include "score/model/Score.h"
#include "score/settings/ScMeasureGrid.h"

#include "foundation/containers/CmBuffer.h"
#include "foundation/messaging/FMessage.h"
#include "midi/data/MMidiEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTrackEvent.h"
#include "model/commands/MInsertCommand.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScDimInfo.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "transport/TSignatureMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {
// Shared by all scores of the program: init sets it to 16 in page mode and to 4 otherwise, and
// each score notes the value it was opened with in unitCopy.
uint16_t gUnit = 4;
constexpr size_t kMaxUnitFollowers = 4;
ScoreUnitFollower gUnitFollowers[kMaxUnitFollowers] = {};
} // namespace

uint16_t scoreUnit() { return gUnit; }

void setScoreUnit(uint16_t unit)
{
    gUnit = unit ? unit : 4;
    for (ScoreUnitFollower follower : gUnitFollowers)
        if (follower)
            follower(gUnit);
}

void addScoreUnitFollower(ScoreUnitFollower follower)
{
    // Slots fill from the front and are not emptied here, so a follower added twice is met before
    // the first gap and takes no second slot. With all four slots taken by others, a further one
    // is not added. The new follower is not called until the unit is next set.
    for (ScoreUnitFollower& slot : gUnitFollowers)
        if (slot == follower || !slot) {
            slot = follower;
            return;
        }
}

ScUpdateDoneMarker::~ScUpdateDoneMarker()
{
    // The score may have gone first, in which case its destructor has cleared this link, or it may
    // point to another marker by now.
    if (score && score->updateDoneMarker == this)
        score->updateDoneMarker = nullptr;
}

// ---- construction

Score::Score(ScoreFrameState* m, ScoreContext* c, ScoreEditHelper* h) : mode(m), context(c), helper(h)
{
    // The slurs' thicknesses (the thick style's first) and lifts, as the spacing settings hold them.
    slurThickness[0] = programSpacingDistance(kSlurThickDistance);
    slurThickness[1] = programSpacingDistance(kTieThickDistance);
    slurEndLift = programSpacingDistance(kSlurStartDistance);
    slurMiddleLift = programSpacingDistance(kSlurMidDistance);
    barMap.init(this);
    layout.init(this, 0);
    // The score listens to the root and to each track; update tells them apart by the sender. The
    // destructor takes back the same registrations.
    if (MRoot* root = context ? context->getRoot() : nullptr)
        root->addDependent(this);
    if (context)
        for (MTrackEvent* track : context->tracks())
            track->addDependent(this);
}

Score::~Score()
{
    // Setting null gives back what the setters took: the dependent links to the containers and
    // text settings, and the references to the global contexts.
    setLayoutContainers(nullptr, nullptr);
    setGlobalContexts(nullptr, nullptr);
    setTextSettings(nullptr);
    if (MRoot* root = context ? context->getRoot() : nullptr)
        root->removeDependent(this);
    if (context)
        for (MTrackEvent* track : context->tracks())
            track->removeDependent(this);
    delete editState;
    deleteStaves();
    if (helper)
        helper->deleteExtraElements(*this);
    barMap.clear();
    if (editObject)
        editObject->release();
    // The idle queue owns the marker and may delete it later, so only its link back is cut here;
    // otherwise its destructor would write into a deleted score.
    if (updateDoneMarker)
        updateDoneMarker->score = nullptr;
    delete pendingUpdate;
}

void Score::init(int32_t position)
{
    if (!editState)
        editState = new ScoreEditState;
    if (helper)
        helper->invalidateScoreCaches();
    // The order matters: the bar map takes its start and end from the range, and the scroll
    // position at the end is the shown start that the range step has chosen.
    setRange(position);
    rebuildBarMap();
    setScoreUnit(pageMode() ? 16 : 4);
    unitCopy = scoreUnit();
    setZoomFromMode();
    cursorTick = position;
    if (mode)
        mode->setPositionControl(ScoreFrameState::kScrollPosition, shownStart);
}

void Score::setZoomFromMode()
{
    // Device distance is score distance times zoomNum / zoomDen, so 400 score units are 100 device
    // units outside page mode; pages bring their own ratio.
    zoomNum = 1;
    zoomDen = 4;
    if (pageMode())
        mode->pageZoom(zoomNum, zoomDen);
}

// ---- range and bars

namespace {

// The bar of the project's signatures that holds t: its start and its length.
void signatureBar(TSignatureMap* map, int32_t t, int32_t& start, int32_t& length)
{
    TBarPosition bar;
    if (map && map->getBarPosition(t, bar)) {
        start = bar.barStart;
        length = scoreBarLength(bar.numerator, bar.denominator);
        return;
    }
    // Without a usable signature the bars are whole notes counted from 0: a tick one and a half
    // whole notes in belongs to the bar that starts at one. A negative tick is its own bar start.
    length = kScoreTicksPerWhole;
    start = t >= 0 ? t - t % length : t;
}

TSignatureMap* signaturesOf(const ScoreContext* context)
{
    MRoot* root = context ? context->getRoot() : nullptr;
    return root ? root->getSignatureMap() : nullptr;
}

} // namespace

void Score::setRange(int32_t position)
{
    rangeStart = context ? context->rangeStart : kScoreNoTime;
    rangeEnd = context ? context->rangeEnd : kScoreEmptyEnd;
    if (rangeStart > rangeEnd) {
        // No parts: one bar from the project start.
        rangeStart = 0;
        rangeEnd = 0;
    }
    shownStart = std::max(shownStart, rangeStart);
    shownEnd = std::max(shownEnd, rangeEnd);
    TSignatureMap* map = signaturesOf(context);
    int32_t start = 0, length = 0;
    signatureBar(map, rangeStart, start, length);
    rangeStart = start;
    signatureBar(map, rangeEnd, start, length);
    // An end that lies on a bar line stays; any other moves to the end of its bar. With bars of
    // 400, an end of 1000 becomes 1200 and 1200 is kept. An empty range such as 0 to 0 is widened
    // to one bar, 0 to 400.
    if (start != rangeEnd || rangeEnd == rangeStart)
        rangeEnd = start + length;
    // Outside page mode the view opens at the bar of the position. Pages, and positions on or
    // outside the range's borders, open at the range start.
    if (position > rangeStart && position < rangeEnd && !pageMode()) {
        signatureBar(map, position, start, length);
        shownStart = start;
    } else {
        shownStart = rangeStart;
    }
    // The shown end only grows here; a shorter range does not pull it back.
    shownEnd = std::max(shownEnd, rangeEnd);
    if (mode)
        mode->setPositionControl(ScoreFrameState::kRangePosition, shownStart);
}

void Score::rebuildBarMap()
{
    barMap.clear();
    ScTimeMapSource source;
    source.signatures = signaturesOf(context);
    // Outside page mode the shown start may lie before the range, and the map must cover it too.
    source.startTick = pageMode() ? rangeStart : std::min(shownStart, rangeStart);
    source.endTick = rangeEnd;
    source.multiRestThreshold = multiRestThreshold;
    source.pageMode = pageMode();
    MRoot* root = context ? context->getRoot() : nullptr;
    MSignatureTrackEvent* track = root ? root->getSignatureTrack() : nullptr;
    MSignatureTrackNode* node = track ? track->getSignatureNode() : nullptr;
    MEvent* firstSignature = node && node->getEventCount() > 0 ? node->getEvent(0) : nullptr;
    // Only the first event of the signature node is looked at; a later one does not count for the
    // start.
    source.signatureAtStart = firstSignature && firstSignature->getStart() <= source.startTick;
    barMap.rebuild(source);
    // The grid remembers bars of the old map.
    ScMeasureGrid::instance().reset();
    // This is the same condition under which the map was built with one element per bar, which the
    // merge relies on. All notes of all tracks must be marked before it runs, since a bar left
    // unmarked is taken as empty.
    if (barMap.multiRests && pageMode() && context) {
        for (int16_t t = 0; t < context->trackCount(); ++t)
            for (ScoreEventIterator it(this, t); it.isValid(); it.next())
                if (it.event()->isA("MMidiNote"))
                    barMap.markOccupied(it.eventTick(), ScoreContext::eventEnd(*it.currentPart(), it.event()));
        barMap.mergeMultiRests(multiRestThreshold);
    }
    if (helper)
        helper->invalidateScoreCaches();
}

ScMeasureGrid& Score::barGrid(int32_t tick, bool withLengths)
{
    return ScMeasureGrid::instance().get(*this, tick, withLengths);
}

int32_t Score::barRange(int32_t& from, int32_t& to)
{
    int32_t length = 0;
    const int32_t start = barMap.getBarStart(from, &length);
    from = std::max(start, shownStart);
    int32_t end = start + length;
    // The range ends on the bar's last tick rather than on the next bar line, unless that would
    // leave nothing after the start. With bars of 400, a tick of 900 gives 800 to 1199, cut to the
    // shown range, while the full length 400 is returned.
    if (end - 1 > from)
        end -= 1;
    to = std::min(end, shownEnd);
    return length;
}

int32_t Score::nearestBarLine(int32_t t)
{
    int32_t length = 0;
    const int32_t start = barMap.getBarStart(t, &length);
    // The exact middle goes to the earlier line: in a bar from 800 to 1200, tick 1000 gives 800
    // and 1001 gives 1200.
    return t - start > length / 2 ? start + length : start;
}

int32_t Score::advanceBars(int32_t t, int16_t n)
{
    for (int16_t i = 0; i < n; ++i)
        t += barMap.getBarLength(t);
    return t;
}

int16_t Score::countBars(int32_t from, int32_t to)
{
    int16_t n = 0;
    // A bar begun counts as a whole one: 0 to 900 with bars of 400 is three. The upper limit keeps
    // the count within its type and also ends the loop should a bar length be 0.
    while (from < to && n < INT16_MAX) {
        from += barMap.getBarLength(from);
        ++n;
    }
    return n;
}

int16_t Score::pageEnd(int32_t from, int32_t& to, bool estimate)
{
    // Without a page breaker the whole range is one page that holds a single system.
    if (!pageBreaker) {
        to = rangeEnd;
        return staffRowsPerSystem;
    }
    // In page mode the estimate serves only while an auto layout makes the pages.
    if (pageMode() && !(estimate && layout.mode != 0))
        return pageBreaker->systemEnd(*this, from, to);
    return pageBreaker->estimatePageEnd(*this, from, to);
}

int16_t Score::countPages(int16_t max, int32_t& from, int32_t& to)
{
    // The page number is stepped along while pageEnd runs and put back afterwards, so the caller
    // sees no change in it. The caller's from and to are left at the last page reached.
    const int16_t saved = currentPage;
    currentPage = 0;
    from = rangeStart;
    pageEnd(from, to, false);
    int16_t pages = 1;
    // A page end that does not advance stops the walk, as does the step limit; at most max + 1
    // pages are reported.
    for (int16_t steps = 0; steps < max && to < rangeEnd && to > from; ++steps) {
        from = to;
        ++currentPage;
        pageEnd(from, to, false);
        ++pages;
    }
    currentPage = saved;
    return pages;
}

// ---- staves

int16_t Score::stavesOfTrack(int16_t index) const
{
    if (index < 0)
        return 1;
    // A count set for the track comes first, then the voices of a polyphonic staff, then the split
    // note, which makes two staves.
    if (size_t(index) < trackStaves_.size() && trackStaves_[size_t(index)] > 0)
        return trackStaves_[size_t(index)];
    const Polyphonic& settings = ScoreStaffAccess(context, index).polyphonic();
    if (settings.on)
        return settings.countStaves();
    return settings.splitNote > 0 ? int16_t(2) : int16_t(1);
}

// Counts the Voice objects a track needs, which can exceed its visible staves: a polyphonic track
// with three used voices has three headers. For such a track a count set by setStavesOfTrack has
// no effect here.
int16_t Score::headersOfTrack(int16_t index) const
{
    if (index >= 0) {
        const Polyphonic& settings = ScoreStaffAccess(context, index).polyphonic();
        // A polyphonic staff without a used voice still shows its staff.
        if (settings.on)
            return std::max<int16_t>(settings.countVoices(), 1);
    }
    return stavesOfTrack(index);
}

void Score::setStavesOfTrack(int16_t index, int16_t count)
{
    if (index < 0)
        return;
    if (trackStaves_.size() <= size_t(index))
        trackStaves_.resize(size_t(index) + 1, 0); // 0: as the settings say
    // More than two staves are cut to two, and 0 or less hands the choice back to the track's
    // settings.
    trackStaves_[size_t(index)] = count <= 0 ? int16_t(0) : std::min<int16_t>(count, 2);
}

int32_t Score::countStaves() const
{
    int32_t rows = 0;
    // Sums headers, not visible staves, so the result is the number of Voice objects in one
    // system.
    for (int16_t t = 0; context && t < context->trackCount(); ++t)
        rows += headersOfTrack(t);
    return rows;
}

int32_t Score::countUsedStaves() const { return countStaves(); }

Voice* Score::newStaff(Voice* after)
{
    auto* staff = new Voice(this);
    linkHeaderAfter(staff, after);
    return staff;
}

void Score::deleteStaves()
{
    for (Voice* staff = firstStaff; staff;) {
        Voice* following = staff->nextStaff;
        // The elements go before their header, and the next link is read before both, as it is
        // gone with the header.
        staff->deleteList();
        delete staff;
        staff = following;
    }
    firstStaff = currentStaff = nullptr;
}

Voice* Score::createStaves(int32_t t)
{
    deleteStaves();
    // The row count must stand before the page end is asked for, since pageEnd returns it when
    // there is no page breaker. That call also sets the shown end.
    staffRowsPerSystem = int16_t(countStaves());
    usedStaffCount = int16_t(countUsedStaves());
    rowsPerPage = pageEnd(t, shownEnd, true);
    Voice* first = nullptr;
    Voice* last = nullptr;
    for (int16_t row = 0; row < staffRowsPerSystem; ++row) {
        Voice* staff = newStaff(last);
        // The staves open where the score is built and laid out from: the shown start.
        staff->time = std::max(t, rangeStart);
        staff->end = rangeEnd;
        openStaffList(staff);
        if (!first)
            first = staff;
        last = staff;
    }
    // The layout steps walk from firstStaff, so it has to be set before they run.
    firstStaff = currentStaff = first;
    currentStaffIndex = 0;
    layoutStaves();
    return first;
}

void Score::openStaffList(Voice* staff)
{
    // Even an empty staff has a placeholder chord and an end element after its header. Walks stop
    // at the end element instead of at null, and the placeholder is not taken for a real chord
    // when beam groups are searched.
    auto* placeholder = new Chord;
    placeholder->flags |= Chord::kPlaceholder;
    placeholder->time = kScoreNoTime;
    placeholder->staff = staff;
    auto* end = new VoiceEnd(this);
    placeholder->insertAfter(staff);
    end->insertAfter(placeholder);
    // The list runs from the header to its end, open at both sides.
    staff->prev = nullptr;
    end->next = nullptr;
    staff->listEnd = end;
}

Voice* Score::buildStaves(Voice* after)
{
    Voice* first = nullptr;
    Voice* previous = after;
    // Adds the headers of one more system behind the given staff. Unlike createStaves it opens no
    // element lists and sets no times; the layout afterwards renumbers the whole chain, not just
    // the new rows.
    for (int16_t row = 0; row < staffRowsPerSystem; ++row) {
        Voice* staff = newStaff(previous);
        if (!staff)
            return nullptr;
        if (!first)
            first = staff;
        previous = staff;
    }
    if (first)
        layoutStaves();
    return first;
}

Voice* Score::layoutStaves()
{
    // Systems come first and sizes last: the size step reads the system's first staff, the track
    // index and the main-header flag that the two steps before it write.
    assignSystems();
    assignStaffNumbers();
    assignStaffSizes();
    Voice* last = firstStaff;
    while (last && last->nextStaff)
        last = last->nextStaff;
    return last;
}

void Score::assignSystems()
{
    const int16_t rows = std::max<int16_t>(staffRowsPerSystem, 1);
    bool firstSystem = true;
    for (Voice* head = firstStaff; head;) {
        Voice* tail = head;
        // Cuts the chain into groups of the row count: seven staves with three rows give systems
        // of 3, 3 and 1. Positions in a system start at 1.
        for (int16_t i = 1; i < rows && tail->nextStaff; ++i)
            tail = tail->nextStaff;
        int16_t position = 1;
        for (Voice* s = head;; s = s->nextStaff) {
            s->systemFirst = head;
            s->systemLast = tail;
            s->positionInSystem = position++;
            if (firstSystem)
                s->flags &= ~Voice::kLaterSystem;
            else
                s->flags |= Voice::kLaterSystem;
            if (s == tail)
                break;
        }
        firstSystem = false;
        head = tail->nextStaff;
    }
}

void Score::assignStaffNumbers()
{
    TrackIndexIterator tracks;
    tracks.init(context);
    int16_t track = tracks.next();
    // Counts the headers still due for the present track. With one header for the first track and
    // two for the second, the rows are: first track main, second track main, second track further;
    // then the next system begins again with the first track. This fits the systems only while the
    // row count is the sum of headersOfTrack.
    int16_t further = 0;
    for (Voice* s = firstStaff; s; s = s->nextStaff) {
        if (further == 0) {
            if (track < 0) {
                // Every system repeats the tracks.
                tracks.reset();
                track = tracks.next();
            }
            s->flags |= Voice::kMainHeader;
            s->trackIndex = track < 0 ? int16_t(0) : track;
            s->voiceIndex = 0;
            further = int16_t(headersOfTrack(s->trackIndex) - 1);
            if (further == 0)
                track = tracks.next();
        } else {
            s->flags &= ~Voice::kMainHeader;
            s->trackIndex = track;
            s->voiceIndex = 4;
            if (--further == 0)
                track = tracks.next();
        }
    }
}

void Score::assignStaffSizes()
{
    // The staff settings' lines, line space and (on pages) size, which scales the line space
    // with the symbols.
    int16_t g = -1, n = 0;
    for (Voice* s = firstStaff; s; s = s->nextStaff) {
        const StaffSizeAttrib& size = sizeOf(*s);
        s->dims = ScDimInfo::forPercent(pageMode() ? size.shownSystem() : int16_t(100));
        s->stepHeight = int16_t(size.shownStepHeight(scoreUnit(), pageMode()));
        s->dims->stepHeight = s->stepHeight;
        s->numLines = size.shownLines();
        // The track counter starts afresh in each system, and the voice counter at each main
        // header, so the same header gets the same numbers in every system.
        if (s == s->systemFirst)
            g = -1;
        if (s->flags & Voice::kMainHeader) {
            ++g;
            n = 0;
        }
        assignVoice(s, n++);
        // Each track has two slots, the upper staff's and the lower staff's: the third track of a
        // system uses 4 and 5. Headers of several voices on one staff share a slot.
        s->verticalSlot = int16_t(2 * std::max<int16_t>(g, 0) +
                                  ((!(s->flags & Voice::kMainHeader) && s->voiceIndex >= 4) ? 1 : 0));
    }
}

void Score::clearStaff(Voice* staff)
{
    if (staff)
        staff->clearElements();
}

int32_t Score::clampShownStart(ScMask& update, int32_t t, int32_t& end)
{
    update.score = this;
    // Keeps the start inside the last bar: with the range ending at 1200 and bars of 400, a
    // request for 5000 becomes 1198, and the bar of tick 1199 starts at 800. The added tick also
    // lets a position one before a bar line, such as 799, count as the bar at 800.
    t = std::max(std::min(t, rangeEnd - 2), rangeStart);
    shownStart = barMap.getBarStart(t + 1);
    rowsPerPage = pageEnd(shownStart, end, true);
    return shownStart;
}

void Score::setShownStart(ScMask& update, int32_t t, bool notify)
{
    if (t < rangeStart)
        return;
    const int32_t old = shownStart;
    // The new end is held back in a local, so the shown end changes only together with a start
    // that has really moved.
    int32_t end = shownEnd;
    const int32_t moved = clampShownStart(update, t, end);
    if (moved == old)
        return;
    shownEnd = end;
    if (mode) {
        mode->rebuildScore(nullptr);
        if (notify)
            mode->invalidate(visibleRect);
    }
}

namespace {

bool isChordHead(const El* e)
{
    return (e->getKind() == kElChord || e->getKind() == kElGraceChord) && !(e->flags & Chord::kPlaceholder);
}

bool headsBeamGroup(const El* e)
{
    return isChordHead(e) && (static_cast<const Chord*>(e)->chordFlags & Chord::kBeamGroupHead);
}

} // namespace

void Score::widenToChordGroups(ScMask& update, El* element) const
{
    if (!element)
        return;
    El* e = element;
    // The given element is just an entry into the list: the walk goes back, then forward, to the
    // first element at or after the range start, and on to the first real chord. When no chord
    // follows, the range stays as it is.
    while (e->prev && !e->prev->isKind(kElVoice) && e->prev->time >= update.from)
        e = e->prev;
    while (!e->isListEnd() && e->time < update.from)
        e = e->next;
    while (!e->isListEnd() && !isChordHead(e))
        e = e->next;
    if (e->isListEnd())
        return;
    // A beam group must be redone whole, so the range grows to the group heads around it. With
    // heads at 0 and 960 and a change from 480 to 600, the nearest head backwards sets the start
    // to 0, and the first head at or after 600 sets the end to 960. Without a later head it
    // reaches the shown end.
    for (El* back = e; back && !back->isListEnd(); back = back->prev)
        if (headsBeamGroup(back)) {
            update.from = std::min(update.from, back->time);
            break;
        }
    for (El* forward = e;; forward = forward->next) {
        if (forward->isListEnd()) {
            update.to = shownEnd;
            break;
        }
        if (forward->time >= update.to && headsBeamGroup(forward)) {
            update.to = std::max(update.to, forward->time);
            break;
        }
    }
}

// ---- lookup

Voice* Score::staffAt(int32_t t) const
{
    // An unbroken score has no later systems, so its first staff answers for the whole shown
    // range, here with the end included. Otherwise a staff's end belongs to the next system.
    if (unbroken)
        return t >= shownStart && t <= shownEnd ? firstStaff : nullptr;
    for (Voice* s = firstStaff; s; s = s->nextStaff)
        if (s->time <= t && t < s->end)
            return s;
    return nullptr;
}

Voice* Score::findStaffAt(int32_t t, int16_t index) const
{
    for (Voice* s = staffAt(t); s; s = s->nextStaff)
        if (s->positionInSystem == index)
            return s;
    return nullptr;
}

Voice* Score::firstVisibleStaff() const
{
    for (Voice* s = firstStaff; s; s = s->nextStaff)
        if (s->isVisible())
            return s;
    return nullptr;
}

Voice* Score::lastVisibleStaff() const
{
    Voice* last = nullptr;
    for (Voice* s = firstStaff; s; s = s->nextStaff)
        if (s->isVisible())
            last = s;
    return last;
}

namespace {

bool holds(const Voice* s, int32_t t) { return s->time <= t && t < s->end; }

} // namespace

Voice* Score::staffForTick(int32_t t) const
{
    if (currentStaff && holds(currentStaff, t))
        return currentStaff;
    for (Voice* s = firstStaff; s; s = s->nextStaff) {
        if (!s->isVisible() || !holds(s, t))
            continue;
        // Going to another system keeps the place in it: if the current staff is the second of its
        // system, the second staff of the system that holds the tick is taken. Only when that one
        // is hidden or absent does the first visible staff found serve.
        if (currentStaff)
            for (Voice* same = s->systemFirst ? s->systemFirst : s; same; same = same->nextStaff) {
                if (same->positionInSystem == currentStaff->positionInSystem && same->isVisible())
                    return same;
                if (same == same->systemLast)
                    break;
            }
        return s;
    }
    return nullptr;
}

El* Score::findSelectedInCurrentStaff(bool last)
{
    FindSelectedVisitor visitor(this, last);
    traverse(*this, visitor);
    return visitor.found;
}

void Score::selectStaffByIndex()
{
    Voice* staff = firstStaff;
    for (int16_t i = 0; staff && i < currentStaffIndex; ++i)
        staff = staff->nextStaff;
    // After a rebuild there may be fewer staves than the stored index, or the one at that index
    // may be hidden.
    if (!staff || !staff->isVisible())
        staff = lastVisibleStaff();
    if (staff)
        setCurrentStaff(staff);
}

int32_t Score::toScoreUnits(int32_t device) const { return scaleRounded(device, zoomDen, zoomNum); }

namespace {

int32_t staffHeight(const Voice* s)
{
    int32_t bottom = 0;
    const int32_t top = s->paddedStaffTop(bottom);
    return bottom - top;
}

} // namespace

Voice* Score::staffAtY(int32_t y) const
{
    const int32_t units = toScoreUnits(y);
    if (currentStaff) {
        // The current staff keeps the whole space between its visible neighbours, from the lower
        // edge of the one above to the top of the one below, so a point in the gap does not switch
        // staves.
        Voice* above = nullptr;
        for (Voice* s = firstStaff; s && s != currentStaff; s = s->nextStaff)
            if (s->isVisible())
                above = s;
        Voice* below = currentStaff->nextStaff;
        while (below && !below->isVisible())
            below = below->nextStaff;
        const bool underAbove = !above || units >= int32_t(above->y) + staffHeight(above);
        const bool overBelow = !below || units < int32_t(below->y);
        if (underAbove && overBelow)
            return currentStaff;
    }
    // Otherwise the last visible staff that begins above the point is taken, or the first visible
    // one when the point lies above them all.
    Voice* found = firstVisibleStaff();
    for (Voice* s = found; s; s = s->nextStaff)
        if (s->isVisible() && int32_t(s->y) < units)
            found = s;
    return found;
}

// ---- current staff and title

namespace {

std::string timeText(const MContext& part, int32_t ticks)
{
    // The part's own domain shows the position as the part's editors do.
    TTime time(part.getDomain(), 0.0);
    const double seconds = part.ppqToSeconds(ticks);
    time.setValue(gSecondsDomain.convertValue(seconds, part.getDomain()));
    TTimeValue value(time, false);
    CmStr text;
    value.getText(text);
    return text.text() ? std::string(text.text()) : std::string();
}

} // namespace

void Score::setCurrentStaff(Voice* staff, bool)
{
    // Null only clears the pointer: the title, the voice buttons and the stored index keep their
    // last state.
    currentStaff = staff;
    if (!staff)
        return;
    ScoreEventIterator parts(this, staff->trackIndex);
    MContext* part = parts.firstPart();
    std::string name, from, to;
    if (MTrackEvent* track = context ? context->trackAt(staff->trackIndex) : nullptr)
        name = track->getName() ? track->getName() : "";
    if (part) {
        context->setCurrentPart(part);
        int32_t start = 0, end = 0;
        if (parts.partRange(start, end)) {
            from = timeText(*part, start);
            to = timeText(*part, end);
        }
    }
    title_ = "Scores: " + name + ", " + from + " - " + to;
    if (mode)
        mode->setTitle(title_);
    if (mode) {
        // A polyphonic staff lights the buttons of its half's used voices; the lower staff
        // of a split track its own.
        const Polyphonic& settings = ScoreStaffAccess(context, staff->trackIndex).polyphonic();
        // Bit k stands for voice k, and a channel below 0 means the voice is unused. In the upper
        // half, used voices 0 and 1 give 1 + 2 = 3. Without polyphony it is bit 4 for the lower
        // staff and bit 0 for the upper.
        int32_t buttons = 0;
        if (settings.on) {
            const int32_t half = staff->voiceIndex < 4 ? 0 : 4;
            for (int32_t k = half; k < half + 4; ++k)
                if (settings.voices[k].channel >= 0)
                    buttons |= 1 << k;
        } else {
            buttons = stavesOfTrack(staff->trackIndex) > 1 && staff->voiceIndex >= 4 ? 16 : 1;
        }
        mode->setVoiceButtons(uint16_t(buttons));
    }
    // Stored as a place in the chain so that selectStaffByIndex can find the staff again once the
    // pointers have changed.
    int16_t index = 0;
    for (Voice* s = firstStaff; s && s != staff; s = s->nextStaff)
        ++index;
    currentStaffIndex = index;
}

bool Score::makeStaffCurrent(Voice* staff)
{
    // A further voice has no standing of its own as current staff, so its main header is taken.
    // False means that nothing changed.
    if (staff && (staff->voiceFlags & Voice::kFurtherVoice))
        staff = mainHeader(staff);
    if (!staff || staff == currentStaff || !staff->isVisible())
        return false;
    setCurrentStaff(staff, false);
    return true;
}

void Score::ensureCurrentStaffVisible()
{
    if (!currentStaff || currentStaff->isVisible())
        return;
    Voice* found = nullptr;
    // Staves below are tried first, then those above. With no visible staff at all the hidden one
    // remains current.
    for (Voice* s = currentStaff->nextStaff; s && !found; s = s->nextStaff)
        if (s->isVisible())
            found = s;
    if (!found)
        found = lastVisibleBefore(currentStaff);
    if (found)
        setCurrentStaff(found);
}

void Score::clearTrackStaves(Voice* staff)
{
    if (!staff)
        return;
    // Reaches the track's headers in every system, not just the one of the given staff.
    for (Voice* s = firstStaff; s; s = s->nextStaff)
        if (s->trackIndex == staff->trackIndex)
            clearStaff(s);
}

// ---- selection and edits

namespace {

void tell(El* el, Score* score, Voice* staff, int16_t code)
{
    ScoreAction action;
    action.code = code;
    action.score = score;
    action.staff = staff;
    action.element = ScElementRef::of(el);
    el->handleAction(action);
}

} // namespace

void Score::setSelected(El* el, Voice* staff, bool on, bool propagate, bool notify)
{
    if (!el || el->isHidden() || el->isSelected() == on)
        return;
    // Drawn before the flag changes, so the element is still in its old state here.
    if (notify)
        el->drawSelection();
    if (propagate) {
        // Codes 7 and 8 go out before the change, and an element may answer by making it itself.
        // The check after this call then keeps the event and the staff's count from being handled
        // twice. Without propagate just the element's flag changes, followed by codes 15 and 16.
        tell(el, this, staff, on ? 7 : 8);
        // An element that selects its partners has had its own selection made by now.
        if (el->isSelected() == on)
            return;
        if (ScEventRef* ref = el->getEventRef())
            ref->setSelected(on);
        if (staff)
            staff->selectedCount = int16_t(staff->selectedCount + (on ? 1 : -1));
    }
    if (on)
        el->flags |= El::kSelected;
    else
        el->flags &= ~El::kSelected;
    tell(el, this, staff, on ? 15 : 16);
}

void Score::selectQuiet(El* el, bool on)
{
    if (!el)
        return;
    // In contrast to setSelected, the flag is set before the element is told, an element already
    // in that state is told again, and neither the drawing nor the staff's selected count is
    // touched.
    if (on)
        el->flags |= El::kSelected;
    else
        el->flags &= ~El::kSelected;
    tell(el, this, el->getStaff(), on ? 7 : 8);
    if (ScEventRef* ref = el->getEventRef())
        ref->setSelected(on);
}

El* Score::stepSelection(El* from, bool forward)
{
    if (!from) {
        if (!currentStaff)
            return nullptr;
        // The current staff's element at the cursor.
        El* e = currentStaff->next;
        while (e && !e->isListEnd() && e->time < cursorTick)
            e = e->next;
        if (!e || e->isListEnd())
            return nullptr;
        // The element at the cursor is only the starting point: the search begins with its
        // neighbour and does not return it.
        from = e;
    }
    const bool note = from->isKindOf(kElNote);
    const int16_t kind = from->getKind();
    for (El* e = forward ? from->next : from->prev; e && !e->isListEnd(); e = forward ? e->next : e->prev) {
        // From a note the step goes to the next note that is neither a continuation nor being
        // moved; from anything else to the next visible element of exactly the same kind.
        if (note ? (e->isKindOf(kElNote) && !isContinuationNote(e) && !e->isMoving())
                 : (e->getKind() == kind && !e->isHidden()))
            return e;
    }
    return nullptr;
}

void Score::setEditObject(const ScoreAction& action, CmObject* object)
{
    constexpr int16_t kOptionKey = 2;
    if (!object) {
        if (editObject)
            editObject->release();
        editObject = nullptr;
        return;
    }
    // The first object given with the option key is held, with a reference, until a null call
    // releases it; later ones are ignored meanwhile.
    if (editObject || !(action.modifiers & kOptionKey))
        return;
    object->retain();
    editObject = object;
}

void Score::deleteSelection(bool redraw, bool begin)
{
    if (!editState)
        editState = new ScoreEditState;
    if (begin)
        editState->inEdit = true;
    El* follower = nullptr;
    {
        ScoreAction action;
        action.score = this;
        CollectSelectedVisitor collect(this, action, redraw);
        traverse(*this, collect);
        follower = collect.follower;
        // Leaving the scope deletes what was collected; deleted elements stay in their lists
        // (Deleted and Hidden) until the clean-up, so the follower is still there.
    }
    // Score events go after the elements that were collected, and also when no element shows them,
    // as the selection is read from the events themselves.
    deleteSelectedEvents();
    // Only a call that begins the edit also closes it, by selecting the follower and processing
    // the updates; otherwise both are left to the caller.
    if (begin) {
        if (follower && !follower->isHidden())
            setSelected(follower, follower->getStaff(), true);
        processUpdates();
    }
    if (mode)
        mode->finishClick();
    editState->inEdit = false;
}

El* Score::elementOfEvent(const MEvent* event) const
{
    // An event may be shown by several elements; the first one in staff and list order is
    // returned.
    for (Voice* staff = firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (ScEventRef* ref = e->getEventRef(); ref && ref->getEvent() == event)
                return e;
    return nullptr;
}

void Score::deselectAll(bool notesOnly)
{
    DeselectAllVisitor visitor(this, notesOnly);
    traverse(*this, visitor);
    // The events are deselected in a pass of their own, which does not take the notes-only choice.
    DeselectEventFunctor deselect;
    forEachEvent(*this, deselect);
}

void Score::deleteSelectedEvents()
{
    if (!context || !mode)
        return;
    struct Doomed {
        MEvent* event;
        MDataNode* node;
    };
    // The events are gathered first because removing one while walking its node would shift the
    // indices of those behind it.
    std::vector<Doomed> doomed;
    ScMask update;
    update.score = this;
    for (MContext* part : context->contexts()) {
        MDataNode* node = part->getNode();
        for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
            MEvent* event = node->getEvent(i);
            // Score symbols are the events that are not notes: what the score adds to a part.
            if (!event || !event->isSelected() || !event->isA("MScoreEvent"))
                continue;
            doomed.push_back({event, node});
            update.setStaff(context->trackIndexOfContext(part));
            update.from = std::min(update.from, ScoreContext::eventStart(*part, event));
            update.to = std::max(update.to, ScoreContext::eventEnd(*part, event));
        }
    }
    if (doomed.empty())
        return;
    update.kind = ScMask::kEventsChanged;
    // The update is posted with the range of all the events before the first one is removed; each
    // removal is then a command of its own.
    mode->postUpdate(update);
    for (const Doomed& d : doomed)
        mode->performCommand(new MRemoveCommand(d.event, d.node), "Delete Event");
}

void Score::purgeDeleted()
{
    PurgeDeletedVisitor visitor(this);
    traverse(*this, visitor);
}

ScoreDrawHooks& scoreDrawHooks()
{
    static ScoreDrawHooks hooks;
    return hooks;
}

namespace {
ScorePainter* gPainter = nullptr;
}

ScorePainter* scorePainter() { return gPainter; }
void setScorePainter(ScorePainter* painter) { gPainter = painter; }

void Score::drawElement(El* element)
{
    // An installed hook replaces the drawing altogether, including the tests for null and hidden
    // elements made below.
    if (scoreDrawHooks().drawElement) {
        scoreDrawHooks().drawElement(*this, element);
        return;
    }
    ScRect bounds;
    if (element && !element->isHidden() && element->getBounds(bounds, 1))
        element->draw(bounds);
}

void Score::setGlobalContexts(MContext* first, MContext* second)
{
    MContext* const given[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        // Retained before the old one is released, so that passing the context already held does
        // not drop its last reference.
        if (given[i])
            given[i]->retain();
        releaseIfSet(globalContexts_[i]);
        globalContexts_[i] = given[i];
    }
}

bool Score::auditionNote(const ScEventRef& ref)
{
    if (!mode || !mode->playsNotesWhileEditing())
        return false;
    MEvent* event = ref.getEvent();
    const MContext* context = ref.getContext();
    // Only notes themselves, not the classes built on them.
    if (!event || !context || std::strcmp(event->getClassName(), "MMidiNote") != 0)
        return false;
    return playNoteEvent(static_cast<MMidiEvent*>(event), *context);
}

// ---- change notification

void Score::queueUpdateDone(const ScMask& mask)
{
    // One marker at a time: a second request is covered by the one waiting. Without a frame there
    // is no idle queue to own it.
    if (updateDoneMarker || !mode)
        return;
    updateDoneMarker = new ScUpdateDoneMarker(this, mask);
    // The idle queue owns the marker from here; its release clears ours.
    mode->releaseLater(updateDoneMarker);
}

bool Score::handleMessage(FMessage* message)
{
    if (!message || !message->is(kUpdateDone))
        return false;
    if (!updateDoneMarker) {
        ScMask mask;
        mask.score = this;
        // A buffer that reports no length is read up to its capacity. The message's mask counts
        // only when no marker is waiting yet.
        if (const auto* bytes = dynamic_cast<const CmBuffer*>(message->getObject(kMaskAttribute)))
            mask.maskFromBytes(bytes->getData(), size_t(bytes->getLength() ? bytes->getLength() : bytes->getCapacity()));
        queueUpdateDone(mask);
    }
    return true;
}

bool Score::isSignatureSender(CmObject* sender) const
{
    MRoot* root = context ? context->getRoot() : nullptr;
    if (!root || !sender)
        return false;
    if (sender == static_cast<CmObject*>(root->getSignatureTrack()))
        return true;
    TSignatureMap* map = root->getSignatureMap();
    // The root sends notifications for many reasons, so it counts as a signature change only while
    // its map has changes pending.
    return sender == root && map && map->hasPendingChanges();
}

namespace {

// A tick of a changed range as a container reports it; not a number is an empty end.
int32_t reportedTick(double value)
{
    // Converting a double that is not a number or is out of range to an integer is undefined in
    // C++, so these cases are settled before the cast.
    if (std::isnan(value))
        return kScoreEmptyEnd;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

void Score::setLayoutContainers(MDataNode* form, MDataNode* text)
{
    // The score only listens to the containers and takes no reference to them, so they have to be
    // unset here before they go.
    for (MDataNode* old : {layoutForm, textPart})
        if (old)
            old->removeDependent(this);
    layoutForm = form;
    textPart = text;
    for (MDataNode* node : {layoutForm, textPart})
        if (node)
            node->addDependent(this);
}

void Score::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    if (!mode || !mode->hasWindow())
        return;
    MRoot* root = context ? context->getRoot() : nullptr;
    // While the update-done marker lives, the project's notifications are the echo of the
    // score's own edit, which is up to date already.
    if (!updateDoneMarker) {
        ScMask collected;
        collected.score = this;
        bool ranged = false;
        if (auto* node = sender && (sender == layoutForm || sender == textPart) ? static_cast<MDataNode*>(sender)
                                                                                 : nullptr) {
            double start = 0.0, end = 0.0;
            if (node->getChangedRange(start, end)) {
                collected.from = std::min(collected.from, reportedTick(start));
                collected.to = std::max(collected.to, reportedTick(end));
                collected.setAllStaves();
                ranged = true;
            }
        }
        if (root && sender == root) {
            ScMask selection;
            // A false answer ends the handling at once: nothing below may work on data that has
            // gone. The closing flag keeps repeated notifications from posting the close again.
            if (!context->collectSelection(selection)) {
                // An edited part holds no data any more: the window goes, once.
                if (!(mode->flags2 & ScoreFrameState::kClosing)) {
                    mode->flags2 |= ScoreFrameState::kClosing;
                    mode->postCloseWindow();
                }
                return;
            }
            mode->updateInfoView(sender);
        }
        // While updates are deferred, ranges are merged into one pending mask that
        // flushPendingUpdate applies later. While a full rebuild is due, the range is not applied,
        // since processUpdates will rebuild everything.
        if (ranged && !(mode->viewFlags & ScoreFrameState::kSuspendedFull)) {
            if (!(mode->viewFlags & ScoreFrameState::kDeferred))
                mode->applyUpdate(collected, true);
            else if (pendingUpdate)
                mergeUpdate(*pendingUpdate, collected);
            else
                pendingUpdate = new ScMask(collected);
            return;
        }
    }
    // A changed marker track only needs the picture again.
    if (root && sender == root) {
        PMarkerDevice* markers = root->getMarkerDevice();
        MMarkerTrackEvent* track = markers ? markers->getTrack() : nullptr;
        if (track && track->getNode() && track->getNode()->isModified()) {
            mode->invalidate(visibleRect);
            return;
        }
    }
    // This test and those for the markers, tracks and text settings stand outside the marker's
    // block, so they also apply while an edit's echo is awaited.
    if (isSignatureSender(sender)) {
        if (helper)
            helper->deleteExtraElements(*this);
        // Passing the shown start keeps the view near its place while it is snapped to the new
        // bars. The range has to be settled before the map is built from it.
        setRange(shownStart);
        rebuildBarMap();
        mode->rebuildScore(nullptr);
        mode->invalidate(visibleRect);
        changed(1);
        return;
    }
    if (context)
        for (MTrackEvent* track : context->tracks())
            if (sender == track) {
                // A track's notification carries no range, so every staff is updated over the
                // whole range.
                ScMask all;
                all.score = this;
                all.setAllStaves();
                all.from = rangeStart;
                all.to = rangeEnd;
                mode->applyUpdate(all, true);
                return;
            }
    // The score's text settings: only the picture changes.
    if (sender && sender == textSettings)
        mode->invalidate(visibleRect);
}

void Score::setTextSettings(CmObject* settings)
{
    if (textSettings)
        textSettings->removeDependent(this);
    textSettings = settings;
    if (textSettings)
        textSettings->addDependent(this);
}

namespace {

ScRect clipped(const ScRect& r, const ScRect& to)
{
    return {std::max(r.left, to.left), std::max(r.top, to.top), std::min(r.right, to.right),
            std::min(r.bottom, to.bottom)};
}

} // namespace

void Score::processUpdates()
{
    if (!editState)
        editState = new ScoreEditState;
    // Queued before any of the work below, so that project notifications arriving during it are
    // already taken as the echo of this edit.
    if (!updateDoneMarker) {
        ScMask mask = editState->update;
        mask.score = this;
        queueUpdateDone(mask);
    }
    if (mode) {
        mode->viewFlags &= ~ScoreFrameState::kSuspended;
        mode->finishScoreEdit();
        if (mode->viewFlags & ScoreFrameState::kSuspendedFull) {
            mode->rebuildScore(nullptr);
            mode->viewFlags &= ~ScoreFrameState::kSuspendedFull;
        }
    }
    // The moving state is cleared before deleted elements are purged, while those are still in
    // their lists. The purge runs only when a deletion has asked for it.
    ClearMovingVisitor clearMoving(this);
    traverse(*this, clearMoving);
    if (cleanupPending) {
        purgeDeleted();
        cleanupPending = 0;
    }
    if (!mode)
        return;
    const ScRect rect = editState->rect;
    const bool rectValid = rect.left != ScRect::kEmpty;
    // The inverse of toScoreUnits: at a zoom of 1 to 4, a left edge of 400 becomes 100.
    auto toDevice = [&](const ScRect& r) {
        return ScRect{scaleRounded(r.left, zoomNum, zoomDen), scaleRounded(r.top, zoomNum, zoomDen),
                      scaleRounded(r.right, zoomNum, zoomDen), scaleRounded(r.bottom, zoomNum, zoomDen)};
    };
    // The kind chooses how much is redone, from nothing (0) through a repaint (4, 8) and a range
    // (5, 7) to a rebuild (1, 3, 6). Kind 3 also drops the helper's extra elements and caches
    // first, so the rebuild does not use old ones.
    const int16_t kind = editState->updateKind;
    if (kind != 0 && rectValid)
        mode->invalidate(rect);
    switch (kind) {
    case 0: break;
    case 1: mode->rebuildScore(nullptr); break;
    case 3:
        if (helper) {
            helper->deleteExtraElements(*this);
            helper->invalidateScoreCaches();
        }
        mode->rebuildScore(nullptr);
        break;
    case 4: mode->invalidate(visibleRect); break;
    case 5: mode->applyUpdate(editState->update, editState->update.kind == ScMask::kFull); break;
    case 6: mode->rebuildScore(&editState->update); break;
    case 7:
        editState->update.setAllStaves();
        editState->update.kind = 0;
        if (rectValid)
            mode->invalidate(rect);
        mode->rebuildRange(editState->update);
        break;
    case 8: mode->invalidate(visibleRect); break;
    // Any other kind, 2 among them, repaints just the part of the edit's rectangle that is in
    // view.
    default:
        if (rectValid)
            mode->invalidate(clipped(toDevice(rect), visibleRect));
        break;
    }
    mode->viewFlags &= ~(ScoreFrameState::kSuspended | ScoreFrameState::kSuspendedFull);
}

void Score::flushPendingUpdate()
{
    // Does nothing while updates are still deferred; the mask then stays and goes on collecting.
    // Once applied it is deleted and the pointer cleared, so the next deferred change starts a new
    // one.
    if (!mode || (mode->viewFlags & ScoreFrameState::kDeferred) || !pendingUpdate)
        return;
    mode->applyUpdate(*pendingUpdate, true);
    delete pendingUpdate;
    pendingUpdate = nullptr;
}

} // namespace lumetra
