/*
 * Exercises the disk side of AudioImage: how an image file is named, what its 96-byte header
 * holds, when a file is accepted for a stream, and how values survive saving, loading and a round
 * trip through an archive. The fixture sets up a project folder in a temporary folder; its tests
 * write audio there, build and save an image, then often patch single header fields or resize the
 * file and look at what loading makes of it. Audio has to be written before its image, because an
 * image older than its audio is refused. Images load in the constructor when its last argument is
 * true, so the outcome is read from the value count and the flags.
 */
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::test;
namespace fs = std::filesystem;

// A file that can't be opened gives an empty vector, so a comparison with expected bytes fails
// instead of throwing.
std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators read raw bytes; formatted input would skip those that look like
    // white space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file: opening it for output drops the former contents, so a shorter vector
// also leaves a shorter file.
void putFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the caller reads it or sets its time.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Overwrites four bytes in place, highest byte first, as the header fields are stored: 100 becomes
// 00 00 00 64. The vector has to reach at least to at + 4; it is not grown.
void putBig32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

TEST(ImagePathHash, SumsThePartsAndFoldsOnlyAsciiLetters)
{
    // Within a part the sum so far doubles before the next character is added: "ab" gives 97·2 +
    // 98 = 292. The parts' sums are then added up, so the empty part after the last '/' in "/a/"
    // adds nothing.
    const struct {
        const char* text;
        uint32_t hash;
    } rows[] = {
        {"", 0},
        {"/a/b", 97 + 98},         // each part counts at the next '/' or at the end
        {"ab", 2 * 97 + 98},       // no '/': the part alone
        {"/A/B", 97 + 98},         // the fixed folding, whatever the locale
        {"/a/", 97},
        {"\x80", 0xFFFFFF80u},     // a byte from 0x80 on counts as a signed character
        {"\xC4", 0xFFFFFFC4u},     // and is not folded
    };
    for (const auto& row : rows)
        EXPECT_EQ(AudioImage::pathHash(row.text), row.hash) << row.text;
}

