/*
 * Exercises resource archives as file systems kept in one file: building, reading, changing,
 * saving and refusing damaged ones. Content comes from repeatable generators, and whole trees are
 * compared as maps from path to content. Changes are made in a cache folder on disk and reach the
 * archive file only on save, so many tests compare the file's bytes before and after. Broken
 * directories are composed byte by byte and opened from memory. An engine that fails once and a
 * windowed stream are tested on their own.
 */
#include "persistence/archives/FResourceArchive.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/ByteOrder.h"
#include "persistence/archives/tests/ResourceArchiveBytes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FCompressionStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStreamProxy.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;
using testing::ArchiveRecord;
using testing::composeArchive;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Bytes that do not shrink under compression. The same seed gives the same bytes again, so tests
// call this a second time for the expected content and need not keep it.
std::string noise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, 0);
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// Repeats one sentence and cuts it to the exact size, which compresses very well.
std::string text(size_t size)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += "The quick brown fox jumps over the lazy dog. ";
    bytes.resize(size);
    return bytes;
}

// An archive path: "/" folder text and a name.
FPath inside(const char* folder, const char* name, int16_t kind = kPathFile) { return FPath(name, folder, kind); }

// Everything an archive stream gives, read to its end.
std::string readAll(FFileSystem& system, FPath& path)
{
    // A failed open gives a marker text, so it cannot pass for a file that is empty.
    FStream* stream = system.openFile(&path, kOpenForReading);
    if (!stream)
        return "<none>";
    std::string out;
    char buffer[4096];
    for (;;) {
        const int64_t got = stream->read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        out.append(buffer, size_t(got));
    }
    system.closeFile(stream);
    return out;
}

// Every file of a file system below the folder, by virtual path.
void collect(FFileSystem& system, FPath& folder, std::map<std::string, std::string>& out)
{
    FFileIterator* it = system.createIterator(&folder);
    // A failed assertion leaves only this call; the callers go on and then compare an incomplete
    // map.
    ASSERT_NE(it, nullptr) << folder.fullPath().text();
    it->reset();
    while (FPath* entry = it->next()) {
        // Works on a copy, so nothing done with the path below touches the one the iterator handed
        // out.
        FPath copy(*entry);
        if (copy.isFolder()) {
            // A folder is entered with a final slash and no content, so that empty folders show up
            // in comparisons too.
            out[std::string(copy.fullPath().text()) + "/"] = "";
            collect(system, copy, out);
        } else {
            out[copy.fullPath().text()] = readAll(system, copy);
        }
    }
    it->release();
}

// Starts below the root, which gets no entry of its own. The map sorts by path, so the order of
// records in the archive does not affect a comparison.
std::map<std::string, std::string> tree(FFileSystem& system)
{
    std::map<std::string, std::string> out;
    FPath root("/", "", kPathFolder);
    collect(system, root, out);
    return out;
}

// Reads without a range check: at + 4 must not exceed the size. Callers count back from the end of
// the file, where the trailer lies.
int32_t le32(const std::string& bytes, size_t at) { return int32_t(loadLE32(reinterpret_cast<const uint8_t*>(bytes.data() + at))); }

// The zlib engine under another identifier, whose compressors refuse their first write.
class HiccupEngine : public PZlibCompressor {
public:
    static const UniqueID& classID()
    {
        static const UniqueID id = [] {
            UniqueID u;
            u.fromWords(0x0BADF00Du, 1, 2, 3);
            return u;
        }();
        return id;
    }
    // Sorted after the zlib engine, so it never becomes the default.
    static void registerOnce()
    {
        // The comma expression turns the registration into a value for a static variable, so it
        // runs on the first call only, however many tests ask for it. The engine then stays
        // registered for the tests that follow.
        static const bool registered = (FComponentManager::registerComponent(
                                            kCompressionEngineCategory, "~Hiccup", 0,
                                            [](CmObject*) -> CmObject* { return new HiccupEngine; }, classID()),
                                        true);
        (void)registered;
    }

