// The whole engine over the built-in driver on ALSA without a sound card: the test's own
// ALSA configuration gives a file PCM (a WAV over a null slave) that the engine opens by
// name, runs on and closes.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "engine/EngineCalls.h"
#include "engine/bsio/BsioHost.h"
#include "engine/builtin/CADeviceList.h"
#include "engine/builtin/CoreAudioDriver.h"
#include "engine/threads/EngineThreads.h"
#include "platform/audio/AlsaAudio.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace {

using namespace audio;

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
    // The physical format the driver chose is the one the WAV is written in.
    StreamID stream = 0;
    uint32_t size = sizeof stream;
    ASSERT_EQ(alsa_->deviceGetProperty(device, 0, false, kDeviceStreams, &size, &stream), kNoError);
    StreamFormat chosen;
    size = sizeof chosen;
    ASSERT_EQ(alsa_->streamGetProperty(stream, 0, kStreamPhysicalFormat, &size, &chosen), kNoError);
    // The null slave takes every block at once: the thread runs ahead of real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (alsa_->cycles(device) < 50 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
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

} // namespace
} // namespace lumetra
