#pragma once
// The edit operations of the tempo track and of the signature track: what inserting and
// deleting time does to the tempo map and to the bars. Start and length are global times
// of the track's context; the commands go into the caller's transaction. Events that
// cannot be removed (the first of each track) never move.

#include "model/MEventOperations.h"

namespace lumetra {

class MTempoOperations : public MEventOperations {
public:
    static MTempoOperations& instance();

    // The span from a to end (local ticks) repeats the tempo curve the map had over it;
    // the curve after end starts again with the tempo in force at a.
    bool insertTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    // The events in the span go, later ones move back, and the tempo at the end of the
    // span takes over at its start.
    bool deleteTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    bool deletesOverlaps() override { return false; }
};

class MSignatureOperations : public MEventOperations {
public:
    static MSignatureOperations& instance();

    // Whole bars: the later signatures move by the span rounded to bar lines at both ends.
    // A handed-in accessor is refused (the track walks its node itself).
    bool insertTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    // The bars of the span go; the signature in force at its end starts at its first bar.
    // The bar arithmetic runs on a copy of the signature list, so the node is never
    // touched before the commit.
    bool deleteTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    bool deletesOverlaps() override { return false; }
};

} // namespace lumetra
