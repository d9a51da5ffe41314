#include "score/editor/ScoreEditTools.h"
#include "score/model/ElVisitor.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "framework/GCommandManager.h"
#include "framework/editors/GTool.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "model/MContext.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "score/editor/ScoreDragTracking.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreSymbolInsert.h"
#include "score/draw/ScoreTransform.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/URubberBand.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

uint32_t modifiers()
{
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

bool buttonDown()
{
    UController* controller = UController::getController();
    return controller && controller->stillDown();
}

// Every note of the score, in staff order.
template <typename F> void forEachNote(Score& score, F f)
{
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && !e->isHidden())
                f(static_cast<Note*>(e), staff);
}

// The MIDI note a score note shows (for a later part of a split event, its event too).
MMidiNote* midiNoteOf(const Note& note)
{
    return note.eventRef ? dynamic_cast<MMidiNote*>(note.eventRef->getEvent()) : nullptr;
}

MDataNode* nodeOf(const Note& note)
{
    return note.eventRef && note.eventRef->getContext() ? note.eventRef->getContext()->getNode() : nullptr;
}

// The range a glue or cut changes, widened on both sides, to the frame's update engine.
void postNoteRange(ScoreFrame& frame, Voice* staff, int32_t from, int32_t to)
{
    ScMask update;
    update.kind = ScMask::kEventsChanged;
    update.score = frame.getScore();
    update.from = from - ScoreEditTools::kUpdateMargin;
    update.to = to + ScoreEditTools::kUpdateMargin;
    update.setStaff(ScoreVoiceCommands::staffNumber(*frame.getScore(), staff));
    frame.postUpdate(update);
}

// A mark: an element that shows an event or a record of its own (accents, dynamics, texts,
// pedal marks ...), not a note, a chord or a header.
bool isMark(El* e)
{
    if (!e || e->isHidden() || e->isListEnd())
        return false;
    const int16_t kind = e->getKind();
    if (kind == kElNote || kind == kElChord || kind == kElGraceChord)
        return false;
    return e->getEventRef() != nullptr || e->getSymbolRecord() != nullptr;
}

bool isNote(const El* e) { return e && e->getKind() == kElNote; }

} // namespace

void ScoreEditTools::selectionShown(UView& view)
{
    view.invalidate(view.getBounds());
    // The Edit menu's items follow the selection.
    if (UController* controller = UController::getController())
        controller->invalidateMenus(nullptr);
}

int16_t ScoreEditTools::toolIdForName(const char* className)
{
    const ScoreFrame::ToolRow* row = ScoreFrame::toolRowByClass(className);
    return row ? row->code : int16_t(kUnknown);
}

void ScoreEditTools::registerToolCommands()
{
    // A row without a key command of its own ("Tool ?") is not offered.
    std::vector<GKeyTableEntry> table;
    for (int32_t i = 0; i < ScoreFrame::kToolRows; ++i)
        if (const ScoreFrame::ToolRow& row = ScoreFrame::toolRows()[i]; ScoreFrame::hasKeyCommand(row)) {
            table.push_back({"Tool", row.command, UKeyCode()});
            table.push_back({"Tool", row.className, UKeyCode()});
        }
    GCommandManager::instance().registerKeyTable(table.data(), int32_t(table.size()));
}

const char* ScoreEditTools::toolName(int16_t id)
{
    const ScoreFrame::ToolRow* row = ScoreFrame::toolRowByCode(id);
    return row ? row->className : nullptr;
}

Voice* ScoreEditTools::staffAt(ScoreFrame& frame, const UPoint& where)
{
    Score* score = frame.getScore();
    Voice* staff = score ? score->staffAtY(where.y) : nullptr;
    return staff && staff->isVisible() ? staff : nullptr;
}

int32_t ScoreEditTools::tickAt(ScoreFrame& frame, Voice& staff, const UPoint& where)
{
    const int32_t tick = tickAtPixel(ScoreRef(&staff), &staff, where.x);
    if (tick == kScoreNoTime)
        return tick;
    const int32_t inside = std::clamp(tick, staff.time, std::max(staff.time, staff.end - 1));
    return std::clamp(frame.snapPosition(inside), staff.time, std::max(staff.time, staff.end - 1));
}

