#pragma once
// The list editor's event display: beside the list, each row's item as a bar between its
// start and its end on the ruler's time axis (events without a length as short bars), in
// the list's row and scrolled with it.

#include <cstdint>
#include <vector>

#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MEventViewer.h"
#include "model/MAccessor.h"

namespace lumetra {

class GFolderViewer;
class GTreeEntry;
class MEditContextHolder;
class PArrInformer;
class PMidiColorMenu;
class PMidiLengthSnap;
class PSnapper;
class UColor;

class PListViewer : public MEventViewer {
    LUMETRA_DECLARE_CLASS(PListViewer, MEventViewer)
public:
    // An event without a length is a bar this wide.
    static constexpr int32_t kPointWidth = 5;
    // The project's tracks: no item has a bar.
    static constexpr int32_t kProjectView = 12;
    static constexpr int32_t kRowLineColour = 7; // Gray 50
    // The state word: a selection copy between the list and the display is under way.
    static constexpr uint16_t kCopyingSelection = 0x1;
    // Sizing modes of a draw-tool click: a new item's end, an existing one's end, or its
    // start with Command held.
    static constexpr uint32_t kNewItemMode = 0x4;
    static constexpr uint32_t kItemEndMode = 0x14;
    static constexpr uint32_t kItemStartMode = 0x11;

    PListViewer() = default;
    // Follows the list (retained) on the holder's contexts.
    PListViewer(GFolderViewer* list, const MEditContextHolder& holder);
    PListViewer(const PListViewer&) = delete;
    PListViewer& operator=(const PListViewer&) = delete;
    ~PListViewer() override;
    CmObject* clone() const override { return nullptr; }

    // The item's row ('Indx' the list numbered) and its time span.
    bool getEventRect(MEvent* event, MEditContext* context, URect& rect, const MEventDisplay* display = nullptr) override;
    // The item of the row under the point when the point lies within its bar.
    bool findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context) override;
    void update(CmObject* sender, int32_t hint) override;
    using MEventViewer::update;
    // The time under the mouse, snapped as a new item's, goes to the window's mouse
    // position value (enabled); leaving the display disables it.
    bool onMouseMove(const UPoint& where) override;
    bool onMouseLeave(const UPoint& where) override;
    void showMousePosition(const UPoint& where);
    // The draw tool inserts an item into an empty row (and drags its length) or sizes the
    // item under it; other tools as in every event viewer.
    GManipulator* findObjectAt(GTool* tool, const UPoint& where) override;
    // Reading the current context's events walks the list's rows in their order (so the
    // arrow keys step from row to row); writing, and other contexts, as in every viewer.
    MAccessor* newEventAccessor(int32_t flags, MEditContext* context = nullptr) override;
    // A redraw of the current context reads only the rows it covers, in the list's order.
    MAccessor* newDrawAccessor(MEditContext* context, const URect& drawRect) override;
    // Also brings the list's selection up to date with the display's.
    void showSelection(GSelection* selection) override;
    // Also empties the list's selection, unless the list's own selection is being copied in:
    // a display that empties its selection without showing it again (a click on no item)
    // leaves no row selected.
    void hideSelection(GSelection* selection) override;
    // Copies the selection one way: the events of the display's selection become the
    // list's selected rows, or the list's selected rows the display's selection. A copy
    // that would change nothing does nothing, so the notification it causes on the other
    // side finds both equal and goes no further.
    void syncSelection(bool fromDisplay);
    uint16_t getState() const { return state_; }
    // A MIDI part's quantize grid (else the ruler's), then a line under each row.
    bool drawGrid(UDrawDevice& port, const URect& area) override;
    // With snapping on over a MIDI part on a ruler in bars and beats: from the bar that
    // holds the area's left edge, each bar's start and then the setup's quantize positions
    // within it, a position less than 5 pixels right of the last one drawn left out. False
    // (nothing drawn) otherwise.
    bool drawQuantizeGrid(UDrawDevice& port, const URect& area);
    static constexpr int32_t kGroupPen = 8;  // Gray 70: a bar's start
    static constexpr int32_t kPointPen = 5;  // the quantize positions
    static constexpr int32_t kGridSpacing = 5;
    void drawRowLines(UDrawDevice& port, const URect& area);

    // A MIDI part's events: the length snap and the quantize grid apply.
    static constexpr int32_t kMidiPartView = 5;
    // The length of a drawn or sized item at `start` (local time) by the MIDI editors'
    // length snap of the project, as the key editor snaps a note's.
    double snapNewLength(double start, double length) const;
    double snapLength(double start, double length, int32_t) const override { return snapNewLength(start, length); }
    // While an item's end is sized, its length snaps; a MIDI part's times snap to the
    // quantize on a musical ruler, other times to the ruler's grid.
    bool snapTime(TTime& time, int32_t y, CmObject* manipulator, int32_t direction) override;

