/*
 * Draws a clip's waveform with detected regions behind it and two draggable threshold lines per
 * channel lane. Frames map to x over the view's width, gains map to y through lineY(), and
 * gainAt() is the inverse that a drag uses. State changes come back through update(): a threshold
 * value only causes a redraw, while the followed work also replaces the region list. The threshold
 * values and the work are retained and depended on together, so each has to be given up in both
 * ways before the view goes.
 */
#include "audio/processing/views/PStripAudioClipViewer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/processing/shaping/PEvtdetection.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

PStripAudioClipViewer::PStripAudioClipViewer(const URect& frame, PAudioClip* clip, int32_t start, int32_t count,
                                             UFloatValue* open, UFloatValue* close)
    : PAudioClipViewer(frame, clip), open_(open), close_(close)
{
    setStartFrame(start);
    setFrameCount(count);
    for (UFloatValue* value : {open_, close_})
        if (value) {
            value->retain();
            value->addDependent(this);
        }
}

CmObject* PStripAudioClipViewer::clone() const
{
    // The constructor retains both values for the copy and adds it as their dependent.
    auto* copy = new PStripAudioClipViewer(getFrame(), getClip(), getStartFrame(), getFrameCount(), open_, close_);
    copy->regions_ = regions_;
    // With a work, follow() replaces the copied regions by the work's own. Without one it returns
    // at once, null equalling null, and the copied regions stay.
    copy->follow(work_);
    return copy;
}

PStripAudioClipViewer::~PStripAudioClipViewer()
{
    // With null, follow() only drops the dependency and the reference. It does not reach
    // setRegions(), so no redraw is asked of a view being destroyed.
    follow(nullptr);
    for (UFloatValue* value : {open_, close_})
        if (value) {
            value->removeDependent(this);
            value->release();
        }
}

void PStripAudioClipViewer::follow(PEvtdetection* work)
{
    if (work == work_)
        return;
    if (work_) {
        work_->removeDependent(this);
        work_->release();
    }
    // Following null leaves the last regions on display; forgetRegions() is what empties them.
    work_ = work;
    if (work_) {
        work_->retain();
        work_->addDependent(this);
        setRegions(work_->getRegions());
    }
}

void PStripAudioClipViewer::redraw() { invalidate(getBounds()); }

void PStripAudioClipViewer::forgetRegions()
{
    regions_.clear();
    redraw();
}

void PStripAudioClipViewer::addRegion(int32_t start, int32_t length)
{
    regions_.emplace_back(start, length);
    redraw();
}

void PStripAudioClipViewer::setRegions(const CmLinkedList& markers)
{
    regions_.clear();
    // Entries that are not region markers are skipped, so the result can be shorter than the list.
    for (int32_t k = 0; k < markers.getCount(); ++k)
        if (auto* region = dynamic_cast<MRegionMarker*>(markers.at(k)))
            regions_.emplace_back(int32_t(region->getStart()), int32_t(region->getLength()));
    redraw();
}

void PStripAudioClipViewer::update(CmObject* sender, int32_t hint)
{
    // The null test matters because open_, close_ and work_ may be null themselves, and a null
    // sender would then match them.
    if (sender && (sender == open_ || sender == close_)) {
        redraw();
        return;
    }
    if (sender && sender == work_) {
        if (hint == PEvtdetection::kRegionsChanged)
            setRegions(work_->getRegions());
        // Other hints from the work end here and do not reach the base class.
        return;
    }
    PAudioClipViewer::update(sender, hint);
}

int32_t PStripAudioClipViewer::laneCount() const
{
    PAudioClip* clip = getClip();
    // At least one lane, also without a clip, because callers divide the height by this count.
    return clip ? std::max<int32_t>(1, clip->getNumChannels()) : 1;
}

int32_t PStripAudioClipViewer::lineY(double gain, int32_t top, int32_t height)
{
    // Gain 1 lies on the lane's top edge and gain 0 on its middle. For top 100 and height 40, gain
    // 0.5 gives 100 + 0.5 * 20 = 110.
    return top + int32_t(std::lround((1.0 - std::clamp(gain, 0.0, 1.0)) * double(height / 2)));
}

double PStripAudioClipViewer::gainAt(int32_t y, int32_t top, int32_t height)
{
    const int32_t half = height / 2;
    if (half <= 0)
        return 0.0;
    // The lower line mirrors the upper one about the lane's middle.
    const int32_t fromEdge = y - top <= half ? y - top : top + height - 1 - y;
    // With top 100 and height 40, y 110 and its mirror 129 are both 10 from an edge and give 1 -
    // 10/20 = 0.5. Points outside the lane give a negative distance, which the clamp turns into 1.
    return std::clamp(1.0 - double(fromEdge) / double(half), 0.0, 1.0);
}

