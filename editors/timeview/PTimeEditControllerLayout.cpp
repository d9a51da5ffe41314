// The view side of the time edit controller: the window content built from the edit units
// (info line, overview, ruler container, lanes or the one unit's content, corner views,
// bottom bar), the scroll frames of the lanes, and the lane actions: stacking, separating,
// spreading height changes, cutting, moving, inserting and replacing lanes.

#include <algorithm>

#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PLaneControlView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "editors/timeview/PTimeScaleView.h"
#include "editors/timeview/PTimeView.h"
#include "editors/timeview/PZoomMemory.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GViewer.h"
#include "model/MModelServices.h"
#include "transport/TGTransport.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The size modes below combine the four bits 0x100, 0x200, 0x400 and 0x800, and kFillParent sets
// them all. Lanes, strips and corner controls differ only in which of these bits they carry.
constexpr int16_t kFollowWidth = 0x500;   // left and right edges follow the parent
constexpr int16_t kFollowTopWidth = 0x700;
constexpr int16_t kFillParent = 0xF00;
constexpr int16_t kBottomBarMode = 0xD00;
constexpr int16_t kRightColumn = 0xE00;
constexpr int16_t kBottomRight = 0xC00;
constexpr int16_t kRightEdge = 0x400;
constexpr int32_t kScrollFlags = 0x50;
constexpr int32_t kScrollStyle = 16;
constexpr int32_t kRulerStyle = 4;
constexpr int32_t kRulerBrush = 9;
constexpr int32_t kScrollBarKind = 4;
constexpr int32_t kVerticalBarStyle = 1;
constexpr uint32_t kZoomSliderStyle = 0x110;
constexpr uint32_t kVerticalZoomStyle = 0x101;
constexpr int32_t kSeparatorShare = 2;

// Kept between calls and shared by the editors, so the leftover pixels of repeated small height
// changes go to a different lane on each call of spreadHeightChange.
int32_t gSpreadIndex = 0;

// The result serves as the height of the bottom bar and as the width of the menu and slider
// columns. Without a scheme it is 16.
int32_t scrollBarWidth()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getMetric(SchemeMetric::kScrollBarWidth) : 16;
}

// Gives null for a null unit and for a unit of another kind, so callers use it both as the cast
// and as the filter for units that can have a lane.
PEditUnitController* asEditUnit(GEditUnitController* unit)
{
    return unit && unit->isA("PEditUnitController") ? static_cast<PEditUnitController*>(unit) : nullptr;
}

// The unit's focus view takes the focus of the window it is in.
void focusUnit(GEditUnitController* unit)
{
    // Nothing happens when the unit is null, has no focus view, or its focus view is not in a
    // window yet.
    GViewer* focus = unit ? unit->getFocusView() : nullptr;
    if (UWindow* window = focus ? focus->getWindow() : nullptr)
        window->setFocusView(focus);
}

bool isSeparator(const UView* view) { return view->isA("USeparatorView"); }

void setTop(UView* view, int32_t top, int32_t height)
{
    const URect f = view->getFrame();
    view->setFrame(URect(f.left, top, f.right, top + height), true);
}

void shiftBy(UView* view, int32_t dy)
{
    URect f = view->getFrame();
    f.offset(0, dy);
    view->setFrame(f, true);
}


} // namespace

int32_t PTimeEditController::getSpreadIndex() { return gSpreadIndex; }
void PTimeEditController::resetSpreadIndexForTesting() { gSpreadIndex = 0; }

// The widest inset on each side wins, so that the lanes share one time origin under the ruler:
// left insets of 100 and 140 give 140. The ruler's own unit is left out because it has no lane.
// One unit without the bars and beats option turns barsBeats off for the whole window; an empty
// list gives 0, 0 and true.
void PTimeEditController::computeInsets(const std::vector<GEditUnitController*>& units, int32_t& left, int32_t& right,
                                        bool& barsBeats) const
{
    left = right = 0;
    barsBeats = true;
    for (GEditUnitController* unit : units)
        if (PEditUnitController* edit = asEditUnit(unit); edit && unit != rulerUnit_) {
            left = std::max(left, edit->getLeftInset());
            right = std::max(right, edit->getRightInset());
            barsBeats = barsBeats && edit->hasOption(PEditUnitController::kAllowsBarsBeatsRuler);
        }
}

