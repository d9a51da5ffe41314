#include "midi/effects/builtin/ArpEngine.h"

#include "devices/core/PMidiEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace lumetra {
namespace {

using Mode = ArpSharedState::Mode;

struct Sent {
    int32_t pitch;
    int32_t velocity;
    double time;
    double length;
    bool played;
    bool live;
};

// The engine's owner: two time-ordered queues, the notes sent, a scripted generator.
class TestOwner : public ArpEngineOwner {
public:
    ~TestOwner() override
    {
        for (auto* queue : {&played, &live})
            for (PEvent* event : *queue)
                event->release();
    }
    ArpSharedState& arpState(bool) override { return state; }
    PEvent* takeArpInput(bool isPlayed, double fromTicks, double toTicks) override
    {
        auto& queue = isPlayed ? played : live;
        auto due = queue.end();
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if ((*it)->getTime() >= fromTicks && (*it)->getTime() < toTicks &&
                (due == queue.end() || (*it)->getTime() < (*due)->getTime()))
                due = it;
        if (due == queue.end())
            return nullptr;
        PEvent* event = *due;
        queue.erase(due);
        return event;
    }
    void requeueArpInput(bool isPlayed, PEvent* event) override { (isPlayed ? played : live).push_back(event); }
    PMidiEvent* makeArpNote() override { return new PMidiEvent(0x90, 0, 0); }
    void sendArpNote(bool, PMidiEvent* note) override
    {
        sent.push_back({note->getData1(), note->getData2(), note->getTime(), note->getLength(),
                        note->hasFlag(PEvent::kTransportTimeFlag), note->hasFlag(PMidiEvent::kLiveInputFlag)});
    }
    uint32_t arpRandom() override
    {
        if (randoms.empty())
            return 0;
        const uint32_t value = randoms.front();
        randoms.pop_front();
        return value;
    }

    void key(bool isPlayed, int32_t pitch, int32_t velocity, double time, double length = 0.0)
    {
        auto* event = new PMidiEvent(0x90, uint8_t(pitch), uint8_t(velocity));
        event->setTime(time);
        event->setLength(length);
        (isPlayed ? played : live).push_back(event);
    }
    std::vector<int32_t> pitches() const
    {
        std::vector<int32_t> out;
        for (const Sent& note : sent)
            out.push_back(note.pitch);
        return out;
    }

