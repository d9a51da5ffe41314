#pragma once
// The one drawing interface of the toolkit: lines, rectangles, ovals, polygons, text and
// bitmaps drawn with a current pen, brush and font inside a clip rectangle, in the
// device's own coordinates. Views never draw on a device directly: they draw through a
// port (UDrawPort), which maps their coordinates and forwards to a device.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UBitmap;
class UGlyphOutline;
class UBrush;
class UFont;
class UPen;
class UPolygon;

class UDrawDevice : public FShared {
    LUMETRA_DECLARE_CLASS(UDrawDevice, FShared)
public:
    virtual void lineTo(const UPoint& to) = 0;
    virtual void moveTo(const UPoint& to) = 0;
    virtual void moveBy(const UPoint& delta) = 0;
    // Segments as x1, y1, x2, y2; count in int32.
    virtual void drawLines(int32_t* points, int32_t count) = 0;
    virtual void eraseRect(const URect& rect) = 0;
    virtual void frameRect(const URect& rect) = 0;
    virtual void fillRect(const URect& rect) = 0;
    virtual void fillRoundRect(const URect& rect, int32_t radius) = 0;
    virtual void invertRect(const URect& rect) = 0;
    virtual void frameOval(const URect& rect) = 0;
    virtual void fillOval(const URect& rect) = 0;
    virtual void framePolygon(const UPolygon& polygon) = 0;
    virtual void fillPolygon(const UPolygon& polygon) = 0;
    virtual void drawPolyline(const UPolygon& polygon) = 0;
    virtual void setPen(const UPen& pen) = 0;
    // A named colour's index.
    virtual void setPenColor(int32_t colour) = 0;
    virtual UPen& getPen() = 0;
    virtual void setBrush(const UBrush& brush) = 0;
    virtual void setBrushColor(int32_t colour) = 0;
    virtual UBrush& getBrush() = 0;
    virtual void setFont(const UFont& font) = 0;
    virtual UFont& getFont() = 0;
    virtual void drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset) = 0;
    // The baseline starts at the point.
    virtual void drawText(const char* text, const UPoint& at) = 0;
    virtual void drawChar(char c, const UPoint& at) = 0;
    virtual int32_t getTextWidth(const char* text) = 0;
    virtual void getTextBounds(const char* text, URect& bounds) = 0;
    // Height (ascent + descent), ascent, descent and leading of the current font.
    virtual void getFontMetrics(int32_t metrics[4]) = 0;
    virtual void drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode) = 0;
    virtual void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode) = 0;
    virtual void scrollRect(const URect& rect, const UPoint& delta) = 0;
    // A global alpha of 0..255 over the bitmap's own; 0 draws nothing.
    virtual void drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, int32_t alpha,
                                   int32_t mode) = 0;
    virtual void setClipRect(const URect& rect) = 0;
    virtual void getClipRect(URect& rect) = 0;
    // A glyph's outline filled with the brush, its origin at `at`, `scale` pixels per outline
    // unit; by default flattened into one polygon.
    virtual void fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale);
};

} // namespace lumetra
