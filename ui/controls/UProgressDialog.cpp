#include "ui/controls/UProgressDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/UTextView.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr uint32_t kModalStyle = uint32_t(-2);
constexpr int32_t kAbortWidth = 100;
constexpr int32_t kPercentRange = 100;
constexpr int32_t kForwardedRange = 1000;

// The two time stamps of keepAlive, and what it did, process-wide (main thread only).
struct KeepAliveState {
    int32_t lastFull = 0;
    int32_t lastLight = 0;
    bool started = false;
    uint64_t fullSteps = 0;
    uint64_t lightSteps = 0;
};
KeepAliveState& keepAliveState()
{
    static KeepAliveState state;
    return state;
}

int32_t metric(const UView& view, int32_t n)
{
    UScheme* scheme = view.getScheme();
    UScheme standard;
    return (scheme ? scheme : &standard)->getMetric(n);
}

} // namespace

void UProgressIntValue::setValue(int32_t value)
{
    UIntValue::setValue(value);
    UProgressDialog::keepAlive();
}

// --- UProgressDialog ----------------------------------------------------------------------

UProgressDialog::UProgressDialog(const URect& frame, const char* title, uint8_t* abortFlag)
    : UModalDialog(frame, kModalStyle, title && *title ? title : tr("Progress")), abortFlag_(abortFlag)
{
    if (abortFlag_)
        *abortFlag_ = 0;
}

UProgressDialog::UProgressDialog(const char* title, uint8_t* abortFlag, uint32_t flags)
    : UProgressDialog(URect(0, 0, kWidth, kHeight), title, abortFlag)
{
    layOut(flags);
    if (abortFlag_)
        addAbortButton();
    centerOnScreen();
}

void UProgressDialog::layOut(uint32_t flags)
{
    const int32_t m0 = metric(*this, SchemeMetric::kMargin);
    textLine_ = addLine(URect(m0, 30, kWidth - m0, 50));
    bar_ = addBar(URect(m0, 50, kWidth - m0, 75), flags);
    if (flags & kTimeEstimate) {
        timeLine_ = addLine(URect(m0, 85, kWidth - m0, 105));
        startTime_ = uint32_t(UController::getMilliseconds());
        lastEstimate_ = kNoEstimate;
    }
}

UProgressDialog::~UProgressDialog()
{
    if (inSession_)
        if (UController* controller = UController::getController())
            controller->endModalSession(this);
}

UTextView* UProgressDialog::addLine(const URect& frame)
{
    auto* line = new UTextView(frame, "", 1);
    addChild(line);
    return line;
}

UProgressBar* UProgressDialog::addBar(const URect& frame, uint32_t flags)
{
    auto* bar = new UProgressBar(frame, flags | UProgressBar::kFramed);
    auto* value = new UProgressIntValue;
    bar->setValue(value);
    value->release();
    bar->setMax(kPercentRange);
    addChild(bar);
    return bar;
}

void UProgressDialog::addAbortButton()
{
    const int32_t m0 = metric(*this, SchemeMetric::kMargin);
    const int32_t m1 = metric(*this, SchemeMetric::kButtonHeight);
    const int32_t w = getWidth(), h = getHeight();
    const URect at(w - m0 - kAbortWidth, h - m0 - m1, w - m0, h - m0);
    UScheme* scheme = getScheme();
    UScheme standard;
    UView* view = (scheme ? scheme : &standard)->createControl(0, at, 0, nullptr, tr("Abort"));
    auto* button = dynamic_cast<UControl*>(view);
    if (!button) {
        if (view)
            view->release();
        button = new UControl(at, tr("Abort"), nullptr);
    }
    button->setOwner(this, kAbortTag);
    addChild(button);
}

void UProgressDialog::setText(const char* text)
{
    const char* shown = text ? text : "";
    if (textLine_ && std::strcmp(textLine_->getName().text(), shown) != 0) {
        textLine_->setName(shown);
        textLine_->invalidateAll();
    }
    keepAlive();
}

void UProgressDialog::setMinimum(int32_t minimum)
{
    if (bar_)
        bar_->setMin(minimum);
}

void UProgressDialog::setMaximum(int32_t maximum)
{
    if (bar_)
        bar_->setMax(maximum);
}

