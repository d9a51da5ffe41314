// The Ogg Vorbis export engine: its stored quality and what the options view shows for it,
// the controls, the files it prepares, and whole exports through the render read back by
// our decoder and by the reference decoder.
#include "ExportTestSupport.h"

#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/OggCoderStreams.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "project/export/OggEngine.h"
#include "ui/controls/UValue.h"


namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class OggEngineTest : public ExportFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. Both sections are then emptied because a quality or
        // tag saved by an earlier test would change the values a new engine starts with, such as
        // the 1.0 that the control steps expect.
        ExportFixture::SetUp();
        FDefaultPool::removeSection(OggEngine::kSection, 0);
        FDefaultPool::removeSection(ID3v1Tag::kSection, 0);
    }
};

// The ASSERT here only returns from this helper, so a calling test carries on after a failure. An
// engine built before the call isn't a test of the new value, so callers construct one afterwards.
void storeQuality(double quality)
{
    FDefaults* section = FDefaultPool::getSection(OggEngine::kSection, 0, true);
    ASSERT_NE(section, nullptr);
    section->setDouble(OggEngine::kQualityKey, quality);
}

TEST_F(OggEngineTest, AStoredQualityChoosesTheMenuItem)
{
    // A new section starts at the highest quality.
    ASSERT_TRUE(OggEngine::startUp());
    // Starts at 0.0, which differs from the expected 1.0, so a lookup that leaves it untouched
    // can't pass.
    double stored = 0.0;
    ASSERT_TRUE(FDefaultPool::getSection(OggEngine::kSection, 0, true)->lookupDouble(OggEngine::kQualityKey, stored));
    EXPECT_EQ(stored, 1.0);
    {
        OggEngine engine;
        EXPECT_EQ(engine.getQuality(), 1.0f);
        EXPECT_EQ(engine.qualityItem(), 2);
        EXPECT_EQ(engine.getNumChannels(), 2) << "a new engine exports stereo";
    }
    // The upper bound of each item is inclusive: 0.3 still gives item 0 and 0.31 gives item 1,
    // while 0.5 gives item 1 and 0.51 gives item 2. The 0.3 row is delicate, because 0.3 rounded
    // to float is slightly larger than 0.3 as a double, and comparing the two directly would move
    // it to item 1.
    const struct {
        double quality;
        int32_t item;
    } cases[] = {{0.0, 0}, {0.2, 0}, {0.3, 0}, {0.31, 1}, {0.5, 1}, {0.51, 2}, {0.75, 2}, {1.0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        storeQuality(c.quality);
        OggEngine engine;
        EXPECT_EQ(engine.qualityItem(), c.item);
    }
    // A section that holds something keeps it at start-up.
    storeQuality(0.5);
    ASSERT_TRUE(OggEngine::startUp());
    EXPECT_EQ(OggEngine().getQuality(), 0.5f);
}

TEST_F(OggEngineTest, TheEngineStartsAndSavesAsItShould)
{
    // Another engine's choices in the store never make a 24-bit Ogg file.
    FDefaults* section = FDefaultPool::getSection(OggEngine::kSection, 0, true);
    section->setInt("Sample Size In Bytes", 3);
    section->setInt("Import To Pool", 1);
    section->setInt("NbChannels", 6);
    EXPECT_EQ(OggEngine().getNumChannels(), 2) << "more than stereo is not offered";
    section->setInt("NbChannels", 1);
    OggEngine engine;
    EXPECT_EQ(engine.getSampleSize(), 2);
    EXPECT_EQ(engine.getNumChannels(), 1) << "the stored channel count";
    EXPECT_FALSE(engine.importsToPool());
    EXPECT_TRUE(engine.initDefaults());
    // Raising the limit to 6 must not widen an engine whose stored choice is mono.
    engine.setMaxChannels(6);
    EXPECT_TRUE(engine.initDefaults());
    EXPECT_EQ(engine.getNumChannels(), 1) << "initDefaults changes nothing";
    // The size is moved to 4 first, so the 2 expected below has to come from loadSettings,
    // whatever name it is given.
    engine.setSampleSize(4);
    engine.loadSettings("SomethingElse");
    EXPECT_EQ(engine.getSampleSize(), 2);
    ASSERT_NE(engine.getTag(), nullptr);
    EXPECT_STREQ(engine.getFileType()->getDescription(), "Ogg Vorbis File");

    engine.setQuality(0.2f);
    // The name passed in doesn't pick the section: the value is found under the engine's own one.
    engine.saveSettings("Elsewhere");
    double stored = 0.0;
    ASSERT_TRUE(section->lookupDouble(OggEngine::kQualityKey, stored));
    EXPECT_FLOAT_EQ(float(stored), 0.2f);
}

TEST_F(OggEngineTest, ControlsChangeTheSettings)
{
    OggEngine engine;
    // Each row holds the control's tag and value, then the complete state expected afterwards. One
    // engine runs through all rows, so their order matters: rate item 7 leaves the 48000 set by
    // item 6, and a stereo button reporting 0 leaves mono in place. Quality item 1 is repeated
    // before item 5 so that the change to 1.0 is visible.
    struct Step {
        int32_t tag;
        int32_t value;
        int32_t channels;
        int32_t rate;
        float quality;
    } steps[] = {
        {OggEngine::kRateMenuTag, 3, 2, 22050, 1.0f}, {OggEngine::kRateMenuTag, 0, 2, 8000, 1.0f},
        {OggEngine::kRateMenuTag, 6, 2, 48000, 1.0f}, {OggEngine::kRateMenuTag, 7, 2, 48000, 1.0f},
        {OggEngine::kMonoTag, 1, 1, 48000, 1.0f},     {OggEngine::kStereoTag, 0, 1, 48000, 1.0f},
        {OggEngine::kStereoTag, 1, 2, 48000, 1.0f},   {OggEngine::kQualityTag, 0, 2, 48000, 0.2f},
        {OggEngine::kQualityTag, 1, 2, 48000, 0.5f},  {OggEngine::kQualityTag, 2, 2, 48000, 1.0f},
        {OggEngine::kQualityTag, 1, 2, 48000, 0.5f},  {OggEngine::kQualityTag, 5, 2, 48000, 1.0f},
        {999, 1, 2, 48000, 1.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.tag << " " << s.value);
        report(engine, s.tag, s.value);
        EXPECT_EQ(engine.getNumChannels(), s.channels);
        EXPECT_EQ(engine.getSampleRate(), s.rate);
        EXPECT_EQ(engine.getQuality(), s.quality);
    }
    // The include options still reach the coder engine.
    report(engine, CoderEngine::kEffectsTag, 0);
    EXPECT_FALSE(engine.wantsEffects());
    // The rate menu shows the first rate for one it lacks.
    engine.setSampleRate(96000);
    // Item 0 is also the item for 8000, so the menu alone doesn't tell the two rates apart.
    EXPECT_EQ(engine.rateMenuItem(), 0);
    engine.setSampleRate(44100);
    EXPECT_EQ(engine.rateMenuItem(), 5);

    // The tag dialog's OK stores the tag.
    engine.getTag()->artist = CmStr("Someone");
    report(engine, OggEngine::kTagDialogOkTag, 1);
    // A separate tag object loads from the stored settings, so the artist can't come from the
    // engine's own tag in memory.
    ID3v1Tag stored;
    stored.loadSettings();
    EXPECT_STREQ(stored.artist.text(), "Someone");
}

TEST_F(OggEngineTest, TheSaveDialogsOkIsTakenAndNothingElse)
{
    OggEngine engine;
    for (const char* type : {"OkClicked", "CancelClicked", "NewFileType", "Other"}) {
        SCOPED_TRACE(type);
        auto* message = new FMessage("FileSelector");
        message->setObject("Type", new CmString(type), 1);
        // The first three types return true and only "Other" returns false. Wrapping the type in
        // std::string compares the text and not the pointers.
        EXPECT_EQ(engine.handleMessage(message), std::string(type) != "Other");
        message->release();
    }
}

TEST_F(OggEngineTest, PreparedFilesAre16BitWithTheEnginesSettings)
{
    for (const bool insert : {true, false}) {
        SCOPED_TRACE(insert);
        OggEngine engine;
        formatEngine(engine, 1, 4, 22050);
        engine.setQuality(0.5f);
        // Quality and tag are set before prepare, which attaches them to the file it creates.
        engine.getTag()->insert = insert;
        engine.getTag()->title = CmStr("Take");
        ASSERT_TRUE(engine.prepare(FNPath(file("p.ogg").c_str(), kPathFile)));
        AudioFile* out = engine.getFile(0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->getBitsPerSample(), 16);
        EXPECT_EQ(out->getSampleType(), kSampleSigned);
        EXPECT_EQ(out->getNumChannels(), 1);
        EXPECT_EQ(out->isBigEndian(), 0);
        // The cast gives null for a missing attribute as well as for one of another type, so the
        // next check covers both.
        auto* settings = dynamic_cast<OggEncoderAttribute*>(out->getObjectAttribute(OggEncoderAttribute::kName));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->quality, 0.5f);
        // With insert on, the file holds the engine's own tag object, not an equal copy. With it
        // off, that object must not be attached.
        EXPECT_EQ(out->getObjectAttribute("ID3v1Tag") == engine.getTag(), insert);
        std::vector<int16_t> block(4410);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = sourceSample(0, int64_t(i));
        // encode takes and returns bytes, not frames: 4410 mono frames of 16 bits are 8820 bytes.
        EXPECT_EQ(engine.encode(0, int32_t(block.size() * 2), block.data()), int32_t(block.size() * 2));
        ASSERT_TRUE(engine.finish());

        auto* path = new FNPath(file("p.ogg").c_str(), kPathFile);
        auto* back = new AudioFile(path);
        path->release();
        // The codec is lossy, so only length, rate and tag are compared here, but the length must
        // still be exact.
        EXPECT_EQ(back->getLength(), 4410);
        EXPECT_EQ(back->getSampleRate(), 22050.0);
        auto* tag = dynamic_cast<ID3v1Tag*>(back->getObjectAttribute("ID3v1Tag"));
        // A tag object is expected even without insert; only its title is empty then.
        ASSERT_NE(tag, nullptr);
        EXPECT_STREQ(tag->title.text(), insert ? "Take" : "") << "without insert no comments";
        back->release();
    }
}

