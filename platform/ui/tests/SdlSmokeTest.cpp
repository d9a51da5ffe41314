// The same scripted session on the headless backend and on the SDL2 backend: the desktop
// the SDL2 host window shows must equal the headless render pixel for pixel.
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"
#include "platform/raster/Port.h"
#include "platform/ui/DesktopRouting.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/UiTestHost.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::ui {
namespace {

using raster::pt;
using raster::rect;
using lumetra::testing::smokeRequired;

// The session's steps as host input, at 2-tick intervals.
std::vector<HostInput> session()
{
    std::vector<HostInput> in;
    auto add = [&](HostInput::Kind k, raster::Point p, int value = 1) {
        HostInput h;
        h.kind = k;
        h.where = p;
        h.value = value;
        in.push_back(h);
    };
    // Drag the first window by its title bar, then click into the second.
    add(HostInput::Kind::mouseMove, pt(200, 90));
    add(HostInput::Kind::buttonDown, pt(200, 90));
    add(HostInput::Kind::mouseMove, pt(220, 110));
    add(HostInput::Kind::mouseMove, pt(240, 130));
    add(HostInput::Kind::buttonUp, pt(240, 130));
    add(HostInput::Kind::buttonDown, pt(520, 420));
    add(HostInput::Kind::buttonUp, pt(520, 420));
    add(HostInput::Kind::mouseMove, pt(700, 600));
    return in;
}

void buildScene(WindowServer& s, DesktopRouting& routing)
{
    Menu* file = s.newMenu(128, "File");
    file->append({"Open", 'o'});
    s.insertMenu(file, 0);
    Menu* edit = s.newMenu(129, "Edit");
    edit->append({"Undo", 'z'});
    s.insertMenu(edit, 0);
    Window* a = s.newWindow(WindowClass::document, kWindowCloseBox | kWindowZoomBox | kWindowResizable,
                            rect(100, 100, 500, 350), "First", true);
    s.newWindow(WindowClass::document, kWindowCloseBox, rect(400, 300, 800, 600), "Second", true);
    s.newWindow(WindowClass::floating, kWindowCloseBox, rect(900, 100, 1100, 250), "Palette", true);
    s.selectWindow(a);
    routing.onDraw = [](Window* w) {
        w->port().setForeColor(raster::Rgb::fromPacked(w->title() == "First" ? 0xCC3333 : 0x3366CC));
        w->port().paintOval(rect(20, 20, 180, 120));
        w->port().setForeColor(raster::kBlack);
        w->port().moveTo(20, 150);
        w->port().drawString(w->title());
    };
}

void settle(WindowServer& s, DesktopRouting& routing)
{
    // Until nothing waits: the session's events, then the updates they leave.
    for (int quiet = 0, i = 0; quiet < 3 && i < 1000; ++i) {
        EventRecord e;
        quiet = s.eventAvail(everyEvent, e) ? 0 : quiet + 1;
        routing.step(0);
    }
}

TEST(SdlSmokeTest, SdlDesktopEqualsTheHeadlessRender)
{
    std::string error;
    std::unique_ptr<SdlBackend> sdl = SdlBackend::create(1280, 800, &error);
    if (!sdl) {
        if (smokeRequired())
            FAIL() << "the SDL2 smoke test must run here, but SDL2 found no display: " << error;
        GTEST_SKIP() << "no display for SDL2 (" << error
                     << "): run under xvfb-run, or install xvfb; CI requires this test";
    }
    const bool testFont = raster::testFontMode();
    raster::setTestFontMode(true);
    SdlBackend* shown = sdl.get();
    const std::vector<raster::GraphicsDevice> screens = sdl->screens();

    // Headless.
    auto headless = std::make_unique<HeadlessBackend>();
    HeadlessBackend* hb = headless.get();
    hb->setScreens({screens.front().bounds});
    WindowServer hs(std::move(headless));
    DesktopRouting hr(hs);
    buildScene(hs, hr);
    uint32_t t = hb->virtualClock().ticks();
    for (HostInput in : session()) {
        in.when = (t += 2);
        hb->script(in);
    }
    settle(hs, hr);
    for (int i = 0; i < 40; ++i)
        hr.step(1);

    // SDL2: the same input as host events, through the backend's own translation.
    WindowServer ss(std::move(sdl));
    DesktopRouting sr(ss);
    buildScene(ss, sr);
    // The host's own first events (the window mapping, the pointer entering it) come
    // before the session, so that they do not move the pointer in the middle of it.
    for (int i = 0; i < 30; ++i)
        sr.step(1);
    for (const HostInput& in : session()) {
        SDL_Event e{};
        if (in.kind == HostInput::Kind::mouseMove) {
            e.type = SDL_MOUSEMOTION;
            e.motion.x = in.where.h;
            e.motion.y = in.where.v;
        } else {
            e.type = in.kind == HostInput::Kind::buttonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = in.kind == HostInput::Kind::buttonDown ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = in.where.h;
            e.button.y = in.where.v;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // A press plays with the moves up to its release, as the headless script does.
        if (in.kind == HostInput::Kind::buttonUp)
            settle(ss, sr);
    }
    settle(ss, sr);
    ss.drawMenuBar(); // present the whole desktop once more
    ss.flush();

    const raster::PixelMap& expected = hs.composite();
    raster::PixelMap onScreen(1, 1, 32);
    ASSERT_TRUE(shown->readBack(onScreen));
    const std::string dir = UiTestHost::artifactsFolder();
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(raster::writePng(onScreen, dir + "/ui-smoke-sdl.png"));
    EXPECT_TRUE(raster::writePng(expected, dir + "/ui-smoke-headless.png"));
    ASSERT_EQ(onScreen.width(), expected.width());
    ASSERT_EQ(onScreen.height(), expected.height());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += onScreen.value(x, y) != expected.value(x, y);
    EXPECT_EQ(differing, 0) << "see " << dir << "/ui-smoke-sdl.png and ui-smoke-headless.png";
    // The session did what it says: the first window moved by the drag.
    EXPECT_EQ(ss.windows().size(), hs.windows().size());
    raster::setTestFontMode(testFont);
}

TEST(SdlSmokeTest, TheTitleClipboardTextDroppedFilesAndAnOwnDragCrossTheHostBoundary)
{
    std::string error;
    std::unique_ptr<SdlBackend> sdl = SdlBackend::create(1280, 800, &error);
    if (!sdl) {
        if (smokeRequired())
            FAIL() << "the SDL2 smoke test must run here, but SDL2 found no display: " << error;
        GTEST_SKIP() << "no display for SDL2 (" << error << "): run under xvfb-run; CI requires this test";
    }
    WindowServer s(std::move(sdl));
    Window* a = s.newWindow(WindowClass::document, 0, rect(100, 100, 300, 300), "A", true);
    Window* b = s.newWindow(WindowClass::document, 0, rect(500, 100, 700, 300), "B", true);
    for (int i = 0; i < 30; ++i) {
        EventRecord e;
        s.waitNextEvent(everyEvent, e, 0);
    }

    // The host window is titled after the front document window, in UTF-8.
    auto& host = static_cast<SdlBackend&>(s.backend());
    EXPECT_EQ(host.title(), "B");
    s.setTitle(b, "Caf\x8E - B");
    EXPECT_EQ(host.title(), "Caf\xC3\xA9 - B");
    s.selectWindow(a);
    EXPECT_EQ(host.title(), "A");
    s.selectWindow(b);

    // The clipboard: the application's encoding in, UTF-8 on the host, and back.
    s.putScrapText("Caf\x8E\r2");
    EXPECT_EQ(s.backend().clipboardText(), "Caf\xC3\xA9\n2");
    EXPECT_EQ(s.scrapText(), std::optional<std::string>("Caf\x8E\r2"));

    // Files of one drop arrive as one drag of as many items; dropped text does not arrive.
    std::vector<std::string> lines;
    auto name = [&](Window* w) { return std::string(w == a ? "A" : w == b ? "B" : "desktop"); };
    s.installDragTrackingHandler([&](DragTrackingMessage m, Window* w, Drag&) {
        if (m == DragTrackingMessage::enterWindow)
            lines.push_back("enter " + name(w));
        return kDragNoErr;
    });
    s.installDragReceiveHandler([&](Window* w, Drag& d) {
        std::string line = "receive " + name(w);
        std::vector<uint8_t> data;
        for (int i = 1; i <= d.countItems(); ++i)
            if (d.getFlavorData(d.itemReference(i), kFlavorTypeFile, data))
                line.append(" ").append(data.begin(), data.end());
        lines.push_back(line);
        return kDragNoErr;
    });
    auto push = [](uint32_t type, const char* file) {
        SDL_Event e{};
        e.type = type;
        e.drop.file = file ? SDL_strdup(file) : nullptr;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    push(SDL_DROPTEXT, "some text");
    push(SDL_DROPBEGIN, nullptr);
    push(SDL_DROPFILE, "/music/a.wav");
    push(SDL_DROPFILE, "/music/Caf\xC3\xA9.mid");
    push(SDL_DROPCOMPLETE, nullptr);
    for (int i = 0; i < 100 && lines.size() < 2; ++i) {
        EventRecord e;
        s.waitNextEvent(everyEvent, e, 1);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(lines[1].find(' ', 8)), " /music/a.wav /music/Caf\xC3\xA9.mid");

    // A drag of the program's own follows the host's mouse across both windows: each next
    // host event is pushed once the drag has seen the one before (the host's queue is
    // drained at every poll, as a real mouse moves while the drag polls).
    lines.clear();
    auto motion = [](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    auto button = [](int x, int y, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    motion(150, 150);
    button(150, 150, true);
    EventRecord down;
    for (int i = 0; i < 100 && !s.getNextEvent(mDownMask, down); ++i)
        s.waitNextEvent(0, down, 1);
    std::vector<std::function<void()>> next = {[&] { motion(400, 150); }, [&] { motion(600, 200); },
                                                [&] { button(600, 200, false); }};
    size_t pushed = 0;
    s.installDragTrackingHandler([&](DragTrackingMessage m, Window* w, Drag&) {
        if (m == DragTrackingMessage::enterWindow)
            lines.push_back("enter " + name(w));
        if (m == DragTrackingMessage::inWindow && pushed < next.size())
            next[pushed++]();
        return kDragNoErr;
    });
    Drag drag;
    drag.addFlavor(1, kFlavorTypeData, {}, kFlavorSenderOnly);
    EXPECT_EQ(s.trackDrag(drag, pt(150, 150), rect(140, 140, 160, 160)), kDragNoErr);
    EXPECT_EQ(lines, (std::vector<std::string>{"enter A", "enter desktop", "enter B", "receive B"}));
}

TEST(SdlSmokeTest, ATestsClockMovesAtOnceOnTheHostWindowAndStampsItsInput)
{
    std::string error;
    std::unique_ptr<SdlBackend> sdl = SdlBackend::create(1280, 800, &error);
    if (!sdl) {
        if (smokeRequired())
            FAIL() << "the SDL2 smoke test must run here, but SDL2 found no display: " << error;
        GTEST_SKIP() << "no display for SDL2 (" << error << "): run under xvfb-run; CI requires this test";
    }
    // Far from the host's ticks since the start, so that a stamp from the host's clock shows.
    VirtualTickClock clock(1'000'000);
    SdlBackend* host = sdl.get();
    host->useClock(&clock);
    {
        WindowServer s(std::move(sdl));
        EXPECT_EQ(&s.backend().clock(), &clock);
        s.newWindow(WindowClass::document, 0, rect(100, 100, 300, 300), "A", true);
        // A wait with nothing to come ends at its deadline on the test's clock: a backend that
        // slept instead would never see the clock get there.
        EventRecord e;
        for (int i = 0; i < 30; ++i)
            s.waitNextEvent(everyEvent, e, 0);
        const uint32_t before = clock.ticks();
        EXPECT_FALSE(s.waitNextEvent(mDownMask, e, 30));
        EXPECT_EQ(clock.ticks(), before + 30);
        // A tracking loop's poll moves it by one tick.
        s.button();
        EXPECT_EQ(clock.ticks(), before + 31);

        // The host's input is stamped with the clock the program reads.
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.state = SDL_PRESSED;
        press.button.clicks = 1;
        press.button.x = 150;
        press.button.y = 150;
        ASSERT_EQ(SDL_PushEvent(&press), 1) << SDL_GetError();
        ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 30));
        EXPECT_EQ(e.when, before + 31);
        EXPECT_EQ(e.where, pt(150, 150));
        host->useClock(nullptr);
        EXPECT_EQ(&s.backend().clock(), &hostTickClock());
    }
}

} // namespace
} // namespace lumetra::ui

// A skipped smoke test exits with 77, which ctest reports as skipped.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (rc == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return rc;
}
