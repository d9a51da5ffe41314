#include "engine/bus/BusEngine.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/bsio/SkarnTap.h"
#include "engine/channels/ChannelPool.h"
#include "engine/click/ClickPlayer.h"
#include "engine/mixing/SendMixer.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/threads/EngineThreads.h"
#include "foundation/object/ByteOrder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace lumetra {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
// Set on the thread inside a pass: a switch-off from within it must not wait for itself.
thread_local bool tInPass = false;
// Set on the thread inside a block's channel work: a wait for the block from there would
// wait for itself.
thread_local bool tInBlock = false;

std::atomic<BusEngine*> gBusEngine{nullptr};
std::atomic<EngineHostClock> gHostClock{nullptr};

double platformNowNs()
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The function an outside thread calls per block in the externally driven render mode.
void renderOnWorkerEntry()
{
    if (BusEngine* engine = busEngine())
        engine->renderOnWorker();
}

float* allocFloats(size_t bytes) { return static_cast<float*>(engineAlloc(bytes)); }
} // namespace

BusEngine* busEngine() { return gBusEngine.load(std::memory_order_acquire); }
void setBusEngine(BusEngine* engine) { gBusEngine.store(engine, std::memory_order_release); }

int32_t engineAudioPriority() { return engineThreads().audioPriority(); }
void engineSetAudioPriority(int32_t level) { engineThreads().setAudioPriority(level); }

double engineHostTimeNs()
{
    EngineHostClock clock = gHostClock.load(std::memory_order_acquire);
    return clock ? clock() : platformNowNs();
}
double engineNowNs() { return engineHostTimeNs(); }
void setEngineHostClock(EngineHostClock clock) { gHostClock.store(clock, std::memory_order_release); }

ExternalBus::ExternalBus(uint32_t length, float* storage, int32_t slot_)
    : ChannelBuffer(length, fourcc("Extn"), storage), magic(fourcc("ExBs")), slot(slot_)
{
}

// ---------------------------------------------------------------- construction

BusEngine::BusEngine(BsioHost& host, ChannelPool* pool) : host_(host), pool_(pool)
{
    for (auto& level : busLevels_)
        level.store(0.0f, kRelaxed);
    rebuildBuffers();
}

BusEngine::~BusEngine()
{
    if (busEngine() == this)
        setBusEngine(nullptr);
    for (ExternalBus*& bus : externalBusses_) {
        engineDelete(bus);
        bus = nullptr;
    }
    freeBuffers();
}

void BusEngine::freeBuffers()
{
    engineDelete(mainSet_);
    engineDelete(sendSet_);
    engineDelete(sendMixer_);
    mainSet_ = sendSet_ = nullptr;
    sendMixer_ = nullptr;
    outputSets_[0] = nullptr;
    for (int32_t k = 1; k < kOutputSets; ++k) {
        engineDelete(outputSets_[k]);
        outputSets_[k] = nullptr;
    }
    currentOutputSet_ = nullptr;
    for (BufferSet*& target : sendTargets_)
        target = nullptr;
    engineFree(workBuffers_[0]);
    engineFree(furtherWork_[0]);
    engineFree(nullChannel_);
    for (float*& w : workBuffers_)
        w = nullptr;
    furtherWork_[0] = furtherWork_[1] = nullptr;
    nullChannel_ = nullptr;
}

