/*
 * Decides which constructors open editors for a set of edit contexts. Unless a preferred
 * constructor is given, openEditors first asks the registered ones which contexts they would take,
 * drops swallowed contexts and ranks the candidates; it then lets them open editors until no
 * context is left. A constructor judges a context by its event. The event-based kind compares the
 * event's class, while the switchable kind hands collecting, opening and swallowing to its current
 * default. The registry is shared by the whole process and gets its owning mode from startup.
 */
#include "editors/timeview/MEditorConstructor.h"

#include <typeinfo>
#include <cstring>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

constexpr int32_t kGrowthStep = 10;

// Null for a null entry, an object that is no MEditContext or a context without an event; the
// callers skip all three.
MEvent* eventOf(CmObject* object)
{
    auto* context = dynamic_cast<MEditContext*>(object);
    return context ? context->getEvent() : nullptr;
}

void removeCollected(CmContainer& contexts, const CmContainer& collected)
{
    for (int32_t i = 0; i < collected.getCount(); ++i)
        contexts.remove(collected.at(i));
}

} // namespace

// --- The registry -----------------------------------------------------------------------------

CmArray& MEditorConstructor::getRegistry()
{
    // Created on first use and never deleted here, so constructors can be added before the
    // start-up hook has run.
    static CmArray* registry = new CmArray(0, kGrowthStep);
    return *registry;
}

bool MEditorConstructor::startup()
{
    getRegistry().setOwnershipMode(CmContainer::kModeOwned);
    return true;
}

void MEditorConstructor::resetForTesting()
{
    CmArray& registry = getRegistry();
    // Owning mode makes removeAll delete the constructors even if startup has not run; the earlier
    // mode is put back afterwards.
    const CmContainer::Mode mode = registry.getOwnershipMode();
    registry.setOwnershipMode(CmContainer::kModeOwned);
    registry.removeAll();
    registry.setOwnershipMode(mode);
}

void MEditorConstructor::addToRegistry(MEditorConstructor* constructor)
{
    if (constructor)
        getRegistry().add(constructor);
}

void MEditorConstructor::collectContexts(const CmContainer& contexts, CmContainer& out)
{
    // Appends without clearing the output, which is why openEditors empties its scratch list
    // before each call.
    for (int32_t i = 0; i < contexts.getCount(); ++i) {
        MEvent* event = eventOf(contexts.at(i));
        if (event && acceptsEvent(event))
            out.add(contexts.at(i));
    }
}

bool MEditorConstructor::openEditors(CmContainer& contexts, CmLinkedList& windows, MEditorConstructor* preferred)
{
    CmLinkedList candidates;
    CmArray scratch(0, kGrowthStep);
    // A preferred constructor is the sole candidate: the registry is not consulted and
    // swallowsContexts is not asked.
    if (preferred) {
        candidates.add(preferred);
    } else {
        CmArray& registry = getRegistry();
        int32_t best = 0;
        for (int32_t i = 0; i < registry.getCount(); ++i) {
            auto* constructor = static_cast<MEditorConstructor*>(registry.at(i));
            scratch.removeAll();
            constructor->collectContexts(contexts, scratch);
            if (scratch.getCount() == 0)
                continue;
            // Swallowed contexts leave the list at once and get no editor. Constructors later in
            // the registry no longer see them, and candidates found earlier lose them too, since
            // the second pass collects afresh.
            if (constructor->swallowsContexts(scratch)) {
                removeCollected(contexts, scratch);
                continue;
            }
            // Only a count above the best so far goes to the front; a tie or a smaller count goes
            // to the end. Counts of 2, 5 and 3 for A, B and C give the order B, A, C, so the
            // constructor that collected the most comes first.
            if (scratch.getCount() > best) {
                best = scratch.getCount();
                candidates.addFirst(constructor);
            } else {
                candidates.add(constructor);
            }
        }
    }
    for (int32_t i = 0; i < candidates.getCount() && !contexts.isEmpty(); ++i) {
        auto* constructor = static_cast<MEditorConstructor*>(candidates.at(i));
        // Collected again because an earlier candidate may have taken some of these contexts. If B
        // takes four of five contexts and A wants two, one of them shared, A now gets only the
        // other one.
        scratch.removeAll();
        constructor->collectContexts(contexts, scratch);
        if (scratch.getCount() == 0)
            continue;
        constructor->openEditor(scratch, windows);
        removeCollected(contexts, scratch);
    }
    return !windows.isEmpty();
}

void MEditorConstructor::collectTimeEditorConstructors(CmContainer& out)
{
    CmArray& registry = getRegistry();
    for (int32_t i = 0; i < registry.getCount(); ++i) {
        CmObject* entry = registry.at(i);
        if (entry->isA("MTimeEditorConstructor")) {
            out.add(entry);
        } else if (entry->isA("MMultiEditorConstructor")) {
            auto* multi = static_cast<MMultiEditorConstructor*>(entry);
            // The current default wins; the registered one stands in when the current one is no
            // time editor. A switchable constructor thus adds at most one entry.
            if (multi->getDefault() && multi->getDefault()->isA("MTimeEditorConstructor"))
                out.add(multi->getDefault());
            else if (multi->getRegisteredDefault() && multi->getRegisteredDefault()->isA("MTimeEditorConstructor"))
                out.add(multi->getRegisteredDefault());
        }
    }
}

// --- Event editors ------------------------------------------------------------------------------

bool MEventEditorConstructor::acceptsEvent(MEvent* event) { return event && eventClass_ && event->isA(eventClass_); }

