/*
 * Checks the arrange window's controller from the outside: the record line's text, stored
 * settings, the link to an editor, tool window switches and the decision to close. A fixture
 * builds a document, an edit context over its root and a controller over that context, in that
 * order, and releases the controller before the context. Tool windows are replaced by recorders
 * that append to a list outliving single tests, so the fixture clears both the list and the maker
 * table. The close tests set up files on disk, script the alert's answer, call canClose and then
 * compare the folder and the messages shown.
 */
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/PSnapper.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "model/MContext.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "project/model/PTrackList.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/tests/ProjectTestSupport.h"
#include "project/window/PArrangeController.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Free time is bytes / (rate * whole bytes per sample * inputs), with zero inputs counted as one.
// For example, 635,040,000 bytes / (44100 * 2 * 2) gives 3600 seconds, shown as 1h 00min. Leftover
// seconds are cut, not rounded: 3599 seconds show as 0h 59min.
TEST(RecordInfoTest, FreeTimeFollowsRateSizeAndInputs)
{
    // The uint64_t cast comes first so the whole product is 64-bit. Without it the 32-bit stereo
    // row below, 3600 * 96000 * 4 * 2 = 2,764,800,000, would overflow a 32-bit int.
    const uint64_t twoHoursMono16 = uint64_t(7200) * 44100 * 2;
    struct Case {
        bool answered;
        uint64_t bytes;
        float rate;
        int32_t bits;
        int32_t channels;
        const char* text;
    };
    // Rate and bit count are printed as given even when the time falls to zero, as in the rows for
    // 7 bits and -1 Hz. In the row a frame short of the hour, 317,519,998 becomes 317,520,000 as a
    // float, because floats of that size lie 32 apart.
    const Case cases[] = {
        {true, twoHoursMono16, 44100.0f, 16, 0, "Rec: 44100 Hz - 16 Bit - Max: 2h 00min"},
        {true, twoHoursMono16, 44100.0f, 16, 1, "Rec: 44100 Hz - 16 Bit - Max: 2h 00min"},
        // Two mono inputs (or one stereo input, which counts 2).
        {true, twoHoursMono16, 44100.0f, 16, 2, "Rec: 44100 Hz - 16 Bit - Max: 1h 00min"},
        // One byte short of an hour and a minute either side of it.
        {true, uint64_t(3599) * 44100 * 2, 44100.0f, 16, 0, "Rec: 44100 Hz - 16 Bit - Max: 0h 59min"},
        // Single precision: a frame short of the hour is the hour.
        {true, uint64_t(3600) * 44100 * 2 - 2, 44100.0f, 16, 0, "Rec: 44100 Hz - 16 Bit - Max: 1h 00min"},
        {true, uint64_t(3600) * 44100 * 2, 44100.0f, 16, 0, "Rec: 44100 Hz - 16 Bit - Max: 1h 00min"},
        {true, uint64_t(3660) * 44100 * 2, 44100.0f, 16, 0, "Rec: 44100 Hz - 16 Bit - Max: 1h 01min"},
        {true, uint64_t(3600) * 48000 * 3, 48000.0f, 24, 0, "Rec: 48000 Hz - 24 Bit - Max: 1h 00min"},
        {true, uint64_t(3600) * 96000 * 4 * 2, 96000.0f, 32, 2, "Rec: 96000 Hz - 32 Bit - Max: 1h 00min"},
        // The volume did not answer.
        {false, twoHoursMono16, 44100.0f, 16, 0, "Rec: 44100 Hz - 16 Bit - Max: 0h 00min"},
        // No whole byte per sample, or no rate: no time rather than a division by zero.
        {true, twoHoursMono16, 44100.0f, 7, 0, "Rec: 44100 Hz - 7 Bit - Max: 0h 00min"},
        {true, uint64_t(3600) * 44100, 44100.0f, 8, 0, "Rec: 44100 Hz - 8 Bit - Max: 1h 00min"},
        {true, twoHoursMono16, 0.0f, 16, 0, "Rec: 0 Hz - 16 Bit - Max: 0h 00min"},
        {true, twoHoursMono16, -1.0f, 16, 0, "Rec: -1 Hz - 16 Bit - Max: 0h 00min"},
        {true, 0, 44100.0f, 16, 0, "Rec: 44100 Hz - 16 Bit - Max: 0h 00min"},
    };
    for (const Case& c : cases) {
        // All rows share one expectation, so the trace names the row that failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PArrangeController::formatRecordInfo(c.answered, c.bytes, c.rate, c.bits, c.channels), c.text);
    }
    // A huge volume stays within the hours the line can show.
    const std::string huge = PArrangeController::formatRecordInfo(true, UINT64_MAX, 8000.0f, 8, 0);
    // UINT64_MAX bytes at 8000 bytes per second is about 6.4e11 hours, more than a 32-bit integer
    // holds. The test fixes just the prefix and leaves the capped hour count open; rfind with
    // position 0 matches at the start of the string or not at all.
    EXPECT_EQ(huge.rfind("Rec: 8000 Hz - 8 Bit - Max: ", 0), 0u) << huge;
}

