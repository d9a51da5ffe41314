// AC3FileHandler writing over a fake encoder unit: blocks collected until their last
// channel, chunks of at most 1536 samples, the attributes' bounds, the out-of-order
// alert, a failing encoder, the flush of a short export, and the IEC 61937 bursts with
// and without their Wave header.
#include "audio/files/codecs/AC3EncoderUnit.h"
#include "audio/files/codecs/AC3FileHandler.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "audio/files/streams/AudioFile.h"
#include "persistence/files/FFileType.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

// A 48 kHz frame of frmsizecod 0 (32 kbit/s): 128 bytes, sync word first.
constexpr int32_t kFakeFrameBytes = 128;

// Records what the handler asks; each call with samples answers one frame whose bytes
// after the header are the call's number and whose bsmod is the service type, the flush
// answers one more when samples came since the last frame.
class FakeUnit : public AC3EncoderUnit {
public:
    struct Call {
        int32_t count;
        std::vector<float> first; // each channel's first sample of the chunk
    };
    std::vector<Call> calls;
    std::vector<bool> switches;
    int32_t failAt = -1; // the call (from 0) that answers 0

    bool setActive(bool on) override
    {
        switches.push_back(on);
        active_ = on;
        return true;
    }
    int32_t process(const float* const* inputs, int32_t count, uint8_t* output, int32_t capacity,
                    int32_t& produced) override
    {
        produced = 0;
        Call call {count, {}};
        for (int32_t c = 0; c < channels_ && count > 0; ++c)
            call.first.push_back(inputs[c][0]);
        calls.push_back(call);
        if (int32_t(calls.size()) - 1 == failAt)
            return 0;
        EXPECT_EQ(capacity, kOutputCapacity);
        EXPECT_LE(count, kMaxInput);
        std::vector<uint8_t> frame(size_t(kFakeFrameBytes), uint8_t(calls.size()));
        frame[0] = 0x0B;
        frame[1] = 0x77;
        frame[4] = 0x00;
        frame[5] = uint8_t(8 << 3 | (program_.serviceType & 7));
        std::copy(frame.begin(), frame.end(), output);
        produced = kFakeFrameBytes;
        return 1;
    }
};

class AC3FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        dialogs::setAlertBackend(&alerts);
    }
    void TearDown() override { dialogs::setAlertBackend(nullptr); }

    // A new file at 48 kHz with the unit and the int attributes given (a negative value
    // leaves the attribute out); null when it cannot be created.
    AudioFile* create(const std::string& name, FakeUnit* unit, int32_t maxChannel, int32_t addWave = 0,
                      int32_t preview = 0)
    {
        auto* path = new FNPath((folder / name).c_str(), kPathFile);
        path->setFileType(*AC3FileHandler::getFileType(0));
        auto* file = new AudioFile(path);
        path->release();
        file->setSampleRate(48000.0);
        file->setBitsPerSample(32);
        file->setSampleType(kSampleFloat);
        file->setNumChannels(1);
        if (unit) {
            unit->retain();
            file->setObjectAttribute(AC3EncoderUnit::kAttribute, unit);
        }
        if (maxChannel >= 0)
            file->setIntAttribute("MaxChannel", maxChannel);
        file->setIntAttribute("AddWaveHeader", addWave);
        file->setIntAttribute("PreviewMode", preview);
        if (file->create())
            return file;
        file->release();
        return nullptr;
    }

    // One channel's block of samples all of the value.
    static int64_t write(AudioFile& file, int32_t channel, int32_t samples, float value)
    {
        std::vector<float> block(size_t(samples), value);
        file.setIntAttribute("Channel", channel);
        return file.getHandler()->writeFrames(samples, block.data());
    }

    TempFolder folder;
    dialogs::ScriptedAlerts alerts;
};

