/*
 * Edits, measures and draws one line of byte text inside a box. Character widths are measured once
 * and cached, and the drawing, the caret position and the hit test all add up those same widths
 * from textLeft(). The selection lies between anchor_ and caret_; every change to the text or
 * caret ends in caretMoved(), which restarts the blink and calls reveal() to scroll the caret into
 * view. A double click also stores a word range in wordStart_ and wordEnd_, and drag() then
 * extends by whole words until another edit or caret move sets both to -1.
 */
#include "ui/controls/ULineEditor.h"

#include <algorithm>
#include <cctype>

#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {
constexpr unsigned char kTab = '\t';
// What the caret keeps between itself and the box's edges when the line scrolls.
constexpr int32_t kRevealMargin = 1;

bool isKept(unsigned char c) { return c >= 0x20 || c == kTab; }
} // namespace

// -1 marks a width not yet measured; widthOf fills entries on demand.
ULineEditor::ULineEditor() { widths_.fill(-1); }

void ULineEditor::setFont(const UFont& font)
{
    font_ = font;
    // Cached widths belong to the old font and must go before reveal() measures the line again.
    widths_.fill(-1);
    reveal();
}

void ULineEditor::setWidthFunction(WidthFunction widths)
{
    widthFunction_ = std::move(widths);
    widths_.fill(-1);
    reveal();
}

void ULineEditor::setBox(const URect& box)
{
    box_ = box;
    reveal();
}

void ULineEditor::setMasked(bool masked)
{
    // The width cache can stay: it is indexed by the character shown, and masking merely switches
    // every lookup to the mask character's entry.
    masked_ = masked;
    reveal();
}

int32_t ULineEditor::widthOf(unsigned char c) const
{
    if (masked_)
        c = kMaskCharacter;
    int16_t& w = widths_[c];
    if (w < 0) {
        int32_t measured = 0;
        if (widthFunction_) {
            measured = widthFunction_(c);
        } else {
            const char one[2] = {char(c), 0};
            measured = measureTextWidth(font_, one);
        }
        // The lower limit keeps a negative measurement from looking like an unmeasured entry, and
        // the upper one fits int16_t.
        w = int16_t(std::clamp(measured, 0, 1000));
    }
    return w;
}

int32_t ULineEditor::widthOf(int32_t from, int32_t to) const
{
    // Sums the half-open range from..to, so equal offsets give 0. Both must lie within the text.
    int32_t sum = 0;
    for (int32_t i = from; i < to; ++i)
        sum += widthOf(static_cast<unsigned char>(text_[size_t(i)]));
    return sum;
}

int32_t ULineEditor::textLeft() const
{
    const int32_t total = widthOf(0, getLength());
    const int32_t room = box_.getWidth();
    // A line wider than its box always starts at the left, so that scrolling is one rule.
    if (total >= room || alignment_ == kAlignLeft)
        return box_.left - scroll_;
    if (alignment_ == kAlignRight)
        return box_.right - total;
    // In a box from 10 with width 100, a 40-pixel line starts at 10 + 30 = 40.
    return box_.left + (room - total) / 2;
}

int32_t ULineEditor::xOf(int32_t offset) const
{
    offset = std::clamp(offset, 0, getLength());
    return textLeft() + widthOf(0, offset);
}

int32_t ULineEditor::offsetAt(int32_t x) const
{
    int32_t left = textLeft();
    const int32_t n = getLength();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t w = widthOf(static_cast<unsigned char>(text_[size_t(i)]));
        // The middle of each character divides the offsets before and after it. For a 7-pixel
        // character at 10, x up to 13 gives the offset before it and 14 the one after.
        if (x < left + (w + 1) / 2)
            return i;
        left += w;
    }
    return n;
}

void ULineEditor::reveal()
{
    const int32_t total = widthOf(0, getLength());
    const int32_t room = box_.getWidth();
    if (total < room || room <= 0) {
        scroll_ = 0;
        return;
    }
    // With a 150-pixel line in a 100-pixel box and the caret at the end, scroll_ becomes 150 - 100
    // + 1 = 51, which puts the caret at 99, the last column.
    const int32_t at = widthOf(0, caret_);
    if (at - scroll_ > room - kRevealMargin)
        scroll_ = at - room + kRevealMargin;
    if (at - scroll_ < 0)
        scroll_ = at;
    // No empty room after the text's end while the line is wider than its box.
    scroll_ = std::clamp(scroll_, 0, std::max(0, total - room + kRevealMargin));
}

