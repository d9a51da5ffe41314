/*
 * Runs one track's MIDI effect chain and keeps the values that mixer controls, automation and
 * stored projects use for it. Events enter through a gate at the first splitter, pass the inserts
 * to the second splitter, and branch off to the sends. Edits are sorted by the tag of the changed
 * value in applyValueChange, which updates the track, the studio or the chain; rebuildChain
 * rewires the nodes while it holds the gate. Quiet sets keep mirrored values from coming back as
 * edits. Both load paths fill the slots first and finish in afterLoading.
 */
#include "midi/tracks/PMidiChannel.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPortValue.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/UValueProxy.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/io/PMidiInstrument.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "midi/setup/InputTransformer.h"
#include "midi/setup/PMidiValues.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PDrumMapTrackDevice.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "mixer/model/PMixerDevice.h"
#include "persistence/archives/ArchiveSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/FKeptRecord.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

namespace lumetra {

namespace {
// The installed hooks sit in function-local statics, so one can be installed while other static
// objects are still starting up. Until then the pointer is null, and create falls back to a plain
// PMidiChannel.
PMidiChannel::Factory& factory()
{
    static PMidiChannel::Factory installed = nullptr;
    return installed;
}

PMidiChannel::SynthFinder& synthFinder()
{
    static PMidiChannel::SynthFinder installed = nullptr;
    return installed;
}

PMidiChannel::ViewMakers& viewMakers()
{
    static PMidiChannel::ViewMakers installed;
    return installed;
}

constexpr const char* kMidiMixerName = "Midi Mixer";
constexpr const char* kPortEventClass = "PMidiEvent";

// Gives null without a studio, without a device of that name, or when the device found is not a
// PMixerDevice.
PMixerDevice* midiMixerDevice()
{
    PStudio* studio = PStudio::getStudio();
    PDevice* device = studio ? studio->findDeviceByName(kMidiMixerName) : nullptr;
    return device && device->isA("PMixerDevice") ? static_cast<PMixerDevice*>(device) : nullptr;
}

const char* trackName(MMidiTrack*) { return "MIDI Channel"; }

bool isOn(const UValue& value) { return value.getValue() > 0; }

// The quiet set: the value changes without telling its owner (defaults, loading).
void setQuietly(UValue& value, int32_t to)
{
    // Owner and tag are saved first and put back last, so the next ordinary change is reported
    // under the same tag again. A value that had no owner ends without one.
    CmObject* owner = value.getOwner();
    const int32_t tag = value.getTag();
    value.setOwner(nullptr, tag);
    value.setValue(to);
    value.setOwner(owner, tag);
}

PPortValue* portValueOf(UValue* value)
{
    // Only one proxy step is followed. A null value, a proxy without a target and a value of
    // another class all end as null, so callers test the result and nothing else.
    if (auto* proxy = dynamic_cast<UValueProxy*>(value))
        value = proxy->getTarget();
    return dynamic_cast<PPortValue*>(value);
}

void retarget(UValueProxy& proxy, PPort* port, int32_t flags)
{
    PStudio* studio = PStudio::getStudio();
    PPortValue* value = studio ? studio->createPortValue(port, kPortEventClass, flags) : new PPortValue(port, kPortEventClass, flags);
    // The reference made above is released once the proxy has the value, so from here on the
    // value's life rests with the proxy.
    proxy.setTarget(value);
    value->release();
}

// Whether the bytes left could hold `count` entries of at least `entryBytes` each.
bool countFits(FArchive& archive, int32_t count, int32_t entryBytes)
{
    // The product is taken in 64 bits: a damaged count of 1,000,000,000 with 4 bytes per entry
    // makes 4,000,000,000, which does not fit a signed 32-bit number.
    return count >= 0 && int64_t(count) * entryBytes <= settings_support::bytesLeft(archive);
}
} // namespace

// ---- The chain's entry

// Whoever holds the gate owns the chain: a pass (any thread, never waiting: it parks its
// event when the gate is taken) or the main thread while it rewires. The holder first
// sends what is parked, oldest first, so events keep their order.
namespace {
// The channel whose chain the calling thread is inside (a step or an event passing).
constinit thread_local const PMidiChannel* tInsideChain = nullptr;

// Marks the calling thread as being inside one channel's chain for the length of a scope. The
// earlier mark is restored at the end, so when an event passes from one channel's chain into
// another on the same thread, the outer channel is marked again afterwards. setSlotSwitch reads
// the mark.
class InsideChain {
public:
    explicit InsideChain(const PMidiChannel* channel) : previous_(tInsideChain) { tInsideChain = channel; }
    ~InsideChain() { tInsideChain = previous_; }
    InsideChain(const InsideChain&) = delete;
    InsideChain& operator=(const InsideChain&) = delete;

private:
    const PMidiChannel* previous_;
};

// Inserts take bits 0 to 5 and sends the bits from 6 up: insert 2 is bit 2, send 1 is bit 7.
// setSlotSwitch keeps the wanted state 16 bits higher, so the positions must stay below 16.
constexpr uint32_t switchBit(bool isInsert, int32_t index) { return 1u << uint32_t(isInsert ? index : 6 + index); }

} // namespace

// Guards the chain with one busy flag and a ring of parked events; makeSplitters installs it as
// the handler of the first splitter's input. A holder that lets events through drains the ring,
// gives the gate back and then settles. The last step catches an event that was parked between the
// final look at the ring and the give, which otherwise would lie there until the next event came.
class PMidiChannel::ChainGate : public PMidiInputHandler {
public:
    // A rewiring takes about a millisecond: far more MIDI than a port carries meanwhile.
    static constexpr uint32_t kCapacity = 512; // a power of two

