// The ALSA backend without a sound card: each test writes its own ALSA configuration (a
// null PCM as "default", a file PCM that writes a WAV over a null slave) and points
// ALSA_CONFIG_PATH at it. The null PCM takes every block at once, so the I/O thread runs
// as fast as it can and a test waits on a condition, not on the clock.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/AlsaAudio.h"
#include "platform/audio/PropertyAccess.h"

namespace lumetra::audio {
namespace { namespace LUMETRA_UNIT {

// An upper limit, not a delay: IoRun::waitFor returns as soon as its condition holds, so a passing
// test spends far less and a stuck I/O thread fails the test after 20 seconds instead of hanging
// it.
constexpr auto kBound = std::chrono::seconds(20);

// The backend as the only one the hardware calls reach, for the test's lifetime.
struct Installed {
    explicit Installed(AlsaAudio& alsa) { installBackends({&alsa}); }
    // Declare an Installed after its AlsaAudio, as the tests do. Locals are destroyed in reverse
    // order, so the backend list is reset while the AlsaAudio it points to still exists.
    ~Installed() { resetBackends(); }
};

class AlsaAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/lumetra-alsa-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        wavPath_ = folder_ + "/out.wav";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before ALSA can read it. ALSA_CONFIG_PATH takes the place of the system's
        // main configuration, which is why "null" is defined here too: the file PCM names it as
        // its slave. The "!" makes the definition of "default" replace an earlier one instead of
        // merging with it.
        std::ofstream(folder_ + "/asound.conf")
            << "pcm.null { type null }\n"
               "pcm.!default { type null }\n"
               "pcm.wavout {\n"
               "    type file\n"
               "    slave.pcm \"null\"\n"
               "    file \"" << wavPath_ << "\"\n"
               "    format \"wav\"\n"
               "}\n";
        setenv("ALSA_CONFIG_PATH", (folder_ + "/asound.conf").c_str(), 1);
        // ALSA keeps the parsed configuration in a process-wide cache. Dropping it makes the next
        // open load the file of this test's folder.
        snd_config_update_free_global();
    }
    void TearDown() override {
        snd_config_update_free_global();
        unsetenv("ALSA_CONFIG_PATH");
        // Setting LUMETRA_KEEP_ALSA to any value, even an empty one, leaves the folder in place so
        // that the configuration and the WAV can be looked at after the run.
        if (!getenv("LUMETRA_KEEP_ALSA")) std::filesystem::remove_all(folder_);
    }
    static DeviceID byName(AlsaAudio& alsa, const std::string& name) {
        for (DeviceID id : alsa.devices()) {
            char text[128] = {};
            if (readDeviceProperty(id, 0, false, kDeviceName, text, sizeof text) == kNoError && name == text)
                return id;
        }
        return 0;
    }
    static StreamID outputStream(DeviceID device) {
        StreamID stream = 0;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one. The same holds in formats().
        EXPECT_EQ(readDeviceValue(device, false, kDeviceStreams, &stream), kNoError);
        return stream;
    }
    static std::vector<StreamFormat> formats(StreamID stream) {
        std::vector<StreamFormat> list(4096);
        uint32_t size = 0;
        EXPECT_EQ(readStreamProperty(stream, 0, kStreamPhysicalFormats, list.data(),
                                     static_cast<uint32_t>(list.size() * sizeof(StreamFormat)), &size),
                  kNoError);
        // The read fills at most the 4096 entries reserved above and reports in size the bytes it
        // used, so the division cuts the list down to the real entries.
        list.resize(size / sizeof(StreamFormat));
        return list;
    }

    std::string folder_;
    std::string wavPath_;
};

// What the I/O procedures of these tests share with the test thread.
struct IoRun {
    // Guards the fields below while the I/O thread runs: the procedures and the listener change
    // them under it, and the test thread takes it to look at them.
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t blocks = 0;
    uint64_t target = 0;
    int32_t overloads = 0;
    int32_t deaths = 0;
    // Position of the next sine frame, carried from block to block so that the wave has no seam.
    // It is also the number of frames generated so far, which the file test compares with the WAV.
    uint64_t frame = 0;
    bool stall = false;

