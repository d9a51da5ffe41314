// The inter-application devices: the library connection, the devices' audio channels in
// the ZOV mixer, the drive of each block, the transport link, solo, storage and the quit
// guard. The MIDI ports and the records in both directions are in ZOVReWirePorts.cpp.

#include "zovhost/rewire/ZOVReWireDevice.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "devices/core/PChannel.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/interapp/InterAppLibrary.h"
#include "project/tracks/common/buffercache/BufferCache.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "ui/windows/UController.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/rewire/ZOVReWireInput.h"

namespace lumetra {

using namespace interapp;

namespace {

constexpr int32_t kMaxOpen = 31; // the bus engine's own bound on clients

// The object is created on first use and not deleted, so it is still there for hooks and
// destructors that run late in the shut-down.
InterAppLibrary& glue()
{
    static InterAppLibrary* library = new InterAppLibrary();
    return *library;
}

bool gConnectionOpen = false;
// The open devices, read by the audio thread; changed on the main thread with the bus
// engine's processing held.
std::array<std::atomic<ZOVReWireDevice*>, kMaxOpen> gOpen{};
// The places from 0 up to this count are filled. A new pointer is stored before the count is
// raised with release order, so a reader that sees the new count also sees the pointer.
std::atomic<int32_t> gOpenCount{0};
std::vector<ZOVReWireDevice*> gScanned; // counted
// Above zero while this code itself is changing solos. The hooks and messages set off by that
// change are then ignored, as they would otherwise run in a circle between the mixer and the MIDI
// sources.
int32_t gSoloGuard = 0;
ZOVReWireDevice::PanelFactory gPanelFactory = nullptr;

// A time or tempo in a record's 32-bit field: a value past the field's range is held at its
// end (a locator far out, a device's loop request of any size), not wrapped.
int32_t saturated(double value)
{
    // NaN is the one value that differs from itself. It gets past a clamp unchanged, and
    // converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // The clamp comes before the conversion, because a double outside the integer's range has no
    // defined result: 3000000000.0 becomes 2147483647.
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Holds the bus engine's processing for the scope (nothing while the engine is closed).
struct ProcessingHeld {
    ProcessingHeld() { enginePauseProcessing(1); }
    ~ProcessingHeld() { enginePauseProcessing(0); }
};

void removeOpen(ZOVReWireDevice* device)
{
    // Closes the gap in place and keeps the order: A, B, C without B becomes A, C, null with a
    // count of 2. A device that is not listed changes nothing. The caller holds the engine's
    // processing meanwhile.
    const int32_t n = gOpenCount.load();
    int32_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
        ZOVReWireDevice* d = gOpen[size_t(i)].load();
        if (d != device)
            gOpen[size_t(at++)].store(d);
    }
    for (int32_t i = at; i < n; ++i)
        gOpen[size_t(i)].store(nullptr);
    gOpenCount.store(at, std::memory_order_release);
}

UView* openPanel(int32_t cookie, PPanelMaker*, bool)
{
    // The cookie is the library's index from addPanelMaker. Looking the device up again, instead
    // of keeping a pointer, gives null once the scanned devices are released.
    ZOVReWireDevice* device = ZOVReWireDevice::findScanned(cookie);
    return device ? device->createPanel(0) : nullptr;
}

// The settings of a mixer channel as bytes of its own archive.
std::vector<uint8_t> channelBytes(ZOVChannel& channel)
{
    FMemoryStream bytes;
    bytes.byteOrder = 1;
    {
        // The archive lives in a scope of its own, so that it is finished before the stream's
        // bytes are copied. A failed write gives an empty vector, which activateChannel takes to
        // mean that there are no settings.
        FBinaryArchive inner(&bytes, true);
        if (!channel.write(inner))
            return {};
    }
    const auto* data = static_cast<const uint8_t*>(bytes.getBuffer());
    return std::vector<uint8_t>(data, data + bytes.getSize());
}

// The identity and the solo of a ZOV mixer channel of ReWire kind ask the devices.
bool channelIdHook(const ZOVChannel* channel, uint32_t& id) { return ZOVReWireDevice::findChannelIdAll(channel, id); }
bool soloHook(ZOVChannel* channel, bool solo) { return ZOVReWireDevice::channelSoloChangedAll(channel, solo); }

} // namespace

// --- Construction -----------------------------------------------------------------------------------

ZOVReWireDevice::ZOVReWireDevice() : PDevice("Noname Device") {}

// The info record is copied, because scanDevices fills the same buffer again for the next device.
ZOVReWireDevice::ZOVReWireDevice(int32_t index, const uint8_t* info)
    : PDevice(getText(info, device_info::kName, device_info::kNameWidth).c_str()), index_(index),
      info_(info, info + device_info::kSize)
{
    // Counts from the library are clipped to what the records can hold.
    channelCount_ = std::clamp(getI32(info, device_info::kChannelCount), 0, kMaxChannels);
    maxEvents_ = std::clamp(getI32(info, device_info::kMaxEvents), 0, drive_input::kEventCapacity);
    channels_.resize(size_t(channelCount_));
    deviceRing_.setCapacity(maxEvents_);
    input_.assign(drive_input::kSize, 0);
    output_.assign(drive_output::kSize, 0);
}

ZOVReWireDevice::~ZOVReWireDevice()
{
    // The engine's list, the transport and the idle receivers hold plain pointers to an open
    // device, so it has to leave them before it is destroyed.
    if (handle_ != 0)
        deactivatePorts(false);
    for (Channel& c : channels_)
        if (c.buffer && !c.mixer)
            bufferCacheRelease(c.buffer);
}

CmObject* ZOVReWireDevice::clone() const
{
    if (info_.empty())
        return new ZOVReWireDevice();
    auto* copy = new ZOVReWireDevice(index_, info_.data());
    // The copy starts closed and without channels in the mixer. The name is carried over
    // separately because it may no longer be the one in the info record.
    copy->setName(getName().text());
    return copy;
}

std::string ZOVReWireDevice::getDeviceName() const
{
    return info_.empty() ? std::string() : getText(info_.data(), device_info::kName, device_info::kNameWidth);
}

// --- Process-wide -----------------------------------------------------------------------------------

InterAppLibrary& ZOVReWireDevice::library() { return glue(); }

bool ZOVReWireDevice::isConnectionOpen() { return gConnectionOpen; }

int32_t ZOVReWireDevice::getOpenDeviceCount() { return gOpenCount.load(std::memory_order_acquire); }

ZOVReWireDevice* ZOVReWireDevice::getOpenDevice(int32_t n)
{
    return n >= 0 && n < getOpenDeviceCount() ? gOpen[size_t(n)].load(std::memory_order_acquire) : nullptr;
}

ZOVReWireDevice* ZOVReWireDevice::findScanned(int32_t index)
{
    for (ZOVReWireDevice* d : gScanned)
        if (d->index_ == index)
            return d;
    return nullptr;
}

void ZOVReWireDevice::setPanelFactory(PanelFactory factory) { gPanelFactory = factory; }

UView* ZOVReWireDevice::createPanel(int32_t index) { return index == 0 && gPanelFactory ? gPanelFactory(this) : nullptr; }

bool ZOVReWireDevice::scanDevices()
{
    // The hooks are set before the early returns, so they are in place even when there is no
    // library.
    ZOVChannel::setRewireHooks(&channelIdHook, &soloHook);
    // A second scan over an open connection would add every device again.
    if (gConnectionOpen)
        return true;
    const char* stored = FDefaultPool::getString(InterAppLibrary::kSettingsSection, InterAppLibrary::kSettingsKey);
    const std::string path = InterAppLibrary::configuredPath(stored ? stored : "");
    // Without a library (none is installed on Linux) no device exists; nothing is said.
    if (path.empty() || !glue().load(path))
        return true;
    const InterAppEntries& e = glue().entries();
    uint8_t open[open_record::kSize] = {};
    // The records given to the library begin with their own size. The rest stays zero unless it is
    // set here.
    putI32(open, 0, int32_t(open_record::kSize));
    putI32(open, open_record::kVersion, 12);
    putI32(open, open_record::kSampleRate, 44100);
    putI32(open, open_record::kMaxBlock, 1024);
    if (e.open(open) != 1) {
        // A library that refuses to open is unloaded, and the answer is still true, so that the
        // start-up goes on without devices.
        glue().unload();
        return true;
    }
    gConnectionOpen = true;
    int32_t count = 0;
    e.getDeviceCount(&count);
    PStudio* studio = PStudio::getStudio();
    std::vector<uint8_t> info(device_info::kSize, 0);
    for (int32_t index = 0; index < count && index < 256; ++index) {
        std::fill(info.begin(), info.end(), 0);
        putI32(info.data(), 0, int32_t(device_info::kSize));
        // A device without info is passed over, but the ones after it keep the library's numbers.
        // The index_ of a device can therefore differ from its place in gScanned.
        if (e.getDeviceInfo(index, info.data()) != 1)
            continue;
        auto* device = new ZOVReWireDevice(index, info.data());
        gScanned.push_back(device);
        if (studio) {
            // The scan list keeps the reference from the constructor. The studio gets one of its
            // own, so either side can let go without the other.
            device->retain();
            studio->addDevice(device, 3);
            studio->addPanelMaker(device->getDeviceName().c_str(), index, &openPanel);
        }
    }
    return true;
}

void ZOVReWireDevice::releaseScanned()
{
    // Closed, their panels withdrawn, the scan's references given back.
    for (ZOVReWireDevice* d : gScanned) {
        if (PStudio* studio = PStudio::getStudio())
            studio->removePanelMaker(d->getDeviceName().c_str(), d->index_);
        // Closing is done explicitly, because the studio may still hold a reference, and then the
        // release below would not destroy the device.
        d->deactivatePorts(false);
        d->release();
    }
    gScanned.clear();
}

bool ZOVReWireDevice::closeConnection()
{
    releaseScanned();
    if (!gConnectionOpen)
        return true;
    // Preset to 0, so a library that leaves it untouched counts as a refusal. The connection and
    // its flag then stay as they are.
    uint8_t may = 0;
    glue().entries().isCloseOK(&may);
    if (may != 0) {
        glue().entries().close();
        gConnectionOpen = false;
    }
    return true;
}

void ZOVReWireDevice::resetForTesting()
{
    releaseScanned();
    // Unlike closeConnection this closes without asking and unloads the library too, so that the
    // next scan starts from the beginning.
    if (gConnectionOpen)
        glue().entries().close();
    gConnectionOpen = false;
    glue().unload();
    gSoloGuard = 0;
}

bool ZOVReWireDevice::canQuitAll()
{
    // The loop ends at the first device that refuses, so the user gets one alert and not one for
    // each open panel.
    for (int32_t i = 0; i < getOpenDeviceCount(); ++i)
        if (ZOVReWireDevice* d = getOpenDevice(i); d && !d->canQuit())
            return false;
    return true;
}

bool ZOVReWireDevice::canQuit()
{
    if (!gConnectionOpen)
        return true;
    const InterAppEntries& e = glue().entries();
    int32_t handle = handle_;
    // A closed device is opened just for the question and closed again below. If it cannot be
    // opened, nothing of it can be running and it does not hold up quitting.
    if (handle == 0 && e.openDevice(index_, &handle) != 1)
        return true;
    uint8_t running = 0;
    const bool known = e.isPanelAppLaunched(handle, &running) != 0;
    if (handle_ == 0)
        e.closeDevice(handle);
    // An unanswered question counts as not running, because otherwise a silent library could keep
    // the program from ever quitting.
    if (!known || running == 0)
        return true;
    const std::string name = getDeviceName();
    char text[512];
    std::snprintf(text, sizeof text, UTranslator::instance().translate("Can not quit because %s is still open. Close %s and try again."),
                  name.c_str(), name.c_str());
    dialogs::alertBackend().run({dialogs::AlertKind::note, text, {"OK"}, ""});
    return false;
}

bool ZOVReWireDevice::findChannelIdAll(const ZOVChannel* channel, uint32_t& id)
{
    for (int32_t i = 0; i < getOpenDeviceCount(); ++i)
        if (ZOVReWireDevice* d = getOpenDevice(i); d && d->findChannelId(channel, id))
            return true;
    return false;
}

bool ZOVReWireDevice::channelSoloChangedAll(ZOVChannel* channel, bool solo)
{
    // The first device that answers true owns the channel, and the search ends there.
    for (int32_t i = 0; i < getOpenDeviceCount(); ++i)
        if (ZOVReWireDevice* d = getOpenDevice(i); d && d->channelSoloChanged(channel, solo))
            return true;
    return false;
}

// The block client, once: taken out first so that an engine that kept it has it once, and
// given to an engine opened after the devices.
void ZOVReWireDevice::attachToEngine()
{
    if (!engineRunning() || getOpenDeviceCount() == 0)
        return;
    ProcessingHeld hold;
    engineRemoveBusClient(&ZOVReWireDevice::engineBlock, nullptr);
    engineAddBusClient(&ZOVReWireDevice::engineBlock, nullptr);
}

void ZOVReWireDevice::audioSettingsChangedAll()
{
    // The client goes back first, since a newly opened engine does not have it yet. After that the
    // devices adapt to the new block size and rate.
    attachToEngine();
    for (int32_t i = 0; i < getOpenDeviceCount(); ++i)
        if (ZOVReWireDevice* d = getOpenDevice(i))
            d->audioSettingsChanged();
}

// --- Opening and closing -----------------------------------------------------------------------------

void ZOVReWireDevice::freeEventArrays()
{
    inputEvents_.clear();
    inputEvents_.shrink_to_fit();
    outputEvents_.clear();
    outputEvents_.shrink_to_fit();
    // The records hold raw addresses into the two vectors, so these are set to null with a
    // capacity of 0 as soon as the memory is gone.
    putEventBuffer(input_.data(), drive_input::kEvents, 0, 0, nullptr);
    putEventBuffer(output_.data(), drive_output::kEvents, 0, 0, nullptr);
}

void ZOVReWireDevice::prepareAudio()
{
    // While the engine is closed, 1024 stands in for the block size, the same figure that
    // scanDevices gives the library as the largest block.
    const int32_t block = engineRunning() ? engineGetBlockSize() : 1024;
    outputEvents_.assign(size_t(maxEvents_) * event_record::kSize, 0);
    putI32(output_.data(), 0, int32_t(drive_output::kSize));
    // The address is written after the vector has its size, because assign may move the memory.
    // Whoever resizes the vector has to write the address again.
    putEventBuffer(output_.data(), drive_output::kEvents, 0, maxEvents_, outputEvents_.data());
    // Setting the capacity also empties the ring, so device records that nobody has taken yet are
    // dropped with the old settings.
    deviceRing_.setCapacity(maxEvents_);
    inputEvents_.assign(size_t(drive_input::kEventCapacity) * event_record::kSize, 0);
    putI32(input_.data(), 0, int32_t(drive_input::kSize));
    putEventBuffer(input_.data(), drive_input::kEvents, 0, drive_input::kEventCapacity, inputEvents_.data());
    putI32(input_.data(), drive_input::kFrames, block);
    if (engineRunning())
        sampleRate_ = int32_t(engineGetSampleRate());
    if (gConnectionOpen) {
        uint8_t audio[audio_info::kSize] = {};
        putI32(audio, 0, int32_t(audio_info::kSize));
        putI32(audio, audio_info::kSampleRate, sampleRate_);
        putI32(audio, audio_info::kBlockSize, block);
        glue().entries().setAudioInfo(audio);
    }
    // driveBlock compares this with the engine's block size and does nothing while the two differ.
    blockSize_ = block;
}

bool ZOVReWireDevice::activatePorts()
{
    if (handle_ != 0 || !gConnectionOpen || info_.empty())
        return true;
    // Both records are cleared before prepareAudio writes their sizes and event buffers. The other
    // way round, those entries would be wiped out.
    std::fill(input_.begin(), input_.end(), 0);
    std::fill(output_.begin(), output_.end(), 0);
    prepareAudio();
    int32_t handle = 0;
    if (glue().entries().openDevice(index_, &handle) == 1 && handle != 0 && gOpenCount.load() < kMaxOpen) {
        handle_ = handle;
        TGTransport& transport = TGTransport::instance();
        transport.addClient(this);
        transportClient_ = true;
        timer_ = transport.addTimedCallback(this, 0, 0.02, true, true);
        if (UController* controller = UController::getController()) {
            controller->addIdleReceiver(this);
            idleReceiver_ = true;
        }
        {
            ProcessingHeld hold;
            const int32_t n = gOpenCount.load();
            // The pointer goes in before the count goes up, and the engine is held for both steps.
            gOpen[size_t(n)].store(this);
            gOpenCount.store(n + 1, std::memory_order_release);
        }
        // One bus client serves all devices, so it is added with the first and taken away with the
        // last.
        if (gOpenCount.load() == 1)
            attachToEngine();
        transport.addDependent(this);
        // A dependent hears only of later changes, so the present tempo and signature maps are
        // fetched by hand. A block that comes earlier finds null maps and uses the default tempo
        // and 4/4.
        update(&transport, 1);
    }
    rescanPorts();
    return true;
}

bool ZOVReWireDevice::deactivatePorts(bool)
{
    if (handle_ == 0)
        return true;
    // The channels go first, while the device is still open and its records are still in place, so
    // that their settings can be captured and their buffers given back.
    releaseChannels();
    TGTransport& transport = TGTransport::instance();
    if (timer_)
        transport.removeTimedCallback(timer_);
    timer_ = nullptr;
    transport.removeDependent(this);
    {
        ProcessingHeld hold;
        if (gOpenCount.load() == 1)
            engineRemoveBusClient(&ZOVReWireDevice::engineBlock, nullptr);
        // Once this scope ends, the audio thread no longer reaches the device. The close of the
        // handle and the freeing of the event arrays below depend on that.
        removeOpen(this);
    }
    int32_t may = 0;
    glue().entries().isCloseDeviceOK(handle_, &may);
    if (may != 0) {
        glue().entries().closeDevice(handle_);
        handle_ = 0;
    }
    freeEventArrays();
    if (idleReceiver_)
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
    idleReceiver_ = false;
    if (transportClient_)
        transport.removeClient(this);
    transportClient_ = false;
    // Taking the pointer out and leaving null in its place is one step, so the counted reference
    // is given back once, even if this runs again.
    if (TTempoMap* map = tempoMap_.exchange(nullptr))
        map->release();
    if (TSignatureMap* map = signatureMap_.exchange(nullptr))
        map->release();
    // A device the library keeps open is closed here all the same: it is no longer driven.
    handle_ = 0;
    return true;
}

void ZOVReWireDevice::audioSettingsChanged()
{
    // With neither the block size nor the rate changed, the buffers and the waiting records stay
    // as they are.
    if (!engineRunning() || (engineGetBlockSize() == blockSize_ && int32_t(engineGetSampleRate()) == sampleRate_))
        return;
    ProcessingHeld hold;
    const int32_t block = engineGetBlockSize();
    for (int32_t c = 0; c < channelCount_; ++c)
        if (channels_[size_t(c)].active) {
            bufferCacheRelease(channels_[size_t(c)].buffer);
            setChannelBuffer(c, bufferCacheAllocate(size_t(block)));
        }
    freeEventArrays();
    prepareAudio();
}

// --- Channels -----------------------------------------------------------------------------------------

bool ZOVReWireDevice::isStereoPair(int32_t channel) const
{
    // A pair whose right half lies past the device's channels is a mono channel.
    return !info_.empty() && channel >= 0 && (channel | 1) < channelCount_ &&
           getBit(info_.data(), device_info::kStereoPairs, channel / 2);
}

void ZOVReWireDevice::setChannelBuffer(int32_t c, float* buffer)
{
    if (buffer)
        std::fill(buffer, buffer + blockSize_, 0.0f);
    channels_[size_t(c)].buffer = buffer;
    // The address in the input record, the wanted bit and the channel's own pointer change
    // together. The library is thus asked for just those channels that have a buffer to fill.
    putPointer(input_.data(), drive_input::kBuffers + size_t(c) * kPointerSize, buffer);
    setBit(input_.data(), drive_input::kWanted, c, buffer != nullptr);
}

void ZOVReWireDevice::activateChannel(int32_t c)
{
    if (c < 0 || c >= channelCount_ || channels_[size_t(c)].active)
        return;
    ZOVDeck* deck = ZOVDeck::get();
    // The number depends on the device and the channel alone, so a channel gets the same one each
    // time. Device 2, channel 5 gives the base + 2 * 65536 + 5, which is the base + 131077.
    const uint32_t id = kChannelIdBase + uint32_t(index_) * 65536u + uint32_t(c);
    // Without a deck, or when it has no room, this is null and the channel stays inactive. Callers
    // find out through isChannelActive, as nothing is returned.
    ZOVChannel* mixer = deck ? deck->createChannel(ZOVChannel::kSubmixer | ZOVChannel::kRewire, id) : nullptr;
    if (mixer) {
        mixer->setKind(kChannelKindFlags);
        mixer->setChannelId(id);
        mixer->resetChannel();
        std::string name;
        getChannelName(c, name);
        mixer->setName(name.c_str());
        const bool stereo = isStereoPair(c);
        if (UValue* pair = mixer->queryParameterKind5(ZOVChannel::kTagStereo))
            pair->setValue(stereo ? 1 : 0);
        deck->rebuildChannels(false);
        mixer->syncEngine();
        {
            // driveBlock reads these entries on the audio thread. The slower work on the mixer is
            // finished before the engine is held for the change.
            ProcessingHeld hold;
            Channel& entry = channels_[size_t(c)];
            entry.mixer = mixer;
            entry.side = 0;
            entry.active = true;
            setChannelBuffer(c, bufferCacheAllocate(size_t(blockSize_)));
            if (stereo) {
                // The channel switched on carries the mixer channel, whichever half it is.
                const int32_t partner = c ^ 1;
                Channel& other = channels_[size_t(partner)];
                other.mixer = mixer;
                other.side = 1;
                other.active = true;
                setChannelBuffer(partner, bufferCacheAllocate(size_t(blockSize_)));
            }
            // A stereo pair counts once, to match the single decrement in deactivateChannel.
            ++activeCount_;
        }
        // Settings from an earlier use of the channel, or from a stored project, replace the fresh
        // ones. An empty snapshot leaves the mixer channel as it was just set up.
        if (!channels_[size_t(c)].snapshot.empty())
            restoreSnapshot(c);
        changed(1);
    }
    rescanPorts();
}

bool ZOVReWireDevice::captureSnapshot(int32_t c)
{
    Channel& entry = channels_[size_t(c)];
    // Without a mixer channel the earlier snapshot is kept. That lets write() store the settings
    // of a channel that is switched off.
    if (!entry.mixer)
        return false;
    entry.snapshot = channelBytes(*entry.mixer);
    return true;
}

void ZOVReWireDevice::restoreSnapshot(int32_t c)
{
    Channel& entry = channels_[size_t(c)];
    FMemoryStream bytes(entry.snapshot.data(), int64_t(entry.snapshot.size()));
    // This has to be the byte order that channelBytes writes with, or the numbers come back
    // reversed. The caller makes sure that there is a mixer channel and that the snapshot is not
    // empty.
    bytes.byteOrder = 1;
    FBinaryArchive inner(&bytes, false);
    // The bytes may come from a stored project, so the archive gets the class filter for channel
    // settings before anything is read.
    inner.setClassFilter(&PChannel::settingsClasses());
    entry.mixer->read(inner);
    // The stored settings may bring a kind of their own. It is set back before the engine is
    // brought into line.
    entry.mixer->setKind(kChannelKindFlags);
    entry.mixer->syncEngine();
}

void ZOVReWireDevice::dropChannel(int32_t c)
{
    Channel& entry = channels_[size_t(c)];
    // The library's view of the buffer is withdrawn before the buffer returns to the cache. The
    // snapshot stays, so that switching the channel on again can restore it. The caller holds the
    // engine.
    putPointer<float>(input_.data(), drive_input::kBuffers + size_t(c) * kPointerSize, nullptr);
    setBit(input_.data(), drive_input::kWanted, c, false);
    bufferCacheRelease(entry.buffer);
    entry.buffer = nullptr;
    entry.mixer = nullptr;
    entry.active = false;
    entry.side = 0;
}

void ZOVReWireDevice::deactivateChannel(int32_t c)
{
    if (c < 0 || c >= channelCount_ || !channels_[size_t(c)].active)
        return;
    // The settings have to be taken now, because dropChannel clears the pointer to the mixer
    // channel. The pointer is kept in a local for the same reason: the deck still needs it below.
    captureSnapshot(c);
    ZOVChannel* mixer = channels_[size_t(c)].mixer;
    {
        ProcessingHeld hold;
        --activeCount_;
        dropChannel(c);
        if (isStereoPair(c))
            dropChannel(c ^ 1);
    }
    if (ZOVDeck* deck = ZOVDeck::get(); deck && mixer)
        deck->removeChannel(mixer);
    changed(1);
}

void ZOVReWireDevice::releaseChannels()
{
    for (int32_t c = 0; c < channelCount_; ++c)
        if (channels_[size_t(c)].active && channels_[size_t(c)].side == 0)
            deactivateChannel(c);
}

bool ZOVReWireDevice::isChannelActive(int32_t c) const
{
    return c >= 0 && c < channelCount_ && channels_[size_t(c)].active;
}

ZOVChannel* ZOVReWireDevice::getMixerChannel(int32_t c) const
{
    return c >= 0 && c < channelCount_ ? channels_[size_t(c)].mixer : nullptr;
}

int32_t ZOVReWireDevice::getChannelSide(int32_t c) const
{
    return c >= 0 && c < channelCount_ ? channels_[size_t(c)].side : 0;
}

bool ZOVReWireDevice::getChannelName(int32_t c, std::string& text) const
{
    if (c < 0 || c >= channelCount_)
        return false;
    text = getText(info_.data(), device_info::kChannelNames + size_t(c) * device_info::kChannelNameWidth,
                   device_info::kChannelNameWidth);
    return true;
}

bool ZOVReWireDevice::getChannelDisplayName(int32_t c, std::string& text) const
{
    if (ZOVChannel* mixer = getMixerChannel(c)) {
        // An active channel goes by the name in the mixer, which the user can edit. Otherwise the
        // device's own name for it is used.
        text = mixer->getName().text();
        return true;
    }
    return getChannelName(c, text);
}

void ZOVReWireDevice::renameChannel(int32_t c, const char* text)
{
    if (ZOVChannel* mixer = getMixerChannel(c); mixer && text) {
        mixer->setName(text);
        changed(1); // both rows of a pair show the name
    }
}

bool ZOVReWireDevice::findChannelId(const ZOVChannel* channel, uint32_t& id) const
{
    for (int32_t c = 0; channel && c < channelCount_; ++c)
        if (channels_[size_t(c)].mixer == channel && channels_[size_t(c)].side == 0) {
            // This number has the device in its top byte, unlike the one in activateChannel.
            // Device 2, channel 5 gives 2 * 16777216 + 5 = 33554437. A pair is found by its side
            // 0, so both halves share one number.
            id = uint32_t(index_) * (1u << 24) + uint32_t(c);
            return true;
        }
    return false;
}

// --- Solo --------------------------------------------------------------------------------------------

void ZOVReWireDevice::soloAll(bool on)
{
    // Setting a solo calls back into channelSoloChanged. The guard makes that call return at once
    // instead of sending the change on to the MIDI sources again.
    ++gSoloGuard;
    if (PStudio* studio = PStudio::getStudio())
        for (int32_t c = 0; c < channelCount_; ++c)
            if (channels_[size_t(c)].mixer && channels_[size_t(c)].side == 0)
                studio->setSoloLinked(channels_[size_t(c)].mixer, on);
    --gSoloGuard;
}

bool ZOVReWireDevice::channelSoloChanged(ZOVChannel* channel, bool solo)
{
    if (gSoloGuard != 0)
        return false;
    bool ours = false, others = false;
    for (const Channel& c : channels_) {
        ours = ours || c.mixer == channel;
        // Both halves of a pair point to the same mixer channel, so comparing the pointers keeps
        // the partner from counting as another soloed channel.
        others = others || (c.mixer && c.mixer != channel && c.mixer->isSolo());
    }
    if (!ours)
        return false;
    // While another channel of this device is still solo, the sources have to stay solo too. True
    // tells the caller that the change is dealt with, although no message goes out.
    if (!solo && others)
        return true;
    ++gSoloGuard;
    FMessage message(solo ? "SoloOn" : "SoloOff");
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (PPort* input = getInput(i))
            for (int32_t k = 0; k < input->isConnected(); ++k)
                if (PPort* source = input->getConnection(k))
                    source->handleMessage(&message);
    --gSoloGuard;
    return true;
}

bool ZOVReWireDevice::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UController::kIdleMessage)) {
        // The library gets its idle time from the program's idle message, as long as the
        // connection is open.
        if (gConnectionOpen)
            glue().entries().idle();
        return true;
    }
    if (message->is("Rescan")) {
        rescanPorts();
        return true;
    }
    if (message->is("SoloOn")) {
        if (gSoloGuard == 0) {
            // Several sources can be solo at once. After two SoloOn messages and one SoloOff the
            // count is 1 and the mixer channels stay solo; the second SoloOff releases them.
            ++soloCount_;
            soloAll(true);
        }
        return true;
    }
    if (message->is("SoloOff")) {
        if (gSoloGuard == 0) {
            // A SoloOff without a SoloOn before it must not take the count below zero, or the next
            // SoloOn would be cancelled out.
            if (soloCount_ > 0)
                --soloCount_;
            if (soloCount_ == 0)
                soloAll(false);
        }
        return true;
    }
    return PDevice::handleMessage(message);
}

