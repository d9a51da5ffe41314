/*
 * Keeps a named value whose kind decides which of three members counts, and stores it in an
 * archive as name, kind and value. Every setter releases a held object before it switches kind, so
 * object_ is set only while the kind is kObject. Reading goes through the same setters and so
 * keeps that rule. Lists are searched from the front by name.
 */
#include "audio/files/formats/AudioAttribute.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"

namespace lumetra {

AudioAttribute::AudioAttribute(const CmStr& name, CmObject* object) : name_(name), kind_(kObject), object_(object) {}

AudioAttribute::AudioAttribute(const CmStr& name, int32_t value) : name_(name), kind_(kInt), int_(value) {}

AudioAttribute::AudioAttribute(const CmStr& name, double value) : name_(name), kind_(kFloat), float_(value) {}

// The object is left out of the initialisers and stays null unless the body clones it. Copying the
// pointer would make two destructors release one reference.
AudioAttribute::AudioAttribute(const AudioAttribute& other)
    : CmObject(other), name_(other.name_), kind_(other.kind_), int_(other.int_), float_(other.float_)
{
    if (kind_ == kObject && other.object_)
        object_ = other.object_->clone();
}

int32_t AudioAttribute::indexIn(const CmArray& list, const char* name)
{
    for (int32_t i = 0; i < list.getCount(); ++i) {
        CmObject* element = list.at(i);
        // The list may hold null or objects of other classes, so both are ruled out before the
        // cast. With duplicate names the lowest index wins.
        if (element && element->isA("AudioAttribute") &&
            static_cast<AudioAttribute*>(element)->getName().compare(name) == 0)
            return i;
    }
    return -1;
}

AudioAttribute* AudioAttribute::findIn(const CmArray& list, const char* name)
{
    const int32_t index = indexIn(list, name);
    return index < 0 ? nullptr : static_cast<AudioAttribute*>(list.at(index));
}

AudioAttribute::~AudioAttribute() { dropObject(); }

// The kind is left as it was; a setter that calls this has to set the new kind itself.
void AudioAttribute::dropObject()
{
    if (kind_ == kObject && object_)
        object_->release();
    object_ = nullptr;
}

void AudioAttribute::setObject(CmObject* object)
{
    // Without this test dropObject would release the very object that is about to be stored,
    // perhaps its last reference.
    if (kind_ == kObject && object == object_)
        return;
    dropObject();
    kind_ = kObject;
    object_ = object;
}

void AudioAttribute::setInt(int32_t value)
{
    dropObject();
    kind_ = kInt;
    int_ = value;
}

void AudioAttribute::setFloat(double value)
{
    dropObject();
    kind_ = kFloat;
    float_ = value;
}

bool AudioAttribute::write(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    // The kind precedes the value because read needs it to choose the value's type. An integer
    // attribute takes 4 + 2 + 4 = 10 bytes after its name.
    if (!archive.writeString(name_) || !stream.writeInt32(kind_) || !stream.writeInt16(0))
        return false;
    switch (kind_) {
    case kObject:
        return archive.writeObject(object_, false);
    case kInt:
        return stream.writeInt32(int_);
    case kFloat:
        return stream.writeDouble(float_);
    default:
        return false;
    }
}

bool AudioAttribute::read(FArchive& archive)
{
    FByteStream& stream = *archive.getStream();
    int32_t kind = 0;
    int16_t reserved = 0;
    if (!archive.readString(name_) || !stream.readInt32(kind) || !stream.readInt16(reserved))
        return false;
    // Each value is read into a local first, so an unknown kind or a failed read keeps the old
    // kind and value, though the name has already been replaced.
    switch (kind) {
    case kObject: {
        CmObject* object = archive.readObject("CmObject", false);
        if (!object)
            return false;
        // The reference obtained from readObject passes to the attribute here, so it isn't
        // released in this method.
        setObject(object);
        return true;
    }
    case kInt: {
        int32_t value = 0;
        if (!stream.readInt32(value))
            return false;
        setInt(value);
        return true;
    }
    case kFloat: {
        double value = 0.0;
        if (!stream.readDouble(value))
            return false;
        setFloat(value);
        return true;
    }
    default:
        return false;
    }
}

void AudioRegionList::add(AudioRegion region)
{
    // Grows by ten entries at a time.
    if (regions_.size() == regions_.capacity())
        regions_.reserve(regions_.size() + 10);
    regions_.push_back(std::move(region));
}

namespace {
CmObject* createAudioAttribute() { return new AudioAttribute(); }
CmObject* createAudioRegionList() { return new AudioRegionList(); }
} // namespace

void registerAudioAttributeClasses()
{
    registerClass<AudioAttribute>(CmObject::classRecord(), &createAudioAttribute);
    registerClass<AudioRegionList>(CmObject::classRecord(), &createAudioRegionList);
}

} // namespace lumetra