// The hash is read as a signed 32-bit number, its sign dropped and the rest padded to two digits:
// 0xFFFFFFFF is -1 and gives "01". Different hashes can therefore share a suffix, as 0x7FFFFFFF
// and 0x80000001 do.
TEST(ImagePathHash, TheSuffixIsTheSignedHashsMagnitude)
{
    const struct {
        uint32_t hash;
        const char* suffix;
    } rows[] = {
        {0, "00"}, {5, "05"}, {123, "123"}, {0xFFFFFFFFu, "01"}, {0x7FFFFFFFu, "2147483647"},
        {0x80000000u, "2147483648"}, // no 32-bit magnitude: taken in 64 bits
        {0x80000001u, "2147483647"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AudioImage::imageNameSuffix(row.hash), row.suffix) << row.hash;
}

TEST(ImageHeader, ThePathTextHoldsTheFullPathTheNameOrNothing)
{
    Ref<AudioMemoryStream> stream(memoryAudio(2, std::vector<int16_t>(600, 0)));
    const std::string folder = "/abc/"; // H = 97·4 + 98·2 + 99 = 683
    // The text field is 64 bytes with its closing zero, so 63 characters are the limit. "/abc/"
    // takes 5 of them: a name of 58 just fits with its folder, one of 59 doesn't.
    const struct {
        std::string name;
        bool full, name_only;
    } rows[] = {
        {std::string(58, 'n'), true, false},  // full path of 63 characters
        {std::string(59, 'n'), false, true},  // 64: the name, with the folder's hash
        {std::string(63, 'n'), false, true},  // a name of 63 still fits
        {std::string(64, 'n'), false, false}, // a name of 64: nothing, the full path's hash
    };
    for (const auto& row : rows) {
        FNPath audio((folder + row.name).c_str(), kPathFile);
        AudioImageHeader header;
        AudioImage::fillHeader(stream.get(), header, &audio);
        // The length is bounded by the field, so a text without its closing zero would fail the
        // comparison instead of being read past the end.
        const std::string text(header.pathText, strnlen(header.pathText, sizeof header.pathText));
        if (row.full) {
            EXPECT_EQ(text, folder + row.name);
            // A hash of 0 goes with a full path; it is needed just where the text can't tell the
            // folder.
            EXPECT_EQ(header.pathHash, 0u);
        } else if (row.name_only) {
            EXPECT_EQ(text, row.name);
            EXPECT_EQ(header.pathHash, 683u);
        } else {
            EXPECT_EQ(text, "");
            EXPECT_EQ(header.pathHash, AudioImage::pathHash((folder + row.name).c_str()));
        }
        EXPECT_EQ(header.channels, 2);
        // 600 samples over two channels are 300 frames.
        EXPECT_EQ(header.frames, 300u);
        EXPECT_EQ(header.framesPerValue, 256);
    }
}

class ImageFileTest : public ::testing::Test {
protected:
    // A project folder P with its Audio and Images folders.
    void SetUp() override
    {
        images.reset(new FNPath((folder / "P/Images").c_str(), kPathFolder));
        fs::create_directories(folder / "P/Images");
    }
    // Returns a new object that the caller takes into a Ref. The samples are interleaved, one per
    // channel for each frame.
    AudioFile* audioAt(const std::string& relative, int32_t channels, const std::vector<int16_t>& samples)
    {
        writeAudio(folder / relative, channels, samples);
        Ref<FNPath> where(new FNPath((folder / relative).c_str(), kPathFile));
        return new AudioFile(where.get());
    }
    // A built and saved image of the stream; its file's path.
    std::string savedImage(AudioFile* stream)
    {
        // The order matters: the build has to come before the save, which refuses an incomplete
        // image. The image object is gone on return, so whatever a test loads later comes from the
        // file.
        Ref<FNPath> path(AudioImage::makeImagePath(stream, images.get(), nullptr));
        Ref<AudioImage> image(new AudioImage(stream, path.get(), false));
        EXPECT_TRUE(image->build(0, 0));
        EXPECT_TRUE(image->saveImageFile());
        return path->nativePath();
    }

    // Declared before images, so it is destroyed after it.
    testing::TempFolder folder;
    Ref<FNPath> images;
};

TEST_F(ImageFileTest, ImageNamesGainTheHashOnlyWhenStoredApart)
{
    // Four files share one name, so their images would collide in P/Images without the hash. Audio
    // in P/Audio or in the images folder itself keeps the plain name.
    Ref<AudioFile> own(audioAt("P/Audio/Take 1.wav", 1, std::vector<int16_t>(10)));
    Ref<AudioFile> elsewhere(audioAt("Samples/Take 1.wav", 1, std::vector<int16_t>(10)));
    Ref<AudioFile> otherProject(audioAt("Q/Audio/Take 1.wav", 1, std::vector<int16_t>(10)));
    Ref<AudioFile> beside(audioAt("P/Images/Take 1.wav", 1, std::vector<int16_t>(10)));
    // The suffix comes from the full path of the audio, name included. The temporary folder
    // differs between runs, so it is computed here and not written out.
    auto hashed = [&](const char* relative) {
        return "Take 1" + AudioImage::imageNameSuffix(AudioImage::pathHash((folder / relative).c_str())) + ".peak";
    };
    const struct {
        AudioFile* stream;
        bool recording;
        std::string name;
    } rows[] = {
        {own.get(), false, "Take 1.peak"},
        {beside.get(), false, "Take 1.peak"},
        {elsewhere.get(), false, hashed("Samples/Take 1.wav")},
        {otherProject.get(), false, hashed("Q/Audio/Take 1.wav")},
        {elsewhere.get(), true, "Take 1.peak"}, // a recording never gets the suffix
    };
    for (const auto& row : rows) {
        // The state has to be set before the name is made and is reset below, because the
        // elsewhere stream serves two rows and is used again after the loop.
        row.stream->setRecording(row.recording);
        Ref<FNPath> path(AudioImage::makeImagePath(row.stream, images.get(), nullptr));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->nativePath(), folder / "P/Images/" + row.name) << row.stream->getPath()->fullPath().text();
        EXPECT_STREQ(path->getFileType().getExtension(), "peak");
        row.stream->setRecording(false);
    }
    EXPECT_FALSE(AudioImage::isStoredApart(images.get(), own->getPath()));
    EXPECT_TRUE(AudioImage::isStoredApart(images.get(), elsewhere->getPath()));
}

