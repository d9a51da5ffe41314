/*
 * Shows a folder track's row as parts that stand for events of the tracks inside it, and turns
 * edits of a part into edits of those events. The view works on a lane object built over the
 * folder's context; the editing code finds that lane through the current context and asks it for a
 * part's contents, as events paired with their contexts. Dropping, gluing and sizing sort these by
 * track node, while splitting takes them one by one. The changes of one gesture are gathered in a
 * single MEditTransaction and committed under one name.
 */
#include "editors/tracklist/rows/PFolderTrackView.h"

#include "editors/eventframework/PSizeEventManipulator.h"
#include "editors/tracklist/rows/PTrackControls.h"
#include "ui/draw/UScheme.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/misc/FComponentManager.h"
#include "framework/editors/GManipulator.h"
#include "framework/editors/GSizeManipulator.h"
#include "framework/GSelection.h"
#include "framework/editors/GTool.h"
#include "foundation/containers/CmLinkedList.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditCandidateList.h"
#include "model/MEditTransaction.h"
#include "model/MFolderDataTrack.h"
#include "model/MTrackEvent.h"
#include "model/commands/MReplaceCommand.h"
#include "transport/TTime.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/windows/UDragPack.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// Accepts a null context and answers null for it, so callers can pass on whatever currentContext()
// gave them and test only the lane.
MFolderDataTrack* laneOf(MEditContext* context)
{
    MEvent* event = context ? context->getEvent() : nullptr;
    return event && event->isA("MFolderDataTrack") ? static_cast<MFolderDataTrack*>(event) : nullptr;
}

// A null snapper or one of another class counts as not shuffling.
bool isShuffle(CmObject* snapper)
{
    return snapper && snapper->isA("PTimeSnapper") && static_cast<PTimeSnapper*>(snapper)->isShuffleMode();
}

// Global seconds at the view's x.
bool timeAt(PTrackView* view, int32_t x, double& seconds)
{
    TTime time;
    if (!view->pixelToTime(x, time))
        return false;
    seconds = time.convertInto(gSecondsDomain);
    return true;
}

} // namespace

// ---- Row view

PFolderTrackView::PFolderTrackView(MFolderDataTrack* lane, MEditContext* context) : PTrackView(lane, context)
{
    setEventImage(new MFolderDataImage(this));
    setViewerFlag(kOverlapMode, true);
}

PFolderTrackView::PFolderTrackView(const PFolderTrackView& other) : PTrackView(other)
{
    // An image is built for one viewer, so the copy gets its own instead of the one that draws for
    // the other view.
    setEventImage(new MFolderDataImage(this));
}

MFolderDataTrack* PFolderTrackView::currentLane() const { return laneOf(currentContext()); }

bool PFolderTrackView::snapPoint(UPoint& point, CmObject* source)
{
    const bool snapped = PTrackView::snapPoint(point, source);
    // Only the x of the snap is kept; y becomes 0 whether or not the base class snapped.
    point.y = 0;
    return snapped;
}

// The source is compared by identity, so a drag that began in another folder's row is refused.
bool PFolderTrackView::canAcceptDrop(const UPoint&, UDragPack* drag) { return drag && drag->getSource() == this; }

