/*
 * Keeps pointers to shared settings objects in step: each pointer holds a counted reference to its
 * object, and one global list links every pointer that is not empty. The list makes itself a
 * dependent of each object pointed at, so an announced change arrives in update and goes on to the
 * owners found by walking the list. setPreset moves one pointer, while replacePreset moves every
 * pointer at an object and then tells their owners. Both have to keep three things in agreement:
 * reference counts, list membership and the single dependency per object.
 */
#include "foundation/presets/FPresetPointer.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FMultiPreset.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>

namespace lumetra {

// ---- FPresetPointer

FPresetPointer::FPresetPointer(FShared* preset, CmObject* owner) : owner_(owner) { setPreset(preset); }

// preset_ starts out null here, so setPreset takes its first-time branch and links the copy into
// the global list with a reference of its own.
FPresetPointer::FPresetPointer(const FPresetPointer& other) : CmObject(other), owner_(other.owner_)
{
    setPreset(other.preset_);
}

FPresetPointer::~FPresetPointer() { setPreset(nullptr); }

void FPresetPointer::set(FShared* preset, CmObject* owner)
{
    // Stored separately because setPreset returns early when the preset is unchanged, and the new
    // owner must still take effect.
    owner_ = owner;
    setPreset(preset);
}

void FPresetPointer::setPreset(FShared* preset)
{
    if (preset == preset_)
        return;
    FPresetPointerList& list = FPresetPointerList::getGlobal();
    if (!preset_) {
        // Assigned before add, which reads preset_ to decide whether the list must become a
        // dependent of the object.
        preset_ = preset;
        list.add(this);
        preset_->retain();
        return;
    }
    if (preset) {
        // Retained first, so that an object the old one holds survives the release.
        preset->retain();
        // Has to run while preset_ still names the old object, just as registerDependency needs
        // the new one. With pointers A and B at X, moving A to Y keeps the dependency on X because
        // B still needs it; Y gains one only if no other pointer is there already.
        list.dropDependency(this);
        FShared* old = preset_;
        preset_ = preset;
        old->release();
        list.registerDependency(this);
        return;
    }
    // Unlinked while preset_ is still set, since remove uses it to drop the dependency. The member
    // is then cleared before the release, so code run by that release finds this pointer already
    // empty.
    list.remove(this);
    FShared* old = preset_;
    preset_ = nullptr;
    old->release();
}

void FPresetPointer::applyTo(FShared* object, CmObject* exceptOwner)
{
    if (!object)
        return;
    // setPreset notifies nobody, so exceptOwner plays no part in this case.
    if (!preset_) {
        // Nothing points anywhere through this pointer yet: it takes the object itself.
        setPreset(object);
        return;
    }
    if (preset_->isA("FMultiPreset"))
        static_cast<FMultiPreset*>(preset_)->apply(object, exceptOwner);
    else
        FPresetPointerList::getGlobal().replacePreset(preset_, object, exceptOwner);
}

bool FPresetPointer::readFrom(FArchive& archive, const char* expectedClass)
{
    CmObject* object = archive.readObject(expectedClass, true);
    if (object) {
        // An object that encloses the pointer's owner while it is read would keep both
        // alive for ever.
        auto* shared = dynamic_cast<FShared*>(object);
        if (shared && !archive.isBeingRead(object))
            setPreset(shared);
        else
            archive.setError(kArchiveWrongClass);
        // setPreset took its own reference, so the one from readObject is given back whether the
        // object was accepted or not. When no object was read, the current preset stays.
        object->release();
    }
    return archive.getError() == kArchiveNoError;
}

bool FPresetPointer::writeTo(FArchive& archive)
{
    archive.writeObject(preset_, true);
    return archive.getError() == kArchiveNoError;
}

bool FPresetPointer::saveAttributes(FAttributes& attributes)
{
    attributes.setObject("Preset", preset_);
    return true;
}

bool FPresetPointer::loadAttributes(FAttributes& attributes)
{
    CmObject* object = attributes.getObject("Preset", "FShared");
    // A missing attribute leaves the current preset in place.
    if (!object)
        return true;
    // Memory streams and sub-trees come with a reference for the caller; other objects
    // are lent by the tree.
    const bool handedOver = object->isA("FMemoryStream") || object->isA("FAttributes");
    setPreset(static_cast<FShared*>(object));
    if (handedOver)
        object->release();
    return true;
}

// ---- FPresetPointerList

FPresetPointerList::~FPresetPointerList() = default;

FPresetPointerList& FPresetPointerList::getGlobal()
{
    // Never deleted, so pointers destroyed while the program exits can still unlink themselves.
    static auto* list = new FPresetPointerList;
    return *list;
}

bool FPresetPointerList::isPointedAtByOther(const CmObject* preset, const FPresetPointer* except) const
{
    for (Node* node = head_; node; node = node->next) {
        const auto* pointer = static_cast<const FPresetPointer*>(node->element);
        if (pointer != except && pointer->preset_ == preset)
            return true;
    }
    return false;
}

void FPresetPointerList::registerDependency(FPresetPointer* pointer)
{
    if (pointer->preset_ && !isPointedAtByOther(pointer->preset_, pointer))
        pointer->preset_->addDependent(this);
}

void FPresetPointerList::dropDependency(FPresetPointer* pointer)
{
    if (pointer->preset_ && !isPointedAtByOther(pointer->preset_, pointer))
        pointer->preset_->removeDependent(this);
}

void FPresetPointerList::add(FPresetPointer* pointer)
{
    if (!pointer)
        return;
    registerDependency(pointer);
    addLast(pointer);
}

void FPresetPointerList::remove(FPresetPointer* pointer)
{
    // A pointer that was not linked has no share in the dependency, so nothing is dropped for it.
    if (pointer && removeObject(pointer))
        dropDependency(pointer);
}

int32_t FPresetPointerList::countPointersTo(const CmObject* preset) const
{
    int32_t count = 0;
    for (Node* node = head_; node; node = node->next)
        if (static_cast<const FPresetPointer*>(node->element)->preset_ == preset)
            ++count;
    return count;
}

bool FPresetPointerList::isOwnerOfPointerTo(const CmObject* owner, const CmObject* preset) const
{
    for (Node* node = head_; node; node = node->next) {
        const auto* pointer = static_cast<const FPresetPointer*>(node->element);
        if (pointer->owner_ == owner && pointer->preset_ == preset)
            return true;
    }
    return false;
}

void FPresetPointerList::deliver(const std::vector<CmObject*>& owners, CmObject* object, int32_t hint)
{
    for (CmObject* owner : owners)
        if (isOwnerOfPointerTo(owner, object))
            owner->update(object, hint);
}

void FPresetPointerList::notifyOwners(CmObject* object, int32_t hint, const CmObject* exceptOwner)
{
    if (!object)
        return;
    std::vector<CmObject*> owners;
    for (Node* node = head_; node; node = node->next) {
        const auto* pointer = static_cast<const FPresetPointer*>(node->element);
        // An owner with two pointers at the object is collected twice and hears the change twice.
        if (pointer->preset_ == object && pointer->owner_ && pointer->owner_ != exceptOwner)
            owners.push_back(pointer->owner_);
    }
    deliver(owners, object, hint);
}

void FPresetPointerList::update(CmObject* sender, int32_t hint) { notifyOwners(sender, hint, nullptr); }

void FPresetPointerList::replacePreset(FShared* oldPreset, FShared* newPreset, CmObject* exceptOwner)
{
    // Must be asked before the loop, which moves pointers to the new object and would make the
    // answer true every time.
    const bool newWasPointedAt = newPreset && isPointedAtByOther(newPreset, nullptr);
    std::vector<CmObject*> owners;
    if (oldPreset && oldPreset != newPreset) {
        // Kept alive until every pointer has let go of it.
        oldPreset->retain();
        // One call serves all pointers, as none is left at the old object after the loop. With
        // three of them, the loop releases it three times and the extra reference taken above goes
        // last.
        oldPreset->removeDependent(this);
        for (Node* node = head_; node; node = node->next) {
            auto* pointer = static_cast<FPresetPointer*>(node->element);
            if (pointer->preset_ != oldPreset)
                continue;
            pointer->preset_ = newPreset;
            if (newPreset)
                newPreset->retain();
            oldPreset->release();
            if (pointer->owner_ && pointer->owner_ != exceptOwner)
                owners.push_back(pointer->owner_);
        }
        if (!newPreset) {
            // A pointer at nothing is in no list.
            for (Node* node = head_; node;) {
                Node* next = node->next;
                // Plain removeObject suffices because the dependency is already gone; the next
                // node is fetched first since this one is unlinked.
                if (!static_cast<FPresetPointer*>(node->element)->preset_)
                    removeObject(node->element);
                node = next;
            }
        }
        oldPreset->release();
    } else if (oldPreset) {
        // The same object again: every owner but the one asking is told.
        for (Node* node = head_; node; node = node->next) {
            auto* pointer = static_cast<FPresetPointer*>(node->element);
            if (pointer->preset_ == oldPreset && pointer->owner_ && pointer->owner_ != exceptOwner)
                owners.push_back(pointer->owner_);
        }
    }
    // One dependency per object, and only while a pointer points at it, so that a change
    // reaches each owner once.
    if (newPreset && !newWasPointedAt && isPointedAtByOther(newPreset, nullptr))
        newPreset->addDependent(this);
    // With no new object the collected owners are not told.
    if (newPreset)
        deliver(owners, newPreset, 1);
}

// ---- Registration

void registerPresetPointerClasses()
{
    registerClass<FPresetPointer>(CmObject::classRecord(), &createDefaultInstance<FPresetPointer>);
    // Without a factory the list cannot be made by class name, unlike the pointer.
    registerClass<FPresetPointerList>(CmLinkedList::classRecord(), nullptr);
}

} // namespace lumetra
