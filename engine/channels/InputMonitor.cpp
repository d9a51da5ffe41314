/*
 * Plays driver inputs through monitoring channels and holds the peaks of metered inputs. Starting
 * a channel creates its cluster once and sets its bit; from then on each block refills that
 * cluster with the current input buffer and hands it to the pool. Metering is requested per
 * channel but measured per input, so the channel flags are folded into a set of inputs that the
 * block step walks. The two halves share only the block step, and each has a count that lets a
 * block skip it when nothing is wanted.
 */
#include "engine/channels/InputMonitor.h"

#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/channels/ChannelPool.h"
#include "engine/streaming/Cluster.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

namespace lumetra {

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
} // namespace

InputMonitor::InputMonitor(ChannelPool* pool, int32_t channels) : pool_(pool)
{
    channels_.store(std::clamp(channels, 0, kMaxChannels), kRelease);
}

InputMonitor::~InputMonitor()
{
    // The clusters only ever pointed at driver buffers: nothing else is freed.
    for (auto& slot : clusters_)
        if (Cluster* c = slot.exchange(nullptr)) {
            c->readPtr = nullptr;
            Cluster::destroy(c);
        }
}

bool InputMonitor::monitored(int32_t channel) const
{
    return channel >= 0 && channel < kMaxChannels && monitored_[channel].load(kAcquire);
}

// A cluster outlives the monitoring that created it, so a non-null answer does not mean the
// channel monitors now; monitored() tells that.
Cluster* InputMonitor::monitorCluster(int32_t channel) const
{
    return channel >= 0 && channel < kMaxChannels ? clusters_[channel].load(kAcquire) : nullptr;
}

// The cluster is stored before the monitor bit is set, so a block that sees the bit also finds the
// cluster. A second start returns early and leaves the count alone; a start after a stop reuses
// the cluster.
int32_t InputMonitor::startMonitoring(int32_t channel)
{
    if (channel < 0 || channel >= kMaxChannels)
        return 0;
    if (monitored_[channel].load())
        return 1;
    if (!clusters_[channel].load()) {
        Cluster* c = Cluster::create(kClusterBufferless, 0, nullptr);
        if (!c) {
            engineErrorFlags().raise(kEngineErrorOutOfMemory);
            return 0;
        }
        BsioHost& host = bsioHost();
        // Its block played, the chain ends in silence as every chain does. Linked to itself, a
        // block that does not point it again (no input buffer while the inputs are closed, or the
        // monitor's bit already off while the channel still monitors) went round it forever.
        c->next = &silenceCluster();
        // Starting values only: processBlock writes the length, format, sample size and rate again
        // for each block it points at an input.
        c->framesLeft = c->length = host.blockSize();
        c->state = CLUSTER_LOADED;
        c->format = 2;
        c->bytesPerSample = 2;
        c->channels = 1;
        c->sampleRate = host.sampleRate();
        c->gainLeft = c->gainRight = 1.0f;
        c->sampleType = 1;
        c->permanent = 1;
        clusters_[channel].store(c, kRelease);
    }
    monitored_[channel].store(1, kRelease);
    monitoredCount_.fetch_add(1, kRelaxed);
    return monitoredCount_.load() > 0;
}

int32_t InputMonitor::stopMonitoring(int32_t channel)
{
    // The exchange hands back the old bit, so stopping a channel twice lowers the count once.
    if (channel >= 0 && channel < kMaxChannels && monitored_[channel].exchange(0))
        monitoredCount_.fetch_sub(1, kRelaxed);
    // Tells whether some channel still monitors, not whether this call changed anything.
    return monitoredCount_.load() > 0;
}

bool InputMonitor::setMonitorBit(int32_t channel, bool on)
{
    // Stopping reports success even when the channel was not monitored; only a failed start gives
    // false.
    return on ? startMonitoring(channel) != 0 : (stopMonitoring(channel), true);
}

bool InputMonitor::grow(int32_t count)
{
    // A negative count adds nothing, and the sum is capped: 500 channels grown by 10 become 502.
    channels_.store(std::min(kMaxChannels, channels() + std::max(count, 0)), kRelease);
    return true;
}

// Channels go from the end: with 10 channels, removing 3 stops 7, 8 and 9. Metering is cleared for
// the channels that remain as well, so it has to be switched on again afterwards. Held peaks stay.
void InputMonitor::removeChannels(int32_t n)
{
    const int32_t count = channels();
    n = std::clamp(n, 0, count);
    for (int32_t k = count - n; k < count; ++k)
        stopMonitoring(k);
    channels_.store(count - n, kRelease);
    for (auto& m : meteredChannels_)
        m.store(0, kRelaxed);
    for (auto& m : meteredInputs_)
        m.store(0, kRelaxed);
    meteredCount_.store(0, kRelease);
}

void InputMonitor::setInputMetering(int32_t channel, bool on)
{
    if (channel < 0 || channel >= kMaxChannels)
        return;
    meteredChannels_[channel].store(on ? 1 : 0, kRelease);
    rebuildMeteredInputs();
}

bool InputMonitor::inputMetering(int32_t channel) const
{
    return channel >= 0 && channel < kMaxChannels && meteredChannels_[channel].load(kAcquire);
}

bool InputMonitor::inputMetered(int32_t input) const
{
    return input >= 0 && input < kMaxInputs && meteredInputs_[input].load(kAcquire);
}

