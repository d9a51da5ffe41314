// AC3FileHandler over a fake decoder: the float-to-16-bit conversion at and
// around its bounds, the channel names by index, the refused reads, and a
// decoder failure that asks once and skips the frame.
#include "audio/files/codecs/AC3FileHandler.h"
#include "audio/files/codecs/AC3Decoder.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/text/CmStr.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

const std::string kFixtures = LUMETRA_AC3_FIXTURES;

// Gives every channel the same table of values, cycled over the frame's 1536
// samples; fails the frames whose number (from 1) is listed.
class FakeDecoder : public AC3Decoder {
public:
    FakeDecoder(std::vector<float> values, int32_t channels, std::vector<int32_t> failing,
                std::shared_ptr<int32_t> decoded = nullptr)
        : values_(std::move(values)), channels_(channels), failing_(std::move(failing)), decoded_(std::move(decoded))
    {
    }
    int32_t decode(const uint8_t*, int32_t, float* const* outputs, int32_t capacity, int32_t& produced) override
    {
        ++frame_;
        produced = 0;
        if (std::find(failing_.begin(), failing_.end(), frame_) != failing_.end())
            return 0;
        produced = std::min(capacity, kFrameSamples);
        if (decoded_)
            ++*decoded_;
        for (int32_t c = 0; c < channels_; ++c)
            for (int32_t i = 0; i < produced; ++i)
                outputs[c][i] = values_[size_t(i) % values_.size()];
        return channels_;
    }
    void reset() override {}

private:
    std::vector<float> values_;
    int32_t channels_;
    std::vector<int32_t> failing_;
    std::shared_ptr<int32_t> decoded_;
    int32_t frame_ = 0;
};

class AC3FileHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { startFormats(); }
    void TearDown() override
    {
        AC3Decoder::setFactory(nullptr);
        dialogs::setAlertBackend(nullptr);
    }
    void useFake(std::vector<float> values, int32_t channels, std::vector<int32_t> failing = {})
    {
        AC3Decoder::setFactory([=] { return std::make_unique<FakeDecoder>(values, channels, failing); });
    }
};

TEST_F(AC3FileHandlerTest, FloatsBecomeSixteenBitsRoundedAndClippedAtTheBounds)
{
    const float below = std::nextafter(1.0f, 0.0f);
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {2.0f, 32767},
        {1.0f, 32767},
        {below, 32767},
        {0.5f, 16384},
        {0.0f, 0},
        {-0.5f, -16384},
        {32767.5f / 32768.0f, 32767}, // the half step below full scale rounds to the top
        {std::nextafter(32767.5f / 32768.0f, 0.0f), 32767},
        {32766.5f / 32768.0f, 32767},
        {std::nextafter(32766.5f / 32768.0f, 0.0f), 32766},
        {-1.0f, -32768},
        {-32767.0f / 32768.0f, -32767},
        {std::nextafter(-1.0f, -2.0f), -32768},
        {-2.0f, -32768},
        {0.5f / 32768.0f, 1},
        {-0.5f / 32768.0f, -1},
        {0.4f / 32768.0f, 0},
        {-0.4f / 32768.0f, 0},
    };
    std::vector<float> values;
    for (const auto& c : cases)
        values.push_back(c.in);
    useFake(values, 1);
    Held<AudioFile> file(oggFileAt(kFixtures + "/mono48.ac3"));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    std::vector<int16_t> out(values.size());
    ASSERT_EQ(file->getHandler()->readFrames(int64_t(out.size()), out.data()), int64_t(out.size()));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], cases[i].out) << cases[i].in;
    file->close();
}

