#pragma once
// The base of every view whose horizontal axis is time: it binds a viewer to the editor's
// time scale and adds the position cursor and mouse-position line, the grid behind the
// content, snapping, auto-selection under the cursor, the insert-position click, wheel
// scrolling, range navigation and the vertical zoom actions. Subclasses draw their objects.

#include <cstdint>

#include "framework/editors/GViewer.h"
#include "ui/draw/UDrawAttributes.h"

namespace lumetra {

class CmContainer;
class CmStr;
class PRangeSelection;
class PTimeEditController;
class PTimeScale;
class TTime;
class UDrawDevice;
class UScale;

class PTimeView : public GViewer {
    LUMETRA_DECLARE_CLASS(PTimeView, GViewer)
public:
    // Viewer flags.
    static constexpr uint32_t kAutoSelect = 0x4;
    static constexpr uint32_t kCursorVisible = 0x8;
    static constexpr uint32_t kSelectionShown = 0x10;
    static constexpr uint32_t kMouseLineVisible = 0x20;
    static constexpr uint32_t kNoInsertClick = 0x40;
    static constexpr uint32_t kRefreshPending = 0x80;
    static constexpr int32_t kNoPosition = -100000;
    static constexpr int32_t kMinCursorWidth = 1;
    static constexpr int32_t kMaxCursorWidth = 4;
    static constexpr int32_t kDefaultCursorWidth = 2;

    PTimeView();
    PTimeView(const URect& frame, const char* name);
    ~PTimeView() override;

    virtual CmObject* getObserved() const { return observed_; }
    virtual bool setObserved(CmObject* model);
    virtual PTimeScale* getTimeScale() const { return scale_; }
    virtual bool setTimeScale(PTimeScale* scale);
    virtual bool sizeToTimeRange();
    virtual bool drawGrid(UDrawDevice& port, const URect& area);
    virtual bool drawContent(UDrawDevice& port, const URect& area);
    virtual void setCursorVisible(bool visible);
    virtual void setCursorPosition(int32_t x, bool redraw);
    virtual void drawCursor(const URect& clip, int32_t x);
    virtual void setMouseLineVisible(bool visible);
    virtual void setMouseLinePosition(int32_t x, bool redraw);
    virtual void drawMouseLine(const URect& clip, int32_t x);
    virtual void autoSelectAt(int32_t x, bool force);
    virtual bool timeToPixel(const TTime& time, int32_t& x) const;
    virtual bool pixelToTime(int32_t x, TTime& time) const;
    virtual bool onDisplayFormatChanged() { return true; }
    virtual void onDeferredRefresh() {}
    virtual bool isSnapOn() const;
    bool isSnapping() const { return isSnapOn(); }
    virtual bool getSnapUnit(TTime& time) const;
    // The scale's grid length, in the given time's domain; false when there is no grid.
    bool getGridStep(TTime& time) const;
    virtual bool snapTime(TTime& time, int32_t y, CmObject* context, int32_t direction);
    virtual bool snapY(int32_t& y, CmObject* context);
    virtual bool drawRangeSelection(UDrawDevice& port, const URect& area);
    virtual const UBrush& getRangeSelectionBrush() const;
    virtual bool getRangeSelectionRect(URect& rect);
    virtual bool setRangeSelectionRect(const URect& rect);
    virtual bool collectInRangeSelection(CmContainer& list);
    // The rows a range selection of this view covers: the observed model when it is a row
    // scale, else none (the range then covers the view's height).
    virtual UScale* getRowScale() const;

    PTimeEditController* getTimeEditController() const;
    void scrollToObject(CmObject* object, bool horizontally, bool vertically);
    CmObject* getSnapper() const;
    void setBackgroundBrush(const UBrush& brush) { background_ = brush; }
    const UBrush& getBackgroundBrush() const { return background_; }
    int32_t getCursorX() const { return cursorX_; }
    int32_t getMouseLineX() const { return mouseLineX_; }
    int32_t getMinGridLevel() const { return minGridLevel_; }
    void setMinGridLevel(int32_t level) { minGridLevel_ = level; }
    void setViewerFlag(uint32_t flag, bool on);
    bool hasViewerFlag(uint32_t flag) const { return (getViewerFlags() & flag) != 0; }
    // The strip a cursor or mouse line of the given width covers at x, over the height.
    URect cursorStrip(int32_t x) const;

    // The "PTimeView" preferences and the program-wide grid switch.
    static int32_t getCursorWidth();
    static void setCursorWidth(int32_t width);
    static bool isAutoSelectOn();
    static void setAutoSelectOn(bool on);
    static bool isLocateInEmptySpace();
    static void setLocateInEmptySpace(bool on);
    static void setShowGrid(bool on);
    static bool isShowGrid();
    // The editors' "Colorize Event Background" switch.
    static bool colorizesEventBackground();

    void draw(const URect& area) override;
    bool update(const URect& area) override;
    using GViewer::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool onMouseUp(const UPoint& where) override;
    bool onIdle() override;
    void setController(GEditUnitController* unit) override;
    bool snapPoint(UPoint& point, CmObject* source) override;
    void hideSelection(GSelection* selection) override;
    void showSelection(GSelection* selection) override;
    bool getSelectionRect(GSelection* selection, URect& rect) override;
    // A range selection (collecting its objects) when the tool asks for ranges.
    GSelection* createSelection() override;

private:
    void init();
    int32_t answer(FMessage* message);
    int32_t navigate(const CmStr& name, bool query);
    // Hides or shows the selection; while the view draws itself only the state changes.
    void setSelectionShown(GSelection* selection, bool shown);
    PRangeSelection* rangeSelection();

    int32_t minGridLevel_ = 2;
    PTimeScale* scale_ = nullptr;
    CmObject* observed_ = nullptr;
    URect rangeRect_;
    UBrush background_;
    int32_t cursorX_ = kNoPosition;
    int32_t mouseLineX_ = kNoPosition;
    bool drawing_ = false;
};

void registerTimeViewClasses();
// The start-up hook "PTimeView" that registers the time views' preferences.
void registerTimeViewHooks();
bool startTimeViews();

} // namespace lumetra
