#include "score/editor/UScoreView.h"

#include "ui/controls/UScrollView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "editors/eventframework/MEventSelection.h"
#include "editors/timeview/MTransferMatrix.h"
#include "editors/midi/PMidiViewer.h"
#include "foundation/misc/UClipboard.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "transport/TTempoMap.h"
#include "foundation/object/FClass.h"
#include "midi/data/MMidiEvent.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreGeometry.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "score/model/El.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/TickMapping.h"
#include "transport/TTime.h"
#include "score/ui/ScPointDragger.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

// Score units beyond the last staff and its longest bar.
constexpr int32_t kMargin = 160;

} // namespace

UScoreView::UScoreView(const URect& frame, const CmContainer& items, ScStatusValues* status, bool)
    : UView(frame, nullptr), lineFrame_(0, 0, frame.getWidth(), frame.getHeight()), status_(status)
{
    frame_ = new ScoreFrame(items, this);
    if (status_) {
        frame_->setPageValue(status_->getPageValue());
        frame_->setVoiceValue(status_->getVoiceValue());
        // The status values learn the frame they serve.
        FMessage init(ScStatusValues::kFrameInitMessage);
        init.setObject("ScoreFrame", frame_, 0);
        status_->handleMessage(&init);
    }
    scoreRebuilt();
    if (UController* controller = UController::getController())
        controller->registerIdleView(this, true);
}

UScoreView::~UScoreView()
{
    if (UController* controller = UController::getController())
        controller->registerIdleView(this, false);
    listenToTransport(false);
    if (selection_)
        selection_->release();
    if (frame_) {
        if (status_)
            status_->frameGone(frame_);
        frame_->detach();
        frame_->release();
    }
}

URect UScoreView::scoreExtent() const
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    if (!score)
        return URect();
    // The stacked staves' reach, with a staff's gap below the last.
    int32_t right = 0, bottom = 0;
    for (const Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        // Hidden staves take no room (in page mode the lines after the shown page).
        if (staff->isHidden())
            continue;
        right = std::max({right, int32_t(staff->x) + staff->length, staff->bounds.isEmpty() ? 0 : staff->bounds.right});
        bottom = std::max(bottom, int32_t(staff->y) + staff->extentBottom);
    }
    URect extent(0, 0, right + kMargin, bottom + kMargin);
    // In page mode the view holds the shown page, margins and all.
    if (score->pageMode()) {
        URect page;
        pageSize(*score, page);
        extent.right = std::max(extent.right, page.right + 1);
        extent.bottom = std::max(extent.bottom, page.bottom + 1);
    }
    toScreen(*score, extent);
    return extent;
}

void UScoreView::coverExtent(const URect& extent)
{
    // Never smaller than what the scroll view shows.
    const URect f = getFrame();
    const UView* shown = getParent();
    const int32_t width = std::max(extent.right, shown ? shown->getFrame().getWidth() : f.getWidth());
    const int32_t height = std::max(extent.bottom, shown ? shown->getFrame().getHeight() : f.getHeight());
    const URect frame(f.left, f.top, f.left + width, f.top + height);
    if (frame == f)
        return;
    setFrame(frame, false);
    // The bars take the new size; a position past the smaller range comes back to its end.
    if (auto* scroll = dynamic_cast<UScrollView*>(findScrollViewAncestor()))
        scroll->updateScrollBars();
}

void UScoreView::fitHeight()
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    if (!score || (frame_->viewFlags & ScoreFrameState::kPageMode))
        return;
    // The view grows with the staves. The width covers the score too: the scroll view's own
    // bar scrolls it sideways.
    coverExtent(scoreExtent());
}

void UScoreView::adaptSize()
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    if (!score)
        return;
    if (frame_->viewFlags & ScoreFrameState::kPageMode) {
        // The view is every page the score goes down on.
        coverExtent(scoreExtent());
    } else {
        setSizeMode(int16_t(kAttachLeft | kAttachRight));
    }
    // What the score draws and invalidates: the whole view (a scroll moves over it).
    score->visibleRect = ScRect{0, 0, getFrame().getWidth(), getFrame().getHeight()};
}

void UScoreView::scoreRebuilt()
{
    if (!frame_ || !frame_->getScore())
        return;
    fitHeight();
    adaptSize();
    invalidate(getBounds());
}

void UScoreView::draw(const URect& update)
{
    // A whole rebuild the score asked for waits for the idle pass; the picture is not to show
    // the range it changed squeezed into the old widths meanwhile.
    if (frame_ && frame_->wholeRebuildWaiting())
        frame_->runPendingRebuild();
    Score* score = frame_ ? frame_->getScore() : nullptr;
    UDrawPort port(this);
    port.setBrushColor(UColor::kWhite);
    port.fillRect(update);
    if (score) {
        drawing_ = true;
        drawRect(*score, &port, update);
        frame_->stepCursor().draw(*score, port, update);
        frame_->drawNotePreview(port, update);
        drawing_ = false;
    }
}

