// The Audio menu's Process, Process Plugin and Analyze commands over selected events and
// over pool clip ranges: the frame range each target gets, one dialog for all targets, the
// shared-clip question and its three modes, one undo step, and the answer codes.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/process/MAudioProcessCommands.h"
#include "audio/editing/functions/process/tests/GainRuns.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "audio/processing/plugin/PAFxProcess.h"
#include "audio/processing/plugin/tests/FakeEffect.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "persistence/streams/FMemoryStream.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Drives the process, plug-in and analysis commands end to end and judges them by answer code,
// changed frames, pool size and undo count. Each test puts clips of constant 0.25 in a pool,
// places events on one list node and selects them in an editor. It queues the answers for dialogs
// and alerts, and only then sends a category and name to the operations. Pool clip ranges skip the
// editor and go straight to the process commands. The plug-in manager, preferences, default pool
// and analysis log are shared by the whole process, so the fixture resets them around each test.
constexpr double kRate = 44100.0;
// A fully processed clip therefore reads back as the single run {0, 3999}, since runs name their
// last frame and not the one after it.
constexpr int64_t kFrames = 4000;

// An analysis of the "Audio Analyze" category that counts its runs and keeps its last range.
struct AnalysisLog {
    // The -1 defaults mean that no run has happened yet; the ranges the tests use start at 0 or
    // later, so the two can't be confused.
    int32_t runs = 0;
    int32_t start = -1;
    int32_t length = -1;
    bool fail = false;
};
// Commands create the analysis through its registered factory, so a test never holds the object.
// This one static log is how it sees what ran, and SetUp must clear it because it outlives a test.
AnalysisLog& analysisLog()
{
    static AnalysisLog log;
    return log;
}
// Stands in for a real analysis: it leaves the audio alone, and its result is whatever the log's
// fail switch says, which lets a test provoke the -1 answer of a failed run.
class CountingAnalysis : public PAudioAnalyze {
public:
    CountingAnalysis() { setName("Counting"); }
    bool analyze() override
    {
        // Counted before the result is decided, so a run that is told to fail is counted too.
        ++analysisLog().runs;
        analysisLog().start = getStart();
        analysisLog().length = getLength();
        return !analysisLog().fail;
    }
};

