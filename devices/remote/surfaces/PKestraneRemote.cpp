/*
 * Drives a control surface over MIDI: a fixed table turns its faders, dials, keys, lights and text
 * cells into numbered controls. Incoming moves are corrected for the motors and for the fader and
 * dial swap, then go to the base class; feedback takes the way back. Text is written into rows,
 * and flushDisplay sends what differs from the copy last sent. Typed numbers become commands that
 * depend on the mode, which selectLayer sets. After a connection resetBanks must forget what was
 * sent, and deactivatePorts says goodbye while the ports still work.
 */
#include "devices/remote/surfaces/PKestraneRemote.h"

#include "devices/core/PStudio.h"
#include "devices/midi/PRemoteControl.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/PKestraneBanks.h"
#include "devices/remote/surfaces/SurfaceCursor.h"
#include "devices/remote/surfaces/SurfaceText.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

using Entry = PUniRemoteControlEntry;
using surface::numbered;

int32_t programMilliseconds() { return UController::getMilliseconds(); }
// One clock serves all remotes; setKestraneClock replaces it, and null brings back the program's
// own.
PUniRemote::Clock gKestraneClock = &programMilliseconds;

constexpr uint8_t kKey = Entry::kKindButtonPair;
constexpr int32_t kDynamicsTypes = 6;
constexpr const char* kDynamicsNames[kDynamicsTypes] = {"Compr", "Gate", "Duck", "Expnd", "CompH", "CompS"};

struct Key {
    const char* name;
    uint8_t flags;
};

// Lays keys out two addresses apart. The low bit is left free because a light's message carries on
// or off there, as sendLed shows. From 0x1438, Up gets 0x1438, Down 0x143A and More 0x143C.
void keys(std::vector<Entry>& rows, std::initializer_list<Key> list, int32_t address, uint8_t channel = 0)
{
    for (const Key& key : list) {
        rows.emplace_back(key.name, kKey, channel, uint16_t(address), 1, key.flags);
        address += 2;
    }
}

// Adds a numbered run of like controls: names count from 1 while addresses start at the given one,
// so Select3 with step 2 from 0x1500 lies at 0x1504.
void run(std::vector<Entry>& rows, const char* format, int32_t count, uint8_t status, uint8_t channel, int32_t address,
         int32_t step, uint32_t max, uint32_t flags)
{
    for (int32_t i = 0; i < count; ++i)
        rows.emplace_back(numbered(format, i + 1).c_str(), status, channel, uint16_t(address + step * i), max, flags);
}

// A row's position here is the control's index throughout this code: faders come first at 0 to 8,
// dials follow at 9 to 16, then the shuttle and the touch switches. The index constants rest on
// this order, so a row put in or moved shifts the controls behind it.
std::vector<Entry> buildTable()
{
    std::vector<Entry> rows;
    rows.reserve(PKestraneRemote::kControlCount);
    run(rows, "Fader%d", 9, 0xB0, 0, 1, 1, 16383, 0x13);
    run(rows, "Dial%d", 8, 0xB0, 0, 10, 1, 1999, 0x13);
    rows.emplace_back("Shuttle", 0xB0, 0, 18, 127, 0x05);
    run(rows, "Touch%d", 9, kKey, 0, 0x1802, 2, 1, 1);
    run(rows, "DTouch%d", 8, kKey, 1, 0x1802, 2, 1, 1);
    run(rows, "Select%d", 8, kKey, 0, 0x1500, 2, 1, 3);
    rows.emplace_back("MuteDef", kKey, 0, 0x1510, 1, 3);
    run(rows, "Mute%d", 8, kKey, 0, 0x1512, 2, 1, 3);
    rows.emplace_back("SoloDef", kKey, 0, 0x1522, 1, 3);
    run(rows, "Solo%d", 8, kKey, 0, 0x1524, 2, 1, 3);
    for (int32_t cell = 0; cell < 32; ++cell) {
        char name[16];
        // The address is the cell number, which showText splits again into row and column: cell 10
        // is named Dsp3Row2 and lies in row 1, column 2, counted from 0.
        std::snprintf(name, sizeof name, "Dsp%dRow%d", cell % 8 + 1, cell / 8 + 1);
        rows.emplace_back(name, Entry::kKindDisplay, 0, uint16_t(cell), 8388607, 2);
    }
    keys(rows, {{"Up", 3}, {"Down", 3}, {"More", 1}}, 0x1438);
    keys(rows, {{"Stop", 3}, {"Rewind", 1}, {"Forward", 1}, {"Record", 3}, {"Arm", 1}, {"Play", 3}, {"Jog", 3}}, 0x1618);
    // User1, User2, Routing and Pan stand here twice, so a name does not identify a key; the
    // address does. The first User1 is at 0x1410, the second at 0x1430.
    keys(rows,
         {{"Send Masters", 3}, {"Send FX", 3}, {"Master FX", 3}, {"Instruments", 3}, {"EQ1", 3}, {"EQ2", 3},
          {"EQ3", 3},          {"EQ4", 3},     {"User1", 3},     {"User2", 3},       {"Routing", 3}, {"Pan", 3},
          {"Aux1", 3},         {"Aux2", 3},    {"Aux3", 3},      {"Aux4", 3},        {"Aux5", 3}, {"Aux6", 3},
          {"Aux7", 3},         {"Aux8", 3},    {"EQ", 3},        {"Aux", 3},         {"InsFX", 3}, {"Dyn", 3},
          {"User1", 3},        {"User2", 3},   {"Routing", 3},   {"Pan", 3}},
         0x1400);
    keys(rows, {{"Save", 3}, {"Revert", 3}, {"Undo", 3}, {"Redo", 3}, {"Cancel", 3}, {"No", 3}, {"Yes", 3}}, 0x172E);
    keys(rows,
         {{"Function", 3}, {"Data", 3}, {"Cursor", 3}, {"WindowSets", 3}, {"Main", 3}, {"Edit", 3}, {"Studio", 3},
          {"Jump", 3}, {"Capture", 3}, {"Delete", 3}},
         0x171A);
    for (int32_t n = 0; n <= 10; ++n)
        rows.emplace_back(numbered("#%d", n).c_str(), kKey, 0, uint16_t(0x1700 + 2 * n), 1, 1);
    keys(rows, {{"Enter", 1}, {"ZAP", 1}}, 0x1716);
    keys(rows, {{"BankSets", 3}, {"Norm", 3}, {"Inst", 3}, {"Grp", 3}, {"Busses", 3}}, 0x160A);
    keys(rows, {{"Bank Left", 1}, {"Bank Right", 1}}, 0x1614);
    keys(rows, {{"Motors", 3}, {"Write", 3}, {"Read", 3}, {"Mode", 3}, {"Shift", 3}}, 0x1600);
    return rows;
}

