/*
 * Checks the device list against virtual hardware: how device names become unique driver names,
 * how a driver is selected, and when the list must be read again. Tests add devices and then call
 * driverCount, which refreshes a stale list, before they look at records or names. The list and
 * the virtual hardware are process-wide objects, so the fixture resets both around each test.
 */
#include "engine/builtin/CADeviceList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using audio::VirtualAudio;
using audio::VirtualDeviceSpec;

class CADeviceListTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio::resetBackends();
        VirtualAudio::instance().reset();
        // Expected counts and indexes include only what a test adds, so the hardware has to start
        // out empty.
        VirtualAudio::instance().removeAllDevices();
        CADeviceList::instance().reset();
    }
    void TearDown() override {
        VirtualAudio::instance().reset();
        CADeviceList::instance().reset();
    }
    static audio::DeviceID add(const std::string& name, const std::string& maker = "M",
                               uint32_t transport = audio::kTransportOther) {
        VirtualDeviceSpec spec = VirtualDeviceSpec::stereo(name);
        spec.maker = maker;
        spec.transportType = transport;
        return VirtualAudio::instance().addDevice(spec);
    }
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const CADeviceRecord& r : CADeviceList::instance().records()) out.emplace_back(r.name);
        return out;
    }
};

// A name over 31 characters keeps its trailing run of digits, dots and parentheses, and the head
// gets what is left after three dots. The "Interface" case has 45 characters: the tail "10.5(3)"
// takes 7 and the dots 3, which leaves 21 for the head. The digits in "1.2.3" count as head
// because the "v" ends the run.
TEST(CAShortNameTest, LongNamesKeepTheirHeadAndNumericTail) {
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {std::string(31, 'a'), std::string(31, 'a')},
        {std::string(32, 'a'), std::string(28, 'a') + "..."},
        // 40 characters ending in " (2)": the first 25, "...", "(2)".
        {std::string(36, 'b') + " (2)", std::string(25, 'b') + "...(2)"},
        {"Interface 1.2.3 " + std::string(20, 'c') + " v10.5(3)",
         "Interface 1.2.3 " + std::string(5, 'c') + "..." + "10.5(3)"},
        // A tail of 22 such characters is copied without dots.
        {std::string(10, 'd') + std::string(22, '1'), std::string(9, 'd') + std::string(22, '1')},
        {std::string(10, 'd') + std::string(30, '7'), std::string(9, 'd') + std::string(22, '7')},
    };
    for (const Case& c : cases) {
        char shortName[32];
        caShortName(c.name.c_str(), shortName);
        EXPECT_EQ(std::string(shortName), c.expected.substr(0, 31)) << c.name;
        EXPECT_LE(std::strlen(shortName), 31u);
    }
}

// The first "Card" gets its number although its duplicates come later, so numbering needs the
// whole list. Names that occur once stay bare.
TEST_F(CADeviceListTest, EqualNamesAreNumberedInListOrder) {
    add("Card");
    add("Other");
    add("Card");
    add("Card");
    add("Solo");
    ASSERT_EQ(CADeviceList::instance().driverCount(), 5);
    EXPECT_EQ(names(), (std::vector<std::string>{"Card (1)", "Other", "Card (2)", "Card (3)", "Solo"}));
}

TEST_F(CADeviceListTest, NumberedNamesAreCutTo127Characters) {
    // 123 characters and " (2)" fill the field exactly; one more cuts the closing parenthesis.
    add(std::string(123, 'x'));
    add(std::string(123, 'x'));
    add(std::string(124, 'y'));
    add(std::string(124, 'y'));
    ASSERT_EQ(CADeviceList::instance().driverCount(), 4);
    std::vector<std::string> n = names();
    // Index 1 and 3 are the second of each pair. 123 + 4 characters make 127, while 124 + 4 make
    // 128 and lose the last one; the digit survives, so the pair stays distinct.
    EXPECT_EQ(n[1], std::string(123, 'x') + " (2)");
    EXPECT_EQ(n[3], std::string(124, 'y') + " (2");
}

// The fixed name replaces the hardware's before duplicates are numbered, so two "Speakers" become
// a numbered pair. A device whose maker can't be read keeps its place in the list, and the indexes
// of those after it don't shift.
TEST_F(CADeviceListTest, BuiltInAndUnreadableDevicesGetTheirFixedNames) {
    add("Speakers", "Maker", audio::kTransportBuiltIn);
    audio::DeviceID broken = add("Broken");
    add("Speakers", "Maker", audio::kTransportBuiltIn);
    VirtualAudio::instance().failRead(broken, audio::kDeviceMaker);
    ASSERT_EQ(CADeviceList::instance().driverCount(), 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"Built-in Audio (1)", "Invalid Device", "Built-in Audio (2)"}));
}

