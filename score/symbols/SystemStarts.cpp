/*
 * Prepares the staff lines for spacing by adding layout-made elements to their lists.
 * buildSystemStarts runs the steps in order: the check of the line ends, the continued elements,
 * the placeholders for hidden lines, the markers, the braces and the final trim. What ties one
 * layout to the next is the kMadeByLayout flag: the placeholder and marker steps first delete
 * their own kind carrying it, so running them again does not pile elements up. findLineEnd answers
 * null where an end is missing, and lineEndElement turns that into an exception.
 */
#include "score/symbols/SystemStarts.h"

#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"
#include "score/layout/Xmarker.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/symbols/LayoutValues.h"
#include "score/symbols/Braces.h"
#include "score/symbols/MarkerEvent.h"
#include "score/model/ScoreContext.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"

#include <vector>

namespace lumetra {

namespace {

// The elements the layout makes carry the purge flag: taken out again at the next layout.
constexpr uint32_t kMadeByLayout = El::kPurge;

bool isFixedPosition(const El* e) { return e && (e->isKind(kElMeasure) || e->isKind(kElTimeSign)); }

// A line of the shown page that its staff marker hides.
bool hiddenOnThePage(const Score& score, const Voice& line)
{
    // The page numbers differ by one: a currentPage of 0 matches a pageOf result of 1.
    return line.isHidden() && line.marker && line.marker->isHidden() &&
           score.layout.pageOf(line.marker->owner) == score.currentPage + 1;
}

void standFor(Voice& shown, Voice& hidden)
{
    auto* placeholder = new HiddenVoice();
    placeholder->flags |= kMadeByLayout;
    if (const char* name = ScoreStaffAccess(hidden).trackName())
        placeholder->hiddenName = name;
    placeholder->hiddenSlot = hidden.verticalSlot;
    // First in the line, before its bar line and clef (the bar spacing measures the line's
    // header from the elements at its start tick that follow it), in the order made.
    El* anchor = &shown;
    // Stepping over the placeholders already there puts a third hidden line after the first two
    // instead of before them.
    while (anchor->next && anchor->next->isKind(kElHiddenVoice) && (anchor->next->flags & kMadeByLayout))
        anchor = anchor->next;
    placeholder->time = shown.time;
    placeholder->insertAfter(anchor);
}

// Layout-made elements of a kind, taken out of every line.
void dropMade(Score& score, int16_t kind)
{
    // Collected first and deleted afterwards, since deleting inside the walk would destroy the
    // element whose `next` the loop reads.
    std::vector<El*> made;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->isKind(kind) && (e->flags & kMadeByLayout))
                made.push_back(e);
    for (El* e : made)
        e->unlinkAndDelete();
}

// The project's position markers and their ticks, in start order.
std::vector<std::pair<MMarkerEvent*, int32_t>> projectMarkers(const Score& score)
{
    std::vector<std::pair<MMarkerEvent*, int32_t>> markers;
    MRoot* root = score.context ? score.context->getRoot() : nullptr;
    PMarkerDevice* device = root ? root->getMarkerDevice() : nullptr;
    MMarkerTrackEvent* track = device ? device->getTrack() : nullptr;
    MDataNode* node = track ? track->getNode() : nullptr;
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    // A missing link anywhere above, from the context to the node, ends here as an empty list and
    // not as an error.
    if (!accessor)
        return markers;
    auto* frame = new MContext(root, node);
    while (MEvent* event = accessor->next())
        // The locators and cycle markers are kinds of marker too, but no point of the piece.
        if (event->getClassInfo() == MMarkerEvent::classRecord())
            markers.emplace_back(static_cast<MMarkerEvent*>(event),
                                 ScoreContext::secondsToTicks(*frame, frame->eventStartToGlobal(event)));
    accessor->release();
    frame->release();
    // placeMarkers stops at the first tick past a line and so depends on this order. Markers at
    // the same tick keep the order in which they were read.
    std::stable_sort(markers.begin(), markers.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return markers;
}

El* findLineEnd(Voice& line)
{
    // Stops at the first element not before the end tick. If that one lies later, the second loop
    // does not run and the answer is null.
    El* e = line.firstElement();
    while (e && !e->isListEnd() && e->time < line.end)
        e = e->next;
    for (; e && !e->isListEnd() && e->time == line.end; e = e->next) {
        if ((e->flags & El::kDeleted) || !isFixedPosition(e))
            continue;
        El* after = e->next;
        // With a measure and then a time signature at end tick 1920, the measure is passed over
        // and the signature ends the line. If the layout made that signature, the measure ends it.
        const bool anotherFollows = after && !after->isListEnd() && after->time == line.end &&
                                    isFixedPosition(after) && !(after->flags & kMadeByLayout);
        if (!anotherFollows)
            return e;
    }
    return nullptr;
}

} // namespace

El* lineEndElement(Voice& line)
{
    if (El* end = findLineEnd(line))
        return end;
    throw ScoreError{ScoreError::kNoLineEnd};
}

void checkLineEnds(Score& score)
{
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        if (nextLineOfStaff(line))
            lineEndElement(*line);
}

void placeHiddenVoices(Score& score)
{
    // Done before the page mode test, so that leaving page mode also clears the old placeholders.
    dropMade(score, kElHiddenVoice);
    if (!score.pageMode())
        return;
    // Every line hidden before its system's first shown one waits for the next shown line.
    std::vector<Voice*> pending;
    Voice* lastShown = nullptr;
    Voice* shownInSystem = nullptr;
    const Voice* system = nullptr;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff) {
        // A new system forgets the shown line but not the pending ones, which may still wait for a
        // line further on.
        if (line->systemFirst != system) {
            system = line->systemFirst;
            shownInSystem = nullptr;
        }
        if (line->verticalSlot % 2 != 0 || (line->voiceFlags & Voice::kFurtherVoice))
            continue;
        if (hiddenOnThePage(score, *line)) {
            // For a system of hidden H1, shown A and hidden H2, H1 waits until A is met and H2
            // goes to A at once, so A carries H1 and then H2.
            if (shownInSystem)
                standFor(*shownInSystem, *line);
            else
                pending.push_back(line);
        } else if (!line->isHidden()) {
            shownInSystem = lastShown = line;
            for (Voice* hidden : pending)
                standFor(*line, *hidden);
            pending.clear();
        }
    }
    // Lines still pending here had no shown line after them. If the score shows no line at all,
    // they get no placeholder.
    if (lastShown)
        for (Voice* hidden : pending)
            standFor(*lastShown, *hidden);
}

