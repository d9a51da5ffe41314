#pragma once
// The waveform of a stretch of a clip with every column's level multiplied by a curve's
// value at that column: what a fade or crossfade curve makes of the audio under it.

#include "audio/editing/views/PAudioClipViewer.h"
#include "foundation/presets/FPresetPointer.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class MInterpolator;
class UDrawDevice;

class PClipInterpolatorView : public PAudioClipViewer {
    LUMETRA_DECLARE_CLASS(PClipInterpolatorView, PAudioClipViewer)
public:
    // Named colours of the unscaled and the scaled waveform.
    static constexpr int32_t kDryColour = 5;
    static constexpr int32_t kScaledColour = 9;

    // No clip and no curve (the class factory's): draws nothing.
    PClipInterpolatorView() = default;
    PClipInterpolatorView(const URect& frame, PAudioClip* clip, MInterpolator* curve);
    ~PClipInterpolatorView() override;
    // A new view as the factory makes it: two views cannot own one pointer and one cache.
    CmObject* clone() const override { return new PClipInterpolatorView(); }

    MInterpolator* getCurve() const;
    void setCurve(MInterpolator* curve);
    bool getShowDry() const { return showDry_; }
    // Invalidates the view when the flag changes.
    void setShowDry(bool show);
    // A view inside a curve editor is drawn by the editor, under the curve; it never paints
    // itself over it.
    void setDrawnByOwner(bool drawnByOwner) { drawnByOwner_ = drawnByOwner; }

    // The scaled waveform of the columns of the area into the device; column offset is the
    // device x of the view's column 0. Nothing without a clip, its image or its peaks.
    void drawClip(UDrawDevice& device, const URect& area, int32_t columnOffset);
    // Fills the peak cache for the view's width when it is empty; false when the image has
    // none to give (the cache stays empty).
    bool ensurePeaks();
    // The bytes of one column (two level bytes a channel); 0 without a clip or image.
    int32_t getColumnBytes() const;
    // The last scaled columns (tests compare them with the rule).
    const std::vector<uint8_t>& getScaledPeaks() const { return scaled_; }

    void draw(const URect& area) override;
    bool drawWaveform(UDrawDevice& device, const URect& area, int32_t offset) override;
    // Changes of the curve redraw the view; the clip's are the viewer's.
    void update(CmObject* sender, int32_t hint) override;
    using PAudioClipViewer::update;

private:
    FPresetPointer curve_;
    std::vector<uint8_t> scaled_;
    bool showDry_ = false;
    bool drawnByOwner_ = false;
};

void registerClipInterpolatorViewClasses();

} // namespace lumetra
