/*
 * Adds two submenus to an event's context menu, one raising an overlapped event to the front and
 * one fitting an audio event to a region of its clip, and carries out the chosen item. Building
 * and handling are separate messages linked by the PAudioEventMenu, which holds the clicked event,
 * and by item tags that encode a list index. The handler collects the list again from that event,
 * so both sides must use the same helpers in the same order. Changes to the model go through
 * commands, and registration hooks both steps into the audio track rows.
 */
#include "audio/editing/views/PAudioEventMenu.h"

#include <string>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioEventCommands.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/tracklist/rows/PAudioTrackView.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEventClassFilter.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MMoveCommand.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTimeDomain.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UContextMenu.h"

namespace lumetra {

namespace {

constexpr uint32_t kContextMenuMessage = 2005;
constexpr uint32_t kMenuCommandMessage = 1002;

// The regions of a clip in its own order.
std::vector<MRegionMarker*> regionsOf(PAudioClip* clip)
{
    std::vector<MRegionMarker*> regions;
    if (!clip)
        return regions;
    // The filter lives on the stack and the accessor keeps working through it, so the accessor has
    // to be released before this function returns. The collected pointers are not retained here.
    MEventClassFilter filter("MRegionMarker");
    auto* accessor = new MAudioClipAccessor(clip, MAccessor::kRead, &filter);
    accessor->first();
    while (MEvent* event = accessor->next())
        regions.push_back(static_cast<MRegionMarker*>(event));
    accessor->release();
    return regions;
}

std::string regionTitle(MRegionMarker* region, int32_t index)
{
    const char* name = region->getName();
    if (name && *name)
        return name;
    // A null or empty name falls back to a one-based number, so index 0 reads "Region 1". The menu
    // and the event description both use this text.
    return "Region " + std::to_string(index + 1);
}

// The other events under the event's frame, inset on every side, in the view's order.
std::vector<MEvent*> eventsUnder(MTimeView* view, MEvent* event)
{
    std::vector<MEvent*> under;
    MEditContext* context = view->findContext(event);
    URect frame;
    if (!context || !view->getEventRect(event, context, frame))
        return under;
    // Shrinking the frame keeps events that merely touch the clicked one at an edge out of the
    // result.
    frame.inset(PAudioEventMenu::kInset, PAudioEventMenu::kInset);
    CmLinkedList found;
    view->collectEventsInRect(frame, found);
    // The search normally finds the clicked event too, so fewer than two hits means nothing else
    // lies there.
    if (found.getCount() < 2)
        return under;
    found.remove(event);
    for (int32_t i = 0; i < found.getCount(); ++i)
        if (CmObject* object = found.at(i); object && object->isA("MEvent"))
            under.push_back(static_cast<MEvent*>(object));
    return under;
}

// A value of the event's domain in the clip's and back. Where both are one domain the value
// is taken as it stands: a trip through seconds would round it, and the check mark and the
// region an event was set to would no longer match.
double eventToClip(const MContext& context, const MEvent* event, double global, double value, PAudioClip* clip)
{
    const TTimeDomain& clipDomain = clip->getTimeDomain();
    if (context.eventDomain(event).isSameDomain(clipDomain))
        return value;
    // The global argument is in seconds and is used only on this path; the unconverted value is
    // used only when the domains match.
    return gSecondsDomain.convertValue(global, clipDomain);
}

} // namespace

PAudioEventMenu::PAudioEventMenu(const char* title, MEvent* event) : UMenu(title), event_(event)
{
    // The menu holds its own reference because the event is needed again when an item is chosen,
    // after the building code has returned.
    if (event_)
        event_->retain();
}

PAudioEventMenu::~PAudioEventMenu()
{
    if (event_)
        event_->release();
}

// True means the message was a context menu request, even if nothing was added, for example when
// the click hit no event. False is kept for a missing view or another message.
bool buildEventContextMenu(MTimeView* view, FMessage* message)
{
    if (!view || !message || message->getID() != kContextMenuMessage)
        return false;
    auto* where = dynamic_cast<UPoint*>(message->getObject("Where"));
    auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
    if (!where || !menu)
        return true;
    CmObject* clicked = view->findEventAtPoint(*where);
    if (!clicked || !clicked->isA("MEvent"))
        return true;
    auto* event = static_cast<MEvent*>(clicked);
    MEditContext* context = view->findContext(event);
    if (!context)
        return true;

    const std::vector<MEvent*> under = eventsUnder(view, event);
    if (!under.empty()) {
        auto* front = new PAudioEventMenu("To Front", event);
        // The tag carries the position in the list: the third event gets kToFrontTag + 2, and the
        // handler subtracts the base to find it again.
        for (size_t i = 0; i < under.size(); ++i)
            front->appendItem(under[i]->getName(), PAudioEventMenu::kToFrontTag + int32_t(i), view);
        menu->appendSubMenu(front, "To Front");
        front->release();
    }

    // Locked events still get "To Front" above, but are not offered a change of region.
    if (!event->isA("MAudioEvent") || event->isLocked())
        return true;
    auto* audio = static_cast<MAudioEvent*>(event);
    PAudioClip* clip = audio->getClip();
    const std::vector<MRegionMarker*> regions = regionsOf(clip);
    if (regions.empty())
        return true;
    const double offset = eventToClip(*context, audio, context->eventOffsetToGlobal(audio), audio->getOffset(), clip);
    const double length = eventToClip(*context, audio, context->eventLengthToGlobal(audio), audio->getLength(), clip);
    auto* choice = new PAudioEventMenu("Set To Region", event);
    // Regions beyond the tag range are left out, since a higher tag would no longer be recognised
    // as a region choice.
    for (size_t i = 0; i < regions.size() && int32_t(i) <= PAudioEventMenu::kLastRegionTag - PAudioEventMenu::kRegionTag;
         ++i) {
        MRegionMarker* region = regions[i];
        UMenuItem* item =
            choice->appendItem(regionTitle(region, int32_t(i)).c_str(), PAudioEventMenu::kRegionTag + int32_t(i), view);
        // The comparison is exact, so an item is checked only if both offset and length match. In
        // a shared domain, an event with offset 44100 and length 22050 checks the region with
        // start 44100 and length 22050.
        if (item && region->getStart() == offset && region->getLength() == length)
            item->setChecked(true);
    }
    menu->appendSubMenu(choice, "Set To Region");
    choice->release();
    return true;
}

bool handleEventMenuItem(MTimeView* view, FMessage* message)
{
    if (!view || !message || message->getID() != kMenuCommandMessage)
        return false;
    auto* item = dynamic_cast<UMenuItem*>(message->getObject("MenuItem"));
    // The type of the owning menu tells these items from others, so a foreign item returns false
    // and stays open to other handlers.
    auto* menu = item ? dynamic_cast<PAudioEventMenu*>(item->getMenu()) : nullptr;
    if (!menu || !menu->getEvent())
        return false;
    const int32_t tag = message->getInt("Tag");
    MEvent* event = menu->getEvent();
    if (tag >= PAudioEventMenu::kRegionTag && tag <= PAudioEventMenu::kLastRegionTag) {
        setEventToRegion(view, event, tag - PAudioEventMenu::kRegionTag);
        return true;
    }
    if (tag < PAudioEventMenu::kToFrontTag)
        return false;
    const std::vector<MEvent*> under = eventsUnder(view, event);
    // The test above guarantees a tag at or above the base, so the difference can't be negative
    // before the cast. The size check then rejects an index the newly collected list doesn't have.
    const size_t index = size_t(tag - PAudioEventMenu::kToFrontTag);
    if (index >= under.size())
        return false;
    MEvent* chosen = under[index];
    MEditContext* context = view->findContext(chosen);
    MDataNode* node = context ? context->getNode() : nullptr;
    if (!node)
        return false;
    // The event comes forward by taking the node's next priority; its position in time isn't
    // touched.
    auto* command = new MPriorityCommand(chosen, node, node->nextPriority());
    command->perform("To Front", context->getRoot());
    command->release();
    if (GSelection* selection = view->getSelection()) {
        // The old selection is hidden before its contents change and the new one shown afterwards,
        // so each call works on the matching set of events.
        view->hideSelection(selection);
        selection->removeAll();
        selection->add(chosen);
        view->showSelection(selection);
    }
    return true;
}

bool setEventToRegion(MEditContextHolder* editor, MEvent* event, int32_t index)
{
    // A negative index must be refused here, because the later cast to size_t would turn it into a
    // huge number.
    if (!editor || !event || !event->isA("MAudioEvent") || index < 0)
        return false;
    auto* audio = static_cast<MAudioEvent*>(event);
    MEditContext* context = editor->findContext(event);
    PAudioClip* clip = audio->getClip();
    if (!context || !context->getNode() || !clip)
        return false;
    const std::vector<MRegionMarker*> regions = regionsOf(clip);
    if (size_t(index) >= regions.size())
        return false;
    MRegionMarker* region = regions[size_t(index)];
    const std::string name = regionTitle(region, index);
    double offset = region->getStart();
    double length = region->getLength();
    // Differing domains are bridged through seconds: in a clip domain of 48000 units per second, a
    // region start of 96000 becomes 2.0 seconds and then an offset in the event's domain. With
    // equal domains the region's numbers are stored untouched, which keeps the menu's exact check
    // mark test working.
    if (const TTimeDomain& clipDomain = clip->getTimeDomain(); !context->eventDomain(audio).isSameDomain(clipDomain)) {
        offset = context->globalToEventOffset(audio, clipDomain.convertValue(offset, gSecondsDomain));
        length = context->globalToEventDuration(audio, clipDomain.convertValue(length, gSecondsDomain));
    }
    auto* size = new MSizeCommand(audio, context->getNode(), audio->getStart(), length, offset);
    // With the start flag off, the event stays where it is on the time line and only its length
    // and its offset into the clip change.
    size->setFlag(MSizeCommand::kApplyStart, false);
    auto* macro = new MMacroCommand;
    macro->addCommand(size);
    // Size and description go into one macro, so they are performed together under a single name.
    // Only the macro is released below, not the two commands handed to it.
    macro->addCommand(new MAEDescriptionCommand(audio, context->getNode(), name.c_str()));
    const bool done = macro->perform("Select Region", context->getRoot());
    macro->release();
    return done;
}

namespace {

int32_t buildOnAudioRow(PAudioTrackView* view, FMessage* message)
{
    // The row's hook takes a number instead of a bool: 2 for a context menu request dealt with
    // here, 0 for anything else. The command hook below answers 1 or 0.
    return buildEventContextMenu(view, message) ? 2 : 0;
}

int32_t handleOnAudioRow(PAudioTrackView* view, FMessage* message) { return handleEventMenuItem(view, message) ? 1 : 0; }

} // namespace

void registerAudioEventMenu()
{
    // The hooks sit in one structure shared by the audio rows, so registering again just stores
    // the same two functions.
    PAudioTrackView::AudioEditing& editing = PAudioTrackView::audioEditing();
    editing.buildContextMenu = &buildOnAudioRow;
    editing.handleCommand = &handleOnAudioRow;
}

} // namespace lumetra
