// The multi-computer link as a user reaches it: Devices > Device Setup..., "ZOV Skarn",
// "Active" and "Self Test", with the virtual audio device's link output cabled back to its
// input; the page's station list counts the test packets that came back.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/LinkScenes.h"
#include "project/app/tests/MidiDeviceScenes.h"

#include "devices/ui/PStudioSetupDialog.h"
#include "engine/bsio/BsioHost.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/Window.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/app/PApplication.h"
#include "devices/ui/PPortValue.h"
#include "framework/UValueProxy.h"
#include "project/document/PArrangement.h"
#include "midi/tracks/PMidiChannel.h"
#include "transport/link/ZOVSkarnMidiDevice.h"
#include "transport/link/ZovSkarn.h"
#include "transport/link/ZovSkarnSetupView.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Scripts clicks and keys against the link's setup page in the running program, then checks what
// the page, the device behind it and the program's settings held. Each test gives runOnLinkPage
// its own steps, which go between those that open the page and the wait for the dialog to close. A
// step that returns false is tried again, and true passes on to the next. The opening steps fill
// the test's setup and page pointers, which later steps read. Values needed for the checks are
// copied out by the steps, because the program has ended when the checks run.
class AppLink : public AppTest {
protected:
    // Devices > Device Setup... and the link's row: the steps up to its page.
    void openLinkPage(std::vector<Step>& steps, PStudioSetupDialog*& setup, ZovSkarnSetupView*& page)
    {
        steps.push_back([this] { return host.scriptMenuChoice({"Devices", "Device Setup..."}); });
        // Capturing setup by reference binds the caller's variable, not this function's parameter,
        // so the step still works after openLinkPage has returned.
        steps.push_back([this, &setup] {
            setup = PStudioSetupDialog::getOpenDialog();
            if (!setup || !setup->isShown())
                return false;
            UStringList* list = setup->getDeviceList();
            // A missing list and a missing row both end as a negative number, so one test below
            // covers both.
            const int32_t row = list ? rowOf(*list, ZovSkarn::kDeviceName) : -1;
            if (row < 0) {
                ADD_FAILURE() << "the device setup lists no \"ZOV Skarn\"";
                host.key(ui::kKeyEscape);
                return true;
            }
            host.click(centreOfRow(*list, row));
            return true;
        });
        steps.push_back([&setup, &page] {
            // The cast gives null while another page or none is up, so the step repeats until the
            // chosen row's page is there.
            page = dynamic_cast<ZovSkarnSetupView*>(setup->getPage());
            return page != nullptr;
        });
    }
    // Opens the page, takes the steps on it, waits for the dialog to go and ends the program.
    void runOnLinkPage(PApplication* application, PStudioSetupDialog*& setup, ZovSkarnSetupView*& page,
                       const std::vector<Step>& onPage)
    {
        std::vector<Step> steps;
        openLinkPage(steps, setup, page);
        steps.insert(steps.end(), onPage.begin(), onPage.end());
        // Waits for the dialog to go: a test's own last input, Escape or the default button, is
        // only scripted when its step returns and still has to play.
        steps.push_back([] { return PStudioSetupDialog::getOpenDialog() == nullptr; });
        runSteps(*application, steps);
        // Gives up the caller's reference too. After this call a test must not use application,
        // setup or page, only what its steps copied.
        application->release();
    }
    // Clicks a check box of the page.
    Step clickBox(ZovSkarnSetupView*& page, int32_t tag)
    {
        // The tag is copied because the parameter is gone when the step runs. The page is held by
        // reference because it is still null while the step list is built.
        return [this, &page, tag] {
            host.hold(100).click(boxOf(*page->getControl(tag))).hold(100);
            return true;
        };
    }
};

std::string timecodeSource()
{
    auto* text = dynamic_cast<CmString*>(FDefaultPool::getObject("Transport", "TimecodeSource", "CmString", 0));
    return text ? text->text() : "<none>";
}

