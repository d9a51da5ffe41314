#pragma once
// A read or write section of a node's root, when the node has one: the lock that node
// operations outside an accessor take for their own span.

#include "model/MDataNode.h"
#include "model/MRoot.h"

namespace lumetra {

// The lock an accessor of the mode holds for its life: mode 0 the root's read side, mode
// 1 its write side, other modes none; nothing without a root.
inline void lockRootForMode(const MDataNode* node, int32_t mode)
{
    MRoot* root = node ? node->getRoot() : nullptr;
    if (root && mode == 1)
        root->getLock().lockWrite();
    else if (root && mode == 0)
        root->getLock().lockRead();
}

inline void unlockRootForMode(const MDataNode* node, int32_t mode)
{
    MRoot* root = node ? node->getRoot() : nullptr;
    if (root && mode == 1)
        root->getLock().unlockWrite();
    else if (root && mode == 0)
        root->getLock().unlockRead();
}

class MRootSection {
public:
    MRootSection(const MDataNode& node, bool write) : MRootSection(node.getRoot(), write) {}
    // A section of the root itself (none without one), as a walk of its whole tree takes.
    MRootSection(MRoot* root, bool write) : root_(root), write_(write)
    {
        if (root_)
            write_ ? root_->getLock().lockWrite() : root_->getLock().lockRead();
    }
    ~MRootSection()
    {
        if (root_)
            write_ ? root_->getLock().unlockWrite() : root_->getLock().unlockRead();
    }
    MRootSection(const MRootSection&) = delete;
    MRootSection& operator=(const MRootSection&) = delete;

private:
    MRoot* root_;
    bool write_;
};

} // namespace lumetra
