/*
 * Ties commands to actions and runs them. A command is stored in a GAction as its "Command"
 * attribute and the action goes to a processor; action messages for execute, undo, redo, uniting
 * and description are answered in answerMessage. The state and the kChanged and kFailed flags then
 * decide what can be undone, recorded or rolled back. MMacroCommand owns a list of commands and
 * treats it as one: forwards to execute, backwards to undo, with members that changed nothing
 * dropped. Its condense method later removes inserts and removes that cancel each other.
 */
#include "model/commands/MCommand.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/commands/MCommandSupport.h"
#include "model/commands/MInsertCommand.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lumetra {

namespace {

// The members of a list in order, so that a walk may take members out as it goes.
std::vector<MCommand*> membersOf(const CmDLinkedList& list)
{
    // The pointers carry no references of their own: a member taken out of an owning list must not
    // be used afterwards unless it was retained first.
    std::vector<MCommand*> members;
    members.reserve(size_t(list.getCount()));
    CmIterator* it = list.newIterator();
    while (CmObject* element = it->next())
        members.push_back(static_cast<MCommand*>(element));
    // The iterator belongs to the caller of newIterator, so each walk ends by deleting it.
    delete it;
    return members;
}

// Compares addresses, not contents. The loop leaves by break rather than return, so that the
// iterator is still deleted.
bool holds(const CmDLinkedList& list, const CmObject* object)
{
    bool found = false;
    CmIterator* it = list.newIterator();
    while (CmObject* element = it->next())
        if (element == object) {
            found = true;
            break;
        }
    delete it;
    return found;
}

std::vector<CmObject*> elementsOf(const CmLinkedList& list)
{
    std::vector<CmObject*> elements;
    CmIterator* it = list.newIterator();
    while (CmObject* element = it->next())
        elements.push_back(element);
    delete it;
    return elements;
}

// The caller owns the returned reference and releases it once the processor has had the action.
GAction* newCommandAction() { return new GAction("Edit", "Command"); }

} // namespace

// ---- MCommand

bool MCommand::containsClass(const char* className) { return className && isA(className); }

// Appends to the text and returns true only if the command names at least one object; otherwise
// the text is left as it was.
bool MCommand::getDescription(CmStr& text)
{
    CmLinkedList nodes, events;
    collectObjects(&nodes, &events);
    if (nodes.isEmpty() && events.isEmpty())
        return false;
    describeObjects(text, &nodes, &events);
    return true;
}

// Running execute again is enough for commands that swap their value with the target's; a command
// for which it is not must override this.
void MCommand::redo() { execute(); }

// Called on the earlier command with the later one. True means this command now stands for both,
// so the default keeps them apart.
bool MCommand::unite(MCommand*) { return false; }

GActionProcessorBase* MCommand::processorFor(MRoot* root)
{
    // A project's commands go to its own processor; without a root the application's processor is
    // used.
    if (root)
        return root->getActionProcessor();
    return GApplicationHooks::get().getActionProcessor();
}

bool MCommand::perform(const char* description, MRoot* root)
{
    GAction* action = newCommandAction();
    const bool kept = performWithAction(action, description, root);
    action->release();
    return kept;
}

bool MCommand::performWithAction(GAction* action, const char* description, MRoot* root)
{
    if (!action)
        return false;
    // The command has to be attached before the processor runs, because the action is the only
    // thing handed over.
    attachToAction(action, description, root);
    GActionProcessorBase* processor = processorFor(root);
    return processor && processor->perform(action);
}

void MCommand::attachToAction(GAction* action, const char* description, CmObject* target)
{
    if (!action)
        return;
    action->setAttribute("Command", this, true);
    action->setDescription(description ? description : "");
    // Without a target the command receives the action's messages itself.
    action->setTarget(target ? target : this);
}

void MCommand::registerPerformed(const char* description, MRoot* root, bool notify)
{
    GAction* action = newCommandAction();
    registerPerformedWithAction(action, description, root, notify);
    action->release();
}

