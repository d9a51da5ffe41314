// Every prefix and single-byte mutations of stored clusters, segments and memory streams,
// in both stored forms: each must load or be refused without a fault or a leak under the
// sanitizers, and no cut-short archive may load as complete. With LUMETRA_WRITE_STREAM_SEEDS
// set to a folder, the valid inputs are written there (the fuzz target's seed corpus).
#include "audio/files/streams/fuzz/StreamArchiveReader.h"
#include "support/ClusterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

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

// The tree the bytes hold, read with the stream classes allowed (one reference); read is
// what the reader answered.
FAttributes* treeFrom(const std::vector<uint8_t>& bytes, bool& read)
{
    auto* memory = new FMemoryStream();
    if (!bytes.empty())
        memory->write(bytes.data(), int64_t(bytes.size()));
    memory->rewind();
    auto* tree = new FAttributes();
    {
        FBinaryArchive archive(memory, false);
        archive.setClassFilter(&fuzzing::streamArchiveClasses());
        read = tree->read(archive);
    }
    memory->release();
    return tree;
}

// Whether the attribute form loads into a cluster (or else a memory stream).
bool treeLoads(const std::vector<uint8_t>& bytes, bool asCluster)
{
    bool read = false;
    FAttributes* tree = treeFrom(bytes, read);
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

// Substreams that are no list of streams, in the attribute form: a sub-tree (the smallest
// input that once leaked the reference the tree hands out for it, kept as a fuzz seed), and
// object lists holding an object of another class before or after a real stream. Each is
// refused, and every reference taken while looking goes back.
TEST_F(StreamArchiveCorruption, ForeignSubstreamsInTheAttributeFormAreRefusedWithoutALeak)
{
    // One member "Substreams" of the sub-tree form, cut short where its tree would begin.
    const std::vector<uint8_t> subTreeSubstreams = {0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0b,
                                                    'S',  'u',  'b',  's',  't',  'r',  'e',  'a',
                                                    'm',  's',  0x00, 0x00, 0x02, 0x00, 0x06};
    feed(fuzzing::kAttributeTree, subTreeSubstreams);
    {
        bool read = true;
        FAttributes* tree = treeFrom(subTreeSubstreams, read);
        EXPECT_FALSE(read); // the sub-tree is cut short
        FAttributes* member = tree->getAttributes("Substreams");
        ASSERT_NE(member, nullptr);
        const int32_t held = member->getRetainCount();
        AudioCluster cluster;
        EXPECT_FALSE(cluster.loadAttributes(*tree));
        EXPECT_EQ(cluster.countSegments(), 0);
        EXPECT_EQ(member->getRetainCount(), held);
        tree->release();
    }
    for (const bool foreignFirst : {true, false}) {
        SCOPED_TRACE(foreignFirst ? "foreign object first" : "foreign object after a stream");
        auto* stream = new AudioMemoryStream();
        auto* path = new FNPath((folder / "foreign.wav").c_str(), kPathFile);
        auto* tree = new FAttributes();
        EXPECT_TRUE(tree->appendObject("Substreams", foreignFirst ? static_cast<CmObject*>(path) : stream));
        EXPECT_TRUE(tree->appendObject("Substreams", foreignFirst ? static_cast<CmObject*>(stream) : path));
        {
            AudioCluster cluster;
            EXPECT_FALSE(cluster.loadAttributes(*tree));
            EXPECT_EQ(cluster.countSegments(), 0);
        }
        EXPECT_EQ(stream->getRetainCount(), 1);
        EXPECT_EQ(path->getRetainCount(), 1);
        tree->release();
        path->release();
        stream->release();
    }
    FArchive::releaseKeptObjects();
}

// A stored tree whose "Substreams" holds an audio file, refused somewhere after the file was
// made: whatever the reader made goes back with the tree. A member named twice with a
// reference to the same file each time once left the second reference to nobody.
TEST_F(StreamArchiveCorruption, ARefusedTreeReleasesTheAudioFileItHolds)
{
    AudioFile* file = writeRampFile(folder / "a.wav", 0, 20);
    std::vector<uint8_t> base;
    {
        auto* tree = new FAttributes();
        EXPECT_TRUE(tree->appendObject("Substreams", file));
        EXPECT_TRUE(tree->setObject("StreamA", file));
        EXPECT_TRUE(tree->setObject("StreamB", file));
        auto* memory = new FMemoryStream();
        {
            FBinaryArchive archive(memory, true);
            EXPECT_TRUE(tree->write(archive));
        }
        tree->release();
        base = bytesOf(memory);
    }
    file->release();
    ASSERT_GE(base.size(), 4u);
    // Sized once and filled in place: growing it byte by byte drew a false overflow warning
    // from the optimiser.
    const auto member = [](const char* name, uint16_t kind) {
        const size_t length = std::strlen(name) + 1;
        std::vector<uint8_t> bytes(4 + length + 2);
        for (size_t i = 0; i < 4; ++i)
            bytes[i] = uint8_t(length >> (8 * (3 - i)));
        std::memcpy(bytes.data() + 4, name, length);
        bytes[4 + length] = uint8_t(kind >> 8);
        bytes[5 + length] = uint8_t(kind);
        return bytes;
    };
    const auto joined = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        bool namedTwice;       // "StreamB" renamed "StreamA": one member, two references
        int32_t extraMembers;  // added to the stored count
        std::vector<uint8_t> after;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"the same member twice", true, 0, {}, true},
        {"the same member twice, then a member of no kind", true, 1, member("Next", 9), false},
        {"the same member twice, then the end", true, 1, {}, false},
        {"a member of no kind", false, 1, member("Next", 9), false},
        {"an integer cut short", false, 1, joined(member("Next", 1), {0, 0, 0, 0}), false},
        {"a text of negative length", false, 1, joined(member("Next", 3), {0xff, 0xff, 0xff, 0xff}), false},
        {"an object member of no form", false, 1, joined(member("Next", 2), {0x00, 0x33}), false},
        {"a member name cut short", false, 1, {0x00, 0x00, 0x00, 0x09, 'N', 'e'}, false},
        {"members that never come", false, 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = base;
        if (c.namedTwice) {
            const std::string second = "StreamB";
            auto at = std::search(bytes.begin(), bytes.end(), second.begin(), second.end());
            ASSERT_NE(at, bytes.end());
            at[6] = 'A';
        }
        uint32_t count = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        count += uint32_t(c.extraMembers);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = uint8_t(count >> (24 - 8 * i));
        bytes.insert(bytes.end(), c.after.begin(), c.after.end());

        bool read = !c.reads;
        FAttributes* tree = treeFrom(bytes, read);
        EXPECT_EQ(read, c.reads);
        // The file was made and kept before the refusal; once the archive and the tree are
        // gone, a reference of ours must be the only one left.
        CmObject* list = FAttributes::getNamedObject(tree->getMembers(), "Substreams", "CmLinkedList");
        ASSERT_NE(list, nullptr);
        CmLinkedListIterator it(*static_cast<CmLinkedList*>(list));
        ASSERT_FALSE(it.isDone());
        CmObject* stored = it.next();
        ASSERT_TRUE(stored->isA("AudioFile"));
        stored->retain();
        tree->release();
        EXPECT_EQ(stored->getRetainCount(), 1);
        stored->release();
        feed(fuzzing::kAttributeTree, bytes);
    }
    FArchive::releaseKeptObjects();
}

