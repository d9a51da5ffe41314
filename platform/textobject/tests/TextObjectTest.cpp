// The text object: wrapping at the frame's edge inside the margins, hard breaks, caret
// placement by clicks and drags, keys, undo and redo, scrolling, and bytes kept as given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/textobject/TextObject.h"

namespace lumetra::textobject {
namespace { namespace LUMETRA_UNIT {

// Every byte 6 pixels wide, lines 10 high; a frame whose wrap width is `columns` bytes.
TextObject make(int32_t columns, int32_t rows = 10)
{
    TextObject t;
    t.setAdvance([](uint8_t) { return 6; }, 10);
    t.setFrameSize(2 * TextObject::kMargin + 6 * columns, 2 * TextObject::kMargin + 10 * rows);
    return t;
}

std::vector<std::string> lineTexts(const TextObject& t)
{
    std::vector<std::string> out;
    for (const TextObject::Line& line : t.lines())
        out.push_back(t.text().substr(size_t(line.start), size_t(line.length)));
    return out;
}

using Lines = std::vector<std::string>;

TEST(TextObject, LinesWrapAtTheFrameEdgeAndBreakAtLineEnds)
{
    struct Case {
        const char* what;
        std::string text;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"a word of the full width fits", "abcdefghij", {"abcdefghij"}},
        {"one byte less", "abcdefghi", {"abcdefghi"}},
        {"one byte more is cut", "abcdefghijk", {"abcdefghij", "k"}},
        {"after the last space that fits", "aaaa bbbb cccc", {"aaaa bbbb ", "cccc"}},
        {"a space at the edge stays on the line", "aaaa bbbbb cc", {"aaaa ", "bbbbb cc"}},
        {"return and line feed", "one\rtwo\nthree", {"one\r", "two\n", "three"}},
        {"a closing break opens an empty line", "x\r", {"x\r", ""}},
        {"the empty text", "", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextObject t = make(10);
        t.setText(c.text);
        EXPECT_EQ(lineTexts(t), c.lines);
    }
    // A wider frame rewraps.
    TextObject t = make(10);
    t.setText("aaaa bbbb cccc");
    t.setFrameSize(2 * TextObject::kMargin + 6 * 14, 100);
    EXPECT_EQ(lineTexts(t), (Lines{"aaaa bbbb cccc"}));
}

TEST(TextObject, TheTextKeepsEveryByte)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(char(b));
    TextObject t = make(20);
    t.setText(bytes);
    EXPECT_EQ(t.text(), bytes);
    EXPECT_EQ(t.size(), 256);
    t.setSelection(0x8E, 0x90);
    EXPECT_EQ(t.selectedText(), std::string("\x8E\x8F"));
}

TEST(TextObject, ClicksShiftClicksAndDragsSelect)
{
    TextObject t = make(10);
    t.setText("hello world\rsecond");
    // Lines: "hello " / "world\r" / "second"; the margin is 5, bytes 6 wide, lines 10.
    auto at = [](int32_t column, int32_t row) { return std::pair{5 + 6 * column + 1, 5 + 10 * row + 2}; };
    auto [x1, y1] = at(2, 0);
    t.click(x1, y1, false);
    EXPECT_EQ(t.caret(), 2);
    EXPECT_FALSE(t.hasSelection());
    auto [x2, y2] = at(3, 2);
    t.click(x2, y2, true);
    EXPECT_EQ(t.selectionStart(), 2);
    EXPECT_EQ(t.selectionEnd(), 15);
    // A drag keeps the anchor of its click.
    auto [x3, y3] = at(1, 1);
    t.click(x3, y3, false);
    auto [x4, y4] = at(4, 2);
    t.drag(x4, y4);
    EXPECT_EQ(t.selectedText(), "orld\rseco");
    t.drag(0, 0);
    EXPECT_EQ(t.selectedText(), "hello w");
    // Beyond a line's end the caret stands before its break; below the text at its end.
    t.click(200, 5 + 10 + 2, false);
    EXPECT_EQ(t.caret(), 11);
    t.click(0, 500, false);
    EXPECT_EQ(t.caret(), t.size());
    int32_t x = 0, y = 0;
    t.positionOf(13, x, y);
    EXPECT_EQ(x, 5 + 6);
    EXPECT_EQ(y, 5 + 20);
}

TEST(TextObject, TypingUndoesAsOneStepAndRedoes)
{
    TextObject t = make(40);
    t.setText("ab");
    t.setSelection(2, 2);
    for (char c : std::string("cde"))
        t.typeCharacter(uint8_t(c));
    EXPECT_EQ(t.text(), "abcde");
    t.key(TextObject::Key::backspace, false);
    EXPECT_EQ(t.text(), "abcd");
    t.setSelection(0, 1);
    t.replaceSelection("XY");
    EXPECT_EQ(t.text(), "XYbcd");
    EXPECT_EQ(t.caret(), 2);

    ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.text(), "abcd");
    EXPECT_EQ(t.selectedText(), "a");
    ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.text(), "abcde");
    ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.text(), "ab");
    EXPECT_FALSE(t.undo());
    ASSERT_TRUE(t.redo());
    EXPECT_EQ(t.text(), "abcde");
    EXPECT_EQ(t.caret(), 5);
    // An edit after an undo drops what could be redone.
    t.typeCharacter('!');
    EXPECT_FALSE(t.canRedo());
    EXPECT_EQ(t.text(), "abcde!");
    // A new text has no history.
    t.setText("new");
    EXPECT_FALSE(t.canUndo());
}

TEST(TextObject, KeysMoveAndExtend)
{
    TextObject t = make(10);
    t.setText("abcdefghij\rklm\rnopqrstu");
    t.setSelection(7, 7);
    t.key(TextObject::Key::down, false);
    EXPECT_EQ(t.caret(), 14); // "klm" is short: its end
    t.key(TextObject::Key::down, false);
    EXPECT_EQ(t.caret(), 22); // the column of the start is kept
    t.key(TextObject::Key::home, true);
    EXPECT_EQ(t.selectedText(), "nopqrst");
    t.key(TextObject::Key::left, false);
    EXPECT_EQ(t.caret(), 15);
    t.key(TextObject::Key::end, false);
    EXPECT_EQ(t.caret(), t.size());
    t.key(TextObject::Key::right, false);
    EXPECT_EQ(t.caret(), t.size());
    EXPECT_TRUE(t.key(TextObject::Key::forwardDelete, false));
    EXPECT_EQ(t.size(), 23);
    t.setSelection(0, 0);
    t.key(TextObject::Key::backspace, false);
    EXPECT_EQ(t.size(), 23);
    t.key(TextObject::Key::ret, false);
    EXPECT_EQ(t.text().substr(0, 2), "\ra");
}

TEST(TextObject, TheCaretScrollsIntoView)
{
    TextObject t = make(10, 3);
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "line\r";
    t.setText(text);
    EXPECT_EQ(t.visibleLines(), 3);
    EXPECT_EQ(t.maxTopLine(), 8);
    t.setSelection(t.size(), t.size());
    t.scrollToCaret();
    EXPECT_EQ(t.topLine(), 8);
    t.key(TextObject::Key::pageUp, false);
    EXPECT_EQ(t.topLine(), 8 - 2);
    t.setTopLine(100);
    EXPECT_EQ(t.topLine(), 8);
    t.setTopLine(-1);
    EXPECT_EQ(t.topLine(), 0);
}

}} // namespace
} // namespace lumetra::textobject
