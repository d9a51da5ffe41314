// The coder engine base and the PCM engines: stored settings and their archive form, the
// controls of the options view, the files an export prepares and how they are named, what
// encode takes, the Wave header of more than two channels and its channel order, and that
// an export that fails or is thrown away leaves nothing behind.

#include "ExportTestSupport.h"

#include "audio/files/formats/CodecAttributes.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "ui/controls/UValue.h"

#include <cstring>
#include <fstream>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Both helpers resolve short names through the fixture's file(), so a test that prepares
// target("six2.wav") and reads bytes("six2.wav") means the same file in the test folder.
class PcmEngineTest : public ExportFixture {
protected:
    FNPath target(const std::string& name) const { return FNPath(file(name).c_str(), kPathFile); }
    // A file that cannot be opened gives an empty vector, not an error, so callers assert the size
    // before they index into the result.
    std::vector<uint8_t> bytes(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Neither reader checks its range: le16 needs at + 1 inside the vector and le32 needs at + 3. The
// bytes 0x80 0xBB give 0x80 | 0xBB << 8 = 0xBB80, which is 48000.
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// Its second file cannot be prepared.
class FailingSecondFile : public WaveEngine {
public:
    // Counts attempts, the refused one included, so a test can tell that a second file was tried
    // and a third was not.
    int32_t prepared = 0;

protected:
    // The count goes up before the comparison: the first call sees 1 < 2 and makes a real file,
    // the second sees 2 < 2 and returns false without reaching WaveEngine.
    bool prepareFile(AudioFile& file) override { return ++prepared < 2 && WaveEngine::prepareFile(file); }
};


TEST_F(PcmEngineTest, WithoutStoredSettingsAnEngineStartsAtTheTablesDefaults)
{
    // The bare base has no file type and no files of its own: initDefaults, prepare and finish
    // answer false, encode takes 0 bytes, and there is no options view.
    CoderEngine base;
    EXPECT_EQ(base.getNumChannels(), 2) << "the constructor's own values before any load";
    EXPECT_TRUE(base.wantsMasterEffects());
    EXPECT_FALSE(base.initDefaults());
    EXPECT_EQ(base.getFileType(), nullptr);
    EXPECT_FALSE(base.prepare(target("x.wav")));
    EXPECT_EQ(base.encode(0, 4, nullptr), 0);
    EXPECT_FALSE(base.finish());
    EXPECT_EQ(base.createOptionsView(true), nullptr);
    EXPECT_EQ(base.getOriginTime(), 0.0);

    WaveEngine wave;
    AiffEngine aiff;
    SDIIEngine sdii;
    // The casts give the braced list one element type; three different pointer types would not
    // deduce.
    for (CommonEngine* engine : {static_cast<CommonEngine*>(&wave), static_cast<CommonEngine*>(&aiff),
                                 static_cast<CommonEngine*>(&sdii)}) {
        SCOPED_TRACE(engine->getClassName());
        EXPECT_EQ(engine->getSampleSize(), 2);
        EXPECT_EQ(engine->getSampleRate(), 44100);
        EXPECT_EQ(engine->getNumChannels(), 2) << "stereo, as the master";
        EXPECT_FALSE(engine->isSplit());
        EXPECT_TRUE(engine->wantsAutomation());
        EXPECT_TRUE(engine->wantsEffects());
        // The bare base answered true above, so this flag differs between the constructor's value
        // and the default that applies when a section holds no entry.
        EXPECT_FALSE(engine->wantsMasterEffects());
        EXPECT_FALSE(engine->importsToPool());
        EXPECT_FALSE(engine->importsToTrack());
        EXPECT_EQ(engine->getCompressionRatio(), 1.0);
        EXPECT_TRUE(engine->initDefaults());
    }
    EXPECT_TRUE(wave.isLittleEndian());
    EXPECT_FALSE(aiff.isLittleEndian());
    EXPECT_FALSE(sdii.isLittleEndian());
    EXPECT_STREQ(wave.getFileType()->getDescription(), "Wave File");
    EXPECT_STREQ(aiff.getFileType()->getDescription(), "AIFF File");
    EXPECT_STREQ(sdii.getFileType()->getDescription(), "SoundDesigner II File");
    EXPECT_EQ(CommonEngine().getFileType(), nullptr) << "not offered itself";
}

TEST_F(PcmEngineTest, StoredSettingsLoadWithinWhatAFileCanTake)
{
    // A row stores a single key, and its remaining columns repeat the defaults, so a key that
    // disturbs another setting fails too.
    struct Case {
        const char* what;
        const char* key;
        double value; // stored as an int, but "Sample Rate" as a double
        int32_t size, rate, channels; // two channels, the master's, unless stored
        bool automation, effects, masterEffects;
    };
    // A value outside its range falls back to the default and is not clamped: size 5 gives 2, not
    // 4, and rate 384001 gives 44100. The accepted ranges are 1 to 4 bytes, 1000 to 384000 Hz and
    // 1 to 8 channels. Negative flags differ: -1 turns automation and effects off but master
    // effects on.
    const Case cases[] = {
        {"size 0", "Sample Size In Bytes", 0, 2, 44100, 2, true, true, false},
        {"size 1", "Sample Size In Bytes", 1, 1, 44100, 2, true, true, false},
        {"size 4", "Sample Size In Bytes", 4, 4, 44100, 2, true, true, false},
        {"size 5", "Sample Size In Bytes", 5, 2, 44100, 2, true, true, false},
        {"rate 0", "Sample Rate", 0, 2, 44100, 2, true, true, false},
        {"rate 999", "Sample Rate", 999, 2, 44100, 2, true, true, false},
        {"rate 1000", "Sample Rate", 1000, 2, 1000, 2, true, true, false},
        {"rate 48000.9 truncated", "Sample Rate", 48000.9, 2, 48000, 2, true, true, false},
        {"rate 384000", "Sample Rate", 384000, 2, 384000, 2, true, true, false},
        {"rate 384001", "Sample Rate", 384001, 2, 44100, 2, true, true, false},
        {"channels 0", "NbChannels", 0, 2, 44100, 2, true, true, false},
        {"channels 1", "NbChannels", 1, 2, 44100, 1, true, true, false},
        {"channels 8", "NbChannels", 8, 2, 44100, 8, true, true, false},
        {"channels 9", "NbChannels", 9, 2, 44100, 2, true, true, false},
        {"automation -1", "Automation", -1, 2, 44100, 2, false, true, false},
        {"automation 0", "Automation", 0, 2, 44100, 2, false, true, false},
        {"effects 2", "Effects", 2, 2, 44100, 2, true, true, false},
        {"effects -1", "Effects", -1, 2, 44100, 2, true, false, false},
        {"master effects -1", "Master Effects", -1, 2, 44100, 2, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs an empty section. If keys stayed, the last row would still find "Effects"
        // at -1 from the row before it and its expected true for effects would fail.
        FDefaultPool::removeSection(WaveEngine::kSection, 0);
        FDefaults* section = FDefaultPool::getSection(WaveEngine::kSection, 0, true);
        // The rate has to go in as a double; through the int branch 48000.9 would lose its
        // fraction here and the row would no longer test the truncation on loading.
        if (std::string(c.key) == "Sample Rate")
            section->setDouble(c.key, c.value);
        else
            section->setInt(c.key, int32_t(c.value));
        // Built only after the section is filled, because the constructor is what reads the
        // settings; no load is called here.
        WaveEngine engine;
        EXPECT_EQ(engine.getSampleSize(), c.size);
        EXPECT_EQ(engine.getSampleRate(), c.rate);
        EXPECT_EQ(engine.getNumChannels(), c.channels);
        EXPECT_EQ(engine.wantsAutomation(), c.automation);
        EXPECT_EQ(engine.wantsEffects(), c.effects);
        EXPECT_EQ(engine.wantsMasterEffects(), c.masterEffects);
    }

    // Each engine keeps its own section; the base's is "CoderEngine".
    WaveEngine wave;
    // After the engine come channels, bytes per sample, rate and split, so this is 24-bit stereo
    // at 96000 Hz in separate files.
    formatEngine(wave, 2, 3, 96000, true);
    wave.setImportToTrack(true);
    wave.saveSettings();
    // The last argument is false here and true where a section is to be created, so the section
    // must already be there from saveSettings.
    EXPECT_EQ(FDefaultPool::getSection(WaveEngine::kSection, 0, false)->getDouble("Sample Rate"), 96000.0);
    WaveEngine back;
    EXPECT_EQ(back.getSampleSize(), 3);
    EXPECT_EQ(back.getNumChannels(), 2);
    EXPECT_TRUE(back.isSplit());
    EXPECT_TRUE(back.importsToTrack());
    // Wave has just stored 3 bytes, so a section shared between the two engines would give 3 here.
    EXPECT_EQ(AiffEngine().getSampleSize(), 2);
    CoderEngine base;
    base.saveSettings();
    EXPECT_NE(FDefaultPool::getSection(CoderEngine::kSection, 0, false), nullptr);
}

TEST_F(PcmEngineTest, TheArchiveFormIsBigEndianAndACloneCopiesTheSettings)
{
    AiffEngine engine;
    formatEngine(engine, 6, 3, 48000, true);
    engine.setEffects(false);
    engine.setImportToPool(true);
    // The maximum, the ratio and the exported path are set for the clone further down. They take
    // no bytes in the archive, whose 24 bytes are used up by three numbers and six flags.
    engine.setMaxChannels(6);
    engine.setCompressionRatio(4.0);
    engine.addExportedPath(target("a.aif"));
    // The stream is counted and outlives both archives: it is written through one, inspected,
    // rewound, read through the other and released once after that.
    auto* stream = new FMemoryStream();
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(engine.write(archive));
    }
    // Three 32-bit numbers, then six 16-bit flags, high byte first: 0x0000BB80 is 48000. The flags
    // read split 1, automation 1, effects and master effects 0, pool 1, track 0. A change of order
    // or width makes archives already written unreadable, so this table should change only on
    // purpose.
    const std::vector<uint8_t> golden = {0x00, 0x00, 0xBB, 0x80, 0, 0, 0, 3, 0, 0, 0, 6, // rate, size, channels
                                         0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}; // split ... track
    ASSERT_EQ(stream->getSize(), int64_t(golden.size()));
    EXPECT_EQ(std::vector<uint8_t>(stream->getBuffer(), stream->getBuffer() + stream->getSize()), golden);
    // Writing left the position at the end; without the rewind the first read would find no bytes.
    stream->seek(0, kSeekFromStart);
    // A Wave engine reads what an AIFF engine wrote, so the form carries settings only and is not
    // bound to the class that wrote it.
    WaveEngine read;
    {
        FBinaryArchive archive(stream, false);
        ASSERT_TRUE(read.read(archive));
        // The first read has used up the 24 bytes, so this one starts at the end. The checks below
        // come after it and therefore also require that a failed read leaves the loaded values as
        // they were.
        EXPECT_FALSE(read.read(archive)) << "a short archive fails";
    }
    stream->release();
    EXPECT_EQ(read.getSampleRate(), 48000);
    EXPECT_EQ(read.getNumChannels(), 6);
    EXPECT_TRUE(read.isSplit());
    EXPECT_FALSE(read.wantsEffects());
    EXPECT_TRUE(read.importsToPool());

    CmObject* copy = engine.clone();
    // The cast fails if clone() makes an object of a base class, which would lose the AIFF
    // behaviour although the settings were right. The reference is given back through copy at the
    // end.
    auto* clone = dynamic_cast<AiffEngine*>(copy);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getSampleSize(), 3);
    EXPECT_EQ(clone->getMaxChannels(), 6);
    EXPECT_EQ(clone->getCompressionRatio(), 4.0);
    ASSERT_NE(clone->getExportedPath(0), nullptr);
    EXPECT_EQ(clone->getExportedPath(0)->nativePath(), file("a.aif"));
    // One path was added, so index 1 is just past the end; both it and a negative index must give
    // null.
    EXPECT_EQ(clone->getExportedPath(1), nullptr);
    EXPECT_EQ(clone->getExportedPath(-1), nullptr);
    copy->release();
}

TEST_F(PcmEngineTest, TheIncludeAndImportControlsAndTheirCoupling)
{
    WaveEngine engine;
    // The rule under test is that a track import implies a pool import. Switching the track on
    // pulls the pool on, and switching the pool off takes the track with it.
    report(engine, CoderEngine::kTrackTag, 1);
    EXPECT_TRUE(engine.importsToTrack());
    EXPECT_TRUE(engine.importsToPool()) << "a track import goes through the pool";
    report(engine, CoderEngine::kPoolTag, 0);
    EXPECT_FALSE(engine.importsToPool());
    EXPECT_FALSE(engine.importsToTrack());
    report(engine, CoderEngine::kPoolTag, 1);
    EXPECT_TRUE(engine.importsToPool());
    EXPECT_FALSE(engine.importsToTrack()) << "the pool alone leaves the track as it was";
    // Each of the three is reported as the opposite of its default (on, on, off), so a tag that is
    // ignored or mixed up with another shows in the checks.
    report(engine, CoderEngine::kAutomationTag, 0);
    report(engine, CoderEngine::kEffectsTag, 0);
    report(engine, CoderEngine::kMasterEffectsTag, 1);
    EXPECT_FALSE(engine.wantsAutomation());
    EXPECT_FALSE(engine.wantsEffects());
    EXPECT_TRUE(engine.wantsMasterEffects());
    report(engine, 99, 1); // no control of the engine
    EXPECT_FALSE(engine.wantsAutomation());
}

TEST_F(PcmEngineTest, TheMenusSetWhatTheyShowAndShowWhatWillBeWritten)
{
    WaveEngine engine;
    // The last two channel items stand for the speaker count, so it must be known before they are
    // reported; with 6 they mean six channels.
    engine.setMaxChannels(6);
    struct Case {
        int32_t item;
        bool split;
        int32_t channels;
    };
    // Item 0 is mono, 1 and 2 are stereo, 3 and 4 the maximum; the odd items are the split ones.
    // Both directions are checked: reporting item 3 gives split with 6 channels, and those
    // settings must lead channelsItem() back to 3.
    const Case channelCases[] = {{0, false, 1}, {1, true, 2}, {2, false, 2}, {3, true, 6}, {4, false, 6}};
    for (const Case& c : channelCases) {
        report(engine, CommonEngine::kChannelsTag, c.item);
        EXPECT_EQ(engine.isSplit(), c.split) << c.item;
        EXPECT_EQ(engine.getNumChannels(), c.channels) << c.item;
        EXPECT_EQ(engine.channelsItem(), c.item);
    }
    report(engine, CommonEngine::kChannelsTag, 5);
    EXPECT_EQ(engine.getNumChannels(), 6) << "an item past the table changes nothing";

    // The position in this table is the menu item, so item 5 must give 44100. A rate inserted in
    // the menu shifts the items after it and has to be inserted here at the same place.
    const int32_t rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 64000, 88200, 96000};
    for (int32_t item = 0; item < 10; ++item) {
        report(engine, CommonEngine::kRateTag, item);
        EXPECT_EQ(engine.getSampleRate(), rates[item]);
        EXPECT_EQ(engine.rateItem(), item);
    }
    // Item 10 is one past the table, and the rate stays at the 96000 that item 9 has set.
    report(engine, CommonEngine::kRateTag, 10);
    EXPECT_EQ(engine.getSampleRate(), 96000);
    engine.setSampleRate(44056);
    EXPECT_EQ(engine.rateItem(), 10) << "a rate without an item gets one of its own";

