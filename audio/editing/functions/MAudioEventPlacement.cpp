// What becomes of clips, regions and REX loops dropped into a track or part, the fix-up of
// copied events, the new empty part, and a dropped clip put on an event.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioEventCommands.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/fades/MCrossFade.h"
#include "audio/files/formats/AiffRexData.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MEventOperations.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/PPool.h"
#include "model/commands/MCommand.h"
#include "platform/dialogs/Alerts.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Turns a dropped or pasted object into an event for a track or part. createEventFor unwraps a
// clip or region, has the project's pool adopt the clip, then builds a region event, a part of REX
// slices through sliceRexClip, or one event over the whole clip. afterCopy works on events that
// were already copied: it gives them clips of the target's pool and rebuilds crossfades between
// copies. replaceClip goes through commands instead, swapping the clip of one event or of every
// event found to use it. Positions come in as global seconds and are converted by the context into
// the units of the track or part.
PAudioClip* clipOf(CmObject* object)
{
    if (auto* clip = dynamic_cast<PAudioClip*>(object))
        return clip;
    if (auto* region = dynamic_cast<PRegionClip*>(object))
        return region->getClip();
    return nullptr;
}

bool inTrash(PAudioClip* clip)
{
    // A clip without an owning pool, like a null clip, counts as not in the trash, so callers test
    // for null themselves.
    PPool* pool = clip ? clip->getOwner() : nullptr;
    return pool && pool->isInTrash(clip);
}

double projectRate(const MContext& context, const PAudioClip* clip)
{
    // The project's rate wins, then the clip's own, then 44100, so the result stays usable without
    // a root.
    MRoot* root = context.getRoot();
    if (root && root->getSampleRate() > 0.0f)
        return double(root->getSampleRate());
    return clip ? clip->getSampleRate() : 44100.0;
}

// Frames counted at the rate, in the domain's units.
double framesInto(double frames, double rate, const TTimeDomain& domain)
{
    // For example, 22050 frames at a rate of 44100 become 0.5 in a seconds domain.
    return TTime(TTimeDomain(kDomainSamples, rate), frames).convertInto(domain);
}

// The node's events in its order.
std::vector<MEvent*> eventsOf(MDataNode* node)
{
    return MEventOperations::readEvents(node ? node->createAccessor(MAccessor::kRead) : nullptr);
}

// A snapshot of plain pointers: no references are taken, so the items must be kept alive elsewhere
// while the vector is in use.
std::vector<CmObject*> itemsOf(const CmContainer& container)
{
    std::vector<CmObject*> items;
    std::unique_ptr<CmIterator> it(container.newIterator());
    while (it && !it->isDone())
        items.push_back(it->next());
    return items;
}

void failCopies(CmContainer& copies)
{
    // The mode is switched before the removal, so that emptying the list also gives up the copies
    // instead of only unlinking them.
    copies.setOwnershipMode(CmContainer::kModeOwned);
    copies.removeAll();
}

// The clip of the event as an item of the pool; false when the pool refuses it.
bool adoptInto(PPool* pool, MAudioEvent* event)
{
    PAudioClip* clip = event ? event->getClip() : nullptr;
    // Nothing to adopt counts as success: no pool, no event, no clip, or a clip this pool already
    // owns. Only a refused adoption is a failure.
    if (!pool || !clip || clip->getOwner() == pool)
        return true;
    PAudioClip* adopted = adoptClip(pool, clip);
    if (!adopted)
        return false;
    // The pool may answer with a different clip object than the one handed in; the event then has
    // to point at that one.
    if (adopted != clip)
        event->setClip(adopted);
    return true;
}

// Matches audio events by the identity of their clip. Two clip objects with the same content are
// different here.
class ClipUsers : public MEventFilter {
public:
    explicit ClipUsers(PAudioClip* clip) : clip_(clip) {}
    bool accept(MEvent* event) override
    {
        auto* audio = dynamic_cast<MAudioEvent*>(event);
        return audio && audio->getClip() == clip_;
    }

private:
    PAudioClip* clip_;
};

uint32_t heldModifiers()
{
    // Without a controller the result is 0, which createEventFor reads as no key held.
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

} // namespace

PAudioClip* adoptClip(PPool* pool, PAudioClip* clip)
{
    // Null comes back for a missing pool or clip, and also when the adopted medium is not an audio
    // clip.
    return pool && clip ? dynamic_cast<PAudioClip*>(pool->adoptMedia(clip, "PAudioClip")) : nullptr;
}