class ProcessCommandsTest : public ProcessFixture {
protected:
    // Order matters here: the config folder moves into the test's own folder before the default
    // pool is reset and the preference manager is made, and the pool, root and node exist before
    // the editor that is built on them.
    void SetUp() override
    {
        ProcessFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
        FDefaultPool::resetForTesting();
        resetAudioFunctionsForTesting();
        preferences = GPreferenceManager::createInstance();
        ASSERT_TRUE(initAudioEditMethods());
        installAudioProcessCommands();
        PGain::startUp();
        // The factor is a power of two, so 0.25 * 0.5 gives exactly 0.125 and gainRuns can compare
        // samples with != and no tolerance.
        FDefaultPool::getSection("Gain", 0, true)->setDouble("Factor", 0.5);
        // TearDown does not unregister the component, so later SetUp calls find it in place and
        // must not add it a second time.
        if (!FComponentManager::findComponent("Audio Analyze", "Counting"))
            FComponentManager::registerComponent("Audio Analyze", "Counting", 0x7FFFFFFF,
                                                 [](CmObject*) -> CmObject* { return new CountingAnalysis; }, nullptr);
        analysisLog() = AnalysisLog();
        resetFakes();
        AFxManager::resetBuiltInsForTesting();
        pool = new PPool(nullptr);
        FReleasedPtr<FNPath> project(projectFolder());
        pool->setWorkingDirectory(project.get());
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        node = new MListNode("Audio 1");
        node->setRoot(root);
        editor = new TestEditor(root, node);
    }
    // Takes things down from the top: the editor goes before the node and root it was built on. It
    // must leave the fixture ready for another SetUp, because some tests call the pair themselves
    // for each of their cases.
    void TearDown() override
    {
        delete editor;
        node->release();
        pool->release();
        PPool::resetForTesting();
        MProject::resetForTesting();
        root->release();
        // The manager goes before the reclaim, so that anything it hands over for deferred freeing
        // is dealt with here and not in the next test.
        AFxManager::destroy();
        FEpochReclaimer::reclaim();
        AFxManager::resetBuiltInsForTesting();
        ::unsetenv("LUMETRA_ZOV_PATH");
        resetAudioFunctionsForTesting();
        if (preferences)
            preferences->release();
        // Cleared after the release, so that the check above can't release the same object twice.
        preferences = nullptr;
        GPreferenceManager::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
        ProcessFixture::TearDown();
    }
    // A pool clip of kFrames samples of 0.25.
    PAudioClip* clip(const char* name)
    {
        // Succeeds when the folder is already there, so each call can make it without asking
        // first.
        std::filesystem::create_directories(folder / "Audio");
        // The clip's name is also its file name, so clips that live at the same time need
        // different names. The caller gets a reference it must release, which is why the tests
        // wrap the result in FReleasedPtr.
        auto* made = floatClip(folder / ("Audio/" + std::string(name) + ".wav"), 1, kRate,
                               std::vector<float>(size_t(kFrames), 0.25f));
        made->setName(name);
        pool->addMedia(made, nullptr);
        return made;
    }
    // The node takes over the new event, so the returned pointer is borrowed and the caller must
    // not release it. The length is in frames and covers the whole clip.
    MAudioEvent* place(PAudioClip* on, double start)
    {
        auto* event = new MAudioEvent(on);
        event->setStart(start);
        event->setLength(double(kFrames));
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which a function with
        // a result can't do.
        EXPECT_TRUE(node->addEvent(event));
        return event;
    }
    // Sends one command the way the menu does, for the editor's current selection. The tests below
    // see 1 for done or possible, 0 for a command that is passed on or finds nothing to do, and -1
    // for refused, cancelled or failed.
    int32_t command(const char* category, const char* name, bool checkOnly = false)
    {
        FReleasedPtr<GAction> action(new GAction(category, name));
        return MAudioEventOperations::get().handleAction(*editor, *action, checkOnly);
    }
    static Runs processedRuns(PAudioClip* of) { return gainRuns(of); }
    int32_t undoCount() const { return root->getActionProcessor()->countUndoActions(); }
    // Makes the fake the plug-in that can be found: it is registered as built in and the search
    // path names a folder that doesn't exist. The old manager is destroyed last, so the instance
    // made next starts from both settings.
    void listFake()
    {
        AFxManager::registerBuiltIn("Fake 0", fakeEntry(0));
        ::setenv("LUMETRA_ZOV_PATH", "/nonexistent-zov-folder", 1);
        AFxManager::destroy();
        ASSERT_TRUE(AFxManager::instance());
    }

    // The track's list in use once, as a track holds it: each event on it counts as one
    // user of its clip.
    void countUsers() { node->addUser(nullptr); }

    lumetra::testing::RecordingEngine engine;
    GPreferenceManager* preferences = nullptr;
    PPool* pool = nullptr;
    MRoot* root = nullptr;
    MListNode* node = nullptr;
    TestEditor* editor = nullptr;
};

// Frame a + 0.5 of an event at 0, in global seconds: the truncating conversion lands on a.
double at(double frame) { return (frame + 0.5) / kRate; }

