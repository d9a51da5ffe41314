#pragma once
// The palette's time signature symbol. A signature itself is edited in the project's
// signature track, never inserted from the score: the element it names answers no edit.

#include "score/data/ScSymbolPalette.h"

#include <cstdint>

namespace lumetra {

class ScTimeSignSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ScTimeSignSymbol, ScSymbol)
public:
    static constexpr int16_t kGlyph = 8418;
    ScTimeSignSymbol() : ScSymbol(kGlyph, 0, 0, 0) {}
    ScTimeSignSymbol(const ScTimeSignSymbol& other) = default;
    CmObject* clone() const override { return new ScTimeSignSymbol(*this); }
    const char* getElementClass() const override { return "TimeSign"; }
    int16_t getEventKind() const override { return 0; }
    int16_t getInsertMode() const override { return 0; }
};

// Registers the symbol class and adds the one symbol to the palette (once a process).
void registerTimeSignSymbol();

} // namespace lumetra
