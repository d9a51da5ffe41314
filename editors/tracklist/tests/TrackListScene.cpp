/*
 * Sets up a track list editor in a window with known rows, brings it into states worth capturing
 * and turns the window into pixels. The constructor builds model, edit context, editor, unit and
 * window in that order, then fills the rows; the show methods add one state on top, and those
 * returning bool say whether something became visible. Drag methods leave their drag in drag_, so
 * its feedback stays until the destructor clears it. The two free functions take copies of the
 * window, one of them with the rows drawn one at a time.
 */
#include "editors/tracklist/tests/TrackListScene.h"

#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/tests/TimeViewScene.h"
#include "editors/tracklist/PTrackView.h"
#include "editors/eventframework/PSlipEventManipulator.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/tracklist/PTrackListDragFeedback.h"
#include "editors/tracklist/PTrackListSelection.h"
#include "ui/windows/UDragPack.h"
#include "model/MAccessor.h"
#include "editors/tracklist/PTrackViewList.h"
#include "model/commands/MMoveCommand.h"
#include "framework/editors/GEditUnitController.h"
#include "model/MContext.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/UiTestHost.h"
#include "platform/ui/WindowServer.h"
#include "model/MDataNode.h"
#include "model/MEventOperations.h"
#include "model/MFolderTrack.h"
#include "model/MTrackList.h"
#include "editors/tracklist/rows/PFolderTrackView.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/tests/TestEvents.h"
#include "project/model/PTrackList.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

// Takes every event, as the tracks of a project do for their own kinds.
class SceneOperations : public MEventOperations {
public:
    bool accepts(CmObject* object) override { return object != nullptr; }
};

// A track whose operations accept any event kind, so the scene can fill it with plain test events.
class SceneTrack : public MTrackEvent {
public:
    explicit SceneTrack(MDataNode* content) : MTrackEvent(content, nullptr) {}
    MEventOperations* getOperations() const override
    {
        // One object shared by all scene tracks; it holds no state.
        static SceneOperations operations;
        return &operations;
    }
};

} // namespace

TrackListScene::TrackListScene() : TrackListScene(true) {}

// Without rows the scene stops after the empty window is set up. The show methods reach for rows
// by index and need the filled variant.
TrackListScene::TrackListScene(bool withRows) : transport_(std::make_unique<LocatorTransport>())
{
    transport_->left = TTime(gSecondsDomain, 5.0);
    transport_->right = TTime(gSecondsDomain, 15.0);
    test::registerTestEvents();
    // Registered before the root and the editor are made, and kept as a plain pointer: transport_
    // must live as long as they do.
    MModelServices::instance().transportDevice = transport_.get();
    root_ = new MRoot(nullptr, "Scene");
    root_->setLength(600.0);
    auto* list = static_cast<PTrackList*>(root_->getTrackListModel());
    context_ = new MEditContext(root_, root_->getNode());
    editor_ = new PTimeEditController();
    unit_ = new TrackListUnit(list, context_);
    editor_->addUnit(unit_);
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    window_ = editor_->openWindow(kTimeEditorRect, UWindow::kStyleCloseBox);
    PTrackViewList* view = unit_->view;
    view->setController(unit_);
    view->setObserved(list->getScale());
    editor_->setScrollView(unit_->scroll);
    PTimeScale* scale = editor_->getTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    // 50 seconds are in view, enough for the last event of the rows, which runs from 40.0 to 44.0.
    editor_->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 50.0), true, false);
    if (!withRows)
        return;

    // Five rows with one or two events each; the second event of row 3 selected.
    const double starts[5][2] = {{1.0, 24.0}, {8.0, 33.0}, {2.0, 40.0}, {12.0, 26.0}, {30.0, -1.0}};
    for (int32_t row = 0; row < 5; ++row) {
        auto* content = new MListNode("Content");
        auto* track = new SceneTrack(content);
        // The track holds the content from here on, which is why events can still be added to it
        // below.
        content->release();
        root_->getNode()->addEvent(track);
        tracks_.push_back(track);
        // A negative start marks an unused place in the table, so row 4 has a single event.
        for (double start : starts[row])
            if (start >= 0.0) {
                auto* event = new test::TestEvent(start, 4.0);
                content->addEvent(event);
                // An exact comparison works here because start is copied unchanged from the table.
                if (row == 3 && start == 26.0)
                    event->setSelected(true);
            }
    }
    // The flag tells the list that the tracks have changed; it is cleared again once the list has
    // made its entries, before their heights are set.
    root_->getNode()->setChangeFlags(MDataNode::kChangedEvents);
    list->update(root_, 1);
    root_->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    // Rows of one unit each, so that the strip below the last row shows in the window.
    for (int32_t row = 0; row < list->getEntryCount(); ++row)
        list->getEntry(row)->setRows(1);
    // The heights set above take effect through the new layout, so the view is updated after it
    // and not before.
    list->relayout(true);
    view->update(list, 1);

    auto* range = new PRangeSelection(view, list->getScale());
    view->setSelection(range);
    // 20 s to 30 s on rows 1 and 2.
    range->setRange(TTime(gSecondsDomain, 20.0), TTime(gSecondsDomain, 30.0));
    range->setTracks(1, 2);
    // Shown, as a range the user has just dragged: the list draws it behind the rows.
    range->setShown(true);
    window_->invalidateAll();
}

