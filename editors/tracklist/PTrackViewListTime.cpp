// Removing a range of material from the tracks, taking time out of the project or opening
// silence in it, and cropping to a range: each track's operations object does the work,
// this decides which tracks take part and makes the result one undoable action.

#include "editors/tracklist/PTrackViewList.h"

#include <functional>
#include <vector>

#include "editors/eventframework/PRangeSelectionMoveCommand.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackView.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

// A selection of another kind and a range whose state is not kRange both give null, so callers
// have a single test for having no stretch to work on. The kind is compared first because the
// static_cast relies on it.
PRangeSelection* rangeWithExtent(GSelection* selection)
{
    if (!selection || selection->getKind() != PRangeSelection::kKind)
        return nullptr;
    auto* range = static_cast<PRangeSelection*>(selection);
    return range->getState() == PRangeSelection::kRange ? range : nullptr;
}

// Times are brought into seconds before they are subtracted, so a selection or locator kept in
// another domain still gives a usable length.
double seconds(const TTime& time) { return time.convertInto(gSecondsDomain); }

// Delete Time or Insert Silence on each track handed over, through a context on it.
class TrackTimeOperation : public MTrackOperation {
public:
    enum Kind { kDeleteTime, kInsertTime };
    TrackTimeOperation(Kind kind, MEditTransaction& transaction, double start, double length, bool checkOnly)
        : kind_(kind), transaction_(transaction), start_(start), length_(length), checkOnly_(checkOnly)
    {
    }
    void operate(MEvent* track) override
    {
        // A track without operations, or one for which no context can be made, is passed over. The
        // context is made for this one visit and released at its end.
        MEventOperations* operations = track->getOperations();
        MContext* context = operations ? MContext::createForNode(track->getNode()) : nullptr;
        if (!context)
            return;
        // Both kinds get the same arguments, so a check and the real edit take the same path and
        // differ in checkOnly_ alone.
        const bool changed =
            kind_ == kDeleteTime
                ? operations->deleteTime(transaction_, *context, start_, length_, checkOnly_, true, nullptr)
                : operations->insertTime(transaction_, *context, start_, length_, checkOnly_, true, nullptr);
        // The answer gathers over the tracks: one yes is enough and a later no does not clear it.
        // After a real run the member is still false, so it must not be read as a sign of success.
        if (checkOnly_ && changed)
            found = true;
        context->release();
    }
    bool found = false;

private:
    Kind kind_;
    // Held by reference, so the transaction has to outlive the operation; the callers declare it
    // first in the same function.
    MEditTransaction& transaction_;
    double start_;
    double length_;
    bool checkOnly_;
};

// The range collapses to a position at its start, undoably, inside the transaction.
// The command finds the window through the event the list edits.
void collapseRange(MEditTransaction& transaction, MEvent* edited, PRangeSelection& range)
{
    // The command gets two separate copies, one as the range is now and one whose end is moved to
    // its start: a range from 4 s to 6 s becomes 4 s to 4 s. The range passed in is not changed
    // here.
    auto* before = new PRangeSelection(range);
    auto* after = new PRangeSelection(range);
    after->setEnd(range.getStart());
    transaction.addCommand(new PRangeSelectionMoveCommand(edited, before, after));
}

// The locator span in seconds; false when the right one is not after the left.
bool locatorSpan(double& start, double& length)
{
    // With locators at 2 s and 5 s this gives start 2 and length 3. Equal or crossed locators give
    // a length of zero or less and false; both outputs are written even then, so the result has to
    // be tested before they are used.
    const TGTransport& transport = TGTransport::instance();
    start = seconds(transport.getLeftLocator());
    length = seconds(transport.getRightLocator()) - start;
    return length > 0.0;
}

} // namespace

// The rows of a range: from its first to its last track, those it includes whose track is
// not locked.
template <class Visit>
static bool forEachRangeRow(const std::vector<PTrackView*>& views, const PRangeSelection& range, Visit visit)
{
    // A negative first row means that the range covers no rows: nothing is visited and the walk
    // counts as complete.
    const int32_t first = range.firstTrack();
    const int32_t last = range.lastTrack();
    if (first < 0)
        return true;
    // The last row may lie beyond the list, so the walk is also bounded by the number of views.
    for (int32_t row = first; row <= last && row < int32_t(views.size()); ++row) {
        PTrackView* view = views[size_t(row)];
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        // A range can leave out rows between its first and last, hence the test for each row. Rows
        // without a track or a current context are skipped as well, so visitors may use both
        // pointers unchecked.
        if (!range.includesTrack(row) || !track || !context || track->isLocked())
            continue;
        // A visitor ends the walk by returning false, which queries use once they have their
        // answer.
        if (!visit(view, track, context))
            return false;
    }
    return true;
}

