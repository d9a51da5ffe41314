#include "midi/io/PMidiInterface.h"

#include <mutex>
#include <string>

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "midi/io/PMidiSocket.h"
#include "transport/TGTransport.h"

namespace lumetra {

PMidiInterface::PMidiInterface() : PDevice() {}

PMidiInterface::PMidiInterface(const char* name) : PDevice(name) {}

PMidiInterface::~PMidiInterface()
{
    if (joined_) {
        gTransport().removeTimedCallback(dispatchCallback_);
        gTransport().removeClient(this);
    }
}

bool PMidiInterface::activatePorts()
{
    if (!joined_) {
        TGTransport& transport = gTransport();
        transport.addClient(this);
        dispatchCallback_ = transport.addTimedCallback(this, kDispatchCallbackId, lookAhead_ * 0.25, true, true);
        joined_ = true;
    }
    PDevice::activatePorts();
    applySettings();
    return true;
}

bool PMidiInterface::deactivatePorts(bool flag)
{
    if (joined_) {
        TGTransport& transport = gTransport();
        transport.removeTimedCallback(dispatchCallback_);
        dispatchCallback_ = nullptr;
        transport.removeClient(this);
        joined_ = false;
    }
    return PDevice::deactivatePorts(flag);
}

bool PMidiInterface::addInput(PPort* port, bool registerPort)
{
    std::lock_guard<FLock> hold(lock_);
    return PDevice::addInput(port, registerPort);
}

bool PMidiInterface::removeInput(PPort* port)
{
    std::lock_guard<FLock> hold(lock_);
    return PDevice::removeInput(port);
}

bool PMidiInterface::addOutput(PPort* port, bool registerPort)
{
    std::lock_guard<FLock> hold(lock_);
    return PDevice::addOutput(port, registerPort);
}

bool PMidiInterface::removeOutput(PPort* port)
{
    std::lock_guard<FLock> hold(lock_);
    return PDevice::removeOutput(port);
}

namespace {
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
    std::lock_guard<FLock> hold(lock_);
    for (int32_t i = 0; i < getNumInputs(); ++i)
        if (auto* socket = dynamic_cast<PMidiOutSocket*>(getInput(i)); socket && socket->isOpen())
            socket->dispatchUntil(now + lookAhead_);
}

void registerMidiInterfaceClasses()
{
    // Made by its platform subclass only, never by name.
    registerClass<PMidiInterface>(PDevice::classRecord(), nullptr);
}

} // namespace lumetra
