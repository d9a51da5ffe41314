#pragma once
// The host-class registry through which plug-in components and the program's own
// subsystems reach host services: code asks for a new object by its 16-byte class
// identifier (createByUID, or createSecondByUID over the second list, which holds the
// streamers of the objects that the first list makes), and the host wraps one of its own
// objects for a component through the first interface provider that accepts it.
//
// Registration functions that static holders queue before the lists may be used run
// once, in the order queued, when the application object is made.

#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"
#include "foundation/misc/UniqueID.h"
#include "foundation/object/CmObject.h"

namespace lumetra {

class FHostClassEntry : public CmObject {
    LUMETRA_DECLARE_CLASS(FHostClassEntry, CmObject)
public:
    // Answers an interface pointer: a new object with one reference for the caller, or a
    // process-wide service object that needs no release; null when it cannot make one.
    using Factory = CmUnknownInterface* (*)();
    // The interface pointer of a new object over the host object, or null when it does
    // not wrap objects of that kind.
    using Provider = CmUnknownInterface* (*)(CmObject* hostObject);
    using Converter = Provider;
    using Registration = void (*)();

    // An empty identifier and no factory (made by class name).
    FHostClassEntry() = default;
    FHostClassEntry(const UniqueID& classId, Factory factory) : classId_(classId), factory_(factory) {}
    FHostClassEntry(const FHostClassEntry&) = default;
    CmObject* clone() const override { return new FHostClassEntry(*this); }
    // Equal to another entry with the same 16 bytes; otherwise identity.
    bool isEqual(const CmObject* other) const override;

    const UniqueID& getClassId() const { return classId_; }
    Factory getFactory() const { return factory_; }

    // Appends an entry in registration order. An identifier already listed stays first:
    // lookups take the earliest entry. True.
    static bool registerClass(const UniqueID& classId, Factory factory);
    static bool registerSecondClass(const UniqueID& classId, Factory factory);
    static bool registerStreamer(const UniqueID& classId, Factory factory) { return registerSecondClass(classId, factory); }
    static bool registerArchiver(const UniqueID& classId, Factory factory) { return registerSecondClass(classId, factory); }

    // What the factory of the first entry with these 16 bytes answers; null when no
    // entry matches or the identifier is null.
    static CmUnknownInterface* createByUID(const UniqueID& classId);
    static CmUnknownInterface* createByUID(const uint8_t* classId);
    // The create-instance operation of the interfaces handed to components: 0 with the
    // new interface in *object, 1 with null when no entry makes one, 2 without object.
    static int32_t createInstance(const uint8_t* classId, void** object);
    static CmUnknownInterface* createSecondByUID(const UniqueID& classId);
    static CmUnknownInterface* createSecondByUID(const uint8_t* classId);
    static CmUnknownInterface* createStreamerByUID(const UniqueID& classId) { return createSecondByUID(classId); }
    static CmUnknownInterface* createStreamerByUID(const uint8_t* classId) { return createSecondByUID(classId); }
    static CmUnknownInterface* createArchiver(const UniqueID& classId) { return createSecondByUID(classId); }

    // Appends a provider in registration order. True; false for null.
    static bool addInterfaceProvider(Provider provider);
    static bool registerConverter(Converter converter) { return addInterfaceProvider(converter); }
    // The first non-null answer of the providers in registration order; null when all
    // decline or the object is null.
    static CmUnknownInterface* getInterfaceFor(CmObject* hostObject);
    static CmUnknownInterface* createForObject(CmObject* hostObject) { return getInterfaceFor(hostObject); }

    // Queues a registration function until runDeferredRegistrations. True; false for null.
    static bool deferRegistration(Registration registration);
    static bool addStartupRegistration(Registration registration) { return deferRegistration(registration); }
    // Calls every queued function in the order queued, then empties the queue; a
    // function queued while they run runs in the same pass. Answers how many ran.
    static int32_t runDeferredRegistrations();
    static int32_t registerPending() { return runDeferredRegistrations(); }

    static int32_t getClassCount();
    static int32_t getSecondClassCount();
    static int32_t getProviderCount();
    static int32_t getConverterCount() { return getProviderCount(); }
    static int32_t getDeferredCount();
    // Empties every list (tests).
    static void resetForTesting();

private:
    UniqueID classId_;
    Factory factory_ = nullptr;
};

// Queues a registration function when constructed: a static holder in a source unit
// queues its unit's registrations before the program's start-up runs them.
struct FDeferredHostRegistration {
    explicit FDeferredHostRegistration(FHostClassEntry::Registration registration)
    {
        FHostClassEntry::deferRegistration(registration);
    }
};

} // namespace lumetra
