// The browser table's cells: which value a row shows in a column, its text (or waveform),
// the inline editor a click opens with a value of the right range, the one undoable
// command an edited value becomes, and the order of rows sorted by a column.
#include "project/browser/PArrInformer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/images/AudioImage.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/MFadeCommands.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/TTimeControl.h"
#include "editors/mastertrack/PMasterTrackEditController.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "platform/dialogs/TextPrompt.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MSmfEvent.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScTextAttrib.h"
#include "devices/core/PMidiEvent.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"
#include "mixer/ui/PDbValue.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MMarkerEvent.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "devices/core/PDeviceNode.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "model/commands/MTempoCommand.h"
#include "project/browser/LeEventFilter.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/values/TTempoValue.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace lumetra {

namespace {

// One year either side: the range of a typed time.
constexpr double kYear = 365.0 * 24.0 * 3600.0;
// Drawing and editing share this inset. drawCell starts text 3 to the right of the cell's left
// edge outside column 0, and the inline editors move their frame by the same amount, so the text
// does not jump when an editor opens over it.
constexpr int32_t kTextInset = 3;
UTranslatedString kSysexTitle{"Edit Sysex"};
UTranslatedString kMetaTitle{"Edit SMF"};
// Left-aligned and vertically centred.
constexpr int32_t kLeftAligned = 1;
// Named colours and the brush of the scheme.
constexpr int32_t kLockedColor = 9;
constexpr int32_t kOutsideColor = 7;
constexpr int32_t kWaveColor = 9;
constexpr int32_t kImageBrush = 18;

// What the editors' values held when they opened: only one inline editor exists at a time.
struct EditStartTime {
    // The start value as it was handed to beginTimeEdit, in seconds. readEditedTime compares the
    // edited time with it and reports an unchanged value, so confirming an untouched editor moves
    // nothing.
    double seconds = 0.0;
    bool musical = false;
};
EditStartTime gEditStartTime;
// The counterpart for duration editors, in the number that MRelativeTimeValue takes and returns,
// not in seconds. It is kept apart from the start time because readEditedTime picks one of the two
// by the class of the edited value.
double gEditStartDuration = 0.0;

// Sorting asks for the links and events of many rows, so the exact-class test comes first
// (a cast across libraries compares type names).
PArrBrowseLink* linkOf(const GTreeEntry* entry)
{
    // Null for a null entry and for an entry whose data object is not a link, so callers can pass
    // on whatever the tree gives them and test the result once.
    CmObject* data = entry ? entry->getDataObject() : nullptr;
    if (data && data->getClassInfo() == PArrBrowseLink::classRecord())
        return static_cast<PArrBrowseLink*>(data);
    return dynamic_cast<PArrBrowseLink*>(data);
}

MEvent* asEvent(CmObject* object)
{
    if (!object)
        return nullptr;
    // The class records are compared by address up the chain of bases, so an object of a derived
    // event class is found without a type-name comparison. The dynamic_cast below is the fallback
    // when the chain does not hold this exact record.
    const FClass* event = MEvent::classRecord();
    for (const FClass* c = object->getClassInfo(); c; c = c->getBase())
        if (c == event)
            return static_cast<MEvent*>(object);
    return dynamic_cast<MEvent*>(object);
}

PArrBrowseLink* parentLinkOf(const GTreeEntry* entry) { return entry ? linkOf(entry->getParent()) : nullptr; }

MEvent* eventOf(const PArrBrowseLink* link) { return link ? asEvent(link->getObject()) : nullptr; }

MEditContext* parentContextOf(const GTreeEntry* entry)
{
    // An event's times are relative to what holds it, so the context comes from the parent row's
    // link and not from the entry's own. A top-level entry has no parent link and yields null,
    // which the callers treat as having no times to show or edit.
    PArrBrowseLink* parent = parentLinkOf(entry);
    return parent ? parent->getContext() : nullptr;
}

bool has(uint32_t kind, uint32_t flag) { return (kind & flag) != 0; }

void printInto(CmStr& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void printInto(CmStr& text, const char* format, ...)
{
    // Text longer than 63 characters is cut off here, since vsnprintf never writes past the buffer
    // and keeps the last place for the terminating zero. That suits numbers and times. Names and
    // comments are assigned to their CmStr directly and do not pass through this buffer.
    char buffer[64];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    text = buffer;
}

// The lock flag that guards a cell kind; 0 for a kind that no flag locks.
uint16_t lockFlagOf(int32_t kind)
{
    // Cells that shift an event in time answer to the position lock, cells that change its extent
    // to the size lock, and the rest of the lockable ones to a common third flag. An event can
    // thus be locked in place while its length stays editable.
    switch (kind) {
    case PArrInformer::CellTempoPosition:
    case PArrInformer::CellStart:
    case PArrInformer::CellOffset:
    case PArrInformer::CellSnapPosition:
        return MEvent::kPositionLocked;
    case PArrInformer::CellEnd:
    case PArrInformer::CellLength:
        return MEvent::kSizeLocked;
    // Signature cells carry no lock flag. The one restriction on them, that a signature at
    // position 0 stays where it is, is tested separately in isCellLocked and onCellClick.
    case PArrInformer::CellSignature:
    case PArrInformer::CellSignatureBar:
        return 0;
    default:
        // These numbers are compared with values of the cell kind enumeration. Renumbering or
        // inserting a kind there silently changes which cells lock, so both places have to be
        // changed together.
        return (kind >= 2 && kind <= 4) || (kind >= 10 && kind <= 17) || kind == 19 || kind == 20 ||
                       (kind >= 22 && kind <= 24)
                   ? MEvent::kOtherLocked
                   : 0;
    }
}

bool isLockedFor(const MEvent* event, int32_t kind)
{
    // A kind without a flag gives 0 and counts as unlocked, as does a null event. This looks at
    // the event's own flags; a lock on the part around it is the business of isContainerLocked,
    // and callers need both answers.
    const uint16_t flag = lockFlagOf(kind);
    return event && flag && event->hasFlag(flag);
}

// The part that holds the entry's event is locked: nothing in it can change.
bool isContainerLocked(const GTreeEntry* entry)
{
    MEditContext* context = parentContextOf(entry);
    MEvent* holder = context ? context->getEvent() : nullptr;
    // The project itself holds the tracks and is no container that a user locks.
    return holder && holder != static_cast<MEvent*>(context->getRoot()) && holder->isLocked();
}

// A link of kind MIDI event shows an MMidiEvent or a class derived from it.
MMidiEvent* midiOf(const PArrBrowseLink* link)
{
    if (!link)
        return nullptr;
    // The link's kind already vouches for the class, so a static_cast is enough and spares sorting
    // a slow cast. The kind flag must therefore never be set on a link whose object is not an
    // MMidiEvent. Links of other kinds take the checked cast and usually come back null.
    if (link->is(PArrBrowseLink::kMidiEvent))
        return static_cast<MMidiEvent*>(eventOf(link));
    return dynamic_cast<MMidiEvent*>(eventOf(link));
}

// The status is compared whole, so it has to come without channel bits; the channel is read
// separately through getChannel. With a null event these three tests are false, which lets callers
// pass the result of midiOf directly.
bool isSysex(const MMidiEvent* midi) { return midi && midi->getStatus() == 0xF0; }

bool isProgramChange(const MMidiEvent* midi) { return midi && midi->getStatus() == 0xC0; }
bool isPitchBend(const MMidiEvent* midi) { return midi && midi->getStatus() == 0xE0; }

// The bar (from 0) that holds a position in ticks.
int32_t barOf(TSignatureMap* map, double ticks)
{
    TBarPosition position;
    // The position is cut to whole ticks before the lookup. Without a map, or when the map cannot
    // place the position, the answer is bar 0. Callers add 1 for display, so bar 0 appears as 1 in
    // the table.
    if (!map || !map->getBarPosition(int32_t(ticks), position))
        return 0;
    return position.bar;
}

MTempoEvent* tempoOf(const PArrBrowseLink* link) { return dynamic_cast<MTempoEvent*>(eventOf(link)); }
MTimeSignatureEvent* signatureOf(const PArrBrowseLink* link)
{
    return dynamic_cast<MTimeSignatureEvent*>(eventOf(link));
}

// 60 / seconds per beat, in single precision, as the tempo track stores it.
float tempoOf(const MTempoEvent* event) { return MTempoEvent::bpmToSecondsPerBeat(event->getSecondsPerBeat()); }

void performCommand(MCommand* command, const char* description, MRoot* root)
{
    // Takes over the caller's reference: the command is performed under its translated description
    // and then released. Callers therefore pass a fresh command and must not touch it afterwards.
    command->perform(UTranslator::instance().translate(description), root);
    command->release();
}

const char* nameOf(const PAudioClip* clip)
{
    // Never null, so the result can go straight into strcmp. A missing clip and a clip without a
    // name both read as the empty text.
    const char* name = clip ? clip->getName().text() : nullptr;
    return name ? name : "";
}

// The bytes as hex pairs, typed back by the user; false when cancelled or not hex.
bool askBytes(const char* title, std::vector<uint8_t>& bytes)
{
    dialogs::TextPromptRequest request;
    request.title = title;
    request.label = UTranslator::instance().translate("Bytes (hex)");
    // The prompt opens with the present bytes in the form the parser below accepts: F0, 7E and 01
    // appear as "F0 7E 01". The buffer holds exactly the longest piece, a space, two digits and
    // the terminating zero.
    for (size_t i = 0; i < bytes.size(); ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", unsigned(bytes[i]));
        request.defaultText += pair;
    }
    const dialogs::TextPromptAnswer answer = dialogs::textPromptBackend().run(request);
    if (!answer.confirmed)
        return false;
    // The input is parsed into a separate vector, so the caller's bytes stay as they were if the
    // text is rejected halfway through.
    std::vector<uint8_t> typed;
    const std::string& text = answer.text;
    for (size_t i = 0; i < text.size();) {
        // Spaces and commas may stand between pairs but not inside one. "F07E,01" gives F0, 7E and
        // 01, while "F 0" is refused, because the digit after F has to follow at once. Both forms
        // of text the table shows, with spaces or with commas, can be typed back.
        if (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',') {
            ++i;
            continue;
        }
        // A single digit left at the end is refused as well, not read as a byte of its own. The
        // test for two hex digits also guarantees that stoi below has something to convert and
        // cannot throw.
        if (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        typed.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    // A confirmed but empty text gets here with no bytes and returns true, so callers have to
    // check for an empty or too short result themselves.
    bytes = std::move(typed);
    return true;
}

const char* textOf(CmObject* value)
{
    auto* text = dynamic_cast<UStringValue*>(value);
    return text ? text->getText().text() : nullptr;
}

bool integerOf(CmObject* value, int32_t& out)
{
    // Text, fractional and time values are turned away even where they derive from UValue, because
    // their plain integer would not be the number the user typed. The output is left untouched
    // when the answer is false.
    auto* number = dynamic_cast<UValue*>(value);
    if (!number || dynamic_cast<UStringValue*>(value) || dynamic_cast<UFloatValue*>(value) ||
        dynamic_cast<TTimeValue*>(value) || dynamic_cast<MRelativeTimeValue*>(value))
        return false;
    out = number->getValue();
    return true;
}

// The node's events in order.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    // The events are copied into a list and the accessor is released before anything is done with
    // them, so callers can run commands on the node without an open accessor. A null node gives an
    // empty list.
    std::vector<MEvent*> events;
    MAccessor* accessor = node ? node->createAccessor(MDataNode::kRead) : nullptr;
    if (!accessor)
        return events;
    while (MEvent* event = accessor->next())
        events.push_back(event);
    accessor->release();
    return events;
}

// The value object of the parameter an automation lane writes, for a point of the lane.
UValue* parameterValueOf(GTreeEntry* entry)
{
    // An automation point does not know its parameter. The way leads from the point's parent row
    // to the lane, from the lane to its device, and there to the value object with the lane's tag.
    // Null at any step makes the callers fall back to the plain normalized number.
    PArrBrowseLink* parent = parentLinkOf(entry);
    auto* lane = parent && parent->is(PArrBrowseLink::kAutomationTrack)
                     ? dynamic_cast<MAutomationTrackEvent*>(eventOf(parent))
                     : nullptr;
    PDeviceNode* device = lane ? lane->getDevice() : nullptr;
    return device ? device->queryParameterKind5(lane->getTag()) : nullptr;
}

// Defined beside the operations that use them.
TTimeDomain displayDomain(const PArrInformer& informer, bool musical);
void commentText(MEvent* event, CmStr& text);
bool isCellLocked(GTreeEntry* entry, int32_t kind);
bool drawImageCell(PArrInformer& informer, GTreeEntry* entry, int32_t kind, UDrawDevice* device, const URect& cell);
void startTextEdit(UView* view, const URect& rect, UValue* value, int32_t style);
// Null until a setter call supplies an editor. While it is null, editComment asks for the bytes in
// a text prompt instead.
PArrInformer::SysexEditor gSysexEditor = nullptr;

bool editComment(PArrInformer& informer, GTreeEntry* entry, MEvent* event, const URect& rect, UView* viewer);
void applyLength(MEvent* event, MEditContext* context, bool fromEnd, double edited);
void applyOffset(PArrInformer& informer, MEvent* event, MEditContext* context, double edited);
void applyComment(PArrInformer& informer, MEvent* event, MDataNode* node, CmObject* value);
void moveSignature(PArrInformer& informer, MTimeSignatureEvent* signature, int32_t bar);
void keepFilterInStep(PArrInformer& informer, int32_t kind, int32_t number);
bool openEditorFor(PArrInformer& informer, GTreeEntry* entry);

} // namespace

// --- Cell kinds -------------------------------------------------------------------------------

int32_t PArrInformer::getCellKind(GTreeEntry* entry, int32_t column)
{
    // This mapping is what ties the class together: text, drawing, clicks, applied edits and
    // sorting all ask it for the kind and then switch on the result. A column moved here moves for
    // all of them at once.
    PArrBrowseLink* link = linkOf(entry);
    if (!link)
        return CellNone;
    // The optional arrow column takes index 0 and pushes the others up by one. It is subtracted
    // here, so the tables below can count from 0 whether or not the arrow is shown: with the
    // arrow, column 3 is read as column 2.
    if (hasArrowColumn()) {
        if (column == 0)
            return CellListArrow;
        --column;
    }
    if (column < 0)
        return CellNone;
    // A kind is a set of flags and the tests below run in order, so the first match decides. A
    // MIDI note, for instance, carries the MIDI event flag and the note flag, and the second
    // merely refines its columns.
    const uint32_t kind = link->getKind();
    auto underAudioEvent = [entry] {
        PArrBrowseLink* parent = parentLinkOf(entry);
        return parent && has(parent->getKind(), PArrBrowseLink::kAudioEvent);
    };
    // Columns beyond the end of a row's list are empty cells. A kind with fewer columns than the
    // table needs no padding at its end, just CellNone for gaps in between.
    auto pick = [column](std::initializer_list<int32_t> row) {
        return column < int32_t(row.size()) ? row.begin()[column] : CellNone;
    };
    if (has(kind, PArrBrowseLink::kTrack))
        return column == 0 ? CellName : CellNone;
    if (has(kind, PArrBrowseLink::kTempoEvent))
        return pick({CellTempoPosition, CellTempo, CellTempoType});
    if (has(kind, PArrBrowseLink::kSignatureEvent))
        return pick({CellSignatureBar, CellSignature});
    if (has(kind, PArrBrowseLink::kMarker)) {
        auto* marker = dynamic_cast<MMarkerEvent*>(eventOf(link));
        const bool position = marker && marker->isPointEvent();
        // A point marker has neither end nor length, so both cells stay empty and offer nothing to
        // edit.
        if (column == 2 || column == 3)
            return position ? CellNone : (column == 2 ? CellEnd : CellLength);
        // IDs belong to markers outside audio events, and a negative ID counts as none. These
        // cells stay blank and cannot be clicked into an editor.
        if (column == 4)
            return underAudioEvent() || !marker || marker->getID() < 0 ? CellNone : CellMarkerId;
        return pick({CellName, CellStart});
    }
    if (has(kind, PArrBrowseLink::kMidiEvent)) {
        // Below an audio event the MIDI rows use a shorter layout of four columns. Its last one
        // shows what is column 4 elsewhere, the pitch, controller number or first data byte, so
        // column 3 is renumbered and the length is skipped.
        if (underAudioEvent()) {
            if (column > 3)
                return CellNone;
            if (column == 3)
                column = 4;
        }
        const bool note = has(kind, PArrBrowseLink::kMidiNote);
        auto sysex = [link] { return isSysex(midiOf(link)); };
        switch (column) {
        case 0: return CellName;
        case 1: return CellStart;
        case 2: return note ? CellEnd : CellNone;
        case 3: return note ? CellLength : CellNone;
        // The same column holds the first data byte in three guises: a note name for notes and
        // poly pressure, a controller name for controllers, a bare number for the rest. A
        // system-exclusive event has no such byte and shows its content in the comment column.
        case 4:
            if (note || has(kind, PArrBrowseLink::kPolyPressure))
                return CellPitch;
            if (has(kind, PArrBrowseLink::kMidiController))
                return CellControllerNumber;
            return sysex() ? CellNone : CellData1;
        case 5: return sysex() ? CellNone : CellData2;
        case 6: return sysex() ? CellNone : CellChannel;
        case 7: return CellComment;
        default: return CellNone;
        }
    }
    if (has(kind, PArrBrowseLink::kSmfEvent) || has(kind, PArrBrowseLink::kScoreEvent)) {
        if (column == 4)
            return has(kind, PArrBrowseLink::kSmfEvent) ? CellData1 : CellNone;
        if (column == 7)
            return CellComment;
        return pick({CellName, CellStart});
    }
    if (has(kind, PArrBrowseLink::kParamEvent))
        return pick({CellStart, CellParamValue});
    // Twelve columns in the order of the audio track's header. The row for audio parts below uses
    // the same positions with gaps, so start, end, length, offset and mute line up when events and
    // parts stand under one track.
    if (has(kind, PArrBrowseLink::kAudioEvent))
        return pick({CellAudioEventName, CellFileName, CellStart, CellEnd, CellSnapPosition, CellLength, CellOffset,
                     CellVolume, CellFadeIn, CellFadeOut, CellMute, CellAudioImage});
    if (has(kind, PArrBrowseLink::kAudioPart))
        return pick({CellName, CellNone, CellStart, CellEnd, CellNone, CellLength, CellOffset, CellNone, CellNone,
                     CellNone, CellMute});
    // A hit point without a length has no end to show, so column 2 is empty for it. With a length
    // it reads like a small region.
    if (has(kind, PArrBrowseLink::kHitPoint)) {
        if (MEvent* event = eventOf(link); column == 2 && event && event->getLength() == 0.0)
            return CellNone;
        return pick({CellName, CellStart, CellEnd});
    }
    // A region below an audio event shows its piece of the clip's waveform in column 3. Elsewhere
    // there is no event to take the clip from, and the column gives the length instead.
    if (has(kind, PArrBrowseLink::kRegion)) {
        if (column == 3)
            return underAudioEvent() ? CellRegionImage : CellLength;
        return pick({CellName, CellStart, CellEnd});
    }
    return pick({CellName, CellStart, CellEnd, CellLength, CellOffset, CellMute});
}

// --- Time texts -------------------------------------------------------------------------------

namespace {

TTimeDomain displayDomain(const PArrInformer& informer, bool musical)
{
    // The user's display format, if there is one, wins over the musical argument, which matters
    // just when no format is set. Without format and project the result is the default domain.
    MRoot* root = informer.getRoot();
    TTimeDomain maps = root && musical ? TTimeDomain(root->getTempoMap(), root->getSignatureMap()) : TTimeDomain();
    TTimeDomainValue* format = informer.getDisplayFormatValue();
    if (!format)
        return maps;
    // A musical format is rebuilt on this project's tempo and signature maps, because bars and
    // beats mean nothing without the maps of the project being shown. Other formats are used as
    // they are.
    TTimeDomain shown = format->getDomain();
    if (shown.isMusical() && root)
        shown = TTimeDomain(root->getTempoMap(), root->getSignatureMap());
    return shown;
}

} // namespace

void PArrInformer::setSysexEditor(SysexEditor editor) { gSysexEditor = editor; }

PArrInformer::SysexEditor PArrInformer::getSysexEditor() { return gSysexEditor; }

void PArrInformer::formatTime(double seconds, bool musical, CmStr& text)
{
    // The inner time holds the seconds, and the outer one converts them into the display domain
    // before printing. All times in the table thus come in as global seconds, whatever unit the
    // user reads.
    const TTime time(displayDomain(*this, musical), TTime(gSecondsDomain, seconds));
    CmStr printed;
    time.getText(printed);
    printInto(text, "%s", printed.text() ? printed.text() : "");
}

void PArrInformer::formatDuration(double duration, int32_t relation, CmStr& text, GTreeEntry* entry)
{
    text = "";
    MEvent* event = eventOf(linkOf(entry));
    MEditContext* context = parentContextOf(entry);
    if (!event || !context)
        return;
    // The event and its context go along because the length of a duration can depend on where it
    // lies: one bar lasts longer after a slower tempo. The relation number tells the value which
    // stretch is meant, and it has to be the same here and in beginDurationEdit.
    MRelativeTimeValue value(event, context, relation, false);
    value.setTimeValue(duration);
    if (getDisplayFormatValue())
        value.setDomain(displayDomain(*this, true));
    value.getString(text);
}

// --- Drawing ----------------------------------------------------------------------------------

bool PArrInformer::getCellText(GTreeEntry* entry, int32_t column, CmStr& text)
{
    text = "";
    PArrBrowseLink* link = linkOf(entry);
    MEvent* event = eventOf(link);
    if (!link || !event)
        return false;
    // The context is that of the parent and may be null. Cells that need a global time then stay
    // empty, while cells that read the event alone still get their text.
    MEditContext* context = parentContextOf(entry);
    const int32_t kind = getCellKind(entry, column);
    switch (kind) {
    case CellTempoPosition:
        if (MTempoEvent* tempo = tempoOf(link))
            formatTime(tempo->getTime(), true, text);
        break;
    // The event stores seconds per beat, the table shows beats per minute: 0.5 is printed as
    // 120.00. Two decimals match the precision of the editor that onCellClick opens.
    case CellTempo:
        if (MTempoEvent* tempo = tempoOf(link))
            printInto(text, "%.2lf", double(tempoOf(tempo)));
        break;
    case CellTempoType:
        if (MTempoEvent* tempo = tempoOf(link))
            text = UTranslator::instance().translate(tempo->getType() == MTempoEvent::kRamp ? "Ramp" : "Jump");
        break;
    case CellMarkerId:
        // IDs 1 and 2 are shown by name, and higher ones as numbers. The editor nevertheless opens
        // with the number, so a marker shown as Left is edited as 1.
        if (auto* marker = dynamic_cast<MMarkerEvent*>(event)) {
            if (marker->getID() == 1)
                text = "Left";
            else if (marker->getID() == 2)
                text = "Right";
            else
                printInto(text, "%d", marker->getID());
        }
        break;
    case CellStart:
        if (context)
            formatTime(context->eventStartToGlobal(event), false, text);
        break;
    case CellEnd:
        if (context)
            formatTime(context->eventEndToGlobal(event), false, text);
        break;
    // The relation is 0 for the length and the fade-in, 1 for the fade-out and 2 for the offset.
    // onCellClick passes the same numbers to its editors; if the two differed, the editor would
    // open with another value than the cell shows.
    case CellLength:
        formatDuration(event->getLength(), 0, text, entry);
        break;
    case CellOffset:
        formatDuration(event->getOffset(), 2, text, entry);
        break;
    case CellMute:
        text = event->isMuted() ? UTranslator::instance().translate("Muted") : "-";
        break;
    case CellPitch:
        if (MMidiEvent* midi = midiOf(link))
            PMidiNoteValue::textFor(midi->getData1(), text);
        break;
    case CellControllerNumber:
        if (MMidiEvent* midi = midiOf(link))
            PControllerValue::textFor(midi->getData1(), text);
        break;
    // One column, four readings: the type of an SMF event, the whole value of a pitch bend, the
    // program number counted from 1, or the plain data byte. Stored program 0 is shown as 1 and
    // 127 as 128. setCellValue undoes the same shift.
    case CellData1:
        if (auto* meta = dynamic_cast<MSmfEvent*>(event))
            printInto(text, "%d", int32_t(meta->getType()));
        else if (MMidiEvent* midi = midiOf(link))
            printInto(text, "%d",
                      isPitchBend(midi) ? midi->getValue() : int32_t(midi->getData1()) + (isProgramChange(midi) ? 1 : 0));
        break;
    // A pitch bend spreads one value over both data bytes and shows it whole in the column before,
    // so this cell is left empty for it.
    case CellData2:
        if (MMidiEvent* midi = midiOf(link); midi && !isPitchBend(midi))
            printInto(text, "%d", int32_t(midi->getData2()));
        break;
    // Channels are stored from 0 and shown from 1, so 0 to 15 appear as 1 to 16.
    case CellChannel:
        if (MMidiEvent* midi = midiOf(link))
            printInto(text, "%d", int32_t(midi->getChannel()) + 1);
        break;
    case CellComment:
        commentText(event, text);
        break;
    case CellParamValue:
        // The parameter's own value object turns the normalized number into the text the device
        // would show. A lane without such an object shows the number itself, with three decimals.
        if (auto* param = dynamic_cast<MParamEvent*>(event)) {
            if (UValue* shown = parameterValueOf(entry))
                shown->getStringForNormalized(param->getValue(), text);
            else
                printInto(text, "%.3lf", double(param->getValue()));
        }
        break;
    case CellFileName:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && audio->getClip())
            text = audio->getClip()->getName();
        break;
    // An event without a description shows the name of its clip. setCellValue keeps to this rule
    // from the other side: typing the clip's name removes the description instead of storing a
    // copy of it.
    case CellAudioEventName:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event)) {
            if (const char* description = audio->getDescription())
                text = description;
            else if (audio->getClip())
                text = audio->getClip()->getName();
        }
        break;
    case CellSnapPosition:
        if (context)
            formatTime(context->eventPositionToGlobal(event, event->getSnapPoint()), false, text);
        break;
    case CellVolume:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event)) {
            // The stored volume is a gain factor, and the value object converts it to decibels.
            // Its range of -60 to 6 is the same as that of the editor, so shown and typed values
            // have the same limits.
            PDbValue db(-60.0f, 6.0f);
            db.setGain(audio->getVolume());
            CmStr number;
            db.getString(number);
            text = number;
            text.append(" dB");
        }
        break;
    case CellFadeIn:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event))
            formatDuration(audio->getFadeInLength(), 0, text, entry);
        break;
    case CellFadeOut:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event))
            formatDuration(audio->getFadeOutLength(), 1, text, entry);
        break;
    case CellSignatureBar:
        // Bars are counted from 0 inside and from 1 in the table, so a signature in bar 0 is shown
        // as 1.
        if (MTimeSignatureEvent* signature = signatureOf(link); signature && getRoot())
            printInto(text, "%d", barOf(getRoot()->getSignatureMap(), signature->getPosition()) + 1);
        break;
    case CellSignature:
        if (MTimeSignatureEvent* signature = signatureOf(link))
            printInto(text, "%d/%d", int32_t(signature->getNumerator()), int32_t(signature->getDenominator()));
        break;
    default:
        break;
    }
    // False means there is nothing to draw. Kinds without a case above, such as the name and the
    // waveform, also end up here with an empty text, and drawCell then leaves the cell to others
    // or has handled it before.
    return !text.isEmpty();
}

