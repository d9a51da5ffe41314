/*
 * Supplies the default behaviour that event kinds inherit: counting references, storing and
 * loading, splitting, and walking the tree of events. The base itself keeps just flags, attributes
 * and a count, so times, content and place in the tree are reached through virtual getters and
 * setters that the kinds override. Walks go down from an event to its node and through the node's
 * accessor to the children, and up from a parent node to its first user event. Positions are local
 * to the holding node; edits work in global seconds, which an MContext framed for that level
 * converts. A kind with content must take its own reference in setNode, because the loading and
 * splitting code here releases the one it holds.
 */
#include "model/MEvent.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEventList.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>

namespace lumetra {

MEventFilter::~MEventFilter() = default;

// The count is not copied: it starts at 1 from its initialiser, so the copy belongs to whoever
// made it. As an example of the flags, 0x0403 (selected, muted, group member) becomes 0x0002,
// muted alone.
MEvent::MEvent(const MEvent& other)
    : CmIDLink(other), attributes_(other.attributes_), flags_(uint16_t(other.flags_ & ~kCopyClearedFlags))
{
}

MEvent::~MEvent() = default;

int32_t MEvent::compare(const CmObject* other) const
{
    // The cast is unchecked, so the other object must be an MEvent. A NaN start fails both tests
    // and compares as equal, which would break a sorted order; the loaders reject such times for
    // that reason.
    const double a = getStart();
    const double b = static_cast<const MEvent*>(other)->getStart();
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

std::ostream& MEvent::printOn(std::ostream& out) const
{
    out << getClassName();
    out.width(8);
    out.precision(4);
    out << " S " << getStart() << " L " << getLength() << " O " << getOffset() << '\n';
    if (MDataNode* node = getNode())
        node->printOn(out);
    return out;
}

void MEvent::release()
{
    // The release half of the ordering publishes this thread's writes, and the acquire half lets
    // the thread that reaches 0 see the writes of the others before it destroys the event.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool MEvent::write(FArchive& archive)
{
    // The order of the fields is the stored format, and read() must follow it step by step. The
    // default mask 0x7BFA drops the bits 0x0001, 0x0004, 0x0400 and 0x8000, so the value also fits
    // a positive int16. The mask is virtual, so a kind can store other bits.
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt16(int16_t(flags_ & storableFlagsMask())) ||
        !stream->writeDouble(getStart()) || !stream->writeDouble(getLength()) ||
        !stream->writeDouble(getOffset()))
        return false;
    if (!archive.writeSharedObject(getNode()))
        return false;
    return attributes_.writeToStream(archive) && archive.getError() == kArchiveNoError;
}

bool MEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int16_t flags;
    double start, length, offset;
    if (!stream || !stream->readInt16(flags) || !stream->readDouble(start) || !stream->readDouble(length) ||
        !stream->readDouble(offset))
        return false;
    // A NaN or infinite time has no place in any node's order.
    if (!std::isfinite(start) || !std::isfinite(length) || !std::isfinite(offset))
        return false;
    // Stored flags are added to those already set, so a bit the event had before loading survives
    // even when the stream has it clear.
    flags_ |= uint16_t(flags);
    setStart(start);
    setLength(length);
    setOffset(offset);
    CmObject* node = archive.readSharedObject("MDataNode");
    // An object of another class is dropped and the event goes on without a node, since the cast
    // below would otherwise treat it as an MDataNode.
    if (node && !node->isA("MDataNode")) {
        node->release();
        node = nullptr;
    }
    // setNode takes its own reference in the kinds with content, so the one handed over by the
    // archive is given back straight after. Releasing first could destroy the node before the
    // event holds it.
    setNode(static_cast<MDataNode*>(node));
    if (node)
        node->release();
    else if (archive.getError() == kArchiveMissing)
        archive.setError(kArchiveNoError); // no node stored
    // Version 0 data ends after the node; reading an attribute list from it would consume bytes
    // that belong to whatever follows.
    if (archive.getStoredClassVersion("MEvent") > 0 && !attributes_.readFromStream(archive))
        return false;
    return archive.getError() == kArchiveNoError;
}

bool MEvent::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Flags", flags_ & storableFlagsMask());
    attributes.setFloat("Start", getStart());
    attributes.setFloat("Length", getLength());
    attributes.setFloat("Offset", getOffset());
    if (MDataNode* node = getNode())
        attributes.setObject("Node", node);
    attributes.storeAttributeList(attributes_);
    return true;
}