    // The qualified call reaches the zlib version directly; an unqualified one would come back
    // here without end.
    FCompressor* createCompressor() override { return new RefusesFirstWrite(PZlibCompressor::createCompressor()); }
    UniqueID& getComponentID(UniqueID& id) override { return id = classID(); }
    // Keeps the derived type, so compressors made by a clone refuse their first write as well.
    CmObject* clone() const override { return new HiccupEngine(*this); }

private:
    class RefusesFirstWrite : public FCompressor {
    public:
        explicit RefusesFirstWrite(FCompressor* inner) : inner_(inner) {}
        bool begin(FStream* target, double level) override { return inner_->begin(target, level); }
        bool write(const void* buffer, int64_t count) override
        {
            // The exchange returns the old flag and sets it: the first call gives false and never
            // reaches the inner compressor, later ones pass through. Neither begin nor finish
            // resets the flag, so one compressor refuses once in its life, not once per file.
            return std::exchange(refused_, true) && inner_->write(buffer, count);
        }
        bool finish() override { return inner_->finish(); }

    private:
        std::unique_ptr<FCompressor> inner_;
        bool refused_ = false;
    };
};

// Each test gets its own fixture object and with it a fresh temporary folder, so the same file
// names can be used in several tests.
class ResourceArchive : public ::testing::Test {
protected:
    // Points TMPDIR into the test's folder, so that change caches are made under "tmp", where a
    // test can look for them.
    void SetUp() override { ::setenv("TMPDIR", (dir / "tmp").c_str(), 1); fs::create_directories(dir / "tmp"); }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    FNPath native(const std::string& name, int16_t kind = kPathFile) const { return FNPath((dir / name).c_str(), kind); }

    TempFolder dir;
};

TEST_F(ResourceArchive, BuildsFromAFolderDroppingEmptyFilesAndKeepingEmptyFolders)
{
    writeFile(dir / "src/A.txt", "alpha");
    writeFile(dir / "src/S/B.bin", noise(70000, 1)); // more than one copy block
    writeFile(dir / "src/E.txt", "");
    fs::create_directories(dir / "src/Z");

    FNPath folder = native("src", kPathFolder);
    FNPath file = native("out.brf");
    FResourceArchive archive(file);
    ProgressForwarder progress;
    ASSERT_TRUE(archive.createFromFolder(&folder, FResourceArchive::kIncludeSubfolders, &progress));
    EXPECT_EQ(progress.getMaximum(), 3);
    // Position reaches the maximum and nesting is back at 0, so every stage that was begun has
    // also been finished.
    EXPECT_EQ(progress.getPosition(), 3);
    EXPECT_EQ(progress.getNesting(), 0);

    const std::string bytes = readFile(dir / "out.brf");
    // Guards the offsets below, which count back from the end, against a file shorter than header
    // and trailer.
    ASSERT_GT(bytes.size(), 23u + 16u);
    EXPECT_EQ(bytes.substr(0, 23), "Brevant Resource File\r\n");
    // The magic is a little-endian word, so "FFRB" appears in the file with its letters reversed.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "BRFF");
    EXPECT_EQ(le32(bytes, bytes.size() - 8), 16);
    // A, S, B, "..", Z, "..": the closers count.
    EXPECT_EQ(le32(bytes, bytes.size() - 12), 6);
    const int32_t directoryLength = le32(bytes, bytes.size() - 16);
    // Records of 12 bytes; names "A.txt", "S", "B.bin", "..", "Z", ".." with their zeros.
    EXPECT_EQ(directoryLength, 6 * 12 + 6 + 2 + 6 + 3 + 2 + 3);
    // Nothing lies between the parts: 23 header bytes, 5 and 70000 of data, 72 + 22 = 94 of
    // directory and 16 of trailer. The empty file leaves no trace in any of them.
    EXPECT_EQ(bytes.size(), 23u + 5u + 70000u + size_t(directoryLength) + 16u);

    FResourceArchive reopened(file);
    ASSERT_TRUE(reopened.open());
    const std::map<std::string, std::string> expected = {
        {"/A.txt", "alpha"}, {"/S/", ""}, {"/S/B.bin", noise(70000, 1)}, {"/Z/", ""}};
    EXPECT_EQ(tree(reopened), expected);
    FPath empty = inside("/", "E.txt");
    EXPECT_FALSE(reopened.exists(&empty));
    EXPECT_EQ(reopened.getCompressionEngine(), nullptr);
}

