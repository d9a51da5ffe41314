#pragma once
// What the track view list shows while something is dragged over it: a bar where a drag
// from elsewhere would be inserted, its own selected events drawn where a move puts them,
// or a bar per row where a shuffle places each row's events. The drag owns the feedback
// while the list is its target. Dragged events are drawn through a display override:
// the events, which players read meanwhile, never change while a feedback draws.

#include <cstdint>

#include "editors/tracklist/MDragRecordArray.h"
#include "framework/editors/GDropFeedback.h"

namespace lumetra {

class PTrackView;
class PTrackViewList;

// The shared part: the list and the drag's offsets in columns and rows.
class PTrackListDragFeedback : public GDropFeedback {
public:
    enum class Kind : uint8_t { Insertion, Outline, Shuffle };

    PTrackListDragFeedback(PTrackViewList* list, UDragPack* drag);
    virtual Kind getKind() const = 0;
    PTrackViewList* getList() const { return list_; }

    // The outline's move since the drag began, in columns; the row offset, held so that
    // the drag's top row does not go above row 0.
    int32_t columnOffset(UDragPack* drag);
    int32_t rowOffset(UDragPack* drag) const;
    // Top of the row to the top of the next.
    URect rowBounds(int32_t row, int32_t left, int32_t right) const;

private:
    PTrackViewList* list_;
};

class PTrackViewInsertMarker final : public PTrackListDragFeedback {
public:
    static constexpr int32_t kColor = 18;
    static constexpr int32_t kMinWidth = 2;

    using PTrackListDragFeedback::PTrackListDragFeedback;
    Kind getKind() const override { return Kind::Insertion; }
    // The application's marker width; the marker is never narrower than kMinWidth.
    static int32_t getMarkerWidthSetting();
    static void setMarkerWidthSetting(int32_t width);
    // A bar one row high centred on the insert column, filled with kColor.
    void drawOutline(UDragPack* drag, URect& rect, bool draw) override;
};

class PTrackViewMoveFeedback final : public PTrackListDragFeedback {
public:
    static constexpr uint32_t kDrawingFlag = 0x200;
    static constexpr uint32_t kRowChangeFlag = 0x400;

    using PTrackListDragFeedback::PTrackListDragFeedback;
    Kind getKind() const override { return Kind::Outline; }
    // Filled on the first drawing.
    const MDragRecordArray& getRecords() const { return records_; }
    // The selected events of every row drawn at their target row and time (rect: their
    // union, grown 10 left, 2 right and 1 at the bottom).
    void drawOutline(UDragPack* drag, URect& rect, bool draw) override;

private:
    void collect();

    MDragRecordArray records_;
    bool collected_ = false;
};

class PTrackViewRowMarkers final : public PTrackListDragFeedback {
public:
    using PTrackListDragFeedback::PTrackListDragFeedback;
    Kind getKind() const override { return Kind::Shuffle; }
    // A 2-px bar over the first target row at the outline, then one per further row of
    // the drag where a shuffle places that row's events; drawn inverted.
    void drawOutline(UDragPack* drag, URect& rect, bool draw) override;
};

} // namespace lumetra
