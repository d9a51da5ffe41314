/*
 * Ties the lanes in the list to one automation track, which setTrack installs with a back pointer
 * to the node and which setDevice, setRoot, activate and deactivate keep informed. Lanes are
 * looked up by parameter tag through forEachEvent; createTrackEvent makes missing ones, and the
 * findOrCreate methods pick a tag from the device's parameters, so without a device they can only
 * return lanes that exist. Expansion and visible lanes depend on each other: setExpanded shows a
 * lane when there is none, and didChange collapses the node once none is visible.
 * importOldAutomation sorts one mixed list of points into lanes by tag.
 */
#include "model/automation/MAutomationNode.h"

#include "devices/core/PDeviceNode.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/automation/MAutoListNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "persistence/attributes/FAttributes.h"

#include <vector>

namespace lumetra {

MAutomationNode::MAutomationNode(const char* name) : MTrackList(name) {}

MAutomationNode::MAutomationNode(MRoot* root, const PortReference& connection) : MTrackList("Automation")
{
    auto* track = new MAutomationTrack(root, connection);
    setTrack(track);
    // setTrack has retained the track, so giving back the reference from new leaves the node
    // holding exactly one.
    track->release();
}

// The copy has its own track because a track points back to a single node. device_ stays null
// until setDevice is called on the copy.
MAutomationNode::MAutomationNode(const MAutomationNode& other) : MTrackList(other), expanded_(other.expanded_)
{
    if (other.track_) {
        auto* track = new MAutomationTrack(other.track_->getRoot(), other.track_->getPortReference());
        setTrack(track);
        track->release();
    }
}

// An unretained track must still exist here or have been let go with dropTrack, because
// setTrack(nullptr) calls into it.
MAutomationNode::~MAutomationNode() { setTrack(nullptr); }

void MAutomationNode::setTrack(MAutomationTrack* track)
{
    if (track == track_)
        return;
    if (track) {
        track->retain();
        track->setNode(this);
    }
    if (track_) {
        // The old track may point to another node by now; that back pointer is left alone.
        if (track_->getNode() == this)
            track_->setNode(nullptr);
        if (ownsTrack_)
            track_->release();
    }
    track_ = track;
    ownsTrack_ = true;
}

void MAutomationNode::setTrackUnretained(MAutomationTrack* track)
{
    // The previous track is let go under its own ownership rule, before ownsTrack_ changes for the
    // new one.
    setTrack(nullptr);
    track_ = track;
    ownsTrack_ = false;
    if (track)
        track->setNode(this);
}

void MAutomationNode::claimTrack()
{
    if (track_ && !ownsTrack_)
        track_->retain();
    ownsTrack_ = true;
}

void MAutomationNode::dropTrack()
{
    // An owned track stays in place. A borrowed one is forgotten without a call into it, so its
    // back pointer is not cleared.
    if (!ownsTrack_)
        track_ = nullptr;
}

// --- Persistence -----------------------------------------------------------------------------

bool MAutomationNode::read(FArchive& archive)
{
    if (!MTrackList::read(archive))
        return false;
    CmObject* object = archive.readSharedObject("MAutomationTrack");
    if (object) {
        // The object comes with a reference, given back below once setTrack has taken its own. A
        // track that is still being read is not adopted here.
        auto* track = dynamic_cast<MAutomationTrack*>(object);
        if (track && !archive.isBeingRead(track))
            setTrack(track);
        object->release();
    } else if (archive.getError() != kArchiveNoError) {
        return false;
    }
    bool expanded = true;
    FByteStream* stream = archive.getStream();
    // A failed read counts as expanded too, whatever it left in the variable.
    if (stream && !stream->readBool(expanded))
        expanded = true;
    expanded_ = expanded;
    return true;
}

bool MAutomationNode::write(FArchive& archive)
{
    if (!MTrackList::write(archive))
        return false;
    if (!archive.writeSharedObject(track_))
        return false;
    FByteStream* stream = archive.getStream();
    return stream && stream->writeBool(expanded_) && archive.getError() == kArchiveNoError;
}

bool MAutomationNode::saveAttributes(FAttributes& attributes)
{
    if (!MTrackList::saveAttributes(attributes))
        return false;
    if (track_)
        attributes.setObject("Track Device", track_);
    attributes.setInt("Expanded", expanded_ ? 1 : 0);
    return true;
}

bool MAutomationNode::loadAttributes(FAttributes& attributes)
{
    if (!MTrackList::loadAttributes(attributes))
        return false;
    // Unlike in read(), no reference is given back here; setTrack takes its own.
    if (auto* track = dynamic_cast<MAutomationTrack*>(attributes.getObject("Track Device", "MAutomationTrack")))
        setTrack(track);
    // Without the key expanded_ keeps its present value, whereas read() takes a missing state for
    // expanded.
    int64_t expanded = 0;
    if (attributes.getInt64("Expanded", expanded))
        expanded_ = expanded != 0;
    return true;
}

// --- Activation ------------------------------------------------------------------------------

bool MAutomationNode::activate()
{
    MTrackList::activate();
    if (track_)
        track_->connect();
    return true;
}

bool MAutomationNode::deactivate()
{
    // The reverse order of activate(): the track is disconnected before the list itself is
    // deactivated.
    if (track_)
        track_->disconnect();
    MTrackList::deactivate();
    return true;
}

void MAutomationNode::setRoot(MRoot* root)
{
    MTrackList::setRoot(root);
    if (track_)
        track_->setRoot(root);
}

void MAutomationNode::setDevice(PDeviceNode* device)
{
    device_ = device;
    if (track_)
        track_->setDevice(device);
    for (CmIDLink* link = getTracks().getFirst(); link; link = link->getNext()) {
        auto* event = static_cast<MEvent*>(link);
        if (!event->isTrackEvent())
            continue;
        MTrack* track = static_cast<MTrackEvent*>(event)->getTrack();
        // Lanes from createTrackEvent share track_, which already has the device, so only other
        // tracks are passed on.
        if (track && track != track_)
            track->setDevice(device);
    }
}

// --- Lanes -----------------------------------------------------------------------------------

template <class Visit>
void MAutomationNode::forEachEvent(Visit visit)
{
    // The walk ends early when visit returns false. Without an accessor nothing is visited, so
    // lookups find nothing and counts are 0.
    MAccessor* accessor = createAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (auto* lane = dynamic_cast<MAutomationTrackEvent*>(event); lane && !visit(lane))
            break;
    }
    accessor->release();
}

