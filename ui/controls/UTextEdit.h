#pragma once
// The editable text field: a text display that opens an in-place edit over its text box
// when it gets the keyboard focus and writes the typed text into its value when it loses
// it (UTextEditCell does the editing). Any value kind can be edited: the text goes in
// through UValue::setString and the field shows what the value made of it.
//
// UKeyCodeEdit captures one key stroke instead of text and shows its readable name.

#include <cstdint>

#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEditCell.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

class UTextEdit : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(UTextEdit, UTextDisplay)
public:
    UTextEdit();
    // A new string value holding the text.
    UTextEdit(const URect& frame, uint32_t style, const char* text, const char* name, int32_t inset);
    // The value is retained by the control.
    UTextEdit(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset);
    // An open edit is closed and committed first.
    ~UTextEdit() override;

    bool handleMessage(FMessage* message) override;
    // A value that goes away leaves the control a fresh one: the cell follows, so that it
    // never edits the dead value.
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    bool onIdle() override;
    void onMoved() override;
    void onDetached(UView* parent) override;
    void onAttached(UView* parent) override;
    void setValue(UValue* value) override;
    void setStyle(uint32_t style) override;
    void getText(CmStr& text) const override;
    void setText(const char* text) override;

    UTextEditCell& getCell() { return cell_; }
    const UTextEditCell& getCell() const { return cell_; }
    bool isEditing() const { return cell_.isEditing(); }

private:
    void setUp(uint32_t style);

    UTextEditCell cell_;
};

class UKeyCodeEdit : public UTextEdit {
    LUMETRA_DECLARE_CLASS(UKeyCodeEdit, UTextEdit)
public:
    UKeyCodeEdit() = default;
    UKeyCodeEdit(const URect& frame, uint32_t style, const char* text, const char* name, int32_t inset)
        : UTextEdit(frame, style, text, name, inset)
    {
    }
    ~UKeyCodeEdit() override;

    bool onKeyDown(const UKeyCode& key) override;
    void getKeyCode(UKeyCode& out) const { out = keyCode_; }

private:
    UKeyCode keyCode_;
};

// A text edit whose text shows as bullets, edits masked and is never copied out (a
// password field). Its text is cleared when the edit goes.
class UHiddenTextEdit : public UTextEdit {
    LUMETRA_DECLARE_CLASS(UHiddenTextEdit, UTextEdit)
public:
    UHiddenTextEdit();
    UHiddenTextEdit(const URect& frame, uint32_t style, const char* text, const char* name, int32_t inset);
    ~UHiddenTextEdit() override;

    void getShownText(CmStr& text) const override;
};

void registerTextEditClasses();

} // namespace lumetra
