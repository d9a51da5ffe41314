/*
 * Presents several mixers as one: the channels of its members are merged into a single list in
 * track order, and their selection and common switches are mirrored in the device's own values.
 * Changes arrive in update, which sends a member's to memberValueChanged and its own to
 * ownValueChanged, so values travel both ways. activatePorts brings in the members and view sets,
 * and deactivatePorts takes them out again. One device, held in gDevice, is made by startup and
 * dropped by shutdown; the functions handed to the studio and the deck reach it through that
 * pointer.
 */
#include "mixer/track/PTrackMixerDevice.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "devices/core/PChannel.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/tracks/PMidiMixerDevice.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MProject.h"
#include "model/MTrackEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/PMidiChannel.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {

namespace {

UTranslatedString tTrackMixer{"Track Mixer"};

PTrackMixerDevice* gDevice = nullptr;
PTrackMixerDevice::ViewMakers gMakers;

// The member values whose changes come back to this device. memberValueChanged handles exactly
// these tags, so a tag added here needs a case there.
constexpr int32_t kFollowedTags[] = {PMixerDevice::kSelectedTag, PMixerDevice::kReadAllTag,
                                     PMixerDevice::kWriteAllTag};

// 0 for null and for a node that is no PChannel, which puts such nodes at the front of the id
// order.
uint32_t idOf(const PDeviceNode* node)
{
    auto* channel = dynamic_cast<const PChannel*>(node);
    return channel ? channel->getChannelId() : 0;
}

// The channel a track plays through in the mixer: a MIDI track's MIDI channel, else its
// device.
const PDeviceNode* mixerChannelOf(const MTrack* track)
{
    if (auto* midi = dynamic_cast<const MMidiTrack*>(track); midi && midi->getChannel())
        return midi->getChannel();
    return track->getDevice();
}

// The channels of the tracks below a node in the track list's order (a folder's tracks after
// it), numbered on.
void numberTracks(const MDataNode* node, std::map<const PDeviceNode*, int32_t>& places)
{
    // A null node ends the walk at once, so events without a node of their own need no test.
    // Tracks on channels a, b, a, c number a 0, b 1 and c 2: emplace keeps a channel's first
    // place, and the number comes from the map's size, so a repeat leaves no gap.
    for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        if (!event || !event->isTrackEvent())
            continue;
        if (MTrack* track = static_cast<MTrackEvent*>(event)->getTrack())
            if (const PDeviceNode* channel = mixerChannelOf(track))
                places.emplace(channel, int32_t(places.size()));
        numberTracks(event->getNode(), places);
    }
}

UView* openWindow(int32_t, PPanelMaker*, bool)
{
    return gDevice ? gDevice->createView(PTrackMixerDevice::kWindowView) : nullptr;
}

void channelJoinedOrLeft(ZOVChannel*)
{
    if (gDevice)
        gDevice->rebuildChannelList();
}

bool startupHook()
{
    PTrackMixerDevice::startup();
    return true;
}

bool shutdownHook()
{
    PTrackMixerDevice::shutdown();
    return true;
}

} // namespace

PTrackMixerDevice::PTrackMixerDevice() : PMixerDevice("Mixer")
{
    presets_ = new FPresetList(tTrackMixer.getText());
    allInsertsBypass_.setOwner(this, 0);
    allSendsBypass_.setOwner(this, 0);
    allEQBypass_.setOwner(this, 0);
    // The own values reach update through the owner path; the members' through
    // dependence.
}

PTrackMixerDevice::~PTrackMixerDevice()
{
    releaseSets();
    while (!members_.empty())
        removeMember(members_.back());
    if (presets_)
        presets_->release();
    if (gDevice == this)
        gDevice = nullptr;
}

PTrackMixerDevice* PTrackMixerDevice::get() { return gDevice; }

bool PTrackMixerDevice::startup()
{
    if (gDevice)
        return false;
    gDevice = new PTrackMixerDevice;
    if (PStudio* studio = PStudio::getStudio()) {
        // new gives the reference that gDevice keeps; this second one is for the studio. Without a
        // studio the device exists unlisted, with one reference.
        gDevice->retain();
        studio->addDevice(gDevice, kStudioFlags);
        studio->addPanelMaker("Mixer", 0, &openWindow);
    }
    ZOVDeck::neighbours().addToTrackMixer = &channelJoinedOrLeft;
    ZOVDeck::neighbours().removeFromTrackMixer = &channelJoinedOrLeft;
    return true;
}

