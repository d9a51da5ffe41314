// Takes end to end: the deck records two armed audio tracks from the virtual device's inputs
// through the threaded engine, punched in and out on the transport; each take becomes an
// event on its track over a file in the project's "Audio" folder whose samples (read by
// sox) are the sequence the input played, with its live image; one undo removes both takes
// and leaves the files. A take whose file the disk could not take whole is discarded with
// its file, saying why; the other channel's take stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "audio/images/AudioImageWriter.h"
#include "devices/audio/RecordChannelSet.h"
#include "engine/EngineCalls.h"
#include "engine/EngineLifecycle.h"
#include "engine/EngineStatus.h"
#include "engine/bsio/BsioHost.h"
#include "engine/channels/ChannelPool.h"
#include "engine/streaming/DiskIo.h"
#include "engine/builtin/tests/VirtualDeviceWorld.h"
#include "engine/threads/EngineThreads.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"
#include "transport/TRefClock.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/tests/DeckTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using namespace std::chrono_literals;

constexpr int32_t kTracks = 2;
constexpr int64_t kWantedFrames = 22050;
constexpr int32_t kFold = 16000;
constexpr int32_t kSequenceSeconds = 30;
constexpr int32_t kSteps[kTracks] = {37, 91};
const char* const kNames[kTracks] = {"Vox", "Guitar.L"};

// The float the device plays for a 16-bit value: a quarter step away from zero past it, so
// that the driver's conversion (scaled by 32767, cut toward zero) gives the value back.
float playedValue(int32_t value)
{
    const double past = value > 0 ? 0.25 : value < 0 ? -0.25 : 0.0;
    return float((value + past) / 32767.0);
}

void idlePass(ZOVDeck& deck)
{
    FMessage idle(static_cast<uint32_t>(ZOVDeck::kIdleMessage));
    deck.handleMessage(&idle);
}

// The 16-bit samples of a mono file as sox reads them.
std::vector<int16_t> soxSamples(const std::string& path, bool& ok)
{
    const std::string command = "sox '" + path + "' -t raw -e signed -b 16 -L - 2>/dev/null";
    std::vector<int16_t> samples;
    FILE* pipe = popen(command.c_str(), "r");
    ok = pipe != nullptr;
    if (!pipe)
        return samples;
    int16_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, sizeof buffer[0], 4096, pipe)) > 0)
        samples.insert(samples.end(), buffer, buffer + got);
    ok = pclose(pipe) == 0;
    return samples;
}

// The disk fills up while one file is written: its writes stop after a number of bytes
// behind the header, the rest of the request refused with ENOSPC.
class FullDisk : public DiskIo {
public:
    FullDisk(std::string name, int64_t room) : name_(std::move(name)), room_(room) {}
    int32_t open(const char* path, int32_t* error) override
    {
        const int32_t ref = real_.open(path, error);
        if (ref > 0 && std::filesystem::path(path).filename() == name_)
            full_ = ref;
        return ref;
    }
    int32_t read(int32_t ref, int64_t position, void* data, int32_t count, int32_t* transferred) override
    {
        return real_.read(ref, position, data, count, transferred);
    }
    int32_t write(int32_t ref, int64_t position, const void* data, int32_t count) override
    {
        if (ref != full_)
            return real_.write(ref, position, data, count);
        const int64_t fits = std::clamp<int64_t>(room_ - written_, 0, count);
        if (fits > 0 && real_.write(ref, position, data, int32_t(fits)) == 0)
            written_ += fits;
        return fits == count ? 0 : ENOSPC;
    }
    int32_t close(int32_t ref) override
    {
        // The reference may go to the next file opened.
        if (ref == full_)
            full_ = 0;
        return real_.close(ref);
    }

private:
    PosixDiskIo real_;
    std::string name_;
    int64_t room_;
    int64_t written_ = 0;
    int32_t full_ = 0;
};

