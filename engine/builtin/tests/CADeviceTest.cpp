/*
 * Runs CADevice against VirtualAudio, a simulated device backend, and compares what the wrapper
 * reports and writes with what the virtual device holds. A test describes a device, or takes one
 * that is present after a reset, builds a CADevice on its id with a FakeOwner, and calls setUp
 * before the behaviour it checks and detach when it is done. FakeOwner records the messages and
 * reset requests that device notifications lead to. VirtualAudio is one process-wide instance, so
 * the fixture resets it before and after a test to keep one test's state out of the next.
 */
#include "engine/builtin/CADevice.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/PropertyAccess.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace audio;

// Does no audio work: no test on this fixture runs a cycle, so the procedure is only something to
// register.
Status noProc(DeviceID, const TimeStamp*, const BufferList*, const TimeStamp*, BufferList*, const TimeStamp*,
              void*) {
    return kNoError;
}

// Stands in for the driver behind a CADevice. It answers no to both device families, so the tests
// see the plain behaviour, and it keeps messages and resets apart so that an overload can be told
// from a reset request.
class FakeOwner : public CADeviceOwner {
public:
    bool hasCallbacks() const override { return callbacks; }
    int32_t sendMessage(int32_t selector) override {
        messages.push_back(selector);
        return 0;
    }
    void requestReset() override { ++resets; }
    bool cineWaveFamily() const override { return false; }
    bool miFamily() const override { return false; }
    // Finds the device by id. `device` is null until a test sets it, and then every lookup gives
    // null; the two tests that send notifications set it before setUp.
    CADevice* openDevice(DeviceID id) override { return device && device->deviceID() == id ? device : nullptr; }
    IOProc ioProc() const override { return noProc; }
    bool callbacks = true;
    std::vector<int32_t> messages;
    int resets = 0;
    CADevice* device = nullptr;
};

class CADeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetBackends();
        VirtualAudio::instance().reset();
    }
    void TearDown() override { VirtualAudio::instance().reset(); }
    VirtualAudio& va() { return VirtualAudio::instance(); }
};

// `current` is an index into `formats`, not a channel count or a rate.
VirtualStreamSpec stream(std::vector<PhysicalFormat> formats, int32_t current = 0) { return {std::move(formats), current}; }

TEST_F(CADeviceTest, SetUpReadsTheDeviceAndFailsOnADeadOne) {
    VirtualDeviceSpec spec = VirtualDeviceSpec::stereo("Speakers");
    spec.transportType = kTransportBuiltIn;
    spec.output.latency = 30;
    spec.output.safetyOffset = 12;
    DeviceID id = va().addDevice(spec);
    FakeOwner owner;
    CADevice device(&owner, id);
    ASSERT_TRUE(device.setUp());
    // The spec's name is "Speakers", but a built-in transport reports this fixed name instead.
    EXPECT_STREQ(device.name(), "Built-in Audio");
    EXPECT_EQ(device.side(false).channels(), 2);
    EXPECT_EQ(device.side(false).latency(), 30);
    EXPECT_EQ(device.side(false).safetyOffset(), 12);
    // The rate is optional; a missing one turns into 0 here and fails the comparison.
    EXPECT_EQ(device.currentRate().value_or(0), 44100.0);
    int32_t minimum = 0, maximum = 0;
    device.blockLimits(&minimum, &maximum);
    EXPECT_EQ(minimum, 32);
    EXPECT_EQ(maximum, 2048);
    device.detach();

    // An unreadable size range does not make setUp fail: the minimum becomes 512 instead of the 32
    // read above.
    va().failRead(id, kDeviceBufferFrameSizeRange);
    CADevice unreadable(&owner, id);
    ASSERT_TRUE(unreadable.setUp());
    unreadable.blockLimits(&minimum, &maximum);
    EXPECT_EQ(minimum, 512);
    unreadable.detach();

    va().setAlive(id, false);
    CADevice dead(&owner, id);
    EXPECT_FALSE(dead.setUp());
    // detach is called after a failed setUp too.
    dead.detach();

    // The device is alive again, so that the next failure can come only from registering the
    // procedure.
    va().setAlive(id, true);
    va().failAddIOProc(kUnspecified);
    CADevice unregistered(&owner, id);
    EXPECT_FALSE(unregistered.setUp());
    unregistered.detach();
}

