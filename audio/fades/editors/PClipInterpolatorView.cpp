/*
 * Draws a stretch of a clip's waveform with the level bytes of each column multiplied by a curve's
 * value there. ensurePeaks fills the viewer's peak cache once for the current width and frame
 * range, and drawClip scales a copy of those bytes into scaled_ before rendering. Two paths reach
 * drawClip: draw, when the view paints itself, and drawWaveform, when a caller supplies the device
 * and the offset. The shared curve is only read here; its announcements come in through update.
 */
#include "audio/fades/editors/PClipInterpolatorView.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MInterpolator.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

PClipInterpolatorView::PClipInterpolatorView(const URect& frame, PAudioClip* clip, MInterpolator* curve)
    : PAudioClipViewer(frame, clip)
{
    curve_.set(curve, this);
}

PClipInterpolatorView::~PClipInterpolatorView() { curve_.set(nullptr, nullptr); }

MInterpolator* PClipInterpolatorView::getCurve() const { return dynamic_cast<MInterpolator*>(curve_.getPreset()); }

void PClipInterpolatorView::setCurve(MInterpolator* curve)
{
    curve_.set(curve, this);
    invalidateAll();
}

void PClipInterpolatorView::setShowDry(bool show)
{
    if (show == showDry_)
        return;
    showDry_ = show;
    invalidateAll();
}

int32_t PClipInterpolatorView::getColumnBytes() const
{
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(false) : nullptr;
    return image ? image->getColumnBytes() : 0;
}

bool PClipInterpolatorView::ensurePeaks()
{
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(true) : nullptr;
    if (!image)
        return false;
    std::vector<uint8_t>& cache = peakCache();
    if (!cache.empty())
        return true;
    const int32_t width = getWidth();
    if (width <= 0)
        return false;
    cache.assign(size_t(width) * size_t(image->getColumnBytes()), 0);
    if (!image->getColumnValuesForFrames(cache.data(), getStartFrame(), getFrameCount(), width)) {
        // The cache was sized before the read, so a failed read must empty it again; otherwise the
        // test above would take the zeros for real peaks on the next call.
        dropPeaks();
        return false;
    }
    return true;
}

void PClipInterpolatorView::drawClip(UDrawDevice& device, const URect& area, int32_t columnOffset)
{
    PAudioClip* clip = getClip();
    PAudioImage* image = clip ? clip->getImage(true) : nullptr;
    if (!image || !ensurePeaks())
        return;
    const std::vector<uint8_t>& cache = getPeaks();
    const int32_t bytes = image->getColumnBytes();
    // Whole columns held by the cache: 800 bytes at 4 bytes a column make 200.
    const int32_t cached = bytes > 0 ? int32_t(cache.size() / size_t(bytes)) : 0;
    // The renderer's rect holds its right column; never more columns than the cache has.
    const int32_t count = std::min(area.right - area.left + 1, cached);
    if (count <= 0)
        return;
    const URect rect(area.left, 1, area.left + count - 1, getHeight() - 1);
    if (showDry_) {
        device.setPen(UPen(UColor(kDryColour)));
        image->renderWithPen(device, rect, cache.data(), 0, 1.0, 0);
    }
    MInterpolator* curve = getCurve();
    // Without a curve these zeros are what gets rendered, not the unscaled clip.
    scaled_.assign(size_t(count) * size_t(bytes), 0);
    if (curve) {
        // The sizing below works on a clone, so the shared curve keeps its own frame and its
        // dependents hear nothing. On the clone, x then counts view columns and y is a gain with
        // 1.0 at the top.
        auto* gains = static_cast<MInterpolator*>(curve->clone());
        gains->setSize(getWidth(), 1.0);
        gains->pointsChanged();
        const int32_t first = area.left - columnOffset;
        for (int32_t i = 0; i < count; ++i) {
            const double g = gains->getValueAt(first + i);
            for (int32_t b = 0; b < bytes; ++b) {
                const size_t at = size_t(i) * size_t(bytes) + size_t(b);
                // A level of 201 at gain 0.5 becomes 100. The clamp comes before the cast because
                // a curve that overshoots its frame could leave the byte range.
                scaled_[at] = uint8_t(std::clamp(std::trunc(cache[at] * g), 0.0, 255.0));
            }
        }
        gains->release();
    }
    device.setPen(UPen(UColor(kScaledColour)));
    image->renderWithPen(device, rect, scaled_.data(), 0, 1.0, 0);
}

bool PClipInterpolatorView::drawWaveform(UDrawDevice& device, const URect& area, int32_t offset)
{
    if (!getClip())
        return false;
    drawClip(device, area, offset);
    // True whenever there is a clip, even if drawClip found no image or peaks.
    return true;
}

void PClipInterpolatorView::draw(const URect& area)
{
    if (drawnByOwner_)
        return;
    UDrawPort port(this);
    drawClip(port, URect(std::max(area.left, 0), 0, std::min(area.right, getWidth() - 1), getHeight()), 0);
}

void PClipInterpolatorView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == curve_.getPreset()) {
        if (!drawnByOwner_)
            invalidateAll();
        return;
    }
    PAudioClipViewer::update(sender, hint);
}

void registerClipInterpolatorViewClasses()
{
    registerClass<PClipInterpolatorView>(PAudioClipViewer::classRecord(),
                                         &createDefaultInstance<PClipInterpolatorView>, 0);
}

} // namespace lumetra
