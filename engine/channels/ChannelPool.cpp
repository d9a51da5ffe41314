#include "engine/channels/ChannelPool.h"
#include "engine/channels/ScrubPlayer.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"

#include "engine/driver/OptionalLibraryRegistry.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/SkarnTap.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelEventList.h"
#include "engine/mixing/BufferSet.h"
#include "engine/mixing/BusChannels.h"
#include "engine/mixing/MixKernel.h"
#include "engine/mixing/StripGroup.h"
#include "engine/runtime/EngineRuntime.h"

#include <algorithm>
#include <bit>

namespace lumetra {

namespace {
std::atomic<ChannelPool*> gPool{nullptr};
} // namespace

ChannelPool* channelPool() { return gPool.load(std::memory_order_acquire); }
void setChannelPool(ChannelPool* pool) { gPool.store(pool, std::memory_order_release); }

// The channels' own strips as channel processing drives them. Rendering the strips is the
// strip renderer's; until one is set the strips stay silent.
class ChannelPool::OwnStrips final : public PlaybackStrip {
public:
    explicit OwnStrips(ChannelPool& pool) : pool_(pool) {}

    void render(int32_t channel, int32_t frames) override
    {
        if (ChannelStrip* s = adopted(channel))
            s->render(frames, grouping_ ? &group_ : nullptr);
    }
    void renderStopped(int32_t channel, int32_t frames, bool fade) override
    {
        if (ChannelStrip* s = adopted(channel)) {
            // A fade adds into the outputs: after every strip before it.
            if (grouping_)
                group_.flush();
            s->renderStopped(fade, frames);
        }
    }
    bool ramps(int32_t channel, bool rendersData) override
    {
        ChannelStrip* s = adopted(channel);
        if (!s || !(rendersData || s->hasInserts))
            return false;
        if (s->rampsInNextMix())
            return true;
        ChannelStrip* p = s->linked.load(std::memory_order_relaxed) ? at(channel + 1) : nullptr;
        return p && p->rampsInNextMix();
    }
    void beginGroups() override { grouping_ = true; }
    void endGroups() override
    {
        group_.flush();
        grouping_ = false;
    }
    void renderBus(int32_t strip, int32_t frames) override
    {
        ChannelStrip* s = pool_.stripAt(strip);
        if (!s)
            return;
        s->adoptSetup();
        // Only a linked pair renders its partner; an unlinked one may be rendered by the
        // other side of a split block right now.
        if (s->linked.load(std::memory_order_relaxed))
            if (ChannelStrip* p = pool_.stripAt(strip + 1))
                p->adoptSetup();
        if (s->needsRender())
            s->render(frames);
    }
    void setInputMode(int32_t channel, bool on) override
    {
        if (ChannelStrip* s = at(channel))
            s->setMonitoring(on);
    }
    void setPairFlag(int32_t channel, bool on) override
    {
        if (ChannelStrip* s = at(channel))
            s->linked.store(on ? 1 : 0, std::memory_order_relaxed);
    }
    bool rendersPair(int32_t) const override { return true; }
    void setBlockOffset(int32_t channel, int32_t offset) override
    {
        if (ChannelStrip* s = at(channel))
            s->blockOffset = offset;
    }
    void setCurrentGains(int32_t channel, float value) override
    {
        if (ChannelStrip* s = at(channel))
            s->setCurrentGains(value);
    }
    void snapGains(int32_t channel) override
    {
        if (ChannelStrip* s = at(channel))
            s->snapGainsAtNextBlock();
    }
    void clearEqHistories(int32_t channel) override
    {
        if (ChannelStrip* s = at(channel))
            s->clearHistoriesAtNextBlock();
    }
    int32_t latency(int32_t channel) const override
    {
        const ChannelStrip* s = at(channel);
        return s ? s->insertLatencySamples : 0;
    }
    void levels(int32_t channel, float* left, float* right) const override
    {
        *left = *right = 0.0f;
        if (const ChannelStrip* s = at(channel))
            s->getParameter(1, left, right, 0);
    }
    void outputs(int32_t channel, int32_t* left, int32_t* right) const override
    {
        *left = 0;
        *right = 1;
        if (const ChannelStrip* s = at(channel))
            s->outputs(left, right);
    }
    void setOutputs(int32_t channel, int32_t left, int32_t right) override
    {
        if (ChannelStrip* s = at(channel))
            s->setOutputs(left, right);
    }
    void routeSend(int32_t channel, int32_t slot, int32_t target) override
    {
        if (ChannelStrip* s = at(channel))
            s->routeSend(slot, target);
    }
    void resetRouting(int32_t channel) override
    {
        if (ChannelStrip* s = at(channel))
            s->resetRouting();
    }
    void resetEq(int32_t channel) override
    {
        if (ChannelStrip* s = at(channel))
            s->resetBands();
    }
    void setInsert(int32_t channel, int32_t slot, ZovEffectRecord* effect) override
    {
        if (ChannelStrip* s = at(channel)) {
            s->setInsert(slot, effect);
            s->insertLatency();
        }
    }
    void refresh(int32_t channel) override
    {
        if (ChannelStrip* s = at(channel))
            s->refreshRouting();
    }

private:
    // The strip takes its newest setup, and so does the partner of a pair, which renders
    // through the pair's master in the same call (stereo segments play on pairs only). An
    // unlinked neighbour is left alone: the other side of a split block may be rendering it.
    ChannelStrip* adopted(int32_t channel) const
    {
        ChannelStrip* s = at(channel);
        if (s) {
            s->adoptSetup();
            if (s->linked.load(std::memory_order_relaxed))
                if (ChannelStrip* p = at(channel + 1))
                    p->adoptSetup();
        }
        return s;
    }
    ChannelStrip* at(int32_t channel) const
    {
        PlaybackChannel* c = pool_.channel(channel);
        return c ? c->strip : nullptr;
    }
    ChannelPool& pool_;
    // The sequential pass's; the split's sides mix every strip at once.
    StripGroup group_;
    bool grouping_ = false;
};

ChannelPool::ChannelPool()
{
    ownStrips_ = new OwnStrips(*this);
    strip_ = ownStrips_;
    for (auto& entry : current_)
        entry.store(&silenceCluster(), std::memory_order_relaxed);
}

ChannelPool::~ChannelPool()
{
    destroy();
    delete ownStrips_;
}

void ChannelPool::setStrip(PlaybackStrip* strip) { strip_ = strip ? strip : ownStrips_; }

bool ChannelPool::create(const Setup& setup)
{
    destroy();
    if (setup.channels < 0 || setup.channels > kMaxChannels)
        return false;
    // The strips convert through the engine's converter: it is chosen here, never on the
    // audio thread.
    engineIntFloatConverter();
    sampleRate_ = setup.sampleRate;
    blockSize_ = setup.blockSize;
    outputLatency_ = setup.outputLatency;
    bus_ = setup.bus;
    allocatedSet.init(EngineBitSet::kMaxBits);
    recordingSet.init(EngineBitSet::kMaxBits);
    activeSet.init(EngineBitSet::kMaxBits);
    serviceSet.init(EngineBitSet::kMaxBits);
    for (int32_t i = 0; i < setup.channels; ++i)
        allocatedSet.set(i);
    setState(kPoolIdle);
    setPosition(0);
    setAdvancing(false);
    cuePosition_ = 0;
    holdCount_ = 0;
    maximumLatency_ = 0;
    renderPosition_ = 0;
    preload = kDefaultPreload;
    for (auto& entry : current_)
        entry.store(&silenceCluster(), std::memory_order_relaxed);
    diskBuffers_ = setup.buffers;
    diskBufferSize_ = setup.bufferSize;
    clusters_.setClient(this);
    if (setup.channels == 0)
        return true;
    bool ok = clusters_.create(setup.channels, setup.buffers, setup.bufferSize);
    ok = ok && files_.create(&clusters_, setup.channels);
    diskCreated_ = true;
    if (ok) {
        records_ = engineNew<EventRecordPool>(setup.channels);
        ok = records_ && records_->capacity() > 0;
        setEventRecordPool(records_);
    }
    for (int32_t i = 0; ok && i < setup.channels; ++i) {
        ok = createChannel(i) != nullptr && !engineOutOfMemory();
        if (ok) {
            count_ = i + 1;
            serviceSet.set(i);
        }
    }
    setAllocatedBits();
    if (!ok)
        engineErrorFlags().raise(kEngineErrorOutOfMemory);
    return ok;
}

void ChannelPool::destroy()
{
    if (count_ > 0)
        stop(allocatedSet, true);
    for (int32_t i = count_ - 1; i >= 0; --i)
        destroyChannel(i);
    count_ = 0;
    while (busStripCount_ > 0) {
        --busStripCount_;
        engineDelete(busStrips_[busStripCount_]);
        busStrips_[busStripCount_] = nullptr;
    }
    clusters_.service(); // the closes the channels posted
    files_.destroy();
    clusters_.destroy();
    diskCreated_ = false;
    if (eventRecordPool() == records_)
        setEventRecordPool(nullptr);
    engineDelete(records_);
    records_ = nullptr;
    setState(kPoolIdle);
    allocatedSet.clearAll();
    recordingSet.clearAll();
    activeSet.clearAll();
    serviceSet.clearAll();
}

PlaybackChannel* ChannelPool::createChannel(int32_t index)
{
    PlaybackChannel* c = PlaybackChannel::create(index, this, &files_, &clusters_);
    if (!c)
        return nullptr;
    if (bus_) {
        c->strip = engineNew<ChannelStrip>(*bus_, this);
        if (!c->strip) {
            PlaybackChannel::destroy(c);
            return nullptr;
        }
        c->strip->index = index;
        c->strip->setSampleRate(sampleRate_);
    }
    channels_[index] = c;
    if (feeder_)
        c->events.setFeeder(feeder_);
    return c;
}

void ChannelPool::destroyChannel(int32_t index)
{
    PlaybackChannel* c = channels_[index];
    if (!c)
        return;
    c->events.clear();
    ChannelStrip* s = c->strip;
    PlaybackChannel::destroy(c);
    engineDelete(s);
    channels_[index] = nullptr;
    setCurrent(index, &silenceCluster());
    recordingSet.clear(index);
    activeSet.clear(index);
    serviceSet.clear(index);
}

void ChannelPool::setAllocatedBits()
{
    for (int32_t i = 0; i < kMaxChannels; ++i) {
        if (i < count_)
            allocatedSet.set(i);
        else
            allocatedSet.clear(i);
    }
}

void ChannelPool::setFeeder(ChannelFeeder feeder)
{
    // A step under way reads the lists' feeders.
    const OutOfStepHold held = holdOutOfStep();
    feeder_ = feeder;
    for (int32_t i = 0; i < count_; ++i)
        channels_[i]->events.setFeeder(feeder);
}

bool ChannelPool::queuePlayRequest(int32_t index, const PlayRequest& request)
{
    PlaybackChannel* c = channel(index);
    if (!c)
        return false;
    // Inside a step (the feeder answering it) the step's own hold covers the append.
    const OutOfStepHold held = holdOutOfStep();
    c->events.append(request);
    return true;
}

// ---------------------------------------------------------------- channel count

bool ChannelPool::addChannels(int32_t k)
{
    if (k < 1 || count_ >= kMaxChannels)
        return false;
    k = std::min(k, kMaxChannels - count_);
    beginChange();
    bool ok = true;
    if (!diskCreated_) {
        // A pool built empty makes its disk queue and records with its first channels.
        ok = clusters_.create(k, diskBuffers_, diskBufferSize_) && files_.create(&clusters_, k);
        if (ok) {
            diskCreated_ = true;
            records_ = engineNew<EventRecordPool>(k);
            ok = records_ && records_->capacity() > 0;
            setEventRecordPool(records_);
        }
        if (!ok) {
            files_.destroy();
            clusters_.destroy();
            engineDelete(records_);
            records_ = nullptr;
            setEventRecordPool(nullptr);
            diskCreated_ = false;
            engineClearOutOfMemory();
            endChange();
            return false;
        }
        const bool made = appendChannels(k);
        if (made)
            setAllocatedBits();
        engineClearOutOfMemory();
        endChange();
        return made;
    }
    // Grown in this order and, on a failure, shrunk back in the same order.
    int32_t grown = 0;
    if (records_ && !records_->resize(k)) {
        ok = false;
    } else {
        grown = 1;
    }
    if (ok && inputMonitor_ && !inputMonitor_->grow(k))
        ok = false;
    else if (ok)
        grown = 2;
    if (ok && recorder_ && !recorder_->grow(k))
        ok = false;
    else if (ok)
        grown = 3;
    if (ok && !clusters_.growForChannels(k))
        ok = false;
    else if (ok)
        grown = 4;
    if (ok && !files_.grow(k))
        ok = false;
    else if (ok)
        grown = 5;
    auto shrinkGrown = [&](int32_t upTo) {
        if (upTo >= 1 && records_)
            records_->shrink(k);
        if (upTo >= 2 && inputMonitor_)
            inputMonitor_->shrink(k);
        if (upTo >= 3 && recorder_)
            recorder_->shrink(k);
        if (upTo >= 4)
            clusters_.shrinkForChannels(k);
        if (upTo >= 5)
            files_.shrink(k);
    };
    if (!ok) {
        shrinkGrown(grown);
        engineClearOutOfMemory();
        endChange();
        return false;
    }
    if (!appendChannels(k)) {
        shrinkGrown(5);
        engineClearOutOfMemory();
        endChange();
        return false;
    }
    setAllocatedBits();
    endChange();
    return true;
}

bool ChannelPool::appendChannels(int32_t k)
{
    const int32_t old = count_;
    for (int32_t i = old; i < old + k; ++i) {
        if (!createChannel(i) || engineOutOfMemory()) {
            // Every channel of this call goes again.
            for (int32_t j = i; j >= old; --j)
                destroyChannel(j);
            count_ = old;
            return false;
        }
        count_ = i + 1;
        serviceSet.set(i);
        strip_->refresh(i);
    }
    return true;
}

void ChannelPool::removeChannels(int32_t k)
{
    if (k < 1)
        return;
    k = std::min(k, count_);
    if (k == 0)
        return;
    beginChange();
    if (records_)
        records_->shrink(k);
    if (inputMonitor_)
        inputMonitor_->shrink(k);
    if (recorder_)
        recorder_->shrink(k);
    for (int32_t i = count_ - 1; i >= count_ - k; --i)
        destroyChannel(i);
    count_ -= k;
    clusters_.service(); // the closes of the removed channels
    clusters_.shrinkForChannels(k);
    files_.shrink(k);
    setAllocatedBits();
    endChange();
}

// ---------------------------------------------------------------- bus strips

bool ChannelPool::addBusStrip(int32_t index)
{
    if (index == -1)
        index = busStripCount_;
    if (!bus_ || index < 0 || index > busStripCount_ || busStripCount_ >= kMaxBusStrips)
        return false;
    ChannelStrip* s = engineNew<ChannelStrip>(*bus_, this);
    if (!s)
        return false;
    s->index = kFirstBusStrip + index;
    s->setSampleRate(sampleRate_);
    s->resetRouting();
    s->createOwnInput();
    if (!s->ownInput) {
        engineDelete(s);
        return false;
    }
    changing = 1;
    for (int32_t i = busStripCount_; i > index; --i)
        busStrips_[i] = busStrips_[i - 1];
    busStrips_[index] = s;
    ++busStripCount_;
    renumberBusStrips(index);
    changing = 0;
    return true;
}

bool ChannelPool::removeBusStrip(int32_t index)
{
    if (index == -1)
        index = busStripCount_ - 1;
    if (index < 0 || index >= busStripCount_)
        return false;
    changing = 1;
    ChannelStrip* s = busStrips_[index];
    if (s->ownInput && bus_) {
        bus_->deleteExternalBus(s->ownInput);
        s->ownInput = nullptr;
    }
    engineDelete(s);
    for (int32_t i = index; i + 1 < busStripCount_; ++i)
        busStrips_[i] = busStrips_[i + 1];
    --busStripCount_;
    busStrips_[busStripCount_] = nullptr;
    renumberBusStrips(index);
    changing = 0;
    return true;
}

void ChannelPool::renumberBusStrips(int32_t from)
{
    // A strip's number is also its peak entry.
    for (int32_t i = from; i < busStripCount_; ++i) {
        busStrips_[i]->index = kFirstBusStrip + i;
        peakTable[kFirstBusStrip + i].store(0.0f, std::memory_order_relaxed);
    }
}

ChannelBuffer* ChannelPool::busStripBus(int32_t index) const
{
    const ChannelStrip* s = busStrip(index);
    return s ? s->ownInput : nullptr;
}

int32_t ChannelPool::busStripBusIndex(int32_t index) const
{
    ChannelBuffer* bus = busStripBus(index);
    return bus && bus_ ? bus_->externalBusIndex(bus) : 0;
}

bool ChannelPool::busStripRouteLoops(int32_t strip, int32_t destination) const
{
    // A linked pair renders as one: the even strip mixes both, so the pair is one node.
    const auto node = [this](int32_t i) {
        const ChannelStrip* s = busStrip(i);
        return s && s->linked.load(std::memory_order_relaxed) ? i & ~1 : i;
    };
    // The node whose input is that channel, or -1 (an output, a send bus, another bus).
    const auto fed = [this, &node](int32_t channel) {
        if (channel < 0)
            return -1;
        for (int32_t i = 0; i < busStripCount_; ++i)
            if (busStripBus(i) && busStripBusIndex(i) == channel)
                return node(i);
        return -1;
    };
    const int32_t from = node(strip);
    int32_t next = fed(destination);
    if (next < 0)
        return false;
    bool seen[kMaxBusStrips] = {};
    int32_t stack[kMaxBusStrips];
    int32_t depth = 0;
    stack[depth++] = next;
    seen[next] = true;
    while (depth > 0) {
        const int32_t at = stack[--depth];
        if (at == from)
            return true;
        for (int32_t i = at; i <= at + 1 && i < busStripCount_; ++i) {
            const ChannelStrip* s = busStrip(i);
            if (!s || (i != at && node(i) != at))
                continue;
            int32_t targets[2 + ChannelStrip::kSends] = {s->outputIndexL, s->outputIndexR};
            for (int32_t k = 0; k < ChannelStrip::kSends; ++k)
                targets[2 + k] = s->sendDestination[k];
            for (const int32_t t : targets) {
                next = fed(t);
                if (next >= 0 && !seen[next]) {
                    seen[next] = true;
                    stack[depth++] = next;
                }
            }
        }
    }
    return false;
}

void ChannelPool::linkBusStripPair(int32_t index, bool flag)
{
    const int32_t even = index & ~1;
    for (int32_t i = even; i <= even + 1; ++i)
        if (ChannelStrip* s = busStrip(i))
            s->linked.store(flag ? 1 : 0, std::memory_order_relaxed);
}

void ChannelPool::resetBusStripBus(int32_t index)
{
    if (ChannelBuffer* bus = busStripBus(index)) {
        // Something outside the pool (an instrument) rendered into the bus: the strip mixes
        // it in this block, and the next clear writes zeros whatever it holds.
        bus->cleared = 0;
        bus->written.store(1, std::memory_order_relaxed);
    }
}

template <class F>
void ChannelPool::forEachStrip(F f)
{
    for (int32_t i = 0; i < count_; ++i)
        if (channels_[i]->strip)
            f(*channels_[i]->strip);
    for (int32_t i = 0; i < busStripCount_; ++i)
        f(*busStrips_[i]);
}

void ChannelPool::dropBusRoutes(int32_t busIndex)
{
    forEachStrip([busIndex](ChannelStrip& s) { s.forgetDestination(busIndex); });
}

void ChannelPool::buildSendLists()
{
    forEachStrip([](ChannelStrip& s) { s.buildSendList(); });
}

std::atomic<Cluster*>* ChannelPool::segmentCursor(int32_t index)
{
    return index >= 0 && index < count_ ? &current_[index] : nullptr;
}

ChannelStrip* ChannelPool::stripAt(int32_t index)
{
    if (index >= kFirstBusStrip)
        return busStrip(index - kFirstBusStrip);
    PlaybackChannel* c = channel(index);
    return c ? c->strip : nullptr;
}

void ChannelPool::monitorGainsChanged(int32_t strip, int32_t outputL, int32_t outputR, float left, float right)
{
    if (inputMonitor_ && strip < count_)
        inputMonitor_->setMonitorRouting(strip, left, right, outputL, outputR);
}

// ---------------------------------------------------------------- holds and changes

void ChannelPool::release()
{
    int32_t value = holdCount_.load(std::memory_order_relaxed);
    while (value > 0 && !holdCount_.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel))
        ;
}

