#pragma once
// The controller of a time-based editor window: it owns the window's time scale, the
// horizontal scroll position and visible range, zoom, snap switch, autoscroll, the
// transport and insert cursors, keeps the editor kind's settings and the window's layout
// attributes, and answers the editor-wide actions.

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "framework/editors/GEditController.h"
#include "transport/TTime.h"

namespace lumetra {

class FDefaults;
class PEditUnitController;
class PTimeScale;
class PTimeScaleView;
class PTimeView;
class TTimeValue;
class UScrollValue;
class UScrollView;
class UValue;

class PTimeEditController : public GEditController {
    LUMETRA_DECLARE_CLASS(PTimeEditController, GEditController)
public:
    // Value tags.
    static constexpr int32_t kInsertPositionTag = 1500;
    static constexpr int32_t kShowOverviewTag = 1501;
    static constexpr int32_t kScrollTag = 1000;
    static constexpr int32_t kVisibleRangeTag = 1001;
    static constexpr int32_t kAutoscrollTag = 1003;
    static constexpr int32_t kSnapTag = 1004;
    static constexpr int32_t kZoomInTag = 1005;
    static constexpr int32_t kZoomOutTag = 1006;
    static constexpr int32_t kShowInfoTag = 20000;
    static constexpr int32_t kPreviewTag = 20009;
    static constexpr int32_t kPreviewLoopTag = 20010;
    static constexpr int32_t kScrollMaximum = 1000000;
    static constexpr int32_t kIdleMessage = 1000;
    static constexpr int32_t kNoPixel = -1000;

    // State flags.
    static constexpr uint32_t kChanging = 0x1;
    static constexpr uint32_t kOpening = 0x2;
    static constexpr uint32_t kDetached = 0x4;
    static constexpr uint32_t kFollowSuspended = 0x8;
    static constexpr uint32_t kUserScrolling = 0x10;
    static constexpr uint32_t kAutoscrollStopped = 0x20;
    static constexpr uint32_t kRestored = 0x40;
    static constexpr uint32_t kZooming = 0x80;
    static constexpr uint32_t kRedrawAfterZoom = 0x100;
    static constexpr uint32_t kRedrawAfterStep = 0x200;
    static constexpr uint32_t kNoInfoLine = 0x400;
    static constexpr uint32_t kSingleUnit = 0x800;
    static constexpr uint32_t kWindowSizing = 0x1000;
    static constexpr uint32_t kMaximized = 0x2000;
    static constexpr uint32_t kZoomPresets = 0x4000;
    // Held modifiers make the snapper catch the edges of selected events.
    static constexpr uint32_t kSelectionSnapModifier = 0x8000;
    // The editor plays a preview, scrubs or auditions.
    static constexpr uint32_t kPreviewing = 0x10000;
    // A view of the window drags something of the editor's.
    static constexpr uint32_t kDragging = 0x20000;

    // The redraw delays after an interactive zoom and after a zoom step.
    static constexpr int32_t kZoomRedrawDelay = 300;
    static constexpr int32_t kStepRedrawDelay = 200;
    static constexpr float kZoomInFactor = float(1.0 / 1.2);
    static constexpr float kZoomOutFactor = 1.2f;

