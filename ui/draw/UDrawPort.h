#pragma once
// The drawing context of one view for one drawing pass: a device in its own right that
// maps the view's coordinates onto the device the view draws on and keeps every clip
// inside the part of the view that can be seen. Opening a port saves the device's clip;
// closing it puts the clip back, so ports may nest.

#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

// What a port asks of the view it draws for. The view layer, above this one, installs it
// when it registers; without it a port has no device and draws nothing.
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

    static const UDrawPortViews* get() { return installed_; }
    static void install(const UDrawPortViews* views) { installed_ = views; }

private:
    static inline const UDrawPortViews* installed_ = nullptr;
};

class UDrawPort : public UDrawDevice {
    LUMETRA_DECLARE_CLASS(UDrawPort, UDrawDevice)
public:
    // Origin at the view's local origin; clipped to the device's clip and the view's
    // visible part.
    explicit UDrawPort(const UView* view);
    UDrawPort(const UDrawPort&) = delete;
    UDrawPort& operator=(const UDrawPort&) = delete;
    // Restores the device's clip and releases it.
    ~UDrawPort() override;

    const UView* getView() const { return view_; }
    UDrawDevice* getDevice() const { return device_; }
    const UPoint& getOrigin() const { return origin_; }

    // Switches to the view's frame coordinates (clipped to the visible frame) and back.
    virtual void focus();
    virtual void updateOrigin();

    void lineTo(const UPoint& to) override;
    void moveTo(const UPoint& to) override;
    void moveBy(const UPoint& delta) override;
    // Maps the caller's points in place.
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
    void drawPolyline(const UPolygon& polygon) override;
    // The attribute getters answer the device's own objects: only on a port with a device.
    void setPen(const UPen& pen) override;
    void setPenColor(int32_t colour) override;
    UPen& getPen() override;
    void setBrush(const UBrush& brush) override;
    void setBrushColor(int32_t colour) override;
    UBrush& getBrush() override;
    void setFont(const UFont& font) override;
    UFont& getFont() override;
    void drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t inset) override;
    void drawText(const char* text, const UPoint& at) override;
    void drawChar(char c, const UPoint& at) override;
    int32_t getTextWidth(const char* text) override;
    void getTextBounds(const char* text, URect& bounds) override;
    void getFontMetrics(int32_t metrics[4]) override;
    void drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode) override;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int32_t mode) override;
    void scrollRect(const URect& rect, const UPoint& delta) override;
    void drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, float alpha,
                           int32_t mode) override;
    // Intersected with the view's visible part.
    void setClipRect(const URect& rect) override;
    void getClipRect(URect& rect) override;

private:
    UPoint map(const UPoint& p) const { return UPoint(p.x + origin_.x, p.y + origin_.y); }
    URect map(const URect& r) const { return URect(r).offset(origin_); }
    UPolygon map(const UPolygon& polygon) const;
    // The saved device clip in the coordinates whose origin lies at `at` on the device.
    URect savedClipAt(const UPoint& at) const;

    const UView* view_;
    UDrawDevice* device_ = nullptr;
    UPoint origin_;
    URect savedClip_;
    URect viewClip_;
    bool inFrameCoordinates_ = false;
};

// Registers the device interface and the port (neither is made by name).
void registerDrawPortClasses();

} // namespace lumetra
