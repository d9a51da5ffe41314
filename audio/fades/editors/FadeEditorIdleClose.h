#pragma once
// A fade or crossfade dialog closes itself at idle, not inside the notification or button
// handler that asks for it (the caller may still be using the dialog): one "Close" message
// posted at a time.

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/windows/UWindow.h"

namespace lumetra::fadeeditors {

class IdleClose {
public:
    void post(UWindow* dialog)
    {
        if (posted_)
            return;
        if (FMessenger* messenger = FMessenger::getMessenger()) {
            posted_ = true;
            messenger->post(dialog, new FMessage("Close"));
        }
    }
    // True when the message was the posted close, which closes the dialog.
    bool handle(FMessage* message, UWindow& dialog)
    {
        if (!message || !message->is("Close"))
            return false;
        posted_ = false;
        dialog.requestClose();
        return true;
    }

private:
    bool posted_ = false;
};

} // namespace lumetra::fadeeditors
