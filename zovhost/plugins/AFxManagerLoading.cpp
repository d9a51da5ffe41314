// Loading plug-ins: a listed plug-in's module becomes an instance entry, its entry is called
// with the host callback, and the effect record it answers is checked and wrapped.

#include <cstdio>

#include "devices/audio/AEngineInterface.h"
#include "platform/bundle/Bundle.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

int32_t AFxManager::newInstance(int32_t listIndex)
{
    AFxEntry* listed = getPlugInEntry(listIndex);
    if (listed == nullptr || !proveDescribed(listed))
        return -1;
    ZovMainProc entryPoint = nullptr;
    if (listed->builtIn != 0) {
        entryPoint = listed->builtInMain;
    } else {
        if (listed->isBundle == 0 && listed->code == nullptr) {
            // Code resources cannot be loaded here.
            if (loadFragment(listed) == nullptr)
                return -1;
        }
        bundle::Bundle* module = listed->code.get();
        // Code stays mapped after unloading: threads a plug-in left behind may still run in it.
        if (module == nullptr || !module->loadExecutable(true)) {
            if (module != nullptr)
                std::fprintf(stderr, "Plug-in \"%s\" could not be loaded: %s\n", listed->name.c_str(),
                             module->getLoadError().c_str());
            return -1;
        }
        entryPoint = reinterpret_cast<ZovMainProc>(module->getFunction(kZovMainName));
    }
    auto* instance = new AFxEntry(*listed);
    instance->next = nullptr;
    instance->id = nextEntryId_;
    instance->listed = 0;
    instance->resourceUsers = 0;
    instance->contextCount = 0;
    if (entryPoint == nullptr) {
        releaseModule(instance);
        delete instance;
        return -1;
    }
    instance->builtInMain = entryPoint;
    appendEntry(instance);
    ++nextEntryId_;
    if (getCurrentShellId() == 0)
        setCurrentShellId(listed->uniqueId);
    const int32_t id = instance->id;
    const bool created = createEffect(instance, instance->name, id);
    // The id is for this one creation: a plug-in that never asked for it (no shell) must not
    // leave it to the next one, which would then open another plug-in's id.
    setCurrentShellId(0);
    if (created)
        return id;
    removeInstance(id);
    return -1;
}

bool AFxManager::createEffect(AFxEntry* entry, const std::string& name, int32_t instanceId)
{
    auto* effect = new ANEffect(name.c_str());
    setFxRef(instanceId, true);
    ZovEffectRecord* record = nullptr;
    try {
        record = entry->builtInMain(&AFxManager::hostCallback);
    } catch (...) {
        std::fprintf(stderr, "Plug-in \"%s\" failed in its entry\n", name.c_str());
        record = nullptr;
    }
    setFxRef(instanceId, false);
    if (record != nullptr && checkEffect(effect, record, name, instanceId))
        return true;
    // Refused: the effect object closes nothing (the check already closed what it must).
    effect->attachEffect(nullptr);
    delete effect;
    return false;
}

// The magic is checked before the plug-in is asked anything (its category among them).
bool AFxManager::checkEffect(ANEffect* effect, ZovEffectRecord* record, const std::string&, int32_t instanceId)
{
    if (record == nullptr || record->dispatcher == nullptr)
        return false;
    effect->instanceId = instanceId;
    effect->attachEffect(record);
    effect->instanceNumber = nextInstanceNumber_;
    effect->active_.store(false, std::memory_order_release);
    effect->modified = false;
    effect->savedOnState = -1;
    if (const AFxEntry* instance = findInstanceEntry(instanceId)) {
        effect->listIndex = instance->listIndex;
        effect->pluginKind = int32_t(instance->kind);
    }
    storeEffectInfo(instanceId, record);
    // A refused record is closed through its own dispatcher: the effect's guard would pass
    // over a record without our magic.
    const auto refuse = [&] {
        try {
            record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
        } catch (...) {
            std::fprintf(stderr, "Plug-in \"%s\" failed while closing a refused effect\n", effect->getInstanceName().c_str());
        }
        return false;
    };
    if (record->magic != kEffectMagic)
        return refuse();
    // Only a shell may answer without an id of its own.
    if (record->uniqueID == 0 && effect->dispatch(effGetPlugCategory, 0, 0, nullptr, 0.0f) != kPlugCategShell)
        return false;
    if (effect->dispatch(effIdentify, 0, 0, nullptr, 0.0f) != kEffectIdentify)
        return refuse();
    ++nextInstanceNumber_;
    appendInstance(effect);
    addToTable(effect);
    return true;
}

void AFxManager::storeEffectInfo(int32_t instanceId, ZovEffectRecord* record)
{
    if (AFxEntry* instance = findInstanceEntry(instanceId); instance != nullptr && record != nullptr)
        instance->uniqueId = record->uniqueID;
}

