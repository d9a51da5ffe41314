/*
 * Runs the network link between stations: settings, the station list, and shared locators, tempo
 * and bandwidth. The engine delivers data packets to onDataPacket, which only copies them into a
 * ring; idle drains it, and handlePacket acts on each record. Stations form a circle, so a record
 * usually travels by being sent on under its original sender's word until it is back where it
 * began. A hello makes stations report themselves and, once it returns, starts the token that
 * fixes their order. Settings changes mostly clear the list and send a new hello. MIDI bypasses
 * the ring and goes straight to the installed sink.
 */
#include "transport/link/ZovSkarn.h"

#include "transport/link/ZOVSkarnMidiDevice.h"

#include "devices/core/PStudio.h"
#include "engine/EngineCalls.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/object/Registration.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UController.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVDeckRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumetra {

namespace {

std::atomic<ZovSkarn*> gDevice{nullptr};
// Atomic because the sink is set by the MIDI device and read in the engine's MIDI callback.
std::atomic<ZovSkarn::MidiSink> gMidiSink{nullptr};
ZovSkarn::ViewMaker gViewMaker = nullptr;
ZovSkarn::Clock gClock = nullptr;
// reservePorts runs again from the bus configuration it changes.
bool gReserving = false;

constexpr uint32_t kOnlineFlag = 1;
constexpr const char* kDefaultNameFormat = "%s Mac (%d)";
constexpr const char* kProgramName = "Lumetra Kiv";

// Payload fields are written lowest byte first, so that stations of either byte order read the
// same values.
void putLittle32(uint8_t* p, uint32_t v) { skarnWriteLittle32(p, v); }
uint32_t getLittle32(const uint8_t* p) { return skarnReadLittle32(p); }
void putLittle16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Goes through uint16_t so that the sign comes back: FF FF reads as -1, which handleRingOrder then
// rejects as a count.
int16_t getLittle16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
void putDouble(uint8_t* p, double v)
{
    // The bit pattern is copied, not converted: 1.0 is 0x3FF0000000000000 and ends with the bytes
    // F0 3F.
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(bits >> (8 * i));
}
double getDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64_t(p[i]) << (8 * i);
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Header words, unlike the payload, are in the host's own byte order. The copy avoids an unaligned
// read, as a packet can start at any offset in the ring.
uint32_t hostWord(const uint8_t* packet, int32_t offset)
{
    uint32_t v = 0;
    std::memcpy(&v, packet + offset, 4);
    return v;
}

bool writeBytes(FByteStream& stream, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        if (!stream.writeUInt8(p[i]))
            return false;
    return true;
}

bool readBytes(FByteStream& stream, void* data, size_t size)
{
    auto* p = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        if (!stream.readUInt8(p[i]))
            return false;
    return true;
}

// A key that is missing gives 0, whatever the lookup left in the variable.
int32_t settingInt(const char* key)
{
    int32_t value = 0;
    return FDefaultPool::lookupInt(ZovSkarn::kSettingsSection, key, value) ? value : 0;
}

} // namespace

ZovSkarn::ZovSkarn() : PDevice(kDeviceName), ring_(new uint8_t[kRingBytes]())
{
    if (MIdleHook* idleHook = MModelServices::instance().idle)
        idleHook->addIdleReceiver(this);
}

ZovSkarn::~ZovSkarn()
{
    stations_.clear();
    // Only the device that startup installed owns the callbacks and the queued records; another
    // instance must leave them as they are.
    if (gDevice.load() == this) {
        // The callbacks hold this object as their context, so they are taken away before the rest
        // of it goes.
        engineSkarnSetDataCallback(nullptr, nullptr);
        engineSkarnSetMidiCallback(nullptr, nullptr);
        // The channel is the process's, what this link queued its own: a record no block
        // carried before the device went (its leave, with no audio running) would go out
        // as the next program's link's, ahead of that link's own.
        engineSkarnDiscardQueued();
        gDevice.store(nullptr);
    }
    if (clientOfTransport_) {
        gTransport().removeClient(this);
        gTransport().removeDependent(this);
    }
    if (MIdleHook* idleHook = MModelServices::instance().idle)
        idleHook->removeIdleReceiver(this);
}

ZovSkarn* ZovSkarn::get() { return gDevice.load(std::memory_order_acquire); }

int32_t ZovSkarn::startup()
{
    if (get())
        return 1;
    auto* device = new ZovSkarn();
    gDevice.store(device, std::memory_order_release);
    ZOVDeck::neighbours().shutdownLink = &ZovSkarn::engineClosingHook;
    // The current hooks are fetched first and one is replaced, so those that others have set stay
    // in place.
    AHostBussesHooks hooks = AHostBusses::hooks();
    hooks.prepareLinkChannels = &ZovSkarn::busChannelsHook;
    AHostBusses::setHooks(hooks);
    if (PStudio* studio = PStudio::getStudio()) {
        // One reference for the studio, while the release below drops the one startup held.
        device->retain();
        studio->addDevice(device, kStudioFlags);
    }
    device->release();
    return 1;
}

