// The command protocol, macros (rollback, dropping, uniting, descriptions, extraction,
// condensing) and the insert and remove commands, single and batched, with their ownership
// of events.
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/tests/ProjectFixture.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::namedEvent;
using test::TestEvent;
using test::SpyEvent;
using test::SpyLog;

// A command that writes what is done to it into a shared log.
class LogCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(LogCommand, MCommand)
public:
    // Node and event are optional and are kept as plain pointers without a reference; they serve
    // only as answers for collectObjects.
    LogCommand(std::vector<std::string>& log, std::string name, MDataNode* node = nullptr, MEvent* event = nullptr)
        : log_(&log), name_(std::move(name)), node_(node), event_(event)
    {
    }
    // Logs the moment of destruction, which lets a test see when a macro drops a member. The log
    // therefore has to outlive the command.
    ~LogCommand() override { log_->push_back("~" + name_); }
    CmObject* clone() const override { return nullptr; }
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override
    {
        // Either list may be null when the caller wants just the other kind.
        if (nodes && node_)
            nodes->addLast(node_);
        if (events && event_)
            events->addLast(event_);
    }
    // The entry is written before the outcome is decided, so a failing or idle command shows up as
    // run too. A run that is neither leaves the flags alone and counts as a change.
    void execute() override
    {
        log_->push_back("x" + name_);
        if (fails) {
            setFlag(kChanged, false);
            setFlag(kFailed, true);
        } else if (!changes) {
            setFlag(kChanged, false);
        }
    }
    void undo() override { log_->push_back("u" + name_); }
    // Answers from the receiver's own setting and ignores the argument, so a test can tell which
    // of two commands was asked.
    bool unite(MCommand*) override { return unites; }

    bool fails = false;
    bool changes = true;
    bool unites = false;

    static void registerClass()
    {
        // SetUp runs for each test in the same process, so the class is registered only when it
        // has no record yet.
        if (!typeNames.record)
            lumetra::registerClass<LogCommand>(MCommand::classRecord(), nullptr);
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
    MDataNode* node_;
    MEvent* event_;
};

// Behaves like its base but has a class record of its own, which is what the uniting tests need to
// tell an exact class from a subclass.
class OtherLogCommand : public LogCommand {
    LUMETRA_DECLARE_CLASS(OtherLogCommand, LogCommand)
public:
    using LogCommand::LogCommand;
    // Needs the base's record, so LogCommand must be registered first, as SetUp does.
    static void registerClass()
    {
        if (!typeNames.record)
            lumetra::registerClass<OtherLogCommand>(LogCommand::classRecord(), nullptr);
    }
};

class CommandTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        // The base builds the project that addTrack works on, so it comes first.
        ProjectFixture::SetUp();
        LogCommand::registerClass();
        OtherLogCommand::registerClass();
        track = addTrack("Audio 1");
        node = static_cast<MListNode*>(track->getNode());
    }
    GActionProcessor& history() { return *root->getActionProcessor(); }
    // The node's events in list order.
    std::vector<MEvent*> order() const
    {
        std::vector<MEvent*> events;
        for (MEvent* e = node->getEventList().firstEvent(); e; e = e->nextEvent())
            events.push_back(e);
        return events;
    }
    // The new command carries one reference. It passes to a macro that accepts the command;
    // otherwise the test releases it.
    LogCommand* logCommand(const char* name, MDataNode* n = nullptr, MEvent* e = nullptr)
    {
        return new LogCommand(log, name, n, e);
    }

    std::vector<std::string> log;
    MTrackEvent* track = nullptr;
    MListNode* node = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(CommandTest, MacroRollsBackTheMembersBeforeTheOneThatFails)
{
    struct Case {
        // Counted from 1, and also the number of members added, so the failing one is always the
        // last.
        int failing;
        Log expected;
    };
    // With the third failing, A, B and C run, then B and A are undone in reverse. C gets no undo
    // since its own run failed, and the three are destroyed in the order they were added.
    const Case cases[] = {
        {2, {"xA", "xB", "uA", "~A", "~B"}},
        {3, {"xA", "xB", "xC", "uB", "uA", "~A", "~B", "~C"}},
    };
    for (const Case& c : cases) {
        log.clear();
        auto* macro = new MMacroCommand;
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < c.failing; ++i) {
            LogCommand* member = logCommand(names[i]);
            member->fails = i + 1 == c.failing;
            macro->addCommand(member);
        }
        EXPECT_FALSE(macro->perform("Edit", root)) << c.failing;
        EXPECT_EQ(log, c.expected) << c.failing;
        // The members were already released inside perform, as the "~" entries show, so the
        // macro's own release adds nothing to the log.
        EXPECT_TRUE(macro->isEmpty());
        EXPECT_TRUE(macro->hasFlag(MCommand::kFailed));
        EXPECT_FALSE(macro->hasFlag(MCommand::kChanged));
        EXPECT_EQ(history().countUndoActions(), 0);
        macro->release();
    }
}

