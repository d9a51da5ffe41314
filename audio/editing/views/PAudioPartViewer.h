#pragma once
// The audio part editor's event display: the audio events of the edited parts on numbered
// lanes (an event's vertical value is its lane) along the time axis, the lane lines, the
// sync-point handle of selected events and its drag, and the play and scrub tools' presses,
// which it hands to its controller's preview.

#include <cstdint>

#include "editors/eventframework/MEventViewer.h"

namespace lumetra {

class MAudioEvent;
class MAudioPartEditController;
class UScale;
class UZoomValue;

class PAudioPartViewer : public MEventViewer {
    LUMETRA_DECLARE_CLASS(PAudioPartViewer, MEventViewer)
public:
    static constexpr int32_t kLaneHeight = 35;
    static constexpr double kMinLaneZoom = 4.0 / 7.0;
    static constexpr double kMaxLaneZoom = 20.0;
    // The sync-point handle: a square this wide, shown only on events at least this high.
    static constexpr int32_t kSyncHandleSize = 12;
    static constexpr int32_t kSyncHandleMinHeight = 28;
    static constexpr uint32_t kSyncHandleColor = 0xFFC000;
    static constexpr uint32_t kLaneLineColor = 0x808080;
    // A speaker click this close after an event's start plays from the start.
    static constexpr int32_t kSpeakerStartZone = 19;
    // The state word.
    static constexpr uint16_t kLanesRefitted = 0x2;
    static constexpr int32_t kContextMenuMessage = 2005;
    static constexpr int32_t kMenuItemMessage = 1002;

    // The registry's viewer: no contexts, no controller.
    PAudioPartViewer();
    PAudioPartViewer(const URect& frame, const MEditContextHolder& holder, MAudioPartEditController* owner);
    // The view's geometry and state, its own event image and the same lane scale and data
    // zoom (retained); no controller (the copy is no controller's viewer) and no drag.
    PAudioPartViewer(const PAudioPartViewer& other);
    PAudioPartViewer& operator=(const PAudioPartViewer&) = delete;
    ~PAudioPartViewer() override;
    CmObject* clone() const override { return new PAudioPartViewer(*this); }

    // Both observed and retained.
    void setLaneScale(UScale* scale);
    UScale* getLaneScale() const { return laneScale_; }
    void setDataZoom(UZoomValue* zoom);
    UZoomValue* getDataZoom() const { return dataZoom_; }
    // The data zoom value's factor, 1.0 without one.
    double getDataZoomFactor() const;
    uint16_t getState() const { return state_; }
    void setState(uint16_t bits, bool on) { state_ = on ? uint16_t(state_ | bits) : uint16_t(state_ & ~bits); }
    // The controller goes before its viewer.
    void forgetOwner() { owner_ = nullptr; }
    MAudioPartEditController* getOwner() const { return owner_; }

    // --- Lanes ------------------------------------------------------------------------------
    // The highest lane among the events of every shown part (0 without events).
    int32_t findHighestLane() const;
    // Rebuilds the lane scale with rows 1 .. highest + 1 when it has no more rows than the
    // highest lane; true when it was rebuilt.
    bool fitLanes();
    // The height of every lane row at the lane zoom, at least the visible height; the frame
    // changes only when the height differs. True when it changed.
    bool fitHeight();
    int32_t laneAt(int32_t y) const;
    int32_t laneTop(int32_t lane) const;
    int32_t countLanes() const;
    bool yToKey(int32_t y, int32_t& key) const override;
    bool keyToY(int32_t key, int32_t& y) const override;

    // --- Layout -----------------------------------------------------------------------------
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display = nullptr) override;
    // The handle of an unlocked, selected audio event at least kSyncHandleMinHeight high;
    // false for any other.
    bool getSyncHandleRect(MEvent* event, MEditContext* context, URect& rect);
    // The x of an event's sync point.
    int32_t syncPointX(MAudioEvent* event, MEditContext* context) const;

    // --- Mouse ------------------------------------------------------------------------------
    GManipulator* createManipulator(GTool* tool, const UPoint& where) override;
    // The sync-point drag's steps (the drag manipulator runs them; tests drive them too).
    // Begin answers false when the event has no clip.
    bool beginSyncDrag(MAudioEvent* event, MEditContext* context, const UPoint& where);
    void moveSyncDrag(const UPoint& where, bool snap);
    // True when it made a command.
    bool endSyncDrag(const UPoint& where, bool snap);
    // The marker line's x during a drag, -1 outside one.
    int32_t getSyncLineX() const { return syncX_; }

    // --- The view ---------------------------------------------------------------------------
    using MEventViewer::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void onResized(const URect& oldBounds) override;
    GSelection* createSelection() override;
    void hideSelection(GSelection* selection) override;
    void showSelection(GSelection* selection) override;
    void onDeferredRefresh() override { refreshSelectionInfo(); }
    void drawBackdropHook(UDrawDevice& port, const URect& area) override;
    void drawOverlay(UDrawDevice& port, const URect& area) override;
    // The info line shows the selected events or range, or nothing.
    void refreshSelectionInfo();
    // The edit contexts changed: lanes, height, the refit bit and the info line.
    void refitAfterChange();

private:
    void init();
    double xToSeconds(int32_t x, bool snap);
    double zoom() const;

    MAudioPartEditController* owner_ = nullptr; // not retained: it owns the viewer
    UScale* laneScale_ = nullptr;               // retained
    UZoomValue* dataZoom_ = nullptr;            // retained
    uint16_t state_ = 0;
    // The sync-point drag.
    MAudioEvent* syncEvent_ = nullptr;
    MEditContext* syncContext_ = nullptr;
    URect syncLimit_;
    double syncStart_ = 0.0;
    int32_t syncX_ = -1;
    int32_t syncStartX_ = -1;
    bool inResize_ = false;
};

void registerAudioPartViewerClasses();

} // namespace lumetra
