#pragma once
// What the bar spacing hands the elements it lays out before a chord: the chord it lays out
// and its staff. Elements attached before the chord reserve their room in its left extent
// (`adjustLayout`) and place themselves in it (`prepareLayout`).

namespace lumetra {

class Chord;
class Voice;

class ScLayoutContext {
public:
    Chord* chord = nullptr;
    Voice* staff = nullptr;
};

} // namespace lumetra
