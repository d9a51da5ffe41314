#pragma once
// Undoable changes to the project tree. A command records its targets when it is made,
// applies its change on execute, takes it back on undo and applies it again on redo; it
// reaches the undo history only inside an "Edit"/"Command" action, whose processor talks
// to it through messages (2002 execute, 2003 undo, 2004 redo, "UniteActions", "Get
// Action Description"). A macro is an owned, ordered list of commands performed as one
// action: first to last on execute and redo, last to first on undo.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"

#include <cstdint>
#include <functional>

namespace lumetra {

class CmStr;
class FMessage;
class GAction;
class GActionProcessorBase;
class MDataNode;
class MEvent;
class MRoot;

class MCommand : public FShared {
    LUMETRA_DECLARE_CLASS(MCommand, FShared)
public:
    // state
    enum : int16_t { kNew = 0, kDone = 1, kUndone = 2 };
    // flags
    enum : int16_t {
        // Owns what it holds outside the project in its present state; the destructor
        // releases such objects only while this bit is set.
        kOwns = 0x1,
        // The last execution changed the project (the action is kept for undo).
        kChanged = 0x2,
        // The execution failed: a macro rolls back.
        kFailed = 0x4,
        // Free for the concrete commands.
        kOwnFlag1 = 0x8,
        kOwnFlag2 = 0x10,
        kOwnFlag3 = 0x20,
    };
    static constexpr int16_t kInitialFlags = kOwns | kChanged;

    MCommand() = default;
    // The same state and flags; concrete commands copy their fields as they are.
    MCommand(const MCommand& other) : FShared(other), state_(other.state_), flags_(other.flags_) {}
    MCommand& operator=(const MCommand&) = delete;

    CmObject* clone() const override { return nullptr; }

    // Appends the data nodes and the events the command touches; either list may be
    // absent. The lists do not hold references of their own.
    virtual void collectObjects(CmLinkedList* nodes, CmLinkedList* events) = 0;
    // Of the named class or derived from it (a macro also asks its members).
    virtual bool containsClass(const char* className);
    // Appends a description of the command's objects; true when something was described.
    virtual bool getDescription(CmStr& text);
    virtual void execute() = 0;
    virtual void undo() = 0;
    // Runs execute again.
    virtual void redo();
    // Absorbs the command performed right after this one; the base refuses.
    virtual bool unite(MCommand* next);
    virtual void setState(int16_t state) { state_ = state; }

    // Wraps the command in a new "Edit"/"Command" action, targeted at the root (or at
    // itself without one), and performs it through the root's action processor, or the
    // application's without a root. The caller keeps and releases its own reference.
    virtual bool perform(const char* description, MRoot* root);
    virtual bool performWithAction(GAction* action, const char* description, MRoot* root);
    // Adds the command to the action as its retained "Command", sets the description and
    // the target (the given one, else the command).
    void attachToAction(GAction* action, const char* description, CmObject* target);
    // For a command its caller has executed: keeps it for undo without executing it
    // (state 1, action reversible); with a root and notify, the root first hears
    // "SetPerformed" so that it tests its constraints.
    void registerPerformed(const char* description, MRoot* root, bool notify);
    void registerPerformedWithAction(GAction* action, const char* description, MRoot* root, bool notify);
    // Executes outside any action; nothing is recorded.
    void executeNow();
    // Undoes a done command (state 2); false in any other state.
    bool undoIfDone();

    // The action protocol. The answer (1 handled, 0 not handled, -1 refused) is also set
    // on the message (setMessageAnswer); the bool is true for 1.
    bool handleMessage(FMessage* message) override;
    // Answers the protocol's integer form directly.
    int32_t answerMessage(FMessage* message);

    // "Tr: ", "Pt: " or "Ev: " and the name of each node and event, separated by ", ",
    // with " - " after the last node and " " after the last event. A node shown by the
    // project root itself is skipped; a track inside a folder is named by its folder.
    static void describeObjects(CmStr& text, const CmLinkedList* nodes, const CmLinkedList* events);

    int16_t getState() const { return state_; }
    int16_t getFlags() const { return flags_; }
    void setFlags(int16_t flags) { flags_ = flags; }
    void setFlag(int16_t bits, bool on) { flags_ = on ? int16_t(flags_ | bits) : int16_t(flags_ & ~bits); }
    bool hasFlag(int16_t bits) const { return (flags_ & bits) != 0; }

protected:
    // The processor a command is performed through: the root's, else the application's.
    static GActionProcessorBase* processorFor(MRoot* root);

    int16_t state_ = kNew;
    int16_t flags_ = kInitialFlags;
};

// The base of the commands about one event in one node: the pair they name, which they
// hand the undo history's checks node first.
class MEventCommand : public MCommand {
public:
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;

    MEvent* getEvent() const { return event_; }
    MDataNode* getNode() const { return node_; }

protected:
    MEventCommand() = default;
    MEventCommand(MEvent* event, MDataNode* node) : event_(event), node_(node) {}

    MEvent* event_ = nullptr;
    MDataNode* node_ = nullptr;
};

class MMacroCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MMacroCommand, MCommand)
public:
    MMacroCommand();
    // Takes over the command of an action that is done: the command becomes the first
    // member and the macro replaces it as the action's "Command" (the action then owns
    // the macro). Otherwise the macro stays empty and the caller owns it.
    explicit MMacroCommand(GAction* action);
    // Clones of the members.
    MMacroCommand(const MMacroCommand& other);
    ~MMacroCommand() override;

    CmObject* clone() const override { return new MMacroCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    bool containsClass(const char* className) override;
    // At most eleven distinct objects, then "...".
    bool getDescription(CmStr& text) override;
    // Rolls back on a failed member and drops members that changed nothing.
    void execute() override;
    void undo() override;
    void redo() override;
    // Member by member, each pair of exactly the same class.
    bool unite(MCommand* next) override;
    void setState(int16_t state) override;
    // An empty macro is not performed at all.
    bool perform(const char* description, MRoot* root) override;
    bool performWithAction(GAction* action, const char* description, MRoot* root) override;

    // Appends a member; the macro takes over the caller's reference.
    void addCommand(MCommand* command);
    // Only while the macro is done: executes the command now and keeps it when it
    // changed something (else releases it). True when the macro took the command; in
    // any other state the caller keeps it.
    bool addExecuted(MCommand* command);
    // Moves out every leaf member that touches the node or the event (either may be
    // absent), and nested macros emptied by it after their members. Each moved command
    // comes with one reference, which the output list's owner gives back (a list in
    // mode 1 does); without an output list they are released. True when any moved.
    bool extractCommandsFor(MDataNode* node, MEvent* event, CmLinkedList* output);
    // Removes and releases that member, searching nested macros of this class depth first.
    bool removeCommand(MCommand* command);
    // Cancels insert/remove pairs of the same event and node in the whole macro tree,
    // together with the other commands on that event and node; when a done macro becomes
    // empty its action leaves the top of the root's undo history.
    void condense();

    const CmDLinkedList& getCommands() const { return commands_; }
    int32_t getCommandCount() const { return commands_.getCount(); }
    bool isEmpty() const { return commands_.isEmpty(); }

private:
    CmDLinkedList commands_; // owned
};

void registerCommandClasses();

// The test on the command of the action and of each action nested in it that carries one
// (its "Command" attribute), in order, until one answers true; whether one did.
bool anyActionCommand(GAction* action, const std::function<bool(MCommand*)>& test);

} // namespace lumetra