bool MEvent::loadAttributes(FAttributes& attributes)
{
    int64_t flags = 0;
    if (attributes.getInt64("Flags", flags))
        flags_ |= uint16_t(flags);
    double times[3];
    const char* const keys[3] = {"Start", "Length", "Offset"};
    bool present[3];
    // The three times are checked before one is set, so a non-finite value leaves start, length
    // and offset as they were. A missing key is not an error: its slot in times stays unset and is
    // skipped through present.
    for (int i = 0; i < 3; ++i) {
        present[i] = attributes.getDouble(keys[i], times[i]);
        if (present[i] && !std::isfinite(times[i]))
            return false;
    }
    if (present[0])
        setStart(times[0]);
    if (present[1])
        setLength(times[1]);
    if (present[2])
        setOffset(times[2]);
    // getObject lends a resolved object: the event takes its own reference through setNode.
    CmObject* node = attributes.getObject("Node", "MDataNode");
    setNode(static_cast<MDataNode*>(node));
    if (node && (node->isA("FAttributes") || node->isA("FMemoryStream")))
        node->release();
    attributes.restoreAttributeList(attributes_);
    return true;
}

MEvent* MEvent::copy(int32_t mode) const
{
    switch (mode) {
    case 0:
        return static_cast<MEvent*>(clone());
    case 1:
        return getNode() ? nullptr : static_cast<MEvent*>(clone());
    case 2: {
        // This is a virtual call, so a kind with content that overrides mode 1 supplies the empty
        // copy here. With the base's mode 1, an event that has a node gets no copy in mode 2
        // either.
        MEvent* result = copy(1);
        if (result && getNode())
            result->setNode(getNode());
        return result;
    }
    default:
        return nullptr;
    }
}

bool MEvent::getRange(double& start, double& end, bool deep) const
{
    start = end = getStart();
    MDataNode* node = getNode();
    MDataNode* parent = getParentNode();
    // Without both nodes there are no two domains to convert between, so the length is taken as it
    // stands and deep has no effect.
    if (!node || !parent) {
        end = start + getLength();
        return true;
    }
    const TTimeDomain& own = node->getDomain();
    const TTimeDomain& outer = parent->getDomain();
    double a, b;
    const bool changedRange = deep && node->getChangedRange(a, b);
    if (own.isSameDomain(outer)) {
        end = start + getLength();
        if (changedRange) {
            // Maps a position in the node to the container: the node's offset position appears at
            // the event's start. With start 10, offset 2 and length 4, a changed range of 3 to 5
            // is shifted by 8 and gives 11 to 13. A limit that does not fall strictly inside the
            // event is ignored, so 1 to 3 gives 10 to 11, and 7 to 9 leaves the full 10 to 14.
            const double shift = start - getOffset();
            const double from = a + shift, to = b + shift;
            const double oldStart = start, oldEnd = end;
            if (from > oldStart && from < oldEnd)
                start = from;
            if (to > oldStart && to < oldEnd)
                end = to;
        }
        return true;
    }
    // Musical content inside a linear container is laid through the tempo map in the
    // container's edit context; without one the extent reaches one week.
    if (own.isMusical() && !outer.isMusical()) {
        MEditContext* frame = MEditContext::findForNode(parent);
        if (!frame) {
            // 604800 seconds are the week, expressed in the container's domain. The end is set to
            // that position itself, not to start plus a week.
            end = gSecondsDomain.convertValue(604800.0, outer);
            return true;
        }
        MContext context(*frame, const_cast<MEvent*>(this));
        if (!changedRange) {
            end = frame->eventEndLocal(this);
            return true;
        }
        const double globalStart = frame->eventStartToGlobal(this);
        const double globalEnd = frame->eventEndToGlobal(this);
        // Both limits are clamped to the event's global extent, so a changed range wholly outside
        // it collapses to an empty range at the nearer edge, unlike the same-domain case above,
        // which keeps the full extent.
        const double from = std::clamp(context.localToGlobal(a), globalStart, globalEnd);
        const double to = std::clamp(context.localToGlobal(b), globalStart, globalEnd);
        start = frame->globalToLocal(from);
        end = frame->globalToLocal(to);
        return true;
    }
    // The other domain pairs need no edit context. Only distances are converted, the length and
    // the changed limits measured from the offset, and they are then laid from the start, which is
    // already in the container's domain.
    const double length = own.convertValue(getLength(), outer);
    end = start + length;
    if (changedRange) {
        const double from = start + own.convertValue(a - getOffset(), outer);
        const double to = start + own.convertValue(b - getOffset(), outer);
        const double oldEnd = end;
        start = from > start ? from : start;
        end = to < oldEnd ? to : oldEnd;
    }
    return true;
}

