/*
 * The track reaches its device through the connection it holds, and while active it listens to the
 * device and to the device's name value. activate() registers it with both and takes over the
 * name, update() handles what they report, and deactivate() or the destructor signs it off again.
 * Both pointers are uncounted, so each has to be dropped before its target is gone. The factories
 * build tracks for a project root, and the register functions make the class and those factories
 * known by name.
 */
#include "model/MDeviceTrackEvent.h"

#include "foundation/containers/CmLinkedList.h"
#include "model/MGroupEvent.h"

#include "devices/core/PChannel.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PortReference.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/automation/MAutomationNode.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackList.h"
#include "persistence/tree/FNode.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TTempoMap.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// Turns a missing text into an empty one, so the result can go straight to strcmp, tr and setName.
const char* textOf(const CmStr& text) { return text.text() ? text.text() : ""; }

} // namespace

// ---- Construction

MDeviceTrackEvent::MDeviceTrackEvent() { markMinimumRows(); }

MDeviceTrackEvent::MDeviceTrackEvent(MTrack* track)
{
    auto* node = new MListNode;
    setNode(node);
    // The track keeps its own reference from setNode, so the one from new is given back here;
    // otherwise the node would outlive the track. The automation node follows the same pattern.
    node->release();
    auto* automation = new MAutomationNode;
    setAutomation(automation);
    automation->release();
    setTrack(track);
    setCopyable(false);
    markMinimumRows();
}

MDeviceTrackEvent::MDeviceTrackEvent(MRoot* root, const PortReference& connection, int32_t deviceType)
    : deviceType_(deviceType)
{
    auto* node = new MListNode;
    auto* track = new MTrack(root, connection);
    setNode(node);
    setTrack(track);
    node->release();
    track->release();
    PortReference none;
    auto* automation = new MAutomationNode(root, none);
    setAutomation(automation);
    automation->release();
    setCopyable(false);
    markMinimumRows();
}

// followedName_ and followedDevice_ are left null on purpose: the copy is not registered with
// either, and starts to follow them only in its own activate().
MDeviceTrackEvent::MDeviceTrackEvent(const MDeviceTrackEvent& other)
    : MTrackEvent(other), deviceType_(other.deviceType_)
{
    markMinimumRows();
}

// Neither the value nor the device holds a reference on the track, so both must forget it here; a
// later notification would otherwise reach a destroyed object.
MDeviceTrackEvent::~MDeviceTrackEvent()
{
    followNameValue(nullptr);
    if (followedDevice_)
        followedDevice_->removeDependent(this);
}

CmObject* MDeviceTrackEvent::clone() const
{
    MEvent* copied = copy(0);
    // The type is set by hand on the result of copy(); if that result is of another class, it is
    // returned as it is.
    if (auto* track = dynamic_cast<MDeviceTrackEvent*>(copied))
        track->deviceType_ = deviceType_;
    return copied;
}

// Every constructor calls this, the copying one included, so no track has to get the attribute
// from elsewhere.
void MDeviceTrackEvent::markMinimumRows() { getAttributes().setInt64(kMinRowsId, 1, true); }

// ---- The device

PDeviceNode* MDeviceTrackEvent::getDevice() const
{
    MTrack* track = getTrack();
    return track ? track->getDevice() : nullptr;
}

// The 0 for a missing device equals kOtherType, which activate() reads as "not known yet" and asks
// the device again.
int32_t MDeviceTrackEvent::deviceTrackType(PDeviceNode* device) { return device ? device->getDeviceTrackType() : 0; }

UValue* MDeviceTrackEvent::nameValue() const
{
    PDeviceNode* device = getDevice();
    return device ? device->queryParameterKind5(kNameTag) : nullptr;
}

void MDeviceTrackEvent::followNameValue(UValue* value)
{
    // Following the same value twice must not register twice, since only one removeDependent would
    // come later. Passing null just stops following.
    if (followedName_ == value)
        return;
    if (followedName_)
        followedName_->removeDependent(this);
    followedName_ = value;
    if (followedName_)
        followedName_->addDependent(this);
}

bool MDeviceTrackEvent::isMixerTrack() const
{
    // A connected device decides alone: one of type 5 gives false even when the reference names
    // "ZOV Mixer".
    if (PDeviceNode* device = getDevice())
        return device->getDeviceTrackType() == kMixerType;
    MTrack* connection = getTrack();
    const char* name = connection ? connection->getPortReference().deviceName.text() : nullptr;
    return name && std::strcmp(name, "ZOV Mixer") == 0;
}

