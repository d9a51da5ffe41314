// The export command over scripted dialogs and alerts, and the import of written files into
// the active project's pool.

#include "ExportTestSupport.h"

#include "persistence/files/tests/FileSizeLimit.h"

#include "audio/clips/PAudioClip.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "platform/dialogs/FileDialogs.h"
#include "project/export/ExportAudioMixdown.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Each test scripts the dialogs and alerts first, then calls the command, then reads back what was
// recorded. The range is set to 0 up to 20000, which is why the wave files read back are expected
// to hold 20000 frames.
class ExportCommandTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        dialogs::setBackend(&dialogs);
        setLocators(0, 20000);
        // The dialog's starting state comes from this setting: its folder, the name it proposes
        // and the file type it preselects. A test that exports successfully overwrites it, so the
        // next command in the same test starts from the file written last.
        FDefaultPool::setObject("PAudioExport", "Export Path", new FNPath(file("mixdown.wav").c_str(), kPathFile), 0);
        // The engines export what the user chose last: stereo here.
        FDefaultPool::setInt("WaveEngine", "NbChannels", 2);
    }
    void TearDown() override
    {
        // Only tests that called activeRoot() have a root. It leaves the project's list before
        // this fixture gives up its reference, so the list isn't asked to remove an object already
        // given up.
        if (root) {
            MProject::instance().removeRoot(root);
            root->release();
        }
        MProject::resetForTesting();
        // The backend is a bare pointer to a member of this fixture, so it is cleared while that
        // member still exists.
        dialogs::setBackend(nullptr);
        ExportFixture::TearDown();
    }
    // Call it once per test: every call creates another root and overwrites the pointer, and
    // TearDown takes out only the one stored last.
    MRoot* activeRoot()
    {
        root = new MRoot(nullptr, "Export");
        MProject::instance().addRoot(root);
        MProject::instance().activateRoot(root);
        return root;
    }
    // Gives an empty string when nothing is stored or the stored object is not an FNPath, since
    // the cast then yields null. A missing setting thus shows up as a failed comparison and not as
    // a crash.
    std::string storedPath()
    {
        auto* path = dynamic_cast<FNPath*>(FDefaultPool::getObject("PAudioExport", "Export Path", "FNPath", 0));
        return path ? path->nativePath() : "";
    }
    std::vector<std::string> alertTexts()
    {
        std::vector<std::string> texts;
        for (const dialogs::AlertRecord& r : alerts.records())
            texts.push_back(r.request.message);
        return texts;
    }

    dialogs::ScriptedDialogs dialogs;
    MRoot* root = nullptr;
};

TEST_F(ExportCommandTest, ExportsToTheChosenFileAndRemembersIt)
{
    // With a file already at the stored path, the dialog has to propose another name: mixdown.wav
    // is taken, so mixdown-01.wav is expected below.
    std::ofstream(file("mixdown.wav")) << "an earlier export";
    dialogs.choose({file("chosen.wav")});
    exportAudioMixdown();
    ASSERT_EQ(dialogs.requests().size(), 1u);
    const dialogs::DialogRequest& request = dialogs.requests()[0];
    EXPECT_EQ(request.mode, dialogs::DialogMode::saveFile);
    EXPECT_EQ(request.title, "Export Audio Mixdown in");
    // The engines in the component manager's order; the stored path's type is chosen.
    ASSERT_EQ(request.filters.size(), 6u);
    EXPECT_EQ(request.filters[0].description, "AIFF File");
    EXPECT_EQ(request.filters[1].description, "Dolby Digital File");
    EXPECT_EQ(request.filters[1].extensions, std::vector<std::string>{"ac3"});
    EXPECT_EQ(request.filters[2].description, "MPEG Layer 3 File");
    EXPECT_EQ(request.filters[2].extensions, std::vector<std::string>{"mp3"});
    EXPECT_EQ(request.filters[3].description, "Ogg Vorbis File");
    EXPECT_EQ(request.filters[3].extensions, std::vector<std::string>{"ogg"});
    EXPECT_EQ(request.filters[4].description, "SoundDesigner II File");
    EXPECT_EQ(request.filters[5].description, "Wave File");
    EXPECT_EQ(request.filters[5].extensions, std::vector<std::string>{"wav"});
    // Entry 5 is the Wave type, matching the .wav ending of the stored path.
    EXPECT_EQ(request.filterIndex, 5);
    EXPECT_EQ(request.startFolder, folder.string());
    EXPECT_EQ(request.startName, "mixdown-01.wav") << "the proposed name does not exist yet";
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(readWave(file("chosen.wav")).frames, 20000);
    EXPECT_EQ(storedPath(), file("chosen.wav"));
    EXPECT_FALSE(isExportCommandRunning());
}

