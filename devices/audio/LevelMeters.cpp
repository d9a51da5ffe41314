/*
 * Turns raw levels from the engine and the host busses into falling display levels and held peaks.
 * An update that is due reads the sources into live_, inputs first and outputs after them, and
 * copies live_ into a ring when the output latency calls for a delay. The getters read the ring's
 * oldest record, or live_ when there is no ring. A change of rate, latency or meter counts
 * rebuilds both stores at zero. The getters refresh nothing, so update() has to be called
 * regularly.
 */
#include "devices/audio/LevelMeters.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AHostBussesInterface.h"
#include "devices/audio/VolumeTable.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lumetra {

namespace {

int32_t defaultClock() { return UController::getMilliseconds(); }

LevelMeters*& instanceSlot() {
    static LevelMeters* meters = new LevelMeters;
    return meters;
}

// Whether channel `channel` (meter channels from 96 on are the extra meters) is off in the
// driver's channel settings: its own setting or, for the odd channel of a linked pair, its
// even partner's.
bool switchedOff(AHostBussesInterface* busses, int32_t channel) {
    if (busses == nullptr)
        return false;
    if (busses->isChannelSwitchedOff(channel))
        return true;
    return (channel & 1) != 0 && busses->isChannelLinked(channel - 1) && busses->isChannelSwitchedOff(channel - 1);
}

// Negative input and NaN fail the scaled > 0.0 test and give level 0. The upper limit is applied
// before the cast, so no value outside the int32_t range is converted.
float meterPosition(float raw) {
    const double scaled = std::min(static_cast<double>(raw) * 32767.0, 32767.0);
    const int32_t level = scaled > 0.0 ? static_cast<int32_t>(scaled) : 0;
    return static_cast<float>(levelToMeterPosition(level)) / 32767.0f;
}

} // namespace

LevelMeters::LevelMeters() : clock_(defaultClock) {}

LevelMeters& LevelMeters::instance() { return *instanceSlot(); }

// Assigns into the existing object, so references handed out by instance() stay valid; a clock or
// decay set earlier is lost.
void LevelMeters::resetInstance() { *instanceSlot() = LevelMeters(); }

double LevelMeters::now() const { return static_cast<double>(clock_()) * 1e6; }

void LevelMeters::follow(Meter& meter, float raw, float position, float fall) {
    // A steady signal holds its level instead of dipping by one fall every other update.
    if (position >= meter.level)
        meter.level = position;
    else if (meter.level != 0.0f)
        meter.level = std::max(0.0f, meter.level - fall);
    // The peak keeps the raw value, not the display position, and is held until a take call zeroes
    // it or the meters are rebuilt.
    if (raw > meter.peak)
        meter.peak = raw;
}

void LevelMeters::reconfigure(double nowNs) {
    // Latency in samples over the rate, in nanoseconds. Below 60 ms the display is not delayed at
    // all; 2 s is the longest delay.
    double delay = sampleRate_ > 0 ? 1e9 * outputLatency_ / sampleRate_ : 0.0;
    if (delay < 60000000.0)
        delay = 0.0;
    if (delay > 2000000000.0)
        delay = 2000000000.0;
    ring_.clear();
    ring_.shrink_to_fit();
    // Rounds the delay to whole 25 ms steps: 4410 samples at 44100 Hz are 100 ms, and (12.5 + 100)
    // / 25 = 4.5 gives 4 records. No delay gives 0.5, hence 0 and no ring.
    ringLength_ = static_cast<int32_t>((interval_ / 2.0 + delay) / interval_);
    if (ringLength_ >= 1 && recordSize_ > 0) {
        try {
            ring_.assign(static_cast<size_t>(ringLength_) * recordSize_, Meter{0.0f, 0.0f});
        } catch (const std::bad_alloc&) {
            // Without memory for the ring the meters go on undelayed, since shown() then reads
            // live_.
            ringLength_ = 0;
        }
    } else {
        ringLength_ = 0;
    }
    ringIndex_ = 0;
    lastUpdate_ = nowNs;
}

