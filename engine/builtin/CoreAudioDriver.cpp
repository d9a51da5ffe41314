/*
 * Opens the selected device and drives it for a host through a table of driver operations. init()
 * picks the device from CADeviceList and may pair it with a second one for outputs,
 * createBuffers() sets the block size, channel halves and callbacks, and start() applies formats,
 * launches the driver thread and then the hardware callbacks. From then on the I/O procedure and
 * the driver thread share the atomics here: started_, callbacks_, currentHalf_, the read and write
 * counts. Teardown runs the other way: stop(), disposeBuffers(), exit(). With no device open,
 * calls that need one answer kBsioNotPresent.
 */
#include "engine/builtin/CoreAudioDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/bsio/BsioHost.h"
#include "engine/builtin/CADeviceList.h"

namespace lumetra {

using namespace audio;

namespace {

// Process-wide rather than per driver instance, so init() leaves it alone; reset() puts it back to
// 256 and getBufferSize() may narrow it to what the open devices accept.
std::atomic<int32_t> gPreferredBlock{256};

void sleepFor(int32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
// The pauses of this driver go through this pointer, so a substitute can remove or record them. It
// must never hold null, because waitMs() calls it unchecked.
std::atomic<CoreAudioDriver::WaitFunction> gWait{&sleepFor};

void waitMs(int32_t milliseconds) { gWait.load(std::memory_order_relaxed)(milliseconds); }

// Length of one block in nanoseconds, or 0 for a rate that is not positive. 256 frames at 44100 Hz
// give 1e9 * 256 / 44100 = 5804988, the fraction being dropped. The driver thread takes 1.2 times
// this as the period of its boosted policy.
int64_t periodOf(int32_t block, double rate) {
    return rate > 0 ? static_cast<int64_t>(1e9 * block / rate) : 0;
}

// The bit-depth pairs (input, output) that the USB budget tries, best first.
constexpr int32_t kUsbPairs[4][2] = {{24, 24}, {24, 16}, {16, 24}, {16, 16}};

} // namespace

// --- The driver table --------------------------------------------------------------------------

namespace {

// Ignores its context argument: there is one driver per process, which is why makeOps() can pass
// nullptr as the context.
CoreAudioDriver* d(void*) { return &CoreAudioDriver::instance(); }

BsioDriverOps makeOps() { return bsioForwardingOps<CoreAudioDriver, &d>(nullptr); }

// The entries look the list up at call time instead of capturing it, so a count requested after a
// hardware change reads the fresh device list.
BsioDriverList makeList() {
    BsioDriverList list;
    list.count = [](void*) { return CADeviceList::instance().driverCount(); };
    list.name = [](void*, int32_t index, char* buffer, int32_t length) {
        return CADeviceList::instance().driverName(index, buffer, length);
    };
    list.select = [](void*, int32_t index) { return CADeviceList::instance().selectDriver(index); };
    return list;
}

} // namespace

// Built on the first call and kept until exit, so the pointer that registerCoreAudioDriver() hands
// over stays valid for the life of the process.
const BsioDriverOps& CoreAudioDriver::ops() {
    static const BsioDriverOps table = makeOps();
    return table;
}

const BsioDriverList& CoreAudioDriver::driverList() {
    static const BsioDriverList list = makeList();
    return list;
}

void registerCoreAudioDriver() {
    bsioSetDefaultDriver(&CoreAudioDriver::ops(), &CoreAudioDriver::driverList());
}

// Out-of-range sizes are clamped, not refused. The new value does not touch buffers that already
// exist; it shows up in the next getBufferSize().
void CoreAudioDriver::setPreferredBlockSize(int32_t frames) {
    gPreferredBlock.store(std::clamp(frames, kBuiltInMinBlock, kBuiltInMaxBlock), std::memory_order_relaxed);
}

int32_t CoreAudioDriver::preferredBlockSize() { return gPreferredBlock.load(std::memory_order_relaxed); }

// Null restores the real sleep, which keeps gWait callable at all times.
void CoreAudioDriver::setWaitFunction(WaitFunction wait) {
    gWait.store(wait ? wait : &sleepFor, std::memory_order_relaxed);
}

// --- State -------------------------------------------------------------------------------------

CoreAudioDriver& CoreAudioDriver::instance() {
    static CoreAudioDriver* driver = new CoreAudioDriver;  // hardware threads may call it until exit
    return *driver;
}

CoreAudioDriver::CoreAudioDriver() = default;

CoreAudioDriver::~CoreAudioDriver() { reset(); }

// The order matters: stop() ends the callbacks that use the channel halves, disposeBuffers() frees
// those halves while the devices still exist, and exit() then drops the devices. After exit() the
// count is 0 and disposeBuffers() would return without freeing anything.
void CoreAudioDriver::reset() {
    if (deviceCount_ > 0) {
        stop();
        disposeBuffers();
        exit();
    }
    callbacks_.store(nullptr, std::memory_order_release);
    sampleRate_ = 0;
    blockSize_ = inputBlockSize_ = outputBlockSize_ = 256;
    blockPeriod_ = 0;
    currentHalf_.store(0);
    inputOverride_.store(0);
    outputOverride_.store(0);
    resetSent_.store(false);
    cineWave_ = miFamily_ = false;
    usbMemory_ = {};
    directMode_.store(true);
    pendingFlags_.store(0);
    skip_.store(0);
    readCount_.store(0);
    writeCount_.store(0);
    timeInfo_ = {};
    lastPosition_.store(0);
    lastSystemTime_.store(0);
    gPreferredBlock.store(256);
}

// Returns 0 when there are no callbacks or no message function, so a caller cannot tell an absent
// host from one that answers 0. It calls the host on the current thread, which can be the I/O
// procedure's or the driver thread.
int32_t CoreAudioDriver::sendMessage(int32_t selector) {
    const BsioCallbacks* callbacks = callbacks_.load(std::memory_order_acquire);
    if (!callbacks || !callbacks->bsioMessage) return 0;
    return callbacks->bsioMessage(selector, 0, nullptr, nullptr);
}

// Sends at most one request until resetSent_ is cleared by init(), start() or reset(). The
// compare-and-exchange lets a single caller win when the I/O procedure and the device list
// listener ask at the same moment. Without callbacks it returns before setting the flag, so a
// later request is not lost.
void CoreAudioDriver::requestReset() {
    if (!hasCallbacks()) return;
    bool expected = false;
    if (resetSent_.compare_exchange_strong(expected, true)) sendMessage(kBsioResetRequest);
}

// Searches only below deviceCount_. That is why init() raises the count before setUp(): a
// notification arriving during set-up must already find its device.
CADevice* CoreAudioDriver::openDevice(DeviceID id) {
    for (int32_t i = 0; i < deviceCount_; ++i)
        if (devices_[i] && devices_[i]->deviceID() == id) return devices_[i].get();
    return nullptr;
}

// Walks the whole array, not just the first deviceCount_ slots, and skips empty ones. A device is
// detached before it is destroyed, and the second device goes before the first.
void CoreAudioDriver::closeDevices() {
    for (int32_t i = kBuiltInMaxDevices - 1; i >= 0; --i) {
        if (!devices_[i]) continue;
        devices_[i]->detach();
        devices_[i].reset();
    }
    deviceCount_ = 0;
}

// --- init and exit -----------------------------------------------------------------------------

BsioError CoreAudioDriver::init(BsioDriverInfo* info) {
    CADeviceList& list = CADeviceList::instance();
    // Installed before the list is read, so a change during init() is not missed. The request
    // arrives on the hardware's notification thread; requestReset() copes with that by working on
    // atomics.
    list.setResetRequest([](void* self) { static_cast<CoreAudioDriver*>(self)->requestReset(); }, this);
    if (deviceCount_ > 0) closeDevices();
    if (!list.refreshIfStale()) {
        if (info) std::snprintf(info->errorMessage, sizeof info->errorMessage, "%s",
                                "Unable to create CoreAudio Device List");
        return kBsioNotPresent;
    }
    CADeviceRecord record;
    if (!list.findSelected(&record)) return kBsioNotPresent;

    cineWave_ = false;
    // Decided by the short name's first five characters, opening parenthesis included. The flag
    // turns on the sample rewriting and channel reordering in the transfers, and the longer waits
    // here and in fitUsb().
    miFamily_ = std::strncmp(record.shortName, "MI4 (", 5) == 0 || std::strncmp(record.shortName, "MI2 (", 5) == 0;

    devices_[0] = std::make_unique<CADevice>(this, record.deviceID);
    deviceCount_ = 1;  // the listener finds the device while it is set up
    if (!devices_[0]->setUp()) {
        devices_[0]->detach();
        devices_[0].reset();
        deviceCount_ = 0;
        if (info) std::snprintf(info->errorMessage, sizeof info->errorMessage, "%s",
                                "BSIO cannot detect hardware properties.");
        return kBsioHWMalfunction;
    }

    if (devices_[0]->side(false).channels() == 0) {
        // An input-only device: look for its sibling with outputs (same maker, same name stem).
        size_t stem = std::strlen(record.shortName);
        // The stem ends at the last parenthesis, so the numbering does not count: "Desk (2)" has
        // the stem "Desk " of 5 characters and matches "Desk (1)". A name without a parenthesis
        // must match in full.
        if (const char* paren = std::strrchr(record.shortName, '(')) stem = static_cast<size_t>(paren - record.shortName);
        if (std::strncmp(record.shortName, "CineWave", 8) == 0) {
            stem = 8;
            cineWave_ = true;
        }
        for (const CADeviceRecord& other : list.records()) {
            if (other.deviceID == record.deviceID || std::strcmp(other.maker, record.maker) != 0 ||
                std::strncmp(other.shortName, record.shortName, stem) != 0)
                continue;
            devices_[1] = std::make_unique<CADevice>(this, other.deviceID);
            deviceCount_ = 2;
            // The first candidate that sets up and has outputs is kept. Others are detached and
            // the count goes back to 1 before the next try; if none fits, the driver runs with the
            // input device alone.
            if (devices_[1]->setUp() && devices_[1]->side(false).channels() > 0) break;
            devices_[1]->detach();
            devices_[1].reset();
            deviceCount_ = 1;
        }
    }

    blockSize_ = inputBlockSize_ = outputBlockSize_ = 256;
    inputOverride_.store(0);
    outputOverride_.store(0);
    sampleRate_ = devices_[0]->currentRate().value_or(44100.0);
    timeInfo_ = {};
    blockPeriod_ = 0;
    usbMemory_ = {};
    callbacks_.store(nullptr, std::memory_order_release);
    currentHalf_.store(0);
    started_.store(false);
    resetSent_.store(false);
    // One device calls the host straight from its I/O procedure. Two devices have separate
    // callbacks, so their blocks are queued by the last device and the host is called from the
    // driver thread.
    directMode_.store(deviceCount_ == 1);
    pendingFlags_.store(0);
    skip_.store(0);
    readCount_.store(0);
    writeCount_.store(0);
    slots_[0] = slots_[1] = {};

    if (info) {
        info->bsioVersion = 2;
        info->driverVersion = 1;
        std::snprintf(info->name, sizeof info->name, "%.31s", devices_[0]->name());
        std::snprintf(info->errorMessage, sizeof info->errorMessage, "%s", "No BSIO Driver Error");
    }
    if (miFamily_) waitMs(500);
    return kBsioOK;
}

BsioError CoreAudioDriver::exit() {
    closeDevices();
    return kBsioOK;
}

// --- Channels, latencies, block sizes ----------------------------------------------------------

BsioError CoreAudioDriver::getChannels(int32_t* inputs, int32_t* outputs) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    int32_t in = 0, out = 0;
    for (int32_t i = 0; i < deviceCount_; ++i) {
        in += devices_[i]->side(true).channels();
        out += devices_[i]->side(false).channels();
    }
    if (inputs) *inputs = in;
    if (outputs) *outputs = out;
    return kBsioOK;
}

// Each side adds the device's latency, its safety offset and one block, plus a second block in
// queue mode. With latency 20, offset 30 and 256 frames that is 306 in direct mode and 562 in
// queue mode. Inputs are taken from the first device, outputs from the last.
BsioError CoreAudioDriver::getLatencies(int32_t* input, int32_t* output) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    const CADeviceSide& in = devices_[0]->side(true);
    const CADeviceSide& out = lastDevice()->side(false);
    const int32_t extra = directMode() ? 0 : blockSize_;
    int32_t inLatency = in.latency() + in.safetyOffset() + blockSize_ + extra;
    int32_t outLatency = out.latency() + out.safetyOffset() + blockSize_ + extra;
    if (deviceCount_ > 1) {
        // Zero means nothing has been measured, so the computed figure stands. measureLatency()
        // stores the input value from the running callbacks and then asks the host to resync.
        if (int32_t o = inputOverride_.load(std::memory_order_relaxed)) inLatency = o;
        if (int32_t o = outputOverride_.load(std::memory_order_relaxed)) outLatency = o;
    }
    if (input) *input = inLatency;
    if (output) *output = outLatency;
    return kBsioOK;
}