namespace {

// The text record of a score event of the text kind; none for anything else.
ScTextAttrib* scoreTextOf(MEvent* event)
{
    // Both the display and the editing of comments go through this check, so a score event of
    // another kind has no comment to show and none that an edit could replace.
    auto* score = dynamic_cast<MScoreEvent*>(event);
    if (!score || score->getKind() != MScoreEvent::kText)
        return nullptr;
    return dynamic_cast<ScTextAttrib*>(getScoreAttributes(score, ScTextAttrib::kKind));
}

void commentText(MEvent* event, CmStr& text)
{
    text = "";
    if (ScTextAttrib* score = scoreTextOf(event)) {
        text = score->style.text;
        return;
    }
    if (auto* sysex = dynamic_cast<MMidiSysex*>(event)) {
        // At most the first ten bytes are shown. The leading F0 is written as fixed text and the
        // loop starts at index 1, so bytes F0 7E 01 F7 read "F0,7E,01,F7". An event without a
        // chunk shows just "F0".
        PSysexChunk* chunk = sysex->getChunk();
        const int32_t count = chunk ? std::min<int32_t>(chunk->getLength(), 10) : 0;
        text = "F0";
        for (int32_t i = 1; i < count; ++i) {
            char byte[8];
            std::snprintf(byte, sizeof byte, ",%02X", unsigned(chunk->getByte(i)));
            text.append(byte);
        }
        return;
    }
    auto* meta = dynamic_cast<MSmfEvent*>(event);
    if (!meta)
        return;
    // The kind of data decides the form: text as it stands, raw bytes as hex, and numbers as
    // decimals put together from their bytes.
    const uint8_t* bytes = meta->getData();
    const int32_t size = meta->getDataLength();
    switch (meta->getDataKind()) {
    case MSmfEvent::kText:
        // The data is a counted block without a promised terminating zero, so it is copied by
        // length first. A zero byte inside the block ends the shown text early.
        if (bytes && size > 0)
            text = std::string(reinterpret_cast<const char*>(bytes), size_t(size)).c_str();
        break;
    case MSmfEvent::kRawBytes:
        // As with system-exclusive data the cell stops after ten bytes. The full block appears in
        // the prompt that editComment opens.
        for (int32_t i = 0; i < std::min(size, 10); ++i) {
            char byte[8];
            std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : ",%02X", unsigned(bytes[i]));
            text.append(byte);
        }
        break;
    default: {
        // Read only the bytes the event holds, whatever width it claims.
        int32_t number = 0;
        // The numbers are stored with the high byte first. Two bytes 01 2C are read as 1 * 256 +
        // 44 = 300.
        if (size == 1)
            number = bytes[0];
        else if (size == 2)
            number = int16_t(uint16_t(bytes[0]) << 8 | bytes[1]);
        else if (size >= 4)
            number = int32_t(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
        else
            break;
        printInto(text, "%d", number);
        break;
    }
    }
}

} // namespace

