/*
 * Puts a skin panel into a project row, paints the row behind it and runs the track commands of
 * its context menu. The track, its nesting depth and its selection are reached through the entry
 * given to setEntry(), and without one those lookups yield null, zero or false. The depth moves
 * both the left edge of the bounds and the painted indentation, so updateBounds() and
 * drawBackground() must use the same step. The entry and one use of the track's controller are
 * held together, and the order in which they are taken and given back matters. Menu messages pass
 * from handleMessage() to answerMessage(), which fills the menu or runs the chosen tag.
 */
#include "editors/tracklist/rows/PTrackControls.h"

#include "editors/eventframework/MEventController.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/automation/MAutomationNode.h"
#include "model/commands/MInsertCommand.h"
#include "project/model/PTrackList.h"
#include "transport/TGTransport.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UContextMenu.h"

#include <algorithm>
#include <string>

namespace lumetra {

namespace {

// Bounds the walk up the enclosing folders, so that a folder chain leading back to itself cannot
// hang it.
constexpr int32_t kMaxDepth = 64;

// Null without a current skin. The result is treated as borrowed: callers that keep it use
// retainInto(), while drawing uses it at once.
UBitmap* skinBitmap(const char* name)
{
    UIDescription* skin = UIDescription::getCurrent();
    return skin ? skin->findBitmap(name) : nullptr;
}

// The part of the tiled rectangle the update rectangle meets.
void tileRow(UDrawDevice& port, UBitmap* bitmap, const URect& rect, const URect& area)
{
    URect visible = rect;
    visible.intersect(area);
    // A bitmap without width or height cannot cover anything and is skipped. The whole rectangle
    // is passed beside the visible part, so the tiling still knows where the row begins.
    if (!visible.isEmpty() && bitmap->getWidth() > 0 && bitmap->getHeight() > 0)
        UBitmap::tileBitmapRow(&port, bitmap, rect, visible);
}

} // namespace

PTrackControls::PTrackControls() : UView(URect(0, 0, kDefaultWidth, kDefaultHeight), nullptr) {}

PTrackControls::PTrackControls(UView* templateView) : PTrackControls()
{
    if (!templateView)
        return;
    const URect templateFrame = templateView->getFrame();
    CmLinkedList images;
    templateView->collectViews("URepeatedImage", images);
    for (int32_t i = 0; i < images.getCount(); ++i) {
        auto* image = static_cast<URepeatedImage*>(images.at(i));
        const URect frame = image->getFrame();
        // An image smaller than the panel in either direction is part of its decoration and stays.
        // For a panel of 160 by 35, one of 160 by 20 is passed over.
        if (frame.getHeight() < templateFrame.getHeight() || frame.getWidth() < templateFrame.getWidth())
            continue;
        // The bitmap is retained before the image view is released below, since that release may
        // drop the last other reference to it.
        retainInto(background_, image->getBitmap());
        retainInto(selected_, skinBitmap("bmTrackBackgroundSelect"));
        retainInto(indent_, skinBitmap("bmTrackBackgroundIndent"));
        if (UView* parent = image->getParent()) {
            // drawBackground() paints this bitmap itself. Left in the panel, the image would cover
            // the selected and record-enabled backgrounds.
            parent->removeChild(image);
            image->release();
        }
        break;
    }
    if (UIDescription* skin = UIDescription::getCurrent())
        skin->getSchemeColor("trackControlOutline", outline_);

    // This override is not yet in force while the base constructor runs, so the bounds are worked
    // out here before they are compared with the template.
    updateBounds();
    const URect bounds = getBounds();
    if (bounds.getWidth() != templateFrame.getWidth() || bounds.getHeight() != templateFrame.getHeight()) {
        URect frame = getFrame();
        // Grows or shrinks the frame until the bounds, one pixel in on each side, match the
        // template. The default 160 by 35 has bounds of 158 by 33, so a template of 200 by 50 adds
        // 42 and 17 and gives a frame of 202 by 52.
        frame.right += templateFrame.getWidth() - bounds.getWidth();
        frame.bottom += templateFrame.getHeight() - bounds.getHeight();
        if (UView* parent = getParent())
            parent->setChildFrame(this, frame, false);
        else
            setFrame(frame, false);
    }
    // The panel is attached only after the frame has been fitted; as a child following the edges
    // it would have been resized along with it.
    templateView->setSizeMode(int16_t(0xF00));
    addChild(templateView);
}

PTrackControls::~PTrackControls()
{
    // The controller must be told while it can still be found through controller_ or the entry, so
    // this comes before both are let go.
    forgetFromController();
    holdController(nullptr);
    if (entry_) {
        entry_->removeView(this);
        entry_->release();
        entry_ = nullptr;
    }
    retainInto(background_, nullptr);
    retainInto(selected_, nullptr);
    retainInto(indent_, nullptr);
}

UView* PTrackControls::createPanel(MTrackEvent* track, const char* templateName)
{
    CmObject* made = track ? track->getController() : nullptr;
    // A controller of another class is not cast; the panel is then asked for with a null skin
    // client.
    auto* controller = made && made->isA("MEventController") ? static_cast<MEventController*>(made) : nullptr;
    return UIWizard::instance().createView(templateName, controller ? controller->getSkinClient() : nullptr);
}

void PTrackControls::forgetFromController()
{
    // Falls back to the track's own controller when none is held, as when the track got its
    // controller after the entry was set.
    MEventController* controller = controller_ ? controller_ : MEventController::of(getTrackEvent());
    if (controller)
        controller->forgetView(this);
}

void PTrackControls::holdController(MEventController* controller)
{
    // Giving back and retaking the same controller could drop its last use in between, so nothing
    // happens here.
    if (controller == controller_)
        return;
    if (controller) {
        controller->retain();
        controller->addUse();
    }
    if (MEventController* old = controller_) {
        // Cleared before the use is given back, so that anything removeUse() sets off does not
        // find the outgoing controller here.
        controller_ = nullptr;
        // The last use takes the controller off its track; our reference keeps it until here.
        old->removeUse();
        old->release();
    }
    controller_ = controller;
}

void PTrackControls::setEntry(PTrackListEntry* entry)
{
    // Must run before holdController() and the release below, which take away the ways to the
    // controller.
    if (!entry)
        forgetFromController();
    // The new entry is retained before the old one is released, so setting the same entry again
    // cannot destroy it.
    if (entry)
        entry->retain();
    // The panel's controls are bound to the values of the track's controller: while they
    // are shown it stays the track's, whoever else takes and drops a use of it. The old
    // use goes while the old entry still holds its track.
    holdController(entry ? MEventController::of(entry->getTrackEvent()) : nullptr);
    if (entry_)
        entry_->release();
    entry_ = entry;
}

MTrackEvent* PTrackControls::getTrackEvent() const { return entry_ ? entry_->getTrackEvent() : nullptr; }

int32_t PTrackControls::getNestingDepth() const
{
    MTrackEvent* track = getTrackEvent();
    if (!track)
        return 0;
    // A lane inside two nested folders gives 1 + 2 = 3. The count stops at kMaxDepth.
    int32_t depth = track->isAutomationTrack() ? 1 : 0;
    for (MTrackEvent* folder = track->getFolder(); folder && depth < kMaxDepth; folder = folder->getFolder())
        ++depth;
    return depth;
}

bool PTrackControls::isRecordEnabled() const
{
    // Looked up on each call rather than kept, so a redraw shows the current state; a missing
    // track, controller or "record" value counts as off.
    MEventController* controller = MEventController::of(getTrackEvent());
    UValue* record = controller ? controller->findValue("record") : nullptr;
    return record && record->getValue() != 0;
}

void PTrackControls::setBackgroundBitmap(UBitmap* bitmap) { retainInto(background_, bitmap); }

void PTrackControls::updateBounds()
{
    const URect frame = getFrame();
    URect bounds(0, 0, frame.getWidth(), frame.getHeight());
    bounds.inset(1, 1);
    // Replaces the inset left edge rather than adding to it. At depth 2 a frame of 160 by 35 gets
    // bounds from 23 to 159 across and 1 to 34 down.
    if (const int32_t depth = getNestingDepth(); depth > 0)
        bounds.left = 1 + kIndentPerLevel * depth;
    bounds_ = bounds;
}

void PTrackControls::updateFrame()
{
    const URect old = getBounds();
    updateBounds();
    // With the bounds unchanged, neither the layout nor the redraw is needed.
    if (getBounds() == old)
        return;
    onResized(old);
    URect frame;
    getFrameExtent(frame);
    // The one-pixel border and the indentation lie outside the bounds, so the whole frame is
    // invalidated through the parent, after being moved into the parent's coordinates.
    if (UView* parent = getParent()) {
        frame.offset(getFrame().left, getFrame().top);
        parent->invalidate(frame);
    }
}

bool PTrackControls::drawBackground(const URect& area)
{
    UDrawPort port(this);
    port.focus();
    const int32_t depth = getNestingDepth();
    URect row;
    getFrameExtent(row);
    // One pixel left of the bounds, which start at 1 + 11 per level; that pixel column takes the
    // outline.
    if (depth > 0)
        row.left = kIndentPerLevel * depth;
    const bool selected = entry_ && entry_->isSelected();
    if (background_) {
        if (indent_ && depth > 0)
            tileRow(port, indent_, URect(0, 0, row.left, row.bottom), area);
        UBitmap* tile = nullptr;
        // Record-enabled wins over selected, and selected over normal. When the skin lacks a
        // bitmap the next one is used, so a selected, record-enabled row without a record bitmap
        // still shows as selected.
        if (isRecordEnabled())
            tile = skinBitmap("bmTrackBackgroundRecord");
        if (!tile && selected && selected_)
            tile = selected_;
        if (!tile)
            tile = background_;
        tileRow(port, tile, row, area);
        port.setPen(UPen(outline_));
        // An indented row is outlined down its left edge and along the bottom, other rows along
        // the bottom only. Both branches leave the pen at the lower left corner, where the shared
        // line below starts.
        if (depth > 0) {
            port.moveTo(UPoint(row.left, row.top));
            port.lineTo(UPoint(row.left, row.bottom - 1));
        } else {
            port.moveTo(UPoint(row.left, row.bottom - 1));
        }
        port.lineTo(UPoint(row.right, row.bottom - 1));
        return true;
    }
    // Without a background bitmap the row is a plain fill, with the selection shown by a frame in
    // place of the raised edge.
    port.setBrush(brush_);
    port.fillRect(row);
    if (selected) {
        UScheme* scheme = getScheme();
        port.setPen(scheme ? scheme->getPen(kSelectedPen) : UPen(0));
        port.frameRect(row);
        return true;
    }
    // The rectangle's right and bottom lie just past its last pixels, so the edge lines are drawn
    // one pixel further in.
    const int32_t right = row.right - 1;
    const int32_t bottom = row.bottom - 1;
    port.setPenColor(kEdgeLight);
    port.moveTo(UPoint(row.left, bottom));
    port.lineTo(UPoint(row.left, row.top));
    port.lineTo(UPoint(right - 1, row.top));
    port.setPenColor(kEdgeDark);
    port.moveTo(UPoint(row.left + 1, bottom));
    port.lineTo(UPoint(right, bottom));
    port.lineTo(UPoint(right, row.top));
    return true;
}

// --- The context menu and the track commands --------------------------------------------

bool PTrackControls::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    // Only 0 goes on to the base class. Any other answer, -1 included, is stored in the message
    // and ends its handling here, so an override must return 0 for what it does not know.
    const int32_t answer = answerMessage(message);
    if (answer == 0)
        return UView::handleMessage(message);
    setMessageAnswer(message, answer);
    return true;
}

