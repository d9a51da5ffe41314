/*
 * Checks the CD grabber from its settings and table of contents to the written files, and the
 * stream that plays a track through it. Most tests fill a scripted disc in the fixture, build a
 * grabber over it, open it with initDefaults, select tracks and start a run; a listener collects
 * what the run reports. The disc is scripted before the drive is opened, since the grabber gets a
 * copy at that point. Results are read after waitForRun or stop, because the run goes on beside
 * the test. Two tests use a written image instead, where samples can be compared with the signal
 * they were made from.
 */
#include "audio/files/cd/AudioCDRegistration.h"
#include "audio/files/cd/AudioGrabStream.h"
#include "audio/files/cd/LinuxAudioCDGrabber.h"
#include "audio/files/cd/tests/CDImageFixture.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/files/FPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace lumetra {
namespace {

using namespace cd_testing;
namespace fs = std::filesystem;

// A disc of given tracks whose reads can stop the run at a chosen read.
class FakeDisc final : public AudioCDDisc {
public:
    std::vector<AudioCDTocEntry> toc;
    // False stands for an empty drive: readToc then fails and hands out no entries, whatever toc
    // holds.
    bool hasDisc = true;
    // Called inside the run with the number of the read, counted from 1, before the read succeeds
    // or fails.
    std::function<void(int32_t)> onRead;
    int32_t reads = 0;
    // Sectors the disc does not read (a scratch, the end of a cut image).
    int32_t unreadableFrom = INT32_MAX, unreadableTo = INT32_MAX;

    bool readToc(std::vector<AudioCDTocEntry>& entries) override
    {
        entries = hasDisc ? toc : std::vector<AudioCDTocEntry>{};
        return hasDisc;
    }
    int32_t readSectors(int32_t sector, int32_t count, uint8_t* buffer) override
    {
        ++reads;
        if (onRead)
            onRead(reads);
        // The unreadable range is half open and a read touching it fails whole. With 1500 to 1600,
        // ten sectors from 1490 end at 1500 and succeed, eleven fail. With both bounds at
        // INT32_MAX no sum gets above the limit, so the whole disc reads.
        if (sector < unreadableTo && sector + count > unreadableFrom)
            return -1;
        // Each sample holds the low bits of its sector, so a range shows where it began.
        for (int32_t s = 0; s < count; ++s)
            for (int32_t b = 0; b < AudioCDGrabber::kSectorBytes; b += 2) {
                // The low byte comes first and the high byte is 0, so both channels hold a value
                // from 0 to 255 that repeats after 256 sectors: sector 75 gives 75, sector 1000
                // gives 232.
                buffer[size_t(s) * 2352 + b] = uint8_t(sector + s);
                buffer[size_t(s) * 2352 + b + 1] = 0;
            }
        return count;
    }
    bool setSpeed(int32_t) override { return true; }
    bool eject() override { return false; }
    bool closeTray() override { return false; }
};

// Keeps the run's reports in the order they came. The callbacks take the lock; the tests look at
// the lists without it, which holds only once the run has been waited for or stopped.
struct Recorder final : AudioCDGrabListener {
    std::mutex lock;
    std::vector<std::string> started, grabbed;
    int32_t finished = 0;
    void grabbingFinished() override
    {
        std::lock_guard hold(lock);
        ++finished;
    }
    void progressChanged(double) override {}
    void fileStarted(FNPath* path, int32_t) override
    {
        std::lock_guard hold(lock);
        started.push_back(path->nativePath());
    }
    void fileGrabbed(FNPath* path) override
    {
        std::lock_guard hold(lock);
        grabbed.push_back(path->nativePath());
    }
    void trackFailed(int32_t track) override
    {
        std::lock_guard hold(lock);
        failed.push_back(track);
    }
    // Track indices counted from 0, while the file names count from 1: index 1 here is the track
    // of "Cut 02.wav".
    std::vector<int32_t> failed;
};

// Gives each test empty settings and an empty folder. The fake discs live in the fixture and the
// grabbers in the test bodies, so a grabber is gone before the map its opener reads from.
class AudioCDGrabberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerAudioCD();
        // The start-up hooks register the file handlers the grabber writes with.
        static const bool started = FInitializer::runAll();
        (void)started;
        // The settings pool outlives a test, and a drive or speed saved by an earlier one would
        // change what initDefaults chooses.
        FDefaultPool::removeSection("AudioCDGrabber", 0);
        folder_ = imageFolder("audio-cd");
        // Files left by an earlier run would make the grabber pick other, unique names, and the
        // tests compare names exactly.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        // Delivers what the run still has queued, so that it does not arrive during the next test.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->dispatch();
        fs::remove_all(folder_);
    }

    // A grabber over one fake disc in each of the named drives.
    std::unique_ptr<LinuxAudioCDGrabber> fakeGrabber(std::vector<std::string> drives = {"a", "b"})
    {
        return std::make_unique<LinuxAudioCDGrabber>(
            [this](const std::string& drive) -> std::unique_ptr<AudioCDDisc> {
                // The disc is copied when the drive is opened: later changes to discs_ show only
                // after another open, and the read count lives in the copy. A drive without an
                // entry gets a default disc, which is present but has no tracks.
                auto disc = std::make_unique<FakeDisc>(discs_[drive]);
                return disc;
            },
            std::move(drives));
    }

    // The image's path serves as the name of the only drive, so drive 0 is the image, read through
    // the real disc code rather than the fake.
    std::unique_ptr<LinuxAudioCDGrabber> imageGrabber()
    {
        image_ = writeImage(folder_);
        return std::make_unique<LinuxAudioCDGrabber>(&openCdioDisc, std::vector<std::string>{image_});
    }

    // Sets the folder and the base of the default names: "Cut" makes the first track "Cut 01.wav".
    // Tests that start a run call this first.
    void destination(AudioCDGrabber& grabber, const char* base)
    {
        grabber.setDestination(FNPath((folder_ / base).string().c_str(), kPathFile));
    }

    std::map<std::string, FakeDisc> discs_;
    fs::path folder_;
    std::string image_;
};

