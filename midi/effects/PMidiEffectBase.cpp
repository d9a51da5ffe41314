/*
 * Carries events through a chain of MIDI effects and stores the effects' settings and ports. A
 * MIDI event enters at PEventReader, goes to its effect's handleMidiEvent, and after the merge and
 * bypass checks and the effect's own processing leaves through PDuplicator, which lends it to a
 * lone input or gives several inputs a copy each. Copies come from a PEventStore filled when ports
 * are connected, so that delivering plain events need not allocate. PExtendedDuplicator adds a
 * named route that a send registers with the studio. PMidiEffectBase ties these together: bind
 * sets slot and kind and makes the ports, activate and start come after, and read or
 * loadAttributes adopt stored ports before missing ones are made.
 */
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "midi/effects/PMidiMergeTarget.h"

#include "devices/core/PDeviceAutomation.h"
#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GModel.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace lumetra {

namespace {
// A null text matches no name; the second argument must not be null, as it goes straight to
// strcmp.
bool isNamed(const char* text, const char* name) { return text && std::strcmp(text, name) == 0; }

// Menu name, class name (main thread only).
std::vector<std::pair<std::string, std::string>>& offeredByClass()
{
    // Built at the first call, so code that offers effects during static initialisation finds it
    // ready. Nothing locks it.
    static std::vector<std::pair<std::string, std::string>> offered;
    return offered;
}

int32_t getOfferedIndex(const char* menuName)
{
    // A linear search by exact text that gives -1 for an unknown name; offerByClass relies on that
    // to refuse a second offer.
    const auto& offered = offeredByClass();
    for (size_t i = 0; i < offered.size(); ++i)
        if (offered[i].first == menuName)
            return int32_t(i);
    return -1;
}

// Names from archives and attributes are bounded before anything uses them.
void bound(CmStr& text, int32_t limit)
{
    // Shorter text stays as it is; the cut drops the tail.
    if (text.length() > limit)
        text.setLength(limit);
}

// A stored count of records the bytes left cannot hold (two bytes each at least) is damage.
bool fitsInArchive(FArchive& archive, int32_t count)
{
    // The product is taken in 64 bits, since a damaged count of 2,000,000,000 would overflow 32
    // bits when doubled. With 10 bytes left a count of 5 passes and 6 does not.
    return count >= 0 && int64_t(count) * 2 <= settings_support::bytesLeft(archive);
}

// A chain port's record: the port's own form with no connections. Stored connections (older
// records) are read over: restored by name they would wire one channel's effects to
// another's of the same name.
bool writeChainPort(PPort& port, FArchive& archive)
{
    // The record is the model form, the flags, then a connection count of zero, in the order
    // readChainPort expects. The registered flag is masked out because it describes the live port,
    // not the stored one.
    FByteStream* stream = archive.getStream();
    return stream && port.GModel::write(archive) && stream->writeInt32(port.getFlags() & ~PPort::kRegistered) &&
           stream->writeInt32(0) && archive.getError() == kArchiveNoError;
}

bool readChainPort(PPort& port, FArchive& archive)
{
    // Gives false on a short or damaged record; the port may by then have taken its model form,
    // but its flags are still untouched.
    FByteStream* stream = archive.getStream();
    int32_t flags = 0;
    int32_t count = 0;
    // A stored connection is two strings, counted as 8 bytes at least: with 100 bytes left, 12
    // connections pass (96) and 13 fail (104). The check keeps a damaged count from driving the
    // loop below.
    if (!stream || !port.GModel::read(archive) || !stream->readInt32(flags) || !stream->readInt32(count) ||
        count < 0 || int64_t(count) * 8 > settings_support::bytesLeft(archive))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        // Read only to move the stream past them; whatever follows the port's record is found by
        // position.
        CmStr portName;
        CmStr deviceName;
        if (!archive.readString(portName) || !archive.readString(deviceName))
            return false;
    }
    // The live port keeps its own registered bit and takes every other flag from the record.
    port.setFlags((port.getFlags() & PPort::kRegistered) | (flags & ~PPort::kRegistered));
    return archive.getError() == kArchiveNoError;
}

// Component factory for the empty slot. The result has no host and is neither insert nor send
// until bind gives it a place.
CmObject* makeNoEffect(CmObject*)
{
    return new PMidiEffectBase(PMidiEffectBase::kNoEffect, nullptr, 0, false, false);
}

// The "Channel" of a message, put back however the forwarding ends.
class ChannelOverride {
public:
    // Reads the old value before writing the new one; a null message makes the whole object do
    // nothing.
    ChannelOverride(FMessage* message, int32_t channel) : message_(message)
    {
        if (!message_)
            return;
        int64_t saved = 0;
        // Whether the attribute existed is kept apart from its value, since a stored 0 and a
        // missing attribute must be put back differently.
        had_ = message_->getAttributes().getInt64(FMessage::hashName("Channel"), saved);
        saved_ = int32_t(saved);
        message_->setInt("Channel", channel);
    }
    // Runs at the end of the scope, so the message is as it was before the next receiver sees it.
    // An attribute that was not there is removed, not set to 0.
    ~ChannelOverride()
    {
        if (!message_)
            return;
        if (had_)
            message_->setInt("Channel", saved_);
        else
            message_->removeAttribute("Channel");
    }
    // A copy would restore the message a second time, so copying is ruled out.
    ChannelOverride(const ChannelOverride&) = delete;
    ChannelOverride& operator=(const ChannelOverride&) = delete;

private:
    // Borrowed, without a reference: the message must outlive this object.
    FMessage* message_;
    bool had_ = false;
    int32_t saved_ = 0;
};
} // namespace

// ---- PEventReader

PEventReader::PEventReader(PMidiEffectBase* owner, const char* name)
    : PMidiInput(owner, name, owner), owner_(owner)
{
}

// Sorts what arrives: MIDI events to the handler, parameter events to the owner or onward, the
// rest to the base class. The answer 1 means the event was dealt with.
intptr_t PEventReader::receiveEvent(CmObject* event)
{
    // MIDI events first: the one type test the chain's hot path makes at each node.
    if (auto* midi = PMidiEvent::cast(event)) {
        // Without a handler the event is dropped yet still answered with 1. bind and adoptPorts
        // set the effect as handler for this reason.
        if (PMidiInputHandler* handler = getHandler())
            handler->handleMidiEvent(getInputIndex(), midi);
        return 1;
    }
    if (auto* parameter = dynamic_cast<PParamEvent*>(event)) {
        // Parameter events for later devices travel down the chain.
        if (!owner_)
            return 1;
        // An event whose source is this effect goes straight to processEvent, past the merge and
        // bypass checks of handleMidiEvent. Others skip the effect and leave by its output for the
        // next one.
        if (parameter->getSource() == owner_)
            owner_->processEvent(parameter);
        else
            owner_->getEffectOutput()->sendEvent(parameter);
        return 1;
    }
    return PMidiInput::receiveEvent(event);
}

// The effect's handleMessage forwards from its output, so a message walks the chain from input to
// input in the same way as events.
bool PEventReader::handleMessage(FMessage* message) { return owner_ ? owner_->handleMessage(message) : false; }