bool BusEngine::rebuildBuffers()
{
    const uint8_t wasSuspended = suspended_.load(kRelaxed);
    setSuspended(true);
    freeBuffers();
    blockLength_ = uint32_t(host_.blockSize() > 0 ? host_.blockSize() : 0);
    activeOutputs_ = host_.activeOutputs();
    const size_t block = blockLength_;
    bool ok = block > 0;
    if (ok) {
        if (float* work = allocFloats(16 * block))
            for (int32_t k = 0; k < 4; ++k)
                workBuffers_[k] = work + size_t(k) * block;
        // Two halves of 2 x block bytes each.
        if (float* further = allocFloats(4 * block)) {
            furtherWork_[0] = further;
            furtherWork_[1] = further + block / 2;
        }
        nullChannel_ = allocFloats(4 * block);
        sendMixer_ = engineNew<SendMixer>(blockLength_);
        sendSet_ = engineNew<BufferSet>(blockLength_, kSendBusses, fourcc("Send"));
        mainSet_ = engineNew<BufferSet>(blockLength_, 2, fourcc("Outp"));
        if (sendSet_ && sendSet_->count == 0)
            engineDelete(std::exchange(sendSet_, nullptr));
        if (mainSet_ && mainSet_->count == 0)
            engineDelete(std::exchange(mainSet_, nullptr));
        outputSets_[0] = currentOutputSet_ = mainSet_;
        for (int32_t bus = 0; bus < kSendBusses; ++bus) {
            sendTargets_[bus] = mainSet_;
            sendOutputs_[bus] = 0;
        }
        for (int32_t k = 1; 2 * k < activeOutputs_ && k < kOutputSets; ++k) {
            BufferSet* set = engineNew<BufferSet>(blockLength_, 2, fourcc("Outb"));
            if (set && set->count == 0)
                engineDelete(std::exchange(set, nullptr));
            if (!set)
                engineErrorFlags().raise(kEngineErrorOutOfMemory);
            outputSets_[k] = set;
        }
        ok = workBuffers_[0] && furtherWork_[0] && nullChannel_ && sendMixer_ && sendSet_ && mainSet_;
    }
    if (!ok && block > 0)
        engineErrorFlags().raise(kEngineErrorOutOfMemory);
    gains_.silenceCurrent();
    if (ok) {
        refreshClients();
        setSuspended(wasSuspended != 0);
    }
    return ok;
}

void BusEngine::refreshClients()
{
    if (pool_)
        pool_->refreshAll();
    if (recorder_)
        recorder_->refresh();
    if (inputMonitor_)
        inputMonitor_->refresh();
}

bool BusEngine::driverBuffersRemade()
{
    if (!buffersReady() || blockLength_ != uint32_t(host_.blockSize()) || activeOutputs_ != host_.activeOutputs())
        return rebuildBuffers();
    refreshClients();
    return true;
}

void BusEngine::clearOutputSets()
{
    for (BufferSet* set : outputSets_) {
        if (!set)
            continue;
        for (int32_t c = 0; c < set->count; ++c)
            set->channels[c]->clear(true);
        set->setCleared = 1;
    }
}

// ---------------------------------------------------------------- busses

ChannelBuffer* BusEngine::busBuffer(int32_t index)
{
    if (!mainSet_ || index < 0)
        return nullptr;
    if (index < 2)
        return mainSet_->channels[index];
    if (index < activeOutputs_ && index < kOutputs) {
        BufferSet* set = outputSets_[index / 2];
        return set ? set->channels[index % 2] : mainSet_->channels[index % 2];
    }
    if (index < kFirstExternalBus)
        return mainSet_->channels[index % 2];
    const int32_t k = index - kFirstExternalBus;
    if (k >= kExternalBusses)
        return nullptr;
    if (externalBusses_[k])
        return externalBusses_[k];
    return activeOutputs_ > 0 ? busBuffer(k % activeOutputs_) : mainSet_->channels[k % 2];
}

ChannelBuffer* BusEngine::sendChannel(int32_t bus)
{
    return sendSet_ && bus >= 0 && bus < kSendBusses ? sendSet_->channels[bus] : nullptr;
}

float BusEngine::busLevel(int32_t bus)
{
    return bus >= 0 && bus < kSendBusses ? busLevels_[bus].load(kRelaxed) : 0.0f;
}

bool BusEngine::sendSlotOn(int32_t bus) { return sendMixer_ && sendMixer_->isOn(0, bus); }

float* BusEngine::workBuffer(int32_t k) { return k >= 0 && k < 4 ? workBuffers_[k] : nullptr; }

void BusEngine::setBusLevel(int32_t bus, float level)
{
    if (bus < 0 || bus >= kSendBusses)
        return;
    busLevels_[bus].store(level, kRelaxed);
    if (pool_)
        pool_->buildSendLists();
}

float BusEngine::takePeak(int32_t index)
{
    if (index < 0 || index >= kOutputs)
        return 0.0f;
    return gains_.takePeak(index, host_.outputFormatCode(index & ~1) == 4);
}

ExternalBus* BusEngine::createExternalBus(float* buffer)
{
    for (int32_t k = 0; k < kExternalBusses; ++k) {
        if (externalBusses_[k])
            continue;
        ExternalBus* bus = engineNew<ExternalBus>(blockLength_, buffer, k);
        if (bus && !bus->data) {
            engineDelete(bus);
            bus = nullptr;
        }
        if (!bus)
            continue; // the next free slot may still be had
        externalBusses_[k] = bus;
        ++externalBusCount_;
        return bus;
    }
    return nullptr;
}