TEST_F(ImageFileTest, TheSavedFileIsTheHeaderThenTheValues)
{
    // Stereo, 300 frames: two blocks; left 0x4000 then -0x2000, right -32768 then 127.
    std::vector<int16_t> samples;
    // Block 0 takes frames 0 to 255, block 1 the remaining 44, so a partly filled last block still
    // gets its values.
    for (int frame = 0; frame < 300; ++frame) {
        samples.push_back(frame < 256 ? 0x4000 : -0x2000);
        samples.push_back(frame < 256 ? -32768 : 127);
    }
    Ref<AudioFile> stream(audioAt("P/Audio/st.wav", 2, samples));
    const std::string path = savedImage(stream.get());
    // Two blocks of two channels are four values of two bytes each, 8 bytes behind the header. The
    // zeros also stand for the unused rest of the path text, which the comparison covers.
    std::vector<uint8_t> expected(96 + 8, 0);
    std::memcpy(expected.data(), "PIFF", 4);
    putBig32(expected, 4, 100);
    putBig32(expected, 8, 96);
    putBig32(expected, 12, 2);
    putBig32(expected, 16, 300);
    putBig32(expected, 20, 256);
    putBig32(expected, 24, 0xFFFFFFFFu);
    // The path hash, 0 because the full path fits into the text.
    putBig32(expected, 28, 0);
    const std::string full = folder / "P/Audio/st.wav";
    // A longer path would be stored as the bare name with a hash, and the bytes expected here
    // would no longer apply.
    ASSERT_LT(full.size(), 64u) << "the temporary folder's path is too long for this case";
    std::memcpy(expected.data() + 32, full.data(), full.size());
    // Each value is the positive then the negative peak, shifted right by 7, with the channels
    // interleaved: 0x4000 gives 0x80 and -0x2000 gives 0x40. -32768 would give 256, which a byte
    // can't hold, so it is kept as 0xFF; 127 falls to 0.
    const uint8_t values[8] = {0x80, 0, 0, 0xFF, 0, 0x40, 0, 0};
    std::memcpy(expected.data() + 96, values, 8);
    EXPECT_EQ(fileBytes(path), expected);
    for (const auto& entry : fs::directory_iterator(folder / "P/Images"))
        EXPECT_EQ(entry.path().filename(), "st.peak") << "no temporary file stays behind";
}

TEST_F(ImageFileTest, HeadersAreRefusedUnlessSoundAndValidOnlyWhenTheyMatch)
{
    Ref<AudioFile> stream(audioAt("P/Audio/take.wav", 1, std::vector<int16_t>(1000, 300)));
    const std::string path = savedImage(stream.get());
    const std::vector<uint8_t> good = fileBytes(path);
    // 1000 frames make four blocks, the last one partly filled, so four mono values of two bytes
    // follow the header.
    ASSERT_EQ(good.size(), 96u + 8u);
    const uint32_t size = uint32_t(good.size());
    // Readable means the header makes sense by itself, valid that it also fits this stream. An
    // older version is readable but not valid, a newer one not even readable. 999 frames would
    // need four values just like 1000, yet the exact count has to match. A header size up to the
    // file's end passes both checks although no values would follow it.
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        bool readable, valid;
    } rows[] = {
        {"as written", 0, 0x50494646, true, true},
        {"version 99", 4, 99, true, false},
        {"version 101", 4, 101, false, false},
        {"no channels", 12, 0, false, false},
        {"two channels", 12, 2, true, false},
        {"frames per value 0", 20, 0, false, false},
        {"frames per value -1", 20, 0xFFFFFFFFu, false, false},
        {"other frames", 16, 999, true, false},
        {"header size 95", 8, 95, false, false},
        {"header size 96", 8, 96, true, true},
        {"header size at the end", 8, size, true, true},
        {"header size past the end", 8, size + 1, false, false},
        {"header size 10^9", 8, 1000000000u, false, false},
        {"another tag", 0, 0x50494647, false, false},
    };
    Ref<FNPath> image(new FNPath(path.c_str(), kPathFile));
    for (const auto& row : rows) {
        // Each row starts again from the good bytes, so just one field differs at a time.
        std::vector<uint8_t> bytes = good;
        putBig32(bytes, row.at, row.value);
        putFile(path, bytes);
        AudioImageHeader header;
        EXPECT_EQ(AudioImage::readFileHeader(image.get(), header), row.readable) << row.what;
        EXPECT_EQ(AudioImage::isImageFileValid(image.get(), stream.get(), nullptr), row.valid) << row.what;
    }
    std::vector<uint8_t> unterminated = good;
    // Fills all 64 bytes of the text, leaving no room for the closing zero.
    std::memset(unterminated.data() + 32, 'x', 64);
    putFile(path, unterminated);
    AudioImageHeader header;
    EXPECT_FALSE(AudioImage::readFileHeader(image.get(), header)) << "a path text without its end";
    // One byte less than the fixed header.
    putFile(path, std::vector<uint8_t>(good.begin(), good.begin() + 95));
    EXPECT_FALSE(AudioImage::readFileHeader(image.get(), header)) << "a short header";
    Ref<FNPath> missing(new FNPath((folder / "P/Images/none.peak").c_str(), kPathFile));
    EXPECT_FALSE(AudioImage::readFileHeader(missing.get(), header));
}

