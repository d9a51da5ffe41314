// MPEG audio files through AudioFile and MP3FileHandler against the reference tools: files
// their encoders made open with the rate and channels ffprobe reports, decode as mpg123 decodes
// them (after the byte swap), are found by content under another extension, and seek to
// what a full decode holds at the target. Each case skips when a tool is missing.
#include "audio/files/codecs/MP3FileHandler.h"
#include "audio/files/codecs/MP3ProCodec.h"
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/tests/OggTestSupport.h"
#include "audio/files/codecs/tests/ToolSupport.h"
#include "audio/files/formats/tests/support/FormatTestSupport.h"
#include "foundation/text/CmString.h"
#include "audio/files/streams/AMetaHandler.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;

struct Opened {
    int32_t channels = 0;
    double rate = 0;
    int64_t length = 0;
    double bitRate = 0;
    std::vector<uint8_t> pcm; // big-endian int16, as the handler presents it
};

// Opens the file, reads every frame in blocks of `block` frames.
bool openAndDecode(const std::string& path, Opened& out, int64_t block = 1000)
{
    Held<AudioFile> file(oggFileAt(path));
    if (!file->openInMode(kAudioOpenRead))
        return false;
    out.channels = file->getNumChannels();
    out.rate = file->getSampleRate();
    out.length = file->getLength();
    out.bitRate = file->getHandler()->getBitRate();
    const int32_t frameBytes = 2 * out.channels;
    std::vector<uint8_t> buffer(size_t(block * frameBytes));
    int64_t got = 0;
    while ((got = file->readFrames(block, buffer.data())) > 0)
        out.pcm.insert(out.pcm.end(), buffer.begin(), buffer.begin() + got * frameBytes);
    file->close();
    return true;
}

// Differences between our big-endian samples and mpg123's little-endian ones.
size_t differingSamples(const std::vector<uint8_t>& ours, const std::string& theirs)
{
    size_t differing = 0;
    for (size_t i = 0; i + 1 < ours.size() && i + 1 < theirs.size(); i += 2)
        differing += ours[i] != uint8_t(theirs[i + 1]) || ours[i + 1] != uint8_t(theirs[i]);
    return differing;
}

class MP3FileInteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        if (!haveTools({"lame", "mpg123", "ffmpeg", "ffprobe"}))
            GTEST_SKIP() << "lame, mpg123 or ffmpeg is not installed";
    }

    // Encodes `frames` frames of the test signal with the command (%IN%, %OUT% replaced).
    std::string encode(const std::string& name, std::string command, int32_t channels, int32_t rate, int64_t frames)
    {
        const std::string raw = folder / "in.raw";
        const std::string coded = folder / name;
        writeFileBytes(raw, encodeSamples(testSignal(channels, frames, rate), 16, false));
        command.replace(command.find("%IN%"), 4, "'" + raw + "'");
        command.replace(command.find("%OUT%"), 5, "'" + coded + "'");
        bool ok = false;
        output(command, &ok);
        EXPECT_TRUE(ok) << command;
        return coded;
    }

    TempFolder folder;
};

const std::string kLame = "lame --quiet -r --little-endian --bitwidth 16 ";