void BusEngine::deleteExternalBus(ChannelBuffer* bus)
{
    const int32_t index = externalBusIndex(bus);
    if (index < 0)
        return;
    if (pool_)
        pool_->dropBusRoutes(index);
    const int32_t k = index - kFirstExternalBus;
    engineDelete(externalBusses_[k]);
    externalBusses_[k] = nullptr;
    --externalBusCount_;
}

void BusEngine::deleteExternalBusOf(const float* buffer)
{
    for (ExternalBus* bus : externalBusses_)
        if (bus && bus->data == buffer) {
            deleteExternalBus(bus);
            return;
        }
}

bool BusEngine::hasExternalBus(int32_t index) const
{
    const int32_t k = index - kFirstExternalBus;
    return k >= 0 && k < kExternalBusses && externalBusses_[k] != nullptr;
}

int32_t BusEngine::externalBusIndex(const ChannelBuffer* bus) const
{
    if (!bus)
        return -1;
    // Found by its slot rather than by reading a tag from a buffer that may be another's.
    for (int32_t k = 0; k < kExternalBusses; ++k)
        if (externalBusses_[k] == bus)
            return externalBusses_[k]->magic == fourcc("ExBs") ? k + kFirstExternalBus : -1;
    return -1;
}

void BusEngine::setBusOutput(int32_t bus, int32_t output)
{
    if (bus < 0 || bus >= kSendBusses || output < 0 || output >= activeOutputs_)
        return;
    BufferSet* set = outputSets_[output / 2];
    sendTargets_[bus] = set ? set : mainSet_;
    sendOutputs_[bus] = uint16_t(output);
}

void BusEngine::setOutputHook(OutputHook hook, void* context, int32_t output)
{
    outputHookContext_.store(context, kRelaxed);
    outputHookIndex_.store(output, kRelaxed);
    outputHook_.store(hook, std::memory_order_release);
}

// The client list is walked by mixPass; a change raises clients busy and waits until no
// walk is under way, so that no walk sees an entry half moved.
bool BusEngine::addClient(Client client, void* context)
{
    const int32_t n = clientCount_.load(kRelaxed);
    if (!client || n >= kMaxClients)
        return false;
    clients_[n].context.store(context, kRelaxed);
    clients_[n].call.store(client, kRelaxed);
    clientCount_.store(n + 1, std::memory_order_release);
    return true;
}

bool BusEngine::removeClient(Client client, void* context)
{
    clientsBusy_.fetch_add(1, std::memory_order_seq_cst);
    // A mix that saw no removal under way may be calling the client: it ends first.
    for (OtherThreadWait wait; !tInPass && inMix_.load(std::memory_order_seq_cst); wait.pause()) {
    }
    const int32_t n = clientCount_.load(kRelaxed);
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
        if (!found && clients_[i].call.load(kRelaxed) == client && clients_[i].context.load(kRelaxed) == context)
            found = true;
        if (found && i + 1 < n) {
            clients_[i].call.store(clients_[i + 1].call.load(kRelaxed), kRelaxed);
            clients_[i].context.store(clients_[i + 1].context.load(kRelaxed), kRelaxed);
        }
    }
    if (found) {
        clients_[n - 1].call.store(nullptr, kRelaxed);
        clientCount_.store(n - 1, std::memory_order_release);
    }
    clientsBusy_.fetch_sub(1, std::memory_order_seq_cst);
    return found;
}

// ---------------------------------------------------------------- modes

bool BusEngine::setRenderMode(int32_t mode, void (**driver)())
{
    if (mode == 0)
        return false; // an engine-owned worker of that kind does not exist here
    const bool wasOn = isOn();
    setOn(false);
    externallyDriven_.store(0, kRelaxed);
    inlineRender_.store(0, kRelaxed);
    outstanding_.store(0, kRelaxed);
    if (mode == -1) {
        inlineRender_.store(1, kRelaxed);
    } else if (mode > 0) {
        externallyDriven_.store(1, kRelaxed);
        if (driver)
            *driver = &renderOnWorkerEntry;
    }
    setOn(wasOn);
    return true;
}

