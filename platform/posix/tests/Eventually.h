#pragma once
// Waiting helpers for tests of threads: bounded generously, never by a fixed sleep.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumetra::testing {

// The bound for anything a test waits for; only a hang reaches it.
inline constexpr std::chrono::seconds kPatience{60};

// Yields until the predicate holds; false when the bound passed first.
template <typename Predicate>
bool eventually(Predicate predicate)
{
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A one-shot gate built on the standard library, independent of the classes under test.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        wake_.notify_all();
    }
    // False when the bound passed before the gate opened.
    bool pass()
    {
        std::unique_lock<std::mutex> guard(lock_);
        return wake_.wait_for(guard, kPatience, [this] { return open_; });
    }
    bool isOpen()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return open_;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool open_ = false;
};

} // namespace lumetra::testing
