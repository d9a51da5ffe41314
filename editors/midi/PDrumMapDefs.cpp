/*
 * Supplies the cells of a drum map grid: texts, drawing, in-place editors, popup menus and row
 * dragging. The base definition serves the four-column list, and the derived one adds the setup
 * columns and passes the rest down. A row is first turned into a pitch and then into the sound of
 * that pitch, because the map keeps its row order apart from its sounds. Most edits copy a sound,
 * change the copy and hand it back with setSound(). The definition watches the map, so a change
 * announced by the map comes back through update() and repaints the view.
 */
#include "editors/midi/PDrumMapDefs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UMenu.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {

struct ColumnSpec {
    int32_t width;
    const char* title;
    int32_t minimum;
};
// The position in this array is the column number used in the switches below, so the order must
// match the column constants. The list takes the first four, 250 wide in all; the setup takes all
// nine, 560 wide.
constexpr ColumnSpec kColumns[] = {
    {20, "", 20},        {60, "Pitch", 30},   {100, "Instrument", 30}, {70, "Quantize", 30}, {20, "Mute", 20},
    {50, "I-Note", 30}, {50, "O-Note", 30}, {40, "Channel", 30},      {150, "Output", 30},
};
constexpr int32_t kListColumns = 4;
// The output menu's stand-in port and the device kinds it leaves out (drum maps).
constexpr const char* kStandInOutput = "Fake";
constexpr int32_t kOutputFilter = 8;
UTranslatedString gDefault{"Default"};
constexpr int32_t kMuteDot = 10;
constexpr int32_t kClickSlop = 2;

UColumnList* columnsUpTo(int32_t count)
{
    auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kTranslateTitles);
    for (int32_t c = 0; c < count; ++c)
        list->addColumn(kColumns[c].width, kColumns[c].title, kColumns[c].minimum, UColumn::kShown);
    return list;
}

} // namespace

// The map goes through setDrumMap(), so it is counted and watched from the start; the listener is
// only remembered, not counted, and has to outlive its use here.
PDefaultDrumMapDef::PDefaultDrumMapDef(PDrumMap* map, CmObject* listener) : listener_(listener) { setDrumMap(map); }

PDefaultDrumMapDef::~PDefaultDrumMapDef()
{
    // The watch is removed before the release, which may be the last one and end the map.
    if (map_) {
        FDependencies::getTable().removeDependent(map_, this);
        map_->release();
    }
}

UColumnList* PDefaultDrumMapDef::makeListColumns() { return columnsUpTo(kListColumns); }

UColumnList* PDefaultDrumMapDef::makeSetupColumns() { return columnsUpTo(int32_t(std::size(kColumns))); }

// Changes the map shown and keeps the count and the watch in step: each map held has one reference
// and one dependency from here. Null is allowed and leaves the grid without sounds.
void PDefaultDrumMapDef::setDrumMap(PDrumMap* map)
{
    if (map == map_)
        return;
    if (map_) {
        FDependencies::getTable().removeDependent(map_, this);
        map_->release();
    }
    map_ = map;
    if (map_) {
        map_->retain();
        FDependencies::getTable().addDependent(map_, this);
    }
    if (view_)
        view_->invalidateAll();
}

void PDefaultDrumMapDef::setView(UMatrixView* view)
{
    UMatrixDef::setView(view);
    // The row count is fixed and does not depend on a map: without one, soundAt() gives none and
    // the cells stay empty.
    if (view)
        view->setRowCount(PDrumMap::kSoundCount);
}

// None without a map or for a row outside 0 to kSoundCount - 1. A result also proves that map_ is
// set, which the editing methods rely on after testing it.
const PDrumMapEntry* PDefaultDrumMapDef::soundAt(int32_t row) const
{
    if (!map_ || row < 0 || row >= PDrumMap::kSoundCount)
        return nullptr;
    return map_->getSoundForNote(map_->getPitchAtRow(row), PDrumMap::kModePitch);
}

// The answer says whether the column has a cell here, not whether there is text: the play column
// answers true with an empty text, and drawCell() then draws nothing but still reports the cell as
// handled.
bool PDefaultDrumMapDef::cellText(int32_t column, int32_t row, CmStr& text) const
{
    text = "";
    const PDrumMapEntry* sound = soundAt(row);
    if (!sound)
        return false;
    const int32_t pitch = map_->getPitchAtRow(row);
    switch (column) {
    case kPlay: return true;
    case kPitch: PMidiNoteValue::textFor(pitch, text); return true;
    case kInstrument: text = sound->name.text() ? sound->name.text() : ""; return true;
    case kQuantize: sound->quantize.get()->getName(text); return true;
    default: return false;
    }
}

