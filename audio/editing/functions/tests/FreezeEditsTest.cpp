// "Freeze Edits" over pool clips with a processing history: one question (singular for one
// clip, the two-button one when a file is another item's version too), the audio device
// paused around the work, each clip flattened once; "Cancel" changes nothing; a clip that
// cannot be flattened is reported and the command answers false.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MFreezeEdits.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/FunctionsTestSupport.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <cmath>
#include <string>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// The studio's audio device: counts its pauses.
class CountingAudioDevice : public PDevice {
public:
    CountingAudioDevice() : PDevice("Audio Device") {}
    bool isA(const char* name) const override { return std::string(name) == "PAudioDevice" || PDevice::isA(name); }
    bool suspend(bool) override { return ++suspended, true; }
    bool resume(bool) override { return ++resumed, true; }
    int32_t suspended = 0, resumed = 0;
};

class FreezeEditsTest : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        processor = new GActionProcessor;
        pool = new PPool(nullptr);
        FReleasedPtr<FNPath> project(projectFolder());
        pool->setWorkingDirectory(project.get());
        studio = new PStudio();
        device = new CountingAudioDevice;
        studio->addDevice(device, 0);
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        node = new MListNode("Audio 1");
        node->setRoot(root);
        editor = new TestEditor(root, node);
    }
    void TearDown() override
    {
        delete editor;
        node->release();
        // The pool's clips know the root of the events on them: they go first.
        processor->release();
        pool->release();
        PPool::resetForTesting();
        MProject::resetForTesting();
        root->release();
        studio->deactivate();
        studio->clear();
        delete studio;
        ProcessFixture::TearDown();
    }
    // A pool clip over a new float file, its first half made quieter (one history entry).
    PAudioClip* editedClip(const char* name)
    {
        std::filesystem::create_directories(folder / "Audio");
        std::vector<float> samples(4000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.4 * std::sin(0.01 * double(i)));
        auto* clip = floatClip(folder / ("Audio/" + std::string(name) + ".wav"), 1, kRate, samples);
        clip->setName(name);
        pool->addMedia(clip, nullptr);
        auto* gain = new PGain;
        gain->setSource(clip);
        gain->setStart(0);
        gain->setLength(2000);
        gain->setFactor(0.5);
        auto* command = new PAudioProcessCommand(gain);
        gain->release();
        auto* action = new GAction("Edit", "Command");
        command->attachToAction(action, "Gain", nullptr);
        EXPECT_TRUE(processor->perform(action));
        action->release();
        command->release();
        EXPECT_TRUE(clip->hasEdits());
        return clip;
    }
    MAudioEvent* place(PAudioClip* clip, double start)
    {
        auto* event = new MAudioEvent(clip);
        event->setStart(start);
        event->setLength(4000.0);
        EXPECT_TRUE(node->addEvent(event));
        return event;
    }
    int32_t freeze(bool checkOnly = false)
    {
        FReleasedPtr<GAction> action(new GAction("Audio", "Freeze Edits"));
        return MAudioEventOperations::get().handleAction(*editor, *action, checkOnly);
    }
    static std::string fileOf(PAudioClip* clip) { return clip->getFirstAudioFile()->getPath()->getName(); }

    GActionProcessor* processor = nullptr;
    PPool* pool = nullptr;
    PStudio* studio = nullptr;
    CountingAudioDevice* device = nullptr;
    MRoot* root = nullptr;
    MListNode* node = nullptr;
    TestEditor* editor = nullptr;
};

// Two events of one edited clip: the clip is flattened once, over its own file, under the
// singular question, with the device paused once around it and the progress titled.
TEST_F(FreezeEditsTest, OneClipUnderTwoEventsIsFlattenedOnceInPlace)
{
    FReleasedPtr<PAudioClip> clip(editedClip("Take"));
    const std::string file = fileOf(clip.get());
    MAudioEvent* first = place(clip.get(), 0.0);
    MAudioEvent* second = place(clip.get(), 1.0);
    editor->select({first, second});
    EXPECT_EQ(freeze(true), 1);
    EXPECT_TRUE(alerts.records().empty()) << "a check asks nothing";

    alerts.press("Replace");
    EXPECT_EQ(freeze(), 1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Replace original or create new file?");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Replace", "New File", "Cancel"}));
    EXPECT_FALSE(clip->hasEdits());
    EXPECT_EQ(fileOf(clip.get()), file);
    EXPECT_EQ(device->suspended, device->resumed);
    EXPECT_GE(device->suspended, 1);
    ASSERT_EQ(progress.records().size(), 1u);
    EXPECT_EQ(progress.records()[0].request.title, "Flattening file...");
    EXPECT_TRUE(progress.records()[0].request.timeEstimate);
    EXPECT_EQ(progress.records()[0].texts, std::vector<std::string>{"Take"});
    EXPECT_EQ(freeze(true), -1) << "nothing left to freeze";
}

