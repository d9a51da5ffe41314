#pragma once
// Attribute cells: one value (a 64-bit integer, a double, an object or a text) with the
// rules for who owns the object or the text. Cells keyed by a four-character id make up
// the property lists of model objects; cells keyed by a name are the members of attribute
// trees and of the name-keyed lists.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class CmString;

class FAttributeValue : public CmObject {
    LUMETRA_DECLARE_CLASS(FAttributeValue, CmObject)
public:
    // The kind bits. Exactly one of the value bits is set in a cell that holds a value.
    static constexpr uint16_t kKindInt64 = 1;
    static constexpr uint16_t kKindObject = 2;
    static constexpr uint16_t kKindDouble = 4;
    static constexpr uint16_t kKindString = 8;
    static constexpr uint16_t kKindValueMask = 15;
    // Object: the cell holds a reference of its own. Text: the characters are the
    // caller's and are not owned.
    static constexpr uint16_t kKindRetained = 16;
    static constexpr uint16_t kKindSharedText = 16;
    // Object: the cell took over the caller's reference.
    static constexpr uint16_t kKindOwned = 32;
    // Left out when a list is copied or written; every set keeps it.
    static constexpr uint16_t kKindTransient = 64;

    FAttributeValue() = default;
    // Owned objects are cloned, other objects shared under the same flags (a retained
    // one with a reference of its own); shared characters stay shared, owned texts are
    // copied.
    FAttributeValue(const FAttributeValue& other);
    FAttributeValue& operator=(const FAttributeValue&) = delete;
    ~FAttributeValue() override;
    CmObject* clone() const override { return new FAttributeValue(*this); }

    uint16_t getKind() const { return kind_; }
    uint16_t getValueKind() const { return kind_ & kKindValueMask; }
    bool isTransient() const { return (kind_ & kKindTransient) != 0; }
    void setTransient(bool transient);

    // Drops the value by the kind's rules (an object is released only when retained or
    // owned; an owned text is released); the value becomes 0, the kind stays.
    void clear();

    void setInt(int64_t value);
    // The integer of an integer cell; 0 for any other kind.
    int64_t getInt() const { return getValueKind() == kKindInt64 ? value_.integer : 0; }
    void setDouble(double value);
    // The double of a double cell; 0.0 for any other kind.
    double getDouble() const { return getValueKind() == kKindDouble ? value_.real : 0.0; }

    // ownership: 0 (pointed to), kKindRetained or kKindOwned. Setting the object the cell
    // already holds changes nothing, not even the ownership.
    void setObject(CmObject* object, uint16_t ownership);
    // The object of an object cell (not retained for the caller); null otherwise.
    CmObject* getObject() const { return getValueKind() == kKindObject ? value_.object : nullptr; }
    // Hands the object out without releasing it; the cell keeps its kind but no object.
    CmObject* takeObject();

    // shared: the cell keeps the caller's characters, which must outlive it; otherwise it
    // holds its own CmString, reusing the one it has.
    void setString(const char* text, bool shared);
    // The characters of a text cell ("" when it has none); null for any other kind.
    const char* getString() const;

    // Stored form: uint16 kind, then the value (object and owned text as remembered
    // object records, integer and double as 8 bytes). A cell without a value or with
    // shared characters is not written and answers false.
    bool isStorable() const;
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    union Value {
        int64_t integer;
        double real;
        CmObject* object;
        CmString* string;
        const char* characters;
    };

    Value value_{0};
    uint16_t kind_ = 0;
};

// A cell keyed by a four-character id: equal by id, ordered by the id as an unsigned
// number.
class FIntIDAttribute : public FAttributeValue {
    LUMETRA_DECLARE_CLASS(FIntIDAttribute, FAttributeValue)
public:
    explicit FIntIDAttribute(uint32_t id = 0) : id_(id) {}
    FIntIDAttribute(const FIntIDAttribute& other) = default;
    CmObject* clone() const override { return new FIntIDAttribute(*this); }

    uint32_t getID() const { return id_; }

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // uint32 id, then the cell.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    uint32_t id_;
};

// A cell keyed by a name: equal and ordered by CmStr::compare (under the case switch).
class FStringIDAttribute : public FAttributeValue {
    LUMETRA_DECLARE_CLASS(FStringIDAttribute, FAttributeValue)
public:
    FStringIDAttribute() = default;
    explicit FStringIDAttribute(const char* name) : name_(name) {}
    FStringIDAttribute(const FStringIDAttribute& other) = default;
    CmObject* clone() const override { return new FStringIDAttribute(*this); }

    const CmStr& getName() const { return name_; }

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // The name (CmStr form), then the cell.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    CmStr name_;
};

} // namespace lumetra
