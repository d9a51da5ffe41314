// The actions and named messages every time view answers: the selection's sides and
// extent at the song-position cursor, the locators, locate and play actions from the
// selection, the neighbour-event search, and the snap, object-time and tool messages that
// the editors send; edit actions go to the current context's event operations first.

#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "framework/GSelection.h"
#include "framework/editors/GTool.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MModelServices.h"
#include "model/MTrackEvent.h"
#include "transport/TGTransport.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr uint8_t kShift = 0x1;
// Play actions: from (1) or to (2) the selection's start (4) or end (8).
constexpr int32_t kPlayFrom = 1, kPlayTo = 2, kAtStart = 4, kAtEnd = 8;
// The lead-in and run-out of a play action without pre- or post-roll.
constexpr double kDefaultRoll = 2.0;

// One static table serves both startup, which registers it with the command manager, and
// getKeyTable, which hands out a pointer into it. The two Select entries are listed without a key
// of their own, and the remaining actions answered below, such as Locate Next Event or the play
// actions, are matched by name alone.
const GKeyTableEntry kKeyTable[] = {
    {"Edit", "Left Selection Side to Cursor", UKeyCode('E', 0, 0)},
    {"Edit", "Right Selection Side to Cursor", UKeyCode('D', 0, 0)},
    {"Edit", "Select from Start to Cursor", UKeyCode()},
    {"Edit", "Select from Cursor to End", UKeyCode()},
    {"Transport", "Locators to Selection", UKeyCode('P', 0, 0)},
    {"Transport", "Locate Selection", UKeyCode('L', 0, 0)},
    {"Transport", "Loop Selection", UKeyCode('G', 0, kShift)},
};

// May be null, so the callers below test the pointer before they use it.
MTransportDeviceHook* device() { return MModelServices::instance().transportDevice; }

// The kind test comes before the static_cast, so null stands both for no selection and for a
// selection of another kind, and callers need a single null test.
PRangeSelection* asRange(GSelection* selection)
{
    return selection && selection->getKind() == PRangeSelection::kKind ? static_cast<PRangeSelection*>(selection)
                                                                        : nullptr;
}

// An exact, case-sensitive comparison: an action whose name differs in one letter falls through to
// kPassOn.
bool named(const GAction* action, const char* name) { return std::strcmp(action->getName().text(), name) == 0; }

double seconds(const TTime& time) { return time.convertInto(gSecondsDomain); }

// The transport's stop time set disarmed around the locate and armed after it, so that
// the stop lies ahead only once the position is where playback begins.
void playBetween(double locateTo, double stopAt)
{
    TGTransport& transport = TGTransport::instance();
    // Both arguments of playBetween are seconds. The function sets up the position and the stop
    // but does not start playback; playAction calls start afterwards, when the stop time is
    // already armed.
    transport.setAutoStopTime(stopAt, false);
    transport.locate(TTime(gSecondsDomain, locateTo));
    transport.afterCommand();
    transport.setAutoStopTime(stopAt, true);
}

} // namespace

bool MTimeView::startup()
{
    GCommandManager::instance().registerKeyTable(kKeyTable, int32_t(std::size(kKeyTable)));
    return true;
}

// The function-local static is built on the first call, so calling the hook again does not create
// a second initializer.
void registerTimeViewHook() { static FInitializer start(&MTimeView::startup, "MTimeView"); }

const GKeyTableEntry* MTimeView::getKeyTable(int32_t& count)
{
    count = int32_t(std::size(kKeyTable));
    return kKeyTable;
}

// Both outputs are written on either path. False means that the edit controller is not an
// MTimeEditController, and then the time is 0 seconds and the column 0, which a caller can't tell
// from a real cursor at zero without looking at the result.
bool MTimeView::getCursor(TTime& time, int32_t& column) const
{
    auto* editor = dynamic_cast<MTimeEditController*>(getEditController());
    if (!editor) {
        time = TTime(gSecondsDomain, 0.0);
        column = 0;
        return false;
    }
    time = editor->getTransportPosition();
    column = editor->getTransportCursorPixel();
    return true;
}

