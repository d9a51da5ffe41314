/*
 * Converts pointer positions into hue, saturation and lightness, and those values back into marker
 * positions. In both views a mouse press starts a loop that reads the pointer, stores the new
 * values, moves the marker sprite and hands a message to the window, all before the press returns.
 * The setters send no message, so a receiver can pass the values on to the other view without
 * starting a circle. Painting ends with the marker, which therefore lies on top.
 */
#include "ui/controls/URoundSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/messaging/FMessage.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The drag loop of both views: one pass at once, more while a button is held. Each pass
// gets the pointer in the view's coordinates.
template <typename Pass>
void trackMouse(const UView& view, Pass pass)
{
    UController* controller = UController::getController();
    if (!controller)
        return;
    // The test comes last, so a click whose button is already up again still gets its one pass.
    // processUpdates runs inside the loop, which lets windows repaint during a drag; a false
    // result ends it.
    do {
        UPoint at;
        controller->getMousePosition(at);
        view.globalToLocal(at);
        pass(at);
    } while (controller->getMouseButtons() != 0 && controller->processUpdates());
}

void send(UWindow* window, FMessage& message)
{
    if (window)
        window->handleMessage(&message);
}

} // namespace

// --- URoundSelector --------------------------------------------------------------------------

URoundSelector::URoundSelector(const URect& frame, UBitmap* bitmap) : UImage(frame, bitmap)
{
    const int32_t cx = frame.getWidth() / 2, cy = frame.getHeight() / 2;
    // The point passed with the rectangle is its centre, matching the positions later given to
    // moveMarker. A frame 100 wide gives cx 50 and a marker from 45 to 56.
    marker_ = new USprite(URect(cx - 5, cy - 5, cx + 6, cy + 6), static_cast<UView*>(nullptr), &drawCrosshair, UPoint(cx, cy), 0);
}

URoundSelector::~URoundSelector()
{
    if (marker_)
        marker_->release();
}

void URoundSelector::polar(int32_t ux, int32_t uy, double& angle, double& distance)
{
    // The axes are handled first, which also keeps a zero distance away from the divisions below.
    // At the centre itself both parts are 0 and the angle is three quarters, so hueSatAt reports
    // hue 191 with saturation 0 there.
    if (uy == 0) {
        angle = ux > 0 ? kQuarter : kThreeQuarters;
        distance = std::abs(ux);
        return;
    }
    if (ux == 0) {
        angle = uy < 0 ? kHalf : 0.0;
        distance = std::abs(uy);
        return;
    }
    distance = std::sqrt(double(ux) * ux + double(uy) * uy);
    // The vector points from the position to the centre, so positive ux means left of it and
    // positive uy above it. The quadrants follow counter-clockwise: upper left, lower left, lower
    // right, upper right. asin gives at most a quarter turn, to which the quadrant's start is
    // added; the last one counts back from the full turn.
    if (ux > 0 && uy > 0)
        angle = std::asin(ux / distance);
    else if (ux > 0)
        angle = kQuarter + std::asin(std::abs(uy) / distance);
    else if (uy < 0)
        angle = kHalf + std::asin(std::abs(ux) / distance);
    else
        angle = kFull - std::asin(std::abs(ux) / distance);
}

bool URoundSelector::hueSatAt(const UPoint& where, int32_t& hue, int32_t& sat) const
{
    const double radius = getRadius();
    // On this path hue and sat keep what the caller had in them.
    if (radius <= 0.0)
        return false;
    const UPoint centre = getCentre();
    double angle = 0.0, distance = 0.0;
    polar(centre.x - where.x, centre.y - where.y, angle, distance);
    hue = int32_t(angle / kFull * 255.0);
    // Positions beyond the rim count as full saturation. In a view 200 wide, a point 50 left of
    // the centre gives hue 63 (a quarter of 255, truncated) and saturation 127.
    sat = int32_t(std::min(distance, radius) / radius * 255.0);
    return true;
}

UPoint URoundSelector::markerPosition(int32_t hue, int32_t sat) const
{
    const UPoint centre = getCentre();
    const double t = hue / 255.0 * kFull;
    const double r = sat / 255.0 * (getWidth() / 2);
    // The inverse of hueSatAt, except that both truncate: hue 63 and saturation 127 in a view 200
    // wide land 49 pixels left of the centre, not the 50 that produced them.
    return UPoint(centre.x - int32_t(r * std::sin(t)), centre.y - int32_t(r * std::cos(t)));
}

