// Channel views and strips over a mixer device's channels, and the mixer window that keeps
// a row of strips in step with the device: order by channel number, strips kept across a
// device change, filtered and ended channels, numbering, width limits and the group
// actions; and the mixer views that show a device or a mixer set.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "devices/core/PStudio.h"
#include "devices/core/tests/SoloMuteTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "mixer/model/PMixerChannel.h"
#include "mixer/model/PMixerDevice.h"
#include "mixer/model/PMixerGroup.h"
#include "mixer/ui/PChannelView.h"
#include "mixer/ui/PMixerSet.h"
#include "mixer/ui/PMixerView.h"
#include "mixer/ui/PMixerWindow.h"
#include "mixer/ui/PPanelStrip.h"
#include "mixer/ui/ZOVBusValue.h"
#include "mixer/ui/ZOVMenuControls.h"
#include "mixer/ui/tests/FakeBusRegistry.h"
#include "ui/windows/UMenu.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextButton.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIElement.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {
namespace {

// What a skin-built strip does: a label the builder reports as "indexLabel", over a body
// as wide as the channel asks.
class TestStrip : public PChannelStrip {
public:
    TestStrip(int32_t width, int32_t height, bool withLabel)
        : PChannelStrip(URect(0, 0, width, height), "strip"), withLabel_(withLabel)
    {
    }

protected:
    UView* makeChannelView(PDeviceNode*) override
    {
        auto* body = new UView(URect(0, 0, getWidth(), getHeight()), "body");
        if (withLabel_) {
            UIElement element;
            FXmlAttributeList attributes;
            attributes.set("name", "indexLabel");
            element.readAttributes(attributes);
            body->addChild(verifyView(new ULabel(URect(0, 0, getWidth(), 16), "", 0, 0), &element));
        }
        return body;
    }

private:
    bool withLabel_;
};

class StripChannel : public PMixerChannel {
public:
    StripChannel(const char* name, PMixerDevice* device, uint32_t number, int32_t width = 60)
        : PMixerChannel(name, device, number), width_(width)
    {
        setChannelId(number);
        device->insertChannelSorted(this);
    }
    UView* createView(int32_t kind) override
    {
        ++made[kind];
        if (width_ <= 0)
            return nullptr;
        if (kind == PChannelView::kStripType)
            return new TestStrip(width_, 200, true);
        return new UView(URect(5, 7, 5 + width_, 7 + 50), "part");
    }
    UValue* getValue(const char* name) override
    {
        if (std::string(name) == "recordState" || std::string(name) == "level")
            return &own;
        return PMixerChannel::getValue(name);
    }
    bool testCondition(const char* name) override { return std::string(name) == "mine"; }
    std::map<int32_t, int> made;
    UIntValue own{0, 1};

private:
    int32_t width_;
};

class AnswerDevice : public PMixerDevice {
public:
    AnswerDevice() : PMixerDevice("Mixer") {}
    bool testCondition(const char* name) override { return std::string(name) == "device's"; }
};

class AcceptAll : public PMixerChannelFilter {
public:
    bool accepts(PMixerChannel* channel) override { return rejected.count(channel) == 0; }
    std::set<PMixerChannel*> rejected;
};

std::vector<std::string> stripNames(PMixerWindow& window)
{
    std::vector<UView*> strips;
    window.getStripRow()->getChildren(strips);
    std::sort(strips.begin(), strips.end(),
              [](const UView* a, const UView* b) { return a->getFrame().left < b->getFrame().left; });
    std::vector<std::string> names;
    for (UView* strip : strips) {
        auto* view = dynamic_cast<PChannelStrip*>(strip);
        auto* channel = view ? dynamic_cast<PMixerChannel*>(view->getChannel()) : nullptr;
        names.push_back(channel ? channel->getName().text() : "?");
        if (view && view->getIndexLabel())
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            names.back() += "#" + std::string(view->getIndexLabel()->getName().text());
#pragma GCC diagnostic pop
    }
    return names;
}

TEST(ChannelView, SameChannelTwiceDoesNotRebuildAndAMissingViewCollapses)
{
    auto* device = new PMixerDevice("Mixer");
    auto* wide = new StripChannel("Wide", device, 1, 80);
    auto* none = new StripChannel("None", device, 2, 0);
    auto* view = new PChannelView(URect(10, 20, 110, 220), 1004, "inserts");
    view->setChannel(wide);
    view->setChannel(wide);
    EXPECT_EQ(wide->made[1004], 1);
    ASSERT_NE(view->getChannelView(), nullptr);
    EXPECT_EQ(view->getFrame(), URect(5, 7, 85, 57));
    EXPECT_EQ(view->getChannelView()->getFrame(), URect(0, 0, 80, 50));

    view->setChannel(none);
    EXPECT_EQ(view->getChannelView(), nullptr);
    EXPECT_EQ(view->getFrame().getWidth(), 0);
    EXPECT_EQ(view->getFrame(), URect(0, 0, 0, 50));

    view->setChannel(wide);
    EXPECT_EQ(wide->made[1004], 2);
    view->setChannel(nullptr);
    EXPECT_EQ(view->getChannelView(), nullptr);
    view->release();
    device->release();
}

TEST(ChannelStrip, AnswersForItsChannelAndNumbersItsLabel)
{
    auto* studio = new PStudio();
    auto* transport = new PMixerDevice("Transport");
    studio->addDevice(transport, 0);
    UValue* record = transport->queryParameterKind5(PChannelStrip::kRecordStateTag);

    auto* device = new AnswerDevice();
    auto* channel = new StripChannel("One", device, 1);
    TestStrip strip(60, 200, true);
    // Without a channel: nothing but "recordState".
    EXPECT_EQ(strip.getValue("level"), nullptr);
    EXPECT_FALSE(strip.testCondition("mine"));
    EXPECT_EQ(strip.getValue("recordState"), record);

    strip.setChannel(channel);
    EXPECT_EQ(strip.getValue("level"), &channel->own);
    EXPECT_EQ(strip.getValue("recordState"), record) << "the transport's, not the channel's";
    // The channel's yes, the device's yes, neither.
    EXPECT_TRUE(strip.testCondition("mine"));
    EXPECT_TRUE(strip.testCondition("device's"));
    EXPECT_FALSE(strip.testCondition("nobody's"));

    // The index is kept without a label and shown + 1 once there is one.
    TestStrip bare(60, 200, false);
    bare.setIndex(4);
    EXPECT_EQ(bare.getIndex(), 4);
    EXPECT_EQ(bare.getIndexLabel(), nullptr);
    strip.setIndex(0);
    ASSERT_NE(strip.getIndexLabel(), nullptr);
    EXPECT_STREQ(strip.getIndexLabel()->getName().text(), "1");
    // Another view under the name clears the label.
    UIElement element;
    FXmlAttributeList attributes;
    attributes.set("name", "indexLabel");
    element.readAttributes(attributes);
    UView other(URect(0, 0, 5, 5), "x");
    EXPECT_EQ(strip.verifyView(&other, &element), &other);
    EXPECT_EQ(strip.getIndexLabel(), nullptr);

    strip.setChannel(nullptr);
    delete studio;
    device->release();
}

class MixerWindowTest : public testing::WindowTest {
protected:
    MixerWindowTest() : device(new AnswerDevice()) {}
    ~MixerWindowTest() override
    {
        if (window) {
            window->close();
            run();
        }
        device->release();
    }
    PMixerWindow* openWindow()
    {
        window = new PMixerWindow(URect(40, 60, 440, 320), UWindow::kStyleCloseBox, device);
        window->setFilter(&filter);
        window->show();
        run();
        return window;
    }
    void deviceChanged() { window->update(device, 1); }

