// The mixer's output and master panels and the effect slot view: the strips' answers to the skins'
// names against the mixer's numbered values, the strip count and scrolling by the driver's
// outputs, the output view count, the master window fixed to its strip, and a slot view losing its
// effect and taking the next one through its posted "UpdateView".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/UValueProxy.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UScrollView.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIViewElement.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/editors/SvFXRack.h"
#include "zovhost/editors/ZOVFXEditorFactory.h"
#include "zovhost/editors/ZOVOutputWindow.h"
#include "zovhost/editors/ZOVPluginSlotView.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/mixer/ZOVMixerDevice.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using D = ZOVMixerDevice;

// Members are destroyed after the destructor body and in reverse order of declaration, so the
// mixer is shut down while the busses and the built-in plug-ins still exist. A new member that the
// mixer needs must therefore live here too, not in a test's own scope.
class OutputWindowsTest : public testing::WindowTest {
protected:
    OutputWindowsTest() { busses.engine.driverOutputs = 8; }
    ~OutputWindowsTest() override
    {
        // A test that shuts the mixer down itself must clear the flag, or shutdown would run a
        // second time here.
        if (started)
            ZOVMixerDevice::shutdown();
    }
    // The mixer over a driver with that many outputs.
    void start(int32_t outputs)
    {
        // The output count has to be set before make() builds the busses, and the busses must
        // exist before the mixer starts over them. The method returns void because ASSERT_TRUE
        // needs that.
        busses.engine.driverOutputs = outputs;
        busses.make();
        started = ZOVMixerDevice::startup();
        ASSERT_TRUE(started);
    }
    // The pointer is dereferenced unchecked, so this may be called only between start() and
    // shutdown().
    D& mixer() { return *ZOVMixerDevice::get(); }
    // The idle loop: deferred changes, then the posted messages they caused.
    void idle()
    {
        // With the two steps swapped, a message posted by a deferred change would stay in the
        // queue until the next idle().
        run();
        FMessenger::getMessenger()->dispatch();
    }

    testing::BuiltInPlugIns plugins;
    testing::BussesFixture busses;
    bool started = false;
};

std::vector<UView*> childrenOf(const UView* view)
{
    std::vector<UView*> children;
    view->getChildren(children);
    return children;
}

// A skin element of the class "view" with that name, data and place.
UIViewElement* viewElement(const char* name, const char* data = "")
{
    // The caller owns the element and deletes it. Attributes are read first and resolved
    // afterwards, and only then is the element handed to a createCustomView.
    auto* element = new UIViewElement();
    FXmlAttributeList list;
    list.set("name", name);
    list.set("data", data);
    // The four numbers are left, top, width and height: a view made from this element gets the
    // frame (3, 4, 53, 18), as 3 + 50 = 53 and 4 + 14 = 18. The tests below rely on that
    // rectangle.
    list.set("size", "3,4,50,14");
    element->readAttributes(list);
    element->resolve();
    return element;
}

