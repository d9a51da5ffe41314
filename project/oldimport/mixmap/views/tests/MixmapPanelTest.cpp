// The mixer map panel on the headless window server: the control each kind makes, the
// switch strips by width, the end labels, the map frame and the window round it, the text
// fields, and the node keeping its panel through a close and a stored setup.
#include "project/oldimport/mixmap/views/MixmapPanel.h"

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "midi/devicemanager/tests/ArchiveFixture.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiInterface.h"
#include "midi/io/PMidiSocket.h"
#include "midi/io/PSubMidiParameter.h"
#include "foundation/messaging/FDependencies.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/DialogSeenTest.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UDesktop.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace {

class MixmapPanelTest : public DialogSeenTest {
protected:
    // A folder of each case's own, gone with it: shards of this program run side by side.
    ::lumetra::testing::TempFolder config_;
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    MixmapPanelTest()
    {
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        MidiFilterRegistry::shutDown();
        MidiFilterRegistry::startUp();
    }
    ~MixmapPanelTest() override
    {
        MidiFilterRegistry::shutDown();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // A control of the kind over a registered controller message; the map takes it.
    static MixmapMessageFilter* add(PLumetraMixmap& map, const char* name, int32_t kind, const MixmapFrame& frame,
                                    const char* low = "", const char* high = "", int32_t flags = 0)
    {
        const MidiPatternEntry entries[] = {{0xB0, 0xF0}, {0x07, 0xFF}, {0x00, 0xFF}};
        auto* simple = new MidiSimpleMessageFilter(entries, 3);
        auto* known = MidiFilterRegistry::get()->getStandardFilter(simple);
        simple->release();
        auto* made = new MixmapMessageFilter(known, name, 4096 + map.getControlCount(), kind, 0x000000, frame, low,
                                             high, flags, 0, nullptr);
        known->release();
        map.addFilter(made);
        made->release();
        return made;
    }

    static MixmapPanelWindow* open(PLumetraMixmap& map)
    {
        return dynamic_cast<MixmapPanelWindow*>(map.createView(PLumetraMixmap::kPanelKind));
    }
};

TEST_F(MixmapPanelTest, EachKindMakesItsControlAtItsFrameLessTheMapOrigin)
{
    auto* map = new PLumetraMixmap("Desk", 0, 0, 0);
    const struct {
        int32_t kind;
        const char* className;
    } kinds[] = {{MixmapMessageFilter::kNumberBox, "UValueBox"},   {MixmapMessageFilter::kVerticalSlider, "USlider"},
                 {MixmapMessageFilter::kHorizontalSlider, "USlider"}, {MixmapMessageFilter::kKnob, "UKnob"},
                 {MixmapMessageFilter::kSwitch, "UStateTextSwitch"},  {5, "UFrame"},
                 {-1, "UFrame"}};
    std::vector<MixmapMessageFilter*> made;
    int32_t x = 100;
    for (const auto& k : kinds) {
        made.push_back(add(*map, "C", k.kind, MixmapFrame(x, 50, x + 20, 90)));
        x += 30;
    }
    MixmapPanelWindow* panel = open(*map);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(map->getPanel(), panel);
    EXPECT_STREQ(panel->getName().text(), "Desk");
    // Nothing but the controls: the map starts at their top-left.
    EXPECT_EQ(map->getMapFrame(), MixmapFrame(100, 50, 100 + 30 * 6 + 20, 90));
    EXPECT_EQ(panel->getContent()->getFrame(), URect(0, 0, 200, 40));
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(kinds[i].kind);
        UView* view = panel->viewFor(made[i]);
        ASSERT_NE(view, nullptr);
        EXPECT_STREQ(view->getClassName(), kinds[i].className);
        // The switch takes its strip's size.
        if (kinds[i].kind != MixmapMessageFilter::kSwitch) {
            EXPECT_EQ(view->getFrame(), URect(int32_t(i) * 30, 0, int32_t(i) * 30 + 20, 40));
        }
    }
    // Sliders by their direction; a frame is titled with the control's name.
    EXPECT_TRUE(static_cast<USlider*>(panel->viewFor(made[1]))->getStyle() & USlider::kVertical);
    EXPECT_TRUE(static_cast<USlider*>(panel->viewFor(made[2]))->getStyle() & USlider::kHorizontal);
    EXPECT_STREQ(panel->viewFor(made[5])->getName().text(), "C");
    // Without an installed device's parameter a control edits a value of its own.
    UValue* own = panel->valueFor(made[3]);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getMax(), 127);
    EXPECT_EQ(findControlValue(*map, *made[3]), nullptr);
    panel->close();
    EXPECT_EQ(map->getPanel(), nullptr) << "the window's end is told to the node";
    map->release();
}

