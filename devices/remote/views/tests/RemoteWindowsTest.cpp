// The generic remote's status and setup windows: the status window's switch and the one
// setup window, the studio's panel of the remote's name, the places both windows keep, and
// windows that go with their remote.
#include <gtest/gtest.h>

#include <string>

#include "devices/core/PStudio.h"
#include "devices/remote/PUniRemote.h"
#include "devices/remote/views/PUniRemoteContainerView.h"
#include "devices/remote/views/PUniRemoteWindows.h"
#include "devices/remote/views/tests/RemoteTableTest.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Adds the two windows' shared places and a few helpers to the table fixture. A test that sets a
// switch's value directly must call settle() before the windows follow; click() already runs the
// host itself.
class RemoteWindowsTest : public RemoteTableTest {
protected:
    // Both places are static and handed out by reference, so they outlast a test. Setting them to
    // 50, 50 here keeps a test that moves its windows from shifting the windows of the next one.
    RemoteWindowsTest()
    {
        PUniRemote::statusWindowLocation() = UPoint(50, 50);
        PUniRemote::setupWindowLocation() = UPoint(50, 50);
    }
    // Gives null when the remote makes no view or one of another type, so callers assert the
    // result first. The remote keeps the window it made, and a second request returns the same
    // one.
    PUniRemoteStatusWindow* openStatus(PUniRemote* of)
    {
        auto* status = dynamic_cast<PUniRemoteStatusWindow*>(of->createView(PUniRemote::kStatusWindowKind));
        if (status)
            status->show();
        run();
        return status;
    }
    // The value's change reaches its dependents as the program's loop delivers it.
    void settle()
    {
        // The flush has to come before run(), so that what the delivered change opens or closes is
        // also handled within this call.
        FDependencies::getTable().flushDeferred(nullptr);
        run();
    }
    bool hasPanel(const char* name) const
    {
        CmStr each;
        // An index that yields no name is passed over, and the search stops at the first equal
        // name.
        for (int32_t i = 0; i < studio->getPanelMakerCount(); ++i)
            if (studio->getPanelMakerName(i, each) && each.compare(CmStr(name)) == 0)
                return true;
        return false;
    }
};

TEST_F(RemoteWindowsTest, TheSwitchOpensTheOneSetupWindowAndItsCloseTurnsTheSwitchOff)
{
    PUniRemoteStatusWindow* status = openStatus(remote);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(remote->createView(PUniRemote::kStatusWindowKind), status) << "made once and kept";
    EXPECT_STREQ(status->getName().text(), "Generic Remote");
    // The corner at 50, 50 is the place the fixture's constructor set.
    EXPECT_EQ(status->getFrame(), URect(50, 50, 150, 80));
    ASSERT_NE(status->getBankMenu(), nullptr);
    EXPECT_EQ(status->getBankMenu()->getValue(), remote->getBankValue()) << "the menu is over the bank number";
    EXPECT_EQ(status->getSetupSwitch()->getValue(), 0) << "the switch starts off";
    EXPECT_EQ(PUniRemoteSetupWindow::getOpen(), nullptr);

    click(status->getSetupButton());
    PUniRemoteSetupWindow* setup = PUniRemoteSetupWindow::getOpen();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(remote->getSetupWindow(), setup);
    EXPECT_STREQ(setup->getName().text(), "Generic Remote Setup");
    ASSERT_NE(dynamic_cast<PUniRemoteContainerView*>(setup->getPanel()), nullptr);
    EXPECT_EQ(setup->getFrame().getWidth(), setup->getPanel()->getWidth()) << "the window takes the page's size";
    EXPECT_EQ(setup->getFrame().getHeight(), setup->getPanel()->getHeight());
    // The page follows the window's size both ways.
    const int32_t width = setup->getWidth(), height = setup->getHeight();
    // Width and height were taken before this call, so the page is measured against the old size
    // less 40 and 30.
    setup->setSize(UPoint(width - 40, height - 30));
    run();
    EXPECT_EQ(setup->getPanel()->getWidth(), width - 40);
    EXPECT_EQ(setup->getPanel()->getHeight(), height - 30);

    // On again while it is open: the same window comes to the front.
    status->getSetupSwitch()->changed(UValue::kHintChanged);
    // The switch was announced again with its value still on, which must neither close the window
    // nor make a second one.
    settle();
    EXPECT_EQ(PUniRemoteSetupWindow::getOpen(), setup);

    // Closed from the window's side, not by the switch. The static pointer, the remote's pointer
    // and the switch must then agree that nothing is open.
    setup->close();
    run();
    EXPECT_EQ(PUniRemoteSetupWindow::getOpen(), nullptr);
    EXPECT_EQ(remote->getSetupWindow(), nullptr);
    EXPECT_EQ(status->getSetupSwitch()->getValue(), 0) << "closing the setup window turns the switch off";

    // On and off by the switch.
    click(status->getSetupButton());
    ASSERT_NE(PUniRemoteSetupWindow::getOpen(), nullptr);
    click(status->getSetupButton());
    EXPECT_EQ(PUniRemoteSetupWindow::getOpen(), nullptr);
    EXPECT_EQ(remote->getSetupWindow(), nullptr);

    status->close();
    run();
    EXPECT_EQ(remote->getStatusWindow(), nullptr) << "the remote forgets its closed status window";
}

