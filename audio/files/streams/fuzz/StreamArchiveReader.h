#pragma once
// What a project's stored audio streams go through: clusters, their segments and memory
// streams, from the binary archive and from the attribute form, with an allow-list of
// exactly the classes such records hold. The first byte picks the form; the rest is the
// stored data. Whatever loads is then read, collected and written again.
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra::fuzzing {

enum StreamArchiveForm : uint8_t {
    kClusterArchive = 0,
    kSegmentArchive = 1,
    kMemoryStreamArchive = 2,
    kAttributeTree = 3,
};

inline const FClassAllowList& streamArchiveClasses()
{
    static const FClassAllowList allowed{"AudioCluster", "AClusterSegment", "AudioMemoryStream", "AudioFile",
                                         "CmLinkedList", "FNPath",          "FAttributes",       "Attributes",
                                         "CmString",     "FMemoryStream"};
    return allowed;
}

inline void exerciseCluster(AudioCluster& cluster)
{
    (void)cluster.getLength();
    (void)cluster.isValid();
    const int64_t bpf = cluster.getBytesPerFrame();
    if (bpf > 0 && bpf <= 1 << 16 && cluster.openInMode(kAudioOpenRead)) {
        std::vector<uint8_t> frames(size_t(64 * bpf));
        cluster.setPosition(-8);
        (void)cluster.readFrames(64, frames.data());
        cluster.close();
    }
    CmIDLinkedList events;
    cluster.collectEvents(events, -10, 1 << 20);
    events.removeAll();
    AudioCluster* copy = cluster.copyRange(0, 100);
    if (copy)
        copy->release();
}

inline void exerciseMemoryStream(AudioMemoryStream& stream)
{
    const int64_t bpf = stream.getBytesPerFrame();
    if (bpf > 0 && bpf <= 1 << 16) {
        std::vector<uint8_t> frames(size_t(16 * bpf));
        stream.setPosition(-4);
        (void)stream.readFrames(16, frames.data());
    }
}

// Writes what was read back into an archive, so that the writer meets it too.
inline void writeBack(CmObject& object)
{
    auto* out = new FMemoryStream();
    {
        FBinaryArchive archive(out, true);
        archive.writeObject(&object, true);
    }
    out->release();
}

inline int readStreamArchive(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t form = data[0] % 4;
    auto* memory = new FMemoryStream();
    if (size > 1)
        memory->write(data + 1, int64_t(size - 1));
    memory->rewind();
    {
        FBinaryArchive archive(memory, false);
        archive.setClassFilter(&streamArchiveClasses());
        if (form == kAttributeTree) {
            auto* tree = new FAttributes();
            tree->read(archive);
            AudioCluster cluster;
            if (cluster.loadAttributes(*tree))
                exerciseCluster(cluster);
            tree->rewindAll();
            AudioMemoryStream stream;
            if (stream.loadAttributes(*tree))
                exerciseMemoryStream(stream);
            tree->rewindAll();
            AClusterSegment segment;
            (void)segment.loadAttributes(*tree);
            tree->release();
        } else {
            static const char* const expected[] = {"AudioCluster", "AClusterSegment", "AudioMemoryStream"};
            if (CmObject* object = archive.readObject(expected[form], false)) {
                if (form == kClusterArchive)
                    exerciseCluster(*static_cast<AudioCluster*>(object));
                else if (form == kMemoryStreamArchive)
                    exerciseMemoryStream(*static_cast<AudioMemoryStream*>(object));
                writeBack(*object);
                object->release();
            }
        }
    }
    memory->release();
    return 0;
}

} // namespace lumetra::fuzzing
