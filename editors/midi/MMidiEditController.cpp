/*
 * Keeps a stack of controller lanes under a MIDI editor's note display, built from scroll views,
 * selector columns and separators inside one frame. The display and its neighbours must first be
 * named through setLaneHosts; until then no lane is inserted or restored. insertLanes makes room
 * at the bottom and calls addLane from the top down, while removeLane takes one lane out and mends
 * the separators around it. storeLanes turns the shown lanes into definitions, from which
 * restoreLanes and loadAttributes rebuild them. When the update message arrives, the lock and
 * apply values decide whether lanes are stored, replaced or left alone.
 */
#include "editors/midi/MMidiEditController.h"

#include "editors/timeview/PTimeEditController.h"
#include "framework/editors/GEditController.h"

#include <algorithm>
#include <vector>

#include "editors/midi/PMidiControllerSelectView.h"
#include "editors/midi/PMidiControllerView.h"
#include "editors/midi/PMidiViewer.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "framework/editors/GEditUnitController.h"
#include "framework/editors/GTool.h"
#include "midi/data/TControllerLaneDef.h"
#include "model/MContext.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UValue.h"
#include "ui/windows/USeparatorView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

constexpr const char* kVerticalScrollKey = "Vertical Scroll";

std::vector<UView*> childrenOf(UView* frame)
{
    std::vector<UView*> children;
    if (frame)
        frame->getChildren(children);
    return children;
}

USeparatorView* horizontalSeparator(UView* view)
{
    auto* separator = dynamic_cast<USeparatorView*>(view);
    return separator && separator->isHorizontal() ? separator : nullptr;
}

// Coordinates grow downwards: insertLanes passes -total to move a view up, removeLane a positive
// height to move it back.
void moveRect(UView* view, int32_t dy)
{
    if (!view)
        return;
    URect f = view->getFrame();
    f.offset(0, dy);
    view->setFrame(f, true);
}

} // namespace

MMidiEditController::MMidiEditController() = default;

MMidiEditController::MMidiEditController(MEditContext* context) : MEditUnitController(context) {}

MMidiEditController::~MMidiEditController()
{
    // The note display posts "Update ControllerLanes" here; an editor closed before it
    // arrives must not get it.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    releaseInputObjects();
    // Someone else may still hold the value after the release below, so it must first lose its
    // pointer back to this object.
    if (lockLanes_)
        lockLanes_->setOwner(nullptr, 0);
    if (applyLanes_)
        applyLanes_->setOwner(nullptr, 0);
    setLockLanesValue(nullptr);
    setApplyLanesValue(nullptr);
}

// The three views are kept as plain pointers without a reference, so they must outlive their use
// by the lane code. A null bottomLeft has a meaning of its own: without that view removeLane also
// takes out the last lane.
void MMidiEditController::setLaneHosts(PMidiViewer* display, UView* leftColumn, UView* bottomLeft)
{
    display_ = display;
    // The tool bar's colour menu may be made before the display: the display colours its
    // notes and its velocity lanes' bars by it all the same.
    if (display_ && colorMenu_)
        display_->setColorValue(colorMenu_);
    // So may the length snap it shows: the display sizes and draws notes by it.
    if (display_ && !display_->getLengthSnap())
        if (auto* snap = dynamic_cast<PLengthSnapValue*>(getValue("lengthSnap")))
            display_->setLengthSnap(snap->getLengthSnap());
    leftColumn_ = leftColumn;
    bottomLeft_ = bottomLeft;
}

UView* MMidiEditController::getLaneFrameView() const { return getFrame(); }

MEvent* MMidiEditController::getEditedPart() const
{
    MEditContext* context = display_ ? display_->currentContext() : nullptr;
    return context ? context->getEvent() : nullptr;
}

void MMidiEditController::setLockLanesValue(UValue* value)
{
    // Retaining before releasing keeps the value alive when the one already held is passed in
    // again.
    if (value)
        value->retain();
    if (lockLanes_)
        lockLanes_->release();
    lockLanes_ = value;
}