UView* PTimeEditController::createView(const URect& rect)
{
    FDefaults* settings = getSettings();
    CmStr title;
    getTitle(title);
    auto* root = new UBaseView(URect(0, 0, rect.getWidth(), rect.getHeight()), kRootOwnerWord, title.text());
    root->setController(this);
    setRootView(root);
    const int32_t W = rect.getWidth(), H = rect.getHeight(), m = scrollBarWidth();

    std::vector<GEditUnitController*> units;
    // The list is taken before the ruler's unit is added further down. The single unit test and
    // the lane loop work on this copy, so the extra unit neither turns a one-unit window into a
    // lane window nor gets a lane.
    for (int32_t u = 0; u < countUnits(); ++u)
        units.push_back(getUnit(u));
    setStateBits(kSingleUnit, units.size() == 1);
    bool barsBeats = true;
    computeInsets(units, leftInset_, rightInset_, barsBeats);
    const int32_t L = leftInset_, R = rightInset_;
    updateCursorPixels();

    // The running top edge: each strip that is placed moves it down. With a tool bar ending at 30,
    // the info line takes 30 to 58, the overview 58 to 96, the ruler 96 to 116, and the content
    // starts at 116.
    int32_t y = 0;
    // The tool bar lies across the top; the info line and the lanes start below it.
    if (UView* toolBar = createToolBar(URect(0, 0, W, H))) {
        installToolBar(toolBar, root);
        y = toolBar->getFrame().bottom;
    }
    if (!(getState() & kNoInfoLine))
        if (UView* info = createInfoView(URect(0, y, W, y + kInfoLineHeight))) {
            info->setSizeMode(kFollowWidth);
            // The editor keeps its own reference to the strip. When the strip is switched off, the
            // release below gives up only the creation reference, and the view stays available for
            // being shown later. Without a settings table the strip is shown.
            setInfoView(info);
            if (!settings || settings->getInt("Show Info") != 0) {
                root->addChild(info); // takes over the creation reference
                y = info->getFrame().bottom;
            } else {
                info->release();
            }
        }

    GEditUnitController* only = units.size() == 1 ? units.front() : nullptr;
    PEditUnitController* onlyEdit = asEditUnit(only);
    // The unit's view takes all the space below the strips placed so far. Both uses return
    // straight from createView, so such a window gets no ruler, corner views or bottom bar here,
    // and the transport position is not fetched either.
    auto fillWithOwnView = [&](GEditUnitController* unit) {
        if (UView* view = unit->createView(URect(0, y, W, H))) {
            view->setSizeMode(kFillParent);
            root->addChild(view);
            // The unit may have set its frame while it made the view; that choice is kept.
            if (!unit->getFrame())
                unit->setFrame(view);
        }
        focusUnit(unit);
        return root;
    };
    if (only && !onlyEdit)
        return fillWithOwnView(only);
    if (onlyEdit) {
        bool alwaysShown = false;
        if (UView* overview = onlyEdit->createOverview(URect(0, y, W, y + kOverviewHeight), alwaysShown, W)) {
            overview->setSizeMode(kFollowTopWidth);
            setOverviewView(overview);
            // The unit can force the strip through alwaysShown, which then overrides the user's
            // setting.
            if (alwaysShown || !settings || settings->getInt("Show Overview") != 0) {
                root->addChild(overview);
                y = overview->getFrame().bottom;
            } else {
                overview->release();
            }
        }
        // A unit without the standard layout still gets the info line and the overview above it,
        // but draws its own ruler area and scroll bars, if it has them, inside its own view.
        if (!onlyEdit->hasOption(PEditUnitController::kStandardLayout))
            return fillWithOwnView(onlyEdit);
    }

    // The ruler spans only the part between the insets, so that its pixels line up with the time
    // area of the lanes below.
    if (UView* rulerBox = createTimeScaleView(URect(L, y, W - R, y + kRulerHeight))) {
        root->addChild(rulerBox);
        // The ruler needs a unit to be among the editor's sub-controllers. This unit is given no
        // frame here, and since countLanes counts units by their frames, it does not count as a
        // lane. After the release the editor's unit list holds it, and rulerUnit_ is a plain
        // pointer for computeInsets to skip it.
        auto* owner = new PEditUnitController();
        addUnit(owner);
        owner->release();
        rulerUnit_ = owner;
        if (ruler_)
            owner->addSubController(ruler_);
    }
    if (onlyEdit) {
        if (UView* content = onlyEdit->createLaneContent(URect(0, y + kRulerHeight, W, H - m), L, W - R)) {
            content->setSizeMode(kFillParent);
            root->addChild(content);
            if (!onlyEdit->getFrame())
                onlyEdit->setFrame(content);
        }
        auto corner = [&](UView* view) {
            if (view)
                root->addChild(view);
        };
        // The ruler and the bottom bar leave the inset columns open, so the unit may fill the
        // corners beside them. A side with no inset has no corner to fill, and a null view leaves
        // its corner empty.
        if (L > 0) {
            corner(onlyEdit->createTopLeftView(URect(0, y, L, y + kRulerHeight)));
            corner(onlyEdit->createBottomLeftView(URect(0, H - m, L, H)));
        }
        if (R > 0) {
            corner(onlyEdit->createTopRightView(URect(W - R, y, W, y + kRulerHeight)));
            corner(onlyEdit->createBottomRightView(URect(W - R, H - m, W, H)));
        }
    } else {
        // The lower limit keeps the container's bottom edge at 50 or below it in a very low
        // window: with H at 40 and a bar of 16, the bottom is 50 and not 24.
        auto* container = new UView(URect(0, y + kRulerHeight, W, std::max(H - m, kMinLaneContainerBottom)), "Lanes");
        int32_t top = 0;
        std::vector<UView*> lanes;
        for (GEditUnitController* unit : units)
            if (PEditUnitController* edit = asEditUnit(unit)) {
                // Lanes are first stacked at the extent their units ask for, each starting where
                // the one before ended. layoutLanes then stretches or shrinks them to the
                // container's height.
                UView* lane =
                    createLaneFrame(URect(0, top, W, top + edit->getExtent()), edit, L, W - R, nullptr);
                container->addChild(lane);
                lanes.push_back(lane);
                top = lane->getFrame().bottom;
            }
        layoutLanes(container, lanes, false);
        container->setSizeMode(kFillParent);
        root->addChild(container);
    }
    focusUnit(onlyEdit ? onlyEdit : getActiveUnit());
    createBottomBar(URect(L, y + kRulerHeight, W - R, H - m), root);
    // The linear mode switch is offered only when every edit unit allows it, and the window starts
    // in time linear mode in either case.
    scale_->setFlags(PTimeScale::kOffersLinearMode, barsBeats);
    scale_->setTimeLinear();
    return root;
}

