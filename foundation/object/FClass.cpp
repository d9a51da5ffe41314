/*
 * Implements the record that describes a class: lookups by name walk the chain of base records,
 * and instances come from the stored factory. Names are kept as pointers, not copied, so they must
 * live as long as the record. bindClassRecord ties a finished record to its class's declaration,
 * bases before derived classes.
 */
#include "foundation/object/FClass.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace lumetra {

FClass::FClass(const char* name, const FClass* base, Factory factory, uint16_t instanceSize,
               int16_t version)
    : name_(name),
      storageName_(name),
      base_(base),
      instanceSize_(instanceSize),
      version_(version),
      factory_(factory)
{
}

FClass::FClass(const FClass& existing, const char* aliasName)
    : CmObject(),
      name_(aliasName),
      storageName_(aliasName),
      base_(nullptr),
      instanceSize_(0),
      version_(0),
      factory_(existing.factory_)
{
    // Possible on a const record because storageName_ is mutable. A second alias for the same
    // record replaces the first as its storage name.
    existing.storageName_ = aliasName;
}

bool FClass::isClass(const char* name) const { return name && std::strcmp(name, name_) == 0; }

bool FClass::inheritsFrom(const char* name) const
{
    // An alias record has no base, so it matches its own name alone. A null name matches nothing,
    // as isClass rejects it.
    for (const FClass* record = this; record; record = record->base_) {
        if (record->isClass(name))
            return true;
    }
    return false;
}

CmObject* FClass::createInstance() const { return factory_ ? factory_() : nullptr; }

int32_t FClass::compareNames(const FClass& other) const
{
    const int order = std::strcmp(name_, other.name_);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

const FClass* FClass::getClassInfo() const { return typeNames.classInfo(); }

int32_t FClass::compare(const CmObject* other) const
{
    // Records are ordered by name; anything else falls back to the identity order.
    if (const auto* record = dynamic_cast<const FClass*>(other))
        return compareNames(*record);
    return CmObject::compare(other);
}

void bindClassRecord(FTypeNames& declaration, const FClass& record)
{
    if (declaration.record)
        throw std::logic_error(std::string("class registered twice: ") + declaration.name);
    // Both checks come before the assignment, so a throw leaves the declaration unbound, and
    // registerClass then never reaches the registry.
    const FClass* nearest = declaration.base ? declaration.base->classInfo() : nullptr;
    if (record.getBase() != nearest)
        throw std::logic_error(std::string("class ") + declaration.name +
                               " registered before its base or with another base record");
    declaration.record = &record;
}

} // namespace lumetra
