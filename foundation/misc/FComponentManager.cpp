#include "foundation/misc/FComponentManager.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace lumetra {

namespace {
struct ComponentList {
    std::mutex lock;
    std::vector<FComponent> components;
};

ComponentList& componentList()
{
    static auto* list = new ComponentList; // never destroyed: used until exit
    return *list;
}

bool ordersBefore(const FComponent& a, const FComponent& b)
{
    return a.category != b.category ? a.category < b.category : a.name < b.name;
}
} // namespace

void FComponentManager::registerComponent(const char* category, const char* name, int32_t flags,
                                          FComponentFactory factory, const UniqueID& uid)
{
    FComponent entry;
    entry.factory = factory;
    entry.flags = flags;
    entry.name = name ? name : "";
    entry.category = category ? category : "";
    entry.uid = uid;
    ComponentList& list = componentList();
    std::lock_guard guard(list.lock);
    auto at = std::upper_bound(list.components.begin(), list.components.end(), entry, ordersBefore);
    list.components.insert(at, std::move(entry));
}

CmObject* FComponentManager::createComponentAt(CmObject* context, const char* category,
                                               int32_t index)
{
    if (!category || index < 0)
        return nullptr;
    FComponentFactory factory = nullptr;
    {
        ComponentList& list = componentList();
        std::lock_guard guard(list.lock);
        int32_t seen = 0;
        for (const FComponent& c : list.components)
            if (c.category == category && seen++ == index) {
                factory = c.factory;
                break;
            }
    }
    return factory ? factory(context) : nullptr; // outside the lock: factories may register
}

CmObject* FComponentManager::createComponentByUID(CmObject* context, const UniqueID& uid)
{
    FComponentFactory factory = nullptr;
    {
        ComponentList& list = componentList();
        std::lock_guard guard(list.lock);
        for (const FComponent& c : list.components)
            if (c.uid == uid) {
                factory = c.factory;
                break;
            }
    }
    return factory ? factory(context) : nullptr;
}

int32_t FComponentManager::countComponents(const char* category)
{
    ComponentList& list = componentList();
    std::lock_guard guard(list.lock);
    return int32_t(std::count_if(list.components.begin(), list.components.end(),
                                 [&](const FComponent& c) { return category && c.category == category; }));
}

void FComponentManager::resetForTesting()
{
    ComponentList& list = componentList();
    std::lock_guard guard(list.lock);
    list.components.clear();
}

} // namespace lumetra