// The box holds the scrolling ruler and, in its last columns, the menu. The ruler is sized to the
// time range at the end, once it has its scale and sits in its scroll view.
UView* PTimeEditController::createTimeScaleView(const URect& rect)
{
    const int32_t m = scrollBarWidth();
    auto* box = new UView(rect, "TimeScale");
    ruler_ = new PTimeScaleView(URect(0, 0, rect.getWidth(), kRulerViewHeight), kRulerStyle);
    ruler_->setTimeScale(scale_);
    if (UScheme* scheme = UScheme::getCurrentScheme())
        ruler_->setBackgroundBrush(scheme->getBrush(kRulerBrush));
    auto* scroll = new UScrollView(URect(0, 0, rect.getWidth() - (m + 1), kRulerHeight), kScrollFlags, ruler_,
                                   kScrollStyle);
    scroll->setSizeMode(kFollowWidth);
    // This also makes the editor's scroll value the horizontal value of the ruler's scroll view,
    // which ties the ruler to the bottom scroll bar and to the lanes.
    setScrollView(scroll);
    box->addChild(scroll);
    auto* menu = new PTimeScaleMenu(URect(rect.getWidth() - m, 0, rect.getWidth(), rect.getHeight()), ruler_);
    menu->setSizeMode(kRightEdge);
    box->addChild(menu);
    box->setSizeMode(kFollowWidth);
    ruler_->sizeToTimeRange();
    return box;
}

// Only the left, right and bottom of the rect count: the bar hangs below the rect's bottom edge.
// createView passes H - m as the bottom, so the bar fills the lowest m pixels of the window.
UView* PTimeEditController::createBottomBar(const URect& rect, UView* root)
{
    const int32_t m = scrollBarWidth();
    if (!isDetached()) {
        listenToTransport(true);
        // The device's displayed position is preferred; the transport's own position is used only
        // when there is no device hook.
        if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
            transportPosition_ = device->getDisplayedPositionTime();
        else
            transportPosition_ = TGTransport::instance().getPosition();
    } else {
        // A detached editor does not follow the song, so its transport cursor starts at zero
        // seconds and pixel 0.
        transportPosition_ = TTime(gSecondsDomain, 0.0);
        transportPixel_ = 0;
    }
    // The last m pixels on the right stay free, the same column that the ruler's menu takes at the
    // top.
    auto* bar = new UView(URect(rect.left, rect.bottom, rect.right - m, rect.bottom + m), "BottomBar");
    bar->setSizeMode(kBottomBarMode);
    const int32_t width = bar->getWidth();
    const bool presets = (getState() & kZoomPresets) != 0;
    // The scroll bar gets what the fixed controls leave. At a width of 600 with presets it ends at
    // 495, the presets take 495 to 520 and the slider 520 to 600; without presets it ends at 520.
    // In a bar too narrow for them the result is negative, and the max below makes the scroll bar
    // 0 wide.
    const int32_t scrollRight = width - kZoomSliderLength - (presets ? kZoomPresetsWidth : 0);
    // The bar moves the same scroll value that createScrollFrame gives to the lanes' scroll views,
    // so one drag scrolls the ruler and the lanes together.
    UView* scrollBar = PTimeEditController::createScrollBar(URect(0, 0, std::max(0, scrollRight), m), scroll_, false);
    scrollBar->setSizeMode(kFillParent);
    bar->addChild(scrollBar);
    if (presets) {
        auto* memory = new PZoomMemory(URect(scrollRight, 0, scrollRight + kZoomPresetsWidth, m), this);
        memory->setSizeMode(kRightColumn);
        bar->addChild(memory);
    }
    auto* slider = new USlider(URect(width - kZoomSliderLength, 0, width, m), kZoomSliderStyle, scale_->getZoomValue());
    slider->setSizeMode(kRightColumn);
    bar->addChild(slider);
    root->addChild(bar);
    bottomBar_ = bar;
    // Repeated here because the transport position was set above, after the first call in
    // createView.
    updateCursorPixels();
    return bar;
}

UView* PTimeEditController::createScrollBar(const URect& rect, UValue* value, bool vertical)
{
    // A scheme may have no control of this kind and answer null; the plain bar then takes over, so
    // callers can use the result without a check.
    if (UScheme* scheme = UScheme::getCurrentScheme())
        if (UView* bar = scheme->createControl(kScrollBarKind, rect, vertical ? kVerticalBarStyle : 0, value, nullptr))
            return bar;
    return new UScrollBar(rect, vertical ? UScrollBar::kVertical : UScrollBar::kHorizontal, value);
}