bool MEvent::activate()
{
    // An event without a node has nothing to activate and counts as a success; deactivate()
    // answers the same way.
    MDataNode* node = getNode();
    return !node || node->activate();
}

bool MEvent::deactivate()
{
    MDataNode* node = getNode();
    return !node || node->deactivate();
}

void MEvent::setName(const char* name)
{
    // The name is kept in the node, so events sharing a node share it, and a name given to an
    // event without a node is dropped. Root and domain changes below follow the same rule.
    if (MDataNode* node = getNode())
        node->setName(name);
}

const char* MEvent::getName() const
{
    MDataNode* node = getNode();
    return node ? node->getName().text() : "";
}

void MEvent::setRoot(MRoot* root)
{
    if (MDataNode* node = getNode())
        node->setRoot(root);
}

void MEvent::addNodeUser(MDataNode* from)
{
    if (MDataNode* node = getNode())
        node->addUser(from);
}

void MEvent::removeNodeUser(MDataNode* from)
{
    if (MDataNode* node = getNode())
        node->removeUser(from);
}

bool MEvent::isAttached() const
{
    // Bounded by the depth of the tree; a damaged tree that loops is not attached.
    const MEvent* event = this;
    for (int32_t depth = 0; depth < kMaxNestingDepth; ++depth) {
        MDataNode* parent = event->getParentNode();
        if (!parent) {
            // The top of the climb counts as attached only when it is the project's root itself,
            // that is, when its node names this very event as root. A detached branch also ends at
            // an event with no parent, but fails this test.
            MDataNode* node = event->getNode();
            return node && node->getRoot() && static_cast<const MEvent*>(node->getRoot()) == event;
        }
        // A node shown by several events is followed through its first user, so the answer for a
        // shared child depends on where that first placement hangs.
        event = parent->getFirstUserEvent();
        if (!event)
            return false;
    }
    return false;
}

MAccessor* MEvent::createAccessor(int32_t mode) const
{
    MDataNode* node = getNode();
    return node ? node->createAccessor(mode) : nullptr;
}

const TTimeDomain& MEvent::getDomain() const
{
    MDataNode* node = getNode();
    return node ? node->getDomain() : gSecondsDomain;
}

void MEvent::setDomain(const TTimeDomain& domain)
{
    if (MDataNode* node = getNode())
        node->setDomain(domain);
}

