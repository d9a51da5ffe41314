// The pool's stored forms: the pool file (its exact header, a round trip, older records,
// a missing trash, a save over a longer file, files that are no pool's), the attribute
// form, and the cache file of per-item data.
#include "model/tests/PoolTestSupport.h"
#include "model/tests/ProjectFixture.h"

#include "foundation/object/ByteOrder.h"
#include "framework/trees/GTree.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/FRiffFile.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::clipAt;
using test::nativePath;
using test::PAudioClip;
using test::Ref;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

uint32_t bigEndian(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The structure of a subtree: own names, and item names in brackets.
std::string describe(const GTreeEntry* entry)
{
    std::string out;
    for (GTreeEntry* c = entry->getFirstChild(); c; c = c->getNextSibling()) {
        if (!out.empty())
            out += ",";
        if (auto* item = dynamic_cast<PMediaDescriptor*>(c->getDataObject()))
            out += std::string("[") + item->getName().text() + "]";
        else
            out += c->getOwnName();
        if (c->hasChildren())
            out += "(" + describe(c) + ")";
    }
    return out;
}

class PoolFileTest : public test::ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        test::registerClipDoubles();
        library = new PPool(nullptr);
    }
    void TearDown() override
    {
        library->release();
        PPool::resetForTesting();
        ProjectFixture::TearDown();
    }
    // A clip of the library, filed by kind.
    PAudioClip* addClip(const std::string& file, GTreeEntry* folder = nullptr)
    {
        Ref<PAudioClip> clip(clipAt(file, 100));
        auto* added = clip.get(); // the pool keeps a reference of its own
        library->addMedia(added, folder);
        return added;
    }
    std::string write(PPool& pool)
    {
        Ref<FNPath> path(nativePath(temp / "library.qpl"));
        EXPECT_TRUE(pool.writePoolFile(path.get()));
        return readFile(temp / "library.qpl");
    }
    PPool* read(const std::string& bytes)
    {
        writeFile(temp / "read.qpl", bytes);
        Ref<FNPath> path(nativePath(temp / "read.qpl"));
        return PPool::readPoolFile(path.get());
    }

    TempFolder temp;
    PPool* library = nullptr;
};

TEST_F(PoolFileTest, HeaderBytesAreExact)
{
    addClip("/music/take.wav");
    const std::string bytes = write(*library);
    ASSERT_GT(bytes.size(), 46u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bigEndian(bytes, 4), bytes.size() - 12) << "the length counts from behind the form type";
    EXPECT_EQ(bytes.substr(8, 4), "SORV");
    EXPECT_EQ(bytes.substr(12, 4), "ROOT");
    EXPECT_EQ(bigEndian(bytes, 16), 18u);
    EXPECT_EQ(bigEndian(bytes, 20), 5u);
    EXPECT_EQ(bytes.substr(24, 5), "Pool1");
    EXPECT_EQ(bigEndian(bytes, 29), 5u);
    EXPECT_EQ(bytes.substr(33, 5), "PPool");
    EXPECT_EQ(bytes.substr(38, 4), "ARCH");
    EXPECT_EQ(bigEndian(bytes, 42), bytes.size() - 46) << "no padding";
    // The archive names the pool's class with version 2.
    const char name[] = "PPool";
    auto at = std::search(bytes.begin() + 46, bytes.end(), name, name + sizeof name);
    ASSERT_NE(at, bytes.end());
    EXPECT_EQ(at[sizeof name], 0);
    EXPECT_EQ(at[sizeof name + 1], 2);
}

