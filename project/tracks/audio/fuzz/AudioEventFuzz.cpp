// Untrusted bytes as a stored audio event, the way a project from someone else reaches
// one: an object archive read with the audio tracks' classes allowed only. Whatever was
// read is placed in a node and asked for its name, snap point, limits and pieces, hears
// the tree messages, and is copied and written again.
#include "audio/clips/PAudioClip.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FArchive.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "project/tracks/audio/MAudioEvent.h"

namespace {

using namespace lumetra;

void exercise(MAudioEvent* event)
{
    // No root: the stored clip must not enter any pool.
    auto* node = new MListNode("fuzz");
    MRoot* root = nullptr;
    // The node takes over the caller's reference and hands it back when it lets go.
    const bool placed = node->addEvent(event);
    const MContext context(root, node);
    (void)root;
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
    FAttributes tree;
    event->saveAttributes(tree);
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        writer.writeSharedObject(event);
    }
    out->release();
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
    auto* stream = new FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    CmObject* object;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&MAudioEvent::archiveClasses());
        object = archive.readSharedObject("MAudioEvent");
    }
    if (auto* event = dynamic_cast<MAudioEvent*>(object)) {
        exercise(event);
    }
    if (object)
        object->release();
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