TEST_F(MP3FileInteropTest, TheirFilesOpenAndDecodeAsTheirDecoderDoes)
{
    struct Case {
        const char* name;
        const char* file;
        int32_t channels;
        int32_t rate;
        std::string encode;
        // An ID3v2 tag of this many bytes (with its footer) put before the audio.
        uint32_t tagBody = 0;
    };
    const Case cases[] = {
        {"MPEG-1 CBR joint stereo", "a.mp3", 2, 44100, kLame + "-s 44.1 -m j -b 192 %IN% %OUT%"},
        {"MPEG-2 mono", "b.mp3", 1, 22050, kLame + "-s 22.05 -m m -b 64 %IN% %OUT%"},
        {"MPEG-2.5 stereo", "c.mp3", 2, 11025, kLame + "-s 11.025 -m s -b 32 %IN% %OUT%"},
        {"VBR with Xing", "d.mp3", 2, 48000, kLame + "-s 48 -m j -V 2 %IN% %OUT%"},
        {"VBR without Xing", "e.mp3", 2, 44100, kLame + "-s 44.1 -m j -V 4 -t %IN% %OUT%"},
        {"ID3v2 with cover art and footer", "g.mp3", 2, 44100, kLame + "-s 44.1 -b 128 %IN% %OUT%", 100000},
        {"Layer II", "f.mp2", 2, 48000,
         "ffmpeg -nostdin -y -loglevel error -f s16le -ar 48000 -ac 2 -i %IN% -c:a mp2 -b:a 192k -f mp2 %OUT%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = encode(c.file, c.encode, c.channels, c.rate, c.rate * 3 + 321);
        if (c.tagBody) {
            const uint32_t n = c.tagBody;
            const uint8_t size[4] = {uint8_t((n >> 21) & 0x7f), uint8_t((n >> 14) & 0x7f), uint8_t((n >> 7) & 0x7f),
                                     uint8_t(n & 0x7f)};
            const uint8_t header[6] = {'I', 'D', '3', 4, 0, 0x10};
            const uint8_t footer[6] = {'3', 'D', 'I', 4, 0, 0x10};
            const std::vector<uint8_t> audio = readFileBytes(path);
            // Sized once and filled in place (GCC 12 misreads a growing insert). The tag's
            // body is sync-like bytes, so that a tag taken for audio would show.
            std::vector<uint8_t> bytes(10 + n + 10 + audio.size(), 0xFF);
            std::copy(header, header + 6, bytes.begin());
            std::copy(size, size + 4, bytes.begin() + 6);
            std::copy(footer, footer + 6, bytes.begin() + 10 + n);
            std::copy(size, size + 4, bytes.begin() + 16 + n);
            std::copy(audio.begin(), audio.end(), bytes.begin() + 20 + n);
            writeFileBytes(path, bytes);
        }
        bool ok = false;
        const std::string theirs = output("mpg123 -q -s -e s16 '" + path + "'", &ok);
        ASSERT_TRUE(ok);
        const std::string probeArgs = "ffprobe -v error -of csv=p=0 -show_entries stream=";
        const std::string theirRate = output(probeArgs + "sample_rate '" + path + "'");
        const std::string theirChannels = output(probeArgs + "channels '" + path + "'");
        ASSERT_FALSE(theirRate.empty());
        ASSERT_FALSE(theirChannels.empty());
        Opened ours;
        ASSERT_TRUE(openAndDecode(path, ours));
        EXPECT_EQ(ours.rate, std::stod(theirRate));
        EXPECT_EQ(ours.channels, std::stoi(theirChannels));
        EXPECT_EQ(ours.pcm.size(), theirs.size());
        EXPECT_EQ(differingSamples(ours.pcm, theirs), 0u);
        // The length is what the decoder delivers: the Info frame and the LAME tag's
        // delay and padding are not in it.
        EXPECT_EQ(ours.length, int64_t(theirs.size()) / (2 * c.channels));
        EXPECT_GT(ours.bitRate, 0.0);
    }
}

// Reads `count` frames at `target` after a seek; empty when the seek or read fails.
std::vector<uint8_t> readAt(AudioFile& file, int64_t target, int64_t count)
{
    const int32_t frameBytes = 2 * file.getNumChannels();
    std::vector<uint8_t> out(size_t(count * frameBytes));
    if (file.getHandler()->setPosition(target) != target)
        return {};
    const int64_t got = file.getHandler()->readFrames(count, out.data());
    out.resize(got > 0 ? size_t(got * frameBytes) : 0);
    return out;
}

TEST_F(MP3FileInteropTest, SeeksReadWhatAFullDecodeHoldsThere)
{
    struct Case {
        const char* name;
        std::string encode;
    };
    const Case cases[] = {
        {"CBR with Info frame", kLame + "-s 44.1 -m j -b 128 %IN% %OUT%"},
        {"CBR without tag", kLame + "-s 44.1 -m j -b 128 -t %IN% %OUT%"},
        {"VBR with Xing", kLame + "-s 44.1 -m j -V 2 %IN% %OUT%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = encode("seek.mp3", c.encode, 2, 44100, 44100 * 5);
        Opened full;
        ASSERT_TRUE(openAndDecode(path, full));
        Held<AudioFile> file(oggFileAt(path));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        const int64_t length = file->getLength();
        ASSERT_EQ(length, int64_t(full.pcm.size() / 4));
        const int64_t count = 3000;
        // Forward from 0, far forward, back, across the pre-roll's bound, near the end.
        for (int64_t target : {int64_t(1000), int64_t(100000), int64_t(6911), int64_t(6912), int64_t(6913),
                               int64_t(0), int64_t(150000), length - count}) {
            SCOPED_TRACE(target);
            const std::vector<uint8_t> ours = readAt(*file.get(), target, count);
            ASSERT_EQ(ours.size(), size_t(count * 4));
            const std::vector<uint8_t> expected(full.pcm.begin() + target * 4,
                                                full.pcm.begin() + (target + count) * 4);
            EXPECT_TRUE(ours == expected);
        }
        file->close();
    }
}

// 200 random seeks per file, each followed by a read of a random count that may run past the
// end: every read delivers exactly the frames up to the length, and they are the frames a
// straight decode and mpg123 hold there, to the bit. A read at the length answers 0.
TEST_F(MP3FileInteropTest, RandomSeeksReadExactlyWhatAStraightDecodeAndMpg123HoldUpToTheLength)
{
    struct Case {
        const char* name;
        int32_t channels;
        std::string encode;
    };
    const Case cases[] = {
        {"CBR 192 stereo", 2, kLame + "-s 44.1 -m j -b 192 %IN% %OUT%"},
        {"VBR stereo", 2, kLame + "-s 44.1 -m j -V 2 %IN% %OUT%"},
        {"CBR 128 mono", 1, kLame + "-s 44.1 -m m -b 128 %IN% %OUT%"},
        {"MPEG-2 mono", 1, kLame + "-s 22.05 -m m -b 64 %IN% %OUT%"},
    };
    std::mt19937 random(20261230);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = encode("random.mp3", c.encode, c.channels, 44100, 44100 * 4 + 777);
        bool ok = false;
        const std::string theirs = output("mpg123 -q -s -e s16 '" + path + "'", &ok);
        ASSERT_TRUE(ok);
        Opened full;
        ASSERT_TRUE(openAndDecode(path, full));
        ASSERT_EQ(full.pcm.size(), theirs.size());
        ASSERT_EQ(differingSamples(full.pcm, theirs), 0u);
        const int64_t frameBytes = 2 * c.channels;
        Held<AudioFile> file(oggFileAt(path));
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        const int64_t length = file->getLength();
        ASSERT_EQ(length, int64_t(full.pcm.size()) / frameBytes);
        AudioFileHandler& handler = *file->getHandler();
        std::uniform_int_distribution<int64_t> at(0, length + 2000), counts(1, 20000);
        std::vector<uint8_t> buffer;
        size_t wrong = 0;
        for (int32_t seek = 0; seek < 200; ++seek) {
            // The bounds come first: the start, the last frame, the length and past it.
            const int64_t target = seek == 0 ? 0 : seek == 1 ? length - 1 : seek == 2 ? length : at(random);
            const int64_t count = counts(random);
            SCOPED_TRACE("seek to " + std::to_string(target) + ", read " + std::to_string(count));
            if (target > length) {
                EXPECT_TRUE(handler.setPosition(target) < 0 || handler.readFrames(count, buffer.data()) <= 0);
                continue;
            }
            ASSERT_EQ(handler.setPosition(target), target);
            buffer.assign(size_t(count * frameBytes), 0);
            const int64_t expected = std::min(count, length - target);
            int64_t got = 0;
            // Read to the end of the count, as a caller that reads until 0 does.
            while (got < count) {
                const int64_t n = handler.readFrames(count - got, buffer.data() + got * frameBytes);
                if (n <= 0)
                    break;
                got += n;
            }
            ASSERT_EQ(got, expected) << "delivered frames";
            wrong += !std::equal(buffer.begin(), buffer.begin() + got * frameBytes,
                                 full.pcm.begin() + target * frameBytes);
            if (target + got == length) {
                EXPECT_EQ(handler.readFrames(1, buffer.data()), 0) << "a read at the length";
            }
        }
        EXPECT_EQ(wrong, 0u) << "seeks whose frames differ from the straight decode";
        file->close();
    }
}

// Damaged MPEG files, as a copy cut or a disk flips them: every one that opens delivers, read
// to its end, exactly the frames its length announces (a broken frame chain is counted by a
// decode, a frame the decoder drops is silence at the end), so a clip never loses a tail
// that its length leaves out.
TEST_F(MP3FileInteropTest, DamagedFilesDeliverTheLengthTheyAnnounce)
{
    struct Case {
        const char* name;
        int32_t channels;
        std::string encode;
    };
    const Case cases[] = {
        {"VBR Layer III", 2, kLame + "-s 44.1 -m j -V 2 %IN% %OUT%"},
        {"CBR Layer III without tag", 1, kLame + "-s 44.1 -m m -b 96 -t %IN% %OUT%"},
        {"Layer II", 2, "ffmpeg -nostdin -y -loglevel error -f s16le -ar 44100 -ac 2 -i %IN% -c:a mp2 -b:a 192k -f mp2 %OUT%"},
    };
    std::mt19937 random(202);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = encode("whole.mp3", c.encode, c.channels, 44100, 44100 + 555);
        const std::vector<uint8_t> whole = readFileBytes(path);
        ASSERT_GT(whole.size(), 1000u);
        const std::string damaged = folder / "damaged.mp3";
        int32_t opened = 0;
        for (int32_t mutant = 0; mutant < 300; ++mutant) {
            std::vector<uint8_t> bytes = whole;
            // Flipped bytes, or a cut end, or both.
            const int32_t flips = int32_t(random() % 9);
            for (int32_t f = 0; f < flips; ++f)
                bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
            if (random() % 3 == 0)
                bytes.resize(bytes.size() - random() % (bytes.size() / 2));
            writeFileBytes(damaged, bytes);
            Opened read;
            if (!openAndDecode(damaged, read, 777))
                continue;
            ++opened;
            EXPECT_EQ(int64_t(read.pcm.size()) / (2 * read.channels), read.length) << "mutant " << mutant;
        }
        EXPECT_GT(opened, 100);
    }
}

