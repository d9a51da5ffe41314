// The event colours: the default set and where it lives, each project's own copy, the
// standard palette, and the "Colorize" menu with its titles, tags and actions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/timeview/PColorController.h"
#include "editors/timeview/PColorSetupController.h"
#include "foundation/messaging/FMessage.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColorSet.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/ColorSetTestSupport.h"
#include "ui/windows/UMenu.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Keeps the high byte of each channel and drops the low one, so the result compares directly with
// an 0xRRGGBB literal: a red of 0xe7 in the high byte lands in bits 16 to 23, as in 0xe76b4a.
uint32_t packed(const UColor& colour)
{
    return uint32_t(colour.red >> 8) << 16 | uint32_t(colour.green >> 8) << 8 | uint32_t(colour.blue >> 8);
}

// Notes the actions that reach the interface.
class ActionRecorder : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        // Both checks come before the first push, so a message that is refused leaves the three
        // lists untouched and equal in length; entry i of each list describes the same action.
        if (!message->isID(kActionPerform))
            return false;
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (!action)
            return false;
        seen.push_back(std::string(action->getCategory().text()) + "/" + action->getName().text());
        indexes.push_back(action->getIntAttribute("ColorIndex"));
        // The pointer is kept without a reference, so it serves for comparing identity while the
        // test still holds the set.
        sets.push_back(action->getAttribute("ColorSet"));
        setMessageAnswer(message, 1);
        return true;
    }
    std::vector<std::string> seen;
    std::vector<int32_t> indexes;
    std::vector<CmObject*> sets;
};

// Empties the defaults pool before and after each test, so a colour set stored by one test cannot
// count as an existing section in the next, and listens for performed actions in between.
class EventColorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDefaultPool::resetForTesting();
        GApplicationHooks::get().addCommandTarget(&recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the hooks must let go of it
        // first.
        GApplicationHooks::get().removeCommandTarget(&recorder);
        FDefaultPool::resetForTesting();
    }
    // The caller owns the returned root and has to release it. The node's creating reference is
    // given up here, once the root has been handed the node.
    static MRoot* newProject(const char* name)
    {
        auto* node = new MListNode(name);
        auto* root = new MRoot(nullptr, name);
        root->setNode(node);
        node->release();
        return root;
    }
    ActionRecorder recorder;
};

TEST_F(EventColorsTest, TheStartUpStoresTheSixteenDefaultColoursOnlyInAnEmptySection)
{
    ASSERT_TRUE(PColorController::startup());
    // With false as the last argument the lookup does not create the section: after a reset it
    // yields null. A section found here was therefore made by the start-up.
    FDefaults* section = FDefaultPool::getSection("PColorController", 0, false);
    ASSERT_NE(section, nullptr);
    auto* set = dynamic_cast<UColorSet*>(section->getObject("Event Colors", "UColorSet"));
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->getName().text(), "Event Colors");
    const uint32_t expected[] = {0xe76b4a, 0xef9452, 0xf7b55a, 0xfff76b, 0xadd66b, 0x84c66b, 0x4aad6b, 0x4ab5ad,
                                 0x4ab5e7, 0x5a84bd, 0x6363a5, 0x634a8c, 0x8c528c, 0xad5a94, 0xe76b94, 0xe76b73};
    // Asserted rather than expected, because the loop below indexes 16 entries and must not run on
    // a shorter set.
    ASSERT_EQ(set->getCount(), 16);
    ASSERT_EQ(set->getDefaultCount(), 16) << "its colours are its defaults";
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(packed(set->getColor(i)), expected[i]) << i;
        EXPECT_EQ(set->getDefaultColor(i), expected[i]) << i;
        // Names count from one while indexes count from zero: index 0 is "Color 1" and index 15 is
        // "Color 16".
        EXPECT_EQ(std::string(set->getColorName(i).text()), "Color " + std::to_string(i + 1));
    }
    // A section that holds something keeps it.
    set->setColorAt(0, UColor(uint32_t(0x010203)));
    // The second start-up meets a filled section. Had it stored the defaults again, colour 0 would
    // be back at 0xe76b4a instead of the edited 0x010203.
    ASSERT_TRUE(PColorController::startup());
    EXPECT_EQ(packed(PColorController::getDefaultEventColors()->getColor(0)), 0x010203u);
    PColorController::shutdown();
}

