#pragma once
// The built-in BSIO driver over the audio hardware layer: every device of the hardware's
// list is offered as one driver under its short name (CADeviceList); init opens the
// selected one, and joins an input-only device with a sibling of the same maker and name
// stem that has outputs, so that the two run as one driver.
//
// Each open device runs the I/O procedure (ioProc) on the hardware's real-time thread. It
// moves samples between the hardware's interleaved float buffers and the per-channel
// buffer halves, and hands each block to the host: inside the procedure in direct mode
// (one device), otherwise through a two-slot queue to the driver's own thread
// ("BSIOX Thread"), which skips blocks after an overload and asks for a resync after.
//
// Threads: the entry points run one at a time on the application's threads and change the
// devices only while they are stopped (a non-USB device takes a new rate while running).
// The I/O procedure and the driver thread share the queue through atomics: the write count
// is written only by the procedure, the read count only by the thread, and a slot is
// rewritten only after the thread took it. Neither allocates, locks or does I/O.

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/bsio/bsio.h"
#include "engine/builtin/CADevice.h"
#include "engine/threads/ThreadPolicy.h"
#include "foundation/threads/FThread.h"

namespace lumetra {

class CoreAudioDriver;

// The driver's own selector of the future call: with a one-byte parameter, 0 turns direct
// mode on and anything else turns the queue on. Only while exactly one device is open.
constexpr int32_t kBuiltInSelectQueueMode = 0x62517565; // 'bQue'

constexpr int32_t kBuiltInMinBlock = 32;
constexpr int32_t kBuiltInMaxBlock = 2048;
constexpr int32_t kBuiltInMaxDevices = 32;
// Bits per second that all USB devices together may stream.
constexpr uint64_t kUsbBandwidthBudget = 6912000;

// The MI family's sample rewrites (its converters rotate the bytes of 24-bit words):
// what the I/O procedure does to each sample of an odd-channel input and output stream.
float miInputRewrite(float sample);
float miOutputRewrite(float sample);

// One queued block: which half, and the time stamp the host is given for it.
struct CAQueuedBlock {
    uint64_t hostTime = 0;
    uint64_t samplePosition = 0;
    double speed = 1.0;  // the device's frames against its nominal rate
    uint64_t deviceFrame = 0; // the device's own frame time of the block
    bool onLine = false;      // the host time is on the device's clock line
};

// The driver's thread: takes the queued blocks and calls the host with them.
class DriverThread : public FThread {
public:
    explicit DriverThread(CoreAudioDriver* driver);
    ~DriverThread() override;

    int32_t run() override;
    const char* getName() const override { return "BSIOX Thread"; }

    void requestStop();
    // From the I/O procedure: one more block is waiting (lock-free).
    void wake();
    bool boosted() const { return boosted_.load(std::memory_order_relaxed); }

private:
    void adjustPolicy(int32_t queued);

    CoreAudioDriver* driver_;
    // A counting wake word: the procedure adds, the thread takes (no lock on either side).
    std::atomic<int32_t> wakeups_{0};
    std::atomic<bool> stopRequested_{false};
    bool resyncPending_ = false;
    posix::ThreadHandle handle_ = nullptr;
    std::atomic<bool> boosted_{false};
    ThreadPolicyRecord savedPolicy_;
    // Made before the first block: the overload boost and the way back take no lock.
    PreparedPolicy boostPolicy_;
    PreparedPolicy restorePolicy_;
};

class CoreAudioDriver : public CADeviceOwner {
public:
    static CoreAudioDriver& instance();
    CoreAudioDriver();
    ~CoreAudioDriver() override;
    CoreAudioDriver(const CoreAudioDriver&) = delete;
    CoreAudioDriver& operator=(const CoreAudioDriver&) = delete;

    // Tests: closes whatever is open and returns to the state before the first init.
    void reset();

    // The entry points of the host's driver table, and the list of drivers by name.
    static const BsioDriverOps& ops();
    static const BsioDriverList& driverList();

    // The block size the application saved; the next init and getBufferSize use it.
    static void setPreferredBlockSize(int32_t frames);
    static int32_t preferredBlockSize();

    // How the driver waits where the hardware needs time (format changes, starts). Tests
    // install one that records the waits instead.
    using WaitFunction = void (*)(int32_t milliseconds);
    static void setWaitFunction(WaitFunction wait);

    // --- BSIO entry points -------------------------------------------------------------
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
    BsioError getClockSources(BsioClockSource* sources, int32_t* count);
    BsioError setClockSource(int32_t source);
    BsioError getSamplePosition(BsioWide* position, BsioWide* systemTime);
    BsioError getChannelInfo(BsioChannelInfo* info);
    BsioError createBuffers(BsioBufferInfo* infos, int32_t count, int32_t blockSize, const BsioCallbacks* callbacks);
    BsioError disposeBuffers();
    BsioError controlPanel();
    BsioError future(int32_t selector, void* parameter);
    BsioError outputReady();

