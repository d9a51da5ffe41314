#include "foundation/object/FClassRegistry.h"

#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstdint>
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

FClassRegistry::FClassRegistry(const FClassRegistry& other) : FShared(other), records_(other.ordered()) {}

void FClassRegistry::registerClass(const FClass& record)
{
    const std::lock_guard guard(lock_);
    added_.push_back(&record);
    hasAdded_.store(true, std::memory_order_release);
}

void FClassRegistry::takeAdded() const
{
    const std::lock_guard guard(lock_);
    if (added_.empty())
        return;
    // Sorted by the names' first eight bytes as one number (in byte order), the rest of the
    // names where those are equal, and then the order of adding: records of one name stay in
    // the order they were added.
    struct Keyed {
        uint64_t prefix;
        bool whole; // the name ends within the prefix
        uint32_t order;
        const FClass* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(added_.size());
    for (const FClass* record : added_) {
        const char* name = record->getName();
        Keyed entry{0, false, uint32_t(keyed.size()), record};
        for (int i = 0; i < 8; ++i) {
            const auto byte = static_cast<unsigned char>(entry.whole ? 0 : name[i]);
            entry.whole = entry.whole || byte == 0;
            entry.prefix = entry.prefix << 8 | byte;
        }
        keyed.push_back(entry);
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& left, const Keyed& right) {
        if (left.prefix != right.prefix)
            return left.prefix < right.prefix;
        // Equal prefixes end at the same byte, or in neither.
        if (!left.whole)
            if (const int order = std::strcmp(left.record->getName() + 8, right.record->getName() + 8))
                return order < 0;
        return left.order < right.order;
    });
    const auto before = static_cast<std::ptrdiff_t>(records_.size());
    for (const Keyed& entry : keyed)
        records_.push_back(entry.record);
    // Stable: the records held before come first among equal names.
    std::inplace_merge(records_.begin(), records_.begin() + before, records_.end(),
                       [](const FClass* left, const FClass* right) {
                           return std::strcmp(left->getName(), right->getName()) < 0;
                       });
    added_.clear();
    hasAdded_.store(false, std::memory_order_release);
}

int32_t FClassRegistry::getCount() const { return static_cast<int32_t>(ordered().size()); }

const FClass* FClassRegistry::findClass(const char* name) const
{
    if (!name)
        return nullptr;
    const std::vector<const FClass*>& records = ordered();
    const auto position = std::lower_bound(records.begin(), records.end(), name, nameBefore);
    if (position == records.end() || std::strcmp((*position)->getName(), name) != 0)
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
    const std::vector<const FClass*>& records = ordered();
    if (index < 0 || index >= static_cast<int32_t>(records.size()))
        return nullptr;
    return records[static_cast<size_t>(index)];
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
