#include "framework/GActionStack.h"

#include "framework/GAction.h"

#include <algorithm>

namespace lumetra {

GActionStack::GActionStack(const GActionStack& other) : actions_(other.actions_)
{
    for (GAction* action : actions_)
        action->retain();
}

GAction* GActionStack::at(int32_t indexFromTop) const
{
    if (indexFromTop < 0 || indexFromTop >= getCount())
        return nullptr;
    return actions_[actions_.size() - 1 - size_t(indexFromTop)];
}

void GActionStack::push(GAction* action)
{
    if (action)
        actions_.push_back(action);
}

GAction* GActionStack::pop()
{
    if (actions_.empty())
        return nullptr;
    GAction* action = actions_.back();
    actions_.pop_back();
    return action;
}

void GActionStack::dropBottom()
{
    if (actions_.empty())
        return;
    GAction* action = actions_.front();
    actions_.pop_front();
    release(action);
}

bool GActionStack::take(GAction* action)
{
    // Searched from the top, where the action usually stands.
    auto it = std::find(actions_.rbegin(), actions_.rend(), action);
    if (it == actions_.rend())
        return false;
    actions_.erase(std::next(it).base());
    return true;
}

bool GActionStack::remove(GAction* action)
{
    if (!take(action))
        return false;
    release(action);
    return true;
}

void GActionStack::removeAll()
{
    std::deque<GAction*> gone;
    gone.swap(actions_);
    for (GAction* action : gone)
        release(action);
}

void GActionStack::release(GAction* action) { action->release(); }

} // namespace lumetra
