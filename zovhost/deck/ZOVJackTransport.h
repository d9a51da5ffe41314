#pragma once
// The audio deck and JACK's transport, while the engine runs on the JACK device.
//
// Follower: while the deck is the timecode source and synchronisation is on, the program's
// transport follows JACK's. The device reads JACK's transport once a period in its process
// callback; the idle pass takes the last reading, and when JACK rolls (or relocates while
// rolling) starts the transport synced to JACK's frame line: transport position p is heard
// when JACK's graph is at frame p plus the device's playback latency, so what the program
// writes in a period is the project's frame JACK reports for it. A JACK stop stops the
// transport (ending a take), a locate while stopped locates it. The transport is cued at
// its start frame before it is started, so that a slow cue never puts the start in the
// past; and while it rolls, an engine whose position has left JACK's frame (a dropout) is
// started again on JACK's line as after a locate.
//
// Master: the program's own starts, stops, locates and cycle jumps go to JACK's transport
// (setting "JACK Transport", on by default). A start from rest goes onto JACK's frame line:
// the transport starts with the first period heard no earlier than it asked, and JACK, held
// in "Starting" (the device is a slow-sync client), rolls from that period, so the program
// plays on JACK's frames from its first. A cycle's jump is asked of JACK by the device ahead
// of the wrap, so that JACK rolls on from the left locator as the program plays it. Both the
// follower's and the master's starts reach the engine with their frame on the server's clock,
// which places them exactly (a host time would move with the clock's line). With "JACK Timebase Master" the program answers
// JACK's timebase callback with bars, beats and ticks from a published copy of its tempo
// and signature maps (no lock or allocation in the process thread).
//
// Threads: idle and the settings on the main thread; the transport client calls on the
// transport's thread; barPosition on JACK's process thread.

#include "engine/bus/EngineOutsideFrame.h"
#include "platform/audio/JackAudio.h"
#include "transport/TTransport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace lumetra {

class TGTransport;
class TSignatureMap;
class TTempoMap;

// A copy of the tempo and signature maps that the process thread reads bars from.
class ZOVTimebaseMaps {
public:
    // Ticks a whole note (the transport's resolution).
    static constexpr int32_t kWhole = 1920;
    // The tempo map is sampled every this many ticks (exact for tempos that change on them).
    static constexpr int32_t kStep = 30;

    // Copies the maps up to `seconds` (later times keep the last tempo); a null map is a
    // constant 120 BPM or 4/4.
    static std::unique_ptr<ZOVTimebaseMaps> copy(const TTempoMap* tempo, const TSignatureMap* signature, double seconds);
    // The bar position at `seconds`; no allocation, no lock.
    void barPosition(double seconds, audio::JackBarPosition& position) const noexcept;
    double ticksAt(double seconds) const noexcept;

private:
    struct Sample {
        double seconds; // of tick index × kStep
        double bpm;     // quarters a minute from that tick on
    };
    struct Signature {
        int32_t tick;
        int32_t bar; // counted from 0
        int16_t numerator;
        int16_t denominator;
    };
    std::vector<Sample> tempo_;
    std::vector<Signature> signatures_;
};

class ZOVJackTransport : public TTransportClient, public audio::JackTimebase {
public:
    static constexpr const char* kSection = "Transport";
    static constexpr const char* kDriveKey = "JACK Transport";
    static constexpr const char* kTimebaseKey = "JACK Timebase Master";
    // How far ahead of JACK's last period the follower starts the transport: the transport
    // and the engine need this to cue and to start on the frame.
    static constexpr double kFollowLead = 0.1;
    // How far ahead of JACK a cued transport must still be to start on its frame.
    static constexpr double kStartMargin = 0.04;
    // Periods in a row the engine's position must be off JACK's frame before a relock, and
    // the relocks made at most until the play is on JACK's frame again.
    static constexpr int32_t kMismatchPeriods = 3;
    static constexpr size_t kMaxRelocks = 8;
    // Periods after JACK's last one that a start it is held for comes at the earliest: its
    // locate and start reach the server and the hold its client by then.
    static constexpr uint64_t kHoldPeriods = 3;
    // How long the follower waits for JACK to stop after the program's stop sent there.
    static constexpr double kStopWait = 0.25;

    static ZOVJackTransport& instance();

