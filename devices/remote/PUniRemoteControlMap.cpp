/*
 * Holds the table of a surface's controls, finds the control an incoming message belongs to and
 * turns a control's fields into texts for the setup window. Controls enter through addControl,
 * from the archive reader and the standard map's constructor alike, so the mark for RPN and NRPN
 * controls is kept in one place. Banks know a control by its position in the list, so order
 * matters, and a removed control announces its end before the list closes up. The archive form is
 * a bare sequence of fields that write and read must go through in the same order.
 */
#include "devices/remote/PUniRemoteControlMap.h"

#include "devices/remote/PUniRemoteDescription.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UValue.h"

#include <cstdio>
#include <string>

namespace lumetra {

namespace {

// The named kinds are the eleven of kMenuKinds; a kind without a case, such as 224, shows as
// "Unknown".
const char* statusName(uint8_t status)
{
    switch (status) {
    case 176: return "Controller";
    case 192: return "Prog. Change";
    case 208: return "Aftertouch";
    case 160: return "Poly Pressure";
    case 144: return "Note On";
    case 128: return "Note Off";
    case 2: return "Ctrl-NRPN";
    case 1: return "Ctrl-RPN";
    case 3: return "Ctrl-JLCooper";
    case 5: return "MMC";
    case 6: return "Ctrl-Kestrane";
    default: return "Unknown";
    }
}

// Null tells getAddressText to fall back to the plain number.
const char* machineControlName(uint16_t command)
{
    switch (command) {
    case 1: return "Stop";
    case 2: return "Play";
    case 3: return "Def. Play";
    case 4: return "Fast Forward";
    case 5: return "Rewind";
    case 6: return "Record Strobe";
    case 7: return "Record Exit";
    case 8: return "Record Pause";
    case 9: return "Pause";
    case 68: return "Locate";
    default: return nullptr;
    }
}

} // namespace

// Three switches of a flag word as the setup window's column shows them: in Japanese the
// texts joined by commas, elsewhere one letter each at positions 0, 2 and 4.
void remoteFlagLetters(uint32_t flags, const uint32_t (&bits)[3], const char* const (&names)[3], CmStr& text)
{
    if (UTranslator::instance().isLanguage("jp")) {
        std::string joined;
        for (int i = 0; i < 3; ++i) {
            if (i)
                joined += ',';
            // A cleared switch still adds a space, so each text keeps its place between the
            // commas.
            joined += (flags & bits[i]) ? tr(names[i]) : " ";
        }
        text = joined.c_str();
        return;
    }
    char letters[] = " , , ";
    for (int i = 0; i < 3; ++i)
        if (flags & bits[i]) {
            const char* translated = tr(names[i]);
            // The letters sit at 0, 2 and 4 with commas between: flags 0x03 give "R,T, " with the
            // English names. An empty translation becomes a blank, because a zero character here
            // would end the text early.
            letters[i * 2] = translated[0] ? translated[0] : ' ';
        }
    text = letters;
}

PUniRemoteControlEntry::PUniRemoteControlEntry(const char* name, uint8_t status, uint8_t channel, uint16_t address,
                                               uint32_t max, uint32_t flags)
    : status(status), channel(channel), address(address), max(max), flags(flags), name(name ? name : "")
{
}

bool PUniRemoteControlEntry::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return archive.writeString(name) && stream->writeUInt8(status) && stream->writeUInt8(channel) &&
           stream->writeUInt16(address) && stream->writeUInt32(max) && stream->writeUInt32(flags);
}

bool PUniRemoteControlEntry::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return archive.readString(name) && stream->readUInt8(status) && stream->readUInt8(channel) &&
           stream->readUInt16(address) && stream->readUInt32(max) && stream->readUInt32(flags);
}

void PUniRemoteControlEntry::getStatusText(CmStr& text) const
{
    text = tr(statusName(status));
}

void PUniRemoteControlEntry::getAddressText(CmStr& text) const
{
    // For this kind the address is a command number: 68 shows as "Locate", while 70 has no name
    // and shows as "70".
    if (status == kKindMachineControl)
        if (const char* command = machineControlName(address)) {
            text = tr(command);
            return;
        }
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(address));
    text = number;
}

void PUniRemoteControlEntry::getFlagsText(CmStr& text) const
{
    remoteFlagLetters(flags, kShownFlags, kShownFlagNames, text);
}

PUniRemoteControlMap::PUniRemoteControlMap(const char* name)
    : name_(name ? name : tr("Untitled"))
{
    controls_.setOwnershipMode(CmContainer::kModeOwned);
}

// The parameter mark is copied by hand because the list's copy does not pass through addControl.
PUniRemoteControlMap::PUniRemoteControlMap(const PUniRemoteControlMap& other)
    : FShared(other), name_(other.name_), controls_(other.controls_), parameterControls_(other.parameterControls_)
{
}

PUniRemoteControlMap::~PUniRemoteControlMap()
{
    // The banks made on the map forget it.
    changed(UValue::kHintDestroyed);
}

