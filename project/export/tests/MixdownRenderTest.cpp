// The export's run over a deck that renders a known signal: what reaches the file in each
// format, the range cut, latency compensation, the progress display, aborts and write
// errors, the disk-space check, the order in which the audio side is switched and put back,
// and the tap's own pieces.

#include "ExportTestSupport.h"

#include "audio/files/streams/AudioStream.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

int16_t to16(float v) { return int16_t(integerOf(v, 16)); }
// A master channel's expected value at a project position, taken from the same formula FakeDeck
// renders from, so a comparison with a file needs no stored reference data.
float source(int32_t c, int64_t f) { return sourceValue(c, f); }

// Fails its k-th write (from 1).
class FailingWaveEngine : public WaveEngine {
public:
    int32_t encode(int16_t channel, int32_t byteCount, void* data) override
    {
        // The count goes up before the comparison, so the first write is number 1 and the default
        // failAt of 0 fails nothing. Only the one matching call answers -1, and it returns before
        // WaveEngine sees the data. A write after it would go through again, so it is up to the
        // export to stop.
        if (++calls == failAt)
            return -1;
        return WaveEngine::encode(channel, byteCount, data);
    }
    // Counts failed calls too. LateTapDeck reads it to tell whether a tapped block led to a write.
    int32_t calls = 0;
    int32_t failAt = 0;
};

class MixdownRenderTest : public ExportFixture {
protected:
    // Exports [start, end) with the engine, over the locators or (for ranges shorter than
    // the transport's shortest cycle) explicitly; the job is released afterwards.
    MixdownExportResult exportRange(WaveEngine* engine, const std::string& name, int64_t start, int64_t end,
                                    bool* answer = nullptr, bool overLocators = false)
    {
        // The engine is handed to the job, so a test passes a new one for each export and does not
        // touch its pointer afterwards. What a test needs to know about the engine after the run
        // has to be recorded elsewhere during it, as LateTapDeck does.
        auto* job = new PAudioExport();
        job->setPath(FNPath(file(name).c_str(), kPathFile));
        job->setSelectedEngine(job->addEngine(engine));
        bool ok = false;
        if (overLocators) {
            setLocators(start, end);
            ok = job->run();
        } else {
            ok = job->renderRange(samples(start), samples(end));
        }
        if (answer)
            *answer = ok;
        // The result is copied out before the job is released, since it is the job that keeps it.
        MixdownExportResult result = job->getLastResult();
        job->release();
        return result;
    }
    // Holds after an export whatever its outcome, so tests call it after refused, failed and
    // aborted runs as well as after good ones. It looks at the fixture's own deck; a test that
    // installs another deck has to check that one's tap itself. Temporary outputs are recognised
    // by a leading dot in their name, so a test's own file names must not begin with one.
    void expectCleanState()
    {
        EXPECT_EQ(currentExportState(), nullptr);
        EXPECT_FALSE(isExportRenderRunning());
        EXPECT_EQ(deck.tap, nullptr) << "the master tap is removed";
        EXPECT_EQ(TGTransport::instance().getState(), 0);
        for (const std::string& name : folderEntries())
            EXPECT_NE(name[0], '.') << "a temporary output was left: " << name;
    }
};

TEST_F(MixdownRenderTest, StereoSixteenBitIsTheSourceSampleForSampleAndExactlyTheRange)
{
    TGTransport& transport = TGTransport::instance();
    // locate only queues the move; processCommands carries it out. Without the second call the
    // transport would not yet stand at 777 when the export starts.
    transport.locate(samples(777));
    transport.processCommands();
    // The range is 10340 frames, but the deck renders whole blocks of 512: 21 of them, or 10752
    // frames. The last 412 frames must be left out of the file.
    const int64_t start = 1000, end = 1000 + 20 * 512 + 100; // the last block is cut
    auto* engine = newStereoEngine();
    formatEngine(*engine, 2, 2, 0);
    bool ok = false;
    // The one export here that sets the locators and goes through run(); the other calls of
    // exportRange hand their range to renderRange.
    const MixdownExportResult result = exportRange(engine, "mix.wav", start, end, &ok, true);
    ASSERT_TRUE(ok) << result.message;
    EXPECT_TRUE(result.ok());
    ASSERT_EQ(result.files, std::vector<std::string>{file("mix.wav")});
    const WaveContents wave = readWave(file("mix.wav"));
    ASSERT_TRUE(wave.opened);
    EXPECT_EQ(wave.channels, 2);
    EXPECT_EQ(wave.bits, 16);
    EXPECT_EQ(wave.rate, 44100.0);
    ASSERT_EQ(wave.frames, end - start);
    EXPECT_EQ(result.frames, end - start);
    int32_t differences = 0;
    // Mismatches are counted and checked once, so a shifted or damaged file gives one failure with
    // its count instead of one for each sample.
    for (int64_t f = 0; f < wave.frames; ++f)
        for (int32_t c = 0; c < 2; ++c)
            differences += wave.sample16(c, f) != sourceSample(c, start + f);
    EXPECT_EQ(differences, 0);
    // The render ran in the externally driven state from the range's start.
    EXPECT_EQ(deck.stateDuringRender, 1);
    EXPECT_DOUBLE_EQ(deck.positionAtRender, 1000.0 / 44100.0);
    // Carries out whatever could still be queued before the position is read. That nothing is in
    // fact queued is checked by the next test.
    transport.processCommands();
    EXPECT_DOUBLE_EQ(transport.getPositionSeconds(), 777.0 / 44100.0) << "back where it stood";
    expectCleanState();
}