void MMidiEditController::setApplyLanesValue(UValue* value)
{
    if (value)
        value->retain();
    if (applyLanes_)
        applyLanes_->release();
    applyLanes_ = value;
}

bool MMidiEditController::isLockLanes() const { return lockLanes_ && lockLanes_->getValue() != 0; }
bool MMidiEditController::isApplyLanes() const { return applyLanes_ && applyLanes_->getValue() != 0; }

// The search begins at the parent, so a scroll view passed in finds the one around it, not itself.
// A null or detached view gives null.
UScrollView* MMidiEditController::scrollViewOf(const UView* view)
{
    for (UView* up = view ? view->getParent() : nullptr; up; up = up->getParent())
        if (auto* scroll = dynamic_cast<UScrollView*>(up))
            return scroll;
    return nullptr;
}

UScrollView* MMidiEditController::displayScrollView() const { return scrollViewOf(display_); }

UValue* MMidiEditController::horizontalScroll() const
{
    GEditController* controller = getController();
    auto* editor = controller && controller->isA("PTimeEditController") ? static_cast<PTimeEditController*>(controller)
                                                                        : nullptr;
    return editor ? editor->getScrollValue() : nullptr;
}

// Returns whether updates were already deferred, to be handed to endDeferral. In a nested pair, as
// when restoreLanes calls removeLane, the inner call gets true and its endDeferral does nothing,
// so the outermost pair alone turns updates on again and redraws. Without a window the answer is
// true as well, since there is nothing to end.
bool MMidiEditController::deferUpdates()
{
    UView* frame = getLaneFrameView();
    UWindow* window = frame ? frame->getWindow() : nullptr;
    if (!window)
        return true;
    const bool was = window->isUpdateDeferred();
    window->setUpdateDeferred(true);
    return was;
}

void MMidiEditController::endDeferral(bool wasDeferred)
{
    UView* frame = getLaneFrameView();
    UWindow* window = frame ? frame->getWindow() : nullptr;
    if (!window || wasDeferred)
        return;
    window->setUpdateDeferred(false);
    frame->invalidateAll();
}

// A given list is refilled with the shown lanes whatever the lock says. With a null list the
// result goes to the edited part, unless lanes are locked and forced is off.
void MMidiEditController::storeLanes(CmLinkedList* list, bool forced)
{
    CmLinkedList* made = nullptr;
    if (!list) {
        if (isLockLanes() && !forced)
            return;
        list = made = newLaneList();
    }
    list->removeAll();
    for (int32_t i = 0; i < countSubControllers(); ++i) {
        auto* lane = dynamic_cast<PMidiControllerView*>(getSubController(i));
        UScrollView* scroll = lane ? scrollViewOf(lane) : nullptr;
        if (!scroll)
            continue;
        // The stored height takes in the lane's share of the separators around it: a lane 80 high
        // with another below it gives 80 + 2 * kHalfSeparator, the lowest one 80 + kHalfSeparator.
        // insertLanes adds these heights up as the room it needs.
        const URect f = scroll->getFrame();
        int32_t height = f.getHeight() + kHalfSeparator;
        // A separator follows below unless the lane ends at the pane's bottom.
        if (UView* parent = scroll->getParent(); parent && parent->getBounds().bottom > f.bottom + kBottomSlack)
            height += kHalfSeparator;
        list->add(new TControllerLaneDef(height, int16_t(lane->getLaneKind()), int16_t(lane->getNumber())));
    }
    // With a part, the new list goes to setPartLanes together with its reference; without one it
    // has to be released here.
    if (made) {
        if (MEvent* part = getEditedPart())
            setPartLanes(part, made);
        else
            made->release();
    }
}