// --- Transport ---------------------------------------------------------------------------------------

void ZOVReWireDevice::update(CmObject* sender, int32_t hint)
{
    TGTransport& transport = TGTransport::instance();
    if (sender != &transport || hint != 1) {
        PDevice::update(sender, hint);
        return;
    }
    if (TSignatureMap* map = transport.getSignatureMap(); map != signatureMap_.load()) {
        // The new map is counted before it is published and the old one released after it is
        // replaced, so the stored pointer has a reference behind it throughout. An unchanged map
        // is left alone.
        if (map)
            map->addRef();
        if (TSignatureMap* old = signatureMap_.exchange(map))
            old->release();
    }
    if (TTempoMap* map = transport.getTempoMap(); map != tempoMap_.load()) {
        if (map)
            map->addRef();
        if (TTempoMap* old = tempoMap_.exchange(map))
            old->release();
    }
}

double ZOVReWireDevice::ticksOfSeconds(double seconds) const
{
    TTempoMap* map = tempoMap_.load(std::memory_order_acquire);
    // Without a tempo map, 120 quarters a minute are assumed, which is two a second: 3 seconds
    // give 6 quarters' worth of ticks.
    return map ? map->secondsToTicks(seconds) : seconds * 2.0 * TTempoMap::kTicksPerQuarter;
}