    explicit ChainGate(PMidiChannel& channel) : channel_(channel)
    {
        // Sequence i in cell i marks the cell as free for the push at position i.
        for (uint32_t i = 0; i < kCapacity; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    ~ChainGate() override
    {
        // Events still parked are not sent any more, but each holds a reference taken in
        // handleMidiEvent, and that has to be given back.
        take();
        while (PMidiEvent* event = pop())
            event->release();
        give();
    }

    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        if (!event)
            return;
        if (!tryTake()) {
            // The ring needs a reference of its own, since the sender may release the event as
            // soon as this call returns. drain gives it back after the pass.
            event->retain();
            if (push(event)) {
                // The holder may have left before the push: then it is ours to send.
                settle();
                return;
            }
            // The ring is full (a flood while the chain is rewired). The sender may not
            // wait: the rewiring waits for its send to end. The event is counted lost.
            event->release();
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        drain();
        pass(event);
        give();
        settle();
    }
    // The main thread: waits for a pass in progress to end (senders never wait).
    void take()
    {
        // The flag is not recursive: a thread that already holds the gate would spin here without
        // end. rebuildChain therefore refuses nested calls.
        while (!tryTake())
            std::this_thread::yield();
    }
    void give() { busy_.clear(std::memory_order_release); }
    void drain()
    {
        while (PMidiEvent* event = pop()) {
            pass(event);
            event->release();
        }
    }
    // After a give: events parked in the meantime by a sender that found the gate taken.
    void settle()
    {
        // The look at the ring is repeated after each give, because another sender can park an
        // event while this round drains. When tryTake fails, someone else holds the gate and
        // settles in turn.
        while (!empty() && tryTake()) {
            drain();
            give();
        }
    }
    int64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    // The player's thread: false while the main thread holds the gate (it never waits).
    bool tryEnter() { return tryTake(); }
    void leave()
    {
        // Events that were parked while the effects advanced go out before the gate opens, ahead
        // of any that arrive later.
        drain();
        give();
        settle();
    }

private:
    // The sequence tells the state of a cell: equal to a position it is free for that push, one
    // more and it is filled. pop moves it a whole ring further. Cell 3 goes from 3 to 4 when
    // filled and to 515 when emptied, and 515 is again cell 3 on the next lap.
    struct Cell {
        std::atomic<uint32_t> sequence{0};
        PMidiEvent* event = nullptr;
    };
    // The acquire pairs with the release in give, so a new holder sees the wiring and the queue
    // position that the last holder left.
    bool tryTake() { return !busy_.test_and_set(std::memory_order_acquire); }
    void pass(PMidiEvent* event)
    {
        // The event goes straight to the splitter node and not to its input port, because that
        // port's handler is this gate and would find itself taken.
        const InsideChain inside(&channel_);
        if (PMidiEffectBase* entry = channel_.splitter1_)
            entry->handleMidiEvent(0, event);
    }
    bool empty() const
    {
        // settle asks this without holding the gate, so the answer is only a hint; pop looks again
        // once the gate is held.
        const uint32_t at = dequeue_.load(std::memory_order_relaxed);
        return cells_[at & (kCapacity - 1)].sequence.load(std::memory_order_acquire) != at + 1;
    }
    // A bounded queue for several producers (senders) and one consumer (the holder).
    bool push(PMidiEvent* event)
    {
        uint32_t at = enqueue_.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = cells_[at & (kCapacity - 1)];
            const uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
            // Taken as a signed difference so that it stays right when the 32-bit positions wrap
            // around. 0 means free. Negative means the cell still holds the event of the last lap:
            // after one push at position 0, a push at 512 finds 1 - 512 = -511, and the ring is
            // full. Positive means another sender was quicker.
            const auto diff = int32_t(sequence - at);
            if (diff == 0) {
                // On failure the exchange loads the current position into at, and the loop looks
                // at that position's cell instead.
                if (enqueue_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    cell.event = event;
                    // Published only after the event pointer is written; the release makes the
                    // pointer visible to the pop that reads this sequence.
                    cell.sequence.store(at + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;
            } else {
                at = enqueue_.load(std::memory_order_relaxed);
            }
        }
    }
    PMidiEvent* pop()
    {
        const uint32_t at = dequeue_.load(std::memory_order_relaxed);
        Cell& cell = cells_[at & (kCapacity - 1)];
        if (cell.sequence.load(std::memory_order_acquire) != at + 1)
            return nullptr;
        PMidiEvent* event = cell.event;
        // A relaxed store is enough, since only the holder of the gate pops and the gate itself
        // orders one holder after another.
        dequeue_.store(at + 1, std::memory_order_relaxed);
        // Released last, because a sender may overwrite the cell's event from this moment on.
        cell.sequence.store(at + kCapacity, std::memory_order_release);
        return event;
    }

    PMidiChannel& channel_;
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    std::atomic<uint32_t> enqueue_{0};
    std::atomic<uint32_t> dequeue_{0};
    std::atomic<int64_t> dropped_{0};
    Cell cells_[kCapacity];
};

namespace {
// A send's channel, with a copy the thread that sends through the chain reads.
class SendChannelValue final : public PMidiChannelValue {
public:
    explicit SendChannelValue(PMidiChannel* channel) : channel_(channel) {}
    // The user's choice (the menu, typing, the wheel) is the project's; reading sets the value.
    void changeValue(int32_t value) override
    {
        // The new value is in place before the project is marked. setValue does not mark it, so
        // loading and copying between channels leave the mark alone.
        PMidiChannelValue::changeValue(value);
        if (channel_)
            channel_->storedEdited();
    }
    // A control may keep the value past its channel.
    void detach() { channel_ = nullptr; }
    void setValue(int32_t value) override
    {
        PMidiChannelValue::setValue(value);
        publish();
    }
    void setMin(int32_t min) override
    {
        // New limits may move the value itself, so the copy for the sending thread is refreshed
        // here as well.
        PMidiChannelValue::setMin(min);
        publish();
    }
    void setMax(int32_t max) override
    {
        PMidiChannelValue::setMax(max);
        publish();
    }
    int32_t getPlayedValue() const { return played_.load(std::memory_order_relaxed); }

protected:
    void restoreQuietState(const QuietState& state) override
    {
        PMidiChannelValue::restoreQuietState(state);
        publish();
    }

private:
    // Relaxed order will do: the number stands alone, and no other data is read on the strength of
    // it.
    void publish() { played_.store(getValue(), std::memory_order_relaxed); }
    PMidiChannel* channel_;
    std::atomic<int32_t> played_{0};
};
} // namespace

// ---- Construction

// Made by class name (a loaded track's channel) it belongs to the "Midi Mixer" as a
// track's does: the mixer window finds a selected channel's device through it.
PMidiChannel::PMidiChannel() : PMixerChannel("Noname", midiMixerDevice(), 0)
{
    // makeValues comes first, because initDefaults writes through the pointers it creates. No
    // track is known here, so splitters and placeholders follow later, from setTrack or from
    // loading.
    makeValues();
    initDefaults();
}

PMidiChannel::PMidiChannel(MMidiTrack* track) : PMixerChannel(trackName(track), midiMixerDevice(), 0)
{
    makeValues();
    initDefaults();
    // setTrack also creates the missing nodes through ensureChain, so the chain is complete when
    // the constructor returns.
    setTrack(track);
    rebuildChain();
}

PMidiChannel::~PMidiChannel()
{
    // Idle calls reach into the effects, so they are ended before anything is taken apart.
    setIdleReceiver(false);
    if (track_)
        track_->removeDependent(this);
    track_ = nullptr;
    releaseEffects();
    // The gate outlives the nodes: releaseEffects takes it once more, and the first splitter's
    // input has it as handler until that node is dropped.
    delete gate_;
    for (UValueProxy* proxy : {input_, output_})
        if (proxy) {
            // Clearing the target lets go of the port value even when a control still holds the
            // proxy itself.
            proxy->setTarget(nullptr);
            proxy->release();
        }
    delete inputTransformer_;
    slotViews_.clear();
    for (PEffectListValue* value : insertType_)
        if (value)
            value->release();
    for (PEffectListValue* value : sendType_)
        if (value)
            value->release();
    for (PMidiChannelValue* value : sendChannel_)
        if (value) {
            static_cast<SendChannelValue*>(value)->detach();
            value->release();
        }
    for (UValueProxy* value : sendOut_)
        if (value)
            value->release();
    if (channel_)
        channel_->release();
    if (panVolume_)
        panVolume_->release();
}

void PMidiChannel::makeValues()
{
    // Everything reached through a pointer is made here, before the first default is written. The
    // slot arrays are filled completely, so later code can use their elements without a null test.
    gate_ = new ChainGate(*this);
    panVolume_ = new PMidiPanVolumeValue;
    output_ = new UValueProxy;
    input_ = new UValueProxy;
    channel_ = new PMidiChannelValue;
    for (int32_t i = 0; i < kSends; ++i) {
        sendType_[size_t(i)] = new PEffectListValue;
        sendOut_[size_t(i)] = new UValueProxy;
        sendChannel_[size_t(i)] = new SendChannelValue(this);
    }
    for (int32_t s = 0; s < kInsertSlots; ++s)
        insertType_[size_t(s)] = new PEffectListValue;
    // applyValueChange and parameter queries find a value by its tag, so each needs its tag before
    // it first reports a change.
    peak_.setTag(kPeakTag);
    meterMax_.setTag(kMeterMaxTag);
    clip_.setTag(kClipTag);
    volume_.setTag(kVolumeTag);
    pan_.setTag(kPanTag);
    panVolume_->setTag(kPanVolumeTag);
    solo_.setTag(kSoloTag);
    mute_.setTag(kMuteTag);
    edit_.setTag(kEditTag);
    recordEnable_.setTag(kRecordEnableTag);
    monitor_.setTag(kMonitorTag);
    tparamsBypass_.setTag(kTrackParamsBypassTag);
    tparamsActive_.setTag(kTrackParamsActiveTag);
    insertActive_.setTag(kInsertActiveTag);
    sendActive_.setTag(kSendActiveTag);
    enableInsert_.setTag(kEnableInsertTag);
}

bool PMidiChannel::initDefaults()
{
    setQuietly(solo_, 0);
    setQuietly(mute_, 0);
    setQuietly(recordEnable_, 0);
    setQuietly(pan_, kPanOff);
    setQuietly(volume_, kVolumeOff);
    channel_->setOwner(this, kChannelTag);
    setQuietly(getSelectionValue(), 0);
    input_->setOwner(this, kInputTag);
    insertsBypassed_ = false;
    sendsBypassed_ = false;
    insertOn_[0] = true;
    // Slot 0 holds the track parameters and is filled at once. The other slots stay null until
    // ensureChain or afterLoading puts placeholders in them.
    if (!inserts_[0]) {
        inserts_[0] = new TrackParaEffect(TrackParaEffect::kName, this, 0, true, false);
        bindEffect(inserts_[0], 0, true, false);
    }
    insertType_[0]->setOwner(this, kInsertTypeTag);
    insertEdit_[0].setOwner(this, kInsertEditTag);
    setQuietly(insertOnValue_[0], 1);
    for (int32_t s = 1; s < kInsertSlots; ++s) {
        insertOn_[size_t(s)] = false;
        // The owner is taken off before the value drops to 0 and set again only afterwards;
        // otherwise a repeated call would run the switch's case in applyValueChange.
        insertOnValue_[size_t(s)].setOwner(nullptr, 0);
        insertOnValue_[size_t(s)].setValue(0);
        insertType_[size_t(s)]->setOwner(this, kInsertTypeTag + s);
        insertOnValue_[size_t(s)].setOwner(this, kInsertOnTag + s);
        insertEdit_[size_t(s)].setOwner(this, kInsertEditTag + s);
    }
    for (int32_t i = 0; i < kSends; ++i) {
        const auto n = size_t(i);
        sendOn_[n] = false;
        for (UValue* value : {&sendOnValue_[n], &sendPre_[n]}) {
            value->setOwner(nullptr, 0);
            value->setValue(0);
        }
        sendOut_[n]->setOwner(this, kSendOutTag + i);
        sendOnValue_[n].setOwner(this, kSendOnTag + i);
        sendPre_[n].setOwner(this, kSendPreTag + i);
        sendEdit_[n].setOwner(this, kSendEditTag + i);
        sendType_[n]->setOwner(this, kSendTypeTag + i);
        // The range -1 to 15 is the one that read and loadAttributes clamp stored channels to; a
        // change here has to be made there too.
        sendChannel_[n]->setMin(-1);
        sendChannel_[n]->setMax(15);
        sendChannel_[n]->setValue(0);
    }
    output_->setOwner(this, kOutputTag);
    if (!inputTransformer_)
        inputTransformer_ = new InputTransformer;
    insertsBypass_.setOwner(this, kInsertsBypassTag);
    sendsBypass_.setOwner(this, kSendsBypassTag);
    soloDefeat_.setOwner(this, kSoloDefeatTag);
    // Every row's value notifies the channel from the start, as a control bound to it will.
    for (int32_t row = 0; row < kOwnParameters; ++row)
        handleRequest(this, kQueryValue, parameterTable()[row].tag, nullptr, parameterTable(), kOwnParameters);
    return true;
}

PMidiChannel* PMidiChannel::create(MMidiTrack* track)
{
    PMidiChannel* channel = factory() ? factory()(track) : new PMidiChannel(track);
    // A factory may return a channel that has not seen the track, or none. For a channel that
    // already has this track, setTrack adds no second dependent and only checks the chain and
    // refreshes what mirrors the track.
    if (channel)
        channel->setTrack(track);
    return channel;
}

void PMidiChannel::setFactory(Factory installed) { factory() = installed; }

void PMidiChannel::setSynthFinder(SynthFinder finder) { synthFinder() = finder; }

void PMidiChannel::setViewMakers(const ViewMakers& makers) { viewMakers() = makers; }

const PMidiChannel::ViewMakers& PMidiChannel::getViewMakers() { return viewMakers(); }

void PMidiChannel::makeSplitters()
{
    char name[48];
    const int32_t number = track_ ? track_->getNumber() : 0;
    if (!splitter1_) {
        std::snprintf(name, sizeof name, "Splitter1  %d", number);
        splitter1_ = new PMidiEffectBase(name, this, -1, false, false);
    }
    if (!splitter2_) {
        std::snprintf(name, sizeof name, "Splitter2  %d", number);
        splitter2_ = new PMidiEffectBase(name, this, -1, false, false);
    }
    // Splitters that came from a stored project skip the creation above but still need this
    // channel as their host. Index -1 with both flags false marks a node that is neither insert
    // nor send.
    splitter1_->bind(this, -1, false, false);
    splitter2_->bind(this, -1, false, false);
    // From here on, events for the chain's entry reach the gate and not the splitter. A splitter
    // replaced during loading needs this again, which is why afterLoading calls makeSplitters too.
    splitter1_->getEffectInput()->setHandler(gate_);
}

PMidiEffectBase* PMidiChannel::makePlaceholder(bool isInsert, int32_t slot)
{
    // An empty slot holds a node without an effect and not a null pointer, so switches, choices
    // and stored lists keep their slot numbers. rebuildChain leaves such an insert out of the
    // path.
    auto* node = PMidiEffectBase::create(PMidiEffectBase::kNoEffect);
    bindEffect(node, slot, isInsert, !isInsert);
    return node;
}

void PMidiChannel::bindEffect(PMidiEffectBase* effect, int32_t index, bool isInsert, bool isSend)
{
    if (effect)
        effect->bind(this, index, isInsert, isSend);
}

void PMidiChannel::ensureChain()
{
    // When nothing is missing the call ends without touching the wiring, so setTrack can make it
    // each time.
    const bool missing = !splitter1_ || !splitter2_ ||
                         std::any_of(inserts_.begin(), inserts_.end(), [](auto* e) { return !e; }) ||
                         std::any_of(sends_.begin(), sends_.end(), [](auto* e) { return !e; });
    if (!missing)
        return;
    makeSplitters();
    if (!inserts_[0]) {
        inserts_[0] = new TrackParaEffect(TrackParaEffect::kName, this, 0, true, false);
        bindEffect(inserts_[0], 0, true, false);
    }
    for (int32_t s = 1; s < kInsertSlots; ++s)
        if (!inserts_[size_t(s)])
            inserts_[size_t(s)] = makePlaceholder(true, s);
    for (int32_t i = 0; i < kSends; ++i)
        if (!sends_[size_t(i)]) {
            sends_[size_t(i)] = makePlaceholder(false, i);
            // The port value shown for a send belongs to the output of one node, so a new node
            // needs a new one.
            retarget(*sendOut_[size_t(i)], sends_[size_t(i)]->getEffectOutput(), 12);
        }
    if (!output_->getTarget())
        retarget(*output_, getChannelOutput(), 0);
    rebuildChain();
}

// ---- Track

void PMidiChannel::setTrack(MMidiTrack* track)
{
    // The channel leaves the old track's dependents before it joins the new one's, and the same
    // track again changes nothing, so it is not registered twice.
    if (track != track_) {
        if (track_)
            track_->removeDependent(this);
        track_ = track;
        if (track_)
            track_->addDependent(this);
    }
    ensureChain();
    if (track_) {
        // Set quietly, because through the owner the number would go straight back to the track as
        // an edit.
        setQuietly(*channel_, track_->getMidiChannel());
        if (!input_->getTarget())
            retarget(*input_, track_->getInputPort(), 4);
    }
}

std::string PMidiChannel::missingEffectText(const std::string& className)
{
    static UTranslatedString missing{"Not in this program"};
    return className + " (" + missing.getText() + ")";
}

void PMidiChannel::syncWithEffects()
{
    // Unlike setTrack, which fills only an empty proxy, this makes a new port value each time, so
    // a changed input port shows.
    retarget(*input_, track_ ? track_->getInputPort() : nullptr, 4);
    input_->setOwner(this, kInputTag);
    for (int32_t s = 1; s < kInsertSlots; ++s) {
        PEffectListValue& type = *insertType_[size_t(s)];
        // The list is rebuilt before a name is selected, so a name the old list did not have can
        // be found. Slot 0 is left out, as its effect cannot be chosen.
        type.rebuild();
        // A slot with an unknown class holds only a placeholder, so its stored class name must be
        // tested before the node's own name.
        if (!unknownInserts_[size_t(s)].className.empty())
            type.showMissing(missingEffectText(unknownInserts_[size_t(s)].className).c_str());
        else if (inserts_[size_t(s)])
            type.selectName(inserts_[size_t(s)]->getName().text());
    }
    for (int32_t i = 0; i < kSends; ++i) {
        PEffectListValue& type = *sendType_[size_t(i)];
        type.rebuild();
        if (!unknownSends_[size_t(i)].className.empty())
            type.showMissing(missingEffectText(unknownSends_[size_t(i)].className).c_str());
        else if (sends_[size_t(i)]) {
            type.selectName(sends_[size_t(i)]->getName().text());
            retarget(*sendOut_[size_t(i)], sends_[size_t(i)]->getEffectOutput(), 12);
        }
        sendOut_[size_t(i)]->setOwner(this, kSendOutTag + i);
    }
    changed(1);
    if (track_)
        setQuietly(*channel_, track_->getMidiChannel());
}

// ---- Ports

PPort* PMidiChannel::getChannelInput() const { return splitter1_ ? splitter1_->getEffectInput() : nullptr; }

PPort* PMidiChannel::getChannelOutput() const { return splitter2_ ? splitter2_->getEffectOutput() : nullptr; }

PPort* PMidiChannel::getPortValue(bool input) const
{
    PPortValue* value = portValueOf(input ? input_ : output_);
    return value ? value->getPort() : nullptr;
}

int64_t PMidiChannel::getDroppedEventCount() const { return gate_ ? gate_->dropped() : 0; }

PPort* PMidiChannel::feedingPort() const
{
    // The first connection of the entry port is taken as the one that feeds the channel.
    // sendController sends into it, and releaseEffects unplugs it.
    PPort* entry = getChannelInput();
    return entry ? entry->getConnection(0) : nullptr;
}

PDeviceNode* PMidiChannel::findDestination() const
{
    // The kinds of destination are tried in a fixed order, each over all the connections. A MIDI
    // interface's node therefore wins over an installed device's node, even when the device comes
    // first in the list.
    PPort* out = getChannelOutput();
    if (!track_ || !out || !out->getConnection(0))
        return nullptr;
    const int32_t midiChannel = track_->getMidiChannel();
    // 1: a drum map stage passes the search on from its own output.
    PPort* from = out;
    // Only the first drum map stage is followed, and only one step: its default output takes the
    // place of the channel output in the searches below. getConnection ends each loop by giving
    // null.
    for (int32_t i = 0; PPort* target = from->getConnection(i); ++i)
        if (PDevice* owner = target->getOwner(); owner && owner->isA("PDrumMapTrackDevice")) {
            from = static_cast<PDrumMapTrackDevice*>(owner)->getDefaultOutput();
            break;
        }
    if (!from)
        return nullptr;
    // 2: a MIDI interface's node for the channel; 3: an installed MIDI device's node for
    // the port and channel.
    for (int32_t i = 0; PPort* target = from->getConnection(i); ++i) {
        PDevice* owner = target->getOwner();
        if (owner && owner->isA("PMidiInterface"))
            if (PDeviceNode* node = static_cast<PMidiInterface*>(owner)->findPortNode(target, midiChannel))
                return node;
    }
    for (int32_t i = 0; PPort* target = from->getConnection(i); ++i)
        if (auto* device = dynamic_cast<PMidiParameterDevice*>(target->getOwner()))
            if (PDeviceNode* node = device->findNodeForPort(target, midiChannel))
                return node;
    // 4: a synth input, through the finder the synth layer installs.
    if (SynthFinder finder = synthFinder())
        for (int32_t i = 0; PPort* target = from->getConnection(i); ++i) {
            bool handled = false;
            if (PDeviceNode* node = finder(target, midiChannel, handled))
                return node;
        }
    // 5: a MIDI instrument's node for the channel.
    for (int32_t i = 0; PPort* target = from->getConnection(i); ++i) {
        PDevice* owner = target->getOwner();
        if (owner && owner->isA("PMidiInstrument"))
            if (PDeviceNode* node = static_cast<PMidiInstrument*>(owner)->findChannel(int8_t(midiChannel)))
                return node;
    }
    return nullptr;
}

CmObject* PMidiChannel::getInstrument() const
{
    // Unlike findDestination, this looks at the first connection only and does not step through a
    // drum map stage.
    PPort* out = getChannelOutput();
    PPort* target = out ? out->getConnection(0) : nullptr;
    PDevice* owner = target ? target->getOwner() : nullptr;
    return owner && owner->isA("PMidiInstrument") ? owner : nullptr;
}

// ---- Effects

PMidiEffectBase* PMidiChannel::getInsert(int32_t slot) const
{
    return slot >= 0 && slot < kInsertSlots ? inserts_[size_t(slot)] : nullptr;
}

PMidiEffectBase* PMidiChannel::getSend(int32_t index) const
{
    return index >= 0 && index < kSends ? sends_[size_t(index)] : nullptr;
}

TrackParaEffect* PMidiChannel::getTrackParaEffect() const { return dynamic_cast<TrackParaEffect*>(inserts_[0]); }

bool PMidiChannel::isInsertSlotOn(int32_t slot) const
{
    return slot >= 0 && slot < kInsertSlots && insertOn_[size_t(slot)];
}

// Callers get a number from 0 to 15: a track channel of -1 is reported as 0. sendController tests
// the track's raw number instead.
int32_t PMidiChannel::getHostMidiChannel() const { return track_ ? std::clamp(track_->getMidiChannel(), 0, 15) : 0; }

void PMidiChannel::setSlotSwitch(bool isInsert, int32_t index, bool on)
{
    if (index < 0 || index >= (isInsert ? kInsertSlots : kSends))
        return;
    // Outside the chain the value itself is changed. From inside, that would run applyValueChange
    // and, for a send, rebuildChain, whose take would wait for the gate this same thread holds. So
    // there the switch is stored at once for the playing thread, and a request is left for the
    // values.
    if (tInsideChain != this) {
        // Through the owner, so that the switch the chain reads follows.
        applyingSwitches_ = true;
        (isInsert ? insertOnValue_[size_t(index)] : sendOnValue_[size_t(index)]).changeValue(on ? 1 : 0);
        applyingSwitches_ = false;
        return;
    }
    (isInsert ? insertOn_[size_t(index)] : sendOn_[size_t(index)]).store(on, std::memory_order_relaxed);
    const uint32_t bit = switchBit(isInsert, index);
    // Each switch has a request bit and, 16 bits higher, its wanted state. Insert 2 switched on
    // adds 0x00040004; switched off it keeps 0x00000004 and clears 0x00040000. The loop tries
    // again when another thread has changed the word, and of two requests for one switch the later
    // wins.
    uint32_t requests = switchRequests_.load(std::memory_order_relaxed);
    while (!switchRequests_.compare_exchange_weak(requests, (requests | bit | (bit << 16)) & ~(on ? 0 : bit << 16),
                                                  std::memory_order_release, std::memory_order_relaxed)) {
    }
}

void PMidiChannel::applySwitchRequests()
{
    // The exchange takes the requests and empties the word in one step, so one that arrives
    // meanwhile waits for the next call. The chain's switches are stored already; changeValue
    // brings the values and what hangs on them into line.
    const uint32_t requests = switchRequests_.exchange(0, std::memory_order_acquire);
    applyingSwitches_ = true;
    for (int32_t s = 0; s < kInsertSlots; ++s)
        if (const uint32_t bit = switchBit(true, s); requests & bit)
            insertOnValue_[size_t(s)].changeValue((requests & (bit << 16)) ? 1 : 0);
    for (int32_t i = 0; i < kSends; ++i)
        if (const uint32_t bit = switchBit(false, i); requests & bit)
            sendOnValue_[size_t(i)].changeValue((requests & (bit << 16)) ? 1 : 0);
    applyingSwitches_ = false;
}

void PMidiChannel::setIdleReceiver(bool on)
{
    if (on == idleReceiver_)
        return;
    // Without an idle service the flag stays as it was, so a later call with the same argument
    // tries again.
    if (MIdleHook* idle = MModelServices::instance().idle) {
        if (on)
            idle->addIdleReceiver(this);
        else
            idle->removeIdleReceiver(this);
        idleReceiver_ = on;
    }
}

bool PMidiChannel::isSendOn(int32_t index) const { return index >= 0 && index < kSends && sendOn_[size_t(index)]; }

bool PMidiChannel::processesInsert(int32_t slot) const
{
    // The inserts bypass spares slot 0, the track parameters, which have a bypass of their own.
    // Only atomics are read, so the playing thread can ask while the main thread changes a switch.
    return !(slot > 0 && insertsBypassed_.load(std::memory_order_relaxed)) && running_.load(std::memory_order_relaxed) &&
           slot >= 0 && slot < kInsertSlots && insertOn_[size_t(slot)].load(std::memory_order_relaxed);
}

bool PMidiChannel::processesSend(int32_t index) const
{
    return !sendsBypassed_.load(std::memory_order_relaxed) && index >= 0 && index < kSends &&
           sendOn_[size_t(index)].load(std::memory_order_relaxed);
}

int32_t PMidiChannel::getSendChannel(int32_t index) const
{
    // The downcast holds because makeValues puts a SendChannelValue in each place. The published
    // copy is read here, and not the value the main thread edits.
    return index >= 0 && index < kSends ? static_cast<const SendChannelValue*>(sendChannel_[size_t(index)])->getPlayedValue()
                                        : -1;
}

bool PMidiChannel::isSendPre(int32_t index) const
{
    return index >= 0 && index < kSends && isOn(sendPre_[size_t(index)]);
}

void PMidiChannel::rebuildChain()
{
    // Nothing can be wired before both splitters exist. The flag stops a rebuild that a step of
    // the rebuild itself sets off, which would otherwise wait for a gate it already holds.
    if (!splitter1_ || !splitter2_ || rebuilding_)
        return;
    rebuilding_ = true;
    // Once the gate is ours no pass is inside the chain, and none enters until it is
    // whole again: arriving events wait at the entry.
    gate_->take();
    PDuplicator* split = splitter1_->getEffectOutput();
    PMidiInput* exit = splitter2_->getEffectInput();
    // The old path is cut completely before the new one is laid, so no connection to a skipped or
    // replaced node remains.
    split->disconnectAll();
    exit->disconnectAll();
    for (PMidiEffectBase* insert : inserts_)
        if (insert) {
            insert->getEffectInput()->disconnectAll();
            insert->getEffectOutput()->disconnectAll();
        }
    // Only the sends' inputs are cut. Their outputs lead to the ports chosen for them and have to
    // survive a rewiring, as does the output of the second splitter.
    for (PMidiEffectBase* send : sends_)
        if (send)
            send->getEffectInput()->disconnectAll();
    // Pre-insert sends hang on the first splitter, so they hear events before the track parameters
    // and the inserts have changed them.
    if (!sendsBypassed_)
        for (int32_t i = 0; i < kSends; ++i)
            if (sends_[size_t(i)] && isSendPre(i))
                split->connect(sends_[size_t(i)]->getEffectInput());
    // last is the output that the next node gets connected to. With effects in slots 1 and 3 the
    // path runs from the first splitter through slots 0, 1 and 3 to the second splitter; with the
    // inserts bypassed it runs through slot 0 alone.
    PPort* last = nullptr;
    if (inserts_[0]) {
        split->connect(inserts_[0]->getEffectInput());
        last = inserts_[0]->getEffectOutput();
    } else {
        last = split;
    }
    if (!insertsBypassed_)
        for (int32_t s = 1; s < kInsertSlots; ++s) {
            PMidiEffectBase* insert = inserts_[size_t(s)];
            // A placeholder stays in its slot but out of the path, so last does not move and the
            // next real insert joins directly.
            if (insert && !insert->isPlaceholder()) {
                last->connect(insert->getEffectInput());
                last = insert->getEffectOutput();
            }
        }
    last->connect(exit);
    // Post-insert sends hear what the second splitter hears, from the same port: the
    // channel output keeps only the connections to the channel's destination.
    if (!sendsBypassed_)
        for (int32_t i = 0; i < kSends; ++i)
            if (sends_[size_t(i)] && !isSendPre(i))
                last->connect(sends_[size_t(i)]->getEffectInput());
    splitter2_->getEffectOutput()->setChannelOutput(true);
    // advanceEffects walks this list on the player's thread. It is written while the gate is held
    // and read the same way, so the player does not see it half filled.
    size_t n = 0;
    for (PMidiEffectBase* insert : inserts_)
        stepped_[n++] = insert;
    for (PMidiEffectBase* send : sends_)
        stepped_[n++] = send;
    // Events parked during the rewiring go through the finished chain before the gate opens to new
    // ones.
    gate_->drain();
    gate_->give();
    gate_->settle();
    rebuilding_ = false;
}

namespace {
// A node leaves the chain: unwired, unbound, released.
void dropNode(PMidiEffectBase*& node)
{
    if (!node)
        return;
    // Unwired first, so no port still leads to the node. Unbinding then takes the channel out of
    // it, which matters when someone else holds a reference and the node lives on.
    node->getEffectInput()->disconnectAll();
    node->getEffectOutput()->disconnectAll();
    node->bind(nullptr, -1, false, false);
    node->release();
    node = nullptr;
}
} // namespace

bool PMidiChannel::setEffect(bool isInsert, int32_t slot, const char* name)
{
    if (slot < 0 || slot >= (isInsert ? kInsertSlots : kSends))
        return false;
    PEffectListValue& type = isInsert ? *insertType_[size_t(slot)] : *sendType_[size_t(slot)];
    UValue& edit = isInsert ? insertEdit_[size_t(slot)] : sendEdit_[size_t(slot)];
    // The list may be older than the installed components, so a name it lacks gets one rebuild
    // before it is turned down.
    if (!type.containsString(name ? name : "")) {
        type.rebuild();
        // A name no component offers leaves the slot as it was.
        if (name && *name && !type.containsString(name))
            return false;
    }
    // A choice that reaches the channel builds the effect and posts the slot's update.
    choosing_ = false;
    type.setString(name ? name : PMidiEffectBase::kNoEffect);
    // chooseEffect sets the flag. If it is still false, setString did not lead there, and the slot
    // views have yet to be told.
    const bool chosen = choosing_;
    // chooseEffect opens the editor of a real effect. An effect set by name through this call
    // should leave no window open, so it is closed again.
    if (isOn(edit)) {
        if (PMidiEffectBase* effect = isInsert ? inserts_[size_t(slot)] : sends_[size_t(slot)])
            effect->closeEditor();
        setQuietly(edit, 0);
    }
    // Insert rows leave out slot 0, so slot 2 is row 1; a send's row is its own index.
    if (!chosen)
        postSlotUpdate(isInsert ? 0 : 1, isInsert ? slot - 1 : slot);
    return true;
}

bool PMidiChannel::setEffectChoice(bool isInsert, int32_t slot, int32_t value)
{
    if (slot < 0 || slot >= (isInsert ? kInsertSlots : kSends))
        return false;
    PEffectListValue& type = isInsert ? *insertType_[size_t(slot)] : *sendType_[size_t(slot)];
    // Compared after limiting, so a number outside the list that ends on the current entry counts
    // as no change.
    if (type.getValue() == type.limit(value))
        return false;
    // A quiet set changes only the entry shown: no effect is built for it. The project is marked
    // by hand, because the owner hears nothing.
    setQuietly(type, value);
    storedEdited();
    return true;
}

const std::string& PMidiChannel::getUnknownEffectClass(bool isInsert, int32_t slot) const
{
    // Returned by reference for slots out of range, so it has to outlive the call.
    static const std::string none;
    if (isInsert)
        return slot >= 0 && slot < kInsertSlots ? unknownInserts_[size_t(slot)].className : none;
    return slot >= 0 && slot < kSends ? unknownSends_[size_t(slot)].className : none;
}

void PMidiChannel::replaceInsert(PMidiEffectBase* effect, int32_t slot)
{
    if (!effect || slot < 0 || slot >= kInsertSlots)
        return;
    // An effect placed here takes over the slot from a stored one of unknown class, whose record
    // would otherwise be written in place of the new node.
    unknownInserts_[size_t(slot)].clear();
    bindEffect(effect, slot, true, false);
    // The slot takes over the caller's reference. The old node is kept until rebuildChain has
    // taken it out of the path and out of stepped_; only then can no pass or step reach it and it
    // may be dropped.
    PMidiEffectBase* old = inserts_[size_t(slot)];
    inserts_[size_t(slot)] = effect;
    rebuildChain();
    // A channel that is not running starts its nodes later, in startEffects.
    if (running_)
        effect->start();
    // Putting the same node in again rewires and starts it, but must not release it.
    if (old && old != effect) {
        old->closeEditor();
        dropNode(old);
    }
    changed(1);
}

void PMidiChannel::replaceSend(PMidiEffectBase* effect, int32_t index)
{
    if (!effect || index < 0 || index >= kSends)
        return;
    unknownSends_[size_t(index)].clear();
    bindEffect(effect, index, false, true);
    PMidiEffectBase* old = sends_[size_t(index)];
    sends_[size_t(index)] = effect;
    // The port the old send played to is read before that node is dropped and carried over, so a
    // change of effect keeps the destination. Only the first connection is taken.
    PPort* target = old ? old->getEffectOutput()->getConnection(0) : nullptr;
    if (target)
        effect->getEffectOutput()->connect(target);
    rebuildChain();
    // The port value shown until now belongs to the old node's output and would lead to a node
    // that is about to go.
    retarget(*sendOut_[size_t(index)], effect->getEffectOutput(), 12);
    if (running_)
        effect->start();
    if (old && old != effect) {
        old->closeEditor();
        dropNode(old);
    }
    changed(1);
}

void PMidiChannel::takeSettingsFrom(PMidiChannel& source)
{
    if (&source == this)
        return;
    for (int32_t s = 0; s < kInsertSlots; ++s) {
        // The source's slot is emptied in the same step, so the source cannot release a node that
        // now belongs to this channel.
        PMidiEffectBase* effect = std::exchange(source.inserts_[size_t(s)], nullptr);
        if (!effect)
            continue;
        effect->getEffectInput()->disconnectAll();
        effect->getEffectOutput()->disconnectAll();
        replaceInsert(effect, s);
        // replaceInsert clears the slot's unknown record, so the source's record can be moved in
        // only after that call.
        unknownInserts_[size_t(s)] = std::move(source.unknownInserts_[size_t(s)]);
    }
    for (int32_t i = 0; i < kSends; ++i) {
        PMidiEffectBase* effect = std::exchange(source.sends_[size_t(i)], nullptr);
        if (!effect)
            continue;
        effect->getEffectInput()->disconnectAll();
        effect->getEffectOutput()->disconnectAll();
        replaceSend(effect, i);
        unknownSends_[size_t(i)] = std::move(source.unknownSends_[size_t(i)]);
    }
    // The switches are copied as masks and set quietly, so this channel does not take them for
    // edits.
    applyMasks(source.storedMasks(), kSends);
    insertsBypassed_ = source.insertsBypassed_.load();
    sendsBypassed_ = source.sendsBypassed_.load();
    setQuietly(insertsBypass_, insertsBypassed_ ? 1 : 0);
    setQuietly(sendsBypass_, sendsBypassed_ ? 1 : 0);
    setQuietly(tparamsBypass_, insertOn_[0] ? 0 : 1);
    TrackParaEffect* trackPara = getTrackParaEffect();
    setQuietly(tparamsActive_, trackPara && trackPara->isActive() ? 1 : 0);
    if (source.inputTransformer_) {
        // Copied through its stored form: an open editor keeps the object it shows.
        FMemoryStream form;
        bool written = false;
        {
            // The inner block ends the writing archive before the stream is rewound and read.
            FBinaryArchive out(&form, true);
            written = source.inputTransformer_->write(out);
        }
        if (written) {
            if (!inputTransformer_)
                inputTransformer_ = new InputTransformer;
            form.rewind();
            FBinaryArchive in(&form, false);
            inputTransformer_->read(in);
        }
    }
    for (int32_t i = 0; i < kSends; ++i)
        sendChannel_[size_t(i)]->setValue(source.sendChannel_[size_t(i)]->getValue());
    recomputeIndicators();
    rebuildChain();
    // Comes after the nodes and their unknown records are in place, since the lists are selected
    // from both.
    syncWithEffects();
    // Heard as a user's edit is: the track's volume and pan go out again.
    volume_.setValue(source.volume_.getValue());
    pan_.setValue(source.pan_.getValue());
}

void PMidiChannel::startEffects()
{
    // Set before the first start, because processesInsert answers false while the channel is not
    // running.
    running_ = true;
    setIdleReceiver(true);
    for (PMidiEffectBase* insert : inserts_)
        if (insert)
            insert->start();
    for (PMidiEffectBase* send : sends_)
        if (send)
            send->start();
}

void PMidiChannel::stopEffects()
{
    closeEffectWindows();
    for (PMidiEffectBase* insert : inserts_)
        if (insert)
            insert->stop();
    for (PMidiEffectBase* send : sends_)
        if (send)
            send->stop();
    // Cleared only after the nodes have stopped, so an insert that is switched on can still
    // process what is sent during the stops.
    running_ = false;
    setIdleReceiver(false);
    // No idle call follows from here, so switch requests that the last events left behind are
    // applied now.
    applySwitchRequests();
}

void PMidiChannel::closeEffectWindows()
{
    for (int32_t s = 0; s < kInsertSlots; ++s)
        if (inserts_[size_t(s)] && inserts_[size_t(s)]->closeEditor())
            setQuietly(insertEdit_[size_t(s)], 0);
    for (int32_t i = 0; i < kSends; ++i)
        if (sends_[size_t(i)] && sends_[size_t(i)]->closeEditor())
            setQuietly(sendEdit_[size_t(i)], 0);
}

void PMidiChannel::releaseEffects()
{
    closeEffectWindows();
    if (gate_) {
        // The wait lets a pass or step in progress end. With stepped_ emptied under the gate, the
        // player's thread finds no node that is about to be released.
        gate_->take();
        stepped_.fill(nullptr);
        gate_->give();
    }
    // Looked up while the first splitter still exists. Unplugging the feeder first means no new
    // event arrives while the nodes are dropped.
    PPort* feeder = feedingPort();
    if (feeder && splitter1_)
        feeder->disconnect(splitter1_->getEffectInput());
    for (PMidiEffectBase*& insert : inserts_)
        dropNode(insert);
    for (PMidiEffectBase*& send : sends_)
        dropNode(send);
    dropNode(splitter1_);
    dropNode(splitter2_);
    // These proxies hold port values for outputs of the nodes just dropped.
    for (UValueProxy* proxy : sendOut_)
        if (proxy)
            proxy->setTarget(nullptr);
}

void PMidiChannel::advance(int32_t playerState)
{
    if (!splitter1_)
        return;
    // Carries the player's state along the chain as a message from the first splitter.
    // advanceEffects instead calls the nodes one by one, under the gate.
    FMessage message("Advance");
    message.setInt("PlayerState", playerState);
    splitter1_->handleMessage(&message);
}

void PMidiChannel::advanceEffects(const PMidiPlayerState& state)
{
    // The player's thread may not wait, so when the gate is taken, as during a rewiring, the step
    // is left out for this round.
    if (!gate_ || !gate_->tryEnter())
        return;
    // With the mark set, a switch that an effect plays during its step becomes a request and does
    // not try to rewire the chain from within.
    const InsideChain inside(this);
    for (PMidiEffectBase* effect : stepped_)
        if (effect)
            effect->advance(state);
    gate_->leave();
}

bool PMidiChannel::handleMessage(FMessage* message)
{
    if (message && message->isID(kIdleMessage)) {
        // Idle time is where the requests left by the playing thread reach the values that
        // controls show.
        applySwitchRequests();
        for (PMidiEffectBase* insert : inserts_)
            if (insert)
                insert->onIdle();
        for (PMidiEffectBase* send : sends_)
            if (send)
                send->onIdle();
        return true;
    }
    // The chain's nodes answer false; the flush is the channel's to answer once sent on.
    if (!message || !message->is("Flush Track") || !splitter1_)
        return false;
    splitter1_->handleMessage(message);
    return true;
}

int32_t PMidiChannel::getChildCount() const
{
    int32_t count = 0;
    // Slot 0 is not a child. getChild walks the slots in the same order and with the same test, so
    // an index below this count finds a node there.
    for (int32_t s = 1; s < kInsertSlots; ++s)
        count += inserts_[size_t(s)] ? 1 : 0;
    for (PMidiEffectBase* send : sends_)
        count += send ? 1 : 0;
    return count;
}

FNode* PMidiChannel::getChild(int32_t index) const
{
    if (index < 0)
        return nullptr;
    // index counts down over filled slots only. With all slots filled, index 0 is insert 1, index
    // 4 is insert 5 and index 5 is the first send.
    for (int32_t s = 1; s < kInsertSlots; ++s)
        if (inserts_[size_t(s)] && index-- == 0)
            return inserts_[size_t(s)];
    for (PMidiEffectBase* send : sends_)
        if (send && index-- == 0)
            return send;
    return nullptr;
}

int32_t PMidiChannel::transformInput(PMidiEvent& event) const
{
    if (!inputTransformer_ || !inputTransformer_->isActive())
        return 0;
    // 0 is the answer both when no transformer is active and when processEvent gives 1; any other
    // result becomes 2.
    return inputTransformer_->processEvent(event) == 1 ? 0 : 2;
}

// ---- Switches

bool PMidiChannel::setSolo(bool on)
{
    // A channel whose solo is defeated keeps its solo value at 0. The requested state is returned
    // all the same, here and below.
    if (isSoloDefeat()) {
        setQuietly(solo_, 0);
        return on;
    }
    if (isOn(solo_) != on) {
        setQuietly(solo_, on ? 1 : 0);
        // The value was set quietly, so the studio has not heard of it; calling the solo case
        // directly tells it once. A state that is already set skips this.
        applyValueChange(&solo_, -1.0);
        markChanged();
    }
    return on;
}

bool PMidiChannel::setMute(bool on)
{
    // Changes only the value shown. Telling the studio is the work of the mute case in
    // applyValueChange.
    setQuietly(mute_, on ? 1 : 0);
    return on;
}

// ---- Parameters

const PParameterEntry* PMidiChannel::parameterTable()
{
    using C = PMidiChannel;
    static UTranslatedString titles[kOwnParameters] = {
        {"Name"},          {"Read Enable"},
        {"Write Enable"},  {"Volume"},
        {"Pan"},           {"Mute"},
        {"Solo"},          {"Edit"},
        {"Meter Max"},     {"Record"},
        {"MIDI Thru"},     {"Selected"},
        {"Clip"},          {"Peak"},
        {"Channel"},       {"Input"},
        {"Output"},        {"Inserts Bypass"},
        {"Sends Bypass"},  {"Track Parameters Bypass"},
        {"Track Parameters Active"}, {"Enable Insert"},
        {"Pan Volume"},    {"Solo Defeat"},
        {"Insert"},        {"Send"},
        {"Track Para"},    {"TrackPara On/Off"},
        {"TrackPara Edit"},
    };
    // One table serves all channels, since each row finds its value through the node it is given.
    // The titles are tied to the rows by index, so a row put in the middle moves the numbers of
    // those after it.
    static const PParameterEntry table[kOwnParameters] = {
        {kNameTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).getNameValue(); }, "name", &titles[0], nullptr, 0, 0},
        {kReadEnableTag, [](PDeviceNode& n) -> UValue* { return static_cast<C&>(n).getReadEnableValue(); }, "read", &titles[1], nullptr, 0, 0},
        {kWriteEnableTag, [](PDeviceNode& n) -> UValue* { return static_cast<C&>(n).getWriteEnableValue(); }, "write", &titles[2], nullptr, 0, 0},
        {kVolumeTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).volume_; }, "volume", &titles[3], nullptr, 1, 1},
        {kPanTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).pan_; }, "pan", &titles[4], nullptr, 1, 0},
        {kMuteTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).mute_; }, "mute", &titles[5], nullptr, 1, 1},
        {kSoloTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).solo_; }, "solo", &titles[6], nullptr, 0, 1},
        {kEditTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).edit_; }, "edit", &titles[7], nullptr, 0, 0},
        {kMeterMaxTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).meterMax_; }, "meterMax", &titles[8], nullptr, 0, 0},
        {kRecordEnableTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).recordEnable_; }, "recordEnable", &titles[9], nullptr, 0, 1},
        {kMonitorTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).monitor_; }, "monitor", &titles[10], nullptr, 0, 1},
        {kSelectedTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).getSelectionValue(); }, "selected", &titles[11], nullptr, 0, 1},
        {kClipTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).clip_; }, "clip", &titles[12], nullptr, 0, 1},
        {kPeakTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).peak_; }, "peak", &titles[13], nullptr, 0, 1},
        {kChannelTag, [](PDeviceNode& n) -> UValue* { return static_cast<C&>(n).channel_; }, "channel", &titles[14], nullptr, 0, 0},
        {kInputTag, [](PDeviceNode& n) -> UValue* { return static_cast<C&>(n).input_; }, "input", &titles[15], nullptr, 0, 0},
        {kOutputTag, [](PDeviceNode& n) -> UValue* { return static_cast<C&>(n).output_; }, "output", &titles[16], nullptr, 0, 0},
        {kInsertsBypassTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).insertsBypass_; }, "insertsBypass", &titles[17], nullptr, 0, 0},
        {kSendsBypassTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).sendsBypass_; }, "sendsBypass", &titles[18], nullptr, 0, 0},
        {kTrackParamsBypassTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).tparamsBypass_; }, "tparamsBypass", &titles[19], nullptr, 0, 0},
        {kTrackParamsActiveTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).tparamsActive_; }, "tparamsActive", &titles[20], nullptr, 0, 0},
        {kEnableInsertTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).enableInsert_; }, "enableInsert", &titles[21], nullptr, 0, 0},
        {kPanVolumeTag, [](PDeviceNode& n) -> UValue* { return static_cast<C&>(n).panVolume_; }, "panVolume", &titles[22], nullptr, 0, 0},
        {kSoloDefeatTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).soloDefeat_; }, "soloDefeat", &titles[23], nullptr, 0, 0},
        {kInsertActiveTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).insertActive_; }, "insertActive", &titles[24], nullptr, 0, 0},
        {kSendActiveTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).sendActive_; }, "sendActive", &titles[25], nullptr, 0, 0},
        {kInsertTypeTag, [](PDeviceNode& n) -> UValue* { return static_cast<C&>(n).insertType_[0]; }, "insert0", &titles[26], nullptr, 0, 0},
        {kInsertOnTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).insertOnValue_[0]; }, "Trackpara On/Off", &titles[27], nullptr, 1, 0},
        {kInsertEditTag, [](PDeviceNode& n) -> UValue* { return &static_cast<C&>(n).insertEdit_[0]; }, "insertEdit0", &titles[28], nullptr, 0, 0},
    };
    return table;
}

