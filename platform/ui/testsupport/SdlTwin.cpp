#include "platform/ui/testsupport/SdlTwin.h"

#include "platform/raster/CopyBits.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/WindowServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace lumetra::testing {

bool smokeRequired()
{
    const char* v = std::getenv("LUMETRA_REQUIRE_SMOKE");
    return v && *v && std::string(v) != "0";
}

ui::HostInput twinInput(ui::HostInput::Kind kind, raster::Point where, uint32_t when)
{
    ui::HostInput in;
    in.kind = kind;
    in.where = where;
    in.when = when;
    in.value = kind == ui::HostInput::Kind::mouseMove ? 0 : 1;
    return in;
}

void twinClick(ui::WindowServer& server, ui::HeadlessBackend* headless, raster::Point where)
{
    const uint32_t now = server.backend().clock().ticks();
    for (const auto& [kind, after] : {std::pair{ui::HostInput::Kind::mouseMove, 1u},
                                      {ui::HostInput::Kind::buttonDown, 2u}, {ui::HostInput::Kind::buttonUp, 4u}}) {
        const ui::HostInput in = twinInput(kind, where, now + after);
        if (headless)
            headless->script(in);
        else
            server.deliver(in);
    }
}

SdlTwin::SdlTwin() : sdl_(ui::SdlBackend::create(1280, 800, &error_)) {}

SdlTwin::~SdlTwin() = default;

void SdlTwin::run(const Show& show)
{
    if (!sdl_)
        return;
    const bool testFont = raster::testFontMode();
    raster::setTestFontMode(true);
    ui::SdlBackend* host = sdl_.get();
    auto headless = std::make_unique<ui::HeadlessBackend>();
    ui::HeadlessBackend* script = headless.get();
    headless->setScreens({sdl_->screens().front().bounds});
    {
        // The program reads the time the headless backend keeps, as on the UI test host: with
        // the host's clock beside it, a loaded machine's real ticks ran past a double-click's
        // deadline before the script's second press was due.
        ui::setTickClock(&script->virtualClock());
        ui::WindowServer server(std::move(headless));
        expected_ = show(
            server,
            [&] {
                const raster::PixelMap& all = server.composite();
                raster::PixelMap copy(all.width(), all.height(), 32);
                raster::copyBits(all, copy, all.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
                return copy;
            },
            script);
        ui::setTickClock(nullptr); // before the clock goes with its backend
    }
    {
        // The same kind of clock as the headless run's: the scene's idle passes and timers then
        // take no real time on the host window either, and both runs read the same ticks.
        ui::VirtualTickClock clock;
        host->useClock(&clock);
        ui::setTickClock(&clock);
        ui::WindowServer server(std::move(sdl_));
        shown_ = show(
            server,
            [&] {
                raster::PixelMap onScreen(1, 1, 32);
                EXPECT_TRUE(host->readBack(onScreen));
                return onScreen;
            },
            nullptr);
        ui::setTickClock(nullptr);
    }
    ui::WindowServer::setInstance(nullptr);
    raster::setTestFontMode(testFont);
}

} // namespace lumetra::testing