class DeckTakeTest : public DeckTest {
protected:
    void SetUp() override
    {
        freshVirtualDeviceWorld();
        engineCallsReset();
        bsioHostReset();
        engineThreads().reset(); // threads on: the engine runs as the program runs it
        setEngineHostClock(nullptr);
        audio::VirtualAudio::instance().setClockMode(audio::ClockMode::threaded);
        engineErrorFlags().clear();
        DeckTest::SetUp();
        MProject::resetForTesting();
        projectFolder = std::filesystem::path(*folder / "Pr\xC3\xB8ject");
        std::filesystem::create_directories(projectFolder);
        root = new MRoot(nullptr, "Session");
        auto* path = new FNPath(projectFolder.c_str(), kPathFolder);
        root->setWorkingDirectory(path);
        path->release();
        root->setLength(600.0);
        MProject::instance().addRoot(root);
        ASSERT_TRUE(MProject::instance().activateRoot(root));
        if (MContext* context = nullptr; !MProject::instance().getPlayContext(context, playEvent)) {
            context = new MContext(root);
            MProject::instance().setPlayContext(context, root);
            context->release();
        }
    }
    void TearDown() override
    {
        for (MAudioTrackEvent* track : tracks) {
            root->getTrackList()->removeEvent(track);
            track->release();
        }
        tracks.clear();
        if (root)
            root->getActionProcessor()->clear();
        if (ChannelPool* pool = channelPool())
            pool->clusters().setDiskIo(&engineDiskIo());
        DeckTest::TearDown();
        engineSetChannelFeeder(nullptr);
        engineCallsReset();
        engineThreads().reset();
        bsioHostReset();
        releaseVirtualDeviceWorld();
        MProject::resetForTesting();
        if (root)
            root->release();
    }
    MAudioTrack* track(int32_t i) const { return tracks[size_t(i)]->getAudioTrack(); }
    // The frames the take's live image took in so far.
    int64_t fed(int32_t i) const
    {
        MAudioEvent* take = track(i)->getRecordEvent();
        PAudioImage* image = take && take->getClip() ? take->getClip()->getCurrentImage() : nullptr;
        AudioImageWriter* writer = image ? image->getWriter() : nullptr;
        return writer ? writer->getPosition() : 0;
    }