namespace {
// The effect and local index behind a parameter index past the own rows.
struct EffectIndex {
    PMidiEffectBase* effect = nullptr;
    int32_t local = -1;
};
} // namespace

int32_t PMidiChannel::getParameterCount()
{
    // Counts the own rows, then the inserts, then the sends. getParameterTagAt must go through
    // them in the same order, or an index would lead to another parameter's tag.
    int32_t count = kOwnParameters;
    for (PMidiEffectBase* insert : inserts_)
        if (insert)
            count += insert->countEffectParameters();
    for (PMidiEffectBase* send : sends_)
        if (send)
            count += send->countEffectParameters();
    return count;
}

int32_t PMidiChannel::getParameterTagAt(int32_t index)
{
    if (index < 0)
        return -1;
    if (index < kOwnParameters)
        return parameterTable()[index].tag;
    // The index is worked off effect by effect. With rest at 12 and 10 parameters in slot 0, the
    // first visit leaves 2, which is the third parameter of the next insert. A visit gives -1 when
    // the parameter lies further on.
    int32_t rest = index - kOwnParameters;
    auto visit = [&](PMidiEffectBase* effect) -> int32_t {
        if (!effect)
            return -1;
        const int32_t count = effect->countEffectParameters();
        if (rest < count)
            return effect->getEffectParameterTag(rest);
        rest -= count;
        return -1;
    };
    for (PMidiEffectBase* insert : inserts_)
        if (int32_t tag = visit(insert); tag != -1)
            return tag;
    for (PMidiEffectBase* send : sends_)
        if (int32_t tag = visit(send); tag != -1)
            return tag;
    // An index beyond the last effect parameter still gets a tag, made from the index itself.
    return index + kEffectIndexTag;
}