const std::vector<Entry>& table()
{
    // Built at the first call and kept for the program's life. Remotes copy the rows and do not
    // use them directly, because feedback changes a control's maximum while it runs.
    static const std::vector<Entry> rows = buildTable();
    return rows;
}

// The mode keys, in the order of the mode numbers; the bank keys.
constexpr PLedEntry kModeLeds[PKestraneRemote::kModeCount] = {
    {"WindowSets", 0x1720}, {"Jump", 0x1728},     {"Capture", 0x172A}, {"Delete", 0x172C},
    {"FaderSets", 0x164A},  {"Function", 0x171A}, {"Data", 0x171C},    {"Cursor", 0x171E}};
// These names are looked for inside the bank's name by setExclusiveLed, so they must stay parts of
// the names that the banks carry.
constexpr PLedEntry kBankLeds[5] = {
    {"Fader Set", 0x164A}, {"Normal", 0x160C}, {"Instr", 0x160E}, {"Group", 0x1610}, {"Busses", 0x1612}};

// Program value against surface position.
constexpr int32_t kCurve[][2] = {{0, 0},         {736, 384},     {2336, 2432},   {4176, 4352},
                                 {7424, 7680},   {9776, 10112},  {11440, 12160}, {12928, 13696},
                                 {13808, 14464}, {14944, 15488}, {16368, 16368}};

// Straight lines between the curve's points, in either direction: from and to pick the columns.
// Both columns rise strictly, which the search needs and which keeps the divisor above zero.
// Surface position 1408 lies midway between 384 and 2432, so the program value is midway between
// 736 and 2336, which is 1536. Input outside the curve gives its end values, 0 and 16368.
int32_t mapCurve(int32_t x, int32_t from, int32_t to)
{
    constexpr int32_t points = int32_t(std::size(kCurve));
    if (x <= kCurve[0][from])
        return kCurve[0][to];
    for (int32_t i = 1; i < points; ++i)
        if (x <= kCurve[i][from]) {
            const int32_t x0 = kCurve[i - 1][from], x1 = kCurve[i][from];
            const int32_t a = kCurve[i - 1][to], b = kCurve[i][to];
            return a + (x - x0) * (b - a) / (x1 - x0);
        }
    return 16368;
}

bool isDial(int32_t index) { return index >= PKestraneRemote::kFirstDial && index < PKestraneRemote::kFirstDial + 8; }
bool isFader(int32_t index) { return index >= 0 && index < PKestraneRemote::kFaderCount; }

} // namespace

// --- Layer values --------------------------------------------------------------------------

void PKestraneInsertLayerValue::getString(CmStr& text) const { text = numbered("IFX#%d", getValue() + 1).c_str(); }
// The layer values count from 0 and show from 1: value 2 reads FX#3.
void PKestraneFXSendLayerValue::getString(CmStr& text) const { text = numbered("FX#%d", getValue() + 1).c_str(); }
void PKestraneMasterFXLayerValue::getString(CmStr& text) const { text = numbered("MFX#%d", getValue() + 1).c_str(); }
void PKestraneVsiLayerValue::getString(CmStr& text) const { text = numbered("VSI#%d", getValue() + 1).c_str(); }

void PKestraneDS2416DynamicLayerValue::getString(CmStr& text) const
{
    const int32_t v = getValue();
    // A number outside the six types gives an empty text, so the name array is not read beyond its
    // end.
    text = v >= 0 && v < kDynamicsTypes ? kDynamicsNames[v] : "";
}

// --- The remote ----------------------------------------------------------------------------

const PUniRemoteControlEntry& PKestraneRemote::tableRow(int32_t index) { return table()[size_t(index)]; }

void PKestraneRemote::setKestraneClock(Clock clock) { gKestraneClock = clock ? clock : &programMilliseconds; }

int32_t PKestraneRemote::surfaceToProgram(int32_t position) { return mapCurve(position, 1, 0); }
int32_t PKestraneRemote::programToSurface(int32_t value) { return mapCurve(value, 0, 1); }

// Chooses how a dial's ring shows a value of the given range and, in controlMax, the largest
// number the control will send. An entry mode below 1 means mode 6. The results fit the two 7-bit
// halves that sendRing makes of resolution and steps.
PKestraneRemote::Ring PKestraneRemote::ringFor(int64_t range, int32_t entryMode, int32_t& controlMax)
{
    const int32_t mode = entryMode >= 1 ? entryMode : 6;
    // Large ranges are cut to 1998 or 1999, keeping odd or even, so that an even range still has a
    // middle step. A range of 16383 becomes 1999 and one of 2000 becomes 1998.
    if (range >= 2000)
        range = 1998 + (range & 1);
    controlMax = int32_t(range);
    if (range <= 0) {
        // A value that cannot move still gets a valid ring, and its control a maximum above zero.
        controlMax = 15;
        return {3, 511, 127};
    }
    if (range == 1 && mode == 7)
        return {7, 1, 2};
    if (range > 63)
        return {mode, 600, int32_t(range + 1)};
    // Small ranges double their step count until the resolution reaches at least 32, so it stays a
    // whole multiple of the steps. Range 4 has 5 steps and goes 10, 20, 40: resolution 40, steps
    // 5.
    int32_t resolution = int32_t(range + 1);
    while (resolution < 32)
        resolution *= 2;
    return {mode, resolution, int32_t(range + 1)};
}

std::string PKestraneRemote::goodbyeLine()
{
    const char* date = __DATE__; // "Mmm dd yyyy"
    // The year begins at the eighth character of the compiler's date, so the line shows the year
    // of the build, not the current one.
    const std::string text = std::string("Lumetra (c) ") + (date + 7);
    // The row must be at least as wide as the text: the subtraction is unsigned and would wrap
    // round otherwise. Resizing afterwards fills the right side, which gets the odd space if there
    // is one.
    const size_t left = (size_t(kRowWidth) - text.size()) / 2;
    std::string line(left, ' ');
    line += text;
    line.resize(size_t(kRowWidth), ' ');
    return line;
}

