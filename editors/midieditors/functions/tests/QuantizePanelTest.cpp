// "Quantize Setup": what the panel shows of a grid quantize, what its controls store, when
// it asks to quantize, and which panel an opener brings up.
#include "editors/midi/tests/MidiViewerFixture.h"
#include "editors/midieditors/dialogs/PMidiQuantizePanel.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "framework/presets/UPresetView.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "platform/raster/Color.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/WindowServer.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace {

// The commands the panel asked for, in order. It is global because the runner installed in SetUp
// is a lambda without captures and has nowhere else to put them.
std::vector<std::string> gCommands;

// Goes through getString, so the tests compare the text a user sees, such as "1/16", and not the
// number behind it.
std::string textOf(const UValue* value)
{
    CmStr text;
    value->getString(text);
    return text.text();
}

// Swaps the panel's command runner for one that only records names, so a test can tell when the
// panel asks to quantize without needing a project or notes. The panel edits the process-wide
// setup, which is why both ends of a test reset it.
class QuantizePanel : public WindowTest {
protected:
    void SetUp() override
    {
        resetMidiSetupAndSchemes();
        installQuantizePanel();
        gCommands.clear();
        PMidiQuantizePanel::setCommandRunner([](const char* name) { gCommands.emplace_back(name); });
    }
    void TearDown() override
    {
        // The windows are gathered first and closed afterwards, so closing one cannot disturb the
        // search. They go before the runner and the setup are reset, because an open panel still
        // works with both.
        std::vector<UWindow*> open;
        if (UDesktop* shown = UDesktop::getDesktop())
            shown->collectWindows("PMidiQuantizePanel", open);
        for (UWindow* window : open)
            window->close();
        PMidiQuantizePanel::setCommandRunner(nullptr);
        PMidiSetup::resetForTesting();
        UScheme::resetSchemes();
    }
    // Null if the current quantize is no grid. Asked for anew on each use, since choosing a preset
    // can put another object into the setup.
    static MGridQuantize* setupGrid() { return dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize()); }
    // How many pixels of the display's drawing area show the non-quantize red on its last row
    // but one (inside the bands), and the area's width.
    std::pair<int, int> redOnBandRow(PMidiQuantizePanel* panel)
    {
        // Lets pending work finish and the drawing reach the server. Otherwise the captured
        // picture could still show the state before the last change.
        run();
        host.server().flush();
        const auto* ref = static_cast<ui::Window*>(panel->getWindowRef());
        const raster::PixelMap taken = host.server().captureWindow(ref);
        PQuantizeDisplay* display = panel->getDisplay();
        UPoint origin(0, 0), window(0, 0);
        display->localToGlobal(origin);
        panel->localToGlobal(window);
        // The capture starts at the outer edge of the window, while the display's place is known
        // only relative to the content. The width of the frame on the left and at the top is
        // therefore added to the display's offset within the panel.
        const int32_t dx = ref->contentRect().left - ref->structureRect().left + origin.x - window.x;
        const int32_t dy = ref->contentRect().top - ref->structureRect().top + origin.y - window.y;
        const URect& area = display->getBounds();
        // Local coordinates start at the drawing area.
        const int y = dy + area.getHeight() - 2;
        int red = 0;
        // Only pixels of exactly this colour count, so grid lines drawn over a band reduce the
        // number.
        for (int x = dx; x < dx + area.getWidth(); ++x)
            if (taken.color(x, y).packed() == PQuantizeDisplay::kNonQuantizeColor)
                ++red;
        return {red, area.getWidth()};
    }
};

