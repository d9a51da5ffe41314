/*
 * Implements a part that nests a track list in an arrangement and keeps a registry of virtual
 * groups beside it. One recursive walk flattens the tracks below a node, and setLength uses it to
 * pass a length on. The registry links the groups through their own link fields, so a group can
 * stand in one list only and is checked before it joins. Reading takes the event first, then swaps
 * old automation tracks, then links and marks the stored groups; writing keeps the same order of
 * event and groups.
 */
#include "model/MGroupEvent.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "model/automation/MAutomationNode.h"
#include "model/MContext.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/MVirtualGroup.h"
#include "persistence/attributes/FAttributes.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

void refreshContextsOf(const MEvent* event)
{
    std::vector<MEditContext*> contexts;
    MEditContext::collectForEvent(event, contexts);
    for (MEditContext* context : contexts)
        context->refresh();
}

// Adds each track before what belongs to it: a folder F with automation A and a member T gives F,
// A, T when recursive and F, A otherwise. Automation nodes and inner lists each use up one level
// of depth.
void collectFrom(MDataNode* node, CmLinkedList& list, bool recursive, int32_t depth)
{
    // A damaged tree that shows a list inside itself ends here.
    if (!node || depth >= kMaxNestingDepth)
        return;
    MAccessor* accessor = node->createAccessor(MDataNode::kRead);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        // Leaves the loop and not the function, so that the accessor is still released.
        if (!event->isTrackEvent())
            break;
        list.addLast(event);
        auto* track = static_cast<MTrackEvent*>(event);
        if (MAutomationNode* automation = track->getAutomation())
            collectFrom(automation, list, false, depth + 1);
        if (recursive)
            collectFrom(track->getNode(), list, true, depth + 1);
    }
    accessor->release();
}

// The sole entry of a list has no neighbours and looks unlinked here, which is why callers also
// compare with the head of the registry.
bool isLinked(const CmIDLink* link) { return link->getNext() || link->getPrevious(); }

} // namespace

MGroupEvent::MGroupEvent(const char* name)
{
    auto* list = new MTrackList(name);
    setNode(list);
    list->release();
}

MGroupEvent::MGroupEvent() = default;

MGroupEvent::MGroupEvent(const MGroupEvent& other) : MPartEvent(other) {}

MGroupEvent::~MGroupEvent()
{
    // The registry does not own its groups while in use; owning mode for this last clearing is
    // what drops the reference held on each.
    virtualGroups_.setOwnershipMode(CmContainer::kModeOwned);
    virtualGroups_.removeAll();
}

MTrackList* MGroupEvent::getTrackList() const { return dynamic_cast<MTrackList*>(getNode()); }

void MGroupEvent::setLength(double length)
{
    MPartEvent::setLength(length);
    refreshContextsOf(this);
    CmLinkedList tracks;
    // Taken recursively, so tracks inside folders and automation tracks get the length too, each
    // by its own setLength.
    collectTracks(tracks, true);
    CmIterator* it = tracks.newIterator();
    while (CmObject* object = it->next()) {
        auto* track = static_cast<MEvent*>(object);
        track->setLength(length);
        refreshContextsOf(track);
    }
    delete it;
}

void MGroupEvent::collectTracks(CmLinkedList& list, bool recursive) { collectFrom(getNode(), list, recursive, 0); }

void MGroupEvent::collectTracksOf(MDataNode* trackList, CmLinkedList& list, bool recursive)
{
    collectFrom(trackList, list, recursive, 0);
}

MVirtualGroupEvent* MGroupEvent::createVirtualGroup(const char* name)
{
    auto* group = new MVirtualGroupEvent(name);
    // The creation reference becomes the registry's, and the caller gets a borrowed pointer.
    virtualGroups_.addLast(group);
    return group;
}

bool MGroupEvent::addVirtualGroup(MVirtualGroupEvent* group) { return addVirtualGroup(group, INT32_MAX); }

// The group is not retained here: on success the caller's reference passes to the registry, on
// false it stays with the caller.
bool MGroupEvent::addVirtualGroup(MVirtualGroupEvent* group, int32_t index)
{
    // A group in any registry (this one or another's) is not taken again.
    if (!group || isLinked(group) || virtualGroups_.getFirst() == group)
        return false;
    markMembers(group, true);
    // Among A, B, C an index of 1 stops at B and the group goes in before it, while 5 runs off the
    // end and appends. An index of zero or less puts it in front.
    CmIDLink* before = virtualGroups_.getFirst();
    for (int32_t i = 0; before && i < index; ++i)
        before = before->getNext();
    if (before)
        virtualGroups_.insertBefore(before, group);
    else
        virtualGroups_.addLast(group);
    return true;
}

int32_t MGroupEvent::indexOfVirtualGroup(const MVirtualGroupEvent* group) const
{
    int32_t index = 0;
    for (CmIDLink* link = virtualGroups_.getFirst(); link; link = link->getNext(), ++index)
        if (link == group)
            return index;
    return -1;
}

bool MGroupEvent::removeVirtualGroup(MVirtualGroupEvent* group)
{
    // The registry itself is searched, because a group linked in another registry has neighbours
    // as well and must not be unlinked through this one.
    bool registered = false;
    for (CmIDLink* link = virtualGroups_.getFirst(); link && !registered; link = link->getNext())
        registered = link == group;
    if (!registered)
        return false;
    // Removal leaves the group alive, so its members can still be visited to clear the flag; the
    // reference is the caller's from then on.
    virtualGroups_.remove(group);
    markMembers(group, false);
    return true;
}