TEST_F(OggEngineTest, AMixdownExportsAndPlaysElsewhere)
{
    // A start other than 0 shows that the export begins at the requested frame, since each result
    // is compared with the source at start + f.
    const int64_t start = 300, end = 300 + 44100;
    for (const int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const MixdownExportResult result =
            exportThrough<OggEngine>("OggEngine", channels, "Mix.ogg", start, end, [](OggEngine&) {});
        ASSERT_TRUE(result.ok()) << result.message;
        ASSERT_EQ(result.files.size(), 1u);

        const WaveContents back = readWave(result.files[0]);
        ASSERT_TRUE(back.opened);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.frames, end - start);
        double signal = 0, noise = 0;
        for (int64_t f = 0; f < back.frames; ++f)
            for (int32_t c = 0; c < channels; ++c) {
                // Mono is expected to be the average of both source channels, so 1000 and 3000
                // give 2000.
                const double want = channels == 1
                                        ? (double(sourceSample(0, start + f)) + sourceSample(1, start + f)) * 0.5
                                        : double(sourceSample(c, start + f));
                const double got = back.sample16(c, f);
                signal += want * want;
                noise += (want - got) * (want - got);
            }
        // Above 20 dB means the signal carries more than 100 times the energy of the error. The
        // floor of 1.0 avoids dividing by zero if the samples match exactly.
        EXPECT_GT(10.0 * std::log10(signal / std::max(noise, 1.0)), 20.0);

        if (haveTool("oggdec")) {
            // The options ask for raw signed 16-bit little-endian samples on standard output.
            // Without a header the size is exact: 88200 bytes for mono and 176400 for stereo.
            const std::string decoded = output("oggdec -Q -R -b 16 -e 0 -s 1 -o - '" + result.files[0] + "'", false);
            EXPECT_EQ(int64_t(decoded.size()), (end - start) * channels * 2);
        }
    }
}

}} // namespace
} // namespace lumetra::test
