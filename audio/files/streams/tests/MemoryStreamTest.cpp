/*
 * Checks AudioMemoryStream, which keeps its frames in one memory block behind a 4-byte header.
 * Writes and reads start at the stream's position and move it on, and a read outside the stored
 * frames yields silence instead of a short count. Further tests follow the block as it changes
 * owner and compare streams after a trip through an archive or an attribute tree. The last ones
 * load damaged attributes and read the stream through an AudioAccessor.
 */
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Gives each frame a value that tells its index, so ramp(100, 1) holds i + 1 at frame i and a
// shifted read is noticed.
std::vector<int16_t> ramp(int64_t frames, int16_t first)
{
    std::vector<int16_t> values(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        values[size_t(i)] = int16_t(first + i);
    return values;
}

// Only for mono 16-bit streams, where a frame is one int16_t. The buffer starts at -1, so a frame
// that readFrames() counts but does not fill can't pass for silence. The stream's position is left
// at position + count.
std::vector<int16_t> readAt(AudioMemoryStream& stream, int64_t position, int64_t count)
{
    std::vector<int16_t> frames(size_t(count), -1);
    stream.setPosition(position);
    EXPECT_EQ(stream.readFrames(count, frames.data()), count);
    return frames;
}

TEST(MemoryStreamTest, ANewStreamReadsSilenceAndMovesOn)
{
    AudioMemoryStream stream;
    EXPECT_EQ(stream.getLength(), 0);
    EXPECT_EQ(stream.getBytesPerFrame(), 2);
    EXPECT_EQ(stream.isBigEndian(), 1);
    EXPECT_EQ(stream.getPath(), nullptr);
    EXPECT_TRUE(stream.openInMode(kAudioOpenRead));
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(readAt(stream, 0, 10), std::vector<int16_t>(10, 0));
    EXPECT_EQ(stream.getPosition(), 10);
}

TEST(MemoryStreamTest, WrittenFramesReadBackFollowedBySilence)
{
    AudioMemoryStream stream;
    const std::vector<int16_t> data = ramp(100, 1);
    ASSERT_EQ(stream.writeFrames(100, data.data()), 100);
    EXPECT_EQ(stream.getLength(), 100);
    // Reading 150 frames from 50 gives the 50 that are left and then 100 of silence. The position
    // ends at 200, past the length of 100, and reading does not lengthen the stream.
    std::vector<int16_t> expected(data.begin() + 50, data.end());
    expected.resize(150, 0);
    EXPECT_EQ(readAt(stream, 50, 150), expected);
    EXPECT_EQ(stream.getPosition(), 200);
    // Frames before 0, then data.
    expected.assign(5, 0);
    expected.insert(expected.end(), data.begin(), data.begin() + 5);
    EXPECT_EQ(readAt(stream, -5, 10), expected);
    // The header word is 0 after the write.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(stream.getData().getData()), 0u);

    // Overwriting the middle keeps the rest.
    stream.setPosition(10);
    const std::vector<int16_t> patch(5, 77);
    ASSERT_EQ(stream.writeFrames(5, patch.data()), 5);
    EXPECT_EQ(stream.getLength(), 100);
    expected = data;
    std::fill(expected.begin() + 10, expected.begin() + 15, int16_t(77));
    EXPECT_EQ(readAt(stream, 0, 100), expected);
}

TEST(MemoryStreamTest, WritingPastTheEndLeavesASilentGap)
{
    AudioMemoryStream stream;
    const std::vector<int16_t> data = ramp(100, 1);
    ASSERT_EQ(stream.writeFrames(100, data.data()), 100);
    // Frames cut off by a shorter length do not come back either.
    ASSERT_TRUE(stream.setLength(50));
    // The length was cut to 50, so writing at 200 leaves a gap of 150 frames. Frames 50 to 99 lie
    // in it and must be silent although they once held data.
    stream.setPosition(200);
    ASSERT_EQ(stream.writeFrames(10, data.data()), 10);
    EXPECT_EQ(stream.getLength(), 210);
    const std::vector<int16_t> frames = readAt(stream, 0, 210);
    EXPECT_EQ(std::vector<int16_t>(frames.begin(), frames.begin() + 50), std::vector<int16_t>(data.begin(), data.begin() + 50));
    EXPECT_EQ(std::vector<int16_t>(frames.begin() + 50, frames.begin() + 200), std::vector<int16_t>(150, 0));
    EXPECT_EQ(frames[200], 1);
    // Growing by setLength() must give silence too: 90 new frames from 210 on.
    ASSERT_TRUE(stream.setLength(300));
    EXPECT_EQ(readAt(stream, 210, 90), std::vector<int16_t>(90, 0));
    EXPECT_FALSE(stream.setLength(-1));

    // A write before frame 0 stores nothing and reports 0 frames, unlike a read, which accepts a
    // negative position.
    stream.setPosition(-1);
    EXPECT_EQ(stream.writeFrames(10, data.data()), 0);
    EXPECT_EQ(stream.getLength(), 300);
}

TEST(MemoryStreamTest, EightBitUnsignedSilenceIsTheMidByte)
{
    AudioMemoryStream stream;
    stream.setBitsPerSample(8);
    stream.setSampleType(kSampleUnsigned);
    const std::vector<uint8_t> data(4, 0x10);
    // Frames 0 to 3 become a gap. The read from -2 then crosses every kind of silence: two frames
    // before the start, four in the gap, the four written ones, and two past the end.
    stream.setPosition(4);
    ASSERT_EQ(stream.writeFrames(4, data.data()), 4);
    std::vector<uint8_t> frames(12, 0);
    stream.setPosition(-2);
    ASSERT_EQ(stream.readFrames(12, frames.data()), 12);
    EXPECT_EQ(frames, (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x10, 0x10, 0x10, 0x10, 0x80, 0x80}));
}

