#pragma once
// Switches: on/off, push and pop-up controls drawn from a vertical film strip. A switch is
// on at its value's maximum and off at the minimum. The low byte of the mode word is the
// kind: 0 push, 1 toggle, 2 set, 3 silent push, 4 pop-up, 5 multi-state; the bits above it
// ask for edit brackets (0x100), acting on press (0x200) and a hover look (0x800).
//
// The strip holds S states of L looks each (L = 2, or 3 with hover: normal, pressed, hover),
// one frame per look, read top to bottom.

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UBitmap;
class UDrawDevice;

class USwitchBase : public UControl {
    LUMETRA_DECLARE_CLASS(USwitchBase, UControl)
public:
    enum Kind : int32_t { kPush = 0, kToggle = 1, kSet = 2, kSilentPush = 3, kPopUp = 4, kMultiState = 5 };
    static constexpr int16_t kAlwaysBracket = 0x100;
    static constexpr int16_t kActOnPress = 0x200;
    static constexpr int16_t kTextWhenDisabled = 0x400;
    static constexpr int16_t kHoverLook = 0x800;
    static constexpr int16_t kEditInPlace = 0x2000;
    // How long the Return key holds a push switch down.
    static constexpr int32_t kReturnHoldMs = 130;
    // The skin's UI events a click fires.
    static constexpr int32_t kSwitchOnEvent = 4;
    static constexpr int32_t kSwitchOffEvent = 5;

    USwitchBase();
    // An on/off value of its own.
    USwitchBase(const URect& frame, UBitmap* icon, int16_t mode);
    // A null value becomes an on/off value of its own.
    USwitchBase(const URect& frame, UValue* value, UBitmap* icon, int16_t mode);
    ~USwitchBase() override;

    virtual void setMode(int16_t mode) { mode_ = mode; }
    virtual int16_t getMode() const { return mode_; }
    virtual void setIcon(UBitmap* bitmap);
    UBitmap* getIcon() const { return icon_; }
    int32_t getKind() const { return mode_ & 0xFF; }

    bool onMouseDown(const UPoint& where) override;
    // The press as onMouseDown runs it; false when the mouse was released outside (or the
    // value is disabled), so that nothing changed.
    bool trackMouse(const UPoint& where);
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    void drawFocusFrame(bool focused) override;

protected:
    bool isBracketed() const;
    // Draws the whole view now (UView::update on the local rect).
    void redrawNow();
    // Keeps the controller's windows repainted while a mouse button is down.
    void waitForRelease();
    void setHiliteBit(bool on) { setFlag(kHilited, on); }

private:
    // Follows the mouse until release; false when it was let go outside.
    bool track();
    void press(bool fromKey);

    int16_t mode_ = 0;
    UBitmap* icon_ = nullptr;
};

class USwitch : public USwitchBase {
    LUMETRA_DECLARE_CLASS(USwitch, USwitchBase)
public:
    USwitch() = default;
    USwitch(const URect& frame, UBitmap* icon, int16_t mode);
    USwitch(const URect& frame, UValue* value, UBitmap* icon, int16_t mode);

    // The frame takes one strip frame's size.
    bool initDefaults() override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    using USwitchBase::update;
    bool update(const URect& area) override;

    int32_t getLookCount() const;
    int32_t getStateCount() const;
    int32_t getFrameHeight() const;
    int32_t getStateIndex() const;
    int32_t getLookIndex() const;
    int32_t getFrameIndex() const { return getStateIndex() * getLookCount() + getLookIndex(); }
};

class UIconSwitch : public USwitch {
    LUMETRA_DECLARE_CLASS(UIconSwitch, USwitch)
public:
    UIconSwitch() = default;
    UIconSwitch(const URect& frame, UBitmap* icon, UBitmap* overlay, int16_t mode, UValue* value = nullptr);
    ~UIconSwitch() override;

    virtual void setOverlay(UBitmap* bitmap);
    virtual UBitmap* getOverlay() const { return overlay_; }
    void draw(const URect& area) override;

private:
    UBitmap* overlay_ = nullptr;
};

// Blinks (the pressed look for the second half of every 500 ms) while it is on and its
// blink source is off.
class UBlinkSwitch : public USwitch {
    LUMETRA_DECLARE_CLASS(UBlinkSwitch, USwitch)
public:
    static constexpr uint32_t kBlinking = 0x10000;
    static constexpr int32_t kBlinkPeriodMs = 500;

    UBlinkSwitch() = default;
    // The source is followed, not retained.
    UBlinkSwitch(const URect& frame, UBitmap* icon, UValue* value, UValue* blinkSource);
    ~UBlinkSwitch() override;

    void update(CmObject* sender, int32_t hint) override;
    using USwitch::update;
    bool handleMessage(FMessage* message) override;
    bool isBlinking() const { return (flags_ & kBlinking) != 0; }

private:
    void stopBlinking();
    UValue* blinkSource_ = nullptr;
};

class UCustomSwitch : public USwitch {
    LUMETRA_DECLARE_CLASS(UCustomSwitch, USwitch)
public:
    using CustomSwitchDrawProc = bool (*)(UDrawDevice& port, const URect& rect, bool pressed, UValue* value);
    UCustomSwitch() = default;
    UCustomSwitch(const URect& frame, CustomSwitchDrawProc proc, int16_t mode, UBitmap* icon);
    void draw(const URect& area) override;

private:
    CustomSwitchDrawProc proc_ = nullptr;
};

// A flat area with raised or sunken scheme lines and an icon or its name.
class UTransparentButton : public USwitchBase {
    LUMETRA_DECLARE_CLASS(UTransparentButton, USwitchBase)
public:
    UTransparentButton() = default;
    UTransparentButton(const URect& frame, UBitmap* icon, int16_t mode) : USwitchBase(frame, icon, mode) {}
    UTransparentButton(const URect& frame, const char* name, int16_t mode);
    ~UTransparentButton() override;
    void draw(const URect& area) override;
    using USwitchBase::update;
    bool update(const URect& area) override;
};

void registerSwitchClasses();

} // namespace lumetra