void ZOVReWireDevice::refreshLoop()
{
    TGTransport& transport = TGTransport::instance();
    // Positions go to the library in 1/32 of a tick, the same scale as the song position in
    // driveBlock: tick 100 becomes 3200.
    putI32(input_.data(), drive_input::kLoopStart, saturated(32.0 * ticksOfSeconds(transport.getLeftLocator().convertInto(gSecondsDomain))));
    putI32(input_.data(), drive_input::kLoopEnd, saturated(32.0 * ticksOfSeconds(transport.getRightLocator().convertInto(gSecondsDomain))));
    putI32(input_.data(), drive_input::kLoopOn, transport.isInsideCycle() ? 1 : 0);
}

bool ZOVReWireDevice::start()
{
    refreshLoop();
    freePosition_.store(0, std::memory_order_release);
    return true;
}

bool ZOVReWireDevice::stop()
{
    // This is cleared first, so that the next running block counts as a new start and tells the
    // device so.
    started_.store(false, std::memory_order_release);
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (auto* input = dynamic_cast<ZOVReWireInput*>(getInput(i)))
            input->flushOnStop();
    TGTransport& transport = TGTransport::instance();
    const double seconds = transport.clockToPlayTime(transport.getClockTime());
    const double rate = ZOVDeck::get() ? ZOVDeck::get()->getSampleRate() : sampleRate_;
    // The position is kept in samples: 2.5 seconds at 44100 give 110250. A time before zero is
    // held at 0, since driveBlock reads the value as unsigned.
    freePosition_.store(saturated(std::max(0.0, seconds * rate)), std::memory_order_release);
    return true;
}

