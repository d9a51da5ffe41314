// The AC-3 export engine: whole exports through the render, the same samples
// encoded by another encoder byte for byte, the burst Wave against the other
// program's IEC 61937 output, the stored settings, and blocks that come wrong.
#include "ExportTestSupport.h"

#include "audio/files/codecs/AC3Encoder.h"
#include "audio/files/codecs/AC3EncoderUnit.h"
#include "audio/files/streams/AudioFile.h"
#include "platform/fsmeta/FsMeta.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "project/export/DolbyDigitalEngine.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Runs the engine with the real encoder module and real files. The stored settings are removed
// first, so each test starts from the engine's defaults, and the tests are skipped where the
// module is not built.
class DolbyDigitalEngineTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        FDefaultPool::removeSection(DolbyDigitalEngine::kSection, 0);
        if (!AC3Encoder::available())
            GTEST_SKIP() << "the AC-3 encoder module is not built";
    }

    // A file that cannot be opened gives an empty vector, not an error.
    std::vector<uint8_t> bytesOf(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

// ffmpeg's layout names, indexed by channel count; entry 0 is a placeholder.
const char* const kLayouts[7] = {"", "mono", "stereo", "3.0", "quad(side)", "5.0(side)", "5.1(side)"};

// Renders the same range twice, once through the AC-3 engine and once as a float Wave file that
// ffmpeg encodes, and compares the two streams. Floats keep the second route from rounding the
// samples before they are encoded.
TEST_F(DolbyDigitalEngineTest, MixdownsEqualTheOtherEncodersStreamOfTheSameSamples)
{
    if (!haveTool("ffmpeg") || !haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg is not installed";
    // Not a multiple of 1536, so frames have to be counted from the start of the range and not
    // from the start of the project.
    const int64_t start = 300;
    // One frame exactly, one sample short of two, and several frames.
    for (const int64_t length : {int64_t(1536), int64_t(3071), int64_t(44100)}) {
        for (const int32_t channels : {1, 2, 6}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(length) + " samples");
            const int64_t end = start + length;
            // The callback changes nothing, so the export runs at the engine's default 448000 bits
            // per second, which the ffmpeg command below has to match.
            const MixdownExportResult result = exportThrough<DolbyDigitalEngine>(
                "DolbyDigitalEngine", channels, "Mix é.ac3", start, end, [](DolbyDigitalEngine&) {});
            ASSERT_TRUE(result.ok()) << result.message;
            ASSERT_EQ(result.files.size(), 1u);
            EXPECT_EQ(result.files[0], file("Mix é.ac3"));

            // The same render as floats in a Wave file, encoded by the other program.
            const MixdownExportResult floats = exportThrough<WaveEngine>(
                "WaveEngine", channels, "Floats.wav", start, end, [](WaveEngine& wave) { wave.setSampleSize(4); });
            ASSERT_TRUE(floats.ok()) << floats.message;
            const std::string theirs = file("theirs.ac3");
            // The layout is named explicitly so that ffmpeg does not have to infer the speakers
            // from the Wave file. The paths are quoted because they reach a command line.
            output("ffmpeg -v error -y -i '" + floats.files[0] + "' -ch_layout '" + std::string(kLayouts[channels])
                + "' -c:a ac3 -b:a 448k -f ac3 '" + theirs + "'");
            EXPECT_EQ(bytesOf(result.files[0]), bytesOf(theirs));

            // Read as AC-3: the probe finds no format in some short streams.
            const std::string probe = output("ffprobe -v error -f ac3 -of csv=p=0 -show_entries "
                                             "stream=sample_rate,channels,bit_rate '"
                    + result.files[0] + "'",
                false);
            EXPECT_EQ(probe, "44100," + std::to_string(channels) + ",448000\n");
            // Every sample comes back, padded out to whole frames.
            const std::string decoded = output("ffmpeg -v error -f ac3 -i '" + result.files[0] + "' -f s16le -", false);
            // The length is rounded up to whole frames of 1536: 3071 samples become 3072, and
            // 44100 become 29 frames or 44544. Each sample then takes two bytes per channel, so
            // 3071 stereo samples decode to 12288 bytes.
            EXPECT_EQ(int64_t(decoded.size()), (length + 1535) / 1536 * 1536 * channels * 2);
        }
    }
}

// Exports the same range as a burst Wave and as a plain stream, lets ffmpeg wrap the plain stream
// in bursts, and compares that with the Wave file's data.
TEST_F(DolbyDigitalEngineTest, TheWaveFileHoldsTheOtherProgramsBurstsAtTheStreamsRate)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const int64_t start = 0, end = 10000;
    auto asWave = [](DolbyDigitalEngine& engine) {
        engine.setSaveAsWave(true);
        engine.setBitRate(192000);
        // A type other than the default 0 gives the check of the first burst's byte 5 something to
        // find.
        engine.setServiceType(1);
    };
    // Must stay equal to asWave except for the Wave switch, or the two exports would hold
    // different frames.
    auto plain = [](DolbyDigitalEngine& engine) {
        engine.setBitRate(192000);
        engine.setServiceType(1);
    };
    const MixdownExportResult wave
        = exportThrough<DolbyDigitalEngine>("DolbyDigitalEngine", 2, "Mix.ac3", start, end, asWave);
    ASSERT_TRUE(wave.ok()) << wave.message;
    ASSERT_EQ(wave.files.size(), 1u);
    // The extension follows the content: the .ac3 name asked for becomes .wav, and no file is left
    // under the first name.
    EXPECT_EQ(wave.files[0], file("Mix.wav"));
    EXPECT_FALSE(std::filesystem::exists(file("Mix.ac3")));
    const MixdownExportResult stream
        = exportThrough<DolbyDigitalEngine>("DolbyDigitalEngine", 2, "Stream.ac3", start, end, plain);
    ASSERT_TRUE(stream.ok()) << stream.message;

    const WaveContents back = readWave(wave.files[0]);
    ASSERT_TRUE(back.opened);
    // The bursts travel as ordinary 16-bit stereo at the stream's own sample rate.
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.bits, 16);
    EXPECT_EQ(back.rate, 44100.0);
    // Copying the codec data rewraps the frames without encoding them again, so any difference
    // lies in the bursts.
    const std::string spdif = output("ffmpeg -v error -i '" + stream.files[0] + "' -c copy -f spdif -", false);
    ASSERT_FALSE(spdif.empty());
    const std::vector<uint8_t> ours = bytesOf(wave.files[0]);
    // The data is taken to start after a 44-byte header; the length is checked before the iterator
    // is moved that far.
    ASSERT_GT(ours.size(), 44u);
    EXPECT_EQ(std::string(ours.begin() + 44, ours.end()), spdif);
    // The burst's Pc carries the service type.
    EXPECT_EQ(ours[44 + 5], 1);
}

