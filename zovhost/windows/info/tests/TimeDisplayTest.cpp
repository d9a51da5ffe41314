// The time display on the headless window server: the panel names of several
// devices, the settings shared by the node name with their bounds, "Apply" in
// the setup page, the time formats with Samples, the font fitted down to its
// floor, the window's size limits and kept size, and a window without a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "devices/transport/TransportDevice.h"
#include "foundation/messaging/FDependencies.h"
#include "platform/posix/TMonotonicClock.h"
#include "transport/TGTransport.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/windows/info/TimeDisplay.h"
#include "zovhost/windows/info/tests/SizeCases.h"
#include "zovhost/windows/info/tests/TimeDisplayScene.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Stands in as the opening function of makers that are registered only to occupy a name. It yields
// no view, which is enough because the naming test adds and removes these makers without opening a
// panel.
UView* openNothing(int32_t, PPanelMaker*, bool) { return nullptr; }

// Gives each test an emptied settings pool and its own studio. Both are process-wide state:
// devices read their settings from the pool and register their panel makers with the studio, so
// the studio must exist before the first device is made.
class TimeDisplayTest : public WindowTest {
protected:
    TimeDisplayTest()
    {
        FDefaultPool::resetForTesting();
        studio = new PStudio();
    }
    ~TimeDisplayTest() override
    {
        // The devices go first, while the studio is still there, because releasing a device
        // removes its panel maker from the studio.
        for (TimeDisplayDevice* device : devices)
            device->release();
        studio->release();
        PStudio::resetGlobal();
        // Clears what the test stored, such as colours, formats or window sizes, so that nothing
        // carries over to code that runs later in the same process.
        FDefaultPool::resetForTesting();
    }
    // The fixture keeps the reference and releases it in the destructor. A test that releases such
    // a device itself must also take it out of the list, or it would be released twice.
    TimeDisplayDevice* makeDevice()
    {
        devices.push_back(new TimeDisplayDevice());
        return devices.back();
    }
    // A function that returns a value cannot use ASSERT, so a failed cast is reported here and the
    // null pointer still reaches the caller. Closing the window is left to the test.
    TimeDisplayWindow* openWindow(TimeDisplayDevice* device)
    {
        auto* window = dynamic_cast<TimeDisplayWindow*>(device->createView(TimeDisplayDevice::kWindowView));
        EXPECT_NE(window, nullptr);
        run();
        return window;
    }
    static std::string shown(TimeDisplayWindow* window)
    {
        CmStr text;
        window->getDisplay()->getText(text);
        return text.text();
    }
    // Hands the message straight to the receiver, so no running transport is needed. It must be
    // reported as handled even by a window without a device, which the test of such windows relies
    // on.
    static void locate(CmObject* receiver, const TTime& time)
    {
        FMessage message("Locate");
        message.setObject("Time", new TTime(time), 1);
        EXPECT_TRUE(receiver->handleMessage(&message));
    }

    PStudio* studio = nullptr;
    std::vector<TimeDisplayDevice*> devices;
};