void BusEngine::setOn(bool flag)
{
    if (flag) {
        const bool wasOff = !isOn();
        skip_ = 0;
        outstanding_.store(0, kRelaxed);
        catchingUp_.store(0, kRelaxed);
        if (wasOff) {
            // The first block takes the overload path: about 1.5 s of silence follow.
            outstanding_.store(2, kRelaxed);
            host_.requestClearOutputs();
        }
        gains_.snapToTargets();
        on_.store(1, std::memory_order_release);
    } else {
        on_.store(0, std::memory_order_seq_cst);
        // A pass that began before reads the gains and counters reset here: it ends first.
        for (OtherThreadWait wait; !tInPass && inPass_.load(std::memory_order_seq_cst); wait.pause()) {
        }
        outstanding_.store(0, kRelaxed);
        skip_ = 0;
        catchingUp_.store(0, kRelaxed);
        gains_.snapToTargets();
    }
}

void BusEngine::setSuspended(bool flag)
{
    suspended_.store(flag ? 1 : 0, std::memory_order_seq_cst);
    if (!flag || !isOn())
        return;
    // What the caller changes next, a block or pass under way still reads: it ends first.
    for (OtherThreadWait wait; !renderingHere() && (inRenderPass_.load(std::memory_order_seq_cst) ||
                                                     inRenderBlock_.load(std::memory_order_seq_cst));
         wait.pause()) {
    }
}

bool BusEngine::renderingHere() { return tInPass || tInBlock; }

double BusEngine::catchUpEndHostTime() const
{
    const double rate = host_.sampleRate();
    if (!catchingUp() || !isOn() || rate <= 0.0)
        return 0.0;
    // The blocks still to come silent, each a period of the device's after the last one.
    const double period = double(blockLength_) * double(host_.subBlocks()) * 1e9 / rate;
    return host_.blockHostTime() + double(catchUpBlocks()) * period;
}

void BusEngine::setStartTime(double hostTime)
{
    startTime_.store(hostTime, kRelaxed);
    startPending_.store(hostTime != 0 ? 1 : 0, std::memory_order_release);
}

void BusEngine::setStartFrame(double hostTime, uint64_t deviceFrame)
{
    startFrame_.store(deviceFrame, kRelaxed);
    startFrameTime_.store(hostTime, std::memory_order_release);
}

bool BusEngine::pendingStart(double* startTime) const
{
    *startTime = startTime_.load(kRelaxed);
    return startPending_.load(std::memory_order_acquire) != 0;
}

void BusEngine::markLate()
{
    outstanding_.store(2, kRelaxed);
    late_.store(1, kRelaxed);
}

// ---------------------------------------------------------------- the block

