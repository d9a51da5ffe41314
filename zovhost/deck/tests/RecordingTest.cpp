// Record enable with its alerts, punch in and out with deferred punch-ins and the renewal of
// record files, the automatic monitoring modes, images while recording and a new record file type.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zovhost/deck/ZOVRecording.h"
#include "zovhost/deck/tests/ScriptedNotes.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ScriptedAlertsScope;

// Stands in for the audio engine, the files and the user interface in one object. Tests set its
// public members to script what it answers, and its calls leave a trace in `log`, in the masks or
// in the maps. As one shared log takes the lines, a test can compare the order of calls of
// different kinds, such as a take's end against the closing of its file.
class FakeRecordingHost : public ZOVRecordingHost {
public:
    // Record files: the channel's file number (0 = none); creation fails for `noFile`.
    std::map<int32_t, int32_t> files;
    std::set<int32_t> noFile;
    // One counter serves all channels, so a file number tells the order of creation. Enabling
    // channels 0 and 2 gives files 1 and 2, and renewing both then gives 3 and 4.
    int32_t fileCounter = 0;
    // Starts at 0, the manual mode, which the tests that never call setAutoMonitoring rely on.
    int32_t mode = 0;
    // Arming: channels that cannot be armed and the code it then reports.
    std::set<int32_t> unarmable;
    int32_t armError = 0;
    ChannelMask armed;
    ChannelMask engineRecording;
    std::map<int32_t, std::string> engineFiles;
    std::map<int32_t, int64_t> recordedLength;
    std::map<int32_t, int64_t> recordFileStart;
    // Tests give lengths and file starts in frames and expect seconds, so each expected time is
    // the frame number divided by this rate.
    double rate = 48000.0;
    bool punched = false;
    bool running = false;
    // The position expected for a take that starts by enabling a channel while punched in. The
    // punch calls bring their own time, and using values other than 12.5 there shows which of the
    // two was taken.
    double playTime = 12.5;
    bool channelsChanged = false;
    std::set<int32_t> monitorSwitch;
    bool images = true;
    std::set<int32_t> withImage;
    bool imageAccepts = true;
    std::vector<std::string> log;