// A strip covers two neighbouring busses, so its names fall into two groups: those with one value
// for the pair and those with one value per bus, told apart by a trailing 1 or 2. Both are checked
// against the mixer's tag numbering.
TEST_F(OutputWindowsTest, OutputStripsAnswerTheirPairsNumberedValues)
{
    start(16);
    struct Name {
        const char* name;
        int32_t first; // the tag of the first bus or pair
        bool perPair;
        int32_t offset;
    };
    // The spelling counts: "mastermeterMax1" has a small m in the middle, and lookups are
    // case-sensitive, as "MasterName" further down finds nothing.
    const Name names[] = {
        {"masterActive", D::kTagBusEnable0, true, 0},      {"masterVolume1", D::kTagOutputVolume0, false, 0},
        {"masterVolume2", D::kTagOutputVolume0, false, 1}, {"masterLink", D::kTagBusLink0, true, 0},
        {"masterPeak1", D::kTagPeak0, false, 0},           {"masterPeak2", D::kTagPeak0, false, 1},
        {"masterClip1", D::kTagClip0, false, 0},           {"masterClip2", D::kTagClip0, false, 1},
        {"masterMeter1", D::kTagMeter0, false, 0},         {"masterMeter2", D::kTagMeter0, false, 1},
        {"mastermeterMax1", D::kTagMeterMax0, false, 0},   {"mastermeterMax2", D::kTagMeterMax0, false, 1},
        {"masterMap", D::kTagBusOutput0, true, 0},         {"masterName", D::kTagBusName0, true, 0},
    };
    // The first, a middle and the last strip of the window.
    for (int32_t firstBus : {0, 2, 6}) {
        SCOPED_TRACE(firstBus);
        auto* strip = new ZOVOutputWindowStrip(URect(0, 0, 120, 300), &mixer(), firstBus);
        std::vector<UValue*> seen;
        for (const Name& n : names) {
            // For firstBus 2, "masterLink" is kTagBusLink0 + 1, since the pair index is 2 / 2,
            // while "masterPeak2" is kTagPeak0 + 3, the second bus of the pair. For firstBus 6 the
            // same names give + 3 and + 7.
            const int32_t tag = n.first + (n.perPair ? firstBus / 2 : firstBus + n.offset);
            UValue* value = strip->getValue(n.name);
            // Checked before the comparison, because two null pointers would compare equal and
            // hide an unknown name.
            ASSERT_NE(value, nullptr) << n.name;
            EXPECT_EQ(value, mixer().queryParameterKind5(tag)) << n.name;
            seen.push_back(value);
        }
        // The skin's own numbered names reach the same values (1-based bus and pair numbers).
        EXPECT_EQ(strip->getValue("masterVolume2"),
                  mixer().getValue(("volume" + std::to_string(firstBus + 2)).c_str()));
        // The mixer's names count from 1 where the tags count from 0: firstBus 2 compares with
        // "volume4" and "name2".
        EXPECT_EQ(strip->getValue("masterName"), mixer().getValue(("name" + std::to_string(firstBus / 2 + 1)).c_str()));
        // A pair strip answers whole names from its own list and nothing else. Even a numbered
        // name of the mixer's form, such as "volume1", gives null instead of being passed on,
        // unlike in the strip for a single bus.
        for (const char* other : {"masterVolume", "masterVolume3", "volume1", "MasterName", "", "masterMeter0"})
            EXPECT_EQ(strip->getValue(other), nullptr) << other;
        EXPECT_EQ(strip->getValue(nullptr), nullptr);
        EXPECT_EQ(strip->testCondition("firstBus"), firstBus == 0);
        for (const char* other : {"firstbus", "stereo", "", "synth"})
            EXPECT_FALSE(strip->testCondition(other)) << other;
        EXPECT_FALSE(strip->testCondition(nullptr));
        strip->release();
    }
}

// The element's name alone decides here: exactly "labelL" and "labelR" make a label. A longer or
// shorter name makes no view, and neither does "masterName", which is a value name.
TEST_F(OutputWindowsTest, OutputStripsLabelsAreTheirLeftAndRightLabelsOnly)
{
    start(8);
    auto* strip = new ZOVOutputWindowStrip(URect(0, 0, 120, 300), &mixer(), 2);
    struct Case {
        const char* name;
        bool label;
    };
    for (const Case& c : {Case{"labelL", true}, Case{"labelR", true}, Case{"label", false}, Case{"labelLR", false},
                          Case{"masterName", false}}) {
        SCOPED_TRACE(c.name);
        UIViewElement* element = viewElement(c.name);
        // The view comes back with a reference that the caller has to release, even though the
        // strip also remembers the label for getLeftLabel() or getRightLabel().
        UView* view = strip->createCustomView(element, nullptr);
        EXPECT_EQ(view != nullptr, c.label);
        if (view != nullptr) {
            auto* label = dynamic_cast<ULabel*>(view);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->getFrame(), URect(3, 4, 53, 18));
            // The label starts without text; only its place is taken from the element.
            EXPECT_STREQ(label->getName().text(), "");
            EXPECT_EQ(std::string(c.name) == "labelL" ? strip->getLeftLabel() : strip->getRightLabel(), label);
            view->release();
        }
        delete element;
    }
    // A missing element is a permitted argument and makes no view.
    EXPECT_EQ(strip->createCustomView(nullptr, nullptr), nullptr);
    strip->release();
}

