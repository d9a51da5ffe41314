/*
 * Exercises the virtual audio backend through the property, listener and I/O procedure calls a
 * client makes, and uses the backend's own controls to set up devices, faults and time. Tests of
 * sample flow add recordingProc to a device, start it and drive it with runCycles, so the number
 * and order of blocks are the test's choice; what arrived is then read from Calls. All tests share
 * one backend instance, which the fixture resets before and after each of them.
 */
#include "platform/audio/VirtualAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "platform/audio/PropertyAccess.h"

namespace lumetra::audio {
namespace { namespace LUMETRA_UNIT {

VirtualAudio& va() { return VirtualAudio::instance(); }

class VirtualAudioTest : public ::testing::Test {
protected:
    // The device that a reset leaves behind is kept here; many tests take it as devices().at(0).
    void SetUp() override {
        resetBackends();
        va().reset();
    }
    void TearDown() override { va().reset(); }
};

TEST_F(VirtualAudioTest, WithoutOtherDevicesTheVirtualDeviceIsTheOnlyOneAndTheDefaultOutput) {
    DeviceID list[8];
    uint32_t size = 0;
    ASSERT_EQ(readHardwareProperty(kHardwareDevices, list, sizeof list, &size), kNoError);
    ASSERT_EQ(size, 4u);
    DeviceID output = 0;
    ASSERT_EQ(readHardwareProperty(kHardwareDefaultOutput, &output, sizeof output), kNoError);
    EXPECT_EQ(output, list[0]);
    char name[128];
    ASSERT_EQ(readDeviceProperty(list[0], 0, false, kDeviceName, name, sizeof name), kNoError);
    EXPECT_STREQ(name, "Virtual Audio");
}

TEST_F(VirtualAudioTest, DevicesListInTheOrderAddedAndTheListenerHearsDeviceListChanges) {
    DeviceID first = va().devices().at(0);
    DeviceID second = va().addDevice(VirtualDeviceSpec::stereo("B"));
    EXPECT_EQ(va().devices(), (std::vector<DeviceID>{first, second}));
    // The listener captures nothing, so it can reach this vector only because it is static. A
    // static outlives the test, hence the clear(): a repeated run in the same process would
    // otherwise start with old entries.
    static std::vector<PropertyID> heard;
    heard.clear();
    auto listener = [](PropertyID property, void*) -> Status {
        heard.push_back(property);
        return kNoError;
    };
    ASSERT_EQ(hardwareAddPropertyListener(kPropertyWildcard, listener, nullptr), kNoError);
    va().notifyDeviceListChanged();
    EXPECT_EQ(heard, (std::vector<PropertyID>{kHardwareDevices}));
    ASSERT_EQ(hardwareRemovePropertyListener(kPropertyWildcard, listener), kNoError);
    va().notifyDeviceListChanged();
    // Still one entry after the second notification, so the removed listener was not called again.
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(va().removeDevice(second));
    EXPECT_EQ(deviceGetPropertyInfo(second, 0, false, kDeviceName, nullptr, nullptr), kBadDevice);
}

TEST_F(VirtualAudioTest, DevicePropertiesComeFromTheSpec) {
    va().removeAllDevices();
    VirtualDeviceSpec spec;
    // 140 characters do not fit the 128-byte buffer used below. The backend has to shorten the
    // name itself, because the access layer refuses a value larger than the buffer instead of
    // cutting it.
    spec.name = std::string(140, 'n');
    spec.maker = "Maker";
    spec.transportType = kTransportUSB;
    spec.frameSizeRange = {64.0, 1024.0};
    spec.frameSize = 256;
    spec.clockSources = {7, 9};
    spec.clockSource = 9;
    spec.clockSourceNames = {{7, "Internal"}, {9, "Word Clock"}};
    spec.input.latency = 11;
    spec.input.safetyOffset = 13;
    // A stream is its list of formats (rate, channels, bits) and the index of the current one. The
    // first stream starts on index 1 and so has 6 channels, the second has 2; the checks below
    // build on these numbers.
    spec.input.streams = {{{{44100.0, 2, 16}, {44100.0, 6, 24}}, 1}, {{{44100.0, 2, 24}}, 0}};
    spec.output.streams = {{{{0.0, 8, 24}}, 0}};
    DeviceID d = va().addDevice(spec);

    char text[128];
    uint32_t size = 0;
    ASSERT_EQ(readDeviceProperty(d, 0, false, kDeviceName, text, sizeof text, &size), kNoError);
    EXPECT_EQ(size, 128u);  // cut to 127 characters
    EXPECT_EQ(std::strlen(text), 127u);
    ASSERT_EQ(readDeviceProperty(d, 0, false, kDeviceMaker, text, sizeof text), kNoError);
    EXPECT_STREQ(text, "Maker");
    uint32_t v = 0;
    ASSERT_EQ(readDeviceValue(d, true, kDeviceTransportType, &v), kNoError);
    EXPECT_EQ(v, kTransportUSB);
    ASSERT_EQ(readDeviceValue(d, true, kDeviceLatency, &v), kNoError);
    EXPECT_EQ(v, 11u);
    ASSERT_EQ(readDeviceValue(d, true, kDeviceSafetyOffset, &v), kNoError);
    EXPECT_EQ(v, 13u);
    // The spec gives a latency to the input only. The output answers 0 where the input answers 11,
    // so the sides do not share the value.
    ASSERT_EQ(readDeviceValue(d, false, kDeviceLatency, &v), kNoError);
    EXPECT_EQ(v, 0u);
    ValueRange range;
    ASSERT_EQ(readDeviceValue(d, false, kDeviceBufferFrameSizeRange, &range), kNoError);
    EXPECT_EQ(range.minimum, 64.0);
    EXPECT_EQ(range.maximum, 1024.0);

    // Streams and the side's format: channels summed over the streams' current formats.
    StreamID streams[4];
    ASSERT_EQ(readDeviceProperty(d, 0, true, kDeviceStreams, streams, sizeof streams, &size), kNoError);
    EXPECT_EQ(size, 8u);
    StreamFormat format;
    ASSERT_EQ(readDeviceValue(d, true, kDeviceStreamFormat, &format), kNoError);
    // 6 channels of the first stream plus 2 of the second. Had the first stream's index been
    // ignored, the sum would be 4.
    EXPECT_EQ(format.channelsPerFrame, 8u);
    // The side's format is 32-bit float although both streams currently run at 24 bits; the
    // physical width shows only in the stream's own formats.
    EXPECT_EQ(format.bitsPerChannel, 32u);
    EXPECT_EQ(format.formatFlags & kFormatFlagIsFloat, kFormatFlagIsFloat);
    // A BufferList ends in an array with one entry per stream, so its storage is raw bytes sized
    // at run time, here for two buffers.
    std::vector<uint8_t> layout(bufferListSize(2));
    ASSERT_EQ(readDeviceProperty(d, 0, true, kDeviceStreamConfiguration, layout.data(),
                                 static_cast<uint32_t>(layout.size())),
              kNoError);
    const auto* list = reinterpret_cast<const BufferList*>(layout.data());
    ASSERT_EQ(list->numberBuffers, 2u);
    EXPECT_EQ(list->buffers[0].numberChannels, 6u);
    EXPECT_EQ(list->buffers[1].numberChannels, 2u);
    // 6 channels of 256 frames at 4 bytes a sample are 6144 bytes: the spec's frame size and the
    // stream's own channel count set the size of each buffer.
    EXPECT_EQ(list->buffers[0].dataByteSize, 6u * 256 * 4);

    // Physical formats of a stream.
    StreamFormat formats[4];
    ASSERT_EQ(readStreamProperty(streams[0], 0, kStreamPhysicalFormats, formats, sizeof formats, &size), kNoError);
    // Two formats of 40 bytes each. Both are listed, not just the current one.
    EXPECT_EQ(size, 80u);
    EXPECT_EQ(formats[1].channelsPerFrame, 6u);
    EXPECT_EQ(formats[1].bitsPerChannel, 24u);
    EXPECT_EQ(formats[1].formatID, kFormatLinearPCM);
}

TEST_F(VirtualAudioTest, ClockSourcesAndTheirNames) {
    va().removeAllDevices();
    VirtualDeviceSpec spec = VirtualDeviceSpec::stereo("C");
    spec.clockSources = {7, 9};
    spec.clockSource = 7;
    spec.clockSourceNames = {{7, "Internal"}, {9, "A name longer than the caller's buffer"}};
    DeviceID d = va().addDevice(spec);
    uint32_t ids[32];
    uint32_t size = 0;
    ASSERT_EQ(readDeviceProperty(d, 0, true, kDeviceClockSources, ids, sizeof ids, &size), kNoError);
    EXPECT_EQ(size, 8u);
    uint32_t id = 9;
    char name[8];
    // The record carries the question and the answer: id 9 is read through the first pointer, and
    // the name is written through the second.
    ValueTranslation t{&id, 4, name, sizeof name};
    ASSERT_EQ(readDeviceValue(d, true, kDeviceClockSourceName, &t), kNoError);
    // Seven characters and the terminator fill the 8 bytes. A name looked up this way is cut to
    // the buffer, where a plain property read would fail with kBadPropertySize.
    EXPECT_STREQ(name, "A name ");
    // 8 is not among the device's sources 7 and 9, so the choice is refused.
    EXPECT_EQ(writeDeviceValue(d, true, kDeviceClockSource, uint32_t{8}), kUnspecified);
    EXPECT_EQ(writeDeviceValue(d, true, kDeviceClockSource, uint32_t{9}), kNoError);
    uint32_t current = 0;
    ASSERT_EQ(readDeviceValue(d, true, kDeviceClockSource, &current), kNoError);
    EXPECT_EQ(current, 9u);
}

TEST_F(VirtualAudioTest, BlockSizeWritesStayWithinTheRange) {
    DeviceID d = va().devices().at(0);
    struct Case {
        uint32_t frames;
        // Both ends, 32 and 2048, belong to the range, and sizes between them need not be powers
        // of two, as 33 and 2047 show. The order matters for the read after the loop: 2049 comes
        // last and is refused, so the size must still be 2048.
        Status expected;
    } cases[] = {{31, kUnspecified}, {32, kNoError}, {33, kNoError}, {2047, kNoError}, {2048, kNoError},
                 {2049, kUnspecified}};
    for (const Case& c : cases)
        EXPECT_EQ(writeDeviceValue(d, false, kDeviceBufferFrameSize, c.frames), c.expected) << c.frames;
    uint32_t frames = 0;
    ASSERT_EQ(readDeviceValue(d, false, kDeviceBufferFrameSize, &frames), kNoError);
    EXPECT_EQ(frames, 2048u);
}

TEST_F(VirtualAudioTest, PhysicalFormatWritesChooseAFormatTheStreamOffers) {
    DeviceID d = va().devices().at(0);
    StreamID s = va().streams(d, false).at(0);
    StreamFormat f;
    ASSERT_EQ(readStreamProperty(s, 0, kStreamPhysicalFormat, &f, sizeof f), kNoError);
    EXPECT_EQ(f.sampleRate, 44100.0);
    EXPECT_EQ(f.bitsPerChannel, 16u);
    // Rate and width change together, because the stream accepts only a combination it offers:
    // 96000 at 24 bits is one, 22050 at 24 bits is not.
    f.sampleRate = 96000.0;
    f.bitsPerChannel = 24;
    ASSERT_EQ(writeStreamProperty(s, 0, kStreamPhysicalFormat, &f, sizeof f), kNoError);
    StreamFormat side;
    // The device's side follows the stream's new physical format without a write of its own.
    ASSERT_EQ(readDeviceValue(d, false, kDeviceStreamFormat, &side), kNoError);
    EXPECT_EQ(side.sampleRate, 96000.0);
    f.sampleRate = 22050.0;
    EXPECT_EQ(writeStreamProperty(s, 0, kStreamPhysicalFormat, &f, sizeof f), kUnsupportedFormat);
    // Of the two writes just one counts, since the refused format is not recorded. The count is
    // kept under the device although the write named the stream.
    EXPECT_EQ(va().writes(d, kStreamPhysicalFormat), 1);
}

TEST_F(VirtualAudioTest, FormatMatchAnswersTheNearestRate) {
    DeviceID d = va().devices().at(0);
    for (auto [asked, answered] : {std::pair{48000.0, 48000.0}, {50000.0, 48000.0}, {192000.0, 96000.0}}) {
        StreamFormat f;
        // The same record is question and answer: the asked rate goes in and is overwritten with
        // the rate the device would use. 50000 lies 2000 above 48000 and gets that; 192000 gets
        // 96000, the closest one on offer.
        f.sampleRate = asked;
        ASSERT_EQ(readDeviceValue(d, false, kDeviceStreamFormatMatch, &f), kNoError);
        EXPECT_EQ(f.sampleRate, answered) << asked;
    }
}

TEST_F(VirtualAudioTest, StreamUsageAndVolumeRoundTrip) {
    DeviceID d = va().devices().at(0);
    // The usage record holds one flag per stream, so its size is worked out at run time. Here the
    // only output stream is switched off.
    std::vector<uint8_t> record(streamUsageSize(1));
    auto* usage = reinterpret_cast<StreamUsage*>(record.data());
    usage->numberStreams = 1;
    usage->isEnabled[0] = 0;
    ASSERT_EQ(writeDeviceProperty(d, 0, false, kDeviceStreamUsage, record.data(), static_cast<uint32_t>(record.size())),
              kNoError);
    EXPECT_EQ(va().streamUsage(d, false), (std::vector<uint32_t>{0}));
    // Channel 0 is the master; the stereo side has channels 1 and 2, and 3 does not exist.
    for (uint32_t channel : {0u, 1u, 2u}) EXPECT_EQ(writeDeviceValue(d, false, kDeviceVolumeScalar, 0.5f, channel), kNoError);
    EXPECT_EQ(writeDeviceValue(d, false, kDeviceVolumeScalar, 0.5f, 3), kUnknownProperty);
    EXPECT_EQ(va().volume(d, false, 2), 0.5f);
    // The writes went to the output side; channel 2 of the input keeps its full volume.
    EXPECT_EQ(va().volume(d, true, 2), 1.0f);
}

// What recordingProc keeps of its calls, and the base value it plays. Entry n of devices, now and
// inputs belongs to the same call. Nothing here is locked, so the tests look at it only after
// runCycles has returned.
struct Calls {
    std::vector<DeviceID> devices;
    std::vector<TimeStamp> now;
    std::vector<std::vector<float>> inputs;
    float outputValue = 0.0f;
};

// Copies the time stamp and the samples instead of keeping the pointers, because tests compare
// blocks after later cycles have run. The input buffers are appended one after another. Each
// output sample is outputValue plus its channel's index within the buffer: with 0.125 a stereo
// buffer holds 0.125, 1.125, 0.125, 1.125 and so on, which tells the channels apart.
Status recordingProc(DeviceID device, const TimeStamp* now, const BufferList* input, const TimeStamp*,
                     BufferList* output, const TimeStamp*, void* client) {
    auto* calls = static_cast<Calls*>(client);
    calls->devices.push_back(device);
    calls->now.push_back(*now);
    std::vector<float> in;
    for (uint32_t b = 0; b < input->numberBuffers; ++b) {
        const auto* samples = static_cast<const float*>(input->buffers[b].data);
        in.insert(in.end(), samples, samples + input->buffers[b].dataByteSize / 4);
    }
    calls->inputs.push_back(in);
    for (uint32_t b = 0; b < output->numberBuffers; ++b) {
        auto* samples = static_cast<float*>(output->buffers[b].data);
        for (uint32_t i = 0; i < output->buffers[b].dataByteSize / 4; ++i)
            samples[i] = calls->outputValue + static_cast<float>(i % output->buffers[b].numberChannels);
    }
    return kNoError;
}

TEST_F(VirtualAudioTest, ManualCyclesCallTheStartedProceduresInTheTestsOrder) {
    DeviceID a = va().devices().at(0);
    DeviceID b = va().addDevice(VirtualDeviceSpec::stereo("B"));
    Calls calls;
    ASSERT_EQ(deviceAddIOProc(a, recordingProc, &calls), kNoError);
    ASSERT_EQ(deviceAddIOProc(b, recordingProc, &calls), kNoError);
    // A procedure can be added to a device once. The same procedure on another device is a
    // separate registration, as the two lines above show.
    EXPECT_EQ(deviceAddIOProc(b, recordingProc, &calls), kIllegalOperation);
    // Added but not started: not called.
    va().runCycles(1, {a, b});
    EXPECT_TRUE(calls.devices.empty());
    ASSERT_EQ(deviceStart(a, recordingProc), kNoError);
    ASSERT_EQ(deviceStart(b, recordingProc), kNoError);
    va().runCycles(2, {b, a});
    // One cycle runs through the whole list before the next begins, so two cycles over {b, a} give
    // b, a, b, a.
    EXPECT_EQ(calls.devices, (std::vector<DeviceID>{b, a, b, a}));
    ASSERT_EQ(deviceStop(b, recordingProc), kNoError);
    EXPECT_EQ(deviceStop(b, recordingProc), kNotRunning);
    va().runCycles(1, {b, a});
    EXPECT_EQ(calls.devices.back(), a);
    // The four earlier calls and one more from a. The stopped b is skipped although the test still
    // lists it.
    EXPECT_EQ(calls.devices.size(), 5u);
    // a was never stopped: removing a started procedure succeeds, and starting it afterwards fails
    // because it is no longer registered.
    EXPECT_EQ(deviceRemoveIOProc(a, recordingProc), kNoError);
    EXPECT_EQ(deviceStart(a, recordingProc), kIllegalOperation);
}

TEST_F(VirtualAudioTest, TimeStampsFollowTheSampleCounterOrTheTestsHostTime) {
    DeviceID d = va().devices().at(0);
    ASSERT_EQ(writeDeviceValue(d, false, kDeviceBufferFrameSize, uint32_t{441}), kNoError);
    // The base is the host time of the first block; later blocks add the time of the samples
    // already played.
    va().setHostTimeBase(d, 1000);
    Calls calls;
    ASSERT_EQ(deviceAddIOProc(d, recordingProc, &calls), kNoError);
    ASSERT_EQ(deviceStart(d, recordingProc), kNoError);
    va().runCycles(2, {d});
    va().setNextHostTime(d, 77);
    va().runCycles(1, {d});
    ASSERT_EQ(calls.now.size(), 3u);
    EXPECT_EQ(calls.now[0].sampleTime, 0.0);
    EXPECT_EQ(calls.now[0].hostTime, 1000u);
    EXPECT_EQ(calls.now[1].sampleTime, 441.0);
    EXPECT_EQ(calls.now[1].hostTime, 1000u + 10000000u);  // 441 frames at 44.1 kHz: 10 ms
    EXPECT_EQ(calls.now[1].flags, 7u);
    EXPECT_EQ(calls.now[2].hostTime, 77u);
    // The sample counter moves on by 441 in the third block too, although that block's host time
    // was set by hand: 3 * 441 is 1323.
    EXPECT_EQ(va().sampleTime(d), 3u * 441);
}

TEST_F(VirtualAudioTest, GeneratorsCaptureAndLoopbackCarrySamples) {
    DeviceID d = va().devices().at(0);
    ASSERT_EQ(writeDeviceValue(d, false, kDeviceBufferFrameSize, uint32_t{32}), kNoError);
    // At 44100 samples a second a 441 Hz sine repeats every 100 samples. A 32-frame block
    // therefore ends in mid-period, and a generator that restarted with each block would show: the
    // second block begins near 0.45, not at 0.
    va().setGenerator(d, 0, Generator::sine(441.0, 0.5f));
    va().setGenerator(d, 1, Generator::fromSamples({0.25f, -0.25f}));
    va().enableCapture(d, true);
    Calls calls;
    calls.outputValue = 0.125f;
    ASSERT_EQ(deviceAddIOProc(d, recordingProc, &calls), kNoError);
    ASSERT_EQ(deviceStart(d, recordingProc), kNoError);
    va().runCycles(2, {d});
    ASSERT_EQ(calls.inputs.size(), 2u);
    // 32 frames of 2 interleaved channels: frame f of channel c is at f * 2 + c.
    ASSERT_EQ(calls.inputs[0].size(), 64u);
    for (int f = 0; f < 32; ++f)
        EXPECT_NEAR(calls.inputs[0][f * 2], 0.5 * std::sin(2 * std::numbers::pi * 441.0 * f / 44100.0), 1e-6);
    EXPECT_EQ(calls.inputs[0][1], 0.25f);
    EXPECT_EQ(calls.inputs[0][3], -0.25f);
    // Frame 2 of channel 1: the two given samples are used up and are not repeated, so silence
    // follows.
    EXPECT_EQ(calls.inputs[0][5], 0.0f);
    // The sine continues across blocks.
    EXPECT_NEAR(calls.inputs[1][0], 0.5 * std::sin(2 * std::numbers::pi * 441.0 * 32 / 44100.0), 1e-6);
    std::vector<float> captured = va().captured(d);
    // Capture takes the output side: two blocks of 64 samples.
    ASSERT_EQ(captured.size(), 128u);
    EXPECT_EQ(captured[0], 0.125f);
    EXPECT_EQ(captured[1], 1.125f);

    // Output channel 1 loops back to input channel 0 one block later.
    va().setLoopback(d, 1, d, 0);
    va().runCycles(1, {d});
    // The third block's input carries what channel 1 played in the second, 0.125 + 1. The exact
    // value also shows that the loopback replaces the sine on this channel and is not mixed with
    // it. Index 62 is frame 31, the last of the block.
    EXPECT_EQ(calls.inputs[2][0], 1.125f);
    EXPECT_EQ(calls.inputs[2][62], 1.125f);
}

TEST_F(VirtualAudioTest, TheCaptureDumpIsAFloatWaveFile) {
    DeviceID d = va().devices().at(0);
    ASSERT_EQ(writeDeviceValue(d, false, kDeviceBufferFrameSize, uint32_t{32}), kNoError);
    va().enableCapture(d, true);
    Calls calls;
    calls.outputValue = 0.5f;
    ASSERT_EQ(deviceAddIOProc(d, recordingProc, &calls), kNoError);
    ASSERT_EQ(deviceStart(d, recordingProc), kNoError);
    va().runCycles(1, {d});
    const auto path = std::filesystem::temp_directory_path() / "lumetra-virtual-audio-capture.wav";
    ASSERT_TRUE(va().writeCaptureWav(d, path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The file is removed before the checks, so a failing assertion leaves nothing behind in the
    // temporary folder.
    std::filesystem::remove(path);
    // A 44-byte header, then 32 frames of 2 channels at 4 bytes: 300 bytes in all.
    ASSERT_EQ(bytes.size(), 44u + 64 * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(bytes[20], 3);   // float samples
    EXPECT_EQ(bytes[22], 2);   // channels
    float first = 0.0f;
    std::memcpy(&first, bytes.data() + 44, 4);
    EXPECT_EQ(first, 0.5f);
    // A file that cannot be created is reported by the return value.
    EXPECT_FALSE(va().writeCaptureWav(d, "/nonexistent-folder/x.wav"));
}

TEST_F(VirtualAudioTest, ListenersHearTheirSideAndRaisedFaults) {
    DeviceID d = va().devices().at(0);
    static std::vector<std::pair<bool, PropertyID>> heard;
    heard.clear();
    auto listener = [](DeviceID, uint32_t, bool isInput, PropertyID property, void*) -> Status {
        heard.emplace_back(isInput, property);
        return kNoError;
    };
    // The output side listens to everything, the input side to kDeviceStreams alone, both with the
    // same function; isInput tells the entries apart.
    ASSERT_EQ(deviceAddPropertyListener(d, 0, false, kPropertyWildcard, listener, nullptr), kNoError);
    ASSERT_EQ(deviceAddPropertyListener(d, 0, true, kDeviceStreams, listener, nullptr), kNoError);
    for (PropertyID p : {kDeviceOverload, kDeviceIsAlive, kDeviceBufferFrameSize, kDeviceStreamConfiguration,
                         kDeviceStreams})
        va().notifyDevice(d, false, p);
    va().notifyDevice(d, true, kDeviceOverload);  // no input listener for 'over'
    va().notifyDevice(d, true, kDeviceStreams);
    // Five from the output's wildcard listener and one from the input. kDeviceStreams was raised
    // on both sides, and each listener heard only its own.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0], (std::pair{false, kDeviceOverload}));
    EXPECT_EQ(heard[5], (std::pair{true, kDeviceStreams}));
    ASSERT_EQ(deviceRemovePropertyListener(d, 0, false, kPropertyWildcard, listener), kNoError);
    // A listener that is already gone cannot be removed again, and the notification after it adds
    // no entry.
    EXPECT_EQ(deviceRemovePropertyListener(d, 0, false, kPropertyWildcard, listener), kIllegalOperation);
    va().notifyDevice(d, false, kDeviceOverload);
    EXPECT_EQ(heard.size(), 6u);

    static int streamCalls = 0;
    streamCalls = 0;
    StreamID s = va().streams(d, true).at(0);
    auto streamListener = [](StreamID, uint32_t, PropertyID, void*) -> Status {
        ++streamCalls;
        return kNoError;
    };
    ASSERT_EQ(streamAddPropertyListener(s, 0, kPropertyWildcard, streamListener, nullptr), kNoError);
    va().notifyStream(s, kStreamPhysicalFormat);
    EXPECT_EQ(streamCalls, 1);
    EXPECT_EQ(streamRemovePropertyListener(s, 0, kPropertyWildcard, streamListener), kNoError);
}

TEST_F(VirtualAudioTest, RegistrationAndStartFaults) {
    DeviceID d = va().devices().at(0);
    Calls calls;
    va().failAddIOProc(kUnspecified);
    EXPECT_EQ(deviceAddIOProc(d, recordingProc, &calls), kUnspecified);
    // Setting kNoError lifts the planted fault, so that the registration the rest of the test
    // needs can succeed.
    va().failAddIOProc(kNoError);
    ASSERT_EQ(deviceAddIOProc(d, recordingProc, &calls), kNoError);
    va().failStart(kIllegalOperation);
    EXPECT_EQ(deviceStart(d, recordingProc), kIllegalOperation);
    // A failed start leaves no trace: the device is not running, and the cycle below does not
    // reach the procedure.
    EXPECT_FALSE(va().isRunning(d));
    va().runCycles(1, {d});
    EXPECT_TRUE(calls.devices.empty());
    uint32_t alive = 0;
    va().setAlive(d, false);
    ASSERT_EQ(readDeviceValue(d, false, kDeviceIsAlive, &alive), kNoError);
    EXPECT_EQ(alive, 0u);
    // With no status given, the planted fault answers as though the device lacked the property.
    va().failRead(d, kDeviceBufferFrameSizeRange);
    ValueRange range;
    EXPECT_EQ(readDeviceValue(d, false, kDeviceBufferFrameSizeRange, &range), kUnknownProperty);
}

}} // namespace
} // namespace lumetra::audio
