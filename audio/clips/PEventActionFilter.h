#pragma once
// The undo actions that name one event: an action, or one of its nested actions, carries
// a command whose affected events include the event. A clip that drops its events drops
// those actions too, so no undo step reaches an event that is gone.

#include "framework/GAction.h"

namespace lumetra {

class MEvent;

class PEventActionFilter : public GActionFilter {
public:
    explicit PEventActionFilter(MEvent* event) : event_(event) {}
    bool accept(GAction* action) override;

private:
    MEvent* event_; // not counted
};

} // namespace lumetra

namespace lumetra {

class MCommand;

// The undo action that holds one command: its "Command" attribute is the command, or its
// command is a macro from which the command could be taken out. A macro whose remaining
// commands still change events of another node is marked to be kept.
class PCommandActionFilter : public GActionFilter {
public:
    explicit PCommandActionFilter(MCommand* command) : command_(command) {}
    bool accept(GAction* action) override;
    bool keepAction() const { return keep_; }

private:
    MCommand* command_; // not counted
    bool keep_ = false;
};

} // namespace lumetra
