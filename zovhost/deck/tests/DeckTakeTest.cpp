// Takes end to end: the deck records two armed audio tracks from the virtual device's inputs
// through the threaded engine, punched in and out on the transport; each take becomes an
// event on its track over a file in the project's "Audio" folder whose samples (read by
// sox) are the ramp the input played, with its live image; one undo removes both takes and
// leaves the files.

#include <gtest/gtest.h>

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
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/deck/tests/DeckTestSupport.h"

namespace lumetra::testing {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kTracks = 2;
constexpr int64_t kWantedFrames = 22050;
constexpr int32_t kFold = 16000;
constexpr int32_t kSequenceSeconds = 30;

// The float the device plays for a 16-bit value: a quarter step away from zero past it, so
// that the driver's conversion (scaled by 32767, cut toward zero) gives the value back.
float playedValue(int32_t value)
{
    const double past = value > 0 ? 0.25 : value < 0 ? -0.25 : 0.0;
    return float((value + past) / 32767.0);
}

void idlePass(ZOVDeck& deck)
{
    FMessage idle(uint32_t(ZOVDeck::kIdleMessage));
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

    std::filesystem::path projectFolder;
    MRoot* root = nullptr;
    MEvent* playEvent = nullptr;
    std::vector<MAudioTrackEvent*> tracks; // one reference each
};

TEST_F(DeckTakeTest, TwoArmedTracksRecordTheirInputsIntoTakesThatOneUndoRemoves)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    const audio::DeviceID device = va.devices().front();
    // Each input plays a sequence of 16-bit values, each the one before plus the input's
    // step, folded into [-8000, 8000).
    const int32_t steps[kTracks] = {37, 91};
    for (int32_t i = 0; i < kTracks; ++i) {
        std::vector<float> sequence(size_t(kSequenceSeconds * 44100));
        for (size_t f = 0; f < sequence.size(); ++f)
            sequence[f] = playedValue(int32_t((int64_t(f) * steps[i]) % kFold) - kFold / 2);
        va.setGenerator(device, uint32_t(i), audio::Generator::fromSamples(std::move(sequence)));
    }
    for (int32_t i = 0; i < kTracks; ++i)
        mixer.add(i == 0 ? "Vox" : "Guitar.L", ZOVChannel::kDisk, false);
    ASSERT_TRUE(deck->activatePorts()) << std::hex << engineTakeErrorFlags(nullptr);
    ASSERT_TRUE(engineThreads().threadsRunning());
    deck->rebuildChannels(false);
    deck->update(nullptr, 0);
    EXPECT_EQ(deck->getRecordFolder(), (projectFolder / "Audio").string());
    AHostBusses* busses = AHostBusses::get();
    ASSERT_NE(busses, nullptr);
    ASSERT_GE(busses->getInputCount(), kTracks);
    ASSERT_TRUE(busses->activateInputPair(0));
    ASSERT_TRUE(busses->commit(false)) << "the driver takes the inputs";

    for (int32_t i = 0; i < kTracks; ++i) {
        auto* event = new MAudioTrackEvent(root, PortReference(), i == 0 ? "Vox" : "Guitar.L");
        ASSERT_TRUE(root->getTrackList()->addEvent(event));
        tracks.push_back(event);
        ZOVChannel* channel = deck->getChannelForIndex(i);
        ASSERT_NE(channel, nullptr);
        ASSERT_TRUE(channel->getChannelOutput()->connect(track(i)->getInputPort()));
        busses->setChannelInput(i, i);
        deck->setChannelName(i, i == 0 ? "Vox" : "Guitar.L");
        ASSERT_TRUE(deck->setRecording(i, true)) << (alerts.records().empty() ? "" : alerts.records().front().request.message);
        EXPECT_TRUE(track(i)->isRecordPrepared()) << "RecordEnable reached the track";
    }

    // The transport's client starts the engine from 1.0 s, then the punch comes.
    TGTransport& transport = TGTransport::instance();
    ASSERT_TRUE(deck->locate(TTime(gSecondsDomain, 1.0)));
    ASSERT_TRUE(deck->start());
    transport.punchIn(1.0);
    idlePass(*deck); // the posted starts reach the tracks
    for (int32_t i = 0; i < kTracks; ++i)
        ASSERT_NE(track(i)->getRecordEvent(), nullptr) << i;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((fed(0) < kWantedFrames || fed(1) < kWantedFrames) && std::chrono::steady_clock::now() < deadline) {
        idlePass(*deck);
        for (int32_t i = 0; i < kTracks; ++i) {
            FMessage grow(uint32_t(1000));
            track(i)->handleMessage(&grow);
        }
        std::this_thread::yield();
    }
    ASSERT_GE(fed(0), kWantedFrames);
    ASSERT_GE(fed(1), kWantedFrames);
    // Out where the engine is now: the take spans what was recorded.
    const double end = 1.0 + double(engineGetPlayPosition() - engineGetChannelRecordStart(0)) / deck->getSampleRate();
    transport.punchOut(end);
    deck->stop();
    idlePass(*deck); // the posted ends, then the next files

    ASSERT_EQ(root->getActionProcessor()->countUndoActions(), 1);
    EXPECT_STREQ(root->getActionProcessor()->getUndoAction()->getDescription().text(), "Record");
    std::vector<std::string> paths;
    for (int32_t i = 0; i < kTracks; ++i) {
        SCOPED_TRACE(i);
        MDataNode* node = tracks[size_t(i)]->getNode();
        ASSERT_EQ(node->getEventCount(), 1);
        auto* take = dynamic_cast<MAudioEvent*>(node->getEvent(0));
        ASSERT_NE(take, nullptr);
        EXPECT_FALSE(take->isRecording());
        PAudioClip* clip = take->getClip();
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->isRecording());
        AudioFile* file = clip->getFirstAudioFile();
        ASSERT_NE(file, nullptr);
        const auto* where = dynamic_cast<const FNPath*>(file->getPath());
        ASSERT_NE(where, nullptr);
        const std::filesystem::path path(where->nativePath());
        EXPECT_EQ(path.parent_path(), projectFolder / "Audio");
        EXPECT_EQ(path.stem().string(), i == 0 ? "Vox_00" : "Guitar_L_00");
        paths.push_back(path.string());

        bool ok = false;
        const std::vector<int16_t> samples = soxSamples(path.string(), ok);
        ASSERT_TRUE(ok);
        ASSERT_GE(int64_t(samples.size()), kWantedFrames);
        EXPECT_EQ(int64_t(samples.size()), clip->getLength()) << "the clip holds every recorded frame";
        // The sequence, unbroken from the first frame to the last.
        int64_t wrong = 0;
        for (size_t k = 1; k < samples.size(); ++k) {
            const int32_t expected = (samples[k - 1] + kFold / 2 + steps[i]) % kFold - kFold / 2;
            wrong += samples[k] != expected;
        }
        EXPECT_EQ(wrong, 0);
        const MContext frame(root, node);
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

} // namespace
} // namespace lumetra::testing
