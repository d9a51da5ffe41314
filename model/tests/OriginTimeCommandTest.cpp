// The origin time command: the exchange on execute, undo and redo through the project's
// history, alone and gathered in a macro, negative times included.
#include "model/commands/MOriginTimeCommand.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GActionProcessor.h"
#include "model/PMediaDescriptor.h"
#include "model/tests/ProjectFixture.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class OriginTimeCommandTest : public test::ProjectFixture {
protected:
    GActionProcessor& history() { return *root->getActionProcessor(); }
    static FReleasedPtr<PMediaDescriptor> itemAt(double origin)
    {
        FReleasedPtr<PMediaDescriptor> item(new PMediaDescriptor);
        item->setOriginTime(origin);
        // Setting the time above may have left change flags behind. Clearing them means that the
        // flag found later comes from the command.
        item->clearChangeFlags(~0u);
        return item;
    }
};

class Counter : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++calls; }
    int calls = 0;
};

// The command holds a single time and exchanges it with the item's on every execute, undo and
// redo. The times are moved, never computed from a difference, so exact comparison is right even
// for a pair such as 7.0 and -7.000000001.
TEST_F(OriginTimeCommandTest, UndoAndRedoSwapTheExactTimes)
{
    struct Case {
        double before;
        double after;
    };
    for (const Case c : {Case{0.0, 12.5}, Case{-3.25, 1.0e-9}, Case{7.0, -7.000000001}, Case{-1.0e6, -2.5e-3}}) {
        SCOPED_TRACE(c.before);
        FReleasedPtr<PMediaDescriptor> item = itemAt(c.before);
        Counter counter;
        item->addDependent(&counter);
        auto* command = new MOriginTimeCommand(item.get(), c.after);
        ASSERT_TRUE(command->perform("Set Origin Time", root));
        EXPECT_EQ(item->getOriginTime(), c.after);
        // For the first case the item now has 12.5 and the command 0.0; an undo is the same
        // exchange once more.
        EXPECT_EQ(command->getTime(), c.before) << "holds the previous time once done";
        EXPECT_EQ(item->getChangeFlags() & 0x100u, 0x100u) << "the origin change flag";
        FDependencies::getTable().flushDeferred(nullptr);
        EXPECT_EQ(counter.calls, 1);

        history().undo();
        EXPECT_EQ(item->getOriginTime(), c.before);
        EXPECT_EQ(command->getTime(), c.after);
        history().redo();
        EXPECT_EQ(item->getOriginTime(), c.after);
        history().undo();
        EXPECT_EQ(item->getOriginTime(), c.before);
        FDependencies::getTable().flushDeferred(nullptr);
        // Undo, redo and undo all ran before this flush, so their announcements may arrive
        // together. One further call is all that can be asked for.
        EXPECT_GE(counter.calls, 2) << "the exchanges announce themselves";
        item->removeDependent(&counter);
        command->release();
        // The history is emptied in each round, so an undo in the next one meets only that round's
        // command.
        history().clear();
    }
}

// The three commands enter the history as one step: a single undo gives each item its own old
// time, and a single redo sets all the new ones.
TEST_F(OriginTimeCommandTest, AMacroUndoesEveryItem)
{
    FReleasedPtr<PMediaDescriptor> items[] = {itemAt(1.0), itemAt(-2.0), itemAt(0.0)};
    const double updated[] = {-10.0, 20.0, 0.5};
    auto* macro = new MMacroCommand;
    for (int i = 0; i < 3; ++i)
        macro->addCommand(new MOriginTimeCommand(items[i].get(), updated[i]));
    ASSERT_TRUE(macro->perform("Update Origin", root));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i]->getOriginTime(), updated[i]);
    history().undo();
    EXPECT_EQ(items[0]->getOriginTime(), 1.0);
    EXPECT_EQ(items[1]->getOriginTime(), -2.0);
    EXPECT_EQ(items[2]->getOriginTime(), 0.0);
    history().redo();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(items[i]->getOriginTime(), updated[i]);
    macro->release();
    history().clear();
}

TEST_F(OriginTimeCommandTest, NamesItsItemClonesAndIsMadeByName)
{
    FReleasedPtr<PMediaDescriptor> item = itemAt(4.0);
    FReleasedPtr<MOriginTimeCommand> command(new MOriginTimeCommand(item.get(), 9.0));
    CmLinkedList nodes;
    command->collectObjects(&nodes, nullptr);
    ASSERT_EQ(nodes.getCount(), 1);
    EXPECT_EQ(nodes.at(0), item.get());
    // Either list may be null; the command then has nowhere to report its item and simply returns.
    command->collectObjects(nullptr, nullptr);

    // The exchange leaves 9.0 in the item and 4.0 in the command. The clone below must carry over
    // that 4.0, not the 9.0 it was built with.
    command->executeNow();
    FReleasedPtr<MOriginTimeCommand> copy(static_cast<MOriginTimeCommand*>(command->clone()));
    EXPECT_EQ(copy->getItem(), item.get());
    EXPECT_EQ(copy->getTime(), 4.0);
    EXPECT_EQ(copy->getFlags(), command->getFlags());
    EXPECT_EQ(copy->getState(), command->getState());

    // A command made by class name has no item yet. Executing it must be harmless and must not
    // claim a change.
    FReleasedPtr<CmObject> made(FClassRegistry::getRegistry().createObject("MOriginTimeCommand"));
    auto* empty = dynamic_cast<MOriginTimeCommand*>(made.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getItem(), nullptr);
    empty->execute();
    EXPECT_FALSE(empty->hasFlag(MCommand::kChanged)) << "no item, no change";
}

}} // namespace
} // namespace lumetra
