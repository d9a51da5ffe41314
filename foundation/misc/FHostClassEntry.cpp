#include "foundation/misc/FHostClassEntry.h"

#include <mutex>
#include <vector>

#include "foundation/misc/CmUnknown.h"

namespace lumetra {

namespace {

struct HostClassRecord {
    UniqueID identifier;
    FHostClassEntry::Factory factory;
};

// Registrations happen on the main thread during start-up, but components may ask from
// any thread later: the lists are guarded.
struct HostClassLists {
    std::mutex lock;
    std::vector<HostClassRecord> classes;
    std::vector<FHostClassEntry::Converter> converters;
};

HostClassLists& lists()
{
    static auto* instance = new HostClassLists; // never destroyed
    return *instance;
}

} // namespace

bool FHostClassEntry::registerClass(const UniqueID& identifier, Factory factory)
{
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    l.classes.push_back({identifier, factory});
    return true;
}

bool FHostClassEntry::registerConverter(Converter converter)
{
    if (!converter)
        return false;
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    l.converters.push_back(converter);
    return true;
}

CmUnknownInterface* FHostClassEntry::createByUID(const UniqueID& identifier)
{
    return createByUID(identifier.getBytes());
}

CmUnknownInterface* FHostClassEntry::createByUID(const uint8_t* identifier)
{
    if (!identifier)
        return nullptr;
    Factory factory = nullptr;
    {
        HostClassLists& l = lists();
        std::lock_guard guard(l.lock);
        for (const HostClassRecord& record : l.classes)
            if (sameInterfaceID(identifier, record.identifier.getBytes())) {
                factory = record.factory;
                break;
            }
    }
    // The factory runs without the lock: it may ask the registry itself.
    return factory ? factory() : nullptr;
}

CmUnknownInterface* FHostClassEntry::createForObject(CmObject* hostObject)
{
    if (!hostObject)
        return nullptr;
    std::vector<Converter> converters;
    {
        HostClassLists& l = lists();
        std::lock_guard guard(l.lock);
        converters = l.converters;
    }
    for (Converter converter : converters)
        if (CmUnknownInterface* made = converter(hostObject))
            return made;
    return nullptr;
}

int32_t FHostClassEntry::getClassCount()
{
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    return int32_t(l.classes.size());
}

int32_t FHostClassEntry::getConverterCount()
{
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    return int32_t(l.converters.size());
}

void FHostClassEntry::resetForTesting()
{
    HostClassLists& l = lists();
    std::lock_guard guard(l.lock);
    l.classes.clear();
    l.converters.clear();
}

} // namespace lumetra