TEST_F(QuantizePanel, ShowsTheDefaultSixteenthGridWithSeventeenLinesAcrossTheBar)
{
    PMidiQuantizePanel* panel = PMidiQuantizePanel::open(nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getQuantize(), PMidiSetup::get().getQuantize());
    EXPECT_EQ(textOf(panel->getGridValue()), "1/16");
    EXPECT_EQ(textOf(panel->getTypeValue()), "Straight");
    EXPECT_EQ(panel->getSwingValue()->getValue(), 0);
    EXPECT_EQ(panel->getMagneticValue()->getValue(), 0);
    EXPECT_EQ(textOf(panel->getTupletValue()), "Off");
    EXPECT_TRUE(panel->getSwingValue()->isEnabled());
    EXPECT_TRUE(panel->editsSetupQuantize());
    ASSERT_NE(panel->getApplyButton(), nullptr);

    // A bar of 1920 ticks in steps of 120 has 16 steps. Both ends carry a line, which makes 17,
    // the last at 1920.
    const std::vector<double> lines = PQuantizeDisplay::barPositions(*panel->getQuantize());
    ASSERT_EQ(lines.size(), 17u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_DOUBLE_EQ(lines[i], 120.0 * double(i));
}

TEST_F(QuantizePanel, ControlsStoreIntoTheQuantizeAndShowItBack)
{
    PMidiQuantizePanel* panel = PMidiQuantizePanel::open(nullptr);
    MGridQuantize* grid = setupGrid();
    ASSERT_NE(grid, nullptr);

    // The magnetic area shows rounded to the nearest percent.
    struct Shown {
        double stored;
        int32_t shown;
    };
    // The quantize stores a fraction and the control shows percent. Exact halves go up: 0.205
    // shows as 21, and 0.204 as 20.
    for (const Shown& c : {Shown{0.206, 21}, Shown{0.204, 20}, Shown{0.205, 21}, Shown{0.0, 0}, Shown{0.75, 75}}) {
        grid->setMaxDiff(c.stored);
        // The value was set past the panel, so the change has to be announced before the control
        // can show it.
        grid->changed(1);
        EXPECT_EQ(panel->getMagneticValue()->getValue(), c.shown) << c.stored;
    }
    panel->getMagneticValue()->changeValue(20);
    EXPECT_DOUBLE_EQ(grid->getMaxDiff(), 0.2);
    // Every swing comes back as it was set, also where a float's hundredth falls short.
    for (int32_t v = 0; v <= 100; ++v) {
        // 29 is such a number: in double arithmetic 0.29 times 100 comes out just below 29, and
        // cutting off the fraction would show 28.
        panel->getSwingValue()->changeValue(v);
        EXPECT_EQ(panel->getSwingValue()->getValue(), v);
    }
    panel->getSwingValue()->changeValue(101);
    EXPECT_DOUBLE_EQ(grid->getSwing(), 1.0);
    panel->getSwingValue()->changeValue(35);
    EXPECT_DOUBLE_EQ(grid->getSwing(), 0.35);
    // The magnetic area ends at 75 percent, so 76 is the one value of this loop that comes back
    // changed.
    for (int32_t v = 0; v <= 76; ++v) {
        panel->getMagneticValue()->changeValue(v);
        EXPECT_EQ(panel->getMagneticValue()->getValue(), std::min(v, 75));
    }
    panel->getGridValue()->changeValue(3);
    EXPECT_EQ(grid->getGrid(), 3);
    EXPECT_EQ(textOf(panel->getGridValue()), "1/8");

    // A triplet or a tuplet turns swing off without losing it.
    panel->getTypeValue()->changeValue(MGridQuantize::kTriplet);
    EXPECT_EQ(grid->getType(), MGridQuantize::kTriplet);
    EXPECT_FALSE(panel->getSwingValue()->isEnabled());
    // The stored swing survives while its control is disabled, so going back to a straight grid
    // brings 35 percent back.
    EXPECT_DOUBLE_EQ(grid->getSwing(), 0.35);
    panel->getTypeValue()->changeValue(MGridQuantize::kStraight);
    EXPECT_TRUE(panel->getSwingValue()->isEnabled());
    panel->getTupletValue()->setString("3");
    EXPECT_EQ(grid->getTuplet(), 3);
    EXPECT_FALSE(panel->getSwingValue()->isEnabled());
    EXPECT_EQ(panel->getSwingValue()->getValue(), 35);

    // Typed tuplets: a text without a leading digit means none.
    struct Typed {
        const char* text;
        int32_t value;
        const char* shown;
    };
    // Anything below 2 is stored as 1 and shown as "Off". The valid 5 and 2 come in between, so
    // the texts after them prove that the value is really reset and not merely left as it was.
    for (const Typed& c : {Typed{"x", 1, "Off"}, Typed{"5", 5, "5"}, Typed{"", 1, "Off"}, Typed{"2", 2, "2"},
                           Typed{"1", 1, "Off"}, Typed{"0", 1, "Off"}}) {
        panel->getTupletValue()->setString(c.text);
        EXPECT_EQ(panel->getTupletValue()->getValue(), c.value) << c.text;
        EXPECT_EQ(textOf(panel->getTupletValue()), c.shown) << c.text;
    }
}

TEST_F(QuantizePanel, TheSetupOptionsKeepTheirRanges)
{
    PMidiQuantizePanel* panel = PMidiQuantizePanel::open(nullptr);
    PMidiSetup& setup = PMidiSetup::get();
    struct Bound {
        int32_t typed;
        int32_t nonQuantize;
        int32_t random;
        float strength;
    };
    // Each typed number goes to all three controls, whose limits differ: 240 for the non-quantize
    // range, 48 for random and 100 percent for the strength. 49 therefore stays 49 in the first,
    // becomes 48 in the second and 0.49 in the third.
    for (const Bound& c : {Bound{-1, 0, 0, 0.0f}, Bound{0, 0, 0, 0.0f}, Bound{1, 1, 1, 0.01f},
                           Bound{47, 47, 47, 0.47f}, Bound{48, 48, 48, 0.48f}, Bound{49, 49, 48, 0.49f},
                           Bound{99, 99, 48, 0.99f}, Bound{100, 100, 48, 1.0f}, Bound{101, 101, 48, 1.0f},
                           Bound{239, 239, 48, 1.0f}, Bound{240, 240, 48, 1.0f}, Bound{241, 240, 48, 1.0f}}) {
        panel->getNonQuantizeValue()->changeValue(c.typed);
        panel->getRandomValue()->changeValue(c.typed);
        panel->getStrengthValue()->changeValue(c.typed);
        EXPECT_EQ(setup.getNonQuantize(), c.nonQuantize) << c.typed;
        EXPECT_EQ(setup.getRandomQuantize(), c.random) << c.typed;
        EXPECT_FLOAT_EQ(setup.getIterativeStrength(), c.strength) << c.typed;
    }
}

TEST_F(QuantizePanel, AutoQuantizesAfterEveryGridChangeButNotAfterRandomOrStrength)
{
    PMidiQuantizePanel* panel = PMidiQuantizePanel::open(nullptr);
    panel->getGridValue()->changeValue(3);
    EXPECT_TRUE(gCommands.empty()) << "Auto starts off";

    panel->getAutoValue()->changeValue(1);
    // Switching Auto on already asks for one run, before any grid value has changed.
    ASSERT_EQ(gCommands, std::vector<std::string>{"Auto Quantize"});
    // Empties the record first and returns a copy of it, so each check sees only the commands of
    // its own change.
    const auto after = [&](UValue* value, int32_t to) {
        gCommands.clear();
        value->changeValue(to);
        return gCommands;
    };
    // Exactly one entry: a change that reached the panel twice would fail the comparison.
    const std::vector<std::string> once{"Auto Quantize"};
    EXPECT_EQ(after(panel->getGridValue(), 2), once);
    EXPECT_EQ(after(panel->getTypeValue(), 2), once);
    EXPECT_EQ(after(panel->getTypeValue(), 0), once);
    EXPECT_EQ(after(panel->getSwingValue(), 10), once);
    EXPECT_EQ(after(panel->getMagneticValue(), 30), once);
    EXPECT_EQ(after(panel->getTupletValue(), 5), once);
    EXPECT_EQ(after(panel->getNonQuantizeValue(), 12), once);
    EXPECT_TRUE(after(panel->getRandomValue(), 8).empty());
    EXPECT_TRUE(after(panel->getStrengthValue(), 40).empty());
    // A change from elsewhere (a key command, another editor) counts too.
    gCommands.clear();
    // Setting the grid does not go through a control. The changed() call after it is what the
    // panel answers, with a new display and one command.
    setupGrid()->setGrid(5);
    setupGrid()->changed(1);
    EXPECT_EQ(gCommands, once);
    EXPECT_EQ(textOf(panel->getGridValue()), "1/32");

    EXPECT_TRUE(after(panel->getAutoValue(), 0).empty());
    EXPECT_TRUE(after(panel->getGridValue(), 4).empty());
    gCommands.clear();
    // Sets the button's value as a press would. It asks for the plain "Quantize" and works with
    // Auto switched off.
    static_cast<UControl*>(panel->getApplyButton())->getValue()->changeValue(1);
    EXPECT_EQ(gCommands, std::vector<std::string>{"Quantize"});
}

TEST_F(QuantizePanel, OpenersReuseThePanelOfTheSameQuantizeAndTheFactoryAnyPanel)
{
    // Null stands for the setup's current quantize, so opening with null and opening with that
    // object lead to the same window.
    PMidiQuantizePanel* first = PMidiQuantizePanel::open(nullptr);
    EXPECT_EQ(PMidiQuantizePanel::open(nullptr), first);
    EXPECT_EQ(PMidiQuantizePanel::open(PMidiSetup::get().getQuantize()), first);
    // Through the setup's opener, as "Quantize Setup..." and the preset menu's "Setup..." call it.
    PMidiSetup::openQuantizePanel(nullptr);
    std::vector<UWindow*> open;
    desktop->collectWindows("PMidiQuantizePanel", open);
    EXPECT_EQ(open.size(), 1u);

    // Another quantize gets a panel of its own, which cannot quantize.
    auto* other = new MGridQuantize(2, MGridQuantize::kDotted);
    PMidiQuantizePanel* second = PMidiQuantizePanel::open(other);
    // Gives up the test's own reference. The checks below still use the object, so the open panel
    // has to keep it alive.
    other->release();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->getQuantize(), other);
    EXPECT_FALSE(second->editsSetupQuantize());
    EXPECT_EQ(second->getApplyButton(), nullptr);
    EXPECT_EQ(textOf(second->getGridValue()), "1/4");
    EXPECT_EQ(textOf(second->getTypeValue()), "Dotted");
    second->getGridValue()->changeValue(3);
    EXPECT_EQ(static_cast<MGridQuantize*>(second->getQuantize())->getGrid(), 3);
    // The edit went to the other quantize only. The setup still has its sixteenths, and no command
    // was sent.
    EXPECT_EQ(setupGrid()->getGrid(), 4);
    EXPECT_TRUE(gCommands.empty());

    UWindowFactory* factory = UWindowManager::getInstance()->findFactoryById("PMidiQuantizePanel");
    ASSERT_NE(factory, nullptr);
    UWindow* made = factory->createWindow(nullptr);
    // With two panels open either one will do, but it has to be an existing one: the count below
    // stays at two.
    EXPECT_TRUE(made == first || made == second);
    EXPECT_TRUE(factory->isFactoryOf(first));
    open.clear();
    desktop->collectWindows("PMidiQuantizePanel", open);
    EXPECT_EQ(open.size(), 2u);
}

