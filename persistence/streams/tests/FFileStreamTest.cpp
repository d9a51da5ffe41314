#include "persistence/streams/FFileStream.h"

#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(FFileStream, ReadAfterWriteNeedsNoSeekAndSizeKeepsThePosition)
{
    const std::string path = testing::tempPath("filestream-rw");
    FFileStream s(2);
    ASSERT_TRUE(s.openNative(path.c_str(), "wb+"));
    ASSERT_TRUE(s.writeInt32(0x01020304));
    ASSERT_TRUE(s.writeInt32(0x05060708));
    s.seek(0, kSeekFromStart);
    ASSERT_TRUE(s.writeInt32(0x0A0B0C0D));
    int32_t next;
    ASSERT_TRUE(s.readInt32(next)); // the positioning call is made inside
    EXPECT_EQ(next, 0x05060708);
    EXPECT_EQ(s.getSize(), 8);
    EXPECT_EQ(s.tell(), 8);
    EXPECT_EQ(s.writeString("ab", true), 2); // never the terminator
    EXPECT_EQ(s.getSize(), 10);
    EXPECT_EQ(s.getError(), 0);
    ASSERT_TRUE(s.close());
    std::remove(path.c_str());

    FFileStream missing;
    EXPECT_FALSE(missing.openNative((path + "/none/such").c_str(), "rb"));
    EXPECT_NE(missing.getError(), 0);
    EXPECT_EQ(missing.tell(), -1);
    EXPECT_EQ(missing.seek(0, 0), -1);
    EXPECT_TRUE(missing.isAtEnd());
}

// A seek from the end answers where the end is and stands there for whatever comes next: a
// read, a write, a seek from the current place, a tell, a size; after a write it counts the
// bytes still in the buffer.
TEST(FFileStream, ASeekFromTheEndStandsThereForWhateverComesNext)
{
    const std::string path = testing::tempPath("filestream-end");
    std::vector<uint8_t> bytes(size_t(FFileStream::kStdioBufferSize) * 2 + 7);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 13 + 1);
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const int64_t size = int64_t(bytes.size());
    FFileStream s;
    ASSERT_TRUE(s.openNative(path.c_str(), "rb+"));
    uint8_t got[16] = {};
    // Read a little, look at the end, come back: the reading goes on where it was.
    ASSERT_EQ(s.read(got, 3), 3);
    EXPECT_EQ(s.seek(0, kSeekFromEnd), size);
    EXPECT_EQ(s.tell(), size);
    EXPECT_FALSE(s.isAtEnd());
    EXPECT_EQ(s.seek(3, kSeekFromStart), 3);
    ASSERT_EQ(s.read(got, 4), 4);
    EXPECT_TRUE(std::equal(got, got + 4, bytes.begin() + 3));
    // Back from the end, at, one before and one past it.
    for (const int64_t back : {int64_t(-1), int64_t(0), int64_t(1)}) {
        SCOPED_TRACE(back);
        EXPECT_EQ(s.seek(-back, kSeekFromEnd), size - back);
        std::fill(std::begin(got), std::end(got), 0);
        EXPECT_EQ(s.read(got, 1), back > 0 ? 1 : 0);
        if (back > 0)
            EXPECT_EQ(got[0], bytes.back());
    }
    EXPECT_EQ(s.seek(-size - 1, kSeekFromEnd), -1);
    // From the end, then from there.
    s.seek(0, kSeekFromEnd);
    EXPECT_EQ(s.seek(-5, kSeekFromCurrent), size - 5);
    ASSERT_EQ(s.read(got, 5), 5);
    EXPECT_TRUE(std::equal(got, got + 5, bytes.end() - 5));
    // A write after it goes at the end; one not yet out of the buffer still counts.
    s.seek(0, kSeekFromEnd);
    ASSERT_TRUE(s.writeInt32(0x01020304));
    EXPECT_EQ(s.seek(0, kSeekFromEnd), size + 4);
    EXPECT_EQ(s.getSize(), size + 4);
    s.seek(-4, kSeekFromEnd);
    int32_t tail = 0;
    ASSERT_TRUE(s.readInt32(tail));
    EXPECT_EQ(tail, 0x01020304);
    EXPECT_EQ(s.getError(), 0);
    ASSERT_TRUE(s.close());
    EXPECT_EQ(int64_t(std::filesystem::file_size(path)), size + 4);
    std::remove(path.c_str());
}

// Written bytes reach the file a whole buffer at a time: up to its size nothing is written,
// one byte past it the buffer went out.
TEST(FFileStream, WritesGoOutAWholeBufferAtATime)
{
    const std::string path = testing::tempPath("filestream-buffer");
    constexpr int64_t kSize = int64_t(FFileStream::kStdioBufferSize);
    for (const int64_t count : {kSize - 1, kSize, kSize + 1}) {
        FFileStream s(2);
        ASSERT_TRUE(s.openNative(path.c_str(), "wb"));
        const std::string piece(100, 'x');
        for (int64_t done = 0; done < count;) {
            const int64_t n = std::min<int64_t>(int64_t(piece.size()), count - done);
            ASSERT_EQ(s.write(piece.data(), n), n);
            done += n;
        }
        struct stat status{};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_size, count > kSize ? kSize : 0) << count << " bytes written";
        ASSERT_TRUE(s.close());
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_size, count);
    }
    std::remove(path.c_str());
}

