#pragma once
// Where each frame of a JACK server falls in host time, one clock for every client this
// process has on that server: the audio device stamps its periods with it and JACK MIDI
// places its output and stamps its input with it, so that MIDI timed in host time lands on
// the frames that the audio of the same moment plays in.
//
// JACK's own frame timer follows the period wake-ups through a filter that a burst of late
// periods bends by a hundred microseconds and more for about a second, and then overshoots.
// The clock is made instead from the moments this process's callbacks run: never before
// their period began, and the earliest of them close after it, so their lower envelope
// traces the true line. It is a line of the nominal rate, corrected by the rate measured
// between the minima of one-second windows, that keeps its place where the rate changes:
// what it places keeps its distances, while its place may stay off the true line by what
// a card far from the nominal rate ran away before its rate was known. It moves to where the periods start after an
// xrun that moved them (a server starts its timing again then), and starts again when the
// frames go back or leap and when periods keep starting more than a period after the line.
//
// `cycle` runs in process callbacks: it allocates nothing, takes no lock and never waits
// (a client that finds another updating the clock uses the last published line).

#include <atomic>
#include <cstdint>
#include <string>

using jack_client_t = struct _jack_client;

namespace lumetra::jack {

class JackFrameClock {
public:
    // The line at one frame: host nanoseconds of that frame and of one frame.
    struct Line {
        uint32_t frame = 0;  // JACK's frame time
        double host = 0;
        double nanosPerFrame = 0;

        double hostOf(uint32_t at) const { return host + double(int32_t(at - frame)) * nanosPerFrame; }
        // Frames after `frame`, fractional (negative for an earlier time).
        double framesAfter(double hostNanos) const { return (hostNanos - host) / nanosPerFrame; }
    };

    // The clock of a server by name (empty: the default server). Made on first use and never
    // destroyed; takes a lock, so not for a process callback.
    static JackFrameClock& forServer(const std::string& serverName);

    // First thing in a process callback: this period's line (the first client to ask in a
    // period updates the clock).
    Line cycle(jack_client_t* client);
    // From an xrun callback: the next period starts the line again.
    void restart() { restart_.store(true, std::memory_order_release); }

    // A period's frame time and the host time (nanoseconds) at which a callback of it ran;
    // what `cycle` feeds, and what tests drive.
    Line observe(uint32_t frame, double startNanos, double sampleRate);
    // The last published line (a default line before the first period).
    Line last() const;

    // The line an audio device of this process stamps its blocks with while it runs. The
    // engine counts the device's frames from its start, while the clock's line keeps
    // correcting its place by fractions of a frame: MIDI placed and stamped by the held
    // line stays on the samples of the audio of the same moment. The device holds it from
    // its process callback and releases it once its callbacks have ended.
    // What moves the held line's place (not its rate) adds to `heldMoves`, so that what maps
    // host times to the device's frames through a time taken earlier can move with it.
    void hold(const Line& line)
    {
        const Line was = held_.load();
        if (was.nanosPerFrame > 0 && line.nanosPerFrame > 0)
            heldMoves_.store(heldMoves_.load(std::memory_order_relaxed) + (line.host - was.hostOf(line.frame)),
                             std::memory_order_release);
        held_.store(line);
    }
    void release() { held_.store(Line{}); }
    // Nanoseconds the held line's place has moved in all since the clock was made: each move
    // is the server's timing moving under a running device (a line of its periods found
    // earlier or later), and a host time of a frame taken before it is off by that much.
    double heldMoves() const { return heldMoves_.load(std::memory_order_acquire); }
    // The held line while a device holds one, else the clock's line of this period.
    Line scheduling(const Line& period) const
    {
        const Line held = held_.load();
        return held.nanosPerFrame > 0 ? held : period;
    }
    // The held line for a period at `frame` whose clock line is `clock` (from none: the
    // clock's). It takes the clock's rate where that changes, keeping its place at this
    // frame, and the clock's place only where the two part by more than kHeldParts
    // (nanoseconds): the server's timing moved, or a rate not yet known ran away.
    static Line follow(const Line& held, const Line& clock, uint32_t frame);
    static constexpr double kHeldParts = 1e6;

    // Windows over which the earliest start is taken, in seconds.
    static constexpr double kWindowSeconds = 1.0;
    // How far the line may rise a second without a start that shows it (the rate's error
    // left after the correction).
    static constexpr double kRiseAllowance = 2e-6;
    // For this long after it starts, the line falls to the earliest start at once; then by
    // at most this much a second.
    static constexpr double kSettleSeconds = 0.5;
    static constexpr double kFallAllowance = 20e-6;
    // How far a client's period may lag the line's and still be a late callback of this
    // server (farther back, the frames went back: a new server).
    static constexpr double kStaleSeconds = 1.0;
    // Periods in a row that start more than a period after the line before it starts again.
    static constexpr int kLateRun = 16;
    // After an xrun: the periods watched, and by how much every one of them must start
    // after the line for it to move there (nanoseconds).
    static constexpr int kWatchPeriods = 8;
    static constexpr double kShiftNanos = 100000;

private:
    // Whether a published line already holds this frame's period (or a later one's).
    static bool covers(const Line& line, uint32_t frame);
    void anchor(uint64_t frame, double nanos);
    void publish(const Line& line);

    // The one writer at a time; a client that finds it taken reads the last line.
    std::atomic_flag writing_ = ATOMIC_FLAG_INIT;
    std::atomic<bool> restart_{false};

    // The writer's state.
    bool anchored_ = false;
    uint32_t lastFrame_ = 0;
    uint64_t frames_ = 0;       // frames since the clock began (JACK's 32-bit time unwrapped)
    double rate_ = 0;
    double nanosPerFrame_ = 0;  // nominal
    uint64_t anchorFrame_ = 0;
    double anchorNanos_ = 0;
    double slope_ = 0;          // nanoseconds a frame on top of the nominal
    double offset_ = 0;         // the envelope above the line through the anchor
    int lateRun_ = 0;
    int watch_ = 0;
    double watchMin_ = 0;

    // Windows: the current one's earliest start, and the first one's since the anchor (both
    // from the nominal line through the anchor).
    uint64_t windowStart_ = 0;
    double windowMin_ = 0;
    uint64_t windowMinFrame_ = 0;
    bool haveBase_ = false;
    double baseMin_ = 0;
    uint64_t baseFrame_ = 0;

    // A line for readers in other threads, in two slots: the sequence's low bit says which
    // one is current. One writer at a time.
    class Published {
    public:
        void store(const Line& line);
        Line load() const;

    private:
        struct Slot {
            std::atomic<uint32_t> frame{0};
            std::atomic<double> host{0};
            std::atomic<double> nanosPerFrame{0};
        };
        Slot slots_[2];
        std::atomic<uint32_t> sequence_{0};
    };
    Published published_;
    Published held_;
    std::atomic<double> heldMoves_{0}; // one writer: the holding device's process callback
};

} // namespace lumetra::jack