void ZovSkarn::setMidiSink(MidiSink sink) { gMidiSink.store(sink, std::memory_order_release); }
void ZovSkarn::setViewMaker(ViewMaker maker) { gViewMaker = maker; }
void ZovSkarn::setClock(Clock clock) { gClock = clock; }
// Milliseconds; the leave wait and the self test measure their deadlines with this, so a replaced
// clock drives both.
int32_t ZovSkarn::now() { return gClock ? gClock() : UController::getMilliseconds(); }

UView* ZovSkarn::createView(int32_t kind)
{
    return kind == kSetupViewKind && gViewMaker ? gViewMaker(this) : nullptr;
}

// --- Station word and name ----------------------------------------------------------------------

void ZovSkarn::ensureStationWord()
{
    // Zero means that no word has been made yet, and several tests elsewhere treat it that way.
    if (stationWord_ != 0)
        return;
    const double ns = engineGetHostTime();
    const int32_t saturated = ns >= 2147483647.0 ? 0x7FFFFFFF : ns <= 0 ? 0 : int32_t(ns);
    // The low byte is the station id and the host time fills the upper 24 bits: id 5 at 1000 ns
    // (0x3E8) gives 0x0003E805. The value is saturated before the cast, because converting a
    // double beyond the int32_t range is undefined.
    stationWord_ = uint32_t(engineSkarnGetStationId() & 0xFF) | (uint32_t(saturated) << 8);
    makeStationName();
}

void ZovSkarn::makeStationName()
{
    // A name the user gave is never replaced by the default one.
    if (userNamed_)
        return;
    char text[sizeof stationName_];
    std::snprintf(text, sizeof text, kDefaultNameFormat, kProgramName, int(stationWord_ & 0xFF));
    // The flag is raised only for a real difference, as it makes handleRingOrder send the
    // station's record again.
    if (std::strcmp(text, stationName_) != 0) {
        std::memcpy(stationName_, text, sizeof text);
        nameChanged_ = true;
    }
}

void ZovSkarn::setStationName(const char* text)
{
    // Null becomes an empty name, and a long one is cut to the size of the field.
    std::snprintf(stationName_, sizeof stationName_, "%s", text ? text : "");
    userNamed_ = true;
    changed_ = true;
    // Ends in a hello, if the link is active, and the answers to it bring the new name to the
    // others.
    configureEngine();
}

// --- Driver channels ----------------------------------------------------------------------------

int32_t ZovSkarn::getInputCount() const
{
    int32_t inputs = 0, outputs = 0;
    engineGetChannelCounts(&inputs, &outputs);
    return inputs;
}

int32_t ZovSkarn::getOutputCount() const
{
    int32_t inputs = 0, outputs = 0;
    engineGetChannelCounts(&inputs, &outputs);
    return outputs;
}

bool ZovSkarn::getInputName(int32_t index, char* text) const
{
    // The first argument picks the side: 1 asks for an input, 0 for an output.
    return engineGetChannelName(1, index, text, nullptr) != 0;
}

bool ZovSkarn::getOutputName(int32_t index, char* text) const
{
    return engineGetChannelName(0, index, text, nullptr) != 0;
}

bool ZovSkarn::isInputInUse(int32_t index) const
{
    char name[64] = {};
    int32_t active = 0;
    // A channel the engine cannot name counts as not in use.
    return engineGetChannelName(1, index, name, &active) && active != 0;
}

bool ZovSkarn::isOutputInUse(int32_t index) const
{
    char name[64] = {};
    int32_t active = 0;
    return engineGetChannelName(0, index, name, &active) && active != 0;
}

// --- Settings -----------------------------------------------------------------------------------

void ZovSkarn::setActive(bool on)
{
    if (on == active_) {
        // Repeating the current state just tells the engine again. During a leave it must not,
        // since switching off now would stop the leave record before it is out.
        if (!leaving_)
            engineSkarnEnable(on);
        return;
    }
    if (!on)
        leave();
    active_ = on;
    // Needs active_ to be set already, because reservePorts returns at once on an inactive link.
    reservePorts();
    if (!on && online_)
        setOnline(false);
    if (on) {
        // Switching on again during the wait cancels the leave, so that idle does not turn the
        // engine off later.
        leaving_ = false;
        engineSkarnEnable(true);
        sendStationInfo();
    }
    changed_ = true;
    resetStations();
}

void ZovSkarn::setOnline(bool on)
{
    // Being online requires an active link, so this may switch it on; the reverse holds in
    // setActive, which takes an inactive link offline.
    if (on && !active_)
        setActive(true);
    engineSkarnSetFollowSync(on);
    if (on != online_) {
        online_ = on;
        changed_ = true;
        resetStations();
    }
}