TEST_F(CommandTest, MembersThatChangeNothingAreDroppedAndAnEmptyMacroIsNotKept)
{
    auto* macro = new MMacroCommand;
    LogCommand* idle = logCommand("idle");
    idle->changes = false;
    macro->addCommand(idle);
    macro->addCommand(logCommand("busy"));
    EXPECT_TRUE(macro->perform("Edit", root));
    // The idle member is destroyed before the next one runs, so dropping happens during the run
    // and not after it.
    EXPECT_EQ(log, (Log{"xidle", "~idle", "xbusy"}));
    EXPECT_EQ(macro->getCommandCount(), 1);
    EXPECT_EQ(history().countUndoActions(), 1);
    // Undo reaches only the member that was kept; an entry for the idle one would mean that it had
    // survived.
    history().undo();
    EXPECT_EQ(log.back(), "ubusy");
    EXPECT_EQ(macro->getState(), MCommand::kUndone);
    macro->release();

    // All idle: the macro ends empty and stays out of the history.
    auto* nothing = new MMacroCommand;
    for (const char* name : {"a", "b"}) {
        LogCommand* member = logCommand(name);
        member->changes = false;
        nothing->addCommand(member);
    }
    // Clears what the first macro left in the history, so that the count below speaks for this
    // macro alone.
    history().clear();
    nothing->perform("Edit", root);
    EXPECT_TRUE(nothing->isEmpty());
    EXPECT_FALSE(nothing->hasFlag(MCommand::kChanged));
    EXPECT_EQ(history().countUndoActions(), 0);
    // An empty macro is not performed at all.
    log.clear();
    EXPECT_FALSE(nothing->perform("Edit", root));
    EXPECT_EQ(history().countUndoActions(), 0);
    nothing->release();
}

TEST_F(CommandTest, AddExecutedKeepsOnlyChangesAndOnlyWhileDone)
{
    auto* macro = new MMacroCommand;
    LogCommand* early = logCommand("early");
    EXPECT_FALSE(macro->addExecuted(early)) << "a new macro does not execute";
    // A refused command stays with the caller and has to be released here; the accepted ones below
    // belong to the macro.
    early->release();
    macro->addCommand(logCommand("first"));
    macro->perform("Edit", root);
    LogCommand* idle = logCommand("idle");
    idle->changes = false;
    // True means accepted and executed, not kept: the command ran, changed nothing and was
    // released, which the log shows as "xidle", "~idle".
    EXPECT_TRUE(macro->addExecuted(idle));
    EXPECT_TRUE(macro->addExecuted(logCommand("late")));
    EXPECT_EQ(macro->getCommandCount(), 2);
    history().undo();
    // The late command is undone before the first one, so commands added after perform take part
    // in the same reverse order.
    EXPECT_EQ(log, (Log{"~early", "xfirst", "xidle", "~idle", "xlate", "ulate", "ufirst"}));
    macro->release();
}