// Nothing is left for the timer: the transport stands at rest where it stood (or where a
// locate still queued at the start was taking it) the moment the export returns.
TEST_F(MixdownRenderTest, TheTransportRestsWhereItStoodOnceTheExportReturns)
{
    TGTransport& transport = TGTransport::instance();
    transport.locate(samples(777));
    transport.processCommands();
    // The first pass starts from a transport at rest at 777. The second queues a move to 555 and
    // leaves it unprocessed, so the place to return to is the queued target, not the position the
    // transport still has when the export begins.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a locate queued before" : "located before");
        if (queued)
            transport.locate(samples(555));
        const double stood = (queued ? 555.0 : 777.0) / 44100.0;
        auto* engine = newStereoEngine();
        formatEngine(*engine, 2, 2, 0);
        bool ok = false;
        const MixdownExportResult result = exportRange(engine, queued ? "b.wav" : "a.wav", 1000, 3000, &ok);
        ASSERT_TRUE(ok) << result.message;
        EXPECT_FALSE(transport.isBusy()) << "no stop or locate left queued";
        EXPECT_EQ(transport.getPlayState(), TGTransport::kLocated);
        EXPECT_DOUBLE_EQ(transport.getPositionSeconds(), stood);
        // Position and target must agree; a target left elsewhere would mean that the transport is
        // still due to move.
        EXPECT_DOUBLE_EQ(transport.getTargetSeconds(), stood);
        expectCleanState();
    }
}

struct FormatCase {
    const char* what;
    int32_t channels;
    int32_t bytes;
    // The file's rate; 0 takes the project's 44100.
    uint32_t rate;
    bool split;
    bool floatSamples;
    int32_t speakers;       // the stored arrangement (0: none)
    // How many channels FakeDeck renders and taps, set apart from the arrangement so that a master
    // can be wider than the speakers stored for it.
    int32_t masterChannels;
};

TEST_F(MixdownRenderTest, EveryFormatGetsTheMastersChannelsInItsOwnLayout)
{
    const FormatCase cases[] = {
        {"mono folds the first two channels", 1, 2, 0, false, false, 0, 2},
        {"stereo split writes a file per channel", 2, 2, 0, true, false, 0, 2},
        {"24-bit interleaved", 2, 3, 0, false, false, 0, 2},
        {"32-bit float", 2, 4, 0, false, true, 0, 2},
        {"six channels from a six-speaker arrangement", 6, 2, 0, false, false, 6, 6},
        {"six channels without an arrangement: the rest is silent", 6, 2, 0, false, false, 0, 6},
        {"six channels split", 6, 2, 0, true, false, 6, 6},
        {"44.1 to 48 kHz", 2, 2, 48000, false, false, 0, 2},
    };
    const int64_t start = 300, end = 300 + 4000;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        deck.speakers = c.speakers;
        deck.masterChannels = c.masterChannels;
        // Emptied for each case, so that files of the case before cannot be taken for this one's
        // output.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto* engine = newStereoEngine();
        formatEngine(*engine, c.channels, c.bytes, int32_t(c.rate));
        engine->setSplit(c.split);
        const MixdownExportResult result = exportRange(engine, "out.wav", start, end);
        ASSERT_TRUE(result.ok()) << result.message;
        const int32_t fileCount = c.split ? c.channels : 1;
        ASSERT_EQ(int32_t(result.files.size()), fileCount);
        // The number of file channels that carry signal. Above stereo it is the speaker count, or
        // 2 when no arrangement is stored, held to the file's channels: six channels with six
        // speakers give 6, six without an arrangement give 2, which leaves channels 2 to 5 silent.
        const int32_t fed = c.channels <= 2 ? c.channels : std::min(c.speakers > 0 ? c.speakers : 2, c.channels);
        for (int32_t i = 0; i < fileCount; ++i) {
            const WaveContents wave = readWave(result.files[size_t(i)]);
            ASSERT_TRUE(wave.opened);
            const int32_t channels = c.split ? 1 : c.channels;
            EXPECT_EQ(wave.channels, channels);
            EXPECT_EQ(wave.bits, 8 * c.bytes);
            if (c.rate != 0) {
                EXPECT_EQ(wave.rate, 48000.0);
                // 4000 frames at 44.1 kHz come to about 4354 at 48 kHz. The converter's filter
                // changes the sample values, so only the length is compared, with some frames of
                // tolerance, and the exact comparison below is skipped.
                const double expected = double(end - start) * 48000.0 / 44100.0;
                EXPECT_NEAR(double(wave.frames), expected, 30.0);
                continue;
            }
            ASSERT_EQ(wave.frames, end - start);
            int32_t differences = 0;
            for (int64_t f = 0; f < wave.frames; ++f) {
                for (int32_t ch = 0; ch < channels; ++ch) {
                    // In a split export file i holds master channel i as its only channel, so the
                    // file's index picks the source and ch stays 0.
                    const int32_t masterChannel = c.split ? i : ch;
                    const float v = masterChannel < fed ? source(masterChannel, start + f) : 0.0f;
                    // The byte offset of a sample in the interleaved data. In a 24-bit stereo
                    // file, frame 10 of channel 1 starts at (10 * 2 + 1) * 3 = 63.
                    const size_t at = (size_t(f) * size_t(channels) + size_t(ch)) * size_t(c.bytes);
                    if (c.channels == 1) {
                        // The two channels are averaged as floats and rounded once, at the end.
                        // Samples of 3 and 4 give 3.5, which becomes 4; -3 and -4 become -4. This
                        // branch reads 16-bit data, so a mono case of another width would need its
                        // own reading.
                        const float mixed = (source(0, start + f) + source(1, start + f)) * 0.5f;
                        differences += wave.sample16(0, f) != to16(mixed);
                    } else if (c.bytes == 2) {
                        differences += wave.sample16(ch, f) != to16(v);
                    } else if (c.bytes == 3) {
                        // The three little-endian bytes are put in the upper part of a 32-bit word
                        // so that the sample's sign bit becomes the word's. The shift by 8 below
                        // then extends the sign: the bytes 00 00 80 give -8388608, not 8388608.
                        const int32_t top = int32_t(uint32_t(wave.data[at]) << 8 | uint32_t(wave.data[at + 1]) << 16 |
                                                    uint32_t(wave.data[at + 2]) << 24);
                        differences += (top >> 8) != integerOf(v, 24);
                    } else {
                        uint32_t bits = 0;
                        // Copied instead of read through a cast pointer, as the bytes have no
                        // float type or promised alignment. The values are compared exactly,
                        // because a float file should hold the master's values unrounded.
                        std::memcpy(&bits, &wave.data[at], 4);
                        differences += std::bit_cast<float>(bits) != v;
                    }
                }
            }
            EXPECT_EQ(differences, 0) << "file " << i;
        }
        expectCleanState();
    }
}

