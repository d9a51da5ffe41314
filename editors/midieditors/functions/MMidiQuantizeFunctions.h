#pragma once
// The quantize family of the MIDI functions on one part. Quantizing is non-destructive: a
// note keeps its unquantized start and length in its offsets, every function quantizes
// from those, "Undo Quantize" restores them and "Freeze Quantize" makes the current
// values the unquantized ones. Each function only adds commands to the scope's
// transaction.

#include <cstdint>

namespace lumetra {

class MidiFunctionScope;
class PMidiLengthSnap;

// r in rand()'s range 0 .. 2147483647; the system's generator unless a test installs one.
using MidiRandomSource = int32_t (*)();
void setQuantizeRandomSource(MidiRandomSource source);

// "Quantize" and "Auto Quantize" (iterative false), "Iterative Quantize" (true).
void quantizeNotes(MidiFunctionScope& scope, bool iterative);
void quantizeEnds(MidiFunctionScope& scope);
void quantizeLengths(MidiFunctionScope& scope, const PMidiLengthSnap& lengthSnap);
void undoQuantize(MidiFunctionScope& scope);
void freezeQuantize(MidiFunctionScope& scope);

} // namespace lumetra
