#include "audio/editing/PAudioReplaceCommand.h"
#include "audio/editing/tests/EditingTestSupport.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "foundation/messaging/FDependencies.h"

#include <gtest/gtest.h>

namespace lumetra::test {

namespace {

class ReplaceCommandTest : public ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        processor = new GActionProcessor;
    }
    void TearDown() override { processor->release(); }

    // Performed through the processor as the sample editor does: the command's reference
    // goes to the action.
    bool perform(PAudioReplaceCommand* command, const char* name)
    {
        command->setName(name);
        auto* action = new GAction("Edit", "Command");
        command->attachToAction(action, name, nullptr);
        const bool kept = processor->perform(action);
        action->release();
        return kept;
    }

    GActionProcessor* processor = nullptr;
};

std::vector<int16_t> zeros(int32_t count) { return std::vector<int16_t>(size_t(count), 0); }

} // namespace

// Every kind of replace the sample editor makes, at the clip's start, middle and last
// frame: execute, undo and redo each give the expected samples and one history entry
// while applied, none while undone.
TEST_F(ReplaceCommandTest, ExecuteUndoAndRedoGiveTheExpectedSamples)
{
    struct Row {
        const char* what;
        int32_t start, removed, inserted;
        int32_t pasteFrom; // -1: nothing inserted (silence)
        std::vector<int16_t> after;
    };
    const std::vector<Row> rows = {
        {"delete in the middle", 20, 10, 0, -1, join({ramp(1, 20), ramp(31, 70)})},
        {"delete the first frame", 0, 1, 0, -1, ramp(2, 99)},
        {"delete the last frame", 99, 1, 0, -1, ramp(1, 99)},
        {"delete everything", 0, 100, 0, -1, {}},
        {"insert silence", 20, 0, 5, -1, join({ramp(1, 20), zeros(5), ramp(21, 80)})},
        {"insert silence at the end", 100, 0, 3, -1, join({ramp(1, 100), zeros(3)})},
        {"paste over a selection", 0, 3, 10, 50, join({ramp(51, 10), ramp(4, 97)})},
        {"paste without a selection", 40, 0, 2, 90, join({ramp(1, 40), ramp(91, 2), ramp(41, 60)})},
    };
    int32_t n = 0;
    for (const Row& row : rows) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        Ref<PAudioClip> clip(clipOver(path("r" + std::to_string(n++) + ".wav"), rampShape(100)));
#pragma GCC diagnostic pop
        AudioCluster* paste = row.pasteFrom >= 0 ? clip->getAudio()->copyRange(row.pasteFrom, row.inserted) : nullptr;
        auto* command = new PAudioReplaceCommand(clip.get(), row.start, row.removed, row.inserted, paste);
        Ref<PAudioReplaceCommand> held(command);
        ASSERT_TRUE(perform(command, row.what)) << row.what;
        EXPECT_EQ(samplesOf(clip.get()), row.after) << row.what;
        EXPECT_EQ(command->getInsertedFrames(), row.inserted - row.removed) << row.what;
        ASSERT_EQ(clip->getEditHistory().getCount(), 1) << row.what;
        EXPECT_EQ(historyEntry(clip.get(), 0)->getCommand(), command) << row.what;
        EXPECT_FALSE(clip->hasMediaFlag(PAudioClip::kAccessorOpen)) << row.what;
        if (row.removed > 0) {
            EXPECT_TRUE(command->getUndoAudio() && command->getUndoAudio()->isHistoryCopy()) << row.what;
        }

        processor->undo();
        EXPECT_EQ(samplesOf(clip.get()), ramp(1, 100)) << row.what;
        EXPECT_TRUE(clip->getEditHistory().isEmpty()) << row.what;
        EXPECT_EQ(command->getInsertedFrames(), row.removed - row.inserted) << row.what;

        processor->redo();
        EXPECT_EQ(samplesOf(clip.get()), row.after) << row.what;
        EXPECT_EQ(clip->getEditHistory().getCount(), 1) << row.what;
    }
}