// The pair strip's "ZOVMultiOutputStrip" elements: data "L" is its first bus, "R" its second;
// only the window's very first bus carries the first-strip flag; other data make nothing.
TEST_F(OutputWindowsTest, OutputStripsMakeABusStripForEachSideOfTheirPair)
{
    start(16);
    struct Case {
        int32_t firstBus;
        const char* data;
        int32_t bus; // -1: no strip
    };
    // The bus is firstBus for "L" and firstBus + 1 for "R", so pair 6 with "R" gives bus 7. The
    // last four rows show that the data must match exactly: empty, both letters, a small letter or
    // a digit make no strip.
    const Case cases[] = {{0, "L", 0}, {0, "R", 1}, {2, "L", 2}, {2, "R", 3}, {6, "R", 7},
                          {0, "", -1}, {0, "LR", -1}, {0, "l", -1}, {0, "2", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstBus) + " " + c.data);
        auto* strip = new ZOVOutputWindowStrip(URect(0, 0, 120, 300), &mixer(), c.firstBus);
        UIViewElement* element = viewElement(ZOVMultiOutputStrip::kTemplate, c.data);
        UView* view = strip->createCustomView(element, nullptr);
        // The element is deleted before the view is looked at, so the new strip must not keep
        // using it.
        delete element;
        auto* made = dynamic_cast<ZOVMultiOutputStrip*>(view);
        EXPECT_EQ(view != nullptr, c.bus >= 0);
        if (made != nullptr) {
            EXPECT_EQ(made->getBus(), c.bus);
            EXPECT_EQ(made->getFrame(), URect(3, 4, 53, 18)) << "at the element's place";
            EXPECT_STREQ(made->getLabel().text(), c.bus % 2 == 0 ? "L" : "R");
            // Only the window's first bus strip is the first strip.
            EXPECT_EQ(made->testCondition("stripL"), c.bus != 0);
            // The pair strip files its bus strips by side, 0 for left and 1 for right: bus 3 of
            // the pair starting at 2 is found at index 1.
            EXPECT_EQ(strip->getBusStrip(c.bus % 2), made);
            EXPECT_EQ(made->getValue("masterVolume"), mixer().queryParameterKind5(D::kTagOutputVolume0 + c.bus));
        }
        if (view != nullptr)
            view->release();
        strip->release();
    }
}