namespace {

bool isCellLocked(GTreeEntry* entry, int32_t kind)
{
    MEvent* event = eventOf(linkOf(entry));
    if (!event)
        return false;
    // This decides the colour of the text. A cell is drawn as locked when the part around it is
    // locked, when the event's own flag covers the kind, or, below, when it holds the bar of the
    // signature at position 0, which cannot be moved.
    if (isContainerLocked(entry) || isLockedFor(event, kind))
        return true;
    auto* signature = dynamic_cast<MTimeSignatureEvent*>(event);
    return kind == PArrInformer::CellSignatureBar && signature && signature->getPosition() == 0;
}

} // namespace

bool PArrInformer::drawCell(GTreeEntry* entry, UDrawDevice* device, const URect& cell, int32_t column, int32_t row)
{
    if (!device || !linkOf(entry))
        return false;
    const int32_t kind = getCellKind(entry, column);
    if (kind == CellListArrow) {
        // The arrow marks just the current row. The result is false even when it has been drawn,
        // the same answer an empty cell gives.
        if (row != getCurrentRow())
            return false;
        UIDescription* skin = UIWizard::exists() ? UIWizard::instance().getDescription() : nullptr;
        if (UBitmap* arrow = skin ? skin->findBitmap("bmListArrow") : nullptr) {
            // Half of the spare height goes above the arrow: in a cell 18 high, a bitmap 10 high
            // starts 4 below the top.
            const int32_t top = cell.top + (cell.getHeight() - arrow->getHeight()) / 2;
            device->drawBitmapAt(arrow, UPoint(cell.left - 2, top), 3);
        }
        return false;
    }
    // Image cells have no text, so they have to branch off before getCellText, whose false answer
    // would end the drawing.
    if (kind == CellRegionImage || kind == CellAudioImage)
        return drawImageCell(*this, entry, kind, device, cell);
    CmStr text;
    if (!getCellText(entry, column, text))
        return false;
    // A copy of the font is coloured, so the lock colour of one cell does not carry over to the
    // next. Without a scheme the text keeps its normal colour.
    UFont font = getFont();
    if (isCellLocked(entry, kind))
        if (UScheme* scheme = UScheme::getCurrentScheme())
            font.setColor(scheme->getColor(kLockedColor));
    device->setFont(font);
    device->drawTextInRect(text.text(), cell, kLeftAligned, column == 0 ? 0 : kTextInset);
    return true;
}