TEST_F(CADeviceTest, PhysicalFormatsFollowTheBuffersInUse) {
    // One input stream with 2, 4 and 8 channels at the rate.
    VirtualDeviceSpec spec;
    // The triples are rate, channels and bits. At 44100 the largest format has 8 channels, which
    // is what the side reports even though the current format, index 0, has 2.
    spec.input.streams = {stream({{44100, 2, 24}, {44100, 4, 24}, {44100, 8, 24}, {48000, 8, 24}}, 0)};
    spec.output.streams = {stream({{44100, 2, 24}, {48000, 2, 24}})};
    DeviceID id = va().addDevice(spec);
    FakeOwner owner;
    CADevice device(&owner, id);
    ASSERT_TRUE(device.setUp());
    // The side counts the largest format at its rate.
    EXPECT_EQ(device.side(true).channels(), 8);
    ASSERT_TRUE(device.setBlockSize(256));
    void* halves[2];
    ASSERT_TRUE(device.createChannelBuffer(true, 0, halves));
    ASSERT_TRUE(device.createChannelBuffer(true, 2, halves));
    // The count runs up to the highest channel with a buffer: channels 0 and 2 give 3, with the
    // unused channel 1 included. Three channels do not fit the 2-channel format, so applyFormats
    // takes the one with 4.
    EXPECT_EQ(device.activeInputs(), 3);
    ASSERT_TRUE(device.applyFormats(44100, 0, 0, false, true));
    EXPECT_EQ(device.side(true).physicalFormat().channelsPerFrame, 4u);
    // Without buffers the smallest format with one channel wins.
    device.freeChannelBuffers();
    EXPECT_EQ(device.activeInputs(), 0);
    ASSERT_TRUE(device.applyFormats(44100, 0, 0, false, true));
    EXPECT_EQ(device.side(true).physicalFormat().channelsPerFrame, 2u);
    // A rate change without a channel map takes the largest.
    ASSERT_TRUE(device.takeRate(48000));
    EXPECT_EQ(device.side(true).physicalFormat().channelsPerFrame, 8u);
    EXPECT_EQ(device.side(true).physicalFormat().sampleRate, 48000.0);
    EXPECT_EQ(device.currentRate().value_or(0), 48000.0);
    device.detach();
}

TEST_F(CADeviceTest, UsbBandwidthOfEachBitDepthPair) {
    VirtualDeviceSpec spec;
    spec.transportType = kTransportUSB;
    spec.input.streams = {stream({{44100, 6, 16}, {44100, 6, 24}})};
    spec.output.streams = {stream({{44100, 2, 16}, {44100, 2, 24}})};
    DeviceID id = va().addDevice(spec);
    FakeOwner owner;
    CADevice device(&owner, id);
    ASSERT_TRUE(device.setUp());
    ASSERT_TRUE(device.setBlockSize(256));
    void* halves[2];
    for (int32_t c = 0; c < 6; ++c) ASSERT_TRUE(device.createChannelBuffer(true, c, halves));
    for (int32_t c = 0; c < 2; ++c) ASSERT_TRUE(device.createChannelBuffer(false, c, halves));
    // The sum is rate × (input channels × input bits + output channels × output bits). With 6 in
    // and 2 out: 44100 × (144 + 48) = 8467200, 44100 × (144 + 32) = 7761600 and 44100 × (96 + 48)
    // = 6350400.
    EXPECT_EQ(device.usbBandwidth(44100, 24, 24, false), 8467200u);
    EXPECT_EQ(device.usbBandwidth(44100, 24, 16, false), 7761600u);
    EXPECT_EQ(device.usbBandwidth(44100, 16, 24, false), 6350400u);
    // No format at the rate: more than any budget.
    EXPECT_EQ(device.usbBandwidth(96000, 16, 16, false), 2 * ((uint64_t{1} << 48) - 1));
    EXPECT_TRUE(device.isUSB());
    device.detach();
}