TEST_F(RemoteWindowsTest, ASecondRemotesSetupWindowClosesTheFirstOne)
{
    // This remote belongs to the test and not to the fixture, so the test has to release it
    // itself.
    auto* other = new PUniRemote("Other Remote");
    other->buildDefaultMap();
    PUniRemoteStatusWindow* first = openStatus(remote);
    PUniRemoteStatusWindow* second = openStatus(other);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Setting the value directly skips the button, so nothing opens until settle() delivers the
    // change.
    first->getSetupSwitch()->setValue(1);
    settle();
    PUniRemoteSetupWindow* firstSetup = PUniRemoteSetupWindow::getOpen();
    ASSERT_NE(firstSetup, nullptr);
    // Opening the second window closes the first, so from here on firstSetup serves as an address
    // to compare and must not be followed.
    second->getSetupSwitch()->setValue(1);
    settle();
    PUniRemoteSetupWindow* secondSetup = PUniRemoteSetupWindow::getOpen();
    ASSERT_NE(secondSetup, nullptr);
    EXPECT_NE(secondSetup, firstSetup);
    EXPECT_STREQ(secondSetup->getName().text(), "Other Remote Setup");
    // The first remote has to lose its pointer and its switch has to fall back to 0, just as if
    // its window had been closed by hand.
    EXPECT_EQ(remote->getSetupWindow(), nullptr);
    EXPECT_EQ(first->getSetupSwitch()->getValue(), 0);
    EXPECT_EQ(other->getSetupWindow(), secondSetup);
    // Released with both open: its windows go first, nothing is left pointing at it.
    other->release();
    // Both second and secondSetup are gone with their remote, which is why the last check asks the
    // static pointer instead.
    run();
    EXPECT_EQ(PUniRemoteSetupWindow::getOpen(), nullptr);
}

TEST_F(RemoteWindowsTest, MovedWindowsGiveTheirPlacesToTheSettings)
{
    PUniRemoteStatusWindow* status = openStatus(remote);
    ASSERT_NE(status, nullptr);
    status->setPosition(UPoint(300, 200));
    run();
    // The move alone updates the place in memory; saveSettings() below is what carries it to the
    // stored settings.
    EXPECT_EQ(PUniRemote::statusWindowLocation(), UPoint(300, 200));
    status->getSetupSwitch()->setValue(1);
    settle();
    PUniRemoteSetupWindow* setup = PUniRemoteSetupWindow::getOpen();
    ASSERT_NE(setup, nullptr);
    // The status window has already moved to 300, 200, so this shows that its place did not spill
    // over into the setup window's.
    EXPECT_EQ(setup->getPosition(), UPoint(50, 50));
    setup->setPosition(UPoint(120, 140));
    run();
    EXPECT_EQ(PUniRemote::setupWindowLocation(), UPoint(120, 140));
    EXPECT_EQ(PUniRemote::statusWindowLocation(), UPoint(300, 200)) << "each window its own place";
    remote->saveSettings();
    auto* stored = dynamic_cast<UPoint*>(
        FDefaultPool::getObject(PUniRemote::kSettingsSection, "Setup Window Location", "UPoint", 0));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, UPoint(120, 140));
    setup->close();
    run();
    // Opened again where it was left.
    status->getSetupSwitch()->setValue(1);
    settle();
    ASSERT_NE(PUniRemoteSetupWindow::getOpen(), nullptr);
    EXPECT_EQ(PUniRemoteSetupWindow::getOpen()->getPosition(), UPoint(120, 140));
}

TEST_F(RemoteWindowsTest, TheStudiosPanelOfTheRemotesNameIsItsStatusWindowWhileItIsActive)
{
    studio->addDevice(remote, 0);
    // The studio takes over the reference that came with the remote, and the fixture's destructor
    // releases one too, so a second is needed.
    remote->retain();
    ASSERT_TRUE(remote->activatePorts());
    ASSERT_TRUE(hasPanel("Generic Remote"));
    studio->togglePanelByName("Generic Remote");
    run();
    UWindow* status = remote->getStatusWindow();
    // This check also makes the static_cast below valid.
    ASSERT_NE(dynamic_cast<PUniRemoteStatusWindow*>(status), nullptr);
    EXPECT_TRUE(status->isShown());
    static_cast<PUniRemoteStatusWindow*>(status)->getSetupSwitch()->setValue(1);
    settle();
    ASSERT_NE(remote->getSetupWindow(), nullptr);
    // The menu's item again closes the panel.
    studio->togglePanelByName("Generic Remote");
    run();
    EXPECT_EQ(remote->getStatusWindow(), nullptr);
    EXPECT_NE(remote->getSetupWindow(), nullptr) << "the setup window outlives its status window";
    // Opens the status window again so that both windows are up when the remote is deactivated.
    studio->togglePanelByName("Generic Remote");
    run();
    ASSERT_NE(remote->getStatusWindow(), nullptr);
    // Deactivated, it closes both and takes its panel away.
    remote->deactivatePorts(false);
    run();
    EXPECT_EQ(remote->getStatusWindow(), nullptr);
    EXPECT_EQ(remote->getSetupWindow(), nullptr);
    EXPECT_EQ(PUniRemoteSetupWindow::getOpen(), nullptr);
    EXPECT_FALSE(hasPanel("Generic Remote"));
}

}} // namespace
} // namespace lumetra::testing