// The strip count is outputs / 2, rounded down and capped at 4: 7 outputs give 3 strips and leave
// the odd output without one, while 16 would give 8 and are cut to 4. Each case runs its own mixer
// from start to shutdown.
TEST_F(OutputWindowsTest, TheOutputWindowHasAStripPerPairUpToFourThatScroll)
{
    struct Case {
        int32_t outputs;
        int32_t strips;
    };
    // Bounds: none below a pair, one at 2, three at 6 and 7, four from 8 (the most) on.
    const Case cases[] = {{1, 0}, {2, 1}, {3, 1}, {6, 3}, {7, 3}, {8, 4}, {9, 4}, {16, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs);
        start(c.outputs);
        // Makes sure the driver's count reached the busses, as the strip count expected below is
        // derived from it.
        ASSERT_EQ(AHostBusses::get()->getOutputCount(), c.outputs);
        auto* window = new ZOVOutputWindow(&mixer());
        EXPECT_STREQ(window->getName().text(), "ZOV Outputs");
        EXPECT_EQ(window->getWindowStyle(), ZOVOutputWindow::kWindowStyle);
        EXPECT_EQ(mixer().getOutputViewCount(), 1) << "counted also without strips";
        ASSERT_EQ(window->getStripCount(), c.strips);
        const int32_t sw = ZOVOutputWindow::kStripWidth, sh = ZOVOutputWindow::kStripHeight;
        int32_t x = 0;
        // Strips stand side by side without gaps, each starting where the last one ended: strip 2
        // covers 2 * sw to 3 * sw and shows busses 4 and 5.
        for (int32_t i = 0; i < c.strips; ++i) {
            ZOVOutputWindowStrip* strip = window->getStrip(i);
            EXPECT_EQ(strip->getFirstBus(), 2 * i);
            EXPECT_EQ(strip->getFrame(), URect(x, 0, x + sw, sh)) << i;
            x += sw;
        }
        // An index one past the last strip gives null; for a window without strips that is index
        // 0.
        EXPECT_EQ(window->getStrip(c.strips), nullptr);
        UScrollView* scroll = nullptr;
        for (UView* child : childrenOf(window))
            if (auto* found = dynamic_cast<UScrollView*>(child))
                scroll = found;
        // Only the full set of four gets a scroll view. The limits rectangle holds minimum width,
        // minimum height, maximum width and maximum height in that order, so equal pairs mean that
        // the size cannot change.
        if (c.strips == 4) {
            ASSERT_NE(scroll, nullptr);
            const int32_t height = window->getHeight();
            EXPECT_GT(height, sh) << "room for the scroll bar";
            // It can shrink to one strip, widen to four, and keeps its height.
            EXPECT_EQ(window->getSizeLimits(), URect(sw, height, 4 * sw, height));
        } else {
            EXPECT_EQ(scroll, nullptr);
            if (c.strips > 0) {
                EXPECT_EQ(window->getSizeLimits(), URect(c.strips * sw, sh, c.strips * sw, sh)) << "fixed";
            }
        }
        // The window is released before the mixer it was built on, and the view count must be back
        // at 0 by then.
        window->release();
        EXPECT_EQ(mixer().getOutputViewCount(), 0);
        ZOVMixerDevice::shutdown();
        // Tells the fixture's destructor that this mixer is already gone; the next start() sets
        // the flag again.
        started = false;
    }
}

TEST_F(OutputWindowsTest, TheMasterWindowIsItsStripsSizeAndRebuildsOnUpdateView)
{
    start(8);
    auto* window = new ZOVMasterWindow(&mixer());
    EXPECT_STREQ(window->getName().text(), "ZOV Master");
    EXPECT_EQ(window->getWindowStyle(), ZOVMasterWindow::kWindowStyle);
    EXPECT_EQ(mixer().getOutputViewCount(), 1);
    // An output window is opened beside the master window to show that one counter serves both
    // classes.
    auto* second = new ZOVOutputWindow(&mixer());
    EXPECT_EQ(mixer().getOutputViewCount(), 2) << "both kinds count";
    ZOVMasterStrip* strip = window->getStrip();
    ASSERT_NE(strip, nullptr);
    // Minimum and maximum are the same pair of numbers, so the window is fixed to its strip. The
    // values are copied out now because the strip itself is replaced further down.
    const URect limits(strip->getWidth(), strip->getHeight(), strip->getWidth(), strip->getHeight());
    EXPECT_EQ(window->getSizeLimits(), limits);
    EXPECT_EQ(childrenOf(window), std::vector<UView*>{strip});
    // The strip's names are the mixer's.
    EXPECT_EQ(strip->getValue("masterGain"), mixer().getValue("masterGain"));
    // The master strip does pass names to the mixer; "volume3" is counted from 1 and so means the
    // bus with index 2.
    EXPECT_EQ(strip->getValue("volume3"), mixer().queryParameterKind5(D::kTagOutputVolume0 + 2));
    EXPECT_FALSE(strip->testCondition("stereo"));

    // The message is handed over directly instead of being posted, so the rebuild is finished when
    // handleMessage returns and can be checked without running the loop.
    auto* update = new FMessage("UpdateView");
    EXPECT_FALSE(window->handleMessage(update)) << "rebuilt, still not handled";
    update->release();
    // The strip is asked for again, since the earlier pointer belongs to the strip that was taken
    // out. Comparing old and new addresses would prove nothing, because memory can be reused.
    ASSERT_NE(window->getStrip(), nullptr);
    EXPECT_EQ(childrenOf(window), std::vector<UView*>{window->getStrip()}) << "the old strip is gone";
    EXPECT_EQ(window->getSizeLimits(), limits);
    second->release();
    window->release();
    EXPECT_EQ(mixer().getOutputViewCount(), 0);
}

