// The drum map setup's buttons on a project's pool: new maps are numbered, copies keep the
// sounds, removal keeps the current position, Load and Save go through the file dialogs
// and the drum map files, and the map buttons follow whether there are maps and a track.
#include "foundation/settings/FDefaultPool.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapFiles.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/document/PDrumMapPool.h"
#include "project/document/dialogs/PDrumMapPanel.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class DrumMapPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDefaultPool::resetForTesting();
        pool = new PDrumMapPool(true);
        previous = &dialogs::backend();
        dialogs::setBackend(&files);
        previousAlerts = &dialogs::alertBackend();
        dialogs::setAlertBackend(&alerts);
        folder = std::filesystem::temp_directory_path() / ("drum-map-panel-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        dialogs::setBackend(previous);
        dialogs::setAlertBackend(previousAlerts);
        pool->release();
        std::filesystem::remove_all(folder);
        FDefaultPool::resetForTesting();
    }
    void press(PDrumMapPanelController& setup, const char* button)
    {
        UValue* value = setup.findValue(button, 0);
        ASSERT_NE(value, nullptr) << button;
        // As a push button: on, then off, each through the owner path.
        value->changeValue(1);
        value->changeValue(0);
    }
    PDrumMapPool* pool = nullptr;
    dialogs::ScriptedDialogs files;
    dialogs::DialogBackend* previous = nullptr;
    dialogs::ScriptedAlerts alerts;
    dialogs::AlertBackend* previousAlerts = nullptr;
    std::filesystem::path folder;
};

TEST_F(DrumMapPanelTest, NewMapsAreNumberedEmptyMapsAndACopyKeepsTheSounds)
{
    auto* setup = new PDrumMapPanelController(pool, nullptr);
    EXPECT_EQ(setup->getCurrentMap(), pool->getMapAt(1)) << "without a track the first map";
    press(*setup, "newMap");
    press(*setup, "newMap");
    ASSERT_EQ(pool->countMaps(), 3);
    EXPECT_STREQ(pool->getMapAt(2)->getName(), "Empty Map");
    EXPECT_STREQ(pool->getMapAt(3)->getName(), "Empty Map 2");
    EXPECT_EQ(setup->getCurrent(), 2) << "the new map is current";
    // An empty map plays every pitch as itself.
    EXPECT_EQ(pool->getMapAt(3)->getPitchAtRow(0), 0);
    // A copy of the GM map keeps its sounds and order.
    auto* first = pool->getMapAt(1);
    setup->release();
    setup = new PDrumMapPanelController(pool, nullptr);
    press(*setup, "newCopy");
    ASSERT_EQ(pool->countMaps(), 4);
    PDrumMap* copy = pool->getMapAt(4);
    EXPECT_NE(copy, first);
    EXPECT_STRNE(copy->getName(), first->getName()) << "a copy gets a numbered name";
    EXPECT_EQ(copy->getPitchAtRow(0), first->getPitchAtRow(0));
    EXPECT_STREQ(copy->getSoundForNote(36, PDrumMap::kModePitch)->name.text(),
                 first->getSoundForNote(36, PDrumMap::kModePitch)->name.text());
    setup->release();
}

TEST_F(DrumMapPanelTest, TheMapButtonsNeedMapsAndAssignATrackToo)
{
    auto* setup = new PDrumMapPanelController(pool, nullptr);
    struct Case {
        const char* button;
        bool enabled;
    } const withMaps[] = {{"newMap", true}, {"newCopy", true}, {"remove", true}, {"load", true}, {"save", true},
                          {"assign", false}};
    for (const Case& c : withMaps)
        EXPECT_EQ(setup->findValue(c.button, 0)->isEnabled(), c.enabled) << c.button;
    // Removing the only map (no track uses it) empties the pool: only New and Load remain.
    press(*setup, "remove");
    EXPECT_EQ(pool->countMaps(), 0);
    EXPECT_EQ(setup->getCurrentMap(), nullptr);
    const Case empty[] = {{"newMap", true}, {"newCopy", false}, {"remove", false}, {"load", true}, {"save", false},
                          {"assign", false}};
    for (const Case& c : empty)
        EXPECT_EQ(setup->findValue(c.button, 0)->isEnabled(), c.enabled) << c.button;
    press(*setup, "newCopy");
    EXPECT_EQ(pool->countMaps(), 0) << "nothing to copy";
    press(*setup, "newMap");
    EXPECT_EQ(pool->countMaps(), 1);
    EXPECT_TRUE(setup->findValue("save", 0)->isEnabled()) << "a map again";
    setup->release();
}

TEST_F(DrumMapPanelTest, SaveWritesTheCurrentMapAndLoadAddsEveryReadableFileChosen)
{
    auto* setup = new PDrumMapPanelController(pool, nullptr);
    const std::string saved = (folder / "Kit.drm").string();
    files.choose({saved});
    press(*setup, "save");
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests().back().startName, pool->getMapAt(1)->getName()) << "the map's name proposed";
    std::string error;
    PDrumMap* read = readDrumMapFile(saved, error);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_EQ(read->getPitchAtRow(0), pool->getMapAt(1)->getPitchAtRow(0));
    read->release();
    // Two files chosen, one not a drum map: it is named in an alert, the readable one is
    // added and current.
    const std::string broken = (folder / "Broken.drm").string();
    FILE* out = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("not a drum map", out);
    std::fclose(out);
    files.choose({broken, saved});
    press(*setup, "load");
    EXPECT_EQ(pool->countMaps(), 2);
    EXPECT_EQ(setup->getCurrentMap(), pool->getMapAt(2));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_NE(alerts.records().front().request.message.find("Broken.drm"), std::string::npos)
        << alerts.records().front().request.message;
    // A file that cannot be written is told too.
    files.choose({(folder / "missing" / "Kit.drm").string()});
    press(*setup, "save");
    EXPECT_EQ(alerts.records().size(), 2u);
    // Cancelled: nothing.
    files.cancel();
    press(*setup, "load");
    EXPECT_EQ(pool->countMaps(), 2);
    setup->release();
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::testing
