/*
 * Turns the modules found by the base class's scan into components, and keeps the results in
 * settings sections so that a later run can skip the costly examination. Each module first goes
 * through registerFromCache; when that declines, registerFromModule examines it through
 * FModuleProbe, writes the section and registers the classes. Both routes meet in addClass, which
 * adds a component and tells the listeners. Modules that give nothing are remembered in
 * withoutClasses_ and skipped until forgetDroppedModules, endProgram or resetForTesting clears
 * that list. endProgram must remove the components before the module list is emptied, since it
 * recognises them by module address.
 */
#include "foundation/components/FComponentScanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/components/FComponentListener.h"
#include "foundation/components/FModule.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/components/FPluginComponent.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"

namespace lumetra {

namespace {

// Copies a text into a fixed field: cut to fit, always terminated.
template <size_t N>
void copyField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (!text)
        return;
    // At most N - 1 characters are copied, so the last byte keeps the zero from memset: in a
    // 4-byte field "abcde" becomes "abc". A null text leaves the field empty.
    const size_t length = ::strnlen(text, N - 1);
    std::memcpy(field, text, length);
}

// The cache is written and read through this one format, so changing it orphans stored entries.
// Index 3 gives "Class 03 - CID" and index 100 gives "Class 100 - CID": the width is a minimum.
CmStr classKey(int32_t index, const char* suffix)
{
    CmStr key;
    key.format("Class %02i - %s", int(index), suffix);
    return key;
}

// Any cardinality other than kOneInstance, including unknown values read from the settings, counts
// as any number of instances.
int32_t flagsFor(int32_t cardinality)
{
    return cardinality == FClassInfo::kOneInstance ? FComponent::kOneInstance : FComponent::kAnyNumber;
}

} // namespace

FComponentScanner& FComponentScanner::instance()
{
    static auto* scanner = new FComponentScanner; // never destroyed
    return *scanner;
}

FComponentScanner::FComponentScanner() : FModuleScanner("Components") {}

FComponentScanner::~FComponentScanner()
{
    for (FPath* path : withoutClasses_)
        path->release();
    for (FModuleBase* module : retired_)
        module->release();
}

FModuleBase* FComponentScanner::createModule(FPath* path) { return path ? new FModule(path) : nullptr; }

// Shared end of both registration routes; restored only selects which listener call is made. The
// index is the class's position in the cached or probed list, so it matches the "Class NN" keys in
// the section.
void FComponentScanner::addClass(FModule* module, const FClassInfo& info, int32_t index, FDefaults* section,
                                 bool restored)
{
    UniqueID classId;
    uint8_t bytes[16];
    std::memcpy(bytes, info.cid, 16);
    classId.fromBytes(bytes);
    // The component is added before the listeners are told, so a listener that looks it up in the
    // manager finds it.
    FComponentManager::addComponent(
        new FPluginComponent(module, info.category, info.name, classId, flagsFor(info.cardinality)));
    // The count is taken once: a listener added during the calls is not told of this class, and an
    // index that no longer yields a listener is skipped.
    const int32_t listeners = FComponentManager::getListenerCount();
    for (int32_t i = 0; i < listeners; ++i)
        if (FComponentListener* listener = FComponentManager::getListener(i)) {
            if (restored)
                listener->classRestored(module, &info, index, section);
            else
                listener->classScanned(module, &info, index, section);
        }
}

