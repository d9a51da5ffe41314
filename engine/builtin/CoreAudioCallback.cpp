// The real-time half of the built-in driver: the I/O procedure, the transfers between the
// hardware's interleaved buffers and the channel halves, the hand-off of each block to the
// host, and the driver thread that calls the host in queue mode.

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/builtin/CoreAudioDriver.h"
#include "engine/threads/EngineThreads.h"
#include "foundation/object/RealTimeGuard.h"
#include "foundation/threads/Atomic.h"

namespace lumetra {

using namespace audio;

namespace {

// The MI family's converters carry 24-bit words with their bytes rotated; these undo
// (input) and apply (output) the rotation on a float sample.
constexpr double kToWord = 2147483646.49999;  // the double 0x41DFFFFFFF9FFFD6
constexpr double kFromWord = 4.656612875245797e-10;

int32_t toWord(float sample) {
    const double x = static_cast<double>(sample) * kToWord;
    // Out-of-range samples clip rather than wrap.
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    if (x > 0) return static_cast<int32_t>(x + 0.5);
    if (x < 0) return static_cast<int32_t>(x - 0.5);
    return 0;
}

float fromWord(uint32_t word) { return static_cast<float>(static_cast<int32_t>(word) * kFromWord); }

// The device's measured rate against its nominal one; 0 when its stamp has none.
double speedOf(const TimeStamp& stamp) {
    return (stamp.flags & kTimeStampRateScalarValid) != 0 ? stamp.rateScalar : 0.0;
}

bool onLineOf(const TimeStamp& stamp) {
    return (stamp.flags & (kTimeStampHostTimeValid | kTimeStampHostTimeOnLine)) ==
           (kTimeStampHostTimeValid | kTimeStampHostTimeOnLine);
}

// The device's own frame time of the stamp; 0 when it has none.
uint64_t deviceFrameOf(const TimeStamp& stamp) {
    return (stamp.flags & kTimeStampSampleTimeValid) != 0 && stamp.sampleTime > 0
               ? static_cast<uint64_t>(stamp.sampleTime)
               : 0;
}

}  // namespace

float miInputRewrite(float sample) {
    const auto w = static_cast<uint32_t>(toWord(sample));
    const uint32_t b0 = w >> 24, b1 = (w >> 16) & 0xFF, b2 = (w >> 8) & 0xFF;
    return fromWord((b2 << 24) | (b0 << 16) | (b1 << 8));
}

float miOutputRewrite(float sample) {
    const auto w = static_cast<uint32_t>(toWord(sample));
    const uint32_t b0 = w >> 24, b1 = (w >> 16) & 0xFF, b2 = (w >> 8) & 0xFF;
    return fromWord((b1 << 24) | (b2 << 16) | (b0 << 8));
}

namespace {

// The channel halves hold big-endian floats, as their sample type says; the hardware's
// buffers are in host order.
inline float toChannel(float sample) {
    if constexpr (std::endian::native == std::endian::little)
        return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(sample)));
    return sample;
}
inline float fromChannel(float word) { return toChannel(word); }

// Frames a buffer of the list holds; never more than the block.
uint32_t framesIn(const Buffer& buffer, int32_t blockFrames) {
    if (buffer.numberChannels == 0 || blockFrames <= 0) return 0;
    const uint32_t held = buffer.dataByteSize / (buffer.numberChannels * sizeof(float));
    return std::min<uint32_t>(held, static_cast<uint32_t>(blockFrames));
}