void BusEngine::renderBlock(bool direct)
{
    if (suspended()) {
        host_.clearOutputs();
        host_.renderWithoutEngine();
        return;
    }
    blockCounter_.fetch_add(1, kRelaxed);
    if (playPrerenderedBlock())
        return;
    if (!isOn()) {
        host_.clearOutputs();
        host_.renderWithoutEngine();
        outstanding_.store(0, kRelaxed);
        return;
    }
    renderDepth_.fetch_add(1, kRelaxed);
    const int32_t f = int32_t(blockLength_) * host_.subBlocks();
    const bool externalSync = externalSync_ && externalSync_->active();
    if (externalSync)
        externalSync_->advanceBlock();
    inRenderBlock_.store(1, std::memory_order_seq_cst);
    tInBlock = true;

    bool advance = true;
    // Only a running pool's start is taken: its time is set before the pool runs.
    if (pool_ && pool_->isRunning() && startPending_.load(std::memory_order_acquire)) {
        startPending_.store(0, kRelaxed);
        const double startTime = startTime_.load(kRelaxed);
        const double blockTime = host_.blockHostTime();
        const int32_t cue = pool_->cuePosition();
        const int32_t old = pool_->rawPosition();
        // The chase: the channels skip or wait the offset, and the sync point is set.
        auto chaseFrom = [&](int32_t offset, double syncTime, int32_t syncPosition) {
            const int32_t n = offset + host_.outputLatency();
            if (n > 0)
                pool_->skipSamples(n);
            else if (n < 0)
                pool_->delaySamples(-n);
            expectedPosition_ = renderedPosition_ = syncPosition;
            host_.setSyncPoint(syncTime, double(syncPosition));
            pool_->setAdvancing(true);
            advance = false;
        };
        auto inWindow = [](int32_t d) { return d >= -kChaseWindow && d <= kChaseWindow; };
        if (!externalSync) {
            SkarnTap* tap = host_.skarnTap();
            if (tap && tap->linkRunning() && tap->locateTarget() < 0) {
                pool_->setPosition(int32_t(tap->getPosition()));
                const int32_t d = pool_->rawPosition() - cue;
                if (inWindow(d)) {
                    chaseFrom(d, blockTime, pool_->rawPosition());
                } else {
                    pool_->setPosition(old); // too far to chase: playback simply advances
                    pool_->setAdvancing(true);
                }
            } else {
                // To the nearest frame: a start placed on a device's frame line lands on
                // its frame whether it lies before or after this block, as JACK MIDI places what is
                // stamped for the same time.
                int32_t e = int32_t(std::lround((blockTime - startTime) * host_.sampleRate() * 1e-9));
                // A start given on the device's frame line (within a microsecond of its time,
                // as the time goes through the transport's clock) lands on that frame.
                uint64_t device = 0;
                const double framed = startFrameTime_.load(std::memory_order_acquire);
                if (framed != 0 && std::abs(framed - startTime) < 1000.0 && host_.blockDeviceFrame(&device) &&
                    device != 0)
                    e = int32_t(uint32_t(device) - uint32_t(startFrame_.load(kRelaxed)));
                pool_->setPosition(cue + e);
                pool_->publishPosition();
                chaseFrom(e, startTime, cue);
            }
        } else {
            pool_->setPosition(externalSync_->position());
            const int32_t d = pool_->rawPosition() - cue;
            if (inWindow(d)) {
                chaseFrom(d, blockTime, pool_->rawPosition());
            } else {
                externalSync_->reset();
                pool_->setPosition(old);
                pool_->setAdvancing(true);
            }
        }
    }
    if (advance && pool_) {
        if (externalSync && pool_->isRunning())
            pool_->setPosition(externalSync_->position());
        else if (pool_->isRunning() && pool_->advancing())
            pool_->advancePosition(f);
        followDeviceFrames(f, externalSync);
        pool_->publishPosition();
    } else {
        lastDeviceFrame_ = 0;
    }
    if (syncMovePending_ != 0.0 && host_.tryMoveSyncSong(syncMovePending_))
        syncMovePending_ = 0.0;
    if (pool_)
        pool_->advanceRenderPosition(f);

    // Overload: a block came while the previous pass was still outstanding.
    const int32_t outstanding = outstanding_.fetch_add(1, kRelaxed) + 1;
    if (outstanding <= 1) {
        catchingUp_.store(0, kRelaxed);
        outstanding_.store(1, kRelaxed);
        renderedPosition_ = expectedPosition_;
    } else {
        if (!catchingUp_.load(kRelaxed)) {
            outstanding_.fetch_add(1, kRelaxed);
            catchUpBlocks_.store(std::max(int32_t(1.5 * host_.sampleRate() / double(f)), 1), kRelaxed);
            catchingUp_.store(1, kRelaxed);
            skip_ = expectedPosition_ - renderedPosition_ + 2 * f;
            renderedPosition_ += skip_;
            host_.renderWithoutEngine();
        } else if (catchUpBlocks_.fetch_sub(1, kRelaxed) - 1 > 0) {
            skip_ += f;
            renderedPosition_ += f;
            host_.renderWithoutEngine();
        } else {
            catchingUp_.store(0, kRelaxed);
            outstanding_.store(1, kRelaxed);
            renderDepth_.store(1, kRelaxed);
        }
        engineRaisePendingReport();
        host_.clearOutputs();
    }
    expectedPosition_ += f;
    if (renderDepth_.fetch_sub(1, kRelaxed) <= 0)
        renderDepth_.store(0, kRelaxed);
    tInBlock = false;
    inRenderBlock_.store(0, std::memory_order_seq_cst);

    // A callback that waits for its pass renders it here: handing it to the worker and
    // waiting would only add a wake and a sleep to the block.
    if (engineThreads().handOffAllowed() && direct) {
        passPending_.store(1, kRelaxed);
        renderPass();
    } else if (!inlineRender_.load(kRelaxed)) {
        if (direct) {
            renderPass();
        } else {
            if (passPending_.load(kRelaxed))
                markLate();
            passPending_.store(1, kRelaxed);
            if (worker_)
                worker_->wake();
            else
                renderPass();
        }
    } else {
        renderPass();
    }
}