void URoundSelector::moveMarker(const UPoint& to)
{
    UDrawPort port(this);
    port.focus();
    // Callers check marker_ first; it is used here without a test.
    marker_->moveTo(port, to);
}

void URoundSelector::setHueSat(int32_t hue, int32_t sat)
{
    if (hue == hue_ && sat == sat_)
        return;
    hue_ = hue;
    sat_ = sat;
    if (marker_)
        moveMarker(markerPosition(hue, sat));
}

void URoundSelector::drawCrosshair(UDrawPort& port, USprite& sprite)
{
    const URect& r = sprite.getRect();
    const int32_t x0 = r.left, y0 = r.top, w = r.getWidth(), h = r.getHeight();
    // With the 11 x 11 marker, half is 5 and quarter is 3: four arms, 3 long and 2 thick, leave a
    // gap of 5 pixels in the middle through which the chosen colour shows.
    const int32_t half = w / 2, quarter = w / 4 + 1;
    port.setBrushColor(UColor::kBlack);
    port.fillRect(URect(x0 + half, y0, x0 + half + 2, y0 + quarter));
    port.fillRect(URect(x0, y0 + half, x0 + quarter, y0 + half + 2));
    port.fillRect(URect(x0 + half, y0 + quarter + half, x0 + half + 2, y0 + h));
    port.fillRect(URect(x0 + quarter + half, y0 + half, x0 + w, y0 + half + 2));
}

void URoundSelector::draw(const URect& area)
{
    UImage::draw(area);
    const double radius = getRadius();
    if (radius <= 0.0 || getHeight() <= 0)
        return;
    UDrawPort port(this);
    port.focus();
    if (!getBitmap()) {
        const UPoint centre = getCentre();
        UBrush brush;
        UColor color;
        for (int32_t y = area.top; y <= area.bottom; ++y)
            for (int32_t x = area.left; x <= area.right; ++x) {
                double angle = 0.0, distance = 0.0;
                polar(centre.x - x, centre.y - y, angle, distance);
                // Pixels outside the circle keep what UImage::draw left there.
                if (distance > radius)
                    continue;
                color.setHLS(int32_t(angle / kFull * 255.0), kWheelLightness,
                             int32_t(distance / radius * 255.0));
                brush.color = color;
                port.setBrush(brush);
                port.fillRect(URect(x, y, x + 1, y + 1));
            }
    }
    // With a skin bitmap too: the crosshair marks the pair from the start.
    if (marker_)
        marker_->show(port, marker_->getRect());
}

bool URoundSelector::onMouseDown(const UPoint& where)
{
    if (marker_ && getWidth() > 0 && getHeight() > 0) {
        UWindow* window = getWindow();
        // Starts one pixel off the press, so that the first pass does not take an unmoved pointer
        // for a repeat and skip it.
        UPoint last(where.x, where.y - 1);
        const double radius = getRadius();
        trackMouse(*this, [&](const UPoint& at) {
            if (at == last)
                return;
            int32_t hue = 0, sat = 0;
            hueSatAt(at, hue, sat);
            // Stored directly, because setHueSat would move the marker to the truncated position.
            // The pair is in place before the message goes out, so a receiver that sets the same
            // pair again changes nothing.
            hue_ = hue;
            sat_ = sat;
            const UPoint centre = getCentre();
            double angle = 0.0, distance = 0.0;
            polar(centre.x - at.x, centre.y - at.y, angle, distance);
            // Inside the wheel the marker follows the pointer exactly; outside, saturation is 255
            // and markerPosition puts it on the rim in the pointer's direction.
            moveMarker(distance <= radius ? at : markerPosition(hue, sat));
            FMessage message("HLS Change");
            message.setInt("Hue", hue);
            message.setInt("Sat", sat);
            message.setObject("Sender", this, 0);
            send(window, message);
            last = at;
        });
    }
    return UView::onMouseDown(where);
}

// --- ULumSelector ----------------------------------------------------------------------------