    AnswerDevice* device;
    AcceptAll filter;
    PMixerWindow* window = nullptr;
};

TEST_F(MixerWindowTest, ChannelsAddedOneByOneStandInNumberOrder)
{
    openWindow();
    auto* five = new StripChannel("Five", device, 5);
    auto* two = new StripChannel("Two", device, 2);
    auto* nine = new StripChannel("Nine", device, 9);
    for (PMixerChannel* channel : {static_cast<PMixerChannel*>(five), static_cast<PMixerChannel*>(two),
                                   static_cast<PMixerChannel*>(nine)})
        ASSERT_NE(window->addChannel(channel), nullptr);
    window->renumberStrips();
    EXPECT_EQ(stripNames(*window), (std::vector<std::string>{"Two#1", "Five#2", "Nine#3"}));
    ASSERT_EQ(window->getShownChannels().size(), 3u);
    EXPECT_EQ(window->getShownChannels()[0], two);
    // A rejected channel and a channel without a strip get none.
    auto* off = new StripChannel("Off", device, 3);
    filter.rejected.insert(off);
    EXPECT_EQ(window->addChannel(off), nullptr);
    auto* blank = new StripChannel("Blank", device, 4, 0);
    EXPECT_EQ(window->addChannel(blank), nullptr);
    EXPECT_EQ(window->getShownChannels().size(), 3u);
}

TEST_F(MixerWindowTest, ADeviceChangeKeepsStripsDropsRejectedAndAddsNew)
{
    auto* a = new StripChannel("A", device, 0);
    auto* b = new StripChannel("B", device, 1);
    auto* c = new StripChannel("C", device, 2);
    openWindow();
    deviceChanged();
    EXPECT_EQ(stripNames(*window), (std::vector<std::string>{"A#1", "B#2", "C#3"}));
    UView* stripOfA = window->findStrip(a);
    UView* stripOfC = window->findStrip(c);

    // A new channel: the old strips stay (not rebuilt), the new one joins in number order.
    auto* d = new StripChannel("D", device, 3);
    deviceChanged();
    EXPECT_EQ(stripNames(*window), (std::vector<std::string>{"A#1", "B#2", "C#3", "D#4"}));
    EXPECT_EQ(window->findStrip(a), stripOfA);
    EXPECT_EQ(a->made[PChannelView::kStripType], 1);
    EXPECT_EQ(d->made[PChannelView::kStripType], 1);

    // The filter turns B away: its strip goes and the rest count from 1 again.
    filter.rejected.insert(b);
    deviceChanged();
    EXPECT_EQ(stripNames(*window), (std::vector<std::string>{"A#1", "C#2", "D#3"}));
    EXPECT_EQ(window->findStrip(c), stripOfC);
    EXPECT_EQ(window->findStrip(b), nullptr);

    // Without a filter nothing is wanted.
    window->setFilter(nullptr);
    deviceChanged();
    EXPECT_TRUE(stripNames(*window).empty());
    EXPECT_TRUE(window->getShownChannels().empty());
}

TEST_F(MixerWindowTest, AnEndingChannelLosesItsStripAndTheWidthLimitsShrink)
{
    auto* a = new StripChannel("A", device, 0, 70);
    auto* b = new StripChannel("B", device, 1, 70);
    new StripChannel("C", device, 2, 70);
    openWindow();
    deviceChanged();
    URect limits;
    window->getSizeLimits(limits);
    const int32_t left = window->getScrollView()->getFrame().left;
    EXPECT_EQ(limits.left, left);
    EXPECT_EQ(limits.right, left + window->getStripRow()->getWidth());
    EXPECT_EQ(limits.top, limits.bottom) << "the height stays";
    const int32_t before = limits.right;
    URect zoom;
    window->getStandardState(zoom);
    EXPECT_EQ(zoom.right, std::min(before, UDesktop::getDesktopRect().getWidth()));

    device->removeChannel(b);
    window->update(b, 2);
    b->release();
    EXPECT_EQ(stripNames(*window), (std::vector<std::string>{"A#1", "C#2"}));
    window->getSizeLimits(limits);
    EXPECT_LT(limits.right, before);
    // Another sender's end, or a change of a shown channel, is not the window's business.
    window->update(a, 1);
    EXPECT_EQ(stripNames(*window).size(), 2u);
}

TEST_F(MixerWindowTest, GroupAndUngroupAreEditActions)
{
    auto* a = new StripChannel("A", device, 0);
    auto* b = new StripChannel("B", device, 1);
    openWindow();
    test::SettableModifiers modifiers;
    device->selectChannel(a);
    modifiers.now = modifiers.last = PStudio::kShiftKey;
    device->selectChannel(b);
    modifiers.now = modifiers.last = 0;

    struct Case {
        const char* category;
        const char* name;
        uint32_t message;
        int32_t answer;
        bool grouped;
    };
    const Case cases[] = {
        {"Edit", "Group", kActionQuery, 1, false},
        {"Edit", "Group", kActionPerform, 1, true},
        {"Edit", "Ungroup", kActionQuery, 1, true},
        {"Mixer", "Ungroup", kActionPerform, 0, true},
        {"Edit", "Cut", kActionPerform, 0, true},
        {"Edit", "Ungroup", kActionPerform, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.name);
        GAction action(c.category, c.name);
        FMessage message(c.message);
        message.setObject("Action", &action, 0);
        EXPECT_EQ(offerMessage(window, &message), c.answer);
        EXPECT_EQ(a->getGroup() != nullptr, c.grouped);
        EXPECT_EQ(a->getGroup(), b->getGroup());
    }
}

TEST_F(MixerWindowTest, TheWindowAnswersViewMasterAndLeavesItsDevice)
{
    openWindow();
    EXPECT_EQ(device->getMixerWindow(), window);
    UValue* master = device->getParameterTag("viewMaster");
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master, window->getViewMasterValue());
    EXPECT_EQ(master->getTag(), 0);
    window->close();
    run();
    window = nullptr;
    EXPECT_EQ(device->getMixerWindow(), nullptr);
    EXPECT_EQ(device->getParameterTag("viewMaster"), nullptr);
}

