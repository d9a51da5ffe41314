// The "Device Setup" dialog on the headless window server: the listed devices and the
// remembered row, the shown device's page (Apply, OK and Cancel), growth, removing and
// adding devices of the registered classes, the resets, and what closing stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/core/tests/DeviceTestSupport.h"
#include "devices/ui/PStudioSetupDialog.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/dialogs/Alerts.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMultiPane.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A page that counts the "Apply" it is sent.
class CountingPage : public UView {
public:
    // The counter belongs to the device that made the page, so the count can still be read after
    // the dialog has dropped the page.
    CountingPage(int32_t w, int32_t h, int32_t* applied) : UView(URect(0, 0, w, h), nullptr), applied_(applied) {}
    // Returning true marks "Apply" as handled here; other messages take the normal way through
    // UView.
    bool handleMessage(FMessage* message) override
    {
        if (message->is("Apply")) {
            ++*applied_;
            return true;
        }
        return UView::handleMessage(message);
    }

private:
    int32_t* applied_;
};

// A device with a setup page of a chosen size, which notes whether windows could close
// while it was reset.
class PagedDevice : public test::TestDevice {
public:
    // A width of 0 asks for a device without a setup page, which is what add() passes by default.
    PagedDevice(const char* name, int32_t w, int32_t h) : TestDevice(name), w_(w), h_(h) {}
    UView* createView(int32_t kind) override
    {
        // Kind 101 is the setup page. Any other kind, or a device made with width 0, gives
        // nullptr, and the dialog must then show an empty Setup page.
        if (kind != 101 || w_ <= 0)
            return nullptr;
        return new CountingPage(w_, h_, &applied);
    }
    bool reset(bool flag) override
    {
        // Noted before the base class resets, so the entry holds the state at the moment the
        // dialog calls in, and a missing entry means the device was not reset at all.
        resetsWithClosing.push_back(UWindow::canCloseDuringModal());
        return TestDevice::reset(flag);
    }
    int32_t applied = 0;
    // One entry per reset, in call order: {true, true} stands for two resets, both with closing
    // allowed.
    std::vector<bool> resetsWithClosing;

private:
    int32_t w_, h_;
};

// Three factories for the component registry: a device without a page, one with a page of 100 by
// 80, and an object that is no device, for the case where adding has to turn it away.
CmObject* makeSingle(CmObject*) { return new PagedDevice("Single Remote", 0, 0); }
CmObject* makeFake(CmObject*) { return new PagedDevice("Fake Device", 100, 80); }
CmObject* makeNothing(CmObject*) { return new CmString("not a device"); }

// One call stands for one click. The value goes back to 0 afterwards, so that pressing the same
// button again is a fresh change to 1. The assertion leaves only this helper on a null control;
// the calling test runs on.
void press(UControl* control)
{
    ASSERT_NE(control, nullptr);
    control->getValue()->changeValue(1);
    control->getValue()->setValue(0);
}

// Copies the row texts into plain strings in row order, so a test compares the whole list at once
// and a failure prints all rows.
std::vector<std::string> rows(UStringList* list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->getCount(); ++i)
        out.push_back(list->getItem(i).text());
    return out;
}

