/*
 * Checks the clip against real and invented paths: rate and info text, conversion from paths,
 * change reports, cloning, path changes, attributes and sound export. Tests that need picture data
 * use the generated H.264 movie and stop at once if its path is empty; the others use paths under
 * /nowhere, since a clip can be made without its file existing. Change reports are deferred, so
 * those tests send messages to the file, flush the dependency table and then look at what a
 * ClipWatcher recorded.
 */
#include "audio/clips/video/PVideoClip.h"
#include "audio/files/video/tests/VideoTestSupport.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmStr.h"
#include "framework/GAction.h"
#include "persistence/attributes/FAttributes.h"
#include "model/PPool.h"
#include "ui/draw/UGeometry.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using namespace video_testing;

// A view of the clip's events: what range and flags the clip announced, with which hint.
class ClipWatcher : public CmObject {
public:
    // Range and flags are copied during the notification, as a real view would read them, and the
    // counter shows whether several reports arrived as one. The cast is unchecked, so a watcher
    // may only be attached to clips.
    void update(CmObject* sender, int32_t hint) override
    {
        auto* clip = static_cast<PVideoClip*>(sender);
        ++notes;
        this->hint = hint;
        hasRange = clip->getChangedRange(start, end);
        flags = clip->getChangeFlags();
    }
    int notes = 0;
    int32_t hint = 0;
    bool hasRange = false;
    double start = 0.0;
    double end = 0.0;
    uint32_t flags = 0;
};

class VideoClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startVideo();
        QuickTimeFileHandler::setPresentForTesting(true);
    }
    // The caller gets the clip's one reference and has to release it. The path can be released
    // here because the clip and its file still use it through their own hold.
    static PVideoClip* clipOf(const std::string& native)
    {
        FNPath* path = pathOf(native);
        auto* clip = new PVideoClip(path);
        path->release();
        return clip;
    }
};

TEST_F(VideoClipTest, RatesAreShownWithoutTrailingZeros)
{
    // 30 and 100 check that zeros before the point survive, 0 that the text does not become empty,
    // and 23.976 that three real decimals are all kept.
    const struct {
        double rate;
        const char* text;
    } cases[] = {{25.0, "25"}, {29.97, "29.97"}, {30.0, "30"}, {0.0, "0"}, {12.5, "12.5"}, {23.976, "23.976"},
                 {100.0, "100"}};
    for (const auto& c : cases) {
        CmStr text;
        PVideoClip::formatRate(c.rate, text);
        EXPECT_STREQ(text.text(), c.text) << c.rate;
    }
}

TEST_F(VideoClipTest, InfoTextShowsRateFramesLengthAndSize)
{
    ASSERT_FALSE(h264Movie().empty());
    PVideoClip* clip = clipOf(h264Movie());
    CmStr info;
    ASSERT_TRUE(clip->getInfoText(info));
    // The length comes from the other two numbers: 50 frames at 25 fps are 2 s.
    EXPECT_STREQ(info.text(), "25 fps   50 Frames   2.000 s   160 x 120");
    EXPECT_EQ(clip->getLength(), 50);
    EXPECT_DOUBLE_EQ(clip->getSampleRate(), 25.0);
    EXPECT_DOUBLE_EQ(clip->getLengthInSeconds(), 2.0);
    EXPECT_TRUE(clip->isFileAvailable(0));
    clip->release();

    // A type the handler does not play: nothing known, the file is not available.
    PVideoClip* sgi = clipOf("/nowhere/clip.movie");
    EXPECT_EQ(sgi->getFrameCount(), 0);
    EXPECT_EQ(sgi->getFrameRate(), 0.0);
    // The rectangle is 5 - 1 = 4 wide. A width of 4 afterwards shows that getFrameSize did not
    // write to it.
    VideoRect size{1, 1, 5, 5};
    sgi->getFrameSize(size);
    EXPECT_EQ(size.getWidth(), 4) << "left unchanged";
    EXPECT_FALSE(sgi->isFileAvailable(0));
    sgi->release();
}

