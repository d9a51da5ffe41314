#pragma once
// The class-information record: one per registered class, living until exit.

#include "foundation/object/CmObject.h"

#include <memory>

namespace lumetra {

class FClass : public CmObject {
public:
    static inline constinit FTypeNames typeNames{"FClass", &CmObject::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }

    using Factory = CmObject* (*)();

    // Fills the record; the storage name starts equal to the name.
    FClass(const char* name, const FClass* base, Factory factory, uint16_t instanceSize,
           int16_t version);
    // An alias record of an existing class: name and storage name are the alias, no base,
    // size 0, version 0, the existing record's factory. The existing record's storage
    // name becomes the alias, so its objects are written under that name.
    FClass(const FClass& existing, const char* aliasName);
    FClass(const FClass&) = delete;
    FClass& operator=(const FClass&) = delete;

    const char* getName() const { return name_; }
    const char* getStorageName() const { return storageName_; }
    const FClass* getBase() const { return base_; }
    uint16_t getInstanceSize() const { return instanceSize_; }
    int16_t getVersion() const { return version_; }
    Factory getFactory() const { return factory_; }

    // True when name is the described class's name (byte-wise).
    bool isClass(const char* name) const;
    // True when name is this record's name or, through the base records, an ancestor's.
    bool inheritsFrom(const char* name) const;
    // A new default instance of the described class; null without a factory.
    CmObject* createInstance() const;
    // Byte-wise order of the two names; keeps the registry ordered.
    int32_t compareNames(const FClass& other) const;

    // A record answers for the class it describes in the places of the object's own
    // type operations; getClassInfo answers the record of "FClass" itself.
    const FClass* getClassInfo() const override;
    const char* getClassName() const override { return getName(); }
    bool isTypeOf(const char* name) const override { return isClass(name); }
    bool isA(const char* name) const override { return inheritsFrom(name); }
    CmObject* clone() const override { return createInstance(); }
    int32_t compare(const CmObject* other) const override;

private:
    const char* name_;
    // Object archives write a class under its storage name; registering an alias changes
    // it after the record is made, which is all that ever changes in a record.
    mutable const char* storageName_;
    const FClass* base_;
    uint16_t instanceSize_;
    int16_t version_;
    Factory factory_;
};

// The factory of a class that can be made by name: a new default instance.
template <class T>
CmObject* createDefaultInstance()
{
    return new T();
}

// Binds record to the declaration of its class. Throws std::logic_error when the
// declaration already has a record, or when the record's base is not the record of the
// nearest registered ancestor (FClass::inheritsFrom must agree with CmObject::isA).
void bindClassRecord(FTypeNames& declaration, const FClass& record);

// Enters the record into the process-wide class registry (FClassRegistry).
void addToClassRegistry(const FClass& record);

// Makes the record of the declared class T and binds it to T's declaration, so that T
// and every class declared below it without a record of its own answer it, and enters it
// into the class registry. Call from a unit's registration function, after the base's
// record exists. Records live until exit.
template <class T>
const FClass& registerClass(const FClass* base, FClass::Factory factory, int16_t version = 0)
{
    static_assert(sizeof(T) <= UINT16_MAX, "instance size is a 16-bit field");
    auto record = std::make_unique<FClass>(T::typeNames.name, base, factory,
                                           static_cast<uint16_t>(sizeof(T)), version);
    bindClassRecord(T::typeNames, *record);
    addToClassRegistry(*record);
    return *record.release();
}

} // namespace lumetra
