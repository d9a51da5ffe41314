// The recording device base: record channel names, record file names that stay inside
// the record folder, record files and takes, the record file type and "SetRecTimes".
#include "zovhost/deck/tests/DeckTestSupport.h"

#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "persistence/files/tests/FileSizeLimit.h"

#include <filesystem>
#include <fstream>

namespace lumetra::testing {
namespace {

using AudioDeviceTest = DeckTest;

TEST_F(AudioDeviceTest, ChannelNamesAreUndefinedUntilSetAndOutOfRangeChannelsStaySo)
{
    EXPECT_STREQ(deck->getChannelName(0), "Undefined");
    deck->setChannelName(95, "Vocals");
    EXPECT_STREQ(deck->getChannelName(95), "Vocals");
    deck->setChannelName(96, "Past");
    EXPECT_STREQ(deck->getChannelName(96), "Undefined");
    EXPECT_STREQ(deck->getChannelName(-1), "Undefined");
    EXPECT_EQ(deck->getRecordChannelCount(), 96);
}

TEST_F(AudioDeviceTest, AChannelNameBecomesOneFileNameComponent)
{
    const struct {
        std::string name, expected;
    } cases[] = {
        {"Guitar", "Guitar"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a/b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {".", "Audio"},
        {"..", "Audio"},
        {"", "Audio"},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(256, 'x'), std::string(255, 'x')},
        {std::string(254, 'x') + "\xC3\xA9", std::string(254, 'x')}, // never half a character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PAudioDevice::safeFileComponent(c.name), c.expected);
    }
    // With the take suffix the whole name still fits 255 bytes.
    deck->setChannelName(3, std::string(300, 'y').c_str());
    const std::string name = deck->recordFileName(3, 7);
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 7), "_07.aif");
    EXPECT_EQ(deck->recordFileName(96, 1), "") << "no such channel";
}

TEST_F(AudioDeviceTest, RecordFilesAreNamedByTakeAndNeverReplaceAFile)
{
    deck->setChannelName(2, "Bass/DI");
    const std::string records = *folder / "records";
    ASSERT_TRUE(deck->createRecordFile(2));
    EXPECT_EQ(deck->getRecordFilePath(2), records + "/Bass_DI_01.aif");
    EXPECT_TRUE(std::filesystem::exists(records + "/Bass_DI_01.aif"));
    // A file of the next take's name is someone else's: it is skipped.
    std::ofstream(records + "/Bass_DI_02.aif") << "keep";
    deck->closeRecordFile(2);
    EXPECT_EQ(deck->getRecordFile(2), nullptr);
    ASSERT_TRUE(deck->createRecordFile(2));
    EXPECT_EQ(deck->getRecordFilePath(2), records + "/Bass_DI_03.aif");
    EXPECT_EQ(std::filesystem::file_size(records + "/Bass_DI_02.aif"), 4u);

    // Wave files from the type switch on; the renewal replaces the empty file.
    EXPECT_TRUE(deck->setRecordFileType(PAudioDevice::kWave));
    EXPECT_EQ(deck->getRecordFilePath(2), records + "/Bass_DI_04.wav");
    EXPECT_FALSE(std::filesystem::exists(records + "/Bass_DI_03.aif")) << "an empty take is removed";
    EXPECT_FALSE(deck->setRecordFileType(PAudioDevice::kWave)) << "unchanged";
    EXPECT_FALSE(deck->setRecordFileType(2));
    EXPECT_FALSE(deck->setRecordFileType(-1));
    EXPECT_FALSE(deck->isRecordFileTypeAiff());

    EXPECT_TRUE(deck->PAudioDevice::deactivatePorts(false));
    EXPECT_EQ(deck->getRecordFile(2), nullptr) << "closing forgets every record file";
    EXPECT_TRUE(alerts.records().empty());
}

TEST_F(AudioDeviceTest, ARecordFileThatCannotBeMadeSaysSo)
{
    const std::string blocker = *folder / "blocker";
    std::ofstream(blocker) << "a file where the folder should be";
    deck->setRecordFolder(blocker + "/records");
    EXPECT_FALSE(deck->createRecordFile(0));
    EXPECT_EQ(deck->getRecordFile(0), nullptr);
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "Could not create record file!");
    EXPECT_FALSE(deck->createRecordFile(96));
}

// A disk that refuses a new record file's header, at its size, one byte below and one
// above: a header the disk did not take leaves no file and says so.
TEST_F(AudioDeviceTest, ARecordFileWhoseHeaderTheDiskRefusesIsRemovedAndSaysSo)
{
    const std::string records = *folder / "records";
    for (const int32_t type : {PAudioDevice::kAiff, PAudioDevice::kWave}) {
        SCOPED_TRACE(type);
        deck->closeRecordFile(0);
        deck->setRecordFileType(type);
        deck->closeRecordFile(0);
        alerts.clear();
        ASSERT_TRUE(deck->createRecordFile(0));
        const auto header = std::filesystem::file_size(deck->getRecordFilePath(0));
        ASSERT_GT(header, 0u);
        for (const int delta : {-1, 0, 1}) {
            SCOPED_TRACE(delta);
            deck->closeRecordFile(0);
            std::vector<std::string> before;
            for (const auto& entry : std::filesystem::directory_iterator(records))
                before.push_back(entry.path().string());
            bool made = false;
            {
                test::FileSizeLimit full(rlim_t(int64_t(header) + delta));
                made = deck->createRecordFile(0);
            }
            EXPECT_EQ(made, delta >= 0);
            std::vector<std::string> after;
            for (const auto& entry : std::filesystem::directory_iterator(records))
                after.push_back(entry.path().string());
            if (!made) {
                EXPECT_EQ(deck->getRecordFile(0), nullptr);
                EXPECT_EQ(after.size(), before.size()) << "no part of the refused file is left";
                ASSERT_EQ(alerts.records().size(), 1u);
                EXPECT_EQ(alerts.records()[0].request.message, "Could not create record file!");
                continue;
            }
            EXPECT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(std::filesystem::file_size(deck->getRecordFilePath(0)), header);
            // The header describes the file: it opens with its format.
            EXPECT_TRUE(AudioFile::isAudioFile(deck->getRecordFile(0)->getPath()));
        }
    }
}

TEST_F(AudioDeviceTest, TakeTimesAndTheirReset)
{
    deck->beginTake(4, 2.5);
    deck->endTake(4, 1.5, 4.0);
    EXPECT_EQ(deck->getTakeStart(4), 2.5);
    EXPECT_EQ(deck->getTakeLength(4), 1.5);
    // A take that never began starts where its length says.
    deck->endTake(5, 1.0, 3.0);
    EXPECT_EQ(deck->getTakeStart(5), 2.0);

    auto* message = new FMessage("SetRecTimes");
    message->setInt("Channel", 4);
    EXPECT_TRUE(deck->handleMessage(message));
    message->release();
    EXPECT_EQ(deck->getTakeStart(4), -1.0);
    EXPECT_EQ(deck->getTakeLength(4), 0.0);
    EXPECT_EQ(deck->getTakeStart(5), 2.0) << "other channels keep theirs";
}

} // namespace
} // namespace lumetra::testing