namespace {
PMidiEffectBase* effectOfTag(const PMidiChannel& channel, int32_t tag)
{
    bool isSend = false;
    int32_t slot = 0;
    int32_t position = 0;
    // Null has two causes: the tag does not decode to an effect, or its slot is out of range.
    // Callers then treat it as one of the channel's own tags.
    if (!PMidiEffectBase::decodeTag(tag, isSend, slot, position))
        return nullptr;
    return isSend ? channel.getSend(slot) : channel.getInsert(slot);
}
} // namespace

intptr_t PMidiChannel::queryParameter(int32_t kind, int32_t tag, const char* name)
{
    if (kind == kQueryCount)
        return getParameterCount();
    // For this kind the tag argument carries a position and not a tag.
    if (kind == kQueryTagAt)
        return getParameterTagAt(tag);
    return handleRequest(this, kind, tag, name, parameterTable(), kOwnParameters);
}

bool PMidiChannel::getParameterName(int32_t tag, CmStr& text)
{
    if (PMidiEffectBase* effect = effectOfTag(*this, tag))
        return effect->getEffectParameterName(tag, text);
    return PMixerChannel::getParameterName(tag, text);
}

bool PMidiChannel::getParameterText(int32_t tag, CmStr& text, int32_t maximumLength)
{
    if (PMidiEffectBase* effect = effectOfTag(*this, tag))
        return effect->getEffectParameterName(tag, text);
    UValue* value = queryParameterKind5(tag);
    if (!value)
        return PMixerChannel::getParameterText(tag, text, maximumLength);
    value->getString(text);
    return true;
}