// A tool window the project controller opens: which kinds were asked, shown or not.
struct Opened {
    int32_t kind;
    bool show;
    bool operator==(const Opened&) const = default;
};
// A function-local static, because makers are plain functions with no place to carry a pointer to
// the fixture. It keeps its entries between tests until SetUp clears it.
std::vector<Opened>& opened()
{
    static std::vector<Opened> list;
    return list;
}
// The maker's arguments do not include the kind, so each instantiation carries its own number. The
// recorded kind therefore tells which registered function ran, not what the controller passed.
// Returning null means that no real window is created.
template <int32_t Kind>
CmObject* recordOpen(PArrangeController*, bool show)
{
    opened().push_back({Kind, show});
    return nullptr;
}

class ArrangeControllerTest : public test::ProjectFilesFixture {
protected:
    void SetUp() override
    {
        ProjectFilesFixture::SetUp();
        // Entries from an earlier test in the same process would otherwise show up in this one's
        // comparisons.
        opened().clear();
        document = makeDocument();
        context = new MEditContext(document->getRoot());
        controller = new PArrangeController(context);
    }
    void TearDown() override
    {
        // Reverse order of creation: the controller was built on the context, so it goes first.
        controller->release();
        context->release();
        // The maker table is static and outlives the controller. Clearing every kind keeps a
        // recorder from answering in a later test that expects no maker.
        for (int32_t kind = 0; kind < PArrangeController::kToolWindowKinds; ++kind)
            PArrangeController::setToolWindowMaker(kind, nullptr);
        ProjectFilesFixture::TearDown();
    }
    // Moves a file's write time into the past, so tests can decide which file is newer without
    // sleeping or relying on the file system's time resolution.
    void age(const std::filesystem::path& file, int seconds)
    {
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(seconds));
    }
    // The project saved where its path says.
    void savedAtItsPath()
    {
        auto* path = new FNPath(projectFile().c_str(), kPathFile);
        document->setPath(path);
        path->release();
        // A failed ASSERT leaves this helper but not the calling test, which carries on and
        // reports its own failures as well.
        ASSERT_TRUE(save(document, projectFile()));
    }
    // A saved project with an older "#" backup and a backup newer than the project.
    void savedWithNewerBackup()
    {
        savedAtItsPath();
        test::writeBytes(projectFile("Song.bak"), {1, 2, 3});
        test::writeBytes(projectFile("#Song.bak"), {4, 5, 6});
        // Both backups were written just now; setting the project back 100 seconds is what makes
        // "Song.bak" the newer file.
        age(projectFile(), 100);
    }

    PArrangement* document = nullptr;
    MEditContext* context = nullptr;
    PArrangeController* controller = nullptr;
};