    // Evaluates the predicate with the mutex held and returns its last result, so false means that
    // kBound ran out. The predicate must not lock this mutex again, as it is not recursive, and it
    // is looked at again when a procedure or listener notifies.
    template <typename Predicate>
    bool waitFor(Predicate predicate) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kBound, predicate);
    }
};

// The sine of the file test: 16-bit values, so that float → S16 is exact.
int16_t sineAt(uint64_t n, uint32_t channel) {
    return static_cast<int16_t>(
        std::lround(12000.0 * std::sin(2.0 * std::numbers::pi * 441.0 * static_cast<double>(n) / 44100.0 + channel)));
}

Status countingProc(DeviceID, const TimeStamp*, const BufferList*, const TimeStamp*, BufferList* output,
                    const TimeStamp*, void* clientData) {
    auto* run = static_cast<IoRun*>(clientData);
    std::lock_guard lock(run->mutex);
    // Writes the sine until the test's target, silence after it.
    if (output && output->numberBuffers == 1) {
        auto* samples = static_cast<float*>(output->buffers[0].data);
        const uint32_t channels = output->buffers[0].numberChannels;
        // The byte size covers all interleaved channels at 4 bytes per float: 2048 bytes in stereo
        // are 2048 / 4 / 2 = 256 frames.
        const uint32_t frames = output->buffers[0].dataByteSize / 4 / channels;
        // The frame counter advances in the outer loop, so both channels of a frame are computed
        // from the same n. Dividing by 32768 loses nothing, since a float holds any 16-bit integer
        // and the divisor is a power of two.
        for (uint32_t f = 0; f < frames; ++f, ++run->frame)
            for (uint32_t c = 0; c < channels; ++c)
                samples[f * channels + c] = static_cast<float>(sineAt(run->frame, c)) / 32768.0f;
    }
    // Counted after the samples are written, and also when there was no output to fill, so a block
    // the test has seen is a finished one.
    ++run->blocks;
    run->changed.notify_all();
    return kNoError;
}

// One listener serves both events. A test registers it for the property it cares about and waits
// on the matching counter; the notification wakes waitFor.
Status eventListener(DeviceID, uint32_t, bool, PropertyID property, void* clientData) {
    auto* run = static_cast<IoRun*>(clientData);
    std::lock_guard lock(run->mutex);
    if (property == kDeviceOverload) ++run->overloads;
    if (property == kDeviceIsAlive) ++run->deaths;
    run->changed.notify_all();
    return kNoError;
}

