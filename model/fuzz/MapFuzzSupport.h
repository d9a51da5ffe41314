#pragma once
// The shared frame of the master-track fuzz targets: untrusted bytes as an object archive
// whose root must be of one class, read with the model's classes allowed only, the way a
// project file from someone else reaches the tempo track, the signature track and event
// array nodes. What was read is handed to the target's exercise, then written again.

#include "model/MArchiveClasses.h"
#include "model/ModelRegistration.h"

#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>

namespace lumetra::fuzz {

template <class Exercise>
int readRoot(const uint8_t* data, size_t size, const char* expected, const FClassFilter& allowed, Exercise exercise)
{
    auto* stream = new FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    CmObject* object;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&allowed);
        object = archive.readSharedObject(expected);
    }
    if (object) {
        exercise(object);
        auto* tree = new FAttributes;
        object->saveAttributes(*tree);
        tree->release();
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

// Positions and times across every range a stored map may reach.
inline constexpr double kProbes[] = {-1e12, -1920.0, -0.5, 0.0, 0.25, 1.0, 479.5, 1920.0, 1e4, 1e8, 1e15};

} // namespace lumetra::fuzz
