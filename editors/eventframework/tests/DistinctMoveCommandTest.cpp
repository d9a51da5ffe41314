// The distinct move: moved events take their new starts and keys, the events they land on
// leave the node, undo and redo swap back and forth, and the removed events are released
// exactly once, by a done command only.

#include <string>
#include <utility>
#include <vector>

#include "editors/eventframework/MDistinctMoveCommand.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/GActionProcessor.h"
#include "model/MListNode.h"
#include "model/tests/ProjectFixture.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::SpyEvent;
using test::SpyLog;

// A note-like event: its key is its vertical value.
class KeyEvent : public SpyEvent {
public:
    KeyEvent(SpyLog& log, double start, int32_t key) : SpyEvent(log, start, 1.0), key_(key) {}
    int32_t getVertical() const override { return key_; }
    void setVertical(int32_t key) override
    {
        key_ = key;
        ++keyWrites;
    }
    int32_t keyWrites = 0;

private:
    int32_t key_;
};

// Counts the accessors it gives; with `refuse` it gives none.
class CountingNode : public MListNode {
public:
    using MListNode::MListNode;
    MAccessor* createAccessor(int32_t mode) override
    {
        if (refuse)
            return nullptr;
        ++opened;
        return MListNode::createAccessor(mode);
    }
    bool refuse = false;
    int32_t opened = 0;
};

class DistinctMoveCommandTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        node = new CountingNode("notes");
        for (int i = 0; i < 4; ++i) {
            auto* event = new KeyEvent(logs[i], double(i + 1), 60 + i); // 1 s, 2 s, 3 s, 4 s
            node->addEvent(event);
            events.push_back(event);
        }
    }
    void TearDown() override
    {
        node->release();
        ProjectFixture::TearDown();
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    // (start, key) of the node's events in the node's order.
    std::vector<std::pair<double, int32_t>> contents() const
    {
        std::vector<std::pair<double, int32_t>> all;
        for (int32_t i = 0; i < node->getEventCount(); ++i)
            if (MEvent* event = node->getEvent(i))
                all.emplace_back(event->getStart(), event->getVertical());
        return all;
    }
    // Moves the first event onto the third (key 62 taken out), the second to 5 s keeping
    // its key, and the fourth before everything.
    MDistinctMoveCommand* makeMove()
    {
        auto* command = new MDistinctMoveCommand(node);
        command->addRemovedEvent(events[2]);
        command->addMove(events[0], 3.0, 62);
        command->addMove(events[1], 5.0, -1);
        command->addMove(events[3], 0.5, 70);
        return command;
    }

    CountingNode* node = nullptr;
    SpyLog logs[4];
    std::vector<KeyEvent*> events;
    using Contents = std::vector<std::pair<double, int32_t>>;
};

TEST_F(DistinctMoveCommandTest, ExecuteUndoAndRedoSwapStartsAndKeysAndTheRemovedEvents)
{
    const Contents before{{1.0, 60}, {2.0, 61}, {3.0, 62}, {4.0, 63}};
    const Contents moved{{0.5, 70}, {3.0, 62}, {5.0, 61}};
    MDistinctMoveCommand* command = makeMove();
    EXPECT_TRUE(command->perform("Move Events", root));
    EXPECT_EQ(command->getState(), MCommand::kDone);
    EXPECT_EQ(contents(), moved) << "in start order: every record left before any moved";
    EXPECT_EQ(events[2]->getParentNode(), nullptr);
    ASSERT_EQ(history().countUndoActions(), 1);

    history().undo();
    EXPECT_EQ(command->getState(), MCommand::kUndone);
    EXPECT_EQ(contents(), before);
    history().redo();
    EXPECT_EQ(contents(), moved) << "again exactly as after the first execute";
    history().undo();
    EXPECT_EQ(contents(), before);

    EXPECT_EQ(events[1]->keyWrites, 0) << "key -1 is never touched";
    EXPECT_EQ(command->getRecords()[1].key, -1);
    EXPECT_EQ(command->getRecords()[0].key, 62) << "the record holds the key to give next";
    EXPECT_DOUBLE_EQ(command->getRecords()[0].start, 3.0);

    CmLinkedList nodes, touched;
    command->collectObjects(&nodes, &touched);
    EXPECT_EQ(nodes.getCount(), 1);
    std::vector<CmObject*> order;
    for (int32_t i = 0; i < touched.getCount(); ++i)
        order.push_back(touched.at(i));
    EXPECT_EQ(order, (std::vector<CmObject*>{events[2], events[0], events[1], events[3]}))
        << "the removed events first, then the moved ones";
    command->release();
}

