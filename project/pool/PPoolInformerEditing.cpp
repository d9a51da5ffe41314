// The pool table's reactions: change notifications of media items, renaming rows, clicks
// in the cells (record folder, origin time in place, waveform preview, description,
// editor) and the edited origin time as an undoable command.
#include "project/pool/PPoolInformer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/images/AudioImage.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/text/UTranslator.h"
#include "framework/editors/GViewer.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GTree.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MOriginTimeCommand.h"
#include "platform/dialogs/Alerts.h"
#include "project/pool/PPoolController.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UTextView.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UPopupWindow.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>
#include <cstring>

namespace lumetra {

namespace {

// A media item's change flag: its origin time moved, and with it its regions'.
constexpr uint32_t kChangedOrigin = 0x100;

// One time stamp for every pool informer: the last redraw for a growing file.
int64_t gRecordingRedraw = 0;
// Null means the system's steady clock; setClockForTesting puts another source here for all
// informers.
PPoolInformer::Clock gClock = nullptr;

// The values are only good for differences. The steady clock never runs backwards, so setting the
// system time can't stall the redraws.
int64_t nowMilliseconds()
{
    if (gClock)
        return gClock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Null for region and folder rows as well as for no row.
PMediaDescriptor* mediaOf(GTreeEntry* entry)
{
    return entry ? dynamic_cast<PMediaDescriptor*>(entry->getDataObject()) : nullptr;
}

PRegionClip* regionOf(GTreeEntry* entry)
{
    return entry ? dynamic_cast<PRegionClip*>(entry->getDataObject()) : nullptr;
}

// The previewer counts frames in 32 bits.
int32_t previewFrames(int64_t frames) { return int32_t(std::clamp<int64_t>(frames, 0, INT32_MAX)); }

// The entry itself counts as inside, so the audio folder passes as lying inside the audio folder.
bool isInside(const GTreeEntry* entry, const GTreeEntry* folder)
{
    for (; entry; entry = entry->getParent())
        if (entry == folder)
            return true;
    return false;
}

} // namespace

// Clears the redraw stamp too, because a stamp taken from the previous clock can't be compared
// with times from the new one.
void PPoolInformer::setClockForTesting(Clock clock)
{
    gClock = clock;
    gRecordingRedraw = 0;
}

// Looks at the first view only. Null when there is no view, or the view or its controller is of
// another kind, so callers must test the result.
PPoolController* PPoolInformer::getPoolController() const
{
    auto* viewer = dynamic_cast<GViewer*>(getView(0));
    return viewer ? dynamic_cast<PPoolController*>(viewer->getController()) : nullptr;
}

// --- Notifications ---------------------------------------------------------------------------

bool PPoolInformer::followRegionRows(PPool* pool, PMediaDescriptor* item)
{
    auto* clip = dynamic_cast<PAudioClip*>(item);
    GTree* tree = pool ? pool->getTree() : nullptr;
    // No row is looked up unless the clip reports changed events, so other notifications end here
    // cheaply.
    GTreeEntry* row = tree && clip && (clip->getChangeFlags() & PAudioClip::kChangedClipEvents) ? pool->findEntry(clip)
                                                                                                : nullptr;
    if (!row)
        return false;
    std::vector<MRegionMarker*> markers;
    {
        // The accessor lives only in this block: the markers are gathered first, and the rows
        // change after it is gone.
        MAudioClipAccessor accessor(clip, MAudioClipAccessor::kRead);
        accessor.first();
        // The comparison is by exact class name, which is what makes the static cast below valid;
        // other events are skipped.
        while (MEvent* event = accessor.next())
            if (std::strcmp(event->getClassName(), "MRegionMarker") == 0)
                markers.push_back(static_cast<MRegionMarker*>(event));
    }
    bool changed = false;
    std::vector<MRegionMarker*> shown;
    for (GTreeEntry* child = row->getFirstChild(); child;) {
        // Taken before the child may be removed, since its link to the next row can't be relied on
        // afterwards.
        GTreeEntry* next = child->getNextSibling();
        // Rows without a region marker are left alone.
        if (auto* region = dynamic_cast<PRegionClip*>(child->getDataObject()); region && region->getRegion()) {
            if (std::find(markers.begin(), markers.end(), region->getRegion()) == markers.end()) {
                // The row's marker lives on only in an undo step: the row goes, not the marker.
                row->removeChild(child);
                changed = true;
            } else {
                shown.push_back(region->getRegion());
            }
        }
        child = next;
    }
    for (MRegionMarker* marker : markers)
        if (std::find(shown.begin(), shown.end(), marker) == shown.end()) {
            tree->insertEntry(row, new PRegionClip(clip, marker), marker->getName());
            changed = true;
        }
    // The tree is marked once after all rows are settled, and not at all if nothing changed.
    if (changed)
        tree->setModified();
    return changed;
}

void PPoolInformer::update(CmObject* sender, int32_t hint)
{
    // removeObjects sets this flag after removing regions. It swallows exactly one notification,
    // which the controller doesn't get to see either.
    if (flags_ & kRegionsRemoved) {
        flags_ &= ~kRegionsRemoved;
        return;
    }
    // The controller hears of the change before any row is updated, whatever the sender is.
    if (PPoolController* controller = getPoolController())
        controller->update(sender, hint);
    GTree* tree = getTree();
    if (auto* clip = dynamic_cast<PAudioClip*>(sender)) {
        if (isLibrary() && tree)
            tree->setModified();
        GTreeEntry* entry = tree ? tree->findEntry(clip) : nullptr;
        const uint32_t changes = clip->getChangeFlags();
        // A change of the events ends here whether or not rows are updated, so the origin and
        // recording steps below don't run for it.
        if (changes & PAudioClip::kChangedClipEvents) {
            // A change of the one event the clip names leaves the rows as they are.
            if (!entry || !clip->getChangingEvent())
                updateEntry(clip, false, true);
            return;
        }
        // The region rows show times that depend on the clip's origin, so they are refreshed along
        // with it. The clip's own row follows further down, unless it is recording.
        if ((changes & kChangedOrigin) && entry)
            for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
                if (child->getDataObject())
                    updateEntry(child, false, true);
        // A growing file can report changes very often. Its row is not updated each time; the
        // views are redrawn at intervals instead, and only while the info column is visible.
        if (clip->isRecording()) {
            UView* first = getView(0);
            auto* viewer = dynamic_cast<GTreeViewerBase*>(first);
            UColumnList* columns = viewer ? viewer->getColumnList() : nullptr;
            UColumn* info = columns ? columns->findColumn(kInfo) : nullptr;
            if (!info || !info->isShown())
                return;
            const int64_t now = nowMilliseconds();
            // Zero means no redraw has happened since the last reset, so the first notification of
            // a recording always draws. Later ones must wait for the interval, which all informers
            // share.
            if (gRecordingRedraw != 0 && now - gRecordingRedraw < kRecordingRedrawInterval)
                return;
            gRecordingRedraw = now;
            UView* last = nullptr;
            for (int32_t i = 0; UView* view = getView(i); ++i) {
                view->invalidateAll();
                last = view;
            }
            // Invalidating only marks the views; the window is told to handle its update now
            // instead of later. This is done for the last view's window.
            if (UWindow* window = last ? last->getWindow() : nullptr)
                window->handleUpdateEvent();
            return;
        }
        // An update from a clip that is not recording resets the stamp, so the next recording
        // draws at once.
        gRecordingRedraw = 0;
        updateEntry(clip, false, false);
        return;
    }
    // Other media items have neither region rows nor recording redraws to care for, so a plain
    // update of their row is enough.
    if (dynamic_cast<PMediaDescriptor*>(sender))
        updateEntry(sender, false, false);
}

// --- Renaming --------------------------------------------------------------------------------

bool PPoolInformer::canRename(CmObject* object)
{
    // Checked first, so nothing in the pool can be renamed during a recording.
    if (gTransport().isPunchedIn())
        return false;
    if (dynamic_cast<PRegionClip*>(object))
        return true;
    // An item in the trash keeps its name. Without a pool there is no trash to look in, and the
    // item counts as renamable.
    if (auto* item = dynamic_cast<PMediaDescriptor*>(object))
        return !pool_ || !pool_->isInTrash(item);
    // Folder rows end up here, as they are neither regions nor media items.
    return false;
}

bool PPoolInformer::setTitle(CmObject* object, const char* title)
{
    if (auto* region = dynamic_cast<PRegionClip*>(object)) {
        MRegionMarker* marker = region->getRegion();
        if (!marker)
            return false;
        // A null title becomes an empty name. The command is released after it has been performed,
        // which ends this function's hold on it.
        auto* command = new MRenameCommand(marker, title ? title : "", region->getClip());
        // Unlike an event's rename elsewhere, a region renamed in the pool is an undo step.
        command->setFlag(MCommand::kChanged, true);
        command->perform(tr("Rename Region"), pool_ ? pool_->getRoot() : nullptr);
        command->release();
        return true;
    }
    // Media items are renamed by the pool, so without one the call fails; the result is the pool's
    // own answer.
    if (auto* item = dynamic_cast<PMediaDescriptor*>(object))
        return pool_ && pool_->renameMediaFile(item, title, true);
    return false;
}

bool PPoolInformer::renameObject(GTreeEntry* entry, const char* newName)
{
    // Folder rows have no data object and are refused.
    return entry && entry->getDataObject() && setTitle(entry->getDataObject(), newName);
}

// --- Clicks ----------------------------------------------------------------------------------

bool PPoolInformer::clickFolderStatus(GTreeEntry* folder)
{
    if (!pool_ || isLibrary())
        return false;
    GTreeEntry* audio = pool_->getAudioFolder();
    // The audio folder itself is allowed, as are folders at any depth below it. Clicking the
    // current record folder again does nothing.
    if (!audio || folder == pool_->getRecordFolder() || !isInside(folder, audio))
        return false;
    pool_->setRecordFolder(folder);
    if (PPoolController* controller = getPoolController())
        controller->updateRecordFolderText(true);
    return true;
}

bool PPoolInformer::editOriginTime(PMediaDescriptor* item, const URect& cell, UView* view)
{
    auto* viewer = dynamic_cast<GTreeViewerBase*>(view);
    if (!viewer)
        return false;
    // The item keeps its origin in seconds, while the user edits it in the transport's display
    // format. setCellValue converts it back.
    const TTime shown(gTransport().getDisplayDomain(), TTime(gSecondsDomain, item->getOriginTime()));
    auto* value = new TTimeValue(shown, true);
    value->setNoOffset(true);
    URect frame = cell;
    // Only the control is moved in to line up with the text; the viewer still gets the whole cell.
    frame.left += kTextInset;
    auto* control = new TTimeControl(frame, 0, value, nullptr, 0);
    // The control has been given the value by now, so the reference from new is dropped here.
    value->release();
    viewer->startEditControl(control, cell, GTreeViewerBase::kEditCell);
    // Tells whether the viewer really took the control as its current one.
    return viewer->getEditControl() == control;
}

int64_t PPoolInformer::imagePreviewOffset(int64_t length, const UPoint& where, const URect& cell)
{
    // A click in the margin at the left edge, or a position outside the cell, means playing from
    // the start. The width test also keeps the division below from dividing by zero.
    if (!cell.pointInside(where) || where.x <= cell.left + kImagePreviewMargin || cell.getWidth() <= 0)
        return 0;
    // Multiplying before dividing keeps the precision. For 48000 frames, a cell starting at 100
    // that is 200 wide and a click at 150, beyond the margin, the result is 48000 * 50 / 200 =
    // 12000.
    return length * (where.x - cell.left) / cell.getWidth();
}

// False only when there is no controller. An object that can't be played still counts as handled.
bool PPoolInformer::previewImage(CmObject* object, const URect& cell, UView* viewer)
{
    PPoolController* controller = getPoolController();
    if (!controller)
        return false;
    if (auto* region = dynamic_cast<PRegionClip*>(object)) {
        // A region plays from its own start for its full length, wherever in the picture the click
        // fell.
        controller->startPreview(region->getClip(), previewFrames(region->getStart()), previewFrames(region->getLength()));
        return true;
    }
    auto* clip = dynamic_cast<PAudioClip*>(object);
    if (!clip)
        return true;
    // While the image is busy the click is accepted, but no preview starts.
    if (PAudioImage* image = clip->getCurrentImage(); image && image->isBusy())
        return true;
    UPoint where;
    if (viewer)
        viewer->getMousePosition(where);
    const int64_t length = clip->getLength();
    const int64_t offset = imagePreviewOffset(length, where, cell);
    // Plays from the clicked point to the end: an offset of 12000 in 48000 frames leaves 36000.
    // Both numbers are clamped to 32 bits separately.
    controller->startPreview(clip, previewFrames(offset), previewFrames(length - offset));
    return true;
}

void PPoolInformer::showDescription(PMediaDescriptor* item, const URect& cell, UView* viewer)
{
    CmStr text, tape;
    item->getDescriptionText(text);
    item->getTapeText(tape);
    // The line break goes in only between two texts, so a lone description or tape text has no
    // empty line.
    if (!text.isEmpty() && !tape.isEmpty())
        text.append("\n");
    text.append(tape.text());
    if (text.isEmpty() || !viewer)
        return;
    UScheme* scheme = UScheme::getCurrentScheme();
    // The view's own font is the scheme's font 1 in named colour 0.
    auto* view = new UTextView(URect(), text.text(), 1);
    // Without a scheme the text sits directly at the pop-up's edge.
    const int32_t margin = scheme ? scheme->getMetric(0) : 0;
    URect bounds;
    measureText(view->getFont(), text.text(), bounds);
    const int32_t width = bounds.getWidth() + 2 * margin;
    const int32_t height = bounds.getHeight() + 2 * margin;
    UPoint corner(cell.left, cell.top);
    // The pop-up is placed in global coordinates, whereas the cell is given in those of the view.
    viewer->localToGlobal(corner);
    URect inner(margin, margin, width - margin, height - margin);
    view->setFrame(inner, false);
    // The pop-up's lower edge lies on the cell's top, so the cell stays visible. With a margin of
    // 4, text of 100 by 20 and the corner at (300, 200), it spans (300, 172) to (408, 200).
    auto* popup = new UPopupWindow(URect(corner.x, corner.y - height, corner.x + width, corner.y), 0, nullptr);
    // The pop-up takes the view over.
    if (!popup->addChild(view))
        view->release();
    if (UWindow* window = viewer->getWindow())
        window->attachWindow(popup);
    // The desktop's popup plane holds the window until it closes, which it does when it
    // loses the focus.
    popup->setStateBits(UWindow::kStateCloseOnDeactivate, true);
    popup->show();
}

// Opens an editor for an item, or for the clip of a region with that region's marker selected.
// True means the click was dealt with, even if no window opened.
bool PPoolInformer::openEditor(GTreeEntry* entry)
{
    PMediaDescriptor* item = mediaOf(entry);
    PRegionClip* region = regionOf(entry);
    if (region) {
        if (!region->getRegion())
            return false;
        // From here on a region is treated as its clip; the region itself matters only for the
        // marker message.
        item = region->getClip();
    }
    if (!item || (pool_ && pool_->isInTrash(item)))
        return false;
    const bool present = item->getFileStatus() == PMediaDescriptor::kStatusPresent;
    // An item that is not ready and whose file is not present can't be edited. The user may have
    // it reconstructed if that is possible, or else have the files searched for.
    if (!item->isReady() && !present) {
        const bool rebuild = item->canReconstruct();
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::note;
        request.message = tr("Can not open editor: Media file is missing!");
        request.buttons = {tr(rebuild ? "Reconstruct" : "Find"), tr("Cancel")};
        if (dialogs::alertBackend().run(request).button == 1) {
            if (rebuild)
                item->reconstruct();
            else if (pool_)
                pool_->checkFiles(true, false);
        }
        // No editor follows even after a successful repair; the user has to click again.
        return true;
    }
    // Prepared once for both cases below, an editor that is already open and a new one. It is sent
    // only for regions.
    FMessage select("Select Region Marker");
    if (region)
        select.setObject("Marker", region->getRegion(), 0);
    UDesktop* desktop = UDesktop::getDesktop();
    if (item->isReady() && present && desktop)
        if (UWindow* open = desktop->findWindowForModel("UWindow", item)) {
            open->bringToFront();
            if (region)
                open->handleMessage(&select);
            return true;
        }
    auto* context = new MEditContext(pool_ ? pool_->getRoot() : nullptr);
    // The context covers the whole item, with its length given in seconds.
    context->setEnd(TTime(gSecondsDomain, item->getLengthInSeconds()));
    CmObject* made = FComponentManager::createView(item, context, "Editor Window", 0);
    context->release();
    if (auto* window = dynamic_cast<UWindow*>(made)) {
        // The new window is attached to the parent of the pool's window if there is one, otherwise
        // to the pool's window itself.
        if (UView* first = getView(0))
            if (UWindow* owner = first->getWindow())
                (owner->getParentWindow() ? owner->getParentWindow() : owner)->attachWindow(window);
        // Sent before the window is shown, so it appears with the marker already selected.
        if (region)
            window->handleMessage(&select);
        window->show();
        // A shown window keeps the maker's reference as its own until it closes.
    } else if (made) {
        // Something that is not a window can't be shown, so the reference that came with it is
        // given back.
        made->release();
    }
    return true;
}

bool PPoolInformer::onCellClick(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t)
{
    if (!entry)
        return false;
    CmObject* data = entry->getDataObject();
    // Folder rows react only in the status column, where a click chooses the record folder.
    if (!data)
        return column == kStatus && clickFolderStatus(entry);
    // A click in any of these columns stops a running preview first. In the image column a new one
    // may then start from the clicked point.
    if (column >= 1)
        if (PPoolController* controller = getPoolController(); controller && controller->isPreviewing())
            controller->stopPreview();
    PMediaDescriptor* item = mediaOf(entry);
    switch (column) {
    case kMedia:
        return openEditor(entry);
    case kOriginTime:
        // A region has no origin time of its own to edit, but the click still counts as handled.
        return item ? editOriginTime(item, cell, viewer) : true;
    case kImage:
        // The click counts as handled even when there was no controller to play anything.
        return previewImage(data, cell, viewer) || true;
    case kInfo:
        if (item)
            showDescription(item, cell, viewer);
        return true;
    default:
        return true;
    }
}

bool PPoolInformer::setCellValue(GTreeEntry* entry, int32_t column, CmObject* value, const URect&)
{
    PMediaDescriptor* item = mediaOf(entry);
    auto* time = dynamic_cast<TTimeValue*>(value);
    if (column != kOriginTime || !item || !time)
        return false;
    // Converted back to seconds, the unit in which the item keeps its origin, so that the two can
    // be compared.
    const double seconds = TTime(gSecondsDomain, time->getTime()).getValue();
    // An edit that leaves the time as it was is accepted but creates no command, and so no empty
    // undo step.
    if (seconds != item->getOriginTime()) {
        auto* command = new MOriginTimeCommand(item, seconds);
        command->perform(tr("Set Origin Time"), pool_ ? pool_->getRoot() : nullptr);
        command->release();
    }
    return true;
}

bool PPoolInformer::onCellEdited(CmObject* value, int32_t column, GTreeEntry* entry)
{
    // Takes the same path as a value set directly. The empty rectangle does no harm, as
    // setCellValue ignores it.
    return setCellValue(entry, column, value, URect());
}

} // namespace lumetra