bool MEvent::isInside(const MContext& context, double position, double& start, double& end) const
{
    // The limits are filled in even when the answer is false. The strict comparison refuses a cut
    // at either edge, so neither half of a split can come out empty.
    start = context.eventStartToGlobal(this);
    end = context.eventEndToGlobal(this);
    return start < position && position < end;
}

bool MEvent::exchangeNode(MDataNode*& held, MDataNode* node)
{
    // Setting the same node again must stop here, or the event would be registered as its user a
    // second time.
    if (node == held)
        return true;
    if (node) {
        // The new node is retained before the old one is released, because letting the old one go
        // might otherwise destroy the new one. Likewise the event leaves the old node's users
        // before the release, after which that node may no longer exist.
        node->retain();
        node->addUserEvent(this);
    }
    if (held) {
        held->removeUserEvent(this);
        held->release();
    }
    held = node;
    return true;
}

bool MEvent::split(const MContext& context, double position, MEvent*& left, MEvent*& right)
{
    left = right = nullptr;
    double start, end;
    if (!isInside(context, position, start, end))
        return false;
    const double d = position - start;
    auto* first = static_cast<MEvent*>(clone());
    auto* second = static_cast<MEvent*>(clone());
    // A kind whose clone() answers none cannot be split this way. A clone that was made is
    // released, and both answers stay null.
    if (!first || !second) {
        if (first)
            first->release();
        if (second)
            second->release();
        return false;
    }
    MRoot* root = getNode() ? getNode()->getRoot() : nullptr;
    // d is a duration in global seconds, not a position. For an event from 10 to 14 cut at 11, d
    // is 1: the first half gets a length of 1, and the second has its start moved by 1, leaving 11
    // to 14.
    context.setEventLengthFromGlobal(first, d);
    context.resizeEventStart(second, d);
    for (MEvent* half : {first, second}) {
        half->setPriority(getPriority());
        half->setRoot(root);
    }
    left = first;
    right = second;
    return true;
}

