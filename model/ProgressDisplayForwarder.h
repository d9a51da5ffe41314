#pragma once
// A progress forwarder that moves the current progress display: its main bar, or the step
// bar of a multi-step display; the display's abort raises the reporting code's cancel byte.

#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Progress.h"

namespace lumetra {

class ProgressDisplayForwarder : public ProgressForwarder {
public:
    enum class Bar { main, step };
    explicit ProgressDisplayForwarder(Bar bar = Bar::main) : bar_(bar) {}

    void setPosition(int32_t value) override
    {
        ProgressForwarder::setPosition(value);
        const int32_t range = getMaximum() - getMinimum();
        const double fraction = range > 0 ? double(value - getMinimum()) / double(range) : 0.0;
        dialogs::ProgressBackend& display = dialogs::progressBackend();
        bar_ == Bar::main ? display.setFraction(fraction) : display.setStepFraction(fraction);
        if (abortFlag_ && display.aborted())
            *abortFlag_ = 1;
    }

private:
    Bar bar_;
};

} // namespace lumetra