bool PTimeEditController::createScrollFrame(GEditUnitController* unit, UView* container, UView* content,
                                            const URect& rect, int32_t options, UValue* zoomValue)
{
    // Nothing has been taken over at this point, so after a false result the content still belongs
    // to the caller.
    if (!unit || !container || !content)
        return false;
    URect r = rect;
    r.intersect(container->getBounds());
    const int32_t m = scrollBarWidth();
    const bool vertical = options & kVerticalScrollBar, zoom = options & kVerticalZoomSlider;
    // Without a vertical bar there is no column to share, so the slider goes into the container
    // itself and the scroll view gives up m pixels of its width for it.
    if (zoom && !vertical) {
        auto* slider = new USlider(URect(r.right - m, r.bottom - kZoomSliderLength, r.right, r.bottom),
                                   kVerticalZoomStyle, zoomValue);
        slider->setSizeMode(kBottomRight);
        container->addChild(slider);
        r.right -= m;
    }
    auto* scroll = new UScrollView(r, kScrollFlags + (vertical ? UScrollView::kVerticalBar : 0), content, kScrollStyle);
    scroll->setSizeMode((options & kKeepHeight) ? kFollowWidth : kFillParent);
    // The scroll view may have no bar to shorten, and then no slider is made. A bar from 0 to 300
    // is cut to 0 to 220, and the slider takes 220 to 300.
    if (zoom && vertical)
        if (UView* bar = scroll->getVScrollBar()) {
            // The vertical bar leaves its lowest 80 pixels to the zoom slider.
            URect f = bar->getFrame();
            f.bottom -= kZoomSliderLength;
            bar->setFrame(f, false);
            auto* slider = new USlider(URect(f.left, f.bottom, f.right, f.bottom + kZoomSliderLength),
                                       kVerticalZoomStyle, zoomValue);
            slider->setSizeMode(kBottomRight);
            scroll->addChild(slider);
        }
    const URect client = scroll->getClientRect();
    const URect f = content->getFrame();
    // The content moves to the origin and grows to fill the visible area, but never shrinks:
    // content of 400 by 900 in a client area of 600 by 300 becomes 600 by 900.
    content->setFrame(URect(0, 0, std::max(f.getWidth(), client.getWidth()), std::max(f.getHeight(), client.getHeight())),
                      false);
    container->addChild(scroll);
    // The time scale and the shared scroll value come from the unit's controller. A unit that is
    // not yet in a time editor gets neither, which is why insertLanes and replaceLane add the unit
    // before they build its content.
    if (GEditController* controller = unit->getController(); controller && controller->isA("PTimeEditController")) {
        auto* editor = static_cast<PTimeEditController*>(controller);
        if (content->isA("PTimeView"))
            static_cast<PTimeView*>(content)->setTimeScale(editor->getTimeScale());
        scroll->setHScrollValue(editor->getScrollValue());
    }
    // The editor finds its time views among the sub-controllers of its units, so content left out
    // here would not be reached that way.
    if (content->isA("GViewer"))
        unit->addSubController(static_cast<GViewer*>(content));
    return true;
}

// Builds one lane: a header strip of fixed height with the content below it. Given content is
// reused and only moved into place, in which case leftInset and width are not read; otherwise the
// unit makes it. The unit's frame is the content and not the lane, and getLaneFrame and
// getLaneContainer count on that nesting.
UView* PTimeEditController::createLaneFrame(const URect& rect, PEditUnitController* unit, int32_t leftInset,
                                            int32_t width, UView* content)
{
    auto* lane = new UView(rect, "EditLane");
    lane->setSizeMode(kFollowWidth);
    const URect inside(0, PLaneControlView::kHeight, rect.getWidth(), rect.getHeight());
    if (content) {
        content->setFrame(inside, false);
    } else {
        content = unit->createLaneContent(inside, leftInset, width);
        if (content && !unit->getFrame())
            unit->setFrame(content);
    }
    if (content) {
        content->setSizeMode(kFillParent);
        lane->addChild(content);
    }
    if (UView* header = unit->createLaneHeader(URect(0, 0, rect.getWidth(), PLaneControlView::kHeight))) {
        header->setSizeMode(kFollowTopWidth);
        lane->addChild(header);
        // The unit keeps a pointer to this header, so whoever destroys the lane must reset it with
        // setLaneHeader(nullptr), as cutLane and replaceLane do.
        if (header->isA("PLaneControlView"))
            unit->setLaneHeader(static_cast<PLaneControlView*>(header));
    }
    return lane;
}

// Climbs from a unit's content over its lane to the container. Single unit mode has no such
// nesting, so the answer there is null, and callers that change modes must set kSingleUnit at the
// right moment.
UView* PTimeEditController::getLaneContainer() const
{
    if (getState() & kSingleUnit)
        return nullptr;
    auto grandparent = [](GEditUnitController* unit) -> UView* {
        UView* frame = unit ? unit->getFrame() : nullptr;
        return frame && frame->getParent() ? frame->getParent()->getParent() : nullptr;
    };
    if (UView* container = grandparent(getActiveUnit()))
        return container;
    // The active unit may have no frame, so the first unit with one stands in for it.
    for (int32_t u = 0; u < countUnits(); ++u)
        if (getUnit(u)->getFrame())
            return grandparent(getUnit(u));
    return nullptr;
}

// In single unit mode the content sits directly in the root view and is itself the lane; otherwise
// the lane is the content's parent.
UView* PTimeEditController::getLaneFrame(GEditUnitController* unit) const
{
    UView* frame = unit ? unit->getFrame() : nullptr;
    if (!frame)
        return nullptr;
    return (getState() & kSingleUnit) ? frame : frame->getParent();
}

int32_t PTimeEditController::countLanes() const
{
    int32_t n = 0;
    for (int32_t u = 0; u < countUnits(); ++u)
        n += getUnit(u)->getFrame() != nullptr;
    return n;
}