TEST_F(MP3FileInteropTest, TrailingID3v1TagIsReadAndKeptOutOfTheAudio)
{
    const std::string plain = encode("plain.mp3", kLame + "-s 44.1 -m m -b 96 -t %IN% %OUT%", 1, 44100, 44100 * 2);
    std::vector<uint8_t> bytes = readFileBytes(plain);
    const std::string tagged = folder / "Übung tagged.mp3";
    // Title "Étude" in ISO 8859-1, artist, year, track 1.1 style, genre 17.
    std::vector<uint8_t> tag(128, 0);
    const char title[] = "\xC9tude";
    std::copy(std::begin("TAG") , std::end("TAG") - 1, tag.begin());
    std::copy(title, title + 5, tag.begin() + 3);
    std::copy(std::begin("Ann"), std::end("Ann") - 1, tag.begin() + 33);
    std::copy(std::begin("1999"), std::end("1999") - 1, tag.begin() + 93);
    tag[126] = 4;
    tag[127] = 17;
    // Sync-like bytes in the tag: a scan reaching them would count another frame.
    tag[97] = 0xFF;
    tag[98] = 0xFB;
    tag[99] = 0x90;
    tag[100] = 0x64;
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    writeFileBytes(tagged, bytes);

    Opened withoutTag, withTag;
    ASSERT_TRUE(openAndDecode(plain, withoutTag));
    ASSERT_TRUE(openAndDecode(tagged, withTag));
    EXPECT_EQ(withTag.channels, 1);
    EXPECT_EQ(withTag.length, withoutTag.length);
    EXPECT_EQ(withTag.pcm, withoutTag.pcm);
    // The bit rate is taken over the whole file, tag included.
    EXPECT_FLOAT_EQ(float(withTag.bitRate), float(8.0 * 44100 * double(bytes.size()) / double(withTag.length)));

    Held<AudioFile> file(oggFileAt(tagged));
    ASSERT_TRUE(file->openInMode(kAudioOpenRead));
    auto* read = dynamic_cast<ID3v1Tag*>(file->getObjectAttribute("ID3v1Tag"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read->artist.text()), "Ann");
    EXPECT_EQ(read->year, 1999);
    EXPECT_EQ(read->track, 4);
    EXPECT_EQ(read->genre, 17);
    EXPECT_NE(file->getObjectAttribute("Info String Attribute"), nullptr);
    file->close();
}

