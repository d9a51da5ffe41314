// The sample viewer's selection and clipboard commands on its clip. Every change is one
// undoable command attached to the action; a clip other events share is asked about (or
// taken by the "New Version Mode" preference) before it changes, and a new version of it
// then takes the edit for the edited event alone.
#include "audio/sampleeditor/PSampleViewer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/MFreezeEdits.h"
#include "audio/editing/PAudioReplaceCommand.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/hitpoints/PHitpoint.h"
#include "audio/sampleeditor/PHitpointControls.h"
#include "audio/sampleeditor/PSampleEditController.h"
#include "audio/sampleeditor/PSampleOverview.h"
#include "model/PPreviewer.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "editors/eventframework/MTimeEditController.h"
#include "framework/GAction.h"
#include "transport/TTime.h"
#include "ui/controls/UValue.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "platform/dialogs/Alerts.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "framework/GActionProcessor.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "framework/trees/GTree.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UDragPack.h"
#include "foundation/misc/UDataPackage.h"
#include "model/PPool.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// The match is exact, case and spaces included, so the names tested in the handlers must be
// spelled as the actions carry them.
bool named(const GAction* action, const char* name) { return std::strcmp(action->getName().text(), name) == 0; }

// The replace command counts frames in 32 bits: a range beyond them is refused, not cut.
bool fitsCommand(int64_t start, int64_t count)
{
    // The count is compared with the room left above start, so the sum is never formed and cannot
    // overflow. A start of 2147483000 leaves room for 647 frames; 648 are refused. The sign tests
    // come first and keep that subtraction in range.
    return start >= 0 && count >= 0 && start <= INT32_MAX && count <= INT32_MAX - start;
}

} // namespace

// The text is passed through tr() when it is shown, and it names the "New Version" button, so the
// wording here and the label in askAboutSharedClip must stay in step.
const char* const PSampleViewer::kSharedClipQuestion =
    "The project contains events that use\nthe same audio material as the event in this editor!\nPress \"New "
    "Version\" if processing should apply\nonly to the editor event!";

// No clip, or a clip without audio, counts as protected too. An answer of false therefore also
// tells the caller that there is a clip with audio to work on.
bool PSampleViewer::isWriteProtected() const
{
    PAudioClip* clip = getClip();
    return !clip || !clip->getAudio() || clip->hasMediaFlag(PAudioClip::kAccessorOpen);
}

// More than one user is not enough: the edited event and the parent of its context must exist as
// well, because newVersionForEvent uses both without testing them again. In a viewer without an
// event the answer is false and no question is asked.
bool PSampleViewer::isClipShared() const
{
    PAudioClip* clip = getClip();
    MAudioEvent* event = controller_ ? controller_->getEvent() : nullptr;
    MEditContext* context = controller_ ? controller_->getContext(0) : nullptr;
    return clip && event && clip->getUserCount() > 1 && context && context->getParent();
}

AudioCluster* PSampleViewer::findClipboardCluster(bool& suitable) const
{
    suitable = false;
    PAudioClip* clip = getClip();
    UClipboard& clipboard = UClipboard::getClipboard();
    // The first audio found decides. If its rate or channels differ from the clip's, it is still
    // returned with suitable left false, and later items are not tried. This lets Paste tell "no
    // audio" from "audio that does not fit".
    for (int32_t i = 0; clip && i < clipboard.getItemCount(); ++i)
        if (auto* cluster = dynamic_cast<AudioCluster*>(clipboard.getItemAs(i, "AudioCluster"))) {
            suitable = cluster->getSampleRate() == clip->getSampleRate() &&
                       cluster->getNumChannels() == clip->getNumChannels();
            return cluster;
        }
    return nullptr;
}

bool PSampleViewer::copyToClipboard()
{
    PAudioClip* clip = getClip();
    AudioCluster* audio = clip ? clip->getAudio() : nullptr;
    int64_t start = 0, count = 0;
    // Without a selection, or with one of zero frames, the whole clip is copied. Cut rules that
    // case out before it calls here.
    if (!getSelectedFrames(start, count) || count < 1) {
        start = 0;
        count = clip ? clip->getLength() : 0;
    }
    if (!audio || count < 1)
        return false;
    // The frames as they are now: a later edit of the clip must not change what was copied.
    AudioCluster* copied = audio->copyRange(start, count);
    if (!copied)
        return false;
    // The copy is made and checked before the clipboard is emptied, so a failed copy leaves the
    // old contents in place.
    copied->markHistoryCopy();
    UClipboard& clipboard = UClipboard::getClipboard();
    clipboard.removeAllItems();
    auto* region = new PRegionClip(clip, nullptr, start, count);
    clipboard.addItem(region);
    region->release();
    // The clipboard item is the region, which refers to the clip; the copied frames are attached
    // to that item, the last one, as its audio form. The index must be taken after addItem.
    clipboard.cacheConversion(clipboard.getItemCount() - 1, copied);
    return true;
}

