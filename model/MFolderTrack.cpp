/*
 * Implements a track event whose node is a list of member tracks. Change notices from that list or
 * from the tempo track reach the lane kept among the attributes, and a new time domain goes to the
 * list and then to its members. The open state and the switch word live in flags; they travel as
 * short-lived attribute entries around an archive write or read, and under plain names in the
 * other stored form. The solo/mute switch joins and leaves the studio ahead of the base class's
 * own activation steps.
 */
#include "model/MFolderTrack.h"

#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrack.h"
#include "model/MTrackList.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

namespace {

// The mute bit is never stored: the saved mute stands for it.
uint32_t storedSwitchWord(uint32_t flags) { return flags & ~SoloMuteSwitch::kMute; }

// A word with the saved mute gets its mute bit back; one without it is returned as it stands.
uint32_t loadedSwitchWord(uint32_t flags)
{
    return (flags & SoloMuteSwitch::kSavedMute) ? flags | SoloMuteSwitch::kMute : flags;
}

} // namespace

MFolderTrack::MFolderTrack() { setExpanded(true); }

MFolderTrack::MFolderTrack(MRoot* root, const char* name)
{
    auto* list = new MTrackList(name);
    auto* track = new MTrack(root, PortReference());
    setNode(list);
    setTrack(track);
    // The folder holds both objects by now, so only the creation references are given up.
    list->release();
    track->release();
    setExpanded(true);
}

MFolderTrack::~MFolderTrack()
{
    // The lane points at its folder without a reference; it must not outlive it unseen.
    getAttributes().remove(kLaneId);
}

MTrackList* MFolderTrack::getMemberList() const
{
    MDataNode* node = getNode();
    return node && node->isA("MTrackList") ? static_cast<MTrackList*>(node) : nullptr;
}

MRoot* MFolderTrack::getFolderRoot() const
{
    // A connection without a root falls through to the node; the result is null when neither has
    // one.
    if (MTrack* track = getTrack(); track && track->getRoot())
        return track->getRoot();
    return getNode() ? getNode()->getRoot() : nullptr;
}

// ---- Change notices

void MFolderTrack::update(CmObject* sender, int32_t hint)
{
    CmObject* lane = getAttributes().getObject(kLaneId, "MTrackEvent");
    MDataNode* list = getNode();
    if (sender && sender == list) {
        if (lane)
            lane->update(list, hint);
        MTrackEvent::update(sender, hint);
        return;
    }
    MRoot* root = list ? list->getRoot() : nullptr;
    MTempoTrackEvent* tempo = root ? root->getTempoTrack() : nullptr;
    // Both the tempo event and its node count as the tempo track. The cast through MEvent picks
    // the CmObject address that the sender is compared with.
    const bool fromTempo =
        tempo && (sender == static_cast<CmObject*>(static_cast<MEvent*>(tempo)) || sender == tempo->getNode());
    if (sender && fromTempo) {
        // The lane is given the tempo event as sender even when its node sent the notice, and the
        // base class is not told.
        if (lane)
            lane->update(static_cast<MEvent*>(tempo), hint);
        return;
    }
    MTrackEvent::update(sender, hint);
}

// ---- Persistence

bool MFolderTrack::write(FArchive& archive)
{
    FAttributeList& attributes = getAttributes();
    // The two entries are put in so that the base class writes them with the other attributes;
    // they go again whether or not the write succeeded.
    attributes.setInt64(kExpandedId, isExpanded() ? 1 : 0);
    attributes.setInt64(kSwitchId, int64_t(storedSwitchWord(SoloMuteSwitch::getFlags())));
    const bool written = MTrackEvent::write(archive);
    attributes.remove(kExpandedId);
    attributes.remove(kSwitchId);
    return written;
}

bool MFolderTrack::read(FArchive& archive)
{
    const bool result = MTrackEvent::read(archive);
    FAttributeList& attributes = getAttributes();
    int64_t value = 0;
    // No entry means an open folder; an entry of zero or below means a closed one.
    if (attributes.getInt64(kExpandedId, value)) {
        setExpanded(value > 0);
        attributes.remove(kExpandedId);
    } else {
        setExpanded(true);
    }
    if (attributes.getInt64(kSwitchId, value)) {
        setFlagWord(loadedSwitchWord(uint32_t(uint64_t(value) & 0xFFFFFFFFu)));
        attributes.remove(kSwitchId);
    }
    return result;
}