namespace {

bool drawImageCell(PArrInformer& informer, GTreeEntry* entry, int32_t kind, UDrawDevice* device, const URect& cell)
{
    PArrBrowseLink* link = linkOf(entry);
    MEvent* event = eventOf(link);
    // A region's start and length are passed on as clip frames without conversion. Its clip comes
    // from the audio event in the parent row, so a region below anything else draws nothing.
    if (kind == PArrInformer::CellRegionImage) {
        auto* region = dynamic_cast<MRegionMarker*>(event);
        auto* audio = dynamic_cast<MAudioEvent*>(eventOf(parentLinkOf(entry)));
        if (!region || !audio || !audio->getClip())
            return false;
        return informer.drawClipImage(audio->getClip(), int64_t(region->getStart()), int64_t(region->getLength()),
                                      device, cell);
    }
    auto* audio = dynamic_cast<MAudioEvent*>(event);
    PAudioClip* clip = audio ? audio->getClip() : nullptr;
    if (!clip)
        return false;
    // Offset and length are in the event's own units; the image counts the clip's frames.
    const double rate = clip->getSampleRate();
    // The value goes from the event's domain to seconds and from there to frames, rounded to the
    // nearest one. An offset of 2 seconds in a clip of 44100 Hz becomes frame 88200.
    auto frames = [&](double value) {
        return int64_t(std::llround(TTime(audio->getDomain(), value).convertInto(gSecondsDomain) * rate));
    };
    return informer.drawClipImage(clip, frames(audio->getOffset()), frames(audio->getLength()), device, cell);
}

} // namespace

// --- Clicks -------------------------------------------------------------------------------------

bool PArrInformer::beginTimeEdit(UView* view, const URect& rect, double seconds, bool musical)
{
    auto* viewer = dynamic_cast<GTreeViewerBase*>(view);
    if (!viewer)
        return false;
    // Recorded before the editor exists, because readEditedTime compares with it once the edit is
    // finished. Opening another time editor overwrites it.
    gEditStartTime = {seconds, musical};
    MRoot* root = getRoot();
    const TTimeDomain domain = musical && root ? TTimeDomain(root->getTempoMap(), root->getSignatureMap()) : TTimeDomain();
    // The value is built in the domain the time belongs to, and the display format is applied
    // afterwards. This way the time is converted with the project's maps first, and the format
    // changes how it is read and typed.
    auto* value = new TTimeValue(domain, true);
    value->setMinValue(-kYear);
    value->setMaxValue(kYear);
    value->setTime(TTime(domain, TTime(gSecondsDomain, seconds)));
    if (getDisplayFormatValue())
        value->setDomain(displayDomain(*this, true));
    URect frame = rect;
    frame.left += kTextInset;
    auto* control = new TTimeControl(frame, 0, value, nullptr, 0);
    // The control was given the value in its constructor and keeps it from here on; this drops the
    // reference that came with new.
    value->release();
    viewer->startEditControl(control, rect, GTreeViewerBase::kEditCell);
    return true;
}

bool PArrInformer::beginDurationEdit(UView* view, GTreeEntry* entry, const URect& rect, double duration,
                                     int32_t relation)
{
    auto* viewer = dynamic_cast<GTreeViewerBase*>(view);
    MEvent* event = eventOf(linkOf(entry));
    MEditContext* context = parentContextOf(entry);
    // The number is the one the value object is opened with and returns unless the user changes
    // it, so readEditedTime can test for an edit by plain comparison.
    gEditStartDuration = duration;
    if (!viewer || !event || !context)
        return false;
    auto* value = new MRelativeTimeValue(event, context, relation, true);
    value->setTimeValue(duration);
    // The display domain is set after the duration, so the user reads and types in the chosen
    // format while getTimeValue still answers in the number that applyLength, applyOffset and the
    // fade commands take.
    if (getDisplayFormatValue())
        value->setDomain(displayDomain(*this, true));
    startTextEdit(viewer, rect, value, 0);
    return true;
}

namespace {

void startTextEdit(UView* view, const URect& rect, UValue* value, int32_t style)
{
    auto* viewer = dynamic_cast<GTreeViewerBase*>(view);
    // The caller's reference to the value is given up on both ways out. Callers can therefore pass
    // a freshly made value in the call itself and must not release it.
    if (!viewer) {
        value->release();
        return;
    }
    URect frame = rect;
    // Lines the editor's text up with the text that drawCell puts at the same distance from the
    // edge. The viewer still gets the full cell as the second rectangle.
    frame.left += kTextInset;
    auto* control = new UTextEdit(frame, uint32_t(style), value, nullptr, 0);
    value->release(); // the text edit holds it
    viewer->startEditControl(control, rect, GTreeViewerBase::kEditCell);
}

} // namespace

bool PArrInformer::readEditedTime(CmObject* value, double& out)
{
    // The class of the value tells which editor it came from. A relative value is a duration in
    // the event's own number and is returned as it is; a time value is turned into global seconds
    // further down.
    if (auto* relative = dynamic_cast<MRelativeTimeValue*>(value)) {
        out = relative->getTimeValue();
        return out != gEditStartDuration;
    }
    auto* time = dynamic_cast<TTimeValue*>(value);
    if (!time)
        return false;
    // A musical time carries the project's maps in its own domain.
    double edited = TTime(gSecondsDomain, time->getTime()).getValue();
    // The editor accepts negative times, but nothing starts before zero, so they are raised to 0
    // ahead of the comparison. Typing -5 for an event at 0 therefore counts as no change, and for
    // an event at 3 it yields 0.
    if (edited < 0.0)
        edited = 0.0;
    // The output is filled in even if the time is unchanged. The return value alone tells whether
    // there is anything to apply.
    out = edited;
    return edited != gEditStartTime.seconds;
}