bool MEvent::splitWithContent(const MContext& context, double position, bool splitChildren, MEvent*& left,
                              MEvent*& right)
{
    MDataNode* node = getNode();
    if (!node)
        return split(context, position, left, right);
    left = right = nullptr;
    double start, end;
    if (!isInside(context, position, start, end))
        return false;
    const double d = position - start;
    const FClass* nodeClass = node->getClassInfo();
    const FClass* eventClass = getClassInfo();
    // Instances come from the run-time classes, so the halves and their nodes keep the derived
    // kinds. They start empty, hence the copying of domain, name, flags, priority and attributes
    // below.
    CmObject* a = nodeClass ? nodeClass->createInstance() : nullptr;
    CmObject* b = nodeClass ? nodeClass->createInstance() : nullptr;
    CmObject* l = eventClass ? eventClass->createInstance() : nullptr;
    CmObject* r = eventClass ? eventClass->createInstance() : nullptr;
    // The four objects are needed together; if one is missing, those that were made are released
    // before giving up.
    if (!a || !b || !l || !r) {
        for (CmObject* made : {a, b, l, r})
            if (made)
                made->release();
        return false;
    }
    auto* nodeA = static_cast<MDataNode*>(a);
    auto* nodeB = static_cast<MDataNode*>(b);
    auto* first = static_cast<MEvent*>(l);
    auto* second = static_cast<MEvent*>(r);
    for (MDataNode* half : {nodeA, nodeB}) {
        half->setDomain(getDomain());
        half->setName(node->getName().text());
    }
    for (MEvent* half : {first, second}) {
        half->setFlags(uint16_t(flags_ & ~kCopyClearedFlags));
        half->setPriority(getPriority());
        half->attributes_ = attributes_;
    }
    first->setNode(nodeA);
    second->setNode(nodeB);
    context.setEventStartFromGlobal(first, start);
    context.setEventLengthFromGlobal(first, d);
    context.setEventStartFromGlobal(second, position);
    context.setEventEndFromGlobal(second, end);

    // Children are read in the frame of the original event and written in the frame of their new
    // half. The global time is the bridge: a local start copied unchanged would be measured from
    // the wrong node.
    MContext own(context, this), leftFrame(context, first), rightFrame(context, second);
    if (MAccessor* accessor = node->createAccessor(MAccessor::kRead)) {
        while (MEvent* child = accessor->next()) {
            const double s = own.eventStartToGlobal(child);
            // For a cut at 4.0, a child at 3.999995 goes whole to the right and keeps its own
            // start, slightly ahead of the half. This absorbs rounding in the conversions, which
            // would otherwise cut off a sliver.
            if (std::fabs(s - position) < kSplitTolerance || s > position) {
                if (auto* copy = static_cast<MEvent*>(child->clone())) {
                    rightFrame.setEventStartFromGlobal(copy, s);
                    nodeB->addEvent(copy);
                }
                continue;
            }
            const double childEnd = own.eventEndToGlobal(child);
            // With the cut at 4.0, a child from 3.9 to 4.5 is cut when splitChildren is set;
            // otherwise it is copied whole to the left and reaches past the cut. A child ending at
            // 4.000005 counts as ending at the cut and also stays whole.
            if (splitChildren && childEnd > position && !(std::fabs(childEnd - position) < kSplitTolerance)) {
                MEvent* leftHalf = nullptr;
                MEvent* rightHalf = nullptr;
                // The context passed is the frame of the node that holds the child, as split()
                // expects. The call is virtual, so a child with content of its own can divide that
                // as well.
                if (child->split(own, position, leftHalf, rightHalf)) {
                    leftFrame.setEventStartFromGlobal(leftHalf, s);
                    nodeA->addEvent(leftHalf);
                    rightFrame.setEventStartFromGlobal(rightHalf, position);
                    nodeB->addEvent(rightHalf);
                }
                continue;
            }
            if (auto* copy = static_cast<MEvent*>(child->clone())) {
                leftFrame.setEventStartFromGlobal(copy, s);
                nodeA->addEvent(copy);
            }
        }
        accessor->release();
    }
    MRoot* root = node->getRoot();
    first->setRoot(root);
    second->setRoot(root);
    // Gives up the references from createInstance(); from here the halves keep their nodes alive
    // through setNode.
    nodeA->release();
    nodeB->release();
    left = first;
    right = second;
    return true;
}

MEvent* MEvent::glue(const MContext&, MEvent*) { return nullptr; }

bool MEvent::getSizeLimits(const MContext& context, int32_t, double& earliestStart, double& latestStart,
                           double& earliestEnd, double& latestEnd)
{
    // For an event from 10 to 14 the start may lie from 0 to 14 and the end from 10.0001 to 86400,
    // which is one day. The base ignores the flag argument and the size locks, so callers must
    // test canResize() themselves.
    earliestStart = 0.0;
    latestStart = context.eventEndToGlobal(this);
    earliestEnd = context.eventStartToGlobal(this) + kShortestLength;
    latestEnd = kLatestEnd;
    return true;
}

bool MEvent::getValueLimits(const MContext&, double& minimum, double& maximum)
{
    maximum = std::numeric_limits<double>::max();
    // The negated maximum is the lowest finite value; numeric_limits<double>::min() is the
    // smallest positive normal number instead.
    minimum = -maximum;
    return true;
}

void MEvent::trimStart(const MContext& context, double delta) { context.resizeEventStart(this, delta); }
void MEvent::trimEnd(const MContext& context, double delta) { context.shortenEvent(this, delta); }

void MEvent::broadcastMessage(FMessage* message, const MContext& context)
{
    MAccessor* accessor = createAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    // Every child hears it, the leaves too: a track's audio events are the ones that act
    // on the tree's messages, and its first event has no node of its own.
    if (accessor->current()) {
        // The children's positions are local to this event's node, so they get a context framed by
        // this event rather than the one passed in.
        MContext frame(context, this);
        while (MEvent* child = accessor->next())
            child->broadcastMessage(message, frame);
    }
    accessor->release();
}