TEST_F(TimeDisplayTest, EachDeviceGetsAPanelNameNoMakerHas)
{
    // The expected name is the first free one, counting from the plain name and then from 2,
    // whatever the order of registration. With "Time Display 3" and "Time Display" taken, the gap
    // at 2 is filled; with only "Time Display 2" taken, the plain name is free.
    struct Case {
        std::vector<const char*> existing;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Time Display"},
        {{"Time Display"}, "Time Display 2"},
        {{"Time Display", "Time Display 2"}, "Time Display 3"},
        {{"Time Display 2", "Time Display"}, "Time Display 3"},
        {{"Time Display 3", "Time Display"}, "Time Display 2"},
        {{"Time Display 2"}, "Time Display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (const char* name : c.existing)
            studio->addPanelMaker(name, 99, &openNothing);
        auto* device = new TimeDisplayDevice();
        EXPECT_STREQ(device->getPanelName().text(), c.expected);
        EXPECT_STREQ(device->getName().text(), "Time Display");
        // Counted after the device has registered itself, so it covers the existing makers plus
        // one. Release must bring it down by exactly that one.
        const int32_t before = studio->getPanelMakerCount();
        device->release();
        EXPECT_EQ(studio->getPanelMakerCount(), before - 1) << "the device takes its maker away";
        // The names are freed again with the number they were added under; a leftover would push
        // the next case on to a higher suffix.
        for (const char* name : c.existing)
            EXPECT_TRUE(studio->removePanelMaker(name, 99));
    }
    // Devices made one after another number on.
    TimeDisplayDevice* first = makeDevice();
    // The earlier devices stay alive in the fixture's list, so their names remain taken and the
    // suffix moves on. A released device would give its name back.
    TimeDisplayDevice* second = makeDevice();
    TimeDisplayDevice* third = makeDevice();
    EXPECT_STREQ(first->getPanelName().text(), "Time Display");
    EXPECT_STREQ(second->getPanelName().text(), "Time Display 2");
    EXPECT_STREQ(third->getPanelName().text(), "Time Display 3");
    // A copy is a device of its own with a panel of its own: two makers under one name would
    // leave the second unreachable.
    auto* copy = dynamic_cast<TimeDisplayDevice*>(first->clone());
    ASSERT_NE(copy, nullptr);
    // The clone carries a reference of its own, so it joins the list to be released with the
    // others and keeps the fourth name occupied for the check that follows.
    devices.push_back(copy);
    EXPECT_STREQ(copy->getPanelName().text(), "Time Display 4");
    EXPECT_STREQ(copy->getName().text(), "Time Display");
    // The studio's device setup makes the device by its component name.
    ASSERT_TRUE(TimeDisplayDevice::registerClass());
    // Creation by name depends on the registration just above. The result comes back as a plain
    // object, and the cast proves that the registered class is really the display device.
    CmObject* made = FComponentManager::createComponent(nullptr, "Device Class", "Time Display");
    auto* byName = dynamic_cast<TimeDisplayDevice*>(made);
    ASSERT_NE(byName, nullptr);
    devices.push_back(byName);
    EXPECT_STREQ(byName->getPanelName().text(), "Time Display 5");
}

// Palette indices 0 to 32 are accepted as stored; -1 and 33, one step outside at either end, read
// as 1 for the text and 0 for the background. The stored 0 matters for the text: it must come back
// as 0 and not be mistaken for a missing value.
TEST_F(TimeDisplayTest, StoredColoursOutsideThePaletteReadAsTheDefaults)
{
    TimeDisplayDevice* device = makeDevice();
    EXPECT_EQ(device->getTextColor(), 1);
    EXPECT_EQ(device->getBackColor(), 0);
    struct Case {
        int32_t stored, text, back;
    };
    for (const Case& c :
         {Case{-1, 1, 0}, Case{0, 0, 0}, Case{1, 1, 1}, Case{31, 31, 31}, Case{32, 32, 32}, Case{33, 1, 0}}) {
        SCOPED_TRACE(c.stored);
        // Written to the pool behind the device's back. The same device object is asked again in
        // each round, so it has to read the setting on each call and not keep a copy from its
        // construction.
        FDefaultPool::setInt("Time Display", "textColor", c.stored);
        FDefaultPool::setInt("Time Display", "backColor", c.stored);
        EXPECT_EQ(device->getTextColor(), c.text);
        EXPECT_EQ(device->getBackColor(), c.back);
    }
}

TEST_F(TimeDisplayTest, TimeFormatsMapItemEightToSamplesAndSkipTheFilmIds)
{
    TimeDisplayDevice* device = makeDevice();
    const int32_t transportDomain = gTransport().getDisplayDomain().getId();
    EXPECT_EQ(device->getTimeFormat(), transportDomain);
    // An item of -1 marks a stored value that is refused: the device then answers with the
    // transport's display domain, and the menu conversions are not checked for that row.
    struct Case {
        int32_t stored, read, item;
    };
    for (const Case& c :
         {Case{-1, transportDomain, -1}, Case{0, 0, 0}, Case{1, 1, 1}, Case{7, 7, 7}, Case{8, transportDomain, -1},
          Case{9, transportDomain, -1}, Case{10, 10, 8}, Case{11, transportDomain, -1}}) {
        SCOPED_TRACE(c.stored);
        FDefaultPool::setInt("Time Display", "timeFormat", c.stored);
        EXPECT_EQ(device->getTimeFormat(), c.read);
        // Both directions are checked, so the two functions must be inverses. Formats 0 to 7 have
        // the item of the same number, while format 10 sits at item 8 because 8 and 9 are not
        // accepted.
        if (c.item >= 0) {
            EXPECT_EQ(TimeDisplayDevice::itemOfFormat(c.read), c.item);
            EXPECT_EQ(TimeDisplayDevice::formatOfItem(c.item), c.read);
        }
    }
}

TEST_F(TimeDisplayTest, ALocateInSamplesShowsTheSampleAtTheTransportsRate)
{
    TimeDisplayDevice* device = makeDevice();
    TimeDisplayWindow* window = openWindow(device);
    window->chooseFormat(TimeDisplayDevice::kSamplesItem);
    // Looking the value up in the pool shows that the choice was stored and not just applied to
    // the open window. The item chosen is 8, the format stored is 10.
    int32_t stored = 0;
    ASSERT_TRUE(FDefaultPool::lookupInt("Time Display", "timeFormat", stored));
    EXPECT_EQ(stored, 10);
    // The rate is asked of the transport so that the test holds at whatever rate it runs. At
    // 44100, for instance, 2 seconds would have to show 88200.
    const double rate = gTransport().getSampleRate();
    locate(window, TTime(gSecondsDomain, 2.0));
    EXPECT_NE(shown(window).find(std::to_string(int64_t(2.0 * rate))), std::string::npos) << shown(window);
    // Seconds, then a time before zero.
    window->chooseFormat(1);
    locate(window, TTime(gSecondsDomain, 2.5));
    // Kept as a copy of the text, so that the same distance before zero can be compared with it:
    // the two must differ, and the later one must carry a minus sign.
    const std::string seconds = shown(window);
    locate(window, TTime(gSecondsDomain, -2.5));
    EXPECT_NE(shown(window), seconds);
    EXPECT_NE(shown(window).find('-'), std::string::npos) << shown(window);
    // Another message is not handled.
    FMessage other("Start");
    EXPECT_FALSE(window->handleMessage(&other));
    window->close();
    run();
}

TEST_F(TimeDisplayTest, AControlClickChoosesTheFormatFromAPopUp)
{
    TimeDisplayDevice* device = makeDevice();
    // Fixes the starting item before the window opens. Without it the format would follow the
    // transport's domain, and the distance to the Samples entry would not be known.
    device->setTimeFormat(1);
    TimeDisplayWindow* window = openWindow(device);
    // The menu opens with the present format (item 1) under the pointer: Samples
    // is seven entries lower.
    const raster::Point where = at(window, 150, 40);
    // One gesture with the second button held throughout: press, move down seven entries from item
    // 1 to item 8, pause, and release on the entry to choose it.
    host.press(where, 2).moveTo(raster::pt(where.h + 20, where.v + 7 * ui::kMenuItemHeight), 100).hold(50).release(2);
    run();
    int32_t stored = 0;
    ASSERT_TRUE(FDefaultPool::lookupInt("Time Display", "timeFormat", stored));
    EXPECT_EQ(stored, 10);
    EXPECT_EQ(device->getTimeFormat(), 10);
    // A primary click pops nothing up.
    host.click(where);
    run();
    EXPECT_EQ(device->getTimeFormat(), 10);
    window->close();
    run();
}

// Runs the real path from the transport through its device to the window, where the other tests
// send the message by hand. Clock, transport and transport device are global here, so the test
// takes them all down again at its end.
TEST_F(TimeDisplayTest, TheTransportsLocatesReachTheOpenWindowsOnly)
{
    // The clock is a local object installed by address, so it has to be uninstalled before this
    // function returns.
    TManualClock clock;
    TMonotonicClock::install(&clock);
    clock.setSeconds(100.0);
    TGTransport::resetForTesting();
    auto* transport = new TransportDevice;
    ASSERT_TRUE(transport->activatePorts());
    TransportDevice::setTransportDevice(transport);
    // One round of the work an application loop would do, in the order the news travels: the
    // transport advances, deferred notifications are delivered, and then the transport device gets
    // its periodic message.
    const auto pass = [&] {
        gTransport().tick();
        FDependencies::getTable().flushDeferred(nullptr);
        FMessage idle{uint32_t(1000)};
        transport->handleMessage(&idle);
    };
    TimeDisplayDevice* device = makeDevice();
    device->setTimeFormat(10);
    TimeDisplayWindow* window = openWindow(device);
    transport->locate(TTime(gSecondsDomain, 3.0));
    pass();
    pass();
    const std::string samples = std::to_string(int64_t(3.0 * gTransport().getSampleRate()));
    EXPECT_NE(shown(window).find(samples), std::string::npos) << shown(window);
    // Closed, the window is no longer told.
    window->close();
    run();
    // This locate happens while no window is open, so the next window cannot have received it as a
    // message. It must take the position from the transport when it is made, and 5 seconds instead
    // of 3 rules out a leftover text.
    transport->locate(TTime(gSecondsDomain, 5.0));
    pass();
    pass();
    // A window opened now shows where the transport is.
    TimeDisplayWindow* again = openWindow(device);
    const std::string now = std::to_string(int64_t(5.0 * gTransport().getSampleRate()));
    EXPECT_NE(shown(again).find(now), std::string::npos) << shown(again);
    again->close();
    run();
    // Taken down from the outside in: the global pointer is cleared before the device it names is
    // released, and the transport is reset while the manual clock is still installed.
    TransportDevice::setTransportDevice(nullptr);
    transport->deactivatePorts(false);
    transport->release();
    TGTransport::resetForTesting();
    TMonotonicClock::install(nullptr);
}

TEST_F(TimeDisplayTest, ApplyInOneSetupPageChangesEveryDeviceOfTheName)
{
    // Both devices have the same node name and therefore share one set of stored settings,
    // although their panels are named differently. The page belongs to the first, the open window
    // to the second.
    TimeDisplayDevice* first = makeDevice();
    TimeDisplayDevice* second = makeDevice();
    TimeDisplayWindow* window = openWindow(second);
    auto* page = dynamic_cast<TimeDisplaySetupView*>(first->createView(TimeDisplayDevice::kSetupView));
    ASSERT_NE(page, nullptr);
    // A view number that is neither the window nor the setup page gives null and creates nothing.
    EXPECT_EQ(first->createView(5), nullptr);
    EXPECT_EQ(page->getMenu(TimeDisplaySetupView::kTextColourTag)->getValue()->getValue(), 1);
    EXPECT_EQ(page->getMenu(TimeDisplaySetupView::kBackColourTag)->getValue()->getValue(), 0);
    // A choice marks the page changed, so the device dialog learns of it.
    struct Heard : CmObject {
        int32_t changes = 0;
        void update(CmObject*, int32_t) override { ++changes; }
    } heard;
    // The listener is a local object, so it is taken off the page again below, before either of
    // the two goes away.
    page->addDependent(&heard);
    // The user's choice (the menu changes its value and tells the owner).
    page->getMenu(TimeDisplaySetupView::kTextColourTag)->getValue()->changeValue(24);
    EXPECT_GT(heard.changes, 0);
    page->removeDependent(&heard);
    page->getMenu(TimeDisplaySetupView::kBackColourTag)->getValue()->setValue(18);
    // The page works in menu items and the settings in formats: item 8 here must read as format 10
    // from both devices after "Apply".
    page->getMenu(TimeDisplaySetupView::kFormatTag)->getValue()->setValue(8);
    FMessage apply("Apply");
    EXPECT_TRUE(page->handleMessage(&apply));
    for (TimeDisplayDevice* device : {first, second}) {
        EXPECT_EQ(device->getTextColor(), 24);
        EXPECT_EQ(device->getBackColor(), 18);
        EXPECT_EQ(device->getTimeFormat(), 10);
    }
    // The first device's change reaches its own windows; the second's window
    // reads the new colours once its device changes.
    second->changed(0);
    EXPECT_EQ(window->getDisplay()->getOwnFont().getColor().getRGB(), UColor(24).getRGB());
    EXPECT_EQ(window->getDisplay()->getEffectiveBrush().color.getRGB(), UColor(18).getRGB());
    // The page was never put into a window, so no parent disposes of it and the test releases it
    // itself.
    page->release();
    window->close();
    run();
}

// The fitted size must be the largest one from the floor of 11 up to the window's height at which
// the text still fits the width. The loop checks both sides of that rule, so a font that is merely
// small enough fails too.
TEST_F(TimeDisplayTest, TheFontFillsTheWindowAndStopsAtEleven)
{
    TimeDisplayDevice* device = makeDevice();
    TimeDisplayWindow* window = openWindow(device);
    struct Case {
        int32_t width, height;
        const char* text;
    };
    for (const Case& c : {Case{300, 80, "1"}, Case{550, 110, "12:34:56:78"}, Case{130, 25, "1. 1. 1.   0"},
                          Case{130, 25, "123456789012345678901234567890"}, Case{300, 80, "12345678901234567890"}}) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.text);
        window->setSize(UPoint(c.width, c.height));
        run();
        window->getDisplay()->setText(c.text);
        window->fitFont();
        // A copy, so it can be enlarged by one point below to measure the next size without
        // touching the display.
        UFont font = window->getDisplay()->getOwnFont();
        const int32_t size = font.size;
        EXPECT_GE(size, TimeDisplayWindow::kSmallestFont);
        EXPECT_LE(size, window->getHeight());
        const int32_t width = measureTextWidth(font, c.text);
        // At the floor the text may be wider than the window: 30 digits in 130 pixels leave little
        // more than 4 pixels for each. The width is therefore checked only above the floor.
        if (size > TimeDisplayWindow::kSmallestFont) {
            EXPECT_LE(width, window->getWidth()) << "it fits";
        }
        // When the size equals the window's height, the height was the limit and a larger font
        // might still fit the width, so there is nothing to prove about the next size.
        if (size < window->getHeight()) {
            font.setSize(size + 1);
            EXPECT_GT(measureTextWidth(font, c.text), window->getWidth()) << "one point more would not fit";
        }
    }
    // The longest text in the narrowest window ends at the floor.
    window->setSize(UPoint(130, 25));
    window->getDisplay()->setText("123456789012345678901234567890");
    window->fitFont();
    // Written as a number on purpose of the check: the loop compares with the constant and would
    // pass with any floor, while this line pins its value.
    EXPECT_EQ(window->getDisplay()->getOwnFont().size, 11);
    window->close();
    run();
}

