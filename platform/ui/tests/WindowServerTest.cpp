#include "platform/raster/CopyBits.h"
#include "platform/raster/Png.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/UiTestHost.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::ui {
namespace { namespace LUMETRA_UNIT {

using raster::pt;
using raster::rect;

raster::Point centre(const Rect& r) { return pt(r.left + r.width() / 2, r.top + r.height() / 2); }

// Takes the events the host's queue holds, without running any loop.
std::vector<EventRecord> drain(WindowServer& s, uint16_t mask = everyEvent)
{
    std::vector<EventRecord> out;
    EventRecord e;
    while (s.getNextEvent(mask, e))
        out.push_back(e);
    return out;
}

TEST(WindowServerTest, ScriptedInputArrivesAtItsVirtualTimeAndWaitsSleepNoRealTime)
{
    UiTestHost host;
    WindowServer& s = host.server();
    const uint32_t t0 = TickCount();
    host.hold(500).click(pt(300, 300)); // 500 ms = 30 ticks later

    EventRecord e;
    EXPECT_FALSE(s.waitNextEvent(everyEvent, e, 10)); // nothing within 10 ticks: a null event
    EXPECT_EQ(e.what, nullEvent);
    EXPECT_EQ(TickCount(), t0 + 10);

    ASSERT_TRUE(s.waitNextEvent(everyEvent, e, 600));
    EXPECT_EQ(e.what, mouseDown);
    EXPECT_EQ(e.when, t0 + 30); // the wait ended when the input came, not at its deadline
    EXPECT_EQ(e.where, pt(300, 300));
    EXPECT_FALSE(e.modifiers & btnState); // the button is down
    ASSERT_TRUE(s.waitNextEvent(everyEvent, e, 600));
    EXPECT_EQ(e.what, mouseUp);
    EXPECT_EQ(e.when, t0 + 32);
    EXPECT_TRUE(e.modifiers & btnState);
    EXPECT_EQ(getMilliseconds(), ticksToMilliseconds(t0 + 32));
}

// A headless server installed without the test host, as the program runs without a display,
// stamps its input with its virtual clock, and that is the clock TickCount reads: one clock,
// so a deadline taken from TickCount compares with an event's time. A clock a test gave is
// kept; once the server is no longer installed the host's clock is read again.
TEST(WindowServerTest, AnInstalledHeadlessServersClockIsTheOneTickCountReads)
{
    constexpr uint32_t kStart = 5'000'000; // far from the host's ticks since the start
    auto* backend = new HeadlessBackend;
    backend->virtualClock().set(kStart);
    WindowServer server{std::unique_ptr<Backend>(backend)};
    WindowServer::setInstance(&server);
    EXPECT_EQ(TickCount(), kStart);
    HostInput key;
    key.kind = HostInput::Kind::keyDown;
    key.when = kStart + 30;
    key.keyCode = 0x00;
    key.character = 'a';
    backend->script(key);
    EventRecord e;
    ASSERT_TRUE(server.waitNextEvent(everyEvent, e, 600));
    EXPECT_EQ(e.what, keyDown);
    EXPECT_EQ(e.when, kStart + 30);
    EXPECT_EQ(TickCount(), e.when);
    WindowServer::setInstance(nullptr);
    EXPECT_LT(TickCount(), kStart);

    VirtualTickClock own(7);
    setTickClock(&own);
    WindowServer::setInstance(&server);
    EXPECT_EQ(TickCount(), 7u);
    WindowServer::setInstance(nullptr);
    EXPECT_EQ(TickCount(), 7u);
    setTickClock(nullptr);

    // A program without a display runs its headless server on the host's clock: the same
    // clock again, and input stamped in real ticks.
    auto* real = new HeadlessBackend(HeadlessBackend::Clock::host);
    EXPECT_EQ(&real->clock(), &hostTickClock());
    WindowServer program{std::unique_ptr<Backend>(real)};
    WindowServer::setInstance(&program);
    EXPECT_EQ(&tickClock(), &hostTickClock());
    const uint32_t before = TickCount();
    HostInput typed = key;
    typed.when = before;
    real->script(typed);
    ASSERT_TRUE(program.waitNextEvent(everyEvent, e, 600));
    EXPECT_EQ(e.what, keyDown);
    EXPECT_GE(e.when, before);
    EXPECT_LE(e.when, TickCount());
    WindowServer::setInstance(nullptr);
}

TEST(WindowServerTest, MasksSelectEventsAndLeaveTheRestQueued)
{
    UiTestHost host;
    WindowServer& s = host.server();
    host.type("a").click(pt(50, 400)).type("b");
    host.runTicks(0);
    host.hold(100);
    EventRecord e;
    s.waitNextEvent(0, e, 20); // let the script play without taking anything
    ASSERT_TRUE(s.eventAvail(mDownMask, e));
    EXPECT_EQ(e.what, mouseDown);
    ASSERT_TRUE(s.getNextEvent(mDownMask, e)); // taken from behind the key events
    EXPECT_EQ(e.what, mouseDown);
    EXPECT_FALSE(s.getNextEvent(mDownMask, e));
    EXPECT_EQ(e.what, nullEvent);

    s.flushEvents(keyUpMask, mUpMask); // up to the mouse-up only
    std::vector<EventRecord> rest = drain(s);
    ASSERT_EQ(rest.size(), 4u);
    EXPECT_EQ(rest[0].what, keyDown);
    EXPECT_EQ(charCodeOf(rest[0]), 'a');
    EXPECT_EQ(rest[1].what, mouseUp);
    EXPECT_EQ(rest[2].what, keyDown);
    EXPECT_EQ(charCodeOf(rest[2]), 'b');
    EXPECT_EQ(rest[3].what, keyUp);
}

TEST(WindowServerTest, KeysCarryCharacterKeyCodeAndModifiers)
{
    UiTestHost host;
    WindowServer& s = host.server();
    host.type("1A\r").key(0x01, kCommand); // Command-S
    host.hold(50);
    EventRecord e;
    s.waitNextEvent(0, e, 60);
    std::vector<EventRecord> downs = drain(s, keyDownMask);
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(charCodeOf(downs[0]), '1');
    EXPECT_EQ(keyCodeOf(downs[0]), 0x12);
    EXPECT_EQ(charCodeOf(downs[1]), 'A');
    EXPECT_EQ(keyCodeOf(downs[1]), 0x00);
    EXPECT_TRUE(downs[1].modifiers & shiftKey);
    EXPECT_EQ(charCodeOf(downs[2]), '\r');
    EXPECT_EQ(keyCodeOf(downs[2]), kKeyReturn);
    EXPECT_EQ(charCodeOf(downs[3]), 's');
    EXPECT_EQ(downs[3].modifiers & (cmdKey | shiftKey), cmdKey);

    drain(s); // the key-ups

    // A held modifier key shows in the keyboard map and the modifiers, not as an event.
    host.keyDown(kKeyCommand).keyDown(kKeyOption);
    s.waitNextEvent(0, e, 5);
    const KeyMap map = s.keys();
    EXPECT_TRUE(isKeyDown(map, 55));
    EXPECT_TRUE(isKeyDown(map, 58));
    EXPECT_FALSE(isKeyDown(map, 56));
    EXPECT_FALSE(isKeyDown(map, 59));
    EXPECT_EQ(s.modifiers() & (cmdKey | optionKey | shiftKey | controlKey), cmdKey | optionKey);
    EXPECT_TRUE(drain(s, keyDownMask | keyUpMask).empty());
}

TEST(WindowServerTest, SecondaryClickSetsTheControlBitAndTheWheelReachesItsHandler)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* w = s.newWindow(WindowClass::document, 0, rect(100, 100, 400, 300), "W", true);
    std::vector<WheelEvent> wheels;
    s.setWheelHandler([&](const WheelEvent& we) { wheels.push_back(we); });
    host.click(pt(200, 200), 2).wheel(pt(210, 220), -3).wheel(pt(700, 700), 2, 1);
    host.hold(50);
    EventRecord e;
    ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 10));
    EXPECT_TRUE(e.modifiers & controlKey);
    ASSERT_TRUE(s.waitNextEvent(mUpMask, e, 10));
    EXPECT_TRUE(e.modifiers & controlKey);
    s.waitNextEvent(everyEvent & ~updateMask & ~activMask, e, 10);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].delta, -3);
    EXPECT_EQ(wheels[0].window, w);
    EXPECT_EQ(wheels[0].where, pt(210, 220));
    EXPECT_EQ(wheels[1].axis, 1);
    EXPECT_EQ(wheels[1].window, nullptr);
}