TEST_F(DistinctMoveCommandTest, ADoneCommandReleasesItsRemovedEventsOnceAnUndoneOneLeavesThemToTheNode)
{
    struct Case {
        const char* name;
        int undos; // after the execute
        bool owns;
        bool released;
    };
    for (const Case c : {Case{"done", 0, true, true}, Case{"undone", 1, true, false},
                         Case{"redone", 2, true, true}, Case{"done without the owning bit", 0, false, false}}) {
        SCOPED_TRACE(c.name);
        SpyLog log;
        auto* victim = new KeyEvent(log, 3.0, 50);
        node->addEvent(victim);
        auto* command = new MDistinctMoveCommand(node);
        command->setFlag(MCommand::kOwns, c.owns);
        command->addRemovedEvent(victim);
        command->addMove(events[0], 3.0, 50);
        command->executeNow();
        for (int i = 0; i < c.undos; ++i) {
            if (i % 2 == 0) {
                command->undoIfDone();
            } else {
                command->redo();
                command->setState(MCommand::kDone);
            }
        }
        auto* copy = command->clone();
        copy->release(); // a copy gives back only its own references
        command->release();
        EXPECT_EQ(log.destroyed, c.released);
        if (!log.destroyed) {
            // Still alive: in the node (undone) or left out on purpose (no owning bit).
            if (victim->getParentNode() == node)
                node->removeEvent(victim);
            victim->release();
            EXPECT_TRUE(log.destroyed);
        }
        // Put the first event back for the next case.
        node->removeEvent(events[0]);
        events[0]->setStart(1.0);
        events[0]->setVertical(60);
        node->addEvent(events[0]);
    }
}

TEST_F(DistinctMoveCommandTest, WithoutAWriteAccessorNothingMovesAndTheCommandIsNotDone)
{
    node->refuse = true;
    MDistinctMoveCommand* command = makeMove();
    command->perform("Move Events", root);
    EXPECT_EQ(history().countUndoActions(), 0) << "no undo entry";
    EXPECT_NE(command->getState(), MCommand::kDone);
    EXPECT_FALSE(command->hasFlag(MCommand::kChanged));
    EXPECT_EQ(contents(), (Contents{{1.0, 60}, {2.0, 61}, {3.0, 62}, {4.0, 63}}));
    command->release();
    EXPECT_FALSE(logs[2].destroyed) << "the event that never left the node is not released";
    EXPECT_EQ(events[2]->getParentNode(), node);

    // An empty command opens one accessor, releases it, and changes nothing.
    node->refuse = false;
    auto* empty = new MDistinctMoveCommand(node);
    empty->executeNow();
    EXPECT_EQ(node->opened, 1);
    EXPECT_EQ(contents(), (Contents{{1.0, 60}, {2.0, 61}, {3.0, 62}, {4.0, 63}}));
    empty->release();

    // Made by class name: no target, nothing to move, nothing done.
    CmObject* made = FClassRegistry::getRegistry().createObject("MDistinctMoveCommand");
    ASSERT_NE(dynamic_cast<MDistinctMoveCommand*>(made), nullptr);
    static_cast<MCommand*>(made)->executeNow();
    EXPECT_NE(static_cast<MCommand*>(made)->getState(), MCommand::kDone);
    made->release();
}

}} // namespace
} // namespace lumetra
