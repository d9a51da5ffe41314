#pragma once
// What the process dialogs' setup views share over their bound controls: a control found by
// the setup's name for it, and the answer to "ValueTest" (the setup takes the controls into
// the process).

#include <string_view>
#include <vector>

#include "audio/processing/PAudioSetup.h"
#include "foundation/messaging/FMessage.h"

namespace lumetra::setupbindings {

// The first binding of the setup control `control` (each binding has `control`), or null.
template <typename Bound>
const Bound* findByControl(const std::vector<Bound>& bound, const char* control)
{
    for (const Bound& entry : bound)
        if (std::string_view(entry.control) == control)
            return &entry;
    return nullptr;
}

// True when the message is "ValueTest", which the setup (if any) then answers.
inline bool answerValueTest(FMessage* message, PAudioSetup* setup)
{
    if (!message || !message->is("ValueTest"))
        return false;
    if (setup)
        setup->valueTest();
    return true;
}

} // namespace lumetra::setupbindings
