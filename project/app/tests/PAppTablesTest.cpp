// The program's fixed tables: the colour scheme's elements, fonts and metrics, the default
// key commands, and the menu bar (titles, tags, keys, commands) with its conditions.
#include "project/app/tests/AppFixture.h"

#include "foundation/misc/FComponentManager.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "project/app/PAppKeyTable.h"
#include "project/app/PAppMenus.h"
#include "project/app/PApplication.h"
#include "project/app/SorvaneScheme.h"
#include "devices/core/PStudio.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// --- The scheme -------------------------------------------------------------------------------

struct ElementRow {
    // Number of the named colour, as elementColor() returns it; r, g and b are that colour's
    // components in eight bits.
    int32_t named;
    uint8_t r, g, b;
};

// The table as the program's look defines it, with each named colour's red, green, blue.
constexpr ElementRow kElements[35] = {
    {4, 222, 222, 222}, {3, 235, 235, 235}, {1, 255, 255, 255}, {8, 140, 140, 140}, {1, 255, 255, 255},
    {10, 110, 110, 110}, {0, 0, 0, 0},       {4, 222, 222, 222}, {9, 120, 120, 120}, {0, 0, 0, 0},
    {3, 235, 235, 235}, {10, 110, 110, 110}, {3, 235, 235, 235}, {7, 160, 160, 160}, {7, 160, 160, 160},
    {7, 160, 160, 160}, {0, 0, 0, 0},        {9, 120, 120, 120}, {3, 235, 235, 235}, {3, 235, 235, 235},
    {16, 140, 255, 140}, {12, 255, 0, 0},    {0, 0, 0, 0},       {0, 0, 0, 0},       {4, 222, 222, 222},
    {0, 0, 0, 0},       {20, 0, 0, 90},      {1, 255, 255, 255}, {25, 255, 255, 200}, {0, 0, 0, 0},
    {4, 222, 222, 222}, {0, 0, 0, 0},        {0, 0, 0, 0},       {0, 0, 0, 0},       {0, 0, 0, 0},
};

// Takes the high byte of each component and packs them as 0xRRGGBB, so colours compare as one
// number. A component of 0xEBEB contributes 0xEB.
uint32_t rgbOf(const UColor& color) { return (uint32_t(color.red >> 8) << 16) | (uint32_t(color.green >> 8) << 8) | (color.blue >> 8); }

class SorvaneSchemeTest : public ::testing::Test {
protected:
    // setMetric() writes to values that all schemes share, as the metrics test shows, so each case
    // puts them back for the ones after it.
    ~SorvaneSchemeTest() override { UScheme::resetMetricsForTests(); }
};

TEST_F(SorvaneSchemeTest, EveryPenAndBrushTakesTheTablesNamedColour)
{
    SorvaneScheme scheme;
    // Fills the pens, brushes and fonts; the colours are read only after it.
    resetScheme(&scheme);
    for (int32_t i = 0; i < 35; ++i) {
        const ElementRow& row = kElements[i];
        // Packed the same way as rgbOf(): row 21 with 255, 0, 0 becomes 0xFF0000.
        const uint32_t rgb = (uint32_t(row.r) << 16) | (uint32_t(row.g) << 8) | row.b;
        EXPECT_EQ(SorvaneScheme::elementColor(i), row.named) << "element " << i;
        EXPECT_EQ(rgbOf(scheme.getPen(i).color), rgb) << "pen " << i;
        EXPECT_EQ(rgbOf(scheme.getBrush(i).color), rgb) << "brush " << i;
    }
    // The valid elements are 0 to 34; the neighbours on both sides answer -1 instead of reading
    // past the table.
    EXPECT_EQ(SorvaneScheme::elementColor(-1), -1);
    EXPECT_EQ(SorvaneScheme::elementColor(35), -1);
    // No texture picture ships: brush 13 is its tint, plain.
    EXPECT_EQ(scheme.getBrush(13).getBitmapPattern(), nullptr);
}