// Intersects the driver's own limits with those of the open devices. Limits of 64 to 4096 on one
// device and 128 to 1024 on the other leave at most 128 to 1024.
BsioError CoreAudioDriver::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred,
                                         int32_t* granularity) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    int32_t low = kBuiltInMinBlock, high = kBuiltInMaxBlock;
    for (int32_t i = 0; i < deviceCount_; ++i) {
        int32_t mn = 0, mx = 0;
        devices_[i]->blockLimits(&mn, &mx);
        low = std::max(low, mn);
        high = std::min(high, mx);
    }
    int32_t p = gPreferredBlock.load(std::memory_order_relaxed);
    if (p > high) p = high;
    // Checked after the upper bound, so the minimum wins if the devices' ranges do not overlap.
    // The result is stored back and becomes the preference from here on.
    if (p < low) p = low;
    gPreferredBlock.store(p, std::memory_order_relaxed);
    if (minimum) *minimum = low;
    if (maximum) *maximum = high;
    if (preferred) *preferred = p;
    if (granularity) *granularity = 0;
    return kBsioOK;
}

// Numbers the channels of the devices in a row. If the first device has 2 inputs and the second 8,
// input 5 becomes channel 5 - 2 = 3 of the second. A negative number would match the first device,
// so callers must reject it beforehand. On false, the outputs are left untouched.
bool CoreAudioDriver::mapChannel(bool isInput, int32_t channel, CADevice** device, int32_t* local) const {
    for (int32_t i = 0; i < deviceCount_; ++i) {
        const int32_t n = devices_[i]->side(isInput).channels();
        if (channel < n) {
            *device = devices_[i].get();
            *local = channel;
            return true;
        }
        channel -= n;
    }
    return false;
}