void UProgressDialog::setProgress(int32_t progress)
{
    if (!bar_)
        return;
    bar_->setIntValue(progress);
    if (timeLine_ && bar_->getValue())
        updateTimeEstimate(*bar_->getValue());
}

void UProgressDialog::setAbortable(uint8_t* abortFlag)
{
    if (!abortFlag_ && abortFlag)
        addAbortButton();
    abortFlag_ = abortFlag;
}

bool UProgressDialog::show()
{
    if (isShown())
        return true;
    UWindow::show();
    if (UController* controller = UController::getController())
        inSession_ = controller->beginModalSession(this);
    keepAlive();
    return true;
}

void UProgressDialog::close()
{
    if (UController* controller = UController::getController(); controller && inSession_)
        controller->endModalSession(this);
    inSession_ = false;
    UWindow::close();
}

void UProgressDialog::abort()
{
    if (!abortFlag_)
        return;
    *abortFlag_ = 1;
    aborted_ = 1;
}

bool UProgressDialog::onKeyDown(const UKeyCode& key)
{
    const bool commandPeriod = key.character == '.' && key.modifiers == UKeyCode::kCommand;
    if (commandPeriod || key.virtualKey == UKeyCode::kEscape)
        abort();
    return true;
}

void UProgressDialog::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("UValue") && static_cast<UValue*>(sender)->getTag() == kAbortTag) {
        abort();
        return;
    }
    UModalDialog::update(sender, hint);
}

void UProgressDialog::updateTimeEstimate(const UValue& value)
{
    const float f = value.getNormalized();
    const uint32_t now = uint32_t(UController::getMilliseconds());
    if (f == 0.0f) {
        startTime_ = now;
        return;
    }
    const float e = float(now - startTime_) / 1000.0f;
    if (e < 0.5f)
        return;
    uint32_t r = uint32_t(0.5f + e / f - e);
    if (r > 60) {
        if (f < 0.01f)
            r -= r % 10;
        else if (f < 0.03f)
            r -= r % 5;
    }
    const uint32_t threshold = std::max<uint32_t>(r / 100, 5);
    if (lastEstimate_ != kNoEstimate && !(r < lastEstimate_ || r > lastEstimate_ + threshold))
        return;
    lastEstimate_ = r;
    const uint32_t h = r / 3600, m = (r % 3600) / 60, s = r % 60;
    const std::string label = tr("Estimated Time Remaining:");
    char text[256];
    if (h > 0)
        std::snprintf(text, sizeof text, "%s %d%s %02d%s", label.c_str(), int(h), tr("hour"), int(m), tr("minutes"));
    else if (m > 0)
        std::snprintf(text, sizeof text, "%s %d%s %02d%s", label.c_str(), int(m), tr("minutes"), int(s), tr("sec"));
    else
        std::snprintf(text, sizeof text, "%s %d%s", label.c_str(), int(s), tr("sec"));
    timeLine_->setName(text);
    timeLine_->invalidateAll();
}

void UProgressDialog::keepAlive()
{
    UController* controller = UController::getController();
    if (!controller)
        return;
    KeepAliveState& state = keepAliveState();
    const int32_t now = UController::getMilliseconds();
    const bool idle = controller->blockIdle(true);
    if (!state.started || now - state.lastFull < 0 || now - state.lastFull > kFullStepMs) {
        state.started = true;
        controller->runOnce();
        state.lastFull = UController::getMilliseconds();
        ++state.fullSteps;
    } else if (now - state.lastLight > kLightStepMs || now - state.lastLight < 0) {
        FDependencies::getTable().flushDeferred(nullptr);
        controller->processUpdates();
        state.lastLight = UController::getMilliseconds();
        ++state.lightSteps;
    }
    controller->blockIdle(idle);
}

void UProgressDialog::processUpdates()
{
    if (UController* controller = UController::getController())
        controller->processUpdates();
}

void UProgressDialog::getStepCounts(uint64_t& full, uint64_t& light)
{
    full = keepAliveState().fullSteps;
    light = keepAliveState().lightSteps;
}

// --- UMultiStepProgressDialog -------------------------------------------------------------