int32_t ScoreEditTools::pitchAtPoint(Voice& staff, const UPoint& where, int32_t tick)
{
    return pitchAt(&staff, int16_t(std::clamp(where.y, -32768, 32767)), tick, int16_t(modifiers()));
}

int32_t ScoreEditTools::insertLength(ScoreFrame& frame)
{
    ScStatusValues* status = frame.getView() ? frame.getView()->getStatusValues() : nullptr;
    const int32_t setting = status ? status->getInsertLengthValue()->getValue() : 0;
    const double length = setting != 0 ? PMidiLengthSnap::getSnapLength(setting) : ScoreFrame::getQuantizeTicks();
    return std::max<int32_t>(1, int32_t(length));
}

bool ScoreEditTools::deleteSelection(ScoreFrame& frame)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    std::vector<El*> selected;
    forEachNote(*score, [&](Note* note, Voice*) {
        if (note->isSelected())
            selected.push_back(note);
    });
    return deleteNotes(frame, selected);
}

namespace {

// The notes' events removed as one "Delete Event" command of the frame, not yet committed;
// false when none has an event.
bool addNoteRemovals(ScoreFrame& frame, const std::vector<El*>& notes)
{
    auto* macro = new MMacroCommand();
    int32_t removed = 0;
    std::set<const MEvent*> seen;
    for (El* note : notes) {
        ScEventRef* ref = note->getEventRef();
        if (!ref || !ref->getEvent() || !seen.insert(ref->getEvent()).second)
            continue;
        if (MRemoveCommand* remove = ref->makeRemoveCommand()) {
            macro->addCommand(remove);
            ++removed;
        }
    }
    if (removed == 0) {
        macro->release();
        return false;
    }
    frame.addCommand(macro, ScoreEditTools::kDeleteEvent);
    return true;
}

} // namespace

bool ScoreEditTools::deleteNotes(ScoreFrame& frame, const std::vector<El*>& notes)
{
    return addNoteRemovals(frame, notes) && frame.commitCommands();
}

bool ScoreEditTools::glueNote(ScoreFrame& frame, Note& note)
{
    Voice* staff = note.getStaff();
    ScEventRef* ref = note.getEventRef();
    MMidiNote* event = midiNoteOf(note);
    if (!staff || !ref || !event)
        return false;
    // The next note of the same pitch that starts an event of its own.
    Note* next = nullptr;
    for (El* e = note.next; e && !e->isListEnd() && !next; e = e->next)
        if (e->getKind() == kElNote && !isContinuationNote(e) && !e->isHidden()) {
            auto* candidate = static_cast<Note*>(e);
            MMidiNote* other = midiNoteOf(*candidate);
            if (other && other != event && other->getKey() == event->getKey() &&
                candidate->eventRef->getStartTicks() > ref->getStartTicks())
                next = candidate;
        }
    if (!next)
        return false;
    const int32_t start = ref->getStartTicks();
    const int32_t length = next->eventRef->getEndTicks() - start;
    MRemoveCommand* remove = next->eventRef->makeRemoveCommand();
    MCommand* size = ref->makeSizeCommand(length);
    if (!remove || !size) {
        if (remove)
            remove->release();
        if (size)
            size->release();
        return false;
    }
    frame.addCommand(remove, kDeleteEvent);
    frame.addCommand(size, kGlueNote);
    postNoteRange(frame, staff, start, start + length);
    return frame.commitCommands();
}

bool ScoreEditTools::cutNote(ScoreFrame& frame, Note& note)
{
    Voice* staff = note.getStaff();
    MMidiNote* event = midiNoteOf(note);
    if (!staff || !note.isContinuation() || !event || !nodeOf(note))
        return false;
    const int32_t s = note.eventRef->getStartTicks();
    const int32_t e = note.eventRef->getEndTicks();
    const int32_t t = note.time;
    if (t - s < 1 || e - t < 1)
        return false;
    MCommand* size = note.eventRef->makeSizeCommand(t - s);
    if (!size)
        return false;
    postNoteRange(frame, staff, s, e);
    // The later part becomes a note of its own with the event's velocity and channel.
    const ScEventRef inserted = Note::insertNoteEvent(*staff, &note, t, e - t, event->getKey(), false);
    if (!inserted.getEvent()) {
        size->release();
        frame.discardCommands();
        return false;
    }
    if (auto* copy = dynamic_cast<MMidiNote*>(inserted.getEvent()))
        copy->setSelected(false);
    frame.addCommand(size, kScissorNote);
    return frame.commitCommands();
}

