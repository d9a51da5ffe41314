// Accessors on two threads share one audio file: each positions the file and reads under
// the file's lock, so neither sees the other's position; a worker's opens and closes leave
// the file's path to the thread that holds it.
#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "support/RawTestHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The project checks that its media play (isValid) while the engine's feeder asks a file
// for its data offset on another thread: both under the file's lock (the ThreadSanitizer
// tree shows a check outside it).
TEST(SharedStreamThreadTest, AValidityCheckAndTheFeedersFormatReadsShareTheFileLock)
{
    testing::RawTestHandler::registerTypes();
    testing::TempFolder folder;
    auto* path = new FNPath((folder / "checked.rawt").c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    file->setNumChannels(1);
    file->setBitsPerSample(16);
    ASSERT_TRUE(file->create());
    std::vector<uint8_t> bytes(2000, 0);
    ASSERT_EQ(file->writeFrames(1000, bytes.data()), 1000);
    ASSERT_TRUE(file->close());
    const int64_t offset = file->getDataOffset();
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread feeder([&] {
        while (!done.load())
            if (file->getDataOffset() != offset)
                ++wrong;
    });
    for (int32_t i = 0; i < 2000; ++i)
        if (!file->isValid())
            ++wrong;
    done.store(true);
    feeder.join();
    EXPECT_EQ(wrong.load(), 0);
    file->release();
}

TEST(SharedStreamThreadTest, AccessorsOnTwoThreadsReadTheirOwnFrames)
{
    testing::RawTestHandler::registerTypes();
    testing::TempFolder folder;
    constexpr int64_t kFrames = 20000;
    auto* path = new FNPath((folder / "shared.rawt").c_str(), kPathFile);
    auto* file = new AudioFile(path);
    path->release();
    file->setNumChannels(1);
    file->setBitsPerSample(16);
    ASSERT_TRUE(file->create());
    std::vector<uint8_t> bytes(kFrames * 2);
    for (int64_t i = 0; i < kFrames; ++i) {
        bytes[size_t(2 * i)] = uint8_t(i >> 8);
        bytes[size_t(2 * i + 1)] = uint8_t(i);
    }
    ASSERT_EQ(file->writeFrames(kFrames, bytes.data()), kFrames);
    ASSERT_TRUE(file->close());

    // Made on this thread: a file is described by one thread before others read it.
    AudioAccessor forwards(file, 0, 0);
    AudioAccessor backwards(file, 0, 0);
    ASSERT_TRUE(forwards.isOpen());
    ASSERT_TRUE(backwards.isOpen());
    std::atomic<int> wrong{0};
    const auto check = [&](AudioAccessor& accessor, int64_t start, int64_t step) {
        std::vector<uint8_t> block(200);
        for (int64_t at = start; at >= 0 && at + 100 <= kFrames; at += step) {
            accessor.setPosition(at);
            if (accessor.readFrames(100, block.data()) != 100)
                ++wrong;
            for (int64_t i = 0; i < 100; ++i)
                if ((block[size_t(2 * i)] << 8 | block[size_t(2 * i + 1)]) != ((at + i) & 0xFFFF))
                    ++wrong;
        }
    };
    std::thread one([&] { check(forwards, 0, 100); });
    std::thread two([&] { check(backwards, kFrames - 100, -100); });
    one.join();
    two.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(file->getOpenCount(), 2);
    file->release();
    AMetaHandler::resetRegistryForTesting();
}

// The clip's descriptor and the file share one path object, whose count is not
// synchronised: a worker opening and closing the file must leave that count alone while
// the path's holders on this thread come and go.
TEST(SharedStreamThreadTest, AWorkerOpensAndClosesTheFileWhileThePathsHoldersChangeHere)
{
    testing::RawTestHandler::registerTypes();
    testing::TempFolder folder;
    auto* path = new FNPath((folder / "held.rawt").c_str(), kPathFile);
    auto* file = new AudioFile(path);
    file->setNumChannels(1);
    file->setBitsPerSample(16);
    ASSERT_TRUE(file->create());
    std::vector<uint8_t> bytes(2000, 7);
    ASSERT_EQ(file->writeFrames(1000, bytes.data()), 1000);
    ASSERT_TRUE(file->close());
    ASSERT_EQ(path->getRetainCount(), 2);

    std::atomic<int> failed{0};
    std::thread worker([&] {
        std::vector<uint8_t> block(200);
        for (int i = 0; i < 200; ++i) {
            AudioAccessor reader(file, 0, 0);
            if (!reader.isOpen() || reader.readFrames(100, block.data()) != 100)
                ++failed;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        path->retain();
        path->release();
    }
    worker.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(file->getOpenCount(), 0);
    EXPECT_EQ(path->getRetainCount(), 2);
    path->release();
    file->release();
    AMetaHandler::resetRegistryForTesting();
}

}} // namespace
} // namespace lumetra
