/*
 * Builds, copies and frees three small record types, counting references for the object an event
 * carries, and registers each type with its parent's class record and a default factory.
 */
#include "midi/devicemanager/MidiNoteRecords.h"

#include "foundation/object/FClass.h"

namespace lumetra {

NoteProperties::NoteProperties() { note_.setValue(-1); }

NoteSet::NoteSet() { notes_.setOwnershipMode(CmContainer::kModeOwned); }

NoteSet::~NoteSet() { notes_.removeAll(); }

PGenericMidiEvent::PGenericMidiEvent(const PGenericMidiEvent& other)
    : PMidiEvent(other), attachment_(other.attachment_)
{
    if (attachment_)
        attachment_->retain();
}

PGenericMidiEvent::~PGenericMidiEvent()
{
    if (attachment_)
        attachment_->release();
}

void PGenericMidiEvent::setAttachment(CmObject* attachment)
{
    // The new object is retained before the old one is released, so setting the same attachment
    // again cannot drop its last reference. Null just clears the field.
    if (attachment)
        attachment->retain();
    if (attachment_)
        attachment_->release();
    attachment_ = attachment;
}

void registerMidiNoteRecordClasses()
{
    registerClass<NoteProperties>(CmObject::classRecord(), &createDefaultInstance<NoteProperties>);
    registerClass<NoteSet>(CmObject::classRecord(), &createDefaultInstance<NoteSet>);
    registerClass<PGenericMidiEvent>(PMidiEvent::classRecord(), &createDefaultInstance<PGenericMidiEvent>);
}

} // namespace lumetra
