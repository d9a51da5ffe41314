/*
 * Keeps a tree of nodes whose sibling names are kept apart regardless of case, and turns a node
 * into a stored path of names and back. writePath emits one tagged name per level from the root.
 * resolvePath checks byte order and the root's own name, then leaves the deeper levels to
 * readPath, which descends through readChildRef. Loading from attributes adopts stored children
 * one by one and refuses links that would break the tree.
 */
#include "persistence/tree/FNode.h"

#include <cstring>
#include <new>

#include "foundation/containers/CmArray.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

namespace {
constexpr int32_t kChildCapacity = 5;
constexpr int32_t kChildGrowth = 5;

CmStr lowered(const char* text)
{
    CmStr s(text);
    s.toLower();
    return s;
}

uint32_t swapped(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }
} // namespace

FNode::FNode(const char* name, FNode* parent) : parent_(parent) { setName(name); }

FNode::FNode(const FNode& other) : FShared(other), name_(other.name_) {}

FNode::~FNode()
{
    if (!children_)
        return;
    while (int32_t n = children_->getCount()) {
        CmObject* child = children_->at(n - 1);
        children_->removeAt(n - 1);
        if (child)
            child->release();
    }
    delete children_;
}

bool FNode::sameName(const FNode* other) const { return other && name_.compare(other->name_) == 0; }

void FNode::setName(const char* text)
{
    if (!text)
        text = "";
    if (!parent_) {
        if (*text)
            name_ = text;
        return;
    }
    // findChild also ignores case, so a name differing only in case counts as taken. Finding this
    // node itself is no clash, which lets it change the case of its own name.
    FNode* found = parent_->findChild(text);
    if (!found || found == this) {
        name_ = text;
        return;
    }
    CmStr candidate;
    // Numbers start at 2: with Bass and Bass 2 present, another Bass becomes Bass 3. Meeting this
    // node's own numbered name ends the search and keeps it; if every number is taken, the name
    // stays as it was.
    for (int32_t n = 2; n < kMaxNameNumber; ++n) {
        candidate.format("%s %d", text, n);
        found = parent_->findChild(candidate.text());
        if (!found) {
            name_ = candidate;
            return;
        }
        if (found == this)
            return;
    }
}

int32_t FNode::getChildCount() const { return children_ ? children_->getCount() : 0; }

FNode* FNode::getChild(int32_t index) const
{
    return children_ ? static_cast<FNode*>(children_->at(index)) : nullptr;
}

bool FNode::ensureChildren()
{
    if (!children_)
        children_ = new (std::nothrow) CmArray(kChildCapacity, kChildGrowth);
    return children_ != nullptr;
}

bool FNode::addChild(FNode* child) { return insertChild(child, -1); }

bool FNode::insertChild(FNode* child, int32_t index)
{
    if (!child || !ensureChildren())
        return false;
    // This comes before the insertion so that the name check does not find the new child itself.
    // The list was created before this, so a failure there leaves the child's parent unchanged.
    setParent(child, this);
    if (index < 0 || index > children_->getCount())
        index = children_->getCount();
    return children_->insertAt(index, child);
}

bool FNode::removeChild(FNode* child)
{
    // A node that is not a child keeps its own parent.
    if (!child || !children_ || children_->indexOf(child) < 0)
        return false;
    child->parent_ = nullptr;
    return children_->remove(child);
}

int32_t FNode::indexOfChild(const FNode* child) const { return children_ ? children_->indexOf(child) : -1; }

FNode* FNode::findChild(const char* name) const
{
    if (!children_ || !name)
        return nullptr;
    const int32_t count = children_->getCount();
    // The exact pass covers all children before case is ignored, so an exact match late in the
    // list wins over an earlier one that differs in case.
    for (int32_t k = 0; k < count; ++k) {
        auto* child = static_cast<FNode*>(children_->at(k));
        if (child && std::strcmp(child->name_.text(), name) == 0)
            return child;
    }
    const CmStr wanted = lowered(name);
    for (int32_t k = 0; k < count; ++k) {
        auto* child = static_cast<FNode*>(children_->at(k));
        if (child && std::strcmp(lowered(child->name_.text()).text(), wanted.text()) == 0)
            return child;
    }
    return nullptr;
}

