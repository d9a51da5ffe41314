#pragma once
// CmAssociation: a key and a value, the element of every dictionary. The association
// neither retains nor releases either; its dictionary decides that by its mode.

#include "foundation/object/CmObject.h"

namespace lumetra {

class CmAssociation : public CmObject {
    LUMETRA_DECLARE_CLASS(CmAssociation, CmObject)
public:
    CmAssociation(CmObject* key = nullptr, CmObject* value = nullptr) : key_(key), value_(value) {}
    // Clones the key and the value (those that are not null).
    CmAssociation(const CmAssociation& other);
    CmAssociation& operator=(const CmAssociation&) = delete;

    CmObject* getKey() const { return key_; }
    CmObject* getValue() const { return value_; }

    CmObject* clone() const override { return new CmAssociation(*this); }
    // Against another association, through the keys; false (compare: -1) against anything
    // else or without a key of our own.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // The key's hash; the identity hash without a key.
    int32_t hash(int32_t tableSize) const override;
    // Writes nothing.
    std::ostream& printOn(std::ostream& out) const override;
    // The key, then the value, as remembered object records.
    bool write(FArchive& archive) override;
    // True when both a key and a value came.
    bool read(FArchive& archive) override;

private:
    CmObject* key_;
    CmObject* value_;
};

} // namespace lumetra
