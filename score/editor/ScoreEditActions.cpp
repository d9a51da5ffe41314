/*
 * Applies a tick and pitch nudge to the selection, or opens a staff's settings, on the score the
 * frame holds. The nudge queues moves for free marks first, then has the frame move the notes, and
 * ends by committing or discarding what is queued. The staff edit picks a header and hands it to
 * the shared element editor while the score's inEdit flag is raised.
 */
#include "score/editor/ScoreEditActions.h"

#include <algorithm>
#include <set>

#include "model/commands/MCommand.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// A selected mark that stands on an event of its own (not a record on a note's event).
bool isFreeMark(const El* e)
{
    if (!e || e->isHidden() || e->isListEnd() || !e->isSelected() || e->hasVoiceBoundFlag())
        return false;
    const int16_t kind = e->getKind();
    if (kind == kElNote || kind == kElChord || kind == kElGraceChord || kind == kElVoice)
        return false;
    return e->hasEvent();
}

} // namespace

bool ScoreEditActions::nudgeSelection(ScoreFrame& frame, int32_t ticks, int32_t steps, const char* description)
{
    Score* score = frame.getScore();
    if (!score || (ticks == 0 && steps == 0))
        return false;
    FirstSelectedNoteVisitor first(score);
    traverse(*score, first);
    if (!first.found)
        return false;
    // Copied by value, since the score is fetched again after the move and first.found belongs to
    // the one before it.
    const ScEventRef anchor = first.found->getEventRef() ? *first.found->getEventRef() : ScEventRef();
    // The marks' moves wait for the notes' so that all are one step.
    int32_t marks = 0;
    if (ticks != 0) {
        std::set<const MEvent*> seen;
        for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
                ScEventRef* ref = isFreeMark(e) ? e->getEventRef() : nullptr;
                // Several elements can show one event; the set lets it move once, not once per
                // element.
                if (!ref || !seen.insert(ref->getEvent()).second)
                    continue;
                int32_t from = 0, to = 0;
                const MContext* part = ref->getContext();
                const int32_t lowest = part && ScoreContext::partRange(*part, from, to) ? from : 0;
                // With a part starting at 960, a mark at 1000 nudged by -120 lands on 960, not
                // 880. Without a part range the floor is 0.
                const int32_t start = std::max(lowest, ref->getStartTicks() + ticks);
                if (start == ref->getStartTicks())
                    continue;
                if (MCommand* move = ref->makeMoveCommand(start, 0); move && frame.addCommand(move, description))
                    ++marks;
            }
    }
    const bool notes = frame.moveSelection(ticks, steps, description);
    // The explicit commit runs only when the notes did not move but marks were queued.
    const bool moved = notes || (marks > 0 && frame.commitCommands());
    if (!moved) {
        // Drops anything still queued, so that it cannot join a later commit.
        frame.discardCommands();
        return false;
    }
    if (steps != 0 && anchor.getEvent())
        if (Score* now = frame.getScore())
            now->auditionNote(anchor);
    if (UScoreView* view = frame.getView())
        ScoreEditTools::selectionShown(*view);
    return true;
}

bool ScoreEditActions::editCurrentStaff(ScoreFrame& frame)
{
    Score* score = frame.getScore();
    Voice* current = score ? (score->currentStaff ? score->currentStaff : score->firstStaff) : nullptr;
    // The settings are the track's: its first header stands for it.
    Voice* staff = current ? firstHeaderOfTrack(current) : nullptr;
    if (!staff)
        staff = current;
    if (!staff)
        return false;
    // The edit runs as the score's own, so that no click's staff lookup takes another staff.
    struct InEdit {
        Score& score;
        uint8_t before;
        // Restores the earlier value, not 0, on leaving the function, so an enclosing edit keeps
        // its flag. The guard must be built before the flag is set.
        ~InEdit() { score.inEdit = before; }
    } inEdit{*score, score->inEdit};
    score->inEdit = 1;
    return ScoreEditTools::editElement(frame, *staff);
}

} // namespace lumetra
