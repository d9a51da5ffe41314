#include "persistence/streams/FFileStream.h"

#include "persistence/files/tests/FileSizeLimit.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Writes handed to the stream's writing thread land as plain ones do: pieces ending one
// byte short of, at and one past a piece, several pieces, then a header written over the
// start, a read of the last bytes and more written at the end, the place answered after
// every call.
TEST(FFileStream, WritesHandedToTheWritingThreadLandAsPlainOnesDo)
{
    const std::string path = testing::tempPath("filestream-behind");
    constexpr int64_t kPiece = int64_t(FFileStream::kStdioBufferSize);
    for (const int64_t count : {kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 7}) {
        SCOPED_TRACE(count);
        std::vector<char> expected(static_cast<size_t>(count));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = char(i * 31 + i / 509);
        FFileStream s(2);
        EXPECT_FALSE(s.setWriteBehind(size_t(kPiece)));
        ASSERT_TRUE(s.openNative(path.c_str(), "wb+"));
        ASSERT_TRUE(s.setWriteBehind(size_t(kPiece)));
        for (int64_t done = 0; done < count;) {
            const int64_t n = std::min<int64_t>(997, count - done);
            ASSERT_EQ(s.write(expected.data() + done, n), n);
            done += n;
            ASSERT_EQ(s.tell(), done);
        }
        EXPECT_FALSE(s.setWriteBehind(size_t(kPiece)));
        EXPECT_EQ(s.getSize(), count);
        EXPECT_EQ(s.seek(0, kSeekFromStart), 0);
        ASSERT_EQ(s.write("HEAD", 4), 4);
        std::copy_n("HEAD", 4, expected.begin());
        EXPECT_EQ(s.tell(), 4);
        EXPECT_EQ(s.seek(-3, kSeekFromEnd), count - 3);
        char tail[3] = {};
        ASSERT_EQ(s.read(tail, 3), 3);
        EXPECT_TRUE(std::equal(tail, tail + 3, expected.end() - 3));
        EXPECT_EQ(s.seek(0, kSeekFromEnd), count);
        const std::vector<char> more(size_t(kPiece) + 2, 'm');
        ASSERT_EQ(s.write(more.data(), int64_t(more.size())), int64_t(more.size()));
        expected.insert(expected.end(), more.begin(), more.end());
        EXPECT_EQ(s.tell(), int64_t(expected.size()));
        EXPECT_EQ(s.getError(), 0);
        ASSERT_TRUE(s.close());
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(written == expected) << written.size() << " bytes written, " << expected.size() << " expected";
    }
    FFileStream appending(2);
    ASSERT_TRUE(appending.openNative(path.c_str(), "ab"));
    EXPECT_FALSE(appending.setWriteBehind(size_t(kPiece)));
    appending.close();
    FFileStream used(2);
    ASSERT_TRUE(used.openNative(path.c_str(), "rb+"));
    char first[2];
    ASSERT_EQ(used.read(first, 2), 2);
    EXPECT_FALSE(used.setWriteBehind(size_t(kPiece)));
    used.close();
    std::remove(path.c_str());
}

// A write the file refuses on the writing thread (a full disk) is the stream's error from
// the next piece handed over, or from the close when no piece follows: the close fails.
TEST(FFileStream, AWriteRefusedOnTheWritingThreadFailsTheNextPieceOrTheClose)
{
    const std::string path = testing::tempPath("filestream-behind-full");
    constexpr int64_t kPiece = int64_t(FFileStream::kStdioBufferSize);
    const std::vector<char> piece(size_t(kPiece), 'p');
    struct Case {
        int64_t limit, pieces;
        bool failsBeforeTheClose;
    } cases[] = {{kPiece / 2, 3, true}, {kPiece / 2, 1, false}, {2 * kPiece - 1, 2, false}, {2 * kPiece, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.limit << " bytes fit, " << c.pieces << " pieces");
        std::remove(path.c_str());
        FFileStream s(2);
        ASSERT_TRUE(s.openNative(path.c_str(), "wb"));
        ASSERT_TRUE(s.setWriteBehind(size_t(kPiece)));
        bool closed = false;
        {
            test::FileSizeLimit full(rlim_t(c.limit));
            for (int64_t i = 0; i < c.pieces; ++i)
                ASSERT_EQ(s.write(piece.data(), kPiece), kPiece);
            // The first piece went out when the second was handed over, the third waits for it.
            EXPECT_EQ(s.getError() != 0, c.failsBeforeTheClose);
            closed = s.close();
        }
        const bool fits = c.pieces * kPiece <= c.limit;
        EXPECT_EQ(closed, fits);
        EXPECT_EQ(s.getError() == 0, fits);
        EXPECT_LE(int64_t(std::filesystem::file_size(path)), c.limit);
    }
    std::remove(path.c_str());
}

}} // namespace
} // namespace lumetra