    // The inputs play their sequences into two mixer channels whose armed tracks are in the
    // project; recording is enabled on both.
    void armTracks()
    {
        audio::VirtualAudio& va = audio::VirtualAudio::instance();
        const audio::DeviceID device = va.devices().front();
        for (int32_t i = 0; i < kTracks; ++i) {
            std::vector<float> sequence(size_t(kSequenceSeconds * 44100));
            for (size_t f = 0; f < sequence.size(); ++f)
                sequence[f] = playedValue(int32_t((int64_t(f) * kSteps[i]) % kFold) - kFold / 2);
            va.setGenerator(device, uint32_t(i), audio::Generator::fromSamples(std::move(sequence)));
        }
        for (int32_t i = 0; i < kTracks; ++i)
            mixer.add(kNames[i], ZOVChannel::kDisk, false);
        ASSERT_TRUE(deck->activatePorts()) << std::hex << engineTakeErrorFlags(nullptr);
        ASSERT_TRUE(engineThreads().threadsRunning());
        if (diskIo)
            channelPool()->clusters().setDiskIo(diskIo);
        deck->rebuildChannels(false);
        deck->update(nullptr, 0);
        EXPECT_EQ(deck->getRecordFolder(), (projectFolder / "Audio").string());
        AHostBusses* busses = AHostBusses::get();
        ASSERT_NE(busses, nullptr);
        ASSERT_GE(busses->getInputCount(), kTracks);
        ASSERT_TRUE(busses->activateInputPair(0));
        ASSERT_TRUE(busses->commit(false)) << "the driver takes the inputs";
        for (int32_t i = 0; i < kTracks; ++i) {
            auto* event = new MAudioTrackEvent(root, PortReference(), kNames[i]);
            ASSERT_TRUE(root->getTrackList()->addEvent(event));
            tracks.push_back(event);
            ZOVChannel* channel = deck->getChannelForIndex(i);
            ASSERT_NE(channel, nullptr);
            ASSERT_TRUE(channel->getChannelOutput()->connect(track(i)->getInputPort()));
            busses->setChannelInput(i, i);
            deck->setChannelName(i, kNames[i]);
            ASSERT_TRUE(deck->setRecording(i, true))
                << (alerts.records().empty() ? "" : alerts.records().front().request.message);
            EXPECT_TRUE(track(i)->isRecordPrepared()) << "RecordEnable reached the track";
        }
    }
    // The engine runs from 1.0 s; a punch in at 1.0 s, idle passes until each take's image
    // took in `frames`, a punch out where the engine is; answers the punch-out time. The
    // punch reaches the recorder before the engine's first block from 1.0 s, as in the
    // program the transport's start lead makes sure: the engine aligns its start to the
    // transport's clock origin, a lead after the start, and the punch follows the start at
    // once. Started without a lead (a clock origin in the past), the punch raced the engine's
    // next block, and a test thread held up for a block lost it. With `lateBlocks`, the punch
    // comes only once the engine played that many blocks from there.
    double recordTake(int64_t frames, int32_t lateBlocks = 0)
    {
        TGTransport& transport = TGTransport::instance();
        EXPECT_TRUE(deck->locate(TTime(gSecondsDomain, 1.0)));
        const int64_t cue = int64_t(deck->getSampleRate()); // 1.0 s
        if (lateBlocks == 0) {
            constexpr double kLead = 0.5;
            transport.getRefClock()->setOrigins(engineGetHostTime() / 1e9 + kLead, 1.0);
            EXPECT_TRUE(deck->start());
            transport.punchIn(1.0);
            // A test thread held up past the lead (a loaded machine, a sanitizer) punches in
            // after the engine started; what the take then holds is judged below.
            if (channelPool()->advancing())
                std::printf("the punch came after the engine's aligned start\n");
        } else {
            EXPECT_TRUE(deck->start());
            const int64_t past = cue + int64_t(lateBlocks) * engineGetBlockSize();
            const auto until = std::chrono::steady_clock::now() + 60s;
            while (int64_t(engineGetPlayPosition()) < past && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            EXPECT_GE(int64_t(engineGetPlayPosition()), past);
            transport.punchIn(1.0);
        }
        idlePass(*deck); // the posted starts reach the tracks
        for (int32_t i = 0; i < kTracks; ++i)
            EXPECT_NE(track(i)->getRecordEvent(), nullptr) << i;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while ((fed(0) < frames || fed(1) < frames) && std::chrono::steady_clock::now() < deadline) {
            idlePass(*deck);
            for (int32_t i = 0; i < kTracks; ++i) {
                FMessage grow(uint32_t(1000));
                track(i)->handleMessage(&grow);
            }
            std::this_thread::yield();
        }
        EXPECT_GE(fed(0), frames);
        EXPECT_GE(fed(1), frames);
        // Out where the engine is now: the take spans what was recorded.
        const double end =
            1.0 + double(engineGetPlayPosition() - engineGetChannelRecordStart(0)) / deck->getSampleRate();
        transport.punchOut(end);
        deck->stop();
        idlePass(*deck); // the posted ends, then the next files
        return end;
    }
    // The take on track i and its file's samples as sox reads them.
    MAudioEvent* takeOf(int32_t i) const
    {
        MDataNode* node = tracks[size_t(i)]->getNode();
        return node->getEventCount() == 1 ? dynamic_cast<MAudioEvent*>(node->getEvent(0)) : nullptr;
    }
    static std::string pathOf(MAudioEvent* take)
    {
        AudioFile* file = take && take->getClip() ? take->getClip()->getFirstAudioFile() : nullptr;
        const auto* where = file ? dynamic_cast<const FNPath*>(file->getPath()) : nullptr;
        return where ? where->nativePath() : std::string();
    }
    // Frames that do not follow the one before by the input's step.
    static int64_t breaksIn(const std::vector<int16_t>& samples, int32_t step)
    {
        int64_t wrong = 0;
        for (size_t k = 1; k < samples.size(); ++k)
            wrong += samples[k] != (samples[k - 1] + kFold / 2 + step) % kFold - kFold / 2;
        return wrong;
    }

    DiskIo* diskIo = nullptr; // the engine's own unless a test gives one
    std::filesystem::path projectFolder;
    MRoot* root = nullptr;
    MEvent* playEvent = nullptr;
    std::vector<MAudioTrackEvent*> tracks; // one reference each
};

TEST_F(DeckTakeTest, TwoArmedTracksRecordTheirInputsIntoTakesThatOneUndoRemoves)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    ASSERT_NO_FATAL_FAILURE(armTracks());
    const double end = recordTake(kWantedFrames);

