#pragma once
// PSampleViewer: the sample editor's waveform view of one clip, sample-accurate. Positions
// are sample frames from the clip's start (64-bit). Columns count over the whole clip at the
// current zoom: column c shows frames [c * spp, (c + 1) * spp). The peak cache keeps the
// columns already computed, so that scrolling and partial redraws compute only the missing
// ones; it is used from one frame per column up and only while it fits in 32768 bytes.

#include <cstdint>
#include <vector>

#include "editors/eventframework/MTimeView.h"

namespace lumetra {

class AudioCluster;
class GAction;
class GManipulator;
class GTool;
class MCommand;
class MEvent;
class MRoot;
class PAudioReplaceCommand;
class PAudioClip;
class PAudioImage;
class PRegionClip;
class MRegionMarker;
class PSampleEditController;
class UDragPack;
class UDrawDevice;
struct PAudioImageStyle;

class PSampleViewer : public MTimeView {
    LUMETRA_DECLARE_CLASS(PSampleViewer, MTimeView)
public:
    static constexpr int32_t kMaxCacheBytes = 32768;
    static constexpr int32_t kNoCachedColumn = 2147483647;
    // viewFlags
    static constexpr uint32_t kDraggingElement = 0x2;
    static constexpr uint32_t kHalfLevelAxis = 0x4;
    static constexpr uint32_t kZeroAxis = 0x8;
    static constexpr uint32_t kPencilStroke = 0x10;
    // Display options the controller switches.
    static constexpr int32_t kShowHitpoints = 2;
    static constexpr int32_t kShowEvent = 4;
    static constexpr double kInitialVerticalScale = 0.9;
    // Element handles.
    static constexpr int32_t kHandleHeight = 12;
    static constexpr int32_t kHitpointHandleWidth = 12;
    static constexpr int32_t kFlagMinWidth = 60;
    static constexpr int32_t kFlagTextMargin = 4;
    // What an element of the clip is (classifyElement); only hitpoints, the event's edges
    // and the sync point are shown in this view.
    enum : int32_t {
        kNoElement = 0,
        kRangeMarkerElement = 1,
        kHitpointElement = 2,
        kDetectedNoteElement = 3,
        kEventElement = 4,
        kSyncPointElement = 5,
        kRegionElement = 6,
    };
    // Palette colours of the areas outside the edited event and of the element flags.
    static constexpr int32_t kOutsideEventColour = 9;
    static constexpr int32_t kFlagColour = 19;
    static constexpr int32_t kSyncLineColour = 18;
    static constexpr int32_t kSyncBoxColour = 3;

    PSampleViewer();
    // The clip is the model; the controller passes the clip's notifications on.
    PSampleViewer(const URect& frame, PAudioClip* clip, MEditContext* context);
    PSampleViewer(const PSampleViewer&) = delete;
    PSampleViewer& operator=(const PSampleViewer&) = delete;
    ~PSampleViewer() override;
    CmObject* clone() const override { return nullptr; }

    PAudioClip* getClip() const;
    // Another clip shown: no selection, the cache made anew.
    void setClip(PAudioClip* clip);
    void setEditor(PSampleEditController* controller) { controller_ = controller; }
    PSampleEditController* getEditor() const { return controller_; }

    // --- Zoom and columns -------------------------------------------------------------------
    // Frames per column; 0 until the view has a width. A change resets the cache.
    double getSamplesPerPixel() const { return samplesPerPixel_; }
    void setSamplesPerPixel(double spp);
    // The whole clip's width in columns at the zoom (0 at zoom 0).
    int64_t getClipColumns() const;
    // The column of the whole clip shown at the view's x = 0: negative where the editor's
    // range starts before the clip.
    int64_t getFirstColumn() const;
    void setFirstColumn(int64_t column);
    // The first frame of a view x (truncated), and the x of a frame.
    int64_t frameAtX(int32_t x) const;
    // A clip frame on the project's timeline.
    double frameToProjectSeconds(double frame) const;
    int32_t xOfFrame(int64_t frame) const;

