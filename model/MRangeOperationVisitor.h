#pragma once
// Range operation visitors carry one time-range operation (insert time, delete time,
// delete range, split range) across a tree of events: each track met is asked, through
// its own operations object, to do its part, and the answer steers the walk. A check-only
// walk stops at the first track that would change (result 1); a doing walk goes on past
// every track that did its part and stops at the first that refused (result 0).

#include "model/MEventVisitor.h"

namespace lumetra {

class MEditTransaction;
class MEventOperations;
class MRoot;

class MRangeOperationVisitor : public MEventVisitor {
public:
    enum class Kind : uint8_t { InsertTime, DeleteTime, DeleteRange, SplitRange };

    // The flag is the operation's own: shift-in-local-units for insert and delete time,
    // force for delete range, selected only for split range.
    MRangeOperationVisitor(MEditTransaction& transaction, double start, double length, bool checkOnly, bool flag)
        : transaction_(transaction), start_(start), length_(length), checkOnly_(checkOnly), flag_(flag)
    {
    }

    // 0 for a track list's events (look inside) and for events that are not tracks; a
    // locked track sets result 0 and stops; any other track applies the operation in a
    // context of its own: 1 when the result equals the check-only byte, else 3.
    int32_t visit(MEvent* event, const MContext* context) override;
    // Nesting deeper than the walk follows refuses the operation.
    void depthRefused() override { result_ = 0; }
    // The track's part of the operation.
    virtual bool apply(const MContext& trackContext) = 0;

    // In a check-only walk, 1 when some track would change; in a doing walk, 0 when a
    // track refused.
    uint8_t getResult() const { return result_; }
    bool isCheckOnly() const { return checkOnly_ != 0; }

    // The visitor of a kind, made on the heap; the caller deletes it.
    static MRangeOperationVisitor* create(Kind kind, MEditTransaction& transaction, double start, double length,
                                          bool checkOnly, bool flag);

protected:
    MEditTransaction& transaction_;
    double start_;
    double length_;
    uint8_t checkOnly_;
    uint8_t result_ = 0;
    uint8_t flag_;
};

class MInsertTimeVisitor : public MRangeOperationVisitor {
public:
    using MRangeOperationVisitor::MRangeOperationVisitor;
    bool apply(const MContext& trackContext) override;
};

class MDeleteTimeVisitor : public MRangeOperationVisitor {
public:
    using MRangeOperationVisitor::MRangeOperationVisitor;
    bool apply(const MContext& trackContext) override;
};

class MDeleteRangeVisitor : public MRangeOperationVisitor {
public:
    using MRangeOperationVisitor::MRangeOperationVisitor;
    bool apply(const MContext& trackContext) override;
};

class MSplitRangeVisitor : public MRangeOperationVisitor {
public:
    using MRangeOperationVisitor::MRangeOperationVisitor;
    bool apply(const MContext& trackContext) override;
};

// What the project's range commands do: a check-only walk over the root's tracks, then,
// when some track would change, a doing walk into a fresh transaction that is committed
// under the description only when no track refused. A refused walk is dropped whole, so
// no half-done edit reaches the undo history. Answers whether the edit was committed.
bool performRangeOperation(MRoot* root, MRangeOperationVisitor::Kind kind, double start, double length, bool flag,
                           const char* description);

} // namespace lumetra