TEST_F(SorvaneSchemeTest, FontColoursComeFromTheirBrushesAndFontTwoFromGrayTen)
{
    SorvaneScheme scheme;
    resetScheme(&scheme); // initColors, then initFonts
    // 0xEB is 235, the grey that the element table gives for named colour 3.
    const uint32_t black = 0x000000, gray10 = 0xEBEBEB;
    const uint32_t expected[10] = {black, black, gray10, black, gray10, gray10, gray10, black, black, black};
    for (int32_t n = 0; n < 10; ++n)
        EXPECT_EQ(rgbOf(scheme.getFont(n).color), expected[n]) << "font " << n;
    // Font 2 follows named colour 3, not a brush: changing brush 10 leaves it.
    scheme.getBrush(10).color = UColor(12);
    // Fonts copy their colour when they are initialised, so the changed brush shows only after
    // this second call. Font 4 then turns to named colour 12, 0xFF0000, while font 2 keeps its
    // grey.
    scheme.initFonts();
    EXPECT_EQ(rgbOf(scheme.getFont(2).color), gray10);
    EXPECT_EQ(rgbOf(scheme.getFont(4).color), 0xFF0000u);
}

TEST_F(SorvaneSchemeTest, TheMetricsAreTheSchemesOwnWhateverSetMetricDoes)
{
    const int32_t expected[15] = {8, 24, 80, 20, 80, 2, 15, 14, 20, 20, 2, 2, 23, 50, 3};
    SorvaneScheme scheme;
    UScheme plain;
    for (int32_t n = 0; n < 15; ++n)
        EXPECT_EQ(scheme.getMetric(n), expected[n]) << n;
    // Each call goes through one scheme and is read back through both: the value 16 set on the
    // program's scheme turns up in the plain one, while the program's own still answers 15 from
    // its fixed table.
    scheme.setMetric(6, 16);
    plain.setMetric(8, 30);
    EXPECT_EQ(scheme.getMetric(6), 15);
    EXPECT_EQ(scheme.getMetric(8), 20);
    EXPECT_EQ(plain.getMetric(6), 16);
    EXPECT_EQ(plain.getMetric(8), 30);
}

TEST_F(SorvaneSchemeTest, ACopyHasThePensBrushesAndFonts)
{
    SorvaneScheme scheme;
    resetScheme(&scheme);
    // Changed before the copy is made. A copy that merely initialised itself anew would have the
    // table's 140, 140, 140 here and not red.
    scheme.getPen(3).color = UColor(12);
    auto* copy = static_cast<SorvaneScheme*>(scheme.clone());
    EXPECT_EQ(rgbOf(copy->getPen(3).color), 0xFF0000u);
    // Brush 13 was not touched, so it carries the table's 160, which is 0xA0 in each component.
    EXPECT_EQ(rgbOf(copy->getBrush(13).color), 0xA0A0A0u);
    EXPECT_EQ(copy->getFont(2).size, scheme.getFont(2).size);
    // The clone comes with a reference of its own; the original lives on the stack and is not
    // released.
    copy->release();
}

// --- The key table -------------------------------------------------------------------------------