TEST(WindowServerTest, ScreensMakeTheGrayRegionWithTheMenuStrip)
{
    UiTestHost host;
    WindowServer& s = host.server();
    EXPECT_EQ(s.desktopRect(), rect(0, 0, 1280, 800));
    EXPECT_EQ(s.menuBarRect(), rect(0, 0, 1280, kMenuBarHeight));
    EXPECT_EQ(kMenuBarHeight, 22);
    EXPECT_TRUE(s.grayRegion().contains(5, 5)); // the menu strip is part of it

    host.backend().addScreen(rect(1280, 100, 2304, 868));
    s.screensChanged();
    EXPECT_EQ(s.devices().devices().size(), 2u);
    EXPECT_EQ(s.desktopRect(), rect(0, 0, 2304, 868));
    EXPECT_TRUE(s.grayRegion().contains(1280, 100));
    EXPECT_FALSE(s.grayRegion().contains(1280, 99)); // above the second screen
    EXPECT_FALSE(s.grayRegion().contains(1279, 800));
    EXPECT_EQ(s.menuBarRect().right, 1280); // the bar stays on the main screen
    Window* none = nullptr;
    EXPECT_EQ(s.findWindow(pt(1300, 50), &none), inNoWindow);
    EXPECT_EQ(s.findWindow(pt(1300, 150), &none), inDesk);

    EventRecord e;
    ASSERT_TRUE(s.getNextEvent(highLevelEventMask, e));
    EXPECT_EQ(e.message, kCoreEventClass);
    AppleEvent seen;
    s.installAppleEventHandler(kCoreEventClass, kAEConfiguration, [&](const AppleEvent& ae) {
        seen = ae;
        return int16_t(0);
    });
    EXPECT_EQ(s.processAppleEvent(e), 0);
    EXPECT_EQ(seen.eventId, kAEConfiguration);
}

TEST(WindowServerTest, PartsOfADocumentWindow)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* w = s.newWindow(WindowClass::document,
                            kWindowCloseBox | kWindowZoomBox | kWindowCollapseBox | kWindowResizable,
                            rect(200, 100, 600, 400), "Doc", true);
    const Rect c = w->contentRect();
    struct Case {
        raster::Point p;
        int16_t part;
        bool hitsWindow;
    };
    const Case cases[] = {
        {pt(10, 10), inMenuBar, false},
        {pt(900, 600), inDesk, false},
        {centre(w->closeBoxRect()), inGoAway, true},
        {centre(w->zoomBoxRect()), inZoomOut, true},
        {centre(w->collapseBoxRect()), inCollapseBox, true},
        {pt(400, c.top - 10), inDrag, true},
        {pt(400, c.top - kTitleBarHeight), inDrag, true},      // the title bar's first row
        {pt(400, c.top - kTitleBarHeight - 1), inDesk, false}, // one above it
        {pt(c.left - 1, 200), inDrag, true},                   // the border
        {pt(c.left - 2, 200), inDesk, false},
        {pt(c.right - 1, c.bottom - 1), inGrow, true},
        {pt(c.right - kGrowBoxSize, c.bottom - kGrowBoxSize), inGrow, true},
        {pt(c.right - kGrowBoxSize - 1, c.bottom - 1), inContent, true},
        {pt(c.left, c.top), inContent, true},
    };
    for (const Case& k : cases) {
        Window* hit = reinterpret_cast<Window*>(1);
        EXPECT_EQ(s.findWindow(k.p, &hit), k.part) << k.p.h << "," << k.p.v;
        EXPECT_EQ(hit, k.hitsWindow ? w : nullptr) << k.p.h << "," << k.p.v;
    }
    EXPECT_EQ(kTitleBarHeight, 20);
    s.zoomWindow(w, inZoomOut);
    EXPECT_EQ(s.findWindow(centre(w->zoomBoxRect()), nullptr), inZoomIn);
    s.zoomWindow(w, inZoomIn);
    EXPECT_EQ(w->contentRect(), c);

    s.collapseWindow(w, true);
    EXPECT_EQ(s.findWindow(pt(400, c.top + 50), nullptr), inDesk); // the content is gone
    EXPECT_EQ(s.findWindow(pt(400, c.top - 10), nullptr), inDrag);
}

TEST(WindowServerTest, LayersStackOverlayModalFloatingDocument)
{
    UiTestHost host;
    WindowServer& s = host.server();
    // Made in the reverse of their stacking, all over one point.
    Window* overlay = s.newWindow(WindowClass::overlay, kWindowPlain, rect(300, 300, 360, 360), "O", true);
    Window* modal = s.newWindow(WindowClass::modal, 0, rect(250, 250, 450, 450), "M", true);
    Window* floating = s.newWindow(WindowClass::floating, 0, rect(200, 200, 500, 500), "F", true);
    Window* doc2 = s.newWindow(WindowClass::document, 0, rect(150, 150, 550, 550), "D2", true);
    Window* doc1 = s.newWindow(WindowClass::document, 0, rect(100, 100, 600, 600), "D1", true);

    const std::vector<Window*> expected{overlay, modal, floating, doc1, doc2};
    EXPECT_EQ(s.windows(), expected);
    Window* hit = nullptr;
    EXPECT_EQ(s.findWindow(pt(310, 310), &hit), inContent);
    EXPECT_EQ(hit, overlay);
    EXPECT_EQ(s.findWindow(pt(260, 260), &hit), inContent);
    EXPECT_EQ(hit, modal);
    EXPECT_EQ(s.findWindow(pt(210, 210), &hit), inContent);
    EXPECT_EQ(hit, floating);
    EXPECT_EQ(s.findWindow(pt(160, 160), &hit), inContent);
    EXPECT_EQ(hit, doc1);

    // Selecting a document brings it to the front of its layer only.
    s.selectWindow(doc2);
    const std::vector<Window*> after{overlay, modal, floating, doc2, doc1};
    EXPECT_EQ(s.windows(), after);
    EXPECT_EQ(s.frontNonFloatingWindow(), modal);
    s.sendBehind(floating, nullptr);
    EXPECT_EQ(s.windows()[2], floating); // the only floating one stays in its layer
    s.hideWindow(overlay);
    EXPECT_EQ(s.findWindow(pt(310, 310), &hit), inContent);
    EXPECT_EQ(hit, modal);

    // Visible regions leave out everything in front.
    EXPECT_FALSE(doc1->visibleRegion().contains(160 - 100, 160 - 100)); // under doc2
    EXPECT_TRUE(doc1->visibleRegion().contains(110 - 100, 110 - 100));
    EXPECT_FALSE(doc1->port().drawableRegion().contains(60, 60));
}

TEST(WindowServerTest, SelectingPostsDeactivateThenActivate)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* a = s.newWindow(WindowClass::document, 0, rect(100, 100, 300, 300), "A", true);
    Window* b = s.newWindow(WindowClass::document, 0, rect(400, 100, 600, 300), "B", true);
    Window* f = s.newWindow(WindowClass::floating, 0, rect(700, 100, 800, 200), "F", true);
    s.selectWindow(a);
    s.selectWindow(b);
    s.selectWindow(f); // floating windows take no activation
    std::vector<EventRecord> acts = drain(s, activMask);
    ASSERT_EQ(acts.size(), 3u);
    EXPECT_EQ(acts[0].message, reinterpret_cast<uintptr_t>(a));
    EXPECT_TRUE(acts[0].modifiers & activeFlag);
    EXPECT_EQ(acts[1].message, reinterpret_cast<uintptr_t>(a));
    EXPECT_FALSE(acts[1].modifiers & activeFlag);
    EXPECT_EQ(acts[2].message, reinterpret_cast<uintptr_t>(b));
    EXPECT_TRUE(acts[2].modifiers & activeFlag);
    EXPECT_TRUE(b->isHilited());
    EXPECT_FALSE(a->isHilited());

    s.disposeWindow(b); // the next one becomes active
    acts = drain(s, activMask);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].message, reinterpret_cast<uintptr_t>(a));
    EXPECT_TRUE(a->isHilited());
}