// The index is the number of lanes that start higher up, so it does not depend on the order of the
// child views. Separators are skipped, and -1 means that the unit is in no container.
int32_t PTimeEditController::laneIndexOf(GEditUnitController* unit) const
{
    UView* lane = getLaneFrame(unit);
    UView* container = lane ? lane->getParent() : nullptr;
    if (!container)
        return -1;
    int32_t index = 0;
    for (UView* child = container->getFirstChild(); child; child = container->getChildAfter(child))
        if (!isSeparator(child) && child->getFrame().top < lane->getFrame().top)
            ++index;
    return index;
}

// The point is in the container's coordinates. On a separator or outside the lanes the result is
// null and the index -1; otherwise the index is counted as in laneIndexOf.
UView* PTimeEditController::laneAt(const UPoint& point, int32_t& index) const
{
    index = -1;
    UView* container = getLaneContainer();
    if (!container)
        return nullptr;
    UView* found = nullptr;
    for (UView* child = container->getFirstChild(); child; child = container->getChildAfter(child))
        if (!isSeparator(child) && child->getFrame().pointInside(point)) {
            found = child;
            break;
        }
    if (!found)
        return nullptr;
    index = 0;
    for (UView* child = container->getFirstChild(); child; child = container->getChildAfter(child))
        if (!isSeparator(child) && child->getFrame().top < found->getFrame().top)
            ++index;
    return found;
}

// Appends the lanes, sorted from top to bottom, and takes the separators out of the container. A
// caller that keeps the lanes must therefore call addSeparators afterwards, even when it changed
// nothing.
void PTimeEditController::collectLanes(UView* container, std::vector<UView*>& lanes)
{
    if (!container)
        return;
    // A copy of the child list, since the loop removes children from the container.
    std::vector<UView*> children;
    container->getChildren(children);
    for (UView* child : children) {
        if (!isSeparator(child)) {
            lanes.push_back(child);
            continue;
        }
        auto* separator = static_cast<USeparatorView*>(child);
        // Both neighbours are read first, because the separator is released before their frames
        // are widened. A lane ending at 100 then ends at 102, and the one that started at 104
        // starts at 102, so the two meet.
        UView* above = separator->getFirstView(0);
        UView* below = separator->getSecondView(0);
        container->removeChild(separator);
        separator->release();
        // The separator's space goes back half to each side.
        if (above) {
            URect f = above->getFrame();
            f.bottom += kSeparatorShare;
            above->setFrame(f, true);
        }
        if (below) {
            URect f = below->getFrame();
            f.top -= kSeparatorShare;
            below->setFrame(f, true);
        }
    }
    std::stable_sort(lanes.begin(), lanes.end(),
                     [](const UView* a, const UView* b) { return a->getFrame().top < b->getFrame().top; });
}

// Expects the lanes from top to bottom, since each separator ties a lane to the one before it.
// Three lanes get two separators, a single lane none.
void PTimeEditController::addSeparators(UView* container, const std::vector<UView*>& lanes)
{
    for (size_t i = 1; i < lanes.size(); ++i)
        container->addChild(new USeparatorView(lanes[i - 1], lanes[i], USeparatorView::kHorizontal));
}

// Fits the stacked lanes to the container's height by sharing the difference equally. Separators
// should be out at this point, as the lanes are placed edge to edge. With resetHeights the lanes
// first go back to their units' extents, and a second pass does the fitting.
void PTimeEditController::layoutLanes(UView* container, std::vector<UView*>& lanes, bool resetHeights)
{
    if (!container)
        return;
    if (resetHeights) {
        for (int32_t u = 0; u < countUnits(); ++u)
            if (PEditUnitController* unit = asEditUnit(getUnit(u)))
                if (UView* lane = getLaneFrame(unit); lane && lane->getParent() == container)
                    setTop(lane, lane->getFrame().top, unit->getExtent());
        layoutLanes(container, lanes, false);
        return;
    }
    if (lanes.empty())
        return;
    const int32_t count = int32_t(lanes.size());
    int32_t sum = 0;
    for (UView* lane : lanes)
        sum += lane->getFrame().getHeight();
    const int32_t extra = container->getHeight() - sum;
    // Lanes of 100, 100 and 100 in a container of 500 leave 200: 66 for each and 2 over, which the
    // first lane takes, giving 168, 166 and 166. A missing height works the same way with negative
    // numbers, since the division rounds toward zero and the rest keeps the sign.
    const int32_t per = extra / count, rest = extra - per * count;
    int32_t top = lanes.front()->getFrame().top;
    for (int32_t i = 0; i < count; ++i) {
        UView* lane = lanes[size_t(i)];
        const int32_t height = lane->getFrame().getHeight() + per + (i == 0 ? rest : 0);
        setTop(lane, top, height);
        top += height;
    }
}