TEST_F(ResourceArchive, RecordsArePreOrderWithClosersAndMatchByteForByte)
{
    FNPath file = native("made.brf");
    FResourceArchive archive(file);
    ASSERT_TRUE(archive.createEmpty(0));
    for (FPath path : {inside("/", "A"), inside("/S/", "B")}) {
        FStream* stream = archive.createFile(&path, kOpenForWriting);
        ASSERT_NE(stream, nullptr) << path.fullPath().text();
        // Skipping the leading slash gives the contents "A" and "S/B". The data area is then
        // "AS/B", with the first file at offset 23, right behind the header, and the second at 24.
        stream->writeString(path.fullPath().text() + 1, false);
        archive.closeFile(stream);
    }
    ASSERT_TRUE(archive.save(0, nullptr, nullptr));

    // Flag 2 marks a file and 1 a folder. A folder's records follow it directly until a folder
    // record named ".." closes it, and both carry zeros for offset and size.
    const std::vector<uint8_t> expected = composeArchive(
        "AS/B", {{2, 23, 1, 0, "A"}, {1, 0, 0, 0, "S"}, {2, 24, 3, 0, "B"}, {1, 0, 0, 0, ".."}});
    const std::string bytes = readFile(dir / "made.brf");
    EXPECT_EQ(bytes, std::string(expected.begin(), expected.end()));
    FPath b = inside("/S/", "B");
    // The archive that was saved must go on reading, now from the bytes in the new file.
    EXPECT_EQ(readAll(archive, b), "S/B");
}

TEST_F(ResourceArchive, CompressesOnlyFilesWhoseTrialShrinks)
{
    writeFile(dir / "src/words.txt", text(100000));
    writeFile(dir / "src/noise.bin", noise(20000, 7));
    writeFile(dir / "src/more.txt", text(30000) + "end"); // the compressor begins again
    FNPath folder = native("src", kPathFolder);
    FNPath file = native("mixed.brf");
    FResourceArchive archive(file);
    ASSERT_TRUE(archive.createFromFolder(&folder, FResourceArchive::kCompress, nullptr));

    const std::string bytes = readFile(dir / "mixed.brf");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "BRF2");
    // The compressed form puts 32 characters naming the engine before the usual four words: 32 +
    // 16 = 48. Readers learn from this size word where the trailer begins.
    EXPECT_EQ(le32(bytes, bytes.size() - 8), 48);
    EXPECT_EQ(bytes.substr(bytes.size() - 48, 32), "443752F15680439CAC5CB48A13A8D6DE");

    ASSERT_NE(archive.getCompressionEngine(), nullptr);
    FPath wordsPath = inside("/", "words.txt"), noisePath = inside("/", "noise.bin");
    auto* words = static_cast<FResourceEntry*>(archive.findEntry(&wordsPath));
    auto* random = static_cast<FResourceEntry*>(archive.findEntry(&noisePath));
    ASSERT_TRUE(words && random);
    EXPECT_TRUE(words->isCompressed());
    // For a compressed entry the size is what the archive file holds, and the expanded size is
    // what a reader gets.
    EXPECT_LT(words->getSize(), 100000);
    EXPECT_EQ(words->getExpandedSize(), 100000);
    EXPECT_FALSE(random->isCompressed());
    // The trial did not make the noise smaller, so it is stored as it is although compression was
    // asked for.
    EXPECT_EQ(random->getSize(), 20000);

    EXPECT_EQ(readAll(archive, wordsPath), text(100000));
    EXPECT_EQ(readAll(archive, noisePath), noise(20000, 7));
    FPath morePath = inside("/", "more.txt");
    EXPECT_EQ(readAll(archive, morePath), text(30000) + "end");
    FStream* stream = archive.openFile(&wordsPath, kOpenForReading);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(archive.getStreamSize(stream), 100000);
    EXPECT_TRUE(archive.closeFile(stream));
    // An open stream counts expanded bytes, while the size asked by path is the stored one. After
    // the change below, the same call gives 100001, the length of the uncompressed cached copy.
    EXPECT_EQ(archive.getFileSize(&wordsPath), int32_t(words->getSize()));

    // Writing a compressed entry starts from its expanded content.
    FStream* writing = archive.openFile(&wordsPath, kOpenForWriting | 1);
    ASSERT_NE(writing, nullptr);
    // The end lies at the expanded 100000 bytes, so the added character becomes number 100001.
    writing->seek(0, kSeekFromEnd);
    writing->writeString("!", false);
    archive.closeFile(writing);
    EXPECT_EQ(readAll(archive, wordsPath), text(100000) + "!");
    EXPECT_EQ(archive.getFileSize(&wordsPath), 100001);
}