TEST_F(EventColorsTest, AProjectWithoutASetGetsACopyOfTheDefaultsThatChangesAlone)
{
    MRoot* first = newProject("first");
    MRoot* second = newProject("second");
    UColorSet* mine = PColorController::getEventColors(first);
    ASSERT_NE(mine, nullptr);
    // The set lives in the project's attributes under kEventColorsId, which is how the second
    // request finds the same object instead of making another copy.
    EXPECT_EQ(first->getAttributes().getObject(PColorController::kEventColorsId), mine);
    EXPECT_EQ(PColorController::getEventColors(first), mine) << "the project keeps its set";
    UColorSet* theirs = PColorController::getEventColors(second);
    UColorSet* defaults = PColorController::getDefaultEventColors();
    EXPECT_NE(mine, theirs);
    EXPECT_NE(mine, defaults);
    // Index 2 starts as 0xf7b55a in all three sets. Changing it in one shows whether the copies
    // share colour data or merely differ as objects.
    mine->setColorAt(2, UColor(uint32_t(0x123456)));
    EXPECT_EQ(packed(mine->getColor(2)), 0x123456u);
    EXPECT_EQ(packed(theirs->getColor(2)), 0xf7b55au) << "the other project's set stays";
    EXPECT_EQ(packed(defaults->getColor(2)), 0xf7b55au) << "so do the defaults";
    // Without a project there is nowhere to keep a copy, so the answer is null and not the shared
    // defaults.
    EXPECT_EQ(PColorController::getEventColors(nullptr), nullptr);
    first->release();
    second->release();
}

TEST_F(EventColorsTest, AsDefaultKeepsTheColoursShownAsTheDefaultsOfNewProjects)
{
    MRoot* project = newProject("song");
    UColorSet* mine = PColorController::getEventColors(project);
    ASSERT_NE(mine, nullptr);
    mine->setColorAt(2, UColor(uint32_t(0x123456)));
    // The project already has its set by now, so the reset takes away the stored defaults but not
    // the edited colour in the project.
    FDefaultPool::resetForTesting(); // the section is made when it is missing
    ASSERT_EQ(FDefaultPool::getSection(PColorController::kSection, 0, false), nullptr);

    auto* dialog = new PColorSetupController(nullptr, mine, "ColorSetupDialog");
    EXPECT_STREQ(dialog->getClassName(), "UColorSetupController");
    UValue* asDefault = dialog->getValue("asDefault");
    ASSERT_NE(asDefault, nullptr);
    // Asking twice must give the same object, since a control and the dialog have to work on one
    // switch.
    EXPECT_EQ(dialog->getValue("asDefault"), asDefault);
    EXPECT_EQ(asDefault->getOwner(), dialog);
    EXPECT_EQ(asDefault->getTag(), PColorSetupController::kAsDefaultTag);
    ASSERT_NE(dialog->getValue("red"), nullptr); // the editor's own values stay
    EXPECT_EQ(dialog->getValue("red")->getTag(), UColorSetupController::kRgbTag);

    // Turning the switch on is enough to store the colours; no confirmation of the dialog is
    // needed. It also has to create the section that the reset removed.
    asDefault->changeValue(1);
    FDefaults* section = FDefaultPool::getSection(PColorController::kSection, 0, false);
    ASSERT_NE(section, nullptr);
    auto* stored = dynamic_cast<UColorSet*>(section->getObject(PColorController::kEntry, "UColorSet"));
    ASSERT_NE(stored, nullptr);
    // The stored set must be a separate object. If the project's own set were stored, the later
    // edit to 0x654321 would show up in the defaults of new projects.
    EXPECT_NE(stored, mine);
    EXPECT_EQ(packed(stored->getColor(2)), 0x123456u);
    EXPECT_EQ(PColorController::getDefaultEventColors(), stored);
    // Later edits of the project's set leave the stored default alone.
    mine->setColorAt(2, UColor(uint32_t(0x654321)));
    EXPECT_EQ(packed(stored->getColor(2)), 0x123456u);
    dialog->release();
    project->release();
}

