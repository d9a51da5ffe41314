#pragma once
// The pool's media finder: the "Find" window over one pool. PMediaFinder hands the finder
// machinery every media item of every folder of the pool, depth first, and keeps what the
// audio criteria accept (items, and the regions whose names match) as retained results;
// UMediaFinderDef shows each result's name with its icon, its info text and its file's
// path. Main thread only: the window searches without a thread of its own.

#include "framework/finder/UFinder.h"

namespace lumetra {

class GTreeIterator;
class PPool;
class UWindow;

class PMediaFinder : public UFinder {
    LUMETRA_DECLARE_CLASS(PMediaFinder, UFinder)
public:
    // Flags 4, 8 and 32: draggable rows, no thread.
    static constexpr int32_t kWindowFlags = kOpenDraggable | kOpenStyle80000 | kOpenNoStyle2000;
    static constexpr const char* kWindowTitle = "Find media";
    static constexpr const char* kRegionSeparator = " / ";
    static constexpr const char* kRegionIcon = "bmRegionObject";

    // The pool is not retained; one audio filter owned by the finder.
    explicit PMediaFinder(PPool* pool = nullptr);
    // Shares the pool; the walk and the results are the search's own.
    PMediaFinder(const PMediaFinder& other);
    ~PMediaFinder() override;
    CmObject* clone() const override { return new PMediaFinder(*this); }

    void beginSearch(CmObjectFilter* filter) override;
    void endSearch() override;
    CmObject* nextCandidate() override;
    // Keeps a reference of its own to the result.
    bool addResult(CmObject* object) override;
    UFinderDef* createMatrixDef() override;
    UColumnList* createColumns() override;

    PPool* getPool() const { return pool_; }

    // The open media finder window of the pool brought to the front, else a new finder's
    // window shown (and attached to the given window); the window, or null when none
    // could be made.
    static UWindow* openFor(PPool* pool, UWindow* attachTo);

private:
    GTreeIterator* walk_ = nullptr;
    PPool* pool_ = nullptr; // not counted
};

class UMediaFinderDef : public UFinderDef {
    LUMETRA_DECLARE_CLASS(UMediaFinderDef, UFinderDef)
public:
    UMediaFinderDef() = default;
    explicit UMediaFinderDef(UFinder* finder) : UFinderDef(finder) {}
    CmObject* clone() const override { return new UMediaFinderDef(getFinder()); }
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;

    // The text of the name column: the item's name, or clip " / " region for a region.
    static bool getNameText(CmObject* result, CmStr& text);
};

// Also installs the pool's "Find" window opener.
void registerMediaFinderClasses();

} // namespace lumetra
