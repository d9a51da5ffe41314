/*
 * Edits the bytes of a MIDI system exclusive message in a table of hex cells, with a binary and a
 * decimal field showing the same byte. The controller copies the incoming chunk into its own byte
 * list, and cell edits, field edits, inserts, deletes and imports change that list, from which new
 * chunks are built. The table definition holds no data: it asks the controller for bytes and
 * writes committed cell text back through it. Switches and fields report to the controller's
 * update, which picks the action by tag. The current table cell is the shared state that decides
 * which byte a field, insert or delete acts on.
 */
#include "editors/midieditors/sysex/PSysexEditController.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "devices/core/PMidiEvent.h"
#include "devices/core/PPort.h"
#include "editors/midi/PMidiEditInput.h"
#include "midi/data/SysexFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/text/HexDigits.h"
#include "foundation/text/UTranslatedString.h"
#include "midi/tracks/MMidiTrack.h"
#include "persistence/files/FFileType.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIViewElement.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UTranslatedString kAddress{"Address"};
UTranslatedString kNotValid{"Sysex-File not valid! Correct it?"};
UTranslatedString kOK{"OK"};
UTranslatedString kCancel{"Cancel"};
UTranslatedString kOpenTitle{"Open Midi-Sysex-File"};
UTranslatedString kSaveTitle{"Save Midi-Sysex-File"};

constexpr int32_t kAddressWidth = 70;
constexpr int32_t kByteWidth = 30;
constexpr int32_t kAsciiWidth = 100;
constexpr int32_t kCellInset = 3;
constexpr int32_t kTextEditStyle = 2;
constexpr int32_t kCellFont = 9;
// Printable ASCII runs from 32 up to, but not including, 127.
constexpr int32_t kFirstCharacter = 32;
constexpr int32_t kDelete = 127;

// One more digit of a number, held at the largest int instead of overflowing.
int32_t shiftIn(int32_t v, int32_t base, int32_t digit)
{
    // The test is rearranged so that it can't overflow itself. In base 16, 0x7FFFFFF followed by F
    // still fits and gives exactly INT_MAX, while 0x8000000 is too large for one more digit. Once
    // the limit is reached, further digits leave it there.
    if (v > (INT_MAX - digit) / base)
        return INT_MAX;
    return v * base + digit;
}

// A hex number as a scanf "%x" reads it (blanks, a sign, an optional 0x); 0 when no
// digit follows.
int32_t parseHex(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // The prefix is skipped only if a hex digit follows it, so "0x" alone is read as the digit 0.
    // With a sign in front, "-0x1F" gives -31.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigitValue(text[2]) >= 0)
        text += 2;
    int32_t v = 0;
    // Reading stops at the first character that isn't a hex digit, which includes the terminator,
    // so trailing text is ignored. As v is at most INT_MAX, negating it below can't overflow.
    for (; hexDigitValue(*text) >= 0; ++text)
        v = shiftIn(v, 16, hexDigitValue(*text));
    return negative ? -v : v;
}

void alert(const std::string& message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message;
    request.buttons = {kOK.getText()};
    dialogs::alertBackend().run(request);
}

UValue* makeSwitch(CmObject* owner, int32_t tag)
{
    auto* value = new UValue;
    value->setType(UValue::kTypeOnOff);
    value->setOwner(owner, tag);
    return value;
}

// Detaches the value before giving up this reference, because a control may still hold the value
// and must not make it report to an owner that is gone. The pointer is taken by reference so that
// it can be cleared too.
void drop(UValue*& value)
{
    if (value) {
        value->setOwner(nullptr, value->getTag());
        value->release();
        value = nullptr;
    }
}

} // namespace

// --- The table's cells ---------------------------------------------------------------------------

PSysexMatrixDef::~PSysexMatrixDef()
{
    // The cell editor may outlive this definition and still hold the text value, so the owner is
    // cleared before the release.
    if (cellText_) {
        cellText_->setOwner(nullptr, kCellTextTag);
        cellText_->release();
    }
}