// What a dependent of the clip sees when the clip announces a change.
class ChangeWatcher : public CmObject {
public:
    explicit ChangeWatcher(PAudioClip* watched) : clip(watched) { clip->addDependent(this); }
    ~ChangeWatcher() override { clip->removeDependent(this); }
    void update(CmObject* sender, int32_t) override
    {
        if (sender != clip)
            return;
        flags.push_back(clip->getChangeFlags());
        double start = 0.0, end = 0.0;
        clip->MDataNode::getChangedRange(start, end);
        ranges.emplace_back(start, end);
    }
    PAudioClip* clip;
    std::vector<uint32_t> flags;
    std::vector<std::pair<double, double>> ranges;
};

// The change bits and the changed range the clip announces, applied and undone: a length
// change names the range before the change when applied and after it when undone.
TEST_F(ReplaceCommandTest, TheClipHearsTheChangedRangeAndItsLengthChange)
{
    struct Row {
        const char* what;
        int32_t start, removed, inserted;
        std::pair<double, double> applied, undone;
        bool lengthChanges;
    };
    const Row rows[] = {
        {"delete", 10, 4, 0, {10.0, 10.0}, {10.0, 14.0}, true},
        {"insert silence", 10, 0, 6, {10.0, 16.0}, {10.0, 10.0}, true},
        // The removal and the insertion are each a length change for the clip.
        {"replace by as many frames", 10, 3, 3, {10.0, 13.0}, {10.0, 13.0}, true},
    };
    const uint32_t always = PAudioClip::kClearedHistory | PAudioClip::kChangedAudioRange;
    int32_t n = 0;
    for (const Row& row : rows) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        Ref<PAudioClip> clip(clipOver(path("c" + std::to_string(n++) + ".wav"), rampShape(100)));
#pragma GCC diagnostic pop
        AudioCluster* paste = row.inserted > 0 && row.removed > 0 ? clip->getAudio()->copyRange(50, row.inserted) : nullptr;
        Ref<PAudioReplaceCommand> command(new PAudioReplaceCommand(clip.get(), row.start, row.removed, row.inserted, paste));
        ChangeWatcher watcher(clip.get());
        ASSERT_TRUE(perform(command.get(), row.what)) << row.what;
        FDependencies::getTable().flushDeferred(clip.get());
        processor->undo();
        FDependencies::getTable().flushDeferred(clip.get());
        ASSERT_EQ(watcher.flags.size(), 2u) << row.what;
        for (uint32_t flags : watcher.flags) {
            EXPECT_EQ(flags & always, always) << row.what;
            EXPECT_EQ((flags & PAudioClip::kChangedAudioLength) != 0, row.lengthChanges) << row.what;
        }
        EXPECT_EQ(watcher.ranges[0], row.applied) << row.what;
        EXPECT_EQ(watcher.ranges[1], row.undone) << row.what;
    }
}

TEST_F(ReplaceCommandTest, CanExecuteNeedsValidInsertedAudioWhenFramesAreInserted)
{
    Ref<PAudioClip> clip(clipOver(path("e.wav"), rampShape(20)));
    struct Row {
        const char* what;
        int32_t inserted;
        bool withAudio;
        bool expected;
    };
    const Row rows[] = {
        {"nothing inserted", 0, false, true},
        {"silence of one frame, no audio", 1, false, false},
        {"one frame of valid audio", 1, true, true},
    };
    for (const Row& row : rows) {
        AudioCluster* audio = row.withAudio ? clip->getAudio()->copyRange(0, 1) : nullptr;
        Ref<PAudioReplaceCommand> command(new PAudioReplaceCommand(clip.get(), 0, 0, row.inserted, audio));
        EXPECT_EQ(command->canExecute(), row.expected) << row.what;
    }
}