TEST_F(CommandTest, MacroFromAnActionTakesOverItsDoneCommand)
{
    GAction* action = new GAction("Edit", "Command");
    LogCommand* command = logCommand("c");
    // Records the command as done without running it, which is why no "xc" appears in the log at
    // the end.
    command->registerPerformedWithAction(action, "Edit", root, false);
    EXPECT_EQ(command->getState(), MCommand::kDone);
    // The macro takes the command's place in the action and makes it its first member, and so
    // starts out as done. That state is what lets addExecuted work without a perform.
    auto* macro = new MMacroCommand(action);
    EXPECT_EQ(action->getAttribute("Command"), macro);
    EXPECT_EQ(macro->getRetainCount(), 1) << "the action owns the macro";
    EXPECT_EQ(macro->getState(), MCommand::kDone);
    EXPECT_TRUE(macro->addExecuted(logCommand("d")));
    // Gives up the test's reference only; the macro holds its own, so the command can still be
    // undone below.
    command->release();
    history().undo();
    EXPECT_EQ(log, (Log{"xd", "ud", "uc"}));
    action->release();

    // A command that is not done leaves the action alone.
    GAction* fresh = new GAction("Edit", "Command");
    LogCommand* pending = logCommand("p");
    // Attaching does not execute, so the command is still new and the macro has nothing done to
    // take over.
    pending->attachToAction(fresh, "Edit", nullptr);
    auto* empty = new MMacroCommand(fresh);
    EXPECT_EQ(fresh->getAttribute("Command"), pending);
    EXPECT_TRUE(empty->isEmpty());
    // This macro never became the action's command, so the test releases it, unlike the one above.
    empty->release();
    pending->release();
    fresh->release();
}

TEST_F(CommandTest, UnitingNeedsExactlyTheSameClasses)
{
    // Macros of the same size: every pair must be of one class and unite.
    struct Case {
        bool secondIsSubclass;
        bool unites;
        bool expected;
    };
    // The rows vary one condition each: same class and willing, a subclass in the second place,
    // and same class but unwilling.
    const Case cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        auto* a = new MMacroCommand;
        auto* b = new MMacroCommand;
        for (MMacroCommand* macro : {a, b}) {
            LogCommand* first = logCommand("1");
            first->unites = c.unites;
            macro->addCommand(first);
        }
        LogCommand* second = logCommand("2");
        second->unites = c.unites;
        a->addCommand(second);
        // The members of b's second place keep unites at false, yet the first row still expects
        // success: the members of the macro that was called are the ones asked.
        b->addCommand(c.secondIsSubclass ? new OtherLogCommand(log, "2'") : logCommand("2"));
        EXPECT_EQ(a->unite(b), c.expected);
        // Makes it two members against three, which must fail whatever the members would answer.
        b->addCommand(logCommand("3"));
        EXPECT_FALSE(a->unite(b)) << "sizes differ";
        a->release();
        b->release();
    }

    // Through the protocol: the previous command must be of this command's very class.
    LogCommand* previous = logCommand("prev");
    // Only the previous command is willing while the next one keeps the default of false, so an
    // answer of 1 shows that the previous command was asked to take in the next.
    previous->unites = true;
    GAction* before = new GAction("Edit", "Command");
    previous->attachToAction(before, "Edit", nullptr);
    for (bool subclass : {false, true}) {
        LogCommand* next = subclass ? new OtherLogCommand(log, "next") : logCommand("next");
        auto* message = new FMessage("UniteActions");
        message->setObject("PrevAction", before, 0);
        // The subclass would inherit a willing unite, but the class comparison comes out unequal
        // and the answer is 0.
        EXPECT_EQ(next->answerMessage(message), subclass ? 0 : 1);
        message->release();
        next->release();
    }
    before->release();
    previous->release();
}

TEST_F(CommandTest, DescriptionAnswersOneOrMinusOne)
{
    MPartEvent* part = addPart(track, "Verse", 0.0, 4.0);
    LogCommand* command = logCommand("c", node, part);
    auto* message = new FMessage("Get Action Description");
    // The message carries no text object to write into, which counts as a failure rather than as
    // an empty description.
    EXPECT_EQ(command->answerMessage(message), -1) << "no String";
    auto* text = new CmString;
    message->setObject("String", text, 0);
    EXPECT_EQ(command->answerMessage(message), 1);
    // Nodes come first and " - " closes them; the events follow and end with a blank.
    EXPECT_STREQ(text->text(), "Tr: Audio 1 - Pt: Verse ");
    LogCommand* blank = logCommand("blank");
    // The text still holds the earlier description here, so the answer depends on what this
    // command adds and not on the text being empty.
    EXPECT_EQ(blank->answerMessage(message), -1) << "nothing to describe";
    // The action asks its target the same way.
    GAction* action = new GAction("Edit", "Command");
    command->attachToAction(action, "Edit", root);
    CmString described;
    EXPECT_TRUE(action->getTargetDescription(&described));
    EXPECT_STREQ(described.text(), "Tr: Audio 1 - Pt: Verse ");
    action->release();
    text->release();
    message->release();
    blank->release();
    command->release();
}

