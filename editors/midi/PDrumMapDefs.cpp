#include "editors/midi/PDrumMapDefs.h"

#include <algorithm>
#include <cstring>

#include "devices/core/PortReference.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PMidiValues.h"
#include "ui/controls/UMatrixView.h"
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
constexpr ColumnSpec kColumns[] = {
    {20, "", 20},        {60, "Pitch", 30},   {100, "Instrument", 30}, {70, "Quantize", 30}, {20, "Mute", 20},
    {50, "I-Note", 30}, {50, "O-Note", 30}, {40, "Channel", 30},      {150, "Output", 30},
};
constexpr int32_t kListColumns = 4;
constexpr int32_t kMuteDot = 10;

UColumnList* columnsUpTo(int32_t count)
{
    auto* list = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kTranslateTitles);
    for (int32_t c = 0; c < count; ++c)
        list->addColumn(kColumns[c].width, kColumns[c].title, kColumns[c].minimum, UColumn::kShown);
    return list;
}

} // namespace

PDefaultDrumMapDef::PDefaultDrumMapDef(PDrumMap* map, CmObject* listener) : listener_(listener) { setDrumMap(map); }

PDefaultDrumMapDef::~PDefaultDrumMapDef()
{
    if (map_) {
        FDependencies::getTable().removeDependent(map_, this);
        map_->release();
    }
}

UColumnList* PDefaultDrumMapDef::makeListColumns() { return columnsUpTo(kListColumns); }

UColumnList* PDefaultDrumMapDef::makeSetupColumns() { return columnsUpTo(int32_t(std::size(kColumns))); }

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
    if (view)
        view->setRowCount(PDrumMap::kSoundCount);
}

const PDrumMapEntry* PDefaultDrumMapDef::soundAt(int32_t row) const
{
    if (!map_ || row < 0 || row >= PDrumMap::kSoundCount)
        return nullptr;
    return map_->getSoundForNote(map_->getPitchAtRow(row), PDrumMap::kModePitch);
}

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
    FMessage message(kPlayNote);
    message.setInt("Pitch", map_->getPitchAtRow(row));
    listener_->handleMessage(&message);
}

bool PDefaultDrumMapDef::editCell(const URect&, int32_t column, int32_t row, bool fromKeyboard)
{
    if (column != kPlay || row < 0 || !map_ || fromKeyboard)
        return false;
    playRow(row);
    return true;
}

const char* PDefaultDrumMapDef::getRowText(int32_t row)
{
    cellText(kInstrument, row, rowText_);
    return rowText_.text();
}

void PDefaultDrumMapDef::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == map_ && view_) {
        view_->invalidateAll();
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
        PMidiChannelValue channel;
        channel.setValue(sound->channel);
        channel.getString(text);
        return true;
    }
    case kOutput: {
        const PortReference output = map_->getPortReference(sound->portIndex);
        const bool named = sound->portIndex > 0 && sound->portIndex < map_->getPortCount() && output.portName.text() &&
                           std::strcmp(output.portName.text(), "Default Port") != 0;
        text = named ? output.portName.text() : "Default";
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
        const int32_t d = std::min(kMuteDot, cell.getHeight());
        const int32_t top = cell.top + (cell.getHeight() - d) / 2;
        const bool first = view_ && view_->getFirstSelectedRow() == row;
        port->setBrush(UBrush(UColor(first ? UColor::kWhite : UColor::kBlack)));
        port->fillOval(URect(cell.left, top, cell.left + d, top + d));
    }
    return true;
}

bool PDrumMapDef::editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard)
{
    if (column != kMute)
        return PDefaultDrumMapDef::editCell(cell, column, row, fromKeyboard);
    const PDrumMapEntry* sound = soundAt(row);
    if (!sound)
        return false;
    PDrumMapEntry changed = *sound;
    changed.mute = int16_t(changed.mute ^ PDrumMapEntry::kMuted);
    map_->setSound(map_->getPitchAtRow(row), changed);
    return true;
}

void registerDrumMapDefClasses()
{
    registerClass<PDefaultDrumMapDef>(UMatrixDef::classRecord(), &createDefaultInstance<PDefaultDrumMapDef>);
    registerClass<PDrumMapDef>(PDefaultDrumMapDef::classRecord(), &createDefaultInstance<PDrumMapDef>);
}

} // namespace lumetra