int32_t PTrackControls::answerMessage(FMessage* message)
{
    if (message->getID() == kBuildContextMenu)
        return buildMenu(message);
    if (message->getID() == kMenuCommand)
        return command(message->getInt("Tag"));
    return 0;
}

int32_t PTrackControls::buildMenu(FMessage* message)
{
    CmObject* object = message->getObject("ContextMenu");
    MTrackEvent* track = getTrackEvent();
    if (!object || !object->isA("UContextMenu") || !track)
        return -1;
    auto* menu = static_cast<UContextMenu*>(object);
    menu->appendItem(tr("Select All Events"), kSelectAllEvents, this);
    if (track->canCopy())
        menu->appendItem(tr("Duplicate Track"), kDuplicateTrack, this);
    if (MAutomationNode* automation = track->getAutomation()) {
        menu->appendItem(automation->isExpanded() ? tr("Hide Automation") : tr("Show Automation"), kShowAutomation,
                         this);
        menu->appendItem(tr("Show Used Automation"), kShowUsedAutomation, this);
    }
    MRoot* root = track->getRoot();
    // Offered only for a track directly in the root's track list, the list removeTrack() names to
    // its command; a track inside a folder and an automation lane do not get the item. It is also
    // left out while the transport is punched in.
    if (root && track->getParentNode() && track->getParentNode() == root->getTrackList() &&
        !TGTransport::instance().isPunchedIn())
        menu->appendItem(tr("Remove Track"), kRemoveTrack, this);
    return 2;
}