TEST_F(QuantizePanel, APatternDisablesTheGridControlsAndItsGridStopsWhereItNoLongerAdvances)
{
    // The two positions are 480 apart, and the pattern repeats at that distance until the end of
    // the bar at 1920.
    auto* pattern = new MQuantizePattern;
    pattern->addPosition(0.0);
    pattern->addPosition(480.0);
    PMidiQuantizePanel* panel = PMidiQuantizePanel::open(pattern);
    // These five describe a grid, which a pattern does not have. The non-quantize range belongs to
    // the setup and not to the quantize, so its control stays enabled.
    for (UValue* value : {panel->getGridValue(), panel->getTypeValue(), panel->getSwingValue(),
                          panel->getMagneticValue(), panel->getTupletValue()})
        EXPECT_FALSE(value->isEnabled());
    EXPECT_TRUE(panel->getNonQuantizeValue()->isEnabled());
    EXPECT_EQ(PQuantizeDisplay::barPositions(*pattern), (std::vector<double>{0, 480, 960, 1440, 1920}));
    pattern->release();

    // Positions that repeat in place: the grid ends instead of walking on forever.
    auto* still = new MQuantizePattern;
    still->addPosition(0.0);
    still->addPosition(0.0);
    EXPECT_EQ(PQuantizeDisplay::barPositions(*still), (std::vector<double>{0}));
    still->release();
}

