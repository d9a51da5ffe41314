/*
 * Sends the program's MIDI events to a multi-cable interface, with a cable select in front of each
 * message when the socket stands for a cable. The out socket also turns a note with a length into
 * a note-on and a separate note-off. Delivery goes through the owner, which takes over one
 * reference per event.
 */
#include "midi/effects/PMidiCableSockets.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FClass.h"
#include "model/playback/PParamEvent.h"

#include <cstring>

namespace lumetra {

namespace {
bool isMidiEventClass(const char* className) { return className && std::strcmp(className, "PMidiEvent") == 0; }
} // namespace

bool PMidiCableOutSocket::acceptsEventClass(const char* className) const { return isMidiEventClass(className); }

void PMidiCableOutSocket::select(double time)
{
    if (cable_ == -1)
        return;
    // Cables count from 0 here and from 1 in the message: cable 0 is sent as 1, and -1 means no
    // select at all.
    auto* select = new PMidiEvent(kCableSelect, uint8_t(cable_ + 1), 0);
    select->setTime(time);
    sender_->sendCableEvent(select);
}

intptr_t PMidiCableOutSocket::receiveEvent(CmObject* object)
{
    auto* event = dynamic_cast<PEvent*>(object);
    if (!event || !sender_ || dynamic_cast<PParamEvent*>(event) || event->hasFlag(kPassOverFlag))
        return 0;
    auto* midi = dynamic_cast<PMidiEvent*>(event);
    if (!midi)
        return 0;
    midi->toClockTime();
    // This reference keeps the event alive after the owner has taken its own, because the note-off
    // below still reads from it.
    midi->retain();
    select(midi->getTime());
    midi->retain(); // the owner's
    sender_->sendCableEvent(midi);
    if (midi->getStatus() == 0x90 && midi->getLength() > 0.0) {
        auto* off = static_cast<PMidiEvent*>(midi->clone());
        if (off) {
            off->setStatus(0x80);
            off->setData2(midi->getData3());
            // A negative time means now, so the end is counted from the transport's time: at 10.0
            // seconds a length of 0.5 puts the note-off at 10.5. The clone's single reference goes
            // to the owner.
            off->setTime(midi->getTime() < 0.0 ? sender_->getCableTime() + midi->getLength() : midi->getEnd());
            off->setLength(0.0);
            select(off->getTime());
            sender_->sendCableEvent(off);
        }
    }
    midi->release();
    return 1;
}

bool PMidiCableInSocket::acceptsEventClass(const char* className) const { return isMidiEventClass(className); }

void registerMidiCableSocketClasses()
{
    registerClass<PMidiCableOutSocket>(PMultiInput::classRecord(), &createDefaultInstance<PMidiCableOutSocket>);
    registerClass<PMidiCableInSocket>(PMultiOutput::classRecord(), &createDefaultInstance<PMidiCableInSocket>);
}

} // namespace lumetra
