// The edit-context actions of MEditContextHolder: opening editors, adding parts as lanes to
// an open editor, muting and colouring the objects of the holder's contexts.

#include <algorithm>
#include <memory>
#include <vector>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MAttributeCommand.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

// The selected objects, in the selection's order.
std::vector<CmObject*> objectsOf(const CmContainer* container)
{
    // A copy of the pointers, so the callers may act on the objects without holding an iterator on
    // a selection that could change meanwhile. A null container gives an empty list, which spares
    // the callers a check. The objects are not retained.
    std::vector<CmObject*> objects;
    std::unique_ptr<CmIterator> it(container ? container->newIterator() : nullptr);
    while (it && !it->isDone())
        if (CmObject* object = it->next())
            objects.push_back(object);
    return objects;
}

// A missing context counts as locked, so a caller that gets false here may use the context without
// a null check. A context without an event is not locked.
bool isLockedContext(const MEditContext* context)
{
    return !context || (context->getEvent() && context->getEvent()->isLocked());
}

// The contexts made for the editors, each with the one reference the list holds.
struct ContextList {
    std::vector<MEditContext*> contexts;
    ContextList() = default;
    // Copying is ruled out because two lists with the same pointers would each release them.
    ContextList(const ContextList&) = delete;
    ContextList& operator=(const ContextList&) = delete;
    ~ContextList()
    {
        for (MEditContext* context : contexts)
            context->release();
    }
    // Makes a new context for an event, based on the one it was found in; addCopy is for contexts
    // that already stand for the event to open.
    void addFor(MEditContext* source, MEvent* event) { contexts.push_back(new MEditContext(source, event)); }
    void addCopy(MEditContext* source) { contexts.push_back(new MEditContext(*source)); }
    bool empty() const { return contexts.empty(); }
};

// The event the action names, or a member of its virtual group, expanded into the members
// found through the root (each once).
void expandGroup(MEvent* event, MRoot* root, std::vector<MEvent*>& out)
{
    // Keeps the order in which the events are first found. With A and B in one group and both
    // named by the action, A brings in A and B, and B then adds nothing.
    auto addOnce = [&](MEvent* each) {
        if (std::find(out.begin(), out.end(), each) == out.end())
            out.push_back(each);
    };
    // The root is searched only for events flagged as group members. Without the flag, a root or a
    // group, the event stands for itself.
    MVirtualGroupEvent* group = event->hasFlag(MEvent::kGroupMember) && root ? root->findVirtualGroup(event) : nullptr;
    if (!group || !group->getGroup()) {
        addOnce(event);
        return;
    }
    const CmLinkedList& members = group->getGroup()->getMembers();
    // The event itself is not added separately here; it comes in as one of the members.
    for (int32_t i = 0; i < members.getCount(); ++i)
        if (auto* member = dynamic_cast<MEvent*>(members.at(i)))
            addOnce(member);
}

// Opens editors for the collected contexts (only the preferred constructor's, when given),
// attaches them to the view's window (its parent's when the current context was opened) and
// shows them unless the action names a class; more than three are cascaded.
void openCollected(GViewer* view, GAction* action, const ContextList& collected, MEditorConstructor* preferred,
                   bool fromCurrent)
{
    CmLinkedList contexts;
    for (MEditContext* context : collected.contexts)
        contexts.add(context);
    CmLinkedList windows;
    MEditorConstructor::openEditors(contexts, windows, preferred);
    UWindow* home = view->getWindow();
    if (home && fromCurrent && home->getParentWindow())
        home = home->getParentWindow();
    const bool show = action->getAttribute("Class") == nullptr;
    std::vector<UWindow*> made;
    for (int32_t i = 0; i < windows.getCount(); ++i) {
        auto* window = dynamic_cast<UWindow*>(windows.at(i));
        if (!window)
            continue;
        made.push_back(window);
        // An editor may come back in the very window the action started from, and a window must
        // not be attached to itself.
        if (home && home != window)
            home->attachWindow(window);
        if (show)
            window->show();
    }
    // Counts the windows collected above, not the contexts: three stay where they are, four are
    // cascaded.
    if (made.size() > 3)
        if (UDesktop* desktop = UDesktop::getDesktop())
            desktop->cascadeWindows(&made, nullptr);
}

} // namespace

// --- Open ----------------------------------------------------------------------------------