// Two clips ask the plural question; "New File" writes new files and keeps the old ones.
TEST_F(FreezeEditsTest, TwoClipsAskThePluralQuestionAndNewFilesAreWritten)
{
    FReleasedPtr<PAudioClip> a(editedClip("One"));
    FReleasedPtr<PAudioClip> b(editedClip("Two"));
    const std::string fileA = fileOf(a.get()), fileB = fileOf(b.get());
    editor->select({place(a.get(), 0.0), place(b.get(), 1.0)});
    alerts.press("New File");
    EXPECT_EQ(freeze(), 1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Replace originals or create new files?");
    EXPECT_FALSE(a->hasEdits());
    EXPECT_FALSE(b->hasEdits());
    EXPECT_NE(fileOf(a.get()), fileA);
    EXPECT_NE(fileOf(b.get()), fileB);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.path()) / "Audio" / fileA));
    EXPECT_EQ(progress.records().size(), 2u);
    // New files replace nothing under the player, so only the freeze itself pauses it.
    EXPECT_EQ(device->suspended, 1);
    EXPECT_EQ(device->resumed, 1);
}

// A clip whose file is also another version's: only "New File" or "Cancel" is offered.
TEST_F(FreezeEditsTest, AFileWithVersionsOffersOnlyANewFile)
{
    FReleasedPtr<PAudioClip> clip(editedClip("Take"));
    const std::string file = fileOf(clip.get());
    ASSERT_TRUE(pool->newVersion(clip.get()));
    std::vector<PMediaDescriptor*> sharing;
    pool->collectMediaWithFile(clip->getFile(0), sharing);
    ASSERT_EQ(sharing.size(), 2u);
    PMediaDescriptor* other = sharing[0] == clip.get() ? sharing[1] : sharing[0];
    ASSERT_GT(other->getVersion(), 0);
    editor->select({place(clip.get(), 0.0)});
    alerts.press("Cancel");
    EXPECT_EQ(freeze(), -1);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message,
              "You selected clips that have more than one version!\nThose files can not be replaced, but new files "
              "will be created!");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"New File", "Cancel"}));
    EXPECT_TRUE(clip->hasEdits()) << "Cancel changes nothing";
    EXPECT_EQ(device->suspended, 0);

    alerts.press("New File");
    EXPECT_EQ(freeze(), 1);
    EXPECT_FALSE(clip->hasEdits());
    EXPECT_NE(fileOf(clip.get()), file);
    // The versions are numbered again: the other item is now its file's only one.
    EXPECT_EQ(other->getVersion(), 0);
}

// "Cancel" on the first question leaves the clip and playback alone; events inside no part
// but without edits disable the command.
TEST_F(FreezeEditsTest, CancelAndClipsWithoutEditsChangeNothing)
{
    FReleasedPtr<PAudioClip> clip(editedClip("Take"));
    editor->select({place(clip.get(), 0.0)});
    alerts.press("Cancel");
    EXPECT_EQ(freeze(), -1);
    EXPECT_TRUE(clip->hasEdits());
    EXPECT_EQ(device->suspended, 0);
    EXPECT_TRUE(progress.records().empty());

    processor->undo();
    ASSERT_FALSE(clip->hasEdits());
    EXPECT_EQ(freeze(true), -1);
    EXPECT_EQ(freeze(), 1) << "nothing to flatten is done";
    EXPECT_EQ(alerts.records().size(), 1u) << "no question without edits";
    EXPECT_TRUE(flattenClips({})) << "an empty list is done";
}

// A clip that cannot be flattened (outside the pool, so no folder takes its new file) is
// reported; the other clip is flattened all the same and the command answers false.
TEST_F(FreezeEditsTest, AFailingFlattenIsReportedAndTheRestGoesOn)
{
    FReleasedPtr<PAudioClip> kept(editedClip("Kept"));
    FReleasedPtr<PAudioClip> loose(editedClip("Loose"));
    pool->removeMedia(loose.get());
    ASSERT_EQ(loose->getOwner(), nullptr);
    ASSERT_TRUE(loose->hasEdits());
    alerts.press("New File");
    EXPECT_FALSE(flattenClips({loose.get(), kept.get()}));
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_EQ(alerts.records()[1].request.message, "The file could not be flattened:\nLoose");
    EXPECT_TRUE(loose->hasEdits());
    EXPECT_FALSE(kept->hasEdits());
    EXPECT_EQ(device->suspended, device->resumed);
}

}} // namespace
} // namespace lumetra::test
