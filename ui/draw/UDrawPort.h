#pragma once
// The drawing context of one view for one drawing pass: a device in its own right that
// maps the view's coordinates onto the device the view draws on (an origin and an integer
// scale) and keeps every clip inside the part of the view that can be seen. Opening a
// port saves the device's clip; closing it puts the clip back and clears the port-state
// cache, so ports may nest. A port can draw a view into an offscreen and copy the result
// to the window when it closes.

#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UTransform2D.h"

namespace lumetra {

namespace raster {
class Port;
} // namespace raster

class UBrush;
class UOffscreen;
class UPhysicalDrawDevice;
struct UPortStateCache;
class UView;

// What the drawing layer asks of the views and windows it draws for. The view layer,
// above this one, installs it when it registers; without it a port has no device and
// draws nothing.
class UDrawPortViews {
public:
    virtual ~UDrawPortViews() = default;
    // The view's device (one reference for the caller) and its local origin on it.
    virtual UDrawDevice* getDrawDevice(const UView* view, UPoint& offset) const = 0;
    // Local (client area) and frame-coordinate visible parts.
    virtual bool getVisibleRect(const UView* view, URect& out) const = 0;
    virtual bool getVisibleFrameRect(const UView* view, URect& out) const = 0;
    virtual URect getBounds(const UView* view) const = 0;
    // The view's local origin in window coordinates.
    virtual UPoint getWindowOffset(const UView* view) const = 0;
    virtual UView* getParent(const UView* view) const = 0;
    // The window that holds the view (a window answers itself), or null.
    virtual UView* getWindow(const UView* view) const = 0;
    // A window's platform port and the cache of what it holds; null without.
    virtual raster::Port* getWindowPort(const UView* window) const = 0;
    virtual UPortStateCache* getWindowStateCache(const UView* window) const = 0;
    // The brush a window erases with; null for a view outside a window.
    virtual const UBrush* getBackgroundBrush(const UView* window) const = 0;
    virtual uint32_t getWindowStyle(const UView* window) const = 0;
    // The device serving the view (not counted). forget clears it only when it is that
    // device.
    virtual void recordDevice(const UView* view, UDrawDevice* device) const = 0;
    virtual void forgetDevice(const UView* view, UDrawDevice* device) const = 0;
    // Redraws a local rect at once (or invalidates it while updates are deferred).
    virtual bool update(const UView* view, const URect& area) const = 0;
    // The window behind every other that rubber bands without an owner draw on.
    virtual UView* getDesktopWindow() const { return nullptr; }
    // The brush a window erases with from now on.
    virtual void setBackgroundBrush(const UView* window, const UBrush& brush) const = 0;

    static const UDrawPortViews* get() { return installed_; }
    static void install(const UDrawPortViews* views) { installed_ = views; }

private:
    static inline const UDrawPortViews* installed_ = nullptr;
};

class UDrawPort : public UDrawDevice {
    LUMETRA_DECLARE_CLASS(UDrawPort, UDrawDevice)
public:
    // The mode of the copy from a target: 2 xor, anything else a plain copy.
    static constexpr int16_t kXorCopy = 2;
    // Selects the constructor that draws straight onto a window.
    enum OnWindow { kOnWindow };

    // No view and no device (the class factory's port): draws nothing.
    UDrawPort();
    // Origin at the view's local origin (on an offscreen device its offset in the window);
    // clipped to the device's clip and the view's visible part.
    explicit UDrawPort(const UView* view);
    // Double buffering: draws into the target offscreen when a target rect is given and
    // the target can take the shared back buffer, and copies it to the window on close;
    // otherwise draws straight on the view's device, clipped to the target's rect. The
    // port takes over the caller's reference to the target.
    UDrawPort(const UView* view, UOffscreen* target, const URect* targetRect, int16_t copyMode);
    // The same with a flags word as the copy mode and the target's whole rect.
    UDrawPort(const UView* view, UOffscreen* target, int32_t flags);
    // Straight onto a window (or the desktop window) outside the view hierarchy: a new
    // screen device on the window's port (on whatever port is current when the window has
    // none), clipped to the window's bounds.
    UDrawPort(OnWindow, const UView* window);
    UDrawPort(const UDrawPort&) = delete;
    UDrawPort& operator=(const UDrawPort&) = delete;
    ~UDrawPort() override;