// Two channels on the same input count once: channels 0 and 1 both on input 3 give one metered
// input. The set is gathered locally first, so the flags a block reads are not all cleared and
// refilled during the scan.
void InputMonitor::rebuildMeteredInputs()
{
    bool wanted[kMaxInputs] = {};
    int32_t n = 0;
    BsioHost& host = bsioHost();
    for (int32_t k = 0; k < channels(); ++k) {
        if (!meteredChannels_[k].load())
            continue;
        const int32_t input = host.channelInput(k);
        if (input >= 0 && input < kMaxInputs && !wanted[input]) {
            wanted[input] = true;
            ++n;
        }
    }
    for (int32_t i = 0; i < kMaxInputs; ++i)
        meteredInputs_[i].store(wanted[i] ? 1 : 0, kRelaxed);
    // Stored last with release order, so a block that reads this count also sees the flags written
    // above.
    meteredCount_.store(n, kRelease);
}

float InputMonitor::inputPeak(int32_t input) const
{
    return input >= 0 && input < kMaxInputs ? peaks_[input].load(kRelaxed) : 0.0f;
}

float InputMonitor::inputPeakOf(int32_t channel) const
{
    if (channel < 0 || channel >= kMaxChannels)
        return 0.0f;
    // A channel whose input number is out of range reads as 0, because inputPeak checks the number
    // again.
    return inputPeak(bsioHost().channelInput(channel));
}

void InputMonitor::clearInputPeakOf(int32_t channel)
{
    if (channel < 0 || channel >= kMaxChannels)
        return;
    const int32_t input = bsioHost().channelInput(channel);
    if (input >= 0 && input < kMaxInputs)
        peaks_[input].store(0.0f, kRelaxed);
}

void InputMonitor::clearAllPeaks()
{
    for (auto& p : peaks_)
        p.store(0.0f, kRelaxed);
}

void InputMonitor::measure(int32_t input, const uint8_t* data, int32_t frames, uint32_t bits)
{
    // Measuring starts from the held peak, so a quieter block leaves it unchanged and it falls
    // only when cleared.
    const float held = peaks_[input].load(kRelaxed);
    if (bits == 33) {
        const float* f = reinterpret_cast<const float*>(data);
        float most = held;
        for (int32_t i = 0; i < frames; ++i)
            most = std::max(most, std::abs(f[i]));
        peaks_[input].store(most, kRelaxed);
        return;
    }
    // Host-order words; the top 16 bits are the last two bytes of a little-endian word.
    const int32_t b = int32_t(bits / 8);
    // The held peak returns to the integer scale for comparison: 0.5 becomes 16383.
    int32_t most = int32_t(32767.0f * held);
    for (int32_t i = 0; i < frames; ++i) {
        const uint8_t* w = data + size_t(i) * size_t(b);
        // For 24-bit words b is 3, so bytes 1 and 2 are joined and the lowest byte is ignored.
        const int16_t top = int16_t(uint16_t(w[b - 2]) | uint16_t(w[b - 1]) << 8);
        // The sample is widened before abs because -32768 has no positive 16-bit counterpart; the
        // cap then keeps the peak at 1.0 or below.
        most = std::max(most, std::min<int32_t>(std::abs(int32_t(top)), 32767));
    }
    peaks_[input].store(float(most) / 32767.0f, kRelaxed);
}

void InputMonitor::processBlock()
{
    BsioHost& host = bsioHost();
    const int32_t frames = host.blockSize();
    const uint32_t bits = host.formatBits();
    // With direct monitoring on, no cluster is installed, but the metering below still runs.
    if (!host.directMonitoring() && monitoredCount_.load(kAcquire) > 0 && pool_) {
        // The pool and the monitor keep separate channel counts, so the smaller one bounds the
        // loop.
        const int32_t count = std::min(channels(), pool_->channelCount());
        for (int32_t k = 0; k < count; ++k) {
            if (!monitored_[k].load(kAcquire))
                continue;
            Cluster* c = clusters_[k].load(kAcquire);
            // Without an input buffer the channel is passed over, and its current cluster is left
            // as it was.
            uint8_t* in = c ? host.inputBuffer(k) : nullptr;
            if (!in)
                continue;
            // Format 33 is the float case and still divides to 4 bytes; 16 bits give 2, so 256
            // frames make 512 bytes.
            const int32_t b = std::max<int32_t>(1, int32_t(bits / 8));
            c->readPtr = in;
            c->channels = 1;
            c->bytesPerSample = b;
            c->sampleRate = host.sampleRate();
            c->framesLeft = c->length = frames;
            c->bytesLeft = frames * b;
            c->channel = k;
            c->active = 1;
            c->format = bits == 33 ? 7 : 2;
            c->sampleType = bits == 33 ? 2 : 1;
            // Installed after the fields are filled, so the pool receives a cluster that already
            // describes this block.
            pool_->setCurrent(k, c);
        }
    }
    if (meteredCount_.load(kAcquire) == 0)
        return;
    for (int32_t input = 0; input < kMaxInputs; ++input) {
        if (!meteredInputs_[input].load(kRelaxed))
            continue;
        if (const uint8_t* data = host.inputBufferByIndex(input))
            measure(input, data, frames, bits);
    }
}

double InputMonitor::hostTimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

double InputMonitor::upTimeNs()
{
    // Unlike the monotonic clock above, this one also counts time the system spent suspended, so
    // the two readings can drift apart and should not be mixed.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

} // namespace lumetra
