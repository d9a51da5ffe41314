/*
 * Exercises the resource map as plain bytes, through a fork store in memory and through
 * AppleDouble sidecars on disk. The byte tests build a valid image with serialize, patch chosen
 * positions and expect parse to accept or refuse it. The memory tests install a local
 * MemoryForkStore as the global store, then change the stored fork under an open ResourceFile or
 * compare the store's count of bytes read; the fixture clears the global pointer afterwards. The
 * sidecar tests install no store and work beside a host file in a temporary folder.
 */
#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "platform/fsmeta/FsMeta.h"
#include "platform/resfork/ResourceFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using fsmeta::AppleDoubleForkStore;
using resfork::Resource;
using resfork::ResourceFile;
using resfork::resourceType;

class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-resfork-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own buffer; pattern
        // then holds the real name.
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

void touch(const std::string& path, const std::string& content = "data")
{
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Covers the cases the map stores differently: with and without a name, a negative id, attributes,
// empty data, and one type interrupted by another.
std::vector<Resource> sample()
{
    return {
        {resourceType("STR "), 1000, "sample-size", 0, {1, '3'}},
        {resourceType("STR "), 1001, "sample-rate", 0, {3, '4', '8', 'k'}},
        {resourceType("ddRL"), 1000, "", 0, std::vector<uint8_t>(200, 7)},
        {resourceType("STR "), -5, "", 0x20, {}},
    };
}

bool same(const std::vector<Resource>& a, const std::vector<Resource>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].id != b[i].id || a[i].name != b[i].name ||
            a[i].attributes != b[i].attributes || a[i].data != b[i].data)
            return false;
    return true;
}

TEST(ResourceMap, RoundTripsTypesNamesAndData)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ResourceFile::serialize(sample(), bytes));
    std::vector<Resource> back;
    ASSERT_TRUE(ResourceFile::parse(bytes.data(), bytes.size(), back));
    // Grouped by type in order of first appearance.
    std::vector<Resource> expected = sample();
    // The STR resource of id -5 is written with the others of its type, ahead of the ddRL one that
    // precedes it in the input.
    std::swap(expected[2], expected[3]);
    EXPECT_TRUE(same(back, expected));

    std::vector<uint8_t> empty;
    ASSERT_TRUE(ResourceFile::serialize({}, empty));
    // back still holds four resources here, so an empty result shows that parse clears its output.
    ASSERT_TRUE(ResourceFile::parse(empty.data(), empty.size(), back));
    EXPECT_TRUE(back.empty());
}

TEST(ResourceMap, RefusesEveryCorruption)
{
    std::vector<uint8_t> valid;
    ASSERT_TRUE(ResourceFile::serialize(sample(), valid));
    struct Row {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const size_t map = 256 + 2 + 2 + 4 + 200 + 4 + 4 + 4 + 0; // data: 4 resources with lengths
    (void)map;
    // Each row sets the highest byte of a 4-byte header field, which makes its value at least
    // 0x7F000000, far past the end of this small fork.
    const Row rows[] = {
        {"data offset beyond the fork", 0, 0x7F},
        {"map offset beyond the fork", 4, 0x7F},
        {"data length beyond the fork", 8, 0x7F},
        {"map length beyond the fork", 12, 0x7F},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes = valid;
        bytes[row.at] = row.value;
        std::vector<Resource> out;
        EXPECT_FALSE(ResourceFile::parse(bytes.data(), bytes.size(), out)) << row.what;
    }
    // A name running past the map is cut, its resource kept.
    std::vector<uint8_t> longName = valid;
    // The names are the last bytes of the fork, each a length byte and 11 characters, 24 in all.
    // The second length byte is therefore at nameList + 12.
    const size_t nameList = longName.size() - (1 + 11 + 1 + 11);
    longName[nameList + 12] = 200; // "sample-rate", the last name
    std::vector<Resource> out;
    ASSERT_TRUE(ResourceFile::parse(longName.data(), longName.size(), out));
    // The stored length of 200 is cut to the 11 bytes left in the map, which are exactly the whole
    // name.
    EXPECT_EQ(out[1].name, "sample-rate");
    // Every prefix and single-byte change either reads or is refused, never read beyond.
    for (size_t n = 0; n < valid.size(); ++n) {
        std::vector<uint8_t> prefix(valid.begin(), valid.begin() + ptrdiff_t(n));
        std::vector<Resource> out;
        // The map ends the fork, so even one missing byte is refused: the header's map length no
        // longer fits.
        EXPECT_FALSE(ResourceFile::parse(prefix.data(), prefix.size(), out)) << n;
    }
    for (size_t i = 0; i < valid.size(); ++i)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(valid[i] + 1)}) {
            std::vector<uint8_t> bytes = valid;
            bytes[i] = value;
            std::vector<Resource> out;
            // The result is ignored because some changes, such as one in a data byte, still read.
            // What counts is that the call returns without a bad access, which a memory checker
            // would report.
            ResourceFile::parse(bytes.data(), bytes.size(), out);
        }
}

