// "Bounce" from the project window over audio tracks whose clips are files that
// sox wrote: the bounced files equal what sox makes of the same pieces
// (silences padded, float within 1e-6, integers within one step), one file per
// track named from one base, the replacing event in one undo step, a range cut
// out of the event it crosses, the record depth giving the sample format, a
// clip at another rate keeping its duration, overlapping events keeping every
// later sample in place, the progress display only above 5 s, an abort leaving
// no file, the origin time wrapping at a day, and the names a description
// gives.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/openers/MAudioBounce.h"
#include "audio/editing/openers/MAudioWindowOpeners.h"
#include "audio/editing/openers/tests/ProjectWindowFixture.h"
#include "audio/files/formats/WaveFileHandler.h"
#include "audio/files/streams/AMetaHandler.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/threads/FWorkerThread.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "project/window/PArrangeController.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// What sox makes of its arguments, as little-endian floats.
std::vector<float> sox(const std::string& inputs)
{
    const std::string command = "sox " + inputs + " -t raw -e floating-point -b 32 -L - 2>/dev/null";
    std::vector<float> samples;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return samples;
    float buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, sizeof buffer[0], 4096, pipe)) > 0)
        samples.insert(samples.end(), buffer, buffer + got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return samples;
}

std::string soxInfo(const std::string& option, const std::string& path)
{
    std::string text;
    FILE* pipe = popen(("soxi " + option + " '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The largest difference of two sample runs; infinity when their lengths
// differ.
double largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return INFINITY;
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::fabs(double(a[i]) - double(b[i])));
    return largest;
}

// Opens once the worker has done everything queued before it.
class Barrier final : public FJob {
public:
    void execute(uintptr_t) override {}
    void cancel() override {}
    void release() override
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        opened_.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        return opened_.wait_for(hold, std::chrono::seconds(60), [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

class BounceTest : public ProjectWindowFixture {
protected:
    // The program's start-up makes the file types known; here the one the files
    // take.
    static void SetUpTestSuite()
    {
        const auto& handlers = AMetaHandler::registry();
        if (std::none_of(handlers.begin(), handlers.end(), [](const AMetaHandler& handler) {
                return handler.fileType.getMacType() == FFileType::macTypeOf("WAVE");
            })) {
            ASSERT_TRUE(WaveFileHandler::startUp());
        }
    }
    BounceTest()
    {
        dialogs::setProgressBackend(&progress);
        root()->setRecordBits(32.0f);
        TGTransport::instance().setStartTime(TTime(gSecondsDomain, 0.0));
    }
    ~BounceTest() override
    {
        TGTransport::instance().setStartTime(TTime(gSecondsDomain, 0.0));
        dialogs::setProgressBackend(nullptr);
    }
    std::string audioFolder() const { return folder.path() + "/Audio"; }
    // A 20 s sine file that sox writes (float, or 16-bit with bits 16), as a clip
    // of the pool.
    PAudioClip* source(const char* name, double rate = kRate, int32_t bits = 32, double frequency = 441.0)
    {
        const std::string path = folder.path() + "/" + name + ".wav";
        const std::string encoding = bits == 32 ? "-e floating-point -b 32" : "-e signed -b " + std::to_string(bits);
        const std::string command = "sox -n -r " + std::to_string(int(rate)) + " -c 1 " + encoding + " '" + path +
                                    "' synth 20 sine " + std::to_string(frequency) + " gain -3 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        FReleasedPtr<FNPath> file(new FNPath(path.c_str(), kPathFile));
        auto* clip = new PAudioClip(file.get());
        clip->setName(name);
        root()->getPool()->addMedia(clip);
        clips.push_back(clip);
        paths.push_back(path);
        return clip;
    }
    // An event of the clip from `start` to `end` seconds, `offset` seconds into
    // it.
    MAudioEvent* place(MAudioTrackEvent* track, PAudioClip* of, double start, double end, double offset = 0.0)
    {
        const double rate = of->getSampleRate();
        (void)rate;
        MAudioEvent* event = makeEventAt(of, start, offset * kRate, (end - start) * kRate);
        EXPECT_TRUE(track->getNode()->addEvent(event));
        return event;
    }
    static MAudioEvent* makeEventAt(PAudioClip* clip, double start, double offset, double length)
    {
        auto* event = new MAudioEvent(clip);
        event->setStart(start);
        event->setOffset(offset);
        event->setLength(length);
        return event;
    }
    void openWindow()
    {
        ProjectWindowFixture::openWindow();
        // The document takes its setup's depth when its window opens.
        root()->setRecordBits(32.0f);
    }
    int32_t send(bool query = false) { return ProjectWindowFixture::send("Bounce", query); }
    // The events' fades rendered on a worker of their own and completed on this thread.
    void render(MAudioTrackEvent* track, std::initializer_list<MAudioEvent*> events)
    {
        auto* worker = new FWorkerThread("bounce fades");
        FWorkerThread::setDefault(worker);
        const MContext at(root(), track->getNode());
        for (MAudioEvent* event : events)
            event->renderFades(&at);
        Barrier barrier;
        const bool queued = worker->addJob(&barrier, 0);
        const bool done = queued && barrier.wait();
        FMessage idle(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
        for (int i = 0; i < 8; ++i)
            MFadeModifier::instance().handleMessage(&idle);
        worker->terminate();
        ASSERT_TRUE(done) << "the worker rendered in time";
    }
    // The files in the project's audio folder, by name.
    std::vector<std::string> bounced() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(audioFolder()))
            for (const auto& entry : std::filesystem::directory_iterator(audioFolder()))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The one file the last bounce added to the audio folder.
    std::string newest(const std::vector<std::string>& before) const
    {
        for (const std::string& name : bounced())
            if (std::find(before.begin(), before.end(), name) == before.end())
                return audioFolder() + "/" + name;
        return std::string();
    }
    static std::string pathOf(MAudioEvent* event)
    {
        AudioFile* file = event && event->getClip() ? event->getClip()->getFirstAudioFile() : nullptr;
        const auto* where = file ? dynamic_cast<const FNPath*>(file->getPath()) : nullptr;
        return where ? where->nativePath() : std::string();
    }
    static MAudioEvent* onlyEvent(MAudioTrackEvent* track)
    {
        MDataNode* node = track->getNode();
        return node->getEventCount() == 1 ? dynamic_cast<MAudioEvent*>(node->getEvent(0)) : nullptr;
    }
    static std::string trim(const std::string& path, double offset, double length)
    {
        return "\"|sox '" + path + "' -p trim " + std::to_string(int64_t(std::llround(offset * kRate))) + "s " +
               std::to_string(int64_t(std::llround(length * kRate))) + "s\"";
    }
    static std::string padded(const std::string& path, double offset, double length, double silence)
    {
        return "\"|sox '" + path + "' -p trim " + std::to_string(int64_t(std::llround(offset * kRate))) + "s " +
               std::to_string(int64_t(std::llround(length * kRate))) + "s pad 0 " +
               std::to_string(int64_t(std::llround(silence * kRate))) + "s\"";
    }

    dialogs::ScriptedProgress progress;
    std::vector<std::string> paths;
};

// Events at 1-2 s and 3-4 s bounce into one 3 s file: the first piece, 1 s of
// silence, the second, as sox pads and joins them; the replacing event runs
// from 1 s to 4 s over the new clip, named after the old one, with the bounce
// start as the file's origin; one undo step brings both events back and leaves
// the file.
TEST_F(BounceTest, TwoEventsWithAGapEqualSoxPaddingTheirPieces)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioEvent* first = place(vox, take, 1.0, 2.0, 5.0);
    MAudioEvent* second = place(vox, take, 3.0, 4.0, 8.25);
    openWindow();
    root()->setRecordBits(32.0f);
    select({first, second});
    EXPECT_EQ(send(true), 1);
    EXPECT_TRUE(bounced().empty()) << "a query writes nothing";
    alerts.press("Replace");
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(bounced(), std::vector<std::string>{"Bounce_Take.wav"});
    EXPECT_EQ(undoCount(), 1);
    EXPECT_TRUE(progress.records().empty()) << "3 s show no progress";

    MAudioEvent* made = onlyEvent(vox);
    ASSERT_NE(made, nullptr);
    const MContext at(root(), vox->getNode());
    EXPECT_NEAR(at.eventStartToGlobal(made), 1.0, 1e-9);
    EXPECT_NEAR(at.eventEndToGlobal(made), 4.0, 1e-9);
    const std::string out = pathOf(made);
    EXPECT_EQ(std::filesystem::path(out).filename(), "Bounce_Take.wav");
    EXPECT_EQ(soxInfo("-e", out), "Floating Point PCM");
    EXPECT_EQ(soxInfo("-s", out), "132300");
    double origin = 0.0;
    ASSERT_TRUE(made->getClip()->getFirstAudioFile()->getFloatAttribute("Origin Time Attribute", origin));
    EXPECT_DOUBLE_EQ(origin, 1.0);
    EXPECT_DOUBLE_EQ(made->getClip()->getOriginTime(), 1.0);

    const std::vector<float> expected = sox(padded(paths[0], 5.0, 1.0, 1.0) + " " + trim(paths[0], 8.25, 1.0));
    const std::vector<float> written = sox("'" + out + "'");
    ASSERT_EQ(written.size(), size_t(3 * kRate));
    EXPECT_LE(largestDifference(written, expected), 1e-6);

    root()->getActionProcessor()->undo();
    EXPECT_EQ(vox->getNode()->getEventCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(out)) << "the new clip's file stays with the pool";
}

// The record depth gives the format: 32 float, 24 and 16 integer, each equal to
// sox's reading of the source piece within one step of the format (a 16-bit
// source for the 16-bit file, so that the step is the source's own).
TEST_F(BounceTest, TheRecordDepthGivesTheSampleFormat)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    struct Row {
        float depth;
        int32_t sourceBits;
        const char* encoding;
        const char* bits;
        double step;
    };
    const Row rows[] = {
        {32.0f, 32, "Floating Point PCM", "32", 1e-6},
        {24.0f, 32, "Signed Integer PCM", "24", 1.0 / 8388608.0},
        {16.0f, 16, "Signed Integer PCM", "16", 1.0 / 32768.0},
    };
    PAudioClip* take = source("Take");
    PAudioClip* take16 = source("Take16", kRate, 16);
    MAudioTrackEvent* vox = audioTrack("Vox");
    openWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.depth);
        root()->setRecordBits(row.depth);
        MAudioEvent* event = place(vox, row.sourceBits == 16 ? take16 : take, 2.0, 3.5, 1.0);
        select({event});
        alerts.press("No");
        const std::vector<std::string> before = bounced();
        EXPECT_EQ(send(), 1);
        EXPECT_EQ(onlyEvent(vox), event) << "\"No\" leaves the track as it was";
        const std::string out = newest(before);
        EXPECT_EQ(soxInfo("-e", out), row.encoding);
        EXPECT_EQ(soxInfo("-b", out), row.bits);
        const std::string& from = paths[row.sourceBits == 16 ? 1 : 0];
        EXPECT_LE(largestDifference(sox("'" + out + "'"), sox(trim(from, 1.0, 1.5))), row.step);
        select({});
        ASSERT_TRUE(vox->getNode()->removeEvent(event));
        event->release();
    }
    EXPECT_EQ(bounced().size(), 3u) << "each bounce a new numbered file";
    EXPECT_EQ(undoCount(), 0) << "nothing was replaced";
}