TEST_F(AppLink, TheLinksSelfTestCountsThePacketsThatCameBackOnItsPage)
{
    // The hint belongs to the first self test only. Without the reset, an earlier test in the same
    // process could have used it up and the check for it below would fail.
    ZovSkarnSetupView::resetHintsForTesting();
    // The link's time comes from this clock and not from the real one, which is what makes exact
    // packet counts possible below.
    LinkClock clock;
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    const uint32_t device = va.devices().front();
    PStudioSetupDialog* setup = nullptr;
    ZovSkarnSetupView* page = nullptr;
    raster::PixelMap picture;
    raster::PixelMap pagePicture;
    std::vector<std::string> rows;
    uint32_t sent = 0, received = 0, errors = 0;
    int32_t quiet = 0;
    runOnLinkPage(application, setup, page, {
        [&] {
            // The link's output feeds its input, as a cable would.
            va.setLoopback(device, uint32_t(page->getDevice()->getOutputPort()), device,
                           uint32_t(page->getDevice()->getInputPort()));
            // The cable is laid before this click plays, so the link starts with its output
            // already coming back.
            host.hold(100).click(boxOf(*page->getControl(ZovSkarnSetupView::kActiveTag))).hold(100);
            return true;
        },
        [&] {
            // The step before ended when its click was scripted, not when it took effect, so the
            // device itself is asked before Self Test is clicked.
            if (!page->getDevice()->isLinkActive())
                return false;
            host.hold(100).click(boxOf(*page->getControl(ZovSkarnSetupView::kSelfTestTag))).hold(100);
            return true;
        },
        [&] {
            // The device's blocks carry the packets round; the idle passes take them in.
            // Then the page settles: no block runs, so nothing more comes back, and the
            // lamps go out.
            if (!selfTestSettled(*page, device, clock)) {
                // Scripts some more time for the idle passes before selfTestSettled is asked
                // again.
                host.hold(130);
                return false;
            }
            return true;
        },
        [&] {
            // The count rises first, so the first call always returns false (1 < 2). From the
            // second call on, the step passes once nothing is left to redraw; a picture taken
            // earlier could miss the last change of a lamp.
            if (++quiet < 2 || !setup->getInvalidArea().isEmpty())
                return false;
            // Counts, rows and pictures are taken in one step, so they describe the same moment
            // and the row texts can be compared with the counts.
            page->getDevice()->getSelfTestCounts(&sent, &received, &errors);
            for (int32_t row = 0; row < page->getStationList()->getRowCount(); ++row) {
                char text[64];
                // While the self test shows, column 1 holds its heading and the three counts. The
                // buffer is used again for each row, so the text is copied into rows.
                ZovSkarnStationList::cellText(*page->getDevice(), 1, row, text, sizeof text);
                rows.emplace_back(text);
            }
            host.server().flush();
            picture = host.server().captureWindow(static_cast<ui::Window*>(setup->getWindowRef()));
            pagePicture = linkPageShot(host.server().composite(), *page);
            host.key(ui::kKeyEscape);
            return true;
        },
    });
    // The virtual audio device is one instance for the whole process, so the cabling is undone
    // here for the tests that follow.
    va.setLoopback(device, 0, 0, 0);

    // Stops the test when the count is wrong, since the lines below index rows 0 to 3.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "SELF TEST");
    EXPECT_EQ(rows[1], "Transmit:  " + std::to_string(sent));
    // With the counts expected below, 4 sent and 3 received, the rows read "Transmit:  4" and
    // "Receive:  3".
    EXPECT_EQ(rows[2], "Receive:  " + std::to_string(received));
    EXPECT_EQ(rows[3], "Errors:  0");
    EXPECT_EQ(received, 3u);
    // The fourth went out 125 ms after the third came back; no block has carried it yet.
    EXPECT_EQ(sent, 4u);
    EXPECT_EQ(errors, 0u);
    bool hinted = false;
    // The host keeps its alert records after the program has ended, so the hint can be looked for
    // here.
    for (const auto& record : host.alerts().records())
        hinted = hinted || record.request.message == ZovSkarnSetupView::kSelfTestHint;
    EXPECT_TRUE(hinted) << "the first self test shows its hint";
    expectGolden(picture, LUMETRA_APP_TEST_DATA, "link-self-test");
    // The SDL twin test compares its host window with this same golden, so a new picture here
    // changes what that test expects as well.
    expectGolden(pagePicture, LUMETRA_APP_TEST_DATA, kLinkSelfTestPageGolden);
}

