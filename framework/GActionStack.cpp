/*
 * Holds the undo and redo entries in a deque and keeps their reference counts balanced. Copying
 * adds a reference per entry, pop and take pass one to the caller, and the other removals unlink
 * an entry before releasing it, so a destructor that looks at the stack never finds the dying
 * action there.
 */
#include "framework/GActionStack.h"

#include "framework/GAction.h"

#include <algorithm>

namespace lumetra {

GActionStack::GActionStack(const GActionStack& other) : actions_(other.actions_)
{
    for (const Entry& entry : actions_)
        entry.action->retain();
}

GAction* GActionStack::at(int32_t indexFromTop) const
{
    if (indexFromTop < 0 || indexFromTop >= getCount())
        return nullptr;
    // With three entries, index 0 reads element 2 and index 2 reads element 0.
    return actions_[actions_.size() - 1 - size_t(indexFromTop)].action;
}

void GActionStack::push(GAction* action, int32_t time)
{
    // Refusing null here lets the copy and release paths call through each entry untested.
    if (action)
        actions_.push_back({action, time});
}

GAction* GActionStack::pop(int32_t* time)
{
    if (actions_.empty())
        return nullptr;
    const Entry entry = actions_.back();
    actions_.pop_back();
    if (time)
        *time = entry.time;
    return entry.action;
}

void GActionStack::dropBottom()
{
    if (actions_.empty())
        return;
    GAction* action = actions_.front().action;
    actions_.pop_front();
    release(action);
}

bool GActionStack::take(GAction* action, int32_t* time)
{
    // Searched from the top, where the action usually stands.
    auto it = std::find_if(actions_.rbegin(), actions_.rend(), [action](const Entry& e) { return e.action == action; });
    if (it == actions_.rend())
        return false;
    if (time)
        *time = it->time;
    // A reverse iterator's base is one element further on, so stepping first makes base point at
    // the match itself, as erase needs.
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
    std::deque<Entry> gone;
    gone.swap(actions_);
    for (const Entry& entry : gone)
        release(entry.action);
}

void GActionStack::release(GAction* action) { action->release(); }

} // namespace lumetra