TEST_F(ArrangeControllerTest, NamesSizesAndSettingsOfTheWindow)
{
    EXPECT_EQ(controller->getDocument(), document);
    EXPECT_EQ(controller->getTrackList(), dynamic_cast<PTrackList*>(document->getRoot()->getTrackListModel()));
    // Height comes before width in the argument list; the two different expected values would
    // expose a swap.
    int32_t height = 0, width = 0;
    EXPECT_TRUE(controller->getMinimumSize(height, width));
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 293);
    CmStr name;
    // Starts at -1 so that the expected 0 proves the call wrote it.
    int32_t version = -1;
    EXPECT_TRUE(controller->getSettingsName(name, version));
    EXPECT_STREQ(name.text(), "PArrangeWindow");
    EXPECT_EQ(version, 0);
    EXPECT_STREQ(PArrangeController::getHelpKey(), "projectwindow");
    CmStr title;
    EXPECT_TRUE(controller->getTitle(title));
    EXPECT_EQ(std::string(title.text()), std::string(" Project - ") + document->getRoot()->getName());

    // The pool is shared by the process, so stored values are dropped first; otherwise startup
    // would keep them and the defaults below would go untested.
    FDefaultPool::removeSection("PArrangeWindow", 0);
    PArrangeController::startup();
    FDefaults* section = FDefaultPool::getSection("PArrangeWindow", 0, false);
    ASSERT_NE(section, nullptr);
    for (const char* key : {"Show Info", "Show Inspector", "Snap State", "Auto Scroll OnOff"})
        EXPECT_EQ(section->getInt(key), 1) << key;
    EXPECT_EQ(section->getInt("Snap Mode"), 0);
    EXPECT_EQ(section->getDouble("Window Zoom Factor"), 1.0 / 15.0);
    EXPECT_EQ(section->getInt("Scale Mode Seconds"), 3);
    EXPECT_EQ(section->getInt("Scale Mode PPQ"), 0);
    EXPECT_EQ(section->getInt("Scale Mode Samples"), 3);
    // Entered only where nothing is stored; "Show Inspector" is read and written back.
    section->setInt("Show Inspector", 0);
    PArrangeController::startup();
    EXPECT_EQ(section->getInt("Show Inspector"), 0);
    controller->readUnitSettings();
    EXPECT_EQ(controller->getInspectorValue()->getValue(), 0);
    // A second read with the opposite value shows that the switch follows the section, rather than
    // happening to hold 0 already.
    section->setInt("Show Inspector", 1);
    controller->readUnitSettings();
    EXPECT_EQ(controller->getInspectorValue()->getValue(), 1);
    controller->getInspectorValue()->setValue(0);
    controller->writeUnitSettings();
    EXPECT_EQ(section->getInt("Show Inspector"), 0);
}

TEST_F(ArrangeControllerTest, TheEditorGetsZoomPresetsTheProjectsUndoAndASnapper)
{
    auto* editor = new MTimeEditController();
    // TearDown releases the reference made in SetUp, so another is taken before the controller is
    // handed to the editor.
    controller->retain();
    ASSERT_TRUE(editor->addUnit(controller));
    controller->setController(editor);
    EXPECT_NE(editor->getState() & PTimeEditController::kZoomPresets, 0u);
    EXPECT_EQ(editor->getActionProcessor(),
              static_cast<GActionProcessorBase*>(document->getRoot()->getActionProcessor()));
    ASSERT_NE(editor->getSnapper(), nullptr);
    EXPECT_TRUE(editor->getSnapper()->isA("PSnapper"));
    // The controller is detached before the editor goes, since the fixture still uses and releases
    // it afterwards.
    editor->removeUnit(controller);
    editor->release();
}

TEST_F(ArrangeControllerTest, SwitchesOnlyOpenTheirWindows)
{
    // The template arguments 0 and 1 are the numbers expected in the list later; kinds other than
    // these two stay without a maker.
    PArrangeController::setToolWindowMaker(PArrangeController::kPoolWindow, &recordOpen<0>);
    PArrangeController::setToolWindowMaker(PArrangeController::kMarkerWindow, &recordOpen<1>);
    UValue* pool = controller->getValue("poolButton");
    UValue* marker = controller->getValue("markerButton");
    UValue* mixer = controller->getValue("trackMixerButton");
    ASSERT_TRUE(pool && marker && mixer);
    // Asking twice must give the same object, since a change made through one pointer has to reach
    // whoever holds the other.
    EXPECT_EQ(controller->getValue("poolButton"), pool);
    EXPECT_EQ(pool->getTag(), 20000);
    EXPECT_EQ(marker->getTag(), 20001);
    EXPECT_EQ(mixer->getTag(), 20002);
    EXPECT_EQ(controller->getValue("inspectorButton")->getTag(), 20003);
    EXPECT_EQ(controller->getValue("someoneElsesButton"), nullptr);
    // Switching on calls the maker with true, while switching off calls nothing: four changes
    // leave two entries, in the order of the switches.
    pool->changeValue(1);
    marker->changeValue(1);
    pool->changeValue(0);
    marker->changeValue(0);
    EXPECT_EQ(opened(), (std::vector<Opened>{{0, true}, {1, true}}));
    // Kinds without a maker or out of the table open nothing.
    for (int32_t kind : {-1, 2, 3, 4, 5, 6})
        EXPECT_EQ(controller->openToolWindow(kind, true), nullptr) << kind;
    EXPECT_EQ(opened().size(), 2u);
}