UMultiStepProgressDialog::UMultiStepProgressDialog(const char* title, uint8_t* abortFlag, uint32_t flags)
    : UProgressDialog(URect(0, 0, kWidth, kMultiStepHeight), title, abortFlag)
{
    layOut(flags);
    const int32_t m0 = metric(*this, SchemeMetric::kMargin);
    stepLine_ = addLine(URect(m0, 110, kWidth - m0, 130));
    stepBar_ = addBar(URect(m0, 130, kWidth - m0, 155), flags);
    if (hasAbortFlag())
        addAbortButton();
    centerOnScreen();
}

void UMultiStepProgressDialog::setStepText(const char* text)
{
    if (stepLine_) {
        stepLine_->setName(text ? text : "");
        stepLine_->invalidateAll();
    }
    keepAlive();
}

void UMultiStepProgressDialog::setStepMinimum(int32_t minimum)
{
    if (stepBar_)
        stepBar_->setMin(minimum);
}

void UMultiStepProgressDialog::setStepCount(int32_t count)
{
    if (stepBar_)
        stepBar_->setMax(count);
}

void UMultiStepProgressDialog::setStep(int32_t step)
{
    if (stepBar_)
        stepBar_->setIntValue(step);
}

int32_t UMultiStepProgressDialog::getStep() const { return stepBar_ ? stepBar_->getIntValue() : 0; }

// --- ToolkitProgress ----------------------------------------------------------------------

ToolkitProgress::~ToolkitProgress()
{
    while (!stack_.empty())
        end();
}

void ToolkitProgress::begin(const dialogs::ProgressRequest& request)
{
    Display display;
    if (request.abortable)
        display.abortFlag = std::make_unique<uint8_t>(0);
    const uint32_t flags = request.timeEstimate ? UProgressDialog::kTimeEstimate : 0;
    const char* title = request.title.empty() ? nullptr : request.title.c_str();
    if (request.multiStep) {
        auto* dialog = new UMultiStepProgressDialog(title, display.abortFlag.get(), flags);
        dialog->setStepCount(kForwardedRange);
        display.dialog = dialog;
    } else {
        display.dialog = new UProgressDialog(title, display.abortFlag.get(), flags);
    }
    display.dialog->setMaximum(kForwardedRange);
    // The stack holds its own reference: closing the window releases the window's.
    display.dialog->retain();
    display.dialog->show();
    stack_.push_back(std::move(display));
}

void ToolkitProgress::setText(std::string_view text)
{
    if (UProgressDialog* dialog = current())
        dialog->setText(std::string(text).c_str());
}

namespace {
int32_t toRange(double fraction)
{
    if (!(fraction >= 0))
        return 0;
    return int32_t(std::min(fraction, 1.0) * kForwardedRange + 0.5);
}
} // namespace

void ToolkitProgress::setFraction(double fraction)
{
    if (UProgressDialog* dialog = current())
        dialog->setProgress(toRange(fraction));
}

void ToolkitProgress::setStepText(std::string_view text)
{
    if (auto* dialog = dynamic_cast<UMultiStepProgressDialog*>(current()))
        dialog->setStepText(std::string(text).c_str());
}

void ToolkitProgress::setStepFraction(double fraction)
{
    if (auto* dialog = dynamic_cast<UMultiStepProgressDialog*>(current()))
        dialog->setStep(toRange(fraction));
}

bool ToolkitProgress::aborted() const
{
    const UProgressDialog* dialog = current();
    return dialog && dialog->isAborted();
}

void ToolkitProgress::end()
{
    if (stack_.empty())
        return;
    Display display = std::move(stack_.back());
    stack_.pop_back();
    display.dialog->close();
    display.dialog->release();
}

void installToolkitProgress()
{
    static ToolkitProgress progress;
    dialogs::setProgressBackend(&progress);
}

void registerProgressDialogClasses()
{
    registerClass<UProgressIntValue>(UIntValue::classRecord(), &createDefaultInstance<UProgressIntValue>);
    registerClass<UProgressDialog>(UModalDialog::classRecord(), &createDefaultInstance<UProgressDialog>);
    registerClass<UMultiStepProgressDialog>(UProgressDialog::classRecord(),
                                            &createDefaultInstance<UMultiStepProgressDialog>);
}

} // namespace lumetra