// Builds the control map, the remote's own values, the keypad buttons and the shared page values,
// then the banks. The two card values stay null without a card, and the code that uses them has to
// allow for that.
PKestraneRemote::PKestraneRemote() : PUniRemote(kDeviceClass)
{
    for (auto& row : rows_) {
        row.fill(' ');
        // The closing zero makes a row usable as a C string; writers must stay within the row's
        // width to keep it.
        row[kRowWidth] = 0;
    }
    cellLayout_ = kUniformCellLayout;
    setActionCategory(kCategory);
    auto* map = new PUniRemoteControlMap(kDeviceClass);
    for (const Entry& row : table())
        map->addControl(new Entry(row));
    setControlMap(map);

    motors_.setType(UValue::kTypeOnOff);
    flip_.setType(UValue::kTypeOnOff);
    touchSense_.setValue(127);
    null_ = new PKestraneNullValue(0, 0);
    insert_ = new PKestraneInsertLayerValue(0, 1);
    fxSend_ = new PKestraneFXSendLayerValue(0, 3);
    masterInsert_ = new PKestraneMasterFXLayerValue(0, 1);
    instrument_ = new PKestraneVsiLayerValue(0, 1);
    // The card is looked for once, by its exact name.
    PStudio* studio = PStudio::getStudio();
    PDevice* card = studio ? studio->findDeviceByName(kCardDevice) : nullptr;
    if (card) {
        cardDynamics_ = new PKestraneDS2416DynamicLayerValue(0, kDynamicsTypes - 1);
        // A card with more than 50 channels offers four effect sends, another card two.
        cardFXSend_ = new PKestraneFXSendLayerValue(0, card->getChannelCount() > 50 ? 3 : 1);
    }
    struct Own {
        UIntValue* value;
        int32_t tag;
    } own[] = {{&contrast_, kContrastTag},     {&brightness_, kBrightnessTag}, {&touchSense_, kTouchSenseTag},
               {null_, kNullTag},              {&motors_, kMotorsTag},         {insert_, kInsertTag},
               {fxSend_, kFXSendTag},          {masterInsert_, kMasterInsertTag}, {instrument_, kInstrumentTag},
               {cardDynamics_, kCardDynamicsTag}, {cardFXSend_, kCardFXSendTag}, {&flip_, kFaderFlipTag}};
    // The owner and tag are set once the values exist; the tag is also what ownValue answers to,
    // so the two lists must agree. Card values that were not made are skipped.
    for (const Own& o : own)
        if (o.value)
            o.value->setOwner(this, o.tag);

    for (int32_t n = 0; n < kUserFunctionCount; ++n) {
        auto* button = new PRemoteCommandButton(numbered("#%d", n).c_str());
        // The array keeps the reference that new gave, and the destructor releases it.
        userFunctions_[size_t(n)] = button;
        addCommandButton(button);
    }
    userFunctions_[0]->setCommand("Edit", "Copy");
    userFunctions_[1]->setCommand("Edit", "Cut");
    userFunctions_[3]->setCommand("Edit", "Paste");

    // Within a set, 0-3 share one value and 8-15 one; the second set has the first's values
    // but its own 7; the third its own with the first's sharing.
    for (int32_t set : {0, 2}) {
        // Slots that share a value each hold a reference of their own: the first slot keeps the
        // one from new, the others retain. The destructor can thus release slot by slot without
        // knowing which are shared. The value of slots 0 to 3 in the first set ends up with eight
        // references, since the second set adds four.
        UIntValue* shared = nullptr;
        for (int32_t i = 0; i < kPageValueCount; ++i) {
            const bool continues = (i > 0 && i < 4) || (i > 8 && i < 16);
            if (!continues)
                shared = new UIntValue(0, 1);
            else
                shared->retain();
            pageValues_[size_t(set)][size_t(i)] = shared;
        }
    }
    for (int32_t i = 0; i < kPageValueCount; ++i) {
        UIntValue* value = i == 7 ? new UIntValue(0, 1) : pageValues_[0][size_t(i)];
        if (i != 7)
            value->retain();
        pageValues_[1][size_t(i)] = value;
    }
    // The banks come last because they are handed this remote: by now its control map, layer
    // values and page values can be asked for.
    addKestraneBanks(this, card);
}

PKestraneRemote::~PKestraneRemote()
{
    // The goodbye must come first: it still uses the current bank, the light records and the
    // motors value, which the lines below begin to take apart.
    deactivatePorts(false);
    for (auto& set : pageValues_)
        for (UIntValue* value : set)
            value->release();
    // These values are members and end with the remote, so they only lose their owner; those made
    // with new are released as well.
    for (UIntValue* value : {&contrast_, &brightness_, &touchSense_, &motors_, &flip_})
        value->setOwner(nullptr, 0);
    for (UIntValue* value : std::initializer_list<UIntValue*>{null_, insert_, fxSend_, masterInsert_, instrument_,
                                                              cardDynamics_, cardFXSend_})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    for (PRemoteCommandButton* button : userFunctions_)
        button->release();
    // Either slot can be null, as a mode's history fills only when its commands are used.
    for (int32_t m = 0; m < kModeCount; ++m) {
        if (previous_[size_t(m)])
            previous_[size_t(m)]->release();
        if (last_[size_t(m)])
            last_[size_t(m)]->release();
    }
}

UIntValue* PKestraneRemote::getPageValue(int32_t set, int32_t number) const
{
    return set >= 0 && set < 3 && number >= 0 && number < kPageValueCount ? pageValues_[size_t(set)][size_t(number)]
                                                                          : nullptr;
}

PRemoteCommandButton* PKestraneRemote::getUserFunction(int32_t number) const
{
    return number >= 0 && number < kUserFunctionCount ? userFunctions_[size_t(number)] : nullptr;
}

GCommand* PKestraneRemote::getLastCommand(int32_t mode) const
{
    return mode >= 0 && mode < kModeCount ? last_[size_t(mode)] : nullptr;
}

GCommand* PKestraneRemote::getPreviousCommand(int32_t mode) const
{
    return mode >= 0 && mode < kModeCount ? previous_[size_t(mode)] : nullptr;
}

// Gives null for a tag that ownValue does not know, and for the card's values when no card was
// found.
UIntValue* PKestraneRemote::getLayerValue(int32_t tag) const { return dynamic_cast<UIntValue*>(ownValue(tag)); }

UValue* PKestraneRemote::ownValue(int32_t tag) const
{
    switch (tag) {
    case kContrastTag: return &contrast_;
    case kBrightnessTag: return &brightness_;
    case kTouchSenseTag: return &touchSense_;
    case kNullTag: return null_;
    case kMotorsTag: return &motors_;
    case kInsertTag: return insert_;
    case kFXSendTag: return fxSend_;
    case kMasterInsertTag: return masterInsert_;
    case kInstrumentTag: return instrument_;
    case kCardDynamicsTag: return cardDynamics_;
    case kCardFXSendTag: return cardFXSend_;
    case kFaderFlipTag: return &flip_;
    default: return nullptr;
    }
}

UValue* PKestraneRemote::queryParameterKind5(int32_t tag)
{
    // The dial tags have no fixed value: they follow the page group that the current bank shows,
    // so the answer to one tag changes with bank and group. Without such a group it is null.
    if (tag >= kFirstDialTag && tag < kFirstDialTag + 8) {
        auto* bank = dynamic_cast<PPageGroupBank*>(getCurrentBank());
        PPageGroupCore* group = bank ? bank->getCurrentGroup() : nullptr;
        return group ? group->getDialParameter(tag - kFirstDialTag) : nullptr;
    }
    if (tag >= kContrastTag && tag <= kFaderFlipTag)
        return ownValue(tag);
    return PUniRemote::queryParameterKind5(tag);
}

