#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/PAudioReplaceCommand.h"
#include "audio/editing/tests/EditingTestSupport.h"
#include "framework/GActionProcessor.h"
#include "framework/trees/GTree.h"
#include "model/PPool.h"
#include "platform/ui/TickClock.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::test {

namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

class AudioEventCommandTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        ui::setTickClock(&clock);
        clip = makeClip("Take", kRate, 10000);
        a = place(makeEvent(clip, 0.0, 1000.0, 4000.0));
        b = place(makeEvent(clip, 1.0, 0.0, 2000.0));
    }
    void TearDown() override
    {
        processor().clear();
        clip->release();
        AudioFixture::TearDown();
        ui::setTickClock(nullptr);
    }
    GActionProcessor& processor() { return *root->getActionProcessor(); }
    bool perform(MCommand* command)
    {
        const int32_t before = processor().countUndoActions();
        command->perform("Edit", root);
        command->release();
        return processor().countUndoActions() != before;
    }

    ui::VirtualTickClock clock{1000};
    PAudioClip* clip = nullptr;
    MAudioEvent* a = nullptr;
    MAudioEvent* b = nullptr;
};

// A shorter clip: an event whose offset lies at or past the new end starts at 0 with its
// length cut to the clip's; one that only runs past the end ends at the clip's end. Undo
// gives back the clip, offset and length.
TEST_F(AudioEventCommandTest, ReplacingByAShorterClipFitsTheEvent)
{
    struct Row {
        int64_t frames;
        double offset, length;
    };
    // a plays [1000, 5000).
    const Row rows[] = {
        {5001, 1000.0, 4000.0}, {5000, 1000.0, 4000.0}, {4999, 1000.0, 3999.0}, {1001, 1000.0, 1.0},
        {1000, 0.0, 1000.0},    {999, 0.0, 999.0},      {8000, 1000.0, 4000.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frames);
        PAudioClip* shorter = makeClip("Shorter", kRate, row.frames);
        ASSERT_TRUE(perform(new MAudioClipReplaceCommand(a, node, shorter)));
        EXPECT_EQ(a->getClip(), shorter);
        EXPECT_DOUBLE_EQ(a->getOffset(), row.offset);
        EXPECT_DOUBLE_EQ(a->getLength(), row.length);
        processor().undo();
        EXPECT_EQ(a->getClip(), clip);
        EXPECT_DOUBLE_EQ(a->getOffset(), 1000.0);
        EXPECT_DOUBLE_EQ(a->getLength(), 4000.0);
        processor().redo();
        EXPECT_EQ(a->getClip(), shorter);
        EXPECT_DOUBLE_EQ(a->getLength(), row.length);
        processor().undo();
        processor().clear();
    }
}

// With the creators' flags (129) the new clip joins the pool beside the one it replaces, as
// its next version; undo takes it out of the pool and redo files it there again.
TEST_F(AudioEventCommandTest, AReplaceWithFlag129AddsTheClipToThePoolAndUndoRemovesIt)
{
    // Both clips over one file, as a processed copy is before its first flatten.
    startFormats();
    testing::TempFolder files;
    const std::string wav = files / "Take.wav";
    Ref<PAudioClip> original(clipOver(wav, rampShape(10000)));
    a->setClip(original.get());
    clip->release();
    clip = original.release();
    PPool* pool = root->getPool();
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->addMedia(clip), clip);
    GTreeEntry* folder = pool->findEntry(clip)->getParent();
    PAudioClip* processed = clipOver(wav);
    auto* command = new MAudioClipReplaceCommand(a, node, processed);
    command->setFlags(int16_t(command->getFlags() | MAudioClipReplaceCommand::kCreatorFlags));
    ASSERT_TRUE(perform(command));
    ASSERT_NE(pool->findEntry(processed), nullptr);
    EXPECT_EQ(pool->findEntry(processed)->getParent(), folder);
    EXPECT_EQ(processed->getOwner(), pool);
    EXPECT_GT(processed->getVersion(), clip->getVersion()) << "the next version over the same file";
    EXPECT_EQ(processed->getRoot(), clip->getRoot());

    processor().undo();
    EXPECT_EQ(a->getClip(), clip);
    EXPECT_EQ(pool->findEntry(processed), nullptr);
    processor().redo();
    EXPECT_EQ(a->getClip(), processed);
    ASSERT_NE(pool->findEntry(processed), nullptr);
    EXPECT_EQ(pool->findEntry(processed)->getParent(), folder);
}

// The description is kept for undo exactly when it changes the text.
TEST_F(AudioEventCommandTest, ADescriptionChangeIsKeptForUndo)
{
    EXPECT_TRUE(perform(new MAEDescriptionCommand(a, node, "Take 2 – Sänger")));
    EXPECT_STREQ(a->getDescription(), "Take 2 – Sänger");
    EXPECT_FALSE(perform(new MAEDescriptionCommand(a, node, "Take 2 – Sänger"))) << "the same text";
    EXPECT_TRUE(perform(new MAEDescriptionCommand(a, node, nullptr)));
    EXPECT_EQ(a->getDescription(), nullptr);
    processor().undo();
    EXPECT_STREQ(a->getDescription(), "Take 2 – Sänger");
    processor().undo();
    EXPECT_EQ(a->getDescription(), nullptr);
    processor().redo();
    EXPECT_STREQ(a->getDescription(), "Take 2 – Sänger");
}