// Moves or copies the contents of the dragged parts and answers 0 when nothing changed, 1 after a
// move and 2 after a copy. One time delta is worked out for the whole drag, in the list's
// coordinates, and then applied to the contents of the grabbed part and of the selected ones,
// which keeps their spacing.
int32_t PFolderTrackView::dropPart(const UPoint& where, UDragPack* drag)
{
    auto* list = dynamic_cast<PTrackViewList*>(getParent());
    MEditContext* context = currentContext();
    MFolderDataTrack* folderLane = laneOf(context);
    MTrackEvent* folder = folderLane ? folderLane->getFolderTrack() : nullptr;
    CmObject* grabbed = drag ? drag->getGrabbedObject() : nullptr;
    if (!list || !grabbed || !drag->isSource(list) || !folderLane || (folder && folder->isLocked()) || !grabbed ||
        !grabbed->isA("MFolderDataEvent"))
        return 0;
    UController* controller = UController::getController();
    // The constraint keys are masked out because the tests below compare the whole modifier value:
    // copy plus constraint still copies, while copy plus some other key moves. The tests against 0
    // keep a copy modifier that is set to 0 from matching a drag without keys.
    const uint32_t modifiers =
        (controller ? controller->getModifiers() : 0) & ~GSelectTool::getConstraintModifiers();
    const bool shared = modifiers != 0 && modifiers == GSelectTool::getSharedCopyModifiers();
    const bool copying = shared || (modifiers != 0 && modifiers == GSelectTool::getCopyModifiers());

    // Both x positions are taken where the selection's snap point was and lands, as the
    // list's own drags measure them.
    UPoint start = drag->getStartPoint();
    list->globalToLocal(start);
    // The drop point arrives in this row's coordinates; adding the frame's origin brings it into
    // the list's, where the start point already is.
    const UPoint drop(where.x + getFrame().left, where.y + getFrame().top);
    UPoint grab;
    list->getDragOffset(start, drag, grab);
    const int32_t startX = start.x + grab.x;
    const int32_t dropX = drop.x + grab.x;
    // Compared in pixels before any snapping, so a drag that ends on its starting pixel cannot
    // pull the parts to a nearby snap position.
    if (startX == dropX)
        return 0;
    PTimeScale* scale = list->getTimeScale();
    if (!scale)
        return 0;
    const auto secondsAt = [scale](int32_t x) {
        TTime time(gSecondsDomain, 0.0);
        scale->pixelToTime(x, time);
        return time.convertInto(gSecondsDomain);
    };
    GSelection* selection = list->getSelection();
    double first = 0.0;
    double snapOffset = 0.0;
    double delta = 0.0;
    if (list->findSelectionStart(selection, first, snapOffset)) {
        TTime target(gSecondsDomain, secondsAt(dropX));
        list->snapTime(target, drop.y, drag, 0);
        // The snap point now lies at first + snapOffset, so the difference is how far it travels.
        // The bound of -first stops the selection's start at time zero: with first 2.0, offset 0.5
        // and a target of 0.0 the difference is -2.5, and -2.0 is used.
        delta = std::max(target.convertInto(gSecondsDomain) - (first + snapOffset), -first);
    } else {
        // Without a selection start to measure from, the distance comes straight from the two x
        // positions, unsnapped, and is bounded so that the start position cannot pass below zero.
        const double from = secondsAt(startX);
        delta = std::max(secondsAt(dropX) - from, -from);
    }
    if (delta == 0.0)
        return 0;

    MEditTransaction transaction(context->getRoot());
    MDataNode* node = folderLane->getNode();
    for (int32_t p = 0; node && p < node->getEventCount(); ++p) {
        auto* part = dynamic_cast<MFolderDataEvent*>(node->getEvent(p));
        // The grabbed part takes part even when it is not selected; without a selection it is the
        // only one.
        if (!part || (part != grabbed && !(selection && selection->contains(part))))
            continue;
        MEditCandidateList contents;
        folderLane->collectContents(part, contents);
        // The part's events by track, in the order the contents list them.
        std::vector<std::pair<MContext*, std::vector<MEvent*>>> byTrack;
        for (int32_t i = 0; i < contents.getCount(); ++i) {
            auto* event = dynamic_cast<MEvent*>(contents.getObject(i));
            MContext* where = contents.getContext(i);
            if (!event || !where)
                continue;
            // Groups are matched by node, not by context pointer, so two contexts of the same
            // track share one group and the first one met stands for it.
            auto known = std::find_if(byTrack.begin(), byTrack.end(),
                                      [where](const auto& entry) { return entry.first->getNode() == where->getNode(); });
            if (known == byTrack.end())
                byTrack.push_back({where, {event}});
            else
                known->second.push_back(event);
        }
        for (auto& [trackContext, events] : byTrack) {
            if (!copying) {
                // The start goes to global time, is shifted and held at zero, then goes back to
                // the track's own time. A start of 1.0 with a delta of -1.5 gives 0.0, not -0.5.
                for (MEvent* event : events)
                    transaction.moveEvent(
                        event, *trackContext,
                        trackContext->globalToLocal(std::max(0.0, trackContext->eventStartToGlobal(event) + delta)),
                        false, 0);
                continue;
            }
            CmLinkedList sources;
            for (MEvent* event : events)
                sources.add(event);
            CmLinkedList copies;
            // The list owns the copies until their number has been checked, so leaving early
            // through continue does not leak them. Ownership is given up below, before they are
            // taken out one by one.
            copies.setOwnershipMode(CmContainer::kModeOwned);
            // Copies and originals are paired by position further down, so a different count makes
            // the whole group unusable. Only this track is skipped; the others are still copied.
            if (!trackContext->callEventOperation(sources, copies, shared ? 2 : 0) ||
                copies.getCount() != int32_t(events.size()))
                continue;
            int32_t lowest = 0;
            for (size_t i = 0; i < events.size(); ++i)
                lowest = i == 0 ? events[i]->getPriority() : std::min(lowest, events[i]->getPriority());
            MDataNode* trackNode = trackContext->getNode();
            // The copies are numbered from the node's next priority upwards and keep their
            // distances. With originals at 3 and 5 and a next priority of 9, copies that carry the
            // same values get 9 and 11.
            const int32_t top = trackNode ? trackNode->nextPriority() : 0;
            copies.setOwnershipMode(CmContainer::kModeNone);
            // The new start is taken from the original, which relies on the copies being listed in
            // the order of the sources.
            for (MEvent* event : events) {
                auto* copy = static_cast<MEvent*>(copies.removeFirst());
                copy->setStart(
                    trackContext->globalToLocal(std::max(0.0, trackContext->eventStartToGlobal(event) + delta)));
                copy->setPriority(top + (copy->getPriority() - lowest));
                transaction.insertEvent(copy, *trackContext, false);
            }
        }
    }
    if (!transaction.commit(copying ? "Copy" : "Move Events"))
        return 0;
    return copying ? 2 : 1;
}

