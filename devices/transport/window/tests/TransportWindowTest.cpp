// The transport panel over a test skin whose sections have widths of their own: which
// sections and layouts are built and where, the pop-up menu's choices, the three stores,
// the deferred close, the input actions and the device's window commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "model/MModelServices.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Section i of the table is 10 * (i + 1) wide: 10, 20, ... 80; all 40 high.
constexpr const char* kSkin =
    "<skin><templates>"
    "<template name='hBackLeft' size='0,0,10,40'><label title='L'/></template>"
    "<template name='hSection0' size='0,0,20,40'><label title='0'/></template>"
    "<template name='hSection1' size='0,0,30,40'><text name='cycleLeftTime' size='0,0,30,20'/>"
    "<text name='cycleRightTime' size='0,20,30,20'/></template>"
    "<template name='hSection2' size='0,0,40,40'><label title='2'/></template>"
    "<template name='hSection3' size='0,0,50,40'><text name='time' size='0,0,50,20'/>"
    "<control name='time' class='TestTimeControl' size='0,20,50,20'/></template>"
    "<template name='hSection4' size='0,0,60,40'><label title='4'/></template>"
    "<template name='hSection5' size='0,0,70,40'><label title='5'/></template>"
    "<template name='hBackRight' size='0,0,80,40'><label title='R'/></template>"
    "<template name='ButtonsOnly' size='0,0,100,30'><button name='close' size='0,0,20,20'/></template>"
    "<template name='DispView' size='0,0,90,25'><label title='D'/></template>"
    "</templates></skin>";

// A view that answers as the time control class does.
class FakeTimeControl : public UView {
public:
    using UView::UView;
    bool isA(const char* name) const override
    {
        return (name && std::string(name) == "TTimeControl") || UView::isA(name);
    }
};

UView* makeFakeTimeControl(UIControlElement*, UDescriptionClient*) { return new FakeTimeControl(URect(0, 20, 50, 40), "time"); }