int32_t PTrackControls::command(int32_t tag)
{
    // A known tag answers 1 even if its command finds nothing to do, so the message does not
    // travel further.
    switch (tag) {
    case kSelectAllEvents:
        selectAllEvents();
        return 1;
    case kDuplicateTrack:
        duplicateTrack();
        return 1;
    case kShowAutomation:
        toggleAutomation();
        return 1;
    case kShowUsedAutomation:
        showUsedAutomation();
        return 1;
    case kRemoveTrack:
        removeTrack();
        return 1;
    default:
        return 0;
    }
}

CmObject* PTrackControls::findTrackView() const
{
    if (!entry_)
        return nullptr;
    // The entry's views are of several kinds and can include these controls, hence the class
    // check.
    for (int32_t i = 0; i < entry_->getViewCount(); ++i) {
        CmObject* view = entry_->getView(i);
        if (view && view->isA("PTrackView"))
            return view;
    }
    return nullptr;
}

void PTrackControls::selectAllEvents()
{
    CmObject* view = findTrackView();
    if (!view)
        return;
    auto* action = new GAction("Edit", "Select All on Tracks");
    // The action's name does not say which row is meant, so the row's track view goes with it.
    action->setAttribute("TrackView", view, true);
    action->perform();
    action->release();
}

void PTrackControls::duplicateTrack()
{
    MTrackEvent* track = getTrackEvent();
    // Checked again here, because the command arrives as a message of its own after the menu was
    // built.
    if (!findTrackView() || !track || !track->canCopy())
        return;
    PTrackList* list = entry_->getTrackList();
    // The original's row is looked up before the insertion can shift the rows; it is -1 without a
    // list or when the entry is not in it.
    const int32_t index = list ? list->indexOfEntry(entry_) : -1;
    MEvent* copy = track->copy(0);
    if (!copy)
        return;
    const char* name = track->getName();
    // "Bass" becomes "Copy of Bass"; a track without a name gives just the translated prefix.
    const std::string copyName = std::string(tr("Copy of ")) + (name ? name : "");
    MEditTransaction transaction(track->getRoot());
    copy->setName(copyName.c_str());
    // The old selection is cleared before the copy is selected, so the copy ends up as the only
    // selected track.
    if (list)
        list->deselectAll();
    copy->setSelected(true);
    transaction.insertTrack(copy, index, false);
    transaction.commit(tr("Duplicate Track"));
}

