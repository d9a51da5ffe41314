// The server's frame clock against a server whose periods start on a true line but whose
// callbacks run late, a little in most periods and by milliseconds in bursts: the clock keeps
// its distances to the true line within half a frame, at the card's own rate, across the
// 32-bit frame wrap, and follows the server when it re-anchors its timing.
#include "platform/jack/JackFrameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace lumetra::jack {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 48000;
constexpr uint32_t kPeriod = 128;
constexpr double kPeriodUsecs = kPeriod * 1e6 / kRate;
// How far the line may stray from the true one, in microseconds: half a frame.
constexpr double kStray = 1e6 / kRate / 2;

// A server: the true start of each period and how late its callback runs (microseconds).
struct Server {
    double drift = 0;           // the card's rate against the host clock
    double trueOrigin = 1e9;
    uint32_t frame = 0;
    uint64_t periods = 0;
    std::mt19937 random{7};

    double trueStart() const { return trueOrigin + double(periods) * kPeriodUsecs * (1 + drift); }
    // The host nanoseconds at which this period's callback runs, `late` after its start.
    double period(double late) const { return (trueStart() + late) * 1000; }
    void step()
    {
        ++periods;
        frame += kPeriod;
    }
    // The server's timing starts again `by` microseconds later (an xrun).
    void reanchor(double by) { trueOrigin += by; }
    // Tens of microseconds late most periods, a period in ten as late as a period allows,
    // and twice a second a burst of twenty periods late by milliseconds.
    double lateness(uint64_t k)
    {
        std::uniform_real_distribution<double> small(8, 60);
        std::uniform_real_distribution<double> large(200, 2600);
        if (k % 187 < 20 || k % 10 == 3)
            return large(random);
        return small(random);
    }
};

TEST(JackFrameClock, KeepsToTheTrueLineThroughLatePeriodsAtTheCardsRateAndAcrossTheWrap)
{
    struct Case {
        double drift;
        uint32_t firstFrame;
    };
    for (const Case c : {Case{0, 0}, Case{100e-6, 0}, Case{-100e-6, 0}, Case{0, UINT32_MAX - 20 * kPeriod},
                         Case{37e-6, UINT32_MAX - 3000 * kPeriod}}) {
        SCOPED_TRACE(testing::Message() << "drift " << c.drift << ", first frame " << c.firstFrame);
        JackFrameClock clock;
        Server server;
        server.drift = c.drift;
        server.frame = c.firstFrame;
        double lastHost = 0;
        // From the third second on at the nominal rate; a card off it has its rate learnt
        // (between window minima) by the sixth, and the line keeps the place it had then.
        const auto settled = uint64_t((c.drift == 0 ? 3 : 6) * kRate / kPeriod);
        double place = NAN;
        double worst = 0;
        for (uint64_t k = 0; k < uint64_t(12 * kRate / kPeriod); ++k) {
            const JackFrameClock::Line line = clock.observe(server.frame, server.period(server.lateness(k)), kRate);
            EXPECT_EQ(line.frame, server.frame);
            if (k > settled) {
                EXPECT_NEAR(line.host - lastHost, kPeriodUsecs * 1000 * (1 + c.drift), 10000.0) << k;
                const double off = line.host / 1000 - server.trueStart();
                if (std::isnan(place))
                    place = off;
                worst = std::max(worst, std::abs(off - place));
                // Inside the period too.
                EXPECT_NEAR(line.hostOf(server.frame + 64) / 1000 - (server.trueStart() + 64 * 1e6 / kRate * (1 + c.drift)),
                            off, 0.01);
            }
            lastHost = line.host;
            server.step();
        }
        // At the nominal rate the line keeps its place within half a frame, 8 us late as the
        // earliest callbacks are. A card off it leaves the line where it was when its rate
        // was learnt, within what it ran away in three seconds, and a line that ran late of
        // the starts comes down only as fast as the clock lets it fall.
        if (c.drift == 0) {
            EXPECT_LT(worst, kStray) << "the line moves against the true starts";
            EXPECT_NEAR(place, 8.0, kStray);
        } else {
            EXPECT_LT(worst, JackFrameClock::kFallAllowance * 6e6 + kStray);
            EXPECT_LT(std::abs(place), std::abs(c.drift) * 3e6 + kStray);
        }
    }
}

TEST(JackFrameClock, StartsAgainWhenTheServerReanchorsItsTiming)
{
    struct Case {
        bool told;  // the xrun callback ran
        double by;
    };
    for (const Case c : {Case{true, 3000}, Case{true, 300}, Case{false, 40000}, Case{true, 0}}) {
        SCOPED_TRACE(testing::Message() << (c.told ? "told" : "not told") << ", " << c.by << " us");
        JackFrameClock clock;
        Server server;
        const uint64_t xrunAt = uint64_t(5 * kRate / kPeriod);
        double worstAfter = 0;
        for (uint64_t k = 0; k < uint64_t(8 * kRate / kPeriod); ++k) {
            if (k == xrunAt) {
                server.reanchor(c.by);
                if (c.told)
                    clock.restart();
            }
            const JackFrameClock::Line line = clock.observe(server.frame, server.period(server.lateness(k)), kRate);
            // Half a second after the xrun the line is the new one.
            if (k > xrunAt + uint64_t(0.5 * kRate / kPeriod))
                worstAfter = std::max(worstAfter, std::abs(line.host / 1000 - server.trueStart()));
            server.step();
        }
        EXPECT_LT(worstAfter, 8.0 + kStray);
    }
}