bool MTimeView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    const int32_t answer = answerMessage(message);
    // kPassOn is the one answer that reaches the base class. The others are stored in the message
    // and reduced to a bool, so -1 counts as handled just as 1 and 2 do, and a sender that needs
    // the difference must read the stored answer.
    if (answer == kPassOn)
        return PTimeView::handleMessage(message);
    setMessageAnswer(message, answer);
    return answer != 0;
}

// Perform and query share one path, so the test for whether an action is available and the action
// itself go through the same conditions. A query must leave the view unchanged; the action methods
// therefore return their answer before the first step with an effect.
int32_t MTimeView::answerMessage(FMessage* message)
{
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (!action)
            return kPassOn;
        const bool query = message->isID(kActionQuery);
        const int32_t answer = std::strcmp(action->getCategory().text(), "Transport") == 0
                                   ? transportAction(action, query)
                                   : editAction(action, query);
        // An answer of 0 also ends the search here. Select from Start to Cursor without a
        // selection, for example, answers 0 and is not offered to the event operations.
        if (answer != kPassOn)
            return answer;
        // A transport action that transportAction does not know ends with 0 and reaches neither
        // the event operations nor the base class.
        if (std::strcmp(action->getCategory().text(), "Transport") == 0)
            return 0;
        // The operations get the message itself, which tells a query from a perform.
        if (MEventOperations* operations = getEventOperations(nullptr))
            if (const int32_t handled = operations->performAction(this, action, message))
                return handled;
        return kPassOn;
    }
    // The TTime object inside the message is changed in place, so the sender reads the snapped
    // time from the object it put in. The message is then still passed to the base class.
    if (message->is("Snap Time")) {
        if (auto* time = dynamic_cast<TTime*>(message->getObject("Time")))
            snapTime(*time, message->getInt("Vertical"), message->getObject("Manipulator"), 0);
        return kPassOn;
    }
    if (message->is("Get Object Times")) {
        auto* event = dynamic_cast<MEvent*>(message->getObject("Object"));
        auto* left = dynamic_cast<TTime*>(message->getObject("Left"));
        auto* right = dynamic_cast<TTime*>(message->getObject("Right"));
        // The event may belong to another context than the current one, so its own context is
        // looked up and must be one that this view holds. Event times are local to that context
        // and are turned into global seconds before they are written into the message's Left and
        // Right objects.
        MEditContext* context = event ? findContext(event) : nullptr;
        if (!context || !hasContext(context) || !left || !right)
            return 0;
        left->setTime(TTime(gSecondsDomain, context->eventStartToGlobal(event)));
        right->setTime(TTime(gSecondsDomain, context->eventEndToGlobal(event)));
        return 1;
    }
    if (message->is("ToolConfigure")) {
        CmObject* tool = message->getObject("Tool");
        const int32_t option = message->getInt("OptionTag");
        if (tool && tool->isA("GSelectTool")) {
            setSelectToolOption(option);
            return 1;
        }
        if (tool && tool->isA("PRangeSelectTool")) {
            // The option names the wanted state, while swapSelection is a switch, so it is called
            // only when the two differ: option 1 with the flag clear swaps, option 1 with the flag
            // set does nothing. The message is answered with 1 even if the view's current tool is
            // of another class.
            if (auto* current = dynamic_cast<PRangeSelectTool*>(getTool()))
                if ((option != 0) != ((current->getToolFlags() & PRangeSelectTool::kAlternateCurrent) != 0))
                    current->swapSelection();
            return 1;
        }
        return 0;
    }
    return kPassOn;
}

// --- Edit actions -----------------------------------------------------------------------------

