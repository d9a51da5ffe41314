#pragma once
// The selection of a time range over tracks, as the time views use it: its kind (2), its
// drawing, shown state, row shifting, rectangle and pixel edges, and its row scale.
// The range selection itself supplies these operations.

#include <cstdint>

#include "framework/GSelection.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UBrush;
class UDrawDevice;
class UView;

class PRangeSelection : public GSelection {
public:
    static constexpr int32_t kKind = 2;

    explicit PRangeSelection(CmObject* owner = nullptr) : GSelection(owner) {}
    int32_t getKind() const override { return kKind; }

    virtual bool isEmptyRange() const = 0;
    virtual void draw(UDrawDevice& port, const URect& area, const UBrush& colour, UView* view) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    virtual void setShown(bool shown) = 0;
    virtual void shiftTracks(int32_t rows) = 0;
    virtual bool getRect(UView* view, URect& rect) = 0;
    virtual int32_t getTopPixel(UView* view) = 0;
    virtual int32_t getBottomPixel(UView* view) = 0;
    // Null when the range is not tied to rows.
    virtual CmObject* getRowScale() const = 0;
    // The view the range was made in.
    virtual UView* getView() const = 0;

    // The times (start never after end) and the first selected track, for the copy and
    // paste of the transfer matrix and the undoable range moves.
    virtual const TTime& getStart() const = 0;
    virtual const TTime& getEnd() const = 0;
    virtual int32_t firstTrack() const = 0;
    // The earlier time becomes the start.
    virtual void setRange(const TTime& a, const TTime& b) = 0;
    // Start, end and tracks of the other; announces the change.
    using GSelection::copyFrom;
    virtual void copyFrom(const PRangeSelection& other) = 0;
};

} // namespace lumetra
