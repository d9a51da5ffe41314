// The recording device base: record channel names, record file names that stay inside
// the record folder, record files and their renewal, the record folder of the active
// project, and takes: their segments, record date and time and broadcast record.
#include "zovhost/deck/tests/DeckTestSupport.h"

#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/formats/BroadcastAttributes.h"
#include "audio/files/streams/AudioFile.h"
#include "devices/core/PPort.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/messaging/FMessage.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using AudioDeviceTest = DeckTest;

// Numbering checks need only the last path component: "/r/Vox_00.aif" gives "Vox_00.aif".
std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Channels 0 to 95 are valid. A valid channel without a name answers "", while an index outside
// the range answers "Undefined", so a caller can tell the two apart.
TEST_F(AudioDeviceTest, ChannelNamesAreUndefinedOnlyPastTheChannels)
{
    EXPECT_STREQ(deck->getChannelName(0), "");
    deck->setChannelName(95, "Vocals");
    EXPECT_STREQ(deck->getChannelName(95), "Vocals");
    // Setting a name past the last channel is dropped without an error; the channel count is read
    // afterwards to show that the table did not grow.
    deck->setChannelName(96, "Past");
    EXPECT_STREQ(deck->getChannelName(96), "Undefined");
    EXPECT_STREQ(deck->getChannelName(-1), "Undefined");
    EXPECT_EQ(deck->getRecordChannelCount(), 96);
}

// A channel name is made valid and cut to 32 characters; its '.' become '_' when it names
// a file, so every record file is one name inside the record folder.
TEST_F(AudioDeviceTest, AChannelNameBecomesOneFileNameInsideTheRecordFolder)
{
    // The limit of 32 counts the application's bytes, not the bytes on the disk. 31 'x' and this
    // one byte just fit, although the same name takes 33 bytes in the file name once the letter
    // becomes two.
    const std::string e = "\x8E"; // é in the application's encoding: "\xC3\xA9" on the disk
    // The three columns are the name as set, the name the device keeps, and the file made from it.
    // "../x" is kept as ".._x" because the '/' is not valid; for the file both dots become '_'
    // too, which gives "___x" and then "_00.aif".
    const struct {
        std::string name, stored, file;
    } cases[] = {
        {"Guitar.L", "Guitar.L", "Guitar_L_00.aif"},
        {"../x", ".._x", "___x_00.aif"},
        {"..", "..", "___00.aif"},
        {"a/b*c?", "a_b_c_", "a_b_c__00.aif"},
        {std::string("a\0b", 3), "a", "a_00.aif"},
        {"", "", "_00.aif"},
        {std::string(31, 'x'), std::string(31, 'x'), std::string(31, 'x') + "_00.aif"},
        {std::string(32, 'x'), std::string(32, 'x'), std::string(32, 'x') + "_00.aif"},
        {std::string(33, 'x'), std::string(32, 'x'), std::string(32, 'x') + "_00.aif"},
        {std::string(40, 'x'), std::string(32, 'x'), std::string(32, 'x') + "_00.aif"},
        {std::string(31, 'x') + e, std::string(31, 'x') + e, std::string(31, 'x') + "\xC3\xA9_00.aif"},
        {std::string(32, 'x') + e, std::string(32, 'x'), std::string(32, 'x') + "_00.aif"},
    };
    // A name that got out of the record folder would show up as a different parent path, so each
    // case compares the parent as well as the file name.
    const std::string records = *folder / "records";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's file has to go first. Four cases end in the same 32 'x', and a file left
        // on the disk would push the next one from "_00" to "_01". On the first pass there is no
        // file yet, and deleting still answers true.
        ASSERT_TRUE(deck->deleteRecordFile(1));
        // c_str() hands over a C string, so the case with a NUL inside reaches the device as "a";
        // the explicit length 3 in the table only keeps the NUL in the source string.
        deck->setChannelName(1, c.name.c_str());
        // The kept name must be read before the record file is made, because making the file
        // rewrites the channel's name: "Guitar.L" reads "Guitar_L" afterwards.
        EXPECT_EQ(deck->getChannelName(1), c.stored);
        ASSERT_TRUE(deck->createRecordFile(1));
        const std::filesystem::path path = deck->getRecordFilePath(1);
        EXPECT_EQ(path.parent_path().string(), records);
        EXPECT_EQ(path.filename().string(), c.file);
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(std::string(deck->getChannelName(1)).find('.'), std::string::npos) << "the name keeps its '_'";
    }
    // Even the empty name and ".." give a file without an alert.
    EXPECT_TRUE(alerts.records().empty());
}

