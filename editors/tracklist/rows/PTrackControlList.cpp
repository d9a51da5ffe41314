/*
 * Keeps one row of controls for each entry of a track list, stacked in a column, and turns mouse
 * actions on the column into selecting, resizing and moving tracks. A change of the list reaches
 * update(), which runs sync() to match rows to entries; a change of the scale runs layout() alone,
 * and layout() ends by fitting the column's height to its rows. onMouseDown() sorts out a press
 * and may hand it to resizeTracks() or moveTracks(), which run their own event loops until the
 * button is up. A move first finds its place with dragTargetAt() and then builds one macro command
 * in dropTracks(). Row numbers equal entry numbers throughout, so rows_ must keep the list's
 * order.
 */
#include "editors/tracklist/rows/PTrackControlList.h"

#include "editors/tracklist/rows/PTrackControls.h"
#include "editors/timeview/PTimeEditController.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/automation/MAutomationNode.h"
#include "model/MDataNode.h"
#include "model/MFolderTrack.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/USprite.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UScroller.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lumetra {

PTrackControlList::PTrackControlList(const URect& frame, PTrackList* list) : UView(frame, nullptr), list_(list)
{
    // A click on a row, and the end of a name edit, leave the keys with the list, so that
    // the window's commands (Undo, ...) reach the project.
    setWantsFocus(true);
    if (list_) {
        list_->addDependent(this);
        // The rows' heights change on the scale alone (a zoom, the height slider).
        scale_ = list_->getScale();
        if (scale_) {
            scale_->retain();
            scale_->addDependent(this);
        }
        sync();
    }
}

// Dependencies end before the rows go, so that no notice from the scale or the list can start a
// sync() or layout() on half-dropped rows. The scale was retained and is released here; the list
// was not.
PTrackControlList::~PTrackControlList()
{
    if (scale_) {
        scale_->removeDependent(this);
        scale_->release();
    }
    if (list_)
        list_->removeDependent(this);
    for (Row& row : rows_)
        drop(row);
}

PTrackControls* PTrackControlList::getControls(int32_t row) const
{
    // In range, the answer can still be null: an entry for which no controls could be made has a
    // row without them.
    return row >= 0 && row < countRows() ? rows_[size_t(row)].controls : nullptr;
}

// Undoes what sync() did for a row: the entry and the controls forget each other before the
// controls leave the column and their reference is given up. The entry is released last because
// the steps above still use it.
void PTrackControlList::drop(Row& row)
{
    if (row.controls) {
        row.entry->removeView(row.controls);
        row.controls->setEntry(nullptr);
        removeChild(row.controls);
        row.controls->release();
        row.controls = nullptr;
    }
    row.entry->release();
}

// Rows are matched by entry pointer, so surviving entries keep their controls and whatever state
// those hold. With rows A, B, C and a list now reading C, A, D, the new rows are C and A as they
// were and D freshly made; B is left over in rows_ and dropped.
void PTrackControlList::sync()
{
    if (!list_)
        return;
    std::vector<Row> next;
    next.reserve(size_t(list_->getEntryCount()));
    for (int32_t i = 0; i < list_->getEntryCount(); ++i) {
        PTrackListEntry* entry = list_->getEntry(i);
        auto kept = std::find_if(rows_.begin(), rows_.end(), [entry](const Row& row) { return row.entry == entry; });
        if (kept != rows_.end()) {
            next.push_back(*kept);
            // Taking the kept row out leaves in rows_ just the rows whose entries are gone, which
            // the loop at the end drops. Its reference on the entry travels with it, so a kept
            // entry isn't retained again.
            rows_.erase(kept);
            continue;
        }
        entry->retain();
        Row row{entry, nullptr};
        // The factory may answer nothing or a view of another class. The row is then added without
        // controls, because leaving it out would shift the numbers of the rows below it.
        CmObject* made = FComponentManager::createView(entry->getTrackEvent(), nullptr, kCategory, 0);
        if (made && made->isA("PTrackControls")) {
            row.controls = static_cast<PTrackControls*>(made);
            row.controls->setEntry(entry);
            entry->addView(row.controls);
            row.controls->updateFrame();
            addChild(row.controls);
        } else if (made) {
            made->release();
        }
        next.push_back(row);
    }
    for (Row& gone : rows_)
        drop(gone);
    rows_ = std::move(next);
    layout();
    // The window always has a track to act on: with none selected, the first one is.
    if (list_->getEntryCount() > 0 && !list_->getFirstSelected())
        list_->getEntry(0)->setSelected(true);
}