// One file whose trial compression failed is stored as it is; the files after it are
// still tried and compressed.
TEST_F(ResourceArchive, AFailedTrialLeavesTheCompressorUsable)
{
    HiccupEngine::registerOnce();
    FNPath file = native("hiccup.brf");
    FResourceArchive archive(file);
    ASSERT_TRUE(archive.createEmpty(0));
    ASSERT_TRUE(archive.setCompressionEngine(&HiccupEngine::classID()));
    const std::string words = text(20000);
    FResourceEntry first, second;
    // Both files go through the same archive. The second can shrink only if the compressor is used
    // again after its failed first write, since a new one would refuse once more.
    for (FResourceEntry* entry : {&first, &second}) {
        FMemoryStream* source = testing::streamOver(testing::Bytes(words.begin(), words.end()));
        // A failed trial is not a failed add: the call succeeds and the 20000 bytes are stored
        // uncompressed.
        EXPECT_TRUE(archive.addFile(source, *entry));
        source->release();
    }
    EXPECT_FALSE(first.isCompressed());
    EXPECT_EQ(first.getSize(), 20000);
    EXPECT_TRUE(second.isCompressed());
    EXPECT_LT(second.getSize(), 20000);
    EXPECT_EQ(second.getExpandedSize(), 20000);
}

TEST(StreamProxy, KeepsItsWindow)
{
    testing::Bytes bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    FMemoryStream* source = testing::streamOver(bytes);
    // The window covers bytes 100 to 149 of the source, where each byte's value is its index
    // modulo 256.
    FStreamProxy window(source, 100, 50, 1);
    struct Seek {
        int64_t offset;
        int32_t mode;
        int64_t expected;
    };
    // Targets outside the window are moved to its nearer end. The position carries over between
    // cases: from 30, a step of 100 would give 130 and stops at 50. The unknown mode 9 ends at 0.
    for (const Seek& s : {Seek{0, kSeekFromEnd, 50}, Seek{-10, kSeekFromStart, 0}, Seek{30, kSeekFromStart, 30},
                          Seek{100, kSeekFromCurrent, 50}, Seek{-5, kSeekFromEnd, 45}, Seek{7, 9, 0}})
        EXPECT_EQ(window.seek(s.offset, s.mode), s.expected) << s.offset << " mode " << s.mode;

    uint8_t buffer[80];
    window.seek(30, kSeekFromStart);
    // From 30 only 20 of the 50 bytes are left, and the first is source byte 100 + 30. A further
    // read gives 0 and stays at the end.
    EXPECT_EQ(window.read(buffer, 80), 20);
    EXPECT_EQ(buffer[0], 130);
    EXPECT_EQ(window.read(buffer, 80), 0);
    EXPECT_EQ(window.tell(), 50);
    window.rewind();
    EXPECT_EQ(window.tell(), 0);

    // Length 0 leaves the end open, so it is that of the source: 300 - 100 = 200, less 20 gives
    // 180. Here a target before the start fails with -1 instead of being moved to 0.
    FStreamProxy endless(source, 100, 0, 1);
    EXPECT_EQ(endless.seek(-20, kSeekFromEnd), 180);
    EXPECT_EQ(endless.seek(-400, kSeekFromEnd), -1);

    // Without a source every operation answers -1, which keeps it apart from a read at the end,
    // which gives 0.
    FStreamProxy none;
    EXPECT_EQ(none.read(buffer, 1), -1);
    EXPECT_EQ(none.write(buffer, 1), -1);
    EXPECT_EQ(none.seek(0, kSeekFromStart), -1);
    EXPECT_EQ(none.tell(), -1);
    source->release();
}