void PTrackMixerDevice::shutdown()
{
    // The studio released its reference; this is the one startup kept.
    if (PTrackMixerDevice* device = gDevice) {
        // Cleared before the release, so openWindow and channelJoinedOrLeft find no device while
        // it is being destroyed.
        gDevice = nullptr;
        device->release();
    }
}

void PTrackMixerDevice::resetForTesting(PTrackMixerDevice* device) { gDevice = device; }

void PTrackMixerDevice::setViewMakers(const ViewMakers& makers) { gMakers = makers; }

PMixerDevice* PTrackMixerDevice::getMember(int32_t index) const
{
    return index >= 0 && index < getMemberCount() ? members_[size_t(index)] : nullptr;
}

// Both directions must cover the same objects, or a member would keep sending to a device that has
// dropped it. A tag the member lacks is skipped.
void PTrackMixerDevice::follow(PMixerDevice* member, bool on)
{
    for (int32_t tag : kFollowedTags)
        if (UValue* value = member->queryParameterKind5(tag))
            on ? value->addDependent(this) : value->removeDependent(this);
    on ? member->addDependent(this) : member->removeDependent(this);
}

// Refuses null, the device itself and a mixer already listed, so activatePorts can run again
// without following a member twice. The window is handed over here because setMixerWindow reaches
// just the members present at its call.
bool PTrackMixerDevice::addMember(PMixerDevice* member)
{
    if (!member || member == this)
        return false;
    for (PMixerDevice* m : members_)
        if (m == member)
            return false;
    members_.push_back(member);
    follow(member, true);
    if (getMixerWindow())
        member->setMixerWindow(getMixerWindow());
    rebuildChannelList();
    return true;
}

bool PTrackMixerDevice::removeMember(PMixerDevice* member)
{
    for (size_t i = 0; i < members_.size(); ++i) {
        if (members_[i] != member)
            continue;
        follow(member, false);
        members_.erase(members_.begin() + std::ptrdiff_t(i));
        rebuildChannelList();
        return true;
    }
    return false;
}

PMixerDevice* PTrackMixerDevice::findOwner(const PDeviceNode* channel) const
{
    if (!channel)
        return nullptr;
    for (PMixerDevice* member : members_)
        if (member->indexOfChannel(channel) >= 0)
            return member;
    return nullptr;
}

// Two passes give the order. The first inserts by id, with equal ids in member order because the
// search passes over them. The second sorts by track place and, being stable, keeps the id order
// among channels without a track, which share INT32_MAX. With ids 1 to 4 and tracks on 3 and then
// 1, the list is 3, 1, 2, 4. The pointers are not retained here, so the list has to be rebuilt
// when a channel leaves.
void PTrackMixerDevice::rebuildChannelList()
{
    channels_.clear();
    for (PMixerDevice* member : members_) {
        const int32_t count = member->getChannelCount();
        for (int32_t i = 0; i < count; ++i) {
            PDeviceNode* channel = member->getChannel(i);
            if (!channel)
                continue;
            const uint32_t id = idOf(channel);
            auto at = channels_.begin();
            while (at != channels_.end() && idOf(*at) <= id)
                ++at;
            channels_.insert(at, channel);
        }
    }
    // The channels of tracks stand as the track list has them (a user and a remote's faders
    // count strips as tracks), the others after them in id order.
    std::map<const PDeviceNode*, int32_t> places;
    if (MRoot* root = MProject::instance().getActiveRoot())
        numberTracks(root->getNode(), places);
    auto place = [&](const PDeviceNode* channel) {
        const auto found = places.find(channel);
        return found == places.end() ? INT32_MAX : found->second;
    };
    std::stable_sort(channels_.begin(), channels_.end(),
                     [&](const PDeviceNode* a, const PDeviceNode* b) { return place(a) < place(b); });
    deferChanged(1);
}

PDeviceNode* PTrackMixerDevice::getChannel(int32_t index) const
{
    return index >= 0 && index < getChannelCount() ? channels_[size_t(index)] : nullptr;
}

int32_t PTrackMixerDevice::indexOfChannel(const PDeviceNode* channel) const
{
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i] == channel)
            return int32_t(i);
    return -1;
}

PTrackMixerAttributesSet* PTrackMixerDevice::getAttributesSet(int32_t index) const
{
    return index == 0 || index == 1 ? sets_[index] : nullptr;
}

void PTrackMixerDevice::releaseSets()
{
    for (PTrackMixerAttributesSet*& set : sets_) {
        if (set)
            set->release();
        set = nullptr;
    }
}