void PTrackControls::toggleAutomation()
{
    MTrackEvent* track = getTrackEvent();
    MAutomationNode* automation = track ? track->getAutomation() : nullptr;
    // The lanes are announced only when setExpanded() reports a change.
    if (automation && automation->setExpanded(!automation->isExpanded()))
        announceLanesOf(track);
}

void PTrackControls::showUsedAutomation()
{
    MTrackEvent* track = getTrackEvent();
    MAutomationNode* automation = track ? track->getAutomation() : nullptr;
    if (!automation)
        return;
    // Two separate results: used decides whether the automation is expanded at the end, changed
    // whether any lane's open flag was switched.
    bool used = false;
    bool changed = false;
    for (int32_t i = 0; i < automation->getEventCount(); ++i) {
        MEvent* event = automation->getEvent(i);
        if (!event || !event->isTrackEvent())
            continue;
        auto* lane = static_cast<MTrackEvent*>(event);
        const uint32_t flags = lane->getTrackFlags();
        // A hidden lane is left as it is and does not count as used, even if it holds events.
        if (flags & PTrackList::kTrackHidden)
            continue;
        MDataNode* node = lane->getNode();
        const bool holdsEvents = node && node->getEventCount() > 0;
        const bool shown = flags & PTrackList::kTrackOpen;
        // Lanes end up open exactly when they hold events. Given a closed lane with five events
        // and an open empty one, the first opens, the second closes and the automation is
        // expanded; if no lane holds events it is collapsed.
        if (!holdsEvents && shown) {
            lane->setTrackFlags(flags & ~PTrackList::kTrackOpen);
            changed = true;
        } else if (holdsEvents) {
            if (!shown) {
                lane->setTrackFlags(flags | PTrackList::kTrackOpen);
                changed = true;
            }
            used = true;
        }
    }
    // Kept out of the condition below, where the short-circuit of || would skip the call once a
    // lane had changed.
    const bool expansion = automation->setExpanded(used);
    if (changed) {
        // The flags are set before changed() is called, so they are in place when the change is
        // sent out.
        automation->setChangeFlags(MDataNode::kChangedEvents);
        automation->changed(1);
    }
    if (changed || expansion)
        announceLanesOf(track);
}