TEST_F(EventColorsTest, TheSetUpsCloneEditsTheSameSetsAndOwnsItsOwnDefaultSwitch)
{
    MRoot* project = newProject("song");
    UColorSet* mine = PColorController::getEventColors(project);
    ASSERT_NE(mine, nullptr);
    auto* dialog = new PColorSetupController(nullptr, mine, "ColorSetupDialog");
    UValue* asDefault = dialog->getValue("asDefault");
    // Both counts are taken while the first dialog already holds its references, so any difference
    // after cloning comes from the clone alone.
    const int32_t setCount = mine->getRetainCount();
    const int32_t basicCount = dialog->getBasicSet()->getRetainCount();

    auto* copy = dynamic_cast<PColorSetupController*>(dialog->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "UColorSetupController");
    // The clone arrives with a single reference that belongs to the caller, who gives it up with
    // the release below.
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_STREQ(copy->getTemplateName().text(), "ColorSetupDialog");
    EXPECT_EQ(copy->getCustomSet(), mine);
    EXPECT_EQ(copy->getBasicSet(), dialog->getBasicSet());
    // The clone shares the custom and the basic set with the original and holds one more reference
    // to each; without its own reference, releasing either dialog could leave the other with a
    // dead set.
    EXPECT_EQ(mine->getRetainCount(), setCount + 1);
    EXPECT_EQ(dialog->getBasicSet()->getRetainCount(), basicCount + 1);
    ASSERT_NE(copy->getWorkingSet(), nullptr);
    // The working set is not shared, so unfinished edits in one dialog stay out of the other.
    EXPECT_NE(copy->getWorkingSet(), dialog->getWorkingSet());
    EXPECT_EQ(copy->getDialog(), nullptr);
    UValue* own = copy->getValue("asDefault");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, asDefault);
    // A switch still owned by the original would report its changes to the wrong dialog, so the
    // clone needs its own, with itself as owner and the same tag.
    EXPECT_EQ(own->getOwner(), copy);
    EXPECT_EQ(own->getTag(), PColorSetupController::kAsDefaultTag);
    copy->release();
    // Releasing the clone returns exactly the references it took, and the original's switch keeps
    // its owner.
    EXPECT_EQ(mine->getRetainCount(), setCount);
    EXPECT_EQ(dialog->getBasicSet()->getRetainCount(), basicCount);
    EXPECT_EQ(asDefault->getOwner(), dialog);
    dialog->release();
    project->release();
}

TEST_F(EventColorsTest, AProjectsOwnColoursTravelWithTheProject)
{
    MRoot* root = newProject("stored");
    UColorSet* own = PColorController::getEventColors(root);
    own->setColorAt(5, UColor(uint32_t(0xabcdef)));
    own->setNameAt(5, "Strings");
    FMemoryStream stream;
    {
        // The inner block ends the writing archive before the stream is rewound and a second
        // archive reads from it.
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(root, true));
    }
    // The original project goes before the reading starts, so the values checked below come from
    // the stream.
    root->release();
    stream.rewind();
    MRoot* back = nullptr;
    {
        FBinaryArchive archive(&stream, false);
        back = MRoot::readProject(archive);
    }
    ASSERT_NE(back, nullptr);
    // Looks in the attributes before calling getEventColors, because that call gives a project
    // without a set a fresh copy of the defaults and would hide that the set was lost.
    auto* kept = dynamic_cast<UColorSet*>(back->getAttributes().getObject(PColorController::kEventColorsId));
    ASSERT_NE(kept, nullptr) << "a project file may hold its colour set";
    EXPECT_EQ(PColorController::getEventColors(back), kept);
    ASSERT_EQ(kept->getCount(), 16);
    EXPECT_EQ(packed(kept->getColor(5)), 0xabcdefu);
    EXPECT_STREQ(kept->getColorName(5).text(), "Strings");
    back->release();
}