// The number goes on after each release (00, 01, 02), passes over names found on the disk (03 and
// 04, so 05), and starts at 00 again when a change of settings renews the file.
TEST_F(AudioDeviceTest, RecordFilesCountFromZeroAndSkipNamesThatExist)
{
    deck->setChannelName(2, "Vox");
    const std::string records = *folder / "records";
    for (const char* expected : {"Vox_00.aif", "Vox_01.aif", "Vox_02.aif"}) {
        ASSERT_TRUE(deck->createRecordFile(2));
        // The second call answers true but makes nothing. If it made another file, the name
        // checked next would already be one number further.
        EXPECT_TRUE(deck->createRecordFile(2)) << "a channel with a file keeps it";
        EXPECT_EQ(fileName(deck->getRecordFilePath(2)), expected);
        // False is no failure here: the next check shows that the channel has let go of its file,
        // so the answer cannot be used to tell whether the release happened.
        EXPECT_FALSE(deck->releaseRecordFile(2)) << "the device's release answers false";
        EXPECT_EQ(deck->getRecordFile(2), nullptr);
        EXPECT_TRUE(std::filesystem::exists(records + "/" + expected)) << "a released file stays";
    }
    EXPECT_EQ(deck->getRecordFile(2), nullptr);
    // Files of the next names are someone else's: they are skipped and kept.
    std::ofstream(records + "/Vox_03.aif") << "keep";
    // Each stream is a temporary that closes at the end of its statement, so the four bytes are on
    // the disk before the next record file looks for a free name.
    std::ofstream(records + "/Vox_04.aif") << "keep";
    ASSERT_TRUE(deck->createRecordFile(2));
    EXPECT_EQ(fileName(deck->getRecordFilePath(2)), "Vox_05.aif");
    // Four bytes is the length of "keep": a file opened for recording would have been cut or given
    // a header, and its size would differ.
    EXPECT_EQ(std::filesystem::file_size(records + "/Vox_03.aif"), 4u);
    EXPECT_EQ(std::filesystem::file_size(records + "/Vox_04.aif"), 4u);

    // Wave files from the type switch on; the renewal starts the counter again, replaces
    // the prepared file and skips the names in use.
    EXPECT_TRUE(deck->setRecordFileType(PAudioDevice::kWave));
    // "Vox_00.aif" is still on the disk but does not stand in the way, because the extension is
    // part of the name that is looked for.
    EXPECT_EQ(fileName(deck->getRecordFilePath(2)), "Vox_00.wav");
    EXPECT_FALSE(std::filesystem::exists(records + "/Vox_05.aif")) << "an unused prepared file is removed";
    EXPECT_FALSE(deck->setRecordFileType(PAudioDevice::kWave)) << "unchanged";
    // 2 and -1 are no file types. They answer false just as an unchanged type does, and the device
    // stays with Wave.
    EXPECT_FALSE(deck->setRecordFileType(2));
    EXPECT_FALSE(deck->setRecordFileType(-1));
    EXPECT_FALSE(deck->isRecordFileTypeAiff());
    EXPECT_EQ(deck->getRecordFile(3), nullptr) << "a channel without a file gets none";

    // The qualified name calls the base class's function without virtual dispatch, so what is
    // checked is how the base treats the files, whatever the deck adds.
    EXPECT_TRUE(deck->PAudioDevice::deactivatePorts(false));
    EXPECT_EQ(deck->getRecordFile(2), nullptr);
    EXPECT_FALSE(std::filesystem::exists(records + "/Vox_00.wav")) << "deactivating deletes unused files";
    EXPECT_TRUE(std::filesystem::exists(records + "/Vox_02.aif")) << "and keeps released ones";
    EXPECT_TRUE(alerts.records().empty());
}