// Answers false only before the first addClass, so the caller can fall back to a full examination
// without registering a class twice. Once the loop starts, a damaged entry is skipped by itself
// and the others keep their own index.
bool FComponentScanner::registerFromCache(FDefaults* section, FModuleBase* base)
{
    if (!section || !base || !base->isA("FModule"))
        return false;
    auto* module = static_cast<FModule*>(base);
    FFactoryInfo info{};
    copyField(info.vendor, section->getString("Vendor"));
    copyField(info.url, section->getString("Url"));
    copyField(info.email, section->getString("Email"));
    info.flags = section->getInt("Flags");
    module->setFactoryInfo(info);
    // Such a module's class list is not kept (registerFromModule stores a count of -1), so it has
    // to be examined anew. The false makes tryCache remove the section and scanModule take over.
    if (info.flags & FFactoryInfo::kClassesDiscardable)
        return false;

    // Four entries per class: a count beyond what the section holds describes nothing.
    for (int32_t i = 0; i < section->getInt("NumClasses") && i < section->getEntryCount(); ++i) {
        // The 16 bytes of a class ID are stored as 32 characters, two for each byte; any other
        // length is refused before it is parsed.
        const char* cidText = section->getString(classKey(i, "CID").text());
        UniqueID classId;
        if (!cidText || std::strlen(cidText) != 32 || !classId.fromString(cidText))
            continue;
        int32_t cardinality = 0;
        // The lookup's answer separates a missing entry from a stored value, so a class without a
        // cardinality is skipped and not given a default.
        if (!section->lookupInt(classKey(i, "Cardinality").text(), cardinality))
            continue;
        const char* category = section->getString(classKey(i, "Category").text());
        const char* name = section->getString(classKey(i, "Name").text());
        if (!category || !name)
            continue;
        FClassInfo classInfo{};
        std::memcpy(classInfo.cid, classId.getBytes(), 16);
        classInfo.cardinality = cardinality;
        copyField(classInfo.category, category);
        copyField(classInfo.name, name);
        addClass(module, classInfo, i, section, true);
    }
    return true;
}

bool FComponentScanner::hasNoClasses(const FPath* path) const
{
    for (const FPath* known : withoutClasses_)
        if (path && known->isEqual(path))
            return true;
    return false;
}

// Reports the module, lists it for getDroppedModules and keeps a clone of its path, which this
// scanner must release. Without a path the module is still reported, but hasNoClasses cannot
// recognise it later.
void FComponentScanner::drop(const FPath* path, const std::string& reason)
{
    std::string native = path && path->isA("FNPath") ? static_cast<const FNPath*>(path)->nativePath() : "";
    std::fprintf(stderr, "lumetra: the module \"%s\" is not used: it %s\n", native.c_str(), reason.c_str());
    dropped_.push_back({native, reason});
    if (path)
        withoutClasses_.push_back(static_cast<FPath*>(path->clone()));
}

// Examines the module in a child process and, on success, fills the section that registerFromCache
// reads on a later run. On failure nothing has been registered or written, and the module is
// dropped.
bool FComponentScanner::registerFromModule(FDefaults* section, FModuleBase* base)
{
    if (!section || !base || !base->isA("FModule"))
        return false;
    auto* module = static_cast<FModule*>(base);
    const FPath* path = module->getPath();
    // Checked before the probe: a module that failed once, perhaps by running into the timeout,
    // would otherwise cost another child process on each scan.
    if (hasNoClasses(path))
        return false;
    const std::string native = path && path->isA("FNPath") ? static_cast<const FNPath*>(path)->nativePath() : "";

    // The module runs in a child process: a module that crashes there costs nothing.
    const FModuleProbeResult probe = FModuleProbe::examine(native, module->getLoadRoot());
    // A module that answers properly but lists no classes counts as failed too, with its own
    // reason given to drop below.
    const bool registered = probe.examined && !probe.classes.empty();
    if (registered) {
        const FFactoryInfo& info = probe.factoryInfo;
        const bool discardable = (info.flags & FFactoryInfo::kClassesDiscardable) != 0;
        module->setFactoryInfo(info);
        section->setString("Vendor", info.vendor);
        section->setString("Url", info.url);
        section->setString("Email", info.email);
        section->setInt("Flags", info.flags);
        // With -1 the loop in registerFromCache has nothing to read, in keeping with the class
        // entries left out below.
        section->setInt("NumClasses", discardable ? -1 : int32_t(probe.classes.size()));
        for (size_t i = 0; i < probe.classes.size(); ++i) {
            const FClassInfo& c = probe.classes[i];
            if (!discardable) {
                UniqueID classId;
                uint8_t bytes[16];
                std::memcpy(bytes, c.cid, 16);
                classId.fromBytes(bytes);
                char text[33];
                classId.toString(text);
                section->setString(classKey(int32_t(i), "CID").text(), text);
                section->setInt(classKey(int32_t(i), "Cardinality").text(), c.cardinality);
                section->setString(classKey(int32_t(i), "Category").text(), c.category);
                section->setString(classKey(int32_t(i), "Name").text(), c.name);
            }
            // Runs for discardable classes as well: they are usable now and only missing from the
            // cache.
            addClass(module, c, int32_t(i), section, false);
        }
    }
    // The probe loads nothing into this process. With no use counted, the count goes from 0 to -1,
    // unload returns at once for want of a bundle, and the count is set back to 0.
    module->releaseUse();
    if (!registered)
        drop(path, probe.examined ? "has no classes" : probe.failure);
    return registered;
}