// Numbers the tracks from 1, puts them in session 0 and gives each entry the same lead-out. An
// empty audio list makes them all audio; a filled one must be as long as starts, as it is indexed
// unchecked. For example, tocOf({0, 1000}, 2000) gives two audio tracks of 1000 sectors.
std::vector<AudioCDTocEntry> tocOf(std::vector<int32_t> starts, int32_t leadOut, std::vector<bool> audio = {})
{
    std::vector<AudioCDTocEntry> toc;
    for (size_t i = 0; i < starts.size(); ++i)
        toc.push_back({int32_t(i + 1), audio.empty() || audio[i], starts[i], 0, leadOut});
    return toc;
}

// Reads a grabbed file whole, as 16-bit stereo samples.
std::vector<int16_t> samplesOf(const std::string& path, double* rate = nullptr)
{
    auto* native = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(native);
    // The file is used on after this, so the local reference to the path can go at once.
    native->release();
    std::vector<int16_t> samples;
    if (rate)
        *rate = file->getSampleRate();
    {
        // The block ends the reader before the file it reads from is released.
        AudioAccessor reader(file, 0, 0);
        EXPECT_TRUE(reader.isOpen()) << path;
        EXPECT_EQ(file->getNumChannels(), 2);
        EXPECT_EQ(file->getBitsPerSample(), 16);
        // The values compared against are plain int16_t, so the samples are asked for with the low
        // byte first.
        reader.setBigEndian(0);
        // A length counts frames, and a frame has two samples.
        samples.resize(size_t(file->getLength()) * 2);
        EXPECT_EQ(reader.readFrames(file->getLength(), samples.data()), file->getLength());
    }
    file->release();
    return samples;
}