void ZovSkarn::setBandwidthBits(int32_t bits)
{
    // The stored, announced and engine values are all the clamped one: a request for 32 gives 24
    // in the three places.
    bandwidthBits_ = std::clamp(bits, 1, 24);
    uint8_t payload[8] = {};
    // The width sits in the second word of the payload, where the kBandwidth case reads it; the
    // first stays zero.
    putLittle32(payload + 4, uint32_t(bandwidthBits_));
    send(kBandwidth, payload, sizeof payload, stationWord_);
    engineSkarnSetBandwidth(bandwidthBits_);
}

void ZovSkarn::setTransmitTimeOffset(int32_t samples)
{
    transmitOffset_ = samples;
    engineSkarnSetTransmitOffset(samples);
    changed_ = true;
    resetStations();
}

void ZovSkarn::setInputPort(int32_t index)
{
    inputPort_ = index;
    reservePorts();
    changed_ = true;
    resetStations();
}

void ZovSkarn::setOutputPort(int32_t index)
{
    outputPort_ = index;
    reservePorts();
    changed_ = true;
    resetStations();
}

void ZovSkarn::reservePorts()
{
    if (gReserving || !active_)
        return;
    gReserving = true;
    bool change = false;
    if (AHostBusses* busses = AHostBusses::get()) {
        // Channels are activated in pairs that begin at an even index, so channel 5 is covered by
        // activating pair 4.
        const int32_t input = inputPort_ & ~1;
        if (!isInputInUse(input)) {
            busses->activateInputPair(input);
            change = true;
        }
        const int32_t output = outputPort_ & ~1;
        if (!isOutputInUse(output)) {
            busses->activateOutputPair(output);
            change = true;
        }
        // Both pairs go into one commit. That commit can call back into this method through
        // busChannelsHook, which gReserving stops.
        if (change)
            busses->commit(false);
    }
    // The engine gets the exact channel, not the start of its pair.
    engineSkarnSetInputChannel(inputPort_);
    engineSkarnSetOutputChannel(outputPort_);
    gReserving = false;
}

bool ZovSkarn::activatePorts()
{
    // Comes first because the setters below already send records that carry the station word.
    ensureStationWord();
    if (FDefaultPool::getSection(kSettingsSection, 0, false)) {
        setInputPort(settingInt("InputPort"));
        setOutputPort(settingInt("OutputPort"));
        setTransmitTimeOffset(settingInt("TransmitTimeOffset"));
        setBandwidthBits(std::clamp(settingInt("BandwidthBits"), 1, 24));
        // The order decides a conflict: with Online 1 and Active 0 stored, setOnline switches the
        // link on and setActive then switches it off and takes it offline, so Active wins.
        setOnline(settingInt("Online") != 0);
        setActive(settingInt("Active") != 0);
    }
    if (!clientOfTransport_) {
        gTransport().addClient(this);
        gTransport().addDependent(this);
        clientOfTransport_ = true;
    }
    configureEngine();
    // Forced, since the values last sent may equal the present ones and would otherwise be held
    // back.
    sendTempo(true);
    sendLocators(true);
    return true;
}

bool ZovSkarn::deactivatePorts(bool)
{
    if (clientOfTransport_) {
        gTransport().removeClient(this);
        gTransport().removeDependent(this);
        clientOfTransport_ = false;
    }
    return true;
}

void ZovSkarn::saveSettings()
{
    // The keys must match those activatePorts looks up.
    const struct {
        const char* key;
        int32_t value;
    } entries[] = {{"InputPort", inputPort_},          {"OutputPort", outputPort_},
                   {"TransmitTimeOffset", transmitOffset_}, {"BandwidthBits", bandwidthBits_},
                   {"Online", online_ ? 1 : 0},        {"Active", active_ ? 1 : 0}};
    for (const auto& entry : entries)
        FDefaultPool::setInt(kSettingsSection, entry.key, entry.value);
}

void ZovSkarn::configureEngine()
{
    ensureStationWord();
    // Gives the engine a raw pointer to this object, which the destructor takes back.
    engineSkarnSetDataCallback(&ZovSkarn::onDataPacket, this);
    engineSkarnSetMidiCallback(&ZovSkarn::onMidiPacket, this);
    engineSkarnSetOutputChannel(outputPort_);
    engineSkarnSetInputChannel(inputPort_);
    // As in setActive, a leave under way keeps the engine enabled until idle ends it.
    if (!leaving_)
        engineSkarnEnable(active_);
    engineSkarnSetFollowSync(online_);
    engineSkarnSetBandwidth(bandwidthBits_);
    engineSkarnSetSyncSending(sendSync_);
    engineSkarnSetTransmitOffset(transmitOffset_);
    resetStations();
}

// --- Stations -----------------------------------------------------------------------------------

