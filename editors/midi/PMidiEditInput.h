#pragma once
// The MIDI input port that step input and the selection changer open on the edited track's
// input. The port's handler runs where the driver delivers (any thread) and only posts;
// closing takes the port out of the studio first and then waits for a handler that is
// still posting, so that nothing is posted for a closed port once close returns.

#include <cstdint>
#include <mutex>

#include "devices/core/PortReference.h"

namespace lumetra {

class MEditContext;
class MMidiTrack;
class PMidiEvent;
class PMidiInput;
class PMidiInputHandler;
class CmObject;
class UValue;

// The MIDI track of the context or of one of its parents; none when there is none.
MMidiTrack* midiTrackOf(const MEditContext* context);

// The on/off value "active" (tag 0) of its owner, and its release.
UValue* newActiveValue(CmObject* owner, bool on);
void releaseActiveValue(UValue*& value);

// Note-on (0x90 with a velocity), note-off (0x80, or 0x90 with velocity 0) or neither.
enum class PNoteKind { kNone, kOn, kOff };
PNoteKind noteKindOf(const PMidiEvent& event);

class PMidiEditInput {
public:
    explicit PMidiEditInput(const char* portName) : portName_(portName) {}
    PMidiEditInput(const PMidiEditInput&) = delete;
    PMidiEditInput& operator=(const PMidiEditInput&) = delete;
    ~PMidiEditInput() { close(); }

    // A new port for the handler, connected from the track's drum map input when the track
    // has a map, else from its input. False without a MIDI track or a studio, or when the
    // studio refuses (no port is kept then).
    bool open(const MEditContext* context, PMidiInputHandler* handler);
    // False when nothing was open.
    bool close();
    bool isOpen() const { return port_ != nullptr; }
    PMidiInput* getPort() const { return port_; }
    const PortReference& getSource() const { return source_; }

    // On the input thread, for an event that came through a port (its input index): while
    // that port is still the open one, a note-on or note-off is posted to the receiver as a
    // message of the name its kind picks, holding a copy of the event under "PMidiEvent" and
    // "Status" 1 for a note-on, 0 for a note-off. Other events are ignored; a close waits for
    // a post under way.
    void postNote(int32_t inputIndex, const PMidiEvent* event, CmObject* receiver, const char* onName,
                  const char* offName);

private:
    const char* portName_;
    PMidiInput* port_ = nullptr; // owned
    PortReference source_;
    std::mutex lock_;
    int32_t generation_ = 0; // the open port's input index; each port gets a new one
};

} // namespace lumetra