TEST_F(AC3FileWriteTest, ABlockIsEncodedOnceItsLastChannelHasComeInChunksOfAtMost1536)
{
    struct Case {
        int32_t samples;
        std::vector<int32_t> chunks;
    };
    const Case cases[] = {
        {1535, {1535}},
        {1536, {1536}},
        {1537, {1536, 1}},
        {4000, {1536, 1536, 928}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        auto* unit = new FakeUnit;
        Held<AudioFile> file(create("six.ac3", unit, 6));
        ASSERT_TRUE(file.get());
        EXPECT_EQ(unit->getSampleRate(), 48000.0);
        EXPECT_EQ(unit->getBlockSize(), 1536);
        EXPECT_EQ(unit->getChannels(), 6);
        EXPECT_EQ(unit->switches, std::vector<bool> {true});
        // Two blocks: nothing is encoded before a block's channel 5.
        for (int32_t block = 0; block < 2; ++block) {
            for (int32_t ch = 0; ch < 6; ++ch) {
                EXPECT_EQ(write(*file.get(), ch, c.samples, float(block * 10 + ch)), c.samples);
                EXPECT_EQ(unit->calls.size(), ch < 5 ? size_t(block) * c.chunks.size() : (block + 1) * c.chunks.size());
            }
        }
        ASSERT_EQ(unit->calls.size(), 2 * c.chunks.size());
        for (size_t i = 0; i < unit->calls.size(); ++i) {
            const size_t block = i / c.chunks.size();
            EXPECT_EQ(unit->calls[i].count, c.chunks[i % c.chunks.size()]) << i;
            ASSERT_EQ(unit->calls[i].first.size(), 6u);
            for (int32_t ch = 0; ch < 6; ++ch)
                EXPECT_EQ(unit->calls[i].first[size_t(ch)], float(block * 10 + ch)) << i;
        }
        // The close flushes once and switches the encoder off.
        EXPECT_TRUE(file->getHandler()->updateHeader(true));
        EXPECT_TRUE(file->close());
        ASSERT_EQ(unit->calls.size(), 2 * c.chunks.size() + 1);
        EXPECT_EQ(unit->calls.back().count, 0);
        EXPECT_EQ(unit->switches, (std::vector<bool> {true, false}));
        // Every frame as it came, in order.
        const std::vector<uint8_t> bytes = readFileBytes(folder / "six.ac3");
        ASSERT_EQ(bytes.size(), unit->calls.size() * kFakeFrameBytes);
        for (size_t i = 0; i < unit->calls.size(); ++i)
            EXPECT_EQ(bytes[i * kFakeFrameBytes + 6], uint8_t(i + 1)) << i;
        unit->release();
    }
}

TEST_F(AC3FileWriteTest, TheChannelAndItsCountAreBoundedAndAnEarlierChannelAlerts)
{
    // "MaxChannel" 1 to 8; missing, 0 or 9 fail the file's creation and leave nothing.
    for (const auto& [maxChannel, ok] : {std::pair {-1, false}, {0, false}, {1, true}, {8, true}, {9, false}}) {
        auto* unit = new FakeUnit;
        Held<AudioFile> file(create("count.ac3", unit, maxChannel));
        EXPECT_EQ(file.get() != nullptr, ok) << maxChannel;
        if (file.get())
            file->close();
        else
            EXPECT_FALSE(std::filesystem::exists(folder / "count.ac3")) << maxChannel;
        std::filesystem::remove(folder / "count.ac3");
        unit->release();
    }
    EXPECT_EQ(create("none.ac3", nullptr, 2), nullptr);

    auto* unit = new FakeUnit;
    {
        Held<AudioFile> file(create("eight.ac3", unit, 8));
        ASSERT_TRUE(file.get());
        // A channel below 0 or not below "MaxChannel" is refused without a question.
        EXPECT_EQ(write(*file.get(), -1, 10, 0.5f), -1);
        for (int32_t channel = 0; channel < 8; ++channel)
            EXPECT_EQ(write(*file.get(), channel, 10, 0.5f), 10) << channel;
        EXPECT_EQ(unit->calls.size(), 1u);
        EXPECT_EQ(write(*file.get(), 8, 10, 0.5f), -1);
        file->close();
    }
    EXPECT_TRUE(alerts.records().empty());

    // Channel 2 after channel 4 of the same block: the alert, the write fails, and the
    // next block starts clean.
    {
        Held<AudioFile> file(create("order.ac3", unit, 6));
        ASSERT_TRUE(file.get());
        for (int32_t ch = 0; ch <= 4; ++ch)
            EXPECT_EQ(write(*file.get(), ch, 100, 0.25f), 100);
        unit->calls.clear();
        EXPECT_EQ(write(*file.get(), 2, 100, 0.25f), -1);
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message, "There are not enough activated output channels!");
        for (int32_t ch = 0; ch < 6; ++ch)
            EXPECT_EQ(write(*file.get(), ch, 100, 0.25f), 100);
        ASSERT_EQ(unit->calls.size(), 1u);
        EXPECT_EQ(unit->calls[0].count, 100);
        // Channels of unequal length are no block.
        for (int32_t ch = 0; ch < 5; ++ch)
            EXPECT_EQ(write(*file.get(), ch, 100, 0.25f), 100);
        EXPECT_EQ(write(*file.get(), 5, 99, 0.25f), -1);
        EXPECT_EQ(unit->calls.size(), 1u);
        file->close();
    }
    // Without "Channel" nothing is taken.
    {
        Held<AudioFile> file(create("nochannel.ac3", unit, 2));
        ASSERT_TRUE(file.get());
        std::vector<float> block(10, 0.0f);
        EXPECT_EQ(file->getHandler()->writeFrames(10, block.data()), -1);
        file->close();
    }
    unit->release();
}