// Answers 1 to go on and -1 when the user cancels. newVersion is meaningful on 1 and tells the
// caller to point its command at a copy from newVersionForEvent before running it.
int32_t PSampleViewer::askAboutSharedClip(bool& newVersion) const
{
    newVersion = false;
    if (!isClipShared())
        return 1;
    // Mode 0 asks, 1 makes a new version, 2 edits the shared clip itself. Any mode other than 0
    // skips the dialog.
    int32_t mode = getSharedClipsMode();
    if (mode == 0) {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        request.message = tr(kSharedClipQuestion);
        request.buttons = {tr("Continue"), tr("New Version"), tr("Cancel")};
        request.checkBoxText = tr(dialogs::kDoNotShowAgain);
        const dialogs::AlertAnswer answer = dialogs::alertBackend().run(request);
        // Buttons count from 1 in the order listed above. Whatever is neither Continue nor New
        // Version cancels, and it does so before the check box is read, so cancelling never stores
        // a preference.
        if (answer.button != 1 && answer.button != 2)
            return -1;
        // The numbering swaps here: button 2, New Version, becomes mode 1, and button 1, Continue,
        // becomes mode 2.
        mode = answer.button == 2 ? 1 : 2;
        if (answer.checked)
            setSharedClipsMode(mode);
    }
    newVersion = mode == 1;
    return 1;
}

// Must be called only after isClipShared() held, which askAboutSharedClip ensures when it sets
// newVersion: clip, controller, event, context and its parent are used here unchecked. The caller
// redirects its own command to the returned copy.
PAudioClip* PSampleViewer::newVersionForEvent(GAction* action)
{
    // The edited event alone gets a copy of the clip, in the same project and pool.
    PAudioClip* clip = getClip();
    auto* copy = static_cast<PAudioClip*>(clip->clone());
    copy->setRoot(clip->getRoot());
    copy->setOwner(clip->getOwner());
    MEditContext* context = controller_->getContext(0);
    auto* replace = new MAudioClipReplaceCommand(controller_->getEvent(), context->getParent()->getNode(), copy);
    // The command owns the copy it made from here on.
    replace->setFlags(int16_t(replace->getFlags() | MAudioClipReplaceCommand::kCreatorFlags));
    // The clip replacement hangs on a sub-action of the edit's action, with the same category and
    // name, so it belongs to the same step as the edit.
    auto* sub = new GAction(action->getCategory().text(), action->getName().text());
    replace->attachToAction(sub, action->getDescription().text(), clip->getRoot());
    replace->release();
    action->addSubAction(sub);
    return copy;
}

// Takes over the command's reference in every case: held releases it when the user cancels,
// otherwise it passes to the transaction. The clip must not be null; handleEditAction tests that
// before it builds a command.
int32_t PSampleViewer::performClipEdit(GAction* action, PAudioReplaceCommand* command)
{
    FReleasedPtr<PAudioReplaceCommand> held(command);
    bool newVersion = false;
    if (askAboutSharedClip(newVersion) < 0)
        return -1;
    PAudioClip* clip = getClip();
    // The controller's root is preferred; the clip's own root serves when there is no controller
    // or it has none.
    MRoot* root = controller_ && controller_->getRoot() ? controller_->getRoot() : clip->getRoot();
    const char* description = tr(action->getName().text());
    command->setName(description);
    // The command was built for the current clip. The new version is a clone of it, so the
    // command's frame positions hold there too. The switch has to happen before the transaction
    // commits.
    if (newVersion)
        command->setClip(newVersionForEvent(action));
    MEditTransaction transaction(root);
    transaction.addCommand(held.release());
    return transaction.commitWithAction(action, description) ? 1 : -1;
}