std::vector<std::string> shownNames(PMixerView& view)
{
    std::vector<UView*> strips;
    view.getStripRow()->getChildren(strips);
    std::sort(strips.begin(), strips.end(),
              [](const UView* a, const UView* b) { return a->getFrame().left < b->getFrame().left; });
    std::vector<std::string> names;
    for (UView* strip : strips) {
        auto* channelView = dynamic_cast<PChannelView*>(strip);
        auto* channel = channelView ? dynamic_cast<PMixerChannel*>(channelView->getChannel()) : nullptr;
        names.push_back(channel ? channel->getName().text() : "?");
    }
    return names;
}

TEST(MixerView, AddsAtAnyPositionBelowTheCountAndFollowsItsDevice)
{
    auto* device = new PMixerDevice("Mixer");
    auto* a = new StripChannel("A", device, 0);
    auto* b = new StripChannel("B", device, 1);
    auto* c = new StripChannel("C", device, 2);
    auto* view = new PMixerView(URect(0, 0, 400, 300), device);
    view->addChannel(b, 0);
    view->addChannel(c, 0);
    view->addChannel(a, 5);
    // Position 0 goes first (not to the end), past the count appends.
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"C", "B", "A"}));
    view->removeChannel(b);
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"C", "A"}));
    // A device change adds what is missing at its device index.
    view->update(device, 1);
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"C", "B", "A"}));
    // An ending channel leaves.
    view->update(a, 2);
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"C", "B"}));
    auto* blank = new StripChannel("Blank", device, 3, 0);
    view->addChannel(blank, 0);
    EXPECT_EQ(view->getShownChannels().size(), 2u) << "a channel without a strip is not listed";
    view->release();
    device->release();
}