TEST_F(OutputWindowsTest, MasterInsertElementsBecomeSlotViewsOfTheirSlot)
{
    start(8);
    struct Case {
        const char* name;
        const char* data;
        int32_t slot; // -1: no view
    };
    // Insert numbers in the skin count from 1 and slots from 0, so "insert2" is slot 1. There are
    // two master inserts: 0 and 3 fall outside and make no view, nor does a valid insert under
    // another element name.
    const Case cases[] = {{"ZOVMasterInsertView", "insert1", 0},  {"ZOVMasterInsertView", "insert2", 1},
                          {"ZOVMasterInsertView", "insert0", -1}, {"ZOVMasterInsertView", "insert3", -1},
                          {"ZOVMasterInsertView", "", -1},        {"OtherView", "insert1", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.data);
        UIViewElement* element = viewElement(c.name, c.data);
        UView* view = mixer().createCustomView(element, nullptr);
        auto* slot = dynamic_cast<ZOVPluginSlotView*>(view);
        EXPECT_EQ(view != nullptr, c.slot >= 0);
        if (slot != nullptr) {
            EXPECT_EQ(slot->getSlot(), c.slot);
            EXPECT_EQ(slot->getKind(), int32_t(kMasterEffectKind));
            // Each slot has a type value of its own, kTagMasterType0 + slot, and the view gives
            // out the same object under the name "insert".
            EXPECT_EQ(slot->getSlotValue(), mixer().queryParameterKind5(D::kTagMasterType0 + c.slot));
            EXPECT_EQ(slot->getValue("insert"), slot->getSlotValue());
        }
        if (view != nullptr)
            view->release();
        delete element;
    }
}