// Answers 0 for a command that is not dealt with here, 1 for done or available, and -1 for
// refused. With query set it must change neither clip, selection nor clipboard, so each branch
// returns before its first change.
int32_t PSampleViewer::handleEditAction(GAction* action, bool query)
{
    PAudioClip* clip = getClip();
    if (std::strcmp(action->getCategory().text(), "Edit") != 0)
        return 0;
    static const char* const kHandled[] = {"Select All", "Select None", "Copy", "Paste", "Cut", "Delete",
                                           "Insert Silence"};
    if (std::none_of(std::begin(kHandled), std::end(kHandled), [&](const char* name) { return named(action, name); }))
        return 0;
    if (!clip)
        return -1;
    int64_t start = 0, count = 0;
    const bool selected = getSelectedFrames(start, count);
    if (named(action, "Select All")) {
        if (!query)
            setSelectedFrames(0, clip->getLength());
        return 1;
    }
    if (named(action, "Select None")) {
        // With nothing selected the command is passed over with 0, the same answer as for an
        // unknown command, not refused with -1.
        if (!selected)
            return 0;
        if (!query)
            setSelectedFrames(-1, 0);
        return 1;
    }
    // Copy comes ahead of the write protection test because it leaves the clip as it is;
    // everything below changes the clip.
    if (named(action, "Copy"))
        return query ? 1 : (copyToClipboard() ? 1 : -1);
    if (isWriteProtected())
        return -1;
    if (named(action, "Paste")) {
        bool suitable = false;
        AudioCluster* cluster = findClipboardCluster(suitable);
        if (!cluster)
            return query ? -1 : 0;
        if (!suitable)
            return -1;
        // A range is replaced; a position (or one frame) takes the audio in front of it;
        // without a selection it goes before the clip's last frame (at 0 in an empty clip).
        int64_t at = std::max<int64_t>(clip->getLength() - 1, 0), replaced = 0;
        if (selected) {
            at = start;
            replaced = count > 1 ? count : 0;
        }
        const int64_t length = cluster->getLength();
        // Both ranges start at the same position, the frames taken out and the frames put in, and
        // both must fit 32 bits before the casts below.
        if (!fitsCommand(at, replaced) || !fitsCommand(at, length) || length < 1)
            return -1;
        if (query)
            return 1;
        // The command gets a cluster object of its own, so the clipboard keeps its item for the
        // next paste.
        auto* inserted = new AudioCluster(*cluster);
        return performClipEdit(action, new PAudioReplaceCommand(clip, int32_t(at), int32_t(replaced), int32_t(length),
                                                                inserted));
    }
    // Cut, Delete and Insert Silence: a selection of at least one frame.
    if (!selected || count < 1 || !fitsCommand(start, count))
        return -1;
    if (query)
        return 1;
    // The copy comes before the removal, while the frames are still there, and if it fails the cut
    // stops without touching the clip.
    if (named(action, "Cut") && !copyToClipboard())
        return -1;
    const bool silence = named(action, "Insert Silence");
    // One command covers all three. For 50 frames at 100, Cut and Delete take out 50 and put in 0,
    // while Insert Silence takes out 0 and puts in 50 in front of frame 100. No cluster is passed,
    // as there is no audio to insert.
    return performClipEdit(action, new PAudioReplaceCommand(clip, int32_t(start), silence ? 0 : int32_t(count),
                                                            silence ? int32_t(count) : 0, nullptr));
}

// With an edited event this moves the event's snap point through an undoable command; without one
// it moves the marker on the clip directly.
int32_t PSampleViewer::syncPointToCursor(GAction* action, bool query)
{
    PAudioClip* clip = getClip();
    if (!clip || !controller_)
        return -1;
    MAudioEvent* event = controller_->getEvent();
    if (!event) {
        // The clip's own sync point is not an undoable edit.
        if (!query)
            clip->setMarkerPosition(PAudioClip::kSyncPoint,
                                    std::clamp<int64_t>(controller_->cursorFrame(), 0, clip->getLength()));
        return 1;
    }
    MEditContext* context = controller_->getContext(0) ? controller_->getContext(0)->getParent() : nullptr;
    if (!context)
        return -1;
    const double cursor = controller_->cursorPosition();
    // Both borders count as under the cursor.
    if (cursor < context->eventStartToGlobal(event) || cursor > context->eventEndToGlobal(event))
        return -1;
    const double position = context->globalToContentPosition(event, cursor);
    // A snap point already at the cursor is refused, so no undo step is made that would change
    // nothing.
    if (position == event->getSnapPosition())
        return -1;
    if (query)
        return 1;
    MEditTransaction transaction(controller_->getRoot() ? controller_->getRoot() : clip->getRoot());
    transaction.addCommand(new MSnapPointCommand(event, context->getNode(), position));
    return transaction.commitWithAction(action, tr("Set Sync Point To Cursor")) ? 1 : -1;
}

