/*
 * Keeps an 8-bit text cut into wrapped lines, together with a selection, a scroll position and an
 * undo history. Changes of text, advances or frame size end in layout(), which rebuilds the line
 * table that caret positions, hit tests and scrolling read. Typing, deleting and replacing pass
 * through edit(), which records a step that undo() and redo() later splice out or back in. Offsets
 * count bytes of the text, and the caret is the end of the selection that moves while the anchor
 * stays.
 */
#include "platform/textobject/TextObject.h"

#include <algorithm>

namespace lumetra::textobject {

namespace {
bool isBreak(char c) { return c == '\r' || c == '\n'; }
} // namespace

TextObject::TextObject()
{
    std::fill(std::begin(advance_), std::end(advance_), 6);
    // Even an empty text gets one line here, so later methods can index lines_ without checking
    // that it is empty.
    layout();
}

void TextObject::setAdvance(Advance advance, int32_t lineHeight)
{
    for (int b = 0; b < 256; ++b)
        advance_[b] = std::max<int32_t>(0, advance(uint8_t(b)));
    // offsetAt() and visibleLines() divide by the line height, so it must not be zero.
    lineHeight_ = std::max<int32_t>(1, lineHeight);
    layout();
}

void TextObject::setFrameSize(int32_t width, int32_t height)
{
    width_ = std::max<int32_t>(0, width);
    height_ = std::max<int32_t>(0, height);
    layout();
}

void TextObject::setText(std::string_view text)
{
    text_.assign(text.data(), text.size());
    anchor_ = caret_ = 0;
    // The recorded steps hold offsets into the old text and would splice the new one in the wrong
    // places.
    history_.clear();
    undoAt_ = 0;
    typingOpen_ = false;
    topLine_ = 0;
    layout();
}

// Fills lines greedily and without gaps: each line starts where the one before ends, and a break
// or wrapping space belongs to the line it closes. With advances of 6 and a limit of 30, "abc def"
// overflows at 'e' and is cut after the space, giving lines {0, 4} and {4, 3}.
void TextObject::layout()
{
    lines_.clear();
    const int32_t limit = wrapWidth();
    const int32_t n = size();
    int32_t start = 0;
    while (start < n) {
        int32_t x = 0, at = start, lastSpace = -1;
        int32_t end = -1;
        while (at < n) {
            const char c = text_[size_t(at)];
            if (isBreak(c)) {
                end = at + 1;
                break;
            }
            const int32_t w = advance_[uint8_t(c)];
            // Requiring at > start gives every line at least one character. Without it a character
            // wider than the limit would produce empty lines forever.
            if (x + w > limit && at > start) {
                // After the last space that fits, else inside the word.
                end = lastSpace >= 0 ? lastSpace + 1 : at;
                break;
            }
            x += w;
            if (c == ' ')
                lastSpace = at;
            ++at;
        }
        if (end < 0)
            end = n;
        lines_.push_back(Line{start, end - start});
        start = end;
    }
    // A text that is empty or ends with a break has an empty last line for the caret.
    if (lines_.empty() || isBreak(text_.back()))
        lines_.push_back(Line{n, 0});
    // The new layout may have fewer lines than the view was scrolled to.
    topLine_ = std::clamp(topLine_, 0, maxTopLine());
}

int32_t TextObject::lineOf(int32_t offset) const
{
    // The last line starting at or before the offset.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                               [](int32_t value, const Line& line) { return value < line.start; });
    int32_t index = int32_t(it - lines_.begin()) - 1;
    return std::max(index, 0);
}

int32_t TextObject::widthOf(int32_t start, int32_t length) const
{
    int32_t w = 0;
    for (int32_t i = start; i < start + length && i < size(); ++i) {
        const char c = text_[size_t(i)];
        if (isBreak(c))
            break;
        w += advance_[uint8_t(c)];
    }
    return w;
}

void TextObject::positionOf(int32_t offset, int32_t& x, int32_t& y) const
{
    offset = std::clamp(offset, 0, size());
    const int32_t index = lineOf(offset);
    const Line& line = lines_[size_t(index)];
    x = kMargin + widthOf(line.start, offset - line.start);
    // Relative to the view, so a line scrolled off the top gets a y below kMargin.
    y = kMargin + (index - topLine_) * lineHeight_;
}

int32_t TextObject::offsetAt(int32_t x, int32_t y) const
{
    int32_t index = topLine_ + (y - kMargin) / lineHeight_;
    // Division truncates towards zero, which would put points just above the margin on the top
    // line. With a line height of 10, y = kMargin - 1 gives topLine_ - 1, and kMargin - 11 gives
    // topLine_ - 2.
    if (y < kMargin)
        index = topLine_ - 1 - (kMargin - y - 1) / lineHeight_;
    if (index < 0)
        return 0;
    if (index >= int32_t(lines_.size()))
        return size();
    const Line& line = lines_[size_t(index)];
    int32_t at = kMargin;
    // The offset after a line's last byte is the next line's start: a caret on this line
    // stands before its break, its wrapping space or the last byte of a cut word.
    int32_t end = line.start + line.length;
    if (index + 1 < int32_t(lines_.size()))
        end = std::max(line.start, end - 1);
    for (int32_t i = line.start; i < end; ++i) {
        const int32_t w = advance_[uint8_t(text_[size_t(i)])];
        // The caret goes to the nearer side of a character: for one 6 wide, the first 3 units mean
        // before it and the rest after.
        if (x < at + w / 2)
            return i;
        at += w;
    }
    return end;
}

// `start` becomes the anchor and `end` the caret, so a start beyond the end is kept as a backward
// selection. The next typed character opens a new undo step.
void TextObject::setSelection(int32_t start, int32_t end)
{
    anchor_ = std::clamp(start, 0, size());
    caret_ = std::clamp(end, 0, size());
    goalX_ = -1;
    typingOpen_ = false;
}

std::string TextObject::selectedText() const
{
    return text_.substr(size_t(selectionStart()), size_t(selectionEnd() - selectionStart()));
}

// The range must lie within the text, as it is not clamped here.
void TextObject::edit(int32_t offset, int32_t removeCount, std::string_view insert, bool typing)
{
    Step step;
    step.offset = offset;
    step.removed = text_.substr(size_t(offset), size_t(removeCount));
    step.inserted.assign(insert.data(), insert.size());
    step.anchorBefore = anchor_;
    step.caretBefore = caret_;
    step.typing = typing;
    // Drops the steps that were undone, so they can no longer be redone: with three steps and
    // undoAt_ at 1, only the first stays.
    history_.resize(size_t(undoAt_));
    // Typing goes on in the step it opened while nothing else happened in between.
    if (typing && typingOpen_ && !history_.empty() && step.removed.empty()) {
        Step& last = history_.back();
        // The new character must directly follow the step's text: a step at 4 that inserted "ab"
        // goes on only at 6. The step keeps its first anchor and caret, so a single undo removes
        // the whole run.
        if (last.typing && last.offset + int32_t(last.inserted.size()) == offset) {
            last.inserted += step.inserted;
            text_.insert(size_t(offset), step.inserted);
            anchor_ = caret_ = offset + int32_t(insert.size());
            layout();
            return;
        }
    }
    // Must come before the push below, which moves the step's strings away.
    text_.replace(size_t(offset), size_t(removeCount), step.inserted);
    history_.push_back(std::move(step));
    undoAt_ = int32_t(history_.size());
    anchor_ = caret_ = offset + int32_t(insert.size());
    typingOpen_ = typing;
    goalX_ = -1;
    layout();
}

void TextObject::typeCharacter(uint8_t character)
{
    const char c = char(character);
    edit(selectionStart(), selectionEnd() - selectionStart(), std::string_view(&c, 1), true);
    scrollToCaret();
}

void TextObject::replaceSelection(std::string_view text)
{
    // Without this, replacing nothing with nothing would record an empty undo step and discard
    // what could be redone.
    if (!hasSelection() && text.empty())
        return;
    edit(selectionStart(), selectionEnd() - selectionStart(), text, false);
    typingOpen_ = false;
    scrollToCaret();
}

bool TextObject::undo()
{
    if (!canUndo())
        return false;
    // undoAt_ counts the steps now in effect: those below it can be undone, those from it on
    // redone. Undoing "xy" replaced by "abc" at 4 puts "xy" over the three bytes there.
    const Step& step = history_[size_t(--undoAt_)];
    text_.replace(size_t(step.offset), step.inserted.size(), step.removed);
    anchor_ = step.anchorBefore;
    caret_ = step.caretBefore;
    typingOpen_ = false;
    layout();
    scrollToCaret();
    return true;
}

bool TextObject::redo()
{
    if (!canRedo())
        return false;
    const Step& step = history_[size_t(undoAt_++)];
    text_.replace(size_t(step.offset), step.removed.size(), step.inserted);
    // Redo leaves the caret after the inserted text, as the edit did, while undo restores the
    // selection from before it.
    anchor_ = caret_ = step.offset + int32_t(step.inserted.size());
    typingOpen_ = false;
    layout();
    scrollToCaret();
    return true;
}

void TextObject::moveCaret(int32_t to, bool extend)
{
    // Clamping here lets callers pass caret_ - 1 or caret_ + 1 at either end of the text.
    caret_ = std::clamp(to, 0, size());
    if (!extend)
        anchor_ = caret_;
    typingOpen_ = false;
}

bool TextObject::key(Key key, bool shift)
{
    const int32_t line = lineOf(caret_);
    int32_t x = 0, y = 0;
    auto vertical = [&](int32_t lines) {
        positionOf(caret_, x, y);
        // The goal column is taken from the first of a run of vertical moves, so crossing a short
        // line does not lose it; a negative value means none is set.
        if (goalX_ < 0)
            goalX_ = x;
        const int32_t target = line + lines;
        if (target < 0)
            return 0;
        if (target >= int32_t(lines_.size()))
            return size();
        return offsetAt(goalX_, kMargin + (target - topLine_) * lineHeight_);
    };
    bool changed = false;
    const int32_t keepGoal = goalX_;
    switch (key) {
    case Key::left:
        // Without shift, an existing selection collapses to its near edge instead of moving one
        // character.
        moveCaret(hasSelection() && !shift ? selectionStart() : caret_ - 1, shift);
        break;
    case Key::right:
        moveCaret(hasSelection() && !shift ? selectionEnd() : caret_ + 1, shift);
        break;
    case Key::up: moveCaret(vertical(-1), shift); break;
    case Key::down: moveCaret(vertical(1), shift); break;
    case Key::pageUp:
    case Key::pageDown: {
        // The view turns a page with the caret.
        const int32_t page = (key == Key::pageUp ? -1 : 1) * std::max(1, visibleLines() - 1);
        const int32_t to = vertical(page);
        setTopLine(topLine_ + page);
        moveCaret(to, shift);
        break;
    }
    case Key::home: moveCaret(lines_[size_t(line)].start, shift); break;
    case Key::end: {
        const Line& l = lines_[size_t(line)];
        int32_t end = l.start + l.length;
        // The offset past this line's last byte already belongs to the next line, so the caret
        // stops one before it, as in offsetAt().
        if (line + 1 < int32_t(lines_.size()))
            end = std::max(l.start, end - 1);
        moveCaret(end, shift);
        break;
    }
    case Key::backspace:
        if (hasSelection())
            edit(selectionStart(), selectionEnd() - selectionStart(), {}, false);
        else if (caret_ > 0)
            edit(caret_ - 1, 1, {}, false);
        changed = true;
        break;
    case Key::forwardDelete:
        if (hasSelection())
            edit(selectionStart(), selectionEnd() - selectionStart(), {}, false);
        else if (caret_ < size())
            edit(caret_, 1, {}, false);
        changed = true;
        break;
    // Goes in as typing, so a return can join the current undo run; typeCharacter() does its own
    // scrolling.
    case Key::ret: typeCharacter(uint8_t(kReturn)); return true;
    case Key::none: return false;
    }
    // Vertical keys keep the goal column; the other keys that get here clear it, so the next
    // vertical move measures afresh.
    if (key == Key::up || key == Key::down || key == Key::pageUp || key == Key::pageDown)
        goalX_ = keepGoal < 0 ? goalX_ : keepGoal;
    else
        goalX_ = -1;
    scrollToCaret();
    return changed;
}

void TextObject::click(int32_t x, int32_t y, bool extend)
{
    moveCaret(offsetAt(x, y), extend);
    goalX_ = -1;
}

void TextObject::drag(int32_t x, int32_t y)
{
    // The anchor is left where it was, so the selection stretches from there to the pointer.
    caret_ = offsetAt(x, y);
    goalX_ = -1;
    typingOpen_ = false;
    scrollToCaret();
}

int32_t TextObject::visibleLines() const { return std::max<int32_t>(1, (height_ - 2 * kMargin) / lineHeight_); }
// Stops scrolling once the last line reaches the bottom of the view: 10 lines with 3 visible allow
// a top line of at most 7.
int32_t TextObject::maxTopLine() const { return std::max<int32_t>(0, int32_t(lines_.size()) - visibleLines()); }
void TextObject::setTopLine(int32_t line) { topLine_ = std::clamp(line, 0, maxTopLine()); }

void TextObject::scrollToCaret()
{
    const int32_t line = lineOf(caret_);
    if (line < topLine_)
        setTopLine(line);
    else if (line >= topLine_ + visibleLines())
        setTopLine(line - visibleLines() + 1);
}

} // namespace lumetra::textobject
