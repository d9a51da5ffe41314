#pragma once
// What waiting for fade renders needs: a job that marks when the worker has reached it (so
// every render queued before it is done) and a linear fade curve.

#include "audio/fades/MInterpolator.h"
#include "foundation/threads/FWorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumetra::test {

// Runs on the worker after the jobs queued before it.
class RenderBarrier : public FJob {
public:
    void execute(uintptr_t) override {}
    void release() override
    {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
        changed_.notify_all();
    }
    void cancel() override {}
    bool wait(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, limit, [this] { return done_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
};

// A straight curve from one level to the other over the fade.
inline MInterpolator* linearFadeCurve(double from, double to)
{
    auto* curve = new MLinearInterpolator;
    curve->addPoint(MPoint(0.0, from));
    curve->addPoint(MPoint(1.0, to));
    curve->fitRangesToPoints();
    curve->setYRange(0.0, 1.0);
    curve->pointsChanged();
    return curve;
}

} // namespace lumetra::test
