#pragma once
// The elements that draw nothing of their own but carry one value that changes how the notes
// around them are laid out: stem lengths, beam grouping, flag cutting, hidden elements,
// split multi-bar rests, extra space and hidden voices. The layout tool and its info line
// show and edit the value through the layout value interface.

#include "score/data/ScAttrib.h"
#include "score/model/El.h"
#include "score/model/ElVisitor.h"

#include <cstdint>
#include <string>

namespace lumetra {

class MEvent;

// The layout value interface, in its order of operations.
class LayoutValue {
public:
    virtual ~LayoutValue() = default;
    virtual void getValueText(std::string& text) const = 0;
    virtual int16_t getValueCode() const = 0;
    virtual int32_t getMinValue() const { return 0; }
    virtual int32_t getMaxValue() const { return 32767; }
    bool isInRange(int32_t v) const { return v >= getMinValue() && v <= getMaxValue(); }
};

// The classes that answer their own kind through the interface as well.
class LayoutValueKind {
public:
    virtual ~LayoutValueKind() = default;
    virtual int16_t getValueKind() const = 0;
};

// The label a layout flag shows under its staff while the score's filter mask (the status
// set's "Unvisible" word) lets its kind through.
class LayoutFlagLabel {
public:
    static constexpr int16_t kAutomaticY = 32767;
    // The score's text style of the labels.
    static constexpr int16_t kTextStyle = 9;
    virtual ~LayoutFlagLabel() = default;
    virtual std::string getName() const = 0;
    // The bit of the filter mask; negative: never shown.
    virtual int16_t getFilterBit() const = 0;
    virtual int16_t getStyle() const { return 0; }
    virtual int16_t getLabelY() const { return kAutomaticY; }
};

// Whether the label of `element` shows: not while printing, with a filter mask that holds its
// bit.
bool layoutFlagShown(El& element, const LayoutFlagLabel& label);
// The label's text box at its place (mode 1 and more): x at the element's tick, y from
// getLabelY, or 14 S under the staff's label base plus 12 S a voice (the lower staff's voices
// 4-7 counted as 0-3). The score keeps no label base metric: it is 0. Answers 1, or 0 when the
// label does not show.
uint16_t layoutFlagBounds(El& element, const LayoutFlagLabel& label, ScRect& out, int16_t mode);
void drawLayoutFlag(El& element, const LayoutFlagLabel& label);

class Poly1Value : public El, public LayoutValue, public LayoutFlagLabel {
    LUMETRA_DECLARE_CLASS(Poly1Value, El)
public:
    Poly1Value() = default;
    Poly1Value(const Poly1Value& other) = default;
    void getValueText(std::string& text) const override { text = std::to_string(value); }
    uint16_t getBounds(ScRect& out, int16_t mode) override { return layoutFlagBounds(*this, *this, out, mode); }
    void draw(const ScRect&) override { drawLayoutFlag(*this, *this); }
    // Shown only while the score's filter mask holds the flag's bit.
    bool isVisible() const override;
    uint16_t supports(int16_t code) override { return code == 2 || code == 3 || code == 4 || code == 13; }
    // Action 2 deletes the flag's event as "Delete Event", the staff updated over the ticks
    // the flag acts on first; every other action answers 0.
    intptr_t handleAction(ScoreAction& action) override;