SoloMuteSwitch* MDeviceTrackEvent::getSoloMuteSwitch() const
{
    PDeviceNode* device = getDevice();
    // The cast goes to PChannel first, after the class check, so the conversion to its
    // SoloMuteSwitch base adjusts the pointer correctly.
    return device && device->isA("PChannel") ? static_cast<PChannel*>(device) : nullptr;
}

// ---- Names

void MDeviceTrackEvent::setName(const char* name)
{
    // The device's value gets an empty string for a null name, while the track's own name is set
    // in either case and serves once the device is out of reach.
    if (UValue* value = nameValue())
        value->setString(name ? name : "");
    MEvent::setName(name);
}

const char* MDeviceTrackEvent::getName() const
{
    // A name value can only come from a device, so getDevice() is not null here. The text belongs
    // to the device and is not a copy.
    if (nameValue())
        return textOf(getDevice()->getName());
    return MEvent::getName();
}

// ---- Notifications and activation

void MDeviceTrackEvent::update(CmObject* sender, int32_t hint)
{
    PDeviceNode* device = getDevice();
    // The connection may have let go of a device that is going away; the one followed
    // since activation still speaks for it.
    if (sender && (sender == device || sender == followedDevice_)) {
        // Any other hint from the device ends here and does not reach the base class.
        if (hint != kHintDeviceRemoved && hint != kHintDeviceGone)
            return;
        // The device is on its way out: nothing of it may be touched again.
        if (followedDevice_) {
            followedDevice_->removeDependent(this);
            followedDevice_ = nullptr;
        }
        // Going away (2), the device has let its values go already, and nothing may
        // reach it through the connection or the automation any more.
        if (hint == kHintDeviceRemoved) {
            // On this hint the value still exists, so the track unregisters from it properly; in
            // the other branch the pointer is only forgotten.
            followNameValue(nullptr);
        } else {
            followedName_ = nullptr;
            if (MTrack* track = getTrack(); track && track->getDevice() == sender)
                track->setDevice(nullptr);
            if (MAutomationNode* automation = getAutomation())
                automation->setDevice(nullptr);
        }
        // Without a root there is no project to delete from, and the detaching above is all that
        // happens.
        MRoot* root = getRoot();
        if (!root)
            return;
        // The lanes are gathered before the deletion, because deleting them changes the list being
        // walked. The track itself goes last in the list.
        std::vector<MEvent*> tracks;
        if (MAutomationNode* automation = getAutomation())
            for (CmIDLink* link = automation->getTracks().getFirst(); link; link = link->getNext())
                tracks.push_back(static_cast<MEvent*>(link));
        tracks.push_back(this);
        root->deleteTracks(tracks); // may release this track
        // No member may be used after deleteTracks, so the method leaves at once.
        return;
    }
    // A value being destroyed takes its list of dependents with it, so the pointer is cleared
    // without removeDependent.
    if (sender && sender == followedName_ && hint == UValue::kHintDestroyed) {
        followedName_ = nullptr;
        return;
    }
    auto* value = hint == UValue::kHintChanged ? dynamic_cast<UValue*>(sender) : nullptr;
    if (value && value->getTag() == kNameTag) {
        if (value->isEnabled() && device) {
            const char* deviceName = textOf(device->getName());
            const char* own = MEvent::getName();
            // The base setName is called rather than the track's own, which would write the name
            // back into the value that has just reported it. An equal name is not set again.
            if (std::strcmp(deviceName, own ? own : "") != 0)
                MEvent::setName(deviceName);
        }
        return;
    }
    MTrackEvent::update(sender, hint);
}

