#pragma once
// The plain progress object that file systems, streams and archives report to without
// owning it. A progress display derives from it and shows what it is told; the base keeps
// the values and, with a target (a progress bar's value), passes range and position on.

#include <cstdint>

namespace lumetra {

// What a forwarder drives: the toolkit's values answer it (UValue), so that code below
// the toolkit can move a progress bar.
class ProgressTarget {
public:
    virtual void setMin(int32_t min) = 0;
    virtual void setMax(int32_t max) = 0;
    virtual void setValue(int32_t value) = 0;
    virtual int32_t getValue() const = 0;

protected:
    ~ProgressTarget() = default;
};

class ProgressForwarder {
public:
    virtual ~ProgressForwarder() = default;

    // The forwarder itself: what a display that owns one hands to the code it reports for.
    virtual ProgressForwarder* getForwarder() { return this; }
    // Opens and closes one level of progress reporting.
    virtual void begin() { ++nesting_; }
    virtual void end() { --nesting_; }
    virtual void setText(const char* text) { (void)text; }
    // The caller's cancel byte: the display sets it to 1 when the user cancels.
    virtual void setAbortFlag(uint8_t* flag) { abortFlag_ = flag; }
    virtual void setMinimum(int32_t value)
    {
        minimum_ = value;
        if (target_)
            target_->setMin(value);
    }
    virtual void setMaximum(int32_t value)
    {
        maximum_ = value;
        if (target_)
            target_->setMax(value);
    }
    virtual void setPosition(int32_t value)
    {
        position_ = value;
        if (target_)
            target_->setValue(value);
    }
    // The target's value while there is one.
    virtual int32_t getPosition() const { return target_ ? target_->getValue() : position_; }
    void advance(int32_t amount) { setPosition(getPosition() + amount); }

    // Not owned; null forwards nothing.
    void setTarget(ProgressTarget* target) { target_ = target; }
    ProgressTarget* getTarget() const { return target_; }

    int32_t getNesting() const { return nesting_; }
    int32_t getMinimum() const { return minimum_; }
    int32_t getMaximum() const { return maximum_; }

protected:
    uint8_t* abortFlag_ = nullptr;

private:
    ProgressTarget* target_ = nullptr;
    int32_t nesting_ = 0;
    int32_t minimum_ = 0;
    int32_t maximum_ = 0;
    int32_t position_ = 0;
};

} // namespace lumetra
