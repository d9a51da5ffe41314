#pragma once
// Progress dialogs: a modal session (the operation keeps running on the main thread) with
// a text line, a bar with its percentage, optionally the remaining time and an "Abort"
// button whose press sets the caller's flag. The multi-step form adds a step line and bar.
// Every change keeps the interface alive at a limited rate (keepAlive). ToolkitProgress
// serves them as the progress service's backend.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dialogs/Progress.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class UProgressBar;
class UTextView;

// An int value of 0..1 whose every setting keeps the interface alive.
class UProgressIntValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UProgressIntValue, UIntValue)
public:
    UProgressIntValue() : UIntValue(0, 1) {}
    void setValue(int32_t value) override;
};

class UProgressDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(UProgressDialog, UModalDialog)
public:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 140;
    static constexpr int32_t kAbortTag = 100;
    static constexpr int32_t kTimeEstimate = 16;
    // Full steps of the event loop at most this often, light ones (drawing) at most this.
    static constexpr int32_t kFullStepMs = 250;
    static constexpr int32_t kLightStepMs = 30;
    static constexpr uint32_t kNoEstimate = 0xFFFFFFFFu;

    UProgressDialog() = default;
    // Null title: "Progress". Flags 16 add the remaining-time line; the bar gets the flags
    // with its frame. An abort flag (cleared here) adds the "Abort" button.
    UProgressDialog(const char* title, uint8_t* abortFlag, uint32_t flags);
    // Only the dialog, for subclasses that lay out their own lines.
    UProgressDialog(const URect& frame, const char* title, uint8_t* abortFlag);
    ~UProgressDialog() override;

    void setText(const char* text);
    void setMinimum(int32_t minimum);
    void setMaximum(int32_t maximum);
    void setProgress(int32_t progress);
    void setAbortable(uint8_t* abortFlag);
    bool isAborted() const { return aborted_ != 0; }

    // Shows the dialog and begins its modal session (once).
    bool show() override;
    // Ends the session and closes the window (which releases it).
    void close() override;
    bool canClose() override { return false; }
    bool onKeyDown(const UKeyCode& key) override;
    bool onMouseDown(const UPoint& where) override { return UView::onMouseDown(where); }
    bool onMouseUp(const UPoint& where) override { return UView::onMouseUp(where); }
    using UModalDialog::update;
    // The "Abort" button's value sets the flag.
    void update(CmObject* sender, int32_t hint) override;

    UProgressBar* getBar() const { return bar_; }
    UTextView* getTextLine() const { return textLine_; }
    UTextView* getTimeLine() const { return timeLine_; }
    void updateTimeEstimate(const UValue& value);

    // One event at most every 250 ms, drawing at most every 30 ms in between; the idle
    // pass rests meanwhile.
    static void keepAlive();
    static void processUpdates();
    // What keepAlive did so far (full and light steps), for measuring.
    static void getStepCounts(uint64_t& full, uint64_t& light);

protected:
    // The text line, the bar and (flags 16) the time line.
    void layOut(uint32_t flags);
    bool hasAbortFlag() const { return abortFlag_ != nullptr; }
    void abort();
    void addAbortButton();
    UTextView* addLine(const URect& frame);
    UProgressBar* addBar(const URect& frame, uint32_t flags);

private:
    UProgressBar* bar_ = nullptr;
    UTextView* textLine_ = nullptr;
    UTextView* timeLine_ = nullptr;
    uint32_t startTime_ = 0;
    uint32_t lastEstimate_ = kNoEstimate;
    uint8_t* abortFlag_ = nullptr;
    uint8_t aborted_ = 0;
    bool inSession_ = false;
};

class UMultiStepProgressDialog : public UProgressDialog {
    LUMETRA_DECLARE_CLASS(UMultiStepProgressDialog, UProgressDialog)
public:
    static constexpr int32_t kMultiStepHeight = 210;

    UMultiStepProgressDialog() = default;
    UMultiStepProgressDialog(const char* title, uint8_t* abortFlag, uint32_t flags);

    void setStepText(const char* text);
    void setStepMinimum(int32_t minimum);
    void setStepCount(int32_t count);
    void setStep(int32_t step);
    int32_t getStep() const;
    UProgressBar* getStepBar() const { return stepBar_; }
    UTextView* getStepLine() const { return stepLine_; }

private:
    UProgressBar* stepBar_ = nullptr;
    UTextView* stepLine_ = nullptr;
};

// The progress service's backend that shows a toolkit progress dialog for each display
// (nested displays stack); fractions map onto a bar of 0..1000.
class ToolkitProgress : public dialogs::ProgressBackend {
public:
    ~ToolkitProgress() override;
    void begin(const dialogs::ProgressRequest& request) override;
    void setText(std::string_view text) override;
    void setFraction(double fraction) override;
    void setStepText(std::string_view text) override;
    void setStepFraction(double fraction) override;
    bool aborted() const override;
    void end() override;

    UProgressDialog* current() const { return stack_.empty() ? nullptr : stack_.back().dialog; }

private:
    struct Display {
        UProgressDialog* dialog = nullptr;
        std::unique_ptr<uint8_t> abortFlag;
    };
    std::vector<Display> stack_;
};

void installToolkitProgress();

void registerProgressDialogClasses();

} // namespace lumetra
