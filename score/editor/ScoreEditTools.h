#pragma once
// What the score window's tools do to the shown score: a click of the current tool (select
// and drag, erase, insert a note, glue, scissor) and the edits behind them, each one undo
// step of the frame's command sink.

#include <cstdint>
#include <vector>

#include "score/model/El.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class El;
class Note;
class Score;
class ScoreFrame;
class UScoreView;
class UView;
class Voice;

class ScoreEditTools {
public:
    // The tool ids a click dispatches on; the window's tools are named by their classes.
    enum ToolId : int16_t {
        kSelect = 0,
        kSpacer = 1,
        kErase = 2,
        kSplit = 3,
        kSpeaker = 4,
        kGlue = 5,
        kNote = 6,
        kRest = 7,
        kCut = 8,
        kDisplayQuantize = 10,
        kZoom = 11,
        kText = 12,
        kLine = 14,
        // No tool of the window's table: the element under the press opens its own menu.
        kElementMenu = 17,
        kUnknown = -1,
    };
    // The id of the tool class named; kUnknown for a name no tool has.
    static int16_t toolIdForName(const char* className);
    static const char* toolName(int16_t id);
    // The tools as key commands ("Tool" and the class name, no key of their own), so that a
    // user can give each a key.
    static void registerToolCommands();

    // The undo steps' names.
    static constexpr const char* kDeleteEvent = "Delete Event";
    static constexpr const char* kMoveEvent = "Move Event";
    static constexpr const char* kGlueNote = "Glue Note";
    static constexpr const char* kScissorNote = "Scissor Note";
    static constexpr const char* kInsertNote = "Insert Note";
    // The range a glue or a cut redraws beyond the notes it changes, in ticks.
    static constexpr int32_t kUpdateMargin = 480;
    // How long a press is held before it counts as held, on the clock the window reads
    // (milliseconds): a Shift press on a selected note before it drags, a press off the
    // notes before it draws a selection band.
    static constexpr int32_t kShiftHold = 200;
    static constexpr int32_t kBandHold = 100;
    // The score's drag state while a selection band is drawn.
    static constexpr int16_t kBandDragState = 4660;

    // A press in the view with the frame's current tool, the mouse followed until release.
    // True when the click was the tools' (every id but those that do nothing).
    static bool click(UScoreView& view, const UPoint& where);

    // The selected notes' events removed ("Delete Event"); false when none is selected.
    static bool deleteSelection(ScoreFrame& frame);
    // The notes' events removed ("Delete Event"); false when none has an event.
    static bool deleteNotes(ScoreFrame& frame, const std::vector<El*>& notes);
    // The note and the next note of its pitch on its staff become one note from this note's
    // start to the next one's end ("Delete Event" and "Glue Note"); false without a partner.
    static bool glueNote(ScoreFrame& frame, Note& note);
    // A later part of a note split at a bar line becomes a note of its own: the event ends
    // where the part starts ("Scissor Note") and a note of the same pitch fills the rest
    // ("Insert Note"). False for a note that is no such part.
    static bool cutNote(ScoreFrame& frame, Note& note);
    // A note of the status values' insert length (the grid quantize without one) at the
    // point of the view (device pixels), on the staff under it, at the snapped tick and the
    // pitch of the line under it; a press held a moment is followed by the position display
    // and the note goes where it is let go. False when no part of the staff's track holds
    // the tick.
    static bool insertNoteAt(ScoreFrame& frame, const UPoint& where);

    // Where the note tool inserts for a point of the view (device pixels): the visible staff
    // under it (or the staff numbered `keptStaff` in the score's chain, which a held press
    // keeps), the snapped tick inside the staff's range and the pitch of the line under the
    // point. False off the staves and where no part of the staff's track holds the tick.
    struct InsertPosition {
        Voice* staff = nullptr;
        int32_t tick = 0;
        int32_t pitch = 0;
    };
    static bool insertPositionAt(ScoreFrame& frame, const UPoint& where, InsertPosition& out, int32_t keptStaff = -1);
    // The note tool's ghost follows the mouse: it stands at the insert position under the
    // point, or goes where there is none (and with any other tool). True while it shows.
    static bool showInsertPosition(ScoreFrame& frame, const UPoint& where, int32_t keptStaff = -1);
    // A press of the note tool: held for kInsertHold the ghost follows the mouse, on the
    // pressed staff, until the release; the note goes where the ghost stood then (where the
    // press was, released sooner). False when nothing was inserted.
    static constexpr int32_t kInsertHold = 250;
    static bool insertNoteAtMouse(UScoreView& view, const UPoint& where);

