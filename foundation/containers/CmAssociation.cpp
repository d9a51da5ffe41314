/*
 * Lets a key-value pair stand in for its key: equality, order and hash go to the key alone, so a
 * dictionary can look a pair up with a probe that has no value, while copying and archiving handle
 * the key first and then the value.
 */
#include "foundation/containers/CmAssociation.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace {
const CmAssociation* asAssociation(const CmObject* object)
{
    return object && object->isA("CmAssociation") ? static_cast<const CmAssociation*>(object)
                                                   : nullptr;
}
} // namespace

CmAssociation::CmAssociation(const CmAssociation& other)
    : CmObject(other),
      key_(other.key_ ? other.key_->clone() : nullptr),
      value_(other.value_ ? other.value_->clone() : nullptr)
{
}

bool CmAssociation::isEqual(const CmObject* other) const
{
    const CmAssociation* association = asAssociation(other);
    return association && key_ && key_->isEqual(association->key_);
}

int32_t CmAssociation::compare(const CmObject* other) const
{
    const CmAssociation* association = asAssociation(other);
    if (!association || !key_)
        return -1;
    return key_->compare(association->key_);
}

int32_t CmAssociation::hash(int32_t tableSize) const
{
    return key_ ? key_->hash(tableSize) : CmObject::hash(tableSize);
}

std::ostream& CmAssociation::printOn(std::ostream& out) const { return out; }

bool CmAssociation::write(FArchive& archive)
{
    // The && stops at the first failure, so no value is written after a key that failed.
    return archive.writeObject(key_, true) && archive.writeObject(value_, true);
}

bool CmAssociation::read(FArchive& archive)
{
    // Same order as write. Both reads run even when the first yields null, and the earlier
    // pointers are overwritten without a release.
    key_ = archive.readObject("CmObject", true);
    value_ = archive.readObject("CmObject", true);
    return key_ && value_;
}

void registerAssociationClasses()
{
    registerClass<CmAssociation>(CmObject::classRecord(),
                                 &createDefaultInstance<CmAssociation>);
}

} // namespace lumetra