// The channels chosen in the page's "BSIO Input" and "BSIO Output" menus carry the link: a
// cable from the last output to the last input brings the self test's packets back.
TEST_F(AppLink, TheChannelsChosenInItsMenusCarryTheLink)
{
    ZovSkarnSetupView::resetHintsForTesting();
    LinkClock clock;
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    const uint32_t device = va.devices().front();
    PStudioSetupDialog* setup = nullptr;
    ZovSkarnSetupView* page = nullptr;
    int32_t last = -1;
    // The start values differ from each other on purpose: if the steps never ran, -2 would not
    // equal the -1 in last and the checks would fail.
    int32_t engineInput = -2, engineOutput = -2;
    uint32_t sent = 0, received = 0, errors = 0;
    // A press on the menu and a release on its last entry.
    auto choose = [&](int32_t tag) {
        // The tag is copied because choose has returned long before the step runs; the other
        // captures are the test's locals, which outlive the steps.
        return [&, tag] {
            UValue* value = page->getValue(tag);
            // The last entry's index counted from zero: a range of 0 to 7 gives 7, the eighth
            // entry. Both menus store into the same variable, and the cable and the checks use it
            // for input and output alike, so the two menus must be equally long.
            last = value->getMax() - value->getMin();
            EXPECT_GE(last, 1) << "the driver lists one channel";
            // With a single entry there is nothing else to choose, and the test would not show
            // that a choice has any effect.
            if (last < 1 || !scriptOptionMenuChoice(host, page->getControl(tag), value, last)) {
                ADD_FAILURE() << "no choice scripted in the menu " << tag;
                host.key(ui::kKeyEscape);
            }
            return true;
        };
    };
    // Each choice is followed by a wait until its input has played and the device reports the
    // port. Only then is the next menu pressed, and the link goes on after both ports are set.
    runOnLinkPage(application, setup, page, {
        choose(ZovSkarnSetupView::kInputTag),
        [&] { return scriptPlayed(host) && page->getDevice()->getInputPort() == last; },
        choose(ZovSkarnSetupView::kOutputTag),
        [&] { return scriptPlayed(host) && page->getDevice()->getOutputPort() == last; },
        clickBox(page, ZovSkarnSetupView::kActiveTag),
        [&] {
            if (!page->getDevice()->isLinkActive())
                return false;
            // Read while the link is active, these are the channels the audio host really uses for
            // it, as distinct from the ports the device reports.
            engineInput = bsioHost().skarnInputChannel();
            engineOutput = bsioHost().skarnOutputChannel();
            // Only the last output is cabled to the last input. A link still running on other
            // channels would get nothing back, and the expected three packets would not arrive.
            va.setLoopback(device, uint32_t(last), device, uint32_t(last));
            return true;
        },
        clickBox(page, ZovSkarnSetupView::kSelfTestTag),
        [&] {
            if (!selfTestSettled(*page, device, clock)) {
                host.hold(130);
                return false;
            }
            page->getDevice()->getSelfTestCounts(&sent, &received, &errors);
            host.key(ui::kKeyEscape);
            return true;
        },
    });
    va.setLoopback(device, 0, 0, 0);

    EXPECT_EQ(engineInput, last);
    EXPECT_EQ(engineOutput, last);
    EXPECT_EQ(received, 3u) << "the packets came back on the chosen channels";
    EXPECT_EQ(errors, 0u);
}