TEST(WindowServerTest, UpdateEventsFollowInvalidationUntilBeginUpdate)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* back = s.newWindow(WindowClass::document, 0, rect(100, 100, 400, 400), "Back", true);
    EventRecord e;
    ASSERT_TRUE(s.getNextEvent(updateMask, e));
    EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(back));
    EXPECT_EQ(back->updateRegion(), Region(rect(0, 0, 300, 300)));
    ASSERT_TRUE(s.getNextEvent(updateMask, e)); // repeated until updated
    s.beginUpdate(back);
    EXPECT_EQ(back->port().visibleRegion(), Region(rect(0, 0, 300, 300)));
    s.endUpdate(back);
    EXPECT_FALSE(s.getNextEvent(updateMask, e));

    s.invalidate(back, rect(10, 20, 30, 40));
    s.invalidate(back, rect(250, 250, 500, 500)); // cut to the content
    ASSERT_TRUE(s.getNextEvent(updateMask, e));
    const Region expect = Region(rect(10, 20, 30, 40)).united(Region(rect(250, 250, 300, 300)));
    EXPECT_EQ(back->updateRegion(), expect);
    s.beginUpdate(back);
    EXPECT_EQ(back->port().visibleRegion(), expect); // drawing limited to the update area
    s.invalidate(back, rect(0, 0, 5, 5)); // during the update: the next one
    s.endUpdate(back);
    EXPECT_EQ(back->updateRegion(), Region(rect(0, 0, 5, 5)));
    s.validate(back, rect(0, 0, 5, 5));
    EXPECT_FALSE(s.getNextEvent(updateMask, e));

    // A window in front, then moved away: only the uncovered part needs drawing.
    Window* front = s.newWindow(WindowClass::document, kWindowPlain, rect(150, 150, 250, 250), "Front", true);
    s.beginUpdate(front);
    s.endUpdate(front);
    EXPECT_FALSE(s.getNextEvent(updateMask, e));
    s.moveWindow(front, 600, 600);
    ASSERT_TRUE(s.getNextEvent(updateMask, e));
    EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(back));
    EXPECT_EQ(back->updateRegion(), Region(rect(50, 50, 150, 150)));
}

TEST(WindowServerTest, DragWindowRunsItsLoopOnTheScriptedPointer)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* a = s.newWindow(WindowClass::document, kWindowCloseBox, rect(100, 100, 300, 300), "A", true);
    Window* b = s.newWindow(WindowClass::document, 0, rect(500, 100, 700, 300), "B", true);
    s.selectWindow(b);
    const raster::Point grab = pt(200, 90); // a's title bar
    host.drag(grab, pt(260, 130), 6, 300);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(a->contentRect(), rect(160, 140, 360, 340));
    EXPECT_EQ(s.windows().front(), a); // dragging brought it to the front
    EXPECT_TRUE(host.backend().scriptErrors().empty());

    // The pointer is held within the bounds the caller gives: the routing keeps 4 pixels
    // inside the desktop, so dragging far off moves the window only that far; and the
    // title bar never goes under the menu bar, where it could not be grabbed again.
    host.drag(pt(260, 130), pt(5000, -200), 3, 100);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(a->contentRect().left, 160 + (1275 - 260));
    EXPECT_EQ(a->contentRect().top, kMenuBarHeight + kTitleBarHeight);

    // Command-drag moves a window behind without bringing it forward.
    s.selectWindow(b);
    host.keyDown(kKeyCommand).drag(pt(a->contentRect().left + 50, a->contentRect().top - 10),
                                   pt(a->contentRect().left + 40, a->contentRect().top), 2, 50);
    host.keyUp(kKeyCommand);
    const Rect before = a->contentRect();
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(a->contentRect(), raster::offsetRect(before, -10, 10));
    EXPECT_EQ(s.windows().front(), b);
}

TEST(WindowServerTest, GrowCloseZoomAndCollapseTrackTheirBoxes)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* w = s.newWindow(WindowClass::document,
                            kWindowCloseBox | kWindowZoomBox | kWindowCollapseBox | kWindowResizable,
                            rect(100, 100, 400, 300), "W", true);
    s.selectWindow(w);
    // Every size change is told, so that the window can be drawn again whole.
    std::vector<Rect> resized;
    host.routing().onResize = [&](Window* grown) {
        resized.push_back(grown->contentRect());
        s.invalidate(grown, grown->pixels().bounds());
    };
    host.routing().onDraw = [](Window* drawn) {
        drawn->port().setForeColor(raster::Rgb::fromPacked(0xCC3333));
        drawn->port().paintRect(drawn->pixels().bounds());
    };
    // Grow to below the minimum: held at 80 × 20.
    host.drag(pt(398, 298), pt(100, 100), 4, 100);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(w->contentRect(), rect(100, 100, 180, 120));
    host.drag(pt(178, 118), pt(278, 218), 4, 100);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(w->contentRect(), rect(100, 100, 280, 220));
    EXPECT_EQ(w->pixels().width(), 180);
    // The part that the grow uncovered was drawn too.
    EXPECT_EQ(w->pixels().value(179, 119), w->pixels().value(0, 0));
    EXPECT_EQ(resized, (std::vector<Rect>{rect(100, 100, 180, 120), rect(100, 100, 280, 220)}));

    // A press on the zoom box released outside it does nothing; released inside it zooms.
    const raster::Point zoom = centre(w->zoomBoxRect());
    host.drag(zoom, pt(zoom.h + 40, zoom.v), 2, 50);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_FALSE(w->isZoomed());
    host.click(zoom);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_TRUE(w->isZoomed());
    EXPECT_EQ(w->contentRect(), rect(1, kMenuBarHeight + kTitleBarHeight, 1279, 799));
    host.click(centre(w->zoomBoxRect()));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(w->contentRect(), rect(100, 100, 280, 220));
    EXPECT_EQ(resized.size(), 4u) << "a zoom released outside its box changes nothing";

    host.click(centre(w->collapseBoxRect()));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_TRUE(w->isCollapsed());
    host.click(centre(w->collapseBoxRect()));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_FALSE(w->isCollapsed());

    bool asked = false;
    host.routing().onClose = [&](Window*) {
        asked = true;
        return false; // refused
    };
    host.click(centre(w->closeBoxRect()));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(s.owns(w));
    host.routing().onClose = nullptr;
    host.click(centre(w->closeBoxRect()));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_FALSE(s.owns(w));
}

TEST(WindowServerTest, StuckButtonIsReleasedAndReported)
{
    UiTestHost host;
    WindowServer& s = host.server();
    host.press(pt(400, 400)); // never released
    EventRecord e;
    ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 5));
    int polls = 0;
    while (s.stillDown())
        ++polls;
    EXPECT_GT(polls, int(HeadlessBackend::kStuckButtonTicks) - 5);
    ASSERT_EQ(host.backend().scriptErrors().size(), 1u);
}

Menu* makeMenus(WindowServer& s)
{
    Menu* file = s.newMenu(128, "File");
    file->append({"New", 'n'});
    file->append({"Open", 'o'});
    file->append({"-"});
    MenuItem recent{"Open Recent"};
    recent.subMenu = 200;
    file->append(recent);
    MenuItem disabled{"Print"};
    disabled.enabled = false;
    file->append(disabled);
    Menu* edit = s.newMenu(129, "Edit");
    edit->append({"Undo", 'z'});
    Menu* sub = s.newMenu(200, "Recent");
    sub->append({"One.prj"});
    sub->append({"Two.prj"});
    s.insertMenu(file, 0);
    s.insertMenu(edit, 0);
    s.insertMenu(sub, -1);
    return file;
}