int32_t MEditContextHolder::openObjects(GAction* action, bool checkOnly, MOpenFilter* filter)
{
    // The result is 1 for done or possible and -1 for not available. With checkOnly set, no
    // context is made and no window opened.
    GViewer* view = getView();
    if (!view || !action)
        return -1;
    ContextList collected;
    bool currentAccepted = false;
    // An event can be opened when it has a context, the operations of that context accept it and
    // the context is not locked. The tests run in this order, so the operations are never asked
    // through a null pointer.
    auto openable = [&](MEvent* event, MEditContext* context) {
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        return operations && operations->canOpen(event) && !isLockedContext(context);
    };

    // An event named by the action takes precedence over the selection, and the filter is not
    // consulted for it.
    if (auto* object = dynamic_cast<MEvent*>(action->getAttribute("Object"))) {
        MEditContext* context = findContext(object);
        // Spelled out instead of using isLockedContext, which would also refuse an object that has
        // no context.
        if (context && context->getEvent() && context->getEvent()->isLocked())
            return -1;
        if (checkOnly)
            return 1;
        if (openable(object, context))
            collected.addFor(context, object);
    } else {
        GSelection* selection = view->getSelection();
        if (!selection)
            return -1;
        const std::vector<CmObject*> selected = objectsOf(selection);
        bool filterAccepted = false;
        if (filter) {
            // One accepted object is enough to go on; the others are sorted out one by one when
            // the contexts are collected.
            for (CmObject* object : selected)
                if (filter->accepts(object)) {
                    filterAccepted = true;
                    break;
                }
            if (!filterAccepted) {
                MEditContext* current = currentContext();
                // Reached only when the filter accepts nothing in the selection: the event of the
                // current context may then stand in for it.
                currentAccepted = current && current->getEvent() && filter->accepts(current->getEvent());
                filterAccepted = currentAccepted;
            }
        }
        if (checkOnly)
            return (filter ? filterAccepted : !selection->isEmpty()) ? 1 : -1;
        // currentAccepted can only become true inside the filter branch above, so the else part
        // may use the filter without testing it.
        if (!currentAccepted) {
            for (CmObject* object : selected) {
                auto* event = dynamic_cast<MEvent*>(object);
                if (!event || (filter && !filter->accepts(object)))
                    continue;
                MEditContext* context = findContext(event);
                if (openable(event, context))
                    collected.addFor(context, event);
            }
        } else {
            // The filter may take over the whole job; true means it is done and no editor is
            // opened here.
            if (filter->openContexts(contexts_))
                return 1;
            for (MEditContext* context : contexts_)
                if (context->getEvent() && filter->accepts(context->getEvent()))
                    collected.addCopy(context);
        }
    }
    // Having nothing to open still counts as handled.
    if (collected.empty())
        return 1;

    openCollected(view, action, collected, nullptr, currentAccepted);
    return 1;
}

// --- Open an editor by name ----------------------------------------------------------------

int32_t openEditorForAction(MEditContextHolder* holder, GAction* action, bool query, MEditorConstructor* constructor)
{
    // Unlike openObjects this answers 0 or 1, where 0 means there is nothing this constructor
    // could open.
    GViewer* view = holder ? holder->getView() : nullptr;
    if (!view || !action || !constructor)
        return 0;
    ContextList collected;
    // The same conditions as in openObjects, and in addition the given constructor has to accept
    // the event.
    auto addEvent = [&](MEvent* event) {
        MEditContext* context = holder->findContext(event);
        MEventOperations* operations = context ? context->getEventOperations() : nullptr;
        if (operations && operations->canOpen(event) && !isLockedContext(context) && constructor->acceptsEvent(event))
            collected.addFor(context, event);
    };
    if (auto* object = dynamic_cast<MEvent*>(action->getAttribute("Object"))) {
        addEvent(object);
    } else {
        // The selected parts (the project window), else the parts the editor shows.
        GSelection* selection = view->getSelection();
        // A null selection needs no check, as objectsOf turns it into an empty list.
        for (CmObject* object : objectsOf(selection))
            if (auto* event = dynamic_cast<MEvent*>(object); event && event->isPartEvent())
                addEvent(event);
        // Tested on what was collected, not on the selection: if parts are selected but all are
        // locked or refused by the constructor, the contexts of the holder are used as well.
        if (collected.empty())
            for (int32_t i = 0; i < holder->countContexts(); ++i) {
                MEditContext* context = holder->contextAt(i);
                MEvent* part = context ? context->getEvent() : nullptr;
                if (part && part->isPartEvent() && constructor->acceptsEvent(part) && !isLockedContext(context))
                    collected.addCopy(context);
            }
    }
    if (collected.empty())
        return 0;
    // Asked only after collecting, so a query goes through the same conditions as a real call. The
    // contexts made for it are released when the list goes out of scope.
    if (query)
        return 1;
    // Passing false attaches the new windows to the view's own window rather than to its parent.
    openCollected(view, action, collected, constructor, false);
    return 1;
}

