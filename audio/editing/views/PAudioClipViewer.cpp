/*
 * Draws a clip's waveform from a cache of per-column peak values, so repeated redraws don't read
 * the audio image again. The cache belongs to one combination of clip, start frame, frame count
 * and view width. The setters, a resize and an overlapping audio change just empty it, and the
 * next drawWaveform call refills it. Code that adds another input to the peaks must also call
 * dropPeaks when that input changes.
 */
#include "audio/editing/views/PAudioClipViewer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"

#include <algorithm>

namespace lumetra {

namespace {
// The columns the renderer may read beside the drawn ones, kept silent.
constexpr int32_t kSpareColumns = 2;
} // namespace

PAudioClipViewer::PAudioClipViewer(const URect& frame, PAudioClip* clip) : GView(frame, clip)
{
    // Clip lengths are 64-bit but the stretch is held in 32 bits, so a longer clip is cut at
    // INT32_MAX frames instead of wrapping to a negative count.
    frameCount_ = clip ? int32_t(std::min<int64_t>(clip->getLength(), INT32_MAX)) : 0;
}

CmObject* PAudioClipViewer::clone() const
{
    auto* copy = new PAudioClipViewer(getFrame(), getClip());
    copy->startFrame_ = startFrame_;
    copy->frameCount_ = frameCount_;
    copy->peaks_ = peaks_;
    return copy;
}

PAudioClip* PAudioClipViewer::getClip() const { return dynamic_cast<PAudioClip*>(getModel()); }

void PAudioClipViewer::dropPeaks() { peaks_.clear(); }

void PAudioClipViewer::setStartFrame(int32_t frame)
{
    if (frame == startFrame_)
        return;
    dropPeaks();
    startFrame_ = frame;
    invalidate(getBounds());
}

void PAudioClipViewer::setFrameCount(int32_t count)
{
    if (count == frameCount_)
        return;
    dropPeaks();
    frameCount_ = count;
    invalidate(getBounds());
}

void PAudioClipViewer::setClip(PAudioClip* clip)
{
    dropPeaks();
    setModel(clip);
}

void PAudioClipViewer::draw(const URect& area)
{
    UDrawPort port(this);
    drawWaveform(port, area, 0);
}

void PAudioClipViewer::onResized(const URect& oldBounds)
{
    // Peaks are dropped after any resize, even one that changes only the height, because the old
    // width isn't compared.
    GView::onResized(oldBounds);
    dropPeaks();
}

bool PAudioClipViewer::drawWaveform(UDrawDevice& device, const URect& area, int32_t offset)
{
    PAudioClip* clip = getClip();
    if (!clip)
        return false;
    PAudioImage* image = clip->getImage(true);
    if (!image)
        return false;
    const int32_t width = getWidth();
    // The renderer's rectangle includes its right column; the last one drawn is the view's.
    URect frame(area.left, 0, std::min(area.right + 1, offset + width - 1), getHeight());
    device.setPen(UPen(UColor(9)));
    if (peaks_.empty() && width > 0) {
        const size_t columnBytes = size_t(image->getColumnBytes());
        peaks_.assign(size_t(width + kSpareColumns) * columnBytes, 0);
        // A failed read leaves the cache empty rather than full of zeros, so the next draw tries
        // again.
        if (!image->getColumnValuesForFrames(peaks_.data(), startFrame_, frameCount_, width))
            dropPeaks();
    }
    // Subtracting the offset turns a device x into a peak column: with offset 30, a left edge of
    // 50 starts at column 20. An area outside the view gives right < left and draws nothing.
    if (!peaks_.empty() && frame.right >= frame.left)
        image->renderWithPen(device, frame, peaks_.data(), frame.left - offset, 1.0, 0);
    return true;
}

void PAudioClipViewer::update(CmObject* sender, int32_t hint)
{
    PAudioClip* clip = getClip();
    if (!clip || sender != clip) {
        GView::update(sender, hint);
        return;
    }
    if (!(clip->getChangeFlags() & PAudioClip::kChangedAudioRange))
        return;
    double start = 0.0, end = 0.0;
    if (!clip->MDataNode::getChangedRange(start, end))
        return;
    const int64_t first = int64_t(start), last = int64_t(end);
    // Both ends count as inside. For start 1000 and count 500, a change from 1500 to 1600 redraws,
    // while one from 1501 doesn't. The sum is taken in 64 bits so it can't overflow.
    if (last >= startFrame_ && first <= int64_t(startFrame_) + frameCount_) {
        dropPeaks();
        invalidate(getBounds());
    }
}

void registerAudioClipViewerClasses()
{
    registerClass<PAudioClipViewer>(GView::classRecord(), &createDefaultInstance<PAudioClipViewer>, 0);
}

} // namespace lumetra