TEST_F(CADeviceTest, OnlyADeviceOtherThanTheDefaultOutputGetsHalfVolume) {
    DeviceID system = va().devices().at(0);  // the default output
    DeviceID other = va().addDevice(VirtualDeviceSpec::stereo("Other"));
    FakeOwner owner;
    for (DeviceID id : {system, other}) {
        CADevice device(&owner, id);
        ASSERT_TRUE(device.setUp());
        // The volume is written here, not in setUp.
        device.refreshAfterFormat();
        device.detach();
    }
    // Element 0 is the master volume and 1 and 2 are the channels, hence the three writes expected
    // below.
    for (uint32_t c = 0; c <= 2; ++c) {
        EXPECT_EQ(va().volume(system, false, c), 1.0f) << c;
        EXPECT_EQ(va().volume(other, false, c), 0.5f) << c;
    }
    // Counting the writes also catches a volume that was rewritten with the value it already had.
    EXPECT_EQ(va().writes(system, kDeviceVolumeScalar), 0);
    EXPECT_EQ(va().writes(other, kDeviceVolumeScalar), 3);

    // A backend that keeps the hardware volume refuses the write; nothing fails.
    VirtualDeviceSpec fixed = VirtualDeviceSpec::stereo("Fixed");
    fixed.writable[kDeviceVolumeScalar] = false;
    DeviceID fixedID = va().addDevice(fixed);
    CADevice device(&owner, fixedID);
    ASSERT_TRUE(device.setUp());
    device.refreshAfterFormat();
    EXPECT_EQ(va().volume(fixedID, false, 1), 1.0f);
    device.detach();
}

TEST_F(CADeviceTest, StreamUsageMarksStreamsWithBuffers) {
    VirtualDeviceSpec spec;
    spec.output.streams = {stream({{44100, 2, 24}}), stream({{44100, 2, 24}}), stream({{44100, 2, 24}})};
    DeviceID id = va().addDevice(spec);
    FakeOwner owner;
    CADevice device(&owner, id);
    ASSERT_TRUE(device.setUp());
    ASSERT_TRUE(device.setBlockSize(64));
    void* halves[2];
    // Channels are numbered across the streams: 0 and 1 are in the first, 2 and 3 in the second, 4
    // and 5 in the third. One buffer is enough to mark its whole stream.
    ASSERT_TRUE(device.createChannelBuffer(false, 3, halves));  // the second stream's right channel
    device.refreshAfterFormat();
    EXPECT_EQ(va().streamUsage(id, false), (std::vector<uint32_t>{0, 1, 0}));
    device.detach();
}

TEST_F(CADeviceTest, BlockSizesAndChannelNames) {
    DeviceID id = va().addDevice(VirtualDeviceSpec::stereo("A device with a long name here"));
    FakeOwner owner;
    CADevice device(&owner, id);
    ASSERT_TRUE(device.setUp());
    EXPECT_FALSE(device.setBlockSize(31));
    EXPECT_FALSE(device.setBlockSize(2049));
    EXPECT_TRUE(device.setBlockSize(2048));
    EXPECT_TRUE(device.setBlockSize(32));
    // Reads the size back from the device itself; 32 was the last size accepted, after 2048.
    uint32_t frames = 0;
    ASSERT_EQ(readDeviceValue(id, false, kDeviceBufferFrameSize, &frames), kNoError);
    EXPECT_EQ(frames, 32u);
    BsioChannelInfo info;
    info.isInput = 1;
    ASSERT_EQ(device.channelInfo(&info, 1), kBsioOK);
    // The name is cut to make room for the suffix: 22 characters are kept for an input and 28 for
    // an output. Channel 1 is R on a two-channel input side, while outputs are numbered from 1,
    // which makes it 2.
    EXPECT_STREQ(info.name, "A device with a long n R");
    EXPECT_EQ(info.type, 3);
    // No buffer was created for this channel.
    EXPECT_EQ(info.isActive, 0);
    info.isInput = 0;
    ASSERT_EQ(device.channelInfo(&info, 1), kBsioOK);
    EXPECT_STREQ(info.name, "A device with a long name he 2");
    // The limit checked here is 0 to 127, not the device's own channel count: 127 passes on a
    // stereo device.
    EXPECT_EQ(device.channelInfo(&info, 128), kBsioInvalidParameter);
    EXPECT_EQ(device.channelInfo(&info, 127), kBsioOK);
    EXPECT_EQ(device.channelInfo(&info, -1), kBsioInvalidParameter);
    device.detach();
}