// Gives the text of one cell and whether its byte may be changed. False means that there is
// nothing to show: a row past the data, an unknown column, or a place behind the last byte in a
// short last row. Without a controller the count is 0, so no cell has text.
bool PSysexMatrixDef::cellText(int32_t column, int32_t row, std::string& text, bool& editable) const
{
    text.clear();
    editable = false;
    const int32_t count = controller_ ? controller_->countBytes() : 0;
    const int32_t first = PSysexEditController::kBytesPerRow * row;
    if (row < 0 || first >= count)
        return false;
    char buffer[16];
    if (column == PSysexEditController::kAddressColumn) {
        std::snprintf(buffer, sizeof buffer, "%06X", unsigned(first));
        text = buffer;
        return true;
    }
    if (column == PSysexEditController::kAsciiColumn) {
        for (int32_t i = first; i < count && i < first + PSysexEditController::kBytesPerRow; ++i) {
            // One character is added per byte, so the text is as long as the row has bytes. 0x41
            // gives "A" and 0xF0 a blank.
            const uint8_t byte = controller_->getByte(i);
            // Control codes and bytes above 127 have no character of their own: a blank.
            text += byte < kFirstCharacter || byte >= kDelete ? ' ' : char(byte);
        }
        return true;
    }
    if (column < 1 || column > PSysexEditController::kBytesPerRow)
        return false;
    const int32_t index = PSysexEditController::byteIndex(row, column);
    if (index >= count)
        return false;
    std::snprintf(buffer, sizeof buffer, "%02X", unsigned(controller_->getByte(index)));
    text = buffer;
    editable = controller_->isEditable(column, row);
    return true;
}

bool PSysexMatrixDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    std::string text;
    bool editable = false;
    if (!port || !cellText(column, row, text, editable))
        return false;
    // The port is used beyond this cell, so its font is put back after drawing. Gray marks what
    // can't be edited: addresses, the ASCII text and the first and last byte.
    const UFont saved = port->getFont();
    UFont font = saved;
    font.setColor(UColor(editable ? UColor::kBlack : UColor::kGray70));
    port->setFont(font);
    port->drawTextInRect(text.c_str(), cell, 1, kCellInset);
    port->setFont(saved);
    return true;
}

// Opens a text editor over an editable cell, filled with the byte in two hex digits. The string
// value is made on first use and kept for later cells; its commits arrive in update below.
bool PSysexMatrixDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (row < 0 || !controller_ || !controller_->isEditable(column, row) || !view_)
        return false;
    if (!cellText_) {
        cellText_ = new UStringValue("");
        cellText_->setOwner(this, kCellTextTag);
    }
    const uint8_t byte = controller_->getByte(PSysexEditController::byteIndex(row, column));
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", unsigned(byte));
    cellText_->assign(buffer);
    auto* edit = new UTextEdit(cell, kTextEditStyle, cellText_, nullptr, 0);
    edit->setAlignment(UTextDisplay::kAlignLeft);
    edit->setTextBrush(UBrush(UColor::kWhite));
    if (UScheme* scheme = view_->getScheme())
        edit->setFont(scheme->getFont(kCellFont));
    view_->setCellEditor(edit);
    controller_->showByte(byte);
    return true;
}

// Answers whether a cell may become current, and as a side effect shows its byte in the binary and
// decimal fields. Refusing the frame bytes here keeps the selection on data that may be changed.
bool PSysexMatrixDef::canSelectCell(int32_t column, int32_t row)
{
    if (!controller_ || !controller_->isEditable(column, row))
        return false;
    controller_->showByte(controller_->getByte(PSysexEditController::byteIndex(row, column)));
    return true;
}