bool ScoreEditTools::insertPositionAt(ScoreFrame& frame, const UPoint& where, InsertPosition& out, int32_t keptStaff)
{
    Score* score = frame.getScore();
    Voice* staff = nullptr;
    if (score && keptStaff >= 0) {
        staff = score->firstStaff;
        for (int32_t n = 0; staff && n < keptStaff; ++n)
            staff = staff->nextStaff;
    } else {
        staff = staffAt(frame, where);
    }
    if (!score || !staff || !staff->isVisible())
        return false;
    const int32_t tick = tickAt(frame, *staff, where);
    if (tick == kScoreNoTime || !staffPartAt(*staff, tick, false))
        return false;
    out.staff = staff;
    out.tick = tick;
    out.pitch = pitchAtPoint(*staff, where, tick);
    return true;
}

bool ScoreEditTools::showInsertPosition(ScoreFrame& frame, const UPoint& where, int32_t keptStaff)
{
    InsertPosition at;
    if (frame.currentTool() != kNote || !insertPositionAt(frame, where, at, keptStaff)) {
        frame.endNotePreview();
        return false;
    }
    return frame.showNotePreview(*at.staff, at.tick, at.pitch, where, keptStaff);
}

namespace {

bool insertNoteAtPosition(ScoreFrame& frame, const ScoreEditTools::InsertPosition& at)
{
    Score* score = frame.getScore();
    if (!score || !at.staff)
        return false;
    if (!(modifiers() & UKeyCode::kShift))
        score->deselectAll(false);
    score->setCurrentStaff(at.staff, false);
    const ScEventRef ref =
        Note::insertNoteEvent(*at.staff, nullptr, at.tick, ScoreEditTools::insertLength(frame), at.pitch, false);
    if (!ref.getEvent())
        return false;
    return frame.commitCommands();
}

} // namespace

bool ScoreEditTools::insertNoteAt(ScoreFrame& frame, const UPoint& press)
{
    // Held, the position display follows the mouse and the note goes where the button is let go.
    const UPoint where = frame.getView() ? ScoreDragTracking::followInsert(*frame.getView(), press) : press;
    InsertPosition at;
    return insertPositionAt(frame, where, at) && insertNoteAtPosition(frame, at);
}

bool ScoreEditTools::insertNoteAtMouse(UScoreView& view, const UPoint& where)
{
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    InsertPosition at;
    if (!score || !insertPositionAt(*frame, where, at))
        return false;
    // The press's staff holds the ghost, by its number: the score may be made anew while the
    // button is held.
    const int32_t kept = ScoreVoiceCommands::staffNumber(*score, at.staff);
    showInsertPosition(*frame, where);
    const UPoint mouse = ScoreDragTracking::followHeldPress(
        view, where, [frame, kept](const UPoint& p) { showInsertPosition(*frame, p, kept); });
    return insertPositionAt(*frame, mouse, at, kept) && insertNoteAtPosition(*frame, at);
}