TEST_F(MixdownRenderTest, ChannelLimitsAreCheckedBeforeAnythingIsOpened)
{
    struct Case {
        int32_t channels;
        int32_t speakers;
        // The two limits are independent: at most 8 channels in the file and at most 16 speakers
        // in the arrangement. Each is tried at its last accepted value and one above it, while the
        // other stays within bounds.
        bool accepted;
    } cases[] = {{8, 0, true}, {9, 0, false}, {2, 16, true}, {2, 17, false}, {7, 15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.speakers) + " speakers");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        deck.speakers = c.speakers;
        deck.masterChannels = std::max(2, c.speakers);
        // Cleared for each case, so an empty log after a refusal shows that recording was not even
        // disarmed.
        deck.log.clear();
        auto* engine = newStereoEngine();
        formatEngine(*engine, c.channels, 2, 0);
        bool ok = false;
        const MixdownExportResult result = exportRange(engine, "wide.wav", 0, 1000, &ok);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(result.ok(), c.accepted) << result.message;
        if (!c.accepted) {
            EXPECT_EQ(result.status, MixdownExportStatus::kTooManyChannels);
            EXPECT_TRUE(folderEntries().empty());
            EXPECT_TRUE(deck.log.empty()) << "nothing was switched";
        }
        expectCleanState();
    }
}

// FakeDeck delays its signal by the latency, so what it renders at position p is the source at p
// minus the latency. With 64 frames of latency, the sample rendered at 2112 is the source's 2048,
// the range's first. The export therefore renders 64 frames past the end and drops the first 64.
// With 700 frames and blocks of 512, the whole first block goes and 188 frames of the second, so
// the count of frames to drop has to carry over from block to block.
TEST_F(MixdownRenderTest, MasterInsertLatencyIsRenderedOnAndDroppedAtTheStart)
{
    struct Case {
        const char* what;
        uint32_t rate;
        bool split;
        int32_t latency;
    } cases[] = {
        {"interleaved at the project rate", 0, false, 64},
        {"split at the project rate", 0, true, 64},
        {"longer than a block", 0, false, 700},
        {"split, longer than a block", 0, true, 700},
        {"at 48 kHz", 48000, false, 64},
    };
    const int64_t start = 2048, end = start + 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        deck.latency = c.latency;
        auto* engine = newStereoEngine();
        formatEngine(*engine, 2, 2, c.rate);
        engine->setSplit(c.split);
        const MixdownExportResult result = exportRange(engine, "late.wav", start, end);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(deck.requestSeen.endSample, end + c.latency) << "the render runs the latency longer";
        EXPECT_EQ(deck.requestSeen.startSample, start);
        for (size_t i = 0; i < result.files.size(); ++i) {
            const WaveContents wave = readWave(result.files[i]);
            if (c.rate != 0) {
                // The dropped start is the latency in the engine's frames, not the project's.
                const int64_t rendered = int64_t(std::llround(double(end - start + c.latency) * 48000.0 / 44100.0));
                // 64 project frames are about 70 at 48 kHz. The 3064 rendered frames become 3335,
                // which leaves 3265 for the file.
                const int64_t dropped = std::llround(double(c.latency) * 48000.0 / 44100.0);
                EXPECT_NEAR(double(wave.frames), double(rendered - dropped), 30.0);
                continue;
            }
            ASSERT_EQ(wave.frames, end - start);
            int32_t differences = 0;
            for (int64_t f = 0; f < wave.frames; ++f)
                for (int32_t ch = 0; ch < wave.channels; ++ch)
                    differences += wave.sample16(ch, f) != sourceSample(c.split ? int32_t(i) : ch, start + f);
            EXPECT_EQ(differences, 0) << "the file lines up with the range";
        }
    }
}

