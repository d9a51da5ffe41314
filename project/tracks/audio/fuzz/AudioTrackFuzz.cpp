// Untrusted bytes as a stored audio track, the way a project from someone else reaches
// one: the first byte chooses the root class to expect (the track event, which may be a
// legacy folder, or the connection), the rest is an object archive read with the audio
// tracks' classes allowed only. Whatever was read is copied and written again.
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerAudioTracks(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const char* const roots[] = {"MTrackEvent", "MTrack"};
    const char* expected = roots[data[0] % 2];
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    CmObject* object;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&MAudioTrackEvent::archiveClasses());
        object = archive.readSharedObject(expected);
    }
    if (auto* track = dynamic_cast<MAudioTrackEvent*>(object)) {
        (void)track->getName();
        (void)track->isStereo();
        (void)track->getSoloMuteSwitch();
        for (int32_t kind : {0, 1, 2})
            if (MEvent* copy = track->copy(kind))
                copy->release();
    }
    if (auto* connection = dynamic_cast<MAudioTrack*>(object)) {
        (void)connection->isStereo();
        if (auto* clone = static_cast<MAudioTrack*>(connection->clone()))
            clone->release();
    }
    if (object) {
        FAttributes tree;
        object->saveAttributes(tree);
        auto* out = new FMemoryStream;
        {
            FBinaryArchive writer(out, true);
            writer.writeSharedObject(object);
        }
        out->release();
        object->release();
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