// With a scale, row i reaches from position i to position i + 1: positions 0, 20 and 60 give rows
// 0 to 20 and 20 to 60, each as wide as the column. Without a scale, controls keep their own top
// and height and just take the width.
void PTrackControlList::layout()
{
    UScale* scale = list_ ? list_->getScale() : nullptr;
    // Each row's bottom is the next row's top: one position look-up a row.
    int32_t top = 0;
    if (scale)
        scale->getPosition(0, top);
    for (size_t i = 0; i < rows_.size(); ++i) {
        PTrackControls* controls = rows_[i].controls;
        int32_t bottom = 0;
        if (scale)
            scale->getPosition(int32_t(i) + 1, bottom);
        if (controls) {
            if (!scale) {
                top = controls->getFrame().top;
                bottom = top + controls->getFrame().getHeight();
            }
            controls->setFrame(URect(0, top, getWidth(), bottom), true);
            controls->updateFrame();
        }
        // Done for rows without controls too, so their space stays empty and the next row still
        // starts at its own position.
        top = bottom;
    }
    fitHeight();
}

// One default row of free space follows the last row, the result fills at least the scroll view,
// and a height drag adds its extra rows on top. With a lowest bottom of 200, a default size of 20
// and a scroll view 150 high the answer is 220; with a scroll view 400 high it is 400. A column
// without rows gets no free row.
int32_t PTrackControlList::getNeededHeight() const
{
    UScale* scale = list_ ? list_->getScale() : nullptr;
    int32_t height = lowestBottom();
    if (scale && height != 0)
        height += scale->getDefaultSize();
    if (UView* scroll = getScrollView())
        height = std::max(height, scroll->getHeight());
    if (list_ && list_->isHeightDragging() && scale)
        height += PTrackList::kHeightDragRows * scale->getDefaultSize();
    return height;
}

void PTrackControlList::fitHeight()
{
    const int32_t needed = getNeededHeight();
    if (fitting_ || needed == getHeight())
        return;
    // The new frame's resize notice lays the rows out again; that pass leaves the height be.
    fitting_ = true;
    URect frame = getFrame();
    frame.bottom = frame.top + needed;
    // While row heights are dragged the column sets its own frame directly and leaves the parent's
    // setChildFrame() out; otherwise a parent, if there is one, is asked to do it.
    if (getParent() && !(list_ && list_->isHeightDragging()))
        getParent()->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
    fitting_ = false;
}

// A notice from the list may mean other entries or another order, so rows are matched again. One
// from the scale changes positions alone, and the existing rows are just laid out anew.
void PTrackControlList::update(CmObject* sender, int32_t hint)
{
    if (list_ && sender == list_) {
        sync();
        return;
    }
    if (scale_ && sender == scale_) {
        layout();
        return;
    }
    UView::update(sender, hint);
}