class TransportWindowTest : public WindowTest {
protected:
    TransportWindowTest()
    {
        static const bool registered = (UIWizard::registerControlClass("TestTimeControl", &makeFakeTimeControl), true);
        (void)registered;
        FDefaultPool::resetForTesting();
        TGTransport::resetForTesting();
        UIWizard::instance().addDescriptionText(kSkin);
        device = new TransportDevice;
        MModelServices::instance().transportDevice = device;
    }
    ~TransportWindowTest() override
    {
        for (UWindow* w : desktop->getWindows(-1))
            if (w->isA("TransportWindow"))
                w->close();
        run();
        MModelServices::instance().transportDevice = nullptr;
        device->release();
        UIWizard::resetForTests();
        TGTransport::resetForTesting();
        FDefaultPool::resetForTesting();
    }
    TransportWindow* openWindow()
    {
        auto* window = new TransportWindow(device);
        window->show();
        return window;
    }
    // The built children's left edges and widths, left to right.
    static std::vector<std::pair<int32_t, int32_t>> layout(TransportWindow* window)
    {
        std::vector<UView*> children;
        window->getChildren(children);
        std::vector<std::pair<int32_t, int32_t>> out;
        for (UView* child : children)
            out.emplace_back(child->getFrame().left, child->getWidth());
        return out;
    }
    static bool perform(TransportWindow* window, const char* name)
    {
        GAction action(TransportDevice::kCommandCategory, name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", &action, 0);
        return window->handleMessage(&message);
    }

    TransportDevice* device = nullptr;
};

using Layout = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(TransportWindowTest, AllSectionsSideBySideAtFirst)
{
    TransportWindow* window = openWindow();
    EXPECT_STREQ(window->getName().text(), "Transport");
    EXPECT_EQ(window->getVisibleParts(), int32_t(0xFFFFF3FF));
    EXPECT_EQ(window->getLayout(), -2);
    EXPECT_EQ(layout(window),
              (Layout{{0, 10}, {10, 20}, {30, 30}, {60, 40}, {100, 50}, {150, 60}, {210, 70}, {280, 80}}));
    EXPECT_EQ(window->getWidth(), 360);
    EXPECT_EQ(window->getHeight(), 40);
    for (int32_t i = 0; i < TransportWindow::kSectionCount; ++i)
        EXPECT_TRUE(window->isPartVisible(i)) << i;
    EXPECT_NE(window->getLeftLocatorView(), nullptr);
    EXPECT_NE(window->getRightLocatorView(), nullptr);
    // "time" counts only as a time control: not the text field of that name before it.
    ASSERT_NE(window->getTimeControl(), nullptr);
    EXPECT_NE(dynamic_cast<FakeTimeControl*>(window->getTimeControl()), nullptr);
    // The panel's values are the device's, but for its time fields' own.
    EXPECT_EQ(window->getValue("cycle"), device->getValue("cycle"));
    EXPECT_NE(window->getValue("cycleLeftTime"), device->getValue("cycleLeftTime"));
    EXPECT_EQ(window->getValue("cycleLeftTime"), window->getShownTime("cycleLeftTime"));
    EXPECT_EQ(window->getValue("close"), window->getCloseValue());
}

// Each time field shows the device's time in its own domain (bars and beats, or seconds
// for the second position field), follows a change of the device's at once while the
// transport stands, and hands a time set in it to the device's value.
TEST_F(TransportWindowTest, TheTimeFieldsFollowTheDevicesTimesAndHandTypedOnesBack)
{
    TransportWindow* window = openWindow();
    struct Field {
        const char* name;
        const char* source;
        bool musical;
    } fields[] = {{"time", "time", true},
                  {TransportWindow::kSecondsName, "time", false},
                  {"cycleLeftTime", "cycleLeftTime", true},
                  {"cycleRightTime", "cycleRightTime", true}};
    double at = 1.5;
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        TTimeValue* shown = window->getShownTime(field.name);
        auto* source = dynamic_cast<TTimeValue*>(device->getValue(field.source));
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(shown->getDomain().isMusical(), field.musical);
        const bool position = std::string(field.source) == "time";
        // The device's time moves as the program moves it: the field follows once the
        // change is delivered.
        // (The device's idle pass sets its position so; the locators move together.)
        if (position)
            source->setTime(TTime(gSecondsDomain, at));
        else
            device->setLocators(TTime(gSecondsDomain, at), TTime(gSecondsDomain, at + 4.0), false);
        FDependencies::getTable().flushDeferred(nullptr);
        const double expected = field.source == std::string("cycleRightTime") ? at + 4.0 : at;
        EXPECT_DOUBLE_EQ(TTime(gSecondsDomain, shown->getTime()).getValue(), expected);
        // A time set in the field as an edit does (the owner told) reaches the device.
        shown->setTimeAndNotify(TTime(gSecondsDomain, expected + 1.0));
        EXPECT_DOUBLE_EQ(TTime(gSecondsDomain, source->getTime()).getValue(), expected + 1.0);
        at += 0.5;
    }
    // Without a device the panel has no time fields of its own.
    auto* bare = new TransportWindow(nullptr);
    EXPECT_EQ(bare->getShownTime("time"), nullptr);
    EXPECT_EQ(bare->getValue("time"), nullptr);
    bare->release();
}

// A panel shown past the desktop's right edge moves back onto it, as far as it must; one
// that fits stays where it is.
TEST_F(TransportWindowTest, ThePanelIsShownWholeOnTheDesktop)
{
    const URect desktopRect = UDesktop::getDesktopRect();
    TransportWindow* window = openWindow();
    const int32_t w = window->getWidth();
    window->close();
    run();
    const int32_t lastX = desktopRect.right - w;
    struct Case {
        UPoint stored, shown;
    } cases[] = {
        {{lastX - 1, 100}, {lastX - 1, 100}}, {{lastX, 100}, {lastX, 100}}, {{lastX + 1, 100}, {lastX, 100}},
        {{desktopRect.left - 1, 100}, {desktopRect.left, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.x) + "," + std::to_string(c.stored.y));
        auto* panel = new TransportWindow(device);
        panel->setPosition(c.stored);
        panel->setStateBits(UWindow::kStateRestored, true);
        panel->show();
        EXPECT_EQ(panel->getPosition(), c.shown);
        panel->close();
        run();
    }
}