// Rate, resolution, folder, name and stereo renew the prepared files, and only those; a
// running take keeps its file whatever changes.
TEST(AudioDeviceRefresh, SettingsRenewPreparedFilesUnlessATakeRuns)
{
    TempFolder folder;
    dialogs::ScriptedAlerts alerts;
    // The backend is a plain pointer to a local object. It is set back to null at the end of the
    // test, before that object goes, so that no later alert reaches it.
    dialogs::setAlertBackend(&alerts);
    // The device is reference counted and ends with release(). It has channels 0 to 3, which makes
    // 4 the first index that is refused below.
    auto* device = new PAudioDevice("Device", 4);
    const std::string records = folder / "records";
    device->setRecordFolder(records);
    device->setChannelName(0, "A");
    device->setChannelName(1, "B");
    ASSERT_TRUE(device->createRecordFile(0));
    EXPECT_EQ(device->getRecordFile(1), nullptr);
    AudioFile* first = device->getRecordFile(0);
    // Without this reference the renewal could free the first file object and a new one could be
    // made at the same address; comparing the two pointers would then prove nothing.
    first->retain(); // its address stays its own

    // 44100 Hz and 16 bits are what the device already has, and only a change renews a file. The
    // same object must therefore still be there after both calls.
    device->setDeviceSampleRate(44100.0);
    device->setDeviceResolution(16);
    EXPECT_EQ(device->getRecordFile(0), first) << "the same settings renew nothing";
    device->setDeviceSampleRate(48000.0);
    ASSERT_NE(device->getRecordFile(0), nullptr);
    EXPECT_NE(device->getRecordFile(0), first);
    EXPECT_EQ(device->getRecordFile(0)->getSampleRate(), 48000.0);
    EXPECT_EQ(device->getRecordFile(1), nullptr) << "only prepared files are renewed";
    // The number is 00 again, not 01: the unused first file leaves the disk and the count starts
    // over before the new name is chosen.
    EXPECT_EQ(fileName(device->getRecordFilePath(0)), "A_00.aif");

    // 32 bits mean float samples, 16 and 24 signed integers. The first pass sets the 16 bits the
    // device already has, so it reads the file as it stands; the other two renew it.
    for (const int32_t bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        device->setDeviceResolution(bits);
        AudioFile* file = device->getRecordFile(0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getBitsPerSample(), bits);
        EXPECT_EQ(file->getSampleType(), bits == 32 ? kSampleFloat : kSampleSigned);
    }
    // A stereo channel records into one file with two channels, so the prepared mono file has to
    // be replaced.
    device->setChannelStereo(0, true);
    ASSERT_NE(device->getRecordFile(0), nullptr);
    EXPECT_EQ(device->getRecordFile(0)->getNumChannels(), 2);

    // A take runs: nothing touches the files.
    AudioFile* taking = device->getRecordFile(0);
    // The channel forgets this file further down, so the test keeps its own reference to hold the
    // pointer valid until the end.
    taking->retain();
    ASSERT_TRUE(device->createRecordFile(1));
    // One running take locks the files of the whole device. Channel 1 takes no part in it, yet its
    // new name "C" leaves "B_00.aif" in place and its file cannot be deleted.
    device->beginTake(0, 1.0);
    EXPECT_TRUE(device->isRecording());
    device->setDeviceSampleRate(44100.0);
    device->setChannelName(1, "C");
    device->setChannelStereo(0, false);
    device->setRecordFileType(PAudioDevice::kWave);
    EXPECT_FALSE(device->deleteRecordFile(1));
    EXPECT_EQ(device->getRecordFile(0), taking);
    EXPECT_EQ(fileName(device->getRecordFilePath(1)), "B_00.aif");
    // The arguments after the channel are the length and the end of the take: begun at 1.0 and 1.0
    // long, it ends at 2.0.
    device->endTake(0, 1.0, 2.0);
    EXPECT_FALSE(device->isRecording());

    // The used file is the take's: deleting forgets it but leaves it on the disk.
    const std::string taken = device->getRecordFilePath(0);
    // True means that the channel has let go of the file, not that the file is gone. The path was
    // read beforehand because the channel has none afterwards.
    EXPECT_TRUE(device->deleteRecordFile(0));
    EXPECT_EQ(device->getRecordFile(0), nullptr);
    EXPECT_TRUE(std::filesystem::exists(taken));
    // Channel 1's file was prepared but no take ran on it, so deleting it removes it from the disk
    // as well, unlike the file of channel 0.
    EXPECT_TRUE(device->deleteRecordFile(1));
    EXPECT_FALSE(std::filesystem::exists(records + "/B_00.aif"));
    EXPECT_FALSE(device->deleteRecordFile(4)) << "no such channel";

    first->release();
    taking->release();
    device->release();
    dialogs::setAlertBackend(nullptr);
    EXPECT_TRUE(alerts.records().empty());
}

