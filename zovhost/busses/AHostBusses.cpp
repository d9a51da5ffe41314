/*
 * Holds where channels, bus strips, sends and busses are routed and passes each route to the
 * engine; the route setters store a destination only after the engine has accepted it. Output
 * destinations number the active driver outputs first and then the slots of the external bus
 * table, while send destinations put kSends effect sends in front. These numbers move when outputs
 * or busses come and go, so shiftRoutes renumbers stored routes, and the encode and decode pairs
 * translate to codes that name a kind and a number. One global instance speaks for the engine;
 * copies carry only the data.
 */
#include "zovhost/busses/AHostBusses.h"

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOperatorContainer.h"
#include "devices/audio/RecordChannelSet.h"
#include "foundation/text/UTranslatedString.h"
#include "zovhost/busses/AChannelActivation.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/AFxManager.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <cstdio>

namespace lumetra {

namespace {

UTranslatedString kNoEffect{"No Effect"};

AHostBusses* gInstance = nullptr;
AHostBussesInterface* gPreviousInterface = nullptr;
int16_t gDeckChannelCount = 2;
AHostBussesHooks gHooks;
// The counter is raised before an id is handed out, so the first external bus gets 129.
int32_t gIdCounter = 128;
// Set while setChannelSend is at work; a call that arrives meanwhile is counted in the variable
// below.
bool gSendInProgress = false;
int32_t gReenteredSends = 0;

// Gives the lower number of a left and right pair: 4 and 5 both yield 4.
constexpr int32_t even(int32_t x) { return x & ~1; }

AEngineInterface& engine() { return *AEngineInterface::instance(); }

bool isOutputKind(int32_t kind) {
    return kind == kExternalBusOutput || kind == kExternalBusVirtual || kind == kExternalBusOperator ||
           kind == kExternalBusOperatorAlias;
}

bool isPlainStrip(const ExternalBusRecord* r) { return r->kind == kExternalBusStrip && r->subKind == 0; }

} // namespace

// --- Lifetime ----------------------------------------------------------------------------

AHostBusses::AHostBusses() : owner_(std::this_thread::get_id()) {
    // By default send k of each channel goes to effect send k, as send destinations below kSends
    // stand for the effects.
    for (int32_t c = 0; c < kRouteChannels; ++c)
        for (int32_t k = 0; k < kSends; ++k)
            sends_[c][k] = int16_t(k);
    for (int32_t c = 0; c < kAudioChannels; ++c)
        inputAssignment_[c] = int16_t(c & 1);
    for (int32_t i = 0; i < kDriverChannels; ++i) {
        outputGains_[i] = kDefaultGainWord;
        outputMap_[i] = int16_t(i);
        setDefaultOutputName(i);
        setDefaultInputName(i);
    }
    outputActive_[0] = outputActive_[1] = 1;
}

// Duplicates the records but creates nothing in the engine. The copied client pointers still name
// busses that belong to the instance, which is why the destructor treats a copy differently. The
// thread that makes the copy becomes its owner.
AHostBusses::AHostBusses(const AHostBusses& other)
    : CmObject(other), AHostBussesInterface(), owner_(std::this_thread::get_id()) {
    heldStrips_ = other.heldStrips_;
    std::memcpy(sends_, other.sends_, sizeof sends_);
    std::memcpy(outputs_, other.outputs_, sizeof outputs_);
    std::memcpy(inputAssignment_, other.inputAssignment_, sizeof inputAssignment_);
    std::memcpy(outputGains_, other.outputGains_, sizeof outputGains_);
    std::memcpy(outputMap_, other.outputMap_, sizeof outputMap_);
    std::memcpy(outputActive_, other.outputActive_, sizeof outputActive_);
    std::memcpy(inputActive_, other.inputActive_, sizeof inputActive_);
    std::memcpy(busOutputs_, other.busOutputs_, sizeof busOutputs_);
    for (int32_t i = 0; i < kDriverChannels; ++i) {
        outputNames_[i] = other.outputNames_[i];
        inputNames_[i] = other.inputNames_[i];
    }
    for (int32_t i = 0; i < other.busStripCount_; ++i)
        busStrips_[i] = new BusStripRecord(*other.busStrips_[i]);
    // A two-slot record is one record in both slots: the copy keeps that sharing.
    for (int32_t s = 0; s < other.externalSlotCount_; ++s) {
        if (s > 0 && other.external_[s] == other.external_[s - 1])
            external_[s] = external_[s - 1];
        else
            external_[s] = new ExternalBusRecord(*other.external_[s]);
    }
    outputAdded_ = other.outputAdded_;
    outputRemoved_ = other.outputRemoved_;
    addedCount_ = other.addedCount_;
    removedCount_ = other.removedCount_;
    inputAdded_ = other.inputAdded_;
    externalSlotCount_ = other.externalSlotCount_;
    aliasSlotCount_ = other.aliasSlotCount_;
    busStripCount_ = other.busStripCount_;
    outputCount_ = other.outputCount_;
    inputCount_ = other.inputCount_;
    outputDelta_ = other.outputDelta_;
    dirty_ = other.dirty_;
}

AHostBusses::~AHostBusses() {
    // Only the global instance takes its objects out of the engine, through the remove functions,
    // which also free the records.
    if (gInstance == this) {
        removeAllBusStrips();
        removeAllExternalBuses();
        return;
    }
    // A copy made no engine objects: it only frees its records.
    for (int32_t i = 0; i < busStripCount_; ++i)
        delete busStrips_[i];
    for (int32_t s = 0; s < externalSlotCount_; ++s)
        if (s + 1 >= externalSlotCount_ || external_[s + 1] != external_[s])
            delete external_[s];
}

AHostBusses* AHostBusses::createInstance() {
    if (gInstance == nullptr) {
        gInstance = new AHostBusses;
        // Keeps the interface that was set before, so that destroyInstance can put it back.
        gPreviousInterface = AHostBussesInterface::setInstance(gInstance);
        // Only the instance takes the driver's configuration: one made by class name or
        // copied leaves the engine alone.
        gInstance->resetToDefaults();
    }
    return gInstance;
}

void AHostBusses::destroyInstance() {
    if (gInstance == nullptr)
        return;
    AHostBusses* busses = gInstance;
    // The old interface is back in place before the object is deleted, so the shared pointer does
    // not refer to an object being destroyed.
    AHostBussesInterface::setInstance(gPreviousInterface);
    gPreviousInterface = nullptr;
    // The destructor recognises the instance by the global, so it is cleared afterwards.
    delete busses;
    gInstance = nullptr;
}

AHostBusses* AHostBusses::get() { return gInstance; }

void AHostBusses::setDeckChannelCount(int32_t count) { gDeckChannelCount = int16_t(count); }

void AHostBusses::setHooks(const AHostBussesHooks& hooks) { gHooks = hooks; }

const AHostBussesHooks& AHostBusses::hooks() { return gHooks; }

void AHostBusses::resetIdsForTesting() {
    gIdCounter = 128;
    gReenteredSends = 0;
}

int32_t AHostBusses::getReenteredSendCount() { return gReenteredSends; }

void AHostBusses::checkThread() const {
    // A plain assert: with NDEBUG defined the check vanishes and a call from another thread goes
    // unnoticed.
    assert(std::this_thread::get_id() == owner_ && "the host bus model is main-thread only");
}

int32_t AHostBusses::getChannelCount() const {
    // Clamped because loops over channels use this count to index arrays of kAudioChannels
    // entries.
    return std::clamp<int32_t>(gDeckChannelCount, 0, kAudioChannels);
}

void AHostBusses::masterDelayChanged(int32_t frames) { ZOVDeck::reportOutputDelay(frames); }

bool AHostBusses::isRecording() const { return RecordChannelSet::instance().isRecording(); }

// --- External busses -----------------------------------------------------------------------

int32_t AHostBusses::addExternalBus(const char* name, int32_t kind, int32_t subKind, const void* firstClient,
                                    const void* secondClient, int32_t index) {
    checkThread();
    if (externalSlotCount_ >= kExternalSlotLimit)
        return -1;
    // A bus strip takes one slot; the other kinds take two neighbouring slots that point to the
    // same record, one for each side.
    const int32_t width = kind == kExternalBusStrip ? 1 : 2;
    auto* record = new ExternalBusRecord;
    record->id = gIdCounter + 1;
    record->kind = int16_t(kind);
    record->subKind = int16_t(subKind);
    record->index = index;
    record->name = name != nullptr ? name : "";
    if (firstClient != nullptr) {
        record->firstClient = firstClient;
        // With two clients the record keeps the engine index of the first one; the second client's
        // index is used only when there is no first.
        record->engineIndex = engine().engineCreateExternalBus(firstClient);
    }
    if (secondClient != nullptr) {
        record->secondClient = secondClient;
        const int32_t bus = engine().engineCreateExternalBus(secondClient);
        if (firstClient == nullptr)
            record->engineIndex = bus;
    }
    if (kind == kExternalBusStrip && index >= 0)
        record->engineIndex = engine().engineGetBusStripBusIndex(index);

    // Sorted by kind: the record goes before the first record of a greater kind.
    int32_t at = 0;
    // Passing over equal kinds too puts a new record behind the older ones of its kind, which
    // keeps the relative order of those.
    while (at < externalSlotCount_ && external_[at]->kind <= kind)
        ++at;
    // Moves from the end backwards so that no slot is overwritten before it is copied. Inserting
    // two slots at 3 into a table of 5 moves 4 to 6 and 3 to 5, then fills 3 and 4.
    for (int32_t s = externalSlotCount_ - 1; s >= at; --s)
        external_[s + width] = external_[s];
    for (int32_t w = 0; w < width; ++w)
        external_[at + w] = record;
    externalSlotCount_ += width;
    if (kind == kExternalBusOperatorAlias)
        aliasSlotCount_ += 2;
    return ++gIdCounter;
}

int32_t AHostBusses::findExternalSlot(int32_t id) const {
    // For a two-slot record this finds the first of its slots, which removal and destination
    // counting rely on.
    for (int32_t s = 0; s < externalSlotCount_; ++s)
        if (external_[s]->id == id)
            return s;
    return -1;
}

ExternalBusRecord* AHostBusses::findExternal(int32_t id) const {
    const int32_t slot = findExternalSlot(id);
    return slot >= 0 ? external_[slot] : nullptr;
}

const ExternalBusRecord* AHostBusses::getExternalBusAtSlot(int32_t slot) const {
    return slot >= 0 && slot < externalSlotCount_ ? external_[slot] : nullptr;
}

void AHostBusses::deleteEngineBusses(ExternalBusRecord* record) {
    // The engine identifies these busses by client pointer. Both pointers are cleared afterwards,
    // so a second call for the same record does nothing.
    if (record->firstClient != nullptr)
        engine().engineDeleteExternalBus(record->firstClient);
    if (record->secondClient != nullptr)
        engine().engineDeleteExternalBus(record->secondClient);
    record->firstClient = record->secondClient = nullptr;
}

// Closes the gap by the record's width and clears the slots freed at the end. Destinations behind
// the bus move down by as many positions as it occupied; stored routes are not adjusted here.
bool AHostBusses::removeExternalBus(int32_t id) {
    checkThread();
    const int32_t slot = findExternalSlot(id);
    if (slot < 0)
        return false;
    ExternalBusRecord* record = external_[slot];
    deleteEngineBusses(record);
    const int32_t width = record->kind == kExternalBusStrip ? 1 : 2;
    for (int32_t s = slot; s + width < externalSlotCount_; ++s)
        external_[s] = external_[s + width];
    for (int32_t w = 1; w <= width; ++w)
        external_[externalSlotCount_ - w] = nullptr;
    externalSlotCount_ -= width;
    if (record->kind == kExternalBusOperatorAlias)
        aliasSlotCount_ -= 2;
    // Deleted last, since the width and the alias count are taken from the record's kind.
    delete record;
    return true;
}

bool AHostBusses::setExternalBusClients(int32_t id, const void* firstClient, const void* secondClient) {
    checkThread();
    ExternalBusRecord* record = findExternal(id);
    if (record == nullptr || record->kind == kExternalBusStrip)
        return false;
    // The old busses go before the new ones are made, so passing the same client again does not
    // delete the bus just created. Strips are refused above because their bus is not made from
    // clients.
    deleteEngineBusses(record);
    int32_t first = -1, second = -1;
    if (firstClient != nullptr) {
        record->firstClient = firstClient;
        first = engine().engineCreateExternalBus(firstClient);
    }
    if (secondClient != nullptr) {
        record->secondClient = secondClient;
        second = engine().engineCreateExternalBus(secondClient);
    }
    if (firstClient != nullptr)
        record->engineIndex = first;
    else if (secondClient != nullptr)
        record->engineIndex = second;
    return true;
}

void AHostBusses::setExternalBusName(int32_t id, const char* name) {
    checkThread();
    if (ExternalBusRecord* record = findExternal(id))
        record->name = name != nullptr ? name : "";
}

void AHostBusses::removeAllExternalBuses() {
    checkThread();
    // Each pass removes the first record with all its slots, so the table shrinks until it is
    // empty.
    while (externalSlotCount_ > 0)
        removeExternalBus(external_[0]->id);
    aliasSlotCount_ = 0;
}

// Counts the eligible slots in front of the bus and adds the offset of the external part. With 4
// active outputs and 3 output slots before it, a bus is output destination 7; for sends, kSends is
// added and only send slots count.
int32_t AHostBusses::getExternalBusDestination(int32_t id, bool forSend) const {
    const int32_t slot = findExternalSlot(id);
    if (slot < 0)
        return -1;
    int32_t count = 0;
    for (int32_t s = 0; s < slot; ++s)
        count += (forSend ? isSendSlot(s) : isOutputSlot(s)) ? 1 : 0;
    const int32_t active = activeOutputs();
    return forSend ? kSends + active + count : active + count;
}

int32_t AHostBusses::addExternalBus(const char* name, int32_t kind, int32_t index) {
    return addExternalBus(name, kind, 0, nullptr, nullptr, index);
}

int32_t AHostBusses::addExternalBus(const char* name, int32_t kind, int32_t word, float* left, float* right,
                                    int32_t index) {
    return addExternalBus(name, kind, word, static_cast<const void*>(left), static_cast<const void*>(right), index);
}

void AHostBusses::setExternalBusBuffers(int32_t bus, float* left, float* right) {
    setExternalBusClients(bus, left, right);
}

// --- Destinations --------------------------------------------------------------------------

bool AHostBusses::isOutputSlot(int32_t slot) const {
    const ExternalBusRecord* r = external_[slot];
    return isOutputKind(r->kind) || isPlainStrip(r);
}

bool AHostBusses::isSendSlot(int32_t slot) const {
    const ExternalBusRecord* r = external_[slot];
    // A virtual bus counts once as a send although it fills two slots: of two neighbouring slots
    // exactly one is odd. In slots 4 and 5 that is 5, in 3 and 4 it is 3. An output bus counts
    // with both slots.
    return r->kind == kExternalBusOutput || isPlainStrip(r) || (r->kind == kExternalBusVirtual && (slot & 1) != 0);
}

int32_t AHostBusses::outputSlotPosition(int32_t n) const {
    if (n < 0)
        return -1;
    for (int32_t s = 0; s < externalSlotCount_; ++s)
        if (isOutputSlot(s) && n-- == 0)
            return s;
    return -1;
}

int32_t AHostBusses::sendSlotPosition(int32_t n) const {
    if (n < 0)
        return -1;
    for (int32_t s = 0; s < externalSlotCount_; ++s)
        if (isSendSlot(s) && n-- == 0)
            return s;
    return -1;
}

const ExternalBusRecord* AHostBusses::getOutputDestinationBus(int32_t n) const {
    const int32_t slot = outputSlotPosition(n);
    return slot >= 0 ? external_[slot] : nullptr;
}

const ExternalBusRecord* AHostBusses::getSendDestinationBus(int32_t n) const {
    const int32_t slot = sendSlotPosition(n);
    return slot >= 0 ? external_[slot] : nullptr;
}

int32_t AHostBusses::getOutputDestinationCount() const {
    const int32_t active = activeOutputs();
    // Alias slots are left out of the count although getOutputDestinationBus can still reach them
    // by position. Checks against this count therefore refuse positions that setChannelOutput
    // would look up.
    return active + externalSlotCount_ - aliasSlotCount_ - countBusStripsKind2() - countBusStripsKind1();
}

int32_t AHostBusses::getSendDestinationCount() const {
    int32_t slots = 0;
    for (int32_t s = 0; s < externalSlotCount_; ++s)
        slots += isSendSlot(s) ? 1 : 0;
    return kSends + activeOutputs() + slots;
}

// The inverse of plainStripRecordsBefore: a strip with two plain strips in front has number 2, and
// asking for 2 finds it again. A negative number finds nothing.
const ExternalBusRecord* AHostBusses::nthPlainStripRecord(int32_t n) const {
    for (int32_t s = 0; s < externalSlotCount_ && n >= 0; ++s)
        if (isPlainStrip(external_[s]) && n-- == 0)
            return external_[s];
    return nullptr;
}

int32_t AHostBusses::plainStripRecordsBefore(int32_t slot) const {
    int32_t count = 0;
    for (int32_t s = 0; s < slot; ++s)
        count += isPlainStrip(external_[s]) ? 1 : 0;
    return count;
}

const ExternalBusRecord* AHostBusses::findRecordOfKind(int32_t kind, int32_t index) const {
    for (int32_t s = 0; s < externalSlotCount_; ++s)
        if (external_[s]->kind == kind && external_[s]->index == index)
            return external_[s];
    return nullptr;
}

DestinationCode AHostBusses::encodeOutputDestination(int32_t d) const {
    if (d < 0)
        return 0;
    const int32_t active = activeOutputs();
    // The top byte carries the kind and the lower 24 bits the number. Kind 1 is a driver output,
    // so active output 3 becomes 0x01000003.
    if (d < active)
        return 0x01000000u | uint32_t(d);
    const int32_t slot = outputSlotPosition(d - active);
    if (slot < 0)
        return 0;
    const ExternalBusRecord* r = external_[slot];
    // Plain strips are numbered by their order among plain strips, other busses by their index;
    // decoding has to use the same choice.
    const int32_t number = isPlainStrip(r) ? plainStripRecordsBefore(slot) : r->index;
    return uint32_t(uint16_t(r->kind)) << 24 | (uint32_t(number) & 0xFFFFFFu);
}

int32_t AHostBusses::decodeOutputDestination(DestinationCode code) const {
    const int32_t kind = int32_t(code >> 24);
    const int32_t number = int32_t(code & 0xFFFFFFu);
    // Code 0, which encoding returns when there is no destination, therefore decodes to
    // destination 0. Numbers of these kinds come back without a check against the active outputs.
    if (kind == 0 || kind == 1)
        return number;
    const ExternalBusRecord* r =
        kind == kExternalBusStrip ? nthPlainStripRecord(number) : findRecordOfKind(kind, number);
    // Goes through the record to its first slot, so a code made from the second side of a two-slot
    // bus decodes to the first side.
    return r != nullptr ? getExternalBusDestination(r->id, false) : -1;
}

DestinationCode AHostBusses::encodeSendDestination(int32_t v) const {
    if (v < 0)
        return 0;
    if (v < kSends)
        return 0x10000000u | uint32_t(v);
    const int32_t active = activeOutputs();
    if (v - kSends < active)
        return 0x01000000u | uint32_t(v - kSends);
    const int32_t slot = sendSlotPosition(v - kSends - active);
    if (slot < 0)
        return 0;
    const ExternalBusRecord* r = external_[slot];
    // Bus strips are numbered among the plain strips, as the decoding counts them.
    const int32_t number = r->kind == kExternalBusStrip ? plainStripRecordsBefore(slot) : r->index;
    return uint32_t(uint16_t(r->kind)) << 24 | (uint32_t(number) & 0xFFFFFFu);
}

int32_t AHostBusses::decodeSendDestination(DestinationCode code) const {
    const int32_t kind = int32_t(code >> 24);
    const int32_t number = int32_t(code & 0xFFFFFFu);
    if (kind == 0 || kind == 16)
        return number;
    if (kind == 1)
        return number + kSends;
    const ExternalBusRecord* r =
        kind == kExternalBusStrip ? nthPlainStripRecord(number) : findRecordOfKind(kind, number);
    return r != nullptr ? getExternalBusDestination(r->id, true) : -1;
}

int32_t AHostBusses::getOutputDestinationChannel(int32_t d) const {
    const int32_t active = activeOutputs();
    if (d < active)
        return d;
    const ExternalBusRecord* r = getOutputDestinationBus(d - active);
    // Offsetting by kAudioChannels puts these numbers behind the audio channels, the same layout
    // that the route arrays use for bus strips.
    return r != nullptr ? r->index + kAudioChannels : 0;
}

int32_t AHostBusses::resolveChannelOutput(int32_t channel) const {
    if (channel < 0 || channel >= kRouteChannels)
        return 0;
    const int32_t d = outputs_[channel];
    const int32_t active = activeOutputs();
    const ExternalBusRecord* r = d >= active ? getOutputDestinationBus(d - active) : nullptr;
    if (r == nullptr || r->kind != kExternalBusOperatorAlias)
        return d;
    // An alias stands for the operator bus with the same index, so the destination of that bus is
    // returned. Without such a bus the alias's own destination is kept.
    const ExternalBusRecord* target = findRecordOfKind(kExternalBusOperator, r->index);
    return target != nullptr ? getExternalBusDestination(target->id, false) : d;
}

bool AHostBusses::getOutputDestinationName(int32_t d, CmStr& text, bool withoutSide) const {
    text = "";
    if (d < 0 || d >= getOutputDestinationCount())
        return false;
    const int32_t active = activeOutputs();
    if (d < active)
        return getOutputName(getActiveOutputChannel(d), text, withoutSide);
    const ExternalBusRecord* r = getOutputDestinationBus(d - active);
    if (r == nullptr)
        return false;
    text = r->name;
    return true;
}

bool AHostBusses::getSendDestinationName(int32_t v, CmStr& text) const {
    text = "";
    if (v < 0 || v >= getSendDestinationCount())
        return false;
    if (v < kSends) {
        AFxManager* manager = AFxManager::get();
        ANEffect* effect = manager != nullptr ? manager->getSendEffect(v) : nullptr;
        // An empty effect slot still counts as a valid destination: it gets the translated
        // placeholder text and the call returns true.
        if (effect != nullptr)
            text = effect->getName();
        else
            text.assignTranslated(kNoEffect);
        return true;
    }
    const int32_t active = activeOutputs();
    if (v - kSends < active)
        return getOutputName(getActiveOutputChannel(v - kSends), text, false);
    const ExternalBusRecord* r = getSendDestinationBus(v - kSends - active);
    if (r == nullptr)
        return false;
    text = r->name;
    return true;
}

bool AHostBusses::isOutputDestinationAllowed(int32_t channel, int32_t d) const {
    if (channel < 0 || d < 0 || channel >= kRouteChannels || d >= getOutputDestinationCount())
        return false;
    const int32_t active = activeOutputs();
    // Driver outputs are open to everyone, and audio channels may use any counted destination; the
    // limits below concern bus strips alone.
    if (d < active || channel < kAudioChannels)
        return true;
    const ExternalBusRecord* r = getOutputDestinationBus(d - active);
    if (r == nullptr)
        return false;
    // This order rules out loops between strips: strip 2 may feed 3, but neither itself nor 1.
    if (r->kind == kExternalBusStrip)
        return channel - kAudioChannels < r->index; // a strip feeds only higher-numbered strips
    return r->kind == kExternalBusOperator || r->kind == kExternalBusVirtual;
}

bool AHostBusses::isSendDestinationAllowed(int32_t channel, int32_t v) const {
    if (channel < 0 || v < 0 || channel >= kRouteChannels)
        return false;
    if (v < kSends)
        return true;
    if (v - kSends >= getOutputDestinationCount())
        return false;
    const int32_t active = activeOutputs();
    const int32_t output = outputs_[channel];
    // With the channel's output on 3, sends to 2 and 3 are refused, as both belong to pair 2. A
    // channel whose output is an external bus may send to any active output.
    if (v - kSends < active)
        return output >= active || even(v - kSends) != even(output); // never the own output pair
    const ExternalBusRecord* r = getSendDestinationBus(v - kSends - active);
    if (r == nullptr)
        return false;
    const ExternalBusRecord* own = output >= active ? getOutputDestinationBus(output - active) : nullptr;
    if (r->kind == kExternalBusStrip) {
        // The ordering rule for strip outputs applies to their sends as well, so a send cannot
        // close a loop either.
        if (channel >= kAudioChannels && !(channel - kAudioChannels < r->index))
            return false;
        return r != own;
    }
    if (r->kind == kExternalBusVirtual)
        return r != own;
    return false;
}

// --- Routes --------------------------------------------------------------------------------

bool AHostBusses::setChannelOutput(int32_t channel, int32_t d) {
    checkThread();
    if (channel < 0 || channel >= kRouteChannels || d < 0)
        return false;
    const int32_t active = getActiveOutputCount();
    int32_t target = d;
    if (d >= active) {
        const ExternalBusRecord* r = getOutputDestinationBus(d - active);
        if (r == nullptr)
            return false;
        // The engine does not know destination numbers; an external bus is addressed by its
        // engineIndex.
        target = r->engineIndex;
    }
    const bool accepted = channel < kAudioChannels
                              ? engine().engineSetChannelOutputPair(channel, even(target))
                              : engine().engineSetBusStripOutputPair(channel - kAudioChannels, even(target));
    if (!accepted)
        return false;
    // The engine gets the even start of the pair, but the number kept is the one asked for:
    // destination 3 routes to pair 2 and is still reported as 3.
    outputs_[channel] = int16_t(d);
    return true;
}

int32_t AHostBusses::getChannelOutput(int32_t channel) const {
    return channel >= 0 && channel < kRouteChannels ? outputs_[channel] : 0;
}

bool AHostBusses::setChannelSend(int32_t channel, int32_t slot, int32_t v) {
    checkThread();
    if (gSendInProgress) {
        // The outer call re-applies every route, so a nested one is answered as done; it is
        // counted and logged so that a caller relying on it shows up.
        ++gReenteredSends;
        std::fprintf(stderr, "AHostBusses: nested send routing of channel %d slot %d ignored\n", int(channel),
                     int(slot));
        return true;
    }
    // The destructor lowers the flag on each way out, including the early returns; a flag left up
    // would turn later calls into ignored ones.
    struct Guard {
        Guard() { gSendInProgress = true; }
        ~Guard() { gSendInProgress = false; }
    } guard;
    if (channel < 0 || channel >= kRouteChannels || slot < 0 || slot >= kSends || v < 0)
        return false;
    const int32_t active = getActiveOutputCount();
    int32_t target;
    if (v < kSends)
        target = -1 - v;
    else if (v - kSends < active)
        target = v - kSends;
    else {
        const ExternalBusRecord* r = getSendDestinationBus(v - kSends - active);
        if (r == nullptr)
            return false;
        target = r->engineIndex;
    }
    const bool accepted = channel < kAudioChannels
                              ? engine().engineRouteChannelSend(channel, slot, target)
                              : engine().engineRouteBusStripSend(channel - kAudioChannels, slot, target);
    if (!accepted)
        return false;
    sends_[channel][slot] = int16_t(v);
    return true;
}

int32_t AHostBusses::getChannelSend(int32_t channel, int32_t slot) const {
    if (channel < 0 || channel >= kRouteChannels || slot < 0 || slot >= kSends)
        return 0;
    return sends_[channel][slot];
}

void AHostBusses::tellBusOutputChanged(int32_t, int32_t) {
    // The graph leads the send returns to where the busses now go.
    if (AOperatorContainer* root = rootContainer())
        root->refreshSends();
}

bool AHostBusses::setBusOutput(int32_t bus, int32_t d) {
    checkThread();
    if (bus < 0 || bus >= kBusOutputs || d < 0)
        return false;
    // Busses are routed in whole pairs, and unlike a channel output the rounded number is also
    // what gets stored: asking for 5 keeps 4.
    const int32_t e = even(d);
    if (e >= getOutputDestinationCount() || !engine().engineSetBusOutput(bus, e))
        return false;
    // Stored before the notification, so that a refresh reading the bus outputs finds the new
    // value.
    busOutputs_[bus] = int16_t(e);
    tellBusOutputChanged(bus, e);
    return true;
}

int32_t AHostBusses::getBusOutput(int32_t bus) const {
    return bus >= 0 && bus < kBusOutputs ? busOutputs_[bus] : 0;
}

// Renumbers stored routes after outputs were removed or added and sends them to the engine. One
// pending change is handled per call, a removal first; with none pending, the routes are applied
// again as they are. The setters resolve numbers against the present active outputs, so these must
// already be up to date.
void AHostBusses::shiftRoutes(bool includeBusOutputs) {
    checkThread();
    if (outputRemoved_ >= 0) {
        const int32_t r = outputRemoved_;
        const int32_t n = removedCount_;
        forEachRouteChannel([&](int32_t c) {
            const int32_t d = outputs_[c];
            // With r = 4 and n = 2, output 6 becomes 4 and output 1 stays, while a route to 4
            // itself falls back to destination 0.
            setChannelOutput(c, d == r ? 0 : d > r ? d - n : d);
            for (int32_t k = 0; k < kSends; ++k) {
                const int32_t v = sends_[c][k];
                // A send to the removed output returns to effect send k, its start-up value. For
                // effect sends v - kSends is negative, so they match neither test and keep their
                // number.
                setChannelSend(c, k, v - kSends == r ? k : v - kSends > r ? v - n : v);
            }
        });
        if (includeBusOutputs)
            for (int32_t k = 0; k < kBusOutputs; ++k) {
                const int32_t value = busOutputs_[k];
                // A bus that lost its output goes back to the pair of its own number: bus 3 to
                // pair 2.
                setBusOutput(k, value == r ? even(k) : value > r ? even(value - n) : even(value));
            }
        // Cleared once the routes have moved; a marker left set would shift them again on the next
        // call.
        outputRemoved_ = -1;
        return;
    }
    if (outputAdded_ >= 0) {
        const int32_t a = outputAdded_;
        const int32_t n = addedCount_;
        forEachRouteChannel([&](int32_t c) {
            const int32_t d = outputs_[c];
            // With two outputs inserted at 2, output 2 becomes 4 and output 1 stays. The route
            // itself still leads to the same output or bus as before.
            setChannelOutput(c, d >= a ? d + n : d);
            for (int32_t k = 0; k < kSends; ++k) {
                const int32_t v = sends_[c][k];
                setChannelSend(c, k, v - kSends >= a ? v + n : v);
            }
        });
        if (includeBusOutputs)
            for (int32_t k = 0; k < kBusOutputs; ++k) {
                const int32_t value = busOutputs_[k];
                setBusOutput(k, value >= a ? even(value + n) : even(value));
            }
        outputAdded_ = -1;
        return;
    }
    forEachRouteChannel([&](int32_t c) {
        setChannelOutput(c, outputs_[c]);
        for (int32_t k = 0; k < kSends; ++k)
            setChannelSend(c, k, sends_[c][k]);
    });
    if (includeBusOutputs)
        for (int32_t k = 0; k < kBusOutputs; ++k)
            setBusOutput(k, even(busOutputs_[k]));
}

// --- The devices' view ---------------------------------------------------------------------

// No channel is switched off here: the mixer's channel settings are not kept by this model.
bool AHostBusses::isChannelSwitchedOff(int32_t) { return false; }

bool AHostBusses::isChannelLinked(int32_t channel) {
    // The stereo bit is read from the lower channel of the pair, so 4 and 5 give the same answer.
    return channel >= 0 && channel < kAudioChannels && AChannelActivation::instance().isStereo(even(channel));
}

bool AHostBusses::isMonitoringListed(int32_t channel) { return AChannelActivation::instance().isMonitoring(channel); }

void AHostBusses::setInputMonitoring(int32_t channel, bool on) { AChannelActivation::instance().setMonitor(channel, on); }

int32_t AHostBusses::getSendOutputPair(int32_t send) { return even(getBusOutput(send)); }

} // namespace lumetra