TEST_F(MixdownRenderTest, ProgressIsShownAboveOneHundredThousandFrames)
{
    // The lengths lie on both sides of the limit: 100000 frames still export without a display,
    // and one more brings it up. The folder is not emptied between the passes, so the later ones
    // also replace an existing long.wav.
    for (const int64_t length : {99999, 100000, 100001}) {
        SCOPED_TRACE(length);
        progress.clear();
        auto* engine = newStereoEngine();
        const MixdownExportResult result = exportRange(engine, "long.wav", 0, length);
        ASSERT_TRUE(result.ok());
        if (length <= 100000) {
            EXPECT_TRUE(progress.records().empty());
            continue;
        }
        ASSERT_EQ(progress.records().size(), 1u);
        const dialogs::ProgressRecord& shown = progress.records()[0];
        EXPECT_EQ(shown.request.title, "Export Audio: long.wav");
        EXPECT_TRUE(shown.request.abortable);
        EXPECT_TRUE(shown.request.timeEstimate);
        ASSERT_FALSE(shown.texts.empty());
        EXPECT_EQ(shown.texts[0], "Wave File / 44.100 kHz / 16 bits / Stereo Interleaved");
        ASSERT_FALSE(shown.fractions.empty());
        EXPECT_EQ(shown.fractions.front(), 0.0);
        // The last fraction may lie above 1, so only a lower bound is checked.
        EXPECT_GE(shown.fractions.back(), 1.0);
        EXPECT_TRUE(shown.ended);
    }
}

TEST_F(MixdownRenderTest, TheProgressLineNamesTheLayout)
{
    struct Case {
        int32_t channels;
        bool split;
        uint32_t rate;
        int32_t bytes;
        const char* line;
    } cases[] = {
        {1, false, 0, 2, "Wave File / 44.100 kHz / 16 bits / Mono "},
        {2, true, 48000, 3, "Wave File / 48.000 kHz / 24 bits / Stereo Channel Split"},
        {6, false, 0, 2, "Wave File / 44.100 kHz / 16 bits / 6 channels Interleaved"},
    };
    deck.speakers = 6;
    deck.masterChannels = 6;
    for (const Case& c : cases) {
        progress.clear();
        auto* engine = newStereoEngine();
        formatEngine(*engine, c.channels, c.bytes, c.rate);
        engine->setSplit(c.split);
        // 100001 frames is the shortest export that shows progress; with a shorter one there would
        // be no record to read the line from.
        ASSERT_TRUE(exportRange(engine, "line.wav", 0, 100001).ok());
        ASSERT_EQ(progress.records().size(), 1u);
        EXPECT_EQ(progress.records()[0].texts.at(0), c.line);
    }
}

TEST_F(MixdownRenderTest, AnAbortOrAWriteErrorLeavesNoFileAndTheTargetAsItWas)
{
    const std::string before = "an older mixdown";
    struct Case {
        const char* what;
        // 0 aborts at the first update. This needs a progress display, hence the 150000 frames
        // exported below.
        int32_t abortAfter; // progress updates before the user aborts; -1 none
        int32_t failWrite;  // the write that fails; 0 none
        MixdownExportStatus status;
    } cases[] = {
        {"abort at once", 0, 0, MixdownExportStatus::kAborted},
        {"abort midway", 40, 0, MixdownExportStatus::kAborted},
        {"first write fails", -1, 1, MixdownExportStatus::kWriteFailed},
        {"a later write fails", -1, 57, MixdownExportStatus::kWriteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the export looks at its target. Finding the same text afterwards shows that the
        // older file was neither truncated nor replaced.
        std::ofstream(file("keep.wav")) << before;
        // Sample 4410 is 0.1 seconds, the position expected again after the failed run.
        TGTransport::instance().locate(samples(4410));
        TGTransport::instance().processCommands();
        progress.clear();
        if (c.abortAfter >= 0)
            progress.abortAfter(c.abortAfter);
        auto* engine = newStereoEngine<FailingWaveEngine>();
        engine->failAt = c.failWrite;
        deck.log.clear();
        bool ok = false;
        const MixdownExportResult result = exportRange(engine, "keep.wav", 0, 150000, &ok);
        // An abort answers true even though no file was made, so the status, not the answer, tells
        // whether there is an output.
        EXPECT_EQ(ok, c.failWrite == 0) << "a stop wants no message, a write error its caller's";
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"keep.wav"});
        std::ifstream in(file("keep.wav"));
        std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, before);
        TGTransport::instance().processCommands();
        EXPECT_DOUBLE_EQ(TGTransport::instance().getPositionSeconds(), 0.1);
        EXPECT_TRUE(alerts.records().empty());
        expectCleanState();
    }
}