TEST(AlsaConversion, RoundTripsAndClipsEveryFormatAtItsBounds) {
    struct Case {
        AlsaSampleFormat format;
        size_t bytes;
        // The step is 1 / 2^(bits - 1), for example 1 / 8388608 for 24 bits. It is 0 for float32,
        // whose branch ends before the clipping checks use it.
        double step;  // one least significant bit
    };
    const Case cases[] = {{AlsaSampleFormat::s16, 2, 1.0 / 32768},
                          {AlsaSampleFormat::s24Packed, 3, 1.0 / 8388608},
                          {AlsaSampleFormat::s32, 4, 1.0 / 2147483648.0},
                          {AlsaSampleFormat::float32, 4, 0.0}};
    // The values inside the range are 0 and signed powers of two, which each of these formats
    // stores exactly, so the round trip can be compared with EXPECT_EQ. The last ones on either
    // side of full scale test the clipping.
    const std::vector<float> in = {0.0f, 0.5f, -0.5f, -1.0f, 1.0f, 1.5f, -1.5f, 0.25f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> raw(in.size() * c.bytes);
        floatToAlsa(c.format, in.data(), raw.data(), in.size());
        std::vector<float> out(in.size());
        alsaToFloat(c.format, raw.data(), out.data(), in.size());
        if (c.format == AlsaSampleFormat::float32) {
            EXPECT_EQ(out, in);  // stored as it is, unclipped
            continue;
        }
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.5f);
        EXPECT_EQ(out[2], -0.5f);
        EXPECT_EQ(out[3], -1.0f);
        // Full scale and beyond clip to the largest positive value, one step below 1.
        EXPECT_NEAR(out[4], 1.0 - c.step, 1e-9);
        // The tolerance is needed for s32: 1 - 1 / 2^31 does not fit in a float and comes back as
        // 1.0, about 4.7e-10 away from the expected value. For s16 the result is exactly 32767 /
        // 32768.
        EXPECT_NEAR(out[5], 1.0 - c.step, 1e-9);
        // The negative side reaches full scale: -1.0 is itself a valid integer value, so -1.5
        // clips to -1.0 and not to one step short of it.
        EXPECT_EQ(out[6], -1.0f);
        EXPECT_EQ(out[7], 0.25f);
    }
    // Little-endian storage, whatever the host.
    const float half = 0.5f;
    uint8_t s16[2];
    // 0.5 × 32768 is 16384, or 0x4000, so the low byte 0x00 comes first and 0x40 second. In 24
    // bits the same value is 0x400000, which gives 00 00 40.
    floatToAlsa(AlsaSampleFormat::s16, &half, s16, 1);
    EXPECT_EQ(s16[0], 0x00);
    EXPECT_EQ(s16[1], 0x40);
    uint8_t s24[3];
    floatToAlsa(AlsaSampleFormat::s24Packed, &half, s24, 1);
    EXPECT_EQ(s24[0], 0x00);
    EXPECT_EQ(s24[1], 0x00);
    EXPECT_EQ(s24[2], 0x40);
}

TEST_F(AlsaAudioTest, ListsDefaultFirstThenCardsThenTheConfiguredPcms) {
    AlsaAudio alsa({"wavout"});
    Installed installed(alsa);
    const std::vector<DeviceID> list = alsa.devices();
    ASSERT_GE(list.size(), 2u);
    char name[128] = {};
    ASSERT_EQ(readDeviceProperty(list.front(), 0, false, kDeviceName, name, sizeof name), kNoError);
    EXPECT_STREQ(name, "Default");
    EXPECT_EQ(alsa.pcmName(list.front()), "default");
    // The PCMs passed to the constructor come after the cards, so back() finds "wavout" however
    // many cards the machine has. The file test below relies on this order.
    EXPECT_EQ(alsa.pcmName(list.back()), "wavout");
    EXPECT_EQ(alsa.defaultOutputDevice(), list.front());
    uint32_t transport = 0;
    EXPECT_EQ(readDeviceValue(list.front(), false, kDeviceTransportType, &transport), kNoError);
    EXPECT_EQ(transport, kTransportBuiltIn);
    if (AlsaAudio::cardCount() == 0) {
        EXPECT_EQ(list.size(), 2u) << "no card, so only Default and the file PCM";
    }
    // A PCM that does not exist is not listed.
    AlsaAudio missing({"nosuchpcm"});
    // Both objects list the same default and cards, so the difference of one is "wavout", with
    // nothing in its place for the name that cannot be opened.
    EXPECT_EQ(missing.devices().size(), list.size() - 1);
}

TEST_F(AlsaAudioTest, CardsAreListedByNameAndDriver) {
    if (AlsaAudio::cardCount() == 0) GTEST_SKIP() << "no sound card (/dev/snd absent): nothing to list";
    AlsaAudio alsa;
    Installed installed(alsa);
    // Default and at least one hw:N device (a card whose PCMs are busy may be missing).
    ASSERT_GE(alsa.devices().size(), 2u);
    const DeviceID card = alsa.devices()[1];
    // rfind with position 0 can match only at the start of the string, so this is a test for the
    // prefix "hw:".
    EXPECT_EQ(alsa.pcmName(card).rfind("hw:", 0), 0u);
    uint32_t transport = 0;
    EXPECT_EQ(readDeviceValue(card, false, kDeviceTransportType, &transport), kNoError);
    EXPECT_TRUE(transport == kTransportBuiltIn || transport == kTransportUSB);
}