// For work that has already been carried out: nothing is executed here. The steps that the execute
// message would trigger, marking the action reversible and the command done, are therefore made by
// hand before the action is added.
void MCommand::registerPerformedWithAction(GAction* action, const char* description, MRoot* root, bool notify)
{
    if (!action)
        return;
    attachToAction(action, description, root);
    action->setReversible(true);
    setState(kDone);
    // The root hears of the action before the processor takes it.
    if (root && notify) {
        auto* message = new FMessage("SetPerformed");
        message->setObject("Action", action, 0);
        root->handleMessage(message);
        message->release();
    }
    if (GActionProcessorBase* processor = processorFor(root))
        processor->add(action);
}

void MCommand::executeNow()
{
    // Runs without an action or processor. The state ends as kDone even when execute cleared
    // kChanged, so that flag has to be tested separately.
    setState(kNew);
    execute();
    setState(kDone);
}

bool MCommand::undoIfDone()
{
    // A second call finds kUndone and does nothing, so the same change is not taken back twice.
    if (state_ != kDone)
        return false;
    undo();
    setState(kUndone);
    return true;
}

bool MCommand::handleMessage(FMessage* message)
{
    const int32_t answer = answerMessage(message);
    setMessageAnswer(message, answer);
    // An answer of -1 is stored in the message, but counts as not handled here, just like 0.
    return answer == 1;
}

// Answers 1 for done, 0 for unknown or declined, and -1 for a description that could not be given.
int32_t MCommand::answerMessage(FMessage* message)
{
    if (!message)
        return 0;
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (message->isID(kActionExecute)) {
        execute();
        // Tested after execute, which clears kChanged when it found nothing to change; the action
        // is then not made reversible here.
        if (hasFlag(kChanged) && action)
            action->setReversible(true);
        setState(kDone);
        return 1;
    }
    if (message->isID(kActionUndo)) {
        undo();
        setState(kUndone);
        return 1;
    }
    if (message->isID(kActionRedo)) {
        redo();
        setState(kDone);
        return 1;
    }
    // This message reaches the later command. The earlier one is fetched from the previous action
    // and asked to absorb this one, so that the oldest values survive for undo.
    if (message->is("UniteActions")) {
        auto* previous = dynamic_cast<GAction*>(message->getObject("PrevAction"));
        auto* command = previous ? dynamic_cast<MCommand*>(previous->getAttribute("Command")) : nullptr;
        // Exactly the same class: a subclass's values need not mean what this one's do.
        return command && command != this && command->isTypeOf(getClassName()) && command->unite(this) ? 1 : 0;
    }
    if (message->is("Get Action Description")) {
        auto* text = dynamic_cast<CmString*>(message->getObject("String"));
        // Without a string to fill, the answer is -1 rather than 0, which would mean that the
        // message is unknown.
        if (!text)
            return -1;
        return getDescription(text->getStr()) ? 1 : -1;
    }
    return 0;
}

void MCommand::describeObjects(CmStr& text, const CmLinkedList* nodes, const CmLinkedList* events)
{
    if (nodes) {
        // Two track nodes named A and B give "Tr: A, Tr: B - "; the dash separates the nodes from
        // the events that follow.
        const std::vector<CmObject*> list = elementsOf(*nodes);
        for (size_t i = 0; i < list.size(); ++i) {
            auto* node = static_cast<MDataNode*>(list[i]);
            MEvent* user = node->getFirstUserEvent();
            const MDataNode* named = node;
            if (user && user->isTrackEvent()) {
                text += "Tr: ";
                // A track inside a folder is named by the folder's list.
                MDataNode* parent = user->getParentNode();
                MEvent* parentUser = parent ? parent->getFirstUserEvent() : nullptr;
                if (parentUser && parentUser->isTrackEvent())
                    named = parent;
            } else if (user && (user->isPartEvent() || user == static_cast<MEvent*>(node->getRoot()))) {
                // The project's own top node is not named.
                if (user == static_cast<MEvent*>(node->getRoot()))
                    continue;
                text += "Pt: ";
            } else if (user) {
                text += "Ev: ";
            }
            // A node that no event uses gets no prefix, only its name.
            text += named->getName();
            text += i + 1 == list.size() ? " - " : ", ";
        }
    }
    if (events) {
        // Events are joined the same way but end in a single space, as in "Ev: a, Ev: b ".
        const std::vector<CmObject*> list = elementsOf(*events);
        for (size_t i = 0; i < list.size(); ++i) {
            auto* event = static_cast<MEvent*>(list[i]);
            text += event->isTrackEvent() ? "Tr: " : event->isPartEvent() ? "Pt: " : "Ev: ";
            text += event->getName();
            text += i + 1 == list.size() ? " " : ", ";
        }
    }
}

