#pragma once
// The generic named tree: every node has a name unique among its siblings, a parent and
// an ordered list of children. A node can be referred to persistently by its path of
// names, written into a stream; FNodeID is a memory stream holding one such path.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra {

class CmArray;
class FStream;

class FNode : public FShared {
    LUMETRA_DECLARE_CLASS(FNode, FShared)
public:
    // The path format's level and end tags.
    static constexpr int32_t kLevelTag = 0x434F4E54; // 'CONT'
    static constexpr int32_t kEndTag = 0x454E4420;   // 'END '
    // The numbered names give up here.
    static constexpr int32_t kMaxNameNumber = 99999999;

    // Not added to the parent's children; the name is made unique against them.
    explicit FNode(const char* name = nullptr, FNode* parent = nullptr);
    // A copy takes the name only: no parent, no children (two nodes never share them).
    FNode(const FNode& other);
    // Releases the remaining children, last first.
    ~FNode() override;
    CmObject* clone() const override { return new FNode(*this); }

    virtual bool sameName(const FNode* other) const;
    virtual const CmStr& getName() const { return name_; }
    virtual void setName(const char* text);
    virtual FNode* getParent() const { return parent_; }
    virtual int32_t getChildCount() const;
    virtual FNode* getChild(int32_t index) const;
    // Takes over the caller's reference.
    virtual bool addChild(FNode* child);
    // Below 0 appends.
    virtual bool insertChild(FNode* child, int32_t index);
    // Hands the reference back to the caller without releasing it.
    virtual bool removeChild(FNode* child);
    virtual int32_t indexOfChild(const FNode* child) const;
    // The child named by a name record, or null.
    virtual FNode* readChildRef(FStream& stream);
    virtual bool writeChildRef(FStream& stream);

    // Exactly, then ignoring case.
    FNode* findChild(const char* name) const;
    bool hasChild(const char* name) const { return findChild(name) != nullptr; }
    // The child's new parent; a name the parent's children already use is numbered.
    static bool setParent(FNode* child, FNode* parent);

    // The path from the root down to this node, big-endian, from the stream's start.
    bool writePath(FStream& stream);
    // Follows levels downwards from this node; null when a level is missing.
    FNode* readPath(FStream& stream);
    // Resolves a whole stored path whose first level names this node, in either byte
    // order.
    FNode* resolvePath(FStream& stream);

    // "Name" and the list "Children", each child a stored object. Stored references may
    // name any object of the file: a child that is this node, one of its ancestors, a node
    // still being read further up, or a node placed elsewhere already would make the tree a
    // graph. Such a child refuses the node and every node above it that is being read.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    bool ensureChildren();
    bool mayAdoptStored(const FNode* child) const;

    CmStr name_;
    FNode* parent_ = nullptr;  // not counted
    CmArray* children_ = nullptr;
    bool loading_ = false;
};

// The owner of one tree; a tree class answers its root.
class FTree : public FShared {
    LUMETRA_DECLARE_CLASS(FTree, FShared)
public:
    CmObject* clone() const override { return new FTree(*this); }
    virtual FNode* getRoot() { return nullptr; }
};

// A stored reference to a node: the bytes of one node path.
class FNodeID : public FMemoryStream {
    LUMETRA_DECLARE_CLASS(FNodeID, FMemoryStream)
public:
    FNodeID() = default;
    // Rewinds the source and copies all its bytes.
    FNodeID(const FNodeID& other);
    CmObject* clone() const override { return new FNodeID(*this); }
};

} // namespace lumetra