TEST(WindowServerTest, MenuSelectPicksItemsBySubMenusAndRefusesDisabledOnes)
{
    UiTestHost host;
    WindowServer& s = host.server();
    makeMenus(s);
    std::vector<int32_t> chosen;
    host.routing().onMenu = [&](int32_t c) { chosen.push_back(c); };

    ASSERT_TRUE(host.chooseMenuItem({"File", "Open"}));
    ASSERT_TRUE(host.chooseMenuItem({"Edit", "Undo"}));
    ASSERT_TRUE(host.chooseMenuItem({"File", "Open Recent", "Two.prj"}));
    EXPECT_FALSE(host.chooseMenuItem({"File", "Print"}));
    EXPECT_FALSE(host.chooseMenuItem({"File", "Nothing"}));
    EXPECT_FALSE(host.chooseMenuItem({"View", "Zoom"}));
    const std::vector<int32_t> expected{menuChoice(128, 2), menuChoice(129, 1), menuChoice(200, 2)};
    EXPECT_EQ(chosen, expected);
    EXPECT_EQ(menuIdOf(chosen[2]), 200);
    EXPECT_EQ(menuItemOf(chosen[2]), 2);

    // Releasing on the disabled item or outside the menu chooses nothing.
    const MenuPane pane = s.barMenuPane(128);
    const Rect title = s.menuTitleRect(128);
    host.press(centre(title)).moveTo(centre(pane.items[4]), 100).hold(50).release();
    ASSERT_TRUE(host.runUntilIdle());
    host.press(centre(title)).moveTo(pt(900, 500), 100).hold(50).release();
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(chosen.size(), 3u);
    EXPECT_EQ(host.routing().lastMenuChoice(), 0);
}

TEST(WindowServerTest, CommandKeysRunTheirMenuItems)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Menu* file = makeMenus(s);
    s.menu(200)->item(1)->commandKey = 'r';
    std::vector<int32_t> chosen;
    std::vector<uint8_t> keys;
    host.routing().onMenu = [&](int32_t c) { chosen.push_back(c); };
    host.routing().onKey = [&](const EventRecord& e) {
        if (e.what == keyDown)
            keys.push_back(charCodeOf(e));
    };
    // Command+O and Command+Shift+Z (either case); R in a sub-menu; P is nobody's; a
    // plain O types.
    host.key(0x1F, kCommand).key(0x06, kCommand | kShift).key(0x0F, kCommand).key(0x23, kCommand).key(0x1F);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(chosen, (std::vector<int32_t>{menuChoice(128, 2), menuChoice(129, 1), menuChoice(200, 1)}));
    EXPECT_EQ(keys, (std::vector<uint8_t>{'p', 'o'}));
    EXPECT_EQ(s.menuKey(0), 0);

    // Disabled items and disabled menus have no command keys.
    file->item(2)->enabled = false;
    s.menu(129)->setEnabled(false);
    EXPECT_EQ(s.menuKey('o'), 0);
    EXPECT_EQ(s.menuKey('z'), 0);
    EXPECT_EQ(s.menuKey('n'), menuChoice(128, 1));
}

// The SDL events a key gives on a layout: the key's position (scancode), the layout's key
// code and, for a key that types, its text.
struct LayoutKey {
    const char* layout;
    SDL_Scancode scancode;
    int32_t sym;
    const char* text; // typed without Ctrl; nullptr: none
};

std::vector<HostInput> sdlKeyPress(const LayoutKey& k, bool ctrl)
{
    std::vector<HostInput> out;
    SdlKeyInput input;
    auto deliver = [&](const HostInput& in) { out.push_back(in); };
    auto key = [&](uint32_t type, SDL_Scancode code, int32_t sym, uint16_t mod) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        EXPECT_TRUE(input.translate(e, pt(0, 0), 0, deliver));
    };
    const uint16_t mod = ctrl ? KMOD_LCTRL : KMOD_NONE;
    if (ctrl)
        key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, mod);
    key(SDL_KEYDOWN, k.scancode, k.sym, mod);
    if (!ctrl && k.text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, k.text, sizeof e.text.text - 1);
        EXPECT_TRUE(input.translate(e, pt(0, 0), 0, deliver));
    }
    key(SDL_KEYUP, k.scancode, k.sym, mod);
    if (ctrl)
        key(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE);
    input.flush(deliver);
    return out;
}

TEST(WindowServerTest, ShortcutsFollowTheKeyboardLayout)
{
    struct Case {
        LayoutKey key;
        bool ctrl;
        const char* command; // the menu item that runs; nullptr: none
        uint8_t typed;       // the character of the key event otherwise
    };
    const Case cases[] = {
        {{"US", SDL_SCANCODE_Z, 'z', "z"}, true, "Undo", 0},
        {{"US", SDL_SCANCODE_Q, 'q', "q"}, true, "Quit", 0},
        // AZERTY: A and Q, Z and W trade places.
        {{"AZERTY", SDL_SCANCODE_Q, 'a', "a"}, true, "Select All", 0},
        {{"AZERTY", SDL_SCANCODE_A, 'q', "q"}, true, "Quit", 0},
        {{"AZERTY", SDL_SCANCODE_W, 'z', "z"}, true, "Undo", 0},
        {{"AZERTY", SDL_SCANCODE_Z, 'w', "w"}, true, "Close", 0},
        {{"AZERTY", SDL_SCANCODE_Q, 'a', "a"}, false, nullptr, 'a'},
        {{"AZERTY", SDL_SCANCODE_2, 0xE9, "\xC3\xA9"}, false, nullptr, 0x8E}, // é
        // QWERTZ: Z and Y trade places.
        {{"QWERTZ", SDL_SCANCODE_Y, 'z', "z"}, true, "Undo", 0},
        {{"QWERTZ", SDL_SCANCODE_Z, 'y', "y"}, true, "Redo", 0},
        // Cyrillic: the Latin shortcuts stay at the standard layout's places.
        {{"Cyrillic", SDL_SCANCODE_Z, 0x44F, "\xD1\x8F"}, true, "Undo", 0},
        {{"Cyrillic", SDL_SCANCODE_Q, 0x439, "\xD0\xB9"}, true, "Quit", 0},
        {{"Cyrillic", SDL_SCANCODE_A, 0x444, "\xD1\x84"}, true, "Select All", 0},
        {{"Cyrillic", SDL_SCANCODE_A, 0x444, "\xD1\x84"}, false, nullptr, 0}, // ф: not in the encoding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.layout) + " " + SDL_GetScancodeName(c.key.scancode) + (c.ctrl ? " with Ctrl" : ""));
        UiTestHost host;
        WindowServer& s = host.server();
        Menu* file = s.newMenu(128, "File");
        for (const auto& [text, key] : {std::pair{"Close", 'w'}, std::pair{"Select All", 'a'}, std::pair{"Quit", 'q'}})
            file->append({text, uint8_t(key)});
        Menu* edit = s.newMenu(129, "Edit");
        edit->append({"Undo", 'z'});
        edit->append({"Redo", 'y'});
        s.insertMenu(file, 0);
        s.insertMenu(edit, 0);
        std::vector<std::string> ran;
        std::vector<uint8_t> typed;
        host.routing().onMenu = [&](int32_t choice) { ran.push_back(s.menu(menuIdOf(choice))->item(menuItemOf(choice))->text); };
        host.routing().onKey = [&](const EventRecord& e) {
            if (e.what == keyDown)
                typed.push_back(charCodeOf(e));
        };
        for (const HostInput& in : sdlKeyPress(c.key, c.ctrl))
            s.deliver(in);
        ASSERT_TRUE(host.runUntilIdle());
        if (c.command) {
            EXPECT_EQ(ran, std::vector<std::string>{c.command});
            EXPECT_TRUE(typed.empty());
        } else {
            EXPECT_TRUE(ran.empty());
            EXPECT_EQ(typed, std::vector<uint8_t>{c.typed});
        }
    }
}

TEST(WindowServerTest, AQuickClickOpensAMenuThatTheNextClickChoosesFrom)
{
    UiTestHost host;
    WindowServer& s = host.server();
    makeMenus(s);
    int32_t chosen = 0;
    host.routing().onMenu = [&](int32_t c) { chosen = c; };
    const MenuPane pane = s.barMenuPane(128);
    host.click(centre(s.menuTitleRect(128))).hold(300).click(centre(pane.items[0]));
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(chosen, menuChoice(128, 1));

    // Escape closes an open menu without a choice.
    chosen = 0;
    host.click(centre(s.menuTitleRect(129))).hold(200).key(kKeyEscape).hold(200);
    ASSERT_TRUE(host.runUntilIdle());
    EXPECT_EQ(chosen, 0);
}