TEST_F(TransportWindowTest, HidingTheLastSectionIsRefused)
{
    TransportWindow* window = openWindow();
    for (int32_t i = 0; i < 5; ++i)
        window->setPartVisible(i, false);
    const int32_t rebuilds = window->getRebuildCount();
    EXPECT_EQ(layout(window), (Layout{{0, 10}, {10, 70}, {80, 80}}));
    window->setPartVisible(5, false);
    EXPECT_TRUE(window->isPartVisible(5));
    EXPECT_EQ(window->getRebuildCount(), rebuilds);
    // Showing a shown section changes nothing either.
    window->setPartVisible(5, true);
    EXPECT_EQ(window->getRebuildCount(), rebuilds);
}

TEST_F(TransportWindowTest, LayoutsAndTheirMenuChoices)
{
    TransportWindow* window = openWindow();
    EXPECT_FALSE(window->canShowAll());
    ASSERT_TRUE(window->choose(TransportWindow::kFirstLayoutTag));
    EXPECT_EQ(window->getLayout(), 0);
    EXPECT_EQ(window->getVisibleParts(), 0x10000);
    EXPECT_EQ(layout(window), (Layout{{0, 100}}));
    EXPECT_EQ((std::vector<int32_t>{window->getWidth(), window->getHeight()}), (std::vector<int32_t>{100, 30}));
    EXPECT_FALSE(window->isPartVisible(1));
    EXPECT_TRUE(window->canShowAll());
    // "Locators" from "Buttons Only": that section alone between the end pieces.
    ASSERT_TRUE(window->choose(TransportWindow::kFirstSectionTag + 1));
    EXPECT_EQ(window->getVisibleParts(), 0x2);
    EXPECT_EQ(layout(window), (Layout{{0, 10}, {10, 30}, {40, 80}}));
    EXPECT_NE(window->getLeftLocatorView(), nullptr);
    EXPECT_TRUE(window->canShowAll());
    // "Time Display Only", then "Show All".
    ASSERT_TRUE(window->choose(TransportWindow::kFirstLayoutTag + 1));
    EXPECT_EQ(layout(window), (Layout{{0, 90}}));
    EXPECT_EQ(window->getLeftLocatorView(), nullptr) << "cleared at the rebuild";
    ASSERT_TRUE(window->choose(TransportWindow::kShowAllTag));
    EXPECT_EQ(window->getVisibleParts(), 0x3F);
    EXPECT_EQ(layout(window).size(), 8u);
    EXPECT_FALSE(window->canShowAll());
    EXPECT_FALSE(window->choose(99));
    // An index past the layouts builds nothing.
    window->setVisibleParts(3 << 16);
    EXPECT_TRUE(layout(window).empty());
}

// A secondary click on the panel opens its menu at the click: the six sections, a
// separator, the two layouts, "Show All".
TEST_F(TransportWindowTest, TheSecondaryClickMenuTogglesSectionsAndShowsAll)
{
    TransportWindow* window = openWindow();
    window->setPosition(UPoint(100, 200));
    run();
    auto pick = [&](int32_t entry) {
        UPoint p(15, 20);
        window->localToGlobal(p);
        int32_t y = p.y + 1 + entry * ui::kMenuItemHeight + ui::kMenuItemHeight / 2;
        if (entry > 5)
            y += ui::kMenuSeparatorHeight - ui::kMenuItemHeight;
        host.press(raster::Point{int16_t(p.y), int16_t(p.x)}, 2)
            .moveTo(raster::Point{int16_t(y), int16_t(p.x + 20)}, 100)
            .hold(50)
            .release(2);
        run();
    };
    // "Show All" is disabled while all are shown: nothing changes.
    const int32_t rebuilds = window->getRebuildCount();
    pick(9);
    EXPECT_EQ(window->getRebuildCount(), rebuilds);
    pick(1); // "Locators"
    EXPECT_FALSE(window->isPartVisible(1));
    EXPECT_TRUE(window->isPartVisible(0));
    EXPECT_EQ(layout(window).size(), 7u);
    pick(9); // "Show All", enabled now
    EXPECT_EQ(window->getVisibleParts(), TransportWindow::kAllSections);
    // With option and command held the click is not the menu's.
    host.keyDown(ui::kKeyOption).keyDown(ui::kKeyCommand);
    run();
    pick(1);
    host.keyUp(ui::kKeyCommand).keyUp(ui::kKeyOption);
    run();
    EXPECT_EQ(window->getVisibleParts(), TransportWindow::kAllSections);
    pick(7); // "Buttons Only"
    EXPECT_EQ(window->getLayout(), 0);
}

