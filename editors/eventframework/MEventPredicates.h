#pragma once
// Yes-or-no questions about one event that accessor filters and selection tests combine:
// a member test of the event, its start or end against a time, all of several questions,
// and whether its lane lies in a range selection. Plain objects, not counted.

#include <cstdint>
#include <vector>

namespace lumetra {

class MContext;
class MEvent;
class PRangeSelection;

class MEventPredicate {
public:
    virtual ~MEventPredicate() = default;
    virtual bool test(MEvent* event) const = 0;
};

class MMemberTestPredicate final : public MEventPredicate {
public:
    using Test = bool (MEvent::*)() const;
    explicit MMemberTestPredicate(Test member) : member_(member) {}
    bool test(MEvent* event) const override;

private:
    Test member_;
};

// Starts in the local units of the event's own node.
class MStartsBeforePredicate final : public MEventPredicate {
public:
    explicit MStartsBeforePredicate(double time) : time_(time) {}
    bool test(MEvent* event) const override;

private:
    double time_;
};

class MStartsAtOrAfterPredicate final : public MEventPredicate {
public:
    explicit MStartsAtOrAfterPredicate(double time) : time_(time) {}
    bool test(MEvent* event) const override;

private:
    double time_;
};

// The end in the context's local units.
class MEndsAtOrAfterPredicate final : public MEventPredicate {
public:
    MEndsAtOrAfterPredicate(const MContext* context, double time) : context_(context), time_(time) {}
    bool test(MEvent* event) const override;

private:
    const MContext* context_;
    double time_;
};

// Every question in order, stopping at the first no; nothing to ask passes. The
// questions are the caller's.
class MAllOfPredicate final : public MEventPredicate {
public:
    explicit MAllOfPredicate(std::vector<const MEventPredicate*> predicates = {}) : predicates_(std::move(predicates)) {}
    void add(const MEventPredicate* predicate) { predicates_.push_back(predicate); }
    bool test(MEvent* event) const override;

private:
    std::vector<const MEventPredicate*> predicates_;
};

// The lane is maxKey - key when maxKey is 0 or more (lanes counted from the top), else the
// key itself.
class MLanePredicate final : public MEventPredicate {
public:
    MLanePredicate(const PRangeSelection* range, int32_t maxKey) : range_(range), maxKey_(maxKey) {}
    static int32_t laneOf(int32_t key, int32_t maxKey) { return maxKey >= 0 ? maxKey - key : key; }
    bool test(MEvent* event) const override;

private:
    const PRangeSelection* range_;
    int32_t maxKey_;
};

} // namespace lumetra