TEST_F(MixmapPanelTest, ASwitchTakesTheStripThatFitsItsWidth)
{
    const struct {
        int32_t width;
        MixmapImages::Size size;
    } widths[] = {{12, MixmapImages::kSmall},  {15, MixmapImages::kSmall}, {16, MixmapImages::kSmall},
                  {17, MixmapImages::kMedium}, {20, MixmapImages::kMedium}, {24, MixmapImages::kMedium},
                  {25, MixmapImages::kBig},    {40, MixmapImages::kBig}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        EXPECT_EQ(MixmapImages::sizeForWidth(w.width), w.size);
        auto* map = new PLumetraMixmap("Switches", 0, 0, 0);
        MixmapMessageFilter* on = add(*map, "On", MixmapMessageFilter::kSwitch, MixmapFrame(0, 0, w.width, 16), "Off",
                                      "On");
        MixmapPanelWindow* panel = open(*map);
        ASSERT_NE(panel, nullptr);
        auto* toggle = dynamic_cast<UStateTextSwitch*>(panel->viewFor(on));
        ASSERT_NE(toggle, nullptr);
        const int32_t side = MixmapImages::kSide[w.size];
        ASSERT_NE(toggle->getIcon(), nullptr);
        EXPECT_EQ(toggle->getIcon()->getWidth(), side);
        EXPECT_EQ(toggle->getIcon()->getHeight(), side * 4) << "off, on, on, off";
        EXPECT_EQ(toggle->getKind(), USwitchBase::kToggle);
        panel->close();
        map->release();
    }
    // The program's skin has no switch images: plain ones in the named colours stand in,
    // stacked off, on, on, off (and off, on).
    UBitmap* four = MixmapImages::switchStrip(MixmapImages::kMedium, true);
    UBitmap* two = MixmapImages::switchStrip(MixmapImages::kMedium, false);
    ASSERT_NE(four, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getHeight(), 48);
    raster::PixelMap* pixels = four->getPixels();
    ASSERT_NE(pixels, nullptr);
    const uint32_t off = UColor::getNamedRGB(MixmapImages::kOffColour) & 0xFFFFFF;
    const uint32_t on = UColor::getNamedRGB(MixmapImages::kOnColour) & 0xFFFFFF;
    ASSERT_NE(off, on);
    const uint32_t frames[] = {off, on, on, off};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pixels->value(12, i * 24 + 12) & 0xFFFFFF, frames[i]) << "frame " << i;
    EXPECT_EQ(MixmapImages::background(-1), nullptr);
    EXPECT_NE(MixmapImages::background(0), nullptr);
    EXPECT_NE(MixmapImages::background(5), nullptr);
    EXPECT_EQ(MixmapImages::background(6), nullptr);
    EXPECT_EQ(MixmapImages::background(0)->getWidth(), MixmapImages::kBackgroundSide);
}