TEST_F(AudioCDGrabberTest, RecordsGrowOnAccessAndDefaultNamesFollowTheDestination)
{
    auto grabber = fakeGrabber();
    // Filling the disc after building the grabber is in time, because the drive is opened only by
    // initDefaults.
    discs_["a"].toc = tocOf({0, 30000, 45000}, 60000);
    grabber->initDefaults();
    EXPECT_EQ(grabber->getRecordCount(), 0);
    EXPECT_FALSE(grabber->isTrackSelected(5));
    EXPECT_EQ(grabber->getRecordCount(), 6) << "reading record 5 grows the records to 6";
    EXPECT_EQ(grabber->getGrabStart(5), 0);
    EXPECT_EQ(grabber->getGrabLength(1), 15000) << "a fresh record grabs the whole track";
    grabber->setGrabLength(1, 100);
    EXPECT_EQ(grabber->getGrabLength(1), 100);
    grabber->resetGrabRange(1);
    EXPECT_EQ(grabber->getGrabLength(1), 15000);
    grabber->setTrackSelected(-3, true);
    EXPECT_TRUE(grabber->isTrackSelected(0)) << "a negative index is record 0";
    EXPECT_EQ(grabber->countSelectedTracks(), 1);
    // The records are counted, not the tracks: the disc has three tracks, but the access to record
    // 5 above made six records.
    EXPECT_EQ(grabber->selectAllTracks(true), 6);
    EXPECT_TRUE(grabber->hasSelectedTracks());

    destination(*grabber, "Track");
    CmStr name;
    ASSERT_TRUE(grabber->getTrackName(0, name));
    EXPECT_STREQ(name.text(), "Track 01");
    // A default name needs no track on the disc: index 11 gives 12, though the disc ends at 3.
    grabber->getTrackName(11, name);
    EXPECT_STREQ(name.text(), "Track 12");
    destination(*grabber, "Take.wav");
    grabber->getTrackName(2, name);
    EXPECT_STREQ(name.text(), "Take 03") << "the destination's extension is not part of the name";
    grabber->setTrackName(2, "Intro");
    grabber->getTrackName(2, name);
    EXPECT_STREQ(name.text(), "Intro");

    // The leading digits count and the rest is dropped, so "12abc" is 12; without a leading digit,
    // or for null, the answer is -1. The number is not held against the drives there are, as 12 is
    // returned with only two.
    struct {
        const char* text;
        int32_t drive;
    } const drives[] = {{"2", 2}, {"0", 0}, {"12abc", 12}, {"", -1}, {"x2", -1}, {nullptr, -1}};
    for (const auto& d : drives)
        EXPECT_EQ(grabber->findDrive(d.text), d.drive) << (d.text ? d.text : "null");
}

