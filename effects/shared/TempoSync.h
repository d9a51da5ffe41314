#pragma once
// The note-value tables and conversions that the phaser and the twin-tap delay share for
// their tempo sync. Each bundle compiles its own copy.

namespace tempo {

inline constexpr int kBeatCount = 18;

// Texts of the note values, indexed by the SyncBeat parameters.
extern const char* const tempoTextTab[kBeatCount];
// Length of one note value in quarter notes.
extern const float tempoValueTab[kBeatCount];

// A plain SyncBeat value as a table index: truncated and held within 0..17, so values from
// chunks, automation or typed text never index outside the tables.
int beatIndex(float value);

// The note-value menus of both editors: the beat texts in order, with a separator "-" before
// the triplets and before the dotted values. Their entries are counted without the separators,
// so a menu's index is the SyncBeat value.
inline constexpr int kNoteMenuEntries = kBeatCount + 2;
extern const char* const noteMenuTab[kNoteMenuEntries];

// The position of text among the beat texts, or -1 when it is none of them.
int findBeatText(const char* text);

// Sync note value of the older effect generation (host value over 21 steps, 0 meaning no
// sync) to the host value of today's SyncBeat. Old values of 0 or one step, which would come
// out negative, give the first note value.
float correctTempoSync(float value);

// A 32-bit word stored big-endian in a chunk, read as a host float.
float convEndian(float value);

}  // namespace tempo