// A fork of one resource per offset, of the given size (the first of firstSize bytes when
// given), all of one type, whose references then point at the data offsets given.
std::vector<uint8_t> forkWithOffsets(size_t size, const std::vector<uint32_t>& offsets, size_t firstSize = 0)
{
    // The fork is serialized with valid offsets and patched afterwards, so the length words stay
    // where serialize put them and only the references disagree with them. Resource i is filled
    // with the byte i.
    std::vector<Resource> resources;
    for (size_t i = 0; i < offsets.size(); ++i)
        resources.push_back({resourceType("ddRL"), int16_t(1000 + i), "", 0,
                             std::vector<uint8_t>(i == 0 && firstSize ? firstSize : size, uint8_t(i))});
    std::vector<uint8_t> bytes;
    if (!ResourceFile::serialize(resources, bytes)) {
        ADD_FAILURE() << "the fork does not serialize";
        return bytes;
    }
    const size_t mapAt = size_t(bytes[4]) << 24 | size_t(bytes[5]) << 16 | size_t(bytes[6]) << 8 | bytes[7];
    const size_t referencesAt = mapAt + 28 + 2 + 8; // type list: count, one type entry
    // A reference takes 12 bytes and its data offset is bytes 5 to 7, highest first: for i = 1
    // they are at referencesAt + 17 to 19.
    for (size_t i = 0; i < offsets.size(); ++i)
        for (size_t b = 0; b < 3; ++b)
            bytes[referencesAt + i * 12 + 5 + b] = uint8_t(offsets[i] >> (8 * (2 - b)));
    return bytes;
}

TEST(ResourceMap, ReferencesSharingOrOverlappingDataAreRefused)
{
    // Each block is a 4-byte length and 8 data bytes (36 in all): the next may start at 12,
    // not before, and a length read inside another block's bytes is what those bytes say.
    struct Row {
        const char* what;
        std::vector<uint32_t> offsets;
        bool reads;
    };
    // Shared offsets, and 10 beside 12, are refused in readMap because the next block starts less
    // than 4 bytes on. The other refusals come from load: with 0, 11, 24 the first block has 11 -
    // 4 = 7 bytes of room for a length of 8, and at 25 the length word reads 00 00 08 02, or 2050,
    // against a room of 36 - 25 - 4 = 7.
    const Row rows[] = {
        {"blocks end to end", {0, 12, 24}, true},
        {"the last block one byte past the data", {0, 12, 25}, false},
        {"out of order, not overlapping", {24, 0, 12}, true},
        {"one byte into the block before", {0, 11, 24}, false},
        {"two references to one block", {0, 12, 12}, false},
        {"every reference to one block", {0, 0, 0}, false},
        {"out of order, overlapping", {24, 12, 10}, false},
    };
    for (const Row& row : rows) {
        const std::vector<uint8_t> bytes = forkWithOffsets(8, row.offsets);
        std::vector<Resource> out;
        EXPECT_EQ(ResourceFile::parse(bytes.data(), bytes.size(), out), row.reads) << row.what;
        if (!row.reads) {
            EXPECT_TRUE(out.empty()) << row.what;
        }
    }
    // A map of many references to one large block names far more bytes than the fork holds;
    // it is refused without copying any of them.
    const std::vector<uint8_t> aliased = forkWithOffsets(0, std::vector<uint32_t>(4096, 0), 1 << 20);
    std::vector<Resource> out;
    EXPECT_FALSE(ResourceFile::parse(aliased.data(), aliased.size(), out));
    if (const char* seeds = std::getenv("LUMETRA_WRITE_RESOURCE_SEEDS")) {
        std::ofstream seed(std::string(seeds) + "/aliased-references", std::ios::binary);
        const std::vector<uint8_t> small = forkWithOffsets(0, std::vector<uint32_t>(256, 0), 4096);
        seed.put(0);
        seed.write(reinterpret_cast<const char*>(small.data()), std::streamsize(small.size()));
    }
}