MAutomationTrackEvent* MAutomationNode::findTrackEvent(int32_t tag)
{
    MAutomationTrackEvent* found = nullptr;
    forEachEvent([&](MAutomationTrackEvent* lane) {
        if (lane->getTag() != tag)
            return true;
        found = lane;
        return false;
    });
    return found;
}

MAutomationTrackEvent* MAutomationNode::createTrackEvent(int32_t tag)
{
    auto* event = new MAutomationTrackEvent(track_, tag);
    if (MDataNode* list = event->getNode())
        list->setDomain(getDomain());
    // After a successful add the reference from new stays with the list; a refused event is
    // released here and the caller gets null.
    if (!addEvent(event)) {
        event->release();
        return nullptr;
    }
    if (getUserCount() > 0)
        event->addNodeUser(this);
    return event;
}

MAutomationTrackEvent* MAutomationNode::findLane(bool (*pick)(MAutomationTrackEvent*), int32_t& defaultTag,
                                                 bool& defaultFound)
{
    PDeviceNode* device = track_ ? track_->getDevice() : nullptr;
    defaultTag = device ? device->getDefaultAutomationTag() : -1;
    defaultFound = false;
    MAutomationTrackEvent* found = nullptr;
    // The walk goes on after a match, because defaultFound is certain only when all lanes have
    // been compared. Without a device the default tag is -1, which callers treat as no default.
    forEachEvent([&](MAutomationTrackEvent* lane) {
        if (lane->getTag() == defaultTag)
            defaultFound = true;
        if (!found && pick(lane))
            found = lane;
        return true;
    });
    return found;
}

// Tries a lane already flagged, then a new one for the default tag, then the device's parameters
// in order. With default tag 7 already a visible lane and parameters 3 (not automatable), 7 and 9,
// where 9 has no event yet, 3 and 7 are passed over and a lane for 9 is made and flagged.
MAutomationTrackEvent* MAutomationNode::findOrCreateDeviceTrackLane()
{
    int32_t defaultTag;
    bool defaultFound;
    MAutomationTrackEvent* found = findLane(
        [](MAutomationTrackEvent* lane) { return (lane->getTrackFlags() & MAutomationTrackEvent::kInDeviceTrack) != 0; },
        defaultTag, defaultFound);
    if (found)
        return found;
    auto mark = [](MAutomationTrackEvent* lane) {
        // Null passes through, since createTrackEvent can fail.
        if (lane)
            lane->setTrackFlags(lane->getTrackFlags() | MAutomationTrackEvent::kInDeviceTrack);
        return lane;
    };
    if (defaultTag >= 0 && !defaultFound)
        return mark(createTrackEvent(defaultTag));
    PDeviceNode* device = track_ ? track_->getDevice() : nullptr;
    const int32_t count = device ? device->getParameterCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t tag = device->getParameterValue(i);
        if (!device->isAutomatable(tag))
            continue;
        MAutomationTrackEvent* lane = findTrackEvent(tag);
        if (!lane)
            return mark(createTrackEvent(tag));
        if (!lane->isVisibleLane())
            return mark(lane);
    }
    return nullptr;
}