CmObject* PFolderTrackView::create(CmObject* folder, CmObject* context)
{
    if (!folder || !folder->isA("MFolderTrack") || !context || !context->isA("MEditContext"))
        return nullptr;
    auto* folderContext = static_cast<MEditContext*>(context);
    auto* lane = new MFolderDataTrack(folderContext);
    auto* laneContext = new MEditContext(folderContext, lane);
    auto* view = new PFolderTrackView(lane, laneContext);
    // These drop the creation references. The view keeps the lane and its context in use from here
    // on, so the releases must come after its construction.
    laneContext->release();
    lane->release();
    return view;
}

// The context argument is ignored, because the panel needs only the folder. The answer is null
// when the skin gives no panel, so no empty controls are built.
CmObject* PFolderTrackView::createControls(CmObject* folder, CmObject*)
{
    if (!folder || !folder->isA("MFolderTrack"))
        return nullptr;
    UView* panel = PTrackControls::createPanel(static_cast<MTrackEvent*>(folder), kControlsTemplate);
    if (!panel)
        return nullptr;
    auto* controls = new PTrackControls(panel);
    // Without a current scheme the controls simply keep the background they were built with.
    if (UScheme* scheme = UScheme::getCurrentScheme())
        controls->setBackgroundBrush(scheme->getBrush(kControlsBrush));
    return controls;
}

bool PFolderTrackView::registerFolderTrackComponents()
{
    FComponentManager::registerViewComponent("MFolderTrack", "Track View", "Folder Track View",
                                             &PFolderTrackView::create);
    FComponentManager::registerViewComponent("MFolderTrack", "Track Control View", "Folder Track Controls",
                                             &PFolderTrackView::createControls);
    // Puts the constructor below into the editor registry, where it answers for folder parts
    // through acceptsEvent().
    MEditorConstructor::addToRegistry(new MFolderEditorConstructor());
    return true;
}

// ---- Editor constructor

bool MFolderEditorConstructor::acceptsEvent(MEvent* event) { return event && event->isA("MFolderDataEvent"); }