TEST_F(TimeDisplayTest, TheWindowKeepsItsLimitsAndItsSizeForTheNextOne)
{
    // The fixture has just emptied the pool, so the values read back next can only come from this
    // call.
    TimeDisplayWindow::initWindowDefaults();
    int32_t width = 0, height = 0;
    ASSERT_TRUE(FDefaultPool::lookupInt("TimeDisplayWindow", "Width", width));
    ASSERT_TRUE(FDefaultPool::lookupInt("TimeDisplayWindow", "Height", height));
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 80);
    auto* location = dynamic_cast<UPoint*>(FDefaultPool::getObject("TimeDisplayWindow", "Location", "UPoint", 0));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(*location, UPoint(300, 300));
    // Stored values stay.
    FDefaultPool::setInt("TimeDisplayWindow", "Width", 310);
    TimeDisplayWindow::initWindowDefaults();
    ASSERT_TRUE(FDefaultPool::lookupInt("TimeDisplayWindow", "Width", width));
    EXPECT_EQ(width, 310);
    FDefaultPool::setInt("TimeDisplayWindow", "Width", 300);
    TimeDisplayDevice* device = makeDevice();
    TimeDisplayWindow* window = openWindow(device);
    EXPECT_EQ(window->getWidth(), 300);
    EXPECT_EQ(window->getHeight(), 80);
    EXPECT_STREQ(window->getName().text(), "Time Display");
    // Each limit is tried exactly, one pixel below and one above, in both directions at once. So
    // 129 x 24 is raised to 130 x 25, and 551 x 111 is cut to 550 x 110.
    expectSizes(
        window,
        {{130, 25, 130, 25},
         {129, 24, 130, 25},
         {131, 26, 131, 26},
         {550, 110, 550, 110},
         {549, 109, 549, 109},
         {551, 111, 550, 110}},
        [&] { run(); },
        [&](const SizeCase& c) {
            EXPECT_EQ(window->getDisplay()->getWidth(), c.expectedW) << "the display covers the window";
        });
    window->setSize(UPoint(400, 90));
    run();
    window->close();
    run();
    // Opened from a different device, yet it must take over the last window's size: the size is
    // kept for the window class and not for one device. 400 x 90 is neither the default nor a
    // limit, so it cannot appear by chance.
    TimeDisplayWindow* again = openWindow(makeDevice());
    EXPECT_EQ(again->getWidth(), 400);
    EXPECT_EQ(again->getHeight(), 90);
    again->close();
    run();
}

