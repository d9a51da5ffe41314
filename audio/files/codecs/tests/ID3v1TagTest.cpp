/*
 * Pins the 128-byte ID3v1 tag byte by byte, then its genre tables, its view controls and its
 * stored settings. Expected tags are laid out by hand in tagBytes, so reading and writing are each
 * checked against the format and not only against each other. readTag and writeTag carry the bytes
 * through a memory stream. The settings test shares the process-wide defaults pool and clears its
 * section before and after.
 */
#include "audio/files/codecs/ID3v1Tag.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A tag as another writer lays it out, field by field.
std::vector<uint8_t> tagBytes(const char* title, const char* artist, const char* album, const char* year,
                              const std::vector<uint8_t>& comment, uint8_t genre)
{
    // Offsets and lengths: title 3, artist 33 and album 63 with 30 bytes each, year 93 with 4,
    // comment 97 with 30, genre 127. Nothing is cut here, so a longer text would spill into the
    // next field, and year must have four characters because four are always copied.
    std::vector<uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "TAG", 3);
    std::memcpy(bytes.data() + 3, title, std::strlen(title));
    std::memcpy(bytes.data() + 33, artist, std::strlen(artist));
    std::memcpy(bytes.data() + 63, album, std::strlen(album));
    std::memcpy(bytes.data() + 93, year, 4);
    // An empty vector may have a null data(), which memcpy must not be given even for 0 bytes.
    if (!comment.empty())
        std::memcpy(bytes.data() + 97, comment.data(), comment.size());
    bytes[127] = genre;
    return bytes;
}

// Leaves out the terminating zero, so that a comment can fill its field to the last byte.
std::vector<uint8_t> bytesOf(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// Returns what read() answered; the tag is the caller's, so tests can see what a failed read
// leaves in it.
bool readTag(ID3v1Tag& tag, std::vector<uint8_t> bytes)
{
    FMemoryStream* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    const bool ok = tag.read(*stream);
    stream->release();
    return ok;
}

std::vector<uint8_t> writeTag(const ID3v1Tag& tag)
{
    FMemoryStream* stream = new FMemoryStream();
    EXPECT_TRUE(tag.write(stream, 1));
    // Copied before the release, since the buffer belongs to the stream.
    std::vector<uint8_t> bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

TEST(ID3v1Tag, WritesTheStandardLayout)
{
    ID3v1Tag tag;
    tag.title.assign("Night Drive");
    tag.artist.assign("Ensemble");
    tag.album.assign("Tapes");
    tag.comment.assign("made here");
    tag.year = 2026;
    tag.genre = 31;
    tag.track = 7;
    std::vector<uint8_t> comment = bytesOf("made here");
    // With a track number the comment field ends in a zero at byte 28 and the track at byte 29,
    // which leaves 28 bytes for text.
    comment.resize(30, 0);
    comment[29] = 7;
    EXPECT_EQ(writeTag(tag), tagBytes("Night Drive", "Ensemble", "Tapes", "2026", comment, 31));

    // Texts longer than their fields are cut; without a track the comment keeps 30 bytes.
    tag.title.assign("0123456789012345678901234567890123");
    tag.comment.assign("abcdefghijklmnopqrstuvwxyz0123456");
    // Track 0 means none, so bytes 28 and 29 go back to the text: the 33 characters are cut to 30,
    // not to 28.
    tag.track = 0;
    tag.year = 95;
    const std::vector<uint8_t> bytes = writeTag(tag);
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 33), "012345678901234567890123456789");
    // A short year is padded with spaces on the left to fill its four bytes.
    EXPECT_EQ(std::string(bytes.begin() + 93, bytes.begin() + 97), "  95");
    EXPECT_EQ(std::string(bytes.begin() + 97, bytes.begin() + 127), "abcdefghijklmnopqrstuvwxyz0123");
    // A year of more than four digits keeps its first four.
    tag.year = 123456;
    const std::vector<uint8_t> wide = writeTag(tag);
    EXPECT_EQ(std::string(wide.begin() + 93, wide.begin() + 97), "1234");

    EXPECT_FALSE(tag.write(nullptr, 1));
    FMemoryStream* stream = new FMemoryStream();
    EXPECT_TRUE(tag.write(stream, 0));
    EXPECT_FALSE(tag.write(stream, 2));
    // One tag in all: the refused call added nothing to the stream.
    EXPECT_EQ(stream->getSize(), 128);
    stream->release();
}

