/*
 * Feeds a MIDI interface's output sockets with due events while the device is activated.
 * Activation joins the transport and registers a timed callback, which comes back through onEvent;
 * that pass hands each open output socket the events due within the look-ahead, then parks the
 * callback if the queues turn out empty. The dispatch lock covers dispatch passes, stop and
 * changes of the port lists, and is taken before a socket's queue lock. Port nodes mirror the
 * ports: added after the port, removed before it. Names and hide flags move between the ports and
 * the settings section named after the device.
 */
#include "midi/io/PMidiInterface.h"

#include <cstring>
#include <mutex>
#include <string>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/io/PMidiInterfaceSetupView.h"
#include "midi/io/PMidiParameterNode.h"
#include "midi/io/PMidiSocket.h"
#include "transport/TGTransport.h"

namespace lumetra {

PMidiInterface::PMidiInterface() : PDevice() {}

PMidiInterface::PMidiInterface(const char* name) : PDevice(name) {}

PMidiInterface::~PMidiInterface()
{
    // joined_ holds only between activatePorts and deactivatePorts, so a device that was
    // deactivated first has nothing to undo here. Otherwise the transport would be left with a
    // callback and a client that point to a destroyed object.
    if (joined_) {
        gTransport().removeTimedCallback(dispatchCallback_.exchange(nullptr));
        gTransport().removeClient(this);
    }
}

bool PMidiInterface::activatePorts()
{
    // A repeated activation does not register a second client or callback; the steps below the
    // block run again.
    if (!joined_) {
        TGTransport& transport = gTransport();
        transport.addClient(this);
        // With the default look-ahead of 0.2 s the period is 0.05 s, so an event comes within
        // reach about four passes before it is due. The period is fixed here: a later setLookAhead
        // changes how far a pass reaches, but not the period until the next activation. The
        // release store pairs with the acquire load in getDispatchCallback.
        dispatchCallback_.store(transport.addTimedCallback(this, kDispatchCallbackId, lookAhead_ * 0.25, true, true),
                                std::memory_order_release);
        joined_ = true;
    }
    PDevice::activatePorts();
    applySettings();
    forEachParameterNode(true);
    return true;
}

bool PMidiInterface::deactivatePorts(bool flag)
{
    if (joined_) {
        TGTransport& transport = gTransport();
        // A socket reads the callback under its queue lock to make it due early: once
        // every queue lock has been through, no one still holds the old record.
        TTimedCallback* callback = dispatchCallback_.exchange(nullptr);
        {
            // Taking the dispatch lock waits for a running pass to end and keeps the input list
            // still for the walk. The block closes before the transport is called, so the lock is
            // not held during the removal.
            std::lock_guard<FLock> hold(dispatchLock_);
            for (int32_t i = 0; i < getNumInputs(); ++i)
                if (auto* socket = dynamic_cast<PMidiOutSocket*>(getInput(i)))
                    std::lock_guard<FLock> drain(socket->getQueueLock());
        }
        transport.removeTimedCallback(callback);
        transport.removeClient(this);
        joined_ = false;
    }
    forEachParameterNode(false);
    return PDevice::deactivatePorts(flag);
}

void PMidiInterface::forEachParameterNode(bool activate)
{
    for (int32_t i = 0; i < getChildCount(); ++i)
        if (auto* node = dynamic_cast<PMidiParameterNode*>(getChild(i)); node && node->isA("PMidiParameterNode"))
            activate ? node->activate() : node->deactivate();
}

bool PMidiInterface::addPortNode(PPort* port)
{
    // The new node's first reference passes to the tree when addChild succeeds and is released
    // here when it fails. removePortNode does the reverse: removeChild hands the reference back
    // and it is released there.
    auto* node = new PMidiPortNode(port);
    if (addChild(node))
        return true;
    node->release();
    return false;
}

bool PMidiInterface::removePortNode(PPort* port)
{
    // Channel -1 asks for the port's own node, not one of its channel nodes.
    PDeviceNode* node = findPortNode(port, -1);
    if (!node || !removeChild(node))
        return false;
    node->release();
    return true;
}

bool PMidiInterface::addInput(PPort* port, bool registerPort)
{
    std::lock_guard<FLock> hold(dispatchLock_);
    const bool added = PDevice::addInput(port, registerPort);
    if (added)
        addPortNode(port);
    return added;
}

bool PMidiInterface::addOutput(PPort* port, bool registerPort)
{
    std::lock_guard<FLock> hold(dispatchLock_);
    const bool added = PDevice::addOutput(port, registerPort);
    if (added)
        addPortNode(port);
    return added;
}

bool PMidiInterface::removeInput(PPort* port)
{
    std::lock_guard<FLock> hold(dispatchLock_);
    if (!port || !removePortNode(port))
        return false;
    return PDevice::removeInput(port);
}

bool PMidiInterface::removeOutput(PPort* port)
{
    std::lock_guard<FLock> hold(dispatchLock_);
    if (!port || !removePortNode(port))
        return false;
    return PDevice::removeOutput(port);
}

PDeviceNode* PMidiInterface::findPortNode(const PPort* port, int32_t channel) const
{
    if (!port)
        return nullptr;
    // The port's own node first: two ports may show the same name (two endpoints of one
    // name), and taking the other's node would leave this one's behind.
    PMidiPortNode* found = nullptr;
    for (int32_t i = 0; i < getChildCount() && !found; ++i)
        if (auto* node = dynamic_cast<PMidiPortNode*>(getChild(i)); node && node->getPort() == port)
            found = node;
    // Fallback for a port object that no node holds: a node matches by display name, owner and
    // direction together. The direction keeps an input and an output of the same name apart.
    for (int32_t i = 0; i < getChildCount() && !found; ++i) {
        auto* node = dynamic_cast<PMidiPortNode*>(getChild(i));
        const PPort* own = node ? node->getPort() : nullptr;
        if (own && std::strcmp(own->getPortName().text(), port->getPortName().text()) == 0 &&
            own->getOwner() == port->getOwner() && own->isInput() == port->isInput())
            found = node;
    }
    if (!found || channel < 0 || channel > 15)
        return found;
    for (int32_t c = 0; c < found->getChildCount(); ++c)
        if (auto* channelNode = dynamic_cast<PMidiChannelNode*>(found->getChild(c));
            channelNode && channelNode->getChannel() == channel)
            return channelNode;
    // A valid channel without a channel node gives null, not the port node, so the caller can tell
    // the two cases apart.
    return nullptr;
}

UView* PMidiInterface::createView(int32_t kind)
{
    return kind == kSetupViewKind ? new PMidiInterfaceSetupView(this) : nullptr;
}

bool PMidiInterface::handleMessage(FMessage* message)
{
    if (message && (message->is("ConnectMidiThru") || message->is("DisconnectMidiThru"))) {
        CmObject* input = message->getObject("Input");
        CmObject* output = message->getObject("Output");
        // The names are seen from the devices: "Input" is an input port of the destination, which
        // is an output socket here. The class checks must come before the static casts below,
        // which check nothing themselves.
        if (!input || !output || !input->isA("PMidiOutSocket") || !output->isA("PMidiInSocket"))
            return false;
        auto* destination = static_cast<PMidiOutSocket*>(input);
        auto* source = static_cast<PMidiInSocket*>(output);
        const int32_t from = message->getInt("SourceChannel");
        const int32_t to = message->getInt("DestinationChannel");
        return message->is("ConnectMidiThru") ? source->connectThru(destination, from, to)
                                              : source->disconnectThru(destination, from, to);
    }
    return PDevice::handleMessage(message);
}

bool PMidiInterface::stop()
{
    // Under the lock, a dispatch pass on the timer thread cannot send events between one socket's
    // note-offs and the next's.
    std::lock_guard<FLock> hold(dispatchLock_);
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (auto* socket = dynamic_cast<PMidiOutSocket*>(getInput(i)))
            socket->flushNoteOffs();
    return true;
}

namespace {
// Keys are built from the port's identifier, not from its display name, so a setting is still
// found after the user renames the port.
std::string keyFor(const char* prefix, const PPort* port) { return std::string(prefix) + port->getName().text(); }
} // namespace

void PMidiInterface::applySettings()
{
    const char* section = getName().text();
    auto apply = [&](PPort* port, const char* namePrefix, const char* flagsPrefix) {
        if (!port)
            return;
        if (const char* name = FDefaultPool::getString(section, keyFor(namePrefix, port).c_str()))
            port->setPortName(name);
        // Only bit 0 of the stored value counts: 1 sets kUnlisted, 0 clears it, and the port's
        // other flags stay. A missing entry leaves the port as it is.
        int32_t flags = 0;
        if (FDefaultPool::lookupInt(section, keyFor(flagsPrefix, port).c_str(), flags))
            port->setFlags((flags & 1) ? (port->getFlags() | PPort::kUnlisted) : (port->getFlags() & ~PPort::kUnlisted));
    };
    for (int32_t i = 0; i < getNumInputs(); ++i)
        apply(getInput(i), "In ", "In Flags ");
    for (int32_t i = 0; i < getNumOutputs(); ++i)
        apply(getOutput(i), "Out ", "Out Flags ");
}

void PMidiInterface::saveSettings()
{
    const char* section = getName().text();
    if (!FDefaultPool::getSection(section, 0, true))
        return;
    auto save = [&](PPort* port, const char* namePrefix, const char* flagsPrefix) {
        if (!port)
            return;
        FDefaultPool::setString(section, keyFor(namePrefix, port).c_str(), port->getPortName().text());
        FDefaultPool::setInt(section, keyFor(flagsPrefix, port).c_str(), (port->getFlags() & PPort::kUnlisted) ? 1 : 0);
    };
    for (int32_t i = 0; i < getNumInputs(); ++i)
        save(getInput(i), "In ", "In Flags ");
    for (int32_t i = 0; i < getNumOutputs(); ++i)
        save(getOutput(i), "Out ", "Out Flags ");
}

void PMidiInterface::onEvent(int32_t id, double now)
{
    if (id != kDispatchCallbackId || state.load(std::memory_order_acquire) == TTransport::kDrivenFromOutside)
        return;
    std::lock_guard<FLock> hold(dispatchLock_);
    // At now = 10.0 with a look-ahead of 0.2, everything due up to 10.2 is handed over.
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (auto* socket = dynamic_cast<PMidiOutSocket*>(getInput(i)); socket && socket->isOpen())
            socket->dispatchUntil(now + lookAhead_);
    // Nothing left to send: while the transport is stopped the dispatch rests until an event
    // is queued (PMidiOutSocket::insert wakes it). Parked first, then each queue looked at
    // under its lock, so that an event queued meanwhile is either seen here or wakes it.
    TTimedCallback* callback = getDispatchCallback();
    // The callback is null once deactivatePorts has taken it. If parking is refused the callback
    // keeps running, so the queues need no second look.
    if (!callback || !gTransport().parkTimedCallback(callback))
        return;
    for (int32_t i = 0; i < getNumInputs(); ++i) {
        auto* socket = dynamic_cast<PMidiOutSocket*>(getInput(i));
        if (!socket)
            continue;
        std::lock_guard<FLock> queue(socket->getQueueLock());
        // An event due beyond the look-ahead was not sent by this pass but still counts here, so
        // the callback goes on ticking until it is. One such queue is enough to decide.
        if (socket->getQueuedCount() > 0) {
            gTransport().unparkTimedCallback(callback);
            return;
        }
    }
}

void registerMidiInterfaceClasses()
{
    // Made by its platform subclass only, never by name.
    registerClass<PMidiInterface>(PDevice::classRecord(), nullptr);
}

} // namespace lumetra
