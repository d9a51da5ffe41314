// The MP3 export engine: its stored settings, the format list the codec module offers and how
// the menus keep within it, the files it prepares, and whole exports through the render read
// back by our decoder and by the reference tools.
#include "ExportTestSupport.h"

#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/MP3FileHandler.h"
#include "audio/files/codecs/MP3ProCodec.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "project/export/MP3ProEngine.h"
#include "project/export/OggEngine.h"
#include "ui/controls/UValue.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class MP3ProEngineTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        FDefaultPool::removeSection(MP3ProEngine::kSection, 0);
        FDefaultPool::removeSection(ID3v1Tag::kSection, 0);
        if (!MP3ProLibrary::encoderAvailable())
            GTEST_SKIP() << "the MP3 codec module is not built";
    }
};

// A value of the options view reporting to the engine under the tag.
struct Control {
    Control(MP3ProEngine& engine, int32_t tag, bool list = false) : value(list ? new UStringListValue : new UValue)
    {
        value->setOwner(&engine, tag);
    }
    ~Control() { value->release(); }
    UValue* value;
};

TEST_F(MP3ProEngineTest, TheSettingsAreSeededAndMp3ProIsNeverRestored)
{
    ASSERT_TRUE(MP3ProEngine::startUp());
    FDefaults* section = FDefaultPool::getSection(MP3ProEngine::kSection, 0, true);
    int32_t format = -1, quality = -1, pro = -1;
    ASSERT_TRUE(section->lookupInt(MP3ProEngine::kFormatKey, format));
    ASSERT_TRUE(section->lookupInt(MP3ProEngine::kQualityKey, quality));
    ASSERT_TRUE(section->lookupInt(MP3ProEngine::kProKey, pro));
    EXPECT_EQ(format, 0);
    EXPECT_EQ(quality, 2);
    EXPECT_EQ(pro, 0);
    {
        MP3ProEngine engine;
        EXPECT_EQ(engine.qualityItem(), 2) << "a new section shows Highest";
        EXPECT_EQ(engine.getFormatIndex(), 0);
        EXPECT_EQ(engine.getNumChannels(), 2);
        EXPECT_EQ(engine.getSampleSize(), 2);
        for (int32_t i = 0; i < MP3ProEngine::kSwitchCount; ++i)
            EXPECT_TRUE(engine.getSwitch(i)) << i;
        engine.applyMp3Control(MP3ProEngine::kProTag, 1);
        EXPECT_TRUE(engine.isPro());
        engine.applyMp3Control(MP3ProEngine::kQualityTag, 0);
        engine.setFormatIndex(5);
        engine.saveSettings();
    }
    ASSERT_TRUE(section->lookupInt(MP3ProEngine::kProKey, pro));
    EXPECT_EQ(pro, 1) << "saved";
    MP3ProEngine again;
    EXPECT_FALSE(again.isPro()) << "but not restored";
    EXPECT_EQ(again.qualityItem(), 0);
    EXPECT_EQ(again.getFormatIndex(), 5);
    // A section that holds something keeps it at start-up.
    ASSERT_TRUE(MP3ProEngine::startUp());
    EXPECT_EQ(MP3ProEngine().getFormatIndex(), 5);
}