TEST_F(PoolFileTest, RoundTripKeepsTreeFoldersPathsAndIdentity)
{
    GTreeEntry* takes = library->getTree()->addEntry(library->getAudioFolder(), "Takes");
    addClip("/music/song/Audio/one.wav");
    addClip("/music/song/Audio/two.wav", takes);
    library->setRecordFolder(takes);
    Ref<FNPath> folder(nativePath("/music/song", kPathFolder));
    library->setWorkingDirectory(folder.get());
    Ref<FNPath> document(nativePath("/music/song/library.qpl"));
    library->setDocumentPath(document.get());
    const uint32_t id = library->getPoolId();

    Ref<PPool> back(read(write(*library)));
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(back->getTree()->getRoot()), "Audio(Takes([two]),[one]),Video,Trash");
    ASSERT_TRUE(back->getRecordFolder());
    EXPECT_STREQ(back->getRecordFolder()->getOwnName(), "Takes");
    EXPECT_EQ(back->getPoolId(), id);
    // Read from elsewhere: the document path follows the file; the stored folder, which
    // cannot be found, stays.
    EXPECT_STREQ(back->getFolderPath()->fullPath().text(), "/music/song");
    EXPECT_EQ(back->getDocumentPath()->fullPath().text(), temp / "read.qpl");
    EXPECT_FALSE(back->isModified());
    EXPECT_EQ(back->countMedia("PAudioClip"), 2);
    EXPECT_TRUE(back->getMediaAt(0)->hasMediaFlag(PMediaDescriptor::kKept));
    // Items added later are filed into the read folders.
    Ref<PAudioClip> later(clipAt("/music/song/Audio/three.wav"));
    back->addMedia(later.get());
    EXPECT_EQ(describe(back->getAudioFolder()), "Takes([two]),[one],[three]");
}

TEST_F(PoolFileTest, OlderRecordsLackRecordFolderAndIdentity)
{
    GTreeEntry* takes = library->getTree()->addEntry(library->getAudioFolder(), "Takes");
    library->setRecordFolder(takes);
    const uint32_t id = library->getPoolId();
    const std::string current = write(*library);
    const char name[] = "PPool";
    for (uint8_t version : {uint8_t(0), uint8_t(1)}) {
        std::string bytes = current;
        auto at = std::search(bytes.begin() + 46, bytes.end(), name, name + sizeof name);
        ASSERT_NE(at, bytes.end());
        at[sizeof name + 1] = char(version);
        Ref<PPool> back(read(bytes));
        ASSERT_TRUE(back) << int(version);
        EXPECT_STREQ(back->getRecordFolder()->getOwnName(), version == 0 ? "Audio" : "Takes");
        // The stored identity was not read: a new one is made.
        EXPECT_NE(back->getPoolId(), id);
        EXPECT_NE(back->getPoolId(), 0u);
    }
}

TEST_F(PoolFileTest, ATreeWithoutTrashGainsOne)
{
    GTree* tree = library->getTree();
    tree->removeEntry(library->getTrashFolder());
    ASSERT_EQ(describe(tree->getRoot()), "Audio,Video");
    Ref<PPool> back(read(write(*library)));
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(back->getTree()->getRoot()), "Audio,Video,Trash");
    ASSERT_TRUE(back->getTrashFolder());
    EXPECT_FALSE(back->getTrashFolder()->hasFlag(GTreeEntry::kEditable));
    EXPECT_FALSE(back->isModified());
}

TEST_F(PoolFileTest, ASaveOverALongerFileLeavesExactlyTheNewFile)
{
    addClip("/music/take.wav");
    writeFile(temp / "library.qpl", std::string(100000, 'x'));
    const std::string bytes = write(*library);
    EXPECT_EQ(bigEndian(bytes, 4) + 12, bytes.size()) << "no tail of the old file";
    Ref<PPool> back(read(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->countMedia(), 1);
    // A file that cannot be written leaves the old one and says so.
    Ref<FNPath> nowhere(nativePath(temp / "missing-folder/library.qpl"));
    EXPECT_FALSE(library->writePoolFile(nowhere.get()));
    EXPECT_FALSE(std::filesystem::exists(temp / "missing-folder"));
}

TEST_F(PoolFileTest, FilesThatAreNoPoolsAreRefused)
{
    const std::string good = write(*library);
    // Another form type, and no RIFF at all.
    std::string otherForm = good;
    otherForm.replace(8, 4, "XXXX");
    EXPECT_EQ(Ref<PPool>(read(otherForm)), nullptr);
    EXPECT_EQ(Ref<PPool>(read("not a pool file")), nullptr);
    EXPECT_EQ(Ref<PPool>(read("")), nullptr);
    // A root that says it is something else is not even made.
    FMemoryStream stream;
    {
        Ref<GTree> tree(new GTree("Media"));
        FRiffFile riff(&stream);
        riff.addRoot(PPool::kRootName, tree.get());
        ASSERT_TRUE(riff.write(int32_t(fourcc("SORV"))));
    }
    EXPECT_EQ(Ref<PPool>(read(std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize())))),
              nullptr);
    // A truncated archive.
    EXPECT_EQ(Ref<PPool>(read(good.substr(0, good.size() - 3))), nullptr);
    // The chunk of another type is skipped: an extra chunk after the roots.
    std::string extended = good + "JUNK" + std::string("\0\0\0\4abcd", 8);
    const uint32_t length = uint32_t(extended.size() - 12);
    for (int i = 0; i < 4; ++i)
        extended[size_t(4 + i)] = char(length >> (24 - 8 * i));
    EXPECT_NE(Ref<PPool>(read(extended)), nullptr);
}