// A folder part has no editor of its own here: its inner events are wrapped in new contexts and
// handed to the general openEditors(), which fills the window list. Only the first folder part
// among the contexts is opened, and the answer is false if there is none or it has no usable
// contents.
bool MFolderEditorConstructor::openEditors(const CmContainer& contexts, CmLinkedList& windows)
{
    std::unique_ptr<CmIterator> it(contexts.newIterator());
    MFolderDataEvent* part = nullptr;
    while (it && !part) {
        CmObject* object = it->next();
        if (!object)
            break;
        auto* context = dynamic_cast<MContext*>(object);
        part = context ? dynamic_cast<MFolderDataEvent*>(context->getEvent()) : nullptr;
    }
    MFolderDataTrack* lane = part ? part->getLane() : nullptr;
    if (!lane)
        return false;
    MEditCandidateList contents;
    lane->collectContents(part, contents);
    CmLinkedList inner;
    for (int32_t i = 0; i < contents.getCount(); ++i) {
        auto* event = dynamic_cast<MEvent*>(contents.getObject(i));
        auto* where = dynamic_cast<MEditContext*>(contents.getContext(i));
        if (event && where)
            inner.add(new MEditContext(where, event));
    }
    // The new contexts still carry their creation references. The pointers are noted so that these
    // can be dropped after the call, since the contexts must stay alive while the editors are
    // being opened.
    std::vector<CmObject*> made;
    for (int32_t i = 0; i < inner.getCount(); ++i)
        made.push_back(inner.at(i));
    const bool opened = !inner.isEmpty() && MEditorConstructor::openEditors(inner, windows, nullptr);
    for (CmObject* context : made)
        context->release();
    return opened;
}

// ---- Image

MFolderDataTrack* MFolderDataImage::lane() const
{
    MTimeView* viewer = getViewer();
    return viewer ? laneOf(viewer->currentContext()) : nullptr;
}

void MFolderDataImage::drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& rect,
                                   const URect&, const URect&)
{
    MTimeView* viewer = getViewer();
    auto* part = dynamic_cast<MFolderDataEvent*>(event);
    MFolderDataTrack* folderLane = laneOf(context);
    // A part of four pixels or less in either direction is too small for the strips and their
    // frames, so its contents are left out.
    if (!viewer || rect.getWidth() <= 4 || rect.getHeight() <= 4 || !part || !folderLane)
        return;
    MEditCandidateList* contents = MFolderDataTrack::getContents(*context, part);
    if (!contents || contents->isEmpty())
        return;
    const double start = context->eventStartToGlobal(part);
    double drawnStart = 0.0;
    // The first drawing notes the part's start in its attributes, and later drawings compare with
    // it. A part noted at 4.0 and drawn at 6.5 during a drag shifts its contents by 2.5 seconds.
    if (!part->getAttributes().getDouble(kDrawnStartId, drawnStart)) {
        drawnStart = start;
        part->getAttributes().setDouble(kDrawnStartId, start);
    }
    std::vector<MTrackEvent*> tracks;
    folderLane->collectTracks(tracks);
    if (tracks.empty())
        return;
    // The height stays fractional so that rounding does not add up over the strips, and the
    // divisor counts the folder's tracks, not only those with contents in this part.
    const double laneHeight = double(rect.getHeight()) / double(tracks.size());
    // While the drag feedback draws the part moved, its contents follow it.
    const double offset = viewer->hasViewerFlag(kDraggedDrawing) ? start - drawnStart : 0.0;
    for (int32_t i = 0; i < contents->getCount(); ++i) {
        auto* inner = dynamic_cast<MEvent*>(contents->getObject(i));
        auto* innerContext = static_cast<MEditContext*>(contents->getContext(i));
        MDataNode* node = innerContext ? innerContext->getNode() : nullptr;
        if (!inner || !node)
            continue;
        // The track's place in the list decides the strip, so a track without events here still
        // keeps its space. Events whose track is not in the list are not drawn.
        const auto track = std::find_if(tracks.begin(), tracks.end(),
                                        [node](MTrackEvent* t) { return t->getNode() == node; });
        if (track == tracks.end())
            continue;
        const double index = double(track - tracks.begin());
        // The offsets leave a gap between neighbouring strips. With a part 30 high at top 100 and
        // four tracks, a strip is 7.5 high: the second runs from 108 to 113 and the third from 116
        // to 121.
        const auto top = int32_t(index * laneHeight + rect.top + 1);
        const auto bottom = int32_t(top + laneHeight - 2);
        int32_t left = 0;
        int32_t right = 0;
        if (!viewer->timeToPixel(TTime(gSecondsDomain, innerContext->eventStartToGlobal(inner) + offset), left) ||
            !viewer->timeToPixel(TTime(gSecondsDomain, innerContext->eventEndToGlobal(inner) + offset), right))
            continue;
        const URect box(left, top, right, bottom);
        const UColor fill = getEventColor(inner, innerContext);
        if (fill == UColor(kPlainFill))
            port.setBrushColor(kPlainFillBrush);
        else
            port.setBrush(UBrush(fill));
        port.fillRect(box);
        UPen frame;
        frame.color = getContentColor(inner, innerContext);
        port.setPen(frame);
        port.frameRect(box);
    }
}

