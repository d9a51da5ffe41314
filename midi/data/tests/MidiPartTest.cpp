// MIDI parts: copies with content of their own or shared, gluing that leaves both parts
// alone, splitting, chasing and the user count as the MIDI setup and the part ask.
#include "midi/data/MMidiPartEvent.h"

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "model/MEventOperations.h"

#include "midi/setup/PMidiSetup.h"

#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Each test gets a song root over one track node, content, and adds its parts there through
// part(). The track is owned by the root, and the parts by the track, so tests release just the
// copies and split or glued results they are handed. The shared MIDI setup is put back afterwards.
class MidiPartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::registerTestEvents();
        content = new MListNode("Track");
        root = new MRoot(nullptr, "Song");
        root->setNode(content);
        content->setRoot(root);
        // The root holds the node from setNode on, so content stays usable as a borrowed pointer.
        content->release();
    }
    void TearDown() override
    {
        // The back pointer is cleared while the root still keeps content alive; after
        // root->release() the node may be gone.
        content->setRoot(nullptr);
        root->release();
        PMidiSetup::resetForTesting();
    }
    // Makes a part event over a plain MPartNode, with a test event of length 1.0 at each given
    // time. The result belongs to content and must not be released by the caller.
    MMidiPartEvent* part(const char* name, double start, double length, std::initializer_list<double> notes)
    {
        auto* event = new MMidiPartEvent;
        auto* node = new MPartNode(name);
        event->setNode(node);
        // The part event holds the node now, so node can still be filled below.
        node->release();
        event->setStart(start);
        event->setLength(length);
        for (double at : notes)
            node->addEvent(new test::TestEvent(at, 1.0));
        content->addEvent(event);
        return event;
    }

    MListNode* content = nullptr;
    MRoot* root = nullptr;
};

TEST_F(MidiPartTest, CopyHasContentOfItsOwn)
{
    MMidiPartEvent* original = part("Riff", 0.0, 4.0, {0.0, 1.0});
    MEvent* copy = original->copy(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getNode(), original->getNode());
    EXPECT_EQ(copy->getNode()->getEventCount(), 2);
    // The copy registers with its own node, so the original's node still has its one user.
    EXPECT_EQ(original->getNode()->getUserEvents().size(), 1u);
    copy->release();
}

TEST_F(MidiPartTest, GlueLeavesBothPartsAsTheyWere)
{
    // The event at 3.5 would last until 4.5, past the first part's end at 4.0. In the glued part
    // it is cut to 4.0 - 3.5 = 0.5, while the original keeps 1.0.
    MMidiPartEvent* first = part("A", 0.0, 4.0, {1.0, 3.5});
    MMidiPartEvent* second = part("B", 6.0, 2.0, {0.5});
    MContext frame(root);
    MEvent* glued = first->glue(frame, second);
    ASSERT_NE(glued, nullptr);
    EXPECT_EQ(std::string(glued->getClassName()), "MMidiPartEvent");
    EXPECT_EQ(glued->getNode()->getEventCount(), 3);
    EXPECT_DOUBLE_EQ(glued->getNode()->getEvent(1)->getLength(), 0.5) << "cut at the first end";
    EXPECT_DOUBLE_EQ(first->getNode()->getEvent(1)->getLength(), 1.0);
    EXPECT_EQ(second->getNode()->getEventCount(), 1);
    glued->release();
}

TEST_F(MidiPartTest, CycleWrapChaseFollowsTheSetup)
{
    MMidiPartEvent* riff = part("Riff", 0.0, 4.0, {});
    PMidiSetup& setup = PMidiSetup::get();
    setup.setState(PMidiSetup::kChaseInCycle, false);
    EXPECT_FALSE(riff->chasesAtCycleWrap());
    setup.setState(PMidiSetup::kChaseInCycle, true);
    EXPECT_TRUE(riff->chasesAtCycleWrap());
    setup.setState(PMidiSetup::kChaseInCycle, false);
    // The chase bit is cleared first and two other bits are set together, so a test for any set
    // bit would fail here.
    setup.setState(PMidiSetup::kSplitEvents | PMidiSetup::kThruActive, true);
    EXPECT_FALSE(riff->chasesAtCycleWrap()) << "only its own bit counts";
}