BsioError CoreAudioDriver::getChannelInfo(BsioChannelInfo* info) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    if (!info || info->channel < 0) return kBsioInvalidParameter;
    CADevice* device = nullptr;
    int32_t local = 0;
    if (!mapChannel(info->isInput != 0, info->channel, &device, &local)) return kBsioInvalidParameter;
    return device->channelInfo(info, local);
}

// --- Sample rates and clock sources ------------------------------------------------------------

BsioError CoreAudioDriver::canSampleRate(double rate) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    return devices_[0]->canRate(rate) ? kBsioOK : kBsioNoClock;
}

BsioError CoreAudioDriver::getSampleRate(double* rate) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    if (rate) *rate = sampleRate_;
    return kBsioOK;
}

BsioError CoreAudioDriver::setSampleRate(double rate) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    // Ends here without asking the devices or notifying the host, so a host may repeat its rate
    // freely, even from within its own rate callback.
    if (rate == sampleRate_) return kBsioOK;
    // A device whose clock is not the program's (a JACK server runs at its own rate) cannot
    // take the rate: the rate in use stays its, so the host never runs at one it does not.
    for (int32_t i = 0; i < deviceCount_; ++i)
        if (!devices_[i]->canRate(rate)) return kBsioNoClock;
    // Both answers are gathered before takeRate(), while the devices still hold the old rate to
    // compare with.
    bool usb = false, crosses = false;
    for (int32_t i = 0; i < deviceCount_; ++i) {
        usb = usb || devices_[i]->isUSB();
        crosses = crosses || devices_[i]->crosses64k(rate);
    }
    // USB formats are set inside start(), so a running USB device takes the new rate by a stop and
    // start.
    const bool restart = usb && started();
    if (restart) stop();
    for (int32_t i = 0; i < deviceCount_; ++i) devices_[i]->takeRate(rate);
    sampleRate_ = rate;
    // Reported with the next block: fillTimeInfo() adds the pending flags to that block's and
    // clears them. OR-ing keeps a clock source change that is still waiting.
    pendingFlags_.fetch_or(kBsioSampleRateChanged, std::memory_order_relaxed);
    if (const BsioCallbacks* callbacks = callbacks_.load(std::memory_order_acquire);
        callbacks && callbacks->sampleRateDidChange)
        callbacks->sampleRateDidChange(rate);
    // Must precede start(), since the new driver thread reads the period once, as it begins to
    // run.
    blockPeriod_ = periodOf(blockSize_, rate);
    if (restart) {
        start();
        sendMessage(kBsioResyncRequest);
    }
    // Comes after the restart because start() clears resetSent_; sent earlier, the same change
    // could lead to a second request.
    if (crosses) requestReset();
    return kBsioOK;
}

