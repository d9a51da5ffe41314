#include "model/MRoot.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <algorithm>

namespace lumetra {

MRoot::MRoot(MDataNode* node) : tempoMap_(new TTempoMap(120.0)), signatureMap_(new TSignatureMap(4, 4))
{
    if (node)
        setNode(node);
}

MRoot::~MRoot()
{
    setNode(nullptr);
    tempoMap_->release();
    signatureMap_->release();
}

bool MRoot::setNode(MDataNode* node)
{
    if (node_ && node != node_)
        forgetNode(node_);
    return exchangeNode(node_, node);
}

CmObject* MRoot::getTempoTrack() const { return tempoMap_; }

bool MRoot::deferNodeChange(MDataNode* node, int32_t hint)
{
    if (!takesChanges_ || hasFlag(kOtherLocked))
        return false;
    if (!(node->getStateFlags() & MDataNode::kQueued)) {
        node->setStateFlags(MDataNode::kQueued, true);
        queue_.push_back({node, hint});
    }
    return true;
}

void MRoot::forgetNode(MDataNode* node)
{
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [node](const Queued& q) { return q.node == node; }),
                 queue_.end());
}

int32_t MRoot::deliverChanges()
{
    int32_t delivered = 0;
    while (!queue_.empty()) {
        const Queued next = queue_.front();
        queue_.erase(queue_.begin());
        next.node->retain();
        next.node->setStateFlags(MDataNode::kQueued, false);
        FDependencies::getTable().notify(next.node, next.hint);
        next.node->didChange();
        next.node->release();
        ++delivered;
    }
    return delivered;
}

void registerRootClasses()
{
    registerClass<MRoot>(MEvent::classRecord(), nullptr);
}

} // namespace lumetra
