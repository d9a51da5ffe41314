#include "midi/setup/PDrumMap.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "midi/setup/PDrumMapDevice.h"

#include <algorithm>

namespace lumetra {

namespace {
constexpr const char* kDefaultDevice = "Default Device";
constexpr const char* kDefaultPort = "Default Port";
} // namespace

// --- PDrumMapEntry -----------------------------------------------------------------------

bool PDrumMapEntry::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(pitch) && s->writeUInt8(inote) && s->writeUInt8(onote) && s->writeInt16(channel) &&
           s->writeInt16(mute) && s->writeDouble(length) && s->writeInt8(displayNote) && s->writeInt8(headSymbol) &&
           s->writeInt8(voice) && s->writeInt32(quantizeIndex) && s->writeInt32(portIndex) &&
           archive.writeString(name);
}

bool PDrumMapEntry::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    const int32_t version = archive.getClassVersion();
    if (!s || version < 0 || version > PDrumMap::kEntryVersion)
        return false;
    int32_t storedPitch = 0;
    int16_t storedChannel = 0;
    if (!s->readInt32(storedPitch) || !s->readUInt8(inote) || !s->readUInt8(onote) || !s->readInt16(storedChannel))
        return false;
    mute = 0;
    length = 120.0;
    if (version >= 1 && (!s->readInt16(mute) || !s->readDouble(length)))
        return false;
    if (!s->readInt8(displayNote) || !s->readInt8(headSymbol) || !s->readInt8(voice))
        return false;
    if (version >= 2 && !s->readInt32(quantizeIndex))
        return false;
    if (!s->readInt32(portIndex) || !archive.readString(name))
        return false;
    if (version < 2) {
        // The old forms carry a quantize object of their own: read and dropped.
        CmObject* quantize = archive.readObject("MGridQuantize", false);
        if (!quantize)
            return false;
        quantize->release();
        quantizeIndex = 0;
    }
    // A sound routes by these on the MIDI threads: values a file cannot mean are refused.
    if (storedPitch < 0 || storedPitch >= PDrumMap::kSoundCount || storedChannel < -1 || storedChannel > 15 ||
        portIndex < 0)
        return false;
    pitch = storedPitch;
    channel = storedChannel;
    return true;
}

// --- PDrumMap ----------------------------------------------------------------------------

PDrumMap::PDrumMap() : PDrumMap("") {}

PDrumMap::PDrumMap(const char* name) : name_(name ? name : "")
{
    initSounds();
    ports_.push_back(defaultPortReference());
    for (int32_t pitch = 0; pitch < kSoundCount; ++pitch)
        order_.push_back(pitch);
}

// A copy routes for no device.
PDrumMap::PDrumMap(const PDrumMap& other)
    : FShared(other), sounds_(other.sounds_), name_(other.name_), ports_(other.ports_), order_(other.order_)
{
}

PDrumMap::~PDrumMap()
{
    // A device's mapDeleted detaches it, which changes the list under the walk.
    const std::vector<PDrumMapDevice*> devices = devices_;
    for (PDrumMapDevice* device : devices)
        device->mapDeleted();
}

void PDrumMap::initSounds()
{
    for (int32_t pitch = 0; pitch < kSoundCount; ++pitch) {
        PDrumMapEntry& sound = sounds_[size_t(pitch)];
        sound.pitch = pitch;
        sound.inote = uint8_t(pitch);
        sound.onote = uint8_t(pitch);
        sound.displayNote = int8_t(pitch);
    }
}

PortReference PDrumMap::defaultPortReference()
{
    PortReference reference;
    reference.initDevicePort(kDefaultDevice, kDefaultPort);
    return reference;
}

void PDrumMap::setName(const char* name)
{
    if (name)
        name_ = name;
}

int32_t PDrumMap::getSound(int32_t pitch) const
{
    const PDrumMapEntry* sound = getSoundForNote(pitch, kModePitch);
    if (!sound)
        return -1;
    return sound->pitch | (sound->isMuted() ? kSoundMuted : 0);
}