TEST(ID3v1Tag, ReadsTrackNumbersYearsAndTextsFromTheEnd)
{
    // 28 characters, then the zero and the track 7, fill the 30 bytes exactly.
    std::vector<uint8_t> comment = bytesOf("0123456789012345678901234567");
    comment.push_back(0);
    comment.push_back(7);
    // With 500 bytes in front, the tag starts at 500 of 628, so read must find it from the end of
    // the stream.
    std::vector<uint8_t> file(500, 0x55); // audio before the tag
    const std::vector<uint8_t> tagged = tagBytes("Title", "Artist", "Album", "1999", comment, 200);
    file.insert(file.end(), tagged.begin(), tagged.end());
    ID3v1Tag tag;
    ASSERT_TRUE(readTag(tag, file));
    EXPECT_STREQ(tag.title.text(), "Title");
    EXPECT_STREQ(tag.artist.text(), "Artist");
    EXPECT_STREQ(tag.album.text(), "Album");
    EXPECT_EQ(tag.year, 1999);
    EXPECT_EQ(tag.track, 7);
    EXPECT_STREQ(tag.comment.text(), "0123456789012345678901234567");
    EXPECT_EQ(tag.genre, 200);

    // Byte 29 without a zero byte 28 is text of a 30-byte comment.
    ASSERT_TRUE(readTag(tag, tagBytes("T", "A", "B", "abcd", bytesOf("012345678901234567890123456789"), 1)));
    // The same tag object is read into again, so this also shows that the 7 of the read before was
    // cleared.
    EXPECT_EQ(tag.track, 0);
    EXPECT_STREQ(tag.comment.text(), "012345678901234567890123456789");
    // 1999 comes from the read before; "abcd" has no digits to replace it.
    EXPECT_EQ(tag.year, 1999) << "a year without digits leaves the year";
    ASSERT_TRUE(readTag(tag, tagBytes("T", "A", "B", "  95", {}, 1)));
    EXPECT_EQ(tag.year, 95);

    // Not a tag, or too short to hold one: false, and the tag stays.
    std::vector<uint8_t> other = tagged;
    other[0] = 'X';
    EXPECT_FALSE(readTag(tag, other));
    // 127 bytes, one short of a tag.
    EXPECT_FALSE(readTag(tag, std::vector<uint8_t>(tagged.begin(), tagged.end() - 1)));
    EXPECT_FALSE(readTag(tag, {}));
    // "T" is from the last read that succeeded; the refused bytes carried "Title".
    EXPECT_STREQ(tag.title.text(), "T");
}

TEST(ID3v1Tag, WhatItWroteReadsBackAndWritesTheSameBytes)
{
    ID3v1Tag tag;
    tag.title.assign("A Title");
    tag.artist.assign("An Artist");
    tag.album.assign("An Album");
    tag.comment.assign("A Comment");
    tag.year = 1987;
    tag.genre = 147;
    // 255 is the largest track that fits its single byte, and 147 above is the last genre with a
    // name.
    tag.track = 255;
    const std::vector<uint8_t> first = writeTag(tag);
    ID3v1Tag back;
    ASSERT_TRUE(readTag(back, first));
    // Comparing whole tags covers every field, including the ones not checked by name below.
    EXPECT_EQ(writeTag(back), first);
    EXPECT_EQ(back.track, 255);
    EXPECT_EQ(back.year, 1987);
}

TEST(ID3v1Tag, TextsAreLatin1InFilesAndTheApplicationsEncodingInMemory)
{
    ID3v1Tag tag;
    tag.title.assign("Caf\x8E"); // Mac Roman e-acute
    tag.artist.assign("\xF0"); // the apple sign: no Latin-1 form
    const std::vector<uint8_t> bytes = writeTag(tag);
    // The title starts at byte 3 and "Caf" takes three bytes, so the accent is at 6. Mac Roman
    // 0x8E becomes Latin-1 0xE9, one byte for one, and reading turns it back.
    EXPECT_EQ(bytes[3 + 3], 0xE9);
    // A character that Latin-1 lacks becomes a question mark, so it cannot be read back.
    EXPECT_EQ(bytes[33], '?');
    ID3v1Tag back;
    ASSERT_TRUE(readTag(back, bytes));
    EXPECT_STREQ(back.title.text(), "Caf\x8E");
}

