/*
 * Saves the studio's device list in the settings as class names and moves the project devices'
 * state through an archive. Saving collects the listed devices into a setup object. Restoring
 * fetches that object and reshapes the live device list to match, dropping from the same object
 * the names that could not be made. Project state travels separately, as one sized block per
 * device, matched by name. readProjectDevices leaves the loading flag set, so projectLoaded has to
 * follow it. While stored objects are read, a scoped filter narrows the classes the archive
 * accepts.
 */
#include "devices/core/PStudioSetup.h"

#include <algorithm>
#include <cstring>

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {

namespace {

constexpr const char* kSection = "Studio";
constexpr const char* kKey = "DeviceList";
constexpr const char* kDeviceCategory = "Device Class";

// What an item's value may be.
const FClassFilter& itemValueClasses()
{
    // Allocated once on first use and not deleted, so the reference stays valid even while other
    // statics are being destroyed.
    static const FClassAllowList* classes = new FClassAllowList{"CmString"};
    return *classes;
}

} // namespace

// ---- the narrowed class filter

class ScopedClassFilter::Both : public FClassFilter {
public:
    Both(const FClassFilter* outer, const FClassFilter& own) : outer_(outer), own_(own) {}
    bool allows(const FClass& record) const override
    {
        // A class must pass both filters, so nesting can narrow the choice but not widen it. An
        // item read inside a setup passes the setup's list and the item's own, which leaves
        // CmString alone. Without an outer filter the own list decides.
        return own_.allows(record) && (!outer_ || outer_->allows(record));
    }

private:
    const FClassFilter* outer_;
    const FClassFilter& own_;
};

// Keeps a reference to own, which must therefore outlive this scope. both_ is built from outer_,
// so outer_ has to be initialised first.
ScopedClassFilter::ScopedClassFilter(FArchive& archive, const FClassFilter& own)
    : archive_(archive), outer_(archive.getClassFilter()), both_(new Both(outer_, own))
{
    archive_.setClassFilter(both_);
}

ScopedClassFilter::~ScopedClassFilter()
{
    // The outer filter goes back before both_ is deleted; otherwise the archive would hold a
    // pointer to freed memory. Nested scopes unwind in reverse order, each restoring what it
    // found.
    archive_.setClassFilter(outer_);
    delete both_;
}

// ---- PStudioSetup

PStudioSetup::PStudioSetup() { elements_.setOwnershipMode(CmContainer::kModeOwned); }

PStudioSetup::PStudioSetup(const PStudioSetup& other) : CmObject(other), elements_(other.elements_) {}

// Rebuilds the list from nothing in device order. Two devices of one class give two equal names,
// and applySetup relies on that count.
void PStudioSetup::fill(const PStudio& studio)
{
    elements_.removeAll();
    for (int32_t i = 0; i < studio.getDeviceCount(); ++i) {
        PDevice* device = studio.getDevice(i);
        const uint32_t flags = studio.getDeviceFlags(device);
        if (flags & (PDeviceDescription::kFixed | PDeviceDescription::kNotSaved))
            continue;
        addClassName(device->getConstructionName().text());
    }
}

// An element may be a plain string or an item with a class name field; both give their text here.
// Null or another class gives an empty string.
CmStr PStudioSetup::getClassNameOf(const CmObject* element)
{
    if (!element)
        return CmStr();
    if (element->isA("PStudioSetupItem"))
        return static_cast<const PStudioSetupItem*>(element)->getClassNameText();
    if (element->isA("CmString"))
        return static_cast<const CmString*>(element)->getStr();
    return CmStr();
}

void PStudioSetup::addClassName(const char* name) { elements_.addLast(new CmString(name ? name : "")); }

// Takes over the caller's reference even when it refuses: an element of the wrong class is
// released here, so the caller must not touch it after a false.
bool PStudioSetup::addElement(CmObject* element)
{
    if (!element)
        return false;
    if (!element->isA("CmString") && !element->isA("PStudioSetupItem")) {
        element->release();
        return false;
    }
    return elements_.addLast(element);
}

bool PStudioSetup::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt16(CmContainer::kModeOwned) || !stream->writeInt32(elements_.getCount()))
        return false;
    for (int32_t i = 0; i < elements_.getCount(); ++i)
        if (!archive.writeObject(elements_.at(i), true))
            return false;
    return true;
}