TEST_F(PoolFileTest, AttributeFormRoundTrips)
{
    GTreeEntry* takes = library->getTree()->addEntry(library->getAudioFolder(), "Takes");
    addClip("/music/one.wav", takes);
    library->setRecordFolder(takes);
    const uint32_t id = library->getPoolId();
    FMemoryStream stream;
    {
        FXmlArchive archive(&stream, true);
        archive.addRoot("Pool", library);
        ASSERT_TRUE(archive.writeRoots("Roots"));
    }
    stream.rewind();
    Ref<PPool> back(new PPool);
    {
        FXmlArchive archive(&stream, false);
        ASSERT_TRUE(archive.readElement("Roots"));
        ASSERT_TRUE(archive.restoreRoot("Pool", back.get()));
    }
    EXPECT_EQ(describe(back->getTree()->getRoot()), "Audio(Takes([one])),Video,Trash");
    EXPECT_STREQ(back->getRecordFolder()->getOwnName(), "Takes");
    EXPECT_EQ(back->getPoolId(), id);
    FAttributes empty;
    EXPECT_FALSE(back->loadAttributes(empty)) << "no media tree";
}

TEST_F(PoolFileTest, APoolTravelsInsideTheProject)
{
    Ref<PAudioClip> clip(clipAt("/music/take.wav", 100));
    root->getPool()->addMedia(clip.get());
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(root, true));
    }
    stream.rewind();
    MRoot* back = nullptr;
    {
        FBinaryArchive archive(&stream, false);
        back = MRoot::readProject(archive);
    }
    ASSERT_TRUE(back);
    ASSERT_EQ(back->getPool()->countMedia("PAudioClip"), 1);
    PMediaDescriptor* item = back->getPool()->getMediaAt(0);
    EXPECT_EQ(item->getRoot(), back);
    EXPECT_EQ(item->getOwner(), back->getPool()) << "a stored item belongs to its pool";
    // Its first user does not make it a self-added item, so its last one leaves it filed.
    item->addUser(nullptr);
    item->removeUser(nullptr);
    EXPECT_EQ(back->getPool()->indexOfMedia(item), 0);
    back->release();
}

// ---------------------------------------------------------------- cache

class PoolCacheTest : public PoolFileTest {
protected:
    std::vector<PAudioClip*> addClips(int32_t n)
    {
        std::vector<PAudioClip*> clips;
        for (int32_t i = 0; i < n; ++i)
            clips.push_back(addClip("/music/take" + std::to_string(i) + ".wav"));
        return clips;
    }
    FNPath* document() { return nativePath(temp / "library.qpl"); }
    std::string cacheFile() const { return temp / "library.pch"; }
    bool writeCache()
    {
        Ref<FNPath> path(document());
        return library->writeCacheFile(path.get(), PPool::getFileType(PPool::kPoolCacheFileType));
    }
    bool readCache()
    {
        Ref<FNPath> path(document());
        return library->readCacheFile(path.get(), PPool::getFileType(PPool::kPoolCacheFileType));
    }
};

TEST_F(PoolCacheTest, ThirtyThreeItemsTakeTwoPresenceWords)
{
    std::vector<PAudioClip*> clips = addClips(33);
    clips[0]->cacheData = "first";
    clips[32]->cacheData = "last";
    ASSERT_TRUE(writeCache());
    const std::string bytes = readFile(cacheFile());
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bigEndian(bytes, 0), 33u);
    EXPECT_EQ(bytes.substr(4, 8), std::string("\1\0\0\0\1\0\0\0", 8)) << "little-endian words; bit 32 is bit 0 of word 2";
    // Item 0's record: L counts its own four bytes, the clip's int32 and its text.
    EXPECT_EQ(bigEndian(bytes, 12), 4u + 4u + 5u);
    EXPECT_EQ(bytes.substr(20, 5), "first");
    EXPECT_EQ(bigEndian(bytes, 25), 4u + 4u + 4u);
    EXPECT_EQ(bytes.substr(33, 4), "last");
    EXPECT_TRUE(readCache());
    EXPECT_EQ(clips[0]->readData, "first");
    EXPECT_EQ(clips[32]->readData, "last");
    EXPECT_EQ(clips[1]->readData, "");
}

