#pragma once
// The in-process audio backend that tests, CI and headless renders use: devices built from
// a VirtualDeviceSpec (name, maker, transport, liveness, block range, per-side streams with
// their physical formats, latency, safety offset, clock sources, the default-output flag and
// which properties may be written), so that a test can give the driver any device it must
// cope with.
//
// Clock modes. Manual (the default): nothing runs until runCycles(n, order), which runs n
// cycles, in each calling the started I/O procedures of the given devices in that order on
// the calling thread; host time is base + sampleTime / rate × 1e9 unless the test sets the
// next one. Threaded: each device with a started procedure gets its own thread that wakes
// each block on clock_nanosleep(TIMER_ABSTIME); host time is the monotonic clock. Freewheel:
// the same threads without the sleep, for benchmarks and renders faster than real time;
// host time follows the sample time from the moment the thread started.
//
// Signals: a generator per input channel (silence, ramp, sine, or samples, e.g. read from a
// file), output capture with a WAV dump, and loopbacks that feed an output channel's last
// block to an input channel. Faults: property reads and writes failing with a chosen
// status, I/O procedure registration and start failing, and notifications the test raises.
//
// Channel numbers in this interface count across a side's streams from 0.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioHardware.h"

namespace lumetra::audio {

constexpr Status kUnsupportedFormat = static_cast<Status>(fourCC("fmt?"));

struct PhysicalFormat {
    double sampleRate = 44100.0;  // 0.0 matches any rate
    uint32_t channels = 2;
    uint32_t bits = 16;
    uint32_t formatID = kFormatLinearPCM;
};

struct VirtualStreamSpec {
    std::vector<PhysicalFormat> formats;
    int32_t current = 0;  // index of the format in use
};

struct VirtualSideSpec {
    std::vector<VirtualStreamSpec> streams;
    uint32_t latency = 0;
    uint32_t safetyOffset = 0;
};

struct VirtualDeviceSpec {
    std::string name = "Virtual Audio";
    std::string maker = "Lumetra";
    uint32_t transportType = kTransportOther;
    bool alive = true;
    ValueRange frameSizeRange{32.0, 2048.0};
    uint32_t frameSize = 512;
    VirtualSideSpec input;
    VirtualSideSpec output;
    std::vector<uint32_t> clockSources;
    uint32_t clockSource = 0;
    std::map<uint32_t, std::string> clockSourceNames;
    bool defaultOutput = false;
    // Overrides of which properties may be written; by default 'pft ', 'fsiz', 'csrc',
    // 'suse' and 'vold' may.
    std::map<PropertyID, bool> writable;

    // A device with one stereo stream per side whose formats are 16 and 24 bits at the
    // common rates.
    static VirtualDeviceSpec stereo(std::string name);
};

struct Generator {
    enum class Kind { silence, ramp, sine, samples };
    Kind kind = Kind::silence;
    double frequency = 440.0;  // sine
    float amplitude = 1.0f;    // sine
    float step = 1.0f / 65536; // ramp: the value grows by step each frame and wraps to -1 at 1
    std::vector<float> samples; // played once, then silence
    static Generator sine(double frequency, float amplitude = 1.0f);
    static Generator ramp(float step);
    static Generator fromSamples(std::vector<float> samples);
};

enum class ClockMode { manual, threaded, freewheel };

class VirtualAudio : public Backend {
public:
    static VirtualAudio& instance();
    VirtualAudio();
    ~VirtualAudio() override;
    VirtualAudio(const VirtualAudio&) = delete;
    VirtualAudio& operator=(const VirtualAudio&) = delete;

    // Tests: stops every thread, forgets every device, procedure, listener, fault and
    // capture, returns to the manual clock and lists the one default device again.
    void reset();

    // --- What the test does -------------------------------------------------------------
    DeviceID addDevice(const VirtualDeviceSpec& spec);
    bool removeDevice(DeviceID device);
    void removeAllDevices();
    std::vector<StreamID> streams(DeviceID device, bool isInput);

    // The device changing on its own (the test then raises the notification it wants).
    void setAlive(DeviceID device, bool alive);
    void setDeviceFrameSize(DeviceID device, uint32_t frames);
    void setStreamFormat(StreamID stream, int32_t formatIndex);

    // Notifications: the device's listeners for the property (or for every property) on
    // that side; 'dev#' to the hardware listeners.
    void notifyDevice(DeviceID device, bool isInput, PropertyID property, uint32_t channel = 0);
    void notifyStream(StreamID stream, PropertyID property);
    void notifyDeviceListChanged();

