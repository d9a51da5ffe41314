/*
 * Opens a MIDI input port on a track's input connection and turns notes arriving there into posted
 * messages. open stamps each port with a new generation number, and postNote accepts an event only
 * while that number and the port are both current. The mutex guards these two between the input
 * thread and the thread that opens and closes; the other helpers keep no state.
 */
#include "editors/midi/PMidiEditInput.h"

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MContext.h"
#include "model/MTrackEvent.h"
#include "ui/controls/UValue.h"

namespace lumetra {

MMidiTrack* midiTrackOf(const MEditContext* context)
{
    // A context without a MIDI track does not end the search; the loop goes on to its parent, so
    // the innermost match wins.
    for (const MEditContext* c = context; c; c = c->getParent())
        if (auto* trackEvent = dynamic_cast<MTrackEvent*>(c->getTrackEvent()))
            if (auto* track = dynamic_cast<MMidiTrack*>(trackEvent->getTrack()))
                return track;
    return nullptr;
}

PNoteKind noteKindOf(const PMidiEvent& event)
{
    // The comparison is exact, so the status must come without channel bits: 0x91 would give
    // kNone. A 0x90 with data 60, 0 gives kOff.
    const uint8_t status = event.getStatus();
    if (status == 0x90)
        return event.getData2() != 0 ? PNoteKind::kOn : PNoteKind::kOff;
    return status == 0x80 ? PNoteKind::kOff : PNoteKind::kNone;
}

UValue* newActiveValue(CmObject* owner, bool on)
{
    auto* value = new UIntValue(0, 1);
    value->setType(UValue::kTypeOnOff);
    value->setValue(on ? 1 : 0);
    value->setOwner(owner, 0);
    return value;
}

void releaseActiveValue(UValue*& value)
{
    if (!value)
        return;
    value->setOwner(nullptr, 0);
    value->release();
    value = nullptr;
}

bool PMidiEditInput::open(const MEditContext* context, PMidiInputHandler* handler)
{
    if (port_)
        return true;
    MMidiTrack* track = midiTrackOf(context);
    PStudio* studio = PStudio::getStudio();
    if (!track || !studio)
        return false;
    const PortReference& source = track->getDrumMap() ? track->getDrumMapInputConnection() : track->getInputConnection();
    int32_t generation = 0;
    {
        // A first open gets 1, its close moves the count to 2 and the next open gets 3, so an
        // event still stamped 1 matches no later port.
        std::lock_guard<std::mutex> lock(lock_);
        generation = ++generation_;
    }
    auto* port = new PMidiInput(nullptr, portName_, handler, generation);
    if (!studio->addConnection(port, source)) {
        port->setHandler(nullptr);
        port->release();
        return false;
    }
    source_ = source;
    std::lock_guard<std::mutex> lock(lock_);
    port_ = port;
    return true;
}

void PMidiEditInput::postNote(int32_t inputIndex, const PMidiEvent* event, CmObject* receiver, const char* onName,
                              const char* offName)
{
    const PNoteKind kind = event ? noteKindOf(*event) : PNoteKind::kNone;
    if (kind == PNoteKind::kNone)
        return;
    // The lock is held until the message is queued, so the port cannot be closed between the check
    // and the post.
    std::lock_guard<std::mutex> lock(lock_);
    FMessenger* messenger = FMessenger::getMessenger();
    if (inputIndex != generation_ || !port_ || !messenger)
        return;
    auto* message = new FMessage(kind == PNoteKind::kOn ? onName : offName);
    message->setObject("PMidiEvent", event->clone(), 1);
    message->setInt("Status", kind == PNoteKind::kOn ? 1 : 0);
    messenger->post(receiver, message);
}

bool PMidiEditInput::close()
{
    if (!port_)
        return false;
    if (PStudio* studio = PStudio::getStudio())
        studio->removeConnection(port_, source_);
    port_->disconnectAll();
    PMidiInput* port = nullptr;
    {
        // A handler still running finishes its post first; later ones find no port.
        std::lock_guard<std::mutex> lock(lock_);
        port = port_;
        port_ = nullptr;
        ++generation_;
    }
    port->setHandler(nullptr);
    port->release();
    source_ = PortReference();
    return true;
}

} // namespace lumetra
