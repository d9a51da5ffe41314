#pragma once
// The program's standard alerts as a service: a request (kind, message, up to three
// button texts, optionally a "do not show again" check box) goes to the alert backend,
// which runs it modally and answers the button pressed.
//
// Button numbers: 1 the first (default) button, 2 the second (cancel) button, 3 the third
// (other) button; 0 when the alert was closed without a button or could not be shown.
//
// A request carries the check box's text, an answer its state when the alert closed.
//
// Backends: ScriptedAlerts, the headless one that tests drive (it answers what it was
// told, in order, and keeps every request with its answer); the window server's, which
// shows an alert box; and the host's default without a window, which writes the message
// to stderr and gives the safe answer.
//
// The safe answer is what a user who does not want anything to change would press: the
// button named "Cancel", else "No", else "Keep"; else the second (cancel) button; else,
// for a lone button (a notice), that button. The check box stays unticked.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::dialogs {

enum class AlertKind : int32_t {
    note = 1,    // information and errors
    caution = 2, // questions and warnings
};

struct AlertRequest {
    AlertKind kind = AlertKind::note;
    std::string message;              // application encoding; lines end with "\n"
    std::vector<std::string> buttons; // first, second, third; at most three, none empty
    std::string checkBoxText;         // the check box's text; empty: no check box
    bool hasCheckBox() const { return !checkBoxText.empty(); }
};

// The standard check box text (untranslated; callers pass it translated).
inline constexpr const char* kDoNotShowAgain = "Do not show this message again";

struct AlertAnswer {
    int32_t button = 0;    // 1..3, 0 for closed without a button
    bool checked = false;  // the check box's state when the alert closed
    friend bool operator==(const AlertAnswer&, const AlertAnswer&) = default;
};

class AlertBackend {
public:
    virtual ~AlertBackend() = default;
    // Runs the alert modally.
    virtual AlertAnswer run(const AlertRequest& request) = 0;
};

// The safe answer to a request (see above).
AlertAnswer safeAlertAnswer(const AlertRequest& request);

// An alert as the scripted backend saw it.
struct AlertRecord {
    AlertRequest request;
    AlertAnswer answer;
    bool scripted = false; // false: nobody scripted it (or the script named no button of it)
};

class ScriptedAlerts : public AlertBackend {
public:
    // The next alert is answered with this button number (0 closes it without a button)
    // and check-box state.
    void answer(int32_t button, bool checked = false);
    // The next alert is answered with the button of this text (exact match).
    void press(std::string_view buttonText, bool checked = false);

    // Answers the next scripted answer. Without one, or when the scripted answer names
    // a button the alert does not have, gives the safe answer and records the alert as
    // unscripted.
    AlertAnswer run(const AlertRequest& request) override;

    const std::vector<AlertRecord>& records() const { return records_; }
    // The alerts nobody scripted, in order.
    std::vector<AlertRecord> unscripted() const;
    size_t pending() const { return script_.size(); }
    void clear();

private:
    struct Step {
        int32_t button = 0;
        std::string text; // when not empty, the button is found by its text
        bool checked = false;
    };
    std::deque<Step> script_;
    std::vector<AlertRecord> records_;
};

// The backend in use: the host's unless another was set (null restores the host's).
AlertBackend& alertBackend();
void setAlertBackend(AlertBackend* backend);

} // namespace lumetra::dialogs
