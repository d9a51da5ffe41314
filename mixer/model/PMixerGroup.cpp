/*
 * Holds the process-wide list of mixer groups and spreads a change on one member to the others.
 * Membership is recorded on both sides, so addMember and removeMember alter the list here and then
 * call setGroup on the channel. A change comes in through applyValue or applyValueToClass, and
 * both end in spread, which scales group-following values by ratio and copies plain ones. A new
 * group chooses a unique name before it takes members, and its creator then adds it to the list.
 */
#include "mixer/model/PMixerGroup.h"

#include <cmath>
#include <cstring>

#include "foundation/object/FClass.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerGroupValue.h"

namespace lumetra {

namespace {

CmArray* gGroups = nullptr;

PMixerGroupValue* asGroupValue(UValue* value)
{
    return value && value->isA("PMixerGroupValue") ? static_cast<PMixerGroupValue*>(value) : nullptr;
}

} // namespace

CmArray& PMixerGroup::getGroupList()
{
    if (!gGroups) {
        gGroups = new CmArray(0, 10);
        gGroups->setOwnershipMode(CmContainer::kModeOwned);
    }
    return *gGroups;
}

void PMixerGroup::resetGroupList()
{
    CmArray& list = getGroupList();
    // Each dissolve takes out the first entry, so index 0 names the next group; counting upwards
    // would skip every second one.
    while (list.getCount() > 0)
        dissolve(static_cast<PMixerGroup*>(list.at(0)));
}

PMixerGroup* PMixerGroup::findGroup(const char* name)
{
    CmArray& list = getGroupList();
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* group = static_cast<PMixerGroup*>(list.at(i));
        if (group->name_.compare(name ? name : "") == 0)
            return group;
    }
    return nullptr;
}

void PMixerGroup::dissolve(PMixerGroup* group)
{
    if (!group)
        return;
    // Members are unlinked while the group still exists, since removal from the owning list may
    // destroy it.
    group->removeAllMembers();
    getGroupList().remove(group);
}

PMixerGroup::PMixerGroup() = default;

PMixerGroup::PMixerGroup(PMixerDevice* device, const char* name, const std::vector<PMixerChannel*>& channels)
    : device_(device), name_(name ? name : "")
{
    // Runs before any member joins, so each channel copies the final name when it is linked.
    makeUniqueName();
    for (PMixerChannel* channel : channels)
        addMember(channel);
}

// The name is copied as it stands, without makeUniqueName, so a clone shares it with its source.
PMixerGroup::PMixerGroup(const PMixerGroup& other)
    : FShared(other), device_(other.device_), name_(other.name_), words_(other.words_)
{
}

PMixerGroup::~PMixerGroup() { removeAllMembers(); }

void PMixerGroup::makeUniqueName()
{
    CmArray& list = getGroupList();
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* other = static_cast<PMixerGroup*>(list.at(i));
        if (other == this || other->name_.compare(name_) != 0)
            continue;
        const CmStr base = name_;
        CmStr candidate;
        // If "Group" and "Group 1" are taken, n = 1 is rejected and n = 2 gives "Group 2". The
        // number is always added to the base name, so suffixes don't pile up.
        for (int32_t n = 1;; ++n) {
            candidate.format("%s %d", base.text(), n);
            if (!findGroup(candidate.text()))
                break;
        }
        setName(candidate.text());
        return;
    }
}

void PMixerGroup::addMember(PMixerChannel* channel)
{
    if (!channel)
        return;
    members_.add(channel);
    // setGroup also takes the channel out of any other group it was in and copies this group's
    // name.
    channel->setGroup(this);
}

void PMixerGroup::removeMember(PMixerChannel* channel)
{
    // Ends the mutual calls: setGroup(nullptr) may call back here, but the channel is already out
    // of the list, so the second call returns at once.
    if (!channel || !members_.remove(channel))
        return;
    channel->setGroup(nullptr);
}

void PMixerGroup::removeAllMembers()
{
    while (members_.getCount() > 0)
        removeMember(getMember(0));
}