const PDrumMapEntry* PDrumMap::getSoundForNote(int32_t pitch, int32_t mode) const
{
    if (pitch < 0 || pitch >= kSoundCount)
        return nullptr;
    if (mode == kModeInputNote) {
        pitch = findPitchForInputNote(pitch);
        if (pitch == kNoPitch)
            return nullptr;
    }
    return &sounds_[size_t(pitch)];
}

bool PDrumMap::setSound(int32_t pitch, const PDrumMapEntry& entry)
{
    if (pitch < 0 || pitch >= kSoundCount || entry.channel < -1 || entry.channel > 15 || entry.portIndex < 0)
        return false;
    sounds_[size_t(pitch)] = entry;
    sounds_[size_t(pitch)].pitch = pitch;
    changed(1);
    return true;
}

int32_t PDrumMap::findPitchForInputNote(int32_t note) const
{
    for (int32_t pitch = kSoundCount - 1; pitch >= 0; --pitch)
        if (sounds_[size_t(pitch)].inote == note)
            return pitch;
    return kNoPitch;
}

PortReference PDrumMap::getPortReference(int32_t index) const
{
    return ports_[size_t(index >= 1 && index < getPortCount() ? index : 0)];
}

PortReference PDrumMap::getPortEntry(int32_t index) const
{
    if (index < 0 || index >= getPortCount())
        return PortReference();
    return ports_[size_t(index)];
}

bool PDrumMap::addPort(const PortReference& reference)
{
    const std::vector<PDrumMapDevice*> devices = devices_;
    bool all = true;
    for (PDrumMapDevice* device : devices)
        if (device->addMapPort(reference) == 0)
            all = false;
    if (all)
        ports_.push_back(reference);
    return all;
}

bool PDrumMap::removePort(int32_t position)
{
    // The default entry leads the list for good.
    if (position < 1 || position >= getPortCount())
        return false;
    const PortReference reference = ports_[size_t(position)];
    ports_.erase(ports_.begin() + position);
    // The sounds keep their ports: those behind the entry move down with it, and its own
    // go to the default output rather than to whichever port takes its place.
    for (PDrumMapEntry& sound : sounds_) {
        if (sound.portIndex == position)
            sound.portIndex = 0;
        else if (sound.portIndex > position)
            --sound.portIndex;
    }
    const std::vector<PDrumMapDevice*> devices = devices_;
    for (PDrumMapDevice* device : devices)
        device->removeMapPort(position - 1, reference);
    changed(1);
    return true;
}

void PDrumMap::renamePortEntry(int32_t index, const char* deviceName, const char* portName)
{
    if (index < 1 || index >= getPortCount())
        return;
    if (deviceName)
        ports_[size_t(index)].deviceName = deviceName;
    if (portName)
        ports_[size_t(index)].portName = portName;
}

void PDrumMap::portConnectionChanged(bool unconnected, const PortReference& reference, int32_t portIndex)
{
    for (PDrumMapEntry& sound : sounds_) {
        if (unconnected) {
            if (sound.portIndex == portIndex) {
                sound.portIndex = 0;
                sound.keptReference = reference;
            }
        } else if (sound.portIndex == 0 && sound.keptReference.isSameDevicePort(reference)) {
            sound.portIndex = portIndex;
            sound.keptReference.initDevicePort("", "");
        }
    }
    changed(1);
}

void PDrumMap::attachDevice(PDrumMapDevice* device)
{
    if (device && std::find(devices_.begin(), devices_.end(), device) == devices_.end())
        devices_.push_back(device);
}

void PDrumMap::detachDevice(PDrumMapDevice* device)
{
    if (device)
        std::erase(devices_, device);
}