// The user interface's part, as far as the export's dialog asks for it: the custom area's
// view, which notes the job it was made for.
class FakeViews : public CoderEngineViews {
public:
    CmObject* makeIncludeFrame(CoderEngine&, int32_t, int32_t) override { return nullptr; }
    CmObject* makeImportFrame(CoderEngine&, int32_t, int32_t) override { return nullptr; }
    CmObject* makeOptionsButton(CoderEngine&, int32_t, int32_t) override { return nullptr; }
    CmObject* makeOptionsView(CommonEngine&, bool) override { return nullptr; }
    bool runOptionDialog(CoderEngine&, CmObject* view) override
    {
        view->release();
        return false;
    }
    void closeOptionDialog(CmObject*) override {}
    // Reads the selected engine at the moment the view is made, before any scripted choice takes
    // effect, so the name noted is the type the dialog opened with. It is empty if no engine is
    // selected or the engine has no file type.
    CmObject* makeExportOptionsView(PAudioExport& job) override
    {
        EngineInfo* selected = job.getSelectedEngine();
        shownFirst = selected && selected->fileType ? selected->fileType->getDescription() : "";
        // The caller receives the new object's reference and the fake keeps a bare pointer. Use
        // that pointer only to compare addresses, as the object may be gone once the command has
        // returned.
        view = new FShared;
        return view;
    }
    std::string shownFirst;
    CmObject* view = nullptr;
};

