/*
 * Carries out the calls by which the program drives the audio engine, checking the arguments and
 * passing them on to the channel pool, bus engine, driver host, recorder and automation queue. One
 * CallState, shared by the calls, outlives the engine, so what is set while it is closed can be
 * applied by the next engineOpen. Opening loads a driver, creates the engine and puts back the
 * kept settings; engineClose takes things down in a fixed order. In between, a call that needs the
 * engine and finds none does nothing or returns a neutral value. Parameter calls may be diverted
 * to the automation writer, and the queue later applies its events through the same calls.
 */
#include "engine/EngineCalls.h"
#include "platform/posix/TMonotonicClock.h"

#include "engine/EngineLifecycle.h"
#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/automation/AutomationQueue.h"
#include "engine/click/ClickPlayer.h"
#include "engine/offline/OfflineRender.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/TimeCodeTracker.h"
#include "engine/bus/BusEngine.h"
#include "engine/channels/ChannelPool.h"
#include "engine/channels/InputMonitor.h"
#include "engine/channels/Recorder.h"
#include "engine/channels/ScrubPlayer.h"
#include "engine/mixing/MixKernel.h"
#include "engine/mixing/SendMixer.h"
#include "engine/threads/EngineThreads.h"
#include "engine/threads/RenderSplit.h"
#include "include/zov2/zov2.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Also the size of the armed and metered tables, so a channel index must be checked against it
// before either is touched.
constexpr int32_t kMaxChannels = 502;
// Start value for the search for the smallest loaded distance in engineGetLoad. If it is still
// there at the end, no channel has audio ahead, and as it is far larger than the window, no
// shortfall is reported.
constexpr int32_t kNoAudio = 0x7fffffff;

// What the calls must remember between each other and across a close and a new open. Only running
// tells whether an engine may be used.
struct CallState {
    bool running = false;
    // Above zero while a start, stop or locate is under way. A transport call made from inside
    // another one sees it and returns 0. It guards against re-entry and is not a lock.
    int32_t transportNesting = 0;
    // Number of pauses not yet lifted; the bus engine is suspended at the first and released at
    // the last.
    int32_t suspendNesting = 0;
    // -1 for none. From 0 up, parameter calls are written as automation with this value, which the
    // built-in writer hands to the queue in the place where engineQueueChannelParameter passes its
    // time.
    int32_t automationTarget = -1;
    // Error bits gathered until engineTakeErrorFlags hands them out and clears them.
    uint32_t savedErrors = 0;
    // Microseconds that one driver buffer lasts, the full scale of the processing load; loadScale
    // is its reciprocal, and computeLoadPeriod sets the two together.
    int32_t loadPeriod = 23219;
    double loadScale = 1.0 / 23219;
    uint8_t settings[EngineSettings::kSize] = {};
    // Kept apart from the pool so that a new engine gets it again, and so that a stepwise render
    // can put it back after using its own.
    ChannelFeeder feeder = nullptr;
    EnginePositionRecord own;
    // Never null: it points to own until the program hands in a record, and goes back to own at
    // each open and close. The program's record must stay valid until then.
    EnginePositionRecord* position = &own;
    bool multiProcessing = false;
    // Kept with armed while no engine runs. Both decide in inputsNeeded whether the device's
    // inputs are opened.
    bool meteredChannels[kMaxChannels] = {};
    bool armed[kMaxChannels] = {};
    // Null means the built-in QueueWriter. The object is not owned.
    EngineAutomationWriter* automation = nullptr;
    // The click set-up, brought back by the next open.
    bool clickSet = false;
    std::string accentFile, normalFile;
    int32_t accentLevel = 32767, normalLevel = 32767;
    // The driver loaded last, which the next open loads again.
    std::string driverName = "Built-in audio controller";
    uint32_t driverWord = 0;
    // Ties a client's address to the bus made for it. A null client marks the entry as free.
    struct ExternalClient {
        const void* client = nullptr;
        ChannelBuffer* bus = nullptr;
    };
    ExternalClient externals[64];
};

// The automation queue as the writer, and the parameter entry points as the queue's
// target (an applied event sets its parameter through them).
class QueueWriter final : public EngineAutomationWriter, public AutomationTarget {
public:
    // True while the queue carries out an event. automationIntercepts then lets the parameter call
    // through; without this the event would be written to the queue again instead of reaching its
    // strip.
    bool applying() const override
    {
        AutomationQueue* queue = automationQueue();
        return queue && queue->applyingEvent();
    }
    void append(int32_t id, int32_t target, int32_t index, int32_t slot, int32_t a, int32_t b) override
    {
        if (AutomationQueue* queue = automationQueue())
            queue->queue(id, target, index, slot, a, b);
    }
    void appendFloat(int32_t id, int32_t target, int32_t index, int32_t slot, float a, float b) override
    {
        if (AutomationQueue* queue = automationQueue())
            queue->queueFloat(id, target, index, slot, a, b);
    }
    // The way back from the queue: the event runs through the same checks as a direct call, then
    // reaches the strip because applying() holds at that moment.
    void setChannelParameter(int32_t channel, int32_t id, int32_t a, int32_t b, int32_t slot) override
    {
        engineSetChannelParameter(channel, id, a, b, slot);
    }
    void setChannelParameterFloat(int32_t channel, int32_t id, float a, float b, int32_t slot) override
    {
        engineSetChannelParameterFloat(channel, id, a, b, slot);
    }
    void setBusStripParameter(int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot) override
    {
        engineSetBusStripParameter(strip, id, a, b, slot);
    }
    void setBusStripParameterFloat(int32_t strip, int32_t id, float a, float b, int32_t slot) override
    {
        engineSetBusStripParameterFloat(strip, id, a, b, slot);
    }
};

QueueWriter& queueWriter()
{
    static auto* writer = new QueueWriter; // never destroyed
    return *writer;
}


// Created at the first use and left alive at exit, so calls made while other static objects are
// being destroyed still find it. engineCallsReset rebuilds it at the same address, so references
// to it stay good.
CallState& state()
{
    static auto* s = new CallState; // never destroyed
    return *s;
}

// The program's own writer if one is set, else the queue's.
EngineAutomationWriter& writer()
{
    EngineAutomationWriter* set = state().automation;
    return set ? *set : queueWriter();
}

// The settings record is big-endian on every machine: the bytes 0x01 0x02 read as 258. Going
// through bytes also avoids any need for alignment.
inline int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0]) << 8 | p[1]); }
inline uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void put16(uint8_t* p, int16_t v)
{
    p[0] = uint8_t(uint16_t(v) >> 8);
    p[1] = uint8_t(v);
}
inline void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// A position record may come without a counter; the time stamps then read 0.
uint32_t hostCounter()
{
    const std::atomic<uint32_t>* counter = state().position->counter;
    return counter ? counter->load(std::memory_order_relaxed) : 0;
}

// Must run again whenever the rate, block size or driver changes, or the load is measured against
// the wrong length.
void computeLoadPeriod()
{
    CallState& s = state();
    const BsioHost& host = bsioHost();
    const double rate = host.sampleRate();
    // At 44100 Hz with 512 frames and 2 sub-blocks, 22.6757 * 1024 is cut to 23219 microseconds. A
    // host without a rate gives 0, which the next line replaces, so the reciprocal never divides
    // by zero.
    const int32_t period = rate > 0 ? int32_t(1000000.0 / rate * host.blockSize() * std::max(1, host.subBlocks())) : 0;
    s.loadPeriod = period > 0 ? period : 23219;
    s.loadScale = 1.0 / s.loadPeriod;
}

// Moves the flags raised inside the engine into savedErrors. They are added and not assigned, so
// errors of several rounds add up until the program asks for them.
void collectErrors()
{
    CallState& s = state();
    const uint32_t word = engineErrorFlags().take();
    if (!word)
        return;
    // A rate changed by the driver alters the length of a buffer, so the load scale follows here,
    // without waiting for the program.
    if (word & kEngineErrorSampleRateChanged)
        computeLoadPeriod();
    s.savedErrors |= word;
}

// The usual way to the pool: null unless the engine is open, so callers need just this one test.
// Code that must also work during the close calls channelPool() itself.
ChannelPool* pool() { return state().running ? channelPool() : nullptr; }

// The driver's inputs are opened only while a channel is armed, monitors or meters its input.
bool inputsNeeded()
{
    // The link reads its input channel every block.
    if (bsioHost().skarnChannel().isActive())
        return true;
    // Arms and meters count even while no engine runs, since engineOpen asks before it loads the
    // driver. Monitor states live in the pool and count only while it exists.
    const CallState& s = state();
    for (int32_t k = 0; k < kMaxChannels; ++k)
        if (s.armed[k] || s.meteredChannels[k])
            return true;
    if (const ChannelPool* p = pool())
        for (int32_t k = 0; k < p->channelCount(); ++k)
            if (p->monitorState(k) & kInputMonitor)
                return true;
    return false;
}

// Call this after the arm, meter or monitor has changed, because the answer is worked out from
// those states. Callers that switch something on take it back when this returns false.
bool applyInputNeed() { return bsioHost().setInputsWanted(inputsNeeded()); }

PlaybackChannel* channelAt(int32_t channel)
{
    ChannelPool* p = pool();
    return p ? p->channel(channel) : nullptr;
}

// A copy of the pool's set of allocated channels, or an empty set without an engine.
EngineBitSet allChannels()
{
    EngineBitSet set(EngineBitSet::kMaxBits);
    if (ChannelPool* p = pool())
        set.copy(p->allocatedSet);
    return set;
}

// Ids 13, 16, 18 and 19 are never written as automation. The other ids are, while a target is set
// and no event is being applied.
bool automationIntercepts(int32_t id)
{
    return state().automationTarget >= 0 && !writer().applying() && id != 13 && id != 16 && id != 18 && id != 19;
}