bool ZOVReWireDevice::locate(const TTime&)
{
    if (engineRunning()) {
        int32_t in = 0, out = 0;
        engineGetLatencies(&in, &out);
        outputLatency_ = out;
        sampleRate_ = int32_t(engineGetSampleRate());
    }
    const double rate = ZOVDeck::get() ? ZOVDeck::get()->getSampleRate() : sampleRate_;
    // The argument is not used. The transport is asked for its position instead, already in
    // seconds.
    const double seconds = TGTransport::instance().getPositionSeconds();
    freePosition_.store(saturated(std::max(0.0, seconds * rate)), std::memory_order_release);
    return true;
}

// --- The block ------------------------------------------------------------------------------------------

void ZOVReWireDevice::engineBlock(void*, bool running)
{
    // Offline processing does not drive the devices.
    if (ZOVDeck* deck = ZOVDeck::get(); deck && deck->getTransportState() == ZOVDeck::kStateOffline)
        return;
    // Acquire order pairs with the release in activatePorts, so the pointers below this count are
    // visible here.
    const int32_t n = gOpenCount.load(std::memory_order_acquire);
    for (int32_t i = 0; i < n; ++i)
        if (ZOVReWireDevice* d = gOpen[size_t(i)].load(std::memory_order_acquire))
            d->driveBlock(running);
}

