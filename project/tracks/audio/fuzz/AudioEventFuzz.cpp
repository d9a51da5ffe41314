// Untrusted bytes as a stored audio event, the way a project from someone else reaches
// one: an object archive read with the audio tracks' classes allowed only. Whatever was
// read is placed in a node and asked for its name, snap point, limits and pieces, hears
// the tree messages, is copied, and is written again by the shared frame.
#include "audio/clips/PAudioClip.h"
#include "foundation/messaging/FMessage.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/fuzz/MapFuzzSupport.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "project/tracks/audio/MAudioEvent.h"

namespace {

using namespace lumetra;

void exercise(MAudioEvent* event)
{
    // No root: the stored clip must not enter any pool.
    auto* node = new MListNode("fuzz");
    // The node takes over the caller's reference and hands it back when it lets go.
    const bool placed = node->addEvent(event);
    const MContext context(nullptr, node);
    (void)event->getName();
    (void)event->getSnapPoint();
    (void)event->getSnapPosition();
    (void)event->getFadeOutStart();
    (void)event->getCrossFadeLength(context);
    double a, b, c, d;
    event->getSizeLimits(context, 1, a, b, c, d);
    event->getSizeLimits(context, 0, a, b, c, d);
    event->getValueLimits(context, a, b);
    const double start = context.eventStartToGlobal(event);
    const double end = context.eventEndToGlobal(event);
    MEvent* left = nullptr;
    MEvent* right = nullptr;
    if (event->split(context, start + (end - start) / 2.0, left, right)) {
        left->release();
        right->release();
    }
    double position = start;
    event->snapToZeroCrossing(context, position);
    FMessage rebuild("CheckRebuilds");
    event->broadcastMessage(&rebuild, context);
    FMessage rate("Rate Changed");
    event->broadcastMessage(&rate, context);
    if (MEvent* copy = event->copy(0))
        copy->release();
    event->setCrossFade(nullptr);
    if (placed)
        node->removeEvent(event);
    node->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioTracks(), true);
    (void)registered;
    return fuzz::readRoot(data, size, "MAudioEvent", MAudioEvent::archiveClasses(), [](CmObject* object) {
        if (auto* event = dynamic_cast<MAudioEvent*>(object))
            exercise(event);
    });
}