// A pop-up opened by a quick click waits open for the click that chooses, as a bar menu does;
// a press held past the double-click time, or a release moved off the press, chooses at once.
TEST(WindowServerTest, AQuickClickOpensAPopUpThatTheNextClickChoosesFrom)
{
    struct Case {
        const char* what;
        int holdMs;   // between the press and its release
        int moveBy;   // of the release from the press, down
        int32_t item; // chosen
    };
    // The double-click time is 30 ticks (500 ms); the slop 3 pixels.
    const Case cases[] = {
        {"a quick click, then a click on item 1", 100, 0, 1},
        {"a click released 3 px off", 100, 3, 1},
        {"a click released 4 px off: item 2, under it", 100, 4, 2},
        {"a press held 483 ms (29 ticks)", 483, 0, 1},
        {"a press held 500 ms: item 2, under it", 500, 0, 2},
        {"a press held 517 ms (31 ticks): item 2, under it", 517, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiTestHost host;
        WindowServer& s = host.server();
        Menu* file = makeMenus(s);
        // Item 2 under the press at (510, 405).
        const MenuPane pane = s.menuPane(*file, pt(500, 400 - kMenuItemHeight - 1));
        host.routing().onContent = [](Window*, const EventRecord&) {};
        host.press(pt(510, 405));
        if (c.moveBy)
            host.moveTo(pt(510, 405 + c.moveBy), 10);
        host.hold(c.holdMs).release().hold(200).click(centre(pane.items[0]));
        EventRecord e;
        ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 5));
        EXPECT_EQ(s.popUpMenuSelect(file, 400, 500, 2), menuChoice(128, c.item));
    }
    // Escape closes a pop-up left open without a choice.
    UiTestHost host;
    WindowServer& s = host.server();
    Menu* file = makeMenus(s);
    host.routing().onContent = [](Window*, const EventRecord&) {};
    host.press(pt(510, 405)).hold(100).release().hold(200).key(kKeyEscape);
    EventRecord e;
    ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 5));
    EXPECT_EQ(s.popUpMenuSelect(file, 400, 500, 2), 0);
}

// The first pixel where two desktops differ, as text; empty when they are the same.
std::string firstDifference(const raster::PixelMap& a, const raster::PixelMap& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return "sizes differ";
    const size_t bytes = size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), bytes) == 0)
            continue;
        for (int x = 0; x < a.width(); ++x)
            if (a.color(x, y) != b.color(x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return {};
}

// Windows striped in two colours, so that a redraw that misses a part of one shows.
void drawStripes(UiTestHost& host)
{
    host.routing().onDraw = [](Window* win) {
        win->port().setForeColor(raster::Rgb::fromPacked(0x3366CC));
        win->port().paintRect(win->pixels().bounds());
        win->port().setForeColor(raster::Rgb::fromPacked(0xCC6633));
        for (int k = 0; k < win->pixels().width(); k += 16)
            win->port().paintRect(rect(k, 0, k + 8, win->pixels().height()));
    };
}

// Compares the desktop, step by step, with what a redraw of the whole of it gives, and keeps
// each difference, named by the step and its first pixel.
struct WholeRedrawCheck {
    explicit WholeRedrawCheck(WindowServer& server) : s(server) {}
    ~WholeRedrawCheck()
    {
        s.setMenusShownHook(nullptr);
        s.setButtonReadHook(nullptr);
    }

    void operator()(const char* when)
    {
        const raster::PixelMap& shown = s.composite();
        raster::PixelMap kept(shown.width(), shown.height(), 32);
        raster::copyBits(shown, kept, shown.bounds(), kept.bounds(), raster::CopyMode::SrcCopy);
        s.drawMenuBar(); // the whole desktop again
        const std::string at = firstDifference(kept, s.composite());
        if (!at.empty())
            faults.push_back(std::string(when) + " " + std::to_string(steps) + ": " + at);
    }

    // After each step of menu tracking that changed what the menus show. A step that changes
    // nothing (a quick click's open menu is shown on every poll) is checked once: the desktop
    // was whole after the check before it.
    void everyMenuStep()
    {
        s.setMenusShownHook([this] {
            std::string state;
            for (const auto& [shown, item] : s.shownMenuPanes())
                state += std::to_string(shown.menuId) + ":" + std::to_string(shown.frame.left) + "," +
                         std::to_string(shown.frame.top) + ":" + std::to_string(item) + " ";
            if (state == last)
                return;
            last = state;
            ++steps;
            (*this)("step");
        });
    }

    // Each time a drag's or a grow's loop reads the button: after each outline it showed.
    void everyButtonRead()
    {
        s.setButtonReadHook([this] {
            ++steps;
            (*this)("step");
        });
    }

    WindowServer& s;
    std::vector<std::string> faults;
    int steps = 0;
    std::string last;
};

// Menu tracking redraws only the panes and items that changed: after every step the desktop
// must still be what a redraw of the whole of it gives, over a window that the menus cover
// and uncover, through highlights, a separator, a disabled item, a sub-menu opening and
// closing, a switch to another bar menu, a press off the menus, a quick click's open menu
// and a pop-up.
TEST(WindowServerTest, MenuTrackingShowsAfterEachStepWhatAWholeRedrawShows)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Menu* file = makeMenus(s);
    Window* w = s.newWindow(WindowClass::document, 0, rect(20, 40, 420, 340), "Under", true);
    s.selectWindow(w);
    drawStripes(host);
    host.routing().onMenu = [](int32_t) {};
    host.routing().onContent = [](Window*, const EventRecord&) {};
    ASSERT_TRUE(host.runUntilIdle());

    WholeRedrawCheck check(s);
    check.everyMenuStep();

    const MenuPane pane = s.barMenuPane(128);
    const MenuPane sub = s.subMenuPane(pane, 4);
    const MenuPane edit = s.barMenuPane(129);
    host.press(centre(s.menuTitleRect(128)))
        .moveTo(centre(pane.items[0]), 50)
        .moveTo(centre(pane.items[1]), 100)
        .moveTo(centre(pane.items[2]), 150)
        .moveTo(centre(pane.items[3]), 200)
        .moveTo(centre(sub.items[1]), 250)
        .moveTo(centre(sub.items[0]), 300)
        .moveTo(centre(pane.items[4]), 350)
        .moveTo(centre(pane.items[1]), 400)
        .moveTo(centre(s.menuTitleRect(129)), 450)
        .moveTo(centre(edit.items[0]), 500)
        .moveTo(pt(900, 500), 550)
        .moveTo(centre(edit.items[0]), 600)
        .hold(50)
        .release();
    ASSERT_TRUE(host.runUntilIdle());
    check("closed");
    EXPECT_EQ(host.routing().lastMenuChoice(), menuChoice(129, 1));
    const int tracked = check.steps;
    EXPECT_GE(tracked, 13) << "each move is a step of the tracking";

    host.click(centre(s.menuTitleRect(128))).hold(100).moveTo(centre(pane.items[1]), 50).moveTo(centre(pane.items[0]), 100);
    host.hold(100).click(centre(pane.items[3])).hold(100).click(pt(900, 500));
    ASSERT_TRUE(host.runUntilIdle());
    check("closed");
    EXPECT_GT(check.steps, tracked);

    const MenuPane popUp = s.menuPane(*file, pt(100, 200 - kMenuItemHeight - 1));
    host.press(pt(100, 205)).moveTo(centre(popUp.items[3]), 50).moveTo(centre(popUp.items[0]), 100).hold(50).release();
    EventRecord e;
    ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 5));
    EXPECT_EQ(s.popUpMenuSelect(file, 200, 100, 2), menuChoice(128, 1));
    check("closed");
    EXPECT_TRUE(check.faults.empty()) << ::testing::PrintToString(check.faults);
}

// A program's menu painter, drawn as the toolkit's is: it sets the clip to the row while it
// fills it, then puts the clip back and draws the check mark and the sub-menu's triangle.
class RowClippingPainter final : public MenuPainter {
public:
    bool measureItem(const Menu& menu, int number, int& width, int& height) override
    {
        const MenuItem* item = menu.item(number);
        if (!item)
            return false;
        width = 150;
        height = item->isSeparator() ? 7 : 19;
        return true;
    }