// Ids 1-12 and 20 on a strip, integer form.
void applyStripInt(ChannelStrip& strip, int32_t id, int32_t a, int32_t b, int32_t slot)
{
    // The strip's own type parameter (14) scales the whole number 0-32767 itself.
    if (id == 20) {
        strip.setParameter(14, float(a), float(b), slot);
        return;
    }
    // Other ids fall through without effect, so a caller need not sort them out first.
    if (id >= 1 && id <= 12)
        strip.setIntParameter(id, a, b, slot);
}

void applyStripFloat(ChannelStrip& strip, int32_t id, float a, float b, int32_t slot)
{
    if (id == 20) {
        strip.setParameter(14, a, b, slot);
        return;
    }
    // Id 1 takes the strip's general setter in float form, while ids 2 to 12 take the float one.
    if (id == 1)
        strip.setParameter(1, a, b, slot);
    else if (id >= 2 && id <= 12)
        strip.setFloatParameter(id, a, b, slot);
}

// The driver LUMETRA_AUDIO_DEVICE names, else the remembered one, else the first
// installed one that loads (of at most 32).
bool loadSomeDriver()
{
    CallState& s = state();
    BsioHost& host = bsioHost();
    const char* chosen = std::getenv("LUMETRA_AUDIO_DEVICE");
    // An empty variable counts as not set. A device that opens this way also becomes the
    // remembered one for later opens.
    if (chosen && chosen[0] && host.loadDriver(chosen, "", false)) {
        s.driverName = chosen;
        return true;
    }
    // A device named by the user that does not open is said, with the one used instead.
    auto insteadOfChosen = [&](const char* used) {
        if (chosen && chosen[0])
            std::fprintf(stderr,
                         "Lumetra: the audio device \"%s\" named by LUMETRA_AUDIO_DEVICE is not there or did not "
                         "open; using \"%s\"\n",
                         chosen, used);
    };
    if (host.loadDriver(s.driverName.c_str(), "", false)) {
        insteadOfChosen(s.driverName.c_str());
        return true;
    }
    // Room for 32 characters and the closing zero in each name.
    char names[32][33] = {};
    const int32_t count = engineGetDriverNames(names, 32);
    // Tried in the driver list's order. The first that loads is remembered, so the next open goes
    // straight to it.
    for (int32_t i = 0; i < count; ++i)
        if (names[i][0] && host.loadDriver(names[i], "", false)) {
            s.driverName = names[i];
            insteadOfChosen(names[i]);
            return true;
        }
    if (chosen && chosen[0])
        std::fprintf(stderr, "Lumetra: the audio device \"%s\" named by LUMETRA_AUDIO_DEVICE is not there or did not open\n",
                     chosen);
    return false;
}

} // namespace

// Null brings the built-in writer back. The pointer is kept across close and open, so the writer
// must live until it is replaced.
void engineSetAutomationWriter(EngineAutomationWriter* writer) { state().automation = writer; }

// ---------------------------------------------------------------- settings record

bool readEngineSettings(const uint8_t* bytes, size_t size, EngineSettings& out)
{
    // The record has fixed offsets: three 16-bit words, two 32-bit words from byte 6, a kept block
    // from 14 and a last word at 62. A record that is missing or too short leaves out untouched.
    if (!bytes || size < EngineSettings::kSize)
        return false;
    out.channels = get16(bytes);
    out.kept2 = get16(bytes + 2);
    out.bufferCount = get16(bytes + 4);
    out.bufferSize = get32(bytes + 6);
    out.driverWord = get32(bytes + 10);
    std::memcpy(out.kept14, bytes + 14, sizeof out.kept14);
    out.kept62 = get16(bytes + 62);
    return true;
}

// Mirror of readEngineSettings. The kept fields go back unchanged, so reading and writing a record
// loses none of them.
void writeEngineSettings(const EngineSettings& in, uint8_t bytes[EngineSettings::kSize])
{
    put16(bytes, in.channels);
    put16(bytes + 2, in.kept2);
    put16(bytes + 4, in.bufferCount);
    put32(bytes + 6, in.bufferSize);
    put32(bytes + 10, in.driverWord);
    std::memcpy(bytes + 14, in.kept14, sizeof in.kept14);
    put16(bytes + 62, in.kept62);
}

// The number of buffers the cache size must be reckoned with: the largest of the wanted count, the
// fixed minimum and the minimum per channel times the channels. A negative channel count is taken
// as 0.
int32_t engineCacheBuffersHeld(int32_t channels, int32_t bufferCount)
{
    return std::max({bufferCount, ClusterPool::kMinBuffered, ClusterPool::kMinPerChannel * std::max(channels, 0)});
}

// Turns a stored record into values the engine can be created with. The order matters: channels
// first, since the default buffer count depends on them, then the buffer size, which limits the
// count, and last the total over all buffers held.
EngineSettings engineSettingsInUse(const EngineSettings& stored)
{
    EngineSettings used = stored;
    // A count above the limit is treated as unusable and becomes 4, not 502; a negative one
    // becomes 0.
    int32_t channels = stored.channels > kMaxChannels ? 4 : stored.channels;
    channels = std::max(channels, 0);
    // Without a stored count there are 8 buffers per channel, so 16 channels get 128; with no
    // channels it is 64.
    int32_t buffers = stored.bufferCount > 0 ? stored.bufferCount : channels > 0 ? 8 * channels : 64;
    // A size below 512 would round to buffers of nothing: the default serves instead.
    // A stored record is outside input: the buffers and the whole cache stay bounded.
    const uint32_t rounded = std::min(stored.bufferSize, EngineSettings::kMaxBufferSize) / 512 * 512;
    // Sizes are cut to whole multiples of 512: 33000 becomes 32768 and 1000 becomes 512, while 511
    // gives 0 and so takes the default 32768.
    int32_t size = rounded > 0 ? int32_t(rounded) : 32768;
    const int64_t fit = EngineSettings::kMaxCacheBytes / size;
    // The lower limit is applied after the upper ones, so it wins if they meet. What that does to
    // the total is caught by the check on the held buffers below.
    buffers = int32_t(std::min<int64_t>({buffers, fit, EngineSettings::kMaxBuffers}));
    buffers = std::max(buffers, EngineSettings::kMinBuffers);
    // The pool holds a few buffers per channel whatever the count: with many channels the
    // buffers shrink instead.
    const int64_t held = engineCacheBuffersHeld(channels, buffers);
    // The product is formed in 64 bits, as count times size can pass the 32-bit range. The new
    // size is again a multiple of 512 and at least 512.
    if (held * size > EngineSettings::kMaxCacheBytes)
        size = int32_t(std::max<int64_t>(512, EngineSettings::kMaxCacheBytes / held / 512 * 512));
    used.channels = int16_t(channels);
    used.bufferCount = int16_t(buffers);
    used.bufferSize = uint32_t(size);
    return used;
}

// ---------------------------------------------------------------- engine

bool engineRunning() { return state().running; }

bool engineDriverResetAsked() { return bsioHost().resetAsked(); }

// Opens the engine and returns 1, or 0 with the reason left in savedErrors. A running engine is
// closed first. The record may be null; otherwise it is rewritten with the values really used.
int32_t engineOpen(uint8_t* record)
{
    CallState& s = state();
    if (s.running)
        engineClose();
    s.automationTarget = -1;
    s.transportNesting = 0;
    EngineSettings settings;
    // Used as they stand when no record is given.
    int32_t channels = 8, buffers = 64, size = 32768;
    if (record && readEngineSettings(record, EngineSettings::kSize, settings)) {
        settings = engineSettingsInUse(settings);
        channels = settings.channels;
        buffers = settings.bufferCount;
        size = int32_t(settings.bufferSize);
        writeEngineSettings(settings, record); // what is used is what goes back
    }
    if (record)
        s.driverWord = settings.driverWord;
    s.position = &s.own;
    // Before the driver loads: a device that only plays is never opened for capture.
    bsioHost().setInputsWanted(inputsNeeded());
    // A driver that is already loaded is kept. Without any driver, older flags are dropped so that
    // the missing driver is the only error reported.
    if (!bsioHost().loaded() && !loadSomeDriver()) {
        engineErrorFlags().clear();
        s.savedErrors = kEngineErrorNoDriver;
        return 0;
    }
    // Cleared right before the engine is made, so that the test afterwards speaks only of this
    // attempt.
    engineClearOutOfMemory();
    const bool ok = engineCreate(channels, std::max(buffers, EngineSettings::kMinBuffers), size);
    uint32_t word = engineErrorFlags().take();
    if (engineOutOfMemory())
        word |= kEngineErrorOutOfMemory;
    // Saved before the result is looked at, so the program can fetch the cause of a failed open
    // too.
    s.savedErrors = word;
    if (!ok)
        return 0;
    // From here on pool() answers. The set-up below needs that: engineSetupClick, for one, only
    // stores its values while this is false.
    s.running = true;
    if (record)
        std::memcpy(s.settings, record, EngineSettings::kSize);
    // The steps from here give the new engine what the program had set for an earlier one or while
    // none was open.
    ChannelPool* p = channelPool();
    if (s.feeder && p)
        p->setFeeder(s.feeder);
    if (Recorder* recorder = audioRecorder())
        recorder->setHostCounter(s.position->counter);
    if (InputMonitor* monitor = inputMonitor())
        for (int32_t k = 0; k < kMaxChannels; ++k)
            if (s.meteredChannels[k])
                monitor->setInputMetering(k, true);
    // The queue applies its events through the built-in object even when the program has set a
    // writer of its own; that one only replaces the writing side.
    if (AutomationQueue* queue = automationQueue())
        queue->setTarget(&queueWriter());
    // A missing file is stored as an empty string and goes back as null, the way it was first
    // given.
    if (s.clickSet)
        engineSetupClick(s.accentFile.empty() ? nullptr : s.accentFile.c_str(),
                         s.normalFile.empty() ? nullptr : s.normalFile.c_str(), s.accentLevel, s.normalLevel);
    if (s.multiProcessing)
        renderSplit().setChannelSplit(true);
    computeLoadPeriod();
    return 1;
}