// The cases depend on their order, because each successful export stores its path for the next.
// The second starts on Wave since the first wrote chosen.wav; it writes chosen.aif, so the third
// starts on AIFF, entry 0.
TEST_F(ExportCommandTest, TheDialogShowsTheChosenTypesOptionsAndTellsThemWhatTheUserDoes)
{
    FakeViews views;
    installCoderEngineViews(&views);
    struct Case {
        const char* what;
        bool cancel;
        int32_t filterIndex; // the type the dialog ends on; -1: the one it started with
        std::vector<std::string> notes;
        // Null when the case must leave the folder empty.
        const char* written;
        const char* shownFirst; // the stored path's type: what the last export chose
        int32_t startEntry;
    } cases[] = {
        {"OK on the stored type", false, -1, {"NewFileType Wave File", "OkClicked"}, "chosen.wav", "Wave File", 5},
        {"another type", false, 0, {"NewFileType AIFF File", "OkClicked"}, "chosen.aif", "Wave File", 5},
        {"Cancel", true, -1, {"CancelClicked"}, nullptr, "AIFF File", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the folder ties the file checks to this case alone. The stored path lives in
        // the settings and survives, which the next case's starting type relies on.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // A fresh script for each case keeps the requests, start entries and notifications of
        // earlier cases out of the comparisons.
        dialogs::ScriptedDialogs scripted;
        dialogs::setBackend(&scripted);
        // A filterIndex of -1 is passed on as 5, the Wave entry, which is where the dialog already
        // stands in the one case that both uses -1 and chooses a file.
        if (c.cancel)
            scripted.cancel();
        else
            scripted.choose({file(c.written)}, c.filterIndex < 0 ? 5 : c.filterIndex);
        exportAudioMixdown();
        // The fixture's backend returns before the first ASSERT, which can leave the test at once.
        // Otherwise the global pointer would still refer to this round's local object.
        dialogs::setBackend(&dialogs);
        ASSERT_EQ(scripted.requests().size(), 1u);
        const dialogs::DialogRequest& request = scripted.requests()[0];
        EXPECT_NE(request.client, nullptr);
        EXPECT_EQ(request.addedView, views.view);
        EXPECT_EQ(views.shownFirst, c.shownFirst);
        EXPECT_EQ(request.popup,
                  (std::vector<std::string>{"AIFF File", "Dolby Digital File", "MPEG Layer 3 File", "Ogg Vorbis File",
                                            "SoundDesigner II File", "Wave File"}));
        EXPECT_EQ(scripted.startEntries(), std::vector<int32_t>{c.startEntry});
        std::vector<std::string> notes;
        // Text is compared only for a type change, giving for example "NewFileType AIFF File"; the
        // button notifications count by their type alone.
        for (const auto& n : scripted.notifications())
            notes.push_back(n.type + (n.type == "NewFileType" ? " " + n.text : ""));
        EXPECT_EQ(notes, c.notes);
        if (c.written) {
            EXPECT_TRUE(std::filesystem::exists(file(c.written)));
        } else {
            EXPECT_TRUE(folderEntries().empty());
        }
    }
    installCoderEngineViews(nullptr);
}

// No answer is queued for any case. The first three must stop with an alert, while the last
// reaches the dialog and counts on an unanswered script ending like a cancel, without an alert.
TEST_F(ExportCommandTest, RefusesWithoutAnAudioSideAndEndsOnACancel)
{
    struct Case {
        const char* what;
        int32_t mixerChannels;
        bool deckPresent;
        std::vector<std::string> alerts;
    } cases[] = {
        {"no mixer", -1, true, {"There is no audio track to export!"}},
        {"a mixer without channels", 0, true, {"There is no audio track to export!"}},
        {"no deck", 4, false, {"There is no audio track to export!"}},
        {"the dialog cancelled", 4, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        deck.mixerChannels = c.mixerChannels;
        deck.deck = c.deckPresent;
        exportAudioMixdown();
        EXPECT_EQ(alertTexts(), c.alerts);
        EXPECT_TRUE(folderEntries().empty());
        EXPECT_FALSE(isExportCommandRunning());
    }
}

TEST_F(ExportCommandTest, AFileAPoolUsesIsExportedUnderANewName)
{
    std::ofstream(file("used.wav")) << "in the pool";
    PPool* pool = activeRoot()->getPool();
    auto* path = new FNPath(file("used.wav").c_str(), kPathFile);
    auto* clip = new PAudioClip(path);
    // The test gives up its own reference once the clip has been built from the path, and does the
    // same with the clip after the pool has accepted it.
    path->release();
    ASSERT_NE(pool->addMedia(clip), nullptr);
    clip->release();
    // Cancel has to come first. It must leave used-01.wav absent, which also keeps that name free
    // for Continue; in the other order the file from Continue would still be there when Cancel is
    // checked.
    for (const char* button : {"Cancel", "Continue"}) {
        SCOPED_TRACE(button);
        alerts.clear();
        alerts.press(button);
        dialogs.choose({file("used.wav")});
        exportAudioMixdown();
        ASSERT_EQ(alerts.records().size(), 1u);
        const dialogs::AlertRequest& asked = alerts.records()[0].request;
        EXPECT_EQ(asked.kind, dialogs::AlertKind::caution);
        EXPECT_EQ(asked.message, "This file is already used in a pool!\nThe new name \"used-01.wav\" will be used.");
        EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Continue", "Cancel"}));
        EXPECT_EQ(std::filesystem::exists(file("used-01.wav")), std::string(button) == "Continue");
    }
    std::ifstream in(file("used.wav"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "in the pool");
    // What is remembered is the replacement name, not the name picked in the dialog.
    EXPECT_EQ(storedPath(), file("used-01.wav"));
}

TEST_F(ExportCommandTest, AFailedRunIsReported)
{
    // Makes the fake deck's render report failure after the dialog has been answered, so the error
    // arises in the run itself.
    deck.renderResult = 0;
    dialogs.choose({file("fails.wav")});
    exportAudioMixdown();
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"An error occurred during the export!"});
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(ExportCommandTest, AnExportTheDiskRefusesSaysSoAndLeavesNoPartOfItsFile)
{
    // A disk full a quarter of the way fails a write of the render; one that takes all
    // but the last byte fails the close, which writes out the buffer.
    dialogs.choose({file("measure.wav")});
    // A run without a limit gives the exact file size from which the limits below are derived.
    exportAudioMixdown();
    ASSERT_TRUE(alerts.records().empty());
    const auto size = std::filesystem::file_size(file("measure.wav"));
    // 20,000 frames of 2 channels at 2 bytes are 80,000 bytes of samples; the header makes the
    // file larger than that.
    ASSERT_GT(size, 80000u); // 20,000 stereo 16-bit frames
    std::filesystem::remove(file("measure.wav"));

    const std::string earlier = "an earlier export";
    struct Case {
        uintmax_t limit;
        bool written;
    };
    // The limits lie on both sides of the exact size. Were the file 80,044 bytes long, they would
    // be 20,011 and 80,043, which must fail, then 80,044 and 80,045, which must succeed.
    for (const Case& c : {Case{size / 4, false}, Case{size - 1, false}, Case{size, true}, Case{size + 1, true}}) {
        SCOPED_TRACE(c.limit);
        alerts.clear();
        std::filesystem::remove(file("full.wav"));
        // An existing target shows what a failed export does to it: the old text must still be
        // there afterwards, so the target may be replaced only once the new file is complete.
        std::ofstream(file("full.wav")) << earlier;
        dialogs.choose({file("full.wav")});
        {
            // The limit is confined to this block so that it covers the command alone, not the
            // checks or the next round's preparations.
            FileSizeLimit full(c.limit);
            exportAudioMixdown();
        }
        EXPECT_EQ(alertTexts(), c.written ? std::vector<std::string>{}
                                          : std::vector<std::string>{"An error occurred during the export!"});
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"full.wav"}) << "no temporary file is left";
        if (c.written) {
            EXPECT_EQ(readWave(file("full.wav")).frames, 20000);
        } else {
            std::ifstream in(file("full.wav"));
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), earlier);
        }
        EXPECT_FALSE(isExportCommandRunning());
    }
}

