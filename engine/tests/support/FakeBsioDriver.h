#pragma once
// A deterministic, hardware-free BSIO driver for engine tests. It serves every entry
// point from a configuration, owns the double buffers, records what the host asked, and
// delivers blocks when the test says so: `runBlocks` calls the host's
// bufferSwitchTimeInfo on the calling thread, with the half alternating, system time
// the origin + k x block duration and position k x frames for block k since the start.
//
// Several fakes can stand in a FakeBsioDriverList, which offers them by name and routes
// the entry points to the selected one.

#include "engine/bsio/bsio.h"
#include "engine/bsio/BsioEngineLinks.h"
#include "engine/bsio/SkarnTap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {

enum class FakeBsioCall : uint8_t {
    Init,
    Exit,
    Start,
    Stop,
    GetChannels,
    GetLatencies,
    GetBufferSize,
    CanSampleRate,
    GetSampleRate,
    SetSampleRate,
    GetSamplePosition,
    GetChannelInfo,
    CreateBuffers,
    DisposeBuffers,
    OutputReady,
    Future,
    Count
};

struct FakeBsioConfig {
    int32_t inputs = 2;
    int32_t outputs = 2;
    BsioSampleType inputType = kBsioFloat32MSB;  // every input, unless listed below
    BsioSampleType outputType = kBsioFloat32MSB; // every output, unless listed below
    std::vector<BsioSampleType> inputTypes;      // per channel, overriding inputType
    std::vector<BsioSampleType> outputTypes;
    std::vector<double> acceptedRates = {44100, 48000, 88200, 96000};
    double sampleRate = 44100;
    int32_t minimumBlock = 32;
    int32_t maximumBlock = 2048;
    int32_t preferredBlock = 512;
    int32_t inputLatency = 0;
    int32_t outputLatency = 0;
    bool outputReady = true;
    bool directProcess = true;          // the flag handed with every block
    bool timeInfo = true;               // blocks through bufferSwitchTimeInfo, else bufferSwitch
    bool timeOnLine = false;            // the system times are said to be on the device's clock line
    double timeOrigin = 0;              // system time of block 0, in ns
    uint64_t deviceFrameOrigin = 0;     // the device's own frame time of block 0 (0: it tells none)
    bool clocked = false;               // a thread of the driver delivers the blocks while started
    int32_t clockPeriodMs = 1;          // pause between clocked blocks
    BsioError inputMonitorAnswer = kBsioNotPresent; // answer of set-input-monitor
    BsioError otherFutureAnswer = kBsioNotPresent;
    std::string initErrorText = "Fake driver failed";
};

class FakeBsioDriver {
public:
    explicit FakeBsioDriver(std::string name, FakeBsioConfig config = {});
    ~FakeBsioDriver();

    const std::string& name() const { return name_; }
    FakeBsioConfig& config() { return config_; }
    // An entry-point table whose context is this driver.
    const BsioDriverOps& ops() const { return ops_; }

    // Failure injection: the next `times` calls of `call` fail (-1: every call).
    void failCall(FakeBsioCall call, int32_t times = -1);
    int32_t calls(FakeBsioCall call) const { return counts_[size_t(call)]; }
    void resetCalls() { counts_.fill(0); }

    using Fill = std::function<void(FakeBsioDriver& driver, int32_t half, int64_t block)>;
    // Delivers n blocks (nothing while not started); `fill` may write the inputs first.
    void runBlocks(int32_t n, const Fill& fill = {});
    // The next block is `blocks` later than it would be (a dropped block for 1), or, for a
    // negative count, earlier (a jump back).
    void skipBlocks(int64_t blocks) { block_ += blocks; }
    // Moves the system time of the next block only by `ns` (a late or early stamp).
    void shiftNextTime(double ns) { nextTimeShift_ = ns; }
    // The rate changes: the driver takes it and calls sampleRateDidChange.
    void injectRateChange(double rate);
    // Sends a bsioMessage to the host; answers the host's answer.
    int32_t sendMessage(int32_t selector, int32_t value = 0);
    // Time code carried with the following blocks.
    void setTimeCode(uint64_t samples, uint32_t flags);

    bool started() const { return started_.load(std::memory_order_acquire); }
    bool hasBuffers() const { return !buffers_.empty(); }
    int32_t blockSize() const { return blockSize_; }
    int64_t nextBlock() const { return block_; }
    const BsioCallbacks* callbacks() const { return callbacks_; }
    // The two halves of driver channel `channel` (nullptr when it has no buffer).
    uint8_t* buffer(bool input, int32_t channel, int32_t half);
    int32_t bytesPerSample(bool input, int32_t channel) const;
    BsioSampleType sampleType(bool input, int32_t channel) const;
    // Input-monitor records the host sent, in order.
    const std::vector<BsioInputMonitor>& monitorMessages() const { return monitors_; }
    void clearMonitorMessages() { monitors_.clear(); }

