/*
 * Keeps a mixer's channels ordered by id, tracks which of them are selected, and turns device-wide
 * switches and grouping commands into changes on the channels. A switch is fetched by name through
 * getParameterTag, which maps most names to a tag for queryParameterKind5; a value that reports a
 * change arrives in update, which branches on that same tag. Ordering is lazy: a channel whose id
 * changes only sets unsorted_, and sortChannels restores the order later. The grouping commands
 * work on the process-wide list in PMixerGroup, not on a list of this device.
 */
#include "mixer/model/PMixerDevice.h"

#include <cstring>
#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/containers/CmArray.h"
#include "foundation/object/FClass.h"
#include "mixer/model/PDeviceChannelValue.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerGroup.h"
#include "mixer/model/PMixerGroupValue.h"

namespace lumetra {

namespace {

constexpr uint32_t kShift = 1;

// One follower serves the whole process: installing another replaces it for every mixer device.
PMixerDevice::SelectionFollower gSelectionFollower = nullptr;

// A null node, or one that is not a PChannel, counts as id 0 and so sorts ahead of every higher
// id.
uint32_t idOf(PDeviceNode* node)
{
    auto* channel = dynamic_cast<PChannel*>(node);
    return channel ? channel->getChannelId() : 0;
}

} // namespace

PMixerDevice::PMixerDevice() : PDevice() { initValues(); }

PMixerDevice::PMixerDevice(const char* name) : PDevice(name) { initValues(); }

void PMixerDevice::initValues()
{
    // Every device sets the shared group list to own its groups.
    PMixerGroup::getGroupList().setOwnershipMode(CmContainer::kModeOwned);
    // The device gives this object up with release() in its destructor; the other switches are
    // plain members and go with the device.
    selected_ = new PDeviceChannelValue(this);
    selected_->setOwner(this, kSelectedTag);
    writeAll_.setOwner(this, kWriteAllTag);
    readAll_.setOwner(this, kReadAllTag);
    copy_.setOwner(this, kCopyTag);
    paste_.setOwner(this, kPasteTag);
    init_.setOwner(this, kInitTag);
    meterFast_.setOwner(this, kMeterFastTag);
    meterHold_.setOwner(this, kMeterHoldTag);
}

PMixerDevice::~PMixerDevice()
{
    if (selected_)
        selected_->release();
}

bool PMixerDevice::addChannel(PDeviceNode* channel)
{
    // The notice follows only when the base class accepts the change, so a refused channel causes
    // none. The other three overrides keep the same pattern.
    if (!PDevice::addChannel(channel))
        return false;
    deferChanged(1);
    return true;
}

bool PMixerDevice::insertChannel(PDeviceNode* channel, int32_t index)
{
    if (!PDevice::insertChannel(channel, index))
        return false;
    deferChanged(1);
    return true;
}

bool PMixerDevice::removeChannel(PDeviceNode* channel)
{
    if (!PDevice::removeChannel(channel))
        return false;
    deferChanged(1);
    return true;
}

bool PMixerDevice::removeChannelAt(int32_t index)
{
    if (!PDevice::removeChannelAt(index))
        return false;
    deferChanged(1);
    return true;
}

bool PMixerDevice::insertChannelSorted(PDeviceNode* channel)
{
    if (!channel)
        return false;
    const uint32_t id = idOf(channel);
    const int32_t count = getChannelCount();
    // Takes the first place whose id is not lower: with ids 1, 3, 3, 7 a new 3 goes to index 1,
    // ahead of its equals. This relies on the list being in order already.
    for (int32_t i = 0; i < count; ++i)
        if (idOf(getChannel(i)) >= id)
            return insertChannel(channel, i);
    return addChannel(channel);
}

bool PMixerDevice::sortChannels()
{
    // One pass of insertion. The channels before the first descent are in order, so a
    // channel lower than its predecessor goes before the first of them that is not lower
    // (before equal ids, where insertChannelSorted would put it), found by halving, and
    // the walk goes on behind it. This is the order a walk that starts again after every
    // move reaches, without its repeated walks.
    bool moved = false;
    for (int32_t i = 1; i < getChannelCount(); ++i) {
        PDeviceNode* channel = getChannel(i);
        const uint32_t id = idOf(channel);
        if (idOf(getChannel(i - 1)) <= id)
            continue;
        // With ids 1, 3, 5, 2 and i = 3, the search starts at low 0 and high 2. Middle 1 holds 3,
        // so high becomes 1; middle 0 holds 1, so low becomes 1. Id 2 goes to index 1, giving 1,
        // 2, 3, 5.
        int32_t low = 0;
        int32_t high = i - 1; // the predecessor is not lower, so the place is at or before it
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (idOf(getChannel(middle)) < id)
                low = middle + 1;
            else
                high = middle;
        }
        // Removal at i leaves the lower indexes as they were, so the place found beforehand is
        // still right.
        if (!removeChannelAt(i))
            continue;
        if (!insertChannel(channel, low)) {
            // The device refused it back: keep the channel where it was rather than lose it.
            PDevice::insertChannel(channel, i);
            continue;
        }
        moved = true;
    }
    // The flag is cleared and the notice sent even when nothing moved; only the return value tells
    // the two cases apart.
    unsorted_ = false;
    changed(1);
    return moved;
}

