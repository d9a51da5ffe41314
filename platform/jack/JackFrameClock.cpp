#include "platform/jack/JackFrameClock.h"
#include "platform/posix/TMonotonicClock.h"

#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace lumetra::jack {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
// The rate correction is kept within what any sound card's crystal is off by.
constexpr double kMostSlope = 1e-3;
} // namespace

JackFrameClock& JackFrameClock::forServer(const std::string& serverName)
{
    static std::mutex lock;
    static auto* clocks = new std::map<std::string, std::unique_ptr<JackFrameClock>>();  // never destroyed
    std::lock_guard hold(lock);
    std::unique_ptr<JackFrameClock>& clock = (*clocks)[serverName];
    if (!clock)
        clock = std::make_unique<JackFrameClock>();
    return *clock;
}

JackFrameClock::Line JackFrameClock::cycle(jack_client_t* client)
{
    // The moment this callback runs: never before the period began.
    const auto now = double(TMonotonicClock::systemNanoseconds());
    const jack_nframes_t frame = jack_last_frame_time(client);
    Line line = last();
    if (covers(line, frame))
        return line;
    if (writing_.test_and_set(std::memory_order_acquire))
        return line.nanosPerFrame > 0 ? line : Line{frame, now, 1e9 / double(jack_get_sample_rate(client))};
    // Another client may have published this period between the look above and taking the
    // writer's place: observed twice, the period read as frames going back.
    line = last();
    if (covers(line, frame)) {
        writing_.clear(std::memory_order_release);
        return line;
    }
    const Line fresh = observe(frame, now, double(jack_get_sample_rate(client)));
    writing_.clear(std::memory_order_release);
    return fresh;
}

bool JackFrameClock::covers(const Line& line, uint32_t frame)
{
    // Another client of this process updated the clock for this period already, or for a
    // later one: a client whose callback runs late may still be in an earlier period than
    // another client of the server (their callbacks need not wait on each other). Its late
    // start says nothing of the line, and its earlier frame is no step back of the server.
    if (!(line.nanosPerFrame > 0))
        return false;
    const auto behind = int32_t(line.frame - frame);
    return behind >= 0 && double(behind) * line.nanosPerFrame < kStaleSeconds * 1e9;
}

void JackFrameClock::anchor(uint64_t frame, double nanos)
{
    anchored_ = true;
    anchorFrame_ = frame;
    anchorNanos_ = nanos;
    offset_ = 0;
    lateRun_ = 0;
    windowStart_ = frame;
    windowMin_ = 0;
    windowMinFrame_ = frame;
    haveBase_ = false;
}