TEST_F(AlsaAudioTest, NullPcmOffersTheFormatsAndSizes) {
    AlsaAudio alsa;
    Installed installed(alsa);
    const DeviceID device = alsa.devices().front();
    const std::vector<StreamFormat> list = formats(outputStream(device));
    // Returns the bytes per frame of the matching format, or 0 when there is none, so one
    // comparison checks both that a format is offered and how it is packed. For example, 32
    // channels of 32 bits give 32 × 4 = 128.
    auto offers = [&](double rate, uint32_t channels, uint32_t bits, bool isFloat) {
        for (const StreamFormat& f : list)
            if (f.sampleRate == rate && f.channelsPerFrame == channels && f.bitsPerChannel == bits &&
                bool(f.formatFlags & kFormatFlagIsFloat) == isFloat)
                return f.bytesPerFrame;
        return 0u;
    };
    EXPECT_EQ(offers(44100, 2, 16, false), 4u);
    EXPECT_EQ(offers(48000, 2, 24, false), 6u);  // packed in three bytes
    EXPECT_EQ(offers(96000, 32, 32, false), 128u);
    EXPECT_EQ(offers(192000, 1, 32, true), 4u);
    EXPECT_EQ(offers(44100, 3, 16, false), 0u);  // not among the listed channel counts

    StreamFormat current;
    ASSERT_EQ(readStreamProperty(outputStream(device), 0, kStreamPhysicalFormat, &current, sizeof current), kNoError);
    EXPECT_EQ(current.sampleRate, 44100.0);
    EXPECT_EQ(current.bitsPerChannel, 16u);
    // The device's stream format is what the I/O procedure sees, 32-bit float, while the physical
    // format read above is the 16-bit one the PCM takes. The backend converts between the two.
    StreamFormat virtualFormat;
    ASSERT_EQ(readDeviceValue(device, false, kDeviceStreamFormat, &virtualFormat), kNoError);
    EXPECT_EQ(virtualFormat.bitsPerChannel, 32u);
    EXPECT_TRUE(virtualFormat.formatFlags & kFormatFlagIsFloat);

    ValueRange range;
    ASSERT_EQ(readDeviceValue(device, false, kDeviceBufferFrameSizeRange, &range), kNoError);
    EXPECT_EQ(range.minimum, 32.0);
    EXPECT_EQ(range.maximum, 2048.0);
    // The block size at the bounds, one inside and one outside.
    const struct {
        uint32_t frames;
        bool accepted;
    } sizes[] = {{31, false}, {32, true}, {33, true}, {2047, true}, {2048, true}, {2049, false}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.frames);
        EXPECT_EQ(writeDeviceValue(device, false, kDeviceBufferFrameSize, s.frames) == kNoError, s.accepted);
    }
    // The loop left the size at 2048, the last one accepted. The value set here is the one the
    // stream configuration below reflects: 2 channels × 256 frames × 4 bytes = 2048 bytes.
    ASSERT_EQ(writeDeviceValue(device, false, kDeviceBufferFrameSize, 256u), kNoError);
    uint32_t latency = 0;
    // Starts at a value that cannot be right, so a read that reports success without storing
    // anything fails the check. The other 99s in this file serve the same purpose.
    uint32_t safety = 99;
    EXPECT_EQ(readDeviceValue(device, false, kDeviceLatency, &latency), kNoError);
    // Both sides on: the output waits one period behind the one drained (the block the engine adds).
    EXPECT_EQ(latency, 0u);
    EXPECT_EQ(readDeviceValue(device, false, kDeviceSafetyOffset, &safety), kNoError);
    EXPECT_EQ(safety, 0u);
    // A BufferList ends in an array of buffers, so its storage is sized in bytes for the number of
    // buffers and then viewed through the struct.
    std::vector<uint8_t> config(bufferListSize(1));
    ASSERT_EQ(readDeviceProperty(device, 0, false, kDeviceStreamConfiguration, config.data(),
                                 static_cast<uint32_t>(config.size())),
              kNoError);
    const auto* buffers = reinterpret_cast<const BufferList*>(config.data());
    EXPECT_EQ(buffers->numberBuffers, 1u);
    EXPECT_EQ(buffers->buffers[0].numberChannels, 2u);
    EXPECT_EQ(buffers->buffers[0].dataByteSize, 2u * 256u * 4u);
    // No clock sources.
    uint32_t size = 99;
    bool writable = true;
    EXPECT_EQ(deviceGetPropertyInfo(device, 0, false, kDeviceClockSources, &size, &writable), kNoError);
    EXPECT_EQ(size, 0u);
    // A format the PCM does not offer is refused and the current one stays.
    StreamFormat odd = current;
    odd.channelsPerFrame = 3;
    EXPECT_NE(writeStreamProperty(outputStream(device), 0, kStreamPhysicalFormat, &odd, sizeof odd), kNoError);
}