TEST_F(EventColorsTest, TheStandardPaletteHasThirtyUnnamedShadesInHueOrder)
{
    UColorSet* standard = PColorController::instance().getStandardColors();
    EXPECT_EQ(PColorController::instance().getStandardColors(), standard) << "made once";
    EXPECT_TRUE(standard->getFlags() & 0x1);
    EXPECT_STREQ(standard->getName().text(), "Standard Colors");
    // Five hues of six shades each: yellow, green, red, magenta, blue. Within a hue the strong
    // channels climb through 0x5a, 0x8c, 0xbe and 0xff, then the remaining channels rise to 0x64
    // and 0xc8 for the two pale shades.
    const uint32_t expected[30] = {0x5a5a00, 0x8c8c00, 0xbebe00, 0xffff00, 0xffff64, 0xffffc8, 0x005a00, 0x008c00,
                                   0x00be00, 0x00ff00, 0x64ff64, 0xc8ffc8, 0x5a0000, 0x8c0000, 0xbe0000, 0xff0000,
                                   0xff6464, 0xffc8c8, 0x5a005a, 0x8c008c, 0xbe00be, 0xff00ff, 0xff64ff, 0xffc8ff,
                                   0x00005a, 0x00008c, 0x0000be, 0x0000ff, 0x6464ff, 0xc8c8ff};
    ASSERT_EQ(standard->getCount(), 30);
    for (int32_t i = 0; i < 30; ++i) {
        EXPECT_EQ(packed(standard->getColor(i)), expected[i]) << i;
        EXPECT_STREQ(standard->getColorName(i).text(), "") << i;
    }
    PColorController::shutdown();
}

TEST_F(EventColorsTest, ColourTitlesRenameOnlyTheNumberedStandardWords)
{
    struct Case {
        const char* name;
        const char* title;
    };
    // A known word is replaced when its number lies between 1 and 16: "Farbe 3" becomes "Color 3",
    // while "Farbe 0" and "Farbe 17" fall just outside and stay. "Colour 3" has a valid number but
    // an unknown word.
    const Case cases[] = {
        {"Farbe 3", "Color 3"},     {"Couleur 16", "Color 16"}, {"Color 1", "Color 1"},
        {"Color 17", "Color 17"},   {"Farbe 0", "Farbe 0"},     {"Colour 3", "Colour 3"},
        {"Strings", "Strings"},     {"", ""},                   {"Farbe 17", "Farbe 17"},
    };
    for (const Case& c : cases) {
        std::string title;
        PColorMenuController::getColorTitle(c.name, title);
        EXPECT_EQ(title, c.title) << c.name;
    }
    // Long words around the size of the word the parse keeps stay as they are.
    for (size_t length : {62u, 63u, 64u, 300u}) {
        // A length of 63 gives 63 letters, a space and the digit, 65 characters in all; the number
        // is valid, so only the word can decide the result.
        const std::string name = std::string(length, 'F') + " 3";
        std::string title;
        PColorMenuController::getColorTitle(name.c_str(), title);
        EXPECT_EQ(title, name) << length;
    }
    std::string title;
    // A null name is accepted and gives an empty title.
    PColorMenuController::getColorTitle(nullptr, title);
    EXPECT_EQ(title, "");
}