void BusEngine::followDeviceFrames(int32_t f, bool externalSync)
{
    uint64_t device = 0;
    const bool playing = followFrames_.load(kRelaxed) && !externalSync && pool_->isRunning() && pool_->advancing() &&
                         !(recorder_ && recorder_->recording());
    if (!playing || !host_.blockDeviceFrame(&device) || device == 0) {
        lastDeviceFrame_ = 0;
        outside_ = {};
        return;
    }
    const uint64_t last = lastDeviceFrame_;
    lastDeviceFrame_ = device;
    if (last != 0 && device > last) {
        // Periods the device ran without this engine: the song moves on by them, as the
        // device's frames did. A leap of more than a second is no period left out but a new line.
        uint64_t leap = device - last - std::min<uint64_t>(device - last, uint64_t(f));
        if (leap > uint64_t(host_.sampleRate()))
            leap = 0;
        if (leap != 0) {
            moveSong(int32_t(leap));
            framesFollowed_.fetch_add(leap, kRelaxed);
        }
    }
    keepToOutsideFrames(device);
}

void BusEngine::moveSong(int32_t frames)
{
    if (frames > 0) {
        pool_->advancePosition(frames);
        skip_.fetch_add(frames, kRelaxed);
    } else {
        pool_->delaySamples(-frames);
        pool_->setPosition(pool_->rawPosition() + frames);
    }
    renderedPosition_ += frames;
    expectedPosition_ += frames;
    syncMovePending_ += double(frames);
}

void BusEngine::keepToOutsideFrames(uint64_t device)
{
    // Blocks in a row at one distance before it counts as the one the play settled at.
    constexpr int32_t kOutsideSettle = 3;
    const EngineOutsideFrameSource source = outsideSource_.load(std::memory_order_acquire);
    EngineOutsideFrame now;
    if (!source) {
        outside_ = {};
        return;
    }
    if (!source(outsideContext_.load(std::memory_order_acquire), now)) {
        outside_.known = false;
        return;
    }
    if (!now.rolling) {
        outside_ = {};
        return;
    }
    // Read in another period than this block's (a late block, or one rendered on a thread of
    // its own behind the device): nothing to compare.
    if (now.deviceFrame != uint32_t(device)) {
        outside_.known = false;
        return;
    }
    // The distance settles over periods in which the transport moved on as the device's frames
    // did. Once settled, every block keeps to it: JACK's frame counts each period of its graph,
    // whereas the device's frame of a period the client ran late in may already be the next
    // period's (so a stall looks a period longer, and the period after it none). A locate
    // leaves the roll (JACK starts again), which settles the distance anew.
    const bool steady = outside_.known && now.frame - outside_.frame == int64_t(device - outside_.device);
    outside_.known = true;
    outside_.frame = now.frame;
    outside_.device = device;
    const int64_t distance = now.frame - int64_t(pool_->rawPosition());
    if (!outside_.settled) {
        outside_.seen = steady && outside_.seen > 0 && distance == outside_.distance ? outside_.seen + 1 : 1;
        outside_.distance = distance;
        outside_.settled = outside_.seen >= kOutsideSettle;
        return;
    }
    const int64_t off = distance - outside_.distance;
    if (off != 0 && std::llabs(off) <= int64_t(host_.sampleRate()))
        moveSong(int32_t(off));
}

void BusEngine::renderPass()
{
    // Raised before the switch is read: switching off reads it after lowering the switch,
    // so either it waits for this pass or this pass sees the engine off.
    inPass_.store(1, std::memory_order_seq_cst);
    tInPass = true;
    renderPassBody();
    tInPass = false;
    inPass_.store(0, std::memory_order_seq_cst);
}

