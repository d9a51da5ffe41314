#pragma once
// PAudioProcessDialogModel: the one modal dialog in which an offline work is set up: the work's
// own controls (its PAudioSetup), the shared mix, tail and crossfade options of a process,
// and the buttons that preview, process or cancel. It is a dialog model: the modal service
// runs it (headless from a script, or as a window under the window server), and the rules
// of every control live here. On a display its window (audio/processing/views/
// PAudioProcessDialog) shows it and hands every change of its controls to these rules.
//
// Controls besides the setup's, by name: "Wet mix" ("Dry/Wet mix" with a coupled mix),
// "Dry mix", "Tail", "Tail Length", "Pre-CrossFade", "Pre-CrossFade Length",
// "Post-CrossFade", "Post-CrossFade Length" (the options panel, listed while it is shown),
// "Create New Version", and the buttons "Preview" and "More..." (setting a button presses
// it). The buttons " Process " and "Cancel" close it through press.

#include "platform/dialogs/ModalDialog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

class PAudioProcess;
class PAudioSetup;
class PAudioWork;

class PAudioProcessDialogModel : public dialogs::ModalDialogModel {
public:
    // Control tags.
    enum : int32_t {
        kTagCancel = -1,
        kTagProcess = 1,
        kTagPreview = 1000,
        kTagMore = 1001,
        kTagWet = 1003,
        kTagDry = 1004,
        kTagTailSwitch = 1005,
        kTagTail = 1006,
        kTagPreSwitch = 1007,
        kTagPre = 1008,
        kTagPostSwitch = 1009,
        kTagPost = 1010,
        kTagNewVersion = 1011,
    };
    // Process waits this long for a running preview, polling at the step.
    static constexpr int32_t kPreviewWaitMilliseconds = 5000;
    static constexpr int32_t kPreviewPollMilliseconds = 50;
    // The range of the length controls, in milliseconds.
    static constexpr int32_t kMaxLength = 10000;

    // The setup is not owned; the result receives true when the user processes.
    PAudioProcessDialogModel(PAudioSetup* setup, PAudioWork* work, bool* result, bool noPreview);
    PAudioProcessDialogModel(const PAudioProcessDialogModel&) = delete;
    PAudioProcessDialogModel& operator=(const PAudioProcessDialogModel&) = delete;
    // Stops and joins a preview (bounded), clears the run's flags.
    ~PAudioProcessDialogModel() override;

    // --- ModalDialogModel
    std::string getTitle() const override { return title_; }
    std::vector<std::string> getControlNames() const override;
    bool hasControl(std::string_view name) const override;
    bool isEnabled(std::string_view name) const override;
    double getValue(std::string_view name) const override;
    void setValue(std::string_view name, double value) override;
    void press(int32_t tag) override { update(tag, 0); }
    bool isClosed() const override { return closed_; }

    void setTitle(std::string title) { title_ = std::move(title); }
    // A control changed to the value (by tag), or a button was pressed.
    void update(int32_t tag, int32_t value);
    // One idle pass (the controller's idle message while the dialog is up).
    void idle();
    // Whether the window may close now: never while a preview runs.
    bool mayClose();
    // The modifier keys of the change being handled (bit 2: Option, which decouples the
    // mix controls).
    void setModifiers(int32_t modifiers) { modifiers_ = modifiers; }
    static constexpr int32_t kOptionKey = 2;

    bool isExpanded() const { return expanded_; }
    bool hasOptionsPanel() const { return options_ != 0; }
    int32_t getOptions() const { return options_; }
    // The value of a row, switch or check box by its tag (0 for others).
    int32_t getTagValue(int32_t tag) const { return valueOf(tag); }
    bool isWideLayout() const { return wide_; }
    // -1 cancelled, 1 accepted, 0 open.
    int32_t getClosedWith() const { return closedWith_; }
    // The current text of a button: "Preview"/"Stop", "More..."/"Less...".
    std::string getButtonTitle(int32_t tag) const;
    bool isPreviewEnabled() const { return previewButton_ && previewEnabled_; }
    // The help button's topic: "audioprocess/" and the work's class name.
    std::string getHelpTopic() const;
    bool isPreviewRunning() const { return previewRunning_; }
    // The waits of Process (tests drive them; null: real sleeps).
    using Sleeper = void (*)(int32_t milliseconds);
    static void setSleeper(Sleeper sleeper);
    // The expanded state the next dialog starts with.
    static bool getRememberedExpanded();

    // The window that shows a dialog under a window server: it runs the model until it
    // closes (a model left open is cancelled). Without one the modal service runs it.
    using Face = void (*)(PAudioProcessDialogModel& model, PAudioSetup* setup, PAudioWork& work);
    static void installFace(Face face);
    static Face getFace();
    PAudioWork* getWork() const { return work_; }
    PAudioSetup* getSetup() const { return setup_; }
    static void resetForTesting();

private:
    struct Row {
        const char* name;
        int32_t tag;
    };
    int32_t tagOf(std::string_view name) const;
    int32_t valueOf(int32_t tag) const;
    PAudioProcess* process() const;
    bool previewGoing() const;
    bool runGoing() const;
    void close(int32_t with);
    void limitLengths(int32_t tag, int32_t value);

    PAudioSetup* setup_;
    PAudioWork* work_;
    bool* result_;
    std::string title_;
    int32_t options_ = 0;
    bool expanded_ = false;
    bool wide_ = false;
    bool previewButton_ = false; // the dialog has a tracked "Preview" button
    bool previewEnabled_ = false;
    bool moreButton_ = false;
    bool previewRunning_ = false;
    bool closeRequested_ = false;
    bool closed_ = false;
    int32_t closedWith_ = 0;
    int32_t modifiers_ = 0;
    // The option rows' values: percent for the mix, milliseconds for the lengths.
    int32_t wet_ = 100, dry_ = 0, tail_ = 0, pre_ = 0, post_ = 0;
    bool tailOn_ = false, preOn_ = false, postOn_ = false;
};

} // namespace lumetra
