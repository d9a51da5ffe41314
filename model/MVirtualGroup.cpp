/*
 * Gathers events into an ordered group that refers to them without becoming their parent node. The
 * group holds shared references and marks its members with kGroupMember, the flag by which
 * addEvent, insertMemberAt and read turn away an event that is already grouped. MVirtualGroupEvent
 * carries such a group as its node, passes storage and accessors on to it and spreads its
 * selection to the members. MVNodeAccessor walks the members by index, so its removal methods must
 * correct that index when members shift; it keeps the group alive with a reference and takes no
 * lock of its own.
 */
#include "model/MVirtualGroup.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"

#include <vector>

namespace lumetra {

namespace {

bool canJoin(const MEvent* event) { return event && !event->hasFlag(MEvent::kGroupMember); }

} // namespace

// ---- MVirtualGroup

MVirtualGroup::MVirtualGroup(const char* name) : MDataNode(name)
{
    members_.setOwnershipMode(CmContainer::kModeShared);
}

MVirtualGroup::MVirtualGroup(const MVirtualGroup& other) : MDataNode(other)
{
    // Set before addAll, so that the members are added under shared ownership and the copy has
    // references of its own.
    members_.setOwnershipMode(CmContainer::kModeShared);
    members_.addAll(other.members_);
}

MVirtualGroup::~MVirtualGroup() = default;

bool MVirtualGroup::read(FArchive& archive)
{
    if (!MDataNode::read(archive))
        return false;
    // Reading replaces the members held so far instead of adding to them.
    members_.removeAll();
    if (!members_.readElements(archive))
        return false;
    // Whatever mode was stored, each member holds one reference of the group's own: in
    // mode 0 the references read were only lent to the archive.
    const bool lent = members_.getOwnershipMode() == CmContainer::kModeNone;
    members_.setOwnershipMode(CmContainer::kModeShared);
    // A separate list of the elements, because the checks below remove from members_ while going
    // through them.
    std::vector<CmObject*> read;
    CmIterator* it = members_.newIterator();
    while (CmObject* object = it->next())
        read.push_back(object);
    delete it;
    // All missing references are taken before anything is dropped, so that a removal in the next
    // loop gives back a reference the group really has.
    for (CmObject* object : read)
        if (lent)
            object->retain();
    for (CmObject* object : read) {
        auto* event = dynamic_cast<MEvent*>(object);
        // Not an event, one that already belongs to a group (a member can be in one group
        // only), or one whose record encloses this group (they would hold each other):
        // dropped.
        if (!event || event->hasFlag(MEvent::kGroupMember) || archive.isBeingRead(event))
            members_.removeObject(object);
        else
            event->setFlag(MEvent::kGroupMember, true);
    }
    return archive.getError() == kArchiveNoError;
}

bool MVirtualGroup::write(FArchive& archive)
{
    return MDataNode::write(archive) && members_.writeElements(archive) && archive.getError() == kArchiveNoError;
}

MEvent* MVirtualGroup::getEvent(int32_t index) const { return static_cast<MEvent*>(members_.at(index)); }

MAccessor* MVirtualGroup::createAccessor(int32_t mode) { return new MVNodeAccessor(this, mode); }

bool MVirtualGroup::addEvent(MEvent* event)
{
    if (!canJoin(event))
        return false;
    event->setFlag(MEvent::kGroupMember, true);
    return members_.addLast(event);
}

// The flag is cleared while the group still holds the event, since the removal may give up the
// last reference.
bool MVirtualGroup::removeEvent(MEvent* event)
{
    if (!event || !members_.containsIdentical(event))
        return false;
    event->setFlag(MEvent::kGroupMember, false);
    return members_.removeObject(event);
}

bool MVirtualGroup::contains(const MEvent* event) const { return event && members_.containsIdentical(event); }

int32_t MVirtualGroup::indexOfMember(const MEvent* event) const
{
    for (int32_t i = 0; event && i < members_.getCount(); ++i)
        if (members_.at(i) == event)
            return i;
    return -1;
}

// An index at or past the end appends: with 3 members, index 7 puts the event at 3. The flag
// follows a successful insertion, so a failed one leaves the event free to join a group.
bool MVirtualGroup::insertMemberAt(int32_t index, MEvent* event)
{
    if (!canJoin(event))
        return false;
    const bool inserted = index < members_.getCount() ? members_.insertAt(index, event) : members_.addLast(event);
    if (inserted)
        event->setFlag(MEvent::kGroupMember, true);
    return inserted;
}

// ---- MVirtualGroupEvent

MVirtualGroupEvent::MVirtualGroupEvent(const char* name)
{
    auto* group = new MVirtualGroup(name);
    setNode(group);
    // setNode has taken the event's own hold on the group, so the reference from creation is given
    // back.
    group->release();
}

// The copy shows the same group object, not a duplicate, so a member added through one event
// appears in both.
MVirtualGroupEvent::MVirtualGroupEvent(const MVirtualGroupEvent& other) : MEvent(other) { setNode(other.group_); }

MVirtualGroupEvent::~MVirtualGroupEvent() { setNode(nullptr); }

bool MVirtualGroupEvent::read(FArchive& archive)
{
    // An event whose node was taken away gets an empty group to read into; otherwise the present
    // group is refilled.
    if (!group_) {
        auto* group = new MVirtualGroup;
        setNode(group);
        group->release();
    }
    return group_->read(archive);
}

bool MVirtualGroupEvent::write(FArchive& archive) { return group_ && group_->write(archive); }

void MVirtualGroupEvent::setSelected(bool on)
{
    MEvent::setSelected(on);
    if (!group_)
        return;
    CmIterator* it = group_->getMembers().newIterator();
    while (CmObject* member = it->next())
        static_cast<MEvent*>(member)->setSelected(on);
    delete it;
}

// Null is accepted and detaches the group. The cast gives null both for that and for a node of
// another class, so node is tested as well, and a wrong node is refused before anything has
// changed.
bool MVirtualGroupEvent::setNode(MDataNode* node)
{
    auto* group = dynamic_cast<MVirtualGroup*>(node);
    if (node && !group)
        return false;
    MDataNode* held = group_;
    exchangeNode(held, group);
    group_ = group;
    return true;
}

MAccessor* MVirtualGroupEvent::createAccessor(int32_t mode) const
{
    return group_ ? group_->createAccessor(mode) : nullptr;
}

// ---- MVNodeAccessor

MVNodeAccessor::MVNodeAccessor(MVirtualGroup* group, int32_t mode) : MAccessor(mode), group_(group)
{
    if (group_)
        group_->retain();
}

MVNodeAccessor::MVNodeAccessor(const MVNodeAccessor& other)
    : MAccessor(other), group_(other.group_), position_(other.position_)
{
    if (group_)
        group_->retain();
}

MVNodeAccessor::~MVNodeAccessor()
{
    if (group_)
        group_->release();
}

namespace {

int32_t memberCount(const MVirtualGroup* group) { return group ? group->getMembers().getCount() : 0; }

MEvent* memberAt(const MVirtualGroup* group, int32_t index)
{
    return group ? static_cast<MEvent*>(group->getMembers().at(index)) : nullptr;
}

} // namespace

// Any position outside the members counts as the end, and a null group has a count of 0. The
// methods that go through current need no null test for that reason.
bool MVNodeAccessor::isDone() const { return position_ < 0 || position_ >= memberCount(group_); }

MEvent* MVNodeAccessor::current() const { return isDone() ? nullptr : memberAt(group_, position_); }

// Steps at least once, then past refused members. With A, B, C and B refused, a call at 0 returns
// A and leaves position_ at 2.
MEvent* MVNodeAccessor::next()
{
    MEvent* answer = current();
    if (!answer)
        return nullptr;
    const int32_t count = memberCount(group_);
    do
        ++position_;
    while (position_ < count && !accepts(memberAt(group_, position_)));
    return answer;
}

MEvent* MVNodeAccessor::previous()
{
    MEvent* answer = current();
    if (!answer)
        return nullptr;
    do
        --position_;
    while (position_ >= 0 && !accepts(memberAt(group_, position_)));
    // Running off the front is turned into the same end mark as running off the back. With 3
    // members, a call at 0 returns the first one and leaves 3, so next gives null instead of
    // starting over.
    if (position_ < 0)
        position_ = memberCount(group_);
    return answer;
}

// Does not ask the filter. An event that is not found leaves position_ at the count, which is the
// end.
void MVNodeAccessor::setCurrent(MEvent* event)
{
    const int32_t count = memberCount(group_);
    for (position_ = 0; position_ < count; ++position_)
        if (memberAt(group_, position_) == event)
            return;
}

void MVNodeAccessor::first()
{
    const int32_t count = memberCount(group_);
    for (position_ = 0; position_ < count && !accepts(memberAt(group_, position_)); ++position_) {
    }
}

void MVNodeAccessor::last()
{
    for (position_ = memberCount(group_) - 1; position_ >= 0 && !accepts(memberAt(group_, position_)); --position_) {
    }
    if (position_ < 0)
        position_ = memberCount(group_);
}

// With A, B, C and position 1, removing B brings C to 1, so the index stays and moves on only past
// refused members. The extra reference keeps the event valid while the group lets go of its own.
bool MVNodeAccessor::removeCurrent()
{
    MEvent* event = current();
    if (!event)
        return false;
    // The element behind moves into the position.
    event->retain();
    const bool removed = group_->removeEvent(event);
    event->release();
    while (!isDone() && !accepts(current()))
        ++position_;
    return removed;
}

// The index is found before the removal, when the event still has one. Taking out a member ahead
// of the position moves the rest down: at position 3, removing index 1 leaves 2, the same member
// as before. An accessor at the end stays at the end in the same way.
bool MVNodeAccessor::remove(MEvent* event)
{
    if (!group_ || !event || !group_->contains(event))
        return false;
    int32_t index = 0;
    const int32_t count = memberCount(group_);
    while (index < count && memberAt(group_, index) != event)
        ++index;
    const bool removed = group_->removeEvent(event);
    if (removed && index < position_)
        --position_;
    return removed;
}

bool MVNodeAccessor::insert(MEvent* event) { return group_ && group_->addEvent(event); }

bool MVNodeAccessor::contains(MEvent* event) const
{
    // The flag is a quick refusal that spares the search for an ungrouped event.
    return event && event->hasFlag(MEvent::kGroupMember) && group_ && group_->contains(event);
}

// Counts accepted members only, unlike the track list's accessor. With A refused and B, C
// accepted, C has index 1, and at(1) gives C back under the same filter.
int32_t MVNodeAccessor::indexOf(MEvent* event) const
{
    if (!event || !event->hasFlag(MEvent::kGroupMember))
        return -1;
    int32_t index = 0;
    const int32_t count = memberCount(group_);
    for (int32_t i = 0; i < count; ++i) {
        MEvent* member = memberAt(group_, i);
        if (!accepts(member))
            continue;
        if (member == event)
            return index;
        ++index;
    }
    return -1;
}

MEvent* MVNodeAccessor::at(int32_t index) const
{
    if (!filter_)
        return memberAt(group_, index);
    if (index < 0)
        return nullptr;
    const int32_t count = memberCount(group_);
    for (int32_t i = 0; i < count; ++i) {
        MEvent* member = memberAt(group_, i);
        // The index goes down only for accepted members, because a refused one ends the condition
        // before the decrement.
        if (accepts(member) && index-- == 0)
            return member;
    }
    return nullptr;
}

int32_t MVNodeAccessor::count() const
{
    if (!filter_)
        return memberCount(group_);
    int32_t accepted = 0;
    const int32_t count = memberCount(group_);
    for (int32_t i = 0; i < count; ++i)
        if (accepts(memberAt(group_, i)))
            ++accepted;
    return accepted;
}

// Removes only what the filter accepts; refused members stay. They are collected first, since each
// removal shifts the indices the loop runs on. Afterwards the accessor is at the end, and false
// means that nothing was accepted.
bool MVNodeAccessor::removeAll()
{
    if (!group_)
        return false;
    std::vector<MEvent*> accepted;
    const int32_t count = memberCount(group_);
    for (int32_t i = 0; i < count; ++i)
        if (MEvent* member = memberAt(group_, i); accepts(member))
            accepted.push_back(member);
    for (MEvent* member : accepted)
        group_->removeEvent(member);
    position_ = memberCount(group_);
    return !accepted.empty();
}

// Each class is registered with the record of its direct base, a creator for a default instance
// and its stored version.
void registerVirtualGroupClasses()
{
    registerClass<MVirtualGroup>(MDataNode::classRecord(), &createDefaultInstance<MVirtualGroup>,
                                 MVirtualGroup::kStoredVersion);
    registerClass<MVirtualGroupEvent>(MEvent::classRecord(), &createDefaultInstance<MVirtualGroupEvent>,
                                      MVirtualGroupEvent::kStoredVersion);
    registerClass<MVNodeAccessor>(MAccessor::classRecord(), &createDefaultInstance<MVNodeAccessor>,
                                  MVNodeAccessor::kStoredVersion);
}

} // namespace lumetra
