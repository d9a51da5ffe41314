// The glue loads only the file it is given by absolute path and only with every entry the
// host relies on; the records' fields sit where the library reads them.
#include "platform/interapp/InterAppLibrary.h"
#include "platform/interapp/InterAppRecords.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace lumetra {
namespace {

namespace fs = std::filesystem;
using namespace interapp;

// Gives a fresh copy of the test library exactly the mode asked for. An earlier run's copy is
// removed first, since copy_file reports an existing target as an error. The mode is set after the
// copy because copying may carry over the source's mode, and permissions replaces it whole,
// untouched by the umask.
fs::path scratchCopy(const char* name, fs::perms perms)
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    const fs::path folder = fs::path(base ? base : "/tmp") / "interapp-glue";
    fs::create_directories(folder);
    const fs::path to = folder / name;
    fs::remove(to);
    fs::copy_file(INTERAPP_TEST_LIBRARY, to);
    fs::permissions(to, perms);
    return to;
}

TEST(InterAppLibrary, LoadsOnlyAFileByAbsolutePathWithEveryEntry)
{
    struct Case {
        std::string path;
        bool loads;
    };
    // Mode 0720 on the same bytes as the first case, so only the group's write permission can make
    // this load fail.
    const fs::path writable = scratchCopy("group-writable.so", fs::perms::owner_all | fs::perms::group_write);
    const std::vector<Case> cases = {
        {INTERAPP_TEST_LIBRARY, true},
        {INTERAPP_PARTIAL_LIBRARY, false},                   // entries missing
        {"interapp-testdevice.so", false},                   // a bare name is never searched
        {fs::path(INTERAPP_TEST_LIBRARY).filename().string(), false},
        {"/nonexistent/library.so", false},
        {"", false},
        {writable.string(), false},                          // others may change it
        {fs::path(INTERAPP_TEST_LIBRARY).parent_path().string(), false}, // a folder
    };
    // A new object for each case, so no result leans on what an earlier load left behind.
    for (const Case& c : cases) {
        InterAppLibrary library;
        EXPECT_EQ(library.load(c.path), c.loads) << c.path;
        EXPECT_EQ(library.isLoaded(), c.loads) << c.path;
        // The partial library does export the open entry, so a null here shows that a failed load
        // hands out none of the entries it found.
        EXPECT_EQ(library.entries().open != nullptr, c.loads) << c.path;
    }
}

TEST(InterAppLibrary, TheVariableNamesTheLibraryBeforeTheSetting)
{
    ::unsetenv(InterAppLibrary::kEnvironmentVariable);
    EXPECT_EQ(InterAppLibrary::configuredPath(""), "");
    EXPECT_EQ(InterAppLibrary::configuredPath("/opt/x.so"), "/opt/x.so");
    ::setenv(InterAppLibrary::kEnvironmentVariable, "/tmp/y.so", 1);
    EXPECT_EQ(InterAppLibrary::configuredPath("/opt/x.so"), "/tmp/y.so");
    ::setenv(InterAppLibrary::kEnvironmentVariable, "", 1);
    // A variable that is set but empty counts as unset, and the setting applies again.
    EXPECT_EQ(InterAppLibrary::configuredPath("/opt/x.so"), "/opt/x.so");
    ::unsetenv(InterAppLibrary::kEnvironmentVariable);
}

