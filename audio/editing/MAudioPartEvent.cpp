/*
 * Builds and copies audio part events, stores their stacking order, glues events into them and
 * finds the event on top at a given time. Duplicating content goes through getOperations(), which
 * answers one process-wide object, or the audio events' operations while none is installed. Gluing
 * works on a full duplicate made by copy(0), so it relies on the copy constructor giving that
 * duplicate content of its own. Registration also puts makeAudioPart into the audio edit hooks.
 */
#include "audio/editing/MAudioPartEvent.h"

#include "audio/editing/MFadeConstraints.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

MEventOperations* gPartOperations = nullptr; // not owned

MEvent* makeAudioPart(const char* name, const TTimeDomain& domain) { return new MAudioPartEvent(name, domain); }

} // namespace

MAudioPartEvent::MAudioPartEvent(const char* name, const TTimeDomain& domain)
{
    auto* part = new MAudioPart(name);
    part->setDomain(domain);
    setNode(part);
    // The event holds its own reference through setNode, so the one from new is dropped here;
    // kept, it would make the part outlive its events.
    part->release();
}

MAudioPartEvent::MAudioPartEvent(const MAudioPartEvent& other, bool share)
    : MPartEvent(other), offset_(other.offset_), zOrder_(other.zOrder_)
{
    // After the base copy the node is still the source's. With share it stays; otherwise it is
    // replaced below, so edits in one event's content do not reach the other's.
    MDataNode* shown = getNode();
    if (share || !shown)
        return;
    MDataNode* own = nullptr;
    // An audio part is duplicated with the operations object as copier; another kind of node falls
    // back to its own clone().
    if (auto* part = dynamic_cast<MAudioPart*>(shown))
        own = new MAudioPart(*part, getOperations());
    else
        own = static_cast<MDataNode*>(shown->clone());
    setNode(own);
    if (own)
        own->release();
}

bool MAudioPartEvent::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && MEvent::write(archive) && stream->writeInt32(zOrder_) && archive.getError() == kArchiveNoError;
}

bool MAudioPartEvent::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !MEvent::read(archive))
        return false;
    int32_t order = 0;
    if (!stream->readInt32(order))
        return false;
    // Assigned only after the number was read, so a stream that ends early leaves the old order in
    // place.
    zOrder_ = order;
    return archive.getError() == kArchiveNoError;
}

bool MAudioPartEvent::saveAttributes(FAttributes& attributes)
{
    MEvent::saveAttributes(attributes);
    attributes.setInt("Z-Order", zOrder_);
    return true;
}

bool MAudioPartEvent::loadAttributes(FAttributes& attributes)
{
    MEvent::loadAttributes(attributes);
    int64_t value = 0;
    // Attributes without the key leave the present order, which is -1 in a new event.
    if (attributes.getInt64("Z-Order", value))
        zOrder_ = int32_t(value);
    return true;
}

bool MAudioPartEvent::handleMessage(FMessage* message)
{
    if (!message || !message->is("TestConstraints"))
        return MPartEvent::handleMessage(message);
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action)
        return MPartEvent::handleMessage(message);
    checkFadesAfterEdit(getNode(), action, nullptr);
    return true;
}

MEvent* MAudioPartEvent::copy(int32_t mode) const
{
    switch (mode) {
    case 0:
        return new MAudioPartEvent(*this, false);
    case 1: {
        auto* empty = new MAudioPartEvent;
        auto* part = new MAudioPart(getName());
        part->setDomain(getDomain());
        empty->setNode(part);
        part->release();
        return empty;
    }
    case 2:
        return new MAudioPartEvent(*this, true);
    default:
        return nullptr;
    }
}

MEvent* MAudioPartEvent::glue(const MContext& context, MEvent* other)
{
    if (!other)
        return nullptr;
    if (std::strcmp(other->getClassName(), getClassName()) == 0)
        return MPartEvent::glue(context, other);
    auto* audio = dynamic_cast<MAudioEvent*>(other);
    if (!audio || !getNode())
        return nullptr;
    const double audioStart = context.eventStartToGlobal(audio);
    const double audioEnd = context.eventEndToGlobal(audio);
    const double partStart = context.eventStartToGlobal(this);
    const double partEnd = context.eventEndToGlobal(this);
    // The content must be a duplicate, not shared: the event added below would otherwise appear in
    // every placement of the same part.
    auto* part = static_cast<MAudioPartEvent*>(copy(0));
    if (!part || !part->getNode()) {
        if (part)
            part->release();
        return nullptr;
    }
    auto* added = static_cast<MEvent*>(audio->copy(0));
    if (!added) {
        part->release();
        return nullptr;
    }
    if (audioStart < partStart) {
        // The earlier content keeps its place on the time line.
        const double before = part->getStart();
        context.setEventStartFromGlobal(part, audioStart);
        // If the start goes from 10 to 8 with offset 0, the offset becomes 0 - (10 - 8) = -2, so
        // content that lay at 10 still does, two units after the new start.
        part->setOffset(part->getOffset() - (before - part->getStart()));
    }
    context.setEventEndFromGlobal(part, std::max(audioEnd, partEnd));
    // Made only once start, offset and end are final, because positions inside the part depend on
    // its placement.
    MContext inside(context, part);
    inside.setEventStartFromGlobal(added, audioStart);
    MDataNode* node = part->getNode();
    // The node takes over the reference when it accepts the event; on refusal it has to be
    // released here, and the resized part is still returned.
    if (!node->addEvent(added))
        added->release();
    node->changed(1);
    return part;
}

MEvent* MAudioPartEvent::findEventAt(const MContext& context, double t)
{
    MDataNode* node = getNode();
    MAccessor* reader = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!reader)
        return nullptr;
    MContext inside(context, this);
    MEvent* kept = nullptr;
    while (MEvent* event = reader->next()) {
        const double start = inside.eventStartToGlobal(event);
        // Relies on the accessor giving events in start order: the first one starting after t ends
        // the search.
        if (start > t)
            break;
        // An event that ends exactly at t still covers it.
        if (t > inside.eventEndToGlobal(event))
            continue;
        if (!kept) {
            kept = event;
            continue;
        }
        const int32_t keptKey = kept->getVertical(), key = event->getVertical();
        const int32_t keptOrder = kept->getPriority(), order = event->getPriority();
        const bool earlier = kept->getStart() < event->getStart();
        // Lane 2 with order 0 beats lane 1 with order 5. Within one lane the higher order wins,
        // then the later start; on a full tie the event met first stays.
        if (keptKey < key || (keptKey == key && (keptOrder < order || (keptOrder == order && earlier))))
            kept = event;
    }
    reader->release();
    // The winner is settled before its content is searched, so a nested part with nothing at t
    // answers null even when a lower event covers t.
    if (auto* nested = dynamic_cast<MAudioPartEvent*>(kept))
        return nested->findEventAt(inside, t);
    return kept;
}

MEventOperations* MAudioPartEvent::getOperations() const
{
    return gPartOperations ? gPartOperations : &audioEventOperations();
}

void MAudioPartEvent::installOperations(MEventOperations* operations) { gPartOperations = operations; }

void installAudioPartMaker() { audioEditHooks().makeAudioPart = &makeAudioPart; }

void registerAudioPartClasses()
{
    registerClass<MAudioPart>(MPartNode::classRecord(), &createDefaultInstance<MAudioPart>, 0);
    registerClass<MAudioPartEvent>(MPartEvent::classRecord(), &createDefaultInstance<MAudioPartEvent>, 0);
    installAudioPartMaker();
}

} // namespace lumetra