TrackListScene::~TrackListScene()
{
    // The feedback is cleared while the view it was drawn in still exists.
    if (drag_) {
        drag_->clearFeedback();
        drag_->release();
    }
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    // The scroll view came from the unit, so the editor lets go of it before the unit is released.
    editor_->setScrollView(nullptr);
    unit_->release();
    editor_->release();
    context_->release();
    root_->release();
    // The shared services are reset after everything that used them has been released. transport_
    // is a member and outlives this whole body.
    MProject::resetForTesting();
    MModelServices::resetForTesting();
}

PTrackViewList* TrackListScene::list() const { return unit_->view; }

// Adds a folder with three member tracks below the existing rows and closes it. The members do not
// go into tracks_, so the show methods leave them alone.
void TrackListScene::addClosedFolder()
{
    // A static local, so the registration runs once in the process however many scenes call this.
    static const bool registered = PFolderTrackView::registerFolderTrackComponents();
    (void)registered;
    auto* folder = new MFolderTrack(root_, "Drums");
    root_->getNode()->addEvent(folder);
    const double spans[3][2] = {{2.0, 20.0}, {6.0, 14.0}, {10.0, 24.0}};
    for (const auto& span : spans) {
        auto* content = new MListNode("Content");
        auto* member = new SceneTrack(content);
        content->release();
        folder->getMemberList()->addEvent(member);
        // The table holds start and end, the event wants a length: {2.0, 20.0} becomes 18.0.
        content->addEvent(new test::TestEvent(span[0], span[1] - span[0]));
    }
    folder->addNodeUser(nullptr);
    folder->setExpanded(false);
    auto* tracks = static_cast<PTrackList*>(root_->getTrackListModel());
    // The same sequence as in the constructor: flag, update, heights, layout, view. Heights are
    // set again for all entries because the update has added the folder's row.
    root_->getNode()->setChangeFlags(MDataNode::kChangedEvents);
    tracks->update(root_, 1);
    root_->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    for (int32_t row = 0; row < tracks->getEntryCount(); ++row)
        tracks->getEntry(row)->setRows(1);
    tracks->relayout(true);
    unit_->view->update(tracks, 1);
    window_->invalidateAll();
}

// Puts 20 selected events on rows 0 to 2, each with its end moved by half a second, and has the
// view show that selection. The rows must match tracks_ by index.
void TrackListScene::showSizePreview()
{
    PTrackViewList* view = unit_->view;
    auto* selection = new PTrackListSelection(view, root_);
    view->setSelection(selection);
    for (int32_t i = 0; i < 20; ++i) {
        PTrackView* row = view->getTrackView(i % 3);
        // i % 3 picks the row and i / 3 the column, 3 s apart. For i = 19 that is row 1, column 6:
        // the event runs from 19.0 to 20.0 and its new end is 20.5.
        auto* event = new test::TestEvent(1.0 + 3.0 * (i / 3), 1.0);
        tracks_[size_t(i % 3)]->getNode()->addEvent(event);
        selection->add(event);
        MCommand* command = new MSizeEndCommand(event, *row->currentContext(), 2.5 + 3.0 * (i / 3));
        // Run directly and dropped, without passing through an action.
        command->executeNow();
        command->release();
    }
    view->showSelection(selection);
    window_->invalidateAll();
}

bool TrackListScene::showSlipLabel()
{
    PTrackView* row = unit_->view->getTrackView(0);
    MAccessor* accessor = tracks_[0]->getNode()->createAccessor(MAccessor::kRead);
    MEvent* event = accessor->next();
    accessor->release();
    int32_t x = 0;
    editor_->getTimeScale()->timeToPixel(TTime(gSecondsDomain, 3.0), x);
    // 3.0 s lies inside the first event of row 0, which runs from 1.0 to 5.0.
    const UPoint mouse(x, 10);
    auto* slip = new PSlipEventManipulator(row, mouse, event);
    // The step goes to the point where the drag began: the label has to be there without any
    // movement.
    slip->step(mouse, GManipulator::kDragging, false);
    // Read before the release below, since the hook belongs to the manipulator.
    const bool shown = !static_cast<GStringFeedbackManipHook*>(slip->getHook(0))->getLabelRect().isEmpty();
    slip->release();
    return shown;
}

