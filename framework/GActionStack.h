#pragma once
// One history stack of an action processor: actions newest on top, one reference held on
// each. Both ends are constant-time, so dropping the oldest action when the history is
// full costs the same however long the history has run. Each action keeps the time it was
// last added or joined into, which moves with it between the stacks.

#include <cstdint>
#include <deque>

namespace lumetra {

class GAction;

class GActionStack {
public:
    GActionStack() = default;
    // The copy holds its own references on the same actions.
    GActionStack(const GActionStack& other);
    GActionStack& operator=(const GActionStack&) = delete;
    ~GActionStack() { removeAll(); }

    bool isEmpty() const { return actions_.empty(); }
    int32_t getCount() const { return int32_t(actions_.size()); }
    // Index 0 is the top; null outside the stack.
    GAction* at(int32_t indexFromTop) const;
    GAction* top() const { return actions_.empty() ? nullptr : actions_.back().action; }
    GAction* bottom() const { return actions_.empty() ? nullptr : actions_.front().action; }
    // The top's time (milliseconds of the interface clock); 0 when empty.
    int32_t topTime() const { return actions_.empty() ? 0 : actions_.back().time; }
    void setTopTime(int32_t time)
    {
        if (!actions_.empty())
            actions_.back().time = time;
    }

    // Takes over the caller's reference.
    void push(GAction* action, int32_t time = 0);
    // Hands the stack's reference to the caller; null when empty.
    GAction* pop(int32_t* time = nullptr);
    // Releases the oldest action.
    void dropBottom();
    // Unlinks the action wherever it stands, handing the stack's reference (and its time)
    // to the caller; false when it is not here.
    bool take(GAction* action, int32_t* time = nullptr);
    // Unlinks and releases.
    bool remove(GAction* action);
    // Releases every action whose test answers true; answers how many went.
    template <class Test>
    int32_t removeIf(Test test)
    {
        int32_t removed = 0;
        for (auto it = actions_.begin(); it != actions_.end();) {
            if (test(it->action)) {
                GAction* action = it->action;
                it = actions_.erase(it);
                release(action);
                ++removed;
            } else {
                ++it;
            }
        }
        return removed;
    }
    // Empties the stack first, then releases the actions.
    void removeAll();

private:
    static void release(GAction* action);

    struct Entry {
        GAction* action;
        int32_t time;
    };
    // Front is the bottom, back the top.
    std::deque<Entry> actions_;
};

} // namespace lumetra
