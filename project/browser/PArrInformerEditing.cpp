/*
 * Turns edits made in a project browser tree into changes of the model, and changes of the model
 * back into updates of the tree. Tree entries carry links, and a link leads to an event, its kind,
 * its track and its edit context, so most operations first resolve an entry to a link and then to
 * an event. Edits mostly run as commands, while update() receives the notices of the root, the
 * document, the filters and the buttons. Edits that need no answer from the tree set ownChange_,
 * which makes reactToRootChange() skip one notice. The event filter and its prototypes are shared
 * too: they decide which rows count and give some new MIDI events their starting values.
 */
#include "project/browser/PArrInformer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/text/UTranslator.h"
#include "framework/GSelection.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeIterator.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScTextAttrib.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEventOperations.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "project/browser/LeEventFilter.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeDomainValue.h"
#include "ui/controls/UValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace lumetra {

namespace {

using Link = PArrBrowseLink;

// Null for a null entry and for an entry whose data object is something other than a link, so
// callers need to test only the result.
Link* linkOf(const GTreeEntry* entry) { return entry ? dynamic_cast<Link*>(entry->getDataObject()) : nullptr; }

// Tolerance of a tempo event "at" a position, in ticks.
constexpr double kTempoTolerance = 0.0001;
// Lengths of new parts and regions, in seconds.
constexpr double kNewPartLength = 1.0;
constexpr double kNewListPartLength = 5.0;
constexpr double kNewRegionLength = 1.0;
// A new note, and the values the other new MIDI events start with.
constexpr int32_t kNewPitch = 60;
constexpr int32_t kNewVelocity = 100;
constexpr double kNewNoteLength = 480.0;
constexpr int32_t kNewAfterTouch = 63;
constexpr int32_t kNewBendHigh = 63;

// A null pointer, or an event that is not a track, counts as unlocked. Callers can therefore pass
// the result of getTrack() without testing it.
bool isTrackLocked(const MEvent* track)
{
    const auto* trackEvent = dynamic_cast<const MTrackEvent*>(track);
    return trackEvent && (trackEvent->getTrackFlags() & MTrackEvent::kTrackLocked);
}

bool isRecording(const CmObject* object)
{
    const auto* event = dynamic_cast<const MEvent*>(object);
    return event && event->isRecording();
}

// Null passes through: a null object, an object that is not an event and an event without a node
// all give null, which leaves callers one test to make.
MDataNode* nodeOf(const CmObject* object)
{
    const auto* event = dynamic_cast<const MEvent*>(object);
    return event ? event->getNode() : nullptr;
}

// Compares pointers, not contents. A null node ends the loop before its first step and gives
// false.
bool listsEvent(MDataNode* node, const MEvent* event)
{
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (node->getEvent(i) == event)
            return true;
    return false;
}

// The first of the node's events that passes the test, in node order; none without one.
template <class Test>
MEvent* findInNode(MDataNode* node, Test test)
{
    MAccessor* accessor = node ? node->createAccessor(MDataNode::kRead) : nullptr;
    if (!accessor)
        return nullptr;
    MEvent* found = nullptr;
    // A hit leaves the loop by break and not by return, so that the accessor is released on that
    // path as well. No reference is added to the event found.
    while (MEvent* event = accessor->next())
        if (test(event)) {
            found = event;
            break;
        }
    accessor->release();
    return found;
}

// Uses up the caller's reference to the command whether or not it succeeds, so the command must
// not be touched afterwards. The result is stored first because the release may end the command's
// life.
bool performed(MCommand* command, const char* description, MRoot* root)
{
    const bool done = command->perform(tr(description), root);
    command->release();
    return done;
}

} // namespace

// --- Renaming --------------------------------------------------------------------------

bool PArrInformer::canRename(CmObject* object)
{
    const Link* link = dynamic_cast<const Link*>(object);
    MEvent* event = link ? link->getEvent() : nullptr;
    // Both the informer's own root and any other event that is a root are refused, and nothing can
    // be renamed while the transport is punched in or the event itself is recording.
    if (!event || gTransport().isPunchedIn() || event->isRecording() || event == root_ || dynamic_cast<MRoot*>(event))
        return false;
    constexpr uint32_t kNeverRenamed =
        Link::kAutomationGroup | Link::kTrackData | Link::kMidiEvent | Link::kVideoTrack | Link::kMarkerTrack |
        Link::kAutomationTrack | Link::kTempoEvent | Link::kSignatureEvent | Link::kParamEvent | Link::kHitPoint |
        Link::kAudioEvent | Link::kTempoTrack | Link::kSignatureTrack | Link::kSmfEvent | Link::kScoreEvent;
    if (link->is(kNeverRenamed))
        return false;
    // A marker has no rename right of its own here: one that may not be removed may not be renamed
    // either.
    if (link->is(Link::kMarker) && !event->canRemove())
        return false;
    // A link without a track passes, since a null track counts as unlocked.
    return !isTrackLocked(link->getTrack());
}