void PSysexMatrixDef::update(CmObject* sender, int32_t hint)
{
    if (sender != cellText_ || !cellText_) {
        UMatrixDef::update(sender, hint);
        return;
    }
    // A commit while the editor is taken down at the controller's end changes nothing.
    if (!controller_)
        return;
    // Typed text is read, limited and cut to eight bits, then written back in its final form.
    // "1ff" is 511: in hex mode the low eight bits leave FF, otherwise the limit makes it 7F.
    const int32_t v = controller_->clamp(parseHex(cellText_->getText().text()));
    const uint8_t byte = uint8_t(v & 0xFF);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", unsigned(byte));
    cellText_->assign(buffer);
    // The target is the table's current cell, not a position remembered when the editor opened, so
    // that cell must still be current when the commit arrives. With no current cell the index is
    // -1 and setByte ignores it.
    controller_->setByte(controller_->currentIndex(), byte);
    controller_->showByte(byte);
}

// --- The controller ------------------------------------------------------------------------------

PSysexEditController::PSysexEditController(const PSysexChunk* data, MEditContext* context, UWindow* dialog,
                                           bool hexMode)
    : context_(context), dialog_(dialog), hexMode_(hexMode)
{
    // The bytes are copied, so edits don't reach the chunk passed in; makeChunk delivers the
    // result. A null chunk leaves the list empty.
    for (int32_t i = 0; data && i < data->getLength(); ++i)
        bytes_.push_back(data->getByte(i));
}

PSysexEditController::~PSysexEditController()
{
    if (table_) {
        // The table may live on in its window after this release. Its definition is therefore cut
        // off first, and then answers without touching the controller.
        if (auto* definition = dynamic_cast<PSysexMatrixDef*>(table_->getMatrixDef()))
            definition->setController(nullptr);
        table_->release();
    }
    for (UValue** value : {&ok_, &cancel_, &insert_, &delete_, &import_, &export_, &send_})
        drop(*value);
    // drop needs a reference to a UValue pointer, and the members have derived types, so copies
    // are passed. The members themselves keep their old addresses.
    UValue* binary = binary_;
    UValue* decimal = decimal_;
    drop(binary);
    drop(decimal);
}

// Finds the value that belongs to a control's name, making it on the first request and returning
// the same object afterwards. The controller keeps its reference until it is destroyed. An unknown
// or null name gives null. The tag set here is what update later switches on.
UValue* PSysexEditController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    struct Switch {
        const char* name;
        UValue* PSysexEditController::*value;
        int32_t tag;
    };
    static constexpr Switch kSwitches[] = {
        {"ok", &PSysexEditController::ok_, kOkTag},
        {"cancel", &PSysexEditController::cancel_, kCancelTag},
        {"insert", &PSysexEditController::insert_, kInsertTag},
        {"delete", &PSysexEditController::delete_, kDeleteTag},
        {"import", &PSysexEditController::import_, kImportTag},
        {"export", &PSysexEditController::export_, kExportTag},
        {"send", &PSysexEditController::send_, kSendTag},
    };
    for (const Switch& entry : kSwitches)
        if (std::strcmp(name, entry.name) == 0) {
            if (!(this->*entry.value))
                this->*entry.value = makeSwitch(this, entry.tag);
            return this->*entry.value;
        }
    if (std::strcmp(name, "binary") == 0) {
        if (!binary_) {
            binary_ = new UStringValue("00000000");
            binary_->setOwner(this, kBinaryTag);
        }
        return binary_;
    }
    if (std::strcmp(name, "decimal") == 0) {
        if (!decimal_) {
            // Hex mode accepts signed as well as unsigned input, so -1 can be typed for 255.
            // Otherwise the field is held to seven bits, the range of MIDI data bytes.
            decimal_ = hexMode_ ? new UIntValue(-128, 255) : new UIntValue(0, 127);
            decimal_->setValue(0);
            decimal_->setOwner(this, kDecimalTag);
        }
        return decimal_;
    }
    return nullptr;
}

