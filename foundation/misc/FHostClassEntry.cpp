#include "foundation/misc/FHostClassEntry.h"

#include <mutex>
#include <vector>

#include "foundation/misc/CmUnknown.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace {

// Registrations happen on the main thread during start-up, but components may ask from
// any thread later: the lists are guarded.
struct HostClassLists {
    std::mutex lock;
    std::vector<FHostClassEntry> classes;
    std::vector<FHostClassEntry> secondClasses;
    std::vector<FHostClassEntry::Provider> providers;
    std::vector<FHostClassEntry::Registration> deferred;
};

HostClassLists& lists()
{
    static auto* instance = new HostClassLists; // never destroyed
    return *instance;
}

bool append(std::vector<FHostClassEntry> HostClassLists::*list, const UniqueID& classId,
            FHostClassEntry::Factory factory)
{
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    (l.*list).emplace_back(classId, factory);
    return true;
}

CmUnknownInterface* create(std::vector<FHostClassEntry> HostClassLists::*list, const uint8_t* classId)
{
    if (!classId)
        return nullptr;
    FHostClassEntry::Factory factory = nullptr;
    {
        HostClassLists& l = lists();
        std::lock_guard guard(l.lock);
        for (const FHostClassEntry& entry : l.*list)
            if (sameInterfaceID(classId, entry.getClassId().getBytes())) {
                factory = entry.getFactory();
                break;
            }
    }
    // The factory runs without the lock: it may ask the registry itself.
    return factory ? factory() : nullptr;
}

template <class T>
int32_t countOf(std::vector<T> HostClassLists::*list)
{
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    return int32_t((l.*list).size());
}

} // namespace

bool FHostClassEntry::isEqual(const CmObject* other) const
{
    if (other && other->isTypeOf("FHostClassEntry"))
        return static_cast<const FHostClassEntry*>(other)->classId_ == classId_;
    return other == this;
}

bool FHostClassEntry::registerClass(const UniqueID& classId, Factory factory)
{
    return append(&HostClassLists::classes, classId, factory);
}

bool FHostClassEntry::registerSecondClass(const UniqueID& classId, Factory factory)
{
    return append(&HostClassLists::secondClasses, classId, factory);
}

CmUnknownInterface* FHostClassEntry::createByUID(const UniqueID& classId) { return createByUID(classId.getBytes()); }

CmUnknownInterface* FHostClassEntry::createByUID(const uint8_t* classId)
{
    return create(&HostClassLists::classes, classId);
}

int32_t FHostClassEntry::createInstance(const uint8_t* classId, void** object)
{
    if (!object)
        return kCmResultInvalidArgument;
    *object = createByUID(classId);
    return *object ? kCmResultOk : kCmResultFalse;
}

CmUnknownInterface* FHostClassEntry::createSecondByUID(const UniqueID& classId)
{
    return createSecondByUID(classId.getBytes());
}

CmUnknownInterface* FHostClassEntry::createSecondByUID(const uint8_t* classId)
{
    return create(&HostClassLists::secondClasses, classId);
}

bool FHostClassEntry::addInterfaceProvider(Provider provider)
{
    if (!provider)
        return false;
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    l.providers.push_back(provider);
    return true;
}

CmUnknownInterface* FHostClassEntry::getInterfaceFor(CmObject* hostObject)
{
    if (!hostObject)
        return nullptr;
    std::vector<Provider> providers;
    {
        HostClassLists& l = lists();
        std::lock_guard guard(l.lock);
        providers = l.providers;
    }
    for (Provider provider : providers)
        if (CmUnknownInterface* made = provider(hostObject))
            return made;
    return nullptr;
}

bool FHostClassEntry::deferRegistration(Registration registration)
{
    if (!registration)
        return false;
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    l.deferred.push_back(registration);
    return true;
}

int32_t FHostClassEntry::runDeferredRegistrations()
{
    int32_t ran = 0;
    for (;;) {
        Registration next = nullptr;
        {
            HostClassLists& l = lists();
            std::lock_guard guard(l.lock);
            if (l.deferred.empty()) {
                l.deferred.shrink_to_fit();
                return ran;
            }
            next = l.deferred.front();
            l.deferred.erase(l.deferred.begin());
        }
        // Outside the lock: a registration registers classes and may queue another.
        next();
        ++ran;
    }
}

int32_t FHostClassEntry::getClassCount() { return countOf(&HostClassLists::classes); }
int32_t FHostClassEntry::getSecondClassCount() { return countOf(&HostClassLists::secondClasses); }
int32_t FHostClassEntry::getProviderCount() { return countOf(&HostClassLists::providers); }
int32_t FHostClassEntry::getDeferredCount() { return countOf(&HostClassLists::deferred); }

void FHostClassEntry::resetForTesting()
{
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    l.classes.clear();
    l.secondClasses.clear();
    l.providers.clear();
    l.deferred.clear();
}

void registerHostClassEntryClasses()
{
    registerClass<FHostClassEntry>(CmObject::classRecord(), &createDefaultInstance<FHostClassEntry>);
}

} // namespace lumetra
