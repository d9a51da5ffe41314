#pragma once
// Waiting for the image worker, for the tests of the images and the clips: a job queued
// behind the others tells when they have run, then the main loop delivers what they left.

#include "audio/images/AudioImage.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/threads/FWorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lumetra::test {

// Generous: the tests run on machines loaded with other work.
inline constexpr std::chrono::seconds kWorkerBound{20};

// A job's signal outlives the job: the worker deletes the job while the test still waits.
struct MarkerState {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

class Marker final : public FJob {
public:
    explicit Marker(std::shared_ptr<MarkerState> state) : state_(std::move(state)) {}
    void execute(uintptr_t) override {}
    void cancel() override {}
    void release() override
    {
        {
            std::lock_guard<std::mutex> hold(state_->mutex);
            state_->done = true;
            state_->changed.notify_all();
        }
        delete this;
    }

private:
    std::shared_ptr<MarkerState> state_;
};

// Holds the image worker from the moment it is made: a job queued on the worker waits there
// until the gate opens, at the latest when the gate goes (also when an assertion leaves
// early). The jobs queued after it wait too. The job's state outlives the gate.
class ImageWorkerGate {
public:
    ImageWorkerGate() : state_(std::make_shared<State>())
    {
        queued_ = PImageWorkerThread::instance().getThread().addJob(new Job(state_));
    }
    ~ImageWorkerGate() { open(); }
    ImageWorkerGate(const ImageWorkerGate&) = delete;
    ImageWorkerGate& operator=(const ImageWorkerGate&) = delete;

    // True once the worker runs the holding job (within the bound).
    bool isHolding()
    {
        std::unique_lock<std::mutex> hold(state_->mutex);
        return queued_ && state_->changed.wait_for(hold, kWorkerBound, [this] { return state_->running; });
    }
    void open()
    {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool running = false;
        bool open = false;
    };
    class Job final : public FJob {
    public:
        explicit Job(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void execute(uintptr_t) override
        {
            std::unique_lock<std::mutex> hold(state_->mutex);
            state_->running = true;
            state_->changed.notify_all();
            state_->changed.wait_for(hold, kWorkerBound, [this] { return state_->open; });
        }
        // The worker ends: the job stops holding it.
        void cancel() override
        {
            std::lock_guard<std::mutex> hold(state_->mutex);
            state_->open = true;
            state_->changed.notify_all();
        }
        void release() override { delete this; }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
    bool queued_ = false;
};

// What the main loop does between events: posted messages, then deferred changes.
inline void runMainLoop()
{
    FMessenger::getMessenger()->dispatch();
    FDependencies::getTable().flushDeferred(nullptr);
}

// Waits until every job queued so far has run.
inline void waitForImageWorker()
{
    auto state = std::make_shared<MarkerState>();
    ASSERT_TRUE(PImageWorkerThread::instance().getThread().addJob(new Marker(state)));
    std::unique_lock<std::mutex> hold(state->mutex);
    ASSERT_TRUE(state->changed.wait_for(hold, kWorkerBound, [&] { return state->done; }));
}

// Waits until every job queued so far has run, then runs the main loop.
inline void drainImageWorker()
{
    waitForImageWorker();
    runMainLoop();
}

} // namespace lumetra::test
