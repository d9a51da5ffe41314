// The link ring as three computers run it: every station's engine on a thread of its own, each
// block of a station's link output reaching the next station's input a block later. A station's
// block b waits only for the block b - 1 of the one before it, so the words on every wire, the
// chase and the MIDI are those of the same ring run on one thread, frame for frame, however the
// threads were scheduled.
#include "engine/tests/support/SkarnStations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace skarn_test;

// What a station does after its block b (its deck has run): the user's actions.
using Script = std::function<void(size_t station, Station&, int64_t block)>;

// What a station showed: every word it sent, and its state at a check point and at the end.
struct Trace {
    uint64_t wire = 14695981039346656037ull; // FNV-1a of every output block
    double positionAtCheck = -1;
    bool runningAtCheck = false;
    double position = 0;
    bool running = false;
    int32_t starts = 0, stops = 0;
    uint32_t requestsSeen = 0;
    int32_t midiReceived = 0;
    double midiTime = 0;
    bool midiFlag = false;
    std::array<uint8_t, 4> midiBytes{};

    void addBlock(const std::array<uint8_t, kFrames * 3>& out)
    {
        for (uint8_t byte : out)
            wire = (wire ^ byte) * 1099511628211ull;
    }
    void finish(const Station& s)
    {
        position = s.position;
        running = s.running;
        starts = s.starts;
        stops = s.stops;
        requestsSeen = s.requestsSeen;
        midiReceived = s.midiReceived;
        midiTime = s.midiTime;
        midiFlag = s.midiFlag;
        std::memcpy(midiBytes.data(), s.midiBytes, 4);
    }
    bool operator==(const Trace&) const = default;
};

constexpr uint8_t kIds[3] = {10, 20, 30};

void afterBlock(size_t i, Station& s, int64_t block, int64_t check, const Script& script, Trace& trace)
{
    trace.addBlock(s.out);
    s.deck();
    script(i, s, block);
    if (block == check) {
        trace.positionAtCheck = s.position;
        trace.runningAtCheck = s.running;
    }
}

// The ring on one thread: every station's block b, then every deck.
std::vector<Trace> runOnOneThread(int64_t blocks, int64_t check, const Script& script)
{
    Ring ring({kIds[0], kIds[1], kIds[2]});
    std::vector<Trace> traces(3);
    for (int64_t b = 0; b < blocks; ++b) {
        for (size_t i = 0; i < 3; ++i)
            ring[i].in = ring[(i + 2) % 3].out;
        for (size_t i = 0; i < 3; ++i)
            ring[i].block(b);
        for (size_t i = 0; i < 3; ++i)
            afterBlock(i, ring[i], b, check, script, traces[i]);
    }
    for (size_t i = 0; i < 3; ++i)
        traces[i].finish(ring[i]);
    return traces;
}

// The ring with a thread a station. Each wire holds a few blocks the next station has not
// taken yet; a station waits for its input and for room on its output, at most a minute.
class ThreadedRing {
public:
    static constexpr int64_t kDepth = 4;

    std::vector<Trace> run(int64_t blocks, int64_t check, const Script& script)
    {
        std::vector<Trace> traces(3);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < 3; ++i)
            threads.emplace_back([&, i] { runStation(i, blocks, check, script, traces[i]); });
        for (auto& t : threads)
            t.join();
        for (size_t i = 0; i < 3; ++i)
            traces[i].finish(*stations_[i]);
        return traces;
    }
    bool timedOut() const { return timedOut_; }