bool PArrInformer::onCellClick(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t options)
{
    PArrBrowseLink* link = linkOf(entry);
    MEvent* event = eventOf(link);
    // Nothing opens on an event that is still being recorded or that lies in a locked part. These
    // tests stand before the title column, so they hold for editor windows too.
    if (!link || (event && event->isRecording()) || isContainerLocked(entry))
        return false;
    URect rect = cell;
    if (column == getTitleColumn()) {
        // An open request on the title is served before the punch and event checks below, so a
        // window can be opened while recording is punched in. It goes by the link, and the tempo
        // and signature tracks open without an event being asked for here.
        if (options & 1)
            return openEditorFor(*this, entry);
        // Cancels the inset that startTextEdit adds, so the frame of an editor in the title column
        // starts at the cell's own left edge.
        rect.left -= kTextInset;
    }
    // From here on the click would change data, which is refused while the transport is punched
    // in.
    if (gTransport().isPunchedIn() || !event)
        return false;
    const int32_t kind = getCellKind(entry, column);
    MEditContext* context = parentContextOf(entry);
    const bool locked = isLockedFor(event, kind);
    MMidiEvent* midi = midiOf(link);
    // Opens a whole-number editor limited to a range. The limits are the ones the table shows, so
    // program and channel cells pass 1 to 128 and 1 to 16, and setCellValue takes the 1 off again.
    auto number = [&](int32_t min, int32_t max, int32_t shown) {
        auto* value = new UIntValue(min, max);
        value->setValue(shown);
        startTextEdit(viewer, rect, value, 2);
        return true;
    };
    switch (kind) {
    case CellTempoPosition:
        // The tempo event at 0 is the one the project starts with and stays in place. Later ones
        // open with their time in musical form.
        if (MTempoEvent* tempo = tempoOf(link); tempo && tempo->getStart() != 0.0 && !locked)
            return beginTimeEdit(viewer, rect, tempo->getTime(), true);
        return false;
    case CellTempo:
        if (MTempoEvent* tempo = tempoOf(link); tempo && !locked) {
            auto* value = new UFloatValue(1.0f, 300.0f);
            value->setPrecision(2);
            value->setFloatValue(tempoOf(tempo));
            startTextEdit(viewer, rect, value, 2);
            return true;
        }
        return false;
    case CellMarkerId:
        // The range begins at 1, so no ID typed here can be negative, which getCellKind would read
        // as having no ID. Markers flagged as not removable keep the ID they have.
        if (auto* marker = dynamic_cast<MMarkerEvent*>(event);
            marker && !locked && !marker->hasFlag(MEvent::kNotRemovable))
            return number(1, 10000, marker->getID());
        return false;
    case CellStart:
        return !locked && context && beginTimeEdit(viewer, rect, context->eventStartToGlobal(event), false);
    case CellEnd:
        return !locked && context && beginTimeEdit(viewer, rect, context->eventEndToGlobal(event), false);
    case CellLength:
        return !locked && beginDurationEdit(viewer, entry, rect, event->getLength(), 0);
    case CellOffset:
        return !locked && beginDurationEdit(viewer, entry, rect, event->getOffset(), 2);
    case CellMute: {
        MDataNode* node = context ? context->getNode() : nullptr;
        // A null node leaves the command nothing to work on, so the click is refused before one is
        // made.
        if ((options & 2) || locked || !node)
            return false;
        // Immediate, outside the undo history, as a mute click in the project window.
        auto* mute = new MMuteCommand(event, node, !event->isMuted());
        mute->execute();
        mute->release();
        // The command ran without the command history, so the row is refreshed by hand here to
        // show the new state at once.
        setOwnChange(true);
        updateEntry(entry, true, false);
        return true;
    }
    case CellPitch: {
        if (locked || !midi)
            return false;
        auto* value = new PMidiNoteValue(int32_t(midi->getData1()));
        startTextEdit(viewer, rect, value, 2);
        return true;
    }
    case CellControllerNumber: {
        if (locked || !midi)
            return false;
        auto* value = new PControllerValue(midi->getData1());
        startTextEdit(viewer, rect, value, 2);
        return true;
    }
    case CellData1:
        if (locked)
            return false;
        if (auto* meta = dynamic_cast<MSmfEvent*>(event))
            return number(0, 127, meta->getType());
        if (!midi)
            return false;
        // The upper limit comes from the event itself, so the editor follows the resolution of its
        // pitch bend instead of assuming one.
        if (isPitchBend(midi))
            return number(0, midi->getMaxValue(), midi->getValue());
        if (isProgramChange(midi))
            return number(1, 128, midi->getData1() + 1);
        return number(0, 127, midi->getData1());
    case CellData2:
        return !locked && midi && !isPitchBend(midi) && number(0, 127, midi->getData2());
    case CellChannel:
        return !locked && midi && number(1, 16, midi->getChannel() + 1);
    case CellComment:
        return !(options & 2) && editComment(*this, entry, event, rect, viewer);
    case CellParamValue:
        if (auto* param = dynamic_cast<MParamEvent*>(event); param && !locked) {
            // The parameter's own value parses and shows its texts; a plug-in's parameter
            // and a lane without one take the normalized number.
            UValue* shown = parameterValueOf(entry);
            // The editor gets a clone, because the object belongs to the device and typing into it
            // would alter the parameter's own value. When the clone is not a UValue, the plain
            // number from 0 to 1 with three decimals takes its place.
            auto* value = shown && !shown->isTypeOf("ZOVParamValue") ? dynamic_cast<UValue*>(shown->clone()) : nullptr;
            if (value) {
                value->setNormalized(param->getValue());
            } else {
                auto* number = new UFloatValue(0.0f, 1.0f);
                number->setPrecision(3);
                number->setFloatValue(float(param->getValue()));
                value = number;
            }
            startTextEdit(viewer, rect, value, 2);
            return true;
        }
        return false;
    case CellFileName:
    case CellAudioEventName:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && !locked) {
            CmStr shown;
            // The cell's own text is what the user starts from. For an event without a description
            // that is the clip's name, and confirming it unchanged sets no description.
            getCellText(entry, column, shown);
            startTextEdit(viewer, rect, new UStringValue(shown.text()), 2);
            return true;
        }
        return false;
    case CellSnapPosition:
        return !locked && context &&
               beginTimeEdit(viewer, rect, context->eventPositionToGlobal(event, event->getSnapPoint()), false);
    case CellVolume:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && !locked) {
            auto* value = new PDbValue(-60.0f, 6.0f);
            value->setGain(audio->getVolume());
            startTextEdit(viewer, rect, value, 2);
            return true;
        }
        return false;
    case CellFadeIn:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && !locked)
            return beginDurationEdit(viewer, entry, rect, audio->getFadeInLength(), 0);
        return false;
    case CellFadeOut:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && !locked)
            return beginDurationEdit(viewer, entry, rect, audio->getFadeOutLength(), 1);
        return false;
    case CellAudioImage:
        if (options & 2)
            return false;
        // The click is taken as handled even if no window opens, since the image has no inline
        // editor that could be tried instead.
        if (context)
            openEditorFor(*this, entry);
        return true;
    case CellSignatureBar:
        // A signature at position 0 has to stay, or the first bars would be left without one. The
        // editor counts bars from 1 while barOf counts from 0.
        if (MTimeSignatureEvent* signature = signatureOf(link); signature && signature->getPosition() != 0 && getRoot())
            return number(1, 100000, barOf(getRoot()->getSignatureMap(), signature->getPosition()) + 1);
        return false;
    case CellSignature:
        if (MTimeSignatureEvent* signature = signatureOf(link)) {
            auto* value = new TSignatureValue();
            value->setFraction(signature->getNumerator(), signature->getDenominator());
            startTextEdit(viewer, rect, value, 2);
            return true;
        }
        return false;
    default:
        return false;
    }
}

namespace {

bool editComment(PArrInformer& informer, GTreeEntry* entry, MEvent* event, const URect& rect, UView* viewer)
{
    // The three kinds of comment take different routes. Score text, SMF text and SMF numbers open
    // an inline editor whose result later arrives in applyComment. System-exclusive and raw bytes
    // are asked for in a dialog and applied right here.
    if (ScTextAttrib* score = scoreTextOf(event)) {
        startTextEdit(viewer, rect, new UStringValue(score->style.text.text()), 2);
        return true;
    }
    if (auto* sysex = dynamic_cast<MMidiSysex*>(event)) {
        MEditContext* context = parentContextOf(entry);
        PSysexChunk* changed = nullptr;
        // A registered editor returns a new chunk or null when nothing is to change, and it is
        // given the event and its context. Otherwise the whole chunk is copied out and offered as
        // hex; cancelling, bad input and an empty result all leave the event alone.
        if (PArrInformer::SysexEditor editor = PArrInformer::getSysexEditor()) {
            changed = editor(sysex, context);
        } else {
            std::vector<uint8_t> bytes;
            if (PSysexChunk* chunk = sysex->getChunk())
                for (int32_t i = 0; i < chunk->getLength(); ++i)
                    bytes.push_back(chunk->getByte(i));
            if (askBytes(kSysexTitle.getText(), bytes) && !bytes.empty()) {
                changed = new PSysexChunk();
                changed->setData(bytes.data(), int32_t(bytes.size()));
            }
        }
        if (changed && context)
            performCommand(new MMidiSysexCommand(sysex, context->getNode(), changed), "Edit Sysex", context->getRoot());
        // The reference to the new chunk ends here on every path, whether it came from the
        // registered editor or was made above, and also if there was no context to perform the
        // command in.
        if (changed)
            changed->release();
        return true;
    }
    auto* meta = dynamic_cast<MSmfEvent*>(event);
    if (!meta)
        return false;
    const uint8_t* bytes = meta->getData();
    const int32_t size = meta->getDataLength();
    switch (meta->getDataKind()) {
    case MSmfEvent::kText: {
        std::string text = bytes && size > 0 ? std::string(reinterpret_cast<const char*>(bytes), size_t(size)) : "";
        startTextEdit(viewer, rect, new UStringValue(text.c_str()), 2);
        return true;
    }
    case MSmfEvent::kChannelNumber: {
        // The range carries information: applyComment picks the number of bytes to write from the
        // value's maximum. An upper limit of 127 means one byte and 65535 means two, so a changed
        // limit here would change the stored format.
        auto* value = new UIntValue(0, 127);
        if (size == 1)
            value->setValue(bytes[0]);
        startTextEdit(viewer, rect, value, 2);
        return true;
    }
    case MSmfEvent::kSequenceNumber: {
        auto* value = new UIntValue(0, 65535);
        if (size == 2)
            value->setValue(int16_t(uint16_t(bytes[0]) << 8 | bytes[1]));
        startTextEdit(viewer, rect, value, 2);
        return true;
    }
    default: {
        // The bytes wrapped as a system-exclusive chunk; what lies between its first and its
        // last byte is the new data. A chunk of fewer than two bytes holds none and changes
        // nothing.
        std::vector<uint8_t> chunk{0xF0};
        if (bytes)
            chunk.insert(chunk.end(), bytes, bytes + size);
        chunk.push_back(0xF7);
        MEditContext* context = parentContextOf(entry);
        // The function answers true after a cancel as well, because the click has been dealt with
        // by showing the dialog.
        if (!askBytes(kMetaTitle.getText(), chunk) || !context || chunk.size() < 2)
            return true;
        // Data 01 02 is offered as "F0 01 02 F7", and whatever the user leaves between the ends
        // becomes the new data. The first and last byte are dropped without a look at their
        // values, so removing the F7 by hand costs the last data byte.
        const std::vector<uint8_t> inner(chunk.begin() + 1, chunk.end() - 1);
        if (inner.empty())
            return true;
        performCommand(new MSmfBufferCommand(meta, context->getNode(), inner.data(), int32_t(inner.size())),
                       "Edit SMF", context->getRoot());
        informer.setOwnChange(true);
        return true;
    }
    }
}

} // namespace