    int32_t value = 0;

protected:
    // The ticks the flag acts on: its own.
    virtual void actsOn(int32_t& from, int32_t& to) const { from = to = time; }
    // What the flag did goes before the flag does.
    virtual void undo(Score&) {}
};

#define LUMETRA_LAYOUT_VALUE(Class, Base, Kind, Code, Visit)                                          \
    LUMETRA_DECLARE_CLASS(Class, Base)                                                                 \
public:                                                                                                \
    Class() = default;                                                                                 \
    Class(const Class& other) = default;                                                               \
    CmObject* clone() const override { return new Class(*this); }                                      \
    bool accept(ElVisitor& visitor) override { return visitor.Visit(this); }                           \
    int16_t getKind() const override { return Kind; }                                                  \
    int16_t getValueCode() const override { return Code; }

class Cutflag : public Poly1Value, public LayoutValueKind {
    LUMETRA_LAYOUT_VALUE(Cutflag, Poly1Value, kElCutflag, 8, visitCutflag)
    int16_t getValueKind() const override { return kElCutflag; }
    std::string getName() const override { return "Cutflag"; }
    int16_t getFilterBit() const override { return 8; }
};

// A beam grouping window: its value is the window's length in ticks, its mode word the
// tremolo setting (bits 0-1) and bit 0x4.
class Grouping : public Poly1Value, public LayoutValueKind {
    LUMETRA_LAYOUT_VALUE(Grouping, Poly1Value, kElGrouping, 2, visitGrouping)
    int16_t getValueKind() const override { return kElGrouping; }
    std::string getName() const override { return "Grouping"; }
    int16_t getFilterBit() const override { return 2; }
    bool isVoiceBound() const override { return true; }
    uint16_t supports(int16_t code) override { return code == 0 || Poly1Value::supports(code); }
    // Action 9 does nothing (the flag answers it).
    intptr_t handleAction(ScoreAction& action) override
    {
        return action.code == 9 ? reinterpret_cast<intptr_t>(this) : Poly1Value::handleAction(action);
    }
    int32_t mode = 0;

protected:
    // The grouping's window, a tick more either side.
    void actsOn(int32_t& from, int32_t& to) const override
    {
        from = time - 1;
        to = time + value + 1;
    }
};

// The y of a chord's stem end, in scaled units of the staff.
class Necklen : public Poly1Value, public LayoutValueKind {
    LUMETRA_LAYOUT_VALUE(Necklen, Poly1Value, kElNecklen, 4, visitNecklen)
    int16_t getValueKind() const override { return kElNecklen; }
    std::string getName() const override { return "Stem"; }
    int16_t getFilterBit() const override { return 4; }
    bool isVoiceBound() const override { return true; }
};

// A grace chord's stem end: a stem length of its own kind that is also a Necklen.
class GraceNecklen : public Necklen {
    LUMETRA_LAYOUT_VALUE(GraceNecklen, Necklen, kElGraceNecklen, 4, visitGraceNecklen)
    int16_t getValueKind() const override { return kElGraceNecklen; }
};

// Hides the first element of a kind at its tick (the value's low seven bits; bit 0x80: from
// the start of the staff line); 73 hides the whole bar.
class HideEl : public Poly1Value, public LayoutValueKind {
    LUMETRA_LAYOUT_VALUE(HideEl, Poly1Value, kElHideEl, 3, visitHideEl)
    int16_t getValueKind() const override { return kElHideEl; }
    std::string getName() const override { return (flags & kLayerMask) ? "Hide (Layout)" : "Hide"; }
    int16_t getFilterBit() const override { return 3; }
    static constexpr int32_t kWholeBar = 73;
    static constexpr int32_t kFromLineStart = 0x80;

protected:
    // The hidden element shows again, its staff updated as what it is asks.
    void undo(Score& score) override;
};

// The layout tool's offset of one element: its value is the kind of element it moves (its
// target), its coordinate the offset and its last word the target's event (none: the first
// element of the kind at its tick). The offset applies in page mode only.
class Spacer : public Poly1Value {
    LUMETRA_LAYOUT_VALUE(Spacer, Poly1Value, kElSpacer, 1, visitSpacer)
    std::string getName() const override { return (flags & kLayerMask) ? "Layout Tool (Layout)" : "Layout Tool"; }
    int16_t getFilterBit() const override { return 1; }
    // Types (the value): in page mode one moves the chord at its tick by the offsets (a
    // whole-bar rest also vertically), the other the grace chords of its tick.
    enum : int32_t { kMovesChord = 3, kMovesGraceChords = 38 };
    // Set while a drag has already moved the spacer (SpacerResetVisitor clears it).
    static constexpr uint32_t kLaidOut = 0x8000;
    ScoreCoord* getSymbolRecord() override { return &coord; }
    uint16_t supports(int16_t code) override { return code == 0 || Poly1Value::supports(code); }
    // Takes the offset, target kind and target event from its record (none: as it is).
    void attach(Voice* staff) override;
    // 9 does nothing (answers the spacer); 2 deletes it, a target that is no chord first put
    // back where it stands without the offset.
    intptr_t handleAction(ScoreAction& action) override;
    // The element the offset is for: the one showing the target event at the spacer's tick,
    // else the first of the target kind there that is not deleted; null.
    El* findTarget();
    // In page mode the target takes the offset: a chord moves right by x (its rests down by
    // y), an element with a symbol record takes (x, y) as its offset. False when nothing
    // took it.
    bool layoutTarget();
    // The target's event (the record's object), or none.
    MEvent* targetEvent() const;
    ScoreCoord coord;
    intptr_t lastWord = 0;

protected:
    void actsOn(int32_t& from, int32_t& to) const override
    {
        from = time;
        to = time + 1;
    }
};

class SplitMultiRest : public Poly1Value, public LayoutValueKind {
    LUMETRA_LAYOUT_VALUE(SplitMultiRest, Poly1Value, kElSplitMultiRest, 5, visitSplitMultiRest)
    int16_t getValueKind() const override { return kElSplitMultiRest; }
    std::string getName() const override { return "Split Rest"; }
    int16_t getFilterBit() const override { return 5; }
};

// A hidden voice: a direct element with the same interface and value. The layout puts one at
// the start of a shown staff line of the system for each line it hides there (made afresh at
// each layout), labelled with the hidden line's track.
class HiddenVoice : public El, public LayoutValue, public LayoutFlagLabel {
    LUMETRA_LAYOUT_VALUE(HiddenVoice, El, kElHiddenVoice, 3, visitHiddenVoice)
    enum : uint32_t { kGenerated = kPurge };
    void getValueText(std::string& text) const override { text = std::to_string(value); }
    bool hasEvent() const override { return true; }
    std::string getName() const override { return "Hide; " + hiddenName; }
    int16_t getFilterBit() const override { return 3; }
    // 12 spaces over its staff when it stands on a staff under the one it stands for.
    int16_t getLabelY() const override;
    uint16_t getBounds(ScRect& out, int16_t mode) override { return layoutFlagBounds(*this, *this, out, mode); }
    void draw(const ScRect&) override { drawLayoutFlag(*this, *this); }
    // Every action answers 0: the placeholder is the layout's.
    intptr_t handleAction(ScoreAction&) override { return 0; }
    int32_t value = 0;
    // The hidden line's track name and slot, taken when it was made.
    std::string hiddenName;
    int16_t hiddenSlot = 0;
};

#undef LUMETRA_LAYOUT_VALUE

// The layout value interface of an element; null for one without it.
LayoutValue* layoutValueOf(El* element);

// The Spacer search: a spacer whose value is the predicate's value when it holds no object,
// else whose last word is the object.
struct SpacerMatch {
    int32_t value = 0;
    intptr_t object = 0;
    bool operator()(const El* element) const;
};

// The layout tool's move of an element by (dx, dy) staff units, held by a spacer at the
// element's tick: for a note or rest the chord it belongs to (none before it in its voice:
// nothing happens), else the element itself with its event. A spacer found moved already in
// this drag answers its offset; another takes the new offset ("Edit Spacer"); without one a
// new spacer is made. A note's chord moves right away by dx (a rest also down by dy). True
// with the spacer's offset in `offset`.
bool moveWithSpacer(El& element, int32_t dx, int32_t dy, ScPoint& offset);
// A drag of the layout tool: moveWithSpacer by the action's move, then the element's staff
// updated before and after, the offset written to `out` (when given) and the element laid out
// again at its place. False when no spacer holds the move.
bool dragWithSpacer(El& element, ScoreCoord* out, ScoreAction& action);
// A new spacer event of the staff's track at the tick, its record holding (dx, dy), the
// target kind and the target's event; its element is put into the staff at once. Null when no
// part of the staff's track holds the tick.
Spacer* newSpacer(Voice& staff, El* target, int16_t targetKind, int32_t at, int32_t dx, int32_t dy);
// Lays out every spacer of the score (page mode).
void layoutSpacers(Score& score);

// Hides, for a HideEl, the first element of the kind it names at its tick (a HideEl of 73 is
// the stem pass's); answers the element hidden, or null.
El* applyHideEl(HideEl& hide);
// The element a HideEl hides: the first of its kind at its tick that is not deleted (from its
// line's start with 0x80); none.
El* hideTarget(HideEl& hide);
// The visitor that runs applyHideEl for the HideEls of the staves walked. Those that search
// from a line's start (0x80) wait for the score's lines: the rebuild passes leave them, the
// layout applies them once the staves are dealt into their lines.
class HideElVisitor : public ElVisitor {
public:
    enum Which : uint8_t { kAll, kExceptLineStart, kLineStartOnly };
    using ElVisitor::ElVisitor;
    bool visitHideEl(El* element) override;
    Which which = kAll;
};

void registerLayoutValueClasses();

} // namespace lumetra