TEST_F(CommandTest, DescriptionsNameTracksPartsAndEvents)
{
    MPartEvent* verse = addPart(track, "Verse", 0.0, 4.0);
    MPartEvent* chorus = addPart(track, "Chorus", 4.0, 4.0);
    MTrackList* folderList = nullptr;
    addFolder("Drums", folderList);
    MTrackEvent* kick = addTrack("Kick", folderList);
    TestEvent* note = namedEvent("C3");
    verse->getNode()->addEvent(note);
    // No event shows this node, so it can only be described by its own name, without a "Tr:" or
    // "Pt:" prefix.
    auto* loose = new MListNode("Loose");

    struct Case {
        std::vector<MDataNode*> nodes;
        std::vector<MEvent*> events;
        const char* expected;
    };
    // The separator depends on the position in the list: ", " after an entry that is not the last,
    // " - " after the last node and a blank after the last event. For {node, tracks} the track is
    // not last and gets ", ", then the skipped list adds nothing, leaving "Tr: Audio 1, ".
    const Case cases[] = {
        {{node}, {verse, chorus}, "Tr: Audio 1 - Pt: Verse, Pt: Chorus "},
        // The project's own list is skipped without a separator.
        {{tracks, node}, {}, "Tr: Audio 1 - "},
        {{node, tracks}, {}, "Tr: Audio 1, "},
        // A track in a folder is named by the folder's list.
        {{kick->getNode()}, {kick}, "Tr: Drums - Tr: Kick "},
        {{verse->getNode()}, {note}, "Pt: Verse - Ev: C3 "},
        {{note->getNode(), loose}, {}, "Ev: C3, Loose - "},
    };
    for (const Case& c : cases) {
        CmLinkedList nodes, events;
        for (MDataNode* n : c.nodes)
            nodes.addLast(n);
        for (MEvent* e : c.events)
            events.addLast(e);
        CmStr text;
        MCommand::describeObjects(text, &nodes, &events);
        EXPECT_STREQ(text.text(), c.expected);
    }
    loose->release();
}

TEST_F(CommandTest, MacroDescriptionStopsAfterElevenObjects)
{
    MPartEvent* part = addPart(track, "Verse", 0.0, 4.0);
    std::vector<TestEvent*> events;
    auto* macro = new MMacroCommand;
    // Twelve events are one more than the description names, so the cut must show.
    for (int i = 1; i <= 12; ++i) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        TestEvent* event = namedEvent(("e" + std::to_string(i)).c_str(), double(i));
#pragma GCC diagnostic pop
        events.push_back(event);
        // The inserts share one node, which the description names once instead of twelve times.
        macro->addCommand(new MInsertCommand(event, part->getNode()));
    }
    CmStr text;
    EXPECT_TRUE(macro->getDescription(text));
    std::string expected = "Pt: Verse - ";
    for (int i = 1; i <= 11; ++i)
        expected += "Ev: e" + std::to_string(i) + (i == 11 ? " " : ", ");
    // The dots stand in place of e12 and follow the blank that closes the eleventh event.
    expected += "...";
    EXPECT_EQ(std::string(text.text()), expected);

    // A nested macro describes itself into the same text; the outer one then has nothing.
    auto* outer = new MMacroCommand;
    auto* inner = new MMacroCommand;
    inner->addCommand(logCommand("n", node));
    outer->addCommand(inner);
    CmStr nested;
    EXPECT_TRUE(outer->getDescription(nested));
    EXPECT_STREQ(nested.text(), "Tr: Audio 1 - ");
    outer->release();
    // The macro was never performed, so its inserts are still new and their twelve events go with
    // them.
    macro->release(); // the inserts own their events while new
}