// Archives whose directory is broken in one way each; none may open, and none may fault.
TEST_F(ResourceArchive, RefusesCorruptDirectories)
{
    const std::string data = "ab";
    // A file over the two data bytes, then a folder opened and closed at once. The cases below
    // change one thing in this pattern or leave out a part of it.
    const std::vector<ArchiveRecord> good = {{2, 23, 2, 0, "a"}, {1, 0, 0, 0, "S"}, {1, 0, 0, 0, ".."}};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The data fills bytes 23 and 24 and ends at 25. A size of 3 from offset 23 would reach 26,
    // and offset 3 lies within the 23-byte header. Names may have up to 255 bytes, so 256 is the
    // first length refused.
    const std::vector<Case> cases = {
        {"count one too high", composeArchive(data, good, 4)},
        {"count one too low", composeArchive(data, good, 2)},
        {"huge count", composeArchive(data, good, 0x7FFFFFFF)},
        {"closer at the root", composeArchive(data, {{2, 23, 2, 0, "a"}, {1, 0, 0, 0, ".."}})},
        {"folder never closed", composeArchive(data, {{1, 0, 0, 0, "S"}, {2, 23, 2, 0, "a"}})},
        {"name with a slash", composeArchive(data, {{2, 23, 2, 0, "x/a"}})},
        {"file named ..", composeArchive(data, {{2, 23, 2, 0, ".."}})},
        {"folder named .", composeArchive(data, {{1, 0, 0, 0, "."}, {1, 0, 0, 0, ".."}})},
        {"empty name", composeArchive(data, {{2, 23, 2, 0, ""}})},
        {"name of 256 bytes", composeArchive(data, {{2, 23, 2, 0, std::string(256, 'n')}})},
        {"bytes past the data", composeArchive(data, {{2, 23, 3, 0, "a"}})},
        {"bytes inside the header", composeArchive(data, {{2, 3, 2, 0, "a"}})},
        {"negative offset", composeArchive(data, {{2, -1, 2, 0, "a"}})},
        {"unknown flags", composeArchive(data, {{8, 23, 2, 0, "a"}})},
        {"wrong magic", composeArchive(data, good, -1, "FFRC")},
    };
    // The valid archive opens.
    {
        FResourceArchive archive;
        ASSERT_TRUE(archive.openStream(testing::streamOver(composeArchive(data, good))));
        FPath a = inside("/", "a");
        EXPECT_EQ(readAll(archive, a), "ab");
    }
    // A stored empty file exists but cannot be opened.
    {
        FResourceArchive archive;
        // Offset 25 is just the end of the data, which is valid for a size of 0.
        ASSERT_TRUE(archive.openStream(testing::streamOver(composeArchive(data, {{2, 25, 0, 0, "empty"}}))));
        FPath empty = inside("/", "empty");
        EXPECT_TRUE(archive.exists(&empty));
        EXPECT_EQ(archive.openFile(&empty, kOpenForReading), nullptr);
        EXPECT_EQ(archive.getFileSize(&empty), 0);
    }
    for (const Case& c : cases) {
        FResourceArchive archive;
        EXPECT_FALSE(archive.openStream(testing::streamOver(c.bytes))) << c.what;
        // A refused archive keeps no tree, not even the records read before the fault.
        EXPECT_EQ(archive.getRoot(), nullptr) << c.what;
    }
    std::vector<uint8_t> negative = composeArchive(data, good);
    // composeArchive replaces a negative count by the true one, so -5 has to be written into the
    // finished bytes, at the second word of the trailer.
    storeLE32(negative.data() + negative.size() - 12, uint32_t(-5));
    FResourceArchive negativeCount;
    EXPECT_FALSE(negativeCount.openStream(testing::streamOver(negative)));
    // Every cut-short copy of a valid archive fails cleanly.
    const std::vector<uint8_t> whole = composeArchive(data, good);
    // Starts with no bytes at all and ends one short of the whole archive, so every cut through
    // header, data, directory and trailer is tried.
    for (size_t n = 0; n < whole.size(); ++n) {
        FResourceArchive archive;
        EXPECT_FALSE(archive.openStream(testing::streamOver({whole.begin(), whole.begin() + long(n)}))) << n;
    }
    // A wrong first line fails before the trailer is looked at.
    std::vector<uint8_t> header = whole;
    // Changes one letter of the header; the trailer and directory stay valid, so nothing else can
    // cause the refusal.
    header[0] = 'b';
    FResourceArchive archive;
    EXPECT_FALSE(archive.openStream(testing::streamOver(header)));
}

