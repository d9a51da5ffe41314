#include "foundation/misc/FComponentManager.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"

namespace lumetra {

// ---------------------------------------------------------------- FComponent

namespace {

// The texts that built-in components report.
const char* const kVendor = "Lumetra";
UTranslatedString kUrl{"https://lumetra.example.org/"};
UTranslatedString kEmail{"support@lumetra.example.org"};

std::string applicationFileName()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, size_t(n));
    return path.substr(path.rfind('/') + 1);
}

} // namespace

FComponent::FComponent(const char* category, const char* name, FComponentFactory factory, int32_t flags,
                       const UniqueID* classId)
    : factory_(factory), flags_(flags), name_(name), category_(category)
{
    if (classId)
        classId_ = *classId;
}

FComponent::FComponent(const FComponent& other)
    : CmObject(other), factory_(other.factory_), flags_(other.flags_), name_(other.name_),
      category_(other.category_), classId_(other.classId_), available_(other.isAvailable())
{
}

int32_t FComponent::compare(const CmObject* other) const
{
    if (!other || !other->isA("FComponent"))
        return CmObject::compare(other);
    const auto* them = static_cast<const FComponent*>(other);
    int32_t order = category_.compare(them->category_);
    if (order == 0)
        order = name_.compare(them->name_);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

const char* FComponent::getVendor() const { return kVendor; }
const char* FComponent::getUrl() const { return kUrl.getText(); }
const char* FComponent::getEmail() const { return kEmail.getText(); }

void FComponent::getModuleName(CmStr& out) const
{
    static const std::string* name = new std::string(applicationFileName()); // never destroyed
    out = name->c_str();
}

void FComponent::setAvailable(bool available)
{
    if (available_.exchange(available, std::memory_order_relaxed) != available)
        FComponentManager::noteChange();
}

CmObject* FComponent::create(CmObject* context)
{
    CmObject* made = factory_ ? factory_(context) : nullptr;
    if (made)
        setAvailable(true);
    return made;
}

// ---------------------------------------------------------------- FViewComponent

FViewComponent::FViewComponent(const char* dataClass, const char* category, const char* title, FViewFactory factory)
    : title_(title), dataClass_(dataClass), category_(category), factory_(factory)
{
}

// ---------------------------------------------------------------- FComponentManager

namespace {

// Registrations come from start-up and from the module scan on the main thread, but
// engines (compression) are created from worker threads too: the lists are guarded.
// Records are never removed while the program runs, so pointers handed out stay valid.
struct ComponentLists {
    std::recursive_mutex lock;
    std::vector<FComponent*> components; // owned, sorted by category, then name
    std::vector<FViewComponent*> views;  // owned, in registration order
    std::vector<FComponentListener*> listeners;
    FComponentModules* modules = nullptr;
};

ComponentLists& lists()
{
    static auto* instance = new ComponentLists; // never destroyed: used until exit
    return *instance;
}

// The run of the category: the consecutive components whose category compares equal.
std::pair<size_t, size_t> runOf(const std::vector<FComponent*>& components, const char* category)
{
    const CmStr wanted(category);
    auto first = std::lower_bound(components.begin(), components.end(), wanted,
                                  [](const FComponent* c, const CmStr& w) { return c->getCategory().compare(w) < 0; });
    auto last = std::upper_bound(first, components.end(), wanted,
                                 [](const CmStr& w, const FComponent* c) { return w.compare(c->getCategory()) < 0; });
    return {size_t(first - components.begin()), size_t(last - components.begin())};
}

FComponent* atIndex(const char* category, int32_t index)
{
    if (!category || index < 0)
        return nullptr;
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    const auto [first, last] = runOf(l.components, category);
    return size_t(index) < last - first ? l.components[first + size_t(index)] : nullptr;
}

} // namespace

FComponent* FComponentManager::registerComponent(const char* category, const char* name, int32_t flags,
                                                 FComponentFactory factory, const UniqueID& uid)
{
    return addComponent(new FComponent(category, name, factory, flags, &uid));
}

FComponent* FComponentManager::registerComponent(const char* category, const char* name, int32_t flags,
                                                 FComponentFactory factory, const char* classIdText)
{
    UniqueID uid;
    if (classIdText)
        uid.fromString(classIdText);
    return addComponent(new FComponent(category, name, factory, flags, &uid));
}

FComponent* FComponentManager::addComponent(FComponent* component)
{
    if (!component)
        return nullptr;
    ComponentLists& l = lists();
    if (FComponentModules* modules = getModules())
        component->setAvailable(modules->readAvailability(component->getCategory().text(), component->getName().text()));
    std::lock_guard guard(l.lock);
    auto at = std::upper_bound(l.components.begin(), l.components.end(), component,
                               [](const FComponent* a, const FComponent* b) { return a->compare(b) < 0; });
    l.components.insert(at, component);
    noteChange();
    return component;
}

int32_t FComponentManager::removeComponents(const std::function<bool(const FComponent*)>& which)
{
    std::vector<FComponent*> removed;
    {
        ComponentLists& l = lists();
        std::lock_guard guard(l.lock);
        auto kept = std::stable_partition(l.components.begin(), l.components.end(),
                                          [&which](const FComponent* c) { return !which(c); });
        removed.assign(kept, l.components.end());
        l.components.erase(kept, l.components.end());
    }
    if (!removed.empty())
        noteChange();
    for (FComponent* component : removed)
        component->release();
    return int32_t(removed.size());
}

namespace {
std::atomic<uint64_t> gChanges{0};
} // namespace

uint64_t FComponentManager::changeCount() { return gChanges.load(std::memory_order_acquire); }

void FComponentManager::noteChange() { gChanges.fetch_add(1, std::memory_order_acq_rel); }

int32_t FComponentManager::countComponents(const char* category)
{
    if (FComponentModules* modules = getModules())
        modules->scanModules();
    if (!category)
        return 0;
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    const auto [first, last] = runOf(l.components, category);
    return int32_t(last - first);
}

FComponent* FComponentManager::findComponent(const char* category, int32_t index) { return atIndex(category, index); }

FComponent* FComponentManager::findComponent(const char* category, const char* name)
{
    if (!category)
        return nullptr;
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    const auto [first, last] = runOf(l.components, category);
    for (size_t i = first; i < last; ++i)
        if (l.components[i]->getName().compare(name) == 0)
            return l.components[i];
    return nullptr;
}

FComponent* FComponentManager::findComponentByUID(const UniqueID& uid)
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    for (FComponent* c : l.components)
        if (c->getClassId() == uid)
            return c;
    return nullptr;
}