TEST_F(CommandTest, ExtractionMovesLeavesThenTheirEmptiedMacro)
{
    TestEvent* a = namedEvent("a");
    TestEvent* b = namedEvent("b");
    auto* other = new MListNode("other");
    auto* macro = new MMacroCommand;
    macro->addCommand(logCommand("1", node, a));
    // Both commands on b sit in the nested macro, so taking them out empties it, while the outer
    // macro keeps its two commands on a.
    auto* inner = new MMacroCommand;
    inner->addCommand(logCommand("2", node, b));
    inner->addCommand(logCommand("3", other, b));
    macro->addCommand(inner);
    macro->addCommand(logCommand("4", other, a));

    CmLinkedList out;
    // The list owns what it receives, so the extracted commands outlive the macro that gave them
    // up until removeAll.
    out.setOwnershipMode(CmContainer::kModeOwned);
    // A null node leaves the node out of the match: commands 2 and 3 are found through b although
    // their nodes differ.
    EXPECT_TRUE(macro->extractCommandsFor(nullptr, b, &out));
    ASSERT_EQ(out.getCount(), 3);
    EXPECT_EQ(out.at(2), inner) << "the emptied macro follows its members";
    EXPECT_EQ(macro->getCommandCount(), 2);
    // Nothing refers to b any more, so a second pass finds no command and says so.
    EXPECT_FALSE(macro->extractCommandsFor(nullptr, b, &out));
    // By node only; without an output list the commands go.
    log.clear();
    // Command 3 was on this node as well but has already been moved out, which leaves command 4 to
    // be destroyed here.
    EXPECT_TRUE(macro->extractCommandsFor(other, nullptr, nullptr));
    EXPECT_EQ(log, (Log{"~4"}));
    EXPECT_EQ(macro->getCommandCount(), 1);
    EXPECT_TRUE(macro->containsClass("LogCommand"));
    EXPECT_FALSE(macro->containsClass("MInsertCommand"));
    // The commands keep plain pointers to the node and the events, so they are let go before those
    // are released.
    out.removeAll();
    macro->release();
    other->release();
    a->release();
    b->release();
}

TEST_F(CommandTest, CondensingCancelsInsertAndRemoveWithWhatLayBetween)
{
    SpyLog spy;
    auto* event = new SpyEvent(spy, 1.0);
    auto* macro = new MMacroCommand;
    macro->addCommand(new MInsertCommand(event, node));
    // Puts the command between insert and remove one level down, so condensing has to look into
    // nested macros as well.
    auto* inner = new MMacroCommand;
    inner->addCommand(logCommand("size", node, event));
    macro->addCommand(inner);
    macro->addCommand(new MRemoveCommand(event, node));
    EXPECT_TRUE(macro->perform("Record", root));
    ASSERT_EQ(history().countUndoActions(), 1);
    // Performed in full, the macro leaves the node as it was: the event went in and came out
    // again.
    EXPECT_FALSE(node->getEventList().firstEvent());

    macro->condense();
    EXPECT_TRUE(macro->isEmpty());
    // The command in between is released without an undo, as there is no "usize". That is right
    // only because the event it worked on is gone from the node too.
    EXPECT_EQ(log, (Log{"xsize", "~size"}));
    EXPECT_EQ(history().countUndoActions(), 0) << "the empty action leaves the history";
    // The action that left the history has given up its reference, so the release below destroys
    // the macro.
    EXPECT_EQ(macro->getRetainCount(), 1) << "only the caller's reference is left";
    macro->release();
    // Cancelling the pair must not lose the ownership: the event is out of the node, and the
    // remove's release is the one that destroys it.
    EXPECT_TRUE(spy.destroyed) << "the remove owned the event it took out";
}