TEST(MemoryStreamTest, AFormatChangeNeverReadsPastTheBlock)
{
    AudioMemoryStream stream;
    const std::vector<int16_t> data = ramp(100, 1);
    ASSERT_EQ(stream.writeFrames(100, data.data()), 100);
    // The 200 stored bytes now count as 16-byte frames, which makes 12 whole ones. Asking for 100
    // must fill the rest with silence and not run on behind the block.
    stream.setNumChannels(8);
    std::vector<int16_t> frames(800, -1);
    stream.setPosition(0);
    EXPECT_EQ(stream.readFrames(100, frames.data()), 100);
    // With no channels a frame has no size, and the write reports -1, which differs from the 0
    // given for a negative position.
    stream.setNumChannels(0);
    EXPECT_EQ(stream.getBytesPerFrame(), 0);
    EXPECT_EQ(stream.writeFrames(1, data.data()), -1);
}

// Holds the latest block and frees the one before it, so a block handed over by a stream can still
// be examined after that stream is gone. The first call frees a null pointer, which has no effect.
void keepBlock(uint8_t* block)
{
    static uint8_t* kept = nullptr;
    std::free(kept);
    kept = block;
}

TEST(MemoryStreamTest, DetachAndTheReleaseFunctionHandTheBlockOn)
{
    // Static, so that the lambda below can set it without a capture.
    static uint8_t* handed = nullptr;
    {
        auto* stream = new AudioMemoryStream();
        const std::vector<int16_t> data = ramp(10, 1);
        stream->writeFrames(10, data.data());
        stream->setReleaseFunction([](uint8_t* block) {
            handed = block;
            keepBlock(block);
        });
        // Drops the stream's only reference. The block goes to the release function and is not
        // freed by the stream, so its contents can be read afterwards; frame 3 of the ramp is 4.
        stream->release();
    }
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(reinterpret_cast<int16_t*>(handed + AudioMemoryStream::getHeaderSize())[3], 4);

    AudioMemoryStream stream;
    const std::vector<int16_t> data = ramp(10, 1);
    stream.writeFrames(10, data.data());
    // The caller now owns the block and has to free it with std::free(). The stream is left empty
    // but usable, and reads silence again.
    uint8_t* block = stream.detachData();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(stream.getLength(), 0);
    EXPECT_EQ(reinterpret_cast<int16_t*>(block + 4)[0], 1);
    std::free(block);
    EXPECT_EQ(readAt(stream, 0, 3), std::vector<int16_t>(3, 0));
}

// A stereo 24-bit float-rate stream with frames.
AudioMemoryStream* sample()
{
    // The caller receives the reference and must release it.
    auto* stream = new AudioMemoryStream();
    stream->setNumChannels(2);
    stream->setBitsPerSample(24);
    stream->setSampleRate(48000.0);
    std::vector<uint8_t> bytes(6 * 20);
    // The factor 7 is odd and there are only 120 bytes, so no two of them are equal and any
    // misplaced byte changes the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    stream->writeFrames(20, bytes.data());
    return stream;
}

// The single fields are compared before isEqual(), so a failure names the property that was lost.
void expectSameStream(AudioMemoryStream& a, AudioMemoryStream& b)
{
    EXPECT_EQ(a.getLength(), b.getLength());
    EXPECT_EQ(a.getNumChannels(), b.getNumChannels());
    EXPECT_EQ(a.getBitsPerSample(), b.getBitsPerSample());
    EXPECT_EQ(a.getSampleType(), b.getSampleType());
    EXPECT_EQ(a.getSampleRate(), b.getSampleRate());
    EXPECT_TRUE(a.isEqual(&b));
}