TEST_F(MP3ProEngineTest, TheFormatListFollowsRateChannelsAndMode)
{
    MP3ProEngine engine;
    Control formats(engine, MP3ProEngine::kFormatTag, true);
    engine.setFormatMenu(static_cast<UStringListValue*>(formats.value));
    auto* menu = engine.getFormatMenu();
    struct Case {
        int32_t rate, channels;
        int32_t count;
        const char* first;
        const char* last;
    };
    // The MPEG-1 rates (14 bit rates each) and, with the all-rates switch the engine passes,
    // the MPEG-2 and 2.5 ones (14 each), never above the source's rate.
    const Case cases[] = {
        {44100, 2, 14 * 8, "320 kBit/s; 44.100 kHz; Stereo", "8 kBit/s; 8.000 kHz; Stereo"},
        {48000, 1, 14 * 9, "320 kBit/s; 48.000 kHz; Mono", "8 kBit/s; 8.000 kHz; Mono"},
        {32000, 2, 14 * 7, "320 kBit/s; 32.000 kHz; Stereo", "8 kBit/s; 8.000 kHz; Stereo"},
        {22050, 1, 14 * 5, "160 kBit/s; 22.050 kHz; Mono", "8 kBit/s; 8.000 kHz; Mono"},
        {8000, 2, 14, "160 kBit/s; 8.000 kHz; Stereo", "8 kBit/s; 8.000 kHz; Stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        engine.setSampleRate(c.rate);
        engine.setNumChannels(c.channels);
        EXPECT_EQ(engine.fillFormatMenu(), c.count);
        ASSERT_EQ(menu->countStrings(), c.count);
        EXPECT_STREQ(menu->getStringAt(0), c.first);
        EXPECT_STREQ(menu->getStringAt(c.count - 1), c.last);
    }
    // A stored format past the end of a list becomes its last entry, and the menu shows it.
    engine.setSampleRate(8000);
    for (const auto& [stored, shown] : {std::pair{12, 12}, std::pair{13, 13}, std::pair{14, 13}, std::pair{500, 13}}) {
        SCOPED_TRACE(stored);
        engine.setFormatIndex(stored);
        engine.fillFormatMenu();
        EXPECT_EQ(engine.getFormatIndex(), shown);
        EXPECT_EQ(menu->getValue(), shown);
    }
    // A choice in the menu past the list is held at its end.
    engine.applyMp3Control(MP3ProEngine::kFormatTag, 20);
    EXPECT_EQ(engine.getFormatIndex(), 13);
    // mp3PRO coding does not exist here: no formats, an empty menu.
    engine.applyMp3Control(MP3ProEngine::kProTag, 1);
    EXPECT_EQ(engine.getFormatCount(), 0);
    EXPECT_EQ(menu->countStrings(), 0);
    EXPECT_EQ(engine.getFormatIndex(), 0);
    engine.setFormatMenu(nullptr);
    EXPECT_EQ(engine.fillFormatMenu(), 0) << "without a menu nothing is filled";
}

TEST_F(MP3ProEngineTest, StereoWithoutFormatsTurnsToMonoAndRatesStepOnceEach)
{
    MP3ProEngine engine;
    Control formats(engine, MP3ProEngine::kFormatTag, true);
    engine.setFormatMenu(static_cast<UStringListValue*>(formats.value));
    Control stereo(engine, MP3ProEngine::kStereoTag);
    Control rates(engine, MP3ProEngine::kRateMenuTag, true);
    for (const char* text : OggEngine::kRateTexts)
        static_cast<UStringListValue*>(rates.value)->appendString(text);
    engine.setRateMenu(rates.value);

    // With formats, stereo stays stereo.
    engine.setNumChannels(1);
    stereo.value->changeValue(1);
    EXPECT_EQ(engine.getNumChannels(), 2);
    EXPECT_EQ(stereo.value->getValue(), 1);
    EXPECT_GT(engine.getFormatCount(), 0);
    // In mp3PRO mode no rate has formats: stereo turns back to mono.
    engine.applyMp3Control(MP3ProEngine::kProTag, 1);
    stereo.value->changeValue(1);
    EXPECT_EQ(engine.getNumChannels(), 1);
    EXPECT_EQ(stereo.value->getValue(), 0);
    // A rate without formats moves the menu on, each rate once, and ends: from any but the last
    // it climbs to the last, whose way back was tried; from the last it goes back one, whose
    // way on was tried.
    const struct {
        int32_t chosen, endsAt;
    } steps[] = {{0, 6}, {3, 6}, {5, 6}, {6, 5}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.chosen);
        rates.value->changeValue(s.chosen);
        EXPECT_EQ(rates.value->getValue(), s.endsAt);
        EXPECT_EQ(engine.getSampleRate(), OggEngine::kRates[s.endsAt]);
    }
    // Back to plain MP3: a rate with formats is taken as chosen.
    engine.applyMp3Control(MP3ProEngine::kProTag, 0);
    rates.value->changeValue(1);
    EXPECT_EQ(rates.value->getValue(), 1);
    EXPECT_EQ(engine.getSampleRate(), 11025);
    EXPECT_GT(engine.getFormatCount(), 0);
    engine.setFormatMenu(nullptr);
    engine.setRateMenu(nullptr);
}

