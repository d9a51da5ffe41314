/*
 * Keeps a list of edit contexts and passes its additions and removals on to the time edit
 * controller and to the time views among the sub-controllers. After construction the set changes
 * along two main paths: updateContexts() checks it against the project tree and followSelection()
 * against another view's selection. Both gather a removed and an added list and hand them to
 * replaceContexts(), which works through removeContext() and addContext(). Data start and end are
 * computed in seconds over getContextList(), which prefers the focus view's contexts to the unit's
 * own. Separately, setTool() links the unit to range selections, and update() turns their changes
 * into transport positions.
 */
#include "editors/eventframework/MEditUnitController.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MLaneControlView.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MModelServices.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/commands/MReplaceCommand.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// An event that no node holds any more (part and track events know their node).
bool isDetachedFromTree(const MEvent* event) { return event && !event->getParentNode(); }

// Compares event pointers, not names or contents. updateContexts() uses it so that two detached
// events leading to the same replacement produce one context for it, not two.
bool holdsEventOf(const CmLinkedList& contexts, const MEvent* event)
{
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        if (static_cast<MEditContext*>(contexts.at(i))->getEvent() == event)
            return true;
    return false;
}

} // namespace

// The other public constructors delegate here, so the list is in shared mode before their first
// add and retains what they put in.
MEditUnitController::MEditUnitController() { contexts_.setOwnershipMode(CmContainer::kModeShared); }

MEditUnitController::MEditUnitController(MEditContext* context) : MEditUnitController()
{
    if (context)
        contexts_.add(context);
}

MEditUnitController::MEditUnitController(const CmLinkedList& contexts) : MEditUnitController()
{
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        contexts_.add(contexts.at(i));
}

// The base copy does not cover the context list, so its mode is set again here before the first
// add. Both units then list the same context objects; the contexts themselves are not duplicated.
MEditUnitController::MEditUnitController(const MEditUnitController& other) : PEditUnitController(other)
{
    contexts_.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < other.contexts_.getCount(); ++i)
        contexts_.add(other.contexts_.at(i));
}

// The unit is taken off the range selections it listens to before its contexts go, so no selection
// is left notifying a destroyed listener.
MEditUnitController::~MEditUnitController()
{
    PRangeSelection::unlinkListener(this);
    contexts_.removeAll();
}

bool MEditUnitController::setTool(GTool* tool)
{
    PEditUnitController::setTool(tool);
    for (int32_t i = 0; i < countSubControllers(); ++i) {
        // Hidden viewers are passed over, so a view shown later is linked by the next setTool()
        // call that finds it visible.
        GViewer* viewer = getSubController(i);
        if (!viewer || !(viewer->getFlags() & UView::kVisible))
            continue;
        GSelection* selection = viewer->getSelection();
        if (!selection || !selection->isA("PRangeSelection"))
            continue;
        // Once per range, however often the tool is set.
        auto* range = static_cast<PRangeSelection*>(selection);
        PRangeSelection::unlink(range, this);
        PRangeSelection::link(range, this);
    }
    // The base's result is not passed on: the answer is true whatever it returned.
    return true;
}

void MEditUnitController::update(CmObject* sender, int32_t hint)
{
    // Range selections are handled entirely here and never reach the base; any other sender, null
    // included, goes to the base alone.
    if (!sender || !sender->isA("PRangeSelection")) {
        PEditUnitController::update(sender, hint);
        return;
    }
    auto* range = static_cast<PRangeSelection*>(sender);
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    GEditController* editor = getController();
    if (!device || !device->isEditModeOn() || !device->isStopped() || !editor || !editor->isA("MTimeEditController"))
        return;
    auto* controller = static_cast<MTimeEditController*>(editor);
    const int32_t flags = range->getFlags();
    const bool dragging = !(flags & PRangeSelection::kNotifyingFlag);
    // While a drag runs with its anchor at the start, the end is the edge that moves, so that one
    // is followed. In the other cases, including the final notification, the start counts.
    const TTime& at = (flags & PRangeSelection::kAnchorAtStart) && dragging ? range->getEnd() : range->getStart();
    TTime rangeStart;
    controller->getRangeStart(rangeStart);
    // The selection's times count from the start of the controller's range, so that start is
    // converted to the same domain and added. With a range starting at 10 and a selection edge at
    // 2, the target is 12.
    const TTime target(at.getDomain(), rangeStart.convertInto(at.getDomain()) + at.getValue());
    // Only a running drag is cut short when the position is unchanged; the final notification must
    // still reach locate(), even at an equal position.
    if (target.isEqual(device->getPositionTime()) && dragging)
        return;
    controller->setStateBits(PTimeEditController::kFollowSuspended, false);
    if (dragging)
        device->setDisplayedPosition(target);
    else
        device->locate(target);
}