void ZOVReWireDevice::driveBlock(bool running)
{
    const int32_t block = engineGetBlockSize();
    // The channel buffers and the event records are laid out for blockSize_. Until
    // audioSettingsChanged has caught up, the block is left out, as another length would not match
    // them.
    if (block != blockSize_ || handle_ == 0)
        return;
    uint8_t* in = input_.data();
    uint8_t* out = output_.data();
    int32_t mode = getI32(in, drive_input::kPlayMode);
    if (!running) {
        mode = kPlayStopped;
        started_.store(false, std::memory_order_release);
    } else if (mode != kPlayStopped) {
        mode = kPlayRunning;
    }
    const int32_t p = engineGetSongPosition();
    bool started = started_.load(std::memory_order_acquire);
    // The start is reported in the first running block whose song position is not negative. Blocks
    // before that, such as a lead-in, keep the mode they had.
    if (running && p >= 0 && !started) {
        started = true;
        started_.store(true, std::memory_order_release);
        mode = kPlayStarted;
    }
    putI32(in, drive_input::kPlayMode, mode);
    // This is the sample position at which the block begins: the song position while playing,
    // otherwise a counter of its own that goes on while stopped. Events in both directions are
    // timed against it.
    const uint32_t s = started ? uint32_t(p) : uint32_t(freePosition_.load(std::memory_order_acquire));
    TGTransport& transport = TGTransport::instance();
    TTempoMap* tempo = tempoMap_.load(std::memory_order_acquire);
    TSignatureMap* signature = signatureMap_.load(std::memory_order_acquire);
    double ticks = 0.0;
    if (started && p >= 0 && tempo)
        ticks = tempo->secondsToTicks(transport.playTimeToCyclePosition(double(p) / std::max(1, sampleRate_)));
    else
        ticks = transport.getPositionTicks();
    putI32(in, drive_input::kSongPosition, saturated(ticks * 32.0));
    // The tempo goes out in thousandths of a beat per minute, so 120 becomes 120000, which is also
    // the value without a tempo map.
    putI32(in, drive_input::kTempo, tempo ? saturated(1000.0 * double(tempo->getTempoAtTicks(ticks))) : 120000);
    TBarPosition bar;
    if (signature && signature->getBarPosition(saturated(ticks), bar)) {
        putI32(in, drive_input::kNumerator, bar.numerator);
        putI32(in, drive_input::kDenominator, bar.denominator);
    } else {
        putI32(in, drive_input::kNumerator, 4);
        putI32(in, drive_input::kDenominator, 4);
    }
    // These 32 bytes hold one bit for each channel. If they were not cleared, a channel that
    // delivers nothing this time would have its old buffer mixed again.
    std::memset(out + drive_output::kDelivered, 0, 32);
    // The count is set to zero before the inputs add their events, or those of the last block
    // would be sent twice.
    putI32(in, drive_input::kEvents + event_buffer::kCount, 0);
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (auto* input = static_cast<ZOVReWireInput*>(getInput(i)))
            input->fillEventBuffer(in, s, started, block);
    glue().entries().driveAudio(handle_, in, out);

    if (activeCount_ != 0)
        if (AHostBusses* busses = AHostBusses::get())
            for (int32_t c = 0; c < channelCount_; ++c) {
                const Channel& entry = channels_[size_t(c)];
                if (!getBit(out, drive_output::kDelivered, c) || !entry.mixer || !entry.buffer)
                    continue;
                // The right half of a pair has side 1 and so goes to the strip after the left one.
                // Subtracting the first bus strip turns the mixer's number into an index among the
                // bus strips.
                const int32_t strip = entry.mixer->getNumber() + entry.side - ZOVChannel::kFirstBusStrip;
                BusStripRecord* record = busses->getBusStrip(strip);
                float* bus = record ? busses->getBusStripBus(record) : nullptr;
                if (!bus)
                    continue;
                // The bus is reset before the copy, so that the samples of this block are what it
                // is left with.
                engineResetBusStripBus(strip);
                std::memcpy(bus, entry.buffer, size_t(block) * sizeof(float));
            }

    takeDeviceRecords(getI32(out, drive_output::kEvents + event_buffer::kCount), outputEvents_.data(), s);
    putI32(out, drive_output::kEvents + event_buffer::kCount, 0);
    // The start mode is meant for a single block. It becomes the plain running mode here, after
    // the library has seen it.
    if (mode == kPlayStarted)
        putI32(in, drive_input::kPlayMode, kPlayRunning);
    // The counter moves on by the block while stopped, so the next block begins where this one
    // ended: 110250 + 512 = 110762.
    if (!started)
        freePosition_.store(freePosition_.load(std::memory_order_relaxed) + block, std::memory_order_release);
}

