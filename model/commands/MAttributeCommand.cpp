/*
 * Writes a stored value into an event or node and keeps the replaced value in the same field, so
 * that a second run of execute brings the first state back. MMuteCommand differs: it keeps the
 * earlier state apart and writes it in undo. Several commands hold a write accessor or write
 * section around the change and tell the node through eventChanged. Clearing kChanged reports that
 * there is nothing to record. MSetNodeCommand also carries one reference to whichever node it
 * holds at the time.
 */
#include "model/commands/MAttributeCommand.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "model/MEvent.h"
#include "model/MRootSection.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommandSupport.h"

#include <cstring>

namespace lumetra {

// The build stops if the numbers in the header and the packing done by eventAttributeId ever
// disagree.
static_assert(MColorCommand::kIndexId == eventAttributeId("Farb"));
static_assert(MColorCommand::kDirectId == eventAttributeId("Colr"));

namespace {

// Every event below the event's content reports itself changed to its node.
void markContentChanged(MEvent* event, int depth)
{
    // Deeper than any real project nests; stops a node that shows itself.
    if (depth > 64)
        return;
    MDataNode* node = event->getNode();
    MAccessor* accessor = commands::writeAccessor(node);
    if (!accessor)
        return;
    // This level's accessor stays open while the children are walked, so depths 0 to 64 can hold
    // up to 65 of them at once.
    accessor->first();
    while (MEvent* child = accessor->next()) {
        node->eventChanged(child, false);
        markContentChanged(child, depth + 1);
    }
    accessor->release();
}

} // namespace

// ---- MPriorityCommand, MVerticalCommand

namespace {

// Puts the value in and keeps the one it replaced; the node hears of the event's extent.
template <class Get, class Set>
bool swapValue(MEvent* event, MDataNode* node, int32_t& value, Get get, Set set)
{
    // Nothing has been touched at this point; the false result makes execute clear kChanged.
    if (!event || !node)
        return false;
    int32_t old;
    {
        // A player walks the project in a read section on its own thread: the value
        // changes inside the write side, and the change is posted after it.
        MRootSection section(*node, true);
        // The read belongs in the same section as the write, so that the value kept for undo is
        // exactly the one replaced.
        old = (event->*get)();
        (event->*set)(value);
    }
    node->eventChanged(event, true);
    // With 5 stored and 2 in the event, the event now has 5 and the field 2; the next run swaps
    // them back.
    value = old;
    node->changed(1);
    return true;
}

// Uniting copies no value, because the earlier command already holds the oldest one. For changes 2
// to 5 to 7 it holds 2: its undo sets 2 and picks up 7, which its redo then sets. A null or
// differently typed next fails the cast and gives false.
template <class Command>
bool sameTargets(const Command* command, MCommand* next, MEvent* event, MDataNode* node)
{
    auto* other = dynamic_cast<Command*>(next);
    return other && other != command && other->getEvent() == event && other->getNode() == node;
}

} // namespace

void MPriorityCommand::execute()
{
    // swapValue does not compare, so setting the priority the event already has still counts as a
    // change.
    if (!swapValue(event_, node_, priority_, &MEvent::getPriority, &MEvent::setPriority))
        setFlag(kChanged, false);
}

bool MPriorityCommand::unite(MCommand* next) { return sameTargets(this, next, event_, node_); }

void MVerticalCommand::execute()
{
    if (!swapValue(event_, node_, vertical_, &MEvent::getVertical, &MEvent::setVertical))
        setFlag(kChanged, false);
}

bool MVerticalCommand::unite(MCommand* next) { return sameTargets(this, next, event_, node_); }

// ---- MMuteCommand

bool MMuteCommand::apply(bool mute)
{
    // A missing event skips the accessor altogether, so both failures leave through the one test
    // below.
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor)
        return false;
    node_->eventChanged(event_, true);
    event_->setMuted(mute);
    accessor->release();
    return true;
}

void MMuteCommand::execute()
{
    if (!event_) {
        setFlag(kChanged, false);
        return;
    }
    // Read on every run, so undo returns to the state found by the latest execute.
    before_ = event_->isMuted();
    // apply is reached only when the state differs; an equal state and a failed apply both clear
    // kChanged.
    if (before_ == mute_ || !apply(mute_))
        setFlag(kChanged, false);
}

// Running execute again would read before_ afresh and set mute_ once more, so undo writes the kept
// state directly.
void MMuteCommand::undo() { apply(before_); }

// ---- MEditLockCommand