// The order must match the column numbers used in cellText: address first, then the bytes, then
// ASCII.
UColumnList* PSysexEditController::makeColumns()
{
    auto* columns = new UColumnList(0);
    columns->addColumn(kAddressWidth, kAddress.getText(), kAddressWidth, UColumn::kShown);
    for (int32_t i = 0; i < kBytesPerRow; ++i) {
        // A title is a single character counted up from '0', which gives digits for no more than
        // ten byte columns.
        const char title[2] = {char('0' + i), 0};
        columns->addColumn(kByteWidth, title, kByteWidth, UColumn::kShown);
    }
    columns->addColumn(kAsciiWidth, "ASCII", kAsciiWidth, UColumn::kShown);
    return columns;
}

UView* PSysexEditController::createCustomView(UIElement* element, UIDescription*)
{
    // The kind is checked before the cast to a view element below. A second request for the table
    // gets null, since the controller keeps track of one.
    const bool isView = element && element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
    if (!isView || table_ || std::strcmp(element->getName().text(), kMatrixName) != 0)
        return nullptr;
    const URect rect = getSkinViewRect(static_cast<UIViewElement*>(element));
    table_ = new UMatrixView(rect, kMatrixFlags, new PSysexMatrixDef(this), makeColumns(), kHeaderHeight);
    // Rounds up so that a partly filled last row counts. With eight bytes per row, for example, 17
    // bytes would need (17 + 7) / 8 = 3 rows.
    table_->setRowCount((countBytes() + kBytesPerRow - 1) / kBytesPerRow);
    table_->retain(); // the controller's own: its definition is told when the controller goes
    return table_;
}

uint8_t PSysexEditController::getByte(int32_t index) const
{
    return index >= 0 && index < countBytes() ? bytes_[size_t(index)] : 0;
}

void PSysexEditController::setByte(int32_t index, uint8_t byte)
{
    if (index >= 0 && index < countBytes())
        bytes_[size_t(index)] = byte;
}

bool PSysexEditController::isEditable(int32_t column, int32_t row) const
{
    if (column < 1 || column > kBytesPerRow || row < 0)
        return false;
    const int32_t index = byteIndex(row, column);
    // The first and last byte are the frame, F0 and F7 in a MIDI sysex message, and stay fixed.
    // With five bytes, indexes 1 to 3 can be edited; with two or fewer, none.
    return index >= 1 && index < countBytes() - 1;
}

// Gives the byte index of the current cell, or -1 without a table, a row or a byte column. The
// index isn't compared with the byte count, so callers must do that, as setByte and insertOrDelete
// do.
int32_t PSysexEditController::currentIndex() const
{
    if (!table_)
        return -1;
    const int32_t row = table_->getCurrentRow(), column = table_->getCurrentColumn();
    if (row < 0 || column < 1 || column > kBytesPerRow)
        return -1;
    return byteIndex(row, column);
}

int32_t PSysexEditController::clamp(int32_t v) const
{
    // A negative number is taken as a signed byte: -1 becomes 255 and -128 becomes 128. Larger
    // results aren't cut here; the eight-bit mask comes when the byte is stored.
    if (v < 0)
        return v + 256;
    if (!hexMode_ && v > 127)
        return 127;
    return v;
}

std::string PSysexEditController::binaryText(int32_t value)
{
    std::string text;
    // The unsigned copy shifts in zeros, so the loop ends for negative values too. 5 gives "101",
    // padded below to "00000101"; 0 adds no digits and becomes eight zeros.
    for (uint32_t v = uint32_t(value); v; v >>= 1)
        text.insert(text.begin(), char('0' + (v & 1)));
    if (text.size() < 8)
        text.insert(0, 8 - text.size(), '0');
    return text;
}

int32_t PSysexEditController::parseBinary(const char* text)
{
    int32_t v = 0;
    // A character other than '1' counts as a 0 digit instead of ending the number, so "1 1" reads
    // as 101, which is 5. Null text gives 0.
    for (; text && *text; ++text)
        v = shiftIn(v, 2, *text == '1' ? 1 : 0);
    return v;
}

