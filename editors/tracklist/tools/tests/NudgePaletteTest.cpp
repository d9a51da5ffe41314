// The nudge palette: its six buttons laid out 24 pixels apart with their tags, pictures and
// tips, a click that runs its "Nudge" command once (on the press, never on the release),
// and the twelve "Nudge" key commands with their default keys.

#include "editors/tracklist/tools/PNudgePalette.h"
#include "editors/tracklist/tools/tests/EditToolFixture.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Checks a palette of nudge buttons from its layout through to the commands it sends, and the life
// of the pictures it draws on. SetUp resets the command manager before starting the palette
// module, and TearDown undoes this in reverse, so the tests share no commands or pictures. Layout
// and click tests build their own palette and reach its buttons through buttonsOf(), by position.
// Clicks go through the headless host, and the command names they produce are read from the
// fixture's record. The key command and picture tests need only the started module, not a palette
// on screen.
class NudgePaletteTest : public EditToolTest {
protected:
    void SetUp() override
    {
        EditToolTest::SetUp();
        GCommandManager::reset();
        startNudgePalette();
    }
    void TearDown() override
    {
        stopNudgePalette();
        GCommandManager::reset();
        EditToolTest::TearDown();
    }
    // Keeps the order in which getChildren() lists them, which the tests rely on: index i here is
    // row i of their tables. Children of another class are skipped, so they would not shift the
    // count.
    static std::vector<UIconSwitch*> buttonsOf(PNudgePalette& palette)
    {
        std::vector<UView*> children;
        palette.getChildren(children);
        std::vector<UIconSwitch*> buttons;
        for (UView* child : children)
            if (child->isA("UIconSwitch"))
                buttons.push_back(static_cast<UIconSwitch*>(child));
        return buttons;
    }
};

TEST_F(NudgePaletteTest, SixButtonsWithTheirTagsPicturesAndTips)
{
    PNudgePalette palette(UPoint(10, 5));
    EXPECT_EQ(palette.getFrame(), URect(10, 5, 210, 35));
    EXPECT_EQ(palette.getStyle(), 3);
    const std::vector<UIconSwitch*> buttons = buttonsOf(palette);
    ASSERT_EQ(buttons.size(), 6u);
    struct Row {
        int32_t tag, picture;
        const char* tip;
    };
    // The picture numbers do not follow the tags: 1002 has 19111 and 1003 has 19110. They are
    // therefore written out instead of counted up from the first.
    const Row rows[] = {{1000, 19114, "Trim Start Left"}, {1001, 19115, "Trim Start Right"},
                        {1002, 19111, "Move Left"},       {1003, 19110, "Move Right"},
                        {1004, 19116, "Trim End Left"},   {1005, 19117, "Trim End Right"}};
    for (int32_t i = 0; i < 6; ++i) {
        UIconSwitch* button = buttons[size_t(i)];
        // The step is 24 but the width 25, so neighbours overlap by one pixel: button 0 covers 0
        // to 25, button 1 covers 24 to 49.
        EXPECT_EQ(button->getFrame(), URect(24 * i, 0, 24 * i + 25, 26)) << i;
        EXPECT_EQ(button->getMode(), 3) << i;
        EXPECT_EQ(button->getValue()->getTag(), rows[i].tag) << i;
        EXPECT_EQ(button->getValue()->getOwner(), &palette) << i;
        EXPECT_STREQ(button->getToolTip().text(), rows[i].tip) << i;
        auto* icon = dynamic_cast<UBitmapResource*>(button->getIcon());
        auto* overlay = dynamic_cast<UBitmapResource*>(button->getOverlay());
        ASSERT_NE(icon, nullptr) << i;
        ASSERT_NE(overlay, nullptr) << i;
        // The icon is the same for all six; the overlay is what tells the buttons apart.
        EXPECT_EQ(icon->getResourceId(), 19795) << i;
        EXPECT_EQ(overlay->getResourceId(), rows[i].picture) << i;
    }
}