namespace {

// The drag's audio of the clip's rate and channels, copied, from its last object to its first;
// whether it held audio at all.
bool droppedClusters(UDragPack* drag, PAudioClip* clip, std::vector<AudioCluster*>* suitable)
{
    bool any = false;
    for (int32_t i = drag->getItemCount() - 1; i >= 0; --i) {
        // Audio, or what converts to it (an audio event: its frames of its clip).
        if (!drag->canProvide(i, "AudioCluster"))
            continue;
        auto* cluster = dynamic_cast<AudioCluster*>(drag->getItemAs(i, "AudioCluster"));
        if (!cluster)
            continue;
        any = true;
        if (suitable && cluster->getSampleRate() == clip->getSampleRate() &&
            cluster->getNumChannels() == clip->getNumChannels() && cluster->getLength() > 0)
            if (AudioCluster* copy = cluster->copyRange(0, cluster->getLength()))
                suitable->push_back(copy);
    }
    return any;
}

} // namespace

// Unlike copying, dragging needs a real selection and does not fall back to the whole clip. The
// new region passes to the caller.
PRegionClip* PSampleViewer::createDragData()
{
    PAudioClip* clip = getClip();
    int64_t start = 0, count = 0;
    if (!clip || !getSelectedFrames(start, count) || count < 1)
        return nullptr;
    return new PRegionClip(clip, nullptr, start, count);
}

bool PSampleViewer::canAcceptDrop(const UPoint& where, UDragPack* drag)
{
    // Drags that began in this viewer are left to the base class. Audio of another rate or channel
    // count is accepted here as well; dropAudio sorts it out later.
    if (drag && !drag->isSource(this) && getClip() && droppedClusters(drag, getClip(), nullptr))
        return true;
    return MTimeView::canAcceptDrop(where, drag);
}

bool PSampleViewer::onDrop(const UPoint& where, UDragPack* drag)
{
    // 2 means that audio was inserted. After any other answer the base class gets the drop.
    if (dropAudio(where, drag) == 2)
        return true;
    return MTimeView::onDrop(where, drag);
}

int32_t PSampleViewer::dropAudio(const UPoint& where, UDragPack* drag)
{
    PAudioClip* clip = getClip();
    // These tests come before any copies are made, so returning here leaves nothing to release.
    if (!clip || !drag || drag->isSource(this) || isWriteProtected())
        return 0;
    std::vector<AudioCluster*> clusters;
    droppedClusters(drag, clip, &clusters);
    // A drop left of the clip inserts at 0, one beyond its end appends.
    int64_t frame = std::clamp<int64_t>(frameAtX(where.x), 0, clip->getLength());
    MRoot* root = controller_ && controller_->getRoot() ? controller_->getRoot() : clip->getRoot();
    MEditTransaction transaction(root);
    bool added = false;
    for (AudioCluster* cluster : clusters) {
        const int64_t length = cluster->getLength();
        if (!fitsCommand(frame, length)) {
            // A cluster that does not fit gets no command to take over its reference, so it is
            // released here and the next one is tried at the same frame.
            cluster->release();
            continue;
        }
        // The command takes the copy's reference.
        transaction.addCommand(new PAudioReplaceCommand(clip, int32_t(frame), 0, int32_t(length), cluster));
        // Clusters of 300 and 200 frames dropped at 1000 go in at 1000 and 1300. The second
        // position counts on the first insertion having been carried out, so the commands must
        // stay in this order.
        frame += length;
        added = true;
    }
    // All insertions share one transaction and are undone together. It is not committed when
    // nothing was added.
    return added && transaction.commit(tr("Insert Dropped Audio")) ? 2 : 0;
}