TEST_F(TimeDisplayTest, AWindowOutlivingItsDeviceOrMadeWithoutOneIgnoresEverything)
{
    TimeDisplayDevice* device = makeDevice();
    TimeDisplayWindow* window = openWindow(device);
    device->release();
    // The reference was given up on the line above; emptying the list keeps the destructor from
    // releasing the device again.
    devices.clear();
    EXPECT_EQ(window->getDevice(), nullptr);
    const std::string before = shown(window);
    // The message still counts as handled, but neither it nor the choice of a format may change
    // the text once the device is gone.
    locate(window, TTime(gSecondsDomain, 12.0));
    window->chooseFormat(1);
    EXPECT_EQ(shown(window), before);
    window->close();
    run();

    // Created by class name, as an object restored by the registry would be, so it starts with no
    // device. It was never opened, so it is released and not closed.
    CmObject* made = FClassRegistry::getRegistry().createObject("TimeDisplayWindow");
    auto* bare = dynamic_cast<TimeDisplayWindow*>(made);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getDevice(), nullptr);
    locate(bare, TTime(gSecondsDomain, 3.0));
    bare->chooseFormat(8);
    bare->fitFont();
    int32_t stored = 0;
    // The pool started out empty, so finding no entry proves that neither of the two choices made
    // without a device was stored.
    EXPECT_FALSE(FDefaultPool::lookupInt("Time Display", "timeFormat", stored));
    bare->release();
}

