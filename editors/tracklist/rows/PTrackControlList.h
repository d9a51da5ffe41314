#pragma once
// The left column of the project window's rows: one track controls view per entry of the
// track list, stacked on the list's row scale and kept in step with the list. Each row's
// controls come from the component manager's "Track Control View" factory of the track's
// class, know their entry and are registered with it. A track kind without such a factory
// (or a skin without its panel) leaves its row empty here. Clicks select rows, a drag from
// a row's lower edge sets heights and a drag of a row moves the selected tracks.

#include "ui/windows/UView.h"

#include <vector>

namespace lumetra {

class CmLinkedList;
class FMessage;
class GEditController;
class MDataNode;
class MEvent;
class PTimeEditController;
class PTrackControls;
class PTrackList;
class PTrackListEntry;
class UDrawPort;
class UScale;

class PTrackControlList : public UView {
    LUMETRA_DECLARE_CLASS(PTrackControlList, UView)
public:
    static constexpr const char* kCategory = "Track Control View";

    PTrackControlList() : PTrackControlList(URect(), nullptr) {}
    // A dependent of the list (not retained) until destroyed; the rows are made at once.
    PTrackControlList(const URect& frame, PTrackList* list);
    ~PTrackControlList() override;
    CmObject* clone() const override { return nullptr; }

    PTrackList* getTrackList() const { return list_; }
    // The controls of the row, none when the row has none.
    PTrackControls* getControls(int32_t row) const;
    int32_t countRows() const { return int32_t(rows_.size()); }
    // Controls for new entries, none for gone ones, every row on its place.
    void sync();

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    void onResized(const URect& oldBounds) override;
    // A click on a row selects it (Shift: the rows from the first selected one on, Command:
    // toggles it) and reaches the row's controls; a switch or button under the mouse takes
    // the click first and leaves the selection alone. A double click below the rows adds a
    // track ("AddTrack"/"Default").
    bool onMouseDown(const UPoint& where) override;
    // Over a row's lower edge the cursor shows that the height drags; elsewhere the arrow.
    bool onMouseEnter(const UPoint& where) override;
    bool onMouseMove(const UPoint& where) override;

    // The context menu (2005): the row under the pointer selected unless it is, then an
    // "Add ... Track" item for each track kind, "Add Multiple Tracks..." and the enabled
    // track commands of the project; the views around the column add theirs after these.
    bool handleMessage(FMessage* message) override;

    // The lower edge of a row's controls, clear of its left edge, where a drag sets heights.
    static bool isInResizeZone(const UPoint& point, const UView* controls);
    // Follows the mouse from the lower edge of the controls until it lets go, giving the
    // selected tracks (every track with only Command held) the dragged height.
    void resizeTracks(const UPoint& start, PTrackControls* clicked, bool all);
    // How far the mouse moves with the button held before a row's controls are dragged.
    static constexpr int32_t kDragSlop = 2;
    // The drag image: 20 pixels high about its line, in the scheme's colours.
    static constexpr int32_t kDragImageHalf = 10;
    static constexpr int32_t kDragScrollMargin = 10;
    static constexpr int32_t kInsertionEdgeColor = 15;
    static constexpr int32_t kInsertionColor = 17;
    static constexpr int32_t kNeutralColor = 12;
    // The numbered cursor over a row's lower edge and during its height drag.
    static constexpr int32_t kResizeCursor = 9;
    // Whether the track may go into the list: a list of the kind of its own; a device
    // folder only into the project's top level; an automation track only within its own.
    static bool canMoveInto(MDataNode* destination, MEvent* track);
    // Appends the track, then, in order, its sub-tracks and its automation tracks.
    static void collectTrack(MEvent* track, CmLinkedList& list);
    // Follows the mouse from the clicked controls until it lets go, showing where the
    // tracks would go (a bar between rows, an arrow into a folder, a thin line where they
    // cannot go), scrolling the column near its edge; then moves the selected tracks there
    // as one undo step.
    void moveTracks(const UPoint& start, PTrackControls* clicked);
    // What a drag shows: a thin line where the tracks cannot go, a bar between rows where
    // they would go, an arrow into a folder.
    enum class DragImage { kNeutral, kInsertion, kIntoFolder };
    // Where a drag of the clicked frame from start points with the mouse at p: the row
    // (-1 none; the number of rows below the last), into that folder row or beside it, and
    // the image and the column's y it is shown about.
    struct DragTarget {
        int32_t row = -1;
        bool beyondLast = false;
        bool intoFolder = false;
        DragImage image = DragImage::kNeutral;
        int32_t y = 0;
    };
    DragTarget dragTargetAt(const UPoint& p, const UPoint& start, const URect& clicked, int32_t maxBottom,
                            MEvent* first, const CmLinkedList& dragged) const;
    // The image drawn about the vertical middle of r.
    static void drawDragImage(UDrawPort& port, const URect& r, DragImage image);
    // The largest bottom of the rows' controls (0 without any).
    int32_t lowestBottom() const;
    // How high the column is kept: the rows and one spare row, at least as high as its scroll
    // view, and 20 rows more while a height drag runs, so that the growing rows stay drawn.
    int32_t getNeededHeight() const;
    // The move of a drop: the selected tracks go before the row (after it moving down),
    // into it (a folder) or, beyond the last row, to the end of the project's tracks.
    bool dropTracks(int32_t targetRow, bool beyondLast, bool intoFolder, bool down);

private:
    struct Row {
        PTrackListEntry* entry; // retained
        PTrackControls* controls; // a child, or none
    };
    void drop(Row& row);
    void layout();
    // Gives the column its needed height: through the parent, so that the scroll view's
    // range follows, except during a height drag, when the range stays as it was.
    void fitHeight();
    // The editor behind the window's owner, told while a drag or a height drag runs; none.
    GEditController* editController() const;
    bool inResizeZone(const UPoint& where);
    PTimeEditController* timeEditController() const;

    PTrackList* list_ = nullptr;
    UScale* scale_ = nullptr; // the list's row scale, retained; a dependent of it
    std::vector<Row> rows_;
    bool fitting_ = false;
};

void registerTrackControlListClasses();

} // namespace lumetra
