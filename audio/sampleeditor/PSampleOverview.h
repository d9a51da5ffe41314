#pragma once
// PSampleOverview: the strip above the sample editor's ruler showing the whole clip at once:
// its waveform from a per-column peak cache built once for the width (from one frame per
// column up), the viewer's range selection, and the frame of the range the viewer shows.

#include <cstdint>
#include <vector>

#include "editors/timeview/PTimeOverview.h"

namespace lumetra {

class PAudioClip;
class PAudioImage;
class PSampleViewer;

class PSampleOverview : public PTimeOverview {
    LUMETRA_DECLARE_CLASS(PSampleOverview, PTimeOverview)
public:
    static constexpr int32_t kWaveColour = 10;
    static constexpr int32_t kSelectionMargin = 3;
    static constexpr int32_t kOutsideEventColour = 8;

    PSampleOverview() = default;
    // Neither is retained: the controller keeps both and drops this first.
    PSampleOverview(const URect& rect, PAudioClip* clip, PSampleViewer* viewer, PTimeEditController* controller);
    CmObject* clone() const override { return nullptr; }

    void setViewer(PSampleViewer* viewer) { viewer_ = viewer; }
    // A new clip: the cache goes and the strip redraws.
    void setClip(PAudioClip* clip);
    PAudioClip* getClip() const { return clip_; }
    // Frames per column over the whole width (0 without a width).
    double framesPerColumn() const;
    bool hasPeakCache() const { return !peaks_.empty(); }
    // The changed frames [s, e): with audio changes the cached columns are computed again;
    // either way their columns, widened by 10 when only events changed, redraw.
    void clipChanged(int64_t startFrame, int64_t endFrame, bool audio);
    // Every column may have changed (the image's worker rebuilt it, a new length): the
    // cache goes and the whole strip redraws from the image.
    void waveformChanged();

    void drawOverviewContent(UDrawDevice& device, const URect& area) override;
    void onResized(const URect& oldBounds) override;
    // The whole clip over the width: from the edit context's origin to its end.
    void fitToWidth() override;

    // The columns of the edited event's start and end and of its sync point, -1 each while
    // the viewer does not show the event.
    void eventColumns(int32_t& start, int32_t& end, int32_t& sync) const;

private:
    enum class Box { kRight, kLeft, kCentred };
    void drawWaveform(UDrawDevice& device, PAudioImage& image, const URect& area, double spp);
    void drawMarker(UDrawDevice& device, int32_t x, int32_t lineColour, int32_t boxColour, int32_t boxWidth, Box box);

    PAudioClip* clip_ = nullptr;
    PSampleViewer* viewer_ = nullptr;
    std::vector<uint8_t> peaks_;
};

void registerSampleOverviewClasses();

} // namespace lumetra