// Checks how a time range becomes clip frames. The frame under the range's end is still processed:
// at(1000) to at(2999) changes 2000 frames, 1000 to 2999. An end beyond the event is cut back to
// its last frame, 3999.
TEST_F(ProcessCommandsTest, ARangeTrimsTheEventsFramesAtTheEdgesItCuts)
{
    const struct {
        const char* what;
        double start, end; // global seconds
        Runs processed;
    } cases[] = {
        {"inside the event: both ends", at(1000), at(2999), {{1000, 2999}}},
        {"from inside past the end: the start only", at(1000), at(6000), {{1000, 3999}}},
        {"from before to inside: the end only", -1.0, at(1999), {{0, 1999}}},
        {"over the whole event", -1.0, at(9000), {{0, 3999}}},
        {"one frame at the event's start", -1.0, at(0), {{0, 0}}},
        {"the event's last frame", at(3999), at(6000), {{3999, 3999}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FReleasedPtr<PAudioClip> take(clip("Take"));
        MAudioEvent* event = place(take.get(), 0.0);
        editor->selectRange(c.start, c.end, {event});
        // The answer is queued before the command runs, because the dialog opens and closes inside
        // the call.
        modal.ok();
        EXPECT_EQ(command("Process", "Gain"), 1);
        EXPECT_EQ(processedRuns(take.get()), c.processed);
        // Event and clip both go before the next pass, which writes a new "Take" to the same file
        // name and must start from 0.25 everywhere.
        node->removeEvent(event);
        pool->removeMedia(take.get());
    }
}

TEST_F(ProcessCommandsTest, OneDialogConfiguresEveryTargetAndTheWholeRunIsOneUndoStep)
{
    FReleasedPtr<PAudioClip> a(clip("One"));
    FReleasedPtr<PAudioClip> b(clip("Two"));
    editor->select({place(a.get(), 0.0), place(b.get(), 8000.0)});
    // No dialog answer is queued yet; a check has to answer from the selection alone.
    EXPECT_EQ(command("Process", "Gain", true), 1);
    EXPECT_EQ(modal.records().size(), 0u) << "a check shows nothing";
    modal.ok();
    const int32_t before = undoCount();
    EXPECT_EQ(command("Process", "Gain"), 1);
    EXPECT_EQ(modal.records().size(), 1u);
    EXPECT_EQ(processedRuns(a.get()), (Runs{{0, 3999}}));
    EXPECT_EQ(processedRuns(b.get()), (Runs{{0, 3999}}));
    EXPECT_EQ(undoCount(), before + 1);
    // A single undo has to bring back both clips, which shows that the two targets were recorded
    // together and not one after the other.
    root->getActionProcessor()->undo();
    EXPECT_TRUE(processedRuns(a.get()).empty());
    EXPECT_TRUE(processedRuns(b.get()).empty());

    // Cancel commits nothing.
    modal.cancel();
    EXPECT_EQ(command("Process", "Gain"), -1);
    EXPECT_TRUE(processedRuns(a.get()).empty());
    // Back at the first count: the undo above took the one step away and the cancelled run added
    // none.
    EXPECT_EQ(undoCount(), before);
    // A name no process carries: nothing is made, nothing asked.
    EXPECT_EQ(command("Process", "No Such Process"), 0);
    EXPECT_TRUE(alerts.unscripted().empty());
}

// Two selected events share one clip. Mode 0 asks, 1 gives each event its own copy, 2 processes
// the clip once. Ticking the alert's check box stores the chosen answer as mode 1 or 2; without
// the tick the mode stays 0.
TEST_F(ProcessCommandsTest, SharedClipsFollowTheModeAndTheQuestion)
{
    const char* const doubles = "You have selected events for processing\nthat refer to the same audio material!";
    const struct {
        const char* what;
        int32_t mode;
        const char* press; // the alert's answer (mode 0)
        bool checked;
        int32_t answer;
        int32_t copies;          // clips added to the pool
        // 0.125 means processed exactly once: a second pass over the same clip would give 0.25 *
        // 0.5 * 0.5 = 0.0625. Where copies are made, the original stays at 0.25.
        float original;          // the shared clip's sample afterwards
        int32_t storedMode;      // the preference afterwards
    } cases[] = {
        {"ask, Skip Doubles", 0, "Skip Doubles", false, 1, 0, 0.125f, 0},
        {"ask, New Version, remembered", 0, "New Version", true, 1, 2, 0.25f, 1},
        {"ask, Skip Doubles, remembered", 0, "Skip Doubles", true, 1, 0, 0.125f, 2},
        {"ask, Cancel", 0, "Cancel", false, -1, 0, 0.25f, 0},
        {"Assume New Versions", 1, nullptr, false, 1, 2, 0.25f, 1},
        {"Assume Skipping", 2, nullptr, false, 1, 0, 0.125f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh pool, undo history and stored mode, as a remembered answer would
        // otherwise decide the next case. The first call undoes the SetUp that the test framework
        // already ran.
        TearDown();
        SetUp();
        // Has to follow SetUp, which resets the preferences this writes to.
        setSharedClipsMode(c.mode);
        FReleasedPtr<PAudioClip> take(clip("Take"));
        MAudioEvent* first = place(take.get(), 0.0);
        MAudioEvent* second = place(take.get(), 8000.0);
        countUsers();
        // Stops the case here if the clip isn't counted as shared, so that a setup problem doesn't
        // show up as a wrong answer further down.
        ASSERT_EQ(take->getUserCount(), 2);
        editor->select({first, second});
        const int32_t poolBefore = pool->countMedia();
        // Dialogs are compared as a difference, so records left by earlier cases don't matter.
        const size_t dialogsBefore = modal.records().size();
        alerts.clear();
        modal.ok();
        // Modes 1 and 2 have no button to press, and the branch below checks that they raise no
        // alert at all.
        if (c.press)
            alerts.press(c.press, c.checked);
        EXPECT_EQ(command("Process", "Gain"), c.answer);
        EXPECT_EQ(modal.records().size() - dialogsBefore, 1u) << "one dialog, for the first target";
        if (c.mode == 0) {
            ASSERT_EQ(alerts.records().size(), 1u);
            EXPECT_EQ(alerts.records()[0].request.message, doubles);
            EXPECT_EQ(alerts.records()[0].request.buttons,
                      (std::vector<std::string>{"Skip Doubles", "New Version", "Cancel"}));
            EXPECT_TRUE(alerts.records()[0].request.hasCheckBox());
        } else {
            EXPECT_TRUE(alerts.records().empty());
        }
        EXPECT_EQ(pool->countMedia() - poolBefore, c.copies);
        EXPECT_EQ(framesOf(take.get())[0], c.original);
        if (c.copies > 0) {
            // ASSERT, because the following checks only make sense once both events have left the
            // original. The copies must also differ from each other, or the shared clip would
            // merely have been replaced by another shared one.
            ASSERT_NE(first->getClip(), take.get());
            ASSERT_NE(second->getClip(), take.get());
            EXPECT_NE(first->getClip(), second->getClip());
            EXPECT_EQ(processedRuns(first->getClip()), (Runs{{0, 3999}}));
            EXPECT_EQ(processedRuns(second->getClip()), (Runs{{0, 3999}}));
        } else {
            EXPECT_EQ(first->getClip(), take.get());
        }
        EXPECT_EQ(getSharedClipsMode(), c.storedMode);
    }
}

// One selected event of a clip that another event uses too: the second question; "New
// Version" gives the selected event its own processed copy and leaves the other alone.
TEST_F(ProcessCommandsTest, AClipSharedWithAnUnselectedEventAsksTheSecondQuestion)
{
    // No mode is set in this test; the alert expected in each pass relies on a fresh fixture
    // starting in the mode that asks.
    for (const char* press : {"Continue", "New Version", "Cancel"}) {
        SCOPED_TRACE(press);
        TearDown();
        SetUp();
        FReleasedPtr<PAudioClip> take(clip("Take"));
        MAudioEvent* selected = place(take.get(), 0.0);
        MAudioEvent* other = place(take.get(), 8000.0);
        // Without this the unselected event would not count as a user of the clip, and the sharing
        // could not be noticed.
        countUsers();
        editor->select({selected});
        alerts.clear();
        modal.ok();
        alerts.press(press);
        const int32_t poolBefore = pool->countMedia();
        EXPECT_EQ(command("Process", "Gain"), std::string(press) == "Cancel" ? -1 : 1);
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message,
                  "The project contains events\nthat use the same audio material as the selected!\nPress \"New "
                  "version\" if processing should apply\nonly to selected events!");
        EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Continue", "New Version", "Cancel"}));
        // Holds for all three answers: an event outside the selection never changes its clip.
        EXPECT_EQ(other->getClip(), take.get());
        if (std::string(press) == "New Version") {
            // One copy, not two as with doubles, because only the selected event needs a new clip.
            EXPECT_EQ(pool->countMedia() - poolBefore, 1);
            EXPECT_NE(selected->getClip(), take.get());
            EXPECT_EQ(processedRuns(selected->getClip()), (Runs{{0, 3999}}));
            EXPECT_TRUE(processedRuns(take.get()).empty()) << "the other event's audio is untouched";
            // Undo takes the copy off the event again.
            root->getActionProcessor()->undo();
            EXPECT_EQ(selected->getClip(), take.get());
        } else if (std::string(press) == "Continue") {
            EXPECT_EQ(selected->getClip(), take.get());
            EXPECT_EQ(processedRuns(take.get()), (Runs{{0, 3999}}));
        } else {
            EXPECT_TRUE(processedRuns(take.get()).empty());
        }
    }
}

TEST_F(ProcessCommandsTest, UntickingCreateNewVersionInTheDialogStoresAssumeSkipping)
{
    // Starts in the mode that makes new versions, so the unticked box is what changes the stored
    // mode from 1 to 2.
    setSharedClipsMode(1);
    FReleasedPtr<PAudioClip> take(clip("Take"));
    editor->select({place(take.get(), 0.0), place(take.get(), 8000.0)});
    countUsers();
    // Queued by the label of the check box; a label the dialog doesn't have would show up in
    // modal.mistakes() below.
    modal.set("Create New Version", 0);
    modal.ok();
    EXPECT_EQ(command("Process", "Gain"), 1);
    EXPECT_TRUE(modal.mistakes().empty()) << "the dialog shows the check box";
    EXPECT_EQ(getSharedClipsMode(), 2);
    // 0.0625 here would mean that the clip was processed once for each of its two events.
    EXPECT_EQ(framesOf(take.get())[0], 0.125f) << "processed once, in place";
}

// Follows the same path as the Gain test, but with a process that depends on a listed plug-in.
// That changes the answer for unknown names: -1 here, where the plain "Process" category answers 0
// and passes the command on.
TEST_F(ProcessCommandsTest, APlugInProcessRunsOverEveryTargetAfterOneDialog)
{
    listFake();
    FReleasedPtr<PAudioClip> a(clip("One"));
    FReleasedPtr<PAudioClip> b(clip("Two"));
    editor->select({place(a.get(), 0.0), place(b.get(), 8000.0)});
    EXPECT_EQ(command("Process Plugin", "Fake 0", true), 1);
    EXPECT_EQ(command("Process Plugin", "Direct X/Fake 0", true), -1) << "a wrapped plug-in that is not listed";
    modal.ok();
    const int32_t before = undoCount();
    EXPECT_EQ(command("Process Plugin", "Fake 0"), 1);
    EXPECT_EQ(modal.records().size(), 1u);
    // The fake halves: 0.25 becomes 0.125 over both whole events.
    EXPECT_EQ(processedRuns(a.get()), (Runs{{0, 3999}}));
    EXPECT_EQ(processedRuns(b.get()), (Runs{{0, 3999}}));
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(command("Process Plugin", "Not Listed"), -1) << "a plug-in process that is not ready";
}

// A plug-in process kept in its stored form (as a clip's edit history keeps it in a project)
// comes back with its plug-in loaded and its program, and runs the same again.
TEST_F(ProcessCommandsTest, AStoredPlugInProcessRunsAgainWithItsProgram)
{
    listFake();
    FReleasedPtr<PAudioClip> take(clip("Take"));
    FReleasedPtr<PAFxProcess> process(new PAFxProcess("Fake 0"));
    ASSERT_NE(process->getEffect(), nullptr);
    // The value must survive storing, so that the process read back shows it in both getParameter
    // and its output.
    process->getEffect()->setParameter(0, 0.75f);
    // The first factor scales the plug-in's output and the second the unprocessed signal, as the
    // expected samples below show: 0.5 * 0.75 * 0.25 + 0.25 * 0.25 = 0.09375 + 0.0625 = 0.15625.
    process->setMix(0.5, 0.25);
    FReleasedPtr<FMemoryStream> stored(PAudioProcessCommand::storeProcess(process.get()));
    ASSERT_NE(stored, nullptr);
    FReleasedPtr<PAudioProcess> read(PAudioProcessCommand::readStoredProcess(*stored));
    auto* again = dynamic_cast<PAFxProcess*>(read.get());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->getEffect(), nullptr);
    // The process read back must own an effect of its own; sharing the first one would make the
    // parameter check below pass without anything having been stored.
    EXPECT_NE(again->getEffect(), process->getEffect());
    EXPECT_FLOAT_EQ(again->getEffect()->getParameter(0), 0.75f);
    EXPECT_EQ(again->getOptions(), 29);
    // Clip and range are given to the process again before it is asked whether it is ready.
    again->setSource(take.get());
    again->setStart(100);
    again->setLength(200);
    ASSERT_TRUE(again->isReady());
    FReleasedPtr<FNPath> project(projectFolder());
    ASSERT_TRUE(again->process(project.get()));
    const std::vector<float> samples = framesOf(take.get());
    // Start 100 and length 200 cover frames 100 to 299, so the samples on either side, 99 and 300,
    // must still be 0.25.
    EXPECT_FLOAT_EQ(samples[99], 0.25f);
    EXPECT_FLOAT_EQ(samples[100], 0.5f * 0.75f * 0.25f + 0.25f * 0.25f);
    EXPECT_FLOAT_EQ(samples[299], 0.5f * 0.75f * 0.25f + 0.25f * 0.25f);
    EXPECT_FLOAT_EQ(samples[300], 0.25f);

    // Read with plug-in loading off (the folder clean-up): options and program are read,
    // no plug-in is opened, and the process cannot run.
    PAFxProcess::setSkipLoadOnRead(true);
    // Reads the same stream a second time without rewinding it here, so readStoredProcess must not
    // rely on its caller for the position.
    FReleasedPtr<PAudioProcess> unloaded(PAudioProcessCommand::readStoredProcess(*stored));
    // The switch is static and would stay on for later reads, which would then come back without
    // their plug-ins, so it goes off straight after the one read.
    PAFxProcess::setSkipLoadOnRead(false);
    auto* idle = dynamic_cast<PAFxProcess*>(unloaded.get());
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->getEffect(), nullptr);
    idle->setSource(take.get());
    // The clip is set, as it was for the process above, so the missing effect is what keeps this
    // one from being ready.
    EXPECT_FALSE(idle->isReady());
}