// An event at half volume is written at half amplitude, through float samples, in the file's
// own format: float within 1e-6, 16-bit within one step of what sox makes of it.
TEST_F(BounceTest, HalfVolumeIsWrittenAtHalfAmplitudeInTheFilesFormat)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    struct Row {
        float depth;
        const char* encoding;
        double step;
    };
    const Row rows[] = {{32.0f, "Floating Point PCM", 1e-6}, {16.0f, "Signed Integer PCM", 1.0 / 32768.0}};
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    openWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.depth);
        root()->setRecordBits(row.depth);
        MAudioEvent* event = place(vox, take, 1.0, 2.5, 3.0);
        event->setVolume(0.5f);
        select({event});
        alerts.press("No");
        const std::vector<std::string> before = bounced();
        EXPECT_EQ(send(), 1);
        const std::string out = newest(before);
        EXPECT_EQ(soxInfo("-e", out), row.encoding);
        const std::string expected = "\"|sox '" + paths[0] + "' -p trim 132300s 66150s vol 0.5\"";
        EXPECT_LE(largestDifference(sox("'" + out + "'"), sox(expected)), row.step);
        select({});
        ASSERT_TRUE(vox->getNode()->removeEvent(event));
        event->release();
    }
}

// An event with a half-second fade-in and fade-out of the default (straight) curve bounces as
// sox fades the same piece in and out linearly.
TEST_F(BounceTest, AFadedEventEqualsSoxFadingThePiece)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioEvent* event = place(vox, take, 1.0, 3.0, 2.0);
    event->setFadeInLength(0.5 * kRate);
    event->setFadeOutLength(0.5 * kRate);
    openWindow();
    ASSERT_NO_FATAL_FAILURE(render(vox, {event}));
    ASSERT_TRUE(event->isFadeInRendered());
    ASSERT_TRUE(event->isFadeOutRendered());
    ASSERT_NE(event->getFadeInClip(), nullptr);
    ASSERT_NE(event->getFadeOutClip(), nullptr);
    select({event});
    alerts.press("No");
    EXPECT_EQ(send(), 1);
    ASSERT_EQ(bounced().size(), 1u);
    const std::string out = audioFolder() + "/" + bounced().front();
    const std::string expected = "\"|sox '" + paths[0] + "' -p trim 88200s 88200s fade t 22050s 88200s 22050s\"";
    // The two ramps meet at their ends and differ inside by less than one step of the ramp.
    EXPECT_LE(largestDifference(sox("'" + out + "'"), sox(expected)), 1e-4);
}

