// ui-demo: the window server on its own. A desktop with a menu bar (a Window menu and a
// Cursors menu of the standard cursors), two windows, an alert and a progress window; a
// secondary click in a window pops a menu up there. `--screenshot out.png` saves that
// desktop and ends.
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "platform/raster/Port.h"
#include "platform/ui/DesktopRouting.h"
#include "platform/ui/ServerDialogs.h"
#include "platform/ui/WindowServer.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace lumetra;
using namespace lumetra::ui;

namespace {

// onMenu compares these ids with menuIdOf(choice) to tell which menu a choice came from. The
// pop-up's id is used to look its menu up with s.menu().
enum : int16_t { kFileMenu = 128, kWindowMenu = 129, kCursorsMenu = 130, kPopUpMenu = 131 };

// The order matters: picking item n of the Cursors menu sets standardCursor(n - 1), so "Cross",
// the third title, must stand for cursor 2. With too few titles the last entries would be null
// pointers.
const char* const kCursorTitles[kStandardCursorCount] = {
    "Arrow", "I-Beam", "Cross", "Plus", "Watch", "Closed Hand", "Open Hand", "Pointing Hand",
    "Resize Left-Right", "Resize Up-Down", "Not Allowed",
};

// The title decides the drawing: any window not called "Arrangement" gets the faders. Sizes come
// from the window's pixels at the time of the call.
void drawSample(Window* w)
{
    raster::Port& port = w->port();
    const int width = w->pixels().width();
    const int height = w->pixels().height();
    if (w->title() == "Arrangement") {
        // Tracks with parts on them.
        for (int t = 0; t < 6; ++t) {
            const int top = 10 + t * 34;
            port.setForeColor(raster::Rgb::fromPacked(t % 2 ? 0xF2F2F2 : 0xE6E6E6));
            port.paintRect(raster::rect(0, top, width, top + 34));
            // Adds 0x10 to the top two bytes for each track and leaves the lowest at 0xBD. For the
            // last track, t = 5, this gives 0x9FD1BD, so no byte carries into the next.
            port.setForeColor(raster::Rgb::fromPacked(0x4F81BD + t * 0x101000));
            // The parts start further right and grow longer down the list: the first runs from 120
            // to 260, the sixth from 320 to 535.
            port.paintRoundRect(raster::rect(120 + t * 40, top + 4, 260 + t * 55, top + 30), 6, 6);
            port.setForeColor(raster::kBlack);
            port.moveTo(8, top + 21);
            port.drawString("Track " + std::to_string(t + 1));
        }
    } else {
        // Mixer faders.
        for (int c = 0; c < 8; ++c) {
            const int left = 10 + c * 44;
            port.setForeColor(raster::Rgb::fromPacked(0xDDDDDD));
            port.paintRect(raster::rect(left, 10, left + 36, height - 10));
            port.setForeColor(raster::Rgb::fromPacked(0x404040));
            port.paintRect(raster::rect(left + 16, 20, left + 20, height - 20));
            const int y = 30 + (c * 37) % (height - 70);
            port.setForeColor(raster::Rgb::fromPacked(0x2F5FB3));
            port.paintRect(raster::rect(left + 6, y, left + 30, y + 12));
        }
    }
}

// Item numbers start at 1 and follow the order of the append calls, and the handlers in main rely
// on them. Adding or moving an item here means changing those handlers too.
void buildMenus(WindowServer& s)
{
    Menu* file = s.newMenu(kFileMenu, "File");
    file->append({"Show Alert", 'a'});
    file->append({"Show Progress", 'p'});
    file->append({"-"});
    // This is item 4, not 3, because the "-" line above counts as an item.
    file->append({"Quit", 'q'});
    Menu* window = s.newMenu(kWindowMenu, "Window");
    window->append({"Arrangement"});
    window->append({"Mixer"});
    Menu* cursors = s.newMenu(kCursorsMenu, "Cursors");
    for (const char* title : kCursorTitles)
        cursors->append({title});
    // Checks "Arrow" to begin with; onMenu moves the mark when another cursor is picked.
    cursors->item(1)->mark = kCheckMark;
    Menu* popUp = s.newMenu(kPopUpMenu, "Track");
    popUp->append({"Mute", 'm'});
    popUp->append({"Solo", 's'});
    popUp->append({"-"});
    MenuItem remove{"Remove Track"};
    remove.glyph = kMenuDeleteRightGlyph;
    remove.keyText = "Del";
    popUp->append(remove);
    s.insertMenu(file, 0);
    s.insertMenu(window, 0);
    s.insertMenu(cursors, 0);
    // Inserted with -1, unlike the three menus above: onContent opens this one itself through
    // popUpMenuSelect.
    s.insertMenu(popUp, -1);
}

// Blocks until the bar is full or the user aborts, and reaches end() either way. The 301 steps
// wait one tick each, about five seconds at 60 ticks a second.
void runProgress(WindowServer& s)
{
    dialogs::ProgressBackend& p = dialogs::progressBackend();
    p.begin(dialogs::ProgressRequest{"Exporting", true, false, false});
    p.setText("Mixing down \"Demo\"");
    for (int i = 0; i <= 300 && !p.aborted(); ++i) {
        // The divisor is a double; with integers the fraction would stay 0 until i reached 300.
        p.setFraction(i / 300.0);
        Delay(1);
    }
    p.end();
    (void)s;
}

} // namespace