TEST(AppKeyTable, HoldsTheCommandsWithTheirDefaultKeys)
{
    int32_t count = 0;
    const GKeyTableEntry* table = appKeyTable(count);
    // Stops the test on a different count, since the lines at the end index rows 166 and 167
    // directly.
    ASSERT_EQ(count, 168);
    const uint8_t S = UKeyCode::kShift, O = UKeyCode::kOption, C = UKeyCode::kCommand;
    const uint8_t F1 = UKeyCode::kF1;
    // A command may stand in several rows, one for each key. The list holds the keys of all its
    // rows in table order, so two empty codes mean two rows without a key, not a missing command.
    struct Key {
        const char* category;
        const char* name;
        std::vector<UKeyCode> keys;
    };
    const Key keyed[] = {
        {"Edit", "Duplicate", {UKeyCode('D', 0, C)}},
        {"Edit", "Delete Time", {UKeyCode(0, UKeyCode::kBack, S)}},
        {"Edit", "Paste at Origin", {UKeyCode('V', 0, O)}},
        {"Edit", "Lock", {UKeyCode('L', 0, C | S)}},
        {"Zoom", "Zoom In Tracks", {UKeyCode(0, UKeyCode::kDown, O)}},
        {"Zoom", "Zoom Out Tracks", {UKeyCode(0, UKeyCode::kUp, O), UKeyCode(0, UKeyCode::kUp, C)}},
        {"Zoom", "Zoom Tracks Exclusive", {UKeyCode('Z', 0, 0), UKeyCode(0, UKeyCode::kDown, C)}},
        {"Zoom", "Zoom Tracks Minimal", {UKeyCode(), UKeyCode()}},
        {"Edit", "Solo", {UKeyCode('S', 0, 0)}},
        {"Project", "Setup", {UKeyCode('S', 0, S)}},
        {"Transport", "Panel", {UKeyCode(0, uint8_t(F1 + 1), 0)}},
        {"Transport", "Play Selection Range", {UKeyCode(0, UKeyCode::kSpace, O)}},
        {"Devices", "ZOV Instruments", {UKeyCode(0, uint8_t(F1 + 10), 0)}},
        {"Devices", "ZOV Performance", {UKeyCode(0, uint8_t(F1 + 11), 0)}},
        {"Tool", "Previous Tool", {UKeyCode(0, uint8_t(F1 + 8), 0)}},
        {"Tool", "Select Tool", {UKeyCode('1', 0, 0)}},
        {"Tool", "Stroke Tool", {UKeyCode('0', 0, 0)}},
        {"Tool", "Hitpoint Tool", {UKeyCode()}},
        {"Devices", "Setup", {UKeyCode()}},
        {"File", "Save As Template", {UKeyCode()}},
    };
    // Every row is searched rather than stopping at the first hit, so an extra row for a command
    // fails as well as a lost or reordered one. A command that is absent gives an empty list,
    // which differs from a single empty key.
    for (const Key& want : keyed) {
        std::vector<UKeyCode> found;
        for (int32_t i = 0; i < count; ++i)
            if (std::string(table[i].category) == want.category && std::string(table[i].name) == want.name)
                found.push_back(table[i].key);
        EXPECT_EQ(found, want.keys) << want.category << "/" << want.name;
    }
    int32_t withKey = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The comparison adds 1 for each row that has a key; 64 of the 168 do, and the other 104
        // only make the command known.
        withKey += table[i].key != UKeyCode();
        // Letters are stored upper-case.
        EXPECT_FALSE(table[i].key.character >= 'a' && table[i].key.character <= 'z') << table[i].name;
    }
    EXPECT_EQ(withKey, 64);
    // The last two: the studio's commands.
    EXPECT_STREQ(table[166].name, "Setup");
    // New rows belong before these two, or the indexes here have to move with them.
    EXPECT_STREQ(table[167].name, "Show Panels");
}

// --- The menu bar -------------------------------------------------------------------------------

// "title [tag] <key> (Category/Name)" per item, submenus indented.
void dump(UMenu* menu, std::ostringstream& out, const std::string& indent)
{
    // Items are written in menu order, separators included, so the text can also pin positions.
    for (int32_t i = 0; i < menu->countItems(); ++i) {
        UMenuItem* item = menu->getItem(i);
        out << indent << item->getTitle();
        // A tag of 0 counts as none and is left out, as is an empty key below. Expected texts
        // therefore have no gaps for them.
        if (item->getTag())
            out << " [" << item->getTag() << "]";
        const UKeyCode& key = item->getKey();
        if (key != UKeyCode())
            out << " <" << int(key.character) << "," << int(key.virtualKey) << "," << int(key.modifiers) << ">";
        // Only items whose target is a GCommand get the bracketed part; for a null target or one
        // of another type the cast gives null and the line ends after title, tag and key.
        if (auto* command = dynamic_cast<GCommand*>(item->getTarget()))
            out << " (" << command->getCategory().text() << "/" << command->getName().text() << ")";
        out << "\n";
        // Each level adds two spaces, so a search text that begins with two spaces finds an item
        // only inside a submenu.
        if (UMenu* sub = item->getSubMenu())
            dump(sub, out, indent + "  ");
    }
}

std::map<std::string, std::string> snapshot(UMenuBar* bar)
{
    std::map<std::string, std::string> menus;
    for (int32_t m = 0; m < bar->countMenus(); ++m) {
        std::ostringstream out;
        // The leading line break lets the first item be searched like the others, as a line break
        // followed by its title.
        out << "\n";
        dump(bar->getMenu(m), out, "");
        // Keyed by title, so the order of the bar is lost and two menus of the same title would
        // leave just the later one.
        menus[bar->getMenu(m)->getTitle()] = out.str();
    }
    return menus;
}