// A click on this station's name in the page's list edits it in place; the name typed there
// names the station, in the list and in the station record the link carries round.
TEST_F(AppLink, AClickOnTheOwnNameInTheListRenamesTheStation)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    const uint32_t device = va.devices().front();
    PStudioSetupDialog* setup = nullptr;
    ZovSkarnSetupView* page = nullptr;
    bool editorOpened = false;
    std::string stationName, recordName, shownName;
    runOnLinkPage(application, setup, page, {
        [&] {
            va.setLoopback(device, uint32_t(page->getDevice()->getOutputPort()), device,
                           uint32_t(page->getDevice()->getInputPort()));
            return true;
        },
        clickBox(page, ZovSkarnSetupView::kActiveTag),
        [&] {
            // The station finds itself round the cable: one row, its own.
            ZovSkarn* link = page->getDevice();
            // Waits until the link knows exactly one station, itself at index 0, and the list is
            // redrawn, so that row 0 is the own name when its cell is clicked.
            if (link->getStationCount() != 1 || link->getMyIndex() != 0 || !setup->getInvalidArea().isEmpty()) {
                // Packets travel only in the device's blocks, so some are run here; the hold then
                // gives the program time to take in what came back.
                va.runCycles(8, {device});
                host.hold(20);
                return false;
            }
            UMatrixView* list = page->getStationList();
            URect cell;
            EXPECT_TRUE(list->getCellRect(1, 0, cell));
            // The middle of the cell, for example 90 for edges at 40 and 140.
            UPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
            // The cell's rectangle is in the list's own coordinates but the click needs a point on
            // the screen; the call converts the point in place.
            list->getMatrixClient()->localToGlobal(at);
            host.hold(100).click(raster::pt(at.x, at.y)).hold(100);
            return true;
        },
        [&] {
            // Until the click has played there can be no editor, and asking too early would record
            // a false miss.
            if (!scriptPlayed(host))
                return false;
            // Noted before the typing, because the return at the end of the name finishes the
            // edit.
            editorOpened = page->getStationList()->getCellEditor() != nullptr;
            host.type("Studio B\r").hold(50);
            return true;
        },
        [&] {
            ZovSkarn* link = page->getDevice();
            const SkarnStation* own = link->getStation(link->getMyIndex());
            // A missing station record is tested before its name is read. The wait is for the name
            // in the record, which may follow the typing later.
            if (!scriptPlayed(host) || !own || std::string(own->name) != "Studio B") {

                va.runCycles(8, {device});
                host.hold(20);
                return false;
            }
            // The name is read in three places: the link's own setting, the station record and the
            // text of the list's cell.
            stationName = link->getStationName();
            recordName = own->name;
            char text[64];
            ZovSkarnStationList::cellText(*link, 1, link->getMyIndex(), text, sizeof text);
            shownName = text;
            host.key(ui::kKeyEscape);
            return true;
        },
    });
    va.setLoopback(device, 0, 0, 0);

    EXPECT_TRUE(editorOpened) << "the click opened no editor on the name";
    EXPECT_EQ(stationName, "Studio B");
    EXPECT_EQ(recordName, "Studio B");
    EXPECT_EQ(shownName, "Studio B");
}

