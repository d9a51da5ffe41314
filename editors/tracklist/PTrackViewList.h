#pragma once
// The event area of the project window: one track view per row of the track list, kept in
// step with it, the viewer through which every edit of the window's objects and ranges
// passes (the action dispatcher), the locator range behind the rows, and the transport's
// punch-in and punch-out.

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "editors/eventframework/MTimeView.h"
#include "transport/TTransport.h"

namespace lumetra {

class FMessage;
class GAction;
class MMacroCommand;
class MTrackEvent;
class MTransferMatrix;
class MTransportDeviceHook;
class PTrackList;
class PRangeSelection;
class PTrackListEntry;
class PTrackView;
class UScale;

class PTrackViewList : public MTimeView, public TPunchListener {
    LUMETRA_DECLARE_CLASS(PTrackViewList, MTimeView)
public:
    // Viewer options.
    static constexpr uint32_t kResizeOption = 0x1;
    static constexpr uint32_t kSplitRange = 0x2;
    // The strip around the locators redrawn when they move: the old extent widened by 15,
    // the new one by 10.
    static constexpr int32_t kOldLocatorMargin = 15;
    static constexpr int32_t kNewLocatorMargin = 10;
    static constexpr int32_t kLocatorColour = 5;
    // Action messages.
    static constexpr uint32_t kPerform = 2000;
    static constexpr uint32_t kQuery = 2001;