// Makes a new clip from the selected range, puts it in the pool and opens it in its own editor.
// The source clip and its events are left as they are.
int32_t PSampleViewer::bounceSelection(bool query)
{
    PAudioClip* clip = getClip();
    int64_t start = 0, count = 0;
    if (!clip || !getSelectedFrames(start, count) || count < 1)
        return -1;
    if (query)
        return 1;
    FReleasedPtr<PAudioClip> made(new PAudioClip(clip, start, count));
    // A clip without a pool can be bounced too: the new clip then skips this block and goes
    // straight to its editor.
    if (PPool* pool = clip->getOwner()) {
        made->setRoot(clip->getRoot());
        made->setOwner(pool);
        pool->assignVersion(made.get());
        // The new clip is filed beside its source, under the same parent entry. If the source is
        // not found in the tree, a null parent is passed.
        GTreeEntry* entry = pool->findEntry(clip);
        if (!pool->addMedia(made.get(), entry ? entry->getParent() : nullptr))
            return -1;
    }
    // Its waveform comes from the source's peaks.
    made->getImage(true);
    UWindow* window = openClipEditor(made.get(), nullptr);
    if (!window)
        return -1;
    UWindow* current = controller_ ? controller_->getWindow() : nullptr;
    if (current) {
        // The new window is attached to the topmost window above this editor, not to the editor's
        // own window.
        UWindow* top = current;
        while (top->getParentWindow())
            top = top->getParentWindow();
        top->attachWindow(window);
    }
    window->show();
    if (current) {
        const UPoint at = window->getPosition();
        window->setPosition(UPoint(at.x + current->getFrame().top, at.y + current->getFrame().top));
    }
    return 1;
}

// Uses the same answers as handleEditAction: 0 not dealt with here, 1 done or available, -1
// refused, and no change under query.
int32_t PSampleViewer::handleSelectionAction(GAction* action, bool query)
{
    PAudioClip* clip = getClip();
    const char* category = action->getCategory().text();
    if (std::strcmp(category, "Audio") == 0 && named(action, "Create Regions"))
        return -1;
    if (std::strcmp(category, "Edit") == 0 && named(action, "Select")) {
        if (!clip)
            return -1;
        // The region list's selection: frames of this clip only.
        if (!query && action->getAttribute("Clip") == static_cast<CmObject*>(clip))
            setSelectedFrames(action->getIntAttribute("StartFrame"), action->getIntAttribute("NumFrames"));
        return 1;
    }
    if (std::strcmp(category, "Audio") == 0 && named(action, "Sync Point To Cursor"))
        return syncPointToCursor(action, query);
    if (std::strcmp(category, "Audio") == 0 && named(action, "Bounce"))
        return bounceSelection(query);
    if (std::strcmp(category, "Audio") == 0 && named(action, "Freeze Edits")) {
        // The processed audio written out for good: only a clip with edits that can be changed.
        if (!clip || !clip->hasEdits() || isWriteProtected())
            return -1;
        if (query)
            return 1;
        return flattenClips({clip}) ? 1 : -1;
    }
    if (std::strcmp(category, "Edit") == 0 && named(action, "Select in Loop")) {
        // The frames between the locators, within the clip.
        int64_t start = 0, end = 0;
        if (!clip || !controller_ || !controller_->getLoopFrames(start, end))
            return -1;
        // Locators at -500 and 3000 on a clip of 2000 frames select 0 to 2000. A loop wholly
        // before or behind the clip ends up with end at or below start and is refused.
        start = std::max<int64_t>(start, 0);
        end = std::min<int64_t>(end, clip->getLength());
        if (end <= start)
            return -1;
        if (!query)
            setSelectedFrames(start, end - start);
        return 1;
    }
    if (std::strcmp(category, "Navigate") != 0)
        return 0;
    static const char* const kStill[] = {"Up", "Down", "Add Up", "Add Down"};
    const bool toStart = named(action, "Left") || named(action, "Add Left");
    const bool toEnd = named(action, "Right") || named(action, "Add Right");
    const bool still = std::any_of(std::begin(kStill), std::end(kStill), [&](const char* name) { return named(action, name); });
    if (!toStart && !toEnd && !still)
        return 0;
    if (!clip)
        return -1;
    // The vertical commands are claimed without doing anything, so they do not count as unhandled.
    if (query || still)
        return 1;
    int64_t start = 0, count = 0;
    // Left shows the first selected frame, Right the frame just behind the last one. The "Add"
    // forms do the same, and the selection is not altered. Without a selection nothing moves, yet
    // the command still counts as handled.
    if (getSelectedFrames(start, count) && count >= 1)
        centreOnFrame(toStart ? start : start + count, false);
    return 1;
}