    PTimeEditController();
    PTimeEditController& operator=(const PTimeEditController&) = delete;
    ~PTimeEditController() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTimeEditController) ? new PTimeEditController(*this) : nullptr;
    }

    virtual bool setVisibleRange(const TTime& start, const TTime& end, bool notify, bool addMargin);
    // Zooms horizontally so that the range fills the visible width, with a twentieth of its
    // length on each side when margin is set (never before 0).
    bool zoomToRange(const TTime& start, const TTime& end, bool redraw, bool margin)
    {
        return setVisibleRange(start, end, redraw, margin);
    }
    virtual bool zoomBy(const TTime& anchor, float factor, bool notify, bool centre);
    virtual bool zoomAround(const TTime& anchor, bool notify, bool centre, float resolution);
    virtual void zoomStep(bool in);
    virtual bool getVisibleRange(TTime& start, TTime& end);
    virtual TTimeValue* getVisibleStartValue() const { return visibleStart_; }
    virtual TTimeValue* getVisibleEndValue() const { return visibleEnd_; }
    virtual void getRangeStart(TTime& time);
    virtual void getRangeEnd(TTime& time);
    virtual void updateRange(bool redraw);
    virtual void fitRangeIfSmaller();
    virtual bool getFullRange(TTime& start, TTime& end);
    virtual void setZooming(bool on);
    virtual bool isZooming() const { return (state_ & kZooming) != 0; }
    // A view's own tracking loop (a row height drag) runs: the window redraws on every step,
    // so the views draw as during a quick zoom and the periodic work waits for a quiet spell
    // (each call stamps the last change); the end redraws what was skipped.
    void setTracking(bool on) { setZooming(on); }
    void setDragging(bool on) override { setStateBits(kDragging, on); }
    bool isDragging() const { return (state_ & kDragging) != 0; }
    virtual UValue* getAutoscrollValue() const { return autoscroll_; }
    virtual void setAutoscroll(bool on);
    virtual void setInsertPositionEnabled(bool on);
    // Step input of the viewer's editor runs: the insert position is its step position.
    virtual void setStepInputMode(bool on, CmObject* viewer);
    virtual CmObject* getSnapper() const { return snapper_; }
    virtual void setSnapper(CmObject* snapper);
    virtual UView* createInfoView(const URect&) { return nullptr; }
    virtual void setTransportPosition(const TTime& time);
    virtual void readSettings(FDefaults& section);
    virtual void writeSettings(FDefaults& section);

    // --- The window's layout and its edit lanes ---------------------------------------------
    static constexpr int32_t kInfoLineHeight = 28;
    static constexpr int32_t kOverviewHeight = 38;
    static constexpr int32_t kRulerHeight = 20;
    static constexpr int32_t kRulerViewHeight = 16;
    static constexpr int32_t kZoomSliderLength = 80;
    static constexpr int32_t kZoomPresetsWidth = 25;
    static constexpr int32_t kMinLaneContainerBottom = 50;
    static constexpr uint32_t kRootOwnerWord = 0x31FF;
    // Scroll frame options.
    static constexpr int32_t kVerticalScrollBar = 1;
    static constexpr int32_t kVerticalZoomSlider = 2;
    static constexpr int32_t kKeepHeight = 4;

    virtual UView* createView(const URect& rect);
    virtual UView* createTimeScaleView(const URect& rect);
    virtual UView* createBottomBar(const URect& rect, UView* root);
    UView* createContentView(const URect& rect) override { return createView(rect); }
    // The scheme's scroll bar control over the value, else the plain bar.
    static UView* createScrollBar(const URect& rect, UValue* value, bool vertical);
    // The zoom slider of bit 2 moves the zoom value when one is given.
    static bool createScrollFrame(GEditUnitController* unit, UView* container, UView* content, const URect& rect,
                                  int32_t options, UValue* zoomValue = nullptr);
    UView* createLaneFrame(const URect& rect, PEditUnitController* unit, int32_t leftInset, int32_t width,
                           UView* content);
    PTimeScaleView* getTimeScaleView() const { return ruler_; }
    UView* getBottomBar() const { return bottomBar_; }
    UView* getRootView() const { return root_; }
    UView* getLaneContainer() const;
    UView* getLaneFrame(GEditUnitController* unit) const;
    int32_t countLanes() const;
    int32_t laneIndexOf(GEditUnitController* unit) const;
    UView* laneAt(const UPoint& point, int32_t& index) const;
    static void collectLanes(UView* container, std::vector<UView*>& lanes);
    void layoutLanes(UView* container, std::vector<UView*>& lanes, bool resetHeights);
    static void addSeparators(UView* container, const std::vector<UView*>& lanes);
    void spreadHeightChange(int32_t delta);
    bool cutLane(PEditUnitController* unit);
    bool moveLane(PEditUnitController* unit, int32_t newIndex);
    int32_t insertLanes(int32_t index, const std::vector<PEditUnitController*>& units);
    int32_t replaceLane(PEditUnitController* oldUnit, PEditUnitController* newUnit);
    // Makes the snapper of an audio part editor's unit when one remains after a cut (the
    // event editors' layer installs it; null: the snapper is cleared).
    using SnapperFactory = CmObject* (*)(GEditUnitController* unit);
    static void setSnapperFactory(SnapperFactory factory);
    static SnapperFactory getSnapperFactory();
    // The program-wide index of the lane that takes the leftover pixels next.
    static int32_t getSpreadIndex();
    static void resetSpreadIndexForTesting();

    // The defaults of the settings table where keys are missing (and the scale's with
    // withScale).
    static void initSettingsDefaults(FDefaults& section, bool withScale);
    PTimeScale* getTimeScale() const { return scale_; }
    // The ruler's scroll view: the editor's layout sets it; the scroll value is its
    // horizontal value.
    UScrollView* getScrollView() const { return scrollView_; }
    void setScrollView(UScrollView* view);
    UScrollValue* getScrollValue() const { return scroll_; }
    UValue* getShowInfoValue();
    UValue* getShowOverviewValue();
    // The window content, the info line and the overview strip, as the editor's layout
    // makes them (each retained); the show values place and remove the two strips.
    void setRootView(UView* view);
    void setInfoView(UView* view);
    void setOverviewView(UView* view);
    UView* getInfoView() const { return infoView_; }
    UView* getOverviewView() const { return overview_; }
    UValue* getSnapValue() const { return snap_; }
    TTimeValue* getInsertPositionValue() const { return insertPosition_; }
    const TTime& getInsertPosition() const;
    const TTime& getTransportPosition() const { return transportPosition_; }
    int32_t getTransportCursorPixel() const { return transportPixel_; }
    int32_t getInsertCursorPixel() const { return insertPixel_; }
    void invalidateTransportPixel() { --transportPixel_; }
    void limitToRange(const TTime& time);
    void getUnitsStart(TTime& time);
    void getUnitsEnd(TTime& time);
    bool setDetached(bool on);
    bool isDetached() const { return (state_ & kDetached) != 0; }
    void setUserScrolling(bool on);
    void setFollowSuspended(bool on);
    // Listening to the transport device's position while not detached (the time scale's
    // follow controller calls it).
    void followTransport(bool on);
    uint32_t getState() const { return state_; }
    // The song plays (the transport device's state, else the transport's).
    bool transportRunning() const;
    void setSelectionSnapModifier(bool on) { setStateBits(kSelectionSnapModifier, on); }
    bool hasSelectionSnapModifier() const { return (state_ & kSelectionSnapModifier) != 0; }
    void setPreviewing(bool on) { setStateBits(kPreviewing, on); }
    bool isPreviewing() const { return (state_ & kPreviewing) != 0; }
    int32_t getLeftInset() const { return leftInset_; }
    int32_t getRightInset() const { return rightInset_; }
    void setStateBits(uint32_t bits, bool on) { state_ = on ? (state_ | bits) : (state_ & ~bits); }
    void getZoomUndo(TTime& start, TTime& end, CmObject*& object) const;
    void setZoomUndoRange(const TTime& start, const TTime& end);
    void setZoomUndoObject(CmObject* object);
    // Set by a rubber-band zoom that the next restore click takes back.
    bool isZoomUndoPending() const { return zoomUndoPending_; }
    void setZoomUndoPending(bool on) { zoomUndoPending_ = on; }
    bool isRedrawPending() const { return (state_ & (kRedrawAfterZoom | kRedrawAfterStep)) != 0; }
    bool isSnapOn() const;
    bool isInsertPositionEnabled() const;
    void moveInsertPosition(const TTime& time);
    void updateCursorPixels();
    // The transport cursor's pixel recomputed from its time after the scale changed; true
    // when it moved.
    bool refreshTransportPixel();
    static void redrawAllEditorWindows();

    // The program-wide switches of the "PTimeEditor" preferences.
    static bool isStationaryCursors();
    static void setStationaryCursors(bool on);
    static bool isColorizeEventBackground();
    static void setColorizeEventBackground(bool on);
    static bool isQuickZoom();
    static void setQuickZoom(bool on);
    // The time of the last zoom or range change, shared by every editor.
    static int32_t getLastChangeTime();
    static void noteChangeTime();

    // Named values of the skins: "preview", "previewLoop", "mouseTimeValue".
    UValue* getNamedValue(const char* name);
    UValue* getValue(const char* name) override { return getNamedValue(name); }
    void onWindowResized(const URect& oldSize, const URect& newSize);
    void windowResized(const URect& oldSize, const URect& newSize) override { onWindowResized(oldSize, newSize); }

    using GEditController::update;
    void update(CmObject* sender, int32_t hint) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool handleMessage(FMessage* message) override;
    int32_t handleOwnerMessage(FMessage* message) override;