// Two events crossfaded over half a second with the default (straight) curves bounce as sox
// mixes the first piece faded out with the second faded in over the same half second.
TEST_F(BounceTest, ACrossfadeEqualsSoxMixingTheFadedPieces)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioEvent* a = place(vox, take, 0.0, 2.0, 2.0);
    MAudioEvent* b = place(vox, take, 1.5, 3.5, 9.0);
    auto* crossfade = new MCrossFade(b);
    ASSERT_TRUE(a->setCrossFade(crossfade));
    crossfade->release();
    openWindow();
    ASSERT_NO_FATAL_FAILURE(render(vox, {a, b}));
    ASSERT_TRUE(a->isCrossFadeRendered());
    ASSERT_NE(a->getCrossFadeClip(), nullptr);
    select({a, b});
    alerts.press("No");
    EXPECT_EQ(send(), 1);
    ASSERT_EQ(bounced().size(), 1u);
    const std::string out = audioFolder() + "/" + bounced().front();
    const std::string first = "\"|sox '" + paths[0] + "' -p trim 88200s 88200s fade t 0 88200s 22050s\"";
    const std::string second = "\"|sox '" + paths[0] + "' -p trim 396900s 88200s fade t 22050s pad 66150s 0\"";
    const std::vector<float> written = sox("'" + out + "'");
    ASSERT_EQ(written.size(), size_t(3.5 * kRate));
    EXPECT_LE(largestDifference(written, sox("-m -v 1 " + first + " -v 1 " + second)), 1e-4);
}