TEST_F(MidiPartTest, CopyModesGiveEmptySharedOrOwnContent)
{
    // This constructor makes its own MMidiPart as content, with the given name and time domain,
    // and registers the event as its user.
    auto* riff = new MMidiPartEvent("Riff", TTimeDomain(kDomainSamples, 48000.0));
    riff->setStart(1.0);
    riff->setLength(2.0);
    riff->setOffset(3.0);
    riff->setZOrder(2);
    riff->setTranspose(7);
    riff->setFlags(MEvent::kSelected | MEvent::kMuted);
    riff->getNode()->addEvent(new MMidiNote(60, 100));
    EXPECT_STREQ(riff->getNode()->getClassName(), "MMidiPart");
    ASSERT_EQ(riff->getNode()->getUserEvents().size(), 1u);
    EXPECT_EQ(riff->getNode()->getUserEvents()[0], riff);

    // Mode 1 gives a new node with the name and the domain but no events.
    auto* empty = static_cast<MMidiPartEvent*>(riff->copy(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->getNode()->getName().text(), "Riff");
    EXPECT_EQ(empty->getNode()->getEventCount(), 0);
    EXPECT_TRUE(empty->getNode()->getDomain().isSameDomain(TTimeDomain(kDomainSamples, 48000.0)));

    // Mode 2 keeps the same node, so the note added through shared raises the original's count to
    // 2.
    auto* shared = static_cast<MMidiPartEvent*>(riff->copy(2));
    EXPECT_EQ(shared->getNode(), riff->getNode());
    shared->getNode()->addEvent(new MMidiNote(62, 100));
    EXPECT_EQ(riff->getNode()->getEventCount(), 2) << "an edit in one shows in the other";

    // Mode 0 is taken after that edit, so the separate node starts with both notes.
    auto* own = static_cast<MMidiPartEvent*>(riff->copy(0));
    EXPECT_NE(own->getNode(), riff->getNode());
    EXPECT_EQ(own->getNode()->getEventCount(), 2);
    for (MMidiPartEvent* copy : {empty, shared, own}) {
        EXPECT_EQ(copy->getStart(), 1.0);
        EXPECT_EQ(copy->getLength(), 2.0);
        EXPECT_EQ(copy->getOffset(), 3.0);
        EXPECT_EQ(copy->getZOrder(), 2);
        EXPECT_EQ(copy->getTranspose(), 7);
        // The original has both flags set; a copy takes kMuted and drops kSelected.
        EXPECT_EQ(copy->getFlags(), MEvent::kMuted) << "the selection stays with the original";
        copy->release();
    }
    // A mode outside 0 to 2 yields no copy.
    EXPECT_EQ(riff->copy(3), nullptr);
    MMidiPartEvent fresh;
    EXPECT_EQ(fresh.getZOrder(), -1);
    EXPECT_EQ(fresh.getTranspose(), 0);
    EXPECT_EQ(fresh.getOffset(), 0.0);
    EXPECT_FALSE(fresh.handleMessage(nullptr)) << "no content to hand it to";
    riff->release();
}

TEST_F(MidiPartTest, SplitCutsEventsOnlyWhenTheSetupSaysSo)
{
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut);
        // The state is read when split runs, so it has to be set before the call.
        PMidiSetup::get().setState(PMidiSetup::kSplitEvents, cut);
        MMidiPartEvent* riff = part("Riff", 0.0, 4.0, {1.0});
        MContext frame(root);
        MEvent* left = nullptr;
        MEvent* right = nullptr;
        // The event covers 1.0 to 2.0 and the split falls at 1.5. With cutting, each side gets an
        // event and the left one is 0.5 long; without it, the whole event stays left and the right
        // part is empty.
        ASSERT_TRUE(riff->split(frame, 1.5, left, right));
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_STREQ(left->getClassName(), "MMidiPartEvent");
        EXPECT_EQ(left->getNode()->getEventCount(), 1);
        EXPECT_EQ(right->getNode()->getEventCount(), cut ? 1 : 0);
        EXPECT_DOUBLE_EQ(left->getNode()->getEvent(0)->getLength(), cut ? 0.5 : 1.0);
        // Both halves come back with a reference for the caller.
        left->release();
        right->release();
    }
}

TEST_F(MidiPartTest, OperationsTakeMidiEvents)
{
    MMidiPartEvent riff;
    MEventOperations* operations = riff.getOperations();
    ASSERT_NE(operations, nullptr);
    EXPECT_EQ(MMidiPartEvent().getOperations(), operations) << "one object for the program";
    MMidiNote note(60, 1);
    MMidiSysex sysex;
    // An ordinary event with a length but no MIDI kind, which the operations must turn down.
    test::TestEvent other(0.0, 1.0);
    EXPECT_TRUE(operations->accepts(&note));
    EXPECT_TRUE(operations->accepts(&sysex));
    EXPECT_FALSE(operations->accepts(&other));
    EXPECT_FALSE(operations->accepts(nullptr));
}

TEST_F(MidiPartTest, UsersAreCountedWithoutAskingTheEvents)
{
    auto* content = new MMidiPart("Lane");
    content->addEvent(new MMidiController(7, 1));
    auto* outer = new MMidiPart("Outer");
    // A null user stands for one use without a node behind it.
    content->addUser(nullptr);
    EXPECT_EQ(content->getUserCount(), 1);
    outer->addUser(nullptr);
    outer->addUser(nullptr);
    // A node as user counts for as many users as it has itself: 1 + 2 = 3.
    content->addUser(outer);
    EXPECT_EQ(content->getUserCount(), 3);
    // Removal mirrors this and takes away outer's two users, leaving the one that the null removal
    // then drops.
    content->removeUser(outer);
    content->removeUser(nullptr);
    EXPECT_EQ(content->getUserCount(), 0);
    outer->release();
    content->release();
}

}} // namespace
} // namespace lumetra
