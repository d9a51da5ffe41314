/*
 * Binds a viewer to a shared time scale and paints it in layers: background, grid, subclass
 * content, selection, mouse line, then position cursor. Two painting styles coexist: the cursor is
 * inverted straight onto the screen and undone by inverting again, while the mouse line and the
 * selection change by repainting their strip through update(). The scale normally arrives in
 * setController(), and without one the conversions, grid and snapping do nothing. Messages go
 * through handleMessage() to answer(), whose integer result is stored on the message. Cursor
 * width, auto-select and the grid switch are globals shared by the views.
 */
#include "editors/timeview/PTimeView.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "ui/controls/UScale.h"
#include "transport/TTime.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// Kept within kMinCursorWidth and kMaxCursorWidth by setCursorWidth(), the one place that writes
// it after start. cursorStrip() relies on that range.
int32_t gCursorWidth = PTimeView::kDefaultCursorWidth;
// A byte rather than a bool because startTimeViews() hands its address to the preference object,
// which then works on the same storage as isAutoSelectOn().
uint8_t gAutoSelect = 0;
uint8_t gLocateInEmptySpace = 0;
bool gShowGrid = true;
constexpr const char* kPreferenceSection = "PTimeView";

// Every time view alive (main thread only), for a change of the cursor width.
std::vector<PTimeView*>& liveViews()
{
    // Built on the first call, so a view created during static initialisation already finds a
    // usable list.
    static std::vector<PTimeView*> views;
    return views;
}

// The starting background of a new view; plain white stands in when no default scheme exists.
UBrush defaultBackground()
{
    if (UScheme* scheme = UScheme::getDefaultScheme())
        return scheme->getBrush(18);
    return UBrush(UColor::kWhite);
}

} // namespace

int32_t PTimeView::getCursorWidth() { return gCursorWidth; }

// Out-of-range widths are clamped, not refused: 9 becomes 4 and 0 becomes 1. The comparison comes
// after the clamp, so asking for 9 while the width is already 4 repaints nothing.
void PTimeView::setCursorWidth(int32_t width)
{
    width = std::clamp(width, kMinCursorWidth, kMaxCursorWidth);
    if (width == gCursorWidth)
        return;
    gCursorWidth = width;
    // Every time view in every window shows the new width.
    for (PTimeView* view : liveViews())
        view->invalidateAll();
}

bool PTimeView::isAutoSelectOn() { return gAutoSelect != 0; }
void PTimeView::setAutoSelectOn(bool on) { gAutoSelect = on ? 1 : 0; }
bool PTimeView::isLocateInEmptySpace() { return gLocateInEmptySpace != 0; }
void PTimeView::setLocateInEmptySpace(bool on) { gLocateInEmptySpace = on ? 1 : 0; }

namespace {

// Serves both directions of the preference. kFill copies the setting into the control; any other
// direction stores the control's value through setCursorWidth(), so that the clamp and the repaint
// of the live views also apply to preference changes.
void cursorWidthPreference(UValue* value, int32_t direction)
{
    if (direction == GPreferenceValue::kFill)
        value->setValue(gCursorWidth);
    else
        PTimeView::setCursorWidth(value->getValue());
}

} // namespace

// The start-up hook "PTimeView": the time views' preferences.
bool startTimeViews()
{
    // Running without a preference manager is not a failure: the hook reports success and the
    // globals keep their defaults.
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    const char* editing[] = {tr("Editing"), nullptr};
    const char* transport[] = {tr("Transport"), nullptr};
    auto* autoSelect = new GPrefBoolValue(tr("Auto Select Events under Cursor"), &gAutoSelect);
    autoSelect->setKey(kPreferenceSection, "Auto Select Events under Cursor");
    autoSelect->setDescription("Edit");
    manager->addPreference(autoSelect, editing, nullptr);
    // The width uses a callback instead of the address of its variable, because a change has to
    // repaint the views. The value object carries the same limits as the clamp in
    // setCursorWidth().
    auto* width = new GPreferenceValue(2, tr("Cursor Width"), &cursorWidthPreference, 0,
                                       new UIntValue(PTimeView::kMinCursorWidth, PTimeView::kMaxCursorWidth));
    width->setKey(kPreferenceSection, "Cursor Width");
    manager->addPreference(width, transport, nullptr);
    auto* locate = new GPrefBoolValue(tr("Locate When Clicked in Empty Space"), &gLocateInEmptySpace);
    locate->setKey(kPreferenceSection, "Locate When Clicked in Empty Space");
    locate->setDescription("Edit");
    manager->addPreference(locate, transport, nullptr);
    return true;
}

