#pragma once
// A flag that a signal sets and waiting clears. With several threads inside wait, a
// signal wakes one of them and the flag stays set until the last of them has left, so the
// others pass as soon as they wake; waitTimeout clears the flag for everyone.

#include <cstdint>

namespace lumetra {

class FCondition {
public:
    // The name is a label ("FCondition"); it is not kept.
    explicit FCondition(const char* name = "FCondition");
    ~FCondition();
    FCondition(const FCondition&) = delete;
    FCondition& operator=(const FCondition&) = delete;

    // Sets the flag and wakes one waiting thread.
    void signal();
    // Sets the flag and wakes every waiting thread.
    void signalAll();
    // Waits while the flag is clear; the last waiter to leave clears it.
    void wait();
    // Waits at most `milliseconds` for the flag; clears it and answers whether it was set.
    bool waitTimeout(int32_t milliseconds);
    // Clears the flag.
    void reset();

    // Diagnostics: threads inside wait.
    int32_t getWaiterCount() const;

private:
    struct State;
    State* state_;
};

} // namespace lumetra