class ResourceFileTest : public ::testing::Test {
protected:
    // A test's memory store is a local that is gone by now, so the global pointer is cleared
    // before the next test can use it.
    void TearDown() override { fsmeta::setForkStore(nullptr); }
    Folder folder;
};

TEST_F(ResourceFileTest, ForksInTheMemoryStore)
{
    fsmeta::MemoryForkStore store;
    fsmeta::setForkStore(&store);
    const std::string file = folder / "a.sd2";
    int32_t error = 0;
    EXPECT_EQ(ResourceFile::open(file.c_str(), false, &error), nullptr);
    EXPECT_EQ(error, resfork::kNoFork);
    EXPECT_FALSE(ResourceFile::create(file.c_str(), 0, 0)); // no file
    touch(file);
    ASSERT_TRUE(ResourceFile::create(file.c_str(), resourceType("Sd2f"), 0));
    auto writable = ResourceFile::open(file.c_str(), true);
    ASSERT_NE(writable, nullptr);
    for (const Resource& r : sample())
        ASSERT_TRUE(writable->add(r));
    EXPECT_FALSE(writable->add(sample()[0])); // one of a type and id
    EXPECT_TRUE(writable->remove(resourceType("ddRL"), 1000));
    EXPECT_FALSE(writable->remove(resourceType("ddRL"), 1000));
    ASSERT_TRUE(writable->writeMap());
    auto readOnly = ResourceFile::open(file.c_str(), false);
    ASSERT_NE(readOnly, nullptr);
    ASSERT_NE(readOnly->get(resourceType("STR "), 1001), nullptr);
    EXPECT_EQ(readOnly->get(resourceType("STR "), 1001)->name, "sample-rate");
    EXPECT_EQ(readOnly->get(resourceType("ddRL"), 1000), nullptr);
    // sample()[2] is the resource removed above, so this refusal comes from read-only access and
    // not from a duplicate.
    EXPECT_FALSE(readOnly->add(sample()[2]));
    EXPECT_EQ(readOnly->error(), resfork::kNotWritable);
    EXPECT_FALSE(readOnly->writeMap());
    // create leaves an existing fork alone.
    ASSERT_TRUE(ResourceFile::create(file.c_str(), 0, 0));
    EXPECT_NE(ResourceFile::open(file.c_str(), false)->get(resourceType("STR "), 1000), nullptr);

    // Not empty, but shorter than the 16-byte header: this gives kBadMap, where an empty fork
    // would give kNoFork.
    store.fork(file) = {1, 2, 3};
    EXPECT_EQ(ResourceFile::open(file.c_str(), false, &error), nullptr);
    EXPECT_EQ(error, resfork::kBadMap);
}

