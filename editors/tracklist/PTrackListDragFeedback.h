#pragma once
// What the track view list shows while something is dragged over it: a marker where a drag
// from elsewhere would be inserted, the outlines of up to 20 of its own selected objects,
// or the shuffle marker over its rows. The drag owns it while the list is its target.

#include <cstdint>
#include <vector>

#include "framework/editors/GDropFeedback.h"

namespace lumetra {

class PTrackView;
class PTrackViewList;

class PTrackListDragFeedback final : public GDropFeedback {
public:
    enum class Kind : uint8_t { Insertion, Outline, Shuffle };
    // Outline storage starts with room for 10 and grows by 10.
    static constexpr int32_t kOutlineRoom = 10;
    static constexpr int32_t kOutlineGrowth = 10;

    PTrackListDragFeedback(PTrackViewList* list, UDragPack* drag, Kind kind);

    Kind getKind() const { return kind_; }
    // The outlines of the selected objects when the drag began (list coordinates).
    const std::vector<URect>& getOutlines() const { return outlines_; }
    size_t getOutlineRoom() const { return outlines_.capacity(); }
    // The rows a shuffle marker spans (not retained; the list outlives its drag).
    const std::vector<PTrackView*>& getRows() const { return rows_; }
    // Outlines: each recorded outline framed where the drag moves it (rect gets their
    // union); the other kinds draw the viewer's outline.
    void drawOutline(UDragPack* drag, URect& rect, bool draw) override;

private:
    void addOutline(const URect& rect);

    Kind kind_;
    std::vector<URect> outlines_;
    std::vector<PTrackView*> rows_;
};

} // namespace lumetra