void ChannelPool::pauseHousekeeping()
{
    housekeepingPaused_.store(true, std::memory_order_release);
    hold();
    // A step that began before the hold finishes first.
    awaitStep();
}

void ChannelPool::resumeHousekeeping()
{
    housekeepingPaused_.store(false, std::memory_order_release);
    release();
}

void ChannelPool::beginChange()
{
    savedBusEngineOn_ = engine_ && engine_->busEngineOn();
    // Channels come and go until endChange: the disk thread's report of a failed file waits
    // for it, as for any holder out of step.
    lockOutOfStep();
    stopAll(true);
    hold();
    awaitStep();
    if (engine_)
        engine_->setBusEngineOn(false);
    resetChannels();
}

void ChannelPool::endChange()
{
    engineClearOutOfMemory();
    if (engine_)
        engine_->setBusEngineOn(savedBusEngineOn_ != 0);
    if (outOfStepDepth_ == 1)
        stopFailedChannels();
    release();
    unlockOutOfStep();
}

// ---------------------------------------------------------------- transport

bool ChannelPool::isRunning() const
{
    const int32_t s = state();
    return s == kPoolRunning || (s == kPoolHousekeeping && savedState_.load(std::memory_order_acquire) == kPoolRunning);
}

int32_t ChannelPool::playPosition() const { return rawPosition() + subBlockIndex.load(std::memory_order_relaxed) * blockSize_; }