// Covers saving and reloading, how the Wave switch is read from the store, and the formats prepare
// refuses.
TEST_F(DolbyDigitalEngineTest, SettingsAreStoredAndWhatTheEncoderRefusesFailsCleanly)
{
    {
        DolbyDigitalEngine engine;
        EXPECT_EQ(engine.getBitRate(), 448000);
        EXPECT_EQ(engine.getServiceType(), 0);
        EXPECT_EQ(engine.getDialogNormalization(), -31);
        EXPECT_FALSE(engine.isSaveAsWave());
        engine.setBitRate(640000);
        engine.setServiceType(7);
        engine.setDialogNormalization(-1);
        engine.setSaveAsWave(true);
        engine.saveSettings();
        // No load is called: the constructor alone must pick up what the first engine saved.
        DolbyDigitalEngine again;
        EXPECT_EQ(again.getBitRate(), 640000);
        EXPECT_EQ(again.getServiceType(), 7);
        EXPECT_EQ(again.getDialogNormalization(), -1);
        EXPECT_TRUE(again.isSaveAsWave());
    }
    // "saveaswave" is on only above 0.
    for (const auto& [stored, on] : {std::pair {-1, false}, std::pair {0, false}, std::pair {1, true}}) {
        // Written straight to the section because the setter takes a bool and could not store -1.
        FDefaultPool::getSection(DolbyDigitalEngine::kSection, 0, true)
            ->setInt(DolbyDigitalEngine::kSaveAsWaveKey, stored);
        EXPECT_EQ(DolbyDigitalEngine().isSaveAsWave(), on) << stored;
    }
    // Drops the values saved above so that they do not reach the engines of the cases below.
    FDefaultPool::removeSection(DolbyDigitalEngine::kSection, 0);

    // The encoder's bounds: the file is not made and nothing is left in the
    // folder.
    struct Case {
        int32_t rate, channels, bitRate, sampleSize;
        bool ok;
    };
    // Each refused row breaks one limit: 7 channels, 641000 bits per second, 96000 Hz, or
    // three-byte samples. The accepted rows touch the ends of the bit rate range, 640000 and
    // 32000, and use both four-byte and two-byte samples.
    const Case cases[] = {
        {48000, 6, 640000, 4, true},
        {48000, 7, 448000, 4, false},
        {48000, 6, 641000, 4, false},
        {96000, 2, 448000, 4, false},
        {32000, 1, 32000, 2, true},
        {44100, 2, 448000, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch " + std::to_string(c.bitRate));
        DolbyDigitalEngine engine;
        formatEngine(engine, c.channels, c.sampleSize, c.rate, true);
        engine.setBitRate(c.bitRate);
        EXPECT_EQ(engine.prepare(FNPath(file("Out.ac3").c_str(), kPathFile)), c.ok) << engine.getLastError();
        // A reason is present exactly when prepare failed.
        EXPECT_EQ(engine.getLastError().empty(), c.ok);
        // Closing with false discards the output, so the folder must be empty even in the rows
        // where prepare succeeded.
        engine.close(false);
        EXPECT_TRUE(folderEntries().empty());
    }
}

// The engine takes one block per channel in rising channel order, all of one length. A refused
// block returns -1 and does not move the expected channel on, so the right block is still accepted
// afterwards.
TEST_F(DolbyDigitalEngineTest, BlocksOutOfOrderOrShortAreRefusedAndLeaveNoFile)
{
    // With 1000 samples a block is shorter than a 1536-sample frame, so the stream has to be
    // completed by finish.
    std::vector<float> block(1000, 0.25f);
    std::vector<float> shorter(999, 0.25f);
    // encode takes lengths in bytes: 1000 floats are 4000.
    const int32_t bytes = int32_t(block.size() * 4);
    {
        DolbyDigitalEngine engine;
        formatEngine(engine, 3, 4, 48000, true);
        ASSERT_TRUE(engine.prepare(FNPath(file("Out.ac3").c_str(), kPathFile)));
        EXPECT_EQ(engine.encode(1, bytes, block.data()), -1); // channel 0 first
        EXPECT_EQ(engine.encode(0, bytes, block.data()), bytes);
        EXPECT_EQ(engine.encode(0, bytes, block.data()), -1); // then 1
        EXPECT_EQ(engine.encode(1, bytes - 4, shorter.data()),
            -1); // one length per block
        EXPECT_EQ(engine.encode(1, bytes, block.data()), bytes);
        // Channel 2 is due at this point; with three channels the valid numbers are 0 to 2.
        EXPECT_EQ(engine.encode(3, bytes, block.data()), -1); // no such channel
        // The block still lacks its last channel: finishing fails and leaves
        // nothing.
        EXPECT_FALSE(engine.finish());
        EXPECT_TRUE(folderEntries().empty());
    }
    {
        // A new engine, as the first one ended with a failed finish.
        DolbyDigitalEngine engine;
        formatEngine(engine, 3, 4, 48000, true);
        ASSERT_TRUE(engine.prepare(FNPath(file("Out.ac3").c_str(), kPathFile)));
        for (int16_t c = 0; c < 3; ++c)
            EXPECT_EQ(engine.encode(c, bytes, block.data()), bytes);
        // The count is of sample bytes taken in over all channels, 12000 here, and not of the
        // encoded bytes in the file.
        EXPECT_EQ(engine.getBytesWritten(), 3 * bytes);
        EXPECT_TRUE(engine.finish());
        EXPECT_EQ(folderEntries(), std::vector<std::string> {"Out.ac3"});
        // A finished engine accepts no more blocks, even one that starts again at channel 0.
        EXPECT_EQ(engine.encode(0, bytes, block.data()), -1); // finished
    }
}

TEST_F(DolbyDigitalEngineTest, TheHeadlessExportFindsTheEngineByItsFileType)
{
    DolbyDigitalEngine engine;
    // This text is the key by which a headless export names its file type, so changing it breaks
    // callers that pass it.
    EXPECT_STREQ(engine.getFileType()->getDescription(), "Dolby Digital File");
    // The engine limits itself to six channels when more are offered, while the 5 set further down
    // is taken as it is.
    engine.setMaxChannels(8);
    ASSERT_TRUE(engine.initDefaults());
    EXPECT_EQ(engine.getNumChannels(), 6); // at most six
    // Channels arrive as separate blocks of four-byte samples, which is the form the block tests
    // feed to encode.
    EXPECT_TRUE(engine.isSplit());
    EXPECT_EQ(engine.getSampleSize(), 4);
    engine.setMaxChannels(5);
    ASSERT_TRUE(engine.initDefaults());
    EXPECT_EQ(engine.getNumChannels(), 5);
    // With the Wave switch on, .wav replaces the extension or is added where there is none; with
    // it off the path is untouched.
    EXPECT_EQ(DolbyDigitalEngine::targetFor("/a/Mix.ac3", true), "/a/Mix.wav");
    EXPECT_EQ(DolbyDigitalEngine::targetFor("/a/Mix.ac3", false), "/a/Mix.ac3");
    EXPECT_EQ(DolbyDigitalEngine::targetFor("/a/Mix", true), "/a/Mix.wav");
}

// Drives the engine by control tag and menu index and reads back all five settings after each
// step, so a control that disturbs another setting also shows.
TEST_F(DolbyDigitalEngineTest, TheOptionControlsSetTheEncodersSettingsWithinTheirRanges)
{
    DolbyDigitalEngine engine;
    // The value is an index, not the setting itself. Rate entries 0 to 2 select 32000, 44100 and
    // 48000 Hz, and bit rate entries run from 0 to 18. A dialogue entry n stands for -(n + 1), so
    // 0 gives -1 and 30 gives -31. An index outside its list leaves the setting as it was.
    struct Case {
        int32_t tag, value;
        int32_t rate, bitRate, serviceType, dialnorm;
        bool wave;
    };
    // Each row applies to what the rows before left.
    const Case cases[] = {
        {DolbyDigitalEngine::kRateMenuTag, 0, 32000, 448000, 0, -31, false},
        {DolbyDigitalEngine::kRateMenuTag, 2, 48000, 448000, 0, -31, false},
        {DolbyDigitalEngine::kRateMenuTag, 3, 48000, 448000, 0, -31, false},
        {DolbyDigitalEngine::kRateMenuTag, -1, 48000, 448000, 0, -31, false},
        {DolbyDigitalEngine::kBitRateTag, 0, 48000, 32000, 0, -31, false},
        {DolbyDigitalEngine::kBitRateTag, 18, 48000, 640000, 0, -31, false},
        {DolbyDigitalEngine::kBitRateTag, 19, 48000, 640000, 0, -31, false},
        {DolbyDigitalEngine::kServiceTypeTag, 7, 48000, 640000, 7, -31, false},
        {DolbyDigitalEngine::kServiceTypeTag, 8, 48000, 640000, 7, -31, false},
        {DolbyDigitalEngine::kServiceTypeTag, 0, 48000, 640000, 0, -31, false},
        {DolbyDigitalEngine::kDialogNormTag, 0, 48000, 640000, 0, -1, false},
        {DolbyDigitalEngine::kDialogNormTag, 30, 48000, 640000, 0, -31, false},
        {DolbyDigitalEngine::kDialogNormTag, 31, 48000, 640000, 0, -31, false},
        {DolbyDigitalEngine::kSaveAsWaveTag, 1, 48000, 640000, 0, -31, true},
        {DolbyDigitalEngine::kSaveAsWaveTag, 0, 48000, 640000, 0, -31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " = " + std::to_string(c.value));
        engine.applyControl(c.tag, c.value);
        EXPECT_EQ(engine.getSampleRate(), c.rate);
        EXPECT_EQ(engine.getBitRate(), c.bitRate);
        EXPECT_EQ(engine.getServiceType(), c.serviceType);
        EXPECT_EQ(engine.getDialogNormalization(), c.dialnorm);
        EXPECT_EQ(engine.isSaveAsWave(), c.wave);
    }
    // The view's values reach the engine through update.
    report(engine, DolbyDigitalEngine::kSaveAsWaveTag, 1);
    // Entry 1 is 44100 Hz, different from the 48000 the table ended with, so the change must come
    // from this report.
    report(engine, DolbyDigitalEngine::kRateMenuTag, 1);
    EXPECT_TRUE(engine.isSaveAsWave());
    EXPECT_EQ(engine.getSampleRate(), 44100);
}

TEST_F(DolbyDigitalEngineTest, CancellingTheSaveDialogCancelsTheExport)
{
    // A new engine for each answer keeps the cancelled state of the first from reaching the
    // second.
    for (const auto& [type, cancels] : {std::pair {"CancelClicked", true}, std::pair {"OkClicked", false}}) {
        DolbyDigitalEngine engine;
        auto* message = new FMessage("FileSelector");
        message->setObject("Type", new CmString(type), 1);
        // Both answers count as handled; the message type alone decides whether the export is
        // cancelled.
        EXPECT_TRUE(engine.handleMessage(message)) << type;
        EXPECT_EQ(engine.isCancelled(), cancels) << type;
        // Gives up the test's reference after the engine has finished with the message.
        message->release();
    }
}

// An encoder unit that answers a 128-byte 48 kHz frame (bsmod = the service type) for
// every chunk and for the flush, and notes what it was told.
class RecordingUnit : public AC3EncoderUnit {
public:
    // Accepts every program, so refusals cannot be tested with this unit; the list of switches
    // shows how often it was turned on and off.
    bool setActive(bool on) override
    {
        active_ = on;
        switches.push_back(on);
        return true;
    }
    // The samples are ignored and one frame comes back per call, so the number of frames in the
    // file equals the number of calls. The caller's buffer must hold at least 128 bytes.
    int32_t process(const float* const*, int32_t count, uint8_t* output, int32_t, int32_t& produced) override
    {
        counts.push_back(count);
        // The zeros matter: byte 4 holds the sample rate and frame size codes, and 0 there means
        // 48 kHz and 64 words of 16 bits, which is the 128 bytes reported as produced.
        std::fill(output, output + 128, uint8_t(0));
        output[0] = 0x0B;
        output[1] = 0x77;
        // The upper five bits hold the stream version 8 and the lower three the service type, so
        // type 3 gives 0x43.
        output[5] = uint8_t(8 << 3 | (program_.serviceType & 7));
        produced = 128;
        return 1;
    }
    std::vector<bool> switches;
    std::vector<int32_t> counts;
};

// Replaces the encoder with a RecordingUnit through the factory, so these tests need no encoder
// module. The member unit points to the last one made and holds one reference; a test that lets
// the factory run again must first release the old one and clear the pointer.
class DolbyDigitalEngineFakeTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        FDefaultPool::removeSection(DolbyDigitalEngine::kSection, 0);
        AC3EncoderUnit::setFactory([this] {
            unit = new RecordingUnit;
            // Keeps the unit alive after the engine lets go of it, so its notes can still be read.
            unit->retain(); // the test's own
            return unit;
        });
    }
    void TearDown() override
    {
        // The factory captures this fixture, so it is removed before the fixture goes away.
        AC3EncoderUnit::setFactory(nullptr);
        if (unit)
            unit->release();
        ExportFixture::TearDown();
    }
    static std::vector<uint8_t> bytesOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    RecordingUnit* unit = nullptr;
};