TEST_F(MixmapPanelTest, EndLabelsAndTheNameSitWhereTheKindPutsThemAndWidenTheMap)
{
    const int32_t h = MixmapControlLayout::kLabelHeight, w = MixmapControlLayout::kEndLabelWidth;
    const URect c(100, 100, 200, 140);
    const URect none;
    const struct {
        int32_t kind;
        const char* low;
        const char* high;
        URect lowAt, highAt;
    } cases[] = {
        // Below a horizontal slider, from its left edge and to its right edge.
        {MixmapMessageFilter::kHorizontalSlider, "Min", "Max", URect(100, 140, 100 + w, 140 + h),
         URect(200 - w, 140, 200, 140 + h)},
        {MixmapMessageFilter::kHorizontalSlider, "", "Max", none, URect(200 - w, 140, 200, 140 + h)},
        // Along a knob's bottom edge, either side.
        {MixmapMessageFilter::kKnob, "L", "R", URect(100 - w, 140 - h, 100, 140), URect(200, 140 - h, 200 + w, 140)},
        // Right of a vertical slider: the low text at its bottom, the high one at its top.
        {MixmapMessageFilter::kVerticalSlider, "0", "10", URect(200, 140 - h, 200 + w, 140),
         URect(200, 100, 200 + w, 100 + h)},
        // Other kinds show no end labels.
        {MixmapMessageFilter::kNumberBox, "L", "H", none, none},
        {MixmapMessageFilter::kSwitch, "Off", "On", none, none},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.kind) + k.low + k.high);
        auto* map = new PLumetraMixmap("Ends", 0, 0, 0);
        MixmapMessageFilter* control = add(*map, "Level", k.kind, toMixmapFrame(c), k.low, k.high);
        const MixmapControlLayout layout = MixmapControlLayout::of(*control);
        EXPECT_EQ(layout.control, c);
        EXPECT_EQ(layout.low, k.lowAt);
        EXPECT_EQ(layout.high, k.highAt);
        EXPECT_TRUE(layout.name.isEmpty()) << "the name shows only with flag bit 0";
        URect all = c;
        for (const URect& label : {k.lowAt, k.highAt})
            if (!label.isEmpty())
                all.join(label);
        EXPECT_EQ(computeMapFrame(*map), all);
        map->release();
    }
    // The name centred over the control, at least its minimum width.
    auto* map = new PLumetraMixmap("Named", 0, 0, 0);
    MixmapMessageFilter* wide = add(*map, "Wide", MixmapMessageFilter::kKnob, MixmapFrame(0, 50, 100, 90), "", "",
                                    MixmapMessageFilter::kShowName);
    MixmapMessageFilter* narrow = add(*map, "Narrow", MixmapMessageFilter::kKnob, MixmapFrame(200, 50, 220, 90), "",
                                      "", MixmapMessageFilter::kShowName);
    EXPECT_EQ(MixmapControlLayout::of(*wide).name, URect(0, 50 - h, 100, 50));
    const int32_t minimum = MixmapControlLayout::kMinNameWidth;
    EXPECT_EQ(MixmapControlLayout::of(*narrow).name, URect(210 - minimum / 2, 50 - h, 210 + minimum / 2, 50));
    EXPECT_EQ(computeMapFrame(*map), URect(0, 50 - h, 210 + minimum / 2, 90));
    MixmapPanelWindow* panel = open(*map);
    ASSERT_NE(panel, nullptr);
    std::vector<UView*> views;
    panel->getContent()->getChildren(views);
    std::vector<std::string> labels;
    for (UView* view : views)
        if (view->isA("ULabel"))
            labels.push_back(view->getName().text());
    EXPECT_EQ(labels, (std::vector<std::string>{"Wide", "Narrow"}));
    panel->close();
    map->release();
}