const SkarnStation* ZovSkarn::getStation(int32_t index) const
{
    // An index out of range answers null, so a caller can hold an index across a reset of the
    // list.
    return index >= 0 && index < int32_t(stations_.size()) ? stations_[size_t(index)].get() : nullptr;
}

void ZovSkarn::clearStations()
{
    if (!stations_.empty())
        changed_ = true;
    stations_.clear();
}

void ZovSkarn::resetStations()
{
    // The list is rebuilt from the answers: the hello goes round, stations send their records, and
    // its return here starts the ring order.
    clearStations();
    if (active_)
        sendHello();
}

bool ZovSkarn::takeChanged()
{
    const bool was = changed_;
    // Reading clears the mark, so one change is reported once, to whoever asks first.
    changed_ = false;
    return was;
}

// The sender is passed separately from this station's word, because a relayed record must keep its
// origin: that is how the origin recognizes it and ends its trip.
void ZovSkarn::send(uint32_t command, const uint8_t* payload, int32_t length, uint32_t sender)
{
    // An installed hook takes the place of the engine entirely; the record is counted either way.
    if (sendHook_)
        sendHook_(this, command, payload, length, sender, sendContext_);
    else
        engineSkarnSendData(payload, length, command, sender, -1);
    txCount_.fetch_add(1, std::memory_order_relaxed);
}

void ZovSkarn::sendHello() { send(kHello, nullptr, 0, stationWord_); }

void ZovSkarn::sendStationInfo()
{
    if (!active_)
        return;
    // Zero-filled, so the bytes that are not set below go out as zero. The offsets are a wire
    // format and must match those in handleStationInfo.
    uint8_t info[kInfoBytes] = {};
    const double rate = engineGetSampleRate();
    putDouble(info, rate > 0 ? rate : 44100.0);
    putLittle32(info + 16, online_ ? kOnlineFlag : 0);
    putLittle32(info + 20, uint32_t(transmitOffset_));
    int32_t in = 0, out = 0;
    engineGetLatencies(&in, &out);
    putLittle32(info + 24, uint32_t(in));
    putLittle32(info + 28, uint32_t(out));
    info[47] = uint8_t(bandwidthBits_);
    // At most 31 bytes of the name; the zero-filled record ends it.
    std::memcpy(info + 48, stationName_, strnlen(stationName_, 31));
    // Cleared before sending, so the ring order does not announce the same name twice.
    nameChanged_ = false;
    send(kStationInfo, info, kInfoBytes, stationWord_);
}

void ZovSkarn::startRingOrder()
{
    uint8_t token[kTokenBytes] = {};
    // Phase 0 and one entry, this station's own word in slot 0; the others add theirs behind it.
    putLittle16(token, 0);
    putLittle16(token + 2, 1);
    putLittle32(token + 4, stationWord_);
    send(kRingOrder, token, kTokenBytes, stationWord_);
}

void ZovSkarn::applyRingOrder(const uint8_t* token, int32_t count)
{
    // Each word's slot in the token becomes the index of its station. Words without a record in
    // the list are passed over.
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = getLittle32(token + 4 + 4 * i);
        for (auto& station : stations_)
            if (station->word == word)
                station->ringIndex = i;
        if (word == stationWord_) {
            myIndex_ = i;
            makeStationName();
        }
    }
    // Sorts by swapping. With the token A, C, B and the list A, B, C, the indexes are 0, 2, 1; at
    // position 1 the search finds C at 2 and swaps it with B.
    for (size_t i = 0; i < stations_.size(); ++i) {
        if (stations_[i]->ringIndex == int32_t(i))
            continue;
        size_t found = i + 1;
        while (found < stations_.size() && stations_[found]->ringIndex != int32_t(i))
            ++found;
        // No station holds this index, for example because its record has not arrived, so the rest
        // stays as it is.
        if (found >= stations_.size())
            break;
        std::swap(stations_[i], stations_[found]);
        if (stations_[i]->word == stationWord_) {
            myIndex_ = int32_t(i);
            makeStationName();
        }
    }
    changed_ = true;
}

void ZovSkarn::leave()
{
    clearStations();
    // Set before the record goes out, so no station record or hello follows it while the link
    // leaves.
    active_ = false;
    send(kLeave, nullptr, 0, stationWord_);
    leaving_ = true;
    leavingDeadline_ = now() + kLeaveMs;
}

void ZovSkarn::engineClosing()
{
    if (!active_)
        return;
    leave();
    // Waits in steps of 5 ms until the engine has sent its queue, but no longer than the leave
    // time. With a send hook the record never reached the engine, so there is nothing to wait for.
    for (int32_t waited = 0; waited < kLeaveMs && !sendHook_ && engineSkarnDataPending(); waited += 5)
        UController::delayMilliseconds(5);
    // The link was not switched off by the user, so the setting comes back as it was and idle has
    // no leave to finish.
    leaving_ = false;
    active_ = true;
}

