/*
 * Converts between the fixed-size tag block at the end of a stream and text fields in the
 * program's own encoding, and keeps a set of those fields in the settings. read and write handle
 * the block, while loadSettings and saveSettings handle the settings section that startUp fills
 * with initial values. Genres are stored by number but offered in a menu sorted by name, so two
 * functions translate between menu position and number. Edits arrive through update, which asks an
 * installed reader function for the control's value and hands it to applyControl.
 */
#include "audio/files/codecs/ID3v1Tag.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "persistence/streams/FStream.h"
#include "platform/textcodec/TextCodec.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace lumetra {

namespace {

// The position in this table is the genre number stored in files and settings, so reordering or
// inserting entries would change the meaning of existing tags. Sorting is done on a separate list.
constexpr const char* kGenres[ID3v1Tag::kGenreCount] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age",
    "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska",
    "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion",
    "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock",
    "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro",
    "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech",
    "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Adult Groove", "Satire",
    "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "Acapella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House",
    "Hardcore", "Terror", "Indie", "BritPop", "Ethnic Punk", "Polish Punk", "Beat", "Christian Gansta",
    "Heavy Metal", "Black Metal", "Crossover", "Contemporary ...", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "SynthPop",
};

// Both hooks stay null until installID3v1TagViewMaker is called, and their users check for that.
// They are shared by all tags.
ID3v1Tag::ViewMaker gViewMaker = nullptr;
ID3v1Tag::ControlReader gControlReader = nullptr;

uint32_t memoryEncoding() { return CmStr::resolveEncoding(kEncodingDefault); }

// A field of the file: up to its first zero byte, from Latin-1.
CmStr fromField(const uint8_t* bytes, int32_t size)
{
    int32_t length = 0;
    while (length < size && bytes[length] != 0)
        ++length;
    std::string text;
    // When the conversion fails, the raw bytes are taken over as they are, so the text is not
    // lost.
    if (!textcodec::transcodeReplacing(std::string_view(reinterpret_cast<const char*>(bytes), size_t(length)),
                                       textcodec::kLatin1, memoryEncoding(), text))
        text.assign(reinterpret_cast<const char*>(bytes), size_t(length));
    return CmStr(text.c_str(), int32_t(text.size()));
}

// A text into a zero-filled field of the file, in Latin-1, cut to the field.
void toField(const CmStr& value, uint8_t* bytes, int32_t size)
{
    std::string text;
    const std::string_view source(value.text(), size_t(value.length()));
    if (!textcodec::transcodeReplacing(source, memoryEncoding(), textcodec::kLatin1, text))
        text.assign(source);
    std::memset(bytes, 0, size_t(size));
    // A text that fills the field gets no terminating zero, which is why fromField also stops at
    // the field size. The cut comes after the conversion, when each Latin-1 character is one byte,
    // so it splits none.
    std::memcpy(bytes, text.data(), std::min(text.size(), size_t(size)));
}

// The number at the start of the year field (blanks before it allowed); false for none.
bool parseYear(const uint8_t* bytes, int32_t& year)
{
    // At most four bytes are looked at, so the value cannot overflow. " 987" gives 987, "19x5"
    // gives 19, and a sign without digits counts as no number. The year is assigned only on
    // success.
    int32_t i = 0;
    while (i < 4 && bytes[i] == ' ')
        ++i;
    bool negative = false;
    if (i < 4 && (bytes[i] == '-' || bytes[i] == '+'))
        negative = bytes[i++] == '-';
    int32_t value = 0;
    int32_t digits = 0;
    for (; i < 4 && bytes[i] >= '0' && bytes[i] <= '9'; ++i, ++digits)
        value = value * 10 + (bytes[i] - '0');
    if (digits == 0)
        return false;
    year = negative ? -value : value;
    return true;
}

int32_t currentYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900.
    return local.tm_year + 1900;
}

} // namespace

ID3v1Tag::ID3v1Tag(const ID3v1Tag& other)
    : FShared(other), title(other.title), artist(other.artist), album(other.album), comment(other.comment),
      year(other.year), genre(other.genre), track(other.track), insert(other.insert)
{
}