// A null list asks for one default lane, an empty list for none. The room is made first, by
// raising what stands at the frame's bottom by the total height, and the lanes then fill it from
// the top down.
void MMidiEditController::insertLanes(CmLinkedList* definitions)
{
    if (definitions && definitions->getCount() == 0)
        return;
    UView* frame = getLaneFrameView();
    UScrollView* displayScroll = displayScrollView();
    if (!frame || !displayScroll)
        return;
    const bool wasDeferred = deferUpdates();
    // A default lane takes a quarter of the display's height, 100 of 400, unless that falls below
    // the minimum with its half separator.
    int32_t total = std::max(displayScroll->getFrame().getHeight() / 4, kLaneMinimum + kHalfSeparator);
    if (definitions) {
        total = 0;
        for (int32_t i = 0; i < definitions->getCount(); ++i)
            if (auto* lane = dynamic_cast<TControllerLaneDef*>(definitions->at(i)))
                total += lane->laneHeight;
    }
    USeparatorView* lowest = nullptr;
    USeparatorView* vertical = nullptr;
    UView* bottomPane = nullptr;
    const int32_t frameBottom = frame->getBounds().bottom;
    for (UView* child : childrenOf(frame)) {
        if (USeparatorView* h = horizontalSeparator(child)) {
            if (!lowest || h->getFrame().top > lowest->getFrame().top)
                lowest = h;
        } else if (auto* separator = dynamic_cast<USeparatorView*>(child)) {
            if (separator->getSecondView(0) == displayScroll)
                vertical = separator;
        } else if (auto* scroll = dynamic_cast<UScrollView*>(child)) {
            // The bottom pane is the scroll view of a time view whose lower edge lies within
            // kBottomSlack of the frame's: the lowest lane, or the display itself while there are
            // no lanes.
            UView* content = scroll->getContentView();
            if (content && content->isA("PTimeView") && frameBottom - scroll->getFrame().bottom < kBottomSlack)
                bottomPane = scroll;
        }
    }
    if (lowest)
        lowest->moveBy(-total, true, false);
    URect column;
    const bool belowDisplay = bottomPane == displayScroll;
    if (bottomPane) {
        URect f = bottomPane->getFrame();
        f.bottom -= total;
        bottomPane->setFrame(f, true);
        // An empty strip at the pane's new lower edge, from which the lanes are laid out. With the
        // old edge at 500 and definitions of 90 and 60, it starts at 350 and the lanes take 350 to
        // 440 and 440 to 500.
        column = URect(f.left, f.bottom, f.right, f.bottom);
        if (belowDisplay) {
            if (leftColumn_) {
                URect l = leftColumn_->getFrame();
                l.bottom -= total + kHalfSeparator;
                leftColumn_->setFrame(l, true);
            }
            if (vertical) {
                URect v = vertical->getFrame();
                v.bottom -= total;
                vertical->setFrame(v, true);
            }
            moveRect(bottomLeft_, -total);
        }
    }
    UView* above = bottomPane;
    const int32_t count = definitions ? definitions->getCount() : 1;
    for (int32_t i = 0; i < count; ++i) {
        auto* definition = definitions ? dynamic_cast<TControllerLaneDef*>(definitions->at(i)) : nullptr;
        if (definitions && !definition)
            continue;
        const int32_t height = definition ? definition->laneHeight : total;
        const URect rect(column.left, column.bottom, column.right, column.bottom + height);
        column.bottom = rect.bottom;
        above = addLane(rect, frame, vertical, above, i == 0 && belowDisplay, leftColumn_,
                        definition ? definition->viewMode : 0, definition ? definition->controller : 0,
                        definition != nullptr);
    }
    endDeferral(wasDeferred);
}

