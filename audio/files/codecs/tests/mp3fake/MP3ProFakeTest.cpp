// The MP3 codec binding against a scripted module (FAKE_VARIANT 0), one that lacks entries (1)
// and none at all (2), each program in a folder of its own: what reaches the module, which
// statuses count as success, the end and the exceptions of a read, the drain, the alert of a
// failed format, and what works without the entries.
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/bundle/FDynamicLibrary.h"
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

AudioFile* newFile(const std::string& path, int32_t channels, bool bigEndian)
{
    // Despite its name, oggFileAt only makes an AudioFile for a path, so it serves MP3 files as
    // well. The caller must release the result.
    AudioFile* file = oggFileAt(path);
    file->setNumChannels(channels);
    file->setSampleRate(44100);
    file->setBitsPerSample(16);
    file->setSampleType(kSampleSigned);
    file->setBigEndian(bigEndian ? 1 : 0);
    return file;
}

// Eight silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz) at the path.
[[maybe_unused]] std::string silentFile(const std::string& path)
{
    // The frames are put together by hand because the variants that use this file have no encoder
    // to make them. Eight frames of 417 bytes give 3336 bytes.
    std::vector<uint8_t> frames;
    for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> frame(417, 0);
        frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90;
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    writeFileBytes(path, frames);
    return path;
}

// Common ground for all variants: the formats are started and each test has its own folder. The
// variant with a full module adds its controls in a derived fixture.
class MP3ProFakeTest : public ::testing::Test {
protected:
    void SetUp() override { startFormats(); }
    TempFolder folder;
};

#if FAKE_VARIANT == 0

using SetFn = void (*)(const char*, int32_t);
using RecordedFn = const uint8_t* (*)(int32_t*);

class ScriptedModuleTest : public MP3ProFakeTest {
protected:
    void SetUp() override
    {
        // Overriding SetUp hides the base version, so it has to be called here for the formats to
        // be started.
        MP3ProFakeTest::SetUp();
        // The script is global data inside the module, so these controls work only if this handle
        // and the codec binding reach the same loaded copy.
        set = reinterpret_cast<SetFn>(module.getSymbol("fakeSet"));
        recorded = reinterpret_cast<RecordedFn>(module.getSymbol("fakeRecorded"));
        // A failed assertion leaves SetUp before the null pointer could be called, and the test
        // body is then not run.
        ASSERT_NE(set, nullptr);
        ASSERT_NE(recorded, nullptr);
        set("reset", 0);
    }
    std::vector<uint8_t> bytesRecorded() const
    {
        int32_t size = 0;
        const uint8_t* data = recorded(&size);
        // Copied at once, because the module's pointer does not outlast its next encode or reset.
        return std::vector<uint8_t>(data, data + size);
    }

    // Held for the whole life of the fixture, since the two function pointers below lead into the
    // loaded module.
    FDynamicLibrary module{"mp3libwrapper"};
    SetFn set = nullptr;
    RecordedFn recorded = nullptr;
};

TEST_F(ScriptedModuleTest, TheModuleGetsTheSamplesInHostOrderAndNoTagByte)
{
    ASSERT_TRUE(MP3ProLibrary::decoderAvailable());
    ASSERT_TRUE(MP3ProLibrary::encoderAvailable());
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        set("reset", 0);
        const std::string path = folder / (bigEndian ? "big.mp3" : "little.mp3");
        Held<AudioFile> file(newFile(path, 2, bigEndian));
        auto* tag = new ID3v1Tag();
        // The title repeats the marker that opens an ID3v1 tag, so the end of the file is checked
        // with a text that looks like several tags.
        tag->title = CmStr("TAG TAG TAG");
        file->setObjectAttribute("ID3v1Tag", tag);
        ASSERT_TRUE(file->create());
        // Several blocks, one of them longer than the encoder's chunk.
        std::vector<uint8_t> given;
        // A stereo frame is 4 bytes, so 576 frames are exactly the 2304 bytes the module asks for.
        // 575 and 577 lie just beside that, and 4000 frames span several chunks.
        for (const int64_t frames : {int64_t(1), int64_t(575), int64_t(576), int64_t(577), int64_t(4000)}) {
            std::vector<uint8_t> block(size_t(frames) * 4);
            // Neighbouring bytes differ by 7, so a missing or doubled byte swap changes the data.
            // Adding the bytes given so far shifts the pattern from block to block.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = uint8_t(i * 7 + given.size());
            ASSERT_EQ(file->writeFrames(frames, block.data()), frames);
            given.insert(given.end(), block.begin(), block.end());
        }
        // The file is closed before the recording is read, so input still held back by then has
        // been passed on.
        EXPECT_TRUE(file->close());
        std::vector<uint8_t> expected = given;
        // Only the big-endian file needs its byte pairs swapped, which takes the host to be
        // little-endian.
        if (bigEndian)
            for (size_t i = 0; i + 1 < expected.size(); i += 2)
                std::swap(expected[i], expected[i + 1]);
        EXPECT_TRUE(bytesRecorded() == expected) << "what was written, swapped to host order, and nothing else";
        const std::vector<uint8_t> bytes = readFileBytes(path);
        ASSERT_GT(bytes.size(), 128u);
        // An ID3v1 tag is the last 128 bytes. The 11 compared are its 3-byte marker and the first
        // 8 characters of the title.
        EXPECT_EQ(std::string(bytes.end() - 128, bytes.end() - 117), "TAGTAG TAG ");
        // What precedes the tag must divide evenly into the module's 417-byte frames, so a stray
        // byte between them would show.
        EXPECT_EQ((bytes.size() - 128) % 417, 0u) << "the module's frames, then the tag";
    }
}