bool LevelMeters::update() {
    const double nowNs = now();
    double dt = nowNs - lastUpdate_;
    // A negative dt, as when the millisecond clock wraps, passes this test and is counted below as
    // one interval.
    if (dt >= 0.0 && dt < interval_)
        return false;

    AEngineInterface* engine = AEngineInterface::instance();
    AHostBussesInterface* busses = AHostBussesInterface::instance();
    double rate = engine != nullptr ? engine->engineGetSampleRate() : 0.0;
    const int32_t sampleRate = rate > 0.0 ? static_cast<int32_t>(rate) : 44100;
    int32_t inputLatency = 0;
    int32_t outputLatency = 0;
    if (engine == nullptr || !engine->engineGetLatencies(inputLatency, outputLatency))
        outputLatency = 0;
    const int32_t audioInputs = busses != nullptr ? std::max(0, busses->getAudioInputCount()) : 0;
    const int32_t inputMeters = audioInputs + (busses != nullptr ? std::max(0, busses->getExtraInputMeterCount()) : 0);
    const int32_t outputMeters = busses != nullptr ? std::max(0, busses->getOutputCount()) : 2;
    // The meter counts start at -1, so the first update to get this far always enters here and
    // sizes live_ before it is indexed.
    if (outputLatency != outputLatency_ || sampleRate != sampleRate_ || inputMeters != inputMeters_ ||
        outputMeters != outputMeters_) {
        outputLatency_ = outputLatency;
        sampleRate_ = sampleRate;
        audioInputs_ = audioInputs;
        inputMeters_ = inputMeters;
        outputMeters_ = outputMeters;
        recordSize_ = inputMeters + outputMeters;
        outputOffset_ = inputMeters;
        live_.assign(static_cast<size_t>(recordSize_), Meter{0.0f, 0.0f});
        reconfigure(nowNs);
        return false;
    }

    if (dt < 0.0)
        dt = interval_;
    lastUpdate_ = nowNs;
    const int32_t ms = static_cast<int32_t>(dt / 1e6);
    // After 25 ms at decay 26 the fall is 650 / 32767, about 0.02, so a full meter empties in 51
    // updates. The 64-bit product cannot overflow after a long pause.
    const float fall =
        static_cast<float>(std::min<int64_t>(static_cast<int64_t>(ms) * decay_, 32767)) / 32767.0f;

    for (int32_t i = 0; i < inputMeters_; ++i) {
        const bool extra = i >= audioInputs_;
        // With 8 audio inputs, meter 8 is channel 96.
        const int32_t channel = extra ? i + 96 - audioInputs_ : i;
        float raw = 0.0f;
        if (engine != nullptr)
            raw = extra ? engine->engineGetBusStripLevel(i - audioInputs_) : engine->engineGetChannelMeter(i);
        // A channel that is off falls at the normal rate instead of dropping to zero at once.
        const bool off = switchedOff(busses, channel);
        if (off)
            raw = 0.0f;
        follow(live_[i], raw, off ? 0.0f : meterPosition(raw), fall);
    }
    for (int32_t j = 0; j < outputMeters_; ++j) {
        const float raw = busses != nullptr ? busses->getOutputLevel(j) : 0.0f;
        follow(live_[outputOffset_ + j], raw, meterPosition(raw), fall);
    }
    if (engine != nullptr)
        engine->engineClearMeters();

    if (ringLength_ > 0) {
        int32_t passed = static_cast<int32_t>(dt / interval_);
        if (passed > ringLength_)
            passed %= ringLength_;
        if (passed >= 1) {
            Meter* ring = ring_.data();
            const size_t size = static_cast<size_t>(recordSize_);
            // After a late update each missed slot repeats the record before it, which keeps one
            // record per interval: passed = 3 makes two copies and then stores the live record.
            for (int32_t k = 1; k < passed; ++k) {
                const int32_t before = ringIndex_ == 0 ? ringLength_ - 1 : ringIndex_ - 1;
                std::copy_n(ring + before * size, size, ring + ringIndex_ * size);
                ringIndex_ = ringIndex_ + 1 == ringLength_ ? 0 : ringIndex_ + 1;
            }
            std::copy_n(live_.data(), size, ring + ringIndex_ * size);
            // ringIndex_ now names the oldest record, which shown() returns and the next write
            // replaces.
            ringIndex_ = ringIndex_ + 1 == ringLength_ ? 0 : ringIndex_ + 1;
        }
    }
    return true;
}

// Reverses the numbering used in update(): with 8 audio inputs, channel 96 becomes index 8. Before
// the first configuration the answer is -1, which the callers turn into 0.
int32_t LevelMeters::inputIndex(int32_t channel) const {
    if (channel >= 96)
        channel = channel + audioInputs_ - 96;
    return channel >= 0 && channel < inputMeters_ ? channel : -1;
}

const LevelMeters::Meter* LevelMeters::shown(int32_t index) const {
    if (ringLength_ > 0)
        return &ring_[static_cast<size_t>(ringIndex_) * recordSize_ + index];
    return &live_[index];
}

float LevelMeters::getInputLevel(int32_t channel) const {
    const int32_t i = inputIndex(channel);
    return i < 0 ? 0.0f : shown(i)->level;
}

float LevelMeters::getOutputLevel(int32_t output) const {
    if (output < 0 || output >= outputMeters_)
        return 0.0f;
    return shown(outputOffset_ + output)->level;
}

float LevelMeters::takeInputPeak(int32_t channel) {
    const int32_t i = inputIndex(channel);
    if (i < 0)
        return 0.0f;
    // With a ring, the peak returned is the delayed one while the reset is made in live_, so it
    // shows only as later records come round.
    const float peak = shown(i)->peak;
    live_[i].peak = 0.0f;
    return peak;
}

float LevelMeters::takeOutputPeak(int32_t output) {
    if (output < 0 || output >= outputMeters_)
        return 0.0f;
    const float peak = shown(outputOffset_ + output)->peak;
    live_[outputOffset_ + output].peak = 0.0f;
    return peak;
}

} // namespace lumetra