// The titles and tags of the menu's items, "~" for separators.
std::vector<std::pair<std::string, int32_t>> itemsOf(const UMenu* menu)
{
    std::vector<std::pair<std::string, int32_t>> items;
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        const UMenuItem* item = menu->getItem(i);
        // Separators are given tag 0 here, so their own tag plays no part in comparisons.
        items.emplace_back(item->getTitle(), item->isSeparator() ? 0 : item->getTag());
    }
    return items;
}

TEST_F(EventColorsTest, TheColorizeMenuListsTheSetBetweenDefaultAndSelectColors)
{
    auto* set = new UColorSet("Event Colors");
    // The index -1 appends the colour to the set.
    set->setColor("Farbe 3", UColor(uint32_t(0xff0000)), -1);
    set->setColor("Color 17", UColor(uint32_t(0x00ff00)), -1);
    auto* controller = new PColorMenuController(set);
    EXPECT_EQ(controller->getValue("other"), nullptr);
    auto* value = dynamic_cast<UMenuValue*>(controller->getValue("colorMenu"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(controller->getValue("colorMenu"), value) << "made once";
    UMenu* menu = value->getMenu();
    EXPECT_EQ(menu->getTitle(), "Colorize");
    const auto items = itemsOf(menu);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], (std::pair<std::string, int32_t>{"Default Color", 2089}));
    EXPECT_TRUE(menu->getItem(1)->isSeparator());
    // The title comes from the translated name but the tag from the position: "Farbe 3" is the
    // first colour, so it gets 2090 + 0, not a tag derived from its 3.
    EXPECT_EQ(items[2], (std::pair<std::string, int32_t>{"Color 3", 2090}));
    EXPECT_EQ(items[3], (std::pair<std::string, int32_t>{"Color 17", 2091}));
    EXPECT_TRUE(menu->getItem(4)->isSeparator());
    EXPECT_EQ(items[5], (std::pair<std::string, int32_t>{"Select Colors...", 2088}));
    UBitmap* icon = menu->getItem(2)->getIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getWidth(), 15);
    EXPECT_EQ(icon->getHeight(), 15);

    // A change of the set refills the menu and the value follows its tags.
    for (int32_t i = 2; i < 20; ++i)
        set->setColor(("Color " + std::to_string(i + 1)).c_str(), UColor(uint32_t(0x000010 * i)), -1);
    // Twenty colours plus the default entry, the selection entry and two separators make 24 items.
    // The menu pointer fetched earlier still serves, since the same menu is refilled.
    EXPECT_EQ(menu->countItems(), 24);
    // Two items precede the colours, so item 21 is colour index 19 and its tag is 2090 + 19 =
    // 2109.
    EXPECT_EQ(menu->getItem(21)->getTag(), 2109) << "20 colours: tags 2090 to 2109";
    // The value's upper limit has to grow with the set; left at its old limit it could not take
    // the tags of the added colours.
    EXPECT_EQ(value->getMax(), 2109);
    controller->release();
    set->release();
}

TEST_F(EventColorsTest, AColourChoicePerformsApplyWithTheIndexAndOtherTagsDoNot)
{
    auto* set = new UColorSet("Event Colors");
    for (int32_t i = 0; i < 20; ++i)
        set->setColor("Color 1", UColor(uint32_t(0x10 * i)), -1);
    auto* controller = new PColorMenuController(set);
    // Sends just the tag, as a menu choice would, and returns whether the controller took it.
    auto choose = [&](int32_t tag) {
        FMessage message(1002);
        message.setInt("Tag", tag);
        return controller->handleMessage(&message);
    };
    EXPECT_TRUE(choose(2090));
    EXPECT_TRUE(choose(2109));
    EXPECT_TRUE(choose(2089));
    EXPECT_FALSE(choose(2110)) << "not a colour";
    EXPECT_FALSE(choose(2087));
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"Color/Apply", "Color/Apply", "Color/Apply"}));
    // The index is the tag minus 2090: 2090 gives 0, 2109 gives 19, and the default entry 2089
    // gives -1, which stands for no colour of the set. All twenty colours share one name, so the
    // choice goes by position.
    EXPECT_EQ(recorder.indexes, (std::vector<int32_t>{0, 19, -1}));
    EXPECT_EQ(recorder.sets, (std::vector<CmObject*>{set, set, set}));

    // Without the dialog's description the setup runs nothing and changes nothing.
    EXPECT_TRUE(choose(2088));
    EXPECT_EQ(recorder.seen.size(), 3u);

    // The tool bar's option menu changes the value: the same choice, through its owner.
    UValue* menu = controller->getValue("colorMenu");
    ASSERT_NE(menu, nullptr);
    menu->changeValue(2091);
    EXPECT_EQ(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.indexes.back(), 1);
    // A control may keep the value after the controller goes: a later change reaches nothing.
    menu->retain();
    controller->release();
    menu->changeValue(2092);
    EXPECT_EQ(recorder.seen.size(), 4u);
    menu->release();
    set->release();
    PColorController::shutdown();
}