TEST_F(ScriptedModuleTest, DrainingWritesUntilTheModuleProducesNothing)
{
    for (const int32_t drain : {0, 1, 5}) {
        SCOPED_TRACE(drain);
        set("reset", 0);
        set("drainFrames", drain);
        const std::string path = folder / ("drain" + std::to_string(drain) + ".mp3");
        {
            // The inner scope releases the file object before its size on disk is measured.
            Held<AudioFile> file(newFile(path, 1, false));
            ASSERT_TRUE(file->create());
            // 1152 mono frames of 2 bytes are 2304 bytes, exactly one chunk. With a drain of 5 the
            // file then holds 6 frames, or 2502 bytes.
            std::vector<uint8_t> block(1152 * 2);
            ASSERT_EQ(file->writeFrames(1152, block.data()), 1152);
            EXPECT_TRUE(file->close());
        }
        // One chunk of 2304 bytes made one frame; the drain one more each.
        EXPECT_EQ(std::filesystem::file_size(path), uintmax_t(417 * (1 + drain)));
    }
}

TEST_F(ScriptedModuleTest, StatusesWithTheTopBitsZeroOrZeroOneAreSuccess)
{
    // The values sit on both sides of each change in the top two bits. Success turns on the
    // highest bit alone: 0x7FFFFFFF passes and 0x80000000 fails.
    const struct {
        uint32_t status;
        bool ok;
    } cases[] = {{0x00000000u, true},  {0x00000001u, true},  {0x3FFFFFFFu, true},  {0x40000000u, true},
                 {0x7FFFFFFFu, true},  {0x80000000u, false}, {0x80000001u, false}, {0xBFFFFFFFu, false},
                 {0xC0000000u, false}, {0xFFFFFFFFu, false}};
    // The scripted decoder ignores what it is fed; 0xFF is the first byte that the module's stream
    // analysis accepts.
    std::vector<uint8_t> input(1000, 0xFF);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        set("reset", 0);
        set("decodeStatus", int32_t(c.status));
        auto* stream = new FMemoryStream(input.data(), int64_t(input.size()));
        Held<MP3ProDecoder> decoder(MP3ProDecoder::create());
        ASSERT_NE(decoder.get(), nullptr);
        ASSERT_TRUE(decoder->open(stream));
        std::vector<uint8_t> out(256);
        // The module makes 64 bytes per call and the read returns them without trying to fill all
        // 256. With a failing status those bytes were produced too, but they must be neither
        // reported nor counted in the position.
        EXPECT_EQ(decoder->read(out.data(), 256), c.ok ? 64 : 0);
        EXPECT_EQ(decoder->tell(), c.ok ? 64 : 0);
        // The module's value is kept unchanged, for success as well as failure.
        EXPECT_EQ(decoder->getLastStatus(), c.status);
        // The decoder is closed while the test still holds its stream.
        decoder->close();
        stream->release();
    }
}

TEST_F(ScriptedModuleTest, TheEndBeforeAnyOutputAndAThrowingModuleReadNothing)
{
    std::vector<uint8_t> input(1000, 0xFF);
    // Each name is both the key given to fakeSet and the text shown with a failure.
    for (const char* script : {"eofBeforeOutput", "throwOnDecode"}) {
        SCOPED_TRACE(script);
        set("reset", 0);
        set(script, 1);
        auto* stream = new FMemoryStream(input.data(), int64_t(input.size()));
        Held<MP3ProDecoder> decoder(MP3ProDecoder::create());
        ASSERT_TRUE(decoder->open(stream));
        std::vector<uint8_t> out(256);
        // The exception must end inside the decoder and come out as an ordinary read of nothing.
        EXPECT_EQ(decoder->read(out.data(), 256), 0);
        decoder->close();
        stream->release();
    }
}