void PTrackControls::removeTrack()
{
    MTrackEvent* track = getTrackEvent();
    MRoot* root = track ? track->getRoot() : nullptr;
    if (!root)
        return;
    // A selected track hands its selection to the row above before it goes, while its index can
    // still be found. The first row, or an entry not in the list, hands it to none.
    if (track->isSelected()) {
        PTrackList* list = entry_->getTrackList();
        const int32_t index = list ? list->indexOfEntry(entry_) : -1;
        if (index > 0)
            list->getEntry(index - 1)->setSelected(true);
    }
    auto* command = new MRemoveTrackCommand(track, root->getTrackList());
    command->perform(tr("Remove Track"), root);
    command->release();
}

// --- Meters -----------------------------------------------------------------------------------

void drawMeterBackground(int32_t mode, UView* view, UDrawDevice& port, const URect& area)
{
    if (mode == 3) {
        port.setBrushColor(0);
        port.fillRect(area);
        return;
    }
    if (mode != 4 || !view)
        return;
    // Fractions of the view's height measured from the top, each the lower end of its band and the
    // start of the next.
    static constexpr double kLimits[] = {0.02, 0.17, 1.0};
    static constexpr int32_t kColours[] = {12, 24, 15};
    const int32_t height = view->getHeight();
    int32_t top = 0;
    for (size_t i = 0; i < 3; ++i) {
        // A height of 120 gives limits of 2, 20 and 120. At a height of 40 the first would round
        // down to 0, so it is raised to 1 and the top band stays visible.
        const int32_t limit = std::max(1, int32_t(kLimits[i] * height));
        URect band(0, top, view->getWidth(), limit);
        band.intersect(area);
        if (!band.isEmpty()) {
            port.setBrushColor(kColours[i]);
            port.fillRect(band);
        }
        // Moves on even when the band missed the update area, or the next band would start too
        // high.
        top = limit;
    }
}

void registerTrackControlsClasses()
{
    // An instance made by class has no panel or bitmaps, so drawBackground() uses the plain fill
    // until setBackgroundBitmap() gives it one.
    registerClass<PTrackControls>(UView::classRecord(), &createDefaultInstance<PTrackControls>);
}

} // namespace lumetra