protected:
    // The edit controller's copy (its units copied, the same action processor), a copy of the
    // time scale, and values of its own holding the same insert position, visible range,
    // scroll position and switches; the positions, insets, state and zoom undo copied. The
    // source's window, views and snapper stay its own: the copy has none until it is shown.
    PTimeEditController(const PTimeEditController& other);

private:
    void makeOwnValues();
    int32_t answer(FMessage* message);
    int32_t answerAction(FMessage* message, bool query);
    void applyInsets(FMessage* message);
    // Every time view among the units' sub-controllers.
    template <class F>
    void forEachTimeView(F&& f);
    void moveTransportCursors(int32_t px);
    void moveInsertCursors(int32_t px, bool show);
    void redrawUnits();
    int32_t clientWidth() const;
    void setScrollPosition(int32_t px);
    void visibleRect(int32_t& left, int32_t& right) const;
    void scrollPixelIntoView(int32_t px);
    void deliverDeferred();
    void idle();
    UValue* makeSwitch(int32_t tag, bool on);
    void listenToTransport(bool on);
    // Places a strip under the given top in the root view, or takes it out, moving the
    // views below by its height.
    void showStrip(UView* strip, bool on, int32_t top);
    int32_t toolBarBottom() const;
    int32_t answerLaneAction(GAction* action, FMessage* message);
    void computeInsets(const std::vector<GEditUnitController*>& units, int32_t& left, int32_t& right,
                       bool& barsBeats) const;
    void sendInsets(int32_t left, int32_t right);
    void refreshSnapperAndRuler();
    void focusLanes();
    void enterSingleUnitMode();

    int32_t transportPixel_ = kNoPixel;
    TTime transportPosition_;
    int32_t insertPixel_ = kNoPixel;
    TTimeValue* insertPosition_ = nullptr;
    UValue* autoscroll_ = nullptr;
    UValue* snap_ = nullptr;
    UValue* showInfo_ = nullptr;
    UValue* showOverview_ = nullptr;
    UValue* preview_ = nullptr;
    UValue* previewLoop_ = nullptr;
    TTimeValue* mouseTime_ = nullptr;
    PTimeScale* scale_ = nullptr;
    UScrollView* scrollView_ = nullptr; // retained
    UScrollValue* scroll_ = nullptr;
    TTimeValue* visibleStart_ = nullptr;
    TTimeValue* visibleEnd_ = nullptr;
    CmObject* snapper_ = nullptr;
    UView* overview_ = nullptr;
    UView* infoView_ = nullptr;
    UView* root_ = nullptr;
    PTimeScaleView* ruler_ = nullptr; // the root holds it
    GEditUnitController* rulerUnit_ = nullptr; // the extra unit that owns the ruler
    UView* bottomBar_ = nullptr;      // the root holds it
    int32_t leftInset_ = 0;
    int32_t rightInset_ = 0;
    uint32_t state_ = 0;
    TTime zoomUndoStart_;
    TTime zoomUndoEnd_;
    CmObject* zoomUndoObject_ = nullptr;
    bool zoomUndoPending_ = false;
    bool listening_ = false;
};

void registerTimeEditControllerClasses();
// The start-up hook "PTimeEditController": preferences and the default key commands.
void registerTimeEditControllerHooks();
bool startTimeEditors();

} // namespace lumetra
