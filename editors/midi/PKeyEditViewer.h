#pragma once
// The key editor's note display: pitches on an axis shaped like a piano keyboard (75 white
// keys of 10 × zoom pixels, measured from the bottom), the white-key lines behind the notes,
// the vertical zoom, the insertion and resizing of notes with the select tool (Option) and
// the curve tool's "Draw" mode, its paint strokes and its curves. Notes it makes keep MIDI
// pitches 0..127.

#include <cstdint>

#include "editors/midi/PMidiViewer.h"

namespace lumetra {

class PMidiScaleView;
class UScale;

class PKeyEditViewer : public PMidiViewer {
    LUMETRA_DECLARE_CLASS(PKeyEditViewer, PMidiViewer)
public:
    static constexpr int32_t kWhiteKeys = 75;
    static constexpr double kWhiteKeyHeight = 10.0;
    static constexpr int32_t kHeightAtZoom1 = 750;
    static constexpr double kMinZoom = 0.8;
    static constexpr double kMaxZoom = 5.0;
    // Pens of the white-key lines (named colours).
    static constexpr int32_t kLinePen = 5;       // "Gray 30"
    static constexpr int32_t kEFLinePen = 6;     // "Gray 40"
    static constexpr int32_t kOctaveLinePen = 7; // "Gray 50", with a "White" line above
    static constexpr int32_t kOctaveLightPen = 1;

    // --- Geometry, for a view of the given height at zoom z ------------------------------
    // trunc(750 × z).
    static int32_t contentHeight(double zoom);
    // The centre line of a pitch (any value: the formula runs on).
    static int32_t centreOf(int32_t pitch, int32_t viewHeight, double zoom);
    // The pitch at a position, not limited (above the top more than 127, below 0 less).
    static int32_t pitchAt(int32_t y, int32_t viewHeight, double zoom);
    // The note bar's top and bottom on the centre line.
    static void barOf(int32_t centre, double zoom, int32_t& top, int32_t& bottom);
    // The pen of white-key boundary k, and whether a white line goes a pixel above it.
    static int32_t linePenOf(int32_t k, bool& lightAbove);

    PKeyEditViewer();
    explicit PKeyEditViewer(const MEditContextHolder& holder);
    CmObject* clone() const override { return nullptr; }

    // The zoom scale's factor; 1 without one.
    double getZoom() const;
    UScale* getZoomScale() const;
    void setScaleView(PMidiScaleView* view) { scaleView_ = view; }
    PMidiScaleView* getScaleView() const { return scaleView_; }

    // The pitch limited to 0..128; the centre line of a pitch limited to 0..128.
    bool yToValue(int32_t y, int32_t& pitch) const override;
    bool valueToY(int32_t pitch, int32_t& y) const override;
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                      const MEventDisplay* display = nullptr) override;
    void drawBackdropHook(UDrawDevice& port, const URect& area) override;
    void drawLaneLines(UDrawDevice& port, const URect& area);

    using PMidiViewer::update;
    // From the zoom scale: the new height, the keyboard with it.
    void update(CmObject* sender, int32_t hint) override;
    // The smallest zoom keeps the 128 pitches at least as high as the visible area.
    void onResized(const URect& oldBounds) override;
    GManipulator* findObjectAt(GTool* tool, const UPoint& where) override;
    // A direct drag of the curve tool in "Paint" mode paints notes; other drags go to the base.
    void manipulate(GManipulator* manipulator, const UPoint& point) override;
    // One step of a paint stroke (1 press, 2 move, 3 release): notes at the snapped times
    // along the stroke, one undoable "Paint Events" on release; 0 when the tool is not the
    // curve tool in "Paint" mode or there is no part to write to.
    int32_t paintStep(int32_t step, const UPoint& point);
    // "Edit"/"CurveManipulation" draws notes along the curve; the rest goes to the MIDI viewer.
    bool handleMessage(FMessage* message) override;
    // Notes along the curve manipulator's shape, one undoable "Paint Events"; 1, or -1 without
    // a time curve manipulator or a part to write to.
    int32_t applyCurve(GAction* action);

    // A note at the position (time snapped, pitch clamped into 0..127) as one undoable
    // "Insert Note", selected alone; none without a context.
    MMidiNote* insertNoteAt(const UPoint& where);
    // The insert of a press, then its length dragged while the mouse is down, all in the
    // insert's undo step; answers a manipulator that has nothing left to track.
    GManipulator* insertAndDragLength(const UPoint& where);

private:
    void applyZoom();
    // The note of the pitch that starts exactly at the local time; none.
    MMidiNote* noteStartingAt(MEditContext* context, double local, int32_t pitch) const;
    PMidiScaleView* scaleView_ = nullptr; // not owned
};

void registerKeyEditViewerClasses();

} // namespace lumetra