bool PDefaultDrumMapDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    CmStr text;
    if (!port || !cellText(column, row, text))
        return false;
    URect r = cell;
    r.top += kTextTop;
    if (text.text() && *text.text())
        port->drawTextInRect(text.text(), r, 1, 2);
    return true;
}

void PDefaultDrumMapDef::playRow(int32_t row)
{
    if (!map_ || !listener_ || row < 0 || row >= PDrumMap::kSoundCount)
        return;
    // The message lives on the stack, so the listener has to use it during the call. The pitch
    // sent is the row's own, not the sound's I-Note or O-Note.
    FMessage message(kPlayNote);
    message.setInt("Pitch", map_->getPitchAtRow(row));
    listener_->handleMessage(&message);
}

// True means that the edit was taken, even if the user then cancels a menu. The name can be edited
// from the keyboard too; the quantize menu and the drag need the mouse.
bool PDefaultDrumMapDef::editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard)
{
    if (row < 0 || !map_ || !soundAt(row))
        return false;
    if (column == kQuantize && !fromKeyboard)
        return chooseQuantize(cell, row);
    if (column == kInstrument) {
        auto* name = new UStringValue();
        name->setText(soundAt(row)->name.text() ? soundAt(row)->name.text() : "");
        openEditor(cell, name, kNameTag);
        name->release();
        return true;
    }
    if ((column != kPlay && column != kPitch) || fromKeyboard)
        return false;
    // The note is sent before the drag loop starts, because that loop holds on until the button is
    // released.
    if (column == kPlay)
        playRow(row);
    dragRow(row);
    return true;
}

// Follows the mouse in a loop of its own until the button goes up or processUpdates() answers
// false. During the drag only the selection moves; the map is changed once at the end, and not at
// all when the drag returns to its starting row.
void PDefaultDrumMapDef::dragRow(int32_t row)
{
    UController* controller = UController::getController();
    UView* client = view_ ? view_->getMatrixClient() : nullptr;
    URect first;
    if (!controller || !client || !map_ || !view_->getCellRect(0, 0, first))
        return;
    // Every row is taken to be as high as the first; the minimum of 1 keeps the division below
    // from dividing by zero.
    const int32_t height = std::max(1, first.getHeight());
    UPoint pressed;
    client->getMousePosition(pressed);
    bool dragging = false;
    int32_t target = row;
    while (controller->getMouseButtons() != 0 && controller->processUpdates()) {
        UPoint mouse;
        client->getMousePosition(mouse);
        // A click that stays within two pixels moves nothing.
        if (!dragging && std::abs(mouse.x - pressed.x) <= kClickSlop && std::abs(mouse.y - pressed.y) <= kClickSlop)
            continue;
        // From here on the click tolerance no longer counts, so the drag can also come back to the
        // row where it began.
        dragging = true;
        URect visible;
        if (client->getVisibleRect(visible) && (mouse.y < visible.top || mouse.y >= visible.bottom)) {
            client->scrollPointIntoView(mouse);
            // Scrolling moves the client under a resting mouse, so the position is read again in
            // the new coordinates.
            client->getMousePosition(mouse);
        }
        // With rows 16 high, y = 50 gives row 3. Positions above the first row or below the last
        // are held to those rows.
        const int32_t at = std::clamp(mouse.y < 0 ? 0 : mouse.y / height, 0, PDrumMap::kSoundCount - 1);
        if (at == target)
            continue;
        target = at;
        view_->deselectAll();
        view_->selectRow(target);
    }
    if (target != row)
        map_->moveRow(row, target);
    view_->deselectAll();
    view_->selectRow(target);
}

void PDefaultDrumMapDef::openEditor(const URect& cell, UValue* value, int32_t tag)
{
    if (!view_)
        return;
    auto* editor = new UTextEdit(cell, 0, value, nullptr, 0);
    if (UScheme* scheme = view_->getScheme()) {
        editor->setFont(scheme->getFont(SchemeFont::kListFont));
        editor->setTextBrush(scheme->getBrush(SchemeElement::kListBack));
    }
    editor->setAlignment(UTextDisplay::kAlignLeft);
    // The owner and tag are what update() later uses to recognise this value and to know which
    // field it edits.
    value->setOwner(this, tag);
    view_->setCellEditor(editor);
}