void PMixerDevice::selectChannel(PMixerChannel* channel)
{
    if (!channel)
        return;
    const uint32_t modifiers = PModifierSource::last();
    // This value holds a single index, that of the channel picked last, while each channel has its
    // own selection value. With shift held several channels can be on, but there is still one
    // index here.
    selected_->setValue(indexOfChannel(channel));
    const int32_t count = getChannelCount();
    for (int32_t i = 0; i < count; ++i) {
        PDeviceNode* node = getChannel(i);
        UValue* selection = node ? node->queryParameterKind5(kSelectedTag) : nullptr;
        if (!selection)
            continue;
        // Only channels whose state really flips send a notice. If A is selected and B is picked,
        // A goes from 1 to 0 and B from 0 to 1, and both report; with shift held A stays at 1 and
        // only B reports.
        const int32_t before = selection->getValue();
        if (node == channel)
            selection->setValue(1);
        else if (!(modifiers & kShift))
            selection->setValue(0);
        if (selection->getValue() != before)
            node->changed(1);
    }
    if (gSelectionFollower)
        gSelectionFollower(channel);
}

void PMixerDevice::setSelectionFollower(SelectionFollower follower) { gSelectionFollower = follower; }

PMixerChannel* PMixerDevice::getSelectedChannel(int32_t n)
{
    const int32_t count = getChannelCount();
    for (int32_t i = 0; i < count; ++i) {
        PDeviceNode* node = getChannel(i);
        // The order of the tests matters: n is counted down only at a selected channel. With
        // channels 2 and 5 selected and n = 1, channel 2 lowers n to 0 and channel 5 is returned.
        if (node && node->getParameterInt(kSelectedTag) != 0 && n-- == 0)
            return dynamic_cast<PMixerChannel*>(node);
    }
    return nullptr;
}

UValue* PMixerDevice::ownValue(int32_t tag)
{
    switch (tag) {
    case kSelectedTag: return selected_;
    case kReadAllTag: return &readAll_;
    case kWriteAllTag: return &writeAll_;
    case kCopyTag: return &copy_;
    case kPasteTag: return &paste_;
    // Both init tags share one value. queryParameterKind5 sets the requested tag on it, so it
    // carries the tag of the latest query.
    case kInitTag:
    case kInitOtherTag: return &init_;
    case kMeterFastTag: return &meterFast_;
    case kMeterHoldTag: return &meterHold_;
    default: return nullptr;
    }
}

UValue* PMixerDevice::queryParameterKind5(int32_t tag)
{
    if (tag == kSoloDisplayTag || tag == kMuteDisplayTag) {
        // The lamps belong to the studio, so this device does not make itself their owner; without
        // a studio there is no value to give.
        PStudio* studio = PStudio::getStudio();
        if (!studio)
            return nullptr;
        return tag == kSoloDisplayTag ? &studio->getSoloLamp() : &studio->getMuteLamp();
    }
    if (UValue* value = ownValue(tag)) {
        value->setOwner(this, tag);
        return value;
    }
    // The device's own automation switches, which read-all and write-all set with the
    // channels'.
    if (tag == kWriteEnableTag)
        return getWriteEnableValue();
    if (tag == kReadEnableTag)
        return getReadEnableValue();
    return PDevice::queryParameterKind5(tag);
}

UValue* PMixerDevice::getParameterTag(const char* name)
{
    static constexpr struct {
        const char* name;
        int32_t tag;
    } table[] = {
        {"readAll", kReadAllTag}, {"writeAll", kWriteAllTag},       {"selected", kSelectedTag},
        {"copy", kCopyTag},       {"paste", kPasteTag},             {"init", kInitTag},
        {"soloDisplay", kSoloDisplayTag}, {"muteDisplay", kMuteDisplayTag}, {"meterFast", kMeterFastTag},
        {"meterHold", kMeterHoldTag},
    };
    if (!name)
        return PDevice::getParameterTag(name);
    // Going through queryParameterKind5 means that a lookup by name and one by tag yield the same
    // value with the same owner.
    for (const auto& row : table)
        if (std::strcmp(name, row.name) == 0)
            return queryParameterKind5(row.tag);
    // This name is answered here only while a window is attached; otherwise it falls through to
    // the base class. The window's object becomes the owner, with tag 0, since the switch is not
    // part of the device.
    if (std::strcmp(name, "viewMaster") == 0 && mixerWindow_) {
        UValue* value = mixerWindow_->getViewMasterValue();
        if (value)
            value->setOwner(mixerWindow_->getWindowObject(), 0);
        return value;
    }
    return PDevice::getParameterTag(name);
}