// Exits with 2 for bad arguments, 1 if the screenshot can't be written, and 0 otherwise.
int main(int argc, char** argv)
{
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        // Without a file name after it, "--screenshot" falls through to the usage message. If the
        // option is repeated, the last name wins.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: ui-demo [--screenshot OUT.png]\n");
            return 2;
        }
    }
    WindowServer& s = WindowServer::instance();
    installServerDialogs(s);
    buildMenus(s);

    DesktopRouting routing(s);
    routing.onDraw = drawSample;
    Window* arrange = s.newWindow(WindowClass::document, kWindowCloseBox | kWindowZoomBox | kWindowCollapseBox | kWindowResizable,
                                  raster::rect(60, 70, 700, 300), "Arrangement", true);
    Window* mixer = s.newWindow(WindowClass::document, kWindowCloseBox | kWindowResizable,
                                raster::rect(420, 260, 790, 560), "Mixer", true);
    // The two windows overlap, and Mixer was made last, so Arrangement has to be selected
    // explicitly.
    s.selectWindow(arrange);

    if (!screenshot.empty()) {
        // The desktop with both windows drawn, a progress window and an alert over them.
        for (int i = 0; i < 8; ++i)
            routing.step(0);
        dialogs::ProgressBackend& p = dialogs::progressBackend();
        p.begin(dialogs::ProgressRequest{"Exporting", true, false, false});
        p.setText("Mixing down \"Demo\"");
        p.setFraction(0.4);
        // Opened directly instead of through alertBackend().run(), which returns an answer: here
        // nobody is there to give one, and the code must go on while the alert is showing.
        AlertBox alert(s, dialogs::AlertRequest{dialogs::AlertKind::caution,
                                                "Do you want to save the changes to \"Demo\" before closing?",
                                                {"Save", "Cancel", "Don't Save"},
                                                ""});
        alert.open();
        s.moveWindow(alert.window(), alert.window()->contentRect().left + 200, alert.window()->contentRect().top + 230);
        // Lets the routing work through the opened and moved dialogs before the desktop is written
        // out.
        for (int i = 0; i < 4; ++i)
            routing.step(0);
        std::string error;
        if (!s.writeDesktopPng(screenshot, &error)) {
            std::fprintf(stderr, "ui-demo: %s\n", error.c_str());
            return 1;
        }
        p.end();
        std::printf("%s\n", screenshot.c_str());
        return 0;
    }

    bool quit = false;
    routing.onMenu = [&](int32_t choice) {
        if (menuIdOf(choice) == kFileMenu) {
            switch (menuItemOf(choice)) {
            // The braces keep r and a inside this case; C++ doesn't allow a jump to the later
            // labels past their initialisation.
            case 1: {
                dialogs::AlertRequest r{dialogs::AlertKind::caution, "Do you want to save the changes to \"Demo\"?",
                                        {"Save", "Cancel", "Don't Save"}, dialogs::kDoNotShowAgain};
                const dialogs::AlertAnswer a = dialogs::alertBackend().run(r);
                std::printf("alert answered %d%s\n", a.button, a.checked ? " (do not show again)" : "");
                break;
            }
            case 2: runProgress(s); break;
            case 4: quit = true; break;
            }
        } else if (menuIdOf(choice) == kCursorsMenu) {
            Menu* cursors = s.menu(kCursorsMenu);
            // Goes over the whole menu, so the old mark is cleared as the new one is set and one
            // cursor stays checked.
            for (int i = 1; i <= cursors->countItems(); ++i)
                cursors->item(i)->mark = i == menuItemOf(choice) ? kCheckMark : 0;
            s.setCursor(standardCursor(menuItemOf(choice) - 1));
        } else if (menuIdOf(choice) == kWindowMenu) {
            // Either pointer may be null by now, because onClose clears it when its window closes.
            // The owns() test keeps such a window from being shown or selected.
            Window* w = menuItemOf(choice) == 1 ? arrange : mixer;
            if (s.owns(w)) {
                s.showWindow(w);
                s.selectWindow(w);
            }
        }
    };
    // A secondary click in a window pops the track menu up under the mouse.
    routing.onContent = [&](Window*, const EventRecord& e) {
        // Of the events in a window's content, only a mouse-down with the control bit set goes on
        // to the menu.
        if (e.what != mouseDown || !(e.modifiers & controlKey))
            return;
        // A choice of 0 prints nothing. The position is passed as vertical, then horizontal, the
        // reverse of raster::rect.
        if (const int32_t choice = s.popUpMenuSelect(s.menu(kPopUpMenu), e.where.v, e.where.h, 1))
            std::printf("track menu: item %d\n", menuItemOf(choice));
    };
    // The menus' command keys reach onMenu through the routing; a window grown bigger is
    // drawn again whole, since its drawing depends on its size.
    routing.onResize = [&](Window* w) { s.invalidate(w, w->pixels().bounds()); };
    routing.onClose = [&](Window* w) {
        if (w == arrange)
            arrange = nullptr;
        if (w == mixer)
            mixer = nullptr;
        return true;
    };
    // Sets the same flag as the Quit item, so both ways out end the loop below after the current
    // step.
    s.installAppleEventHandler(kCoreEventClass, kAEQuitApplication, [&](const AppleEvent&) {
        quit = true;
        return int16_t(0);
    });
    if (std::strcmp(s.backend().name(), "sdl") != 0)
        std::fprintf(stderr, "ui-demo: no display; the headless desktop shows nothing (try --screenshot)\n");
    // With any other backend the loop never starts, and the program ends right after the message
    // above.
    while (!quit && std::strcmp(s.backend().name(), "sdl") == 0)
        routing.step(2);
    return 0;
}