bool PTrackControlList::handleMessage(FMessage* message)
{
    if (!message || message->getID() != UContextMenu::kContextMenuMessage)
        return UView::handleMessage(message);
    if (auto* where = dynamic_cast<UPoint*>(message->getObject("Where")); where && list_) {
        UView* hit = findViewAt(*where, false);
        PTrackListEntry* entry =
            hit && hit != this && hit->isA("PTrackControls") ? static_cast<PTrackControls*>(hit)->getEntry() : nullptr;
        // A press on an unselected row selects that row alone before the menu is filled. On a row
        // already selected the selection stays, so commands for the selected tracks still cover
        // them all.
        if (entry && !entry->isSelected()) {
            list_->deselectAll();
            entry->setSelected(true);
        }
    }
    CmObject* object = message->getObject("ContextMenu");
    if (object && object->isA("UContextMenu")) {
        auto* menu = static_cast<UContextMenu*>(object);
        const char* const kTrackClass = "Track Class";
        for (int32_t i = 0; i < FComponentManager::countComponents(kTrackClass); ++i) {
            const char* kind = FComponentManager::getComponentName(kTrackClass, i);
            if (!kind)
                continue;
            // The translated text's "%s" takes the kind's name; nothing else of it is read
            // as a format.
            std::string title = tr("Add %s Track");
            if (const size_t at = title.find("%s"); at != std::string::npos)
                title.replace(at, 2, tr(kind));
            // The command carries the kind's untranslated name, by which it is identified; the
            // translation goes into the title alone.
            menu->appendCommand("AddTrack", kind, title.c_str());
        }
        if (UMenu* items = menu->getMenu(); items && items->countItems() > 0)
            items->addSeparator();
        menu->appendCommand("AddTrack", "Multiple", tr("Add Multiple Tracks..."));
        struct ProjectCommand {
            const char* name;
            const char* title; // none: the command's own
        };
        for (const ProjectCommand& c : {ProjectCommand{"Remove Track", "Remove Selected Tracks"},
                                        ProjectCommand{"Show Used Automation", "Show Used Automation For All Tracks"},
                                        ProjectCommand{"Hide All Automation", nullptr}}) {
            GCommand* command = GCommandManager::instance().findCommand("Project", c.name);
            // A command that isn't registered or isn't enabled at this moment is left out of the
            // menu rather than shown greyed.
            if (command && command->isEnabled())
                menu->appendCommand("Project", c.name, c.title ? tr(c.title) : command->getDisplayName().text());
        }
    }
    // The views around the column add their items after these.
    setMessageAnswer(message, 2);
    return true;
}

void PTrackControlList::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    // The rows take their width from the column, so a new width has to reach them. When the resize
    // came from fitHeight(), its flag stops this pass from resizing again.
    layout();
}

namespace {
constexpr int32_t kPrimaryButton = 1;
} // namespace

// The controller is reached through the window's owner, and a break anywhere on that way gives
// null. Callers must cope with null: resizing and moving then work without telling a controller.
GEditController* PTrackControlList::editController() const
{
    UWindow* window = getWindow();
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    CmObject* object = owner ? owner->getOwnerObject() : nullptr;
    return object && object->isA("GEditController") ? static_cast<GEditController*>(object) : nullptr;
}

PTimeEditController* PTrackControlList::timeEditController() const
{
    GEditController* controller = editController();
    return controller && controller->isA("PTimeEditController") ? static_cast<PTimeEditController*>(controller)
                                                                 : nullptr;
}

bool PTrackControlList::inResizeZone(const UPoint& where)
{
    UView* hit = findViewAt(where, false);
    return hit && hit != this && hit->isA("PTrackControls") && isInResizeZone(where, hit);
}

// The column takes the mouse only over a row's lower edge: elsewhere the row's controls
// keep their own hover (their cursors and help).
bool PTrackControlList::onMouseEnter(const UPoint& where)
{
    if (!inResizeZone(where))
        return false;
    setCursor(UCursor::getThemeCursor(kResizeCursor));
    return true;
}

bool PTrackControlList::onMouseMove(const UPoint& where)
{
    // The controller keeps the column as the mouse-over view while none of its rows takes
    // the mouse, though it set the arrow meanwhile: the cursor is asked for again (the same
    // cursor again changes nothing).
    if (inResizeZone(where)) {
        setCursor(UCursor::getThemeCursor(kResizeCursor));
        return true;
    }
    // Off the edge: the arrow again, and the mouse goes to what lies under it.
    setCursor(nullptr);
    return false;
}