// One buffer of the list against its channel buffers: `channels` channels of the buffer
// starting at list channel `first`, `map` indexed by the device's local channel.
template <bool kInput>
void moveBuffer(const Buffer& buffer, float* const* map, int32_t first, int32_t channels, int32_t blockFrames,
                bool mi) {
    auto* samples = static_cast<float*>(buffer.data);
    const uint32_t stride = buffer.numberChannels;
    const uint32_t frames = framesIn(buffer, blockFrames);
    auto move = [&](float* channel, uint32_t offset, uint32_t step, bool rewrite) {
        for (uint32_t f = 0; f < frames; ++f) {
            float& hw = samples[f * step + offset];
            if constexpr (kInput)
                channel[f] = toChannel(rewrite ? miInputRewrite(hw) : hw);
            else
                hw = rewrite ? miOutputRewrite(fromChannel(channel[f])) : fromChannel(channel[f]);
        }
    };
    if (stride % 2 == 0) {
        for (int32_t p = 0; p < (channels + 1) / 2; ++p) {
            const int32_t c = first + 2 * p;
            float* left = c < kCAMaxChannels ? map[c] : nullptr;
            float* right = c + 1 < kCAMaxChannels && 2 * p + 1 < channels ? map[c + 1] : nullptr;
            const uint32_t offset = static_cast<uint32_t>(2 * p);
            if (left && right) {
                for (uint32_t f = 0; f < frames; ++f) {
                    float* frame = samples + f * stride + offset;
                    if constexpr (kInput) {
                        left[f] = toChannel(frame[0]);
                        right[f] = toChannel(frame[1]);
                    } else {
                        frame[0] = fromChannel(left[f]);
                        frame[1] = fromChannel(right[f]);
                    }
                }
            } else if (left) {
                move(left, offset, stride, false);
            } else if (right) {
                move(right, offset + 1, stride, false);
            }
        }
    } else {
        for (int32_t k = 0; k < channels; ++k) {
            const int32_t c = first + k;
            float* channel = c < kCAMaxChannels ? map[c] : nullptr;
            if (!channel) continue;
            // The MI family's odd streams are read without stride and rewritten.
            if (mi)
                move(channel, 0, 1, true);
            else
                move(channel, static_cast<uint32_t>(k), stride, false);
        }
    }
    // A buffer shorter than the block (the device kept another size) leaves the rest of an
    // input half silent rather than stale.
    if constexpr (kInput) {
        if (frames < static_cast<uint32_t>(blockFrames))
            for (int32_t k = 0; k < channels; ++k)
                if (first + k < kCAMaxChannels && map[first + k])
                    std::fill(map[first + k] + frames, map[first + k] + blockFrames, 0.0f);
    }
}

// Walks the list against the side's stored configuration; false on a mismatch.
template <bool kInput>
bool moveList(CADevice& device, const BufferList* list, float* const* map, bool mi) {
    const BufferList* config = device.side(kInput).configuration();
    if (!config) return true;
    if (config->numberBuffers != list->numberBuffers) return false;
    const int32_t active = device.activeCount(kInput);
    int32_t offset = 0;
    for (uint32_t b = 0; b < list->numberBuffers; ++b) {
        const Buffer& buffer = list->buffers[b];
        const int32_t start = offset;
        offset += static_cast<int32_t>(buffer.numberChannels);
        if (!buffer.data) continue;
        if (buffer.numberChannels != config->buffers[b].numberChannels ||
            buffer.dataByteSize != config->buffers[b].dataByteSize)
            return false;
        const int32_t channels = std::min(static_cast<int32_t>(buffer.numberChannels), active - start);
        if (channels <= 0) continue;
        moveBuffer<kInput>(buffer, map, start, channels, device.blockFrames(), mi);
    }
    return true;
}

}  // namespace

bool CoreAudioDriver::transferInput(CADevice& device, const BufferList* list, const CAHalfRecord& half) {
    float* const* source = half.input;
    float* reordered[kCAMaxChannels];
    if (miFamily_) {
        const int32_t configured = device.side(true).configuredChannels();
        if (configured == 4 || configured == 2) {
            std::copy(std::begin(half.input), std::end(half.input), reordered);
            if (configured == 4) {
                reordered[0] = half.input[2];
                reordered[1] = half.input[3];
                reordered[2] = half.input[0];
                reordered[3] = half.input[1];
            } else {
                reordered[0] = half.input[1];
                reordered[1] = half.input[0];
            }
            source = reordered;
        }
    }
    return moveList<true>(device, list, source, miFamily_);
}

bool CoreAudioDriver::transferOutput(CADevice& device, BufferList* list, const CAHalfRecord& half) {
    return moveList<false>(device, list, half.output, miFamily_);
}

void CoreAudioDriver::silenceOutput(CADevice& device, BufferList* list) {
    const BufferList* config = device.side(false).configuration();
    if (!config || config->numberBuffers != list->numberBuffers) return;
    for (uint32_t b = 0; b < list->numberBuffers; ++b)
        if (list->buffers[b].data) std::memset(list->buffers[b].data, 0, list->buffers[b].dataByteSize);
}