    void createRecordFile(int32_t n) override
    {
        // A channel that still has a file keeps it. Its number can change only after
        // closeRecordFile has set it back to 0, so a new number also proves that the close took
        // place.
        if (files[n] == 0 && !noFile.count(n))
            files[n] = ++fileCounter;
    }
    std::string getRecordFilePath(int32_t n) override
    {
        // Uses find instead of the index operator so that this query adds no entry. A channel
        // without a file gives an empty path.
        const auto it = files.find(n);
        return it == files.end() || it->second == 0 ? std::string() : "/rec/file" + std::to_string(it->second);
    }
    // An arbitrary fixed value that setEngineRecordFile checks again, which proves that the offset
    // is passed through to the engine unchanged.
    int32_t getRecordFileDataOffset(int32_t) override { return 54; }
    void closeRecordFile(int32_t n) override
    {
        files[n] = 0;
        log.push_back("close " + std::to_string(n));
    }
    // Takes: the segments go out at once, or wait in `posted` for deliverPostedTakes.
    void startTake(int32_t n, double t, bool wait) override
    {
        (wait ? posted : log).push_back("take " + std::to_string(n) + " @" + num(t));
    }
    void stopTake(int32_t n, double fileStart, double t, bool wait) override
    {
        (wait ? posted : log).push_back("take end " + std::to_string(n) + " file " + num(fileStart) + " @" + num(t));
    }
    void deliverPostedTakes() override
    {
        log.insert(log.end(), posted.begin(), posted.end());
        posted.clear();
    }
    // Lines of takes sent with `wait` set. They reach `log` only through deliverPostedTakes, so a
    // test can tell a segment that was merely queued from one that went out.
    std::vector<std::string> posted;
    void beginTake(int32_t n, double t) override { log.push_back("begin " + std::to_string(n) + " @" + num(t)); }
    void endTake(int32_t n, double length, double t) override
    {
        log.push_back("end " + std::to_string(n) + " len " + num(length) + " @" + num(t));
    }
    bool setEngineRecordFile(int32_t n, int32_t offset, const char* path) override
    {
        EXPECT_EQ(offset, 54);
        engineFiles[n] = path;
        return true;
    }
    bool applyArmed(ChannelMask& mask) override
    {
        // The mask is both input and output: channels listed in `unarmable` are removed from the
        // caller's mask, and the rest are still armed. A false result therefore means that at
        // least one channel was dropped, not that none is armed.
        bool ok = true;
        for (int32_t n : unarmable)
            if (mask.test(n)) {
                mask.clear(n);
                ok = false;
            }
        armed = mask;
        return ok;
    }
    int32_t getArmError() override { return armError; }
    bool startRecording(ChannelMask& mask) override
    {
        // Adds to the channels already recording and leaves the others alone, so a channel can
        // join while another one records. The loop covers 96 channels, not the 8 of
        // getChannelCount. An empty mask gives false.
        for (int32_t n = 0; n < 96; ++n)
            if (mask.test(n))
                engineRecording.set(n);
        log.push_back("start");
        return mask.any();
    }
    bool stopRecording(ChannelMask& mask) override
    {
        for (int32_t n = 0; n < 96; ++n)
            if (mask.test(n))
                engineRecording.clear(n);
        log.push_back("stop");
        return true;
    }
    bool isAnyInputRecording() override { return engineRecording.any(); }
    // A channel with no scripted value reads as 0, because the map's index operator inserts a
    // zero. Tests that don't look at lengths can leave it unset.
    int64_t getRecordedLength(int32_t n) override { return recordedLength[n]; }
    int64_t getRecordFileStart(int32_t n) override { return recordFileStart[n]; }
    double getSampleRate() override { return rate; }
    bool isPunchedIn() override { return punched; }
    bool isTransportRunning() override { return running; }
    double getPlayTime() override { return playTime; }
    int32_t getAutoMonitoring() override { return mode; }
    void storeAutoMonitoring(int32_t m) override { mode = m; }
    bool areChannelsChanged() override { return channelsChanged; }
    // Smaller than the 96 channels the masks are walked over, so tests can use a channel that may
    // record but does not exist here, as OnlyTheInputChannelsRecord does with 95.
    int32_t getChannelCount() override { return 8; }
    bool hasChannel(int32_t n) override { return n >= 0 && n < 8; }
    void setMonitor(int32_t n, bool on) override { log.push_back("monitor " + std::to_string(n) + (on ? " on" : " off")); }
    void setMeterInput(int32_t n, bool on) override
    {
        log.push_back("meter " + std::to_string(n) + (on ? " on" : " off"));
    }
    bool getMonitorSwitch(int32_t n) override { return monitorSwitch.count(n) != 0; }
    void refreshChannelValues(const ChannelMask&) override { log.push_back("refresh"); }
    void refreshMixerMonitorValues() override { log.push_back("mixer refresh"); }
    void sendPortMessage(int32_t n, const char* message) override
    {
        log.push_back(std::string(message) + " " + std::to_string(n));
    }
    void announceChanged() override { log.push_back("changed"); }
    bool isCreatingImages() override { return images; }
    bool hasRecordImage(int32_t n) override { return withImage.count(n) != 0; }
    bool startRecordImage(int32_t n, double seconds) override
    {
        // Logged before the answer is given, so refused starts can be counted too.
        log.push_back("image start " + std::to_string(n) + " " + num(seconds));
        return imageAccepts;
    }
    // The sample data is never read, which is why the tests can pass a null pointer for it.
    void appendRecordImage(int32_t n, const uint8_t*, int32_t frames) override
    {
        log.push_back("image " + std::to_string(n) + " " + std::to_string(frames));
    }