void BusEngine::renderPassBody()
{
    if (isOn()) {
        if (OutputHook hook = outputHook_.load(std::memory_order_acquire)) {
            const double start = engineHostTimeNs();
            inRenderPass_.store(1, std::memory_order_seq_cst);
            host_.runOutputHook(hook, outputHookContext_.load(kRelaxed), outputHookIndex_.load(kRelaxed));
            if (renderDepth_.load(kRelaxed) == 0)
                host_.renderWithoutEngine();
            inRenderPass_.store(0, std::memory_order_seq_cst);
            accountRenderTime(start, engineHostTimeNs());
            outstanding_.fetch_sub(1, kRelaxed);
            passPending_.store(0, kRelaxed);
            return;
        }
    }
    const int32_t depth = renderDepth_.fetch_add(1, kRelaxed) + 1;
    auto leave = [this] {
        if (renderDepth_.fetch_sub(1, kRelaxed) <= 0)
            renderDepth_.store(0, kRelaxed);
        passPending_.store(0, kRelaxed);
    };
    if (depth == 1 && isOn() && outstanding_.load(kRelaxed) > 0 && !suspended()) {
        if (skip_ > 0) {
            ++recorderDepth_;
            if (recorderDepth_ > 1) {
                if (recorder_ && recorder_->recording()) {
                    recorder_->stopDropped();
                    engineErrorFlags().raise(kEngineErrorSkippedWhileRecording);
                }
            } else if (recorder_) {
                recorder_->blockStep();
            }
            --recorderDepth_;
            if (pool_)
                pool_->skipSamples(skip_);
            skip_ = 0;
        }
        if (catchingUp()) {
            leave();
            return;
        }
        const bool measure = measure_.load(kRelaxed) != 0;
        const double start = measure ? engineHostTimeNs() : 0.0;
        inRenderPass_.store(1, std::memory_order_seq_cst);
        if (!offlineRender.load(kRelaxed))
            mixPass();
        if (!catchingUp())
            host_.renderWithoutEngine();
        inRenderPass_.store(0, std::memory_order_seq_cst);
        outstanding_.fetch_sub(1, kRelaxed);
        passPending_.store(0, kRelaxed);
        if (measure)
            accountRenderTime(start, engineHostTimeNs());
    } else if (depth == 1) {
        host_.renderWithoutEngine();
    }
    leave();
}

void BusEngine::renderOnWorker()
{
    if (host_.directProcess() && engineAudioPriority() == 3)
        return;
    renderPass();
}

void BusEngine::mixPass()
{
    mixChannels();
    outputPass(int32_t(blockLength_));
}

void BusEngine::mixChannels()
{
    inMix_.store(1, std::memory_order_seq_cst);
    const bool catching = catchingUp();
    if (++recorderDepth_ == 1) {
        if (recorder_)
            recorder_->blockStep();
        if (!catching && inputMonitor_)
            inputMonitor_->blockStep();
    }
    --recorderDepth_;
    if (!catching) {
        for (BufferSet* set : outputSets_) {
            if (!set)
                continue;
            set->setCleared = 0;
            set->clearWritten();
        }
        if (pool_)
            pool_->clearBusStripInputs();
        if (InstrumentHook hook = instrumentHook_.load(std::memory_order_acquire))
            hook(this);
        if (pool_)
            pool_->processChannels(int32_t(blockLength_));
        renderedPosition_ += int32_t(blockLength_);
        // Every block, so that a client feeding a bus strip replaces its last block's audio
        // after a stop instead of leaving it to be mixed again and again.
        if (pool_ && clientsBusy_.load(std::memory_order_seq_cst) == 0) {
            const bool running = pool_->isRunning();
            const int32_t n = clientCount_.load(std::memory_order_acquire);
            for (int32_t i = 0; i < n; ++i)
                if (Client call = clients_[i].call.load(kRelaxed))
                    call(clients_[i].context.load(kRelaxed), running);
        }
        if (pool_ && !renderHook_.load(std::memory_order_acquire))
            pool_->mixBusStrips(int32_t(blockLength_));
    }
    inMix_.store(0, std::memory_order_seq_cst);
}

void BusEngine::outputPass(int32_t frames)
{
    if (catchingUp() || !mainSet_)
        return;
    if (Hook hook = renderHook_.load(std::memory_order_acquire)) {
        currentOutputSet_ = mainSet_;
        hook(this, frames);
    }
    if (BufferSet* set = currentOutputSet_ ? currentOutputSet_ : mainSet_)
        renderClicks(set->channels[0]->data, set->channels[1]->data, frames);
    auto convert = [&](BufferSet* set, int32_t index) {
        convertOutputs(gains_, index, host_.outputPairTarget(index), set->channels[0]->data, set->channels[1]->data,
                       frames);
        for (int32_t c = 0; c < set->count; ++c)
            set->channels[c]->cleared = 1;
        set->setCleared = 1;
    };
    BufferSet* first = currentOutputSet_ ? currentOutputSet_ : mainSet_;
    convert(first, 0);
    if (!offlineRender.load(kRelaxed))
        for (int32_t k = 1; 2 * k < activeOutputs_ && k < kOutputSets; ++k)
            if (outputSets_[k])
                convert(outputSets_[k], 2 * k);
    if (first != mainSet_)
        for (int32_t c = 0; c < mainSet_->count; ++c)
            mainSet_->channels[c]->clear(true);
}

// ---------------------------------------------------------------- offline render

void BusEngine::offlineMixPass()
{
    if (mainSet_)
        mixChannels();
}