// Cases are tried in a fixed order: empty space, the row's lower edge, a control inside the row,
// modifier clicks, then a plain click that may become a drag. Each path answers true, so the press
// goes no further than the column.
bool PTrackControlList::onMouseDown(const UPoint& where)
{
    UView* hit = findViewAt(where, false);
    UController* controller = UController::getController();
    if (!hit || hit == this) {
        // Empty space lies beside or below the rows; a double click there adds a default track, a
        // single one does nothing.
        if (controller && controller->isDoubleClick()) {
            GCommand add("AddTrack", "Default", nullptr);
            add.execute(0);
        }
        return true;
    }
    if (!hit->isA("PTrackControls") || !list_)
        return true;
    auto* controls = static_cast<PTrackControls*>(hit);
    PTrackListEntry* entry = controls->getEntry();
    if (!entry)
        return true;
    // The edge goes before the controls: with border set no inner control is looked up, so a
    // button reaching into the lower edge can't take the press from a resize.
    const bool border = isInResizeZone(where, controls);
    // A control under the mouse (a switch, a button) takes the click first; a name field
    // lets the row be selected before it hears the click.
    UView* inner = border ? nullptr : findViewAt(where, true);
    // The order of the conditions matters: the click is passed on in the last one, so a name field
    // doesn't hear it here but further down, after the selection. When a control takes the click,
    // the selection stays as it is.
    if (inner && inner->isA("UControl") && std::strcmp(inner->getClassName(), "UTextEdit") != 0 &&
        UView::onMouseDown(where))
        return true;
    const uint32_t modifiers = controller ? controller->getModifiers() : 0;
    constexpr uint32_t kShift = 1, kCommand = 4;
    const int32_t index = list_->indexOfEntry(entry);
    // Shift selects the rows up to the clicked one; Shift or Command toggles it.
    auto toggle = [&] {
        // With the first selected row at 2 and a Shift click on row 6, the loop selects 3, 4 and 5
        // and the toggle adds 6. With nothing selected, or on a row that is already selected,
        // Shift just toggles the clicked row.
        if (!entry->isSelected() && (modifiers & kShift))
            if (PTrackListEntry* first = list_->getFirstSelected()) {
                const int32_t from = list_->indexOfEntry(first);
                for (int32_t i = std::min(from, index) + 1; i < std::max(from, index); ++i)
                    list_->getEntry(i)->setSelected(true);
            }
        entry->setSelected(!entry->isSelected());
    };
    if (border) {
        if (modifiers & (kShift | kCommand)) {
            toggle();
        } else if (!entry->isSelected()) {
            // resizeTracks() acts on selected entries, so an unselected row must be selected first
            // for its own edge to move it.
            list_->deselectAll();
            entry->setSelected(true);
        }
        // Command alone resizes all rows; together with Shift the comparison fails and just the
        // selected ones follow.
        resizeTracks(where, controls, modifiers == kCommand);
        return true;
    }
    if (modifiers & (kShift | kCommand)) {
        toggle();
        // A Command click still reaches the row's own views after the toggle; one with Shift ends
        // here.
        if (!(modifiers & kShift))
            UView::onMouseDown(where);
        return true;
    }
    // Remembered because a press on a selected row may start a drag of several tracks. Reducing
    // the selection to this row has to wait until the button is up without a drag.
    const bool wasSelected = entry->isSelected();
    if (!wasSelected) {
        list_->deselectAll();
        entry->setSelected(true);
    }
    if (UView::onMouseDown(where))
        return true;
    // Held and moved: the selected tracks are dragged, and stay selected.
    // Only the primary button drags; a secondary press opens the row's menu.
    if (UController* application = controller) {
        // Events are still handled while waiting. Moving further than the slop on either axis
        // starts the drag, which gets the original press point rather than the current one.
        while ((getMouseButtons() & kPrimaryButton) != 0) {
            UPoint mouse;
            getMousePosition(mouse);
            if (std::abs(mouse.x - where.x) > kDragSlop || std::abs(mouse.y - where.y) > kDragSlop) {
                moveTracks(where, controls);
                return true;
            }
            if (!application->runOnce())
                break;
        }
    }
    if (wasSelected) {
        bool others = false;
        for (int32_t i = 0; i < list_->getEntryCount() && !others; ++i)
            others = i != index && list_->getEntry(i)->isSelected();
        if (others) {
            list_->deselectAll();
            entry->setSelected(true);
        }
    }
    return true;
}