TEST_F(CommandTest, CondensingCancelsInsertsAgainstTheEventsOfARemovalBatch)
{
    // Two events were there; three are inserted, one at an equal start; one batch then
    // takes out an old event and two of the new ones, in list order.
    auto* o1 = new TestEvent(1.0, 0.5);
    auto* o2 = new TestEvent(3.0, 0.5);
    node->addEvent(o1);
    node->addEvent(o2);
    // Taken before the macro runs, as the order that undo must bring back even after condensing
    // has removed commands.
    const std::vector<MEvent*> before = order();
    SpyLog spied;
    auto* p1 = new SpyEvent(spied, 2.0);
    auto* p2 = new TestEvent(3.0, 0.5);
    auto* p3 = new TestEvent(4.0, 0.5);
    auto* macro = new MMacroCommand;
    for (MEvent* e : std::initializer_list<MEvent*>{p1, p2, p3})
        macro->addCommand(new MInsertCommand(e, node));
    // Works on p1 between its insert and its removal, so it has to go together with that pair.
    macro->addCommand(logCommand("size", node, p1));
    // Mixes an event that was there before the macro with two inserted by it, so the batch can be
    // cancelled only in part.
    macro->addCommand(new MRemoveEventsCommand(node, {o1, p1, p2}));
    ASSERT_TRUE(macro->perform("Record", root));
    const std::vector<MEvent*> after = order();
    ASSERT_EQ(after, (std::vector<MEvent*>{o2, p3}));

    macro->condense();
    // Of the five commands, the inserts of p1 and p2 and the command on p1 are gone.
    ASSERT_EQ(macro->getCommandCount(), 2) << "the insert of p3 and the batch";
    auto* batch = dynamic_cast<MRemoveEventsCommand*>(macro->getCommands().at(1));
    ASSERT_NE(batch, nullptr);
    // The old event was not inserted by this macro, so its removal is a real change and must stay.
    EXPECT_EQ(batch->getEvents(), (std::vector<MEvent*>{o1}));
    EXPECT_TRUE(spied.destroyed) << "the batch gave back the event it no longer takes out";
    history().undo();
    // Undo first puts o1 back and then takes p3 out. The places that the batch remembers must
    // still fit now that p1 and p2 are never inserted.
    EXPECT_EQ(order(), before);
    history().redo();
    EXPECT_EQ(order(), after);
    history().undo();
    EXPECT_EQ(order(), before);
    macro->release();
}

TEST_F(CommandTest, CondensingKeepsPairsOfDifferentNodes)
{
    auto* other = new MListNode("other");
    TestEvent* event = namedEvent("e");
    // A second reference for the test, so that the count at the end shows whether a command gave
    // one away.
    event->retain();
    auto* macro = new MMacroCommand;
    auto* insert = new MInsertCommand(event, node);
    // This insert is never performed, and a new insert that owns its event would release it when
    // destroyed.
    insert->setFlag(MCommand::kOwns, false);
    macro->addCommand(insert);
    // Same event but another node, so the two do not cancel each other and both must survive
    // condensing.
    macro->addCommand(new MRemoveCommand(event, other));
    macro->condense();
    EXPECT_EQ(macro->getCommandCount(), 2);
    EXPECT_TRUE(macro->removeCommand(insert));
    EXPECT_FALSE(macro->removeCommand(insert));
    EXPECT_EQ(macro->getCommandCount(), 1);
    macro->release();
    other->release();
    // One reference from creation and one from the retain above: neither command took or gave any.
    EXPECT_EQ(event->getRetainCount(), 2);
    event->release();
    event->release();
}

TEST_F(CommandTest, InsertOwnsItsEventOnlyWhileNewOrUndone)
{
    // Undone, then released: the command releases the event.
    SpyLog undone;
    auto* first = new MInsertCommand(new SpyEvent(undone, 1.0), node);
    first->perform("Insert", root);
    history().undo();
    // While the command exists the event is kept, since a redo would need it.
    EXPECT_FALSE(undone.destroyed);
    // The history holds the command as well, so it is cleared first; otherwise the release below
    // would not be the last one and nothing would be destroyed.
    history().clear();
    first->release();
    EXPECT_TRUE(undone.destroyed);

    // Done, then released: the node keeps it.
    SpyLog done;
    auto* event = new SpyEvent(done, 2.0);
    auto* second = new MInsertCommand(event, node);
    second->perform("Insert", root);
    history().clear();
    second->release();
    EXPECT_FALSE(done.destroyed);
    EXPECT_EQ(node->getEventList().firstEvent(), event);
    // The one reference is the node's, so the insert has passed on its own instead of adding to
    // it.
    EXPECT_EQ(event->getRetainCount(), 1);

    // A remove owns it while done.
    auto* remove = new MRemoveCommand(event, node);
    remove->perform("Delete", root);
    // Taking the event out moves the reference from the node to the command, so releasing the
    // command ends the event.
    EXPECT_FALSE(node->getEventList().firstEvent());
    history().clear();
    remove->release();
    EXPECT_TRUE(done.destroyed);
}

