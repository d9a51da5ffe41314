/*
 * Routes a modal dialog to whichever backend is in use and presses Cancel itself if the backend
 * returns with the dialog still open. runModal() gets its backend from modalDialogBackend(): the
 * installed pointer or, when that is null, a static one that cancels. The scripted backend drains
 * one queue of steps shared by successive dialogs, so steps left when a dialog closes go to the
 * next.
 */
#include "platform/dialogs/ModalDialog.h"

#include <atomic>
#include <cstdio>

namespace lumetra::dialogs {

namespace {

// Without a window nobody can answer: every dialog is cancelled, and that is said where a
// console user sees it.
class CancellingDialogs : public ModalDialogBackend {
public:
    bool run(ModalDialogModel& dialog) override
    {
        std::fprintf(stderr, "cancelled, with nobody to answer it: %s\n", dialog.getTitle().c_str());
        dialog.press(ModalDialogModel::kCancel);
        return false;
    }
};

std::atomic<ModalDialogBackend*> installed{nullptr};

} // namespace

void ScriptedModalDialogs::set(std::string name, double value) { script_.push_back(Step{std::move(name), value, 0}); }
void ScriptedModalDialogs::ok() { script_.push_back(Step{{}, 0.0, ModalDialogModel::kOK}); }
void ScriptedModalDialogs::cancel() { script_.push_back(Step{{}, 0.0, ModalDialogModel::kCancel}); }

bool ScriptedModalDialogs::run(ModalDialogModel& dialog)
{
    ModalDialogRecord record;
    record.title = dialog.getTitle();
    record.controls = dialog.getControlNames();
    // Read before the loop pops the steps: afterwards an empty queue could also mean a script that
    // was used up.
    record.scripted = !script_.empty();
    while (!script_.empty() && !dialog.isClosed()) {
        Step step = std::move(script_.front());
        script_.pop_front();
        if (step.name.empty()) {
            // The last button tried, which may not have closed the dialog: after a refused OK, a
            // later button step or the Cancel below overwrites it.
            record.closedWith = step.tag;
            dialog.press(step.tag);
            // A dialog whose rules refuse to close on OK stays open: the script goes on.
            continue;
        }
        if (!dialog.hasControl(step.name)) {
            mistakes_.push_back(record.title + ": " + step.name);
            continue;
        }
        dialog.setValue(step.name, step.value);
    }
    const bool answered = dialog.isClosed();
    if (!answered) {
        record.closedWith = ModalDialogModel::kCancel;
        dialog.press(ModalDialogModel::kCancel);
    }
    records_.push_back(std::move(record));
    return answered;
}

ModalDialogBackend& modalDialogBackend()
{
    static CancellingDialogs host;
    // Loaded once into a local, so that the null test and the dereference see the same pointer
    // even if another thread stores in between.
    ModalDialogBackend* backend = installed.load();
    return backend ? *backend : host;
}

void setModalDialogBackend(ModalDialogBackend* backend) { installed.store(backend); }

bool runModal(ModalDialogModel& dialog)
{
    const bool answered = modalDialogBackend().run(dialog);
    if (!dialog.isClosed()) {
        dialog.press(ModalDialogModel::kCancel);
        return false;
    }
    return answered;
}

} // namespace lumetra::dialogs
