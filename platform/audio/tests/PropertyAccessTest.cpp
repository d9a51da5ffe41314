/*
 * Pins down which status the property access calls give for wrong sizes, unknown ids, forbidden
 * writes and platform errors. Each test starts from one freshly added stereo device, whose id the
 * fixture keeps. Faults are planted on the shared virtual backend with failRead and failWrite, and
 * its write counter tells whether a refused write got through.
 */
#include "platform/audio/PropertyAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/audio/VirtualAudio.h"

namespace lumetra::audio {
namespace { namespace LUMETRA_UNIT {

class PropertyAccessTest : public ::testing::Test {
protected:
    // A reset leaves a device of its own in place, so the list is emptied before "Device" is
    // added. HardwareReadsAreCheckedToo counts on exactly one id being listed.
    void SetUp() override {
        resetBackends();
        virtualAudio().reset();
        virtualAudio().removeAllDevices();
        VirtualDeviceSpec spec = VirtualDeviceSpec::stereo("Device");
        device = virtualAudio().addDevice(spec);
    }
    void TearDown() override { virtualAudio().reset(); }
    static VirtualAudio& virtualAudio() { return VirtualAudio::instance(); }
    DeviceID device = 0;
};

TEST_F(PropertyAccessTest, ReadsCheckTheSizeAgainstTheCallersBuffer) {
    // "Device" plus its terminator: 7 bytes.
    struct Case {
        uint32_t capacity;
        Status expected;
    } cases[] = {{6, kBadPropertySize}, {7, kNoError}, {8, kNoError}, {128, kNoError}};
    for (const Case& c : cases) {
        char name[128] = {};
        uint32_t size = 0;
        EXPECT_EQ(readDeviceProperty(device, 0, false, kDeviceName, name, c.capacity, &size), c.expected)
            << c.capacity;
        // The size reported is what the value needs, not what the caller offered: a capacity of
        // 128 still gives 7.
        if (c.expected == kNoError) {
            EXPECT_EQ(size, 7u);
            EXPECT_STREQ(name, "Device");
        }
    }
}

TEST_F(PropertyAccessTest, AReadOfAPropertyWithoutSizeIsABadSize) {
    // No clock sources: 'csc#' has size 0.
    uint32_t sources[32];
    EXPECT_EQ(readDeviceProperty(device, 0, true, kDeviceClockSources, sources, sizeof sources), kBadPropertySize);
}

TEST_F(PropertyAccessTest, PlatformErrorsPassThrough) {
    // A made-up status shows that the platform's code comes back unchanged and is not mapped to a
    // known error.
    const Status odd = static_cast<Status>(fourCC("odd!"));
    virtualAudio().failRead(device, kDeviceIsAlive, odd);
    uint32_t alive = 0;
    EXPECT_EQ(readDeviceValue(device, false, kDeviceIsAlive, &alive), odd);
    EXPECT_EQ(readDeviceValue(device, false, kDeviceName, &alive), kBadPropertySize);  // 7 bytes into 4
    uint32_t frames = 0;
    EXPECT_EQ(readDeviceValue(0xDEAD, false, kDeviceBufferFrameSize, &frames), kBadDevice);
    virtualAudio().failWrite(device, kDeviceBufferFrameSize, odd);
    EXPECT_EQ(writeDeviceValue(device, false, kDeviceBufferFrameSize, uint32_t{256}), odd);
}

TEST_F(PropertyAccessTest, WritesCheckWritabilityAndTheExactSize) {
    uint32_t frames = 256;
    // 'livn' exists but is not writable.
    EXPECT_EQ(writeDeviceValue(device, false, kDeviceIsAlive, uint32_t{0}), kIllegalOperation);
    // 'fsiz' is 4 bytes: 2 and 8 are refused before the backend sees them.
    EXPECT_EQ(writeDeviceProperty(device, 0, false, kDeviceBufferFrameSize, &frames, 2), kBadPropertySize);
    uint64_t wide = 256;
    EXPECT_EQ(writeDeviceProperty(device, 0, false, kDeviceBufferFrameSize, &wide, 8), kBadPropertySize);
    // The counter proves that both refusals came early; the status alone could also have come from
    // the backend.
    EXPECT_EQ(virtualAudio().writes(device, kDeviceBufferFrameSize), 0);
    EXPECT_EQ(writeDeviceValue(device, false, kDeviceBufferFrameSize, frames), kNoError);
    uint32_t read = 0;
    ASSERT_EQ(readDeviceValue(device, false, kDeviceBufferFrameSize, &read), kNoError);
    EXPECT_EQ(read, 256u);
}

TEST_F(PropertyAccessTest, AWritableOverrideMakesAPropertyReadOnly) {
    virtualAudio().removeAllDevices();
    VirtualDeviceSpec spec = VirtualDeviceSpec::stereo("Fixed");
    spec.writable[kDeviceVolumeScalar] = false;
    spec.writable[kStreamPhysicalFormat] = false;
    DeviceID fixed = virtualAudio().addDevice(spec);
    EXPECT_EQ(writeDeviceValue(fixed, false, kDeviceVolumeScalar, 0.5f, 1), kIllegalOperation);
    StreamFormat format;
    StreamID stream = virtualAudio().streams(fixed, false).at(0);
    // Writing back the format just read leaves the missing write permission as the only reason for
    // a refusal.
    ASSERT_EQ(readStreamProperty(stream, 0, kStreamPhysicalFormat, &format, sizeof format), kNoError);
    EXPECT_EQ(writeStreamProperty(stream, 0, kStreamPhysicalFormat, &format, sizeof format), kIllegalOperation);
    // 36 bytes are four short of a StreamFormat, yet the answer is not kBadPropertySize:
    // writability is judged before the size.
    EXPECT_EQ(writeStreamProperty(stream, 0, kStreamPhysicalFormat, &format, 36), kIllegalOperation);
}

TEST_F(PropertyAccessTest, HardwareReadsAreCheckedToo) {
    DeviceID list[4] = {};
    uint32_t size = 0;
    EXPECT_EQ(readHardwareProperty(kHardwareDevices, list, sizeof list, &size), kNoError);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(list[0], device);
    virtualAudio().addDevice(VirtualDeviceSpec::stereo("Second"));
    // Two devices need 8 bytes. The 4 offered would hold one id, but the list is refused, not cut
    // short.
    EXPECT_EQ(readHardwareProperty(kHardwareDevices, list, 4, &size), kBadPropertySize);
    EXPECT_EQ(readHardwareProperty(fourCC("zzzz"), list, sizeof list), kUnknownProperty);
}

}} // namespace
} // namespace lumetra::audio
