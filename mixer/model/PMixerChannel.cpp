/*
 * Carries the state a mixer channel adds to its base class, along with the channel's half of the
 * link to a mixer group. A changed value enters through automateValue, which passes a group-linked
 * one to the group by way of applyToGroup and then leaves the rest to PChannel. The link has two
 * sides, group_ here and the member list in PMixerGroup, and setGroup and removeMember call each
 * other to keep them in step.
 */
#include "mixer/model/PMixerChannel.h"

#include <cstring>

#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/model/PMixerGroup.h"

namespace lumetra {

namespace {

constexpr uint32_t kShift = 1;
constexpr uint32_t kOption = 2;

} // namespace

PMixerChannel::PMixerChannel() { name_.setText("Noname"); }

PMixerChannel::PMixerChannel(const char* name, PMixerDevice* device, uint32_t format)
    : PChannel(name, device), format_(format), windowPlace_{100, 100}
{
    name_.setText(name);
}

PMixerChannel::~PMixerChannel()
{
    // The group's member list holds plain pointers, so the channel has to leave it before it is
    // destroyed.
    setGroup(nullptr);
    closeSettingsWindow();
}

void PMixerChannel::applyToGroup(UValue* value, bool rebase, const char* className, double time)
{
    if (!group_ || !value)
        return;
    if (className)
        group_->applyValueToClass(this, value, rebase, time, CmStr(className));
    else
        group_->applyValue(this, value, rebase, time);
}

void PMixerChannel::setWindowPosition(PWindowPlace place, int32_t mode)
{
    windowPlace_ = place;
    // A mode of 0 or less updates the place alone: after mode 2 and then mode 0, the stored mode
    // is still 2.
    if (mode >= 1)
        windowMode_ = mode;
}

void PMixerChannel::getWindowPosition(PWindowPlace& place, int32_t& mode) const
{
    place = windowPlace_;
    mode = windowMode_;
}

void PMixerChannel::setName(const char* text)
{
    name_.setText(text);
    PChannel::setName(text);
}

UValue* PMixerChannel::queryParameterKind5(int32_t tag)
{
    UValue* value = nullptr;
    switch (tag) {
    case kNameTag:
        value = &name_;
        break;
    case kWriteEnableTag:
        value = getWriteEnableValue();
        break;
    case kReadEnableTag:
        value = getReadEnableValue();
        break;
    default:
        // Returns directly, so the owner of a base class value is not set here.
        return PChannel::queryParameterKind5(tag);
    }
    value->setOwner(this, tag);
    return value;
}

UValue* PMixerChannel::getParameterTag(const char* name)
{
    // A channel's parameter table may leave the name to this class: a layout's name field
    // asks for it by name.
    if (name && std::strcmp(name, "name") == 0)
        return queryParameterKind5(kNameTag);
    return PChannel::getParameterTag(name);
}

void PMixerChannel::automateValue(UValue* value, double time)
{
    if (value && (value->getFlags() & kGroupLinked)) {
        // With either bit set the group adjusts this value's ratio and leaves the other members as
        // they are.
        const uint32_t modifiers = PModifierSource::last();
        applyToGroup(value, (modifiers & (kShift | kOption)) != 0, nullptr, time);
    }
    PChannel::automateValue(value, time);
}

bool PMixerChannel::applyValueChange(UValue*, double) { return true; }

void PMixerChannel::setChannelId(uint32_t id)
{
    // An unchanged id cannot disturb the order, so the device is not marked unsorted.
    if (id == getChannelId())
        return;
    PChannel::setChannelId(id);
    if (PDevice* device = getDevice(); device && device->isA("PMixerDevice"))
        static_cast<PMixerDevice*>(device)->setChannelsUnsorted();
}

int32_t PMixerChannel::setGroup(PMixerGroup* group)
{
    PMixerGroup* old = group_;
    if (old && old == group) {
        // Re-linking to the same group only refreshes the name; leaving first would take
        // the channel out of the group that is re-linking it.
        groupName_ = group->getName();
        return 0;
    }
    // Cleared before removeMember, which calls setGroup(nullptr) in turn: that inner call finds no
    // old group and ends. It also empties groupName_, so the new link and name are written
    // afterwards.
    group_ = nullptr;
    if (old)
        old->removeMember(this);
    group_ = group;
    groupName_ = group ? group->getName() : CmStr("");
    return 0;
}

void PMixerChannel::closeSettingsWindow()
{
    if (PMixerSettingsWindow* window = settingsWindow_)
        window->closeWindow();
}

void registerMixerChannelClasses()
{
    registerClass<PMixerChannel>(PChannel::classRecord(), &createDefaultInstance<PMixerChannel>);
}

} // namespace lumetra
