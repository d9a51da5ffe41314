// Signature changes: setSignature and its command, and what inserting and deleting time
// does to the bars.

#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MTempoOperations.h"
#include "model/commands/MTempoCommand.h"
#include "model/tests/ProjectFixture.h"
#include "model/tests/TempoTestSupport.h"

#include <string>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Holds the signature track of the fixture's project and an MContext on that track's node, so the
// tests can edit through setSignature, through a command, or through MSignatureOperations with a
// transaction. In the numbers below a 4/4 bar is 1920 ticks, a 3/4 bar 1440 and a 2/4 bar 960.
class SignatureEditTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        // root comes from the base fixture, so its SetUp has to run before the track is fetched.
        ProjectFixture::SetUp();
        signatures = root->getSignatureTrack();
        context = new MContext(root, signatures->getNode());
    }
    void TearDown() override
    {
        // The history is emptied while the context and the project still exist. The base TearDown
        // comes last because root is still used here.
        root->getActionProcessor()->clear();
        context->release();
        ProjectFixture::TearDown();
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    // Adds the signatures after the first (4/4 at 0) through the track's accessor.
    void table(std::initializer_list<SignatureRow> rows)
    {
        // Rows have to come in ascending order: inserting through a kWrite accessor in front of an
        // existing signature moves that one to keep its bar, so the positions would not end up as
        // written.
        MSignatureTrackAccessor writer(signatures->getSignatureNode(), MAccessor::kWrite);
        for (const SignatureRow& row : rows)
            ASSERT_TRUE(writer.insert(new MTimeSignatureEvent(row.position, row.numerator, row.denominator)));
    }
    // "position n/d" of each signature, separated by spaces.
    std::string map() const
    {
        std::string text;
        // The accessor is created for this call and has to be released below. A null from next()
        // ends the walk.
        MAccessor* accessor = signatures->getNode()->createAccessor(MAccessor::kRead);
        accessor->first();
        while (auto* e = static_cast<MTimeSignatureEvent*>(accessor->next()))
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            text += (text.empty() ? "" : " ") + std::to_string(e->getPosition()) + " " +
                    std::to_string(e->getNumerator()) + "/" + std::to_string(e->getDenominator());
#pragma GCC diagnostic pop
        accessor->release();
        return text;
    }
    // Ticks are seconds at the default 120 BPM times 960.
    double seconds(double ticks) const { return root->getTempoTrack()->ticksToSeconds(ticks); }
    // from and to are ticks, but the operation takes a start and a length in seconds: 1920 to 3840
    // becomes start 2.0 and length 2.0. With check set, the call answers whether there is
    // something to shift and adds nothing to the transaction.
    bool insertTime(MEditTransaction& transaction, double from, double to, bool check, MAccessor* accessor = nullptr)
    {
        return MSignatureOperations::instance().insertTime(transaction, *context, seconds(from),
                                                           seconds(to) - seconds(from), check, false, accessor);
    }
    bool deleteTime(MEditTransaction& transaction, double from, double to, bool check, MAccessor* accessor = nullptr)
    {
        return MSignatureOperations::instance().deleteTime(transaction, *context, seconds(from),
                                                           seconds(to) - seconds(from), check, false, accessor);
    }

    MSignatureTrackEvent* signatures = nullptr;
    MContext* context = nullptr;
};

TEST_F(SignatureEditTest, SetSignatureAddsAndModifies)
{
    EXPECT_EQ(signatures->getOperations(), &MSignatureOperations::instance());
    ASSERT_TRUE(signatures->setSignature(3840, 3, 4));
    EXPECT_EQ(map(), "0 4/4 3840 3/4");
    EXPECT_STREQ(history().getUndoAction()->getDescription().text(), "Add Signature");
    ASSERT_TRUE(signatures->setSignature(3840, 6, 8));
    EXPECT_EQ(map(), "0 4/4 3840 6/8");
    EXPECT_STREQ(history().getUndoAction()->getDescription().text(), "Modify Signature");
    // Position 3841 is one tick behind an existing signature and on no bar line. It still gets an
    // event of its own: setSignature matches positions exactly and does not snap.
    ASSERT_TRUE(signatures->setSignature(3841, 2, 4));
    EXPECT_EQ(map(), "0 4/4 3840 6/8 3841 2/4");
    EXPECT_EQ(history().countUndoActions(), 3);
    ASSERT_TRUE(signatures->setSignature(3841, 2, 4));
    EXPECT_EQ(history().countUndoActions(), 3) << "the same signature: no empty undo step";
    // The two steps take back the 2/4 and then the change to 6/8, which leaves the 3/4 that the
    // first step added.
    history().undo();
    history().undo();
    EXPECT_EQ(map(), "0 4/4 3840 3/4");
}