// ---- MMacroCommand

MMacroCommand::MMacroCommand() { commands_.setOwnershipMode(CmContainer::kModeOwned); }

// Wraps a command that has already run, so that further ones can join it under the same action
// through addExecuted.
MMacroCommand::MMacroCommand(GAction* action) : MMacroCommand()
{
    auto* command = action ? dynamic_cast<MCommand*>(action->getAttribute("Command")) : nullptr;
    // The macro then stays empty, the action is unchanged and the construction reference remains
    // with the caller.
    if (!command || command->getState() != kDone)
        return;
    state_ = kDone;
    setFlag(kChanged, command->hasFlag(kChanged));
    // Retained before the attribute is replaced below, since the action's hold on the command ends
    // there.
    command->retain();
    commands_.addLast(command);
    // The action now holds the macro, and the macro the command; the construction
    // reference goes, so that the action owns the macro.
    action->setAttribute("Command", this, true);
    release();
}

MMacroCommand::MMacroCommand(const MMacroCommand& other) : MCommand(other)
{
    // The ownership mode is set again because this constructor does not go through the default
    // one. Members are cloned, not shared; one whose clone is null is left out, so the copy can be
    // shorter.
    commands_.setOwnershipMode(CmContainer::kModeOwned);
    for (MCommand* member : membersOf(other.commands_))
        if (auto* copy = static_cast<MCommand*>(member->clone()))
            commands_.addLast(copy);
}

MMacroCommand::~MMacroCommand() = default;

void MMacroCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    // Each member fills lists of its own, which are then merged by identity: an event named by
    // three members appears once. A null output is passed on as null, so members need not gather
    // that side.
    for (MCommand* member : membersOf(commands_)) {
        CmLinkedList scratchNodes, scratchEvents;
        member->collectObjects(nodes ? &scratchNodes : nullptr, events ? &scratchEvents : nullptr);
        for (auto [from, to] : {std::pair{&scratchNodes, nodes}, std::pair{&scratchEvents, events}}) {
            if (!to)
                continue;
            for (CmObject* object : elementsOf(*from))
                if (!to->containsIdentical(object))
                    to->addLast(object);
        }
    }
}

bool MMacroCommand::containsClass(const char* className)
{
    if (MCommand::containsClass(className))
        return true;
    // A nested macro answers for its own members in the same way, so the search reaches every
    // depth.
    for (MCommand* member : membersOf(commands_))
        if (member->containsClass(className))
            return true;
    return false;
}

bool MMacroCommand::getDescription(CmStr& text)
{
    // The limit is checked before an object is added: with 10 in the list an eleventh still goes
    // in, and 11 then ends the loop. A cut description can thus name 11 objects before the dots.
    static constexpr size_t kMostDescribed = 10;
    std::vector<CmObject*> nodes, events;
    bool more = false;
    bool nested = false;
    for (MCommand* member : membersOf(commands_)) {
        // A nested macro writes its text at once, while the objects of plain members are described
        // after the loop, so nested text comes first whatever the order of the members.
        if (member->isA("MMacroCommand")) {
            if (member->getDescription(text))
                nested = true;
            continue;
        }
        CmLinkedList scratchNodes, scratchEvents;
        member->collectObjects(&scratchNodes, &scratchEvents);
        // One member may name thousands of events: the search stops past the limit.
        for (auto [from, to] : {std::pair{&scratchNodes, &nodes}, std::pair{&scratchEvents, &events}})
            for (CmObject* object : elementsOf(*from))
                if (to->size() <= kMostDescribed && std::find(to->begin(), to->end(), object) == to->end())
                    to->push_back(object);
        if (nodes.size() > kMostDescribed || events.size() > kMostDescribed) {
            more = true;
            break;
        }
    }
    // With no objects of its own, the macro has a description only if a nested one wrote
    // something.
    if (nodes.empty() && events.empty())
        return nested;
    CmLinkedList nodeList, eventList;
    for (CmObject* node : nodes)
        nodeList.addLast(node);
    for (CmObject* event : events)
        eventList.addLast(event);
    describeObjects(text, &nodeList, &eventList);
    if (more)
        text += "...";
    return true;
}

