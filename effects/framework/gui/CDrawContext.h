#pragma once
// Geometry and colour records of the editors, the drawing contexts and the artwork bitmaps.
// Everything draws through the raster core into the frame's window buffer (or an off-screen
// image); the frame hands the changed pixels to the host surface.

#include <cstdint>
#include <memory>

#include "include/zov2/zov2.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Port.h"

class CFrame;

// The framework's build profile: the twin-tap delay bundle compiles the older framework, whose
// frame has no tag table and whose buttons, fields, menus, wheel and key steps announce no edit
// gesture.
#ifdef ZOV_FRAMEWORK_OLD
inline constexpr bool kZovFrameworkOld = true;
#else
inline constexpr bool kZovFrameworkOld = false;
#endif

struct CPoint {
    int32_t h = 0;
    int32_t v = 0;
    CPoint() = default;
    CPoint(int32_t h, int32_t v) : h(h), v(v) {}
    CPoint& offset(int32_t dh, int32_t dv) { h += dh; v += dv; return *this; }
    bool operator==(const CPoint&) const = default;
};

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    CRect() = default;
    CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    CRect& offset(int32_t dh, int32_t dv) { left += dh; right += dh; top += dv; bottom += dv; return *this; }
    // Edges included.
    bool pointInside(const CPoint& p) const { return p.h >= left && p.h <= right && p.v >= top && p.v <= bottom; }
    bool operator==(const CRect&) const = default;
};

struct CColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t unused = 0;
    bool sameColor(const CColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

inline constexpr CColor kWhiteCColor{255, 255, 255, 0};
inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kGreyCColor{127, 127, 127, 0};
inline constexpr CColor kRedCColor{255, 0, 0, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 0};

lumetra::raster::Rgb CColor2RGBColor(const CColor& c);
lumetra::raster::Rect CRect2Rect(const CRect& r);

// Font indexes 0..7 (others count as 0).
inline constexpr int kNumStandardFonts = 8;
extern const int32_t standardFontSize[kNumStandardFonts];
extern const char* const macXfontNames[kNumStandardFonts];
int32_t fontIndexOf(int32_t index);

enum CLineStyle { kLineSolid = 0, kLineOnOffDash = 1 };

// Button bits of getMouseButtons.
enum : int32_t {
    kLButton = 1, kMButton = 2, kRButton = 4, kShift = 8, kControl = 16, kAlt = 32, kApple = 64,
};

class CDrawContext {
public:
    // port: where drawing goes (the frame's window buffer); window: the host surface, read for
    // the mouse and the buttons.
    CDrawContext(CFrame* frame, ZovSurface* window, lumetra::raster::Port* port);
    virtual ~CDrawContext() = default;
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    virtual lumetra::raster::PixelMap* getBitmap();
    virtual void releaseBitmap() {}
    virtual lumetra::raster::Port* getPort();

    void moveTo(const CPoint& p);
    void lineTo(const CPoint& p);
    void drawRect(const CRect& r);
    void fillRect(const CRect& r);
    void setFrameColor(CColor c);
    void setFillColor(CColor c);
    void setFontColor(CColor c);
    CColor getFrameColor() const { return frameColor; }
    CColor getFillColor() const { return fillColor; }
    CColor getFontColor() const { return fontColor; }
    void setLineStyle(int32_t style);
    int32_t getLineStyle() const { return lineStyle; }
    void setFont(int32_t index, int32_t size = 0, int32_t style = 0);
    int32_t getFontSize() const { return fontSize; }
    int32_t getFontIndex() const { return fontIndex; }
    void drawString(const char* text, const CRect& rect, int16_t opaque = 0, int32_t align = 1);
    int32_t getStringWidth(const char* text);
    void getMouseLocation(CPoint& where);
    int32_t getMouseButtons();
    CPoint getPenPosition() const { return penPosition; }
    void setClipRect(const CRect& r) { clipRect = r; }
    const CRect& getClipRect() const { return clipRect; }
    CFrame* getFrame() const { return frame; }
    ZovSurface* getWindow() const { return window; }

    CPoint offsetScreen;   // subtracted from mouse positions
    CPoint offset;         // added to every drawing coordinate

protected:
    // Applies the pen state the context holds and marks a drawn area dirty.
    void preparePen(lumetra::raster::Port& p);
    void addDirty(const lumetra::raster::Rect& r);

    ZovSurface* window;
    lumetra::raster::Port* port;
    CFrame* frame;
    int32_t fontSize = 12;
    uint8_t fontIndex = 0;
    CColor fontColor = kWhiteCColor;
    CPoint penPosition;
    CColor frameColor = kWhiteCColor;
    CColor fillColor = kBlackCColor;
    int32_t lineStyle = kLineSolid;
    CRect clipRect;
    int32_t fontAscent = 0;
    int32_t fontDescent = 0;
    lumetra::raster::FontSpec font{};
    bool portReady = false;
};

class COffscreenContext : public CDrawContext {
public:
    COffscreenContext(CFrame* frame, int32_t width, int32_t height, const CColor background = kBlackCColor);
    ~COffscreenContext() override;

    lumetra::raster::PixelMap* getBitmap() override { return image.get(); }
    lumetra::raster::Port* getPort() override { return offPort.get(); }
    void copyFrom(CDrawContext* destination, CRect destinationRect, CPoint sourceOffset = CPoint());
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }

private:
    std::unique_ptr<lumetra::raster::PixelMap> image;
    std::unique_ptr<lumetra::raster::Port> offPort;
    int32_t width;
    int32_t height;
    CColor backgroundColor;
};

class CBitmap {
public:
    // Artwork number n from the bundle ("bmp%05d" with .bmp, .png, .jpg or .pict).
    explicit CBitmap(int32_t resourceNumber);
    // Whether the bundle holds artwork number n, without a message when it does not (a range
    // of numbers may have gaps).
    static bool exists(int32_t resourceNumber);
    // Artwork decoded elsewhere (what a picture resource gives on the original platform).
    explicit CBitmap(lumetra::raster::PixelMap&& image);
    virtual ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void draw(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint());
    void drawTransparent(CDrawContext* context, CRect& rect, const CPoint& offset = CPoint());
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getResourceNumber() const { return resourceNumber; }
    bool isLoaded() const { return image != nullptr; }
    void setTransparentColor(const CColor c) { transparentColor = c; }
    CColor getTransparentColor() const { return transparentColor; }
    const lumetra::raster::PixelMap* getImage() const { return image.get(); }

    void remember() { ++nbReference; }
    void forget();
    int32_t getNbReference() const { return nbReference; }

private:
    void copyTo(CDrawContext* context, CRect& rect, const CPoint& offset, bool transparent);

    int32_t resourceNumber = 0;
    int32_t nbReference = 1;
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<lumetra::raster::PixelMap> image;
    CColor transparentColor = kTransparentCColor;
};

// Holds a counted reference: remember on store, forget on replace and at the end.
template <typename T>
void swapCounted(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->remember();
    if (slot)
        slot->forget();
    slot = value;
}