TEST(MixerSetView, ShowsTheSetsShownChannelsAndRebuildsOnItsChanges)
{
    auto* device = new PMixerDevice("Mixer");
    const char* const names[] = {"T0", "T1", "T2", "G0", "G1"};
    for (int32_t i = 0; i < 5; ++i)
        new StripChannel(names[i], device, uint32_t(i));
    auto* set = new PMixerSet("Set");
    set->addFolder(3, "Tracks");
    set->addFolder(2, "Groups");
    set->setChannelShown(0, 1, false);
    set->setChannelShown(1, 0, false);
    auto* view = new PMixerSetView(URect(0, 0, 400, 300), device);
    view->setMixerSet(set);
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"T0", "T2", "G1"}));
    // The set's change notice rebuilds the row.
    set->setChannelShown(0, 1, true);
    view->update(set, 1);
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"T0", "T1", "T2", "G1"}));
    int32_t position = -1;
    bool more = true;
    EXPECT_EQ(view->getChannelFor(1, 1, 0, position, more), device->getChannel(4));
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(more);
    // A channel's own change is ignored; the set's end empties the view.
    view->update(device->getChannel(0), 1);
    EXPECT_EQ(shownNames(*view).size(), 4u);
    set->release();
    EXPECT_EQ(view->getMixerSet(), nullptr);
    EXPECT_TRUE(shownNames(*view).empty());
    view->release();
    device->release();
}