TEST_F(ImageFileTest, OnlyAnImageAsNewAsItsAudioLoads)
{
    Ref<AudioFile> stream(audioAt("P/Audio/take.wav", 1, std::vector<int16_t>(1000, 300)));
    const std::string path = savedImage(stream.get());
    const auto audioTime = fs::last_write_time(folder / "P/Audio/take.wav");
    const struct {
        const char* what;
        std::chrono::nanoseconds imageOffset;
        bool loads;
    } rows[] = {
        {"equal times", std::chrono::nanoseconds(0), true},
        {"image newer", std::chrono::nanoseconds(1), true},
        {"audio newer by a nanosecond", std::chrono::nanoseconds(-1), false},
        {"audio newer by a second", std::chrono::seconds(-1), false},
    };
    for (const auto& row : rows) {
        // The image's time is set relative to the audio's, so the result doesn't depend on how
        // fast the two files were written.
        fs::last_write_time(path, audioTime + row.imageOffset);
        Ref<FNPath> image(new FNPath(path.c_str(), kPathFile));
        Ref<AudioImage> loaded(new AudioImage(stream.get(), image.get(), true));
        EXPECT_EQ(loaded->getValueCount(), row.loads ? 4 : 0) << row.what;
        EXPECT_EQ((loaded->getFlags() & AudioImage::kInFile) != 0, row.loads) << row.what;
        // An outdated image leaves this flag set without kInFile; a missing file, tested below,
        // leaves neither. That tells the two failures apart.
        EXPECT_EQ((loaded->getFlags() & AudioImage::kTestingFreshness) != 0, !row.loads) << row.what;
    }
    fs::remove(path);
    Ref<FNPath> image(new FNPath(path.c_str(), kPathFile));
    Ref<AudioImage> gone(new AudioImage(stream.get(), image.get(), true));
    EXPECT_EQ(gone->getFlags() & (AudioImage::kInFile | AudioImage::kTestingFreshness), 0u) << "a missing file";
}