// Safe order for taking the engine down: split rendering off, scrub player gone, channels stopped,
// bus engine off, and only then the objects destroyed. Does nothing when no engine is open.
void engineClose()
{
    CallState& s = state();
    if (!s.running)
        return;
    renderSplit().setChannelSplit(false);
    ScrubPlayer::destroy(); // it reads through the pool that goes now
    if (ChannelPool* p = channelPool())
        p->stopAll(true);
    // The program's position record may go away after the close, so the calls return to their own.
    s.position = &s.own;
    if (BusEngine* engine = busEngine())
        engine->setOn(false);
    // Set before the engine is destroyed, so that calls made from here on no longer reach its
    // parts through pool().
    s.running = false;
    // The entries point to buses of the engine that goes. A client that asks again after the next
    // open must get a new bus, not an old pointer.
    for (auto& e : s.externals)
        e = {};
    engineDestroy();
    // Nothing renders now; the next engine (another program's too) measures its own work.
    renderSplit().forgetPasses();
}

int32_t engineGetChannelCount()
{
    ChannelPool* p = pool();
    return p ? p->channelCount() : 0;
}

int32_t engineChangeChannelCount(int32_t delta)
{
    ChannelPool* p = pool();
    if (!p)
        return 0;
    if (delta < 0) {
        // Taking away more channels than there are removes them all: -10 with 8 channels removes
        // 8.
        p->removeChannels(std::min(-delta, p->channelCount()));
        return 1;
    }
    // The limit is tested before anything is added, so a request that is too large changes
    // nothing.
    if (p->channelCount() + delta > kMaxChannels)
        return 0;
    return p->addChannels(delta) ? 1 : 0;
}

int32_t engineSetDiskCache(int32_t bufferCount, int32_t bufferSize)
{
    ChannelPool* p = pool();
    return p && p->configureDiskQueue(bufferCount, bufferSize) ? 1 : 0;
}

// Accepts any values and ignores them.
int32_t engineSetDiskIoModes(int32_t, int32_t) { return 1; }

void engineSetPreloadSize(int32_t samples)
{
    if (ChannelPool* p = pool())
        p->preload = samples;
}

void engineSetDelayCompensation(int32_t flag)
{
    // A flag given as a whole number counts by its low 16 bits, here and in the other calls with
    // this mask: 1 and -1 are on, 0x10000 is off.
    if (ChannelPool* p = pool())
        p->setDelayCompensation((flag & 0xffff) != 0);
}

int32_t engineSetAudioPriorityLevel(int32_t level) { return engineThreads().setAudioPriority(level) ? 1 : 0; }

// Returns -1 on a machine with one processor, otherwise whether the split is on now. A negative
// flag only asks, and without a running engine nothing is switched.
int32_t engineSetChannelMultiProcessing(int32_t flag)
{
    if (!engineThreads().hasSeveralProcessors())
        return -1;
    if (flag >= 0 && state().running)
        renderSplit().setChannelSplit(flag != 0);
    return renderSplit().channelSplitOn() ? 1 : 0;
}

// As the channel call, but the state reached is kept for the next engineOpen. It is the result
// that is stored and not the flag, and a mere question stores nothing.
int32_t engineSetMultiProcessing(int32_t flag)
{
    const int32_t result = engineSetChannelMultiProcessing(flag);
    if (result >= 0 && flag >= 0)
        state().multiProcessing = result == 1;
    return result;
}

void enginePauseProcessing(int32_t flag)
{
    CallState& s = state();
    BusEngine* engine = s.running ? busEngine() : nullptr;
    if ((flag & 0xffff) != 0) {
        // Two pauses need two releases: the engine is suspended when the count leaves 0 and
        // released when it returns to 0.
        if (s.suspendNesting++ == 0 && engine)
            engine->setSuspended(true);
    } else if (s.suspendNesting > 0) {
        // A release without a pause before it is ignored, so the count never falls below 0.
        if (--s.suspendNesting == 0 && engine)
            engine->setSuspended(false);
    }
}

// To be called regularly while the engine is open: it lets the pool do its housekeeping, lets the
// recorder serve the disk, and gathers the errors.
void engineIdle()
{
    if (ChannelPool* p = pool()) {
        p->housekeeping();
        if (Recorder* recorder = audioRecorder())
            recorder->serviceDisk();
        collectErrors();
    }
}

int32_t engineRecordWriteError(int32_t channel)
{
    ChannelPool* p = channelPool();
    // The range test comes before the shift, because the failures are bits of one 64-bit word and
    // a shift by 64 or more is undefined.
    if (!p || channel < 0 || channel >= 64 || !(p->clusters().failedRecordWrites() & (uint64_t(1) << channel)))
        return 0;
    const int32_t error = p->clusters().lastError();
    // The code is the cluster pool's last error. If that reads 0 although the channel's bit is
    // set, -1 is returned, so a result other than 0 means a failed write.
    return error != 0 ? error : -1;
}

void engineClearRecordWriteError(int32_t channel)
{
    if (ChannelPool* p = channelPool())
        p->clusters().clearFailedRecordWrite(channel);
}

// Fetches fresh flags first, then hands over everything saved and empties the store, so each error
// is reported once. The disk error is optional and is read without being cleared.
uint32_t engineTakeErrorFlags(int32_t* diskError)
{
    collectErrors();
    if (diskError) {
        ChannelPool* p = channelPool();
        *diskError = p ? p->clusters().lastError() : 0;
    }
    CallState& s = state();
    const uint32_t saved = s.savedErrors;
    s.savedErrors = 0;
    return saved;
}

int32_t engineLoadPeriod() { return state().loadPeriod; }

// Gives two values from 0 to 1 and returns bit 1 for a pending report and bit 2 for a disk
// shortage. Both reports are taken only while an engine is open; without one, the values stay 0.
int32_t engineGetLoad(float* processing, float* diskShortfall)
{
    *processing = 0.0f;
    *diskShortfall = 0.0f;
    ChannelPool* p = pool();
    if (!p)
        return 0;
    const bool running = p->isRunning();
    const double rate = p->sampleRate();
    // How far ahead the audio should be loaded: four seconds while playing, two when stopped.
    const double window = running ? 4.0 * rate : 2.0 * rate;
    const int32_t reference = running ? p->playPosition() : p->cuePosition();
    int64_t d = kNoAudio;
    for (int32_t i = 0; i < p->channelCount(); ++i) {
        const PlaybackChannel* c = p->channel(i);
        const int32_t loaded = c ? c->loadedEnd.load(std::memory_order_relaxed) : 0;
        // Only channels loaded beyond the reference take part, and the one with the least audio
        // ahead decides. A channel with nothing ahead does not count as a shortage.
        if (c && loaded > reference)
            d = std::min<int64_t>(d, int64_t(loaded) - reference);
    }
    d = std::max<int64_t>(d, 0);
    // At 44100 Hz while playing the window is 176400 samples. If the nearest loaded end lies 44100
    // ahead, the shortfall is 132300 / 176400 = 0.75.
    if (p->channelCount() > 0 && double(d) < window)
        *diskShortfall = float((window - double(d)) / window);
    BusEngine* engine = busEngine();
    // A suspended engine renders nothing to be measured and keeps a load of 0.
    if (engine && !engine->suspended()) {
        if (engine->late()) {
            *processing = 1.0f;
        } else {
            // An average of 11610 microseconds in a period of 23219 gives about 0.5. More than a
            // whole period is shown as 1.
            const int32_t micros = engine->averageRenderTime();
            *processing = micros <= state().loadPeriod ? float(micros * state().loadScale) : 1.0f;
        }
    }
    int32_t bits = 0;
    if (engineTakePendingReport())
        bits |= 1;
    if (engineTakeDiskShortage())
        bits |= 2;
    return bits;
}

// ---------------------------------------------------------------- transport

namespace {

// Common part of both starts. Returns 0 without an engine or from inside another transport call,
// -1 if the pool does not start, otherwise the position it started from.
int32_t startTransport(double hostTime, bool at)
{
    CallState& s = state();
    ChannelPool* p = pool();
    if (!p || s.transportNesting > 0)
        return 0;
    // Raised only around the pool's call, and lowered before the errors are collected, so each
    // path out of here leaves the count as it was.
    ++s.transportNesting;
    int32_t position = 0;
    const EngineBitSet set = allChannels();
    const bool started = at ? p->start(&position, set, hostTime) : p->startNow(&position, set);
    --s.transportNesting;
    collectErrors();
    if (!started)
        return -1;
    // Written only after a successful start, so a failed one leaves the last start in the record.
    // Each word is stored by itself, with no order promised between them.
    s.position->words[2].store(int32_t(hostCounter()), std::memory_order_relaxed);
    s.position->words[5].store(position, std::memory_order_relaxed);
    s.position->words[6].store(position, std::memory_order_relaxed);
    return position;
}

} // namespace

int32_t engineStart() { return startTransport(0.0, false); }
int32_t engineStartAt(double hostTime) { return startTransport(hostTime, true); }

void engineSetStartFrame(double hostTime, uint64_t deviceFrame)
{
    if (BusEngine* engine = busEngine())
        engine->setStartFrame(hostTime, deviceFrame);
}

void engineSetFollowDeviceFrames(bool on)
{
    if (BusEngine* engine = busEngine())
        engine->setFollowDeviceFrames(on);
}

void engineSetOutsideFrames(EngineOutsideFrameSource source, void* context)
{
    if (BusEngine* engine = busEngine())
        engine->setOutsideFrames(source, context);
}

int32_t engineStop()
{
    CallState& s = state();
    ChannelPool* p = pool();
    if (!p || s.transportNesting > 0)
        return 0;
    // Keeps a start or locate made while the channels are stopping from running into this stop.
    ++s.transportNesting;
    p->stopAll(true);
    --s.transportNesting;
    collectErrors();
    return 1;
}

int32_t engineLocate(int32_t position)
{
    CallState& s = state();
    ChannelPool* p = pool();
    if (!p || s.transportNesting > 0)
        return 0;
    ++s.transportNesting;
    // The pool's answer covers the whole set of allocated channels, so 1 needs success for the set
    // and not just for one channel.
    const bool all = p->locate(position, allChannels());
    --s.transportNesting;
    collectErrors();
    return all ? 1 : 0;
}