void* AFxManager::loadFragment(AFxEntry*) { return nullptr; }

AFxEntry* AFxManager::findInstanceEntry(int32_t instanceId) const
{
    for (AFxEntry* entry = list_; entry != nullptr; entry = entry->next)
        if (entry->listed == 0 && entry->id == instanceId)
            return entry;
    return nullptr;
}

// The bundle's holder of this entry lets go; the last holder besides the listed plug-in
// unloads the executable.
void AFxManager::releaseModule(AFxEntry* entry)
{
    if (entry == nullptr || entry->code == nullptr)
        return;
    std::shared_ptr<bundle::Bundle> module = std::move(entry->code);
    // This copy and the listed plug-in's are the last holders.
    if (module.use_count() <= 2 && entry->listed == 0)
        module->unloadExecutable();
    if (entry->listed != 0 && module.use_count() == 1)
        module->unloadExecutable();
}

bool AFxManager::removeInstance(int32_t instanceId)
{
    AFxEntry* instance = findInstanceEntry(instanceId);
    if (instance == nullptr)
        return false;
    unlinkEntry(instance);
    releaseModule(instance);
    delete instance;
    return true;
}

void AFxManager::releaseFragments()
{
    // Instances first, so that each module is unloaded by its last holder.
    for (AFxEntry* entry = list_; entry != nullptr;) {
        AFxEntry* next = entry->next;
        if (entry->listed == 0) {
            unlinkEntry(entry);
            releaseModule(entry);
            delete entry;
        }
        entry = next;
    }
    while (AFxEntry* entry = list_) {
        list_ = entry->next;
        releaseModule(entry);
        delete entry;
    }
    listedCount_ = 0;
}

void AFxManager::closeInstance(int32_t instanceId)
{
    if (ANEffect* effect = findInstanceEffect(instanceId)) {
        effect->dispatch(effClose, 0, 0, nullptr, 0.0f);
        effect->open_ = false;
        effect->closed_ = true;
        takeOutOfInstanceList(effect);
        disposeEffect(effect);
    }
    removeInstance(instanceId);
}

// Resource files do not exist here: the context is only counted, so that calls into a
// plug-in nest as they do elsewhere.
int16_t AFxManager::setFxRef(int32_t instanceId, bool on)
{
    AFxEntry* instance = findInstanceEntry(instanceId);
    if (instance == nullptr || instance->builtIn != 0)
        return -1;
    instance->contextCount = on ? 1 : 0;
    instance->resourceFile = -1;
    return -1;
}

bool AFxManager::setContext(ANEffect* effect)
{
    AFxEntry* instance = effect != nullptr ? findInstanceEntry(effect->instanceId) : nullptr;
    if (instance == nullptr)
        return false;
    ++instance->contextCount;
    return true;
}

bool AFxManager::resetContext(ANEffect* effect)
{
    AFxEntry* instance = effect != nullptr ? findInstanceEntry(effect->instanceId) : nullptr;
    if (instance == nullptr)
        return false;
    if (instance->contextCount > 0)
        --instance->contextCount;
    return true;
}

void AFxManager::setEffectRef(ANEffect* effect, bool on)
{
    if (effect != nullptr)
        setFxRef(effect->instanceId, on);
}

ANEffect* AFxManager::newEffect(int32_t listIndex)
{
    const int32_t id = newInstance(listIndex);
    if (id < 0)
        return nullptr;
    ANEffect* effect = findInstanceEffect(id);
    if (effect == nullptr) {
        removeInstance(id);
        return nullptr;
    }
    takeOutOfInstanceList(effect);
    effect->listIndex = listIndex;
    effect->active_.store(false, std::memory_order_release);
    effect->setChannel(-1);
    effect->setSlot(0);
    effect->setKind(kSendEffectKind);
    AEngineInterface* engine = AEngineInterface::instance();
    lastBlockSize = engine->engineGetBlockSize();
    const double rate = engine->engineGetSampleRate();
    effect->setSampleRate(float(rate > 0.0 ? rate : 44100.0));
    effect->setBlockSize(lastBlockSize);
    return effect;
}

void AFxManager::deleteEffect(ANEffect* effect)
{
    if (effect == nullptr)
        return;
    AEngineInterface* engine = AEngineInterface::instance();
    engine->engineHoldProcessing();
    effect->setActive(false);
    AFxManagerHooks& hooks = fxManagerHooks();
    if (hooks.closeEffectEditor != nullptr)
        hooks.closeEffectEditor(effect);
    if (hooks.removeEffectPorts != nullptr)
        hooks.removeEffectPorts(effect);
    effect->owner = nullptr;
    engine->engineReleaseProcessing();
    takeOutOfInstanceList(effect);
    // The engine may still be inside a block that uses the effect.
    retire(effect);
}

} // namespace lumetra