    // --- Peak cache -------------------------------------------------------------------------
    void resetPeakCache();
    // Makes the columns [first, end) of the whole clip valid; false when the cache is not in
    // use or the image cannot answer.
    bool fillPeakCache(int64_t first, int64_t end);
    // The changed frames [s, e) computed again at once.
    void refreshPeakCache(int64_t startFrame, int64_t endFrame);
    bool isCacheInUse() const { return cacheInUse_; }
    int64_t getCacheFirst() const { return cacheFirst_; }
    int64_t getCacheEnd() const { return cacheEnd_; }
    const std::vector<uint8_t>& getPeakCache() const { return peakCache_; }
    // (columns + 2) * 2 * channels, the size the cache needs.
    static int64_t cacheBytesFor(int64_t columns, int32_t channels) { return (columns + 2) * 2 * channels; }

    // --- Selection and audition -------------------------------------------------------------
    // The range selection limited to the clip: start frame and count (0 for a position);
    // false without a selection.
    bool getSelectedFrames(int64_t& start, int64_t& count) const;
    void setSelectedFrames(int64_t start, int64_t count);
    void setPlayedRange(int64_t start, int64_t length);
    void clearPlayedRange();
    int64_t getPlayedStart() const { return playedStart_; }
    int64_t getPlayedEnd() const { return playedEnd_; }

    // --- Display ----------------------------------------------------------------------------
    uint32_t getViewFlags() const { return viewFlags_; }
    void setViewFlag(uint32_t flag, bool on);
    bool showsZeroAxis() const { return (viewFlags_ & kZeroAxis) != 0; }
    bool showsHalfLevelAxis() const { return (viewFlags_ & kHalfLevelAxis) != 0; }
    void setDisplayOption(int32_t option, bool on);
    bool getDisplayOption(int32_t option) const { return (options_ & option) != 0; }
    double getVerticalScale() const { return verticalScale_; }
    // Through the observed zoom scale when there is one (its limits hold).
    void setVerticalScale(double scale);
    // The editor's vertical zoom scale: the level magnification follows it.
    bool setObserved(CmObject* model) override;
    // Style bits from the wave image style (0 solid, 1 framed, 2 both), the axis switches,
    // the lane dividers and the single-sample marks.
    int32_t styleFlags() const;
    void fillImageStyle(PAudioImageStyle& style) const;
    // The width of an event flag whose label is textWidth wide.
    static int32_t flagWidth(int32_t textWidth) { return textWidth + kFlagTextMargin > kFlagMinWidth ? textWidth + kFlagTextMargin : kFlagMinWidth; }
    // Whether the end flag drops one row: its left edge lies less than its width right of
    // the start flag's left edge.
    static bool endFlagDrops(int32_t startLeft, int32_t endLeft, int32_t endWidth) { return endLeft - startLeft < endWidth; }

    // --- Elements ---------------------------------------------------------------------------
    static int32_t classifyElement(const CmObject* element);
    // From the editor's "hitpointMode" and "showEvent"; kinds 1, 3 and 6 never.
    bool isElementShown(int32_t kind, const MEvent* element) const;
    // The edited event's frames of the clip, whole frames rounded; false without an event.
    bool getEventFrames(int64_t& start, int64_t& end) const;
    // The sync point's frame: the edited event's snap position, else the clip's own marker;
    // false when there is none.
    bool getSyncPointFrame(int64_t& frame) const;
    // The handle of an element in view coordinates (a hitpoint, the event's start or end
    // side, the sync point); empty for any other kind.
    URect getElementRect(const MEvent* element, int32_t kind, bool startSide) const;
    // The hitpoints, then the event's end and start flags, then the sync point, where their
    // handles meet the area.
    void drawElements(UDrawDevice& port, const URect& area);

    // The process-wide wave image style the audio event display's preference mirrors.
    static void setWaveImageStyle(int32_t style);
    static int32_t getWaveImageStyle();

    // "Edit" / "Select Event": the edited event's frames of the clip become the selection;
    // the selection and clipboard commands (handleEditAction).
    bool handleMessage(FMessage* message) override;