TEST_F(CommandTest, ABatchInsertPlacesEachEventByStartAndUndoesAsOneStep)
{
    // Events of an equal start go after those already there, and in the batch's order
    // among themselves; undo gives back the list as it was, redo the same list again.
    makeActive();
    auto* o1 = new TestEvent(1.0, 0.5);
    auto* o2 = new TestEvent(3.0, 0.5);
    node->addEvent(o1);
    node->addEvent(o2);
    // Undo compares against this list, which also covers the order of events and not just their
    // number.
    const std::vector<MEvent*> before = order();
    SpyLog spied;
    auto* p1 = new SpyEvent(spied, 3.0);
    auto* p2 = new TestEvent(0.5, 0.5);
    auto* p3 = new TestEvent(3.0, 0.5);
    auto* p4 = new TestEvent(9.0, 0.5);
    // Deliberately not sorted by start, so the batch cannot simply be appended or merged as it
    // stands.
    auto* batch = new MInsertEventsCommand(node, {p1, p2, p3, p4});
    ASSERT_TRUE(batch->perform("Insert", root));
    const std::vector<MEvent*> after = order();
    // p2 at 0.5 goes to the front; p1 and p3 at 3.0 go behind o2, which was there at the same
    // start, and keep their batch order; p4 at 9.0 ends the list.
    EXPECT_EQ(after, (std::vector<MEvent*>{p2, o1, o2, p1, p3, p4}));
    EXPECT_EQ(history().countUndoActions(), 1);
    history().undo();
    EXPECT_EQ(order(), before);
    history().redo();
    EXPECT_EQ(order(), after);
    // Twice in, by perform and redo, and once out, by undo. The user counts follow the same
    // pattern.
    EXPECT_EQ(spied.activations, 2);
    EXPECT_EQ(spied.deactivations, 1);
    EXPECT_EQ(spied.addedUsers, 2);
    EXPECT_EQ(spied.removedUsers, 1);
    // Done, then released: the node keeps the events.
    history().clear();
    // The batch is done at this point, so its release must leave the events to the node.
    batch->release();
    EXPECT_FALSE(spied.destroyed);
    EXPECT_EQ(p1->getRetainCount(), 1);

    // Undone, then released: the command gives them back; a clone releases nothing.
    SpyLog undone;
    auto* q1 = new SpyEvent(undone, 5.0);
    auto* second = new MInsertEventsCommand(node, {q1});
    second->perform("Insert", root);
    history().undo();
    // Made while the original is undone and owns the event. Had the clone owned it too, its
    // release would already destroy the event and the original would release it again.
    auto* copy = static_cast<MInsertEventsCommand*>(second->clone());
    copy->release();
    EXPECT_FALSE(undone.destroyed);
    history().clear();
    second->release();
    EXPECT_TRUE(undone.destroyed);
    // The second batch was undone, so the list is still the one that the first batch left.
    EXPECT_EQ(order(), after);
}

TEST_F(CommandTest, ABatchInsertWithoutAWriteAccessorKeepsNothing)
{
    auto* plain = new MDataNode("plain");
    SpyLog spy;
    // The test keeps no reference, so until they are placed the events belong to the command
    // alone.
    auto* insert = new MInsertEventsCommand(plain, {new SpyEvent(spy, 1.0), namedEvent("e")});
    insert->perform("Insert", root);
    EXPECT_FALSE(insert->hasFlag(MCommand::kChanged));
    EXPECT_EQ(history().countUndoActions(), 0);
    // The user counts must not change when the events could not be placed, since no undo would
    // ever set them right.
    EXPECT_EQ(spy.addedUsers, 0);
    insert->release(); // never placed: the events go with it
    EXPECT_TRUE(spy.destroyed);
    plain->release();
    // An empty batch changes nothing either.
    auto* empty = new MInsertEventsCommand(node, {});
    empty->perform("Insert", root);
    EXPECT_EQ(history().countUndoActions(), 0);
    empty->release();
}