bool PKestraneRemote::getParameterName(int32_t tag, CmStr& text)
{
    static const struct {
        int32_t tag;
        const char* name;
    } names[] = {{kContrastTag, "Contrast"},   {kBrightnessTag, "Brightness"}, {kTouchSenseTag, "TouchSense"},
                 {kNullTag, ""},               {kMotorsTag, "Motors"},         {kInsertTag, "Insert"},
                 {kFXSendTag, "FX Send"},      {kMasterInsertTag, "M Insert"}, {kInstrumentTag, "Instrument"},
                 {kCardFXSendTag, "FX Send"},  {kFaderFlipTag, "FaderFlip"}};
    text = "";
    if (tag >= kFirstDialTag && tag < kFirstDialTag + 8) {
        auto* bank = dynamic_cast<PPageGroupBank*>(getCurrentBank());
        PPageGroupCore* group = bank ? bank->getCurrentGroup() : nullptr;
        return group && group->getDialName(tag - kFirstDialTag, text);
    }
    // The card's dynamics value shows its current type as its name, for instance Gate for value 1,
    // and so is not in the name table.
    if (tag == kCardDynamicsTag) {
        if (!cardDynamics_)
            return false;
        cardDynamics_->getString(text);
        return true;
    }
    for (const auto& n : names)
        if (n.tag == tag) {
            // Without a card the tag counts as unknown, although its name is in the table.
            if (tag == kCardFXSendTag && !cardFXSend_)
                return false;
            text = n.name;
            return true;
        }
    return PUniRemote::getParameterName(tag, text);
}

// Only the dial tags give a value's text cut to the maximum length. For other tags the text is the
// parameter's name, and the length is not used.
bool PKestraneRemote::getParameterText(int32_t tag, CmStr& text, int32_t maximumLength)
{
    if (tag >= kFirstDialTag && tag < kFirstDialTag + 8) {
        auto* bank = dynamic_cast<PPageGroupBank*>(getCurrentBank());
        PPageGroupCore* group = bank ? bank->getCurrentGroup() : nullptr;
        text = "";
        return group && group->getDialText(tag - kFirstDialTag, text, maximumLength);
    }
    return getParameterName(tag, text);
}

UView* PKestraneRemote::createView(int32_t kind)
{
    // The setup page skips the direct base class and takes the view of the class above it.
    return kind == kSetupPageKind ? PRemote::createView(kind) : PUniRemote::createView(kind);
}

// --- Display -------------------------------------------------------------------------------

void PKestraneRemote::clearRow(int32_t row) { writeText(" ", row, 0, kRowWidth); }

void PKestraneRemote::writeText(const char* text, int32_t row, int32_t column, int32_t length)
{
    // The text is kept whichever row it is in, but changed_ is set only for a row now on one of
    // the two lines. Text for a hidden row goes out later, when setRowShown brings that row up.
    if (surface::writeRowText(rows_, text, row, column, length) && (row == line0Row_ || row == line1Row_))
        changed_ = true;
}

void PKestraneRemote::setRowShown(int32_t line, int32_t row)
{
    // Modes 0-3 are rows; 4 and above are not shown by this surface.
    if (surface::showRow(line0Row_, line1Row_, line, row, kRowCount))
        changed_ = true;
}

// The pointer is kept, not the table, so a layout must outlive its use here. It needs 32 widths,
// one for each cell; null goes back to the uniform layout.
void PKestraneRemote::setCellLayout(const uint8_t* layout) { cellLayout_ = layout ? layout : kUniformCellLayout; }

void PKestraneRemote::markSentUnknown()
{
    // No 7-bit character equals 0xFF, so the next flush finds every column different and sends
    // both lines whole.
    sentCopy_.fill(0xFF);
    changed_ = true;
}

// Frames data as a system exclusive message: header, command, data cut to 7 bits, checksum, end.
// Contrast 64 with touch sense 127 goes out as F0 39 48 08 40 7F 48 F7.
void PKestraneRemote::sendKestraneSysex(uint8_t command, const uint8_t* data, int32_t count)
{
    uint8_t bytes[8 + kRowWidth];
    int32_t length = 0;
    bytes[length++] = 0xF0;
    bytes[length++] = 0x39;
    bytes[length++] = 0x48;
    bytes[length++] = command;
    // Two bytes stay free for the checksum and the end mark; data beyond the room is dropped. The
    // buffer holds exactly a whole row with its start and length, the longest message flushDisplay
    // makes.
    for (int32_t i = 0; i < count && length < int32_t(sizeof bytes) - 2; ++i)
        bytes[length++] = data[i] & 0x7F;
    uint32_t sum = 0;
    // The sum starts behind F0 and takes in the header and the command. In the example above it is
    // 328, whose low 7 bits are 72, or hex 48.
    for (int32_t i = 1; i < length; ++i)
        sum += bytes[i];
    bytes[length++] = uint8_t(sum & 0x7F);
    bytes[length++] = 0xF7;
    sendSysex(bytes, length);
}

// Sends for each of the two lines one stretch, from the first to the last column that differs, and
// then notes it as sent. Equal columns between the two ends go along, which costs less than a
// message for each change.
void PKestraneRemote::flushDisplay()
{
    if (!changed_)
        return;
    const bool flipped = flip_.getValue() != 0;
    for (int32_t line = 0; line < 2; ++line) {
        const char* row = rows_[size_t(getLineRow(line))].data();
        uint8_t* sent = sentCopy_.data() + line * kRowWidth;
        int32_t first = 0;
        while (first < kRowWidth && uint8_t(row[first]) == sent[first])
            ++first;
        if (first == kRowWidth)
            continue;
        int32_t last = kRowWidth - 1;
        // The search from the right needs no lower limit, because it stops at the first difference
        // at the latest.
        while (uint8_t(row[last]) == sent[last])
            --last;
        // Flipped, the lines change places with the faders and dials.
        const int32_t shownLine = flipped ? 1 - line : line;
        uint8_t data[2 + kRowWidth];
        // Positions count from 1 and run on from the upper line into the lower. If columns 3 to 6
        // of the upper line differ, the start is 4 and the length 4; flipped, the start is 4 plus
        // the row width. The sent copy stays with the unflipped line, which is why applyFlip has
        // to call markSentUnknown.
        data[0] = uint8_t(first + 1 + kRowWidth * shownLine);
        data[1] = uint8_t(last - first + 1);
        std::memcpy(data + 2, row + first, size_t(last - first + 1));
        sendKestraneSysex(0x01, data, last - first + 3);
        std::memcpy(sent + first, row + first, size_t(last - first + 1));
    }
    changed_ = false;
}