    // --- Tools and the mouse ----------------------------------------------------------------
    // Hitpoints are hit less than this far from the top, the event's flags up to this far.
    static constexpr int32_t kHitpointZone = 25;
    static constexpr int32_t kFlagZone = 24;
    // A dragged hitpoint this far above or below the view is removed on release.
    static constexpr int32_t kRemoveDistance = 10;
    // The element drag's manipulator: it scrolls, leaves the view vertically and snaps.
    static constexpr uint32_t kElementDragFlags = 11;
    // A hitpoint the pencil adds has no detected level.
    static constexpr double kHandAddedLevel = -1.0;
    static const char* const kZoomForPencil;
    // What lies under the mouse, one record for every sample viewer.
    struct Hover {
        PSampleViewer* viewer = nullptr;
        int32_t kind = kNoElement;
        MEvent* element = nullptr; // not retained
        int32_t column = 0;        // where the element is dragged to
        bool endSide = false;      // the event's end flag
        URect handle;
    };
    static const Hover& getHover();
    // A range tool drags its range plainly (not as drag and drop of the selection); the
    // pencil waits for a zoom finer than a frame per column (outside hitpoint mode the zoom
    // tool is chosen instead, with a note saying why); the hitpoint tool turns hitpoint
    // mode on.
    void setTool(GTool* tool) override;
    // The hitpoint slice around a frame: from the last active hitpoint at or before it to the
    // next one (or the "Loop Right" marker when it lies after the start, else the clip's end);
    // before the first active hitpoint, from "Loop Left" to it; without any, the frame to the
    // clip's end.
    void getHitpointSlice(int64_t frame, int64_t& start, int64_t& end) const;
    // Dragged times snap within this many columns to a hitpoint slice's end.
    static constexpr int32_t kSliceSnapColumns = 5;
    // Where a clip frame snaps to: in hitpoint mode with the range or select tool, the nearer
    // end of the hitpoint slice around it when that lies within 5 columns; else the nearest
    // zero crossing while the editor snaps; else, finer than a frame a column, a whole frame.
    // Never negative.
    double snapClipFrame(double frame) const;
    // The range tool's dragged times, through snapClipFrame; always true.
    bool snapTime(TTime& time, int32_t y, CmObject* object, int32_t direction) override;
    // Fills the hover record: the event's start or end flag, else the shown hitpoint whose
    // handle holds the point.
    bool hitTestElements(const UPoint& where);
    bool onMouseMove(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    // The 1-based frame under the mouse into the editor's "cursorPos"; always true.
    bool showMousePosition(const UPoint& where);
    // On a hitpoint: the hitpoint tool locks, disables or removes it by its mode, or drags it
    // ("Move"); any other tool drags it. On the event's flag: a double click or Shift selects
    // the event, Option fits it to the selection, any other press drags the flag.
    GManipulator* findObjectAt(GTool* tool, const UPoint& where) override;
    // One step of a hitpoint drag, or of the pencil, which in hitpoint mode adds a locked
    // hitpoint at the press and drags it and otherwise draws samples (finer than a frame
    // per column only).
    void manipulate(GManipulator* manipulator, const UPoint& where) override;

    // --- The pencil -------------------------------------------------------------------------
    // The level a pencil draws at a height inside its lane: y counts from the lane's top
    // (limited to [0, h]), offset is the level scroll over the lane height; limited to
    // full scale.
    static float pencilLevel(int32_t y, int32_t laneHeight, double offset, double verticalScale);
    // Channel `channel` of the interleaved frames [first, first + count) on the straight line
    // through (from, fromLevel) and (to, toLevel), from != to; the other channels are kept.
    static void drawPencilLine(float* frames, int64_t first, int64_t count, int32_t channels, int32_t channel,
                               int64_t from, float fromLevel, int64_t to, float toLevel);
    // A drawing is kept only in a clip of a project's pool (its frames go to the project's
    // edits folder).
    static const char* const kDrawingNotKept;
    // The edits folder took no file of the drawn frames.
    static const char* const kDrawingNotWritten;
    // The stroke's changed frames so far, inclusive; both -1 outside a stroke or before its
    // first change.
    int64_t getDrawnFirst() const;
    int64_t getDrawnLast() const;

    // --- Edit commands ----------------------------------------------------------------------
    // "Select All", "Select None", "Copy", "Paste", "Cut", "Delete" and "Insert Silence":
    // 1 done or enabled, -1 refused, 0 not this view's.
    int32_t handleEditAction(GAction* action, bool query);
    // "Audio" / "Create Regions" (always refused), "Audio" / "Freeze Edits" (a clip with
    // edits written out, not undoably), "Edit" / "Select in Loop" (the frames
    // between the locators, within the clip), "Edit" / "Select" (the action's "Clip"
    // with "StartFrame" and "NumFrames") and "Navigate": "Left" and "Right" (with "Add")
    // centre the selection's start or end, "Up" and "Down" do nothing. 0: not these.
    int32_t handleSelectionAction(GAction* action, bool query);
    // "Process", "Process Plugin" and "Analyze" over the selected frames (the whole clip
    // without them; an analysis also with one frame selected): a process is one undo step
    // after the shared-clip question, an analysis runs at once. 0: not these categories.
    int32_t handleProcessAction(GAction* action, bool query);
    // The selected frames as drag data (one reference for the caller): a region of the clip;
    // none without a selection of a frame at least.
    PRegionClip* createDragData();
    // Audio dragged in from elsewhere: the drag's clusters of the clip's rate and channel
    // count, from its last object to its first, inserted one after the other at the dropped
    // frame as one step "Insert Dropped Audio". 2 when something was inserted, else 0.
    int32_t dropAudio(const UPoint& where, UDragPack* drag);
    bool canAcceptDrop(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    // "Audio" / "Bounce": a new clip of the selected frames, the next version of the clip's
    // file in the clip's pool folder, opened in a sample editor of its own beside this one.
    // -1 without a selection of a frame at least.
    int32_t bounceSelection(bool query);
    // "Audio" / "Sync Point To Cursor": the edited event's sync point goes to the cursor
    // (one undo step; refused when the cursor lies outside the event or on its sync point
    // already); a clip without an event gets its own sync point there, not undoably.
    int32_t syncPointToCursor(GAction* action, bool query);
    // The command performed as one undo step of that name (taken over).
    bool performElementCommand(MCommand* command, const char* description);
    // The region chosen in the region list (retained), none to clear; a preview of the
    // previous one goes on with it; with reveal its frames are scrolled into view.
    void setCurrentRegion(MRegionMarker* region, bool reveal);
    // The region's frames through the previewer, the region its client; false when they
    // cannot play.
    bool previewRegion(MRegionMarker* region);
    // Scrolled into view unless all shown: frames wider than the shown range become the
    // shown range, narrower ones its middle.
    void revealFrames(int64_t start, int64_t end);
    MRegionMarker* getCurrentRegion() const { return currentRegion_; }
    // After a change of the clip's events: a current region the clip no longer holds is
    // cleared.
    void followCurrentRegion();
    // The clip cannot be changed: its audio is missing or a reader holds it open.
    bool isWriteProtected() const;
    // Other events use the edited event's clip.
    bool isClipShared() const;
    // The first clipboard item that is audio, and whether it has the clip's rate and
    // channels; none without audio on the clipboard.
    AudioCluster* findClipboardCluster(bool& suitable) const;
    // The selected frames (the whole clip without a range) onto the clipboard, as a region
    // of the clip whose audio is kept as it is now.
    bool copyToClipboard();
    static const char* const kSharedClipQuestion;
    // What an analysis covers: the selected frames, the whole clip with one frame or none
    // selected; false with nothing to analyse.
    bool getFramesToAnalyse(int64_t& start, int64_t& count) const;
    // "Hitpoints" / "Calculate": detection over those frames, which the clip's loop markers
    // then enclose; the hitpoints show. -1 refused or failed.
    int32_t calculateHitpoints(bool query);
    void draw(const URect& area) override;
    // Everything but the cursor, over the area's columns and the full height.
    bool drawContent(UDrawDevice& port, const URect& area) override;
    // The view is as wide as the whole clip at the editor's zoom: a new width is a new zoom.
    void onResized(const URect& oldFrame) override;
    // From the clip (through the controller): audio changes recompute their columns.
    void update(CmObject* sender, int32_t hint) override;
    using MTimeView::update;

    // The zoom and the clip's place taken from the editor's time scale.
    void followScale();
    // The project's sample rate changed: the selection counts samples of the new rate and
    // the zoom follows; false when the rate is the one the view counts in.
    bool followSampleRate();

private:
    struct PencilStroke;
    // The stroke's working copy over the clip's audio, with its own image and float
    // accessor; the channel and lane of the press.
    bool beginPencil(const UPoint& where);
    void pencilStep(const UPoint& where);
    // The segment's visible columns drawn at once from the working copy.
    void drawPencilColumns(int64_t first, int64_t last);
    // The drawn frames into a new file of the project's edits folder, which one undoable
    // "Drawing" puts in the clip's place; the working copy goes.
    void endPencil();
    // The drawn frames written to a new edit file (one reference), none when that fails.
    AudioCluster* writeDrawnFrames(int64_t first, int64_t count);
    // The working copy's image while a stroke runs, else none.
    PAudioImage* strokeImage() const;
    // A stroke the view's end broke off: nothing is kept.
    void dropPencil();
    static void showNote(const char* message);
    bool addHitpointAt(int32_t x);
    void trackPointElement(int32_t state, const UPoint& where);
    GManipulator* pressOnEventFlag(const UPoint& where);
    // "Set Audio Event to Selection": the event's start and end on the selection's.
    void fitEventToSelection();
    // The dragged flag's last step sizes the event's start or end to the flag's frame.
    void trackEventEdge(int32_t state, const UPoint& where);
    // The dragged sync point's last step sets the event's sync point there (Command: moves
    // the event so that its sync point lands there), or the clip's own without an event.
    void trackSyncPoint(int32_t state, const UPoint& where);
    // The shown range's width moved so that the frame's column lies in its middle (unless
    // it is shown already and onlyWhenHidden); false when nothing is shown.
    bool centreOnFrame(int64_t frame, bool onlyWhenHidden);
    // A clip position made a whole frame at the finer zooms, never negative.
    void snapFrame(double& frame) const;

    // Where the clip's first frame lies in the project, in samples of the editor's rate.
    double clipOriginSamples() const;
    // For a shared clip, the question or the preference: -1 cancelled; newVersion when the
    // edited event is to get a copy of its own.
    int32_t askAboutSharedClip(bool& newVersion) const;
    // A copy of the clip for the edited event alone: the sub-action that makes the event use
    // it joins the action.
    PAudioClip* newVersionForEvent(GAction* action);
    // The command (taken over) named after the action, attached to it and performed, after
    // the shared-clip question.
    int32_t performClipEdit(GAction* action, PAudioReplaceCommand* command);

    int32_t channels() const;
    void drawOutsideEvent(UDrawDevice& port, const URect& drawn, const URect& selected);
    void drawHitpoint(UDrawDevice& port, const MEvent* hitpoint);
    // A two-pixel line over the full height: black at x, the colour beside it.
    void drawLines(UDrawDevice& port, int32_t x, int32_t beside, int32_t colour);
    // The two-pixel line at x (the second pixel towards inside) and a labelled box of the
    // handle's rect.
    void drawFlag(UDrawDevice& port, const URect& handle, int32_t x, int32_t inside, int32_t lineColour,
                  int32_t boxColour, const char* label);

    PSampleEditController* controller_ = nullptr; // not retained: it owns the viewer
    PAudioClip* clip_ = nullptr; // retained
    std::vector<uint8_t> peakCache_;
    bool cacheInUse_ = false;
    int64_t cacheFirst_ = kNoCachedColumn;
    int64_t cacheEnd_ = 0;
    int64_t playedStart_ = -1;
    int64_t playedEnd_ = -1;
    int64_t firstColumn_ = 0;
    uint32_t viewFlags_ = kZeroAxis;
    int32_t options_ = 0;
    double samplesPerPixel_ = 0.0;
    double verticalScale_ = kInitialVerticalScale;
    bool dragRemoved_ = false;
    const MEvent* hiddenElement_ = nullptr; // a dragged hitpoint away from the view
    PencilStroke* pencil_ = nullptr; // from a stroke's first step to its last
    MRegionMarker* currentRegion_ = nullptr; // retained
};

// The project's sample rate (44100 without a project or rate): the editor's frames are
// samples of it.
double sampleRateOf(const MRoot* root);

void registerSampleViewerClasses();

} // namespace lumetra