TEST_F(SignatureEditTest, WithoutAProjectTheSignatureChangesAtOnce)
{
    // This track belongs to no project, so there is no history to go through. The lookup below
    // shows that the new signature is in effect as soon as setSignature returns.
    MSignatureTrackEvent* loose = makeSignatureTrack({{0, 4, 4}});
    ASSERT_TRUE(loose->setSignature(3840, 3, 4));
    TBarPosition position;
    ASSERT_TRUE(loose->getBarPosition(3840, position));
    EXPECT_EQ(position.numerator, 3);
    loose->release();

    // While root carries this flag the change still reaches the map, but no undo step is recorded.
    root->setFlag(MEvent::kOtherLocked, true);
    ASSERT_TRUE(signatures->setSignature(1920, 3, 4));
    root->setFlag(MEvent::kOtherLocked, false);
    EXPECT_EQ(history().countUndoActions(), 0);
    EXPECT_EQ(map(), "0 4/4 1920 3/4");
}

TEST_F(SignatureEditTest, ModifyingKeepsTheLaterBars)
{
    // The 3/4 starts at bar 2 and lasts two bars of 1440 ticks, so the 2/4 at 6720 is bar 4. Once
    // the 3/4 becomes 4/4, the same two bars take 3840 ticks and the 2/4 has to move to 7680. One
    // undo step covers both the new signature and the move.
    table({{3840, 3, 4}, {6720, 2, 4}});
    ASSERT_TRUE(signatures->setSignature(3840, 4, 4));
    EXPECT_EQ(map(), "0 4/4 3840 4/4 7680 2/4");
    TBarPosition position;
    ASSERT_TRUE(signatures->getBarPosition(7680, position));
    EXPECT_EQ(position.bar, 4) << "the 2/4 stays at bar 4 and the map was published";
    history().undo();
    EXPECT_EQ(map(), "0 4/4 3840 3/4 6720 2/4");
    history().redo();
    EXPECT_EQ(map(), "0 4/4 3840 4/4 7680 2/4");
}

TEST_F(SignatureEditTest, ExtraValuesAreKeptOnlyWhenDifferent)
{
    table({{3840, 3, 4}});
    auto* event = static_cast<MTimeSignatureEvent*>(signatures->getSignatureNode()->getEventList().lastEvent());
    // Set before the commands are built, because a new command compares the extra values it is
    // given with those of the event. The first of the four values is sub numerator 0 and the last
    // is the signature flags.
    event->setSubNumerator(0, 2);
    const MTimeSignatureCommand::Extra same{{2, 0, 0, 0}};
    auto* unchanged = new MTimeSignatureCommand(event, signatures->getNode(), 6, 8, &same);
    EXPECT_EQ(unchanged->getExtra(), nullptr);
    unchanged->release();
    const MTimeSignatureCommand::Extra other{{3, 1, 0, 5}};
    auto* command = new MTimeSignatureCommand(event, signatures->getNode(), 6, 8, &other);
    ASSERT_NE(command->getExtra(), nullptr);
    auto* copy = static_cast<MTimeSignatureCommand*>(command->clone());
    ASSERT_NE(copy->getExtra(), nullptr);
    EXPECT_NE(copy->getExtra(), command->getExtra()) << "a copy of its own";
    // The copy goes away before the command runs, and execute() still has to find the values 3 and
    // 5 in the command's own extra.
    copy->release();
    command->execute();
    EXPECT_EQ(event->getSubNumerator(0), 3);
    EXPECT_EQ(event->getSignatureFlags(), 5);
    EXPECT_EQ(event->getNumerator(), 6);
    command->undo();
    EXPECT_EQ(event->getSubNumerator(0), 2);
    EXPECT_EQ(event->getSignatureFlags(), 0);
    EXPECT_EQ(event->getNumerator(), 3);
    command->release();
}

TEST_F(SignatureEditTest, InsertTimeShiftsByWholeBars)
{
    table({{7680, 3, 4}});
    {
        // The check runs on a transaction of its own, which has to stay empty although the answer
        // is true.
        MEditTransaction check(root);
        EXPECT_TRUE(insertTime(check, 1920, 3840, true));
        EXPECT_TRUE(check.isEmpty());
    }
    MEditTransaction transaction(root);
    // The inserted time is 1920 ticks, one 4/4 bar, so the 3/4 moves from 7680 to 9600.
    ASSERT_TRUE(insertTime(transaction, 1920, 3840, false));
    ASSERT_TRUE(transaction.commit("Insert Time"));
    EXPECT_EQ(map(), "0 4/4 9600 3/4");
}