    // The item is the sample size less one: item 0 is one byte, item 2 is three bytes.
    for (int32_t item = 0; item < 3; ++item) {
        report(engine, CommonEngine::kResolutionTag, item);
        EXPECT_EQ(engine.getSampleSize(), item + 1);
        EXPECT_EQ(engine.resolutionItem(), item);
    }
    // Set directly, since the loop above covers only items 0 to 2; four bytes must not be shown as
    // one of those.
    engine.setSampleSize(4);
    EXPECT_EQ(engine.resolutionItem(), 3) << "32 bits are shown as what they are";
}

TEST_F(PcmEngineTest, InitDefaultsTakesTheSpeakerCountForMoreThanTwoChannels)
{
    // One and two channels stay as they are. Above two the maximum replaces the count in either
    // direction: 3 of 8 becomes 8 and 6 of 2 becomes 2. A maximum of 0 gives no count to take, so
    // 6 stays 6.
    struct Case {
        int32_t channels, maxChannels, result;
    } cases[] = {{1, 8, 1}, {2, 8, 2}, {3, 8, 8}, {6, 8, 8}, {6, 0, 6}, {6, 2, 2}};
    for (const Case& c : cases) {
        SDIIEngine engine;
        engine.setNumChannels(c.channels);
        engine.setMaxChannels(c.maxChannels);
        EXPECT_TRUE(engine.initDefaults());
        EXPECT_EQ(engine.getNumChannels(), c.result) << c.channels << " of " << c.maxChannels;
    }
}