// Fields are assigned only after the size, the seek, the full read and the "TAG" mark have all
// been checked, so a failed read leaves the object as it was. The stream position has moved by
// then.
bool ID3v1Tag::read(FStream& stream)
{
    // A stream shorter than a tag holds none: it is not read from wherever the seek stops.
    const int64_t end = stream.seek(0, kSeekFromEnd);
    if (end < kSize || stream.seek(end - kSize, kSeekFromStart) != end - kSize)
        return false;
    uint8_t bytes[kSize];
    if (stream.read(bytes, kSize) != kSize || std::memcmp(bytes, "TAG", 3) != 0)
        return false;
    title = fromField(bytes + 3, kTextSize);
    artist = fromField(bytes + 33, kTextSize);
    album = fromField(bytes + 63, kTextSize);
    parseYear(bytes + 93, year);
    const uint8_t* note = bytes + 97;
    // A zero at byte 28 of the comment followed by a nonzero byte marks a track number. The
    // comment then has 28 bytes: "Live" with 7 in the last byte reads as comment "Live", track 7.
    // A comment using all 30 bytes has no zero there and is read whole.
    if (note[28] == 0 && note[29] != 0) {
        track = note[29];
        comment = fromField(note, 28);
    } else {
        track = 0;
        comment = fromField(note, kTextSize);
    }
    genre = bytes[127];
    deferChanged(1);
    return true;
}

bool ID3v1Tag::write(FStream* stream, int32_t version) const
{
    if (!stream || version > 1)
        return false;
    // The remaining bytes start as zero, which leaves the year field empty when no year is
    // written.
    uint8_t bytes[kSize] = {'T', 'A', 'G'};
    toField(title, bytes + 3, kTextSize);
    toField(artist, bytes + 33, kTextSize);
    toField(album, bytes + 63, kTextSize);
    // No year is an empty field, not "   0".
    if (year > 0) {
        char yearText[16];
        std::snprintf(yearText, sizeof yearText, "%4d", year);
        std::memcpy(bytes + 93, yearText, 4); // "%4d" has at least four characters
    }
    toField(comment, bytes + 97, kTextSize);
    // The track takes the last two comment bytes, so a 30-character comment loses two characters.
    // Track 0 means none and leaves the comment whole.
    if (track != 0) {
        bytes[97 + 28] = 0;
        bytes[97 + 29] = track;
    }
    bytes[127] = genre;
    return stream->write(bytes, kSize) == kSize;
}

void ID3v1Tag::loadSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (!section)
        return;
    title.assign(section->getString("ID3 Title"));
    artist.assign(section->getString("ID3 Author"));
    album.assign(section->getString("ID3 Album"));
    comment.assign(section->getString("ID3 Comment"));
    year = section->getInt("ID3 Year");
    genre = uint8_t(section->getInt("ID3 Genre") & 0xFF);
    // The track is not among the settings, so one left from an earlier read must not carry over.
    track = 0;
    insert = section->getInt("ID3 Insert") != 0;
    deferChanged(1);
}

void ID3v1Tag::saveSettings() const
{
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (!section)
        return;
    section->setString("ID3 Title", title.text());
    section->setString("ID3 Author", artist.text());
    section->setString("ID3 Album", album.text());
    section->setString("ID3 Comment", comment.text());
    section->setInt("ID3 Year", year);
    section->setInt("ID3 Genre", genre);
    section->setInt("ID3 Insert", insert ? 1 : 0);
}

bool ID3v1Tag::startUp()
{
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    // Initial values are written only into an empty section, so values the user has saved survive
    // the next start. A section that cannot be obtained still counts as success.
    if (!section || !section->isEmpty())
        return true;
    section->setString("ID3 Title", tr("The Title"));
    section->setString("ID3 Author", tr("The Author"));
    section->setString("ID3 Copyright", tr("The Copyright"));
    section->setString("ID3 Album", tr("Album"));
    section->setString("ID3 Comment", tr("Comment"));
    section->setInt("ID3 Year", currentYear());
    section->setInt("ID3 Genre", 0);
    section->setInt("ID3 Insert", 1);
    return true;
}