// The colour setup dialog from a description of the name the menu asks for, answered by a
// scripted click on OK or Cancel.
class ColorSetupDialogTest : public WindowTest {
protected:
    ColorSetupDialogTest()
    {
        FDefaultPool::resetForTesting();
        GApplicationHooks::get().addCommandTarget(&recorder);
        // The template bears the name the menu asks for; without such a description the command is
        // handled but no dialog runs.
        const std::string text =
            "<skin><resources/><templates>" + editorTemplate("ColorSetupDialog") + "</templates></skin>";
        UIWizard::instance().addDescriptionText(text.c_str());
    }
    ~ColorSetupDialogTest() override
    {
        GApplicationHooks::get().removeCommandTarget(&recorder);
        UIWizard::resetForTests();
        PColorController::shutdown();
        FDefaultPool::resetForTesting();
    }
    // The standard pair at the dialog's bottom right, on the screen: OK, Cancel left of it.
    void clickLater(bool ok)
    {
        const int32_t w = kEditorWidth + 8, h = kEditorHeight + 48;
        // A throwaway dialog of the same size tells where the real one's origin will fall on the
        // screen.
        auto* probe = new lumetra::UModalDialog(URect(0, 0, w, h), 0, "probe");
        UPoint origin(0, 0);
        probe->localToGlobal(origin);
        probe->release();
        // Measured from the right edge: a margin of 8 and half a button width of 40 reach the
        // middle of OK at w - 48; a whole button of 80 and a gap of 8 more reach Cancel at w -
        // 136.
        const int32_t x = ok ? w - 8 - 40 : w - 8 - 80 - 8 - 40;
        host.hold(500).click(raster::pt(origin.x + x, origin.y + h - 8 - 12));
    }
    bool choose(PColorMenuController& controller, int32_t tag)
    {
        FMessage message(1002);
        message.setInt("Tag", tag);
        return controller.handleMessage(&message);
    }
    ActionRecorder recorder;
};

TEST_F(ColorSetupDialogTest, SelectColorsPerformsSetupChangedOnlyWhenTheDialogIsConfirmed)
{
    // The new set belongs to the test, which releases it after the controller.
    auto* set = PColorController::createDefaultSet();
    auto* controller = new PColorMenuController(set);
    clickLater(false);
    // A cancelled dialog still counts as a handled command; what must be absent is the action.
    EXPECT_TRUE(choose(*controller, PColorMenuController::kSelectColorsTag));
    EXPECT_TRUE(recorder.seen.empty()) << "cancelled";
    clickLater(true);
    EXPECT_TRUE(choose(*controller, PColorMenuController::kSelectColorsTag));
    // A list with a single entry also shows that the cancelled round added nothing afterwards.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"Color/Setup Changed"}));
    EXPECT_EQ(recorder.sets, (std::vector<CmObject*>{set}));
    controller->release();
    set->release();
}

}} // namespace
} // namespace lumetra::testing
