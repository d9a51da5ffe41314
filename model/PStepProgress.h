#pragma once
// The progress of one file operation on the step bar of the open multi-step display; the
// display's abort reaches the operation's abort flag.

#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Progress.h"

namespace lumetra {

class PStepProgress : public ProgressForwarder {
public:
    void setPosition(int32_t value) override
    {
        ProgressForwarder::setPosition(value);
        const int32_t range = getMaximum() - getMinimum();
        dialogs::progressBackend().setStepFraction(range > 0 ? double(value - getMinimum()) / double(range) : 0.0);
        if (abortFlag_ && dialogs::progressBackend().aborted())
            *abortFlag_ = 1;
    }
};

} // namespace lumetra
