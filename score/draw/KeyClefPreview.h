#pragma once
// A key and a clef shown on a short five-line staff, as the staff settings show what a clef
// and key choice will look like.

#include <cstdint>

namespace lumetra {

class UDrawDevice;
class URect;
class UView;
class Voice;

// Fills the bounds with the background and frames them; a title goes in the band of 22
// pixels at their bottom. The first key and the first clef after the staff header
// `elements` are drawn with the given codes (the clef at the staff's start, the key 20
// staff units right of it, neither moved by the user) on a staff of 150 staff units whose
// top line is 10 pixels right of and 24 below the bounds' corner; a staff unit is a pixel,
// the lines 6 apart. The elements and the spacing settings are as they were afterwards.
void drawKeyClefPreview(UDrawDevice& device, const URect& bounds, Voice& elements, int16_t clef, int16_t key,
                        const char* title);
// The same over the view's bounds.
void drawKeyClefPreview(UView& view, Voice& elements, int16_t clef, int16_t key, const char* title);

} // namespace lumetra