// The item of the popped-up menu with that title.
std::string gChoose;
std::vector<std::string> gOffered;
UMenuItem* chooseByTitle(UMenu& menu, const UPoint&)
{
    gOffered.clear();
    UMenuItem* chosen = nullptr;
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        gOffered.push_back(menu.getItem(i)->getTitle());
        if (menu.getItem(i)->getTitle() == gChoose)
            chosen = menu.getItem(i);
    }
    return chosen;
}

TEST(BusMenuControl, AChoiceInTheBusMenuSetsTheChannelsBus)
{
    test::FakeBusses busses;
    ZOVMenuControl::setPopper(&chooseByTitle);
    ZOVBusValue bus(ZOVBusValue::kOutputPair);
    bus.setBusWidth(0, 9);
    bus.setValue(0);
    ZOVChannelBusMenuControl control(URect(0, 0, 80, 16), &bus, nullptr, UPoint(0, 0), ZOVMenuControl::kCentred);
    gChoose = "Group 1";
    EXPECT_TRUE(control.onMouseDown(UPoint(4, 4)));
    EXPECT_EQ(gOffered, (std::vector<std::string>{"Out 1", "Out 3", "~-~", "Group 1"}));
    EXPECT_EQ(bus.getValue(), 2);
    CmStr text;
    bus.getString(text);
    EXPECT_STREQ(text.text(), "Group 1");
    // No choice keeps the bus.
    gChoose = "";
    control.onMouseDown(UPoint(4, 4));
    EXPECT_EQ(bus.getValue(), 2);
    ZOVMenuControl::setPopper(nullptr);
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

// The devices whose panels a factory was asked for, in order.
std::vector<PDevice*> gOpened;
bool openRecorded(PDevice* device)
{
    gOpened.push_back(device);
    return true;
}

// Hears a view's end.
class EndWatch : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { ended = ended || hint == 2; }
    bool ended = false;
};

class PanelStripTest : public testing::WindowTest {
protected:
    PanelStripTest() { gOpened.clear(); }
    ~PanelStripTest() override
    {
        studio->release();
        PStudio::resetGlobal();
        first->release();
        second->release();
    }
    PStudio* studio = new PStudio();
    PDevice* first = new PDevice("First");
    PDevice* second = new PDevice("Second");
};

TEST_F(PanelStripTest, TheStudioOpensItsPanelMakersByNumberAndName)
{
    EXPECT_EQ(studio->getPanelCount(), 0);
    studio->addPanelMaker("ZOV Send Effects", first, &openRecorded);
    studio->addPanelMaker("Track Mixer", second, &openRecorded);
    studio->addPanelMaker("", second, &openRecorded);
    studio->addPanelMaker("No Factory", second, nullptr);
    ASSERT_EQ(studio->getPanelCount(), 2);
    CmStr name("kept");
    EXPECT_TRUE(studio->getPanelName(1, name));
    EXPECT_STREQ(name.text(), "Track Mixer");
    name = "kept";
    EXPECT_FALSE(studio->getPanelName(2, name));
    EXPECT_FALSE(studio->getPanelName(-1, name));
    EXPECT_STREQ(name.text(), "kept");
    EXPECT_TRUE(studio->openPanel(1));
    EXPECT_FALSE(studio->openPanel(2));
    EXPECT_FALSE(studio->openPanel(-1));
    EXPECT_TRUE(studio->openPanelByName("ZOV Send Effects"));
    EXPECT_FALSE(studio->openPanelByName("ZOV Send"));
    EXPECT_FALSE(studio->openPanelByName(nullptr));
    EXPECT_EQ(gOpened, (std::vector<PDevice*>{second, first}));
    // A name registered again takes the new maker; a device's makers go with it.
    studio->addPanelMaker("Track Mixer", first, &openRecorded);
    EXPECT_EQ(studio->getPanelCount(), 2);
    EXPECT_TRUE(studio->openPanel(1));
    EXPECT_EQ(gOpened.back(), first);
    studio->removePanelMakers(first);
    EXPECT_EQ(studio->getPanelCount(), 0);
}