int32_t FComponentScanner::scanModules()
{
    // A listener that counts components while the scan runs finds it under way.
    if (scanning_)
        return 0;
    scanning_ = true;
    const int32_t found = scan();
    scanning_ = false;
    return found;
}

bool FComponentScanner::readAvailability(const char* category, const char* name)
{
    CmStr section;
    section.format(kAvailabilityFormat, category ? category : "");
    // Reading makes no section: only storing the choice does.
    const FDefaults* stored = FDefaultPool::getSection(section.text(), 0, false);
    // Available is the default: the value stays 1 unless the section exists and holds an entry for
    // this name. Any stored value but 0 means available.
    int32_t value = 1;
    if (stored)
        stored->lookupInt(name, value);
    return value != 0;
}

// Builds the section name exactly as readAvailability does, a null category included, so that the
// stored choice is found again.
bool FComponentScanner::writeAvailability(const char* category, const char* name, bool available)
{
    CmStr section;
    section.format(kAvailabilityFormat, category ? category : "");
    return FDefaultPool::setInt(section.text(), name, available ? 1 : 0);
}

void FComponentScanner::forgetDroppedModules()
{
    for (FPath* path : withoutClasses_)
        path->release();
    withoutClasses_.clear();
    dropped_.clear();
}

// The order matters: collect the module addresses, remove their components, secure the modules
// still in use, and only then empty the list. Emptying it first would leave nothing to match the
// components against.
void FComponentScanner::endProgram()
{
    // Only the components of this scanner's modules: a plug-in component the process
    // registers itself (a built-in filter) stays for the next program.
    std::vector<const FModuleBase*> scanned;
    for (int32_t i = 0; i < getModuleCount(); ++i)
        scanned.push_back(getModuleAt(i));
    FComponentManager::removeComponents([&scanned](const FComponent* component) {
        const auto* plugin = dynamic_cast<const FPluginComponent*>(component);
        return plugin && std::find(scanned.begin(), scanned.end(), plugin->getModule()) != scanned.end();
    });
    // An instance the program has not let go of yet counts a use of its module, not a
    // reference: a module in use stays alive (though no scan finds it again) until unused.
    std::erase_if(retired_, [](FModuleBase* module) {
        if (module->getUseCount() > 0)
            return false;
        module->release();
        return true;
    });
    for (int32_t i = 0; i < getModuleCount(); ++i)
        if (FModuleBase* module = getModuleAt(i); module && module->getUseCount() > 0) {
            // resetModules gives up the list's reference; this extra one, owned by retired_, keeps
            // the module alive until a later endProgram finds it unused.
            module->retain();
            retired_.push_back(module);
        }
    // Where the components are installed stays: the next program scans that folder again.
    const FNPath installed = getFolder();
    resetModules();
    setFolder(installed);
    forgetDroppedModules();
}

void FComponentScanner::resetForTesting()
{
    resetModules();
    for (FPath* path : withoutClasses_)
        path->release();
    withoutClasses_.clear();
    dropped_.clear();
    // Left set, the flag would make each later scanModules answer 0 without scanning.
    scanning_ = false;
}

} // namespace lumetra