class StudioSetupDialogTest : public WindowTest {
protected:
    // The scheme has to be in place before a dialog is built, because margins are read from it.
    // All three slots share one scheme, and the fixture gives up its own reference once they are
    // set.
    StudioSetupDialogTest()
    {
        auto* scheme = new UScheme();
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        FComponentManager::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        // The remembered row is static and outlives each dialog. Without this line a row chosen in
        // one test would decide the first selection of the next.
        PStudioSetupDialog::setRememberedRow(0);
        studio = new PStudio();
    }
    ~StudioSetupDialogTest() override
    {
        studio->clear();
        delete studio;
        // The backend points at a member of this fixture, so it is taken out before that member is
        // destroyed.
        dialogs::setAlertBackend(nullptr);
        FComponentManager::resetForTesting();
        // A closing dialog stores the setup in this section; it is removed so that one test's
        // devices do not reach the next.
        FDefaultPool::removeSection("Studio", 0);
        UScheme::resetSchemes();
    }
    // The tests never release the device themselves. The returned pointer is for looking at it,
    // and only as long as the studio still holds it.
    PagedDevice* add(const char* name, int32_t w = 0, int32_t h = 0, uint32_t flags = 0)
    {
        auto* device = new PagedDevice(name, w, h);
        studio->addDevice(device, flags);
        return device;
    }
    // A device's page exactly as large as the holder of the fresh dialog allows.
    void holderFit(int32_t& w, int32_t& h)
    {
        // The test calls this while the studio is empty, so no page has grown the probe. The fit
        // is the holder less one margin on each side: a holder 300 wide with a margin of 4 would
        // give 292.
        auto* probe = new PStudioSetupDialog(studio);
        const int32_t m = UScheme::getCurrentScheme()->getMetric(SchemeMetric::kMargin);
        w = probe->getPageHolder()->getWidth() - 2 * m;
        h = probe->getPageHolder()->getHeight() - 2 * m;
        probe->release();
    }

    // Answers are queued with answer() before the step that raises an alert; records() then tells
    // which alerts were shown.
    dialogs::ScriptedAlerts alerts;
    PStudio* studio = nullptr;
};

TEST_F(StudioSetupDialogTest, ListsEveryDeviceButTheUnlistedAndStartsWithApplyDisabled)
{
    add("Alpha");
    add("Drum Map", 0, 0, PDeviceDescription::kNotListed);
    add("Ärger Synth");
    add("Map Panel", 0, 0, PDeviceDescription::kNotListed | PDeviceDescription::kNotSaved);
    auto* dialog = new PStudioSetupDialog(studio);
    EXPECT_EQ(rows(dialog->getDeviceList()), (std::vector<std::string>{"Alpha", "Ärger Synth"}));
    // (50, 50, 560, 400), centred by the window server.
    EXPECT_EQ(dialog->getWidth(), 510);
    // The rectangle holds edges, not sizes: 560 - 50 gives the width 510 and 400 - 50 the height
    // 350. The growth test counts from these two numbers.
    EXPECT_EQ(dialog->getHeight(), 350);
    EXPECT_FALSE(dialog->getApplyButton()->isEnabled());
    EXPECT_EQ(dialog->getClassIndex(), -1) << "no registered classes";
    EXPECT_EQ(dialog->getShownDevice(), studio->findDeviceByName("Alpha"));
    EXPECT_STREQ(dialog->getDeviceHelpTopic().text(), "studio setup/PDevice");
    EXPECT_EQ(dialog->getPanes()->getPaneCount(), 2);
    EXPECT_STREQ(dialog->getPanes()->getPane(0)->getName().text(), "Setup");
    EXPECT_STREQ(dialog->getPanes()->getPane(1)->getName().text(), "Add/Remove");
    // The tags of every control.
    EXPECT_EQ(dialog->getResetAllButton()->getTag(), 1000);
    EXPECT_EQ(dialog->getApplyButton()->getTag(), 1001);
    EXPECT_EQ(dialog->getResetButton()->getTag(), 1002);
    EXPECT_EQ(dialog->getAddButton()->getTag(), 1003);
    EXPECT_EQ(dialog->getRemoveButton()->getTag(), 1004);
    EXPECT_EQ(dialog->getDeviceList()->getSelectionValue()->getTag(), 1005);
    EXPECT_EQ(dialog->getClassList()->getSelectionValue()->getTag(), 1006);
    EXPECT_LE(dialog->getDeviceList()->getFrame().right, PStudioSetupDialog::kListRight);
    // Reset All sits left of Cancel, inside the dialog.
    EXPECT_GE(dialog->getResetAllButton()->getFrame().left, 0);
    dialog->release();
}

