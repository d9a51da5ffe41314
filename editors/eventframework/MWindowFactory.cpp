/*
 * Turns the events shown in an editor window into stored event numbers, and turns numbers back
 * into an open window. Saving writes a record per edit context, then the window's own attributes.
 * Restoring fills an owned list of new contexts, from the stored records when a model is given and
 * otherwise from the selection in the active root's window; openEditors then works from that list.
 * The base class reaches a window only through getWindowRoot and getWindowContexts, which the time
 * editor's factory overrides. Selected events and the fallback search pass the same test,
 * contextFor.
 */
#include "editors/eventframework/MWindowFactory.h"

#include <cstdint>
#include <limits>

#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeView.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MEventOperations.h"
#include "editors/timeview/MEditorConstructor.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

constexpr const char* kContextList = "ContextList";
constexpr const char* kEventID = "EventID";
constexpr const char* kParentID = "ParentID";

// The root a model names: itself, none for another object, the active project without one.
MRoot* rootOf(CmObject* model)
{
    if (!model)
        return MProject::instance().getActiveRoot();
    return model->isA("MRoot") ? static_cast<MRoot*>(model) : nullptr;
}

// Answers null for a missing window, a missing owner or an owner object of another type, so
// callers have one result to test.
MTimeEditController* editorOf(UWindow* window)
{
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    return owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
}

// A stored event number: positive and within int32, else none.
bool readID(const FAttributes& record, const char* key, int32_t& id)
{
    // The upper bound is checked before narrowing: 4294967301 would otherwise become 5 and name a
    // different event.
    int64_t stored = 0;
    if (!record.getInt64(key, stored) || stored <= 0 || stored > std::numeric_limits<int32_t>::max())
        return false;
    id = int32_t(stored);
    return true;
}

// The event that shows the node an event lies in.
MEvent* showerOf(const MEvent* event)
{
    MDataNode* node = event->getParentNode();
    return node ? node->getFirstUserEvent() : nullptr;
}

} // namespace

MWindowFactory::MWindowFactory(const char* id, MEditorConstructor* constructor)
    : id_(id ? id : ""), constructor_(constructor)
{
}

// The test for a null root matters because getWindowRoot answers null for windows it does not
// know, and two nulls must not count as a match.
bool MWindowFactory::acceptsWindow(UWindow* window, CmObject* model) const
{
    MRoot* root = rootOf(model);
    return root && root == getWindowRoot(window);
}

bool MWindowFactory::saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* model)
{
    if (!window)
        return false;
    // Without a model no context records are written, just what the window saves by itself.
    if (!model)
        return window->saveAttributes(attributes);
    MRoot* root = getWindowRoot(window);
    // The model has to be the very root the window shows, because the event numbers written below
    // are looked up in that root on restore.
    if (!root || root != model)
        return false;
    const std::vector<MEditContext*>* contexts = getWindowContexts(window);
    if (!contexts || contexts->empty())
        return false;
    for (MEditContext* context : *contexts) {
        auto* record = new FAttributes;
        record->setInt(kEventID, int64_t(root->getEventID(context->getEvent())));
        // A parent number is stored only for a parent below track level. When it is absent,
        // collectStoredContexts takes the first user event of the node the event lies in.
        MEditContext* parent = context->getParent();
        if (parent && parent->getEvent() && !parent->getEvent()->isTrackEvent())
            record->setInt(kParentID, int64_t(root->getEventID(parent->getEvent())));
        attributes.appendAttributes(kContextList, record);
    }
    return window->saveAttributes(attributes);
}

UWindow* MWindowFactory::restoreWindowFromAttributes(FAttributes& attributes, CmObject* model)
{
    MRoot* root = rootOf(model);
    if (!root)
        return nullptr;
    CmLinkedList contexts;
    // The list owns the new contexts put into it, so the early returns below need no cleanup of
    // their own.
    contexts.setOwnershipMode(CmContainer::kModeOwned);
    UWindow* attachTo = nullptr;
    UDesktop* desktop = UDesktop::getDesktop();
    if (model) {
        MEvent* firstParent = nullptr;
        collectStoredContexts(attributes, root, contexts, firstParent);
        // A track event has no window looked up for itself: the window of the whole root is sought
        // instead. The cast gives both branches a common type.
        if (firstParent && desktop)
            attachTo = desktop->findWindowForModel("UWindow", firstParent->isTrackEvent() ? static_cast<CmObject*>(root)
                                                                                         : firstParent);
    }
    else if (constructor_)
        attachTo = collectSelectedContexts(root, contexts);
    if (contexts.isEmpty())
        return nullptr;
    CmLinkedList windows;
    MEditorConstructor::openEditors(contexts, windows, constructor_);
    if (windows.isEmpty())
        return nullptr;
    // Only the first opened window is attached, given the stored attributes and returned.
    auto* window = static_cast<UWindow*>(windows.at(0));
    if (attachTo && attachTo != window)
        attachTo->attachWindow(window);
    // Attributes and the restored state are set before show, so that the window first appears in
    // its stored form.
    window->loadAttributes(attributes);
    window->setStateBits(UWindow::kStateRestored, true);
    window->show();
    return window;
}