void registerTimeViewHooks()
{
    // The static makes the registration happen once, on the first call; further calls do nothing.
    static FInitializer start(&startTimeViews, "PTimeView", nullptr, FHookScope::kProgram);
}
void PTimeView::setShowGrid(bool on) { gShowGrid = on; }
bool PTimeView::colorizesEventBackground() { return PTimeEditController::isColorizeEventBackground(); }
bool PTimeView::isShowGrid() { return gShowGrid; }

PTimeView::PTimeView() { init(); }

PTimeView::PTimeView(const URect& frame, const char* name) : GViewer(frame, name) { init(); }

// Shared by both constructors. Idle calls are needed because onIdle() is where a pending refresh
// is carried out, and joining liveViews() lets a new cursor width reach this view. The destructor
// must undo the latter.
void PTimeView::init()
{
    background_ = defaultBackground();
    setViewerFlags(getViewerFlags() | kSelectionShown);
    enableIdle(true);
    liveViews().push_back(this);
}

// Leaves the live list first, so a later width change cannot reach a destroyed view. Passing null
// to the two setters drops the references they hold. Inside a destructor these virtual calls run
// the versions of this class, so a subclass that overrides them must do its own cleanup in its own
// destructor.
PTimeView::~PTimeView()
{
    std::erase(liveViews(), this);
    setObserved(nullptr);
    setTimeScale(nullptr);
}

void PTimeView::setViewerFlag(uint32_t flag, bool on)
{
    setViewerFlags(on ? (getViewerFlags() | flag) : (getViewerFlags() & ~flag));
}

// Holds one reference to the model and registers as its dependent, so that its changes arrive in
// update(sender, hint). The early return for the same model matters: without it the release below
// could destroy the object that is about to be retained. Null simply detaches.
bool PTimeView::setObserved(CmObject* model)
{
    if (model == observed_)
        return true;
    if (observed_) {
        observed_->removeDependent(this);
        observed_->release();
    }
    observed_ = model;
    if (observed_) {
        observed_->retain();
        observed_->addDependent(this);
    }
    return true;
}

// Takes the reference to the new scale before giving up the old one, so a new scale kept alive
// only through the old one survives the switch. Nothing is repainted or resized here; a caller
// that needs this does it itself, for instance with sizeToTimeRange().
bool PTimeView::setTimeScale(PTimeScale* scale)
{
    if (scale == scale_)
        return true;
    if (scale)
        scale->retain();
    if (scale_)
        scale_->release();
    scale_ = scale;
    return true;
}

// Makes the view as wide as the scale's whole range and keeps its left edge: with left at 100, the
// start at pixel 0 and the end at pixel 5000, right becomes 5100. A false result means either that
// there is no scale or that the frame already fits.
bool PTimeView::sizeToTimeRange()
{
    if (!scale_)
        return false;
    TTime start, end;
    scale_->getStart(start);
    scale_->getEnd(end);
    int32_t x0 = 0, x1 = 0;
    scale_->timeToPixel(start, x0);
    scale_->timeToPixel(end, x1);
    URect frame = getFrame();
    // Computed in 64 bits and clamped, since the difference of two extreme pixel positions plus
    // the left edge can exceed 32 bits.
    frame.right = int32_t(std::clamp<int64_t>(int64_t(frame.left) + (int64_t(x1) - x0), INT32_MIN, INT32_MAX));
    if (frame == getFrame())
        return false;
    // A child is resized through its parent; only a view without a parent sets its frame directly.
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, false);
    else
        setFrame(frame, false);
    return true;
}

bool PTimeView::drawGrid(UDrawDevice& port, const URect& area)
{
    if (gShowGrid && scale_)
        scale_->drawGrid(port, area, minGridLevel_);
    return true;
}