TEST_F(MP3ProEngineTest, PreparedFilesCarryTheSwitchesQualityFormatAndTag)
{
    const struct {
        int32_t quality;
        int16_t word0;
        bool insert;
        int32_t offSwitch;
        int32_t flags;
    } cases[] = {{0, 7, true, -1, 2 | 8 | 64 | 128 | 32 | 16 | 4},
                 {1, 5, false, 0, 8 | 64 | 128 | 32 | 16 | 4},
                 {2, 2, true, 6, 2 | 8 | 64 | 128 | 32 | 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        MP3ProEngine engine;
        formatEngine(engine, 1, 4, 22050);
        engine.applyMp3Control(MP3ProEngine::kQualityTag, c.quality);
        if (c.offSwitch >= 0)
            engine.setSwitch(c.offSwitch, false);
        engine.getTag()->insert = c.insert;
        engine.getTag()->title = CmStr("Take");
        engine.setFormatIndex(14 * 5 - 1); // the last: 8 kbit/s at 8 kHz
        const std::string path = file("p.mp3");
        ASSERT_TRUE(engine.prepare(FNPath(path.c_str(), kPathFile)));
        AudioFile* out = engine.getFile(0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->getBitsPerSample(), 16);
        EXPECT_EQ(out->getNumChannels(), 1);
        auto* settings = dynamic_cast<MP3EncoderAttribute*>(out->getObjectAttribute(MP3EncoderAttribute::kName));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->flags, c.flags);
        EXPECT_EQ(settings->word0, c.word0) << "the quality menu reaches the encoder";
        auto* chosen =
            dynamic_cast<MP3ProFormatListAttribute*>(out->getObjectAttribute(MP3ProFormatListAttribute::kName));
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->index, 14 * 5 - 1);
        EXPECT_EQ(out->getObjectAttribute("ID3v1Tag") == engine.getTag(), c.insert);
        std::vector<int16_t> block(22050);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = sourceSample(0, int64_t(i));
        EXPECT_EQ(engine.encode(0, int32_t(block.size() * 2), block.data()), int32_t(block.size() * 2));
        ASSERT_TRUE(engine.finish());
        if (haveTool("ffprobe")) {
            const std::string probe =
                "ffprobe -v error -of csv=p=0 -show_entries stream=sample_rate,bit_rate '" + path + "'";
            EXPECT_EQ(output(probe, false), "8000,8000\n");
        }
        auto* back = new AudioFile(new FNPath(path.c_str(), kPathFile));
        back->getPath()->release();
        EXPECT_EQ(back->getSampleRate(), 8000.0);
        auto* tag = dynamic_cast<ID3v1Tag*>(back->getObjectAttribute("ID3v1Tag"));
        EXPECT_EQ(tag != nullptr, c.insert) << "the tag only when inserted";
        back->release();
    }
}

TEST_F(MP3ProEngineTest, AMixdownExportsAndPlaysElsewhere)
{
    const int64_t start = 300, end = 300 + 44100;
    for (const int32_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // The sixth format: 128 kbit/s at 44.1 kHz.
        const MixdownExportResult result = exportThrough<MP3ProEngine>(
            "MP3ProEngine", channels, "Mix é.mp3", start, end, [](MP3ProEngine& engine) { engine.setFormatIndex(5); });
        ASSERT_TRUE(result.ok()) << result.message;
        ASSERT_EQ(result.files.size(), 1u);

        const WaveContents back = readWave(result.files[0]);
        ASSERT_TRUE(back.opened);
        EXPECT_EQ(back.channels, channels);
        // The Info frame leaves the encoder's delay and padding out: the length exported.
        EXPECT_EQ(back.frames, end - start);
        if (haveTool("mpg123")) {
            const std::string decoded = output("mpg123 -q -s -e s16 '" + result.files[0] + "'", false);
            EXPECT_EQ(int64_t(decoded.size()), back.frames * channels * 2);
        }
        if (haveTool("ffprobe")) {
            const std::string probe =
                "ffprobe -v error -of csv=p=0 -show_entries stream=channels,bit_rate '" + result.files[0] + "'";
            // The first line: the LAME tag's radio gain follows as the stream's side data.
            const std::string probed = output(probe, false);
            EXPECT_EQ(probed.rfind(std::to_string(channels) + ",128000", 0), 0u) << probed;
        }
    }
}

TEST_F(MP3ProEngineTest, TheSaveDialogsOkIsTakenAndNothingElse)
{
    MP3ProEngine engine;
    for (const char* type : {"OkClicked", "CancelClicked", "NewFileType", "Other"}) {
        SCOPED_TRACE(type);
        auto* message = new FMessage("FileSelector");
        message->setObject("Type", new CmString(type), 1);
        EXPECT_EQ(engine.handleMessage(message), std::string(type) != "Other");
        message->release();
    }
    EXPECT_EQ(engine.getFileType(), MP3FileHandler::getFileType(0));
}

}} // namespace
} // namespace lumetra::test