bool MAudioEventOperations::canAccept(CmObject* object)
{
    if (!object)
        return false;
    // Finished events pass by class alone; the trash test applies only to clips and regions.
    if (object->isA("MAudioEvent") || object->isA("MAudioPartEvent"))
        return true;
    PAudioClip* clip = clipOf(object);
    return clip && !inTrash(clip);
}

// Gives null when the object holds no usable clip or the pool does not take it. The caller gets an
// event that is positioned but not yet added to any node.
MEvent* MAudioEventOperations::createEventFor(const MContext& context, CmObject* object, double position)
{
    PAudioClip* clip = clipOf(object);
    if (!clip || clip->getStatus() != PMediaDescriptor::kStatusPresent || inTrash(clip))
        return nullptr;
    MRoot* root = context.getRoot();
    // From here on the clip is the pool's, which may not be the object that was dropped.
    clip = adoptClip(root ? root->getPool() : nullptr, clip);
    if (!clip)
        return nullptr;

    // Regions are handled ahead of the REX case, so a region of a REX clip becomes one plain event
    // and is not sliced.
    if (auto* region = dynamic_cast<PRegionClip*>(object)) {
        auto* event = new MAudioEvent(clip);
        if (MRegionMarker* marker = region->getRegion())
            event->setDescription(marker->getName());
        context.setEventStartFromGlobal(event, position);
        const double rate = clip->getSampleRate();
        const TTimeDomain& domain = clip->getTimeDomain();
        // Region start and length are frames of the clip, hence the clip's own rate and time
        // domain rather than the project's.
        event->setOffset(framesInto(double(region->getStart()), rate, domain));
        event->setLength(framesInto(double(region->getLength()), rate, domain));
        const double snap = event->getClipSnapPoint();
        // The clip's snap point may lie outside the window the region shows. With offset 1000 and
        // length 500, a snap point at 2000 is beyond 1500 and is reset to 0.
        if (snap < event->getOffset() || snap > event->getOffset() + event->getLength())
            event->setSnapPoint(0.0);
        return event;
    }

    MEvent* enclosing = context.getEvent();
    // Slicing needs a track event around the drop and no modifier key held; any held key places
    // the loop as one whole event.
    if (clip->getRexData() && enclosing && enclosing->isTrackEvent() && heldModifiers() == 0) {
        MDataNode* node = context.getNode();
        // The domain is switched only while the track is empty, since existing events would have
        // their positions counted in the old units.
        if (root && node && !context.getDomain().isMusical() && node->getEventCount() == 0) {
            // An empty track takes the loop's tempo grid: the slices then follow tempo changes.
            const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
            enclosing->setDomain(musical);
            node->setDomain(musical);
            // The context passed in is const and still carries the old domain, so a copy with the
            // musical one goes to the slicer.
            MContext switched(context);
            switched.setDomain(musical);
            return sliceRexClip(switched, clip, position);
        }
        return sliceRexClip(context, clip, position);
    }

    auto* event = new MAudioEvent(clip);
    context.setEventStartFromGlobal(event, position);
    // The frame count is read at the project's rate if there is one: 88200 frames at 44100 give a
    // length of two seconds.
    event->setLength(framesInto(double(clip->getLength()), projectRate(context, clip), event->getDomain()));
    return event;
}

MEvent* MAudioEventOperations::placeEvent(const MContext* context, CmObject* object, double global)
{
    // Events, and calls without a context, go to the general placement. A null object takes the
    // other path and yields null there.
    if (!context || (object && object->isA("MEvent")))
        return MEventOperations::placeEvent(context, object, global);
    return createEventFor(*context, object, global);
}

