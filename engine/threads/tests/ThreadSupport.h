#pragma once
// Runs a piece of code on a thread of the foundation's thread class, so that the code is
// "the calling thread" that the scheduler can name, and waits until it has run.

#include "foundation/threads/FThread.h"
#include "platform/posix/PosixThread.h"

#include <functional>
#include <future>

namespace lumetra {

class CallingThread : public FThread {
public:
    explicit CallingThread(std::function<void()> body) : body_(std::move(body)) {}
    int32_t run() override
    {
        // start() applies the thread's priority class after the thread is running: the
        // body begins once that is done.
        started.get_future().wait();
        handle = posix::currentThread();
        body_();
        return 0;
    }
    posix::ThreadHandle handle = nullptr;
    std::promise<void> started;

private:
    std::function<void()> body_;
};

// Answers the handle the code ran on (still a key for the recording scheduler).
inline posix::ThreadHandle runOnThread(std::function<void()> body)
{
    CallingThread thread(std::move(body));
    thread.start();
    thread.started.set_value();
    thread.waitForExit();
    return thread.handle;
}

} // namespace lumetra