// The view's controls are tied to proxies that the view keeps, not to the effect's values. When
// the effect goes, the proxies lose their targets at once; when a new one arrives, a posted
// "UpdateView" looks it up and points the same proxies at it.
TEST_F(OutputWindowsTest, ASlotViewLosesItsEffectAndTakesTheNextOne)
{
    start(8);
    const int32_t plain = AFxManager::get()->findPlugIn("Plain", 0);
    ASSERT_GE(plain, 0);
    // The last argument is the plug-in's index in the manager's list, and -1 empties the slot, as
    // done further down. A result of 1 means that the change was made.
    ASSERT_EQ(mixer().installEffect(kMasterEffectKind, -1, 1, plain), 1);
    ANEffect* effect = AFxManager::get()->getEffect(kMasterEffectKind, -1, 1);
    ASSERT_NE(effect, nullptr);
    // Slot 1 holds the effect and slot 0 nothing, and both views are made after the install, so
    // the first must find its effect during construction. The empty one stays as a control that
    // changes in slot 1 do not reach slot 0.
    auto* view = new ZOVPluginSlotView(&mixer(), 1, kMasterEffectKind, "ZOVMasterInsertView");
    auto* empty = new ZOVPluginSlotView(&mixer(), 0, kMasterEffectKind, "ZOVMasterInsertView");
    ASSERT_EQ(view->getEffect(), effect);
    EXPECT_EQ(empty->getEffect(), nullptr);

    struct Proxy {
        const char* name;
        ZOVPluginSlotView::Proxy which;
        int32_t tag;
    };
    const Proxy proxies[] = {{"edit", ZOVPluginSlotView::kEdit, 4101},
                             {"power", ZOVPluginSlotView::kPower, 4098},
                             {"programName", ZOVPluginSlotView::kProgramName, 4099},
                             {"programChoice", ZOVPluginSlotView::kProgramChoice, 4100},
                             {"progUp", ZOVPluginSlotView::kProgramUp, 4096},
                             {"progDown", ZOVPluginSlotView::kProgramDown, 4097}};
    // For an effect, each proxy must point at the effect's value with the listed tag; for null, at
    // nothing. The name lookup has to return the proxy itself in both cases, so a control that
    // holds it keeps working across a change of effect.
    auto expectBound = [&](ZOVPluginSlotView* slot, ANEffect* to) {
        for (const Proxy& p : proxies) {
            UValueProxy* proxy = slot->getProxy(p.which);
            EXPECT_EQ(slot->getValue(p.name), proxy) << p.name;
            EXPECT_EQ(proxy->getTarget(), to != nullptr ? to->getValueForTag(p.tag) : nullptr) << p.name;
        }
    };
    expectBound(view, effect);
    expectBound(empty, nullptr);
    EXPECT_EQ(view->getProxy(ZOVPluginSlotView::kPower)->getValue(), effect->isActive() ? 1 : 0);
    // Other names are the owner's.
    EXPECT_EQ(view->getValue("masterGain"), mixer().getValue("masterGain"));
    // The name "insert" is not a proxy: it gives the slot's type value, here the one for slot 1,
    // whether or not an effect is loaded.
    EXPECT_EQ(view->getValue("insert"), mixer().queryParameterKind5(D::kTagMasterType0 + 1));

    // The slot emptied: the controls lose their targets at once, and the posted lookup finds
    // nothing.
    ASSERT_EQ(mixer().installEffect(kMasterEffectKind, -1, 1, -1), 1);
    // Nothing has run since the install call, so the view was told directly. The old effect
    // pointer is not used from here on.
    EXPECT_EQ(view->getEffect(), nullptr);
    expectBound(view, nullptr);
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(view));
    // Delivers the posted lookup while the slot is still empty, which must leave the view unbound.
    idle();
    EXPECT_EQ(view->getEffect(), nullptr);

    // An effect chosen again in the slot's menu (the type value tells the view, hint 1): bound
    // after the posted lookup; the other slot's view stays empty.
    view->getSlotValue()->changeValue(plain + 1);
    // The value is one more than the plug-in's index, so index 0 is chosen with 1. Only run() is
    // called here, not idle(), to catch the message while it is still waiting in the queue.
    run(); // the value's deferred change
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(view));
    idle();
    // The new effect is taken from the manager and not compared with the old pointer, as it could
    // lie at the same address.
    ANEffect* next = AFxManager::get()->getEffect(kMasterEffectKind, -1, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(view->getEffect(), next);
    expectBound(view, next);
    expectBound(empty, nullptr);

    // A direct "UpdateView" over an empty slot is not handled.
    auto* update = new FMessage("UpdateView");
    // The return value tells whether an effect was found: false over the empty slot, true over the
    // filled one. The master window, by contrast, returns false even after rebuilding.
    EXPECT_FALSE(empty->handleMessage(update));
    EXPECT_TRUE(view->handleMessage(update));
    update->release();
    expectBound(view, next);
    // Both views are released before the slot is emptied, so this last change has no view left to
    // update. The final idle() then clears what is still deferred or posted before the fixture
    // shuts the mixer down.
    empty->release();
    view->release();
    ASSERT_EQ(mixer().installEffect(kMasterEffectKind, -1, 1, -1), 1);
    idle();
}

