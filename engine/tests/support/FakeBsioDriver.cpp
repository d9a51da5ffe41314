/*
 * Imitates a BSIO driver entirely in memory, so tests decide when blocks run, what the calls
 * answer and which of them fail. The host creates buffers, which also hands over its callbacks,
 * then starts the driver; from then on runBlocks delivers alternating halves with computed
 * positions and time stamps. The test calls runBlocks itself or, in clocked mode, a thread owned
 * by the driver does. Every path that takes buffers away from a running driver ends that thread
 * first. A driver list forwards the same entry points to whichever fake is selected, and a small
 * bus engine counts the blocks it is asked to render.
 */
#include "engine/tests/support/FakeBsioDriver.h"

#include "engine/bsio/BsioHost.h"
#include "foundation/threads/FThread.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace lumetra {

namespace {

FakeBsioDriver* self(void* context) { return static_cast<FakeBsioDriver*>(context); }
FakeBsioDriver* selectedOf(void* context) { return static_cast<FakeBsioDriverList*>(context)->selected(); }

// Sizes the buffers. Types not named here, such as the 32-bit ones, count as 4 bytes.
int32_t typeBytes(BsioSampleType type)
{
    switch (type) {
    case kBsioInt16MSB:
    case kBsioInt16LSB:
        return 2;
    case kBsioInt24MSB:
    case kBsioInt24LSB:
        return 3;
    case kBsioFloat64MSB:
    case kBsioFloat64LSB:
        return 8;
    default:
        return 4;
    }
}

} // namespace

FakeBsioDriver::FakeBsioDriver(std::string name, FakeBsioConfig config) : name_(std::move(name)), config_(std::move(config))
{
    // The table carries this object's address as its context, so the driver must stay where it is
    // while a host uses the table.
    ops_ = bsioForwardingOps<FakeBsioDriver, &self>(this);
}

// The driver's own thread in clocked mode: one block, a pause, until stopped.
class FakeBsioDriver::Clock : public FThread {
public:
    explicit Clock(FakeBsioDriver& driver) : driver_(driver) {}
    // Ends on a stop request or as soon as the driver is no longer started.
    int32_t run() override
    {
        while (!isStopRequested() && driver_.started()) {
            driver_.runBlocks(1);
            // The pause comes on top of the time the block took, so the period is a minimum and
            // not an exact rate.
            FThread::sleep(driver_.config_.clockPeriodMs);
        }
        return 0;
    }

private:
    FakeBsioDriver& driver_;
};

// The clock thread works on this object's members, so it has to be gone before they are destroyed.
FakeBsioDriver::~FakeBsioDriver() { stopClock(); }

// Does nothing without a clock. The thread is waited for before it is deleted, because it may
// still be inside a block that uses the buffers and callbacks.
void FakeBsioDriver::stopClock()
{
    if (!clock_)
        return;
    clock_->kill();
    clock_->waitForExit();
    delete clock_;
    clock_ = nullptr;
}

// A positive count fails that many of the next calls, a negative one fails them until it is
// changed, and 0 restores success.
void FakeBsioDriver::failCall(FakeBsioCall call, int32_t times) { failures_[size_t(call)] = times; }

// Counts the call, failed or not, and tells whether it may go on. With 2 set, two calls return
// false and the third returns true; a negative count is never used up.
bool FakeBsioDriver::enter(FakeBsioCall call)
{
    ++counts_[size_t(call)];
    int32_t& f = failures_[size_t(call)];
    if (f == 0)
        return true;
    if (f > 0)
        --f;
    return false;
}

BsioError FakeBsioDriver::init(BsioDriverInfo* info)
{
    if (!enter(FakeBsioCall::Init)) {
        if (info)
            std::snprintf(info->errorMessage, sizeof info->errorMessage, "%s", config_.initErrorText.c_str());
        return kBsioNotPresent;
    }
    open_ = true;
    if (info) {
        info->bsioVersion = 2;
        info->driverVersion = 1;
        std::snprintf(info->errorMessage, sizeof info->errorMessage, "No BSIO Driver Error");
    }
    return kBsioOK;
}