    // No track list, no edit context (the class registry's instance).
    PTrackViewList() : PTrackViewList(nullptr, nullptr) {}
    PTrackViewList(PTrackList* list, MEditContext* context);
    ~PTrackViewList() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTrackViewList) ? new PTrackViewList(*this) : nullptr;
    }

    PTrackList* getTrackList() const;
    // The track list's row scale when the list observes one.
    UScale* getRowScale() const override;
    int32_t countTrackViews() const { return int32_t(views_.size()); }
    PTrackView* getTrackView(int32_t row) const;
    int32_t rowOf(const PTrackView* view) const;
    const std::vector<PTrackListEntry*>& getTrackEntries() const { return entries_; }
    int32_t getLocatorLeftX() const { return locatorLeftX_; }
    int32_t getLocatorRightX() const { return locatorRightX_; }
    bool holdsLocators() const { return locatorDevice_ != nullptr; }
    UScale* getVerticalScaleObject() const { return verticalScale_; }

    bool addTrackView(PTrackListEntry* entry, int32_t index);
    bool removeTrackView(PTrackListEntry* entry);
    int32_t getContentHeight() const;
    MEditContext* contextOf(MEvent* event);
    MEditContext* findContext(const MEvent* event) const override;
    bool forEachEvent(EventCallback callback, void* data) override;
    bool setTimeScale(PTimeScale* scale) override;
    bool sizeToTimeRange() override;
    bool onDisplayFormatChanged() override;
    virtual double getVerticalZoom() const;

    using MTimeView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void onResized(const URect& oldBounds) override;

    // --- Rows, geometry and time ranges ------------------------------------------------
    PTrackView* trackViewAt(const UPoint& where) const;
    virtual MTrackEvent* trackEventAt(const UPoint& where) const;
    bool findTrackOf(CmObject* object, MTrackEvent*& track, int32_t& row) const;
    PTrackView* trackViewOf(CmObject* object) const;
    virtual bool getTrackRect(MTrackEvent* track, URect& rect) const;
    // The top of row i (the bottom of row i - 1) on the row scale.
    int32_t rowTop(int32_t row) const;
    int32_t rowIndexAt(int32_t y) const;
    CmObject* getObjectAt(const UPoint& where) override;
    bool collectObjectsInRect(const URect& rect, CmContainer& list) override;
    bool getObjectRect(CmObject* object, URect& rect) override;
    bool getObjectRectInContext(CmObject* object, MEditContext* context, URect& rect);
    bool collectInRangeSelection(CmContainer& list) override;
    bool getSelectionRect(GSelection* selection, URect& rect) override;
    bool getSelectionStart(GSelection* selection, TTime& time);
    bool getSelectionTimeRange(GSelection* selection, TTime& start, TTime& end);
    bool getContentRange(TTime& start, TTime& end) override;
    GSelection* createSelection() override;
    void setSelection(GSelection* selection) override;
    // The selection when the viewer has one; unlike getSelection, none is made.
    GSelection* existingSelection() const { return knownSelection_; }
    bool onMouseMove(const UPoint& where) override;
    // The click-to-locate answer: 1 done, 0 without a manipulator.
    int32_t clickToLocateAt(GManipulator* manipulator, const UPoint& where);
    void clickToLocate(GManipulator* manipulator, const UPoint& where) override
    {
        clickToLocateAt(manipulator, where);
    }
    void setTool(GTool* tool) override;
    void drawLocatorRange(UDrawDevice& port, const URect& area);
    void drawBackdropHook(UDrawDevice& port, const URect& area) override { drawLocatorRange(port, area); }
    // The list shows no events of its own: its rows draw theirs.
    void drawEvents(UDrawDevice& port, const URect& area) override;
    void getLocatorRect(URect& rect) const;
    bool createTrackFor(CmObject* object, MTrackEvent*& track, MTrackEvent*& inner);
    // Whether some kind of track could be made to hold the object (none is kept).
    bool canCreateTrackFor(CmObject* object);
    // The transfer of a selection: of its range or of its objects, never shared.
    MTransferMatrix* createTransfer(GSelection* selection);
    // The selected objects as a matrix (none without rows), each row's copies with that
    // row's index; shared asks for shared copies.
    virtual MTransferMatrix* createObjectTransfer(GSelection* selection, bool shared);
    // The range as a matrix, one entry for every row it takes in (empty ones too); none for
    // no range, a range without extent or no rows. Moving tells the tracks the material
    // is about to be moved away.
    virtual MTransferMatrix* createRangeTransfer(GSelection* selection, bool moving);

    // --- Placing transfers --------------------------------------------------------------
    static constexpr int32_t kInsertRoom = 0x1;     // open room of the matrix length first
    static constexpr int32_t kSharedCopies = 0x2;   // shared copies, shared folder pastes
    static constexpr int32_t kSnapPlacement = 0x4;  // the first event's snap point on the time
    static constexpr int32_t kKeepPriorities = 0x8; // no new top priority for the copies
    static constexpr int32_t kOneTrack = 0x10;      // everything onto the row at the offset
    // Collects the commands that put the matrix at the time (rows shifted by the offset,
    // new tracks below the last where needed) into the macro, performing nothing; false
    // when a row is locked or something cannot be placed (what was collected stays in
    // the macro, which the caller then drops). outStart gets the placed start.
    bool applyTransfer(MTransferMatrix* matrix, double time, MMacroCommand* macro, int32_t trackOffset,
                       int32_t flags, double* outStart);
    // Copy k of count at origin + k x length (the length read anew each time), performed
    // as one "Repeat"; false when nothing was placed.
    bool repeatTransfer(MTransferMatrix* matrix, int32_t count, bool shared);
    // The repeat dialog's count and shared choice; false when cancelled.
    virtual bool askRepeat(int32_t& count, bool& shared);
    // Scrolls so that 20 pixels past the time (seconds) come into view.
    void scrollToSecondsEnd(double seconds);
    MEditContext* makeTransferContext(MEvent* event, MEvent* second);

    // --- Snapping and drag geometry ---------------------------------------------------
    bool findSelectionStart(GSelection* selection, double& start, double& offset);
    bool getDragOffset(const UPoint& mouse, UDragPack* pack, UPoint& out);
    bool snapPoint(UPoint& point, CmObject* dragObject) override;
    bool snapTime(TTime& time, int32_t y, CmObject* object, int32_t direction) override;

    // --- Drag and drop -----------------------------------------------------------------
    // Own drags of at most this many selected objects show their outlines.
    static constexpr int32_t kMaxDragOutlines = 20;
    // Shuffle marker, outlines or insertion marker; a drag started on a row is refused.
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    // Own drags: every object that changes rows must fit its target row (shifts above
    // row 0 are held there); others ask acceptObject for the carried objects.
    bool canAcceptDrop(const UPoint& where, UDragPack* drag) override;
    // One carried object at the point: the row under it decides, else a new track's kind;
    // a transfer matrix row by row.
    bool acceptObject(const UPoint& where, CmObject* object) override;
    // Folder parts go to their row, own drags to the viewer's move; anything from
    // elsewhere becomes one "Drop into project".
    bool onDrop(const UPoint& where, UDragPack* drag) override;
    // 2 dropped, 0 nothing done.
    int32_t dropFromElsewhere(const UPoint& where, UDragPack* drag);

    // --- Moving and copying objects -----------------------------------------------------
    // 1 done, -1 refused or nothing to do.
    int32_t moveObjects(GAction* action, bool query);

    // --- Removing ranges and editing time (1 done or enabled, -1 not) -------------------
    // With an outer macro the commands stay in it for the caller; moving takes every
    // event without the position lock instead of the removable ones.
    int32_t deleteRange(GAction* action, bool query, bool moving, MMacroCommand* outer);
    int32_t deleteTime(GAction* action, bool query);
    int32_t insertSilence(GAction* action, bool query);
    int32_t cropRange(GAction* action, bool query);
    // --- Range clipboard, Paste and Insert (1 done or enabled, 0 or -1 not) -------------
    // The clipboard then holds the range's matrix alone.
    int32_t copyRange(GAction* action, bool query);
    int32_t cutRange(GAction* action, bool query);
    int32_t cutTime(GAction* action, bool query);
    // At the range start (the top track on the range's), the transport position, or with
    // the origin at each matrix's own start; time mode opens room first.
    int32_t paste(GAction* action, bool query, bool timeMode, bool atOrigin);
    // The action's "Transfer", placed as "SelectedTrack", "NewTracks", "DestTrack",
    // "Time" and "OneTrack" say; 0 when it is missing or cannot be placed.
    int32_t insertTransfer(GAction* action, bool query, bool insertRoom);
    // Whether some unlocked row takes the object or a track can be made for it.
    bool canPlaceObject(CmObject* object);
    // The editor's transport position in seconds (0 without an editor).
    double transportSeconds() const;
    // The selection as a range; none for any other kind.
    static PRangeSelection* rangeOf(GSelection* selection);
    // The event the list edits, through which range commands find the window.
    MEvent* editedEvent() const;

    // --- Moving and copying ranges ----------------------------------------------------
    // The drag of a range ("Origin", "Destination"): Move or Duplicate to there.
    int32_t moveRange(GAction* action, bool query);
    // The overlap removals that clear the destination of a moved range; none when
    // nothing needs it (the caller owns the answer).
    MMacroCommand* clearMoveDestination(double delta, int32_t trackDelta);
    int32_t duplicateRange(GAction* action, bool query);
    int32_t repeatRange(GAction* action, bool query);
    // Copies of the range or the objects from the left locator to the right one.
    int32_t fillLoop(GAction* action, bool query);
    // The number dialog; 0 when cancelled.
    virtual int32_t askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max);

    // --- Selection commands (1 done or enabled, -1 not) --------------------------------
    // Every change is bracketed by hiding and showing the selection.
    int32_t selectAllOrNone(bool all, bool query);
    // The selectable events strictly overlapping from .. to, or a range over all rows.
    int32_t selectTimeSpan(const TTime& from, const TTime& to, bool query);
    // The list's selection becomes a range from .. to whatever the tool (an object
    // selection is emptied and given up), over every row with allTracks, else over the
    // rows the range already has (every row when it has none). False without rows or
    // for an empty span.
    bool selectTimeRange(const TTime& from, const TTime& to, bool allTracks);
    // Row by row for an object selection (each ends an extending navigation); a range
    // goes to the time view.
    void hideSelection(GSelection* selection) override;
    void showSelection(GSelection* selection) override;
    int32_t getNavigationMode() const { return navigationMode_; }
    // Posts "Selection Changed" to the desktop from the active window.
    void onDeferredRefresh() override;
    // "Select Objects": the events (and at most one track) of the container; -1 without an
    // object selection, rows or a container.
    int32_t selectObjects(CmObject* objects);
    // "Left", "Right", "Up", "Down" and their "Add" forms; 0 for other names or no rows.
    int32_t navigate(const CmStr& name);
    MEvent* findNeighbour(CmObject* object, int32_t code);
    void autoSelectAt(int32_t x, bool force) override;
    // From the transport's thread: only posts "Edit"/"Select None" to the list.
    void punchIn(double seconds) override;
    void punchOut(double seconds) override;
    void markSelectionShown();
    // The data nodes of the selected objects (of a class when named); in test mode true
    // as soon as there is one.
    bool collectSelectedNodes(const char* className, CmContainer& list, bool test);

    // --- Splitting and gluing (1 done or enabled, -1 not) --------------------------------
    // Largest number of equal parts one split makes of an event.
    static constexpr int32_t kMaxEqualParts = 10000;
    // Cuts every track's events at t1 and (for t2 after t1) at t2, within the range's rows
    // when there is one; with selectedFirst only selected events, unless none is cut.
    int32_t splitTracksAt(double t1, double t2, PRangeSelection* range, GAction* action, bool query,
                          const char* description, bool selectedFirst);

    // --- Groups, locks, stacking order and colour (1 done or enabled, -1 not) ----------
    // Front: fresh top priorities; back: below everything, and the events then on top
    // become the selection.
    int32_t changeObjectOrder(GAction* action, bool query, bool front);
    // The action's "ColorIndex" on the selected objects, or else on the selected rows'
    // tracks; folder tracks keep theirs.
    void colorizeSelection(GAction* action);
    // The lock dialog with the mask (1 position, 2 size, 4 others); false when cancelled.
    virtual bool askLockAttributes(int32_t& mask);

    // --- Operations of the dispatcher built elsewhere; 0 until they are ---------------
    // Every operation below that is not built yet answers through here (0), with its
    // name and its argument (modes packed as tens and units).
    virtual int32_t pendingOperation(const char* operation, GAction* action, bool query, int32_t argument)
    {
        (void)operation, (void)action, (void)query, (void)argument;
        return 0;
    }
    int32_t selectAll(GAction*, bool query) { return selectAllOrNone(true, query); }
    int32_t selectNone(GAction*, bool query) { return selectAllOrNone(false, query); }
    int32_t selectInLoop(GAction* action, bool query);
    int32_t selectAllOnTracks(GAction* action, bool query);
    int32_t pasteObjects(GAction* action, bool query, int32_t timeMode, int32_t origin) { return paste(action, query, timeMode != 0, origin != 0); }
    int32_t splitObjects(GAction* action, bool query);
    int32_t glueObjects(GAction* action, bool query);
    int32_t insertObjects(GAction* action, bool query) { return insertTransfer(action, query, false); }
    int32_t groupObjects(GAction* action, bool query, bool group);
    int32_t lockObjects(GAction* action, bool query, bool lock);
    int32_t splitAtCursor(GAction* action, bool query);
    int32_t splitLoop(GAction* action, bool query);
    int32_t rangeMove(GAction* action, bool query) { return moveRange(action, query); }
    int32_t rangeDuplicate(GAction* action, bool query) { return duplicateRange(action, query); }
    int32_t rangeDelete(GAction* action, bool query) { return deleteRange(action, query, false, nullptr); }
    int32_t rangeCut(GAction* action, bool query) { return cutRange(action, query); }
    int32_t rangeCutTime(GAction* action, bool query) { return cutTime(action, query); }
    int32_t rangeCopy(GAction* action, bool query) { return copyRange(action, query); }
    int32_t rangeRepeat(GAction* action, bool query) { return repeatRange(action, query); }
    int32_t splitRange(GAction* action, bool query);
    int32_t duplicateObjects(GAction* action, bool query);
    int32_t moveObjectsToCursor(GAction* action, bool query);
    int32_t sizeObjects(GAction* action, bool query);
    int32_t deleteObjects(GAction* action, bool query);
    int32_t cutObjects(GAction* action, bool query);
    int32_t copyObjectsToClipboard(GAction* action, bool query);
    int32_t makeRealCopies(GAction* action, bool query);
    int32_t repeatObjects(GAction* action, bool query);
    int32_t orderObjects(GAction* action, bool query, bool onTop) { return changeObjectOrder(action, query, onTop); }
    int32_t nudgeObjects(GAction* action, bool query);
    int32_t nudgeRangeToEvents(GAction* action, bool query);
    // 0 "Normal Sizing", 1 "Sizing Moves Contents", 2 "Sizing Applies Time Stretch"; the
    // window's controller follows the select tool's option.
    int32_t getSizingMode() const { return sizingMode_; }
    void setSizingMode(int32_t mode) { sizingMode_ = mode; }

    // The message answer (1, 0, -1, 2) of a message.
    int32_t answerMessage(FMessage* message);

