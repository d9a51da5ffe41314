#pragma once
// The in-place editing engine of the text controls. Not a view: a control embeds one and
// hands it the focus, key, click, idle and drawing events of an edit. While an edit is
// open the cell owns a line editor laid over the control's text box (one line high,
// centred in the control), which draws black on white whatever the control's colours are.
// Closing the edit writes the text into the control's value (UValue::setString) and keeps
// the value's own rendering of it; outside an edit the cell only keeps that text.
//
// Keys: Tab, PgUp and PgDown go on; Return and Enter commit and move the focus on; Esc
// cancels without a word to the value's owner or dependents (both then reach a dialog
// made with UModalDialog::kStyleReturnToDialog); Up and Down step on/off,
// number and list values; Command-A, -C, -V and -X select all, copy, paste and cut
// through the system clipboard; other Command keys and every Option or Control key go on,
// so that menus work while editing.

#include <cstdint>
#include <memory>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/ULineEditor.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class FMessage;
class UDrawDevice;
class UFont;
class UValue;
class UView;
struct UKeyCode;

class UTextEditCell : public FShared {
    LUMETRA_DECLARE_CLASS(UTextEditCell, FShared)
public:
    static constexpr uint32_t kNoAdvance = 0x01;
    static constexpr uint32_t kEnding = 0x04;
    static constexpr uint32_t kMasked = 0x08;
    // The sample whose height the editing line takes.
    static constexpr const char* kSampleText = "MgMgMg";

    UTextEditCell();
    // An open edit is closed and committed.
    ~UTextEditCell() override;
    UTextEditCell(const UTextEditCell&) = delete;
    UTextEditCell& operator=(const UTextEditCell&) = delete;
    CmObject* clone() const override { return nullptr; }

    // Neither is counted.
    bool attach(UView* control, UValue* value);
    void setValue(UValue* value);
    UValue* getValue() const { return value_; }

    // The alignment is a text display's (bit 0x01 left, 0x02 right, else centred).
    void beginEdit(const UFont& font, uint8_t alignment);
    void endEdit();
    bool isEditing() const { return editor_ != nullptr; }

    void setText(const char* text);
    void getText(CmStr& text) const;
    // end -1 (and 32000, 32767): to the end.
    void setSelection(int32_t first, int32_t end);
    bool draw();
    bool refresh();
    bool handleKey(const UKeyCode& key);
    bool handleKeyUp(const UKeyCode&) { return true; }
    bool handleClick(const UPoint& where);
    bool idle();
    // Message 1000 runs idle; false always.
    bool handleMessage(FMessage* message) override;

    uint32_t getFlags() const { return flags_; }
    void setNoAdvance(bool on) { flags_ = on ? (flags_ | kNoAdvance) : (flags_ & ~kNoAdvance); }
    // A masked edit shows a bullet per byte and never puts its text on the clipboard.
    void setMasked(bool on) { flags_ = on ? (flags_ | kMasked) : (flags_ & ~kMasked); }
    bool isMasked() const { return (flags_ & kMasked) != 0; }
    // The open edit's editor and its box (window coordinates); null outside an edit.
    const ULineEditor* getEditor() const { return editor_.get(); }
    const URect& getEditRect() const { return windowRect_; }
    // The process-wide first-click flag: set by an edit that a mouse-down opened, so that
    // the click leaves the whole text selected.
    static bool isFirstClick();
    static void setFirstClick(bool on);

private:
    // A port on the control with its clip; the editor draws in it.
    void redrawRecord();
    void focusAdvance();
    void cancel();
    void copySelection();
    bool paste();

    UView* control_ = nullptr;
    UValue* value_ = nullptr;
    std::unique_ptr<ULineEditor> editor_;
    uint32_t flags_ = 0;
    CmStr text_;
    URect windowRect_;
};

void registerTextEditCellClasses();

} // namespace lumetra
