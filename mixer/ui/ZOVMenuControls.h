#pragma once
// The mixer's own skin controls: menu buttons that show a value's text and pop up its
// choices (ZOVMenuControl; the bus menu ZOVChannelBusMenuControl), name fields that first
// select their channel (ZOVTextEdit, ZOVChanNameEdit) and the solo switch that lights while
// its channel's solo is defeated (ZOVSoloControl). The pop-up goes through a seam that
// tests replace.

#include <cstdint>

#include "ui/controls/UControl.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UFont.h"

namespace lumetra {

class UBitmap;
class UMenu;
class UMenuItem;
class UStringValue;

class ZOVMenuControl : public UControl {
    LUMETRA_DECLARE_CLASS(ZOVMenuControl, UControl)
public:
    enum Justification : int32_t { kCentred = 0, kLeft = 1, kRight = 2 };
    // Pops a menu up at a global point and answers the chosen item (null: none).
    using Popper = UMenuItem* (*)(UMenu& menu, const UPoint& where);

    ZOVMenuControl() = default;
    // The bitmap is the skin's (not counted); the value is the control's.
    ZOVMenuControl(const URect& frame, UValue* value, UBitmap* bitmap, const UPoint& offset, int32_t justification);
    ZOVMenuControl(const URect& frame, UView* menuView, UValue* value, UBitmap* bitmap, const UPoint& offset,
                   int32_t justification);

    virtual void setFont(const UFont& font) { font_ = font; }
    void setDoubleClick(bool on) { doubleClick_ = on; }
    void setHideText(bool on) { hideText_ = on; }

    void draw(const URect& area) override;
    bool update(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    // The wheel never changes a menu control.
    bool handleMessage(FMessage* message) override;

    static void setPopper(Popper popper);
    static UMenuItem* popUp(UMenu& menu, const UPoint& where);

protected:
    // The control's corner in global coordinates.
    UPoint globalCorner(bool bottom) const;
    // True when a double click went to the parent as "DoubleClick".
    bool sendDoubleClick();

    UBitmap* bitmap_ = nullptr; // the skin's
    UFont font_;
    UPoint offset_;
    bool hideText_ = false;
    int32_t justification_ = kCentred;
    bool doubleClick_ = false;
    UView* menuView_ = nullptr; // a child
};

class ZOVChannelBusMenuControl : public ZOVMenuControl {
    LUMETRA_DECLARE_CLASS(ZOVChannelBusMenuControl, ZOVMenuControl)
public:
    using ZOVMenuControl::ZOVMenuControl;
    // Opens the panel of that name (the send effects' window on a double click); without
    // one the studio's panel of that name opens.
    using PanelOpener = void (*)(const char* name);
    static void setPanelOpener(PanelOpener opener);
    bool onMouseDown(const UPoint& where) override;
};

// Follows the owning channel's selection: a click on an unselected channel only selects it.
class ZOVTextEdit : public UTextEdit {
    LUMETRA_DECLARE_CLASS(ZOVTextEdit, UTextEdit)
public:
    static constexpr uint32_t kStyle = 128;

    ZOVTextEdit() = default;
    ZOVTextEdit(const URect& frame, UValue* value, UBitmap* bitmap, const UPoint& offset);
    ~ZOVTextEdit() override;

    bool onMouseDown(const UPoint& where) override;
    bool drawBackground(const URect&) override { return true; }
    void draw(const URect& area) override;
    void update(CmObject* sender, int32_t hint) override;
    using UTextEdit::update;
    UValue* getChannelSelection() const { return selection_; }

protected:
    void followSelection(UValue* value);
    bool isChannelSelected() const;

    UBitmap* bitmap_ = nullptr;
    UPoint offset_;
    UValue* selection_ = nullptr; // followed, not counted
};

class ZOVChanNameEdit : public ZOVTextEdit {
    LUMETRA_DECLARE_CLASS(ZOVChanNameEdit, ZOVTextEdit)
public:
    ZOVChanNameEdit() = default;
    // The bitmap is a two-state strip: the lower half while the channel is selected.
    ZOVChanNameEdit(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style);
    void draw(const URect& area) override;
    void update(CmObject* sender, int32_t hint) override;
    using UTextEdit::update;
};

// A name field of its own text (no channel link) that edits as soon as it has the focus.
class ZOVChannelNameEdit : public ZOVTextEdit {
    LUMETRA_DECLARE_CLASS(ZOVChannelNameEdit, ZOVTextEdit)
public:
    ZOVChannelNameEdit();
    ZOVChannelNameEdit(const URect& frame, UBitmap* bitmap, const UPoint& offset);
    ~ZOVChannelNameEdit() override;
    void onFocusGained() override;

private:
    UStringValue* text_ = nullptr; // owned
};

// An input switch with a menu of the input bus over it: a command-click, or a click in
// the menu area, goes to the menu.
class ZOVInputControl : public USwitch {
    LUMETRA_DECLARE_CLASS(ZOVInputControl, USwitch)
public:
    static constexpr int16_t kMode = 513;

    ZOVInputControl() = default;
    // The bitmap is the switch's icon and the menu's background from (skinLeft, 0).
    ZOVInputControl(const URect& frame, UBitmap* bitmap, UValue* value, UValue* inputBus, int32_t skinLeft = 0);

    void setMenuArea(const URect& area) { menuArea_ = area; }
    ZOVMenuControl* getMenu() const { return menu_; }
    bool onMouseDown(const UPoint& where) override;
    void draw(const URect& area) override;

private:
    URect menuArea_;
    ZOVMenuControl* menu_ = nullptr; // a child
};

class ZOVSoloControl : public USwitch {
    LUMETRA_DECLARE_CLASS(ZOVSoloControl, USwitch)
public:
    static constexpr int16_t kMode = 513;

    ZOVSoloControl() = default;
    ZOVSoloControl(const URect& frame, UValue* value, UValue* soloDefeat, UBitmap* bitmap);
    ~ZOVSoloControl() override;

    // Lit while the solo defeat is on.
    void draw(const URect& area) override;
    void update(CmObject* sender, int32_t hint) override;
    using USwitch::update;
    bool isLit() const;

private:
    UValue* soloDefeat_ = nullptr; // followed, not counted
};

void registerMixerControlClasses();

} // namespace lumetra