MVirtualGroupEvent* MGroupEvent::findVirtualGroup(const MEvent* event) const
{
    if (!event)
        return nullptr;
    for (CmIDLink* link = virtualGroups_.getFirst(); link; link = link->getNext()) {
        auto* group = static_cast<MVirtualGroupEvent*>(link);
        // A registered group may have no member container yet and is passed over.
        if (group->getGroup() && group->getGroup()->contains(event))
            return group;
    }
    return nullptr;
}

void MGroupEvent::markMembers(MVirtualGroupEvent* group, bool on)
{
    MAccessor* accessor = group->createAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    for (accessor->first(); MEvent* member = accessor->next();)
        member->setFlag(kGroupMember, on);
    accessor->release();
}

bool MGroupEvent::convertAutomationTracks(FArchive& archive)
{
    MDataNode* node = getNode();
    MAccessor* accessor = node ? node->createAccessor(MDataNode::kUnlocked) : nullptr;
    if (!accessor)
        return false;
    auto* tracks = dynamic_cast<MTrackListAccessor*>(accessor);
    // The old tracks are gathered first, since the loop that replaces them changes the list being
    // walked.
    std::vector<MEvent*> old;
    for (accessor->first(); MEvent* event = accessor->next();)
        if (std::strcmp(event->getClassName(), "MAutomationTrackEvent") == 0)
            old.push_back(event);
    for (MEvent* event : old) {
        auto* previous = static_cast<MTrackEvent*>(event);
        auto* replacement = new MDeviceTrackEvent(previous->getTrack());
        replacement->takeAutomationFrom(previous);
        // Going in behind the old track before that one is removed keeps the place: T, A, U
        // becomes T, A, D, U and then T, D, U. When the insertion fails, the old track stays in
        // the list.
        if (!tracks || !tracks->insertAfter(previous, replacement)) {
            replacement->release();
            continue;
        }
        accessor->remove(previous);
        // The replacement was built on the same connection, so the old event lets go of it.
        previous->setTrack(nullptr);
        // The old event may still be named by records read later; the archive keeps it
        // until it is finished.
        archive.holdObject(previous);
    }
    accessor->release();
    return true;
}

void MGroupEvent::adoptReadGroups()
{
    // Stored groups stay registered and their members marked: a load must not lose them.
    for (CmIDLink* link = virtualGroups_.getFirst(); link; link = link->getNext())
        markMembers(static_cast<MVirtualGroupEvent*>(link), true);
}

bool MGroupEvent::read(FArchive& archive)
{
    if (!MEvent::read(archive))
        return false;
    if (!convertAutomationTracks(archive))
        return false;
    // Read through a plain list: a stored link is checked before it joins the registry,
    // so that a back-reference to a group already listed cannot be linked twice.
    CmLinkedList stored;
    if (!stored.readElements(archive))
        return false;
    std::vector<CmObject*> read;
    CmIterator* it = stored.newIterator();
    while (CmObject* object = it->next())
        read.push_back(object);
    delete it;
    // A refused entry makes the result false, but the loop goes on and the good groups are still
    // registered and marked.
    bool ok = true;
    for (CmObject* object : read) {
        auto* group = dynamic_cast<MVirtualGroupEvent*>(object);
        // For stored G, G the second is caught as the head of the registry; for G, H, G the last
        // is caught by its link to H.
        if (!group || isLinked(group) || virtualGroups_.getFirst() == group || archive.isBeingRead(group)) {
            ok = false;
            continue;
        }
        group->retain(); // the registry's own reference
        virtualGroups_.addLast(group);
    }
    virtualGroups_.setOwnershipMode(CmContainer::kModeNone);
    adoptReadGroups();
    return ok && archive.getError() == kArchiveNoError;
}

bool MGroupEvent::write(FArchive& archive)
{
    return MEvent::write(archive) && virtualGroups_.writeElements(archive) && archive.getError() == kArchiveNoError;
}

bool MGroupEvent::saveAttributes(FAttributes& attributes)
{
    if (!MEvent::saveAttributes(attributes))
        return false;
    for (CmIDLink* link = virtualGroups_.getFirst(); link; link = link->getNext())
        attributes.appendObject("VirtualGroups", link);
    return true;
}

bool MGroupEvent::loadAttributes(FAttributes& attributes)
{
    if (!MEvent::loadAttributes(attributes))
        return false;
    // The linked-list form hands over its references; the object-list form lends them.
    CmObject* member = attributes.getObject("VirtualGroups");
    const bool handsOver = member && member->isA("CmLinkedList");
    while (CmObject* object = attributes.getNextObject("VirtualGroups", "MVirtualGroupEvent")) {
        auto* group = static_cast<MVirtualGroupEvent*>(object);
        // After this both forms bring one reference per group: it becomes the registry's, or is
        // released below when the group is already linked.
        if (!handsOver)
            group->retain();
        if (isLinked(group) || virtualGroups_.getFirst() == group) {
            group->release();
            continue;
        }
        virtualGroups_.addLast(group);
        markMembers(group, true);
    }
    return true;
}

void registerGroupEventClasses()
{
    registerClass<MGroupEvent>(MPartEvent::classRecord(), &createDefaultInstance<MGroupEvent>);
}

} // namespace lumetra