TEST_F(ResourceArchive, AnArchiveOfAnUninstalledEngineDoesNotOpen)
{
    std::vector<uint8_t> bytes = composeArchive("", {});
    // The 48-byte form naming an engine nobody registered.
    bytes.resize(bytes.size() - 16);
    const std::string uid = "00112233445566778899AABBCCDDEEFF";
    bytes.insert(bytes.end(), uid.begin(), uid.end());
    testing::appendLE32(bytes, 0);
    testing::appendLE32(bytes, 0);
    testing::appendLE32(bytes, 48);
    testing::appendLE32(bytes, FResourceArchive::kMagicCompressed);
    FResourceArchive archive;
    EXPECT_FALSE(archive.openStream(testing::streamOver(bytes)));
}

TEST_F(ResourceArchive, WritesGoToTheChangeCacheUntilSaved)
{
    writeFile(dir / "src/one.txt", "stored one");
    writeFile(dir / "src/Sub/two.txt", "stored two");
    FNPath folder = native("src", kPathFolder);
    FNPath file = native("cache.brf");
    // The archive that builds the file is gone when the lambda returns, so the one under test
    // opens a finished file. The bytes are kept to show later that writing leaves it alone.
    const std::string before = [&] {
        FResourceArchive maker(file);
        EXPECT_TRUE(maker.createFromFolder(&folder, 1, nullptr));
        return readFile(dir / "cache.brf");
    }();

    // Declared outside the block, so the folder can still be looked for once the archive has been
    // destroyed.
    std::string cacheFolder;
    {
        FResourceArchive archive(file);
        ASSERT_TRUE(archive.open());
        // Letter case does not matter when finding entries.
        FPath one = inside("/", "ONE.TXT");
        FStream* writing = archive.openFile(&one, kOpenForWriting | 1);
        ASSERT_NE(writing, nullptr);
        // Opening a file for writing is enough to make the cache folder.
        ASSERT_NE(archive.getCacheFolder(), nullptr);
        cacheFolder = archive.getCacheFolder()->nativePath();
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(cacheFolder.rfind(dir / "tmp/lumetra-", 0), 0u) << cacheFolder;
        // The stored content was copied into the cache first.
        char head[7] = {};
        EXPECT_EQ(writing->read(head, 6), 6);
        EXPECT_STREQ(head, "stored");
        // The read moved the position to 6. From the start, "changed" covers the first 7 of the 10
        // characters in "stored one", which leaves "changedone".
        writing->seek(0, kSeekFromStart);
        writing->writeString("changed", false);
        EXPECT_TRUE(archive.closeFile(writing));
        EXPECT_EQ(readAll(archive, one), "changedone");
        EXPECT_EQ(archive.getFileSize(&one), 10);
        EXPECT_EQ(readFile(dir / "cache.brf"), before); // the archive file is untouched

        FPath two = inside("/Sub/", "two.txt");
        EXPECT_TRUE(archive.removeFile(&two));
        EXPECT_FALSE(archive.exists(&two));
        EXPECT_EQ(archive.openFile(&two, kOpenForReading), nullptr);
        // A removed path can be used again at once, and the new file must not bring back the
        // stored content.
        FStream* again = archive.createFile(&two, kOpenForWriting);
        ASSERT_NE(again, nullptr);
        again->writeString("new two", false);
        archive.closeFile(again);
        // The cache repeats the folders of the archive, so a cached file is found there under its
        // own archive path.
        EXPECT_TRUE(fs::exists(cacheFolder + "/Sub/two.txt"));
        EXPECT_EQ(readAll(archive, two), "new two");

        // The cached copy follows a rename.
        EXPECT_TRUE(archive.renameFile(&one, "uno.txt"));
        FPath uno = inside("/", "uno.txt");
        EXPECT_EQ(readAll(archive, uno), "changedone");
        EXPECT_FALSE(archive.exists(&one));

        ASSERT_TRUE(archive.save(0, nullptr, nullptr));
        const std::map<std::string, std::string> expected = {
            {"/uno.txt", "changedone"}, {"/Sub/", ""}, {"/Sub/two.txt", "new two"}};
        // Read from the archive that made the changes: after the save it has to work with the new
        // file and its new records.
        EXPECT_EQ(tree(archive), expected);
        // Saved by rename beside the archive: nothing is left of the temporary file.
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(dir.path()))
            names.insert(item.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"cache.brf", "src", "tmp"}));

        // A second archive knows nothing of the first one's cache, so what it lists must have come
        // from the file.
        FResourceArchive other(file);
        ASSERT_TRUE(other.open());
        EXPECT_EQ(tree(other), expected);
    }
    // The archive took its cache with it.
    EXPECT_FALSE(fs::exists(cacheFolder));
}

