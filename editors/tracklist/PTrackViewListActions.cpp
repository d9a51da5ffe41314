// The track view list's messages and the dispatch of the project window's actions.

#include "editors/tracklist/PTrackViewList.h"

#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/MEditorConstructor.h"
#include "editors/timeview/PColorController.h"
#include "ui/draw/UColorSet.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"
#include "model/MModelServices.h"
#include "model/MProjectActionInterpreter.h"
#include "model/MRoot.h"
#include "project/model/PTrackList.h"
#include "transport/TTime.h"

#include <algorithm>

namespace lumetra {

namespace {

using EditCall = int32_t (*)(PTrackViewList&, GAction*, bool);

// Pairs an action name with the call that answers it. The lambdas in the tables capture nothing,
// so they convert to plain function pointers. The final bool is the query flag: true asks whether
// the edit is possible, false carries it out.
struct EditEntry {
    const char* name;
    EditCall call;
};

// Tried in this order for every selection kind.
const EditEntry kCommonEdits[] = {
    {"Select All", [](PTrackViewList& l, GAction* a, bool q) { return l.selectAll(a, q); }},
    {"Open", [](PTrackViewList& l, GAction* a, bool q) { return l.openObjects(a, q); }},
    {"Select None", [](PTrackViewList& l, GAction* a, bool q) { return l.selectNone(a, q); }},
    {"Select in Loop", [](PTrackViewList& l, GAction* a, bool q) { return l.selectInLoop(a, q); }},
    {"Select All on Tracks", [](PTrackViewList& l, GAction* a, bool q) { return l.selectAllOnTracks(a, q); }},
    {"Paste", [](PTrackViewList& l, GAction* a, bool q) { return l.pasteObjects(a, q, 0, 0); }},
    {"Paste Time", [](PTrackViewList& l, GAction* a, bool q) { return l.pasteObjects(a, q, 1, 0); }},
    {"Paste at Origin", [](PTrackViewList& l, GAction* a, bool q) { return l.pasteObjects(a, q, 0, 1); }},
    {"Paste Time at Origin", [](PTrackViewList& l, GAction* a, bool q) { return l.pasteObjects(a, q, 1, 1); }},
    {"Split", [](PTrackViewList& l, GAction* a, bool q) { return l.splitObjects(a, q); }},
    {"Glue", [](PTrackViewList& l, GAction* a, bool q) { return l.glueObjects(a, q); }},
    {"Insert", [](PTrackViewList& l, GAction* a, bool q) { return l.insertObjects(a, q); }},
    {"Mute Objects",
     [](PTrackViewList& l, GAction* a, bool q) { return l.muteObjects(a, MEditContextHolder::kMute, q); }},
    {"Unmute Objects",
     [](PTrackViewList& l, GAction* a, bool q) { return l.muteObjects(a, MEditContextHolder::kUnmute, q); }},
    {"Mute/Unmute Objects",
     [](PTrackViewList& l, GAction* a, bool q) { return l.muteObjects(a, MEditContextHolder::kToggleMute, q); }},
    {"Group", [](PTrackViewList& l, GAction* a, bool q) { return l.groupObjects(a, q, true); }},
    {"Ungroup", [](PTrackViewList& l, GAction* a, bool q) { return l.groupObjects(a, q, false); }},
    {"Lock", [](PTrackViewList& l, GAction* a, bool q) { return l.lockObjects(a, q, true); }},
    {"Unlock", [](PTrackViewList& l, GAction* a, bool q) { return l.lockObjects(a, q, false); }},
    {"Split At Cursor", [](PTrackViewList& l, GAction* a, bool q) { return l.splitAtCursor(a, q); }},
    {"Split Loop", [](PTrackViewList& l, GAction* a, bool q) { return l.splitLoop(a, q); }},
    {"Fill Loop", [](PTrackViewList& l, GAction* a, bool q) { return l.fillLoop(a, q); }},
    {"Delete Time", [](PTrackViewList& l, GAction* a, bool q) { return l.deleteTime(a, q); }},
    {"Insert Silence", [](PTrackViewList& l, GAction* a, bool q) { return l.insertSilence(a, q); }},
};

// Just the presence of the attribute counts here; its value is left to the method that receives
// the action.
bool hasDestination(GAction* action) { return action->getAttribute("Destination") != nullptr; }

// Looked up when the selection is a PRangeSelection. Several names, such as "Move" and "Copy",
// also stand in kObjectEdits but lead to other methods there, so a name that should work for both
// kinds of selection needs an entry in both tables.
const EditEntry kRangeEdits[] = {
    {"Move", [](PTrackViewList& l, GAction* a, bool q) { return l.rangeMove(a, q); }},
    {"Duplicate",
     [](PTrackViewList& l, GAction* a, bool q) { return hasDestination(a) ? l.rangeMove(a, q) : l.rangeDuplicate(a, q); }},
    {"Delete", [](PTrackViewList& l, GAction* a, bool q) { return l.rangeDelete(a, q); }},
    {"Cut", [](PTrackViewList& l, GAction* a, bool q) { return l.rangeCut(a, q); }},
    {"Cut Time", [](PTrackViewList& l, GAction* a, bool q) { return l.rangeCutTime(a, q); }},
    {"Copy", [](PTrackViewList& l, GAction* a, bool q) { return l.rangeCopy(a, q); }},
    {"Repeat", [](PTrackViewList& l, GAction* a, bool q) { return l.rangeRepeat(a, q); }},
    {"Split Range", [](PTrackViewList& l, GAction* a, bool q) { return l.splitRange(a, q); }},
    {"Crop Range", [](PTrackViewList& l, GAction* a, bool q) { return l.cropRange(a, q); }},
};

// Looked up when the selection is of kind kKindList. "Size" and "Move to Front", for example, have
// no counterpart for ranges, so with a range selected they pass on to the later stages of
// answerEdit.
const EditEntry kObjectEdits[] = {
    {"Move", [](PTrackViewList& l, GAction* a, bool q) { return l.moveObjects(a, q); }},
    {"Duplicate",
     [](PTrackViewList& l, GAction* a, bool q) {
         // A duplicate with a destination is handled as a move. The action goes along unchanged,
         // so moveObjects still sees the name "Duplicate" and can tell the two apart by it.
         return hasDestination(a) ? l.moveObjects(a, q) : l.duplicateObjects(a, q);
     }},
    {"Move to Cursor", [](PTrackViewList& l, GAction* a, bool q) { return l.moveObjectsToCursor(a, q); }},
    {"Size", [](PTrackViewList& l, GAction* a, bool q) { return l.sizeObjects(a, q); }},
    {"Delete", [](PTrackViewList& l, GAction* a, bool q) { return l.deleteObjects(a, q); }},
    {"AddToOpenEditor", [](PTrackViewList& l, GAction* a, bool q) { return l.addToOpenEditor(a, q); }},
    {"Cut", [](PTrackViewList& l, GAction* a, bool q) { return l.cutObjects(a, q); }},
    {"Copy", [](PTrackViewList& l, GAction* a, bool q) { return l.copyObjectsToClipboard(a, q); }},
    {"To Real Copy", [](PTrackViewList& l, GAction* a, bool q) { return l.makeRealCopies(a, q); }},
    {"Repeat", [](PTrackViewList& l, GAction* a, bool q) { return l.repeatObjects(a, q); }},
    {"Move to Front", [](PTrackViewList& l, GAction* a, bool q) { return l.orderObjects(a, q, true); }},
    {"Move to Back", [](PTrackViewList& l, GAction* a, bool q) { return l.orderObjects(a, q, false); }},
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a separate
// count. The result points into a static table and stays valid for the whole run.
template <size_t N>
const EditEntry* findEdit(const EditEntry (&table)[N], const CmStr& name)
{
    // The first match wins, so a second entry with the same name in one table would never be
    // reached.
    for (const EditEntry& entry : table)
        if (name.compare(entry.name) == 0)
            return &entry;
    // Null tells answerEdit to go on to its next stage; it is not a refusal.
    return nullptr;
}

bool isCategory(GAction* action, const char* category) { return action->getCategory().compare(category) == 0; }
bool isName(GAction* action, const char* name) { return action->getName().compare(name) == 0; }

// The Audio menu's categories, which the audio events' operations carry out over the
// list's selection.
bool isAudioFunction(GAction* action)
{
    return isCategory(action, "Audio") || isCategory(action, "Process") || isCategory(action, "Process Plugin") ||
           isCategory(action, "Analyze");
}

} // namespace

int32_t PTrackViewList::base(FMessage* message) { return offerMessageTo(message); }

// Turns the base class's bool result back into the integer scale used in this class: 0 for not
// handled, -1 for a refusal, positive values for handled.
int32_t PTrackViewList::offerMessageTo(FMessage* message)
{
    // The time view base's integer answer as it wrote it: a refusal (-1) stays one.
    int32_t answer = 0;
    // Takes whatever answer the message already carries before the base class runs, so that the
    // second take below reads what this dispatch wrote and not an earlier handler's result.
    takeMessageAnswer(message, answer);
    const bool handled = MTimeView::handleMessage(message);
    // If the base class wrote no integer, its bool stands in: true becomes 1 and false becomes 0.
    return takeMessageAnswer(message, answer) ? answer : (handled ? 1 : 0);
}

// The integer answer is stored on the message because the bool cannot carry it: -1, 1 and 2 all
// come back as true. A caller that must tell a refusal from a success has to read the stored
// answer.
bool PTrackViewList::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    const int32_t result = answerMessage(message);
    setMessageAnswer(message, result);
    return result != 0;
}

// Handles the messages known by name first, then unwraps perform and query messages into an action
// for answerAction. Whatever is not recognised goes to the base class.
int32_t PTrackViewList::answerMessage(FMessage* message)
{
    PTrackList* list = getTrackList();
    if (message->is("Select Objects")) {
        CmObject* objects = message->getObject("List");
        // The comma expression selects the objects and then yields 1. A message without a list is
        // refused with -1.
        return objects ? (selectObjects(objects), 1) : -1;
    }
    if (message->is("Record Snap")) {
        CmObject* time = message->getObject("Time");
        if (!time || !time->isA("TTime"))
            return -1;
        // The sender's own TTime is snapped in place, so the result is read back from the object
        // that was passed in. Without a time scale the time stays as it was and the answer is
        // still 1.
        if (PTimeScale* scale = getTimeScale())
            scale->snapToSnapValue(*static_cast<TTime*>(time), message->getInt("Mode"));
        return 1;
    }
    // Activation takes the locators and the deactivation below drops them, so the two branches
    // must stay a pair. Both answer 2.
    if (message->is("Project Activate")) {
        takeLocators();
        return 2;
    }
    if (message->is("Project Deactivate")) {
        dropLocators();
        return 2;
    }
    if (message->is("Get Object Times")) {
        CmObject* object = message->getObject("Object");
        if (!object || !object->isA("MEvent"))
            return 0;
        PTrackView* view = trackViewOf(object);
        return view ? offerMessage(view, message) : 0;
    }
    if (message->is("Selection Changed")) {
        // Changes that the list started itself are left out, so its own selecting does not set off
        // another automatic selection. Changes in another model are ignored here too, but the base
        // class still gets the message in both cases.
        if (message->getObject("Model") == currentRoot() && message->getObject("Initiator") != this)
            autoSelectAt(getCursorX(), false);
        return base(message);
    }
    if (message->is("Zoom Vertical"))
        return list ? offerMessage(list, message) : 0;
    if (message->is("Prepare Move"))
        return 1;
    // Past this point the message must be a perform or a query that carries a GAction. The type
    // check below has to come before the cast.
    if (!message->isID(kPerform) && !message->isID(kQuery))
        return base(message);
    CmObject* object = message->getObject("Action");
    if (!object || !object->isA("GAction"))
        return base(message);
    return answerAction(static_cast<GAction*>(object), message->isID(kQuery), message);
}

// Offers the action to one stage after another, and the first non-zero answer ends the search. A
// "MIDI" action, for example, goes to the track operations, then to the project's interpreters,
// and last to fallThrough, since no category branch below takes it.
int32_t PTrackViewList::answerAction(GAction* action, bool query, FMessage* message)
{
    // These two categories go straight to the base class, so neither track operations nor
    // interpreters get to see them from here.
    if (isCategory(action, "Range") || isCategory(action, "Transport"))
        return base(message);
    // The MIDI functions work on the selected parts through the MIDI tracks' operations.
    if (isAudioFunction(action) || isCategory(action, "MIDI"))
        if (const int32_t answer = offerToTrackOperations(action, message); answer != 0)
            return answer;
    // Then the project's action interpreters ("Merge Midi" and the like).
    if (const int32_t answer = projectActionInterpretersAsk(this, action, query); answer != 0)
        return answer;
    if (isCategory(action, "Edit"))
        return answerEdit(action, query, message);
    if (isCategory(action, "Color")) {
        // The set is compared by identity, not by content. The attribute is tested for null first
        // because two null pointers would compare equal and make an action without a set look like
        // a match.
        if (isName(action, "Apply") && action->getAttribute("ColorSet") &&
            action->getAttribute("ColorSet") == static_cast<CmObject*>(PColorController::getEventColors(currentRoot()))) {
            // Applied when performed; the answer is the fall-through's either way.
            if (!query)
                colorizeSelection(action);
            return fallThrough(action, query, message);
        }
        return fallThrough(action, query, message);
    }
    if (isCategory(action, "Nudge")) {
        GSelection* selection = getSelection();
        if (!selection)
            return -1;
        // Any kind of selection other than a range is nudged as objects.
        if (selection->getKind() != PRangeSelection::kKind)
            return nudgeObjects(action, query);
        CmObject* snapper = getSnapper();
        // Without a PSnapper the mode becomes -1, which matches none of the three modes tested
        // below, so the nudge goes to the base class.
        const int32_t mode = snapper && snapper->isA("PSnapper") ? static_cast<PSnapper*>(snapper)->getMode() : -1;
        // A range is nudged to events when both the mode and the direction fit; with mode 1,
        // "Left" goes to nudgeRangeToEvents while any name besides "Left" and "Right" goes to the
        // base class.
        if ((mode == 1 || mode == 5 || mode == 6) && (isName(action, "Left") || isName(action, "Right")))
            return nudgeRangeToEvents(action, query);
        return base(message);
    }
    if (isCategory(action, "Navigate")) {
        GSelection* selection = getSelection();
        if (selection && selection->getKind() == PRangeSelection::kKind)
            return base(message);
        navigate(action->getName());
        return 1;
    }
    return fallThrough(action, query, message);
}

// Lets "Delete" remove a track when nothing is selected. The separate handled flag is what the
// caller goes by: while it is false, the 0 returned means that the rule does not apply, not that
// the delete failed. The caller must have checked that there is a selection object.
int32_t PTrackViewList::removeTrackRule(GAction* action, bool query, bool& handled)
{
    handled = false;
    GSelection* selection = getSelection();
    // A query must not remove anything, so it is left to the normal delete entry. An action that
    // names its own "Object" is left alone as well, even when the selection is empty.
    if (query || !selection->isEmpty() || action->getAttribute("Object"))
        return 0;
    handled = true;
    if (GCommand* command = GCommandManager::instance().findCommand("Project", "Remove Track"))
        command->execute(0);
    return 1;
}

// Works from the specific to the general: track switches, common table, table for the selection
// kind, editor names, base class, fallThrough. A table entry's answer is final even when it is 0,
// whereas the later stages pass a 0 on.
int32_t PTrackViewList::answerEdit(GAction* action, bool query, FMessage* message)
{
    const CmStr& name = action->getName();
    // These three are sent to the track list before the selection is looked at, so they also work
    // when there is no selection object.
    if (isName(action, "Solo") || isName(action, "Mute") || isName(action, "Record Enable")) {
        PTrackList* list = getTrackList();
        return list ? offerMessage(list, message) : 0;
    }
    GSelection* selection = getSelection();
    if (!selection)
        return -1;
    if (const EditEntry* entry = findEdit(kCommonEdits, name))
        return entry->call(*this, action, query);
    const int32_t kind = selection->getKind();
    // A selection of some other kind skips both tables and goes on to the editor names.
    if (kind == PRangeSelection::kKind || kind == GSelection::kKindList) {
        if (isName(action, "Delete")) {
            bool handled = false;
            const int32_t answer = removeTrackRule(action, query, handled);
            if (handled)
                return answer;
        }
        // The kind is known to be one of two here, so anything that is not a range uses the object
        // table.
        const EditEntry* entry =
            kind == PRangeSelection::kKind ? findEdit(kRangeEdits, name) : findEdit(kObjectEdits, name);
        if (entry)
            return entry->call(*this, action, query);
    }
    // An action naming a registered editor opens it through the operations of the parts'
    // track kind.
    if (MEditorConstructor::namesEditor(name.text()))
        if (const int32_t answer = offerToTrackOperations(action, message); answer != 0)
            return answer;
    if (const int32_t answer = base(message); answer != 0)
        return answer;
    return fallThrough(action, query, message);
}

// Last stage for actions that no earlier one took. It tries performHolderAction, then the rows,
// then the base class. A query passes the original message from row to row; a perform gathers
// copies of the action and runs them together.
int32_t PTrackViewList::fallThrough(GAction* action, bool query, FMessage* message)
{
    if (const int32_t answer = performHolderAction(action, query); answer != 0)
        return answer;
    if (views_.empty())
        return base(message);
    GSelection* selection = getSelection();
    // Stays null for other kinds of selection and for none at all; the whole list of rows is then
    // offered the action.
    PRangeSelection* range = selection && selection->getKind() == PRangeSelection::kKind
                                 ? static_cast<PRangeSelection*>(selection)
                                 : nullptr;
    int32_t first = 0;
    int32_t last = int32_t(views_.size()) - 1;
    if (range) {
        // Start and end may coincide without the range counting as empty. Such a range marks a
        // single position, and playing it toggles the transport: stop when running, otherwise
        // start from that position.
        if (range->getStart().isEqual(range->getEnd()) && !range->isEmptyRange() &&
            isName(action, "Play Selection Range")) {
            if (query)
                return 1;
            if (MTransportDeviceHook* transport = MModelServices::instance().transportDevice) {
                if (transport->isRunning()) {
                    transport->stop();
                } else {
                    // The position has to be set before the start, or playback would begin
                    // wherever the transport stood.
                    transport->locate(range->getStart());
                    transport->start();
                }
            }
            return 1;
        }
        // Clamps the range's tracks to the existing rows. With 4 rows and a range over tracks 2 to
        // 5, first becomes 2 and last becomes 3. If the range lies wholly beyond the rows, first
        // ends up above last and the loops do not run.
        first = std::max(first, range->firstTrack());
        last = std::min(last, range->lastTrack());
    }
    if (!query) {
        // The rows are offered a copy, so the targets they set do not land on the original action,
        // which serves as the container for the sub-actions.
        GAction* duplicate = action->duplicate();
        bool added = false;
        for (int32_t row = first; row <= last; ++row) {
            FMessage offer(kPerform);
            offer.setObject("Action", duplicate, 0);
            const int32_t answer = offerMessage(views_[size_t(row)], &offer);
            // Either a full answer or a refusal settles the action for all rows. The copy still
            // belongs to this method at this point and must be released before returning.
            if (answer == 1 || answer == -1) {
                duplicate->release();
                return answer;
            }
            // Answer 2 with a target means that the row has prepared the copy, which becomes a
            // sub-action while a fresh copy serves the next row. If rows 0 and 2 of three do so,
            // three copies are made: two are added and the last is left over. A copy without a
            // target is offered on to the next row.
            if (answer == 2 && duplicate->hasTarget()) {
                action->addSubAction(duplicate); // takes the reference
                duplicate = action->duplicate();
                added = true;
            }
        }
        // One copy is always left at the end of the loop, since each one handed over was replaced
        // at once.
        duplicate->release();
        if (added) {
            action->setDescription(tr(action->getName().text()));
            // The edit controller's own processor is preferred; the application's is used when
            // there is no controller. The rows' sub-actions run through a single perform of the
            // container.
            GEditController* controller = getEditController();
            GActionProcessorBase* processor = controller ? controller->getActionProcessor()
                                                         : GApplicationHooks::get().getActionProcessor();
            if (processor)
                processor->perform(action);
            return 1;
        }
        return base(message);
    }
    // With an empty object selection a query is answered 0 without asking the rows or the base
    // class.
    if (selection && selection->getKind() == GSelection::kKindList && selection->isEmpty())
        return 0;
    for (int32_t row = first; row <= last; ++row) {
        // The tracks between the first and last of a range need not all belong to it, so rows left
        // out of the range are not asked.
        if (range && !range->includesTrack(row))
            continue;
        if (const int32_t answer = offerMessage(views_[size_t(row)], message); answer != 0)
            return answer;
    }
    return base(message);
}

// Returns the first non-zero answer, or 0 when no track's operations took the action, which lets
// the callers go on to their next stage.
int32_t PTrackViewList::offerToTrackOperations(GAction* action, FMessage* message)
{
    // The list's own context has no event, so no operations: the rows' tracks lend theirs,
    // each object asked once, and they gather their targets from the list's selection.
    std::vector<MEventOperations*> asked;
    // Runs over a copy of the row list, so that operations which add or remove rows do not
    // invalidate the iteration.
    for (PTrackView* view : std::vector<PTrackView*>(views_)) {
        MTrackEvent* track = view->getTrackEvent();
        MEventOperations* operations = track ? track->getOperations() : nullptr;
        if (!operations || operations == &MEventOperations::getDefault() ||
            std::find(asked.begin(), asked.end(), operations) != asked.end())
            continue;
        // Noted before the call. Five rows that share one operations object lead to one call; a
        // second would work on the same selection again.
        asked.push_back(operations);
        if (const int32_t answer = operations->performAction(this, action, message); answer != 0)
            return answer;
    }
    return 0;
}

int32_t PTrackViewList::performHolderAction(GAction* action, bool query)
{
    // What the edit-context holder answers of its own accord.
    if (isCategory(action, "Edit")) {
        if (isName(action, "Open"))
            return openObjects(action, query);
        // An object selection finds this name in its own table. A range selection does not, so its
        // action can arrive here through fallThrough.
        if (isName(action, "AddToOpenEditor"))
            return addToOpenEditor(action, query);
    }
    if (isCategory(action, "Color") && isName(action, "Apply"))
        return colorizeObjects(action, query);
    return 0;
}

// --- Selection, mouse and tool -------------------------------------------------------------

GSelection* PTrackViewList::createSelection()
{
    // The current tool decides what kind of selection is made. If its kinds include bit 0x2 the
    // result is a range selection; without a tool, or without that bit, it is a list of objects.
    GTool* tool = getTool();
    GSelection* made = nullptr;
    if (!tool || !(tool->getSelectionKinds() & 0x2)) {
        made = new PTrackListSelection(this, currentRoot());
    } else {
        auto* range = new PRangeSelection(this, getRowScale());
        range->setCollectObjects(true);
        made = range;
    }
    // View state tied to the previous selection is reset for both kinds of new selection.
    setViewerFlag(kSplitRange, false);
    setViewerFlag(kRefreshPending, true);
    // Keeps the record in step with the object handed out, as setSelection does for one set from
    // outside.
    knownSelection_ = made;
    return made;
}

// The base class makes the change first; knownSelection_ then records the same object, so both
// paths to a new selection leave it current.
void PTrackViewList::setSelection(GSelection* selection)
{
    MTimeView::setSelection(selection);
    knownSelection_ = selection;
}

bool PTrackViewList::onMouseMove(const UPoint& where)
{
    // The controller asks again with the point outside once the pointer has left: answering
    // yes there would keep the mouse from every other view.
    URect local;
    getLocalRect(local);
    if (!local.pointInside(where))
        return false;
    const int32_t row = rowIndexAt(where.y);
    PTrackView* view = getTrackView(row);
    if (!view) {
        // Over an area without a row the tool still hears of the movement, with 0 as its second
        // argument, and the answer is true because the point is inside the list.
        if (GTool* tool = getTool())
            tool->mouseMoved(where, 0);
        return true;
    }
    return MTimeView::onMouseMove(where);
}

// The base class is called even without a manipulator; the checks that follow need one. With a
// manipulator the answer is 1 whether or not the transport was moved.
int32_t PTrackViewList::clickToLocateAt(GManipulator* manipulator, const UPoint& where)
{
    MTimeView::clickToLocate(manipulator, where);
    if (!manipulator)
        return 0;
    // Waits until a select gesture ends, because only then can a plain click be told from a drag.
    if (isLocateInEmptySpace() && manipulator->isA("GSelectManipulator") &&
        manipulator->getState() == GManipulator::kEnding) {
        const UPoint& press = manipulator->getStartPoint();
        // The tolerance includes its lower edge but not its upper one: for a press at x = 100, a
        // release from 98 up to but not including 102 counts as a click. The same holds for y, and
        // both must fit.
        const bool inX = where.x >= press.x - 2 && where.x < press.x + 2;
        const bool inY = where.y >= press.y - 2 && where.y < press.y + 2;
        MTransportDeviceHook* transport = MModelServices::instance().transportDevice;
        if (inX && inY && transport && getTimeScale()) {
            TTime time(gSecondsDomain, 0.0);
            // Uses the press position, so a small slip of the mouse before release does not shift
            // the located time.
            getTimeScale()->pixelToTime(press.x, time);
            transport->locate(time);
        }
    }
    return 1;
}

// The base class installs the tool before the flag is set. The type test guards the cast, and
// other tools, or none, are left as they are.
void PTrackViewList::setTool(GTool* tool)
{
    MTimeView::setTool(tool);
    if (tool && tool->isA("PRangeSelectTool"))
        static_cast<PRangeSelectTool*>(tool)->setToolFlag(PRangeSelectTool::kDragAndDrop, true);
}

} // namespace lumetra