bool MFolderTrack::saveAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::saveAttributes(attributes))
        return false;
    attributes.setInt("Expanded", isExpanded() ? 1 : 0);
    attributes.setInt("Solo", int32_t(storedSwitchWord(SoloMuteSwitch::getFlags())));
    return true;
}

bool MFolderTrack::loadAttributes(FAttributes& attributes)
{
    if (!MTrackEvent::loadAttributes(attributes))
        return false;
    int64_t value = 0;
    // Unlike in read, a missing entry closes the folder.
    setExpanded(attributes.getInt64("Expanded", value) && value > 0);
    // The word was saved as a signed number and the mask takes the sign extension off: 0x80000001
    // is saved as -2147483647 and comes back as 0x80000001.
    if (attributes.getInt64("Solo", value))
        setFlagWord(uint32_t(uint64_t(value) & 0xFFFFFFFFu));
    setFlagWord(loadedSwitchWord(SoloMuteSwitch::getFlags()));
    return true;
}

// ---- Copies

MEvent* MFolderTrack::copy(int32_t mode) const
{
    if (mode == 2)
        return nullptr;
    if (mode != 1)
        return MTrackEvent::copy(mode);
    // The domain has to follow construction, because setDomain does nothing without the list that
    // the constructor makes.
    auto* folder = new MFolderTrack(getFolderRoot(), nullptr);
    folder->setDomain(getDomain());
    return folder;
}

// ---- Activation and time domain

bool MFolderTrack::activate()
{
    if (PStudio* studio = PStudio::getStudio())
        studio->addSoloMuteSwitch(this);
    return MTrackEvent::activate();
}

bool MFolderTrack::deactivate()
{
    if (PStudio* studio = PStudio::getStudio())
        studio->removeSoloMuteSwitch(this);
    return MTrackEvent::deactivate();
}

void MFolderTrack::setDomain(const TTimeDomain& domain)
{
    MDataNode* list = getNode();
    if (!list)
        return;
    list->setDomain(domain);
    if (MAccessor* accessor = list->createAccessor(MAccessor::kWrite)) {
        accessor->first();
        while (MEvent* member = accessor->next())
            member->setDomain(domain);
        accessor->release();
    }
}

// ---- The switch

bool MFolderTrack::applyMute(bool on)
{
    deferChanged(1);
    return on;
}

bool MFolderTrack::applySolo(bool on)
{
    deferChanged(1);
    return on;
}

// ---- Factory and nesting

CmObject* MFolderTrack::createForContext(CmObject* context)
{
    MRoot* root = context && context->isA("MRoot") ? static_cast<MRoot*>(context) : nullptr;
    return new MFolderTrack(root, tr("Folder"));
}

// Climbs from the track to the node that holds it, to the event that shows this node, and so on.
// An automation track in a folder that lies in another folder starts at 1 and ends at 3;
// containers that are not folders are passed without counting.
int32_t MFolderTrack::getNestingLevel(const MTrackEvent* track)
{
    if (!track)
        return 0;
    int32_t level = track->isAutomationTrack() ? 1 : 0;
    MDataNode* owner = track->getParentNode();
    // Only the first user of a node is followed, so a list shown by several events is indented by
    // the folders above that one.
    MEvent* container = owner ? owner->getFirstUserEvent() : nullptr;
    // Bounded like every walk over stored trees: a damaged chain that loops ends.
    for (int32_t depth = 0; container && depth < kMaxNestingDepth; ++depth) {
        if (container->isTrackEvent() && static_cast<MTrackEvent*>(container)->isFolderTrack())
            ++level;
        owner = container->getParentNode();
        if (!owner)
            break;
        container = owner->getFirstUserEvent();
    }
    return level;
}

void registerFolderTrackClasses()
{
    registerClass<MFolderTrack>(MTrackEvent::classRecord(), &createDefaultInstance<MFolderTrack>, 0);
}

void registerFolderTrackKind()
{
    FComponentManager::registerComponent("Track Class", "Folder", 0x7fffffff, &MFolderTrack::createForContext);
}

} // namespace lumetra
