/*
 * Stands in for a real drawing device by answering every call at once: it adds to a counter,
 * stores or returns drawing state, or does nothing. Pen, brush, font and clip set by the caller
 * are kept and handed back by the matching getters, so code that reads its state back still works.
 * Text measurements are constants, so no font is consulted.
 */
#pragma once
// A drawing device that draws nothing and counts what it is asked to draw, for benchmarks of
// drawing code: the measured work is the caller's, not the pixels'.

#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::bench {

class NullDrawDevice : public UDrawDevice {
public:
    void lineTo(const UPoint&) override { ++lines; }
    void moveTo(const UPoint&) override {}
    void moveBy(const UPoint&) override {}
    // One call adds one, whatever its arguments hold: three lineTo calls raise the count by 3, a
    // single drawLines by 1.
    void drawLines(int32_t*, int32_t) override { ++lines; }
    void eraseRect(const URect&) override {}
    void frameRect(const URect&) override {}
    void fillRect(const URect&) override { ++fills; }
    void fillRoundRect(const URect&, int32_t) override {}
    void invertRect(const URect&) override {}
    void frameOval(const URect&) override {}
    void fillOval(const URect&) override {}
    void framePolygon(const UPolygon&) override {}
    void fillPolygon(const UPolygon&) override { ++fills; }
    void drawPolyline(const UPolygon&) override {}
    void setPen(const UPen& pen) override { pen_ = pen; }
    void setPenColor(int32_t) override {}
    // Returned by reference, so a change made through it stays until the next setPen.
    UPen& getPen() override { return pen_; }
    void setBrush(const UBrush& brush) override { brush_ = brush; }
    void setBrushColor(int32_t) override {}
    UBrush& getBrush() override { return brush_; }
    void setFont(const UFont& font) override { font_ = font; }
    UFont& getFont() override { return font_; }
    void drawTextInRect(const char*, const URect&, int32_t, int32_t) override {}
    void drawText(const char*, const UPoint&) override {}
    void drawChar(char, const UPoint&) override {}
    int32_t getTextWidth(const char*) override { return 0; }
    // The same box for every string, the empty one included.
    void getTextBounds(const char*, URect& r) override { r = URect(0, 0, 20, 9); }
    void getFontMetrics(int32_t metrics[4]) override { metrics[0] = metrics[1] = metrics[2] = metrics[3] = 0; }
    void drawBitmapAt(UBitmap*, const UPoint&, int32_t) override {}
    void drawBitmap(UBitmap*, const URect&, const URect&, int32_t) override {}
    void scrollRect(const URect&, const UPoint&) override {}
    void drawBitmapBlended(UBitmap*, const URect&, const URect&, int32_t, int32_t) override {}
    void setClipRect(const URect& r) override { clip_ = r; }
    void getClipRect(URect& r) override { r = clip_; }
    void fillGlyphPath(const UGlyphOutline&, const UPoint&, float) override { ++glyphs; }

    // Nothing here resets the counters; to count one pass, take the difference of two readings or
    // use a new device.
    long glyphs = 0;
    long lines = 0;
    long fills = 0;

private:
    UPen pen_;
    UBrush brush_;
    UFont font_;
    // Until setClipRect is called, getClipRect reports this wide area, so callers that skip what
    // lies outside the clip still draw ordinary coordinates.
    URect clip_{-30000, -30000, 30000, 30000};
};

} // namespace lumetra::bench