int32_t MTimeView::editAction(GAction* action, bool query)
{
    if (std::strcmp(action->getCategory().text(), "Edit") != 0)
        return kPassOn;
    GSelection* selection = getSelection();
    PRangeSelection* range = asRange(selection);
    const bool left = named(action, "Left Selection Side to Cursor");
    if (left || named(action, "Right Selection Side to Cursor")) {
        // These two actions need a range selection. With a list of events the query answers 0 and
        // the perform -1, and neither changes anything.
        if (!range)
            return query ? 0 : -1;
        if (query)
            return 1;
        TTime cursor(gSecondsDomain, 0.0);
        int32_t column = 0;
        getCursor(cursor, column);
        // The side is built in the range's own domain because the range stores its values there. A
        // relative range holds offsets from the data's start: with the data starting at 4 and the
        // cursor at 10, the side becomes 6.
        TTime side(range->getDomain(), 0.0);
        if (range->isRelative())
            absoluteToRelative(cursor, side);
        else
            side.setTime(cursor);
        // hideSelection has to see the range with its old sides and showSelection with the new
        // ones, so the changes to flag and sides stay between the two calls.
        hideSelection(range);
        // A range that has a row scale but no tracks would span time without covering a row, so it
        // is widened to all tracks first.
        if (range->getRowScale() && range->countTracks() == 0)
            range->setFlag(PRangeSelection::kAllTracks, true);
        if (left)
            range->setStart(side);
        else
            range->setEnd(side);
        showSelection(range);
        return 2;
    }
    const bool fromStart = named(action, "Select from Start to Cursor");
    if (fromStart || named(action, "Select from Cursor to End")) {
        if (!selection)
            return 0;
        TTime cursor(gSecondsDomain, 0.0);
        int32_t column = 0;
        const bool hasEditor = getCursor(cursor, column);
        // Range selections are set by time. List selections, further down, are filled by
        // collecting the events in a pixel area on one side of the cursor.
        if (range && hasEditor) {
            TTime t(range->getDomain(), 0.0);
            if (range->isRelative())
                absoluteToRelative(cursor, t);
            else
                t.setTime(cursor);
            if (query)
                return fromStart && t.getValue() == 0.0 ? -1 : 1;
            hideSelection(range);
            if (range->getRowScale() && range->countTracks() == 0)
                range->setFlag(PRangeSelection::kAllTracks, true);
            range->setShown(true);
            if (fromStart) {
                // The 0 is in the range's own terms: the start of the data for a relative range,
                // time zero for an absolute one.
                range->setRange(TTime(range->getDomain(), 0.0), t);
            } else {
                TTime end(range->getDomain(), 0.0);
                if (auto* unit = dynamic_cast<MEditUnitController*>(getController()))
                    unit->getDataEnd(end);
                TTime e(range->getDomain(), 0.0);
                // The data end is handled as an absolute time and needs the same conversion as the
                // cursor did, or the two sides of a relative range would be measured from
                // different origins.
                if (range->isRelative())
                    absoluteToRelative(end, e);
                else
                    e.setTime(end);
                range->setRange(t, e);
            }
            showSelection(range);
            return 2;
        }
        // The area keeps the view's full height and is cut at the cursor column. In a rect from 0
        // to 800 with the cursor at 300, the start action takes 0 to 300 and the end action 300 to
        // 800. If the cursor leaves no area on the wanted side, the answer is 0.
        URect area;
        getLocalRect(area);
        if (fromStart)
            area.right = column;
        else
            area.left = column;
        if (area.isEmpty())
            return 0;
        if (query)
            return 1;
        // Notification is off while members are removed and added one by one. Each path from here
        // on must switch it back on before it returns; when events were found this happens before
        // showSelection.
        selection->setNotifying(false);
        if (selection->getSize() > 0) {
            // Hidden while the members are still in the selection; after removeAll there would be
            // nothing left to hide.
            hideSelection(selection);
            selection->removeAll();
        }
        CmLinkedList found;
        collectEventsInRect(area, found);
        // With no events in the area the selection stays empty, and the action still counts as
        // done.
        if (!found.isEmpty()) {
            for (int32_t i = 0; i < found.getCount(); ++i)
                selection->add(found.at(i));
            selection->setNotifying(true);
            showSelection(selection);
        }
        selection->setNotifying(true);
        return 1;
    }
    if (named(action, "Move Insert Cursor To Part Start")) {
        MEditContext* context = currentContext();
        MEvent* part = context ? context->getPartEvent() : nullptr;
        MEditContext* parent = context ? context->getParent() : nullptr;
        PTimeEditController* editor = getTimeEditController();
        // The part is an event of the parent context, so its start can be converted only by the
        // parent. At the top level, where there is no parent, the action answers -1 for query and
        // perform alike.
        if (!part || !parent || !editor)
            return -1;
        if (!query)
            editor->limitToRange(TTime(gSecondsDomain, parent->eventStartToGlobal(part)));
        return 1;
    }
    return kPassOn;
}