Status CoreAudioDriver::ioProcedure(DeviceID, const TimeStamp* now, const BufferList* input,
                                    const TimeStamp* inputTime, BufferList* output, const TimeStamp* outputTime,
                                    void* clientData) {
    RealTimeSection realTime;
    auto* device = static_cast<CADevice*>(clientData);
    // A side the device does not run (capture not asked for) comes without a list, or with
    // one that holds no channels: inputs are read only while the engine asked for some.
    if (!device || !device->running() || (!input && !output)) return kNoError;
    if (device->activeInputs() == 0) input = nullptr;
    auto* driver = static_cast<CoreAudioDriver*>(device->driver());
    CAHalfRecord& half = device->half(driver->currentHalf());
    if (inputTime) half.inputTime = *inputTime;
    if (outputTime) half.outputTime = *outputTime;
    if (now) half.nowTime = *now;
    device->sampleCounter() += static_cast<uint64_t>(device->blockFrames());
    half.samplePosition = device->sampleCounter();

    const bool last = device == driver->lastDevice();
    if (driver->directMode()) {
        if (input && !driver->transferInput(*device, input, half)) driver->requestReset();
        if (last) driver->handOffBlock(*device, half);
        if (!output) return kNoError;
        if (driver->skip_.load(std::memory_order_acquire) >= 1)
            driver->silenceOutput(*device, output);
        else if (!driver->transferOutput(*device, output, half))
            driver->requestReset();
        return kNoError;
    }
    // With two blocks waiting, the thread is still working on this half: leave its samples
    // alone and play silence; the hand-off reports the overload.
    if (driver->queued() >= 2) {
        if (output) driver->silenceOutput(*device, output);
    } else {
        if (input && !driver->transferInput(*device, input, half)) driver->requestReset();
        if (output && driver->skip_.load(std::memory_order_acquire) >= 1)
            driver->silenceOutput(*device, output);
        else if (output && !driver->transferOutput(*device, output, half))
            driver->requestReset();
    }
    if (last) driver->handOffBlock(*device, half);
    return kNoError;
}

void CoreAudioDriver::fillTimeInfo(uint64_t hostTime, uint64_t samplePosition, double speed, uint64_t deviceFrame,
                                   bool onLine) {
    // Host time is nanoseconds already.
    BsioTimeInfo& t = timeInfo_.timeInfo;
    t.systemTime = bsioWideFromU64(hostTime);
    t.samplePosition = bsioWideFromU64(samplePosition);
    // A device that measures its rate says so; any other runs at the nominal one.
    const bool measured = speed > 0 && std::isfinite(speed);
    t.flags = kBsioSystemTimeValid | kBsioSamplePositionValid | kBsioSampleRateValid |
              (measured ? kBsioSpeedValid : 0u) | (onLine ? kBsioSystemTimeOnLine : 0u) | pendingFlags_.exchange(0, std::memory_order_relaxed);
    t.speed = measured ? speed : 1.0;
    t.sampleRate = sampleRate_;
    timeInfo_.timeCode.speed = 1.0;
    timeInfo_.timeCode.timeCodeSamples = {};
    timeInfo_.timeCode.flags = kBsioTcOnspeed;
    lastPosition_.store(samplePosition, std::memory_order_release);
    lastSystemTime_.store(hostTime, std::memory_order_release);
    lastDeviceFrame_.store(deviceFrame, std::memory_order_release);
}

void CoreAudioDriver::callHost(int32_t half) {
    const BsioCallbacks* callbacks = callbacks_.load(std::memory_order_acquire);
    if (callbacks && callbacks->bufferSwitchTimeInfo) callbacks->bufferSwitchTimeInfo(&timeInfo_, half, 1);
}

void CoreAudioDriver::handOffBlock(CADevice& device, const CAHalfRecord& half) {
    if (!started() || &device != lastDevice()) return;
    measureLatency();
    if (directMode()) {
        if (queued() == 0) {
            const int32_t h = currentHalf();
            fillTimeInfo(half.nowTime.hostTime, half.samplePosition, speedOf(half.nowTime), deviceFrameOf(half.nowTime),
                         onLineOf(half.nowTime));
            callHost(h);
            currentHalf_.store(h ^ 1, std::memory_order_relaxed);
        }
        return;
    }
    const int32_t written = writeCount_.load(std::memory_order_relaxed);
    if (written - readCount_.load(std::memory_order_acquire) < 2) {
        slots_[written & 1] = {half.nowTime.hostTime, half.samplePosition, speedOf(half.nowTime),
                                deviceFrameOf(half.nowTime), onLineOf(half.nowTime)};
        writeCount_.store(written + 1, std::memory_order_release);
        currentHalf_.store((written + 1) & 1, std::memory_order_relaxed);
        if (DriverThread* thread = threadForWake_.load(std::memory_order_acquire)) thread->wake();
        return;
    }
    if (hasCallbacks()) sendMessage(kBsioOverload);
    overloadPressure();
}

void CoreAudioDriver::overloadPressure() {
    const int32_t before = atomicAdd(skip_, 256);
    if (before > 512) atomicAdd(skip_, -192);
    if (skip_.load(std::memory_order_acquire) > 1024) {
        if (DriverThread* thread = threadForWake_.load(std::memory_order_acquire)) thread->requestStop();
        requestReset();
    }
}