BsioError CoreAudioDriver::getClockSources(BsioClockSource* sources, int32_t* count) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    if (!sources || !count || *count < 1) return kBsioInvalidParameter;
    // A device that cannot list its clocks is shown with a single current source named "Internal",
    // so the host has an entry to display.
    if (devices_[0]->clockSources(sources, count) != kBsioOK) {
        sources[0] = {};
        sources[0].index = 0;
        sources[0].associatedChannel = -1;
        sources[0].associatedGroup = -1;
        sources[0].isCurrentSource = 1;
        std::snprintf(sources[0].name, sizeof sources[0].name, "%s", "Internal");
        *count = 1;
    }
    return kBsioOK;
}

BsioError CoreAudioDriver::setClockSource(int32_t source) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    if (devices_[0]->selectClockSource(source) != kBsioOK) return kBsioNotPresent;
    pendingFlags_.fetch_or(kBsioClockSourceChanged, std::memory_order_relaxed);
    return kBsioOK;
}

BsioError CoreAudioDriver::getSamplePosition(BsioWide* position, BsioWide* systemTime) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    if (position) *position = bsioWideFromU64(lastPosition_.load(std::memory_order_acquire));
    if (systemTime) *systemTime = bsioWideFromU64(lastSystemTime_.load(std::memory_order_acquire));
    return kBsioOK;
}