JackFrameClock::Line JackFrameClock::observe(uint32_t frame, double startNanos, double sampleRate)
{
    const auto step = int32_t(frame - lastFrame_);
    const bool restart = restart_.exchange(false, std::memory_order_acq_rel);
    if (sampleRate != rate_) {
        rate_ = sampleRate;
        nanosPerFrame_ = sampleRate > 0 ? 1e9 / sampleRate : 0;
        slope_ = 0;
        anchored_ = false;
    }
    // Frames that went back or leapt more than a few seconds: a new server, or one that
    // stood still.
    if (anchored_ && (step <= 0 || double(step) > 4 * sampleRate))
        anchored_ = false;
    frames_ += anchored_ ? uint64_t(step) : 0;
    lastFrame_ = frame;
    if (!anchored_)
        anchor(frames_, startNanos);
    // After an xrun the line is watched for a few periods: a server that started its timing
    // again starts every one of them later, while an xrun of some client's own leaves the
    // starts where they were (and the first start after it may just be late).
    if (restart) {
        watch_ = kWatchPeriods;
        watchMin_ = INFINITY;
        // The rate is measured again from here: a move of the starts is no rate.
        haveBase_ = false;
        windowStart_ = frames_;
    }

    double since = double(frames_ - anchorFrame_);
    const double stepNanos = double(std::max(step, 0)) * nanosPerFrame_;
    if (watch_ > 0) {
        const double line = anchorNanos_ + since * (nanosPerFrame_ + slope_) + offset_;
        watchMin_ = std::min(watchMin_, startNanos - line);
        if (--watch_ == 0 && watchMin_ > kShiftNanos) {
            anchor(frames_, line + watchMin_);
            since = 0;
        }
    }
    // The start against the nominal line through the anchor, and against the corrected one.
    double nominal = startNanos - (anchorNanos_ + since * nanosPerFrame_);
    const double observed = startNanos - (anchorNanos_ + since * (nanosPerFrame_ + slope_));
    const double allowed = offset_ + stepNanos * kRiseAllowance;
    // Started more than a period late, period after period: the server's timing moved.
    lateRun_ = observed - allowed > stepNanos ? lateRun_ + 1 : 0;
    if (lateRun_ >= kLateRun) {
        anchor(frames_, startNanos);
        since = 0;
        nominal = 0;
    } else if (since < kSettleSeconds * sampleRate) {
        offset_ = std::min(observed, allowed);
    } else {
        // Settled: an earlier start than any before moves the line only gradually, so that
        // what it places keeps its distances.
        offset_ = std::min(allowed, std::max(observed, offset_ - stepNanos * kFallAllowance));
    }

    // The earliest start of each window; the rate between the first window and the latest.
    if (frames_ == windowStart_ || nominal < windowMin_) {
        windowMin_ = nominal;
        windowMinFrame_ = frames_;
    }
    if (double(frames_ - windowStart_) >= kWindowSeconds * sampleRate) {
        if (!haveBase_) {
            haveBase_ = true;
            baseMin_ = windowMin_;
            baseFrame_ = windowMinFrame_;
        } else if (double(windowMinFrame_ - baseFrame_) >= kWindowSeconds * sampleRate) {
            const double slope = std::clamp((windowMin_ - baseMin_) / double(windowMinFrame_ - baseFrame_),
                                            -kMostSlope * nanosPerFrame_, kMostSlope * nanosPerFrame_);
            // The line keeps its place at this frame: only what follows leans anew.
            offset_ -= since * (slope - slope_);
            slope_ = slope;
        }
        windowStart_ = frames_;
        windowMin_ = nominal;
        windowMinFrame_ = frames_;
    }

    Line line;
    line.frame = frame;
    line.host = anchorNanos_ + since * (nanosPerFrame_ + slope_) + offset_;
    line.nanosPerFrame = nanosPerFrame_ + slope_;
    publish(line);
    return line;
}

JackFrameClock::Line JackFrameClock::follow(const Line& held, const Line& clock, uint32_t frame)
{
    const double now = clock.hostOf(frame);
    if (!(held.nanosPerFrame > 0) || std::abs(held.hostOf(frame) - now) > kHeldParts)
        return {frame, now, clock.nanosPerFrame};
    if (held.nanosPerFrame != clock.nanosPerFrame)
        return {frame, held.hostOf(frame), clock.nanosPerFrame};
    return held;
}

void JackFrameClock::publish(const Line& line) { published_.store(line); }

JackFrameClock::Line JackFrameClock::last() const { return published_.load(); }

void JackFrameClock::Published::store(const Line& line)
{
    const uint32_t next = sequence_.load(kRelaxed) + 1;
    Slot& slot = slots_[next & 1];
    slot.frame.store(line.frame, kRelaxed);
    slot.host.store(line.host, kRelaxed);
    slot.nanosPerFrame.store(line.nanosPerFrame, kRelaxed);
    sequence_.store(next, std::memory_order_release);
}

JackFrameClock::Line JackFrameClock::Published::load() const
{
    for (;;) {
        const uint32_t s = sequence_.load(std::memory_order_acquire);
        const Slot& slot = slots_[s & 1];
        Line line;
        line.frame = slot.frame.load(kRelaxed);
        line.host = slot.host.load(kRelaxed);
        line.nanosPerFrame = slot.nanosPerFrame.load(kRelaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // The writer fills the other slot first: this one is good until it publishes twice.
        if (sequence_.load(kRelaxed) - s <= 1)
            return line;
    }
}

} // namespace lumetra::jack
