/*
 * Keeps a device's ports in an input and an output list and hangs its channels under one child
 * node, which is made when the first channel is inserted. The port lists own a reference to each
 * entry, taken over when a port is added and given up on removal or destruction. channelNode_ is a
 * plain pointer to a child of the tree, so removeChild clears it when that child is taken out.
 * Activation and broadcast messages are handed on to the ports of both lists.
 */
#include "devices/core/PDevice.h"

#include <algorithm>
#include <new>

#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

namespace lumetra {

PDevice::PDevice() : PDevice("Noname Device") {}

PDevice::PDevice(const char* name) : PDeviceNode(name, nullptr) {}

PDevice::~PDevice()
{
    PStudio* studio = PStudio::getStudio();
    // Ports are disconnected in one pass and released in a later one, because an input may be
    // connected to an output of the same device and must not meet a port that is already gone.
    for (std::vector<PPort*>* list : {&inputs_, &outputs_}) {
        for (PPort* port : *list) {
            port->disconnectAll();
            if (studio)
                studio->unregisterPort(port);
        }
    }
    // A node that still holds channels is taken out here, before the ports are released. The
    // pointer is cleared first and FNode::removeChild is called directly, past this class's
    // override; the reference that comes back with the node is then released. An empty node stays
    // in the tree, which holds its reference.
    if (channelNode_ && channelNode_->getChildCount() > 0) {
        PDeviceNode* channels = channelNode_;
        channelNode_ = nullptr;
        if (FNode::removeChild(channels))
            channels->release();
    }
    for (std::vector<PPort*>* list : {&outputs_, &inputs_}) {
        for (PPort* port : *list)
            port->release();
        list->clear();
    }
}

CmObject* PDevice::clone() const
{
    auto* copy = new (std::nothrow) PDevice(FNode::getName().text());
    if (copy)
        copy->clonePortsFrom(*this);
    return copy;
}

void PDevice::clonePortsFrom(const PDevice& other)
{
    for (auto [from, to] : {std::pair{&other.inputs_, &inputs_}, std::pair{&other.outputs_, &outputs_}}) {
        for (PPort* port : *from) {
            // A port whose clone is null is skipped, so the ports after it move up one index in
            // the copy.
            auto* copy = static_cast<PPort*>(port->clone());
            if (!copy)
                continue;
            copy->setOwner(this);
            // Pushed straight into the list instead of through addInput or addOutput, so the
            // clones are not registered with the studio.
            to->push_back(copy);
        }
    }
}

const FClassFilter& PDevice::getStateClasses() const
{
    // Made on first use and never deleted, so the returned reference stays valid even while
    // statics are destroyed at exit.
    static const FClassAllowList* none = new FClassAllowList{};
    return *none;
}

bool PDevice::activatePorts()
{
    for (PPort* port : outputs_)
        port->activate();
    for (PPort* port : inputs_)
        port->activate();
    return true;
}

bool PDevice::deactivatePorts(bool)
{
    for (PPort* port : outputs_)
        port->deactivate();
    for (PPort* port : inputs_)
        port->deactivate();
    return true;
}

bool PDevice::reset(bool flag)
{
    deactivatePorts(flag);
    activatePorts();
    // Runs after the ports are active again, so an override of releaseResources has to work with
    // active ports.
    releaseResources();
    return true;
}

int32_t PDevice::getChannelCount() const { return channelNode_ ? channelNode_->getChildCount() : 0; }

PDeviceNode* PDevice::getChannel(int32_t index) const
{
    if (!channelNode_)
        return nullptr;
    // A child that is not a device node comes back as null, although getChannelCount counts it.
    return dynamic_cast<PDeviceNode*>(channelNode_->getChild(index));
}

int32_t PDevice::indexOfChannel(const PDeviceNode* channel) const
{
    return channelNode_ && channelNode_->getChildCount() > 0 ? channelNode_->indexOfChild(channel) : -1;
}

bool PDevice::ensureChannelNode()
{
    if (channelNode_)
        return true;
    auto* node = new (std::nothrow) PDeviceNode("Channels", this);
    if (!node)
        return false;
    // Until the tree accepts the node, its only reference belongs to this method, hence the
    // release on failure. channelNode_ is set only after success, so the next insert can try
    // again.
    if (!addChild(node)) {
        node->release();
        return false;
    }
    channelNode_ = node;
    return true;
}

bool PDevice::addChannel(PDeviceNode* channel) { return insertChannel(channel, -1); }

bool PDevice::insertChannel(PDeviceNode* channel, int32_t index)
{
    // The channel is tested first, so a null one does not leave an empty "Channels" node behind.
    if (!channel || !ensureChannelNode())
        return false;
    return channelNode_->insertChild(channel, index);
}

bool PDevice::removeChannel(PDeviceNode* channel)
{
    if (!channelNode_ || channelNode_->getChildCount() == 0)
        return false;
    return channelNode_->removeChild(channel);
}

bool PDevice::dropEmptyChannelNode()
{
    PDeviceNode* node = channelNode_;
    // removeChild clears channelNode_, so the local copy is what keeps the node reachable for the
    // release below.
    if (!node || node->getChildCount() > 0 || !removeChild(node))
        return false;
    node->release();
    return true;
}

void PDevice::returnChannel(PDeviceNode* channel)
{
    // The channel list gives its reference back with the channel.
    if (channel && removeChannel(channel))
        channel->release();
}

bool PDevice::removeChannelAt(int32_t index)
{
    // As with removeChannel, nothing is released here; a caller that has to give the reference
    // back must fetch the channel by index beforehand.
    PDeviceNode* channel = getChannel(index);
    return channel ? removeChannel(channel) : false;
}

PPort* PDevice::getInput(int32_t index) const
{
    return index >= 0 && index < int32_t(inputs_.size()) ? inputs_[size_t(index)] : nullptr;
}

PPort* PDevice::getOutput(int32_t index) const
{
    return index >= 0 && index < int32_t(outputs_.size()) ? outputs_[size_t(index)] : nullptr;
}

PPort* PDevice::findIn(const std::vector<PPort*>& ports, const char* name)
{
    if (!name)
        return nullptr;
    // Two full passes let a model name later in the list win over a port name earlier in it. If
    // the first port is named "Main" with port name "Out" and the second is named "Out", a search
    // for "Out" returns the second.
    for (PPort* port : ports)
        if (port->getName().compare(name) == 0)
            return port;
    for (PPort* port : ports)
        if (port->getPortName().compare(name) == 0)
            return port;
    return nullptr;
}

PPort* PDevice::findInput(const char* name) const { return findIn(inputs_, name); }

PPort* PDevice::findOutput(const char* name) const { return findIn(outputs_, name); }

bool PDevice::addInput(PPort* port, bool registerPort)
{
    if (!port)
        return false;
    // The port enters the list before it is registered, so a connection completed by the
    // registration can already find it on the device.
    inputs_.push_back(port);
    if (registerPort)
        if (PStudio* studio = PStudio::getStudio())
            studio->registerPort(port);
    return true;
}

bool PDevice::addOutput(PPort* port, bool registerPort)
{
    if (!port)
        return false;
    outputs_.push_back(port);
    if (registerPort)
        if (PStudio* studio = PStudio::getStudio())
            studio->registerPort(port);
    return true;
}

namespace {

bool removeFrom(std::vector<PPort*>& ports, PPort* port)
{
    // A port that is not in this list is neither unregistered nor released, since the device holds
    // no reference to it.
    auto at = std::find(ports.begin(), ports.end(), port);
    if (at == ports.end())
        return false;
    if (PStudio* studio = PStudio::getStudio())
        studio->unregisterPort(port);
    ports.erase(at);
    // Comes last, because it may destroy the port that the studio and the list were still using
    // above.
    port->release();
    return true;
}

} // namespace

bool PDevice::removeInput(PPort* port)
{
    removeFrom(inputs_, port);
    return true;
}

bool PDevice::removeOutput(PPort* port)
{
    removeFrom(outputs_, port);
    return true;
}

bool PDevice::handleMessage(FMessage* message)
{
    // False tells the caller that the message was not for this device. From here on the result is
    // true, even when there is no text or no memory to pass it on.
    if (!message || !message->is("Broadcast"))
        return false;
    CmObject* text = message->getObject("Message");
    if (!text)
        return true;
    const char* name = text->isA("CmString") ? static_cast<CmString*>(text)->text() : "";
    auto* inner = new (std::nothrow) FMessage(name);
    if (!inner)
        return true;
    // The lists may change while receivers react: walk copies.
    const std::vector<PPort*> inputs = inputs_;
    const std::vector<PPort*> outputs = outputs_;
    for (PPort* port : inputs)
        port->handleMessage(inner);
    for (PPort* port : outputs)
        port->handleMessage(inner);
    inner->release();
    return true;
}

bool PDevice::removeChild(FNode* child)
{
    // Covers removal by any caller that goes through this override, so the channel methods do not
    // use a node that has left the tree.
    if (child && child == channelNode_)
        channelNode_ = nullptr;
    return PDeviceNode::removeChild(child);
}

void registerDeviceClasses() { registerClass<PDevice>(PDeviceNode::classRecord(), &createDefaultInstance<PDevice>); }

} // namespace lumetra