TEST_F(ProcessCommandsTest, AnalysesRunForEveryTargetAndRecordNothing)
{
    FReleasedPtr<PAudioClip> a(clip("One"));
    FReleasedPtr<PAudioClip> b(clip("Two"));
    MAudioEvent* first = place(a.get(), 0.0);
    editor->select({first, place(b.get(), 8000.0)});
    const int32_t before = undoCount();
    modal.ok();
    EXPECT_EQ(command("Analyze", "Counting"), 1);
    // One run for each selected event, although a single dialog answer was queued.
    EXPECT_EQ(analysisLog().runs, 2);
    EXPECT_EQ(undoCount(), before);
    // A range that leaves the event one frame: the whole clip from the event's offset.
    editor->selectRange(at(3999), at(9000), {first});
    modal.ok();
    EXPECT_EQ(command("Analyze", "Counting"), 1);
    // The event starts at 0 with no offset, so frame 3999 of the event is also frame 3999 of the
    // clip, and 4000 - 3999 leaves a length of 1.
    EXPECT_EQ(analysisLog().start, 3999);
    EXPECT_EQ(analysisLog().length, 1) << "the clip's length minus the start";
    // An unknown analysis is refused for events, while the clip range call further down answers 0
    // for the same name.
    EXPECT_EQ(command("Analyze", "No Such Analysis"), -1);
    // Stays set until SetUp replaces the log, so this has to be the test's last run.
    analysisLog().fail = true;
    modal.ok();
    EXPECT_EQ(command("Analyze", "Counting"), -1);
}

