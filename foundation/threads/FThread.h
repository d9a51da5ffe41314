#pragma once
// A system thread whose body is the subclass's run(). The owner starts it, tells the body
// to stop (by its own flags and conditions, or with kill, which the body sees through
// isStopRequested), waits for it with waitForExit and then destroys the object. Debug
// builds assert that a started thread has ended before its object is destroyed.
//
// Priority classes (platform/posix/PosixPriorities.h holds them):
//   0  time-sharing, priority 0   background work ("Worker Thread", "Search Thread")
//   1  time-sharing, priority 31  the default of every thread
//   2  round-robin,  priority 39  "Timer", the disk thread, the audio driver's thread
//   3  round-robin,  priority 48  the audio graph's pool threads
// Beside a JACK server the real-time classes follow the server's priorities: class 3 one
// below its clients' process priority, class 2 below that (time-sharing beside a server that
// is not real time); running threads of those classes move when a server comes or goes.
// Real-time classes may be refused to an unprivileged process; setPriority then answers
// false and the thread keeps running at its previous scheduling.

#include "platform/posix/PosixThread.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class FThread {
public:
    FThread();
    virtual ~FThread();
    FThread(const FThread&) = delete;
    FThread& operator=(const FThread&) = delete;

    // The thread's body; its result is the thread's exit value.
    virtual int32_t run();
    // The thread's name; null in the base.
    virtual const char* getName() const;

    // Starts the system thread once and applies the priority class. The argument is not
    // used; the name labels the system thread for debuggers. False when the thread was
    // started before or the system refused to make it.
    bool start(void* argument = nullptr, const char* name = "FThread");
    // Stores the class (0 .. 3) and applies it to a running thread. False before start
    // (start applies it), for a class out of range, and when the scheduler refused it.
    bool setPriority(int32_t priorityClass);
    int32_t getPriority() const;
    // Asks the body to stop: isStopRequested turns true and a sleep of this thread ends
    // early. True when a system thread was asked.
    bool kill();
    bool isStopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    // The system thread; null before start and after waitForExit.
    posix::ThreadHandle getHandle() const;
    // Waits, without limit whatever the time given, until the body has ended. True, also
    // for a thread that was never started.
    bool waitForExit(int32_t milliseconds = -1);

    // Puts the calling thread to sleep for that many milliseconds; a thread of this class
    // wakes early when asked to stop.
    static void sleep(int32_t milliseconds);

    // The thread's own record (FThread.cpp only).
    struct State;

private:

    static int32_t entry(void* self);

    std::atomic<bool> stopRequested_{false};
    State* state_;
};

} // namespace lumetra