// Unlike engineStop it does not look at the nesting count, and it returns 1 even when no engine is
// open.
int32_t engineStopChannels()
{
    if (ChannelPool* p = pool())
        p->stopAll(true);
    return 1;
}

void engineRefillChannel(int32_t channel)
{
    if (ChannelPool* p = pool())
        p->refillChannel(channel);
}

int32_t engineGetPlayPosition()
{
    ChannelPool* p = pool();
    return p ? p->playPosition() : 0;
}

// The program's one time base, which the device's block stamps and the transport's start
// times are in: a start asked for on another clock would lie anywhere on the device's.
double engineGetHostTime() { return double(TMonotonicClock::current().nanoseconds()); }
double engineGetSamplePosition() { return bsioHost().blockPosition(); }
double engineHostTimeToSamples(double hostTime) { return state().running ? bsioHost().hostTimeToSamples(hostTime) : 0.0; }

bool engineInHousekeepingStep() { return ChannelPool::inHousekeepingStep(); }

double engineGetBlockDeviceFrame()
{
    if (!state().running)
        return 0.0;
    ChannelPool* p = pool();
    // The host knows only the position of the whole driver buffer. The pool's sub-block index adds
    // the offset inside it: with blocks of 256, sub-block 2 lies 512 frames on.
    const int32_t sub = p ? p->subBlockIndex.load(std::memory_order_relaxed) : 0;
    return bsioHost().blockPosition() + double(sub) * bsioHost().blockSize();
}

// Estimates the device frame for a host time by running on from the last block's stamp. Times are
// in nanoseconds, as engineGetHostTime gives them.
double engineLiveDeviceFrame(double hostTime)
{
    if (!state().running)
        return 0.0;
    BsioHost& host = bsioHost();
    double blockTime = 0, blockFrame = 0;
    host.blockTimeAndPosition(&blockTime, &blockFrame);
    // No block has been stamped yet, so there is nothing to reckon from.
    if (blockTime <= 0.0)
        return 0.0;
    const double period = double(host.blockSize()) * std::max(host.subBlocks(), 1);
    // At 48000 Hz with a period of 512, a block stamped at frame 96000 and a time 5 ms later give
    // 96000 + 240 + 512 = 96752.
    return blockFrame + (hostTime - blockTime) * host.sampleRate() * 1e-9 + period;
}
double engineClockSpeed() { return state().running ? bsioHost().clockSpeed() : 0.0; }

// Null is ignored, so the position pointer stays usable. The recorder holds the counter itself and
// must be told of the new one, or it would go on reading the old record's.
void engineSetPositionRecord(EnginePositionRecord* record)
{
    if (!record)
        return;
    state().position = record;
    if (Recorder* recorder = audioRecorder())
        recorder->setHostCounter(record->counter);
}

EnginePositionRecord& enginePositionRecord() { return *state().position; }

// ---------------------------------------------------------------- channels

void engineSetChannelFeeder(ChannelFeeder feeder)
{
    // Playback is stopped first so that no channel goes over from one feeder to another in
    // mid-play. The feeder is kept without an engine too, and engineOpen passes it on.
    engineStop();
    state().feeder = feeder;
    if (ChannelPool* p = pool())
        p->setFeeder(feeder);
}

int32_t engineQueuePlayRequest(const EnginePlayRequest& in)
{
    ChannelPool* p = pool();
    // The channel must exist even when the request ends up with the scrub player.
    if (!p || !p->channel(in.channel))
        return 0;
    PlayRequest request;
    request.sampleRate = in.sampleRate;
    request.path = in.file;
    request.channel = in.channel;
    request.start = in.start;
    request.offset = in.offset;
    request.length = in.length;
    request.dataOffset = in.dataOffset;
    request.bits = in.bits;
    // A kind outside the known range becomes 0, so that it can be used as an index or case further
    // on.
    request.kind = in.kind < kPlayKindCount ? in.kind : 0;
    request.littleEndian = in.littleEndian != 0;
    request.gainLeft = in.gainLeft;
    request.gainRight = in.gainRight;
    request.sampleType = in.sampleType;
    request.sourceChannels = int32_t(in.sourceChannels);
    std::copy(std::begin(in.fade), std::end(in.fade), request.fade);
    request.memory = in.memory;
    // The state only has a meaning together with the memory. Without memory it is dropped, and
    // with it the order to release.
    request.memoryState = in.memory ? in.memoryState : nullptr;
    request.releaseMemory = request.memoryState ? 1 : 0;
    // While scrubbing, the requests go to the scrub player and not to the pool's channels, which
    // were stopped when it began.
    if (ScrubPlayer* scrub = ScrubPlayer::current()) {
        scrub->addRequest(request);
        return 1;
    }
    return p->queuePlayRequest(in.channel, request) ? 1 : 0;
}

int32_t engineLinkChannelPair(int32_t channel, int32_t flag)
{
    // Pairs start on an even channel, so 4 and 5 both name the pair 4 and 5.
    const int32_t master = channel & ~1;
    PlaybackChannel* a = channelAt(master);
    PlaybackChannel* b = channelAt(master + 1);
    const bool on = (flag & 0xffff) != 0;
    // Linking needs both channels; a link can still be undone when only the even one exists.
    if (!a || (on && !b))
        return 0;
    // Pairing stops both channels and empties their event lists, which a housekeeping step
    // under way may be walking.
    ChannelPool* p = pool();
    const ChannelPool::OutOfStepHold held = p->holdOutOfStep();
    a->setStereoPair(on);
    if (b)
        b->setStereoPair(on);
    return 1;
}

namespace {

// An output of the driver or an external bus the engine holds: a group strip's input is one,
// and a channel or a strip that feeds a group is routed to it.
bool knownDestination(int32_t target)
{
    if (target >= 0 && target < bsioHost().activeOutputs())
        return true;
    const BusEngine* engine = busEngine();
    return engine && engine->hasExternalBus(target);
}

bool validOutputPair(int32_t output)
{
    // Both halves are tested, since an even output can be the last one there is.
    return output >= 0 && (output & 1) == 0 && knownDestination(output) && knownDestination(output + 1);
}

} // namespace

int32_t engineSetChannelOutputPair(int32_t channel, int32_t output)
{
    PlaybackChannel* c = channelAt(channel);
    if (!c || !validOutputPair(output))
        return 0;
    c->setOutputPair(output, output + 1);
    return 1;
}

int32_t engineGetChannelOutput(int32_t channel)
{
    PlaybackChannel* c = channelAt(channel);
    return c && c->strip ? c->strip->outputIndexL : 0;
}

int32_t engineRouteChannelSend(int32_t channel, int32_t slot, int32_t target)
{
    PlaybackChannel* c = channelAt(channel);
    // Targets from -8 to -1 pass without a look at the outputs; from 0 up the target must be an
    // output or an external bus that exists.
    if (!c || !c->strip || slot < 0 || slot > 7 || target < -8 || (target >= 0 && !knownDestination(target)))
        return 0;
    c->strip->routeSend(slot, target);
    return 1;
}

// ---------------------------------------------------------------- recording

int32_t engineSetRecordFile(const char* path, int64_t startOffset, int32_t channel)
{
    Recorder* recorder = state().running ? audioRecorder() : nullptr;
    return recorder && recorder->setFile(path, startOffset, channel) ? 1 : 0;
}

int32_t engineSetChannelRecordArmed(int32_t flag, int32_t channel)
{
    // A channel outside the table is left alone and reported as done, not as a failure.
    if (channel < 0 || channel >= kMaxChannels)
        return 1;
    const bool on = (flag & 0xffff) != 0;
    bool& armed = state().armed[channel];
    const bool was = armed;
    // Set before the inputs are looked at, because inputsNeeded reads this very flag.
    armed = on;
    // The need is applied for disarming too, so that the inputs can close once nobody wants them.
    // Only a failed arming is undone.
    if (state().running && !applyInputNeed() && on) {
        // The device would not open its inputs: the channel stays as it was.
        armed = was;
        return 0;
    }
    return 1;
}

// Starts or stops recording on the first 32 channels and returns the mask that really took part.
// engineSetRecordingMask does the same for more channels.
uint32_t engineSetRecording(int32_t flag, uint32_t mask)
{
    CallState& s = state();
    ChannelPool* p = pool();
    if (!p)
        return 0;
    const bool on = (flag & 0xffff) != 0;
    EngineBitSet set(EngineBitSet::kMaxBits);
    for (int32_t k = 0; k < 32; ++k) {
        const bool inMask = (mask >> k) & 1;
        // A start takes only channels that are both asked for and armed: mask 7 with channels 0
        // and 2 armed gives 5.
        if (on && inMask && s.armed[k])
            set.set(k);
        // A stop ends the channels in the mask, which stay armed, and disarms those outside it.
        // With mask 5, channels 0 and 2 stop and keep their arm, while 1 and 3 to 31 lose theirs.
        if (!on) {
            if (!inMask)
                s.armed[k] = false;
            if (inMask)
                set.set(k);
        }
    }
    int32_t position = 0;
    p->setRecording(on, set, &position);
    s.position->words[4].store(int32_t(hostCounter()), std::memory_order_relaxed);
    // The stop may have taken away the last arm, so the inputs may no longer be needed.
    if (!on)
        applyInputNeed();
    return toMask32(set);
}

int32_t engineGetRecordPosition()
{
    CallState& s = state();
    // The positions go into the shared record, the take's start in word 8 and its counter in word
    // 4. The value returned is the input latency.
    if (Recorder* recorder = audioRecorder()) {
        s.position->words[8].store(int32_t(recorder->takeStart()), std::memory_order_relaxed);
        s.position->words[4].store(int32_t(recorder->startCounter()), std::memory_order_relaxed);
    }
    return bsioHost().inputLatency();
}

int64_t engineGetChannelRecordStart(int32_t channel)
{
    Recorder* recorder = audioRecorder();
    return recorder ? recorder->startPosOf(channel) : 0;
}

