/*
 * Carries MIDI events from ports to a device's handler and passes control messages on. An input
 * hands each event it receives to its handler, and turns a reset request into silencing events
 * that take the same receiveEvent path, so the handler cannot tell them from played ones except by
 * their time. Messages the ports do not answer themselves go to the owner device, and without an
 * owner they count as not handled.
 */
#include "devices/core/PMidiPort.h"

#include <cstring>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiEvent.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace {
bool isMidiEventClass(const char* className) { return className && std::strcmp(className, "PMidiEvent") == 0; }

// What silences a channel, in sending order: modulation, breath, sustain, reset all
// controllers, all notes off, channel pressure, pitch bend to the centre.
struct ResetStep {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};
// The low four bits of each status are 0, so the channel can simply be added. Pitch bend {0, 64}
// reads as 0 | 64 << 7 = 8192, the middle of the 14-bit range.
constexpr ResetStep kResetSteps[] = {
    {0xB0, 1, 0}, {0xB0, 2, 0}, {0xB0, 64, 0}, {0xB0, 121, 0}, {0xB0, 123, 0}, {0xD0, 0, 127}, {0xE0, 0, 64},
};
} // namespace

bool PMidiInput::acceptsEventClass(const char* className) const { return isMidiEventClass(className); }

intptr_t PMidiInput::receiveEvent(CmObject* event)
{
    // Without a handler, or for an object that is not a MIDI event, nothing happens, yet the
    // sender still gets 1.
    if (handler_)
        if (auto* midi = PMidiEvent::cast(event))
            handler_->handleMidiEvent(inputIndex_, midi);
    return 1;
}

bool PMidiInput::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("Reset MIDI")) {
        const int32_t channel = message->getInt("Channel");
        // Channel 10 gives first = last = 9, so a step's 0xB0 becomes 0xB9; 0 or 17 is out of
        // range and gives 0 to 15.
        const int32_t first = channel >= 1 && channel <= 16 ? channel - 1 : 0;
        const int32_t last = channel >= 1 && channel <= 16 ? channel - 1 : 15;
        for (int32_t c = first; c <= last; ++c)
            for (const ResetStep& step : kResetSteps) {
                auto* event = new PMidiEvent(uint8_t(step.status + c), step.data1, step.data2);
                event->setTime(-1.0);
                receiveEvent(event);
                // Drops the creating reference; the event lives on only if the handler retained
                // it.
                event->release();
            }
        return true;
    }
    if (message->is("PortConnected")) {
        forwardMessage(message);
        return true;
    }
    return getOwner() ? getOwner()->handleMessage(message) : false;
}

bool PMidiOutput::acceptsEventClass(const char* className) const { return isMidiEventClass(className); }

bool PMidiOutput::handleMessage(FMessage* message)
{
    if (!message || !getOwner())
        return false;
    const bool rename = message->is("DeviceWasRenamed") || message->is("PortWasRenamed");
    if (rename)
        message->setObject("OutputPort", this, 0);
    const bool handled = getOwner()->handleMessage(message);
    if (rename)
        message->removeAttribute("OutputPort");
    return handled;
}

void registerMidiPortClasses()
{
    registerClass<PMidiInput>(PMultiInput::classRecord(), &createDefaultInstance<PMidiInput>);
    registerClass<PMidiOutput>(PMultiOutput::classRecord(), &createDefaultInstance<PMidiOutput>);
    registerClass<PParamDeviceOutput>(PMidiOutput::classRecord(), &createDefaultInstance<PParamDeviceOutput>);
}

} // namespace lumetra