MEventOperations* MEvent::getOperations() const { return &MEventOperations::getDefault(); }

bool MEvent::hasController() const { return attributes_.getObject(kControllerId) != nullptr; }

CmObject* MEvent::getController()
{
    // Look up before creating, so that later calls get the same controller. When no component
    // fits, nothing is stored and the next call tries again.
    if (CmObject* controller = attributes_.getObject(kControllerId))
        return controller;
    CmObject* controller = FComponentManager::createComponentFor(this, "EventController");
    // Once stored, the controller's reference belongs to the attribute list and the caller is
    // merely lent the object. If storing fails, that reference is still held here and must be
    // released.
    if (controller && !attributes_.setObject(kControllerId, controller, CmContainer::kModeOwned, true)) {
        controller->release();
        return nullptr;
    }
    return controller;
}

MRoot* MEvent::getRoot() const
{
    MDataNode* node = getNode();
    return node ? node->getRoot() : nullptr;
}

bool MEvent::collectMatching(MEventFilter& filter, CmLinkedList& list, bool depthFirst)
{
    if (filter.accept(this))
        list.addLast(this);
    collectBelow(filter, list, depthFirst);
    return !list.isEmpty();
}

void MEvent::collectBelow(MEventFilter& filter, CmLinkedList& list, bool depthFirst)
{
    MAccessor* accessor = createAccessor(MAccessor::kRead);
    if (!accessor)
        return;
    // Without depthFirst, a node's children are tested before the walk goes deeper, but each
    // branch is then finished before the next. With children A and B, A1 under A, A2 under A1 and
    // B1 under B, the order is A, B, A1, A2, B1. A rejected child is still descended into in both
    // modes.
    if (depthFirst) {
        while (MEvent* child = accessor->next()) {
            if (filter.accept(child))
                list.addLast(child);
            child->collectBelow(filter, list, true);
        }
    } else {
        for (accessor->first(); MEvent* child = accessor->next();)
            if (filter.accept(child))
                list.addLast(child);
        // first() rewinds the accessor; after the pass above it stands at the end, and the deeper
        // levels would be skipped.
        for (accessor->first(); MEvent* child = accessor->next();)
            child->collectBelow(filter, list, false);
    }
    accessor->release();
}

MEvent* MEvent::findEvent(MEventFilter& filter, bool depthFirst)
{
    return filter.accept(this) ? this : findBelow(filter, depthFirst);
}

MEvent* MEvent::findBelow(MEventFilter& filter, bool depthFirst)
{
    MAccessor* accessor = createAccessor(MAccessor::kRead);
    if (!accessor)
        return nullptr;
    // Follows the same order as collectBelow(), so the answer is the first event that one would
    // add. The loops end through the condition or a break, never a return, so the accessor is
    // released on the way out.
    MEvent* found = nullptr;
    if (depthFirst) {
        while (!found) {
            MEvent* child = accessor->next();
            if (!child)
                break;
            found = filter.accept(child) ? child : child->findBelow(filter, true);
        }
    } else {
        // found doubles as the cursor: a rejected child resets it to null so the loop goes on, and
        // it is also null when the children run out.
        for (accessor->first(); !found && (found = accessor->next());)
            if (!filter.accept(found))
                found = nullptr;
        if (!found) {
            for (accessor->first(); MEvent* child = accessor->next();)
                if ((found = child->findBelow(filter, false)))
                    break;
        }
    }
    accessor->release();
    return found;
}

void registerEventClasses()
{
    // The version registered here belongs with the version test in read(): data newly added to the
    // stored layout needs a higher number and a matching test there.
    registerClass<MEvent>(CmIDLink::classRecord(), nullptr, MEvent::kStoredVersion);
}

} // namespace lumetra