void MMacroCommand::execute()
{
    // An empty macro has changed nothing, so it is not worth an undo step.
    if (commands_.isEmpty()) {
        setFlag(kChanged, false);
        return;
    }
    std::vector<MCommand*> executed;
    for (MCommand* member : membersOf(commands_)) {
        member->execute();
        member->setState(kDone);
        // The members that ran are taken back in reverse. If A and B succeed and C fails, B is
        // undone, then A; C's own undo is not called and D never runs. The macro ends empty, with
        // kFailed set and kChanged cleared.
        if (member->hasFlag(kFailed)) {
            for (auto it = executed.rbegin(); it != executed.rend(); ++it) {
                (*it)->undo();
                (*it)->setState(kUndone);
            }
            setFlag(kFailed, true);
            setFlag(kChanged, false);
            commands_.removeAll();
            return;
        }
        // Only members that changed something are remembered for a rollback; the others leave the
        // list, so undo and redo later pass them by.
        if (member->hasFlag(kChanged))
            executed.push_back(member);
        else
            commands_.remove(member); // changed nothing: not recorded
    }
    // One remaining member is enough to make the whole macro count as a change.
    setFlag(kChanged, !commands_.isEmpty());
}

void MMacroCommand::undo()
{
    // Last member first, because a later one may rest on what an earlier one did, such as a change
    // to an event just inserted.
    std::vector<MCommand*> members = membersOf(commands_);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        (*it)->undo();
        (*it)->setState(kUndone);
    }
}

void MMacroCommand::redo()
{
    // Calls redo rather than execute, and drops no members: the list was already reduced to real
    // changes by the first run.
    for (MCommand* member : membersOf(commands_)) {
        member->redo();
        member->setState(kDone);
    }
}

bool MMacroCommand::unite(MCommand* next)
{
    auto* other = dynamic_cast<MMacroCommand*>(next);
    // The members are matched by position, so the counts must agree; two empty macros unite
    // trivially.
    if (!other || other->commands_.getCount() != commands_.getCount())
        return false;
    const std::vector<MCommand*> mine = membersOf(commands_);
    const std::vector<MCommand*> theirs = membersOf(other->commands_);
    for (size_t i = 0; i < mine.size(); ++i)
        if (!theirs[i]->isTypeOf(mine[i]->getClassName()) || !mine[i]->unite(theirs[i]))
            return false;
    return true;
}

void MMacroCommand::setState(int16_t state)
{
    MCommand::setState(state);
    // The members follow the macro's state, so that undoIfDone on one of them agrees with what the
    // macro did.
    for (MCommand* member : membersOf(commands_))
        member->setState(state);
}

bool MMacroCommand::perform(const char* description, MRoot* root)
{
    // An empty macro is refused before any action is created.
    return !commands_.isEmpty() && MCommand::perform(description, root);
}

bool MMacroCommand::performWithAction(GAction* action, const char* description, MRoot* root)
{
    // Tested here as well, since callers with an action of their own do not pass through perform.
    return !commands_.isEmpty() && MCommand::performWithAction(action, description, root);
}

// Adds without running; the command is executed with the macro. The owning list takes over the
// caller's reference.
void MMacroCommand::addCommand(MCommand* command)
{
    if (command)
        commands_.addLast(command);
}

bool MMacroCommand::addExecuted(MCommand* command)
{
    // False means that the command was not run and still belongs to the caller. True means that
    // its reference is used up, whether it was added or released.
    if (!command || state_ != kDone)
        return false;
    command->execute();
    command->setState(kDone);
    if (command->hasFlag(kChanged))
        commands_.addLast(command);
    else
        command->release();
    return true;
}

