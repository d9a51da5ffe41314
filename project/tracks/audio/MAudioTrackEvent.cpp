/*
 * Represents an audio track in the arrangement: an event that holds a node for its audio events,
 * an MAudioTrack for the connection, an automation node and optional autofade settings. While
 * active it offers its name to the mixer channel and follows the channel's, and selection can arm
 * the channel for recording. Changes to the node and constraint tests lead to the editing layer's
 * fade hooks. Reading also accepts an older folder form, whose audio and automation children are
 * merged into one track. The registration functions make the class, the older name and the audio
 * kind of track known.
 */
#include "project/tracks/audio/MAudioTrackEvent.h"

#include "devices/core/PDevice.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "audio/fades/MAutoFadeSetting.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "audio/clips/PAudioClip.h"
#include "transport/TTimeDomain.h"

#include <cstring>

namespace lumetra {

namespace {

bool recordOnSelect()
{
    // Looked up on each call, so a changed setting counts from the next selection or activation; a
    // missing section counts as off.
    FDefaults* section =
        FDefaultPool::getSection(MAudioTrackEvent::kRecordSection, 0, false);
    return section && section->getInt(MAudioTrackEvent::kRecordOnSelectKey) != 0;
}

// The audio kind of track: takes audio events, audio parts and clips that are not in
// their pool's trash.
class MAudioTrackKind : public MTrackClassEntry {
public:
    MEvent* create(const MContext& context, CmObject* object) override { return createTrackFor(object, context.getRoot()); }
    bool accepts(const MContext&, CmObject* object) override { return acceptsSource(object); }

    static MEvent* createTrackFor(CmObject* source, MRoot* root)
    {
        MAudioTrackEvent* track = MAudioTrackEvent::createForRoot(root);
        if (!track)
            return nullptr;
        // A track made for an existing event takes the time domain of the node that event sits in.
        // For other sources the domain set by createForRoot() stays.
        if (auto* event = dynamic_cast<MEvent*>(source))
            if (MDataNode* owner = event->getParentNode())
                track->setDomain(owner->getDomain());
        return track;
    }