void PKestraneRemote::fitText(std::string& destination, const char* text, int32_t width, int32_t alignment)
{
    // The alignment asked for counts only for widths 6 to 10; narrower cells use 1 and wider ones
    // 0.
    formatText(destination, text, width, width <= 5 ? 1 : width > 10 ? 0 : alignment);
}

void PKestraneRemote::showText(PUniRemoteControlEntry* control, int32_t, const char* text)
{
    if (!control || control->address >= 32)
        return;
    const int32_t cell = control->address;
    // A width of 0 in the layout closes a cell, so its text is dropped and does not overwrite a
    // wider neighbour.
    const int32_t width = cellLayout_ ? cellLayout_[cell] : 0;
    if (width == 0)
        return;
    std::string fitted;
    fitText(fitted, text, width, 2);
    writeText(fitted.c_str(), cell / 8, kCellPitch * (cell % 8), width);
}

void PKestraneRemote::showValue(PUniRemoteControlEntry* control, int32_t index, UValue* value)
{
    if (!control || !value)
        return;
    CmStr text;
    value->getString(text);
    std::string limited = text.text();
    limited.resize(std::min(limited.size(), size_t(control->address >= 256 ? 10 : 5)));
    showText(control, index, limited.c_str());
}

// --- Lights --------------------------------------------------------------------------------

void PKestraneRemote::sendLed(int32_t code, bool on)
{
    // The light's code gives the controller number and the value, with the low bit for on. Code
    // 0x1728 sends controller 0x17 with 0x29 for on and 0x28 for off.
    sendShortMessage(0xB0, (code >> 8) & 0x7F, (code & 0x7E) | (on ? 1 : 0));
}

// Lights the one key that belongs to a name and puts out the others, sending only the changes
// against the lit record. That record needs at least count entries. A null name puts out all
// lights; a name without a key changes nothing and returns false, which lets selectLayer try its
// next table.
bool PKestraneRemote::setExclusiveLed(const char* name, const PLedEntry* table, int32_t count, uint8_t* lit)
{
    if (!table || !lit)
        return false;
    int32_t found = -1;
    // The table's name may lie anywhere within the given name and the first hit wins, so a longer
    // name has to stand before a shorter one that it contains.
    for (int32_t i = 0; name && i < count && found < 0; ++i)
        if (std::strstr(name, table[i].name))
            found = i;
    if (name && found < 0)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const bool on = i == found;
        if (bool(lit[i]) != on) {
            lit[i] = on;
            sendLed(table[i].code, on);
        }
    }
    return true;
}

// --- Banks and layers ----------------------------------------------------------------------

void PKestraneRemote::selectBank(int32_t index)
{
    // The base switches first, since the light and the layer below depend on the new current bank.
    // Selecting the current mode's layer again then gives the new bank a layer to start with.
    PUniRemote::selectBank(index);
    if (PUniRemoteBank* bank = getCurrentBank())
        setExclusiveLed(bank->getName().text(), kBankLeds, int32_t(std::size(kBankLeds)), bankLit_.data());
    selectLayer(kModeNames[mode_]);
}

// Tries the bank's channel-function keys before the mode keys, so a name known to both lights the
// function key and leaves the mode alone. It returns true once the base has taken the layer, even
// if no light belongs to it.
bool PKestraneRemote::selectLayer(const char* name)
{
    if (!PUniRemote::selectLayer(name))
        return false;
    auto* bank = dynamic_cast<PPageGroupBank*>(getCurrentBank());
    int32_t count = 0;
    const PLedEntry* leds = bank ? bank->getLedTable(count) : nullptr;
    // The bank decides how long its table is; the record of lit keys has a fixed size, so the
    // count is cut to it.
    count = std::min(count, int32_t(functionLit_.size()));
    if (leds && setExclusiveLed(name, leds, count, functionLit_.data()))
        return true;
    if (setExclusiveLed(name, kModeLeds, kModeCount, modeLit_.data()))
        for (int32_t m = 0; m < kModeCount; ++m)
            if (std::strcmp(name, kModeNames[m]) == 0)
                mode_ = m;
    return true;
}

// --- Output --------------------------------------------------------------------------------

int32_t PKestraneRemote::physical(int32_t index) const
{
    // While flipped, the first eight faders and the dials change places, as do their touch
    // switches; the ninth fader stays. Applied twice it gives the index back, so output and input
    // both use it: fader 2 becomes dial index 11 and index 11 becomes 2.
    if (!flip_.getValue())
        return index;
    if (index >= 0 && index < 8)
        return index + kFirstDial;
    if (isDial(index))
        return index - kFirstDial;
    if (index >= kFirstTouch && index < kFirstTouch + 8)
        return index - kFirstTouch + kFirstDialTouch;
    if (index >= kFirstDialTouch && index < kFirstDialTouch + 8)
        return index - kFirstDialTouch + kFirstTouch;
    return index;
}

bool PKestraneRemote::sendFeedback(int32_t index, UValue* value)
{
    if (isDial(index) && value && !flip_.getValue()) {
        const int32_t dial = index - kFirstDial;
        // The ring is set up when another value comes to the dial, not at each change of the same
        // one. Only the address is compared, and resetBanks and applyFlip clear it to force a new
        // set-up.
        if (ringValues_[size_t(dial)] != value) {
            ringValues_[size_t(dial)] = value;
            int32_t entryMode = 0;
            PUniRemoteBank* bank = getCurrentBank();
            if (auto* entry = bank ? dynamic_cast<PUniRemoteBankValueEntry*>(bank->getEntry(index, -1)) : nullptr)
                entryMode = int32_t((entry->flags >> 16) & 0xF);
            int32_t max = 0;
            const Ring ring = ringFor(int64_t(value->getMax()) - value->getMin(), entryMode, max);
            // The control's maximum must match the new ring before the base sends the value below,
            // since both describe the same range. Forgetting the sent value makes that send happen
            // even if the number is the same as the last one.
            if (PUniRemoteControlEntry* control = getControlMap()->getControl(index))
                control->max = uint32_t(max);
            sendRing(dial, ring);
            forgetSentValue(index);
        }
    }
    return PUniRemote::sendFeedback(index, value);
}

void PKestraneRemote::sendRing(int32_t dial, const Ring& ring)
{
    Ring& cached = rings_[size_t(dial)];
    // Values of like range share a ring, so changing between them costs no message.
    if (cached.mode == ring.mode && cached.resolution == ring.resolution && cached.steps == ring.steps)
        return;
    cached = ring;
    // Resolution and steps go out as two 7-bit halves, the low one first: 600 becomes 88 and 4,
    // 2000 becomes 80 and 15.
    const uint8_t data[] = {uint8_t(dial),
                            uint8_t(ring.mode),
                            uint8_t(ring.resolution & 0x7F),
                            uint8_t((ring.resolution >> 7) & 0x7F),
                            uint8_t(ring.steps & 0x7F),
                            uint8_t((ring.steps >> 7) & 0x7F)};
    sendKestraneSysex(0x05, data, int32_t(sizeof data));
}