bool PMidiChannel::isParameterBracketed(int32_t tag)
{
    if (PMidiEffectBase* effect = effectOfTag(*this, tag))
        return effect->effectWantsEditBrackets(tag);
    return PMixerChannel::isParameterBracketed(tag);
}

void PMidiChannel::activateParameter(int32_t tag)
{
    // A volume or pan that is off sends no controller; a real number switches it on, 100 for
    // volume and 0 for pan. One that is already on keeps its value.
    if (tag == kVolumeTag && volume_.getValue() == kVolumeOff)
        volume_.setValue(100);
    else if (tag == kPanTag && pan_.getValue() == kPanOff)
        pan_.setValue(0);
}

UValue* PMidiChannel::queryParameterKind5(int32_t tag)
{
    if (PMidiEffectBase* effect = effectOfTag(*this, tag))
        return effect->getEffectParameterValue(tag);
    if (auto* value = reinterpret_cast<UValue*>(handleRequest(this, kQueryValue, tag, nullptr, parameterTable(), kOwnParameters)))
        return value;
    // The value is given this channel as owner and the requested tag as it is handed out, so a
    // control bound to it reports its edits here.
    auto own = [&](UValue& value) {
        value.setOwner(this, tag);
        return &value;
    };
    // Insert ranges start one above their base, because slot 0 is a row of the table and was found
    // there. Send ranges start at their base.
    if (tag > kInsertTypeTag && tag < kInsertTypeTag + kInsertSlots)
        return own(*insertType_[size_t(tag - kInsertTypeTag)]);
    if (tag > kInsertOnTag && tag < kInsertOnTag + kInsertSlots)
        return own(insertOnValue_[size_t(tag - kInsertOnTag)]);
    if (tag > kInsertEditTag && tag < kInsertEditTag + kInsertSlots)
        return own(insertEdit_[size_t(tag - kInsertEditTag)]);
    if (tag >= kSendTypeTag && tag < kSendTypeTag + kSends)
        return own(*sendType_[size_t(tag - kSendTypeTag)]);
    if (tag >= kSendOnTag && tag < kSendOnTag + kSends)
        return own(sendOnValue_[size_t(tag - kSendOnTag)]);
    if (tag >= kSendOutTag && tag < kSendOutTag + kSends)
        return own(*sendOut_[size_t(tag - kSendOutTag)]);
    if (tag >= kSendPreTag && tag < kSendPreTag + kSends)
        return own(sendPre_[size_t(tag - kSendPreTag)]);
    if (tag >= kSendEditTag && tag < kSendEditTag + kSends)
        return own(sendEdit_[size_t(tag - kSendEditTag)]);
    return nullptr;
}

UValue* PMidiChannel::getParameterTag(const char* name)
{
    // Own rows are searched first, so a track parameter of the same name is reached only through
    // its effect.
    if (auto* value = reinterpret_cast<UValue*>(handleRequest(this, kQueryValueByName, 0, name, parameterTable(), kOwnParameters)))
        return value;
    if (TrackParaEffect* effect = getTrackParaEffect())
        return effect->getValue(name);
    return nullptr;
}

uint32_t PMidiChannel::modifiers() const { return PModifierSource::last() | PModifierSource::current(); }

void PMidiChannel::sendController(int32_t tag, int32_t value, double time, bool fromAutomation)
{
    // A controller needs a MIDI channel for its status byte, and a negative track channel has none
    // to give.
    if (!track_ || track_->getMidiChannel() < 0)
        return;
    PPort* feeder = feedingPort();
    if (!feeder)
        return;
    // -1 stands for off. Automation at the bottom of its range sends 0, while an edit of -1 sends
    // nothing.
    if (fromAutomation && value < 0)
        value = 0;
    if (value < 0)
        return;
    // The status byte holds the channel in its low four bits, so channel number 2 gives 0xB2.
    // Controller 7 is MIDI's volume and 10 its pan; the data byte may not pass 127.
    auto* event = new PMidiEvent(uint8_t(0xB0 | (track_->getMidiChannel() & 0x0F)), uint8_t(tag == kVolumeTag ? 7 : 10),
                                 uint8_t(std::min(value, 127)));
    event->setFlag(kGeneratedFlag, true);
    event->setTime(time);
    // Sent through the port that feeds the channel, so the controller enters at the gate and
    // passes the effects as a played event does.
    feeder->sendEvent(event);
    event->release();
}

namespace {
// The scratch value of -1..127 that a normalised position stands for.
int32_t controllerOf(double normalized) { return -1 + int32_t(std::trunc(normalized * 128.0 + 0.5)); }
} // namespace

bool PMidiChannel::handleParamEvent(int32_t tag, double time, double value, bool immediate)
{
    switch (tag) {
    case kVolumeTag:
    case kPanTag:
        // controllerOf maps 0 to 1 onto -1 to 127: 0.5 gives trunc(64.5) - 1 = 63, 1.0 gives 127
        // and 0.0 gives -1. The flag tells sendController to raise that -1 to 0.
        sendController(tag, controllerOf(value), immediate ? -1.0 : time, true);
        return true;
    case kMuteTag:
        if (track_)
            track_->setMute(value != 0.0 ? 1 : 0);
        return true;
    case kSoloTag:
        setSolo(value != 0.0);
        return true;
    default:
        break;
    }
    return false;
}

void PMidiChannel::playAutomation(int32_t tag, double time, double normalized)
{
    // A negative time means now. It is passed on as -1.0, so sendController sees one fixed number
    // for it.
    const bool immediate = time < 0.0;
    if (UValue* value = queryParameterKind5(tag); value && value->isEditing())
        return; // the user holds the control
    if (handleParamEvent(tag, immediate ? -1.0 : std::max(time, 0.0), normalized, immediate))
        return;
    PMidiEffectBase* effect = nullptr;
    int32_t target = tag;
    // The tag names both the switch and the slot. The slot picks the effect, which then gets the
    // plain base tag: kSendOnTag + 2 becomes kSendOnTag for send 2.
    if (tag >= kSendOnTag && tag < kSendOnTag + kSends) {
        effect = getSend(tag - kSendOnTag);
        target = kSendOnTag;
    } else if (tag >= kInsertOnTag && tag < kInsertOnTag + kInsertSlots) {
        effect = getInsert(tag - kInsertOnTag);
        target = kInsertOnTag;
    } else {
        // Other tags carry slot and position within them. A placeholder has no parameters to play,
        // so its events end here.
        effect = effectOfTag(*this, tag);
        if (effect && effect->isPlaceholder())
            effect = nullptr;
    }
    if (!effect)
        return; // consumed: nothing of the channel knows the tag
    // Tags below kEffectIndexTag go to the handler for fixed parameters, the rest to the generic
    // one.
    if (target < kEffectIndexTag)
        effect->handleParameterEvent(target, time, normalized);
    else
        effect->handleGenericEvent(target, time, normalized);
}

void PMidiChannel::recomputeIndicators()
{
    // Slot 0 does not count, so the insert lamp stays dark when only the track parameters are on.
    bool inserts = false;
    for (int32_t s = 1; s < kInsertSlots; ++s)
        inserts = inserts || insertOnValue_[size_t(s)].getValue() > 0;
    bool sends = false;
    for (const UValue& on : sendOnValue_)
        sends = sends || on.getValue() > 0;
    // Set quietly, because a change to either indicator is itself answered in applyValueChange by
    // a call of this method.
    setQuietly(insertActive_, inserts ? 1 : 0);
    setQuietly(sendActive_, sends ? 1 : 0);
}

