// MPEG frames walked in files of other encoders, and our ID3v1 tag read by another reader.
// Each case skips when its tool is not installed.
#include "audio/files/codecs/ID3v1Tag.h"
#include "audio/files/codecs/MPEGAudioFrameHeader.h"
#include "audio/files/codecs/tests/ToolSupport.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::TempFolder;
using testing::haveTools;
using testing::output;

// As with any failed input stream, a file that does not open gives no bytes, and the walk then
// returns no sizes.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frame sizes of the file: the first header searched for, each next one where the
// frame before it ends.
std::vector<int32_t> walkFrames(std::vector<uint8_t> bytes)
{
    std::vector<int32_t> sizes;
    // The stream is given the memory of bytes, the function's own copy, which lives until after
    // the release below.
    FMemoryStream* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    MPEGAudioFrameHeader header;
    bool search = true;
    while (header.sync(*stream, search)) {
        // Only the first header may be searched for. From then on a header must stand exactly
        // where the last frame ended, so a wrong frame length ends the walk instead of being
        // hidden by a new search.
        search = false;
        const int32_t length = header.getFrameLength();
        // sync leaves the stream just behind the 4-byte header. For a 417-byte frame at 0, tell()
        // gives 4, start is 0 and the next header is expected at 417.
        const int64_t start = stream->tell() - 4;
        // A last frame that runs past the end of the file is not counted.
        if (start + length > int64_t(bytes.size()))
            break;
        sizes.push_back(length);
        stream->seek(start + length, kSeekFromStart);
    }
    stream->release();
    return sizes;
}

// The packet sizes ffprobe reports.
std::vector<int32_t> probedPackets(const std::string& path)
{
    // Blank lines are passed over below because stoi throws on them.
    std::vector<int32_t> sizes;
    std::istringstream lines(output("ffprobe -v error -show_entries packet=size -of csv=p=0 '" + path + "'"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            sizes.push_back(std::stoi(line));
    return sizes;
}

TEST(CodecsInterop, FrameWalkMatchesFfprobeOnLameAndMp2Files)
{
    if (!haveTools({"sox", "lame", "ffmpeg", "ffprobe"}))
        GTEST_SKIP() << "sox, lame or ffmpeg is not installed";
    TempFolder folder;
    struct Case {
        const char* name;
        int rate;
        const char* encoder; // %s in, %s out
    };
    // The rates choose the MPEG version: 44100 and 48000 are version 1, 22050 and 16000 version 2,
    // 11025 and 8000 version 2.5. The option -t stops lame from writing its info frame, which
    // ffprobe takes as metadata and does not list as a packet; the walk would count one frame
    // more.
    const Case cases[] = {
        {"mpeg1-cbr.mp3", 44100, "lame --quiet -t -b 128 '%s' '%s'"},
        {"mpeg1-vbr.mp3", 48000, "lame --quiet -t -V 2 '%s' '%s'"},
        {"mpeg2-cbr.mp3", 22050, "lame --quiet -t -b 64 '%s' '%s'"},
        {"mpeg2-vbr.mp3", 16000, "lame --quiet -t -V 5 '%s' '%s'"},
        {"mpeg25-cbr.mp3", 11025, "lame --quiet -t -b 32 '%s' '%s'"},
        {"mpeg25-vbr.mp3", 8000, "lame --quiet -t -V 6 '%s' '%s'"},
        {"layer2.mp2", 44100, "ffmpeg -v error -y -i '%s' -c:a mp2 -b:a 192k -f mp2 '%s'"},
        {"layer2-48k.mp2", 48000, "ffmpeg -v error -y -i '%s' -c:a mp2 -b:a 128k -f mp2 '%s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wave = folder / (std::string(c.name) + ".wav");
        const std::string coded = folder / c.name;
        // Noise and a tone, so that a VBR encoder varies its frames.
        const std::string make = "sox -n -r " + std::to_string(c.rate) + " -c 2 -b 16 '" + wave +
                                 "' synth 3 whitenoise vol 0.3 synth 3 sine mix 440 2>/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
        char command[1024];
        // The table's string is the format itself, so each entry needs exactly two %s, the input
        // before the output. A command longer than 1023 characters would be cut.
        std::snprintf(command, sizeof command, c.encoder, wave.c_str(), coded.c_str());
        ASSERT_EQ(std::system(command), 0) << command;
        const std::vector<int32_t> expected = probedPackets(coded);
        // Rules out a probe that printed nothing, which would match a walk that found nothing.
        ASSERT_GT(expected.size(), 10u);
        EXPECT_EQ(walkFrames(fileBytes(coded)), expected);
    }
}

TEST(CodecsInterop, FfprobeAndId3v2ReadOurTagOnALameFile)
{
    if (!haveTools({"sox", "lame", "ffprobe"}))
        GTEST_SKIP() << "sox, lame or ffprobe is not installed";
    TempFolder folder;
    const std::string wave = folder / "tone.wav";
    // The space and the umlaut also put the path through the shell, which is why every command
    // quotes it.
    const std::string mp3 = folder / "Tagged ü.mp3";
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wave + "' synth 1 sine 440 2>/dev/null").c_str()), 0);
    ASSERT_EQ(std::system(("lame --quiet '" + wave + "' '" + mp3 + "'").c_str()), 0);

    ID3v1Tag tag;
    tag.title.assign("Caf\x8E Night"); // Mac Roman e-acute
    tag.artist.assign("The Artist");
    tag.album.assign("The Album");
    tag.comment.assign("A comment");
    tag.year = 2026;
    // 31 is Trance, the name that both readers must print below.
    tag.genre = 31;
    tag.track = 7;
    FMemoryStream* stream = new FMemoryStream();
    ASSERT_TRUE(tag.write(stream, 1));
    {
        // Appended, because an ID3v1 tag is the last 128 bytes of a file. The block closes the
        // file, so the bytes are on disk before ffprobe opens it.
        std::ofstream out(mp3, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(stream->getBuffer()), std::streamsize(stream->getSize()));
    }
    // Only now, since the bytes written above come straight from the stream's buffer.
    stream->release();

    const std::string tags =
        output("ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 '" + mp3 + "'");
    // ffprobe prints the texts of a version 1 tag as UTF-8 and replaces any other byte.
    EXPECT_NE(tags.find("TAG:title=Caf\xEF\xBF\xBD Night\n"), std::string::npos) << tags;
    // The newline in each expected text pins the end of the value, so padding or leftovers of a
    // neighbouring field would fail.
    EXPECT_NE(tags.find("TAG:artist=The Artist\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:album=The Album\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:date=2026\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:genre=Trance\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:track=7\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:comment=A comment\n"), std::string::npos) << tags;

    // A second reader when there is one. The ffprobe checks above have already run, so its absence
    // does not skip the test.
    if (haveTools({"id3v2"})) {
        const std::string listing = output("id3v2 -l '" + mp3 + "'");
        EXPECT_NE(listing.find("id3v1 tag info"), std::string::npos) << listing;
        // id3v2 passes the file's byte through: 0xE9 is e-acute in Latin-1, converted from the Mac
        // Roman 0x8E set above. This is the byte that ffprobe replaced.
        EXPECT_NE(listing.find("Title  : Caf\xE9 Night"), std::string::npos) << "ISO 8859-1 in the file";
        EXPECT_NE(listing.find("The Artist"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Genre: Trance (31)"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Track: 7"), std::string::npos) << listing;
    }
}

}} // namespace
} // namespace lumetra