void PMixerDevice::update(CmObject* sender, int32_t hint)
{
    // A sender that is not a UValue stops here and does not reach PDevice::update.
    if (!sender || !sender->isA("UValue"))
        return;
    auto* value = static_cast<UValue*>(sender);
    const int32_t tag = value->getTag();
    if (tag == kReadAllTag || tag == kWriteAllTag) {
        const int32_t target = tag == kReadAllTag ? kReadEnableTag : kWriteEnableTag;
        // Any non-zero value is reduced to 1, so the channels and the device itself all receive a
        // plain on or off.
        const int32_t on = value->getValue() != 0 ? 1 : 0;
        for (int32_t i = 0; i < getChannelCount(); ++i)
            if (PDeviceNode* channel = getChannel(i))
                channel->setParameterValue(target, on);
        setParameterValue(target, on);
        return;
    }
    if (tag == kSelectedTag) {
        // A node that is not a PMixerChannel casts to null, which selectChannel ignores.
        selectChannel(dynamic_cast<PMixerChannel*>(getChannel(value->getValue())));
        return;
    }
    PDevice::update(sender, hint);
}

void PMixerDevice::leaveGroup(PMixerChannel* channel)
{
    PMixerGroup* group = channel->getGroup();
    if (!group)
        return;
    group->removeMember(channel);
    // The group list still owns the group, so its count can be read after the member has left.
    // When A leaves a group of A and B, one member remains and the group is dissolved, which
    // unlinks B too; a group of three lives on with two.
    if (group->getMemberCount() < 2)
        PMixerGroup::dissolve(group);
}

void PMixerDevice::setChannelGroup(PMixerChannel* channel, const char* name)
{
    if (!channel)
        return;
    if (!name || !*name) {
        leaveGroup(channel);
        return;
    }
    // The name acts as the key when channels are given their groups one by one: the first channel
    // to bring an unknown name creates the group, and the next one with that name finds it here
    // and joins.
    if (PMixerGroup* group = PMixerGroup::findGroup(name)) {
        group->addMember(channel);
        return;
    }
    // No ratios are reset: the channel's stored scales and ratios come back with it.
    auto* group = new PMixerGroup(this, name, {channel});
    PMixerGroup::getGroupList().add(group);
}

void PMixerDevice::groupSelectedChannels()
{
    std::vector<PMixerChannel*> chosen;
    for (int32_t i = 0; i < getChannelCount(); ++i) {
        PDeviceNode* node = getChannel(i);
        auto* channel = dynamic_cast<PMixerChannel*>(node);
        if (!channel || channel->getParameterInt(kSelectedTag) == 0)
            continue;
        // Old groups are left before the new one is built. One that drops below two members is
        // dissolved at this point, so its name is free again when the new group chooses its own.
        leaveGroup(channel);
        chosen.push_back(channel);
    }
    if (chosen.empty())
        return;
    auto* group = new PMixerGroup(this, "Group", chosen);
    PMixerGroup::getGroupList().add(group);
    // The last chosen channel serves as the model: its parameter table supplies the tags to visit.
    // For each tag that holds a group-following value, resetRatios works on all members, so the
    // proportions start from the present settings.
    PMixerChannel* last = chosen.back();
    const int32_t count = last->getParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t tag = last->getParameterValue(i); // the tag at index i
        UValue* value = last->queryParameterKind5(tag);
        if (value && value->isA("PMixerGroupValue"))
            group->resetRatios(tag);
    }
}

void PMixerDevice::ungroupSelectedChannels()
{
    // Only the first selected channel decides which group goes, and that group loses all its
    // members, selected or not.
    PMixerChannel* channel = getSelectedChannel(0);
    if (!channel)
        return;
    CmArray& list = PMixerGroup::getGroupList();
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* group = static_cast<PMixerGroup*>(list.at(i));
        // findMember returns 0 for a member, so 0 means found here. Dissolving shortens the list
        // being walked, hence the immediate return.
        if (group->findMember(channel) == 0) {
            PMixerGroup::dissolve(group);
            return;
        }
    }
}

void registerMixerDeviceClasses()
{
    registerClass<PMixerDevice>(PDevice::classRecord(), &createDefaultInstance<PMixerDevice>);
}

} // namespace lumetra