int32_t ChannelPool::renderPosition() const
{
    return renderPosition_.load(std::memory_order_relaxed) + subBlockIndex.load(std::memory_order_relaxed) * blockSize_;
}

bool ChannelPool::locate(int32_t position, const EngineBitSet& set)
{
    if (SkarnTap* tap = engine_ ? engine_->linkTap() : nullptr)
        tap->onEngineLocate(position);
    setAdvancing(false);
    const OutOfStepHold held(*this);
    if (state() != kPoolIdle)
        stop(set, false);
    setState(kPoolLocating);
    cuePosition_ = position;
    bool all = true;
    for (int32_t i = 0; i < count_; ++i) {
        if (!set.test(i))
            continue;
        if (channels_[i]->cue(position)) {
            activeSet.set(i);
            serviceSet.set(i);
        } else {
            all = false;
        }
    }
    // What the cue did not reach of the preload is fetched now.
    for (int32_t i = 0; i < count_; ++i) {
        PlaybackChannel* c = channels_[i];
        if (!set.test(i) || recordingSet.test(i) || c->inputMode != kInputPlay)
            continue;
        if (c->nextSegmentPos < position + preload && c->scheduleNext())
            serviceSet.clear(i);
    }
    setState(kPoolCued);
    return all;
}

bool ChannelPool::start(int32_t* outPosition, const EngineBitSet& set, double hostTime)
{
    const OutOfStepHold held(*this);
    if (state() != kPoolCued)
        return false;
    setState(kPoolStarting);
    const int32_t cue = cuePosition_;
    bool all = true;
    for (int32_t i = 0; i < count_; ++i)
        if (set.test(i) && !channels_[i]->start(cue))
            all = false;
    if (SkarnTap* tap = engine_ ? engine_->linkTap() : nullptr)
        tap->onEngineStart();
    setRenderPosition(rawPosition());
    setPosition(cue);
    publishPosition();
    // The time to align to is set before the pool runs: the audio thread takes the start
    // only from a running pool, and a block that sees the pool running and the start still
    // pending renders as stopped, so no block plays or records ahead of the alignment.
    if (engine_)
        engine_->setStartTime(hostTime);
    setState(kPoolRunning);
    // Without a time to align to, the position advances from the next block on.
    if (hostTime == 0)
        setAdvancing(true);
    if (outPosition)
        *outPosition = cue;
    return all;
}

