#pragma once
// Sections of the settings store: a named, versioned list of named entries (integers,
// doubles, texts and whole objects) in insertion order. Names compare with CmStr::compare.
// Every set operation ends by telling the section's dependents (hint 1), also when
// nothing changed.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class CmString;

class FDefaultEntry : public CmObject {
    LUMETRA_DECLARE_CLASS(FDefaultEntry, CmObject)
public:
    enum Type : int32_t {
        kInteger = 0,
        kObject = 1,
        kDouble = 2,
        kString = 3,
    };

    // An integer entry holding 0.
    FDefaultEntry() = default;
    explicit FDefaultEntry(const char* name) : name_(name) {}
    // A copy holds a clone of an object value and a copy of a text, so that the two
    // entries never release the same value.
    FDefaultEntry(const FDefaultEntry& other);
    FDefaultEntry& operator=(const FDefaultEntry&) = delete;
    // Releases an object or text value.
    ~FDefaultEntry() override;
    CmObject* clone() const override { return new FDefaultEntry(*this); }

    const CmStr& getName() const { return name_; }
    int32_t getType() const { return type_; }
    // The value when the entry has that type; 0, 0.0 or null otherwise.
    int32_t getInt() const { return type_ == kInteger ? value_.integer : 0; }
    double getDouble() const { return type_ == kDouble ? value_.real : 0.0; }
    CmObject* getObject() const { return type_ == kObject ? value_.object : nullptr; }
    // The text of a string entry ("" when it holds none); null for another type.
    const char* getString() const;

    // Each drops the value held before (an object or text is released).
    void setInt(int32_t value);
    void setDouble(double value);
    // Takes over the caller's reference (null: an object entry without an object).
    void setObject(CmObject* object);
    // A string entry keeps its text object and only changes the text.
    void setString(const char* text);

    // Name, int32 type, then the value: an int32, a double, or an object record
    // (remembered) of the object or of the CmString.
    bool write(FArchive& archive) override;
    // False for an unknown type, a stream that ends early or an archive error.
    bool read(FArchive& archive) override;

private:
    void dropValue();

    CmStr name_;
    int32_t type_ = kInteger;
    union {
        int32_t integer;
        double real;
        CmObject* object;
        CmString* string;
    } value_{};
};

class FDefaults : public FShared {
    LUMETRA_DECLARE_CLASS(FDefaults, FShared)
public:
    FDefaults() : FDefaults(nullptr, 0) {}
    FDefaults(const char* name, int32_t version);
    // Name, version and copies of the entries.
    FDefaults(const FDefaults& other);
    FDefaults& operator=(const FDefaults&) = delete;
    // Its dependents and any queued change of it are forgotten.
    ~FDefaults() override;
    CmObject* clone() const override { return new FDefaults(*this); }

    const CmStr& getName() const { return name_; }
    int32_t getVersion() const { return version_; }
    bool isEmpty() const { return entries_.getCount() == 0; }
    int32_t getEntryCount() const { return entries_.getCount(); }

    // The first entry of the name, or null.
    FDefaultEntry* findEntry(const char* name) const;

    // Replace the value of the entry (whatever its type) or append a new entry; true.
    // False only for a null name.
    bool setInt(const char* name, int32_t value);
    bool setDouble(const char* name, double value);
    bool setString(const char* name, const char* text);
    // Takes over the caller's reference. Null removes the entry; the object the entry
    // already holds changes nothing.
    bool setObject(const char* name, CmObject* object);

    // 0 (0.0, null) when missing or of another type.
    int32_t getInt(const char* name) const;
    double getDouble(const char* name) const;
    const char* getString(const char* name) const;
    // With a class name only an object of that class (isA). No reference is added.
    CmObject* getObject(const char* name, const char* className) const;
    // True when the entry exists; out is its value, or 0 for another type.
    bool lookupInt(const char* name, int32_t& out) const;
    bool lookupDouble(const char* name, double& out) const;

    // Set only when no entry of the name exists; true when they set.
    bool initInt(const char* name, int32_t value);
    bool initDouble(const char* name, double value);
    // Sets unless a string entry of the name exists (another type is replaced).
    bool initString(const char* name, const char* text);

    // int32 version, name, int32 entry count, the entries.
    bool write(FArchive& archive) override;
    // A negative stored version v stands for the version ~v. The entries held before are
    // removed; every entry read is kept, also one whose reading failed. Counts are bounded
    // by the bytes that remain.
    bool read(FArchive& archive) override;

private:
    FDefaultEntry* findOrAppend(const char* name);
    // Finds or appends the entry, lets the function set its value, tells the dependents.
    template <class Assign>
    bool assign(const char* name, Assign assignValue);

    CmStr name_;
    CmLinkedList entries_; // owned FDefaultEntry objects
    int32_t version_;
};

namespace settings_support {
// Bytes that remain in the archive's stream; INT64_MAX when it cannot tell.
int64_t bytesLeft(FArchive& archive);
// A stored count cut to what the remaining bytes can hold at `minimumSize` each.
int32_t boundedCount(FArchive& archive, int32_t count, int32_t minimumSize);
} // namespace settings_support

} // namespace lumetra