TEST_F(ResourceFileTest, HostForksLiveInDoubleFormatSidecars)
{
    const std::string file = folder / "take.sd2";
    touch(file);
    EXPECT_EQ(AppleDoubleForkStore::sidecarPath(file), folder / "._take.sd2");
    EXPECT_EQ(fsmeta::forkStore().open(file.c_str(), false), nullptr); // no sidecar, no fork
    EXPECT_EQ(fsmeta::forkStore().length(file.c_str()), 0);
    ASSERT_TRUE(ResourceFile::create(file.c_str(), resourceType("Sd2f"), resourceType("Lmtr")));
    auto fork = ResourceFile::open(file.c_str(), true);
    ASSERT_NE(fork, nullptr);
    ASSERT_TRUE(fork->add(sample()[0]));
    ASSERT_TRUE(fork->writeMap());

    const std::vector<uint8_t> sidecar = bytesOf(folder / "._take.sd2");
    // A 26-byte header and two 12-byte entry records are the least a sidecar with two entries can
    // have. The check is fatal because the lines below take iterators into these bytes.
    ASSERT_GE(sidecar.size(), 26u + 24u);
    EXPECT_EQ(std::vector<uint8_t>(sidecar.begin(), sidecar.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00}));
    std::vector<AppleDoubleForkStore::Entry> entries;
    ASSERT_TRUE(AppleDoubleForkStore::parse(sidecar.data(), sidecar.size(), entries));
    ASSERT_EQ(entries.size(), 2u);
    // Entry 9 is the Finder information and entry 2 the resource fork. writeMap handed over only
    // the fork's bytes, so finding entry 9 here shows that the write kept what create had
    // recorded.
    EXPECT_EQ(entries[0].id, 9u);
    EXPECT_EQ(entries[0].bytes.size(), 32u);
    EXPECT_EQ(entries[1].id, 2u);
    uint32_t type = 0, creator = 0;
    ASSERT_TRUE(AppleDoubleForkStore::finderInfo(file.c_str(), type, creator));
    EXPECT_EQ(type, resourceType("Sd2f"));
    EXPECT_EQ(creator, resourceType("Lmtr"));
    auto back = ResourceFile::open(file.c_str(), false);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->get(resourceType("STR "), 1000), nullptr);
    EXPECT_EQ(fsmeta::forkStore().length(file.c_str()), int64_t(entries[1].bytes.size()));
    // The leftovers of the replacing write are gone.
    size_t items = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        items += entry.is_regular_file() ? 1 : 0;
    // The file and its sidecar; a temporary file left by the write would make three.
    EXPECT_EQ(items, 2u);
}

TEST_F(ResourceFileTest, ABareForkAsSidecarIsRead)
{
    const std::string file = folder / "other.sd2";
    touch(file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ResourceFile::serialize(sample(), bytes));
    // The fork's bytes are written with no AppleDouble header around them, and the store must
    // still offer them as the fork. The temporary stream closes at the end of the statement,
    // before open runs.
    std::ofstream(AppleDoubleForkStore::sidecarPath(file), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto fork = ResourceFile::open(file.c_str(), false);
    ASSERT_NE(fork, nullptr);
    EXPECT_NE(fork->get(resourceType("ddRL"), 1000), nullptr);
}

uint32_t be32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// One large resource first, then many small ones, as a region list beside its strings.
std::vector<Resource> oneLargeManySmall(size_t large, size_t small, size_t count)
{
    // Small resource i is filled with the byte i, so a test can tell which one it got: id 1007
    // holds sevens.
    std::vector<Resource> resources{{resourceType("ddRL"), 128, "regions", 0, std::vector<uint8_t>(large, 0xA5)}};
    for (size_t i = 0; i < count; ++i)
        resources.push_back({resourceType("STR "), int16_t(1000 + i), "", 0, std::vector<uint8_t>(small, uint8_t(i))});
    return resources;
}

TEST_F(ResourceFileTest, OpeningReadsTheMapAndEachGetOnlyItsResource)
{
    fsmeta::MemoryForkStore store;
    fsmeta::setForkStore(&store);
    const std::string file = folder / "large.sd2";
    touch(file);
    constexpr size_t kLarge = size_t(4) << 20, kSmall = 16, kCount = 300;
    ASSERT_TRUE(ResourceFile::serialize(oneLargeManySmall(kLarge, kSmall, kCount), store.fork(file)));
    // 28 + 18 + 301 * 12 + 8 = 3666 bytes: the map header, a type list of two types, the
    // references and the one name. Opening should read this and the header out of a fork of over 4
    // MiB.
    const int64_t mapLength = be32At(store.fork(file), 12);

    auto fork = ResourceFile::open(file.c_str(), false);
    ASSERT_NE(fork, nullptr);
    EXPECT_EQ(fork->count(), kCount + 1);
    EXPECT_EQ(store.bytesRead(), 16 + mapLength); // the header and the map
    const Resource* text = fork->get(resourceType("STR "), 1007);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->data, std::vector<uint8_t>(kSmall, 7));
    EXPECT_EQ(store.bytesRead(), 16 + mapLength + 4 + int64_t(kSmall));
    fork->get(resourceType("STR "), 1007); // read once
    // The map alone tells that this id is missing, so the byte count must not move.
    EXPECT_EQ(fork->get(resourceType("STR "), 5000), nullptr);
    EXPECT_EQ(store.bytesRead(), 16 + mapLength + 4 + int64_t(kSmall));
    const Resource* regions = fork->get(resourceType("ddRL"), 128);
    ASSERT_NE(regions, nullptr);
    EXPECT_EQ(regions->name, "regions");
    EXPECT_EQ(regions->data.size(), kLarge);
    EXPECT_EQ(store.bytesRead(), 16 + mapLength + 2 * 4 + int64_t(kSmall + kLarge));
}