bool ChannelPool::startNow(int32_t* outPosition, const EngineBitSet& set)
{
    return start(outPosition, set, engine_ ? engine_->hostTimeNs() : 0.0);
}

bool ChannelPool::stop(const EngineBitSet& set, bool force)
{
    if (engine_) {
        if (SkarnTap* tap = engine_->linkTap())
            tap->onEngineStop();
        engine_->setStartTime(0);
    }
    const OutOfStepHold held(*this);
    setAdvancing(false);
    const int32_t s = state();
    if (s == kPoolStopping || ((s == kPoolIdle || s == kPoolCued) && !force))
        return true;
    if (recordingSet.any() && engine_)
        engine_->waitBlocks(1);
    setState(kPoolStopping);
    // A block already under way still renders the channels and strips this stop changes:
    // it finishes first. Blocks that start later see the pool stopping.
    engineThreads().waitBlockDone();
    bool all = true;
    for (int32_t i = 0; i < count_; ++i) {
        if (!set.test(i))
            continue;
        if (channels_[i]->stop(force)) {
            activeSet.clear(i);
            serviceSet.set(i);
        } else {
            all = false;
        }
    }
    setState(kPoolIdle);
    // Without a disk thread nobody else would work off the closes and cancels.
    if (synchronousDisk.load(std::memory_order_relaxed))
        clusters_.service();
    clusters_.afterStop();
    return all;
}

