#include "engine/channels/ChannelPool.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"

namespace lumetra {

ChannelPool::~ChannelPool() { destroy(); }

bool ChannelPool::create(const Setup& setup)
{
    destroy();
    if (setup.channels < 0 || setup.channels > kMaxChannels)
        return false;
    sampleRate_ = setup.sampleRate;
    blockSize_ = setup.blockSize;
    outputLatency_ = setup.outputLatency;
    for (auto& entry : current_)
        entry.store(&silenceCluster(), std::memory_order_relaxed);
    clusters_.setClient(this);
    bool ok = clusters_.create(setup.channels, setup.buffers, setup.bufferSize);
    ok = ok && files_.create(&clusters_, setup.channels);
    for (int32_t i = 0; ok && i < setup.channels; ++i) {
        channels_[i] = PlaybackChannel::create(i, this, &files_, &clusters_);
        ok = channels_[i] != nullptr;
        if (ok)
            count_ = i + 1;
    }
    allChannels.init(count_);
    recordingSet.init(count_);
    cuedSet.init(count_);
    needsPrefetch.init(count_);
    for (int32_t i = 0; i < count_; ++i)
        allChannels.set(i);
    if (!ok) {
        engineErrorFlags().raise(kEngineErrorOutOfMemory);
        destroy();
    }
    return ok;
}

void ChannelPool::destroy()
{
    for (int32_t i = 0; i < count_; ++i) {
        PlaybackChannel::destroy(channels_[i]);
        channels_[i] = nullptr;
    }
    count_ = 0;
    clusters_.service(); // the closes the channels posted
    files_.destroy();
    clusters_.destroy();
    setState(kTransportStopped);
}

void ChannelPool::setFeeder(ChannelFeeder feeder, void* context)
{
    for (int32_t i = 0; i < count_; ++i)
        channels_[i]->record.setFeeder(feeder, context);
}

void ChannelPool::lowerBusy()
{
    int32_t value = busy_.load(std::memory_order_relaxed);
    while (value > 0 && !busy_.compare_exchange_weak(value, value - 1, std::memory_order_acq_rel))
        ;
}

int32_t ChannelPool::locate(int32_t position, const EngineBitSet& set)
{
    if (running())
        stop(allChannels, false);
    setState(kTransportLocating);
    cuePosition_ = position;
    bool all = true;
    for (int32_t i = 0; i < count_; ++i) {
        if (!set.test(i))
            continue;
        cuedSet.set(i);
        needsPrefetch.set(i);
        all = channels_[i]->cue(position) && all;
    }
    for (int32_t i = 0; i < count_; ++i) {
        PlaybackChannel* c = channels_[i];
        if (set.test(i) && c->inputMode == kInputPlay && c->nextSegmentPos < position + preloadSize)
            c->scheduleOne();
    }
    setState(kTransportCued);
    return all ? 1 : 0;
}

int32_t ChannelPool::start(const EngineBitSet& set)
{
    if (state() != kTransportCued)
        return 0;
    setState(kTransportStarting);
    for (int32_t i = 0; i < count_; ++i)
        if (set.test(i))
            channels_[i]->start(cuePosition_);
    setPosition(cuePosition_);
    setState(kTransportRunning);
    return 1;
}

int32_t ChannelPool::stop(const EngineBitSet& set, bool closeFiles)
{
    const int32_t s = state();
    if (s == kTransportStopped || s == kTransportCued)
        return 1;
    setState(kTransportStopping);
    bool all = true;
    for (int32_t i = 0; i < count_; ++i) {
        if (!set.test(i))
            continue;
        all = channels_[i]->stop(closeFiles) && all;
        cuedSet.clear(i);
        needsPrefetch.set(i);
    }
    setState(kTransportStopped);
    clusters_.afterStop();
    return all ? 1 : 0;
}

void ChannelPool::scheduleRound(int32_t horizon, bool cuedOnly)
{
    // The channel that lies furthest behind gets the next free cluster, once per channel.
    for (int32_t round = 0; round < count_; ++round) {
        if (clusters_.freeBuffered() == 0)
            return;
        PlaybackChannel* behind = nullptr;
        for (int32_t i = 0; i < count_; ++i) {
            PlaybackChannel* c = channels_[i];
            if (cuedOnly ? !needsPrefetch.test(i) : !c->started)
                continue;
            if (c->pairSlave || c->inputMode != kInputPlay || c->nextSegmentPos >= kNoMoreAudio)
                continue;
            if (!behind || c->nextSegmentPos < behind->nextSegmentPos)
                behind = c;
        }
        if (!behind || behind->nextSegmentPos >= horizon)
            return;
        const int32_t before = behind->nextSegmentPos;
        const bool satisfied = behind->scheduleNext();
        if (cuedOnly && satisfied)
            needsPrefetch.clear(behind->index);
        if (behind->nextSegmentPos == before && !behind->refillPending)
            return; // no cluster to be had: the next pass tries again
    }
}

void ChannelPool::housekeeping()
{
    if (raiseBusy() != 1) {
        lowerBusy();
        return;
    }
    const int32_t s = state();
    if (s == kTransportStopping || s == kTransportStarting || s == kTransportLocating) {
        lowerBusy();
        return;
    }
    setState(kTransportUpdating);
    if (clusters_.idle()) {
        if (s == kTransportRunning) {
            clusters_.collect();
            scheduleRound(position() + int32_t(6.0 * sampleRate_), false);
        } else if (s == kTransportCued) {
            scheduleRound(cuePosition_ + preloadSize, true);
        }
    }
    const uint32_t status = clusters_.takeStatus();
    if (status & ~0xffffu)
        engineErrorFlags().raise(status & ~0xffffu);
    setState(s);
    lowerBusy();
}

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
    for (int32_t i = 0; i < count_; ++i)
        channels_[i]->insertDelay(frames);
}

void ChannelPool::processChannels(int32_t frames)
{
    if (running() && automation_)
        automation_->advance(frames);
    // The two-processor split is not built: both halves run here, one after the other.
    if (twoProcessor && frames > 3 && abort) {
        skipChannels(frames, 0);
        return;
    }
    for (int32_t i = 0; i < count_; ++i) {
        strip_->setBlockOffset(i, 0);
        channels_[i]->process(frames);
        if (abort) {
            // The rest only advance their streams (the queue has advanced already).
            skipChannels(frames, i + 1);
            return;
        }
    }
}

void ChannelPool::channelLoaded(int32_t channel, int32_t end)
{
    if (PlaybackChannel* c = this->channel(channel))
        c->loadedEnd = end;
}

void ChannelPool::channelFileFailed(int32_t channel)
{
    PlaybackChannel* c = this->channel(channel);
    if (!c)
        return;
    // The queue freed the slot: the channel must not close it again.
    c->openFile = nullptr;
    c->openFileSpec[0] = 0;
    c->openFileCount = 0;
    if (c->stop(false)) {
        cuedSet.clear(channel);
        needsPrefetch.set(channel);
    }
}

bool ChannelPool::channelStarved(int32_t channel) const
{
    PlaybackChannel* c = this->channel(channel);
    return c && c->installed && current(channel)->endless;
}

void ChannelPool::channelNeedsRefill(int32_t channel)
{
    if (PlaybackChannel* c = this->channel(channel))
        c->refillPending = 1;
}

} // namespace lumetra