// --- Transport actions ------------------------------------------------------------------------

int32_t MTimeView::transportAction(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    const bool locators = named(action, "Locators to Selection");
    const bool loop = named(action, "Loop Selection");
    const bool locateStart = named(action, "Locate Selection");
    const bool locateEnd = named(action, "Locate Selection End");
    if (locators || loop || locateStart || locateEnd) {
        TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
        // The extent is fetched before the query is answered, so these actions are reported as
        // available only when the selection really has a start and an end.
        if (!selection || !getTimeScale() || !getObjectRange(selection, start, end))
            return 0;
        auto* editor = dynamic_cast<MTimeEditController*>(getEditController());
        // A detached editor does not touch the transport here. Of the four actions it accepts the
        // locators one, and only when its ruler keeps locators of its own, which are then set
        // directly: false addresses the start, true the end.
        if (editor && editor->isDetached()) {
            PTimeScaleView* ruler = editor->getTimeScaleView();
            if (!locators || !ruler || ruler->usesTransportLocators())
                return -1;
            if (!query) {
                ruler->setLocatorTime(false, start);
                ruler->setLocatorTime(true, end);
            }
            return 1;
        }
        if (query)
            return 1;
        MTransportDeviceHook* transport = device();
        if (!transport)
            return 1;
        // Loop Selection and Locators to Selection set the same two times; the third argument
        // alone tells them apart.
        if (loop || locators)
            transport->setLocators(start, end, loop);
        else
            transport->locate(locateStart ? start : end);
        return 1;
    }
    const bool next = named(action, "Locate Next Event");
    if (next || named(action, "Locate Previous Event")) {
        if (query)
            return 1;
        // A view whose parent is itself a PTimeView does not search on its own, since
        // findNeighbourEventTime already goes through child rows. The query has been answered with
        // 1 before this test.
        if (getParent() && getParent()->isA("PTimeView"))
            return 0;
        const TTime position = TGTransport::instance().getPosition();
        // The result starts out as the current position, so an unchanged value means that no
        // neighbour was found, and the transport is left where it is.
        TTime found = position;
        findNeighbourEventTime(position, found, next);
        if (!found.isEqual(position))
            if (MTransportDeviceHook* transport = device())
                transport->locate(found);
        return 1;
    }
    if (named(action, "Locate Selection Grab")) {
        TTime time(gSecondsDomain, 0.0);
        if (!getObjectStart(selection, time))
            return 0;
        if (!query)
            if (MTransportDeviceHook* transport = device())
                transport->locate(time);
        return 1;
    }
    // Each name maps to a direction and a side: Play to Selection End is 2 | 8 = 10. Play
    // Selection Range has neither and is 0, which is why the search below starts from -1 to mean
    // no match.
    static constexpr struct {
        const char* name;
        int32_t bits;
    } kPlays[] = {
        {"Play from Selection Start", kPlayFrom | kAtStart},
        {"Play from Selection End", kPlayFrom | kAtEnd},
        {"Play to Selection Start", kPlayTo | kAtStart},
        {"Play to Selection End", kPlayTo | kAtEnd},
        {"Play Selection Range", 0},
    };
    int32_t bits = -1;
    for (const auto& play : kPlays)
        if (named(action, play.name))
            bits = play.bits;
    if (bits < 0)
        return kPassOn;
    return playAction(selection, bits, query);
}