// Closes even when a failure was set for it: enter only counts the call here and its answer is not
// used.
BsioError FakeBsioDriver::exit()
{
    enter(FakeBsioCall::Exit);
    started_ = false;
    // The thread ends before the buffers go, since a block in progress may still be writing to
    // them.
    stopClock();
    buffers_.clear();
    callbacks_ = nullptr;
    open_ = false;
    return kBsioOK;
}

// Needs an open driver and the callbacks from createBuffers. Every start begins again at block 0
// with the first half.
BsioError FakeBsioDriver::start()
{
    if (!enter(FakeBsioCall::Start) || !open_ || !callbacks_)
        return kBsioNotPresent;
    block_ = 0;
    half_ = 0;
    lastPosition_ = {};
    lastTime_ = {};
    clockRate_.store(config_.sampleRate, std::memory_order_relaxed);
    // Set before the clock is started, because its loop leaves at once when it finds the driver
    // not started.
    started_ = true;
    if (config_.clocked) {
        clock_ = new Clock(*this);
        clock_->start(nullptr, "Fake BSIO Driver");
    }
    return kBsioOK;
}

// Buffers and callbacks are kept, so a start can follow without creating them again.
BsioError FakeBsioDriver::stop()
{
    if (!enter(FakeBsioCall::Stop))
        return kBsioNotPresent;
    started_ = false;
    stopClock();
    return kBsioOK;
}

BsioError FakeBsioDriver::getChannels(int32_t* inputs, int32_t* outputs)
{
    if (!enter(FakeBsioCall::GetChannels) || !open_)
        return kBsioNotPresent;
    *inputs = config_.inputs;
    *outputs = config_.outputs;
    return kBsioOK;
}

BsioError FakeBsioDriver::getLatencies(int32_t* input, int32_t* output)
{
    if (!enter(FakeBsioCall::GetLatencies) || !open_)
        return kBsioNotPresent;
    *input = config_.inputLatency;
    *output = config_.outputLatency;
    return kBsioOK;
}

BsioError FakeBsioDriver::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity)
{
    if (!enter(FakeBsioCall::GetBufferSize) || !open_)
        return kBsioNotPresent;
    *minimum = config_.minimumBlock;
    *maximum = config_.maximumBlock;
    *preferred = config_.preferredBlock;
    *granularity = 0;
    return kBsioOK;
}

BsioError FakeBsioDriver::canSampleRate(double rate)
{
    if (!enter(FakeBsioCall::CanSampleRate) || !open_)
        return kBsioNotPresent;
    const auto& r = config_.acceptedRates;
    // The rate must equal a listed one exactly; there is no tolerance.
    return std::find(r.begin(), r.end(), rate) != r.end() ? kBsioOK : kBsioNoClock;
}

BsioError FakeBsioDriver::getSampleRate(double* rate)
{
    if (!enter(FakeBsioCall::GetSampleRate) || !open_)
        return kBsioNotPresent;
    *rate = config_.sampleRate;
    return kBsioOK;
}

BsioError FakeBsioDriver::setSampleRate(double rate)
{
    if (!enter(FakeBsioCall::SetSampleRate) || !open_)
        return kBsioNotPresent;
    const auto& r = config_.acceptedRates;
    if (std::find(r.begin(), r.end(), rate) == r.end())
        return kBsioNoClock;
    config_.sampleRate = rate;
    // Block delivery, possibly on the clock thread, reads the rate from this atomic and not from
    // the configuration. Unlike injectRateChange, this path does not call the host back.
    clockRate_.store(rate, std::memory_order_relaxed);
    return kBsioOK;
}

