// Untrusted bytes as stored tracks, track events, track lists and groups, the way a
// project file from someone else reaches them: the first byte chooses the root class to
// expect, the rest is an object archive read with the model's classes allowed only.
// Whatever was read is walked, copied and written again.
#include "model/MArchiveClasses.h"
#include "model/MGroupEvent.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/ModelRegistration.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <sstream>

namespace {

using namespace lumetra;

void exercise(CmObject* object)
{
    std::ostringstream text;
    object->printOn(text);
    if (auto* group = dynamic_cast<MGroupEvent*>(object)) {
        CmLinkedList tracks;
        group->collectTracks(tracks, true);
        group->setLength(10.0);
    }
    if (auto* track = dynamic_cast<MTrackEvent*>(object))
        if (MEvent* copy = track->copy(0))
            copy->release();
    FAttributes tree;
    object->saveAttributes(tree);
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        writer.writeSharedObject(object);
    }
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerModel(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const char* const roots[] = {"MTrack", "MTrackEvent", "MTrackList", "MGroupEvent"};
    const char* expected = roots[data[0] % 4];
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    CmObject* object;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&modelArchiveClasses());
        object = archive.readSharedObject(expected);
    }
    if (object) {
        exercise(object);
        object->release();
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
