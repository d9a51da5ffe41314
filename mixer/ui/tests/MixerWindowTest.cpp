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
#include "framework/GCommandManager.h"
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
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIElement.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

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

// A channel's end is announced by its device node's destructor, when the channel is no
// longer a mixer channel to a dynamic cast: the window must still drop it there, or the
// device's next change walks a strip over freed memory.
TEST_F(MixerWindowTest, AChannelDestroyedWhileShownLeavesTheWindowAtItsOwnEndNotice)
{
    new StripChannel("A", device, 0, 70);
    auto* b = new StripChannel("B", device, 1, 70);
    new StripChannel("C", device, 2, 70);
    openWindow();
    deviceChanged();
    ASSERT_EQ(stripNames(*window), (std::vector<std::string>{"A#1", "B#2", "C#3"}));
    device->removeChannel(b);
    b->release(); // the last reference: its destructor announces the end
    EXPECT_EQ(stripNames(*window), (std::vector<std::string>{"A#1", "C#2"}));
    EXPECT_EQ(window->getShownChannels().size(), 2u);
    deviceChanged();
    EXPECT_EQ(stripNames(*window), (std::vector<std::string>{"A#1", "C#2"}));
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
    // So does one destroyed while shown, at the end notice of its node's destructor.
    device->removeChannel(c);
    c->release();
    EXPECT_EQ(shownNames(*view), (std::vector<std::string>{"B"}));
    auto* blank = new StripChannel("Blank", device, 3, 0);
    view->addChannel(blank, 0);
    EXPECT_EQ(view->getShownChannels().size(), 1u) << "a channel without a strip is not listed";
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

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The cookies of the panels a factory was asked for, in order, and how each panel is made.
std::vector<int32_t> gOpened;
UView* openRecorded(int32_t cookie, PPanelMaker*, bool)
{
    gOpened.push_back(cookie);
    return nullptr;
}
// A floating panel of its own.
UView* openFloating(int32_t cookie, PPanelMaker*, bool)
{
    gOpened.push_back(cookie);
    return new UPanel(URect(40, 60, 200, 160), 0, "Floating");
}
// A plain view the studio puts into a document window.
UView* openPlain(int32_t cookie, PPanelMaker*, bool)
{
    gOpened.push_back(cookie);
    return new UView(URect(7, 9, 7 + 200, 9 + 120), "Plain Panel");
}

// A floating panel that refuses to close when asked.
class StubbornPanel : public UPanel {
public:
    StubbornPanel() : UPanel(URect(40, 60, 200, 160), 0, "Stubborn") {}
    bool canClose() override { return false; }
};
UView* openStubborn(int32_t cookie, PPanelMaker*, bool)
{
    gOpened.push_back(cookie);
    return new StubbornPanel();
}

// Hears a view's end.
class EndWatch : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { ended = ended || hint == 2; }
    bool ended = false;
};

// Counts the studio's announcements of a changed maker list.
class HintWatch : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { panels += hint == PStudio::kHintPanelsChanged ? 1 : 0; }
    int32_t panels = 0;
};

class PanelStripTest : public testing::WindowTest {
protected:
    PanelStripTest() { gOpened.clear(); }
    ~PanelStripTest() override
    {
        studio->release();
        PStudio::resetGlobal();
        GCommandManager::reset();
    }
    // Answers the receiver's integer answer to a Devices action.
    int32_t act(const char* category, const char* name)
    {
        auto* action = new GAction(category, name);
        FMessage message{uint32_t(kActionPerform)};
        message.setObject("Action", action, 0);
        const int32_t answer = offerMessage(studio, &message);
        action->release();
        return answer;
    }
    int32_t choose(int32_t tag)
    {
        FMessage message{uint32_t(1002)};
        message.setInt("Tag", tag);
        return offerMessage(studio, &message);
    }
    PStudio* studio = new PStudio();
};

