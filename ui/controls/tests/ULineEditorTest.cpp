// The single-line editor on its own: insertion over the selection, the bound of its
// length, keys, word selection, hit testing and scrolling, with a fixed width of 6 pixels
// per character so that every x is known.
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/ULineEditor.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

constexpr int32_t kAdvance = 6;

ULineEditor editor(const char* text, int32_t width = 200)
{
    ULineEditor e;
    e.setWidthFunction([](unsigned char) { return kAdvance; });
    e.setBox(URect(10, 0, 10 + width, 14));
    e.setText(text);
    return e;
}

TEST(LineEditor, TypingReplacesTheSelectionAndKeysMoveAndDelete)
{
    ULineEditor e = editor("Hello world");
    e.setSelection(0, ULineEditor::kToEnd);
    EXPECT_EQ(e.getSelectedText(), "Hello world");
    EXPECT_TRUE(e.key('H', 0, false));
    EXPECT_TRUE(e.key('i', 0, false));
    EXPECT_EQ(e.getText(), "Hi");
    EXPECT_EQ(e.getCaret(), 2);
    // Left, Shift-Left extends, typing replaces the one selected character.
    EXPECT_TRUE(e.key(0, UKeyCode::kLeft, true));
    EXPECT_EQ(e.getSelectedText(), "i");
    EXPECT_TRUE(e.key('o', 0, false));
    EXPECT_EQ(e.getText(), "Ho");
    // Back at the start and Del at the end do nothing; Home, End move.
    EXPECT_TRUE(e.key(0, UKeyCode::kHome, false));
    EXPECT_FALSE(e.key(0, UKeyCode::kBack, false));
    EXPECT_TRUE(e.key(0, UKeyCode::kDelete, false));
    EXPECT_EQ(e.getText(), "o");
    EXPECT_TRUE(e.key(0, UKeyCode::kEnd, false));
    EXPECT_FALSE(e.key(0, UKeyCode::kDelete, false));
    EXPECT_TRUE(e.key(0, UKeyCode::kBack, false));
    EXPECT_EQ(e.getText(), "");
    // A control character is not typed; tab is.
    EXPECT_FALSE(e.key('\r', 0, false));
    EXPECT_TRUE(e.key('\t', 0, false));
    EXPECT_EQ(e.getText(), "\t");
}

TEST(LineEditor, TheEndsOfASelectionThatMeanTheEnd)
{
    struct Case {
        int32_t first, end, start, stop;
    } cases[] = {{0, -1, 0, 5}, {2, 32000, 2, 5}, {0, 32767, 0, 5}, {1, 99, 1, 5}, {4, 2, 2, 2}, {-3, 3, 0, 3}};
    for (const Case& c : cases) {
        ULineEditor e = editor("abcde");
        e.setSelection(c.first, c.end);
        EXPECT_EQ(e.getSelectionStart(), c.start) << c.first << ".." << c.end;
        EXPECT_EQ(e.getSelectionEnd(), c.stop) << c.first << ".." << c.end;
    }
}

TEST(LineEditor, TheLengthBoundRefusesWholeInputAndCutsNothing)
{
    const int32_t max = ULineEditor::kMaxLength;
    for (int32_t length : {max - 1, max, max + 1}) {
        ULineEditor e = editor("");
        const std::string text(size_t(length), 'x');
        EXPECT_EQ(e.setText(text), length <= max) << length;
        EXPECT_EQ(e.getLength(), length <= max ? length : 0) << length;
    }
    // One below the bound takes one character more, not two; at the bound none.
    ULineEditor e = editor("");
    ASSERT_TRUE(e.setText(std::string(size_t(max - 1), 'x')));
    EXPECT_FALSE(e.insert("ab"));
    EXPECT_EQ(e.getLength(), max - 1);
    EXPECT_TRUE(e.key('y', 0, false));
    EXPECT_EQ(e.getLength(), max);
    EXPECT_FALSE(e.key('z', 0, false));
    EXPECT_EQ(e.getText().back(), 'y');
    // Replacing a selection may use the room it frees.
    e.setSelection(0, 2);
    EXPECT_TRUE(e.insert("ab"));
    EXPECT_EQ(e.getLength(), max);
    // Control characters other than tab leave pasted text before it is measured.
    ULineEditor f = editor("");
    EXPECT_TRUE(f.insert("one\r\ntwo\tthree\x1b"));
    EXPECT_EQ(f.getText(), "onetwo\tthree");
}