bool UScoreView::update(const URect& area)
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
    // Staff lines, notes and the cursor show together: no half-drawn bar between them.
    UDrawPort port(this, new UOffscreen(this, clipped), &clipped, 0);
    draw(clipped);
    return true;
}

URect UScoreView::noteRect(El* note)
{
    Voice* staff = note ? note->getStaff() : nullptr;
    ScRect r;
    if (!staff || !note->getBounds(r, 1))
        return URect();
    const ScRect d = staff->rectToDevice(r);
    return URect(d.left, d.top, d.right, d.bottom);
}

El* UScoreView::noteAt(const UPoint& where) const
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && !e->isHidden() && noteRect(e).pointInside(where))
                return e;
    return nullptr;
}

namespace {

// The cursor of the tool the window's tool group shows; the arrow without one.
void showToolCursor(UView& view, const UPoint& where)
{
    CmArray groups(0, 2);
    if (UView* window = view.getWindow())
        window->collectViews("GToolGroup", groups);
    auto* group = groups.getCount() > 0 ? dynamic_cast<GToolGroup*>(groups.at(0)) : nullptr;
    GTool* tool = group ? group->getTool(group->getSelectedIndex()) : nullptr;
    view.setCursor(tool ? tool->getCursor(where) : nullptr);
}

} // namespace

bool UScoreView::onMouseDown(const UPoint& where)
{
    // A press beside the open text edit ends it with its text; the press goes on.
    if (frame_)
        frame_->endTextEdit(true);
    Score* score = frame_ ? frame_->getScore() : nullptr;
    if (!score)
        return false;
    // Page mode: a bar line inside a line is dragged.
    if (dragBarLine(*this, *score, where))
        return true;
    // Shift+Option on a staff makes it current and puts the step position there while step
    // input is on, the transport otherwise.
    UController* controller = UController::getController();
    if (controller && (controller->getModifiers() & 0xF) == (UKeyCode::kShift | UKeyCode::kOption)) {
        Voice* staff = nullptr;
        const int32_t tick = frame_->tickAtPoint(where, staff);
        if (tick == kScoreNoTime)
            return true;
        score->setCurrentStaff(staff);
        if (status_ && status_->getStepInput() && status_->getStepInput()->isActive())
            status_->setStepPosition(frame_->timeOfTick(score->snapTick(tick)));
        else
            frame_->locateToMouse();
        return true;
    }
    // The current tool's click: select and drag, erase, insert, glue, scissor. The status
    // display then shows what the click left selected.
    ScoreEditTools::click(*this, where);
    if (frame_ && frame_->getScore())
        frame_->selectionChanged();
    return true;
}

bool UScoreView::onMouseEnter(const UPoint& where)
{
    UView::onMouseEnter(where);
    onMouseMove(where);
    // Claimed: the view keeps the cursor it set while the mouse is over it.
    return true;
}

bool UScoreView::onMouseMove(const UPoint& where)
{
    // The note value may have changed since the mouse came in.
    showToolCursor(*this, where);
    if (frame_ && frame_->getScore())
        ScoreEditTools::showInsertPosition(*frame_, where);
    return UView::onMouseMove(where);
}

bool UScoreView::onMouseLeave(const UPoint&)
{
    if (frame_)
        frame_->endNotePreview();
    return true;
}

void UScoreView::noteClicked(El* note)
{
    if (note && note->isSelected() && frame_ && frame_->playsNotesWhileEditing())
        playNote(note);
}

bool UScoreView::playNote(El* element)
{
    // Once through its track, limited as the other MIDI editors' feedback.
    ScEventRef* ref = element ? element->getEventRef() : nullptr;
    auto* note = ref ? dynamic_cast<MMidiNote*>(ref->getEvent()) : nullptr;
    if (!note)
        return false;
    playMidiFeedback(true, note, true, false, dynamic_cast<MEditContext*>(ref->getContext()), this);
    return true;
}

bool UScoreView::onIdle()
{
    if (!frame_)
        return false;
    frame_->idle();
    // The commands of the gesture that ended become one undo step; not while the frame
    // relayouts or a click runs.
    bool busy = false;
    if (frame_->hasPendingCommands() && !(frame_->viewFlags & ScoreFrameState::kDeferred)) {
        frame_->commitCommands();
        busy = true;
    }
    if (frame_->updatePending()) {
        frame_->flushPendingUpdate();
        busy = true;
    }
    if (followWindowSize())
        return true;
    if (!frame_->rebuildPending())
        return busy;
    frame_->runPendingRebuild();
    return true;
}

void UScoreView::onAttached(UView* parent)
{
    UView::onAttached(parent);
    if (!frame_ || !getWindow())
        return;
    frame_->setTool(frame_->currentTool());
    listenToTransport(true);
}