TEST_F(ImageFileTest, LoadingReadsWhatTheLengthNeedsAndNoMore)
{
    Ref<AudioFile> stream(audioAt("P/Audio/take.wav", 1, blocksOf({0x100, 0x200, 0x300, 0x400}, 1000)));
    const std::string path = savedImage(stream.get());
    const std::vector<uint8_t> good = fileBytes(path);
    // Four values need 96 + 8 = 104 bytes. With 103 nothing is loaded, not even the three whole
    // values; bytes beyond 104 are ignored.
    const struct {
        const char* what;
        int delta;
        bool loads;
    } rows[] = {{"one byte short", -1, false}, {"exact", 0, true}, {"one byte more", 1, true}, {"far longer", 5000, true}};
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes = good;
        bytes.resize(size_t(int(good.size()) + row.delta), 0x7E);
        putFile(path, bytes);
        // Rewriting the file changed its time. Making it equal to the audio's leaves the size as
        // the one thing that decides.
        fs::last_write_time(path, fs::last_write_time(folder / "P/Audio/take.wav"));
        Ref<FNPath> image(new FNPath(path.c_str(), kPathFile));
        Ref<AudioImage> loaded(new AudioImage(stream.get(), image.get(), true));
        EXPECT_EQ(loaded->getValueCount(), row.loads ? 4 : 0) << row.what;
        EXPECT_EQ(loaded->isIncomplete(), !row.loads) << row.what;
        if (row.loads) {
            // The last value is the one to check, as it sits right before the added bytes: 0x400
            // >> 7 = 8.
            EXPECT_EQ(loaded->valueAt(3)[0], 0x400 >> 7) << row.what;
        }
    }
    // An empty file loads with no values.
    Ref<AudioFile> empty(audioAt("P/Audio/empty.wav", 1, {}));
    const std::string emptyPath = savedImage(empty.get());
    EXPECT_EQ(fs::file_size(emptyPath), 96u);
    Ref<FNPath> image(new FNPath(emptyPath.c_str(), kPathFile));
    Ref<AudioImage> loaded(new AudioImage(empty.get(), image.get(), true));
    // With no values to count, this flag is what shows that the file was loaded.
    EXPECT_TRUE(loaded->getFlags() & AudioImage::kInFile);
    EXPECT_EQ(loaded->getValueCount(), 0);
    EXPECT_FALSE(loaded->isIncomplete());
}

TEST_F(ImageFileTest, AMovedAudioFileFindsItsImageThroughItsFormerPath)
{
    Ref<AudioFile> stream(audioAt("P/Audio/take.wav", 1, std::vector<int16_t>(1000, 300)));
    const std::string oldImage = savedImage(stream.get());
    EXPECT_EQ(oldImage, folder / "P/Images/take.peak");
    fs::create_directories(folder / "Elsewhere");
    fs::rename(folder / "P/Audio/take.wav", folder / "Elsewhere/take.wav");
    Ref<FNPath> former(new FNPath((folder / "P/Audio/take.wav").c_str(), kPathFile));
    Ref<FNPath> now(new FNPath((folder / "Elsewhere/take.wav").c_str(), kPathFile));
    Ref<AudioFile> moved(new AudioFile(now.get()));
    // This has to come before the lookup with the former path, which moves the image file to the
    // new name. The audio now lies outside the project, so the name looked for carries a hash.
    EXPECT_EQ(AudioImage::createForStream(moved.get(), images.get(), nullptr), nullptr) << "not under the new name";
    Ref<AudioImage> found(AudioImage::createForStream(moved.get(), images.get(), former.get()));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getValueCount(), 4);
    const std::string expected =
        folder / ("P/Images/take" + AudioImage::imageNameSuffix(AudioImage::pathHash(now->fullPath().text())) + ".peak");
    EXPECT_EQ(found->getImagePath()->nativePath(), expected);
    EXPECT_FALSE(fs::exists(oldImage));
    EXPECT_TRUE(AudioImage::isImageFileValid(found->getImagePath(), moved.get(), nullptr))
        << "the header now names the new path";
    // The former path is needed once; from here on the new path alone finds the image.
    Ref<AudioImage> again(AudioImage::createForStream(moved.get(), images.get(), nullptr));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getValueCount(), 4);
}

