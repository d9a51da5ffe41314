// The plug-in table's rows from the real plug-in manager: the shipped bundles
// and fixture plug-ins with their cached information, the sort by category and
// name, rows without information, the shell rule, the uses of loaded effects,
// switching plug-ins on and off, and the "Update" button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "platform/dialogs/Progress.h"
#include "ui/windows/UColumnList.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"
#include "zovhost/windows/info/PZOVPluginView.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// The tests fill the manager with builtIn() or copyBundle(), run build() and then make the view,
// which reads its rows from the manager. Cached settings therefore have to be changed between
// build() and makeView() to show up in the rows.
class PluginInfoListTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        // Puts the column layout into the defaults pool; without it the view makes no table, and
        // the tests that reach through getTable() would have nothing to work on.
        PZOVPluginView::initColumns();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of use: the view first, then the mixer device if a test
        // started one, then the manager below them. A test that releases the view itself must set
        // it to null, or it would be released twice.
        if (view)
            view->release();
        if (ZOVMixerDevice::get())
            ZOVMixerDevice::shutdown();
        PlugInTest::TearDown();
    }

    // The fixture keeps the pointer and releases it in TearDown(). A second call overwrites it, so
    // a test that wants another view has to release the first one before.
    PZOVPluginView& makeView()
    {
        view = new PZOVPluginView(URect(0, 0, 600, 400), "ZOV Plug-ins");
        return *view;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < view->getRows()->getCount(); ++i)
            out.emplace_back(row(i)->getName().text());
        return out;
    }
    PInfoPlug* row(int32_t i) const { return dynamic_cast<PInfoPlug*>(view->getRows()->at(i)); }
    // An exact match with case, the first in table order; null when no row has the name.
    PInfoPlug* rowNamed(const char* name) const
    {
        for (int32_t i = 0; i < view->getRows()->getCount(); ++i)
            if (std::string(row(i)->getName().text()) == name)
                return row(i);
        return nullptr;
    }
    // The cached information of a listed plug-in, which the table reads.
    FDefaults* cached(const char* name)
    {
        // This is the manager's list index, not the module id. The entry found there gives the
        // name and folder under which the cached settings are kept, so a wrong name fails here
        // before it turns into a null pointer in the test.
        const int32_t index = indexOf(name);
        EXPECT_GE(index, 0) << name;
        AFxEntry* entry = manager().getPlugInEntry(index);
        return entry ? AFxManager::getPlugInSettings(entry->name, entry->folder) : nullptr;
    }
    PZOVPluginListDef* definition() const { return dynamic_cast<PZOVPluginListDef*>(view->getTable()->getMatrixDef()); }

    PZOVPluginView* view = nullptr;
};

TEST_F(PluginInfoListTest, TheShippedEffectsAreRowsWithTheirInformation)
{
    const std::string folder = makeTemporaryFolder("plugins");
    for (const char* name : {"Twindelay", "Overdrive", "Phaser"})
        copyBundle(realBundle(name), folder);
    build(folder);
    makeView();
    ASSERT_NE(view->getTable(), nullptr);
    EXPECT_EQ(view->getTable()->getRowCount(), 3);
    // The bundles were copied as Twindelay, Overdrive, Phaser. All three have category 1, so the
    // name alone decides this order.
    EXPECT_EQ(names(), (std::vector<std::string>{"Overdrive", "Phaser", "Twindelay"}));
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names()[size_t(i)]);
        const PInfoPlug& r = *row(i);
        // A row's position follows the sort and need not be the manager's index, so the module id
        // is what ties a row back to its plug-in.
        EXPECT_EQ(r.getModuleId(), manager().getPlugInEntry(indexOf(r.getName().text()))->id);
        EXPECT_TRUE(r.hasInformation());
        EXPECT_EQ(r.getInfo().category, 1);
        EXPECT_STREQ(r.getCategoryText().text(), "Effect");
        EXPECT_EQ(r.getUseCount(), 0) << "no mixer: nothing is loaded anywhere";
        EXPECT_STREQ(PZOVPluginListDef::cellText(r, PZOVPluginListDef::kUses).text(), "-");
        EXPECT_STREQ(PZOVPluginListDef::cellText(r, PZOVPluginListDef::kInputsOutputs).text(), "2 / 2");
        EXPECT_STREQ(PZOVPluginListDef::cellText(r, PZOVPluginListDef::kCategory).text(), "Effect");
        EXPECT_FALSE(PZOVPluginListDef::cellText(r, PZOVPluginListDef::kVendor).isEmpty());
        EXPECT_FALSE(PZOVPluginListDef::cellText(r, PZOVPluginListDef::kModified).isEmpty());
        // The cell holds a full path rather than a label, so it has to lead to a real folder.
        EXPECT_TRUE(fs::is_directory(PZOVPluginListDef::cellText(r, PZOVPluginListDef::kFolder).text()));
        EXPECT_EQ(PZOVPluginListDef::fillColour(r), 1);
    }
}

