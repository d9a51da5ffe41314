#pragma once
// The single-line editor that in-place text editing runs on: one line of text in the
// application's encoding inside a box, black on white, with a selection (an anchor and a
// caret), a caret that blinks on idle, clicks that place the caret, Shift-clicks and drags
// that extend the selection, double-clicks that select a word, and the editing keys. The
// line scrolls sideways to keep the caret in the box.
//
// A line holds at most kMaxLength characters: input that would pass the bound is refused
// whole, so nothing typed or pasted is ever cut. Inserted text loses its control
// characters other than tab (a pasted line break or escape never enters a field).
//
// Positions are character offsets 0..length; x coordinates are those of the box. Widths
// come from a per-character table, filled from the font on first use or given by a caller
// that measures otherwise (the fuzz target).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/text/CmStr.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UDrawDevice;

class ULineEditor {
public:
    static constexpr int32_t kMaxLength = CmStr::kMaxStoredLength;
    static constexpr int32_t kBlinkMs = 500;
    // The ends a selection may name for "to the end of the text".
    static constexpr int32_t kToEnd = -1;
    static constexpr int32_t kLegacyEnd = 32000;
    static constexpr int32_t kLegacyAllEnd = 32767;
    // Alignments as the cell sets them.
    static constexpr int32_t kAlignLeft = 0;
    static constexpr int32_t kAlignCentre = 1;
    static constexpr int32_t kAlignRight = -1;
    // The selection's colour behind selected text.
    static constexpr uint32_t kSelectionRgb = 0xB5D5FF;

    using WidthFunction = std::function<int32_t(unsigned char)>;

    ULineEditor();

    // The font the text is drawn and measured in (its colour is ignored: black on white).
    void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }
    // Measures with this function instead of the font (each character's advance).
    void setWidthFunction(WidthFunction widths);
    // Masked: every byte is drawn and measured as "*".
    void setMasked(bool masked);
    bool isMasked() const { return masked_; }
    void setBox(const URect& box);
    const URect& getBox() const { return box_; }
    void setAlignment(int32_t alignment) { alignment_ = alignment; reveal(); }
    // The baseline's distance from the box's top.
    void setAscent(int32_t ascent) { ascent_ = ascent; }

    // Replaces the whole text (up to the bound; a longer one is refused and false); the
    // caret goes to the end.
    bool setText(std::string_view text);
    const std::string& getText() const { return text_; }
    int32_t getLength() const { return int32_t(text_.size()); }

    // end kToEnd, kLegacyEnd, kLegacyAllEnd or anything past the text: the end.
    void setSelection(int32_t first, int32_t end);
    void selectAll() { setSelection(0, kToEnd); }
    int32_t getSelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    int32_t getSelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    int32_t getCaret() const { return caret_; }
    bool hasSelection() const { return anchor_ != caret_; }
    std::string getSelectedText() const;

    // Replaces the selection with the text's characters (control characters other than
    // tab dropped). False and no change when the result would pass kMaxLength.
    bool insert(std::string_view text);
    // Removes the selection; false when nothing was selected.
    bool deleteSelection();
    // One key: Back and Del delete, the arrows (Left, Right), Home and End move (with
    // Shift they extend), a character (32 and above, or tab) is typed. False for a key
    // that does nothing here or a character refused at the bound.
    bool key(uint8_t character, uint8_t virtualKey, bool shift);
    // The next word boundary from the caret (words are letters, digits and characters
    // above 127, so that accented letters of the encoding belong to their word).
    int32_t wordBoundary(int32_t from, bool forward) const;

    // A click at a box x: places the caret, or extends from the anchor; a double click
    // selects the word under it. drag extends to the x (by words after a double click).
    void click(int32_t x, bool extend, bool doubleClick);
    void drag(int32_t x);
    // The offset nearest to a box x.
    int32_t offsetAt(int32_t x) const;
    // The box x of an offset, with the line's scroll.
    int32_t xOf(int32_t offset) const;

    // The caret shows at once on activation, and blinks every kBlinkMs on idle; idle
    // answers true when the caret's look changed (the box wants a redraw).
    void activate(bool active, int32_t nowMs);
    bool idle(int32_t nowMs);
    bool isCaretShown() const { return active_ && caretOn_ && !hasSelection(); }

    // Paints the box white, the selection, the text in black and the caret.
    void draw(UDrawDevice& port) const;

    int32_t getScroll() const { return scroll_; }

private:
    int32_t widthOf(unsigned char c) const;
    int32_t widthOf(int32_t from, int32_t to) const;
    int32_t textLeft() const;
    bool isWordCharacter(unsigned char c) const;
    // Keeps the caret inside the box by scrolling.
    void reveal();
    void moveCaret(int32_t to, bool extend);
    void caretMoved();

    std::string text_;
    int32_t anchor_ = 0;
    int32_t caret_ = 0;
    // After a double click, the word the drag extends from.
    int32_t wordStart_ = -1;
    int32_t wordEnd_ = -1;
    URect box_;
    UFont font_;
    int32_t ascent_ = 0;
    int32_t alignment_ = kAlignLeft;
    int32_t scroll_ = 0;
    bool active_ = false;
    bool caretOn_ = true;
    int32_t blinkAt_ = 0;
    WidthFunction widthFunction_;
    bool masked_ = false;
    mutable std::array<int16_t, 256> widths_{};
};

} // namespace lumetra
