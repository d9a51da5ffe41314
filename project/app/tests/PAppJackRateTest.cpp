// A project at a rate the JACK server does not run at, opened and followed as a user does. On a
// JACK server of the test's own (skipped without jackd).
#include "project/app/tests/AppJackFixture.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A 44.1 kHz project opened on a 48 kHz server: the device cannot run at the project's rate,
// which the program says, and the project plays at the server's, so that following JACK rolls
// at JACK's speed without a relock, and each stop, another client's and the panel's, stops
// both JACK and the transport, round after round: also one that comes just after a locate,
// while the transport is cued on JACK's new frame.
TEST_F(AppJackTransport, AProjectOffTheServersRateIsSaidAndFollowsJackAtItsRateStoppingAtEachStop)
{
    const std::string file = projectAt("Off", 44100);
    ASSERT_FALSE(file.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    PApplication* application = start(server, file);
    ASSERT_NE(jack_, nullptr);
    constexpr int kPlainRounds = 6, kRounds = 10;
    struct Round {
        bool rolled = false;
        int64_t pollsOffRunning = 0; // polls in a rolling second that found the transport not running
        uint64_t xruns = 0;          // the server's xruns in that second
        double apart = -1.0;         // the transport's position less JACK's, at the end of that second
        ZOVJackTransport::Relocks relocks; // the follower's, in that second
        bool jackStopped = false, transportStopped = false, stayedStopped = true;
        std::string message;
        std::string waited, last; // what the wait for the roll saw, each change
        int seen = 0;
    };
    std::vector<Round> rounds(kRounds);
    float transportRate = 0.0f, engineRate = 0.0f;
    auto moving = [] {
        const int32_t play = gTransport().getPlayState();
        return play == TGTransport::kRunning || play == TGTransport::kStarting;
    };
    std::vector<AppStep> steps = {
        until("the engine runs on the JACK device", [&] {
            char name[33] = {};
            return engineGetCurrentDriverName(name) && std::string(name) == "JACK";
        }),
        [&] {
            host.key(kKeyF2);
            return true;
        },
        [&] { return panelShown(); },
        [&] {
            transportRate = gTransport().getSampleRate();
            engineRate = float(engineGetSampleRate());
            clickOnPanel("syncActive");
            return true;
        },
        until("the deck follows JACK once Sync is on", [&] { return ZOVJackTransport::instance().following(); }),
    };
    for (int r = 0; r < kRounds; ++r) {
        Round* round = &rounds[size_t(r)];
        steps.push_back([&] {
            jack_transport_locate(jack_, kStartFrame);
            jack_transport_start(jack_);
            return true;
        });
        steps.push_back(until("the transport rolls with JACK", [&, round] {
            jack_position_t at{};
            const int32_t play = gTransport().getPlayState();
            const jack_transport_state_t jack = jackState(&at);
            const std::string message = messageShown();
            round->rolled = play == TGTransport::kRunning && jack == JackTransportRolling && message == "Lock";
            // What the wait saw, each change once: a roll that never comes says where it stuck.
            const std::string seen = "play " + std::to_string(play) + ", JACK " + std::to_string(int(jack)) +
                                     ", \"" + message + "\"";
            if (seen != round->last && round->seen < 64) {
                char at_[48];
                std::snprintf(at_, sizeof at_, " (%.3f s, frame %u)", gTransport().getPositionSeconds(), at.frame);
                round->waited += "\n  " + seen + at_;
                round->last = seen;
                ++round->seen;
            }
            return round->rolled;
        }));
        auto rolledUntil = std::make_shared<jack_nframes_t>(0);
        steps.push_back(until("a second rolled", [&, round, rolledUntil] {
            jack_position_t at{};
            if (jackState(&at) != JackTransportRolling)
                return true;
            if (*rolledUntil == 0) {
                *rolledUntil = at.frame + kRate;
                round->xruns = xruns_.load();
                round->relocks = ZOVJackTransport::instance().relocks();
            }
            if (gTransport().getPlayState() != TGTransport::kRunning)
                ++round->pollsOffRunning;
            if (at.frame < *rolledUntil)
                return false;
            round->apart = gTransport().getPositionSeconds() - double(at.frame) / kRate;
            round->xruns = xruns_.load() - round->xruns;
            const ZOVJackTransport::Relocks now = ZOVJackTransport::instance().relocks();
            round->relocks = {now.offLine - round->relocks.offLine, now.engineLeft - round->relocks.engineLeft,
                              now.atRest - round->relocks.atRest, now.lastMismatch};
            return true;
        }));
        // The later rounds locate JACK first, and stop while the transport is cued there.
        if (r >= kPlainRounds)
            steps.push_back([&] {
                jack_transport_locate(jack_, kLocateFrame);
                return true;
            });
        // Stopped by another client and by the panel's Stop in turn.
        steps.push_back([&, r] {
            if (r % 2 == 0)
                jack_transport_stop(jack_);
            else
                clickOnPanel("stop");
            return true;
        });
        steps.push_back(until(
            "JACK and the transport stop",
            [&, round] {
                round->jackStopped = jackState() == JackTransportStopped;
                round->transportStopped = !moving();
                round->message = messageShown();
                return round->jackStopped && round->transportStopped && round->message == "Idle";
            },
            5.0));
        // A lost stop rolls on: both stay stopped for half a second.
        auto restUntil = std::make_shared<std::chrono::steady_clock::time_point>();
        steps.push_back([&, round, restUntil] {
            const auto now = std::chrono::steady_clock::now();
            if (*restUntil == std::chrono::steady_clock::time_point())
                *restUntil = now + std::chrono::milliseconds(500);
            if (jackState() != JackTransportStopped || moving())
                round->stayedStopped = false;
            if (now >= *restUntil)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
            return false;
        });
    }
    steps.push_back([&] {
        clickOnPanel("syncActive");
        return true;
    });
    runSteps(*application, steps, 200000);
    application->release();
    // The server's own rate is the reason, not a guess about an external clock.
    int said = 0;
    for (const auto& record : host.alerts().records()) {
        said += record.request.message ==
                "Samplerate could not be set: the JACK server runs at " + std::to_string(kRate) + " Hz.";
        EXPECT_EQ(record.request.message.find("external sync"), std::string::npos) << record.request.message;
    }
    EXPECT_EQ(said, 1) << "the program says once that the server cannot run at the project's rate";
    EXPECT_EQ(engineRate, float(kRate));
    EXPECT_EQ(transportRate, float(kRate));
    for (int r = 0; r < kRounds; ++r) {
        const Round& round = rounds[size_t(r)];
        const std::string by = std::string(r % 2 == 0 ? "another client's stop" : "the panel's Stop") +
                               (r >= kPlainRounds ? " just after a locate" : "");
        std::printf("round %d (%s): %lld polls off running beside %llu xruns, %.4f s from JACK; relocks: %llu off "
                    "the held line, %llu the engine off JACK's frames (last by %lld frames), %llu at rest\n",
                    r, by.c_str(), (long long)round.pollsOffRunning, (unsigned long long)round.xruns, round.apart,
                    (unsigned long long)round.relocks.offLine, (unsigned long long)round.relocks.engineLeft,
                    (long long)round.relocks.lastMismatch,
                    (unsigned long long)round.relocks.atRest);
        EXPECT_TRUE(round.rolled) << r << ": the transport and JACK went" << round.waited;
        // Rolling at JACK's speed: no relock stopped it, and it is where JACK is (but after a
        // dropout, which moves the engine off JACK's frames until it is relocked).
        if (round.xruns == 0) {
            EXPECT_EQ(round.pollsOffRunning, 0) << r;
            EXPECT_NEAR(round.apart, 0.0, 2 * TGTransport::kStep) << r;
        }
        EXPECT_TRUE(round.jackStopped) << r << ": " << by << " did not stop JACK";
        EXPECT_TRUE(round.transportStopped) << r << ": " << by << " did not stop the transport";
        EXPECT_EQ(round.message, "Idle") << r;
        EXPECT_TRUE(round.stayedStopped) << r << ": rolled on after " << by;
    }
}

}} // namespace
} // namespace lumetra::testing