TEST(JackFrameClock, FramesThatGoBackOrLeapOrAnotherRateStartTheLineAgain)
{
    JackFrameClock clock;
    JackFrameClock::Line line = clock.observe(1000, 5e9 + 250, kRate);
    EXPECT_DOUBLE_EQ(line.host, 5e9 + 250);
    EXPECT_NEAR(line.nanosPerFrame, 1e9 / kRate, 1e-9);
    line = clock.observe(1000 + kPeriod, (5e6 + kPeriodUsecs) * 1000 + 250, kRate);
    EXPECT_NEAR(line.host, (5e6 + kPeriodUsecs) * 1000 + 250, 1e-3);
    EXPECT_NEAR(line.framesAfter(line.host + 10 * line.nanosPerFrame), 10.0, 1e-9);
    // A new server of the same name counts from 0 again.
    line = clock.observe(0, 9e9 + 250, kRate);
    EXPECT_NEAR(line.host, 9e9 + 250, 1e-3);
    // A server that stood still for ten seconds.
    line = clock.observe(uint32_t(10 * kRate), 20e9 + 250, kRate);
    EXPECT_NEAR(line.host, 20e9 + 250, 1e-3);
    // Another rate begins a line of its own.
    line = clock.observe(uint32_t(10 * kRate) + 256, (20e6 + 5000) * 1000 + 250, 44100);
    EXPECT_NEAR(line.host, (20e6 + 5000) * 1000 + 250, 1e-3);
    EXPECT_NEAR(line.nanosPerFrame, 1e9 / 44100, 1e-9);
    EXPECT_EQ(clock.last().frame, line.frame);
    EXPECT_DOUBLE_EQ(clock.last().host, line.host);
}

// The line a device holds keeps its place while the clock's corrects its own by up to the
// held line's bound, takes the clock's rate keeping its place where that changes, and the
// clock's place beyond the bound.
TEST(JackFrameClock, AHeldLineKeepsItsPlaceUpToItsBoundAndFollowsTheClocksRate)
{
    constexpr double kNanos = 1e9 / kRate;
    const JackFrameClock::Line held{1000, 5e9, kNanos};
    constexpr uint32_t kAt = 1000 + 48000;
    const double heldThere = held.hostOf(kAt);
    struct Case {
        const char* what;
        double moved;  // the clock's place at kAt against the held line's (nanoseconds)
        bool follows;
    };
    for (const Case& c : {Case{"the same place", 0, false}, Case{"a fraction of a frame earlier", -10000, false},
                          Case{"a few frames later", 100000, false},
                          Case{"one below the bound", JackFrameClock::kHeldParts - 1, false},
                          Case{"at the bound", JackFrameClock::kHeldParts, false},
                          Case{"one above the bound", JackFrameClock::kHeldParts + 1, true},
                          Case{"one above the bound, earlier", -JackFrameClock::kHeldParts - 1, true}}) {
        SCOPED_TRACE(c.what);
        const JackFrameClock::Line clock{kAt, heldThere + c.moved, kNanos};
        const JackFrameClock::Line next = JackFrameClock::follow(held, clock, kAt);
        EXPECT_DOUBLE_EQ(next.hostOf(kAt), c.follows ? heldThere + c.moved : heldThere);
        EXPECT_DOUBLE_EQ(next.nanosPerFrame, kNanos);
    }
    // Another rate: the same place at this frame, the new rate after it.
    const JackFrameClock::Line faster{kAt, heldThere + 20000, kNanos * (1 - 1e-5)};
    const JackFrameClock::Line next = JackFrameClock::follow(held, faster, kAt);
    EXPECT_DOUBLE_EQ(next.hostOf(kAt), heldThere);
    EXPECT_DOUBLE_EQ(next.nanosPerFrame, faster.nanosPerFrame);
    EXPECT_NEAR(next.hostOf(kAt + 48000) - heldThere, 48000 * faster.nanosPerFrame, 1e-3);
    // None held yet: the clock's line.
    const JackFrameClock::Line first = JackFrameClock::follow({}, faster, kAt);
    EXPECT_DOUBLE_EQ(first.hostOf(kAt), faster.hostOf(kAt));
    EXPECT_DOUBLE_EQ(first.nanosPerFrame, faster.nanosPerFrame);
}

// Each held line that puts the frames elsewhere adds how far to the moves, whatever its rate;
// one that only takes another rate at its frame adds nothing, and neither does the first line
// a device holds after it let the last one go.
TEST(JackFrameClock, TheHeldLinesMovesAddUpItsChangesOfPlaceAndNotOfRate)
{
    constexpr double kNanos = 1e9 / kRate;
    JackFrameClock clock;
    EXPECT_EQ(clock.heldMoves(), 0.0);
    const JackFrameClock::Line first{1000, 5e9, kNanos};
    clock.hold(first);
    EXPECT_EQ(clock.heldMoves(), 0.0);
    // Another rate from frame 49000 on, the same place there.
    const JackFrameClock::Line faster{49000, first.hostOf(49000), kNanos * (1 - 1e-5)};
    clock.hold(faster);
    EXPECT_DOUBLE_EQ(clock.heldMoves(), 0.0);
    // Three milliseconds earlier at a later frame, and 1.5 ms later after that.
    const JackFrameClock::Line earlier{97000, faster.hostOf(97000) - 3e6, faster.nanosPerFrame};
    clock.hold(earlier);
    EXPECT_NEAR(clock.heldMoves(), -3e6, 1e-3);
    clock.hold({98000, earlier.hostOf(98000) + 1.5e6, kNanos});
    EXPECT_NEAR(clock.heldMoves(), -1.5e6, 1e-3);
    EXPECT_EQ(clock.scheduling({}).frame, 98000u);
    // Released, the next device's first line starts from nothing held.
    clock.release();
    clock.hold({200000, 9e9, kNanos});
    EXPECT_NEAR(clock.heldMoves(), -1.5e6, 1e-3);
}

}} // namespace
} // namespace lumetra::jack