// The dynamic_cast yields null for an empty slot as well as for a viewer of another kind, so the
// callback always gets a usable time view.
template <class F>
void MEditUnitController::forEachTimeView(F&& f)
{
    for (int32_t i = 0; i < countSubControllers(); ++i)
        if (auto* view = dynamic_cast<MTimeView*>(getSubController(i)))
            f(view);
}

MTimeEditController* MEditUnitController::getTimeController() const
{
    GEditController* controller = getController();
    return controller && controller->isA("MTimeEditController") ? static_cast<MTimeEditController*>(controller)
                                                                 : nullptr;
}

// The unit's own list takes its reference first, then the controller and the views are told. A
// null context changes nothing and gives false.
bool MEditUnitController::addContext(MEditContext* context)
{
    if (!context)
        return false;
    contexts_.add(context);
    if (MTimeEditController* controller = getTimeController())
        controller->addContext(context);
    forEachTimeView([&](MTimeView* view) { view->addContext(context); });
    return true;
}

bool MEditUnitController::removeContext(MEditContext* context)
{
    if (!context)
        return false;
    // The views, the controller and the list may drop the last references between them. This extra
    // one keeps the context valid until the final call that uses it has returned.
    context->retain();
    forEachTimeView([&](MTimeView* view) { view->removeContext(context); });
    if (MTimeEditController* controller = getTimeController())
        controller->removeContext(context);
    contexts_.removeObject(context);
    context->release();
    return true;
}

CmLinkedList MEditUnitController::getContextList() const
{
    // With a time view in focus the result can differ from contexts_, as it lists what that view
    // holds. Shared mode is set before filling so that the copy retains its contexts while a
    // caller changes the originals.
    if (auto* view = dynamic_cast<MTimeView*>(getFocusView())) {
        CmLinkedList list;
        list.setOwnershipMode(CmContainer::kModeShared);
        for (int32_t i = 0; i < view->countContexts(); ++i)
            list.add(view->contextAt(i));
        return list;
    }
    return CmLinkedList(contexts_);
}

MEditContext* MEditUnitController::getContext(int32_t index) const
{
    // An index out of range gives null, which getRoot() and replaceContexts() rely on when they
    // ask for the first context of an empty list.
    return index >= 0 && index < contexts_.getCount() ? static_cast<MEditContext*>(contexts_.at(index)) : nullptr;
}

// Asks the time edit controller, then the focus view, then the first own context. The first one
// present decides, even if its root is null.
MRoot* MEditUnitController::getRoot() const
{
    if (MTimeEditController* controller = getTimeController())
        return controller->getRoot();
    if (auto* view = dynamic_cast<MTimeView*>(getFocusView()))
        return view->currentRoot();
    MEditContext* first = getContext(0);
    return first ? first->getRoot() : nullptr;
}

// The first name stands alone and later ones follow in parentheses: A, B and C give "A (B, C)", a
// single A gives just "A". With seven named contexts the text ends after the fifth as "A (B, C, D,
// E ...".
void MEditUnitController::appendContextNames(CmStr& text) const
{
    const CmLinkedList list = getContextList();
    const int32_t count = list.getCount();
    int32_t names = 0;
    for (int32_t i = 0; i < count; ++i) {
        MEvent* event = static_cast<MEditContext*>(list.at(i))->getEvent();
        if (!event)
            continue;
        if (names == 1)
            text.append(" (");
        else if (names > 1)
            text.append(", ");
        text.append(event->getName());
        if (++names == kMaxTitleNames) {
            // A list cut short stays open.
            if (count > kMaxTitleNames) {
                text.append(" ...");
                return;
            }
            break;
        }
    }
    if (names > 1)
        text.append(")");
}

