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
        c0 = std::clamp(c0, 0, columns);
        c1 = std::clamp(c1 + 1, c0, columns);
        image->getColumnValues(peaks_.data() + size_t(c0) * size_t(image->getColumnBytes()), double(c0), c1 - c0, spp);
    } else {
        c0 -= kWidening;
        c1 += kWidening;
    }
    invalidate(URect(c0, 0, c1 + 1, getHeight()));
}

void PSampleOverview::drawOverviewContent(UDrawDevice& device, const URect& area)
{
    const double spp = framesPerColumn();
    if (spp <= 0.0)
        return;
    const int32_t h = getHeight();
    int64_t start = 0, count = 0;
    if (viewer_ && viewer_->getSelectedFrames(start, count)) {
        const int32_t x0 = int32_t(double(start) / spp), x1 = int32_t(double(start + count) / spp);
        device.setBrush(UBrush(viewer_->getSelectionColor()));
        device.setPen(UPen(viewer_->getSelectionColor()));
        if (x1 <= x0) {
            device.moveTo(UPoint(x0, kSelectionMargin));
            device.lineTo(UPoint(x0, h - kSelectionMargin));
        } else {
            URect selected(std::max(x0, area.left), kSelectionMargin, std::min(x1, area.right), h - kSelectionMargin);
            if (selected.right > selected.left)
                device.fillRect(selected);
        }
    }
    PAudioImage* image = clip_->getImage(false);
    if (!image)
        return;
    if (peaks_.empty() && spp >= 1.0) {
        peaks_.assign(size_t(getWidth() + 2) * size_t(image->getColumnBytes()), 0);
        if (!image->getColumnValues(peaks_.data(), 0.0, getWidth(), spp))
            peaks_.clear();
    }
    PAudioImageStyle style(PAudioImageStyle::kOutline | PAudioImageStyle::kFilledOutline, 1.0);
    style.pen = UPen(UColor(kWaveColour));
    const URect wave(area.left, 0, std::min(area.right, getWidth()) - 1, h);
    if (wave.right < wave.left)
        return;
    if (!peaks_.empty())
        image->renderColumns(device, wave, peaks_.data(), wave.left, style);
    else
        image->draw(device, wave, double(wave.left), spp, style);
}

void PSampleOverview::fitToWidth()
{
    PTimeScale* scale = getTimeScale();
    if (!scale || !clip_)
        return;
    MEditContext* context = viewer_ ? viewer_->currentContext() : nullptr;
    MRoot* root = context ? context->getRoot() : nullptr;
    const double rate = root && root->getSampleRate() > 0 ? double(root->getSampleRate()) : 44100.0;
    const double origin = context ? context->getOrigin().convertInto(gSecondsDomain) : 0.0;
    const double seconds = double(clip_->getLength()) / rate;
    scale->setStart(TTime(gSecondsDomain, origin));
    scale->setEnd(TTime(gSecondsDomain, origin + seconds));
    if (getWidth() > 0 && seconds > 0.0)
        scale->setResolution(seconds / getWidth());
}

void PSampleOverview::onResized(const URect& oldBounds)
{
    peaks_.clear();
    PTimeOverview::onResized(oldBounds);
}

void registerSampleOverviewClasses()
{
    registerClass<PSampleOverview>(PTimeOverview::classRecord(), &createDefaultInstance<PSampleOverview>);
}

} // namespace lumetra