TEST_F(MP3FileInteropTest, ContentFindsLayerIIIUnderAnotherExtensionWithinTheSearchBound)
{
    const std::string mp3 = encode("probe.mp3", kLame + "-s 44.1 -b 128 -t %IN% %OUT%", 2, 44100, 44100);
    const std::vector<uint8_t> audio = readFileBytes(mp3);
    const int32_t limit = MPEGAudioFrameHeader::kMaxSyncBytes - 4;
    for (const int32_t junk : {0, limit - 1, limit, limit + 1}) {
        SCOPED_TRACE(junk);
        std::vector<uint8_t> bytes(size_t(junk), 0);
        bytes.insert(bytes.end(), audio.begin(), audio.end());
        const std::string path = folder / ("take " + std::to_string(junk) + ".bin");
        writeFileBytes(path, bytes);
        auto* p = new FNPath(path.c_str(), kPathFile);
        EXPECT_EQ(MP3FileHandler::probe(p), junk <= limit);
        p->release();
        Opened opened;
        EXPECT_EQ(openAndDecode(path, opened), junk <= limit);
        if (junk <= limit) {
            EXPECT_EQ(opened.length, int64_t(opened.pcm.size() / 4));
        }
    }
    // Not MPEG at all, even under its extension: the open fails.
    const std::string text = folder / "notes.mp3";
    writeFileBytes(text, std::vector<uint8_t>(5000, 'a'));
    auto* p = new FNPath(text.c_str(), kPathFile);
    EXPECT_FALSE(MP3FileHandler::probe(p));
    p->release();
    Opened none;
    EXPECT_FALSE(openAndDecode(text, none));
    EXPECT_FALSE(MP3FileHandler::probe(nullptr));
}