MAutomationTrackEvent* MAutomationNode::findOrCreateFreeLane()
{
    int32_t defaultTag;
    bool defaultFound;
    MAutomationTrackEvent* found = findLane(
        [](MAutomationTrackEvent* lane) {
            return !lane->isVisibleLane() && !(lane->getTrackFlags() & MAutomationTrackEvent::kInDeviceTrack);
        },
        defaultTag, defaultFound);
    if (found)
        return found;
    if (defaultTag >= 0 && !defaultFound)
        return createTrackEvent(defaultTag);
    PDeviceNode* device = track_ ? track_->getDevice() : nullptr;
    const int32_t count = device ? device->getParameterCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t tag = device->getParameterValue(i);
        // An existing event can be skipped here: findLane has just shown that each one is visible
        // or in the device's track.
        if (device->isAutomatable(tag) && !findTrackEvent(tag))
            return createTrackEvent(tag);
    }
    return nullptr;
}

int32_t MAutomationNode::countLanes(bool includeDeviceTrackLane)
{
    int32_t count = 0;
    forEachEvent([&](MAutomationTrackEvent* lane) {
        // A lane that is both visible and in the device's track counts once.
        if (lane->isVisibleLane() ||
            (includeDeviceTrackLane && (lane->getTrackFlags() & MAutomationTrackEvent::kInDeviceTrack)))
            ++count;
        return true;
    });
    return count;
}

bool MAutomationNode::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return false;
    expanded_ = expanded;
    if (expanded && countLanes(false) == 0) {
        if (MAutomationTrackEvent* lane = findOrCreateFreeLane())
            lane->setLaneShown(true);
    }
    setChangeFlags(kChangedExpansion | kChangedEvents);
    changed(1);
    return true;
}

void MAutomationNode::collapse()
{
    // Cleared before changed(), so that a didChange() set off by it finds nothing left to
    // collapse.
    expanded_ = false;
    setChangeFlags(kChangedExpansion | kChangedEvents);
    changed(1);
}

void MAutomationNode::didChange()
{
    const bool collapses = expanded_ && countLanes(false) == 0;
    MTrackList::didChange();
    if (collapses)
        collapse();
}

// False only without an old event or a write accessor; a list whose points are all skipped still
// gives true. Points that find no lane stay in the old list.
bool MAutomationNode::importOldAutomation(MTrackEvent* old)
{
    if (!old)
        return false;
    auto* oldTrack = dynamic_cast<MAutomationTrack*>(old->getTrack());
    if (track_ && oldTrack) {
        MAutomation& own = track_->getAutomation();
        MAutomation& from = oldTrack->getAutomation();
        own.setReadEnabled(from.isReadOn());
        own.setWriteEnabled(from.getWriteValue()->getValue() != 0);
    }
    MDataNode* oldList = old->getNode();
    // Set before the lanes are made, because createTrackEvent passes this domain on to their
    // lists.
    if (oldList)
        setDomain(oldList->getDomain());
    MAccessor* accessor = old->createAccessor(MAccessor::kWrite);
    if (!accessor)
        return false;
    // Collected first, since the second loop takes points out of the list that the accessor walks.
    std::vector<MParamEvent*> points;
    for (accessor->first(); MEvent* event = accessor->next();)
        if (auto* point = dynamic_cast<MParamEvent*>(event))
            points.push_back(point);
    for (MParamEvent* point : points) {
        const int64_t tag = point->getAttributes().getInt64Value(MParamEvent::kTagId);
        point->getAttributes().remove(MParamEvent::kTagId);
        // A tag must lie between 1 and INT32_MAX to survive the cast to int32_t; a point tagged 0
        // is passed over.
        if (tag <= 0 || tag > INT32_MAX)
            continue;
        MAutomationTrackEvent* lane = findTrackEvent(int32_t(tag));
        if (!lane)
            lane = createTrackEvent(int32_t(tag));
        MDataNode* list = lane ? lane->getNode() : nullptr;
        if (!list)
            continue;
        if (!list->getDomain().isSameDomain(getDomain()))
            list->setDomain(getDomain());
        // The list's reference comes out with the point and goes into the lane's list.
        if (!accessor->remove(point))
            continue;
        // Tested before the add, so the first point to reach an empty lane also sets its initial
        // value.
        if (list->getEventCount() == 0)
            lane->setInitialValue(point->getValue());
        // The reference that came out with the point has no taker when the lane's list refuses it.
        if (!list->addEvent(point))
            point->release();
    }
    accessor->release();
    expanded_ = false;
    return true;
}

void registerAutomationNodeClasses()
{
    registerClass<MAutomationNode>(MTrackList::classRecord(), &createDefaultInstance<MAutomationNode>);
}

void announceLanesOf(MTrackEvent* track)
{
    MDataNode* owner = track ? track->getParentNode() : nullptr;
    // A track without a parent node is announced at the root's node; without a root either,
    // nothing happens.
    if (!owner && track)
        if (MRoot* root = track->getRoot())
            owner = root->getNode();
    if (!owner)
        return;
    owner->setChangeFlags(MDataNode::kChangedEvents);
    owner->changed(1);
}

} // namespace lumetra
