// Untrusted bytes as stored regions, the way a project file from someone else brings a
// clip's regions: the first byte chooses the marker's body read as version 0 or 1, a
// whole object record (region markers allowed only), or a whole clip record with its
// event list; whatever was read is copied, saved as attributes, loaded again and written.
#include "audio/clips/ClipsRegistration.h"
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PRegionClip.h"

#include "foundation/object/FArchive.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstring>

namespace {

using namespace lumetra;

// Lets a bare marker body, which has no class record ahead of it, be read as a chosen version.
class VersionedArchive : public FBinaryArchive {
public:
    VersionedArchive(FMemoryStream* stream, int32_t version) : FBinaryArchive(stream, false), version_(version) {}
    int32_t getStoredClassVersion(const char* name) override
    {
        return std::strcmp(name, "MRegionMarker") == 0 ? version_ : FBinaryArchive::getStoredClassVersion(name);
    }

private:
    int32_t version_;
};

// The clone also serves as the target for the saved attributes, so loading runs on a marker that
// already has values.
void exercise(MRegionMarker* marker)
{
    CmObject* copy = marker->clone();
    FAttributes attributes;
    marker->saveAttributes(attributes);
    if (auto* twin = dynamic_cast<MRegionMarker*>(copy))
        twin->loadAttributes(attributes);
    if (copy)
        copy->release();
    auto* out = new FMemoryStream;
    {
        // The inner scope ends the writer before its stream is released.
        FBinaryArchive writer(out, true);
        marker->write(writer);
        writer.writeObject(marker, true);
    }
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioClips(), true);
    (void)registered;
    static const FClassAllowList regions{"MRegionMarker"};
    if (size == 0)
        return 0;
    // The first byte only selects the case and the rest is the content; a single byte leaves the
    // stream empty.
    auto* stream = new FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    switch (data[0] % 4) {
    case 0:
    case 1: {
        // The remainder is the version itself: a first byte of 5 gives 1, so an origin is expected
        // after the length, while 4 gives 0 and the body ends with the length.
        VersionedArchive archive(stream, data[0] % 4);
        auto* marker = new MRegionMarker;
        // The result is not tested: after a failed read the marker still holds valid values, here
        // the defaults, and is exercised with them.
        marker->read(archive);
        exercise(marker);
        marker->release();
        break;
    }
    case 2: {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&regions);
        if (CmObject* object = archive.readObject("MRegionMarker", true)) {
            if (auto* marker = dynamic_cast<MRegionMarker*>(object))
                exercise(marker);
            object->release();
        }
        break;
    }
    default: {
        FBinaryArchive archive(stream, false);
        // A whole clip brings further classes with it, so the pool's list applies here instead of
        // the marker alone.
        archive.setClassFilter(&PPool::archiveClasses());
        if (CmObject* object = archive.readObject("PAudioClip", true)) {
            if (auto* clip = dynamic_cast<PAudioClip*>(object)) {
                MAccessor* reader = clip->createAccessor(MAccessor::kRead);
                // The loop ends at the first null event, or at once without an accessor; events of
                // other classes are passed over.
                while (MEvent* event = reader ? reader->next() : nullptr)
                    if (auto* marker = dynamic_cast<MRegionMarker*>(event))
                        exercise(marker);
                if (reader)
                    reader->release();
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
    // Each archive lives inside its case block, so it is gone before the stream it reads from is
    // released.
    stream->release();
    return 0;
}