// Two tracks: two files from the same base, the second numbered, and one undo
// step takes both replacements back.
TEST_F(BounceTest, TwoTracksGiveTwoNumberedFilesAndOneUndoStep)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    PAudioClip* take = source("Take");
    PAudioClip* loop = source("Loop", kRate, 32, 882.0);
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioTrackEvent* drums = audioTrack("Drums");
    MAudioEvent* a = place(vox, take, 0.0, 1.0);
    MAudioEvent* b = place(vox, take, 1.5, 2.0, 3.0);
    MAudioEvent* c = place(drums, loop, 0.5, 2.5, 1.0);
    openWindow();
    select({a, b, c});
    alerts.press("Replace");
    EXPECT_EQ(send(), 1);
    EXPECT_EQ(alerts.records().size(), 1u) << "asked once";
    EXPECT_EQ(bounced(), (std::vector<std::string>{"Bounce_Take-01.wav", "Bounce_Take.wav"}));
    EXPECT_EQ(undoCount(), 1);
    ASSERT_NE(onlyEvent(vox), nullptr);
    ASSERT_NE(onlyEvent(drums), nullptr);
    EXPECT_LE(largestDifference(sox("'" + pathOf(onlyEvent(drums)) + "'"), sox(trim(paths[1], 1.0, 2.0))), 1e-6);

    root()->getActionProcessor()->undo();
    EXPECT_EQ(vox->getNode()->getEventCount(), 2);
    EXPECT_EQ(drums->getNode()->getEventCount(), 1);
    EXPECT_EQ(drums->getNode()->getEvent(0), c);
}