// Builds the lane in its scroll view, the selector column to its left and the separator above it,
// and ties them to the neighbouring views. Returns the scroll view, or null when there is no
// display or frame or the scroll frame cannot be made. The caller must already have cleared the
// room for rect.
UScrollView* MMidiEditController::addLane(const URect& rect, UView* frame, USeparatorView* verticalSeparator,
                                          UView* above, bool first, UView* leftColumn, int32_t viewMode,
                                          int32_t controller, bool fromDefinition)
{
    if (!display_ || !frame)
        return nullptr;
    auto* lane = new PMidiControllerView(display_);
    for (int32_t i = display_->countContexts() - 1; i >= 0; --i)
        lane->addContext(display_->contextAt(i));
    UValue* scroll = horizontalScroll();
    const int32_t position = scroll ? scroll->getValue() : 0;
    if (!PTimeEditController::createScrollFrame(this, frame, lane, rect, PTimeEditController::kVerticalScrollBar)) {
        lane->removeAllContexts();
        lane->release();
        return nullptr;
    }
    if (scroll)
        scroll->setValue(position);
    lane->setSizeMode(kLaneViewSizeMode);
    UScrollView* laneScroll = scrollViewOf(lane);

    // The column ends where the lane begins; a vertical separator stands between the two, so with
    // one the column moves left by its thickness.
    URect selector(rect.left - kSelectorWidth, rect.top, rect.left, frame->getBounds().getHeight());
    if (verticalSeparator)
        selector.offset(-USeparatorView::getThickness(), 0);
    auto* column = new PMidiControllerSelectView(selector, lane, fromDefinition ? viewMode : 0,
                                                 fromDefinition ? controller : 0);
    column->setSizeMode(kSelectorSizeMode);
    frame->addChild(column);

    // removeLane finds a lane's separators by the view at index 0 on each side, so the pane above
    // and the lane's scroll view must be the first ones given here.
    auto* separator = new USeparatorView(above, laneScroll, USeparatorView::kHorizontal);
    separator->setSecondMinimum(kLaneMinimum);
    separator->setFirstMinimum(first ? kDisplayMinimum : kNoMinimum);
    // The vertical separator has to know the new views on both its sides; removeLane takes them
    // off again before they are released.
    if (verticalSeparator) {
        verticalSeparator->addFirstView(column);
        verticalSeparator->addSecondView(laneScroll);
        verticalSeparator->addSecondView(separator);
    }
    if (above)
        above->setSizeMode(first ? kDisplaySizeMode : kLaneSizeMode);
    separator->setSizeMode(kLaneSizeMode);
    laneScroll->setSizeMode(kLaneSizeMode);
    frame->addChild(separator);
    separator->addSecondView(column);
    // Only the separator right under the display carries the left column, the bottom left view and
    // the vertical separator, since these have to follow the display's lower edge.
    if (first) {
        if (leftColumn)
            separator->addFirstView(leftColumn);
        if (bottomLeft_)
            separator->addMovingView(bottomLeft_);
        if (verticalSeparator)
            separator->addFirstView(verticalSeparator);
    }
    // The unit placed the cursors when the lane joined it; the step line shows while step
    // input has the insert position on.
    if (PTimeEditController* time = getTimeEditController())
        if (TTimeValue* step = time->getInsertPositionValue(); step && step->isEnabled())
            lane->setMouseLineVisible(true);
    // The lane takes over the copy's reference, as every viewer does.
    if (GTool* tool = display_->getTool())
        if (auto* copy = dynamic_cast<GTool*>(tool->clone()))
            lane->setTool(copy);
    return laneScroll; // the scroll view took over the lane
}