TEST_F(PanelStripTest, MakersAreSortedByNameAndEachHasADevicesCommand)
{
    HintWatch hints;
    studio->addDependent(&hints);
    EXPECT_EQ(studio->getPanelMakerCount(), 0);
    EXPECT_EQ(studio->addPanelMaker("Mixer", 1, &openRecorded), 1);
    EXPECT_EQ(studio->addPanelMaker("Inputs", 2, &openRecorded), 1);
    EXPECT_EQ(studio->addPanelMaker("Mixer", 3, &openRecorded), 1) << "a second maker of a name is kept";
    EXPECT_EQ(hints.panels, 3);
    ASSERT_EQ(studio->getPanelMakerCount(), 3);
    const char* const sorted[] = {"Inputs", "Mixer", "Mixer"};
    for (int32_t i = 0; i < 3; ++i) {
        CmStr name;
        ASSERT_TRUE(studio->getPanelMakerName(i, name));
        EXPECT_STREQ(name.text(), sorted[i]);
    }
    // Out of range: false, the name untouched.
    for (int32_t index : {-1, 3, 4}) {
        CmStr name("kept");
        EXPECT_FALSE(studio->getPanelMakerName(index, name)) << index;
        EXPECT_STREQ(name.text(), "kept");
        EXPECT_EQ(studio->togglePanel(index), nullptr);
    }
    EXPECT_NE(GCommandManager::instance().findCommand("Devices", "Inputs"), nullptr);
    EXPECT_NE(GCommandManager::instance().findCommand("Devices", "Mixer"), nullptr);
    // The makers are the window factories of their names.
    EXPECT_EQ(UWindowManager::getInstance()->findFactoryById("Inputs"), studio->getPanelMaker(0));

    // The Devices menu: Inputs 0x12000, Mixer 0x12001, the studio their target.
    UMenu menu;
    studio->fillPanelMenu(&menu);
    ASSERT_EQ(menu.countItems(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.getItem(i)->getTitle(), sorted[i]);
        EXPECT_EQ(menu.getItem(i)->getTag(), 0x12000 + i);
        EXPECT_EQ(menu.getItem(i)->getTarget(), studio);
    }
    // A chosen item toggles its maker; other tags are not the studio's.
    struct Choice {
        int32_t tag;
        int32_t answer;
        std::vector<int32_t> opened;
    };
    const Choice choices[] = {
        {0x12001, 1, {1}}, {0x12000, 1, {2}},  {0x12002, 1, {3}}, {0x12003, 1, {}},
        {0x12FFF, 1, {}},  {0x11FFF, 0, {}},   {0x13000, 0, {}},  {0x2000, 0, {}},
    };
    for (const Choice& choice : choices) {
        gOpened.clear();
        EXPECT_EQ(choose(choice.tag), choice.answer) << std::hex << choice.tag;
        EXPECT_EQ(gOpened, choice.opened) << std::hex << choice.tag;
    }

    // Removing takes the maker of that name and cookie only.
    EXPECT_FALSE(studio->removePanelMaker("Mixer", 7));
    EXPECT_FALSE(studio->removePanelMaker("Mix", 1));
    EXPECT_FALSE(studio->removePanelMaker(nullptr, 1));
    EXPECT_EQ(hints.panels, 3) << "nothing changed";
    EXPECT_TRUE(studio->removePanelMaker("Mixer", 3));
    EXPECT_EQ(hints.panels, 4);
    ASSERT_EQ(studio->getPanelMakerCount(), 2);
    gOpened.clear();
    studio->togglePanelByName("Mixer");
    EXPECT_EQ(gOpened, std::vector<int32_t>{1});
    EXPECT_TRUE(studio->removePanelMaker("Inputs", 2));
    EXPECT_EQ(UWindowManager::getInstance()->findFactoryById("Inputs"), nullptr);
    studio->removeDependent(&hints);
}

TEST_F(PanelStripTest, AFloatingPanelTogglesOpenAndClosed)
{
    studio->addPanelMaker("Floating", 5, &openFloating);
    UWindow* window = studio->togglePanel(0);
    ASSERT_NE(window, nullptr);
    run();
    EXPECT_TRUE(window->isA("UPanel"));
    EXPECT_TRUE(window->isShown());
    EXPECT_EQ(window->getParentWindow(), UDesktop::getDesktop());
    EXPECT_EQ(studio->getPanelMaker(0)->getView(), window);
    EndWatch watch;
    window->addDependent(&watch);
    // Open: the second toggle closes it and the maker forgets it.
    EXPECT_EQ(studio->togglePanel(0), nullptr);
    run();
    EXPECT_TRUE(watch.ended);
    EXPECT_EQ(studio->getPanelMaker(0)->getView(), nullptr);
    // The third opens a new one.
    UWindow* again = studio->togglePanelByName("Floating");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(gOpened, (std::vector<int32_t>{5, 5}));
    again->close();
    run();
}

TEST_F(PanelStripTest, APanelThatRefusesStaysOpenUnlessTheProgramQuits)
{
    studio->addPanelMaker("Stubborn", 4, &openStubborn);
    UWindow* window = studio->togglePanel(0);
    ASSERT_NE(window, nullptr);
    run();
    EndWatch watch;
    window->addDependent(&watch);
    studio->togglePanel(0);
    run();
    EXPECT_FALSE(watch.ended) << "it did not agree";
    EXPECT_EQ(studio->getPanelMaker(0)->getView(), window);
    controller->quit();
    studio->togglePanel(0);
    EXPECT_TRUE(watch.ended) << "closed without asking while quitting";
    EXPECT_EQ(studio->getPanelMaker(0)->getView(), nullptr);
    EXPECT_EQ(gOpened, std::vector<int32_t>{4});
}

