#include "model/MRoot.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MDataNode.h"
#include "model/MGroupEvent.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommand.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

MRoot::MRoot(MDataNode* node) : tempoMap_(new TTempoMap(120.0)), signatureMap_(new TSignatureMap(4, 4))
{
    if (node)
        setNode(node);
}

MRoot::~MRoot()
{
    if (processor_)
        processor_->release();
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

GActionProcessor* MRoot::getActionProcessor()
{
    if (!processor_)
        processor_ = new GActionProcessor;
    return processor_;
}

namespace {

class SameClassFilter : public MEventFilter {
public:
    explicit SameClassFilter(const char* name) : name_(name) {}
    bool accept(MEvent* event) override { return std::strcmp(event->getClassName(), name_) == 0; }

private:
    const char* name_;
};

std::string numberedName(const char* base, int32_t n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, " %02d", int(n));
    return std::string(base) + buffer;
}

} // namespace

void MRoot::makeUniqueName(MEvent* event)
{
    if (!event)
        return;
    SameClassFilter filter(event->getClassName());
    CmLinkedList found;
    collectMatching(filter, found, true);
    const std::string base = event->getName();
    int32_t n = found.getCount() + 1;
    std::string name = numberedName(base.c_str(), n);
    // Each pass moves n past the names taken; the walk ends within one pass per event.
    for (int32_t pass = 0; pass <= found.getCount(); ++pass) {
        int32_t taken = 0;
        CmIterator* it = found.newIterator();
        while (CmObject* element = it->next())
            if (name == static_cast<MEvent*>(element)->getName())
                ++taken;
        delete it;
        if (taken == 0)
            break;
        n += taken;
        name = numberedName(base.c_str(), n);
    }
    event->setName(name.c_str());
}

void MRoot::updateTracks()
{
    CmLinkedList tracks;
    MGroupEvent::collectTracksOf(getNode(), tracks, true);
    int32_t number = 0;
    CmIterator* it = tracks.newIterator();
    while (CmObject* element = it->next())
        if (MTrack* track = static_cast<MTrackEvent*>(element)->getTrack())
            track->setNumber(++number);
    delete it;
}

void MRoot::addPlayContextReceiver(CmObject* receiver)
{
    if (receiver && !isPlayContextReceiver(receiver))
        receivers_.push_back(receiver);
}

void MRoot::removePlayContextReceiver(CmObject* receiver)
{
    receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
}

bool MRoot::isPlayContextReceiver(const CmObject* receiver) const
{
    return std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end();
}

bool MRoot::handleMessage(FMessage* message)
{
    auto* action = dynamic_cast<GAction*>(message ? message->getObject("Action") : nullptr);
    if (!action)
        return MEvent::handleMessage(message);
    auto* command = dynamic_cast<MCommand*>(action->getAttribute("Command"));
    if (!command)
        return false;
    const int32_t answer = command->answerMessage(message);
    setMessageAnswer(message, answer);
    return answer == 1;
}

void registerRootClasses()
{
    registerClass<MRoot>(MEvent::classRecord(), nullptr);
}

} // namespace lumetra