TEST_F(CommandTest, RemovingAnAbsentEventRecordsAndOwnsNothing)
{
    SpyLog spy;
    // Belongs to no node, so the remove finds nothing to take out.
    auto* event = new SpyEvent(spy);
    auto* remove = new MRemoveCommand(event, node);
    remove->perform("Delete", root);
    EXPECT_FALSE(remove->hasFlag(MCommand::kChanged));
    // Owning would make the command release a reference that it never received and destroy the
    // event that the test still holds.
    EXPECT_FALSE(remove->hasFlag(MCommand::kOwns));
    EXPECT_EQ(history().countUndoActions(), 0);
    EXPECT_EQ(spy.removedUsers, 0) << "an event elsewhere keeps its counts";
    remove->release();
    EXPECT_FALSE(spy.destroyed);
    event->release();
}

TEST_F(CommandTest, ActivationAndUsersFollowTheCommandUnlessTold)
{
    makeActive();
    for (bool leave : {false, true}) {
        SpyLog spy;
        auto* event = new SpyEvent(spy, 3.0);
        // Keeps the event alive past the remove that ends up owning it, so the final check can
        // still look at it.
        event->retain();
        auto* insert = new MInsertCommand(event, node);
        if (leave)
            insert->setFlag(MInsertCommand::kLeaveActivation, true);
        insert->perform("Insert", root);
        history().undo();
        history().redo();
        auto* remove = new MRemoveCommand(event, node);
        if (leave)
            remove->setFlag(MRemoveCommand::kLeaveActivation, true);
        remove->perform("Delete", root);
        // One insert, one undo, one redo and one delete: the event goes in twice and comes out
        // twice, hence 2 each way, or 0 when the commands are told to leave activation alone.
        const int expected = leave ? 0 : 2;
        EXPECT_EQ(spy.activations, expected) << leave;
        EXPECT_EQ(spy.deactivations, expected) << leave;
        EXPECT_EQ(spy.addedUsers, expected) << leave;
        EXPECT_EQ(spy.removedUsers, expected) << leave;
        history().clear();
        // The remove is done and so releases the reference it took from the node; the insert is
        // done as well and owns nothing.
        remove->release();
        insert->release();
        EXPECT_FALSE(spy.destroyed);
        event->release();
    }
}

TEST_F(CommandTest, NumberedNameIsGivenOnTheFirstExecutionOnly)
{
    // Occupies the number that the insert would try first.
    TestEvent* taken = namedEvent("Note 02");
    node->addEvent(taken);
    TestEvent* event = namedEvent("Note");
    auto* insert = new MInsertCommand(event, node);
    insert->setFlag(MInsertCommand::kMakeUniqueName, true);
    insert->perform("Insert", root);
    // One event of the class before it: "Note 02", which is taken, so "Note 03".
    EXPECT_STREQ(event->getName(), "Note 03");
    // Renamed between execution and redo, so numbering the event a second time would overwrite the
    // new name and show up below.
    event->setName("Renamed");
    history().undo();
    history().redo();
    EXPECT_STREQ(event->getName(), "Renamed");
    history().clear();
    insert->release();
}

TEST_F(CommandTest, WithoutAWriteAccessorNothingIsKept)
{
    // A plain data node gives no accessor.
    auto* plain = new MDataNode("plain");
    TestEvent* event = namedEvent("e");
    auto* insert = new MInsertCommand(event, plain);
    insert->perform("Insert", root);
    // The command ran but could not place the event, so it is not marked as a change and the
    // history stays empty.
    EXPECT_FALSE(insert->hasFlag(MCommand::kChanged));
    EXPECT_EQ(history().countUndoActions(), 0);
    insert->release(); // still new: the event goes with it
    plain->release();
}

TEST_F(CommandTest, CommandsWithoutRootUseTheApplicationsProcessor)
{
    LogCommand* command = logCommand("c");
    // No root means no project to supply a processor, and still the command has to end up done.
    EXPECT_TRUE(command->perform("Edit", nullptr));
    EXPECT_EQ(command->getState(), MCommand::kDone);
    EXPECT_TRUE(command->undoIfDone());
    // The command is already undone, so the second call refuses, and the log holds a single "uc".
    EXPECT_FALSE(command->undoIfDone());
    // Runs the undone command again, which the log shows as a second "xc".
    command->executeNow();
    EXPECT_EQ(command->getState(), MCommand::kDone);
    EXPECT_EQ(log, (Log{"xc", "uc", "xc"}));
    GApplicationHooks::reset();
    command->release();
}

}} // namespace
} // namespace lumetra