namespace {

// The title column's open request: the master track editor for the tempo and signature
// tracks, the editor registered for an audio event's or a part's class; true when it is
// one of those.
bool openEditorFor(PArrInformer& informer, GTreeEntry* entry)
{
    PArrBrowseLink* link = linkOf(entry);
    if (!link)
        return false;
    MRoot* root = informer.getRoot();
    // These two tracks share one editor. A window that already shows the tempo track is brought to
    // the front, so repeated requests do not pile up windows; the search uses the tempo track as
    // the model for both.
    if (link->is(PArrBrowseLink::kTempoTrack | PArrBrowseLink::kSignatureTrack)) {
        UDesktop* desktop = UDesktop::getDesktop();
        CmObject* tempo = root ? static_cast<CmObject*>(root->getTempoTrack()) : nullptr;
        if (UWindow* open = desktop && tempo ? desktop->findWindowForModel("UWindow", tempo) : nullptr) {
            open->bringToFront();
            return true;
        }
        // Passing null is allowed: attachEditorWindow returns at once, and the request still
        // counts as handled.
        informer.attachEditorWindow(root ? openMasterTrackEditor(root, nullptr) : nullptr);
        return true;
    }
    MEditContext* context = parentContextOf(entry);
    MEvent* event = eventOf(link);
    if (!context || !event || !link->is(PArrBrowseLink::kAudioEvent | PArrBrowseLink::kPart))
        return false;
    // The new context puts the event inside its parent's context, so the editor works on the
    // contents of this event. The local reference is released as soon as the view has been made.
    auto* edit = new MEditContext(context, event);
    CmObject* made = FComponentManager::createView(event, edit, "Editor Window", 0);
    edit->release();
    // The component manager may return something other than a window. Such an object cannot be
    // attached, and as nobody else holds it, it is released here.
    if (auto* window = dynamic_cast<UWindow*>(made))
        informer.attachEditorWindow(window);
    else if (made)
        made->release();
    return true;
}

} // namespace

// --- Applying an edit ---------------------------------------------------------------------------

bool PArrInformer::setCellValue(GTreeEntry* entry, int32_t column, CmObject* value, const URect&)
{
    PArrBrowseLink* link = linkOf(entry);
    MEvent* event = eventOf(link);
    if (!link || !event || !value)
        return false;
    // The kind is asked for again instead of being remembered from the click, so it must not
    // change while the editor is open. Known kinds return true even if the typed value is unusable
    // or unchanged; false is left for cells that take no edit.
    const int32_t kind = getCellKind(entry, column);
    MEditContext* context = parentContextOf(entry);
    MDataNode* node = context ? context->getNode() : nullptr;
    MRoot* root = getRoot();
    MMidiEvent* midi = midiOf(link);
    int32_t integer = 0;
    double time = 0.0;
    switch (kind) {
    case CellTempoPosition: {
        MTempoEvent* tempo = tempoOf(link);
        MTempoTrackEvent* track = root ? root->getTempoTrack() : nullptr;
        if (!tempo || !track || !readEditedTime(value, time))
            return true;
        // The typed seconds are converted by the tempo track as it stands before the move, and the
        // event is then moved in ticks.
        const double ticks = track->secondsToTicks(time);
        for (MEvent* other : eventsOf(track->getNode()))
            if (other != tempo && other->getStart() == ticks)
                return true; // a tempo already sits there
        performCommand(new MSimpleMoveCommand(tempo, track->getNode(), ticks), "Move Events", root);
        return true;
    }
    case CellTempo: {
        MTempoEvent* tempo = tempoOf(link);
        auto* number = dynamic_cast<UFloatValue*>(value);
        if (!tempo || !number || !root || !root->getTempoTrack())
            return true;
        // Both sides are single precision and come from the same conversion, so an untouched tempo
        // compares equal and leaves no step in the undo history.
        if (number->getFloatValue() != tempoOf(tempo)) {
            performCommand(new MSetTempoCommand(tempo, root->getTempoTrack()->getNode(), number->getFloatValue()),
                           "Set Tempo", root);
            setOwnChange(true);
        }
        return true;
    }
    case CellMarkerId:
        if (auto* marker = dynamic_cast<MMarkerEvent*>(event); marker && integerOf(value, integer) && root &&
                                                                 integer != marker->getID())
            performCommand(new MMarkerIdCommand(marker, root->getMarkerDevice(), integer), "Set ID", root);
        return true;
    case CellStart:
        if (context && readEditedTime(value, time)) {
            // The editor worked in global seconds, while the commands expect a position relative
            // to the holder, so the context converts it first.
            const double local = context->globalToLocal(time);
            // Markers and MIDI events are moved by the simple command. Other events take the one
            // that also carries a priority, and their present priority is passed on so that the
            // move does not change it.
            MCommand* command = has(link->getKind(), PArrBrowseLink::kMarker) || midi
                                    ? static_cast<MCommand*>(new MSimpleMoveCommand(event, node, local))
                                    : static_cast<MCommand*>(new MMoveInsideCommand(event, node, local, event->getPriority()));
            performCommand(command, "Move Events", root);
        }
        return true;
    case CellEnd:
    case CellLength:
        // Both cells end in one length command. The flag says what the number is: an end in global
        // seconds, or a length already in the event's own units.
        if (context && readEditedTime(value, time))
            applyLength(event, context, kind == CellEnd, time);
        return true;
    case CellOffset:
        if (context && readEditedTime(value, time))
            applyOffset(*this, event, context, time);
        return true;
    case CellPitch:
        if (context && midi && integerOf(value, integer) && integer != midi->getData1()) {
            performCommand(new MMidiPitchCommand(midi, node, integer), "Modify Pitch", root);
            setOwnChange(true);
        }
        return true;
    case CellControllerNumber:
        if (context && midi && integerOf(value, integer) && integer != midi->getData1()) {
            // This has to happen ahead of the command. Once the event has its new number, a filter
            // that does not accept it would hide the very row the user has just edited.
            keepFilterInStep(*this, kind, integer);
            performCommand(new MMidiData1Command(midi, node, integer), "Set Controller Type", root);
            setOwnChange(true);
        }
        return true;
    case CellData1:
        if (!context || !integerOf(value, integer))
            return true;
        // The order of the tests matches that in getCellText and onCellClick. An SMF event is
        // settled first, then a pitch bend, whose number is the full value and not a byte, and
        // what is left is a single data byte.
        if (auto* meta = dynamic_cast<MSmfEvent*>(event)) {
            if (integer != meta->getType()) {
                // The type changes while the data is handed over unchanged, so the event keeps its
                // content under the new type.
                performCommand(new MSmfTypeCommand(meta, node, uint8_t(integer), meta->getData(), meta->getDataLength()),
                               "Set SMF Type", root);
                setOwnChange(true);
            }
        } else if (midi && isPitchBend(midi)) {
            if (integer != midi->getValue()) {
                performCommand(new MMidiCVerticalCommand(midi, node, integer), "Set PitchBend", root);
                setOwnChange(true);
            }
        } else if (midi) {
            // The editor showed programs from 1, so a typed 128 is stored as 127. Other events use
            // the number as it is.
            const int32_t data = isProgramChange(midi) ? integer - 1 : integer;
            if (data != midi->getData1()) {
                performCommand(new MMidiData1Command(midi, node, data), "Set MIDI Data 1", root);
                setOwnChange(true);
            }
        }
        return true;
    case CellData2:
        if (context && midi && integerOf(value, integer) && integer != midi->getData2()) {
            performCommand(new MMidiData2Command(midi, node, integer), "Set MIDI Data 2", root);
            setOwnChange(true);
        }
        return true;
    case CellChannel:
        if (context && midi && integerOf(value, integer) && integer != midi->getChannel() + 1) {
            // The filter and the command both take the channel from 0, the cell shows it from 1: a
            // typed 10 is passed on as 9.
            keepFilterInStep(*this, kind, integer - 1);
            performCommand(new MMidiChannelCommand(midi, node, integer - 1), "Set MIDI Channel", root);
            setOwnChange(true);
        }
        return true;
    case CellComment:
        applyComment(*this, event, node, value);
        return true;
    case CellParamValue:
        // Any value object that is not a text will do, because the normalized number is read from
        // it. That covers both the clone of the parameter's value and the plain number from 0 to 1
        // that onCellClick may have opened.
        if (auto* param = dynamic_cast<MParamEvent*>(event); param && context)
            if (auto* number = dynamic_cast<UValue*>(value);
                number && !dynamic_cast<UStringValue*>(value) && number->getNormalized() != param->getValue()) {
                performCommand(new MParamValueCommand(param, node, number->getNormalized()), "Set Automation Data",
                               root);
                setOwnChange(true);
            }
        return true;
    case CellFileName:
        // The name belongs to the clip, so this renames the clip and not the event. Other events
        // that use the same clip show the new name too.
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && audio->getClip())
            if (const char* text = textOf(value); text && std::strcmp(text, nameOf(audio->getClip())) != 0)
                performCommand(new MAudioClipRenameCommand(audio->getClip(), text), "Rename File", root);
        return true;
    case CellAudioEventName:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && context) {
            const char* text = textOf(value);
            if (!text)
                return true;
            if (audio->getClip() && std::strcmp(text, nameOf(audio->getClip())) == 0)
                text = ""; // the file's own name clears the description
            const char* description = audio->getDescription() ? audio->getDescription() : "";
            if (std::strcmp(text, description) != 0)
                performCommand(new MAEDescriptionCommand(audio, node, text), "Set Event Description", root);
        }
        return true;
    case CellSnapPosition:
        if (context && readEditedTime(value, time)) {
            const double start = context->eventStartToGlobal(event);
            const double snap = context->eventPositionToGlobal(event, event->getSnapPoint());
            // The typed time is meant for the snap point, but the command moves the start, so the
            // start is shifted by the same distance. With a start at 10, a snap point at 12 and a
            // typed 15, the event goes to 10 + 15 - 12 = 13.
            const double local = context->globalToLocal(start + time - snap);
            performCommand(new MMoveInsideCommand(event, node, local, event->getPriority()), "Move Events", root);
        }
        return true;
    case CellVolume:
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && context)
            if (auto* db = dynamic_cast<PDbValue*>(value); db && db->getGain() != audio->getVolume())
                performCommand(new MAudioVolumeCommand(audio, node, db->getGain()), "Set Volume", context->getRoot());
        return true;
    case CellFadeIn:
    case CellFadeOut:
        // A fade has to stay shorter than its event. A longer one, or one of equal length, is
        // ignored and not cut down. Both numbers are in the event's own units, so they can be
        // compared directly.
        if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && context && readEditedTime(value, time) &&
                                                            time < event->getLength()) {
            if (kind == CellFadeIn)
                performCommand(new MFadeInLengthCommand(audio, node, time), "Set Fade In", root);
            else
                performCommand(new MFadeOutLengthCommand(audio, node, time), "Set Fade Out", root);
            setOwnChange(true);
        }
        return true;
    case CellSignatureBar:
        if (MTimeSignatureEvent* signature = signatureOf(link); signature && root && integerOf(value, integer) &&
                                                                   integer - 1 != barOf(root->getSignatureMap(),
                                                                                        signature->getPosition()))
            moveSignature(*this, signature, integer - 1);
        return true;
    case CellSignature:
        // Numerator and denominator are compared separately and not as a quotient, so 3/4 changed
        // to 6/8 counts as an edit.
        if (MTimeSignatureEvent* signature = signatureOf(link); signature && root && root->getSignatureTrack())
            if (auto* fraction = dynamic_cast<URationalValue*>(value);
                fraction && (fraction->getNumerator() != signature->getNumerator() ||
                             fraction->getDenominator() != signature->getDenominator())) {
                performCommand(new MTimeSignatureCommand(signature, root->getSignatureTrack()->getNode(),
                                                         int16_t(fraction->getNumerator()),
                                                         int16_t(fraction->getDenominator())),
                               "Modify Signature", root);
                setOwnChange(true);
            }
        return true;
    default:
        return false;
    }
}