protected:
    // The time view's copy over the same track list, a vertical scale of its own at the same
    // zoom and limits, the locator columns and the navigation and sizing modes; it listens to
    // the locators and punch-ins itself. Rows are children, which a view's copy never takes:
    // the copy gets its own as tracks are added to it.
    PTrackViewList(const PTrackViewList& other);

private:
    struct Deferral {
        explicit Deferral(UView* view);
        ~Deferral();
        UWindow* window = nullptr;
        bool wasDeferred = false;
    };
    void takeLocators();
    void dropLocators();
    void setOwnFrame(const URect& frame);
    void reorder();
    void layoutRows();
    void locatorsChanged();
    void rangeChanged();
    void rootChanged(CmObject* root, int32_t hint);
    void childrenInOrder(std::vector<UView*>& children) const;
    int32_t answerAction(GAction* action, bool query, FMessage* message);
    int32_t answerEdit(GAction* action, bool query, FMessage* message);
    int32_t fallThrough(GAction* action, bool query, FMessage* message);
    int32_t base(FMessage* message);
    int32_t offerMessageTo(FMessage* message);
    int32_t performHolderAction(GAction* action, bool query);
    // An Audio menu command offered to the operations of the rows' tracks: the first
    // answer that is not 0, else 0.
    int32_t offerToTrackOperations(GAction* action, FMessage* message);
    int32_t removeTrackRule(GAction* action, bool query, bool& handled);

    std::vector<PTrackListEntry*> entries_; // not retained
    std::vector<PTrackView*> views_;        // the children, row order
    MTransportDeviceHook* locatorDevice_ = nullptr;
    int32_t locatorLeftX_ = 0;
    int32_t locatorRightX_ = 0;
    UScale* verticalScale_ = nullptr;
    PTrackView* lastTrackView_ = nullptr;
    bool punchListening_ = false;
    GSelection* knownSelection_ = nullptr; // the viewer's own, as last made or set
    // Seconds as a time of the range's domain and of the view (relative ranges).
    TTime rangeTimeOf(PRangeSelection& range, double seconds);
    void moveTrackSelection(bool up, bool extend, int32_t firstSelected, int32_t lastSelected);
    // 0 none, 1 extending from the last object, 2 from the first.
    int32_t navigationMode_ = 0;
    int32_t sizingMode_ = 0;
};

void registerTrackViewListClasses();

} // namespace lumetra