// Answers the stamps of the block delivered last, or zeros when none has run since the start.
BsioError FakeBsioDriver::getSamplePosition(BsioWide* position, BsioWide* systemTime)
{
    if (!enter(FakeBsioCall::GetSamplePosition) || !open_)
        return kBsioNotPresent;
    *position = lastPosition_;
    *systemTime = lastTime_;
    return kBsioOK;
}

// A type listed for the single channel wins; channels past the end of the list take the common
// type for their direction.
BsioSampleType FakeBsioDriver::sampleType(bool input, int32_t channel) const
{
    const auto& list = input ? config_.inputTypes : config_.outputTypes;
    if (channel >= 0 && size_t(channel) < list.size())
        return list[size_t(channel)];
    return input ? config_.inputType : config_.outputType;
}

int32_t FakeBsioDriver::bytesPerSample(bool input, int32_t channel) const { return typeBytes(sampleType(input, channel)); }

BsioError FakeBsioDriver::getChannelInfo(BsioChannelInfo* info)
{
    if (!enter(FakeBsioCall::GetChannelInfo) || !open_)
        return kBsioNotPresent;
    const bool input = info->isInput != 0;
    if (info->channel < 0 || info->channel >= (input ? config_.inputs : config_.outputs))
        return kBsioInvalidParameter;
    info->type = sampleType(input, info->channel);
    info->channelGroup = 0;
    // A channel is active when the current buffers include it, so the answer changes with
    // createBuffers and disposeBuffers.
    info->isActive = 0;
    for (const Buffer& b : buffers_)
        if (b.input == input && b.channel == info->channel)
            info->isActive = 1;
    // Channel numbers count from 0 and names from 1: input channel 0 is "In 1".
    std::snprintf(info->name, sizeof info->name, "%s %d", input ? "In" : "Out", info->channel + 1);
    return kBsioOK;
}

BsioError FakeBsioDriver::createBuffers(BsioBufferInfo* infos, int32_t count, int32_t blockSize,
                                        const BsioCallbacks* callbacks)
{
    if (!enter(FakeBsioCall::CreateBuffers) || !open_)
        return kBsioNotPresent;
    // Any size within the limits is accepted, whether or not it is the preferred one.
    if (blockSize < config_.minimumBlock || blockSize > config_.maximumBlock)
        return kBsioInvalidParameter;
    // Whatever was created earlier is released here, so pointers handed out before are no longer
    // valid.
    buffers_.clear();
    buffers_.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const bool input = infos[i].isInput != 0;
        const int32_t channel = infos[i].channelNum;
        if (channel < 0 || channel >= (input ? config_.inputs : config_.outputs)) {
            buffers_.clear();
            return kBsioInvalidParameter;
        }
        Buffer b;
        b.input = input;
        b.channel = channel;
        // 256 frames of a 24-bit type take 256 * 3 = 768 bytes for each half.
        const size_t bytes = size_t(blockSize) * size_t(typeBytes(sampleType(input, channel)));
        b.halves[0].assign(bytes, 0);
        b.halves[1].assign(bytes, 0);
        buffers_.push_back(std::move(b));
    }
    // Addresses are given out in a second pass, after all channels were accepted, so a refused
    // call leaves the caller's pointers as they were.
    for (int32_t i = 0; i < count; ++i) {
        infos[i].buffers[0] = buffers_[size_t(i)].halves[0].data();
        infos[i].buffers[1] = buffers_[size_t(i)].halves[1].data();
    }
    blockSize_ = blockSize;
    // Only the pointer is kept, so the caller's callbacks must live until the buffers are disposed
    // of or the driver exits.
    callbacks_ = callbacks;
    return kBsioOK;
}

BsioError FakeBsioDriver::disposeBuffers()
{
    if (!enter(FakeBsioCall::DisposeBuffers) || !open_)
        return kBsioNotPresent;
    // Stops a running driver first, so no further block can reach the memory being released.
    started_ = false;
    stopClock();
    buffers_.clear();
    callbacks_ = nullptr;
    return kBsioOK;
}