// A range from 10 s to 12 s over an event from 9 s to 15 s: a 2 s file, the
// event cut at the range's borders and the new event in between.
TEST_F(BounceTest, ARangeIsCutOutOfTheEventItCrosses)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    place(vox, take, 9.0, 15.0, 2.0);
    openWindow();
    selectRange(0, 0, 10.0, 12.0);
    alerts.press("Replace");
    EXPECT_EQ(send(), 1);
    ASSERT_EQ(bounced().size(), 1u);
    const std::string out = audioFolder() + "/" + bounced().front();
    EXPECT_LE(largestDifference(sox("'" + out + "'"), sox(trim(paths[0], 3.0, 2.0))), 1e-6);
    const MContext at(root(), vox->getNode());
    ASSERT_EQ(vox->getNode()->getEventCount(), 3);
    std::vector<std::pair<double, double>> spans;
    for (int32_t i = 0; i < 3; ++i) {
        MEvent* event = vox->getNode()->getEvent(i);
        spans.emplace_back(at.eventStartToGlobal(event), at.eventEndToGlobal(event));
    }
    std::sort(spans.begin(), spans.end());
    EXPECT_NEAR(spans[0].first, 9.0, 1e-9);
    EXPECT_NEAR(spans[0].second, 10.0, 1e-9);
    EXPECT_NEAR(spans[1].first, 10.0, 1e-9);
    EXPECT_NEAR(spans[1].second, 12.0, 1e-9);
    EXPECT_NEAR(spans[2].first, 12.0, 1e-9);
    EXPECT_NEAR(spans[2].second, 15.0, 1e-9);
    EXPECT_EQ(undoCount(), 1);
    root()->getActionProcessor()->undo();
    EXPECT_EQ(vox->getNode()->getEventCount(), 1);
}

// A 48 kHz clip in a 44.1 kHz project: the file is at the project's rate and as
// long as the event, its audio converted (a rate-keeping copy would play too
// slow and run too long).
TEST_F(BounceTest, AClipAtAnotherRateKeepsItsDuration)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    PAudioClip* take = source("Take", 48000.0);
    MAudioTrackEvent* vox = audioTrack("Vox");
    MAudioEvent* event = place(vox, take, 1.0, 3.0, 4.0);
    openWindow();
    select({event});
    alerts.press("No");
    EXPECT_EQ(send(), 1);
    ASSERT_EQ(bounced().size(), 1u);
    const std::string out = audioFolder() + "/" + bounced().front();
    EXPECT_EQ(soxInfo("-r", out), "44100");
    EXPECT_EQ(soxInfo("-s", out), "88200");
    // The converted sine against sox's own conversion of the same piece, away
    // from the ends.
    const std::vector<float> written = sox("'" + out + "'");
    const std::vector<float> expected = sox("\"|sox '" + paths[0] + "' -p trim 192000s 96000s rate -v 44100\"");
    ASSERT_EQ(written.size(), 88200u);
    ASSERT_GE(expected.size(), 88200u);
    double largest = 0.0;
    for (size_t i = 1000; i + 1000 < written.size(); ++i)
        largest = std::max(largest, std::fabs(double(written[i]) - double(expected[i])));
    EXPECT_LT(largest, 2e-3);
}

// Overlapping events: the later one plays over the earlier from its start, and
// the file is exactly the span long, every sample after the overlap at its own
// time.
TEST_F(BounceTest, OverlappingEventsKeepEveryLaterSampleInPlace)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    const double overlaps[] = {0.5, 1.0, 1e-3};
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    openWindow();
    for (double overlap : overlaps) {
        SCOPED_TRACE(overlap);
        MAudioEvent* a = place(vox, take, 0.0, 2.0, 0.0);
        MAudioEvent* b = place(vox, take, 2.0 - overlap, 4.0, 10.0);
        b->setPriority(a->getPriority() + 1);
        select({a, b});
        alerts.press("No");
        const std::vector<std::string> before = bounced();
        EXPECT_EQ(send(), 1);
        const std::string out = newest(before);
        const std::vector<float> written = sox("'" + out + "'");
        ASSERT_EQ(written.size(), size_t(4 * kRate));
        const std::vector<float> tail = sox(trim(paths[0], 10.0 + overlap, 2.0));
        ASSERT_EQ(tail.size(), size_t(2 * kRate));
        const std::vector<float> last(written.begin() + int64_t(2 * kRate), written.end());
        EXPECT_LE(largestDifference(last, tail), 1e-6);
        select({});
        for (MAudioEvent* gone : {a, b}) {
            ASSERT_TRUE(vox->getNode()->removeEvent(gone));
            gone->release();
        }
    }
}