bool ScoreEditTools::dragSelection(UScoreView& view, El* grabbed, const UPoint& from)
{
    ScoreFrame* frame = view.getScoreFrame();
    Voice* staff = grabbed ? grabbed->getStaff() : nullptr;
    UController* controller = UController::getController();
    if (!frame || !frame->getScore() || !staff || !controller)
        return false;
    const ScoreDragTracking::Release release = ScoreDragTracking::followDrag(view, *grabbed, from);
    const UPoint mouse = release.mouse;
    const uint32_t keys = release.keys;
    if (mouse.x == from.x && mouse.y == from.y)
        return false;
    // The grabbed note's new place decides the move of every selected note: the snapped
    // tick under the mouse against the one under the press, the line under the mouse
    // against the note's pitch. Shift keeps the direction that moved more.
    int32_t dx = mouse.x - from.x;
    int32_t dy = mouse.y - from.y;
    if (GSelectTool::isConstraintKey(keys))
        (std::abs(dx) < std::abs(dy) ? dx : dy) = 0;
    const UPoint to(from.x + dx, from.y + dy);
    // Dropped on another track's staff, the notes go into that track: the tick and the pitch
    // are those under the mouse there. A note that keeps to its staff (operation 7) goes
    // there only as a copy.
    const bool followsStaff = !grabbed->supports(7) || GSelectTool::isCopyKey(keys);
    Voice* target = followsStaff ? ScoreDragTracking::staffForAction(*frame->getScore(), to.y, grabbed) : nullptr;
    if (target && target->trackIndex != staff->trackIndex) {
        const int32_t fromTick = tickAt(*frame, *staff, from);
        const int32_t toTick = tickAt(*frame, *target, to);
        ScEventRef* ref = grabbed->getEventRef();
        if (fromTick == kScoreNoTime || toTick == kScoreNoTime || !ref || ref->getPitch() < 0)
            return false;
        const int32_t steps = pitchAtPoint(*target, to, toTick) - ref->getPitch();
        const bool placed =
            placeSelectionOn(*frame, *staff, *target, toTick - fromTick, steps, GSelectTool::isCopyKey(keys));
        selectionShown(view);
        return placed;
    }
    const int32_t fromTick = tickAt(*frame, *staff, from);
    const int32_t toTick = tickAt(*frame, *staff, to);
    const int32_t ticks = fromTick == kScoreNoTime || toTick == kScoreNoTime ? 0 : toTick - fromTick;
    ScEventRef* ref = grabbed->getEventRef();
    const int32_t pitch = ref ? ref->getPitch() : -1;
    const int32_t steps = dy == 0 || pitch < 0 ? 0 : pitchAtPoint(*staff, to, grabbed->time) - pitch;
    // With the program's copy keys the notes stay and copies go where they were dragged.
    if (GSelectTool::isCopyKey(keys)) {
        const bool copied = copySelection(*frame, ticks, steps);
        selectionShown(view);
        return copied;
    }
    return frame->moveSelection(ticks, steps, kMoveEvent);
}

bool ScoreEditTools::erase(UScoreView& view, const UPoint& where)
{
    ScoreFrame* frame = view.getScoreFrame();
    UController* controller = UController::getController();
    if (!frame || !frame->getScore())
        return false;
    // The notes and marks the held eraser passes over go at the release, one undo step;
    // elements selected before and not touched stay.
    std::vector<El*> notes, marks;
    UPoint mouse = where;
    // The point of the release counts too: the last move may come with it.
    for (bool first = true, held = true; held; first = false) {
        held = buttonDown();
        if (!first) {
            if (held && !controller->processUpdates())
                continue;
            view.getMousePosition(mouse);
        }
        El* hit = findHit(view, mouse);
        if (!hit || hit->getKind() == kElVoice)
            continue;
        std::vector<El*>& erased = isNote(hit) ? notes : marks;
        if (std::find(erased.begin(), erased.end(), hit) == erased.end())
            erased.push_back(hit);
    }
    bool any = false;
    ScoreAction action;
    action.score = frame->getScore();
    action.modifiers = int16_t(modifiers());
    for (El* mark : marks) {
        action.staff = mark->getStaff();
        any = action.deleteElement(mark, true) || any;
    }
    any = addNoteRemovals(*frame, notes) || any;
    if (!any) {
        frame->discardCommands();
        return false;
    }
    return frame->commitCommands();
}