BsioError FakeBsioDriver::outputReady()
{
    if (!enter(FakeBsioCall::OutputReady) || !open_)
        return kBsioNotPresent;
    return config_.outputReady ? kBsioOK : kBsioNotPresent;
}

BsioError FakeBsioDriver::future(int32_t selector, void* parameter)
{
    if (!enter(FakeBsioCall::Future) || !open_)
        return kBsioNotPresent;
    // The request is recorded for the test to inspect, and the configured answer is given whether
    // or not there was a parameter.
    if (selector == kBsioSetInputMonitor) {
        if (parameter)
            monitors_.push_back(*static_cast<const BsioInputMonitor*>(parameter));
        return config_.inputMonitorAnswer;
    }
    if (selector == kBsioCanTimeInfo)
        return kBsioSuccess;
    // An origin of 0 makes the fake behave as a driver without this selector, and the general
    // answer below is given. With origin 1000000 and blocks of 256, a call made during block 3
    // gets 1000768.
    if (selector == kBsioBlockDeviceFrame && config_.deviceFrameOrigin != 0 && parameter) {
        // The block being delivered is the one before the next.
        *static_cast<uint64_t*>(parameter) = config_.deviceFrameOrigin + uint64_t(block_) * uint64_t(blockSize_);
        return kBsioSuccess;
    }
    return config_.otherFutureAnswer;
}

// Only the lowest bit of half counts, so callers may pass a running block number. The answer is
// null for a channel without buffers.
uint8_t* FakeBsioDriver::buffer(bool input, int32_t channel, int32_t half)
{
    for (Buffer& b : buffers_)
        if (b.input == input && b.channel == channel)
            return b.halves[half & 1].data();
    return nullptr;
}

// Delivers up to n blocks on the calling thread.
void FakeBsioDriver::runBlocks(int32_t n, const Fill& fill)
{
    for (int32_t k = 0; k < n; ++k) {
        // Checked before each block, so a callback or fill that stops the driver or disposes of
        // its buffers ends the run early.
        if (!started_ || !callbacks_)
            return;
        // Runs before the host sees the block: it can supply this half's input and still read the
        // output of the previous block in the other half.
        if (fill)
            fill(*this, half_, block_);
        const int64_t frames = block_ * blockSize_;
        const double rate = clockRate_.load(std::memory_order_relaxed);
        const double duration = 1e9 * double(blockSize_) / rate;
        const uint64_t position = frames < 0 ? 0 : uint64_t(frames);
        // Time is worked out from the block number and not added up. At 48000 with blocks of 480 a
        // block lasts 10,000,000 ns, so block 3 is stamped 30,000,000 ns after the origin. After a
        // rate change the whole count is scaled by the new duration.
        const double stamp = config_.timeOrigin + double(block_) * duration + nextTimeShift_;
        // A shift moves the stamp of one block only; the next is back on the regular grid.
        nextTimeShift_ = 0;
        const uint64_t time = stamp < 0 ? 0 : uint64_t(stamp);
        lastPosition_ = bsioWideFromU64(position);
        lastTime_ = bsioWideFromU64(time);
        const int32_t direct = config_.directProcess ? 1 : 0;
        // The plain switch is used when time info is turned off or the host gave no callback for
        // it. With neither callback the block still counts.
        if (config_.timeInfo && callbacks_->bufferSwitchTimeInfo) {
            time_.timeInfo.speed = 1.0;
            time_.timeInfo.systemTime = lastTime_;
            time_.timeInfo.samplePosition = lastPosition_;
            time_.timeInfo.sampleRate = rate;
            time_.timeInfo.flags = kBsioSystemTimeValid | kBsioSamplePositionValid | kBsioSampleRateValid |
                                   (config_.timeOnLine ? kBsioSystemTimeOnLine : 0u);
            callbacks_->bufferSwitchTimeInfo(&time_, half_, direct);
        } else if (callbacks_->bufferSwitch) {
            callbacks_->bufferSwitch(half_, direct);
        }
        // Half and block number move on only after the callback, so calls the host makes from
        // inside it still refer to the block being delivered.
        half_ ^= 1;
        ++block_;
    }
}