// --- Buffers -----------------------------------------------------------------------------------

BsioError CoreAudioDriver::createBuffers(BsioBufferInfo* infos, int32_t count, int32_t blockSize,
                                         const BsioCallbacks* callbacks) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    if (blockSize < kBuiltInMinBlock || blockSize > kBuiltInMaxBlock) return kBsioInvalidParameter;
    if (count < 0 || (count > 0 && !infos)) return kBsioInvalidParameter;
    blockSize_ = inputBlockSize_ = outputBlockSize_ = blockSize;
    int32_t inputs = 0, outputs = 0;
    getChannels(&inputs, &outputs);
    if (inputs == 0 && outputs == 0) return kBsioNotPresent;
    // The whole request is checked before a device is touched. The kCAMaxChannels bound matches
    // the size of the channel maps, and the total guarantees that mapChannel() below finds a
    // device.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t channel = infos[k].channelNum;
        const int32_t total = infos[k].isInput ? inputs : outputs;
        if (channel < 0 || channel >= kCAMaxChannels || channel >= total) return kBsioInvalidParameter;
    }
    for (int32_t i = 0; i < deviceCount_; ++i)
        if (!devices_[i]->setBlockSize(blockSize)) return kBsioInvalidParameter;
    for (int32_t k = 0; k < count; ++k) {
        CADevice* device = nullptr;
        int32_t local = 0;
        mapChannel(infos[k].isInput != 0, infos[k].channelNum, &device, &local);
        // A failed allocation releases the buffers already made in this call, so the host gets
        // either the full set or none.
        if (!device->createChannelBuffer(infos[k].isInput != 0, local, infos[k].buffers)) {
            disposeBuffers();
            return kBsioNoMemory;
        }
    }
    blockPeriod_ = periodOf(blockSize, sampleRate_);
    if (callbacks) {
        // The driver keeps its own copy, so the host's structure need not outlive the call. The
        // pointer is published with release order after the copy is complete, since other threads
        // read through it.
        callbackCopy_ = *callbacks;
        callbacks_.store(&callbackCopy_, std::memory_order_release);
    } else {
        callbacks_.store(nullptr, std::memory_order_release);
    }
    // Has to follow the publishing of callbacks_, as sendMessage() goes through that pointer. An
    // answer of 0 leaves the time info as it was.
    if (sendMessage(kBsioSupportsTimeInfo) != 0) {
        timeInfo_ = {};
        timeInfo_.timeInfo.speed = 1.0;
        timeInfo_.timeInfo.sampleRate = sampleRate_;
        timeInfo_.timeInfo.flags = kBsioSystemTimeValid | kBsioSamplePositionValid | kBsioSampleRateValid;
        timeInfo_.timeCode.speed = 1.0;
        timeInfo_.timeCode.flags = kBsioTcValid | kBsioTcRunning;
    }
    return kBsioOK;
}