bool PUniRemoteControlMap::addControl(PUniRemoteControlEntry* control)
{
    if (!control)
        return false;
    // Noted on the way in, so hasParameterControls can answer without searching the list.
    if (control->status == PUniRemoteControlEntry::kKindRpn || control->status == PUniRemoteControlEntry::kKindNrpn)
        parameterControls_ = 1;
    return controls_.add(control);
}

void PUniRemoteControlMap::removeControlAt(int32_t index)
{
    CmObject* control = controls_.at(index);
    if (!control)
        return;
    // The banks take the control's row out while its index still finds it.
    control->changed(UValue::kHintDestroyed);
    controls_.removeAt(index);
}

PUniRemoteControlEntry* PUniRemoteControlMap::getControl(int32_t index) const
{
    // The cast holds because addControl, which takes this type alone, is the one place that puts
    // controls into the list.
    return static_cast<PUniRemoteControlEntry*>(controls_.at(index));
}

int32_t PUniRemoteControlMap::findControlByName(const char* name) const
{
    const CmStr wanted(name ? name : "");
    for (int32_t i = 0; i < getControlCount(); ++i)
        if (getControl(i)->name.compare(wanted) == 0)
            return i;
    return -1;
}

PUniRemoteControlEntry* PUniRemoteControlMap::findControl(uint8_t status, uint8_t channel, int32_t data1,
                                                          int32_t data2, int32_t* index) const
{
    for (int32_t i = 0; i < getControlCount(); ++i) {
        PUniRemoteControlEntry* control = getControl(i);
        bool fits;
        switch (control->status) {
        case PUniRemoteControlEntry::kKindPairedController:
            // The controller number arrives as the value: controller 3 with value 20 fits the
            // control whose address is 20. First data bytes of 16 and up do not fit.
            fits = status == 0xB0 && control->channel == channel && data1 < 16 && control->address == data2;
            break;
        case PUniRemoteControlEntry::kKindButtonPair:
            // The address packs the controller into its high byte and the value without bit 0 into
            // its low byte. Controller 15 with value 0x40 or 0x41 gives 3904 both times, so press
            // and release find the same control.
            fits = status == 0xB0 && control->channel == channel &&
                   control->address == ((data1 << 8) | (data2 & 0x7E));
            break;
        default:
            // The second data byte plays no part here. An RPN or NRPN control fits when the caller
            // passes its kind, 1 or 2, as the status.
            fits = control->status == status && control->channel == channel && control->address == data1;
            break;
        }
        if (fits) {
            if (index)
                *index = i;
            return control;
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

bool PUniRemoteControlMap::write(FArchive& archive)
{
    if (!archive.writeString(name_) || !archive.getStream()->writeInt32(getControlCount()))
        return false;
    for (int32_t i = 0; i < getControlCount(); ++i)
        if (!getControl(i)->write(archive))
            return false;
    return true;
}

bool PUniRemoteControlMap::read(FArchive& archive)
{
    int32_t count = 0;
    if (!archive.readString(name_) || !archive.getStream()->readInt32(count) || count < 0)
        return false;
    // Controls are appended to those the map already holds, and the ones read before a failure
    // stay in it. The caller should therefore start from a fresh map and drop it on false, as
    // readArchiveForm does.
    for (int32_t i = 0; i < count; ++i) {
        auto* control = new PUniRemoteControlEntry;
        if (!control->read(archive)) {
            delete control;
            return false;
        }
        if (!addControl(control))
            delete control;
    }
    return true;
}

PUniStandardMIDIControlMap::PUniStandardMIDIControlMap() : PUniRemoteControlMap("Standard MIDI")
{
    static const struct {
        const char* format;
        uint16_t controller;
    } rows[] = {{"Fader %d", 7}, {"Pan %d", 10}, {"Mute %d", 64}, {"Send-1 %d", 12}, {"Send-2 %d", 13}};
    // A control's index is its row times 16 plus its channel: "Pan 3" is row 1, channel 2, so
    // index 18. Names count channels from 1, the stored channel from 0. Reordering the rows would
    // move the indices that banks refer to.
    for (const auto& row : rows)
        for (int channel = 0; channel < 16; ++channel) {
            char name[32];
            std::snprintf(name, sizeof name, row.format, channel + 1);
            addControl(new PUniRemoteControlEntry(name, 176, uint8_t(channel), row.controller, 127,
                                                  PUniRemoteControlEntry::kReceive));
        }
}

void registerRemoteControlMapClasses()
{
    registerClass<PUniRemoteControlEntry>(CmObject::classRecord(), &createDefaultInstance<PUniRemoteControlEntry>);
    const FClass& map =
        registerClass<PUniRemoteControlMap>(FShared::classRecord(), &createDefaultInstance<PUniRemoteControlMap>);
    // Needs the record of its base class, so the base is registered first.
    registerClass<PUniStandardMIDIControlMap>(&map, &createDefaultInstance<PUniStandardMIDIControlMap>);
}

} // namespace lumetra