TEST_F(PoolCacheTest, ADamagedRecordDoesNotDisturbTheNext)
{
    std::vector<PAudioClip*> clips = addClips(2);
    clips[0]->cacheData = "broken";
    clips[1]->cacheData = "intact";
    ASSERT_TRUE(writeCache());
    std::string bytes = readFile(cacheFile());
    // Item 0's own length field (behind N, one presence word and L) says it holds far more
    // than its record.
    bytes[size_t(12 + 2)] = 0x0F;
    writeFile(cacheFile(), bytes);
    EXPECT_TRUE(readCache());
    EXPECT_EQ(clips[0]->readData, "");
    EXPECT_EQ(clips[1]->readData, "intact");
}

TEST_F(PoolCacheTest, RecordLengthsAreChecked)
{
    std::vector<PAudioClip*> clips = addClips(2);
    clips[0]->cacheData = "one";
    clips[1]->cacheData = "two";
    ASSERT_TRUE(writeCache());
    const std::string good = readFile(cacheFile());
    struct Case {
        uint32_t length;
        bool secondRead;
    };
    // Below its own field reading stops; a record that claims too little or everything to
    // the end misleads only the records it covers; past the end reading stops.
    const uint32_t exact = bigEndian(good, 8);
    const uint32_t toEnd = uint32_t(good.size() - 8);
    const Case cases[] = {{3, false}, {4, false}, {exact, true}, {toEnd, false}, {toEnd + 1, false}};
    for (const Case& c : cases) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[size_t(8 + i)] = char(c.length >> (24 - 8 * i));
        writeFile(cacheFile(), bytes);
        clips[1]->readData.clear();
        readCache();
        EXPECT_EQ(clips[1]->readData == "two", c.secondRead) << c.length;
    }
}

TEST_F(PoolCacheTest, ACacheOfAnotherItemCountIsSkipped)
{
    std::vector<PAudioClip*> clips = addClips(2);
    clips[0]->cacheData = "zero";
    ASSERT_TRUE(writeCache());
    addClip("/music/extra.wav");
    EXPECT_FALSE(readCache());
    EXPECT_EQ(clips[0]->readData, "");
}

TEST_F(PoolCacheTest, NoDataLeavesNoCacheFile)
{
    // No items: nothing is written, and a stale cache beside the document stays.
    writeFile(cacheFile(), "stale");
    EXPECT_TRUE(writeCache());
    EXPECT_EQ(readFile(cacheFile()), "stale");
    EXPECT_TRUE(readCache());
    // Items without data: the cache goes.
    addClips(3);
    EXPECT_TRUE(writeCache());
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
    EXPECT_TRUE(readCache()) << "a missing cache is no error";
    // The project's own cache type names the file after the project.
    Ref<FNPath> project(nativePath(temp / "song.lmp"));
    Ref<FNPath> cache(PPool::makeCachePath(project.get(), programFileType(FProgramType::kCacheFile)));
    EXPECT_STREQ(cache->getName(), "song.csh");
    writeFile(temp / "song.csh", "x");
    EXPECT_TRUE(PPool::deleteCache(project.get()));
    EXPECT_FALSE(std::filesystem::exists(temp / "song.csh"));
}

TEST_F(PoolCacheTest, SavePoolWritesFileAndCache)
{
    std::vector<PAudioClip*> clips = addClips(1);
    clips[0]->cacheData = "wave";
    // Without a document path the save dialog asks; unanswered, nothing is saved.
    EXPECT_FALSE(library->savePool());
    Ref<FNPath> path(document());
    library->setDocumentPath(path.get());
    EXPECT_TRUE(library->savePool());
    EXPECT_TRUE(std::filesystem::exists(temp / "library.qpl"));
    EXPECT_TRUE(std::filesystem::exists(cacheFile()));
}

}} // namespace
} // namespace lumetra