namespace {

constexpr uint32_t kDeviceFolderId = MFolderTrack::kDeviceFolderId;

bool isDeviceFolder(const MEvent* event)
{
    return event && event->isA("MTrackEvent") && static_cast<const MTrackEvent*>(event)->isFolder() &&
           event->getAttributes().getInt64Value(kDeviceFolderId) > 0;
}

MEvent* firstEventOf(MDataNode* node) { return node && node->getEventCount() > 0 ? node->getEvent(0) : nullptr; }

MDataNode* topLevelOf(MDataNode* node)
{
    MRoot* root = node ? node->getRoot() : nullptr;
    return root ? root->getTrackList() : nullptr;
}

// Answers -1 for a missing node or an event that isn't in it; dropTracks() relies on this to
// refuse the drop.
int32_t indexIn(MDataNode* node, MEvent* event)
{
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (node->getEvent(i) == event)
            return i;
    return -1;
}

// Reading ends at the first event that isn't a track event. Together with collectTrack() this
// recurses through nested folders.
void collectTrackEvents(MDataNode* node, CmLinkedList& list)
{
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (!event->isTrackEvent())
            break;
        PTrackControlList::collectTrack(event, list);
    }
    accessor->release();
}

bool holds(const CmLinkedList& list, const CmObject* object)
{
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (list.at(i) == object)
            return true;
    return false;
}

} // namespace

// Both nodes must be of the same class, and a device folder may go to the top level alone. Tracks
// of an automation node, and tracks entering or leaving a node whose first event is a device
// folder, may just change places within their own node. A track without a parent node can't move.
bool PTrackControlList::canMoveInto(MDataNode* destination, MEvent* track)
{
    MDataNode* parent = track ? track->getParentNode() : nullptr;
    if (!destination || !parent || std::strcmp(destination->getClassName(), parent->getClassName()) != 0)
        return false;
    if (isDeviceFolder(track) && destination != topLevelOf(destination))
        return false;
    const bool bad = parent->isA("MAutomationNode") || isDeviceFolder(firstEventOf(destination)) ||
                     isDeviceFolder(firstEventOf(parent));
    return !bad || destination == parent;
}

// Lists the track itself, then what lies in its node, then its automation tracks, at all depths.
// The drag uses the list to keep a track from being dropped onto itself or into its own contents.
void PTrackControlList::collectTrack(MEvent* track, CmLinkedList& list)
{
    if (!track)
        return;
    list.add(track);
    collectTrackEvents(track->getNode(), list);
    if (track->isA("MTrackEvent"))
        if (MDataNode* automation = static_cast<MTrackEvent*>(track)->getAutomation())
            collectTrackEvents(automation, list);
}

// The point must be in the column's coordinates, like the frame. For a row with left 0 and bottom
// 60, the zone starts at y 55 and x 6. There is no test for the lower or right end, so callers
// pass the row they found under the point.
bool PTrackControlList::isInResizeZone(const UPoint& point, const UView* controls)
{
    const URect& f = controls->getFrame();
    return point.y > f.bottom - 6 && point.x > f.left + 5;
}

void PTrackControlList::resizeTracks(const UPoint& start, PTrackControls* clicked, bool all)
{
    UController* application = UController::getController();
    if (!application || !list_ || !clicked)
        return;
    PTimeEditController* editor = timeEditController();
    // Retained because the event loop below handles arbitrary events, during which other
    // references to the controller may be given up.
    if (editor) {
        editor->retain();
        editor->setTracking(true);
    }
    setCursor(UCursor::getThemeCursor(kResizeCursor));
    // A copy taken once: heights are measured from the top the row had at the press, even when
    // selected rows above it grow and push it down.
    const URect frame = clicked->getFrame();
    int32_t last = -1;
    UPoint p = start;
    // The flag must be set before fitHeight(), which then adds the extra rows' height and gives
    // the tracks room to grow under the mouse.
    list_->setHeightDragging(true);
    fitHeight();
    while ((getMouseButtons() & kPrimaryButton) != 0 && application->runOnce()) {
        getMousePosition(p);
        const int32_t h = p.y - frame.top;
        if (h == last)
            continue;
        last = h;
        // Each entry keeps to its limits and to the list's snapping.
        for (int32_t i = 0; i < list_->getEntryCount(); ++i)
            if (PTrackListEntry* entry = list_->getEntry(i); entry && (all || entry->isSelected()))
                entry->setHeight(h);
        if (editor)
            PTimeEditController::noteChangeTime();
    }
    // The flag is cleared before the scale's notice, so that the layout it causes computes the
    // height without the extra rows.
    list_->setHeightDragging(false);
    if (UScale* scale = list_->getScale())
        scale->changed(1);
    if (editor) {
        editor->setTracking(false);
        editor->release();
    }
}

