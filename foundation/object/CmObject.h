#pragma once
// The root of every class that takes part in containers, archives, change notification
// and messaging, and the run-time type information by class name that code tests kinds
// with.

#include <cstdint>
#include <iosfwd>

namespace lumetra {

class FClass;
class FArchive;
class FAttributes;
class FMessage;

// The build-time type information of one declaring class: its name and the names of its
// bases (through `base`, nearest first). `record` is the class's own record once the
// class is registered; a class that is declared but not registered leaves it null and
// answers its nearest registered ancestor's record.
struct FTypeNames {
    const char* name;
    const FTypeNames* base;
    const FClass* record = nullptr;

    bool isTypeOf(const char* candidate) const;
    bool isA(const char* candidate) const;
    const FClass* classInfo() const;
};

// Declares a class's run-time type information: its name is the class name and its base
// list that of Base. Put it first in the class body (it ends in private:). A class that
// can be copied also overrides clone with its copy constructor.
#define LUMETRA_DECLARE_CLASS(Class, Base)                                                   \
public:                                                                                      \
    static inline constinit ::lumetra::FTypeNames typeNames{#Class, &Base::typeNames};       \
    static const ::lumetra::FClass* classRecord() { return typeNames.classInfo(); }          \
    const ::lumetra::FClass* getClassInfo() const override { return typeNames.classInfo(); } \
    const char* getClassName() const override { return typeNames.name; }                     \
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }      \
    bool isA(const char* name) const override { return typeNames.isA(name); }                \
                                                                                             \
private:

class CmObject {
public:
    static inline constinit FTypeNames typeNames{"CmObject", nullptr};
    static const FClass* classRecord() { return typeNames.classInfo(); }

    CmObject() = default;
    CmObject(const CmObject&) = default;
    CmObject& operator=(const CmObject&) = default;

    // Run-time type information. isTypeOf compares the class name only; isA also the
    // base names, nearest first. Both compare byte-wise and case-sensitively.
    virtual const FClass* getClassInfo() const;
    virtual const char* getClassName() const;
    virtual bool isTypeOf(const char* name) const;
    virtual bool isA(const char* name) const;
    // A new object of the same class made by its copy constructor; the caller holds its
    // one reference.
    virtual CmObject* clone() const;
    virtual ~CmObject();

    // Identity equality, order and hash; the containers use these.
    virtual bool isEqual(const CmObject* other) const;
    virtual int32_t compare(const CmObject* other) const;
    // An index in [0, tableSize), stable for the object's lifetime; 0 for a table size
    // below 1.
    virtual int32_t hash(int32_t tableSize) const;
    // Writes "Object - <class name>" and a line end, and flushes.
    virtual std::ostream& printOn(std::ostream& out) const;

    // A plain object has no count: release destroys it at once. FShared makes it real.
    virtual void release();
    virtual void retain();
    virtual int32_t getRetainCount() const;

    // Dependents and change notification, kept by the process-wide dependency table.
    virtual bool addDependent(CmObject* dependent);
    virtual bool removeDependent(CmObject* dependent);
    virtual void changed(int32_t hint);
    virtual void deferChanged(int32_t hint);
    virtual void didChange();
    virtual void update(CmObject* sender, int32_t hint);

    // Persistence through object archives and attribute trees; false on failure, after
    // which the caller releases the object.
    virtual bool read(FArchive& archive);
    virtual bool write(FArchive& archive);
    virtual bool saveAttributes(FAttributes& attributes);
    virtual bool loadAttributes(FAttributes& attributes);

    virtual bool initDefaults();
    // Whether a newly made or loaded object is usable.
    virtual bool isValid();
    // True when the message was handled.
    virtual bool handleMessage(FMessage* message);
};

// Told of every object destroyed on its own thread while it lives, newest watch first. A
// table that knows objects by address (a writing archive) forgets one that ends, whose
// address the next object made may get.
class CmObjectEndWatch {
public:
    CmObjectEndWatch();
    virtual ~CmObjectEndWatch();
    CmObjectEndWatch(const CmObjectEndWatch&) = delete;
    CmObjectEndWatch& operator=(const CmObjectEndWatch&) = delete;

    virtual void objectEnded(const CmObject* object) = 0;

private:
    friend class CmObject;
    CmObjectEndWatch* older_ = nullptr;
    CmObjectEndWatch* newer_ = nullptr;
};

} // namespace lumetra