bool PTimeView::drawContent(UDrawDevice&, const URect&) { return true; }

// Changes only the flag and requests no repaint here, so a cursor already inverted on the screen
// is not removed by this call.
void PTimeView::setCursorVisible(bool visible) { setViewerFlag(kCursorVisible, visible); }

// Splits the width around x, and an odd width puts its extra column on the right. At x = 100,
// width 2 covers 99 up to 101, width 3 covers 99 up to 102 and width 1 covers 100 up to 101, the
// right edge not included. The height is that of the whole view; callers clip it.
URect PTimeView::cursorStrip(int32_t x) const
{
    // A time far outside the scale gives a column at the limit of the range: the strip stops
    // there rather than wrapping round.
    const int64_t w = gCursorWidth;
    const auto limited = [](int64_t column) {
        return int32_t(std::clamp<int64_t>(column, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    return URect(limited(x - w / 2), 0, limited(x + (w + 1) / 2), getHeight());
}

// Inverts the strip, so a second call with the same x, width and clip restores the pixels.
// setCursorPosition() depends on this to erase the old cursor without repainting the content.
void PTimeView::drawCursor(const URect& clip, int32_t x)
{
    if (!hasViewerFlag(kCursorVisible))
        return;
    URect strip = cursorStrip(x);
    strip.intersect(clip);
    if (strip.isEmpty())
        return;
    UDrawPort port(this);
    port.invertRect(strip);
}

// Fills instead of inverting, so drawing it twice does not remove it. The line disappears only
// when the content beneath is repainted.
void PTimeView::drawMouseLine(const URect& clip, int32_t x)
{
    if (!hasViewerFlag(kMouseLineVisible))
        return;
    URect strip = cursorStrip(x);
    strip.intersect(clip);
    if (strip.isEmpty())
        return;
    UDrawPort port(this);
    port.setBrush(UBrush(18));
    port.fillRect(strip);
}

// Moves the cursor by two inversions, one at the new place and one at the old. Their order does
// not matter, and with x unchanged they cancel out. If the cursor is hidden, the view is off
// screen or redraw is false, only the position is stored for the next draw(), and no
// auto-selection takes place.
void PTimeView::setCursorPosition(int32_t x, bool redraw)
{
    URect visible;
    if (redraw && hasViewerFlag(kCursorVisible) && isInWindow() && getVisibleRect(visible)) {
        drawCursor(visible, x);
        drawCursor(visible, cursorX_);
        // Stored before auto-selecting, because a selection change can repaint through update(),
        // and draw() inverts the cursor at cursorX_. With the old value still there, the cursor
        // would come back at its former place.
        cursorX_ = x;
        autoSelectAt(x, false);
        return;
    }
    cursorX_ = x;
}

void PTimeView::setMouseLineVisible(bool visible)
{
    if (visible == hasViewerFlag(kMouseLineVisible))
        return;
    // Set before the strip is repainted, since draw() reads the flag to decide whether to paint
    // the line.
    setViewerFlag(kMouseLineVisible, visible);
    // Five pixels either side are enough for the widest line: at width 4, cursorStrip() reaches
    // two pixels from x.
    URect strip(mouseLineX_ - 5, 0, mouseLineX_ + 5, getHeight()), shown;
    if (getVisibleRect(shown)) {
        strip.intersect(shown);
        if (!strip.isEmpty())
            update(strip);
    }
}

void PTimeView::setMouseLinePosition(int32_t x, bool redraw)
{
    URect shown;
    if (redraw && hasViewerFlag(kMouseLineVisible) && getVisibleRect(shown)) {
        const int32_t old = mouseLineX_;
        // Must be set before the loop: each update() may draw the view at once, and the line is
        // painted at mouseLineX_. Repainting around the old place then removes the line and around
        // the new place shows it. A move from 40 to 60 repaints 35 to 45 and 55 to 65, not the
        // columns between.
        mouseLineX_ = x;
        for (int32_t at : {old, x}) {
            URect strip(at - 5, 0, at + 5, getHeight());
            strip.intersect(shown);
            if (!strip.isEmpty())
                update(strip);
        }
        return;
    }
    mouseLineX_ = x;
}

// Selects the first object found under column x. Unless forced, it needs the viewer's flag, the
// user's preference and a selection of kind 1. Forcing skips these conditions and the mouse test,
// but a selection must still exist.
void PTimeView::autoSelectAt(int32_t x, bool force)
{
    GSelection* selection = getSelection();
    if (!force) {
        if (!hasViewerFlag(kAutoSelect) || !gAutoSelect || !selection || selection->getKind() != 1)
            return;
        // While a mouse button is down the selection is left alone, so it does not change in the
        // middle of a drag. The exception is a time edit controller in its kOpening state, or no
        // such controller at all.
        if (getMouseButtons() != 0) {
            PTimeEditController* controller = getTimeEditController();
            if (controller && !(controller->getState() & PTimeEditController::kOpening))
                return;
        }
    }
    if (!selection)
        return;
    CmLinkedList found;
    // The search area is one column wide and as high as the view, so vertical position plays no
    // part.
    collectObjectsInRect(URect(x, 0, x + 1, getHeight()), found);
    CmObject* first = found.getCount() > 0 ? found.at(0) : nullptr;
    // With nothing under the cursor the old selection stays. If the object is already selected, a
    // larger selection containing it is kept as it is and not reduced to that one object.
    if (!first || selection->contains(first))
        return;
    const bool deferred = isUpdateDeferred();
    // Holds back notifications while the selection is emptied and refilled, so that dependents do
    // not react to the empty state in between. No path may return between here and the call that
    // turns them on again.
    selection->setNotifying(false);
    if (!deferred)
        hideSelection(selection);
    selection->removeAll();
    selection->add(first);
    if (!deferred)
        showSelection(selection);
    selection->setNotifying(true);
}

// Without a scale the result is false and x keeps its value; pixelToTime() treats its time the
// same way. snapPoint() counts on that.
bool PTimeView::timeToPixel(const TTime& time, int32_t& x) const
{
    if (!scale_)
        return false;
    return scale_->timeToPixel(time, x);
}

bool PTimeView::pixelToTime(int32_t x, TTime& time) const
{
    if (!scale_)
        return false;
    return scale_->pixelToTime(x, time);
}

// Null when the view has no unit, the unit has no controller, or the controller is of another
// class. The class test must come before the static_cast, and callers must expect null.
PTimeEditController* PTimeView::getTimeEditController() const
{
    GEditUnitController* unit = getController();
    GEditController* controller = unit ? unit->getController() : nullptr;
    return controller && controller->isA("PTimeEditController") ? static_cast<PTimeEditController*>(controller)
                                                                  : nullptr;
}

CmObject* PTimeView::getSnapper() const
{
    PTimeEditController* controller = getTimeEditController();
    return controller ? controller->getSnapper() : nullptr;
}

bool PTimeView::isSnapOn() const
{
    PTimeEditController* controller = getTimeEditController();
    return controller && controller->isSnapOn();
}

// The domain of the time passed in is an input: the snap length is converted into it and only the
// value is replaced. Without a scale or with a length of 0, the time is untouched and the result
// is false.
bool PTimeView::getSnapUnit(TTime& time) const
{
    if (!scale_)
        return false;
    const double length = scale_->getSnapUnitLength();
    if (length == 0)
        return false;
    time.setValue(TTime(scale_->getDisplayDomain(), length).convertInto(time.getDomain()));
    return true;
}

bool PTimeView::getGridStep(TTime& time) const
{
    // Written as a negated comparison so that a NaN step is refused together with zero and
    // negative ones.
    if (!scale_ || !(scale_->getGridStep() > 0.0))
        return false;
    // A length, not an instant: its value is converted from the start of the time line.
    time.setValue(TTime(scale_->getDisplayDomain(), scale_->getGridStep()).convertInto(time.getDomain()));
    return true;
}

// Directions 1 and 2 are passed on to the scale and every other value becomes 0. The vertical
// position and the context object are ignored here but are available to overrides. False means
// that the time was not changed.
bool PTimeView::snapTime(TTime& time, int32_t, CmObject*, int32_t direction)
{
    if (!isSnapOn() || !scale_)
        return false;
    scale_->snapTime(time, direction == 1 || direction == 2 ? direction : 0, true);
    return true;
}

bool PTimeView::snapY(int32_t&, CmObject*)
{
    // The row mapping belongs to the observed model of the subclasses that set one.
    return true;
}

// Snaps x by turning it into a time, snapping that and turning it back, and y through snapY().
// With snapping off the x still makes the round trip through the scale; with no scale at all it
// keeps its value. Both steps are virtual, so a subclass can change either one alone.
bool PTimeView::snapPoint(UPoint& point, CmObject* source)
{
    TTime t;
    pixelToTime(point.x, t);
    snapTime(t, point.y, source, 0);
    timeToPixel(t, point.x);
    snapY(point.y, source);
    return true;
}

// The kind is compared before the cast, so the result is null for an object selection as well as
// for no selection.
PRangeSelection* PTimeView::rangeSelection()
{
    GSelection* selection = getSelection();
    return selection && selection->getKind() == PRangeSelection::kKind ? static_cast<PRangeSelection*>(selection)
                                                                        : nullptr;
}

UScale* PTimeView::getRowScale() const
{
    return observed_ && observed_->isA("UScale") ? static_cast<UScale*>(observed_) : nullptr;
}

// The tool's selection kinds are a bit mask, tested here for the range bit. Without a tool, or
// with one that does not ask for ranges, the viewer's own selection is made. The range gets its
// rows from getRowScale(), which may be null.
GSelection* PTimeView::createSelection()
{
    GTool* tool = getTool();
    if (!tool || !(tool->getSelectionKinds() & PRangeSelection::kKind))
        return GViewer::createSelection();
    auto* range = new PRangeSelection(this, getRowScale());
    range->setCollectObjects(true);
    return range;
}

const UBrush& PTimeView::getRangeSelectionBrush() const
{
    static const UBrush brush(12);
    return brush;
}

// The area is filled with the background before the range is looked up, so it is cleared even when
// the result is false.
bool PTimeView::drawRangeSelection(UDrawDevice& port, const URect& area)
{
    port.setBrush(background_);
    port.fillRect(area);
    PRangeSelection* range = rangeSelection();
    if (!range)
        return false;
    range->draw(port, area, UBrush(PRangeSelection::getRangeBackColor()), this);
    return true;
}

// Starts from the rectangle stored by setRangeSelectionRect(). A range without rows is stretched
// to the height of the view: top 0 in a view 200 high gives bottom 200. The rectangle is filled in
// even when the range is hidden; the result tells whether it is shown.
bool PTimeView::getRangeSelectionRect(URect& rect)
{
    PRangeSelection* range = rangeSelection();
    if (!range)
        return false;
    rect = rangeRect_;
    if (!range->getRowScale())
        rect.bottom = rect.top + getHeight();
    return range->isShown();
}

bool PTimeView::collectInRangeSelection(CmContainer& list)
{
    PRangeSelection* range = rangeSelection();
    if (!range || range->isEmptyRange())
        return false;
    URect rect;
    if (!range->getRect(this, rect))
        return false;
    // The vertical extent of a range made in another view says nothing about this view's rows, so
    // the whole height is searched for it.
    if (range->getView() != this) {
        rect.top = 0;
        rect.bottom = getHeight();
    }
    // Leaves out the last pixel row, so a range from 20 to 40 is searched from 20 to 39 and stops
    // short of the row below.
    rect.bottom -= 1;
    return collectObjectsInRect(rect, list);
}

// Answers for range selections only. An empty range still gets one column, so left = right = 50
// gives right = 51 and there is something to paint. Because other kinds get false,
// setSelectionShown() calls the GViewer version directly for kind 1.
bool PTimeView::getSelectionRect(GSelection* selection, URect& rect)
{
    if (!selection || selection->getKind() != PRangeSelection::kKind)
        return false;
    if (!static_cast<PRangeSelection*>(selection)->getRect(this, rect))
        return false;
    if (rect.right <= rect.left)
        rect.right = rect.left + 1;
    return true;
}

// The shown state lives in two places: a range keeps its own, while a selection of kind 1 uses
// this view's kSelectionShown flag. A null argument means the current selection. An empty range is
// skipped entirely and other kinds are ignored.
void PTimeView::setSelectionShown(GSelection* selection, bool shown)
{
    if (!selection)
        selection = getSelection();
    if (!selection)
        return;
    URect rect, visible;
    if (selection->getKind() == PRangeSelection::kKind) {
        auto* range = static_cast<PRangeSelection*>(selection);
        if (range->isEmptyRange())
            return;
        range->setShown(shown);
        // During draw() only the state is recorded. Without this test showSelection() would call
        // update(), which draws again, and so on without end. The object branch below has the same
        // guard.
        if (drawing_ || !range->getRect(this, rect))
            return;
    } else if (selection->getKind() == 1) {
        setViewerFlag(kSelectionShown, shown);
        if (drawing_ || !GViewer::getSelectionRect(selection, rect))
            return;
        // A negative inset enlarges the rectangle by one pixel on each side, so marks just outside
        // the objects' bounds are repainted too.
        rect.inset(-1);
    } else {
        return;
    }
    if (getVisibleRect(visible)) {
        rect.intersect(visible);
        if (!rect.isEmpty())
            update(rect);
    }
}

void PTimeView::hideSelection(GSelection* selection) { setSelectionShown(selection, false); }
void PTimeView::showSelection(GSelection* selection) { setSelectionShown(selection, true); }

void PTimeView::scrollToObject(CmObject* object, bool horizontally, bool vertically)
{
    URect rect, visible;
    if (!object || !getObjectRect(object, rect) || !getVisibleRect(visible))
        return;
    // Only the top left corner is tested. An object that starts in view is not scrolled even if
    // the rest of it extends beyond the edge.
    if (visible.pointInside(UPoint(rect.left, rect.top)))
        return;
    UView* scroll = getScrollView();
    if (!scroll || !scroll->isA("UScrollView"))
        return;
    auto* view = static_cast<UScrollView*>(scroll);
    // Each direction is scrolled only if it is wanted and the corner lies outside in that
    // direction. The target leaves a margin of 20 pixels: an object starting at 500 scrolls to
    // 480.
    if (horizontally && (rect.left < visible.left || rect.left >= visible.right)) {
        if (UValue* value = view->getHScrollValue())
            value->setValue(rect.left - 20);
        if (GEditUnitController* unit = getController()) {
            FMessage message("HorizontalScroll");
            offerMessage(unit->getController(), &message);
        }
    }
    if (vertically && (rect.top < visible.top || rect.top >= visible.bottom))
        if (UValue* value = view->getVScrollValue())
            value->setValue(rect.top - 20);
}

// Returns 1 when the range handles the name, or could in a query, 0 when it cannot, and -2 for a
// name that is no direction. answer() continues only on -2, so that value must stay distinct from
// the others.
int32_t PTimeView::navigate(const CmStr& name, bool query)
{
    PRangeSelection* range = rangeSelection();
    if (!range || range->isEmptyRange())
        return 0;
    const bool vertical = name.compare("Up") == 0 || name.compare("Down") == 0;
    // A query must change nothing, so it is answered before any action runs. Left and Right are
    // possible for any range that is not empty; Up and Down need rows to move through.
    if (query && (vertical || name.compare("Left") == 0 || name.compare("Right") == 0))
        return !vertical || range->getRowScale() ? 1 : 0;
    if (name.compare("Left") == 0 || name.compare("Right") == 0) {
        auto* nudge = new GAction("Nudge", name.text());
        nudge->perform();
        nudge->release();
        return 1;
    }
    const bool up = name.compare("Up") == 0;
    if (!up && name.compare("Down") != 0)
        return -2; // not a navigation of ranges: the viewer's
    if (!range->getRowScale())
        return 0;
    // Hidden before the move and shown after it, so that the repaint covers the old rows first and
    // the new ones afterwards.
    range->hide();
    range->shiftTracks(up ? -1 : 1);
    URect visible;
    if (getVisibleRect(visible)) {
        // Shrinks the visible area by 10 pixels, then moves only the edge facing the direction of
        // travel to the range. With 0 to 400 visible and a range top at -20, the area asked for is
        // -21 to 391, which needs a scroll upwards. With a top at 100 it is 99 to 391, already in
        // view. The horizontal edges stay inside the visible part.
        visible.inset(10);
        if (up)
            visible.top = range->getTopPixel(this);
        else
            visible.bottom = range->getBottomPixel(this);
        visible.inset(-1);
        scrollRectIntoView(visible);
    }
    range->show();
    return 1;
}

bool PTimeView::setRangeSelectionRect(const URect& rect)
{
    rangeRect_ = rect;
    return true;
}

// The layers must stay in this order. The cursor comes last because it inverts whatever lies under
// it, and anything painted over it later would spoil the next inversion that is meant to erase it.
void PTimeView::draw(const URect& area)
{
    {
        // The inner block ends this port before the later steps; drawMouseLine() and drawCursor()
        // open ports of their own.
        UDrawPort port(this);
        port.setBrush(background_);
        port.fillRect(area);
        drawGrid(port, area);
        drawContent(port, area);
    }
    GViewer::draw(area);
    // Tells setSelectionShown() that painting is under way, so the call below marks the selection
    // as shown without starting another update().
    drawing_ = true;
    if (GSelection* selection = getSelection())
        showSelection(selection);
    drawing_ = false;
    drawMouseLine(area, mouseLineX_);
    // Clipped to the repainted area on purpose: cursor pixels outside it are still inverted from
    // before, and inverting them again would erase them.
    drawCursor(area, cursorX_);
}

// Paints immediately unless updates are deferred, in which case the area is only invalidated.
// False also covers a hidden view and an area that lies wholly outside the visible part, so it
// need not mean an error.
bool PTimeView::update(const URect& area)
{
    if (!isShown())
        return false;
    if (isUpdateDeferred())
        return invalidate(area);
    URect visible;
    if (!getVisibleRect(visible))
        return false;
    URect clipped = area;
    clipped.intersect(visible);
    if (clipped.isEmpty())
        return false;
    // Drawn whole into an offscreen and shown at once, so that no half-drawn grid shows.
    UDrawPort port(this, new UOffscreen(this, clipped), &clipped, 0);
    draw(clipped);
    return true;
}

// A change of the observed model redraws the whole view and goes no further. Hint 2 from the model
// and notices from other senders are left to GViewer.
void PTimeView::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == observed_ && hint != 2) {
        redraw();
        return;
    }
    GViewer::update(sender, hint);
}

// Zero means not handled; 1 and -1 both count as handled in handleMessage(), with -1 used where
// the message was understood but its object or model was missing.
int32_t PTimeView::answer(FMessage* message)
{
    if (message->is("Navigation Scroll")) {
        CmObject* object = message->getObject("Object");
        if (!object)
            return -1;
        scrollToObject(object, true, true);
        return 1;
    }
    if (message->is("Wheel")) {
        // Looks upwards for the nearest scroll view; without one the message goes to GViewer.
        for (UView* view = getParent(); view; view = view->getParent()) {
            if (!view->isA("UScrollView"))
                continue;
            auto* scroll = static_cast<UScrollView*>(view);
            const int32_t distance = message->getInt("Distance");
            URect local;
            scroll->getLocalRect(local);
            UController* application = UController::getController();
            const bool shift = application && (application->getLastModifiers() & 1) != 0;
            if (message->getInt("Axis") == 1) {
                // One unit of distance scrolls a fifth of the visible size. For a width of 500 and
                // a distance of 2 the value drops by 200. The division is done first and in
                // integers, so a width of 504 gives the same step.
                if (UValue* value = scroll->getHScrollValue())
                    value->changeValue(value->getValue() - (local.getWidth() / 5) * distance);
            } else if (shift) {
                if (UValue* value = scroll->getHScrollValue())
                    value->changeValue(value->getValue() + (local.getWidth() / 5) * distance);
            } else if (UValue* value = scroll->getVScrollValue()) {
                value->changeValue(value->getValue() - (local.getHeight() / 5) * distance);
            }
            // The wheel counts as used even if the scroll view has no value for that direction, so
            // it does not travel on to another handler.
            return 1;
        }
        return GViewer::handleMessage(message) ? 1 : 0;
    }
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        CmObject* object = message->getObject("Action");
        if (!object || !object->isA("GAction"))
            return 0;
        auto* action = static_cast<GAction*>(object);
        const bool query = message->isID(kActionQuery);
        if (action->is("Zoom", "Zoom In Vertical") || action->is("Zoom", "Zoom Out Vertical")) {
            if (!observed_)
                return -1;
            // A query is answered as soon as something is observed, before looking for a value to
            // zoom, so a 1 here does not promise a visible change.
            if (query)
                return 1;
            // A view observing a scale (the sample editor's levels) zooms through its value.
            UValue* value = observed_->isA("UValue") ? static_cast<UValue*>(observed_) : nullptr;
            if (auto* scale = dynamic_cast<UScale*>(observed_); scale && !value)
                value = scale->getZoomValue();
            if (value) {
                // Works on the normalised range, so a step is 5 percent of the full zoom whatever
                // its units. The clamp holds the ends: 0.98 plus 0.05 becomes 1.0.
                const float step = action->is("Zoom", "Zoom In Vertical") ? 0.05f : -0.05f;
                value->setNormalized(std::clamp(value->getNormalized() + step, 0.0f, 1.0f));
                if (CmObject* owner = value->getOwner())
                    owner->update(value, 1);
            }
            return 1;
        }
        // Runs for queries and performs alike. Only -2 falls through to the viewer's handling
        // below.
        if (action->getCategory().compare("Navigate") == 0) {
            if (const int32_t answer = navigate(action->getName(), query); answer != -2)
                return answer;
        }
    }
    return GViewer::handleMessage(message) ? 1 : 0;
}