TEST_F(StudioSetupDialogTest, TheRememberedRowIsClampedToTheListedRows)
{
    struct Case {
        int32_t remembered;
        int32_t listed;
        int32_t selected;
    };
    // An unlisted device at the end makes the studio's count one more than the rows.
    const Case cases[] = {{1, 3, 1}, {2, 3, 2}, {3, 3, 2}, {9, 3, 2}, {0, 1, 0}, {1, 1, 0}, {0, 0, -1}, {2, 0, -1}};
    // The case {3, 3, 2} is the telling one: the rows are 0 to 2, but with the hidden device the
    // studio counts 4, so clamping by the studio's count would leave 3, a row that does not exist.
    // With no rows the selection is -1.
    for (const Case& c : cases) {
        studio->clear();
        for (int32_t i = 0; i < c.listed; ++i)
            add(("Device " + std::to_string(i)).c_str());
        add("Hidden", 0, 0, PDeviceDescription::kNotListed);
        // Set before the dialog is made, since the constructor already picks the row and shows its
        // device.
        PStudioSetupDialog::setRememberedRow(c.remembered);
        auto* dialog = new PStudioSetupDialog(studio);
        SCOPED_TRACE("remembered " + std::to_string(c.remembered) + " of " + std::to_string(c.listed));
        EXPECT_EQ(dialog->getDeviceList()->getSelection(), c.selected);
        if (c.selected >= 0)
            EXPECT_STREQ(dialog->getShownDevice()->getName().text(), dialog->getDeviceList()->getItem(c.selected).text());
        else
            EXPECT_EQ(dialog->getShownDevice(), nullptr);
        dialog->release();
    }
}

TEST_F(StudioSetupDialogTest, ChoosingARowIsRememberedForTheNextDialog)
{
    add("Alpha");
    add("Beta");
    add("Gamma");
    auto* dialog = new PStudioSetupDialog(studio);
    // Selecting a row does two things at once: it shows the device and updates the static
    // remembered row.
    dialog->getDeviceList()->selectRow(2);
    EXPECT_STREQ(dialog->getShownDevice()->getName().text(), "Gamma");
    dialog->release();
    EXPECT_EQ(PStudioSetupDialog::getRememberedRow(), 2);
    // Removed meanwhile: the last row that exists.
    studio->removeDevice(studio->findDeviceByName("Gamma"));
    // Row 2 is remembered, but only rows 0 and 1 are left, so the new dialog falls back to 1.
    dialog = new PStudioSetupDialog(studio);
    EXPECT_EQ(dialog->getDeviceList()->getSelection(), 1);
    EXPECT_STREQ(dialog->getShownDevice()->getName().text(), "Beta");
    dialog->release();
}

TEST_F(StudioSetupDialogTest, ANextProgramsSetupOpensOnItsFirstRowWhateverTheLastOneChose)
{
    add("Alpha");
    add("Beta");
    add("Gamma");
    auto* dialog = new PStudioSetupDialog(studio);
    dialog->getDeviceList()->selectRow(2);
    dialog->release();
    ASSERT_EQ(PStudioSetupDialog::getRememberedRow(), 2);
    // Starting a program has to bring the remembered row back to 0. Row 2 still exists at this
    // point, so clamping cannot be what leads to row 0 below.
    ASSERT_TRUE(FInitializer::startProgram());
    dialog = new PStudioSetupDialog(studio);
    EXPECT_EQ(dialog->getDeviceList()->getSelection(), 0);
    EXPECT_STREQ(dialog->getShownDevice()->getName().text(), "Alpha");
    dialog->release();
    FTerminator::endProgram();
}