bool ULineEditor::setText(std::string_view text)
{
    // Too long a text is refused whole and the old one stays. Accepted text is stored as given,
    // without the filter insert() applies.
    if (int64_t(text.size()) > kMaxLength)
        return false;
    text_.assign(text);
    anchor_ = caret_ = getLength();
    wordStart_ = wordEnd_ = -1;
    caretMoved();
    return true;
}

void ULineEditor::setSelection(int32_t first, int32_t end)
{
    const int32_t n = getLength();
    // The special end values, other negative ones and those past the text all mean the end.
    if (end == kToEnd || end == kLegacyEnd || end == kLegacyAllEnd || end > n || end < 0)
        end = n;
    first = std::clamp(first, 0, n);
    // A start beyond the end collapses to a caret: 7 and 3 in a text of 5 characters become 3 and
    // 3.
    if (first > end)
        first = end;
    anchor_ = first;
    caret_ = end;
    wordStart_ = wordEnd_ = -1;
    caretMoved();
}

std::string ULineEditor::getSelectedText() const
{
    return text_.substr(size_t(getSelectionStart()), size_t(getSelectionEnd() - getSelectionStart()));
}

bool ULineEditor::insert(std::string_view text)
{
    // Control characters other than tab are dropped first, so the length check counts what would
    // really go in. On refusal the text and selection are untouched.
    std::string kept;
    kept.reserve(text.size());
    for (unsigned char c : text)
        if (isKept(c))
            kept.push_back(char(c));
    const int32_t start = getSelectionStart(), end = getSelectionEnd();
    if (int64_t(getLength()) - (end - start) + int64_t(kept.size()) > kMaxLength)
        return false;
    text_.replace(size_t(start), size_t(end - start), kept);
    anchor_ = caret_ = start + int32_t(kept.size());
    wordStart_ = wordEnd_ = -1;
    caretMoved();
    return true;
}

bool ULineEditor::deleteSelection()
{
    if (!hasSelection())
        return false;
    // Inserting nothing replaces the selection with nothing, and caret, word range and scroll are
    // handled there.
    return insert({});
}

void ULineEditor::moveCaret(int32_t to, bool extend)
{
    caret_ = std::clamp(to, 0, getLength());
    if (!extend)
        anchor_ = caret_;
    wordStart_ = wordEnd_ = -1;
    caretMoved();
}

void ULineEditor::caretMoved()
{
    // The caret shows at once wherever it lands and starts a new blink period.
    caretOn_ = true;
    blinkAt_ = -1;
    reveal();
}

// Bytes from 0x80 up count as letters, so words with non-ASCII characters are not split.
bool ULineEditor::isWordCharacter(unsigned char c) const { return c >= 0x80 || std::isalnum(c); }

int32_t ULineEditor::wordBoundary(int32_t from, bool forward) const
{
    const int32_t n = getLength();
    int32_t i = std::clamp(from, 0, n);
    auto at = [this](int32_t k) { return static_cast<unsigned char>(text_[size_t(k)]); };
    // Skips separators first, then one word. In "ab, cd", going forward from 2 gives 6 and going
    // back from 4 gives 0.
    if (forward) {
        while (i < n && !isWordCharacter(at(i)))
            ++i;
        while (i < n && isWordCharacter(at(i)))
            ++i;
    } else {
        while (i > 0 && !isWordCharacter(at(i - 1)))
            --i;
        while (i > 0 && isWordCharacter(at(i - 1)))
            --i;
    }
    return i;
}

bool ULineEditor::key(uint8_t character, uint8_t virtualKey, bool shift)
{
    switch (virtualKey) {
    case UKeyCode::kBack:
        if (!hasSelection()) {
            if (caret_ == 0)
                return false;
            // Selects the one character before the caret so that deleteSelection() does the rest;
            // Delete does the same with the one after.
            anchor_ = caret_ - 1;
        }
        return deleteSelection();
    case UKeyCode::kDelete:
        if (!hasSelection()) {
            if (caret_ == getLength())
                return false;
            anchor_ = caret_ + 1;
        }
        return deleteSelection();
    case UKeyCode::kLeft:
        // Without Shift, an arrow key collapses a selection to its edge instead of moving one
        // further. At the text's start moveCaret clamps the offset, and the key still counts as
        // handled.
        moveCaret(hasSelection() && !shift ? getSelectionStart() : caret_ - 1, shift);
        return true;
    case UKeyCode::kRight:
        moveCaret(hasSelection() && !shift ? getSelectionEnd() : caret_ + 1, shift);
        return true;
    case UKeyCode::kHome:
        moveCaret(0, shift);
        return true;
    case UKeyCode::kEnd:
        moveCaret(getLength(), shift);
        return true;
    default: break;
    }
    if (!isKept(character))
        return false;
    const char one = char(character);
    return insert(std::string_view(&one, 1));
}