// Takes out the commands that name the node or the event, at every depth, and moves them to the
// output. A null node or event matches nothing; with a null output the commands are simply
// dropped.
bool MMacroCommand::extractCommandsFor(MDataNode* node, MEvent* event, CmLinkedList* output)
{
    bool moved = false;
    for (MCommand* member : membersOf(commands_)) {
        bool take = false;
        if (member->isA(getClassName())) {
            auto* macro = static_cast<MMacroCommand*>(member);
            if (macro->extractCommandsFor(node, event, output)) {
                moved = true;
                // A nested macro stays in place as long as it still holds commands for other
                // objects.
                take = macro->isEmpty();
            }
        } else {
            CmLinkedList nodes, events;
            member->collectObjects(node ? &nodes : nullptr, event ? &events : nullptr);
            take = (node && nodes.containsIdentical(node)) || (event && events.containsIdentical(event));
            moved = moved || take;
        }
        if (!take)
            continue;
        if (output) {
            // The reference for the output is taken before remove, which ends the macro's own hold
            // on the member.
            member->retain();
            output->addLast(member);
        }
        commands_.remove(member);
    }
    return moved;
}

bool MMacroCommand::removeCommand(MCommand* command)
{
    if (!command)
        return false;
    // Direct members are looked at first, then nested macros in order, stopping at the first hit.
    // A nested macro emptied this way stays in the list.
    if (holds(commands_, command))
        return commands_.remove(command);
    for (MCommand* member : membersOf(commands_))
        if (member->isA(getClassName()) && static_cast<MMacroCommand*>(member)->removeCommand(command))
            return true;
    return false;
}