// The order of the checks matters: a recording lane or locked folder blocks everything, then the
// standard manipulators get their chance, then the curve, split and glue tools. The call can
// change the project, because splitting and gluing happen right here and the null manipulator
// returned afterwards leaves nothing to drag.
GManipulator* MFolderDataImage::findManipulator(GTool* tool, const UPoint& point)
{
    MFolderDataTrack* folderLane = lane();
    MTimeView* viewer = getViewer();
    if (!viewer || !tool)
        return nullptr;
    if (folderLane) {
        MTrackEvent* folder = folderLane->getFolderTrack();
        if (folderLane->isRecording() || (folder && folder->isLocked()))
            return new GNullManipulator(false);
    }
    // With option 2 the standard manipulators are not even asked, which matches the separate
    // cursor that updateCursor() shows for that option.
    if (viewer->getSelectToolOption() != 2)
        if (GManipulator* standard = MEventImage::findManipulator(tool, point)) {
            standard->setHandler(this);
            return standard;
        }
    if (tool->isA("PCurveTool"))
        return new GNullManipulator(false);
    // Split and glue tools are matched by their exact class name, so a class derived from one is
    // not taken here, unlike with the isA() test above.
    if (std::strcmp(tool->getClassName(), "PSplitTool") == 0) {
        splitAt(point);
        return new GNullManipulator(true);
    }
    if (std::strcmp(tool->getClassName(), "PGlueTool") == 0) {
        glueAt(point);
        return new GNullManipulator(true);
    }
    return nullptr;
}

bool MFolderDataImage::updateCursor(const UPoint& point)
{
    MTimeView* viewer = getViewer();
    GTool* tool = viewer ? viewer->getTool() : nullptr;
    if (!tool || !tool->isA("GSelectTool") || viewer->getSelectToolOption() != 2)
        return MEventImage::updateCursor(point);
    auto* select = static_cast<GSelectTool*>(tool);
    // The cursor is fetched only when setCursorState() says so; the point counts as handled either
    // way, so the base class does not choose another cursor.
    if (select->setCursorState(0)) {
        // The controller takes over the cursor's reference.
        UCursor* cursor = select->getCursor(point);
        if (UController* application = UController::getController())
            application->setCursor(cursor, viewer);
        else if (cursor)
            cursor->release();
    }
    return true;
}

// Splits the inner events that lie under the clicked time, across all tracks of the part. The part
// itself is not edited, only what it stands for.
bool MFolderDataImage::splitAt(const UPoint& point)
{
    MTimeView* viewer = getViewer();
    auto* view = dynamic_cast<PTrackView*>(viewer);
    MEditContext* context = viewer ? viewer->currentContext() : nullptr;
    auto* part = view ? dynamic_cast<MFolderDataEvent*>(view->getObjectAt(point)) : nullptr;
    double t = 0.0;
    if (!part || !laneOf(context) || !timeAt(view, point.x, t))
        return false;
    // In shuffle mode the time under the mouse is used as it is, even with snapping on.
    if (view->isSnapOn() && !isShuffle(view->getSnapper())) {
        TTime time(gSecondsDomain, t);
        view->snapTime(time, point.y, nullptr, 0);
        t = time.convertInto(gSecondsDomain);
    }
    MEditCandidateList* contents = MFolderDataTrack::getContents(*context, part);
    MEditTransaction transaction(context->getRoot());
    for (int32_t i = 0; contents && i < contents->getCount(); ++i) {
        auto* inner = dynamic_cast<MEvent*>(contents->getObject(i));
        MContext* innerContext = contents->getContext(i);
        // Both comparisons are strict, so no piece of zero length can arise. An event from 2.0 to
        // 4.0 is split at 3.0 but left alone at 2.0 or 4.0.
        if (inner && innerContext && innerContext->eventStartToGlobal(inner) < t &&
            t < innerContext->eventEndToGlobal(inner))
            transaction.splitEvent(inner, *innerContext, t);
    }
    return transaction.commit("Split");
}