TEST_F(StudioSetupDialogTest, APageChangeEnablesApplyWhichSendsApplyOnce)
{
    PagedDevice* alpha = add("Alpha", 100, 60);
    auto* dialog = new PStudioSetupDialog(studio);
    ASSERT_NE(dialog->getPage(), nullptr);
    EXPECT_EQ(dialog->getPage()->getParent(), dialog->getPageHolder());
    // Stands for the user editing something on the page; the dialog takes it as an unapplied
    // change.
    dialog->getPage()->changed(1);
    EXPECT_TRUE(dialog->getApplyButton()->isEnabled());
    EXPECT_TRUE(dialog->isModified());
    press(dialog->getApplyButton());
    EXPECT_EQ(alpha->applied, 1);
    EXPECT_FALSE(dialog->getApplyButton()->isEnabled());
    EXPECT_FALSE(dialog->isModified());
    // OK with nothing left to apply sends nothing more.
    press(dialog->getDefaultButton());
    // OK goes by the modified state, which Apply has cleared, so the count stays at 1.
    EXPECT_EQ(alpha->applied, 1);
    dialog->release();
}

TEST_F(StudioSetupDialogTest, OkAppliesAnUnappliedChangeAndCancelDoesNot)
{
    PagedDevice* alpha = add("Alpha", 100, 60);
    for (const bool ok : {true, false}) {
        alpha->applied = 0;
        auto* dialog = new PStudioSetupDialog(studio);
        dialog->getPage()->changed(1);
        // The key is queued before runModal, which does not return until the dialog closes.
        host.hold(100).key(ok ? ui::kKeyReturn : ui::kKeyEscape);
        // The result is true for OK and for Cancel alike, so only the page's counter tells the two
        // apart.
        EXPECT_TRUE(dialog->runModal());
        EXPECT_EQ(alpha->applied, ok ? 1 : 0) << (ok ? "OK" : "Cancel");
        dialog->release();
    }
}

TEST_F(StudioSetupDialogTest, ShowingAnotherDeviceDropsThePageAndItsChange)
{
    add("Alpha", 100, 60);
    add("Beta");
    auto* dialog = new PStudioSetupDialog(studio);
    dialog->getPage()->changed(1);
    dialog->getDeviceList()->selectRow(1);
    EXPECT_EQ(dialog->getPage(), nullptr) << "a device without a page shows an empty Setup page";
    EXPECT_FALSE(dialog->getApplyButton()->isEnabled());
    // Looks at the holder itself, as a page left behind as its child would not show up in
    // getPage().
    EXPECT_EQ(dialog->getPageHolder()->getChildCount(), 0);
    dialog->release();
}

