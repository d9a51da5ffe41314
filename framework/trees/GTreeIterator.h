#pragma once
// The one depth-first walk over a GTree, in display order: it skips entries by a filter
// (without pruning their children), can stay out of collapsed entries, and knows the depth
// of the current entry from its stack of ancestors.

#include "foundation/containers/CmStack.h"

#include <cstdint>

namespace lumetra {

class GTree;
class GTreeEntry;

class GTreeIterator {
public:
    // Filter bits.
    static constexpr int32_t kFoldersOnly = 0x2;
    static constexpr int32_t kDataOnly = 0x4;
    static constexpr int32_t kDescend = 0x8;
    static constexpr int32_t kExpandedOnly = 0x10;
    static constexpr int32_t kVisibleOnly = 0x20;
    // What the tree's own searches use: every entry, the root included.
    static constexpr int32_t kAll = 0x9;

    // From the root itself.
    GTreeIterator(GTree* tree, int32_t filter);
    // Over the start's descendants only.
    GTreeIterator(GTree* tree, GTreeEntry* start, int32_t filter);
    GTreeIterator(const GTreeIterator&) = delete;
    GTreeIterator& operator=(const GTreeIterator&) = delete;
    ~GTreeIterator();

    bool isDone() const { return current_ == nullptr; }
    GTreeEntry* current() const { return current_; }
    // The current entry; then steps to the next (previous) entry that passes.
    GTreeEntry* next();
    GTreeEntry* previous();
    void first();
    void last();
    // Entries on the parent stack: the depth counted from the start level.
    int32_t getDepth() const { return parents_.getCount(); }
    bool passes(GTreeEntry* entry) const;

    GTreeEntry* following(GTreeEntry* entry);
    GTreeEntry* preceding(GTreeEntry* entry);
    GTreeEntry* lastDescendant(GTreeEntry* entry);

private:
    bool descends(GTreeEntry* entry) const;
    GTreeEntry* popParent();

    GTreeEntry* current_ = nullptr;
    GTree* tree_;
    int32_t filter_;
    CmStack parents_; // not owning
    GTreeEntry* start_;
    bool belowStart_;
};

class GTreeEntryPredicate {
public:
    virtual ~GTreeEntryPredicate() = default;
    virtual bool accept(GTreeEntry* entry) = 0;
};

} // namespace lumetra