void engineSetRecordByteSwap(int32_t littleEndian)
{
    if (Recorder* recorder = audioRecorder())
        recorder->setByteSwap((littleEndian & 0xffff) != 0);
}

void engineSetRecordBlockHook(void (*hook)(int32_t, const uint8_t*, int32_t))
{
    if (Recorder* recorder = audioRecorder())
        recorder->setBlockHook(hook);
}

// ---------------------------------------------------------------- monitoring and meters

int32_t engineSetChannelMonitor(int32_t flag, int32_t channel)
{
    ChannelPool* p = pool();
    if (!p || !p->channel(channel))
        return 0;
    PlaybackChannel* c = p->channel(channel);
    const bool on = (flag & 0xffff) != 0;
    bool ok = false;
    {
        // A housekeeping step must not be under way while the monitor changes. The hold ends with
        // this block, before the host is asked about its inputs.
        const ChannelPool::OutOfStepHold held = p->holdOutOfStep();
        ok = c->setMonitor(on) != 0;
        // Switching off the first channel of a pair also switches off the second. The result so
        // far is tested last, so that the second is switched even if the first one failed.
        if (!on && c->stereoPair && !c->pairSlave)
            if (PlaybackChannel* slave = p->channel(channel + 1))
                ok = slave->setMonitor(false) != 0 && ok;
    }
    // Asked after the change, since inputsNeeded reads the monitor states. It runs for switching
    // off as well, so that unused inputs can be closed.
    if (!applyInputNeed() && on) {
        // No inputs to hear: the monitor goes off again.
        const ChannelPool::OutOfStepHold held = p->holdOutOfStep();
        c->setMonitor(false);
        return 0;
    }
    return ok ? 1 : 0;
}

void engineSetInputMetering(int32_t channel, int32_t flag)
{
    // The flag is stored even without an engine, and engineOpen then passes it to the new input
    // monitor.
    if (channel < 0 || channel >= kMaxChannels)
        return;
    state().meteredChannels[channel] = (flag & 0xffff) != 0;
    if (state().running)
        applyInputNeed();
    if (InputMonitor* monitor = state().running ? inputMonitor() : nullptr)
        monitor->setInputMetering(channel, (flag & 0xffff) != 0);
}

void engineClearMeters()
{
    if (!state().running)
        return;
    // The scrub player and the strips keep peaks of their own, so all three places are cleared.
    if (InputMonitor* monitor = inputMonitor())
        monitor->clearAllPeaks();
    if (ScrubPlayer* scrub = ScrubPlayer::current())
        scrub->clearPeak();
    // The kernels only raise the entries; a clear that meets a block's raise loses to it,
    // which keeps that block's peak for the next reading.
    for (std::atomic<float>& peak : peakTable)
        peak.store(0.0f, std::memory_order_relaxed);
}

namespace {

// A strip's peak as its fader sends it on: the entry holds the strip's input peak.
float stripLevel(const ChannelStrip* strip)
{
    if (!strip || strip->index < 0 || strip->index >= kPeakTableSize)
        return 0.0f;
    const StripSetup& setup = strip->setup();
    // The louder side decides: a peak of 0.5 with target gains 0.8 and 0.4 reads 0.4.
    return std::fabs(peakTable[strip->index].load(std::memory_order_relaxed)) *
           std::max(setup.targetGainL, setup.targetGainR);
}

} // namespace

// ---------------------------------------------------------------- scrub player

int32_t engineBeginScrub(int32_t meterSlot, double start, ScrubSegmentCallback callback)
{
    ChannelPool* p = pool();
    // Only one scrub player can exist at a time; a second begin is refused.
    if (!p || ScrubPlayer::current())
        return 0;
    p->stopAll(true);
    // The player works on the pool's clusters and files, so the channels and the housekeeping must
    // rest before it is made. Every pause needs its resume, in the failure path below or in
    // engineEndScrub.
    p->pauseHousekeeping();
    ScrubPlayer::Setup setup;
    setup.clusters = &p->clusters();
    setup.files = &p->files();
    // The size of a whole driver buffer, all sub-blocks together, and at least 1 when the host has
    // no size yet.
    setup.blockSize = std::max(1, bsioHost().blockSize() * std::max(1, bsioHost().subBlocks()));
    setup.outputLatency = bsioHost().outputLatency();
    setup.waitForDisk = engineThreads().threadsEnabled();
    if (!ScrubPlayer::create(setup, meterSlot, start, callback)) {
        p->resumeHousekeeping();
        return 0;
    }
    return 1;
}

void engineEndScrub()
{
    // Without a player there was no pause, so nothing may be resumed either.
    if (!ScrubPlayer::current())
        return;
    ScrubPlayer::destroy();
    if (ChannelPool* p = channelPool()) {
        // The channels were stopped for the scrub and are set up again at the cue position before
        // the housekeeping goes on.
        p->locate(p->cuePosition(), allChannels());
        p->resumeHousekeeping();
    }
}

int32_t engineScrubTo(double target)
{
    ScrubPlayer* scrub = ScrubPlayer::current();
    if (!scrub)
        return 0;
    // The player moves towards the target by itself, so the position returned is where it is now,
    // not where it was sent.
    scrub->setTarget(target);
    return int32_t(scrub->currentPosition());
}

double engineGetScrubDamping() { return ScrubPlayer::defaultDamping(); }

void engineSetScrubDamping(double damping) { ScrubPlayer::setDefaultDamping(damping); }

// One index space for several meters, tried in turn: outputs for negative values, then a metered
// input, the scrub player's slot, and last the channel's strip.
float engineGetChannelMeter(int16_t index)
{
    if (!pool())
        return 0.0f;
    // A negative index reads output -(index + 1): the peak the output conversion raised since
    // the last read (an atomic exchange, which the render thread's raises never wait on).
    if (index < 0) {
        BusEngine* engine = state().running ? busEngine() : nullptr;
        return engine ? engine->takePeak(-(int32_t(index) + 1)) : 0.0f;
    }
    InputMonitor* monitor = inputMonitor();
    // A channel whose input is metered shows its input, even if its strip is sounding.
    if (monitor && monitor->inputMetering(index))
        return monitor->inputPeakOf(index);
    if (ScrubPlayer* scrub = ScrubPlayer::current(); scrub && scrub->meterSlot() == index)
        return scrub->peak();
    if (!state().running)
        return 0.0f;
    PlaybackChannel* channel = pool()->channel(index);
    return channel ? stripLevel(channel->strip) : 0.0f;
}

// ---------------------------------------------------------------- mixer parameters

void engineSetSendSlotEffect(int32_t slot, int32_t inputs, int32_t outputs)
{
    // The slot tables outlive the send mixer, and so do the records they point to.
    static SendEffect effects[SendMixer::kSlots];
    if (slot < 0 || slot >= SendMixer::kSlots)
        return;
    // With no inputs and no outputs this stays null, which empties the slot.
    SendEffect* object = nullptr;
    if (inputs > 0 || outputs > 0) {
        effects[slot].inputCount = inputs;
        effects[slot].outputCount = outputs;
        effects[slot].status = 0;
        object = &effects[slot];
    }
    BusEngine* engine = busEngine();
    // With a mixer the slot is registered there; without one it is stored for the mixer to come.
    // The send lists are built afterwards, so that they see the new slot.
    if (SendMixer* mixer = engine ? engine->sendMixer() : nullptr)
        mixer->registerSlot(object, 0, slot);
    else
        SendMixer::storeSlot(object, 0, slot);
    if (ChannelPool* p = pool())
        p->buildSendLists();
}

// Sets a parameter in whole numbers. The id decides what index and slot mean: for 15 the index is
// an output, for 14 the slot is a send bus, otherwise the index is a channel. Once the target is
// found to exist, the value is either written as automation or applied at once.
void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot)
{
    CallState& s = state();
    ChannelPool* p = pool();
    BusEngine* engine = busEngine();
    // A send slot's switch holds while no engine runs: the slot tables outlive it.
    if (id == 13 && slot >= 0 && slot < SendMixer::kSlots) {
        if (SendMixer* mixer = engine ? engine->sendMixer() : nullptr)
            mixer->switchSlot(0, slot, a != 0);
        else
            SendMixer::storeSwitch(0, slot, a != 0);
    }
    if (!p || !engine || id == 0 || id == 17 || id > 20)
        return;
    if (id == 16 || id == 13 || id == 18 || id == 19) {
        // A slot that was switched above changes what the channels send, so their lists are built
        // again.
        if (id == 13 && slot >= 0 && slot < 8)
            p->buildSendLists();
        return; // the bus option and the older slot forms belong to the bus engine's effects
    }
    if (id == 15) {
        if (index < 0 || index >= bsioHost().activeOutputs())
            return;
    } else if (id == 14) {
        if (slot < 0 || slot >= BusEngine::kSendBusses)
            return;
    } else if (!p->channel(index)) {
        return;
    }
    // Placed after the checks so that no event is written for a target that does not exist.
    if (automationIntercepts(id)) {
        writer().append(id, s.automationTarget, index, slot, a, b);
        return;
    }
    // The bus level is scaled here, 32767 becoming 1.0. Strip values go on as whole numbers, and
    // the strip scales them.
    if (id == 15)
        engine->setOutputGains(index, gainFromWord(a), gainFromWord(b));
    else if (id == 14)
        engine->setBusLevel(slot, float(a) / 32767.0f);
    else if (ChannelStrip* strip = p->channel(index)->strip)
        applyStripInt(*strip, id, a, b, slot);
}

void engineSetChannelParameterFloat(int32_t index, int32_t id, float a, float b, int32_t slot)
{
    CallState& s = state();
    ChannelPool* p = pool();
    BusEngine* engine = busEngine();
    // Ids 13 and 16 to 19 have no float form. The other checks follow the whole-number call, but
    // gains and levels pass unscaled.
    if (!p || !engine || id <= 0 || id == 13 || id > 20 || (id >= 16 && id <= 19))
        return;
    if (id == 15) {
        if (index < 0 || index >= bsioHost().activeOutputs())
            return;
    } else if (id == 14) {
        if (slot < 0 || slot >= BusEngine::kSendBusses)
            return;
    } else if (!p->channel(index)) {
        return;
    }
    if (automationIntercepts(id)) {
        writer().appendFloat(id, s.automationTarget, index, slot, a, b);
        return;
    }
    if (id == 15)
        engine->setOutputGains(index, a, b);
    else if (id == 14)
        engine->setBusLevel(slot, a);
    else if (ChannelStrip* strip = p->channel(index)->strip)
        applyStripFloat(*strip, id, a, b, slot);
}

