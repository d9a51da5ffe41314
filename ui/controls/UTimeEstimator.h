#pragma once
// Watches a progress value (normalized 0..1) and keeps two seconds values up to date once
// started: the time elapsed and the estimated time remaining. The remaining time falls at
// once when the estimate falls and rises only when the estimate passes the shown time by
// 2 seconds or more, so that it does not flicker.

#include <cstdint>

#include "foundation/object/CmObject.h"

namespace lumetra {

class USecondsValue;
class UValue;

class UTimeEstimator : public CmObject {
    LUMETRA_DECLARE_CLASS(UTimeEstimator, CmObject)
public:
    // The subject is not retained; the estimator is its dependent while it watches it.
    explicit UTimeEstimator(UValue* subject = nullptr);
    UTimeEstimator& operator=(const UTimeEstimator&) = delete;
    ~UTimeEstimator() override;
    // The same seconds values (a reference of its own on each) and the same subject,
    // which the copy watches too.
    CmObject* clone() const override { return new UTimeEstimator(*this); }

    void setSubject(UValue* value);
    UValue* getSubject() const { return subject_; }
    // Not started, progress 0, both values disabled.
    void reset();
    // Starts the clock now and enables both values.
    void start();
    bool isStarted() const { return started_; }
    void setProgress(float progress);
    float getProgress() const { return progress_; }
    // The subject's change (any hint) sets the progress; its going away (hint 2) is only
    // forgotten.
    void update(CmObject* sender, int32_t hint) override;
    void refresh();

    USecondsValue* getElapsed() const { return elapsed_; }
    USecondsValue* getRemaining() const { return remaining_; }

protected:
    UTimeEstimator(const UTimeEstimator& other);

private:
    USecondsValue* elapsed_;
    USecondsValue* remaining_;
    int32_t startTime_ = -1;
    bool started_ = false;
    float progress_ = 0.0f;
    UValue* subject_ = nullptr;
};

void registerTimeEstimatorClasses();

} // namespace lumetra