TEST_F(QuantizePanel, AChosenPresetBecomesTheQuantizeThePanelShowsAndAutoApplies)
{
    PMidiQuantizePanel* panel = PMidiQuantizePanel::open(nullptr);
    ASSERT_NE(panel->getPresetView(), nullptr);
    UPresetOptionMenu* menu = panel->getPresetView()->getOptionMenu();
    ASSERT_NE(menu, nullptr);
    auto* value = dynamic_cast<MQuantDlgPresetValue*>(menu->getValue());
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->showsSetup()) << "the panel's own list has no \"Setup...\"";
    // With Auto on, each choice below has to lead to one command, even though it changes several
    // controls at once.
    panel->getAutoValue()->changeValue(1);
    const int32_t count = value->getPresetCount();
    ASSERT_GT(count, 1);
    for (int32_t index : {0, count / 2, count - 1}) {
        gCommands.clear();
        value->changeValue(index);
        // Fetched again for each preset, because the choice replaces the setup's quantize and the
        // panel has to move on to the new object.
        auto* grid = dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize());
        ASSERT_NE(grid, nullptr) << index;
        EXPECT_EQ(panel->getQuantize(), grid) << "the panel follows the setup's new quantize";
        EXPECT_EQ(panel->getDisplay()->getQuantize(), grid);
        EXPECT_EQ(panel->getGridValue()->getValue(), grid->getGrid()) << index;
        EXPECT_EQ(panel->getTypeValue()->getValue(), grid->getType()) << index;
        EXPECT_EQ(gCommands, std::vector<std::string>{"Auto Quantize"}) << index;
    }
}

