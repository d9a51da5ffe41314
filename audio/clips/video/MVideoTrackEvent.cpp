/*
 * Builds the video track's list entry and decides what dropped video becomes. The entry joins a
 * list node in seconds with a track connection. Its operations object places clips or existing
 * events on it, and the creator supplies a new entry when the project has none. Registration makes
 * the entry available to the class registry, the component manager and the track creators.
 */
#include "audio/clips/video/MVideoTrackEvent.h"

#include "audio/clips/video/MVideoEvent.h"
#include "audio/clips/video/MVideoTrack.h"
#include "audio/clips/video/PVideoClip.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "model/MEventClassFilter.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

// ---- Track event

MVideoTrackEvent::MVideoTrackEvent(const char* name)
{
    auto* node = new MListNode(name);
    auto* track = new MVideoTrack();
    setNode(node);
    setTrack(track);
    // The event holds the node and the connection by now, so the creation references can go; the
    // node stays valid for the call below.
    node->release();
    track->release();
    node->setDomain(gSecondsDomain);
    setCopyable(false);
}

MVideoTrackEvent::MVideoTrackEvent(const MVideoTrackEvent& other) : MTrackEvent(other)
{
    // The track event base makes a connection of its own; a clone shares the source's.
    setTrack(other.getTrack());
    // Goes through the setter so that the copy counts its own reference.
    setExtraObject(other.extraObject_);
}

MVideoTrackEvent::~MVideoTrackEvent() { setExtraObject(nullptr); }

void MVideoTrackEvent::setExtraObject(CmObject* object)
{
    if (object == extraObject_)
        return;
    // The new object is retained before the old one is released, in case the old one held the last
    // reference to it.
    if (object)
        object->retain();
    if (extraObject_)
        extraObject_->release();
    extraObject_ = object;
}

MVideoTrack* MVideoTrackEvent::getVideoTrack() const { return dynamic_cast<MVideoTrack*>(getTrack()); }

MEventOperations* MVideoTrackEvent::getOperations() const { return &MVideoEventOperations::instance(); }

// ---- Operations

MVideoEventOperations& MVideoEventOperations::instance()
{
    // Made on first use and never deleted, so pointers handed out stay valid until the process
    // ends.
    static MVideoEventOperations* operations = new MVideoEventOperations;
    return *operations;
}

bool MVideoEventOperations::accepts(CmObject* object)
{
    if (dynamic_cast<PVideoClip*>(object))
        return true;
    auto* event = dynamic_cast<MVideoEvent*>(object);
    return event && event->getClip();
}

MEvent* MVideoEventOperations::placeEvent(const MContext* context, CmObject* object, double global)
{
    // Events take this branch whatever their class, so an event of another kind, or a video event
    // without a clip, places nothing.
    if (object && object->isA("MEvent"))
        return accepts(object) ? MEventOperations::placeEvent(context, object, global) : nullptr;
    auto* clip = dynamic_cast<PVideoClip*>(object);
    if (!context || !clip || clip->getStatus() != PMediaDescriptor::kStatusPresent)
        return nullptr;
    if (PPool* owner = clip->getOwner(); owner && owner->isInTrash(clip))
        return nullptr;
    MRoot* root = context->getRoot();
    PPool* pool = root ? root->getPool() : nullptr;
    // The pool may answer with a different item than the one dropped. The event uses that answer,
    // and nothing is placed if there is none.
    auto* own = pool ? dynamic_cast<PVideoClip*>(pool->adoptMedia(clip, "PVideoClip")) : nullptr;
    if (!own)
        return nullptr;
    auto* event = new MVideoEvent();
    // The clip has to be set before the length is worked out below, because getClipLength gives 0
    // without one.
    event->setNode(own);
    context->setEventStartFromGlobal(event, global);
    event->setOffset(0.0);
    event->setLength(context->durationFromGlobal(event, event->getClipLength()));
    return event;
}

// ---- Track creator

MVideoTrackCreator& MVideoTrackCreator::instance()
{
    static MVideoTrackCreator* creator = new MVideoTrackCreator;
    return *creator;
}

MEvent* MVideoTrackCreator::create(const MContext&, CmObject*) { return new MVideoTrackEvent(); }

bool MVideoTrackCreator::accepts(const MContext& context, CmObject* object)
{
    if (!dynamic_cast<PVideoClip*>(object) && !dynamic_cast<MVideoEvent*>(object))
        return false;
    MRoot* root = context.getRoot();
    // Without a root there is no existing track to look for, so the video is accepted.
    if (!root)
        return true;
    MEventClassFilter videoTracks("MVideoTrackEvent");
    return root->findEvent(videoTracks, true) == nullptr;
}

// ---- Registration

namespace {

// The class factory uses the untranslated default name, whereas the component below passes the
// translated one.
CmObject* createPlainTrack() { return new MVideoTrackEvent(); }

CmObject* createTrackComponent(CmObject*) { return new MVideoTrackEvent(UTranslator::instance().translate(MVideoTrackEvent::kName)); }

bool startUpVideoTrack()
{
    registerVideoTrackKind();
    return true;
}

} // namespace

void registerVideoTrackEventClasses()
{
    registerClass<MVideoTrackEvent>(MTrackEvent::classRecord(), &createPlainTrack, MTrackEvent::kStoredVersion);
    // The track kind is registered later, when the start-up hook runs; the static local keeps
    // repeated calls from adding another hook.
    static FInitializer hook(&startUpVideoTrack, "MVideoTrack");
}

void registerVideoTrackKind()
{
    FComponentManager::registerComponent("Track Class", MVideoTrackEvent::kName, 1, &createTrackComponent);
    // Registers the same shared creator on each call, so running this again makes no second
    // creator object.
    MTrackEvent::registerInstance(&MVideoTrackCreator::instance());
}

} // namespace lumetra