// Drags the first events of rows 0 and 1 and returns whether the feedback drew an area. It returns
// false if the selection has no outline, the view refuses the drag or the feedback is of another
// kind.
bool TrackListScene::showDropOutline()
{
    PTrackViewList* view = unit_->view;
    auto* selection = new PTrackListSelection(view, root_);
    view->setSelection(selection);
    for (int32_t row = 0; row < 2; ++row) {
        MAccessor* accessor = tracks_[size_t(row)]->getNode()->createAccessor(MAccessor::kRead);
        if (MEvent* first = accessor->next())
            selection->add(first);
        accessor->release();
    }
    URect outline;
    if (!view->getSelectionRect(selection, outline))
        return false;
    // The scene holds one drag, which the destructor releases, so a scene is meant for one of the
    // drag methods.
    drag_ = new UDragPack(selection, view, 0);
    UPoint start(outline.left + 5, outline.top + 5);
    // The start point and the later mouse position are given in global coordinates, while the drag
    // rectangle and onDragEnter take the view's own. The local point is kept for that.
    UPoint global = start;
    view->localToGlobal(global);
    drag_->setStartPoint(global);
    drag_->setDragRect(outline);
    if (!view->onDragEnter(start, drag_))
        return false;
    auto* feedback = dynamic_cast<PTrackListDragFeedback*>(drag_->getFeedback());
    if (!feedback)
        return false;
    // 40 pixels to the right and exactly one row down, so the outline moves away from the events
    // it came from.
    UPoint mouse(start.x + 40, start.y + view->rowTop(1) - view->rowTop(0));
    view->localToGlobal(mouse);
    feedback->move(drag_, mouse);
    return !feedback->getDrawnArea().isEmpty();
}

bool TrackListScene::showInsertMarker(int32_t width)
{
    PTrackViewList* view = unit_->view;
    // A drag without selection or source view, as opposed to events taken from this list.
    drag_ = new UDragPack(nullptr, nullptr, 0);
    const UPoint where(60, view->rowTop(1) + 5);
    // Null both when the view refuses the drag and when it answers with another kind of feedback.
    auto* feedback = view->onDragEnter(where, drag_) ? dynamic_cast<PTrackViewInsertMarker*>(drag_->getFeedback())
                                                     : nullptr;
    if (!feedback)
        return false;
    // The width is a setting shared by all markers. It must be in force while move works out the
    // drawn area, and it is put back to the minimum afterwards so that later scenes do not inherit
    // it.
    PTrackViewInsertMarker::setMarkerWidthSetting(width);
    UPoint mouse = where;
    view->localToGlobal(mouse);
    feedback->move(drag_, mouse);
    PTrackViewInsertMarker::setMarkerWidthSetting(PTrackViewInsertMarker::kMinWidth);
    return !feedback->getDrawnArea().isEmpty();
}

bool TrackListScene::showRowMarkers()
{
    auto* snapper = new PSnapper(unit_);
    snapper->setMode(PSnapper::kShuffle);
    // Has to happen before the drag enters the view, which is when the feedback is made; in
    // shuffle mode row markers are expected.
    editor_->setSnapper(snapper);
    snapper->release();
    const bool shown = showDropOutline();
    // showDropOutline must succeed first, as drag_ may have no feedback otherwise. Its own cast
    // also has to pass, so the markers must be a kind of PTrackListDragFeedback.
    return shown && dynamic_cast<PTrackViewRowMarkers*>(drag_->getFeedback()) != nullptr;
}

raster::PixelMap captureShown(ui::UiTestHost& host, UWindow* window)
{
    // Drawing still waiting in the server has to be done before the window is captured.
    host.server().flush();
    const raster::PixelMap taken = host.server().captureWindow(static_cast<ui::Window*>(window->getWindowRef()));
    // The pixels are copied to a 32 bit map of the same size, whatever depth the capture has.
    raster::PixelMap copy(taken.width(), taken.height(), 32);
    raster::copyBits(taken, copy, taken.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

// Builds the picture the list should give if no row paints over another's result: a shot without
// rows, then one shot with each row alone, laid over it. shot must draw the window afresh at every
// call; three rows take four calls.
raster::PixelMap paintRowsAlone(PTrackViewList* list, const std::function<raster::PixelMap()>& shot)
{
    std::vector<UView*> children;
    // The list is taken once, up front, because the loops below change the view's children.
    list->getChildren(children);
    for (UView* child : children)
        list->removeChild(child);
    const raster::PixelMap bare = shot();
    raster::PixelMap expected(bare.width(), bare.height(), 32);
    raster::copyBits(bare, expected, bare.bounds(), expected.bounds(), raster::CopyMode::SrcCopy);
    for (UView* alone : children) {
        list->addChild(alone);
        // Where this shot differs from the bare one, the row has painted, and that pixel is taken
        // over. If two rows paint the same pixel, the later one wins.
        const raster::PixelMap one = shot();
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x)
                if (one.color(x, y).packed() != bare.color(x, y).packed())
                    expected.setColor(x, y, one.color(x, y));
        list->removeChild(alone);
    }
    // Put back in their first order, so the view ends up as it was.
    for (UView* child : children)
        list->addChild(child);
    return expected;
}

} // namespace lumetra::testing
