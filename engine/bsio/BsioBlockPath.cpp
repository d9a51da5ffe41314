// The per-block path: what happens each time the driver hands over one half of its double
// buffers. Runs on the driver's real-time thread: no allocation, no lock, no wait.

#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "foundation/object/RealTimeGuard.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace lumetra {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;

// Denormal samples and filter states stall the processor: the block path flushes them to
// zero (FTZ and DAZ) on whatever thread the driver calls it, and restores the thread's
// setting afterwards.
class FlushDenormals {
public:
#if defined(__SSE__)
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~FlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};
} // namespace

void BsioHost::publishBlockTime(double time, double position)
{
    const uint32_t s = blockSequence_.load(kRelaxed);
    blockSequence_.store(s + 1, kRelaxed);
    std::atomic_thread_fence(std::memory_order_release);
    blockTime_.store(time, kRelaxed);
    blockPosition_.store(position, kRelaxed);
    blockSequence_.store(s + 2, std::memory_order_release);
}

void BsioHost::readBlockTime(double* time, double* position) const
{
    for (;;) {
        const uint32_t s1 = blockSequence_.load(std::memory_order_acquire);
        if (s1 & 1)
            continue;
        const double t = blockTime_.load(kRelaxed);
        const double p = blockPosition_.load(kRelaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (blockSequence_.load(kRelaxed) == s1) {
            *time = t;
            *position = p;
            return;
        }
    }
}

double BsioHost::blockHostTime() const
{
    double t, p;
    readBlockTime(&t, &p);
    return t;
}

double BsioHost::blockPosition() const
{
    double t, p;
    readBlockTime(&t, &p);
    return p;
}

void BsioHost::setSyncPoint(double hostTime, double songPosition)
{
    double t, p;
    readBlockTime(&t, &p);
    const double devicePosition = p + (hostTime - t) * sampleRate() * 1e-9;
    syncPoint_.update([&](SyncPoint& point) {
        point.time = hostTime;
        point.devicePosition = devicePosition;
        point.songPosition = songPosition;
    });
}

bool BsioHost::blockDeviceFrame(uint64_t* frame)
{
    return driverFuture(kBsioBlockDeviceFrame, frame) == kBsioSuccess;
}

double BsioHost::hostTimeToSamples(double hostTime) const
{
    double t, p;
    readBlockTime(&t, &p);
    const double d = hostTime - t;
    if (channelPool_ && channelPool_->running()) {
        const SyncPoint sync = syncPoint_.read();
        return sync.songPosition + (p + d * sampleRate() * 1e-9 - sync.devicePosition);
    }
    const double poolPosition = channelPool_ ? channelPool_->position() : 0.0;
    double startTime = 0;
    if (busEngine_ && busEngine_->pendingStart(&startTime))
        return poolPosition + (hostTime - startTime) * sampleRate() * 1e-9;
    return poolPosition + d * sampleRate() * 1e-9;
}

void BsioHost::bufferSwitch(int32_t half, int32_t directProcess)
{
    RealTimeSection realTime;
    FlushDenormals flush;
    updateTimeInfo();
    processBlock(half, directProcess);
}

BsioTime* BsioHost::bufferSwitchTimeInfo(BsioTime* time, int32_t half, int32_t directProcess)
{
    RealTimeSection realTime;
    FlushDenormals flush;
    if (time) {
        publishBlockTime(bsioWideToDouble(time->timeInfo.systemTime), bsioWideToDouble(time->timeInfo.samplePosition));
        clockSpeed_.store((time->timeInfo.flags & kBsioSpeedValid) ? time->timeInfo.speed : 0.0, kRelaxed);
    }
    timeOnLine_ = time && (time->timeInfo.flags & kBsioSystemTimeOnLine) != 0;
    processBlock(half, directProcess);
    BsioTimeCodeReader* reader = timeCodeReader_.load(std::memory_order_acquire);
    if (time && reader && reader->reading())
        reader->takeTimeCode(&time->timeCode);
    return time;
}

void BsioHost::updateTimeInfo()
{
    BsioWide position, systemTime;
    timeOnLine_ = false;
    if (driver_ && driver_->getSamplePosition &&
        driver_->getSamplePosition(driver_->context, &position, &systemTime) == kBsioOK)
        publishBlockTime(bsioWideToDouble(systemTime), bsioWideToDouble(position));
    else
        publishBlockTime(0, 0);
}

void BsioHost::processBlock(int32_t half, int32_t directProcess)
{
    if (!started())
        return;
    const uint32_t h = half != 0 ? 1 : 0;
    int32_t p = directProcess;

    // The first block after a rate change: the driver's latencies at the new rate.
    if (latencyRereadPending_.exchange(false, std::memory_order_acq_rel))
        readLatencies();

    // 1. Buffer copy mode: last block's private outputs reach the driver now.
    if (p != 0 && bufferCopyMode_.load(kRelaxed)) {
        if (latencyUpdatePending_.load(kRelaxed)) {
            if (reportedOutputLatency_.load(kRelaxed) == 0)
                readLatencies();
            outputLatency_.store(int32_t(reportedOutputLatency_.load(kRelaxed)) + blockSize_ * subBlocks_, kRelaxed);
            latencyUpdatePending_.store(false, kRelaxed);
        }
        for (int32_t i = 0; i < activeOutputs_; ++i) {
            BsioChannelRecord& r = outputs_[i];
            if (r.driverBuffers[h] && r.outputBuffer)
                std::memcpy(r.driverBuffers[h], r.outputBuffer, size_t(blockFrames_) * size_t(r.containerBytes()));
        }
        p = 0;
        outputsCopied_ = true;
    } else {
        outputsCopied_ = false;
    }

    // 2.
    currentHalf_ = h;
    directProcess_ = p == 1;
    subBlockIndex_ = 0;

    // 3. The tracker learns from the first block after a start: fed from a zero origin,
    // a real clock's first gap would be taken for the period and mislearnt.
    double time, position;
    readBlockTime(&time, &position);
    if (timeSmoothing_.load(kRelaxed)) {
        // A time on the device's clock line is taken as it is: the tracker, which takes one
        // period a block, bent it after a stall (frames a period early, then late) by
        // milliseconds for a second, and MIDI stamped on that line went off its frames.
        if (firstBlock_.load(kRelaxed) || timeOnLine_) {
            timeSmoother_.reset(time);
        } else {
            time = timeSmoother_.feed(time);
            publishBlockTime(time, position);
        }
    }

    // 4. The first block after a start takes the references. It counts as following a
    // block one block earlier, so that it is not reported as a jump.
    if (firstBlock_.load(kRelaxed)) {
        firstBlock_.store(false, kRelaxed);
        blockCounter_.store(blockFrames_ ? uint32_t(uint64_t(position) / blockFrames_) : 0, kRelaxed);
        previousPosition_ = position - double(blockFrames_);
    }

    // 5. Only a step backwards is a jump; a dropped block moves forward and is not reported.
    if (position != previousPosition_ + double(blockFrames_) && position < previousPosition_) {
        resyncPending_ = channelPool_ && channelPool_->running();
        engineRaisePendingReport();
        engineErrorFlags().raise(kEngineErrorPositionJump);
    }
    // The sync point follows the jump. Should the application be writing a new one this
    // instant, the correction is made on the next block instead: the device and song
    // positions advance together, so it comes out the same.
    if (resyncPending_) {
        const double songAhead = channelPool_->position() + double(blockFrames_);
        resyncPending_ = !syncPoint_.tryUpdate(
            [&](SyncPoint& point) { point.devicePosition = position - (songAhead - point.songPosition); });
    }

    // 6. Silence both halves during the first eighth of a second after a start.
    if (samplesSinceStart_.load(kRelaxed) < uint32_t(wholeSampleRate() / 8))
        clearOutputs();

    // 7., 8.
    samplesSinceStart_.fetch_add(blockFrames_, std::memory_order_release);
    previousPosition_ = position;

    if (clearRequested_.exchange(false, std::memory_order_acq_rel))
        clearOutputs();

    // 9.
    copyInputs();
    runSkarnInput();

    // 10.
    if (busEngine_) {
        busEngine_->renderBlock(p != 0);
    } else {
        clearOutputs();
        renderWithoutEngine();
    }
    runSkarnOutput();

    // 11.
    blockCounter_.fetch_add(1, kRelaxed);
}

void BsioHost::clearOutputs()
{
    for (int32_t i = 0; i < activeOutputs_; ++i) {
        BsioChannelRecord& r = outputs_[i];
        const size_t bytes = size_t(blockFrames_) * size_t(r.containerBytes());
        for (int32_t k = 0; k < 2; ++k)
            if (r.driverBuffers[k])
                std::memset(r.driverBuffers[k], 0, bytes);
    }
}

void BsioHost::requestClearOutputs()
{
    if (started())
        clearRequested_.store(true, std::memory_order_release);
    else
        clearOutputs();
}

void BsioHost::copyInputs()
{
    if (!inputsOpen())
        return;
    const uint32_t h = currentHalf_;
    for (int32_t i = 0; i < activeInputs_; ++i) {
        BsioChannelRecord& r = inputs_[i];
        if (r.driverBuffers[h] && r.inputCopies[h])
            std::memcpy(r.inputCopies[h], r.driverBuffers[h], size_t(blockFrames_) * size_t(r.containerBytes()));
        r.converted[h] = 0;
    }
}

namespace {

constexpr double kFloatScale = 2147483648.0;

// A float link channel's big- or little-endian words as host-order 32-bit integers, and back.
void floatsToWords(const uint8_t* bytes, int32_t* words, int32_t frames, bool littleEndian)
{
    for (int32_t i = 0; i < frames; ++i) {
        uint32_t raw = 0;
        std::memcpy(&raw, bytes + 4 * size_t(i), 4);
        if (littleEndian != (std::endian::native == std::endian::little))
            raw = __builtin_bswap32(raw);
        float f = 0;
        std::memcpy(&f, &raw, 4);
        const double scaled = std::nearbyint(double(f) * kFloatScale);
        words[i] = scaled >= kFloatScale ? INT32_MAX : scaled < -kFloatScale ? INT32_MIN : int32_t(scaled);
    }
}

void wordsToFloats(const int32_t* words, uint8_t* bytes, int32_t frames, bool littleEndian)
{
    for (int32_t i = 0; i < frames; ++i) {
        const auto f = float(double(words[i]) / kFloatScale);
        uint32_t raw = 0;
        std::memcpy(&raw, &f, 4);
        if (littleEndian != (std::endian::native == std::endian::little))
            raw = __builtin_bswap32(raw);
        std::memcpy(bytes + 4 * size_t(i), &raw, 4);
    }
}

constexpr bool kHostBigEndian = std::endian::native == std::endian::big;

} // namespace

void BsioHost::runSkarnInput()
{
    if (!skarnChannel_.isActive())
        return;
    const int32_t channel = skarnInput_.load(kRelaxed);
    const uint8_t* buffer = nullptr;
    const BsioChannelRecord* record = nullptr;
    if (inputsOpen()) {
        for (int32_t i = 0; i < activeInputs_; ++i)
            if (inputs_[i].channel == channel) {
                record = &inputs_[i];
                buffer = record->inputCopies[currentHalf_];
                break;
            }
    }
    double time = 0, position = 0;
    readBlockTime(&time, &position);
    const auto frames = int32_t(blockFrames_);
    if (record && buffer && record->sampleBits == 33) {
        if (frames > kSkarnMaxBlock)
            return;
        floatsToWords(buffer, skarnWords_.get(), frames, record->littleEndian);
        skarnTap_.processInput(reinterpret_cast<const uint8_t*>(skarnWords_.get()), frames, 32, 0, kHostBigEndian,
                               position, sampleRate(), inputLatency());
        return;
    }
    skarnTap_.processInput(buffer, frames, record ? record->containerBits : 0, record ? record->shift : 0,
                           record ? !record->littleEndian : false, position, sampleRate(), inputLatency());
}

void BsioHost::runSkarnOutput()
{
    if (!skarnChannel_.isActive())
        return;
    const int32_t channel = skarnOutput_.load(kRelaxed);
    uint8_t* buffer = nullptr;
    const BsioChannelRecord* record = nullptr;
    for (int32_t i = 0; i < activeOutputs_; ++i)
        if (outputs_[i].channel == channel) {
            record = &outputs_[i];
            buffer = (bufferCopyMode_.load(kRelaxed) && outputsCopied_) ? record->outputBuffer
                                                                         : static_cast<uint8_t*>(record->driverBuffers[currentHalf_]);
            break;
        }
    const double position = channelPool_ ? channelPool_->heardPosition() : 0.0;
    const bool running = channelPool_ && channelPool_->running();
    const auto frames = int32_t(blockFrames_);
    if (record && buffer && record->sampleBits == 33) {
        if (frames > kSkarnMaxBlock)
            return;
        floatsToWords(buffer, skarnWords_.get(), frames, record->littleEndian);
        skarnTap_.processOutput(reinterpret_cast<uint8_t*>(skarnWords_.get()), frames, 32, 0, kHostBigEndian, position,
                                outputLatency(), running);
        wordsToFloats(skarnWords_.get(), buffer, frames, record->littleEndian);
        return;
    }
    skarnTap_.processOutput(buffer, frames, record ? record->containerBits : 0, record ? record->shift : 0,
                            record ? !record->littleEndian : false, position, outputLatency(), running);
}

void BsioHost::renderWithoutEngine()
{
    if (outputReadySupported_ && driver_ && driver_->outputReady)
        driver_->outputReady(driver_->context);
}

int32_t BsioHost::message(int32_t selector, int32_t value, void*, double*)
{
    switch (selector) {
    case kBsioSelectorSupported:
        switch (value) {
        case kBsioEngineVersion:
        case kBsioResetRequest:
        case kBsioResyncRequest:
        case kBsioLatenciesChanged:
        case kBsioSupportsTimeInfo:
        case kBsioSupportsTimeCode:
        case 10:
        case kBsioOverload:
            return 1;
        default:
            return 0;
        }
    case kBsioEngineVersion:
        return 2;
    case kBsioResetRequest:
        resetAsked_.store(true, std::memory_order_release);
        engineErrorFlags().raise(kEngineErrorResetRequest);
        return 1;
    case kBsioResyncRequest:
        engineErrorFlags().raise(kEngineErrorResyncRequest);
        return 0;
    case kBsioLatenciesChanged:
        readLatencies();
        return 0;
    case kBsioSupportsTimeInfo:
    case kBsioSupportsTimeCode:
        return 1;
    case kBsioOverload:
        engineRaisePendingReport();
        return 1;
    default:
        return 0;
    }
}

void BsioHost::sampleRateDidChange(double) { engineErrorFlags().raise(kEngineErrorSampleRateChanged); }

void bsioBufferSwitch(int32_t half, int32_t directProcess) { bsioHost().bufferSwitch(half, directProcess); }

BsioTime* bsioBufferSwitchTimeInfo(BsioTime* time, int32_t half, int32_t directProcess)
{
    return bsioHost().bufferSwitchTimeInfo(time, half, directProcess);
}

void bsioSampleRateDidChange(double rate) { bsioHost().sampleRateDidChange(rate); }

int32_t bsioMessage(int32_t selector, int32_t value, void* message, double* opt)
{
    return bsioHost().message(selector, value, message, opt);
}

} // namespace lumetra
