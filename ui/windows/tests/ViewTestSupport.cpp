#include "ui/windows/tests/ViewTestSupport.h"

#include <algorithm>

namespace lumetra::testing {

std::string describe(const URect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

void RecordingDevice::record(const char* what, const UPoint& p)
{
    calls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
}

void RecordingDevice::drawLines(int32_t* points, int32_t count)
{
    std::string line = "drawLines";
    for (int32_t i = 0; i < count; ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        line += " " + std::to_string(points[i]);
#pragma GCC diagnostic pop
    calls.push_back(line);
}

void RecordingDevice::drawTextInRect(const char* text, const URect& r, int32_t, int32_t)
{
    calls.push_back(std::string("drawTextInRect ") + text + " " + describe(r));
}

void RecordingDevice::drawText(const char* text, const UPoint& p)
{
    calls.push_back(std::string("drawText ") + text + " " + std::to_string(p.x) + "," + std::to_string(p.y));
}

void RecordingDevice::getFontMetrics(int32_t metrics[4]) { std::fill(metrics, metrics + 4, 3); }

void RecordingDevice::drawBitmapBlended(UBitmap*, const URect&, const URect& r, int32_t, int32_t)
{
    record("drawBitmapBlended", r);
}

void RecordingDevice::setClipRect(const URect& r)
{
    clip = r;
    record("setClipRect", r);
}

TestWindow::TestWindow(const URect& frame) : UWindow(frame, "test"), device(new RecordingDevice)
{
    // Windows start hidden; this one stands for a shown window without a server.
    flags_ |= kVisible;
    setScreenDevice(device);
}

TestWindow::~TestWindow() { device->release(); }

UScrollView::UScrollView(const URect& frame, bool vertical, bool horizontal) : UView(frame, "scroller")
{
    axes[kVertical].present = vertical;
    axes[kHorizontal].present = horizontal;
}

bool UScrollView::getScrollPosition(int32_t axis, int32_t& position, int32_t& unit) const
{
    if (!axes[axis].present)
        return false;
    position = axes[axis].position;
    unit = axes[axis].unit;
    return true;
}

int32_t UScrollView::changeScrollPosition(int32_t axis, int32_t position)
{
    Axis& a = axes[axis];
    a.position = std::clamp(position, a.min, a.max);
    return a.position;
}

bool UScrollView::scrollPage(int32_t count)
{
    pages.push_back(count);
    return axes[kVertical].present;
}

} // namespace lumetra::testing
