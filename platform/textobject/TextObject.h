#pragma once
// A multi-line plain-text editor object: 8-bit text held as the bytes given, a selection,
// lines wrapped at the frame's edge inside 5-pixel margins, a first shown line for the
// scroll bar, and an undo history. It draws nothing itself: the owner measures text (an
// advance per byte), draws the lines it lays out and hands it keys and clicks.
//
// Lines break after '\r' or '\n' and, at the right edge, after the last space that fits
// (inside a word that does not fit on a line of its own). Return inserts '\r'.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::textobject {

class TextObject {
public:
    static constexpr int32_t kMargin = 5;
    static constexpr char kReturn = '\r';

    // The advance of one byte in pixels.
    using Advance = std::function<int32_t(uint8_t byte)>;

    struct Line {
        int32_t start = 0;
        int32_t length = 0; // with its break
    };

    // The keys it knows, beside characters.
    enum class Key : int32_t { none, left, right, up, down, home, end, pageUp, pageDown, backspace, forwardDelete, ret };

    TextObject();
    void setAdvance(Advance advance, int32_t lineHeight);
    // The frame's size; the text wraps at width − 2 × margin.
    void setFrameSize(int32_t width, int32_t height);
    int32_t frameWidth() const { return width_; }
    int32_t frameHeight() const { return height_; }
    int32_t lineHeight() const { return lineHeight_; }

    // The whole text, replaced by the bytes given; the selection goes to the start and
    // the undo history is dropped.
    void setText(std::string_view text);
    const std::string& text() const { return text_; }
    int32_t size() const { return int32_t(text_.size()); }

    int32_t selectionStart() const { return std::min(anchor_, caret_); }
    int32_t selectionEnd() const { return std::max(anchor_, caret_); }
    int32_t caret() const { return caret_; }
    bool hasSelection() const { return anchor_ != caret_; }
    // Clamped to the text; the caret goes to end.
    void setSelection(int32_t start, int32_t end);
    void selectAll() { setSelection(0, size()); }
    std::string selectedText() const;

    // Typing: the selection is replaced. Runs of typed characters undo as one step.
    void typeCharacter(uint8_t character);
    // A named key; shift extends the selection with the moves. True when the text changed.
    bool key(Key key, bool shift);
    // Replaces the selection (a paste, a cut with the empty text) as one undo step.
    void replaceSelection(std::string_view text);
    bool canUndo() const { return undoAt_ > 0; }
    bool canRedo() const { return undoAt_ < int32_t(history_.size()); }
    bool undo();
    bool redo();

    // Frame coordinates: a click places the caret (extend: from the anchor kept), a drag
    // moves the caret with the anchor left where the click put it.
    void click(int32_t x, int32_t y, bool extend);
    void drag(int32_t x, int32_t y);
    int32_t offsetAt(int32_t x, int32_t y) const;
    // The top left of the character at the offset, in frame coordinates.
    void positionOf(int32_t offset, int32_t& x, int32_t& y) const;

    const std::vector<Line>& lines() const { return lines_; }
    int32_t lineOf(int32_t offset) const;
    // The width of the bytes without the line's break.
    int32_t widthOf(int32_t start, int32_t length) const;
    // Scrolling in whole lines.
    int32_t topLine() const { return topLine_; }
    int32_t visibleLines() const;
    int32_t maxTopLine() const;
    void setTopLine(int32_t line);
    // The caret's line comes into view.
    void scrollToCaret();

private:
    struct Step {
        int32_t offset = 0;
        std::string removed, inserted;
        int32_t anchorBefore = 0, caretBefore = 0;
        bool typing = false;
    };
    void layout();
    void edit(int32_t offset, int32_t removeCount, std::string_view insert, bool typing);
    void moveCaret(int32_t to, bool extend);
    int32_t wrapWidth() const { return std::max<int32_t>(1, width_ - 2 * kMargin); }

    std::string text_;
    std::vector<Line> lines_;
    std::vector<Step> history_;
    int32_t undoAt_ = 0;
    int32_t anchor_ = 0, caret_ = 0;
    int32_t width_ = 100, height_ = 100;
    int32_t lineHeight_ = 12;
    int32_t topLine_ = 0;
    int32_t advance_[256];
    // The column an up or down move keeps while it goes on.
    int32_t goalX_ = -1;
    bool typingOpen_ = false;
};

} // namespace lumetra::textobject