TEST_F(ResourceArchive, SaveToAnotherFileAndAFailedSaveKeepTheOriginal)
{
    writeFile(dir / "src/keep.txt", "keep");
    writeFile(dir / "src/lost.txt", "lost");
    FNPath folder = native("src", kPathFolder);
    FNPath file = native("orig.brf");
    FResourceArchive archive(file);
    ASSERT_TRUE(archive.createFromFolder(&folder, 0, nullptr));
    const std::string before = readFile(dir / "orig.brf");

    FPath lost = inside("/", "lost.txt");
    // Opened and closed without a write: the content stays "lost", but the save now has to take it
    // from the cached copy.
    FStream* writing = archive.openFile(&lost, kOpenForWriting);
    ASSERT_NE(writing, nullptr);
    archive.closeFile(writing);
    FNPath copy = native("copy.brf");
    // With another target the archive's own file is not replaced, as the comparison of its bytes
    // below shows.
    ASSERT_TRUE(archive.save(FResourceArchive::kCompress, &copy, nullptr));
    FResourceArchive saved(copy);
    ASSERT_TRUE(saved.open());
    EXPECT_NE(saved.getCompressionEngine(), nullptr);
    EXPECT_EQ(tree(saved), (std::map<std::string, std::string>{{"/keep.txt", "keep"}, {"/lost.txt", "lost"}}));
    EXPECT_EQ(readFile(dir / "orig.brf"), before);

    // A cached copy that vanished behind the archive's back cannot be saved: the file
    // stays, and the archive still reads it with its own records.
    writing = archive.openFile(&lost, kOpenForWriting);
    ASSERT_NE(writing, nullptr);
    archive.closeFile(writing);
    fs::remove(archive.getCacheFolder()->nativePath() + "/lost.txt");
    EXPECT_FALSE(archive.save(0, nullptr, nullptr));
    EXPECT_EQ(readFile(dir / "orig.brf"), before);
    FPath keep = inside("/", "keep.txt");
    EXPECT_EQ(readAll(archive, keep), "keep");
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(dir.path()))
        names.insert(item.path().filename().string());
    // The failed save has not left a half-written file beside the archive either.
    EXPECT_EQ(names, (std::set<std::string>{"copy.brf", "orig.brf", "src", "tmp"}));
}

// A tree deeper than reading accepts is not saved over the archive: it could not be
// opened again.
TEST_F(ResourceArchive, SavesOnlyTreesItCanReadBack)
{
    // Puts a file "f" below the given number of nested folders: depth 2 with "a" gives "/a/a/f".
    auto nested = [](int32_t depth, const char* folder) {
        std::string text = "/";
        for (int32_t i = 0; i < depth; ++i)
            (text += folder) += "/";
        return inside(text.c_str(), "f");
    };
    FNPath file = native("deep.brf");
    FResourceArchive archive(file);
    ASSERT_TRUE(archive.createEmpty(0));
    auto add = [&](FPath& path) {
        FStream* stream = archive.createFile(&path, kOpenForWriting);
        ASSERT_NE(stream, nullptr);
        stream->writeString("deep", false);
        archive.closeFile(stream);
    };
    // Exactly the permitted depth has to save and open again; one level more is where the refusal
    // starts.
    FPath deepest = nested(FResourceArchive::kMaxDepth, "a");
    add(deepest);
    ASSERT_TRUE(archive.save(0, nullptr, nullptr));
    const std::string saved = readFile(dir / "deep.brf");

    // Another folder name starts a branch of its own, so the file saved before stays as it was.
    // Creating the deep file still works, and only saving refuses it.
    FPath tooDeep = nested(FResourceArchive::kMaxDepth + 1, "b");
    add(tooDeep);
    EXPECT_FALSE(archive.save(0, nullptr, nullptr));
    EXPECT_EQ(readFile(dir / "deep.brf"), saved);
    // The file left by the refused save is the earlier one and can still be opened.
    FResourceArchive reopened(file);
    ASSERT_TRUE(reopened.open());
    EXPECT_EQ(readAll(reopened, deepest), "deep");
}