int32_t PMixerGroup::findMember(const PMixerChannel* channel) const
{
    return channel && members_.indexOfIdentical(channel) >= 0 ? 0 : -1;
}

PMixerChannel* PMixerGroup::getMember(int32_t index) const { return static_cast<PMixerChannel*>(members_.at(index)); }

void PMixerGroup::setName(const char* name)
{
    name_ = name ? name : "";
    // Each member keeps its own copy of the name; setGroup with an unchanged group refreshes only
    // that copy.
    for (int32_t i = 0; i < members_.getCount(); ++i)
        getMember(i)->setGroup(this);
}

void PMixerGroup::resetRatios(int32_t tag)
{
    for (int32_t i = 0; i < members_.getCount(); ++i)
        if (PMixerGroupValue* value = asGroupValue(getMember(i)->queryParameterKind5(tag)))
            value->setRatio(value->getScale());
}

void PMixerGroup::applyValue(PMixerChannel* source, UValue* value, bool rebase, double time)
{
    spread(source, value, rebase, time, nullptr);
}

void PMixerGroup::applyValueToClass(PMixerChannel* source, UValue* value, bool rebase, double time,
                                    const CmStr& className)
{
    spread(source, value, rebase, time, className.text());
}

void PMixerGroup::spread(PMixerChannel* source, UValue* value, bool rebase, double time, const char* className)
{
    if (!value)
        return;
    const int32_t tag = value->getTag();
    // The other members in list order, with their value for the tag; a walk over a copy,
    // since applying a value may reach code that changes the group.
    std::vector<std::pair<PMixerChannel*, UValue*>> others;
    for (int32_t i = 0; i < members_.getCount(); ++i) {
        PMixerChannel* member = getMember(i);
        if (member == source)
            continue;
        // Compares the exact class name, so a member of a derived class does not match its base's
        // name.
        if (className && std::strcmp(member->getClassName(), className) != 0)
            continue;
        others.emplace_back(member, member->queryParameterKind5(tag));
    }

    if (PMixerGroupValue* changed = asGroupValue(value)) {
        // Rebasing fits the source's ratio to its new scale, with the first other member as
        // reference. If that member has scale 0.4 and ratio 0.8, the group's quotient is 0.5; a
        // source at 0.3 then gets ratio 0.6, which yields the same quotient.
        if (rebase) {
            if (others.empty()) {
                changed->setRatio(changed->getScale());
                return;
            }
            PMixerGroupValue* first = asGroupValue(others.front().second);
            if (!first)
                return;
            const double ratio = changed->getScale() / (first->getScale() / first->getRatio());
            // A zero scale or ratio gives no proportion: the old one stays.
            if (std::isfinite(ratio))
                changed->setRatio(ratio);
            return;
        }
        // The quotient says how far the source has moved from its ratio, and the others follow it.
        // A source with ratio 0.5 now at 0.25 gives 0.5, so a member with ratio 0.8 is set to 0.4.
        const double quotient = changed->getScale() / changed->getRatio();
        if (!std::isfinite(quotient))
            return;
        for (auto& [member, other] : others) {
            PMixerGroupValue* target = asGroupValue(other);
            if (!target)
                continue;
            const double scale = quotient * target->getRatio();
            if (!std::isfinite(scale))
                continue;
            target->setScale(scale);
            target->setEditing(changed->isEditing());
            // Calls applyValueChange and not automateValue, which would send a linked value back
            // to the group and start another spread.
            member->applyValueChange(target, time);
        }
        return;
    }

    // Plain values have no ratio to adjust, so when rebasing the other members stay untouched.
    if (rebase)
        return;
    const int32_t number = value->getValue();
    for (auto& [member, other] : others) {
        if (!other)
            continue;
        other->setEditing(value->isEditing());
        other->setValue(number);
        member->applyValueChange(other, time);
    }
}

void registerMixerGroupClasses()
{
    registerClass<PMixerGroup>(FShared::classRecord(), &createDefaultInstance<PMixerGroup>);
}

} // namespace lumetra
