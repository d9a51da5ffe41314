#pragma once
// A text field with a pop-up menu: an editable field and, at its right end, a small arrow
// button that pops the menu up under the field; the chosen item's title replaces the
// field's text. The combo box is a text display whose text operations all go to the field,
// so code that talks to it as a text display reads and writes what the user typed.
//
// Whoever makes one by class name calls initDefaults once its frame is set: that builds the
// field and the button. Until then the text operations act on the combo box itself, as on
// a plain text display.

#include <cstdint>

#include "ui/controls/UTextDisplay.h"

namespace lumetra {

class UMenu;
class UTextEdit;

class UComboBox : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(UComboBox, UTextDisplay)
public:
    // The arrow button's value tag.
    static constexpr int32_t kArrowTag = 1;

    // No children, no menu.
    UComboBox() = default;
    // The frame and view name (the field's first text); initDefaults builds the children.
    UComboBox(const URect& frame, const char* name);
    // Releases the menu.
    ~UComboBox() override;
    // Frame, name, font, brush, style, alignment, inset, unit, value and menu; the copy
    // has no children until its initDefaults.
    CmObject* clone() const override;

    // The field (0, 0, W - H - 3, H) and the arrow button (W - H + 1, 1, W - 2, H - 2) for
    // the current size; a second call changes nothing.
    bool initDefaults() override;

    // Retains the new menu and releases the old one; none pops nothing up.
    void setMenu(UMenu* menu);
    UMenu* getMenu() const { return menu_; }
    UTextEdit* getField() const { return field_; }

    // The arrow button's press pops the menu up at the field's bottom-left corner.
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;
    using UTextDisplay::update;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    bool onIdle() override;
    // The field loses the focus before the children hear of the move.
    void onMoved() override;

    void setFont(const UFont& font) override;
    void setAlignment(uint8_t alignment) override;
    void setTextBrush(const UBrush& brush) override;
    void setStyle(uint32_t style) override;
    void getText(CmStr& text) const override;
    void setText(const char* text) override;

private:
    UMenu* menu_ = nullptr;
    UTextEdit* field_ = nullptr; // a child: the view tree owns it
};

void registerComboBoxClasses();

} // namespace lumetra