void ChannelPool::stopAll(bool force)
{
    stop(allocatedSet, force);
    forEachStrip([](ChannelStrip& s) { s.reset(); });
}

bool ChannelPool::stopChannel(int32_t index)
{
    PlaybackChannel* c = channel(index);
    if (!c || !c->stop(true))
        return false;
    activeSet.clear(index);
    serviceSet.set(index);
    return true;
}

void ChannelPool::waitPositionChange(int32_t position)
{
    const int32_t from = position ? position : rawPosition();
    startDeadline(2);
    while (rawPosition() == from && !deadlinePassed()) {
    }
}

void ChannelPool::recue()
{
    if (!isRunning())
        return;
    const int32_t at = playPosition();
    stopAll(false);
    waitPositionChange(0);
    locate(at, allocatedSet);
    startNow(nullptr, allocatedSet);
    waitPositionChange(0);
}

void ChannelPool::refillChannel(int32_t index)
{
    if (PlaybackChannel* c = channel(index))
        c->refillPending = 1;
}

bool ChannelPool::armChannels(bool flag, const EngineBitSet& set)
{
    // Arming stops a playing channel and empties its event list.
    const OutOfStepHold held = holdOutOfStep();
    bool all = true;
    for (int32_t i = 0; i < count_; ++i) {
        if (!set.test(i))
            continue;
        PlaybackChannel* c = channels_[i];
        if (!c->setRecordArm(flag))
            all = false;
        if (!flag && c->stereoPair && !c->pairSlave)
            if (PlaybackChannel* partner = channel(i + 1))
                partner->setRecordArm(false);
    }
    return all;
}

void ChannelPool::setRecording(bool flag, EngineBitSet& set, int32_t* outPosition)
{
    const OutOfStepHold held = holdOutOfStep();
    if (!flag) {
        if (engine_)
            engine_->waitBlocks(2);
        if (recorder_)
            recorder_->stopChannels(set);
    }
    for (int32_t i = 0; i < count_; ++i) {
        if (!set.test(i) || !channels_[i]->setRecordArm(flag))
            continue;
        if (flag)
            recordingSet.set(i);
        else
            recordingSet.clear(i);
    }
    if (recordingSet.any()) {
        if (outPosition)
            *outPosition = playPosition();
        if (recorder_)
            recorder_->startTake();
    }
    set.copy(recordingSet);
}

void ChannelPool::scheduleRound(int32_t limit, bool running)
{
    for (int32_t round = 0; round < count_; ++round) {
        if (running) {
            // Channels that must restart come first.
            for (int32_t i = 0; i < count_; ++i)
                if (channels_[i]->refillPending)
                    channels_[i]->scheduleNext();
            if (clusters_.freeBuffered() == 0)
                return;
        } else if (clusters_.freeBuffered() < 2) {
            return;
        }
        // The channel that lies furthest behind gets the next cluster; ties to the lowest.
        PlaybackChannel* behind = nullptr;
        for (int32_t i = 0; i < count_; ++i) {
            PlaybackChannel* c = channels_[i];
            if (running ? !c->started : (!serviceSet.test(i) || recordingSet.test(i)))
                continue;
            if (c->pairSlave || c->inputMode != kInputPlay || c->nextSegmentPos >= kNoMoreAudio)
                continue;
            if (!behind || c->nextSegmentPos < behind->nextSegmentPos)
                behind = c;
        }
        if (!behind || behind->nextSegmentPos >= limit)
            return;
        const int32_t before = behind->nextSegmentPos;
        if (behind->scheduleNext())
            serviceSet.clear(behind->index);
        if (behind->nextSegmentPos == before && !behind->refillPending)
            return; // no cluster to be had: the next step tries again
    }
}