TEST_F(MixdownRenderTest, AnExternalAbortFlagStopsAHeadlessRender)
{
    // Set before the run begins, so no block may be rendered at all. The options hold only a
    // pointer, which means the flag has to outlive the run.
    std::atomic<bool> stop{true};
    MixdownExportOptions options;
    options.start = samples(0);
    options.end = samples(50000);
    options.path = file("cli.wav");
    options.abort = &stop;
    const MixdownExportResult result = PAudioExport::runHeadless(options);
    EXPECT_EQ(result.status, MixdownExportStatus::kAborted);
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_EQ(deck.blocks, 0);
    expectCleanState();
}

TEST_F(MixdownRenderTest, HeadlessRunsWriteTheNamedFileTypeOnly)
{
    MixdownExportOptions options;
    options.start = samples(100);
    options.end = samples(2100);
    options.path = file("cli.wav");
    MixdownExportResult result = PAudioExport::runHeadless(options);
    ASSERT_TRUE(result.ok()) << result.message;
    // No file type was set, and the output is a Wave file.
    EXPECT_EQ(result.files, std::vector<std::string>{file("cli.wav")});
    EXPECT_EQ(readWave(file("cli.wav")).frames, 2000);

    // A name that no available engine writes is refused; there is no falling back to Wave,
    // whatever the path's extension.
    options.fileType = "Ogg Vorbis";
    options.path = file("other.ogg");
    result = PAudioExport::runHeadless(options);
    EXPECT_EQ(result.status, MixdownExportStatus::kUnknownFileType);
    EXPECT_EQ(result.message, "No export format writes \"Ogg Vorbis\".");

    // Back to a known type, so that the empty range is the only thing left to refuse.
    options.fileType = "Wave File";
    options.end = options.start;
    EXPECT_EQ(PAudioExport::runHeadless(options).status, MixdownExportStatus::kEmptyRange);
    expectCleanState();
}

