/*
 * Drives an external machine with MIDI machine-control messages for stop, deferred play and
 * locate, sent as sysex events through the device's output. Commands come in through start, stop
 * and locate, or as messages to handleMessage. The mode is 1 after a play and 0 after a stop, and
 * locates go out only in mode 0. On a cycle jump the client moves the transport and posts a
 * message, and the bytes are sent when that message is handled. The active flag keeps the adding
 * and removing of client and listener in pairs.
 */
#include "midi/devices/PMmcMaster.h"

#include <cmath>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "midi/devices/MtcCodes.h"
#include "midi/devices/TMtcReader.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"

namespace lumetra {

namespace {
constexpr uint8_t kMmcStop = 0x01;
constexpr uint8_t kMmcDeferredPlay = 0x03;
constexpr uint8_t kMmcLocate = 0x44;
constexpr uint8_t kMmcLocateTarget = 0x01;
// Converting a time can land just below a whole frame: 99.9999995 would floor to 99, but with the
// tolerance added it gives 100.
constexpr double kWholeFrameTolerance = 1e-6;

MTransportDeviceHook* transportDevice() { return MModelServices::instance().transportDevice; }
} // namespace

// Follows the transport while the master is active: on a cycle jump the transport stops
// and goes to the left locator, and the main thread sends the machine after it.
class PMmcMaster::CycleClient final : public TTransportClient {
public:
    explicit CycleClient(PMmcMaster* master) : master_(master) {}
    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}
    bool cycleWrapped() override
    {
        TGTransport& transport = *master_->transport_;
        transport.stop();
        transport.locate(transport.getLeftLocator());
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(master_, new FMessage("CycleReturn"));
        return true;
    }

private:
    PMmcMaster* master_;
};

PMmcMaster::PMmcMaster(TGTransport* transport)
    : PMidiDevice(kName), transport_(transport ? transport : &gTransport()),
      input_(new PMidiInput(this, kInputName, this)), output_(new PMidiOutput(this, kOutputName)),
      cycleClient_(new CycleClient(this))
{
    addInput(input_, false);
    addOutput(output_, false);
}

PMmcMaster::~PMmcMaster()
{
    // A destroyed client must not be called.
    if (active_.load(std::memory_order_acquire))
        transport_->removeClient(cycleClient_);
    // The cycle client posts messages addressed to this object; those still waiting must not
    // arrive after it is gone.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    delete cycleClient_;
}

TTransportClient* PMmcMaster::getCycleClient() const { return cycleClient_; }

// Steps over PMidiDevice's version, which activate() calls by name instead. Activating the ports
// this way therefore neither sets the active flag nor adds the cycle client.
bool PMmcMaster::activatePorts() { return PDevice::activatePorts(); }

bool PMmcMaster::deactivatePorts(bool flag)
{
    // deactivate() calls PMidiDevice::deactivatePorts by its qualified name, so it does not come
    // back into this override.
    if (active_.load(std::memory_order_acquire))
        deactivate();
    return PDevice::deactivatePorts(flag);
}

bool PMmcMaster::reset(bool flag)
{
    // Read before the base reset so that the earlier state decides. If the master is still active
    // afterwards, activate() returns at once.
    const bool wasActive = active_.load(std::memory_order_acquire);
    const bool done = PDevice::reset(flag);
    if (wasActive)
        activate();
    return done;
}

void PMmcMaster::activate()
{
    // A second activation would add the listener and the cycle client twice.
    if (active_.load(std::memory_order_acquire))
        return;
    // Without a studio the ID stays 127, the same value as mtc::kAllDevices.
    int32_t value = 127;
    PStudio* studio = PStudio::getStudio();
    const CmStr& name = FNode::getName();
    if (studio)
        studio->getDefaultValue(name.text(), "DeviceID", value);
    deviceId_.store(value, std::memory_order_relaxed);
    // The variable is used again, so it gets its new default first; otherwise the device ID would
    // stand in for a missing scrub setting.
    value = 1;
    if (studio)
        studio->getDefaultValue(name.text(), "MachineScrub", value);
    machineScrub_.store(value, std::memory_order_relaxed);
    if (MTransportDeviceHook* device = transportDevice())
        device->addListener(this);
    transport_->addClient(cycleClient_);
    PMidiDevice::activatePorts();
    mode_.store(0, std::memory_order_release);
    active_.store(true, std::memory_order_release);
}

void PMmcMaster::deactivate()
{
    if (!active_.load(std::memory_order_acquire))
        return;
    transport_->removeClient(cycleClient_);
    if (MTransportDeviceHook* device = transportDevice())
        device->removeListener(this);
    PMidiDevice::deactivatePorts(false);
    active_.store(false, std::memory_order_release);
}