// Two strips for the same bus are compared: the full one and the one with only meters. The latter
// answers fewer names by itself and hands the others, "masterVolume" among them, to the mixer.
TEST_F(OutputWindowsTest, MultiOutputStripsAnswerTheirBusAndPassTheRestToTheMixer)
{
    start(16);
    struct Name {
        const char* name;
        int32_t firstTag; // 0: the mixer's own value of the name
        bool vu;          // also answered by the meters-only strip
    };
    const Name names[] = {
        {"masterVolume", D::kTagOutputVolume0, false},
        {"masterPeak", D::kTagPeak0, false},
        {"masterClip", D::kTagClip0, true},
        {"masterMeter", D::kTagMeter0, true},
        {"mastermeterMax", D::kTagMeterMax0, true},
    };
    // The first bus, one inside and the last of the mixer's outputs.
    for (int32_t bus : {0, 5, D::kOutputs - 1}) {
        // Both constructors take the first-strip flag as their last argument, and only bus 0 sets
        // it here.
        SCOPED_TRACE(bus);
        auto* strip = new ZOVMultiOutputStrip(URect(0, 0, 40, 200), &mixer(), "Out", bus, bus == 0);
        auto* vu = new ZOVSmallOutputMultiVu(URect(0, 0, 20, 200), &mixer(), "Out", bus, bus == 0);
        for (const Name& n : names) {
            ASSERT_NE(strip->getValue(n.name), nullptr) << n.name;
            // The tag is the base plus the bus: for bus 5 "masterPeak" is kTagPeak0 + 5. No pair
            // is involved, so the names carry no 1 or 2.
            EXPECT_EQ(strip->getValue(n.name), mixer().queryParameterKind5(n.firstTag + bus)) << n.name;
            EXPECT_EQ(vu->getValue(n.name),
                      n.vu ? mixer().queryParameterKind5(n.firstTag + bus) : mixer().getValue(n.name))
                << n.name;
        }
        ASSERT_NE(strip->getValue("readEnable"), nullptr);
        // The read and write switches belong to the mixer as a whole, so no bus number is added
        // and every strip returns the same two values.
        EXPECT_EQ(strip->getValue("readEnable"), mixer().queryParameterKind5(D::kTagReadEnable));
        EXPECT_EQ(strip->getValue("writeEnable"), mixer().queryParameterKind5(D::kTagWriteEnable));
        EXPECT_EQ(strip->getValue("masterGain"), mixer().getValue("masterGain")) << "the mixer's";
        EXPECT_EQ(vu->getValue("volume2"), mixer().getValue("volume2")) << "the mixer's";
        // The two classes express the flag differently: "stripL" on the full strip is true when it
        // is not the first, while "first" on the meters-only strip is true when it is. The latter
        // does not answer "stripL", though it derives from the former.
        EXPECT_EQ(strip->testCondition("stripL"), bus != 0);
        EXPECT_EQ(vu->testCondition("first"), bus == 0);
        EXPECT_FALSE(vu->testCondition("stripL"));
        UIViewElement* label = viewElement("label");
        UView* made = strip->createCustomView(label, nullptr);
        ASSERT_NE(dynamic_cast<ULabel*>(made), nullptr);
        EXPECT_STREQ(made->getName().text(), "Out");
        made->release();
        made = vu->createCustomView(label, nullptr);
        ASSERT_NE(dynamic_cast<ULabel*>(made), nullptr);
        made->release();
        delete label;
        // "labelL" belongs to the pair strip; a strip for a single bus makes a view only for
        // "label" here.
        UIViewElement* other = viewElement("labelL");
        EXPECT_EQ(strip->createCustomView(other, nullptr), nullptr);
        delete other;
        vu->release();
        strip->release();
    }
}

