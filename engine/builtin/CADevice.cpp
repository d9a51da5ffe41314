/*
 * Opens one hardware audio device and caches what is needed to run it: its names, limits, streams,
 * formats, clock source and channel buffers. Set-up reads the device, then its input and output
 * sides, and registers the listeners and the I/O procedure last. A block size has to be set before
 * channel buffers can be created, and without such buffers a start does nothing. Formats are
 * picked per stream from the hardware's own list, and a refresh reads the cached descriptions
 * again. Block size and stream layout notices are compared with the cached values before a reset
 * is requested.
 */
#include "engine/builtin/CADevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audio/PropertyAccess.h"

namespace lumetra {

using namespace audio;

namespace {

// Reads a variable-size device property in full; empty on failure.
std::vector<uint8_t> readAll(DeviceID device, bool isInput, PropertyID property, Status* status = nullptr) {
    uint32_t size = 0;
    bool writable = false;
    Status s = deviceGetPropertyInfo(device, 0, isInput, property, &size, &writable);
    std::vector<uint8_t> data;
    if (s == kNoError && size > 0) {
        data.resize(size);
        s = readDeviceProperty(device, 0, isInput, property, data.data(), size, &size);
        // The read reports how much it delivered, which can be less than the size announced
        // before; the cut keeps stale zero bytes from being taken for data.
        if (s == kNoError) data.resize(size);
        else data.clear();
    }
    // A property of size zero gives an empty vector with kNoError, so a caller that must tell
    // empty from failed needs the status.
    if (status) *status = s;
    return data;
}

// Channel and clock-source names: formatted in full, then cut to the record's 31 characters.
template <typename... Args>
void formatName(char (&out)[32], const char* format, Args... args) {
    char full[160];
    std::snprintf(full, sizeof full, format, args...);
    std::snprintf(out, sizeof out, "%.31s", full);
}

} // namespace

// --- Sides ------------------------------------------------------------------------------------

CADeviceSide::CADeviceSide(CADevice* device, bool isInput) : device_(device), isInput_(isInput) {}

CADeviceSide::~CADeviceSide() = default;

// The pointer leads into configuration_ itself, so it is void after the next
// readStreamConfiguration. Null means that no usable list is stored.
const BufferList* CADeviceSide::configuration() const {
    if (configuration_.size() < bufferListSize(0)) return nullptr;
    return reinterpret_cast<const BufferList*>(configuration_.data());
}

// The order matters: readFormats asks the first stream for its physical format, and countChannels
// looks up formats at the sample rate which that yields.
void CADeviceSide::setUp() {
    streams_.clear();
    std::vector<uint8_t> ids = readAll(device_->id_, isInput_, kDeviceStreams);
    if (ids.size() >= 4) {
        // Stream IDs are four bytes each: 12 bytes give three streams, and an incomplete ID at the
        // end is dropped.
        streams_.resize(ids.size() / 4);
        std::memcpy(streams_.data(), ids.data(), streams_.size() * 4);
    }
    readFormats();
    countChannels();
    readStreamConfiguration();
}

void CADeviceSide::readFormats() {
    streamFormat_ = {};
    readDeviceValue(device_->id_, isInput_, kDeviceStreamFormat, &streamFormat_);
    // The first stream's physical format stands for the whole side. Without one, only the sample
    // rate is known, taken from the device's stream format, and the other fields keep their
    // defaults.
    physicalFormat_ = {};
    if (streams_.empty() ||
        readStreamProperty(streams_[0], 0, kStreamPhysicalFormat, &physicalFormat_, sizeof physicalFormat_) !=
            kNoError) {
        physicalFormat_ = {};
        physicalFormat_.sampleRate = streamFormat_.sampleRate;
    }
    uint32_t value = 0;
    latency_ = readDeviceValue(device_->id_, isInput_, kDeviceLatency, &value) == kNoError ? int32_t(value) : 0;
    value = 0;
    safetyOffset_ =
        readDeviceValue(device_->id_, isInput_, kDeviceSafetyOffset, &value) == kNoError ? int32_t(value) : 0;
}

// Adds up the widest linear PCM format each stream offers at the current rate, so two streams of
// at most two channels give 4. A stream with no format at that rate adds nothing. This is what the
// hardware could carry; configuredChannels_ is what its buffers carry now.
void CADeviceSide::countChannels() {
    channels_ = 0;
    for (StreamID stream : streams_) {
        StreamFormat f;
        if (findPhysicalFormat(stream, physicalFormat_.sampleRate, 0, 0, &f))
            channels_ += static_cast<int32_t>(f.channelsPerFrame);
    }
}

void CADeviceSide::readStreamConfiguration() {
    configuredChannels_ = 0;
    std::vector<uint8_t> data = readAll(device_->id_, isInput_, kDeviceStreamConfiguration);
    if (data.size() < 16) {
        configuration_.clear();
        return;
    }
    const auto* list = reinterpret_cast<const BufferList*>(data.data());
    // The buffer count comes from the data itself, so it is checked against the bytes received
    // before the loop below relies on it.
    if (bufferListSize(list->numberBuffers) > data.size()) {
        configuration_.clear();
        return;
    }
    configuration_ = std::move(data);
    list = configuration();
    for (uint32_t i = 0; i < list->numberBuffers; ++i)
        configuredChannels_ += static_cast<int32_t>(list->buffers[i].numberChannels);
}

// Picks among the stream's linear PCM formats at exactly this rate, and of this bit depth unless
// bits is 0. With a minimum, the narrowest format that has enough channels wins; with 0, the
// widest. From 2, 8 and 4 channels a minimum of 3 first takes 8 and then 4, while 0 ends with 8.
// When nothing fits, found is left untouched.
bool CADeviceSide::findPhysicalFormat(StreamID stream, double rate, uint32_t minimumChannels, uint32_t bits,
                                      StreamFormat* found) const {
    // For this family the stream's list is not consulted: the cached format is the answer whatever
    // the rate, channels or bits asked for.
    if (device_->driver_ && device_->driver_->cineWaveFamily()) {
        *found = physicalFormat_;
        return true;
    }
    uint32_t size = 0;
    bool writable = false;
    if (streamGetPropertyInfo(stream, 0, kStreamPhysicalFormats, &size, &writable) != kNoError) return false;
    const size_t count = size / sizeof(StreamFormat);
    if (count == 0) return false;
    std::vector<StreamFormat> formats(count);
    if (readStreamProperty(stream, 0, kStreamPhysicalFormats, formats.data(),
                           static_cast<uint32_t>(count * sizeof(StreamFormat)), &size) != kNoError)
        return false;
    formats.resize(size / sizeof(StreamFormat));
    bool chosen = false;
    StreamFormat best;
    for (StreamFormat f : formats) {
        // A rate of 0 in the list is taken as fitting any rate. The requested rate is filled in
        // because the chosen format may later be written to the stream.
        if (f.sampleRate == 0.0) f.sampleRate = rate;
        if (f.sampleRate != rate || f.formatID != kFormatLinearPCM) continue;
        if (bits != 0 && f.bitsPerChannel != bits) continue;
        if (minimumChannels > 0) {
            if (f.channelsPerFrame < minimumChannels) continue;
            if (chosen && f.channelsPerFrame > best.channelsPerFrame) continue;
        } else if (chosen && f.channelsPerFrame < best.channelsPerFrame) {
            continue;
        }
        best = f;  // among equal channel counts the later one wins
        chosen = true;
    }
    if (chosen) *found = best;
    return chosen;
}

// Gives each writable stream the format that findPhysicalFormat picks, stopping at the first
// failure; streams already changed then keep their new format, and no refresh takes place.
bool CADeviceSide::setPhysicalFormats(double rate, int32_t count, float* const* channelMap, uint32_t bits,
                                      bool refresh) {
    uint32_t minimum = 0;
    // Only a single stream can be fitted to the channels in use. The minimum is the highest mapped
    // channel plus one, so channels 0 and 3 need 4. With several streams, or without a map, it
    // stays 0 and each stream gets its widest format.
    if (streams_.size() == 1) {
        if (count == 0 && channelMap) {
            minimum = 1;
        } else if (channelMap) {
            for (int32_t c = 0; c < count && c < kCAMaxChannels; ++c)
                if (channelMap[c]) minimum = static_cast<uint32_t>(c + 1);
        }
    }
    for (StreamID stream : streams_) {
        StreamFormat chosen;
        if (!findPhysicalFormat(stream, rate, minimum, bits, &chosen)) return false;
        uint32_t size = 0;
        bool writable = false;
        if (Status s = streamGetPropertyInfo(stream, 0, kStreamPhysicalFormat, &size, &writable); s != kNoError)
            return false;
        // A stream whose format is fixed is passed over and does not count as a failure.
        if (!writable) continue;
        StreamFormat current;
        if (readStreamProperty(stream, 0, kStreamPhysicalFormat, &current, sizeof current) != kNoError) return false;
        // The format is written only when it differs, so a stream that already has it is not made
        // to change.
        if (std::memcmp(&current, &chosen, 36) != 0) {
            if (writeStreamProperty(stream, 0, kStreamPhysicalFormat, &chosen, sizeof chosen) != kNoError)
                return false;
            physicalFormat_ = chosen;
        }
    }
    // Without the refresh, the channel counts, latencies and buffer list still describe the device
    // as it was before the change.
    if (refresh) {
        readFormats();
        countChannels();
        readStreamConfiguration();
    }
    return true;
}

// Bits per second for the format that would be chosen: 48000 * 2 channels * 24 bits = 2304000. A
// side that does not have exactly one stream counts as 0.
uint64_t CADeviceSide::bandwidth(double rate, uint32_t bits, bool oneChannel) const {
    if (streams_.size() != 1) return 0;
    int32_t active = device_->activeCount(isInput_);
    if (oneChannel) active = std::min(active, 1);
    // At least 1 even with no active channel, since 0 would make findPhysicalFormat choose the
    // widest format instead of the narrowest.
    uint32_t minimum = active <= 0 ? 1u : static_cast<uint32_t>(active);
    StreamFormat f;
    // No matching format: a huge figure stands for impossible, yet two of them still add up in
    // usbBandwidth without overflowing 64 bits.
    if (!findPhysicalFormat(streams_[0], rate, minimum, bits, &f)) return (uint64_t{1} << 48) - 1;
    return static_cast<uint64_t>(rate * f.channelsPerFrame * f.bitsPerChannel);
}

// --- Device -----------------------------------------------------------------------------------

CADevice::CADevice(CADeviceOwner* driver, DeviceID id) : driver_(driver), id_(id) {}

// Only memory is released here. The I/O procedure was registered with this object as its context,
// so detach has to come first.
CADevice::~CADevice() {
    freeChannelBuffers();
    input_.reset();
    output_.reset();
}

// A device whose name, maker or alive state cannot be read, or that is not alive, is refused
// before anything is registered. A failure at the I/O procedure comes after the listeners are
// installed, so detach is needed then as well.
bool CADevice::setUp() {
    if (readDeviceProperty(id_, 0, false, kDeviceName, name_, sizeof name_) != kNoError) return false;
    if (readDeviceProperty(id_, 0, false, kDeviceMaker, maker_, sizeof maker_) != kNoError) return false;
    // A long name may fill the buffer to its last byte, so the end is set by hand.
    name_[127] = maker_[127] = '\0';
    if (readDeviceValue(id_, false, kDeviceIsAlive, &alive_) != kNoError || alive_ == 0) return false;
    uint32_t transport = 0;
    // The output side is asked first and the input side only if that fails, which covers a device
    // that answers on one side only.
    if (readDeviceValue(id_, false, kDeviceTransportType, &transport) == kNoError ||
        readDeviceValue(id_, true, kDeviceTransportType, &transport) == kNoError)
        transportType_ = transport;
    else
        transportType_ = kTransportOther;
    if (transportType_ == kTransportBuiltIn) std::snprintf(name_, sizeof name_, "%s", "Built-in Audio");
    ValueRange range;
    if (readDeviceValue(id_, false, kDeviceBufferFrameSizeRange, &range) == kNoError) {
        minimumFrames_ = static_cast<int32_t>(range.minimum);
        maximumFrames_ = static_cast<int32_t>(range.maximum);
    } else {
        // Unreadable: 512 at least, and the driver's own limit above.
        minimumFrames_ = 512;
        maximumFrames_ = 2048;
    }
    if (readDeviceValue(id_, true, kDeviceClockSource, &clockSource_) != kNoError) clockSource_ = 0;
    input_ = std::make_unique<CADeviceSide>(this, true);
    input_->setUp();
    output_ = std::make_unique<CADeviceSide>(this, false);
    output_->setUp();

    auto ignore = [](StreamID, uint32_t, PropertyID, void*) -> Status { return kNoError; };
    for (bool in : {true, false})
        for (StreamID s : side(in).streams()) streamAddPropertyListener(s, 0, kPropertyWildcard, ignore, this);
    // The context is the driver, not this device: the listener looks the device up by its ID, so a
    // notice for one that is no longer open is dropped.
    deviceAddPropertyListener(id_, 0, true, kPropertyWildcard, &CADevice::propertyListener, driver_);
    deviceAddPropertyListener(id_, 0, false, kPropertyWildcard, &CADevice::propertyListener, driver_);
    listenersInstalled_ = true;
    if (!driver_ || deviceAddIOProc(id_, driver_->ioProc(), this) != kNoError) return false;
    callbackRegistered_ = true;
    return true;
}

// The two flags make this work after a set-up that stopped halfway, and make a second call do
// nothing. driver_ is used only when the I/O procedure was registered, which setUp does not do
// without a driver.
void CADevice::detach() {
    if (callbackRegistered_) {
        deviceRemoveIOProc(id_, driver_->ioProc());
        callbackRegistered_ = false;
    }
    if (listenersInstalled_) {
        auto ignore = [](StreamID, uint32_t, PropertyID, void*) -> Status { return kNoError; };
        for (bool in : {true, false})
            if (CADeviceSide* s = in ? input_.get() : output_.get())
                for (StreamID stream : s->streams()) streamRemovePropertyListener(stream, 0, kPropertyWildcard, ignore);
        deviceRemovePropertyListener(id_, 0, true, kPropertyWildcard, &CADevice::propertyListener);
        deviceRemovePropertyListener(id_, 0, false, kPropertyWildcard, &CADevice::propertyListener);
        listenersInstalled_ = false;
    }
}

bool CADevice::startCallback() {
    if (activeInputs_ == 0 && activeOutputs_ == 0) return true;
    sampleCounter_ = 0;
    // Raised before deviceStart because the first I/O cycle can come before that call returns; a
    // failed start takes it back.
    running_.store(true, std::memory_order_release);
    if (deviceStart(id_, driver_->ioProc()) != kNoError) {
        running_.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

// Must run before freeChannelBuffers, which zeroes the active counts: this would then return true
// without stopping the hardware. The flag drops before deviceStop, so a cycle that still arrives
// finds the device marked as stopped.
bool CADevice::stopCallback() {
    if (!running() || (activeInputs_ == 0 && activeOutputs_ == 0)) return true;
    running_.store(false, std::memory_order_release);
    return deviceStop(id_, driver_->ioProc()) == kNoError;
}

void CADevice::blockLimits(int32_t* minimum, int32_t* maximum) const {
    *minimum = minimumFrames_;
    *maximum = maximumFrames_;
}

bool CADevice::setBlockSize(int32_t frames) {
    if (frames < minimumFrames_ || frames > maximumFrames_) return false;
    // Stored before the hardware is told, because the write can raise a buffer size notice, and
    // propertyListener requests a reset when the size differs from this one.
    blockFrames_ = frames;
    for (bool in : {true, false}) {
        CADeviceSide& s = side(in);
        if (s.channels() == 0) continue;
        // The stored buffer list is read again only where the device took the new size.
        if (writeDeviceValue(id_, in, kDeviceBufferFrameSize, static_cast<uint32_t>(frames)) == kNoError)
            s.readStreamConfiguration();
    }
    return true;
}

std::optional<double> CADevice::currentRate() const {
    if (input_->channels() > 0) return input_->physicalFormat().sampleRate;
    if (output_->channels() > 0) return output_->physicalFormat().sampleRate;
    return std::nullopt;
}

// The device gets a format with only the rate filled in and answers with its closest match. The
// rate is possible only if it comes back unchanged: asking for 44100 and getting 48000 means no.
bool CADevice::canRate(double rate) const {
    const CADeviceSide* s = input_->channels() > 0 ? input_.get() : output_->channels() > 0 ? output_.get() : nullptr;
    if (!s) return false;
    StreamFormat f;
    f.sampleRate = rate;
    if (readDeviceValue(id_, s->isInput(), kDeviceStreamFormatMatch, &f) != kNoError) return false;
    return f.sampleRate == rate;
}

bool CADevice::takeRate(double rate) {
    if (input_->physicalFormat().sampleRate == rate && output_->physicalFormat().sampleRate == rate) return true;
    if (isUSB()) return true;
    // A zero count with no map asks for the widest format at this rate, in any bit depth. USB
    // devices have already returned above with their formats untouched.
    input_->setPhysicalFormats(rate, 0, nullptr, 0, true);
    output_->setPhysicalFormats(rate, 0, nullptr, 0, true);
    return true;
}

// Tells whether a USB device would move from one side of 64 kHz to the other: 48000 to 96000 does,
// 44100 to 48000 does not. A current rate of exactly 64000 never counts as crossing.
bool CADevice::crosses64k(double rate) const {
    if (!isUSB()) return false;
    std::optional<double> current = currentRate();
    if (!current) return false;
    return (*current < 64000.0 && rate >= 64000.0) || (*current > 64000.0 && rate < 64000.0);
}

// On entry count is the room in records, on success the number filled, at most 32. On failure it
// is left as it was.
BsioError CADevice::clockSources(BsioClockSource* records, int32_t* count) {
    const CADeviceSide* s = input_->channels() > 0 ? input_.get() : output_->channels() > 0 ? output_.get() : nullptr;
    if (!s || !records || !count) return kBsioNotPresent;
    uint32_t ids[32];
    uint32_t size = 0;
    if (readDeviceProperty(id_, 0, s->isInput(), kDeviceClockSources, ids, sizeof ids, &size) != kNoError)
        return kBsioNotPresent;
    const int32_t n = std::min<int32_t>(*count, static_cast<int32_t>(size / 4));
    if (n <= 0) return kBsioNotPresent;
    for (int32_t i = 0; i < n; ++i) {
        BsioClockSource& r = records[i];
        r = {};
        r.index = static_cast<int32_t>(ids[i]);
        r.associatedChannel = -1;
        r.associatedGroup = -1;
        r.isCurrentSource = ids[i] == clockSource_ ? 1 : 0;
        uint32_t id = ids[i];
        char name[33] = {};
        // The translation record carries the ID in and the name out. Only 32 of the 33 bytes are
        // offered, so the zero at the end survives. If the name cannot be read, the entry stays in
        // the list with an empty one.
        ValueTranslation t{&id, 4, name, 32};
        if (readDeviceValue(id_, s->isInput(), kDeviceClockSourceName, &t) == kNoError)
            formatName(r.name, "%s", name);
    }
    *count = n;
    return kBsioOK;
}

BsioError CADevice::selectClockSource(int32_t source) {
    const CADeviceSide* s = input_->channels() > 0 ? input_.get() : output_->channels() > 0 ? output_.get() : nullptr;
    if (!s) return kBsioNotPresent;
    if (static_cast<uint32_t>(source) == clockSource_) return kBsioOK;
    if (writeDeviceValue(id_, s->isInput(), kDeviceClockSource, static_cast<uint32_t>(source)) != kNoError)
        return kBsioNotPresent;
    // Remembered only after the device accepted it, so clockSources goes on marking the source
    // that is really in use.
    clockSource_ = static_cast<uint32_t>(source);
    return kBsioOK;
}

BsioError CADevice::channelInfo(BsioChannelInfo* info, int32_t local) const {
    if (local < 0 || local >= kCAMaxChannels) return kBsioInvalidParameter;
    const bool in = info->isInput != 0;
    info->type = kBsioFloat32MSB;  // the I/O procedure swaps the hardware's host-order floats
    info->channelGroup = 0;
    // A channel counts as active once createChannelBuffer has given it a buffer. Both halves are
    // set together, so looking at the first is enough.
    info->isActive = (in ? halves_[0].input[local] : halves_[0].output[local]) != nullptr;
    if (driver_ && driver_->miFamily())
        formatName(info->name, "%.22s %c", name_, 'A' + local);
    else if (in && input_->channels() == 2)
        formatName(info->name, "%.22s %c", name_, (local & 1) ? 'R' : 'L');
    else if (in)
        formatName(info->name, "%.22s %d", name_, local + 1);
    else
        formatName(info->name, "%.28s %d", name_, local + 1);
    return kBsioOK;
}

// One zeroed allocation holds both halves, so playback begins with silence: at 512 frames it has
// 1024 floats and the second half starts at 512. The length is fixed here, so a later setBlockSize
// does not resize it.
bool CADevice::createChannelBuffer(bool isInput, int32_t local, void* halves[2]) {
    if (local < 0 || local >= kCAMaxChannels || blockFrames_ <= 0) return false;
    auto& list = buffers_[isInput ? 1 : 0];
    if (list.size() < kCAMaxChannels) list.resize(kCAMaxChannels);
    std::unique_ptr<float[]> buffer(new (std::nothrow) float[2 * static_cast<size_t>(blockFrames_)]());
    if (!buffer) return false;
    float* h0 = buffer.get();
    float* h1 = h0 + blockFrames_;
    list[static_cast<size_t>(local)] = std::move(buffer);
    (isInput ? halves_[0].input : halves_[0].output)[local] = h0;
    (isInput ? halves_[1].input : halves_[1].output)[local] = h1;
    int32_t& active = isInput ? activeInputs_ : activeOutputs_;
    // This is the highest channel in use plus one, not a count: channel 3 alone gives 4, and the
    // entries below it stay null.
    active = std::max(active, local + 1);
    halves[0] = h0;
    halves[1] = h1;
    return true;
}

void CADevice::freeChannelBuffers() {
    for (int b = 0; b < 2; ++b) {
        buffers_[b].clear();
        // The half records point into the buffers just freed, so they are cleared along with them.
        for (CAHalfRecord& h : halves_) std::fill(std::begin(b ? h.input : h.output), std::end(b ? h.input : h.output), nullptr);
    }
    activeInputs_ = activeOutputs_ = 0;
}

void CADevice::refreshAfterFormat() {
    for (bool in : {true, false}) {
        CADeviceSide& s = side(in);
        s.readStreamConfiguration();
        const BufferList* list = s.configuration();
        // The usage record has one entry per stream while the list has one per buffer, so they can
        // be matched only when the numbers agree.
        if (!list || static_cast<int32_t>(list->numberBuffers) != s.streamCount()) continue;
        const uint32_t n = list->numberBuffers;
        std::vector<uint8_t> record(streamUsageSize(n), 0);
        auto* usage = reinterpret_cast<StreamUsage*>(record.data());
        usage->ioProc = driver_ ? reinterpret_cast<void*>(driver_->ioProc()) : nullptr;
        usage->numberStreams = n;
        float* const* map = channelMap(in);
        const int32_t active = activeCount(in);
        int32_t offset = 0;
        for (uint32_t b = 0; b < n; ++b) {
            uint32_t used = 0;
            for (uint32_t c = 0; c < list->buffers[b].numberChannels; ++c) {
                const int32_t channel = offset + static_cast<int32_t>(c);
                // A stream is enabled if at least one of its channels has a buffer. With two
                // stereo buffers and only channel 2 in use, the first stream is turned off and the
                // second, which starts at offset 2, stays on.
                if (channel < active && channel < kCAMaxChannels && map[channel]) used = 1;
            }
            usage->isEnabled[b] = used;
            offset += static_cast<int32_t>(list->buffers[b].numberChannels);
        }
        writeDeviceProperty(id_, 0, in, kDeviceStreamUsage, record.data(), static_cast<uint32_t>(record.size()));
    }
    DeviceID defaultOutput = 0;
    // If the default output cannot be read, the device is treated as not being the default.
    if (readHardwareProperty(kHardwareDefaultOutput, &defaultOutput, sizeof defaultOutput) == kNoError &&
        defaultOutput == id_)
        return;
    // Not the default output: half volume on every output channel. A backend that keeps the
    // user's hardware volume reports 'vold' read-only, and that failure is ignored.
    const float half = 0.5f;
    // Starts at 0, the master channel, and includes the last one, because device channels are
    // numbered from 1.
    for (int32_t c = 0; c <= output_->configuredChannels(); ++c)
        writeDeviceValue(id_, false, kDeviceVolumeScalar, half, static_cast<uint32_t>(c));
}

uint64_t CADevice::usbBandwidth(double rate, uint32_t inputBits, uint32_t outputBits, bool oneChannel) const {
    return input_->bandwidth(rate, inputBits, oneChannel) + output_->bandwidth(rate, outputBits, oneChannel);
}

bool CADevice::applyFormats(double rate, uint32_t inputBits, uint32_t outputBits, bool oneChannel, bool refresh) {
    const int32_t inCount = oneChannel ? std::min(activeInputs_, 1) : activeInputs_;
    const int32_t outCount = oneChannel ? std::min(activeOutputs_, 1) : activeOutputs_;
    bool ok = input_->setPhysicalFormats(rate, inCount, channelMap(true), inputBits, refresh);
    // The call stands before ok in the expression, so the output side is set even when the input
    // side has failed.
    ok = output_->setPhysicalFormats(rate, outCount, channelMap(false), outputBits, refresh) && ok;
    return ok;
}

Status CADevice::propertyListener(DeviceID device, uint32_t, bool isInput, PropertyID property, void* clientData) {
    auto* owner = static_cast<CADeviceOwner*>(clientData);
    if (!owner) return kNoError;
    CADevice* d = owner->openDevice(device);
    if (!d) return kNoError;
    switch (property) {
    case kDeviceOverload:
        if (owner->hasCallbacks()) owner->sendMessage(kBsioOverload);
        return kNoError;
    case kDeviceIsAlive: {
        uint32_t alive = 0;
        Status s = readDeviceValue(device, isInput, kDeviceIsAlive, &alive);
        if (s == kNoError && alive == 0) owner->requestReset();
        return s;
    }
    case kDeviceBufferFrameSize: {
        uint32_t frames = 0;
        Status s = readDeviceValue(device, isInput, kDeviceBufferFrameSize, &frames);
        // A notice caused by setBlockSize finds its size already stored and is ignored; only a
        // size set from elsewhere leads to a reset.
        if (s == kNoError && static_cast<int32_t>(frames) != d->blockFrames_) owner->requestReset();
        return s;
    }
    case kDeviceStreamConfiguration: {
        CADeviceSide& side = d->side(isInput);
        const BufferList* stored = side.configuration();
        if (!stored || side.configuredChannels() == 0) return kNoError;
        Status s = kNoError;
        std::vector<uint8_t> fresh = readAll(device, isInput, kDeviceStreamConfiguration, &s);
        if (s != kNoError) return s;
        const auto* list = fresh.size() >= bufferListSize(0) ? reinterpret_cast<const BufferList*>(fresh.data()) : nullptr;
        // The size check has to come before the loop, which indexes both lists by the new count.
        // Two channels where two were stored change nothing; eight request a reset.
        bool differs = !list || list->numberBuffers != stored->numberBuffers ||
                       fresh.size() < bufferListSize(list->numberBuffers);
        for (uint32_t i = 0; !differs && i < list->numberBuffers; ++i)
            differs = list->buffers[i].numberChannels != stored->buffers[i].numberChannels;
        if (differs) owner->requestReset();
        return kNoError;
    }
    // The stream IDs cached by setUp may no longer be valid, so this requests a reset without
    // comparing anything.
    case kDeviceStreams:
        owner->requestReset();
        return kNoError;
    default:
        return kNoError;
    }
}

} // namespace lumetra