int32_t ZOVReWireDevice::takeDeviceRecords(int32_t count, const uint8_t* records, uint32_t blockStart)
{
    // No more than the capacity the device announced, however many it says it gave.
    const int32_t n = std::clamp(count, 0, maxEvents_);
    int32_t taken = 0;
    for (; taken < n; ++taken) {
        EventRecord record;
        std::memcpy(record.data(), records + size_t(taken) * event_record::kSize, event_record::kSize);
        // The time of a MIDI record counts from the start of the block and is turned into a
        // running position: 100 in a block at 110250 becomes 110350. The sum is unsigned, so
        // running past the range wraps in a defined way. Other records keep their value.
        if (getU16(record.data(), event_record::kType) == event_record::kMidi)
            putI32(record.data(), event_record::kValue,
                   int32_t(uint32_t(getI32(record.data(), event_record::kValue)) + blockStart));
        // When the ring is full the rest of the block's records are dropped and the audio thread
        // does not wait. The return value tells how many got in.
        if (!deviceRing_.push(record))
            break;
    }
    return taken;
}

// --- Storage -------------------------------------------------------------------------------------------

bool ZOVReWireDevice::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(0) || !stream->writeInt32(channelCount_))
        return false;
    for (int32_t c = 0; c < channelCount_; ++c) {
        Channel& entry = channels_[size_t(c)];
        // The settings are captured afresh so that the archive gets what the mixer shows now. This
        // has to come before the size is written.
        if (entry.mixer)
            captureSnapshot(c);
        if (!stream->writeBool(entry.active) || !stream->writeInt32(int32_t(entry.snapshot.size())) ||
            (!entry.snapshot.empty() && !stream->writeBytes(entry.snapshot.data(), int64_t(entry.snapshot.size()))))
            return false;
    }
    // Four zeros close the block, and read() skips the same four. Both sides must change together.
    for (int k = 0; k < 4; ++k)
        if (!stream->writeInt32(0))
            return false;
    return true;
}

