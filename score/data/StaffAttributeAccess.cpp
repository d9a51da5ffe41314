/*
 * Reads and changes a staff's settings through the attributes of its track event. A getter looks
 * its record up by id and class and falls back to a shared default, so callers need no null
 * checks. A setter changes nothing itself: it wraps a copy of the value in a command, which the
 * caller has to perform. Both ask owner() at every call, so a subclass can supply the track by
 * overriding it.
 */
#include "score/data/StaffAttributeAccess.h"

#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "model/commands/MAttributeCommand.h"
#include "score/data/ScAttribCommands.h"

namespace lumetra {

namespace {

// Made on first use and kept for the program's run; nothing changes them.
template <class Record> const Record& defaultRecord()
{
    static const Record record;
    return record;
}

// The cast is unchecked: the class name given to stored() must be that of Record.
template <class Record> const Record& storedOrDefault(const CmObject* stored)
{
    return stored ? *static_cast<const Record*>(stored) : defaultRecord<Record>();
}

} // namespace

// Null stands for three cases alike: no track, nothing under the id, or an object of another
// class.
const CmObject* StaffAttributeAccess::stored(uint32_t id, const char* className) const
{
    MEvent* track = owner();
    const CmObject* object = track ? track->getAttributes().getObject(id) : nullptr;
    // A value of another class under the id is not the staff's record.
    return object && object->isA(className) ? object : nullptr;
}

// Answers the stored object itself or the shared default, not a copy. To change it, copy the
// record, edit the copy and pass that to setPolyphonic; the other five records work the same way.
const Polyphonic& StaffAttributeAccess::polyphonic() const
{
    return storedOrDefault<Polyphonic>(stored(kPolyphonicId, "Polyphonic"));
}

const StaffKeyClefAttrib& StaffAttributeAccess::keyClef() const
{
    return storedOrDefault<StaffKeyClefAttrib>(stored(kKeyClefId, "StaffKeyClefAttrib"));
}

const StaffQuantizeAttrib& StaffAttributeAccess::quantize() const
{
    return storedOrDefault<StaffQuantizeAttrib>(stored(kQuantizeId, "StaffQuantizeAttrib"));
}

const StaffDrumAttrib& StaffAttributeAccess::drum() const
{
    return storedOrDefault<StaffDrumAttrib>(stored(kDrumId, "StaffDrumAttrib"));
}

const StaffSizeAttrib& StaffAttributeAccess::size() const
{
    return storedOrDefault<StaffSizeAttrib>(stored(kSizeId, "StaffSizeAttrib"));
}

const StaffInstrumentAttrib& StaffAttributeAccess::instrument() const
{
    return storedOrDefault<StaffInstrumentAttrib>(stored(kInstrumentId, "StaffInstrumentAttrib"));
}

// Takes over the caller's reference to `value`, which must not be null. It is released without a
// track too, so the fresh clone or string does not leak when the answer is null.
MSetStaffParam* StaffAttributeAccess::setter(uint32_t id, CmObject* value) const
{
    MEvent* track = owner();
    MSetStaffParam* command = track ? new MSetStaffParam(track, value, id) : nullptr;
    value->release(); // the command holds its own reference
    return command;
}

MSetStaffParam* StaffAttributeAccess::setPolyphonic(const Polyphonic& value) const
{
    return setter(kPolyphonicId, value.clone());
}

MSetStaffParam* StaffAttributeAccess::setKeyClef(const StaffKeyClefAttrib& value) const
{
    return setter(kKeyClefId, value.clone());
}

MSetStaffParam* StaffAttributeAccess::setQuantize(const StaffQuantizeAttrib& value) const
{
    return setter(kQuantizeId, value.clone());
}

MSetStaffParam* StaffAttributeAccess::setDrum(const StaffDrumAttrib& value) const
{
    return setter(kDrumId, value.clone());
}

MSetStaffParam* StaffAttributeAccess::setSize(const StaffSizeAttrib& value) const
{
    return setter(kSizeId, value.clone());
}

MSetStaffParam* StaffAttributeAccess::setInstrument(const StaffInstrumentAttrib& value) const
{
    return setter(kInstrumentId, value.clone());
}

// A null text is replaced before the CmString is built, so clearing a name still makes a command
// that stores a string.
MSetStaffParam* StaffAttributeAccess::setShortName(const char* text) const
{
    return setter(kShortNameId, new CmString(text ? text : ""));
}

MSetStaffParam* StaffAttributeAccess::setLongName(const char* text) const
{
    return setter(kLongNameId, new CmString(text ? text : ""));
}

// A stored string wins whatever its text is; `fallback` counts only when no CmString is under the
// id.
bool StaffAttributeAccess::name(uint32_t id, CmStr& text, bool fallback) const
{
    if (const auto* value = static_cast<const CmString*>(stored(id, "CmString"))) {
        text = value->getStr();
        return true;
    }
    if (!fallback)
        return false;
    text = CmStr(trackName());
    return true;
}

bool StaffAttributeAccess::shortName(CmStr& text, bool fallback) const { return name(kShortNameId, text, fallback); }

bool StaffAttributeAccess::longName(CmStr& text, bool fallback) const { return name(kLongNameId, text, fallback); }

// Null is turned into an empty text here, so name() can build a CmStr from the answer without a
// check.
const char* StaffAttributeAccess::trackName() const
{
    MEvent* track = owner();
    const char* text = track ? track->getName() : nullptr;
    return text ? text : "";
}

MRenameCommand* StaffAttributeAccess::setTrackName(const char* text) const
{
    MEvent* track = owner();
    if (!track)
        return nullptr;
    // The replacement name goes through the translator, so it follows the program's language.
    const char* name = text && *text ? text : tr("Track");
    return MRenameCommand::undoable(track, name, track->getParentNode());
}

} // namespace lumetra