BsioError CoreAudioDriver::disposeBuffers() {
    if (deviceCount_ == 0) return kBsioNotPresent;
    // The I/O procedure reads and writes the channel halves, so they may be freed only once the
    // callbacks have stopped.
    if (started() && stop() != kBsioOK) return kBsioNotPresent;
    for (int32_t i = 0; i < deviceCount_; ++i) devices_[i]->freeChannelBuffers();
    callbacks_.store(nullptr, std::memory_order_release);
    return kBsioOK;
}

// --- start and stop ----------------------------------------------------------------------------

BsioError CoreAudioDriver::fitUsb(double rate, bool oneChannel) {
    bool anyUsb = false;
    UsbMemory fit;
    bool found = false;
    for (const auto& pair : kUsbPairs) {
        uint64_t total = 0;
        int32_t activeIn = 0, activeOut = 0;
        for (int32_t i = 0; i < deviceCount_; ++i) {
            if (!devices_[i]->isUSB()) continue;
            anyUsb = true;
            total += devices_[i]->usbBandwidth(rate, static_cast<uint32_t>(pair[0]), static_cast<uint32_t>(pair[1]),
                                               oneChannel);
            activeIn += devices_[i]->activeInputs();
            activeOut += devices_[i]->activeOutputs();
        }
        if (total <= kUsbBandwidthBudget) {
            fit = {rate, oneChannel, pair[0], pair[1], activeIn, activeOut};
            found = true;
            break;
        }
    }
    if (!found) return kBsioHWMalfunction;
    // Formats are reapplied only if the rate, the one-channel choice, the bit depths or the active
    // channel counts differ from last time; an unchanged restart skips the waits.
    if (fit == usbMemory_) return kBsioOK;
    if (anyUsb) {
        if (miFamily_) waitMs(500);
        if (rate >= 64000.0) {
            // The hardware must pass through a low rate before it may cross 64 kHz.
            for (int32_t i = 0; i < deviceCount_; ++i)
                if (devices_[i]->isUSB()) devices_[i]->applyFormats(44100.0, 16, 16, true, false);
            waitMs(150);
        }
    }
    for (int32_t i = 0; i < deviceCount_; ++i)
        if (devices_[i]->isUSB())
            devices_[i]->applyFormats(rate, static_cast<uint32_t>(fit.inputBits), static_cast<uint32_t>(fit.outputBits),
                                      oneChannel, true);
    usbMemory_ = fit;
    if (anyUsb) waitMs(150);
    return kBsioOK;
}

// Tries the normal layout first and the one-channel layout only if no bit-depth pair fits. Devices
// not on USB get their format either way, and the devices are refreshed even on failure; the USB
// result is what start() checks.
BsioError CoreAudioDriver::applySampleRateAtStart(double rate) {
    BsioError result = fitUsb(rate, false);
    if (result != kBsioOK) result = fitUsb(rate, true);
    for (int32_t i = 0; i < deviceCount_; ++i)
        if (!devices_[i]->isUSB()) devices_[i]->applyFormats(rate, 0, 0, false, true);
    for (int32_t i = 0; i < deviceCount_; ++i) devices_[i]->refreshAfterFormat();
    return result;
}

// The wake pointer is cleared first so that a hand-off no longer picks up the thread.
// requestStop() also wakes it, because a thread waiting for blocks would otherwise never see the
// request; it is destroyed after it has exited.
void CoreAudioDriver::stopDriverThread() {
    threadForWake_.store(nullptr, std::memory_order_release);
    if (!thread_) return;
    thread_->requestStop();
    thread_->waitForExit();
    thread_.reset();
}