TEST_F(TimeDisplayTest, TheDisplayShowsItsTextInItsColoursAcrossTheWindow)
{
    TimeDisplayScene scene;
    run();
    const raster::PixelMap seen = contentOf(host, scene.window());
    ASSERT_EQ(seen.width(), 300);
    ASSERT_EQ(seen.height(), 80);
    // The corners are the background; the text's colour is somewhere in the
    // middle band.
    const uint32_t back = UColor::getNamedRGB(TimeDisplayScene::kBackColour) & 0xFFFFFF;
    // The mask drops the top byte, leaving the three colour bytes that a captured pixel's packed
    // value is compared with.
    const uint32_t text = UColor::getNamedRGB(TimeDisplayScene::kTextColour) & 0xFFFFFF;
    // One pixel in from each corner of the 300 x 80 picture, hence 298 and 78.
    for (const auto& [x, y] : {std::pair{1, 1}, {298, 1}, {1, 78}, {298, 78}})
        EXPECT_EQ(seen.color(x, y).packed(), back) << x << ", " << y;
    // Only pixels of exactly the text's colour count, so blended edges of the letters do not. One
    // match is enough here, as the golden image covers the exact shapes.
    int32_t textPixels = 0;
    for (int32_t y = 0; y < seen.height(); ++y)
        for (int32_t x = 0; x < seen.width(); ++x)
            textPixels += seen.color(x, y).packed() == text ? 1 : 0;
    EXPECT_GT(textPixels, 0);
    expectGolden(seen, LUMETRA_INFO_WINDOWS_TEST_DATA, "time-display-seen", 0);
}

}} // namespace
} // namespace lumetra::testing