// Stores a drive and speed before the open and checks what is taken. Speeds outside 0 to
// kSpeedCount - 1 fall back to the last one, on both sides: -1 and kSpeedCount itself.
TEST_F(AudioCDGrabberTest, OpeningTakesTheStoredDriveAndASpeedItOffersElseTheFastest)
{
    discs_["a"].toc = tocOf({0}, 100);
    discs_["b"].toc = tocOf({0, 200}, 400);
    struct {
        const char* what;
        bool stored;
        int32_t drive, speed;
        int32_t expectDrive, expectSpeed;
    } const cases[] = {
        {"nothing stored", false, 0, 0, 0, LinuxAudioCDGrabber::kSpeedCount - 1},
        {"the fastest stored as -1", true, 1, -1, 1, LinuxAudioCDGrabber::kSpeedCount - 1},
        {"the first speed", true, 1, 0, 1, 0},
        {"the last speed", true, 0, LinuxAudioCDGrabber::kSpeedCount - 1, 0, LinuxAudioCDGrabber::kSpeedCount - 1},
        {"one past the last speed", true, 0, LinuxAudioCDGrabber::kSpeedCount, 0,
         LinuxAudioCDGrabber::kSpeedCount - 1},
        {"a drive that is not there", true, 2, 0, -1, LinuxAudioCDGrabber::kSpeedCount - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FDefaultPool::removeSection("AudioCDGrabber", 0);
        if (c.stored) {
            FDefaultPool::setInt("AudioCDGrabber", "Drive", c.drive);
            FDefaultPool::setInt("AudioCDGrabber", "Speed", c.speed);
        }
        auto grabber = fakeGrabber();
        EXPECT_FALSE(grabber->isOpen());
        // The open succeeds even when the stored drive is missing; the grabber is then open with
        // drive -1 and no tracks.
        EXPECT_TRUE(grabber->initDefaults());
        EXPECT_TRUE(grabber->isOpen());
        EXPECT_EQ(grabber->getDrive(), c.expectDrive);
        EXPECT_EQ(grabber->getSpeed(), c.expectSpeed);
        // Drive 0 has one track and drive 1 has two, so the count shows that the table came from
        // the drive chosen.
        EXPECT_EQ(grabber->getTrackCount(), c.expectDrive == 1 ? 2 : c.expectDrive == 0 ? 1 : 0);
        grabber->setSpeed(1);
        // Saving also closes the grabber, which the next check relies on.
        grabber->saveSettings();
        EXPECT_FALSE(grabber->isOpen());
        // A value no case stores, so the 1 found below must come from the lookup.
        int32_t speed = -5;
        EXPECT_TRUE(FDefaultPool::lookupInt("AudioCDGrabber", "Speed", speed));
        EXPECT_EQ(speed, 1);
    }
}

TEST_F(AudioCDGrabberTest, TheTableOfContentsGivesLengthsAddressesAndAudioTracks)
{
    discs_["a"].toc = tocOf({0, 30000, 45000, 50000}, 60000, {true, true, true, false});
    discs_["b"].hasDisc = false;
    auto grabber = fakeGrabber();
    grabber->initDefaults();
    ASSERT_EQ(grabber->getTrackCount(), 4);
    // A track runs up to the next one's first sector.
    EXPECT_EQ(grabber->getTrackLength(0), 30000);
    EXPECT_EQ(grabber->getTrackLength(1), 15000) << "30000 and 45000: 15000 sectors";
    EXPECT_EQ(grabber->getTrackLength(3), 10000) << "the last track ends at the lead-out";
    // Index 4, one past the last track, is the only index beyond the tracks that has an address; 5
    // gives 0.
    EXPECT_EQ(grabber->getTrackAddress(4), 60000) << "the track count's address is the lead-out";
    EXPECT_EQ(grabber->getTrackAddress(5), 0);
    EXPECT_EQ(grabber->getTrackLength(-1), 0);
    EXPECT_EQ(grabber->getTrackLength(4), 0);
    EXPECT_TRUE(grabber->isAudioTrack(2));
    EXPECT_FALSE(grabber->isAudioTrack(3));
    EXPECT_FALSE(grabber->isAudioTrack(4));
    EXPECT_FALSE(grabber->isDriveEmpty());

    // A mark on the records: it survives choosing the current drive again and shows whether they
    // were emptied.
    grabber->setTrackSelected(1, true);
    EXPECT_TRUE(grabber->selectDrive(0)) << "the current drive";
    EXPECT_TRUE(grabber->isTrackSelected(1)) << "selecting the current drive keeps the records";
    EXPECT_TRUE(grabber->selectDrive(1));
    EXPECT_EQ(grabber->getRecordCount(), 0) << "another drive empties them";
    EXPECT_EQ(grabber->getTrackCount(), 0);
    EXPECT_TRUE(grabber->isDriveEmpty());
    // A refused drive leaves the current one in place, here drive 1.
    EXPECT_FALSE(grabber->selectDrive(2));
    EXPECT_FALSE(grabber->selectDrive(-1));
    EXPECT_EQ(grabber->getDrive(), 1);
    CmStr name;
    EXPECT_TRUE(grabber->getDriveName(0, name));
    EXPECT_STREQ(name.text(), "a");
    EXPECT_FALSE(grabber->getDriveName(2, name));

    // A second session's tracks are tracks of the disc too (a disc of 12 and 1 tracks
    // shows 13), so no audio track of the first session goes missing.
    std::vector<AudioCDTocEntry> sessions = tocOf({0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100}, 1200);
    sessions.push_back({13, false, 12000, 1, 15000});
    // Drive 1 is current by now, so selecting drive 0 opens it anew and takes a copy with this
    // table.
    discs_["a"].toc = sessions;
    ASSERT_TRUE(grabber->selectDrive(0));
    EXPECT_EQ(grabber->getTrackCount(), 13);
    // The length runs to the next track even across the sessions: 12000 - 1100 is 10900 sectors,
    // where the first session's lead-out at 1200 would give 100.
    EXPECT_EQ(grabber->getTrackLength(11), 12000 - 1100);
    EXPECT_FALSE(grabber->isAudioTrack(12));
}

TEST_F(AudioCDGrabberTest, RangesAreWholeSecondsAndADataTrackIsNeverGrabbed)
{
    discs_["a"].toc = tocOf({0, 1000, 2000}, 3000, {true, true, false});
    auto grabber = fakeGrabber({"a"});
    Recorder* recorder = new Recorder;
    grabber->setListener(recorder);
    grabber->initDefaults();
    destination(*grabber, "Cut");
    // Touching record 2 makes records 0 to 2, without which selectAllTracks would have fewer to
    // select.
    grabber->setTrackSelected(2, true);
    EXPECT_EQ(grabber->selectAllTracks(true), 3) << "every record there is";
    // 100 sectors start one second in, 74 sectors are none: a range in whole seconds.
    grabber->setGrabStart(0, 100);
    // Start and length are each cut down to multiples of 75 sectors: 100 becomes 75 and 160
    // becomes 150, so sectors 75 to 224 are written.
    grabber->setGrabLength(0, 160);
    grabber->setGrabStart(1, 74);
    ASSERT_TRUE(grabber->startGrabbing());
    EXPECT_FALSE(grabber->selectDrive(0) && grabber->isBusy()) << "no drive change while busy";
    grabber->waitForRun();
    EXPECT_FALSE(grabber->isBusy());
    ASSERT_EQ(recorder->grabbed.size(), 2u) << "the data track is not grabbed";
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(fs::path(recorder->grabbed[0]).filename(), "Cut 01.wav");
    EXPECT_EQ(fs::path(recorder->grabbed[1]).filename(), "Cut 02.wav");

    const std::vector<int16_t> first = samplesOf(recorder->grabbed[0]);
    // A sector holds 588 frames of two samples.
    ASSERT_EQ(first.size(), size_t(150 * 588 * 2)) << "160 sectors are two whole seconds";
    // The fake disc's samples carry their sector's low byte, little-endian on the disc.
    EXPECT_EQ(first.front(), 75) << "a start of 100 sectors begins at 176400 bytes";
    EXPECT_EQ(first.back(), 224);
    const std::vector<int16_t> second = samplesOf(recorder->grabbed[1]);
    // A length that was not set is not cut to seconds: the file has the full 1000 sectors, not
    // 975.
    ASSERT_EQ(second.size(), size_t(1000 * 588 * 2)) << "a start of 74 sectors is the track's start";
    EXPECT_EQ(second.front(), int16_t(uint8_t(1000)));
}

// Stops a run in two ways, by the flag from inside a read and by stop() from outside. Either way a
// file that was started but not reported as grabbed must be gone.
TEST_F(AudioCDGrabberTest, AStopDuringAGrabRemovesThePartialFileAndReportsNoFile)
{
    discs_["a"].toc = tocOf({0, 1000}, 2000);
    auto grabber = fakeGrabber({"a"});
    LinuxAudioCDGrabber* self = grabber.get();
    // The hook sets the flag instead of calling stop(), because stop() waits for the run to end
    // and the hook is called from within that run. It is set before initDefaults so that the
    // opened copy has it.
    discs_["a"].onRead = [self](int32_t reads) {
        if (reads == 20)
            self->setFlag(AudioCDGrabber::kStopRequested, true);
    };
    auto* recorder = new Recorder;
    grabber->setListener(recorder);
    grabber->initDefaults();
    destination(*grabber, "Stop");
    grabber->setTrackSelected(1, true);
    grabber->selectAllTracks(true);
    ASSERT_TRUE(grabber->startGrabbing());
    grabber->waitForRun();
    EXPECT_EQ(recorder->started.size(), 1u) << "the run ends at the stop";
    EXPECT_TRUE(recorder->grabbed.empty());
    // A stopped run reports its end just as a completed one does.
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_FALSE(fs::exists(recorder->started[0])) << "the partial file is removed";
    EXPECT_FALSE(grabber->isBusy());

    // stop() on a run waits for its end: nothing is written afterwards.
    discs_["a"].onRead = nullptr;
    ASSERT_TRUE(grabber->startGrabbing());
    grabber->stop();
    EXPECT_FALSE(grabber->isBusy());
    EXPECT_FALSE(grabber->isRunning());
    // How far the run got before the stop is open, so no count is expected; a started path exists
    // exactly when it was also reported as grabbed. Paths are compared by value, so a name used by
    // both runs is judged the same each time.
    for (const std::string& path : recorder->started)
        EXPECT_TRUE(fs::exists(path) == (std::find(recorder->grabbed.begin(), recorder->grabbed.end(), path) !=
                                         recorder->grabbed.end()))
            << path;
}

// A track the disc stops reading inside is failed, never grabbed, and leaves no file; the
// tracks around it are grabbed. Each file is written under a temporary name and takes its
// own only when it is whole.
TEST_F(AudioCDGrabberTest, ATrackTheDiscStopsReadingFailsAndLeavesNoFile)
{
    discs_["a"].toc = tocOf({0, 1000, 2000}, 3000);
    // Sectors 1500 to 1599 lie inside the second track, which covers 1000 to 1999, so the first
    // and third stay readable.
    discs_["a"].unreadableFrom = 1500;
    discs_["a"].unreadableTo = 1600;
    std::vector<std::string> during;
    const fs::path folder = folder_;
    discs_["a"].onRead = [&during, folder](int32_t reads) {
        // The third read still belongs to the first track, so the listing shows the folder while
        // that track's file is being written.
        if (reads != 3)
            return;
        for (const auto& entry : fs::directory_iterator(folder))
            during.push_back(entry.path().filename().string());
    };
    auto grabber = fakeGrabber({"a"});
    auto* recorder = new Recorder;
    grabber->setListener(recorder);
    grabber->initDefaults();
    destination(*grabber, "Cut");
    grabber->setTrackSelected(2, true);
    grabber->selectAllTracks(true);
    ASSERT_TRUE(grabber->startGrabbing());
    grabber->waitForRun();
    // The failure ends only its own track; the run goes on to the third.
    EXPECT_EQ(recorder->failed, std::vector<int32_t>{1});
    ASSERT_EQ(recorder->grabbed.size(), 2u);
    EXPECT_EQ(fs::path(recorder->grabbed[0]).filename(), "Cut 01.wav");
    EXPECT_EQ(fs::path(recorder->grabbed[1]).filename(), "Cut 03.wav");
    EXPECT_EQ(samplesOf(recorder->grabbed[1]).size(), size_t(1000 * 588 * 2));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Cut 01.wav", "Cut 03.wav"})) << "nothing of track 2, no temporary";
    ASSERT_EQ(during.size(), 1u) << ::testing::PrintToString(during);
    EXPECT_NE(during[0], "Cut 01.wav") << "the file has its name only once it is whole";
}

// Checks the cleaning of typed names by itself and then in a run, where a name that points out of
// the folder must still end up inside it.
TEST_F(AudioCDGrabberTest, TrackNamesStayFileNamesInsideTheChosenFolder)
{
    struct {
        const char* typed;
        const char* file;
    } const names[] = {
        {"Intro", "Intro"}, {"a/b", "a_b"},   {"../../etc/x", "_.._etc_x"}, {"..", "Track"},
        {"", "Track"},      {"\x01tab\t", "_tab_"}, {"back\\slash", "back_slash"}, {".hidden", "hidden"},
    };
    // Slashes, backslashes and control characters become underscores, and leading dots are
    // dropped. "../../etc/x" turns into ".._.._etc_x" and then "_.._etc_x"; ".." loses everything
    // and, like an empty name, becomes "Track".
    for (const auto& n : names)
        EXPECT_EQ(LinuxAudioCDGrabber::safeFileName(n.typed), n.file) << n.typed;

    discs_["a"].toc = tocOf({0}, 200);
    auto grabber = fakeGrabber({"a"});
    auto* recorder = new Recorder;
    grabber->setListener(recorder);
    grabber->initDefaults();
    destination(*grabber, "Any");
    grabber->setTrackSelected(0, true);
    grabber->setTrackName(0, "../outside");
    ASSERT_TRUE(grabber->startGrabbing());
    grabber->waitForRun();
    ASSERT_EQ(recorder->grabbed.size(), 1u);
    EXPECT_EQ(fs::path(recorder->grabbed[0]).parent_path(), folder_);
    EXPECT_EQ(fs::path(recorder->grabbed[0]).filename(), "_outside.wav");
    // The same name again is made unique, not overwritten.
    ASSERT_TRUE(grabber->startGrabbing());
    grabber->waitForRun();
    ASSERT_EQ(recorder->grabbed.size(), 2u);
    // Both runs ask for "_outside.wav", so the second has to find another name in the same folder.
    EXPECT_NE(recorder->grabbed[0], recorder->grabbed[1]);
    EXPECT_EQ(fs::path(recorder->grabbed[1]).parent_path(), folder_);
}

// Grabs the first and third track of the image, leaving out the one between, so that a wrong start
// sector would show in the samples of the third.
TEST_F(AudioCDGrabberTest, AnImagesTracksAreGrabbedSampleForSample)
{
    auto grabber = imageGrabber();
    auto* recorder = new Recorder;
    grabber->setListener(recorder);
    grabber->initDefaults();
    ASSERT_EQ(grabber->getTrackCount(), 4);
    EXPECT_EQ(grabber->getTrackLength(0), 150);
    EXPECT_EQ(grabber->getTrackAddress(2), 375);
    EXPECT_FALSE(grabber->isAudioTrack(3));
    destination(*grabber, "Take");
    grabber->setTrackSelected(0, true);
    grabber->setTrackSelected(2, true);
    ASSERT_TRUE(grabber->startGrabbing());
    grabber->waitForRun();
    ASSERT_EQ(recorder->grabbed.size(), 2u);
    const int32_t tracks[] = {0, 2};
    for (size_t i = 0; i < 2; ++i) {
        const int32_t track = tracks[i];
        SCOPED_TRACE(track);
        EXPECT_EQ(fs::path(recorder->grabbed[i]).filename(), "Take 0" + std::to_string(track + 1) + ".wav");
        double rate = 0.0;
        const std::vector<int16_t> samples = samplesOf(recorder->grabbed[i], &rate);
        EXPECT_EQ(rate, 44100.0);
        const int64_t frames = int64_t(grabber->getTrackLength(track)) * 588;
        ASSERT_EQ(samples.size(), size_t(frames * 2));
        const double frequency = imageTracks()[size_t(track)].frequency;
        // Counts the differences and checks once; a check per sample could print a failure for
        // each of the 176400 samples of the first track alone.
        int64_t wrong = 0;
        for (int64_t f = 0; f < frames; ++f)
            for (int32_t c = 0; c < 2; ++c)
                wrong += samples[size_t(f * 2 + c)] != imageSample(frequency, f, c);
        EXPECT_EQ(wrong, 0);
    }
}

// Puts the high byte first and keeps the sign: FF FE gives -2.
int16_t bigEndianSample(const uint8_t* bytes) { return int16_t(uint16_t(bytes[0] << 8 | bytes[1])); }

// The stream's clock in milliseconds, moved by hand so that the one-second limit is met to the
// millisecond. It is global because the clock is set as a plain function.
int64_t testNow = 0;
int64_t testClock() { return testNow; }

// Nothing calls initDefaults here: the stream opens the grabber itself, and the last check shows
// that it closes it again.
TEST_F(AudioCDGrabberTest, AGrabStreamPlaysATrackAndARestartStartsAtItsFrameOnceASecond)
{
    auto grabber = imageGrabber();
    AudioGrabStream::setClock(&testClock);
    testNow = 1000;
    {
        auto* stream = new AudioGrabStream;
        EXPECT_EQ(stream->getNumChannels(), 2);
        EXPECT_EQ(stream->getRingBytes(), 524288);
        // The ring slows a writer once it is half full: no waits here, where nothing reads
        // until the track is in.
        stream->setSleeper([](void*, int32_t) {}, nullptr);
        stream->setDriveName("0");
        stream->setTrackIndex(0);
        ASSERT_TRUE(stream->openInMode(0));
        // 150 sectors are 352800 bytes, which fit into the ring's 524288, so the whole track can
        // be in before anything is read.
        EXPECT_EQ(stream->getLength(), 150 * 588);
        grabber->waitForRun();
        std::vector<uint8_t> bytes(size_t(stream->getLength()) * 4);
        ASSERT_EQ(stream->readFrames(stream->getLength(), bytes.data()), stream->getLength());
        int64_t wrong = 0;
        // Compares the left channel only, from the first two of a frame's four bytes.
        for (int64_t f = 0; f < stream->getLength(); ++f)
            wrong += bigEndianSample(&bytes[size_t(f * 4)]) != imageSample(440.0, f, 0);
        EXPECT_EQ(wrong, 0) << "the ring holds the track, big-endian as the stream says";
        EXPECT_EQ(stream->getDroppedFrames(), 0);
        // The stream learns of the run's end by message, so without this pass it would not count
        // as finished yet.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->dispatch();
        EXPECT_TRUE(stream->isFinished());

        // Within a second of the last: ignored, the ring keeps what it holds.
        testNow += 999;
        FMessage early("restart");
        early.setInt("frame", 44100);
        // An ignored restart is answered with 1 as well, so the unchanged grab start is what tells
        // it from one that was carried out.
        EXPECT_EQ(offerMessage(stream, &early), 1);
        EXPECT_EQ(grabber->getGrabStart(0), 0);
        // Exactly 1000 ms after the open is enough. It also shows that the ignored message did not
        // start the second anew, or this one would come 1 ms after it.
        testNow += 1;
        FMessage restart("restart");
        restart.setInt("frame", 44100);
        EXPECT_EQ(offerMessage(stream, &restart), 1);
        // 44100 frames at 588 a sector are 75 sectors.
        EXPECT_EQ(grabber->getGrabStart(0), 75) << "frame 44100 starts at sector 75";
        grabber->waitForRun();
        uint8_t frame[4] = {};
        ASSERT_EQ(stream->readFrames(1, frame), 1);
        EXPECT_EQ(bigEndianSample(frame), imageSample(440.0, 44100, 0)) << "the ring was emptied and starts at the new frame";
        stream->release();
    }
    {
        // No such drive or track: the open fails.
        const struct {
            // An empty name is no drive, "1" is past the only drive, and the image's tracks have
            // the indices 0 to 3.
            const char* drive;
            int32_t track;
        } refused[] = {{"", 0}, {"1", 0}, {"0", -1}, {"0", 4}};
        for (const auto& r : refused) {
            // Goes well past the one-second limit, so that a refusal comes from the drive or track
            // and not from the time.
            testNow += 2000;
            auto* stream = new AudioGrabStream;
            stream->setDriveName(r.drive);
            stream->setTrackIndex(r.track);
            EXPECT_FALSE(stream->openInMode(0)) << r.drive << " " << r.track;
            stream->release();
        }
    }
    // The clock is shared by all streams and would otherwise stay at the test's value for later
    // ones.
    AudioGrabStream::setClock(nullptr);
    EXPECT_FALSE(grabber->isOpen()) << "the stream's end closed the grabber it opened";
}

} // namespace
} // namespace lumetra
