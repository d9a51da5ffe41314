#pragma once
// A read or write section of a node's root, when the node has one: the lock that node
// operations outside an accessor take for their own span.

#include "model/MDataNode.h"
#include "model/MRoot.h"

namespace lumetra {

class MRootSection {
public:
    MRootSection(const MDataNode& node, bool write) : root_(node.getRoot()), write_(write)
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