TEST_F(PluginInfoListTest, RowsSortByHigherCategoryThenByNameWithoutCase)
{
    // Cached categories set by hand: generators first, "-" last, names without
    // case.
    struct Case {
        const char* name;
        int32_t category;
    };
    // Listed out of order, so that the manager's order cannot pass for the sorted one. 11 and 6
    // come ahead of the two 2s. "Echo" stands before "ECHO2" only when case is ignored; with case,
    // the capital C would put "ECHO2" first.
    const Case cases[] = {{"delta", 1}, {"Alpha", 1}, {"beta", 1}, {"Zero", 0}, {"Maker", 11},
                          {"room", 6},  {"Amp", 0},   {"Echo", 2}, {"ECHO2", 2}};
    for (const Case& c : cases)
        builtIn(c.name, fixture::kPlain);
    build("");
    for (const Case& c : cases)
        cached(c.name)->setInt("Category", c.category);
    // Set to the opposite of what the sort needs. The names below then show that the build ignores
    // case all the same, and the check after them that it puts the switch back.
    CmStr::setCaseSensitive(true);
    makeView();
    EXPECT_EQ(names(),
              (std::vector<std::string>{"Maker", "room", "Echo", "ECHO2", "Alpha", "beta", "delta", "Amp", "Zero"}));
    EXPECT_TRUE(CmStr::isCaseSensitive()) << "the build restores the case switch";
    EXPECT_STREQ(rowNamed("Maker")->getCategoryText().text(), "Generator");
    EXPECT_STREQ(rowNamed("Zero")->getCategoryText().text(), "-");
    // Rebuilding gives the same rows, not twice as many.
    view->rebuildList();
    EXPECT_EQ(view->getRows()->getCount(), int32_t(std::size(cases)));
}