bool PStudioSetup::read(FArchive& archive)
{
    elements_.removeAll();
    FByteStream* stream = archive.getStream();
    int16_t mode = 0;
    int32_t count = 0;
    if (!stream || !stream->readInt16(mode) || !stream->readInt32(count))
        return false;
    // The stored mode is checked for range but not applied; the list keeps the owned mode set in
    // the constructor.
    if (mode < CmContainer::kModeNone || mode > CmContainer::kModeShared || count < 0)
        return false;
    // Every record takes at least four bytes: a count beyond that is damage.
    if (int64_t(count) * 4 > settings_support::bytesLeft(archive))
        return false;
    ScopedClassFilter narrowed(archive, archiveClasses());
    for (int32_t i = 0; i < count; ++i) {
        CmObject* element = archive.readObject(nullptr, true);
        // Unlike an item's value, a list element may not be a stored null. Elements read before a
        // failure stay in the list.
        if (!element)
            return false;
        // The filter lets PStudioSetup through, but addElement does not take one as an element, so
        // a setup nested in a setup ends here as a wrong class.
        if (!addElement(element)) {
            archive.setError(kArchiveWrongClass);
            return false;
        }
    }
    return true;
}

const FClassFilter& PStudioSetup::archiveClasses()
{
    static const FClassAllowList* classes = new FClassAllowList{"PStudioSetup", "PStudioSetupItem", "CmString"};
    return *classes;
}

void PStudioSetup::allowInSettings()
{
    FDefaultPool::allowObjectClass("PStudioSetup");
    FDefaultPool::allowObjectClass("PStudioSetupItem");
}

// ---- PStudioSetupItem

PStudioSetupItem::PStudioSetupItem(const PStudioSetupItem& other)
    : CmObject(other), name_(other.name_), className_(other.className_), holdsObject_(other.holdsObject_),
      object_(other.object_ ? other.object_->clone() : nullptr), number_(other.number_)
{
}

PStudioSetupItem::~PStudioSetupItem() { dropObject(); }

void PStudioSetupItem::dropObject()
{
    if (object_)
        object_->release();
    object_ = nullptr;
}

// Takes over the caller's reference without retaining. Null is a valid value: the item then counts
// as holding an object, and write stores a null record for it.
void PStudioSetupItem::setObject(CmObject* object)
{
    if (object == object_)
        return;
    dropObject();
    object_ = object;
    holdsObject_ = true;
}

void PStudioSetupItem::setNumber(int32_t number)
{
    dropObject();
    holdsObject_ = false;
    number_ = number;
}

bool PStudioSetupItem::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !archive.writeString(name_) || !archive.writeString(className_) ||
        !stream->writeInt16(holdsObject_ ? 1 : 0))
        return false;
    return holdsObject_ ? archive.writeObject(object_, true) : stream->writeInt32(number_);
}

bool PStudioSetupItem::read(FArchive& archive)
{
    dropObject();
    FByteStream* stream = archive.getStream();
    int16_t holds = 0;
    if (!stream || !archive.readString(name_) || !archive.readString(className_) || !stream->readInt16(holds))
        return false;
    holdsObject_ = holds != 0;
    if (!holdsObject_)
        return stream->readInt32(number_);
    ScopedClassFilter narrowed(archive, itemValueClasses());
    // The error code from before the read tells a stored null from a failed read, since both give
    // a null pointer.
    const int32_t errorBefore = archive.getError();
    object_ = archive.readObject("CmString", true);
    // No record (a stored null) is an item without an object; anything else that gave
    // nothing is damage.
    return object_ || archive.getError() == errorBefore;
}

// ---- the studio's side

int32_t PStudio::saveSetup()
{
    // Walks a copy of the list, so a device that changes the list from saveSettings does not upset
    // the iteration.
    for (const PDeviceDescription& entry : entriesCopy())
        entry.device->saveSettings();
    auto* setup = new PStudioSetup();
    setup->fill(*this);
    FDefaultPool::setObject(kSection, kKey, setup, 0);
    return 1;
}

int32_t PStudio::restoreSetup()
{
    // Shift alone while the program starts skips the saved setup.
    if (PModifierSource::current() == kShiftKey)
        return 1;
    CmObject* stored = FDefaultPool::getObject(kSection, kKey, "PStudioSetup", 0);
    if (!stored)
        return 1;
    return applySetup(static_cast<PStudioSetup*>(stored));
}