void PSysexEditController::showByte(uint8_t byte)
{
    if (binary_)
        binary_->assign(binaryText(byte).c_str());
    if (decimal_)
        decimal_->setValue(byte);
}

// Stores a field's value in the current byte and redraws the whole row, because the ASCII column
// shows that byte as well.
void PSysexEditController::storeCurrent(int32_t v)
{
    setByte(currentIndex(), uint8_t(v & 0xFF));
    if (table_ && table_->getCurrentRow() >= 0)
        table_->redrawRow(table_->getCurrentRow());
}

// Builds a new chunk from the present bytes. The caller owns the reference and must release it, as
// send does.
PSysexChunk* PSysexEditController::makeChunk() const
{
    auto* chunk = new PSysexChunk();
    for (uint8_t byte : bytes_)
        chunk->appendByte(byte);
    return chunk;
}

void PSysexEditController::refreshTable()
{
    if (!table_)
        return;
    const int32_t rows = (countBytes() + kBytesPerRow - 1) / kBytesPerRow;
    if (table_->getRowCount() != rows)
        table_->setRowCount(rows);
    // Needed even if the row count is unchanged, since an insert or delete moves the bytes behind
    // it.
    table_->invalidateAll();
}

// Inserts a zero byte at the current cell or removes the byte there, then moves the selection to a
// cell that may be edited. Delete without a current cell does nothing.
void PSysexEditController::insertOrDelete(bool insert)
{
    int32_t i = currentIndex();
    const bool noCell = i < 0;
    // Without a cell, the new byte goes directly behind the first one: F0 41 F7 becomes F0 00 41
    // F7. An empty list has no such place and is left alone by the check below.
    if (insert && noCell)
        i = 1;
    if (i < 0)
        return;
    if (insert) {
        if (i > countBytes())
            return;
        bytes_.insert(bytes_.begin() + i, uint8_t(0));
    } else {
        if (i >= countBytes())
            return;
        bytes_.erase(bytes_.begin() + i);
    }
    if (table_) {
        // The selection is settled after the bytes have changed, because isEditable depends on the
        // new count. After a delete the next byte has moved into the cell, so the selection
        // normally stays.
        int32_t row = table_->getCurrentRow(), column = table_->getCurrentColumn();
        if (insert && noCell) {
            row = 0;
            column = 2;
        } else if (!insert && !isEditable(column, row)) {
            // The last data byte was deleted and the closing byte now sits in the cell, so the
            // selection steps back, wrapping to the end of the previous row. Deleting 20 from F0
            // 10 20 F7 selects 10; deleting that too leaves no editable byte and clears the
            // selection.
            if (--column < 1) {
                column = kBytesPerRow;
                --row;
            }
            if (!isEditable(column, row))
                row = column = -1;
        }
        table_->setCurrentRow(row);
        table_->setCurrentColumn(column);
    }
    showCurrentByte();
    refreshTable();
    if (UController* controller = UController::getController(); controller && table_ && table_->getMatrixClient())
        controller->setFocusView(table_->getMatrixClient());
}

bool PSysexEditController::importFile(const std::string& path)
{
    // The file is read into a local list, so a read error or a declined correction leaves the
    // edited bytes as they were.
    std::vector<uint8_t> loaded;
    std::string error;
    if (!readSysexFile(path, loaded, error)) {
        alert(error);
        return false;
    }
    if (!isFramedSysex(loaded)) {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::note;
        request.message = kNotValid.getText();
        request.buttons = {kOK.getText(), kCancel.getText()};
        // Buttons are numbered from 1, so 1 is OK. Another answer abandons the import.
        if (dialogs::alertBackend().run(request).button != 1)
            return false;
        frameSysex(loaded);
    }
    bytes_ = std::move(loaded);
    if (table_) {
        // The old cell may not exist in the new data, so the selection is cleared and the fields
        // go back to zero.
        table_->setCurrentRow(-1);
        table_->setCurrentColumn(-1);
    }
    showByte(0);
    refreshTable();
    return true;
}