// Follows one short export through to the file in four combinations of the Wave switch and
// preview, checking the attributes on the file, the settings in the unit, the calls it received
// and the bytes written.
TEST_F(DolbyDigitalEngineFakeTest, TheFileCarriesTheEncoderAndTheSettingsAsAttributes)
{
    struct Case {
        bool wave, preview;
        int32_t channels;
    };
    for (const Case& c : {Case {false, false, 6}, Case {true, false, 2}, Case {true, true, 1}, Case {false, true, 6}}) {
        SCOPED_TRACE(std::to_string(c.wave) + std::to_string(c.preview) + std::to_string(c.channels));
        DolbyDigitalEngine engine;
        engine.setMaxChannels(c.channels);
        ASSERT_TRUE(engine.initDefaults());
        // initDefaults is where the factory is called, so the setters below act on an engine that
        // already has its unit and must pass their values on.
        ASSERT_NE(unit, nullptr);
        engine.setSaveAsWave(c.wave);
        engine.setPreviewMode(c.preview);
        engine.setBitRate(192000);
        // Service 6 is used with one channel because the encoder refuses it for more.
        engine.setServiceType(c.channels == 1 ? 6 : 3);
        engine.setDialogNormalization(-12);
        engine.setSampleRate(32000);
        // A preview takes the last one's place.
        if (c.preview) {
            // Puts an old file at the preview's path; the size check further down would fail if
            // its contents survived.
            std::ofstream(fsmeta::privateTempFolder() + "/previewAC3.sdf") << "the last preview";
        }
        ASSERT_TRUE(engine.prepare(FNPath(file("Mix.ac3").c_str(), kPathFile))) << engine.getLastError();
        AudioFile* out = engine.getFile(0);
        ASSERT_NE(out, nullptr);
        // The attribute must be this very unit, not a copy of it.
        EXPECT_EQ(out->getObjectAttribute(AC3EncoderUnit::kAttribute), unit);
        // No attribute is expected to hold -5, so a value left unset would show.
        int32_t value = -5;
        EXPECT_TRUE(out->getIntAttribute("MaxChannel", value));
        EXPECT_EQ(value, c.channels);
        // A preview has no Wave header whatever the switch says.
        EXPECT_EQ(out->getIntAttribute("AddWaveHeader", value), !c.preview);
        if (!c.preview) {
            EXPECT_EQ(value, c.wave ? 1 : 0);
        }
        EXPECT_TRUE(out->getIntAttribute("PreviewMode", value));
        EXPECT_EQ(value, c.preview ? 1 : 0);
        EXPECT_EQ(out->getBitsPerSample(), 32);
        // The file object describes what it is fed, one channel of 32-bit samples, whatever the
        // number of channels encoded.
        EXPECT_EQ(out->getNumChannels(), 1);
        EXPECT_EQ(unit->getProgram(), (AC3EncoderUnit::Program {192000, c.channels == 1 ? 6 : 3, -12}));
        EXPECT_EQ(unit->getSampleRate(), 32000.0);
        EXPECT_EQ(unit->getChannels(), c.channels);

        std::vector<float> block(1000, 0.25f);
        // The unit is called when the last channel has arrived, so any number of channels makes a
        // single chunk of 1000 samples.
        for (int16_t ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(engine.encode(ch, 4000, block.data()), 4000);
        // An empty block adds nothing and does not flush.
        EXPECT_EQ(engine.encode(0, 0, block.data()), 0);
        EXPECT_EQ(unit->counts, std::vector<int32_t> {1000});
        EXPECT_TRUE(engine.finish());
        // The 0 is the flush, sent by finish.
        EXPECT_EQ(unit->counts, (std::vector<int32_t> {1000, 0}));
        EXPECT_EQ(unit->switches, (std::vector<bool> {true, false}));

        const std::string written = c.preview ? fsmeta::privateTempFolder() + "/previewAC3.sdf"
                                              : file(c.wave ? "Mix.wav" : "Mix.ac3");
        ASSERT_EQ(engine.getExportedPathCount(), 1);
        EXPECT_EQ(engine.getExportedPath(0)->nativePath(), written);
        const std::vector<uint8_t> bytes = bytesOf(written);
        // Only a Wave export that is not a preview has the 44-byte header.
        const size_t header = c.wave && !c.preview ? 44 : 0;
        // One chunk and one flush make two frames. Raw they take 256 bytes; as bursts each fills
        // 6144, which is 1536 samples of two channels at two bytes, so the Wave file has 44 +
        // 12288 = 12332.
        ASSERT_EQ(bytes.size(), header + 2 * (c.wave || c.preview ? 6144 : 128));
        if (header) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        }
        if (c.wave || c.preview) {
            // The first burst sync word, 0xF872, stored low byte first. A preview has bursts too,
            // but from its first byte.
            EXPECT_EQ(bytes[header], 0x72);
            EXPECT_EQ(bytes[header + 1], 0xF8);
        } else {
            EXPECT_EQ(bytes[0], 0x0B);
        }
        // The preview lies outside the fixture's folder, so the test removes it itself.
        std::filesystem::remove(written);
        // The next round makes a new unit and overwrites the pointer, and TearDown releases just
        // the last.
        unit->release();
        unit = nullptr;
    }
}