// Sends a value to the physical control that stands for the logical index. Faders are bent to the
// surface's curve and kept for later; dials with a switch get the two ends of their range; the
// rest passes unchanged.
void PKestraneRemote::sendControl(PUniRemoteControlEntry* control, int32_t index, uint32_t value)
{
    if (!control)
        return;
    const int32_t target = physical(index);
    PUniRemoteControlEntry* out = target == index ? control : getControlMap()->getControl(target);
    if (!out)
        return;
    if (isFader(target)) {
        // Kept before the motors are asked, so that update can send the positions when the motors
        // come on.
        lastFader_[size_t(target)] = value;
        if (!motors_.getValue())
            return;
        // A read-back of -1 means that the fader's next report is awaited; handleControl takes
        // that one as the place where the motor stopped.
        readBack_[size_t(target)] = -1;
        sentFader_[size_t(target)] = int32_t(value);
        // The full range is squeezed a little and lifted off the lower stop before the curve: 0
        // becomes 288 and goes out as 150, while 16383 becomes 15887 and goes out as 16070.
        const int32_t t = int32_t(value) * 975 / 1024 + 288;
        PUniRemote::sendControl(out, target, uint32_t(programToSurface(t)));
        return;
    }
    // A switch on a dial: the ring all off or all on.
    if (isDial(target) && control->max == 1) {
        PUniRemote::sendControl(out, target, value ? 16383 : 0);
        return;
    }
    PUniRemote::sendControl(out, target, value);
}

// --- Input ---------------------------------------------------------------------------------

void PKestraneRemote::handleControl(int32_t index, uint32_t value)
{
    // The index is still the physical one here, so the fader correction must come before the swap.
    if (isFader(index)) {
        const int32_t p = surfaceToProgram(int32_t(value));
        int32_t& ref = readBack_[size_t(index)];
        if (ref < 0) {
            // The first position after a motor move only says where the motor stopped.
            ref = p;
            return;
        }
        // The motor seldom stops exactly where it was sent, so later positions are stretched to
        // make the resting place mean the sent value. With 8000 sent and a rest at 8200, a report
        // of 8200 gives 8000 and one of 4100 gives 4000. No jump occurs when the hand takes over,
        // and the ends of the travel stay in reach.
        const int32_t s = sentFader_[size_t(index)];
        // The stretch runs from the rest to the end on the side the fader moves to. Too near that
        // end the divisor would be small or zero, so the plain position is used there.
        if (p > ref && ref < 15999)
            value = uint32_t(16383 - (16383 - p) * (16383 - s) / (16383 - ref));
        else if (p <= ref && ref > 384)
            value = uint32_t(p * s / ref);
        else
            value = uint32_t(p);
    }
    const int32_t logical = physical(index);
    if (isDial(logical)) {
        lastDialTime_ = gKestraneClock();
        auto* bank = dynamic_cast<PPageGroupBank*>(getCurrentBank());
        // The first turn of a dial brings up row 0 and remembers the row it replaces; a savedRow_
        // of 0 or more says that this has happened, so further turns do not overwrite it. The idle
        // message puts the old row back after the timeout.
        if (savedRow_ < 0 && bank && bank->allowsValueRow(logical - kFirstDial)) {
            savedRow_ = line0Row_;
            setRowShown(0, 0);
        }
    }
    PUniRemote::handleControl(logical, value);
}

// --- Value changes -------------------------------------------------------------------------

void PKestraneRemote::applyFlip()
{
    // Brings the surface in line after the swap. The maxima and the cleared records must come
    // before the feedback, because sendFeedback compares with those records and scales by the
    // maximum.
    PUniRemoteControlMap* map = getControlMap();
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t fader = i, dial = kFirstDial + i;
        // The logical control that now sits on a fader gets the fader's full range. Back in the
        // normal state, feedback gives the dial its own maximum again through the new ring.
        if (PUniRemoteControlEntry* control = map->getControl(flip_.getValue() ? dial : fader))
            control->max = 16383;
        ringValues_[size_t(i)] = nullptr;
        forgetSentValue(fader);
        forgetSentValue(dial);
        if (UValue* v = getBoundValue(fader))
            sendFeedback(fader, v);
        if (UValue* v = getBoundValue(dial))
            sendFeedback(dial, v);
    }
    // The two text lines change places as well, and the sent copy no longer matches what the
    // surface shows.
    markSentUnknown();
}

// Turns a layer value into the name of its page group and selects that: insert value 1 gives
// Insert2, dynamics value 1 gives DynGate. Other values are ignored.
void PKestraneRemote::applyLayerValue(UIntValue* value)
{
    std::string name;
    const int32_t n = value->getValue() + 1;
    if (value == insert_)
        name = numbered("Insert%d", n);
    else if (value == fxSend_ || value == cardFXSend_)
        name = numbered("Send FX%d", n);
    else if (value == masterInsert_)
        name = numbered("Master FX%d", n);
    else if (value == instrument_)
        name = numbered("Instr%d", n);
    else if (value == cardDynamics_) {
        CmStr type;
        value->getString(type);
        name = std::string("Dyn") + type.text();
    } else
        return;
    // A group already shown is not selected again. handleKestraneAction empties the current name
    // when it wants that to happen.
    if (currentGroupName_.compare(CmStr(name.c_str())) != 0)
        selectLayer(name.c_str());
}

void PKestraneRemote::update(CmObject* sender, int32_t hint)
{
    // Each branch compares with what was last sent, so a notice without a real change sends
    // nothing. The base gets the notice in either case.
    if (hint == UValue::kHintChanged && sender) {
        if (sender == &contrast_ && sentContrast_ != contrast_.getValue()) {
            sentContrast_ = contrast_.getValue();
            // Contrast and touch sense share this message, so the current touch sense has to go
            // with it.
            const uint8_t data[] = {uint8_t(contrast_.getValue()), uint8_t(touchSense_.getValue())};
            sendKestraneSysex(0x08, data, 2);
        } else if (sender == &brightness_ && sentBrightness_ != brightness_.getValue()) {
            sentBrightness_ = brightness_.getValue();
            const uint8_t data[] = {uint8_t(brightness_.getValue())};
            sendKestraneSysex(0x0C, data, 1);
        } else if (sender == &touchSense_ && sentTouchSense_ != touchSense_.getValue()) {
            sentTouchSense_ = touchSense_.getValue();
            sendShortMessage(0xB0, 0x1E, touchSense_.getValue() & 0x7F);
        } else if (sender == &motors_ && motorsOn_ != bool(motors_.getValue())) {
            motorsOn_ = motors_.getValue() != 0;
            if (motorsOn_)
                for (int32_t i = 0; i < kFaderCount; ++i)
                    sendControl(getControlMap()->getControl(i), i, lastFader_[size_t(i)]);
        } else if (sender == &flip_ && flipped_ != bool(flip_.getValue())) {
            flipped_ = flip_.getValue() != 0;
            applyFlip();
        } else if (auto* layer = dynamic_cast<UIntValue*>(sender);
                   layer && (layer == insert_ || layer == fxSend_ || layer == masterInsert_ || layer == instrument_ ||
                             (layer == cardDynamics_ && layer) || (layer == cardFXSend_ && layer))) {
            applyLayerValue(layer);
        }
    }
    PUniRemote::update(sender, hint);
}

