#pragma once
// What a line of staves needs before its system is spaced: the element that ends each staff
// line at its end tick. A line without one is a fault of the layout: ScoreError 4.

#include <cstdint>

namespace lumetra {

class El;
class Score;
class Voice;

// The element that ends the line at its end tick: among the elements at exactly that tick
// before the list's end, the first measure or time signature that is not deleted and not
// directly followed by another one at the tick that the layout did not make. Raises
// ScoreError 4 when there is none.
El* lineEndElement(Voice& line);
// Every line that goes on in a later system is checked for its end element (the last line of
// each staff ends the score and is left as it is).
void checkLineEnds(Score& score);
// In page mode, each staff line the layout hides on the shown page is stood for by a
// HiddenVoice at the start of a shown line: the last one before it in its system, else the
// next one after it (in a later system too), else the score's last shown line. A split
// track's lower staff neither stands for one nor is stood for. The placeholders of the last
// layout go first.
void placeHiddenVoices(Score& score);

} // namespace lumetra
