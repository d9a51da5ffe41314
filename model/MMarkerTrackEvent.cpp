/*
 * Builds the marker track, numbers its markers and edits them over time. The track's functions
 * walk its node through an accessor that releases itself, and after reading, loading or a change
 * of root they give the locator markers the node's domain again. Edits come in through one shared
 * operations object, which takes the node from the context it is given and asks the track class
 * for free IDs. Domain changes, inserted time and deleted time are not applied here: they become
 * commands in the caller's macro or transaction. A constructed node needs its domain before
 * locator markers are added.
 */
#include "model/MMarkerTrackEvent.h"

#include "devices/core/PortReference.h"
#include "foundation/containers/CmBitSet.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MListNode.h"
#include "model/MMarkerEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TTimeDomain.h"

#include <memory>
#include <vector>

namespace lumetra {

namespace {

UTranslatedString markerNodeText{"Marker"};

// An accessor that releases itself.
struct AccessorDeleter {
    void operator()(MAccessor* accessor) const { accessor->release(); }
};
using HeldAccessor = std::unique_ptr<MAccessor, AccessorDeleter>;

// A null node gives an empty holder, so callers test the result before the first next().
HeldAccessor open(MDataNode* node, int32_t mode)
{
    return HeldAccessor(node ? node->createAccessor(mode) : nullptr);
}

// The class tested is MRangeMarkerEvent. MCycleEvent is the class of the two locator markers,
// despite its name.
bool isCycleMarker(const MEvent* event) { return event->isA("MRangeMarkerEvent"); }

// The series a marker is numbered in: position and locator markers, or cycle markers.
bool inSeries(const MEvent* event, bool cycle)
{
    // A point event matches when cycle is false, one with an extent when cycle is true. Events
    // that are not markers match neither.
    return event->isA("MMarkerEvent") && event->isPointEvent() != cycle;
}

// A size command that applies only the given parts.
MSizeCommand* sizeCommand(MEvent* event, MDataNode* node, double start, double length, bool applyStart)
{
    // The 0.0 offset is ignored because its flag is cleared. The length flag is left alone, so a
    // caller that wants only a new start must clear kApplyLength itself.
    auto* command = new MSizeCommand(event, node, start, length, 0.0);
    command->setFlag(MSizeCommand::kApplyOffset, false);
    command->setFlag(MSizeCommand::kApplyStart, applyStart);
    return command;
}

CmObject* createTrackComponent(CmObject* owner)
{
    // An owner that is not a root yields null instead of a track. The track made has no device, so
    // it starts without locator markers.
    auto* root = dynamic_cast<MRoot*>(owner);
    return root ? new MMarkerTrackEvent(root, markerNodeText.getText(), nullptr) : nullptr;
}

} // namespace

// --- Track -----------------------------------------------------------------------------------

MMarkerTrackEvent::MMarkerTrackEvent()
{
    setCopyable(false);
    setTrackFlags(getTrackFlags() | kMasterTrack);
}

MMarkerTrackEvent::MMarkerTrackEvent(MRoot* root, const char* nodeName, PMarkerDevice* device)
    : device_(device)
{
    auto* node = new MListNode(nodeName);
    auto* track = new MTrack(root, PortReference());
    setNode(node);
    setTrack(track);
    // The track event holds the node and the track from here on, so the references from new are
    // given up.
    node->release();
    track->release();
    if (root)
        node->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    // Must come after setDomain, since each locator marker is built with the domain the node has
    // at that moment.
    if (device)
        addLocatorMarkers();
    setCopyable(false);
    setTrackFlags(getTrackFlags() | kMasterTrack);
}

MMarkerTrackEvent::MMarkerTrackEvent(const MMarkerTrackEvent& other) : MTrackEvent(other), device_(other.device_)
{
    // The copy refers to the same MTrack as its source; no new one is made.
    setTrack(other.getTrack());
}

MMarkerTrackEvent::~MMarkerTrackEvent() { device_ = nullptr; }

void MMarkerTrackEvent::addLocatorMarkers()
{
    auto* node = dynamic_cast<MListNode*>(getNode());
    if (!node)
        return;
    for (int32_t index : {MCycleEvent::kLeftLocator, MCycleEvent::kRightLocator}) {
        auto* marker = new MCycleEvent(index, node->getDomain());
        node->addEvent(marker);
    }
}

// Sets the domain directly on the events, without a command. Only locator markers are touched, and
// a track without a node is left as it is.
void MMarkerTrackEvent::adoptNodeDomain()
{
    MDataNode* node = getNode();
    HeldAccessor accessor = open(node, MAccessor::kRead);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        if (event->isA("MCycleEvent"))
            event->setDomain(node->getDomain());
    }
}