// Volume and snap point changes of one event in quick succession undo in one step; 800 ms
// later, or another event, is a step of its own.
TEST_F(AudioEventCommandTest, VolumeAndSnapPointSeriesUniteWithin800Milliseconds)
{
    EXPECT_TRUE(perform(new MAudioVolumeCommand(a, node, 0.5)));
    clock.advance(47); // 783 ms
    EXPECT_FALSE(perform(new MAudioVolumeCommand(a, node, 0.25)));
    EXPECT_FLOAT_EQ(a->getVolume(), 0.25f);
    clock.advance(48); // 800 ms
    EXPECT_TRUE(perform(new MAudioVolumeCommand(a, node, 2.0)));
    clock.advance(1);
    EXPECT_TRUE(perform(new MAudioVolumeCommand(b, node, 0.1)));
    processor().undo();
    processor().undo();
    EXPECT_FLOAT_EQ(a->getVolume(), 0.25f);
    processor().undo();
    EXPECT_FLOAT_EQ(a->getVolume(), 1.0f);

    clock.advance(60);
    EXPECT_TRUE(perform(new MSnapPointCommand(a, node, 2000.0)));
    EXPECT_DOUBLE_EQ(a->getSnapPosition(), 2000.0);
    clock.advance(47);
    EXPECT_FALSE(perform(new MSnapPointCommand(a, node, 3000.0)));
    EXPECT_DOUBLE_EQ(a->getClipSnapPoint(), 3000.0);
    processor().undo();
    EXPECT_DOUBLE_EQ(a->getSnapPosition(), 1000.0) << "limited to the event's offset before";
}

// Merging asks the following command of the same class for the same event and the same
// data node; a command never merges with itself.
TEST_F(AudioEventCommandTest, VolumeAndSnapPointCommandsUniteOnlyOnTheSameEventAndNode)
{
    auto* other = new MListNode("Audio 2");
    struct Case {
        const char* what;
        MAudioEvent* event;
        MDataNode* dataNode;
        bool unites;
    };
    const Case cases[] = {
        {"same event, same node", a, node, true},
        {"same event, another node", a, other, false},
        {"another event, same node", b, node, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<MAudioVolumeCommand> volume(new MAudioVolumeCommand(a, node, 0.5));
        Ref<MAudioVolumeCommand> nextVolume(new MAudioVolumeCommand(c.event, c.dataNode, 0.25));
        EXPECT_EQ(volume->unite(nextVolume.get()), c.unites);
        Ref<MSnapPointCommand> snap(new MSnapPointCommand(a, node, 10.0));
        Ref<MSnapPointCommand> nextSnap(new MSnapPointCommand(c.event, c.dataNode, 20.0));
        EXPECT_EQ(snap->unite(nextSnap.get()), c.unites);
    }
    Ref<MAudioVolumeCommand> volume(new MAudioVolumeCommand(a, node, 0.5));
    EXPECT_FALSE(volume->unite(volume.get()));
    other->release();
}

// The objects each command names in its undo description, in the two lists, and only in a
// list the caller passes.
TEST_F(AudioEventCommandTest, CollectedObjects)
{
    const auto collected = collectedObjects;
    using V = std::vector<CmObject*>;
    EXPECT_EQ(collected(new MAudioVolumeCommand(a, node, 0.5)), (V{node, nullptr, a}));
    EXPECT_EQ(collected(new MAEDescriptionCommand(b, node, "Take \x8E")), (V{node, nullptr, b}));
    EXPECT_EQ(collected(new MSnapPointCommand(a, node, 10.0)), (V{node, nullptr, a}));
    EXPECT_EQ(collected(new MAudioClipRenameCommand(clip, "Renamed")), (V{clip, nullptr}));
    auto* process = new PAudioProcessCommand;
    process->setClip(clip);
    EXPECT_EQ(collected(process), (V{clip, nullptr}));
    auto* replace = new PAudioReplaceCommand(clip, 0, 0, 0, nullptr);
    EXPECT_EQ(collected(replace), (V{clip, nullptr}));
}

// A clip outside any pool keeps its name and the command is dropped; in the pool it is
// renamed and undo gives the old name back.
TEST_F(AudioEventCommandTest, RenamingAClipGoesThroughItsPool)
{
    EXPECT_FALSE(perform(new MAudioClipRenameCommand(clip, "Lead")));
    EXPECT_STREQ(clip->getName().text(), "Take");
    PPool* pool = root->getPool();
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->addMedia(clip), clip);
    EXPECT_TRUE(perform(new MAudioClipRenameCommand(clip, "Lead – Chœur")));
    EXPECT_STREQ(clip->getName().text(), "Lead – Chœur");
    processor().undo();
    EXPECT_STREQ(clip->getName().text(), "Take");
    processor().redo();
    EXPECT_STREQ(clip->getName().text(), "Lead – Chœur");
}

}} // namespace
} // namespace lumetra::test