// Looks at contexts whose parent node reports a change and sorts out those whose event, or an
// event above it, has left the tree. Only a detached event of the context itself is searched for
// replacements. If an event was split in two, its context is removed and two new ones are added
// under the same parent.
bool MEditUnitController::updateContexts()
{
    CmLinkedList removed;
    CmLinkedList added;
    added.setOwnershipMode(CmContainer::kModeShared);
    const CmLinkedList list = getContextList();
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* context = static_cast<MEditContext*>(list.at(i));
        MEvent* event = context->getEvent();
        MEditContext* parent = context->getParent();
        // A context without an event or without a parent cannot be checked against a parent node,
        // so it stays as it is.
        if (!event || !parent)
            continue;
        MDataNode* parentNode = parent->getNode();
        if (!reportsChange(parentNode))
            continue;
        MDataNode* own = context->getNode();
        // If the context has a node of its own, a change of its contents alone is no reason to go
        // on; its users must have changed.
        if (own && !(own->getChangeFlags() & MDataNode::kChangedUsers))
            continue;
        if (isDetachedFromTree(event)) {
            removed.add(context);
            std::vector<MEvent*> replacements;
            MReplaceCommand::findReplacements(event, replacements);
            for (MEvent* replacement : replacements) {
                // A replacement counts only if it has exactly the same class name and sits
                // directly under the same parent node, as the new context is built on that parent.
                if (std::strcmp(replacement->getClassName(), event->getClassName()) != 0 ||
                    replacement->getParentNode() != parentNode || holdsEventOf(added, replacement))
                    continue;
                auto* fresh = new MEditContext(parent, replacement);
                added.add(fresh);
                // The shared list has retained the context, so the creation reference is given up
                // and the list alone keeps it until replaceContexts() takes it over.
                fresh->release();
            }
            continue;
        }
        // The event still has its parent, but a container further up may have been taken out. The
        // walk ends at the context that stands for the root, which has no parent node in normal
        // use and must not count as detached. The break keeps a context from being listed twice.
        for (MEditContext* up = parent; up && up->getEvent() != up->getRoot(); up = up->getParent()) {
            if (isDetachedFromTree(up->getEvent())) {
                removed.add(context);
                break;
            }
        }
    }
    if (removed.isEmpty() && added.isEmpty())
        return false;
    // The count is a quick first test; the identity check then confirms that each listed context
    // is going. In that case the contexts are left in place and only the closing is requested.
    if (added.isEmpty() && removed.getCount() >= list.getCount()) {
        bool all = true;
        for (int32_t i = 0; i < list.getCount() && all; ++i)
            all = removed.containsIdentical(list.at(i));
        if (all) {
            closeWindow();
            return true;
        }
    }
    return replaceContexts(removed, added);
}

bool MEditUnitController::reportsChange(const MDataNode* node)
{
    return node && (node->isModified() || (node->getChangeFlags() & MDataNode::kChangedUsers));
}

void MEditUnitController::closeWindow()
{
    // A unit without a controller or window posts nothing. The message is handled later, so the
    // caller can finish its work on this unit first.
    GEditController* controller = getController();
    if (UWindow* window = controller ? controller->getWindow() : nullptr)
        FMessenger::getMessenger()->post(window, new FMessage("closeWindow"));
}

bool MEditUnitController::replaceContexts(const CmLinkedList& removed, const CmLinkedList& added)
{
    if (removed.isEmpty() && added.isEmpty())
        return false;
    // Selections may hold objects of the contexts about to go, so they are emptied and announced
    // before the first removal. Without removals the user's selection is kept.
    if (!removed.isEmpty()) {
        for (int32_t i = 0; i < countSubControllers(); ++i) {
            GViewer* viewer = getSubController(i);
            if (GSelection* selection = viewer ? viewer->getSelection() : nullptr) {
                selection->removeAll();
                selection->changed(1);
            }
        }
        for (int32_t i = 0; i < removed.getCount(); ++i)
            removeContext(static_cast<MEditContext*>(removed.at(i)));
    }
    for (int32_t i = 0; i < added.getCount(); ++i)
        addContext(static_cast<MEditContext*>(added.at(i)));
    // Read after both loops, so it is the first context of the new set and never one just removed.
    MEditContext* first = getContext(0);
    forEachTimeView([&](MTimeView* view) {
        if (first)
            view->setCurrentContext(first);
    });
    // Units and title are brought up to date once, after the whole exchange, not per context.
    if (MTimeEditController* controller = getTimeController()) {
        controller->refreshUnits();
        controller->updateWindowTitle();
    }
    return true;
}