// Edited texts and notes are applied to this pitch, so the edited row has to be the view's current
// row when its value reports. It is -1 without a view, a map or a valid row.
int32_t PDefaultDrumMapDef::currentPitch() const
{
    const int32_t row = view_ ? view_->getCurrentRow() : -1;
    return map_ && row >= 0 && row < PDrumMap::kSoundCount ? map_->getPitchAtRow(row) : -1;
}

bool PDefaultDrumMapDef::takesCommandClick(int32_t column, int32_t row) { return column == kQuantize && soundAt(row); }

// Pops up the presets below the cell and gives the choice to the clicked row and the selected
// ones, or to every row with the command key. A cancelled menu changes nothing but still counts as
// a handled click.
bool PDefaultDrumMapDef::chooseQuantize(const URect& cell, int32_t row)
{
    const PDrumMapEntry* sound = soundAt(row);
    UView* client = view_ ? view_->getMatrixClient() : nullptr;
    if (!sound || !client)
        return false;
    // The key is read before the menu opens, since it may be let go while the menu is up.
    const bool everyRow = commandHeld();
    // The presets' own menu: a menu built over the value's range would set every entry on
    // the value while it is made, each applied to the sound's quantize.
    MQuantizePresetValue* shown = MQuantizePresetValue::make(sound->quantize.get(), false);
    UMenu* menu = shown->createMenu();
    UPoint corner(cell.left, cell.bottom);
    client->localToGlobal(corner);
    int32_t preset = -1;
    const bool chosen = menu->popUp(corner, -1, &preset) >= 0;
    menu->release();
    shown->release();
    if (!chosen || preset < 0)
        return true;
    // A value is made for each sound in turn, so the preset is applied to that sound's own
    // quantize. Only a grid quantize is copied back; with another kind the entry keeps what it
    // had.
    const std::vector<int32_t> rows = changeChosenRows(row, everyRow, [preset](PDrumMapEntry& changed) {
        MQuantizePresetValue* value = MQuantizePresetValue::make(changed.quantize.get(), false);
        value->changeValue(preset);
        if (auto* grid = dynamic_cast<MGridQuantize*>(value->getQuantize()))
            changed.quantize.set(*grid);
        value->release();
    });
    // The listener hears of the rows only after all of them are changed, with one message per row.
    for (const int32_t changed : rows) {
        if (!listener_)
            break;
        FMessage message(kQuantizeChanged);
        message.setInt("Row", changed);
        listener_->handleMessage(&message);
    }
    return true;
}

bool PDefaultDrumMapDef::commandHeld()
{
    UController* controller = UController::getController();
    return controller && (controller->getModifiers() & UKeyCode::kCommand);
}

// Applies one change to a copy of each chosen sound and stores it under the row's pitch. The map
// is used unchecked, so callers test soundAt(row) first. The rows are gathered before the first
// change, and the list is returned for callers that report them.
template <class Change>
std::vector<int32_t> PDefaultDrumMapDef::changeChosenRows(int32_t row, bool everyRow, Change&& change)
{
    const std::vector<int32_t> rows = chosenRows(row, everyRow);
    for (const int32_t r : rows) {
        const int32_t pitch = map_->getPitchAtRow(r);
        PDrumMapEntry changed = *map_->getSoundForNote(pitch, PDrumMap::kModePitch);
        change(changed);
        map_->setSound(pitch, changed);
    }
    return rows;
}

// The rows come in ascending order without duplicates: a click on row 5 with rows 2 and 3 selected
// gives 2, 3, 5. The clicked row counts even when it is not selected.
std::vector<int32_t> PDefaultDrumMapDef::chosenRows(int32_t row, bool everyRow) const
{
    std::vector<int32_t> rows;
    for (int32_t r = 0; r < PDrumMap::kSoundCount; ++r)
        if (everyRow || r == row || (view_ && view_->isRowSelected(r)))
            rows.push_back(r);
    return rows;
}

const char* PDefaultDrumMapDef::getRowText(int32_t row)
{
    // The text is kept in a member so that the pointer outlives this call; the next call
    // overwrites it. A row without a sound gives an empty text, because cellText() clears it
    // first.
    cellText(kInstrument, row, rowText_);
    return rowText_.text();
}