// Runs a headless export over part of the project and checks what the encoder was told, then
// repeats the origin and rate checks on an engine used directly.
TEST_F(DolbyDigitalEngineFakeTest, TheRateTheStartOfTheRangeAndTheOptionsReachTheEncoder)
{
    // Starting away from zero shows that the origin passed on is the start of the range.
    const int64_t start = 4410, end = 9000;
    // The transport's own rate turns sample positions into seconds and back, so the count expected
    // below is exact.
    const double rate = TGTransport::instance().getSampleRate();
    MixdownExportOptions options;
    options.start = TTime(gSecondsDomain, double(start) / rate);
    options.end = TTime(gSecondsDomain, double(end) / rate);
    options.fileType = "Dolby Digital File";
    options.path = file("Range.ac3");
    // The bit rate option is in thousands, so 96 must arrive as 96000.
    options.settings = {{"Bit Rate", 96}, {"Service Type", 2}, {"Dialog Normalization", -20}};
    const MixdownExportResult result = PAudioExport::runHeadless(options);
    ASSERT_TRUE(result.ok()) << result.message;
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(unit->getOriginTime(), double(start) / rate, 1e-9);
    EXPECT_EQ(unit->getSampleRate(), rate);
    EXPECT_EQ(unit->getProgram(), (AC3EncoderUnit::Program {96000, 2, -20}));
    // Every rendered sample went to the encoder, in chunks of at most 1536, then the flush.
    int64_t total = 0;
    // Leaves out the last entry, the flush. Writing i + 1 < size avoids the wrap-around of size -
    // 1 when the list is empty.
    for (size_t i = 0; i + 1 < unit->counts.size(); ++i) {
        EXPECT_GT(unit->counts[i], 0);
        EXPECT_LE(unit->counts[i], 1536);
        total += unit->counts[i];
    }
    // 4590 samples in chunks of at most 1536 need three calls or more, so the sum shows that none
    // is lost or sent twice between chunks.
    EXPECT_EQ(total, end - start);
    EXPECT_EQ(unit->counts.back(), 0);
    // Must come before the second engine, whose initDefaults makes another unit and overwrites the
    // pointer.
    unit->release();
    unit = nullptr;

    DolbyDigitalEngine engine;
    engine.setSampleRate(44100);
    ASSERT_TRUE(engine.initDefaults());
    engine.setOriginTime(12.5);
    EXPECT_EQ(unit->getOriginTime(), 12.5);
    EXPECT_EQ(engine.getOriginTime(), 12.5);
    // Changing the menu after initDefaults must update the existing unit, not just the engine.
    engine.applyControl(DolbyDigitalEngine::kRateMenuTag, 0);
    EXPECT_EQ(unit->getSampleRate(), 32000.0);
}

