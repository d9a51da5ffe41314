#pragma once
// PStripAudioClipViewer: the clip viewer of "Detect Silence" over the work's range. Behind
// the waveform each detected region is a filled, framed band across the full height; in
// each channel's lane the open and the close threshold are two lines each, mirrored about
// the lane's middle, with a handle on the upper line at the left edge (open) and at the
// right edge (close) that a drag moves. The thresholds are linear gains in values the viewer depends on; it
// follows its work's detections.

#include "audio/editing/views/PAudioClipViewer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace lumetra {

class CmLinkedList;
class PEvtdetection;
class UFloatValue;

class PStripAudioClipViewer : public PAudioClipViewer {
    LUMETRA_DECLARE_CLASS(PStripAudioClipViewer, PAudioClipViewer)
public:
    // The named colours of the scheme.
    static constexpr int32_t kRegionColour = 19;
    static constexpr int32_t kRegionFrameColour = 20;
    static constexpr int32_t kOpenColour = 15;
    static constexpr int32_t kCloseColour = 12;
    static constexpr int32_t kHandleWidth = 10;
    static constexpr int32_t kHandleHeight = 6;
    // Which handle a point takes.
    enum Handle : int32_t { kNoHandle = 0, kOpenHandle = 1, kCloseHandle = 2 };

    PStripAudioClipViewer() = default;
    // Shows [start, start + count) of the clip; the values (linear gains, retained) are
    // followed.
    PStripAudioClipViewer(const URect& frame, PAudioClip* clip, int32_t start, int32_t count, UFloatValue* open,
                          UFloatValue* close);
    ~PStripAudioClipViewer() override;
    PStripAudioClipViewer(const PStripAudioClipViewer&) = delete;
    PStripAudioClipViewer& operator=(const PStripAudioClipViewer&) = delete;
    // The same stretch, thresholds and regions; following the same work.
    CmObject* clone() const override;

    // The work's detections replace the regions shown (the work is retained while followed).
    void follow(PEvtdetection* work);
    // The regions shown: (start, length) in frames from the shown stretch's start.
    void forgetRegions();
    void addRegion(int32_t start, int32_t length);
    void setRegions(const CmLinkedList& markers);
    const std::vector<std::pair<int32_t, int32_t>>& getRegions() const { return regions_; }

    // The y of a threshold's upper line in the lane [top, top + height).
    static int32_t lineY(double gain, int32_t top, int32_t height);
    // The gain of a point in a lane: 1 − (distance from the nearer edge / half height).
    static double gainAt(int32_t y, int32_t top, int32_t height);
    // The handle under a local point (the open one tested first), within half the handle's
    // height of its line.
    Handle handleAt(const UPoint& where) const;

    void draw(const URect& area) override;
    bool drawWaveform(UDrawDevice& device, const URect& area, int32_t offset) override;
    // A press on a handle drags its threshold while the button is down.
    bool onMouseDown(const UPoint& where) override;
    // Dragging: the handle's threshold follows the point (tests drive it through here).
    void dragTo(Handle handle, const UPoint& where);
    using PAudioClipViewer::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    int32_t laneCount() const;
    void redraw();

    UFloatValue* open_ = nullptr;
    UFloatValue* close_ = nullptr;
    PEvtdetection* work_ = nullptr;
    std::vector<std::pair<int32_t, int32_t>> regions_;
};

void registerStripAudioClipViewerClasses();

} // namespace lumetra