    ArpSharedState state;
    std::vector<PEvent*> played;
    std::vector<PEvent*> live;
    std::vector<Sent> sent;
    std::deque<uint32_t> randoms;
};

// As the arpeggiator drives it: a step per tick over [from, to).
void run(ArpEngine& engine, double from, double to)
{
    for (engine.clock = from; engine.clock < to; engine.clock += 1.0)
        engine.step();
}

// A three-note chord held from tick 0 for a long time.
void holdChord(TestOwner& owner, std::initializer_list<int32_t> keys, bool isPlayed = true)
{
    for (int32_t key : keys)
        owner.key(isPlayed, key, 100, 0.0, isPlayed ? 100000.0 : 0.0);
}

TEST(ArpEngineTest, TheThresholdKeyStartsTheArpeggioOnItsTick)
{
    struct Case {
        int32_t keys;
        bool runs;
        double firstNote;
    };
    // Threshold 3: keys come at ticks 0, 100, 200, 300.
    for (const Case& c : {Case{2, false, 0.0}, Case{3, true, 200.0}, Case{4, true, 200.0}}) {
        TestOwner owner;
        owner.state.threshold = 3;
        owner.state.quantize = 120.0;
        for (int32_t k = 0; k < c.keys; ++k)
            owner.key(true, 60 + 4 * k, 90, 100.0 * k, 5000.0);
        ArpEngine engine(owner, true);
        run(engine, 0.0, 500.0);
        EXPECT_EQ(engine.isRunning(), c.runs) << c.keys;
        ASSERT_EQ(!owner.sent.empty(), c.runs) << c.keys;
        if (c.runs) {
            EXPECT_DOUBLE_EQ(owner.sent[0].time, c.firstNote);
            EXPECT_DOUBLE_EQ(owner.sent[1].time, c.firstNote + 120.0);
            EXPECT_EQ(owner.sent[0].velocity, 90);
            EXPECT_DOUBLE_EQ(owner.sent[0].length, 120.0);
            EXPECT_TRUE(owner.sent[0].played);
            EXPECT_FALSE(owner.sent[0].live);
        }
    }
}

TEST(ArpEngineTest, APatternWalksTheInversionsAndTurnsAtTheRange)
{
    struct Case {
        const char* name;
        uint32_t mode;
        std::vector<int32_t> notes; // four passes of 4 2 3 1
        bool upAfterTwoPasses;
    };
    const Case cases[] = {
        // Step 4 over three notes is the lowest an octave up; each pass moves the lowest
        // note above the highest until the next inversion would pass 72, then it turns.
        {"Normal", 0, {72, 64, 67, 60, 76, 67, 72, 64, 72, 64, 67, 60, 76, 67, 72, 64}, false},
        // Up only folds the chord back to the bottom of the range instead.
        {"Up Only", Mode::kUpOnly, {72, 64, 67, 60, 76, 67, 72, 64, 72, 64, 67, 60, 76, 67, 72, 64}, true},
        // Down only starts downwards and, instead of turning, folds the chord up to the
        // top of the range.
        {"Down Only", Mode::kDownOnly, {72, 64, 67, 60, 76, 67, 72, 64, 72, 64, 67, 60, 76, 67, 72, 64}, false},
        // Invert plays the pattern backwards from the start and after every turn.
        {"Invert", Mode::kInvert, {60, 67, 64, 72, 64, 72, 67, 76, 72, 64, 67, 60, 64, 72, 67, 76}, false},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        owner.state.mode = c.mode;
        owner.state.range = 12;
        owner.state.quantize = 10.0;
        holdChord(owner, {60, 64, 67});
        ArpEngine engine(owner, true);
        run(engine, 0.0, 79.0); // steps at 0 .. 70 and the one at 80 is due at 79
        EXPECT_EQ(engine.isGoingUp(), c.upAfterTwoPasses) << c.name;
        run(engine, 79.0, 159.0);
        EXPECT_EQ(owner.pitches(), c.notes) << c.name;
        EXPECT_EQ(engine.getLower(), 60) << c.name;
        EXPECT_EQ(engine.getUpper(), 72) << c.name;
    }
}

TEST(ArpEngineTest, PatternStepsBendASemitoneAndAZeroStepEndsThePattern)
{
    TestOwner owner;
    owner.state.pattern = {0x21, 0x12, 3, 0, 1};
    owner.state.patternLength = 5;
    owner.state.quantize = 10.0;
    holdChord(owner, {60, 64, 67});
    ArpEngine engine(owner, true);
    run(engine, 0.0, 39.0);
    // After the zero step the pattern starts again on the next inversion (64 67 72).
    EXPECT_EQ(owner.pitches(), (std::vector<int32_t>{61, 63, 67, 65}));
}

TEST(ArpEngineTest, TheWalkGoesOnAnOctaveFurtherAcrossTheTableEndAndTurnsAtTheRange)
{
    struct Case {
        const char* name;
        uint32_t mode;
        int32_t range;
        std::vector<int32_t> notes;
    };
    const Case cases[] = {
        {"up", Mode::kWalk, 0, {60, 64, 67, 72, 76, 79, 84, 88}},
        {"down only", Mode::kWalk | Mode::kDownOnly, 0, {67, 64, 60, 55, 52, 48, 43, 40}},
        // Past 84 (84 88 91) every note above 78 sinks an octave (67 72 76) and the walk
        // turns down from the top; below 60 (55 60 64) every note below 61 rises an octave
        // (64 67 72) and it turns up from the bottom.
        {"turning",
         Mode::kWalk,
         24,
         {60, 64, 67, 72, 76, 79, 84, 76, 72, 67, 64, 60, 64, 67, 72, 76}},
    };
    for (const Case& c : cases) {
        TestOwner owner;
        owner.state.mode = c.mode;
        owner.state.range = c.range;
        owner.state.quantize = 10.0;
        holdChord(owner, {60, 64, 67});
        ArpEngine engine(owner, true);
        run(engine, 0.0, 10.0 * double(c.notes.size()) - 1.0);
        EXPECT_EQ(owner.pitches(), c.notes) << c.name;
    }
}

TEST(ArpEngineTest, RandomNotesComeFromTheTableFoldedIntoTheRange)
{
    TestOwner owner;
    owner.state.mode = Mode::kRandom;
    owner.state.range = 24; // 60 .. 84: three octaves to choose from
    owner.state.quantize = 10.0;
    // Pairs: octave, entry. 0xFFFF is -1 as a 16-bit value: its remainder's size counts.
    owner.randoms = {2, 2, 0, 0, 1, 1, 0xFFFF, 0xFFFF, 0x10002, 0x10001};
    holdChord(owner, {60, 64, 67});
    ArpEngine engine(owner, true);
    run(engine, 0.0, 49.0);
    // 67 + 24 = 91 comes down an octave.
    EXPECT_EQ(owner.pitches(), (std::vector<int32_t>{79, 60, 76, 76, 76}));
}

TEST(ArpEngineTest, APlayedNoteReleasesItsKeyATickBeforeItsEnd)
{
    struct Case {
        double length;
        double releasedAt;
    };
    for (const Case& c : {Case{480.0, 479.0}, Case{3.0, 2.0}, Case{2.0, 2.0}, Case{1.0, 1.0}}) {
        TestOwner owner;
        owner.key(true, 60, 100, 0.0, c.length);
        ArpEngine engine(owner, true);
        run(engine, 0.0, c.releasedAt);
        EXPECT_EQ(engine.getHeldCount(), 1) << c.length;
        EXPECT_TRUE(engine.isRunning()) << c.length;
        run(engine, c.releasedAt, c.releasedAt + 1.0);
        EXPECT_EQ(engine.getHeldCount(), 0) << c.length;
        EXPECT_FALSE(engine.isRunning()) << c.length;
        EXPECT_TRUE(owner.played.empty()) << c.length;
    }
}

TEST(ArpEngineTest, LiveKeysStayHeldUntilTheirKeyUpAndItsNotesAreLive)
{
    TestOwner owner;
    owner.state.quantize = 10.0;
    owner.state.pattern = {1};
    owner.state.patternLength = 1;
    owner.key(false, 62, 80, 0.0);
    owner.key(false, 62, 0, 45.0);
    ArpEngine engine(owner, false);
    // The live engine takes everything due up to the tick, however early.
    engine.clock = 30.0;
    engine.nextStep = 0.0;
    engine.step();
    EXPECT_TRUE(engine.isRunning());
    run(engine, 31.0, 60.0);
    EXPECT_FALSE(engine.isRunning());
    ASSERT_FALSE(owner.sent.empty());
    EXPECT_EQ(owner.sent[0].pitch, 62);
    EXPECT_TRUE(owner.sent[0].live);
    EXPECT_FALSE(owner.sent[0].played);
}

TEST(ArpEngineTest, MuteAdvancesTheStepsSilently)
{
    TestOwner owner;
    owner.state.quantize = 10.0;
    owner.state.mute = true;
    holdChord(owner, {60, 64, 67});
    ArpEngine engine(owner, true);
    run(engine, 0.0, 29.0);
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_DOUBLE_EQ(engine.nextStep, 30.0);
    owner.state.mute = false;
    run(engine, 29.0, 39.0);
    ASSERT_EQ(owner.sent.size(), 1u);
    // On the grid that went on while muted; the pattern took no step meanwhile.
    EXPECT_EQ(owner.sent[0].pitch, 72);
    EXPECT_DOUBLE_EQ(owner.sent[0].time, 30.0);
}

TEST(ArpEngineTest, NotesOutsideTheLimitsAreDroppedNotMoved)
{
    TestOwner owner;
    owner.state.quantize = 10.0;
    owner.state.lowerLimit = 64;
    owner.state.upperLimit = 67;
    holdChord(owner, {63, 64, 67, 68});
    ArpEngine engine(owner, true);
    run(engine, 0.0, 39.0);
    // 68, 64, 67, 63: one above, at each limit, one below.
    EXPECT_EQ(owner.pitches(), (std::vector<int32_t>{64, 67}));
    EXPECT_DOUBLE_EQ(owner.sent[0].time, 10.0);
}

TEST(ArpEngineTest, OneCallSendsAtMost999DueSteps)
{
    struct Case {
        double clock;
        size_t first;
        size_t second;
    };
    for (const Case& c : {Case{998.0, 998, 0}, Case{999.0, 999, 0}, Case{1000.0, 999, 1}}) {
        TestOwner owner;
        owner.state.quantize = 1.0;
        holdChord(owner, {60, 64, 67});
        ArpEngine engine(owner, true);
        run(engine, 0.0, 1.0); // the steps at 0 and 1
        owner.sent.clear();
        engine.clock = c.clock;
        engine.step();
        EXPECT_EQ(owner.sent.size(), c.first) << c.clock;
        engine.step();
        EXPECT_EQ(owner.sent.size(), c.first + c.second) << c.clock;
    }
}

TEST(ArpEngineTest, RecModePlaysTheChordTableFromTheLowestKey)
{
    TestOwner owner;
    owner.state.mode = Mode::kRecMode;
    owner.state.quantize = 10.0;
    owner.key(false, 60, 70, 0.0);
    owner.key(false, 72, 90, 0.0);
    ArpEngine engine(owner, false);
    run(engine, 0.0, 39.0);
    // 64 69 74 79 moved to start on 60, at the last key's velocity.
    EXPECT_EQ(owner.pitches(), (std::vector<int32_t>{75, 65, 70, 60}));
    EXPECT_EQ(owner.sent[0].velocity, 90);
    owner.key(false, 60, 0, 40.0);
    owner.key(false, 72, 0, 40.0);
    run(engine, 39.0, 41.0);
    EXPECT_FALSE(engine.isRunning());
}

TEST(ArpEngineTest, QuantizedStartWaitsForTheGridWhileTheTransportRuns)
{
    struct Case {
        bool running;
        double firstNote;
    };
    for (const Case& c : {Case{true, 120.0}, Case{false, 130.0}}) {
        TestOwner owner;
        owner.state.mode = Mode::kQuantizedStart;
        owner.state.transportRunning = c.running;
        owner.state.quantize = 120.0;
        owner.key(true, 60, 100, 130.0, 1000.0);
        ArpEngine engine(owner, true);
        run(engine, 0.0, 300.0);
        ASSERT_FALSE(owner.sent.empty());
        EXPECT_DOUBLE_EQ(owner.sent[0].time, c.firstNote);
    }
}

TEST(ArpEngineTest, ResetLetsGoOfEveryKey)
{
    TestOwner owner;
    holdChord(owner, {60, 64, 67});
    ArpEngine engine(owner, true);
    run(engine, 0.0, 5.0);
    owner.state.velocity = 100;
    engine.reset();
    EXPECT_EQ(engine.getHeldCount(), 0);
    EXPECT_EQ(owner.state.velocity, 64);
    engine.step();
    EXPECT_FALSE(engine.isRunning());
}

} // namespace
} // namespace lumetra