TEST_F(MixmapPanelTest, TextFieldsOfTheMapAndItsMapsBelowLieOverTheirBackgrounds)
{
    auto* port = new PLumetraMixmap("Port 0", 0, -1, -1);
    auto* below = new PLumetraMixmap("Mixmap 1", 0, 0, 0);
    port->addChild(below);
    port->addObject(new MixmapLabel("Title", MixmapFrame(10, 10, 110, 30), MixmapLabel::kShowText, 0, 0x11));
    below->addObject(new MixmapLabel("Hidden", MixmapFrame(10, 40, 60, 60), 0, 5, 0));
    below->addObject(new MixmapLabel("None", MixmapFrame(10, 70, 60, 90), MixmapLabel::kShowText, 6, 0));
    below->addObject(new MixmapLabel("Below", MixmapFrame(10, 100, 60, 120), MixmapLabel::kShowText, -1, 0));
    add(*below, "Pan", MixmapMessageFilter::kKnob, MixmapFrame(80, 40, 110, 70));
    MixmapPanelWindow* panel = open(*port);
    ASSERT_NE(panel, nullptr);
    std::vector<UView*> views;
    panel->getContent()->getChildren(views);
    const struct {
        const char* text;
        bool content;
        bool shows;
        URect frame;
    } expected[] = {{"Title", true, true, URect(0, 0, 100, 20)},
                    {"Hidden", true, false, URect(0, 30, 50, 50)},
                    {"None", false, false, URect(0, 60, 50, 80)},
                    {"Below", false, false, URect(0, 90, 50, 110)}};
    std::vector<MixmapTextfield*> fields;
    for (UView* view : views)
        if (auto* field = dynamic_cast<MixmapTextfield*>(view))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 4u);
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_STREQ(fields[i]->getText().text(), expected[i].text);
        EXPECT_EQ(fields[i]->hasContent(), expected[i].content);
        EXPECT_EQ(fields[i]->showsText(), expected[i].shows);
        EXPECT_EQ(fields[i]->getFrame(), expected[i].frame);
    }
    EXPECT_EQ(fields[0]->getAlignment(), 0x11);
    panel->close();
    port->release();
}

TEST_F(MixmapPanelTest, TheWindowFitsTheMapWithinTheScreenAndComesToTheFrontWhenOpenAgain)
{
    URect screen;
    ASSERT_TRUE(UDesktop::getDesktop()->getScreenRect(UDesktop::getDesktop()->getMainScreenIndex(), screen));
    const int32_t bar = UScheme::getCurrentScheme()->getMetric(SchemeMetric::kScrollBarWidth);
    const int32_t inset = MixmapPanelWindow::kScreenInset;
    const int32_t fits = screen.getWidth() - 2 * inset - bar - MixmapPanelWindow::kExtra;
    const struct {
        int32_t width;
        int32_t windowWidth;
    } cases[] = {{200, 200 + bar + 5}, {fits - 1, fits - 1 + bar + 5}, {fits, fits + bar + 5},
                 {fits + 1, screen.getWidth() - 2 * inset}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.width);
        auto* map = new PLumetraMixmap("Wide", 0, 0, 0);
        add(*map, "Fader", MixmapMessageFilter::kHorizontalSlider, MixmapFrame(0, 0, k.width, 20));
        MixmapPanelWindow* panel = open(*map);
        ASSERT_NE(panel, nullptr);
        // (A resizable window gains its grow box.)
        EXPECT_EQ(panel->getStyle() & MixmapPanelWindow::kStyle, MixmapPanelWindow::kStyle);
        EXPECT_EQ(panel->getFrame().left, screen.left + 5);
        EXPECT_EQ(panel->getFrame().top, screen.top + 23);
        EXPECT_EQ(panel->getFrame().getWidth(), k.windowWidth);
        EXPECT_EQ(panel->getFrame().getHeight(), 20 + bar + 5);
        // Open already: no second window.
        EXPECT_EQ(map->createView(PLumetraMixmap::kPanelKind), nullptr);
        EXPECT_EQ(map->getPanel(), panel);
        panel->close();
        map->release();
    }
}

