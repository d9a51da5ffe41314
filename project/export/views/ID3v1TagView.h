#pragma once
// The ID3 tag's option view ("ID3 Tag Options"): title, artist, album, year, genre, comment
// and whether the tag goes into the file, each control reporting to the tag.

#include <cstdint>

namespace lumetra {

class CmObject;
class ID3v1Tag;

struct ID3v1TagViewGeometry {
    static constexpr int32_t kWidth = 290;
    static constexpr int32_t kFieldWidth = 220;
    static constexpr int32_t kYearWidth = 50;
    static constexpr int32_t kGenreLabelWidth = 40;
    static constexpr int32_t kGenreMenuWidth = 130; // less a margin
    static constexpr int32_t kMinLabelColumn = 70;
    static constexpr int32_t kMaxYear = 2199;
};

// A UView the caller owns.
CmObject* makeID3v1TagView(ID3v1Tag& tag);
// Makes the tag's view from now on and reads its controls back.
void installID3v1TagView();

} // namespace lumetra