FComponent* FComponentManager::findComponentFor(const CmObject* object, const char* category)
{
    if (!object || !category)
        return nullptr;
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    const auto [first, last] = runOf(l.components, category);
    for (size_t i = first; i < last; ++i)
        if (object->isTypeOf(l.components[i]->getName().text()))
            return l.components[i];
    for (size_t i = first; i < last; ++i)
        if (object->isA(l.components[i]->getName().text()))
            return l.components[i];
    return nullptr;
}

const char* FComponentManager::getComponentName(const char* category, int32_t index)
{
    FComponent* c = atIndex(category, index);
    return c ? c->getName().text() : nullptr;
}

int32_t FComponentManager::getComponentFlags(const char* category, int32_t index)
{
    FComponent* c = atIndex(category, index);
    return c ? c->getFlags() : 1;
}

// The factories run outside the lock: they may register or look up components.
CmObject* FComponentManager::createComponent(CmObject* context, const char* category, const char* name)
{
    FComponent* c = findComponent(category, name);
    return c ? c->create(context) : nullptr;
}

CmObject* FComponentManager::createComponentAt(CmObject* context, const char* category, int32_t index)
{
    FComponent* c = atIndex(category, index);
    return c ? c->create(context) : nullptr;
}

CmObject* FComponentManager::createComponentByUID(CmObject* context, const UniqueID& uid)
{
    FComponent* c = findComponentByUID(uid);
    return c ? c->create(context) : nullptr;
}

