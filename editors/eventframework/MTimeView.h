#pragma once
// The time view that shows the events of one or more edit contexts along the time axis:
// the drawing pass over them through an event image (plain, step and overlap modes), hit
// testing and the geometry of events and selections, and the reactions to changes of the
// project, of the selection and of the program-wide transport.

#include <cstdint>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MEventDisplay.h"
#include "editors/timeview/PTimeView.h"

namespace lumetra {

class CmLinkedList;
class CmStr;
class GAction;
class GManipulator;
struct GKeyTableEntry;
class GTool;
class MEventImage;
class PRangeSelection;
class UColor;
class UDragPack;

class MTimeView : public PTimeView, public MEditContextHolder {
    LUMETRA_DECLARE_CLASS(MTimeView, PTimeView)
public:
    // Viewer flags of this view.
    static constexpr uint32_t kRanWhileEditing = 0x800;
    static constexpr uint32_t kStepMode = 0x1000;
    static constexpr uint32_t kOverlapMode = 0x2000;
    static constexpr int32_t kLeftMargin = 10;
    static constexpr int32_t kRightMargin = 11;
    // Events within this many local units of the part start are not muted before it.
    static constexpr double kPartStartTolerance = 0.0001;
    // Track flag of a track event whose events before the part start draw muted.
    static constexpr uint32_t kMuteBeforePartStart = 0x8;

    MTimeView();
    MTimeView(const URect& frame, MEditContext* context, CmObject* model);
    MTimeView(const URect& frame, const MEditContextHolder& holder);
    // Copies the view, the holder and the select-tool option; the drawn-rectangle list and
    // the event image stay the source's.
    MTimeView(const MTimeView& other);
    ~MTimeView() override;

    CmObject* clone() const override { return new MTimeView(*this); }

    // Creates the drawn-rectangle list when there is none.
    void ownedObjects();
    CmLinkedList* getDrawnRects() const { return drawnRects_; }

    // The holder's move to the front, then the editor's title follows.
    bool setCurrentContext(MEditContext* context) override;
    GViewer* getView() const override { return const_cast<MTimeView*>(this); }
    virtual void drawBackdrop(UDrawDevice& port, const URect& area);
    // What the backdrop is filled with: the scheme's work area colour, so that a skin's
    // scheme colours the event area too.
    UBrush getBackdropBrush() const;
    virtual void drawBackdropHook(UDrawDevice&, const URect&) {}
    virtual void drawEvents(UDrawDevice& port, const URect& area);
    virtual void drawOverlay(UDrawDevice& port, const URect& area);
    // Hands everything to the event image; nothing without one.
    virtual void drawEvent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& eventRect,
                           const URect& drawRect, const URect& visibleRect, const MEventDisplay* display = nullptr);
    virtual MEventImage* getEventImage() const { return image_; }
    // Takes over the caller's reference; the previous image is released.
    virtual void setEventImage(MEventImage* image);
    virtual void redrawChangedRanges();
    virtual double getScaleFactor() const { return 1.0; }
    virtual const UColor& getAccentColor() const;
    // False here: every view that shows events lays them out.
    virtual bool getEventRect(MEvent* event, MEditContext* context, URect& rect,
                              const MEventDisplay* display = nullptr);
    virtual bool getDrawMargins(int32_t& left, int32_t& right) const;
    virtual bool findEventAt(const UPoint& point, MEvent*& event, MEditContext*& context);
    virtual bool getObjectStart(CmObject* object, TTime& time);
    virtual bool getObjectRange(CmObject* object, TTime& start, TTime& end);
    virtual bool getContentRange(TTime& start, TTime& end);
    virtual int32_t getSelectToolOption() const { return selectToolOption_; }
    void setSelectToolOption(int32_t option) { selectToolOption_ = option; }

    virtual const UColor& getSelectionColor() const;

    // The manipulator a press with the tool starts here: the event image's, or none.
    virtual GManipulator* findObjectAt(GTool* tool, const UPoint& where);
    // While a manipulator tracks in edit mode with the transport stopped, the displayed
    // position follows it; its last step locates.
    virtual void clickToLocate(GManipulator* manipulator, const UPoint& where);
    bool getDragText(const UPoint& where, UDragPack* drag, CmStr& text);
    // From the mouse to the dragged events' snap point; a drag's grab offset comes from it.
    virtual bool getSnapOffset(const UPoint& where, UDragPack* drag, UPoint& offset);
    bool snapTime(TTime& time, int32_t y, CmObject* object, int32_t direction) override;
    bool onMouseMove(const UPoint& where) override;
    bool onDragOver(const UPoint& where, UDragPack* drag) override;
    void onManipulation(GManipulator* manipulator, const UPoint& where) override { clickToLocate(manipulator, where); }
    bool getDropText(const UPoint& where, CmObject* drag, CmStr& text) override;
    void getGrabOffset(const UPoint& where, CmObject* drag, UPoint& out) override;

