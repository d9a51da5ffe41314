#pragma once
// Correcting selected notes from a MIDI keyboard: each key played gives the first selected
// note its pitch and/or velocity (by the editor's filters), the selection moves on to the
// next note, and the key's release can set that note's note-off velocity. What is changed
// while keys are held is one undo entry "MIDI Step Input".
//
// The input port's handler (any thread) only posts: a note-on reaches the editor that made
// the changer as "MidiSelChanger NoteOn" (it answers only while it is the active editor and
// calls applyNoteOn with its viewer), a note-off comes back to the changer itself.

#include <cstdint>
#include <vector>

#include "devices/core/PMidiPort.h"
#include "editors/midi/PMidiEditInput.h"
#include "foundation/object/FShared.h"

namespace lumetra {

class FMessage;
class MEditContext;
class MMacroCommand;
class MMidiNote;
class MEventViewer;
class UValue;

class PMidiSelectionChanger : public FShared, public PMidiInputHandler {
    LUMETRA_DECLARE_CLASS(PMidiSelectionChanger, FShared)
public:
    static constexpr const char* kPortName = "MidiSelChangerInputPort";
    static constexpr const char* kActivateMessage = "MidiSelChanger Activate";
    static constexpr const char* kNoteOnMessage = "MidiSelChanger NoteOn";
    static constexpr const char* kNoteOffMessage = "MidiSelChanger NoteOff";

    // The editor hears "MidiSelChanger Activate" ("Status") when the value "active" is
    // changed and the posted note-ons; not retained.
    explicit PMidiSelectionChanger(CmObject* editor = nullptr);
    PMidiSelectionChanger(const PMidiSelectionChanger&) = delete;
    PMidiSelectionChanger& operator=(const PMidiSelectionChanger&) = delete;
    // Switches off, closes the port and drops what is still posted to it; keys still held
    // close their undo entry.
    ~PMidiSelectionChanger() override;

    UValue* getValue(const char* name) const;
    bool isActive() const { return active_; }
    // True when the state changed; on needs a context of a MIDI track. The value follows.
    bool setActive(bool on, MEditContext* context);
    // Opens (with a context) or closes the input port; true when it did.
    bool connect(bool on, MEditContext* context);
    bool isConnected() const { return input_.isOpen(); }
    PMidiInput* getInputPort() const { return input_.getPort(); }
    void clearEditor() { editor_ = nullptr; }

    // The key's note-on applied to the viewer's first selected note; true when a note changed.
    bool applyNoteOn(MEventViewer* viewer, const PMidiEvent* event, MEditContext* context);
    // The key's note-on applied to the note of the context's part (its pitch and/or
    // velocity by the filters), into the open undo entry; false when nothing changed. The
    // caller moves its selection on.
    bool changeNote(MMidiNote* note, const PMidiEvent& event, MEditContext* context);
    // The note after the note in its part (sounding before the part's end); none.
    static MMidiNote* nextNoteInPart(const MMidiNote* note, MEditContext* context);
    int32_t countHeldKeys() const { return int32_t(changed_.size()); }

    bool handleMessage(FMessage* message) override;
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;
    void update(CmObject* sender, int32_t hint) override;

private:
    struct Change {
        MMidiNote* note;       // retained
        MEditContext* context; // retained
        PMidiEvent* key;       // retained
    };
    void applyNoteOff(const PMidiEvent& event);
    void closeEntry(MEditContext* context);

    CmObject* editor_;
    UValue* activeValue_ = nullptr; // owned, made on first request
    bool active_ = false;
    PMidiEditInput input_{kPortName};
    std::vector<Change> changed_; // in the order the keys went down
    MMacroCommand* macro_ = nullptr; // owned
};

void registerMidiSelectionChangerClasses();

} // namespace lumetra