// --- Keypad --------------------------------------------------------------------------------

GCommand* PKestraneRemote::modeCommand(int32_t n) const
{
    // Builds the command that a typed number means in the current mode, or null if it means
    // nothing there. The caller owns the result. The number -1 stands for the Enter key and has a
    // command only in mode 7.
    auto command = [](const char* category, const std::string& name) {
        return new GCommand(category, name.c_str(), name.c_str());
    };
    auto locator = [&](const char* left, const char* right, const char* marker) -> GCommand* {
        // A number the transport has no marker for does nothing (and leaves the history).
        if (n < 1 || n > kMarkerCount)
            return nullptr;
        // Numbers 1 and 2 are the two locators and the markers begin at 3: in mode 1, typing 3
        // gives To Marker 3, and 0 gives nothing.
        return command("Transport", n == 1 ? left : n == 2 ? right : numbered(marker, n));
    };
    switch (mode_) {
    case 0: return n >= 0 ? command("Window Layout", numbered("Layout %d", n)) : nullptr;
    case 1: return locator("To Left Locator", "To Right Locator", "To Marker %d");
    case 2: return locator("Set Left Locator", "Set Right Locator", "Set Marker %d");
    case 3: return locator("Delete Left Locator", "Delete Right Locator", "Delete Marker %d");
    case 4: return n >= 0 ? command(kCategory, numbered("Fader Set %d", n)) : nullptr;
    case 5: {
        PRemoteCommandButton* button = getUserFunction(n);
        // A button with no category or no command counts as empty and does nothing.
        if (!button || !*button->getCategory() || !*button->getCommand())
            return nullptr;
        return command(button->getCategory(), button->getCommand());
    }
    case 7: {
        static const struct {
            int32_t number;
            const char* name;
        } cursor[] = {{0, "Space"}, {1, "Alt"}, {2, "Down"}, {4, "Left"}, {6, "Right"}, {7, "Tab"}, {8, "Up"}, {-1, "Enter"}};
        for (const auto& c : cursor)
            if (c.number == n)
                return command("Cursor", c.name);
        return nullptr;
    }
    default: return nullptr;
    }
}

namespace {

// The command the program knows by these names, else the one built.
void run(GCommand* command)
{
    if (GCommand* known = GCommandManager::instance().findCommand(command->getCategory().text(), command->getName().text()))
        known->execute(0);
    else
        command->execute(0);
}

bool sameCommand(const GCommand* a, const GCommand* b)
{
    // Null equals nothing, not even null, so a mode's first command enters the history.
    return a && b && a->getCategory().compare(b->getCategory()) == 0 && a->getName().compare(b->getName()) == 0;
}

} // namespace

// A digit alone is a complete number and acts at once. Digit 10 announces a two-digit number: 10,
// 2, 5 makes 25, which in mode 0 runs Layout 25. The state is cleared before the command runs.
void PKestraneRemote::keypad(int32_t digit)
{
    if (digit == 10) {
        typedNumber_ = 0;
        tensPending_ = true;
        return;
    }
    if (tensPending_) {
        typedNumber_ = digit * 10;
        tensPending_ = false;
        return;
    }
    const int32_t number = typedNumber_ + digit;
    typedNumber_ = 0;
    tensPending_ = false;
    GCommand* command = modeCommand(number);
    if (!command)
        return;
    run(command);
    GCommand*& last = last_[size_t(mode_)];
    GCommand*& previous = previous_[size_t(mode_)];
    // A repeat leaves the history as it is, or both slots would hold the same command and ZAP
    // would have nothing to go back to. The new copy is released, as the kept one serves.
    if (sameCommand(command, last)) {
        command->release();
        return;
    }
    if (previous)
        previous->release();
    // The references move along with the pointers: the older command was released above, and last
    // takes over the one that modeCommand gave.
    previous = last;
    last = command;
}

// Handles the actions that belong to this surface and returns false for the others, which
// handleMessage then passes to the base. True means taken, even when there was nothing to do.
bool PKestraneRemote::handleKestraneAction(const char* category, const char* name)
{
    if (std::strcmp(category, "Cursor") == 0)
        return surface::pressCursorKey(name);
    if (std::strcmp(category, kCategory) != 0)
        return false;
    if (std::strcmp(name, "Switch Display") == 0) {
        auto* bank = dynamic_cast<PPageGroupBank*>(getCurrentBank());
        if (!bank || !bank->allowsValueRow(-1))
            return true;
        if (savedRow_ < 0) {
            savedRow_ = line0Row_;
            setRowShown(0, 0);
        } else {
            setRowShown(0, savedRow_);
            savedRow_ = -1;
        }
        // This time value tells the idle check to leave the row up, so a row called by key stays
        // until the key is pressed again. Turning a dial sets a real time, and the timeout then
        // applies once more.
        lastDialTime_ = 0x7FFFFFFF;
        flushDisplay();
        return true;
    }
    if (std::strcmp(name, "ZAP") == 0) {
        GCommand*& last = last_[size_t(mode_)];
        GCommand*& previous = previous_[size_t(mode_)];
        if (previous) {
            run(previous);
            // The two commands change places after the run, so pressing the key again goes back to
            // the other one.
            std::swap(previous, last);
        }
        return true;
    }
    if (name[0] == '#') {
        char* end = nullptr;
        const long digit = std::strtol(name + 1, &end, 10);
        // The whole rest of the name must be a number from 0 to 10; a lone # or trailing letters
        // are refused.
        if (end == name + 1 || *end != 0 || digit < 0 || digit > 10)
            return false;
        keypad(int32_t(digit));
        return true;
    }
    if (std::strcmp(name, "Enter") == 0) {
        // Enter drops a number begun with digit 10. Its command does not enter the history.
        typedNumber_ = 0;
        tensPending_ = false;
        if (GCommand* command = modeCommand(-1)) {
            run(command);
            command->release();
        }
        return true;
    }
    if (std::strncmp(name, "Fader Set", 9) == 0) {
        if (!dynamic_cast<PKestraneZOVMixerSetBank*>(getCurrentBank()))
            selectBankByName("Fader Set");
        const int32_t number = std::atoi(name + 9);
        // The bank is asked for again because the selection above may have changed it. Fader Set 3
        // sets the selector to 2; a missing number or 0 only brings up the bank.
        if (auto* bank = dynamic_cast<PKestraneZOVMixerSetBank*>(getCurrentBank()); bank && number > 0)
            if (UValue* selector = bank->getSetSelector())
                selector->changeValue(number - 1);
        return true;
    }
    const struct {
        const char* action;
        UIntValue* value;
    } reapply[] = {{"Send FX", fxSend_}, {"Master FX", masterInsert_}, {"Instr", instrument_}, {"Insert", insert_}};
    for (const auto& r : reapply)
        if (std::strcmp(name, r.action) == 0) {
            // The same value again selects its group again.
            currentGroupName_ = "";
            r.value->changeValue(r.value->getValue());
            return true;
        }
    return false;
}

