#pragma once
// The drum editor's note display: one row per drum sound in the display order of the
// editor's drum map (20 × zoom pixels a row, 128 rows), every note a diamond at its start
// in the row of its pitch, the rows' own quantize grids unless the editor uses the global
// quantize, Option-click insertion of a row's sound, and what the stroke tool asks of it.

#include <cstdint>
#include <vector>

#include "editors/midi/PMidiViewer.h"

namespace lumetra {

class MDrumEditController;
class PDrumMap;
class UScale;

class PDrumViewer : public PMidiViewer {
    LUMETRA_DECLARE_CLASS(PDrumViewer, PMidiViewer)
public:
    static constexpr int32_t kRows = 128;
    static constexpr double kRowHeight = 20.0;
    static constexpr int32_t kHeightAtZoom1 = 2560;
    static constexpr double kMinZoom = 0.8;
    static constexpr double kMaxZoom = 2.0;
    static constexpr int32_t kMaxDiamond = 18;
    static constexpr int32_t kDrawMargin = 20;
    // Pens (named colours).
    static constexpr int32_t kRowLinePen = 7;   // "Gray 50"
    static constexpr int32_t kSpanLinePen = 8;  // "Gray 60"
    static constexpr int32_t kGridLinePen = 5;  // "Gray 30"
    static constexpr const char* kQuantizeChanged = "Quantize Changed";

    // --- Geometry at row height rh (20 × zoom) ----------------------------------------------
    static int32_t rowTop(int32_t row, double rh);
    // trunc(y / rh) limited to 0..127 (rh 0 divides by 1).
    static int32_t rowAt(int32_t y, double rh);
    static int32_t rowCentre(int32_t row, double rh);
    // The note's square in a row: side trunc(rh) made even, centred on x.
    static URect eventSquare(int32_t row, int32_t x, double rh);
    // The diamond's box in an event square: inset by 2, even, at most 18 pixels.
    static URect diamondBox(const URect& square);
    // The points drawn of a span's grid points (pixels, ascending): 0, k, 2k, ...
    static std::vector<int32_t> thinnedGrid(const std::vector<int32_t>& xs, int32_t right);

    PDrumViewer();
    PDrumViewer(PDrumMap* map, const MEditContextHolder& holder);
    ~PDrumViewer() override;
    CmObject* clone() const override { return nullptr; }

    // Retained and depended on; none leaves the map as it is.
    void setDrumMap(PDrumMap* map);
    PDrumMap* getDrumMap() const { return map_; }
    void setUseGlobalQuantize(bool on) { useGlobalQuantize_ = on; }
    bool usesGlobalQuantize() const { return useGlobalQuantize_; }
    MDrumEditController* getDrumController() const;

    double getZoom() const;
    UScale* getZoomScale() const;
    double rowHeight() const { return kRowHeight * getZoom(); }
    // The map's pitch at a row (the row itself without a map) and its row of a pitch.
    int32_t pitchAtRow(int32_t row) const;
    int32_t rowOfPitch(int32_t pitch) const;
    // The channel of a pitch's sound; -1 (the track's) becomes the current track's channel.
    int32_t soundChannel(int32_t pitch) const;
    // A note of the pitch at the local time with the editor's velocity and the sound's
    // channel; the caller owns it. None without a current part.
    MMidiNote* newDrumNote(double local, int32_t pitch) const;
    // The row's quantize at y (below 0: the list's selected row), or the editor's.
    MMidiQuantize* quantizeAt(int32_t y) const override;
    // The pitch's sound's quantize, or the editor's (with the global switch on or no sound).
    MMidiQuantize* quantizeOfPitch(int32_t pitch) const;
    // The local time at the point, snapped by its row's quantize; false without a part.
    bool snappedTimeAt(const UPoint& where, double& local) const;
    // The local grid times of the row's quantize from x1 to x2 (x1 <= x2); none unless the
    // scale is musical and the quantize is a grid.
    std::vector<double> gridTimesBetween(int32_t y, int32_t x1, int32_t x2) const;
    // The pitch of the row moved by the rows (unchanged beyond the first or the last).
    int32_t transposeByRows(int32_t pitch, int32_t rows) const;
    // Scrolls the topmost row with a note into the middle when it is out of view.
    void showUsedRows();
    // The rows do not follow the pitches: the notes are shown by their topmost row.
    void scrollToNotes() override { showUsedRows(); }

    bool yToValue(int32_t y, int32_t& pitch) const override;
    bool valueToY(int32_t pitch, int32_t& y) const override;
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    bool getDrawMargins(int32_t& left, int32_t& right) const override;
    void drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
    void drawBackdropHook(UDrawDevice& port, const URect& area) override { drawLaneLines(port, area); }
    void drawLaneLines(UDrawDevice& port, const URect& area);
    bool drawGrid(UDrawDevice& port, const URect& area) override;
    int32_t getVerticalTarget(MEvent* event, MEditContext* context, int32_t steps) override;
    // The velocity lanes show the notes of the list's selected row.
    MEventFilter* getExtraEventFilter() const override;

    using PMidiViewer::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool setCurrentContext(MEditContext* context) override;
    GManipulator* findObjectAt(GTool* tool, const UPoint& where) override;

private:
    PDrumMap* map_ = nullptr; // retained
    bool useGlobalQuantize_ = false;
};

void registerDrumViewerClasses();

} // namespace lumetra