bool MMarkerTrackEvent::read(FArchive& archive)
{
    // The base goes first so that the events it brings in are covered. The domain is adopted even
    // after a failed read, and an archive error turns a successful result into false.
    const bool done = MTrackEvent::read(archive);
    adoptNodeDomain();
    return done && archive.getError() == kArchiveNoError;
}

bool MMarkerTrackEvent::loadAttributes(FAttributes& attributes)
{
    const bool done = MTrackEvent::loadAttributes(attributes);
    adoptNodeDomain();
    return done;
}

void MMarkerTrackEvent::setRoot(MRoot* root)
{
    // The base goes first, so the domain handed to the locator markers is the one in force under
    // the new root.
    MTrackEvent::setRoot(root);
    adoptNodeDomain();
}

void MMarkerTrackEvent::addNodeUser(MDataNode* from)
{
    // Only a completely empty node is filled. A node holding any event, even a single locator
    // marker, gains nothing, so repeated calls add no second pair.
    if (MDataNode* node = getNode(); node && node->getEventCount() == 0)
        addLocatorMarkers();
    MTrackEvent::addNodeUser(from);
}

MEventOperations* MMarkerTrackEvent::getOperations() const { return &MMarkerOperations::instance(); }

void MMarkerTrackEvent::collectDomainChange(const MContext& context, MMacroCommand* macro, const TTimeDomain& domain)
{
    MDataNode* node = getNode();
    if (!node || !macro || node->getDomain().isSameDomain(domain))
        return;
    // Two frames for the same track: old reads global positions in the present domain, and renewed
    // turns them into local values of the new one.
    const MContext old(context, this);
    MContext renewed(old);
    renewed.setDomain(domain);
    HeldAccessor accessor = open(node, MAccessor::kWrite);
    if (!accessor)
        return;
    while (MEvent* event = accessor->next()) {
        // No continue here: a locator marker gets its domain command first and then a size command
        // for its start as well.
        if (event->isA("MCycleEvent"))
            macro->addCommand(new MEventDomainCommand(event, domain));
        const double start = renewed.globalToLocalAt(event, old.eventStartToGlobal(event));
        if (isCycleMarker(event)) {
            // The length is laid from the new start, where it will begin.
            const double global = old.eventLengthToGlobal(event);
            // The new start is set only for the calculation, because a length can depend on where
            // it lies: 2 seconds are 4 beats at 120 beats per minute but 2 beats at 60. The old
            // start is put back, as the real change belongs to the command.
            const double kept = event->getStart();
            event->setStart(start);
            const double length = renewed.durationFromGlobal(event, global);
            event->setStart(kept);
            macro->addCommand(sizeCommand(event, node, start, length, true));
        } else {
            auto* command = sizeCommand(event, node, start, 0.0, true);
            // The 0.0 passed as length is no real value for a point marker, so the length part
            // must be switched off.
            command->setFlag(MSizeCommand::kApplyLength, false);
            macro->addCommand(command);
        }
    }
    macro->addCommand(new MNodeDomainCommand(node, domain));
}