// The progress display "Writing file..." shows only for spans above 5 s;
// aborting it leaves no file and no undo step, and asks nothing.
TEST_F(BounceTest, ProgressAboveFiveSecondsAndAnAbortLeavesNoFile)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    struct Row {
        double length;
        bool shown;
    };
    const Row rows[] = {{4.9, false}, {5.0, false}, {5.1, true}};
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    openWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        progress.clear();
        MAudioEvent* event = place(vox, take, 0.0, row.length);
        select({event});
        alerts.press("No");
        const std::vector<std::string> before = bounced();
        EXPECT_EQ(send(), 1);
        ASSERT_EQ(progress.records().size(), row.shown ? 1u : 0u);
        if (row.shown) {
            EXPECT_EQ(progress.records()[0].request.title, "Writing file...");
            EXPECT_TRUE(progress.records()[0].ended);
            ASSERT_FALSE(progress.records()[0].texts.empty());
            EXPECT_EQ(audioFolder() + "/" + progress.records()[0].texts[0], newest(before));
        }
        select({});
        ASSERT_TRUE(vox->getNode()->removeEvent(event));
        event->release();
    }
    const size_t files = bounced().size();
    MAudioEvent* event = place(vox, take, 0.0, 12.0);
    select({event});
    alerts.clear();
    progress.abortAfter(3);
    EXPECT_EQ(send(), -1);
    EXPECT_EQ(bounced().size(), files) << "the partial file is removed";
    EXPECT_TRUE(alerts.records().empty());
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(onlyEvent(vox), event);
}

// The origin of the new clip is the project's start time plus the bounce start,
// a day taken off past midnight.
TEST_F(BounceTest, TheOriginTimeWrapsAtADay)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    struct Row {
        double startTime, at, origin;
    };
    const Row rows[] = {{86395.0, 10.0, 5.0}, {86395.0, 2.0, 86397.0}, {86395.0, 5.0, 86400.0}, {0.0, 3.0, 3.0}};
    PAudioClip* take = source("Take");
    MAudioTrackEvent* vox = audioTrack("Vox");
    openWindow();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        TGTransport::instance().setStartTime(TTime(gSecondsDomain, row.startTime));
        MAudioEvent* event = place(vox, take, row.at, row.at + 0.5);
        select({event});
        alerts.press("Replace");
        EXPECT_EQ(send(), 1);
        MAudioEvent* made = onlyEvent(vox);
        ASSERT_NE(made, nullptr);
        EXPECT_NEAR(made->getClip()->getOriginTime(), row.origin, 1e-6);
        root()->getActionProcessor()->undo();
        select({});
        ASSERT_TRUE(vox->getNode()->removeEvent(event));
        event->release();
    }
}

// A description names the file as it stands, made safe as one path component.
TEST_F(BounceTest, ADescriptionNamesTheFileSafely)
{
    PAudioClip* take = makeClip("Take", kRate, 1000);
    clips.push_back(take);
    const std::string longName(300, 'a');
    // "é" is two bytes: a cut at 200 bytes would split the one that starts at
    // byte 199.
    const std::string accented = std::string(199, 'b') + "\xC3\xA9" + "cc";
    struct Row {
        const char* what;
        std::string description;
        std::string name;
    };
    const std::vector<Row> rows = {
        {"none", "", "Bounce_Take"},
        {"plain", "Lead Vocal", "Lead Vocal"},
        {"a separator", "Vox/Take 2", "Vox_Take 2"},
        {"leading dots", "..hidden", "hidden"},
        {"a dot", ".", "Bounce_Take"},
        {"two dots", "..", "Bounce_Take"},
        {"climbing out", "../../etc", "_.._etc"},
        {"at the limit", std::string(200, 'a'), std::string(200, 'a')},
        {"over the limit", longName, std::string(200, 'a')},
        {"one under the limit", std::string(199, 'a'), std::string(199, 'a')},
        {"a character across the limit", accented, std::string(199, 'b')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FReleasedPtr<MAudioEvent> event(new MAudioEvent(take));
        event->setDescription(row.description.empty() ? nullptr : row.description.c_str());
        EXPECT_EQ(bounceFileName(event.get()), row.name);
    }
}

}} // namespace
} // namespace lumetra::test
