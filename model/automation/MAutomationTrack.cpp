/*
 * Stands between the automation player, the lanes of a node and the device's automation object.
 * Incoming events are matched to a lane by tag; immediate ones wait in the lane's chase slot, the
 * others go to the playback queue. A chase sends the slot values and queues what remains of their
 * ramps, while a flush empties both places. The link to the device has several parts (the
 * automation's pointer, the device's pointer and the dependent entry), which are made and undone
 * together. Lanes are collected before the track's lock is taken, and a separate write lock guards
 * the ending of write passes.
 */
#include "model/automation/MAutomationTrack.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MStoredBounds.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationPlayer.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MAutomationWritePass.h"
#include "model/automation/PAutomation.h"
#include "model/playback/PParamEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TGTransport.h"

#include <mutex>

namespace lumetra {

namespace {

using Hold = std::lock_guard<FLock>;

// Anything above the minimum counts as on: with a minimum of 0, both 0.3 and 1 give 1. A null
// value gives 0.
int16_t switchState(UValue* value) { return int16_t(value && value->getValue() != value->getMin() ? 1 : 0); }

// An on/off parameter plays in steps: each value holds until the next.
void makeStep(MAutomationTrackEvent* lane, PParamEvent* event)
{
    // Without this an on/off parameter would slide through values between its states. A segment
    // from 0 at 4 s to 1 at 6 s becomes a plain 0 at 4 s; the 1 comes with the next point's event.
    if (lane && (lane->getTrackFlags() & MAutomationTrackEvent::kOnOff)) {
        event->setTarget(event->getValue());
        event->setLength(0.0);
    }
}

} // namespace

MAutomationTrack::MAutomationTrack() : automation_(new MAutomation(this)) {}

MAutomationTrack::MAutomationTrack(MRoot* root, const PortReference& connection)
    : MTrack(root, connection), automation_(new MAutomation(this))
{
}

MAutomationTrack::MAutomationTrack(const MAutomationTrack& other)
    : MTrack(other), automation_(new MAutomation(*other.automation_)), node_(other.node_),
      valueStep_(other.valueStep_), secondSetting_(other.secondSetting_)
{
    // The copied automation must point to this track, not to the source. The device is only
    // remembered through the base class and not attached, so the source keeps its link; connect()
    // attaches the copy later. A node read from an old file is not copied.
    automation_->setTrack(this);
    automation_->setDevice(nullptr);
    MTrack::setDevice(other.getDevice());
}

MAutomationTrack::~MAutomationTrack()
{
    if (PDeviceNode* device = getDevice())
        unhook(device);
    // Someone else may still hold a reference to the automation, so its pointers to the device and
    // to this track are cleared before the track lets go of it.
    automation_->setDevice(nullptr);
    automation_->setTrack(nullptr);
    automation_->release();
    if (readNode_) {
        // The node points to this track without holding a reference, so that pointer has to go
        // before the track does.
        readNode_->dropTrack();
        readNode_->release();
    }
}

// --- Device connection -----------------------------------------------------------------------

void MAutomationTrack::attach(PDeviceNode* device)
{
    automation_->setDevice(device);
    device->setAutomation(automation_);
    // Being a dependent is what brings the device's hints to update().
    device->addDependent(this);
}

void MAutomationTrack::unhook(PDeviceNode* device)
{
    automation_->PAutomation::setDevice(nullptr);
    // The device may meanwhile carry another automation, which must stay in place.
    if (device->getAutomation() == automation_)
        device->setAutomation(nullptr);
    device->removeDependent(this);
}

bool MAutomationTrack::setDevice(PDeviceNode* device)
{
    PDeviceNode* old = getDevice();
    // Hooking happens only while connected; otherwise the device is just stored and connect()
    // attaches it. Setting the same device again neither unhooks nor attaches, so the dependent
    // entry is not doubled.
    if (isConnected() && old && old != device)
        unhook(old);
    MTrack::setDevice(device);
    if (isConnected() && device && device != old)
        attach(device);
    return true;
}

bool MAutomationTrack::detachDevice()
{
    automation_->PAutomation::setDevice(nullptr);
    if (PDeviceNode* device = getDevice()) {
        // Unlike unhook(), this also turns the device's switches off, which has to happen while
        // the device is still known here.
        device->setReadEnable(false);
        device->setWriteEnable(false);
        if (device->getAutomation() == automation_)
            device->setAutomation(nullptr);
        device->removeDependent(this);
    }
    MTrack::setDevice(nullptr);
    return true;
}

bool MAutomationTrack::connect()
{
    MTrack::connect();
    PDeviceNode* device = getDevice();
    // An automation that already has its device is left alone, so calling connect() again does not
    // register the track twice.
    if (device && !automation_->getDevice())
        attach(device);
    automation_->startIdle();
    MAutomationPlayer::instance().addTrack(this);
    return true;
}

void MAutomationTrack::disconnect()
{
    {
        // The lock is held over all lanes and the writing switch, so no pass can end elsewhere in
        // between. endPassFor() takes the same lock again, which needs a lock that one thread can
        // take repeatedly. The passes end while the automation still has its device.
        Hold hold(automation_->getWriteLock());
        for (MAutomationTrackEvent* lane : collectLanes()) {
            endPassFor(lane);
            lane->release();
        }
        automation_->setWriting(false);
    }
    // Leaving the player comes before the device pointer is cleared, so the player no longer
    // serves this track while it is being taken apart.
    MAutomationPlayer::instance().removeTrack(this);
    automation_->PAutomation::setDevice(nullptr);
    automation_->stopIdle();
    if (PDeviceNode* device = getDevice()) {
        device->setReadEnable(false);
        device->setWriteEnable(false);
        if (device->getAutomation() == automation_)
            device->setAutomation(nullptr);
        device->removeDependent(this);
    }
    MTrack::disconnect();
}

bool MAutomationTrack::syncSwitches()
{
    PDeviceNode* device = getDevice();
    // The states travel from the automation to the device. read() and loadAttributes() store them
    // only in the automation, so this step is what makes loaded switches take effect. Without a
    // device both are turned off.
    if (!device) {
        automation_->setWriteEnabled(false);
        automation_->setReadEnabled(false);
        return true;
    }
    device->setReadEnable(switchState(automation_->getReadValue()) != 0);
    device->setWriteEnable(switchState(automation_->getWriteValue()) != 0);
    return true;
}

void MAutomationTrack::update(CmObject* sender, int32_t hint)
{
    PDeviceNode* device = getDevice();
    if (!device || sender != device)
        return;
    if (hint != kHintRemoving && hint != kHintGone) {
        changed(hint);
        return;
    }
    device->removeDependent(this);
    automation_->PAutomation::setDevice(nullptr);
    // The owner's update may drop the last outside reference to this track. The extra one keeps
    // the object alive until the final release, after which no member may be touched.
    retain();
    if (MEvent* owner = node_ ? node_->getFirstUserEvent() : nullptr)
        owner->update(device, hint);
    MTrack::setDevice(nullptr);
    MTrack::release();
}

// --- Playback --------------------------------------------------------------------------------

std::vector<MAutomationTrackEvent*> MAutomationTrack::collectLanes() const
{
    std::vector<MAutomationTrackEvent*> lanes;
    // Without a node the list is empty, and children that are not automation lanes are skipped, so
    // callers can loop without checks.
    MAccessor* accessor = node_ ? node_->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return lanes;
    while (MEvent* event = accessor->next()) {
        if (auto* lane = dynamic_cast<MAutomationTrackEvent*>(event)) {
            lane->retain();
            lanes.push_back(lane);
        }
    }
    accessor->release();
    return lanes;
}

MAutomationTrackEvent* MAutomationTrack::findLane(int32_t tag) const { return node_ ? node_->findTrackEvent(tag) : nullptr; }

void MAutomationTrack::queuePlaybackEvent(PEvent* playbackEvent)
{
    auto* event = dynamic_cast<PParamEvent*>(playbackEvent);
    if (!event)
        return;
    // The lane is looked up before the track's lock is taken, the same order as with
    // collectLanes(). Callers in this class release their event right after this call, so the slot
    // and the queue need references of their own.
    MAutomationTrackEvent* lane = findLane(event->getTag());
    Hold hold(getLock());
    if (event->getChase() == PAutomation::kImmediate) {
        // The latest immediate value waits for the chase; one without a lane is dropped.
        if (lane) {
            makeStep(lane, event);
            lane->setChaseEvent(event);
        }
        return;
    }
    // A missing lane does not stop an ordinary event: makeStep() leaves it unchanged and it is
    // queued all the same.
    makeStep(lane, event);
    automation_->pushPlayback(event);
}

void MAutomationTrack::flushQueue()
{
    MTrack::flushQueue();
    automation_->clearQueues();
    std::vector<MAutomationTrackEvent*> lanes = collectLanes();
    {
        Hold hold(getLock());
        // A value left in a slot would be sent by the next chase although it belongs to the old
        // position.
        for (MAutomationTrackEvent* lane : lanes)
            lane->setChaseEvent(nullptr);
    }
    for (MAutomationTrackEvent* lane : lanes)
        lane->release();
}

void MAutomationTrack::reset()
{
    const TGTransport& transport = gTransport();
    automation_->setEndTime(transport.playTimeToCyclePosition(transport.getPlayTimeSeconds()), true);
    flushQueue();
}

void MAutomationTrack::chase(double time)
{
    std::vector<MAutomationTrackEvent*> lanes = collectLanes();
    PDeviceNode* device = getDevice();
    {
        Hold hold(getLock());
        for (MAutomationTrackEvent* lane : lanes) {
            if (lane->isMuted())
                continue;
            PParamEvent* event = lane->getChaseEvent();
            // Both branches leave one reference for this loop to release at its end: the slot's
            // event is retained because clearing the slot gives up the slot's hold, and a new
            // event starts with its own. With an empty slot, the lane's initial value is sent.
            if (event) {
                event->retain();
            } else {
                event = new PParamEvent(device, lane->getTag(), time, lane->getInitialValue());
                event->setChase(PAutomation::kImmediate);
            }
            // Take a ramp from 0 at 2 s to 1 at 6 s and a chase at 3 s: it advances by 1 s to
            // 0.25, that value is sent at once, and the rest, 0.25 to 1 until 6 s, is queued. An
            // event whose value equals its target is sent but not queued.
            const bool ramp = event->getValue() != event->getTarget();
            if (event->getTime() < time && ramp)
                event->advance(time - event->getTime());
            event->setChase(PAutomation::kImmediate);
            automation_->sendEvent(event);
            lane->setChaseEvent(nullptr);
            // What is left of the ramp plays on.
            if (event->getEnd() > time && event->getValue() != event->getTarget()) {
                event->setChase(0);
                automation_->pushPlayback(event);
            }
            event->release();
        }
    }
    for (MAutomationTrackEvent* lane : lanes)
        lane->release();
}

void MAutomationTrack::queueInitialValues(double time)
{
    PDeviceNode* device = getDevice();
    for (MAutomationTrackEvent* lane : collectLanes()) {
        auto* event = new PParamEvent(device, lane->getTag(), time, lane->getInitialValue());
        queuePlaybackEvent(event);
        event->release();
        lane->release();
    }
}

void MAutomationTrack::queueWrittenValues()
{
    PDeviceNode* device = getDevice();
    for (MAutomationTrackEvent* lane : collectLanes()) {
        // Only a running write pass that has written a point holds a value to keep.
        if (lane->hasWritePass() && lane->getWritePass()->anchor) {
            // The held value is read from the lane's initial value. The event runs from 0 to
            // kHoldEnd, so it covers whatever position in that week the locate goes to.
            auto* event = new PParamEvent(device, lane->getTag(), 0.0, lane->getInitialValue());
            event->setFlag(PParamEvent::kTouchFlag, false);
            event->setEnd(kHoldEnd);
            queuePlaybackEvent(event);
            event->release();
        }
        lane->release();
    }
}

bool MAutomationTrack::rechase()
{
    // Emptying the queues comes first; otherwise events from the old position would play beside
    // the newly chased ones.
    flushQueue();
    MAutomationPlayer::instance().chaseTrack(this, gTransport().getPlayTimeSeconds());
    if (PDeviceNode* device = getDevice())
        device->automationChased();
    return true;
}

void MAutomationTrack::endPassFor(MAutomationTrackEvent* event)
{
    // The test and the ending share one lock, so the pass cannot end between them. A null lane or
    // one without a pass is ignored.
    Hold hold(automation_->getWriteLock());
    if (event && event->hasWritePass())
        automation_->endPass(event);
}

bool MAutomationTrack::isWriting()
{
    Hold hold(automation_->getWriteLock());
    for (MAutomationTrackEvent* lane : collectLanes()) {
        const bool writing = lane->hasWritePass();
        lane->release();
        if (writing)
            return true;
    }
    return false;
}

MAutomationNode* MAutomationTrack::takeReadNode()
{
    MAutomationNode* node = readNode_;
    // The track's reference passes to the caller. Clearing the member keeps the destructor from
    // releasing the node too, and a second call returns null.
    readNode_ = nullptr;
    if (!node)
        return nullptr;
    node->claimTrack();
    // The lanes join the track only now: lanes hold their track, and the track held the
    // node until here.
    for (CmIDLink* link = node->getTracks().getFirst(); link; link = link->getNext())
        if (auto* lane = dynamic_cast<MAutomationTrackEvent*>(static_cast<MEvent*>(link)))
            lane->setTrack(this);
    return node;
}

// --- Persistence -----------------------------------------------------------------------------

bool MAutomationTrack::readParameterList(FArchive& archive, int32_t version)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    // A tag and an initial value at least for each.
    const int64_t remaining = remainingBytes(stream);
    // Eight bytes are the 4-byte tag and the 4-byte float. A count of 1000 needs at least 8000
    // bytes, so with 5000 left it is refused before any lane is made. The product is formed in 64
    // bits because a large count would overflow 32. A negative remainder skips the check.
    if (remaining >= 0 && int64_t(count) * 8 > remaining)
        return false;
    if (readNode_) {
        readNode_->dropTrack();
        readNode_->release();
    }
    readNode_ = new MAutomationNode;
    readNode_->setTrackUnretained(this);
    for (int32_t i = 0; i < count; ++i) {
        int32_t tag = 0;
        float initial = 0.0f;
        // Failing here leaves the node with the lanes read so far; the next read of a list or the
        // destructor disposes of it.
        if (!stream->readInt32(tag) || !stream->readFloat(initial))
            return false;
        int16_t bits = 0;
        // Version 0 has no flag word, so its lanes keep their default flags.
        if (version > 0 && !stream->readInt16(bits))
            return false;
        auto* lane = new MAutomationTrackEvent(nullptr, tag);
        lane->setInitialValue(initial);
        uint32_t flags = lane->getTrackFlags();
        if (bits & 0x100)
            flags |= MAutomationTrackEvent::kOnOff;
        if (bits & 0x40)
            flags |= MAutomationTrackEvent::kType4;
        lane->setTrackFlags(flags);
        // A lane that the node accepts is the node's to keep; a refused one is released here.
        if (!readNode_->addEvent(lane))
            lane->release();
    }
    return true;
}