// Takes out the lane with its column and the separators touching it, gives its height to the pane
// above, and puts one new separator in place of two when a lane remains below. A null lane or one
// outside a scroll view changes nothing.
void MMidiEditController::removeLane(PMidiControllerView* lane)
{
    UScrollView* laneScroll = lane ? scrollViewOf(lane) : nullptr;
    UView* frame = getLaneFrameView();
    if (!laneScroll || !frame)
        return;
    const int32_t height = laneScroll->getFrame().getHeight() + USeparatorView::getThickness();
    // The last lane stays while there is a bottom left view. The test comes before deferUpdates,
    // so this return leaves no deferral open.
    if (display_ && display_->getLanes().size() == 1 && bottomLeft_)
        return;
    const bool wasDeferred = deferUpdates();
    USeparatorView *lower = nullptr, *upper = nullptr, *nearestAbove = nullptr, *vertical = nullptr;
    PMidiControllerSelectView* column = nullptr;
    const int32_t laneTop = laneScroll->getFrame().top;
    for (UView* child : childrenOf(frame)) {
        if (USeparatorView* h = horizontalSeparator(child)) {
            if (h->getFirstView(0) == laneScroll)
                lower = h;
            else if (h->getSecondView(0) == laneScroll)
                upper = h;
            else if (h->getFrame().top < laneTop && (!nearestAbove || h->getFrame().top > nearestAbove->getFrame().top))
                nearestAbove = h;
        } else if (auto* separator = dynamic_cast<USeparatorView*>(child)) {
            vertical = separator;
        } else if (auto* selector = dynamic_cast<PMidiControllerSelectView*>(child)) {
            if (selector->getLane() == lane)
                column = selector;
        }
    }
    if (vertical)
        for (UView* view : {static_cast<UView*>(laneScroll), static_cast<UView*>(column), static_cast<UView*>(lower),
                            static_cast<UView*>(upper)})
            if (view)
                vertical->removeView(view);
    // The old separators' views are copied out before the separators are released: below and
    // followers pass to the new separator, panesAbove grow by the freed height, and doomed go with
    // the lane.
    std::vector<UView*> below, followers, panesAbove, doomed;
    int32_t lowerMinimum = kLaneMinimum, upperMinimum = kNoMinimum;
    if (lower) {
        for (int32_t i = 0; UView* v = lower->getSecondView(i); ++i)
            below.push_back(v);
        for (int32_t i = 0; UView* v = lower->getMovingView(i); ++i)
            followers.push_back(v);
        lowerMinimum = lower->getSecondMinimum();
        frame->removeChild(lower);
        lower->release();
    }
    lane->retain(); // it goes with its scroll view; the caller may still hold it
    if (upper) {
        upperMinimum = upper->getFirstMinimum();
        for (int32_t i = 0; UView* v = upper->getFirstView(i); ++i) {
            URect f = v->getFrame();
            f.bottom += height;
            v->setFrame(f, true);
            panesAbove.push_back(v);
        }
        for (int32_t i = 0; UView* v = upper->getSecondView(i); ++i)
            if (v != laneScroll)
                doomed.push_back(v);
        for (int32_t i = 0; UView* v = upper->getMovingView(i); ++i) {
            if (v == bottomLeft_) {
                moveRect(v, height);
                followers.push_back(v);
            } else {
                doomed.push_back(v);
            }
        }
        frame->removeChild(upper);
        upper->release();
    }
    removeSubController(lane);
    frame->removeChild(laneScroll);
    laneScroll->release();
    // addLane lists the column among the upper separator's second views, so it is usually here
    // already; a second entry would be touched after its release.
    if (column && std::find(doomed.begin(), doomed.end(), column) == doomed.end())
        doomed.push_back(column);
    for (UView* v : doomed)
        if (v->getParent() == frame) {
            frame->removeChild(v);
            v->release();
        }
    // Without a lane below there is nothing to join, and the pane above simply reaches down to the
    // old lane's bottom.
    if (lower && !panesAbove.empty() && !below.empty()) {
        auto* joined = new USeparatorView(panesAbove.front(), below.front(), USeparatorView::kHorizontal);
        for (size_t i = 1; i < panesAbove.size(); ++i)
            joined->addFirstView(panesAbove[i]);
        for (size_t i = 1; i < below.size(); ++i)
            joined->addSecondView(below[i]);
        for (UView* v : followers)
            joined->addMovingView(v);
        // The limits of the two old separators live on: if the display is the pane above, its
        // minimum still holds.
        joined->setFirstMinimum(upperMinimum);
        joined->setSecondMinimum(lowerMinimum);
        below.front()->setSizeMode(kLaneSizeMode);
        joined->setSizeMode(kLaneSizeMode);
        panesAbove.front()->setSizeMode(panesAbove.front() == displayScrollView() ? kDisplaySizeMode : kLaneSizeMode);
        frame->addChild(joined);
        if (vertical)
            vertical->addSecondView(joined);
    }
    // The pane above has just grown by this height at its lower edge; the separator over it moves
    // down by as much, so the pane does not keep the extra room.
    if (nearestAbove)
        nearestAbove->moveBy(height, true, false);
    lane->removeAllContexts();
    lane->release();
    endDeferral(wasDeferred);
}

