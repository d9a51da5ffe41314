/*
 * Runs candidates through a filter and keeps the accepted ones in a locked list that a table reads
 * row by row. A search goes from beginSearch through nextCandidate, the filter's accept and
 * addResult to endSearch, and each change of the list passes through resultsChanged, which updates
 * the view directly or, for a threaded finder, posts it a message. Owned results leave the list in
 * two steps: clearResults parks them in dropped_, and releaseDropped lets them go. The table
 * definition at the end turns a row number into a result and its text.
 */
#include "framework/finder/UFinder.h"

#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "framework/finder/CmObjectFilter.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

namespace {
constexpr int32_t kLeftAligned = 1;
}

void CmObjectFilter::applyOptions(UView*, bool) {}

UFinder::UFinder() = default;

UFinder::~UFinder()
{
    // With a view and the threaded flag set, clearResults only parks the owned results, so
    // releaseDropped has to follow it here.
    clearResults();
    releaseDropped();
    for (CmObjectFilter* filter : filters_)
        filter->release();
}

void UFinder::beginSearch(CmObjectFilter*) {}
void UFinder::endSearch() {}
UColumnList* UFinder::createColumns() { return nullptr; }
const char* UFinder::getCellText(CmObject*) { return nullptr; }
UFinderDef* UFinder::createMatrixDef() { return new UFinderDef(this); }

void UFinder::addFilter(CmObjectFilter* filter)
{
    // A null filter is ignored, so getFilter gives null just for an index out of range. The
    // reference taken over here is given back in the destructor.
    if (filter)
        filters_.push_back(filter);
}

CmObjectFilter* UFinder::getFilter(int32_t index) const
{
    return index >= 0 && index < countFilters() ? filters_[size_t(index)] : nullptr;
}

void UFinder::setThreaded(bool on)
{
    // The stop request shares this word and may be set from another thread. Changing single bits
    // atomically keeps either side from overwriting the other's flag.
    if (on)
        flags_.fetch_or(kThreaded, std::memory_order_acq_rel);
    else
        flags_.fetch_and(~kThreaded, std::memory_order_acq_rel);
}

int32_t UFinder::countResults() const
{
    std::lock_guard guard(lock_);
    return int32_t(results_.size());
}

CmObject* UFinder::getResult(int32_t index) const
{
    std::lock_guard guard(lock_);
    // The lock covers the lookup, not the use of the object afterwards. An index past the end
    // gives null, which callers need because the list may shrink between countResults and this
    // call.
    return index >= 0 && size_t(index) < results_.size() ? results_[size_t(index)].object : nullptr;
}

void UFinder::resultsChanged()
{
    // Callers must have let go of lock_ by now: showResultCount comes back through countResults,
    // which takes the same non-recursive mutex.
    if (view_) {
        if (isThreaded()) {
            if (FMessenger* messenger = FMessenger::getMessenger())
                messenger->post(view_, new FMessage(uint32_t(kResultsChangedMessage)));
        } else {
            view_->showResultCount();
            // This turn of the controller is what lets a press of Stop arrive while a search
            // occupies the main thread.
            if (UController* controller = UController::getController())
                controller->runOnce();
        }
    }
    deferChanged(1);
}

void UFinder::clearResults()
{
    {
        std::lock_guard guard(lock_);
        // Borrowed results are just forgotten; owned ones move to dropped_ under the same lock, so
        // no other thread sees them in both lists or in neither.
        for (const Result& result : results_)
            if (result.owned)
                dropped_.push_back(result.object);
        results_.clear();
    }
    // On the main thread nothing can be drawing the old rows any more.
    if (!isThreaded() || !view_)
        releaseDropped();
    resultsChanged();
}

void UFinder::releaseDropped()
{
    // The swap empties dropped_ under the lock, and the releases run after it is unlocked, so a
    // destructor that calls back into the finder can't deadlock.
    std::vector<CmObject*> dropped;
    {
        std::lock_guard guard(lock_);
        dropped.swap(dropped_);
    }
    for (CmObject* object : dropped)
        object->release();
}

bool UFinder::addResult(CmObject* object)
{
    if (!object)
        return false;
    {
        std::lock_guard guard(lock_);
        // False marks a borrowed object: the list won't release it, so it must stay alive as long
        // as its entry does. A subclass whose candidates are reused should add copies through
        // addOwnedResult instead.
        results_.push_back({object, false});
    }
    resultsChanged();
    return true;
}

bool UFinder::addOwnedResult(CmObject* object)
{
    if (!object)
        return false;
    {
        std::lock_guard guard(lock_);
        results_.push_back({object, true});
    }
    resultsChanged();
    return true;
}

void UFinder::setStatus(const char* text)
{
    // Views opened without a status line have no label, and the text is then dropped.
    if (!view_ || !view_->getStatusLabel())
        return;
    if (isThreaded()) {
        auto* message = new FMessage(uint32_t(kStatusMessage));
        auto* status = new CmString(text ? text : "");
        message->setObject(kStatusAttribute, status, 1);
        // The message goes to the finder itself, whose handleMessage sets the label. Without a
        // messenger nobody takes the message over, so it is released here.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, message);
        else
            message->release();
        return;
    }
    view_->getStatusLabel()->setName(text ? text : "");
    if (UController* controller = UController::getController())
        controller->processUpdates();
}

