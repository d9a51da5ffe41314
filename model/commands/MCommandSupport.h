#pragma once
// Small helpers the event commands share: the write accessor of a node, and whether the
// node's project is the active one (only then are events activated and deactivated).

#include "foundation/containers/CmLinkedList.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"

namespace lumetra::commands {

inline MAccessor* writeAccessor(MDataNode* node)
{
    return node ? node->createAccessor(MAccessor::kWrite) : nullptr;
}

inline MAccessor* readAccessor(MDataNode* node)
{
    return node ? node->createAccessor(MAccessor::kRead) : nullptr;
}

inline bool isActiveNode(const MDataNode* node)
{
    MRoot* root = node ? node->getRoot() : nullptr;
    return root && root->isActiveRoot();
}

inline void collect(CmLinkedList* list, CmObject* object)
{
    if (list && object)
        list->addLast(object);
}

} // namespace lumetra::commands