// Answers false only when there is no time controller or it reports no visible range. A frame that
// is already visible and may stay where it is counts as success.
bool PSampleViewer::centreOnFrame(int64_t frame, bool onlyWhenHidden)
{
    PTimeEditController* editor = controller_ ? controller_->getTimeController() : nullptr;
    TTime shownStart(gSecondsDomain, 0.0), shownEnd(gSecondsDomain, 0.0);
    if (!editor || !editor->getVisibleRange(shownStart, shownEnd))
        return false;
    TTime at(gSecondsDomain, 0.0);
    // There is no direct step from frame to time here: the frame becomes an x position in the
    // view, and that becomes a time.
    pixelToTime(xOfFrame(frame), at);
    const double seconds = at.convertInto(gSecondsDomain);
    // The right border is not part of the shown range, so a frame exactly there counts as hidden.
    if (onlyWhenHidden && seconds >= shownStart.convertInto(gSecondsDomain) && seconds < shownEnd.convertInto(gSecondsDomain))
        return true;
    const double width = shownEnd.convertInto(gSecondsDomain) - shownStart.convertInto(gSecondsDomain);
    // The width is kept, so the zoom stays. With 10 to 14 seconds shown, a frame at 20 gives 18 to
    // 22; a frame at 1 would start at -1 and is held at 0, giving 0 to 4, so it is not centred.
    const double left = std::max(at.convertInto(gSecondsDomain) - width * 0.5, 0.0);
    editor->setVisibleRange(TTime(gSecondsDomain, left), TTime(gSecondsDomain, left + width), true, false);
    return true;
}

// The viewer holds a reference to its current region. A null region clears it. Passing the same
// region again skips the exchange but still reveals and redraws.
void PSampleViewer::setCurrentRegion(MRegionMarker* region, bool reveal)
{
    if (region != currentRegion_) {
        MRegionMarker* previous = currentRegion_;
        if (region)
            region->retain();
        currentRegion_ = region;
        // A region being heard hands the preview on to the new one.
        PPreviewer* previewer = controller_ ? controller_->getPreviewer() : nullptr;
        // This must run before the old region is released, since the previewer is recognised as
        // playing it by comparing its client with that pointer.
        if (region && previous && previewer && previewer->isPlaying() && previewer->getClient() == previous)
            previewRegion(region);
        if (previous)
            previous->release();
    }
    if (region && reveal)
        revealFrames(int64_t(region->getStart()), int64_t(region->getStart() + region->getLength()));
    invalidate(getBounds());
    if (UView* overview = controller_ ? controller_->getOverview() : nullptr)
        overview->invalidate(overview->getBounds());
}

bool PSampleViewer::previewRegion(MRegionMarker* region)
{
    return region && controller_ &&
           controller_->playFrames(int64_t(region->getStart()), int64_t(region->getLength()), region);
}

// Scrolls no more than needed: frames wholly in view leave the range alone, frames that fit are
// centred at the present zoom, and longer ones change the zoom.
void PSampleViewer::revealFrames(int64_t start, int64_t end)
{
    PTimeEditController* editor = controller_ ? controller_->getTimeController() : nullptr;
    TTime shownStart(gSecondsDomain, 0.0), shownEnd(gSecondsDomain, 0.0);
    if (!editor || !editor->getVisibleRange(shownStart, shownEnd))
        return;
    TTime first(gSecondsDomain, 0.0), last(gSecondsDomain, 0.0);
    pixelToTime(xOfFrame(start), first);
    pixelToTime(xOfFrame(end), last);
    const double left = first.convertInto(gSecondsDomain), right = last.convertInto(gSecondsDomain);
    const double shownLeft = shownStart.convertInto(gSecondsDomain), shownRight = shownEnd.convertInto(gSecondsDomain);
    if (left >= shownLeft && right <= shownRight)
        return;
    const double width = shownRight - shownLeft;
    // Frames longer than the window become the visible range themselves, from first to last.
    if (right - left > width) {
        editor->setVisibleRange(first, last, true, false);
        return;
    }
    // Centred: the shown range keeps its width around the middle of the frames.
    const double from = std::max((left + right - width) * 0.5, 0.0);
    editor->setVisibleRange(TTime(gSecondsDomain, from), TTime(gSecondsDomain, from + width), true, false);
}