TEST_F(PanelStripTest, ADocumentPanelBehindIsRaisedNotClosed)
{
    studio->addPanelMaker("Plain", 9, &openPlain);
    UWindow* window = studio->togglePanelByName("Plain");
    ASSERT_NE(window, nullptr);
    run();
    // A document window at (100, 100) as large as the view, titled with its name.
    EXPECT_TRUE(window->isA("UDocWindow"));
    EXPECT_EQ(window->getFrame(), URect(100, 100, 300, 220));
    EXPECT_STREQ(window->getName().text(), "Plain Panel");
    UView* view = studio->getPanelMaker(0)->getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrame(), URect(0, 0, 200, 120));
    EXPECT_EQ(window->getFirstChild(), view);
    EXPECT_TRUE(studio->getPanelMaker(0)->isFactoryOf(window));
    EndWatch watch;
    window->addDependent(&watch);

    auto* other = open<testing::UDocWindow>(URect(50, 50, 400, 300), "front");
    run();
    ASSERT_FALSE(window->isActive());
    EXPECT_EQ(studio->togglePanel(0), nullptr);
    run();
    EXPECT_FALSE(watch.ended) << "raised, not closed";
    EXPECT_TRUE(window->isActive());
    // Now the active window: the toggle closes it.
    studio->togglePanel(0);
    run();
    EXPECT_TRUE(watch.ended);
    EXPECT_EQ(gOpened, std::vector<int32_t>{9});
    other->close();
    run();
}

TEST_F(PanelStripTest, RemovingAnOpenMakerClosesItsPanel)
{
    studio->addPanelMaker("Plain", 9, &openPlain);
    studio->addPanelMaker("Floating", 5, &openFloating);
    UWindow* plain = studio->togglePanelByName("Plain");
    UWindow* floating = studio->togglePanelByName("Floating");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(floating, nullptr);
    run();
    EndWatch plainWatch;
    EndWatch floatingWatch;
    plain->addDependent(&plainWatch);
    floating->addDependent(&floatingWatch);
    EXPECT_TRUE(studio->removePanelMaker("Plain", 9));
    run();
    EXPECT_TRUE(plainWatch.ended);
    EXPECT_FALSE(floatingWatch.ended);
    // Clearing the studio takes the rest.
    studio->clear();
    run();
    EXPECT_TRUE(floatingWatch.ended);
    EXPECT_EQ(studio->getPanelMakerCount(), 0);
}

TEST_F(PanelStripTest, DevicesActionsOpenTheStripAndToggleByName)
{
    studio->addPanelMaker("Floating", 5, &openFloating);
    struct Case {
        const char* category;
        const char* name;
        int32_t answer;
    };
    const Case cases[] = {
        {"Transport", "Floating", 0}, // not a Devices action
        {"Devices", "Setup", 0},      // the setup dialog is opened elsewhere
        {"Devices", "Nothing", 0},    // no such maker
        {"Devices", "Floating", 1},   // opened
        {"Devices", "Floating", 0},   // closed again: no new panel
    };
    for (const Case& c : cases)
        EXPECT_EQ(act(c.category, c.name), c.answer) << c.category << "/" << c.name;
    run();
    EXPECT_EQ(gOpened, std::vector<int32_t>{5});

    EXPECT_EQ(studio->getPanelStrip(), nullptr);
    EXPECT_EQ(act("Devices", "Show Panels"), 1);
    UWindow* strip = studio->getPanelStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isA("PPanelStrip"));
    EXPECT_EQ(act("Devices", "Show Panels"), 1);
    EXPECT_EQ(studio->getPanelStrip(), strip) << "brought to the front, not made again";
    // Deactivating closes the strip.
    studio->activate();
    EndWatch watch;
    strip->addDependent(&watch);
    studio->deactivate();
    run();
    EXPECT_TRUE(watch.ended);
    EXPECT_EQ(studio->getPanelStrip(), nullptr);
}

TEST_F(PanelStripTest, TheStudioIsACommandTargetWhileActive)
{
    const auto& targets = GCommandManager::instance().getCommandTargets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), studio), 0);
    studio->activate();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), studio), 1);
    studio->deactivate();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), studio), 0);
}

