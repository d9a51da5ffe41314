#pragma once
// The rest element: the silence of one voice, standing right after its rest chord, which gives
// it its length and its x. Its symbol follows the chord's note value; a multi-bar rest draws
// blocks or the wide bar with its bar count.

#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Polyphonic;

// Where a multi-bar rest's shapes go: the drawing layer paints them, tests record them.
class ScRestPainter {
public:
    virtual ~ScRestPainter() = default;
    virtual void fillRect(const ScRect& rect) = 0;
    virtual void verticalLine(int32_t x, int32_t top, int32_t bottom) = 0;
};

class Rest : public El {
    LUMETRA_DECLARE_CLASS(Rest, El)
public:
    enum : uint32_t {
        // Shows the whole rest for its whole bar.
        kWholeBar = 0x8000,
        // Fills its bar (made so by the builder).
        kFillsBar = 0x2000,
        // `position` holds a user offset.
        kUserPosition = 0x4000,
    };
    static constexpr int16_t kWholeRest = 11;
    static constexpr int16_t kHalfRest = 12;
    // Added to the quarter to 128th rests of a cue voice.
    static constexpr int16_t kCueOffset = 158;
    static constexpr int16_t kDot = 1;

    struct Symbol {
        int16_t symbol = 0;
        int16_t x = 0;
        int16_t position = 0;
        bool dotted = false;
    };
    // The lengths a multi-bar rest's blocks are drawn with, in score units and steps.
    struct MultiRestMetrics {
        int32_t unit = 0;      // scaled unit u
        int32_t step = 0;      // step height s
        int32_t wideHeight = 0; // the wide bar's height H, already scaled
        int32_t wideWidth = 0;  // "Multi Rest Width"
        bool churchStyle = false;
    };

    Rest() = default;
    Rest(const Rest& other) = default;
    CmObject* clone() const override { return new Rest(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElRest; }
    int16_t getOrder() const override { return 17; }
    bool isNoteOrRest() const override { return true; }
    bool isNoteRestOrChord() const override { return true; }
    bool isVoiceBound() const override { return true; }
    bool isVisible() const override { return true; }
    uint16_t supports(int16_t operation) override;
    // The symbol's box (with its dot) placed after the chord, or a multi-bar rest's blocks and
    // number; 0 without a chord before it or without the drawing layer.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    // Inserting (1, 11) and deleting (2) answer the rest; nothing else is its own.
    intptr_t handleAction(ScoreAction& action) override;
    bool isMultiRest() const { return multiRestCount != 0; }

    // The symbol after the rest's chord; false without one. `settings` are the chord's
    // staff's polyphonic settings (none: not polyphonic), whose voice byte bit 0x01 makes the
    // shorter rests cue-sized.
    bool restSymbol(Symbol& out, const Polyphonic* settings) const;
    // The shift rounded to whole steps (half a step and less goes down, more goes up).
    static int32_t roundedShift(int32_t shift, int32_t step);
    // The blocks of a multi-bar rest of `count` bars, left to right (1, 2, 4 bars, 16 the
    // wide bar), ended by 0.
    static const int8_t* multiRestPattern(int32_t count, bool churchStyle);
    // Lays the blocks out from rect.left on (painting them when a painter is given) and
    // answers the x after the last.
    int32_t layoutMultiRest(const ScRect& rect, const MultiRestMetrics& metrics, ScRestPainter* painter) const;

    int16_t verticalShift = 0;
    int16_t multiRestCount = 0;
    // Staff steps below the top line, plus one.
    int8_t position = 0;
};

} // namespace lumetra