TEST_F(PluginInfoListTest, CategoryTextsAndFillColoursAtEveryBound)
{
    struct Case {
        int32_t category;
        const char* text;
        int32_t fill;
    };
    // Texts exist for 0 to 9 and for 11; the gap at 10 and the neighbours -1 and 12 read "?". A
    // fill of -1 means no colour of its own, which also holds for 0, 8, 9 and 11 although they
    // have a text.
    const Case cases[] = {{-1, "?", -1},         {0, "-", -1},           {1, "Effect", 1},           {2, "Synth", 19},
                          {3, "Analysis", 25},   {4, "Mastering", 13},   {5, "Spacializer", 16},     {6, "RoomFx", 4},
                          {7, "SurroundFx", 7},  {8, "Restoration", -1}, {9, "Offline Process", -1}, {10, "?", -1},
                          {11, "Generator", -1}, {12, "?", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        AFxPlugInDetails info;
        // Channels on either side make the row count as having information. With 0 and 0,
        // fillColour() would give the no-information colour instead of the category's.
        info.inputs = 2;
        info.outputs = 2;
        info.category = c.category;
        const PInfoPlug r("p", info, 1, 0);
        EXPECT_STREQ(r.getCategoryText().text(), c.text);
        EXPECT_EQ(PZOVPluginListDef::fillColour(r), c.fill);
    }
}

TEST_F(PluginInfoListTest, ARowWithoutInformationShowsOnlyItsNameVendorFolderAndUses)
{
    AFxPlugInDetails info;
    info.inputs = 0;
    info.outputs = 0;
    info.category = 2;
    // Thousandths of a version: 2300 is shown as "2.3", without trailing zeros.
    info.version = 2300;
    info.delay = 64;
    info.parameters = 7;
    info.programs = 3;
    info.vendor = "Maker";
    info.folder = "/plugins/here";
    info.date = "01.02.2026";
    // Both rows come from the same info, which changes in between, so the test also relies on a
    // row keeping the values it was made with.
    const PInfoPlug empty("Silent", info, 4, 0);
    info.outputs = 1; // one side is enough to count as information
    const PInfoPlug full("Silent", info, 4, 2);
    EXPECT_EQ(PZOVPluginListDef::fillColour(empty), PZOVPluginListDef::kNoInformationColour);
    EXPECT_EQ(PZOVPluginListDef::fillColour(full), 19);
    struct Case {
        int32_t column;
        const char* withoutInformation;
        const char* withInformation;
        int32_t alignment;
    };
    // The two rows differ only in outputs and use count. A blank in the first text column
    // therefore comes from the rule for missing information and not from missing data: the delay
    // of 64 is there in both rows but shown in one. kOn has no text in either.
    const Case cases[] = {
        {PZOVPluginListDef::kOn, "", "", 0},
        {PZOVPluginListDef::kUses, "-", "2", 0},
        {PZOVPluginListDef::kName, "Silent", "Silent", 1},
        {PZOVPluginListDef::kInputsOutputs, "", "0 / 1", 0},
        {PZOVPluginListDef::kCategory, "", "Synth", 0},
        {PZOVPluginListDef::kVendor, "Maker", "Maker", 1},
        {PZOVPluginListDef::kVersion, "", "2.3", 0},
        {PZOVPluginListDef::kDelay, "", "64", 2},
        {PZOVPluginListDef::kParameters, "", "7", 2},
        {PZOVPluginListDef::kPrograms, "", "3", 2},
        {PZOVPluginListDef::kModified, "", "01.02.2026", 1},
        {PZOVPluginListDef::kFolder, "/plugins/here", "/plugins/here", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_STREQ(PZOVPluginListDef::cellText(empty, c.column).text(), c.withoutInformation);
        EXPECT_STREQ(PZOVPluginListDef::cellText(full, c.column).text(), c.withInformation);
        EXPECT_EQ(PZOVPluginListDef::cellAlignment(c.column), c.alignment);
    }
    // The use count: "-" below 1, the number from 1.
    for (const auto& [uses, text] : {std::pair{-1, "-"}, {0, "-"}, {1, "1"}}) {
        const PInfoPlug r("n", info, 1, uses);
        EXPECT_STREQ(PZOVPluginListDef::cellText(r, PZOVPluginListDef::kUses).text(), text);
    }
}

TEST_F(PluginInfoListTest, TheFirstColumnSwitchesAPlugInOnAndOffExceptASpacializer)
{
    builtIn("Plain One", fixture::kPlain);
    builtIn("Spatial", fixture::kPlain);
    builtIn("Synth Two", fixture::kSynth);
    build("");
    // The plain fixture reports category 1 by itself, so this cached value is what makes the row a
    // spacializer.
    cached("Spatial")->setInt("Category", PInfoPlug::kSpacializer);
    makeView();
    PZOVPluginListDef* def = definition();
    ASSERT_NE(def, nullptr);
    const URect cell(0, 0, 17, 14);
    struct Case {
        const char* name;
        int32_t column;
        bool toggles;
    };
    // Covers both sides of the rule: the first column toggles except on a spacializer, and other
    // columns leave the plug-in's state alone.
    const Case cases[] = {{"Plain One", PZOVPluginListDef::kOn, true},
                          {"Synth Two", PZOVPluginListDef::kOn, true},
                          {"Spatial", PZOVPluginListDef::kOn, false},
                          {"Plain One", PZOVPluginListDef::kName, false},
                          {"Plain One", PZOVPluginListDef::kFolder, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " column " + std::to_string(c.column));
        // editCell() wants a table row, and the sort decides where that is: "Spatial" with
        // category 5 stands above "Plain One" with category 1, whatever the order they were added
        // in.
        int32_t index = -1;
        for (int32_t i = 0; i < view->getRows()->getCount(); ++i)
            if (std::string(row(i)->getName().text()) == c.name)
                index = i;
        ASSERT_GE(index, 0);
        const int32_t id = row(index)->getModuleId();
        ASSERT_TRUE(manager().isAvailable(id));
        // The result says that the click was handled, not that anything changed, so it is true for
        // the cases that do not toggle too. Clicking twice leaves the plug-in available for the
        // next case that uses it.
        EXPECT_TRUE(def->editCell(cell, c.column, index, false));
        EXPECT_EQ(manager().isAvailable(id), !c.toggles);
        EXPECT_TRUE(def->editCell(cell, c.column, index, false));
        EXPECT_TRUE(manager().isAvailable(id)) << "a second click switches it back";
    }
    // Past the last row and before the first: handled, nothing changes.
    for (const int32_t index : {-1, view->getRows()->getCount()})
        EXPECT_TRUE(def->editCell(cell, PZOVPluginListDef::kOn, index, false));
    // The stored "Unused" flag follows the switch, so the next scan keeps it.
    const int32_t plain = rowNamed("Plain One")->getModuleId();
    ASSERT_NE(rowNamed("Plain One"), nullptr);
    def->editCell(cell, PZOVPluginListDef::kOn, 0, false);
    manager().setAvailable(plain, false);
    EXPECT_EQ(cached("Plain One")->getInt("Unused"), 1);
}

TEST_F(PluginInfoListTest, AShellModuleGivesWayToItsContents)
{
    // Three names around the nine letters "WaveShell": a module that really is a shell, a plain
    // plug-in that starts the same, and one that differs only in the case of the s.
    builtIn("WaveShell-Fixture", fixture::kShell);
    builtIn("WaveShellLike Plain", fixture::kPlain);
    builtIn("Waveshell lower", fixture::kPlain);
    build("");
    makeView();
    const std::vector<std::string> shown = names();
    const auto has = [&](const char* name) { return std::find(shown.begin(), shown.end(), name) != shown.end(); };
    EXPECT_TRUE(has("Shell Alpha"));
    EXPECT_TRUE(has("Shell Beta"));
    EXPECT_FALSE(has("WaveShell-Fixture"));
    // The rule looks at the first nine characters with case: a plain plug-in
    // named so is left out too while a shell lists its contents; another case is
    // not.
    EXPECT_FALSE(has("WaveShellLike Plain"));
    EXPECT_TRUE(has("Waveshell lower"));
}

TEST_F(PluginInfoListTest, WithoutShellContentsAShellNamedModuleIsListed)
{
    // The plain name that is left out in the test before. No shell lists its contents here, so the
    // name alone must not hide the row.
    builtIn("WaveShellLike Plain", fixture::kPlain);
    build("");
    makeView();
    EXPECT_EQ(names(), (std::vector<std::string>{"WaveShellLike Plain"}));
}

TEST_F(PluginInfoListTest, TheLv2ShellsPlugInsAreRowsOfTheirOwn)
{
    const std::string root = makeTemporaryFolder("lv2");
    fs::create_directories(root + "/zov");
    fs::create_directories(root + "/lv2");
    fs::create_directories(root + "/data");
    for (const char* bundle : {"lowpass_iir-swh.lv2", "fil4.lv2"}) {
        // A missing bundle skips the test. If LUMETRA_REQUIRE_SMOKE is set to anything but "0" a
        // failure is recorded first, so a machine that should have the bundles cannot pass by
        // skipping.
        if (!fs::exists(fs::path("/usr/lib/lv2") / bundle / "manifest.ttl")) {
            const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
            if (v && *v && std::string(v) != "0")
                ADD_FAILURE() << "the LV2 plug-ins the test needs are not installed "
                                 "(scripts/bootstrap installs them)";
            GTEST_SKIP() << "the LV2 plug-ins the test needs are not installed";
        }
        // Links just the two bundles into a folder of the test's own. Pointing LV2_PATH at the
        // system folder would bring in whatever else the machine has installed.
        fs::create_directory_symlink(fs::path("/usr/lib/lv2") / bundle, fs::path(root + "/lv2") / bundle);
    }
    copyBundle(LV2_BUNDLE, root + "/zov");
    copyBundle(realBundle("Phaser"), root + "/zov");
    ::setenv("LV2_PATH", (root + "/lv2").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/data").c_str(), 1);
    // The scan happens in this call, so the search and data paths above have to be set before it.
    build(root + "/zov");
    makeView();
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    for (const char* name : {"Glame Lowpass Filter", "x42-eq - Parametric Equalizer Stereo"}) {
        SCOPED_TRACE(name);
        PInfoPlug* r = rowNamed(name);
        ASSERT_NE(r, nullptr);
        // The kind shows that the row came out of the shell and is not a module of the scanned
        // folder, which the name alone would not tell.
        EXPECT_EQ(manager().getPlugInKind(r->getModuleId()), kFxKindShell);
        EXPECT_TRUE(r->hasInformation());
    }
    ASSERT_NE(rowNamed("Phaser"), nullptr);
    // Sorted as a whole: the shell's plug-ins among the folder's by category and
    // name.
    for (int32_t i = 1; i < view->getRows()->getCount(); ++i) {
        SCOPED_TRACE(i);
        // Comparing each row with the one before is enough to show the whole list in order. Names
        // are compared only within one category, as the category comes first.
        const PInfoPlug& a = *row(i - 1);
        const PInfoPlug& b = *row(i);
        EXPECT_GE(a.getInfo().category, b.getInfo().category);
        if (a.getInfo().category == b.getInfo().category) {
            EXPECT_LE(compareIgnoreCase(a.getName().text(), b.getName().text()), 0);
        }
    }
}

TEST_F(PluginInfoListTest, UsesCountEverySlotKindWithItsDescription)
{
    const std::string folder = makeTemporaryFolder("plugins");
    for (const char* name : {"Twindelay", "Overdrive", "Phaser"})
        copyBundle(realBundle(name), folder);
    builtIn("Synth", fixture::kSynth);
    build(folder);
    // Passing null for the list asks for the count alone. The check has to come before startup(),
    // while there is no mixer device to search.
    EXPECT_EQ(PZOVPluginView::collectUses(CmStr("Twindelay"), nullptr), 0) << "no mixer device";
    ASSERT_TRUE(ZOVMixerDevice::startup());
    FakeDeck deck(ZOVMixerDevice::get());
    ZOVMixerDevice& mixer = *ZOVMixerDevice::get();
    ZOVChannel* first = mixer.createChannel(0x01000000u, false, false);
    ZOVChannel* second = mixer.createChannel(0x01000001u, false, false);
    ASSERT_TRUE(first && second);
    // The channel indices used below are read after this call. They must differ, or both insert
    // effects would land on the same channel.
    deck.number();
    ASSERT_NE(first->getChannelIndex(), second->getChannelIndex());
    // A letter outside ASCII has to come through unchanged in the description expected below.
    first->setName("Vocal ä");
    second->setName("Bass");
    // Slots count from 0 in these calls and from 1 in the descriptions, so slot 3 here appears as
    // "ZOV Send Effect, Slot 4".
    ASSERT_EQ(manager().setSendEffect(0, indexOf("Twindelay")), 1);
    ASSERT_EQ(manager().setSendEffect(3, indexOf("Twindelay")), 1);
    ASSERT_EQ(manager().setMasterEffect(0, indexOf("Phaser")), 1);
    ASSERT_EQ(manager().setMasterEffect(1, indexOf("Twindelay")), 1);
    // "Vocal ä" gets its insert first, in slot 1, and "Bass" second, in slot 0. The expected list
    // starts with "Bass" nevertheless, because it follows the channels and not the order of
    // installing.
    ASSERT_EQ(mixer.installEffect(2, first->getChannelIndex(), 1, indexOf("Overdrive")), 1);
    ASSERT_EQ(mixer.installEffect(2, second->getChannelIndex(), 0, indexOf("Overdrive")), 1);
    ASSERT_EQ(manager().setInstrument(1, indexOf("Synth")), 1);

    struct Case {
        const char* name;
        std::vector<std::string> uses;
    };
    // Twindelay sits in two send slots and one master slot, so its list also fixes the order of
    // the kinds, sends before master. "Nothing" is no plug-in at all and gives an empty list, not
    // an error.
    const Case cases[] = {
        {"Twindelay", {"ZOV Send Effect, Slot 1", "ZOV Send Effect, Slot 4", "ZOV Master Effect, Slot 2"}},
        {"Phaser", {"ZOV Master Effect, Slot 1"}},
        // In the mixer's channel order (by name).
        {"Overdrive", {"Insert Effect Channel \"Bass\" - Slot 1", "Insert Effect Channel \"Vocal ä\" - Slot 2"}},
        {"Synth", {"ZOV Instrument, Slot 2"}},
        {"Nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmLinkedList list;
        // The list owns the strings that collectUses() puts into it and frees them at the end of
        // each round.
        list.setOwnershipMode(CmContainer::kModeOwned);
        EXPECT_EQ(PZOVPluginView::collectUses(CmStr(c.name), &list), int32_t(c.uses.size()));
        std::vector<std::string> texts;
        for (int32_t i = 0; i < list.getCount(); ++i)
            texts.emplace_back(dynamic_cast<CmString*>(list.at(i))->text());
        EXPECT_EQ(texts, c.uses);
    }
    // Made only now because a row gets its use count when it is built; an earlier view would still
    // show the slots as empty.
    makeView();
    EXPECT_EQ(rowNamed("Twindelay")->getUseCount(), 3);
    EXPECT_EQ(rowNamed("Overdrive")->getUseCount(), 2);
    EXPECT_STREQ(PZOVPluginListDef::cellText(*rowNamed("Phaser"), PZOVPluginListDef::kUses).text(), "1");
    // A click in the second column pops the uses up; a row loaded nowhere gives
    // an empty menu.
    PZOVPluginListDef* def = definition();
    for (int32_t i = 0; i < view->getRows()->getCount(); ++i) {
        SCOPED_TRACE(row(i)->getName().text());
        EXPECT_TRUE(def->editCell(URect(17, 0, 37, 14), PZOVPluginListDef::kUses, i, false));
        EXPECT_EQ(int32_t(def->getLastUses().size()), row(i)->getUseCount());
    }
}

TEST_F(PluginInfoListTest, UpdateRescansUnderOneDisplayWithoutAbort)
{
    builtIn("Plain One", fixture::kPlain);
    builtIn("Synth Two", fixture::kSynth);
    build("");
    // The 9 is only in the cache, while the plug-in itself reports 1. The category after the
    // update thus tells whether the plug-in was asked again or the cache merely read.
    cached("Plain One")->setInt("Category", 9);
    makeView();
    EXPECT_EQ(rowNamed("Plain One")->getInfo().category, 9);
    dialogs::ScriptedProgress progress;
    // The scripted backend takes the place of the real display and records the request and the
    // texts, so the test can check them afterwards.
    dialogs::setProgressBackend(&progress);
    // Scripts an abort from the very start. The display is requested as not abortable, so the
    // rescan has to run to its end all the same.
    progress.abortAfter(0);
    // Does what a press of the button does: the view gets its own update value as the sender.
    view->update(view->getUpdateValue(), 0);
    // Taken out before the assertions, because a failing ASSERT leaves the test at once and the
    // backend would keep a pointer to a local that is gone.
    dialogs::setProgressBackend(nullptr);
    ASSERT_EQ(progress.records().size(), size_t(1));
    const dialogs::ProgressRecord& shown = progress.records()[0];
    EXPECT_EQ(shown.request.title, "Update all ZOV Plug-in Information");
    EXPECT_FALSE(shown.request.abortable);
    EXPECT_TRUE(shown.ended);
    ASSERT_FALSE(shown.texts.empty());
    EXPECT_EQ(shown.texts[0], "Check all ZOV Plug-ins...");
    // The forced rescan asked the plug-in again: its own category is back.
    EXPECT_EQ(rowNamed("Plain One")->getInfo().category, 1);
    EXPECT_EQ(view->getTable()->getRowCount(), 2);
    // Another sender, or another tag, does nothing.
    UIntValue other(0, 1);
    // The view is the owner, as with its own button, but the tag is a different one, so the owner
    // alone must not set off an update.
    other.setOwner(view, 3);
    // Merely reading the cache again would bring this 9 into the row; that the row still says 1
    // shows it was not rebuilt from the cache.
    cached("Plain One")->setInt("Category", 9);
    view->update(&other, 0);
    EXPECT_EQ(rowNamed("Plain One")->getInfo().category, 1);
}

TEST_F(PluginInfoListTest, TheStoredColumnsAreWrittenOnceAndWithoutThemThereIsNoTable)
{
    build("");
    // This is the pool's own object and not a copy, so the width changed below is what
    // initColumns() and the next view find.
    auto* stored = dynamic_cast<UColumnList*>(FDefaultPool::getObject(
        PZOVPluginView::kSection, PZOVPluginView::kColumnsKey, "UColumnList", PZOVPluginView::kSectionVersion));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getFlags(), 7);
    struct Column {
        const char* title;
        int32_t width, minimum;
    };
    // In the order of the column constants. The first two, the switch and the use count, have no
    // title, and their minimum equals their width, so they start at their narrowest.
    const Column expected[] = {{"", 17, 17},
                               {"", 20, 20},
                               {"Name", 120, 40},
                               {"Nb I/O", 40, 35},
                               {"Category", 70, 40},
                               {"Vendor", 70, 40},
                               {"ZOV Version", 45, 40},
                               {"Delay (sample)", 45, 40},
                               {"Nb Params", 60, 40},
                               {"Nb Programs", 60, 40},
                               {"Modified", 90, 40},
                               {"Folder", 250, 40}};
    ASSERT_EQ(stored->countColumns(), int32_t(std::size(expected)));
    for (int32_t i = 0; i < stored->countColumns(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(stored->getColumnAt(i)->getName().text(), expected[i].title);
        EXPECT_EQ(stored->getColumnAt(i)->getWidth(), expected[i].width);
        EXPECT_EQ(stored->getColumnAt(i)->getMinWidth(), expected[i].minimum);
    }
    // A layout the user changed stays.
    stored->setColumnWidth(2, 200);
    PZOVPluginView::initColumns();
    // The layout's default for this column is 120, so 200 shows that the second initColumns() left
    // the stored one alone.
    EXPECT_EQ(stored->getColumnAt(2)->getWidth(), 200);
    makeView();
    EXPECT_EQ(view->getTable()->getColumnList()->getColumnAt(2)->getWidth(), 200);
    EXPECT_NE(view->getTable()->getColumnList(), stored) << "the view works on a copy";
    view->release();
    view = nullptr;

    // Takes the stored columns out of the pool, so stored is not used from here on. SetUp() has
    // already run, and nothing puts them back before the view is made.
    FDefaultPool::removeSection(PZOVPluginView::kSection, PZOVPluginView::kSectionVersion);
    makeView();
    EXPECT_EQ(view->getTable(), nullptr);
    std::vector<UView*> children;
    view->getChildren(children);
    EXPECT_EQ(children.size(), size_t(1)) << "only the button";
}

TEST_F(PluginInfoListTest, WithoutAPlugInManagerTheTableIsEmpty)
{
    // The column layout is still in the pool, so the view makes its table as usual and just finds
    // no plug-ins for it.
    AFxManager::destroy();
    makeView();
    ASSERT_NE(view->getTable(), nullptr);
    EXPECT_EQ(view->getTable()->getRowCount(), 0);
    dialogs::ScriptedProgress progress;
    dialogs::setProgressBackend(&progress);
    view->update(view->getUpdateValue(), 0);
    dialogs::setProgressBackend(nullptr);
    // No record at all means that the progress display was not even opened, rather than opened and
    // closed again.
    EXPECT_TRUE(progress.records().empty()) << "\"Update\" does nothing";
    EXPECT_EQ(PZOVPluginView::collectUses(CmStr("x"), nullptr), 0);
}

}} // namespace
} // namespace lumetra::testing
