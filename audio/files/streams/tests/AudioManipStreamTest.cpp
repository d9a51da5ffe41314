#include "audio/files/streams/AudioManipStream.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A mono 16-bit source whose frame i holds i, with a fixed length: reads past the end come
// back short, as a file's do.
class RampSource : public AudioStream {
public:
    explicit RampSource(int64_t length) : length_(length) {}
    bool create() override { return true; }
    bool openInMode(int32_t) override { return true; }
    bool close() override { return true; }
    int64_t readFrames(int64_t count, void* buffer) override
    {
        ++reads;
        const int64_t n = std::clamp<int64_t>(length_ - position_, 0, count);
        auto* out = static_cast<int16_t*>(buffer);
        for (int64_t i = 0; i < n; ++i)
            out[i] = int16_t(position_ + i);
        position_ += n;
        return n;
    }
    int64_t writeFrames(int64_t, const void*) override { return -1; }
    int64_t setPosition(int64_t frame) override { return position_ = frame; }
    int64_t getPosition() override { return position_; }
    int32_t getBytesPerFrame() override { return 2; }
    int32_t getNumChannels() override { return 1; }
    double getSampleRate() override { return 44100.0; }
    int64_t getLength() override { return length_; }

    int reads = 0;

private:
    int64_t length_;
    int64_t position_ = 0;
};

// Edited frame i holds -1000 - i, so that edits and source frames tell apart.
std::vector<int16_t> edited(int64_t first, int64_t count, int16_t base = -1000)
{
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        v[size_t(i)] = int16_t(base - (first + i));
    return v;
}

void writeAt(AudioManipStream& stream, int64_t at, const std::vector<int16_t>& frames)
{
    stream.setPosition(at);
    ASSERT_EQ(stream.writeFrames(int64_t(frames.size()), frames.data()), int64_t(frames.size()));
    EXPECT_EQ(stream.getPosition(), at + int64_t(frames.size()));
}

// What a frame reads as, given which frames were edited.
std::vector<int16_t> readAt(AudioManipStream& stream, int64_t at, int64_t count, int64_t expect)
{
    std::vector<int16_t> out(size_t(count), 12345);
    stream.setPosition(at);
    EXPECT_EQ(stream.readFrames(count, out.data()), expect) << "read " << at << " + " << count;
    return out;
}

struct Fixture {
    RampSource* source = new RampSource(1000);
    AudioManipStream stream{source};
    Fixture() { source->release(); }
};

TEST(AudioManipStreamTest, BeforeAnyWriteEverythingIsTheSources)
{
    Fixture f;
    EXPECT_EQ(f.stream.getRangeStart(), -1);
    EXPECT_EQ(f.stream.getRangeEnd(), -1);
    EXPECT_EQ(f.stream.getLength(), 1000);
    EXPECT_EQ(f.stream.getBytesPerFrame(), 2);
    EXPECT_EQ(f.stream.getSampleRate(), 44100.0);
    EXPECT_FALSE(f.stream.isLooping());
    auto got = readAt(f.stream, 990, 20, 10); // the source's own short read
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got[size_t(i)], 990 + i);
    EXPECT_EQ(f.stream.getPosition(), 1000);
}