void engineSetBusStripParameter(int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot)
{
    CallState& s = state();
    ChannelPool* p = pool();
    ChannelStrip* target = p ? p->busStrip(strip) : nullptr;
    // Strips have neither the output gains nor the bus levels, so only ids 1 to 12 and 20 remain.
    if (!target || !((id >= 1 && id <= 12) || id == 20))
        return;
    if (automationIntercepts(id)) {
        // In automation, strips lie behind the channels in one index space, so strip 2 is written
        // as kFirstBusStrip + 2. engineQueueBusStripParameter counts the same way.
        writer().append(id, s.automationTarget, ChannelPool::kFirstBusStrip + strip, slot, a, b);
        return;
    }
    applyStripInt(*target, id, a, b, slot);
}

void engineSetBusStripParameterFloat(int32_t strip, int32_t id, float a, float b, int32_t slot)
{
    CallState& s = state();
    ChannelPool* p = pool();
    ChannelStrip* target = p ? p->busStrip(strip) : nullptr;
    if (!target || !((id >= 1 && id <= 12) || id == 20))
        return;
    if (automationIntercepts(id)) {
        writer().appendFloat(id, s.automationTarget, ChannelPool::kFirstBusStrip + strip, slot, a, b);
        return;
    }
    applyStripFloat(*target, id, a, b, slot);
}

// Any negative index means no target and is stored as -1.
void engineSetAutomationTarget(int32_t index) { state().automationTarget = index < 0 ? -1 : index; }

int32_t engineAddBusStrip(int32_t index)
{
    ChannelPool* p = pool();
    return p && p->addBusStrip(index) ? 1 : 0;
}

int32_t engineRemoveBusStrip(int32_t index)
{
    ChannelPool* p = pool();
    return p && p->removeBusStrip(index) ? 1 : 0;
}

float engineGetBusStripLevel(int32_t strip)
{
    ChannelPool* p = state().running ? pool() : nullptr;
    return p ? stripLevel(p->busStrip(strip)) : 0.0f;
}

int32_t engineSetBusOutput(int32_t bus, int32_t output)
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    if (!engine || bus < 0 || bus >= BusEngine::kSendBusses || output < 0 || output >= engine->activeOutputs())
        return 0;
    engine->setBusOutput(bus, output);
    return 1;
}

int32_t engineGetBlockSize() { return bsioHost().blockSize(); }

double engineCatchUpEnd()
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    return engine ? engine->catchUpEndHostTime() : 0.0;
}

// A driver that reports no latency gets an estimate: one block for the input and two for the
// output, so 256 and 512 with blocks of 256.
void engineGetLatencies(int32_t* input, int32_t* output)
{
    const BsioHost& host = bsioHost();
    *input = host.inputLatency() >= 1 ? host.inputLatency() : host.blockSize();
    *output = host.outputLatency() >= 1 ? host.outputLatency() : 2 * host.blockSize();
}

double engineGetSampleRate()
{
    // A host not made yet would answer the rate it starts at: asked before anything opens
    // the engine (the plug-in list at every start), none is made for the question, since
    // a host's buffers are large.
    const BsioHost* host = bsioHostIfMade();
    const double rate = host ? host->sampleRate() : BsioHost::kStartRate;
    // A rate of 0 would break callers that divide by it, so 44100 stands in.
    return rate > 0 ? rate : 44100.0;
}

// ---------------------------------------------------------------- more channels, recording and driver

namespace {

// Null is valid and is passed on to the slot as no effect. Otherwise the magic must match, with 0
// to 7 inputs and 1 to 7 outputs.
bool validEffect(const ZovEffectRecord* effect)
{
    return !effect || (effect->magic == kEffectMagic && effect->numInputs >= 0 && effect->numInputs <= 7 &&
                       effect->numOutputs >= 1 && effect->numOutputs <= 7);
}

} // namespace

int32_t engineGetSongPosition()
{
    ChannelPool* p = pool();
    if (!p)
        return 0;
    // During an offline render the pool's play position is not the one that counts, so this is
    // asked first. Otherwise the output latency is added while playing, and the cue position
    // serves when stopped.
    if (p->offlineRender.load(std::memory_order_acquire))
        return p->renderPosition();
    return p->isRunning() ? p->playPosition() + bsioHost().outputLatency() : p->cuePosition();
}

int32_t engineSetChannelInsert(int32_t channel, int32_t slot, ZovEffectRecord* effect)
{
    ChannelPool* p = pool();
    PlaybackChannel* c = p ? p->channel(channel) : nullptr;
    if (!c || slot < 0 || slot > 7 || !validEffect(effect))
        return 0;
    // An insert that changes the latency cues the channel again: a step under way, which
    // the hold alone does not stop, may be filling the same event list.
    const ChannelPool::OutOfStepHold held = p->holdOutOfStep();
    c->setInsert(slot, effect);
    return 1;
}

int32_t engineSetBusStripInsert(int32_t strip, int32_t slot, ZovEffectRecord* effect)
{
    ChannelPool* p = pool();
    ChannelStrip* s = p ? p->busStrip(strip) : nullptr;
    if (!s || slot < 0 || slot > 7 || !validEffect(effect))
        return 0;
    // The same hold as for a channel's insert: no housekeeping step may run while the slot
    // changes.
    const ChannelPool::OutOfStepHold held = p->holdOutOfStep();
    s->setInsert(slot, effect);
    return 1;
}

// The recording call for any number of channels. The masks go in as the channels asked for and
// come back as those that took part.
void engineSetRecordingMask(int32_t flag, uint32_t* masks, int32_t words)
{
    CallState& s = state();
    ChannelPool* p = pool();
    if (!p || !masks || words <= 0)
        return;
    const bool on = (flag & 0xffff) != 0;
    EngineBitSet set(EngineBitSet::kMaxBits);
    // Sixteen words hold 512 bits, of which only the first 502 are looked at. Channels beyond the
    // words given keep their arm.
    const int32_t channels = std::min(words * 32, kMaxChannels);
    for (int32_t k = 0; k < channels; ++k) {
        const bool inMask = (masks[k / 32] >> (k % 32)) & 1;
        if (on ? inMask && s.armed[k] : inMask)
            set.set(k);
        if (!on && !inMask)
            s.armed[k] = false;
    }
    p->setRecording(on, set, nullptr);
    s.position->words[4].store(int32_t(hostCounter()), std::memory_order_relaxed);
    if (!on)
        applyInputNeed();
    for (int32_t w = 0; w < words; ++w) {
        uint32_t word = 0;
        // Bits past the last channel are returned as 0, whatever was passed in.
        for (int32_t b = 0; b < 32 && w * 32 + b < kMaxChannels; ++b)
            word |= set.test(w * 32 + b) ? 1u << b : 0;
        masks[w] = word;
    }
}

int32_t engineSetSampleFormat(int32_t resolution, int32_t floatFlag)
{
    // The host's codes: 1 32-bit, 2 24-bit, 3 16-bit, 4 float.
    int32_t code = 0;
    // The float flag outweighs the resolution. A resolution other than 2, 3 or 4 leaves code 0,
    // and the host is not asked.
    if (floatFlag & 0xffff)
        code = 4;
    else if (resolution == 4)
        code = 1;
    else if (resolution == 3)
        code = 2;
    else if (resolution == 2)
        code = 3;
    return code && bsioHost().setSampleFormat(code) ? 1 : 0;
}

int32_t engineSetChannelInput(int32_t channel, int32_t input)
{
    return state().running && bsioHost().setChannelInput(channel, input) ? 1 : 0;
}

int32_t engineSetBusStripOutputPair(int32_t strip, int32_t output)
{
    ChannelPool* p = pool();
    ChannelStrip* s = p ? p->busStrip(strip) : nullptr;
    // A strip never feeds itself, straight or around a loop of strips.
    if (!s || !validOutputPair(output) || p->busStripRouteLoops(strip, output) ||
        p->busStripRouteLoops(strip, output + 1))
        return 0;
    s->setOutputs(output, output + 1);
    return 1;
}

int32_t engineRouteBusStripSend(int32_t strip, int32_t slot, int32_t target)
{
    ChannelPool* p = pool();
    ChannelStrip* s = p ? p->busStrip(strip) : nullptr;
    // A send is held to the same rule as the outputs: it may not lead back to the strip it comes
    // from.
    if (!s || slot < 0 || slot > 7 || target < -8 || (target >= 0 && !knownDestination(target)) ||
        p->busStripRouteLoops(strip, target))
        return 0;
    s->routeSend(slot, target);
    return 1;
}

void engineResetBusStripBus(int32_t strip)
{
    if (ChannelPool* p = pool())
        p->resetBusStripBus(strip);
}

int32_t engineLinkBusStripPair(int32_t strip, int32_t flag)
{
    ChannelPool* p = pool();
    const int32_t even = strip & ~1;
    // Linking needs both strips, undoing a link only the even one, as with channels.
    if (!p || !p->busStrip(even) || ((flag & 0xffff) && !p->busStrip(even + 1)))
        return 0;
    p->linkBusStripPair(even, (flag & 0xffff) != 0);
    return 1;
}

int32_t engineGetBusStripBusIndex(int32_t strip)
{
    ChannelPool* p = pool();
    return p ? p->busStripBusIndex(strip) : -1;
}

