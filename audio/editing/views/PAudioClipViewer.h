#pragma once
// PAudioClipViewer: the small waveform of a stretch of one clip that dialogs and editors
// embed. The peaks of the stretch are computed once for the view's width and reused for
// every redraw until the width, the stretch or the clip's audio inside the stretch changes.

#include "framework/editors/GView.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class PAudioClip;
class UDrawDevice;

class PAudioClipViewer : public GView {
    LUMETRA_DECLARE_CLASS(PAudioClipViewer, GView)
public:
    PAudioClipViewer() = default;
    // The whole clip is shown (frame count 0 without a clip).
    PAudioClipViewer(const URect& frame, PAudioClip* clip);
    // A viewer of the same frame over the same clip, showing the same stretch with the same
    // peaks.
    CmObject* clone() const override;

    // A changed value drops the peaks and redraws the whole view.
    void setStartFrame(int32_t frame);
    void setFrameCount(int32_t count);
    int32_t getStartFrame() const { return startFrame_; }
    int32_t getFrameCount() const { return frameCount_; }
    // The peaks go; the clip becomes the view's model.
    void setClip(PAudioClip* clip);
    PAudioClip* getClip() const;

    void draw(const URect& area) override;
    void onResized(const URect& oldBounds) override;
    // The clip's audio changed inside the shown stretch: new peaks and a redraw.
    void update(CmObject* sender, int32_t hint) override;
    using GView::update;

    // The waveform of the columns of the area into the device with the pen of named colour
    // 9; offset is the x of the view's column 0 on the device. False without a clip or
    // without its image.
    virtual bool drawWaveform(UDrawDevice& device, const URect& area, int32_t offset);

    // Whether peaks are held (tests see when they were dropped).
    bool hasPeaks() const { return !peaks_.empty(); }
    // The peaks held for the view's width; empty while none are held. Views built on the
    // viewer scale or mix them.
    const std::vector<uint8_t>& getPeaks() const { return peaks_; }

protected:
    void dropPeaks();
    std::vector<uint8_t>& peakCache() { return peaks_; }

private:
    std::vector<uint8_t> peaks_;
    int32_t startFrame_ = 0;
    int32_t frameCount_ = 0;
};

} // namespace lumetra