TEST_F(ResourceArchive, RefusesNamesThatLeaveTheirFolder)
{
    FNPath file = native("names.brf");
    FResourceArchive archive(file);
    ASSERT_TRUE(archive.createEmpty(0));
    const std::string longName(256, 'x');
    // Names also become paths in the cache folder on disk, where ".." would lead out of it. So
    // folder parts and the final name are both checked, when a file is created and when a cache
    // path is asked for.
    for (FPath path : {inside("/../", "escape"), inside("/a/./", "b"), inside("/", ".."), inside("/", longName.c_str())}) {
        EXPECT_EQ(archive.createFile(&path, kOpenForWriting), nullptr) << path.fullPath().text();
        EXPECT_EQ(archive.getCachePath(&path), nullptr) << path.fullPath().text();
    }
    // 255 characters is the longest name accepted, one less than the name refused above.
    FPath fine = inside("/", std::string(255, 'y').c_str());
    FStream* stream = archive.createFile(&fine, kOpenForWriting);
    ASSERT_NE(stream, nullptr);
    archive.closeFile(stream);
    // Renaming keeps the same rules, and a refused name leaves the file under its old one.
    for (const char* bad : {"a/b", "..", ".", ""})
        EXPECT_FALSE(archive.renameFile(&fine, bad)) << bad;
    EXPECT_TRUE(archive.exists(&fine));
}

TEST_F(ResourceArchive, ListsExtractsAndCounts)
{
    FNPath file = native("list.brf");
    FResourceArchive archive(file);
    ASSERT_TRUE(archive.createEmpty(0));
    // Created out of alphabetical order, so the listing below can tell order of creation from
    // sorting.
    for (const char* name : {"c", "a", "b"}) {
        FPath path = inside("/F/", name);
        FStream* stream = archive.createFile(&path, kOpenForWriting);
        ASSERT_NE(stream, nullptr);
        stream->writeString(name, false);
        archive.closeFile(stream);
    }
    FPath folder = inside("/", "F", kPathFolder);
    FFileIterator* it = archive.createIterator(&folder);
    ASSERT_NE(it, nullptr);
    std::string order;
    // Works without a reset first: a new iterator stands before its first entry. Once it has
    // reached the end it goes on giving null.
    while (FPath* entry = it->next())
        order += std::string(entry->fullPath().text()) + " ";
    EXPECT_EQ(order, "/F/c /F/a /F/b ");
    EXPECT_EQ(it->next(), nullptr);
    it->release();
    FPath missing = inside("/", "G", kPathFolder);
    EXPECT_EQ(archive.createIterator(&missing), nullptr);
    FPath root("/", "", kPathFolder);
    // Three files without folders; with folders counted too, "F" makes it four.
    EXPECT_EQ(archive.countEntries(&root, false, true), 3);
    EXPECT_EQ(archive.countEntries(&root, true, true), 4);

    FPath b = inside("/F/", "b");
    FNPath target = native("out", kPathFolder);
    fs::create_directories(dir / "out");
    // Only the file's own name is kept: "/F/b" arrives as "out/b", without its folder.
    EXPECT_TRUE(archive.extractFile(&b, &target, nullptr));
    EXPECT_EQ(readFile(dir / "out/b"), "b");
}

}} // namespace
} // namespace lumetra
