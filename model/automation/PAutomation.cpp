#include "model/automation/PAutomation.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "model/MModelServices.h"
#include "model/automation/MAutomationTrack.h"
#include "transport/TGTransport.h"

#include <mutex>

namespace lumetra {

namespace {

using Hold = std::lock_guard<FLock>;

bool isOn(UValue* value) { return value->getValue() != value->getMin(); }

} // namespace

PAutomation::PAutomation(PDeviceNode* device) : PDeviceAutomation(""), device_(device)
{
    writeSwitch_.setType(UValue::kTypeOnOff);
    readSwitch_.setType(UValue::kTypeOnOff);
}

PAutomation::PAutomation(const PAutomation& other) : PDeviceAutomation(other), device_(other.getDevice())
{
    writeSwitch_.setType(UValue::kTypeOnOff);
    readSwitch_.setType(UValue::kTypeOnOff);
    writeSwitch_.setValue(other.writeSwitch_.getValue());
    readSwitch_.setValue(other.readSwitch_.getValue());
    readOn_.store(other.isReadOn(), std::memory_order_release);
}

PAutomation::~PAutomation()
{
    stopIdle();
    takeReturns();
    rampQueue_.clear();
    idleQueue_.removeAll();
    // The switches are members: nobody may keep them past this object.
    writeSwitch_.setOwner(nullptr, kWriteTag);
    readSwitch_.setOwner(nullptr, kReadTag);
}

// --- Switches --------------------------------------------------------------------------------

void PAutomation::switchIdle()
{
    if (isOn(&readSwitch_) || isOn(&writeSwitch_))
        startIdle();
    else
        stopIdle();
}

void PAutomation::setWriteEnabled(bool on)
{
    writeSwitch_.setValue(on ? 1 : 0);
    switchIdle();
}

void PAutomation::setReadEnabled(bool on)
{
    readSwitch_.setValue(on ? 1 : 0);
    readOn_.store(on, std::memory_order_release);
    switchIdle();
}

UValue* PAutomation::getReadValue()
{
    readSwitch_.setOwner(this, kReadTag);
    return &readSwitch_;
}

UValue* PAutomation::getWriteValue()
{
    writeSwitch_.setOwner(this, kWriteTag);
    return &writeSwitch_;
}

void PAutomation::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || (value != &readSwitch_ && value != &writeSwitch_)) {
        PDeviceAutomation::update(sender, hint);
        return;
    }
    const bool on = isOn(value);
    PDeviceNode* device = getDevice();
    if (value->getTag() == kReadTag) {
        setReadEnabled(on);
        if (device)
            device->setReadEnable(on);
    } else if (value->getTag() == kWriteTag) {
        setWriteEnabled(on);
        if (device)
            device->setWriteEnable(on);
    }
}

void PAutomation::setDevice(PDeviceNode* device)
{
    PDeviceNode* old = getDevice();
    if (old && !device) {
        // A plain copy of the states: nothing of the write modes runs.
        PAutomation::setReadEnabled(isOn(old->getReadEnableValue()));
        PAutomation::setWriteEnabled(isOn(old->getWriteEnableValue()));
    }
    device_.store(device, std::memory_order_release);
}

void PAutomation::startIdle()
{
    if (idleRegistered_ || !(isOn(&readSwitch_) || isOn(&writeSwitch_)))
        return;
    if (MIdleHook* idle = MModelServices::instance().idle) {
        idle->addIdleReceiver(this);
        idleRegistered_ = true;
    }
}

void PAutomation::stopIdle()
{
    if (!idleRegistered_)
        return;
    if (MIdleHook* idle = MModelServices::instance().idle)
        idle->removeIdleReceiver(this);
    idleRegistered_ = false;
}

void PAutomation::detachDevice() { setDevice(nullptr); }

bool PAutomation::recordValue(double, PDeviceNode*, UValue*) { return false; }

// --- Playback --------------------------------------------------------------------------------

void PAutomation::sendEvent(PParamEvent* event)
{
    PDeviceNode* device = getDevice();
    if (event && device && isReadOn())
        device->receiveAutomationEvent(event);
}