    ASSERT_EQ(root->getActionProcessor()->countUndoActions(), 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Record");
    std::vector<std::string> paths;
    for (int32_t i = 0; i < kTracks; ++i) {
        SCOPED_TRACE(i);
        MAudioEvent* take = takeOf(i);
        ASSERT_NE(take, nullptr);
        EXPECT_FALSE(take->isRecording());
        PAudioClip* clip = take->getClip();
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->isRecording());
        const std::filesystem::path path(pathOf(take));
        EXPECT_EQ(path.parent_path(), projectFolder / "Audio");
        EXPECT_EQ(path.stem().string(), i == 0 ? "Vox_00" : "Guitar_L_00");
        paths.push_back(path.string());

        bool ok = false;
        const std::vector<int16_t> samples = soxSamples(path.string(), ok);
        ASSERT_TRUE(ok);
        ASSERT_GE(int64_t(samples.size()), kWantedFrames);
        EXPECT_EQ(int64_t(samples.size()), clip->getLength()) << "the clip holds every recorded frame";
        EXPECT_EQ(breaksIn(samples, kSteps[i]), 0) << "the sequence, unbroken from the first frame to the last";
        const MContext frame(root, tracks[size_t(i)]->getNode());
        EXPECT_NEAR(frame.eventStartToGlobal(take), 1.0, 1e-9) << "the take starts at the punch";
        EXPECT_LE(frame.eventEndToGlobal(take), end + 1e-6);
        EXPECT_GT(take->getLength(), 0.0);
        EXPECT_LE(int64_t(take->getOffset() + take->getLength()), clip->getLength());
        PAudioImage* image = clip->getCurrentImage();
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->hasWriter());
        EXPECT_GT(image->getData()->getValueCount(), 0);
    }
    EXPECT_NE(deck->getRecordFilePath(0), paths[0]) << "the next take gets a file of its own";

    root->getActionProcessor()->undo();
    for (MAudioTrackEvent* trackEvent : tracks)
        EXPECT_EQ(trackEvent->getNode()->getEventCount(), 0);
    for (const std::string& path : paths)
        EXPECT_TRUE(std::filesystem::exists(path)) << "undo keeps what was recorded";
    root->getActionProcessor()->redo();
    for (MAudioTrackEvent* trackEvent : tracks)
        EXPECT_EQ(trackEvent->getNode()->getEventCount(), 1);

    for (int32_t i = 0; i < kTracks; ++i) {
        deck->setRecording(i, false);
        EXPECT_FALSE(track(i)->isRecordPrepared());
        deck->getChannelForIndex(i)->getChannelOutput()->disconnect(track(i)->getInputPort());
    }
    EXPECT_EQ(engineTakeErrorFlags(nullptr), 0u);
}