bool PDrumMap::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s || !archive.writeString(name_) || !s->writeInt32(0)) // no sound has a quantize of its own
        return false;
    if (!s->writeInt32(kSoundCount))
        return false;
    for (PDrumMapEntry& sound : sounds_)
        if (!archive.writeObject(&sound, false))
            return false;
    if (!s->writeInt32(int32_t(order_.size())))
        return false;
    for (int32_t row : order_)
        if (!s->writeInt32(row))
            return false;
    if (!s->writeInt32(getPortCount()))
        return false;
    for (const PortReference& port : ports_)
        if (!archive.writeString(port.deviceName) || !archive.writeString(port.portName))
            return false;
    return archive.getError() == kArchiveNoError;
}

namespace {
// A count the rest of the stream cannot hold at `least` bytes an element is damage.
bool fits(FByteStream& stream, int32_t count, int64_t least, int32_t limit)
{
    if (count < 0 || count > limit)
        return false;
    auto* seekable = dynamic_cast<FStream*>(&stream);
    if (!seekable)
        return true;
    const int64_t here = seekable->tell();
    const int64_t end = seekable->seek(0, kSeekFromEnd);
    seekable->seek(here, kSeekFromStart);
    return here < 0 || end < here || int64_t(count) * least <= end - here;
}
} // namespace

bool PDrumMap::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    const int32_t version = archive.getClassVersion();
    if (!s || version < 0 || version > kClassVersion)
        return false;
    if (version == 0)
        return false; // the old object list names classes nothing here can read
    CmStr name;
    int32_t quantizes = 0;
    if (!archive.readString(name) || !s->readInt32(quantizes) || !fits(*s, quantizes, 4, kMaxStoredQuantizes))
        return false;
    for (int32_t i = 0; i < quantizes; ++i) {
        // Sounds keep no quantize of their own yet: read past them.
        CmObject* quantize = archive.readObject("MGridQuantize", false);
        if (!quantize)
            return false;
        quantize->release();
    }
    int32_t count = 0;
    if (!s->readInt32(count) || count != kSoundCount)
        return false;
    std::array<PDrumMapEntry, kSoundCount> sounds;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject("PDrumMapEntry", false);
        auto* sound = dynamic_cast<PDrumMapEntry*>(object);
        if (!sound) {
            if (object)
                object->release();
            return false;
        }
        sounds[size_t(i)] = *sound;
        sounds[size_t(i)].pitch = i;
        object->release();
    }
    int32_t rows = 0;
    if (!s->readInt32(rows) || !fits(*s, rows, 4, kSoundCount))
        return false;
    std::vector<int32_t> order(size_t(rows), 0);
    for (int32_t& row : order)
        if (!s->readInt32(row) || row < 0 || row >= kSoundCount)
            return false;
    int32_t outputs = 0;
    if (!s->readInt32(outputs) || outputs < 1 || !fits(*s, outputs, 8, kMaxStoredOutputs))
        return false;
    std::vector<PortReference> ports{size_t(outputs)};
    for (PortReference& port : ports) {
        CmStr deviceName;
        CmStr portName;
        if (!archive.readString(deviceName) || !archive.readString(portName))
            return false;
        port.initDevicePort(deviceName.text(), portName.text());
    }
    // Entry 0 is always the default port; a sound may only name an entry that exists.
    ports[0] = defaultPortReference();
    for (PDrumMapEntry& sound : sounds)
        if (sound.portIndex >= outputs)
            sound.portIndex = 0;
    name_ = name;
    sounds_ = sounds;
    order_ = std::move(order);
    ports_ = std::move(ports);
    changed(1);
    return true;
}

void registerDrumMapClasses()
{
    registerClass<PDrumMapEntry>(CmObject::classRecord(), &createDefaultInstance<PDrumMapEntry>,
                                 PDrumMap::kEntryVersion);
    registerClass<PDrumMap>(FShared::classRecord(), &createDefaultInstance<PDrumMap>, PDrumMap::kClassVersion);
}

} // namespace lumetra