namespace {

void applyLength(MEvent* event, MEditContext* context, bool fromEnd, double edited)
{
    const double start = context->eventStartToGlobal(event);
    // A typed end is first turned into the distance from the start and then into the event's
    // units. With a start at 2 s and an end typed as 5 s, the length is that of 3 s at this place.
    double length = fromEnd ? context->durationFromGlobal(event, edited - start) : edited;
    double earliestStart = 0.0, latestStart = 0.0, earliestEnd = 0.0, latestEnd = 0.0;
    if (event->getSizeLimits(*context, 0, earliestStart, latestStart, earliestEnd, latestEnd)) {
        // The limits on the end become limits on the length, since the start stays fixed; the
        // limits on the start are not needed. The two are sorted before the clamp, as std::clamp
        // requires the lower bound first.
        const double shortest = context->durationFromGlobal(event, earliestEnd - start);
        const double longest = context->durationFromGlobal(event, latestEnd - start);
        length = std::clamp(length, std::min(shortest, longest), std::max(shortest, longest));
    }
    // The comparison comes after the clamp, so a length that is pushed back to the present one
    // adds no step to the undo history.
    if (length != event->getLength())
        performCommand(new MLengthCommand(event, context->getNode(), length), "Size Events", context->getRoot());
}

} // namespace

namespace {

void applyOffset(PArrInformer& informer, MEvent* event, MEditContext* context, double edited)
{
    // The offset editor's number is already in the event's own units.
    double offset = edited;
    auto* audio = dynamic_cast<MAudioEvent*>(event);
    if (audio && audio->getClip()) {
        // Within the clip: no further than its length less the event's, both in the event's units.
        PAudioClip* clip = audio->getClip();
        const double clipSeconds = clip->getSampleRate() > 0.0 ? double(clip->getLength()) / clip->getSampleRate() : 0.0;
        const double clipLength = TTime(gSecondsDomain, clipSeconds).convertInto(event->getDomain());
        // A clip of 441000 frames at 44100 Hz lasts 10 s, so an event of 4 s may start at most 6 s
        // into it. An event longer than its clip gets an upper limit of 0, which also keeps the
        // bounds of the clamp in order.
        offset = std::clamp(offset, 0.0, std::max(0.0, clipLength - event->getLength()));
    }
    if (offset == event->getOffset())
        return;
    performCommand(new MOffsetCommand(event, context->getNode(), offset), "Set Offset", context->getRoot());
    if (!audio)
        informer.setOwnChange(true);
}

} // namespace

namespace {

void applyComment(PArrInformer& informer, MEvent* event, MDataNode* node, CmObject* value)
{
    if (ScTextAttrib* score = scoreTextOf(event)) {
        const char* text = textOf(value);
        if (!text || !node || std::strcmp(text, score->style.text.text()) == 0)
            return;
        // The edit goes into a copy, and the command receives the new record together with the old
        // one. Changing the old record in place would leave undo nothing to return to.
        auto* edited = static_cast<ScTextAttrib*>(score->clone());
        edited->style.text = CmStr(text);
        performCommand(new MReplaceData(event, node, edited, score), "Edit Text", informer.getRoot());
        edited->release();
        informer.setOwnChange(true);
        return;
    }
    auto* meta = dynamic_cast<MSmfEvent*>(event);
    // A system-exclusive event ends here too: its change has already been performed by
    // editComment, so there is nothing left to apply.
    if (!meta || !node)
        return;
    std::vector<uint8_t> bytes;
    if (meta->getDataKind() == MSmfEvent::kText) {
        const char* text = textOf(value);
        if (!text)
            return;
        bytes.assign(text, text + std::strlen(text));
    } else if (meta->getDataKind() != MSmfEvent::kRawBytes) {
        int32_t integer = 0;
        auto* number = dynamic_cast<UValue*>(value);
        if (!integerOf(value, integer) || !number)
            return;
        // The width follows from the range the editor was opened with, not from the typed number,
        // so small numbers keep their format. In a field up to 65535, 300 is written as 01 2C and
        // 5 as 00 05, high byte first.
        const int32_t max = number->getMax();
        if (max <= 127)
            bytes = {uint8_t(integer)};
        else if (max <= 65535)
            bytes = {uint8_t(integer >> 8), uint8_t(integer)};
        else
            bytes = {uint8_t(integer >> 24), uint8_t(integer >> 16), uint8_t(integer >> 8), uint8_t(integer)};
    }
    // An empty text, or raw bytes, which are edited in their own dialog, leave nothing to write,
    // and the event keeps its data.
    if (bytes.empty())
        return;
    performCommand(new MSmfBufferCommand(meta, node, bytes.data(), int32_t(bytes.size())), "Edit SMF",
                   informer.getRoot());
    informer.setOwnChange(true);
}

} // namespace

namespace {

void moveSignature(PArrInformer& informer, MTimeSignatureEvent* signature, int32_t bar)
{
    MRoot* root = informer.getRoot();
    MSignatureTrackEvent* track = root ? root->getSignatureTrack() : nullptr;
    MDataNode* node = track ? track->getNode() : nullptr;
    if (!node)
        return;
    // The bar's position is read without the moved signature in the map.
    auto* out = new MRemoveCommand(signature, node);
    out->setFlag(0x1, false);
    out->execute();
    const int32_t position = track->barToTicks(bar, 0, 0);
    // The signature goes back before the real move, so the undoable command starts from the state
    // the user saw and undo leads back to it. The removal and this insertion are executed directly
    // and do not go through performCommand.
    auto* in = new MInsertCommand(signature, node);
    in->setFlag(0x1, false);
    in->execute();
    out->release();
    in->release();
    MTimeSignatureEvent* existing = nullptr;
    // Looks for another signature at the target. The moved one is back in the node and has to be
    // left out, or it could be taken for its own obstacle.
    for (MEvent* other : eventsOf(node))
        if (auto* candidate = dynamic_cast<MTimeSignatureEvent*>(other);
            candidate && candidate != signature && candidate->getPosition() == position)
            existing = candidate;
    auto* move = new MSimpleMoveCommand(signature, node, position);
    if (!existing) {
        performCommand(move, "Move Signature", root);
        return;
    }
    // The signature in the way is removed first and the other moved second, so the two never share
    // a position. As one macro they form a single step for undo.
    auto* macro = new MMacroCommand();
    macro->addCommand(new MRemoveCommand(existing, node));
    macro->addCommand(move);
    performCommand(macro, "Move Signature", root);
}

} // namespace

