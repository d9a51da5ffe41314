#pragma once
// PChordDetection: names the chord that a root key and further keys form, from the
// program's own chord table: the root's name, the row's suffix and, when a key lies below
// the root, "/" and the lowest such key's name. Names follow the note-name style.
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <string>

namespace lumetra {

class PChordDetection : public CmObject {
    LUMETRA_DECLARE_CLASS(PChordDetection, CmObject)
public:
    // Rows in search order; a mask has bit i set for an interval of i semitones.
    struct Chord {
        uint16_t mask;
        const char* suffix;
    };
    static constexpr int32_t kChordCount = 26;
    static const Chord kChords[kChordCount];

    CmObject* clone() const override { return new PChordDetection(*this); }

    // A key one octave up folds onto the first octave (once); a key two or more octaves
    // above the root matches no chord. False, with the text untouched, when no row matches.
    bool detect(int8_t root, const int8_t* keys, int32_t count, std::string& text) const;
};

} // namespace lumetra