void ZovSkarn::engineClosingHook()
{
    if (ZovSkarn* device = get())
        device->engineClosing();
}

void ZovSkarn::busChannelsHook()
{
    if (ZovSkarn* device = get())
        device->reservePorts();
}

bool ZovSkarn::sendMidi(double time, const uint8_t bytes[4], bool flag)
{
    // Counted before the engine answers, so a message it refuses is included.
    txCount_.fetch_add(1, std::memory_order_relaxed);
    return engineSkarnSendMidi(time, bytes, flag);
}

// --- Locators and tempo -------------------------------------------------------------------------

void ZovSkarn::sendLocators(bool force)
{
    TGTransport& transport = gTransport();
    const double rate = transport.getSampleRate();
    // Rounded to the nearest sample: 0.00002 s at 44100 is 0.882 and becomes 1. The comparison
    // below uses the rounded values, so a move that stays on the same sample sends nothing.
    const double left = std::floor(rate * transport.getLeftLocator().convertInto(gSecondsDomain) + 0.5);
    const double right = std::floor(rate * transport.getRightLocator().convertInto(gSecondsDomain) + 0.5);
    const bool cycle = transport.isCycleOn();
    if (!force && left == lastLeft_ && right == lastRight_ && cycle == lastCycle_)
        return;
    lastLeft_ = left;
    lastRight_ = right;
    lastCycle_ = cycle;
    uint8_t payload[24] = {};
    putDouble(payload, left);
    putDouble(payload + 8, right);
    putLittle32(payload + 16, cycle ? 1 : 0);
    send(kLocators, payload, sizeof payload, stationWord_);
}

void ZovSkarn::sendTempo(bool force)
{
    TTempoMap* map = gTransport().getTempoMap();
    if (!map)
        return;
    const double tempo = map->getRehearsalTempo();
    const bool fixed = map->getRehearsalMode();
    // Exact comparison is intended: it asks whether the value differs from the one last sent, not
    // whether two tempos are close.
    if (!force && tempo == lastTempo_ && fixed == lastFixedTempo_)
        return;
    lastTempo_ = tempo;
    lastFixedTempo_ = fixed;
    uint8_t payload[16] = {};
    putDouble(payload, tempo);
    putLittle32(payload + 8, fixed ? 1 : 0);
    send(kTempo, payload, sizeof payload, stationWord_);
}

void ZovSkarn::update(CmObject* sender, int32_t hint)
{
    // The notice does not say what changed, so both are offered, and their own comparisons hold
    // back what is the same.
    if (sender == &gTransport() && hint == 1) {
        sendTempo(false);
        sendLocators(false);
    }
}

// --- Self test ----------------------------------------------------------------------------------

void ZovSkarn::startSelfTest()
{
    testSent_ = testReceived_ = testErrors_ = 0;
    selfTestOn_ = true;
    sendTestPacket();
}

void ZovSkarn::stopSelfTest()
{
    testWaiting_ = false;
    selfTestOn_ = false;
    changed_ = true;
}

void ZovSkarn::getSelfTestCounts(uint32_t* sent, uint32_t* received, uint32_t* errors) const
{
    // A caller may pass null for a count it does not want. While the test is off the counts read
    // as zero, although the members keep their values.
    if (sent)
        *sent = selfTestOn_ ? testSent_ : 0;
    if (received)
        *received = selfTestOn_ ? testReceived_ : 0;
    if (errors)
        *errors = selfTestOn_ ? testErrors_ : 0;
}

void ZovSkarn::sendTestPacket()
{
    // A new pattern for each packet lets a late answer to an earlier one show up as a mismatch.
    for (uint8_t& byte : testPattern_)
        byte = uint8_t(std::rand() & 0xFF);
    testWaiting_ = true;
    ++testSent_;
    send(kSelfTest, testPattern_, kTestBytes, stationWord_);
    int32_t in = 0, out = 0;
    engineGetLatencies(&in, &out);
    double rate = engineGetSampleRate();
    if (rate <= 0)
        rate = 44100.0;
    // Twice the round trip of the driver, in milliseconds: 512 + 512 samples at 44100 give 1024 *
    // 2000 / 44100 = 46, which is raised to 200 below. A sum of 44100 samples gives 2000 and is
    // used as it is.
    const uint32_t timeout = uint32_t(uint32_t(in + out) * 2000u / uint32_t(rate));
    testDeadline_ = now() + int32_t(std::clamp<uint32_t>(timeout, 200, 5000));
    changed_ = true;
}

// --- Receiving ----------------------------------------------------------------------------------

