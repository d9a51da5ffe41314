#pragma once
// The plain progress object that file systems, streams and archives report to without
// owning it. A progress display derives from it and shows what it is told; the base keeps
// the values and shows nothing.

#include <cstdint>

namespace lumetra {

class ProgressForwarder {
public:
    virtual ~ProgressForwarder() = default;

    // Opens and closes one level of progress reporting.
    virtual void begin() { ++nesting_; }
    virtual void end() { --nesting_; }
    virtual void setText(const char* text) { (void)text; }
    // The caller's cancel byte: the display sets it to 1 when the user cancels.
    virtual void setAbortFlag(uint8_t* flag) { abortFlag_ = flag; }
    virtual void setMinimum(int32_t value) { minimum_ = value; }
    virtual void setMaximum(int32_t value) { maximum_ = value; }
    virtual void setPosition(int32_t value) { position_ = value; }
    virtual int32_t getPosition() const { return position_; }

    int32_t getNesting() const { return nesting_; }
    int32_t getMinimum() const { return minimum_; }
    int32_t getMaximum() const { return maximum_; }

protected:
    uint8_t* abortFlag_ = nullptr;

private:
    int32_t nesting_ = 0;
    int32_t minimum_ = 0;
    int32_t maximum_ = 0;
    int32_t position_ = 0;
};

} // namespace lumetra