TEST_F(NudgePaletteTest, AClickRunsItsCommandOnceOnThePress)
{
    auto* palette = new PNudgePalette(UPoint(0, 0));
    window->addChild(palette);
    run();
    for (int32_t i = 0; i < 6; ++i) {
        // The middle of button i in the palette's own coordinates: for i = 2 that is (60, 13),
        // inside 48 to 73. The host clicks in global ones, hence the conversion.
        UPoint centre(24 * i + 12, 13);
        palette->localToGlobal(centre);
        host.click(raster::pt(centre.x, centre.y));
        run();
    }
    // Six full clicks, press and release, must leave exactly six names; a command sent on the
    // release too would show up as a duplicate.
    EXPECT_EQ(commands.names, (std::vector<std::string>{"Nudge/Start Left", "Nudge/Start Right", "Nudge/Left",
                                                         "Nudge/Right", "Nudge/End Left", "Nudge/End Right"}));

    // A value back at 0 and a sender that is no value run nothing.
    commands.names.clear();
    const std::vector<UIconSwitch*> buttons = buttonsOf(*palette);
    // Driven without the mouse: 1 sends "Nudge/Left", and neither the return to 0 nor the palette
    // posing as sender adds a second name.
    buttons[2]->getValue()->changeValue(1);
    buttons[2]->getValue()->changeValue(0);
    palette->update(palette, UValue::kHintChanged);
    EXPECT_EQ(commands.names, (std::vector<std::string>{"Nudge/Left"}));
    window->removeChild(palette);
    palette->release();
}

TEST_F(NudgePaletteTest, TheTwelveNudgeKeyCommandsInOrder)
{
    GCommandCategory* nudge = GCommandManager::instance().findCategory("Nudge");
    ASSERT_NE(nudge, nullptr);
    struct Row {
        const char* name;
        uint8_t key, modifiers;
    };
    const Row rows[] = {
        {"Start Left", UKeyCode::kLeft, UKeyCode::kCommand}, {"Start Right", UKeyCode::kRight, UKeyCode::kCommand},
        {"End Left", UKeyCode::kLeft, UKeyCode::kOption},    {"End Right", UKeyCode::kRight, UKeyCode::kOption},
        {"Left", 0, 0},           {"Right", 0, 0},           {"Top", 0, 0},
        {"Bottom", 0, 0},         {"Graphical Left", 0, 0},  {"Graphical Right", 0, 0},
        {"Graphical Top", 0, 0},  {"Graphical Bottom", 0, 0},
    };
    // Stops the test on a wrong count, so the loop below never asks for a command that is not
    // there.
    ASSERT_EQ(nudge->countCommands(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        GCommand* command = nudge->getCommandAt(i);
        EXPECT_STREQ(command->getName().text(), rows[i].name) << i;
        // A key of 0 in the table means no default key. The row ends here because getKey(0) would
        // have nothing to return.
        if (rows[i].key == 0) {
            EXPECT_EQ(command->countKeys(), 0) << rows[i].name;
            continue;
        }
        ASSERT_EQ(command->countKeys(), 1) << rows[i].name;
        EXPECT_EQ(command->getKey(0).virtualKey, rows[i].key) << rows[i].name;
        EXPECT_EQ(command->getKey(0).modifiers, rows[i].modifiers) << rows[i].name;
    }
}

TEST_F(NudgePaletteTest, ThePicturesLiveFromStartUpToShutDown)
{
    // Valid indexes start at -1, not 0, and end at kButtonCount - 1; one step beyond either end
    // gives null.
    for (int32_t i = -1; i < PNudgePalette::kButtonCount; ++i)
        EXPECT_NE(PNudgePalette::getPicture(i), nullptr) << i;
    EXPECT_EQ(PNudgePalette::getPicture(-2), nullptr);
    EXPECT_EQ(PNudgePalette::getPicture(PNudgePalette::kButtonCount), nullptr);
    stopNudgePalette();
    for (int32_t i = -1; i < PNudgePalette::kButtonCount; ++i)
        EXPECT_EQ(PNudgePalette::getPicture(i), nullptr) << i;
    // Started again so that the stop in TearDown has a start to match, and to show that the class
    // can still be made by name after a restart.
    startNudgePalette();
    CmObject* made = FClassRegistry::getRegistry().createObject("PNudgePalette");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("UFrame"));
    made->release();
}

}} // namespace
} // namespace lumetra::testing