TEST(MemoryStreamTest, ArchiveAndAttributeFormsKeepFormatAndFrames)
{
    AudioMemoryStream* stream = sample();
    // One memory stream serves both directions. The writing archive ends with its scope before the
    // rewind, and the second archive then reads from the start.
    auto* memory = new FMemoryStream();
    {
        FBinaryArchive archive(memory, true);
        ASSERT_TRUE(archive.writeObject(stream, false));
    }
    memory->rewind();
    {
        // The reading archive is given a filter that names the one class expected here. The list
        // must outlive the archive's use of it.
        const FClassAllowList allowed{"AudioMemoryStream"};
        FBinaryArchive archive(memory, false);
        archive.setClassFilter(&allowed);
        CmObject* object = archive.readObject("AudioMemoryStream", false);
        ASSERT_NE(object, nullptr);
        expectSameStream(*stream, *static_cast<AudioMemoryStream*>(object));
        object->release();
    }
    memory->release();

    auto* tree = new FAttributes();
    ASSERT_TRUE(stream->saveAttributes(*tree));
    // The tree refers to the stream's own bytes.
    EXPECT_EQ(tree->getBinarySize("Data"), 4 + 6 * 20);
    AudioMemoryStream loaded;
    ASSERT_TRUE(loaded.loadAttributes(*tree));
    expectSameStream(*stream, loaded);
    // The tree goes before the stream, because it points into the stream's block and does not hold
    // a copy.
    tree->release();

    // A stream without frames must survive the same trip, loading successfully with a length of 0.
    AudioMemoryStream empty;
    auto* emptyTree = new FAttributes();
    ASSERT_TRUE(empty.saveAttributes(*emptyTree));
    AudioMemoryStream emptyLoaded;
    EXPECT_TRUE(emptyLoaded.loadAttributes(*emptyTree));
    EXPECT_EQ(emptyLoaded.getLength(), 0);
    emptyTree->release();
    stream->release();
}

TEST(MemoryStreamTest, LoadedFrameCountsAreBoundByTheBlock)
{
    struct Case {
        const char* name;
        int32_t dataBytes;
        int64_t frameCount;
        int16_t channels;
        bool loads;
        int64_t length;
    };
    // The block decides, not the stored count: 20 bytes behind the 4-byte header are 10 mono
    // 16-bit frames, and an odd 21st byte adds none. Too large a count is cut down, and a block
    // with no room for frames loads as empty. A negative count, zero channels or a missing block
    // makes the load fail.
    const Case cases[] = {
        {"count fits", 4 + 20, 10, 1, true, 10},
        {"count one too many", 4 + 20, 11, 1, true, 10},
        {"count far beyond", 4 + 20, 1000000, 1, true, 10},
        {"a half frame at the end", 4 + 21, 11, 1, true, 10},
        {"header only", 4, 5, 1, true, 0},
        {"shorter than the header", 3, 5, 1, true, 0},
        {"no channels", 24, 10, 0, false, 0},
        {"negative count", 24, -1, 1, false, 0},
        {"no data", 0, 10, 1, false, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto* tree = new FAttributes();
        std::vector<uint8_t> data(size_t(each.dataBytes), 0x11);
        if (each.dataBytes > 0)
            tree->setBinary("Data", data.data(), each.dataBytes, true);
        tree->setInt("FrameCount", each.frameCount);
        tree->setInt("Sample Size", 16);
        tree->setInt("Channels", each.channels);
        AudioMemoryStream stream;
        EXPECT_EQ(stream.loadAttributes(*tree), each.loads);
        EXPECT_EQ(stream.getLength(), each.length);
        // Reading 5 frames past the end must deliver the full count in each case, also after a
        // refused load, so a failed stream still reads as silence.
        std::vector<int16_t> frames(size_t(each.length + 5));
        stream.setPosition(0);
        EXPECT_EQ(stream.readFrames(each.length + 5, frames.data()), each.length + 5);
        tree->release();
    }
}

TEST(MemoryStreamTest, AccessorsConvertItLikeAnyStream)
{
    AudioMemoryStream stream;
    // The samples are written in the machine's own 16-bit form. The accessor is then asked for 8
    // bits, so each of the two frames fits one int8_t.
    const int16_t big[2] = {0x0102, 0x0304};
    stream.writeFrames(2, big);
    AudioAccessor accessor(&stream, 0, 0);
    ASSERT_TRUE(accessor.isOpen());
    accessor.setBitsPerSample(8);
    int8_t out[2] = {};
    EXPECT_EQ(accessor.readFrames(2, out), 2);
}

}} // namespace
} // namespace lumetra