// A punch that reaches the recorder only after the engine played on from its place cannot
// have the audio before it: the take begins at its file's first frame, where capture began,
// never before its audio, and holds every frame from there.
TEST_F(DeckTakeTest, APunchAfterTheEnginePlayedOnStartsTheTakeWhereCaptureBegan)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    ASSERT_NO_FATAL_FAILURE(armTracks());
    constexpr int32_t kLateBlocks = 2;
    const double end = recordTake(kWantedFrames, kLateBlocks);
    const double rate = deck->getSampleRate();
    for (int32_t i = 0; i < kTracks; ++i) {
        SCOPED_TRACE(i);
        MAudioEvent* take = takeOf(i);
        ASSERT_NE(take, nullptr);
        const MContext frame(root, tracks[size_t(i)]->getNode());
        EXPECT_GE(frame.eventStartToGlobal(take), 1.0 + kLateBlocks * engineGetBlockSize() / rate - 1e-9);
        EXPECT_EQ(take->getOffset(), 0.0) << "the take starts at its file's first frame";
        EXPECT_LE(frame.eventEndToGlobal(take), end + 1e-6);
        bool ok = false;
        const std::vector<int16_t> samples = soxSamples(pathOf(take), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(int64_t(samples.size()), take->getClip()->getLength());
        EXPECT_EQ(breaksIn(samples, kSteps[i]), 0);
        EXPECT_LE(int64_t(take->getOffset() + take->getLength()), take->getClip()->getLength());
    }
    for (int32_t i = 0; i < kTracks; ++i)
        deck->setRecording(i, false);
}

TEST_F(DeckTakeTest, ATakeTheDiskCutIsDiscardedWithItsFileAndTheOtherTracksTakeStays)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    constexpr int64_t kRoomFrames = 10000;
    FullDisk disk("Vox_00.aif", kRoomFrames * 2);
    diskIo = &disk;
    ASSERT_NO_FATAL_FAILURE(armTracks());
    const std::string cut = deck->getRecordFilePath(0);
    ASSERT_EQ(std::filesystem::path(cut).filename(), "Vox_00.aif");
    recordTake(kWantedFrames);

    // The user hears why: the engine's error word and the discarded take, each with the
    // system's reason.
    std::vector<std::string> messages;
    for (const auto& record : alerts.records())
        messages.push_back(record.request.message);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "The take could not be written to \"" + cut + "\": This disk is full."),
              messages.end())
        << ::testing::PrintToString(messages);
    EXPECT_FALSE(std::filesystem::exists(cut)) << "the cut take's file is removed";
    ASSERT_EQ(deck->getDiscardedFiles().size(), 1u);
    EXPECT_EQ(deck->getDiscardedFiles().front(), cut);
    EXPECT_EQ(tracks[0]->getNode()->getEventCount(), 0) << "the cut take adds no event";
    EXPECT_EQ(root->getPool()->countMedia(), 1) << "only the whole take's clip is in the pool";

    // The other channel's writes went through: its take stays whole, the one record step.
    ASSERT_EQ(root->getActionProcessor()->countUndoActions(), 1);
    MAudioEvent* whole = takeOf(1);
    ASSERT_NE(whole, nullptr);
    bool ok = false;
    const std::vector<int16_t> samples = soxSamples(pathOf(whole), ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(int64_t(samples.size()), kWantedFrames);
    EXPECT_EQ(breaksIn(samples, kSteps[1]), 0);

    // The next take on the channel goes to a file of its own that the disk takes: the
    // failure of the one before does not discard it.
    ASSERT_NE(deck->getRecordFilePath(0), cut);
    alerts.clear();
    recordTake(kWantedFrames / 2);
    EXPECT_TRUE(alerts.records().empty()) << alerts.records().front().request.message;
    MAudioEvent* next = takeOf(0);
    ASSERT_NE(next, nullptr) << "the next take stays";
    EXPECT_TRUE(std::filesystem::exists(pathOf(next)));
    EXPECT_EQ(deck->getDiscardedFiles().size(), 1u);
    for (int32_t i = 0; i < kTracks; ++i)
        deck->setRecording(i, false);
}

}} // namespace
} // namespace lumetra::testing