    void drawItem(raster::Port& port, const Menu& menu, int number, const Rect& row, bool hilited) override
    {
        const MenuItem& item = *menu.item(number);
        const raster::Region clip = port.clip();
        port.setClip(raster::Region(row));
        port.setForeColor(raster::Rgb::fromPacked(hilited ? 0x2255AA : 0xE8E8E8));
        port.paintRect(row);
        port.setForeColor(raster::Rgb::fromPacked(hilited ? 0xFFFFFF : 0x202020));
        if (!item.isSeparator())
            port.paintRect(rect(row.left + 20, row.top + 6, row.left + 20 + 6 * int(item.text.size()), row.bottom - 6));
        port.setClip(clip);
        const int cy = row.top + row.height() / 2;
        if (item.mark == kCheckMark) {
            port.setPenSize(2, 2);
            port.moveTo(row.left + 4, cy - 1);
            port.lineTo(row.left + 7, cy + 2);
            port.lineTo(row.left + 12, cy - 4);
            port.penNormal();
        }
        if (item.subMenu) {
            const raster::Point tri[] = {pt(row.right - 10, cy - 4), pt(row.right - 6, cy), pt(row.right - 10, cy + 4)};
            port.paintPolygon(tri);
        }
    }
};

// Checked items, a sub-menu's triangle and its pane show after each step what a whole redraw
// shows, drawn by a program's painter that sets its own clip and by the server itself: in a
// pop-up that opens with the checked item under the mouse, a context menu that opens at the
// press, and a bar menu.
TEST(WindowServerTest, CheckedItemsPopUpsAndContextMenusShowAfterEachStepWhatAWholeRedrawShows)
{
    RowClippingPainter programs; // outlives the server that draws with it
    UiTestHost host;
    WindowServer& s = host.server();
    Menu* file = makeMenus(s);
    file->item(2)->mark = kCheckMark;
    s.menu(200)->item(1)->mark = kCheckMark;
    Window* w = s.newWindow(WindowClass::document, 0, rect(20, 40, 700, 540), "Under", true);
    s.selectWindow(w);
    drawStripes(host);
    host.routing().onMenu = [](int32_t) {};
    host.routing().onContent = [](Window*, const EventRecord&) {};
    ASSERT_TRUE(host.runUntilIdle());

    const std::pair<const char*, MenuPainter*> painters[] = {{"the program's painter", &programs}, {"the server's own", nullptr}};
    for (const auto& [name, painter] : painters) {
        SCOPED_TRACE(name);
        s.setMenuPainter(painter);
        WholeRedrawCheck check(s);
        check.everyMenuStep();
        EventRecord e;

        // Item 2, checked, is put under the press; the mouse goes over the separator and the
        // sub-menu's item, into the sub-menu and back, and lets go on item 1.
        const MenuPane flat = s.menuPane(*file, pt(100, 200));
        const MenuPane popUp = s.menuPane(*file, pt(100, 200 - (flat.items[1].top - flat.frame.top - 1) - 1));
        ASSERT_EQ(popUp.items[1].top, 200);
        const MenuPane sub = s.subMenuPane(popUp, 4);
        host.press(pt(110, 205))
            .moveTo(centre(popUp.items[2]), 50)
            .moveTo(centre(popUp.items[3]), 100)
            .moveTo(centre(sub.items[0]), 150)
            .moveTo(centre(sub.items[1]), 200)
            .moveTo(centre(popUp.items[1]), 250)
            .moveTo(centre(popUp.items[0]), 300)
            .hold(50)
            .release();
        ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 5));
        EXPECT_EQ(s.popUpMenuSelect(file, 200, 100, 2), menuChoice(128, 1));
        check("closed");
        const int popped = check.steps;
        EXPECT_GE(popped, 7) << "each move is a step of the tracking";

        // A context menu: no item is put under the press, which lies on the first item's top row.
        const MenuPane context = s.menuPane(*file, pt(600, 399));
        host.press(pt(600, 400))
            .moveTo(centre(context.items[1]), 50)
            .moveTo(centre(context.items[4]), 100)
            .moveTo(centre(context.items[1]), 150)
            .moveTo(pt(1000, 700), 200)
            .hold(50)
            .release();
        ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 5));
        EXPECT_EQ(s.popUpMenuSelect(file, 400, 600, 0), 0);
        check("closed");
        EXPECT_GE(check.steps, popped + 4);

        // The bar menu, into the sub-menu, to the checked item there.
        const int before = check.steps;
        const MenuPane pane = s.barMenuPane(128);
        const MenuPane barSub = s.subMenuPane(pane, 4);
        host.press(centre(s.menuTitleRect(128)))
            .moveTo(centre(pane.items[1]), 50)
            .moveTo(centre(pane.items[3]), 100)
            .moveTo(centre(barSub.items[1]), 150)
            .moveTo(centre(barSub.items[0]), 200)
            .hold(50)
            .release();
        ASSERT_TRUE(host.runUntilIdle());
        check("closed");
        EXPECT_EQ(host.routing().lastMenuChoice(), menuChoice(200, 1));
        EXPECT_GE(check.steps, before + 5);
        EXPECT_TRUE(check.faults.empty()) << ::testing::PrintToString(check.faults);
    }
    s.setMenuPainter(nullptr);
}

// A drag's and a grow's outlines redraw only their old and new edges: after every step the
// desktop is what a redraw of the whole of it gives, over windows the outline crosses, with
// the outline pushed below the menu bar, held at the grow's smallest size, and taken away.
TEST(WindowServerTest, DragAndGrowOutlinesShowAfterEachStepWhatAWholeRedrawShows)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* a = s.newWindow(WindowClass::document, kWindowResizable, rect(100, 100, 300, 300), "A", true);
    Window* b = s.newWindow(WindowClass::document, 0, rect(250, 150, 650, 450), "B", true);
    s.selectWindow(b);
    drawStripes(host);
    host.routing().onResize = [&](Window* grown) { s.invalidate(grown, grown->pixels().bounds()); };
    ASSERT_TRUE(host.runUntilIdle());

    WholeRedrawCheck check(s);
    check.everyButtonRead();
    struct Case {
        const char* what;
        raster::Point from, to;
        Rect content; // the window's content after the drag
    };
    const Case cases[] = {
        {"a drag over the other window", pt(200, 90), pt(420, 230), rect(320, 240, 520, 440)},
        {"a drag into the menu bar", pt(420, 230), pt(300, 0), rect(200, 42, 400, 242)},
        {"a grow over the other window", pt(398, 240), pt(598, 390), rect(200, 42, 600, 392)},
        {"a grow below the smallest size", pt(598, 390), pt(100, 40), rect(200, 42, 280, 62)},
    };
    for (const Case& c : cases) {
        const int before = check.steps;
        host.drag(c.from, c.to, 5, 200);
        ASSERT_TRUE(host.runUntilIdle()) << c.what;
        check("ended");
        EXPECT_EQ(a->contentRect(), c.content) << c.what;
        EXPECT_GE(check.steps, before + 5) << c.what << ": each move is a step of the tracking";
    }
    EXPECT_TRUE(check.faults.empty()) << ::testing::PrintToString(check.faults);
}