// The record folder is "Audio" in the active project's working directory, whichever
// project that is; a project without one leaves the folder as it was.
TEST_F(AudioDeviceTest, TheRecordFolderFollowsTheActiveProject)
{
    // The project is one shared instance, so roots of an earlier test must not be active or listed
    // here.
    MProject::resetForTesting();
    // The two escaped bytes are one UTF-8 letter, so the path must come through the device
    // unchanged for the comparison with the expected folder to hold.
    const std::filesystem::path first = *folder / "Pr\xC3\xB8ject A";
    const std::filesystem::path second = *folder / "B";
    // Only the first project has its "Audio" folder already. The second one's must come into being
    // when the record folder moves there, which the is_directory check in the steps shows.
    std::filesystem::create_directories(first / "Audio");
    std::filesystem::create_directories(second);
    MRoot* roots[3] = {new MRoot(nullptr, "A"), new MRoot(nullptr, "B"), new MRoot(nullptr, "C")};
    // The third root is left without a working directory on purpose; step 2 of the table needs it.
    for (int i = 0; i < 2; ++i) {
        auto* path = new FNPath((i == 0 ? first : second).c_str(), kPathFolder);
        roots[i]->setWorkingDirectory(path);
        path->release();
    }
    for (MRoot* root : roots)
        MProject::instance().addRoot(root);
    deck->setChannelName(0, "Keys");
    // The file is prepared before the first step so that every change of folder has a file to
    // move.
    ASSERT_TRUE(deck->createRecordFile(0));

    // Going to root 2 keeps the folder of root 1, since root 2 has no working directory to offer.
    // The last step goes back to root 0 and shows that the folder still follows after that.
    const struct {
        int root;
        std::filesystem::path expected;
    } steps[] = {{0, first / "Audio"}, {1, second / "Audio"}, {2, second / "Audio"}, {0, first / "Audio"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.root);
        ASSERT_TRUE(MProject::instance().activateRoot(roots[step.root]));
        // The call carries neither sender nor project: the device looks up the active project by
        // itself.
        deck->update(nullptr, 0);
        EXPECT_EQ(deck->getRecordFolder(), step.expected.string());
        EXPECT_TRUE(std::filesystem::is_directory(step.expected));
        EXPECT_EQ(std::filesystem::path(deck->getRecordFilePath(0)).parent_path(), step.expected)
            << "the prepared file moves along";
    }
    EXPECT_TRUE(alerts.records().empty());
    // The prepared file lies in a project's folder by now and is removed while the projects still
    // exist.
    EXPECT_TRUE(deck->deleteRecordFile(0));
    // The project is reset while the test's references still hold the roots, so it is not left
    // with a root that is already gone; the loop then gives those references up.
    MProject::resetForTesting();
    for (MRoot* root : roots)
        root->release();
}

