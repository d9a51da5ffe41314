#pragma once
// The key editor's note bars: fill, frame and shadow by muted, selected and edited part,
// the note's name inside a bar tall enough for it, and the resize zones at both ends.

#include <cstdint>

#include "editors/eventframework/MEventImage.h"

namespace lumetra {

class UColor;

class MMidiEventImage : public MEventImage {
    LUMETRA_DECLARE_CLASS(MMidiEventImage, MEventImage)
public:
    // Resize zone codes: the start or end edge, 5 and 6 when the handle was moved onto the
    // visible edge because the note runs past it.
    static constexpr int32_t kZoneNone = 0;
    static constexpr int32_t kZoneStart = 1;
    static constexpr int32_t kZoneEnd = 2;
    static constexpr int32_t kZoneStartAtEdge = 5;
    static constexpr int32_t kZoneEndAtEdge = 6;
    // Notes narrower than this have no zones; the zones are a quarter of the width, 1..3.
    static constexpr int32_t kMinZoneWidth = 4;
    static constexpr int32_t kMaxZone = 3;
    // Fills darker than this get a white name.
    static constexpr int32_t kDarkFill = 110;

    explicit MMidiEventImage(MTimeView* viewer = nullptr) : MEventImage(viewer) {}
    MMidiEventImage(const MMidiEventImage& other) = default;
    CmObject* clone() const override { return new MMidiEventImage(*this); }

    bool drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
    // Notes show no sizing handles: the zones are found by position.
    bool hasSizeHandle(MEvent*, int32_t) override { return false; }
    int32_t hitSizeHandle(MEditContext* context, MEvent* event, const UPoint& point, URect* rect) override;

    // The zone of a point in a note bar seen through the visible rectangle.
    static int32_t findSizeZone(const URect& bar, const URect& visible, const UPoint& point);
    // The zone width of a bar (0: none).
    static int32_t zoneWidth(int32_t barWidth);

    // The colours a note gets: named colour indices, or -1 for the fill when it is the
    // viewer's colour for the note.
    struct Colors {
        int32_t fill;
        int32_t frame;
        int32_t shadow;
        bool operator==(const Colors&) const = default;
    };
    static Colors colorsFor(bool muted, bool selected, bool inEditedPart, bool colorMode);
    // White below a lightness of 110 (0..255), else black.
    static int32_t nameColorFor(const UColor& fill);
};

void registerMidiEventImageClasses();

} // namespace lumetra
