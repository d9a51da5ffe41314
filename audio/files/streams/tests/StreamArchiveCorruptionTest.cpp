// Every prefix and single-byte mutations of stored clusters, segments and memory streams,
// in both stored forms: each must load or be refused without a fault or a leak under the
// sanitizers, and no cut-short archive may load as complete. With LUMETRA_WRITE_STREAM_SEEDS
// set to a folder, the valid inputs are written there (the fuzz target's seed corpus).
#include "audio/files/streams/fuzz/StreamArchiveReader.h"
#include "support/ClusterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace {

using namespace lumetra::testing;
using fuzzing::StreamArchiveForm;

std::vector<uint8_t> bytesOf(FMemoryStream* memory)
{
    std::vector<uint8_t> bytes(size_t(memory->getSize()));
    memory->rewind();
    memory->read(bytes.data(), int64_t(bytes.size()));
    memory->release();
    return bytes;
}

std::vector<uint8_t> archiveOf(CmObject* object)
{
    auto* memory = new FMemoryStream();
    {
        FBinaryArchive archive(memory, true);
        EXPECT_TRUE(archive.writeObject(object, true));
    }
    return bytesOf(memory);
}

std::vector<uint8_t> treeOf(CmObject* object)
{
    auto* tree = new FAttributes();
    EXPECT_TRUE(object->saveAttributes(*tree));
    auto* memory = new FMemoryStream();
    {
        FBinaryArchive archive(memory, true);
        EXPECT_TRUE(tree->write(archive));
    }
    tree->release();
    return bytesOf(memory);
}

// Whether the archive form loads as the class.
bool loads(const std::vector<uint8_t>& bytes, const char* expected)
{
    auto* memory = new FMemoryStream();
    if (!bytes.empty())
        memory->write(bytes.data(), int64_t(bytes.size()));
    memory->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(memory, false);
        archive.setClassFilter(&fuzzing::streamArchiveClasses());
        object = archive.readObject(expected, false);
    }
    memory->release();
    if (object)
        object->release();
    return object != nullptr;
}

// Whether the attribute form loads into a cluster (or else a memory stream).
bool treeLoads(const std::vector<uint8_t>& bytes, bool asCluster)
{
    auto* memory = new FMemoryStream();
    memory->write(bytes.data(), int64_t(bytes.size()));
    memory->rewind();
    auto* tree = new FAttributes();
    bool read = false;
    {
        FBinaryArchive archive(memory, false);
        archive.setClassFilter(&fuzzing::streamArchiveClasses());
        read = tree->read(archive);
    }
    memory->release();
    bool loaded = false;
    if (read && asCluster) {
        AudioCluster cluster;
        loaded = cluster.loadAttributes(*tree) && cluster.countSegments() == 6 && keepsInvariant(cluster);
    } else if (read) {
        AudioMemoryStream stream;
        loaded = stream.loadAttributes(*tree) && stream.getLength() == 8;
    }
    tree->release();
    return loaded;
}

struct Seed {
    std::string name;
    uint8_t form;
    std::vector<uint8_t> bytes;
    const char* archiveClass; // for the archive forms: what must load whole and only whole
};

class StreamArchiveCorruption : public ::testing::Test {
protected:
    void SetUp() override { startFormats(); }

    std::vector<Seed> seeds()
    {
        AudioCluster* cluster = rampCluster(folder / "a.wav", 0, 200);
        AudioCluster* other = rampCluster(folder / "b.wav", 1, 200);
        EXPECT_TRUE(cluster->insertRange(50, 20, nullptr));
        EXPECT_TRUE(cluster->insertRange(100, 30, other));
        auto* memory = new AudioMemoryStream();
        memory->setNumChannels(2);
        const std::vector<int16_t> samples = rampOf(2, 16);
        memory->writeFrames(8, samples.data());
        AudioCluster withMemory(memory);
        EXPECT_TRUE(cluster->insertRange(0, 8, &withMemory));
        AClusterSegment segment(nullptr, 3, 4, 5);

        std::vector<Seed> made = {
            {"cluster", fuzzing::kClusterArchive, archiveOf(cluster), "AudioCluster"},
            {"segment", fuzzing::kSegmentArchive, archiveOf(&segment), "AClusterSegment"},
            {"memory-stream", fuzzing::kMemoryStreamArchive, archiveOf(memory), "AudioMemoryStream"},
            {"cluster-tree", fuzzing::kAttributeTree, treeOf(cluster), nullptr},
            {"memory-stream-tree", fuzzing::kAttributeTree, treeOf(memory), nullptr},
        };
        memory->release();
        other->release();
        cluster->release();
        return made;
    }