TEST_F(AudioDeviceTest, ARecordFileThatCannotBeMadeSaysSo)
{
    // A regular file in the middle of the path makes creating the folder fail whatever rights the
    // user has, so the failure does not depend on who runs the test.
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
        // Without a prepared file the change of type has nothing to renew. Its answer is not
        // checked, because it is false when the type is already set.
        deck->deleteRecordFile(0);
        deck->setRecordFileType(type);
        deck->deleteRecordFile(0);
        alerts.clear();
        ASSERT_TRUE(deck->createRecordFile(0));
        // A new file holds nothing but its header, so its size is the exact limit to try.
        // Measuring it keeps the test right for both formats.
        const auto header = std::filesystem::file_size(deck->getRecordFilePath(0));
        ASSERT_GT(header, 0u);
        for (const int delta : {-1, 0, 1}) {
            SCOPED_TRACE(delta);
            // Released, not deleted: the old file stays on the disk and is counted in "before",
            // and the next file needs a new name.
            deck->releaseRecordFile(0);
            std::vector<std::string> before;
            for (const auto& entry : std::filesystem::directory_iterator(records))
                before.push_back(entry.path().string());
            bool made = false;
            {
                // The limit applies to this one call and ends with the block, before the folder is
                // read again. The sum is made in int64_t, so delta -1 gives one byte less than the
                // header.
                test::FileSizeLimit full(rlim_t(int64_t(header) + delta));
                made = deck->createRecordFile(0);
            }
            // For a header of H bytes, a limit of H - 1 refuses the file, while H and H + 1 let it
            // through: the limit may be reached but not passed.
            EXPECT_EQ(made, delta >= 0);
            std::vector<std::string> after;
            for (const auto& entry : std::filesystem::directory_iterator(records))
                after.push_back(entry.path().string());
            if (!made) {
                EXPECT_EQ(deck->getRecordFile(0), nullptr);
                EXPECT_EQ(after.size(), before.size()) << "no part of the refused file is left";
                // One alert in all, since the list is cleared for each type and of the three
                // limits only the first one fails.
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

TEST_F(AudioDeviceTest, TakeTimesOfTheDeck)
{
    deck->beginTake(4, 2.5);
    deck->endTake(4, 1.5, 4.0);
    EXPECT_EQ(deck->getTakeStart(4), 2.5);
    EXPECT_EQ(deck->getTakeLength(4), 1.5);
    // A take that never began starts where its length says.
    deck->endTake(5, 1.0, 3.0);
    // The start is worked out from the other two: 3.0 - 1.0 = 2.0.
    EXPECT_EQ(deck->getTakeStart(5), 2.0);
}

// What an audio track's input sees of the takes: the segment at the start, flagged as
// recording, and again at the end with its offset into the file and its end.
class SegmentCatcher : public PInput {
public:
    // The values are copied while the event is handled, and no reference to the segment is kept.
    // The source is a bare address, good for comparing while the device still holds the file.
    struct Seen {
        bool recording;
        double time, offset, end;
        AudioStream* source;
        bool discarded;
    };
    SegmentCatcher() : PInput(nullptr, "Audio In") {}
    intptr_t receiveEvent(CmObject* event) override
    {
        // Anything that is not an audio segment, null included, fails the cast and is answered
        // with 0, so "seen" holds segments alone.
        auto* segment = dynamic_cast<PAudioSegment*>(event);
        if (!segment)
            return 0;
        seen.push_back({segment->hasFlag(PAudioDevice::kRecordSegmentFlag), segment->getStart(), segment->getOffset(),
                        segment->getEnd(), segment->getSourceStream(),
                        segment->hasFlag(PAudioDevice::kDiscardedSegmentFlag)});
        return 1;
    }
    std::vector<Seen> seen;
};

TEST(AudioDeviceTakes, TakesSendTheirSegmentThroughTheChannelsOutput)
{
    TempFolder folder;
    dialogs::ScriptedAlerts alerts;
    dialogs::setAlertBackend(&alerts);
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    // Channels 0 and 1 get a record file and a track each. Channel 2 gets an output but no file,
    // which is the second way a start is refused.
    auto* device = new PAudioDevice("Device", 3);
    device->setRecordFolder(folder / "records");
    device->setRecordFileType(PAudioDevice::kWave);
    ASSERT_TRUE(device->createRecordFile(0));
    ASSERT_TRUE(device->createRecordFile(1));
    EXPECT_FALSE(device->startRecording(0, 1.0)) << "no output yet";

    SegmentCatcher* tracks[2];
    // Outputs are added in channel order, so output i serves channel i, and tracks[i] hears that
    // channel alone.
    for (int i = 0; i < 2; ++i) {
        auto* output = new POutput(device, ("Out " + std::to_string(i)).c_str());
        device->addOutput(output, false);
        tracks[i] = new SegmentCatcher;
        ASSERT_TRUE(output->connect(tracks[i]));
    }
    auto* extra = new POutput(device, "Out 2");
    device->addOutput(extra, false);
    EXPECT_FALSE(device->startRecording(2, 1.0)) << "no record file";
    EXPECT_FALSE(device->stopRecording(0, 0.0, 1.0)) << "not recording";

    ASSERT_TRUE(device->startRecording(0, 10.0));
    ASSERT_TRUE(device->startRecording(1, 10.25));
    EXPECT_TRUE(device->isRecording());
    // A second start answers true but sends no new segment and leaves the time alone: the track
    // below has still seen one segment, at 10.0.
    EXPECT_TRUE(device->startRecording(0, 11.0)) << "a second start changes nothing";
    ASSERT_EQ(tracks[0]->seen.size(), 1u);
    EXPECT_TRUE(tracks[0]->seen[0].recording);
    EXPECT_EQ(tracks[0]->seen[0].time, 10.0);
    EXPECT_EQ(tracks[0]->seen[0].source, device->getRecordFile(0));
    ASSERT_EQ(tracks[1]->seen.size(), 1u);

    // The record date and time come from the main thread's dispatch.
    EXPECT_EQ(device->getRecordDate(0).getJulian(), CmDate().getJulian());
    // Starting a take only posts the request for its date and time. Until the messenger
    // dispatches, the channel answers the date of a default CmDate, as checked just before.
    messenger->dispatch();
    CmDate today;
    today.setToday();
    EXPECT_EQ(device->getRecordDate(0).getJulian(), today.getJulian());
    EXPECT_EQ(device->getRecordDate(1).getJulian(), today.getJulian());

    // The file's first frame lies 0.25 s before the take on channel 1.
    ASSERT_TRUE(device->stopRecording(0, 10.0, 14.0));
    // stopRecording gets the time of the file's first frame and then the end of the take. Channel
    // 1 started later, at 10.25, so the two times differ there.
    ASSERT_TRUE(device->stopRecording(1, 10.0, 14.0));
    EXPECT_FALSE(device->isRecording());
    EXPECT_FALSE(device->stopRecording(0, 10.0, 15.0)) << "the take ended";
    // The offset is the take's start less the time of the file's first frame: 10.25 - 10.0 = 0.25
    // on channel 1 and 0 on channel 0. Both end at 14.0.
    const struct {
        int track;
        double time, offset;
    } ends[] = {{0, 10.0, 0.0}, {1, 10.25, 0.25}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.track);
        ASSERT_EQ(tracks[end.track]->seen.size(), 2u);
        const auto& seen = tracks[end.track]->seen[1];
        EXPECT_FALSE(seen.recording);
        EXPECT_EQ(seen.time, end.time);
        EXPECT_DOUBLE_EQ(seen.offset, end.offset);
        EXPECT_DOUBLE_EQ(seen.end, 14.0);
    }
    EXPECT_NE(device->getRecordFile(0), nullptr) << "the file stays the channel's until it is released";

    // The device goes first: its outputs are connected to the tracks, which the test's references
    // keep alive until then.
    device->release();
    for (SegmentCatcher* track : tracks)
        track->release();
    dialogs::setAlertBackend(nullptr);
    EXPECT_TRUE(alerts.records().empty());
}

// A device whose record writes fail as the test says, per channel.
class FailingWrites : public PAudioDevice {
public:
    FailingWrites() : PAudioDevice("Device", 1) {}
    // The device asks here, when a take stops, whether its writes went through; 0 means that they
    // did.
    int32_t recordWriteError(int32_t channel) const override { return channel == 0 ? error : 0; }
    // It only counts and leaves "error" as the test set it.
    void clearRecordWriteError(int32_t channel) override
    {
        if (channel == 0)
            ++clears;
    }
    int32_t error = 0;
    int32_t clears = 0;
};

// A take whose writes failed ends discarded: the track hears so, the file leaves the disk
// and the channel, and a note gives the system's reason. One whose writes went through
// keeps its file.
TEST(AudioDeviceTakes, ATakeWhoseWritesFailedIsDiscardedWithItsFileAndSaysWhy)
{
    // "reason" is the tail of the message after the file's path, starting with the closing quote.
    // An error without a known text, such as -1, ends the message at that quote.
    const struct {
        const char* what;
        int32_t error;
        const char* reason; // empty: the take is kept
    } cases[] = {
        {"every write went through", 0, ""},
        {"a full disk", ENOSPC, "\": This disk is full."},
        {"no reason from the disk layer", -1, "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        dialogs::ScriptedAlerts alerts;
        dialogs::setAlertBackend(&alerts);
        // Resets the backend at the end of each pass, also when an ASSERT leaves the test early.
        // It is declared after "alerts" and therefore destroyed before it.
        struct Restore {
            ~Restore() { dialogs::setAlertBackend(nullptr); }
        } restore;
        auto* device = new FailingWrites;
        device->setRecordFolder(folder / "records");
        ASSERT_TRUE(device->createRecordFile(0));
        auto* output = new POutput(device, "Out 0");
        device->addOutput(output, false);
        auto* track = new SegmentCatcher;
        ASSERT_TRUE(output->connect(track));
        // The path is read now because the channel no longer has one after a discarded take.
        const std::string path = device->getRecordFilePath(0);

        ASSERT_TRUE(device->startRecording(0, 2.0));
        // The count covers preparing the file as well, so the clearing happens once, at the start.
        // Without it an old failure would discard a new take.
        EXPECT_EQ(device->clears, 1) << "a take starts with no failure of its own";
        // Set after the start, the error stands for writes that fail while the take runs;
        // stopRecording finds it.
        device->error = c.error;
        ASSERT_TRUE(device->stopRecording(0, 2.0, 5.0));
        ASSERT_EQ(track->seen.size(), 2u);
        EXPECT_FALSE(track->seen[1].recording);
        // Any value but 0 discards the take, negative ones too.
        const bool discarded = c.error != 0;
        EXPECT_EQ(track->seen[1].discarded, discarded);
        EXPECT_FALSE(track->seen[0].discarded);
        EXPECT_EQ(std::filesystem::exists(path), !discarded);
        EXPECT_EQ(device->getRecordFile(0) == nullptr, discarded) << "the channel forgets a discarded file";
        if (discarded) {
            ASSERT_EQ(device->getDiscardedFiles().size(), 1u);
            EXPECT_EQ(device->getDiscardedFiles().front(), path);
            ASSERT_EQ(alerts.records().size(), 1u);
            EXPECT_EQ(alerts.records().front().request.message,
                      "The take could not be written to \"" + path + c.reason);
            // The channel gets its next file as after any take.
            EXPECT_TRUE(device->createRecordFile(0));
            // The discarded file's name is not given out again, although it is free on the disk by
            // now.
            EXPECT_NE(device->getRecordFilePath(0), path);
        } else {
            EXPECT_TRUE(device->getDiscardedFiles().empty());
            EXPECT_TRUE(alerts.records().empty());
        }
        device->release();
        track->release();
    }
}

// The broadcast record of a Wave take gets the take's date and time.
TEST(AudioDeviceTakes, TheBroadcastRecordGetsTheTakesDateAndTime)
{
    TempFolder folder;
    auto* device = new PAudioDevice("Device", 1);
    device->setRecordFolder(folder / "records");
    device->setRecordFileType(PAudioDevice::kWave);
    ASSERT_TRUE(device->createRecordFile(0));
    AudioFile* file = device->getRecordFile(0);
    auto* record = new BroadcastAttributes("", "", "");
    // The fields are filled with 'x' so that text left unwritten would show in the comparison.
    std::memset(record->originationDate, 'x', sizeof record->originationDate);
    std::memset(record->originationTime, 'x', sizeof record->originationTime);
    file->setObjectAttribute("Broadcast Attributes", record); // the file takes it over
    // The message is handed straight to the device instead of going through the messenger, so the
    // date and time are there at once.
    auto* message = new FMessage("SetRecTimes");
    message->setInt("Channel", 0);
    EXPECT_TRUE(device->handleMessage(message));
    message->release();
    // The expected record is built from the device's own date and time, not from a second look at
    // the clock, which could already be a second further.
    const CmDate date = device->getRecordDate(0);
    const CmTime time = device->getRecordTime(0);
    EXPECT_NE(date.getJulian(), CmDate().getJulian());
    EXPECT_TRUE(device->writeBroadcastInfo(0));
    auto* stamped = dynamic_cast<BroadcastAttributes*>(file->getObjectAttribute("Broadcast Attributes"));
    ASSERT_NE(stamped, nullptr);
    BroadcastAttributes expected("", "", "");
    expected.setOriginationDate(date);
    expected.setOriginationTime(time);
    // The lengths are given because the fields hold fixed text without a closing NUL: ten
    // characters of date and eight of time.
    EXPECT_EQ(std::string(stamped->originationDate, 10), std::string(expected.originationDate, 10));
    EXPECT_EQ(std::string(stamped->originationTime, 8), std::string(expected.originationTime, 8));
    // The device has one channel, so nothing is written for channel 5; true therefore does not
    // prove that a record was stamped.
    EXPECT_TRUE(device->writeBroadcastInfo(5)) << "no channel";
    device->release();
}

}} // namespace
} // namespace lumetra::testing