TEST_F(ScriptedModuleTest, AThrowingFormatCallFailsTheConfigurationWithTheAlert)
{
    dialogs::ScriptedAlerts alerts;
    // The backend is a pointer to a local object, so it has to be taken out again before the test
    // returns.
    dialogs::setAlertBackend(&alerts);
    set("throwOnFormat", 1);
    const std::string path = folder / "thrown.mp3";
    {
        // The file object is gone by the time the test looks for leftovers on disk.
        Held<AudioFile> file(newFile(path, 2, false));
        EXPECT_FALSE(file->create());
    }
    dialogs::setAlertBackend(nullptr);
    EXPECT_FALSE(std::filesystem::exists(path)) << "no file is left behind";
    // Fatal, because the first record is read next.
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.kind, dialogs::AlertKind::note);
    // The text is compared in full, line breaks included. The call it names is spelled differently
    // from the module's entry, mp3PROencSetOutputFormat.
    EXPECT_EQ(alerts.records()[0].request.message,
              "mp3PRO Encoder: Exception in mp3EncSetOutputFormat\n\nsource: 44100 Hz, 2 channels\n\n");
}

#elif FAKE_VARIANT == 1

TEST_F(MP3ProFakeTest, AModuleWithoutAnEntryMakesOnlyWhatNeedsNoneOfThem)
{
    EXPECT_FALSE(MP3ProLibrary::decoderAvailable()) << "no reset entry";
    EXPECT_TRUE(MP3ProLibrary::streamInfoAvailable()) << "the analysis needs no reset";
    EXPECT_FALSE(MP3ProLibrary::encoderAvailable()) << "no library version, never called but required";
    // Each entry is looked up separately, so one missing name must not make the others count as
    // missing.
    for (int32_t i = 0; i < MP3ProLibrary::kDecoderEntries; ++i)
        EXPECT_EQ(MP3ProLibrary::hasDecoderEntry(i), std::string(MP3ProLibrary::kDecoderNames[i]) != "mp3decReset")
            << MP3ProLibrary::kDecoderNames[i];
    // The index follows the order of the names table; if entries are moved there, this number has
    // to move with them.
    EXPECT_TRUE(MP3ProLibrary::hasDecoderEntry(4)) << "\"_mp3decSetInputEof\" is found as written";
    EXPECT_EQ(MP3ProDecoder::create(), nullptr);
    EXPECT_EQ(MP3ProEncoder::create(), nullptr);
    EXPECT_TRUE(MP3ProEncoder::listFormats(44100, 2, false).empty()) << "the engine's menu is empty";
    EXPECT_NE(MP3ProStreamInfo::create(), nullptr);

    // A file the module analyses, but cannot decode, does not open; none can be written.
    const std::string path = silentFile(folder / "silent.mp3");
    // The file exists and holds well-formed frames, so the refusal comes from the missing decoder
    // and not from the data.
    Held<AudioFile> file(oggFileAt(path));
    EXPECT_FALSE(file->openInMode(kAudioOpenRead));
    const std::string created = folder / "new.mp3";
    Held<AudioFile> fresh(newFile(created, 2, false));
    EXPECT_FALSE(fresh->create());
    // A failed create must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(created));
}

#else

TEST_F(MP3ProFakeTest, WithoutAnyModuleNothingOpensAndTheMenuIsEmpty)
{
    // With no module loaded, asking for an entry has to answer false for each index.
    for (int32_t i = 0; i < MP3ProLibrary::kDecoderEntries; ++i)
        EXPECT_FALSE(MP3ProLibrary::hasDecoderEntry(i));
    for (int32_t i = 0; i < MP3ProLibrary::kEncoderEntries; ++i)
        EXPECT_FALSE(MP3ProLibrary::hasEncoderEntry(i));
    // Unlike the module that only lacks some entries, here even the stream analysis cannot be
    // made.
    EXPECT_EQ(MP3ProStreamInfo::create(), nullptr);
    EXPECT_TRUE(MP3ProEncoder::listFormats(44100, 2, false).empty());
    const std::string path = silentFile(folder / "silent.mp3");
    Held<AudioFile> file(oggFileAt(path));
    EXPECT_FALSE(file->openInMode(kAudioOpenRead)) << "neither decoder module is there";
    const std::string created = folder / "new.mp3";
    // Writing is refused in the same way: create fails and the path stays unused.
    Held<AudioFile> fresh(newFile(created, 2, false));
    EXPECT_FALSE(fresh->create());
    EXPECT_FALSE(std::filesystem::exists(created));
}

#endif

}} // namespace
} // namespace lumetra