void ZovSkarn::onDataPacket(const uint8_t* packet, void* context)
{
    // The writing half of a ring with one writer and one reader: this side stores writeIndex_
    // alone, and drainRing stores readIndex_ alone, so no lock is needed.
    auto* self = static_cast<ZovSkarn*>(context);
    if (!self || !packet)
        return;
    const uint32_t length = uint32_t(kSkarnDataHeaderBytes) + hostWord(packet, kSkarnLengthOffset);
    if (length >= uint32_t(kRingUsed)) {
        self->dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    uint32_t w = self->writeIndex_.load(std::memory_order_relaxed);
    const uint32_t r = self->readIndex_.load(std::memory_order_acquire);
    // Never over entries not read yet: the newest packet is dropped instead.
    bool wrap = false;
    // With the writer ahead of the reader, the space up to kRingUsed is tried first, then the
    // front. A packet must end before the reader's position, as equal indexes mean an empty ring:
    // with the reader at 300, a packet of 299 bytes fits at the front and one of 300 is dropped.
    if (w >= r) {
        if (w + length >= uint32_t(kRingUsed)) {
            if (length >= r) {
                self->dropped_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            wrap = true;
        }
    } else if (w + length >= r) {
        self->dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    uint8_t* ring = self->ring_.get();
    if (wrap) {
        // A zero first word tells the reader to go on at the front. This relies on the first word
        // of a real packet not being zero.
        std::memset(ring + w, 0, 4);
        w = 0;
    }
    std::memcpy(ring + w, packet, length);
    // Published after the copy, so a reader that sees the new index also sees the whole packet.
    self->writeIndex_.store(w + length, std::memory_order_release);
}

void ZovSkarn::onMidiPacket(double time, const uint8_t bytes[4], bool flag, void*)
{
    if (MidiSink sink = gMidiSink.load(std::memory_order_acquire))
        sink(time, bytes, flag);
}

void ZovSkarn::drainRing()
{
    uint32_t r = readIndex_.load(std::memory_order_relaxed);
    for (;;) {
        // Loaded again on every pass, so packets that arrive during the drain are handled in the
        // same call.
        const uint32_t w = writeIndex_.load(std::memory_order_acquire);
        if (r == w)
            break;
        const uint8_t* entry = ring_.get() + r;
        // The writer's wrap mark: reading goes on at offset 0, and the space behind the mark is
        // given back at once.
        if (hostWord(entry, 0) == 0) {
            r = 0;
            readIndex_.store(0, std::memory_order_release);
            if (w == 0)
                break;
            entry = ring_.get();
        }
        const uint32_t length = uint32_t(kSkarnDataHeaderBytes) + hostWord(entry, kSkarnLengthOffset);
        handlePacket(entry);
        r += length;
        // Moved only after the packet was handled, because handlePacket reads the payload directly
        // from the ring.
        readIndex_.store(r, std::memory_order_release);
    }
}

void ZovSkarn::idle()
{
    // Runs before the deadlines are checked, so that a self-test answer already waiting in the
    // ring is not counted as lost.
    drainRing();
    if (leaving_ && now() - leavingDeadline_ >= 0) {
        leaving_ = false;
        // Only a link that is still inactive is switched off at the end of the wait.
        if (!active_)
            engineSkarnEnable(false);
    }
    // One deadline serves two purposes: while an answer is awaited it is the timeout and counts an
    // error, and after an answer it is the pause. Both end in the next packet.
    if (selfTestOn_ && now() > testDeadline_) {
        if (testWaiting_)
            ++testErrors_;
        sendTestPacket();
    }
}

bool ZovSkarn::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        idle();
        return false;
    }
    if (message->is("SyncActivate")) {
        setActive(true);
        setOnline(true);
        return true;
    }
    if (message->is("SyncDeactivate")) {
        // Takes the station offline but leaves the link active.
        setOnline(false);
        return true;
    }
    if (message->is("Cycle changed")) {
        sendLocators(false);
        return true;
    }
    return PDevice::handleMessage(message);
}

void ZovSkarn::handleStationInfo(const uint8_t* payload, uint32_t sender, uint32_t length)
{
    // A shorter record is ignored and not passed on; the fixed offsets below need its full length.
    if (length < uint32_t(kInfoBytes))
        return;
    if (stations_.size() < size_t(kMaxStations)) {
        SkarnStation* record = nullptr;
        // A station already known is updated in place, so a repeated record adds no second entry.
        for (auto& station : stations_)
            if (station->word == sender)
                record = station.get();
        if (!record) {
            stations_.push_back(std::make_unique<SkarnStation>());
            record = stations_.back().get();
        }
        record->sampleRate = getDouble(payload);
        record->word = sender;
        record->flags = getLittle32(payload + 16);
        record->transmitOffset = int32_t(getLittle32(payload + 20));
        record->inputLatency = int32_t(getLittle32(payload + 24));
        record->outputLatency = int32_t(getLittle32(payload + 28));
        record->reserved = getLittle32(payload + 32);
        record->bandwidthBits = payload[47];
        std::memcpy(record->name, payload + 48, 32);
        // The name field may use all 32 bytes, so the end is set behind it.
        record->name[32] = 0;
    }
    changed_ = true;
    // Another station's record goes on round the circle under its own word. This station's own has
    // been round and stops here.
    if (fromOther(sender)) {
        // The width of another station is taken over when it lies between 2 and 24;
        // setBandwidthBits also announces it.
        if (payload[47] >= 2 && payload[47] <= 24)
            setBandwidthBits(payload[47]);
        send(kStationInfo, payload, kInfoBytes, sender);
    }
}

void ZovSkarn::handleRingOrder(uint8_t* token, uint32_t sender, uint32_t length)
{
    if (length < uint32_t(kTokenBytes) || stationWord_ == 0)
        return;
    // The token goes round twice. In phase 0, A sends [A], B makes it [A, B] and C [A, B, C]. Back
    // at A it is applied and sent out as phase 1, and B and C apply the same list. When it returns
    // to A again it ends.
    int16_t phase = getLittle16(token);
    int16_t count = getLittle16(token + 2);
    // The count comes from the network and is used as an index. Below kMaxStations there is still
    // a slot for this station's own word.
    if (count < 0 || count >= kMaxStations)
        return;
    const bool own = sender == stationWord_;
    if (own) {
        if (phase == 0) {
            applyRingOrder(token, count);
            phase = 1;
        } else {
            phase = 0;
        }
    } else if (phase == 0) {
        putLittle32(token + 4 + 4 * count, stationWord_);
        ++count;
    } else {
        applyRingOrder(token, count);
    }
    // The changed phase and count go back into the token, as it is the token that is sent on.
    putLittle16(token, uint16_t(phase));
    putLittle16(token + 2, uint16_t(count));
    if (own && phase == 0)
        return; // the second round is over
    send(kRingOrder, token, kTokenBytes, sender);
    // Applying the order may have made a new default name, which the others have not seen yet.
    if (nameChanged_)
        sendStationInfo();
}

void ZovSkarn::handlePacket(const uint8_t* packet)
{
    ++rxCount_;
    const uint32_t length = hostWord(packet, kSkarnLengthOffset);
    const uint32_t sender = hostWord(packet, kSkarnSenderOffset);
    const uint32_t command = hostWord(packet, kSkarnCommandOffset);
    const uint8_t* payload = packet + kSkarnDataOffset;
    switch (command) {
    case kHello:
        // Every hello is answered with this station's record, so one hello fills the lists round
        // the circle.
        sendStationInfo();
        if (fromOther(sender))
            send(kHello, nullptr, 0, sender);
        else if (sender == stationWord_ && stationWord_ != 0)
            startRingOrder();
        return;
    case kStationInfo:
        handleStationInfo(payload, sender, length);
        return;
    case kRingOrder: {
        // A copy, because the token is changed before it is sent on and the packet in the ring is
        // read-only here.
        uint8_t token[kTokenBytes];
        if (length < uint32_t(kTokenBytes))
            return;
        std::memcpy(token, payload, kTokenBytes);
        handleRingOrder(token, sender, length);
        return;
    }
    case kLocators:
        if (!fromOther(sender) || length < 24)
            return;
        {
            TGTransport& transport = gTransport();
            const double rate = transport.getSampleRate();
            // Positions travel as sample counts and are read at this station's rate.
            transport.setLocators(TTime(kDomainSamples, rate, getDouble(payload)),
                                  TTime(kDomainSamples, rate, getDouble(payload + 8)));
            transport.setCycleOn((getLittle32(payload + 16) & 1) != 0);
        }
        send(kLocators, payload, 24, sender);
        return;
    case kBandwidth:
        if (!fromOther(sender) || length < 8)
            return;
        // Sent on before the new width is set here, and with the value as received, so the next
        // station applies its own limit to it.
        send(kBandwidth, payload, 8, sender);
        // A width the channel cannot carry is limited to what it can.
        bandwidthBits_ = std::clamp(int32_t(getLittle32(payload + 4)), 1, 24);
        engineSkarnSetBandwidth(bandwidthBits_);
        changed_ = true;
        return;
    case kLeave:
        // The leave is not passed on. The list is rebuilt instead, and the hello that does this
        // makes the remaining stations report themselves.
        if (fromOther(sender))
            resetStations();
        return;
    case kTempo:
        if (!fromOther(sender) || length < 16)
            return;
        if (TTempoMap* map = gTransport().getTempoMap()) {
            map->setRehearsalTempo(float(getDouble(payload)));
            map->setRehearsalMode((getLittle32(payload + 8) & 1) != 0);
        }
        // Passed on even when there is no tempo map here, so the stations behind this one still
        // get it.
        send(kTempo, payload, 16, sender);
        return;
    case kSelfTest:
        ++testReceived_;
        if (!testWaiting_)
            ++testErrors_;
        testWaiting_ = false;
        // From here on the deadline is the pause before the next test packet, no longer the
        // timeout.
        testDeadline_ = now() + kAnswerDelayMs;
        // The test expects its own packet back unchanged. One from another station is an error,
        // and a packet that was not awaited can count twice: once for coming unasked and once for
        // its content.
        if (sender == stationWord_) {
            if (length < uint32_t(kTestBytes) || std::memcmp(payload, testPattern_, kTestBytes) != 0)
                ++testErrors_;
        } else {
            ++testErrors_;
        }
        changed_ = true;
        return;
    default:
        return;
    }
}

// --- Stream form --------------------------------------------------------------------------------

bool ZovSkarn::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    int32_t inputs = 0, outputs = 0;
    engineGetChannelCounts(&inputs, &outputs);
    // Zero-filled so that the fixed 64-byte field has defined bytes behind the name.
    char driver[64] = {};
    engineGetCurrentDriverName(driver);
    const uint8_t flags[4] = {uint8_t(active_), uint8_t(online_), uint8_t(sendSync_), 0};
    const uint8_t zeros[64] = {};
    // Stops at the first failed write. The order and sizes are the stored format, and read depends
    // on them.
    return stream->writeInt32(kStreamTag) && stream->writeInt32(inputPort_) && stream->writeInt32(outputPort_) &&
           stream->writeInt32(transmitOffset_) && writeBytes(*stream, flags, 4) && stream->writeInt32(inputs) &&
           stream->writeInt32(outputs) && writeBytes(*stream, driver, 64) &&
           stream->writeInt32(bandwidthBits_) && stream->writeInt32(reserved_) && writeBytes(*stream, zeros, 64);
}