// A click whose release is queued with its press (a touchpad tap, a synthetic click) is a
// click like any other: on a title it opens the menu, on an item it chooses it.
TEST(WindowServerTest, AClickOfAnyLengthChooses)
{
    UiTestHost host;
    WindowServer& s = host.server();
    makeMenus(s);
    const uint32_t quick = s.doubleClickTicks();
    const raster::Point title = centre(s.menuTitleRect(128));
    const MenuPane pane = s.barMenuPane(128);
    const raster::Point open = centre(pane.items[1]), print = centre(pane.items[4]);
    // The milliseconds that the timeline turns into exactly `ticks`.
    auto ms = [](uint32_t ticks) { return int((ticks * 1000 + 59) / 60); };
    struct Case {
        const char* what;
        std::function<void()> script;
        int32_t chosen;
    } cases[] = {
        {"a tap on the title, a tap on the item", [&] { host.press(title).release().hold(200).press(open).release(); },
         menuChoice(128, 2)},
        {"a tap on the title, a click on the item", [&] { host.press(title).release().hold(200).click(open); },
         menuChoice(128, 2)},
        {"a tap on the title, a press dragged onto the item",
         [&] { host.press(title).release().hold(200).press(title).moveTo(open, 100).release(); }, menuChoice(128, 2)},
        {"a press on the title dragged onto the item", [&] { host.press(title).moveTo(open, 100).release(); },
         menuChoice(128, 2)},
        {"a tap on the title, a tap on a disabled item", [&] { host.press(title).release().hold(200).press(print).release(); },
         0},
        {"a tap on the title, a tap on it again", [&] { host.press(title).release().hold(200).press(title).release(); },
         0},
        {"a tap on the title, a tap outside", [&] { host.press(title).release().hold(200).press(pt(900, 500)).release(); },
         0},
        // A press on the title that lasts the double-click time or longer lets the menu go.
        {"held one tick less than the double-click time",
         [&] { host.press(title).hold(ms(quick - 1)).release().hold(200).press(open).release(); }, menuChoice(128, 2)},
        {"held the double-click time", [&] { host.press(title).hold(ms(quick)).release().hold(200).press(open).release(); },
         0},
        {"held one tick longer", [&] { host.press(title).hold(ms(quick + 1)).release().hold(200).press(open).release(); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> chosen;
        host.routing().onMenu = [&](int32_t choice) { chosen.push_back(choice); };
        c.script();
        ASSERT_TRUE(host.runUntilIdle());
        EXPECT_EQ(chosen, c.chosen ? std::vector<int32_t>{c.chosen} : std::vector<int32_t>{});
    }

    // Taps all queued at once: the menu takes the releases of its own presses and leaves a
    // later tap whole for whoever takes it next.
    host.routing().onMenu = nullptr;
    host.press(title).release().press(open).release().press(pt(900, 500)).release();
    host.routing().step(5);
    EXPECT_EQ(host.routing().lastMenuChoice(), menuChoice(128, 2));
    std::vector<uint16_t> left;
    for (const EventRecord& e : drain(s, mDownMask | mUpMask))
        left.push_back(e.what);
    EXPECT_EQ(left, (std::vector<uint16_t>{mouseDown, mouseUp}));
}

TEST(WindowServerTest, PopUpMenuPutsTheItemAtThePointAndStaysOnScreen)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Menu* file = makeMenus(s);
    // Item 2 at (500, 400): the pane starts one item and a border higher.
    const MenuPane at = s.menuPane(*file, pt(500, 400 - kMenuItemHeight - 1));
    EXPECT_EQ(at.items[1].top, 400);
    const MenuPane low = s.menuPane(*file, pt(1270, 790));
    EXPECT_LE(low.frame.right, 1280);
    EXPECT_LE(low.frame.bottom, 800);
    const MenuPane high = s.menuPane(*file, pt(10, 0));
    EXPECT_GE(high.frame.top, kMenuBarHeight); // never over the menu bar

    host.press(pt(500, 405)).moveTo(centre(at.items[0]), 100).hold(50).release();
    host.routing().onContent = [](Window*, const EventRecord&) {};
    EventRecord e;
    ASSERT_TRUE(s.waitNextEvent(mDownMask, e, 5));
    EXPECT_EQ(s.popUpMenuSelect(file, 400, 500, 2), menuChoice(128, 1));
}

TEST(WindowServerTest, HighLevelEventsCarryTheirDocuments)
{
    UiTestHost host;
    WindowServer& s = host.server();
    s.postAppleEvent(AppleEvent{kCoreEventClass, kAEOpenDocuments, {"/tmp/a.prj", "/tmp/b.prj"}});
    s.postAppleEvent(AppleEvent{kCoreEventClass, kAEQuitApplication, {}});
    std::vector<std::string> opened;
    s.installAppleEventHandler(kCoreEventClass, kAEOpenDocuments, [&](const AppleEvent& ae) {
        opened = ae.paths;
        return int16_t(0);
    });
    EventRecord e;
    ASSERT_TRUE(s.getNextEvent(highLevelEventMask, e));
    EXPECT_EQ(e.what, kHighLevelEvent);
    EXPECT_EQ(e.message, kCoreEventClass);
    EXPECT_EQ(uint32_t(uint16_t(e.where.v)) << 16 | uint16_t(e.where.h), kAEOpenDocuments);
    EXPECT_EQ(s.processAppleEvent(e), 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a.prj", "/tmp/b.prj"}));
    ASSERT_TRUE(s.getNextEvent(highLevelEventMask, e));
    EXPECT_EQ(s.processAppleEvent(e), errAEEventNotHandled); // nobody handles 'quit'

    HostInput drop;
    drop.kind = HostInput::Kind::drop;
    drop.where = pt(20, 30);
    drop.paths = {"/tmp/take.wav"};
    std::vector<std::string> dropped;
    s.installDragReceiveHandler([&](Window*, Drag& drag) {
        std::vector<uint8_t> data;
        for (int i = 1; i <= drag.countItems(); ++i)
            if (drag.getFlavorData(drag.itemReference(i), kFlavorTypeFile, data))
                dropped.emplace_back(data.begin(), data.end());
        return kDragNoErr;
    });
    s.deliver(drop);
    EXPECT_TRUE(dropped.empty()) << "a drop reaches the program inside the event wait";
    s.getNextEvent(everyEvent, e);
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/take.wav"}));
    EXPECT_FALSE(s.isDragging());
}

TEST(WindowServerTest, CommandLineDocumentsAndSigtermBecomeHighLevelEvents)
{
    UiTestHost host;
    WindowServer& s = host.server();
    const char* argv[] = {"lumetra", "--verbose", "one.prj", "-x", "--", "-dash.prj"};
    s.postCommandLineDocuments(6, argv);
    const char* none[] = {"lumetra", "--help"};
    s.postCommandLineDocuments(2, none);
    std::vector<std::string> opened;
    s.installAppleEventHandler(kCoreEventClass, kAEOpenDocuments, [&](const AppleEvent& ae) {
        opened = ae.paths;
        return int16_t(0);
    });
    EventRecord e;
    ASSERT_TRUE(s.getNextEvent(highLevelEventMask, e));
    s.processAppleEvent(e);
    EXPECT_EQ(opened, (std::vector<std::string>{"one.prj", "-dash.prj"}));
    EXPECT_FALSE(s.getNextEvent(highLevelEventMask, e));

    WindowServer::quitOnTerminationSignal();
    std::raise(SIGTERM);
    ASSERT_TRUE(s.waitNextEvent(highLevelEventMask, e, 2));
    EXPECT_EQ(uint32_t(uint16_t(e.where.v)) << 16 | uint16_t(e.where.h), kAEQuitApplication);
    EXPECT_TRUE(s.quitRequested());
}

TEST(WindowServerTest, DesktopPixelsAreOpaqueArgbAndShowWindowContent)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* w = s.newWindow(WindowClass::document, kWindowCloseBox, rect(100, 100, 301, 200), "Pixels", true);
    s.selectWindow(w);
    host.routing().onDraw = [](Window* win) {
        win->port().setForeColor(raster::Rgb::fromPacked(0x3366CC));
        win->port().paintRect(rect(10, 10, 20, 20));
    };
    ASSERT_TRUE(host.runUntilIdle());
    const raster::PixelMap& d = s.composite();
    EXPECT_EQ(d.rowBytes(), 1280 * 4);
    EXPECT_EQ(w->pixels().rowBytes(), 201 * 4); // 201 pixels wide
    EXPECT_EQ(d.color(115, 115).packed(), 0x3366CCu);
    EXPECT_EQ(d.color(105, 105).packed(), 0xFFFFFFu); // erased by the update
    const uint8_t* px = d.row(115) + 115 * 4;
    EXPECT_EQ(px[0], 255); // A
    EXPECT_EQ(px[1], 0x33); // R
    EXPECT_EQ(px[2], 0x66); // G
    EXPECT_EQ(px[3], 0xCC); // B
    for (int y = 0; y < 800; y += 37)
        for (int x = 0; x < 1280; x += 41)
            ASSERT_EQ(d.alpha(x, y), 255) << x << "," << y;

    const std::string path = host.captureDesktop("WindowServerTest-desktop");
    ASSERT_FALSE(path.empty());
    const std::optional<raster::PixelMap> back = raster::readPngFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->color(115, 115).packed(), 0x3366CCu);
    const raster::PixelMap win = s.captureWindow(w);
    EXPECT_EQ(win.width(), 203);
    EXPECT_EQ(win.height(), 100 + kTitleBarHeight + 1);
    EXPECT_FALSE(host.captureWindow(w, "WindowServerTest-window").empty());
}