// Clicks Online, Data Only and Active in turn, and waits after each for the device to follow.
// Online alone must switch Active on and name the link as timecode source; switching Active off
// must clear Online and set the source to "None".
TEST_F(AppLink, OnlineMakesTheLinkTheTimecodeSourceAndActiveOffUndoesIt)
{
    ZovSkarnSetupView::resetHintsForTesting();
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PStudioSetupDialog* setup = nullptr;
    ZovSkarnSetupView* page = nullptr;
    bool activeAfterOnline = false;
    std::string sourceOnline, sourceOff;
    // Starts at -1 so that the 0 expected at the end can only come from the box itself.
    int32_t wideBits = 0, onlineBoxAfterOff = -1;
    runOnLinkPage(application, setup, page, {
        clickBox(page, ZovSkarnSetupView::kOnlineTag),
        [&] {
            if (!page->getDevice()->isOnline())
                return false;
            // Both the device and the check box are asked, since the box has to follow a change
            // that was not made by clicking it.
            activeAfterOnline = page->getDevice()->isLinkActive() &&
                                page->getValue(ZovSkarnSetupView::kActiveTag)->getValue() == 1;
            sourceOnline = timecodeSource();
            return true;
        },
        clickBox(page, ZovSkarnSetupView::kDataOnlyTag),
        [&] {
            // One bit is the width before the click, so the step waits for any other value and
            // leaves the exact check to the end.
            if (page->getDevice()->getBandwidthBits() == 1)
                return false;
            wideBits = page->getDevice()->getBandwidthBits();
            return true;
        },
        clickBox(page, ZovSkarnSetupView::kActiveTag),
        [&] {
            if (page->getDevice()->isLinkActive())
                return false;
            sourceOff = timecodeSource();
            onlineBoxAfterOff = page->getValue(ZovSkarnSetupView::kOnlineTag)->getValue();
            host.key(ui::kKeyEscape);
            return true;
        },
    });

    EXPECT_TRUE(activeAfterOnline) << "Online switches the link on first";
    EXPECT_EQ(sourceOnline, ZovSkarn::kDeviceName);
    EXPECT_EQ(wideBits, ZovSkarnSetupView::kWideBits);
    EXPECT_EQ(sourceOff, "None");
    EXPECT_EQ(onlineBoxAfterOff, 0);
    int32_t warnings = 0;
    for (const auto& record : host.alerts().records())
        warnings += record.request.message == ZovSkarnSetupView::kWideWarning ? 1 : 0;
    EXPECT_EQ(warnings, 1) << "the wide mode's warning, once";
}

// The MIDI ports typed into the page show in the MIDI track's output menu.
TEST_F(AppLink, TheLinksMidiPortsTypedOnItsPageShowInATracksOutputMenu)
{
    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    PStudioSetupDialog* setup = nullptr;
    ZovSkarnSetupView* page = nullptr;
    std::vector<std::string> menu;
    runOnLinkPage(application, setup, page, {
        [&] {
            host.hold(100).click(centreOf(page->getControl(ZovSkarnSetupView::kMidiOutsTag))).hold(100);
            return true;
        },
        [&] {
            uint8_t code = 0;
            bool shift = false;
            EXPECT_TRUE(ui::keyCodeForCharacter('a', code, shift));
            // Command-A selects what the field holds, so the 2 typed next replaces it; added to a
            // 1 it would give a two-digit number.
            host.key(code, ui::kCommand);
            host.type("2\r").hold(300);
            return true;
        },
        [&] {
            // The number typed into the page's outs field is read back from the device as its
            // visible inputs. The dialog is closed only once it has arrived there.
            const ZOVSkarnMidiDevice* midi = ZOVSkarnMidiDevice::get();
            if (!midi || midi->getVisibleInputs() != 2)
                return false;
            host.click(centreOf(*setup->getDefaultButton()));
            return true;
        },
        [&] {
            if (PStudioSetupDialog::getOpenDialog())
                return false;
            auto* document = dynamic_cast<PArrangement*>(application->getActiveDocument());
            PMidiChannel* channel = document ? midiChannelOf(document) : nullptr;
            auto* ports = channel ? dynamic_cast<PPortValue*>(channel->getOutputValue().getTarget()) : nullptr;
            // Both ends of the range belong to the menu, so 0 to 3 gives four entries. Without a
            // port value the loop does not run, the list stays empty and the checks for "Skarn 1"
            // and "Skarn 2" fail.
            for (int32_t v = ports ? ports->getMin() : 0; ports && v <= ports->getMax(); ++v) {
                CmStr shown;
                ports->getStringForValue(v, shown);
                menu.emplace_back(shown.text());
            }
            return true;
        },
    });

    auto listed = [&menu](const char* port) {
        // Looks for the port's name anywhere in an entry, so other text around it does not matter.
        return std::any_of(menu.begin(), menu.end(), [port](const std::string& entry) { return entry.find(port) != std::string::npos; });
    };
    EXPECT_TRUE(listed("Skarn 1"));
    EXPECT_TRUE(listed("Skarn 2"));
    // Shows that the typed 2 is also the upper limit. An empty menu would pass this check alone,
    // so it counts only together with the two above.
    EXPECT_FALSE(listed("Skarn 3"));
}

}} // namespace
} // namespace lumetra::testing