// The mixer's hook opens each window once (a second request raises it), answers for its class,
// forwards updates, and the mixer's reset of its windows closes both.
TEST_F(OutputWindowsTest, TheMixerOpensRaisesUpdatesAndClosesBothWindows)
{
    start(8);
    const ZOVMixerHooks& hooks = ZOVMixerDevice::hooks();
    struct Kind {
        int32_t kind;
        const char* windowClass;
    };
    const Kind kinds[] = {{D::kOutputWindow, "ZOVOutputWindow"}, {D::kMasterWindow, "ZOVMasterWindow"}};
    for (const Kind& k : kinds) {
        // Requests go in by window kind but the open check by class name, so each row ties the two
        // together.
        EXPECT_FALSE(hooks.isWindowOpen(k.windowClass)) << k.windowClass;
        mixer().openWindow(k.kind);
        run();
        UWindow* window = hooks.getOpenWindow(k.kind);
        ASSERT_NE(window, nullptr) << k.windowClass;
        EXPECT_TRUE(window->isShown());
        EXPECT_TRUE(hooks.isWindowOpen(k.windowClass));
        mixer().openWindow(k.kind);
        run();
        // The same pointer after a second request shows that the open window was reused; the view
        // count of 2 below confirms that no extra window was made.
        EXPECT_EQ(hooks.getOpenWindow(k.kind), window) << "raised, not made again";
    }
    EXPECT_EQ(mixer().getOutputViewCount(), 2);
    ZOVMasterStrip* before = ZOVMasterWindow::getOpen()->getStrip();
    hooks.updateWindow("ZOVMasterWindow", "UpdateView");
    EXPECT_NE(ZOVMasterWindow::getOpen()->getStrip(), nullptr);
    // One child in all means that the rebuild replaced the strip and did not add a second one
    // beside it.
    EXPECT_EQ(childrenOf(ZOVMasterWindow::getOpen()).size(), 1u) << (before != nullptr ? "one strip" : "");
    // Kinds that are not ours still reach the hooks installed before.
    EXPECT_EQ(hooks.getOpenWindow(D::kPerformanceWindow), nullptr);
    mixer().closeWindows();
    // The loop runs before the checks, so a close that is finished there counts as well.
    run();
    for (const Kind& k : kinds) {
        EXPECT_FALSE(hooks.isWindowOpen(k.windowClass)) << k.windowClass;
        EXPECT_EQ(hooks.getOpenWindow(k.kind), nullptr) << k.windowClass;
    }
    EXPECT_EQ(mixer().getOutputViewCount(), 0);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Every new class is made by its registered name and answers its chain of bases.
TEST(OutputWindowClasses, AreMadeByNameAndAnswerTheirBases)
{
    struct Case {
        const char* name;
        std::vector<const char*> bases;
        std::vector<const char*> notBases;
    };
    // The lists also fix the direction of inheritance: ZOVSmallOutputMultiVu is a
    // ZOVMultiOutputStrip but not the other way round, and ZOVPluginSlotView derives from UView
    // without being a UBaseView.
    const Case cases[] = {
        {"ZOVOutputWindow", {"UBaseView", "UView", "FShared", "CmObject"}, {"ZOVMasterWindow", "UDocWindow"}},
        {"ZOVOutputWindowStrip", {"UBaseView", "UView", "FShared", "CmObject"}, {"ZOVOutputWindow"}},
        {"ZOVMasterWindow", {"UBaseView", "UView", "FShared", "CmObject"}, {"ZOVOutputWindow"}},
        {"ZOVMasterStrip", {"UBaseView", "UView", "FShared", "CmObject"}, {"ZOVOutputWindowStrip"}},
        {"ZOVPluginSlotView", {"UView", "FShared", "CmObject"}, {"UBaseView"}},
        {"SvFXRack", {"ZOVSlotRack", "UView", "FShared", "CmObject"}, {"UBaseView"}},
        {"ZOVMultiOutputStrip", {"UBaseView", "UView", "FShared", "CmObject"}, {"ZOVSmallOutputMultiVu"}},
        {"ZOVSmallOutputMultiVu", {"ZOVMultiOutputStrip", "UBaseView", "UView", "CmObject"}, {"ZOVOutputWindow"}},
        {"ZOVSmallOutputMultiFader", {"UBaseView", "UView", "FShared", "CmObject"}, {"ZOVMultiOutputStrip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmObject* made = FClassRegistry::getRegistry().createObject(c.name);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), c.name);
        EXPECT_TRUE(made->isA(c.name));
        for (const char* base : c.bases)
            EXPECT_TRUE(made->isA(base)) << base;
        for (const char* other : c.notBases)
            EXPECT_FALSE(made->isA(other)) << other;
        // Clones are of the same class.
        CmObject* copy = made->clone();
        // The clone carries its own reference, so copy and original are each released.
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->getClassName(), c.name);
        copy->release();
        made->release();
    }
    // The factory is one object, registered with the window manager, and not made by name.
    EXPECT_TRUE(ZOVFXEditorFactory::instance()->isA("UWindowFactory"));
    EXPECT_EQ(FClassRegistry::getRegistry().createObject("ZOVFXEditorFactory"), nullptr);
}

}} // namespace
} // namespace lumetra