// A window's content capture keeps its origin wherever the window stands: at the desktop's
// left edge the frame is cut off, and a structure capture offset by the frame would read
// every content pixel one to the right (the last column showing the border).
TEST(WindowServerTest, ContentCaptureKeepsTheContentOriginAtTheDesktopEdges)
{
    constexpr uint32_t kFill = 0x3366CC, kFirst = 0xFF0000, kLast = 0x00FF00;
    const struct {
        int left, top;
        int shownWidth; // content columns on the 1280-pixel desktop
    } cases[] = {
        {0, 60, 201},    // frame off the left edge
        {1, 60, 201},    // frame on the left edge
        {300, 300, 201}, // inside
        {1079, 60, 201}, // content ends at the right edge, frame past it
        {1080, 60, 200}, // last content column past the right edge
        {1200, 60, 80},
    };
    for (const auto& c : cases) {
        UiTestHost host;
        WindowServer& s = host.server();
        Window* w = s.newWindow(WindowClass::document, 0, rect(c.left, c.top, c.left + 201, c.top + 100), "Edge", true);
        s.selectWindow(w);
        host.routing().onDraw = [](Window* win) {
            raster::Port& port = win->port();
            port.setForeColor(raster::Rgb::fromPacked(kFill));
            port.paintRect(rect(0, 0, 201, 100));
            port.setForeColor(raster::Rgb::fromPacked(kFirst));
            port.paintRect(rect(0, 0, 1, 1));
            port.setForeColor(raster::Rgb::fromPacked(kLast));
            port.paintRect(rect(200, 99, 201, 100));
        };
        ASSERT_TRUE(host.runUntilIdle());
        const raster::PixelMap content = s.captureContent(w);
        ASSERT_EQ(content.width(), 201) << c.left;
        ASSERT_EQ(content.height(), 100) << c.left;
        EXPECT_EQ(content.color(0, 0).packed(), kFirst) << c.left;
        EXPECT_EQ(content.color(c.shownWidth - 1, 50).packed(), kFill) << c.left;
        if (c.shownWidth == 201)
            EXPECT_EQ(content.color(200, 99).packed(), kLast) << c.left;
        else
            EXPECT_NE(content.color(200, 99).packed(), kLast) << c.left; // off the desktop: blank
    }
    UiTestHost host;
    EXPECT_EQ(host.server().captureContent(nullptr).width(), 0);
}

TEST(WindowServerTest, HelpTagShowsBelowItsHotRectAndStaysOnTheDesktop)
{
    UiTestHost host;
    WindowServer& s = host.server();
    const raster::PixelMap& before = s.composite();
    const uint32_t desktop = before.value(110, 130);
    s.showHelpTag("Mute", rect(100, 100, 140, 120));
    EXPECT_TRUE(s.helpTagShown());
    const raster::PixelMap& shown = s.composite();
    EXPECT_EQ(shown.color(104, 130).packed(), 0xFFFFC8u); // the tag's face, 4 pixels below the rect
    EXPECT_EQ(shown.color(104, 123).packed(), desktop);   // the gap above it
    s.hideHelpTag();
    EXPECT_EQ(s.composite().value(104, 130), desktop);

    // At the bottom right the tag moves above its rect and inside the desktop.
    s.showHelpTag("A longer help text", rect(1250, 780, 1280, 800));
    const raster::PixelMap& corner = s.composite();
    EXPECT_EQ(corner.color(1275, 770).packed(), 0xFFFFC8u);
    EXPECT_NE(corner.color(1275, 790).packed(), 0xFFFFC8u);
}

TEST(WindowServerTest, ClipboardConvertsAtTheHostBoundary)
{
    UiTestHost host;
    WindowServer& s = host.server();
    EXPECT_FALSE(s.scrapText());
    s.putScrapText("Caf\x8E\r2"); // "Café", a Mac Roman line end
    EXPECT_EQ(host.backend().clipboardText(), "Caf\xC3\xA9\n2");
    host.backend().setClipboardText("\xE2\x82\xAC 5\n\xE4\xB8\x80!"); // euro sign, a character Mac Roman lacks
    EXPECT_EQ(s.scrapText(), std::optional<std::string>("\xDB 5\r!"));
    s.clearScrap();
    EXPECT_FALSE(s.scrapText());
    // Another program's text is read up to the bound, and passed over beyond it.
    for (const size_t size : {WindowServer::kMaxScrapBytes - 1, WindowServer::kMaxScrapBytes, WindowServer::kMaxScrapBytes + 1}) {
        host.backend().setClipboardText(std::string(size, 'a'));
        const std::optional<std::string> text = s.scrapText();
        ASSERT_EQ(text.has_value(), size <= WindowServer::kMaxScrapBytes) << size;
        if (text) {
            EXPECT_EQ(text->size(), size);
        }
    }
}

TEST(WindowServerTest, TheHostTitleFollowsTheFrontDocumentWindow)
{
    UiTestHost host;
    WindowServer& s = host.server();
    const std::string none = WindowServer::kHostTitleWithoutDocument;
    EXPECT_EQ(host.backend().title(), none);
    Window* song = s.newWindow(WindowClass::document, 0, rect(100, 100, 400, 300), "Song - Caf\x8E", false);
    EXPECT_EQ(host.backend().title(), none) << "a hidden window names nothing";
    s.showWindow(song);
    EXPECT_EQ(host.backend().title(), "Song - Caf\xC3\xA9"); // UTF-8 for the host
    Window* other = s.newWindow(WindowClass::document, 0, rect(150, 150, 450, 350), "Other", true);
    EXPECT_EQ(host.backend().title(), "Other");
    // Only document windows name the host: a panel or a modal dialog in front leaves it.
    s.newWindow(WindowClass::floating, 0, rect(10, 30, 90, 90), "Tools", true);
    s.newWindow(WindowClass::modal, 0, rect(200, 200, 300, 260), "Setup", true);
    EXPECT_EQ(host.backend().title(), "Other");
    s.selectWindow(song);
    EXPECT_EQ(host.backend().title(), "Song - Caf\xC3\xA9");
    s.setTitle(song, "Renamed");
    EXPECT_EQ(s.hostTitle(), "Renamed");
    EXPECT_EQ(host.backend().title(), "Renamed");
    s.setTitle(other, "Behind");
    EXPECT_EQ(host.backend().title(), "Renamed") << "a window behind renames nothing";
    s.hideWindow(song);
    EXPECT_EQ(host.backend().title(), "Behind");
    s.disposeWindow(other);
    EXPECT_EQ(host.backend().title(), none);
}

TEST(WindowServerTest, CursorsAreClassicRecordsAndHidingCounts)
{
    UiTestHost host;
    WindowServer& s = host.server();
    EXPECT_EQ(sizeof(Cursor().data), 32u);
    s.setCursor(standardCursor(4));
    EXPECT_EQ(host.backend().shownCursor(), standardCursor(4));
    EXPECT_EQ(standardCursor(99), arrowCursor());
    for (int n = 0; n < kStandardCursorCount; ++n) {
        const Cursor& c = standardCursor(n);
        for (int row = 0; row < 16; ++row)
            EXPECT_EQ(c.data[size_t(row)] & ~c.mask[size_t(row)], 0) << n; // every black pixel is masked
    }
    s.hideCursor();
    s.hideCursor();
    s.showCursor();
    EXPECT_FALSE(host.backend().cursorShown());
    s.showCursor();
    EXPECT_TRUE(host.backend().cursorShown());
    s.showCursor(); // one show too many changes nothing
    s.hideCursor();
    EXPECT_FALSE(s.cursorShown());
}

TEST(WindowServerTest, DoubleClickArrivesAsTwoDownsWithinTheDoubleClickTime)
{
    UiTestHost host;
    WindowServer& s = host.server();
    host.doubleClick(pt(640, 400));
    host.hold(50);
    EventRecord e;
    s.waitNextEvent(0, e, 30);
    const std::vector<EventRecord> downs = drain(s, mDownMask);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_LT(downs[1].when - downs[0].when, s.doubleClickTicks());
    EXPECT_TRUE(s.checkUserCancel() == false);
    host.key(kKeyEscape);
    s.waitNextEvent(0, e, 5);
    EXPECT_TRUE(s.checkUserCancel());
}

}} // namespace
} // namespace lumetra::ui
