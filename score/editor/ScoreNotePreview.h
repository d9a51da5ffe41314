#pragma once
// The ghost of the note the note tool would insert: a chord and a note of their own (in no
// staff's list) of the note value to insert, drawn dimmed (in the marked colour while the
// score shows colours) at the staff, tick and pitch under the mouse. While one exists the mouse cursor is hidden, and the frame's
// idle pass leaves the pitch and position displays to it.

#include <cstdint>

#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class Score;
class UDrawDevice;
class UView;
class Voice;

class ScoreNotePreview {
public:
    // The note's own flags: a note of no event, in the marked colour.
    static constexpr uint32_t kPreviewFlags = 0x0001 | Note::kMarkedColour;
    // The score setup's option that writes the pitch's name beside the ghost, and the scheme
    // font it is written in.
    static constexpr int32_t kPitchNameOption = 0x8000;
    static constexpr int32_t kPitchNameFont = 5;
    // The name stands this far (view pixels) right of the ghost.
    static constexpr int32_t kPitchNameGap = 4;

    // A note of `length` ticks (at least one); the cursor is hidden while it lives.
    explicit ScoreNotePreview(int32_t length);
    ScoreNotePreview(const ScoreNotePreview&) = delete;
    ScoreNotePreview& operator=(const ScoreNotePreview&) = delete;
    // The cursor shows again.
    ~ScoreNotePreview();

    // Whether a ghost exists anywhere in the program.
    static bool exists() { return count_ > 0; }

    // The note at the pitch on the staff at the tick, written as the staff's clef, key and
    // display transposition there write it (its line, accidental, stem and ledger lines); the
    // view measures the pitch's name. False for a pitch outside 0..127, which changes nothing.
    bool moveTo(Voice& staff, int32_t tick, int32_t pitch, UView& view);
    // What it covers on the view (device pixels), the pitch's name included; empty before the
    // first move.
    const URect& area() const { return area_; }
    Voice* staff() const { return chord_.staff; }
    int32_t tick() const { return chord_.time; }
    int32_t pitch() const { return pitch_; }
    int32_t length() const { return chord_.duration; }
    const Chord& chord() const { return chord_; }
    const Note& note() const { return note_; }
    // The pitch's name as it is written beside the ghost ("" while the option is off).
    const char* pitchName() const { return name_; }

    // Draws it where it meets the update rectangle (view pixels).
    void draw(Score& score, UDrawDevice& device, const URect& update);

private:
    // The rectangle of the chord's head, accidental, stem and ledger lines on the view.
    URect ghostRect() const;

    Chord chord_;
    Note note_;
    int32_t pitch_ = -1;
    URect area_;
    URect nameRect_;
    char name_[16] = {};
    static int32_t count_;
};

} // namespace lumetra