TEST(ID3v1Tag, GenreNamesAndTheirMenu)
{
    EXPECT_STREQ(ID3v1Tag::genreName(0), "Blues");
    EXPECT_STREQ(ID3v1Tag::genreName(67), "Psychadelic");
    EXPECT_STREQ(ID3v1Tag::genreName(136), "Christian Gansta");
    EXPECT_STREQ(ID3v1Tag::genreName(140), "Contemporary ...");
    EXPECT_STREQ(ID3v1Tag::genreName(147), "SynthPop");
    // Names end at 147. Any later genre gives an empty text, not a null pointer.
    EXPECT_STREQ(ID3v1Tag::genreName(148), "");
    EXPECT_STREQ(ID3v1Tag::genreName(200), "");
    EXPECT_STREQ(ID3v1Tag::genreName(256 + 1), "Classic Rock") << "the low byte counts";
    EXPECT_EQ(ID3v1Tag::genreIndex("Trance"), 31);
    EXPECT_EQ(ID3v1Tag::genreIndex("SynthPop"), 147);
    // Genres without a name have an empty text, but an empty text must not find one of them.
    EXPECT_EQ(ID3v1Tag::genreIndex(""), -1);
    EXPECT_EQ(ID3v1Tag::genreIndex(nullptr), -1);
    EXPECT_EQ(ID3v1Tag::genreIndex("Polka Rave"), -1);

    const auto& menu = ID3v1Tag::sortedGenreNames();
    ASSERT_EQ(menu.size(), 148u);
    EXPECT_STREQ(menu.front(), "Acapella");
    // Strictly ascending, which also rules out a name that appears twice.
    for (size_t i = 1; i < menu.size(); ++i)
        EXPECT_LT(std::strcmp(menu[i - 1], menu[i]), 0) << menu[i];
    EXPECT_EQ(ID3v1Tag::genreOfMenuItem(0), 123);
    EXPECT_EQ(ID3v1Tag::genreOfMenuItem(147), ID3v1Tag::genreIndex(menu.back()));
    // The two directions fail differently: a menu item out of range gives genre 0, a genre without
    // an item gives -1.
    EXPECT_EQ(ID3v1Tag::genreOfMenuItem(148), 0);
    EXPECT_EQ(ID3v1Tag::genreOfMenuItem(-1), 0);
    EXPECT_EQ(ID3v1Tag::menuItemOfGenre(123), 0);
    EXPECT_EQ(ID3v1Tag::menuItemOfGenre(148), -1);
    // Each of the 148 genres has a menu item that leads back to it, so the sorted menu loses none.
    for (int32_t genre = 0; genre < 148; ++genre)
        EXPECT_EQ(ID3v1Tag::genreOfMenuItem(ID3v1Tag::menuItemOfGenre(genre)), genre);

    // The genre control of the view reports its menu item.
    ID3v1Tag tag;
    tag.applyControl(ID3v1Tag::kGenreTag, CmStr(), 0);
    // The 0 was a menu item, "Acapella", and not genre 0, "Blues".
    EXPECT_EQ(tag.genre, 123);
    tag.applyControl(ID3v1Tag::kTitleTag, CmStr("Named"), 0);
    // The title control uses the text argument, while the year and insert controls use the number.
    tag.applyControl(ID3v1Tag::kYearTag, CmStr(), 2199);
    tag.applyControl(ID3v1Tag::kInsertTag, CmStr(), 0);
    EXPECT_STREQ(tag.title.text(), "Named");
    EXPECT_EQ(tag.year, 2199);
    EXPECT_FALSE(tag.insert);
    EXPECT_EQ(tag.createView(), nullptr) << "no view until the user interface installs its maker";
}

TEST(ID3v1Tag, SettingsDefaultsAndRoundTrip)
{
    // startUp stores its defaults only in an empty section, so entries left by an earlier run
    // would hide them.
    FDefaultPool::removeSection(ID3v1Tag::kSection, 0);
    ASSERT_TRUE(ID3v1Tag::startUp());
    ID3v1Tag tag;
    tag.loadSettings();
    EXPECT_STREQ(tag.title.text(), "The Title");
    EXPECT_STREQ(tag.artist.text(), "The Author");
    EXPECT_STREQ(tag.album.text(), "Album");
    EXPECT_STREQ(tag.comment.text(), "Comment");
    // Read from the pool itself, as no field of the tag is checked for it.
    EXPECT_STREQ(FDefaultPool::getString(ID3v1Tag::kSection, "ID3 Copyright"), "The Copyright");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The default year is the current one in local time. tm_year counts from 1900, so 126 stands
    // for 2026.
    EXPECT_EQ(tag.year, local.tm_year + 1900);
    EXPECT_EQ(tag.genre, 0);
    EXPECT_TRUE(tag.insert);

    tag.title.assign("Kept");
    tag.genre = 9;
    tag.track = 3;
    tag.insert = false;
    tag.saveSettings();
    // A section that holds entries keeps them at start-up.
    ASSERT_TRUE(ID3v1Tag::startUp());
    // A new object, so that the values can only come from the pool.
    ID3v1Tag back;
    back.loadSettings();
    EXPECT_STREQ(back.title.text(), "Kept");
    EXPECT_EQ(back.genre, 9);
    EXPECT_EQ(back.track, 0) << "the track is never stored";
    EXPECT_FALSE(back.insert);
    FDefaultPool::setInt(ID3v1Tag::kSection, "ID3 Genre", 0x1FF);
    back.loadSettings();
    // A stored genre is cut to its low byte: 0x1FF gives 0xFF.
    EXPECT_EQ(back.genre, 0xFF);
    // Leaves the section empty for whatever test uses the pool next.
    FDefaultPool::removeSection(ID3v1Tag::kSection, 0);
}

}} // namespace
} // namespace lumetra