TEST_F(ProcessCommandsTest, BusyOrMissingClipsAreNotProcessed)
{
    FReleasedPtr<PAudioClip> take(clip("Take"));
    editor->select({place(take.get(), 0.0)});
    // The flag alone makes the clip busy for the commands; the file itself is untouched and can be
    // used again once the flag is cleared.
    take->setMediaFlags(PAudioClip::kAccessorOpen, true);
    // Check and run differ on purpose in what is expected: the check answers -1, which disables
    // the item, while the run drops the busy clip and finds nothing left, which gives 0.
    EXPECT_EQ(command("Process", "Gain", true), -1);
    EXPECT_EQ(command("Process", "Gain"), 0) << "the busy clip is taken out: nothing to do";
    take->setMediaFlags(PAudioClip::kAccessorOpen, false);
    EXPECT_EQ(command("Process", "Gain", true), 1);
    EXPECT_EQ(command("Audio", "Some Other Name"), 0) << "an Audio name no function claims passes on";
}

// The pool's clip ranges: the answer codes, one dialog for three regions.
TEST_F(ProcessCommandsTest, ClipRangesAnswerAndShareOneDialog)
{
    listFake();
    FReleasedPtr<PAudioClip> take(clip("Take"));
    const struct {
        const char* what;
        const char* category;
        const char* name;
        // Length 0 is refused for processes and plug-ins but allowed for analyses, which then take
        // the rest of the clip. One frame is already enough for a process.
        int32_t start, length;
        bool checkOnly;
        int32_t answer;
    } cases[] = {
        {"process, empty region", "Process", "Gain", 0, 0, true, -1},
        {"process, one frame", "Process", "Gain", 0, 1, true, 1},
        {"process, no such name", "Process", "No Such Process", 0, 10, false, 0},
        {"plug-in, empty region", "Process Plugin", "Fake 0", 0, 0, true, -1},
        {"plug-in, listed", "Process Plugin", "Fake 0", 0, 10, true, 1},
        {"plug-in, wrapped and missing", "Process Plugin", "Direct X/Fake 0", 0, 10, true, -1},
        {"analysis, check", "Analyze", "Counting", 0, 0, true, 1},
        {"analysis, no such name", "Analyze", "No Such Analysis", 0, 0, false, 0},
        {"another category", "Audio", "Gain", 0, 10, true, 0},
    };
    for (const auto& c : cases) {
        FReleasedPtr<GAction> action(new GAction(c.category, c.name));
        // The last argument suppresses the dialog; the loop over the three regions below passes
        // false for its first region only.
        EXPECT_EQ(MAudioProcessCommands::processClipRange(take.get(), *action, c.start, c.length, c.checkOnly, true),
                  c.answer)
            << c.what;
    }

    // An empty region analyses the clip from the start it was given to the clip's end.
    {
        FReleasedPtr<GAction> action(new GAction("Analyze", "Counting"));
        EXPECT_EQ(MAudioProcessCommands::processClipRange(take.get(), *action, 1000, 0, false, true), 1);
        EXPECT_EQ(analysisLog().start, 1000);
        // The clip's 4000 frames minus the start at 1000.
        EXPECT_EQ(analysisLog().length, 3000);
    }

    // Three regions, the dialog for the first only, three commands performed as one action.
    FReleasedPtr<GAction> action(new GAction("Process", "Gain"));
    // One queued answer for three regions: a second dialog would find no answer and would also
    // break the count below.
    modal.ok();
    // The last region ends exactly at the clip's end, 3900 + 100 = 4000.
    const int32_t regions[][2] = {{0, 100}, {1000, 100}, {3900, 100}};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(MAudioProcessCommands::processClipRange(take.get(), *action, regions[i][0], regions[i][1], false, i > 0),
                  1);
    EXPECT_EQ(modal.records().size(), 1u);
    EXPECT_STREQ(action->getDescription().text(), "Gain");
    // The calls above only collect their commands in the action; the clip changes when the root's
    // processor performs it.
    ASSERT_TRUE(root->getActionProcessor()->perform(action.get()));
    // The gaps between the regions keep the runs apart, since gainRuns joins only neighbouring
    // frames.
    EXPECT_EQ(processedRuns(take.get()), (Runs{{0, 99}, {1000, 1099}, {3900, 3999}}));

    // A busy clip, and a clip whose file went: -1 for every category.
    take->setMediaFlags(PAudioClip::kAccessorOpen, true);
    // "Audio" answered 0 in the table above but answers -1 here, so a busy clip is refused before
    // the category is looked at.
    for (const char* category : {"Process", "Process Plugin", "Analyze", "Audio"}) {
        FReleasedPtr<GAction> busy(new GAction(category, "Gain"));
        EXPECT_EQ(MAudioProcessCommands::processClipRange(take.get(), *busy, 0, 10, true, true), -1) << category;
    }
    take->setMediaFlags(PAudioClip::kAccessorOpen, false);
    std::filesystem::create_directories(folder / "Audio");
    FReleasedPtr<PAudioClip> gone(clip("Gone"));
    // The clip object stays in the pool and keeps its length; only the file behind it is gone, and
    // that must be enough for a refusal.
    std::filesystem::remove(folder / "Audio/Gone.wav");
    for (const char* category : {"Process", "Process Plugin", "Analyze"}) {
        FReleasedPtr<GAction> missing(new GAction(category, "Gain"));
        EXPECT_EQ(MAudioProcessCommands::processClipRange(gone.get(), *missing, 0, 10, true, true), -1) << category;
    }
}

}} // namespace
} // namespace lumetra::test