// Stores the code from answer() on the message, so that the sender can tell 1 from -1, while the
// bool reports only whether the message was taken. A null message is refused before answer() uses
// it.
bool PTimeView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    const int32_t result = answer(message);
    setMessageAnswer(message, result);
    return result != 0;
}

// Moves the insert position to the click, provided the controller allows it and the view has not
// set kNoInsertClick. GViewer receives the click in every case.
bool PTimeView::onMouseUp(const UPoint& where)
{
    PTimeEditController* controller = getTimeEditController();
    if (controller && controller->isInsertPositionEnabled() && !hasViewerFlag(kNoInsertClick) && scale_) {
        TTime t(scale_->getDisplayDomain(), 0.0);
        pixelToTime(where.x, t);
        if (isSnapOn())
            snapTime(t, 0, nullptr, 0);
        // Limited to zero after snapping, so that the final time cannot lie before the start,
        // wherever the click or the snap put it.
        if (t.getValue() < 0)
            t.setValue(0);
        // A click on the current position moves nothing, which avoids needless work in the
        // controller.
        if (!t.isEqual(controller->getInsertPosition()))
            controller->moveInsertPosition(t);
    }
    return GViewer::onMouseUp(where);
}

// Setting kRefreshPending several times between two idle calls leads to a single
// onDeferredRefresh(). The flag is cleared after that call, so setting it again from inside does
// not bring another refresh.
bool PTimeView::onIdle()
{
    if (hasViewerFlag(kRefreshPending)) {
        onDeferredRefresh();
        setViewerFlag(kRefreshPending, false);
    }
    return GViewer::onIdle();
}

// The base must store the unit first, because getTimeEditController() reads it back. The view then
// adopts the controller's scale and gives its scroll value to the nearest enclosing scroll view.
// The view must already be inside that scroll view at this point, or the link is not made. With
// another kind of controller the present scale is kept.
void PTimeView::setController(GEditUnitController* unit)
{
    GViewer::setController(unit);
    if (PTimeEditController* controller = getTimeEditController()) {
        setTimeScale(controller->getTimeScale());
        for (UView* view = getParent(); view; view = view->getParent())
            if (view->isA("UScrollView")) {
                static_cast<UScrollView*>(view)->setHScrollValue(controller->getScrollValue());
                break;
            }
    }
}

void registerTimeViewClasses()
{
    registerClass<PTimeView>(GViewer::classRecord(), &createDefaultInstance<PTimeView>);
}

} // namespace lumetra