// Turns a target row into a node and an index there, then moves the selected tracks as one macro.
// The flag down says that the drag ended below its start. Answers false when there is no place or
// no selected track may go there.
bool PTrackControlList::dropTracks(int32_t targetRow, bool beyondLast, bool intoFolder, bool down)
{
    if (!list_ || targetRow < 0)
        return false;
    PTrackListEntry* target = beyondLast ? nullptr : list_->getEntry(targetRow);
    MTrackEvent* onto = target ? target->getTrackEvent() : nullptr;
    MDataNode* destination = nullptr;
    int32_t index = 0;
    if (onto) {
        // Into a folder, the index stays 0: the tracks go to the front of the folder's contents.
        if (intoFolder && onto->isFolder()) {
            destination = onto->getNode();
        } else {
            destination = onto->getParentNode();
            index = indexIn(destination, onto);
        }
    } else if (beyondLast) {
        MRoot* root = list_->getSource();
        destination = root ? root->getTrackList() : nullptr;
        index = targetRow;
    }
    if (!destination || index < 0)
        return false;
    auto* macro = new MMacroCommand;
    MRoot* root = nullptr;
    for (int32_t i = 0; i < list_->getEntryCount(); ++i) {
        PTrackListEntry* entry = list_->getEntry(i);
        MTrackEvent* track = entry && entry->isSelected() ? entry->getTrackEvent() : nullptr;
        if (!track)
            continue;
        CmLinkedList own;
        collectTrack(track, own);
        // Tracks are judged one by one: one that contains the target, or isn't allowed in the
        // node, is skipped while the others still move.
        if ((onto && holds(own, onto)) || !canMoveInto(destination, track))
            continue;
        const bool fromElsewhere = track->getParentNode() != destination;
        // Tracks from another node dropped downwards on index 3 go behind it, to 4, 5 and so on;
        // dropped upwards they go to 3, 4. Tracks moved down within their own node all get 3,
        // because each one leaves a place in front of the target and the index must not advance.
        const int32_t at = down && !intoFolder && fromElsewhere ? index + 1 : index;
        if (!down || fromElsewhere)
            ++index;
        macro->addCommand(new MMoveTrackCommand(track, destination, at));
        root = track->getRoot();
    }
    const bool moved = macro->getCommandCount() > 0;
    // An empty macro is not performed, so a drop that moves nothing leaves no command behind.
    if (moved)
        macro->perform(tr("Move Selected Tracks"), root);
    macro->release();
    return moved;
}

void PTrackControlList::drawDragImage(UDrawPort& port, const URect& r, DragImage image)
{
    // The colour numbers name the current drawing scheme's colours.
    UScheme* scheme = UScheme::getCurrentScheme();
    auto colour = [scheme](int32_t n) { return scheme ? scheme->getColor(n) : UColor(); };
    const int32_t m = r.top + r.getHeight() / 2;
    switch (image) {
    case DragImage::kInsertion: {
        // The bar is four pixels high around the middle; filling it inset by one leaves a
        // one-pixel edge around a two-pixel core.
        URect bar(r.left, m - 2, r.right, m + 2);
        port.setBrush(UBrush(colour(kInsertionEdgeColor)));
        port.fillRect(bar);
        port.setBrush(UBrush(colour(kInsertionColor)));
        port.fillRect(bar.inset(1));
        break;
    }
    case DragImage::kIntoFolder: {
        UPen pen(colour(kInsertionEdgeColor));
        pen.width = 2;
        port.setPen(pen);
        // An arrow pointing left: the shaft runs from the middle of the width to the tip, and two
        // short strokes form its head.
        const UPoint tip(r.left + 15, m);
        port.moveTo(UPoint(r.right - r.getWidth() / 2, m));
        port.lineTo(tip);
        port.lineTo(UPoint(r.left + 20, m - 5));
        port.moveTo(tip);
        port.lineTo(UPoint(r.left + 20, m + 5));
        break;
    }
    case DragImage::kNeutral:
        port.setBrush(UBrush(colour(kNeutralColor)));
        port.fillRect(URect(r.left, m - 1, r.right, m + 1));
        break;
    }
}