TEST_F(SignatureEditTest, OnlyTheFirstEventAndHandedInAccessors)
{
    MEditTransaction transaction(root);
    // With nothing but the signature at 0 there is nothing to shift. The real run counts that as
    // success, while the check answers false.
    EXPECT_TRUE(insertTime(transaction, 1920, 3840, false));
    EXPECT_FALSE(insertTime(transaction, 1920, 3840, true));
    EXPECT_FALSE(deleteTime(transaction, 1920, 3840, true));
    EXPECT_TRUE(deleteTime(transaction, 1920, 3840, false));
    EXPECT_TRUE(transaction.isEmpty());
    EXPECT_EQ(map(), "0 4/4") << "the first signature never moves";
    table({{7680, 3, 4}});
    MAccessor* accessor = signatures->getNode()->createAccessor(MAccessor::kRead);
    // Both calls below are handed this accessor, and a call gives up one reference to it even when
    // it refuses. The extra retain leaves one for deleteTime after insertTime has used the first,
    // so the test does not release it itself.
    accessor->retain();
    EXPECT_FALSE(insertTime(transaction, 1920, 3840, false, accessor));
    EXPECT_EQ(accessor->getRetainCount(), 1);
    EXPECT_FALSE(deleteTime(transaction, 1920, 3840, false, accessor));
    EXPECT_TRUE(transaction.isEmpty());
    // A length of zero or less is refused, even though the 3/4 at 7680 could be shifted.
    for (double length : {0.0, -1.0}) {
        EXPECT_FALSE(MSignatureOperations::instance().insertTime(transaction, *context, 1.0, length, false, false,
                                                                 nullptr));
        EXPECT_FALSE(MSignatureOperations::instance().deleteTime(transaction, *context, 1.0, length, false, false,
                                                                 nullptr));
    }
}

TEST_F(SignatureEditTest, DeleteTimeMovesLaterSignaturesByWholeBars)
{
    table({{7680, 3, 4}});
    MEditTransaction transaction(root);
    // 4/4 is in effect at both ends of the removed bar, so moving the 3/4 from 7680 to 5760 is
    // enough.
    ASSERT_TRUE(deleteTime(transaction, 1920, 3840, false));
    ASSERT_TRUE(transaction.commit("Delete Time"));
    EXPECT_EQ(map(), "0 4/4 5760 3/4") << "no new signature";
}

TEST_F(SignatureEditTest, DeleteTimeAcrossASignatureKeepsTheLaterBars)
{
    table({{3840, 3, 4}, {6720, 2, 4}});
    // The state of the node is taken after table() and before the deletion, because table() itself
    // changes the node.
    const uint32_t modifications = signatures->getSignatureNode()->getModificationCount();
    double changedStart = 0.0, changedEnd = 0.0;
    const bool pending = signatures->getNode()->getChangedRange(changedStart, changedEnd);
    TBarPosition before;
    ASSERT_TRUE(signatures->getBarPosition(6720, before));
    MEditTransaction transaction(root);
    {
        MEditTransaction check(root);
        // The range runs from bar 1 to bar 3, the second 3/4 bar, and so swallows the signature at
        // 3840. What follows it is still in 3/4, so a 3/4 is needed at 1920, and the 2/4 moves by
        // 3360 ticks from 6720 to 3360.
        EXPECT_TRUE(deleteTime(check, 1920, 5280, true));
    }
    ASSERT_TRUE(deleteTime(transaction, 1920, 5280, false));
    // Worked out on a copy: the node was never touched and its map never republished.
    EXPECT_EQ(signatures->getSignatureNode()->getModificationCount(), modifications);
    EXPECT_EQ(map(), "0 4/4 3840 3/4 6720 2/4");
    double startAfter = 0.0, endAfter = 0.0;
    EXPECT_EQ(signatures->getNode()->getChangedRange(startAfter, endAfter), pending);
    EXPECT_EQ(startAfter, changedStart);
    EXPECT_EQ(endAfter, changedEnd) << "no change was noted on the node";
    const CmDLinkedList& commands = transaction.getMacro()->getCommands();
    // The 3/4 at 3840 is removed, the 2/4 is moved and a 3/4 is inserted at 1920, in this order.
    // The count is asserted first because the lines below index into the list.
    ASSERT_EQ(commands.getCount(), 3);
    EXPECT_TRUE(commands.at(0)->isA("MRemoveCommand"));
    EXPECT_TRUE(commands.at(1)->isA("MMoveInsideCommand"));
    EXPECT_TRUE(commands.at(2)->isA("MInsertCommand"));
    ASSERT_TRUE(transaction.commit("Delete Time"));
    EXPECT_EQ(map(), "0 4/4 1920 3/4 3360 2/4");
    // One undo step has to take back all three commands.
    history().undo();
    EXPECT_EQ(map(), "0 4/4 3840 3/4 6720 2/4");
}

}} // namespace
} // namespace lumetra::test