    // The staff under a point of the view (device pixels); none outside the staves.
    static Voice* staffAt(ScoreFrame& frame, const UPoint& where);
    // The tick (snapped to the grid) and pitch under a point of the staff.
    static int32_t tickAt(ScoreFrame& frame, Voice& staff, const UPoint& where);
    static int32_t pitchAtPoint(Voice& staff, const UPoint& where, int32_t tick);
    // The view shows a changed selection, and the menus' items are enabled by it.
    static void selectionShown(UView& view);
    // The length of a note inserted by a click, in ticks.
    static int32_t insertLength(ScoreFrame& frame);

    // Follows a press until it is released (false) or the mouse moves more than kClickSlop
    // pixels from where it went down (true: a drag).
    static constexpr int32_t kClickSlop = 2;
    static bool leavesClickSquare(UScoreView& view, const UPoint& where);
    // Whether the button is still down after `ms` on the window's clock (released earlier:
    // false at once).
    static bool heldFor(int32_t ms);
    // A press off the notes held for kBandHold: a band follows the mouse until release and
    // the notes whose heads it meets change their selection. Without the hold the staff
    // under the press becomes current. True when a band was drawn.
    static bool selectionBand(UScoreView& view, const UPoint& from);
    // The notes whose heads meet the rectangle (view pixels) change their selection; false
    // when the rectangle meets none.
    static bool toggleInRect(Score& score, const URect& band);
    // A Shift+double-click on a note: every note of its staff's track of the same pitch from
    // its start on is selected too. False for an element without a MIDI note.
    static bool selectSamePitchFrom(ScoreFrame& frame, El& element);
    // The same for a mark: every visible element of its kind on its track's staves from its
    // time on. False for an element without an event.
    static bool selectSameKindFrom(ScoreFrame& frame, El& element);
    // A double-click on an element that can be edited hands it the edit action; true when
    // the element took it.
    static constexpr int16_t kEditCode = 9;
    static constexpr int16_t kElementMenuCode = 19;
    // The action codes of a drag that moves and one that copies.
    static constexpr int16_t kMoveCode = 3;
    static constexpr int16_t kCopyCode = 4;
    // A held press of the spacer tool, or on an element that spaces (operation 14), is a
    // spacing drag: the selected elements take code 10 with the way the mouse went.
    static constexpr int16_t kSpacingCode = 10;
    static bool isSpacingDrag(ScoreFrame& frame, El& grabbed);
    // A press on an element that is not selected is first offered to it (code 14); an element
    // that answers takes the press as its own.
    static constexpr int16_t kClickCode = 14;
    static bool editElement(ScoreFrame& frame, El& element);

    // Copies of the selected notes' events, moved by the ticks (never before 0) and pitch steps
    // (held to the keys), each into the part of its staff at its new start, as one undo step;
    // the copies become the selection. False when no selected note has an event.
    static bool copySelection(ScoreFrame& frame, int32_t ticks, int32_t steps);
    // The selected notes moved by the ticks and pitch steps from the staves of `from`'s track
    // to those that stand to `to` as they stand to `from` ("Move Event", one undo step); with
    // `keep` the notes stay and copies go there. False when nothing was placed.
    static bool placeSelectionOn(ScoreFrame& frame, const Voice& from, Voice& to, int32_t ticks, int32_t steps,
                                 bool keep);
    // The element under a point of the view (device pixels): a note's head, else, staff by
    // staff, a selected mark, any mark (an element that shows an event or a record of its
    // own), then the staff's header area. Null when none is there.
    static El* findHit(UScoreView& view, const UPoint& where);
    // The grabbed element followed until release, then the selection moved by the way it
    // went, one undo step. An element that refuses to be dragged stays; a voice-bound mark
    // keeps its x, and the elements' own axis limits hold. True when something moved.
    static bool dragElements(UScoreView& view, El* grabbed, const UPoint& from);
    // A press that drags on a mark is first offered to the mark as a handle drag (code 5, 12
    // with the copy keys) at the press; true when the mark took it and moved one of its
    // handles itself (its commands one undo step).
    static constexpr int16_t kHandleCode = 5;
    static constexpr int16_t kHandleCopyCode = 12;
    static bool dragHandle(UScoreView& view, El& grabbed, const UPoint& from);
    // The drag's way in staff units from `from` to `to` under the grabbed element's limits.
    static ScPoint dragDelta(El& grabbed, Voice& staff, const UPoint& from, const UPoint& to, bool constrain,
                             bool spacing = false);
    // Deletes a mark as the eraser does ("Delete Event"); false when it refuses.
    static bool eraseElement(ScoreFrame& frame, El& element);

private:
    static bool dragSelection(UScoreView& view, El* grabbed, const UPoint& from);
    static bool erase(UScoreView& view, const UPoint& where);
};

} // namespace lumetra