namespace {

// The sprite's callback receives just a port and the sprite, so the picture is fixed as a template
// argument, giving one function per image.
template <PTrackControlList::DragImage image>
void paintDragImage(UDrawPort& port, USprite& sprite)
{
    PTrackControlList::drawDragImage(port, sprite.getRect(), image);
}

USprite::DrawCallback callbackOf(PTrackControlList::DragImage image)
{
    using Image = PTrackControlList::DragImage;
    switch (image) {
    case Image::kInsertion:
        return &paintDragImage<Image::kInsertion>;
    case Image::kIntoFolder:
        return &paintDragImage<Image::kIntoFolder>;
    case Image::kNeutral:
        break;
    }
    return &paintDragImage<Image::kNeutral>;
}

} // namespace

int32_t PTrackControlList::lowestBottom() const
{
    int32_t maxBottom = 0;
    std::vector<UView*> children;
    getChildren(children);
    for (UView* child : children)
        maxBottom = std::max(maxBottom, child->getFrame().bottom);
    return maxBottom;
}

// Works out where a drop at p would go and which picture shows it. A negative row means no drop.
// The result goes to dropTracks() unchanged, so the choice of node here has to agree with the one
// made there.
PTrackControlList::DragTarget PTrackControlList::dragTargetAt(const UPoint& p, const UPoint& start, const URect& clicked,
                                                              int32_t maxBottom, MEvent* first,
                                                              const CmLinkedList& dragged) const
{
    DragTarget target;
    target.y = p.y;
    UScale* scale = list_ ? list_->getScale() : nullptr;
    if (!scale || clicked.pointInside(p))
        return target;
    const int32_t count = list_->getEntryCount();
    int32_t insertion = count;
    if (p.y < maxBottom) {
        if (!scale->getRowAt(p.y, target.row))
            target.row = -1;
        // The bar lies on the far side of the row as seen from the start: over row 4, a drag from
        // above puts it at position 5, the row's bottom, and one from below at position 4, its
        // top.
        insertion = target.row >= 0 && p.y > start.y ? target.row + 1 : target.row;
    } else {
        target.row = count;
        target.beyondLast = true;
    }
    if (target.row < 0)
        return target;
    PTrackListEntry* e = target.row < count ? list_->getEntry(target.row) : nullptr;
    MTrackEvent* onto = e ? e->getTrackEvent() : nullptr;
    // Onto the dragged track itself or one of its own: the row is kept, nothing moves there.
    if (onto && holds(dragged, onto))
        return target;
    int32_t mid = 0;
    if (onto && onto->isFolder()) {
        int32_t t0 = 0, t1 = 0;
        scale->getPosition(target.row, t0);
        scale->getPosition(target.row + 1, t1);
        // The half of the folder's row nearer to where the drag came from.
        mid = (t0 + t1) / 2;
        // For a folder row from 40 to 80 the middle is 60. Coming from above, 41 to 59 means into
        // the folder and from 60 on behind it; coming from below, 61 to 79 means into it and up to
        // 60 in front of it.
        target.intoFolder = (p.y > start.y && p.y < mid) || (p.y <= start.y && p.y > mid);
    }
    MDataNode* destination = onto ? (target.intoFolder ? onto->getNode() : onto->getParentNode())
                                  : (list_->getSource() ? list_->getSource()->getTrackList() : nullptr);
    // Tests the clicked track alone, as a hint while dragging; dropTracks() tests each selected
    // track again.
    if (destination && !canMoveInto(destination, first)) {
        target.row = -1;
        target.intoFolder = false;
        return target;
    }
    if (target.intoFolder) {
        target.image = DragImage::kIntoFolder;
        target.y = mid;
    } else {
        target.image = DragImage::kInsertion;
        scale->getPosition(insertion, target.y);
    }
    return target;
}

