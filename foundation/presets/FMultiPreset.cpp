/*
 * Groups shared settings objects so that they can be stored, compared and replaced as one. The
 * parts list holds pointers while the multi-preset is live and the objects themselves in a copy;
 * partObject hides the difference, so code that goes through getPart serves both. isCopy_
 * therefore has to be settled before the first part is added, and both loaders read it first.
 * Reports from parts come in through update, gather in changedParts_ and are dropped by didChange.
 */
#include "foundation/presets/FMultiPreset.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetPointer.h"
#include "persistence/attributes/FAttributes.h"

#include <cstring>
#include <memory>

namespace lumetra {

FMultiPreset::FMultiPreset() { parts_.setOwnershipMode(CmContainer::kModeOwned); }

FMultiPreset::FMultiPreset(const FMultiPreset& other) : FShared(other), isCopy_(true)
{
    parts_.setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < other.getPartCount(); ++i)
        if (FShared* part = other.getPart(i))
            if (auto* copy = dynamic_cast<FShared*>(part->clone()))
                parts_.add(copy);
}

// The pointers of a live multi-preset go with the parts list; so do a copy's objects.
FMultiPreset::~FMultiPreset() = default;

FShared* FMultiPreset::partObject(CmObject* part) const
{
    if (!part)
        return nullptr;
    // The casts are unchecked: the flag alone tells what the list holds, so it must not change
    // while there are parts.
    if (isCopy_)
        return static_cast<FShared*>(part);
    return static_cast<FPresetPointer*>(part)->getPreset();
}

// The budget is passed by reference, so it limits the visits of the whole walk, not those of one
// level. With 10000 to start, the 10001st entry takes it to -1 and the answer is true, which makes
// addPart refuse the object.
bool FMultiPreset::holds(const CmObject* object, int32_t& budget) const
{
    std::unique_ptr<CmIterator> walk(parts_.newIterator());
    while (CmObject* entry = walk->next()) {
        if (--budget < 0)
            return true;
        const FShared* part = partObject(entry);
        if (part == object)
            return true;
        if (part && part->isA("FMultiPreset") && static_cast<const FMultiPreset*>(part)->holds(object, budget))
            return true;
    }
    return false;
}

bool FMultiPreset::holds(const CmObject* object) const
{
    int32_t budget = kMaxPartVisits;
    return holds(object, budget);
}

bool FMultiPreset::addPart(FShared* object)
{
    if (!object)
        return false;
    // A refusal uses up the caller's reference too, so the caller must not release the object
    // after addPart.
    if (object == this || (object->isA("FMultiPreset") && static_cast<FMultiPreset*>(object)->holds(this))) {
        object->release();
        return false;
    }
    if (isCopy_) {
        parts_.add(object);
        return true;
    }
    // The pointer is made before the caller's reference goes; the other way round the object could
    // be destroyed before anything points at it.
    parts_.add(new FPresetPointer(object, this));
    object->release();
    return true;
}

FShared* FMultiPreset::getPart(int32_t index) const { return partObject(parts_.at(index)); }

void FMultiPreset::setPart(int32_t index, FShared* object)
{
    CmObject* part = parts_.at(index);
    if (!part || !object) {
        if (object)
            object->release();
        return;
    }
    // A copy's list keeps the caller's reference, so only the live branch releases it.
    if (isCopy_) {
        parts_.replaceAt(index, object);
    } else {
        static_cast<FPresetPointer*>(part)->applyTo(object, nullptr);
        object->release();
    }
    changed(1);
}

bool FMultiPreset::getChangedParts(CmContainer& container) const
{
    if (changedParts_.isEmpty())
        return false;
    for (int32_t i = 0; i < changedParts_.getCount(); ++i)
        container.add(changedParts_.at(i));
    return true;
}

void FMultiPreset::apply(FShared* target, CmObject* exceptOwner)
{
    if (isCopy_ || !target || !target->isA("FMultiPreset"))
        return;
    auto* source = static_cast<FMultiPreset*>(target);
    const int32_t count = getPartCount();
    // Parts are matched by position alone, so a different count stops everything before the first
    // part is touched.
    if (source->getPartCount() != count)
        return;
    for (int32_t i = 0; i < count; ++i) {
        auto* pointer = static_cast<FPresetPointer*>(parts_.at(i));
        if (FShared* object = source->getPart(i))
            pointer->applyTo(object, this);
    }
    FPresetPointerList::getGlobal().notifyOwners(this, 1, exceptOwner);
}

// The parts are compared in order and isCopy_ is left out, so a live multi-preset can equal its
// copy. Two empty parts at the same position count as equal.
bool FMultiPreset::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    if (!other || std::strcmp(other->getClassName(), getClassName()) != 0)
        return false;
    const auto* multi = static_cast<const FMultiPreset*>(other);
    const int32_t count = getPartCount();
    if (multi->getPartCount() != count)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const FShared* a = getPart(i);
        const FShared* b = multi->getPart(i);
        if (a != b && (!a || !a->isEqual(b)))
            return false;
    }
    return true;
}

void FMultiPreset::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    // Looked up by identity, so two equal but separate parts are both remembered, while one that
    // reports three times is listed once.
    if (sender && !changedParts_.containsIdentical(sender))
        changedParts_.add(sender);
    deferChanged(1);
}

void FMultiPreset::didChange() { changedParts_.removeAll(); }

bool FMultiPreset::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt16(isCopy_ ? 1 : 0) || !stream->writeInt32(getPartCount()))
        return false;
    for (int32_t i = 0; i < getPartCount(); ++i)
        if (!archive.writeObject(getPart(i), true))
            return false;
    return archive.getError() == kArchiveNoError;
}

bool FMultiPreset::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int16_t copy = 0;
    int32_t count = 0;
    if (!stream || !stream->readInt16(copy) || !stream->readInt32(count) || count < 0)
        return false;
    // Set before the loop, because addPart looks at it to choose between keeping the object and
    // wrapping it in a pointer.
    isCopy_ = copy != 0;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject("FShared", true);
        if (archive.getError() != kArchiveNoError) {
            if (object)
                object->release();
            return false;
        }
        // An empty part is passed over, so a count of 3 with one null object gives two parts.
        if (!object)
            continue;
        auto* shared = dynamic_cast<FShared*>(object);
        // A part that encloses this multi-preset while it is read would keep both alive.
        if (!shared || archive.isBeingRead(object)) {
            object->release();
            return false;
        }
        if (!addPart(shared))
            return false;
    }
    return true;
}

bool FMultiPreset::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("IsCopy", isCopy_ ? 1 : 0);
    for (int32_t i = 0; i < getPartCount(); ++i)
        if (FShared* part = getPart(i))
            attributes.appendObject("Objects", part);
    return true;
}

bool FMultiPreset::loadAttributes(FAttributes& attributes)
{
    int32_t copy = 0;
    if (!attributes.getInt32("IsCopy", copy))
        return false;
    isCopy_ = copy > 0;
    // The linked-list form hands over its references; the object-list form lends them.
    CmObject* member = attributes.getObject("Objects");
    const bool handsOver = member && member->isA("CmLinkedList");
    while (CmObject* object = attributes.getNextObject("Objects", "FShared")) {
        // addPart uses up a reference, so a lent object needs an extra one first; otherwise the
        // tree's own would be given away.
        if (!handsOver)
            object->retain();
        if (!addPart(static_cast<FShared*>(object)))
            return false;
    }
    return true;
}

void registerMultiPresetClasses()
{
    registerClass<FMultiPreset>(FShared::classRecord(), &createDefaultInstance<FMultiPreset>);
}

} // namespace lumetra