// Works in two stages: processClipRange prepares the action for the frame range, then the command
// found on the action is run by the root's action processor. Analyses end after the first stage.
int32_t PSampleViewer::handleProcessAction(GAction* action, bool query)
{
    const char* category = action->getCategory().text();
    const bool analysis = std::strcmp(category, "Analyze") == 0;
    if (!analysis && std::strcmp(category, "Process") != 0 && std::strcmp(category, "Process Plugin") != 0)
        return 0;
    PAudioClip* clip = getClip();
    if (!clip || isWriteProtected())
        return -1;
    int64_t start = 0, count = 0;
    if (analysis) {
        // An analysis treats a single selected frame as no selection; processing takes it as a
        // range of one frame.
        if (!getFramesToAnalyse(start, count))
            return -1;
    } else if (!getSelectedFrames(start, count) || count < 1) {
        // Without a selection the whole clip is processed.
        start = 0;
        count = clip->getLength();
    }
    if (count < 1 || !fitsCommand(start, count))
        return -1;
    const int32_t answer = processClipRange(clip, *action, int32_t(start), int32_t(count), query);
    // An analysis changes nothing: it ran already.
    if (query || answer < 1 || analysis)
        return answer;
    // The shared-clip question comes after the first stage, so a process that was refused there
    // never raises it.
    bool newVersion = false;
    if (askAboutSharedClip(newVersion) < 0)
        return -1;
    // The command is read from the action's "Command" attribute once the first stage has
    // succeeded. Without one of this type there is nothing to perform.
    auto* command = dynamic_cast<PAudioProcessCommand*>(action->getAttribute("Command"));
    if (!command)
        return -1;
    // As in performClipEdit, the command is pointed at the new version before it runs.
    if (newVersion)
        command->setClip(newVersionForEvent(action));
    MRoot* root = controller_ && controller_->getRoot() ? controller_->getRoot() : clip->getRoot();
    GActionProcessor* processor = root ? root->getActionProcessor() : nullptr;
    return processor && processor->perform(action) ? 1 : -1;
}

// A single frame at 500 in a clip of 44100 frames gives 0 and 44100. Both outputs are written even
// when the answer is false, so callers must test it before using them.
bool PSampleViewer::getFramesToAnalyse(int64_t& start, int64_t& count) const
{
    PAudioClip* clip = getClip();
    // One frame or none selected: the whole clip.
    if (!getSelectedFrames(start, count) || count <= 1) {
        start = 0;
        count = clip ? clip->getLength() : 0;
    }
    return count > 0 && fitsCommand(start, count);
}

// Detects hitpoints in the selection or the whole clip. A query answers before the markers move or
// the dialog opens.
int32_t PSampleViewer::calculateHitpoints(bool query)
{
    PAudioClip* clip = getClip();
    int64_t start = 0, count = 0;
    if (!clip || isWriteProtected() || !getFramesToAnalyse(start, count))
        return -1;
    if (query)
        return 1;
    // The loop markers enclose the analysed range, the right one lying just behind its last frame:
    // 1000 frames from 500 give 500 and 1500.
    clip->setMarkerPosition(PAudioClip::kLoopLeft, start);
    clip->setMarkerPosition(PAudioClip::kLoopRight, start + count);
    FReleasedPtr<PHitpoint> detection(new PHitpoint());
    detection->setSource(clip);
    // The casts lose nothing, because getFramesToAnalyse has already checked the range against 32
    // bits.
    detection->setStart(int32_t(start));
    detection->setLength(int32_t(count));
    // The analysis runs only if the dialog succeeded; a failure of either ends here, without a
    // change of mode.
    if (!detection->runDialog(0) || !detection->analyze())
        return -1;
    // The loop's tempo and, in hitpoint mode, the ruler follow the loop markers just moved.
    if (PHitpointControls* controls = controller_ ? controller_->getHitpointControls() : nullptr)
        controls->refreshTempo();
    if (controller_)
        controller_->loopMarkersChanged();
    if (UValue* mode = controller_ ? controller_->getHitpointModeValue() : nullptr)
        if (mode->getValue() == 0)
            mode->changeValue(1);
    invalidate(getBounds());
    return 1;
}

} // namespace lumetra