bool FNode::setParent(FNode* child, FNode* parent)
{
    child->parent_ = parent;
    if (parent && parent->findChild(child->name_.text())) {
        // setName assigns to name_ while using its argument, so it gets a copy and not a pointer
        // into name_. parent_ is already set because setName looks for siblings through it.
        const CmStr own(child->name_);
        child->setName(own.text());
    }
    return true;
}

bool FNode::writeChildRef(FStream& stream)
{
    stream.writeCString(name_.text());
    return true;
}

FNode* FNode::readChildRef(FStream& stream)
{
    CmStr name;
    if (!name.readRaw(stream))
        return nullptr;
    if (FNode* child = findChild(name.text()))
        return child;
    // A name stored under the current language finds the child named in English.
    const char* english = UTranslator::instance().findEnglish(name.text());
    return english ? findChild(english) : nullptr;
}

bool FNode::writePath(FStream& stream)
{
    stream.byteOrder = 1;
    stream.rewind();
    // The levels from the root down: collect the chain first.
    int32_t depth = 0;
    for (FNode* n = this; n; n = n->parent_)
        ++depth;
    // Each level climbs afresh from this node: for Studio, Bus, Out the depth is 3, so level 2
    // climbs twice to Studio and level 0 writes this node last.
    for (int32_t level = depth - 1; level >= 0; --level) {
        FNode* n = this;
        for (int32_t up = 0; up < level; ++up)
            n = n->parent_;
        if (!stream.writeLong(kLevelTag) || !n->writeChildRef(stream))
            return false;
    }
    return stream.writeLong(kEndTag);
}

FNode* FNode::readPath(FStream& stream)
{
    FNode* node = this;
    while (node) {
        int32_t tag;
        if (!stream.readLong(tag))
            return nullptr;
        if (tag == kEndTag)
            return node;
        if (tag != kLevelTag)
            return nullptr;
        node = node->readChildRef(stream);
    }
    return nullptr;
}

FNode* FNode::resolvePath(FStream& stream)
{
    stream.rewind();
    int32_t tag;
    if (!stream.readLong(tag))
        return nullptr;
    // A tag that reads as 0x544E4F43 is kLevelTag with its bytes reversed, so the byte order is
    // flipped before the first name is read. The flip stays on the stream for readPath.
    if (tag != kLevelTag) {
        if (int32_t(swapped(uint32_t(tag))) != kLevelTag)
            return nullptr;
        stream.byteOrder = stream.byteOrder == 1 ? 0 : 1;
    }
    CmStr name;
    if (!name.readRaw(stream) || name.compare(name_) != 0)
        return nullptr;
    return readPath(stream);
}

bool FNode::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Name", name_, true);
    const int32_t count = getChildCount();
    for (int32_t k = 0; k < count; ++k)
        attributes.appendObject("Children", getChild(k));
    return true;
}

namespace {
// Refusals of stored children on this thread: a node being read fails when one happened while
// it read its children, at whatever depth below.
thread_local uint64_t gRefusedChildren = 0;
} // namespace

bool FNode::mayAdoptStored(const FNode* child) const
{
    // A child listed twice has a parent by its second turn and is refused there. loading_ catches
    // a node still reading its own children, which is not yet linked to the parent that will adopt
    // it.
    if (child == this || child->parent_ || child->loading_)
        return false;
    for (const FNode* above = parent_; above; above = above->parent_)
        if (above == child)
            return false;
    return true;
}

bool FNode::loadAttributes(FAttributes& attributes)
{
    const uint64_t refusedBefore = gRefusedChildren;
    loading_ = true;
    while (CmObject* object = attributes.getNextObject("Children", "FNode")) {
        auto* child = static_cast<FNode*>(object);
        if (!mayAdoptStored(child)) {
            ++gRefusedChildren;
            child->release();
            continue;
        }
        addChild(child);
    }
    loading_ = false;
    // The name is assigned without the sibling check; a parent adopting this node numbers it in
    // setParent.
    CmStr name;
    if (attributes.getString("Name", name))
        name_ = name;
    return gRefusedChildren == refusedBefore;
}

FNodeID::FNodeID(const FNodeID& other) : FMemoryStream(other)
{
    const_cast<FNodeID&>(other).rewind();
    rewind();
}

void registerNodeClasses()
{
    registerClass<FTree>(FShared::classRecord(), &createDefaultInstance<FTree>);
    registerClass<FNode>(FShared::classRecord(), &createDefaultInstance<FNode>);
    registerClass<FNodeID>(FMemoryStream::classRecord(), &createDefaultInstance<FNodeID>);
}

} // namespace lumetra
