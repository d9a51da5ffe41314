// The port menu made by skins, and its click on the headless window server: the pop-up
// shows the port's real connection and the row after the choice is the one its user made.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/midi/views/PPortMenu.h"
#include "devices/ui/PPortValue.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class OneValue : public UDescriptionClient {
public:
    UValue* getValue(const char* name) override { return std::string(name) == "port" ? &value : nullptr; }
    UIntValue value;
};

TEST(PortMenuTest, SkinsMakeItByItsClassNameOverANamedValue)
{
    UIWizard::resetControlClassesForTests();
    ASSERT_TRUE(registerPortMenuControlClass());
    UControlFactory factory = UIWizard::findControlClass("PPortMenu");
    ASSERT_NE(factory, nullptr);
    OneValue client;
    UIControlElement element;
    element.setName("port");
    element.position = UPoint(4, 6);
    element.width = 120;
    element.height = 18;
    element.title = "MIDI Input";
    element.tip = "Where the timecode comes from";
    UView* view = factory(&element, &client);
    ASSERT_NE(view, nullptr);
    auto* menu = dynamic_cast<PPortMenu*>(view);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isA("PPortMenu"));
    EXPECT_EQ(menu->getValue(), &client.value);
    EXPECT_STREQ(menu->getToolTip().text(), "Where the timecode comes from");
    const URect frame = menu->getFrame();
    // At the element's place; the option menu widens itself for its title.
    EXPECT_EQ((std::vector<int32_t>{frame.left, frame.top, frame.bottom}), (std::vector<int32_t>{4, 6, 24}));
    EXPECT_GE(frame.right, 124);
    menu->release();

    element.setName("missing");
    EXPECT_EQ(factory(&element, &client), nullptr);
    EXPECT_EQ(factory(&element, nullptr), nullptr);
    UIWizard::resetControlClassesForTests();
}

// An interface with two MIDI outputs.
class Interface : public PDevice {
public:
    Interface() : PDevice("IF")
    {
        for (const char* name : {"Out 1", "Out 2"})
            addOutput(new PMidiOutput(this, name), true);
    }
    CmObject* clone() const override { return nullptr; }
    // Grouped as the MIDI interfaces are.
    bool isA(const char* name) const override
    {
        return (name && std::strcmp(name, "PMidiInterface") == 0) || PDevice::isA(name);
    }
};

// What a menu's user does with a choice: connects its port to the chosen one.
class Connector : public CmObject {
public:
    CmObject* clone() const override { return nullptr; }
    void update(CmObject* sender, int32_t) override
    {
        auto* value = dynamic_cast<PPortValue*>(sender);
        if (!value)
            return;
        ++choices;
        // Read before the disconnection, which the value follows.
        PPort* chosen = value->getSelectedPort();
        port->disconnectAll();
        if (chosen)
            port->connect(chosen);
    }
    PPort* port = nullptr;
    int32_t choices = 0;
};

class PortMenuClick : public WindowTest {
protected:
    PortMenuClick()
    {
        PStudio::resetGlobal();
        studio = new PStudio();
        device = new Interface();
        studio->addDevice(device, 0);
        PPortValue::clearMaxCache();
        track = new PMidiInput(nullptr, "Track In");
        connector.port = track;
        value = studio->createPortValue(track, "PMidiEvent", 0);
        value->setOwner(&connector, 7);
        window = open<UDocWindow>(URect(40, 60, 400, 260), "ports");
        menu = new PPortMenu(URect(10, 10, 210, 28), PPortMenu::kSkinStyle, value, nullptr, 0);
        window->addChild(menu);
        run();
        host.server().setMenusShownHook([this] { shownValue = value->getValue(); });
    }
    ~PortMenuClick() override
    {
        host.server().setMenusShownHook(nullptr);
        window->removeChild(menu);
        menu->release();
        value->setOwner(nullptr, 0);
        value->release();
        track->disconnectAll();
        track->release();
        studio->clear();
        delete studio;
    }
    // Presses on the menu and lets go over `row` of its pop-up, which opens at the menu's
    // origin: "Not Connected", the separator, "Out 1", "Out 2"; a negative row lets go
    // beside the pop-up.
    void choose(int32_t row)
    {
        UPoint p(0, 0);
        menu->localToGlobal(p);
        const int32_t heights[] = {ui::kMenuItemHeight, ui::kMenuSeparatorHeight, ui::kMenuItemHeight,
                                   ui::kMenuItemHeight};
        int32_t y = p.y;
        for (int32_t i = 0; i < row; ++i)
            y += heights[i];
        const raster::Point to = row < 0 ? raster::pt(p.x + 300, p.y + 120) : raster::pt(p.x + 20, y + 4);
        host.press(raster::pt(p.x + 2, p.y + 2)).moveTo(to, 100).hold(50).release();
        ui::EventRecord down;
        ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
        EXPECT_TRUE(menu->onMouseDown(UPoint(2, 2)));
    }
    std::string shownText() const
    {
        CmStr text;
        menu->getText(text);
        return text.text();
    }

    PStudio* studio = nullptr;
    Interface* device = nullptr;
    PMidiInput* track = nullptr;
    PPortValue* value = nullptr;
    Connector connector;
    UDocWindow* window = nullptr;
    PPortMenu* menu = nullptr;
    std::optional<int32_t> shownValue;
};

// Before each click the value shows a row the port was re-wired from behind its back.
TEST_F(PortMenuClick, ThePopUpOpensOnTheRealConnectionAndTheChoiceIsShownAfter)
{
    track->connect(device->getOutput(1));
    ASSERT_EQ(value->getValue(), 3);
    const struct {
        const char* name;
        int32_t stale;
        int32_t row; // let go over, -1 beside the pop-up
        int32_t during;
        int32_t choices;
        int32_t connected; // output index, -1 none
        int32_t after;
        const char* text;
    } cases[] = {
        {"let go beside the pop-up", 2, -1, 3, 0, 1, 3, "Out 2"},
        {"Out 1 chosen", 0, 2, 3, 1, 0, 2, "Out 1"},
        {"Not Connected chosen", 3, 0, 2, 2, -1, 0, "Not Connected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        value->setValue(c.stale);
        shownValue.reset();
        choose(c.row);
        ASSERT_TRUE(shownValue.has_value()) << "the pop-up never showed";
        EXPECT_EQ(*shownValue, c.during);
        EXPECT_EQ(connector.choices, c.choices);
        EXPECT_EQ(studio->findConnectedPort(track), c.connected < 0 ? nullptr : device->getOutput(c.connected));
        EXPECT_EQ(value->getValue(), c.after);
        EXPECT_EQ(shownText(), c.text);
        EXPECT_FALSE(menu->getOwnFlags() & UOptionMenu::kOpen);
    }
}

}} // namespace
} // namespace lumetra::testing