CmObject* FComponentManager::createComponentFor(CmObject* object, const char* category)
{
    FComponent* c = findComponentFor(object, category);
    return c ? c->create(object) : nullptr;
}

bool FComponentManager::storeAvailability(const char* category)
{
    FComponentModules* modules = getModules();
    if (!modules || !category)
        return false;
    bool stored = true;
    const int32_t count = countComponents(category);
    for (int32_t i = 0; i < count; ++i)
        if (FComponent* c = atIndex(category, i))
            stored = modules->writeAvailability(category, c->getName().text(), c->isAvailable()) && stored;
    return stored;
}

void FComponentManager::registerViewComponent(const char* dataClass, const char* category, const char* title,
                                              FViewFactory factory)
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    l.views.push_back(new FViewComponent(dataClass, category, title, factory));
}

CmObject* FComponentManager::createView(CmObject* object, CmObject* parent, const char* category, int32_t index)
{
    if (!object || !category || index < 0)
        return nullptr;
    FViewFactory exact = nullptr;
    FViewFactory derived = nullptr;
    {
        ComponentLists& l = lists();
        std::lock_guard guard(l.lock);
        int32_t exactSeen = 0;
        int32_t derivedSeen = 0;
        for (const FViewComponent* v : l.views) {
            if (v->getCategory().compare(category) != 0)
                continue;
            if (object->isTypeOf(v->getDataClass().text())) {
                if (exactSeen++ == index)
                    exact = v->getFactory();
            } else if (object->isA(v->getDataClass().text())) {
                if (derivedSeen++ == index)
                    derived = v->getFactory();
            }
        }
    }
    if (exact)
        if (CmObject* view = exact(object, parent))
            return view;
    return derived ? derived(object, parent) : nullptr;
}

int32_t FComponentManager::countViewComponents()
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    return int32_t(l.views.size());
}

const FViewComponent* FComponentManager::getViewComponent(int32_t index)
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    return index >= 0 && size_t(index) < l.views.size() ? l.views[size_t(index)] : nullptr;
}

void FComponentManager::addListener(FComponentListener* listener)
{
    if (!listener)
        return;
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    l.listeners.push_back(listener);
}

void FComponentManager::removeListener(FComponentListener* listener)
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    auto at = std::find(l.listeners.begin(), l.listeners.end(), listener);
    if (at != l.listeners.end())
        l.listeners.erase(at);
}

int32_t FComponentManager::getListenerCount()
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    return int32_t(l.listeners.size());
}

FComponentListener* FComponentManager::getListener(int32_t index)
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    return index >= 0 && size_t(index) < l.listeners.size() ? l.listeners[size_t(index)] : nullptr;
}

void FComponentManager::setModules(FComponentModules* modules)
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    l.modules = modules;
}

FComponentModules* FComponentManager::getModules()
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    return l.modules;
}

int32_t FComponentManager::getComponentCount()
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    return int32_t(l.components.size());
}

void FComponentManager::resetForTesting()
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    for (FComponent* c : l.components)
        c->release();
    for (FViewComponent* v : l.views)
        v->release();
    l.components.clear();
    l.views.clear();
    l.listeners.clear();
    noteChange();
}

FComponentManager::EmptiedForTesting::EmptiedForTesting()
{
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    components_.swap(l.components);
    views_.swap(l.views);
    listeners_.swap(l.listeners);
    noteChange();
}

FComponentManager::EmptiedForTesting::~EmptiedForTesting()
{
    resetForTesting();
    ComponentLists& l = lists();
    std::lock_guard guard(l.lock);
    l.components.swap(components_);
    l.views.swap(views_);
    l.listeners.swap(listeners_);
    noteChange();
}

void registerComponentClasses()
{
    registerClass<FComponent>(CmObject::classRecord(), &createDefaultInstance<FComponent>);
    registerClass<FViewComponent>(CmObject::classRecord(), &createDefaultInstance<FViewComponent>);
}

} // namespace lumetra