// Two senders matter here: the map, which repaints the whole grid since a move can shift many
// rows, and the name editor's value, known by owner, tag and class. Everything else goes to the
// base class.
void PDefaultDrumMapDef::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == map_ && view_) {
        view_->invalidateAll();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (value && value->getOwner() == this && value->getTag() == kNameTag && sender->isA("UStringValue")) {
        if (const int32_t pitch = currentPitch(); pitch >= 0) {
            PDrumMapEntry sound = *map_->getSoundForNote(pitch, PDrumMap::kModePitch);
            sound.name = static_cast<UStringValue*>(value)->getText();
            map_->setSound(pitch, sound);
        }
        return;
    }
    UMatrixDef::update(sender, hint);
}

bool PDrumMapDef::cellText(int32_t column, int32_t row, CmStr& text) const
{
    if (column < kMute)
        return PDefaultDrumMapDef::cellText(column, row, text);
    text = "";
    const PDrumMapEntry* sound = soundAt(row);
    if (!sound)
        return false;
    switch (column) {
    case kMute: return true;
    case kINote: PMidiNoteValue::textFor(sound->inote, text); return true;
    case kONote: PMidiNoteValue::textFor(sound->onote, text); return true;
    case kChannel: {
        // A temporary value does the formatting, so the cell reads the same as the channel menu's
        // value.
        PMidiChannelValue channel;
        channel.setValue(sound->channel);
        channel.getString(text);
        return true;
    }
    case kOutput: {
        const PortReference output = map_->getPortReference(sound->portIndex);
        // Index 0, an index past the map's ports and the name "Default Port" all show the
        // translated "Default". With three ports, index 2 shows its own port name.
        const bool named = sound->portIndex > 0 && sound->portIndex < map_->getPortCount() && output.portName.text() &&
                           std::strcmp(output.portName.text(), "Default Port") != 0;
        text = named ? output.portName.text() : gDefault.getText();
        return true;
    }
    default: return false;
    }
}

bool PDrumMapDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (column != kMute)
        return PDefaultDrumMapDef::drawCell(port, cell, column, row);
    const PDrumMapEntry* sound = soundAt(row);
    if (!port || !sound)
        return false;
    if (sound->isMuted()) {
        // The dot is at most 10 high and centred in the cell: in a cell 16 high with its top at
        // 100 it runs from 103 to 113.
        const int32_t d = std::min(kMuteDot, cell.getHeight());
        const int32_t top = cell.top + (cell.getHeight() - d) / 2;
        // White marks the dot on the first selected row only; other selected rows keep a black
        // one.
        const bool first = view_ && view_->getFirstSelectedRow() == row;
        port->setBrush(UBrush(UColor(first ? UColor::kWhite : UColor::kBlack)));
        port->fillOval(URect(cell.left, top, cell.left + d, top + d));
    }
    return true;
}

bool PDrumMapDef::editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard)
{
    // A running solo moves to the row clicked.
    if (!fromKeyboard && map_ && map_->isSoloed() && soundAt(row)) {
        map_->unsoloSounds();
        map_->soloSound(row, PDrumMap::kModeRow);
    }
    // From the keyboard, channel and output fall through to the base class, which answers false
    // for them.
    if (column == kChannel && !fromKeyboard)
        return chooseChannel(cell, row);
    if (column == kOutput && !fromKeyboard)
        return chooseOutput(cell, row);
    if (column < kMute || column > kONote)
        return PDefaultDrumMapDef::editCell(cell, column, row, fromKeyboard);
    const PDrumMapEntry* sound = soundAt(row);
    if (!sound)
        return false;
    if (column == kINote || column == kONote) {
        // The column number doubles as the value's tag, and update() reads from it which of the
        // two notes was edited.
        auto* note = new PMidiNoteValue(column == kINote ? sound->inote : sound->onote);
        openEditor(cell, note, column);
        note->release();
        return true;
    }
    PDrumMapEntry changed = *sound;
    // Flipping just this bit leaves the other bits of mute alone, and a second click restores the
    // state.
    changed.mute = int16_t(changed.mute ^ PDrumMapEntry::kMuted);
    map_->setSound(map_->getPitchAtRow(row), changed);
    return true;
}