BsioError CoreAudioDriver::start() {
    if (deviceCount_ == 0 || !hasCallbacks()) return kBsioNotPresent;
    if (started()) return kBsioOK;
    // Format changes can trigger notifications that end in requestReset(). With the flag already
    // set, those are swallowed until the formats are in place.
    resetSent_.store(true);  // no reset requests while the formats change
    const BsioError applied = applySampleRateAtStart(sampleRate_);
    resetSent_.store(false);
    if (applied != kBsioOK) return applied;

    // The counts and slots are cleared while no driver thread and no callback runs, so both sides
    // of the queue begin at block 0 and half 0.
    skip_.store(0);
    readCount_.store(0);
    writeCount_.store(0);
    slots_[0] = slots_[1] = {};
    // Created in direct mode too, where it just waits: a direct hand-off returns before the wake.
    thread_ = std::make_unique<DriverThread>(this);
    thread_->start(nullptr, "FThread");
    threadForWake_.store(thread_.get(), std::memory_order_release);

    currentHalf_.store(0);
    lastPosition_.store(0);
    lastSystemTime_.store(0);
    timeInfo_.timeInfo.samplePosition = {};
    started_.store(false);

    // The last device starts first. If one fails, the loop above it stops those already running,
    // and the thread goes after them, so a failed start leaves nothing behind.
    for (int32_t i = deviceCount_ - 1; i >= 0; --i) {
        waitMs(5);
        if (!devices_[i]->startCallback()) {
            for (int32_t j = i + 1; j < deviceCount_; ++j) devices_[j]->stopCallback();
            stopDriverThread();
            return kBsioNotPresent;
        }
    }
    // Set once the devices run. Until then handOffBlock() returns at once, so early blocks never
    // reach the host.
    started_.store(true, std::memory_order_release);
    return kBsioOK;
}

BsioError CoreAudioDriver::stop() {
    if (deviceCount_ == 0) return kBsioNotPresent;
    if (!started()) return kBsioOK;
    if (devices_[0]->isUSB()) waitMs(100);
    // Callbacks end before the thread does, because a block handed off in queue mode wakes that
    // thread.
    for (int32_t i = 0; i < deviceCount_; ++i) devices_[i]->stopCallback();
    started_.store(false, std::memory_order_release);
    stopDriverThread();
    return kBsioOK;
}

// --- The rest ----------------------------------------------------------------------------------

BsioError CoreAudioDriver::controlPanel() { return kBsioNotPresent; }

BsioError CoreAudioDriver::future(int32_t selector, void* parameter) {
    if (deviceCount_ == 0) return kBsioNotPresent;
    switch (selector) {
    case kBsioCanTimeInfo:
        return kBsioSuccess;
    case kBsioBlockDeviceFrame:
        if (!parameter) return kBsioNotPresent;
        *static_cast<uint64_t*>(parameter) = lastDeviceFrame_.load(std::memory_order_acquire);
        return kBsioSuccess;
    // Succeeds only if each open device reports a nonzero value; one failed query or zero is
    // enough to refuse.
    case kBsioBlocksOnRequest:
        for (int32_t i = 0; i < deviceCount_; ++i) {
            uint32_t onRequest = 0;
            uint32_t size = sizeof onRequest;
            if (!devices_[i] ||
                audio::deviceGetProperty(devices_[i]->deviceID(), 0, false, audio::kDeviceCyclesOnRequest, &size,
                                         &onRequest) != audio::kNoError ||
                onRequest == 0)
                return kBsioNotPresent;
        }
        return kBsioSuccess;
    case kBuiltInSelectQueueMode:
        // Only a single device may choose: with two, init() has set queue mode and it stays. The
        // parameter points to one byte, where nonzero selects queue mode and 0 direct mode.
        if (deviceCount_ != 1 || !parameter) return kBsioNotPresent;
        directMode_.store(*static_cast<const uint8_t*>(parameter) == 0, std::memory_order_relaxed);
        return kBsioSuccess;
    default:
        return kBsioNotPresent;
    }
}

BsioError CoreAudioDriver::outputReady() { return deviceCount_ == 0 ? kBsioNotPresent : kBsioOK; }

} // namespace lumetra
