#pragma once
// The model of one open score window: the staves and elements built from the edited parts,
// the range and staves shown, the zoom and the pending updates.

#include "foundation/object/FShared.h"
#include "score/layout/ScoreLayout.h"
#include "score/model/ScTimeMap.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreSeams.h"

#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class FMessage;
class MContext;
class MDataNode;
class MEvent;
class Voice;
class ScMeasureGrid;
class ScoreEngraving;

// Where pages and screens end; the layout engine answers, and a score without one shows all
// of its range as one page of its staff rows.
class ScorePageBreaker {
public:
    virtual ~ScorePageBreaker() = default;
    // Staff rows of the page (or screen) from `from`, with its end in `to`.
    virtual int16_t systemEnd(Score& score, int32_t from, int32_t& to) = 0;
    virtual int16_t estimatePageEnd(Score& score, int32_t from, int32_t& to) = 0;
};

// The update-done marker: lives in the idle release queue until the next idle pass; while
// it lives the score ignores the echo of its own edits.
class ScUpdateDoneMarker : public FShared {
    LUMETRA_DECLARE_CLASS(ScUpdateDoneMarker, FShared)
public:
    ScUpdateDoneMarker(Score* score, const ScMask& mask) : score(score), mask(mask) {}
    ~ScUpdateDoneMarker() override;
    Score* score;
    ScMask mask;
};

class Score : public FShared {
    LUMETRA_DECLARE_CLASS(Score, FShared)
public:
    static constexpr const char* kUpdateDone = "updateDone";
    static constexpr const char* kMaskAttribute = "ScMask";

    Score(ScoreFrameState* mode, ScoreContext* context, ScoreEditHelper* helper = nullptr);
    Score(const Score&) = delete;
    Score& operator=(const Score&) = delete;
    ~Score() override;

    void init(int32_t position);
    void setZoomFromMode();
    bool pageMode() const { return mode && (mode->viewFlags & ScoreFrameState::kPageMode); }

    // Range and bars.
    void setRange(int32_t position);
    int32_t barRange(int32_t& from, int32_t& to);
    int32_t nearestBarLine(int32_t t);
    int32_t advanceBars(int32_t t, int16_t n);
    int16_t countBars(int32_t from, int32_t to);
    int16_t pageEnd(int32_t from, int32_t& to, bool estimate);
    int16_t countPages(int16_t max, int32_t& from, int32_t& to);
    bool inSelectionRange(int32_t t, bool flag) const { return flag && selectionFrom <= t && t <= selectionTo; }
    int32_t snapTick(int32_t t) const { return mode ? mode->snapToEditorGrid(t) : t; }
    // The score window's bar grid (its beats); none without a window.
    // The process-wide bar grid around `tick` of this score (raises ScoreError 999 when no
    // beat of its bar reaches the tick).
    ScMeasureGrid& barGrid(int32_t tick, bool withLengths = false);
    // Rebuilds the bar map from the project's signatures.
    void rebuildBarMap();

    // Staves.
    Voice* createStaves(int32_t t);
    Voice* newStaff(Voice* after);
    // A system's worth of headers after `after`, each with an empty list.
    Voice* buildStaves(Voice* after);
    // The list of a new header: a placeholder chord and the list's end.
    void openStaffList(Voice* staff);
    Voice* layoutStaves();
    void assignSystems();
    void assignStaffNumbers();
    void assignStaffSizes();
    void clearStaff(Voice* staff);
    int32_t countStaves() const;
    int32_t countUsedStaves() const;
    // Staves of a track: the count set for it, else two when its staff settings split it at
    // a note or give a polyphonic staff voices on both halves.
    int16_t stavesOfTrack(int16_t index) const;
    // Headers of a track in each system: one a used voice on a polyphonic staff (further
    // voices share their staff's lines), else one a staff.
    int16_t headersOfTrack(int16_t index) const;
    // Forces a track's row count (1 or 2, more count as 2) whatever its settings say; 0 or
    // less gives it back to the settings.
    void setStavesOfTrack(int16_t index, int16_t count);
    void deleteStaves();

    // Moves the shown start to the bar that holds t (the rest of the range permitting) and
    // rebuilds; a start that stays where it is changes nothing.
    void setShownStart(ScMask& update, int32_t t, bool notify);
    int32_t clampShownStart(ScMask& update, int32_t t, int32_t& end);
    // Widens the record to whole beam groups around the element.
    void widenToChordGroups(ScMask& update, El* element) const;