namespace {

// Pairs each mask bit with its event flag. Reading and writing both walk this table, so a row
// added here serves both directions.
constexpr struct {
    int16_t mask;
    uint16_t flag;
} kLockBits[] = {
    {MEditLockCommand::kPosition, MEvent::kPositionLocked},
    {MEditLockCommand::kSize, MEvent::kSizeLocked},
    {MEditLockCommand::kOther, MEvent::kOtherLocked},
};

} // namespace

int16_t MEditLockCommand::getLockMask(const MEvent* event)
{
    // A null event gives 0. An event locked in position and other gives 1 | 4 = 5.
    int16_t mask = 0;
    for (const auto& bit : kLockBits)
        if (event && event->hasFlag(bit.flag))
            mask = int16_t(mask | bit.mask);
    return mask;
}

void MEditLockCommand::execute()
{
    MAccessor* accessor = event_ ? commands::writeAccessor(node_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    node_->eventChanged(event_, false);
    const int16_t current = getLockMask(event_);
    // The mask replaces all three locks rather than adding to them: 3 applied to an event with 5
    // sets position and size, clears other and keeps 5 for undo.
    if (current != lockMask_) {
        for (const auto& bit : kLockBits)
            event_->setFlag(bit.flag, (lockMask_ & bit.mask) != 0);
        lockMask_ = current;
    } else {
        setFlag(kChanged, false);
    }
    accessor->release();
}

// ---- MRenameCommand

MRenameCommand::MRenameCommand(MEvent* event, const char* name, MDataNode* node)
    : MEventCommand(event, node), name_(name ? name : "")
{
    // With the flag cleared, MCommand does not make the action reversible after execute, and a
    // macro drops the command.
    setFlag(kChanged, false);
}

MRenameCommand* MRenameCommand::undoable(MEvent* event, const char* name, MDataNode* node)
{
    auto* command = new MRenameCommand(event, name, node);
    const char* old = event && event->getName() ? event->getName() : "";
    // The comparison is made here, at creation, and not repeated in execute; a null name on either
    // side counts as empty.
    command->setFlag(kChanged, std::strcmp(old, name ? name : "") != 0);
    return command;
}

void MRenameCommand::execute()
{
    if (!event_)
        return;
    MAccessor* accessor = nullptr;
    // The node is told, and its accessor held, only for an event that shows no node of its own.
    if (!event_->getNode() && node_) {
        node_->eventChanged(event_, false);
        accessor = commands::writeAccessor(node_);
    }
    std::string old = event_->getName();
    event_->setName(name_.c_str());
    name_ = std::move(old);
    if (accessor)
        accessor->release();
}

// ---- MColorCommand

MColorCommand::MColorCommand(MEvent* event, int32_t colorIndex, MDataNode* node)
    : MEventCommand(event, node), colorIndex_(colorIndex)
{
    setFlag(kIndexed, true);
    // Index 0 is a real colour; only negative values mean none. An index of -1 sets both flags,
    // and execute tests kNoColor first.
    setFlag(kNoColor, colorIndex < 0);
}

MColorCommand* MColorCommand::makeDirect(MEvent* event, uint32_t rgb, MDataNode* node)
{
    // The 0 is a placeholder that keeps the constructor from setting kNoColor, as a negative index
    // would.
    auto* command = new MColorCommand(event, 0, node);
    command->colorValue_ = rgb;
    command->setFlag(kIndexed, false);
    return command;
}

void MColorCommand::execute()
{
    if (!event_)
        return;
    MAccessor* accessor = nullptr;
    if (node_) {
        node_->eventChanged(event_, false);
        accessor = commands::writeAccessor(node_);
    }
    markContentChanged(event_, 0);
    FAttributeList& attributes = event_->getAttributes();
    int64_t index = -1;
    int64_t direct = 0;
    const bool hadIndex = attributes.getInt64(kIndexId, index);
    const bool hadDirect = attributes.getInt64(kDirectId, direct);
    // The defaults are put back so that the kept values do not depend on what a failed read left
    // in them.
    if (!hadIndex)
        index = -1;
    if (!hadDirect)
        direct = 0;
    // Each branch leaves at most one of the two attributes on the event, so an index and a direct
    // colour never remain side by side.
    if (hasFlag(kNoColor)) {
        attributes.remove(kIndexId);
        attributes.remove(kDirectId);
    } else if (hasFlag(kIndexed)) {
        attributes.remove(kDirectId);
        attributes.setInt64(kIndexId, int64_t(colorIndex_)); // sign-extended
    } else {
        attributes.remove(kIndexId);
        attributes.setInt64(kDirectId, int64_t(uint64_t(colorValue_))); // upper half zero
    }
    colorIndex_ = int32_t(uint32_t(uint64_t(index)));
    colorValue_ = uint32_t(uint64_t(direct));
    // The flags now describe the replaced state. For an event that had only a direct colour both
    // are off, so the next run takes the last branch above.
    setFlag(kIndexed, hadIndex);
    setFlag(kNoColor, !hadIndex && !hadDirect);
    if (accessor)
        accessor->release();
}

// ---- MSetNodeCommand

MSetNodeCommand::~MSetNodeCommand()
{
    // Before execute this is the new node, afterwards the replaced one; either way the command
    // owns one reference.
    if (dataNode_)
        dataNode_->release();
}

void MSetNodeCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    commands::collect(nodes, container_);
    commands::collect(nodes, dataNode_);
    commands::collect(events, event_);
}