std::vector<std::string> titles(UMenu* menu)
{
    std::vector<std::string> out;
    // Separators appear under their own title, UMenuItem::kSeparator, and so count as entries in
    // the expected lists. Submenus are not entered.
    for (int32_t i = 0; i < menu->countItems(); ++i)
        out.push_back(menu->getItem(i)->getTitle());
    return out;
}

// Each case sets its sources before it builds the menu bar, as the menus are filled from them at
// that point.
class AppMenuBar : public AppTest {
protected:
    // The cases give the menus sources of their own; the program's (the registration's) are
    // put back for the cases after them.
    ~AppMenuBar() override { setAppMenuSources(registered_); }
    // Initialised when the fixture is constructed, before a case's body can replace the sources,
    // so it holds the registered ones.
    const PAppMenuSources registered_ = appMenuSources();
    // As the start-up builds it: the key table is registered first.
    UMenuBar* build(PApplication& application)
    {
        // Both tables must be registered before the bar is made, because its items carry the
        // default keys from them. The generic table comes first, the program's own after it.
        GApplication::registerGenericKeyTable();
        registerAppKeyTable();
        return application.createMenuBar();
    }
};

TEST_F(AppMenuBar, TheFileMenuEndsInItsFinalOrder)
{
    auto* application = new PApplication();
    UMenuBar* bar = build(*application);
    UMenu* file = application->getFirstStandardMenu();
    // Ends the test here on a null menu, which titles() would go on to use.
    ASSERT_NE(file, nullptr);
    const std::string sep = UMenuItem::kSeparator;
    EXPECT_EQ(titles(file), (std::vector<std::string>{"New Project", "Open...", "Open URL...", "Close", sep, "Save",
                                                      "Save As...", "Save Project to New Folder...", "Save as Template...", "Revert",
                                                      sep, "Print...", "Page Setup...", sep, "Import", "Export",
                                                      "File Browser...", sep,
                                                      "Recent Projects", "Cleanup...", "Key Commands..."}));
    // The order is read from the bar itself, as the snapshot's map sorts the menus by title.
    std::vector<std::string> bars;
    for (int32_t m = 0; m < bar->countMenus(); ++m)
        bars.push_back(bar->getMenu(m)->getTitle());
    EXPECT_EQ(bars, (std::vector<std::string>{"File", "Edit", "Project", "Audio", "MIDI", "Pool", "Transport",
                                              "Devices", "Window", "Help", "Upgrades"}));
    // Taken once for all the checks below; at() throws if a menu is missing, so a lost menu fails
    // the test too.
    const std::map<std::string, std::string> menus = snapshot(bar);
    // Commands, tags and keys as the items carry them.
    EXPECT_NE(menus.at("File").find("Save as Template... (File/Save As Template)"), std::string::npos);
    EXPECT_NE(menus.at("File").find("  Audio File... (File/Import Audiofile)"), std::string::npos);
    // The key is written as character, virtual key, modifiers: 90 is Z, no virtual key, and 4 is
    // the command modifier, as with Duplicate's 68 for D.
    EXPECT_NE(menus.at("Edit").find("Undo [8] <90,0,4> (Edit/Undo)"), std::string::npos) << menus.at("Edit");
    EXPECT_NE(menus.at("Edit").find("Duplicate <68,0,4> (Edit/Duplicate)"), std::string::npos);
    // The two spaces in front pin the item to the submenu, and the next line does the same for a
    // command of another category.
    EXPECT_NE(menus.at("Edit").find("  Split <88,0,1> (Edit/Split Range)"), std::string::npos);
    EXPECT_NE(menus.at("Edit").find("  Move to Origin (Audio/To Origin)"), std::string::npos);
    // A function key has no character: 0, then virtual key 41, which is kF1 + 1 as in the key
    // table, and no modifiers.
    EXPECT_NE(menus.at("Transport").find("Transport Panel [5017] <0,41,0> (Transport/Panel)"), std::string::npos);
    for (const char* tagged : {"Use Pre/Post-Roll [4039]", "Start Record at Left Locator [4103]", "Metronome On [4099]",
                               "Sync Online [4036]", "Metronome Setup... (Transport/Metronome Setup)"})
        EXPECT_NE(menus.at("Transport").find(tagged), std::string::npos) << tagged;
    // Compared whole, so an added, lost or moved item fails as well as a changed title or tag.
    EXPECT_EQ(menus.at("Help"), "\nLumetra Kiv Help [1000]\n~-~\nDocumentation (Acrobat PDF format)\n"
                                "  Getting Started [1001]\n  Operation Manual [1002]\n~-~\nBrevant on the Web\n"
                                "  Brevant Home Page [1004]\n  Product News [1006]\n  Product Updates [1005]\n"
                                "  Brevant Service [1007]\n  Knowledge Base [1009]\n  Users Forum [1010]\n~-~\n"
                                "International Music Software Trade Association [1012]\n");
    EXPECT_EQ(menus.at("Upgrades"), "\nSpecial Offers... [1015]\n");
    // No panels are listed here, so the text starts with the separator that otherwise follows
    // them.
    EXPECT_EQ(menus.at("Devices"), "\n~-~\nShow Panels (Devices/Show Panels)\nThread Performance (Devices/Thread "
                                   "Performance)\nLoad Progression (Devices/Load Progression)\n~-~\n"
                                   "Device Setup... (Devices/Setup)\n");
    EXPECT_NE(menus.at("MIDI").find("  Delete Notes... (MIDI/Delete Notes)"), std::string::npos);
    EXPECT_NE(menus.at("Project").find("Tempo Track <84,0,4> (Project/Open MasterTrack)"), std::string::npos);
    bar->release();
    application->release();
}