void UScoreView::onDetached(UView* parent)
{
    listenToTransport(false);
    UView::onDetached(parent);
}

void UScoreView::listenToTransport(bool on)
{
    if (on == listening_ || !frame_)
        return;
    listening_ = on;
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice) {
        if (on)
            device->addListener(frame_);
        else
            device->removeListener(frame_);
    }
}

bool UScoreView::followWindowSize()
{
    const UView* shown = getParent();
    if (!shown)
        return false;
    const URect size(0, 0, shown->getFrame().getWidth(), shown->getFrame().getHeight());
    const bool first = shownSize_.isEmpty();
    const URect before = shownSize_;
    shownSize_ = size;
    if (first || size == before || (frame_->viewFlags & ScoreFrameState::kPageMode))
        return false;
    // The screen the lines fit grows or shrinks with the window, never below a pixel.
    lineFrame_.right = std::max(lineFrame_.left + 1, lineFrame_.right + size.getWidth() - before.getWidth());
    lineFrame_.bottom = std::max(lineFrame_.top + 1, lineFrame_.bottom + size.getHeight() - before.getHeight());
    frame_->rebuild();
    return true;
}

void UScoreView::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getOwner() != this) {
        UView::update(sender, hint);
        return;
    }
    if (value->getValue() == 0)
        return;
    // The box's menu holds the view's own items (the zoom steps), not the tools.
    UContextMenu menu("", this);
    zoomMenu_ = true;
    menu.popUp(this, true);
    zoomMenu_ = false;
}

bool UScoreView::handleMessage(FMessage* message)
{
    // A panel changed what the score shows: all of it is drawn again at once.
    if (message && message->is("MsgRedraw")) {
        invalidateAll();
        redraw();
        setMessageAnswer(message, 1);
        return true;
    }
    // A secondary click: an element that takes it (a staff's own menu) answers; elsewhere the
    // menu offers the window's tools. The view's zoom items come from the box over the bar.
    if (message && message->isID(UContextMenu::kContextMenuMessage) && frame_) {
        UPoint where;
        if (const auto* at = dynamic_cast<const UPoint*>(message->getObject("Where")))
            where = *at;
        else
            getMousePosition(where);
        auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
        if (zoomMenu_) {
            if (menu)
                frame_->buildContextMenu(*menu->getMenu());
        } else if (!frame_->probeClick(where) && menu && status_) {
            status_->appendToolItems(menu);
        }
        setMessageAnswer(message, 1);
        return true;
    }
    return UView::handleMessage(message);
}

GSelection* UScoreView::createSelection()
{
    if (!selection_ && frame_)
        selection_ = new MEventSelection(this, &frame_->getEditHolder());
    return selection_;
}

void UScoreView::selectObjects(const CmContainer* objects) { markObjects(objects, true); }

void UScoreView::deselectObjects(const CmContainer* objects) { markObjects(objects, false); }

void UScoreView::markObjects(const CmContainer* objects, bool on)
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    if (!objects)
        objects = createSelection();
    if (!score || !objects)
        return;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (ScEventRef* ref = e->getEventRef(); ref && ref->getEvent() && objects->contains(ref->getEvent()))
                score->setSelected(e, staff, on, true, true);
}

int32_t UScoreView::copySelection(GAction*, bool query)
{
    if (!frame_ || !ScoreVoiceCommands::anySelected(*frame_))
        return 0;
    if (query)
        return 1;
    // The score's clicks select the events themselves: the selection counts them anew.
    GSelection* selection = createSelection();
    if (selection)
        selection->update(this, 1);
    MTransferMatrix* copy = selection ? frame_->getEditHolder().copyObjects(*selection) : nullptr;
    if (!copy)
        return 0;
    UClipboard::getClipboard().replaceWith(copy);
    return 1;
}

int32_t UScoreView::cutSelection(GAction* action, bool query)
{
    if (copySelection(action, query) != 1)
        return 0;
    return query || ScoreEditTools::deleteSelection(*frame_) ? 1 : 0;
}

int32_t UScoreView::pasteAtTransport(GAction* action, bool query)
{
    MRoot* root = frame_ ? frame_->currentRoot() : nullptr;
    if (!root || !root->getTempoMap())
        return 0;
    const double position = frame_->getTransportPosition();
    if (std::isnan(position))
        return -1;
    const int32_t tick = ScoreFrame::ticksToInt32(std::trunc(position));
    // Outside the current staff's parts there is nothing to paste into.
    MEditContext* target = frame_->partAtTick(tick);
    if (!target)
        return -1;
    const double at = root->getTempoMap()->ticksToSeconds(double(tick));
    return frame_->getEditHolder().pasteFromClipboard(nullptr, at, action, -1, query, false, target);
}

void registerScoreViewClasses() { registerClass<UScoreView>(UView::classRecord(), nullptr); }

} // namespace lumetra