void MSetNodeCommand::execute()
{
    MAccessor* accessor = event_ ? commands::writeAccessor(container_) : nullptr;
    if (!accessor) {
        setFlag(kChanged, false);
        return;
    }
    container_->eventChanged(event_, true);
    MDataNode* old = event_->getNode();
    if (old) {
        // The command's own reference is taken before the event lets go of the node, so the old
        // node survives the exchange.
        old->retain();
        old->removeUser(container_);
    }
    event_->setNode(dataNode_);
    if (dataNode_) {
        dataNode_->addUser(container_);
        // The event has been given the node by now, so the command drops its reference; the one
        // retained on the old node takes its place.
        dataNode_->release();
    }
    dataNode_ = old;
    accessor->release();
}

// ---- MNodeDomainCommand, MEventDomainCommand

void MNodeDomainCommand::collectObjects(CmLinkedList* nodes, CmLinkedList*) { commands::collect(nodes, node_); }

void MNodeDomainCommand::execute()
{
    if (!node_) {
        setFlag(kChanged, false);
        return;
    }
    // A copy, taken before setDomain overwrites the node's value.
    TTimeDomain old(node_->getDomain());
    node_->setDomain(domain_);
    domain_ = old;
    node_->changed(1);
    auto* message = new FMessage("Domain Changed");
    // The list is a copy, so a track that changes the node's users while handling the message does
    // not disturb the walk.
    const std::vector<MEvent*> users = node_->getUserEvents();
    for (MEvent* user : users) {
        auto* trackEvent = dynamic_cast<MTrackEvent*>(user);
        MTrack* track = trackEvent ? trackEvent->getTrack() : nullptr;
        if (track && track->isConnected())
            track->handleMessage(message);
    }
    // One message serves all the tracks and is released only after the last has handled it.
    message->release();
}

void MEventDomainCommand::collectObjects(CmLinkedList*, CmLinkedList* events) { commands::collect(events, event_); }

void MEventDomainCommand::execute()
{
    if (!event_) {
        setFlag(kChanged, false);
        return;
    }
    // The same swap as for a node, but this command holds no node and sends no message.
    TTimeDomain old(event_->getDomain());
    event_->setDomain(domain_);
    domain_ = old;
}

void registerAttributeCommandClasses()
{
    // A default instance starts with null pointers, one reason why the execute methods test their
    // targets first.
    registerClass<MPriorityCommand>(MCommand::classRecord(), &createDefaultInstance<MPriorityCommand>);
    registerClass<MVerticalCommand>(MCommand::classRecord(), &createDefaultInstance<MVerticalCommand>);
    registerClass<MMuteCommand>(MCommand::classRecord(), &createDefaultInstance<MMuteCommand>);
    registerClass<MEditLockCommand>(MCommand::classRecord(), &createDefaultInstance<MEditLockCommand>);
    registerClass<MRenameCommand>(MCommand::classRecord(), &createDefaultInstance<MRenameCommand>);
    registerClass<MColorCommand>(MCommand::classRecord(), &createDefaultInstance<MColorCommand>);
    registerClass<MSetNodeCommand>(MCommand::classRecord(), &createDefaultInstance<MSetNodeCommand>);
    registerClass<MNodeDomainCommand>(MCommand::classRecord(), &createDefaultInstance<MNodeDomainCommand>);
    registerClass<MEventDomainCommand>(MCommand::classRecord(), &createDefaultInstance<MEventDomainCommand>);
}

} // namespace lumetra