bool MEventEditorConstructor::showExistingEditor(const CmContainer& contexts)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return false;
    CmLinkedList events;
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        if (MEvent* event = eventOf(contexts.at(i)))
            events.add(event);
    // Without a controller class, a window found for the events is enough, whatever units it
    // holds.
    if (!controllerClass_) {
        UWindow* window = desktop->findWindowsForModel("UWindow", &events);
        if (!window)
            return false;
        window->bringToFront();
        return true;
    }
    std::vector<UWindow*> windows;
    desktop->collectWindowsForModels("UWindow", windows, &events);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        auto* controller = owner ? dynamic_cast<GEditController*>(owner->getOwnerObject()) : nullptr;
        if (!controller)
            continue;
        for (int32_t u = 0; u < controller->countUnits(); ++u) {
            // Names are compared whole, so a unit of a derived class with a name of its own does
            // not match. The first window with a matching unit comes to the front.
            if (std::strcmp(controller->getUnit(u)->getClassName(), controllerClass_) == 0) {
                window->bringToFront();
                return true;
            }
        }
    }
    return false;
}

// --- Switchable constructors ------------------------------------------------------------------

bool MEditorConstructor::namesEditor(const char* name)
{
    CmArray& registry = getRegistry();
    // A null name ends the loop before its first step.
    for (int32_t i = 0; name && i < registry.getCount(); ++i)
        if (auto* multi = dynamic_cast<MMultiEditorConstructor*>(registry.at(i)); multi && multi->findByName(name))
            return true;
    return false;
}

MMultiEditorConstructor::MMultiEditorConstructor()
{
    members_.setOwnershipMode(CmContainer::kModeOwned);
    names_.setOwnershipMode(CmContainer::kModeOwned);
}

MMultiEditorConstructor::~MMultiEditorConstructor()
{
    members_.removeAll();
    names_.removeAll();
}

CmObject* MMultiEditorConstructor::clone() const
{
    // A subclass would lose its own part in a plain MMultiEditorConstructor, so it gets null
    // unless it overrides clone.
    if (typeid(*this) != typeid(MMultiEditorConstructor))
        return nullptr;
    auto* copy = new MMultiEditorConstructor();
    for (int32_t i = 0; i < members_.getCount(); ++i) {
        CmObject* member = members_.at(i);
        CmObject* made = member ? member->clone() : nullptr;
        if (!made) {
            // Also deletes the clones already added, because the copy's lists own them.
            delete copy;
            return nullptr;
        }
        // Appended directly, not through addConstructor, which would move a default to the front
        // and change the positions.
        copy->members_.add(made);
        auto* name = i < names_.getCount() ? static_cast<CmString*>(names_.at(i)) : nullptr;
        copy->names_.add(new CmString(name ? name->text() : ""));
        if (member == current_)
            copy->current_ = static_cast<MEditorConstructor*>(made);
        if (member == registered_)
            copy->registered_ = static_cast<MEditorConstructor*>(made);
    }
    return copy;
}

void MMultiEditorConstructor::addConstructor(MEditorConstructor* constructor, const char* name, bool isDefault)
{
    if (!constructor)
        return;
    auto* text = new CmString(name ? name : "");
    // The first member becomes the default whatever isDefault says; a later default replaces it
    // and moves ahead. Adding A, B and then C as default gives C, A, B. The name goes in at the
    // same end as its member, so one index serves both lists.
    if (!current_ || isDefault) {
        current_ = constructor;
        registered_ = constructor;
        members_.addFirst(constructor);
        names_.addFirst(text);
    } else {
        members_.add(constructor);
        names_.add(text);
    }
}

bool MMultiEditorConstructor::setDefault(MEditorConstructor* constructor)
{
    if (!constructor || !members_.containsIdentical(constructor))
        return false;
    // The registered default and the member order stay as they were.
    current_ = constructor;
    return true;
}

MEditorConstructor* MMultiEditorConstructor::findByName(const char* name) const
{
    if (!name)
        return nullptr;
    // With duplicate names the member nearest the front wins; "" matches a member added without a
    // name.
    for (int32_t i = 0; i < names_.getCount(); ++i)
        if (static_cast<CmString*>(names_.at(i))->getStr().compare(name) == 0)
            return static_cast<MEditorConstructor*>(members_.at(i));
    return nullptr;
}

const char* MMultiEditorConstructor::getName(const MEditorConstructor* constructor) const
{
    const int32_t index = constructor ? members_.indexOf(constructor) : -1;
    if (index < 0 || index >= names_.getCount())
        return nullptr;
    return static_cast<CmString*>(names_.at(index))->text();
}

void MMultiEditorConstructor::collectContexts(const CmContainer& contexts, CmContainer& out)
{
    // acceptsEvent answers false in this class, so the inherited loop would find nothing. Without
    // a default nothing is collected, and openEditors passes this constructor over.
    if (current_)
        current_->collectContexts(contexts, out);
}

bool MMultiEditorConstructor::openEditor(const CmContainer& contexts, CmLinkedList& windows)
{
    return current_ && current_->openEditor(contexts, windows);
}

bool MMultiEditorConstructor::swallowsContexts(const CmContainer& contexts)
{
    return current_ && current_->swallowsContexts(contexts);
}

void registerEditorConstructorClasses()
{
    // The first two classes get no factory because openEditor is still pure virtual in them.
    registerClass<MEditorConstructor>(CmObject::classRecord(), nullptr);
    registerClass<MEventEditorConstructor>(MEditorConstructor::classRecord(), nullptr);
    registerClass<MMultiEditorConstructor>(MEditorConstructor::classRecord(),
                                           &createDefaultInstance<MMultiEditorConstructor>);
}

// The function-local static is built once, however often this is called.
void registerEditorConstructorHook() { static FInitializer start(&MEditorConstructor::startup, "MEditorConstructor"); }

} // namespace lumetra
