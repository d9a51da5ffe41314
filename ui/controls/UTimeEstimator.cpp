/*
 * Turns progress notifications into elapsed and remaining seconds. The subject calls update, which
 * stores its normalized value through setProgress; once start has set the clock, each such change
 * also runs refresh, which writes both seconds values. No timer drives this, so the values move
 * only when progress is reported or refresh is called.
 */
#include "ui/controls/UTimeEstimator.h"

#include <algorithm>
#include <cmath>

#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

constexpr int32_t kHoursFromOneHour = 1;
constexpr int32_t kGoingAway = 2;

} // namespace

UTimeEstimator::UTimeEstimator(UValue* subject)
    : elapsed_(new USecondsValue(kHoursFromOneHour)), remaining_(new USecondsValue(kHoursFromOneHour))
{
    setSubject(subject);
    reset();
}

UTimeEstimator::UTimeEstimator(const UTimeEstimator& other)
    : CmObject(other), elapsed_(other.elapsed_), remaining_(other.remaining_), startTime_(other.startTime_),
      started_(other.started_), progress_(other.progress_)
{
    // The copy shares both seconds values with its source, so each object needs a reference for
    // its own destructor to release.
    elapsed_->retain();
    remaining_->retain();
    // A copy that shares the subject also hears it go away.
    setSubject(other.subject_);
}

UTimeEstimator::~UTimeEstimator()
{
    setSubject(nullptr);
    elapsed_->release();
    remaining_->release();
}

void UTimeEstimator::setSubject(UValue* value)
{
    if (subject_)
        subject_->removeDependent(this);
    subject_ = value;
    if (subject_)
        subject_->addDependent(this);
}

void UTimeEstimator::reset()
{
    started_ = false;
    startTime_ = -1;
    progress_ = 0.0f;
    elapsed_->setEnabled(false);
    remaining_->setEnabled(false);
}

void UTimeEstimator::start()
{
    startTime_ = UController::getMilliseconds();
    started_ = true;
    elapsed_->setEnabled(true);
    remaining_->setEnabled(true);
}

void UTimeEstimator::setProgress(float progress)
{
    progress_ = progress;
    if (started_)
        refresh();
}

void UTimeEstimator::update(CmObject* sender, int32_t hint)
{
    if (!subject_ || sender != subject_)
        return;
    if (hint == kGoingAway) {
        subject_ = nullptr; // dying: its dependents go with it
        return;
    }
    setProgress(subject_->getNormalized());
}

void UTimeEstimator::refresh()
{
    // Unsigned: the millisecond clock passes 2^31 after 24.8 days.
    const uint32_t elapsedMs = uint32_t(UController::getMilliseconds()) - uint32_t(startTime_);
    const float e = float(double(elapsedMs) / 1000.0);
    elapsed_->changeValue(int32_t(e));
    double r = 0.0;
    // Total time is estimated as elapsed / progress. With 10 seconds at 0.25 this gives 0.5 + 40 -
    // 10 = 30.5, stored as 30; the 0.5 rounds the later truncation. Progress 0 allows no estimate
    // and leaves 0.
    if (progress_ != 0.0f)
        r = 0.5 + double(e / progress_) - double(e);
    if (!(r >= 0.0)) // NaN too
        r = 0.0;
    const int32_t rem = int32_t(std::min(r, 2147483647.0));
    const int32_t cur = remaining_->getValue();
    // With 30 shown, 29 is taken at once, 31 is held back and 32 is taken. The 64-bit sum keeps
    // cur + 1 from overflowing at the largest value.
    if (rem < cur || int64_t(rem) > int64_t(cur) + 1)
        remaining_->changeValue(rem);
}

void registerTimeEstimatorClasses()
{
    registerClass<UTimeEstimator>(CmObject::classRecord(), &createDefaultInstance<UTimeEstimator>);
}

} // namespace lumetra
