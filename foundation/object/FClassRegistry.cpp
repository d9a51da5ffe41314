#include "foundation/object/FClassRegistry.h"

#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lumetra {

namespace {
bool nameBefore(const FClass* record, const char* name)
{
    return std::strcmp(record->getName(), name) < 0;
}
} // namespace

FClassRegistry& FClassRegistry::getRegistry()
{
    // Never destroyed: records register from the first unit on and are read until exit.
    static auto* registry = new FClassRegistry;
    return *registry;
}

void FClassRegistry::registerClass(const FClass& record)
{
    const char* name = record.getName();
    const auto position =
        std::upper_bound(records_.begin(), records_.end(), name,
                         [](const char* key, const FClass* stored) {
                             return std::strcmp(key, stored->getName()) < 0;
                         });
    records_.insert(position, &record);
}

const FClass* FClassRegistry::findClass(const char* name) const
{
    if (!name)
        return nullptr;
    const auto position = std::lower_bound(records_.begin(), records_.end(), name, nameBefore);
    if (position == records_.end() || std::strcmp((*position)->getName(), name) != 0)
        return nullptr;
    return *position;
}

CmObject* FClassRegistry::createObject(const char* name) const
{
    const FClass* record = findClass(name);
    return record ? record->createInstance() : nullptr;
}

const FClass* FClassRegistry::at(int32_t index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return records_[static_cast<size_t>(index)];
}

void addToClassRegistry(const FClass& record) { FClassRegistry::getRegistry().registerClass(record); }

const FClass& registerAlias(const FClass& existing, const char* aliasName)
{
    auto alias = std::make_unique<FClass>(existing, aliasName);
    FClassRegistry::getRegistry().registerClass(*alias);
    return *alias.release(); // records live until exit
}

void registerClassRegistryClasses()
{
    registerClass<FClassRegistry>(FShared::classRecord(), &createDefaultInstance<FClassRegistry>);
}

} // namespace lumetra