namespace {
// Set while this thread runs a housekeeping step: what the step calls may hold the pool
// without waiting for the step itself.
thread_local bool tInStep = false;
} // namespace

// Marks a step as under way before it tries to hold the pool: a transport operation that
// holds the pool and then finds the mark waits for the step, and one that held it first
// makes the step back off.
ChannelPool::OutOfStepHold::OutOfStepHold(ChannelPool& pool) : pool_(pool), excludes_(!tInStep)
{
    if (excludes_)
        pool_.lockOutOfStep();
    pool_.hold();
    pool_.awaitStep();
    if (excludes_ && pool_.outOfStepDepth_ == 1)
        pool_.stopFailedChannels();
}

ChannelPool::OutOfStepHold::~OutOfStepHold()
{
    // A file that failed while this hold kept the disk thread from stopping its channel.
    if (excludes_ && pool_.outOfStepDepth_ == 1)
        pool_.stopFailedChannels();
    pool_.release();
    if (excludes_)
        pool_.unlockOutOfStep();
}

void ChannelPool::lockOutOfStep()
{
    outOfStep_.lock();
    ++outOfStepDepth_;
}

void ChannelPool::unlockOutOfStep()
{
    --outOfStepDepth_;
    outOfStep_.unlock();
}

class ChannelPool::StepMark {
public:
    explicit StepMark(ChannelPool& pool) : pool_(pool), outer_(tInStep)
    {
        pool_.stepping_.fetch_add(1, std::memory_order_seq_cst);
        tInStep = true;
    }
    ~StepMark()
    {
        tInStep = outer_;
        pool_.stepping_.fetch_sub(1, std::memory_order_seq_cst);
    }
    StepMark(const StepMark&) = delete;
    StepMark& operator=(const StepMark&) = delete;

private:
    ChannelPool& pool_;
    bool outer_;
};

bool ChannelPool::inHousekeepingStep() { return tInStep; }

void ChannelPool::awaitStep() const
{
    if (tInStep)
        return;
    // Without a bound: a step never waits for a holder of the pool (it backs off from one
    // that came first), so it ends; one that went on meanwhile would walk the lists this
    // holder changes.
    for (OtherThreadWait wait; stepping_.load(std::memory_order_seq_cst) > 0; wait.pause()) {
    }
}

void ChannelPool::housekeeping(int32_t limit)
{
    if (engine_ && engine_->blockInProgress())
        return;
    StepMark mark(*this);
    if (hold() != 1) {
        release();
        return;
    }
    step(limit);
    release();
}

void ChannelPool::pausedHousekeeping(int32_t limit)
{
    if (!housekeepingPaused()) {
        housekeeping(limit);
        return;
    }
    // The pause's hold keeps every other step out; this one is its owner's. It keeps out
    // whoever holds the pool out of step too (the application changing a channel): such a
    // holder found no step under way when it came, so it changes the lists until it lets go,
    // and the step waits for that; one that comes later waits for the step. The disk thread
    // leaves a paused pool's channels to these steps.
    lockOutOfStep();
    {
        StepMark mark(*this);
        hold();
        step(limit);
        release();
    }
    unlockOutOfStep();
}

void ChannelPool::step(int32_t limit)
{
    const int32_t s = state();
    if (s == kPoolStopping || s == kPoolStarting || s == kPoolLocating || s == kPoolHousekeeping)
        return;
    stopFailedChannels();
    savedState_.store(s, std::memory_order_release);
    setState(kPoolHousekeeping);
    if (clusters_.idle()) {
        if (s == kPoolRunning) {
            clusters_.collect();
            scheduleRound(limit ? limit : playPosition() + 6 * int32_t(sampleRate_), true);
        } else if (activeSet.any() && serviceSet.any()) {
            scheduleRound(limit ? limit : cuePosition_ + preload, false);
        }
    }
    if (automation_)
        automation_->housekeeping();
    const uint32_t status = clusters_.takeStatus();
    if (status & ~0xffffu)
        engineErrorFlags().raise(status & ~0xffffu);
    // A stop or locate that came meanwhile keeps its own state.
    int32_t expected = kPoolHousekeeping;
    state_.compare_exchange_strong(expected, s, std::memory_order_acq_rel);
}

void ChannelPool::updateLatency(bool force, bool noRecue)
{
    const int32_t before = maximumLatency_;
    int32_t most = 0;
    for (int32_t i = 0; i < count_; ++i)
        most = std::max(most, strip_->latency(i));
    for (int32_t i = 0; i < busStripCount_; ++i)
        most = std::max(most, busStrips_[i]->insertLatencySamples);
    maximumLatency_ = most;
    if (noRecue || !isRunning() || recordingSet.any())
        return;
    if (force || (preroll_ && most != before))
        recue();
}

void ChannelPool::setPreroll(bool flag)
{
    const bool changed = (preroll_ != 0) != flag;
    preroll_ = flag ? 1 : 0;
    updateLatency(changed, false);
}

void ChannelPool::setDelayCompensation(bool flag)
{
    const bool changed = (latencyCompensation.load(std::memory_order_acquire) != 0) != flag;
    latencyCompensation.store(flag ? 1 : 0, std::memory_order_release);
    updateLatency(changed, false);
}