void PMidiChannel::openSettings()
{
    const uint32_t keys = modifiers();
    if (viewMakers().openSettings)
        viewMakers().openSettings(*this, (keys & kOptionKey) == 0 && !getSettingsWindow(), (keys & kOptionKey) != 0);
    // Set through the owner and not quietly, so that update has the mixer device select the
    // channel.
    getSelectionValue().setValue(1);
}

void PMidiChannel::switchEditor(bool isInsert, int32_t slot, bool on)
{
    PMidiEffectBase* effect = isInsert ? getInsert(slot) : getSend(slot);
    UValue& edit = isInsert ? insertEdit_[size_t(slot)] : sendEdit_[size_t(slot)];
    // Without an effect that has an inspector there is nothing to open, so the button goes back to
    // off.
    if (!effect || !effect->hasInspector()) {
        setQuietly(edit, 0);
        return;
    }
    if (!on) {
        effect->closeEditor();
        return;
    }
    CmStr title = getName();
    if (isInsert) {
        title += " Insert ";
    } else {
        static UTranslatedString send{"Send"};
        title += " ";
        title += send.getText();
        title += " ";
    }
    // The title has room for one digit, so this holds for slots 0 to 9.
    const char digit[2] = {char('0' + slot), 0};
    title += digit;
    effect->openEditor(1, title.text());
    effect->addEditorValue(&edit);
}

void PMidiChannel::chooseEffect(bool isInsert, int32_t slot)
{
    PEffectListValue& type = isInsert ? *insertType_[size_t(slot)] : *sendType_[size_t(slot)];
    UValue& edit = isInsert ? insertEdit_[size_t(slot)] : sendEdit_[size_t(slot)];
    UValue& on = isInsert ? insertOnValue_[size_t(slot)] : sendOnValue_[size_t(slot)];
    PMidiEffectBase*& held = isInsert ? inserts_[size_t(slot)] : sends_[size_t(slot)];
    // Tells setEffect that its setString got this far, so it does not post a second update.
    choosing_ = true;
    // The editor belongs to the node that is about to be replaced, so it closes while that node is
    // still in the slot.
    if (isOn(edit)) {
        if (held)
            held->closeEditor();
        setQuietly(edit, 0);
    }
    const char* text = type.getSelectedName();
    // Slot 0 always holds the track parameters.
    if (PMidiEffectBase* effect = isInsert && slot == 0 ? nullptr : PMidiEffectBase::create(text)) {
        effect->setName(text);
        if (isInsert)
            replaceInsert(effect, slot);
        else
            replaceSend(effect, slot);
    }
    // held is a reference to the slot, so it now shows the node just put in, or the earlier one
    // when none could be made.
    const bool real = held && !held->isPlaceholder();
    // A changed value reaches the chain's switch through the owner. The switch is also stored
    // directly below, so it is right even when the value had this number before and reported
    // nothing.
    on.setValue(real ? 1 : 0);
    if (isInsert)
        insertOn_[size_t(slot)] = real;
    else
        sendOn_[size_t(slot)] = real;
    setQuietly(edit, real ? 1 : 0);
    if (real)
        switchEditor(isInsert, slot, true);
    recomputeIndicators();
    postSlotUpdate(isInsert ? 0 : 1, isInsert ? slot - 1 : slot);
    storedEdited();
}

void PMidiChannel::storedEdited()
{
    // The switches effects play (their switch events) are not the user's edits.
    if (applyingSwitches_)
        return;
    // A channel without a track, or whose track has no root, belongs to no project that could be
    // marked.
    if (MRoot* root = track_ ? track_->getRoot() : nullptr)
        root->setModified();
}

void PMidiChannel::setPortOf(int32_t tag, UValue* value)
{
    PPortValue* ports = portValueOf(value);
    // No port value or no selection gives a null port, which is passed on to the track as the
    // choice of none.
    PPort* port = ports ? ports->getSelectedPort() : nullptr;
    if (!track_)
        return;
    if (tag == kInputTag)
        track_->setInputPort(port);
    else
        track_->setOutputDevice(port);
}

bool PMidiChannel::applyValueChange(UValue* value, double time)
{
    if (!value)
        return true;
    // The tag decides the case. The answer is false only for a volume or pan that is off, where no
    // controller goes out; every other path gives true.
    const int32_t tag = value->getTag();
    PStudio* studio = PStudio::getStudio();
    switch (tag) {
    case kNameTag:
        changed(1);
        return true;
    case kVolumeTag:
    case kPanTag: {
        changed(1);
        storedEdited();
        const int32_t v = value->getValue();
        if ((tag == kVolumeTag && v == kVolumeOff) || (tag == kPanTag && v == kPanOff))
            return false;
        sendController(tag, controllerOf(value->getNormalized()), time < 0.0 ? -1.0 : time, false);
        return true;
    }
    case kMuteTag:
        // The studio is given the track's own switch. Without a track or a studio only this
        // channel's state changes.
        if (studio && track_)
            studio->setMute(&track_->getSoloMuteSwitch(), isOn(mute_));
        else
            SoloMuteSwitch::setMute(isOn(mute_) ? 1 : 0);
        changed(1);
        return true;
    case kSoloTag: {
        const bool on = isOn(solo_);
        if (on && !solo_.isEditing())
            setQuietly(getSelectionValue(), 1);
        // The solo state belongs to the track when there is one. The channel stands in with its
        // own switch otherwise.
        SoloMuteSwitch* item = track_ ? static_cast<SoloMuteSwitch*>(&track_->getSoloMuteSwitch()) : this;
        if ((modifiers() & kOptionKey) == 0) {
            // On a channel whose solo is defeated, a plain solo click only lifts the defeat; it
            // takes a second click to solo.
            if (!item->isSoloDefeat()) {
                if (studio)
                    studio->setSolo(item, on);
            } else {
                if (studio)
                    studio->setSoloDefeat(item, false);
                else
                    item->setSoloDefeat(0);
                setQuietly(soloDefeat_, 0);
                setQuietly(solo_, 0);
                // The quiet set told no one, so the controls are told here that the value went
                // back to 0.
                solo_.changed(1);
            }
        } else {
            // With the option key the click toggles solo defeat, and the solo value returns to 0
            // in either direction.
            const bool defeat = !item->isSoloDefeat();
            if (studio)
                studio->setSoloDefeat(item, defeat);
            else
                item->setSoloDefeat(defeat ? 1 : 0);
            setQuietly(soloDefeat_, defeat ? 1 : 0);
            setQuietly(solo_, 0);
        }
        changed(1);
        return true;
    }
    case kEnableInsertTag:
        // With the command key the same button toggles the bypass of the inserts and opens
        // nothing.
        if ((modifiers() & kCommandKey) != 0) {
            insertsBypass_.setValue(isOn(insertsBypass_) ? 0 : 1);
            return true;
        }
        // The value acts as a push button and goes back to 0 at once, so the next click is a
        // change again.
        setQuietly(enableInsert_, 0);
        openSettings();
        return true;
    case kSelectedTag:
        return true;
    case kMonitorTag:
    case kRecordEnableTag:
        changed(1);
        return true;
    case kChannelTag:
        if (track_)
            track_->setMidiChannel(channel_->getValue());
        changed(1);
        return true;
    case kInputTag:
    case kOutputTag:
        setPortOf(tag, value);
        changed(1);
        return true;
    case kClipTag:
        // A click on the clip lamp resets it together with both meter values, quietly, so this
        // case is not entered again.
        setQuietly(peak_, 0);
        setQuietly(clip_, 0);
        setQuietly(meterMax_, 0);
        return true;
    case kInsertsBypassTag:
        if (!insertsBypassed_) {
            insertsBypassed_ = true;
            // Sent while the inserts are still wired in, since after the rebuild a message from
            // the first splitter could not reach them along the chain.
            FMessage deactivate("Deactivate");
            if (splitter1_)
                splitter1_->handleMessage(&deactivate);
            rebuildChain();
        } else {
            insertsBypassed_ = false;
            rebuildChain();
            // The other way round from the bypass: the inserts have to be back in the path before
            // the message is sent down it.
            FMessage relocate("Relocate");
            if (splitter1_)
                splitter1_->handleMessage(&relocate);
        }
        storedEdited();
        return true;
    case kSendsBypassTag:
        sendsBypassed_ = isOn(sendsBypass_);
        rebuildChain();
        storedEdited();
        return true;
    case kTrackParamsBypassTag:
        // The bypass is the opposite of slot 0's switch, so both the value shown and the flag the
        // chain reads get the inverted state.
        setQuietly(insertOnValue_[0], isOn(tparamsBypass_) ? 0 : 1);
        insertOn_[0] = !isOn(tparamsBypass_);
        storedEdited();
        return true;
    case kInsertActiveTag:
    case kSendActiveTag:
        recomputeIndicators();
        return true;
    default:
        break;
    }
    if (tag >= kSendTypeTag && tag < kSendTypeTag + kSends) {
        chooseEffect(false, tag - kSendTypeTag);
        return true;
    }
    if (tag >= kInsertTypeTag && tag < kInsertTypeTag + kInsertSlots) {
        chooseEffect(true, tag - kInsertTypeTag);
        return true;
    }
    if ((tag >= kSendOnTag && tag < kSendOnTag + kSends) || (tag >= kInsertOnTag && tag < kInsertOnTag + kInsertSlots)) {
        // Telling the two ranges apart by one comparison needs the send range to lie completely
        // below kInsertOnTag.
        const bool send = tag < kInsertOnTag;
        const int32_t slot = send ? tag - kSendOnTag : tag - kInsertOnTag;
        PMidiEffectBase* effect = send ? getSend(slot) : getInsert(slot);
        const bool on = value->getValue() > 0;
        if (on && effect) {
            // Stop comes before start, so a node that is already running goes through a full
            // restart when it is switched on.
            effect->stop();
            effect->start();
        }
        if (send) {
            // A switched send also has the chain rebuilt. For an insert the flag alone is enough,
            // because processesInsert reads it for the events that pass.
            sendOn_[size_t(slot)] = on;
            rebuildChain();
        } else {
            insertOn_[size_t(slot)] = on;
        }
        recomputeIndicators();
        storedEdited();
        return true;
    }
    if (tag >= kSendOutTag && tag < kSendOutTag + kSends) {
        const int32_t index = tag - kSendOutTag;
        PMidiEffectBase* send = getSend(index);
        PPortValue* ports = portValueOf(value);
        PPort* port = ports ? ports->getSelectedPort() : nullptr;
        if (send) {
            // A send plays to one port at most, so the old connection is cut before the new one is
            // made. Without a selected port the send stays unconnected.
            send->getEffectOutput()->disconnectAll();
            if (port)
                send->getEffectOutput()->connect(port);
        }
        if (ports)
            ports->synchronize();
        storedEdited();
        return true;
    }
    if (tag >= kSendPreTag && tag < kSendPreTag + kSends) {
        const int32_t index = tag - kSendPreTag;
        // The value is brought to 0 or 1 before rebuildChain reads it through isSendPre to choose
        // where the send is tapped.
        setQuietly(sendPre_[size_t(index)], value->getValue() > 0 ? 1 : 0);
        if (PMidiEffectBase* send = getSend(index)) {
            send->stop();
            send->start();
        }
        rebuildChain();
        storedEdited();
        return true;
    }
    if (tag >= kSendEditTag && tag < kSendEditTag + kSends) {
        switchEditor(false, tag - kSendEditTag, isOn(*value));
        return true;
    }
    if (tag >= kInsertEditTag && tag < kInsertEditTag + kInsertSlots) {
        switchEditor(true, tag - kInsertEditTag, isOn(*value));
        return true;
    }
    return true;
}

void PMidiChannel::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == static_cast<CmObject*>(track_)) {
        // Hint 2 ends the tie to the track: the pointer is cleared, and the null tests elsewhere
        // take over from then on.
        if (hint == 2) {
            track_->removeDependent(this);
            track_ = nullptr;
            return;
        }
        // The track has the final say on these states. They are copied quietly, because otherwise
        // each would come back to it as an edit.
        setQuietly(solo_, track_->isSolo());
        setQuietly(mute_, track_->isMute());
        setQuietly(*channel_, track_->getMidiChannel());
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    if (value == &edit_) {
        if (isOn(edit_)) {
            // Works as a push button: it is set back first, so opening the settings again takes
            // just another click.
            setQuietly(edit_, 0);
            openSettings();
        }
        return;
    }
    if (value == &getSelectionValue()) {
        if (isOn(*value)) {
            if (PDevice* device = getDevice(); device && device->isA("PMixerDevice"))
                static_cast<PMixerDevice*>(device)->selectChannel(this);
        }
        if (getGroup())
            applyToGroup(value, false, nullptr, -1.0);
        return;
    }
    if (value->getTag() == kReadEnableTag || value->getTag() == kWriteEnableTag) {
        PMixerChannel::update(sender, hint);
        return;
    }
    // Everything else goes through the base class's automation path, with -1.0 as the time for
    // now.
    automateValue(value, -1.0);
}