void PTimeEditController::spreadHeightChange(int32_t delta)
{
    UView* container = getLaneContainer();
    if (!container)
        return;
    std::vector<USeparatorView*> separators;
    for (UView* child = container->getFirstChild(); child; child = container->getChildAfter(child))
        if (isSeparator(child))
            separators.push_back(static_cast<USeparatorView*>(child));
    std::stable_sort(separators.begin(), separators.end(),
                     [](const UView* a, const UView* b) { return a->getFrame().top < b->getFrame().top; });
    // There is one more lane than there are separators; the last lane takes its share without a
    // separator of its own to move.
    const int32_t n = int32_t(separators.size()) + 1;
    const int32_t per = delta / n, rest = delta - per * n;
    int32_t s = 0;
    for (int32_t i = 0; i < int32_t(separators.size()); ++i) {
        // Each separator moves by the sum of the shares above it. With a delta of 5, three lanes
        // and gSpreadIndex at 1, per is 1 and rest is 2: the separators move by 1 and 4, and the
        // last lane is left with 1.
        const int32_t step = per + (i == gSpreadIndex ? rest : 0);
        separators[size_t(i)]->moveBy(s + step, true, false);
        s += step;
    }
    // The index runs over the lanes, from 0 to the number of separators. Another window with more
    // lanes may have left it too high for this one; the last lane then takes the rest, and the
    // index starts again at 0.
    if (++gSpreadIndex > int32_t(separators.size()))
        gSpreadIndex = 0;
}

void PTimeEditController::sendInsets(int32_t left, int32_t right)
{
    // The message lives on the stack, so its receivers must be done with it when offerMessage
    // returns.
    FMessage message("WorkArea Insets");
    message.setInt("InsetLeft", left);
    message.setInt("InsetRight", right);
    offerMessage(this, &message);
}

namespace {

// A snapper that a unit still in the window gave it (the list editor's) stays: only an
// audio part unit's snapper is made here.
bool isOwnedByUnit(CmObject* snapper, const std::vector<GEditUnitController*>& units)
{
    // A null snapper or one of another class counts as not owned. A unit that was just cut is no
    // longer in the list, so its snapper is not owned either.
    auto* owned = dynamic_cast<PTimeSnapper*>(snapper);
    return owned && std::find(units.begin(), units.end(), owned->getUnit()) != units.end();
}

} // namespace

// Run after a lane was cut. The first audio part unit gets a new snapper if a factory is set;
// failing that, the present one stays only while its unit is still in the window, and is cleared
// otherwise.
void PTimeEditController::refreshSnapperAndRuler()
{
    std::vector<GEditUnitController*> units;
    GEditUnitController* audioPart = nullptr;
    for (int32_t u = 0; u < countUnits(); ++u) {
        units.push_back(getUnit(u));
        if (!audioPart && getUnit(u)->isA("MAudioPartEditController"))
            audioPart = getUnit(u);
    }
    CmObject* snapper = audioPart && getSnapperFactory() ? getSnapperFactory()(audioPart) : nullptr;
    if (snapper || !isOwnedByUnit(getSnapper(), units))
        setSnapper(snapper);
    if (snapper)
        snapper->release();
    int32_t left = 0, right = 0;
    bool barsBeats = true;
    // Only barsBeats is used here. Cutting the one unit that did not allow bars and beats makes
    // the ruler offer the mode again.
    computeInsets(units, left, right, barsBeats);
    scale_->setFlags(PTimeScale::kOffersLinearMode, barsBeats);
}

void PTimeEditController::focusLanes() { focusUnit(getActiveUnit()); }

// Puts the last lane's content directly in the place of the container. If a needed view is
// missing, the window simply stays in lane mode.
void PTimeEditController::enterSingleUnitMode()
{
    UView* container = getLaneContainer();
    PEditUnitController* last = nullptr;
    for (int32_t u = 0; u < countUnits() && !last; ++u)
        if (getUnit(u)->getFrame())
            last = asEditUnit(getUnit(u));
    if (!container || !last || !container->getParent())
        return;
    UView* content = last->getFrame();
    UView* lane = content->getParent();
    UView* parent = container->getParent();
    // The content must leave the lane before the container is released, since that release takes
    // the lane and whatever is still inside it.
    lane->removeChild(content);
    content->setFrame(container->getFrame(), false);
    content->setSizeMode(kFillParent);
    parent->removeChild(container);
    container->release(); // with the lane frame and its header
    last->setLaneHeader(nullptr);
    parent->addChild(content);
    // Set last, because getLaneContainer answers null as soon as this bit is on.
    setStateBits(kSingleUnit, true);
}

bool PTimeEditController::cutLane(PEditUnitController* unit)
{
    if (!unit || !unit->getFrame())
        return false;
    if (countLanes() <= 1) {
        // Cutting the last lane closes the window instead. The close is posted and not carried out
        // here, so the unit and its views are still intact when this returns true.
        if (UWindow* window = getWindow())
            FMessenger::getMessenger()->post(window, new FMessage("closeWindow"));
        return true;
    }
    UView* container = getLaneContainer();
    UView* lane = getLaneFrame(unit);
    if (!container || !lane || lane->getParent() != container)
        return false;
    // Keeps the unit alive past removeUnit, which may drop the last other reference.
    unit->retain();
    std::vector<UView*> lanes;
    collectLanes(container, lanes);
    // Read after collectLanes, when the lane has its share of the separators back; the lanes below
    // must move up by this full height to close the gap.
    const int32_t height = lane->getFrame().getHeight(), top = lane->getFrame().top;
    std::erase(lanes, lane);
    container->removeChild(lane);
    unit->setLaneHeader(nullptr);
    lane->release();
    unit->setFrame(nullptr);
    removeUnit(unit);
    unit->release();
    for (UView* other : lanes)
        if (other->getFrame().top > top)
            shiftBy(other, -height);
    std::vector<GEditUnitController*> units;
    for (int32_t u = 0; u < countUnits(); ++u)
        units.push_back(getUnit(u));
    int32_t left = 0, right = 0;
    bool barsBeats = true;
    // The cut unit may have been the one with the widest inset, so the remaining lanes are told
    // the new values.
    computeInsets(units, left, right, barsBeats);
    sendInsets(left, right);
    layoutLanes(container, lanes, false);
    addSeparators(container, lanes);
    refreshSnapperAndRuler();
    if (lanes.size() == 1)
        enterSingleUnitMode();
    focusLanes();
    if (UWindow* window = getWindow())
        window->invalidateAll();
    return true;
}