bool PTrackMixerDevice::activatePorts()
{
    if (ZOVMixerDevice* audio = ZOVMixerDevice::get())
        addMember(audio);
    addMember(&PMidiMixerDevice::instance());
    // read may have made and filled the first set before the ports start, so an existing set is
    // kept.
    for (PTrackMixerAttributesSet*& set : sets_)
        if (!set)
            set = new PTrackMixerAttributesSet(this);
    return PMixerDevice::activatePorts();
}

bool PTrackMixerDevice::deactivatePorts(bool flag)
{
    releaseSets();
    while (!members_.empty())
        removeMember(members_.back());
    return PMixerDevice::deactivatePorts(flag);
}

void PTrackMixerDevice::setMixerWindow(PMixerWindowLink* window)
{
    PMixerDevice::setMixerWindow(window);
    for (PMixerDevice* member : members_)
        member->setMixerWindow(window);
}

void PTrackMixerDevice::takePasteState(PMixerDevice* member)
{
    UValue* theirs = member ? member->queryParameterKind5(kPasteTag) : nullptr;
    UValue* mine = PMixerDevice::queryParameterKind5(kPasteTag);
    if (theirs && mine)
        mine->setValue(theirs->getValue());
}

void PTrackMixerDevice::selectChannel(PMixerChannel* channel)
{
    if (!channel)
        return;
    if (PMixerDevice* member = findOwner(channel)) {
        member->selectChannel(channel);
        takePasteState(member);
    }
    PMixerDevice::selectChannel(channel);
}

// The own selection value is an index into the merged list. An index outside it gives a null
// channel and so no owner.
PMixerDevice* PTrackMixerDevice::ownerOfSelection()
{
    UValue* selection = PMixerDevice::queryParameterKind5(kSelectedTag);
    return selection ? findOwner(getChannel(selection->getValue())) : nullptr;
}

// Read and write all are on if one member has them on: with audio at 0 and MIDI at 1 the own value
// is 1, and it falls to 0 when both are 0. A selection is translated from the member's index to
// the merged list's, say from 2 to 7.
void PTrackMixerDevice::memberValueChanged(PMixerDevice* member, UValue* value)
{
    const int32_t tag = value->getTag();
    if (tag == kReadAllTag || tag == kWriteAllTag) {
        int32_t any = 0;
        for (PMixerDevice* m : members_)
            if (UValue* v = m->queryParameterKind5(tag); v && v->getValue() != 0)
                any = 1;
        if (UValue* mine = PMixerDevice::queryParameterKind5(tag))
            mine->setValue(any);
        return;
    }
    if (tag == kSelectedTag) {
        auto* channel = dynamic_cast<PMixerChannel*>(member->getChannel(value->getValue()));
        // A member's index can stand on a channel whose own flag is off; that is no selection to
        // take over.
        if (!channel || channel->getParameterInt(kSelectedTag) == 0)
            return;
        if (UValue* mine = PMixerDevice::queryParameterKind5(kSelectedTag))
            mine->setValue(indexOfChannel(channel));
        takePasteState(member);
    }
}

bool PTrackMixerDevice::ownValueChanged(UValue* value)
{
    const int32_t tag = value->getTag();
    // Read once before the loop, because a member's change can come back through
    // memberValueChanged and rewrite the own value. With both members at 1 and a switch to 0, a
    // recount after the first still finds a 1, yet the second gets 0 from v and the last recount
    // gives 0.
    const int32_t v = value->getValue();
    switch (tag) {
    case kReadAllTag:
    case kWriteAllTag:
    case kMeterFastTag:
    case kMeterHoldTag:
        for (PMixerDevice* member : members_)
            if (UValue* theirs = member->queryParameterKind5(tag))
                theirs->changeValue(v);
        return true;
    case kCopyTag:
    case kInitTag:
    case kPasteTag: {
        if (tag != kPasteTag && v == 0)
            return true;
        PMixerDevice* member = ownerOfSelection();
        if (UValue* theirs = member ? member->queryParameterKind5(tag) : nullptr)
            theirs->changeValue(v);
        takePasteState(member);
        if (tag == kPasteTag && member == nullptr)
            value->setValue(0);
        return true;
    }
    default:
        return false;
    }
}