// The view's listed events, for an operation, which takes the accessor over.
static bool listedOperation(PTrackView* view, const std::function<bool(MAccessor*)>& operation)
{
    // A fresh accessor is made for each call and passes to the operation, so it must be neither
    // kept nor released here.
    return operation(view->newEventAccessor(MAccessor::kRead));
}

// Returns 1 when there is something to delete or the deletion ran, and -1 otherwise; a query
// changes nothing. With an outer macro the transaction writes into it, and the commit and the
// collapse of the range are left out.
int32_t PTrackViewList::deleteRange(GAction* action, bool query, bool moving, MMacroCommand* outer)
{
    PRangeSelection* range = rangeWithExtent(getSelection());
    if (views_.empty() || !range)
        return -1;
    const double start = seconds(range->getStart());
    const double length = seconds(range->getEnd()) - start;
    CmObject* snapperObject = getSnapper();
    const bool shuffle = snapperObject && snapperObject->isA("PTimeSnapper") &&
                         static_cast<PTimeSnapper*>(snapperObject)->isShuffleMode();
    MRoot* root = currentRoot();
    MEditTransaction transaction(root, outer, shuffle);

    bool any = false;
    // A query asks the rows at once, while a real run only gathers their contexts in the
    // transaction. The deletion follows in a second loop, after the walk over the rows has ended.
    forEachRangeRow(views_, *range, [&](PTrackView* view, MTrackEvent* track, MEditContext* context) {
        if (query) {
            MEventOperations* operations = track->getOperations();
            // Once one row has said yes, the short circuit spares the others the check, though the
            // walk itself goes on.
            any = any || (operations && listedOperation(view, [&](MAccessor* accessor) {
                              return operations->deleteRange(transaction, *context, start, length, true, accessor,
                                                             moving);
                          }));
        } else
            transaction.addContext(context);
        return true;
    });
    if (query)
        return any ? 1 : -1;

    // A context without operations, or a track that refuses, ends the call with -1 before the
    // commit is reached.
    for (int32_t i = 0; i < transaction.getContextCount(); ++i) {
        MContext* context = transaction.getContext(i);
        MEventOperations* operations = context->getEvent() ? context->getEvent()->getOperations() : nullptr;
        if (!operations || !operations->deleteRange(transaction, *context, start, length, false, nullptr, moving))
            return -1;
    }
    // The collapse is added before the commit so that one undo brings back both the material and
    // the range. If the transaction stayed empty, the range keeps its extent.
    if (!outer) {
        if (!transaction.isEmpty())
            collapseRange(transaction, editedEvent(), *range);
        transaction.commitWithAction(action, tr("Delete"));
    }
    return 1;
}

// An object selection takes its span from the locators and affects the project's tracks; a range
// selection brings its own span and possibly its own rows. The query follows the same branches as
// the edit, so both judge the same tracks.
int32_t PTrackViewList::deleteTime(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    MRoot* root = currentRoot();
    if (!selection || !root)
        return -1;
    MEditTransaction transaction(root);
    if (selection->getKind() == GSelection::kKindList) {
        double start = 0.0, length = 0.0;
        if (!locatorSpan(start, length))
            return -1;
        TrackTimeOperation operation(TrackTimeOperation::kDeleteTime, transaction, start, length, query);
        // This walk goes through the root and not through the rows, so it does not depend on which
        // tracks the list displays.
        root->forEachTrack(operation);
        if (query)
            return operation.found ? 1 : -1;
        transaction.commitWithAction(action, tr("Delete Time"));
        return 1;
    }
    PRangeSelection* range = rangeWithExtent(selection);
    if (views_.empty() || !range)
        return -1;
    const double start = seconds(range->getStart());
    const double length = seconds(range->getEnd()) - start;
    // The range counts as covering the whole project if it carries the flag or includes as many
    // tracks as there are rows. With 8 rows, a range over 3 takes the branch for rows and one over
    // 8 goes through the root.
    if (!range->hasFlag(PRangeSelection::kAllTracks) && range->countTracks() != countTrackViews()) {
        // Only the selected rows lose the time, measured in seconds.
        bool found = false;
        forEachRangeRow(views_, *range, [&](PTrackView*, MTrackEvent* track, MEditContext* context) {
            if (!query) {
                transaction.addContext(context);
                return true;
            }
            MEventOperations* operations = track->getOperations();
            // Returning the negated result stops the walk at the first row that could lose time.
            found = operations && operations->deleteTime(transaction, *context, start, length, true, false, nullptr);
            return !found;
        });
        if (query)
            return found ? 1 : -1;
        // Unlike in deleteRange, a context without operations is skipped and the result of a track
        // is not looked at, so the remaining rows are still handled.
        for (int32_t i = 0; i < transaction.getContextCount(); ++i) {
            MContext* context = transaction.getContext(i);
            if (MEventOperations* operations = context->getEvent() ? context->getEvent()->getOperations() : nullptr)
                operations->deleteTime(transaction, *context, start, length, false, false, nullptr);
        }
    } else {
        TrackTimeOperation operation(TrackTimeOperation::kDeleteTime, transaction, start, length, query);
        root->forEachTrack(operation);
        if (query)
            return operation.found ? 1 : -1;
    }
    if (!transaction.isEmpty())
        collapseRange(transaction, editedEvent(), *range);
    transaction.commitWithAction(action, tr("Delete Time"));
    return 1;
}