TEST_F(MP3FileInteropTest, RegisteredTypesAndRefusedWrites)
{
    const char* const extensions[] = {"mp3", "mp2", "mpeg"};
    const uint32_t macTypes[] = {FFileType::macTypeOf("Mp3 "), FFileType::macTypeOf("Mp2 "),
                                 FFileType::macTypeOf("MPEG")};
    for (int32_t i = 0; i < 3; ++i) {
        const FFileType* type = MP3FileHandler::getFileType(i);
        ASSERT_NE(type, nullptr) << extensions[i];
        EXPECT_EQ(type->getMacType(), macTypes[i]) << extensions[i];
        EXPECT_TRUE(type->matches(FFileType("", nullptr, extensions[i]))) << extensions[i];
    }
    // Read, written, and listed as encoded.
    for (const auto& [include, expected] : {std::pair{int32_t(AMetaHandler::kEncoded), 3},
                                           std::pair{int32_t(AMetaHandler::kWritable), 3}}) {
        CmArray types;
        types.setOwnershipMode(CmContainer::kModeOwned);
        AudioFile::collectFileTypes(types, include, 0);
        int32_t mpeg = 0;
        for (int32_t i = 0; i < types.getCount(); ++i)
            mpeg += std::string(static_cast<FFileType*>(types.at(i))->getDescription()).find("MPEG") == 0;
        EXPECT_EQ(mpeg, expected) << include;
    }
    EXPECT_EQ(MP3FileHandler::getFileType(-1), nullptr);
    EXPECT_EQ(MP3FileHandler::getFileType(3), nullptr);
    // Without the codec module creating a file fails and leaves nothing behind; with it the
    // file is made.
    const std::string path = folder / "new.mp3";
    {
        Held<AudioFile> file(oggFileAt(path));
        file->setNumChannels(2);
        file->setSampleRate(44100);
        file->setBitsPerSample(16);
        file->setSampleType(kSampleSigned);
        EXPECT_EQ(file->create(), MP3ProLibrary::encoderAvailable());
        file->close();
    }
    EXPECT_EQ(std::filesystem::exists(path), MP3ProLibrary::encoderAvailable());
}

}} // namespace
} // namespace lumetra
