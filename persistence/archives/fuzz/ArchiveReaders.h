#pragma once
// Reads untrusted bytes with each archive reader, the way a document or message would be
// read, and releases whatever came back. Shared by the fuzz targets and the corruption
// corpus test. Each answers whether everything read without failure.

#include "foundation/object/ByteOrder.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/FKeptRecord.h"
#include "persistence/archives/FLegacyArchive.h"
#include "persistence/archives/FRiffFile.h"
#include "persistence/archives/FSimpleArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumetra::fuzzing {

// Breaks the reference cycles a graph may hold before it is released (set by tests whose
// classes hold members; null otherwise).
inline std::function<void(CmObject*)>& graphReleaser()
{
    static std::function<void(CmObject*)> releaser;
    return releaser;
}

inline void releaseGraph(CmObject* object)
{
    if (!object)
        return;
    if (graphReleaser())
        graphReleaser()(object);
    else
        object->release();
}

// What a reader brings back is copied and written again, as a project's save would.
inline void copyAndWriteAgain(CmObject* object)
{
    if (CmObject* copy = object->clone())
        copy->release();
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        writer.writeObject(object, true);
    }
    out->release();
}

inline FMemoryStream* streamOver(const uint8_t* data, size_t size)
{
    auto* s = new FMemoryStream;
    if (size)
        s->write(data, int64_t(size));
    s->rewind();
    return s;
}

// Reads records with readOne until the data ends (at most 64): true when every record
// read without an error. A reader that stops moving ends the loop with false.
template <class Archive, class ReadOne>
bool readRecords(const uint8_t* data, size_t size, ReadOne readOne)
{
    FMemoryStream* s = streamOver(data, size);
    bool ok = true;
    {
        Archive in(s, false);
        for (int i = 0; ok && i < 64 && s->tell() < s->getSize(); ++i) {
            const int64_t before = s->tell();
            CmObject* object = readOne(in);
            ok = in.getError() == 0 && s->tell() > before;
            releaseGraph(object);
        }
    }
    s->release();
    return ok;
}

// A record of a class the program does not know is kept and written again, as a project's
// save writes it.
inline bool readBinary(const uint8_t* data, size_t size)
{
    return readRecords<FBinaryArchive>(data, size, [](FBinaryArchive& in) {
        CmObject* object = in.readObject(nullptr, true);
        if (CmObject* kept = in.takeSkippedRecord()) {
            copyAndWriteAgain(kept);
            kept->release();
        }
        return object;
    });
}

inline bool readSimple(const uint8_t* data, size_t size)
{
    return readRecords<FSimpleArchive>(data, size, [](FSimpleArchive& in) { return in.readSharedObject(nullptr); });
}

// Sections until the data ends; a section that is not recognised ends the read.
inline bool readLegacy(const uint8_t* data, size_t size)
{
    return readRecords<FLegacyArchive>(data, size, [](FLegacyArchive& in) { return in.readSharedObject(nullptr); });
}

// The header and root list, then every root.
inline bool readRiff(const uint8_t* data, size_t size, int32_t formType)
{
    FMemoryStream* s = streamOver(data, size);
    bool ok;
    {
        FRiffFile file(s);
        ok = file.read(formType);
        for (int32_t i = 0; ok && i < file.getRootCount(); ++i) {
            CmObject* object = file.restoreRoot(file.getRoot(i)->name.c_str());
            if (!object)
                ok = false;
            releaseGraph(object);
        }
    }
    s->release();
    return ok;
}

} // namespace lumetra::fuzzing