TEST(LineEditor, ClicksPlaceShiftExtendsAndADoubleClickSelectsAWord)
{
    // Box left 10, 6 px a character: offset k starts at 10 + 6k.
    ULineEditor e = editor("one two\x8A three");
    e.click(10 + 6 * 2 + 2, false, false); // left half of 'e'
    EXPECT_EQ(e.getCaret(), 2);
    e.click(10 + 6 * 2 + 4, false, false); // right half
    EXPECT_EQ(e.getCaret(), 3);
    e.click(10 + 6 * 6, true, false);
    EXPECT_EQ(e.getSelectionStart(), 3);
    EXPECT_EQ(e.getSelectionEnd(), 6);
    // A double click in "two" plus the accented letter after it (0x8A, a with diaeresis).
    e.click(10 + 6 * 5, false, true);
    EXPECT_EQ(e.getSelectedText(), "two\x8A");
    // Dragging from there extends by words.
    e.drag(10 + 6 * 11);
    EXPECT_EQ(e.getSelectedText(), "two\x8A three");
    e.drag(10 + 6 * 1);
    EXPECT_EQ(e.getSelectedText(), "one two\x8A");
    EXPECT_EQ(e.wordBoundary(0, true), 3);
    EXPECT_EQ(e.wordBoundary(8, false), 4);
    // Outside the text: the ends.
    e.click(0, false, false);
    EXPECT_EQ(e.getCaret(), 0);
    e.click(500, false, false);
    EXPECT_EQ(e.getCaret(), e.getLength());
}

TEST(LineEditor, ALongLineScrollsToKeepTheCaretInItsBox)
{
    ULineEditor e = editor("", 60); // ten characters fit
    for (int i = 0; i < 30; ++i)
        e.key(char('a' + i % 26), 0, false);
    EXPECT_GT(e.getScroll(), 0);
    EXPECT_GE(e.xOf(e.getCaret()), 10);
    EXPECT_LT(e.xOf(e.getCaret()), 70);
    e.key(0, UKeyCode::kHome, false);
    EXPECT_EQ(e.getScroll(), 0);
    EXPECT_EQ(e.xOf(0), 10);
    // A short line keeps its alignment.
    ULineEditor r = editor("abc", 60);
    r.setAlignment(ULineEditor::kAlignRight);
    EXPECT_EQ(r.xOf(3), 70);
    r.setAlignment(ULineEditor::kAlignCentre);
    EXPECT_EQ(r.xOf(0), 10 + (60 - 18) / 2);
}

TEST(LineEditor, TheCaretBlinksEveryHalfSecondWhileActive)
{
    ULineEditor e = editor("abc");
    EXPECT_FALSE(e.isCaretShown());
    e.activate(true, 1000);
    EXPECT_TRUE(e.isCaretShown());
    EXPECT_FALSE(e.idle(1499));
    EXPECT_TRUE(e.idle(1500));
    EXPECT_FALSE(e.isCaretShown());
    EXPECT_TRUE(e.idle(2000));
    EXPECT_TRUE(e.isCaretShown());
    // A key shows it at once and starts the period again.
    EXPECT_TRUE(e.idle(2500));
    e.key('d', 0, false);
    EXPECT_TRUE(e.isCaretShown());
    EXPECT_FALSE(e.idle(2600));
    EXPECT_FALSE(e.idle(3099));
    EXPECT_TRUE(e.idle(3100));
    // No caret over a selection.
    e.selectAll();
    EXPECT_FALSE(e.isCaretShown());
}

}} // namespace
} // namespace lumetra::testing