// A bits value of 0 plays the whole selection; otherwise the bits choose which side to use and
// whether playback leaves it or leads up to it.
int32_t MTimeView::playAction(GSelection* selection, int32_t bits, bool query)
{
    TGTransport& transport = TGTransport::instance();
    const bool range = bits == 0;
    if (range && (!selection || selection->getSize() == 0) && getTool() && getTool()->isA("GSelectTool")) {
        // Nothing to play: the action is the play switch.
        if (query) {
            if (!selection)
                return -1;
            const int32_t needed = selection->getKind() == PRangeSelection::kKind ? 2 : 1;
            return selection->getSize() >= needed ? 1 : -1;
        }
        if (transport.getState() == TGTransport::kRunning)
            transport.stop();
        else
            transport.start();
        if (!selection)
            return 0;
    }
    // Performing Play Selection Range while the transport runs stops it and answers 0, so the same
    // key starts and stops. The four from and to actions skip this branch and set a new position
    // even during playback.
    if (range && !query && transport.getState() == TGTransport::kRunning) {
        transport.stop();
        return 0;
    }
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    if (!selection || !getObjectRange(selection, start, end))
        return 0;
    if (query)
        return 1;
    MTransportDeviceHook* hook = device();
    // Without a device both rolls are 0 and the switch is off, so a range plays exactly from start
    // to end.
    const bool rolls = hook && hook->isPrePostRollOn();
    const double preroll = hook ? seconds(hook->getPrerollTime()) : 0.0;
    const double postroll = hook ? seconds(hook->getPostrollTime()) : 0.0;
    if (range) {
        // With a selection from 10 to 14, a pre-roll of 2 and a post-roll of 1, playback runs from
        // 8 to 15 when rolls are on and from 10 to 14 when they are off.
        playBetween(seconds(start) - (rolls ? preroll : 0.0), seconds(end) + (rolls ? postroll : 0.0));
    } else {
        // The roll length is used here whether or not rolls are switched on, and kDefaultRoll
        // replaces a length of 0. For a side at 10, playing from it with a post-roll of 3 runs
        // from 10 to 13; playing to it with no pre-roll runs from 8 to 10.
        const double p = seconds((bits & kAtStart) ? start : end);
        if (bits & kPlayFrom)
            playBetween(p, p + (postroll != 0.0 ? postroll : kDefaultRoll));
        else
            playBetween(p - (preroll != 0.0 ? preroll : kDefaultRoll), p);
    }
    transport.start();
    return 1;
}

// --- Neighbour events -------------------------------------------------------------------------

bool MTimeView::findNeighbourEventTime(const TTime& time, TTime& out, bool forwards)
{
    // A view whose first child is not a GViewer has no rows to compare and searches its own
    // events.
    UView* first = getFirstChild();
    if (!first || !first->isA("GViewer")) {
        locateNeighbourEvent(time, out, forwards);
        return true;
    }
    std::vector<UView*> children;
    getChildren(children);
    std::vector<MTimeView*> rows;
    // This pass must finish before the search starts, because one selected track anywhere
    // restricts the search to selected tracks. Rows without a track event are not skipped by that
    // rule.
    bool anySelected = false;
    for (UView* child : children)
        if (auto* row = dynamic_cast<MTimeView*>(child)) {
            rows.push_back(row);
            MEditContext* context = row->currentContext();
            MEvent* track = context ? context->getTrackEvent() : nullptr;
            anySelected = anySelected || (track && track->isSelected());
        }
    bool found = false;
    TTime best = time;
    for (MTimeView* row : rows) {
        MEditContext* context = row->currentContext();
        MEvent* track = context ? context->getTrackEvent() : nullptr;
        if (anySelected && track && !track->isSelected())
            continue;
        TTime candidate = time;
        row->locateNeighbourEvent(time, candidate, forwards);
        // Both columns in the row's own time scale.
        int32_t x = 0, column = 0;
        row->timeToPixel(time, column);
        // A candidate in the same pixel column as the start time is no visible move, and that
        // includes a row that found nothing and returned the time unchanged.
        if (!row->timeToPixel(candidate, x) || x == column)
            continue;
        // The nearest candidate in seconds wins, and a tie keeps the earlier row. Going back from
        // 10, a row with nothing earlier offers 0 and another offers 7; 7 wins with a distance of
        // 3 against 10.
        if (!found || std::abs(seconds(candidate) - seconds(time)) < std::abs(seconds(best) - seconds(time))) {
            best = candidate;
            found = true;
        }
    }
    // If no row offered a candidate, best is still the given time, which the caller takes as no
    // neighbour.
    out.setTime(best);
    return true;
}