// Works in stages: read all the members and match inserts with removes, delete what cancelled out,
// delete nested macros left empty, and finally remove the action if nothing remains. Nothing is
// deleted during the first stage, because the records point at the commands.
void MMacroCommand::condense()
{
    // The container is the macro that directly holds the command, which may be a nested one; the
    // later removal has to go through it.
    struct Record {
        bool matched;
        bool isInsert;
        MMacroCommand* container;
        MCommand* command;
        CmObject* event;
        CmObject* node;
    };
    struct Key {
        const CmObject* event;
        const CmObject* node;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const
        {
            // The factor keeps an event and node that trade places from always hashing alike.
            return std::hash<const void*>()(key.event) * 31 + std::hash<const void*>()(key.node);
        }
    };
    std::vector<Record> pairs, others;
    pairs.reserve(100);
    others.reserve(50);
    // The unmatched inserts [1] and removes [0] of each event and node, earliest first.
    std::unordered_map<Key, std::deque<size_t>, KeyHash> open[2];
    // Event and node combinations with a cancelled insert or remove; other commands on the same
    // combination are dropped with them.
    std::unordered_set<Key, KeyHash> matched;
    std::vector<std::pair<MRemoveEventsCommand*, std::unordered_set<const MEvent*>>> batches;

    // One object stands for the whole list in the key; an empty list gives null.
    auto lastOf = [](const CmLinkedList& list) -> CmObject* {
        CmObject* last = nullptr;
        CmIterator* it = list.newIterator();
        while (CmObject* element = it->next())
            last = element;
        delete it;
        return last;
    };

    // A nested macro waits on this stack until all direct members of the current one have been
    // read.
    std::vector<MMacroCommand*> stack{this};
    while (!stack.empty()) {
        MMacroCommand* macro = stack.back();
        stack.pop_back();
        for (MCommand* member : membersOf(macro->commands_)) {
            if (member->isA("MMacroCommand")) {
                stack.push_back(static_cast<MMacroCommand*>(member));
                continue;
            }
            // Handled before the general case, which would reduce a batch of many events to its
            // last one.
            if (auto* batch = dynamic_cast<MRemoveEventsCommand*>(member)) {
                // Each of its events that an earlier insert put in goes with that insert.
                std::unordered_set<const MEvent*> cancelled;
                for (const MEvent* event : batch->getEvents()) {
                    // Uses find so that events without an insert leave no empty entries in the
                    // map.
                    auto inserts = open[1].find(Key{event, batch->getNode()});
                    if (inserts == open[1].end() || inserts->second.empty())
                        continue;
                    pairs[inserts->second.front()].matched = true;
                    inserts->second.pop_front();
                    matched.insert(Key{event, batch->getNode()});
                    // If e was inserted earlier and the batch removes e and f, the insert is
                    // marked and e is noted here, while f stays in the batch.
                    cancelled.insert(event);
                }
                if (!cancelled.empty())
                    batches.emplace_back(batch, std::move(cancelled));
                continue;
            }
            CmLinkedList nodes, events;
            member->collectObjects(&nodes, &events);
            Record record{false, false, macro, member, lastOf(events), lastOf(nodes)};
            const bool isInsert = member->isTypeOf("MInsertCommand");
            // The exact class is asked for, so commands derived from these two are treated as
            // ordinary ones.
            if (!isInsert && !member->isTypeOf("MRemoveCommand")) {
                others.push_back(record);
                continue;
            }
            record.isInsert = isInsert;
            const Key key{record.event, record.node};
            // An insert looks for a waiting remove and a remove for a waiting insert. For insert,
            // remove, insert on one key, the first two cancel and the third waits as unmatched.
            std::deque<size_t>& opposite = open[isInsert ? 0 : 1][key];
            if (!opposite.empty()) {
                // Records are addressed by index, because the vector may move its elements when it
                // grows.
                pairs[opposite.front()].matched = true;
                opposite.pop_front();
                record.matched = true;
                matched.insert(key);
            }
            pairs.push_back(record);
            if (!record.matched)
                open[isInsert ? 1 : 0][key].push_back(pairs.size() - 1);
        }
    }

    // Found before anything is deleted, while the first record's command is still held. The root
    // stays null, and the action in place, if there were no inserts or removes or the macro is not
    // done.
    MRoot* root = nullptr;
    if (!pairs.empty() && state_ == kDone && pairs.front().node && pairs.front().node->isA("MDataNode"))
        root = static_cast<MDataNode*>(pairs.front().node)->getRoot();

    for (const Record& other : others)
        if (matched.count(Key{other.event, other.node}))
            other.container->commands_.remove(other.command);
    for (const Record& pair : pairs)
        if (pair.matched)
            pair.container->commands_.remove(pair.command);
    // A batch goes only when forgetting the cancelled events leaves it empty. Its container was
    // not recorded, so removeCommand searches for it.
    for (auto& [batch, cancelled] : batches)
        if (batch->forget(cancelled) && batch->getEvents().empty())
            removeCommand(batch);

    // Nested macros left empty go too, innermost first.
    std::vector<std::pair<MMacroCommand*, MMacroCommand*>> nested;
    stack.assign(1, this);
    while (!stack.empty()) {
        MMacroCommand* macro = stack.back();
        stack.pop_back();
        for (MCommand* member : membersOf(macro->commands_))
            if (member->isA("MMacroCommand")) {
                nested.emplace_back(static_cast<MMacroCommand*>(member), macro);
                stack.push_back(static_cast<MMacroCommand*>(member));
            }
    }
    // Holders were listed before their contents. With A in this macro and B in A, the reverse walk
    // removes an empty B first, and A can then be found empty too.
    for (auto it = nested.rbegin(); it != nested.rend(); ++it)
        if (it->first->isEmpty())
            it->second->commands_.remove(it->first);

    // Only a macro with nothing left gives up its action, and only if that action is the next one
    // to undo.
    if (!isEmpty() || !root)
        return;
    GActionProcessor* processor = root->getActionProcessor();
    GAction* top = processor ? processor->getUndoAction() : nullptr;
    // Removing the action may release this macro: nothing may follow.
    if (top && top->getAttribute("Command") == this)
        processor->removeAction(top);
}

void registerCommandClasses()
{
    // MCommand gets no factory, being only a base; macros can be created as empty instances.
    registerClass<MCommand>(FShared::classRecord(), nullptr);
    registerClass<MMacroCommand>(MCommand::classRecord(), &createDefaultInstance<MMacroCommand>);
}

// ---- MEventCommand

void MEventCommand::collectObjects(CmLinkedList* nodes, CmLinkedList* events)
{
    // At most one node and one event are named, so for these commands the key built in condense is
    // exact.
    commands::collect(nodes, node_);
    commands::collect(events, event_);
}

bool anyActionCommand(GAction* action, const std::function<bool(MCommand*)>& test)
{
    if (!action)
        return false;
    CmLinkedList actions;
    // The action itself goes first, then its sub-actions; the search ends at the first command
    // that passes. A macro is handed to the test as one command, so a test that cares about
    // members has to ask the macro, for instance through containsClass.
    actions.add(action);
    action->collectSubActions(actions);
    for (int32_t a = 0; a < actions.getCount(); ++a)
        if (auto* command = dynamic_cast<MCommand*>(static_cast<GAction*>(actions.at(a))->getAttribute("Command")))
            if (test(command))
                return true;
    return false;
}

} // namespace lumetra
