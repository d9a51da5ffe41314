#include "audio/editing/MFadeConstraints.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MReplaceCommand.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {

namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// Three events of one clip: a (0 to 1 s) and b (0.5 to 1.5 s) overlap, c starts at 1.5 s.
class FadeConstraintTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        clip = makeClip("Take", kRate, 441000);
        a = place(makeEvent(clip, 0.0, 0.0, kRate));
        b = place(makeEvent(clip, 0.5, 1000.0, kRate));
        c = place(makeEvent(clip, 1.5, 2000.0, kRate));
    }
    void TearDown() override
    {
        root->getActionProcessor()->clear();
        clip->release();
        AudioFixture::TearDown();
    }

    // Performs the edit through the project's history, then the pass over the node, as an
    // audio track does when the project asks it to test its constraints.
    void edit(MCommand* command)
    {
        auto* action = new GAction("Edit", "Command");
        // Targeted at the project, which undoes whatever command the action holds then.
        command->attachToAction(action, "Edit", root);
        command->release();
        ASSERT_TRUE(root->getActionProcessor()->perform(action));
        checkFadesAfterEdit(node, action, nullptr);
        action->release();
    }
    void undo() { root->getActionProcessor()->undo(); }
    void crossfade(MAudioEvent* first, MAudioEvent* second)
    {
        auto* made = new MCrossFade(second);
        first->setCrossFade(made);
        made->release();
    }

    PAudioClip* clip = nullptr;
    MAudioEvent* a = nullptr;
    MAudioEvent* b = nullptr;
    MAudioEvent* c = nullptr;
};

PAudioClip* clipWithChannels(int32_t channels)
{
    auto* stream = new AudioMemoryStream;
    stream->setNumChannels(channels);
    stream->setBitsPerSample(16);
    stream->setSampleRate(kRate);
    stream->setLength(44100);
    auto* clip = new PAudioClip(stream);
    stream->release();
    return clip;
}