// Does not ask canRename(), so the caller has to. True means that the entry had an event and the
// command was issued.
bool PArrInformer::rename(GTreeEntry* entry, const char* text)
{
    Link* link = linkOf(entry);
    MEvent* event = link ? link->getEvent() : nullptr;
    if (!event)
        return false;
    Link* parent = linkOf(entry->getParent());
    // Set before the command runs, so that a notice sent by the root during the command already
    // finds it.
    ownChange_ = true;
    // Null text becomes an empty name. The command also gets the node of the parent entry, which
    // is null for an entry without a parent link.
    auto* command = new MRenameCommand(event, text ? text : "", parent ? nodeOf(parent->getObject()) : nullptr);
    performed(command, "Rename", root_);
    return true;
}

// The object is first looked up in the tree because rename() needs the entry's parent, which the
// object alone does not give.
bool PArrInformer::setTitle(CmObject* object, const char* text)
{
    GTreeEntry* entry = getTree() ? getTree()->findEntry(object) : nullptr;
    return entry && rename(entry, text);
}

// --- Drops and moves -------------------------------------------------------------------

bool PArrInformer::insertObjects(CmContainer& objects, GTreeEntry* entry)
{
    // The drop needs a track or part that is not recording and has a context; otherwise nothing
    // happens and the container keeps its objects.
    Link* link = linkOf(entry);
    MEvent* target = link ? link->getEvent() : nullptr;
    MEditContext* context = link ? link->getContext() : nullptr;
    if (!target || !context || !link->is(Link::kTrack | Link::kPart) || target->isRecording())
        return false;
    MEventOperations* operations = target->getOperations();
    // Read once, before the loop, so that all dropped objects are placed from the same transport
    // position.
    const double position = gTransport().getPositionSeconds();
    auto* macro = new MMacroCommand;
    if (operations) {
        CmIterator* it = objects.newIterator();
        while (CmObject* object = it->next()) {
            // An object the target does not accept is passed over, and the remaining ones still go
            // in.
            if (!operations->accepts(object))
                continue;
            if (MEvent* made = operations->placeEvent(context, object, position)) {
                // The command holds a reference of its own, also when the operations place
                // the dropped event itself: the container lets go of its own below.
                if (made == object)
                    made->retain();
                macro->addCommand(new MInsertCommand(made, context->getNode()));
            }
        }
        delete it;
    }
    // The tree adds no entries of its own for them: the project's change brings them.
    objects.removeAll();
    // Runs on the root of the target's context and not on root_. ownChange_ stays unset, so the
    // notice from the project is free to bring the new entries.
    performed(macro, "Insert", context->getRoot());
    return true;
}

bool PArrInformer::canInsert(CmObject* source, CmObject* object)
{
    const Link* link = dynamic_cast<const Link*>(object);
    MEvent* target = link ? link->getEvent() : nullptr;
    if (!target)
        return false;
    const Link* dragged = dynamic_cast<const Link*>(source);
    // There are three cases: an object from outside the browser (foreign), a dragged link, and no
    // source at all. Without a source the question is only whether the target takes anything, so a
    // null source over an idle audio track gives true.
    const bool foreign = source && !dragged;
    MEventOperations* operations = target->getOperations();
    if (link->is(Link::kTrack)) {
        if (foreign)
            return operations && operations->accepts(source);
        if (target->isRecording())
            return false;
        // Collects the link kinds this track accepts. A MIDI part dragged to an audio track fails
        // because takes then holds only audio events and audio parts; a track of another kind
        // leaves takes at 0 and refuses everything.
        uint32_t takes = 0;
        if (link->is(Link::kAudioTrack))
            takes = Link::kAudioEvent | Link::kAudioPart;
        else if (link->is(Link::kMidiTrack))
            takes = Link::kMidiPart;
        else if (link->is(Link::kVideoTrack))
            takes = Link::kVideoEvent;
        if (!takes)
            return false;
        return !dragged || dragged->is(takes);
    }
    if (link->is(Link::kPart) && !target->isRecording()) {
        if (foreign)
            return operations && operations->accepts(source);
        // Among parts only audio parts take links. A MIDI part refuses them and also answers false
        // when there is no source, though its operations may still accept an outside object.
        if (!link->is(Link::kAudioPart))
            return false;
        return !dragged || dragged->is(Link::kAudioEvent);
    }
    return false;
}

bool PArrInformer::moveObjects(CmContainer& links, CmObject* sourceObject, CmObject* targetObject)
{
    const Link* source = dynamic_cast<const Link*>(sourceObject);
    const Link* target = dynamic_cast<const Link*>(targetObject);
    // Moves only run between containers of the same kind, and not out of one that is recording.
    if (!source || !target || source->getKind() != target->getKind() || isRecording(source->getObject()))
        return false;
    // One source node serves for the whole batch, so the links passed in must all belong to the
    // source object.
    MDataNode* from = nodeOf(source->getObject());
    MDataNode* to = nodeOf(target->getObject());
    if (!from || !to)
        return false;
    auto* macro = new MMacroCommand;
    CmIterator* it = links.newIterator();
    while (CmObject* object = it->next()) {
        const Link* moved = dynamic_cast<const Link*>(object);
        MEvent* event = moved ? moved->getEvent() : nullptr;
        // Start and priority are handed over unchanged: the event changes its container, not its
        // place in time.
        if (event)
            macro->addCommand(new MMoveCommand(event, from, to, event->getStart(), event->getPriority()));
    }
    delete it;
    // With no event among the links the empty macro is dropped before ownChange_ is set. A flag
    // set without a change would swallow the next, unrelated notice from the root.
    if (macro->isEmpty()) {
        macro->release();
        return false;
    }
    ownChange_ = true;
    performed(macro, "Move Events", root_);
    return true;
}

