#pragma once
// The draw device over a platform port (a raster::Port). It keeps the current pen, brush
// and font and pushes a setting to the port only when it differs from what the port
// holds: the port-state cache, shared by every device that draws into the same port (a
// window owns the cache of its port; an offscreen owns its own). It clamps coordinates to
// the port's 16-bit range, lays out text, tiles bitmap patterns and scrolls.
//
// A device without a port of its own draws into the current port of portSwitch().

#include <cstdint>

#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

namespace raster {
class PixelMap;
class Port;
class PortSwitch;
} // namespace raster

class UView;

// The settings a device pushes to a port, as an observer of the cache hears of them.
enum class UPortAttribute : uint8_t {
    ForeColor,
    BackColor,
    PenMode,
    PenSize,
    PenPattern,
    BackPattern,
    PatternPixels,
    Clip,
    TextFont, // font number, face, size and text mode together
};

class UPortStateObserver {
public:
    virtual ~UPortStateObserver() = default;
    virtual void pushed(UPortAttribute attribute) = 0;
};

// What one platform port holds, as far as the devices know.
struct UPortStateCache {
    static constexpr int32_t kClearedClip = 299999;

    UColor foreColor;
    UColor backColor;
    int16_t penMode;
    int16_t penSize;
    int16_t penPattern;
    int16_t backPattern;
    const raster::PixelMap* patternPixels;
    URect clip;
    // Told of every push; not cleared.
    UPortStateObserver* observer = nullptr;

    UPortStateCache() { clear(); }
    // Every field to a value that matches nothing, so the next operation pushes it all.
    void clear();
};

class UPhysicalDrawDevice : public UDrawDevice {
    LUMETRA_DECLARE_CLASS(UPhysicalDrawDevice, UDrawDevice)
public:
    static constexpr int32_t kOpenClip = 30000;

    UPhysicalDrawDevice();
    UPhysicalDrawDevice(const UPhysicalDrawDevice&) = delete;
    UPhysicalDrawDevice& operator=(const UPhysicalDrawDevice&) = delete;
    ~UPhysicalDrawDevice() override;
    // A device never shares its port, cache or buffer with a copy.
    CmObject* clone() const override { return nullptr; }

    // --- the drawing interface
    // Draws from the pen position; the pen ends at the target even when nothing is drawn.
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
    // Leaves the brush in xor mode, black.
    void invertRect(const URect& rect) override;
    void frameOval(const URect& rect) override;
    void fillOval(const URect& rect) override;
    void framePolygon(const UPolygon& polygon) override;
    void fillPolygon(const UPolygon& polygon) override;
    // Filled with cairo into a coverage mask of the glyph's device box, composited in the
    // brush's colour and mode (xor inverts the covered pixels).
    void fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale) override;
    void drawPolyline(const UPolygon& polygon) override;
    void setPen(const UPen& pen) override { pen_ = pen; }
    void setPenColor(int32_t colour) override;
    UPen& getPen() override { return pen_; }
    void setBrush(const UBrush& brush) override { brush_ = brush; }
    // Drops the bitmap pattern.
    void setBrushColor(int32_t colour) override;
    UBrush& getBrush() override { return brush_; }
    void setFont(const UFont& font) override;
    UFont& getFont() override { return font_; }
    void drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset) override;
    void drawText(const char* text, const UPoint& at) override;
    void drawChar(char c, const UPoint& at) override;
    int32_t getTextWidth(const char* text) override;
    void getTextBounds(const char* text, URect& bounds) override;
    void getFontMetrics(int32_t metrics[4]) override;
    void drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode) override;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode) override;
    void scrollRect(const URect& rect, const UPoint& delta) override;
    void drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, int32_t alpha,
                           int32_t mode) override;
    // An inverted rect becomes empty on its right or bottom edge; the port is not touched.
    void setClipRect(const URect& rect) override;
    void getClipRect(URect& rect) override { rect = clip_; }

    // --- the physical device's own operations
    // Push what the next drawing needs; false when the clip is empty.
    virtual bool prepareText();
    virtual bool prepareFill();
    virtual bool prepareFrame();
    virtual bool prepareErase();
    virtual bool prepareCopy();
    virtual bool applyClip();
    // The initial attributes and a cleared cache (the pen position and the font's size,
    // style, mode and name stay).
    virtual void resetState();
    // The port drawn into: the device's own, else the current one.
    virtual raster::Port* getPort() const;
    virtual void portHook() {}
    virtual void beginDrawing() {}
    virtual void endDrawing() {}
    virtual int32_t getMinCoordinate() const;
    virtual int32_t getMaxCoordinate() const;
    // A closing port tells what it could have drawn (device coordinates); a screen has
    // the window system flush it.
    virtual void markDrawn(const URect&) {}

    // A new, cleared cache.
    static UPortStateCache* initStateCache();
    void clearStateCache();
    UPortStateCache* getStateCache() const { return stateCache_; }
    const UPoint& getPenPosition() const { return penPosition_; }
    UView* getOwnerView() const { return ownerView_; }

    // Attaches the application's palette to a window's port; nothing while the program
    // has no palette resource (it installs none).
    static void installPalette(UView* window);

    // The current port and graphics device of the toolkit.
    static raster::PortSwitch& portSwitch();
    // A port is going away: it stops being current, and no device will make it current
    // again when it restores the port it saved.
    static void forgetPort(const raster::Port* port);

protected:
    // The derived device's port, or none to draw into the current one.
    raster::Port* port_ = nullptr;
    UView* ownerView_ = nullptr; // not owned
    UPoint penPosition_;
    URect clip_{-kOpenClip, -kOpenClip, kOpenClip, kOpenClip};
    UBrush brush_;
    UPen pen_;
    UFont font_;
    raster::Port* savedPort_ = nullptr;
    UPortStateCache* stateCache_ = nullptr;
    bool ownsStateCache_ = false;
    bool fontChanged_ = false;
    // The device's own port went away: it draws nothing from then on.
    bool portGone_ = false;

private:
    raster::Port* preparedPort_ = nullptr;
    bool applyClipTo(UPortStateCache& cache, raster::Port& port);
    void pushClip(UPortStateCache& cache, raster::Port& port);
    // The port the last prepare operation pushed to.
    raster::Port& preparedPort();
    void drawSolidLine(raster::Port& port, UPoint from, UPoint to);
    void drawDottedLine(raster::Port& port, UPoint from, UPoint to);
    void tilePattern(raster::Port& port, const URect& rect, const raster::PixelMap& tile);
    // A strip uncovered by a scroll, repainted by the owner view.
    void repaintStrip(raster::Port& port, const URect& strip);
};

// The size and the width of a text in a font, measured on the shared measuring device
// (made on first use, kept until the shut-down hook).
void measureText(const UFont& font, const char* text, URect& out);
int32_t measureTextWidth(const UFont& font, const char* text);
// The font's metrics, as getFontMetrics answers them, on the shared measuring device.
void measureFontMetrics(const UFont& font, int32_t metrics[4]);

void registerPhysicalDrawDeviceClasses();

} // namespace lumetra