    static bool acceptsSource(CmObject* source)
    {
        if (!source)
            return false;
        if (source->isA("MAudioEvent") || source->isA("MAudioPartEvent"))
            return true;
        auto* clip = dynamic_cast<PAudioClip*>(source);
        // A region clip is judged by the audio clip that is its node; if that node is of another
        // type, clip stays null and the source is refused.
        if (!clip && source->isA("PRegionClip"))
            if (auto* event = dynamic_cast<MEvent*>(source))
                clip = dynamic_cast<PAudioClip*>(event->getNode());
        if (!clip)
            return false;
        // A clip without a pool cannot be in a trash, so it is accepted.
        PPool* pool = clip->getOwner();
        return !(pool && pool->isInTrash(clip));
    }
};

MAudioTrackKind& audioTrackKind()
{
    // Created at first use and not deleted, so the pointer given to registerInstance() stays valid
    // until the program ends.
    static MAudioTrackKind* kind = new MAudioTrackKind;
    return *kind;
}

CmObject* createTrackComponent(CmObject* context) { return MAudioTrackEvent::createForRoot(context); }

} // namespace

// ---- Construction

MAudioTrackEvent::MAudioTrackEvent() = default;

MAudioTrackEvent::MAudioTrackEvent(MRoot* root, const PortReference& connection, const char* name)
{
    auto* node = new MListNode(name);
    auto* track = new MAudioTrack(root, connection);
    setNode(node);
    setTrack(track);
    // The event now holds node and track through its setters, so the constructor gives up its own
    // two references. setAutoFadeSettings() works differently: it takes over the caller's
    // reference.
    node->release();
    track->release();
    node->setDomain(gSecondsDomain);
    PortReference none;
    auto* automation = new MAutomationNode(root, none);
    setAutomation(automation);
    automation->release();
}

MAudioTrackEvent::MAudioTrackEvent(const MAudioTrackEvent& other) : MTrackEvent(other)
{
    // The track event base makes a connection of its own; a clone shares the source's.
    setTrack(other.getTrack());
    // Cloned rather than shared, so changing the settings of one track leaves the other alone. The
    // clone's first reference belongs to this object.
    if (other.autoFade_)
        autoFade_ = static_cast<MAutoFadeSetting*>(other.autoFade_->clone());
}

MAudioTrackEvent::~MAudioTrackEvent()
{
    // Following has to end before the event goes, or a later change of the channel's name would
    // reach a destroyed object.
    followChannelName(nullptr);
    setAutoFadeSettings(nullptr);
}

void MAudioTrackEvent::setAutoFadeSettings(MAutoFadeSetting* settings)
{
    if (autoFade_ == settings)
        return;
    if (autoFade_)
        autoFade_->release();
    // Takes over the caller's reference without a retain: a caller that only borrows the settings
    // has to retain them first, as loadAttributes() does.
    autoFade_ = settings;
}

MAudioTrack* MAudioTrackEvent::getAudioTrack() const { return dynamic_cast<MAudioTrack*>(getTrack()); }

SoloMuteSwitch* MAudioTrackEvent::getSoloMuteSwitch() const
{
    MTrack* track = getTrack();
    if (!track || !track->isTypeOf("MAudioTrack"))
        return nullptr;
    // The type test has to come before this static_cast, which checks nothing at run time; another
    // type of track gives null.
    return &static_cast<MAudioTrack*>(track)->getSoloMuteSwitch();
}

bool MAudioTrackEvent::isStereo() const
{
    MAudioTrack* track = getAudioTrack();
    return track && track->isStereo();
}

bool MAudioTrackEvent::setStereo(bool on)
{
    MAudioTrack* track = getAudioTrack();
    // Answers the state after the change, so false can mean stereo is off, the channel refused it,
    // or there is no audio track.
    return track && track->setStereo(on);
}

MAudioTrackEvent* MAudioTrackEvent::createForRoot(CmObject* object)
{
    // An object that is not a root gives null here, and the track is still made, but without a
    // domain from tempo and signature maps. Without an audio device there is nothing to connect to
    // and the result is null.
    auto* root = dynamic_cast<MRoot*>(object);
    PStudio* studio = PStudio::getStudio();
    PDevice* device = studio ? studio->findDeviceOfClass("PAudioDevice") : nullptr;
    if (!device)
        return nullptr;
    PortReference connection;
    connection.initNamedIndex(device->getName().text(), 1);
    auto* track = new MAudioTrackEvent(root, connection, UTranslator::instance().translate("Audio"));
    if (root)
        track->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    return track;
}

// ---- Channel

UValue* MAudioTrackEvent::channelValue(int32_t tag) const
{
    // Null when track, connection, device or parameter is missing, so callers have to test the
    // result.
    MTrack* track = getTrack();
    PDeviceNode* channel = track && track->isConnected() ? track->getDevice() : nullptr;
    return channel ? channel->queryParameterKind5(tag) : nullptr;
}

bool MAudioTrackEvent::activate()
{
    MTrackEvent::activate();
    MTrack* track = getTrack();
    // Having no channel is not a failure: the track is active but has no name or record switch to
    // deal with.
    if (!track || !track->isConnected() || !track->getDevice())
        return true;
    // The comparison with the maximum spares a channel that is already armed a second change.
    if (recordOnSelect() && isSelected())
        if (UValue* record = channelValue(MAudioTrack::kRecordEnableTag); record && record->getValue() != record->getMax())
            record->changeValue(record->getMax());
    UValue* name = channelValue(MAudioTrack::kNameTag);
    // The track's name goes out before the channel's name is followed, so the track's own name
    // takes the lead.
    offerNameToChannel(name, getName());
    followChannelName(name);
    return true;
}

bool MAudioTrackEvent::deactivate()
{
    followChannelName(nullptr);
    return MTrackEvent::deactivate();
}

void MAudioTrackEvent::setSelected(bool on)
{
    // Without this test, selecting a selected track again would re-arm a channel that was disarmed
    // in the meantime.
    if (isSelected() == on)
        return;
    MTrackEvent::setSelected(on);
    if (!recordOnSelect())
        return;
    // Deselecting disarms too: with a range of 0 to 1, selecting writes 1 and deselecting writes
    // 0.
    if (UValue* record = channelValue(MAudioTrack::kRecordEnableTag))
        record->changeValue(on ? record->getMax() : record->getMin());
}

void MAudioTrackEvent::setName(const char* name)
{
    // Calls MEvent directly, past MTrackEvent, and then passes the name on to the channel itself.
    MEvent::setName(name);
    offerNameToChannel(channelValue(MAudioTrack::kNameTag), name ? name : "");
}

void MAudioTrackEvent::update(CmObject* sender, int32_t hint)
{
    // A name change from the followed channel is dealt with in this call and goes no further.
    if (channelNameChanged(sender, hint))
        return;
    MDataNode* node = getNode();
    if (node && sender == node) {
        MEvent* rootEvent = node->getRoot();
        // Fades are refreshed only under a root event that can be resized and with the hook
        // installed. The base gets the notification afterwards in either case.
        if (rootEvent && rootEvent->canResize())
            if (const auto refresh = audioEditHooks().refreshAudioFades)
                refresh(node, nullptr);
    }
    MTrackEvent::update(sender, hint);
}

// ---- Messages and copies

bool MAudioTrackEvent::handleMessage(FMessage* message)
{
    if (!message || !message->is("TestConstraints"))
        return MTrackEvent::handleMessage(message);
    // The base runs first, so the fades are applied to the state it leaves. Its answer is dropped:
    // the result says whether the message carried an action.
    MTrackEvent::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action)
        return false;
    if (const auto apply = audioEditHooks().applyAutoFadesAfterCommand)
        apply(getNode(), action, this);
    return true;
}

