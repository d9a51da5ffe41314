/*
 * Runs progress displays and alerts for components through the program's dialog backends.
 * UHostProgress stores the range and position a component sets, turns them into a fraction and
 * sends that on. A successful create must come first; without an open dialog the other calls
 * answer kCmResultNotImplemented. While one is open, the setters finish in answer, which also
 * carries a user's abort to the component's flag. UHostAlerts keeps no state: both of its alerts
 * go through runAlert and return the button number the backend reports.
 */
#include "persistence/host/UHostDialogs.h"

#include <cstdint>

#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"

namespace lumetra {

namespace {

double fractionOf(int64_t value, int64_t minimum, int64_t maximum)
{
    // Value 30 in a range of 20 to 60 gives 10 / 40 = 0.25. An empty or reversed range gives 0
    // instead of a division by zero, and the 64-bit parameters keep differences of 32-bit values
    // from overflowing.
    return maximum > minimum ? double(value - minimum) / double(maximum - minimum) : 0.0;
}

int32_t runAlert(dialogs::AlertKind kind, const char* message, const char* button1, const char* button2,
                 const char* button3, bool* doNotAsk)
{
    dialogs::AlertRequest request;
    request.kind = kind;
    request.message = message ? message : "";
    // Buttons are numbered by position: the texts end at the first one missing.
    for (const char* button : {button1, button2, button3}) {
        // With "Yes", null and "No" only "Yes" is shown, so no button takes a number that differs
        // from its parameter's place.
        if (!button || !*button)
            break;
        request.buttons.emplace_back(button);
    }
    if (request.buttons.empty())
        request.buttons.emplace_back(standardWords::OK.getText());
    // The pointer doubles as a switch: when it is null there is no check box and nothing is
    // written back.
    if (doNotAsk)
        request.checkBoxText = tr(dialogs::kDoNotShowAgain);
    const dialogs::AlertAnswer answer = dialogs::alertBackend().run(request);
    if (doNotAsk)
        *doNotAsk = answer.checked;
    return answer.button;
}

} // namespace

// ---------------------------------------------------------------- UHostProgress

UHostProgress::~UHostProgress()
{
    if (open_)
        dialogs::progressBackend().end();
}

int32_t UHostProgress::answer(int32_t result)
{
    // The flag is only ever set to true, so clearing it is the component's task. It is written
    // during later calls too, so it must stay valid until close or destruction.
    if (open_ && abortFlag_ && dialogs::progressBackend().aborted())
        *abortFlag_ = true;
    return result;
}

void UHostProgress::showBar()
{
    const double fraction = fractionOf(position_, minimum_, maximum_);
    // In a multi-step dialog the range and position drive the step bar; the main bar then moves
    // through setOverallMaximum and advance.
    if (multiStep_)
        dialogs::progressBackend().setStepFraction(fraction);
    else
        dialogs::progressBackend().setFraction(fraction);
}

int32_t UHostProgress::create(int32_t kind, const char* title, bool* abortFlag)
{
    // The kind is checked before close, so an unknown kind leaves an already open dialog
    // untouched.
    if (kind != kSingleBar && kind != kMultiStep)
        return kCmResultFalse;
    close();
    dialogs::ProgressRequest request;
    request.title = title ? title : "";
    // The user can abort only when the caller gave a flag to report it through.
    request.abortable = abortFlag != nullptr;
    request.timeEstimate = kind == kSingleBar;
    request.multiStep = kind == kMultiStep;
    dialogs::progressBackend().begin(request);
    open_ = true;
    multiStep_ = kind == kMultiStep;
    abortFlag_ = abortFlag;
    // With the range at zero the fraction stays 0 until a maximum above the minimum is set.
    minimum_ = maximum_ = position_ = overallMaximum_ = overallValue_ = 0;
    return answer(kCmResultOk);
}

int32_t UHostProgress::setMinimum(int32_t value)
{
    if (!open_)
        return kCmResultNotImplemented;
    minimum_ = value;
    showBar();
    return answer(kCmResultOk);
}

int32_t UHostProgress::setMaximum(int32_t value)
{
    if (!open_)
        return kCmResultNotImplemented;
    maximum_ = value;
    showBar();
    return answer(kCmResultOk);
}

int32_t UHostProgress::setPosition(int32_t value)
{
    if (!open_)
        return kCmResultNotImplemented;
    position_ = value;
    showBar();
    return answer(kCmResultOk);
}

int32_t UHostProgress::setText(const char* text)
{
    if (!open_)
        return kCmResultNotImplemented;
    if (multiStep_)
        dialogs::progressBackend().setStepText(text ? text : "");
    else
        dialogs::progressBackend().setText(text ? text : "");
    return answer(kCmResultOk);
}

int32_t UHostProgress::setOverallMaximum(int32_t value)
{
    if (!open_)
        return kCmResultNotImplemented;
    // A single bar has no overall part, so the call is turned down, but an abort is still passed
    // on.
    if (!multiStep_)
        return answer(kCmResultFalse);
    overallMaximum_ = value;
    dialogs::progressBackend().setFraction(fractionOf(overallValue_, 0, overallMaximum_));
    return answer(kCmResultOk);
}

int32_t UHostProgress::advance()
{
    if (!open_)
        return kCmResultNotImplemented;
    if (!multiStep_)
        return answer(kCmResultFalse);
    // Stops at the largest value, since signed overflow is undefined.
    if (overallValue_ < INT32_MAX)
        ++overallValue_;
    // With an overall maximum of 4 the first advance shows 0.25; while the maximum is still 0 the
    // bar stays at 0.
    dialogs::progressBackend().setFraction(fractionOf(overallValue_, 0, overallMaximum_));
    return answer(kCmResultOk);
}

int32_t UHostProgress::setOverallText(const char* text)
{
    if (!open_)
        return kCmResultNotImplemented;
    if (!multiStep_)
        return answer(kCmResultFalse);
    dialogs::progressBackend().setText(text ? text : "");
    return answer(kCmResultOk);
}

// The display shows from its creation on.
int32_t UHostProgress::show() { return open_ ? answer(kCmResultOk) : kCmResultNotImplemented; }

int32_t UHostProgress::close()
{
    if (!open_)
        return kCmResultNotImplemented;
    dialogs::progressBackend().end();
    open_ = false;
    multiStep_ = false;
    // After this the caller may free its flag. The range values can stay as they are, because
    // create resets them.
    abortFlag_ = nullptr;
    return kCmResultOk;
}

// ---------------------------------------------------------------- UHostAlerts

UHostAlerts& UHostAlerts::instance()
{
    static auto* alerts = new UHostAlerts; // never destroyed
    return *alerts;
}

int32_t UHostAlerts::noteAlert(const char* message, const char* button1, const char* button2, const char* button3)
{
    return runAlert(dialogs::AlertKind::note, message, button1, button2, button3, nullptr);
}

int32_t UHostAlerts::cautionAlert(const char* message, const char* button1, const char* button2,
                                  const char* button3, bool* doNotAsk)
{
    return runAlert(dialogs::AlertKind::caution, message, button1, button2, button3, doNotAsk);
}

} // namespace lumetra
