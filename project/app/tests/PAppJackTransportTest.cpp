// The program following JACK's transport as a user sets it up: the audio deck as timecode
// source on the JACK driver, the transport panel's Sync switch clicked on; a client of the
// test's own then starts, locates and stops JACK's transport, and the program's transport
// rolls, moves and stops with it, the transport's message saying "Lock" while it rolls and
// "Idle" once stopped; the panel's Stop, the program's own, stops JACK. On a JACK server of
// the test's own (skipped without jackd).
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/TransportPanelScenes.h"

#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "engine/EngineCalls.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/audio/SystemAudio.h"
#include "platform/audio/tests/JackTestServer.h"
#include "project/app/PApplication.h"
#include "transport/TGTransport.h"
#include "ui/controls/UValue.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/ZOVJackTransport.h"

#include <jack/jack.h>
#include <jack/transport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using audio::testing::JackTestServer;

constexpr uint8_t kKeyF2 = 0x78;
constexpr uint32_t kRate = 48000;
constexpr jack_nframes_t kStartFrame = kRate;         // 1 s
constexpr jack_nframes_t kLocateFrame = 3 * kRate;    // 3 s

TransportDevice& device() { return *TransportDevice::getTransportDevice(); }

std::string messageShown()
{
    CmStr text;
    if (UValue* value = device().getParameterTag("message"))
        value->getString(text);
    return text.text();
}

bool panelShown()
{
    TransportWindow* open = findTransportWindow();
    return open && open->isShown() && open->getInvalidArea().isEmpty();
}

class AppJackTransport : public AppTest {
protected:
    AppJackTransport()
    {
        folders.installProgramSkin();
        // A project on the server's rate, so that its seconds are JACK's frames.
        const std::filesystem::path folder = folders.root() / "jack";
        std::filesystem::create_directories(folder / "config");
        std::filesystem::create_directories(folder / "data");
        if (runCommand(demoCliCommand(folder) + "new " + quoted(folder / "Follow") + " --rate 48000 >/dev/null 2>&1") == 0)
            project = (folder / "Follow" / "Follow.lpr").string();
    }
    ~AppJackTransport() override
    {
        if (jack_)
            jack_client_close(jack_);
        audio::removeSystemAudio();
        ::unsetenv("LUMETRA_JACK_SERVER");
    }

    // The program's audio devices as it lists them at its start, JACK's on the test's server
    // first, with the JACK driver and the deck as timecode source stored, as the JACK panel's
    // "Follow JACK Transport" stores it.
    PApplication* start(const JackTestServer& server)
    {
        ::setenv("LUMETRA_JACK_SERVER", server.name().c_str(), 1);
        audio::installSystemAudio();
        FDefaultPool::setObject(ZOVDeck::kDeviceName, "BsioDriver", new CmString("JACK"), 0);
        FDefaultPool::setObject(ZOVJackTransport::kSection, "TimecodeSource", new CmString(ZOVDeck::kDeviceName), 0);
        jack_ = server.openClient("starter");
        if (jack_)
            jack_activate(jack_);
        auto* application = new PApplication();
        application->setStartupProjects({project});
        return application;
    }

    // A step that holds once the condition does, polling the wall clock JACK runs on; it
    // fails the test past the bound.
    static AppStep until(const char* what, std::function<bool()> condition, double seconds = 20.0)
    {
        auto deadline = std::make_shared<std::chrono::steady_clock::time_point>();
        return [=] {
            if (*deadline == std::chrono::steady_clock::time_point())
                *deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                    std::chrono::duration<double>(seconds));
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > *deadline) {
                ADD_FAILURE() << "not within " << seconds << " s: " << what;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a poll
            return false;
        };
    }

    jack_transport_state_t jackState(jack_position_t* position = nullptr) const
    {
        jack_position_t at{};
        const jack_transport_state_t state = jack_transport_query(jack_, &at);
        if (position)
            *position = at;
        return state;
    }

    std::string project;
    jack_client_t* jack_ = nullptr;
};

TEST_F(AppJackTransport, WithSyncOnThePanelTheTransportRollsAndStopsWithJackAndSaysLockWhileRolling)
{
    ASSERT_FALSE(project.empty());
    JackTestServer server(256);
    LUMETRA_NEED_JACK(server);
    PApplication* application = start(server);
    ASSERT_NE(jack_, nullptr);
    std::string driver, beforeSync, whileRolling, afterStop;
    bool followedBeforeSync = true;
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
            const UPoint at = centreOnDesktop(panelControl(findTransportWindow(), "syncActive"));
            host.click(raster::pt(at.x, at.y));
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
            const UPoint at = centreOnDesktop(panelControl(findTransportWindow(), "stop"));
            host.click(raster::pt(at.x, at.y));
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
            // Sync off again: the deck no longer follows.
            const UPoint at = centreOnDesktop(panelControl(findTransportWindow(), "syncActive"));
            host.click(raster::pt(at.x, at.y));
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
}

}} // namespace
} // namespace lumetra::testing
