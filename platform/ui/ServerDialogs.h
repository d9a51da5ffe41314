#pragma once
// The alert box and progress window the server draws itself, installed as the alert and
// progress services when the server shows a real desktop (until the toolkit's own alerts
// and progress dialogs take their place).
//
// The alert box runs modally: a click on a button, Return or Enter (the first button),
// Escape or Command-period (the cancel button) answers it; clicks outside it are
// swallowed. The progress window keeps the desktop alive while the operation runs on the
// main thread: its updates handle the window's own events at most every 250 ms and
// redraw at most every 30 ms; "Abort", Escape and Command-period abort an abortable one.
//
// Events of other windows that arrive meanwhile go to `onOtherEvent` when set (so the
// program can draw its windows); otherwise their updates are accepted as drawn.

#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "platform/ui/WindowServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::ui {

// One alert box, laid out from its request; open() shows it, run() answers it.
class AlertBox {
public:
    AlertBox(WindowServer& server, const dialogs::AlertRequest& request);
    ~AlertBox();
    AlertBox(const AlertBox&) = delete;
    AlertBox& operator=(const AlertBox&) = delete;

    void open();
    dialogs::AlertAnswer run();
    Window* window() const { return window_; }
    // Global rects of the buttons (first to third) and of the check box (empty without).
    std::vector<Rect> buttons() const;
    Rect checkBox() const;

    std::function<void(const EventRecord&)> onOtherEvent;

private:
    void draw();
    bool handle(const EventRecord& e, dialogs::AlertAnswer& answer);

    WindowServer& server_;
    dialogs::AlertRequest request_;
    std::vector<std::string> lines_;
    std::vector<Rect> buttons_; // local
    Rect checkBox_;             // local
    bool checked_ = false;
    int pressed_ = 0;
    Window* window_ = nullptr;
    Window* previous_ = nullptr;
};

class ServerAlerts : public dialogs::AlertBackend {
public:
    explicit ServerAlerts(WindowServer& server) : server_(server) {}
    dialogs::AlertAnswer run(const dialogs::AlertRequest& request) override;
    std::function<void(const EventRecord&)> onOtherEvent;

private:
    WindowServer& server_;
};

class ServerProgress : public dialogs::ProgressBackend {
public:
    explicit ServerProgress(WindowServer& server) : server_(server) {}
    ~ServerProgress() override;

    void begin(const dialogs::ProgressRequest& request) override;
    void setText(std::string_view text) override;
    void setFraction(double fraction) override;
    void setStepText(std::string_view text) override;
    void setStepFraction(double fraction) override;
    bool aborted() const override;
    void end() override;

    // The innermost progress window, or null.
    Window* window() const;
    Rect abortButton() const;
    std::function<void(const EventRecord&)> onOtherEvent;

private:
    struct Display {
        dialogs::ProgressRequest request;
        Window* window = nullptr;
        Window* previous = nullptr;
        std::string text, stepText;
        double fraction = -1, stepFraction = -1;
        bool aborted = false;
        bool pressed = false;
    };
    void draw(Display& d);
    void keepAlive(bool force);

    WindowServer& server_;
    std::vector<std::unique_ptr<Display>> stack_;
    uint32_t lastEvents_ = 0;
    uint32_t lastDraw_ = 0;
};

// Installs the server's alert box and progress window as the alert and progress
// services (they live as long as the program).
void installServerDialogs(WindowServer& server);

} // namespace lumetra::ui
