#pragma once
// The class registry: every class record, ordered by name, and the creation of objects by
// class name that archives and other readers rely on.

#include "foundation/object/FShared.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumetra {

class FClass;

class FClassRegistry : public FShared {
    LUMETRA_DECLARE_CLASS(FClassRegistry, FShared)
public:
    // A registry of its own. Only the process-wide registry (getRegistry) serves the
    // program: a registry made by class name or by clone never takes over that role, so
    // that no stored file can replace the program's classes.
    FClassRegistry() = default;
    FClassRegistry(const FClassRegistry& other);
    FClassRegistry& operator=(const FClassRegistry&) = delete;
    CmObject* clone() const override { return new FClassRegistry(*this); }

    // The process-wide registry, made on first use and kept until exit.
    static FClassRegistry& getRegistry();

    // Adds a record. Records are not retained; they live until exit. Records of the same
    // name keep the order in which they were added.
    void registerClass(const FClass& record);
    // The record with exactly this name (byte-wise), or null.
    const FClass* findClass(const char* name) const;
    // A new default instance of the named class (count 1 for counted classes), or null
    // when no record has the name or the record has no factory.
    CmObject* createObject(const char* name) const;

    // The records in name order.
    int32_t getCount() const;
    const FClass* at(int32_t index) const;

private:
    // Puts the records added since the last look into name order: a start registers a
    // thousand classes before it looks one up, and inserting each in place moved the rest.
    void takeAdded() const;
    const std::vector<const FClass*>& ordered() const
    {
        if (hasAdded_.load(std::memory_order_acquire))
            takeAdded();
        return records_;
    }

    mutable std::vector<const FClass*> records_;
    mutable std::vector<const FClass*> added_;
    mutable std::atomic<bool> hasAdded_{false};
    mutable std::mutex lock_;
};

// Gives the existing class a second name under which object files know it: the existing
// record's storage name becomes the alias, and creating either name makes an object of
// the class. Registers the alias record in the process-wide registry and answers it.
const FClass& registerAlias(const FClass& existing, const char* aliasName);

} // namespace lumetra
