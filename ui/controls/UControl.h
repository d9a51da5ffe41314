#pragma once
// The control base: a view bound to exactly one value, which it shows and edits and whose
// dependent it is, so that it redraws and follows the value's enabled state whoever
// changes the value. User edits go through the value's change operations so that the
// value's owner hears of them. Every control gets the mouse wheel from here.
//
// UDialogControl is the base of controls drawn and tracked by a native control that lives
// inside the view; every platform step is skipped while there is none.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class FMessage;
class UDrawPort;
class UValue;
class UWindow;

class UControl : public UView {
    LUMETRA_DECLARE_CLASS(UControl, UView)
public:
    // An empty view with its own value of 0..100, which it follows only once a value is
    // bound with setValue.
    UControl();
    // Bound to the value (retained), or to a new value of 0..100 when it is null.
    UControl(const URect& frame, const char* name, UValue* value);
    // Bound to a new value of min..max set to initial.
    UControl(const URect& frame, const char* name, int32_t initial, int32_t min, int32_t max);
    ~UControl() override;

    UValue* getValue() const { return value_; }

    // Binds another value (null: a new value of 0..100) and announces a change on it.
    virtual void setValue(UValue* value);
    // Marks the control as its dialog's default button; nothing here.
    virtual void setDefault(bool isDefault);
    virtual void setIntValue(int32_t value);
    virtual int32_t getIntValue() const;
    virtual int32_t getMin() const;
    virtual void setMin(int32_t min);
    virtual int32_t getMax() const;
    virtual void setMax(int32_t max);
    virtual int32_t limit(int32_t value) const;
    // The value first, so every control bound to it follows, then the view.
    void setEnabled(bool enabled) override;
    // The value's enabled flag (the view's own flag is not consulted).
    virtual bool isEnabled() const;
    virtual void setOwner(CmObject* owner, int32_t tag);
    virtual void setTag(int32_t tag);
    virtual int32_t getTag() const;

    std::ostream& printOn(std::ostream& out) const override;
    // Hint 1 follows the value (enabled state, focus, redraw); hint 2 binds a fresh value.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    // "Wheel" with its "Distance".
    bool handleMessage(FMessage* message) override;

    // The wheel step of a value whose range is 150 or more.
    static constexpr float kWheelStep = 0.01f;
    static constexpr float kFineWheelStep = 0.002f; // with Shift
    static constexpr int32_t kWheelFractionRange = 150;

protected:
    // A detached copy bound to the same value, with a reference of its own; it is not the
    // value's dependent.
    UControl(const UControl& other);

private:
    // A new value of 0..100 that only the control holds.
    static UValue* newDefaultValue();
    void follow(UValue* value);

    UValue* value_;
};

// What a dialog control asks of its native control. The control that creates one (when
// the view is attached to a shown window) hands it over with setNativeControl and takes it
// back when it is detached.
class UNativeControl {
public:
    virtual ~UNativeControl() = default;
    // The control's top-left corner in window coordinates.
    virtual void moveTo(const UPoint& windowPoint) = 0;
    virtual void setSize(int16_t width, int16_t height) = 0;
    virtual void setTitle(const char* title) = 0;
    virtual void setActive(bool active) = 0;
    // Keyboard focus within the window's native window (false clears it).
    virtual void setKeyboardFocus(UWindow* window, bool focused) = 0;
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    // The background under the control: a tab pane's or the dialog's.
    virtual void drawBackground(UDrawPort& port, const URect& windowRect, bool tabPane) = 0;
    virtual void draw(UDrawPort& port) = 0;
};

class UDialogControl : public UControl {
    LUMETRA_DECLARE_CLASS(UDialogControl, UControl)
public:
    UDialogControl() = default;
    UDialogControl(const URect& frame, const char* name, UValue* value) : UControl(frame, name, value) {}

    // Every subclass creates its native control when attached and disposes of it when
    // detached.
    void onAttached(UView* parent) override = 0;
    void onDetached(UView* parent) override = 0;

    UNativeControl* getNativeControl() const { return native_; }

    // The native control draws the control: the background, then the control itself.
    bool drawBackground(const URect& area) override;
    // Drawing happens only through drawBackground.
    bool update(const URect& area) override;
    using UControl::update;
    void onFocusGained() override;
    void onFocusLost() override;
    void setName(const char* name) override;
    // The native control follows; the children are not told.
    void onMoved() override;
    void onResized(const URect& oldBounds) override;
    void setEnabled(bool enabled) override;

protected:
    // Not owned: the subclass keeps it and clears it before disposing of it.
    void setNativeControl(UNativeControl* native) { native_ = native; }

private:
    UNativeControl* native_ = nullptr;
};

// Widens a caption-fitted control to the width (never narrows it): only kAttachLeft keeps
// the left edge, only kAttachRight the right edge, otherwise it grows about its centre.
// The parent sets the frame (invalidating while shown), else the frame is set directly.
void widenToWidth(UView& view, int32_t width);

// Registers UControl and UDialogControl.
void registerControlClasses();

} // namespace lumetra