    // Lookup.
    Voice* staffAt(int32_t t) const;
    Voice* findStaffAt(int32_t t, int16_t index) const;
    Voice* staffAtY(int32_t y) const;
    Voice* firstVisibleStaff() const;
    Voice* lastVisibleStaff() const;
    El* findSelectedInCurrentStaff(bool last);
    // The current staff when it holds t; else the first visible staff that does, or in its
    // system the one at the current staff's position when that one is visible.
    Voice* staffForTick(int32_t t) const;
    // The staff at currentStaffIndex, else the last visible one, becomes current.
    void selectStaffByIndex();
    int32_t toScoreUnits(int32_t device) const;

    // Current staff and title.
    void setCurrentStaff(Voice* staff, bool redraw = true);
    const std::string& title() const { return title_; }
    // The main header of `staff` becomes current, unless it is already or is not visible.
    bool makeStaffCurrent(Voice* staff);
    // A current staff that is not visible gives way to the first visible one after it (else
    // before it).
    void ensureCurrentStaffVisible();
    // Every staff of the staff's track loses its elements.
    void clearTrackStaves(Voice* staff);

    // Selection and edits.
    // With `propagate` the element is told (code 7 or 8), its event follows and the staff
    // counts it; with `notify` the highlight is redrawn. Hidden elements are left alone.
    void setSelected(El* el, Voice* staff, bool on, bool propagate = true, bool notify = true);
    // Selected flag, code 7 or 8 and the event's selection, without count or highlight.
    void selectQuiet(El* el, bool on);
    bool elementInSelectionRange(const El* el) const { return inSelectionRange(el->time, el->isSelected()); }
    // The next element after (or before) `from` that matches it: for a note a note that is
    // neither a continuation nor moving, else one of the same kind that is not Hidden. Without
    // `from`, from the current staff's element at the cursor.
    El* stepSelection(El* from, bool forward);
    void deselectAll(bool notesOnly);
    // The first element of any staff that shows the event; null when none does.
    El* elementOfEvent(const MEvent* event) const;
    void deleteSelectedEvents();
    // Deletes the selected elements that show events, then the selected score events; with
    // `begin` as an edit of its own that selects what followed and ends with processUpdates.
    void deleteSelection(bool redraw, bool begin);
    void purgeDeleted();
    // The object the last element edit left: stored only while the option key is held and
    // none is stored; null releases it.
    void setEditObject(const ScoreAction& action, CmObject* object);
    CmObject* editObject = nullptr;

    // The layout engine's two containers (its form and the score text part): a changed range
    // they report rebuilds that range of every staff. Not owned; the score follows them.
    void setLayoutContainers(MDataNode* form, MDataNode* text);
    MDataNode* layoutForm = nullptr;
    MDataNode* textPart = nullptr;
    // The contexts that score symbols not of a staff's part go into (the staff choices 1 and
    // 2 of insertScoreEvent): made by the layout engine over its containers; retained, none
    // until it sets them.
    void setGlobalContexts(MContext* first, MContext* second);
    MContext* getGlobalContext1() const { return globalContexts_[0]; }
    MContext* getGlobalContext2() const { return globalContexts_[1]; }
    // The program's score text settings, whose change redraws the score. Not owned.
    void setTextSettings(CmObject* settings);
    CmObject* textSettings = nullptr;

    // Draws an element in the rectangle its full bounds answer; nothing without bounds.
    void drawElement(El* element);
    // Sounds the referenced event through its track when the window plays notes while
    // editing and the event is a MIDI note; whether it was sounded.
    bool auditionNote(const ScEventRef& ref);

    // Change notification.
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void processUpdates();
    void flushPendingUpdate();