TEST_F(ResourceFileTest, AResourceIsReadOnlyWithinTheForkAsItIsWhenAsked)
{
    fsmeta::MemoryForkStore store;
    fsmeta::setForkStore(&store);
    const std::string file = folder / "changing.sd2";
    touch(file);
    // Three blocks of a 4-byte length and 8 data bytes from 256 on; the last ends at 292,
    // where the map starts. The first's data may take 8 bytes, up to the second block.
    std::vector<uint8_t> valid;
    ASSERT_TRUE(ResourceFile::serialize(
        {{resourceType("ddRL"), 1, "", 0, std::vector<uint8_t>(8, 1)},
         {resourceType("ddRL"), 2, "", 0, std::vector<uint8_t>(8, 2)},
         {resourceType("ddRL"), 3, "", 0, std::vector<uint8_t>(8, 3)}},
        valid));
    ASSERT_EQ(be32At(valid, 4), 292u);

    // The fork cut after the map was read: the last block must still be whole.
    struct Cut {
        // size is the fork's size or, in the second table, the value of a length word; reads tells
        // whether the call should succeed.
        size_t size;
        bool reads;
    };
    // The third block is at 280 and ends at 280 + 4 + 8 = 292, so 291 lacks its last byte. Sizes
    // 292 and 293 have lost map bytes, which no longer matters once the map has been read.
    for (const Cut& cut : {Cut{291, false}, Cut{292, true}, Cut{293, true}}) {
        store.fork(file) = valid;
        int32_t error = 0;
        auto fork = ResourceFile::open(file.c_str(), false, &error);
        ASSERT_NE(fork, nullptr) << cut.size;
        // The fork changes after open, so the entry's offset and room come from the old map, while
        // the size that load checks is the new one.
        store.fork(file).resize(cut.size);
        EXPECT_EQ(fork->get(resourceType("ddRL"), 3) != nullptr, cut.reads) << cut.size;
        EXPECT_EQ(fork->error(), cut.reads ? resfork::kNoError : resfork::kBadMap) << cut.size;
        ASSERT_NE(fork->get(resourceType("ddRL"), 1), nullptr) << "the blocks before stay readable";
    }
    // A length word past the bytes up to the next block refuses its resource only.
    for (const Cut& length : {Cut{7, true}, Cut{8, true}, Cut{9, false}}) {
        store.fork(file) = valid;
        // The lowest byte of the first block's length word. 7 leaves one byte unused and reads; 9
        // exceeds the room of 268 - 256 - 4 = 8.
        store.fork(file)[256 + 3] = uint8_t(length.size);
        auto fork = ResourceFile::open(file.c_str(), false);
        ASSERT_NE(fork, nullptr) << length.size;
        const Resource* first = fork->get(resourceType("ddRL"), 1);
        EXPECT_EQ(first != nullptr, length.reads) << length.size;
        if (first) {
            EXPECT_EQ(first->data.size(), length.size);
        }
        EXPECT_NE(fork->get(resourceType("ddRL"), 2), nullptr) << length.size;
        std::vector<Resource> whole;
        // parse loads every block, so one bad length refuses the whole fork, where get refuses a
        // single resource.
        EXPECT_EQ(ResourceFile::parse(store.fork(file).data(), store.fork(file).size(), whole), length.reads);
    }
    // A fork holds at most 16 MiB, which its 24-bit offsets address.
    for (const Cut& size : {Cut{(size_t(16) << 20) - 1, true}, Cut{size_t(16) << 20, true}, Cut{(size_t(16) << 20) + 1, false}}) {
        store.fork(file) = valid;
        // The padding goes after the map and the header still points to the same places, so the
        // total size is the one thing that can refuse the fork.
        store.fork(file).resize(size.size, 0);
        int32_t error = 0;
        const int64_t before = store.bytesRead();
        EXPECT_EQ(ResourceFile::open(file.c_str(), false, &error) != nullptr, size.reads) << size.size;
        EXPECT_EQ(error, size.reads ? resfork::kNoError : resfork::kBadMap) << size.size;
        // The map here is 28 + 10 + 3 * 12 = 74 bytes, so an accepted fork costs 90 bytes; one
        // refused for its size costs none.
        EXPECT_LE(store.bytesRead() - before, 16 + int64_t(valid.size() - 292)) << "nothing past the map is read";
    }
}