TEST_F(StudioSetupDialogTest, ALargerPageGrowsTheDialogExactlyAndASmallerOneNeverShrinksIt)
{
    int32_t fw = 0, fh = 0;
    // Measured before any device is added; the cases below are offsets from this size.
    holderFit(fw, fh);
    struct Case {
        int32_t dw, dh;
        int32_t growW, growH;
    };
    // At the holder's size, one below and one above, each way.
    const Case cases[] = {{0, 0, 0, 0}, {-1, -1, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {40, -5, 40, 0}, {7, 9, 7, 9}};
    // Width and height grow independently: {40, -5} asks for 40 more and 5 less than fits, so the
    // dialog becomes 550 wide and stays 350 high.
    for (const Case& c : cases) {
        studio->clear();
        add("Big", fw + c.dw, fh + c.dh);
        auto* dialog = new PStudioSetupDialog(studio);
        SCOPED_TRACE(std::to_string(c.dw) + "," + std::to_string(c.dh));
        EXPECT_EQ(dialog->getWidth(), 510 + c.growW);
        EXPECT_EQ(dialog->getHeight(), 350 + c.growH);
        // The holder now takes the page with a margin all round.
        const int32_t m = UScheme::getCurrentScheme()->getMetric(SchemeMetric::kMargin);
        // At least, not exactly: for a page one smaller than the fit the holder keeps its size and
        // has room to spare.
        EXPECT_GE(dialog->getPageHolder()->getWidth(), fw + c.dw + 2 * m);
        EXPECT_GE(dialog->getPageHolder()->getHeight(), fh + c.dh + 2 * m);
        // Both pages grew, the hidden one too.
        EXPECT_EQ(dialog->getPanes()->getPane(1)->getWidth(), dialog->getPanes()->getPane(0)->getWidth());
        EXPECT_EQ(dialog->getPanes()->getPane(1)->getHeight(), dialog->getPanes()->getPane(0)->getHeight());
        dialog->release();
    }
    studio->clear();
    add("Big", fw + 30, fh + 20);
    add("Small", 20, 20);
    auto* dialog = new PStudioSetupDialog(studio);
    // Taken while the big page is shown, so it already includes the growth of 30 by 20 that the
    // small page must not take back.
    const URect grown = dialog->getFrame();
    dialog->getDeviceList()->selectRow(1);
    EXPECT_EQ(dialog->getPage()->getFrame().getWidth(), 20);
    EXPECT_EQ(dialog->getFrame(), grown);
    // Negative amounts passed directly are ignored as well, not just those that follow from a
    // smaller page.
    dialog->grow(-10, -10);
    EXPECT_EQ(dialog->getFrame(), grown);
    dialog->release();
}

TEST_F(StudioSetupDialogTest, RemovingTheShownDeviceAndSeveralSelectedOnes)
{
    add("Alpha", 60, 40);
    add("Beta", 60, 40);
    add("Gamma");
    add("Fixed", 0, 0, PDeviceDescription::kFixed);
    auto* dialog = new PStudioSetupDialog(studio);
    ASSERT_STREQ(dialog->getShownDevice()->getName().text(), "Alpha");
    press(dialog->getRemoveButton());
    EXPECT_EQ(studio->findDeviceByName("Alpha"), nullptr);
    // Beta has a page too, so nullptr shows that the dialog does not open the next device in place
    // of the removed one.
    EXPECT_EQ(dialog->getPage(), nullptr);
    EXPECT_EQ(rows(dialog->getDeviceList()), (std::vector<std::string>{"Beta", "Gamma", "Fixed"}));

    // Several rows, a fixed device among them: it refuses with its own alert and stays.
    alerts.answer(1);
    // The rows are now Beta 0, Gamma 1 and Fixed 2. Row 0 is selected last on purpose, so that the
    // shown device is one of those about to be removed.
    dialog->getDeviceList()->deselectAll();
    dialog->getDeviceList()->selectRow(1);
    dialog->getDeviceList()->selectRow(2);
    dialog->getDeviceList()->selectRow(0);
    // Confirms that selectRow adds to the selection; if it replaced it, the press below would try
    // a single row only.
    ASSERT_TRUE(dialog->getDeviceList()->isRowSelected(1));
    press(dialog->getRemoveButton());
    EXPECT_EQ(studio->findDeviceByName("Beta"), nullptr);
    EXPECT_EQ(studio->findDeviceByName("Gamma"), nullptr);
    EXPECT_NE(studio->findDeviceByName("Fixed"), nullptr);
    EXPECT_EQ(rows(dialog->getDeviceList()), (std::vector<std::string>{"Fixed"}));
    // One alert for three selected rows: only the fixed device raised it, and its refusal did not
    // stop the others from going.
    EXPECT_EQ(alerts.records().size(), 1u);
    // The last chosen row named a removed device: nothing is shown.
    EXPECT_EQ(dialog->getShownDevice(), nullptr);
    EXPECT_EQ(dialog->getPageHolder()->getChildCount(), 0);
    dialog->release();
}

TEST_F(StudioSetupDialogTest, AddingDevicesOfTheRegisteredClasses)
{
    // Registered before the dialog is built, so that its class list has these rows. The fixture
    // empties the registry again afterwards.
    FComponentManager::registerComponent("Device Class", "Fake Device", FComponent::kAnyNumber, &makeFake);
    FComponentManager::registerComponent("Device Class", "Not A Device", FComponent::kAnyNumber, &makeNothing);
    FComponentManager::registerComponent("Device Class", "Single Remote", FComponent::kOneInstance, &makeSingle);
    add("Alpha");
    auto* dialog = new PStudioSetupDialog(studio);
    EXPECT_EQ(rows(dialog->getClassList()),
              (std::vector<std::string>{"Fake Device", "Not A Device", "Single Remote"}));
    EXPECT_EQ(dialog->getClassIndex(), 0);

    press(dialog->getAddButton());
    // The name is already taken by the first one, so the second device becomes "Fake Device 2".
    press(dialog->getAddButton());
    EXPECT_EQ(rows(dialog->getDeviceList()), (std::vector<std::string>{"Alpha", "Fake Device", "Fake Device 2"}));
    // A device added by hand has none of the flags kFixed, kNotListed or kNotSaved.
    EXPECT_EQ(studio->getDeviceFlags(studio->findDeviceByName("Fake Device")), 0u);

    dialog->getClassList()->selectRow(1);
    EXPECT_EQ(dialog->getClassIndex(), 1);
    press(dialog->getAddButton());
    // Still Alpha and the two fake devices.
    EXPECT_EQ(studio->getDeviceCount(), 3) << "what is no device is not added";

    // One of a class with limit 1, then a second refused with the alert.
    dialog->getClassList()->selectRow(2);
    // The first one is accepted without an alert, so the single record checked below comes from
    // the second press.
    press(dialog->getAddButton());
    alerts.answer(1);
    press(dialog->getAddButton());
    EXPECT_EQ(rows(dialog->getDeviceList()),
              (std::vector<std::string>{"Alpha", "Fake Device", "Fake Device 2", "Single Remote"}));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "The Studio can only have one \"Single Remote\"!");
    dialog->release();
}