bool PEventReader::write(FArchive& archive) { return writeChainPort(*this, archive); }

bool PEventReader::read(FArchive& archive) { return readChainPort(*this, archive); }

// ---- PEventStore

namespace {
// Resets what the kinds of event have in common. Status, data bytes and parameter fields keep the
// values of the last use, so whoever takes an event must set them.
void clearEvent(PEvent& event)
{
    event.setTime(-1.0);
    event.setLength(0.0);
    event.setOffset(0.0);
    event.setFlags(0);
    event.setOrigin(nullptr);
    event.setChase(0);
    event.setCounter(0);
}
} // namespace

// Makes all events up front and holds one reference to each; an event is free while that is the
// only one. A system exclusive store has room for at least 2 bytes, the start and end marks, and
// other kinds get 0.
PEventStore::PEventStore(Kind kind, int32_t count, int32_t sysexBytes)
    : events_(new PEvent*[size_t(count)]), count_(count), kind_(kind),
      sysexBytes_(kind == kSysex ? std::max(sysexBytes, 2) : 0)
{
    // A system exclusive event's chunk is made at its full size once, so that a message
    // overwrites its bytes in place.
    std::vector<uint8_t> room(size_t(sysexBytes_), uint8_t(0));
    // 0xF0 and 0xF7 are MIDI's start and end of a system exclusive message, so even an unused
    // event holds a well-formed one.
    if (!room.empty()) {
        room.front() = 0xF0;
        room.back() = 0xF7;
    }
    for (int32_t i = 0; i < count_; ++i) {
        PEvent* event = nullptr;
        if (kind_ == kMidi)
            event = new PMidiEvent;
        else if (kind_ == kSysex)
            event = new PSysexEvent(room.data(), sysexBytes_);
        else
            event = new PParamEvent;
        // The reference from new stays with the store until the destructor releases it.
        events_[size_t(i)] = event;
    }
}

PEventStore::~PEventStore()
{
    // Events still out (in another queue or port) go with their last reference.
    for (int32_t i = 0; i < count_; ++i)
        events_[size_t(i)]->release();
}