bool ZOVReWireDevice::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t ignored = 0, n = 0;
    if (!stream || !stream->readInt32(ignored) || !stream->readInt32(n) || n < 0)
        return false;
    struct Stored {
        bool on;
        std::vector<uint8_t> snapshot;
    };
    // Everything is read into this list before any channel is touched, so an archive that breaks
    // off leaves the device as it was.
    std::vector<Stored> stored;
    for (int32_t i = 0; i < n; ++i) {
        bool on = false;
        int32_t length = 0;
        // The length is checked against the limit and against the bytes that are left before any
        // memory is taken, so a damaged number cannot ask for a huge buffer.
        if (!stream->readBool(on) || !stream->readInt32(length) || length < 0 || length > kMaxSnapshot ||
            int64_t(length) > settings_support::bytesLeft(archive))
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        if (length > 0 && !stream->readBytes(bytes.data(), length))
            return false;
        // Channels the device no longer has are read and dropped.
        if (i < channelCount_)
            stored.push_back({on, std::move(bytes)});
    }
    for (int k = 0; k < 4; ++k)
        if (!stream->readInt32(ignored))
            return false;
    for (int32_t c = 0; c < int32_t(stored.size()); ++c) {
        Channel& entry = channels_[size_t(c)];
        entry.storedActive = stored[size_t(c)].on;
        if (!entry.storedActive) {
            deactivateChannel(c);
            // This follows the deactivation, which captures the mixer's present settings into the
            // same field and would overwrite the stored ones.
            entry.snapshot = std::move(stored[size_t(c)].snapshot);
            continue;
        }
        entry.snapshot = std::move(stored[size_t(c)].snapshot);
        // activateChannel restores the snapshot itself. The other branch serves a channel that was
        // already on, which includes the second half of a pair that the first half has just
        // switched on.
        if (!entry.active)
            activateChannel(c);
        else if (entry.mixer && !entry.snapshot.empty())
            restoreSnapshot(c);
    }
    return true;
}

void registerZovReWireDeviceClasses()
{
    registerZovReWireInputClasses();
    registerClass<ZOVReWireDevice>(PDevice::classRecord(), &createDefaultInstance<ZOVReWireDevice>);
    static FInitializer startup([] { return ZOVReWireDevice::scanDevices(); }, "ZOVReWireDevice", "ZOVDeck", FHookScope::kProgram);
    static FTerminator shutdown([] { return ZOVReWireDevice::closeConnection(); }, "ZOVReWireDevice", FHookScope::kProgram);
    // The deck calls this pointer when the audio settings change, so it needs no direct knowledge
    // of the devices.
    ZOVDeck::neighbours().updateRewireSettings = &ZOVReWireDevice::audioSettingsChangedAll;
}

} // namespace lumetra
