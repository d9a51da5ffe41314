#include "score/symbols/SystemStarts.h"

#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"
#include "score/layout/Xmarker.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/symbols/LayoutValues.h"

#include <vector>

namespace lumetra {

namespace {

constexpr uint32_t kMadeByLayout = 0x20000;

bool isFixedPosition(const El* e) { return e && (e->isKind(kElMeasure) || e->isKind(kElTimeSign)); }

// A line of the shown page that its staff marker hides.
bool hiddenOnThePage(const Score& score, const Voice& line)
{
    return line.isHidden() && line.marker && line.marker->isHidden() &&
           score.layout.pageOf(line.marker->owner) == score.currentPage + 1;
}

void standFor(Voice& shown, Voice& hidden)
{
    auto* placeholder = new HiddenVoice();
    placeholder->flags |= HiddenVoice::kGenerated;
    if (const char* name = ScoreStaffAccess(hidden).trackName())
        placeholder->hiddenName = name;
    placeholder->hiddenSlot = hidden.verticalSlot;
    // First in the line, before its bar line and clef (the bar spacing measures the line's
    // header from the elements at its start tick that follow it), in the order made.
    El* anchor = &shown;
    while (anchor->next && anchor->next->isKind(kElHiddenVoice) && (anchor->next->flags & HiddenVoice::kGenerated))
        anchor = anchor->next;
    placeholder->time = shown.time;
    placeholder->insertAfter(anchor);
}

} // namespace

El* lineEndElement(Voice& line)
{
    El* e = line.firstElement();
    while (e && !e->isListEnd() && e->time < line.end)
        e = e->next;
    for (; e && !e->isListEnd() && e->time == line.end; e = e->next) {
        if ((e->flags & El::kDeleted) || !isFixedPosition(e))
            continue;
        El* after = e->next;
        const bool anotherFollows = after && !after->isListEnd() && after->time == line.end &&
                                    isFixedPosition(after) && !(after->flags & kMadeByLayout);
        if (!anotherFollows)
            return e;
    }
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
    std::vector<El*> made;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElHiddenVoice) && (e->flags & HiddenVoice::kGenerated))
                made.push_back(e);
    for (El* e : made)
        e->unlinkAndDelete();
    if (!score.pageMode())
        return;
    // Every line hidden before its system's first shown one waits for the next shown line.
    std::vector<Voice*> pending;
    Voice* lastShown = nullptr;
    Voice* shownInSystem = nullptr;
    const Voice* system = nullptr;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff) {
        if (line->systemFirst != system) {
            system = line->systemFirst;
            shownInSystem = nullptr;
        }
        if (line->verticalSlot % 2 != 0 || (line->voiceFlags & Voice::kFurtherVoice))
            continue;
        if (hiddenOnThePage(score, *line)) {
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
    if (lastShown)
        for (Voice* hidden : pending)
            standFor(*lastShown, *hidden);
}

} // namespace lumetra