TEST_F(PanelStripTest, LayoutsReopenAPanelAndTheStrip)
{
    studio->addPanelMaker("Plain", 9, &openPlain);
    UWindowFactory* maker = UWindowManager::getInstance()->findFactoryById("Plain");
    ASSERT_EQ(maker, studio->getPanelMaker(0));
    EXPECT_STREQ(maker->getFactoryId(), "Plain");
    // Closed: the maker opens it hidden (the layout shows it); open: the same window.
    UWindow* window = maker->createWindow(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isShown());
    EXPECT_EQ(maker->createWindow(nullptr), window);
    EXPECT_TRUE(maker->acceptsWindow(window, nullptr));
    EXPECT_EQ(gOpened, std::vector<int32_t>{9});
    window->close();
    run();

    UWindowFactory* strips = UWindowManager::getInstance()->findFactoryById("PPanelStrip");
    ASSERT_NE(strips, nullptr);
    UWindow* strip = strips->createWindow(nullptr);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip, studio->getPanelStrip());
    EXPECT_EQ(strips->createWindow(nullptr), strip);
    EXPECT_TRUE(strips->isFactoryOf(strip));
    EXPECT_TRUE(strips->acceptsWindow(strip, nullptr));
    auto* other = open<testing::UDocWindow>(URect(50, 50, 400, 300), "other");
    EXPECT_FALSE(strips->isFactoryOf(other));
    EXPECT_FALSE(maker->isFactoryOf(other));
    other->close();
    strip->close();
    run();
    EXPECT_EQ(studio->getPanelStrip(), nullptr) << "its end reaches the studio";
}

TEST_F(PanelStripTest, TheDevicesPanelHasAnEqualButtonPerPanelAndIsRebuiltOnANewMaker)
{
    studio->addPanelMaker("ZOV Send Effects", 1, &openRecorded);
    studio->addPanelMaker("Track Mixer", 2, &openRecorded);
    studio->addPanelMaker("A panel with a name far too long for a hundred pixels", 3, &openRecorded);
    studio->showPanelStrip();
    auto* panel = dynamic_cast<PPanelStrip*>(studio->getPanelStrip());
    ASSERT_NE(panel, nullptr);
    run();
    EndWatch watch;
    panel->addDependent(&watch);
    EXPECT_STREQ(panel->getName().text(), "Devices");
    EXPECT_TRUE(panel->isShown());
    std::vector<UView*> buttons;
    panel->getColumn()->getChildren(buttons);
    ASSERT_EQ(buttons.size(), 3u);
    const int32_t height = UScheme::getCurrentScheme() ? UScheme::getCurrentScheme()->getMetric(1) : 20;
    const char* const titles[] = {"A panel with a name far too long for a hundred pixels", "Track Mixer",
                                  "ZOV Send Effects"};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = dynamic_cast<UTextButton*>(buttons[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->getName().text(), titles[i]);
        EXPECT_EQ(button->getWidth(), buttons[0]->getWidth()) << "equal widths";
        EXPECT_GE(button->getWidth(), PPanelStrip::kButtonWidth);
        // The widest title, far past the hundred pixels, is not cut.
        EXPECT_LE(measureTextWidth(button->getCaptionFont(), titles[i]), button->getCaptionRect().getWidth())
            << titles[i];
        EXPECT_EQ(button->getHeight(), height);
        EXPECT_EQ(button->getValue()->getTag(), PPanelStrip::kFirstTag + int32_t(i));
    }
    // At the desktop's right edge, 100 below its top, as large as its column.
    const URect& desktop = UDesktop::getDesktopRect();
    EXPECT_EQ(panel->getPosition().x + panel->getWidth(), desktop.right);
    EXPECT_EQ(panel->getPosition().y, desktop.top + PPanelStrip::kTopOffset);
    EXPECT_EQ(panel->getWidth(), panel->getColumn()->getWidth());
    EXPECT_EQ(panel->getHeight(), panel->getColumn()->getHeight());

    // A press toggles that button's panel.
    dynamic_cast<UTextButton*>(buttons[1])->getValue()->changeValue(1);
    EXPECT_EQ(gOpened, std::vector<int32_t>{2});
    // A new maker replaces the strip with one that lists it.
    studio->addPanelMaker("ZOV Outputs", 4, &openRecorded);
    run();
    EXPECT_TRUE(watch.ended);
    auto* rebuilt = dynamic_cast<PPanelStrip*>(studio->getPanelStrip());
    ASSERT_NE(rebuilt, nullptr);
    buttons.clear();
    rebuilt->getColumn()->getChildren(buttons);
    EXPECT_EQ(buttons.size(), 4u);
    // So does a removed one.
    studio->removePanelMaker("Track Mixer", 2);
    run();
    rebuilt = dynamic_cast<PPanelStrip*>(studio->getPanelStrip());
    ASSERT_NE(rebuilt, nullptr);
    buttons.clear();
    rebuilt->getColumn()->getChildren(buttons);
    EXPECT_EQ(buttons.size(), 3u);
    rebuilt->close();
    run();
}

TEST_F(PanelStripTest, ADoubleClickOnABusMenuOpensTheSendEffectsPanel)
{
    test::FakeBusses busses;
    studio->addPanelMaker("ZOV Outputs", 2, &openRecorded);
    studio->addPanelMaker("ZOV Send Effects", 1, &openRecorded);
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
    EXPECT_EQ(gOpened, std::vector<int32_t>{1});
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

}} // namespace
} // namespace lumetra