void ULineEditor::click(int32_t x, bool extend, bool doubleClick)
{
    const int32_t at = offsetAt(x);
    if (doubleClick) {
        // The word under the click (or the run of other characters there).
        int32_t start = at, end = at;
        const int32_t n = getLength();
        auto word = [this](int32_t k) { return isWordCharacter(static_cast<unsigned char>(text_[size_t(k)])); };
        // Past the last character, the one before it decides. In "foo, bar" a double click at
        // offset 3 selects the comma and space, 3 to 5.
        const bool inWord = at < n ? word(at) : (at > 0 && word(at - 1));
        while (start > 0 && word(start - 1) == inWord)
            --start;
        while (end < n && word(end) == inWord)
            ++end;
        anchor_ = start;
        caret_ = end;
        caretMoved();
        wordStart_ = start;
        wordEnd_ = end;
        return;
    }
    moveCaret(at, extend);
}

void ULineEditor::drag(int32_t x)
{
    const int32_t at = offsetAt(x);
    // After a plain click the anchor stays put and just the caret follows the mouse.
    if (wordStart_ < 0) {
        caret_ = at;
        caretMoved();
        return;
    }
    const int32_t start = wordStart_, end = wordEnd_;
    // The anchor switches to the far side of the first word, so that word stays selected. In "one
    // two three" with "two" (4..7) double-clicked, dragging to 1 selects 0..7 and dragging to 9
    // selects 4..13.
    if (at < start) {
        anchor_ = end;
        caret_ = wordBoundary(at + 1, false);
    } else if (at > end) {
        anchor_ = start;
        caret_ = wordBoundary(at - 1, true);
    } else {
        anchor_ = start;
        caret_ = end;
    }
    caretMoved();
    wordStart_ = start;
    wordEnd_ = end;
}

void ULineEditor::activate(bool active, int32_t nowMs)
{
    active_ = active;
    caretOn_ = true;
    blinkAt_ = nowMs + kBlinkMs;
}

bool ULineEditor::idle(int32_t nowMs)
{
    if (!active_)
        return false;
    // The first call after a caret move just starts the period, because caretMoved() has no clock.
    if (blinkAt_ < 0) {
        blinkAt_ = nowMs + kBlinkMs;
        return false;
    }
    if (nowMs - blinkAt_ < 0)
        return false;
    caretOn_ = !caretOn_;
    blinkAt_ = nowMs + kBlinkMs;
    // The blink phase flips even with a selection, but true is returned only without one.
    return !hasSelection();
}

void ULineEditor::draw(UDrawDevice& port) const
{
    URect saved;
    port.getClipRect(saved);
    URect clip = box_;
    // Narrowed to the clip already in force, which is put back at the end, so drawing cannot spill
    // outside either.
    clip.intersect(saved);
    port.setClipRect(clip);
    port.setBrush(UBrush(UColor(UColor::kWhite)));
    port.fillRect(box_);
    const int32_t from = getSelectionStart(), to = getSelectionEnd();
    if (from != to) {
        port.setBrush(UBrush(UColor(kSelectionRgb)));
        port.fillRect(URect(xOf(from), box_.top, xOf(to), box_.bottom));
    }
    UFont font = font_;
    font.setColor(UColor(UColor::kBlack));
    font.setMode(UFont::kTransparent);
    port.setFont(font);
    // Only the characters that meet the box are drawn, each at its own advance, so that
    // what shows is what clicks and the caret measure.
    int32_t x = textLeft();
    const int32_t baseline = box_.top + ascent_;
    for (unsigned char c : text_) {
        const int32_t w = widthOf(c);
        // Widths are not negative, so every later character would start beyond the right edge too.
        if (x >= box_.right)
            break;
        if (x + w > box_.left && (masked_ || c != kTab))
            port.drawChar(char(masked_ ? kMaskCharacter : c), UPoint(x, baseline));
        x += w;
    }
    if (isCaretShown()) {
        // A caret at the end of right-aligned text falls on box_.right, outside the clip, and is
        // pulled in by one pixel.
        const int32_t cx = std::min(xOf(caret_), box_.right - 1);
        port.setBrush(UBrush(UColor(UColor::kBlack)));
        port.fillRect(URect(cx, box_.top, cx + 1, box_.bottom));
    }
    port.setClipRect(saved);
}

} // namespace lumetra
