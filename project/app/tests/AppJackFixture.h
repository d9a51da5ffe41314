#pragma once
// The running program on a JACK server of the test's own: the audio devices listed with the
// server's first, the JACK driver and the deck as timecode source stored, a client of the
// test's to move JACK's transport, and the transport panel's controls and message.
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

#include <atomic>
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

using audio::testing::JackTestServer;

inline constexpr uint8_t kKeyF2 = 0x78;
inline constexpr uint32_t kRate = 48000;
inline constexpr jack_nframes_t kStartFrame = kRate;      // 1 s
inline constexpr jack_nframes_t kLocateFrame = 3 * kRate; // 3 s

inline TransportDevice& device() { return *TransportDevice::getTransportDevice(); }

inline std::string messageShown()
{
    CmStr text;
    if (UValue* value = device().getParameterTag("message"))
        value->getString(text);
    return text.text();
}

inline bool panelShown()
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
        project = projectAt("Follow", kRate);
    }
    // A new project of that name and rate, or empty when it could not be made.
    std::string projectAt(const std::string& name, uint32_t rate)
    {
        const std::filesystem::path folder = folders.root() / "jack";
        std::filesystem::create_directories(folder / "config");
        std::filesystem::create_directories(folder / "data");
        if (runCommand(demoCliCommand(folder) + "new " + quoted(folder / name) + " --rate " + std::to_string(rate) +
                       " >/dev/null 2>&1") != 0)
            return {};
        return (folder / name / (name + ".lpr")).string();
    }
    ~AppJackTransport() override
    {
        if (jack_)
            ::lumetra::audio::testing::closeTestClient(jack_);
        audio::removeSystemAudio();
        ::unsetenv("LUMETRA_JACK_SERVER");
    }

    // The program's audio devices as it lists them at its start, JACK's on the test's server
    // first, with the JACK driver (or `driver`) and the deck as timecode source stored, as
    // the JACK panel's "Follow JACK Transport" stores it.
    PApplication* start(const JackTestServer& server) { return start(server, project); }
    PApplication* start(const JackTestServer& server, const std::string& file, const char* driver = "JACK")
    {
        ::setenv("LUMETRA_JACK_SERVER", server.name().c_str(), 1);
        audio::installSystemAudio();
        FDefaultPool::setObject(ZOVDeck::kDeviceName, "BsioDriver", new CmString(driver), 0);
        FDefaultPool::setObject(ZOVJackTransport::kSection, "TimecodeSource", new CmString(ZOVDeck::kDeviceName), 0);
        jack_ = server.openClient("starter");
        if (jack_) {
            audio::testing::countXruns(jack_, xruns_);
            jack_activate(jack_);
        }
        auto* application = new PApplication();
        application->setStartupProjects({file});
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

    void clickOnPanel(const char* control)
    {
        const UPoint at = centreOnDesktop(panelControl(findTransportWindow(), control));
        host.click(raster::pt(at.x, at.y));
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
    // The xruns the server reported to that client.
    std::atomic<uint64_t> xruns_{0};
};

} // namespace lumetra::testing