// An event cut below the sum of its fades: the fade-out gives way, unless the edit moved
// the event's end or set the fade-out itself, when the fade-in does. Undo of the edit takes
// the correction back with it.
TEST_F(FadeConstraintTest, ShorteningAnEventShortensTheFadeWithoutPriority)
{
    struct Row {
        const char* what;
        bool sizeEnd;
        double length;
        double fadeIn, fadeOut;
    };
    const Row rows[] = {
        {"length: the fade-out gives way", false, 25000.0, 10000.0, 15000.0},
        {"end moved: the fade-in gives way", true, 25000.0, 5000.0, 20000.0},
        {"exactly the sum: nothing changes", false, 30000.0, 10000.0, 20000.0},
        {"one below the sum", false, 29999.0, 10000.0, 19999.0},
        {"shorter than either fade", false, 8000.0, 8000.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        a->setFadeInLength(10000.0);
        a->setFadeOutLength(20000.0);
        if (row.sizeEnd)
            edit(new MSizeEndCommand(a, frame(), row.length / kRate));
        else
            edit(new MLengthCommand(a, node, row.length));
        EXPECT_DOUBLE_EQ(a->getLength(), row.length);
        EXPECT_DOUBLE_EQ(a->getFadeInLength(), row.fadeIn);
        EXPECT_DOUBLE_EQ(a->getFadeOutLength(), row.fadeOut);
        undo();
        EXPECT_DOUBLE_EQ(a->getLength(), kRate);
        EXPECT_DOUBLE_EQ(a->getFadeInLength(), 10000.0) << "one undo for the edit and its correction";
        EXPECT_DOUBLE_EQ(a->getFadeOutLength(), 20000.0);
    }
}

// Crossfades out of order go: the first event ending before the second starts (one sample
// before, exactly at and one after the start), or past the second's end.
TEST_F(FadeConstraintTest, ACrossfadeWhoseEventsNoLongerOverlapIsRemoved)
{
    struct Row {
        const char* what;
        double length; // a's new length in samples; b starts at 22050
        bool kept;
    };
    const Row rows[] = {
        {"a ends one sample before b starts", 22049.0, false},
        {"a ends where b starts", 22050.0, true},
        {"a ends one sample after b starts", 22051.0, true},
        {"a ends where b ends", 66150.0, true},
        {"a ends past b's end", 66151.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        crossfade(a, b);
        MCrossFade* held = a->getCrossFade();
        edit(new MLengthCommand(a, node, row.length));
        EXPECT_EQ(a->getCrossFade() != nullptr, row.kept);
        undo();
        EXPECT_EQ(a->getCrossFade(), held) << "undo attaches the same crossfade";
        EXPECT_EQ(b->getPreviousPartner(), a);
        a->setCrossFade(nullptr);
    }
    // The second event moved to start after the first ends.
    crossfade(a, b);
    edit(new MMoveCommand(b, node, node, 1.2, b->getPriority()));
    EXPECT_EQ(a->getCrossFade(), nullptr);
    EXPECT_EQ(b->getPreviousPartner(), nullptr);
}

// The second event split where the first still covers it: the left piece, right after the
// first event, takes the crossfade; undo gives it back to the whole event.
TEST_F(FadeConstraintTest, ASplitSecondEventHandsTheCrossfadeToItsLeftPiece)
{
    crossfade(a, b);
    MCrossFade* held = a->getCrossFade();
    edit(new MSplitCommand(b, frame(), 1.25));
    MAudioEvent* left = a->getCrossFadeNext();
    ASSERT_NE(left, nullptr) << "the crossfade stays";
    EXPECT_NE(left, b);
    EXPECT_EQ(a->getCrossFade(), held);
    EXPECT_EQ(left->getParentNode(), node);
    EXPECT_DOUBLE_EQ(left->getStart(), 0.5);
    EXPECT_EQ(left->getPreviousPartner(), a);
    undo();
    EXPECT_EQ(a->getCrossFadeNext(), b);
    EXPECT_EQ(b->getPreviousPartner(), a);
}

// The track's stereo switch follows the majority of its clips' channel counts; a tie
// leaves it as it was.
TEST_F(FadeConstraintTest, TheStereoSwitchFollowsTheMajority)
{
    struct Row {
        std::vector<int32_t> channels;
        bool before, after;
    };
    const Row rows[] = {
        {{2, 2, 1}, false, true},
        {{1, 1, 2}, true, false},
        {{1, 2}, true, true},
        {{1, 2}, false, false},
        {{2}, false, true},
    };
    PortReference connection;
    for (const Row& row : rows) {
        auto* track = new MAudioTrackEvent(root, connection, "Track");
        MDataNode* events = track->getNode();
        for (int32_t channels : row.channels) {
            PAudioClip* made = clipWithChannels(channels);
            events->addEvent(makeEvent(made, 0.0, 0.0, 100.0));
            made->release();
        }
        track->setStereo(row.before);
        auto* action = new GAction("Edit", "Command");
        auto* command = new MMacroCommand;
        command->attachToAction(action, "Edit", nullptr);
        command->release();
        checkFadesAfterEdit(events, action, nullptr);
        EXPECT_EQ(track->isStereo(), row.after) << row.channels.size() << " clips";
        action->release();
        track->release();
    }
}

// Installed, the pass is what an audio track runs when the project asks it to test its
// constraints after an action.
TEST_F(FadeConstraintTest, AnAudioTrackRunsThePassOnTestConstraints)
{
    registerFadeConstraints();
    PortReference connection;
    auto* track = new MAudioTrackEvent(root, connection, "Track");
    PAudioClip* stereo = clipWithChannels(2);
    MAudioEvent* event = makeEvent(stereo, 0.0, 0.0, 100.0);
    event->setFadeInLength(80.0);
    event->setFadeOutLength(80.0);
    track->getNode()->addEvent(event);
    stereo->release();
    track->setStereo(false);

    auto* action = new GAction("Edit", "Command");
    auto* command = new MLengthCommand(event, track->getNode(), 100.0);
    command->attachToAction(action, "Edit", root);
    command->release();
    ASSERT_TRUE(root->getActionProcessor()->perform(action));
    auto* message = new FMessage("TestConstraints");
    message->setObject("Action", action, 0);
    EXPECT_TRUE(track->handleMessage(message));
    message->release();
    EXPECT_TRUE(track->isStereo());
    EXPECT_DOUBLE_EQ(event->getFadeInLength(), 80.0);
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 20.0);
    root->getActionProcessor()->undo();
    EXPECT_DOUBLE_EQ(event->getFadeOutLength(), 80.0);
    action->release();
    root->getActionProcessor()->clear();
    track->release();
}

}} // namespace
} // namespace lumetra::test
