/*
 * Builds small chunk files in memory and checks how PLumetraFileFilter::readChunks() walks them:
 * what reaches the handler, how far the stream moves and how the walk ends. RecordingFilter sits
 * at the receiving end and notes each call with the stream position at that moment. The fixture's
 * walk() joins bytes, stream and filter and leaves them alive, so a test can inspect them
 * afterwards. A test that walks more than once has to call TearDown() and null both pointers
 * before the next walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/PLumetraFileFilter.h"
#include "project/oldimport/tests/OldSongWriter.h"

namespace lumetra {
namespace {

using oldtest::Bytes;

// Records every chunk it is handed; handles the ids it is told to, reading their content.
class RecordingFilter final : public PLumetraFileFilter {
public:
    RecordingFilter() : PLumetraFileFilter(nullptr, "Nothing") {}
    struct Call {
        std::string id;
        int32_t version;
        int16_t count;
        int32_t size;
        int64_t position; // the stream's, at the call
    };
    std::vector<Call> calls;
    std::vector<std::string> handled;
    int32_t ends = 0;

    // Recording comes before the decision, so chunks the filter declines are listed too. A match
    // consumes the content here and reports whether that worked; false hands the chunk back to the
    // walk, which skips it. The cast makes the product 64 bits wide before it is multiplied.
    bool readChunk(uint32_t id, int32_t version, int16_t count, int32_t size) override
    {
        std::string text;
        for (int32_t shift = 24; shift >= 0; shift -= 8)
            text += char((id >> shift) & 0xFF);
        calls.push_back({text, version, count, size, getStream()->tell()});
        for (const std::string& name : handled)
            if (name == text)
                return skip(int64_t(count) * size);
        return false;
    }
    // The false must not become the walk's result: a list that ends properly still makes
    // readChunks() return true.
    bool endOfChunks() override
    {
        ++ends;
        return false;
    }
};

struct WalkResult {
    bool ok;
    RecordingFilter* filter;
    int64_t position;
};

class ChunkWalkTest : public ::testing::Test {
protected:
    // The stream gets a pointer into this vector, so the vector must stay unchanged while the
    // stream is in use.
    std::vector<uint8_t> bytes_;
    FMemoryStream* stream_ = nullptr;
    RecordingFilter* filter_ = nullptr;

    void TearDown() override
    {
        if (filter_)
            filter_->release();
        if (stream_)
            stream_->release();
    }
    bool walk(const Bytes& file, std::vector<std::string> handled = {})
    {
        bytes_ = file.data;
        stream_ = new FMemoryStream(bytes_.data(), int64_t(bytes_.size()));
        filter_ = new RecordingFilter;
        filter_->handled = std::move(handled);
        filter_->setStream(stream_);
        return filter_->readChunks();
    }
};

TEST_F(ChunkWalkTest, AnEndMarkerFirstEndsTheWalkAtOnce)
{
    for (const char* end : {"S000", "D000"}) {
        SCOPED_TRACE(end);
        Bytes file;
        file.chunk(end, 5, 100).chunk("AB12", 0, 0);
        ASSERT_TRUE(walk(file));
        EXPECT_TRUE(filter_->calls.empty());
        EXPECT_EQ(filter_->ends, 1) << "the end's answer is ignored";
        EXPECT_EQ(stream_->tell(), 10) << "nothing of the end marker's count and size is read";
        // The framework runs TearDown() again after the test body, so the released pointers are
        // nulled to avoid a second release. If an ASSERT leaves the loop early they are still set,
        // and that last call releases them.
        TearDown();
        filter_ = nullptr;
        stream_ = nullptr;
    }
}

TEST_F(ChunkWalkTest, IdsReachTheHandlerMaskedWithTheirVersion)
{
    struct Case {
        const char* stored;
        const char* masked;
        int32_t version;
    };
    // The handler's id has the low three bits of its last character cleared, while the version is
    // the last two digits read as a number. '7' is 0x37 and becomes '0', but '9' is 0x39 and
    // becomes '8', so S609 arrives as S608 with version 9.
    const Case cases[] = {
        {"S600", "S600", 0}, {"S601", "S600", 1}, {"S602", "S600", 2}, {"S607", "S600", 7},
        {"S608", "S608", 8}, {"S609", "S608", 9}, {"XZ05", "XZ00", 5}, {"A113", "A110", 13},
    };
    Bytes file;
    for (const Case& c : cases)
        file.chunk(c.stored, 0, 0);
    file.chunk("S000", 0, 0);
    ASSERT_TRUE(walk(file));
    ASSERT_EQ(filter_->calls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].stored);
        EXPECT_EQ(filter_->calls[i].id, cases[i].masked);
        EXPECT_EQ(filter_->calls[i].version, cases[i].version);
    }
}

TEST_F(ChunkWalkTest, UnhandledChunksAreSkippedByCountTimesSize)
{
    Bytes file;
    Bytes sixty;
    sixty.zeros(60);
    file.chunk("NO10", 3, 20, sixty);   // 60 bytes skipped
    file.chunk("NO20", 0, 999);         // count 0: nothing
    file.chunk("NO30", -2, 50);         // count below 0: nothing
    Bytes read;
    read.zeros(8);
    file.chunk("YE10", 2, 4, read);     // handled: its handler reads the 8 bytes
    file.chunk("S000", 0, 0);
    ASSERT_TRUE(walk(file, {"YE10"}));
    ASSERT_EQ(filter_->calls.size(), 4u);
    EXPECT_EQ(filter_->calls[0].position, 10);
    EXPECT_EQ(filter_->calls[1].position, 10 + 60 + 10) << "the next header is read right behind the skipped 60";
    EXPECT_EQ(filter_->calls[2].position, 80 + 10) << "a count of 0 skips nothing";
    EXPECT_EQ(filter_->calls[3].position, 90 + 10) << "a negative count skips nothing";
    EXPECT_EQ(filter_->calls[3].count, 2);
    EXPECT_EQ(filter_->calls[3].size, 4);
    EXPECT_EQ(filter_->ends, 1);
}

TEST_F(ChunkWalkTest, TruncatedAndHostileListsFailWithoutLooping)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    {
        Bytes b;
        b.chunk("NO10", 0, 0);
        cases.push_back({"no end marker", b});
    }
    {
        Bytes b;
        b.chunk("NO10", 0, 0).u8('S').u8('0').be16(0);
        cases.push_back({"a header cut short", b});
    }
    {
        Bytes b;
        Bytes nineteen;
        nineteen.zeros(19);
        b.chunk("NO10", 1, 20, nineteen);
        cases.push_back({"content one byte short", b});
    }
    {
        Bytes b;
        // 1 x -10 would take the stream from 10 back to 0, onto the same header, and the walk
        // would never finish.
        b.chunk("NO10", 1, -10).chunk("S000", 0, 0);
        cases.push_back({"a negative size, which would move back", b});
    }
    {
        Bytes b;
        b.chunk("NO10", 32767, 0x7FFFFFFF).chunk("S000", 0, 0);
        cases.push_back({"count x size far past the end", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(walk(c.file));
        EXPECT_EQ(filter_->ends, 0);
        TearDown();
        filter_ = nullptr;
        stream_ = nullptr;
    }
}

TEST_F(ChunkWalkTest, ContentThatEndsExactlyAtTheEndMarkerIsSkippedWhole)
{
    // The bound: the skipped content ends one byte before, at, and one byte past the end
    // marker's header.
    for (int32_t extra : {-1, 0, 1}) {
        SCOPED_TRACE(extra);
        Bytes b;
        Bytes content;
        content.zeros(size_t(20 + extra));
        // With one spare byte the skip ends at 30 and the next id reads as a zero byte, S, 0, 0,
        // which is no end marker. Its size comes out as 0, so nothing is skipped, and the single
        // byte left cannot hold another header.
        b.chunk("NO10", 1, 20, content);
        if (extra >= 0)
            b.chunk("S000", 0, 0);
        const bool ok = walk(b);
        EXPECT_EQ(ok, extra == 0) << "short content fails; one spare byte misreads the marker";
        TearDown();
        filter_ = nullptr;
        stream_ = nullptr;
    }
}

} // namespace
} // namespace lumetra