TEST_F(AppMenuBar, AnalysisProcessAndAudioCDItemsFollowWhatExists)
{
    // Two and three analyzers lie on both sides of the limit: up to two stand directly in the
    // Audio menu, from three on they move to a submenu. The grabber is switched independently of
    // the rest.
    struct Case {
        int32_t analyzers;
        int32_t processors;
        bool grabber;
    } cases[] = {{0, 0, false}, {2, 0, true}, {3, 1, false}, {3, 1, true}};
    // Only the components of each case; the program's own are back after the test.
    FComponentManager::EmptiedForTesting only;
    for (const Case& c : cases) {
        // Drops the components of the case before, which would otherwise be counted again.
        FComponentManager::resetForTesting();
        for (int32_t i = 0; i < c.analyzers; ++i)
            FComponentManager::registerComponent("Audio Analyze", ("Analyzer " + std::to_string(i)).c_str(), 0, nullptr);
        for (int32_t i = 0; i < c.processors; ++i)
            FComponentManager::registerComponent("Audio Process", ("Process " + std::to_string(i)).c_str(), 0, nullptr);
        // The first source is left empty and the second answers for the grabber. It refers to this
        // pass's c, so it is good only until the pass ends; the next pass or the fixture's
        // destructor replaces it.
        setAppMenuSources({nullptr, [&] { return c.grabber; }});
        auto* application = new PApplication();
        UMenuBar* bar = build(*application);
        const std::map<std::string, std::string> menus = snapshot(bar);
        const std::string& audio = menus.at("Audio");
        // Printed with a failure, since the same checks run for all four cases.
        const std::string what = std::to_string(c.analyzers) + " analyzers, grabber " + std::to_string(c.grabber);
        // Position 0 demands that Process is the very first item. Without processors the search
        // gives npos or a later position, and the comparison is false as expected.
        EXPECT_EQ(audio.find("\nProcess\n") == 0, c.processors > 0) << what;
        EXPECT_EQ(audio.find("\nAnalyze\n") != std::string::npos, c.analyzers > 2) << what;
        for (int32_t i = 0; i < c.analyzers; ++i) {
            const std::string item = "Analyzer " + std::to_string(i) + " (Analyze/Analyzer " + std::to_string(i) + ")";
            // The inline form has the title right after the line break, the nested one two spaces
            // between them. Neither text occurs in the other, so the search tells where the
            // analyzer stands.
            const std::string inline_ = "\n" + item;
            const std::string nested = "\n  " + item;
            EXPECT_NE(audio.find(c.analyzers > 2 ? nested : inline_), std::string::npos) << what << "\n" << audio;
        }
        // The same condition governs two menus, File and Pool, and both are checked in each case.
        EXPECT_EQ(menus.at("File").find("Audio CD...") != std::string::npos, c.grabber) << what;
        EXPECT_EQ(menus.at("Pool").find("Import Audio CD...") != std::string::npos, c.grabber) << what;
        // Bar and application are made anew in each pass, and released here before the components
        // they were built from are reset.
        bar->release();
        application->release();
    }
}