    static void feed(uint8_t form, const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> input{form};
        input.insert(input.end(), bytes.begin(), bytes.end());
        fuzzing::readStreamArchive(input.data(), input.size());
    }

    TempFolder folder;
};

TEST_F(StreamArchiveCorruption, EveryPrefixAndSingleByteMutationFailsCleanly)
{
    const char* seedFolder = std::getenv("LUMETRA_WRITE_STREAM_SEEDS");
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        if (seedFolder) {
            std::ofstream out(std::string(seedFolder) + "/" + seed.name, std::ios::binary);
            out.put(char(seed.form));
            out.write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
        }
        if (seed.archiveClass) {
            EXPECT_TRUE(loads(seed.bytes, seed.archiveClass));
        } else {
            EXPECT_TRUE(treeLoads(seed.bytes, seed.name == "cluster-tree"));
        }
        for (size_t length = 0; length < seed.bytes.size(); ++length) {
            const std::vector<uint8_t> prefix(seed.bytes.begin(), seed.bytes.begin() + std::ptrdiff_t(length));
            feed(seed.form, prefix);
            if (seed.archiveClass) {
                EXPECT_FALSE(loads(prefix, seed.archiveClass)) << "a prefix of " << length << " bytes loads";
            }
        }
        for (size_t at = 0; at < seed.bytes.size(); ++at)
            for (const uint8_t change : {uint8_t(0xff), uint8_t(0x01), uint8_t(0x80)}) {
                std::vector<uint8_t> mutated = seed.bytes;
                mutated[at] ^= change;
                feed(seed.form, mutated);
            }
    }
    FArchive::releaseKeptObjects();
}

// Writes a cluster's record with whatever objects a damaged file might hold in its lists.
class ForeignListsCluster : public AudioCluster {
public:
    bool write(FArchive& archive) override
    {
        return AudioStream::write(archive) && substreams.writeElements(archive) && segments.writeElements(archive);
    }
    CmLinkedList substreams;
    CmLinkedList segments;
};

TEST_F(StreamArchiveCorruption, ForeignObjectsInTheListsAreRefusedWhileReading)
{
    // A path is on the allow-list (files hold them) but is no stream and no segment.
    const char* seedFolder = std::getenv("LUMETRA_WRITE_STREAM_SEEDS");
    for (const bool inSubstreams : {true, false}) {
        SCOPED_TRACE(inSubstreams ? "substream list" : "segment list");
        ForeignListsCluster cluster;
        cluster.substreams.setOwnershipMode(CmContainer::kModeShared);
        cluster.segments.setOwnershipMode(CmContainer::kModeOwned);
        auto* path = new FNPath((folder / "foreign.wav").c_str(), kPathFile);
        (inSubstreams ? cluster.substreams : cluster.segments).add(path);
        if (inSubstreams)
            path->release();
        const std::vector<uint8_t> bytes = archiveOf(&cluster);
        if (seedFolder) {
            std::ofstream out(std::string(seedFolder) + "/foreign-" + (inSubstreams ? "substream" : "segment"),
                              std::ios::binary);
            out.put(char(fuzzing::kClusterArchive));
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        EXPECT_FALSE(loads(bytes, "AudioCluster"));
        feed(fuzzing::kClusterArchive, bytes);
    }
    FArchive::releaseKeptObjects();
}

} // namespace
} // namespace lumetra
