// The whole engine over the built-in driver on ALSA without a sound card: the test's own
// ALSA configuration gives a file PCM (a WAV over a null slave) that the engine opens by
// name, runs on and closes.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/CADeviceList.h"
#include "engine/builtin/CoreAudioDriver.h"
#include "engine/builtin/tests/TestSine.h"
#include "engine/bus/BusEngine.h"
#include "engine/threads/EngineThreads.h"
#include "platform/audio/AlsaAudio.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace audio;

// The sine starts two seconds in, after the silence that follows the engine's start.
constexpr int32_t kSineFrames = 44100;
constexpr int32_t kSineStart = 2 * 44100;
std::vector<uint8_t> gSine;

// The null slave runs the device many times faster than real time, faster than the engine's
// look-ahead comes round: the sine is queued on the first request, whatever its window.
std::atomic<bool> gSineQueued{false};

int32_t feedSine(int32_t, int32_t, uint32_t channel) {
    if (channel != 0 || gSineQueued.exchange(true)) return 1;
    engineQueuePlayRequest(testing::sineRequest(gSine, kSineStart));
    return 1;
}

// The interleaved samples of a WAV the file PCM wrote, as floats, whatever its format.
struct WavSamples {
    int32_t channels = 0;
    int32_t bits = 0;
    std::vector<double> samples;
};

// The file PCM writes the PCM tag for float samples too: the format the driver chose says
// which they are.
WavSamples readWav(const std::vector<uint8_t>& wav, bool isFloat) {
    WavSamples out;
    auto le = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(wav[at + i]) << (8 * i);
        return v;
    };
    if (wav.size() < 44) return out;
    out.channels = int32_t(le(22, 2));
    out.bits = int32_t(le(34, 2));
    const size_t width = size_t(out.bits / 8);
    if (width == 0) return out;
    for (size_t at = 44; at + width <= wav.size(); at += width) {
        if (isFloat && width == 4) {
            const uint32_t bits = le(at, 4);
            float f;
            std::memcpy(&f, &bits, 4);
            out.samples.push_back(f);
        } else {
            const uint32_t raw = le(at, int(width)) << (32 - 8 * width);
            out.samples.push_back(double(int32_t(raw)) / 2147483648.0);
        }
    }
    return out;
}

class EngineOnAlsa : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lumetra-engine-alsa-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        wav_ = folder_ + "/out.wav";
        std::ofstream(folder_ + "/asound.conf")
            << "pcm.null { type null }\n"
               "pcm.!default { type null }\n"
               // A plain file PCM: capture through it would write into the same WAV, so the
               // engine must not open it for capture while nothing records or monitors.
               "pcm.wavout { type file slave.pcm \"null\" file \"" << wav_ << "\" format \"wav\" }\n";
        setenv("ALSA_CONFIG_PATH", (folder_ + "/asound.conf").c_str(), 1);
        snd_config_update_free_global();
        resetBackends();
        VirtualAudio::instance().reset();
        CADeviceList::instance().reset();
        CoreAudioDriver::instance().reset();
        engineCallsReset();
        bsioHostReset();
        alsa_ = std::make_unique<AlsaAudio>(std::vector<std::string>{"wavout"});
        // The program's device order: the real devices first, the virtual one last.
        installBackends({alsa_.get(), &VirtualAudio::instance()});
    }
    void TearDown() override {
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        CoreAudioDriver::instance().reset();
        CADeviceList::instance().reset();
        resetBackends();
        alsa_.reset();
        snd_config_update_free_global();
        unsetenv("ALSA_CONFIG_PATH");
        std::filesystem::remove_all(folder_);
    }

    // The null slave takes blocks as fast as they come, so a stalled wait would fill the disk
    // at the thread's full speed: waits end once the WAV holds more than any test reads.
    bool wavHasRoom() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(wav_, error);
        return error || size < (uint64_t(256) << 20);
    }

    std::vector<uint8_t> readOutput() const {
        std::ifstream file(wav_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::string folder_;
    std::string wav_;
    std::unique_ptr<AlsaAudio> alsa_;
};

TEST_F(EngineOnAlsa, OpensTheFilePcmByNameRunsAndWritesTheWav) {
    const DeviceID device = alsa_->devices().back();
    ASSERT_EQ(alsa_->pcmName(device), "wavout");
    setenv("LUMETRA_AUDIO_DEVICE", "wavout", 1);
    const int32_t opened = engineOpen(nullptr);
    unsetenv("LUMETRA_AUDIO_DEVICE");
    ASSERT_EQ(opened, 1) << std::hex << engineTakeErrorFlags(nullptr);
    char name[33] = {};
    ASSERT_EQ(engineGetCurrentDriverName(name), 1);
    EXPECT_STREQ(name, "wavout");
    EXPECT_TRUE(bsioHost().started());
    EXPECT_TRUE(alsa_->isRunning(device)) << "the refused 'vold' writes did not stop the driver";
    EXPECT_FALSE(alsa_->isCapturing(device)) << "nothing records or monitors";
    // The physical format the driver chose is the one the WAV is written in.
    StreamID stream = 0;
    uint32_t size = sizeof stream;
    ASSERT_EQ(alsa_->deviceGetProperty(device, 0, false, kDeviceStreams, &size, &stream), kNoError);
    StreamFormat chosen;
    size = sizeof chosen;
    ASSERT_EQ(alsa_->streamGetProperty(stream, 0, kStreamPhysicalFormat, &size, &chosen), kNoError);
    // The null slave takes every block at once: the thread runs ahead of real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (alsa_->cycles(device) < 50 && std::chrono::steady_clock::now() < until && wavHasRoom())
        std::this_thread::yield();
    EXPECT_GE(alsa_->cycles(device), 50u);
    engineClose();
    EXPECT_FALSE(alsa_->isRunning(device));

    std::ifstream file(wav_, std::ios::binary);
    ASSERT_TRUE(file);
    const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(wav.size(), 44u + 50u * 4u * 32u);
    EXPECT_EQ(wav[22], chosen.channelsPerFrame);
    EXPECT_EQ(wav[34], chosen.bitsPerChannel);
    EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, static_cast<int32_t>(chosen.sampleRate));
}

