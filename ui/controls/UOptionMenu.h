#pragma once
// The pop-up menu control and its value. An option menu is a text display that shows the
// current choice with an arrow button at its right end; a click pops up the choices. Over a
// UMenuValue the choices are a menu's items (by position, or by tag through the sub-menus);
// over any other value with a range the control lists one entry per integer, at most
// kMaxValueChoices from the minimum.

#include <cstdint>

#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class UMenu;
class UMenuItem;

class UMenuValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UMenuValue, UIntValue)
public:
    // A menu used by a value: it gives its items no keyboard access characters.
    static constexpr uint32_t kValueMenu = 0x80;

    // No menu, 0..1.
    UMenuValue();
    // Retains the menu and follows it.
    UMenuValue(UMenu* menu, bool tagged);
    ~UMenuValue() override;

    UMenu* getMenu() const { return menu_; }
    bool isTagged() const { return tagged_; }
    // A subclass rebuilds its menu here before each pop-up; nothing here.
    virtual void prepareMenu() {}
    // The maximum follows the menu: its largest tag when tagged, else its count − 1.
    void syncWithMenu();
    // The largest tag in the menu tree, starting from 0.
    static int32_t getMaxTag(const UMenu* menu);
    // The item the integer names, by tag or by position; null when none.
    UMenuItem* findCurrentItem() const;
    // The item's title (" - " for "~"); left as it was when no item is chosen.
    void getString(CmStr& text) const override;

private:
    UMenu* menu_ = nullptr;
    bool tagged_ = false;
};

class UOptionMenu : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(UOptionMenu, UTextDisplay)
public:
    // The own flag set while the pop-up is shown.
    static constexpr uint8_t kOpen = 0x10;
    // The arrow glyph's directions.
    enum Direction : int32_t { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

    UOptionMenu();
    UOptionMenu(const URect& frame, uint32_t style, UMenu* menu, const char* name, int32_t inset, bool tagged);
    // Over any value; a UMenuValue's menu and tagging are taken over.
    UOptionMenu(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset);
    ~UOptionMenu() override;

    virtual UMenu* getMenu() const { return menu_; }
    // A new untagged menu value over the menu, with the old value's owner and tag.
    virtual void setMenu(UMenu* menu);

    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    using UTextDisplay::update;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    void drawFocusFrame(bool focused) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    void updateBounds() override;
    // The box with its arrow.
    URect getLabelBox() const override;
    bool onBorderMouseDown(const UPoint& where) override;
    void getText(CmStr& text) const override;

    bool isTagged() const { return tagged_; }
    void drawArrowBox(UDrawDevice& port);

    // A new menu (the caller releases it) of the value's choices from its minimum, at most
    // kMaxValueChoices, the current one checked; nobody hears of the integers tried.
    static UMenu* buildValueMenu(UValue* value, CmObject* target);
    // Pops the value's choices up at a global point; a choice changes the value to minimum
    // + position. Answers the position, -1 when nothing was chosen.
    static int32_t popUpValueMenu(const UPoint& where, UValue* value);
    // A small triangle around the rect's centre in the port's pen.
    static void drawArrowGlyph(UDrawDevice& port, const URect& rect, int32_t direction);
    // The item at a position from 0; null outside the menu.
    static UMenuItem* itemAt(const UMenu* menu, int32_t index);

private:
    void finishConstruction(uint32_t style);
    void showPressed();
    void popUpMenu(const UPoint& where);
    void popUpRange(const UPoint& where);
    int32_t arrowSpace() const;

    UMenu* menu_ = nullptr;
    bool tagged_ = false;
};

void registerOptionMenuClasses();

} // namespace lumetra