// Builds a part with one event per usable slice, all playing the same clip at different offsets.
// The part's end is worked out last, from the last slice placed. Null means there was no slice
// data or no slice could be placed.
MAudioPartEvent* sliceRexClip(const MContext& context, PAudioClip* clip, double position)
{
    auto* data = clip ? dynamic_cast<AiffRexData*>(clip->getRexData()) : nullptr;
    // A loop without a tick unit places nothing: its positions have no meaning.
    if (!data || data->ticksPerQuarter <= 0 || data->slices.empty())
        return nullptr;
    MRoot* root = context.getRoot();
    const double rate = projectRate(context, clip);
    const int64_t clipFrames = clip->getLength();

    const std::string name = std::string(clip->getName().text()) + " " + tr("Sliced");
    auto* part = new MAudioPartEvent(name.c_str(), context.getDomain());
    context.setEventStartFromGlobal(part, position);
    // Slice positions count from the start of the loop, so this tick is the base for every later
    // conversion between ticks and seconds.
    const double startTicks = context.secondsToPPQ(position);
    MContext inner(context, part);
    MDataNode* node = part->getNode();
    const bool musical = node && node->getDomain().isMusical();

    MAudioEvent* last = nullptr;
    const AiffRexData::Slice* lastSlice = nullptr;
    const size_t count = data->slices.size();
    for (size_t i = 0; i < count && node; ++i) {
        const AiffRexData::Slice& slice = data->slices[i];
        // Of neighbouring slices with the same position only the last is considered, so a run of
        // them does not stack events on one spot.
        if (i + 1 < count && data->slices[i + 1].position == slice.position)
            continue;
        // A slice list from a file may point past the audio.
        if (int64_t(slice.start) >= clipFrames || int64_t(slice.start) + int64_t(slice.length) > clipFrames)
            continue;
        auto* event = new MAudioEvent(clip);
        event->getAttributes().setInt64(MAudioEventOperations::kRexSliceAttribute, 1);
        // Positions are rescaled when the file counts in another tick unit. If it has twice the
        // ticks per quarter of the tempo map, position 1920 becomes 960.
        const double ticks = data->ticksPerQuarter == int32_t(TTempoMap::kTicksPerQuarter)
                                 ? slice.position
                                 : slice.position * TTempoMap::kTicksPerQuarter / double(data->ticksPerQuarter);
        // A musical part takes ticks directly as the start within it. Otherwise the tick is made
        // absolute, turned into seconds and placed through the part's context.
        if (musical)
            event->setStart(ticks);
        else
            inner.setEventStartFromGlobal(event, context.ppqToSeconds(startTicks + ticks));
        event->setOffset(framesInto(double(slice.start), rate, event->getDomain()));
        event->setLength(framesInto(double(slice.length), rate, event->getDomain()));
        // The node did not take the event, so the reference made here is given up. The slice is
        // then not remembered as the last one either.
        if (!node->addEvent(event)) {
            event->release();
            continue;
        }
        last = event;
        lastSlice = &slice;
    }
    // Every slice was skipped or refused: an empty part is not handed out.
    if (!last) {
        part->release();
        return nullptr;
    }

    const double lastStart = inner.eventStartToGlobal(last);
    const double lastEnd = inner.eventEndToGlobal(last);
    const double lastSeconds = double(lastSlice->length) / rate;
    TTempoMap* tempo = root ? root->getTempoMap() : nullptr;
    const double projectTempo = tempo ? double(tempo->getTempoAtSeconds(lastEnd)) : 120.0;
    // The last slice's duration is scaled from the loop's tempo to the project's: 0.5 s in a loop
    // at 120 lasts 1.0 s in a project at 60. A missing or non-positive project tempo counts as
    // 120.
    const double loopEnd = lastStart + lastSeconds * data->tempo / (projectTempo > 0.0 ? projectTempo : 120.0);
    const double length = context.secondsToPPQ(loopEnd) - startTicks;
    // Without a signature track the unrounded length stands.
    double bars = length;
    if (MSignatureTrackEvent* signature = root ? root->getSignatureTrack() : nullptr) {
        // The length is rounded to whole bars, measured from the bar line at or before the start.
        // With bar lines every 1920 ticks, a start at 500 gives b1 = 0; a length of 3790 gives b2
        // = 3840, so the part ends at 500 + 3840 = 4340.
        const int32_t b1 =
            signature->findSignatureBar(int32_t(startTicks), MSignatureTrackEvent::kSnapDown, 5);
        const int32_t b2 =
            signature->findSignatureBar(int32_t(double(b1) + length), MSignatureTrackEvent::kSnapNearest, 0);
        bars = double(b2 - b1);
    }
    context.setEventEndFromGlobal(part, context.ppqToSeconds(startTicks + bars));
    return part;
}