void MWindowFactory::collectStoredContexts(FAttributes& attributes, MRoot* root, CmLinkedList& out,
                                           MEvent*& firstParent)
{
    firstParent = nullptr;
    if (!root)
        return;
    // Event and parent lookups use the same flag, so both are searched for in the same way within
    // one call.
    const bool searchTree = !UWindowManager::isLayoutInProgress();
    int32_t records = 0;
    while (FAttributes* record = attributes.getNextAttributes(kContextList)) {
        // The rest of an oversized list stays unread; the walk starts over next time.
        if (++records > kMaxContextRecords) {
            // Skipped records count too, so number 1025 is the first one dropped here. Running the
            // walk to its null end is what lets the next call begin at the first record, and each
            // record handed out on the way is released.
            record->release();
            while (FAttributes* rest = attributes.getNextAttributes(kContextList))
                rest->release();
            break;
        }
        int32_t id = 0;
        MEvent* event = readID(*record, kEventID, id) ? root->findEventByID(id, searchTree) : nullptr;
        if (!event) {
            record->release();
            continue;
        }
        MEvent* parent = nullptr;
        int32_t parentID = 0;
        if (readID(*record, kParentID, parentID)) {
            parent = root->findEventByID(parentID, searchTree);
            // A stored parent counts only if it shows the node the event lies in now. If the event
            // has since moved to another node, that node's first user event takes its place.
            MDataNode* node = event->getParentNode();
            if (node && (!parent || parent->getNode() != node))
                parent = node->getFirstUserEvent();
        } else {
            parent = showerOf(event);
        }
        // Released here once for both ways out below; nothing after this reads the record.
        record->release();
        if (!parent)
            continue;
        // Set before a context for the parent is looked for, so firstParent can be filled while
        // out stays empty.
        if (!firstParent)
            firstParent = parent;
        // The new context hangs below an existing context of the parent, the first one found. If
        // the parent has none, the event is left out.
        std::vector<MEditContext*> holders;
        if (MEditContext::collectForEvent(parent, holders) && !holders.empty())
            out.add(new MEditContext(holders.front(), event));
    }
}

UWindow* MWindowFactory::collectSelectedContexts(MRoot* root, CmLinkedList& out) const
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* projectWindow = desktop && root ? desktop->findWindowForModel("UWindow", root) : nullptr;
    MTimeEditController* owner = editorOf(projectWindow);
    GEditUnitController* unit = owner ? owner->getUnit(0) : nullptr;
    auto* view = unit ? dynamic_cast<MTimeView*>(unit->getSubController(0)) : nullptr;
    GSelection* selection = view ? view->getSelection() : nullptr;
    // Past this point root is not null: without a root there is no window, hence no view and no
    // selection.
    if (!selection || !constructor_)
        return nullptr;
    for (int32_t i = 0; i < selection->getCount(); ++i) {
        // A selected object that is not an event becomes null here, and contextFor turns null
        // away.
        auto* event = dynamic_cast<MEvent*>(selection->at(i));
        if (MEditContext* context = MTimeWindowEventFilter::contextFor(constructor_, view, event))
            out.add(new MEditContext(context, event));
    }
    // This also runs when events are selected but none of them may be opened, not just when the
    // selection is empty.
    if (out.isEmpty()) {
        MTimeWindowEventFilter filter(constructor_, view);
        // The filter answers only yes or no, so the context it found for the event is looked up
        // again.
        if (MEvent* found = root->findEvent(filter, false))
            if (MEditContext* context = view->findContext(found))
                out.add(new MEditContext(context, found));
    }
    // The window is returned even if nothing was collected; the caller judges by the list.
    return projectWindow;
}

MEditContext* MTimeWindowEventFilter::contextFor(MEditorConstructor* constructor, MTimeView* view, MEvent* event)
{
    if (!constructor || !view || !event || !constructor->acceptsEvent(event))
        return nullptr;
    MEditContext* context = view->findContext(event);
    if (!context)
        return nullptr;
    // Missing operations or a missing track event do not rule an event out; only a refusal by
    // canOpen or a locked track does.
    MEventOperations* operations = context->getEventOperations();
    if (operations && !operations->canOpen(event))
        return nullptr;
    MEvent* track = context->getTrackEvent();
    return track && track->isLocked() ? nullptr : context;
}

bool MTimeWindowEventFilter::accept(MEvent* event) { return contextFor(constructor_, view_, event) != nullptr; }

bool MTimeWindowFactory::isFactoryOf(UWindow* window) const
{
    // The editor type alone does not decide: the window's settings key must also equal this
    // factory's id, which separates factories that share the same editor class.
    return editorOf(window) && window->getSettingsKey().compare(getFactoryId()) == 0;
}

MRoot* MTimeWindowFactory::getWindowRoot(UWindow* window) const
{
    MTimeEditController* editor = editorOf(window);
    return editor ? editor->getRoot() : nullptr;
}

const std::vector<MEditContext*>* MTimeWindowFactory::getWindowContexts(UWindow* window) const
{
    MTimeEditController* editor = editorOf(window);
    // Points at the list the editor hands out by reference, not at a copy, so it must not be used
    // after the editor is gone.
    return editor ? &editor->getContexts() : nullptr;
}

void registerWindowFactoryClasses()
{
    registerClass<MWindowFactory>(UWindowFactory::classRecord(), &createDefaultInstance<MWindowFactory>);
    registerClass<MTimeWindowFactory>(MWindowFactory::classRecord(), &createDefaultInstance<MTimeWindowFactory>);
}

} // namespace lumetra
