#pragma once
// The arpeggio sign before a chord (a score event of kind 4 with its ScArpAttrib) and the
// sustain pedal mark, which shows a real controller-64 event of the part (its ScDamperAttrib
// holds only the mark's height). Their palette symbols are listed here too.

#include "score/data/ScMarkRecords.h"
#include "score/data/ScSymbolPalette.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Voice;

class ScArpeggio : public El {
    LUMETRA_DECLARE_CLASS(ScArpeggio, El)
public:
    enum Type : int16_t {
        kWave = 0, kWaveTop = 1, kWaveBottom = 2, kFootBottom = 3, kFootTop = 4, kArrowUp = 5, kArrowDown = 6,
        kRepeated = 7,
    };
    // The glyphs: the wave, its two ends, the repeated sign.
    static constexpr int16_t kWaveGlyph = 69, kTopEnd = 142, kBottomEnd = 143, kRepeatGlyph = 123;
    // A new arpeggio's height and the least distance between its handles, in drawing units.
    static constexpr int32_t kNewHeight = 27;
    static constexpr int32_t kMinHandleGap = 9;

    explicit ScArpeggio(const ScEventRef* ref = nullptr) : El(ref) {}
    ScArpeggio(const ScArpeggio& other) = default;
    CmObject* clone() const override { return new ScArpeggio(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElArpeggio; }

    // -1 without a record.
    int16_t type() const;
    // Answers 2, or 0 for a type outside 0 ... 7; mode 2 only the horizontal extent.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    // Before the next chord of its voice (from its tick when none follows), moved by its
    // record's offset; the height from the record.
    bool prepareLayout(ScLayoutContext& context) override;
    uint16_t supports(int16_t code) override { return code == 7; }
    intptr_t handleAction(ScoreAction& action) override;
    // The room reserved before the chord: the staff's symbol spacing plus the width for the
    // wavy and repeated types, 0 for the others.
    int32_t reserveSpace(int32_t symbolSpacing);
    // The bar spacing's call for what stands before a chord: the chord's left extent grows by
    // the reserved room (the score keeps no symbol spacing metric: none is added).
    void adjustLayout(ScLayoutContext& context) override;
    // The step between repeated glyphs of type 7 (never below 1).
    int32_t repeatStep() const;
    // The two handles on the sign's vertical centre line, at its top (0) and its bottom (1).
    int16_t getHitRects(ScRect out[2]);
    // The handle follows the mouse from the press, held 9 units from the other end and on
    // the sign's line; released, the new top and height (the wavy types rounded up to whole
    // waves) replace the record as "Move Arpeggio". False when the handle did not move.
    bool resize(Score& score, int16_t handle, const ScPoint& press);

    int16_t height = 0;

private:
    // The staff of the last layout (its size scales the record).
    Voice* staff_ = nullptr;
};

class ArpeggioSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ArpeggioSymbol, ScSymbol)
public:
    ArpeggioSymbol(int16_t glyph, int16_t group, int16_t placementCode, int32_t id, int16_t subtype)
        : ScSymbol(glyph, group, placementCode, id), subtype(subtype)
    {
    }
    ArpeggioSymbol(const ArpeggioSymbol& other) = default;
    CmObject* clone() const override { return new ArpeggioSymbol(*this); }
    const char* getElementClass() const override { return "ScArpeggio"; }
    int16_t getEventKind() const override { return 4; }
    int16_t subtype = 0;
};

// A record from page values on the staff: the height in relative units, the offset converted.
ScArpAttrib* makeArpAttrib(const Voice& staff, float x, float y, int32_t height, int16_t type);
ScArpAttrib* getArpAttrib(const El& element);
int16_t getArpHeight(const El& element);

class DamperPedal : public El {
    LUMETRA_DECLARE_CLASS(DamperPedal, El)
public:
    static constexpr int32_t kController = 64;
    static constexpr uint8_t kDownGlyph = 41, kUpGlyph = 42;
    // El flag of a pedal down.
    static constexpr uint32_t kDown = 0x8000;
    // The display option that hides pedal marks.
    static constexpr uint32_t kHidePedals = 0x4000;
    // The height without a record, in drawing units.
    static constexpr int32_t kDefaultHeight = 48;

    explicit DamperPedal(const ScEventRef* ref = nullptr);
    DamperPedal(const DamperPedal& other) = default;
    CmObject* clone() const override { return new DamperPedal(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElDamperPedal; }
    ScoreCoord* getSymbolRecord() override { return &mark.coord; }
    bool isDown() const { return (flags & kDown) != 0; }
    // Down for a controller value other than 0, up for 0.
    void adjustToEvent();
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;
    bool prepareLayout(ScLayoutContext& context) override;
    intptr_t handleAction(ScoreAction& action) override;
    // A new pedal controller event (64 at 127 down, 0 up) at the tick under the point with
    // its record; false when the point is off the staff.
    static bool insertPedal(Score& score, Voice& staff, bool down, ScPoint at);

    ScCoordAttrib mark;
};

class DamperPedalSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(DamperPedalSymbol, ScSymbol)
public:
    DamperPedalSymbol(int16_t glyph, int16_t group, int16_t placementCode, int32_t id, bool down)
        : ScSymbol(glyph, group, placementCode, id), down(down)
    {
    }
    DamperPedalSymbol(const DamperPedalSymbol& other) = default;
    CmObject* clone() const override { return new DamperPedalSymbol(*this); }
    const char* getElementClass() const override { return "DamperPedal"; }
    int16_t getEventKind() const override { return 0; }
    bool down = false;
};

// Whether the event is a pedal controller the score shows.
bool isPedalEvent(const MEvent* event);

void registerArpeggioPedalClasses();

} // namespace lumetra
