/*
 * Turns taps into a tempo averaged over the current series: the number of intervals against their
 * summed milliseconds. Mouse and space bar both lead to tap(), which extends the series and
 * updates the shown value, while onIdle() closes a series after a long pause. Closing clears the
 * counters but leaves the last tempo on display.
 */
#include "project/trackpanels/TapTempoModalDialog.h"

#include <cmath>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr int32_t kTempoDisplayWidth = 100;

} // namespace

TapTempoModalDialog::TapTempoModalDialog() = default;

TapTempoModalDialog::TapTempoModalDialog(double tempo) : UModalDialog(URect(0, 0, kWidth, kHeight), 0, tr("Tap Tempo"))
{
    UScheme& scheme = controlScheme(*this);
    const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t h = scheme.getMetric(SchemeMetric::kDataFieldHeight);
    // A metric of zero or less would leave the instruction no height, so 16 stands in.
    const int32_t line = h > 0 ? h : 16;
    // Three text lines: the two of the instruction and room between them and the
    // tempo.
    const URect text(m, m, kWidth - m, m + 3 * line);
    addChild(new ULabel(text, tr(kInstruction), 0, 0));

    tempo_ = new UFloatValue(kMinTempo, kMaxTempo);
    tempo_->setPrecision(1);
    tempo_->setFloatValue(float(tempo));
    const int32_t left = (kWidth - kTempoDisplayWidth) / 2;
    auto* display = new UTextDisplay(URect(left, text.bottom + m, left + kTempoDisplayWidth, text.bottom + m + h), 0,
                                     tempo_, nullptr, 0);
    display->setUnit(tr("BPM"));
    addChild(display);
    // The display holds the value from here on.
    tempo_->release();
    // The pause is noticed in onIdle(), so a series could not end by itself without this.
    enableIdle(true);
}

TapTempoModalDialog::~TapTempoModalDialog()
{
    enableIdle(false);
}

float TapTempoModalDialog::getTempo() const
{
    // A dialog from the default constructor has no value and reports 0.
    return tempo_ ? tempo_->getFloatValue() : 0.0f;
}

float TapTempoModalDialog::tempoOf(int32_t intervals, float sumMs)
{
    // The sum must not be zero; applySeries() checks that. Four intervals in 1930 ms give 124.35,
    // cut to 124.3.
    const float perMinute = 60000.0f * float(intervals) / sumMs;
    return std::trunc(10.0f * perMinute) / 10.0f;
}

void TapTempoModalDialog::applySeries()
{
    // The sum is still zero before the first interval, or when two taps fall in the same
    // millisecond.
    if (tempo_ && sum_ > 0.0f)
        tempo_->setFloatValue(tempoOf(intervals_, sum_));
}

void TapTempoModalDialog::tap()
{
    const int32_t now = UController::getMilliseconds();
    // The first tap only marks the start. Taps at 0, 500 and 1000 ms make two intervals, sum 1000,
    // so 120 BPM.
    if (lastTap_ != kNoTap) {
        sum_ += float(now - lastTap_);
        ++intervals_;
        applySeries();
    }
    lastTap_ = now;
}

bool TapTempoModalDialog::onMouseDown(const UPoint& where)
{
    tap();
    return UWindow::onMouseDown(where);
}

bool TapTempoModalDialog::onKeyDown(const UKeyCode& key)
{
    if (key.virtualKey == UKeyCode::kSpace) {
        tap();
        return true;
    }
    return UModalDialog::onKeyDown(key);
}

bool TapTempoModalDialog::onIdle()
{
    // More than four intervals means at least six taps. After only five taps 500 ms apart, a 3000
    // ms pause stays in the series: five intervals in 5000 ms, 60 BPM.
    if (intervals_ > minimumSeries_ && lastTap_ != kNoTap &&
        UController::getMilliseconds() - lastTap_ > kSeriesPauseMs) {
        applySeries();
        sum_ = 0.0f;
        intervals_ = 0;
        // Without this the next tap would count the pause as an interval.
        lastTap_ = kNoTap;
    }
    return UModalDialog::onIdle();
}

void registerTapTempoClasses()
{
    registerClass<TapTempoModalDialog>(UModalDialog::classRecord(), &createDefaultInstance<TapTempoModalDialog>);
}

} // namespace lumetra