// Renders the strips from first to last, both included, either divided among threads or one after
// the other on this one.
void engineRenderBusStrips(int32_t first, int32_t last, int32_t frames)
{
    ChannelPool* p = pool();
    if (!p)
        return;
    first = std::max(first, 0);
    last = std::min(last, p->busStripCount() - 1);
    if (first > last || frames <= 0)
        return;
    bool timed = false;
    // Dividing is considered only from three strips and four frames on, and then only if the
    // measured work says that it pays.
    if (p->twoProcessor.load(std::memory_order_acquire) && last - first > 1 && frames > 3) {
        RenderSplit& split = renderSplit();
        // In an offline render, strips whose gains are ramping are rendered one after the other.
        if (split.splitPays(split.strips, last - first + 1, frames) &&
            !(p->offlineRender && p->busStripsRamp(first, last))) {
            split.splitBusStrips(*p, first, last, frames);
            return;
        }
        // Reached when dividing was possible but not chosen. The time of the plain way is then
        // measured, which gives the split figures for its next choice.
        timed = split.channelSplitOn();
    }
    const int64_t from = timed ? RenderSplit::clockNs() : 0;
    // The abort flag is read before each strip, so a stop does not have to wait for the rest.
    for (int32_t k = first; k <= last && !p->abort.load(std::memory_order_acquire); ++k) {
        if (ChannelStrip* s = p->busStrip(k))
            s->blockOffset = 0;
        p->strip().renderBus(ChannelPool::kFirstBusStrip + k, frames);
    }
    if (timed)
        RenderSplit::noteAloneWork(renderSplit().strips, RenderSplit::clockNs() - from);
}

int32_t engineAddBusClient(void (*client)(void*, bool), void* context)
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    return engine && client && engine->addClient(client, context) ? 1 : 0;
}

int32_t engineRemoveBusClient(void (*client)(void*, bool), void* context)
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    return engine && engine->removeClient(client, context) ? 1 : 0;
}

int32_t engineGetExternalBusIndex(const void* bus)
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    return engine && bus ? engine->externalBusIndex(static_cast<const ChannelBuffer*>(bus)) : -1;
}

int32_t engineSetBufferCopyMode(int32_t flag)
{
    BsioHost& host = bsioHost();
    // The old mode is read before it is changed and returned; a negative flag only asks.
    const int32_t previous = host.bufferCopyMode() ? 1 : 0;
    if (flag >= 0)
        host.setBufferCopyMode(flag != 0);
    return previous;
}

void engineGetChannelCounts(int32_t* inputs, int32_t* outputs)
{
    // A host not made yet has no driver, so no channels: none is made for the question.
    const BsioHost* host = bsioHostIfMade();
    *inputs = host ? host->driverInputs() : 0;
    *outputs = host ? host->driverOutputs() : 0;
}

int32_t engineGetBlocksPerBuffer() { return std::max(1, bsioHost().subBlocks()); }

int32_t engineSetSampleRate(int32_t rate)
{
    if (!state().running || !bsioHost().changeSampleRate(rate))
        return 0;
    // A buffer lasts a different time at the new rate, so the load scale must follow.
    computeLoadPeriod();
    return 1;
}

void engineGetErrorTitle(char* text, size_t size)
{
    if (text && size > 0)
        std::snprintf(text, size, "%s", "BSIO Driver Error");
}

int32_t engineSuspendDriver()
{
    ChannelPool* p = pool();
    if (!p)
        return 0;
    // The channels are stopped before the driver rests, so none is left playing without blocks to
    // drive it.
    p->stopAll(true);
    bsioHost().suspend();
    return 1;
}

int32_t engineResumeDriver() { return state().running && bsioHost().resume() ? 1 : 0; }

int32_t engineSetDirectMonitoring(int32_t flag)
{
    BsioHost& host = bsioHost();
    if (!state().running || !host.canDirectMonitor())
        return 0;
    return host.setDirectMonitoring((flag & 0xffff) != 0, false) ? 1 : 0;
}

int32_t engineCanDirectMonitor() { return bsioHost().canDirectMonitor() ? 1 : 0; }

int32_t engineSetTimeCodeRead(int32_t offset, int32_t flag)
{
    BsioHost& host = bsioHost();
    TimeCodeTracker& tracker = TimeCodeTracker::instance();
    // The function asks for the host at each call and keeps no driver pointer, so it still fits
    // after another driver has been loaded.
    tracker.setDriverExtension([](void*, int32_t selector, void* parameter) {
        return bsioHost().driverFuture(selector, parameter);
    }, nullptr);
    // The tracker needs the rate before it starts reading. The reader stays with the host when
    // reading is switched off; the tracker itself then stops.
    tracker.setSampleRate(host.wholeSampleRate());
    host.setTimeCodeReader(&tracker);
    return tracker.setReading(flag != 0, offset);
}

int32_t engineGetTimeCodePosition()
{
    BsioHost& host = bsioHost();
    // While the link follows the other side's sync, its position replaces the time code's.
    if (host.skarnChannel().followsSync())
        return int32_t(host.skarnTap()->getPosition());
    return int32_t(TimeCodeTracker::instance().currentPosition());
}

void engineSkarnSetDataCallback(SkarnDataCallback callback, void* context)
{
    bsioHost().skarnTap()->setDataCallback(callback, context);
}

void engineSkarnSetMidiCallback(SkarnMidiCallback callback, void* context)
{
    bsioHost().skarnTap()->setMidiCallback(callback, context);
}

int32_t engineSkarnGetStationId() { return bsioHost().skarnChannel().getStationId(); }

bool engineSkarnSendData(const uint8_t* data, int32_t length, uint32_t command, uint32_t sender, int32_t target)
{
    return bsioHost().skarnChannel().queueData(data, length, command, sender, target);
}

bool engineSkarnSendMidi(double time, const uint8_t bytes[4], bool flag)
{
    return bsioHost().skarnChannel().queueMidi(time, bytes, 0, flag);
}

void engineSkarnSetOutputChannel(int32_t index) { bsioHost().skarnSetOutputChannel(index); }
void engineSkarnSetInputChannel(int32_t index) { bsioHost().skarnSetInputChannel(index); }
bool engineSkarnDataPending() { return bsioHost().skarnChannel().dataPending(); }
void engineSkarnDiscardQueued() { bsioHost().skarnChannel().discardQueued(); }

void engineSkarnEnable(bool on)
{
    // Switching to the state it already has would disturb a running link, so nothing is done.
    if (bsioHost().skarnChannel().isActive() == on)
        return;
    bsioHost().skarnEnable(on);
    // An active link needs the inputs every block, so its switching can open or close them.
    if (state().running)
        applyInputNeed();
}
void engineSkarnSetBandwidth(int32_t bits) { bsioHost().skarnSetBandwidth(bits); }
void engineSkarnSetFollowSync(bool on) { bsioHost().skarnSetSync(on); }
void engineSkarnSetTransmitOffset(int32_t samples) { bsioHost().skarnSetTransmitOffset(samples); }
void engineSkarnSetSyncSending(bool on) { bsioHost().skarnSetSyncSending(on); }

int32_t engineGetDriverNames(char (*names)[33], int32_t maximum)
{
    const BsioDriverList* list = bsioHost().driverList();
    if (!list || !list->count || !list->name || !names || maximum <= 0)
        return 0;
    const int32_t count = std::min(list->count(list->context), maximum);
    int32_t found = 0;
    // A name that cannot be read leaves found where it is, and the next one takes its place. The
    // list has no gaps, but its positions may differ from the driver list's.
    for (int32_t i = 0; i < count; ++i)
        if (list->name(list->context, i, names[found], 32) == 0)
            ++found;
    return found;
}

int32_t engineGetClockSources(char (*names)[33], int32_t maximum)
{
    // The virtual device follows its own clock, ALSA and the JACK server choose theirs
    // outside the program.
    (void)names;
    (void)maximum;
    return 0;
}

namespace {
struct ControlPanelEntry {
    std::string driver;
    EngineControlPanel opener = nullptr;
};
// Main thread only, as the setup pages that ask.
std::vector<ControlPanelEntry>& controlPanels()
{
    static std::vector<ControlPanelEntry> panels;
    return panels;
}
} // namespace

void engineSetControlPanel(const char* driverName, EngineControlPanel opener)
{
    if (!driverName || !*driverName)
        return;
    auto& panels = controlPanels();
    auto it = std::find_if(panels.begin(), panels.end(),
                           [&](const ControlPanelEntry& entry) { return entry.driver == driverName; });
    // One entry for each driver name: null removes it, another opener replaces it, and a new name
    // is added. Null for an unknown name does nothing.
    if (it != panels.end() && !opener)
        panels.erase(it);
    else if (it != panels.end())
        it->opener = opener;
    else if (opener)
        panels.push_back({driverName, opener});
}

int32_t engineOpenControlPanel(int32_t show)
{
    // The server's and ALSA's own settings belong to their own tools; a panel exists only
    // where the layer above has handed one in for the loaded driver.
    char name[33] = {};
    if (!engineGetCurrentDriverName(name))
        return 0;
    const auto& panels = controlPanels();
    auto it = std::find_if(panels.begin(), panels.end(),
                           [&](const ControlPanelEntry& entry) { return entry.driver == name; });
    if (it == panels.end())
        return 0;
    // With show 0 the call only tells whether a panel exists. After a panel that returns something
    // other than 0, the latencies are read again, as its settings can change them.
    if (show && it->opener() != 0)
        bsioHost().readLatencies();
    return 1;
}

int32_t engineGetCurrentDriverName(char* name)
{
    // A host not made yet has no driver loaded: none is made for the question.
    const BsioHost* host = bsioHostIfMade();
    if (!name || !host || !host->loaded())
        return 0;
    // The caller must give 33 bytes. The precision stops the reading after 32 characters, even if
    // the driver's name has no closing zero.
    std::snprintf(name, 33, "%.32s", host->driverInfo().name);
    return 1;
}