TEST_F(ResourceFileTest, WritingTheMapKeepsTheResourcesNeverAskedFor)
{
    fsmeta::MemoryForkStore store;
    fsmeta::setForkStore(&store);
    const std::string file = folder / "kept.sd2";
    touch(file);
    ASSERT_TRUE(ResourceFile::serialize(oneLargeManySmall(4096, 16, 20), store.fork(file)));
    const std::vector<uint8_t> original = store.fork(file);
    {
        auto fork = ResourceFile::open(file.c_str(), true);
        ASSERT_NE(fork, nullptr);
        // Removing and adding the same id puts the replacement at the end of the list. The other
        // resources are still unread at that point, and writeMap has to fetch them.
        ASSERT_TRUE(fork->remove(resourceType("STR "), 1003));
        ASSERT_TRUE(fork->add({resourceType("STR "), 1003, "new", 0, {2, 'o', 'k'}}));
        ASSERT_TRUE(fork->writeMap());
    }
    std::vector<Resource> back;
    ASSERT_TRUE(ResourceFile::parse(store.fork(file).data(), store.fork(file).size(), back));
    std::vector<Resource> expected = oneLargeManySmall(4096, 16, 20);
    // Index 0 is the large resource and id 1000 is at 1, so id 1003 is at 4.
    expected.erase(expected.begin() + 4);
    expected.push_back({resourceType("STR "), 1003, "new", 0, {2, 'o', 'k'}});
    EXPECT_TRUE(same(back, expected));

    // A fork that no longer holds an unread resource is left as it is.
    store.fork(file) = original;
    auto fork = ResourceFile::open(file.c_str(), true);
    ASSERT_NE(fork, nullptr);
    ASSERT_TRUE(fork->add({resourceType("STR "), 2000, "", 0, {0}}));
    // The map starts at 256 + 4100 + 20 * 20 = 4756, so 4755 bytes cut the last small block by
    // one. The cut must follow open, which would refuse a fork whose map is gone.
    store.fork(file).resize(be32At(original, 4) - 1); // into the last block before the map
    const std::vector<uint8_t> cut = store.fork(file);
    EXPECT_FALSE(fork->writeMap());
    EXPECT_EQ(fork->error(), resfork::kBadMap);
    EXPECT_EQ(store.fork(file), cut);
}