// Renders through a deck that asks for a second export while the first one runs.
class ReenteringDeck : public FakeDeck {
public:
    int32_t render(const MixdownRenderRequest& r) override
    {
        // Runs while the outer command is still inside its render. Unless the inner call returns
        // early, it would open a dialog of its own and could come back here again.
        exportAudioMixdown();
        return FakeDeck::render(r);
    }
};

TEST_F(ExportCommandTest, ASecondCommandWhileOneRunsDoesNothing)
{
    ReenteringDeck reentering;
    setAudioExportDeck(&reentering);
    dialogs.choose({file("once.wav")});
    exportAudioMixdown();
    // A single request proves that the inner command stopped before its dialog.
    EXPECT_EQ(dialogs.requests().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(file("once.wav")));
    EXPECT_FALSE(isExportCommandRunning());
}

TEST_F(ExportCommandTest, WrittenFilesGoToThePoolOnceWithTheCreatedFlag)
{
    PPool* pool = activeRoot()->getPool();
    std::ofstream(file("a.wav")) << "a";
    std::ofstream(file("b.wav")) << "b";
    auto* job = new PAudioExport();
    const std::vector<FNPath> files = {FNPath(file("a.wav").c_str(), kPathFile), FNPath(file("b.wav").c_str(), kPathFile)};
    EXPECT_TRUE(job->importToPool(files));
    // Skipping counts as success: the second call also returns true, yet the pool still holds two
    // clips and not four.
    EXPECT_TRUE(job->importToPool(files)) << "paths the pool holds are skipped";
    ASSERT_EQ(pool->countMedia("PAudioClip"), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(pool->getMediaAt(i, "PAudioClip")->hasMediaFlag(4));
    const TTime at = samples(0);
    EXPECT_FALSE(job->insertAsNewTracks(files, &at)) << "no project window to insert into";
    EXPECT_FALSE(job->insertAsNewTracks({}, &at));
    job->release();
}

TEST_F(ExportCommandTest, ImportToTrackWinsOverImportToPool)
{
    PPool* pool = activeRoot()->getPool();
    struct Case {
        bool toTrack;
        bool toPool;
        int32_t clips;
    } cases[] = {{false, false, 0}, {true, true, 0}, {false, true, 1}};
    // The pool is shared by the three rounds and its count adds up, so the one case that adds a
    // clip stands last. With both options set the run still succeeds, but nothing goes to the
    // pool.
    for (const Case& c : cases) {
        WaveEngine* engine = nullptr;
        PAudioExport* job = makeJob("import.wav", engine);
        engine->setImportToTrack(c.toTrack);
        engine->setImportToPool(c.toPool);
        EXPECT_TRUE(job->run());
        EXPECT_EQ(pool->countMedia("PAudioClip"), c.clips);
        job->release();
    }
    auto* job = new PAudioExport();
    // Taking the root out leaves no active project, so the import has no pool to go to and must
    // return false.
    MProject::instance().removeRoot(root);
    EXPECT_FALSE(job->importToPool({FNPath(file("import.wav").c_str(), kPathFile)})) << "no active project";
    // Put back because TearDown removes the root from the project again.
    MProject::instance().addRoot(root);
    job->release();
}

TEST_F(ExportCommandTest, TheJobKeepsItsPathInTheSettingsAndInItsArchive)
{
    auto* job = new PAudioExport();
    EXPECT_EQ(job->getPath().nativePath(), file("mixdown.wav")) << "the stored export path";
    EXPECT_EQ(job->getSelectedEngine(), nullptr);
    auto* wave = newStereoEngine();
    EngineInfo* first = job->addEngine(wave);
    // The first engine added becomes the selected one without a call to setSelectedEngine.
    EXPECT_EQ(job->getSelectedEngine(), first);
    auto* copy = static_cast<PAudioExport*>(job->clone());
    EXPECT_EQ(copy->getEngines().getCount(), 1);
    // The original goes first, so the check that follows shows that the copy keeps the shared
    // entry and its engine alive by itself.
    job->release();
    EXPECT_EQ(copy->getSelectedEngine()->engine, wave) << "the copy shares the entries";
    copy->release();
}

}} // namespace
} // namespace lumetra::test