// Shifts the lanes between the old and the new place by the height of the moved one, so the total
// height stays the same and no new layout is needed. Moving to the present index succeeds without
// a change; an index out of range gives false.
bool PTimeEditController::moveLane(PEditUnitController* unit, int32_t newIndex)
{
    UView* container = getLaneContainer();
    UView* lane = getLaneFrame(unit);
    if (!container || !lane || lane->getParent() != container)
        return false;
    std::vector<UView*> lanes;
    collectLanes(container, lanes);
    const int32_t count = int32_t(lanes.size());
    const auto found = std::find(lanes.begin(), lanes.end(), lane);
    const int32_t old = int32_t(found - lanes.begin());
    bool done = true;
    if (newIndex != old) {
        if (newIndex < 0 || newIndex >= count) {
            done = false;
        } else {
            const int32_t h = lane->getFrame().getHeight();
            int32_t passed = 0;
            // With heights 100, 50 and 80, moving lane 0 to index 2 shifts the other two up by
            // 100, to 0 and 50, and the moved lane down by 130, right below them.
            if (newIndex > old) {
                for (int32_t i = old + 1; i <= newIndex; ++i) {
                    passed += lanes[size_t(i)]->getFrame().getHeight();
                    shiftBy(lanes[size_t(i)], -h);
                }
                shiftBy(lane, passed);
            } else {
                for (int32_t i = newIndex; i < old; ++i) {
                    passed += lanes[size_t(i)]->getFrame().getHeight();
                    shiftBy(lanes[size_t(i)], h);
                }
                shiftBy(lane, -passed);
            }
            // The new index is the final position, so after the erase it is valid for moves in
            // both directions.
            lanes.erase(lanes.begin() + old);
            lanes.insert(lanes.begin() + newIndex, lane);
            // The children are taken out and added again so that their order in the container
            // matches the order on screen.
            for (UView* each : lanes)
                container->removeChild(each);
            for (UView* each : lanes)
                container->addChild(each);
        }
    }
    // Also reached when nothing moved, because collectLanes has already removed the separators.
    addSeparators(container, lanes);
    if (UWindow* window = getWindow())
        window->invalidateAll();
    return done;
}

int32_t PTimeEditController::insertLanes(int32_t index, const std::vector<PEditUnitController*>& units)
{
    // A single unit has no container, so its view is first wrapped in a lane and a container of
    // the same size. The checks come before the first change, and -1 leaves the window as it was.
    if (getState() & kSingleUnit) {
        GEditUnitController* existing = nullptr;
        for (int32_t u = 0; u < countUnits() && !existing; ++u)
            if (getUnit(u)->getFrame())
                existing = getUnit(u);
        PEditUnitController* edit = asEditUnit(existing);
        UView* view = existing ? existing->getFrame() : nullptr;
        UView* parent = view ? view->getParent() : nullptr;
        if (!edit || !parent)
            return -1;
        const URect place = view->getFrame();
        parent->removeChild(view);
        auto* container = new UView(place, "Lanes");
        container->setSizeMode(kFillParent);
        // The zeros for inset and width are not read, since the existing view is passed in.
        container->addChild(createLaneFrame(URect(0, 0, place.getWidth(), place.getHeight()), edit, 0, 0, view));
        parent->addChild(container);
        // Must be cleared before the next call, as getLaneContainer answers null while the bit is
        // set.
        setStateBits(kSingleUnit, false);
    }
    UView* container = getLaneContainer();
    if (!container)
        return -1;
    std::vector<GEditUnitController*> all;
    for (int32_t u = 0; u < countUnits(); ++u)
        all.push_back(getUnit(u));
    int32_t total = 0;
    for (PEditUnitController* unit : units) {
        // The new units count toward the insets before they are added, so that existing and new
        // lanes are laid out with the same values.
        all.push_back(unit);
        total += unit->getExtent();
    }
    int32_t L = 0, R = 0;
    bool barsBeats = true;
    computeInsets(all, L, R, barsBeats);
    std::vector<UView*> lanes;
    collectLanes(container, lanes);
    // An index below 0 inserts at the top, one past the end appends.
    index = std::clamp(index, 0, int32_t(lanes.size()));
    for (size_t i = size_t(index); i < lanes.size(); ++i)
        shiftBy(lanes[i], total);
    sendInsets(L, R);
    // The lanes from the index on have already moved down by total, so subtracting it gives the
    // start of the gap. With lanes at 0 and 100, index 1 and a total of 100, the second lane is
    // now at 200 and the new ones start at 100.
    int32_t top = index < int32_t(lanes.size())      ? lanes[size_t(index)]->getFrame().top - total
                  : lanes.empty()                    ? 0
                                                     : lanes.back()->getFrame().bottom;
    const int32_t W = container->getWidth();
    for (PEditUnitController* unit : units) {
        addUnit(unit);
        UView* lane = createLaneFrame(URect(0, top, W, top + unit->getExtent()), unit, L, W - R, nullptr);
        lanes.insert(lanes.begin() + index, lane);
        container->addChild(lane); // re-added in order below
        ++index;
        top += unit->getExtent();
    }
    for (UView* each : lanes)
        container->removeChild(each);
    for (UView* each : lanes)
        container->addChild(each);
    // The inserted lanes made the stack higher than before, so the lanes go back to their units'
    // extents and are then fitted to the container.
    layoutLanes(container, lanes, true);
    addSeparators(container, lanes);
    focusLanes();
    // The new units take over the tool in use in the active unit, so that the lanes work with the
    // same tool from the start.
    if (GEditUnitController* active = getActiveUnit())
        if (GViewer* current = active->getFocusView())
            if (GTool* tool = current->getTool())
                for (PEditUnitController* unit : units)
                    unit->setTool(tool);
    scale_->setFlags(PTimeScale::kOffersLinearMode, barsBeats);
    // Taking back the offer of the mode is not enough when the scale is already in it, so the
    // scale is switched to time linear.
    if (!barsBeats && scale_->isBarsBeatsLinear())
        scale_->setTimeLinear();
    if (UWindow* window = getWindow())
        window->invalidateAll();
    return 1;
}