// Contexts whose event is still selected stay untouched. With contexts for A and B and a selection
// of B and C, A is removed, B stays and C is added. An empty or unsuitable selection gives false
// and leaves the contexts alone.
bool MEditUnitController::followSelection(MEditContextHolder* source, const char* eventClass, int32_t limit)
{
    auto* sourceView = dynamic_cast<GViewer*>(source);
    GSelection* selection = sourceView ? sourceView->getSelection() : nullptr;
    if (!selection || !eventClass)
        return false;
    std::vector<MEvent*> selected;
    CmIterator* iterator = selection->newIterator();
    // The class name must match exactly, so events of derived classes are not picked up.
    while (CmObject* object = iterator ? iterator->next() : nullptr)
        if (object->isA("MEvent") && std::strcmp(object->getClassName(), eventClass) == 0)
            selected.push_back(static_cast<MEvent*>(object));
    delete iterator;
    if (selected.empty())
        return false;
    CmLinkedList removed;
    for (int32_t i = 0; i < contexts_.getCount(); ++i) {
        auto* context = static_cast<MEditContext*>(contexts_.at(i));
        if (!context->getEvent())
            continue;
        auto kept = std::find(selected.begin(), selected.end(), context->getEvent());
        // Taking a matched event out of the vector leaves just those that still need a context.
        if (kept != selected.end())
            selected.erase(kept);
        else
            removed.add(context);
    }
    CmLinkedList added;
    // Here the list takes over the creation reference, so no release follows as in
    // updateContexts(). addContext() retains the context in contexts_ before this list is
    // destroyed.
    added.setOwnershipMode(CmContainer::kModeOwned);
    for (MEvent* event : selected) {
        MEditContext* holder = source->findContext(event);
        if (!holder)
            continue;
        added.add(new MEditContext(holder, event));
        // The limit counts new contexts only, not those kept; zero or less means no limit.
        if (limit > 0 && added.getCount() >= limit)
            break;
    }
    return replaceContexts(removed, added);
}

// Gives the earliest start in seconds: starts of 4.0 and 2.5 yield 2.5. With no contexts it
// returns false and leaves the argument unchanged.
bool MEditUnitController::getDataStart(TTime& time)
{
    const CmLinkedList list = getContextList();
    if (list.isEmpty())
        return false;
    double earliest = DBL_MAX;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* context = static_cast<MEditContext*>(list.at(i));
        MEvent* event = context->getEvent();
        MEditContext* parent = context->getParent();
        // An event with a length is placed through its parent context; without a parent, an event
        // or a length, the context's origin stands in.
        const double start = parent && event && event->getLength() != 0.0
                                 ? parent->eventStartToGlobal(event)
                                 : context->getOrigin().convertInto(gSecondsDomain);
        earliest = std::min(earliest, start);
    }
    time.setTime(TTime(gSecondsDomain, earliest));
    return true;
}

bool MEditUnitController::getDataEnd(TTime& time)
{
    const CmLinkedList list = getContextList();
    if (list.isEmpty())
        return false;
    // Starts at the lowest finite double, so an end before zero is still accepted as the latest.
    double latest = -DBL_MAX;
    for (int32_t i = 0; i < list.getCount(); ++i)
        latest = std::max(latest, static_cast<MEditContext*>(list.at(i))->getEnd().convertInto(gSecondsDomain));
    time.setTime(TTime(gSecondsDomain, latest));
    return true;
}

// Joins the selections of the time views into one span: 1 to 3 in one view and 2 to 5 in another
// give 1 to 5 seconds.
bool MEditUnitController::getSelectionRange(TTime& start, TTime& end)
{
    double first = DBL_MAX;
    double last = 0.0;
    forEachTimeView([&](MTimeView* view) {
        GSelection* selection = view->getSelection();
        TTime s(gSecondsDomain, 0.0), e(gSecondsDomain, 0.0);
        if (!selection || selection->isEmpty() || !view->getObjectRange(selection, s, e))
            return;
        first = std::min(first, s.convertInto(gSecondsDomain));
        last = std::max(last, e.convertInto(gSecondsDomain));
    });
    // Also catches the case where no view contributed, as first is then still DBL_MAX. A span
    // without length gives false too, and the arguments stay unchanged.
    if (!(last > first))
        return false;
    start.setTime(TTime(gSecondsDomain, first));
    end.setTime(TTime(gSecondsDomain, last));
    return true;
}

void MEditUnitController::refreshViews()
{
    PTimeEditController* controller = getTimeEditController();
    for (int32_t i = 0; i < countSubControllers(); ++i) {
        GViewer* viewer = getSubController(i);
        if (auto* view = dynamic_cast<MTimeView*>(viewer)) {
            view->update(view->currentContext(), 1);
            if (controller)
                view->setCursorPosition(controller->getTransportCursorPixel(), false);
        }
        // Repaints viewers that are not time views as well; for a time view it comes after the
        // update and the cursor, so the repaint shows both.
        if (auto* view = dynamic_cast<UView*>(viewer))
            view->invalidateAll();
    }
}

UView* MEditUnitController::createLaneHeader(const URect& rect) { return new MLaneControlView(rect, this); }

void registerEditUnitControllerClass()
{
    registerClass<MEditUnitController>(PEditUnitController::classRecord(),
                                       &createDefaultInstance<MEditUnitController>);
}

} // namespace lumetra