namespace {

// Copies of the selected notes by ticks and steps, each into `target(staff)`; with `remove`
// the originals' events go in the same step.
template <typename Target>
bool placeSelected(ScoreFrame& frame, int32_t ticks, int32_t steps, Target target, bool remove)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    struct Copy {
        Voice* staff;
        Voice* onto;
        Note* note;
        int32_t start, length, pitch;
    };
    std::vector<Copy> copies;
    std::set<const MEvent*> seen;
    forEachNote(*score, [&](Note* note, Voice* staff) {
        MMidiNote* event = note->isSelected() ? midiNoteOf(*note) : nullptr;
        Voice* onto = event ? target(staff) : nullptr;
        if (onto && seen.insert(event).second)
            copies.push_back({staff, onto, note, std::max(0, note->eventRef->getStartTicks() + ticks),
                              note->eventRef->getEndTicks() - note->eventRef->getStartTicks(),
                              std::clamp(int32_t(event->getKey()) + steps, 0, 127)});
    });
    auto* removals = remove ? new MMacroCommand() : nullptr;
    int32_t made = 0;
    for (const Copy& c : copies)
        if (Note::insertNoteEvent(*c.onto, c.note, c.start, c.length, c.pitch, false).getEvent()) {
            ++made;
            if (MRemoveCommand* gone = removals ? c.note->eventRef->makeRemoveCommand() : nullptr)
                removals->addCommand(gone);
        }
    if (made == 0) {
        if (removals)
            removals->release();
        frame.discardCommands();
        return false;
    }
    // The copies, selected as they are made, take over the selection.
    for (const Copy& c : copies)
        score->setSelected(c.note, c.staff, false);
    if (removals)
        frame.addCommand(removals, ScoreEditTools::kMoveEvent);
    return frame.commitCommands();
}

} // namespace

bool ScoreEditTools::copySelection(ScoreFrame& frame, int32_t ticks, int32_t steps)
{
    return placeSelected(frame, ticks, steps, [](Voice* staff) { return staff; }, false);
}

bool ScoreEditTools::placeSelectionOn(ScoreFrame& frame, const Voice& from, Voice& to, int32_t ticks, int32_t steps,
                                      bool keep)
{
    return placeSelected(
        frame, ticks, steps, [&](Voice* staff) { return correspondingHeader(staff, &from, &to); }, !keep);
}

El* ScoreEditTools::findHit(UScoreView& view, const UPoint& where)
{
    if (El* note = view.noteAt(where))
        return note;
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff) {
        if (!staff->isVisible())
            continue;
        ScoreAction action;
        ScoreSymbolInsert::setupAt(action, *score, *staff, 6, where, int16_t(modifiers()));
        // The selected marks first, so that of two that overlap the one the user works on
        // is taken.
        for (const bool selectedOnly : {true, false})
            for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
                if (isMark(e) && (!selectedOnly || e->isSelected()))
                    if (El* hit = e->hitTest(action); hit && hit != staff)
                        return hit;
        // The header answers only in its area left of the staff.
        if (staff->handleAction(action) == reinterpret_cast<intptr_t>(staff))
            return staff;
    }
    return nullptr;
}

ScPoint ScoreEditTools::dragDelta(El& grabbed, Voice& staff, const UPoint& from, const UPoint& to, bool constrain,
                                  bool spacing)
{
    int32_t dx = to.x - from.x;
    int32_t dy = to.y - from.y;
    if (constrain)
        (std::abs(dx) < std::abs(dy) ? dx : dy) = 0;
    // 1 keeps the element's height, 2 its x; a voice-bound mark moved stays at its note (a
    // spacing drag is the element's own to limit).
    const uint16_t axis = grabbed.isVoiceBound() && !spacing ? uint16_t(2) : grabbed.supports(10);
    if (axis == 1)
        dy = 0;
    else if (axis == 2)
        dx = 0;
    return {staff.deviceToStaffX(from.x + dx) - staff.deviceToStaffX(from.x),
            staff.deviceToStaffY(from.y + dy) - staff.deviceToStaffY(from.y)};
}

bool ScoreEditTools::isSpacingDrag(ScoreFrame& frame, El& grabbed)
{
    return frame.currentTool() == kSpacer || grabbed.supports(14) != 0;
}