bool MAutomationTrack::read(FArchive& archive)
{
    // Nested records change the archive's version while they are read.
    const int32_t version = archive.getClassVersion();
    if (version < 2 && !readParameterList(archive, version))
        return false;
    FByteStream* stream = archive.getStream();
    int16_t read = 0;
    int16_t write = 0;
    if (!stream || !stream->readInt16(read) || !stream->readInt16(write))
        return false;
    // The states go into the automation, not the device; syncSwitches() carries them over.
    automation_->setReadEnabled(read != 0);
    automation_->setWriteEnabled(write != 0);
    return MTrack::read(archive);
}

bool MAutomationTrack::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    PDeviceNode* device = getDevice();
    // The device's live switches win over the automation's own, which are written only when there
    // is no device.
    const int16_t read = switchState(device ? device->getReadEnableValue() : automation_->getReadValue());
    const int16_t write = switchState(device ? device->getWriteEnableValue() : automation_->getWriteValue());
    if (!stream || !stream->writeInt16(read) || !stream->writeInt16(write))
        return false;
    return MTrack::write(archive);
}

bool MAutomationTrack::saveAttributes(FAttributes& attributes)
{
    if (!MTrack::saveAttributes(attributes))
        return false;
    PDeviceNode* device = getDevice();
    attributes.setInt("Read", device ? switchState(device->getReadEnableValue()) : 0);
    attributes.setInt("Write", device ? switchState(device->getWriteEnableValue()) : 0);
    return true;
}

bool MAutomationTrack::loadAttributes(FAttributes& attributes)
{
    if (!MTrack::loadAttributes(attributes))
        return false;
    // Starting from 0 means that a key that does not fill its variable leaves that switch off.
    int16_t read = 0;
    int16_t write = 0;
    attributes.getInt16("Read", read);
    attributes.getInt16("Write", write);
    automation_->setReadEnabled(read != 0);
    automation_->setWriteEnabled(write != 0);
    return true;
}

void registerAutomationTrackClasses()
{
    // The version registered here is 2, and read() expects the inline parameter list only below 2.
    // Lowering it would make new files be read as if they had that list.
    registerClass<MAutomationTrack>(MTrack::classRecord(), &createDefaultInstance<MAutomationTrack>,
                                    MAutomationTrack::kStoredVersion);
}

} // namespace lumetra
