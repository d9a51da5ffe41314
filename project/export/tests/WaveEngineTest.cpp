// The Wave encoder: outputs under hidden temporary names until a committed close, what it
// refuses to open or write, the names of split files, and its settings.

#include "ExportTestSupport.h"

#include "foundation/settings/FDefaultPool.h"

namespace lumetra::test {
namespace {

// Drives a WaveEngine against a real folder and judges it by what the folder holds afterwards as
// well as by its answers. The tests that write follow the engine's order of use: format and split
// mode first, then open, write by channel, and close with the flag that commits or discards. The
// fixture adds two helpers over its folder, one returning the raw bytes of a file and one wrapping
// a name as a path for open. Two tests also touch state shared beyond the engine: the transport's
// sample rate and the stored settings.
class WaveEngineTest : public ExportFixture {
protected:
    std::string read(const std::string& name)
    {
        std::ifstream in(file(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    FNPath target(const std::string& name) const { return FNPath(file(name).c_str(), kPathFile); }
};

TEST_F(WaveEngineTest, OutputsTakeTheirTargetsPlaceOnlyOnACommittedClose)
{
    // The commit pass leaves a new take.wav behind, so the folder is emptied and rebuilt before
    // the next pass.
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "discard");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // A target that already exists shows whether its old bytes are replaced or kept.
        std::ofstream(file("take.wav")) << "old";
        WaveEngine engine;
        engine.setFormat(2, 2, 44100);
        ASSERT_TRUE(engine.open(target("take.wav")));
        std::vector<std::string> entries = folderEntries();
        // The two entries are the old take.wav and the open output. Reading the hidden one at
        // index 0 relies on folderEntries listing it first.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0][0], '.') << "the output is a hidden sibling";
        EXPECT_TRUE(isSafeSaveTemporaryName(entries[0].c_str()));
        EXPECT_EQ(read("take.wav"), "old");
        // Eight samples of 2 bytes make the 16 bytes written, which is 4 stereo frames. Channel 1
        // of frame 3 is at index 3 * 2 + 1 = 7, the value 8.
        const int16_t frames[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(engine.write(0, 16, frames), 16);
        EXPECT_TRUE(engine.close(commit));
        // Either way the temporary name must be gone: a commit turns it into the target, a discard
        // removes it.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"take.wav"});
        if (commit) {
            const WaveContents wave = readWave(file("take.wav"));
            EXPECT_EQ(wave.frames, 4);
            EXPECT_EQ(wave.sample16(1, 3), 8);
        } else {
            EXPECT_EQ(read("take.wav"), "old");
        }
        // The reported path is the target's, not the temporary one's, and stays available after a
        // discard. Without splitting there is one output, so index 1 has none.
        ASSERT_NE(engine.getOutputPath(0), nullptr);
        EXPECT_EQ(engine.getOutputPath(0)->nativePath(), file("take.wav"));
        EXPECT_EQ(engine.getOutputPath(1), nullptr);
    }
}

TEST_F(WaveEngineTest, AnEngineDestroyedWhileOpenLeavesNothing)
{
    {
        // The inner scope ends the engine with no close, so its destructor has to remove the
        // temporary file counted here.
        WaveEngine engine;
        ASSERT_TRUE(engine.open(target("gone.wav")));
        EXPECT_EQ(folderEntries().size(), 1u);
    }
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(WaveEngineTest, RefusesWhatItCannotOpenAndLeavesNothing)
{
    struct Case {
        const char* what;
        int32_t channels;
        int32_t bytes;
        std::string path;
    } cases[] = {
        {"no channels", 0, 2, file("a.wav")},
        {"nine channels", 9, 2, file("a.wav")},
        {"five-byte samples", 2, 5, file("a.wav")},
        {"a folder path", 2, 2, folder.string() + "/"},
        {"a missing folder", 2, 2, file("missing/a.wav")},
    };
    // A new engine for each case keeps one refusal from influencing the next, and the folder is
    // checked each time because a refused open must not leave a temporary file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaveEngine engine;
        engine.setFormat(c.channels, c.bytes, 44100);
        EXPECT_FALSE(engine.open(FNPath(c.path.c_str(), kPathFile)));
        EXPECT_TRUE(folderEntries().empty());
    }
    // Eight channels is the accepted side of the limit that the nine-channel case tests.
    WaveEngine eight;
    eight.setFormat(8, 2, 44100);
    EXPECT_TRUE(eight.open(target("eight.wav")));
    EXPECT_TRUE(eight.close(false));
}

TEST_F(WaveEngineTest, WritesOnlyWholeFramesOfItsOwnChannels)
{
    WaveEngine engine;
    engine.setFormat(2, 2, 44100);
    engine.setSplit(true);
    ASSERT_TRUE(engine.open(target("split.wav")));
    // When split, a write carries samples of one channel: 8 bytes of 2-byte samples are 4 frames.
    // An empty write answers 0, while a refused one answers -1.
    const int16_t samples[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        int32_t channel;
        int32_t bytes;
        const void* data;
        int32_t answer;
    } cases[] = {
        {"channel 0", 0, 8, samples, 8},
        {"channel 1", 1, 8, samples, 8},
        {"no bytes", 0, 0, samples, 0},
        {"channel 2", 2, 8, samples, -1},
        {"negative channel", -1, 8, samples, -1},
        {"half a sample", 0, 3, samples, -1},
        {"negative count", 0, -2, samples, -1},
        {"no data", 1, 2, nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.write(c.channel, c.bytes, c.data), c.answer) << c.what;
    ASSERT_TRUE(engine.close(true));
    // Exactly 4 frames in each file also shows that the refused writes added nothing.
    EXPECT_EQ(readWave(file("split L.wav")).frames, 4);
    EXPECT_EQ(readWave(file("split R.wav")).frames, 4);
    EXPECT_EQ(readWave(file("split L.wav")).channels, 1);
}

TEST_F(WaveEngineTest, SplitFilesAreNamedAfterTheirChannels)
{
    // Channels count from 0. A pair gets L and R, other counts get the channel number from 1, so
    // channel 5 of 6 becomes 6.
    EXPECT_EQ(WaveEngine::splitTarget("/a/mix.wav", 0, 2), "/a/mix L.wav");
    EXPECT_EQ(WaveEngine::splitTarget("/a/mix.wav", 1, 2), "/a/mix R.wav");
    EXPECT_EQ(WaveEngine::splitTarget("/a/mix.wav", 5, 6), "/a/mix 6.wav");
    // A dot in a folder name, or one that begins the file name, does not start an extension, so
    // the suffix goes at the end.
    EXPECT_EQ(WaveEngine::splitTarget("/a.b/mix", 0, 2), "/a.b/mix L");
    EXPECT_EQ(WaveEngine::splitTarget("/a/.mix", 1, 2), "/a/.mix R");
}

TEST_F(WaveEngineTest, PreparingTakesTheSpeakerCountForMoreThanTwoChannels)
{
    struct Case {
        int32_t channels;
        int32_t speakers;
        // One and two channels stay as set; above that the speaker count replaces the number,
        // upwards (3 to 6) or downwards (6 to 2).
        int32_t result;
    } cases[] = {{1, 6, 1}, {2, 6, 2}, {3, 6, 6}, {6, 2, 2}};
    for (const Case& c : cases) {
        WaveEngine engine;
        engine.setFormat(c.channels, 2, 0);
        engine.setSpeakerChannelCount(c.speakers);
        EXPECT_TRUE(engine.prepare());
        EXPECT_EQ(engine.getNbChannels(), c.result);
    }
    EXPECT_STREQ(WaveEngine().getFileType()->getDescription(), "Wave File");
    EXPECT_EQ(WaveEngine().getSampleRate(), 44100u) << "the project's rate by default";
    TGTransport::instance().setSampleRate(48000.0f);
    EXPECT_EQ(WaveEngine().getSampleRate(), 48000u);
}

TEST_F(WaveEngineTest, SettingsRoundTripThroughItsOwnSection)
{
    WaveEngine engine;
    engine.setFormat(1, 3, 96000);
    engine.setSplit(true);
    engine.saveSettings();
    // The second engine is never given a format, so what it reports comes from its defaults or the
    // saved section.
    WaveEngine back;
    back.loadSettings();
    EXPECT_EQ(back.getNbChannels(), 1);
    EXPECT_EQ(back.getSampleSize(), 3);
    EXPECT_EQ(back.getSampleRate(), 96000u);
    EXPECT_TRUE(back.isSplit());
    // The pool is reached through static calls and outlives the engines, so the section is removed
    // to keep these settings from later tests.
    FDefaultPool::removeSection("WaveEngine", 0);
}

} // namespace
} // namespace lumetra::test