bool MAudioTrackEvent::createLike(MTrackEvent*& track, MEvent*& insert) const
{
    // Mode 1 yields an MAudioTrackEvent, which makes the cast valid. Both outputs point to the
    // same new object, not to two.
    track = static_cast<MTrackEvent*>(copy(1));
    insert = track;
    return track != nullptr;
}

MEvent* MAudioTrackEvent::copy(int32_t mode) const
{
    switch (mode) {
    case 1: {
        MTrack* track = getTrack();
        // An event without a root falls back on its track's root. The new track uses the same port
        // reference but gets an empty node and an MAudioTrack of its own, unlike a clone, which
        // shares the track.
        MRoot* root = getRoot();
        if (!root && track)
            root = track->getRoot();
        auto* empty = new MAudioTrackEvent(root, track ? track->getPortReference() : PortReference(), "Audio");
        empty->setDomain(getDomain());
        return empty;
    }
    case 2:
        return nullptr;
    default:
        return MTrackEvent::copy(mode);
    }
}

MEventOperations* MAudioTrackEvent::getOperations() const { return &audioEventOperations(); }

int32_t MAudioTrackEvent::nextPriority()
{
    MDataNode* node = getNode();
    return node ? node->nextPriority() : 0;
}

// ---- Persistence

bool MAudioTrackEvent::write(FArchive& archive)
{
    if (!MTrackEvent::write(archive))
        return false;
    // Written after the base's record, the order read() relies on.
    return archive.writeObject(autoFade_, false) && archive.getError() == kArchiveNoError;
}

bool MAudioTrackEvent::read(FArchive& archive)
{
    if (getAttributes().getInt64Value(kImportFolderId) == 1)
        return readLegacyFolder(archive);
    if (!MTrackEvent::read(archive))
        return false;
    // Records of version 0 hold no settings. In later ones a missing object is accepted: its error
    // code is cleared so that the final check passes.
    if (archive.getClassVersion() > 0) {
        CmObject* object = archive.readObject("MAutoFadeSetting", false);
        if (object) {
            // The reference from readObject() either passes to setAutoFadeSettings() or, for an
            // object of another type, is released here.
            auto* settings = dynamic_cast<MAutoFadeSetting*>(object);
            if (!settings) {
                object->release();
                return false;
            }
            setAutoFadeSettings(settings);
        } else if (archive.getError() == kArchiveMissing) {
            archive.setError(kArchiveNoError);
        }
    }
    return archive.getError() == kArchiveNoError;
}

