// Untrusted bytes as stored clip events, the way a project file from someone else brings
// a clip's markers and hitpoints: the first byte chooses a hitpoint body, a marker body,
// a whole object record of either class (with the clip event classes allowed only), or a
// whole clip record with its audio; whatever was read is then judged, copied and written
// again.
#include "audio/clips/ClipsRegistration.h"
#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "model/MMarkerEvent.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

using namespace lumetra;

void exercise(MEvent* event)
{
    static PAudioClip* clip = new PAudioClip;
    if (auto* hitpoint = dynamic_cast<MHitPointEvent*>(event)) {
        MActiveHitPointFilter filter(clip);
        (void)filter.accept(static_cast<MEvent*>(hitpoint));
        (void)hitpoint->isActive();
        (void)hitpoint->isDisabled();
    }
    CmObject* copy = event->clone();
    if (copy)
        copy->release();
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        event->write(writer);
        writer.writeObject(event, true);
    }
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioClips(), true);
    (void)registered;
    static const FClassAllowList allowed{"MHitPointEvent", "MMarkerEvent"};
    static const FClassAllowList clips{"PAudioClip",     "AudioCluster",   "AudioFile",    "AClusterSegment",
                                       "FNPath",         "PAudioEditData", "MHitPointEvent", "MMarkerEvent",
                                       "MRegionMarker", "CmLinkedList"};
    if (size == 0)
        return 0;
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(data[0] % 4 == 3 ? &clips : &allowed);
        switch (data[0] % 4) {
        case 0: {
            auto* hitpoint = new MHitPointEvent;
            hitpoint->read(archive);
            exercise(hitpoint);
            hitpoint->release();
            break;
        }
        case 1: {
            auto* marker = new MMarkerEvent;
            marker->read(archive);
            exercise(marker);
            marker->release();
            break;
        }
        case 2:
            if (CmObject* object = archive.readObject("MEvent", true)) {
                if (auto* event = dynamic_cast<MEvent*>(object))
                    exercise(event);
                object->release();
            }
            break;
        default:
            if (CmObject* object = archive.readObject("PAudioClip", true)) {
                if (auto* clip = dynamic_cast<PAudioClip*>(object)) {
                    (void)clip->getLength();
                    (void)clip->getDomain();
                    (void)clip->getHitpointThreshold();
                    auto* out = new FMemoryStream;
                    {
                        FBinaryArchive writer(out, true);
                        writer.writeObject(clip, true);
                    }
                    out->release();
                }
                object->release();
            }
            break;
        }
    }
    stream->release();
    return 0;
}