bool PMidiChannel::getParameter(int32_t tag, double& value) const
{
    const auto found = tagged_.find(tag);
    if (found == tagged_.end())
        return false;
    value = found->second;
    return true;
}

void PMidiChannel::tellParameter(const char* name, double value)
{
    // A null name is kept under the empty one. Below, volume goes out as it is, while pan is kept
    // around 0 and shifted by 63: 0 is sent as 63 and 64 as 127.
    named_[name ? name : ""] = value;
    if (!name)
        return;
    // After a controller reset the channel's own volume and pan are sent again.
    if (std::strcmp(name, "volume") == 0 && volume_.getValue() != kVolumeOff)
        sendController(kVolumeTag, volume_.getValue(), -1.0, false);
    else if (std::strcmp(name, "pan") == 0 && pan_.getValue() != kPanOff)
        sendController(kPanTag, pan_.getValue() + 63, -1.0, false);
}

bool PMidiChannel::getParameter(const char* name, double& value) const
{
    const auto found = named_.find(name ? name : "");
    if (found == named_.end())
        return false;
    value = found->second;
    return true;
}

// ---- Skin client and views

UValue* PMidiChannel::numberedSlotValue(const char* name)
{
    // Inserts by their slot (1-5: slot 0 is the track's own), sends by their position + 1.
    struct Numbered {
        const char* prefix;
        bool send;
    };
    static const Numbered numbered[] = {{"insertOn", false}, {"insertEdit", false}, {"sendOn", true},
                                        {"sendOut", true},   {"sendPre", true},     {"sendChannel", true},
                                        {"sendEdit", true}};
    for (const Numbered& entry : numbered) {
        const size_t length = std::strlen(entry.prefix);
        // The prefix must be followed by exactly one character. The test for an early end comes
        // first, so the character after it is read only when it is part of the string.
        if (std::strncmp(name, entry.prefix, length) != 0 || name[length] == 0 || name[length + 1] != 0)
            continue;
        const int32_t digit = name[length] - '0';
        // A character that is no digit also falls outside the range and gives null, as does slot 0
        // for an insert.
        if (entry.send ? (digit < 1 || digit > kSends) : (digit < 1 || digit >= kInsertSlots))
            return nullptr;
        // Send names count from 1 and the array from 0, so sendOut2 means index 1. Insert names
        // use the slot number itself.
        const auto n = size_t(entry.send ? digit - 1 : digit);
        if (!entry.send)
            return entry.prefix[6] == 'O' ? &insertOnValue_[n] : &insertEdit_[n];
        // One letter is enough to tell the names apart. sendOut and sendOn share the O at position
        // 4, so the next letter decides between them.
        switch (entry.prefix[4]) {
        case 'O':
            return entry.prefix[5] == 'u' ? static_cast<UValue*>(sendOut_[n]) : &sendOnValue_[n];
        case 'P':
            return &sendPre_[n];
        case 'C':
            return sendChannel_[n];
        default:
            return &sendEdit_[n];
        }
    }
    return nullptr;
}

UValue* PMidiChannel::getValue(const char* name)
{
    if (!name)
        return nullptr;
    // The order of the searches matters: the meter belongs to the track, then come names with a
    // digit, then plain slot names, and only what is left goes to the parameter names.
    if (std::strcmp(name, "meter") == 0)
        return track_ ? &track_->getActivityValue() : nullptr;
    if (UValue* numbered = numberedSlotValue(name))
        return numbered;
    struct SlotName {
        const char* name;
        bool send;
    };
    static const SlotName slotNames[] = {{"sendOut", true},  {"sendChannel", true}, {"sendEdit", true},
                                         {"sendOn", true},   {"send", true},        {"sendPre", true},
                                         {"insert", false},  {"insertOn", false},   {"insertEdit", false}};
    for (const SlotName& entry : slotNames) {
        if (std::strcmp(name, entry.name) != 0)
            continue;
        // createSlotView sets the current slot, so a plain name such as sendPre means the slot
        // whose view was asked for last.
        const int32_t slot = currentSlot_;
        if (slot < 0 || slot >= (entry.send ? kSends : kInsertSlots))
            return nullptr;
        const auto n = size_t(slot);
        if (entry.send) {
            // The name send ends at position 4, so it takes the default branch and gives the
            // effect list.
            switch (name[4]) {
            case 'O':
                return name[5] == 'u' ? static_cast<UValue*>(sendOut_[n]) : &sendOnValue_[n];
            case 'C':
                return sendChannel_[n];
            case 'E':
                return &sendEdit_[n];
            case 'P':
                return &sendPre_[n];
            default:
                return sendType_[n];
            }
        }
        if (name[6] == 0)
            return insertType_[n];
        return name[6] == 'O' ? &insertOnValue_[n] : &insertEdit_[n];
    }
    return getParameterTag(name);
}

int32_t PMidiChannel::getSlotCount(int32_t kind) { return kind == kInsertList ? kInsertSlots - 1 : kSends; }

bool PMidiChannel::isSlotEmpty(int32_t row, int32_t kind)
{
    if (row < 0 || row >= getSlotCount(kind))
        return true;
    // Row 0 of the insert list is slot 1; send rows and indices are the same.
    PMidiEffectBase* node = kind == kInsertList ? getInsert(row + 1) : getSend(row);
    return !node || node->isPlaceholder();
}

UView* PMidiChannel::createSlotView(int32_t row, int32_t kind)
{
    // Set before the maker runs, because a view being built looks up its values through getValue,
    // which goes by this slot.
    currentSlot_ = kind == kInsertList ? row + 1 : row;
    return viewMakers().createSlotView ? viewMakers().createSlotView(*this, row, kind) : nullptr;
}

void PMidiChannel::postSlotUpdate(int32_t kind, int32_t row)
{
    FMessenger* messenger = FMessenger::getMessenger();
    if (!messenger)
        return;
    for (const auto& [view, viewKind] : slotViews_) {
        if (viewKind != kind)
            continue;
        // Each view gets a message of its own, since the messenger takes over the reference of
        // each one posted.
        auto* message = new FMessage("Update Slot");
        message->setInt("Index", row);
        messenger->post(view, message); // the messenger takes the reference
    }
}

void PMidiChannel::addSlotView(CmObject* view, int32_t kind)
{
    // A view is listed once. Adding it again, even with another kind, changes nothing.
    if (view && std::none_of(slotViews_.begin(), slotViews_.end(), [view](const auto& entry) { return entry.first == view; }))
        slotViews_.emplace_back(view, kind);
}

void PMidiChannel::removeSlotView(CmObject* view)
{
    std::erase_if(slotViews_, [view](const auto& entry) { return entry.first == view; });
}

UView* PMidiChannel::createView(int32_t kind)
{
    return viewMakers().createView ? viewMakers().createView(*this, kind) : nullptr;
}

UView* PMidiChannel::createCustomView(UIElement* element, UIDescription* description)
{
    return viewMakers().createCustomView ? viewMakers().createCustomView(*this, element, description) : nullptr;
}

UValue* PMidiChannel::createChoiceValue(int32_t kind)
{
    static UTranslatedString narrow{"Narrow"};
    static UTranslatedString wide{"Wide"};
    static UTranslatedString inserts{"Inserts"};
    static UTranslatedString sends{"Sends"};
    // Kind 0 offers the two widths, kind 1 the two lists as well; any other kind gives null.
    if (kind != 0 && kind != 1)
        return nullptr;
    auto* value = new UStringListValue;
    value->appendString(narrow.getText());
    value->appendString(wide.getText());
    if (kind == 1) {
        value->appendString(inserts.getText());
        value->appendString(sends.getText());
    }
    return value;
}

// ---- Storage

const FClassFilter& PMidiChannel::storedClasses()
{
    static const FClassAllowList allowed{"PMidiChannel", "PMidiEffectBase", "TrackParaEffect", "PEventReader",
                                         "PDuplicator", "PExtendedDuplicator", "PUnitEndPoint", "ThruFilter",
                                         "PMidiEffect", "PTestEffect", "ReGroover", "DensityProcessor",
                                         "MidiEnveloper", "MidiCompressor", "GenericCCPlug",
                                         "PMidiEffectPlugin", "FAttributes"};
    return allowed;
}

PMidiChannel::StoredMasks PMidiChannel::storedMasks() const
{
    StoredMasks masks;
    // Bit i stands for slot i, so inserts 0 and 2 switched on make 1 + 4 = 5.
    for (int32_t i = 0; i < kSends; ++i) {
        masks.sendOn |= sendOn_[size_t(i)] ? (1 << i) : 0;
        masks.sendPre |= isSendPre(i) ? (1 << i) : 0;
    }
    for (int32_t s = 0; s < kInsertSlots; ++s)
        masks.insertOn |= insertOn_[size_t(s)] ? (1 << s) : 0;
    return masks;
}

void PMidiChannel::applyMasks(const StoredMasks& masks, int32_t storedSends)
{
    for (int32_t i = 0; i < kSends; ++i) {
        const auto n = size_t(i);
        // Sends the stored form did not have are switched off, whatever their bits say. The flags
        // the chain reads and the values shown are set together, the values quietly.
        sendOn_[n] = i < storedSends && (masks.sendOn & (1 << i)) != 0;
        setQuietly(sendOnValue_[n], sendOn_[n] ? 1 : 0);
        setQuietly(sendPre_[n], i < storedSends && (masks.sendPre & (1 << i)) != 0 ? 1 : 0);
    }
    for (int32_t s = 0; s < kInsertSlots; ++s) {
        insertOn_[size_t(s)] = (masks.insertOn & (1 << s)) != 0;
        setQuietly(insertOnValue_[size_t(s)], insertOn_[size_t(s)] ? 1 : 0);
    }
}

bool PMidiChannel::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !PMixerChannel::write(archive))
        return false;
    const StoredMasks masks = storedMasks();
    // read takes the fields back in exactly this order, so a change here needs the same change
    // there. The chained tests stop the writing at the first failure.
    bool ok = stream->writeInt32(kSends) && stream->writeInt32(masks.sendOn) && stream->writeInt32(masks.sendPre) &&
              stream->writeBool(insertsBypassed_) && stream->writeBool(sendsBypassed_) &&
              archive.writeObject(splitter1_, true) && archive.writeObject(splitter2_, true) &&
              stream->writeInt32(kInsertSlots);
    // A slot that holds an effect of a class the program does not know keeps its record.
    for (int32_t s = 0; s < kInsertSlots; ++s) {
        CmObject* unknown = unknownInserts_[size_t(s)].record.get();
        ok = ok && archive.writeObject(unknown ? unknown : inserts_[size_t(s)], true);
    }
    ok = ok && stream->writeInt32(masks.insertOn);
    for (int32_t i = 0; i < kSends; ++i) {
        CmObject* unknown = unknownSends_[size_t(i)].record.get();
        ok = ok && archive.writeObject(unknown ? unknown : sends_[size_t(i)], true);
    }
    InputTransformer empty;
    // The transformer's record is written even when the channel has none, because read expects it
    // at this place.
    ok = ok && (inputTransformer_ ? inputTransformer_->write(archive) : empty.write(archive));
    // Off is -1 in the program but has its own number in the stored form; read turns it back.
    const int32_t volume = volume_.getValue() == -1 ? kStoredOff : volume_.getValue();
    const int32_t pan = pan_.getValue() == -1 ? kStoredOff : pan_.getValue();
    ok = ok && stream->writeInt32(volume) && stream->writeInt32(pan);
    for (PMidiChannelValue* channel : sendChannel_)
        ok = ok && stream->writeInt32(channel->getValue());
    return ok && archive.getError() == kArchiveNoError;
}

namespace {
// An effect object of the stream: a node, or none for a missing or failed one (released).
// One of a class the program does not know gives its class and, where the archive kept
// it, its whole record.
PMidiEffectBase* readEffect(FArchive& archive, bool& damaged, std::string* unknownClass = nullptr,
                            FReleasedPtr<CmObject>* unknownRecord = nullptr)
{
    auto* binary = dynamic_cast<FBinaryArchive*>(&archive);
    // Clears what an earlier object left behind, so a class name or record taken further down
    // belongs to this object.
    archive.takeSkippedClass();
    FReleasedPtr<CmObject> stale(binary ? binary->takeSkippedRecord() : nullptr);
    CmObject* object = archive.readObject("PMidiEffectBase", true);
    // An effect of a class this file may not hold is never made, but the track stands
    // without it: it is kept as one of a class the program does not know.
    if (!object && unknownClass && binary && binary->refusedLastRecord())
        archive.setError(kArchiveNoError);
    if (!object) {
        if (unknownClass)
            *unknownClass = archive.takeSkippedClass();
        if (unknownRecord && binary)
            unknownRecord->reset(binary->takeSkippedRecord());
        // Only the first failure is kept as the reason; damaged then stays true, and the loops in
        // read stop at it.
        if (archive.getError() != kArchiveNoError && !damaged) {
            // The track list passes over a track that fails, and the track would go with
            // its parts and events: the whole document is refused instead, saying why.
            archive.keepFailure();
            archive_support::markDamaged(archive);
        }
        damaged = damaged || archive.getError() != kArchiveNoError;
        return nullptr;
    }
    // An object that turns out not to be an effect is released here and gives null, without
    // counting as damage.
    PMidiEffectBase* effect = PMidiEffectBase::fromObject(object);
    if (!effect)
        object->release();
    return effect;
}

void releaseEffect(PMidiEffectBase* effect)
{
    if (effect)
        effect->release();
}
} // namespace