TEST(AudioManipStreamTest, OverlappingWritesGrowTheRangeAndTheLaterWins)
{
    Fixture f;
    writeAt(f.stream, 100, edited(100, 10, -1000));
    writeAt(f.stream, 105, edited(105, 15, -2000));
    EXPECT_EQ(f.stream.getRangeStart(), 100);
    EXPECT_EQ(f.stream.getRangeEnd(), 119);
    EXPECT_EQ(f.stream.getEditBuffer().getLength(), 40u);
    auto got = readAt(f.stream, 100, 20, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(got[size_t(i)], i < 5 ? -1000 - (100 + i) : -2000 - (100 + i)) << i;
    // A write inside the range changes neither end.
    writeAt(f.stream, 110, edited(110, 2, -3000));
    EXPECT_EQ(f.stream.getRangeStart(), 100);
    EXPECT_EQ(f.stream.getRangeEnd(), 119);
}

// The space a write opens between itself and the range is filled from the source, both
// before the range and after it, so nothing unedited reads as silence.
TEST(AudioManipStreamTest, SpaceOpenedByAWriteReadsAsTheSource)
{
    Fixture f;
    writeAt(f.stream, 100, edited(100, 20));
    writeAt(f.stream, 50, edited(50, 10));
    EXPECT_EQ(f.stream.getRangeStart(), 50);
    EXPECT_EQ(f.stream.getRangeEnd(), 119);
    writeAt(f.stream, 130, edited(130, 5));
    EXPECT_EQ(f.stream.getRangeEnd(), 134);
    f.source->reads = 0;
    auto got = readAt(f.stream, 50, 85, 85);
    EXPECT_EQ(f.source->reads, 0) << "a read inside the range touches no source";
    for (int64_t i = 50; i < 135; ++i) {
        const bool isEdit = (i < 60) || (i >= 100 && i < 120) || (i >= 130);
        EXPECT_EQ(got[size_t(i - 50)], isEdit ? int16_t(-1000 - i) : int16_t(i)) << i;
    }
}

// Every case of a read against the range 100..119, with the frames each must give.
TEST(AudioManipStreamTest, ReadsMixBufferAndSourceByCase)
{
    struct Case {
        const char* what;
        int64_t at, count;
        int64_t position; // after the read
    };
    const Case cases[] = {
        {"inside", 102, 10, 112},
        {"exactly the range", 100, 20, 120},
        {"ends exactly at the end", 110, 10, 120},
        {"starts inside, ends past", 115, 20, 135},
        {"starts before, ends inside", 90, 15, 105},
        {"starts before, ends at the end", 90, 30, 120},
        {"covers the range", 0, 200, 200},
        {"just before", 90, 10, 100},
        {"just after", 120, 10, 130},
        {"one frame at the start", 100, 1, 101},
        {"one frame at the end", 119, 1, 120},
    };
    for (const Case& c : cases) {
        Fixture f;
        writeAt(f.stream, 100, edited(100, 20));
        auto got = readAt(f.stream, c.at, c.count, c.count);
        for (int64_t i = 0; i < c.count; ++i) {
            const int64_t frame = c.at + i;
            const int16_t want = frame >= 100 && frame <= 119 ? int16_t(-1000 - frame) : int16_t(frame);
            ASSERT_EQ(got[size_t(i)], want) << c.what << " frame " << frame;
        }
        EXPECT_EQ(f.stream.getPosition(), c.position) << c.what;
    }
}

// Inside a mixed read every source part must deliver all its frames; the stream reports -1
// otherwise. A plain source read keeps the source's own short count.
TEST(AudioManipStreamTest, AShortSourceReadInAMixedReadFails)
{
    Fixture f;
    writeAt(f.stream, 990, edited(990, 20)); // the range passes the source's end: 990..1009
    EXPECT_EQ(readAt(f.stream, 980, 40, -1)[0], 980) << "case 4, the tail is past the source";
    EXPECT_EQ(readAt(f.stream, 1005, 10, -1)[0], -1000 - 1005) << "case 2";
    EXPECT_EQ(readAt(f.stream, 980, 20, 20)[0], 980) << "case 3 has its source part";
    EXPECT_EQ(readAt(f.stream, 1010, 5, 0)[0], 12345) << "no overlap: the source's answer";
}

TEST(AudioManipStreamTest, WithoutASourceEverythingFails)
{
    CmObject* made = FClassRegistry::getRegistry().createObject("AudioManipStream");
    ASSERT_NE(made, nullptr);
    auto* stream = dynamic_cast<AudioManipStream*>(made);
    ASSERT_NE(stream, nullptr);
    int16_t frame = 0;
    EXPECT_EQ(stream->writeFrames(1, &frame), -1);
    EXPECT_EQ(stream->readFrames(1, &frame), -1);
    EXPECT_EQ(stream->getPath(), nullptr);
    EXPECT_EQ(stream->getLength(), 0);
    EXPECT_FALSE(stream->openInMode(kAudioOpenRead));
    stream->release();
}

TEST(AudioManipStreamTest, TheSourceIsHeldUntilTheStreamGoes)
{
    auto* source = new RampSource(10);
    {
        AudioManipStream stream(source);
        EXPECT_EQ(source->getRetainCount(), 2);
    }
    EXPECT_EQ(source->getRetainCount(), 1);
    source->release();
}

}} // namespace
} // namespace lumetra