TEST_F(MixdownRenderTest, RangeAndEngineFailuresAreReportedAndLeaveNothing)
{
    struct Case {
        const char* what;
        int64_t start, end;
        // 1 makes FakeDeck answer with the frames it rendered; 0 and -2 are returned as they are.
        // In those two cases the blocks have still been rendered and tapped, so the export has to
        // discard output it already wrote.
        int32_t renderResult;
        bool ok;
        MixdownExportStatus status;
    } cases[] = {
        {"empty range", 500, 500, 1, false, MixdownExportStatus::kEmptyRange},
        {"reversed range", 600, 500, 1, false, MixdownExportStatus::kEmptyRange},
        {"one frame", 500, 501, 1, true, MixdownExportStatus::kDone},
        {"engine not running", 0, 1000, 0, false, MixdownExportStatus::kRenderFailed},
        {"engine failed", 0, 1000, -2, false, MixdownExportStatus::kRenderFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        deck.renderResult = c.renderResult;
        // Starts as the opposite of what is expected, so an answer that was not filled in fails
        // the check.
        bool ok = !c.ok;
        const MixdownExportResult result = exportRange(newStereoEngine(), "r.wav", c.start, c.end, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(folderEntries().size(), c.ok ? 1u : 0u);
        expectCleanState();
    }
}

// The deck's positions are 32-bit, so the end of the render, with the latency added, may be at
// most 2147483647. An end 10 below that with a latency of 10 just fits; 9 below it is one too far.
// A latency of -1 means none and must not be added, or the end one past the limit would seem to
// fit.
TEST_F(MixdownRenderTest, RangesTheEnginesPositionsCannotHoldAreRefused)
{
    const uint64_t plenty = ~uint64_t(0);
    fsmeta::setVolumeSpaceForTesting(&plenty);
    // A range that is accepted shows up as kRenderFailed here, because the deck answers 0 at once.
    // Real rendering this close to the limit would also carry FakeDeck's 32-bit block position
    // past its maximum.
    deck.renderNothing = true;
    constexpr int64_t kLast = std::numeric_limits<int32_t>::max();
    struct Case {
        int64_t end;
        int32_t latency;
        MixdownExportStatus status;
    } cases[] = {
        {kLast, -1, MixdownExportStatus::kRenderFailed},
        {kLast + 1, -1, MixdownExportStatus::kRangeTooLong},
        {kLast - 10, 10, MixdownExportStatus::kRenderFailed},
        {kLast - 9, 10, MixdownExportStatus::kRangeTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        deck.latency = c.latency;
        const MixdownExportResult result = exportRange(newStereoEngine(), "far.wav", c.end - 1000, c.end);
        EXPECT_EQ(result.status, c.status) << result.message;
        EXPECT_TRUE(folderEntries().empty());
        expectCleanState();
    }
}

TEST_F(MixdownRenderTest, TooLittleSpaceWarnsAndWritesNothing)
{
    TGTransport::instance().locate(samples(441));
    TGTransport::instance().processCommands();
    // 10000 frames of two 2-byte channels are 40000 bytes, and the margin makes it 42000. One byte
    // less must be refused, one byte more is enough.
    const uint64_t needed = uint64_t(10000 * 2 * 2 * 1.05); // frames x bytes x channels x margin
    for (const uint64_t space : {needed - 1, needed + 1}) {
        SCOPED_TRACE(space);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        alerts.clear();
        deck.log.clear();
        fsmeta::setVolumeSpaceForTesting(&space);
        bool ok = false;
        const MixdownExportResult result = exportRange(newStereoEngine(), "full.wav", 0, 10000, &ok);
        // True in both passes: when space is short the user has already been told by the alert, so
        // the caller has nothing more to report.
        EXPECT_TRUE(ok);
        if (space < needed) {
            EXPECT_EQ(result.status, MixdownExportStatus::kNotEnoughSpace);
            ASSERT_EQ(alerts.records().size(), 1u);
            EXPECT_EQ(alerts.records()[0].request.message, "Not enough space on disk available for export!");
            EXPECT_TRUE(folderEntries().empty());
            EXPECT_TRUE(deck.log.empty()) << "nothing was rendered";
            TGTransport::instance().processCommands();
            EXPECT_DOUBLE_EQ(TGTransport::instance().getPositionSeconds(), 0.01);
        } else {
            EXPECT_TRUE(result.ok());
            EXPECT_TRUE(alerts.records().empty());
        }
        expectCleanState();
    }
}

TEST_F(MixdownRenderTest, TheAudioSideIsSwitchedAndPutBackInOrder)
{
    deck.armed = {3, 5, 9};
    deck.latency = 32;
    struct Case {
        bool automation;
        bool effects;
        std::vector<std::string> log;
    } cases[] = {
        {true, true, {"disarm", "tap on", "render", "rearm 3", "tap off"}},
        {false, false,
         {"automation off", "globals off", "inserts off", "disarm", "tap on", "render", "rearm 3", "automation on",
          "globals on", "inserts on", "tap off"}},
    };
    for (const Case& c : cases) {
        deck.log.clear();
        deck.resets = 0;
        deck.idles = 0;
        deck.blocks = 0;
        auto* engine = newStereoEngine();
        engine->setAutomation(c.automation);
        engine->setEffects(c.effects);
        const MixdownExportResult result = exportRange(engine, "order.wav", 0, 3000);
        ASSERT_TRUE(result.ok());
        // "render" is logged when the deck is asked; the tap goes on before the first block.
        std::vector<std::string> log = deck.log;
        auto render = std::find(log.begin(), log.end(), "render");
        auto tapOn = std::find(log.begin(), log.end(), "tap on");
        ASSERT_NE(render, log.end());
        ASSERT_NE(tapOn, log.end());
        // FakeDeck logs "render" on entry, before its first callback, and the tap is put on during
        // the callbacks. Swapping the two entries gives the order of the table. The rest must
        // match as logged, with the tap taken off last, after recording is armed again.
        std::iter_swap(render, tapOn);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(deck.armed, (std::vector<int32_t>{3, 5, 9})) << "exactly the armed set again";
        // With the effects off, the master inserts are off as well and cause no delay, so the
        // render ends with the range.
        EXPECT_EQ(deck.requestSeen.endSample, c.effects ? 3032 : 3000) << "latency only with effects";
        EXPECT_EQ(deck.resets, 2) << "at the start and at the end of the render";
        EXPECT_EQ(deck.idles, deck.blocks) << "effects idle before each block";
    }
}

// A render that fails after a few blocks, with the range far from done, and one more
// block the audio thread taps once real-time processing is back: while the render is
// still returning (after its end signal) or after it has returned, before the tap is off.
class LateTapDeck : public FakeDeck {
public:
    int32_t render(const MixdownRenderRequest& r) override
    {
        r.progressCallback(-1, -1);
        std::vector<float> samples(size_t(block), 0.25f);
        // Four blocks are 2048 of the 30000 frames asked for. Much of the range is still open when
        // the render fails, so a late block cannot be turned away merely because the range is
        // complete.
        for (int32_t at = r.startSample; at < r.startSample + 4 * block; at += block) {
            if (!r.progressCallback(at, block))
                break;
            for (int32_t c = 0; c < masterChannels && tap; ++c)
                tap(int16_t(c), samples.data(), block * 4, tapUser);
        }
        if (signalsEnd)
            r.progressCallback(-1, 0);
        // Taken before any late block in both modes, so the test can tell that the tap was really
        // writing during the render.
        writesBeforeLate = engine->calls;
        if (lateInRender)
            tapLate();
        return -2;
    }
    // The export calls this after the render has returned and before it takes the tap off, which
    // makes it the place to deliver a block in that gap.
    void rearmRecording(const std::vector<int32_t>& channels) override
    {
        if (!lateInRender)
            tapLate();
        FakeDeck::rearmRecording(channels);
    }
    void tapLate()
    {
        // The assertion leaves tapLate when the tap is already gone, so a missing tap is reported
        // and not called.
        ASSERT_NE(tap, nullptr) << "the tap is still on";
        const int32_t before = engine->calls;
        std::vector<float> samples(size_t(block), 0.5f);
        for (int32_t c = 0; c < masterChannels; ++c)
            lateAnswers.push_back(tap(int16_t(c), samples.data(), block * 4, tapUser));
        lateWrites = engine->calls - before;
    }

    // Set by the test before the export and not owned here.
    FailingWaveEngine* engine = nullptr;
    bool signalsEnd = true;
    bool lateInRender = true;
    int32_t writesBeforeLate = -1;
    // Starts at -1, so a late block that was never delivered cannot pass for one that wrote
    // nothing.
    int32_t lateWrites = -1;
    std::vector<int16_t> lateAnswers;
};

TEST_F(MixdownRenderTest, ABlockTappedAfterAFailedRenderWritesNothing)
{
    struct Case {
        const char* what;
        bool signalsEnd;
        bool lateInRender;
    } cases[] = {
        {"after the end signal, before the render returns", true, true},
        {"after the render returned without an end signal", false, false},
        {"after the render returned", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LateTapDeck late;
        late.signalsEnd = c.signalsEnd;
        late.lateInRender = c.lateInRender;
        auto* engine = newStereoEngine<FailingWaveEngine>();
        late.engine = engine;
        setAudioExportDeck(&late);
        const MixdownExportResult result = exportRange(engine, "late.wav", 0, 30000);
        // The fixture's deck goes back before this case's local one is destroyed; otherwise the
        // export would be left pointing at a dead object.
        setAudioExportDeck(&deck);
        EXPECT_EQ(result.status, MixdownExportStatus::kRenderFailed);
        EXPECT_GT(late.writesBeforeLate, 0) << "the render's own blocks were written";
        EXPECT_EQ(late.lateWrites, 0);
        EXPECT_EQ(late.lateAnswers, (std::vector<int16_t>{0, 0})) << "every channel is refused at once";
        // Checked on this deck directly, since expectCleanState looks at the fixture's.
        EXPECT_EQ(late.tap, nullptr) << "the master tap is removed";
        EXPECT_TRUE(folderEntries().empty());
    }
}

TEST_F(MixdownRenderTest, TheTapCutsTheBlockAndSkipsWhatLiesBeyond)
{
    // The state is built by hand and its address passed as the tap's user value, so single calls
    // can be made without a job or a render. The buffers allocated below hold 64 frames, which is
    // 256 bytes of float samples per channel.
    ExportRenderState state;
    WaveEngine engine;
    formatEngine(engine, 2, 2, 44100);
    ASSERT_TRUE(engine.prepare(FNPath(file("tap.wav").c_str(), kPathFile)));
    state.engine = &engine;
    state.deck = &deck;
    state.engineChannels = 2;
    state.outputChannels = 2;
    state.remaining = 100;
    for (AudioConverter*& converter : state.converters)
        converter = nullptr;
    ASSERT_TRUE(state.allocate(64));
    std::vector<float> block(64, 0.25f);
    const auto user = reinterpret_cast<uintptr_t>(&state);
    // No converters: a channel without one is refused.
    EXPECT_EQ(exportMasterTap(0, block.data(), 256, user), 0);
    // A block above the run's buffers is refused as an error, not overrun.
    std::vector<float> large(65, 0.0f);
    state.remaining = 1000;
    EXPECT_EQ(exportMasterTap(0, large.data(), 65 * 4, user), 0);
    EXPECT_EQ(state.error, 1);
    // No data: the tap switches itself off and resets the effects.
    deck.resets = 0;
    deck.tap = &exportMasterTap;
    EXPECT_EQ(exportMasterTap(0, nullptr, 0, user), 0);
    EXPECT_EQ(deck.tap, nullptr);
    EXPECT_EQ(deck.resets, 1);
    // Beyond the output channels, or without a state: nothing.
    state.error = 0;
    state.abort = 0;
    // Channels count from 0, so with two output channels 2 is the first one beyond them.
    EXPECT_EQ(exportMasterTap(2, block.data(), 256, user), 0);
    EXPECT_EQ(exportMasterTap(0, block.data(), 256, 0), 0);
    EXPECT_TRUE(engine.close(false));
    EXPECT_TRUE(folderEntries().empty());
}

TEST(InterleaveChannelsTest, PlacesEachSampleAtItsFrameAndChannel)
{
    const uint8_t a[] = {1, 2, 3, 4, 5, 6};
    const uint8_t b[] = {11, 12, 13, 14, 15, 16};
    const uint8_t c[] = {21, 22, 23, 24, 25, 26};
    const uint8_t* buffers[] = {a, b, c};
    uint8_t out[18] = {};
    // Three channels of three 2-byte samples: the output takes two bytes from each buffer in turn
    // before moving to the next frame.
    interleaveChannels(buffers, 3, out, 3, 2);
    const uint8_t expected[] = {1, 2, 11, 12, 21, 22, 3, 4, 13, 14, 23, 24, 5, 6, 15, 16, 25, 26};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);
}

// Every sample width and channel count the exports use (and one wider): channel c's byte k
// of frame f lands at (f * channels + c) * width + k.
TEST(InterleaveChannelsTest, EveryWidthAndChannelCount)
{
    constexpr int64_t kFrames = 37;
    for (int32_t width = 1; width <= 5; ++width)
        for (int32_t channels = 1; channels <= 4; ++channels) {
            std::vector<std::vector<uint8_t>> sides{size_t(channels)};
            std::vector<const uint8_t*> buffers;
            for (int32_t c = 0; c < channels; ++c) {
                sides[size_t(c)].resize(size_t(kFrames * width));
                // Channels differ by 64 at the same offset, so a sample taken from the wrong
                // channel is noticed, as is a byte from a neighbouring place. The values wrap at
                // 256.
                for (size_t i = 0; i < sides[size_t(c)].size(); ++i)
                    sides[size_t(c)][i] = uint8_t(c * 64 + int32_t(i));
                buffers.push_back(sides[size_t(c)].data());
            }
            // One byte more than the result needs, filled with a marker that would change if the
            // last write ran over the end.
            std::vector<uint8_t> out(size_t(kFrames * channels * width) + 1, 0xEE);
            interleaveChannels(buffers.data(), channels, out.data(), kFrames, width);
            for (int64_t f = 0; f < kFrames; ++f)
                for (int32_t c = 0; c < channels; ++c)
                    for (int32_t k = 0; k < width; ++k)
                        ASSERT_EQ(out[size_t((f * channels + c) * width + k)], sides[size_t(c)][size_t(f * width + k)])
                            << width << " bytes, " << channels << " channels, frame " << f;
            EXPECT_EQ(out.back(), 0xEE) << "nothing past the last frame";
        }
}

// The input frames plus 16 are scaled by the ratio of the rates, in whole numbers, and 20 are
// added. At equal rates 512 gives 528 + 20 = 548; to 48 kHz it gives 574 + 20 = 594. An input rate
// of 0 answers 0 rather than being divided by.
TEST(EstimatedOutputFramesTest, FollowsTheConvertersHighQualityBound)
{
    EXPECT_EQ(estimatedOutputFrames(512, 44100, 44100), 548);
    EXPECT_EQ(estimatedOutputFrames(512, 44100, 48000), (512 + 16) * 48000 / 44100 + 20);
    EXPECT_EQ(estimatedOutputFrames(512, 0, 48000), 0);
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST_F(MixdownRenderTest, WithoutEngineGraphOrDeckTheBuiltInDeckRefusesCleanly)
{
    // The start-up hooks made the process-wide deck and mixer; this case is about a process
    // without them.
    ZOVDeck::resetForTesting();
    // SetUp runs the start-up hooks only once per process, so it does not make the deck and mixer
    // again for a case that runs after this one.
    ZOVMixerDevice::shutdown();
    // Without a deck set, audioExportDeck() gives the built-in one, which the export further down
    // then uses as well.
    setAudioExportDeck(nullptr);
    AudioExportDeck& builtIn = audioExportDeck();
    EXPECT_FALSE(builtIn.hasDeck());
    EXPECT_EQ(builtIn.getMixerChannelCount(), -1);
    EXPECT_DOUBLE_EQ(builtIn.getDeckSampleRate(), 44100.0) << "the transport's rate without a deck";
    EXPECT_FALSE(builtIn.setMasterTap(true, &exportMasterTap, 0)) << "no operator graph, no master";
    EXPECT_EQ(builtIn.getMasterInsertLatency(), -1);
    EXPECT_EQ(builtIn.getMasterChannelCount(), 2);
    EXPECT_TRUE(builtIn.disarmRecording().empty());
    builtIn.resetActiveEffects();
    builtIn.idleEffects();
    EXPECT_EQ(builtIn.render(MixdownRenderRequest{}), 0);
    // The built-in deck's render answers 0, which the export must report as an engine that is not
    // running, leaving no file, no current state and a transport at rest.
    const MixdownExportResult result = exportRange(newStereoEngine(), "none.wav", 0, 20000);
    EXPECT_EQ(result.status, MixdownExportStatus::kRenderFailed);
    EXPECT_EQ(result.message, "The audio engine is not running.");
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_EQ(currentExportState(), nullptr);
    EXPECT_EQ(TGTransport::instance().getState(), 0);
}

}} // namespace
} // namespace lumetra::test