    const UView* getView() const { return view_; }
    UDrawDevice* getDevice() const { return device_; }
    // The device as a physical device; null for a port on another kind of device.
    UPhysicalDrawDevice* getPhysicalDevice() const { return physical_; }
    UPoint getOrigin() const { return UPoint(transform_.originX, transform_.originY); }
    bool drawsIntoTarget() const { return drawsIntoTarget_; }

    // Switches to the view's frame coordinates (clipped to the visible frame) and back.
    virtual void updateOrigin();
    virtual void focus();
    virtual const UTransform2D& getTransform() const { return transform_; }
    // Multiplies the scale.
    virtual void scale(const UPoint& by);
    virtual void getScale(UPoint& out) const { out = UPoint(transform_.scaleX, transform_.scaleY); }
    // Push the device's settings so that a caller can draw with the platform directly.
    virtual bool prepareText();
    virtual bool prepareFill();

    void lineTo(const UPoint& to) override;
    void moveTo(const UPoint& to) override;
    // The delta is scaled; no origin is added.
    void moveBy(const UPoint& delta) override;
    // Maps the caller's points in place.
    void drawLines(int32_t* points, int32_t count) override;
    // Fills with the background brush of the view's window, which the device keeps.
    void eraseRect(const URect& rect) override;
    void frameRect(const URect& rect) override;
    void fillRect(const URect& rect) override;
    void fillRoundRect(const URect& rect, int32_t radius) override;
    void invertRect(const URect& rect) override;
    void frameOval(const URect& rect) override;
    void fillOval(const URect& rect) override;
    // A mapped copy is drawn; the caller's points stay.
    void framePolygon(const UPolygon& polygon) override;
    void fillPolygon(const UPolygon& polygon) override;
    // Mapped onto the device's own glyph fill while both axes share one scale; a port
    // stretched unevenly fills the flattened outline.
    void fillGlyphPath(const UGlyphOutline& outline, const UPoint& at, float scale) override;
    void drawPolyline(const UPolygon& polygon) override;
    // The attribute getters answer the device's own objects: only on a port with a device.
    void setPen(const UPen& pen) override;
    void setPenColor(int32_t colour) override;
    UPen& getPen() override;
    void setBrush(const UBrush& brush) override;
    void setBrushColor(int32_t colour) override;
    UBrush& getBrush() override;
    // The size is multiplied by the vertical scale.
    void setFont(const UFont& font) override;
    UFont& getFont() override;
    // The inset stays unscaled.
    void drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset) override;
    void drawText(const char* text, const UPoint& at) override;
    void drawChar(char c, const UPoint& at) override;
    // Measures in device pixels.
    int32_t getTextWidth(const char* text) override;
    void getTextBounds(const char* text, URect& bounds) override;
    void getFontMetrics(int32_t metrics[4]) override;
    void drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode) override;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode) override;
    void scrollRect(const URect& rect, const UPoint& delta) override;
    void drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, int32_t alpha,
                           int32_t mode) override;
    // Intersected with the view's visible part.
    void setClipRect(const URect& rect) override;
    void getClipRect(URect& rect) override;

private:
    // Takes the view's own device, its origin and the clips.
    void attachViewDevice();
    void open();
    UPolygon map(const UPolygon& polygon) const;
    // The saved device clip in the coordinates whose origin lies at `at` on the device.
    URect savedClipAt(const UPoint& at) const;

    const UView* view_ = nullptr;
    UDrawDevice* device_ = nullptr;
    UPhysicalDrawDevice* physical_ = nullptr;
    UTransform2D transform_;
    URect savedClip_;
    URect viewClip_;
    // The device clip before a missed target narrowed it, put back on close.
    URect unnarrowedClip_;
    bool narrowed_ = false;
    bool inFrameCoordinates_ = false;
    bool drawsIntoTarget_ = false;
    URect targetRect_;
    int16_t copyMode_ = 0;
};

// Registers the device interface and the port.
void registerDrawPortClasses();

} // namespace lumetra
