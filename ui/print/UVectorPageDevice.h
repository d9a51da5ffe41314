#pragma once
// The draw device of a printed page that goes out as a PDF: every drawing operation becomes
// vectors on the page (lines, frames and fills as paths, text set in the font the screen draws
// with, pictures as images), in the page's pixels at the job's resolution, so that each shape
// covers what the printer's raster page would. Text is measured with the raster core's fonts,
// as on every other device, so layouts do not change with the device.
//
// Pens, brushes, fonts and the clip behave as on the physical device: a pen hangs below and
// to the right of its point (a wider one is centred), frames lie inside their rectangle, xor
// modes invert, a non-solid pen dots its lines, a brush's bitmap tiles from the page's corner.
// A page keeps nothing to scroll: scrollRect draws nothing.

#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace print {
class VectorPage;
} // namespace print

class UVectorPageDevice : public UDrawDevice {
    LUMETRA_DECLARE_CLASS(UVectorPageDevice, UDrawDevice)
public:
    static constexpr int32_t kOpenClip = 30000;

    // Draws on the page until detach(); the page is the print session's.
    explicit UVectorPageDevice(print::VectorPage* page);
    UVectorPageDevice(const UVectorPageDevice&) = delete;
    UVectorPageDevice& operator=(const UVectorPageDevice&) = delete;
    CmObject* clone() const override { return nullptr; }
    // The page ended: nothing is drawn from now on.
    void detach() { page_ = nullptr; }

    void lineTo(const UPoint& to) override;
    void moveTo(const UPoint& to) override { penPosition_ = to; }
    void moveBy(const UPoint& delta) override
    {
        penPosition_.x += delta.x;
        penPosition_.y += delta.y;
    }
    void drawLines(int32_t* points, int32_t count) override;
    void eraseRect(const URect& rect) override;
    void frameRect(const URect& rect) override;
    void fillRect(const URect& rect) override;
    void fillRoundRect(const URect& rect, int32_t radius) override;
    void invertRect(const URect& rect) override;
    void frameOval(const URect& rect) override;
    void fillOval(const URect& rect) override;
    void framePolygon(const UPolygon& polygon) override;
    void fillPolygon(const UPolygon& polygon) override;
    void fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale) override;
    void drawPolyline(const UPolygon& polygon) override;
    void setPen(const UPen& pen) override { pen_ = pen; }
    void setPenColor(int32_t colour) override;
    UPen& getPen() override { return pen_; }
    void setBrush(const UBrush& brush) override { brush_ = brush; }
    void setBrushColor(int32_t colour) override;
    UBrush& getBrush() override { return brush_; }
    void setFont(const UFont& font) override { font_ = font; }
    UFont& getFont() override { return font_; }
    void drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset) override;
    void drawText(const char* text, const UPoint& at) override;
    void drawChar(char c, const UPoint& at) override;
    int32_t getTextWidth(const char* text) override;
    void getTextBounds(const char* text, URect& bounds) override;
    void getFontMetrics(int32_t metrics[4]) override;
    void drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode) override;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode) override;
    void scrollRect(const URect&, const UPoint&) override {}
    void drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, int32_t alpha,
                           int32_t mode) override;
    // An inverted rect becomes empty on its right or bottom edge.
    void setClipRect(const URect& rect) override;
    void getClipRect(URect& rect) override { rect = clip_; }

    const UPoint& getPenPosition() const { return penPosition_; }

private:
    // The page with the clip applied, or null when nothing can be drawn.
    print::VectorPage* prepare();
    void usePen();
    void useBrush();
    // One pen stroke from a to b (the pen position is not moved).
    void line(UPoint a, UPoint b);
    void dots(UPoint a, UPoint b);
    void fillWithBrush();
    void image(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode, double opacity);

    print::VectorPage* page_;
    UPoint penPosition_;
    URect clip_{-kOpenClip, -kOpenClip, kOpenClip, kOpenClip};
    URect appliedClip_;
    bool clipApplied_ = false;
    UPen pen_;
    UBrush brush_;
    UFont font_;
};

void registerVectorPageDeviceClasses();

} // namespace lumetra
