/*
 * Builds a shown transport panel in a constructor and dismantles it in the destructor, so a
 * benchmark only has to hold one object. The manual clock is installed and the global transport
 * and settings are reset first; the host, the controller, the device and last the window, which
 * takes the device, follow. Teardown closes the window while the controller can still run, then
 * undoes the rest and resets the same globals for the next panel.
 */
#pragma once
// The transport panel over a skin of the benchmark's own: the device activated on a manual
// clock, the panel shown with the chosen sections on the headless window server, and all
// of it taken down after.

#include <memory>

#include "bench/ui/BenchFolders.h"
#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "devices/transport/window/TransportWindowRegistration.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/ui/UiTestHost.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"

namespace lumetra::bench {

struct TransportPanel {
    TManualClock clock;
    std::unique_ptr<ui::UiTestHost> host;
    std::unique_ptr<UController> controller;
    TransportDevice* device = nullptr;
    TransportWindow* window = nullptr;

    TransportPanel(const char* skin, int32_t parts)
    {
        // The comma expression makes the registration run once per process, however many panels
        // are built.
        static bool registered = (registerDevicesTransportWindow(), true);
        (void)registered;
        isolateFolders();
        TMonotonicClock::install(&clock);
        clock.setSeconds(10.0);
        FDefaultPool::resetForTesting();
        TGTransport::resetForTesting();
        host = std::make_unique<ui::UiTestHost>();
        controller = std::make_unique<UController>();
        UIWizard::instance().addDescriptionText(skin);
        device = new TransportDevice;
        device->activatePorts();
        window = new TransportWindow(device);
        window->setVisibleParts(parts);
        window->show();
        for (int i = 0; i < 10; ++i)
            controller->runOnce();
    }
    ~TransportPanel()
    {
        window->close();
        // These passes follow the close while the device and the host still exist.
        for (int i = 0; i < 4; ++i)
            controller->runOnce();
        device->deactivatePorts(false);
        device->release();
        // The controller goes before the host, the reverse of their creation.
        controller.reset();
        host.reset();
        UIWizard::resetForTests();
        TGTransport::resetForTesting();
        FDefaultPool::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    // A copy would close the same window and release the same device twice, and the installed
    // clock is this object's own member.
    TransportPanel(const TransportPanel&) = delete;
    TransportPanel& operator=(const TransportPanel&) = delete;
};

} // namespace lumetra::bench