void placeMarkers(Score& score, const Voice* lastSystem)
{
    // Runs even when the project has no markers left, so that those shown before disappear.
    dropMade(score, kElMarkerEvent);
    const auto markers = projectMarkers(score);
    if (markers.empty())
        return;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff) {
        if (line != line->systemFirst)
            continue;
        for (const auto& [marker, tick] : markers) {
            // A line from 0 to 1920 takes markers at 0 and 1919; the one at 1920 ends the loop and
            // is met again on the next system.
            if (tick >= line->end)
                break;
            if (tick < line->time)
                continue;
            auto* shown = new MarkerEvent(marker);
            shown->flags |= kMadeByLayout;
            shown->insertAt(line, tick, true);
        }
        // Tested after placing, so the last system gets its markers too. Only first lines of
        // systems come this far, so `lastSystem` has to be one to stop the walk.
        if (line == lastSystem)
            break;
    }
}

void trimAfter(El& end)
{
    // `end.next` is read afresh on each turn, because every deletion brings up the following
    // element; `end` itself stays.
    while (end.next && !end.next->isListEnd())
        end.next->unlinkAndDelete();
}

void buildSystemStarts(Score& score, bool trimEnd)
{
    // Comes first because it may throw: a line without its end element then stops the build before
    // the lists are changed.
    checkLineEnds(score);
    continueOnSystems(score);
    placeHiddenVoices(score);
    // The walk ends at the first system whose lines go on nowhere or whose end reaches the
    // score's end.
    const Voice* lastSystem = nullptr;
    for (Voice* line = score.firstStaff; line && !lastSystem; line = line->nextStaff) {
        // Each system is judged once, by its last line; a line that names no last line is judged
        // by itself.
        if (line != line->systemLast && line->systemLast)
            continue;
        // The quiet search is needed here, as the last line of a staff may have no end element.
        El* end = findLineEnd(*line);
        // With a range end of 7680, a system ending at 3840 lets the walk go on and one ending at
        // 7680 stops it.
        if (!nextLineOfStaff(line) || !end || end->time >= score.rangeEnd)
            lastSystem = line->systemFirst ? line->systemFirst : line;
    }
    placeMarkers(score, lastSystem);
    placeSystemBraces(score);
    if (!trimEnd || !lastSystem)
        return;
    // Each line of the last system is cut after its own end element; a line without one keeps
    // everything, and other systems are not touched.
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        if (line == lastSystem || line->systemFirst == lastSystem)
            if (El* end = findLineEnd(*line))
                trimAfter(*end);
}

} // namespace lumetra
