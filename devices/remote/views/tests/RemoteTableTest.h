#pragma once
// What the remote tables' tests share: a studio with a generic remote on its default map,
// a window, and real clicks on buttons and in cells whose menus the table pops up.
#include <gtest/gtest.h>

#include <functional>

#include "devices/core/PStudio.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/views/tests/MenuItemHeight.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {

class RemoteTableTest : public WindowTest {
protected:
    RemoteTableTest()
    {
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        dialogs::setBackend(&files);
        dialogs::setAlertBackend(&alerts);
        studio = new PStudio();
        remote = new PUniRemote(PUniRemote::kDeviceClass);
        remote->buildDefaultMap();
        window = open<UDocWindow>(URect(40, 60, 600, 400), "remote");
    }
    ~RemoteTableTest() override
    {
        window->close();
        if (remote)
            remote->release();
        studio->deactivate();
        studio->clear();
        delete studio;
        dialogs::setBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        UScheme::resetSchemes();
    }
    void click(UControl* button)
    {
        const URect frame = button->getFrame();
        UPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        button->getParent()->localToGlobal(centre);
        host.click(raster::pt(centre.x, centre.y));
        run();
    }
    using MenuMaker = std::function<UMenu*()>;
    int32_t menuItemHeight(const MenuMaker& make) { return testing::menuItemHeight(host, make()); }
    // Presses on the cell, lets go over the menu's entry (-1: beside the menu), and lets the
    // table take the press as the program's loop hands it on.
    void chooseInTableCell(UMatrixView* table, const MenuMaker& make, int32_t column, int32_t row, int32_t entry)
    {
        UMatrixClient* client = table->getMatrixClient();
        URect cell;
        ASSERT_TRUE(client->getCellRect(column, row, cell));
        UPoint corner(cell.left, cell.top);
        client->localToGlobal(corner);
        const raster::Point to = entry < 0 ? raster::pt(corner.x + 300, corner.y + 200)
                                           : raster::pt(corner.x + 20, corner.y + entry * menuItemHeight(make) + 4);
        host.press(raster::pt(corner.x + 2, corner.y + 2)).moveTo(to, 100).hold(50).release();
        ui::EventRecord down;
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        client->onMouseDown(UPoint(cell.left + 2, cell.top + 2));
        run();
    }

    dialogs::ScriptedDialogs files;
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
    PUniRemote* remote = nullptr;
    UDocWindow* window = nullptr;
};

} // namespace lumetra::testing
