#pragma once
// The drawing layer's side of the score elements' painter: notes, chords, rests and bar lines
// measured by their symbols and drawn in the context of the element being drawn.

#include <cstdint>

namespace lumetra {

class Measure;
class ScoreGraphics;
struct ScRect;

// While it lives, elements draw into `ctx` (drawElement makes one around every element).
class ElementDrawScope {
public:
    explicit ElementDrawScope(ScoreGraphics& ctx);
    ElementDrawScope(const ElementDrawScope&) = delete;
    ElementDrawScope& operator=(const ElementDrawScope&) = delete;
    ~ElementDrawScope();

private:
    ScoreGraphics* saved_;
};

// How far a bar line reaches through its system: 1 this staff draws it from out.top to
// out.bottom (relative to the staff), -1 only its own staff's part (dots), 0 nothing.
int16_t barlineExtent(const Measure& measure, ScRect& out);

void installScoreElementPainter();

} // namespace lumetra
