/*
 * Prepares a studio whose connection records name devices it does not have, and captures the
 * dialog that lists them. The constructor clears the shared settings, port identifiers, cached
 * maximum and global studio first, so that the picture does not depend on what ran before. The
 * destructor undoes the connections before the studio and the ports go.
 */
#include "devices/ui/tests/PendingConnectionsScene.h"

#include <cstring>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/ui/PPendingConnections.h"
#include "devices/ui/PPortValue.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/tests/SmallDialogScene.h"

namespace lumetra::testing {

namespace {

class Interface : public PDevice {
public:
    Interface() : PDevice("Rack")
    {
        for (const char* name : {"Port A", "Port B"})
            addInput(new PMidiInput(this, name), true);
    }
    CmObject* clone() const override { return nullptr; }
    // Answers to the name "PMidiInterface" without being derived from such a class.
    bool isA(const char* name) const override
    {
        return (name && std::strcmp(name, "PMidiInterface") == 0) || PDevice::isA(name);
    }
};

PortReference target(const char* device, const char* port)
{
    PortReference reference;
    reference.initDevicePort(device, port);
    return reference;
}

} // namespace

PendingConnectionsStudio::PendingConnectionsStudio()
{
    FDefaultPool::removeSection(PPendingConnectionsDef::kSection, 0);
    PPort::resetIdentifiers();
    PPortValue::clearMaxCache();
    PStudio::resetGlobal();
    studio_ = new PStudio();
    studio_->addDevice(new Interface(), 0);
    const struct {
        const char* track;
        const char* device;
        const char* port;
    } records[] = {{"Track 1", "Synth X", "In 1"}, {"Track 2", "Synth X", "In 1"}, {"Track 3", "Trommeln ä", "Kit"}};
    for (const auto& r : records) {
        // The ports belong to no device, so the scene keeps them in owned_ and releases them
        // itself.
        auto* port = new PMidiOutput(nullptr, r.track);
        owned_.push_back(port);
        studio_->addConnection(port, target(r.device, r.port));
    }
}

PendingConnectionsStudio::~PendingConnectionsStudio()
{
    for (PPort* port : owned_) {
        // Only the front record is looked at, which works because owned_ has the order in which
        // the records were added.
        while (studio_->getConnectionCount() > 0 && studio_->getConnection(0)->ownPort == port)
            studio_->removeConnection(port, studio_->getConnection(0)->target);
        port->disconnectAll();
    }
    studio_->clear();
    delete studio_;
    // Released after the studio is deleted, since its records point at these ports.
    for (PPort* port : owned_)
        port->release();
    FDefaultPool::removeSection(PPendingConnectionsDef::kSection, 0);
}

raster::PixelMap showPendingConnections(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen,
                                        PStudio* studio)
{
    return captureModalDialog(server, screen, [studio] { studio->showPendingConnections(); });
}

} // namespace lumetra::testing