// --- Removing --------------------------------------------------------------------------

bool PArrInformer::canRemove(CmObject* object, bool asChild)
{
    // With asChild set, the answer is for an entry that goes along with its parent; without it,
    // for an entry removed by itself.
    const Link* link = dynamic_cast<const Link*>(object);
    MEvent* event = link ? link->getEvent() : nullptr;
    if (!event || dynamic_cast<MRoot*>(event) || link->is(Link::kTempoTrack | Link::kSignatureTrack))
        return false;
    // These groupings cannot be removed by themselves, only together with what contains them.
    if (link->is(Link::kAutomationGroup | Link::kTrackData))
        return asChild;
    // Locks and the event's own canRemove() are not looked at for a child; they count only for the
    // entry that is removed directly.
    if (asChild)
        return true;
    // A track is tested for its own lock, while other events are tested for the lock of the track
    // they sit on.
    if (link->is(Link::kTrack))
        return !isTrackLocked(event);
    return event->canRemove() && !isTrackLocked(link->getTrack()) && !event->hasFlag(MEvent::kOtherLocked);
}

// Gathers the removable entries into one macro, but sets automation tracks aside for deletion
// after it. The result is 1 only when the macro was performed; a cancelled question gives -1 and
// changes nothing.
int32_t PArrInformer::removeSelection(CmContainer& entries)
{
    GTree* tree = getTree();
    auto* macro = new MMacroCommand;
    const char* description = nullptr;
    std::vector<MEvent*> automationTracks;
    CmIterator* it = entries.newIterator();
    bool cancelled = false;
    while (CmObject* object = it->next()) {
        auto* entry = dynamic_cast<GTreeEntry*>(object);
        Link* link = linkOf(entry);
        Link* parent = entry ? linkOf(entry->getParent()) : nullptr;
        MEvent* event = link ? link->getEvent() : nullptr;
        // An entry without a parent link is skipped, as the parent supplies the node to remove
        // from. The tree's own canRemove() is preferred, and the informer's answer is used only
        // without a tree.
        if (!event || !parent || !(tree ? tree->canRemove(entry, false) : canRemove(link, false)))
            continue;
        // Tempo events are removed from the node of the root's tempo track, whatever entry they
        // are shown under. Signature events below work the same way.
        if (link->is(Link::kTempoEvent) && root_ && root_->getTempoTrack()) {
            macro->addCommand(new MRemoveCommand(event, root_->getTempoTrack()->getNode()));
            description = "Remove Tempo";
            continue;
        }
        if (link->is(Link::kSignatureEvent) && root_ && root_->getSignatureTrack()) {
            macro->addCommand(new MRemoveCommand(event, root_->getSignatureTrack()->getNode()));
            description = "Remove Signature";
            continue;
        }
        // The flag belongs to the macro, so a single recording event in the selection clears it
        // for all the other removals too.
        if (event->isRecording())
            macro->setFlag(MCommand::kChanged, false);
        MDataNode* parentNode = nodeOf(parent->getObject());
        if (!link->is(Link::kTrack)) {
            if (parentNode) {
                macro->addCommand(new MRemoveCommand(event, parentNode));
                description = "Remove";
            }
        } else if (!link->is(Link::kAutomationTrack)) {
            // The track's own parent node goes first, because the entry above it in the tree need
            // not stand for the node that holds it.
            MDataNode* list = event->getParentNode() ? event->getParentNode() : parentNode;
            if (list) {
                macro->addCommand(new MRemoveTrackCommand(event, list));
                description = "Remove Track";
            }
        } else {
            // The list is still empty only at the first automation track, so the question comes up
            // once however many are selected.
            if (automationTracks.empty()) {
                dialogs::AlertRequest request;
                request.kind = dialogs::AlertKind::caution;
                request.message = tr("Are you sure? You can not undo this!");
                request.buttons = {tr("Sure"), tr("Cancel")};
                // Button 1 is the first in the list, the one that agrees. Any other answer drops
                // the whole removal, including the commands gathered before the question.
                if (dialogs::alertBackend().run(request).button != 1) {
                    cancelled = true;
                    break;
                }
            }
            automationTracks.push_back(event);
        }
    }
    delete it;
    if (cancelled) {
        macro->release();
        return -1;
    }
    int32_t result = -1;
    // The description is that of the last removal gathered: a part followed by a tempo event is
    // performed as "Remove Tempo".
    if (!macro->isEmpty() && macro->perform(tr(description ? description : "Remove"), root_))
        result = 1;
    macro->release();
    // Automation lanes go at once, without undo: the user agreed to it above.
    if (!automationTracks.empty() && root_)
        root_->deleteTracks(automationTracks);
    return result;
}