TEST_F(AppMenuBar, WithoutASourceTheDevicesMenuListsTheStudiosPanelMakers)
{
    // Both sources are empty, which makes the menu fall back to the panel makers of the studio.
    setAppMenuSources({});
    auto* application = new PApplication();
    PStudio* studio = application->getStudio();
    ASSERT_NE(studio, nullptr);
    // Makes no view: the menu needs only the makers' names, and no panel is opened here.
    auto none = [](int32_t, PPanelMaker*, bool) -> UView* { return nullptr; };
    studio->addPanelMaker("Mixer", 1, none);
    studio->addPanelMaker("Inputs", 2, none);
    // Built after the makers are added, so the first filling already lists them. Mixer was added
    // first, yet Inputs stands first in the menu.
    UMenuBar* bar = build(*application);
    UMenu* devices = application->getDevicesMenu();
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(titles(devices), (std::vector<std::string>{"Inputs", "Mixer", UMenuItem::kSeparator, "Show Panels",
                                                         "Thread Performance", "Load Progression", UMenuItem::kSeparator,
                                                         "Device Setup..."}));
    studio->removePanelMaker("Inputs", 2);
    // Hands on the studio's change by a direct call with the studio as sender, which makes the
    // menu drop the removed panel.
    application->update(studio, 103);
    EXPECT_EQ(titles(devices).front(), "Mixer");
    // One panel and the six fixed entries, two separators and four commands; with both panels it
    // had eight.
    EXPECT_EQ(devices->countItems(), 7);
    bar->release();
    application->release();
}

TEST_F(AppMenuBar, TheDevicesMenuIsRebuiltOnlyWhenTheStudiosPanelsChange)
{
    std::vector<std::string> panels = {"Mixer"};
    // The source reads the variable by reference, so assigning to panels below changes what the
    // next rebuild finds without setting a new source.
    setAppMenuSources({[&] { return panels; }, nullptr});
    auto* application = new PApplication();
    UMenuBar* bar = build(*application);
    // Fetched once and used after each update: a rebuild refills this same menu, it does not put
    // another in its place.
    UMenu* devices = application->getDevicesMenu();
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(titles(devices).front(), "Mixer");
    panels = {"Mixer", "ZOV Connections"};
    // The source already names two panels, so a rebuild would give eight items. Seven shows that
    // these hints left the menu alone.
    for (int32_t hint : {101, 104, 0}) {
        application->update(application->getStudio(), hint);
        EXPECT_EQ(devices->countItems(), 7) << hint;
    }
    // Hint 102 does rebuild, and the second panel, waiting since the assignment above, appears
    // now.
    application->update(application->getStudio(), 102);
    EXPECT_EQ(titles(devices)[1], "ZOV Connections");
    // A list that gets shorter shows that a rebuild clears the old panel entries first and does
    // not merely append.
    panels = {"Video"};
    application->update(application->getStudio(), 103);
    EXPECT_EQ(titles(devices), (std::vector<std::string>{"Video", UMenuItem::kSeparator, "Show Panels",
                                                         "Thread Performance", "Load Progression", UMenuItem::kSeparator,
                                                         "Device Setup..."}));
    // Another sender's hint is not the studio's.
    panels = {};
    // The hint is one that rebuilds when the studio sends it. Had it been taken here, the empty
    // list would have put a separator in front instead of Video.
    application->update(application, 103);
    EXPECT_EQ(titles(devices).front(), "Video");
    bar->release();
    application->release();
}

}} // namespace
} // namespace lumetra::testing
