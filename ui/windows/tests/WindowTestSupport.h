#pragma once
// Fixtures of the window tests: stand-ins for the window kinds (each with a server window
// of the headless window server), an owner and a pane that record what reaches them, and
// views that claim the mouse or count clicks. Everything a stand-in hears goes into one
// journal, so a test reads the order of events across windows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowContent.h"
#include "ui/windows/UWindowOwner.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {

using Journal = std::vector<std::string>;

// A window with a server window of its own; the base of the kind stand-ins. It writes its
// focus, activation, close and click events into the journal as "<name> <event>".
class ServerWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(ServerWindow, UWindow)
public:
    ServerWindow(const URect& frame, uint32_t style, const char* name, Journal* journal,
                 ui::WindowClass windowClass = ui::WindowClass::document);
    ~ServerWindow() override;
    ui::Window* server() const { return static_cast<ui::Window*>(getWindowRef()); }

    void onFocusGained() override { note("focus"); }
    void onFocusLost() override { note("unfocus"); }
    void onWindowActivated() override
    {
        note("activated");
        UWindow::onWindowActivated();
    }
    void onWindowDeactivated() override
    {
        note("deactivated");
        UWindow::onWindowDeactivated();
    }
    void close() override
    {
        note("close");
        UWindow::close();
    }
    void note(const std::string& what)
    {
        if (journal)
            journal->push_back(std::string(getName().text()) + " " + what);
    }
    Journal* journal;
};

// The kinds the controller tells apart by class name.
#define LUMETRA_TEST_WINDOW_KIND(Kind, Class)                                                                        \
    class Kind : public ServerWindow {                                                                               \
        LUMETRA_DECLARE_CLASS(Kind, ServerWindow)                                                                    \
    public:                                                                                                          \
        Kind(const URect& frame, uint32_t style, const char* name, Journal* journal = nullptr)                       \
            : ServerWindow(frame, style, name, journal, ui::WindowClass::Class)                                      \
        {                                                                                                            \
        }                                                                                                            \
    };
LUMETRA_TEST_WINDOW_KIND(UDocWindow, document)
LUMETRA_TEST_WINDOW_KIND(UDialog, document)
LUMETRA_TEST_WINDOW_KIND(UPanel, floating)
LUMETRA_TEST_WINDOW_KIND(UFullScreenWindow, overlay)
LUMETRA_TEST_WINDOW_KIND(UModalDialog, modal)
#undef LUMETRA_TEST_WINDOW_KIND

// As the real pop-up window, it closes on losing activation when its state asks for that.
class UPopupWindow : public ServerWindow {
    LUMETRA_DECLARE_CLASS(UPopupWindow, ServerWindow)
public:
    UPopupWindow(const URect& frame, uint32_t style, const char* name, Journal* journal = nullptr)
        : ServerWindow(frame, style, name, journal, ui::WindowClass::overlay)
    {
    }
    void onWindowDeactivated() override
    {
        ServerWindow::onWindowDeactivated();
        if (getState() & kStateCloseOnDeactivate)
            close();
    }
};

// An owner that answers each message by name from a table (0 when absent) and records it.
class RecordingOwner : public UWindowOwner {
public:
    explicit RecordingOwner(Journal* journal = nullptr) : journal_(journal) {}
    void addUse() override { ++uses; }
    void removeUse() override { --uses; }
    int32_t handleOwnerMessage(FMessage* message) override;
    // Messages by name, or "#<number>" for numeric ones.
    std::vector<std::string> received;
    int32_t refuseClose = 0; // the answer to message 0
    int uses = 0;

private:
    Journal* journal_;
};

// The pane base: a view that fills its window and takes the close, the messages and the
// pane switch. The class is named as the real pane base, so that the rule for the plain
// base can be seen.
class UBaseView : public UView, public UWindowContent {
    LUMETRA_DECLARE_CLASS(UBaseView, UView)
public:
    UBaseView(const URect& frame, Journal* journal) : UView(frame, "pane"), journal_(journal) {}
    void closeWindow() override;
    int32_t handleContentMessage(FMessage* message) override;
    void activateNextPane() override { ++panesSwitched; }
    bool onKeyDown(const UKeyCode& key) override
    {
        keys.push_back(key.virtualKey);
        return true;
    }
    int panesSwitched = 0;
    bool showsModel = false;
    std::vector<int> keys;

private:
    Journal* journal_;
};

class UArrangePane : public UBaseView {
    LUMETRA_DECLARE_CLASS(UArrangePane, UBaseView)
public:
    using UBaseView::UBaseView;
};

// A view that claims the mouse (or not) and records what it hears.
class MouseView : public UView {
public:
    MouseView(const URect& frame, const char* name, bool claims, Journal* journal)
        : UView(frame, name), claims_(claims), journal_(journal)
    {
    }
    bool onMouseEnter(const UPoint& where) override { return note("enter", where), claims_; }
    bool onMouseMove(const UPoint& where) override { return note("move", where), keepsMoving; }
    bool onMouseLeave(const UPoint& where) override { return note("leave", where), !holdsOnLeave; }
    bool onMouseDown(const UPoint& where) override { return note("down", where), takesClicks; }
    bool onMouseUp(const UPoint& where) override { return note("up", where), takesClicks; }

    bool keepsMoving = true;
    bool holdsOnLeave = false;
    bool takesClicks = true;
    std::function<void()> onDown;

private:
    void note(const char* what, const UPoint& where);
    bool claims_;
    Journal* journal_;
};

// The controller over the UI test host, with the loop stepping through the controller.
class WindowTest : public AppTest {
protected:
    WindowTest();
    ~WindowTest() override;
    // Opens (registers with the controller by kind, and shows) a stand-in.
    template <class Kind>
    Kind* open(const URect& frame, const char* name, uint32_t style = UWindow::kStyleCloseBox)
    {
        auto* window = new Kind(frame, style, name, &journal);
        registerWindow(window);
        window->show();
        return window;
    }
    void registerWindow(UWindow* window);
    // Runs the timeline through the controller.
    void run() { ASSERT_TRUE(host.runUntilIdle()); }
    // Global point of a window-local one.
    static raster::Point at(const UWindow* window, int32_t x, int32_t y);
    // Scripts the choice from a pop-up menu that opens next: the user presses at `from`,
    // drags to `to` and lets go there (the press is taken off the queue, as the code that
    // pops the menu up has it).
    void chooseAt(raster::Point from, raster::Point to);

    Journal journal;
    std::unique_ptr<UController> controller;
    UDesktop* desktop = nullptr;
};

} // namespace lumetra::testing