TEST_F(ArrangeControllerTest, TheRecordLineReadsTheWorkingDirectorysVolume)
{
    document->getSetup()->sampleRate = 48000.0f;
    document->getSetup()->sampleSize = 24;
    controller->updateRecordInfo();
    const std::string line = controller->getRecordInfo();
    // The free space depends on the machine running the test, so the time itself is not compared.
    EXPECT_EQ(line.rfind("Rec: 48000 Hz - 24 Bit - Max: ", 0), 0u) << line;
    EXPECT_NE(line.find("min"), std::string::npos) << line;
    // A root without a working directory leaves the line as it was.
    document->getRoot()->setWorkingDirectory(nullptr);
    // The new rate would alter the text if the line were rebuilt, so an equal line proves that the
    // update stopped early.
    document->getSetup()->sampleRate = 44100.0f;
    controller->updateRecordInfo();
    EXPECT_EQ(controller->getRecordInfo(), line);
}

TEST_F(ArrangeControllerTest, CancelKeepsBothBackupsAndTheWindow)
{
    savedWithNewerBackup();
    alerts.press("Cancel");
    // The project was just saved, yet the question appears: a backup newer than the project is
    // enough to ask.
    EXPECT_FALSE(controller->canClose());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Do you want to save the project \"Song.lpr\"?"}));
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"#Song.bak", "Song.bak", "Song.lpr"}));
}

TEST_F(ArrangeControllerTest, DontSaveRemovesTheOlderAndTheNewerBackup)
{
    savedWithNewerBackup();
    // Kept to show that declining leaves the project file's bytes alone while both backups
    // disappear.
    const auto before = test::readBytes(projectFile());
    alerts.press("Don't Save");
    EXPECT_TRUE(controller->canClose());
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Song.lpr"}));
    EXPECT_EQ(test::readBytes(projectFile()), before);
}

TEST_F(ArrangeControllerTest, AnUnchangedProjectClosesWithoutAskingAndKeepsAnOlderBackup)
{
    savedAtItsPath();
    test::writeBytes(projectFile("Song.bak"), {1, 2, 3});
    test::writeBytes(projectFile("#Song.bak"), {4, 5, 6});
    // Now the backup is 100 seconds older than the project, so neither it nor the document gives a
    // reason to ask. Closing still removes the "#" backup.
    age(projectFile("Song.bak"), 100);
    ASSERT_FALSE(document->needsSave());
    EXPECT_TRUE(controller->canClose());
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Song.bak", "Song.lpr"}));
}

TEST_F(ArrangeControllerTest, SaveWritesTheProjectAndKeepsNoNewerBackup)
{
    savedWithNewerBackup();
    // Marks the document as changed, so the final needsSave check shows that the save cleared a
    // real change.
    document->setModified();
    alerts.press("Save");
    EXPECT_TRUE(controller->canClose());
    // The save replaced the project file, so the backup is no longer newer: it stays.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{"Song.bak", "Song.lpr"}));
    EXPECT_FALSE(document->needsSave());
}

TEST_F(ArrangeControllerTest, AnUntitledProjectAsksForAPathAndACancelKeepsTheWindow)
{
    // A fresh document without a path already counts as unsaved, and with no file name to show,
    // the question uses its general wording.
    ASSERT_TRUE(document->needsSave());
    alerts.press("Save");
    // The save dialog is cancelled (nobody scripted it).
    EXPECT_FALSE(controller->canClose());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Do you want to save this project?"}));
    EXPECT_EQ(document->getPath(), nullptr);
    // The cancelled save left the document unsaved and without a path, so closing asks again and
    // needs its own scripted answer.
    alerts.press("Don't Save");
    EXPECT_TRUE(controller->canClose());
}

}} // namespace
} // namespace lumetra