TEST_F(PcmEngineTest, FileSelectorEventsCloseTheOptionDialog)
{
    WaveEngine engine;
    // A message is taken only if its name is "FileSelector" and its "Type" is one of the three
    // closing events. The other rows break one condition each: another event, no type, another
    // sender name.
    struct Case {
        const char* name;
        const char* type;
        bool taken;
    } cases[] = {{"FileSelector", "NewFileType", true}, {"FileSelector", "OkClicked", true},
                 {"FileSelector", "CancelClicked", true}, {"FileSelector", "FolderChanged", false},
                 {"FileSelector", nullptr, false}, {"Other", "OkClicked", false}};
    for (const Case& c : cases) {
        auto* message = new FMessage(c.name);
        // For the row with a null type no "Type" object is attached, so the engine has to cope
        // with a missing entry and not just an unknown text.
        if (c.type)
            message->setObject("Type", new CmString(c.type), 1);
        EXPECT_EQ(engine.handleMessage(message), c.taken) << c.name << " " << (c.type ? c.type : "-");
        message->release();
    }
}

TEST_F(PcmEngineTest, SplitFilesAreNamedAfterTheirChannelsAndNeverOverAnother)
{
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the first engine looks for free names.
    std::ofstream(file("TakenL.wav")) << "kept";
    struct Case {
        const char* path;
        int32_t channels;
        std::vector<std::string> names;
    };
    // Two channels get L and R, other counts are numbered from 1. Without an extension the dot
    // remains, as in "MixL.". Only the name already taken gets "-01"; its partner stays
    // "TakenR.wav". Rows share one folder and their files stay there, so a new row must not
    // produce a name used by an earlier one, or it would get a suffix too.
    const Case cases[] = {
        {"Mix.wav", 2, {"MixL.wav", "MixR.wav"}},
        {"Mix.wav", 6, {"Mix1.wav", "Mix2.wav", "Mix3.wav", "Mix4.wav", "Mix5.wav", "Mix6.wav"}},
        {"Mix", 2, {"MixL.", "MixR."}},
        {"Taken.wav", 2, {"TakenL-01.wav", "TakenR.wav"}},
        {"Träume.wav", 3, {"Träume1.wav", "Träume2.wav", "Träume3.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WaveEngine engine;
        formatEngine(engine, c.channels, 2, 44100, true);
        // The final names are already known after prepare, before a sample has been written.
        ASSERT_TRUE(engine.prepare(target(c.path)));
        ASSERT_EQ(engine.getExportedPathCount(), int32_t(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(engine.getExportedPath(int32_t(i))->nativePath(), file(c.names[i]));
        // No samples were encoded, yet finish must leave complete files: each one opens below as a
        // mono Wave.
        ASSERT_TRUE(engine.finish());
        for (const std::string& name : c.names) {
            const WaveContents wave = readWave(file(name));
            EXPECT_TRUE(wave.opened) << name;
            EXPECT_EQ(wave.channels, 1);
        }
    }
    // The file that was there first must keep its content, not only its name.
    std::ifstream kept(file("TakenL.wav"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "kept");
}

TEST_F(PcmEngineTest, EncodeTakesWholeFramesOfTheFilesItHas)
{
    WaveEngine engine;
    formatEngine(engine, 2, 2, 44100);
    // Four 16-bit values are two stereo frames of 4 bytes each, the unit in which encode counts
    // below.
    int16_t samples[4] = {1, 2, 3, 4};
    EXPECT_EQ(engine.encode(0, 8, samples), -1) << "not open";
    ASSERT_TRUE(engine.prepare(target("frames.wav")));
    // The answer is the number of bytes taken. 6 bytes hold one whole frame, so 4 are taken; 3
    // bytes hold none, which gives 0 and is no error. -1 is kept for a wrong channel, a negative
    // count or missing data.
    struct Case {
        const char* what;
        int16_t channel;
        int32_t bytes;
        void* data;
        int32_t answer;
    } cases[] = {
        {"two frames", 0, 8, samples, 8},
        {"a frame and a half: the whole one", 0, 6, samples, 4},
        {"less than a frame", 0, 3, samples, 0},
        {"no bytes", 0, 0, samples, 0},
        {"channel 1 of an interleaved export", 1, 8, samples, -1},
        {"negative channel", -1, 8, samples, -1},
        {"negative count", 0, -4, samples, -1},
        {"no data", 0, 4, nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.encode(c.channel, c.bytes, c.data), c.answer) << c.what;
    // 8 from the first row and 4 from the second; the remaining rows must add nothing. At 4 bytes
    // a frame that makes the 3 frames read back below.
    EXPECT_EQ(engine.getBytesWritten(), 12);
    ASSERT_TRUE(engine.finish());
    EXPECT_EQ(engine.encode(0, 4, samples), -1) << "finished";
    EXPECT_EQ(readWave(file("frames.wav")).frames, 3);
}

TEST_F(PcmEngineTest, EightBitAndFloatSamplesFollowEachFormat)
{
    struct Case {
        const char* what;
        CommonEngine* engine;
        const char* name;
        int32_t bytes;
        bool unsigned8, isFloat;
    };
    // One engine per row, declared outside the table because the rows hold plain pointers to them.
    WaveEngine wave8, wave32;
    AiffEngine aiff8, aiff32;
    SDIIEngine sdii8, sdii32;
    // One-byte samples are unsigned in Wave and signed in AIFF and Sound Designer II; four-byte
    // samples are floats in all three.
    const Case cases[] = {
        {"Wave 8", &wave8, "a.wav", 1, true, false}, {"Wave 32", &wave32, "b.wav", 4, false, true},
        {"AIFF 8", &aiff8, "a.aif", 1, false, false}, {"AIFF 32", &aiff32, "b.aif", 4, false, true},
        {"SDII 8", &sdii8, "a.sd2", 1, false, false}, {"SDII 32", &sdii32, "b.sd2", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        formatEngine(*c.engine, 2, c.bytes, 44100);
        ASSERT_TRUE(c.engine->prepare(target(c.name)));
        // Asked while the file is open, after prepare has settled the format; close(false) then
        // throws the file away, so the folder must be empty after the loop.
        EXPECT_EQ(c.engine->isUnsigned8(), c.unsigned8);
        EXPECT_EQ(c.engine->isFloat(), c.isFloat);
        EXPECT_TRUE(c.engine->close(false));
    }
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(PcmEngineTest, SixInterleavedWaveChannelsGetAnExtensibleHeaderAndTheirOrder)
{
    // Entry c names the input channel that goes to place c of the file. Place 2 takes input 4 and
    // place 4 takes input 2.
    const int32_t order[6] = {0, 1, 4, 5, 2, 7}; // 7 names no channel: that sample stays
    // Place 5 keeps its own sample because 7 is out of range, so 5 appears twice and input 3 not
    // at all. Frame 1 is therefore read back as 100, 101, 104, 105, 102, 105.
    const int32_t expected[6] = {0, 1, 4, 5, 2, 5};
    // 16-bit integers take the PCM sub-format, 32-bit floats the IEEE float one: both keep
    // the extensible form with its mask.
    for (const int32_t size : {2, 4}) {
        SCOPED_TRACE(size);
        WaveEngine engine;
        // The mask 0x3F has six bits set, one for each channel, and must turn up unchanged in the
        // header below.
        engine.setChannelLayout(0x3F, order, 6);
        engine.setMaxChannels(6);
        formatEngine(engine, 6, size, 48000);
        const std::string name = "six" + std::to_string(size) + ".wav";
        ASSERT_TRUE(engine.prepare(target(name)));
        // Twelve samples are two frames of six channels: 24 bytes for integers, 48 for floats.
        std::vector<uint8_t> frames(size_t(12 * size));
        for (int32_t i = 0; i < 12; ++i) {
            // The value tells where a sample came from: i = 10 is frame 1, channel 4, and gives
            // 104. As a float it is divided by 1000 and stays well below full scale.
            const int32_t v = 100 * (i / 6) + i % 6; // frame f, channel c: 100 f + c
            if (size == 2) {
                const auto s16 = uint16_t(v);
                std::memcpy(&frames[size_t(2 * i)], &s16, 2);
            } else {
                const float f = float(v) / 1000.0f;
                std::memcpy(&frames[size_t(4 * i)], &f, 4);
            }
        }
        ASSERT_EQ(engine.encode(0, int32_t(frames.size()), frames.data()), int32_t(frames.size()));
        ASSERT_TRUE(engine.finish());

        const std::vector<uint8_t> b = bytes(name);
        // The least such a file can hold: 12 bytes of RIFF header, 8 of chunk header, 40 of format
        // and 8 of the data chunk's header.
        ASSERT_GE(b.size(), 68u);
        // The "fmt " chunk of the extensible form, field by field.
        size_t fmt = 12;
        // Steps from chunk to chunk by the 8 header bytes plus the stored size. If no "fmt " turns
        // up, the loop runs to the end and the assertion below it fails before the fields are
        // read.
        while (fmt + 8 < b.size() && std::string(b.begin() + long(fmt), b.begin() + long(fmt) + 4) != "fmt ")
            fmt += 8 + le32(b, fmt + 4);
        ASSERT_LT(fmt + 48, b.size());
        // 16 bytes of basic format, 2 for the extension size and 22 of extension.
        EXPECT_EQ(le32(b, fmt + 4), 40u);
        // For two bytes this is 576000, or 0x08CA00, and for four 1152000, or 0x119400. Both fit
        // in three bytes, so the table below can fix the fourth at 0.
        const uint32_t perSecond = uint32_t(size * 48000 * 6);
        const std::vector<uint8_t> golden = {
            0xFE, 0xFF, 6, 0,                                     // extensible, six channels
            0x80, 0xBB, 0, 0,                                     // 48000 Hz
            uint8_t(perSecond), uint8_t(perSecond >> 8), uint8_t(perSecond >> 16), 0, // bytes per second
            uint8_t(6 * size), 0, uint8_t(8 * size), 0, 22, 0,    // block, bits, extension size
            uint8_t(8 * size), 0, 0x3F, 0, 0, 0,                  // valid bits, channel mask
            uint8_t(size == 4 ? 3 : 1), 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71,       // the float or PCM sub-format
        };
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + long(fmt) + 8, b.begin() + long(fmt) + 48), golden);

        const WaveContents wave = readWave(file(name));
        ASSERT_EQ(wave.frames, 2);
        EXPECT_EQ(wave.sampleType, size == 4 ? kSampleFloat : kSampleSigned);
        for (int32_t f = 0; f < 2; ++f)
            for (int32_t c = 0; c < 6; ++c) {
                // For frame 1, place 4 the expected input is 2, so 102 must come back.
                const int32_t want = 100 * f + expected[c];
                if (size == 2) {
                    EXPECT_EQ(wave.sample16(c, f), want) << f << " " << c;
                } else {
                    float got = 0.0f;
                    // The data is interleaved, so the sample of frame f and channel c starts at (f
                    // * 6 + c) * 4: frame 1, channel 4 is at byte 40.
                    std::memcpy(&got, &wave.data[size_t((f * 6 + c) * 4)], 4);
                    // Exact equality holds because the written and the expected value come from
                    // the same division and floats are stored unconverted.
                    EXPECT_EQ(got, float(want) / 1000.0f) << f << " " << c;
                }
            }
    }

    // Split, the same layout gives plain mono files without a codec record.
    WaveEngine split;
    split.setChannelLayout(0x3F, order, 6);
    split.setMaxChannels(6);
    formatEngine(split, 6, 2, 48000, true);
    ASSERT_TRUE(split.prepare(target("part.wav")));
    int16_t mono[2] = {7, 8};
    // In a split export the first argument picks the file, and a frame is a single sample: 4 bytes
    // are two frames for the fourth file.
    EXPECT_EQ(split.encode(3, 4, mono), 4);
    ASSERT_TRUE(split.finish());
    // Channels count from 0 and file names from 1, so channel 3 is in "part4.wav".
    const std::vector<uint8_t> part = bytes("part4.wav");
    ASSERT_GE(part.size(), 36u);
    // With "fmt " as the first chunk its fields start at 12 + 8 = 20: the format tag, then the
    // channel count at 22.
    EXPECT_EQ(le16(part, 20), 1u) << "plain PCM";
    EXPECT_EQ(le16(part, 22), 1u);
    EXPECT_EQ(readWave(file("part4.wav")).sample16(0, 1), 8);
}

TEST_F(PcmEngineTest, AFailedOrAbandonedExportLeavesNoFileAndNoSidecar)
{
    // The second file cannot be made: the first goes too, and no path is reported.
    {
        FailingSecondFile engine;
        formatEngine(engine, 2, 2, 44100, true);
        EXPECT_FALSE(engine.prepare(target("Mix.wav")));
        EXPECT_EQ(engine.prepared, 2);
        EXPECT_EQ(engine.getExportedPath(0), nullptr);
        // Checked while the engine still exists, so the clean-up must come from the failed prepare
        // itself and not from the destructor.
        EXPECT_TRUE(folderEntries().empty());
    }
    // A missing folder fails at the first.
    WaveEngine missing;
    EXPECT_FALSE(missing.prepare(target("missing/Mix.wav")));
    EXPECT_TRUE(folderEntries().empty());

    // Sound Designer II keeps its resources in a sidecar: committed with the file, or gone.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "discard");
        SDIIEngine engine;
        formatEngine(engine, 2, 3, 48000);
        ASSERT_TRUE(engine.prepare(target("take.sd2")));
        // Ten frames of two channels at 3 bytes each.
        uint8_t frames[6 * 10] = {};
        // Steps of 7, wrapping at 256, make neighbouring bytes differ, so swapped or shifted bytes
        // cannot pass the comparison.
        for (size_t i = 0; i < sizeof frames; ++i)
            frames[i] = uint8_t(i * 7);
        ASSERT_EQ(engine.encode(0, int32_t(sizeof frames), frames), int32_t(sizeof frames));
        EXPECT_TRUE(engine.close(commit));
        if (!commit) {
            EXPECT_TRUE(folderEntries().empty());
            continue;
        }
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"._take.sd2", "take.sd2"}));
        // The path is released as soon as the AudioFile is made, which relies on the file holding
        // its own reference.
        auto* path = new FNPath(file("take.sd2").c_str(), kPathFile);
        auto* sd2 = new AudioFile(path);
        path->release();
        ASSERT_TRUE(sd2->openInMode(kAudioOpenRead));
        EXPECT_EQ(sd2->getSampleRate(), 48000.0);
        EXPECT_EQ(sd2->getBitsPerSample(), 24);
        ASSERT_EQ(sd2->getLength(), 10);
        uint8_t back[sizeof frames] = {};
        sd2->setPosition(0);
        ASSERT_EQ(sd2->readFrames(10, back), 10);
        EXPECT_EQ(std::memcmp(back, frames, sizeof frames), 0) << "big-endian, as written";
        sd2->close();
        sd2->release();
    }
    // An engine released while open leaves nothing either.
    std::filesystem::remove_all(folder);
    // The committed pair from the loop has to go, but the folder itself must be there again, as
    // prepare fails in a missing one.
    std::filesystem::create_directories(folder);
    {
        // The inner scope ends with neither finish nor close, so the destructor alone must remove
        // the open file.
        AiffEngine engine;
        formatEngine(engine, 2, 2, 44100);
        ASSERT_TRUE(engine.prepare(target("gone.aif")));
    }
    EXPECT_TRUE(folderEntries().empty());
}

}} // namespace
} // namespace lumetra::test