TEST_F(AlsaAudioTest, RunsTheProcedureAndRefusesVolumeWritesWhilePlaying) {
    AlsaAudio alsa;
    Installed installed(alsa);
    const DeviceID device = alsa.devices().front();
    IoRun run;
    ASSERT_EQ(alsa.deviceAddIOProc(device, countingProc, &run), kNoError);
    ASSERT_EQ(alsa.deviceStart(device, countingProc), kNoError);
    ASSERT_TRUE(run.waitFor([&] { return run.blocks >= 10; }));
    bool writable = true;
    uint32_t size = 0;
    EXPECT_EQ(deviceGetPropertyInfo(device, 1, false, kDeviceVolumeScalar, &size, &writable), kNoError);
    EXPECT_FALSE(writable);
    EXPECT_EQ(writeDeviceValue(device, false, kDeviceVolumeScalar, 0.5f, 1u), kIllegalOperation);
    EXPECT_EQ(alsa.deviceSetProperty(device, 1, false, kDeviceVolumeScalar, 4, &writable), kIllegalOperation);
    // Ten blocks beyond this count show that the thread is still working after the refused writes;
    // the total alone would also include blocks from before them.
    uint64_t seen = 0;
    {
        std::lock_guard lock(run.mutex);
        seen = run.blocks;
    }
    EXPECT_TRUE(run.waitFor([&] { return run.blocks >= seen + 10; })) << "playback keeps running";
    EXPECT_TRUE(alsa.isRunning(device));
    // The block size cannot change under a running PCM.
    EXPECT_EQ(writeDeviceValue(device, false, kDeviceBufferFrameSize, 256u), kIllegalOperation);
    EXPECT_EQ(alsa.deviceStop(device, countingProc), kNoError);
    EXPECT_FALSE(alsa.isRunning(device));
    EXPECT_EQ(alsa.deviceRemoveIOProc(device, countingProc), kNoError);
}

TEST_F(AlsaAudioTest, AnXrunRaisesOverloadAndPlaybackRecovers) {
    AlsaAudio alsa;
    Installed installed(alsa);
    const DeviceID device = alsa.devices().front();
    IoRun run;
    // Registered before the start, so that no event from the running device can be missed.
    ASSERT_EQ(alsa.deviceAddPropertyListener(device, 0, false, kDeviceOverload, eventListener, &run), kNoError);
    ASSERT_EQ(alsa.deviceAddIOProc(device, countingProc, &run), kNoError);
    ASSERT_EQ(alsa.deviceStart(device, countingProc), kNoError);
    ASSERT_TRUE(run.waitFor([&] { return run.blocks >= 2; }));
    // EPIPE is the code ALSA returns for an underrun or overrun. It is the one error here that
    // must raise the overload notification.
    alsa.injectTransferError(device, -EPIPE);
    ASSERT_TRUE(run.waitFor([&] { return run.overloads == 1; }));
    uint64_t seen = 0;
    {
        std::lock_guard lock(run.mutex);
        seen = run.blocks;
    }
    EXPECT_TRUE(run.waitFor([&] { return run.blocks >= seen + 10; })) << "the PCM was prepared again";
    uint32_t alive = 0;
    EXPECT_EQ(readDeviceValue(device, false, kDeviceIsAlive, &alive), kNoError);
    EXPECT_EQ(alive, 1u);
    // The I/O thread writes to run, which was declared after alsa and is therefore destroyed
    // first, so the device has to be stopped before this scope ends.
    EXPECT_EQ(alsa.deviceStop(device, countingProc), kNoError);
}

