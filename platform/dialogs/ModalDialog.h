#pragma once
// Modal dialogs as a service: a dialog's model (its title, its controls by name with their
// values and enabled states, and its rules for what a change does) is handed to the modal
// backend, which lets the user change controls and press a button until the dialog closes.
// The model applies its own rules on every change, so a backend only reports what the user
// did.
//
// Backends: ScriptedModalDialogs, the headless one that tests drive (it plays scripted
// changes and a closing button, and keeps what it saw); the window server's, which shows
// the dialog's window; and the host's default without a window, which presses Cancel, the
// safe answer.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::dialogs {

class ModalDialogModel {
public:
    // The tags of the two closing buttons.
    static constexpr int32_t kOK = 1;
    static constexpr int32_t kCancel = -1;

    virtual ~ModalDialogModel() = default;
    virtual std::string getTitle() const = 0;
    // The controls' names in their order on screen.
    virtual std::vector<std::string> getControlNames() const = 0;
    // False for a control the dialog does not have.
    virtual bool hasControl(std::string_view name) const = 0;
    virtual bool isEnabled(std::string_view name) const = 0;
    virtual double getValue(std::string_view name) const = 0;
    // The user set the control: ignored for a control that is missing or disabled; the
    // dialog's rules run.
    virtual void setValue(std::string_view name, double value) = 0;
    // A button (kOK, kCancel) was pressed.
    virtual void press(int32_t tag) = 0;
    virtual bool isClosed() const = 0;
};

class ModalDialogBackend {
public:
    virtual ~ModalDialogBackend() = default;
    // Runs until the dialog is closed; false when nobody answered it (no window, or a
    // script that had no step for it) and it took the safe answer, Cancel.
    virtual bool run(ModalDialogModel& dialog) = 0;
};

// A dialog as the scripted backend saw it.
struct ModalDialogRecord {
    std::string title;
    std::vector<std::string> controls;
    bool scripted = false;  // false: nobody scripted it, so it was cancelled
    int32_t closedWith = 0; // the button that closed it
};

class ScriptedModalDialogs : public ModalDialogBackend {
public:
    // The next dialog gets the change before its closing button.
    void set(std::string name, double value);
    // The next dialog is closed with OK or Cancel; later changes go to the dialog after it.
    void ok();
    void cancel();

    // Plays the changes up to the next closing button. Without a script the dialog is
    // cancelled and recorded as unscripted. A change naming a control the dialog does not
    // have is recorded as a mistake and skipped.
    bool run(ModalDialogModel& dialog) override;

    const std::vector<ModalDialogRecord>& records() const { return records_; }
    // Changes that named controls their dialog does not have ("title: name").
    const std::vector<std::string>& mistakes() const { return mistakes_; }
    size_t pending() const { return script_.size(); }

private:
    struct Step {
        std::string name; // empty: a closing button
        double value = 0.0;
        int32_t tag = 0;
    };
    std::deque<Step> script_;
    std::vector<ModalDialogRecord> records_;
    std::vector<std::string> mistakes_;
};

// The backend in use: the host's unless another was set (null restores the host's).
ModalDialogBackend& modalDialogBackend();
void setModalDialogBackend(ModalDialogBackend* backend);
// Runs the dialog through the backend in use; a backend that returns with the dialog still
// open has it cancelled, so that no caller waits on a dialog nobody answers. False when
// nobody answered it, so that the caller can say what the safe answer left undone.
bool runModal(ModalDialogModel& dialog);

} // namespace lumetra::dialogs