bool MAudioTrackEvent::readLegacyFolder(FArchive& archive)
{
    // 1. The stored folder, read as a plain track event.
    getAttributes().removeAll();
    // The import marker has been removed by now, so the converted track is not taken for a folder
    // again.
    if (!MTrackEvent::read(archive))
        return false;
    // 2. The audio child and the automation child among the node's first two events.
    MDataNode* folderNode = getNode();
    if (!folderNode)
        return true;
    // Held because setNode() below replaces the folder node in this event while its name and
    // children are still in use. The node is handed to the archive at the end.
    folderNode->retain();
    MAudioTrackEvent* audioChild = nullptr;
    MAutomationTrackEvent* automationChild = nullptr;
    // The two children may come in either order. Of two audio children the first is used and the
    // second is ignored.
    for (int32_t i = 0; i < 2 && i < folderNode->getEventCount(); ++i) {
        MEvent* event = folderNode->getEvent(i);
        if (!audioChild)
            if (auto* audio = dynamic_cast<MAudioTrackEvent*>(event)) {
                audioChild = audio;
                continue;
            }
        if (!automationChild)
            automationChild = dynamic_cast<MAutomationTrackEvent*>(event);
    }
    // 3. The audio child's connection and events become the folder's, under its name.
    if (audioChild) {
        // This event takes over track and node before the child lets go of them, so they stay held
        // throughout. The name is copied from the folder node and then given to the child's node
        // that replaces it.
        setTrack(audioChild->getTrack());
        audioChild->setTrack(nullptr);
        const CmStr name = folderNode->getName();
        MDataNode* childNode = audioChild->getNode();
        setNode(childNode);
        if (childNode)
            childNode->setName(name.text());
        audioChild->setNode(nullptr);
    }
    // 4, 5. The automation node of the automation child's track (or the one its reading
    // made, or the child's own), else a new one.
    if (automationChild) {
        MAutomationNode* childNode = nullptr;
        if (auto* childTrack = dynamic_cast<MAutomationTrack*>(automationChild->getTrack()))
            childNode = childTrack->getNode() ? childTrack->getNode() : childTrack->getReadNode();
        if (!childNode)
            childNode = automationChild->getAutomation();
        if (childNode)
            setAutomation(childNode);
    }
    if (!getAutomation()) {
        PortReference none;
        auto* automation = new MAutomationNode(nullptr, none);
        setAutomation(automation);
        automation->release();
    }
    // 6. The old points move into the automation node; the child lets go of its parts.
    if (automationChild) {
        // An automation node exists by now, found or new, so the result needs no null test. The
        // child gives up its track and node only after it has served as the source of the import.
        getAutomation()->importOldAutomation(automationChild);
        automationChild->setTrack(nullptr);
        automationChild->setNode(nullptr);
    }
    // 7. The old folder node goes with the archive.
    archive.holdObject(folderNode);
    return true;
}

bool MAudioTrackEvent::saveAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::saveAttributes(attributes))
        return false;
    // Without settings no key is written, and loadAttributes() then leaves the track's settings as
    // they are.
    if (autoFade_)
        attributes.setObject("Autofade Settings", autoFade_);
    return true;
}

bool MAudioTrackEvent::loadAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::loadAttributes(attributes))
        return false;
    if (auto* settings = dynamic_cast<MAutoFadeSetting*>(attributes.getObject("Autofade Settings", "MAutoFadeSetting"))) {
        // The attributes keep their own hold on the object while setAutoFadeSettings() takes over
        // a reference, so one is added here. read() adds none, because it passes on the one from
        // readObject().
        settings->retain();
        setAutoFadeSettings(settings);
    }
    return true;
}

const FClassFilter& MAudioTrackEvent::archiveClasses() { return MAudioEvent::archiveClasses(); }

// ---- Registration

namespace {
CmObject* createLegacyFolder()
{
    // An ordinary track apart from the marker attribute, which sends read() into
    // readLegacyFolder().
    auto* track = new MAudioTrackEvent;
    track->getAttributes().setInt64(MAudioTrackEvent::kImportFolderId, 1);
    return track;
}
} // namespace

void registerAudioTrackEventClasses()
{
    // The version registered here is the number read() tests through getClassVersion() to know
    // whether settings follow.
    registerClass<MAudioTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MAudioTrackEvent>,
                                    MAudioTrackEvent::kStoredVersion);
    // Read only: the converted track is written under its own name.
    addToClassRegistry(*new FClass("MAudioTrackFolder", nullptr, &createLegacyFolder, 0, 0));
}

void registerAudioTrackKind()
{
    // Two separate entries: the component makes a track from a context object, while the kind
    // decides whether a given source fits an audio track and makes one for it.
    FComponentManager::registerComponent("Track Class", "Audio", 0x7fffffff, &createTrackComponent);
    MTrackEvent::registerInstance(&audioTrackKind());
}

} // namespace lumetra