// Runs the general copy first, then pairs originals and copies by index. False means the copy or
// the adoption of a clip failed.
bool MAudioEventOperations::afterCopy(MRoot* target, const CmContainer& source, CmContainer& copies, int32_t option)
{
    // The list may already hold items. With 2 before and 5 after the copy, only the last 3 belong
    // to this call.
    const int32_t before = copies.getCount();
    if (!MEventOperations::copyEvents(target, source, copies, option))
        return false;
    // With option 1 the plain copy is the result: no clips are adopted and no crossfades are
    // rebuilt.
    if (option == 1)
        return true;
    const std::vector<CmObject*> originals = itemsOf(source);
    std::vector<CmObject*> made = itemsOf(copies);
    made.erase(made.begin(), made.begin() + std::min<size_t>(size_t(before), made.size()));
    // Pairing by index only holds when every original has exactly one copy; otherwise the copies
    // are left as they are.
    if (made.size() != originals.size())
        return true;
    PPool* pool = target ? target->getPool() : nullptr;
    for (size_t i = 0; i < originals.size(); ++i) {
        if (auto* original = dynamic_cast<MAudioEvent*>(originals[i])) {
            auto* copy = dynamic_cast<MAudioEvent*>(made[i]);
            if (!adoptInto(pool, copy)) {
                failCopies(copies);
                return false;
            }
            MAudioEvent* partner = original->getCrossFadeNext();
            if (!partner || !copy)
                continue;
            // A crossfade is rebuilt only if its partner was copied too. The partner's index among
            // the originals finds its copy in made.
            const auto at = std::find(originals.begin(), originals.end(), static_cast<CmObject*>(partner));
            auto* tail = at == originals.end() ? nullptr : dynamic_cast<MAudioEvent*>(made[size_t(at - originals.begin())]);
            if (!tail)
                continue;
            // A new crossfade is built from the original's, because its partner must be the copied
            // event and the original's must stay unchanged.
            auto* crossfade = new MCrossFade(*original->getCrossFade());
            crossfade->setPartner(tail);
            copy->setCrossFade(crossfade);
            crossfade->release();
        } else if (pool && dynamic_cast<MAudioPartEvent*>(originals[i])) {
            auto* copy = dynamic_cast<MAudioPartEvent*>(made[i]);
            // Events inside a copied part are not in the list themselves, so their clips are
            // adopted through the part's node.
            for (MEvent* member : eventsOf(copy ? copy->getNode() : nullptr))
                adoptInto(pool, dynamic_cast<MAudioEvent*>(member));
        }
    }
    return true;
}

MAudioPartEvent* MAudioEventOperations::createEmptyPart(const MContext& context)
{
    // The project's own frame is no track to take a name from.
    MEvent* enclosing = context.getEvent();
    MDataNode* node = enclosing && enclosing != static_cast<MEvent*>(context.getRoot()) ? enclosing->getNode() : nullptr;
    // With no enclosing track, or one without a name, the part gets the translated word for audio.
    const char* name = node && !node->getName().isEmpty() ? node->getName().text() : tr("Audio");
    return new MAudioPartEvent(name, context.getDomain());
}

MEvent* MAudioEventOperations::createEvent(const MContext& context, int32_t) { return createEmptyPart(context); }

bool MAudioEventOperations::replaceClip(const MContext& context, MEvent* event, CmObject* object)
{
    const MEvent* enclosing = context.getEvent();
    auto* audio = dynamic_cast<MAudioEvent*>(event);
    // Only a clip itself is accepted; a region is not unwrapped here as it is in clipOf.
    auto* dropped = dynamic_cast<PAudioClip*>(object);
    MRoot* root = context.getRoot();
    if ((enclosing && enclosing->isLocked()) || !audio || !dropped || !root)
        return false;
    PAudioClip* clip = adoptClip(root->getPool(), dropped);
    if (!clip)
        return false;
    PAudioClip* old = audio->getClip();

    bool all = false;
    // The question is asked only when the old clip has more than one user; otherwise just this
    // event changes.
    if (old && old->getUserCount() > 1) {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        request.message = tr("Do you want to modify all events that refer to the same audio material?");
        request.buttons = {tr("All"), tr("Only this"), tr("Cancel")};
        // Answers count from 1 in the order of the buttons: 1 changes all events, 2 only this one,
        // and anything else leaves the events alone.
        const int32_t answer = dialogs::alertBackend().run(request).button;
        if (answer != 1 && answer != 2)
            return false;
        all = answer == 1;
    }

    auto replacement = [clip](MAudioEvent* target) {
        clip->retain(); // each command takes one reference
        return new MAudioClipReplaceCommand(target, target->getParentNode(), clip);
    };
    FReleasedPtr<MCommand> command;
    if (all) {
        CmLinkedList users;
        ClipUsers filter(old);
        root->collectMatching(filter, users, true);
        auto* macro = new MMacroCommand;
        // All replacements go into one macro, so they are performed as a single step.
        for (CmObject* item : itemsOf(users))
            if (auto* user = dynamic_cast<MAudioEvent*>(item))
                macro->addCommand(replacement(user));
        users.removeAll();
        // No event matched, so there is nothing to perform and the unused macro is released.
        if (macro->isEmpty()) {
            macro->release();
            return false;
        }
        command.reset(macro);
    } else {
        command.reset(replacement(audio));
    }
    command->perform(tr("Replace Audio"), root);
    return true;
}

} // namespace lumetra