// --- Looking up ------------------------------------------------------------------------

void PArrInformer::collectObjects(CmContainer& entries, CmContainer& list)
{
    // The list receives the objects behind the links, not the links or entries. Entries without a
    // link or an object are left out.
    CmIterator* it = entries.newIterator();
    while (CmObject* object = it->next())
        if (Link* link = linkOf(dynamic_cast<GTreeEntry*>(object)); link && link->getObject())
            list.add(link->getObject());
    delete it;
}

CmObject* PArrInformer::getObject(GTreeEntry* entry) const
{
    Link* link = linkOf(entry);
    return link ? link->getObject() : nullptr;
}

// The flags are the kind bits of the link. They are written as 0 for an entry without a link, so
// the caller never reads an unset value.
CmObject* PArrInformer::getEntryData(GTreeEntry* entry, uint32_t* flagsOut) const
{
    Link* link = linkOf(entry);
    if (flagsOut)
        *flagsOut = link ? link->getKind() : 0;
    return link ? link->getObject() : nullptr;
}

// Lists everything below start, but not start itself, using a stack of its own instead of
// recursion. Siblings are appended last to first, while their subtrees are visited first to last:
// with children A and B, where A holds a1 and a2, the result is B, A, a2, a1.
void PArrInformer::collectBelow(GTreeEntry* start, std::vector<GTreeEntry*>& entries)
{
    GTree* tree = getTree();
    if (!start || !tree)
        return;
    std::vector<GTreeEntry*> pending{start};
    while (!pending.empty()) {
        GTreeEntry* entry = pending.back();
        pending.pop_back();
        // Has to come before the first child is read, so that the walk also covers children the
        // entry has yet to be given.
        tree->fetchChildren(entry);
        std::vector<GTreeEntry*> children;
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
            children.push_back(child);
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            entries.push_back(*child);
            pending.push_back(*child);
        }
    }
}

// Never returns startEntry itself. If several entries show the same object, the first in the order
// of collectBelow() wins, which among siblings is the last one.
GTreeEntry* PArrInformer::findEntry(GTreeEntry* startEntry, CmObject* object)
{
    if (!object)
        return nullptr;
    std::vector<GTreeEntry*> entries;
    collectBelow(startEntry, entries);
    for (GTreeEntry* entry : entries)
        if (getObject(entry) == object)
            return entry;
    return nullptr;
}

// Matches objects by identity. Several entries for one object are all added, and startEntry itself
// is not considered.
void PArrInformer::collectEntries(GTreeEntry* startEntry, CmContainer& list, const CmContainer& objects)
{
    std::vector<GTreeEntry*> entries;
    collectBelow(startEntry, entries);
    for (GTreeEntry* entry : entries)
        if (CmObject* object = getObject(entry); object && objects.containsIdentical(object))
            list.add(entry);
}

// --- Inserting -------------------------------------------------------------------------

CmObject* PArrInformer::insertNew(GTreeEntry* entry) { return insertNewAt(entry, gTransport().getPosition()); }

// The first prototype of an active channel filter decides, then the channel of the track. If
// neither gives one, the event keeps the channel it was built with and the result is false.
bool PArrInformer::setChannelForNewEvent(MContext* context, MEvent* event)
{
    auto* midi = dynamic_cast<MMidiEvent*>(event);
    if (!midi)
        return false;
    // An optional and not a number with a special value, because 0 is a channel like any other
    // here.
    std::optional<int32_t> channel;
    if (filterModeValue_ && filterModeValue_->getValue() == kModeChannels && !prototypes_.empty()) {
        if (auto* prototype = dynamic_cast<MMidiEvent*>(prototypes_.front()))
            channel = prototype->getChannel();
    }
    // Also reached with the channel filter on, when its first prototype is not a MIDI event.
    if (!channel && context) {
        auto* track = dynamic_cast<MMidiTrackEvent*>(context->getTrackEvent());
        // A negative channel means that the track prescribes none.
        if (track && track->getMidiChannel() >= 0)
            channel = track->getMidiChannel();
    }
    if (!channel)
        return false;
    midi->setChannel(*channel);
    return true;
}