// Opens a gap as long as the locator span or the range: a range from 4 s to 6 s gives start 4 and
// length 2. The range is not collapsed afterwards, so it still marks the new gap.
int32_t PTrackViewList::insertSilence(GAction* action, bool query)
{
    GSelection* selection = getSelection();
    MRoot* root = currentRoot();
    if (!selection || !root)
        return -1;
    MEditTransaction transaction(root);
    double start = 0.0, length = 0.0;
    // Stays null when the span comes from the locators, which sends the call to the branch for the
    // whole project further down.
    PRangeSelection* range = nullptr;
    if (selection->getKind() == GSelection::kKindList) {
        if (!locatorSpan(start, length))
            return -1;
    } else {
        range = rangeWithExtent(selection);
        if (views_.empty() || !range)
            return -1;
        start = seconds(range->getStart());
        length = seconds(range->getEnd()) - start;
    }
    if (range && !range->hasFlag(PRangeSelection::kAllTracks) && range->countTracks() != countTrackViews()) {
        bool found = false;
        forEachRangeRow(views_, *range, [&](PTrackView* view, MTrackEvent* track, MEditContext* context) {
            MEventOperations* operations = track->getOperations();
            // The same call serves as check and edit, since the query flag is handed on as its
            // check argument. The rows are edited during the walk, without gathering contexts
            // first.
            const bool changed = operations && listedOperation(view, [&](MAccessor* accessor) {
                                     return operations->insertTime(transaction, *context, start, length, query,
                                                                   false, accessor);
                                 });
            found = found || changed;
            // A query may stop at its first yes; a real run has to reach the remaining rows
            // whatever the earlier ones returned.
            return !(query && found);
        });
        if (query)
            return found ? 1 : -1;
    } else {
        TrackTimeOperation operation(TrackTimeOperation::kInsertTime, transaction, start, length, query);
        root->forEachTrack(operation);
        if (query)
            return operation.found ? 1 : -1;
    }
    transaction.commitWithAction(action, tr("Insert Silence"));
    return 1;
}

// Hands each unlocked row of the range the span to keep. Rows outside the range are not cropped,
// even if they hold material outside the span.
int32_t PTrackViewList::cropRange(GAction* action, bool query)
{
    PRangeSelection* range = rangeWithExtent(getSelection());
    if (views_.empty() || !range)
        return -1;
    const double start = seconds(range->getStart());
    const double length = seconds(range->getEnd()) - start;
    const int32_t first = range->firstTrack();
    const int32_t last = range->lastTrack();
    MEditTransaction transaction(currentRoot());
    bool any = false;
    for (int32_t row = 0; row < int32_t(views_.size()); ++row) {
        PTrackView* view = views_[size_t(row)];
        MTrackEvent* track = view->getTrackEvent();
        MEditContext* context = view->currentContext();
        if (!track || track->isLocked())
            continue;
        if (row > last)
            break;
        // The walk starts at row 0, so rows above the range have to be passed over here, together
        // with those the range leaves out.
        if (row < first || !range->includesTrack(row) || !context)
            continue;
        MEventOperations* operations = track->getOperations();
        if (operations && listedOperation(view, [&](MAccessor* accessor) {
                return operations->cropRange(transaction, *context, start, length, query, accessor);
            }))
            any = true;
    }
    if (query)
        return any ? 1 : -1;
    transaction.commitWithAction(action, tr("Crop Range"));
    return 1;
}

} // namespace lumetra