// The new unit takes the exact place of the old one, in either mode. The result is 1, or -1 when a
// unit is null or the old one has no placed view, in which case nothing has changed.
int32_t PTimeEditController::replaceLane(PEditUnitController* oldUnit, PEditUnitController* newUnit)
{
    if (!oldUnit || !newUnit)
        return -1;
    UView* lane = getLaneFrame(oldUnit);
    if (!lane || !lane->getParent())
        return -1;
    const URect place = lane->getFrame();
    UView* parent = lane->getParent();
    oldUnit->retain();
    if (getState() & kSingleUnit) {
        // In this mode the lane is the old unit's content itself, so its frame pointer must be
        // cleared once the view is released.
        parent->removeChild(lane);
        lane->release();
        oldUnit->setFrame(nullptr);
        removeUnit(oldUnit);
        addUnit(newUnit);
        const int32_t W = root_ ? root_->getWidth() : place.getWidth();
        if (UView* content = newUnit->createLaneContent(place, leftInset_, W - leftInset_ - rightInset_)) {
            content->setSizeMode(kFillParent);
            parent->addChild(content);
            if (!newUnit->getFrame())
                newUnit->setFrame(content);
        }
    } else {
        std::vector<UView*> lanes;
        collectLanes(parent, lanes);
        // This iterator is used again after the new lane is built, so the vector must not grow or
        // shrink in between.
        const auto at = std::find(lanes.begin(), lanes.end(), lane);
        // Read again because collectLanes has widened the lane by the separators' space; the
        // earlier place would leave gaps beside the new lane.
        const URect collected = lane->getFrame();
        parent->removeChild(lane);
        oldUnit->setLaneHeader(nullptr);
        lane->release();
        oldUnit->setFrame(nullptr);
        removeUnit(oldUnit);
        addUnit(newUnit);
        UView* fresh = createLaneFrame(collected, newUnit, leftInset_, parent->getWidth() - rightInset_, nullptr);
        fresh->setSizeMode(kFillParent);
        *at = fresh;
        // The new lane is not in the container yet, so it is skipped here and added with the
        // others in the order of the vector.
        for (UView* each : lanes)
            if (each != fresh)
                parent->removeChild(each);
        for (UView* each : lanes)
            parent->addChild(each);
        addSeparators(parent, lanes);
    }
    oldUnit->release();
    focusLanes();
    if (UWindow* window = getWindow())
        window->invalidateAll();
    return 1;
}

// Answers 1 for an action carried out, -1 for one that was refused and 0 for an action that is not
// about lanes, so the caller can tell a failure from an action meant for someone else.
int32_t PTimeEditController::answerLaneAction(GAction* action, FMessage* message)
{
    // A missing object or one of another class becomes null, which cutLane, moveLane and
    // replaceLane each turn into a refusal.
    auto unitAttribute = [&](const char* name) -> PEditUnitController* {
        CmObject* object = message->getObject(name);
        return object && object->isA("PEditUnitController") ? static_cast<PEditUnitController*>(object) : nullptr;
    };
    if (action->is("Edit", "Cut EditLane"))
        return cutLane(unitAttribute("Controller")) ? 1 : -1;
    if (action->is("Edit", "Move EditLane"))
        return moveLane(unitAttribute("Controller"), message->getInt("NewIndex")) ? 1 : -1;
    if (action->is("Edit", "Insert EditLanes")) {
        CmObject* list = message->getObject("Controllers");
        if (!list || !list->isA("CmLinkedList"))
            return -1;
        std::vector<PEditUnitController*> units;
        auto* linked = static_cast<CmLinkedList*>(list);
        // Entries that are not edit units are skipped and do not make the whole action fail.
        for (int32_t i = 0; i < linked->getCount(); ++i)
            if (CmObject* each = linked->at(i); each && each->isA("PEditUnitController"))
                units.push_back(static_cast<PEditUnitController*>(each));
        return insertLanes(message->getInt("Index"), units);
    }
    if (action->is("Edit", "Replace EditLane"))
        return replaceLane(unitAttribute("OldController"), unitAttribute("NewController"));
    return 0;
}

} // namespace lumetra