bool ScoreEditTools::dragElements(UScoreView& view, El* grabbed, const UPoint& from)
{
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    Voice* staff = grabbed ? grabbed->getStaff() : nullptr;
    UController* controller = UController::getController();
    if (!score || !staff || !controller)
        return false;
    const bool spacing = isSpacingDrag(*frame, *grabbed);
    if (isNote(grabbed) && !spacing)
        return dragSelection(view, grabbed, from);
    const bool pageMode = (frame->viewFlags & ScoreFrameState::kPageMode) != 0;
    const bool refuses = grabbed->supports(pageMode ? 2 : 3) != 0;
    if (refuses) {
        while (controller->stillDown())
            controller->processUpdates();
        return false;
    }
    const ScoreDragTracking::Release release = ScoreDragTracking::followDrag(view, *grabbed, from);
    const UPoint mouse = release.mouse;
    const uint32_t keys = release.keys;
    const ScPoint delta = dragDelta(*grabbed, *staff, from, mouse, GSelectTool::isConstraintKey(keys), spacing);
    if (delta == ScPoint{})
        return false;
    // Every selected mark takes the move (a spacing drag goes to the selected notes too); the
    // elements name their own commands. The spacers' marks of a spacing drag are cleared
    // before and after it.
    SpacerResetVisitor resetSpacers(score);
    if (spacing) {
        traverse(*score, resetSpacers);
        // A brace dragged to a new default distance changes the layout: the frame hears it,
        // and its undo, and lays the lines out anew.
        frame->watchLayout(score->layout.layout);
    }
    std::vector<El*> moving;
    for (Voice* s = score->firstStaff; s; s = s->nextStaff)
        for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
            if ((isMark(e) || (spacing && isNote(e) && !e->isHidden())) && e->isSelected())
                moving.push_back(e);
    if (std::find(moving.begin(), moving.end(), grabbed) == moving.end())
        moving.push_back(grabbed);
    // With the copy keys each mark that can be copied makes a copy where it was dragged to
    // (from its own place, which the copy reads as the action's staff point).
    const bool copy = GSelectTool::isCopyKey(keys);
    ScoreAction action;
    ScoreSymbolInsert::setupAt(action, *score, *staff, kMoveCode, mouse, int16_t(keys));
    action.moveDelta = delta;
    for (El* e : moving) {
        action.staff = e->getStaff();
        action.element = ScElementRef::of(e);
        action.code = spacing ? kSpacingCode : copy && !e->supports(17) ? kCopyCode : kMoveCode;
        if (action.code == kCopyCode)
            action.staffPoint = {int32_t(e->x), int32_t(e->y)};
        e->handleAction(action);
        if (action.code == kCopyCode)
            score->setSelected(e, e->getStaff(), false);
    }
    if (spacing)
        traverse(*score, resetSpacers);
    const bool moved = frame->commitCommands();
    selectionShown(view);
    return moved;
}

bool ScoreEditTools::dragHandle(UScoreView& view, El& grabbed, const UPoint& from)
{
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    Voice* staff = grabbed.getStaff();
    if (!score || !staff || isNote(&grabbed))
        return false;
    const uint32_t keys = modifiers();
    ScoreAction action;
    ScoreSymbolInsert::setupAt(action, *score, *staff, GSelectTool::isCopyKey(keys) ? kHandleCopyCode : kHandleCode,
                               from, int16_t(keys));
    action.element = ScElementRef::of(&grabbed);
    if (grabbed.handleAction(action) == 0)
        return false;
    frame->commitCommands();
    selectionShown(view);
    return true;
}

bool ScoreEditTools::eraseElement(ScoreFrame& frame, El& element)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    ScoreAction action;
    action.score = score;
    action.staff = element.getStaff();
    action.modifiers = int16_t(modifiers());
    if (!action.deleteElement(&element, true)) {
        frame.discardCommands();
        return false;
    }
    return frame.commitCommands();
}