// Marks used IDs in a bit set and takes the first gap. With three markers numbered 1, 2 and 4
// there are four bits; bits 0, 1 and 3 are cleared, bit 2 is left and the answer is 3. A null node
// answers 1.
int32_t MMarkerTrackEvent::newId(MDataNode* node, bool cycle)
{
    HeldAccessor accessor = open(node, MAccessor::kRead);
    if (!accessor)
        return 1;
    // One bit more than there are events: some ID from 1 to n + 1 is always free.
    CmBitSet free(node->getEventCount() + 1);
    free.setAll();
    while (MEvent* event = accessor->next()) {
        if (!inSeries(event, cycle))
            continue;
        const int32_t id = static_cast<MMarkerEvent*>(event)->getID();
        // IDs of zero, below zero or above the set's size cannot hide a free number and are
        // skipped. Duplicates just clear the same bit again.
        if (id > 0 && id <= free.getSize())
            free.clear(id - 1);
    }
    return free.firstSet() + 1;
}

MMarkerEvent* MMarkerTrackEvent::findMarker(MDataNode* node, int32_t id, bool cycle)
{
    HeldAccessor accessor = open(node, MAccessor::kRead);
    if (!accessor)
        return nullptr;
    while (MEvent* event = accessor->next()) {
        // The ID alone is not enough, as a position marker and a cycle marker may both be number
        // 1. The series test also makes the cast valid.
        if (inSeries(event, cycle) && static_cast<MMarkerEvent*>(event)->getID() == id)
            return static_cast<MMarkerEvent*>(event);
    }
    return nullptr;
}

// --- Operations ------------------------------------------------------------------------------

MMarkerOperations& MMarkerOperations::instance()
{
    // Allocated once and never deleted, so it outlives the destruction of static objects at exit.
    static MMarkerOperations* operations = new MMarkerOperations;
    return *operations;
}

bool MMarkerOperations::accepts(CmObject* object) { return object && object->isA("MMarkerEvent"); }

MEvent* MMarkerOperations::placeEvent(const MContext* context, CmObject* object, double global)
{
    if (!accepts(object))
        return nullptr;
    auto* marker = static_cast<MMarkerEvent*>(object);
    // Without a context the marker comes back neither moved nor numbered. A marker that already
    // has an ID keeps it, even if the node uses that number too.
    if (context)
        context->setEventStartFromGlobal(marker, global);
    // Numbered from the track's own node, so that a track without device numbers too.
    if (marker->getID() == 0 && context)
        marker->setID(MMarkerTrackEvent::newId(context->getNode(), isCycleMarker(marker)));
    return marker;
}

MEvent* MMarkerOperations::createEvent(const MContext& context, int32_t variant)
{
    MMarkerEvent* marker = variant ? static_cast<MMarkerEvent*>(new MRangeMarkerEvent) : new MMarkerEvent;
    // The ID counts as taken only once the marker is in the node. Creating two before adding
    // either gives both the same number.
    marker->setID(MMarkerTrackEvent::newId(context.getNode(), variant != 0));
    return marker;
}

bool MMarkerOperations::insertTime(MEditTransaction& transaction, const MContext& context, double start,
                                   double length, bool checkOnly, bool shiftLocal, MAccessor* accessor)
{
    // The accessor is this call's to dispose of: it is released on this early exit and otherwise
    // handed to collectEvents.
    if (length <= 0.0) {
        if (accessor)
            accessor->release();
        return false;
    }
    // Locator markers and markers that are recording stay where they are. Any refusal
    // refuses the whole gap, before anything is collected.
    std::vector<MEvent*> moved;
    std::vector<MEvent*> grown;
    for (MEvent* event : collectEvents(transaction, context, accessor)) {
        if (!event->isEditable() || event->hasFlag(MEvent::kNotRemovable))
            continue;
        // With a gap of 4 at 10, a marker at exactly 10 moves to 14 and a cycle marker from 6 to
        // 12 grows to end at 16. One that ends at exactly 10 is left alone.
        if (context.eventStartToGlobal(event) >= start) {
            // Tested before the position lock, so a marker carrying both locks stays put and does
            // not refuse the gap.
            if (event->hasFlag(MEvent::kOtherLocked))
                continue;
            if (event->hasFlag(MEvent::kPositionLocked))
                return false;
            moved.push_back(event);
        } else if (isCycleMarker(event) && context.eventEndToGlobal(event) > start) {
            if (event->hasFlag(MEvent::kOtherLocked))
                return false;
            grown.push_back(event);
        }
    }
    if (checkOnly)
        return !moved.empty() || !grown.empty();
    MDataNode* node = context.getNode();
    // With shiftLocal the gap is measured once, at its start, and every marker moves by that local
    // amount. Otherwise each target is worked out from the marker's own global time, which differs
    // where the tempo changes.
    const double shift = shiftLocal ? context.globalToLocal(start + length) - context.globalToLocal(start) : 0.0;
    for (MEvent* event : moved) {
        const double to =
            shiftLocal ? event->getStart() + shift : context.globalToLocal(context.eventStartToGlobal(event) + length);
        transaction.addCommand(new MMoveInsideCommand(event, node, to, event->getPriority(), -1));
    }
    for (MEvent* event : grown) {
        const double longer = event->getLength() + (shiftLocal ? shift : context.durationFromGlobal(event, length));
        transaction.addCommand(sizeCommand(event, node, 0.0, longer, false));
    }
    return true;
}

