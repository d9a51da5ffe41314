#pragma once
// Graphic marks in the score: accents, articulations, dynamics and free glyphs of the score
// font. A mark's data is an ScCoordAttrib, attached to the note it marks or carried by a
// graphic score event; the element draws its glyph at the note or at its own tick, moves with
// the mouse and steps a dynamic up and down the ladder. SysSep is the glyph the layout puts
// between systems.

#include "score/data/ScAttrib.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Score;
class ScGraficSymbol;
struct ScDimInfo;

// While it lives, the current dimensions' glyph size (dimension 7) and percent are those of a
// score's size, of the separator glyph, or of a record's own size byte; its end restores them.
class ScGlyphFontState {
public:
    static constexpr int32_t kGlyphSizeDim = 7;
    explicit ScGlyphFontState(const Score& score);
    ScGlyphFontState(int32_t code, int8_t size);
    ScGlyphFontState(const ScGlyphFontState&) = delete;
    ScGlyphFontState& operator=(const ScGlyphFontState&) = delete;
    ~ScGlyphFontState();

private:
    ScDimInfo* dims_;
    int16_t savedPercent_;
    int16_t savedGlyphSize_;
};

class ScGrafic : public El {
    LUMETRA_DECLARE_CLASS(ScGrafic, El)
public:
    // El flags: the mark belongs to a note; the last layout placed it by the note.
    enum : uint32_t { kAttached = 0x10000, kPlacedByNote = 0x8000, kPlacementBits = 0x0C000000 };
    // Edit codes the mark answers.
    enum : int16_t {
        kInsert = 1, kDelete = 2, kMove = 3, kCopy = 4, kNothing = 9, kDrag = 10, kInsertAt = 11, kDynamicUp = 20,
        kDynamicDown = 21,
    };

    explicit ScGrafic(const ScEventRef* ref = nullptr);
    ScGrafic(const ScGrafic& other) = default;
    CmObject* clone() const override { return new ScGrafic(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElScGrafic; }
    // The element family's own question: 14 here, 11 for a staff name.
    virtual int16_t getGraficKind() const { return kElScGrafic; }

    // The record attached to the reference, else the event's first score record, else the
    // one default record.
    ScCoordAttrib* getGraficData() const;
    bool isAttached() const { return (flags & kAttached) != 0; }
    // The character drawn for the mark's code at its y (the lower variant below the middle).
    int16_t shownCharacter() const;
    int16_t getLayer() const;

    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    // The mark's layout: x and y from its tick and record, y from its note when automatic.
    bool prepareLayout(ScLayoutContext& context) override;
    uint16_t supports(int16_t code) override;
    bool isVisible() const override;
    intptr_t handleAction(ScoreAction& action) override;

    // Lays the mark out on its staff (what prepareLayout does once the staff is known).
    void layoutOn(Voice* staff);
    // One step up (+1) or down (-1) the dynamics ladder as an undoable "Set Dynamic"; false
    // when the mark is no dynamic or the step leaves the ladder.
    bool stepDynamic(Score& score, int32_t step);
    // Moves the mark by (dx, dy) in page units as an undoable "Move Event": a free mark to
    // the tick under its new x, any mark by dy (no longer automatic).
    bool moveBy(Score& score, int32_t dx, int32_t dy);
    // A new mark of the symbol's character at the click point: attached to the chord under
    // it (group 1 symbols) or as a graphic event at the tick under it. Null when abandoned.
    static El* insertMark(Score& score, Voice& staff, const ScGraficSymbol& symbol, ScPoint at);
    // A new mark with this one's glyph and size at the point.
    El* copyTo(Score& score, Voice& staff, ScPoint at);

private:
    Voice* layoutStaff_ = nullptr;
};

class SysSep : public El {
    LUMETRA_DECLARE_CLASS(SysSep, El)
public:
    SysSep();
    SysSep(const SysSep& other) = default;
    CmObject* clone() const override { return new SysSep(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElSysSep; }
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    uint16_t supports(int16_t code) override { return code == 3 || code == 7 || code == 14; }
    intptr_t handleAction(ScoreAction&) override { return 0; }
    // x and y: the embedded offsets plus the layout's values for the separators.
    void layoutAt(int32_t separatorX, int32_t separatorY);
    // The score keeps no separator position of its own: the embedded offsets alone.
    bool prepareLayout(ScLayoutContext&) override
    {
        layoutAt(0, 0);
        return true;
    }
    ScCoordAttrib& getSystemData() { return data; }
    ScoreCoord* getSymbolRecord() override { return &data.coord; }

    ScCoordAttrib data;
};

// The glyph's box for a character under the current glyph size, relative to its origin;
// false without the drawing layer or for a character the font lacks.
bool graficGlyphBox(int16_t character, ScRect& out);

// The palette's text symbol, made the current symbol.
void registerTextSymbol();

void registerGraficClasses();

} // namespace lumetra