TEST_F(QuantizePanel, TheDisplayDrawsTheNonQuantizeRangeAroundEveryGridLine)
{
    PMidiQuantizePanel* panel = PMidiQuantizePanel::open(nullptr);
    panel->getGridValue()->changeValue(2); // quarters: five lines across the bar
    EXPECT_EQ(redOnBandRow(panel).first, 0) << "no range, no band";
    // 120 ticks on each side of every quarter: e = W x 120 / 1920 pixels each side, half bands
    // at the bar's ends; the four grid lines inside (2 pixels) lie over them.
    panel->getNonQuantizeValue()->changeValue(120);
    const auto [half, width] = redOnBandRow(panel);
    // Whole-number division, as in the drawing: at a width of 330, 330 x 120 / 1920 gives 20 and
    // not 20.6.
    const int e = width * 120 / 1920;
    // Three full bands of 2e and two halves make 8e. At a width of 330 that is 160, less 8 pixels
    // of grid lines, so 152 stay red.
    EXPECT_EQ(half, 8 * e - 4 * 2) << width;
    // 240 ticks (W / 8 each side) cover the whole bar but for the grid lines and, on a width
    // of 330, the two pixels between bands that the whole-pixel band widths leave.
    panel->getNonQuantizeValue()->changeValue(240);
    const auto [whole, all] = redOnBandRow(panel);
    ASSERT_EQ(all, 330);
    // e is 330 x 240 / 1920 = 41 in whole pixels, so the bands cover 8 x 41 = 328 of the 330. Less
    // the 8 pixels of lines, 320 are red.
    EXPECT_EQ(whole, all - 4 * 2 - 2);
}

} // namespace
} // namespace lumetra::testing
