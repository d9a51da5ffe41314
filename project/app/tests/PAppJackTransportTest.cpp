// The program following JACK's transport as a user sets it up: the audio deck as timecode
// source on the JACK driver, the transport panel's Sync switch clicked on; a client of the
// test's own then starts, locates and stops JACK's transport, and the program's transport
// rolls, moves and stops with it, the transport's message saying "Lock" while it rolls and
// "Idle" once stopped; the panel's Stop, the program's own, stops JACK, or, not driving JACK,
// the program alone, which goes idle and locks onto the rolling JACK again. On a JACK server
// of the test's own (skipped without jackd).
#include "project/app/tests/AppJackFixture.h"
#include "zovhost/deck/ZOVEngineStatus.h"

#include <cmath>
#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

TEST_F(AppJackTransport, WithSyncOnThePanelTheTransportRollsAndStopsWithJackAndSaysLockWhileRolling)
{
    ASSERT_FALSE(project.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    PApplication* application = start(server);
    ASSERT_NE(jack_, nullptr);
    std::string driver, beforeSync, whileRolling, afterStop;
    bool followedBeforeSync = true;
    bool idleWhileJackRolled = false, jackRolledOn = false;
    double relockedApart = -1.0;
    int32_t syncAfterClick = -1;
    double rolledFrom = -1.0, relocatedTo = -1.0, stoppedAt = -1.0;
    jack_position_t stoppedJack{};
    const std::vector<AppStep> steps = {
        [&] {
            host.key(kKeyF2);
            return true;
        },
        [&] { return panelShown(); },
        until("the engine runs on the JACK device", [&] {
            char name[33] = {};
            if (!engineGetCurrentDriverName(name))
                return false;
            driver = name;
            return driver == "JACK";
        }),
        [&] {
            // Not following until Sync is on: JACK rolling now would move nothing.
            followedBeforeSync = ZOVJackTransport::instance().following();
            beforeSync = messageShown();
            clickOnPanel("syncActive");
            return true;
        },
        until("the deck follows JACK once Sync is on", [&] { return ZOVJackTransport::instance().following(); }),
        [&] {
            syncAfterClick = device().getParameterTag("syncActive")->getValue();
            jack_transport_locate(jack_, kStartFrame);
            jack_transport_start(jack_);
            return true;
        },
        until("the transport rolls with JACK",
              [&] {
                  return gTransport().getPlayState() == TGTransport::kRunning && jackState() == JackTransportRolling &&
                         messageShown() == "Lock";
              }),
        [&] {
            rolledFrom = gTransport().getPositionSeconds();
            whileRolling = messageShown();
            return true;
        },
        until("half a second rolled", [&] { return gTransport().getPositionSeconds() >= rolledFrom + 0.5; }),
        [&] {
            // Located while rolling: the follower stops and cues the transport there, its
            // own stop, which goes to JACK no further.
            jack_transport_locate(jack_, kLocateFrame);
            return true;
        },
        until("the transport rolls on from JACK's new frame",
              [&] {
                  return gTransport().getPlayState() == TGTransport::kRunning &&
                         gTransport().getPositionSeconds() >= double(kLocateFrame) / kRate &&
                         gTransport().getPositionSeconds() < double(kLocateFrame) / kRate + 0.5 &&
                         jackState() == JackTransportRolling;
              }),
        [&] {
            relocatedTo = gTransport().getPositionSeconds();
            // Stopped on the panel: the program drives JACK too (the default), so its own stop
            // stops JACK, the follower's stop before it notwithstanding.
            clickOnPanel("stop");
            return true;
        },
        until("the panel's Stop stops JACK", [&] { return jackState() == JackTransportStopped; }, 5.0),
        [&] {
            // Rolled again by JACK and stopped by it.
            jack_transport_start(jack_);
            return true;
        },
        until("the transport rolls with JACK again",
              [&] { return gTransport().getPlayState() == TGTransport::kRunning && jackState() == JackTransportRolling; }),
        [&] {
            jack_transport_stop(jack_);
            return true;
        },
        until("the transport stops with JACK",
              [&] {
                  const int32_t play = gTransport().getPlayState();
                  return jackState(&stoppedJack) == JackTransportStopped && play != TGTransport::kRunning &&
                         play != TGTransport::kStarting && messageShown() == "Idle";
              }),
        [&] {
            stoppedAt = gTransport().getPositionSeconds();
            afterStop = messageShown();
            // Not driving JACK: the panel's Stop stops the program alone, which goes idle and
            // locks onto the rolling JACK again, as a timecode follower does.
            FDefaultPool::setInt(ZOVJackTransport::kSection, ZOVJackTransport::kDriveKey, 0);
            jack_transport_start(jack_);
            return true;
        },
        until("the transport rolls with JACK, not driving it",
              [&] {
                  return gTransport().getPlayState() == TGTransport::kRunning && jackState() == JackTransportRolling &&
                         messageShown() == "Lock";
              }),
        [&] {
            clickOnPanel("stop");
            return true;
        },
        until("the panel's Stop stops the transport, which says Idle",
              [&] {
                  const int32_t play = gTransport().getPlayState();
                  idleWhileJackRolled = play != TGTransport::kRunning && play != TGTransport::kStarting &&
                                        messageShown() == "Idle" && jackState() == JackTransportRolling;
                  return idleWhileJackRolled || jackState() != JackTransportRolling;
              }),
        until("the transport locks onto the rolling JACK again and rolls a third of a second",
              [&, lockedAt = std::make_shared<jack_nframes_t>(0)] {
                  jack_position_t at{};
                  if (jackState(&at) != JackTransportRolling)
                      return true;
                  if (gTransport().getPlayState() != TGTransport::kRunning || messageShown() != "Lock")
                      return false;
                  if (*lockedAt == 0)
                      *lockedAt = at.frame;
                  if (at.frame < *lockedAt + kRate / 3)
                      return false;
                  relockedApart = gTransport().getPositionSeconds() - double(at.frame) / kRate;
                  return true;
              }),
        [&] {
            jackRolledOn = jackState() == JackTransportRolling;
            jack_transport_stop(jack_);
            FDefaultPool::setInt(ZOVJackTransport::kSection, ZOVJackTransport::kDriveKey, 1);
            return true;
        },
        until("the transport stops with JACK once more",
              [&] {
                  const int32_t play = gTransport().getPlayState();
                  return jackState() == JackTransportStopped && play != TGTransport::kRunning &&
                         play != TGTransport::kStarting;
              }),
        [&] {
            // Sync off again: the deck no longer follows.
            clickOnPanel("syncActive");
            return true;
        },
        until("the deck no longer follows once Sync is off", [&] { return !ZOVJackTransport::instance().following(); }),
    };
    runSteps(*application, steps, 100000);
    application->release();
    std::printf("before Sync \"%s\"; rolled from %.3f s, from %.3f s after the locate, stopped at %.3f s, JACK at "
                "%.3f s\n",
                beforeSync.c_str(), rolledFrom, relocatedTo, stoppedAt, double(stoppedJack.frame) / kRate);
    EXPECT_EQ(driver, "JACK");
    EXPECT_FALSE(followedBeforeSync);
    EXPECT_NE(beforeSync, "Lock");
    EXPECT_EQ(syncAfterClick, 1);
    EXPECT_EQ(whileRolling, "Lock");
    // The transport rolled from JACK's start frame on.
    EXPECT_GE(rolledFrom, double(kStartFrame) / kRate);
    EXPECT_LT(rolledFrom, double(kStartFrame) / kRate + 0.5);
    EXPECT_GE(relocatedTo, double(kLocateFrame) / kRate);
    EXPECT_EQ(afterStop, "Idle");
    // Stopped where JACK stopped, to two of the transport's steps.
    ASSERT_GE(stoppedAt, 0.0);
    EXPECT_NEAR(stoppedAt, double(stoppedJack.frame) / kRate, 2 * TGTransport::kStep);
    EXPECT_TRUE(idleWhileJackRolled) << "not driving JACK, the panel's Stop stopped JACK or left the program locked";
    EXPECT_TRUE(jackRolledOn);
    EXPECT_NEAR(relockedApart, 0.0, 2 * TGTransport::kStep) << "locked again off JACK's frame";
}

// The server killed while the program plays: the transport stops where the audio was last
// heard and stays there, and one alert says what happened and where, in words (not the
// driver's, the input's and the output's three). The server started again is found by
// itself: the program's ports are on it, connected to the card's, and Play plays there.
TEST_F(AppJackTransport, ALostServerStopsPlayWhereItWasLastHeardWithOneAlert)
{
    ASSERT_FALSE(project.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    PApplication* application = start(server);
    ASSERT_NE(jack_, nullptr);
    double seenBefore = -1.0, stoppedAt = -1.0, restingAt = -1.0;
    int32_t restingState = -1;
    int passes = 0;
    bool restarted = false, playedAgain = false;
    std::chrono::steady_clock::time_point restartedAt, servedAt, foundAt;
    jack_client_t* probe = nullptr;
    std::vector<AppStep> steps = {
        [&] {
            host.key(kKeyF2);
            return true;
        },
        [&] { return panelShown(); },
        until("the engine runs on the JACK device",
              [&] {
                  char name[33] = {};
                  return engineGetCurrentDriverName(name) && std::string(name) == "JACK";
              }),
        [&] {
            clickOnPanel("start");
            return true;
        },
        until("the transport plays past 1 s",
              [&] {
                  return gTransport().getPlayState() == TGTransport::kRunning && gTransport().getPositionSeconds() > 1.0;
              }),
        [&] {
            seenBefore = gTransport().getPositionSeconds();
            ::lumetra::audio::testing::closeTestClient(jack_);
            jack_ = nullptr;
            server.kill9();
            return true;
        },
        until("the transport stopped",
              [&] {
                  const int32_t play = gTransport().getPlayState();
                  return play != TGTransport::kRunning && play != TGTransport::kStarting;
              }),
        until("the stop's locate done", [&] { return !gTransport().isBusy(); }),
        [&] {
            stoppedAt = gTransport().getPositionSeconds();
            return true;
        },
        // Passes of the program's loop, in which nothing starts it again or says more.
        [&] { return ++passes >= 100; },
        [&] {
            restingAt = gTransport().getPositionSeconds();
            restingState = gTransport().getPlayState();
            restartedAt = std::chrono::steady_clock::now();
            restarted = server.restart();
            if (restarted)
                probe = server.openClient("probe");
            servedAt = std::chrono::steady_clock::now();
            return true;
        },
        until("the program's ports are on the server started again, connected to the card's",
              [&] {
                  jack_port_t* out = probe ? jack_port_by_name(probe, "Lumetra:out_1") : nullptr;
                  return !probe || (out && jack_port_connected_to(out, "system:playback_1"));
              }),
        [&] {
            foundAt = std::chrono::steady_clock::now();
            clickOnPanel("start");
            return true;
        },
        until("the transport plays on the server started again",
              [&] {
                  return gTransport().getPlayState() == TGTransport::kRunning &&
                         gTransport().getPositionSeconds() > restingAt + 0.5;
              }),
        [&] {
            playedAgain = engineGetPlayPosition() > int32_t(std::lround(restingAt * kRate));
            clickOnPanel("stop");
            return true;
        },
    };
    runSteps(*application, steps, 100000);
    application->release();
    std::vector<std::string> said;
    for (const auto& record : host.alerts().records())
        said.push_back(record.request.message);
    std::printf("playing at %.3f s when the server stopped; stopped at %.3f s; alerts:", seenBefore, stoppedAt);
    for (const std::string& text : said)
        std::printf(" \"%s\"", text.c_str());
    std::printf("\n");
    ASSERT_EQ(said.size(), 1u) << "one alert";
    EXPECT_EQ(said[0], "The JACK server stopped; playback stopped at " + ZOVEngineStatus::positionText(stoppedAt));
    // Where the audio was heard last: not before the moment seen playing, nor a stretch past it.
    EXPECT_GE(stoppedAt, seenBefore - 0.1);
    EXPECT_LT(stoppedAt, seenBefore + 1.0);
    EXPECT_EQ(restingAt, stoppedAt) << "the position ran on";
    EXPECT_NE(restingState, TGTransport::kRunning);
    EXPECT_NE(restingState, TGTransport::kStarting);
    std::printf("the server started again in %.3f s; the program's ports were on it %.3f s after\n",
                std::chrono::duration<double>(servedAt - restartedAt).count(),
                std::chrono::duration<double>(foundAt - servedAt).count());
    EXPECT_TRUE(restarted) << server.why();
    EXPECT_TRUE(playedAgain) << "the engine does not play on the server started again";
    if (probe)
        ::lumetra::audio::testing::closeTestClient(probe);
}

}} // namespace
} // namespace lumetra::testing
