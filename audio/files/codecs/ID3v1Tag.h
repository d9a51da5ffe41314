#pragma once
// ID3v1Tag: the 128-byte ID3 version 1 and 1.1 tag at the end of MP3 files, its defaults
// in the settings section "ID3v1Tag" and the genre list. Texts are ISO 8859-1 in files and
// in the application's encoding in memory; a character the other side cannot hold becomes
// '?'.
//
// The option view belongs to the user interface: createView answers none until the export
// installs its maker, which also reads the view's controls back (installID3v1TagViewMaker).
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FStream;

class ID3v1Tag : public FShared {
    LUMETRA_DECLARE_CLASS(ID3v1Tag, FShared)
public:
    static constexpr int32_t kSize = 128;
    static constexpr int32_t kTextSize = 30;
    static constexpr int32_t kGenreCount = 148;
    static constexpr const char* kSection = "ID3v1Tag";
    // Control tags of the option view.
    enum ControlTag : int32_t { kTitleTag = 0, kArtistTag, kAlbumTag, kCommentTag, kYearTag, kGenreTag, kInsertTag };

    // The option view of a tag (a UView; the caller owns it).
    using ViewMaker = CmObject* (*)(ID3v1Tag& tag);
    // The tag and value of a control that reported to the tag; false for another sender.
    using ControlReader = bool (*)(CmObject* sender, int32_t& tag, CmStr& text, int32_t& value);

    ID3v1Tag() = default;
    ID3v1Tag(const ID3v1Tag& other);
    ID3v1Tag& operator=(const ID3v1Tag&) = delete;
    CmObject* clone() const override { return new ID3v1Tag(*this); }

    // The last 128 bytes of the stream; false (tag unchanged) for a shorter stream or bytes
    // that do not start with "TAG".
    bool read(FStream& stream);
    // The 128 bytes at the stream's position; false for a version above 1 or a short write.
    bool write(FStream* stream, int32_t version = 1) const;
    using CmObject::read;
    using CmObject::write;

    void loadSettings();
    void saveSettings() const;
    // Stores the start-up defaults when the section is empty.
    static bool startUp();

    // The name of a genre number (its low byte); empty past the list.
    static const char* genreName(int32_t number);
    // -1 for an empty text or one not in the list.
    static int32_t genreIndex(const char* name);
    // The genre names in the menu's order: ascending, equal texts after earlier ones.
    static const std::vector<const char*>& sortedGenreNames();
    // The genre of a menu item (0 when out of range); the item of a genre (-1 for none).
    static int32_t genreOfMenuItem(int32_t item);
    static int32_t menuItemOfGenre(int32_t genre);

    CmObject* createView();
    void update(CmObject* sender, int32_t hint) override;
    // What a control of the option view changed (tags of ControlTag).
    void applyControl(int32_t tag, const CmStr& text, int32_t value);

    CmStr title;
    CmStr artist;
    CmStr album;
    CmStr comment;
    int32_t year = 2000;
    uint8_t genre = 0;
    uint8_t track = 0;
    bool insert = true;
};

void installID3v1TagViewMaker(ID3v1Tag::ViewMaker maker, ID3v1Tag::ControlReader reader);
void registerID3v1TagClasses();

} // namespace lumetra