// Tries each option at and just past its limits, then shows that a bad one stops an export before
// it writes.
TEST_F(DolbyDigitalEngineFakeTest, TheNamedOptionsTakeTheirRangesOnly)
{
    struct Case {
        const char* name;
        double value;
        bool ok;
    };
    // The bit rate must be one of the listed rates and not merely lie between 32 and 640: 33 and
    // 639 are refused, and so is 448.5 as a fraction. The last row uses a name the engine does not
    // know.
    const Case cases[] = {
        {"Bit Rate", 31, false}, {"Bit Rate", 32, true}, {"Bit Rate", 33, false}, {"Bit Rate", 639, false},
        {"Bit Rate", 640, true}, {"Bit Rate", 641, false}, {"Bit Rate", 448.5, false},
        {"Service Type", -1, false}, {"Service Type", 0, true}, {"Service Type", 7, true},
        {"Service Type", 8, false}, {"Dialog Normalization", -32, false}, {"Dialog Normalization", -31, true},
        {"Dialog Normalization", -1, true}, {"Dialog Normalization", 0, false},
        {"Save as Dolby Digital Wave File", 1, true}, {"Save as Dolby Digital Wave File", 2, false},
        {"Quality", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        DolbyDigitalEngine engine;
        std::string error;
        EXPECT_EQ(engine.applySetting(c.name, c.value, error), c.ok);
        // A message is given exactly when the setting is refused.
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (c.ok && std::string(c.name) == "Bit Rate") {
            EXPECT_EQ(engine.getBitRate(), int32_t(c.value) * 1000);
        }
    }
    // Through the export: nothing is written.
    MixdownExportOptions options;
    options.start = TTime(gSecondsDomain, 0.0);
    options.end = TTime(gSecondsDomain, 0.1);
    options.fileType = "Dolby Digital File";
    options.path = file("Bad.ac3");
    options.settings = {{"Bit Rate", 641}};
    const MixdownExportResult result = PAudioExport::runHeadless(options);
    // The status tells a bad option from other failures, and the message names the option
    // concerned.
    EXPECT_EQ(result.status, MixdownExportStatus::kBadSetting);
    EXPECT_NE(result.message.find("Bit Rate"), std::string::npos);
    EXPECT_TRUE(folderEntries().empty());
}

// A factory that yields no unit stands for a missing encoder. initDefaults fails, and a caller
// that goes on regardless gets failures from prepare and encode, with no file made.
TEST_F(DolbyDigitalEngineFakeTest, WithoutTheEncoderTheEngineIsNotOfferedAndWritesNothing)
{
    // The cast gives the lambda the pointer type as its return type. The member unit stays null,
    // so TearDown has nothing to release.
    AC3EncoderUnit::setFactory([] { return static_cast<AC3EncoderUnit*>(nullptr); });
    DolbyDigitalEngine engine;
    EXPECT_FALSE(engine.initDefaults());
    EXPECT_FALSE(engine.prepare(FNPath(file("Mix.ac3").c_str(), kPathFile)));
    // The reason must name the module, so that the user can tell what is absent.
    EXPECT_NE(engine.getLastError().find("ac3encoder"), std::string::npos);
    EXPECT_EQ(engine.encode(0, 4, nullptr), -1);
    EXPECT_TRUE(folderEntries().empty());
}

}} // namespace
} // namespace lumetra::test
