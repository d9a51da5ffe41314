#include "platform/dialogs/ModalDialog.h"

#include <atomic>

namespace lumetra::dialogs {

namespace {

// Without a window nobody can answer: every dialog is cancelled.
class CancellingDialogs : public ModalDialogBackend {
public:
    void run(ModalDialogModel& dialog) override { dialog.press(ModalDialogModel::kCancel); }
};

std::atomic<ModalDialogBackend*> installed{nullptr};

} // namespace

void ScriptedModalDialogs::set(std::string name, double value) { script_.push_back(Step{std::move(name), value, 0}); }
void ScriptedModalDialogs::ok() { script_.push_back(Step{{}, 0.0, ModalDialogModel::kOK}); }
void ScriptedModalDialogs::cancel() { script_.push_back(Step{{}, 0.0, ModalDialogModel::kCancel}); }

void ScriptedModalDialogs::run(ModalDialogModel& dialog)
{
    ModalDialogRecord record;
    record.title = dialog.getTitle();
    record.controls = dialog.getControlNames();
    record.scripted = !script_.empty();
    while (!script_.empty() && !dialog.isClosed()) {
        Step step = std::move(script_.front());
        script_.pop_front();
        if (step.name.empty()) {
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
    if (!dialog.isClosed()) {
        record.closedWith = ModalDialogModel::kCancel;
        dialog.press(ModalDialogModel::kCancel);
    }
    records_.push_back(std::move(record));
}

ModalDialogBackend& modalDialogBackend()
{
    static CancellingDialogs host;
    ModalDialogBackend* backend = installed.load();
    return backend ? *backend : host;
}

void setModalDialogBackend(ModalDialogBackend* backend) { installed.store(backend); }

void runModal(ModalDialogModel& dialog)
{
    modalDialogBackend().run(dialog);
    if (!dialog.isClosed())
        dialog.press(ModalDialogModel::kCancel);
}

} // namespace lumetra::dialogs