void PAutomation::applyEvent(CmObject* object)
{
    auto* event = dynamic_cast<PParamEvent*>(object);
    PDeviceNode* device = getDevice();
    if (!event || !device)
        return;
    if (event->getChase() == kImmediate) {
        // The engine takes it at once; the control's value object belongs to the main
        // thread, so the control follows at the next idle pass.
        device->playAutomation(event->getTag(), -1.0, event->getValue());
        PParamEvent shown(*event);
        shown.setTime(-1.0);
        shown.setLength(0.0);
        shown.setTarget(event->getValue());
        queueIdleValue(shown);
        return;
    }
    // The controls' copy goes back before the ramp queue turns the event into steps.
    Return value;
    value.tag = event->getTag();
    value.value = event->getValue();
    value.target = event->getTarget();
    value.time = event->getTime();
    value.length = event->getLength();
    if (returns_.push(value))
        idleCount_.fetch_add(1, std::memory_order_acq_rel);
    else
        returnOverflows_.fetch_add(1, std::memory_order_relaxed);
    rampQueue_.addRamp(event);
}

void PAutomation::setParameter(double time, float value, int32_t tag)
{
    if (PDeviceNode* device = getDevice())
        device->playAutomation(tag, time, value);
}

void PAutomation::retire(PEvent* event)
{
    Return released;
    released.released = event;
    if (returns_.push(released))
        return;
    // A ring that ran full: the last reference goes here after all.
    returnOverflows_.fetch_add(1, std::memory_order_relaxed);
    event->release();
}

void PAutomation::process(double, double) {}

void PAutomation::processBlock(PDeviceNode* device, int64_t fromSample, int64_t toSample, double sampleRate)
{
    if (!device || !(sampleRate > 0.0))
        return;
    // The device's automation is an object of this family only when a track gave it one.
    auto* automation = dynamic_cast<PAutomation*>(device->getAutomation());
    if (automation)
        automation->process(double(fromSample) / sampleRate, double(toSample) / sampleRate);
}

void PAutomation::clearIdleQueue()
{
    Hold hold(lock_);
    takeReturns();
    idleQueue_.removeAll();
    idleCount_.store(0, std::memory_order_release);
}

void PAutomation::clearQueues()
{
    clearIdleQueue();
    rampQueue_.clear();
}

// --- The controls' side ----------------------------------------------------------------------

void PAutomation::queueIdleValue(const PParamEvent& event)
{
    Hold hold(lock_);
    auto* copy = new PParamEvent(event);
    idleQueue_.insertSorted(copy);
    copy->release();
    idleCount_.fetch_add(1, std::memory_order_acq_rel);
}

void PAutomation::takeReturns()
{
    Hold hold(lock_);
    Return entry;
    while (returns_.pop(entry)) {
        if (entry.released) {
            entry.released->release();
            continue;
        }
        auto* copy = new PParamEvent(nullptr, entry.tag, entry.time, entry.value);
        copy->setTarget(entry.target);
        copy->setLength(entry.length);
        idleQueue_.insertSorted(copy);
        copy->release();
    }
}

void PAutomation::processIdleQueue(double time)
{
    Hold hold(lock_);
    takeReturns();
    PDeviceNode* device = getDevice();
    while (PEvent* head = idleQueue_.getFirstEvent()) {
        if (!(head->getTime() < time))
            break;
        auto* event = static_cast<PParamEvent*>(idleQueue_.removeFirst());
        idleCount_.fetch_sub(1, std::memory_order_acq_rel);
        float value = event->getValue();
        const double length = event->getLength();
        if (length > 0.0 && event->getValue() != event->getTarget()) {
            const double end = event->getTime() + length;
            const double rest = end - time;
            if (rest <= 0.0) {
                value = event->getTarget();
            } else {
                value = float(double(event->getValue()) +
                              (time - event->getTime()) / length * (double(event->getTarget()) - event->getValue()));
                event->setValue(value);
                event->setTime(time);
                event->setLength(rest);
                idleQueue_.insertSorted(event);
                idleCount_.fetch_add(1, std::memory_order_acq_rel);
            }
        }
        if (device)
            device->setParameterNormalized(event->getTag(), value);
        event->release();
    }
}

