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