namespace {

void keepFilterInStep(PArrInformer& informer, int32_t kind, int32_t number)
{
    // Without a filter every event is shown and nothing needs adjusting.
    if (!informer.getEventFilter())
        return;
    // The filter is asked through an example event that carries the new number, either a
    // controller of that number or a note on that channel. If it is refused, the example is added
    // to what the filter lets through, and the views are rebuilt.
    MMidiEvent* prototype = nullptr;
    if (kind == PArrInformer::CellControllerNumber)
        prototype = new MMidiController(number, 0);
    else {
        prototype = new MMidiNote(60, 100);
        prototype->setChannel(number);
    }
    if (!informer.getEventFilter()->accept(prototype)) {
        informer.addFilterPrototype(prototype);
        informer.refreshViews();
    }
    prototype->release();
}

} // namespace

// --- Editor windows and images -----------------------------------------------------------------

void PArrInformer::attachEditorWindow(UWindow* window)
{
    UView* first = getView(0);
    UWindow* owner = first ? first->getWindow() : nullptr;
    if (!window || !owner)
        return;
    // The window is attached one level up if the browser's own window has a parent, so it belongs
    // to that outer window and not to the browser itself.
    if (owner->getParentWindow())
        owner = owner->getParentWindow();
    owner->attachWindow(window);
    window->show();
}

bool PArrInformer::drawClipImage(PAudioClip* clip, int64_t start, int64_t length, UDrawDevice* device, const URect& rect)
{
    if (!clip || !device)
        return false;
    // The background and frame are drawn before anything is known about the clip. An empty or
    // missing clip image thus still leaves a proper box, and the answer is true since the cell has
    // been painted.
    if (UScheme* scheme = UScheme::getCurrentScheme())
        device->setBrush(scheme->getBrush(kImageBrush));
    device->fillRect(rect);
    device->setPenColor(0);
    device->frameRect(rect);
    URect area = rect;
    area.inset(1, 1);
    const int64_t total = clip->getLength();
    if (area.getWidth() <= 0 || total <= 0)
        return true;
    // The whole clip is spread over the width, whatever part of it is used. For 441000 frames on
    // 100 pixels this is 4410 frames for each pixel.
    const double perPixel = double(total) / double(area.getWidth());
    URect own = area;
    if (start != 0 || length != total) {
        // With 4410 frames per pixel, a start of 44100 and a length of 88200 give the pixels 10 to
        // 30 from the left edge. What lies outside is filled in the other colour, so the used part
        // stands out within its clip.
        const int32_t from = area.left + int32_t(double(start) / perPixel);
        const int32_t to = area.left + int32_t(double(start + length) / perPixel);
        device->setBrushColor(kOutsideColor);
        if (from > area.left)
            device->fillRect(URect(area.left, area.top, std::min(from, area.right), area.bottom));
        if (to < area.right)
            device->fillRect(URect(std::max(to, area.left), area.top, area.right, area.bottom));
        // Start and end are kept inside the area, so a range reaching beyond the clip does not
        // paint over neighbouring cells. A range entirely outside leaves a width below 1, and the
        // drawing stops before the waveform.
        own = URect(std::max(from, area.left), area.top, std::min(to, area.right), area.bottom);
    }
    PAudioImage* image = clip->getCurrentImage();
    if (!image || own.getWidth() < 1 || clip->getFileStatus() != PMediaDescriptor::kStatusPresent)
        return true;
    PAudioImageStyle style(1, 1.0);
    style.pen = UPen(kWaveColor);
    device->setPenColor(kWaveColor);
    device->setBrushColor(kWaveColor);
    // The start is given in pixels at the same scale, so the waveform within the used part sits
    // exactly where it would in a drawing of the whole clip.
    image->draw(*device, own, double(std::max<int64_t>(start, 0)) / perPixel, perPixel, style);
    return true;
}

// --- Sorting ------------------------------------------------------------------------------------

int32_t PArrInformer::compareEntries(GTreeEntry* a, GTreeEntry* b)
{
    PArrBrowseLink* la = linkOf(a);
    PArrBrowseLink* lb = linkOf(b);
    MEvent* ea = eventOf(la);
    MEvent* eb = eventOf(lb);
    // Rows without an event cannot be compared and count as equal.
    if (!la || !lb || !ea || !eb)
        return 0;
    auto order = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    auto byStart = [&] { return order(ea->getStart(), eb->getStart()); };
    // Breaks ties by start time, so rows with the same name, pitch or channel still come in a
    // sensible order.
    auto then = [&](int32_t first) { return first != 0 ? first : byStart(); };
    GTreeEntry* parent = a->getParent();
    // The column is a property of the parent, so both rows are compared in the same one. The two
    // kinds are looked up separately, since different sorts of events can show different things
    // there.
    const int32_t column = parent ? parent->getSortColumn() : 0;
    const int32_t ka = getCellKind(a, column);
    const int32_t kb = getCellKind(b, column);
    MMidiEvent* ma = la->is(PArrBrowseLink::kMidiEvent) ? static_cast<MMidiEvent*>(ea) : nullptr;
    MMidiEvent* mb = lb->is(PArrBrowseLink::kMidiEvent) ? static_cast<MMidiEvent*>(eb) : nullptr;
    if (ka == CellNone && kb == CellNone) {
        // Neither row has a value in this column, so another order is needed. A list goes by time.
        // Otherwise, and for tracks, rows are grouped by kind, then MIDI events by status, and
        // then by start.
        const bool tracks = has(la->getKind(), PArrBrowseLink::kTrack) || has(lb->getKind(), PArrBrowseLink::kTrack);
        if (isListMode() && !tracks) {
            if (const int32_t byTime = byStart(); byTime != 0)
                return byTime;
            // Equal starts keep the list's order.
            for (MEvent* next = ea->nextEvent(); next && next->getStart() <= ea->getStart(); next = next->nextEvent())
                if (next == eb)
                    return -1;
            return 1;
        }
        if (la->getKind() != lb->getKind())
            return order(int32_t(la->getKind()), int32_t(lb->getKind()));
        if (ma && mb)
            if (const int32_t status = order(ma->getStatus(), mb->getStatus()); status != 0)
                return status;
        return byStart();
    }
    // Rows with an empty cell come after those with a value, whichever sort of event they are.
    if (ka == CellNone)
        return 1;
    if (kb == CellNone)
        return -1;
    // The context of the first row serves for both, which relies on the compared rows being
    // siblings under one parent.
    MEditContext* context = parentContextOf(a);
    // Within this function the name hides the helper for clip names. A title comes from getTitle,
    // because getCellText has no case for it; the other two columns compare the text the cell
    // shows.
    auto nameOf = [&](GTreeEntry* entry, int32_t kind, CmStr& text) {
        text = "";
        if (kind == CellName) {
            CmObject* object = entry->getDataObject();
            if (!getTitle(object, text))
                text = "";
        } else {
            getCellText(entry, column, text);
        }
    };
    // The kind of the first row picks the comparison, and the second row may be of another kind.
    // The cases therefore check both events and fall back to the start time, or to 0, if one of
    // them does not fit.
    switch (ka) {
    case CellTempoPosition:
    case CellStart:
    case CellSignatureBar:
        return byStart();
    case CellTempo: {
        MTempoEvent* ta = tempoOf(la);
        MTempoEvent* tb = tempoOf(lb);
        return ta && tb ? order(tempoOf(ta), tempoOf(tb)) : 0;
    }
    case CellMarkerId: {
        auto* xa = dynamic_cast<MMarkerEvent*>(ea);
        auto* xb = dynamic_cast<MMarkerEvent*>(eb);
        return xa && xb ? order(xa->getID(), xb->getID()) : byStart();
    }
    case CellName:
    case CellFileName:
    case CellAudioEventName: {
        CmStr ta, tb;
        nameOf(a, ka, ta);
        nameOf(b, kb, tb);
        // Upper and lower case count as the same, so "bass" and "Bass" are tied and ordered by
        // their start.
        const int32_t text = strcasecmp(ta.text() ? ta.text() : "", tb.text() ? tb.text() : "");
        return then(text < 0 ? -1 : (text > 0 ? 1 : 0));
    }
    case CellEnd:
        // Two MIDI events under one parent use the same units, so their own numbers can be
        // compared without going through the context. That matters when a part with many notes is
        // sorted.
        if (ma && mb)
            return order(ma->getStart() + ma->getLength(), mb->getStart() + mb->getLength());
        return context ? order(context->eventEndToGlobal(ea), context->eventEndToGlobal(eb)) : 0;
    case CellLength:
        if (ma && mb)
            return then(order(ma->getLength(), mb->getLength()));
        // Events of one kind are compared in their own units. Different kinds may measure length
        // differently, so they are converted to global time first.
        if (la->getKind() == lb->getKind())
            return order(ea->getLength(), eb->getLength());
        return context ? order(context->eventLengthToGlobal(ea), context->eventLengthToGlobal(eb)) : 0;
    case CellPitch:
    case CellControllerNumber:
    case CellData1:
        // Sorting uses the stored number, not the shown name, so pitches follow the keyboard and
        // not the alphabet. SMF events in this column are not MIDI events and are ordered by
        // start.
        return ma && mb ? then(order(ma->getData1(), mb->getData1())) : byStart();
    case CellData2:
        return ma && mb ? then(order(ma->getData2(), mb->getData2())) : byStart();
    case CellChannel:
        return ma && mb ? then(order(ma->getChannel(), mb->getChannel())) : byStart();
    case CellParamValue: {
        auto* pa = dynamic_cast<MParamEvent*>(ea);
        auto* pb = dynamic_cast<MParamEvent*>(eb);
        return pa && pb ? order(pa->getValue(), pb->getValue()) : byStart();
    }
    case CellSnapPosition:
        return context ? order(context->eventPositionToGlobal(ea, ea->getSnapPoint()),
                               context->eventPositionToGlobal(eb, eb->getSnapPoint()))
                       : 0;
    default:
        // Columns without a comparison of their own, such as mute, volume, offset and the comment,
        // are ordered by start time.
        return byStart();
    }
}

} // namespace lumetra
