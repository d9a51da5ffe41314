#pragma once
// Records made by class name only: a named note, a set of them, and a MIDI event that
// carries one attached object.

#include "devices/core/PMidiEvent.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class NoteProperties : public CmObject {
    LUMETRA_DECLARE_CLASS(NoteProperties, CmObject)
public:
    // An empty name; the note asked for -1, which its range clamps.
    NoteProperties();
    CmObject* clone() const override { return nullptr; }
    UStringValue& getName() { return name_; }
    PMidiNoteValue& getNote() { return note_; }

private:
    UStringValue name_;
    PMidiNoteValue note_;
};

class NoteSet : public CmObject {
    LUMETRA_DECLARE_CLASS(NoteSet, CmObject)
public:
    NoteSet();
    NoteSet(const NoteSet&) = delete;
    NoteSet& operator=(const NoteSet&) = delete;
    // Releases every record first.
    ~NoteSet() override;
    CmObject* clone() const override { return nullptr; }
    // Owns its records.
    CmLinkedList& getNotes() { return notes_; }

private:
    CmLinkedList notes_;
};

class PGenericMidiEvent : public PMidiEvent {
    LUMETRA_DECLARE_CLASS(PGenericMidiEvent, PMidiEvent)
public:
    PGenericMidiEvent() = default;
    // The copy holds the same attachment.
    PGenericMidiEvent(const PGenericMidiEvent& other);
    PGenericMidiEvent& operator=(const PGenericMidiEvent&) = delete;
    ~PGenericMidiEvent() override;
    CmObject* clone() const override { return new PGenericMidiEvent(*this); }
    CmObject* getAttachment() const { return attachment_; }
    // Takes another reference.
    void setAttachment(CmObject* attachment);

private:
    CmObject* attachment_ = nullptr;
};

void registerMidiNoteRecordClasses();

} // namespace lumetra
