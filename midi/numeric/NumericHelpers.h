#pragma once
// Small numeric helpers that the MIDI and time code shares.

namespace lumetra {

// True when the two values are equal or differ by less than the tolerance (so a
// tolerance of 0 asks for equality).
bool isNearlyEqual(double a, double b, double tolerance);

} // namespace lumetra