bool ScoreEditTools::click(UScoreView& view, const UPoint& where)
{
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    if (!score)
        return false;
    // What an earlier drag left moving is not (a moving element refuses to be deleted).
    ClearMovingVisitor clearMoving(score);
    traverse(*score, clearMoving);
    const int16_t tool = frame->currentTool();
    const uint32_t keys = modifiers();
    if (tool == kNote || tool == kRest) {
        if (tool == kNote && (keys & 0xF) == UKeyCode::kOption)
            return false;
        insertNoteAtMouse(view, where);
        return true;
    }
    if (tool == kText)
        return ScoreSymbolInsert::click(view, where);
    El* hit = findHit(view, where);
    const bool header = hit && hit->getKind() == kElVoice;
    const bool shift = (keys & UKeyCode::kShift) != 0;
    if (!hit && !shift) {
        score->deselectAll(false);
        selectionShown(view);
    }
    switch (tool) {
    case kSelect:
    case kSpacer:
        break;
    case kErase:
        // Off the notes and marks the eraser draws a selection band as the select tool does.
        if (hit && !header)
            erase(view, where);
        else if (hit)
            return true;
        else
            selectionBand(view, where);
        return true;
    case kGlue:
        if (isNote(hit))
            glueNote(*frame, *static_cast<Note*>(hit));
        return true;
    case kSplit:
        if (isNote(hit))
            cutNote(*frame, *static_cast<Note*>(hit));
        return true;
    case kElementMenu:
        // The element's own menu (a staff's preset menu) at the press.
        if (hit && hit->supports(11)) {
            score->setSelected(hit, hit->getStaff(), true);
            ScoreAction action;
            ScoreSymbolInsert::setupAt(action, *score, *hit->getStaff(), kElementMenuCode, where, int16_t(keys));
            frame->flags2 |= ScoreFrameState::kStaffChanged;
            hit->handleAction(action);
        }
        return true;
    case kSpeaker:
        // The play tool sounds the note under it, whatever the feedback switch says, and
        // leaves the selection as it is.
        if (hit)
            view.playNote(hit);
        return false;
    case 9:
    case 13:
    case kLine:
        return false;
    default:
        return true;
    }
    if (!hit) {
        if (keys & UKeyCode::kOption)
            insertNoteAt(*frame, where);
        else
            selectionBand(view, where);
        return true;
    }
    UController* controller = UController::getController();
    // A header becomes the current staff; its double-click opens the staff's settings.
    if (header) {
        score->setCurrentStaff(static_cast<Voice*>(hit), false);
        if (!leavesClickSquare(view, where) && controller && controller->isDoubleClick())
            editElement(*frame, *hit);
        selectionShown(view);
        return true;
    }
    // An element not yet selected is selected (alone without Shift) and dragged while the
    // button is held; a selected one is dragged, and a Shift+click that does not drag
    // deselects it.
    const bool wasSelected = hit->isSelected();
    if (!wasSelected) {
        if (!shift)
            score->deselectAll(false);
        ScoreAction press;
        ScoreSymbolInsert::setupAt(press, *score, *hit->getStaff(), kClickCode, where, int16_t(keys));
        press.element = ScElementRef::of(hit);
        if (const intptr_t taken = hit->handleAction(press); taken != 0 && taken != -1) {
            selectionShown(view);
            return true;
        }
        score->setSelected(hit, hit->getStaff(), true);
        selectionShown(view);
        view.noteClicked(hit);
    }
    // The press drags once the mouse leaves the click square; released before that, it may be
    // the first of a double-click.
    bool drags = leavesClickSquare(view, where);
    if (!drags && controller && controller->isDoubleClick()) {
        if (shift && isNote(hit))
            selectSamePitchFrom(*frame, *hit);
        else if (shift)
            selectSameKindFrom(*frame, *hit);
        else
            editElement(*frame, *hit);
        selectionShown(view);
        return true;
    }
    // A Shift press on a selected note drags only when held a moment.
    if (drags && wasSelected && shift)
        drags = heldFor(kShiftHold);
    if (drags && dragHandle(view, *hit, where))
        return true;
    const bool moved = drags && dragElements(view, hit, where);
    if (!moved && wasSelected && shift) {
        score->setSelected(hit, hit->getStaff(), false);
        selectionShown(view);
    }
    return true;
}

bool ScoreEditTools::leavesClickSquare(UScoreView& view, const UPoint& where)
{
    UController* controller = UController::getController();
    if (!controller)
        return false;
    UPoint mouse = where;
    while (controller->stillDown()) {
        controller->processUpdates();
        view.getMousePosition(mouse);
        if (std::abs(mouse.x - where.x) > kClickSlop || std::abs(mouse.y - where.y) > kClickSlop)
            return true;
    }
    return false;
}

bool ScoreEditTools::heldFor(int32_t ms)
{
    UController* controller = UController::getController();
    if (!controller)
        return false;
    const int32_t start = UController::getMilliseconds();
    while (controller->stillDown() && UController::getMilliseconds() - start < ms)
        controller->processUpdates();
    return controller->stillDown() != 0;
}