ULumSelector::ULumSelector(const URect& frame) : UView(frame, nullptr)
{
    const int32_t w = frame.getWidth(), h = frame.getHeight();
    const URect rect(w / 2, h - 2, w, h);
    marker_ = new USprite(rect, static_cast<UView*>(nullptr), &drawBar, rect.topLeft(), 0);
}

ULumSelector::~ULumSelector()
{
    if (marker_)
        marker_->release();
}

int32_t ULumSelector::lumAt(int32_t y) const
{
    const int32_t h = getHeight();
    // Not clamped: a row above the view gives more than 255 and one below it a negative value, so
    // the drag filters rows first. At height 200, row 50 gives 191.
    return h > 0 ? int32_t(255.0 * (1.0 - double(y) / h)) : 0;
}

int32_t ULumSelector::markerRow(int32_t lum) const
{
    const int32_t h = getHeight();
    const int32_t markerHeight = marker_ ? marker_->getRect().getHeight() : 0;
    const int32_t row = h - int32_t(lum / 255.0 * h);
    // Lightness 0 at height 200 gives row 200, which would put the 2-pixel marker below the view;
    // it is held at 198.
    return std::min(row, h - markerHeight);
}

void ULumSelector::moveMarker(const UPoint& to)
{
    UDrawPort port(this);
    port.focus();
    marker_->moveTo(port, to);
}

void ULumSelector::setLum(int32_t lum)
{
    if (lum == lum_)
        return;
    lum_ = lum;
    if (marker_)
        moveMarker(UPoint(marker_->getRect().left, markerRow(lum)));
}

void ULumSelector::setHueSat(int32_t hue, int32_t sat)
{
    if (hue == hue_ && sat == sat_)
        return;
    hue_ = hue;
    sat_ = sat;
    // The colour of the whole gradient depends on the pair, so moving the marker is not enough
    // here.
    redraw();
}

void ULumSelector::drawBar(UDrawPort& port, USprite& sprite)
{
    port.setBrushColor(UColor::kRed);
    port.fillRect(sprite.getRect());
}

void ULumSelector::paint(UDrawPort& port, const URect& area)
{
    const int32_t w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    UBrush brush;
    UColor color;
    for (int32_t y = area.top; y <= area.bottom; ++y) {
        color.setHLS(hue_, lumAt(y), sat_);
        brush.color = color;
        port.setBrush(brush);
        port.fillRect(URect(0, y, w / 2, y + 1));
    }
    // Clears the marker's half over the full height, whatever the area, before the marker is shown
    // again.
    port.setBrush(getBackgroundColor());
    port.fillRect(URect(w / 2, 0, w, h));
    if (marker_)
        marker_->show(port, marker_->getRect());
}

void ULumSelector::draw(const URect& area)
{
    UView::draw(area);
    UDrawPort port(this);
    port.focus();
    paint(port, area);
}

bool ULumSelector::update(const URect& area)
{
    if (!isShown())
        return true;
    // While updates are deferred the area is just marked for later painting.
    if (isUpdateDeferred())
        return invalidate(area);
    UDrawPort port(this, new UOffscreen(this, area), &area, 0);
    port.focus();
    paint(port, area);
    return true;
}

bool ULumSelector::onMouseDown(const UPoint& where)
{
    const int32_t h = getHeight();
    if (marker_ && getWidth() > 0 && h > 0) {
        UWindow* window = getWindow();
        int32_t last = where.y - 1;
        trackMouse(*this, [&](const UPoint& at) {
            // Rows outside the bar are ignored and the marker stays at the last accepted one,
            // whereas the wheel follows the pointer along its rim. Row h itself is accepted, since
            // it is the one that gives lightness 0.
            if (at.y < 0 || at.y > h || at.y == last)
                return;
            const int32_t markerHeight = marker_->getRect().getHeight();
            moveMarker(UPoint(marker_->getRect().left, h - at.y < markerHeight ? h - markerHeight : at.y));
            // Taken from the pointer and not from the marker: at height 200, rows 198 to 200 share
            // one marker position but differ in lightness.
            lum_ = lumAt(at.y);
            FMessage message("HLS Change");
            message.setInt("Hue", hue_);
            message.setInt("Sat", sat_);
            message.setInt("Lum", lum_);
            message.setObject("Sender", this, 0);
            send(window, message);
            last = at.y;
        });
    }
    return UView::onMouseDown(where);
}

} // namespace lumetra