// A stored linked list that owns nothing lends its elements through the archive: a cluster
// that takes a substream from it must hold a reference of its own, so that neither the
// archive's nor the cluster's is given back twice.
TEST_F(StreamArchiveCorruption, SubstreamsFromAListThatOwnsNothingStayCounted)
{
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(2);
    const std::vector<int16_t> samples = rampOf(2, 16);
    stream->writeFrames(8, samples.data());
    auto* lending = new CmLinkedList();
    lending->add(stream);
    auto* saved = new FAttributes();
    EXPECT_TRUE(saved->setObject("Substreams", lending));
    std::vector<uint8_t> bytes;
    {
        auto* out = new FMemoryStream();
        {
            FBinaryArchive archive(out, true);
            EXPECT_TRUE(saved->write(archive));
        }
        bytes = bytesOf(out);
    }
    saved->release();
    lending->release();
    stream->release();

    auto* memory = new FMemoryStream();
    memory->write(bytes.data(), int64_t(bytes.size()));
    memory->rewind();
    AudioCluster cluster;
    {
        auto* tree = new FAttributes();
        FBinaryArchive archive(memory, false);
        archive.setClassFilter(&fuzzing::streamArchiveClasses());
        ASSERT_TRUE(tree->read(archive));
        EXPECT_TRUE(cluster.loadAttributes(*tree));
        tree->release();
    }
    memory->release();
    // The archive and the tree are gone; the cluster's substream is alive and only its own.
    ASSERT_EQ(cluster.countSegments(), 0);
    ASSERT_EQ(cluster.countSubstreams(), 1);
    AudioStream* kept = cluster.getSubstreamAt(0);
    ASSERT_TRUE(kept->isA("AudioMemoryStream"));
    EXPECT_EQ(kept->getRetainCount(), 1);
    EXPECT_EQ(kept->getLength(), 8);
    feed(fuzzing::kAttributeTree, bytes);
    FArchive::releaseKeptObjects();
}

}} // namespace
} // namespace lumetra