TEST_F(StudioSetupDialogTest, ResetAndResetAllLetWindowsCloseOnlyWhileTheyRun)
{
    PagedDevice* alpha = add("Alpha");
    PagedDevice* beta = add("Beta");
    studio->activate();
    auto* dialog = new PStudioSetupDialog(studio);
    // Reset reaches the shown device only; Beta's list has to stay empty until Reset All.
    press(dialog->getResetButton());
    EXPECT_EQ(alpha->resetsWithClosing, std::vector<bool>{true});
    EXPECT_TRUE(beta->resetsWithClosing.empty());
    press(dialog->getResetAllButton());
    EXPECT_EQ(alpha->resetsWithClosing, (std::vector<bool>{true, true}));
    EXPECT_EQ(beta->resetsWithClosing, std::vector<bool>{true});
    // The permission is a static switch of UWindow, so it must be off again after both resets or
    // it would apply to later modal dialogs too.
    EXPECT_FALSE(UWindow::canCloseDuringModal());
    dialog->release();
    studio->deactivate();
}

TEST_F(StudioSetupDialogTest, OneDialogAtATimeAndClosingSavesTheSetup)
{
    add("Alpha");
    // Starts from an empty section, so that finding "DeviceList" later proves that the closing
    // dialog stored it.
    FDefaultPool::removeSection("Studio", 0);
    UWindow* first = studio->createWindow(PStudio::kSetupWindowKind);
    ASSERT_NE(dynamic_cast<PStudioSetupDialog*>(first), nullptr);
    EXPECT_EQ(studio->createWindow(PStudio::kSetupWindowKind), nullptr);
    EXPECT_EQ(studio->createWindow(99), nullptr);
    // Kind 101 is a page kind that devices answer to; the studio itself makes no window for it.
    EXPECT_EQ(studio->createWindow(101), nullptr);
    // With a dialog already open this returns false at once instead of running a second modal
    // loop.
    EXPECT_FALSE(studio->openSetupDialog());
    EXPECT_EQ(studio->getDefaultObject("Studio", "DeviceList"), nullptr);
    // Releasing the window is what closes it here, and that alone stores the setup; OK was never
    // pressed.
    first->release();
    EXPECT_NE(studio->getDefaultObject("Studio", "DeviceList"), nullptr);
    // Closed: the studio makes one again, and runs it.
    host.hold(100).key(ui::kKeyEscape);
    EXPECT_TRUE(studio->openSetupDialog());
    // The pointer to the open dialog is cleared on closing; left set, it would block each later
    // attempt to open the setup.
    EXPECT_EQ(PStudioSetupDialog::getOpenDialog(), nullptr);
}

}} // namespace
} // namespace lumetra::testing