int32_t engineLoadDriver(const char* name, uint32_t selection)
{
    CallState& s = state();
    BsioHost& host = bsioHost();
    if (!name || !*name)
        return 0;
    // The driver asked for is already in use, so playback is not interrupted by loading it again.
    // Only 32 characters are compared, the length the names are cut to.
    if (host.loaded() && std::strncmp(host.driverInfo().name, name, 32) == 0)
        return 1;
    // Copied, because the driver's own record changes when another one is loaded.
    const std::string previous = host.loaded() ? std::string(host.driverInfo().name) : std::string();
    s.driverWord = selection;
    if (!host.loadDriver(name, previous.c_str(), s.running))
        return 0;
    // Remembered only after it has loaded, so a failed choice does not become the driver of the
    // next open.
    s.driverName = name;
    computeLoadPeriod();
    return 1;
}

int32_t engineReloadDriver()
{
    BsioHost& host = bsioHost();
    if (!host.loaded())
        return 0;
    // A copy again, passed both as the driver to load and as the one before it.
    const std::string name = host.driverInfo().name;
    return host.loadDriver(name.c_str(), name.c_str(), state().running) ? 1 : 0;
}

int32_t engineGetChannelName(int32_t input, int32_t index, char* name, int32_t* active)
{
    bool on = false;
    // The host counts the other way round: 0 for inputs and 1 for outputs.
    if (!name || !bsioHost().getChannelName(input ? 0 : 1, index, name, &on))
        return 0;
    if (active)
        *active = on ? 1 : 0;
    return 1;
}

int32_t engineSetRenderMode(int32_t mode, int32_t)
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    if (!engine || !engine->setRenderMode(mode))
        return 0;
    engine->setOn(true);
    return 1;
}

// Returns the bus tied to this client, making one at the first call. Null means no engine, no
// client, or all 64 entries taken.
void* engineCreateExternalBus(const void* client)
{
    CallState& s = state();
    BusEngine* engine = s.running ? busEngine() : nullptr;
    if (!engine || !client)
        return nullptr;
    CallState::ExternalClient* free = nullptr;
    for (auto& e : s.externals) {
        if (e.client == client)
            return e.bus;
        // The first free entry is only noted; the search goes on, because the client may stand in
        // a later one.
        if (!e.client && !free)
            free = &e;
    }
    if (!free)
        return nullptr;
    ChannelBuffer* bus = engine->createExternalBus();
    // The entry is filled only once a bus exists, so a failure leaves it free.
    if (!bus)
        return nullptr;
    *free = {client, bus};
    return bus;
}

void engineDeleteExternalBus(const void* client)
{
    CallState& s = state();
    BusEngine* engine = busEngine();
    for (auto& e : s.externals)
        if (e.client && e.client == client) {
            // The bus can only be given back to a running engine; the entry is freed in either
            // case.
            if (engine && s.running)
                engine->deleteExternalBus(e.bus);
            e = {};
        }
}

void* engineGetBusBuffer(int32_t index)
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    return engine ? engine->busBuffer(index) : nullptr;
}

void* engineGetBusSlot(int32_t index)
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    return engine ? engine->sendChannel(index) : nullptr;
}

int32_t engineSetBusProcessHook(void (*hook)(BusEngine*, int32_t))
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    if (!engine)
        return 0;
    engine->setRenderHook(hook);
    return 1;
}

int32_t engineSetInstrumentHook(void (*hook)(BusEngine*))
{
    BusEngine* engine = state().running ? busEngine() : nullptr;
    if (!engine)
        return 0;
    engine->setInstrumentHook(hook);
    return 1;
}

// ---------------------------------------------------------------- automation queue

int32_t engineQueueChannelParameter(int32_t time, int32_t channel, int32_t id, int32_t a, int32_t b, int32_t slot)
{
    AutomationQueue* queue = state().running ? automationQueue() : nullptr;
    // Only the channel is checked here; a full check of id and values comes when the event is
    // applied through engineSetChannelParameter.
    return queue && channelAt(channel) && queue->queue(id, time, channel, slot, a, b) ? 1 : 0;
}

int32_t engineQueueBusStripParameter(int32_t time, int32_t strip, int32_t id, int32_t a, int32_t b, int32_t slot)
{
    ChannelPool* p = pool();
    AutomationQueue* queue = p ? automationQueue() : nullptr;
    return queue && p->busStrip(strip) && queue->queue(id, time, ChannelPool::kFirstBusStrip + strip, slot, a, b)
               ? 1
               : 0;
}

void engineStopAutomationWrite() { state().automationTarget = -1; }

void engineFlushAutomation(int32_t time)
{
    if (AutomationQueue* queue = state().running ? automationQueue() : nullptr)
        queue->flush(time);
}

void engineSkipQueuedParameter(int32_t id, int32_t flag, int32_t index, int32_t slot)
{
    if (AutomationQueue* queue = state().running ? automationQueue() : nullptr)
        if (flag != 0)
            queue->cancel(id, flag, index, slot);
}

// ---------------------------------------------------------------- click

int32_t engineSetupClick(const char* accentFile, const char* normalFile, int32_t accentLevel, int32_t normalLevel)
{
    CallState& s = state();
    // Everything is stored before the test for an engine. A set-up made too early returns 0 but
    // takes effect at the next open.
    s.clickSet = true;
    s.accentFile = accentFile ? accentFile : "";
    s.normalFile = normalFile ? normalFile : "";
    s.accentLevel = std::clamp(accentLevel, 0, 32767);
    s.normalLevel = std::clamp(normalLevel, 0, 32767);
    if (!s.running)
        return 0;
    ClickFile normal, accent;
    normal.path = normalFile;
    accent.path = accentFile;
    if (!createClickPlayer(normal, accent))
        return 0;
    // The stored level from 0 to 32767 becomes a gain from 0 to 1.
    if (ClickPlayer* player = clickPlayer())
        player->setLevel(float(s.normalLevel) / 32767.0f);
    return 1;
}

namespace {
// The player's accent word for a sound: 1 for the accent (sound 0), 0 for the normal
// click, negative to clear.
int32_t accentWord(int32_t sound) { return sound < 0 ? -1 : sound == 0 ? 1 : 0; }
} // namespace

int32_t engineTriggerClick(int32_t sound, int32_t position)
{
    // Both trigger calls schedule a click at the given position and differ only in the kind, a
    // plain click here and a count-in below.
    return state().running && scheduleClick(accentWord(sound), position, ClickPlayer::kPlay) ? 1 : 0;
}

int32_t engineTriggerAccentClick(int32_t sound, int32_t position)
{
    return state().running && scheduleClick(accentWord(sound), position, ClickPlayer::kCountIn) ? 1 : 0;
}

int32_t engineTriggerCountInClick(int32_t sound, int32_t position) { return engineTriggerAccentClick(sound, position); }

void engineSetClickLevel(int32_t level) { setClickLevel(float(std::clamp(level, 0, 32767)) / 32767.0f); }

// ---------------------------------------------------------------- offline render

int32_t engineConfigureRender(const OfflineRenderRequest& request)
{
    return state().running ? renderOffline(request) : 0;
}

bool engineLastFailedRead(char* path, size_t size, int32_t* error)
{
    ChannelPool* p = state().running ? pool() : nullptr;
    int32_t code = 0;
    // Without an engine, or without a failed read, the path comes back empty, the error as 0 and
    // the result as false. A long path is cut to the size given.
    const std::string file = p ? p->clusters().lastFailedRead(&code) : std::string();
    if (error)
        *error = code;
    if (path && size > 0)
        std::snprintf(path, size, "%s", file.c_str());
    return !file.empty();
}

namespace {

// A render made in steps: position is where the last step ended and the next one begins, in the
// engine's samples.
struct PreviewRender {
    bool begun = false;
    int32_t pair = 0;
    int32_t position = 0;
    ChannelFeeder feeder = nullptr;
    OfflineRenderRequest format;
};

PreviewRender& previewRender()
{
    static PreviewRender render;
    return render;
}

} // namespace

int32_t engineBeginRender(int32_t pair, int32_t start, ChannelFeeder feeder, const OfflineRenderRequest& format)
{
    PreviewRender& render = previewRender();
    ChannelPool* p = state().running ? pool() : nullptr;
    // Only one stepwise render at a time, and both channels of the pair must exist.
    if (!p || render.begun || pair < 0 || pair + 1 >= p->channelCount())
        return 0;
    render.begun = true;
    render.pair = pair;
    render.position = start;
    render.feeder = feeder;
    render.format = format;
    // The steps run without progress reports, whatever the format passed in had set.
    render.format.progress = nullptr;
    return 1;
}

int32_t engineSetRenderLength(int32_t position)
{
    PreviewRender& render = previewRender();
    ChannelPool* p = state().running ? pool() : nullptr;
    if (!render.begun || !p)
        return 0;
    // A position that has already been reached renders nothing and returns the current one.
    if (position <= render.position)
        return render.position;
    // Each step works on a copy, so the range set here does not alter the format kept for the next
    // step.
    OfflineRenderRequest request = render.format;
    request.start = render.position;
    request.end = position;
    // Each step is a render of its own from where the last one ended: the feeder is asked
    // again from there and hands the material on without a seam.
    if (render.feeder)
        p->setFeeder(render.feeder);
    const int32_t frames = renderOffline(request);
    // Put back before the result is looked at, so that a failed render also leaves the program's
    // own feeder in place.
    if (render.feeder)
        p->setFeeder(state().feeder);
    // A negative result is an error; the position stays, so the step can be asked for again.
    if (frames < 0)
        return frames;
    // Output frames at the output rate; the position counts the engine's.
    const double ratio = request.outputRate ? double(request.engineRate) / double(request.outputRate) : 1.0;
    // Rendering 44100 frames at 44100 Hz from an engine at 48000 Hz moves the position on by
    // 48000.
    render.position += int32_t(std::lround(frames * ratio));
    return render.position;
}

void engineEndRender() { previewRender() = PreviewRender{}; }

// Brings the calls back to their first state. The engine is closed first, since closing needs the
// state that is wiped next.
void engineCallsReset()
{
    if (state().running)
        engineClose();
    engineEndRender();
    CallState& s = state();
    // Destroyed and built again in the same place, which gives each field its starting value and
    // keeps the address that state() returns.
    s.~CallState();
    new (&s) CallState;
    TimeCodeTracker::instance().create(44100);
}

} // namespace lumetra
