/*
 * Loads an audio driver through its table of entry points, agrees channels, block size and rate
 * with it, and hands out the buffers the render pass reads and writes. Control runs from loading
 * to init(), which makes the buffers, then start(); exit() undoes this in reverse. Channel records
 * tie each active channel to the driver's two buffer halves and the host's own copies, and the
 * sample type table says how their words are laid out. Failures during setup unwind through
 * exit(), so a failed step leaves the host unloaded. One host per process is made on first demand.
 */
#include "engine/bsio/BsioHost.h"

#include "engine/EngineMemory.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioSampleConverters.h"
#include "engine/click/ClickPlayer.h"
#include "engine/mixing/ChannelStrip.h"
#include "foundation/threads/FThread.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

namespace lumetra {

namespace {

// Bounded copy into a fixed text field: always zero-terminated.
void copyField(char* field, size_t size, const char* text)
{
    std::snprintf(field, size, "%s", text ? text : "");
}

// sampleBits 33 marks 32-bit float, the same marker setSampleFormat() uses. The formatCode differs
// in every row, so equal codes mean the same container, shift and byte order; sameOutputLayout()
// relies on that.
struct SampleTypeRow {
    BsioSampleType type;
    int16_t container;
    int16_t sampleBits;
    int16_t shift;
    int32_t formatCode;
    bool littleEndian;
};

// For samples that sit low in a wider word, shift is the container width less the valid bits: 18
// valid bits in 32 give 14, 20 give 12. Both of those rows state sampleBits 24. A type without a
// row cannot be used: makeDriverBuffers() fails on it.
constexpr SampleTypeRow kSampleTypes[] = {
    {kBsioInt16MSB, 16, 16, 0, 3, false},    {kBsioInt24MSB, 24, 24, 0, 2, false},
    {kBsioInt32MSB, 32, 32, 0, 1, false},    {kBsioFloat32MSB, 32, 33, 0, 4, false},
    {kBsioInt32MSB16, 32, 16, 16, 12, false}, {kBsioInt32MSB18, 32, 24, 14, 11, false},
    {kBsioInt32MSB20, 32, 24, 12, 10, false}, {kBsioInt32MSB24, 32, 24, 8, 9, false},
    {kBsioInt16LSB, 16, 16, 0, 17, true},    {kBsioInt24LSB, 24, 24, 0, 16, true},
    {kBsioInt32LSB, 32, 32, 0, 15, true},    {kBsioInt32LSB16, 32, 16, 16, 21, true},
    {kBsioInt32LSB18, 32, 24, 14, 20, true}, {kBsioInt32LSB20, 32, 24, 12, 19, true},
    {kBsioInt32LSB24, 32, 24, 8, 18, true},
};

// The position in this list is the bit number in supportedRates_, so reordering or inserting rates
// changes the meaning of the mask that checkSampleRate() returns.
constexpr double kProbeRates[12] = {11025, 22050, 32000, 44100, 48000, 64000,
                                    88200, 96000, 176400, 192000, 352800, 384000};

constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;


} // namespace

void BsioChannelRecord::resetMonitor()
{
    monitoring = 0;
    monitorGain = kBsioMonitorGainUnity;
    monitorPan = kBsioMonitorPanCentre;
    // -1 stands for no channel and no output, since 0 is a valid index for both.
    monitorChannel = -1;
    monitorOutput = -1;
}

// Looks the type up in kSampleTypes. For an unknown type it returns false and leaves the record as
// it was, so a caller must not go on with the old layout.
bool bsioFillRecordFromSampleType(BsioChannelRecord& record, BsioSampleType type)
{
    for (const SampleTypeRow& row : kSampleTypes) {
        if (row.type != type)
            continue;
        record.containerBits = row.container;
        record.sampleBits = row.sampleBits;
        record.shift = row.shift;
        record.formatCode = row.formatCode;
        record.littleEndian = row.littleEndian;
        // The engine works in host byte order; only a host-order word without a shift
        // is taken as it is.
        record.native = row.shift == 0 && row.littleEndian == kHostLittleEndian;
        return true;
    }
    return false;
}

BsioHost::BsioHost() : skarnTap_(skarnChannel_, engineErrorFlags()), skarnWords_(new int32_t[kSkarnMaxBlock]())
{
    // The strips design for the host's rate from the start.
    setEngineSampleRate(sampleRate());
    driverInfo_.bsioVersion = 3;
    driverInfo_.driverVersion = 3;
    copyField(driverInfo_.name, sizeof driverInfo_.name, "BSIO Driver");
    copyField(driverInfo_.errorMessage, sizeof driverInfo_.errorMessage, "BSIO Driver Error");
    // Even playback channels listen to input record 0 and odd ones to record 1, so channels 0, 1,
    // 2, 3 read inputs 0, 1, 0, 1. resetChannelMonitors() restores the same pattern.
    for (int32_t c = 0; c < kBsioPlaybackChannels; ++c)
        channelInput_[c] = uint32_t(c & 1);
}

// Releases only the host's own memory and does not call the driver. A loaded host therefore needs
// exit() first, as bsioHostReset() does.
BsioHost::~BsioHost()
{
    freeInputCopies();
    freeOutputBuffers();
}

// Only the pointers are kept, so both tables must outlive the host. Nothing is exited or
// initialised here.
void BsioHost::setDriver(const BsioDriverOps* driver, const BsioDriverList* list)
{
    driver_ = driver;
    driverList_ = list;
}

// A missing driver or a missing entry counts as a failure, just like an error from the entry
// itself, so callers can pass optional entries without checking them.
bool BsioHost::callDriver(BsioError (*entry)(void*)) const
{
    return driver_ && entry && entry(driver_->context) == kBsioOK;
}

void BsioHost::setErrorMessage(const char* text)
{
    copyField(driverInfo_.errorMessage, sizeof driverInfo_.errorMessage, text);
}

BsioError BsioHost::driverFuture(int32_t selector, void* parameter)
{
    if (!driver_ || !driver_->future)
        return kBsioNotPresent;
    return driver_->future(driver_->context, selector, parameter);
}

void BsioHost::getErrorMessage(char* buffer) const
{
    // The bound is the size of the host's own field, so the caller's buffer must be at least that
    // large.
    copyField(buffer, sizeof driverInfo_.errorMessage, driverInfo_.errorMessage);
}

// --- Loading ----------------------------------------------------------------------------

bool BsioHost::loadDriver(const char* name, const char* fallbackName, bool restart)
{
    // The running state is noted before loadDriverByName(), because its exit() stops the device
    // and switches the bus engine off. It is held in members so that the nested fallback load acts
    // on the same request.
    restartAsked_ = restart || started();
    busWasOn_ = false;
    if (busEngine_) {
        restartAsked_ = true;
        busWasOn_ = busEngine_->isOn();
    }
    return loadDriverByName(name, fallbackName);
}

// Returns true only for the driver asked for: when the fallback takes over, the result is still
// false. The fallback is loaded by a nested call without a fallback of its own, which limits the
// recursion to one level.
bool BsioHost::loadDriverByName(const char* name, const char* fallbackName)
{
    // Kept for the comparison further down, since init() overwrites both values.
    const int32_t oldSubBlocks = subBlocks_;
    const int32_t oldBlockSize = blockSize_;
    // The old driver is released before the list selects another one, as both are reached through
    // the same driver_ table.
    exit();

    if (!driverList_ || !bsioLoadDriverByName(*driverList_, name)) {
        // Nothing was selected, so the driver is initialised again and, if asked, restarted along
        // with the bus engine.
        init();
        if (restartAsked_ && start() && busWasOn_ && busEngine_)
            busEngine_->setOn(true);
        // The message is written last because init() hands driverInfo_ to the driver and a failed
        // start() sets a text of its own; either could replace it.
        char text[sizeof driverInfo_.errorMessage];
        std::snprintf(text, sizeof text, "The BSIO Driver %s could not be loaded.", name ? name : "");
        setErrorMessage(text);
        return false;
    }

    copyField(driverInfo_.name, sizeof driverInfo_.name, name);
    driverInfo_.bsioVersion = 3;
    setBlockSize(initBlockSize());

    const bool haveFallback = fallbackName && fallbackName[0];
    // initBlockSize() gives 0 when initialisation failed, so a zero block size is the failure
    // signal here.
    if (blockSize_ == 0) {
        if (haveFallback) {
            const BsioDriverInfo saved = driverInfo_;
            if (loadDriverByName(fallbackName, nullptr))
                driverInfo_ = saved; // the failed driver's name and message stay visible
            else
                engineErrorFlags().raise(kEngineErrorDriverAndFallback);
        }
        return false;
    }

    // The engine's buffers depend on the block layout, so they are rebuilt only if that changed or
    // a rebuild was requested. This comes before start(), so that the first block already finds
    // buffers of the right size.
    if (busEngine_ && (rebuildBusBuffers_ || subBlocks_ != oldSubBlocks || blockSize_ != oldBlockSize)) {
        rebuildBusBuffers_ = false;
        busEngine_->rebuildBuffers();
    }

    if (restartAsked_ && !start() && haveFallback) {
        loadDriverByName(fallbackName, nullptr);
        return false;
    }
    if (started() && busWasOn_ && busEngine_)
        busEngine_->setOn(true);
    return true;
}

// The list's entries return 0 for success. Only the first 32 characters are compared, so a longer
// name matches an entry that equals its first 32.
bool bsioLoadDriverByName(const BsioDriverList& list, const char* name)
{
    if (!name || !list.name || !list.select)
        return false;
    // Counting first reads a list that went stale (a device came or went) again.
    if (list.count)
        list.count(list.context);
    for (int32_t i = 0; i < 255; ++i) {
        // One byte more than the 32 passed to the list, and zeroed, so the text stays terminated
        // even if all 32 are filled.
        char entry[33] = {};
        if (list.name(list.context, i, entry, 32) != 0)
            return false;
        if (std::strncmp(entry, name, 32) == 0)
            return list.select(list.context, i) == 0;
    }
    return false;
}

// --- Initialisation and lifecycle -------------------------------------------------------

bool BsioHost::init()
{
    // A loaded driver is left alone and reported as success, which lets initAndStart() and
    // initBlockSize() be called repeatedly.
    if (loaded_)
        return true;
    started_.store(false, std::memory_order_release);
    driverInfo_.bsioVersion = 3;
    driverInfo_.driverVersion = 3;
    driverInfo_.sysRef = systemReference_;
    directMonitoring_ = false;
    directMonitorSupport_ = 0;
    if (BsioTimeCodeReader* reader = timeCodeReader_.load(std::memory_order_acquire))
        reader->stopReading();
    directProcess_ = false;

    if (!driver_ || !driver_->init || driver_->init(driver_->context, &driverInfo_) != kBsioOK) {
        engineErrorFlags().raise(kEngineErrorDriver);
        return false;
    }
    // Set before the remaining steps because exit() does nothing while loaded_ is false; a later
    // failure could otherwise not release the driver.
    loaded_ = true;

    auto fail = [this] {
        exit();
        return false;
    };

    int32_t inputs = 0, outputs = 0;
    // Two outputs are the minimum, since the default setup below opens outputs 0 and 1.
    if (!driver_->getChannels || driver_->getChannels(driver_->context, &inputs, &outputs) != kBsioOK ||
        outputs < 2)
        return fail();
    // The record arrays hold kBsioMaxChannels entries, so larger counts are cut down to that.
    driverInputs_ = inputs < 0 ? 0 : (inputs > kBsioMaxChannels ? kBsioMaxChannels : inputs);
    driverOutputs_ = outputs > kBsioMaxChannels ? kBsioMaxChannels : outputs;

    // Only the preferred size is used; the driver's range and granularity are read but play no
    // part in the choice.
    int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
    if (!driver_->getBufferSize ||
        driver_->getBufferSize(driver_->context, &minimum, &maximum, &preferred, &granularity) != kBsioOK ||
        preferred <= 0)
        return fail();
    setBlockSize(preferred);
    subBlocks_ = 1;
    subBlockIndex_ = 0;
    blockFrames_ = uint32_t(blockSize_ * subBlocks_);

    // Bit k stands for kProbeRates[k]. A driver that accepts only 44100 (k = 3) and 48000 (k = 4)
    // gives 8 + 16 = 24. Without a canSampleRate entry the mask stays 0.
    supportedRates_ = 0;
    for (int32_t k = 0; k < 12; ++k)
        if (driver_->canSampleRate && driver_->canSampleRate(driver_->context, kProbeRates[k]) == kBsioOK)
            supportedRates_ |= 1u << k;

    double rate = 0;
    if (!driver_->getSampleRate || driver_->getSampleRate(driver_->context, &rate) != kBsioOK)
        return fail();
    // Written as a negated range test so that a NaN, for which every comparison is false, is also
    // replaced by 44100.
    if (!(rate > 5000.0 && rate < 1000000.0))
        rate = 44100.0;
    // Comes after blockFrames_ is set: even with an unchanged rate, this call works out the block
    // duration from it.
    setSampleRate(rate);

    // The entry is called once just to learn whether the driver implements it; an error or a
    // missing entry means it does not.
    outputReadySupported_ = callDriver(driver_->outputReady);

    inputLatency_.store(0, std::memory_order_relaxed);
    outputLatency_.store(0, std::memory_order_relaxed);
    readLatencies();

    // When the callbacks are provided elsewhere, callbacks_ must be filled in before
    // createBuffers() passes it to the driver.
    if (!callbacksElsewhere_) {
        callbacks_.bufferSwitch = &bsioBufferSwitch;
        callbacks_.sampleRateDidChange = &bsioSampleRateDidChange;
        callbacks_.bsioMessage = &bsioMessage;
        callbacks_.bufferSwitchTimeInfo = &bsioBufferSwitchTimeInfo;
    }

    inputs_[0].channel = 0;
    inputs_[1].channel = 1;
    outputs_[0].channel = 0;
    outputs_[1].channel = 1;
    // The default inputs open as a pair or not at all: a device with a single input starts with
    // none.
    activeInputs_ = driverInputs_ >= 2 ? 2 : 0;
    activeOutputs_ = 2;

    if (!createBuffers())
        return fail();
    canDirectMonitor();
    return true;
}

// 0 means that initialisation failed; a loaded driver's block size is above 0, because init()
// refuses a preferred size of 0 or less.
int32_t BsioHost::initBlockSize() { return init() && loaded_ ? blockSize_ : 0; }

bool BsioHost::initAndStart() { return init() && start(); }

void BsioHost::exit()
{
    if (!loaded_)
        return;
    // The buffers go while the driver is still initialised, then the driver exits, and loaded_ is
    // cleared last. The early return makes a second call harmless, which the nested failure paths
    // of init() and makeDriverBuffers() depend on.
    disposeBuffers();
    callDriver(driver_ ? driver_->exit : nullptr);
    loaded_ = false;
}

bool BsioHost::start()
{
    // The engine is switched on here whatever its state was; a caller that wants it to stay off
    // has to switch it off again, as reopenBuffers() does.
    if (busEngine_) {
        busEngine_->setOn(true);
        busEngine_->clearOutputSets();
    }
    // The counters are cleared before the driver is started, because its first block may arrive
    // before the start entry returns.
    blockCounter_.store(0, std::memory_order_relaxed);
    subBlockIndex_ = 0;
    nextRateCheck_ = 0;
    samplesSinceStart_.store(0, std::memory_order_release);
    firstBlock_.store(true, std::memory_order_relaxed);
    // After a reopen the device counts afresh while the song goes on.
    resyncPending_ = resyncAtStart_;
    // The request holds for one start only, so a later ordinary start does not resync.
    resyncAtStart_ = false;
    clearOutputs();

    resetAsked_.store(false, std::memory_order_release);
    // Published ahead of the driver call for the same reason, and taken back if the driver
    // refuses.
    started_.store(true, std::memory_order_release);
    if (!callDriver(driver_ ? driver_->start : nullptr)) {
        started_.store(false, std::memory_order_release);
        setErrorMessage("The BSIO driver could not be Started!");
        engineErrorFlags().raise(kEngineErrorDriver);
        return false;
    }
    resumeAfterSuspend_ = true;
    readLatencies();
    return true;
}

bool BsioHost::stop()
{
    // Stopping a host that is not running succeeds without a driver call, and then leaves
    // resumeAfterSuspend_ untouched.
    if (started()) {
        callDriver(driver_ ? driver_->stop : nullptr);
        started_.store(false, std::memory_order_release);
        resumeAfterSuspend_ = false;
    }
    return true;
}

bool BsioHost::suspend()
{
    if (!started())
        return false;
    if (busEngine_)
        busEngine_->clearOutputSets();
    stop();
    // stop() has just cleared this flag, so it must be set afterwards for resume() to start the
    // driver again.
    resumeAfterSuspend_ = true;
    return true;
}

// After a plain stop() of a running host the flag is clear, and this returns false without
// starting anything.
bool BsioHost::resume() { return resumeAfterSuspend_ ? start() : false; }

// --- Buffers ----------------------------------------------------------------------------

void BsioHost::freeInputCopies()
{
    // The pointers are cleared together with the memory, so inputBufferByIndex() gives null and no
    // copy is freed twice.
    for (BsioChannelRecord& r : inputs_) {
        for (int32_t h = 0; h < 2; ++h) {
            engineFree(r.inputCopies[h]);
            r.inputCopies[h] = nullptr;
            r.converted[h] = 0;
        }
    }
}

void BsioHost::freeOutputBuffers()
{
    for (BsioChannelRecord& r : outputs_) {
        engineFree(r.outputBuffer);
        r.outputBuffer = nullptr;
    }
}

void BsioHost::resetChannelMonitors()
{
    for (int32_t c = 0; c < kBsioPlaybackChannels; ++c) {
        channelDirectMonitor_[c] = 0;
        channelInput_[c] = uint32_t(c & 1);
    }
}

bool BsioHost::createBuffers()
{
    // This is the path for a new channel set: monitors and input choices go back to their
    // defaults. reopenBuffers() calls makeDriverBuffers() directly in order to keep the input
    // choices.
    switchMonitorsOff();
    resetChannelMonitors();
    return makeDriverBuffers();
}

// The driver's buffers for the active outputs, and for the active inputs while they are
// wanted; each channel's input and direct-monitor choice stays as it is.
bool BsioHost::makeDriverBuffers()
{
    freeInputCopies();
    // activeInputs_ keeps its count while inputs are unwanted, so opening them later brings back
    // the same channels.
    const int32_t openInputs = inputsWanted_ ? activeInputs_ : 0;
    // Closed while the buffers are remade, so inputBufferByIndex() hands out nothing half built;
    // it is opened again once all of them exist.
    inputsOpen_.store(false, std::memory_order_relaxed);

    // Inputs come first, then outputs, and the loop below undoes that order. With 2 open inputs
    // and 2 outputs, entry 3 belongs to outputs_[3 - 2], that is output 1.
    BsioBufferInfo infos[2 * kBsioMaxChannels];
    int32_t n = 0;
    for (int32_t i = 0; i < openInputs; ++i)
        infos[n++] = BsioBufferInfo{1, inputs_[i].channel, {nullptr, nullptr}};
    freeOutputBuffers();
    for (int32_t i = 0; i < activeOutputs_; ++i)
        infos[n++] = BsioBufferInfo{0, outputs_[i].channel, {nullptr, nullptr}};

    auto fail = [this] {
        // exit() also frees the copies allocated so far and sets the active channel counts to 0.
        exit();
        loaded_ = false;
        return false;
    };

    if (!driver_ || !driver_->createBuffers ||
        driver_->createBuffers(driver_->context, infos, n, int32_t(blockFrames_), &callbacks_) != kBsioOK)
        return fail();

    // Four bytes per frame fit the widest container in kSampleTypes, and leave room to convert
    // narrower input words in place. A block of 512 frames takes 2048 bytes.
    const size_t wordsBytes = size_t(blockFrames_) * 4;
    for (int32_t k = 0; k < n; ++k) {
        const bool isInput = k < openInputs;
        BsioChannelRecord& r = isInput ? inputs_[k] : outputs_[k - openInputs];
        r.driverBuffers[0] = infos[k].buffers[0];
        r.driverBuffers[1] = infos[k].buffers[1];
        BsioChannelInfo info;
        info.channel = r.channel;
        info.isInput = isInput ? 1 : 0;
        if (!driver_->getChannelInfo || driver_->getChannelInfo(driver_->context, &info) != kBsioOK ||
            !bsioFillRecordFromSampleType(r, info.type))
            return fail();
        if (isInput) {
            r.inputCopies[0] = static_cast<uint8_t*>(engineAlloc(wordsBytes));
            r.inputCopies[1] = static_cast<uint8_t*>(engineAlloc(wordsBytes));
            // A new copy holds nothing converted yet.
            r.converted[0] = r.converted[1] = 0;
            if (!r.inputCopies[0] || !r.inputCopies[1])
                return fail();
        } else {
            // Allocated even when copy mode is off, so setBufferCopyMode() can switch by changing
            // a flag, without making buffers.
            r.outputBuffer = static_cast<uint8_t*>(engineAlloc(wordsBytes));
            if (!r.outputBuffer)
                return fail();
        }
    }
    // A pair is written in its first output's layout: a second output laid out otherwise
    // stays silent (see outputPairTarget), which the application hears of.
    for (int32_t i = 0; i + 1 < activeOutputs_; i += 2)
        if (!sameOutputLayout(i))
            engineErrorFlags().raise(kEngineErrorOutputLayout);
    inputsOpen_.store(openInputs > 0, std::memory_order_relaxed);
    readLatencies();
    rebuildDirectMonitors();
    return true;
}

bool BsioHost::setInputsWanted(bool wanted)
{
    if (wanted == inputsWanted_)
        return true;
    inputsWanted_ = wanted;
    // With no driver loaded, or no inputs to open or close, noting the wish is enough: the next
    // makeDriverBuffers() reads it.
    if (!loaded_ || (activeInputs_ == 0 && !inputsOpen()))
        return true;
    // Read first, because reopenBuffers() stops the driver.
    const bool wasStarted = started();
    if (reopenBuffers(wasStarted))
        return true;
    // The device refused its inputs: back to what ran before, and the caller says so.
    inputsWanted_ = !wanted;
    // Two failures lead here. If making the buffers failed, the driver was exited and has to be
    // initialised from scratch, with its default channels. If only the start failed, it is still
    // loaded and its buffers are reopened with the earlier choice. Even a successful return to
    // that state reports false.
    const bool back = loaded_ ? reopenBuffers(wasStarted) : init() && (!wasStarted || start());
    if (!back)
        engineErrorFlags().raise(kEngineErrorDriver);
    return false;
}

// The buffers made again for the wanted inputs without stopping the channels: the driver
// stops and starts around it, and a transport that plays takes up the device's new count.
bool BsioHost::reopenBuffers(bool restart)
{
    // Unlike disposeBuffers(), this leaves the playback channels running and the active channel
    // counts in place, which makeDriverBuffers() needs.
    stop();
    switchMonitorsOff();
    callDriver(driver_ ? driver_->disposeBuffers : nullptr);
    // The driver's memory is gone after disposeBuffers, so no record may keep pointing at it.
    for (BsioChannelRecord& r : inputs_)
        r.driverBuffers[0] = r.driverBuffers[1] = nullptr;
    for (BsioChannelRecord& r : outputs_)
        r.driverBuffers[0] = r.driverBuffers[1] = nullptr;
    freeOutputBuffers();
    if (!makeDriverBuffers())
        return false;
    // Told between making the buffers and starting, so that the first block does not use the old
    // addresses.
    if (busEngine_)
        busEngine_->driverBuffersRemade();
    if (!restart)
        return true;
    resyncAtStart_ = channelPool_ && channelPool_->running();
    // start() always switches the engine on, so its state is noted first and an engine that was
    // off is switched off again afterwards.
    const bool wasOn = busEngine_ && busEngine_->isOn();
    if (!start())
        return false;
    if (busEngine_ && !wasOn)
        busEngine_->setOn(false);
    return true;
}

bool BsioHost::sameOutputLayout(int32_t output) const
{
    // The last active output has no partner and gives false. Equal format codes also imply equal
    // shift and byte order, as each code occurs once in kSampleTypes.
    return output + 1 < activeOutputs_ && outputs_[output + 1].containerBits == outputs_[output].containerBits &&
           outputs_[output + 1].formatCode == outputs_[output].formatCode;
}

void BsioHost::disposeBuffers()
{
    // Whatever uses the buffers is stopped first: the channels, then the engine, then the device.
    // Only then are the driver's buffers given up.
    if (channelPool_)
        channelPool_->stopAllChannels();
    if (busEngine_)
        busEngine_->setOn(false);
    stop();
    callDriver(driver_ ? driver_->disposeBuffers : nullptr);
    // The counts drop to 0, so a caller that wants channels afterwards has to set them again
    // before createBuffers(), as setActiveChannels() does.
    activeInputs_ = 0;
    activeOutputs_ = 0;
    inputsOpen_.store(false, std::memory_order_relaxed);
    for (BsioChannelRecord& r : inputs_)
        r.driverBuffers[0] = r.driverBuffers[1] = nullptr;
    for (BsioChannelRecord& r : outputs_)
        r.driverBuffers[0] = r.driverBuffers[1] = nullptr;
    freeInputCopies();
    freeOutputBuffers();
    resetChannelMonitors();
}

// --- Configuration ----------------------------------------------------------------------

void BsioHost::readLatencies()
{
    // A missing entry or a value below 1 is replaced by an estimate: one block for input, two for
    // output. With a block of 256 samples that is 256 and 512. blockSize_ must therefore be set
    // before this runs.
    int32_t in = 0, out = 0;
    if (driver_ && driver_->getLatencies)
        driver_->getLatencies(driver_->context, &in, &out);
    if (in < 1)
        in = blockSize_;
    if (out < 1)
        out = 2 * blockSize_;
    inputLatency_.store(in, std::memory_order_relaxed);
    outputLatency_.store(out, std::memory_order_relaxed);
    reportedOutputLatency_.store(uint32_t(out), std::memory_order_relaxed);
    latencyUpdatePending_.store(true, std::memory_order_relaxed);
}

void BsioHost::setBufferCopyMode(bool flag)
{
    bufferCopyMode_.store(flag, std::memory_order_relaxed);
    readLatencies();
    if (flag)
        latencyUpdatePending_.store(true, std::memory_order_relaxed);
}

bool BsioHost::setSampleFormat(int32_t code)
{
    // Indexed by format code: 1 is 32 bits, 2 is 24, 3 is 16, and 33 marks float for code 4. A
    // code outside 1 to 4 selects 16 bits and returns false, so the format stays usable.
    static constexpr uint32_t kBits[5] = {0, 32, 24, 16, 33};
    if (code < 1 || code > 4) {
        engineSampleFormat_ = 3;
        formatBits_ = 16;
        return false;
    }
    engineSampleFormat_ = code;
    formatBits_ = kBits[code];
    return true;
}

bool BsioHost::setActiveChannels(const int32_t* channels, int32_t inputCount, int32_t outputCount)
{
    // The list holds the inputs first and the outputs after them: with 2 inputs and 2 outputs, {0,
    // 1, 4, 5} opens inputs 0 and 1 and outputs 4 and 5. A null list is accepted only if both
    // counts are 0.
    if (!loaded_ || inputCount < 0 || outputCount < 0 || inputCount > driverInputs_ ||
        outputCount > driverOutputs_ || (!channels && inputCount + outputCount > 0))
        return false;
    // Must be read before disposeBuffers(), which stops the driver; the counts are set after it
    // because it clears them.
    const bool wasStarted = started();
    disposeBuffers();
    for (int32_t i = 0; i < inputCount; ++i) {
        inputs_[i].channel = int16_t(channels[i]);
        inputs_[i].listIndex = i;
    }
    for (int32_t i = 0; i < outputCount; ++i)
        outputs_[i].channel = int16_t(channels[inputCount + i]);
    activeInputs_ = inputCount;
    activeOutputs_ = outputCount;
    // A refused set falls back to the default channels (creation failure exits the
    // driver, so it is initialised again) and is reported as a failure.
    const bool taken = createBuffers();
    if (!taken && !init())
        return false;
    // Rebuilt after a fallback as well, since the default channels may differ from those the
    // engine had.
    if (busEngine_)
        busEngine_->rebuildBuffers();
    if (wasStarted && start() && busEngine_)
        busEngine_->setOn(true);
    return taken;
}

bool BsioHost::getChannelName(int32_t output, int32_t channel, char* name, bool* active)
{
    if (name)
        name[0] = 0;
    if (active)
        *active = false;
    // The driver is asked afresh, so channels beyond the host's own limit can be named too.
    int32_t inputs = 0, outputs = 0;
    if (!driver_ || !driver_->getChannels || driver_->getChannels(driver_->context, &inputs, &outputs) != kBsioOK)
        return false;
    // Despite its name, output is a selector: 0 asks for an input channel, other values for an
    // output.
    const bool isInput = output == 0;
    if (channel < 0 || channel >= (isInput ? inputs : outputs) || !driver_->getChannelInfo)
        return false;
    BsioChannelInfo info;
    // Every channel up to the wanted one is queried in turn. Only the last answer is used, but an
    // error on an earlier one fails the call.
    for (int32_t c = 0; c <= channel; ++c) {
        info = BsioChannelInfo{};
        info.channel = c;
        info.isInput = isInput ? 1 : 0;
        if (driver_->getChannelInfo(driver_->context, &info) != kBsioOK)
            return false;
    }
    if (name) {
        // The caller's buffer must hold the full size of info.name; the last byte is then forced
        // to zero.
        std::memcpy(name, info.name, sizeof info.name);
        name[sizeof info.name - 1] = 0;
    }
    if (active) {
        const BsioChannelRecord* records = isInput ? inputs_ : outputs_;
        const int32_t count = isInput ? activeInputs_ : activeOutputs_;
        // Records are compared by the driver's channel number, not by position: output 4 may well
        // sit in record 0.
        for (int32_t i = 0; i < count; ++i)
            if (records[i].channel == channel)
                *active = true;
    }
    return true;
}

void BsioHost::setSampleRate(double rate)
{
    // An unchanged or implausible rate skips the whole reset, so playing channels are not stopped
    // for nothing.
    if (rate > 5000.0 && rate < 1000000.0 && rate != sampleRate()) {
        // Channels stop while the old rate still holds; the pool hears of the new one only after
        // the rate is stored everywhere.
        if (channelPool_)
            channelPool_->stopAllChannels();
        sampleRate_.store(rate, std::memory_order_relaxed);
        sampleRateFloat_.store(float(rate), std::memory_order_relaxed);
        wholeSampleRate_.store(int32_t(rate), std::memory_order_relaxed);
        setEngineSampleRate(rate);
        engineErrorFlags().raise(kEngineErrorSampleRateChanged);
        readLatencies();
        regenerateClicks();
        if (channelPool_)
            channelPool_->sampleRateChanged(rate);
        // A driver may tell its latencies at the new rate only once it runs at it: the next
        // block reads them again. Nothing here waits for that block, which a stopped or
        // test-stepped device would not deliver within any fixed bound.
        if (started())
            latencyRereadPending_.store(true, std::memory_order_release);
    }
    // In nanoseconds, and updated even if the rate stayed the same, because blockFrames_ may have
    // changed. For 480 frames at 48000 it is 10,000,000.
    blockDuration_.store(1e9 * double(blockFrames_) / sampleRate(), std::memory_order_relaxed);
}

bool BsioHost::changeSampleRate(int32_t rate)
{
    double driverRate = 0;
    const bool haveDriverRate =
        driver_ && driver_->getSampleRate && driver_->getSampleRate(driver_->context, &driverRate) == kBsioOK;
    // Skipped only if host and driver both already run at this rate; a driver that has drifted
    // away is set again.
    if (rate == wholeSampleRate() && haveDriverRate && driverRate == double(rate))
        return true;
    const bool wasOn = busEngine_ && busEngine_->isOn();
    if (busEngine_)
        busEngine_->setOn(false);
    const bool ok = driver_ && driver_->setSampleRate &&
                    driver_->setSampleRate(driver_->context, double(rate)) == kBsioOK;
    // The engine comes back on even if the driver refused the rate. wasOn can be true only with an
    // engine present, so no further null check is needed.
    if (wasOn) {
        busEngine_->clearOutputSets();
        busEngine_->setOn(true);
    }
    // The host takes the rate the driver reports, not the one requested, so the two agree after a
    // refusal as well.
    if (driver_ && driver_->getSampleRate && driver_->getSampleRate(driver_->context, &driverRate) == kBsioOK)
        setSampleRate(driverRate);
    return ok;
}

// Compares the driver's rate with the host's, but does not change the host's own. With adopt the
// driver's rate is written to the caller's variable; without it a difference raises an error flag.
uint32_t BsioHost::checkSampleRate(int32_t* rate, bool adopt)
{
    if (rate)
        *rate = wholeSampleRate();
    const double position = blockPosition();
    // Limits driver queries to about one per second of audio. At 48000, a check at position 96000
    // sets the next to 144000, and calls in between return early. The lower bound lets a position
    // that jumped back, as after a restart, trigger a check at once.
    if (!adopt && position >= nextRateCheck_ - wholeSampleRate() && position < nextRateCheck_)
        return supportedRates_;
    nextRateCheck_ = position + wholeSampleRate();
    double driverRate = 0;
    if (driver_ && driver_->getSampleRate && driver_->getSampleRate(driver_->context, &driverRate) == kBsioOK &&
        driverRate != sampleRate()) {
        if (adopt) {
            if (rate)
                *rate = int32_t(driverRate);
        } else {
            engineErrorFlags().raise(kEngineErrorSampleRateChanged);
        }
    }
    return supportedRates_;
}

bool BsioHost::waitBlock()
{
    if (!started())
        return false;
    // Compared only for inequality, so a counter that wraps round still shows that a block came.
    const uint32_t before = samplesSinceStart();
    // A driver that asked for its reset may have lost its device: a block that has not come
    // within a few of its periods will not come.
    const double rate = sampleRate();
    // Four block periods in milliseconds, but at least 20. At 48000, 1024 samples give 85.3,
    // rounded up to 86; 64 samples give 6, raised to 20. Without a pending reset the wait lasts up
    // to 2000.
    const int32_t fewPeriods =
        rate > 0.0 ? std::max(20, int32_t(std::ceil(4000.0 * double(blockSize()) / rate))) : 20;
    for (int32_t waited = 0; waited < 2000; waited += 10) {
        if (samplesSinceStart() != before)
            return true;
        if (resetAsked() && waited >= fewPeriods)
            return false;
        FThread::sleep(10);
    }
    return samplesSinceStart() != before;
}

void BsioHost::waitOneBlock() { waitBlock(); }

// --- Buffers for the render pass ----------------------------------------------------------

uint8_t* BsioHost::inputBuffer(int32_t playbackChannel)
{
    if (playbackChannel < 0 || playbackChannel >= kBsioPlaybackChannels)
        return nullptr;
    // The channel's chosen input may not be open; the index check in inputBufferByIndex() then
    // gives null.
    return inputBufferByIndex(int32_t(channelInput_[playbackChannel]));
}

uint8_t* BsioHost::inputBufferByIndex(int32_t input)
{
    if (input < 0 || input >= activeInputs_ || !inputsOpen())
        return nullptr;
    const int32_t engineFormat = engineSampleFormat();
    const int32_t formatBytes = engineFormatBytes(engineFormat);
    if (formatBytes == 0)
        return nullptr;
    BsioChannelRecord& r = inputs_[input];
    const uint32_t h = currentHalf_;
    uint8_t* copy = r.inputCopies[h];
    if (!copy)
        return nullptr;
    // Converted on first use and marked per half, so several channels that read the same input
    // share one conversion. The work happens in place, so the copy must already hold the driver's
    // words; converting it twice would spoil it.
    if (!r.converted[h]) {
        const bool asIs = r.native && r.formatCode == engineFormat;
        if (!asIs) {
            const bool foreign = bool(r.littleEndian) != kHostLittleEndian;
            if (!convertDriverBlock(copy, r.containerBits, r.sampleBits, r.shift, foreign, engineFormat,
                                    int32_t(blockFrames_)))
                return nullptr;
            ++inputConversions_;
        }
        r.converted[h] = 1;
    }
    // The step uses the engine's sample size, as the copy is in the engine's format by now. With 2
    // bytes per sample and a block size of 256, sub-block 1 starts at byte 512.
    return copy + size_t(formatBytes) * size_t(subBlockIndex_) * size_t(blockSize_);
}

uint8_t* BsioHost::outputBuffer(int32_t output) const
{
    if (output < 0 || output >= activeOutputs_)
        return nullptr;
    const BsioChannelRecord& r = outputs_[output];
    // The host's own buffer is used only when copy mode is on and outputsCopied_ is set; otherwise
    // the render pass writes straight into the driver's current half.
    uint8_t* base = (bufferCopyMode_.load(std::memory_order_relaxed) && outputsCopied_) ? r.outputBuffer
                                                        : static_cast<uint8_t*>(r.driverBuffers[currentHalf_]);
    if (!base)
        return nullptr;
    return base + size_t(r.containerBytes()) * size_t(subBlockIndex_) * size_t(blockSize_);
}

int32_t BsioHost::outputBlockBytes(int32_t output) const
{
    if (output < 0 || output >= kBsioMaxChannels)
        return 0;
    // Covers the whole driver block with all its sub-blocks, not just the part outputBuffer()
    // points at.
    return int32_t(blockFrames_) * outputs_[output].containerBytes();
}

int32_t BsioHost::outputChannel(int32_t output) const
{
    return (output >= 0 && output < activeOutputs_) ? outputs_[output].channel : output;
}

int32_t BsioHost::outputShift(int32_t output) const
{
    // Like the other layout queries here, this accepts a record that is not active and reports the
    // layout it last had.
    return (output >= 0 && output < kBsioMaxChannels) ? outputs_[output].shift : 0;
}

int32_t BsioHost::outputContainerBits(int32_t output) const
{
    return (output >= 0 && output < kBsioMaxChannels) ? outputs_[output].containerBits : 0;
}

bool BsioHost::outputLittleEndian(int32_t output) const
{
    return output >= 0 && output < kBsioMaxChannels && outputs_[output].littleEndian;
}

int32_t BsioHost::outputFormatCode(int32_t output) const
{
    return (output >= 0 && output < kBsioMaxChannels) ? outputs_[output].formatCode : 0;
}

OutputPairTarget BsioHost::outputPairTarget(int32_t output) const
{
    OutputPairTarget t;
    if (output < 0 || output >= activeOutputs_)
        return t;
    // An inactive output was already answered with a default target. Here either pointer can still
    // be null, so a writer has to check both.
    t.buffers[0] = outputBuffer(output);
    // Both outputs are written in the first one's layout; a second output whose words are
    // laid out differently is left out rather than overrun.
    t.buffers[1] = sameOutputLayout(output) ? outputBuffer(output + 1) : nullptr;
    t.containerBits = outputContainerBits(output);
    t.shift = outputShift(output);
    t.littleEndian = outputLittleEndian(output);
    t.formatCode = outputFormatCode(output);
    return t;
}

void BsioHost::runOutputHook(OutputHook hook, void* context, int32_t output)
{
    // The hook takes a pair, so the output after this one must be active as well.
    if (!hook || output < 0 || output >= activeOutputs_ - 1)
        return;
    uint8_t* left = outputBuffer(output);
    uint8_t* right = outputBuffer(output + 1);
    if (!left || !right)
        return;
    const int32_t containerBits = outputs_[output].containerBits;
    // Both sides advance by the first output's word size: 256 samples in 32-bit containers make
    // 1024 bytes. The loop covers all sub-blocks from where outputBuffer() points, so
    // subBlockIndex_ must be 0 for it to stay inside the block.
    const size_t step = size_t(blockSize_) * size_t(containerBits / 8);
    for (int32_t k = 0; k < subBlocks_; ++k) {
        // A hook that returns 0 ends the pass, and the remaining sub-blocks stay as they are.
        if (hook(left, right, context, blockSize_, containerBits) == 0)
            break;
        left += step;
        right += step;
    }
}

// --- The process-wide host ----------------------------------------------------------------

namespace {
std::atomic<BsioHost*> gHost{nullptr};
std::atomic<const BsioDriverOps*> gDefaultDriver{nullptr};
std::atomic<const BsioDriverList*> gDefaultList{nullptr};

// The new host only knows its driver tables; nothing is loaded until init() is called.
BsioHost* makeHost()
{
    auto* host = new BsioHost;
    host->setDriver(gDefaultDriver.load(std::memory_order_acquire), gDefaultList.load(std::memory_order_acquire));
    return host;
}
} // namespace

void bsioSetDefaultDriver(const BsioDriverOps* driver, const BsioDriverList* list)
{
    gDefaultDriver.store(driver, std::memory_order_release);
    gDefaultList.store(list, std::memory_order_release);
    // A host that already exists takes the new tables only while it is unloaded and has no list,
    // so a running driver is not swapped underneath it.
    BsioHost* host = gHost.load(std::memory_order_acquire);
    if (host && !host->loaded() && !host->driverList())
        host->setDriver(driver, list);
}

BsioHost& bsioHost()
{
    BsioHost* host = gHost.load(std::memory_order_acquire);
    if (!host) {
        auto* made = makeHost(); // never destroyed: the driver may call back until exit
        // Two threads may both get here. The exchange lets one of them win and loads the winner
        // into host for the other, which deletes its own unused one.
        if (gHost.compare_exchange_strong(host, made, std::memory_order_acq_rel))
            host = made;
        else
            delete made;
    }
    return *host;
}

// Does not create a host, so the result is null until bsioHost() or bsioHostReset() has made one.
BsioHost* bsioHostIfMade() { return gHost.load(std::memory_order_acquire); }

void bsioHostReset()
{
    // The replacement is installed before the old host is taken down, so bsioHost() keeps
    // returning a live one. References obtained earlier are invalid once the old host is deleted.
    BsioHost* old = gHost.exchange(makeHost(), std::memory_order_acq_rel);
    if (old) {
        old->exit();
        delete old;
    }
}

} // namespace lumetra