// The kind of the entry decides what is made. Each branch returns null when it cannot insert;
// otherwise it leaves the new event in made for the common ending, except the track branch, which
// returns by itself.
CmObject* PArrInformer::insertNewAt(GTreeEntry* entry, const TTime& position)
{
    Link* link = linkOf(entry);
    // Only an entry whose kind of view is the one currently shown takes new events.
    if (!link || !root_ || getViewKind(link) != viewKind_)
        return nullptr;
    MEvent* event = link->getEvent();
    MEditContext* context = link->getContext();
    // The meaning of the item depends on the entry: an index of track classes under the root, a
    // point or a range for markers, a type of event in a MIDI part. Without a value it is 0.
    const int32_t item = insertValue_ ? insertValue_->getValue() : 0;
    // The position may come in any time domain; from here on the branches work with seconds.
    const double seconds = TTime(gSecondsDomain, position).getValue();
    MEvent* made = nullptr;

    if (dynamic_cast<MRoot*>(event)) {
        const char* name = FComponentManager::getComponentName("Track Class", item);
        if (!name)
            return nullptr;
        MEvent* track = nullptr;
        MDataNode* tracks = root_->getNode();
        if (std::strcmp(name, "Marker") == 0) {
            // The marker track is not created but taken from the root, which has one, and is
            // refused if the project already lists it. It is retained so that the command is
            // handed a reference, as with a newly created track.
            track = root_->getMarkerEvent();
            if (!track || listsEvent(tracks, track))
                return nullptr;
            track->retain();
        } else {
            track = dynamic_cast<MEvent*>(FComponentManager::createComponentAt(root_, "Track Class", item));
            if (!track)
                return nullptr;
            // A project takes one video track. The new one has to exist before the test, as the
            // search needs its class name, and is released again if another is found.
            const bool unique = std::strcmp(name, "Video") == 0;
            if (unique && findInNode(tracks, [&](MEvent* e) { return e->isTypeOf(track->getClassName()); })) {
                track->release();
                return nullptr;
            }
        }
        auto* command = new MInsertCommand(track, tracks);
        command->setFlag(MInsertCommand::kMakeUniqueName, true);
        // Leaves before ownChange_ is set and without updating the entry, so the root's notice is
        // not held back and can bring the new track into the tree.
        return performed(command, "Add Track", root_) ? track : nullptr;
    }

    if (link->is(Link::kTempoTrack)) {
        auto* tempo = dynamic_cast<MTempoTrackEvent*>(event);
        TTempoMap* map = root_->getTempoMap();
        if (!tempo || !map)
            return nullptr;
        // Tempo events are positioned in ticks, so the seconds go through the tempo map before
        // they are compared or stored.
        const double ticks = map->secondsToTicks(seconds);
        auto near = [&](MEvent* e) { return std::fabs(e->getStart() - ticks) <= kTempoTolerance; };
        // A tempo event already at the position is left alone: with one at tick 960.00005, an
        // insert at 960 differs by 0.00005, lies within the tolerance and is refused.
        if (findInNode(tempo->getNode(), near) || !tempo->setTempo(ticks, 120.0f, MTempoEvent::kJump))
            return nullptr;
        // setTempo() does not hand back the event, so the same test that found nothing before now
        // finds the new one.
        made = findInNode(tempo->getNode(), near);
    } else if (link->is(Link::kSignatureTrack)) {
        auto* signatures = dynamic_cast<MSignatureTrackEvent*>(event);
        TTempoMap* map = root_->getTempoMap();
        if (!signatures || !map)
            return nullptr;
        TBarPosition bar;
        // A signature takes effect at the start of a bar and not at the given position. If tick
        // 2500 falls in a bar that starts at 1920, the signature is set at 1920.
        if (!signatures->getBarPosition(int32_t(std::lround(map->secondsToTicks(seconds))), bar))
            return nullptr;
        // Event starts are floating-point values, so they are rounded to whole ticks before being
        // compared with the bar start.
        auto atBar = [&](MEvent* e) { return int32_t(std::lround(e->getStart())) == bar.barStart; };
        if (findInNode(signatures->getNode(), atBar) || !signatures->setSignature(bar.barStart, 4, 4))
            return nullptr;
        made = findInNode(signatures->getNode(), atBar);
    } else if (link->is(Link::kMarkerTrack)) {
        MDataNode* node = event->getNode();
        if (!node)
            return nullptr;
        MEvent* marker = nullptr;
        auto local = [&](double global) { return context ? context->globalToLocal(global) : global; };
        // An item above 0 makes a range marker between the locators and ignores the given
        // position; item 0 makes a point marker at the position.
        if (item > 0) {
            auto* cycle = new MRangeMarkerEvent;
            cycle->setID(MMarkerTrackEvent::newId(node, true));
            const double left = local(gTransport().getLeftLocator().getValue());
            cycle->setStart(left);
            // Both locators are converted before the subtraction, so the length is in the same
            // local time as the start. Without a context, locators at 4 and 8 give start 4 and
            // length 4.
            cycle->setLength(local(gTransport().getRightLocator().getValue()) - left);
            marker = cycle;
        } else {
            auto* point = new MMarkerEvent;
            point->setID(MMarkerTrackEvent::newId(node, false));
            point->setStart(local(seconds));
            marker = point;
        }
        if (!performed(new MInsertCommand(marker, node), "Insert Marker", root_))
            return nullptr;
        made = marker;
    } else if (link->is(Link::kAudioEvent)) {
        // The audio event's own frame, else the frame of the container it sits in.
        MEditContext* frame = context ? context : getEntryContext(entry->getParent());
        // The region is added to the clip that the audio event refers to, not to the event's own
        // container.
        auto* clip = dynamic_cast<PAudioClip*>(event->getNode());
        if (item != 0 || !frame || !clip)
            return nullptr;
        const double rate = clip->getSampleRate();
        int32_t regions = 0;
        // The regions are counted for the name only: with two in the clip, the new one becomes
        // "Region 3".
        for (int32_t i = 0; i < clip->getEventCount(); ++i)
            if (clip->getEvent(i) && clip->getEvent(i)->isTypeOf("MRegionMarker"))
                ++regions;
        char name[32];
        std::snprintf(name, sizeof name, "%s %d", tr("Region"), regions + 1);
        // Positions inside the clip count in samples, so the length is the rate times the seconds:
        // 44100 samples at a rate of 44100. The frame turns the project time into a position in
        // the content of this event.
        auto* region = new MRegionMarker(frame->globalToContentPosition(event, seconds), rate * kNewRegionLength, name);
        if (!performed(new MInsertCommand(region, clip), "Insert Region", root_))
            return nullptr;
        made = region;
    } else if (link->is(Link::kMidiPart)) {
        MDataNode* node = event->getNode();
        if (!context || !node)
            return nullptr;
        MEvent* midi = nullptr;
        switch (item) {
        case 0: {
            auto* note = new MMidiNote(kNewPitch, kNewVelocity);
            note->setLength(kNewNoteLength);
            midi = note;
            break;
        }
        case 1: {
            int32_t number = 0;
            // The filter has to be tested as well, since the prototypes outlive a filter that was
            // switched off. With a filter on and a first controller prototype of number 7, the new
            // event gets number 7; otherwise it gets 0.
            if (eventFilter_)
                for (MEvent* prototype : prototypes_)
                    if (auto* controller = dynamic_cast<MMidiController*>(prototype)) {
                        number = controller->getData1();
                        break;
                    }
            midi = new MMidiController(number, 0);
            break;
        }
        case 2:
            midi = new MMidiProgramChange(0);
            break;
        case 3:
            midi = new MMidiAfterTouch(kNewAfterTouch);
            break;
        case 4:
            midi = new MMidiPitchBend(0, kNewBendHigh);
            break;
        case 5: {
            const uint8_t bytes[] = {0xF0, 0xF7};
            midi = new MMidiSysex(bytes, int32_t(sizeof bytes));
            break;
        }
        case 6:
            midi = new MSmfEvent;
            break;
        case 7: {
            auto* text = new MScoreEvent();
            text->setKind(MScoreEvent::kText);
            auto* record = new ScTextAttrib();
            setScoreAttributes(text, record);
            record->release();
            midi = text;
            break;
        }
        default:
            // Nothing has been created yet for an unknown item, so there is nothing to release.
            return nullptr;
        }
        midi->setStart(context->globalToLocal(seconds));
        // Items 0 to 4 are the notes, controllers, program changes, aftertouch and pitch bends,
        // which belong to a channel. The later items go without one.
        if (item <= 4)
            setChannelForNewEvent(context, midi);
        if (!performed(new MInsertCommand(midi, node), "Insert MIDI Event", root_))
            return nullptr;
        made = midi;
    } else if (link->is(Link::kAudioTrack | Link::kMidiTrack) && !link->is(Link::kWithAutomation)) {
        MDataNode* node = event->getNode();
        if (!context || !node)
            return nullptr;
        // The new part takes the title the browser shows for its track.
        CmStr title;
        getTitle(link, title);
        const bool audio = link->is(Link::kAudioTrack);
        MEvent* part = audio ? static_cast<MEvent*>(new MAudioPartEvent(title.text(), TTimeDomain()))
                             : static_cast<MEvent*>(new MMidiPartEvent(title.text(), TTimeDomain()));
        double start = seconds;
        double end = seconds + (listMode_ ? kNewListPartLength : kNewPartLength);
        const double left = gTransport().getLeftLocator().getValue();
        const double right = gTransport().getRightLocator().getValue();
        // A valid locator range replaces the default one, except in list mode. For a position of
        // 10 seconds the part runs from 10 to 11, in list mode from 10 to 15, and with locators at
        // 4 and 8 outside list mode from 4 to 8.
        if (!listMode_ && right > left) {
            start = left;
            end = right;
        }
        context->setEventStartFromGlobal(part, start);
        context->setEventEndFromGlobal(part, end);
        if (!performed(new MInsertCommand(part, node), audio ? "Insert Audio Part" : "Insert MIDI Part", root_))
            return nullptr;
        made = part;
    }
    // Reached with null for kinds of entry that no branch handles, and when a new tempo or
    // signature event could not be found again.
    if (!made)
        return nullptr;
    // The entry is rebuilt right here, so the flag spares the tree from doing the same work again
    // at the root's next notice.
    ownChange_ = true;
    updateEntry(entry, false, true);
    return made;
}

