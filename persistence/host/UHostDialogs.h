#pragma once
// The progress dialog and the alert service for components, through the program's
// progress and alert services (platform/dialogs), so that they run headless and in tests
// like every other dialog of the program.

#include "persistence/host/FHostObject.h"

namespace lumetra {

class UHostProgress : public FHostObject<UHostProgress, UHostProgressInterface> {
public:
    UHostProgress() = default;
    // A dialog still open is closed.
    ~UHostProgress() override;

    // The display begins when the dialog is created; a dialog created before is closed.
    int32_t create(int32_t kind, const char* title, bool* abortFlag) override;
    int32_t setMinimum(int32_t value) override;
    int32_t setMaximum(int32_t value) override;
    int32_t setPosition(int32_t value) override;
    int32_t setText(const char* text) override;
    int32_t setOverallMaximum(int32_t value) override;
    int32_t advance() override;
    int32_t setOverallText(const char* text) override;
    int32_t show() override;
    int32_t close() override;

    bool hasDialog() const { return open_; }
    bool isMultiStep() const { return multiStep_; }

private:
    // The bar (multi-step: the step bar) after a change of its range or position.
    void showBar();
    // Passes an abort by the user on to the caller's flag.
    int32_t answer(int32_t result);

    bool open_ = false;
    bool multiStep_ = false;
    bool* abortFlag_ = nullptr;
    int32_t minimum_ = 0;
    int32_t maximum_ = 0;
    int32_t position_ = 0;
    int32_t overallMaximum_ = 0;
    int32_t overallValue_ = 0;
};

class UHostAlerts final : public FHostService<UHostAlertsInterface> {
public:
    static UHostAlerts& instance();

    int32_t noteAlert(const char* message, const char* button1, const char* button2, const char* button3) override;
    int32_t cautionAlert(const char* message, const char* button1, const char* button2, const char* button3,
                         bool* doNotAsk) override;

private:
    UHostAlerts() = default;
};

} // namespace lumetra