const char* ID3v1Tag::genreName(int32_t number)
{
    // Only the low byte counts, as in the tag's genre byte: 256 becomes 0 and names "Blues".
    // Numbers past the table give the empty text.
    const int32_t index = number & 0xFF;
    return index < kGenreCount ? kGenres[index] : CmStr::emptyText;
}

// Returns the first table entry that compares equal to the name, or -1 for a null, empty or
// unknown one.
int32_t ID3v1Tag::genreIndex(const char* name)
{
    if (!name || !*name)
        return -1;
    const CmStr wanted(name);
    for (int32_t i = 0; i < kGenreCount; ++i)
        if (wanted.compare(kGenres[i]) == 0)
            return i;
    return -1;
}

const std::vector<const char*>& ID3v1Tag::sortedGenreNames()
{
    // Built by insertion on the first call and kept from then on. The pointers refer to the
    // literals in kGenres, so they stay valid.
    static const std::vector<const char*> sorted = [] {
        std::vector<const char*> names;
        for (const char* genre : kGenres) {
            // Before the first greater text, so equal texts follow the earlier ones.
            auto at = names.begin();
            while (at != names.end() && CmStr(*at).compare(genre) <= 0)
                ++at;
            names.insert(at, genre);
        }
        return names;
    }();
    return sorted;
}

int32_t ID3v1Tag::genreOfMenuItem(int32_t item)
{
    const auto& names = sortedGenreNames();
    if (item < 0 || size_t(item) >= names.size())
        return 0;
    // Goes from the position in the sorted list to the name, and from the name to its table
    // number. Anything that cannot be resolved becomes genre 0.
    const int32_t index = genreIndex(names[size_t(item)]);
    return index < 0 ? 0 : index;
}

// The reverse of genreOfMenuItem, except that a number outside the table gives -1, no menu item,
// instead of a default.
int32_t ID3v1Tag::menuItemOfGenre(int32_t number)
{
    if (number < 0 || number >= kGenreCount)
        return -1;
    const auto& names = sortedGenreNames();
    const CmStr wanted(kGenres[number]);
    for (size_t i = 0; i < names.size(); ++i)
        if (wanted.compare(names[i]) == 0)
            return int32_t(i);
    return -1;
}

CmObject* ID3v1Tag::createView() { return gViewMaker ? gViewMaker(*this) : nullptr; }

void ID3v1Tag::update(CmObject* sender, int32_t hint)
{
    int32_t tag = -1;
    CmStr text;
    int32_t value = 0;
    // The reader fills tag, text and value from the sender. When it is not installed or returns
    // false, the message goes on to the base class.
    if (gControlReader && sender && gControlReader(sender, tag, text, value)) {
        applyControl(tag, text, value);
        return;
    }
    FShared::update(sender, hint);
}

void ID3v1Tag::applyControl(int32_t tag, const CmStr& text, int32_t value)
{
    switch (tag) {
    case kTitleTag: title.assign(text); break;
    case kArtistTag: artist.assign(text); break;
    case kAlbumTag: album.assign(text); break;
    case kCommentTag: comment.assign(text); break;
    case kYearTag: year = value; break;
    // The control delivers a menu position, not a genre number, so it has to be translated before
    // it is stored.
    case kGenreTag: genre = uint8_t(genreOfMenuItem(value)); break;
    case kInsertTag: insert = value != 0; break;
    // An unknown tag leaves without reaching deferChanged, since no field was altered.
    default: return;
    }
    deferChanged(1);
}

void installID3v1TagViewMaker(ID3v1Tag::ViewMaker maker, ID3v1Tag::ControlReader reader)
{
    gViewMaker = maker;
    gControlReader = reader;
}

void registerID3v1TagClasses()
{
    registerClass<ID3v1Tag>(FShared::classRecord(), &createDefaultInstance<ID3v1Tag>);
    // A local static, so the start-up hook is constructed only once, even if registration is
    // called again.
    static FInitializer hook(&ID3v1Tag::startUp, "ID3v1Tag");
}

} // namespace lumetra
