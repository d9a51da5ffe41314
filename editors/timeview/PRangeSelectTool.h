#pragma once
// The range tool ("Range Tool") of the time views: a press draws a new range, extends or
// trims the current one, toggles its tracks, moves its edges, drags it away, or opens the
// object under a double click. Moving the mouse marks the range's hot zones (its edges and
// its inside) with their cursors. The tool also keeps an alternate range to swap with.
// PRangeSelectManipulator follows the mouse while the button is held.

#include <cstdint>

#include "framework/editors/GManipulator.h"
#include "framework/editors/GTool.h"
#include "transport/TTime.h"
#include "ui/windows/UDragModifierKeys.h"
#include "ui/windows/UDragPack.h"

namespace lumetra {

class PRangeSelection;
class PTimeView;
class UScale;

// The drag's modifier questions for a range: copy with exactly the "Copy" keys of the
// drag-and-drop modifier settings, constrain while all its "Constraint Direction" keys are
// held, both as the settings stand when the drag starts.
class PRangeDragModifierKeys : public UDragModifierKeys {
public:
    // From the settings; nothing set (never copy, never constrain) without the group.
    PRangeDragModifierKeys();
    PRangeDragModifierKeys(uint32_t copyState, uint32_t constrainMask) : UDragModifierKeys(copyState, constrainMask) {}
};

class PRangeSelectTool : public GTool {
    LUMETRA_DECLARE_CLASS(PRangeSelectTool, GTool)
public:
    // Flags.
    static constexpr uint32_t kDragAndDrop = 0x1;
    static constexpr uint32_t kPlainDrag = 0x2;
    static constexpr uint32_t kInside = 0x4;
    static constexpr uint32_t kSideEdge = 0x8;
    static constexpr uint32_t kTopBottomEdge = 0x10;
    static constexpr uint32_t kAlternateCurrent = 0x20;
    static constexpr uint32_t kZones = kInside | kSideEdge | kTopBottomEdge;
    // How near (pixels) an edge counts as on it.
    static constexpr int32_t kEdgeSlop = 2;
    // The margin around a swapped-in range scrolled into view.
    static constexpr int32_t kSwapMargin = 30;

    explicit PRangeSelectTool(UView* view = nullptr);
    // A clone has no alternate range of its own.
    PRangeSelectTool(const PRangeSelectTool& other);
    ~PRangeSelectTool() override;
    CmObject* clone() const override { return new PRangeSelectTool(*this); }

    GManipulator* mouseDown(GViewer* viewer, const UPoint& where) override;
    // The manipulator's result taken into the selection; the base for any other.
    bool applyManipulation(GManipulator* manipulator) override;
    void mouseMoved(const UPoint& where, bool inside) override;
    UCursor* getCursor(const UPoint& where) override;
    UBitmap* getIcon() const override { return findEditorBitmap("bmRangeTool"); }
    const char* getTitle() const override;
    int32_t getSelectionKinds() const override { return 2; }
    const char* getIdentifier() const override { return "Range Tool"; }

    uint32_t getToolFlags() const { return toolFlags_; }
    void setToolFlag(uint32_t flag, bool on) { toolFlags_ = on ? (toolFlags_ | flag) : (toolFlags_ & ~flag); }
    bool isOverPlainDrag() const { return (toolFlags_ & kInside) && (toolFlags_ & kPlainDrag); }
    // Exchanges the view's range with the alternate one (made as a copy the first time).
    bool swapSelection();
    PRangeSelection* getAlternate() const { return alternate_; }

private:
    PTimeView* timeView() const;
    PRangeSelection* rangeOf(GViewer* viewer) const;
    void openOrSelectObject(GViewer* viewer, PRangeSelection* range, CmObject* object, const URect& rect,
                            bool shift);

    uint32_t toolFlags_ = 0;
    PRangeSelection* alternate_ = nullptr;
};

class PRangeSelectManipulator : public GManipulator {
    LUMETRA_DECLARE_CLASS(PRangeSelectManipulator, GManipulator)
public:
    // Modes.
    static constexpr uint32_t kModify = 0x1;
    static constexpr uint32_t kTracksOnly = 0x2;
    static constexpr uint32_t kTimesOnly = 0x4;
    static constexpr uint32_t kToggleTracks = 0x8;

    PRangeSelectManipulator(GViewer* view, const UPoint& click, UScale* rows, uint32_t mode);
    CmObject* clone() const override { return new PRangeSelectManipulator(*this); }

    bool track() override;
    int32_t firstTrack() const { return anchorTrack_ < currentTrack_ ? anchorTrack_ : currentTrack_; }
    int32_t lastTrack() const { return anchorTrack_ > currentTrack_ ? anchorTrack_ : currentTrack_; }
    // The earlier (later) of anchor and current; each marks in the range whether the
    // anchor is at the start (flag 0x8).
    TTime getStartTime();
    TTime getEndTime();
    void snapTime(TTime& time, int32_t y);
    int32_t trackAt(const UPoint& point) const;

    uint32_t getMode() const { return mode_; }
    int32_t getAnchorTrack() const { return anchorTrack_; }
    const TTime& getAnchorTime() const { return anchor_; }
    const TTime& getCurrentTime() const { return current_; }

private:
    PRangeSelection* range() const;
    PTimeView* timeView() const;
    // Marks in the range whether the anchor is at the start (flag 0x8), and answers it.
    bool markAnchor();
    // Hides the range, changes it, shows it again, the window's updates deferred meanwhile.
    template <class Change>
    void redrawAround(Change&& change);
    void takeTimes(PRangeSelection* range, const TTime& at);
    // The range becomes start .. end (tracks first .. last): only the spans (rows) that
    // leave are redrawn without it and those that join with it, the range quiet while
    // it holds those partial states, so that its linked listeners hear the result once.
    void changeTimes(const TTime& start, const TTime& end);
    void changeTracks(int32_t first, int32_t last);

    TTime anchor_;
    TTime current_;
    int32_t anchorTrack_ = 0;
    int32_t currentTrack_ = 0;
    uint32_t mode_;
    UScale* rows_;
};


} // namespace lumetra
