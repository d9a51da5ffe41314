#pragma once
// Fixtures of the view tests: a device that records what reaches it, a window that is
// shown without a native window and draws on such a device, and a stand-in scroll view.

#include <algorithm>
#include <string>
#include <vector>

#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UScrollViewAccess.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

std::string describe(const URect& r);

// Records the drawing calls (with device coordinates) and keeps a clip.
class RecordingDevice : public UDrawDevice {
public:
    std::vector<std::string> calls;
    URect clip{-30000, -30000, 30000, 30000};

    void lineTo(const UPoint& p) override { record("lineTo", p); }
    void moveTo(const UPoint& p) override { record("moveTo", p); }
    void moveBy(const UPoint& p) override { record("moveBy", p); }
    void drawLines(int32_t* points, int32_t count) override;
    void eraseRect(const URect& r) override { record("eraseRect", r); }
    void frameRect(const URect& r) override { record("frameRect", r); }
    void fillRect(const URect& r) override { record("fillRect", r); }
    void fillRoundRect(const URect& r, int32_t) override { record("fillRoundRect", r); }
    void invertRect(const URect& r) override { record("invertRect", r); }
    void frameOval(const URect& r) override { record("frameOval", r); }
    void fillOval(const URect& r) override { record("fillOval", r); }
    void framePolygon(const UPolygon& p) override { record("framePolygon", p.getPoint(0)); }
    void fillPolygon(const UPolygon& p) override { record("fillPolygon", p.getPoint(0)); }
    void drawPolyline(const UPolygon& p) override { record("drawPolyline", p.getPoint(0)); }
    void fillGlyphPath(const UGlyphOutline&, const UPoint& at, float) override { record("fillGlyphPath", at); }
    void setPen(const UPen&) override { calls.push_back("setPen"); }
    void setPenColor(int32_t) override { calls.push_back("setPenColor"); }
    UPen& getPen() override { return *reinterpret_cast<UPen*>(this); }
    void setBrush(const UBrush&) override { calls.push_back("setBrush"); }
    void setBrushColor(int32_t) override { calls.push_back("setBrushColor"); }
    UBrush& getBrush() override { return *reinterpret_cast<UBrush*>(this); }
    void setFont(const UFont&) override { calls.push_back("setFont"); }
    UFont& getFont() override { return *reinterpret_cast<UFont*>(this); }
    void drawTextInRect(const char* text, const URect& r, int32_t, int32_t) override;
    void drawText(const char* text, const UPoint& p) override;
    void drawChar(char, const UPoint& p) override { record("drawChar", p); }
    int32_t getTextWidth(const char*) override { return 7; }
    void getTextBounds(const char*, URect& r) override { r = URect(0, 0, 7, 9); }
    void getFontMetrics(int32_t metrics[4]) override;
    void drawBitmapAt(UBitmap*, const UPoint& p, int32_t) override { record("drawBitmapAt", p); }
    void drawBitmap(UBitmap*, const URect&, const URect& r, int32_t) override { record("drawBitmap", r); }
    void scrollRect(const URect& r, const UPoint&) override { record("scrollRect", r); }
    void drawBitmapBlended(UBitmap*, const URect&, const URect& r, int32_t, int32_t) override;
    void setClipRect(const URect& r) override;
    void getClipRect(URect& r) override { r = clip; }

private:
    void record(const char* what, const URect& r) { calls.push_back(std::string(what) + " " + describe(r)); }
    void record(const char* what, const UPoint& p);
};

// A shown window without a native window, drawing on a recording device.
class TestWindow : public UWindow {
public:
    explicit TestWindow(const URect& frame);
    ~TestWindow() override;
    bool isShown() const override { return flags_ & kVisible; }
    RecordingDevice* device;
};

// A scroll view with a scroll value of its own on each axis it is given.
class UScrollView : public UView, public UScrollViewAccess {
    LUMETRA_DECLARE_CLASS(UScrollView, UView)
public:
    UScrollView(const URect& frame, bool vertical, bool horizontal);

    struct Axis {
        bool present = false;
        int32_t position = 0;
        int32_t min = 0;
        int32_t max = 100000;
        int32_t unit = -1;
    } axes[2];
    std::vector<int32_t> pages;
    std::vector<bool> focusFrames;

    bool getScrollPosition(int32_t axis, int32_t& position, int32_t& unit) const override;
    int32_t changeScrollPosition(int32_t axis, int32_t position) override;
    int32_t limitScrollPosition(int32_t axis, int32_t position) const override
    {
        return std::clamp(position, axes[axis].min, axes[axis].max);
    }
    bool scrollPage(int32_t pages) override;
    bool paintsBackground() const override { return paints; }
    bool paints = false;
    void drawFocusFrame(bool focused) override { focusFrames.push_back(focused); }
};

} // namespace lumetra::testing