// Matches by count. With devices A and C present and a setup naming A, A, B, the first A claims
// the present device, the second A and B go to toMake, and C is removed. The list is changed while
// the studio is inactive, and it is activated again only if it was active before.
int32_t PStudio::applySetup(PStudioSetup* setup)
{
    if (!setup)
        return 1;
    const bool wasActive = active_;
    deactivate();
    // A removable device of a class the setup names stays as it is, one for each time the
    // setup names it: the program's start-up made it (the video player, the default MIDI
    // ports), and a class made by no component would otherwise be lost with it.
    std::vector<PDevice*> removable;
    for (const PDeviceDescription& entry : entriesCopy())
        if (!(entry.flags & PDeviceDescription::kFixed))
            removable.push_back(entry.device);
    std::vector<CmObject*> toMake;
    for (int32_t i = 0; i < setup->getCount(); ++i) {
        CmObject* element = setup->getElement(i);
        const CmStr name = PStudioSetup::getClassNameOf(element);
        const auto present = std::find_if(removable.begin(), removable.end(), [&](PDevice* device) {
            return device && device->getConstructionName().compare(name) == 0;
        });
        if (present != removable.end())
            *present = nullptr;
        else
            toMake.push_back(element);
    }
    for (PDevice* device : removable)
        if (device)
            removeDevice(device);
    std::vector<CmObject*> uncreatable;
    for (CmObject* element : toMake) {
        const CmStr name = PStudioSetup::getClassNameOf(element);
        CmObject* made = FComponentManager::createComponent(this, kDeviceCategory, name.text());
        // A component of the category that is no device is as good as none.
        if (made && !made->isA("PDevice")) {
            made->release();
            made = nullptr;
        }
        if (made)
            addDevice(static_cast<PDevice*>(made), 0);
        else
            uncreatable.push_back(element);
    }
    for (CmObject* element : uncreatable)
        setup->removeElement(element);
    if (wasActive)
        activate();
    return 1;
}

int32_t PStudio::writeProjectDevices(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return 0;
    std::vector<PDevice*> projectDevices;
    for (const PDeviceDescription& entry : devices_)
        if (entry.flags & PDeviceDescription::kProjectDevice)
            projectDevices.push_back(entry.device);
    if (!stream->writeInt32(int32_t(projectDevices.size())))
        return 0;
    bool ok = true;
    for (PDevice* device : projectDevices) {
        if (!archive.writeString(device->FNode::getName()))
            return 0;
        FMemoryStream block;
        {
            // The inner scope ends the state archive before the block is copied out, so nothing is
            // still writing to it.
            FBinaryArchive state(&block, true);
            ok = device->write(state) && ok;
        }
        // A device that could not write its state still gets its block, so that the
        // records after it stay readable; the failure is reported.
        if (!block.write(archive))
            return 0;
    }
    return ok ? 1 : 0;
}

bool PStudio::readProjectDevices(FArchive& archive)
{
    // Set before the first check and left set on all returns, failures included; projectLoaded
    // clears it.
    projectLoading_ = true;
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CmStr name;
        if (!archive.readString(name))
            return false;
        int32_t size = 0;
        if (!stream->readInt32(size) || size < 0 || size > settings_support::bytesLeft(archive))
            return false;
        // The whole block is taken from the stream before the device is looked up, so a record for
        // an absent device can be skipped with the stream already at the next name. A size of
        // 20000 is copied as 8192, 8192 and 3616 bytes.
        FMemoryStream block;
        if (size > 0) {
            uint8_t piece[8192];
            for (int32_t got = 0; got < size;) {
                const int32_t want = std::min<int32_t>(size - got, int32_t(sizeof piece));
                if (!stream->readBytes(piece, want) || block.write(piece, want) != want)
                    return false;
                got += want;
            }
            block.rewind();
        }
        if (size == 0)
            continue;
        PDevice* device = nullptr;
        for (const PDeviceDescription& entry : devices_)
            if ((entry.flags & PDeviceDescription::kProjectDevice) &&
                std::strcmp(entry.device->FNode::getName().text(), name.text()) == 0) {
                device = entry.device;
                break;
            }
        if (!device)
            continue;
        FBinaryArchive state(&block, false);
        // The block is read through an archive of its own, so the device's class list is set on it
        // directly.
        state.setClassFilter(&device->getStateClasses());
        // Holds the device through its own read, because its name is still needed afterwards even
        // if reading drops it from the studio.
        device->retain();
        const bool read = device->read(state);
        // The state may carry another name; the studio's names stay unique.
        if (std::strcmp(device->FNode::getName().text(), name.text()) != 0)
            device->setName(name.text());
        device->release();
        if (!read)
            return false;
    }
    return true;
}

int32_t PStudio::resetProjectDevices()
{
    for (const PDeviceDescription& entry : entriesCopy())
        if (entry.flags & PDeviceDescription::kProjectDevice)
            entry.device->releaseResources();
    return 1;
}

void PStudio::projectLoaded()
{
    // Devices are told while the loading flag is still set, so switches they register now are only
    // listed. The flag is cleared next, and reapplySoloMute then covers them together with the
    // loaded ones.
    for (const PDeviceDescription& entry : entriesCopy())
        entry.device->studioUpdated();
    if (projectLoading_) {
        projectLoading_ = false;
        reapplySoloMute();
    }
}

void registerStudioSetupClasses()
{
    registerClass<PStudioSetup>(CmObject::classRecord(), &createDefaultInstance<PStudioSetup>);
    registerClass<PStudioSetupItem>(CmObject::classRecord(), &createDefaultInstance<PStudioSetupItem>);
    PStudioSetup::allowInSettings();
}

} // namespace lumetra