TEST_F(CADeviceTest, ClockSources) {
    VirtualDeviceSpec spec = VirtualDeviceSpec::stereo("C");
    spec.clockSources = {1, 2};
    spec.clockSource = 1;
    spec.clockSourceNames = {{1, "Internal"}, {2, "S/PDIF"}};
    DeviceID id = va().addDevice(spec);
    FakeOwner owner;
    CADevice device(&owner, id);
    ASSERT_TRUE(device.setUp());
    BsioClockSource records[4];
    // The count goes in as the room in the array and comes out as the records written: room for 1
    // of two sources gives 1, room for 4 gives 2.
    int32_t count = 1;
    ASSERT_EQ(device.clockSources(records, &count), kBsioOK);
    EXPECT_EQ(count, 1);
    count = 4;
    ASSERT_EQ(device.clockSources(records, &count), kBsioOK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].isCurrentSource, 1);
    EXPECT_STREQ(records[1].name, "S/PDIF");
    EXPECT_EQ(records[1].associatedChannel, -1);
    EXPECT_EQ(device.selectClockSource(2), kBsioOK);
    EXPECT_EQ(device.clockSource(), 2u);
    // An id that the device does not list is refused.
    EXPECT_EQ(device.selectClockSource(5), kBsioNotPresent);
    device.detach();
}

TEST_F(CADeviceTest, TheListenerReportsOverloadsAndAsksForResets) {
    DeviceID id = va().devices().at(0);
    FakeOwner owner;
    CADevice device(&owner, id);
    // Set before setUp so that the owner can find the device when a notification names its id.
    owner.device = &device;
    ASSERT_TRUE(device.setUp());
    ASSERT_TRUE(device.setBlockSize(256));
    va().notifyDevice(id, false, kDeviceOverload);
    EXPECT_EQ(owner.messages, (std::vector<int32_t>{kBsioOverload}));
    va().notifyDevice(id, false, kDeviceBufferFrameSize);  // unchanged
    EXPECT_EQ(owner.resets, 0);
    // Changes the size behind the wrapper's back. The notification after it finds 512 where 256
    // was set, and that difference is what asks for a reset.
    va().setDeviceFrameSize(id, 512);
    va().notifyDevice(id, false, kDeviceBufferFrameSize);
    EXPECT_EQ(owner.resets, 1);
    va().notifyDevice(id, true, kDeviceIsAlive);  // still alive
    EXPECT_EQ(owner.resets, 1);
    // Only a device that reads as dead asks for a reset; the same notification changed nothing
    // while it was alive.
    va().setAlive(id, false);
    va().notifyDevice(id, true, kDeviceIsAlive);
    EXPECT_EQ(owner.resets, 2);
    va().notifyDevice(id, false, kDeviceStreamConfiguration);  // same layout
    EXPECT_EQ(owner.resets, 2);
    va().setStreamFormat(va().streams(id, false).at(0), 0);
    va().notifyDevice(id, false, kDeviceStreams);
    EXPECT_EQ(owner.resets, 3);
    va().notifyDevice(id, false, kDeviceLatency);  // ignored
    EXPECT_EQ(owner.resets, 3);
    // After detach the overload no longer reaches the owner, so the message count stays at 1.
    device.detach();
    va().notifyDevice(id, false, kDeviceOverload);
    EXPECT_EQ(owner.messages.size(), 1u);
}

TEST_F(CADeviceTest, AChangedStreamLayoutAsksForAReset) {
    VirtualDeviceSpec spec;
    spec.output.streams = {stream({{44100, 2, 24}, {44100, 4, 24}}, 0)};
    DeviceID id = va().addDevice(spec);
    FakeOwner owner;
    CADevice device(&owner, id);
    owner.device = &device;
    ASSERT_TRUE(device.setUp());
    EXPECT_EQ(device.side(false).configuredChannels(), 2);
    va().notifyDevice(id, false, kDeviceStreamConfiguration);
    EXPECT_EQ(owner.resets, 0);
    // Format 1 has 4 channels, which no longer matches the 2 stored at setUp. The notification
    // before this change found the same layout and was ignored.
    va().setStreamFormat(va().streams(id, false).at(0), 1);
    va().notifyDevice(id, false, kDeviceStreamConfiguration);
    EXPECT_EQ(owner.resets, 1);
    // A side without a stored layout is ignored.
    va().notifyDevice(id, true, kDeviceStreamConfiguration);
    EXPECT_EQ(owner.resets, 1);
    device.detach();
}

}} // namespace
} // namespace lumetra
