#pragma once
// The system-exclusive editor's bytes and logic: one message, F0 to F7, shown eight bytes a
// row in a table (address, the bytes in hex, their characters) with the current byte in a
// binary and a decimal field. The ends of the message are never editable; every other byte
// may be changed, a byte inserted before it or it deleted. Files hold the raw message. In
// hex mode any byte 0..255 may be entered, otherwise values above 127 become 127.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UMatrixDef.h"

namespace lumetra {

class MEditContext;
class PSysexChunk;
class PSysexEditController;
class UColumnList;
class UIntValue;
class UMatrixView;
class UStringValue;
class UValue;
class UWindow;

// The table's cells: column 0 the address of the row, 1..8 its bytes, 9 their characters.
class PSysexMatrixDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PSysexMatrixDef, UMatrixDef)
public:
    static constexpr int32_t kCellTextTag = 62;

    PSysexMatrixDef() = default;
    explicit PSysexMatrixDef(PSysexEditController* controller) : controller_(controller) {}
    ~PSysexMatrixDef() override;
    CmObject* clone() const override { return nullptr; }

    // The text a cell shows and whether it is editable; false when it shows nothing.
    bool cellText(int32_t column, int32_t row, std::string& text, bool& editable) const;
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    bool canSelectCell(int32_t column, int32_t row) override;
    // The in-place editor's text: hex, clamped, the current byte.
    void update(CmObject* sender, int32_t hint) override;
    UStringValue* getCellText() const { return cellText_; }
    void setController(PSysexEditController* controller) { controller_ = controller; }

private:
    PSysexEditController* controller_ = nullptr; // not counted: the controller outlives its table
    UStringValue* cellText_ = nullptr;
};

class PSysexEditController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PSysexEditController, FShared)
public:
    static constexpr const char* kMatrixName = "SysexMatrix";
    static constexpr int32_t kMatrixFlags = 0x0102000A;
    static constexpr int32_t kHeaderHeight = 16;
    static constexpr int32_t kBytesPerRow = 8;
    static constexpr int32_t kAddressColumn = 0;
    static constexpr int32_t kAsciiColumn = 9;
    static constexpr const char* kOkMessage = "SysexEditor OK";
    static constexpr const char* kCancelMessage = "SysexEditor Cancel";
    enum Tag : int32_t {
        kOkTag = 1,
        kCancelTag = -1,
        kBinaryTag = 55,
        kDecimalTag = 56,
        kInsertTag = 57,
        kDeleteTag = 58,
        kImportTag = 59,
        kExportTag = 60,
        kSendTag = 61,
    };

    PSysexEditController() = default;
    // The chunk's bytes are copied; the context (may be none) is the edited event's.
    PSysexEditController(const PSysexChunk* data, MEditContext* context, UWindow* dialog, bool hexMode);
    PSysexEditController(const PSysexEditController&) = delete;
    PSysexEditController& operator=(const PSysexEditController&) = delete;
    ~PSysexEditController() override;
    CmObject* clone() const override { return nullptr; }

    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return this; }
    // The dialog's values, each made on first request; none for other names.
    UValue* getValue(const char* name) override;
    // The table for "SysexMatrix".
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t hint) override;

    // A new chunk of the bytes (one reference for the caller).
    PSysexChunk* makeChunk() const;
    // Replaces the bytes with the file's: an unframed file only when the user lets it be
    // corrected. False, the bytes unchanged, when it is not loaded (the user was told why).
    bool importFile(const std::string& path);
    bool exportFile(const std::string& path);
    // What the file selector offers for import (open) or export (save).
    void chooseFile(bool import);
    // The bytes as a new system-exclusive event to the edited track's output, at once.
    bool send();

    const std::vector<uint8_t>& getBytes() const { return bytes_; }
    int32_t countBytes() const { return int32_t(bytes_.size()); }
    // 0 outside the bytes.
    uint8_t getByte(int32_t index) const;
    // Writes outside the bytes are ignored.
    void setByte(int32_t index, uint8_t byte);
    bool isHexMode() const { return hexMode_; }
    UMatrixView* getTable() const { return table_; }

    static int32_t byteIndex(int32_t row, int32_t column) { return kBytesPerRow * row + column - 1; }
    bool isEditable(int32_t column, int32_t row) const;
    // The byte of the table's current cell; -1 without one.
    int32_t currentIndex() const;
    // v < 0 becomes v + 256; out of hex mode, above 127 becomes 127.
    int32_t clamp(int32_t v) const;
    // The binary digits, most significant first, at least eight.
    static std::string binaryText(int32_t value);
    // "1" digits count 1, others 0; saturates instead of overflowing.
    static int32_t parseBinary(const char* text);
    // The byte in the binary and decimal fields.
    void showByte(uint8_t byte);
    void showCurrentByte() { showByte(getByte(currentIndex())); }
    static UColumnList* makeColumns();

private:
    void insertOrDelete(bool insert);
    void refreshTable();
    void storeCurrent(int32_t v);
    void postToDialog(const char* name);

    std::vector<uint8_t> bytes_;
    MEditContext* context_ = nullptr; // not counted: the caller's context outlives the dialog
    UWindow* dialog_ = nullptr;       // not counted: the dialog owns the controller
    bool hexMode_ = false;
    UMatrixView* table_ = nullptr;    // the table the skin built (not counted: the dialog's)
    UValue* ok_ = nullptr;
    UValue* cancel_ = nullptr;
    UValue* insert_ = nullptr;
    UValue* delete_ = nullptr;
    UStringValue* binary_ = nullptr;
    UIntValue* decimal_ = nullptr;
    UValue* import_ = nullptr;
    UValue* export_ = nullptr;
    UValue* send_ = nullptr;
};

void registerSysexEditControllerClasses();

} // namespace lumetra