bool PMmcMaster::handleMessage(FMessage* message)
{
    MTransportDeviceHook* device = transportDevice();
    if (message->is("TransportActivate")) {
        mode_.store(0, std::memory_order_release);
        activate();
        if (device)
            device->setTransportTarget(this);
    } else if (message->is("TransportDeactivate")) {
        deactivate();
        if (device)
            device->setTransportTarget(nullptr);
    } else if (message->is("Locate")) {
        auto* time = dynamic_cast<TTime*>(message->getObject("Time"));
        // A locate message is passed on only with scrubbing enabled, the machine stopped, no start
        // pending and a position other than the last one sent from here. Direct calls to locate()
        // skip these tests except the one on the mode, and do not update the remembered position.
        if (time && machineScrub_.load(std::memory_order_relaxed) != 0 && getMode() == 0 &&
            transport_->getPendingCommand() != TGTransport::kPendingStart && !time->isEqual(lastLocateTime_)) {
            lastLocateTime_ = *time;
            sendLocate(*time);
        }
    } else if (message->is("CycleReturn")) {
        if (getMode() == 1) {
            // Stamped apart rather than waited for: the machine gets them in order, the
            // main thread goes on at once.
            const double now = transport_->getCurrentTimeSeconds();
            // The order matters: sendStop sets the mode to 0, without which sendLocate would send
            // nothing, and sendPlay sets it back to 1. If the machine was stopped after the
            // message was posted, the mode is already 0 and the whole sequence is skipped.
            sendStop(now);
            sendLocate(transport_->getLeftLocator(), now + kCycleReturnSpacing);
            sendPlay(now + 2 * kCycleReturnSpacing);
        }
    } else {
        return PMidiDevice::handleMessage(message);
    }
    return false;
}

bool PMmcMaster::start()
{
    sendPlay();
    return true;
}

bool PMmcMaster::stop()
{
    sendStop();
    return true;
}

bool PMmcMaster::locate(const TTime& time)
{
    sendLocate(time);
    return true;
}

void PMmcMaster::send(const uint8_t* bytes, int32_t length, double clockTime)
{
    auto* event = new PSysexEvent(bytes, length);
    event->setTime(clockTime);
    output_->sendEvent(event);
    event->release();
}

void PMmcMaster::sendPlay(double clockTime)
{
    // Lowers the flag that sendLocate raises, so it stays up only from a locate until the next
    // play.
    TMtcReader::setMachineLocate(false);
    mode_.store(1, std::memory_order_release);
    const uint8_t bytes[] = {mtc::kSysex, mtc::kRealTime, id(), mtc::kMmcCommand, kMmcDeferredPlay, mtc::kSysexEnd};
    send(bytes, int32_t(sizeof bytes), clockTime);
}

void PMmcMaster::sendStop(double clockTime)
{
    const uint8_t bytes[] = {mtc::kSysex, mtc::kRealTime, id(), mtc::kMmcCommand, kMmcStop, mtc::kSysexEnd};
    send(bytes, int32_t(sizeof bytes), clockTime);
    mode_.store(0, std::memory_order_release);
}

// Fills the 13 bytes of a locate: seven of head, five of time and the end byte. The 0x06 in the
// head counts the target byte and the five time bytes. With domain 3 (25 fps) and a result of 1 h
// 2 min 3 s 4 frames, the time bytes are 0x21, 0x02, 0x03, 0x04 and 0x00, where 0x21 is the rate
// bits 0x20 joined with hour 1.
void PMmcMaster::locateBytes(const TTime& time, const TGTransport& transport, uint8_t id, uint8_t (&bytes)[13])
{
    const int32_t domain = transport.getTimecodeDomain();
    // The project start alone, as the timecode generator and reader count.
    TTime t(TTimeDomain(domain), time);
    t.add(transport.getStartTime());
    const double frames = std::floor(t.getValue() + kWholeFrameTolerance);
    // A negative, infinite or NaN position is sent as frame 0.
    t.setValue(std::isfinite(frames) && frames > 0.0 ? frames : 0.0);
    TTimeFields fields;
    t.split(fields);
    const uint8_t head[] = {mtc::kSysex, mtc::kRealTime, id, mtc::kMmcCommand, kMmcLocate, 0x06, kMmcLocateTarget};
    for (size_t i = 0; i < sizeof head; ++i)
        bytes[i] = head[i];
    // The rate code sits in bits 5 and 6, so the hours are cut to the five bits below it.
    bytes[7] = uint8_t(mtc::fullFrameRateBits(domain) | (fields.field[0] & 0x1F));
    bytes[8] = uint8_t(fields.field[1] & 0x7F);
    bytes[9] = uint8_t(fields.field[2] & 0x7F);
    bytes[10] = uint8_t(fields.field[3] & 0x7F);
    bytes[11] = 0x00;
    bytes[12] = mtc::kSysexEnd;
}

void PMmcMaster::sendLocate(const TTime& time, double clockTime)
{
    // While the machine plays, the call does nothing and leaves the reader's machine-locate flag
    // as it was.
    if (getMode() != 0)
        return;
    TMtcReader::setMachineLocate(true);
    uint8_t bytes[13];
    locateBytes(time, *transport_, id(), bytes);
    send(bytes, int32_t(sizeof bytes), clockTime);
}

// --- Registration and start-up --------------------------------------------------------------

bool startMmcMaster()
{
    // Without a studio no device is added, and start-up still reports success.
    if (PStudio* studio = PStudio::getStudio())
        studio->addDevice(new PMmcMaster(), PMmcMaster::kStudioFlags);
    return true;
}

void registerMmcMasterClasses()
{
    registerClass<PMmcMaster>(PMidiDevice::classRecord(), &createDefaultInstance<PMmcMaster>);
}

void registerMmcMasterHooks() { static FInitializer start(&startMmcMaster, "PMmcMaster", nullptr, FHookScope::kProgram); }

} // namespace lumetra