    // The project's MIDI editor setting "editFeedback" is on.
    bool isEditFeedbackOn() const;
    // A note of a MIDI part's list plays once when its row is chosen, with edit feedback
    // on and no selection copy under way.
    void auditionEntry(CmObject* object);
    // "Entry Selected" from the list auditions its object; "Selection Changed" from another
    // editor of the part brings the list's selected rows up to date; the rest as in every
    // viewer.
    bool handleMessage(FMessage* message) override;

    // The MIDI colour mode that colours a MIDI part's events (retained; the controller sets
    // it when it makes its "midiColor" value).
    void setColorSource(PMidiColorMenu* source);
    PMidiColorMenu* getColorSource() const { return colorSource_; }
    // Through the colour source, else palette colour 7.
    UColor getEventColor(MEvent* event, MEditContext* context, int32_t velocity) const;
    // A MIDI part's colours follow its events' values (the colour source's velocity mode):
    // a change of a value changes its bar's colour.
    bool colorsFollowValues() const;

    void setViewKind(int32_t kind) { viewKind_ = kind; }
    int32_t getViewKind() const { return viewKind_; }
    GFolderViewer* getListViewer() const { return list_; }

    // The event's row in the list by walking it; -1 when the list does not show it.
    int32_t rowOfEvent(const MEvent* event) const;
    // The visible entry showing the object and its row; none when the list does not show it.
    GTreeEntry* findEntryForObject(const CmObject* object, int32_t* row = nullptr) const;

private:
    // The event of each row that links one, in order.
    static std::vector<MEvent*> rowEvents(const std::vector<GTreeEntry*>& entries);
    PArrInformer* informer() const;
    PMidiLengthSnap* lengthSnap() const;
    // The editor's snapper while it snaps by more than the ruler's grid: with the snap switch
    // on and a mode of events or the cursor. In grid mode the length snap and the quantize
    // grid of a MIDI part still apply; in shuffle mode nothing snaps by it.
    PSnapper* activeSnapper() const;
    GSelection* listSelection() const;
    // The event of each selected row of the list.
    void collectListEvents(std::vector<MEvent*>& events) const;
    // A new item of the shown entry at the clicked time, its length dragged; none when the
    // informer inserts nothing there.
    GManipulator* insertItemAt(const UPoint& where);
    // Scrolls the ruler, keeping its zoom, when the event's start lies outside its view.
    void revealOnRuler(MEvent* event);
    // Scrolls the enclosing view so that the event's row lies under the point.
    void scrollRowToPoint(const UPoint& point, MEvent* event);

    GFolderViewer* list_ = nullptr;    // counted
    GSelection* listSelection_ = nullptr; // counted; the display depends on it
    PMidiColorMenu* colorSource_ = nullptr; // counted
    int32_t viewKind_ = 0;
    uint16_t state_ = 0;
    // Following another editor's selection, which is not told back.
    bool answering_ = false;
};

// The events of the list's shown rows in row order, read only.
class MListEditAccessor : public MAccessor {
    LUMETRA_DECLARE_CLASS(MListEditAccessor, MAccessor)
public:
    explicit MListEditAccessor(std::vector<MEvent*> rows = {}) : rows_(std::move(rows)) {}
    CmObject* clone() const override { return new MListEditAccessor(*this); }

    bool isDone() const override { return position_ < 0 || position_ >= int32_t(rows_.size()); }
    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override { return isDone() ? nullptr : rows_[size_t(position_)]; }
    // To the event's row; past the rows when the list does not show it.
    void setCurrent(MEvent* event) override;
    void first() override { position_ = 0; }
    void last() override { position_ = int32_t(rows_.size()) - 1; }
    bool contains(MEvent* event) const override { return indexOf(event) >= 0; }
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override { return int32_t(rows_.size()); }
    // The list is changed through the model, not through this walk.
    bool removeCurrent() override { return false; }
    bool remove(MEvent*) override { return false; }
    bool insert(MEvent*) override { return false; }
    bool removeAll() override { return false; }

private:
    std::vector<MEvent*> rows_;
    int32_t position_ = 0;
};

// The bars of the list editor: filled with the event's colour, framed (selected ones in the
// selection colour) with a shadow along the bottom and right edges.
class MListEditEventImage : public MEventImage {
    LUMETRA_DECLARE_CLASS(MListEditEventImage, MEventImage)
public:
    explicit MListEditEventImage(MTimeView* viewer = nullptr) : MEventImage(viewer) {}
    CmObject* clone() const override { return new MListEditEventImage(*this); }
    bool drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                   const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr) override;
    // The zones at a bar's two ends that size it: a quarter of the bar's width, 1 to 5
    // pixels, none on a bar narrower than 4; moved into the visible area when the end lies
    // outside it (the answer is then 5 or 6 instead of 1 or 2).
    int32_t hitSizeHandle(MEditContext* context, MEvent* event, const UPoint& point, URect* rect) override;
    static constexpr int32_t kNarrowestSized = 4;
    // A MIDI event's colour is asked for as a velocity's of this value.
    static constexpr int32_t kFullVelocity = 127;
    static constexpr int32_t kWidestZone = 5;
    static int32_t zoneWidth(int32_t barWidth);
};

void registerListViewerClasses();

} // namespace lumetra