TEST_F(MixmapPanelTest, AStoredSetupKeepsAnOpenPanelsFrameAndAClosedPanelIsNotStored)
{
    auto* map = new PLumetraMixmap("Kept", 0, 0, 0);
    add(*map, "Fader", MixmapMessageFilter::kHorizontalSlider, MixmapFrame(0, 0, 100, 20));
    MixmapPanelWindow* panel = open(*map);
    ASSERT_NE(panel, nullptr);
    const URect at = panel->getFrame();
    auto* copy = dynamic_cast<PLumetraMixmap*>(stored::readBack(stored::written(map), "PLumetraMixmap"));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->hasPanelFrame());
    EXPECT_EQ(toRect(copy->getPanelFrame()), at);
    EXPECT_EQ(copy->getPanel(), nullptr) << "reading opens nothing";
    copy->release();
    // Taking the node down closes the panel (which ends it) and keeps its frame for the
    // next set-up.
    map->disconnect();
    EXPECT_EQ(map->getPanel(), nullptr);
    EXPECT_TRUE(map->hasPanelFrame());
    EXPECT_EQ(toRect(map->getPanelFrame()), at);
    // A panel the user closed is not stored as open.
    panel = open(*map);
    ASSERT_NE(panel, nullptr);
    panel->close();
    EXPECT_EQ(map->getPanel(), nullptr);
    copy = dynamic_cast<PLumetraMixmap*>(stored::readBack(stored::written(map), "PLumetraMixmap"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->hasPanelFrame());
    copy->release();
    map->release();
}

} // namespace
// A node bound anew while its panel is open (a drag in the device browser moves it without
// closing the panel): the controls take the new binding's parameters, and unbound they keep
// what they showed in values of their own.
TEST_F(MixmapPanelTest, AnOpenPanelFollowsTheNodesBindingToTheHardwareAndBack)
{
    PMidiDeviceManager manager;
    PMidiDeviceManager::install(&manager);
    auto* interface = new PMidiInterface("Test MIDI");
    auto* out = new PMidiOutSocket(interface, "out-1");
    interface->addInput(out, true);
    PDeviceNode* hardware = interface->findPortNode(out, -1);
    ASSERT_NE(hardware, nullptr);
    // A port's map: its controls are bound on the hardware's port.
    auto* map = new PLumetraMixmap("Desk", 0, -1, 0);
    MixmapMessageFilter* fader = add(*map, "Fader", MixmapMessageFilter::kHorizontalSlider, MixmapFrame(0, 0, 100, 16));
    MixmapPanelWindow* panel = open(*map);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(map->getSubParameterCount(), 0);
    UValue* unbound = panel->valueFor(fader);
    ASSERT_NE(unbound, nullptr);

    ASSERT_TRUE(map->attachTo(hardware));
    ASSERT_EQ(map->getSubParameterCount(), 1);
    PSubMidiParameter* mirror = map->getSubParameter(0);
    EXPECT_EQ(panel->valueFor(fader), mirror->getOwnValue());
    // (The fixture's message has a one-value slot: its mirror is a switch.)
    panel->valueFor(fader)->setValue(1);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(mirror->getOwnValue()->getValue(), 1);

    // Bound to the manager: no hardware behind it, the control keeps 1 in a value of its own.
    ASSERT_TRUE(map->attachTo(&manager));
    EXPECT_EQ(map->getSubParameterCount(), 0);
    UValue* kept = panel->valueFor(fader);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, unbound);
    EXPECT_EQ(kept->getValue(), 1);
    ASSERT_TRUE(map->attachTo(hardware));
    ASSERT_EQ(map->getSubParameterCount(), 1);
    EXPECT_EQ(panel->valueFor(fader), map->getSubParameter(0)->getOwnValue()) << "bound again";
    ASSERT_TRUE(map->attachTo(&manager));
    panel->close();
    map->release();
    interface->release();
    PMidiDeviceManager::install(nullptr);
}

} // namespace lumetra::testing