// Hands out a free event with a reference for the caller, or null when none is free, which is
// counted as a refusal. It takes no lock.
PEvent* PEventStore::take()
{
    // The cursor only spreads the search (it stays below the count): taking an event is the
    // one atomic step that decides.
    uint32_t cursor = cursor_.load(std::memory_order_relaxed);
    // Tries each slot once, starting at the cursor: with 4 events and the cursor at 2 the order is
    // 2, 3, 0, 1.
    for (int32_t n = 0; n < count_; ++n) {
        PEvent* event = events_[size_t(cursor)];
        if (++cursor == uint32_t(count_))
            cursor = 0;
        // An event still out (another reference than the store's) is passed by.
        if (!event->retainIfSole())
            continue;
        // A copy of a system exclusive message shares its chunk past the event's release.
        if (kind_ == kSysex)
            if (const PSysexChunk* chunk = static_cast<PSysexEvent*>(event)->getChunk();
                chunk && chunk->getRetainCount() != 1) {
                // retainIfSole has already added a reference here, and skipping the release would
                // keep the slot out for good.
                event->release(); // back to the store's own reference
                continue;
            }
        cursor_.store(cursor, std::memory_order_relaxed);
        // Only after the reference is won, because until then another thread may be taking the
        // same event.
        clearEvent(*event);
        return event;
    }
    cursor_.store(cursor, std::memory_order_relaxed);
    refused_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

// System exclusive and string messages are MIDI events as well but hold data that copyPlain does
// not carry over, so they do not count as plain.
bool PEventStore::isPlainMidiKind(const CmObject* event)
{
    return dynamic_cast<const PMidiEvent*>(event) && !dynamic_cast<const PSysexEvent*>(event) &&
           !dynamic_cast<const PMidiString*>(event);
}

// From 0xF0 up a status is a system message without a channel and is set whole. Below that the low
// four bits are the channel: 0x93 gives channel 3, counted from 0.
void PEventStore::setRawStatus(PMidiEvent& event, uint8_t status)
{
    event.setStatus(0xF0);
    if (status >= 0xF0) {
        event.setStatus(status);
        return;
    }
    event.setStatus(status);
    event.setChannel(uint8_t(status & 0x0F));
}

PMidiEvent* PEventStore::copyMidi(const PMidiEvent& event)
{
    // A store of another kind answers null without counting a refusal. The check also makes the
    // static_cast below valid.
    if (kind_ != kMidi)
        return nullptr;
    // As take, without the clearing that the copy overwrites anyway.
    uint32_t cursor = cursor_.load(std::memory_order_relaxed);
    // The same walk as in take, but without the chunk test, as plain MIDI events have no chunk to
    // share.
    for (int32_t n = 0; n < count_; ++n) {
        auto* copy = static_cast<PMidiEvent*>(events_[size_t(cursor)]);
        if (++cursor == uint32_t(count_))
            cursor = 0;
        if (!copy->retainIfSole())
            continue;
        cursor_.store(cursor, std::memory_order_relaxed);
        refill(*copy, event);
        return copy;
    }
    cursor_.store(cursor, std::memory_order_relaxed);
    refused_.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

// Chase and counter are not among the fields copyPlain writes, so they are cleared here; otherwise
// a reused event would show those of its last use.
void PEventStore::refill(PMidiEvent& copy, const PMidiEvent& event)
{
    copyPlain(copy, event);
    copy.setChase(0);
    copy.setCounter(0);
}

// Gives an event holding the bytes, with a reference for the caller, or null. Refusals are counted
// whether the length, the free slots or the overwrite was the cause.
PSysexEvent* PEventStore::makeSysex(const uint8_t* bytes, int32_t length)
{
    // At least the two framing bytes, and no more than the chunk was made for: a store made for
    // 256 bytes takes a length of 256 and refuses 257.
    if (kind_ != kSysex || !bytes || length < 2 || length > sysexBytes_) {
        refused_.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    auto* event = static_cast<PSysexEvent*>(take());
    // A null from take has been counted there already, so only a failed overwrite is counted here,
    // after the event goes back.
    if (event && !event->overwrite(bytes, length)) {
        event->release();
        refused_.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return event;
}

// Copies field by field into an event that exists already, so nothing is allocated. Chase and
// counter stay as they are in the copy; refill deals with them.
void PEventStore::copyPlain(PMidiEvent& copy, const PMidiEvent& event)
{
    setRawStatus(copy, event.getRawStatus());
    copy.setData1(event.getData1());
    copy.setData2(event.getData2());
    copy.setData3(event.getData3());
    // No MIDI event kind times itself otherwise: the plain fields, without a virtual call
    // each on a path that copies every event.
    copy.PEvent::setTime(event.PEvent::getTime());
    copy.PEvent::setLength(event.PEvent::getLength());
    copy.PEvent::setOffset(event.PEvent::getOffset());
    // The note extra's flag is held back from the plain flags, and the extra itself goes through
    // its own setter on the next line.
    copy.setFlags(uint16_t(event.getFlags() & ~PMidiEvent::kNoteExtraFlag));
    copy.setNoteExtra(event.getNoteExtra());
    copy.setOrigin(event.getOrigin());
    copy.setSource(event.getSource());
    copy.setArrival(event.getArrival());
}

// ---- PDuplicator

PDuplicator::PDuplicator() = default;

PDuplicator::PDuplicator(PMidiEffectBase* owner, const char* name) : PMidiOutput(owner, name), owner_(owner) {}

// Owner and store are not taken over. Each duplicator deletes its own store, so a shared one would
// be deleted twice; the copy gets an owner through setOwnerEffect and a store when it is
// connected.
PDuplicator::PDuplicator(const PDuplicator& other) : PMidiOutput(other) {}

PDuplicator::~PDuplicator() { delete store_.load(std::memory_order_acquire); }

// Without a channel argument the copies keep the channel of the event.
intptr_t PDuplicator::sendEvent(CmObject* event) { return sendCopies(event); }

// The store is made here, as the connection changes, so that deliver finds it ready and need not
// allocate while events play.
bool PDuplicator::connect(PPort* port)
{
    const bool connected = PMidiOutput::connect(port);
    if (connected)
        makeStore();
    return connected;
}

bool PDuplicator::attach(PPort* port)
{
    const bool attached = PMidiOutput::attach(port);
    if (attached)
        makeStore();
    return attached;
}

// Called after each successful connect or attach. Once made, the store stays until the destructor,
// even if the inputs become fewer, so a delivery that has loaded the pointer can go on using it.
void PDuplicator::makeStore()
{
    // A single input without a forced channel gets the event lent by deliver and needs no copies,
    // hence no store.
    const PPartnerArray* array = loadPartners();
    // A send's output hands on copies in the send's channel even to a lone input.
    if (!array || (array->count < 2 && !(owner_ && owner_->isSend())))
        return;
    // This method is the one place that sets the pointer, so a relaxed check is enough. The
    // release store makes the finished events visible to the acquire load in deliver.
    if (!store_.load(std::memory_order_relaxed))
        store_.store(new PEventStore(PEventStore::kMidi, kStoredCopies), std::memory_order_release);
    // Copies past the store come from the event pool's reserve, which is shared by every
    // duplicator and topped up here and by every freed event.
    PMidiEvent::reserveBlocks(PMidiEvent::kPoolReserveCapacity);
}

// Counts the times the store had no free event. Such a copy may still have come from the reserve;
// copies that were really missed are counted in lostCopies_.
int64_t PDuplicator::getOverflowCount() const
{
    const PEventStore* store = store_.load(std::memory_order_acquire);
    return store ? store->getRefusedCount() : 0;
}

bool PDuplicator::write(FArchive& archive) { return writeChainPort(*this, archive); }

bool PDuplicator::read(FArchive& archive) { return readChainPort(*this, archive); }

// The channel counts from 0 and is put on copies, so the caller's event keeps its own. A negative
// one leaves the channel alone.
intptr_t PDuplicator::sendInChannel(PMidiEvent* event, int32_t channel)
{
    return sendCopies(event, channel);
}

// Capture happens where events leave the chain, at a channel's output or a send's; between inserts
// they flow on as usual. Live input and events that are not MIDI are not captured.
bool PDuplicator::capturesWhileMerging(const CmObject* event) const
{
    if (!(isChannelOutput() || (owner_ && owner_->isSend())))
        return false;
    auto* midi = dynamic_cast<const PMidiEvent*>(event);
    return midi && !midi->hasFlag(PMidiEvent::kLiveInputFlag);
}

// An effect's input and a drum map go on getting what a merge's chain sends them; what is
// bound for anything else is collected, once.
bool PDuplicator::goesOnInMerge(const PPort* partner)
{
    // Inputs that fail both tests lead out of the chain, and sendMerged collects for them instead
    // of sending.
    return dynamic_cast<const PEventReader*>(partner) ||
           (partner->getOwner() && partner->getOwner()->isA("PDrumMapDevice"));
}

// Does nothing without a merge or for an event that is not MIDI.
void PDuplicator::collectForMerge(CmObject* event, int32_t channel)
{
    PMidiMergeTarget* merge = PMidiMergeTarget::merging();
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (!merge || !midi)
        return;
    // No channel to force, so the event itself is handed over.
    if (channel < 0) {
        merge->collect(midi);
        return;
    }
    // The channel goes on a clone because the caller may still send the original elsewhere. The
    // clone's own reference is given back after collect.
    auto* copy = static_cast<PMidiEvent*>(midi->clone());
    copy->setChannel(uint8_t(channel));
    merge->collect(copy);
    copy->release();
}

// Answers with what the last input returned, or 0 for a null event or when there are no partners.
intptr_t PDuplicator::sendCopies(CmObject* event, int32_t channel)
{
    if (!event)
        return 0;
    // Opened before the partner array is loaded and held until return, so the array is used only
    // inside the section while ports may be connected or removed elsewhere.
    ReadSection section(*this);
    const PPartnerArray* array = loadPartners();
    if (capturesForMerge(event))
        return sendMerged(array, event, channel);
    int32_t lost = 0;
    return array ? deliver(*array, event, channel, lost) : 0;
}

// Sends as sendCopies does, but answers whether the event went on, which is what processEvent
// reports.
bool PDuplicator::passOn(CmObject* event, int32_t channel)
{
    if (!event)
        return false;
    ReadSection section(*this);
    const PPartnerArray* array = loadPartners();
    // During a merge the answer is true even if the track is excluded or a send leads nowhere.
    if (capturesForMerge(event)) {
        sendMerged(array, event, channel);
        return true;
    }
    if (!array || array->count == 0)
        return false;
    int32_t lost = 0;
    deliver(*array, event, channel, lost);
    // A lost copy counts as failure only when a channel was forced: with 3 inputs and one copy
    // lost, channel 5 gives false and channel -1 gives true.
    return channel < 0 || lost == 0;
}

// Callers ask capturesForMerge first, so a merge is taken to be running here. The array may be
// null.
intptr_t PDuplicator::sendMerged(const PPartnerArray* array, CmObject* event, int32_t channel)
{
    // An excluded track's output is not merged, and a merge sends nothing to the ports.
    if (owner_ && PMidiMergeTarget::merging()->excludes(owner_->getHost()))
        return 1;
    // What a track plays is merged whether or not its output is connected to a port; a
    // send that is routed nowhere sends nothing.
    const int32_t count = array ? array->count : 0;
    // Holds for a channel's output alone; a send without partners leaves this false and so
    // collects nothing.
    const bool unrouted = count == 0 && isChannelOutput();
    bool collected = false;
    intptr_t answer = 0;
    // With two device ports and one effect input, the first port has the event collected, the
    // second adds nothing, and the effect input gets a clone.
    for (int32_t i = 0; i < count; ++i) {
        if (goesOnInMerge(array->ports[i])) {
            // A clone, so that neither the forced channel nor a change made further down the chain
            // reaches the caller's event.
            CmObject* copy = event->clone();
            if (channel >= 0)
                if (auto* midi = dynamic_cast<PMidiEvent*>(copy))
                    midi->setChannel(uint8_t(channel));
            answer = array->ports[i]->receiveEvent(copy);
            copy->release();
        } else if (!collected) {
            collectForMerge(event, channel);
            collected = true;
            answer = 1;
        }
    }
    if (unrouted)
        collectForMerge(event, channel);
    // Collecting counts as handled. Otherwise the answer is that of the last input that went on,
    // or 0 if there was none.
    return collected || unrouted ? 1 : answer;
}

// Walks the inputs in order and returns the last one's answer. The caller must hold the read
// section, and the count of copies that could not be made is added to lost.
intptr_t PDuplicator::deliver(const PPartnerArray& array, CmObject* event, int32_t channel, int32_t& lost)
{
    const int32_t count = array.count;
    // A lone input has the event lent, as every port lends it; an effect that changes an
    // event changes a copy of its own.
    if (count == 1 && channel < 0)
        return array.ports[0]->receiveEvent(event);
    intptr_t answer = 0;
    PEventStore* store = store_.load(std::memory_order_acquire);
    const bool plain = PEventStore::isPlainMidi(event);
    // A copy from the store that its input did not keep (only the store and this walk hold
    // it) is refilled for the next input instead of going back and being taken again.
    PMidiEvent* unkept = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        PPort* partner = array.ports[i];
        // Takes the slower way through clone, since the store holds plain events only.
        if (!plain) {
            // A message with bytes of its own is cloned.
            CmObject* copy = event->clone();
            if (!copy) {
                ++lost;
                lostCopies_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (channel >= 0)
                if (auto* midi = PMidiEvent::cast(copy))
                    midi->setChannel(uint8_t(channel));
            answer = partner->receiveEvent(copy);
            copy->release();
            continue;
        }
        // Each input gets a copy of its own, so that what one changes no other sees: from
        // the store while it has one free, from the event pool's reserve past that
        // (counted), neither locking nor allocating; a copy neither can make is counted
        // lost.
        const auto& midi = *static_cast<PMidiEvent*>(event);
        // The exchange empties the variable, so the reference held over from the last round has
        // one holder again.
        PMidiEvent* copy = std::exchange(unkept, nullptr);
        if (copy)
            PEventStore::refill(*copy, midi);
        else if (store)
            copy = store->copyMidi(midi);
        // Noted before the reserve is tried, because a store event and a reserve event are given
        // back differently below.
        const bool stored = copy != nullptr;
        if (!copy) {
            copy = PMidiEvent::fromReserve();
            if (!copy) {
                ++lost;
                lostCopies_.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            PEventStore::copyPlain(*copy, midi);
        }
        // After the copying, because setRawStatus writes the source event's channel into the copy
        // and would undo an earlier change.
        if (channel >= 0)
            copy->setChannel(uint8_t(channel));
        answer = partner->receiveEvent(copy);
        // With 3 inputs that keep nothing, one store event serves all: taken for the first,
        // refilled for the second and third, then returned. If the second keeps it, our reference
        // is released and the third gets another event. The i + 1 < count test ensures that a next
        // round exists to pick up the held copy.
        if (!stored)
            copy->release();
        else if (i + 1 < count && copy->isPaired())
            unkept = copy;
        else if (!copy->returnToStore())
            copy->release();
    }
    return answer;
}

// ---- PExtendedDuplicator

PExtendedDuplicator::PExtendedDuplicator() { getRoute(); }

// The route is made at once and starts out unrouted.
PExtendedDuplicator::PExtendedDuplicator(PMidiEffectBase* owner, const char* name) : PDuplicator(owner, name)
{
    getRoute();
}

// The reference is copied, not shared, because each destructor deletes its own. If the other has
// none, getRoute makes one when it is first asked for.
PExtendedDuplicator::PExtendedDuplicator(const PExtendedDuplicator& other) : PDuplicator(other)
{
    if (other.route_)
        route_ = new PortReference(*other.route_);
}

PExtendedDuplicator::~PExtendedDuplicator() { delete route_; }

// Makes the route when it is missing, so callers can use the result without a test.
PortReference& PExtendedDuplicator::getRoute()
{
    if (!route_) {
        route_ = new PortReference;
        route_->initDevicePort(kUnrouted, "");
    }
    return *route_;
}

// A missing reference, the unrouted name and an empty device name all count as no route. The port
// name has no say in it.
bool PExtendedDuplicator::isRouted() const
{
    return route_ && !isNamed(route_->deviceName.text(), kUnrouted) && route_->deviceName.length() > 0;
}

// A null or empty device name becomes the unrouted name, and a null port name becomes empty. This
// changes the names alone; the studio learns of it through removeRoute before and addRoute after.
void PExtendedDuplicator::setRoute(const char* deviceName, const char* portName)
{
    CmStr device(deviceName && *deviceName ? deviceName : kUnrouted);
    CmStr port(portName ? portName : "");
    bound(device, kMaximumNameLength);
    bound(port, kMaximumNameLength);
    getRoute().initDevicePort(device.text(), port.text());
}

// Registers the port under its present route. Does nothing while unrouted or without a studio.
void PExtendedDuplicator::addRoute()
{
    if (isRouted())
        if (PStudio* studio = PStudio::getStudio())
            studio->addConnection(this, *route_);
}

// The route must still be the one addRoute registered, as the studio is given its names; change it
// only after this call.
void PExtendedDuplicator::removeRoute()
{
    if (isRouted())
        if (PStudio* studio = PStudio::getStudio())
            studio->removeConnection(this, *route_);
}

// An input without an owning device cannot be found by name again, so it leaves the route
// unrouted, even though the port name is kept.
void PExtendedDuplicator::remember(PPort* input)
{
    PDevice* owner = input ? input->getOwner() : nullptr;
    setRoute(owner ? owner->getName().text() : kUnrouted, input ? input->getName().text() : "");
}

// The old route is withdrawn first, while its names are still there. If connecting fails, the
// names stay and addRoute puts the old route back.
bool PExtendedDuplicator::connect(PPort* input)
{
    removeRoute();
    const bool done = PDuplicator::connect(input);
    if (done)
        remember(input);
    addRoute();
    return done;
}

// The order of connect applies here too: withdraw, attach, remember on success, register.
bool PExtendedDuplicator::attach(PPort* input)
{
    removeRoute();
    const bool done = PDuplicator::attach(input);
    if (done)
        remember(input);
    addRoute();
    return done;
}

// The two names follow the plain port record, device before port; read depends on that order.
bool PExtendedDuplicator::write(FArchive& archive)
{
    return PDuplicator::write(archive) && archive.writeString(getRoute().deviceName) &&
           archive.writeString(getRoute().portName);
}

// The route is set once both names are read, so a short record leaves the former one. Nothing is
// registered with the studio here; activate does that.
bool PExtendedDuplicator::read(FArchive& archive)
{
    if (!PDuplicator::read(archive))
        return false;
    CmStr device;
    CmStr port;
    if (!archive.readString(device) || !archive.readString(port))
        return false;
    setRoute(device.text(), port.text());
    return true;
}

bool PExtendedDuplicator::saveAttributes(FAttributes& attributes)
{
    return PDuplicator::saveAttributes(attributes) && attributes.setString("Device", getRoute().deviceName, true) &&
           attributes.setString("Port", getRoute().portName, true);
}

// Without a device attribute the route stays as it is. A device without a port attribute gets an
// empty port name.
bool PExtendedDuplicator::loadAttributes(FAttributes& attributes)
{
    CmStr device;
    CmStr port;
    const bool ok = PDuplicator::loadAttributes(attributes);
    if (attributes.getString("Device", device)) {
        attributes.getString("Port", port);
        setRoute(device.text(), port.text());
    }
    return ok;
}

// ---- The merge target

std::atomic<PMidiMergeTarget*> PMidiMergeTarget::installed_{nullptr};

// ---- PMidiEffectBase

PMidiEffectBase::PMidiEffectBase() = default;

// Ports are made here already through bind, so an effect has both from the start.
PMidiEffectBase::PMidiEffectBase(const char* name, PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
    : PDevice(name)
{
    isNoEffect_ = isNamed(name, kNoEffect);
    bind(host, index, isInsert, isSend);
}

// The derived parts are gone by now, so these calls reach this class's own versions. The route is
// withdrawn while the output still exists.
PMidiEffectBase::~PMidiEffectBase()
{
    deactivate();
    closeEditors();
}

// An effect comes back as the same object with no reference added, while a wrapper is a new
// object. create tells the two apart by comparing pointers.
PMidiEffectBase* PMidiEffectBase::fromObject(CmObject* object)
{
    if (auto* effect = dynamic_cast<PMidiEffectBase*>(object))
        return effect;
    // A component of an external module: a new wrapper, which keeps a reference of its own.
    return wrapMidiModule(object);
}

// Looks among the registered components first, then among the classes offered by menu name. Gives
// null when neither yields an effect; otherwise the caller owns the result.
PMidiEffectBase* PMidiEffectBase::create(const char* name)
{
    if (!name)
        return nullptr;
    // An empty slot can always be made.
    if (isNamed(name, kNoEffect) && !FComponentManager::findComponent(kModuleCategory, kNoEffect))
        return new PMidiEffectBase(kNoEffect, nullptr, 0, false, false);
    CmObject* object = FComponentManager::createComponent(nullptr, kModuleCategory, name);
    if (!object)
        for (const auto& [menuName, className] : offeredByClass())
            if (menuName == name) {
                object = FClassRegistry::getRegistry().createObject(className.c_str());
                break;
            }
    PMidiEffectBase* effect = fromObject(object);
    // Differs when the object was wrapped, and the wrapper has its own reference, or when it was
    // no effect at all. Either way the reference from creation is given up here.
    if (object && effect != object)
        object->release();
    if (!effect)
        return nullptr;
    // The name asked for is the one that create can find the effect by again.
    effect->setName(name);
    return effect;
}

// The first offer of a menu name stands; later ones, and empty or null names, are ignored.
void PMidiEffectBase::offerByClass(const char* menuName, const char* className)
{
    if (!menuName || !*menuName || !className || getOfferedIndex(menuName) >= 0)
        return;
    offeredByClass().emplace_back(menuName, className);
}

// Gives null past the end, so a caller can count up until then. The text belongs to the list and
// may move when another effect is offered, so do not keep the pointer.
const char* PMidiEffectBase::getOfferedByClass(int32_t index)
{
    const auto& offered = offeredByClass();
    return index >= 0 && size_t(index) < offered.size() ? offered[size_t(index)].first.c_str() : nullptr;
}

// Registering a name twice returns the first component, and the second factory is not used.
FComponent* PMidiEffectBase::registerEffect(const char* name, FComponentFactory factory)
{
    if (!name || !*name || !factory)
        return nullptr;
    if (FComponent* known = FComponentManager::findComponent(kModuleCategory, name))
        return known;
    return FComponentManager::registerComponent(kModuleCategory, name, FComponent::kAnyNumber, factory);
}

void PMidiEffectBase::storeModuleAvailability() { FComponentManager::storeAvailability(kModuleCategory); }

// May be called repeatedly; the empty slot is registered only while it is missing.
void PMidiEffectBase::registerNoEffectComponent()
{
    if (!FComponentManager::findComponent(kModuleCategory, kNoEffect))
        FComponentManager::registerComponent(kModuleCategory, kNoEffect, FComponent::kAnyNumber, &makeNoEffect);
}

// Makes whichever port is missing and keeps the ones adopted before. isSend_ must be right by now,
// because it decides whether the output can carry a route.
void PMidiEffectBase::makePorts()
{
    if (portsCreated_)
        return;
    isNoEffect_ = isNamed(getName().text(), kNoEffect);
    const char* name = getName().text();
    if (!output_) {
        output_ = isSend_ ? new PExtendedDuplicator(this, name) : new PDuplicator(this, name);
        addOutput(output_, false);
    }
    if (!input_) {
        input_ = new PEventReader(this, name);
        addInput(input_, false);
    }
    portsCreated_ = true;
}

// Ports read from an archive become the effect's own when they are of the right kinds.
void PMidiEffectBase::adoptPorts()
{
    // Only the first port in each direction is looked at, and only while the effect has none set.
    if (!input_)
        input_ = dynamic_cast<PEventReader*>(getNumInputs() > 0 ? getInput(0) : nullptr);
    if (!output_)
        output_ = dynamic_cast<PDuplicator*>(getNumOutputs() > 0 ? getOutput(0) : nullptr);
    // The port's record restores neither owner nor handler. Without them a loaded input would
    // swallow its events.
    if (input_) {
        input_->setOwnerEffect(this);
        input_->setHandler(this);
    }
    if (output_)
        output_->setOwnerEffect(this);
}

// Gives the effect its place, and may be called again after loading, when the send flag becomes
// known; the stored data does not include it.
void PMidiEffectBase::bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend)
{
    host_ = host;
    // An index of -1 for an insert or send keeps the index there is, such as one just loaded.
    // Otherwise negatives become 0: -1 for neither kind gives 0, -3 for an insert gives 0, and 3
    // stays 3.
    if (index != -1 || (!isInsert && !isSend))
        index_ = index < 0 ? 0 : index;
    isInsert_ = isInsert;
    isSend_ = isSend;
    adoptPorts();
    // A send's output must be able to carry a route.
    if (isSend_ && output_ && !dynamic_cast<PExtendedDuplicator*>(output_)) {
        // Disconnected before removal, so that no partner keeps a link to it. Its connections are
        // not carried over to the new output.
        output_->disconnectAll();
        removeOutput(output_);
        output_ = nullptr;
        portsCreated_ = false;
    }
    // Clears the guard in makePorts, which would otherwise return before filling the gap.
    if (!input_ || !output_)
        portsCreated_ = false;
    makePorts();
    input_->setOwnerEffect(this);
    input_->setHandler(this);
    output_->setOwnerEffect(this);
}

// Makes the ports if need be, so the result can be used at once.
PEventReader* PMidiEffectBase::getEffectInput()
{
    makePorts();
    return input_;
}

PDuplicator* PMidiEffectBase::getEffectOutput()
{
    makePorts();
    return output_;
}

// Parameter values go to parameterEdited with the current play time. The automation switches and
// the preset choice belong to the device and are left to the base class.
void PMidiEffectBase::update(CmObject* sender, int32_t hint)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (!value || value->getTag() == kReadEnableTag || value->getTag() == kWriteEnableTag ||
        sender->isA("PPresetChoiceValue")) {
        PDevice::update(sender, hint);
        return;
    }
    parameterEdited(value, gTransport().getPlayTimeSeconds());
}

bool PMidiEffectBase::testCondition(const char* name)
{
    return name && std::strcmp(name, "isSend") == 0 && isSend_ && answersSendCondition();
}

// An effect without a host answers 0.
int32_t PMidiEffectBase::getMidiChannel() const { return host_ ? host_->getHostMidiChannel() : 0; }

// Decides in a fixed order: what a merge leaves out, then bypass, then live or played. Overrides
// of processEvent therefore need not test for the first two.
void PMidiEffectBase::handleMidiEvent(int32_t, PMidiEvent* event)
{
    if (!event)
        return;
    // Live input is not subject to the merge's choices. An insert left out still hands the event
    // on unchanged, since the rest of the chain hangs on it; a send left out is a side branch and
    // just stops.
    if (PMidiMergeTarget* merge = PMidiMergeTarget::merging();
        merge && !event->hasFlag(PMidiEvent::kLiveInputFlag)) {
        if (isInsert_ && !merge->includesInserts()) {
            if (output_)
                output_->sendEvent(event);
            return;
        }
        if (isSend_ && !merge->includesSends())
            return;
    }
    // The same distinction: a bypassed insert lets the event through, while any other bypassed
    // effect swallows it.
    if (isBypassed()) {
        if (isInsert_ && output_)
            output_->sendEvent(event);
        return;
    }
    if (event->hasFlag(PMidiEvent::kLiveInputFlag))
        processLiveEvent(event);
    else
        processEvent(event);
}

bool PMidiEffectBase::processEvent(PEvent* event) { return passOn(event); }

// The way out for processed events. True means the output found somewhere to send the event or a
// merge took over.
bool PMidiEffectBase::passOn(PEvent* event)
{
    if (!event || !output_)
        return false;
    // Stays -1, keep the event's channel, for anything but a send with a host. With a send channel
    // of 4 a note leaves in channel 4, while a parameter event still goes out with -1.
    const int32_t channel = isSend_ && host_ ? host_->getSendChannel(index_) : -1;
    // The caller keeps its event as it came: the send's channel goes on a copy.
    return output_->passOn(event, channel >= 0 && PMidiEvent::cast(event) ? channel : -1);
}

// Withdrawing first keeps a repeated call from registering the same route twice.
void PMidiEffectBase::activate()
{
    makePorts();
    output_->removeRoute();
    output_->addRoute();
}

void PMidiEffectBase::deactivate()
{
    if (output_)
        output_->removeRoute();
}

void PMidiEffectBase::start()
{
    makePorts();
    output_->activate();
    started_ = true;
}

// Does not make ports: an effect that has none has nothing to stop.
void PMidiEffectBase::stop()
{
    if (output_)
        output_->deactivate();
    started_ = false;
}

// Tells whether an editor was open. The list is emptied before the values are set to 0, so a call
// that comes back here from setValue finds nothing left and cannot change the list under the loop.
bool PMidiEffectBase::closeEditors()
{
    const bool wasOpen = editorOpen_;
    editorOpen_ = false;
    std::vector<UValue*> values;
    values.swap(editorValues_);
    for (UValue* value : values)
        if (value)
            value->setValue(0);
    return wasOpen;
}

bool PMidiEffectBase::hasEditorValue(const UValue* value) const
{
    return std::find(editorValues_.begin(), editorValues_.end(), value) != editorValues_.end();
}

// Null and repeated values are ignored. The pointers are kept without a reference.
void PMidiEffectBase::addEditorValue(UValue* value)
{
    if (value && std::find(editorValues_.begin(), editorValues_.end(), value) == editorValues_.end())
        editorValues_.push_back(value);
}

// ---- Parameters

void PMidiEffectBase::addParameter(int32_t localId)
{
    // Needs the ids in ascending order and puts an equal one after those present: adding 4 to 1,
    // 4, 4, 7 places it at position 3. Ids appended out of order would break the search.
    insertParameter(localId, std::upper_bound(parameterIds_.begin(), parameterIds_.end(), localId));
}

// Keeps the order of the calls, whatever the ids are.
void PMidiEffectBase::appendParameter(int32_t localId) { insertParameter(localId, parameterIds_.end()); }

// Edit brackets make parameterEdited send the value to the recorder. Inserting before other ids
// moves their positions, and with them the tags made from those positions, so add all parameters
// before using tags.
void PMidiEffectBase::insertParameter(int32_t localId, std::vector<int32_t>::iterator at)
{
    if (UValue* value = queryParameterKind5(localId))
        value->setWantsEditBrackets(true);
    parameterIds_.insert(at, localId);
}

// With ids 10, 20, 30 a local id of 20 gives position 1, whatever position was passed. An unknown
// id comes back unchanged, and -1 means that the position counts.
int32_t PMidiEffectBase::makeParameterTag(int32_t position, int32_t localId) const
{
    if (localId != -1) {
        const auto at = std::find(parameterIds_.begin(), parameterIds_.end(), localId);
        if (at == parameterIds_.end())
            return localId;
        position = int32_t(at - parameterIds_.begin());
    }
    return makeTag(isSend_, index_, position);
}

// The reverse of makeTag; on false the results are left untouched. The subtraction is done in 64
// bits, as a very negative tag would overflow 32.
bool PMidiEffectBase::decodeTag(int32_t tag, bool& isSend, int32_t& index, int32_t& position)
{
    const int64_t d = int64_t(tag) - kTagBase;
    if (d < 0 || d >= kTagRange)
        return false;
    const auto offset = int32_t(d);
    isSend = offset >= kSendSpan;
    // Inserts fill slots 0 to 5 and sends follow, so 6 is taken off: an offset of 7 * kSlotSpan +
    // 3 is send 1, position 3.
    index = offset / kSlotSpan - (isSend ? 6 : 0);
    position = offset % kSlotSpan;
    return true;
}

// A tag of another slot or kind, or with a position past the list, comes back as it is, so local
// ids can be passed in too.
int32_t PMidiEffectBase::localIdForTag(int32_t tag) const
{
    bool send = false;
    int32_t index = 0;
    int32_t position = 0;
    if (!decodeTag(tag, send, index, position) || index != index_ || send != isSend_ ||
        position >= int32_t(parameterIds_.size()))
        return tag;
    return parameterIds_[size_t(position)];
}

// Gives -1 for a position outside the effect's parameters.
int32_t PMidiEffectBase::getEffectParameterTag(int32_t position) const
{
    if (position < 0 || position >= countEffectParameters())
        return -1;
    return makeParameterTag(position, -1);
}

// Inserts are shown counting from 0 and sends from 1: index 2 reads " Ins 2" or " Snd 3". The
// buffer holds any 32-bit number with sign and terminator.
void PMidiEffectBase::appendSlotName(CmStr& text) const
{
    static UTranslatedString ins{"Ins"};
    static UTranslatedString snd{"Snd"};
    char number[16];
    std::snprintf(number, sizeof number, "%d", isInsert_ ? index_ : index_ + 1);
    text += " ";
    text += isInsert_ ? ins.getText() : snd.getText();
    text += " ";
    text += number;
}

bool PMidiEffectBase::getEffectParameterName(int32_t, CmStr&) const { return false; }

// Handles the two slot switches and nothing else; any value but 0 means on. The answer is true
// even without a host, so the event is not offered further.
bool PMidiEffectBase::applyParamEvent(const PParamEvent& event)
{
    const int32_t tag = event.getTag();
    if (tag != kInsertSwitchTag && tag != kSendSwitchTag)
        return false;
    if (host_)
        host_->setSlotSwitch(tag == kInsertSwitchTag, index_, event.getValue() != 0.0F);
    return true;
}

// The switches again, for a caller that has the tag and value without an event.
bool PMidiEffectBase::handleParameterEvent(int32_t tag, double, double value)
{
    if (tag != kInsertSwitchTag && tag != kSendSwitchTag)
        return false;
    if (host_)
        host_->setSlotSwitch(tag == kInsertSwitchTag, index_, value != 0.0);
    return true;
}

bool PMidiEffectBase::handleGenericEvent(int32_t, double, double) { return false; }

// With a recorder the edit goes to it under its automation tag. Without one, or for a value
// without edit brackets, it takes effect directly through parameterChanged.
void PMidiEffectBase::parameterEdited(UValue* value, double time)
{
    PDeviceAutomation* recorder = host_ ? host_->getEffectRecorder() : nullptr;
    if (!value || !portsCreated_ || !value->wantsEditBrackets() || !recorder) {
        parameterChanged(value, time);
        return;
    }
    // A tag below kTagBase is still a local id and is turned into the slot's tag, which the value
    // then keeps; localIdForTag leads back. Later edits skip this step.
    if (value->getTag() < kTagBase)
        value->setTag(makeParameterTag(0, value->getTag()));
    recorder->recordValue(time, this, value);
}

bool PMidiEffectBase::handleModelMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("ModelCompare"))
        return message->getObject("Model") == this;
    // A message with id 0 closes the editors and counts as handled.
    if (message->getID() == 0) {
        closeEditors();
        return true;
    }
    return false;
}

// ---- Storage

bool PMidiEffectBase::writePortList(FArchive& archive, bool inputs)
{
    // Writes a zero, the container mode and the count before the ports. readPortList, skipStored
    // and startsEffectPart all read this layout, so they must change together.
    FByteStream* stream = archive.getStream();
    const int32_t count = inputs ? getNumInputs() : getNumOutputs();
    if (!stream || !stream->writeInt32(0) || !stream->writeInt16(int16_t(CmContainer::kModeShared)) ||
        !stream->writeInt32(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!archive.writeObject(inputs ? getInput(i) : getOutput(i), true))
            return false;
    return true;
}

bool PMidiEffectBase::readPortList(FArchive& archive, bool inputs)
{
    FByteStream* stream = archive.getStream();
    int32_t header = 0;
    int16_t mode = 0;
    int32_t count = 0;
    // The count is checked against the bytes left before any object is read.
    if (!stream || !stream->readInt32(header) || !stream->readInt16(mode) || !stream->readInt32(count) ||
        !fitsInArchive(archive, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject(inputs ? "PMidiInput" : "PMidiOutput", true);
        if (!object)
            return false;
        auto* port = dynamic_cast<PPort*>(object);
        // One port per direction is kept, and only if the effect has none yet. The others are
        // still read, since the next list starts after them.
        const bool keep = port && i == 0 && (inputs ? getNumInputs() : getNumOutputs()) == 0;
        if (!keep) {
            // Dropped: the archive holds the reference it handed out.
            archive.holdObject(object);
            continue;
        }
        if (!(inputs ? addInput(port, false) : addOutput(port, false)))
            return false;
    }
    return true;
}

// The order is the device part, name, index, insert flag, play-in-stop flag, inputs, outputs. The
// send flag is not stored; bind supplies it.
bool PMidiEffectBase::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return PDevice::write(archive) && stream && archive.writeString(getName()) && stream->writeInt32(index_) &&
           stream->writeBool(isInsert_) && stream->writeBool(playInStop_) && writePortList(archive, true) &&
           writePortList(archive, false);
}

bool PMidiEffectBase::read(FArchive& archive)
{
    if (!PDevice::read(archive))
        return false;
    // The effect's own part is stored from class version 1 on. Version 0 is what builds
    // wrote both before they stored it (the device part alone) and for a while after (the
    // part, unmarked): the bytes that follow tell which.
    if (archive.getStoredClassVersion("PMidiEffectBase") < kStoredVersion && !startsEffectPart(archive)) {
        // Sets the name to itself so that isNoEffect_ is worked out again from what the device
        // part restored.
        setName(getName().text());
        adoptPorts();
        portsCreated_ = input_ && output_;
        makePorts();
        loaded_ = true;
        return true;
    }
    FByteStream* stream = archive.getStream();
    CmStr name;
    int32_t index = 0;
    bool isInsert = false;
    bool playInStop = false;
    if (!stream || !archive.readString(name) || !stream->readInt32(index) || !stream->readBool(isInsert) ||
        !stream->readBool(playInStop))
        return false;
    bound(name, kMaximumNameLength);
    setName(name.text());
    // Keeps a damaged index within the six slots: 9 becomes 5 and -2 becomes 0.
    index_ = std::clamp(index, 0, 5);
    isInsert_ = isInsert;
    playInStop_ = playInStop;
    if (!readPortList(archive, true) || !readPortList(archive, false))
        return false;
    adoptPorts();
    // False when the archive lacked a port of the right kind, so that makePorts adds it.
    portsCreated_ = input_ && output_;
    makePorts();
    loaded_ = true;
    return true;
}

// Looks ahead for a plausible effect part and puts the stream back. A stream that cannot seek is
// taken to have one.
bool PMidiEffectBase::startsEffectPart(FArchive& archive)
{
    auto* stream = dynamic_cast<FStream*>(archive.getStream());
    if (!stream)
        return true;
    const int64_t at = stream->tell();
    CmStr name;
    // Each starts with a value that its test below refuses, so a read that leaves it alone cannot
    // pass for a match.
    int32_t index = -1, header = -1, count = -1;
    uint16_t isInsert = 2, playInStop = 2;
    int16_t mode = -1;
    const bool looks = name.readRaw(*stream) && name.length() <= kMaximumNameLength && stream->readInt32(index) &&
                       index >= 0 && index <= 5 && stream->readUInt16(isInsert) && isInsert <= 1 &&
                       stream->readUInt16(playInStop) && playInStop <= 1 && stream->readInt32(header) && header == 0 &&
                       stream->readInt16(mode) && mode == int16_t(CmContainer::kModeShared) &&
                       stream->readInt32(count) && count >= 0 && count <= kMaximumStoredPorts;
    // Done whether or not the part was recognised, because read goes on from this very place.
    stream->seek(at, kSeekFromStart);
    return looks;
}

// Reads past an effect's part without making an effect. False means that not even the name could
// be read; damage after it still gives true.
bool PMidiEffectBase::skipStored(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    CmStr name;
    if (!stream || !archive.readString(name))
        return false;
    int32_t index = 0;
    bool flag = false;
    // The two flags are insert and play-in-stop, read for their place alone.
    if (!stream->readInt32(index) || !stream->readBool(flag) || !stream->readBool(flag))
        return true;
    // Inputs first, then outputs, as write stores them.
    for (int list = 0; list < 2; ++list) {
        int32_t header = 0;
        int16_t mode = 0;
        int32_t count = 0;
        if (!stream->readInt32(header) || !stream->readInt16(mode) || !stream->readInt32(count) ||
            !fitsInArchive(archive, count))
            return true;
        for (int32_t i = 0; i < count; ++i) {
            CmObject* object = archive.readObject("CmObject", true);
            if (!object)
                return true;
            // The archive takes over our reference when it knows the object; else it is ours.
            if (!archive.holdObject(object))
                object->release();
        }
    }
    return true;
}

// Stops at the first attribute that fails. As in write, the send flag is left out.
bool PMidiEffectBase::saveAttributes(FAttributes& attributes)
{
    bool ok = attributes.setString("Name", getName().text(), true) && attributes.setInt("Index", index_) &&
              attributes.setInt("IsInsert", isInsert_ ? 1 : 0) && attributes.setInt("PlayInStop", playInStop_ ? 1 : 0);
    for (int32_t i = 0; ok && i < getNumInputs(); ++i)
        ok = attributes.appendObject("Inputs", getInput(i));
    for (int32_t i = 0; ok && i < getNumOutputs(); ++i)
        ok = attributes.appendObject("Outputs", getOutput(i));
    return ok;
}

// An attribute that is missing leaves its setting as it was, and the answer is true in any case.
bool PMidiEffectBase::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (attributes.getString("Name", name)) {
        bound(name, kMaximumNameLength);
        setName(name.text());
    }
    int64_t number = 0;
    if (attributes.getInt64("Index", number))
        index_ = int32_t(std::clamp<int64_t>(number, 0, 5));
    // The two flags read numbers differently: -1 leaves the insert flag false but makes
    // play-in-stop true.
    if (attributes.getInt64("IsInsert", number))
        isInsert_ = number > 0;
    if (attributes.getInt64("PlayInStop", number))
        playInStop_ = number != 0;
    // The first port per direction is kept, and only while the effect has none. A tree
    // kept in memory lends its objects: a port that another live effect owns is not taken.
    for (const char* name : {"Inputs", "Outputs"}) {
        const bool inputs = name[0] == 'I';
        CmObject* member = attributes.getObject(name);
        // A linked list gives its reference away with each object, while other holders only lend.
        // The retain below evens this out, so the loop always owns one reference.
        const bool handsOver = member && member->isA("CmLinkedList");
        // Starts from the first object even if the attributes were walked before.
        attributes.rewind(name);
        while (CmObject* object = attributes.getNextObject(name, inputs ? "PMidiInput" : "PMidiOutput")) {
            if (!handsOver)
                object->retain();
            auto* port = dynamic_cast<PPort*>(object);
            const bool free = port && (!port->getOwner() || port->getOwner() == this);
            const bool room = (inputs ? getNumInputs() : getNumOutputs()) == 0;
            // Adding the port hands our reference to the effect. In every other case it is
            // released here.
            if (!free || !room || !(inputs ? addInput(port, false) : addOutput(port, false)))
                object->release();
        }
    }
    adoptPorts();
    portsCreated_ = input_ && output_;
    makePorts();
    loaded_ = true;
    return true;
}

// Keeps isNoEffect_ in step with the name, so rename through this method.
void PMidiEffectBase::setName(const char* text)
{
    PDevice::setName(text);
    isNoEffect_ = isNamed(text, kNoEffect);
}

// Forwards the message down the chain and always answers false. The message id and player state
// are noted first, even if the output leads nowhere.
bool PMidiEffectBase::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    lastMessage_ = message->getID();
    if (message->is("Advance"))
        lastPlayerState_ = message->getInt("PlayerState");
    if (!output_ || !output_->isConnected())
        return false;
    // The channel is overridden for the forwarding alone; a send channel of -1 becomes 0. The
    // message is restored on leaving the block, before other chains get it.
    if (isSend_ && host_ && message->is("Reset MIDI")) {
        // 1-16 for the send's own channel, 0 while it keeps each event's.
        ChannelOverride over(message, host_->getSendChannel(index_) + 1);
        output_->forwardMessage(message);
        return false;
    }
    output_->forwardMessage(message);
    return false;
}

// ---- PUnitEndPoint

bool PUnitEndPoint::processEvent(PEvent* event)
{
    // Without a connection the event still counts as sent if a merge would capture it.
    PDuplicator* output = getEffectOutput();
    if (!event || (!output->isConnected() && !output->capturesForMerge(event)))
        return false;
    // Unlike passOn, sendEvent keeps the event's own channel, even in a send slot.
    output->sendEvent(event);
    return true;
}

// ---- ThruFilter

bool ThruFilter::processEvent(PEvent* event)
{
    PDuplicator* output = getEffectOutput();
    if (!event || (!output->isConnected() && !output->capturesForMerge(event)))
        return false;
    // Live input ends here, so only played events get through.
    if (auto* midi = dynamic_cast<PMidiEvent*>(event); midi && midi->hasFlag(PMidiEvent::kLiveInputFlag))
        return false;
    output->sendEvent(event);
    return true;
}

// Parents come before the classes that name them: PDuplicator before PExtendedDuplicator, and
// PMidiEffectBase before the two effects. Keep that order when adding a class.
void registerMidiEffectClasses()
{
    registerClass<PEventReader>(PMidiInput::classRecord(), &createDefaultInstance<PEventReader>);
    registerClass<PDuplicator>(PMidiOutput::classRecord(), &createDefaultInstance<PDuplicator>);
    registerClass<PExtendedDuplicator>(PDuplicator::classRecord(), &createDefaultInstance<PExtendedDuplicator>);
    // The version stored with the class lets read tell records that surely hold the effect's own
    // part from those it must look into.
    registerClass<PMidiEffectBase>(PDevice::classRecord(), &createDefaultInstance<PMidiEffectBase>,
                                   PMidiEffectBase::kStoredVersion);
    registerClass<PUnitEndPoint>(PMidiEffectBase::classRecord(), &createDefaultInstance<PUnitEndPoint>);
    registerClass<ThruFilter>(PMidiEffectBase::classRecord(), &createDefaultInstance<ThruFilter>);
    // Registered with the classes too, so that whatever registers the effects offers it.
    PMidiEffectBase::registerNoEffectComponent();
    static FInitializer noEffect(
        [] {
            PMidiEffectBase::registerNoEffectComponent();
            addMidiModuleFolders();
            // The initialiser runs at each program start, but the hook must be added once: after
            // three starts the local static has still run its lambda a single time.
            static const bool hooked = [] {
                FDefaultPool::addSaveHook(&PMidiEffectBase::storeModuleAvailability);
                return true;
            }();
            (void)hooked;
            return true;
        },
        // Each program's start: the module folders are the program's (its data folder), and
        // its end forgets them with what they held.
        "MModulBase", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