// Works like chooseQuantize(), but one value serves the whole menu: it starts at the clicked
// sound's channel and is read back after the choice, then written to the chosen rows.
bool PDrumMapDef::chooseChannel(const URect& cell, int32_t row)
{
    const PDrumMapEntry* sound = soundAt(row);
    UView* client = view_ ? view_->getMatrixClient() : nullptr;
    if (!sound || !client)
        return false;
    const bool everyRow = commandHeld();
    auto* channel = new PMidiChannelValue();
    channel->setValue(sound->channel);
    UPoint corner(cell.left, cell.bottom);
    client->localToGlobal(corner);
    if (UOptionMenu::popUpValueMenu(corner, channel) >= 0) {
        const auto chosen = int16_t(channel->getValue());
        changeChosenRows(row, everyRow, [chosen](PDrumMapEntry& sound) { sound.channel = chosen; });
    }
    channel->release();
    return true;
}

bool PDrumMapDef::takesCommandClick(int32_t column, int32_t row)
{
    if (column == kChannel || column == kOutput)
        return soundAt(row) != nullptr;
    return PDefaultDrumMapDef::takesCommandClick(column, row);
}

// Lets the user pick an output port for the chosen rows. The menu works on a temporary output
// instead of the sound, and its result is then stored in the map by device and port name.
bool PDrumMapDef::chooseOutput(const URect& cell, int32_t row)
{
    const PDrumMapEntry* sound = soundAt(row);
    UView* client = view_ ? view_->getMatrixClient() : nullptr;
    PStudio* studio = PStudio::getStudio();
    if (!sound || !client || !studio)
        return false;
    const bool everyRow = commandHeld();
    // A stand-in output connected where the sound goes, so that the menu checks that port.
    auto* stand = new PMidiOutput(nullptr, kStandInOutput);
    const PortReference current = map_->getPortReference(sound->portIndex);
    PDevice* device = sound->portIndex > 0 ? studio->findDeviceByName(current.deviceName.text()) : nullptr;
    if (device && device->findInput(current.portName.text()))
        studio->addConnection(stand, current);
    auto* ports = new PDrumPortValue(stand, "PMidiEvent", kOutputFilter);
    UPoint corner(cell.left, cell.bottom);
    client->localToGlobal(corner);
    if (UOptionMenu::popUpValueMenu(corner, ports) >= 0) {
        PPort* chosen = ports->getSelectedPort();
        PortReference target;
        PDevice* owner = chosen ? chosen->getOwner() : nullptr;
        // No port chosen means the menu's default entry, and the rows then get a null reference. A
        // port without an owner is stored with an empty device name.
        if (chosen)
            target.initDevicePort(owner ? owner->getName().text() : "", chosen->getPortName().text());
        for (const int32_t r : chosenRows(row, everyRow))
            map_->setSoundOutput(r, chosen ? &target : nullptr, PDrumMap::kModeRow);
    }
    ports->release();
    stand->disconnectAll();
    stand->release();
    return true;
}

void PDrumMapDef::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    // A value owned by something else gets -1, which matches neither note column.
    const int32_t tag = value && value->getOwner() == this ? value->getTag() : -1;
    if ((tag == kINote || tag == kONote) && sender->isA("PMidiNoteValue")) {
        if (const int32_t pitch = currentPitch(); pitch >= 0) {
            // The I-Note goes through the map's own method by pitch; the O-Note is written into a
            // copy of the sound like the name.
            if (tag == kINote) {
                map_->setSoundINote(pitch, value->getValue(), PDrumMap::kModePitch);
            } else {
                PDrumMapEntry sound = *map_->getSoundForNote(pitch, PDrumMap::kModePitch);
                sound.onote = uint8_t(value->getValue());
                map_->setSound(pitch, sound);
            }
        }
        return;
    }
    PDefaultDrumMapDef::update(sender, hint);
}

// The first entry means no port, and is shown with the same word as the output column.
void PDrumPortValue::getString(CmStr& text) const
{
    PPortValue::getString(text);
    if (getValue() == 0)
        text = gDefault.getText();
}

void registerDrumMapDefClasses()
{
    registerClass<PDrumPortValue>(PPortValue::classRecord(), &createDefaultInstance<PDrumPortValue>);
    registerClass<PDefaultDrumMapDef>(UMatrixDef::classRecord(), &createDefaultInstance<PDefaultDrumMapDef>);
    // The parent is the record of the class registered just above.
    registerClass<PDrumMapDef>(PDefaultDrumMapDef::classRecord(), &createDefaultInstance<PDrumMapDef>);
}

} // namespace lumetra