bool ZovSkarn::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t tag = 0;
    if (!stream || !stream->readInt32(tag) || tag != kStreamTag)
        return false;
    // Everything is read into locals first, so a stream that ends early leaves the device as it
    // was.
    int32_t input = 0, output = 0, offset = 0, inputs = 0, outputs = 0, bits = 1, reserved = 0;
    uint8_t flags[4] = {};
    // One byte more than is read, so the name is ended even when all 64 bytes are used.
    char driver[65] = {};
    if (!stream->readInt32(input) || !stream->readInt32(output) || !stream->readInt32(offset) ||
        !readBytes(*stream, flags, 4) || !stream->readInt32(inputs) || !stream->readInt32(outputs) ||
        !readBytes(*stream, driver, 64) || !stream->readInt32(bits) ||
        !stream->readInt32(reserved))
        return false;
    int32_t nowInputs = 0, nowOutputs = 0;
    engineGetChannelCounts(&nowInputs, &nowOutputs);
    char current[64] = {};
    engineGetCurrentDriverName(current);
    inputPort_ = input;
    outputPort_ = output;
    transmitOffset_ = offset;
    active_ = flags[0] != 0;
    online_ = flags[1] != 0;
    sendSync_ = flags[2] != 0;
    reserved_ = reserved;
    // Ports of another driver or layout mean nothing here: the link is switched off.
    if (inputs != nowInputs || outputs != nowOutputs || std::strncmp(driver, current, 64) != 0 ||
        !isInputInUse(input) || !isOutputInUse(output)) {
        inputPort_ = outputPort_ = 0;
        // Set directly rather than through setActive, so no leave record is sent for a link that
        // was only loaded.
        active_ = false;
    }
    // Stored data may hold any number, so the width is limited as in setBandwidthBits.
    bandwidthBits_ = std::clamp(bits, 1, 24);
    // The members were set without their setters; this hands them to the engine together and, if
    // the link is active, sends a hello.
    configureEngine();
    return true;
}

// --- Registration -------------------------------------------------------------------------------

namespace {

bool deckLinkActive()
{
    const ZovSkarn* device = ZovSkarn::get();
    // An active link that is offline does not count for the deck.
    return device && device->isLinkActive() && device->isOnline();
}

void registerLinkClasses()
{
    registerClass<ZovSkarn>(PDevice::classRecord(), &createDefaultInstance<ZovSkarn>);
    // Static, so the startup is set up once even if the classes are registered again.
    static FInitializer startup([] { return ZovSkarn::startup() == 1; }, "ZovSkarn", nullptr, FHookScope::kProgram);
    ZOVDeckEngineStatus::setLinkQuery(&deckLinkActive);
    registerSkarnMidiClasses();
}

} // namespace

RegistrationTable& transportLinkRegistrationTable()
{
    // Names the host's table as its prerequisite, so that it runs before the link's own classes
    // are registered.
    static RegistrationTable table("transport_link", {&zovHostRegistrationTable()}, {&registerLinkClasses});
    return table;
}

void registerTransportLink() { transportLinkRegistrationTable().run(); }

} // namespace lumetra