bool PAutomation::handleMessage(FMessage* message)
{
    if (!message || message->getID() != kIdleMessage)
        return PDeviceAutomation::handleMessage(message);
    // No lock while there is nothing to show (released events wait for the player's
    // timer, which takes them back too).
    if (idleCount_.load(std::memory_order_acquire) == 0)
        return false;
    processIdleQueue(gTransport().getPlayTimeSeconds());
    return true;
}

// --- MAutomation -----------------------------------------------------------------------------

MAutomation::MAutomation(MAutomationTrack* track) : track_(track) {}

MAutomation::MAutomation(const MAutomation& other)
    : PAutomation(other), track_(other.track_), currentMode_(other.currentMode_), cyclePass_(other.cyclePass_),
      endTime_(other.getEndTime()), endPending_(other.isEndPending()), writing_(other.writing_)
{
}

MAutomation::~MAutomation()
{
    Command command;
    while (playback_.pop(command))
        if (command.event)
            command.event->release();
    due_.removeAll();
    waiting_.removeAll();
    getRampQueue().clear();
}

bool MAutomation::hasRoomForEvent() const
{
    // The last slot is kept for a clear, so that a clear always gets through.
    return playback_.getCount() < playback_.getCapacity() - 1;
}

void MAutomation::pushPlayback(PParamEvent* event)
{
    if (!event)
        return;
    topUpPlayback();
    if (waiting_.getCount() == 0 && hasRoomForEvent()) {
        event->retain();
        playback_.push(Command{event});
        return;
    }
    waiting_.insertSorted(event);
}

void MAutomation::pushClear()
{
    // What waits for room is older than the clear: it goes.
    waiting_.removeAll();
    // Events stop one short of a full ring, so a full ring ends with a clear already,
    // and nothing has come after it.
    playback_.push(Command{});
}

void MAutomation::topUpPlayback()
{
    while (PEvent* head = waiting_.getFirstEvent()) {
        if (!hasRoomForEvent())
            return;
        // The queue's reference goes with the event into the ring.
        waiting_.removeFirst();
        playback_.push(Command{static_cast<PParamEvent*>(head)});
    }
}

void MAutomation::takePlayback()
{
    Command command;
    while (playback_.pop(command)) {
        if (!command.event) {
            while (CmIDLink* link = due_.removeFirst())
                retire(static_cast<PEvent*>(link));
            getRampQueue().clear(this);
            continue;
        }
        due_.insertSorted(command.event);
        // The due queue holds it now; the ring's reference goes without freeing anything.
        command.event->release();
    }
}

void MAutomation::process(double, double to)
{
    double t = to;
    const TGTransport& transport = gTransport();
    if (transport.getState() == 1 && track_ && track_->getPreparedUntil() < t) {
        t += kCatchUp;
        // The player collects on its own thread; this only asks it to.
        double asked = catchUp_.load(std::memory_order_acquire);
        while (asked < t && !catchUp_.compare_exchange_weak(asked, t, std::memory_order_acq_rel)) {
        }
    }
    takePlayback();
    while (PEvent* head = due_.getFirstEvent()) {
        if (!(head->getTime() < t))
            break;
        due_.removeFirst();
        auto* event = static_cast<PParamEvent*>(head);
        sendEvent(event);
        // Held by the ramp queue now, or the last reference: then it goes back.
        if (event->getRetainCount() > 1)
            event->release();
        else
            retire(event);
    }
    getRampQueue().dispatchUntil(*this, t, this);
}

void MAutomation::clearQueues()
{
    // The ramp and due queues belong to the audio path: they are cleared there.
    if (track_) {
        Hold hold(track_->getLock());
        pushClear();
    } else {
        pushClear();
    }
    clearIdleQueue();
}

void MAutomation::detachDevice()
{
    if (track_)
        track_->detachDevice();
    else
        PAutomation::detachDevice();
}

void registerAutomationClasses()
{
    registerClass<PAutomation>(GModel::classRecord(), &createDefaultInstance<PAutomation>);
    registerClass<MAutomation>(PAutomation::classRecord(), &createDefaultInstance<MAutomation>);
}

} // namespace lumetra