TEST_F(AlsaAudioTest, AnyOtherTransferErrorIsRecoveredByOpeningThePcmAgain) {
    // A fresh backend for each code, so that one recovery cannot hide the failure of the next.
    // Even ENODEV must recover here, because the configuration still has a "default" that can be
    // opened; the test of the lost device takes that away.
    for (const int error : {-EIO, -EBADFD, -ENODEV, -EINTR}) {
        SCOPED_TRACE(error);
        AlsaAudio alsa;
        Installed installed(alsa);
        const DeviceID device = alsa.devices().front();
        IoRun run;
        ASSERT_EQ(alsa.deviceAddPropertyListener(device, 0, false, kDeviceIsAlive, eventListener, &run), kNoError);
        ASSERT_EQ(alsa.deviceAddIOProc(device, countingProc, &run), kNoError);
        ASSERT_EQ(alsa.deviceStart(device, countingProc), kNoError);
        ASSERT_TRUE(run.waitFor([&] { return run.blocks >= 2; }));
        alsa.injectTransferError(device, error);
        const uint64_t before = alsa.cycles(device);
        // The injected error is taken by the next transfer; ten cycles later it is long past.
        ASSERT_TRUE(run.waitFor([&] { return alsa.cycles(device) >= before + 10; })) << "the PCM runs again";
        uint32_t alive = 0;
        EXPECT_EQ(readDeviceValue(device, false, kDeviceIsAlive, &alive), kNoError);
        EXPECT_EQ(alive, 1u);
        EXPECT_TRUE(alsa.isRunning(device));
        {
            std::lock_guard lock(run.mutex);
            EXPECT_EQ(run.deaths, 0);
        }
        EXPECT_EQ(alsa.deviceStop(device, countingProc), kNoError);
    }
}

TEST_F(AlsaAudioTest, ALostDeviceRaisesIsAliveAndCannotStartAgain) {
    AlsaAudio alsa;
    Installed installed(alsa);
    const DeviceID device = alsa.devices().front();
    IoRun run;
    ASSERT_EQ(alsa.deviceAddPropertyListener(device, 0, false, kDeviceIsAlive, eventListener, &run), kNoError);
    ASSERT_EQ(alsa.deviceAddIOProc(device, countingProc, &run), kNoError);
    ASSERT_EQ(alsa.deviceStart(device, countingProc), kNoError);
    ASSERT_TRUE(run.waitFor([&] { return run.blocks >= 2; }));
    // The device goes away: the configuration no longer has it, so opening it again fails.
    // A new file, not the old one rewritten: ALSA sees a new inode at once, while a rewrite
    // within the same second could pass unnoticed.
    std::ofstream(folder_ + "/asound.new") << "pcm.null { type null }\n"
                                              "pcm.!default { type hw card 31 device 7 }\n";
    // The rename puts the complete new file in place in one step. It has to come before the
    // injected error: with the old configuration the reopening would succeed and no death would be
    // reported.
    std::filesystem::rename(folder_ + "/asound.new", folder_ + "/asound.conf");
    alsa.injectTransferError(device, -ENODEV);
    ASSERT_TRUE(run.waitFor([&] { return run.deaths == 1; }));
    uint32_t alive = 1;
    EXPECT_EQ(readDeviceValue(device, false, kDeviceIsAlive, &alive), kNoError);
    EXPECT_EQ(alive, 0u);
    // Stopping a dead device still succeeds, so a client can clean up in the usual way; it is the
    // next start that is refused.
    EXPECT_EQ(alsa.deviceStop(device, countingProc), kNoError);
    EXPECT_EQ(alsa.deviceStart(device, countingProc), kBadDevice);
}

// Adds to the shared counters the distance in frames between the stamps of each block: how far the
// input lies behind "now" and how far the output lies ahead of it.
struct StampRun : IoRun {
    std::vector<double> inputBehind;
    std::vector<double> outputAhead;
};