void PTrackMixerDevice::update(CmObject* sender, int32_t hint)
{
    for (PMixerDevice* member : members_) {
        if (sender != member)
            continue;
        // removeMember erases from the vector this loop walks, so the return below has to follow
        // without another step.
        if (hint == 2)
            removeMember(member);
        else if (hint == 1)
            rebuildChannelList();
        return;
    }
    if (auto* value = dynamic_cast<UValue*>(sender)) {
        if (auto* member = dynamic_cast<PMixerDevice*>(value->getOwner()); member && member != this) {
            if (hint == 1)
                memberValueChanged(member, value);
            return;
        }
        // ownValueChanged may set own values itself, and their changes can arrive here again. The
        // flag sends such nested changes on to the base class instead of relaying them a second
        // time.
        if (value->getOwner() == this && !relaying_) {
            relaying_ = true;
            const bool handled = ownValueChanged(value);
            relaying_ = false;
            if (handled)
                return;
        }
    }
    PMixerDevice::update(sender, hint);
}

bool PTrackMixerDevice::write(FArchive& archive)
{
    // The first set alone is stored. If there is none yet, a temporary empty one writes just the
    // version and the end tag.
    return sets_[0] ? sets_[0]->write(archive) : PTrackMixerAttributesSet(this).write(archive);
}

bool PTrackMixerDevice::read(FArchive& archive)
{
    while (presets_ && presets_->getPresetCount() > 0)
        presets_->removePreset(presets_->getPresetCount() - 1);
    if (!sets_[0])
        sets_[0] = new PTrackMixerAttributesSet(this);
    return sets_[0]->read(archive);
}

// Writes the set to a memory stream in a fixed byte order, which restoreSnapshot must set alike.
// The caller takes over the stream's reference; null means the object is no set or the writing
// failed.
FMemoryStream* PTrackMixerDevice::createSnapshot(CmObject* object)
{
    auto* set = dynamic_cast<PTrackMixerAttributesSet*>(object);
    if (!set)
        return nullptr;
    auto* stream = new FMemoryStream;
    stream->byteOrder = 0;
    FBinaryArchive archive(stream, true);
    if (!set->write(archive)) {
        stream->release();
        return nullptr;
    }
    return stream;
}

bool PTrackMixerDevice::restoreSnapshot(CmObject* object, CmObject* from)
{
    auto* set = dynamic_cast<PTrackMixerAttributesSet*>(object);
    auto* stream = dynamic_cast<FMemoryStream*>(from);
    if (!set || !stream)
        return false;
    stream->byteOrder = 0;
    // The stream stands past its start after writing or an earlier restore, and one snapshot can
    // be applied many times.
    stream->rewind();
    FBinaryArchive archive(stream, false);
    set->read(archive);
    set->deferChanged(1);
    return true;
}

// Hides two tags from callers of this device. Its own methods ask for their values through the
// base class's version directly.
UValue* PTrackMixerDevice::queryParameterKind5(int32_t tag)
{
    if (tag == kWriteEnableTag || tag == kReadEnableTag)
        return nullptr;
    return PMixerDevice::queryParameterKind5(tag);
}

// Own bypass switches come first, then the base class, then the members in the order they were
// added, where the first that knows the name answers. After activatePorts the audio mixer, if
// there is one, is asked before the MIDI one.
UValue* PTrackMixerDevice::getParameterTag(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "AllInsertsBypass") == 0)
        return &allInsertsBypass_;
    if (std::strcmp(name, "AllSendsBypass") == 0)
        return &allSendsBypass_;
    if (std::strcmp(name, "AllEQBypass") == 0)
        return &allEQBypass_;
    if (UValue* value = PMixerDevice::getParameterTag(name))
        return value;
    for (PMixerDevice* member : members_)
        if (UValue* value = member->getParameterTag(name))
            return value;
    return nullptr;
}

UView* PTrackMixerDevice::createView(int32_t kind)
{
    switch (kind) {
    case kWindowView:
        // The window needs a view set, which exists after activatePorts or read; before that, or
        // with no window maker, the control strip stands in.
        if (sets_[0] && gMakers.window)
            return gMakers.window(*this, sets_[0]);
        return gMakers.controlStrip ? gMakers.controlStrip(*this) : nullptr;
    case kControlStripView:
        return gMakers.controlStrip ? gMakers.controlStrip(*this) : nullptr;
    case kCommonStripView:
        return gMakers.layout ? gMakers.layout("TrackMixerControlStripNormal", this) : nullptr;
    default:
        return nullptr;
    }
}

void registerTrackMixerDeviceClasses()
{
    registerClass<PTrackMixerDevice>(PMixerDevice::classRecord(), &createDefaultInstance<PTrackMixerDevice>);
    static FInitializer startup(&startupHook, "PTrackMixerDevice", nullptr, FHookScope::kProgram);
    static FTerminator shutdown(&shutdownHook, "PTrackMixerDevice", FHookScope::kProgram);
}

} // namespace lumetra