// Joins the clicked part to a partner by gluing, on each track that has events in both, one event
// of the one to one event of the other. The partner is chosen first, then the two events per
// track, and the results are committed together.
bool MFolderDataImage::glueAt(const UPoint& point)
{
    MTimeView* viewer = getViewer();
    auto* view = dynamic_cast<PTrackView*>(viewer);
    MEditContext* context = viewer ? viewer->currentContext() : nullptr;
    MFolderDataTrack* folderLane = laneOf(context);
    auto* clicked = view ? dynamic_cast<MFolderDataEvent*>(view->getObjectAt(point)) : nullptr;
    double t = 0.0;
    if (!folderLane || !clicked || !timeAt(view, point.x, t))
        return false;
    const double clickedEnd = clicked->getStart() + clicked->getLength();
    // The partner: the first free part after the clicked one, or the free part with an
    // edge at or after the click nearest to it.
    MFolderDataEvent* partner = nullptr;
    MFolderDataEvent* candidate = nullptr;
    double nearest = 0.0;
    MDataNode* node = folderLane->getNode();
    for (int32_t i = 0; node && i < node->getEventCount(); ++i) {
        auto* other = dynamic_cast<MFolderDataEvent*>(node->getEvent(i));
        if (!other || other == clicked || other->hasFlag(MEvent::kOtherLocked))
            continue;
        const double start = other->getStart();
        const double end = start + other->getLength();
        // Works only while no candidate is known. With a click at 3.0 in a part from 0.0 to 4.0, a
        // part from 6.0 to 8.0 met first is taken at once. If a part from 2.0 to 5.0 comes before
        // it, that one becomes the candidate with a distance of 2.0, and the later part, 3.0 away,
        // loses.
        if (!candidate && start >= clickedEnd) {
            partner = other;
            break;
        }
        // Edges before the click do not count, so a part that ended earlier cannot be chosen. On
        // equal distances the part met first stays.
        for (const double edge : {end, start})
            if (edge >= t && (!candidate || edge - t < nearest)) {
                candidate = other;
                nearest = edge - t;
            }
    }
    if (!partner)
        partner = candidate;
    if (!partner)
        return false;
    // Per track: the clicked part's last-ending event and the partner's first-starting one.
    struct Pick {
        MEvent* event = nullptr;
        MContext* context = nullptr;
    };
    auto pick = [&](MFolderDataEvent* part, bool latestEnd) {
        std::map<MDataNode*, Pick> picks;
        MEditCandidateList* contents = MFolderDataTrack::getContents(*context, part);
        for (int32_t i = 0; contents && i < contents->getCount(); ++i) {
            auto* event = dynamic_cast<MEvent*>(contents->getObject(i));
            MContext* where = contents->getContext(i);
            if (!event || !where || !where->getNode())
                continue;
            // Indexing creates an empty entry for a new track, and its null event makes the first
            // event win before any times are compared. Ties keep the event found earlier.
            Pick& kept = picks[where->getNode()];
            const bool better = !kept.event ||
                                (latestEnd ? where->eventEndToGlobal(event) > kept.context->eventEndToGlobal(kept.event)
                                           : where->eventStartToGlobal(event) <
                                                 kept.context->eventStartToGlobal(kept.event));
            if (better)
                kept = Pick{event, where};
        }
        return picks;
    };
    const std::map<MDataNode*, Pick> lasts = pick(clicked, true);
    const std::map<MDataNode*, Pick> firsts = pick(partner, false);
    MEditTransaction transaction(context->getRoot());
    // Only these two events per track take part; others inside the parts stay as they are. A track
    // missing from either part is passed over.
    for (const auto& [trackNode, a] : lasts) {
        const auto b = firsts.find(trackNode);
        if (b == firsts.end())
            continue;
        // A null result means that this pair cannot be joined; the remaining tracks are still
        // glued.
        MEvent* joined = a.event->glue(*a.context, b->second.event);
        if (!joined)
            continue;
        // One command takes both old events out and puts the joined one in, so the track never
        // ends up with the joined event beside its sources.
        auto* replace = new MReplaceCommand(trackNode, a.event, nullptr);
        replace->addOldEvent(b->second.event);
        replace->addNewEvent(joined);
        transaction.addCommand(replace);
    }
    return transaction.commit("Glue");
}