int32_t BusEngine::offlineOutput(int32_t frames, OfflineOutputStage& stage)
{
    if (!mainSet_ || frames <= 0 || frames > int32_t(blockLength_))
        return 0;
    if (Hook hook = renderHook_.load(std::memory_order_acquire)) {
        currentOutputSet_ = mainSet_;
        hook(this, frames);
    }
    BufferSet* set = currentOutputSet_ ? currentOutputSet_ : mainSet_;
    float* left = set->channels[0]->data;
    float* right = set->channels[1]->data;
    // The main gains, ramping from where they stand to their targets over the block.
    float* current = gains_.currentFloatGains;
    const float targetL = gains_.targetFloatGains[0].load(kRelaxed);
    const float targetR = gains_.targetFloatGains[1].load(kRelaxed);
    if (!(current[0] == 1.0f && current[1] == 1.0f && targetL == 1.0f && targetR == 1.0f)) {
        const float stepL = (targetL - current[0]) / float(frames);
        const float stepR = (targetR - current[1]) / float(frames);
        float gL = current[0], gR = current[1];
        for (int32_t i = 0; i < frames; ++i) {
            gL += stepL;
            gR += stepR;
            left[i] *= gL;
            right[i] *= gR;
        }
        current[0] = targetL;
        current[1] = targetR;
    }
    // The gains are in the samples now: the transfer packs at unity.
    constexpr float kUnity = 2147483648.0f;
    const int32_t produced = transferSamples(stage.state, kUnity, kUnity, stage.engineRate, stage.outputRate, left,
                                             right, stage.target, stage.scratchL, stage.scratchR, frames);
    offlineClear(0);
    return produced;
}

void BusEngine::offlineClear(int32_t frames)
{
    if (!mainSet_)
        return;
    if (frames > 0)
        if (Hook hook = renderHook_.load(std::memory_order_acquire)) {
            currentOutputSet_ = mainSet_;
            hook(this, frames);
        }
    for (BufferSet* set : {currentOutputSet_, mainSet_}) {
        if (!set)
            continue;
        for (int32_t c = 0; c < set->count; ++c)
            set->channels[c]->clear(true);
        set->setCleared = 1;
    }
}

void BusEngine::publishPrerenderedBlock(const uint8_t* left, const uint8_t* right, int32_t bytes)
{
    prerenderedBytes_.store(bytes, kRelaxed);
    prerenderedRight_.store(right, kRelaxed);
    prerenderedLeft_.store(left, std::memory_order_seq_cst);
}

void BusEngine::withdrawPrerenderedBlock()
{
    prerenderedLeft_.store(nullptr, std::memory_order_seq_cst);
    // A driver block that took the pointers before copies to its end first.
    while (prerenderedReaders_.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    prerenderedRight_.store(nullptr, kRelaxed);
}

// The pending block goes to outputs 0 and 1, every other output is silent.
bool BusEngine::playPrerenderedBlock()
{
    prerenderedReaders_.fetch_add(1, std::memory_order_seq_cst);
    const uint8_t* left = prerenderedLeft_.exchange(nullptr, std::memory_order_seq_cst);
    if (!left) {
        prerenderedReaders_.fetch_sub(1, std::memory_order_seq_cst);
        return false;
    }
    const uint8_t* right = prerenderedRight_.load(kRelaxed);
    const int32_t bytes = prerenderedBytes_.load(kRelaxed);
    host_.clearOutputs();
    const int32_t subBlocks = std::max(host_.subBlocks(), 1);
    const uint8_t* sides[2] = {left, right ? right : left};
    for (int32_t k = 0; k < 2 && k < activeOutputs_; ++k) {
        uint8_t* out = host_.outputBuffer(k);
        // Never more than the block holds on either side.
        const int32_t n = std::min(host_.outputBlockBytes(k) / subBlocks, bytes);
        if (out && n > 0)
            std::memcpy(out, sides[k], size_t(n));
    }
    prerenderedReaders_.fetch_sub(1, std::memory_order_seq_cst);
    host_.renderWithoutEngine();
    return true;
}

void BusEngine::accountRenderTime(double start, double end)
{
    renderTimeSum_ += int32_t((end - start) * 0.001);
    if (--averageCountdown_ <= 0) {
        const int32_t average = renderTimeSum_ >> 3;
        averageRenderTime_[0].store(average, kRelaxed);
        averageRenderTime_[1].store(average, kRelaxed);
        renderTimeSum_ = 0;
        averageCountdown_ = 8;
    }
}

} // namespace lumetra