int32_t ChannelPool::configureDiskQueue(int32_t bufferCount, int32_t bufferSize)
{
    beginChange();
    const int32_t result = clusters_.resize(bufferCount, bufferSize);
    endChange();
    return result;
}

void ChannelPool::rateChanged()
{
    for (int32_t i = 0; i < count_; ++i) {
        PlaybackChannel* c = channels_[i];
        c->aheadThreshold = int32_t(2.0 * sampleRate_) & ~1;
        c->lookAhead = int32_t(4.0 * sampleRate_);
        c->events.lookAhead = 3 * int32_t(sampleRate_);
    }
    const double rate = sampleRate_;
    forEachStrip([rate](ChannelStrip& s) { s.setSampleRate(rate); });
}

void ChannelPool::sampleRateChanged(double rate)
{
    sampleRate_ = rate;
    rateChanged();
}

void ChannelPool::refreshAll()
{
    for (int32_t i = 0; i < count_; ++i)
        strip_->refresh(i);
    for (int32_t i = 0; i < busStripCount_; ++i)
        busStrips_[i]->resetRouting();
}

void ChannelPool::resetChannels()
{
    for (int32_t i = 0; i < count_; ++i)
        channels_[i]->reset();
}

// ---------------------------------------------------------------- block work

void ChannelPool::skipSamples(int32_t frames, int32_t firstChannel)
{
    if (automation_)
        automation_->advance(frames);
    skipChannels(frames, firstChannel);
}

void ChannelPool::skipChannels(int32_t frames, int32_t firstChannel)
{
    // Channels waiting for their start, monitoring, or the odd half of a pair keep still.
    for (int32_t i = firstChannel; i < count_; ++i) {
        PlaybackChannel* c = channels_[i];
        if (c->waitForStart || (c->inputMode & kInputMonitor) || c->pairSlave)
            continue;
        c->skip(frames);
    }
}

void ChannelPool::delaySamples(int32_t frames)
{
    if (automation_)
        automation_->delay(frames);
    for (int32_t i = 0; i < count_; ++i)
        channels_[i]->insertDelay(frames);
}

namespace {
// The block takes part in the pool's hold count for its channel work, so that a
// housekeeping step that begins meanwhile finds itself not alone and leaves the chains to
// the next round; the block itself never waits, it only learns whether it holds alone.
class BlockHold {
public:
    BlockHold(std::atomic<uint8_t>& flag, std::atomic<uint8_t>& alone, ChannelPool& pool) : flag_(flag), pool_(pool)
    {
        alone.store(pool_.hold() == 1 ? 1 : 0, std::memory_order_relaxed);
        flag_.store(1, std::memory_order_relaxed);
    }
    ~BlockHold()
    {
        flag_.store(0, std::memory_order_relaxed);
        pool_.release();
    }
    BlockHold(const BlockHold&) = delete;
    BlockHold& operator=(const BlockHold&) = delete;

private:
    std::atomic<uint8_t>& flag_;
    ChannelPool& pool_;
};
} // namespace

void ChannelPool::awaitBlockDone() const
{
    if (!engine_ || BusEngine::renderingHere())
        return;
    for (OtherThreadWait wait; engine_->blockInProgress(); wait.pause()) {
    }
}

void ChannelPool::processChannels(int32_t frames)
{
    // A stop changes the channels and their strips once the block under way is done; a
    // block that starts meanwhile leaves them alone. Sequentially consistent: the stop
    // sets the state and then reads the in-pass flags this block set before it got here.
    if (state_.load(std::memory_order_seq_cst) == kPoolStopping)
        return;
    // While the transport stands, a scrub player is all that sounds.
    if (!isRunning()) {
        if (ScrubPlayer* scrub = ScrubPlayer::current()) {
            ChannelBuffer* left = bus_ ? bus_->busBuffer(0) : nullptr;
            ChannelBuffer* right = bus_ ? bus_->busBuffer(1) : nullptr;
            if (left && right) {
                scrub->render(frames, left->data, right->data);
                left->cleared = right->cleared = 0;
            }
            return;
        }
    }
    if (isRunning() && automation_)
        automation_->advance(frames);
    const BlockHold held(blockHold_, blockAlone_, *this);
    // With the split on, a block that does not go split is timed: its work decides when
    // splitting pays. The split is reached only when on (its first use makes it).
    bool timed = false;
    if (twoProcessor && frames > 3) {
        if (abort) {
            skipChannels(frames, 0);
            return;
        }
        RenderSplit& split = renderSplit();
        if (split.splitPays(split.channels, count_, frames) && !(offlineRender && channelsRamp())) {
            split.splitChannels(*this, frames);
            return;
        }
        timed = split.channelSplitOn();
    }
    const int64_t from = timed ? RenderSplit::clockNs() : 0;
    struct Groups {
        PlaybackStrip& strip;
        bool ended = false;
        explicit Groups(PlaybackStrip& s) : strip(s) { strip.beginGroups(); }
        ~Groups()
        {
            if (!ended)
                strip.endGroups();
        }
        Groups(const Groups&) = delete;
        Groups& operator=(const Groups&) = delete;
    } groups(*strip_);
    for (int32_t i = 0; i < count_; ++i) {
        strip_->setBlockOffset(i, 0);
        channels_[i]->process(frames);
        if (abort) {
            // The rest only advance their streams (the queue has advanced already).
            skipChannels(frames, i + 1);
            return;
        }
    }
    if (timed) {
        groups.strip.endGroups(); // the grouped strips' mix is part of the work
        groups.ended = true;
        RenderSplit::noteAloneWork(renderSplit().channels, RenderSplit::clockNs() - from);
    }
}

bool ChannelPool::channelsRamp()
{
    for (int32_t i = 0; i < count_; ++i) {
        const PlaybackChannel* c = channels_[i];
        if (c->pairSlave)
            continue;
        // A stopped channel's fade is a ramp too: over a part it would fall faster.
        if (c->tailPending.load(std::memory_order_relaxed) || strip_->ramps(i, c->mayRenderData()))
            return true;
    }
    return false;
}