TEST_F(AC3FileHandlerTest, ChannelNamesAndRefusedReads)
{
    useFake({0.25f}, 6);
    Held<AudioFile> file(oggFileAt(kFixtures + "/five1_48.ac3"));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    AudioFileHandler* handler = file->getHandler();
    const char* names[] = {"L", "C", "R", "Ls", "Rs", "LFE"};
    for (int32_t i = 0; i < 6; ++i) {
        CmStr name;
        EXPECT_TRUE(handler->getChannelName(i, name));
        EXPECT_STREQ(name.text(), names[i]);
    }
    // Index 8 is the map's last; past it and below 0 there is no channel.
    for (const auto& [index, known] : {std::pair{-1, false}, {6, true}, {8, true}, {9, false}}) {
        CmStr name("kept");
        EXPECT_EQ(handler->getChannelName(index, name), known) << index;
        if (index >= 6) {
            EXPECT_STREQ(name.text(), "kept") << index;
        }
    }
    std::vector<int16_t> buffer(6 * 10);
    EXPECT_EQ(handler->readFrames(0, buffer.data()), -1);
    EXPECT_EQ(handler->readFrames(-1, buffer.data()), -1);
    EXPECT_EQ(handler->readFrames(10, nullptr), -1);
    EXPECT_EQ(handler->readFrames(10, buffer.data()), 10);
    EXPECT_EQ(handler->getPosition(), 10);
    file->close();
}

// Decoding fails on the 2nd and 3rd call: each failure asks once (naming the
// frame count), Continue rescans from 18 bytes on, and every sample read comes
// from a frame that decoded.
TEST_F(AC3FileHandlerTest, ADecoderFailureAsksOnceEachAndContinueRescans)
{
    auto decoded = std::make_shared<int32_t>(0);
    AC3Decoder::setFactory([=] {
        return std::make_unique<FakeDecoder>(std::vector<float>{0.25f}, 2, std::vector<int32_t>{2, 3}, decoded);
    });
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    alerts.press("Continue");
    alerts.press("Continue");
    Held<AudioFile> file(oggFileAt(kFixtures + "/stereo441.ac3"));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    std::vector<int16_t> buffer(2 * 100000);
    int64_t total = 0, got = 0;
    while ((got = file->getHandler()->readFrames(100000, buffer.data() + total * 2)) > 0)
        total += got;
    EXPECT_EQ(got, 0);
    ASSERT_EQ(alerts.records().size(), 2u);
    EXPECT_NE(alerts.records()[0].request.message.find("frame 2 "), std::string::npos);
    EXPECT_EQ(alerts.unscripted().size(), 0u);
    EXPECT_GE(*decoded, 1);
    EXPECT_EQ(total, int64_t(*decoded) * 1536);
    for (int64_t i = 0; i < total * 2; ++i)
        ASSERT_EQ(buffer[size_t(i)], 8192) << i;
    file->close();
}

// Cancel on the first failure fails the read; nothing more is asked.
TEST_F(AC3FileHandlerTest, CancelFailsTheRead)
{
    useFake({0.25f}, 2, {1});
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    alerts.press("Cancel");
    Held<AudioFile> file(oggFileAt(kFixtures + "/stereo441.ac3"));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    std::vector<int16_t> buffer(2 * 100);
    EXPECT_EQ(file->getHandler()->readFrames(100, buffer.data()), -1);
    EXPECT_EQ(alerts.records().size(), 1u);
    file->close();
}

// Off the main thread nothing is shown: a failure reads as Cancel, a missing decoder fails.
TEST_F(AC3FileHandlerTest, OffTheMainThreadAFailureIsACancelWithoutAnAlert)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    for (const bool withDecoder : {true, false}) {
        if (withDecoder)
            useFake({0.25f}, 2, {1});
        else
            AC3Decoder::setFactory([] { return std::unique_ptr<AC3Decoder>(); });
        Held<AudioFile> file(oggFileAt(kFixtures + "/stereo441.ac3"));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        int64_t got = 0;
        std::thread reader([&] {
            std::vector<int16_t> buffer(2 * 100);
            got = file->getHandler()->readFrames(100, buffer.data());
        });
        reader.join();
        EXPECT_EQ(got, -1) << withDecoder;
        file->close();
    }
    EXPECT_TRUE(alerts.records().empty());
}

}} // namespace
} // namespace lumetra