Status stampingProc(DeviceID, const TimeStamp* now, const BufferList* input, const TimeStamp* inputTime,
                    BufferList* output, const TimeStamp* outputTime, void* clientData) {
    // The client data must point to a StampRun; a plain IoRun has no vectors to append to.
    auto* run = static_cast<StampRun*>(clientData);
    std::lock_guard lock(run->mutex);
    // A side that is switched off has no buffers, so its vector stays empty. The test uses that to
    // see which sides really ran.
    if (input && input->numberBuffers) run->inputBehind.push_back(now->sampleTime - inputTime->sampleTime);
    if (output && output->numberBuffers) run->outputAhead.push_back(outputTime->sampleTime - now->sampleTime);
    ++run->blocks;
    run->changed.notify_all();
    return kNoError;
}

// What the device reports plus the block it leaves to the engine is what its stamps say, with
// either side alone and both together; counted once, a duplex round trip is the two periods of
// silence ahead of the first block.
TEST_F(AlsaAudioTest, ReportedLatencyPlusTheBlockIsWhatTheStampsSay) {
    const struct {
        bool input;
        bool output;
        uint32_t frames;
        // The totals are the reported latency plus one block. With both sides on at 256 frames,
        // each side is 0 + 256, a round trip of 512. Output alone at 256 is 256 + 256 = 512, as
        // both periods are then counted on the output.
        uint32_t inputTotal;
        uint32_t outputTotal;
    } cases[] = {
        {true, true, 256, 256, 256}, {true, true, 128, 128, 128},  {false, true, 256, 0, 512},
        {false, true, 128, 0, 256},  {true, false, 256, 256, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << " output " << c.output << " frames " << c.frames);
        AlsaAudio alsa;
        Installed installed(alsa);
        const DeviceID device = alsa.devices().front();
        // Chooses the sides before the latency is read and the device started, because the
        // expected output latency depends on whether the input is on: 0 frames with it, one block
        // without it.
        for (bool isInput : {true, false}) {
            std::vector<uint8_t> usage(streamUsageSize(1));
            auto* use = reinterpret_cast<StreamUsage*>(usage.data());
            use->ioProc = reinterpret_cast<void*>(&stampingProc);
            use->numberStreams = 1;
            use->isEnabled[0] = (isInput ? c.input : c.output) ? 1 : 0;
            ASSERT_EQ(writeDeviceProperty(device, 0, isInput, kDeviceStreamUsage, usage.data(),
                                          static_cast<uint32_t>(usage.size())),
                      kNoError);
        }
        ASSERT_EQ(writeDeviceValue(device, false, kDeviceBufferFrameSize, c.frames), kNoError);
        uint32_t inputLatency = 99;
        uint32_t outputLatency = 99;
        ASSERT_EQ(readDeviceValue(device, true, kDeviceLatency, &inputLatency), kNoError);
        ASSERT_EQ(readDeviceValue(device, false, kDeviceLatency, &outputLatency), kNoError);
        StampRun run;
        ASSERT_EQ(alsa.deviceAddIOProc(device, stampingProc, &run), kNoError);
        ASSERT_EQ(alsa.deviceStart(device, stampingProc), kNoError);
        ASSERT_TRUE(run.waitFor([&] { return run.blocks >= 8; }));
        // Read again while running: the granted buffer is known now.
        uint32_t runningOutput = 99;
        ASSERT_EQ(readDeviceValue(device, false, kDeviceLatency, &runningOutput), kNoError);
        ASSERT_EQ(alsa.deviceStop(device, stampingProc), kNoError);
        EXPECT_EQ(alsa.deviceRemoveIOProc(device, stampingProc), kNoError);
        // The value given before the start must hold while running, since a client may have
        // computed its delays from it already.
        EXPECT_EQ(runningOutput, outputLatency);
        std::lock_guard lock(run.mutex);
        // Checked before the loops, which would pass without comparing anything if a side that
        // should run had delivered no stamps.
        EXPECT_EQ(run.inputBehind.empty(), !c.input);
        EXPECT_EQ(run.outputAhead.empty(), !c.output);
        for (double behind : run.inputBehind) {
            EXPECT_EQ(behind, double(inputLatency + c.frames));
            EXPECT_EQ(behind, double(c.inputTotal));
        }
        for (double ahead : run.outputAhead) {
            EXPECT_EQ(ahead, double(outputLatency + c.frames));
            EXPECT_EQ(ahead, double(c.outputTotal));
        }
    }
}