bool PMidiChannel::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !PMixerChannel::read(archive))
        return false;
    // The track's stored version decides below whether the sends' channels follow at the end of
    // the record.
    const int32_t trackVersion = archive.getStoredClassVersion("MMidiTrack");
    int32_t sends = 0;
    int32_t sendOnMask = 0;
    int32_t sendPreMask = 0;
    bool insertsBypassed = false;
    bool sendsBypassed = false;
    if (!stream->readInt32(sends) || sends < 0 || !stream->readInt32(sendOnMask) || !stream->readInt32(sendPreMask) ||
        !stream->readBool(insertsBypassed) || !stream->readBool(sendsBypassed))
        return false;
    bool damaged = false;
    auto replaceNode = [](PMidiEffectBase*& slot, PMidiEffectBase* node) {
        // dropNode would release the very node that is to be put back, so the same node is left
        // alone.
        if (slot == node)
            return;
        dropNode(slot);
        slot = node;
    };
    PMidiEffectBase* first = readEffect(archive, damaged);
    PMidiEffectBase* second = damaged ? nullptr : readEffect(archive, damaged);
    // When no splitter could be read, the present one stays, and makeSplitters creates one if
    // there is none.
    if (first)
        replaceNode(splitter1_, first);
    if (second)
        replaceNode(splitter2_, second);
    int32_t inserts = 0;
    if (damaged || !stream->readInt32(inserts) || inserts < 0)
        return false;
    // Each stored object takes at least a few bytes: a count past what is left is damage.
    if (!countFits(archive, inserts, 1))
        return false;
    for (int32_t s = 0; s < inserts && !damaged; ++s) {
        UnknownEffect unknown;
        PMidiEffectBase* effect = readEffect(archive, damaged, &unknown.className, &unknown.record);
        // The object has to be read even when its slot does not exist, because the next field
        // begins after it.
        if (s >= kInsertSlots) {
            releaseEffect(effect); // a seventh and later insert is dropped
            continue;
        }
        // Moved in for known effects too, where it is empty and so clears what the slot held
        // before.
        unknownInserts_[size_t(s)] = std::move(unknown);
        replaceNode(inserts_[size_t(s)], effect ? effect : makePlaceholder(true, s));
    }
    int32_t insertOnMask = 0;
    if (damaged || !stream->readInt32(insertOnMask))
        return false;
    if (!countFits(archive, sends, 1))
        return false;
    for (int32_t i = 0; i < sends && !damaged; ++i) {
        UnknownEffect unknown;
        PMidiEffectBase* effect = readEffect(archive, damaged, &unknown.className, &unknown.record);
        if (i >= kSends) {
            releaseEffect(effect);
            continue;
        }
        unknownSends_[size_t(i)] = std::move(unknown);
        replaceNode(sends_[size_t(i)], effect ? effect : makePlaceholder(false, i));
    }
    if (damaged)
        return false;
    if (!inputTransformer_)
        inputTransformer_ = new InputTransformer;
    int32_t volume = 0;
    int32_t pan = 0;
    if (!inputTransformer_->read(archive) || !stream->readInt32(volume) || !stream->readInt32(pan))
        return false;
    if (trackVersion > 3) {
        // Here each entry is known to take 4 bytes, so the count can be tested against what the
        // sends' channels really need.
        if (!countFits(archive, sends, 4))
            return false;
        for (int32_t i = 0; i < sends; ++i) {
            int32_t channel = 0;
            if (!stream->readInt32(channel))
                return false;
            // Channels of sends this program has no place for are read and passed over, and the
            // others are brought into -1 to 15.
            if (i < kSends)
                sendChannel_[size_t(i)]->setValue(std::clamp(channel, -1, 15));
        }
    }
    // These switches wait until the whole record has been read, so a read that ends early leaves
    // them as they were.
    insertsBypassed_ = insertsBypassed;
    sendsBypassed_ = sendsBypassed;
    applyMasks({sendOnMask, sendPreMask, insertOnMask}, sends);
    // The off number is tested before the clamp, which would otherwise make it a real volume or
    // pan.
    setQuietly(volume_, volume == kStoredOff ? -1 : std::clamp(volume, -1, 127));
    setQuietly(pan_, pan == kStoredOff ? -1 : std::clamp(pan, -64, 64));
    afterLoading();
    return archive.getError() == kArchiveNoError;
}

void PMidiChannel::afterLoading()
{
    // Creates splitters that were not loaded, binds those that were, and puts the gate in front of
    // the first one. Binding tells each node its slot, so it is done for loaded nodes and new
    // placeholders alike.
    makeSplitters();
    for (int32_t s = 0; s < kInsertSlots; ++s) {
        if (!inserts_[size_t(s)])
            inserts_[size_t(s)] = s == 0 ? new TrackParaEffect(TrackParaEffect::kName, this, 0, true, false) : makePlaceholder(true, s);
        bindEffect(inserts_[size_t(s)], s, true, false);
    }
    for (int32_t i = 0; i < kSends; ++i) {
        if (!sends_[size_t(i)])
            sends_[size_t(i)] = makePlaceholder(false, i);
        bindEffect(sends_[size_t(i)], i, false, true);
    }
    recomputeIndicators();
    // These values only mirror state held elsewhere, so they are worked out again after loading
    // and not taken from the stored form.
    setQuietly(tparamsBypass_, insertOn_[0] ? 0 : 1);
    TrackParaEffect* trackPara = getTrackParaEffect();
    setQuietly(tparamsActive_, trackPara && trackPara->isActive() ? 1 : 0);
    setQuietly(insertsBypass_, insertsBypassed_ ? 1 : 0);
    setQuietly(sendsBypass_, sendsBypassed_ ? 1 : 0);
    insertsBypass_.setOwner(this, kInsertsBypassTag);
    sendsBypass_.setOwner(this, kSendsBypassTag);
    // Needs each slot filled and the bypass flags and pre switches set, so it follows the steps
    // that do this.
    rebuildChain();
    // The second splitter may be another node than before, and the output shown has to belong to
    // its port.
    retarget(*output_, getChannelOutput(), 0);
    output_->setOwner(this, kOutputTag);
    loaded_ = true;
}

bool PMidiChannel::saveAttributes(FAttributes& attributes)
{
    if (!PMixerChannel::saveAttributes(attributes))
        return false;
    // The node's children are the effects, kept below under their own keys.
    FAttributes::removeNamed(attributes.getMembers(), "Children");
    const StoredMasks masks = storedMasks();
    attributes.setInt("SendOnOffMask", masks.sendOn);
    attributes.setInt("SendPreMask", masks.sendPre);
    attributes.setInt("Bypass Inserts", insertsBypassed_ ? 1 : 0);
    attributes.setInt("Bypass Sends", sendsBypassed_ ? 1 : 0);
    attributes.storeMember("Volume", &volume_);
    attributes.storeMember("Pan", &pan_);
    if (splitter1_)
        attributes.setObject("Splitter1", splitter1_);
    if (splitter2_)
        attributes.setObject("Splitter2", splitter2_);
    // Added in slot order with the placeholders included, so with filled slots the place in the
    // list is the slot number that loadAttributes gives back.
    for (PMidiEffectBase* insert : inserts_)
        if (insert)
            attributes.appendObject("Midi Inserts", insert);
    attributes.setInt("InsertOnOffMask", masks.insertOn);
    for (PMidiEffectBase* send : sends_)
        if (send)
            attributes.appendObject("Midi Sends", send);
    // Every send's channel, in send order (the single key keeps only the last one).
    for (PMidiChannelValue* channel : sendChannel_) {
        attributes.setInt("Midi Send Channel", channel->getValue());
        attributes.appendInt("Midi Send Channels", channel->getValue());
    }
    return true;
}

bool PMidiChannel::loadAttributes(FAttributes& attributes)
{
    if (!PMixerChannel::loadAttributes(attributes))
        return false;
    int32_t sendOnMask = 0;
    int32_t sendPreMask = 0;
    // Starts with bit 0 set: without a stored mask the track parameters are on and the other
    // inserts off.
    int32_t insertOnMask = 1;
    int32_t bypass = 0;
    attributes.getInt32("SendOnOffMask", sendOnMask);
    attributes.getInt32("SendPreMask", sendPreMask);
    // Without the key the present state stays. bypass is shared by both tests, so it is used only
    // when its own key was found.
    if (attributes.getInt32("Bypass Inserts", bypass))
        insertsBypassed_ = bypass != 0;
    if (attributes.getInt32("Bypass Sends", bypass))
        sendsBypassed_ = bypass != 0;
    attributes.restoreMember("Volume", &volume_);
    attributes.restoreMember("Pan", &pan_);
    // A node that another live channel runs (a tree kept in memory) is not taken from it:
    // this channel gets a node of its own of the same class and name.
    auto own = [this](PMidiEffectBase* effect) -> PMidiEffectBase* {
        // A node without a host, or one this channel already runs, can be used as it is.
        if (!effect->getHost() || effect->getHost() == static_cast<PMidiEffectHost*>(this))
            return effect;
        PMidiEffectBase* fresh = PMidiEffectBase::fromObject(effect->getClassInfo()->createInstance());
        if (fresh)
            fresh->setName(effect->getName().text());
        // The caller's reference to the other channel's node is given back, since the new node
        // takes its place.
        effect->release();
        return fresh;
    };
    auto take = [&own](CmObject* object) -> PMidiEffectBase* {
        PMidiEffectBase* effect = PMidiEffectBase::fromObject(object);
        if (!effect)
            return nullptr;
        // The attributes keep their own reference, so the channel needs one that dropNode can
        // release later.
        effect->retain();
        return own(effect);
    };
    // A list's objects: the linked-list form hands over its references, the object list
    // lends them. At most `limit` are taken; the others are let go.
    auto takeList = [&attributes, &own](const char* name, int32_t limit, auto&& store) {
        CmObject* member = attributes.getObject(name);
        // Tells the two forms apart: with a linked list the reference is already ours, otherwise
        // one is added, so each node stored below is counted the same way.
        const bool handsOver = member && member->isA("CmLinkedList");
        attributes.rewind(name);
        int32_t index = 0;
        while (CmObject* object = attributes.getNextObject(name, "PMidiEffectBase")) {
            PMidiEffectBase* effect = PMidiEffectBase::fromObject(object);
            if (effect && !handsOver)
                effect->retain();
            if (!effect) {
                if (handsOver)
                    object->release();
                continue;
            }
            effect = own(effect);
            if (effect && index < limit)
                store(index, effect);
            else if (effect)
                effect->release();
            // An effect that could not be made again still uses up its index, so those after it
            // keep their slots. Objects that are not effects do not count.
            ++index;
        }
    };
    auto put = [](PMidiEffectBase*& slot, PMidiEffectBase* node) {
        if (slot == node)
            return;
        dropNode(slot);
        slot = node;
    };
    if (PMidiEffectBase* first = take(attributes.getObject("Splitter1", "PMidiEffectBase")))
        put(splitter1_, first);
    if (PMidiEffectBase* second = take(attributes.getObject("Splitter2", "PMidiEffectBase")))
        put(splitter2_, second);
    takeList("Midi Inserts", kInsertSlots, [&](int32_t s, PMidiEffectBase* effect) { put(inserts_[size_t(s)], effect); });
    attributes.getInt32("InsertOnOffMask", insertOnMask);
    takeList("Midi Sends", kSends, [&](int32_t i, PMidiEffectBase* effect) { put(sends_[size_t(i)], effect); });
    // Every send's own channel from the list; an older tree has only the single key.
    int32_t single = 0;
    const bool hasSingle = attributes.getInt32("Midi Send Channel", single);
    attributes.rewind("Midi Send Channels");
    bool listed = false;
    for (int32_t i = 0; i < kSends; ++i) {
        int64_t channel = 0;
        // Once the list has given one channel, the single key is no longer used: sends beyond the
        // end of the list keep what they had.
        if (attributes.getNextInt("Midi Send Channels", channel)) {
            listed = true;
            sendChannel_[size_t(i)]->setValue(int32_t(std::clamp<int64_t>(channel, -1, 15)));
        } else if (!listed && hasSingle) {
            sendChannel_[size_t(i)]->setValue(std::clamp(single, -1, 15));
        }
    }
    // The switches are set before afterLoading, which reads the pre switches and slot 0's state
    // when it wires the chain and refreshes the indicators.
    applyMasks({sendOnMask, sendPreMask, insertOnMask}, kSends);
    afterLoading();
    return true;
}

void registerMidiChannelClasses()
{
    // A channel made through this record uses the default constructor, so it has no track until
    // setTrack is called.
    registerClass<PMidiChannel>(PMixerChannel::classRecord(), &createDefaultInstance<PMidiChannel>, 0);
}

} // namespace lumetra
