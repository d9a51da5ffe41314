/*
 * Draws a whole clip scaled to the strip's width, with the edited event's bounds, the sync point
 * and the viewer's selection. framesPerColumn is the scale behind it: frames divided by it give
 * columns, and its 0 stops drawing and change handling. Peaks are kept in peaks_ by column for the
 * present width and filled by the first draw that finds it empty; clipChanged patches them, while
 * a new clip, a new waveform or a resize empties them. fitToWidth puts the same span of time on
 * the time scale.
 */
#include "audio/sampleeditor/PSampleOverview.h"

#include <algorithm>

#include "audio/clips/PAudioClip.h"
#include "audio/images/AudioImage.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "editors/timeview/PTimeScale.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "transport/TTime.h"
#include "foundation/object/FClass.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"

namespace lumetra {

namespace {

constexpr int32_t kWidening = 10;
constexpr int32_t kMarkerBoxHeight = 4;
constexpr int32_t kSyncLineColour = 20;
constexpr int32_t kSyncBoxColour = 4;
constexpr int32_t kSyncBoxWidth = 4;
constexpr int32_t kEdgeLineColour = 9;
constexpr int32_t kEdgeBoxColour = 19;
constexpr int32_t kEdgeBoxWidth = 8;

} // namespace

PSampleOverview::PSampleOverview(const URect& rect, PAudioClip* clip, PSampleViewer* viewer,
                                 PTimeEditController* controller)
    : PTimeOverview(rect, "PSampleOverview", controller), clip_(clip), viewer_(viewer)
{
    fitToWidth();
}

void PSampleOverview::setClip(PAudioClip* clip)
{
    if (clip == clip_)
        return;
    clip_ = clip;
    peaks_.clear();
    fitToWidth();
    invalidate(getBounds());
}

double PSampleOverview::framesPerColumn() const
{
    if (!clip_ || getWidth() <= 0)
        return 0.0;
    // 441000 frames over 882 columns give 500 frames per column; an empty clip gives 0 as well.
    return double(clip_->getLength()) / double(getWidth());
}

void PSampleOverview::clipChanged(int64_t startFrame, int64_t endFrame, bool audio)
{
    const double spp = framesPerColumn();
    if (spp <= 0.0)
        return;
    int32_t c0 = int32_t(double(startFrame) / spp), c1 = int32_t(double(endFrame) / spp);
    PAudioImage* image = clip_ ? clip_->getImage(false) : nullptr;
    if (audio && !peaks_.empty() && image) {
        const int32_t columns = int32_t(peaks_.size() / size_t(image->getColumnBytes()));
        // At 500 frames per column the frames 1200 to 2600 fall into columns 2 to 5: c0 is 2 and
        // c1 becomes 6, the end past the last, so four columns are computed again in place.
        c0 = std::clamp(c0, 0, columns);
        c1 = std::clamp(c1 + 1, c0, columns);
        image->getColumnValues(peaks_.data() + size_t(c0) * size_t(image->getColumnBytes()), double(c0), c1 - c0, spp);
    } else {
        // Without a cache, or with changed events alone, the area grows enough to cover the marker
        // boxes, which reach up to 8 columns beside their lines.
        c0 -= kWidening;
        c1 += kWidening;
    }
    invalidate(URect(c0, 0, c1 + 1, getHeight()));
}

void PSampleOverview::waveformChanged()
{
    peaks_.clear();
    invalidate(getBounds());
}

void PSampleOverview::eventColumns(int32_t& start, int32_t& end, int32_t& sync) const
{
    start = end = sync = -1;
    const double spp = framesPerColumn();
    int64_t first = 0, last = 0, syncFrame = 0;
    if (spp <= 0.0 || !viewer_ || !viewer_->isElementShown(PSampleViewer::kEventElement, nullptr) ||
        !viewer_->getEventFrames(first, last))
        return;
    // The limits keep the quotient within int32_t when an event lies far outside the clip.
    const auto column = [spp](int64_t frame) { return int32_t(std::clamp(double(frame) / spp, -1.0e9, 1.0e9)); };
    start = column(first);
    end = column(last);
    if (viewer_->getSyncPointFrame(syncFrame))
        sync = column(syncFrame);
}

// The box starts at the line, ends at it, or, for kCentred, starts at it halfway down: with a
// height of 40 it covers 18 to 22.
void PSampleOverview::drawMarker(UDrawDevice& device, int32_t x, int32_t lineColour, int32_t boxColour,
                                 int32_t boxWidth, Box box)
{
    const int32_t h = getHeight();
    device.setPenColor(lineColour);
    device.moveTo(UPoint(x, 0));
    device.lineTo(UPoint(x, h));
    device.setPenColor(UColor::kWhite);
    device.moveTo(UPoint(x + 1, 0));
    device.lineTo(UPoint(x + 1, h));
    URect rect(x, 0, x + boxWidth, kMarkerBoxHeight);
    if (box == Box::kLeft)
        rect.offset(-boxWidth, 0);
    else if (box == Box::kCentred)
        rect.offset(0, h / 2 - 2);
    device.setBrushColor(boxColour);
    device.fillRect(rect);
    if (boxColour != UColor::kBlack) {
        device.setPenColor(UColor::kBlack);
        device.frameRect(rect);
    }
}

void PSampleOverview::drawWaveform(UDrawDevice& device, PAudioImage& image, const URect& area, double spp)
{
    // Below one frame per column no cache is built and the image draws itself. A failed fill
    // empties the cache again, so this draw goes to the image and the next one tries anew.
    if (peaks_.empty() && spp >= 1.0) {
        peaks_.assign(size_t(getWidth() + 2) * size_t(image.getColumnBytes()), 0);
        if (!image.getColumnValues(peaks_.data(), 0.0, getWidth(), spp))
            peaks_.clear();
    }
    PAudioImageStyle style(PAudioImageStyle::kOutline | PAudioImageStyle::kFilledOutline, 1.0);
    style.pen = UPen(UColor(kWaveColour));
    // The right column belongs to the rectangle, hence the -1. Cached column and x are the same
    // here, so wave.left also serves as the index.
    const URect wave(area.left, 0, std::min(area.right, getWidth()) - 1, getHeight());
    if (wave.right < wave.left)
        return;
    if (!peaks_.empty())
        image.renderColumns(device, wave, peaks_.data(), wave.left, style);
    else
        image.draw(device, wave, double(wave.left), spp, style);
}

void PSampleOverview::drawOverviewContent(UDrawDevice& device, const URect& area)
{
    const double spp = framesPerColumn();
    if (spp <= 0.0)
        return;
    // Painted from back to front: the grey outside the event, the selection, the waveform, then
    // the markers, so that no fill hides a line.
    const int32_t h = getHeight();
    int32_t x0 = -1, x1 = -1, xs = -1;
    eventColumns(x0, x1, xs);
    // The columns of a hidden event, -1 each, fail both tests.
    const bool eventShown = x0 != x1 || x0 > 0;
    if (eventShown) {
        device.setBrushColor(kOutsideEventColour);
        if (x0 > 0)
            device.fillRect(URect(0, 0, x0, h));
        if (x1 < getWidth())
            device.fillRect(URect(x1, 0, getWidth() + 1, h));
    }
    int64_t start = 0, count = 0;
    if (viewer_ && viewer_->getSelectedFrames(start, count)) {
        const int32_t left = int32_t(double(start) / spp), right = int32_t(double(start + count) / spp);
        device.setBrush(UBrush(viewer_->getSelectionColor()));
        device.setPen(UPen(viewer_->getSelectionColor()));
        // A position, or a range within one column, would fill nothing and is drawn as a line: at
        // 500 frames per column, 1000 and 1300 both land on column 2.
        if (right <= left) {
            device.moveTo(UPoint(left, kSelectionMargin));
            device.lineTo(UPoint(left, h - kSelectionMargin));
        } else {
            URect selected(std::max(left, area.left), kSelectionMargin, std::min(right, area.right), h - kSelectionMargin);
            if (selected.right > selected.left)
                device.fillRect(selected);
        }
    }
    // clip_ is set here, as framesPerColumn gives 0 without it.
    if (PAudioImage* image = clip_->getImage(false))
        drawWaveform(device, *image, area, spp);
    if (xs >= 0)
        drawMarker(device, xs, kSyncLineColour, kSyncBoxColour, kSyncBoxWidth, Box::kCentred);
    if (eventShown) {
        drawMarker(device, x0, kEdgeLineColour, kEdgeBoxColour, kEdgeBoxWidth, Box::kRight);
        drawMarker(device, x1, kEdgeLineColour, kEdgeBoxColour, kEdgeBoxWidth, Box::kLeft);
    }
}

void PSampleOverview::fitToWidth()
{
    PTimeScale* scale = getTimeScale();
    if (!scale || !clip_)
        return;
    MEditContext* context = viewer_ ? viewer_->currentContext() : nullptr;
    // Without a context the rate is 44100 and the clip starts at 0 seconds.
    const double rate = sampleRateOf(context ? context->getRoot() : nullptr);
    const double origin = context ? context->getOrigin().convertInto(gSecondsDomain) : 0.0;
    const double seconds = double(clip_->getLength()) / rate;
    scale->setStart(TTime(gSecondsDomain, origin));
    scale->setEnd(TTime(gSecondsDomain, origin + seconds));
    // Seconds per column: 10 seconds over 500 columns give 0.02. Without width or length the scale
    // keeps its former resolution.
    if (getWidth() > 0 && seconds > 0.0)
        scale->setResolution(seconds / getWidth());
}

void PSampleOverview::onResized(const URect& oldBounds)
{
    // The cached columns were computed for the old width.
    peaks_.clear();
    PTimeOverview::onResized(oldBounds);
}

void registerSampleOverviewClasses()
{
    registerClass<PSampleOverview>(PTimeOverview::classRecord(), &createDefaultInstance<PSampleOverview>);
}

} // namespace lumetra