// Acts as a change made at the device: the list of accepted rates is not consulted.
void FakeBsioDriver::injectRateChange(double rate)
{
    config_.sampleRate = rate;
    clockRate_.store(rate, std::memory_order_relaxed);
    // The new rate is already in place, so a host that asks for it from within the callback gets
    // the new value.
    if (callbacks_ && callbacks_->sampleRateDidChange)
        callbacks_->sampleRateDidChange(rate);
}

// Answers 0, as for an unsupported message, when the host has given no callback for messages.
int32_t FakeBsioDriver::sendMessage(int32_t selector, int32_t value)
{
    if (!callbacks_ || !callbacks_->bsioMessage)
        return 0;
    return callbacks_->bsioMessage(selector, value, nullptr, nullptr);
}

// The time code stays in the record that is passed with time info, and later blocks repeat it
// unchanged until it is set again.
void FakeBsioDriver::setTimeCode(uint64_t samples, uint32_t flags)
{
    time_.timeCode.speed = 1.0;
    time_.timeCode.timeCodeSamples = bsioWideFromU64(samples);
    time_.timeCode.flags = flags;
}

// --- The list ------------------------------------------------------------------------------

FakeBsioDriverList::FakeBsioDriverList()
{
    list_.context = this;
    list_.count = [](void* c) { return int32_t(static_cast<FakeBsioDriverList*>(c)->drivers_.size()); };
    // The buffer needs room for length + 1 bytes: with length 4, "Fake One" becomes "Fake" and a
    // terminator. An index out of range empties the buffer, if length is above 0, and answers -1.
    list_.name = [](void* c, int32_t index, char* buffer, int32_t length) -> int32_t {
        auto* l = static_cast<FakeBsioDriverList*>(c);
        if (index < 0 || size_t(index) >= l->drivers_.size()) {
            if (length > 0)
                buffer[0] = 0;
            return -1;
        }
        std::snprintf(buffer, size_t(length) + 1, "%.*s", int(length), l->drivers_[size_t(index)]->name().c_str());
        return 0;
    };
    // An index out of range answers -1 and leaves the earlier selection in force; only successful
    // selections are counted.
    list_.select = [](void* c, int32_t index) -> int32_t {
        auto* l = static_cast<FakeBsioDriverList*>(c);
        if (index < 0 || size_t(index) >= l->drivers_.size())
            return -1;
        l->selected_ = index;
        ++l->selections_;
        return 0;
    };

    // Entry points go to whichever driver is selected; none selected: not present.
    ops_ = bsioForwardingOps<FakeBsioDriver, &selectedOf>(this);
}

// Null when the index does not name a driver in the list.
FakeBsioDriver* FakeBsioDriverList::selected() const
{
    return selected_ >= 0 && size_t(selected_) < drivers_.size() ? drivers_[size_t(selected_)] : nullptr;
}

FakeBsioHostSetup::FakeBsioHostSetup(std::string name, FakeBsioConfig config)
    : driver(std::move(name), std::move(config))
{
    // The host is process-wide, so it is reset before it is pointed at this object's list.
    bsioHostReset();
    list.add(&driver);
    bsioHost().setDriver(&list.ops(), &list.list());
}

// --- Bus engine stand-in ---------------------------------------------------------------------

void FakeBusEngine::renderBlock(bool direct)
{
    // Counted before the hook runs, so the hook finds its own block already included.
    ++blocks;
    if (direct)
        ++directBlocks;
    if (render)
        render(renderContext, direct);
}

void FakeBusEngine::setOn(bool flag)
{
    // Counts only changes from off to on: starting off, the calls on, on, off, on count as 2.
    if (flag && !on)
        ++switchedOn;
    on = flag;
}

} // namespace lumetra