TEST_F(ResourceFileTest, ASidecarsForkIsReadWhereItLiesAndAsItIsNow)
{
    const std::string file = folder / "take.sd2";
    touch(file);
    ASSERT_TRUE(ResourceFile::create(file.c_str(), resourceType("Sd2f"), resourceType("Lmtr")));
    {
        auto fork = ResourceFile::open(file.c_str(), true);
        ASSERT_NE(fork, nullptr);
        for (const Resource& r : oneLargeManySmall(65536, 16, 3))
            ASSERT_TRUE(fork->add(r));
        ASSERT_TRUE(fork->writeMap());
    }
    auto fork = ResourceFile::open(file.c_str(), false);
    ASSERT_NE(fork, nullptr);
    // Reading a small resource leaves the large one unread, so the later get for it has to go back
    // to the sidecar.
    const Resource* text = fork->get(resourceType("STR "), 1002);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->data, std::vector<uint8_t>(16, 2));
    // The sidecar holds the Finder information first, then the fork, whose data area
    // begins with the large block and ends with the small ones before the map: cut into
    // the large block, it is refused.
    const std::string sidecar = AppleDoubleForkStore::sidecarPath(file);
    // Behind the large block lie 3 * 20 = 60 bytes of small blocks and a map of 28 + 18 + 4 * 12 +
    // 8 = 102 bytes, so a cut of 1000 takes 838 bytes from the large block itself.
    std::filesystem::resize_file(sidecar, std::filesystem::file_size(sidecar) - 1000);
    EXPECT_EQ(fork->get(resourceType("ddRL"), 128), nullptr);
    EXPECT_EQ(fork->error(), resfork::kBadMap);
}

TEST(AppleDouble, RefusesMalformedSidecars)
{
    // 85 bytes: a 26-byte header, records at 26 and 38, and the entries' bytes at 50 and 82. A
    // record is the id, offset and length, 4 bytes each, which gives the positions in the table.
    const std::vector<uint8_t> valid = AppleDoubleForkStore::serialize({{9, std::vector<uint8_t>(32, 1)}, {2, {1, 2, 3}}});
    std::vector<AppleDoubleForkStore::Entry> entries;
    ASSERT_TRUE(AppleDoubleForkStore::parse(valid.data(), valid.size(), entries));
    struct Row {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Row rows[] = {
        {"version 1", 5, 0x01},
        {"entry count beyond the bytes", 25, 40},
        {"65 entries", 24, 0x00},
        {"entry offset beyond the bytes", 26 + 4, 0x7F},
        {"entry length beyond the bytes", 26 + 12 + 8, 0x7F},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes = valid;
        bytes[row.at] = row.value;
        // The count fills bytes 24 and 25, so this row needs a second byte set.
        if (std::string(row.what) == "65 entries")
            bytes[25] = 65;
        EXPECT_FALSE(AppleDoubleForkStore::parse(bytes.data(), bytes.size(), entries)) << row.what;
    }
    // The last entry ends where the sidecar does, so any shorter length cuts into an entry, a
    // record or the header.
    for (size_t n = 0; n < valid.size(); ++n)
        EXPECT_FALSE(AppleDoubleForkStore::parse(valid.data(), n, entries)) << n;
}

TEST(AppleDouble, EntriesSharingBytesAreRefused)
{
    // Two entries of 32 and 3 bytes after the 26-byte header and two 12-byte entry records:
    // the first at 50, the second at 82. Entry offsets are at 30 and 42 (big-endian).
    const std::vector<uint8_t> valid = AppleDoubleForkStore::serialize({{9, std::vector<uint8_t>(32, 1)}, {2, {1, 2, 3}}});
    struct Row {
        const char* what;
        uint8_t secondOffset;
        uint8_t secondLength;
        bool reads;
    };
    // The first entry covers 50 to 81, so a second one at 81 shares one byte with it. An empty
    // entry covers no bytes and shares none, even at 60.
    const Row rows[] = {
        {"end to end", 82, 3, true},
        {"one byte into the first", 81, 3, false},
        {"both at one offset", 50, 3, false},
        {"an empty entry inside the first", 60, 0, true},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes = valid;
        // The lowest bytes of the second record's offset and length, at 45 and 49; the table's
        // values fit in one byte, and the higher bytes are already zero.
        bytes[26 + 12 + 7] = row.secondOffset;
        bytes[26 + 12 + 11] = row.secondLength;
        std::vector<AppleDoubleForkStore::Entry> entries;
        EXPECT_EQ(AppleDoubleForkStore::parse(bytes.data(), bytes.size(), entries), row.reads) << row.what;
    }
}

}} // namespace
} // namespace lumetra