    void draw(const URect& area) override;
    using PTimeView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool onMouseDown(const UPoint& where) override;
    void hideSelection(GSelection* selection) override;
    void showSelection(GSelection* selection) override;
    CmObject* getObjectAt(const UPoint& where) override;
    bool collectObjectsInRect(const URect& rect, CmContainer& list) override;
    bool getObjectRect(CmObject* object, URect& rect) override;
    bool getSelectionRect(GSelection* selection, URect& rect) override;

    // --- Range selections ------------------------------------------------------------------
    // Relative times are offsets from the start of the edited data that the view's edit
    // unit reports (0 without one).
    void relativeToAbsolute(const TTime& relative, TTime& out);
    void absoluteToRelative(const TTime& time, TTime& out);
    // "Left", "Right", "Start Left", "Start Right", "End Left", "End Right": the range's
    // sides by one grid step. -1 without a range selection, a grid step or a known name.
    int32_t nudgeRangeSelection(const GAction* action, bool query);
    // A range dragged inside this view moves with its content: -1 when the drop is not
    // such a drop, 0 when nothing was done, else the viewer base's answer.
    int32_t dropRangeSelection(const UPoint& where, UDragPack* drag);
    bool onDrop(const UPoint& where, UDragPack* drag) override;

    // --- Actions ---------------------------------------------------------------------------
    // Answers 1 handled (or enabled), 0 not handled, -1 refused, 2 handled after a change of
    // the range selection; what it does not answer goes to the time view base.
    bool handleMessage(FMessage* message) override;
    // The boundary of an event nearest to the time in one direction: over the child time
    // views of a container of rows (the selected tracks' only, when any is selected), else
    // over the current context. The time itself when there is none.
    bool findNeighbourEventTime(const TTime& time, TTime& out, bool forwards);
    bool locateNeighbourEvent(const TTime& time, TTime& out, bool forwards);
    // The song-position cursor of the view's MTimeEditController as a time and a column;
    // false (time 0, column 0) without one.
    bool getCursor(TTime& time, int32_t& column) const;
    // The "MTimeView" start-up hook's key commands.
    static bool startup();
    static const GKeyTableEntry* getKeyTable(int32_t& count);

    // The viewer operations under the names of the event editors.
    CmObject* findEventAtPoint(const UPoint& where) { return getObjectAt(where); }
    bool collectEventsInRect(const URect& rect, CmContainer& list) { return collectObjectsInRect(rect, list); }
    bool acceptsObject(CmObject* object) const;

protected:
    void contextsChanged() override;
    // The events a redraw of the columns and rows in `drawRect` walks, in time order: the
    // context's reading walk here; a view that knows which of them fall there may give
    // those alone.
    virtual MAccessor* newDrawAccessor(MEditContext* context, const URect& drawRect);

private:
    void init();
    // The window of the update rectangle's columns in the context's local units.
    bool localWindow(MEditContext* context, int32_t x1, int32_t x2, double& local1, double& local2) const;
    // The part start in local units before which events draw muted, when the context asks.
    bool partStartLocal(MEditContext* context, double& start) const;
    void noteDrawn(const URect& rect);
    void forgetDrawn();
    void setSelectionDisplay(GSelection* selection, bool shown);
    void locateToSelection();
    bool getDataOrigin(TTime& origin);
    // Not an answer: the time view base answers the message.
    static constexpr int32_t kPassOn = 0x7fffffff;
    int32_t answerMessage(FMessage* message);
    int32_t editAction(GAction* action, bool query);
    int32_t transportAction(GAction* action, bool query);
    int32_t playAction(GSelection* selection, int32_t bits, bool query);
    // The range's sides as absolute times, and back.
    void rangeTimes(PRangeSelection& range, TTime& start, TTime& end);
    void setRangeTimes(PRangeSelection& range, const TTime& start, const TTime& end);
    void followRoots();

    // Asks the view for the manipulator of a press.
    class PressHook : public GViewerManipulatorHook {
    public:
        explicit PressHook(MTimeView* view) : view_(view) {}
        GManipulator* createManipulator(GViewer*, const UPoint& where) override
        {
            return view_->findObjectAt(view_->getTool(), where);
        }

    private:
        MTimeView* view_;
    };

    PressHook pressHook_{this};
    CmLinkedList* drawnRects_ = nullptr;
    MEventImage* image_ = nullptr;
    int32_t selectToolOption_ = 0;
    std::vector<CmObject*> roots_; // roots this view is a dependent of
};

void registerTimeViewEventClasses();
// The start-up hook "MTimeView" that registers the time views' key commands.
void registerTimeViewHook();

} // namespace lumetra