TEST_F(PanelStripTest, TheDevicesPanelHasAnEqualButtonPerPanelAndClosesOnANewMaker)
{
    studio->addPanelMaker("ZOV Send Effects", first, &openRecorded);
    studio->addPanelMaker("Track Mixer", second, &openRecorded);
    studio->addPanelMaker("A panel with a name far too long for a hundred pixels", second, &openRecorded);
    auto* panel = new PPanelStrip();
    run();
    EndWatch watch;
    panel->addDependent(&watch);
    EXPECT_STREQ(panel->getName().text(), "Devices");
    EXPECT_TRUE(panel->isShown());
    std::vector<UView*> buttons;
    panel->getColumn()->getChildren(buttons);
    ASSERT_EQ(buttons.size(), 3u);
    const int32_t height = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(1) : 20;
    const char* const titles[] = {"ZOV Send Effects", "Track Mixer",
                                  "A panel with a name far too long for a hundred pixels"};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = dynamic_cast<UTextButton*>(buttons[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->getName().text(), titles[i]);
        EXPECT_EQ(button->getWidth(), buttons[0]->getWidth()) << "equal widths";
        EXPECT_GE(button->getWidth(), PPanelStrip::kButtonWidth);
        EXPECT_EQ(button->getHeight(), height);
        EXPECT_EQ(button->getValue()->getTag(), PPanelStrip::kFirstTag + int32_t(i));
    }
    // At the desktop's right edge, 100 below its top, as large as its column.
    const URect& desktop = UDesktop::getDesktopRect();
    EXPECT_EQ(panel->getPosition().x + panel->getWidth(), desktop.right);
    EXPECT_EQ(panel->getPosition().y, desktop.top + PPanelStrip::kTopOffset);
    EXPECT_EQ(panel->getWidth(), panel->getColumn()->getWidth());
    EXPECT_EQ(panel->getHeight(), panel->getColumn()->getHeight());

    // A press opens that button's panel.
    dynamic_cast<UTextButton*>(buttons[1])->getValue()->changeValue(1);
    EXPECT_EQ(gOpened, std::vector<PDevice*>{second});
    // A new maker closes the panel: its next opening lists the new one.
    studio->addPanelMaker("ZOV Outputs", first, &openRecorded);
    run();
    EXPECT_TRUE(watch.ended);
}

TEST_F(PanelStripTest, ADoubleClickOnABusMenuOpensTheSendEffectsPanel)
{
    test::FakeBusses busses;
    studio->addPanelMaker("ZOV Outputs", second, &openRecorded);
    studio->addPanelMaker("ZOV Send Effects", first, &openRecorded);
    ZOVMenuControl::setPopper(&chooseByTitle);
    gOffered.clear();
    gChoose = "";
    auto* bus = new ZOVBusValue(ZOVBusValue::kOutputPair);
    bus->setBusWidth(0, 9);
    auto* window = open<testing::UDocWindow>(URect(100, 100, 300, 200), "bus");
    auto* control = new ZOVChannelBusMenuControl(URect(10, 10, 90, 26), bus, nullptr, UPoint(0, 0),
                                                 ZOVMenuControl::kCentred);
    control->setDoubleClick(true);
    window->addChild(control);
    run();
    host.click(at(window, 20, 15));
    host.click(at(window, 20, 15));
    run();
    EXPECT_EQ(gOpened, std::vector<PDevice*>{first});
    EXPECT_TRUE(gOffered.empty()) << "no menu on a double click";
    // A single click pops the menu up instead.
    host.runTicks(120);
    host.click(at(window, 20, 15));
    run();
    EXPECT_EQ(gOpened.size(), 1u);
    EXPECT_FALSE(gOffered.empty());
    ZOVMenuControl::setPopper(nullptr);
    window->close();
    run();
    bus->release();
}

} // namespace
} // namespace lumetra