    // Main thread, each idle pass of the deck: `following` while the deck is the timecode
    // source and synchronisation is on.
    void idle(bool following);
    // The program's deck goes: what the link holds of its JACK device is let go, before the
    // device itself may go (the next program's first idle pass finds its own).
    void forget();
    // The JACK device of the engine, or null when the engine runs on another.
    static audio::JackAudio* jackDevice();
    // The settings (defaults: drive on, timebase off).
    static bool drives();
    static bool timebaseWanted();
    // Whether the transport follows JACK now, and whether it is locked to a rolling JACK.
    bool following() const { return following_; }
    bool locked() const { return locked_.load(std::memory_order_acquire); }
    // JACK's position the last locked start rolled from, in seconds (main thread).
    double startSeconds() const { return double(startFrame_) / double(std::max<uint32_t>(rate_.load(), 1)); }
    // The locked starts made so far (main thread): each start of the transport on JACK's line,
    // after JACK rolled, after a locate while it rolls, and after a relock.
    uint64_t lockedStarts() const { return lockedStarts_; }
    // What made the follower start the transport again on a rolling JACK's line (main thread):
    // JACK rolled off the line it was held for (or without waiting), the engine's frames left
    // JACK's, or the transport stayed at rest while JACK rolled.
    struct Relocks {
        uint64_t offLine = 0;
        uint64_t engineLeft = 0;
        uint64_t atRest = 0;
        int64_t lastMismatch = 0; // JACK's frame less the engine's, at the last relock for it
    };
    Relocks relocks() const { return relockCounts_; }

    // --- TTransportClient (the transport's thread) --------------------------------------
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime& left, const TTime& right) override;
    bool cycleWrapped() override;
    // Driving a JACK transport at rest, the start moves onto JACK's line: to the period
    // that writes it, which JACK is held to roll from.
    double alignStart(double clockSeconds) override;

    // --- audio::JackTimebase (JACK's process thread) ------------------------------------
    bool barPosition(uint64_t frame, uint32_t rate, audio::JackBarPosition& position) noexcept override;

    // Publishes a fresh copy of the transport's maps for the timebase callback.
    void publishMaps();

private:
    ZOVJackTransport() = default;
    void follow(audio::JackAudio& jack, const audio::JackTransportState& state);
    void keepTimebase(audio::JackAudio* jack);
    void keepCycleJump(audio::JackAudio* jack, bool following);
    void followStart(audio::JackAudio& jack, const audio::JackTransportState& state);
    void hold(uint64_t frame, uint64_t graphFrame);
    bool leftJack(audio::JackAudio& jack, const audio::JackTransportState& state);
    void keepMasterOnFrame(audio::JackAudio& jack);
    // The engine's reading of JACK's frame in a block (the audio thread).
    static bool outsideFrame(void* context, EngineOutsideFrame& frame) noexcept;
    uint64_t frameOf(double seconds) const;

    bool registered_ = false;
    bool following_ = false;
    bool wasRolling_ = false;
    bool relocking_ = false; // stopped for a relock, which follows once the transport rests
    int64_t lockOffset_ = 0; // JACK's frame minus its graph frame, as locked
    uint64_t stoppedFrame_ = UINT64_MAX;
    uint64_t cueFrame_ = UINT64_MAX;  // where the transport is cued to start on JACK's line
    uint64_t startFrame_ = 0;         // where the last locked start began
    uint64_t lockedStarts_ = 0;       // the locked starts made
    uint64_t cuedFor_ = UINT64_MAX;   // the starting JACK's frame the transport is cued to
    uint64_t heldFrame_ = UINT64_MAX; // the starting JACK's frame the device holds it for,
    uint64_t heldAt_ = 0;             // until the period with this graph frame
    audio::JackAudio* holding_ = nullptr; // the device told to hold JACK's starts
    audio::JackAudio* jumping_ = nullptr; // the device told to make the cycle's jumps
    int64_t mismatch_ = 0;            // JACK's frame less the engine's, as last seen off
    int32_t mismatches_ = 0;          // periods in a row it was seen
    uint64_t mismatchPeriods_ = 0;    // JACK's period count at that reading
    std::vector<int64_t> relocks_;    // the mismatches relocked for since the play was last on JACK's frame
    Relocks relockCounts_;
    uint64_t stopsSeen_ = 0;          // the transport's stop requests, as last seen
    bool stopping_ = false;           // the program's stop went to JACK, which is to stop
    uint64_t stoppingSince_ = 0;      // JACK's period count when it went
    uint64_t restingFrom_ = UINT64_MAX; // JACK's frame from which a locked transport was seen at rest
    std::atomic<bool> locked_{false};
    // What the transport's thread reads of the idle pass's findings.
    std::atomic<audio::JackAudio*> jack_{nullptr};
    std::atomic<bool> drive_{false};
    // Whether the device makes the cycle's jumps on JACK's line (the wrap locates JACK no more).
    std::atomic<bool> jumpsOnLine_{false};
    // The program's own start from rest that JACK is held for: the period and JACK's frame.
    std::atomic<uint64_t> masterAt_{0};
    std::atomic<uint64_t> masterFrame_{UINT64_MAX};
    std::atomic<double> left_{0.0};
    std::atomic<uint32_t> rate_{48000};

    // The maps the timebase callback reads, and those retired with the period count after
    // which no callback can still read them.
    std::atomic<const ZOVTimebaseMaps*> maps_{nullptr};
    std::unique_ptr<const ZOVTimebaseMaps> current_;
    std::deque<std::pair<uint64_t, std::unique_ptr<const ZOVTimebaseMaps>>> retired_;
    double publishedAt_ = -1.0;
    bool master_ = false;
};

} // namespace lumetra