TEST_F(AC3FileWriteTest, AFailingEncoderFailsTheWriteAndTheNextBlockGoesOn)
{
    auto* unit = new FakeUnit;
    unit->failAt = 0;
    Held<AudioFile> file(create("fail.ac3", unit, 2));
    ASSERT_TRUE(file.get());
    EXPECT_EQ(write(*file.get(), 0, 2000, 0.1f), 2000);
    EXPECT_EQ(write(*file.get(), 1, 2000, 0.1f), -1);
    EXPECT_EQ(unit->calls.size(), 1u);
    EXPECT_EQ(write(*file.get(), 0, 100, 0.2f), 100);
    EXPECT_EQ(write(*file.get(), 1, 100, 0.3f), 100);
    ASSERT_EQ(unit->calls.size(), 2u);
    EXPECT_EQ(unit->calls[1].first, (std::vector<float> {0.2f, 0.3f}));
    file->close();
    unit->release();
}

TEST_F(AC3FileWriteTest, AnExportShorterThanAFrameIsFlushedAndAnEmptyOneIsNot)
{
    for (const int32_t samples : {0, 1}) {
        auto* unit = new FakeUnit;
        Held<AudioFile> file(create("short.ac3", unit, 2));
        ASSERT_TRUE(file.get());
        if (samples > 0) {
            EXPECT_EQ(write(*file.get(), 0, samples, 0.5f), samples);
            EXPECT_EQ(write(*file.get(), 1, samples, 0.5f), samples);
        }
        EXPECT_TRUE(file->getHandler()->updateHeader(true));
        // A second update (the close's) flushes nothing more.
        EXPECT_TRUE(file->getHandler()->updateHeader(true));
        EXPECT_TRUE(file->close());
        const size_t flushes = samples > 0 ? 1 : 0;
        ASSERT_EQ(unit->calls.size(), size_t(samples > 0) + flushes);
        EXPECT_EQ(readFileBytes(folder / "short.ac3").size(), unit->calls.size() * kFakeFrameBytes);
        unit->release();
    }
}

TEST_F(AC3FileWriteTest, BurstsCarryTheFramesInWaveOrOnTheirOwnForAPreview)
{
    for (const bool wave : {true, false}) {
        SCOPED_TRACE(wave ? "AddWaveHeader" : "PreviewMode");
        auto* unit = new FakeUnit;
        unit->setProgram({448000, 5, -31});
        Held<AudioFile> file(create("burst.ac3", unit, 1, wave ? 1 : 0, wave ? 0 : 1));
        ASSERT_TRUE(file.get());
        EXPECT_EQ(write(*file.get(), 0, 3000, 0.5f), 3000);
        EXPECT_TRUE(file->getHandler()->updateHeader(true));
        EXPECT_TRUE(file->close());
        const std::vector<uint8_t> bytes = readFileBytes(folder / "burst.ac3");
        const size_t header = wave ? 44 : 0;
        // Two chunks and the flush: three bursts.
        ASSERT_EQ(bytes.size(), header + 3 * 6144);
        if (wave) {
            EXPECT_EQ(idAt(bytes, 0), "RIFF");
            EXPECT_EQ(le32(bytes, 4), 36u + 3 * 6144);
            EXPECT_EQ(le16(bytes, 22), 2u);
            EXPECT_EQ(le32(bytes, 24), 48000u);
            EXPECT_EQ(le16(bytes, 34), 16u);
            EXPECT_EQ(idAt(bytes, 36), "data");
            EXPECT_EQ(le32(bytes, 40), 3u * 6144);
        }
        for (size_t b = 0; b < 3; ++b) {
            const size_t at = header + b * 6144;
            EXPECT_EQ(le16(bytes, at), 0xF872u);
            EXPECT_EQ(le16(bytes, at + 2), 0x4E1Fu);
            EXPECT_EQ(le16(bytes, at + 4), 5u * 256 + 1);
            EXPECT_EQ(le16(bytes, at + 6), uint32_t(kFakeFrameBytes) * 8);
            // The frame's words little-endian: 77 0B first.
            EXPECT_EQ(bytes[at + 8], 0x77);
            EXPECT_EQ(bytes[at + 9], 0x0B);
            EXPECT_EQ(bytes[at + 8 + 7], uint8_t(b + 1));
            for (size_t i = at + 8 + kFakeFrameBytes; i < at + 6144; ++i)
                ASSERT_EQ(bytes[i], 0) << i;
        }
        unit->release();
    }
}

}} // namespace
} // namespace lumetra