    ScTimeMap barMap;
    ScoreFrameState* mode = nullptr;
    ScoreContext* context = nullptr;
    ScoreEditHelper* helper = nullptr;
    ScorePageBreaker* pageBreaker = nullptr;
    ScRect editRect = ScRect::empty();
    ScMask* pendingUpdate = nullptr;
    int16_t staffRowsPerSystem = 0;
    int16_t usedStaffCount = 0;
    int16_t rowsPerPage = 0;
    Voice* firstStaff = nullptr;
    Voice* currentStaff = nullptr;
    int16_t currentStaffIndex = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t shownStart = 0;
    int32_t shownEnd = 0;
    int32_t selectionFrom = 0;
    int32_t selectionTo = kScoreNoTime;
    El* extraElements = nullptr;
    uint8_t layoutAbort = 0;
    ScRect visibleRect;
    // Page mode's geometry in score units: the paper, the printable area inside it and the
    // room for the staves.
    ScRect paperRect;
    ScRect pageRect;
    int16_t pageContentWidth = 0;
    int16_t pageContentHeight = 0;
    // The room left of the lines that the content width leaves out (the staves' headers).
    int32_t pageLeftMargin = 0;
    int16_t currentPage = 0;
    int16_t zoomNum = 1;
    int16_t zoomDen = 16;
    int16_t sizePercent = 100;
    uint16_t unitCopy = 4;
    // The beams' state, one per score, made by the spacing on first use.
    std::shared_ptr<ScoreEngraving> engraving;
    uint8_t inEdit = 0;
    int32_t cursorTick = 0;
    ScoreEditState* editState = nullptr;
    uint8_t cleanupPending = 0;
    ScUpdateDoneMarker* updateDoneMarker = nullptr;
    uint8_t unbroken = 1;
    // Multi-bar rests: more empty bars than this make one (0: none).
    int16_t multiRestThreshold = 0;
    // The window's display mode (in 1 and 12 the pedal marks follow a drag) and display
    // flags (0x1000: texts in layer 1 and lyrics reserve their full width; 0x800000: lyrics
    // reserve no room).
    int16_t displayMode = 0;
    uint32_t displayFlags = 0;
    // The display options (0x4000: pedal marks hidden; 64: split staff names).
    uint32_t displayOptions = 0;
    // Bar numbers: the offsets (x, y) of a system's first number and of the others, in page
    // units, and the options (0x2 under the staff).
    int16_t barNumberOffsets[4] = {0, 0, 0, 0};
    uint16_t barNumberOptions = 0;
    // Slurs: the pen thickness of the thick and the thin style, and how far a shaped slur's
    // ends and middle are lifted off the notes, in score units.
    int16_t slurThickness[2] = {0, 0};
    int16_t slurEndLift = 0;
    int16_t slurMiddleLift = 0;
    // The staves (bit n: the system's staff n) that repeat rehearsal marks and global texts.
    uint32_t repeatedStaves[4] = {0, 0, 0, 0};
    // Braces: the bracket and the curly-brace mask of staff slots (bit s opens a group at slot
    // s, bit s + 1 closes one at slot s), the default distances from the system of curly
    // braces and of brackets, and the option word (0x20: curly braces drawn as polylines).
    uint32_t bracketMask[4] = {0, 0, 0, 0};
    uint32_t braceMask[4] = {0, 0, 0, 0};
    // A bracket stands six units (of the page's unit 16) left of where a curly brace does, so
    // that a bracket holding a braced pair stays clear of the brace.
    float braceDistances[2] = {0.0f, -96.0f};
    uint32_t scoreOptions = 0;
    // Staff names: the offsets (x, y) of the names on the first system and on the others, in
    // page units at 100 %.
    int16_t staffNameOffsets[4] = {0, 0, 0, 0};
    // The layout engine: lines, bar widths, staff places and pages.
    ScoreLayout layout;

private:
    MContext* globalContexts_[2] = {nullptr, nullptr};
    void queueUpdateDone(const ScMask& mask);
    bool isSignatureSender(CmObject* sender) const;

    std::vector<int16_t> trackStaves_;
    std::string title_;
};

// What the drawing layer adds to the model's drawing: an element drawn in its colour and
// clip, and a staff's lines. The drawing layer (which the model does not link) installs them
// when it registers; without them an element draws plainly and a staff has no lines.
struct ScoreDrawHooks {
    void (*drawElement)(Score& score, El* element) = nullptr;
    void (*drawStaffLines)(Voice& staff) = nullptr;
};
ScoreDrawHooks& scoreDrawHooks();

// The module-wide score unit: 16 in page mode, 4 otherwise. Setting it is the one way to
// change it (the window, the printer and the command line alike): what is measured in it
// (the spacing set, the drawing's symbol sizes) follows through the followers that their
// libraries add when they register, each told the new unit.
uint16_t scoreUnit();
void setScoreUnit(uint16_t unit);
using ScoreUnitFollower = void (*)(uint16_t unit);
void addScoreUnitFollower(ScoreUnitFollower follower);
// The room left of every line, in drawing units: the staves' headers stand in it.
inline constexpr int32_t kScoreLeftMarginUnits = 12;

} // namespace lumetra