// --- Row numbers, values and views -----------------------------------------------------

void PArrInformer::renumberEntries(GTreeEntry* entry, GTree* tree)
{
    Link* parent = linkOf(entry);
    if (!entry || !tree)
        return;
    // Only rows that pass the filter are counted, so the numbers have no gaps: of A, B and C with
    // B filtered out, A gets 0 and C gets 1.
    int64_t row = 0;
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
        Link* link = linkOf(child);
        auto* event = link ? link->getEvent() : nullptr;
        if (!event)
            continue;
        // The old number goes first, so that an event the filter now hides does not keep the row
        // it had before.
        event->getAttributes().remove(PArrBrowseLink::rowNumberKey());
        if (passesFilter(event, link->getKind(), parent ? parent->getKind() : 0))
            event->getAttributes().setInt64(PArrBrowseLink::rowNumberKey(), row++, true);
    }
}

void PArrInformer::refreshViews()
{
    if (GFolderViewer* viewer = getFolderViewer()) {
        viewer->sizeToContent();
        viewer->redraw();
    }
    // The loop runs over a copy because a listener may call addListener() from its update(), which
    // could move the member's storage under the iteration.
    const std::vector<CmObject*> listeners = listeners_;
    for (CmObject* listener : listeners)
        listener->update(this, 1);
}

