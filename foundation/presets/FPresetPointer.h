#pragma once
// Preset pointers: a settings object that several owners edit (a dialog, a device, an
// editor) is shared, not copied; each owner holds an FPresetPointer to it. Every pointer of
// the process is registered in one global FPresetPointerList, through which a change the
// shared object announces reaches every owner, and through which choosing a preset
// replaces the shared object for every holder at once.
//
// Main thread only.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FArchive;
class FAttributes;

class FPresetPointer : public CmObject {
    LUMETRA_DECLARE_CLASS(FPresetPointer, CmObject)
public:
    // Neither preset nor owner (the class factory).
    FPresetPointer() = default;
    // The owner first, then the preset.
    FPresetPointer(FShared* preset, CmObject* owner);
    // A new pointer to the same preset and owner, registered on its own.
    FPresetPointer(const FPresetPointer& other);
    FPresetPointer& operator=(const FPresetPointer&) = delete;
    ~FPresetPointer() override;
    CmObject* clone() const override { return new FPresetPointer(*this); }

    FShared* getPreset() const { return preset_; }
    CmObject* getOwner() const { return owner_; }
    // Owner, then preset.
    void set(FShared* preset, CmObject* owner);
    // Only stores the owner (not referenced).
    void setOwner(CmObject* owner) { owner_ = owner; }
    // Holds one reference to the preset while it points at it; the pointer is in the
    // global list exactly while its preset is not null.
    void setPreset(FShared* preset);

    // Makes the object the current object of everything that points at this pointer's
    // preset; a multi-preset applies its parts. Every owner except exceptOwner is told.
    // The object must not be null.
    void applyTo(FShared* object, CmObject* exceptOwner);

    // One archived object of the expected class (remembered); true when the archive
    // reports no error.
    bool readFrom(FArchive& archive, const char* expectedClass);
    // The preset as an archived object (remembered, so a shared object is stored once).
    bool writeTo(FArchive& archive);
    // The preset as the object attribute "Preset".
    bool saveAttributes(FAttributes& attributes) override;
    // Reads "Preset" (an FShared); true whether it is there or not.
    bool loadAttributes(FAttributes& attributes) override;

private:
    friend class FPresetPointerList;
    FShared* preset_ = nullptr;
    CmObject* owner_ = nullptr;
};

// The global list of every pointer that points at something; a dependent of each object
// that at least one registered pointer points at. It never references the pointers.
class FPresetPointerList : public CmLinkedList {
    LUMETRA_DECLARE_CLASS(FPresetPointerList, CmLinkedList)
public:
    FPresetPointerList() = default;
    FPresetPointerList(const FPresetPointerList&) = delete;
    FPresetPointerList& operator=(const FPresetPointerList&) = delete;
    ~FPresetPointerList() override;

    // The process-wide list, made on first use and kept until exit.
    static FPresetPointerList& getGlobal();

    using CmLinkedList::add;
    using CmLinkedList::remove;
    // Registers the dependency, then appends.
    void add(FPresetPointer* pointer);
    // Unlinks; a pointer that was in the list drops its dependency.
    void remove(FPresetPointer* pointer);

    // For every pointer whose preset is the sender and that has an owner, the owner's
    // update(sender, hint), in list order.
    void update(CmObject* sender, int32_t hint) override;
    void notifyChanged(CmObject* sender, int32_t hint) { update(sender, hint); }

    // Every pointer at old points at new afterwards; the owners of those pointers (except
    // exceptOwner) then hear update(new, 1). The list stays a dependent of new once, and
    // only while a pointer points at it.
    void replacePreset(FShared* oldPreset, FShared* newPreset, CmObject* exceptOwner);

    // Tells the owners of the pointers at the object (except exceptOwner) update(object,
    // hint), in list order.
    void notifyOwners(CmObject* object, int32_t hint, const CmObject* exceptOwner);

    // Diagnostics.
    int32_t countPointersTo(const CmObject* preset) const;

private:
    friend class FPresetPointer;
    // Whether a pointer other than `except` points at the preset.
    bool isPointedAtByOther(const CmObject* preset, const FPresetPointer* except) const;
    void registerDependency(FPresetPointer* pointer);
    void dropDependency(FPresetPointer* pointer);
    // The owners are collected before anyone is told: an owner's update may destroy other
    // pointers, and an owner left with no pointer at the object is not called.
    void deliver(const std::vector<CmObject*>& owners, CmObject* object, int32_t hint);
    bool isOwnerOfPointerTo(const CmObject* owner, const CmObject* preset) const;
};

void registerPresetPointerClasses();

} // namespace lumetra