PStripAudioClipViewer::Handle PStripAudioClipViewer::handleAt(const UPoint& where) const
{
    const int32_t width = getWidth(), lanes = laneCount(), laneHeight = getHeight() / lanes;
    auto near = [&](const UFloatValue* value, bool left) {
        if (!value || laneHeight <= 0)
            return false;
        if (left ? where.x >= kHandleWidth : where.x < width - kHandleWidth)
            return false;
        for (int32_t lane = 0; lane < lanes; ++lane) {
            const int32_t top = lane * laneHeight;
            if (std::abs(where.y - lineY(value->getFloatValue(), top, laneHeight)) <= kHandleHeight / 2)
                return true;
        }
        return false;
    };
    // Open wins where both handles cover the point, as in a view narrower than two handles.
    if (near(open_, true))
        return kOpenHandle;
    if (near(close_, false))
        return kCloseHandle;
    return kNoHandle;
}

void PStripAudioClipViewer::dragTo(Handle handle, const UPoint& where)
{
    UFloatValue* value = handle == kOpenHandle ? open_ : handle == kCloseHandle ? close_ : nullptr;
    const int32_t lanes = laneCount(), laneHeight = getHeight() / lanes;
    if (!value || laneHeight <= 0)
        return;
    // The lane is chosen anew for each point, so a drag may cross lanes. With two lanes of 50, y
    // 60 falls in lane 1, 10 below its top, and gives 1 - 10/25 = 0.6.
    const int32_t lane = std::clamp(where.y / laneHeight, 0, lanes - 1);
    value->changeFloatValue(float(gainAt(where.y, lane * laneHeight, laneHeight)));
}

bool PStripAudioClipViewer::onMouseDown(const UPoint& where)
{
    const Handle handle = handleAt(where);
    if (handle == kNoHandle)
        return PAudioClipViewer::onMouseDown(where);
    UController* controller = UController::getController();
    UPoint p = where;
    // The first pass uses the press point before the button is looked at, so a plain click already
    // moves the threshold there. Later passes poll the mouse until the button is up, updates fail
    // or there is no controller.
    for (bool first = true;; first = false) {
        if (!first) {
            if (!controller || getMouseButtons() == 0 || !controller->processUpdates())
                break;
            getMousePosition(p);
        }
        dragTo(handle, p);
    }
    return true;
}

void PStripAudioClipViewer::draw(const URect& area)
{
    if (!isShown())
        return;
    UDrawPort port(this);
    drawWaveform(port, area, 0);
}

bool PStripAudioClipViewer::drawWaveform(UDrawDevice& device, const URect& area, int32_t offset)
{
    const int32_t width = getWidth(), height = getHeight();
    const int32_t count = getFrameCount();
    // The regions behind the waveform, across the full height.
    if (count > 0 && width > 0)
        for (const auto& [start, length] : regions_) {
            // The product is taken in 64 bits: frame 10000000 times width 800 exceeds 32 bits.
            // With 48000 frames over 480 pixels, a region at 12000 of length 6000 spans x 120 to
            // 180.
            const auto x0 = int32_t(int64_t(start) * width / count) + offset;
            const auto x1 = int32_t((int64_t(start) + length) * width / count) + offset;
            // A region shorter than a pixel still gets a band one pixel wide.
            const URect band(x0, 0, std::max(x1, x0 + 1), height);
            if (band.right < area.left || band.left > area.right + 1)
                continue;
            device.setBrushColor(kRegionColour);
            device.fillRect(band);
            device.setPen(UPen(UColor(kRegionFrameColour)));
            device.frameRect(band);
        }
    // The order gives the layering: bands first, then the waveform, then the lines and handles.
    // When the base draws nothing, the lines are left out too.
    const bool drawn = PAudioClipViewer::drawWaveform(device, area, offset);
    if (!drawn)
        return false;
    const int32_t lanes = laneCount(), laneHeight = height / lanes;
    struct Line {
        const UFloatValue* value;
        int32_t colour;
        bool left;
    };
    for (const Line& line : {Line{open_, kOpenColour, true}, Line{close_, kCloseColour, false}}) {
        if (!line.value || laneHeight <= 0)
            continue;
        device.setPen(UPen(UColor(line.colour)));
        device.setBrushColor(line.colour);
        for (int32_t lane = 0; lane < lanes; ++lane) {
            const int32_t top = lane * laneHeight;
            const int32_t upper = lineY(line.value->getFloatValue(), top, laneHeight);
            // Mirrors the upper line within the lane: top 100, height 40 and upper 110 give 129,
            // which gainAt() reads as the same gain.
            const int32_t lower = top + laneHeight - 1 - (upper - top);
            for (int32_t y : {upper, lower}) {
                device.moveTo(UPoint(offset, y));
                device.lineTo(UPoint(offset + width - 1, y));
            }
            // The handle sits on the upper line.
            const int32_t x = line.left ? offset : offset + width - kHandleWidth;
            device.fillRect(URect(x, upper - kHandleHeight / 2, x + kHandleWidth, upper + kHandleHeight / 2 + 1));
        }
    }
    return true;
}

void registerStripAudioClipViewerClasses()
{
    registerClass<PStripAudioClipViewer>(PAudioClipViewer::classRecord(),
                                         &createDefaultInstance<PStripAudioClipViewer>, 0);
}

} // namespace lumetra