TEST_F(TransportWindowTest, TheInputActionsAreAnsweredWithTheirViewsOrWithout)
{
    TransportWindow* window = openWindow();
    ASSERT_TRUE(perform(window, "Input Position"));
    EXPECT_EQ(window->getFocusView(), window->getTimeControl());
    ASSERT_TRUE(perform(window, "Input Left Locator"));
    EXPECT_EQ(window->getFocusView(), window->getLeftLocatorView());
    ASSERT_TRUE(perform(window, "Input Right Locator"));
    EXPECT_EQ(window->getFocusView(), window->getRightLocatorView());
    window->setPartVisible(1, false);
    window->setPartVisible(3, false);
    ASSERT_EQ(window->getLeftLocatorView(), nullptr);
    ASSERT_EQ(window->getTimeControl(), nullptr);
    UView* focus = window->getFocusView();
    EXPECT_TRUE(perform(window, "Input Left Locator"));
    EXPECT_TRUE(perform(window, "Input Right Locator"));
    EXPECT_TRUE(perform(window, "Input Position"));
    EXPECT_EQ(window->getFocusView(), focus);
    EXPECT_FALSE(perform(window, "Start")) << "not the panel's";
}

TEST_F(TransportWindowTest, TheChoiceSurvivesInTheSettingsTheAttributesAndTheState)
{
    TransportWindow* window = openWindow();
    window->setLayout(1);
    window->close();
    run();
    int32_t stored = 0;
    ASSERT_TRUE(FDefaultPool::lookupInt("TransportWindow", "Visible Parts", stored));
    EXPECT_EQ(stored, 0x20000);
    window = openWindow();
    EXPECT_EQ(window->getLayout(), 1);

    // Attributes: an equal "Parts" does not rebuild, another one does.
    FAttributes attributes;
    ASSERT_TRUE(window->saveAttributes(attributes));
    EXPECT_EQ(attributes.getInt("Parts"), 0x20000);
    int32_t rebuilds = window->getRebuildCount();
    window->loadAttributes(attributes);
    EXPECT_EQ(window->getRebuildCount(), rebuilds);
    attributes.setInt("Parts", 0x5);
    window->loadAttributes(attributes);
    EXPECT_EQ(window->getVisibleParts(), 0x5);
    EXPECT_EQ(window->getRebuildCount(), rebuilds + 1);

    // The binary state: the window's record, the marker, the word, big-endian.
    FMemoryStream stream;
    ASSERT_TRUE(window->writeState(stream));
    ASSERT_EQ(stream.getSize(), 28);
    const auto* bytes = static_cast<const uint8_t*>(stream.getBuffer());
    EXPECT_EQ(std::vector<uint8_t>(bytes + 20, bytes + 28),
              (std::vector<uint8_t>{0x0E, 0x29, 0xD8, 0xBE, 0, 0, 0, 0x05}));
    window->setLayout(0);
    stream.rewind();
    ASSERT_TRUE(window->readState(stream));
    EXPECT_EQ(window->getVisibleParts(), 0x5);
    // Another marker: the choice stays, the read succeeds.
    FMemoryStream other;
    ASSERT_TRUE(window->writeState(other));
    auto* writable = const_cast<uint8_t*>(static_cast<const uint8_t*>(other.getBuffer()));
    writable[20] = 0x0F;
    writable[27] = 0x01;
    window->setLayout(0);
    rebuilds = window->getRebuildCount();
    other.rewind();
    EXPECT_TRUE(window->readState(other));
    EXPECT_EQ(window->getLayout(), 0);
    EXPECT_EQ(window->getRebuildCount(), rebuilds);
}

TEST_F(TransportWindowTest, TheCloseButtonClosesAfterTheEvent)
{
    TransportWindow* window = openWindow();
    window->setLayout(0);
    window->getCloseValue()->changeValue(1);
    EXPECT_TRUE(desktop->containsWindow(window)) << "still open inside the click";
    FMessenger::getMessenger()->dispatch();
    run();
    EXPECT_EQ(findTransportWindow(), nullptr);
}

TEST_F(TransportWindowTest, AClickOnTheCloseButtonClosesThePanel)
{
    TransportWindow* window = openWindow();
    window->setLayout(0);
    run();
    auto* button = dynamic_cast<UControl*>(window->findViewAt(UPoint(10, 10), true));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->getValue(), window->getCloseValue());
    UPoint p(10, 10);
    window->localToGlobal(p);
    host.click(raster::Point{int16_t(p.y), int16_t(p.x)});
    run();
    EXPECT_EQ(findTransportWindow(), nullptr);
}