TEST_F(EngineOnAlsa, TheWavHoldsTheEnginesSineSampleForSample) {
    gSine = testing::sineWords(kSineFrames);
    gSineQueued = false;
    const DeviceID device = alsa_->devices().back();
    setenv("LUMETRA_AUDIO_DEVICE", "wavout", 1);
    const int32_t opened = engineOpen(nullptr);
    unsetenv("LUMETRA_AUDIO_DEVICE");
    ASSERT_EQ(opened, 1) << std::hex << engineTakeErrorFlags(nullptr);
    const double rate = engineGetSampleRate();
    StreamID stream = 0;
    uint32_t size = sizeof stream;
    ASSERT_EQ(alsa_->deviceGetProperty(device, 0, false, kDeviceStreams, &size, &stream), kNoError);
    StreamFormat chosen;
    size = sizeof chosen;
    ASSERT_EQ(alsa_->streamGetProperty(stream, 0, kStreamPhysicalFormat, &size, &chosen), kNoError);

    engineSetChannelParameter(0, 1, 16384, 16384, 0);  // unity volume
    engineSetChannelFeeder(&feedSine);
    ASSERT_EQ(engineLocate(0), 1);
    ASSERT_EQ(engineStart(), 0);
    // The null slave takes blocks as fast as they come: the wait is for the sine to pass.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engineGetPlayPosition() < kSineStart + kSineFrames + 4096 && std::chrono::steady_clock::now() < until &&
           wavHasRoom())
        std::this_thread::yield();
    EXPECT_GE(engineGetPlayPosition(), kSineStart + kSineFrames) << "the engine stalled on the device";
    engineStop();
    engineSetChannelFeeder(nullptr);
    engineClose();
    EXPECT_FALSE(alsa_->isRunning(device));

    const WavSamples wav = readWav(readOutput(), (chosen.formatFlags & kFormatFlagIsFloat) != 0);
    ASSERT_EQ(wav.channels, 2);
    ASSERT_GT(wav.bits, 0);
    EXPECT_EQ(rate, 44100.0) << "the sine's pitch assumes the file PCM's first rate";
    const size_t frames = wav.samples.size() / 2;
    size_t first = 0;
    while (first < frames && wav.samples[2 * first] == 0.0) ++first;
    ASSERT_LT(first + 20000, frames) << "the sine reached the file";
    // One step of the stored format (float: of the engine's own float output).
    const double step = (chosen.formatFlags & kFormatFlagIsFloat) ? 1e-6 : 1.0 / double(1u << (wav.bits - 1));
    for (int32_t side = 0; side < 2; ++side) {
        // The gain that fits the whole stretch best: no single rounded sample sets it.
        double dot = 0, norm = 0;
        for (size_t n = 0; n < 20000; ++n) {
            const double s = testing::sineAt(int32_t(n)) / 32768.0;
            dot += wav.samples[2 * (first + n) + side] * s;
            norm += s * s;
        }
        const double gain = dot / norm;
        EXPECT_GT(gain, 0.1) << "side " << side;
        double worst = 0;
        for (size_t n = 0; n < 20000; ++n)
            worst = std::max(worst, std::abs(wav.samples[2 * (first + n) + side] - gain * testing::sineAt(int32_t(n)) / 32768.0));
        EXPECT_LE(worst, 1.5 * step) << "side " << side << ": the file differs from the engine's sine";
    }
}

TEST_F(EngineOnAlsa, AnUnknownDeviceNameIsReportedOnStderr) {
    setenv("LUMETRA_AUDIO_DEVICE", "nosuchpcm", 1);
    ::testing::internal::CaptureStderr();
    const int32_t opened = engineOpen(nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    unsetenv("LUMETRA_AUDIO_DEVICE");
    EXPECT_NE(said.find("\"nosuchpcm\""), std::string::npos) << said;
    EXPECT_NE(said.find("LUMETRA_AUDIO_DEVICE"), std::string::npos) << said;
    ASSERT_EQ(opened, 1) << "another device serves meanwhile";
    char name[33] = {};
    ASSERT_EQ(engineGetCurrentDriverName(name), 1);
    EXPECT_NE(said.find(std::string("\"") + name + "\""), std::string::npos)
        << "the device used instead is named: " << said;
    engineClose();

    // A name that is there says nothing.
    setenv("LUMETRA_AUDIO_DEVICE", "wavout", 1);
    ::testing::internal::CaptureStderr();
    const int32_t named = engineOpen(nullptr);
    const std::string quiet = ::testing::internal::GetCapturedStderr();
    unsetenv("LUMETRA_AUDIO_DEVICE");
    ASSERT_EQ(named, 1);
    EXPECT_EQ(quiet.find("LUMETRA_AUDIO_DEVICE"), std::string::npos) << quiet;
    engineClose();
}

}} // namespace
} // namespace lumetra
