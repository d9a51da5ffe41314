#pragma once
// The edit operations of automation lanes: range edits that work on a parameter's point
// list and keep the curve continuous at the edges of the edited range, inserting points
// that carry the curve's values across each cut. Times given are global; the points lie
// in the context's local time. The commands go into the caller's transaction and are
// computed on the curve as it was before the edit (none of them runs before the commit).

#include "model/MEventOperations.h"

namespace lumetra {

class CmContainer;

class MAutomationOperations : public MEventOperations {
public:
    static MAutomationOperations& instance();

    // Points only.
    bool accepts(CmObject* object) override;
    // Later points move; on lines the value at the start holds over the inserted time.
    bool insertTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    // Points inside go, later ones move back, and on both sides of the cut the curve
    // keeps the values it had at the start and at the end of the span.
    bool deleteTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    // Points inside go; on lines the range holds the value at its start and the curve
    // steps back to its old value at its end. A start of 0 with an end past 1e35 means the
    // whole list.
    bool deleteRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                     bool checkOnly, MAccessor* accessor, bool force) override;
    // Points have no extent: nothing to split.
    bool splitRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool selectedOnly, MAccessor* accessor) override;
    // Copies of the points of the range, from the range's start; on lines the curve's
    // values at both ends come along.
    MTransferTrack* copyRange(const MContext& context, double start, double length, int32_t owner,
                              bool force) override;
    // Replaces the points from t0 to t1 (local times) by copies of the given points,
    // performed as one "Edit Automation".
    bool pasteRange(const MContext& context, CmContainer& events, double t0, double t1) override;
    // The same into the caller's transaction; false when a given object is not a point.
    bool pasteRange(MEditTransaction& transaction, const MContext& context, CmContainer& events, double t0,
                    double t1);
    bool deletesOverlaps() override { return false; }

private:
    MAutomationOperations() = default;
};

} // namespace lumetra