TEST_F(CADeviceListTest, TheDefaultSelectionMatchesNoDevice) {
    add("Built-in Audio", "M", audio::kTransportBuiltIn);
    ASSERT_EQ(CADeviceList::instance().driverCount(), 1);
    EXPECT_STREQ(CADeviceList::instance().selectedName(), "Built-in audio controller");
    // Even a built-in device with a similar name is no match for the default, so nothing is found
    // until a driver is selected. A null record just asks whether there is a match.
    EXPECT_FALSE(CADeviceList::instance().findSelected(nullptr));
    EXPECT_EQ(CADeviceList::instance().selectDriver(0), 0);
    CADeviceRecord record;
    ASSERT_TRUE(CADeviceList::instance().findSelected(&record));
    EXPECT_STREQ(record.shortName, "Built-in Audio");
}

TEST_F(CADeviceListTest, DriverNamesAndSelectionCheckTheirIndex) {
    add("First");
    add("Second");
    CADeviceList& list = CADeviceList::instance();
    ASSERT_EQ(list.driverCount(), 2);
    char buffer[33];
    for (int32_t index : {-1, 2}) {
        // The filler shows that a bad index still empties the caller's buffer. The two indexes lie
        // just outside the valid range 0 to 1.
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(list.driverName(index, buffer, 32), -1);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(list.selectDriver(index), -1);
    }
    EXPECT_EQ(list.driverName(1, buffer, 32), 0);
    EXPECT_STREQ(buffer, "Second");
    // The size counts characters without the terminator, so a caller must provide one byte more,
    // as the 33-byte buffer does for 32. The buffer still holds "Second" here, so "Sec" matches
    // only if the call writes the terminator at index 3.
    EXPECT_EQ(list.driverName(1, buffer, 3), 0);
    EXPECT_STREQ(buffer, "Sec");
}

TEST_F(CADeviceListTest, NoDevicesFailsTheRefreshAndStaysStale) {
    // An empty hardware list is reported as a negative count, not as zero drivers.
    EXPECT_EQ(CADeviceList::instance().driverCount(), -2);
    EXPECT_TRUE(CADeviceList::instance().stale());
}

TEST_F(CADeviceListTest, ADeviceListChangeMakesTheListStaleAndAsksForAReset) {
    add("First");
    CADeviceList& list = CADeviceList::instance();
    ASSERT_EQ(list.driverCount(), 1);
    // Static, so that the lambda can reach it without a capture and still convert to a plain
    // function pointer. The separate assignment clears it again if the test is repeated in one
    // process.
    static int resets = 0;
    resets = 0;
    list.setResetRequest([](void*) { ++resets; }, nullptr);
    audio::notifyHardwareListeners(audio::kHardwareDefaultOutput);  // not the device list
    EXPECT_FALSE(list.stale());
    add("Second");
    VirtualAudio::instance().notifyDeviceListChanged();
    EXPECT_TRUE(list.stale());
    // Exactly one request: the default-output change before it asked for none.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(list.driverCount(), 2);
}

TEST_F(CADeviceListTest, AProgramStartingReadsTheDevicesPresentAndForgetsAnEarlierChoice) {
    add("First");
    CADeviceList& list = CADeviceList::instance();
    ASSERT_EQ(list.driverCount(), 1);
    ASSERT_EQ(list.selectDriver(0), 0);
    static int resets = 0;
    resets = 0;
    list.setResetRequest([](void*) { ++resets; }, nullptr);
    // Plugged in between two programs, with no word from the hardware.
    add("Second");
    // Adding a device sends no notification by itself, so the list still counts as current with
    // one device; startProgram is what makes the next count find two.
    EXPECT_FALSE(list.stale());
    list.startProgram();
    EXPECT_TRUE(list.stale());
    EXPECT_STREQ(list.selectedName(), "Built-in audio controller");
    EXPECT_FALSE(list.findSelected(nullptr));
    ASSERT_EQ(list.driverCount(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second"}));
    // The driver's request for a reset stays: the driver lives as long as the process.
    VirtualAudio::instance().notifyDeviceListChanged();
    EXPECT_EQ(resets, 1);
}

}} // namespace
} // namespace lumetra