bool UFinder::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kStatusMessage))
        return false;
    CmObject* status = message->getObject(kStatusAttribute);
    if (status && view_ && view_->getStatusLabel()) {
        // A status object of another class is shown as an empty text.
        const char* text = status->isA("CmString") ? static_cast<CmString*>(status)->text() : "";
        view_->getStatusLabel()->setName(text);
    }
    return true;
}

void UFinder::search(CmObjectFilter* filter)
{
    clearStopRequest();
    searchKeepingStop(filter);
}

void UFinder::searchKeepingStop(CmObjectFilter* filter)
{
    if (!filter)
        return;
    // The old status and results go before beginSearch, so the view starts empty even if the first
    // match takes long to find.
    setStatus(nullptr);
    clearResults();
    beginSearch(filter);
    while (CmObject* candidate = nextCandidate()) {
        if (filter->accept(candidate))
            addResult(candidate);
        // The stop is tested after the candidate has been judged. A request made before the loop
        // therefore still lets one candidate through, and that one may become a result.
        if (isStopRequested())
            break;
    }
    // Reached both at the end of the candidates and after a stop, so a subclass can free here what
    // beginSearch set up.
    endSearch();
    if (!isThreaded())
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->skipNextDispatch();
    CmStr status;
    // The count comes from the list, so a search stopped after 3 matches reports "3 file(s)
    // found".
    status.format(kFoundFormat, int(countResults()));
    setStatus(status.text());
}

UFinderWindow* UFinder::openWindow(const char* title, int32_t openFlags)
{
    if (openFlags & kOpenThreaded)
        setThreaded(true);
    if (filters_.empty())
        return nullptr;
    return new UFinderWindow(this, openFlags, title);
}

CmObject* UFinder::runDialog(const char* title, int32_t openFlags)
{
    if (openFlags & kOpenThreaded)
        setThreaded(true);
    auto* dialog = new UFinderDialog(this, openFlags, title);
    dialog->runModal();
    // The selection lives in the view's table, so it has to be read before the dialog is released.
    CmObject* chosen = getSelectedResult();
    dialog->release();
    return chosen;
}

CmObject* UFinder::getSelectedResult() const
{
    UMatrixView* table = view_ ? view_->getTable() : nullptr;
    if (!table)
        return nullptr;
    // The first selected row from the top wins when several are selected.
    const int32_t count = countResults();
    for (int32_t row = 0; row < count; ++row)
        if (table->isRowSelected(row))
            return getResult(row);
    return nullptr;
}

bool UFinder::getSelectedResults(CmContainer& list) const
{
    UMatrixView* table = view_ ? view_->getTable() : nullptr;
    if (!table)
        return false;
    bool added = false;
    const int32_t count = countResults();
    for (int32_t row = 0; row < count; ++row)
        if (table->isRowSelected(row))
            if (CmObject* result = getResult(row))
                added = list.add(result) || added;
    return added;
}

// --- The result table ------------------------------------------------------------------

CmObject* UFinderDef::resultAt(int32_t row) const
{
    if (!finder_)
        return nullptr;
    // While an iteration runs, its own counter decides and the row argument is ignored: after
    // beginDrawing and two calls of nextRow this gives result 2, whatever row says.
    return finder_->getResult(iterated_ >= 0 ? iterated_ : row);
}

void UFinderDef::beginDrawing() { iterated_ = 0; }
void UFinderDef::nextRow()
{
    // Outside an iteration the counter stays at -1; counting it up to 0 would make resultAt ignore
    // its row argument.
    if (iterated_ >= 0)
        ++iterated_;
}
void UFinderDef::endDrawing() { iterated_ = -1; }

bool UFinderDef::drawCell(UDrawPort* port, const URect& cell, int32_t, int32_t row)
{
    CmObject* result = resultAt(row);
    const char* text = result ? finder_->getCellText(result) : nullptr;
    // A row whose result has gone, or whose finder supplies no text, is reported as not drawn.
    if (!text || !port)
        return false;
    URect at = cell;
    at.left += 3;
    at.right += 3;
    port->drawTextInRect(text, at, kLeftAligned, 0);
    return true;
}

bool UFinderDef::editCell(const URect&, int32_t column, int32_t row, bool fromKeyboard)
{
    if (row < 0)
        return false;
    // A press names its row directly, so this asks the finder and leaves the drawing iteration's
    // counter out of it.
    CmObject* result = finder_ ? finder_->getResult(row) : nullptr;
    if (result && column == 0 && !fromKeyboard && view_ && (view_->getStyle() & 0x10000)) {
        UController* controller = UController::getController();
        // The drag object is made only once waitForDrag reports a drag. A press that doesn't
        // become one still returns true, as does any other press on a row from 0 up.
        if (controller && controller->waitForDrag()) {
            auto* drag = new UDragPack(result, view_, UDragPack::kAllowCopy);
            drag->track();
            drag->release();
        }
    }
    return true;
}

void registerFinderClasses()
{
    registerClass<CmObjectFilter>(FShared::classRecord(), nullptr);
    // UFinder leaves nextCandidate pure, so no default instance can be made and it is registered
    // without a factory.
    registerClass<UFinder>(FShared::classRecord(), nullptr);
    registerClass<UFinderDef>(UMatrixDef::classRecord(), &createDefaultInstance<UFinderDef>);
}

} // namespace lumetra