// Null and repeated listeners are ignored, so each one is told once per refresh.
void PArrInformer::addListener(CmObject* listener)
{
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void PArrInformer::setDisplayDomain(const TTimeDomain& domain)
{
    if (displayFormatValue_)
        displayFormatValue_->setDomain(domain);
}

// Gives the first folder viewer among the views, or null if there is none.
GFolderViewer* PArrInformer::getFolderViewer() const
{
    for (int32_t i = 0; i < countViews(); ++i)
        if (auto* viewer = dynamic_cast<GFolderViewer*>(getView(i)))
            return viewer;
    return nullptr;
}

// --- Changes ---------------------------------------------------------------------------

void PArrInformer::reactToFilterMode()
{
    // A mode outside the known range leaves the filter and the views as they are.
    const int32_t mode = filterModeValue_->getValue();
    if (mode < kModeNothing || mode > kModeChannels)
        return;
    delete eventFilter_;
    eventFilter_ = nullptr;
    // Switching to no filter deletes the filter but keeps the prototypes, so the prototypes alone
    // do not show that a filter is active.
    if (mode != kModeNothing) {
        // The informer holds a reference to each prototype, taken by the retain below, and must
        // give it back before the list is cleared.
        for (MEvent* prototype : prototypes_)
            prototype->release();
        prototypes_.clear();
        CmLinkedList selected;
        if (GFolderViewer* viewer = getFolderViewer())
            getSelection(selected, true, viewer);
        CmIterator* it = selected.newIterator();
        while (CmObject* object = it->next()) {
            Link* link = dynamic_cast<Link*>(object);
            // The selection may hold links or events themselves, and both end up as prototypes.
            if (MEvent* event = link ? link->getEvent() : dynamic_cast<MEvent*>(object)) {
                event->retain();
                prototypes_.push_back(event);
            }
        }
        delete it;
        if (prototypes_.empty()) {
            dialogs::AlertRequest request;
            request.kind = dialogs::AlertKind::note;
            request.message = tr("No Event selected!");
            request.buttons = {tr("OK")};
            dialogs::alertBackend().run(request);
            // With nothing to compare against, the mode goes back to none. The old filter is
            // already gone, so the views then show everything this filter had hidden.
            filterModeValue_->setValue(kModeNothing);
        } else {
            rebuildFilter(mode);
        }
    }
    refreshViews();
}

// Finds the visible entries whose nodes changed, sorts them into those to rebuild and those only
// to read again, and updates them after the walk, since an update may alter the tree being walked.
void PArrInformer::reactToRootChange()
{
    lastReread_ = 0;
    lastRebuilt_ = 0;
    // The flag covers a single notice: it is cleared here, so the next change is handled again.
    // The counters are reset above it and read 0 after a skipped notice.
    if (ownChange_) {
        ownChange_ = false;
        return;
    }
    GTree* tree = getTree();
    if (!tree || !tree->getRoot())
        return;
    std::vector<GTreeEntry*> reread;
    std::vector<GTreeEntry*> rebuild;
    std::unique_ptr<dialogs::BusyCursorScope> busy;
    // The folder a list shows follows its node even while collapsed: emptied, it is no
    // longer expanded, and an undo must bring its rows back.
    const GFolderViewer* folder = getFolderViewer();
    const GTreeEntry* shown = folder ? folder->getShownFolder() : nullptr;
    GTreeIterator walk(tree, GTreeIterator::kAll);
    while (GTreeEntry* entry = walk.next()) {
        Link* link = linkOf(entry);
        // Collapsed entries other than the shown folder are skipped, as are the automation
        // groupings, whose rows are not compared with the node's events.
        if ((!entry->hasFlag(GTreeEntry::kExpanded) && entry != shown) || !link ||
            link->is(Link::kWithAutomation | Link::kAutomationGroup))
            continue;
        MDataNode* node = nodeOf(link->getObject());
        if (!node || !(node->isModified() || node->hasChangeFlags()))
            continue;
        int32_t count = node->getEventCount();
        // The root entry shows two rows more than its node has events. With 5 events it should
        // have 7 children; without the correction its count would seem changed each time.
        if (entry == tree->getRoot())
            count += 2;
        const bool sameCount = count == entry->countChildren(false);
        // An equal count is not enough: if one event was replaced by another, the count stays the
        // same and only the change flag tells. While the root does not allow resizing, entries are
        // only read again, even if their count differs.
        if ((sameCount && !(node->getChangeFlags() & MDataNode::kChangedEvents)) || !root_->canResize()) {
            reread.push_back(entry);
        } else {
            rebuild.push_back(entry);
            // Made at most once, at the first large rebuild, and kept until the method returns, so
            // it also covers the updates below.
            if (count > kBusyRebuildEvents && !busy)
                busy = std::make_unique<dialogs::BusyCursorScope>();
        }
    }
    // Rebuilding an entry replaces what lies below it, so a pointer to a descendant may no longer
    // be valid afterwards. Such entries are dropped from both lists: if a track and one of its
    // parts are both due, only the track stays.
    auto belowRebuilt = [&](GTreeEntry* entry) {
        for (GTreeEntry* up = entry->getParent(); up; up = up->getParent())
            if (std::find(rebuild.begin(), rebuild.end(), up) != rebuild.end())
                return true;
        return false;
    };
    std::erase_if(reread, belowRebuilt);
    // The test searches the same list that is being shortened. This works because the topmost
    // entry of each branch has nothing above it in the list and therefore always stays to be
    // found.
    std::erase_if(rebuild, belowRebuilt);
    for (GTreeEntry* entry : rebuild)
        updateEntry(entry, false, true);
    for (GTreeEntry* entry : reread)
        updateEntry(entry, false, false);
    // Counted after the nested entries were dropped, so these are the updates really carried out.
    lastRebuilt_ = int32_t(rebuild.size());
    lastReread_ = int32_t(reread.size());
}

// Compares the sender with the known values and objects in turn, and the first match ends the
// handling. Whatever matches nothing goes to the base class.
void PArrInformer::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    // Checked before everything else, because a value that is being destroyed must not be read or
    // acted on.
    if (hint == UValue::kHintDestroyed) {
        // A value that goes is forgotten rather than told again.
        if (sender == transportFormat_)
            transportFormat_ = nullptr;
        return;
    }
    if ((filterValue_ && sender == filterValue_) || (typeMaskValue_ && sender == typeMaskValue_)) {
        refreshViews();
        return;
    }
    if (displayFormatValue_ && sender == displayFormatValue_) {
        // A different time format changes how the rows read but not which rows there are, so a
        // redraw is enough and the listeners are not told.
        for (int32_t i = 0; i < countViews(); ++i)
            if (auto* viewer = dynamic_cast<GFolderViewer*>(getView(i)))
                viewer->redraw();
        return;
    }
    if (filterModeValue_ && sender == filterModeValue_) {
        reactToFilterMode();
        return;
    }
    if (document_ && sender == document_) {
        if (getTree() && getTree()->getRoot())
            updateEntry(getTree()->getRoot(), true, false);
        return;
    }
    if (transportFormat_ && sender == transportFormat_) {
        // The browser follows the transport's format by copying its domain into the display value.
        if (auto* format = dynamic_cast<TTimeDomainValue*>(transportFormat_); format && displayFormatValue_)
            displayFormatValue_->setDomain(format->getDomain());
        return;
    }
    if (root_ && sender == root_) {
        reactToRootChange();
        return;
    }
    // The buttons act only on a value other than 0. A value that returns to 0 falls through to the
    // base class.
    if (auto* value = dynamic_cast<UValue*>(sender); value && value->getValue() != 0) {
        if (value->getTag() == kInsertTag) {
            // The container the second view lists: a folder viewer's shown folder (its
            // rows are that container's contents), a tree viewer's current entry, else
            // the entry it has open.
            UView* view = getView(1);
            GTreeEntry* entry = nullptr;
            if (auto* folderViewer = dynamic_cast<GFolderViewer*>(view)) {
                entry = folderViewer->getShownFolder();
            } else if (auto* treeViewer = dynamic_cast<GTreeViewer*>(view)) {
                entry = treeViewer->getCurrentEntry() ? treeViewer->getCurrentEntry() : treeViewer->getOpenEntry();
            }
            Link* link = linkOf(entry);
            CmObject* made = link ? insertNew(entry) : nullptr;
            // The re-read of the entry may list it already.
            bool listed = false;
            for (GTreeEntry* child = entry ? entry->getFirstChild() : nullptr; child && !listed;
                 child = child->getNextSibling())
                listed = getObject(child) == made;
            if (made && !listed && getTree()) {
                // A new track's automation is empty; a device track lists as its group.
                const uint32_t flags = dynamic_cast<MEvent*>(made) && made->isTypeOf("MDeviceTrackEvent")
                                           ? PArrBrowseLink::kAutomationGroup
                                           : 0;
                // If the tree does not take the new link, it is released here; otherwise it
                // belongs to the tree.
                auto* added = new PArrBrowseLink(link, made, flags);
                if (!getTree()->insertEntry(entry, added, nullptr))
                    added->release();
            }
            return;
        }
        if (value->getTag() == kExpandAllTag || value->getTag() == kCollapseAllTag) {
            // Expanding and collapsing act on the first view, the tree, while inserting above
            // works from the second.
            if (auto* viewer = dynamic_cast<GTreeViewer*>(getView(0)))
                viewer->expandAll(value->getTag() == kExpandAllTag);
            return;
        }
    }
    GTreeInformer::update(sender, hint);
}

} // namespace lumetra
