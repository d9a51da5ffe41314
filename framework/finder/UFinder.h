#pragma once
// UFinder: one search over a stream of candidates that its subclass supplies. Each
// candidate the chosen filter accepts becomes a result; a view (UFinderView) shows the
// results in a table, with Start, Stop, a status line and the filter's controls. The search
// runs on the main thread, handling events whenever a result comes, or on its own thread
// ("Finder Thread"), whose results reach the view only through posted messages.
//
// The result list is shared with the finder thread and guarded by a lock. Results that a
// subclass adds as copies belong to the list; those it drops while a threaded search runs
// are released on the main thread, once the view has taken the new row count, so that a
// row being drawn never loses its object.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace lumetra {

class CmContainer;
class CmObjectFilter;
class UColumnList;
class UFinderDef;
class UFinderView;
class UFinderWindow;

class UFinder : public FShared {
    LUMETRA_DECLARE_CLASS(UFinder, FShared)
public:
    enum Flag : int32_t { kStopRequested = 1, kThreaded = 2 };
    enum OpenFlag : int32_t {
        kOpenStart = 1,
        kOpenThreaded = 2,
        kOpenDraggable = 4,
        kOpenStyle80000 = 8,
        kOpenStatusLine = 16,
        kOpenNoStyle2000 = 32,
    };
    enum Message : uint32_t {
        kStartMessage = 9999,
        kAcceptMessage = 10000,
        kCloseMessage = 10001,
        kResultsChangedMessage = 10002,
        kStatusMessage = 10003,
        kSearchEndedMessage = 10004,
    };
    static constexpr const char* kStatusAttribute = "Loc";
    static constexpr const char* kFoundFormat = "%d file(s) found";
    static constexpr const char* kThreadName = "Finder Thread";

    UFinder();
    UFinder(const UFinder&) = delete;
    UFinder& operator=(const UFinder&) = delete;
    ~UFinder() override;
    CmObject* clone() const override { return nullptr; }

    virtual void beginSearch(CmObjectFilter* filter);
    virtual void endSearch();
    // The next candidate (valid until the next call), or null at the end.
    virtual CmObject* nextCandidate() = 0;
    virtual void clearResults();
    virtual bool addResult(CmObject* object);
    // A new definition of the result table (the caller owns it), or null for no table.
    virtual UFinderDef* createMatrixDef();
    // The table's columns (the caller owns them), or null for one column.
    virtual UColumnList* createColumns();
    // The text of a result's row, or null.
    virtual const char* getCellText(CmObject* object);
    // 10003: the status text under "Loc" into the view's status line.
    bool handleMessage(FMessage* message) override;

    // The finder takes over the caller's reference.
    void addFilter(CmObjectFilter* filter);
    int32_t countFilters() const { return int32_t(filters_.size()); }
    CmObjectFilter* getFilter(int32_t index) const;

    // One whole search with the filter, on the thread that calls it; nothing without one.
    // It first clears a stop asked for before it.
    void search(CmObjectFilter* filter);
    // The same, keeping a stop already asked for: the search thread's, whose starter clears
    // the request before starting it, so that a stop asked for while the thread is still
    // starting (the window closed at once) ends the search instead of being forgotten.
    void searchKeepingStop(CmObjectFilter* filter);
    void setStatus(const char* text);
    void requestStop() { flags_.fetch_or(kStopRequested, std::memory_order_acq_rel); }
    void clearStopRequest() { flags_.fetch_and(~kStopRequested, std::memory_order_acq_rel); }
    bool isStopRequested() const { return flags_.load(std::memory_order_acquire) & kStopRequested; }
    void setThreaded(bool on);
    bool isThreaded() const { return flags_.load(std::memory_order_acquire) & kThreaded; }

    int32_t countResults() const;
    // Main thread: valid until the main thread handles the next change of the results.
    CmObject* getResult(int32_t index) const;
    // Main thread: releases the copies dropped while a threaded search ran.
    void releaseDropped();

    // Null without filters.
    UFinderWindow* openWindow(const char* title, int32_t openFlags);
    // The result chosen (not retained for the caller), or null.
    CmObject* runDialog(const char* title, int32_t openFlags);
    CmObject* getSelectedResult() const;
    bool getSelectedResults(CmContainer& list) const;

    void setView(UFinderView* view) { view_ = view; }
    UFinderView* getView() const { return view_; }

protected:
    // Adds a result the list owns: it takes over the caller's reference.
    bool addOwnedResult(CmObject* object);
    // Tells the view and the dependents that the results changed.
    void resultsChanged();

private:
    struct Result {
        CmObject* object;
        bool owned;
    };
    mutable std::mutex lock_;
    std::vector<Result> results_;
    std::vector<CmObject*> dropped_; // owned copies waiting for the main thread
    std::vector<CmObjectFilter*> filters_;
    std::atomic<int32_t> flags_{0};
    UFinderView* view_ = nullptr; // not counted
};

// The result table's definition: one text per row from UFinder::getCellText, drawn 3
// pixels in; a press in the first column of a table with style bit 0x10000 drags the
// result out.
class UFinderDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(UFinderDef, UMatrixDef)
public:
    UFinderDef() = default;
    explicit UFinderDef(UFinder* finder) : finder_(finder) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    void beginDrawing() override;
    void nextRow() override;
    void endDrawing() override;
    UFinder* getFinder() const { return finder_; }

protected:
    // The result of the row being drawn: the iteration's while one runs, else the row's.
    CmObject* resultAt(int32_t row) const;

    UFinder* finder_ = nullptr; // not counted
    int32_t iterated_ = -1;     // the iteration's row, -1 outside one
};

void registerFinderClasses();

} // namespace lumetra