// Taking out 10 to 14 moves a marker from 20 to 16 and removes one at 12. Cycle markers change
// from 6–12 to 6–10, from 6–20 to 6–16 and from 12–20 to 10–16.
bool MMarkerOperations::deleteTime(MEditTransaction& transaction, const MContext& context, double start,
                                   double length, bool checkOnly, bool shiftLocal, MAccessor* accessor)
{
    if (length <= 0.0) {
        if (accessor)
            accessor->release();
        return false;
    }
    const double end = start + length;
    const double localStart = context.globalToLocal(start);
    const double localEnd = context.globalToLocal(end);
    const double shift = localEnd - localStart;
    MDataNode* node = context.getNode();
    for (MEvent* event : collectEvents(transaction, context, accessor)) {
        // A marker that cannot be removed is passed over entirely: it is not moved or shortened
        // either.
        if (!event->canRemove())
            continue;
        const double s = context.eventStartToGlobal(event);
        const double e = context.eventEndToGlobal(event);
        const bool cycle = isCycleMarker(event);
        // Tested first, so a marker at exactly the end of the span moves to its start instead of
        // being removed.
        if (s >= end) {
            if (checkOnly)
                return true;
            const double to = shiftLocal ? event->getStart() - shift : context.globalToLocal(s - length);
            transaction.addCommand(new MMoveInsideCommand(event, node, to, event->getPriority(), -1));
        } else if (s >= start && e <= end) {
            if (checkOnly)
                return true;
            transaction.removeEvent(event, context, false);
        } else if (cycle && s < start && e > start) {
            if (checkOnly)
                return true;
            const double ownEnd = event->getStart() + event->getLength();
            // Adds the piece before the span to the piece after it, if there is one: for 6–20 less
            // 10–14 that is 4 + 6 = 10.
            const double kept = (localStart - event->getStart()) + (e > end ? ownEnd - localEnd : 0.0);
            transaction.addCommand(sizeCommand(event, node, 0.0, kept, false));
        } else if (cycle && s >= start && e > end) {
            if (checkOnly)
                return true;
            const double ownEnd = event->getStart() + event->getLength();
            // The remainder begins where the span began, so start and length are both applied.
            transaction.addCommand(sizeCommand(event, node, localStart, ownEnd - localEnd, true));
        }
    }
    // A check that met nothing to change answers false; a real run answers true even then.
    return !checkOnly;
}

// --- Registration ----------------------------------------------------------------------------

void registerMarkerTrackClasses()
{
    // The default constructor serves as factory, giving an empty track for an archive to fill.
    registerClass<MMarkerTrackEvent>(MTrackEvent::classRecord(), &createDefaultInstance<MMarkerTrackEvent>,
                                     MTrackEvent::kStoredVersion);
}

void registerMarkerTrackKind()
{
    FComponentManager::registerComponent("Track Class", "Marker", 0x7fffffff, &createTrackComponent);
}

} // namespace lumetra