// Replaces the shown lanes by those stored with the edited part. A quiet call neither defers
// drawing nor keeps the vertical scroll position, which leaves both to the caller.
void MMidiEditController::restoreLanes(bool quiet)
{
    MEvent* part = getEditedPart();
    if (!part || !display_)
        return;
    bool wasDeferred = true;
    int32_t vertical = 0;
    UScrollView* displayScroll = displayScrollView();
    if (!quiet) {
        wasDeferred = deferUpdates();
        vertical = displayScroll ? displayScroll->getVScrollPosition() : 0;
    }
    CmLinkedList* stored = getPartLanes(part);
    // A copy, because removeLane changes the set of lanes while the loop runs.
    const std::vector<PMidiControllerView*> lanes = display_->getLanes();
    for (PMidiControllerView* lane : lanes)
        removeLane(lane);
    // A null list, for a part with nothing stored, brings one default lane, while a stored empty
    // list leaves the editor without lanes.
    insertLanes(stored);
    if (stored)
        stored->release();
    if (!quiet) {
        if (displayScroll)
            displayScroll->setVScrollPosition(vertical);
        endDeferral(wasDeferred);
    }
}

// The layout is written from a list of its own, so the part's stored lanes are not replaced and
// the lock has no say.
bool MMidiEditController::saveAttributes(FAttributes& attributes)
{
    if (UScrollView* scroll = displayScrollView())
        attributes.setInt(kVerticalScrollKey, scroll->getVScrollPosition());
    CmLinkedList* lanes = newLaneList();
    storeLanes(lanes, true);
    writeLayoutLanes(attributes, *lanes);
    lanes->release();
    return true;
}

// Without lanes in the attributes the shown ones stay; kLanesRestored is set either way.
bool MMidiEditController::loadAttributes(FAttributes& attributes)
{
    int64_t vertical = 0;
    if (UScrollView* scroll = displayScrollView(); scroll && attributes.getInt64(kVerticalScrollKey, vertical))
        scroll->setVScrollPosition(int32_t(vertical));
    if (CmLinkedList* lanes = readLayoutLanes(attributes)) {
        if (display_) {
            const std::vector<PMidiControllerView*> shown = display_->getLanes();
            for (PMidiControllerView* lane : shown)
                removeLane(lane);
        }
        insertLanes(lanes);
        lanes->release();
    }
    setLaneFlags(kLanesRestored, true);
    return true;
}

bool MMidiEditController::handleMessage(FMessage* message)
{
    // The two names hash alike (only their last sixteen characters count): the store
    // message says what it is.
    if (message && message->is(kStoreLanesMessage) && message->getInt(kStoreLanesMark) != 0) {
        storeLanes(nullptr, false);
        return true;
    }
    // Applied lanes are stored even when they are locked too, since the forced call passes over
    // the lock.
    if (message && message->is(kUpdateLanesMessage)) {
        // Lanes that are applied stay and go with the new part; locked ones stay alone.
        if (isApplyLanes())
            storeLanes(nullptr, true);
        else if (!isLockLanes())
            restoreLanes(false);
        return true;
    }
    if (!message)
        return false;
    // Menu items of this controller answer alone: an unknown tag is nobody's.
    if (message->isID(UController::kMenuCommandMessage)) {
        const int32_t tag = message->getInt("Tag");
        if (tag != kCreateLaneTag && tag != kRemoveLaneTag)
            return false;
    }
    // Zero means that the helper asked did not answer, and the message goes on to the base class;
    // any other answer is written back into the message.
    const int32_t answered = message->isID(UController::kMenuCommandMessage)
                                 ? menuCommand(message->getInt("Tag"))
                                 : answer(message);
    if (answered == 0)
        return MEditUnitController::handleMessage(message);
    setMessageAnswer(message, answered);
    return true;
}

void registerMidiEditControllerClasses()
{
    registerClass<MMidiEditController>(MEditUnitController::classRecord(), &createDefaultInstance<MMidiEditController>);
}

} // namespace lumetra
