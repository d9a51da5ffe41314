/*
 * Drives AudioAccessor over a stream held in memory, which also records its last open mode, its
 * close calls and whether it was touched without its lock. The tests go from opening and closing,
 * through the target format and position, to reads and writes that convert byte order, channels,
 * rate and layout. Most work by setting a target format that differs from the stream's and
 * checking frame counts and sample values against numbers worked out by hand. The last test asks
 * the AudioStream base class for its neutral answers.
 */
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioConverter.h"
#include "audio/files/streams/AudioStream.h"
#include "support/MemoryTestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::MemoryTestStream;

// Makes a 16-bit stream whose interleaved samples count up from 0 and start again after 1999, so
// in a short mono stream a sample's value is its frame number. The caller owns the one reference
// and must release it.
MemoryTestStream* newStream(double rate, int32_t channels, int64_t frames)
{
    auto* stream = new MemoryTestStream;
    stream->rate = rate;
    stream->channels = channels;
    stream->bytesPerFrame = 2 * channels;
    std::vector<int16_t> samples(size_t(frames * channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i % 2000);
    stream->setSamples16(samples);
    return stream;
}

TEST(AudioAccessorTest, OpenModesOfTheFileSystem)
{
    // The last two pairs lie outside AudioOpenMode on either side and must give 0.
    const int32_t expected[][2] = {{0, 5}, {1, 1}, {2, 13}, {3, 15}, {4, 0}, {-1, 0}};
    for (const auto& pair : expected)
        EXPECT_EQ(fileSystemModeFor(pair[0]), pair[1]) << pair[0];
}

TEST(AudioAccessorTest, ConstructionOpensAdoptsOrRefuses)
{
    // openMode is the mode the stream was last opened in, or -1 when the accessor did not open it;
    // closes counts the close calls made by the constructor alone.
    struct Case {
        const char* what;
        bool valid, readOnly;
        int32_t mode;
        bool opened;
        int32_t openMode, closes;
    };
    // An adopted stream comes with an open the accessor must undo, so a refused adoption closes at
    // once, while a refusal without kAdopt has opened nothing and closes nothing.
    const Case cases[] = {
        {"read", true, false, 0, true, 0, 0},
        {"alternate read", true, false, AudioAccessor::kAlternateRead, true, 1, 0},
        {"write", true, false, AudioAccessor::kWrite, true, 3, 0},
        {"write wins over alternate read", true, false, AudioAccessor::kWrite | AudioAccessor::kAlternateRead, true, 3,
         0},
        {"adopt", true, false, AudioAccessor::kAdopt, true, -1, 0},
        {"invalid", false, false, 0, false, -1, 0},
        {"invalid adopted", false, false, AudioAccessor::kAdopt, false, -1, 1},
        {"read-only asked to write", true, true, AudioAccessor::kWrite, false, -1, 0},
        {"read-only adopted for writing", true, true, AudioAccessor::kWrite | AudioAccessor::kAdopt, false, -1, 1},
        {"read-only read", true, true, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryTestStream* stream = newStream(48000, 2, 10);
        stream->valid = c.valid;
        stream->readOnly = c.readOnly;
        {
            AudioAccessor accessor(stream, c.mode, 0);
            EXPECT_EQ(accessor.isOpen(), c.opened);
            EXPECT_EQ(stream->lastOpenMode, c.openMode);
            EXPECT_EQ(stream->closeCalls, c.closes);
            // One reference is the test's, the second the accessor's; a refused stream is not
            // kept.
            EXPECT_EQ(stream->getRetainCount(), c.opened ? 2 : 1);
            if (c.opened) {
                EXPECT_EQ(accessor.getSampleRate(), 48000.0);
                EXPECT_EQ(accessor.getNumChannels(), 2);
                EXPECT_EQ(accessor.getBytesPerFrame(), 4);
                EXPECT_EQ(accessor.getBitsPerSample(), 16);
            }
        }
        // The accessor's end closes what it opened or adopted.
        EXPECT_EQ(stream->closeCalls, c.closes + (c.opened ? 1 : 0));
        EXPECT_EQ(stream->getRetainCount(), 1);
        stream->release();
    }
}

TEST(AudioAccessorTest, TargetDefaultsWithoutAStream)
{
    // Without a stream the accessor still answers a usable format, but reads and writes give -1
    // and not 0, which would look like the end of the data.
    AudioAccessor accessor;
    EXPECT_FALSE(accessor.isOpen());
    EXPECT_EQ(accessor.getSampleRate(), 44100.0);
    EXPECT_EQ(accessor.getBytesPerFrame(), 1);
    EXPECT_EQ(accessor.getSampleType(), kSampleSigned);
    EXPECT_EQ(accessor.getFormatTag(), 0);
    EXPECT_EQ(accessor.getNumChannels(), 1);
    EXPECT_EQ(accessor.isBigEndian(), 1);
    char byte = 0;
    EXPECT_EQ(accessor.readFrames(1, &byte), -1);
    EXPECT_EQ(accessor.writeFrames(1, &byte, false), -1);
}

TEST(AudioAccessorTest, FixFrameSize)
{
    // The value set last wins and the other follows: 16 bits in 2 channels make 16 x 2 / 8 = 4
    // bytes a frame, and 6-byte frames in 2 channels make 6 x 8 / 2 = 24 bits. The exception is 24
    // bits, which leave an 8-byte frame alone because each sample has 4 bytes to sit in.
    AudioAccessor accessor;
    accessor.setNumChannels(2);
    accessor.setBytesPerFrame(8);
    accessor.setBitsPerSample(24); // 24 bits may sit in wider frames
    EXPECT_EQ(accessor.getBytesPerFrame(), 8);
    EXPECT_EQ(accessor.getBitsPerSample(), 24);

    accessor.setBitsPerSample(16);
    EXPECT_EQ(accessor.getBytesPerFrame(), 4); // 16 bits do not fill 8-byte frames: mode 0
    accessor.setBytesPerFrame(2);
    EXPECT_EQ(accessor.getBitsPerSample(), 8); // mode 1 from the frame size
    accessor.setBitsPerSample(16);
    EXPECT_EQ(accessor.getBytesPerFrame(), 4); // mode 0: 2 bytes become 4
    accessor.setBytesPerFrame(6);
    EXPECT_EQ(accessor.getBitsPerSample(), 24); // mode 1
    accessor.setNumChannels(0);                 // nothing to divide by: left alone
    EXPECT_EQ(accessor.getBytesPerFrame(), 6);
}

TEST(AudioAccessorTest, NeedsConversionOverTheSevenValues)
{
    MemoryTestStream* stream = newStream(44100, 2, 10);
    AudioAccessor accessor(stream, 0, 0);
    // An accessor takes the stream's format when it opens, so nothing needs converting until a
    // setter changes the target.
    EXPECT_FALSE(accessor.needsConversion());
    const std::function<void(AudioAccessor&)> changes[] = {
        [](AudioAccessor& a) { a.setSampleRate(48000); },
        [](AudioAccessor& a) { a.setBitsPerSample(24); },
        [](AudioAccessor& a) { a.setBytesPerFrame(8); },
        [](AudioAccessor& a) { a.setSampleType(kSampleFloat); },
        [](AudioAccessor& a) { a.setFormatTag(1); },
        [](AudioAccessor& a) { a.setNumChannels(1); },
        [](AudioAccessor& a) { a.setBigEndian(0); },
    };
    // The stream's format is taken back after each change, so no change can pass on the strength
    // of an earlier one.
    for (const auto& change : changes) {
        change(accessor);
        EXPECT_TRUE(accessor.needsConversion());
        accessor.takeStreamFormat();
        EXPECT_FALSE(accessor.needsConversion());
    }
    stream->bigEndian = 0;
    accessor.takeFormatOf(*stream, true);
    EXPECT_EQ(accessor.isBigEndian(), 0);
    // With false the stream's byte order is not taken: the stream is little-endian here, yet the
    // target turns from 0 back to 1.
    accessor.takeFormatOf(*stream, false);
    EXPECT_EQ(accessor.isBigEndian(), 1);
    AudioAccessor other;
    other.copyFormat(accessor);
    EXPECT_EQ(other.getNumChannels(), 2);
    EXPECT_EQ(other.getBytesPerFrame(), 4);
    // The accessor still holds its own reference, so the stream lives until the accessor's
    // destructor has closed it.
    stream->release();
}

TEST(AudioAccessorTest, PositionsAcrossRates)
{
    MemoryTestStream* stream = newStream(48000, 1, 100);
    AudioAccessor accessor(stream, 0, 0);
    // The stream has just 100 frames: a position past its end is accepted here, and it is a later
    // read that fails.
    EXPECT_EQ(accessor.setPosition(44100), 44100); // equal rates: as asked
    EXPECT_EQ(accessor.getPosition(), 44100);
    accessor.setSampleRate(44100);
    // Frame 44100 is one second, which is frame 48000 of the stream. The answer is one frame
    // lower, and getPosition agrees with the answer, not the request, so callers must go by what
    // setPosition returns.
    EXPECT_EQ(accessor.setPosition(44100), 44099);
    EXPECT_EQ(accessor.getPosition(), 44099);
    stream->release();
}

TEST(AudioAccessorTest, ReadsUnderTheLockAndRepositionsTheStream)
{
    MemoryTestStream* stream = newStream(44100, 1, 100);
    AudioAccessor accessor(stream, 0, 0);
    std::vector<int16_t> first(10);
    ASSERT_EQ(accessor.readFrames(10, first.data()), 10);
    stream->lock(); // another reader moves the stream
    // The accessor stands at frame 10 and must move the stream back there before it reads;
    // carrying on from the stream's own position would deliver sample 70.
    stream->setPosition(70);
    stream->unlock();
    std::vector<uint8_t> next(20);
    ASSERT_EQ(accessor.readFrames(10, next.data()), 10);
    EXPECT_EQ(next[1], 10); // big-endian sample 10
    EXPECT_FALSE(stream->accessOutsideLock);
    EXPECT_EQ(stream->lockDepth, 0);
    std::vector<uint8_t> tail(400);
    // Twenty of the 100 frames are gone, so 80 remain. A short count marks the end, and the read
    // after it answers 0.
    EXPECT_EQ(accessor.readFrames(200, tail.data()), 80); // the rest of the stream
    EXPECT_EQ(accessor.readFrames(10, tail.data()), 0);
    // Positioned where the stream cannot go.
    accessor.setPosition(1000);
    // The failing path must give the lock back too, or the next reader would wait for ever; the
    // depth below shows it.
    EXPECT_EQ(accessor.readFrames(10, tail.data()), -1);
    EXPECT_EQ(stream->lockDepth, 0);
    stream->release();
}

TEST(AudioAccessorTest, ReadsThroughTheConverter)
{
    MemoryTestStream* stream = newStream(44100, 2, 1000);
    stream->bigEndian = 0;
    // Stored again after the byte order changed, so that the bytes match what the stream now
    // reports.
    stream->setSamples16(std::vector<int16_t>(2000, 0x1234));
    AudioAccessor accessor(stream, 0, 0);
    accessor.setNumChannels(1);
    accessor.setSampleType(kSampleFloat);
    accessor.setBitsPerSample(32);
    ASSERT_TRUE(accessor.needsConversion());
    std::vector<float> out(1000);
    ASSERT_EQ(accessor.readFrames(1000, out.data()), 1000);
    uint32_t bits = 0;
    // The floats arrive big-endian, so the last one is turned round before it is compared on a
    // little-endian machine.
    std::memcpy(&bits, &out[999], 4);
    bits = __builtin_bswap32(bits);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    // Both channels hold the same sample, so folding to mono must keep its value: 4660 / 32768 =
    // 0.1422119140625, which a float holds exactly, hence no tolerance.
    EXPECT_EQ(value, float(0x1234) / 32768.0f);
    EXPECT_EQ(accessor.getPosition(), 1000);
    EXPECT_FALSE(stream->accessOutsideLock);
    stream->release();
}

TEST(AudioAccessorTest, RateChangingReadsDeliverWholeBlocksAndTheExactLength)
{
    for (const uint8_t quality : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(quality));
        MemoryTestStream* stream = newStream(48000, 2, 48000);
        AudioAccessor accessor(stream, 0, quality);
        accessor.setSampleRate(44100);
        std::vector<int16_t> block(2 * 100);
        int64_t total = 0;
        int64_t got = 0;
        int calls = 0;
        // 48000 frames at 48000 become 44100 at 44100, which is 441 full blocks of 100. The loop
        // therefore ends on the answer 0; a short block in the middle would break out early and
        // fail the totals.
        while ((got = accessor.readFrames(100, block.data())) > 0) {
            total += got;
            ++calls;
            if (got < 100)
                break;
        }
        EXPECT_EQ(total, 44100);
        EXPECT_EQ(calls, 441);
        EXPECT_EQ(accessor.readFrames(100, block.data()), 0);
        // A jump drops what waited and starts the filter afresh.
        EXPECT_EQ(accessor.setPosition(0), 0);
        int64_t again = 0;
        std::vector<int16_t> big(2 * 50000);
        // Asks for more than there is, so one call must deliver the whole length again, the tail
        // of the filter included.
        again = accessor.readFrames(50000, big.data());
        EXPECT_EQ(again, 44100);
        stream->release();
    }
}

// A damaged stored rate must fail the read or write, not overflow the conversion's bound.
TEST(AudioAccessorTest, ARatePairTheConverterRefusesFailsReadsAndWrites)
{
    const double rates[] = {1e-30, 479, 480, 4800000, 4800001, 1e300};
    for (const double rate : rates) {
        SCOPED_TRACE(rate);
        // Against a target of 48000 the limits are a ratio of 100 either way, both ends included:
        // 480 and 4800000 convert, 479 and 4800001 do not.
        const bool converts = rate >= 480 && rate <= 4800000;
        MemoryTestStream* stream = newStream(rate, 1, 1000);
        AudioAccessor reader(stream, 0, 1);
        reader.setSampleRate(48000);
        std::vector<int16_t> block(100000);
        const int64_t got = reader.readFrames(100, block.data());
        // Asks only for more than 0: at 4800000 the stream's 1000 frames last for 10 frames at
        // 48000, far short of the 100 requested.
        EXPECT_EQ(got > 0, converts);
        if (!converts) {
            EXPECT_EQ(got, -1);
        }
        AudioAccessor writer(stream, AudioAccessor::kWrite, 1);
        writer.setSampleRate(48000);
        const int64_t put = writer.writeFrames(100, block.data(), true);
        if (!converts) {
            EXPECT_EQ(put, -1);
        }
        stream->release();
    }
}

TEST(AudioAccessorTest, RateChangingWritesFlushAtTheLastBlock)
{
    auto* stream = new MemoryTestStream;
    stream->rate = 48000;
    stream->channels = 1;
    stream->bytesPerFrame = 2;
    AudioAccessor accessor(stream, AudioAccessor::kWrite, 1);
    ASSERT_TRUE(accessor.isOpen());
    accessor.setSampleRate(44100);
    std::vector<int16_t> block(441, 0x0100);
    int64_t written = 0;
    // 100 blocks of 441 are 44100 frames, one second. writeFrames answers frames at the stream's
    // rate, so the sum is 48000, and it is reached only because the last block's flag flushes what
    // the conversion still holds.
    for (int i = 0; i < 100; ++i)
        written += accessor.writeFrames(441, block.data(), i == 99);
    EXPECT_EQ(written, 48000);
    EXPECT_EQ(stream->frames(), 48000);
    EXPECT_FALSE(stream->accessOutsideLock);
    stream->release();
}

TEST(AudioAccessorTest, WritesConvertWithoutTouchingTheCallersFrames)
{
    auto* stream = new MemoryTestStream;
    stream->bigEndian = 0;
    AudioAccessor accessor(stream, AudioAccessor::kWrite, 0);
    accessor.setBigEndian(1);
    const std::vector<uint8_t> frames{0x12, 0x34, 0x56, 0x78};
    std::vector<uint8_t> copy = frames;
    // Two mono 16-bit frames have their bytes swapped on the way to the stream; the swap must
    // happen in a buffer of the accessor's own, as the caller's frames are const.
    EXPECT_EQ(accessor.writeFrames(2, copy.data(), false), 2);
    EXPECT_EQ(copy, frames);
    EXPECT_EQ(stream->bytes, (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(accessor.getPosition(), 2);
    stream->release();
}

TEST(AudioAccessorTest, SplitTargetsAndSourcesSpanTheWholeCount)
{
    constexpr int64_t kFrames = 70000; // more than one conversion piece
    MemoryTestStream* stream = newStream(44100, 2, 0);
    std::vector<int16_t> samples(2 * kFrames);
    for (int64_t i = 0; i < kFrames; ++i) {
        // The mask keeps values in 0 .. 32767, so both the sample and its negative fit 16 bits.
        samples[size_t(2 * i)] = int16_t(i & 0x7FFF);
        samples[size_t(2 * i + 1)] = int16_t(-(i & 0x7FFF));
    }
    stream->setSamples16(samples);
    // Reads a big-endian sample by its index in the whole buffer, so in a split buffer the right
    // channel starts at the frame count.
    const auto sample = [](const std::vector<uint8_t>& b, int64_t index) {
        return int16_t(uint16_t(b[size_t(2 * index)] << 8 | b[size_t(2 * index + 1)]));
    };
    {
        AudioAccessor accessor(stream, 0, 0);
        // Format tag 1 is the split layout: the whole left channel, then the whole right. The
        // right block must start after all 70000 frames and not after each conversion piece. The
        // last frame holds 69999 - 65536 = 4463 on the left and -4463 on the right.
        accessor.setFormatTag(1);
        std::vector<uint8_t> out(size_t(kFrames) * 4);
        ASSERT_EQ(accessor.readFrames(kFrames, out.data()), kFrames);
        EXPECT_EQ(sample(out, 69999), int16_t(69999 & 0x7FFF));      // left block, last frame
        EXPECT_EQ(sample(out, kFrames), 0);                          // right block, first frame
        EXPECT_EQ(sample(out, 2 * kFrames - 1), -(69999 & 0x7FFF)); // right block, last frame
        // With a rate change as well: each channel keeps its own level.
        accessor.setPosition(0);
        stream->setSamples16(std::vector<int16_t>(samples.size(), 0));
        // Opposite constant levels show up channels that get mixed or swapped, as either would
        // move a level far beyond the tolerance of 2.
        for (int64_t i = 0; i < kFrames; ++i)
            samples[size_t(2 * i)] = 1000, samples[size_t(2 * i + 1)] = -1000;
        stream->setSamples16(samples);
        accessor.setSampleRate(48000);
        std::vector<uint8_t> resampled(4800 * 4);
        ASSERT_EQ(accessor.readFrames(4800, resampled.data()), 4800);
        EXPECT_NEAR(sample(resampled, 4000), 1000, 2);
        // The right block now starts at 4800, the count asked for in this read. Frame 4000 lies
        // well past the start of the filter.
        EXPECT_NEAR(sample(resampled, 4800 + 4000), -1000, 2);
    }
    stream->release();

    auto* target = new MemoryTestStream;
    target->channels = 2;
    target->bytesPerFrame = 4;
    {
        AudioAccessor accessor(target, AudioAccessor::kWrite, 0);
        accessor.setFormatTag(1);
        std::vector<uint8_t> split(size_t(kFrames) * 4);
        for (int64_t i = 0; i < kFrames; ++i) {
            // Only the low byte of each big-endian sample is set, and the right channel is one
            // ahead of the left so that the two can be told apart.
            split[size_t(2 * i + 1)] = uint8_t(i);                 // left block
            split[size_t(2 * (kFrames + i) + 1)] = uint8_t(i + 1); // right block
        }
        ASSERT_EQ(accessor.writeFrames(kFrames, split.data(), true), kFrames);
    }
    ASSERT_EQ(target->frames(), kFrames);
    // Back in interleaved order, the last frame starts at byte 4 x 69999, with its low bytes at
    // offsets 1 and 3. They hold 69999 and 70000 modulo 256, that is 111 and 112.
    EXPECT_EQ(target->bytes[size_t(4 * 69999 + 1)], uint8_t(69999));
    EXPECT_EQ(target->bytes[size_t(4 * 69999 + 3)], uint8_t(70000));
    target->release();
}

TEST(AudioStreamTest, BaseAnswers)
{
    // Fills in the pure virtual methods with failures and makes the channel count and frame size
    // settable, so the other answers come from AudioStream itself.
    struct Bare : AudioStream {
        int32_t channels = 1;
        int32_t bytes = 0;
        bool create() override { return false; }
        bool openInMode(int32_t) override { return false; }
        bool close() override { return false; }
        int64_t readFrames(int64_t, void*) override { return -1; }
        int64_t writeFrames(int64_t, const void*) override { return -1; }
        int64_t setPosition(int64_t) override { return -1; }
        int64_t getPosition() override { return -1; }
        int32_t getNumChannels() override { return channels; }
        int32_t getBytesPerFrame() override { return bytes; }
    };
    Bare stream;
    EXPECT_EQ(stream.getSampleRate(), 1.0);
    EXPECT_EQ(stream.getLength(), 0);
    EXPECT_EQ(stream.isBigEndian(), 1);
    EXPECT_EQ(stream.getSampleType(), kSampleSigned);
    EXPECT_FALSE(stream.closeAndDelete());
    EXPECT_FALSE(stream.setLength(10));
    EXPECT_FALSE(stream.isFresh()); // only a stream that makes its disk file is fresh
    stream.bytes = 6;
    stream.channels = 2;
    // 6 bytes / 2 channels x 8 = 24 bits; with no channels the answer is 0 and nothing is divided.
    EXPECT_EQ(stream.getBitsPerSample(), 24);
    stream.channels = 0;
    EXPECT_EQ(stream.getBitsPerSample(), 0);
    stream.setRecording(true);
    EXPECT_TRUE(stream.isRecording());
    stream.setRecording(false);
    EXPECT_FALSE(stream.isRecording());
}

}} // namespace
} // namespace lumetra