// The place the stream answers follows each call without asking the system, and a file
// opened to append answers its end, wherever its writes went.
TEST(FFileStream, ThePlaceFollowsEveryCallAndAnAppendingFileAnswersItsEnd)
{
    const std::string path = testing::tempPath("filestream-place");
    {
        FFileStream s(2);
        ASSERT_TRUE(s.openNative(path.c_str(), "wb+"));
        EXPECT_EQ(s.tell(), 0);
        ASSERT_EQ(s.write("abcdefgh", 8), 8);
        EXPECT_EQ(s.tell(), 8);
        EXPECT_EQ(s.seek(2, kSeekFromStart), 2);
        char got[8] = {};
        ASSERT_EQ(s.read(got, 3), 3);
        EXPECT_EQ(s.tell(), 5);
        ASSERT_EQ(s.write("X", 1), 1); // over the f
        EXPECT_EQ(s.tell(), 6);
        EXPECT_EQ(s.seek(-1, kSeekFromCurrent), 5);
        ASSERT_EQ(s.read(got, 1), 1);
        EXPECT_EQ(got[0], 'X');
        EXPECT_EQ(s.seek(-2, kSeekFromEnd), 6);
        EXPECT_EQ(s.read(got, 8), 2); // up to the end and no further
        EXPECT_EQ(s.tell(), 8);
        EXPECT_EQ(s.read(got, 1), 0);
        EXPECT_EQ(s.tell(), 8);
        EXPECT_EQ(s.getSize(), 8);
        EXPECT_EQ(s.tell(), 8);
        s.rewind();
        EXPECT_EQ(s.tell(), 0);
        char line[16];
        EXPECT_EQ(s.readLine(line, 16), 8);
        EXPECT_STREQ(line, "abcdeXgh");
        EXPECT_EQ(s.tell(), 8);
        EXPECT_EQ(s.getError(), 0);
        ASSERT_TRUE(s.close());
    }
    {
        // Two appending streams on one file: each write lands at the end, the other's bytes
        // counted.
        FFileStream first(2);
        FFileStream second(2);
        ASSERT_TRUE(first.openNative(path.c_str(), "ab"));
        ASSERT_TRUE(second.openNative(path.c_str(), "ab"));
        ASSERT_EQ(first.write("12", 2), 2);
        EXPECT_EQ(first.tell(), 10);
        first.flush();
        ASSERT_EQ(second.write("345", 3), 3);
        EXPECT_EQ(second.tell(), 13);
        second.flush();
        ASSERT_EQ(first.write("6", 1), 1);
        EXPECT_EQ(first.tell(), 14);
        ASSERT_TRUE(first.close());
        ASSERT_TRUE(second.close());
    }
    EXPECT_EQ(int64_t(std::filesystem::file_size(path)), 14);
    std::remove(path.c_str());
}

// A larger buffer, set before the first access, goes out whole like the standard one; once
// the file was used, or without a file, it is refused; a size below the standard one takes
// the standard one.
TEST(FFileStream, ALargerBufferSetBeforeTheFirstAccessGoesOutWhole)
{
    const std::string path = testing::tempPath("filestream-large-buffer");
    constexpr int64_t kStandard = int64_t(FFileStream::kStdioBufferSize);
    struct Case {
        int64_t asked, size;
    } cases[] = {{4 * kStandard, 4 * kStandard}, {kStandard - 1, kStandard}, {0, kStandard}};
    for (const Case& c : cases)
        for (const int64_t count : {c.size - 1, c.size, c.size + 1}) {
            SCOPED_TRACE(::testing::Message() << c.asked << " asked, " << count << " bytes");
            FFileStream s(2);
            EXPECT_FALSE(s.setBufferSize(size_t(c.asked)));
            ASSERT_TRUE(s.openNative(path.c_str(), "wb"));
            ASSERT_TRUE(s.setBufferSize(size_t(c.asked)));
            const std::string piece(1000, 'y');
            for (int64_t done = 0; done < count;) {
                const int64_t n = std::min<int64_t>(int64_t(piece.size()), count - done);
                ASSERT_EQ(s.write(piece.data(), n), n);
                done += n;
            }
            EXPECT_FALSE(s.setBufferSize(size_t(8 * kStandard)));
            struct stat status{};
            ASSERT_EQ(::stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_size, count > c.size ? c.size : 0);
            s.startWriteback(); // only what the file holds: the buffer's bytes stay
            ASSERT_EQ(::stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_size, count > c.size ? c.size : 0);
            EXPECT_EQ(s.tell(), count);
            ASSERT_TRUE(s.close());
            EXPECT_EQ(int64_t(std::filesystem::file_size(path)), count);
        }
    FFileStream read;
    ASSERT_TRUE(read.openNative(path.c_str(), "rb"));
    char got[4];
    ASSERT_EQ(read.read(got, 4), 4);
    EXPECT_FALSE(read.setBufferSize(size_t(4 * kStandard)));
    std::remove(path.c_str());
}

TEST(FFileStream, ReadLinePassesOverEmptyLines)
{
    const std::string path = testing::tempPath("filestream-lines");
    {
        std::ofstream f(path, std::ios::binary);
        f << "\r\n\r\nab\r\nc";
    }
    FFileStream s;
    ASSERT_TRUE(s.openNative(path.c_str(), "rb"));
    char line[16];
    EXPECT_EQ(s.readLine(line, 16), 2);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(s.readLine(line, 16), 1);
    EXPECT_STREQ(line, "c");
    EXPECT_EQ(s.readLine(line, 16), 0);
    EXPECT_TRUE(s.isAtEnd());
    s.close();
    std::remove(path.c_str());
}

TEST(FFileStream, FormatFileSize)
{
    struct Case {
        double bytes;
        const char* text;
    } cases[] = {
        {1024, "1024 Bytes"},
        {1536, "1.50 KB"},
        {3.0 * 1024 * 1024, "3.00 MB"},
        {5.0 * 1024 * 1024 * 1024 * 1024, "5120.00 GB"},
    };
    for (const Case& c : cases) {
        char text[32];
        formatFileSize(c.bytes, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

}} // namespace
} // namespace lumetra