bool ChannelPool::busStripsRamp(int32_t first, int32_t last)
{
    for (int32_t k = std::max(first, 0); k <= last && k < busStripCount_; ++k) {
        ChannelStrip* s = busStrips_[k];
        s->adoptSetup();
        if (s->needsRender() && s->rampsInNextMix())
            return true;
    }
    return false;
}

void ChannelPool::clearBusStripInputs()
{
    if (changing.load(std::memory_order_acquire))
        return;
    for (int32_t i = 0; i < busStripCount_; ++i) {
        ChannelBuffer* input = busStrips_[i]->ownInput;
        if (!input)
            continue;
        input->clear(input->written.load(std::memory_order_relaxed) != 0);
        input->written.store(0, std::memory_order_relaxed);
    }
}

void ChannelPool::mixBusStrips(int32_t frames)
{
    if (changing.load(std::memory_order_acquire))
        return;
    bool timed = false;
    if (twoProcessor && busStripCount_ >= 2 && frames > 3) {
        RenderSplit& split = renderSplit();
        if (split.splitPays(split.strips, busStripCount_, frames) && !(offlineRender && busStripsRamp(0, busStripCount_ - 1))) {
            split.splitBusStrips(*this, 0, busStripCount_ - 1, frames);
            return;
        }
        timed = split.channelSplitOn();
    }
    const int64_t from = timed ? RenderSplit::clockNs() : 0;
    for (int32_t i = 0; i < busStripCount_; ++i)
        strip_->renderBus(kFirstBusStrip + i, frames);
    if (timed)
        RenderSplit::noteAloneWork(renderSplit().strips, RenderSplit::clockNs() - from);
}

// ---------------------------------------------------------------- callbacks

void ChannelPool::channelLoaded(int32_t channel, int32_t end)
{
    if (PlaybackChannel* c = this->channel(channel))
        c->loadedEnd.store(end, std::memory_order_relaxed);
}

void ChannelPool::channelFileFailed(int32_t channel)
{
    if (channel < 0 || channel >= kMaxChannels)
        return;
    failedFiles_[channel / 64].fetch_or(uint64_t(1) << (channel % 64), std::memory_order_seq_cst);
    // Only a try: a holder of the channels (a locate, a stop, a change) may be waiting for
    // this queue to be worked off, and stops the channel itself as it lets go. Inside a hold
    // of this thread's own (it serves the queue while it holds), that hold's end does it.
    if (!outOfStep_.try_lock())
        return;
    if (outOfStepDepth_ == 0) {
        ++outOfStepDepth_;
        hold();
        // A step under way may be walking the channel's lists, and a paused pool's owner
        // renders from them: their steps stop the channel.
        if (stepping_.load(std::memory_order_seq_cst) == 0 && !housekeepingPaused())
            stopFailedChannels();
        release();
        --outOfStepDepth_;
    }
    outOfStep_.unlock();
}

void ChannelPool::stopFailedChannels()
{
    for (int32_t word = 0; word < kFailedWords; ++word) {
        if (failedFiles_[word].load(std::memory_order_relaxed) == 0)
            continue;
        for (uint64_t bits = failedFiles_[word].exchange(0, std::memory_order_acq_rel); bits; bits &= bits - 1) {
            const int32_t index = word * 64 + std::countr_zero(bits);
            PlaybackChannel* c = this->channel(index);
            if (!c)
                continue;
            // The queue left the slot failed, so nobody else takes it while the channel
            // still names it; the channel must not close it, it gives it back.
            if (DiskFile* file = c->openFile; file && file->state.load(std::memory_order_acquire) == kDiskFileFailed) {
                c->openFile = nullptr;
                c->openFileSpec[0] = 0;
                c->openFileCount = 0;
                file->fileRef.store(0, std::memory_order_relaxed);
                file->state.store(kDiskFileFree, std::memory_order_release);
            }
            if (c->stop(false)) {
                activeSet.clear(index);
                serviceSet.set(index);
            }
        }
    }
}

bool ChannelPool::fileFailuresPending() const
{
    for (const std::atomic<uint64_t>& word : failedFiles_)
        if (word.load(std::memory_order_acquire) != 0)
            return true;
    return false;
}

bool ChannelPool::channelStarved(int32_t channel) const
{
    PlaybackChannel* c = this->channel(channel);
    return c && c->installed && current(channel)->endless;
}

bool ChannelPool::anyChannelStarved() const
{
    for (int32_t i = 0; i < count_; ++i)
        if (channelStarved(i))
            return true;
    return false;
}

void ChannelPool::channelNeedsRefill(int32_t channel)
{
    if (PlaybackChannel* c = this->channel(channel))
        c->refillPending = 1;
}

int32_t ChannelPool::monitorState(int32_t channel) const
{
    const PlaybackChannel* c = this->channel(channel);
    return c ? c->inputMode.load() : 0;
}

void ChannelPool::channelLevels(int32_t channel, float* left, float* right) const
{
    if (this->channel(channel)) {
        strip_->levels(channel, left, right);
    } else {
        *left = 0;
        *right = 0;
    }
}

bool ChannelPool::firstOfLinkedPair(int32_t channel) const
{
    const PlaybackChannel* c = this->channel(channel);
    return c && c->stereoPair && !c->pairSlave;
}

int32_t ChannelPool::outputIndex(int32_t channel) const
{
    int32_t left = 0, right = 1;
    if (this->channel(channel))
        strip_->outputs(channel, &left, &right);
    return left;
}

void ChannelPool::rearmRecording(int32_t channel)
{
    if (PlaybackChannel* c = this->channel(channel)) {
        // Disarming cues the channel again, which empties and refills its event list.
        const OutOfStepHold held = holdOutOfStep();
        c->setRecordArm(false);
        c->setRecordArm(true);
    }
}

} // namespace lumetra