TEST_F(ReplaceCommandTest, ProcessNameIsTheOwnNameOrEmpty)
{
    Ref<PAudioClip> clip(clipOver(path("n.wav"), rampShape(20)));
    Ref<PAudioReplaceCommand> command(new PAudioReplaceCommand(clip.get(), 0, 0, 0, nullptr));
    CmStr name("stale");
    command->getProcessName(name);
    EXPECT_STREQ(name.text(), "") << "no stored name";
    command->setName("Paste \x8E");
    command->getProcessName(name);
    EXPECT_STREQ(name.text(), "Paste \x8E");
    // The copy answers its own text.
    Ref<PAudioReplaceCommand> copy(static_cast<PAudioReplaceCommand*>(command->clone()));
    command->setName("Other");
    copy->getProcessName(name);
    EXPECT_STREQ(name.text(), "Paste \x8E");
}

// A clip with a pasted replace in its history, through both stored forms: every field
// comes back, and the read command undoes its change from the stored undo audio.
TEST_F(ReplaceCommandTest, StoredFormsKeepEveryFieldAndUndoStillRestores)
{
    Ref<PAudioClip> clip(clipOver(path("s.wav"), rampShape(50)));
    auto* command = new PAudioReplaceCommand(clip.get(), 5, 3, 2, clip->getAudio()->copyRange(40, 2));
    Ref<PAudioReplaceCommand> held(command);
    ASSERT_TRUE(perform(command, "Paste \xC4"));
    const std::vector<int16_t> after = join({ramp(1, 5), ramp(41, 2), ramp(9, 42)});
    ASSERT_EQ(samplesOf(clip.get()), after);

    for (int form = 0; form < 2; ++form) {
        const char* what = form == 0 ? "binary" : "attributes";
        Ref<PAudioClip> back(form == 0 ? binaryRoundTrip(clip.get()) : attributeRoundTrip(clip.get()));
        ASSERT_TRUE(back) << what;
        ASSERT_EQ(back->getEditHistory().getCount(), 1) << what;
        auto* read = dynamic_cast<PAudioReplaceCommand*>(historyEntry(back.get(), 0)->getCommand());
        ASSERT_NE(read, nullptr) << what;
        CmStr name;
        read->getName(name);
        EXPECT_STREQ(name.block(), "Paste \xC4") << what;
        EXPECT_EQ(read->getStart(), 5) << what;
        EXPECT_EQ(read->getFrames(), 2) << what;
        EXPECT_EQ(read->getFramesRemoved(), 3) << what;
        EXPECT_EQ(read->getInsertedFrames(), -1) << what;
        EXPECT_EQ(read->getClip(), back.get()) << what;
        ASSERT_NE(read->getInsertedAudio(), nullptr) << what;
        ASSERT_NE(read->getUndoAudio(), nullptr) << what;
        EXPECT_EQ(samplesOf(back.get()), after) << what;
        // The history window would hold it while it undoes it.
        Ref<PAudioReplaceCommand> holder(read);
        read->retain();
        read->setState(MCommand::kDone);
        ASSERT_TRUE(read->undoIfDone()) << what;
        EXPECT_EQ(samplesOf(back.get()), ramp(1, 50)) << what;
        EXPECT_TRUE(back->getEditHistory().isEmpty()) << what;
    }
}

// Undo without a kept copy (a stored history may carry none) takes the frames back from
// the unprocessed file.
TEST_F(ReplaceCommandTest, UndoWithoutACopyRebuildsFromTheFirstFile)
{
    Ref<PAudioClip> clip(clipOver(path("u.wav"), rampShape(30)));
    auto* command = new PAudioReplaceCommand(clip.get(), 12, 6, 0, nullptr);
    Ref<PAudioReplaceCommand> held(command);
    command->executeNow();
    ASSERT_EQ(samplesOf(clip.get()), join({ramp(1, 12), ramp(19, 12)}));
    command->setUndoAudio(nullptr);
    ASSERT_TRUE(command->undoIfDone());
    EXPECT_EQ(samplesOf(clip.get()), ramp(1, 30));
}

} // namespace lumetra::test