TEST_F(ImageFileTest, WritingNeedsACompleteImageAndAHeaderRewriteKeepsTheValues)
{
    Ref<AudioFile> stream(audioAt("P/Audio/take.wav", 1, std::vector<int16_t>(1000, 300)));
    Ref<FNPath> path(AudioImage::makeImagePath(stream.get(), images.get(), nullptr));
    Ref<AudioImage> image(new AudioImage(stream.get(), path.get(), false));
    EXPECT_FALSE(image->saveImageFile()) << "incomplete";
    EXPECT_FALSE(fs::exists(path->nativePath()));
    ASSERT_TRUE(image->build(0, 0));
    // Building marks the image as changed; a successful save clears that mark and sets kInFile.
    EXPECT_TRUE(image->getFlags() & AudioImage::kChanged);
    ASSERT_TRUE(image->saveImageFile());
    EXPECT_EQ(image->getFlags() & (AudioImage::kChanged | AudioImage::kInFile), uint32_t(AudioImage::kInFile));
    const std::vector<uint8_t> saved = fileBytes(path->nativePath());
    std::vector<uint8_t> header = saved;
    // Offset 16 holds the frame count. The value bytes stay as saved, so equality after the
    // rewrite shows that the header was mended and the values were left alone.
    putBig32(header, 16, 1); // a stale frame count, mended by a header rewrite
    putFile(path->nativePath(), header);
    ASSERT_TRUE(image->saveImageHeader());
    EXPECT_EQ(fileBytes(path->nativePath()), saved);
    fs::remove(path->nativePath());
    // The failed call also drops kInFile. That is why the same call succeeds next: the image no
    // longer counts as file-backed, so a whole new file is written from the values in memory.
    EXPECT_FALSE(image->saveImageHeader()) << "a file-backed image whose file went";
    EXPECT_FALSE(image->getFlags() & AudioImage::kInFile);
    EXPECT_TRUE(image->saveImageHeader()) << "a new file gets header and values";
    EXPECT_EQ(fileBytes(path->nativePath()), saved);
}

TEST_F(ImageFileTest, TheValueRecordRoundTripsAndRefusesCountsThatDoNotFit)
{
    Ref<AudioMemoryStream> stream(memoryAudio(2, std::vector<int16_t>(2 * 600, 0x1000)));
    Ref<AudioImage> image(new AudioImage(stream.get(), nullptr, false));
    ASSERT_TRUE(image->build(0, 0));
    // 600 frames make three blocks, times two channels.
    ASSERT_EQ(image->getValueCount(), 6);
    Ref<FMemoryStream> bytes(new FMemoryStream);
    {
        // The scope ends the archive before the stream's size is looked at.
        FBinaryArchive out(bytes.get(), true);
        ASSERT_TRUE(image->writeValues(out));
    }
    // Three 32-bit numbers, the frames per value and two counts, then six values of two bytes.
    ASSERT_EQ(bytes->seek(0, 2), 12 + 12);
    // Puts the record into a stream of its own and rewinds it, since writing leaves the position
    // at the end.
    auto readBack = [&](const std::vector<uint8_t>& record, AudioImage& into) {
        Ref<FMemoryStream> in(new FMemoryStream);
        in->write(record.data(), int64_t(record.size()));
        in->seek(0, 0);
        FBinaryArchive archive(in.get(), false);
        return into.readValues(archive);
    };
    std::vector<uint8_t> record(24);
    // The size check above left the position at the end.
    bytes->seek(0, 0);
    bytes->read(record.data(), 24);
    Ref<AudioImage> copy(new AudioImage(stream.get(), nullptr, false));
    // Both flags are set beforehand to show that reading a record replaces them: afterwards
    // kFromRecord stands alone.
    copy->setFlags(AudioImage::kChanged | AudioImage::kInFile, true);
    ASSERT_TRUE(readBack(record, *copy));
    EXPECT_EQ(copy->getFlags(), uint32_t(AudioImage::kFromRecord));
    EXPECT_EQ(copy->getValueCount(), 6);
    EXPECT_EQ(copy->valueAt(5)[0], 0x1000 >> 7);
    // Each row overwrites one number of the good record and then cuts bytes off its end. The row
    // that cuts writes 256, the value already there, so just the missing byte makes it fail.
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cut;
    } rows[] = {
        {"a count the length does not need", 8, 10, 0},
        {"only the first count is wrong", 4, 10, 0}, // the second one counts
        {"frames per value 0", 0, 0, 0},
        {"fewer bytes than counted", 0, 256, 1},
        {"a count past the record's end", 8, 0x7FFFFFF0u, 0},
    };
    for (const auto& row : rows) {
        std::vector<uint8_t> bad = record;
        putBig32(bad, row.at, row.value);
        bad.resize(bad.size() - row.cut);
        // A new image for each row, so values from an accepted record can't carry over.
        Ref<AudioImage> into(new AudioImage(stream.get(), nullptr, false));
        // The row at offset 4 is the one that is accepted.
        EXPECT_EQ(readBack(bad, *into), row.at == 4) << row.what;
    }
}

}} // namespace
} // namespace lumetra