// Carries the moved edges of a part over to its inner events: pixel deltas become a time shift per
// part, and on each track the outermost usable event takes that shift. The answer is false only
// when the part, the lane or the surrounding list is missing; a manipulator of another kind,
// unmoved edges and a finished pass all give true.
bool MFolderDataImage::sizeContents(GManipulator* manipulator)
{
    auto* sizing = dynamic_cast<GSizeManipulator*>(manipulator);
    if (!sizing)
        return true;
    auto* view = dynamic_cast<PTrackView*>(getViewer());
    MEditContext* context = view ? view->currentContext() : nullptr;
    MFolderDataTrack* folderLane = laneOf(context);
    auto* dragged = dynamic_cast<MFolderDataEvent*>(sizing->getObject());
    if (!dragged || !folderLane || !view->getParent() || !view->getParent()->isA("PTrackViewList"))
        return false;
    URect before;
    URect after;
    // The two kinds of manipulator report their rectangles through different calls. Only the
    // differences of the edges are used afterwards, so the rectangles' origin does not matter.
    if (auto* live = dynamic_cast<PSizeEventManipulator*>(sizing)) {
        before = live->getInitialRect();
        after = live->getCurrentRect();
    } else {
        sizing->getOldSize(before);
        sizing->getNewSize(after);
    }
    const int32_t leftDelta = after.left - before.left;
    const int32_t rightDelta = after.right - before.right;
    const int32_t mode = view->getSelectToolOption();
    if (leftDelta == 0 && rightDelta == 0)
        return true;
    // The part's edge moved by the delta, as a (snapped) global time.
    const auto movedEdge = [&](double edge, int32_t delta, double& moved) {
        int32_t x = 0;
        if (!view->timeToPixel(TTime(gSecondsDomain, edge), x) || !timeAt(view, x + delta, moved))
            return false;
        if (view->isSnapOn()) {
            TTime time(gSecondsDomain, moved);
            view->snapTime(time, 0, nullptr, 0);
            moved = time.convertInto(gSecondsDomain);
        }
        return true;
    };
    // Rules out events that must not be sized: locked in size, without duration, or on a locked
    // track. A position lock counts only in mode 1, the mode that uses moveEventStart() and
    // moveEventEnd() below.
    const auto sizable = [mode](MEvent* event, MContext* where) {
        MEvent* owner = where ? where->getEvent() : nullptr;
        return event && where && !event->hasFlag(MEvent::kSizeLocked) && !event->isPointEvent() &&
               !(owner && owner->isLocked()) && !(mode == 1 && event->hasFlag(MEvent::kPositionLocked));
    };
    struct Pick {
        MEvent* event = nullptr;
        MContext* context = nullptr;
    };
    GSelection* selection = view->getSelection();
    MDataNode* node = folderLane->getNode();
    MEditTransaction transaction(context->getRoot());
    for (int32_t p = 0; node && p < node->getEventCount(); ++p) {
        auto* part = dynamic_cast<MFolderDataEvent*>(node->getEvent(p));
        if (!part || (part != dragged && !(selection && selection->contains(part))))
            continue;
        const double oldStart = part->getStart();
        const double oldEnd = oldStart + part->getLength();
        double newStart = oldStart;
        double newEnd = oldEnd;
        const bool startMoved = leftDelta != 0 && movedEdge(oldStart, leftDelta, newStart);
        const bool endMoved = rightDelta != 0 && movedEdge(oldEnd, rightDelta, newEnd);
        // Mode 2 makes no edits here, and a part with neither edge moved is skipped before its
        // contents are fetched.
        if ((!startMoved && !endMoved) || mode == 2)
            continue;
        // Per track the inner event at each moved edge: the earliest start, the latest end.
        std::map<MDataNode*, Pick> firsts;
        std::map<MDataNode*, Pick> lasts;
        MEditCandidateList* contents = MFolderDataTrack::getContents(*context, part);
        for (int32_t i = 0; contents && i < contents->getCount(); ++i) {
            auto* event = dynamic_cast<MEvent*>(contents->getObject(i));
            MContext* where = contents->getContext(i);
            // Filtered before the outermost events are picked, so when the first event of a track
            // is locked, the next usable one takes the change in its place.
            if (!sizable(event, where) || !where->getNode())
                continue;
            Pick& first = firsts[where->getNode()];
            if (!first.event || where->eventStartToGlobal(event) < first.context->eventStartToGlobal(first.event))
                first = Pick{event, where};
            Pick& last = lasts[where->getNode()];
            if (!last.event || where->eventEndToGlobal(event) > last.context->eventEndToGlobal(last.event))
                last = Pick{event, where};
        }
        // Fills four bounds that are compared with global times below: 0 and 1 are the lowest and
        // highest start, 2 and 3 the lowest and highest end. When it answers false, only that
        // track is left out.
        const auto limitsOf = [mode](const Pick& pick, double limits[4]) {
            return pick.event->getSizeLimits(*pick.context, mode == 0 ? 1 : 0, limits[0], limits[1], limits[2],
                                             limits[3]);
        };
        if (startMoved)
            for (const auto& [trackNode, pick] : firsts) {
                double limits[4] = {0.0, 0.0, 0.0, 0.0};
                if (!limitsOf(pick, limits))
                    continue;
                // The event moves by as much as the part's edge, not onto it. If the part's start
                // goes from 4.0 to 6.0, an inner event at 5.0 goes to 7.0.
                const double start = pick.context->eventStartToGlobal(pick.event) + (newStart - oldStart);
                // Beyond the highest start the event is removed instead of being held there, so
                // the clamp below in effect only raises values. With bounds of 3.0 and 6.5, a
                // start of 7.0 removes the event and 2.0 becomes 3.0.
                if (start > limits[1]) {
                    transaction.removeEvent(pick.event, *pick.context, false);
                    continue;
                }
                const double local = pick.context->globalToLocal(std::clamp(start, limits[0], limits[1]));
                // Compared in the track's own time, after clamping, so an event already at its
                // limit adds no edit to the transaction.
                if (local == pick.event->getStart())
                    continue;
                if (mode == 1)
                    transaction.moveEventStart(pick.event, *pick.context, local);
                else
                    transaction.sizeEventStart(pick.event, *pick.context, local);
            }
        if (endMoved)
            for (const auto& [trackNode, pick] : lasts) {
                double limits[4] = {0.0, 0.0, 0.0, 0.0};
                if (!limitsOf(pick, limits))
                    continue;
                const double end = pick.context->eventEndToGlobal(pick.event) + (newEnd - oldEnd);
                // The mirror of the start side: too early an end removes the event. An event
                // ending at 9.0 in a part whose end goes from 10.0 to 7.0 would end at 6.0; with a
                // lowest end of 6.5 it is removed, with 5.0 it is shortened to 6.0.
                if (end < limits[2]) {
                    transaction.removeEvent(pick.event, *pick.context, false);
                    continue;
                }
                const double local = pick.context->globalToLocal(std::clamp(end, limits[2], limits[3]));
                if (local == pick.event->getStart() + pick.event->getLength())
                    continue;
                if (mode == 1)
                    transaction.moveEventEnd(pick.event, *pick.context, local);
                else
                    transaction.sizeEventEnd(pick.event, *pick.context, local);
            }
    }
    transaction.commit("Size Events");
    return true;
}

void registerFolderTrackViewClasses()
{
    registerClass<PFolderTrackView>(PTrackView::classRecord(), &createDefaultInstance<PFolderTrackView>);
    registerClass<MFolderDataImage>(MEventImage::classRecord(), &createDefaultInstance<MFolderDataImage>);
    registerClass<MFolderEditorConstructor>(MEditorConstructor::classRecord(),
                                            &createDefaultInstance<MFolderEditorConstructor>);
    // A function-local static is built on the first call only, so calling this function again does
    // not add a second start-up hook.
    static FInitializer start(&PFolderTrackView::registerFolderTrackComponents, "PFolderTrackView");
}

} // namespace lumetra
