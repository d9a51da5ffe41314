#include "model/MEvent.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEventList.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TTimeDomain.h"

#include <ostream>

namespace lumetra {

MEventFilter::~MEventFilter() = default;

MEvent::MEvent(const MEvent& other)
    : CmIDLink(other), attributes_(other.attributes_), flags_(uint16_t(other.flags_ & ~kCopyClearedFlags))
{
}

MEvent::~MEvent() = default;

int32_t MEvent::compare(const CmObject* other) const
{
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
    if (--count_ == 0)
        delete this;
}

bool MEvent::write(FArchive& archive)
{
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
    flags_ |= uint16_t(flags);
    setStart(start);
    setLength(length);
    setOffset(offset);
    CmObject* node = archive.readSharedObject("MDataNode");
    if (node && !node->isA("MDataNode")) {
        node->release();
        node = nullptr;
    }
    setNode(static_cast<MDataNode*>(node));
    if (node)
        node->release();
    else if (archive.getError() == kArchiveMissing)
        archive.setError(kArchiveNoError); // no node stored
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
    double value;
    if (attributes.getDouble("Start", value))
        setStart(value);
    if (attributes.getDouble("Length", value))
        setLength(value);
    if (attributes.getDouble("Offset", value))
        setOffset(value);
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
    // Musical content inside a linear container: without the edit context of the
    // container the extent cannot be laid through the tempo map, so it reaches one week.
    if (own.isMusical() && !outer.isMusical()) {
        end = gSecondsDomain.convertValue(604800.0, outer);
        return true;
    }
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
            MDataNode* node = event->getNode();
            return node && node->getRoot() && static_cast<const MEvent*>(node->getRoot()) == event;
        }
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

MEventOperations* MEvent::getOperations() const { return &MEventOperations::getDefault(); }

bool MEvent::hasController() const { return attributes_.getObject(kControllerId) != nullptr; }

CmObject* MEvent::getController()
{
    if (CmObject* controller = attributes_.getObject(kControllerId))
        return controller;
    CmObject* controller = FComponentManager::createComponentFor(this, "EventController");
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
    MEvent* found = nullptr;
    if (depthFirst) {
        while (!found) {
            MEvent* child = accessor->next();
            if (!child)
                break;
            found = filter.accept(child) ? child : child->findBelow(filter, true);
        }
    } else {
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
    registerClass<MEvent>(CmIDLink::classRecord(), nullptr, MEvent::kStoredVersion);
}

} // namespace lumetra