bool PKestraneRemote::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(kIdleMessage)) {
        const int32_t now = gKestraneClock();
        // The old row returns once the last dial turn is longer ago than the timeout, unless the
        // row was called by key.
        if (savedRow_ >= 0 && lastDialTime_ != 0x7FFFFFFF && now - lastDialTime_ > kValueRowTimeoutMs) {
            setRowShown(0, savedRow_);
            savedRow_ = -1;
        }
        // The display is sent before and after the base's idle work, so that text written by it
        // does not wait for the next idle message.
        flushDisplay();
        const bool handled = PUniRemote::handleMessage(message);
        flushDisplay();
        return handled;
    }
    if (message->isID(kActionPerform))
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            action && handleKestraneAction(action->getCategory().text(), action->getName().text())) {
            flushDisplay();
            setMessageAnswer(message, 1);
            return true;
        }
    const bool handled = PUniRemote::handleMessage(message);
    flushDisplay();
    return handled;
}

// --- Connection ----------------------------------------------------------------------------

void PKestraneRemote::resetBanks()
{
    // Forgets what the surface was told, since after a connection it may show anything. The
    // waiting text goes out before the base resets the banks.
    for (Ring& ring : rings_)
        ring = Ring{};
    ringValues_.fill(nullptr);
    // With -1 a fader's first report is taken as its resting place and is not passed on.
    readBack_.fill(-1);
    motors_.setValue(1);
    // Kept equal to the value, because update would otherwise miss a later change to off.
    motorsOn_ = true;
    // No level equals -1, so the next notice of each value is sent whatever went out before.
    sentContrast_ = sentBrightness_ = sentTouchSense_ = -1;
    writeText(kPreparingText, 0, 0, kRowWidth);
    writeText(" ", 1, 0, kRowWidth);
    setRowShown(0, 0);
    setRowShown(1, 1);
    flushDisplay();
    // The flush above marked the waiting text as sent; forgetting that makes the next flush send
    // both lines whole.
    markSentUnknown();
    PUniRemote::resetBanks();
    contrast_.changeValue(64);
    brightness_.changeValue(4);
    selectLayer("Pan ");
    // This sets the keypad's mode, so typed numbers go to locators and markers at first.
    selectLayer("Jump");
    flushDisplay();
}

// Puts out the lights, stops the motors and leaves a closing text before the base shuts the ports.
// The base call has to be last, since the messages need an open output. An inactive remote goes
// straight to the base.
bool PKestraneRemote::deactivatePorts(bool flag)
{
    if (isActive() && !saying_) {
        // A call that comes in during the goodbye does not begin it again.
        saying_ = true;
        int32_t count = 0;
        auto* bank = dynamic_cast<PPageGroupBank*>(getCurrentBank());
        const PLedEntry* leds = bank ? bank->getLedTable(count) : nullptr;
        // A null name puts out what the records say is lit. Without a table from the bank nothing
        // happens here.
        setExclusiveLed(nullptr, leds, std::min(count, int32_t(functionLit_.size())), functionLit_.data());
        setExclusiveLed(nullptr, kBankLeds, int32_t(std::size(kBankLeds)), bankLit_.data());
        setExclusiveLed(nullptr, kModeLeds, kModeCount, modeLit_.data());
        motors_.changeValue(0);
        // Even values mean off. These loops reach keys that have no lit record: the transport from
        // 0x1618 to 0x1624, then Write to BankSets from 0x1602 to 0x160A, then the Select, Mute
        // and Solo keys from 0x1500 to 0x1532.
        for (int32_t i = 24; i <= 36; i += 2)
            sendShortMessage(0xB0, 0x16, i);
        for (int32_t i = 2; i <= 10; i += 2)
            sendShortMessage(0xB0, 0x16, i);
        for (int32_t i = 0; i <= 50; i += 2)
            sendShortMessage(0xB0, 0x15, i);
        writeText(kTerminatedText, 0, 0, kRowWidth);
        writeText(goodbyeLine().c_str(), 1, 0, kRowWidth);
        setRowShown(0, 0);
        setRowShown(1, 1);
        flushDisplay();
        // The output hands each message to the driver before it returns: nothing waits.
        saying_ = false;
    }
    return PUniRemote::deactivatePorts(flag);
}

// --- Registration --------------------------------------------------------------------------

namespace {

CmObject* makeKestraneRemote(CmObject*) { return new PKestraneRemote; }

bool registerKestraneComponent()
{
    // Makes the remote known under its device class name, so that the program can create it
    // through the factory above.
    FComponentManager::registerComponent("Device Class", PKestraneRemote::kDeviceClass, 1, &makeKestraneRemote);
    return true;
}

bool nothingToShutDown() { return true; }

} // namespace

void registerKestraneRemoteClasses()
{
    registerClass<PKestraneRemote>(PUniRemote::classRecord(), &createDefaultInstance<PKestraneRemote>);
    registerClass<PKestraneNullValue>(UIntValue::classRecord(), &createDefaultInstance<PKestraneNullValue>);
    registerClass<PKestraneInsertLayerValue>(UIntValue::classRecord(), &createDefaultInstance<PKestraneInsertLayerValue>);
    registerClass<PKestraneFXSendLayerValue>(UIntValue::classRecord(), &createDefaultInstance<PKestraneFXSendLayerValue>);
    registerClass<PKestraneMasterFXLayerValue>(UIntValue::classRecord(),
                                               &createDefaultInstance<PKestraneMasterFXLayerValue>);
    registerClass<PKestraneVsiLayerValue>(UIntValue::classRecord(), &createDefaultInstance<PKestraneVsiLayerValue>);
    registerClass<PKestraneDS2416DynamicLayerValue>(UIntValue::classRecord(),
                                                    &createDefaultInstance<PKestraneDS2416DynamicLayerValue>);
}

void registerKestraneRemoteHooks()
{
    // Both objects are static, so they are made at the first call and a further call adds nothing.
    static FInitializer start(&registerKestraneComponent, "PKestraneRemote");
    static FTerminator stop(&nothingToShutDown, "PKestraneRemote");
}

} // namespace lumetra
