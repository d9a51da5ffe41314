/*
 * Opens a plug-in by its listed name and later closes it by the route that made it. With a root
 * container, the effect belongs to an operator instance, and a map shared by both functions keeps
 * that instance and its description for closing; otherwise the plug-in manager makes and deletes
 * the effect. The map has no lock.
 */
#include "project/export/PlugInByName.h"

#include <map>
#include <utility>

#include "devices/audio/AOperator.h"
#include "devices/audio/AOperatorContainer.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// The container's instances by their effects, with the descriptions they were made from
// (a description outlives its instance: the container releases an instance through it).
std::map<ANEffect*, std::pair<AOperator*, AOperator*>>& madeInGraph()
{
    static auto* made = new std::map<ANEffect*, std::pair<AOperator*, AOperator*>>; // never destroyed
    return *made;
}

} // namespace

ANEffect* openPlugInByName(const char* name)
{
    AFxManager* manager = AFxManager::get();
    const int32_t index = manager ? manager->findPlugIn(name, 0) : -1;
    // A missing manager also yields -1, so the manager is non-null from here on.
    if (index < 0)
        return nullptr;
    if (AOperatorContainer* container = rootContainer()) {
        auto* description = new AOperator(name, nullptr);
        description->setPlugIn(true);
        AOperator* instance = container->addOperator(description, nullptr);
        auto* effect = instance ? dynamic_cast<ANEffect*>(instance->getEffect()) : nullptr;
        // Reached with no instance, or with one whose effect is not an ANEffect; nothing has
        // entered the map yet.
        if (!effect) {
            if (instance)
                container->removeOperator(instance);
            description->release();
            return nullptr;
        }
        madeInGraph()[effect] = {description, instance};
        return effect;
    }
    ANEffect* effect = manager->newEffect(index);
    if (effect)
        effect->open();
    return effect;
}

void closePlugIn(ANEffect* effect)
{
    if (!effect)
        return;
    auto& made = madeInGraph();
    if (const auto found = made.find(effect); found != made.end()) {
        // Copies both pointers out first, because erase invalidates the iterator.
        const auto [description, instance] = found->second;
        made.erase(found);
        if (AOperatorContainer* container = rootContainer())
            container->removeOperator(instance);
        description->release();
        return;
    }
    // An effect absent from the map came from newEffect.
    if (AFxManager* manager = AFxManager::get())
        manager->deleteEffect(effect);
}

} // namespace lumetra
