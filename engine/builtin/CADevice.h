#pragma once
// One audio device as the built-in driver drives it: its properties read at set-up, its
// two sides (input and output) with their streams, physical formats, latency and stream
// configuration, the choice of physical formats for a rate (by channel count and bit
// depth), block sizes, the per-channel buffers of the two halves, clock sources, channel
// names, the property listener, and registering, starting and stopping its I/O procedure.
//
// Threads: everything but the listener and the I/O procedure runs on the thread that calls
// the driver's entry points, with the device stopped (a non-USB device takes a new rate
// while running). The listener only reads fields and sends messages to the host.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/bsio/bsio.h"
#include "platform/audio/AudioHardware.h"

namespace lumetra {

class CADevice;

// What a device needs of the driver that owns it.
class CADeviceOwner {
public:
    virtual ~CADeviceOwner() = default;
    virtual bool hasCallbacks() const = 0;
    virtual int32_t sendMessage(int32_t selector) = 0;
    virtual void requestReset() = 0;
    virtual bool cineWaveFamily() const = 0;
    virtual bool miFamily() const = 0;
    // The device to hand the listener's notification to, by id (null: not open).
    virtual CADevice* openDevice(audio::DeviceID id) = 0;
    // The I/O procedure that set up registers.
    virtual audio::IOProc ioProc() const = 0;
};

constexpr int32_t kCAMaxChannels = 128;

// A clock source as the driver reports it.
struct BsioClockSource {
    int32_t index = 0;
    int32_t associatedChannel = -1;
    int32_t associatedGroup = -1;
    int32_t isCurrentSource = 0;
    char name[32] = {};
};

// The buffers and time stamps of one buffer half.
struct CAHalfRecord {
    float* input[kCAMaxChannels] = {};
    float* output[kCAMaxChannels] = {};
    uint64_t samplePosition = 0;
    audio::TimeStamp inputTime;
    audio::TimeStamp outputTime;
    audio::TimeStamp nowTime;
};

class CADeviceSide {
public:
    CADeviceSide(CADevice* device, bool isInput);
    ~CADeviceSide();

    // Streams, formats, latency, channels and the stream configuration.
    void setUp();
    void readFormats();
    void countChannels();
    void readStreamConfiguration();

    // The physical format at `rate` with at least `minimumChannels` (0: the largest) and
    // `bits` per channel (0: any); false when none fits.
    bool findPhysicalFormat(audio::StreamID stream, double rate, uint32_t minimumChannels, uint32_t bits,
                            audio::StreamFormat* found) const;
    // Sets every stream's format; false on a missing format or a platform error.
    bool setPhysicalFormats(double rate, int32_t count, float* const* channelMap, uint32_t bits, bool refresh);
    // Bits per second of the formats that would be chosen (single-stream sides only).
    uint64_t bandwidth(double rate, uint32_t bits, bool oneChannel) const;

    bool isInput() const { return isInput_; }
    int32_t configuredChannels() const { return configuredChannels_; }
    int32_t channels() const { return channels_; }
    int32_t streamCount() const { return static_cast<int32_t>(streams_.size()); }
    const std::vector<audio::StreamID>& streams() const { return streams_; }
    const std::vector<uint8_t>& streamConfiguration() const { return configuration_; }
    const audio::BufferList* configuration() const;
    const audio::StreamFormat& streamFormat() const { return streamFormat_; }
    const audio::StreamFormat& physicalFormat() const { return physicalFormat_; }
    int32_t latency() const { return latency_; }
    int32_t safetyOffset() const { return safetyOffset_; }

private:
    CADevice* device_;
    bool isInput_;
    int32_t configuredChannels_ = 0;
    int32_t channels_ = 0;
    std::vector<audio::StreamID> streams_;
    std::vector<uint8_t> configuration_;
    audio::StreamFormat streamFormat_;
    audio::StreamFormat physicalFormat_;
    int32_t latency_ = 0;
    int32_t safetyOffset_ = 0;
};

class CADevice {
public:
    CADevice(CADeviceOwner* driver, audio::DeviceID id);
    virtual ~CADevice();
    CADevice(const CADevice&) = delete;
    CADevice& operator=(const CADevice&) = delete;

    bool setUp();
    void detach();
    bool startCallback();
    bool stopCallback();

    void blockLimits(int32_t* minimum, int32_t* maximum) const;
    bool setBlockSize(int32_t frames);
    std::optional<double> currentRate() const;
    bool canRate(double rate) const;
    bool takeRate(double rate);
    bool crosses64k(double rate) const;
    BsioError clockSources(BsioClockSource* records, int32_t* count);
    BsioError selectClockSource(int32_t source);
    BsioError channelInfo(BsioChannelInfo* info, int32_t localChannel) const;
    bool createChannelBuffer(bool isInput, int32_t localChannel, void* halves[2]);
    void freeChannelBuffers();
    void refreshAfterFormat();
    uint64_t usbBandwidth(double rate, uint32_t inputBits, uint32_t outputBits, bool oneChannel) const;
    bool applyFormats(double rate, uint32_t inputBits, uint32_t outputBits, bool oneChannel, bool refresh);

    audio::DeviceID deviceID() const { return id_; }
    CADeviceOwner* driver() const { return driver_; }
    const char* name() const { return name_; }
    const char* maker() const { return maker_; }
    uint32_t transportType() const { return transportType_; }
    bool isUSB() const { return transportType_ == audio::kTransportUSB; }
    // Read by the device's I/O thread while the main thread starts and stops it.
    bool running() const { return running_.load(std::memory_order_acquire); }
    uint32_t clockSource() const { return clockSource_; }
    CADeviceSide& side(bool isInput) { return isInput ? *input_ : *output_; }
    const CADeviceSide& side(bool isInput) const { return isInput ? *input_ : *output_; }
    int32_t blockFrames() const { return blockFrames_; }
    int32_t activeInputs() const { return activeInputs_; }
    int32_t activeOutputs() const { return activeOutputs_; }
    int32_t activeCount(bool isInput) const { return isInput ? activeInputs_ : activeOutputs_; }
    uint64_t& sampleCounter() { return sampleCounter_; }
    CAHalfRecord& half(int32_t index) { return halves_[index & 1]; }
    float* const* channelMap(bool isInput) const { return isInput ? halves_[0].input : halves_[0].output; }

    // The device property listener (public for the hardware layer's call).
    static audio::Status propertyListener(audio::DeviceID device, uint32_t channel, bool isInput,
                                          audio::PropertyID property, void* clientData);

private:
    friend class CADeviceSide;

    CADeviceOwner* driver_;
    audio::DeviceID id_;
    char name_[128] = {};
    char maker_[128] = {};
    bool listenersInstalled_ = false;
    bool callbackRegistered_ = false;
    uint32_t alive_ = 0;
    uint32_t clockSource_ = 0;
    std::atomic<bool> running_{false};
    uint32_t transportType_ = audio::kTransportOther;
    std::unique_ptr<CADeviceSide> input_;
    std::unique_ptr<CADeviceSide> output_;
    int32_t blockFrames_ = 0;
    int32_t activeInputs_ = 0;
    int32_t activeOutputs_ = 0;
    int32_t minimumFrames_ = 0;
    int32_t maximumFrames_ = 0;
    uint64_t sampleCounter_ = 0;
    CAHalfRecord halves_[2];
    std::vector<std::unique_ptr<float[]>> buffers_[2];  // per side, per local channel
};

} // namespace lumetra
