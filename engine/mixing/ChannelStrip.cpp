/*
 * Keeps a channel strip's gains, equaliser bands, sends, inserts and routing on the control side
 * and hands them to the audio side without a lock. Setters take the strip's writer claim, edit
 * setup_, derive the band list, send list and mixing kernel, and publish a whole copy through
 * rotating slots. On the audio side adoptSetup takes the newest copy, carries running send gains
 * over and reports the setup number it now uses, which tells retireInserts when a replaced insert
 * can go. One-off events travel as counters, because a setup may be overwritten before the audio
 * side sees it.
 */
#include "engine/mixing/ChannelStrip.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "engine/mixing/BufferSet.h"
#include "engine/mixing/BusChannels.h"
#include "foundation/threads/FCondition.h"
#include "include/zov2/zov2.h"

namespace lumetra {

namespace {
enum : int32_t {
    kParamGains = 1,
    kParamEqOn = 2,
    kParamBandOn = 3,
    kParamEqBypass = 4,
    kParamBandGain = 5,
    kParamBandFrequency = 6,
    kParamBandWidth = 7,
    kParamBandRange = 8,
    kParamSendLevel = 9,
    kParamSendOn = 10,
    kParamSendPreFader = 11,
    kParamSendsOff = 12,
    kParamRebuildSends = 13,
    kParamBandType = 14,
};

bool validBand(int32_t index) { return index >= 0 && index < ChannelStrip::kBands; }
bool validSend(int32_t index) { return index >= 0 && index < ChannelStrip::kSends; }

// The engine rate and the live strips; only control-side code takes the lock.
struct StripRegistry {
    // Taken before a strip's writer claim, as setEngineSampleRate does when it calls setSampleRate
    // under it. Code that holds a claim must not ask for this lock, or two threads could wait for
    // each other.
    std::mutex lock;
    double rate = 44100.0;
    ChannelStrip* first = nullptr;
};
StripRegistry& registry()
{
    static StripRegistry r;
    return r;
}
} // namespace

// ---------------------------------------------------------------- the writer claim

namespace {
// The strip whose claim this thread holds (its innermost), and the audio thread's attempt.
thread_local const ChannelStrip* tWriting = nullptr;
thread_local bool tAttempting = false;
thread_local bool tRefused = false;

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

// Starts with the refusal mark down, so refused() speaks for this attempt and those nested in it,
// and keeps the surrounding attempt's state for the destructor to put back.
StripWriteAttempt::StripWriteAttempt() : outerActive_(tAttempting), outerRefused_(tRefused)
{
    tAttempting = true;
    tRefused = false;
}

StripWriteAttempt::~StripWriteAttempt()
{
    tAttempting = outerActive_;
    // A refusal in a nested attempt also counts for the outer one, whose caller still has to learn
    // that a call was turned away.
    tRefused = outerRefused_ || tRefused;
}

bool StripWriteAttempt::refused() const { return tRefused; }

// Held for the length of one control-side entry. An entry called from within another one
// of the same strip is already covered. Holders are brief, and the audio thread (inside
// an attempt) never waits: it is refused instead.
class ChannelStrip::Writer {
public:
    // tWriting names just the innermost claim. Calls that nest directly in the same strip pass
    // through, but going from strip A into B and back into A is not recognised: the thread would
    // spin on its own claim, or be refused inside an attempt.
    explicit Writer(const ChannelStrip& strip) : strip_(strip), outer_(tWriting)
    {
        if (tWriting == &strip) {
            held_ = true;
            return;
        }
        if (tAttempting) {
            if (strip.writing_.exchange(1, std::memory_order_acquire) != 0) {
                tRefused = true;
                return;
            }
        } else {
            // The first 64 tries pause briefly, for a holder about to finish on another processor.
            // After that the thread yields, so that a holder that lost its processor can run and
            // release the claim.
            for (int32_t spins = 0; strip.writing_.exchange(1, std::memory_order_acquire) != 0; ++spins) {
                if (spins < 64)
                    relax();
                else
                    std::this_thread::yield();
            }
        }
        // held_ says the caller may go on, owner_ that this object must release. A nested entry
        // has just the first, so its end leaves the outer entry's claim in place.
        held_ = owner_ = true;
        tWriting = &strip;
    }
    ~Writer()
    {
        if (!owner_)
            return;
        tWriting = outer_;
        // The release store pairs with the acquire exchange in the constructor: the next holder
        // sees the edits made under this claim.
        strip_.writing_.store(0, std::memory_order_release);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    explicit operator bool() const { return held_; }

private:
    const ChannelStrip& strip_;
    const ChannelStrip* outer_;
    bool held_ = false;
    bool owner_ = false;
};

double engineSampleRate()
{
    StripRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.rate;
}

void setEngineSampleRate(double rate)
{
    // Written this way round, the test also turns away a NaN, which a test for rate <= 0.0 would
    // let through.
    if (!(rate > 0.0))
        return;
    StripRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.rate = rate;
    for (ChannelStrip* s = r.first; s; s = s->nextStrip_)
        s->setSampleRate(rate);
}

ChannelStrip::ChannelStrip(BusChannels& bus, StripOwner* owner)
    : kernelFloat(kDefaultKernel), audibleKernel(kDefaultKernel), bus_(bus), owner_(owner)
{
    // condition stays null when the allocation fails, which the delete in the destructor accepts.
    condition = new (std::nothrow) FCondition("FCondition");
    float* nullChannel = bus_.nullChannel();
    for (int32_t k = 0; k < kSends; ++k) {
        activeSendBuffer[k] = nullChannel;
        activeSendBlock[k] = nullChannel;
        setup_.activeSendBuffer[k] = nullChannel;
    }
    for (int32_t k = 0; k < kInserts; ++k)
        insertInputs[k] = insertOutputs[k] = nullChannel;
    {
        // The rate is read and the strip linked under one lock, so a rate change either comes
        // before both or finds the strip in the list.
        StripRegistry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        for (EqBand& band : bands)
            band.setSampleRate(r.rate);
        nextStrip_ = r.first;
        if (r.first)
            r.first->previousStrip_ = this;
        r.first = this;
    }
    for (int32_t b = 0; b < kBands; ++b) {
        // The first coefficient ramp starts from the band's own design, not from zeros.
        bands[b].design(bandFilters[b].coefTarget);
        bands[b].design(bandFilters[b].coefPrevious);
        seenHistory_[b] = bands[b].historyClears;
    }
    setup_.kernelFloat = kDefaultKernel;
    setup_.audibleKernel = kDefaultKernel;
    setup_.nullChannel = nullChannel;
    setup_.outputL = bus_.busBuffer(outputIndexL);
    setup_.outputR = bus_.busBuffer(outputIndexR);
    setup_.inputL = bus_.workBuffer(0);
    setup_.inputR = bus_.workBuffer(1);
    setup_.scratchA = bus_.workBuffer(2);
    setup_.scratchB = bus_.workBuffer(3);
    // Publishing and adopting on the constructing thread fills the audio-side fields, such as the
    // kernels, band list and buffer pointers, before the first block and without waiting for a
    // setter.
    publish();
    adoptSetup();
}

ChannelStrip::~ChannelStrip()
{
    // Nothing renders a strip that is being destroyed: its replaced inserts go now.
    if (owner_)
        for (const RetiredInsert& r : retired_)
            owner_->insertRetired(r.effect);
    {
        StripRegistry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        if (previousStrip_)
            previousStrip_->nextStrip_ = nextStrip_;
        else
            r.first = nextStrip_;
        if (nextStrip_)
            nextStrip_->previousStrip_ = previousStrip_;
    }
    // The bus object has to outlive its strips, because the strip's own input is handed back to it
    // here.
    if (ownInput)
        bus_.deleteExternalBus(ownInput);
    delete condition;
}

// ---------------------------------------------------------------- publishing

void ChannelStrip::publish()
{
    // Outside construction the caller must hold the writer claim, which is what keeps two threads
    // from writing setup_ and back_ at once. Coefficients are designed from the bands on each
    // publish, so a setter need only change a band and publish.
    for (int32_t b = 0; b < kBands; ++b) {
        bands[b].design(setup_.coefTarget[b]);
        setup_.historyClears[b] = bands[b].historyClears;
    }
    ++setup_.number;
    slots_[back_] = setup_;
    // The slots rotate: with back_ 0 and slot 1 in the middle, slot 0 becomes the fresh middle one
    // and slot 1 comes back for the next write. If the audio side never took slot 1, its setup is
    // simply overwritten later, and neither side waits.
    back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & 3;
    if (!retired_.empty())
        retireInserts();
}

StripAdoption ChannelStrip::adoption() const
{
    // Both halves come from one atomic word, so the block belongs to the setup number read with
    // it. Block 3 with setup 7 is stored as 0x0000000300000007.
    const uint64_t word = adoption_.load(std::memory_order_acquire);
    return StripAdoption{uint32_t(word), uint32_t(word >> 32)};
}

int32_t ChannelStrip::retireInserts()
{
    const Writer writer(*this);
    // The result is the number of inserts still waiting, so a caller can tell whether to come
    // back. A refused call changes nothing.
    if (!writer)
        return int32_t(retired_.size());
    const uint32_t held = adoption().setup;
    size_t kept = 0;
    // With held 2 and r.setup 4294967295 the distance is 3 and the effect goes; with held 6 and
    // r.setup 7 it is -1 and the entry stays. insertRetired must not publish this strip, because
    // that would change retired_ while the loop walks it.
    for (const RetiredInsert& r : retired_) {
        // Setup numbers wrap: compare by distance.
        if (int32_t(held - r.setup) >= 0) {
            if (owner_)
                owner_->insertRetired(r.effect);
        } else {
            retired_[kept++] = r;
        }
    }
    retired_.resize(kept);
    return int32_t(kept);
}

void ChannelStrip::adoptSetup(uint32_t block)
{
    // Without a new setup the fields stay as they are, except that sends carried beyond the
    // published list are dropped once they have faded. A relaxed load is enough here, since the
    // exchange below does the acquiring.
    if (!(middle_.load(std::memory_order_relaxed) & kFresh)) {
        if (sendCount > publishedSends_)
            dropFadedSends();
        return;
    }
    // The slot given back carries no fresh mark, so the same setup is not adopted twice.
    front_ = middle_.exchange(front_, std::memory_order_acq_rel) & 3;
    const StripSetup& s = slots_[front_];
    // From here on the audio side uses nothing of the setups before this one.
    adoption_.store(uint64_t(block) << 32 | s.number, std::memory_order_release);
    kernelFloat = s.kernelFloat;
    audibleKernel = s.audibleKernel;
    targetGainL = s.targetGainL;
    targetGainR = s.targetGainR;
    bandCount = s.bandCount;
    silent = s.silent;
    eqAnyKernel_ = s.eqAnyKernel;
    hasInserts = s.hasInserts;
    for (int32_t b = 0; b < kBands; ++b) {
        bandList[b] = s.bandSlot[b] >= 0 ? &bandFilters[s.bandSlot[b]] : nullptr;
        EqBandFilter& f = bandFilters[b];
        for (int k = 0; k < 5; ++k)
            f.coefTarget[k] = s.coefTarget[b][k];
        // Comparing counts keeps a clear request alive even when the setup that first carried it
        // was overwritten by a later one; a flag would be lost. The history belongs to the audio
        // side, so it is cleared here and not in the setter.
        if (s.historyClears[b] != seenHistory_[b]) {
            seenHistory_[b] = s.historyClears[b];
            f.clearHistory();
        }
    }
    if (s.eqChanges != seenEqChanges_) {
        seenEqChanges_ = s.eqChanges;
        eqChanged = 1;
    }
    // The targets were taken over above; the running gains move here just for a new jump request.
    // Several requests between two adoptions collapse into the values of the last.
    if (s.gainJumps != seenGainJumps_) {
        seenGainJumps_ = s.gainJumps;
        currentGainL = s.gainJumpL;
        currentGainR = s.gainJumpR;
    }
    const bool rerouted = s.routingChanges != seenRouting_;
    if (rerouted) {
        seenRouting_ = s.routingChanges;
        for (int32_t k = 0; k < kInserts; ++k)
            insertInputs[k] = insertOutputs[k] = s.nullChannel;
    }
    // The list holds the sends that are on, in slot order: a send that moves to another place
    // in it takes its running gain along, and one new to it (or routed elsewhere) starts from
    // silence. A send that left it (switched off, its bus level down, all sends off) fades
    // out from its running gain over the next block, into the channel it fed, unless the
    // routing changed: then that channel may be gone.
    const int32_t oldCount = sendCount;
    // The old list is copied first because the loop below overwrites the same arrays in place,
    // while a send may take its running gain from any old position.
    float running[kSends];
    int8_t slotWas[kSends];
    int32_t destinationWas[kSends];
    float* bufferWas[kSends];
    bool kept[kSends] = {};
    std::memcpy(running, activeSendCurrent, sizeof running);
    std::memcpy(slotWas, activeSendSlot, sizeof slotWas);
    std::memcpy(destinationWas, activeSendDestination, sizeof destinationWas);
    std::memcpy(bufferWas, activeSendBuffer, sizeof bufferWas);
    sendCount = s.sendCount;
    publishedSends_ = s.sendCount;
    for (int32_t k = 0; k < kSends; ++k) {
        activeSendTarget[k] = s.activeSendTarget[k];
        activeSendBuffer[k] = s.activeSendBuffer[k];
        activeSendDestination[k] = s.activeSendDestination[k];
        activeSendSlot[k] = s.activeSendSlot[k];
        activeSendCurrent[k] = 0.0f;
        if (k >= sendCount || activeSendSlot[k] < 0)
            continue;
        for (int32_t j = 0; j < oldCount; ++j)
            if (!kept[j] && slotWas[j] == activeSendSlot[k] && destinationWas[j] == activeSendDestination[k]) {
                activeSendCurrent[k] = running[j];
                kept[j] = true;
                break;
            }
    }
    // Say slots 0 and 2 ran at 0.5 and 0.3 and slot 0 is switched off. Slot 2 moves to place 0
    // with its 0.3, and slot 0 is added at place 1 with target 0 and running gain 0.5, so
    // sendCount is 2 while publishedSends_ is 1. When the list is full, a leftover send is cut
    // without a fade.
    for (int32_t j = 0; j < oldCount && !rerouted; ++j) {
        if (kept[j] || running[j] == 0.0f || slotWas[j] < 0 || sendCount >= kSends)
            continue;
        const int32_t k = sendCount++;
        activeSendTarget[k] = 0.0f;
        activeSendCurrent[k] = running[j];
        activeSendBuffer[k] = bufferWas[j];
        activeSendDestination[k] = destinationWas[j];
        activeSendSlot[k] = slotWas[j];
    }
    if (s.sendSnaps != seenSendSnaps_) {
        seenSendSnaps_ = s.sendSnaps;
        // Fading sends have target 0, so a snap silences them at once too.
        for (int32_t k = 0; k < kSends; ++k)
            activeSendCurrent[k] = activeSendTarget[k];
    }
    // The published kernel was chosen for the published number of sends, so a list lengthened by
    // fading ones needs its own choice.
    if (sendCount != publishedSends_)
        chooseOwnKernels();
    outputL = s.outputL;
    outputR = s.outputR;
    inputL = s.inputL;
    inputR = s.inputR;
    scratchA = s.scratchA;
    scratchB = s.scratchB;
    for (int32_t k = 0; k < kInserts; ++k)
        inserts[k] = s.inserts[k];
}

void ChannelStrip::dropFadedSends()
{
    // Places below publishedSends_ belong to the setup and stay whatever their gain. Behind them
    // the sends that are still fading close up over the finished ones, so the list has no gaps.
    int32_t n = publishedSends_;
    for (int32_t k = publishedSends_; k < sendCount; ++k) {
        if (activeSendCurrent[k] == 0.0f && activeSendTarget[k] == 0.0f)
            continue;
        activeSendTarget[n] = activeSendTarget[k];
        activeSendCurrent[n] = activeSendCurrent[k];
        activeSendBuffer[n] = activeSendBuffer[k];
        activeSendDestination[n] = activeSendDestination[k];
        activeSendSlot[n] = activeSendSlot[k];
        ++n;
    }
    if (n == sendCount)
        return;
    // Vacated places go back to the null channel, so they keep no pointer to a bus buffer that may
    // be deleted later.
    float* nullChannel = bus_.nullChannel();
    for (int32_t k = n; k < sendCount; ++k) {
        activeSendTarget[k] = activeSendCurrent[k] = 0.0f;
        activeSendBuffer[k] = nullChannel;
        activeSendDestination[k] = -1;
        activeSendSlot[k] = -1;
    }
    sendCount = n;
    chooseOwnKernels();
}

void ChannelStrip::chooseOwnKernels()
{
    // As chooseKernel does for the published list, for the list with its fading sends.
    if (sendCount <= 4)
        audibleKernel = kKernelTable.grid[bandCount][sendCount];
    else
        audibleKernel = eqAnyKernel_ ? kKernelTable.eqAny : kKernelTable.noEqAny;
    // A silent strip stays on the silent kernel even when its list holds fading sends.
    kernelFloat = silent ? kKernelTable.silent : audibleKernel;
}

void ChannelStrip::snapGains()
{
    // Works on the audio side's own running gains, so it takes no claim and publishes nothing.
    // snapGainsAtNextBlock is the counterpart for control-side callers.
    currentGainL = targetGainL;
    currentGainR = targetGainR;
    audible.store(0, std::memory_order_relaxed);
}

void ChannelStrip::requestGainJump(float left, float right)
{
    // Publishing is left to the caller, so that a jump can go out in one setup with the change
    // that needs it.
    ++setup_.gainJumps;
    setup_.gainJumpL = left;
    setup_.gainJumpR = right;
}

void ChannelStrip::setCurrentGains(float value)
{
    const Writer writer(*this);
    if (!writer)
        return;
    // The targets stay as they are; just the running gains are set to the value.
    requestGainJump(value, value);
    publish();
}

// ---------------------------------------------------------------- parameters

void ChannelStrip::setParameter(int32_t id, float value1, float value2, int32_t index)
{
    // One claim covers the whole change, including the nested calls below that ask for it again. A
    // refused call returns with nothing changed, and the refusal shows in the surrounding
    // StripWriteAttempt.
    const Writer writer(*this);
    if (!writer)
        return;
    const bool flag = value1 != 0.0f;
    switch (id) {
    case kParamGains:
        setGains(value1, value2);
        break;
    case kParamEqOn:
        // Off disables the bands that are on, which remember it; while the EQ is off the
        // remembered flags are left alone, so a second off loses nothing.
        for (EqBand& band : bands) {
            if (flag) {
                band.setOn(band.onRemembered != 0);
            } else if (band.on) {
                band.setOn(false);
                band.onRemembered = 1;
            }
        }
        rebuildBandList();
        setBandCountFromList();
        chooseKernel();
        break;
    case kParamBandOn:
        if (!validBand(index))
            return;
        bands[index].setOn(flag);
        rebuildBandList();
        setBandCountFromList();
        chooseKernel();
        break;
    case kParamEqBypass: {
        const bool was = eqBypassed != 0;
        // Bypass sets the published band count to 0 and leaves the bands' own flags alone;
        // setBandCountFromList keeps that 0 while bypass lasts. Switching bypass off when it was
        // not on leaves the band count alone.
        eqBypassed = flag ? 1 : 0;
        if (flag)
            setup_.bandCount = 0;
        else if (was) {
            rebuildBandList();
            setBandCountFromList();
        }
        chooseKernel();
        break;
    }
    case kParamBandGain:
        if (!validBand(index))
            return;
        bands[index].setGain(value1);
        ++setup_.eqChanges;
        chooseKernel();
        break;
    case kParamBandFrequency:
    case kParamBandWidth:
        if (!validBand(index))
            return;
        if (id == kParamBandFrequency)
            bands[index].setFrequency(value1);
        else
            bands[index].setWidth(value1);
        ++setup_.eqChanges;
        publish();
        break;
    case kParamBandRange:
        if (!validBand(index))
            return;
        bands[index].setRange(value1, value2);
        publish();
        break;
    case kParamSendLevel:
    case kParamSendOn:
    case kParamSendPreFader:
        if (!validSend(index))
            return;
        if (id == kParamSendLevel)
            sendLevel[index] = value1;
        else if (id == kParamSendOn)
            sendEnabled[index] = flag ? 1 : 0;
        else
            preFaderSend[index] = flag ? 1 : 0;
        buildSendList();
        publish();
        break;
    case kParamSendsOff:
        sendsOff = flag ? 1 : 0;
        if (flag) {
            // Levels and on flags are kept for when the sends come back. The audio side sees an
            // empty list and fades out the sends that were running.
            setup_.sendCount = 0;
            chooseKernel();
        } else {
            buildSendList();
        }
        break;
    case kParamRebuildSends:
        buildSendList();
        break;
    case kParamBandType: {
        const int32_t t = int32_t(std::trunc(value1));
        // Maps 0 to 32767 onto types 0 to 5 by rounding to the nearest: 3277 gives 0, 3278 gives 1
        // and 32767 gives 5.
        int32_t type = int32_t(std::trunc(0.4999f + (float(t) * 5.0f) / 32767.0f));
        if (value2 == 0.0f) {
            bandType = type;
            for (EqBand& band : bands)
                band.setType(type);
        } else {
            if (!validBand(index))
                return;
            // Setting a single band turns type 0 into 1. bandType holds the type set last, not one
            // per band, and chooseKernel tests it against zero.
            if (type == 0)
                type = 1;
            bandType = type;
            bands[index].setType(type);
        }
        chooseKernel();
        break;
    }
    default:
        break;
    }
}

void ChannelStrip::getParameter(int32_t id, float* out1, float* out2, int32_t index) const
{
    // Bands and setup_ change under the claim, so reading needs it too. On a refusal, a bad index
    // or an id without a case the outputs are left untouched, so callers should fill them first.
    const Writer writer(*this);
    if (!writer)
        return;
    switch (id) {
    case kParamGains:
        *out1 = setup_.targetGainL;
        *out2 = setup_.targetGainR;
        break;
    case kParamBandOn:
        if (validBand(index))
            *out1 = bands[index].on ? 1.0f : 0.0f;
        break;
    case kParamBandGain:
        if (validBand(index))
            *out1 = bands[index].gain;
        break;
    case kParamBandFrequency:
        if (validBand(index))
            *out1 = bands[index].frequency;
        break;
    case kParamBandWidth:
        if (validBand(index))
            *out1 = bands[index].width;
        break;
    case kParamBandRange:
        if (validBand(index)) {
            *out1 = bands[index].rangeLow;
            *out2 = bands[index].rangeHigh;
        }
        break;
    case kParamSendLevel:
        if (validSend(index))
            *out1 = setup_.activeSendTarget[index];
        break;
    default:
        break;
    }
}

namespace {
float unit(int32_t v) { return float(v) / 32767.0f; }
} // namespace

// 16384 is pinned to exactly 1, where the division would give about 1.00003. 0 gives 0 and 32767
// gives 2.
float gainFromWord(int32_t w) { return w == 16384 ? 1.0f : float(w) / 16383.5f; }

void ChannelStrip::setIntParameter(int32_t id, int32_t value1, int32_t value2, int32_t index)
{
    const Writer writer(*this);
    if (!writer)
        return;
    switch (id) {
    case kParamGains:
        setParameter(id, gainFromWord(value1), gainFromWord(value2), index);
        break;
    case kParamBandGain:
        // 0 gives -4, 32767 gives 4 and 16384 lands just above 0.
        setParameter(id, (unit(value1) - 0.5f) * 8.0f, 0.0f, index);
        break;
    case kParamBandFrequency:
        if (validBand(index)) {
            const EqBand& band = bands[index];
            // The word runs linearly between the band's own limits: with a range of 100 to 1100, 0
            // gives 100 and 32767 gives 1100.
            setParameter(id, band.rangeLow + (band.rangeHigh - band.rangeLow) * float(value1) / 32767.0f, 0.0f,
                         index);
        }
        break;
    case kParamBandRange:
        // -1 means that this limit is kept, and has to pass unscaled: unit(-1) is about -0.00003,
        // which setFloatParameter would take for a position.
        setFloatParameter(id, value1 == -1 ? -1.0f : unit(value1), value2 == -1 ? -1.0f : unit(value2), index);
        break;
    case kParamBandWidth:
    case kParamSendLevel:
        setParameter(id, unit(value1), 0.0f, index);
        break;
    default:
        setParameter(id, float(value1), float(value2), index);
        break;
    }
}

void ChannelStrip::setFloatParameter(int32_t id, float value1, float value2, int32_t index)
{
    const Writer writer(*this);
    if (!writer)
        return;
    switch (id) {
    case kParamBandGain:
        setParameter(id, (value1 - 0.5f) * 8.0f, value2, index);
        break;
    case kParamBandFrequency:
        if (validBand(index)) {
            const EqBand& band = bands[index];
            setParameter(id, band.rangeLow + (band.rangeHigh - band.rangeLow) * value1, value2, index);
        }
        break;
    case kParamBandRange:
        if (validBand(index)) {
            const EqBand& band = bands[index];
            // 0 to 1 spans 20 to 20000. When the limits cross, the low one moves to 20 below the
            // high one: 0.5 and 0.25 give 10010 and 5015, so the band gets 4995 to 5015.
            float low = value1 == -1.0f ? band.rangeLow : 20.0f + 19980.0f * value1;
            const float high = value2 == -1.0f ? band.rangeHigh : 20.0f + 19980.0f * value2;
            if (high < low)
                low = high - 20.0f;
            setParameter(id, low, high, index);
        }
        break;
    default:
        setParameter(id, value1, value2, index);
        break;
    }
}

// ---------------------------------------------------------------- derived lists

void ChannelStrip::rebuildBandList()
{
    // With bands 0 and 2 on, the list reads 0, 2 and then -1 to its end, and listedBands_ is 2.
    // adoptSetup turns a -1 into a null filter pointer. The published count is left to
    // setBandCountFromList, which respects bypass.
    listedBands_ = 0;
    for (int32_t b = 0; b < kBands; ++b)
        bandSlots_[b] = -1;
    for (int32_t b = 0; b < kBands; ++b)
        if (bands[b].on)
            bandSlots_[listedBands_++] = int8_t(b);
    for (int32_t b = 0; b < kBands; ++b)
        setup_.bandSlot[b] = bandSlots_[b];
}

void ChannelStrip::setBandCountFromList()
{
    if (!eqBypassed)
        setup_.bandCount = listedBands_;
}

void ChannelStrip::setGains(float left, float right)
{
    const Writer writer(*this);
    if (!writer)
        return;
    if (left == setup_.targetGainL && right == setup_.targetGainR)
        return;
    const float oldSum = setup_.targetGainL + setup_.targetGainR;
    setup_.targetGainL = left;
    setup_.targetGainR = right;
    if (owner_)
        owner_->monitorGainsChanged(index, outputIndexL, outputIndexR, left, right);

    // The strip that owns the pair: itself, or the even partner of a linked odd strip.
    const ChannelStrip* pairOwner = this;
    // A linked strip 5 is judged by the state of strip 4. Without an owner or a partner it is
    // judged by its own.
    if (linked.load(std::memory_order_relaxed) && (index & 1) && owner_)
        if (ChannelStrip* partner = owner_->stripAt(index - 1))
            pairOwner = partner;
    // No ramp while the strip is silent.
    if (!monitoring.load(std::memory_order_relaxed) && !pairOwner->audible.load(std::memory_order_relaxed) &&
        !pairOwner->setup_.hasInserts && !pairOwner->ownInput)
        requestGainJump(left, right);

    // Post-fader sends scale with the sum of both gains, so the list is rebuilt when the sum is or
    // was non-zero, which includes the step down to silence.
    if (left + right != 0.0f || oldSum != 0.0f)
        buildSendList();
    publish();
}

void ChannelStrip::buildSendList()
{
    const Writer writer(*this);
    if (!writer)
        return;
    // While all sends are off the setup's list is left alone; changed levels and flags are just
    // remembered and enter it when the sends are switched on again.
    if (sendsOff)
        return;
    anyPreFaderSend = 0;
    for (int32_t k = 0; k < kSends; ++k)
        if (preFaderSend[k])
            anyPreFaderSend = 1;

    float* nullChannel = bus_.nullChannel();
    const float fader = setup_.targetGainL + setup_.targetGainR;
    int32_t n = 0;
    for (int32_t k = 0; k < kSends; ++k) {
        if (!sendEnabled[k])
            continue;
        const int32_t d = sendDestination[k];
        float gain;
        float* channel;
        if (d < 0) {
            // A negative destination names a send bus: -1 is bus 0 and -8 is bus 7. Zero and up
            // are channel numbers.
            const int32_t b = -d - 1;
            if (b > 7 || !bus_.sendSlotOn(b))
                continue;
            const float level = bus_.busLevel(b);
            // A level that is zero, negligible or NaN drops the send from the list, and the audio
            // side then fades it out.
            if (!(level > 0.00001f))
                continue;
            gain = level * sendLevel[k];
            ChannelBuffer* send = bus_.sendChannel(b);
            if (!send || !send->data)
                continue;
            channel = send->data;
        } else {
            gain = sendLevel[k];
            ChannelBuffer* buffer = bus_.busBuffer(d);
            // A channel number without a buffer keeps its place in the list and feeds the null
            // channel, whereas a missing send bus drops the send.
            channel = buffer && buffer->data ? buffer->data : nullChannel;
        }
        // With a bus level of 0.5, a send level of 0.8 and both strip gains at 1, a post-fader
        // send gets 0.4 * 2 = 0.8 and a pre-fader one 0.4.
        if (!preFaderSend[k])
            gain *= fader;
        setup_.activeSendTarget[n] = gain;
        setup_.activeSendBuffer[n] = channel;
        setup_.activeSendDestination[n] = d;
        // The slot goes along so that adoptSetup can recognise the send when it moves to another
        // place in the list.
        setup_.activeSendSlot[n] = int8_t(k);
        ++n;
    }
    for (int32_t j = n; j < kSends; ++j) {
        setup_.activeSendTarget[j] = 0.0f;
        setup_.activeSendBuffer[j] = nullChannel;
        setup_.activeSendDestination[j] = -1;
        setup_.activeSendSlot[j] = -1;
    }
    setup_.sendCount = n;
    chooseKernel();
}

void ChannelStrip::chooseKernel()
{
    const Writer writer(*this);
    if (!writer)
        return;
    StripSetup& s = setup_;
    s.eqAnyKernel = s.bandCount != 0 && bandType != 0 ? 1 : 0;
    // Up to four bands and four sends use the grid: two bands and three sends take grid[2][3].
    // Beyond that, say with five sends, the choice is eqAny when bands are listed and the type is
    // not 0, and noEqAny otherwise.
    if (s.bandCount <= 4 && s.sendCount <= 4)
        s.audibleKernel = kKernelTable.grid[s.bandCount][s.sendCount];
    else if (s.bandCount != 0 && bandType != 0)
        s.audibleKernel = kKernelTable.eqAny;
    else
        s.audibleKernel = kKernelTable.noEqAny;
    // Zero gain alone does not make a strip silent: a linked strip keeps its audible kernel, and
    // so does one whose pre-fader sends do not depend on the gains.
    const bool silent = s.targetGainL + s.targetGainR == 0.0f && !linked.load(std::memory_order_relaxed) &&
                        !(s.sendCount > 0 && anyPreFaderSend);
    s.silent = silent ? 1 : 0;
    s.kernelFloat = silent ? kKernelTable.silent : s.audibleKernel;
    // Setters that end in chooseKernel have published by then and need no publish of their own.
    publish();
}

void ChannelStrip::setSampleRate(double fs)
{
    const Writer writer(*this);
    if (!writer)
        return;
    for (EqBand& band : bands)
        band.setSampleRate(fs);
    publish();
}

void ChannelStrip::snapGainsAtNextBlock()
{
    const Writer writer(*this);
    if (!writer)
        return;
    // The gains jump to the targets already set, and the raised sendSnaps makes adoptSetup do the
    // same for the sends.
    requestGainJump(setup_.targetGainL, setup_.targetGainR);
    ++setup_.sendSnaps;
    audible.store(0, std::memory_order_relaxed);
    publish();
}

void ChannelStrip::clearHistoriesAtNextBlock()
{
    const Writer writer(*this);
    if (!writer)
        return;
    // Raises the counts instead of touching the filters, whose histories the audio side may be
    // using at this moment.
    for (EqBand& band : bands)
        ++band.historyClears;
    publish();
}

void ChannelStrip::resetBands()
{
    const Writer writer(*this);
    if (!writer)
        return;
    for (EqBand& band : bands)
        band.setType(band.type); // designs anew and clears the history
    publish();
}

// ---------------------------------------------------------------- routing

void ChannelStrip::setOutputs(int32_t left, int32_t right)
{
    const Writer writer(*this);
    if (!writer)
        return;
    ++setup_.routingChanges;
    float* nullChannel = bus_.nullChannel();
    setup_.nullChannel = nullChannel;
    // buildSendList does nothing while all sends are off, so the old pointers are cleared here
    // first; otherwise buffers of the former routing would stay in the setup.
    for (int32_t k = 0; k < kSends; ++k)
        setup_.activeSendBuffer[k] = nullChannel;
    outputIndexL = left;
    outputIndexR = right;
    setup_.outputL = bus_.busBuffer(left);
    setup_.outputR = bus_.busBuffer(right);
    setup_.inputL = bus_.workBuffer(0);
    setup_.inputR = bus_.workBuffer(1);
    setup_.scratchA = bus_.workBuffer(2);
    setup_.scratchB = bus_.workBuffer(3);
    buildSendList();
    // buildSendList may have published the new routing already. The publish below adds the jump,
    // which puts the running gains at their targets for the new outputs.
    requestGainJump(setup_.targetGainL, setup_.targetGainR);
    publish();
}

void ChannelStrip::routeSend(int32_t slot, int32_t destination)
{
    const Writer writer(*this);
    if (!writer)
        return;
    if (!validSend(slot))
        return;
    sendDestination[slot] = destination;
    // The outputs stay the same, but setOutputs marks the routing as changed and looks up the
    // buffers again, the new destination's among them.
    setOutputs(outputIndexL, outputIndexR);
    buildSendList();
}

void ChannelStrip::forgetDestination(int32_t destination)
{
    const Writer writer(*this);
    if (!writer)
        return;
    // Outputs fall back to channels 0 and 1, and a send to the bus of its own slot: slot 2 gets
    // -3, which is bus 2. The audio side may go on using the old buffer after this returns, until
    // adoption() reports the setup published here or a later one.
    bool changed = false;
    if (outputIndexL == destination) {
        outputIndexL = 0;
        changed = true;
    }
    if (outputIndexR == destination) {
        outputIndexR = 1;
        changed = true;
    }
    for (int32_t k = 0; k < kSends; ++k) {
        if (sendDestination[k] == destination) {
            sendDestination[k] = -(k + 1);
            changed = true;
        }
    }
    if (changed)
        setOutputs(outputIndexL, outputIndexR);
}

void ChannelStrip::refreshRouting()
{
    const Writer writer(*this);
    if (!writer)
        return;
    // The numbers do not change; passing them again fetches the buffers that now stand behind
    // them.
    setOutputs(outputIndexL, outputIndexR);
    buildSendList();
}

void ChannelStrip::outputs(int32_t* left, int32_t* right) const
{
    // A refused reader gets 0 and 1, the pair that resetRouting sets, so the outputs are filled in
    // either case.
    const Writer writer(*this);
    *left = writer ? outputIndexL : 0;
    *right = writer ? outputIndexR : 1;
}

void ChannelStrip::resetRouting()
{
    const Writer writer(*this);
    if (!writer)
        return;
    for (int32_t k = 0; k < kSends; ++k)
        sendDestination[k] = -(k + 1);
    setOutputs(0, 1);
    // A strip that had its own input gets a new, cleared one; a strip without one stays without.
    if (ownInput)
        createOwnInput();
}

void ChannelStrip::createOwnInput()
{
    const Writer writer(*this);
    if (!writer)
        return;
    // The old bus goes before a new one is asked for, and ownInput stays null when none can be
    // made.
    if (ownInput) {
        bus_.deleteExternalBus(ownInput);
        ownInput = nullptr;
    }
    ownInput = bus_.createExternalBus();
    if (ownInput)
        ownInput->clear(true);
}

// ---------------------------------------------------------------- inserts

void ChannelStrip::setInsert(int32_t slot, ZovEffectRecord* effect)
{
    const Writer writer(*this);
    if (!writer)
        return;
    if (slot < 0 || slot >= kInserts)
        return;
    const int32_t oldLatency = insertLatencySamples;
    ZovEffectRecord* const previous = setup_.inserts[slot];
    setup_.inserts[slot] = effect;
    // An insert put back before the audio side let go of it is not retired after all.
    for (size_t k = 0; effect && k < retired_.size(); ++k)
        if (retired_[k].effect == effect)
            retired_.erase(retired_.begin() + std::ptrdiff_t(k--));
    if (previous && previous != effect) {
        // An effect may sit in several slots and is retired when the last of them lets go. With
        // the setup number at 41 the entry is marked 42, the number that chooseKernel publishes
        // below, and is released once the audio side reports 42 or later. Nothing may publish
        // between marking the entry and that call.
        bool stillUsed = false;
        for (ZovEffectRecord* e : setup_.inserts)
            stillUsed = stillUsed || e == previous;
        if (!stillUsed) {
            // The first setup without it is the one published next.
            retired_.push_back(RetiredInsert{previous, setup_.number + 1});
        }
    }
    setup_.hasInserts = 0;
    for (ZovEffectRecord* e : setup_.inserts)
        if (e)
            setup_.hasInserts = 1;
    chooseKernel();
    // The owner is told about the insert change even when the total delay is the same; the flag
    // says whether it moved.
    const int32_t newLatency = insertLatency();
    if (owner_)
        owner_->updateLatency(newLatency != oldLatency);
}

// A plug-in may claim any delay: a negative one counts as none and the sum cannot wrap.
int32_t ChannelStrip::insertLatency()
{
    const Writer writer(*this);
    // A refused call answers with the last sum worked out.
    if (!writer)
        return insertLatencySamples;
    int64_t sum = 0;
    for (ZovEffectRecord* e : setup_.inserts)
        if (e)
            sum += std::max(e->initialDelay, 0);
    insertLatencySamples = int32_t(std::min<int64_t>(sum, INT32_MAX));
    return insertLatencySamples;
}

} // namespace lumetra