bool PSysexEditController::exportFile(const std::string& path)
{
    std::string error;
    if (writeSysexFile(path, bytes_, error))
        return true;
    alert(error);
    return false;
}

void PSysexEditController::chooseFile(bool import)
{
    dialogs::DialogRequest request;
    request.mode = import ? dialogs::DialogMode::openFile : dialogs::DialogMode::saveFile;
    request.title = import ? kOpenTitle.getText() : kSaveTitle.getText();
    const FFileType* type = sysexFileType();
    request.filters.push_back({type->getDescription(), {type->getExtension()}});
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    // No path means that no file was chosen. If there are several, the first is used.
    if (answer.paths.empty())
        return;
    if (import)
        importFile(answer.paths.front());
    else
        exportFile(answer.paths.front());
}

// Sends the bytes as they stand in the editor to the output port of the context's track. Without a
// track or a port nothing is sent and the result is false.
bool PSysexEditController::send()
{
    MMidiTrack* track = context_ ? midiTrackOf(context_) : nullptr;
    PPort* output = track ? track->getOutputPort() : nullptr;
    if (!output)
        return false;
    PSysexChunk* chunk = makeChunk();
    auto* event = new PSysexEvent(chunk);
    // The event has been built on the chunk, so the reference from makeChunk is given up here. The
    // event's own reference goes after it has been sent.
    chunk->release();
    event->setTime(-1.0);
    event->setLength(0.0);
    output->sendEvent(event);
    event->release();
    return true;
}

// Hands the dialog a named message through the messenger. Without a messenger or a dialog, the
// press has no effect.
void PSysexEditController::postToDialog(const char* name)
{
    if (FMessenger* messenger = FMessenger::getMessenger(); messenger && dialog_)
        messenger->post(dialog_, new FMessage(name));
}

void PSysexEditController::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value) {
        FShared::update(sender, hint);
        return;
    }
    // A switch acts when it is pressed, not again when it springs back.
    const bool pressed = value->getValue() != 0;
    switch (value->getTag()) {
    case kOkTag:
        if (pressed && value == ok_)
            postToDialog(kOkMessage);
        return;
    case kCancelTag:
        if (pressed && value == cancel_)
            postToDialog(kCancelMessage);
        return;
    case kBinaryTag:
        if (value == binary_) {
            // The entry is limited, written back in full form, copied to the other field and then
            // stored. "101" becomes "00000101" here, 5 in the decimal field and 05 in the table.
            // The decimal case does the same in the other direction.
            const int32_t v = clamp(parseBinary(binary_->getText().text()));
            binary_->assign(binaryText(v).c_str());
            if (decimal_)
                decimal_->setValue(v);
            storeCurrent(v);
        }
        return;
    case kDecimalTag:
        if (value == decimal_) {
            const int32_t v = clamp(decimal_->getValue());
            decimal_->setValue(v);
            if (binary_)
                binary_->assign(binaryText(v).c_str());
            storeCurrent(v);
        }
        return;
    case kInsertTag:
    case kDeleteTag:
        if (pressed)
            insertOrDelete(value->getTag() == kInsertTag);
        return;
    case kImportTag:
    case kExportTag:
        if (pressed)
            chooseFile(value->getTag() == kImportTag);
        return;
    case kSendTag:
        if (pressed)
            send();
        return;
    default:
        FShared::update(sender, hint);
    }
}

// Registers both classes with the class record of their base and a function that makes a default
// instance.
void registerSysexEditControllerClasses()
{
    registerClass<PSysexEditController>(FShared::classRecord(), &createDefaultInstance<PSysexEditController>);
    registerClass<PSysexMatrixDef>(UMatrixDef::classRecord(), &createDefaultInstance<PSysexMatrixDef>);
}

} // namespace lumetra
