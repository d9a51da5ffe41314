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
namespace {

using fsmeta::AppleDoubleForkStore;
using resfork::Resource;
using resfork::ResourceFile;
using resfork::resourceType;

class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-resfork-XXXXXX").string();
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
    std::swap(expected[2], expected[3]);
    EXPECT_TRUE(same(back, expected));

    std::vector<uint8_t> empty;
    ASSERT_TRUE(ResourceFile::serialize({}, empty));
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
    const size_t nameList = longName.size() - (1 + 11 + 1 + 11);
    longName[nameList + 12] = 200; // "sample-rate", the last name
    std::vector<Resource> out;
    ASSERT_TRUE(ResourceFile::parse(longName.data(), longName.size(), out));
    EXPECT_EQ(out[1].name, "sample-rate");
    // Every prefix and single-byte change either reads or is refused, never read beyond.
    for (size_t n = 0; n < valid.size(); ++n) {
        std::vector<uint8_t> prefix(valid.begin(), valid.begin() + ptrdiff_t(n));
        std::vector<Resource> out;
        EXPECT_FALSE(ResourceFile::parse(prefix.data(), prefix.size(), out)) << n;
    }
    for (size_t i = 0; i < valid.size(); ++i)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(valid[i] + 1)}) {
            std::vector<uint8_t> bytes = valid;
            bytes[i] = value;
            std::vector<Resource> out;
            ResourceFile::parse(bytes.data(), bytes.size(), out);
        }
}

class ResourceFileTest : public ::testing::Test {
protected:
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
    EXPECT_FALSE(readOnly->add(sample()[2]));
    EXPECT_EQ(readOnly->error(), resfork::kNotWritable);
    EXPECT_FALSE(readOnly->writeMap());
    // create leaves an existing fork alone.
    ASSERT_TRUE(ResourceFile::create(file.c_str(), 0, 0));
    EXPECT_NE(ResourceFile::open(file.c_str(), false)->get(resourceType("STR "), 1000), nullptr);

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
    ASSERT_GE(sidecar.size(), 26u + 24u);
    EXPECT_EQ(std::vector<uint8_t>(sidecar.begin(), sidecar.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00}));
    std::vector<AppleDoubleForkStore::Entry> entries;
    ASSERT_TRUE(AppleDoubleForkStore::parse(sidecar.data(), sidecar.size(), entries));
    ASSERT_EQ(entries.size(), 2u);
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
    EXPECT_EQ(items, 2u);
}

TEST_F(ResourceFileTest, ABareForkAsSidecarIsRead)
{
    const std::string file = folder / "other.sd2";
    touch(file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ResourceFile::serialize(sample(), bytes));
    std::ofstream(AppleDoubleForkStore::sidecarPath(file), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto fork = ResourceFile::open(file.c_str(), false);
    ASSERT_NE(fork, nullptr);
    EXPECT_NE(fork->get(resourceType("ddRL"), 1000), nullptr);
}

TEST(AppleDouble, RefusesMalformedSidecars)
{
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
        if (std::string(row.what) == "65 entries")
            bytes[25] = 65;
        EXPECT_FALSE(AppleDoubleForkStore::parse(bytes.data(), bytes.size(), entries)) << row.what;
    }
    for (size_t n = 0; n < valid.size(); ++n)
        EXPECT_FALSE(AppleDoubleForkStore::parse(valid.data(), n, entries)) << n;
}

} // namespace
} // namespace lumetra
