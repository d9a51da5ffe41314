/*
 * Builds a window manager with named layouts and takes a picture of the organizer panel over it,
 * turning the controller by hand so that the panel can draw and later close.
 */
#include "ui/controls/tests/OrganizerScene.h"

#include "ui/controls/UWindowManagerPanel.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra::testing {

void addOrganizerLayouts()
{
    UWindowManager::destroyInstance();
    UWindowManager* manager = UWindowManager::getInstance();
    manager->enableLayouts();
    for (const char* name : kOrganizerLayouts) {
        manager->newLayout(false);
        manager->renameLayout(manager->getLayoutCount() - 1, name);
    }
    // Indices count from zero, as in the rename above, so 1 is "Mixing Desk" when the new manager
    // starts out empty.
    manager->setActiveLayout(manager->getLayout(1));
}

raster::PixelMap runOrganizerScene(ui::WindowServer& server, const std::function<raster::PixelMap()>& screen)
{
    UController* controller = UController::getController();
    auto* panel = new UWindowManagerPanel();
    panel->show();
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    server.flush();
    // Taken before close(), while the panel is still there to be located.
    raster::PixelMap shown = contentOf(screen(), panel);
    panel->close();
    for (int i = 0; i < 4; ++i)
        controller->runOnce();
    return shown;
}

} // namespace lumetra::testing