    // Entry points (the ops table calls these).
    BsioError init(BsioDriverInfo* info);
    BsioError exit();
    BsioError start();
    BsioError stop();
    BsioError getChannels(int32_t* inputs, int32_t* outputs);
    BsioError getLatencies(int32_t* input, int32_t* output);
    BsioError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity);
    BsioError canSampleRate(double rate);
    BsioError getSampleRate(double* rate);
    BsioError setSampleRate(double rate);
    BsioError getSamplePosition(BsioWide* position, BsioWide* systemTime);
    BsioError getChannelInfo(BsioChannelInfo* info);
    BsioError createBuffers(BsioBufferInfo* infos, int32_t count, int32_t blockSize, const BsioCallbacks* callbacks);
    BsioError disposeBuffers();
    BsioError outputReady();
    BsioError future(int32_t selector, void* parameter);

private:
    bool enter(FakeBsioCall call); // counts; false when the call is to fail
    struct Buffer {
        bool input;
        int32_t channel;
        std::vector<uint8_t> halves[2];
    };

    std::string name_;
    FakeBsioConfig config_;
    BsioDriverOps ops_;
    std::array<int32_t, size_t(FakeBsioCall::Count)> counts_{};
    std::array<int32_t, size_t(FakeBsioCall::Count)> failures_{};
    bool open_ = false;
    std::atomic<bool> started_{false};
    std::atomic<double> clockRate_{44100};
    class Clock;
    Clock* clock_ = nullptr;
    void stopClock();
    int32_t blockSize_ = 0;
    const BsioCallbacks* callbacks_ = nullptr;
    std::vector<Buffer> buffers_;
    std::vector<BsioInputMonitor> monitors_;
    int64_t block_ = 0;
    int32_t half_ = 0;
    double nextTimeShift_ = 0;
    BsioTime time_;
    BsioWide lastPosition_;
    BsioWide lastTime_;
};

// Drivers by name, routing the entry points to the selected one.
class FakeBsioDriverList {
public:
    FakeBsioDriverList();
    void add(FakeBsioDriver* driver) { drivers_.push_back(driver); }
    // Makes the driver at `index` the selected one without the host asking.
    void select(int32_t index) { selected_ = index; }
    FakeBsioDriver* selected() const;
    const BsioDriverList& list() const { return list_; }
    const BsioDriverOps& ops() const { return ops_; }
    int32_t selections() const { return selections_; }

private:
    std::vector<FakeBsioDriver*> drivers_;
    int32_t selected_ = -1;
    int32_t selections_ = 0;
    BsioDriverList list_;
    BsioDriverOps ops_;
};

// A fresh host with one fake driver as the only one it offers, for set-ups outside the
// test fixture. Nothing is undone when it goes: the host is reset again before that.
struct FakeBsioHostSetup {
    FakeBsioHostSetup(std::string name, FakeBsioConfig config);
    FakeBsioHostSetup(const FakeBsioHostSetup&) = delete;
    FakeBsioHostSetup& operator=(const FakeBsioHostSetup&) = delete;

    FakeBsioDriver driver;
    FakeBsioDriverList list;
};

// A bus engine stand-in: counts blocks and state changes; optionally renders a callback.
class FakeBusEngine : public BsioBusEngine {
public:
    void renderBlock(bool direct) override;
    bool isOn() const override { return on; }
    void setOn(bool flag) override;
    void clearOutputSets() override { ++clears; }
    bool rebuildBuffers() override
    {
        ++rebuilds;
        return true;
    }
    bool pendingStart(double* time) const override
    {
        *time = startTime;
        return startPending;
    }

    bool on = false;
    int32_t blocks = 0;
    int32_t directBlocks = 0;
    int32_t clears = 0;
    int32_t rebuilds = 0;
    int32_t switchedOn = 0;
    bool startPending = false;
    double startTime = 0;
    // Called inside renderBlock (on the driver thread: must not allocate).
    void (*render)(void* context, bool direct) = nullptr;
    void* renderContext = nullptr;
};

// A channel pool stand-in for the driver host's questions.
class FakeChannelPool : public BsioChannelPool {
public:
    bool running() const override { return isRunning; }
    double position() const override { return poolPosition; }
    void stopAllChannels() override { ++stops; }
    void sampleRateChanged(double rate) override
    {
        ++rateChanges;
        lastRate = rate;
    }
    int32_t monitorState(int32_t channel) const override { return states[size_t(channel)]; }
    void channelLevels(int32_t channel, float* left, float* right) const override
    {
        *left = leftLevels[size_t(channel)];
        *right = rightLevels[size_t(channel)];
    }
    bool firstOfLinkedPair(int32_t channel) const override { return linked[size_t(channel)] != 0; }
    int32_t outputIndex(int32_t channel) const override { return outputs[size_t(channel)]; }
    void rearmRecording(int32_t channel) override { rearmed.push_back(channel); }

    bool isRunning = false;
    double poolPosition = 0;
    int32_t stops = 0;
    int32_t rateChanges = 0;
    double lastRate = 0;
    std::array<int32_t, 502> states{};
    std::array<float, 502> leftLevels{};
    std::array<float, 502> rightLevels{};
    std::array<uint8_t, 502> linked{};
    std::array<int32_t, 502> outputs{};
    std::vector<int32_t> rearmed;
};

} // namespace lumetra