TEST(InterAppRecords, FieldsSitAtTheirOffsets)
{
    // Widths with 64-bit pointers: the descriptor 24, the drive records 2144 and 60.
    EXPECT_EQ(event_buffer::kSize, 24u);
    // 4 for the size, 24 for the descriptor and 32 for the wanted bits put the buffers at 60; 256
    // pointers of 8 bytes end at 2108, and nine 32-bit fields make 2144.
    EXPECT_EQ(drive_input::kSize, 2144u);
    EXPECT_EQ(drive_output::kSize, 60u);
    EXPECT_EQ(drive_input::kWanted, 28u);
    EXPECT_EQ(drive_input::kBuffers, 60u);
    EXPECT_EQ(drive_input::kSongPosition, 2108u);
    EXPECT_EQ(drive_input::kLoopOn, 2140u);
    EXPECT_EQ(drive_output::kDelivered, 28u);

    std::vector<uint8_t> r(drive_input::kSize, 0);
    uint8_t events[24];
    putEventBuffer(r.data(), drive_input::kEvents, 3, 10000, events);
    // Little-endian words: descriptor size 24, event record size 24, count 3, capacity 10000
    // (0x2710). Only these 16 bytes are compared; the pointer after them differs from run to run
    // and is checked by itself.
    const uint8_t expected[20] = {24, 0, 0, 0, 24, 0, 0, 0, 3, 0, 0, 0, 0x10, 0x27, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 4, r.begin() + 20), std::vector<uint8_t>(expected, expected + 16));
    EXPECT_EQ(getPointer<uint8_t>(r.data(), drive_input::kEvents + event_buffer::kRecords), events);

    // Bit n is bit n mod 32 of word n div 32, at every word's edges.
    for (int32_t n : {0, 31, 32, 63, 255}) {
        std::vector<uint8_t> bits(32, 0);
        setBit(bits.data(), 0, n, true);
        // For n = 63 this is byte 4 + 3 = 7 with value 0x80, the top bit of the second word in
        // little-endian order.
        EXPECT_EQ(bits[size_t(n / 32) * 4 + size_t(n % 32) / 8], uint8_t(1u << (n % 8))) << n;
        EXPECT_TRUE(getBit(bits.data(), 0, n));
        // The other 31 bytes stay zero, so setting a bit disturbs no neighbour.
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), 31) << n;
        setBit(bits.data(), 0, n, false);
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), 32) << n;
    }

    // A text fills at most its width less one; the rest is zero.
    std::vector<uint8_t> info(device_info::kSize, 0xFF);
    putText(info.data(), device_info::kName, device_info::kNameWidth, std::string(40, 'a').c_str());
    EXPECT_EQ(getText(info.data(), device_info::kName, device_info::kNameWidth), std::string(31, 'a'));
    EXPECT_EQ(info[device_info::kName + 31], 0);
    // The first byte after the name still holds the 0xFF fill, so putText's zero-filling stopped
    // at the field's width.
    EXPECT_EQ(info[device_info::kChannelCount], 0xFF);
}

TEST(InterAppLibrary, TheTestLibraryAnswersTheOpenRecordAndItsDevices)
{
    InterAppLibrary library;
    ASSERT_TRUE(library.load(INTERAPP_TEST_LIBRARY));
    const InterAppEntries& e = library.entries();
    uint8_t open[16] = {};
    // One less than the record's size: the library returns before it stores anything and stays
    // closed.
    putI32(open, 0, 15);
    EXPECT_EQ(e.open(open), 0) << "a record whose size is not its own";
    putI32(open, 0, 16);
    putI32(open, open_record::kVersion, 12);
    putI32(open, open_record::kSampleRate, 44100);
    putI32(open, open_record::kMaxBlock, 1024);
    // Must come before the device calls: until the library is open it counts 0 devices and refuses
    // their information.
    ASSERT_EQ(e.open(open), 1);
    int32_t count = 0;
    e.getDeviceCount(&count);
    ASSERT_EQ(count, 2);
    std::vector<uint8_t> info(device_info::kSize, 0);
    // Set once for all three calls, because the library clears the record only from byte 4 on.
    // That clearing also removes the first device's pair bits before the second device answers.
    putI32(info.data(), 0, int32_t(device_info::kSize));
    ASSERT_EQ(e.getDeviceInfo(0, info.data()), 1);
    EXPECT_EQ(getText(info.data(), device_info::kName, device_info::kNameWidth), "Test Synth");
    EXPECT_EQ(getI32(info.data(), device_info::kChannelCount), 4);
    EXPECT_TRUE(getBit(info.data(), device_info::kStereoPairs, 0));
    EXPECT_TRUE(getBit(info.data(), device_info::kStereoPairs, 1));
    ASSERT_EQ(e.getDeviceInfo(1, info.data()), 1);
    EXPECT_EQ(getI32(info.data(), device_info::kChannelCount), 40);
    EXPECT_FALSE(getBit(info.data(), device_info::kStereoPairs, 0));
    EXPECT_EQ(getText(info.data(), device_info::kChannelNames + 39 * 32, 32), "Channel 40");
    EXPECT_EQ(e.getDeviceInfo(2, info.data()), 0);
    EXPECT_EQ(e.close(), 1);
}

} // namespace
} // namespace lumetra