TEST_F(VideoClipTest, TheFilterMakesClipsOfTheFourVideoTypesOnly)
{
    PPathToVideoFileFilter filter;
    EXPECT_STREQ(filter.getSourceClass(), "FNPath");
    EXPECT_STREQ(filter.getTargetClass(), "PVideoClip");
    // ".movie" and ".qt" look like movie types but are not among the accepted four, so they guard
    // against a looser match.
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"a.mov", true},    {"a.dv", true},  {"a.avi", true},  {"a.mpg", true},
                 {"a.movie", false}, {"a.qt", false}, {"a.wav", false}, {"a.txt", false}};
    for (const auto& c : cases) {
        FNPath* path = pathOf(std::string("/nowhere/") + c.name);
        EXPECT_EQ(filter.canConvert(path), c.accepted) << c.name;
        if (c.accepted) {
            CmObject* made = filter.convert(path);
            ASSERT_NE(made, nullptr);
            EXPECT_TRUE(made->isA("PVideoClip"));
            EXPECT_NE(static_cast<PVideoClip*>(made)->getVideoFile(), nullptr);
            made->release();
        }
        path->release();
    }
    // A message is an object but not a path: both accepts and convert have to check the class
    // before they cast.
    FMessage notAPath("x");
    EXPECT_FALSE(filter.canConvert(&notAPath));
    EXPECT_EQ(filter.convert(&notAPath), nullptr);
    EXPECT_FALSE(filter.canConvert(nullptr));
}

TEST_F(VideoClipTest, DecodedFramesBecomeAChangedTimeRange)
{
    ASSERT_FALSE(h264Movie().empty());
    PVideoClip* clip = clipOf(h264Movie());
    VideoFile* file = clip->getVideoFile();
    ASSERT_FLOAT_EQ(file->getRate(), 25.0f);
    // Starts from an empty range, so that what is measured below comes from the three messages
    // alone.
    clip->resetChangedRange();
    // Out of order and with a repeat: the range has to span the lowest to the highest frame,
    // whatever the order of arrival.
    for (int32_t frame : {7, 3, 7}) {
        FMessage message("ImageChanged");
        message.setInt("Frame", frame);
        file->handleMessage(&message);
    }
    // Attaching the view after the messages is early enough, since nothing is delivered before the
    // flush. The three messages then arrive as a single note.
    ClipWatcher view;
    clip->addDependent(&view);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(view.notes, 1);
    EXPECT_EQ(view.hint, 1);
    ASSERT_TRUE(view.hasRange);
    // First frame 3 starts at 3/25 s; last frame 7 ends where frame 8 starts, at 8/25 s.
    EXPECT_DOUBLE_EQ(view.start, 3.0 / 25.0);
    EXPECT_DOUBLE_EQ(view.end, 8.0 / 25.0);
    EXPECT_NE(view.flags & 0x20, 0u);
    clip->removeDependent(&view);
    clip->release();
}

TEST_F(VideoClipTest, ACloneHasItsOwnFileOnTheSamePath)
{
    ASSERT_FALSE(h264Movie().empty());
    PVideoClip* clip = clipOf(h264Movie());
    auto* copy = static_cast<PVideoClip*>(clip->clone());
    ASSERT_NE(copy->getVideoFile(), nullptr);
    EXPECT_NE(copy->getVideoFile(), clip->getVideoFile());
    // The path object itself is shared, so this compares pointers and not path texts.
    EXPECT_EQ(copy->getVideoFile()->getPath(), clip->getVideoFile()->getPath());

    // Frames decoded through the copy's file are reported to the copy only.
    ClipWatcher originalView;
    ClipWatcher copyView;
    clip->addDependent(&originalView);
    copy->addDependent(&copyView);
    // Only the copy's file gets the message. If the clone shared the original's file, or were not
    // a dependent of its own, the counts below would differ.
    FMessage message("ImageChanged");
    message.setInt("Frame", 4);
    copy->getVideoFile()->handleMessage(&message);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(copyView.notes, 1);
    EXPECT_TRUE(copyView.hasRange);
    EXPECT_EQ(originalView.notes, 0);
    clip->removeDependent(&originalView);
    copy->removeDependent(&copyView);
    copy->release();
    clip->release();
}