    // Faults. A failing read fails both the size query and the read.
    void failRead(ObjectID object, PropertyID property, Status status = kUnknownProperty);
    void failWrite(ObjectID object, PropertyID property, Status status = kUnspecified);
    void failAddIOProc(Status status) { failAddIOProc_ = status; }
    void failStart(Status status) { failStart_ = status; }

    // Clock.
    void setClockMode(ClockMode mode);
    ClockMode clockMode() const { return mode_; }
    // Manual mode: n cycles over the devices in this order (devices without a started
    // procedure are passed over). Returns false when the clock is not manual.
    bool runCycles(int32_t cycles, const std::vector<DeviceID>& order);
    void setHostTimeBase(DeviceID device, uint64_t base);
    void setNextHostTime(DeviceID device, uint64_t hostTime);
    // Frames since the device's procedures were first started (or since reset).
    uint64_t sampleTime(DeviceID device);
    // The device's clock now: its sample time in nanoseconds from its base (manual and
    // freewheel), or the monotonic clock (threaded). An engine that runs on the device
    // reads its time here.
    uint64_t hostTime(DeviceID device);
    uint64_t cycles(DeviceID device);

    // Signals.
    void setGenerator(DeviceID device, uint32_t inputChannel, Generator generator);
    void setLoopback(DeviceID outputDevice, uint32_t outputChannel, DeviceID inputDevice, uint32_t inputChannel);
    void enableCapture(DeviceID device, bool enabled);
    // The captured output, interleaved over every output channel of the device.
    std::vector<float> captured(DeviceID device);
    uint32_t outputChannels(DeviceID device);
    // 32-bit float WAV of the captured output; false when it could not be written.
    bool writeCaptureWav(DeviceID device, const std::string& path);

    // Inspection.
    float volume(DeviceID device, bool isInput, uint32_t channel);
    std::vector<uint32_t> streamUsage(DeviceID device, bool isInput);
    int32_t writes(DeviceID device, PropertyID property);
    bool isRunning(DeviceID device);

    // --- Backend ------------------------------------------------------------------------
    const char* backendName() const override { return "virtual"; }
    std::vector<DeviceID> devices() override;
    bool ownsObject(ObjectID object) override;
    DeviceID defaultOutputDevice() override;
    Status deviceGetPropertyInfo(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                 uint32_t* size, bool* writable) override;
    Status deviceGetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t* ioSize,
                             void* data) override;
    Status deviceSetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t size,
                             const void* data) override;
    Status deviceAddPropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                     DeviceListener listener, void* clientData) override;
    Status deviceRemovePropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                        DeviceListener listener) override;
    Status streamGetPropertyInfo(StreamID stream, uint32_t channel, PropertyID property, uint32_t* size,
                                 bool* writable) override;
    Status streamGetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t* ioSize,
                             void* data) override;
    Status streamSetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t size,
                             const void* data) override;
    Status streamAddPropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                     StreamListener listener, void* clientData) override;
    Status streamRemovePropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                        StreamListener listener) override;
    Status deviceAddIOProc(DeviceID device, IOProc proc, void* clientData) override;
    Status deviceRemoveIOProc(DeviceID device, IOProc proc) override;
    Status deviceStart(DeviceID device, IOProc proc) override;
    Status deviceStop(DeviceID device, IOProc proc) override;

    struct Device;
    struct Stream;

private:
    Device* findDevice(DeviceID device);
    Stream* findStream(StreamID stream);
    Status faultFor(const std::map<std::pair<ObjectID, PropertyID>, Status>& faults, ObjectID object,
                    PropertyID property) const;
    void runCycle(DeviceID device);
    void startThreadLocked(Device& device);
    void stopThread(Device& device, std::unique_lock<std::mutex>& lock);
    void stopAllThreads();
    void waitForCycle(Device& device, std::unique_lock<std::mutex>& lock);
    void addDefaultDevice();

    std::mutex mutex_;
    std::condition_variable cycleEnded_;
    ClockMode mode_ = ClockMode::manual;
    uint32_t nextID_ = 0x56410001;  // 'VA' in the top bytes keeps the ids apart from others
    std::map<DeviceID, std::unique_ptr<Device>> devices_;
    std::vector<DeviceID> order_;
    std::map<StreamID, std::pair<DeviceID, Stream*>> streams_;
    std::map<std::pair<ObjectID, PropertyID>, Status> readFaults_;
    std::map<std::pair<ObjectID, PropertyID>, Status> writeFaults_;
    Status failAddIOProc_ = kNoError;
    Status failStart_ = kNoError;
};

} // namespace lumetra::audio