TEST_F(AlsaAudioTest, FilePcmWritesTheConvertedSamplesToAWav) {
    constexpr uint32_t kBlocks = 20;
    constexpr uint32_t kFrameSize = 256;
    // Declared outside the inner block because it is needed after the backend is gone. The block
    // ends the AlsaAudio before the WAV is opened for reading.
    uint64_t produced = 0;
    {
        AlsaAudio alsa({"wavout"});
        Installed installed(alsa);
        const DeviceID device = alsa.devices().back();
        ASSERT_EQ(alsa.pcmName(device), "wavout");
        // Playback alone, as the engine asks when it records nothing: no silence goes ahead.
        std::vector<uint8_t> usage(streamUsageSize(1));
        auto* record = reinterpret_cast<StreamUsage*>(usage.data());
        record->ioProc = reinterpret_cast<void*>(&countingProc);
        record->numberStreams = 1;
        // With the input off, frame n of the file is frame n of the sine. Silence ahead of the
        // first block would shift the whole comparison.
        record->isEnabled[0] = 0;
        ASSERT_EQ(writeDeviceProperty(device, 0, true, kDeviceStreamUsage, usage.data(),
                                      static_cast<uint32_t>(usage.size())),
                  kNoError);
        ASSERT_EQ(writeDeviceValue(device, false, kDeviceBufferFrameSize, kFrameSize), kNoError);
        IoRun run;
        ASSERT_EQ(alsa.deviceAddIOProc(device, countingProc, &run), kNoError);
        ASSERT_EQ(alsa.deviceStart(device, countingProc), kNoError);
        ASSERT_TRUE(run.waitFor([&] { return run.blocks >= kBlocks; }));
        ASSERT_EQ(alsa.deviceStop(device, countingProc), kNoError);
        // Read without the mutex, which relies on the procedure not being called again once
        // deviceStop has returned. It can be more than 20 × 256 = 5120 frames, as the thread runs
        // on between the wait and the stop.
        produced = run.frame;
    }
    std::ifstream file(wavPath_, std::ios::binary);
    ASSERT_TRUE(file) << wavPath_;
    const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(wav.size(), 44u);
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(wav[at] | (wav[at + 1] << 8)); };
    // Joins two little-endian halves. The rate 44100 is 0xAC44, stored as 44 AC 00 00: u16(24)
    // gives 0xAC44 and u16(26) gives 0.
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u16(22), 2u);       // channels
    EXPECT_EQ(u32(24), 44100u);   // rate
    EXPECT_EQ(u16(34), 16u);      // bits
    const size_t data = 44;
    // Counted from the file's length and not from the sizes in its header. A frame is 2 channels ×
    // 2 bytes = 4 bytes.
    const size_t frames = (wav.size() - data) / 4;
    // Every frame the procedure made, then the silence of the blocks before the thread stopped.
    ASSERT_GE(produced, size_t{kBlocks} * kFrameSize);
    ASSERT_GE(frames, produced);
    for (size_t n = 0; n < frames; ++n)
        for (uint32_t c = 0; c < 2; ++c) {
            // The cast restores the sign: the stored bytes FF FF read as 65535 and become -1.
            const auto sample = static_cast<int16_t>(u16(data + n * 4 + c * 2));
            // ASSERT ends the test at the first wrong sample, which names the place where the
            // output went off, instead of reporting thousands of failures after it.
            ASSERT_EQ(sample, n < produced ? sineAt(n, c) : 0) << "frame " << n << " channel " << c;
        }
}

}} // namespace
} // namespace lumetra::audio