// Shows a sprite that follows the mouse until the button is up, then drops the selected tracks,
// not just the clicked one, at the last target found.
void PTrackControlList::moveTracks(const UPoint& start, PTrackControls* clicked)
{
    UController* application = UController::getController();
    PTrackListEntry* entry = clicked ? clicked->getEntry() : nullptr;
    UWindow* window = getWindow();
    if (!application || !list_ || !list_->getScale() || !entry || !window)
        return;
    GEditController* editor = editController();
    if (editor) {
        editor->retain();
        editor->setDragging(true);
    }
    // A name being typed into is finished before its track moves.
    application->endEdit(window);
    // Frame, lowest bottom and the track's contents are taken once, before the loop, and each
    // target is judged against them.
    const URect frame = clicked->getFrame();
    const int32_t maxBottom = lowestBottom();
    MTrackEvent* first = entry->getTrackEvent();
    CmLinkedList dragged;
    collectTrack(first, dragged);

    // The image lies in the window, over the column's width, centred on its reference y
    // and shifted with the mouse across; the mouse-down point is its grab point.
    UPoint grab = start;
    localToWindow(grab);
    UPoint origin(0, start.y);
    localToWindow(origin);
    const URect image(origin.x, origin.y - kDragImageHalf, origin.x + getWidth(), origin.y + kDragImageHalf);
    auto* sprite = new USprite(image, int32_t(0), callbackOf(DragImage::kNeutral), grab, uintptr_t(0));
    URect visible;
    window->getLocalRect(visible);
    {
        UDrawPort port(window);
        sprite->show(port, visible);
    }
    UScroller scroller(kDragScrollMargin);
    DragTarget target;
    DragImage shownImage = DragImage::kNeutral;
    UPoint shownAt = grab;
    UPoint p = start;
    while ((getMouseButtons() & kPrimaryButton) != 0 && application->runOnce()) {
        // The column scrolls near its visible edge; the image stays out of the moved pixels.
        if (scroller.check(this)) {
            UDrawPort port(window);
            // The order matters: hide, scroll, let the window repaint what scrolled in, and show
            // the image again on top of the finished picture.
            sprite->hide(port);
            scroller.apply();
            window->handleUpdateEvent();
            sprite->show(port, visible);
        }
        // Read after the scroll, because p is in the column's coordinates, which shift under a
        // mouse that stands still.
        getMousePosition(p);
        target = dragTargetAt(p, start, frame, maxBottom, first, dragged);
        UPoint at(p.x, target.y);
        localToWindow(at);
        // Without a change of place or picture nothing is redrawn, which avoids flicker.
        if (at == shownAt && target.image == shownImage)
            continue;
        // A new picture is drawn anew where it goes.
        UDrawPort port(window);
        sprite->hide(port);
        sprite->setCallback(callbackOf(target.image));
        sprite->setPosition(at);
        sprite->show(port, visible);
        shownImage = target.image;
        shownAt = at;
    }
    {
        // The image is gone before the drop, which can rearrange and repaint the rows beneath it.
        UDrawPort port(window);
        sprite->hide(port);
    }
    sprite->release();
    // Runs while the controller is still marked as dragging; the mark is taken off afterwards,
    // whether or not anything moved.
    if (target.row >= 0)
        dropTracks(target.row, target.beyondLast, target.intoFolder, p.y > start.y);
    if (editor) {
        editor->setDragging(false);
        editor->release();
    }
}

void registerTrackControlListClasses()
{
    registerClass<PTrackControlList>(UView::classRecord(), &createDefaultInstance<PTrackControlList>);
}

} // namespace lumetra