    // --- CADeviceOwner -----------------------------------------------------------------
    bool hasCallbacks() const override { return callbacks_.load(std::memory_order_acquire) != nullptr; }
    int32_t sendMessage(int32_t selector) override;
    void requestReset() override;
    bool cineWaveFamily() const override { return cineWave_; }
    bool miFamily() const override { return miFamily_; }
    CADevice* openDevice(audio::DeviceID id) override;
    audio::IOProc ioProc() const override { return &CoreAudioDriver::ioProcedure; }

    // The I/O procedure every open device runs; the client data is its CADevice.
    static audio::Status ioProcedure(audio::DeviceID device, const audio::TimeStamp* now,
                                     const audio::BufferList* input, const audio::TimeStamp* inputTime,
                                     audio::BufferList* output, const audio::TimeStamp* outputTime,
                                     void* clientData);

    // --- State, for the thread and tests -----------------------------------------------
    int32_t deviceCount() const { return deviceCount_; }
    CADevice* device(int32_t slot) const { return slot >= 0 && slot < deviceCount_ ? devices_[slot].get() : nullptr; }
    bool started() const { return started_.load(std::memory_order_acquire); }
    bool directMode() const { return directMode_.load(std::memory_order_relaxed); }
    int32_t blockSize() const { return blockSize_; }
    int64_t blockPeriod() const { return blockPeriod_.load(std::memory_order_relaxed); }
    double sampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    int32_t currentHalf() const { return currentHalf_.load(std::memory_order_relaxed); }
    int32_t skipCounter() const { return skip_.load(std::memory_order_acquire); }
    int32_t readCount() const { return readCount_.load(std::memory_order_acquire); }
    int32_t writeCount() const { return writeCount_.load(std::memory_order_acquire); }
    int32_t queued() const { return writeCount() - readCount(); }
    int32_t inputLatencyOverride() const { return inputOverride_.load(std::memory_order_relaxed); }
    uint32_t timeInfoFlags() const { return timeInfo_.timeInfo.flags; }
    bool resetRequestSent() const { return resetSent_.load(std::memory_order_relaxed); }
    const DriverThread* driverThread() const { return thread_.get(); }

private:
    friend class DriverThread;

    // Samples between the hardware's buffers and the channel halves; false on a layout
    // that no longer matches the stored configuration.
    bool transferInput(CADevice& device, const audio::BufferList* list, const CAHalfRecord& half);
    bool transferOutput(CADevice& device, audio::BufferList* list, const CAHalfRecord& half);
    void silenceOutput(CADevice& device, audio::BufferList* list);
    void handOffBlock(CADevice& device, const CAHalfRecord& half);
    void measureLatency();
    void fillTimeInfo(uint64_t hostTime, uint64_t samplePosition, double speed, uint64_t deviceFrame, bool onLine);
    void overloadPressure();
    void callHost(int32_t half);

    BsioError applySampleRateAtStart(double rate);
    BsioError fitUsb(double rate, bool oneChannel);
    void stopDriverThread();
    bool mapChannel(bool isInput, int32_t channel, CADevice** device, int32_t* local) const;
    CADevice* lastDevice() const { return deviceCount_ > 0 ? devices_[deviceCount_ - 1].get() : nullptr; }
    void closeDevices();

    // A non-USB device takes a new rate while the I/O procedure and the thread run.
    std::atomic<double> sampleRate_{0};
    std::atomic<const BsioCallbacks*> callbacks_{nullptr};
    BsioCallbacks callbackCopy_;
    BsioTime timeInfo_;
    // Published copies of the last block's time for getSamplePosition.
    std::atomic<uint64_t> lastPosition_{0};
    std::atomic<uint64_t> lastSystemTime_{0};
    std::atomic<uint64_t> lastDeviceFrame_{0};
    std::atomic<int64_t> blockPeriod_{0};
    int32_t blockSize_ = 256;
    std::atomic<int32_t> currentHalf_{0};
    int32_t inputBlockSize_ = 256;
    int32_t outputBlockSize_ = 256;
    std::atomic<int32_t> inputOverride_{0};
    std::atomic<int32_t> outputOverride_{0};
    std::atomic<bool> started_{false};
    std::atomic<bool> resetSent_{false};
    std::unique_ptr<CADevice> devices_[kBuiltInMaxDevices];
    int32_t deviceCount_ = 0;
    bool cineWave_ = false;
    bool miFamily_ = false;
    struct UsbMemory {
        double rate = 0;
        bool oneChannel = false;
        int32_t inputBits = 0;
        int32_t outputBits = 0;
        int32_t activeInputs = 0;
        int32_t activeOutputs = 0;
        bool operator==(const UsbMemory&) const = default;
    } usbMemory_;
    std::atomic<bool> directMode_{true};
    // Time-info flags (rate or clock source changed) that the next block reports.
    std::atomic<uint32_t> pendingFlags_{0};

    // The hand-off queue.
    std::atomic<int32_t> skip_{0};
    std::unique_ptr<DriverThread> thread_;
    std::atomic<DriverThread*> threadForWake_{nullptr};
    std::atomic<int32_t> readCount_{0};
    std::atomic<int32_t> writeCount_{0};
    CAQueuedBlock slots_[2];
};

// Makes the built-in driver the one a fresh driver host uses (a unit of the engine's
// registration table).
void registerCoreAudioDriver();

} // namespace lumetra