void CoreAudioDriver::measureLatency() {
    if (deviceCount_ != 2 || currentHalf() != 1) return;
    CADevice& first = *devices_[0];
    CADevice& last = *devices_[1];
    if (last.side(false).configuredChannels() <= 0) return;
    const auto position = static_cast<int64_t>(last.half(1).samplePosition);
    const auto rate = static_cast<int64_t>(sampleRate_);
    if (position < rate || position > rate + 3 * int64_t{blockSize_}) return;
    const auto h1 = static_cast<int64_t>(last.half(1).outputTime.hostTime);
    const auto h0 = static_cast<int64_t>(last.half(0).outputTime.hostTime);
    const auto i1 = static_cast<int64_t>(first.half(1).inputTime.hostTime);
    if (h1 == h0) return;  // no clock to measure with
    inputOverride_.store(static_cast<int32_t>((h1 - i1) * blockSize_ / (h1 - h0)), std::memory_order_relaxed);
    sendMessage(kBsioResyncRequest);
}

// --- The driver thread -------------------------------------------------------------------------

DriverThread::DriverThread(CoreAudioDriver* driver) : driver_(driver) { setPriority(2); }

DriverThread::~DriverThread() = default;

void DriverThread::requestStop() {
    stopRequested_.store(true, std::memory_order_release);
    wakeups_.fetch_add(1, std::memory_order_release);
    wakeups_.notify_one();
}

void DriverThread::wake() {
    wakeups_.fetch_add(1, std::memory_order_release);
    wakeups_.notify_one();
}

void DriverThread::adjustPolicy(int32_t queued) {
    // The thread changes its own policy, from records prepared before the first block: a
    // policy call from the I/O procedure, or one that fills the policy table, could wait
    // on a lock.
    if (!handle_) return;
    if (queued >= 2) {
        if (!boosted_.load(std::memory_order_relaxed)) {
            boosted_.store(true, std::memory_order_relaxed);
            applyPreparedPolicy(boostPolicy_);
        }
    } else if (boosted_.load(std::memory_order_relaxed)) {
        boosted_.store(false, std::memory_order_relaxed);
        applyPreparedPolicy(restorePolicy_);
    }
}

int32_t DriverThread::run() {
    handle_ = posix::currentThread();
    if (handle_) {
        saveThreadPolicy(handle_, &savedPolicy_, sizeof savedPolicy_);
        restorePolicy_ = prepareThreadPolicy(handle_, &savedPolicy_, 0);
        const auto period = static_cast<int32_t>(1.2 * static_cast<double>(driver_->blockPeriod()));
        boostPolicy_ = prepareThreadPolicy(handle_, nullptr, period);
    }
    for (;;) {
        int32_t pending = wakeups_.load(std::memory_order_acquire);
        while (pending == 0) {
            wakeups_.wait(0, std::memory_order_acquire);
            pending = wakeups_.load(std::memory_order_acquire);
        }
        wakeups_.fetch_sub(1, std::memory_order_acq_rel);
        if (stopRequested_.load(std::memory_order_acquire)) break;
        if (!driver_->started()) continue;
        const int32_t read = driver_->readCount_.load(std::memory_order_relaxed);
        const int32_t written = driver_->writeCount_.load(std::memory_order_acquire);
        if (written == read) continue;
        // From here to the next wait this thread renders: the block path's rules hold.
        RealTimeSection realTime;
        adjustPolicy(written - read);
        const CAQueuedBlock block = driver_->slots_[read & 1];
        driver_->fillTimeInfo(block.hostTime, block.samplePosition, block.speed, block.deviceFrame, block.onLine);
        if (atomicDecrement(driver_->skip_) < 0) {
            EngineThreads& threads = engineThreads();
            const bool allowed = threads.handOffAllowed();
            threads.setHandOffAllowed(false);  // the whole render pass runs here
            driver_->callHost(read & 1);
            threads.setHandOffAllowed(allowed);
            atomicIncrement(driver_->skip_);
            if (resyncPending_) {
                resyncPending_ = false;
                driver_->sendMessage(kBsioResyncRequest);
            }
        } else {
            resyncPending_ = true;
        }
        driver_->readCount_.store(read + 1, std::memory_order_release);
    }
    if (boosted_.load(std::memory_order_relaxed)) applyPreparedPolicy(restorePolicy_);
    return static_cast<int32_t>(fourCC("BSIO"));
}

}  // namespace lumetra