private:
    struct Wire {
        std::array<std::array<uint8_t, kFrames * 3>, kDepth> blocks{};
        int64_t given = 0; // blocks put on the wire
        int64_t taken = 0; // blocks the next station took off it
    };

    template <typename Ready>
    bool waitFor(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ready() || timedOut_; }))
            timedOut_ = true;
        return !timedOut_;
    }

    void runStation(size_t i, int64_t blocks, int64_t check, const Script& script, Trace& trace)
    {
        Station& s = *stations_[i];
        Wire& in = wires_[(i + 2) % 3]; // from the station before
        Wire& out = wires_[i];
        for (int64_t b = 0; b < blocks; ++b) {
            if (b > 0) {
                std::unique_lock lock(mutex_);
                if (!waitFor(lock, [&] { return in.given >= b; }))
                    return;
                s.in = in.blocks[size_t((b - 1) % kDepth)];
                ++in.taken;
            }
            changed_.notify_all();
            s.block(b);
            {
                std::unique_lock lock(mutex_);
                if (!waitFor(lock, [&] { return out.given - out.taken < kDepth; }))
                    return;
                out.blocks[size_t(b % kDepth)] = s.out;
                ++out.given;
            }
            changed_.notify_all();
            afterBlock(i, s, b, check, script, trace);
        }
    }

    std::unique_ptr<Station> stations_[3] = {std::make_unique<Station>(kIds[0]), std::make_unique<Station>(kIds[1]),
                                             std::make_unique<Station>(kIds[2])};
    Wire wires_[3];
    std::mutex mutex_;
    std::condition_variable changed_;
    bool timedOut_ = false;
};

TEST(SkarnRingThreads, ThreeEnginesOnTheirOwnThreadsStartChaseStopAndCarryMidiFrameForFrame)
{
    const uint8_t note[4] = {0x90, 60, 100, 1};
    const uint8_t program[4] = {0xC1, 7, 0, 2};
    const int64_t check = kSecond * 7;
    const int64_t blocks = kSecond * 11;
    // The first station locates, starts and later stops; it sends a timed note on the way,
    // and the last one an untimed program change.
    const Script script = [&](size_t i, Station& s, int64_t b) {
        if (i == 0 && b == kSecond)
            s.locate(441000);
        if (i == 0 && b == kSecond * 3)
            s.start();
        if (i == 0 && b == kSecond * 4) {
            ASSERT_TRUE(s.channel.queueMidi(485100, note, 0, true));
        }
        if (i == 2 && b == kSecond * 5) {
            ASSERT_TRUE(s.channel.queueMidi(-1, program, 0, false));
        }
        if (i == 0 && b == kSecond * 8)
            s.userStop();
    };
    const std::vector<Trace> alone = runOnOneThread(blocks, check, script);
    ThreadedRing ring;
    const std::vector<Trace> threaded = ring.run(blocks, check, script);
    ASSERT_FALSE(ring.timedOut()) << "a station waited a minute for its neighbour";

    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(threaded[i].wire, alone[i].wire) << "the words on the wire differ from the ring on one thread";
        EXPECT_EQ(threaded[i].positionAtCheck, alone[i].positionAtCheck);
        EXPECT_TRUE(threaded[i] == alone[i]);
        // Playing, the followers chase the first station to within the sync's rounding.
        EXPECT_TRUE(threaded[i].runningAtCheck);
        EXPECT_NEAR(threaded[i].positionAtCheck, threaded[0].positionAtCheck, 2.0);
        // Stopped, every station stands where the first stopped.
        EXPECT_FALSE(threaded[i].running);
        EXPECT_EQ(threaded[i].position, threaded[0].position);
        EXPECT_EQ(threaded[i].starts, 1);
        EXPECT_EQ(threaded[i].stops, 1);
    }
    EXPECT_EQ(threaded[0].requestsSeen, 0u) << "the starting station takes no command";
    // The note reached the two others with its time, and the program change the first two;
    // no station heard its own.
    const struct {
        size_t station;
        const uint8_t* bytes;
        double time;
        bool flag;
    } heard[] = {{0, program, -1, false}, {1, program, -1, false}, {2, note, 485100, true}};
    for (const auto& h : heard) {
        SCOPED_TRACE(h.station);
        EXPECT_EQ(threaded[h.station].midiReceived, h.station == 1 ? 2 : 1);
        EXPECT_EQ(threaded[h.station].midiTime, h.time);
        EXPECT_EQ(threaded[h.station].midiFlag, h.flag);
        EXPECT_EQ(std::memcmp(threaded[h.station].midiBytes.data(), h.bytes, 4), 0);
    }
}

}} // namespace
} // namespace lumetra
