#pragma once
// Clefs: the table of the seventeen clef kinds (glyphs, line, octave mark, key-signature row),
// the order the staff settings list them in, and the clef elements: the full-size clef at a
// staff or system start and the clef change inside a staff.

#include "foundation/object/FShared.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScSymbolPalette.h"
#include "score/model/El.h"

#include <cstdint>

namespace lumetra {

class Chord;

struct ClefRecord {
    int16_t glyph;       // normal size
    int16_t smallGlyph;
    int16_t thirdGlyph;  // not drawn
    int8_t line;         // the glyph origin, in staff steps below the top line
    int8_t octaveOffset; // staff steps, normal size
    int8_t octaveNumber; // 0: no octave mark
    int8_t octaveX;      // scaled units
    int8_t keyRow;       // row of the key accidentals' positions
    int8_t keyShift;     // staff steps added to every accidental
    int8_t smallOctaveOffset;
};

constexpr int16_t kClefKindCount = 17;
constexpr int16_t kClefNameCount = 16;
enum : int16_t {
    kClefTreble = 0, kClefBass = 1, kClefAlto = 4, kClefTenor = 5, kClefDrum = 9, kClefStringNumbers = 11,
    kClefTablature = 15
};

// The row of a kind; a kind outside the table uses the treble clef's row.
const ClefRecord& clefRecord(int16_t kind);
// The kind of a stored value, for use: outside 0 to 16 the treble clef.
int16_t usableClefKind(int32_t stored);
// The clef's name (untranslated); none for the tablature glyph and outside the table.
const char* clefName(int16_t kind);
// The first menu position of a kind; 17 when none.
int16_t clefMenuIndex(int16_t kind);
// The kind at a menu position (the treble clef outside the menu).
int16_t clefKindAt(int16_t position);
// The first value of the event's main score record; 0 without one.
int16_t clefKindOfEvent(const ScEventRef* ref);

// The two values of an event's main score record; false without one.
bool mainRecordValues(const ScEventRef* ref, int32_t& first, int32_t& second);

class Clef : public El {
    LUMETRA_DECLARE_CLASS(Clef, El)
public:
    // Flag of the cached bounds.
    static constexpr uint32_t kBoundsCached = 0x8000;
    // Score switches read: the small clef change, a clef change on a system's first tick
    // hidden.
    enum : uint16_t { kSwitchSmallClefs = 0x0001, kSwitchHideAtSystemStart = 0x0100 };

    Clef() = default;
    explicit Clef(const ScEventRef& ref) : El(&ref) {}
    Clef(const Clef& other) = default;
    CmObject* clone() const override { return new Clef(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElClef; }
    bool isKind(int16_t k) const override { return k == kElClef; }
    int16_t getOrder() const override { return 4; }
    bool isMeasureSymbol() const override { return true; }
    bool isVisible() const override { return true; }
    ScoreCoord* getSymbolRecord() override { return &symbolRecord; }
    uint16_t supports(int16_t operation) override;
    intptr_t handleAction(ScoreAction& action) override;
    void attach(Voice* staff) override;
    void relink(ScRelinkContext& context) override;
    El* advance() override;
    // A clef change stands in the room left of the chord it acts at (`anchor`), half a clef gap
    // from the room's left end, at the current staff dimensions.
    bool prepareLayout(ScLayoutContext& context) override;
    // The glyph with its octave mark (the string numbers for kind 11), cached; on the page
    // moved by the user offset, x and the shift, the percussion and tablature clefs centred
    // on the staff. None without the drawing layer.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    void draw(const ScRect& bounds) override;

    // The kind for use (a stored kind outside the table is kept, shown as the treble clef).
    int16_t usableKind() const { return usableClefKind(kind); }
    // A clef change with its chord, off the bar lines: it stands in the room left of the chord.
    bool standsInChordRoom();
    // A clef change drawn small.
    bool isSmall() const;

    ScoreCoord symbolRecord;
    int16_t kind = 0;
    int16_t shift = 0;
    Chord* anchor = nullptr;
    ScRect cachedBounds;
};

class ChangeClef : public Clef {
    LUMETRA_DECLARE_CLASS(ChangeClef, Clef)
public:
    ChangeClef() = default;
    // A clef change that shows a clef event.
    explicit ChangeClef(const ScEventRef& ref) : Clef(ref) {}
    ChangeClef(const ChangeClef& other) = default;
    CmObject* clone() const override { return new ChangeClef(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElChangeClef; }
    bool isKind(int16_t k) const override { return k == kElChangeClef; }
    int16_t getOrder() const override { return 2; }
    uint16_t supports(int16_t operation) override;
    // Widens the left extent of the chord being laid out, when it is the anchor, by the
    // clef's width and a clef gap.
    void adjustLayout(ScLayoutContext& context) override;
};

// The palette symbols of clefs and keys: a click on a staff inserts their element's event
// (kind 34 for a clef, 33 for a key).
class ScClefSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ScClefSymbol, ScSymbol)
public:
    static constexpr int16_t kCode = 8416;
    ScClefSymbol() : ScSymbol(kCode, 0, 0, 0) {}
    ScClefSymbol(const ScClefSymbol& other) = default;
    CmObject* clone() const override { return new ScClefSymbol(*this); }
    const char* getElementClass() const override { return "Clef"; }
    int16_t getEventKind() const override { return 34; }
    int16_t getInsertMode() const override { return 2; }
};

class ScKeySymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ScKeySymbol, ScSymbol)
public:
    static constexpr int16_t kCode = 8417;
    ScKeySymbol() : ScSymbol(kCode, 0, 0, 0) {}
    ScKeySymbol(const ScKeySymbol& other) = default;
    CmObject* clone() const override { return new ScKeySymbol(*this); }
    const char* getElementClass() const override { return "Key"; }
    int16_t getEventKind() const override { return 33; }
    int16_t getInsertMode() const override { return 2; }
};

// What the insertion of a clef into several staves carries: the clef chosen.
class MultiInsertClef : public FShared {
    LUMETRA_DECLARE_CLASS(MultiInsertClef, FShared)
public:
    MultiInsertClef() = default;
    MultiInsertClef(const MultiInsertClef& other) = default;
    CmObject* clone() const override { return new MultiInsertClef(*this); }

    int16_t value = 0;
};

// The same for a key: its two values.
class MultiInsertKeyParameter : public FShared {
    LUMETRA_DECLARE_CLASS(MultiInsertKeyParameter, FShared)
public:
    MultiInsertKeyParameter() = default;
    MultiInsertKeyParameter(const MultiInsertKeyParameter& other) = default;
    CmObject* clone() const override { return new MultiInsertKeyParameter(*this); }

    int16_t values[2] = {0, 0};
};

// Registers the clef and key palette symbols and their insertion records by name.
void registerClefAndKeySymbols();

// The delete of a clef or key that shows an event: the action's staff and every staff
// holding a note moved to another staff are rebuilt, then the event is deleted. Answers the
// element, or 0 when it shows no event or stands at the display start.
intptr_t deleteKeyOrClefEvent(El& element, ScoreAction& action);
// What clefs and keys share: the operations they support (2 and 3 only without an event and
// outside the spacer tool), their actions (2 deletes, 4 answers one without an event, 9
// answers it), and whether a score switch hides them at a system's first tick.
bool spacerToolIsCurrent(El& element);
uint16_t keyOrClefSupports(El& element, int16_t operation);
intptr_t keyOrClefAction(El& element, ScoreAction& action);
bool hidesAtSystemStart(const Score* score, uint16_t bit);

} // namespace lumetra