TEST_F(TransportWindowTest, TheDeviceOpensOnePanelAndThePanelCommandToggles)
{
    UView* made = device->createView(0);
    auto* window = dynamic_cast<TransportWindow*>(made);
    ASSERT_NE(window, nullptr);
    window->show();
    EXPECT_EQ(device->createView(0), window);
    EXPECT_EQ(device->createView(1), nullptr);
    EXPECT_EQ(TransportWindowFactory::instance()->createWindow(nullptr), window);
    EXPECT_TRUE(TransportWindowFactory::instance()->isFactoryOf(window));
    GAction panel(TransportDevice::kCommandCategory, "Panel");
    FMessage message{uint32_t(kActionPerform)};
    message.setObject("Action", &panel, 0);
    EXPECT_TRUE(device->handleMessage(&message));
    run();
    EXPECT_EQ(findTransportWindow(), nullptr);
    EXPECT_TRUE(device->handleMessage(&message));
    EXPECT_NE(findTransportWindow(), nullptr);
    // The input actions open the panel first when none is.
    findTransportWindow()->close();
    run();
    GAction input(TransportDevice::kCommandCategory, "Input Left Locator");
    FMessage inputMessage{uint32_t(kActionPerform)};
    inputMessage.setObject("Action", &input, 0);
    EXPECT_TRUE(device->handleMessage(&inputMessage));
    ASSERT_NE(findTransportWindow(), nullptr);
    EXPECT_EQ(findTransportWindow()->getFocusView(), findTransportWindow()->getLeftLocatorView());
}

// A skin without any of the panel's views offers no panel: "Panel" is disabled and neither it
// nor an input action opens an empty one; one section is enough to build it.
TEST_F(TransportWindowTest, ASkinWithoutThePanelsViewsOffersNoPanel)
{
    struct Case {
        const char* skin;
        int32_t answer;
    } cases[] = {
        {"<skin><templates><template name='Other' size='0,0,10,10'/></templates></skin>", -1},
        {"<skin><templates><template name='hSection2' size='0,0,40,40'><label title='2'/></template>"
         "</templates></skin>",
         1},
    };
    const auto ask = [&](uint32_t id, const char* name) {
        GAction action(TransportDevice::kCommandCategory, name);
        FMessage message{id};
        message.setObject("Action", &action, 0);
        return offerMessage(device, &message);
    };
    for (const Case& c : cases) {
        UIWizard::resetForTests();
        UIWizard::instance().addDescriptionText(c.skin);
        EXPECT_EQ(ask(kActionQuery, "Panel"), c.answer) << c.skin;
        EXPECT_EQ(ask(kActionPerform, "Input Left Locator") > 0, c.answer > 0) << c.skin;
        EXPECT_EQ(findTransportWindow() != nullptr, c.answer > 0) << c.skin;
        if (TransportWindow* open = findTransportWindow()) {
            open->close();
            run();
        }
        EXPECT_EQ(ask(kActionPerform, "Panel"), c.answer) << c.skin;
        EXPECT_EQ(findTransportWindow() != nullptr, c.answer > 0) << c.skin;
        if (TransportWindow* open = findTransportWindow()) {
            open->close();
            run();
        }
    }
}

TEST_F(TransportWindowTest, TheDefaultLocationIsStoredOnce)
{
    storeDefaultTransportWindowLocation();
    auto* at = dynamic_cast<UPoint*>(FDefaultPool::getObject("TransportWindow", "Location", "UPoint", 0));
    ASSERT_NE(at, nullptr);
    const URect desktopRect = UDesktop::getDesktopRect();
    // Without the "bmTransportMain" bitmap.
    EXPECT_EQ(*at, UPoint(desktopRect.left + 200, desktopRect.bottom - 300));
    FDefaultPool::setObject("TransportWindow", "Location", new UPoint(7, 9), 0);
    storeDefaultTransportWindowLocation();
    EXPECT_EQ(*dynamic_cast<UPoint*>(FDefaultPool::getObject("TransportWindow", "Location", "UPoint", 0)), UPoint(7, 9));
}

}} // namespace
} // namespace lumetra::testing
