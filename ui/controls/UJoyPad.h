#pragma once
// Joypads: two integer values edited at once by dragging a square handle over a pad, x
// growing rightward and y downward (normalized 0 at the top). The pad follows both values
// and answers the wheel (the x value; with Command the y value). Command-click puts both
// values back to the middle of their ranges.
//
// UBitmapJoyPad draws the pad from a part of a background bitmap and the handle from a
// handle bitmap.

#include <cstdint>

#include "ui/controls/UControl.h"

namespace lumetra {

class UBitmap;

class UJoyPad : public UControl {
    LUMETRA_DECLARE_CLASS(UJoyPad, UControl)
public:
    static constexpr uint32_t kFramed = 0x8000;
    static constexpr int32_t kDefaultHandleSize = 16;

    // No values, style 0 (the class factory's pad).
    UJoyPad();
    // Follows both values (not retained).
    UJoyPad(const URect& frame, UValue* x, UValue* y, uint32_t style);
    ~UJoyPad() override;

    UValue* getXValue() const { return x_; }
    UValue* getYValue() const { return y_; }
    int32_t getResetX() const { return resetX_; }
    int32_t getResetY() const { return resetY_; }
    // The reference position, in value units.
    void setResetPoint(int32_t x, int32_t y)
    {
        resetX_ = x;
        resetY_ = y;
    }
    uint32_t getStyle() const { return style_; }

    virtual int32_t getHandleSize() const { return handleSize_; }
    virtual void setHandleSize(int32_t size) { handleSize_ = size; }
    virtual void drawPad(UDrawPort& port, const URect& rect, bool updating);
    virtual void drawHandle(UDrawPort& port, const URect& rect, bool updating);
    // The square of handle size + 1 pixels at the normalized position.
    virtual void getHandleRect(URect& out, float nx, float ny) const;

    bool initDefaults() override;
    void updateBounds() override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    void update(CmObject* sender, int32_t hint) override;
    bool onMouseDown(const UPoint& where) override;

private:
    float normalizedX() const;
    float normalizedY() const;

    uint32_t style_ = 0;
    int32_t handleSize_ = kDefaultHandleSize;
    int32_t resetX_ = 0;
    int32_t resetY_ = 0;
    float lastX_ = 0.0f;
    float lastY_ = 0.0f;
    UValue* x_ = nullptr;
    UValue* y_ = nullptr;
};

class UBitmapJoyPad : public UJoyPad {
    LUMETRA_DECLARE_CLASS(UBitmapJoyPad, UJoyPad)
public:
    UBitmapJoyPad() = default;
    // Retains both bitmaps; the handle size is the handle bitmap's width. The offset is the
    // place of the pad's top-left corner in the background.
    UBitmapJoyPad(const URect& frame, UValue* x, UValue* y, UBitmap* handle, UBitmap* background,
                  const UPoint& offset);
    ~UBitmapJoyPad() override;

    void drawPad(UDrawPort& port, const URect& rect, bool updating) override;
    void drawHandle(UDrawPort& port, const URect& rect, bool updating) override;

private:
    UBitmap* handle_ = nullptr;
    UBitmap* background_ = nullptr;
    UPoint offset_;
};

void registerJoyPadClasses();

} // namespace lumetra
