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
// The project's position markers on the first staff line of each system, up to `lastSystem`
// (a line's first header; null: every system): a MarkerEvent for each marker from the line's
// start up to, not including, its end (one at the end belongs to the next line). Those of the
// last layout go first.
void placeMarkers(Score& score, const Voice* lastSystem = nullptr);
// The elements after `end` up to its line's list end are deleted.
void trimAfter(El& end);
// Each system's start prepared in turn: the line ends checked, the system-spanning elements
// continued, the hidden lines stood for, the markers put in, the braces made. The systems
// end at the first whose lines do not go on or whose end lies at the score's range end; with
// `trimEnd` the elements after its lines' end elements are cut.
void buildSystemStarts(Score& score, bool trimEnd);

} // namespace lumetra