TEST_F(VideoClipTest, OpenIsHandledAndSetPathIsRefusedWhileTheFileIsOpen)
{
    ASSERT_FALSE(h264Movie().empty());
    PVideoClip* clip = clipOf(h264Movie());
    // The message carries the action as an object under "Action", and the clip compares only its
    // name, so no window or target is needed.
    GAction open(nullptr, "Open");
    FMessage execute{uint32_t(kActionExecute)};
    execute.setObject("Action", &open, 0);
    EXPECT_TRUE(clip->handleMessage(&execute));
    GAction other(nullptr, "Close");
    FMessage notOpen{uint32_t(kActionExecute)};
    notOpen.setObject("Action", &other, 0);
    EXPECT_FALSE(clip->handleMessage(&notOpen));

    FNPath* moved = pathOf("/nowhere/moved.mov");
    // While the file is open it refuses the new path, and the clip passes that refusal on. After
    // close the same call succeeds.
    ASSERT_TRUE(clip->getVideoFile()->open());
    EXPECT_FALSE(clip->setPath(moved, 0));
    clip->getVideoFile()->close();
    // An FPath is not an FNPath, so the clip turns it down before the file is asked.
    auto* plain = new FPath("moved.mov", "/nowhere");
    EXPECT_FALSE(clip->setPath(plain, 0)) << "not a native path";
    plain->release();
    EXPECT_TRUE(clip->setPath(moved, 0));
    EXPECT_EQ(clip->getVideoFile()->getPath(), moved);
    EXPECT_FALSE(clip->setPath(moved, 1)) << "one file only";
    moved->release();
    clip->release();
}

TEST_F(VideoClipTest, AttributesKeepTheFileUnderFile)
{
    auto* bare = new PVideoClip();
    auto* attributes = new FAttributes;
    ASSERT_TRUE(bare->saveAttributes(*attributes));
    EXPECT_EQ(attributes->getObject("File"), nullptr) << "nothing stored without a file";
    // Loading from attributes without a "File" entry must succeed and leave the clip without a
    // file.
    auto* loaded = new PVideoClip();
    EXPECT_TRUE(loaded->loadAttributes(*attributes));
    EXPECT_EQ(loaded->getVideoFile(), nullptr);
    loaded->release();
    attributes->release();
    bare->release();

    PVideoClip* clip = clipOf("/nowhere/a.mov");
    auto* stored = new FAttributes;
    ASSERT_TRUE(clip->saveAttributes(*stored));
    // The attributes hand back the very same VideoFile object, not a copy of it.
    EXPECT_EQ(stored->getObject("File", "VideoFile"), clip->getVideoFile());
    stored->release();
    clip->release();
}

TEST_F(VideoClipTest, ThePoolExtractsAMoviesSoundThroughTheVideoLayer)
{
    // The pool calls the exporter through a function pointer, which the initializer from the class
    // registration has set by the time the test runs.
    EXPECT_EQ(PPool::getVideoSoundExporter(), &exportVideoSound) << "installed at start-up";
    const auto folder = movie::testing::movieFolder("video-clips-sound");
    // One second of picture with a stereo AAC track at 48000 Hz; the format check below expects
    // this rate and channel count in the result.
    const std::string movie = movie::testing::makeMovie(
        folder, "sound.mov",
        "-f lavfi -i testsrc2=size=64x48:rate=25:duration=1 -f lavfi -i 'sine=frequency=440:sample_rate=48000:duration=1' "
        "-ac 2 -c:v mjpeg -c:a aac");
    ASSERT_FALSE(movie.empty());
    FNPath* source = pathOf(movie);
    FNPath* target = pathOf((folder / "sound.aif").string());
    ASSERT_TRUE(exportVideoSound(source, target));
    const std::string made = (folder / "sound.aif").string();
    const std::string format = movie::testing::capture(
        "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " +
        movie::testing::quoted(made));
    EXPECT_EQ(format, "pcm_s16be,48000,2\n") << "the track's rate and channels, 16 bits";
    // Both files are decoded to raw 16-bit big-endian samples, so the comparison covers the sound
    // alone and not the containers.
    const std::string expected = movie::testing::capture("ffmpeg -v error -nostdin -i " + movie::testing::quoted(movie) +
                                                         " -map 0:a -f s16be -");
    const std::string got =
        movie::testing::capture("ffmpeg -v error -nostdin -i " + movie::testing::quoted(made) + " -f s16be -");
    // Two failed decodes would both give empty text and compare equal, so the reference must have
    // content first.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(got == expected) << "sample-equal";

    // A movie without sound gives no file.
    ASSERT_FALSE(h264Movie().empty());
    FNPath* silent = pathOf(h264Movie());
    FNPath* none = pathOf((folder / "none.aif").string());
    EXPECT_FALSE(exportVideoSound(silent, none));
    // With no sound track the export returns before it creates an AudioFile, so nothing may appear
    // on disk.
    EXPECT_FALSE(std::filesystem::exists(folder / "none.aif"));
    none->release();
    silent->release();
    target->release();
    source->release();
}

} // namespace
} // namespace lumetra
