// Untrusted bytes as the zoom locations of an older root, the way a project file from
// someone else reaches them: the body of a "PZoomLocations" record, read and dropped.
#include "model/ModelRegistration.h"
#include "model/PZoomLocations.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), true);
    (void)registered;
    auto* stream = new FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    {
        FBinaryArchive archive(stream, false);
        auto* zoom = new PZoomLocations;
        (void)zoom->read(archive);
        zoom->release();
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