bool ScoreEditTools::toggleInRect(Score& score, const URect& band)
{
    std::vector<El*> inside;
    forEachNote(score, [&](Note* note, Voice*) {
        if (const URect head = UScoreView::noteRect(note); !head.isEmpty() && head.overlaps(band))
            inside.push_back(note);
    });
    // The marks the band meets, each asked on its own staff as a click there would ask it.
    ScoreAction action;
    action.score = &score;
    action.code = 6;
    action.modifiers = int16_t(modifiers());
    action.hitRect = {band.left, band.top, std::max(band.right, band.left + 1), std::max(band.bottom, band.top + 1)};
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        if (!staff->isVisible())
            continue;
        action.staff = staff;
        action.staffHitRect = staff->rectToStaff(action.hitRect);
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (isMark(e) && e->hitTest(action) == e)
                inside.push_back(e);
    }
    for (El* e : inside)
        score.setSelected(e, e->getStaff(), !e->isSelected());
    return !inside.empty();
}

bool ScoreEditTools::selectionBand(UScoreView& view, const UPoint& from)
{
    ScoreFrame* frame = view.getScoreFrame();
    Score* score = frame ? frame->getScore() : nullptr;
    UController* controller = UController::getController();
    if (!score || !controller)
        return false;
    if (!heldFor(kBandHold)) {
        if (Voice* staff = staffAt(*frame, from))
            score->setCurrentStaff(staff, false);
        return false;
    }
    int16_t& dragState = ScoreTransform::state().dragState;
    dragState = kBandDragState;
    auto* band = new URubberBand(&view, URect(from.x, from.y, from.x, from.y), from,
                                 int16_t(URubberBand::kRight | URubberBand::kBottom | URubberBand::kSwapEdges));
    UPoint mouse = from;
    while (controller->stillDown()) {
        if (!controller->processUpdates())
            continue;
        view.getMousePosition(mouse);
        band->trackTo(mouse);
        if (Voice* staff = staffAt(*frame, mouse))
            score->setCurrentStaff(staff, false);
    }
    view.getMousePosition(mouse);
    band->trackTo(mouse);
    band->erase();
    URect rect;
    band->getRect(rect);
    band->release();
    dragState = 0;
    toggleInRect(*score, rect);
    selectionShown(view);
    return true;
}

bool ScoreEditTools::selectSamePitchFrom(ScoreFrame& frame, El& element)
{
    Score* score = frame.getScore();
    Voice* staff = element.getStaff();
    ScEventRef* ref = element.getEventRef();
    auto* event = ref ? dynamic_cast<MMidiNote*>(ref->getEvent()) : nullptr;
    if (!score || !staff || !event)
        return false;
    const int32_t from = ref->getStartTicks();
    forEachNote(*score, [&](Note* note, Voice* shownOn) {
        MMidiNote* other = note->getEventRef() ? midiNoteOf(*note) : nullptr;
        if (other && shownOn->trackIndex == staff->trackIndex && other->getKey() == event->getKey() &&
            note->eventRef->getStartTicks() >= from)
            score->setSelected(note, shownOn, true);
    });
    return true;
}

bool ScoreEditTools::selectSameKindFrom(ScoreFrame& frame, El& element)
{
    Score* score = frame.getScore();
    Voice* staff = element.getStaff();
    if (!score || !staff || !element.getEventRef())
        return false;
    const int16_t kind = element.getKind();
    for (Voice* s = score->firstStaff; s; s = s->nextStaff)
        if (s->trackIndex == staff->trackIndex)
            for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
                if (e->getKind() == kind && e->getEventRef() && !e->isHidden() && e->time >= element.time)
                    score->setSelected(e, s, true);
    return true;
}

bool ScoreEditTools::editElement(ScoreFrame& frame, El& element)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    if (!element.supports(0))
        return false;
    ScoreAction action;
    action.score = score;
    action.code = kEditCode;
    action.staff = element.getStaff();
    action.modifiers = int16_t(modifiers());
    score->setEditObject(action, nullptr);
    return element.handleAction(action) != 0;
}

} // namespace lumetra
