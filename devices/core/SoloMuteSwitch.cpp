/*
 * Keeps the links between switches and carries solo and mute changes along them. The lists hold
 * bare pointers, so the destructor unhooks a dying switch from its followers, group, leader and
 * studio. The walking methods only pick who is next: they hand the change to PStudio, whose
 * setSoloLinked and setMute start the walks of that switch in turn. Without a studio the walks do
 * nothing.
 */
#include "devices/core/SoloMuteSwitch.h"

#include <algorithm>

#include "devices/core/PStudio.h"

namespace lumetra {

bool SwitchList::remove(const SoloMuteSwitch* item)
{
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end())
        return false;
    items_.erase(found);
    return true;
}

bool SwitchList::contains(const SoloMuteSwitch* item) const
{
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

SoloMuteSwitch::~SoloMuteSwitch()
{
    if (followers_) {
        // A follower may have been given another leader since, and it keeps that one.
        for (SoloMuteSwitch* follower : followers_->snapshot())
            if (follower->leader_ == this)
                follower->leader_ = nullptr;
        delete followers_;
        followers_ = nullptr;
    }
    if (group_) {
        group_->remove(this);
        if (group_->isEmpty())
            delete group_;
        group_ = nullptr;
    }
    if (leader_)
        leader_->removeFollower(this);
    // The owner is gone already, so the studio only forgets the pointer.
    if (PStudio* studio = PStudio::getStudio())
        studio->forgetSoloMuteSwitch(this);
}

bool SoloMuteSwitch::applySolo(bool) { return true; }

void SoloMuteSwitch::restoreMute()
{
    if (isMuteSaved() != isMute())
        setMute(applyMute(isMuteSaved() != 0));
}

// Sets only this end of the link; the leader's list of followers is changed by addFollower and
// removeFollower.
void SoloMuteSwitch::setLeader(SoloMuteSwitch* leader)
{
    if (leader != this)
        leader_ = leader;
}

void SoloMuteSwitch::addFollower(SoloMuteSwitch* other)
{
    if (!other || other == this)
        return;
    if (!followers_)
        followers_ = new SwitchList();
    followers_->append(other);
    other->setLeader(this);
}

void SoloMuteSwitch::removeFollower(SoloMuteSwitch* other)
{
    if (!followers_)
        return;
    followers_->remove(other);
    // The other may have moved to a new leader while still listed here, and that newer link must
    // stay.
    if (other && other->leader_ == this)
        other->clearLeader();
    if (followers_->isEmpty()) {
        delete followers_;
        followers_ = nullptr;
    }
}

void SoloMuteSwitch::leaveCurrentGroup(SoloMuteSwitch* other)
{
    SwitchList* list = other->group_;
    if (!list)
        return;
    list->remove(other);
    other->group_ = nullptr;
    // A group of one is no group: the last member must not keep a list nobody else shares.
    if (list->getCount() == 1)
        list->at(0)->group_ = nullptr;
    if (list->getCount() <= 1)
        delete list;
}

// Only the other switch moves, not the group it was in. If B of a group {B, C} joins A, the result
// is {A, B}, while C is left alone and so in no group.
void SoloMuteSwitch::joinGroup(SoloMuteSwitch* other)
{
    if (!other || other == this || (group_ && group_->contains(other)))
        return;
    leaveCurrentGroup(other);
    if (!group_) {
        group_ = new SwitchList();
        group_->append(this);
    }
    group_->append(other);
    other->group_ = group_;
}

void SoloMuteSwitch::leaveGroup(SoloMuteSwitch* other)
{
    // Only a member of this switch's group can leave it.
    if (!group_ || !other || !group_->contains(other))
        return;
    leaveCurrentGroup(other);
}

bool SoloMuteSwitch::isInGroup(const SoloMuteSwitch* other) const { return group_ && group_->contains(other); }

// The walks below go over copies: an owner's reaction may change the lists. A member that
// left meanwhile is passed over.
void SoloMuteSwitch::soloGroup(bool on)
{
    PStudio* studio = PStudio::getStudio();
    if (!group_ || !studio)
        return;
    // Going through setSoloLinked takes the change to the member's own followers as well.
    for (SoloMuteSwitch* member : group_->snapshot())
        if (member != this && group_ && group_->contains(member) && (member->isSolo() != 0) != on)
            studio->setSoloLinked(member, on);
}

void SoloMuteSwitch::muteGroup(bool on)
{
    PStudio* studio = PStudio::getStudio();
    if (!group_ || !studio)
        return;
    for (SoloMuteSwitch* member : group_->snapshot())
        if (member != this && group_ && group_->contains(member) && (member->isMute() != 0) != on)
            studio->setMute(member, on);
}

void SoloMuteSwitch::soloFollowers(bool on)
{
    PStudio* studio = PStudio::getStudio();
    if (!followers_ || !studio)
        return;
    for (SoloMuteSwitch* follower : followers_->snapshot())
        if (followers_ && followers_->contains(follower))
            studio->setSoloLinked(follower, on);
}

void SoloMuteSwitch::muteFollowers(bool on)
{
    PStudio* studio = PStudio::getStudio();
    if (!followers_ || !studio)
        return;
    // There is no test of the follower's state here, and setMute makes none either, so without a
    // solo a follower already muted has its owner called again.
    for (SoloMuteSwitch* follower : followers_->snapshot())
        if (followers_ && followers_->contains(follower))
            studio->setMute(follower, on);
}

// For a leader G with followers A and B, soloing A solos G and soloing B changes nothing more on
// G. Unsoloing A leaves G soloed because B still is; unsoloing B then unsolos G.
void SoloMuteSwitch::soloLeader(bool on)
{
    PStudio* studio = PStudio::getStudio();
    if (!leader_ || !studio)
        return;
    SoloMuteSwitch* leader = leader_;
    if (on) {
        if (!leader->isSolo())
            studio->applySoloState(leader, true);
        return;
    }
    if (!leader->isSolo())
        return;
    // This switch is normally in the list too, so its own solo flag has to be cleared before the
    // call, as soloSwitch does; otherwise the walk would find it and keep the leader soloed.
    if (const SwitchList* followers = leader->getFollowers())
        for (int32_t i = 0; i < followers->getCount(); ++i)
            if (followers->at(i)->isSolo())
                return;
    studio->applySoloState(leader, false);
}

} // namespace lumetra