// --- AddToOpenEditor -----------------------------------------------------------------------

int32_t MEditContextHolder::addToOpenEditor(GAction*, bool checkOnly)
{
    MTimeEditController* editor = nullptr;
    UWindow* editorWindow = nullptr;
    if (UDesktop* desktop = UDesktop::getDesktop()) {
        std::vector<UWindow*> windows;
        desktop->collectWindows("UWindow", windows);
        for (UWindow* window : windows) {
            UWindowOwner* owner = window->getOwner();
            auto* controller = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
            if (!controller)
                continue;
            // The first unit of a fitting kind settles the choice, and the loop over the windows
            // then stops too. With several editors open, the order from collectWindows decides
            // which one gets the lanes.
            for (int32_t u = 0; u < controller->countUnits() && !editor; ++u) {
                GEditUnitController* unit = controller->getUnit(u);
                if (unit->isA("MAudioPartEditController") || unit->isA("MMidiEditController")) {
                    editor = controller;
                    editorWindow = window;
                }
            }
            if (editor)
                break;
        }
    }
    if (!editor)
        return 1;
    GViewer* view = getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return -1;
    // The check goes by the selection alone; whether its parts can become lanes is found out only
    // when the action runs.
    if (checkOnly)
        return selection->isEmpty() ? -1 : 1;

    ContextList collected;
    for (CmObject* object : objectsOf(selection)) {
        auto* event = dynamic_cast<MEvent*>(object);
        MEditContext* context = event ? findContext(event) : nullptr;
        if (context && !isLockedContext(context))
            collected.addFor(context, event);
    }
    // Holds the contexts the editor does not show yet, so repeating the action does not add the
    // same lanes twice. The contexts belong to collected, which is declared earlier and so is
    // destroyed later than this list.
    CmLinkedList remaining;
    for (MEditContext* context : collected.contexts)
        if (!editor->hasContextFor(context))
            remaining.add(context);
    // The same units end up in two containers: in owned mode here, and in shared mode in the list
    // that travels with the action.
    CmArray units(0, 10);
    units.setOwnershipMode(CmContainer::kModeOwned);
    if (remaining.isEmpty() || !MMultiPartEditorConstructor::createEditUnits(remaining, units) ||
        units.getCount() == 0)
        return 1;

    auto* controllers = new CmLinkedList();
    controllers->setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < units.getCount(); ++i)
        controllers->add(units.at(i));
    // The new lanes go behind the existing ones: an editor with lanes 0 to 2 counts 3, so they are
    // inserted at 3.
    const int32_t index = editor->countLanes();
    auto* insert = new GAction("Edit", "Insert EditLanes");
    insert->addIntAttribute("Index", index);
    insert->addAttribute("Controllers", controllers, true);
    controllers->release(); // the action owns the list
    FMessage message(kActionPerform);
    message.setObject("Action", insert, 1);
    message.setInt("Index", index);
    // Still valid after the release above, because the action's attribute holds the list. Moving
    // the release of the action ahead of this line would break that.
    message.setObject("Controllers", controllers, 0);
    // The editor comes to the front only if it handled the message.
    if (offerMessage(editor, &message) > 0 && editorWindow)
        editorWindow->bringToFront();
    return 1;
}

// --- Mute ----------------------------------------------------------------------------------

