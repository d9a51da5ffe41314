#pragma once
// The text display: a control that shows its value's text (and a unit) in a text box,
// optionally framed and labelled with the view's name. The text box is the view's client
// area; frame and label lie outside it and are drawn in the background hook. The base of
// the toolkit's text-like controls. The LED look takes the scheme's LED brush and font.
//
// The text is drawn opaque with spaces on the side away from the alignment, so that a
// redraw on a value change paints over a longer earlier text without erasing first.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UControl.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"

namespace lumetra {

class UDrawDevice;
class UValue;

class UTextDisplay : public UControl {
    LUMETRA_DECLARE_CLASS(UTextDisplay, UControl)
public:
    // The style word.
    static constexpr uint32_t kFramed = 0x0001;
    static constexpr uint32_t kNoFocus = 0x0002;
    static constexpr uint32_t kBoxAtRight = 0x0004;
    static constexpr uint32_t kShowDisabled = 0x0010;
    static constexpr uint32_t kFixedFrame = 0x0020;
    static constexpr uint32_t kLedLook = 0x0040;
    static constexpr uint32_t kShorten = 0x0080;
    static constexpr uint32_t kReturnStays = 0x0100;
    static constexpr uint32_t kArrowOnly = 0x0200;
    static constexpr uint32_t kDoubleClickEdit = 0x0400;
    static constexpr uint32_t kNoArrow = 0x1000;
    static constexpr uint32_t kMenuBelow = 0x2000;
    static constexpr uint32_t kCommandMenu = 0x4000;
    static constexpr uint32_t kReapplyChoice = 0x8000;
    static constexpr uint32_t kUpdateItems = 0x10000;
    // The own flags.
    static constexpr uint8_t kOwnBrush = 0x01;
    static constexpr uint8_t kOwnFont = 0x02;
    // The alignment's low bits.
    static constexpr uint8_t kAlignCentre = 0;
    static constexpr uint8_t kAlignLeft = 1;
    static constexpr uint8_t kAlignRight = 2;
    // What drawText keeps of a text, and the spaces beside it.
    static constexpr int32_t kMaxDrawnText = 200;
    static constexpr int32_t kPadding = 74;
    // The message posted to the value's owner on a click.
    static constexpr const char* kMouseDownMessage = "TD Mouse Down";

    UTextDisplay();
    // A null value becomes a new empty string value that only the display holds. A negative
    // inset asks a named display for a width of its own (initDefaults).
    UTextDisplay(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset);
    ~UTextDisplay() override;

    bool initDefaults() override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    const UBrush& getBackgroundColor() const override { return brush_; }
    bool onMouseDown(const UPoint& where) override;
    void setEnabled(bool enabled) override;
    void drawFocusFrame(bool focused) override;
    void setName(const char* name) override;
    void setFrame(const URect& frame, bool invalidate) override;
    void onResized(const URect& oldBounds) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    void updateBounds() override;

    virtual void setFont(const UFont& font);
    virtual void setAlignment(uint8_t alignment) { alignment_ = alignment; }
    virtual void setTextBrush(const UBrush& brush);
    virtual void setStyle(uint32_t style) { style_ = style; }
    virtual uint32_t getStyle() const { return style_; }
    virtual void setInset(int32_t width);
    virtual void getText(CmStr& text) const;
    // The text drawText shows: getText's, unless the control hides it.
    virtual void getShownText(CmStr& text) const { getText(text); }
    virtual void setText(const char* text);
    virtual void setUnit(const char* text) { unit_ = text; }
    // A copy of the font the value text is drawn in.
    virtual UFont getEffectiveFont() const;
    virtual void drawText(UDrawDevice& port, const URect& rect);

    const UBrush& getEffectiveBrush() const;
    void applyBrush(UDrawDevice& port) const;
    void applyFont(UDrawDevice& port) const;
    // The label beside the text box (frame coordinates).
    void drawLabel(UDrawDevice& port, const URect& box) const;
    // The label's font and the room it has beside the box (frame coordinates: from the
    // frame's edge to the box, less the gap the label keeps from it).
    UFont getLabelFont() const;
    URect getLabelArea(const URect& box) const;
    // What the label stands beside as drawn: the text box, and the arrows a kind draws
    // beside it.
    virtual URect getLabelBox() const { return bounds_; }
    // Where the value text is drawn (frame coordinates), without the arrows beside it.
    const URect& getTextBox() const { return bounds_; }
    // How many pixels the label lacks beside the box in its font; 0 when it fits.
    int32_t getLabelShortfall() const;

    uint8_t getAlignment() const { return alignment_; }
    uint8_t getOwnFlags() const { return ownFlags_; }
    int32_t getInset() const { return inset_; }
    const CmStr& getUnit() const { return unit_; }
    const UFont& getOwnFont() const { return font_; }

protected:
    bool isLed() const { return (style_ & kLedLook) != 0; }
    bool isFramed() const { return (style_ & kFramed) != 0; }
    bool valueEnabled() const;
    // The view's frame taken through the parent (with invalidation) or set directly.
    void applyFittedFrame(const URect& frame);
    void setOwnFlag(uint8_t flag, bool on) { ownFlags_ = on ? uint8_t(ownFlags_ | flag) : uint8_t(ownFlags_ & ~flag); }

    UFont font_;
    UBrush brush_;
    uint8_t alignment_ = 0;
    uint8_t ownFlags_ = 0;
    uint32_t style_ = 0;
    int32_t inset_ = 0;
    CmStr unit_;
};

// Draws only its text, transparent, over whatever lies behind it; its class answers as
// UTextDisplay.
class UTransparentTextDisplay : public UTextDisplay {
public:
    UTransparentTextDisplay(const URect& frame, uint32_t style, UValue* value, const char* name, int32_t inset)
        : UTextDisplay(frame, style, value, name, inset)
    {
    }
    ~UTransparentTextDisplay() override;
    void draw(const URect& area) override;
    using UTextDisplay::update;
    bool update(const URect& area) override;
    UFont getEffectiveFont() const override;
};

void registerTextDisplayClasses();

} // namespace lumetra