// Event starts and ends both count as places to stop. The result is the given time when there is
// no context, no accessor, or the track is the master track.
bool MTimeView::locateNeighbourEvent(const TTime& time, TTime& out, bool forwards)
{
    out.setTime(time);
    MEditContext* context = currentContext();
    auto* track = context ? dynamic_cast<MTrackEvent*>(context->getTrackEvent()) : nullptr;
    if (!context || (track && (track->getTrackFlags() & MTrackEvent::kMasterTrack)))
        return true;
    // The accessor has to be released on each way out, including the early return at time zero.
    MAccessor* accessor = newEventAccessor(0, context);
    if (!accessor)
        return true;
    int32_t column = 0;
    timeToPixel(time, column);
    // Times are compared as pixel columns, so what counts as a neighbour depends on the zoom. An
    // edge in the column of the given time is passed over, and repeated steps can't stick at an
    // edge that differs by a rounding error.
    const auto columnOf = [this](double global) {
        int32_t x = 0;
        timeToPixel(TTime(gSecondsDomain, global), x);
        return x;
    };
    bool hasStart = false, hasEnd = false;
    double start = 0.0, end = 0.0;
    if (!forwards) {
        if (seconds(time) == 0.0) {
            accessor->release();
            out.setTime(TTime(gSecondsDomain, 0.0));
            return true;
        }
        accessor->last();
        // Walking back, the first start and the first end to the left of the cursor are kept, and
        // the walk stops once both are known. With events 1 to 3 and 4 to 6 and the cursor at 5,
        // the later event gives the start 4, the earlier one the end 3, and the larger value, 4,
        // is the answer.
        while (MEvent* event = accessor->previous()) {
            const double s = context->eventStartToGlobal(event), e = context->eventEndToGlobal(event);
            if (!hasStart && columnOf(s) < column) {
                start = s;
                hasStart = true;
            }
            if (!hasEnd && columnOf(e) < column) {
                end = e;
                hasEnd = true;
            }
            if (hasStart && hasEnd)
                break;
        }
        accessor->release();
        // With no edge to the left the answer is 0, so stepping back ends at the start of the
        // timeline. The forward search differs and leaves the time unchanged.
        const double answer = hasStart && hasEnd ? std::max(start, end) : hasEnd ? end : hasStart ? start : 0.0;
        out.setTime(TTime(gSecondsDomain, answer));
        return true;
    }
    accessor->first();
    // The mirror of the walk back, taking the smaller value. With events 4 to 6 and 8 to 9 and the
    // cursor at 5, the first gives the end 6, the second the start 8, and the answer is 6.
    while (MEvent* event = accessor->next()) {
        const double s = context->eventStartToGlobal(event), e = context->eventEndToGlobal(event);
        if (!hasStart && columnOf(s) > column) {
            start = s;
            hasStart = true;
        }
        if (!hasEnd && columnOf(e) > column) {
            end = e;
            hasEnd = true;
        }
        if (hasStart && hasEnd)
            break;
    }
    accessor->release();
    if (hasStart || hasEnd)
        out.setTime(TTime(gSecondsDomain, hasStart && hasEnd ? std::min(start, end) : hasEnd ? end : start));
    return true;
}

} // namespace lumetra