int32_t MEditContextHolder::muteObjects(GAction* action, int32_t mode, bool checkOnly)
{
    if (!action)
        return -1;
    // The state the events should end in. For kToggleMute this is only a start value, and the real
    // one is worked out from the selection below.
    bool target = mode == kMute;
    // The "Toggle" attribute flips each event on its own, while the mode kToggleMute finds one
    // state for all. With A muted and B not, the attribute gives A unmuted and B muted; the mode
    // mutes B and leaves A muted.
    const bool toggle = action->getIntAttribute("Toggle") > 0;
    const bool all = action->getIntAttribute("All") > 0;
    CmObject* objectsAttribute = action->getAttribute("Objects");
    MRoot* root = currentRoot();
    std::vector<MEvent*> events;

    // Whether the event would change, and the change itself.
    auto changes = [&](MEvent* event, bool flip) {
        // An event already in the wanted state is no change, so it gets no command and does not
        // enable the action. When flipping, the current state does not matter.
        if (!event->canMute() || (!flip && event->isMuted() == target))
            return false;
        MEditContext* context = findContext(event);
        // The null test for the context is inside isLockedContext, which has to come first.
        return !isLockedContext(context) && context->getEvent() && context->getEventOperations();
    };
    auto apply = [&](bool flip) {
        bool any = false;
        for (MEvent* event : events) {
            if (!changes(event, flip))
                continue;
            any = true;
            // For a check one possible change is enough, and the loop ends before anything is
            // altered.
            if (checkOnly)
                break;
            MEditContext* context = findContext(event);
            context->getEventOperations()->setMuted(*context, event, flip ? !event->isMuted() : target);
        }
        return any;
    };

    if (auto* object = dynamic_cast<MEvent*>(action->getAttribute("Object"))) {
        if (checkOnly)
            return 1;
        expandGroup(object, root, events);
        // A named object is set to the wanted state along with its group; the "Toggle" attribute
        // is not used for it.
        apply(false);
        return 1;
    }
    // The mode kToggleMute works on the selection even if the action also carries "Objects" or
    // "All".
    if ((!objectsAttribute && !all) || mode == kToggleMute) {
        GViewer* view = getView();
        GSelection* selection = view ? view->getSelection() : nullptr;
        if (!selection || selection->getKind() != GSelection::kKindList)
            return -1;
        // Selected events are taken as they are, without bringing in the other members of their
        // groups; only the action's own objects are expanded.
        for (CmObject* object : objectsOf(selection))
            if (auto* event = dynamic_cast<MEvent*>(object))
                events.push_back(event);
        if (mode == kToggleMute) {
            target = false;
            // A single event that can be muted and is not yet makes this a mute. Only when none is
            // left are the events unmuted.
            for (MEvent* event : events)
                if (event->canMute() && !event->isMuted())
                    target = true;
        }
    } else if (all) {
        MEditCandidateList candidates;
        // The lambda captures nothing, so the list reaches it through the data pointer. Returning
        // true keeps the walk going.
        forEachEvent(
            [](MEvent* event, MEditContext* context, void* data) {
                static_cast<MEditCandidateList*>(data)->add(event, context);
                return true;
            },
            &candidates);
        // The cast needs no test, as the callback above adds nothing but events.
        for (int32_t i = 0; i < candidates.getCount(); ++i)
            events.push_back(static_cast<MEvent*>(candidates.getObject(i)));
    } else if (auto* container = dynamic_cast<CmContainer*>(objectsAttribute)) {
        for (CmObject* object : objectsOf(container))
            if (auto* event = dynamic_cast<MEvent*>(object))
                expandGroup(event, root, events);
    }
    const bool any = apply(toggle);
    // A check gives 1 if something would change and 0 if not, while a real run gives 1 either way.
    return checkOnly ? (any ? 1 : 0) : 1;
}

// --- Colour --------------------------------------------------------------------------------

int32_t MEditContextHolder::colorizeObjects(GAction* action, bool checkOnly)
{
    if (!action)
        return -1;
    // The check does not look at the selection, so the colour action is on offer even when nothing
    // is selected.
    if (checkOnly)
        return 1;
    static UTranslatedString description{"Colorize Events"};
    // Collects one command per event, so the whole selection is coloured in a single transaction.
    MEditTransaction transaction(currentRoot());
    const int32_t index = action->getIntAttribute("ColorIndex");
    GViewer* view = getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (selection && !selection->isEmpty())
        for (CmObject* object : objectsOf(selection))
            if (auto* event = dynamic_cast<MEvent*>(object)) {
                // The context only supplies the node; an event without one still gets its command,
                // with a null node.
                MEditContext* context = findContext(event);
                transaction.addCommand(new MColorCommand(event, index, context ? context->getNode() : nullptr));
            }
    // Reached with an empty selection too, in which case the transaction holds no commands.
    transaction.commitWithAction(action, description.getText());
    return 1;
}

} // namespace lumetra