bool MDeviceTrackEvent::activate()
{
    MTrackEvent::activate();
    PDeviceNode* device = getDevice();
    // A type that is already set, by the constructor or setDeviceType(), is kept; only 0 is
    // replaced.
    if (deviceType_ == 0 && device)
        deviceType_ = deviceTrackType(device);
    // Activating twice with the same device registers once; with a new device the old registration
    // is given up first.
    if (device && followedDevice_ != device) {
        if (followedDevice_)
            followedDevice_->removeDependent(this);
        followedDevice_ = device;
        device->addDependent(this);
    }
    if (UValue* value = nameValue()) {
        // The name is taken over before the value is followed, so changes made while the track was
        // inactive are caught up here.
        MEvent::setName(textOf(device->getName()));
        followNameValue(value);
        if (hasController())
            if (CmObject* controller = getController(); controller && getNode())
                controller->update(getNode(), 1);
    } else if (device) {
        // A device without a name value cannot report a rename, so its name is translated and
        // stored as the track's own.
        MEvent::setName(tr(textOf(device->getName())));
    }
    return true;
}

// Clearing both pointers also lets the next activate() register again, since it compares them with
// what it finds.
bool MDeviceTrackEvent::deactivate()
{
    followNameValue(nullptr);
    if (followedDevice_) {
        followedDevice_->removeDependent(this);
        followedDevice_ = nullptr;
    }
    return MTrackEvent::deactivate();
}

// ---- Old automation

bool MDeviceTrackEvent::takeAutomationFrom(MTrackEvent* old)
{
    MAutomationNode* from = old ? old->getAutomation() : nullptr;
    MAutomationNode* to = getAutomation();
    if (!from || !to || from == to)
        return false;
    // removeEvent unlinks a track from the list, so the links are copied to a vector before any is
    // moved.
    std::vector<MEvent*> tracks;
    for (CmIDLink* link = from->getTracks().getFirst(); link; link = link->getNext())
        tracks.push_back(static_cast<MEvent*>(link));
    for (MEvent* track : tracks)
        if (from->removeEvent(track) && !to->addEvent(track))
            track->release();
    // Whatever the old track kept beside its automation tracks (its name) comes along.
    to->setName(from->getName().text());
    // True says that both lists were there, even when the old one had no tracks to move.
    return true;
}

// ---- Track classes

namespace {

// Binds the track's times to the project's own tempo and signature maps, so the root must not be
// null.
void setMusicalDomain(MDeviceTrackEvent* track, MRoot* root)
{
    track->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
}

} // namespace

CmObject* createGroupChannelTrack(CmObject* object)
{
    auto* root = dynamic_cast<MRoot*>(object);
    if (!root)
        return nullptr;
    PortReference connection;
    connection.initNamedIndex("DOR Uvevuviviz", 4);
    auto* track = new MDeviceTrackEvent(root, connection, MDeviceTrackEvent::kGroupType);
    setMusicalDomain(track, root);
    return track;
}

CmObject* createMasterAutomationTrack(CmObject* object)
{
    auto* root = dynamic_cast<MRoot*>(object);
    if (!root)
        return nullptr;
    CmLinkedList tracks;
    tracks.setOwnershipMode(CmContainer::Mode(0));
    MGroupEvent::collectTracksOf(root->getNode(), tracks, true);
    for (int32_t i = 0; i < tracks.getCount(); ++i) {
        auto* track = dynamic_cast<MTrackEvent*>(tracks.at(i));
        // The class is checked by name before the static_cast. isMixerTrack() also finds a mixer
        // track that is not connected, because it compares with the same name that is given to the
        // new connection below; the two strings must stay equal.
        if (track && track->isA("MDeviceTrackEvent") && static_cast<MDeviceTrackEvent*>(track)->isMixerTrack()) {
            dialogs::AlertRequest request;
            request.kind = dialogs::AlertKind::note;
            request.message = tr("There can be only one master automation track!");
            request.buttons.emplace_back(tr("OK"));
            dialogs::alertBackend().run(request);
            return nullptr;
        }
    }
    PortReference connection;
    connection.initNamed("ZOV Mixer");
    auto* track = new MDeviceTrackEvent(root, connection, MDeviceTrackEvent::kMixerType);
    setMusicalDomain(track, root);
    return track;
}

void registerDeviceTrackClasses()
{
    registerClass<MDeviceTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MDeviceTrackEvent>);
}

void registerZOVTracks()
{
    // The registry calls the factories with a plain CmObject, which is why each checks for an
    // MRoot and returns null for anything else.
    FComponentManager::registerComponent("Track Class", "Group Channel", 0x7fffffff, &createGroupChannelTrack);
    FComponentManager::registerComponent("Track Class", "Master Automation", 1, &createMasterAutomationTrack);
}

} // namespace lumetra