    // The log lines that start with `prefix`.
    std::vector<std::string> only(const std::string& prefix) const
    {
        // Matches by prefix only, so a short prefix gathers several kinds of line: "take" also
        // finds "take end", and "Record" finds both RecordEnable and RecordDisable. An exact
        // comparison of the result thus also shows that no related line was logged.
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

private:
    static std::string num(double v)
    {
        // %g drops trailing zeros, so 4.0 is logged as "4" and 0.50 as "0.5". The expected strings
        // must be written in that form.
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
};

// The framework builds a new fixture for each test, so every test starts with an empty log, empty
// masks and file number 1 as the first to be made.
class RecordingTest : public ::testing::Test {
protected:
    ScriptedAlertsScope alerts;
    FakeRecordingHost host;
    ZOVAtomicMask recordEnabled;
    ZOVAtomicMask recordingMask;
    std::atomic<bool> pending{false};
    // Must stay the last member: it is built from the host, both masks and the flag, and members
    // are constructed in the order of declaration and destroyed in reverse.
    ZOVRecording recording{host, {recordEnabled, recordingMask, pending}};
};

TEST_F(RecordingTest, EnableArmsHandsTheFileAndTellsThePort)
{
    ASSERT_TRUE(recording.setRecording(2, true));
    EXPECT_TRUE(recording.isRecordEnabled(2));
    EXPECT_TRUE(host.armed.test(2));
    EXPECT_EQ(host.engineFiles[2], "/rec/file1");
    EXPECT_EQ(host.only("Record"), (std::vector<std::string>{"RecordEnable 2"}));
    EXPECT_TRUE(alerts.texts().empty());
    // Manual mode: input metering only.
    EXPECT_EQ(host.only("meter"), (std::vector<std::string>{"meter 2 on"}));
    EXPECT_TRUE(host.only("monitor").empty());
    // The announcement comes last, after the arming, the port message and the metering, so whoever
    // reacts to it finds the new state complete.
    EXPECT_EQ(host.log.back(), "changed");
}

TEST_F(RecordingTest, ArmingFailuresShowTheirAlertAndLeaveTheChannelOut)
{
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {1, "Record could not be enabled, because there is no input. Open the Input window and enable the desired "
            "input."},
        {2, "Record could not be enabled, because there is no record file."},
        {4, "Record could not be enabled, because another track is recording on the same input."},
        {3, "Record could not be enabled."},
        {7, "Record could not be enabled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // All five cases run on the same fixture, so the alerts of the previous one have to go
        // before the exact comparison. The log is kept, which lets the one check after the loop
        // cover every case.
        alerts.alerts.clear();
        host.unarmable = {5};
        host.armError = c.code;
        EXPECT_FALSE(recording.setRecording(5, true));
        EXPECT_EQ(alerts.texts(), (std::vector<std::string>{c.text}));
        EXPECT_FALSE(recording.isRecordEnabled(5));
        EXPECT_FALSE(host.armed.test(5));
    }
    EXPECT_TRUE(host.only("RecordEnable").empty());
}

TEST_F(RecordingTest, AFileThatCannotBeCreatedRefusesRecordEnable)
{
    // `unarmable` stays empty, so arming would succeed here and the refusal can come only from the
    // missing file. Its text also differs from the one for arming code 2.
    host.noFile = {1};
    EXPECT_FALSE(recording.setRecording(1, true));
    EXPECT_EQ(alerts.texts(),
              (std::vector<std::string>{"Record could not be enabled, because the record file could not be created."}));
    EXPECT_FALSE(recording.isRecordEnabled(1));
    EXPECT_FALSE(host.armed.test(1));
}

TEST_F(RecordingTest, OnlyTheInputChannelsRecord)
{
    // 95 is the last channel accepted and 96 the first refused. The limit does not come from the
    // host, which reports only 8 channels.
    EXPECT_TRUE(recording.setRecording(95, true));
    EXPECT_FALSE(recording.setRecording(96, true));
    EXPECT_FALSE(recording.setRecording(-1, true));
    EXPECT_FALSE(recording.isRecordEnabled(96));
}

TEST_F(RecordingTest, EnablingWhilePunchedInRecordsAtOnce)
{
    recording.setAutoMonitoring(ZOVRecording::kWhileRecordRunning);
    host.punched = true;
    ASSERT_TRUE(recording.setRecording(3, true));
    EXPECT_TRUE(host.engineRecording.test(3));
    EXPECT_TRUE(recording.isInRecordingMask(3));
    EXPECT_EQ(host.only("begin"), (std::vector<std::string>{"begin 3 @12.5"}));
    EXPECT_EQ(host.only("take"), (std::vector<std::string>{"take 3 @12.5"})) << "on the main thread: at once";
    EXPECT_EQ(host.only("monitor"), (std::vector<std::string>{"monitor 3 on"}));

    // While the channels are being rebuilt the take waits for the next punch-in.
    host.channelsChanged = true;
    host.log.clear();
    // Enabling still succeeds; only the start of recording is held back.
    ASSERT_TRUE(recording.setRecording(4, true));
    EXPECT_FALSE(host.engineRecording.test(4));
    EXPECT_TRUE(host.only("monitor").empty());
}

TEST_F(RecordingTest, DisableWhilePunchedInFinishesTheTakeAndPreparesTheNextFile)
{
    recording.setAutoMonitoring(ZOVRecording::kWhileRecordRunning);
    host.punched = true;
    recording.setRecording(3, true);
    // 96000 frames at 48000 per second make the length of 2 seconds expected below.
    host.recordedLength[3] = 96000;
    // The file's first frame where the engine's counter put it, not the play time less the
    // recorded length (which read at different moments).
    host.recordFileStart[3] = 840000;
    // The numbers keep the two ways of computing the file's start apart: 840000 / 48000 is 17.5,
    // while the play time less the length would be 20 - 2 = 18.
    host.playTime = 20.0;
    host.log.clear();
    ASSERT_TRUE(recording.setRecording(3, false));
    EXPECT_FALSE(host.engineRecording.test(3));
    EXPECT_EQ(host.only("end"), (std::vector<std::string>{"end 3 len 2 @20"}));
    EXPECT_EQ(host.only("monitor"), (std::vector<std::string>{"monitor 3 off"}));
    // The take's segment goes out before its file is closed.
    const auto ended = std::find(host.log.begin(), host.log.end(), "take end 3 file 17.5 @20");
    ASSERT_NE(ended, host.log.end());
    EXPECT_LT(ended, std::find(host.log.begin(), host.log.end(), "close 3"));
    EXPECT_EQ(host.files[3], 2); // closed, and the next one made
    EXPECT_FALSE(recording.isRecordEnabled(3));
    EXPECT_FALSE(host.armed.test(3));
    EXPECT_EQ(host.only("RecordDisable"), (std::vector<std::string>{"RecordDisable 3"}));
}

TEST_F(RecordingTest, ManualDisableKeepsMeteringWhileTheMonitorSwitchIsOn)
{
    recording.setRecording(0, true);
    recording.setRecording(1, true);
    host.monitorSwitch = {1};
    host.log.clear();
    recording.setRecording(0, false);
    recording.setRecording(1, false);
    // The exact list shows that channel 1, whose monitor switch is on, gets no meter line at all.
    EXPECT_EQ(host.only("meter"), (std::vector<std::string>{"meter 0 off"}));
}

TEST_F(RecordingTest, PunchInAndOutTakeEveryEnabledChannel)
{
    recording.setAutoMonitoring(ZOVRecording::kWhileRecordRunning);
    recording.setRecording(0, true);
    recording.setRecording(2, true);
    host.log.clear();

    // Both channels must start at the time passed in, 4, and not at the host's play time of 12.5.
    ASSERT_TRUE(recording.punchIn(4.0));
    EXPECT_TRUE(host.engineRecording.test(0));
    EXPECT_TRUE(host.engineRecording.test(2));
    EXPECT_TRUE(recording.isInRecordingMask(2));
    EXPECT_EQ(host.only("begin"), (std::vector<std::string>{"begin 0 @4", "begin 2 @4"}));
    // The timer thread only posts; the main thread's idle pass switches the values and
    // hands the takes' segments on.
    EXPECT_TRUE(host.only("monitor").empty());
    EXPECT_TRUE(host.only("take").empty());
    EXPECT_EQ(host.posted, (std::vector<std::string>{"take 0 @4", "take 2 @4"}));
    recording.idle();
    EXPECT_EQ(host.only("monitor"), (std::vector<std::string>{"monitor 0 on", "monitor 2 on"}));
    EXPECT_EQ(host.only("take"), (std::vector<std::string>{"take 0 @4", "take 2 @4"}));

    host.recordedLength[0] = 24000;
    host.recordedLength[2] = 48000;
    host.recordFileStart[0] = 252000;
    // The starts are 252000 / 48000 = 5.25 and 228000 / 48000 = 4.75. Subtracting the lengths from
    // 6 would give 5.5 and 5 instead, so the expected lines prove that the counter is used.
    host.recordFileStart[2] = 228000;
    host.log.clear();
    ASSERT_TRUE(recording.punchOut(6.0));
    EXPECT_FALSE(host.engineRecording.any());
    EXPECT_EQ(host.only("end"), (std::vector<std::string>{"end 0 len 0.5 @6", "end 2 len 1 @6"}));
    EXPECT_TRUE(recording.areRecordFilesPending());
    EXPECT_TRUE(host.only("changed").empty()); // not from the timer thread

    // The next idle pass ends the takes, then renews their files; the channels stay enabled.
    EXPECT_EQ(host.posted, (std::vector<std::string>{"take end 0 file 5.25 @6", "take end 2 file 4.75 @6"}));
    recording.idle();
    EXPECT_EQ(host.only("take end"), (std::vector<std::string>{"take end 0 file 5.25 @6", "take end 2 file 4.75 @6"}));
    // Even the last take's end goes out before the first file is closed: all posted segments are
    // delivered before any renewal begins.
    EXPECT_LT(std::find(host.log.begin(), host.log.end(), "take end 2 file 4.75 @6"),
              std::find(host.log.begin(), host.log.end(), "close 0"));
    EXPECT_FALSE(recording.areRecordFilesPending());
    // Enabling used up files 1 and 2, so the renewal hands the engine 3 and 4.
    EXPECT_EQ(host.engineFiles[0], "/rec/file3");
    EXPECT_EQ(host.engineFiles[2], "/rec/file4");
    EXPECT_TRUE(recording.isRecordEnabled(0));
    EXPECT_TRUE(host.armed.test(2));
    EXPECT_EQ(host.only("monitor"), (std::vector<std::string>{"monitor 0 off", "monitor 2 off"}));
    // One announcement covers the whole pass, however many files were renewed.
    EXPECT_EQ(host.only("changed").size(), 1u);
}

TEST_F(RecordingTest, APunchInWhileFilesArePendingWaitsForTheRenewal)
{
    recording.setRecording(1, true);
    recording.punchIn(1.0);
    // No idle pass runs between the punches, so the files of this take are still waiting for
    // renewal when the next punch-in arrives.
    recording.punchOut(2.0);
    host.log.clear();

    // False here means postponed, not refused: the request and its time are kept until the files
    // are renewed.
    EXPECT_FALSE(recording.punchIn(3.0));
    EXPECT_TRUE(recording.isPunchInDeferred());
    EXPECT_TRUE(host.only("begin").empty());

    recording.idle();
    EXPECT_FALSE(recording.isPunchInDeferred());
    // The take begins at 3, the time of the deferred request, although it starts only in the idle
    // pass.
    EXPECT_EQ(host.only("begin"), (std::vector<std::string>{"begin 1 @3"}));
    EXPECT_TRUE(host.engineRecording.test(1));
}

TEST_F(RecordingTest, APunchOutWhileFilesArePendingCancelsTheDeferredPunchIn)
{
    recording.setRecording(1, true);
    recording.punchIn(1.0);
    recording.punchOut(2.0);
    recording.punchIn(3.0);
    host.log.clear();

    // Nothing is recording at this point, so there is no take to end; the call only withdraws the
    // waiting punch-in and returns false.
    EXPECT_FALSE(recording.punchOut(4.0));
    EXPECT_FALSE(recording.isPunchInDeferred());
    EXPECT_TRUE(host.only("end").empty());
    // The pass still has files to renew, but it must not start the take that was cancelled.
    recording.idle();
    EXPECT_TRUE(host.only("begin").empty());
    EXPECT_FALSE(host.engineRecording.any());
}

TEST_F(RecordingTest, AChannelWhoseNextFileFailsLeavesTheMask)
{
    recording.setRecording(1, true);
    recording.setRecording(2, true);
    recording.punchIn(1.0);
    recording.punchOut(2.0);
    // Set only after the punch-out, so that enabling gets its file and just the renewal fails.
    // Channel 1 goes through the same pass and has to stay enabled.
    host.noFile = {2};
    recording.idle();
    EXPECT_TRUE(recording.isRecordEnabled(1));
    EXPECT_FALSE(recording.isRecordEnabled(2));
    EXPECT_FALSE(host.armed.test(2));
}

TEST_F(RecordingTest, TapemachineFollowsTheTransport)
{
    recording.setRecording(0, true);
    recording.setRecording(6, true);
    host.log.clear();

    // Chosen while stopped: monitoring off for the enabled channels.
    ASSERT_TRUE(recording.setAutoMonitoring(ZOVRecording::kTapemachine));
    EXPECT_EQ(host.mode, 3);
    EXPECT_EQ(host.only("monitor"), (std::vector<std::string>{"monitor 0 off", "monitor 6 off"}));
    EXPECT_EQ(host.only("mixer"), (std::vector<std::string>{"mixer refresh"}));

    // Chosen while running: nothing switches.
    host.log.clear();
    host.running = true;
    ASSERT_TRUE(recording.setAutoMonitoring(ZOVRecording::kTapemachine));
    // The whole log is empty, so the mixer refresh is left out as well as the monitor switching.
    EXPECT_TRUE(host.log.empty());

    // Enabling while stopped switches monitoring on; while running it does not, and a
    // disable while stopped switches it off.
    recording.setRecording(4, true);
    host.running = false;
    recording.setRecording(3, true);
    recording.setRecording(3, false);
    // Channel 4, enabled while the transport ran, is missing from the list; only channel 3,
    // handled while stopped, was switched.
    EXPECT_EQ(host.only("monitor"), (std::vector<std::string>{"monitor 3 on", "monitor 3 off"}));
}

TEST_F(RecordingTest, BadModesAreRefused)
{
    ASSERT_TRUE(recording.setAutoMonitoring(2));
    EXPECT_FALSE(recording.setAutoMonitoring(4));
    EXPECT_FALSE(recording.setAutoMonitoring(-1));
    // Valid modes run from 0 to 3. A refused value leaves the stored mode as it was.
    EXPECT_EQ(host.mode, 2);
}

TEST_F(RecordingTest, WhileRecordEnabledMonitorsFromEnableToDisable)
{
    recording.setAutoMonitoring(ZOVRecording::kWhileRecordEnabled);
    recording.setRecording(5, true);
    recording.setRecording(5, false);
    // There is no punch-in in this test: in this mode monitoring depends on the enable state
    // alone.
    EXPECT_EQ(host.only("monitor"), (std::vector<std::string>{"monitor 5 on", "monitor 5 off"}));
}

TEST_F(RecordingTest, RecordedBlocksFeedTheImageOnlyWhenAsked)
{
    host.withImage = {1};
    recording.setRecording(1, true);
    recording.setRecording(2, true);
    recording.punchIn(0.0);
    host.recordedLength[1] = 4800;
    // 2400 / 48000 gives the 0.05 seconds at which the image is expected to start. The recorded
    // length of 4800 frames plays no part in that value.
    host.recordFileStart[1] = 2400;
    host.log.clear();

    host.images = false;
    recording.recordedBlock(1, nullptr, 64);
    EXPECT_TRUE(host.log.empty());

    host.images = true;
    recording.recordedBlock(2, nullptr, 64); // no image on that channel
    recording.recordedBlock(1, nullptr, 64);
    recording.recordedBlock(1, nullptr, 32);
    // The image is started once, ahead of the first block, and the second block is only appended.
    EXPECT_EQ(host.log, (std::vector<std::string>{"image start 1 0.05", "image 1 64", "image 1 32"}));
    // The punch-in sets the channel's bit and an accepted image start clears it. That is how later
    // blocks know that the image is already running.
    EXPECT_FALSE(recording.isInRecordingMask(1));
}

TEST_F(RecordingTest, AnImageThatRefusesTheStartIsAskedAgain)
{
    host.withImage = {1};
    host.imageAccepts = false;
    recording.setRecording(1, true);
    recording.punchIn(0.0);
    host.log.clear();
    recording.recordedBlock(1, nullptr, 8);
    recording.recordedBlock(1, nullptr, 8);
    EXPECT_EQ(host.only("image start").size(), 2u);
    // A refused start leaves the bit set, so the next block tries again.
    EXPECT_TRUE(recording.isInRecordingMask(1));
}

TEST_F(RecordingTest, AnotherFileTypeHandsTheEnabledFilesAgainUnlessRecording)
{
    recording.setRecording(0, true);
    host.files[0] = 9; // the renewed file
    recording.recordFileTypeChanged();
    EXPECT_EQ(host.engineFiles[0], "/rec/file9");
    // Channel 7 was never enabled and must be handed no file. count is used because indexing the
    // map would create the entry.
    EXPECT_EQ(host.engineFiles.count(7), 0u);

    host.files[0] = 10;
    recording.punchIn(0.0);
    recording.recordFileTypeChanged();
    // The engine keeps file 9 although the channel now has number 10, since a file must not be
    // exchanged under a running take.
    EXPECT_EQ(host.engineFiles[0], "/rec/file9");
}

}} // namespace
} // namespace lumetra
