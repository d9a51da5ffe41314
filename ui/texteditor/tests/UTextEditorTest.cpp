// The text editor as a user meets it on the headless window server: typing, selecting by
// clicks, Shift-clicks and drags, the clipboard, undo and redo, menu keys, closing and
// reopening on one buffer, the buffer's record while an editor is open, and the window's
// make-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmString.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/textobject/TextObject.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/texteditor/UTextEditorWindow.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The key code for a character, as press() wants it. Whether the character needs Shift is dropped
// here, so a caller who wants Shift passes it as a modifier.
uint8_t keyOf(char c)
{
    uint8_t code = 0;
    bool shift = false;
    ui::keyCodeForCharacter(uint8_t(c), code, shift);
    return code;
}

// Writes the buffer's record and returns its raw bytes. The archive's scope ends before the bytes
// are copied, so nothing is still writing to the stream when it is read.
std::vector<uint8_t> record(UTextEditorBuffer& buffer)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(buffer.write(archive));
    }
    return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

// The bytes come by value because the stream reads straight from the vector's memory; the
// parameter outlives both the stream and the archive.
bool readRecord(UTextEditorBuffer& buffer, std::vector<uint8_t> bytes)
{
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    return buffer.read(archive);
}

// Builds expected record fields with the highest byte first: 7 becomes 00 00 00 07. The cast to
// unsigned comes before the shift, so -1 gives FF four times.
std::vector<uint8_t> be32(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> out;
    for (int32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(uint32_t(v) >> shift));
    return out;
}

// The length is taken from the buffer and not from a terminator, so a zero byte inside the text
// would show up in a comparison.
std::string bufferText(const UTextEditorBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength());
}

// One buffer serves a whole test while editor windows over it come and go, which is what lets a
// test close and reopen. The clipboard is shared by the process, so it is emptied on both sides of
// each test.
class TextEditor : public WindowTest {
protected:
    TextEditor()
    {
        buffer = new UTextEditorBuffer();
        // A new buffer counts no references; this one makes it the fixture's, and the destructor
        // gives it back.
        buffer->retain();
        UClipboard::getClipboard().removeAllItems();
    }
    ~TextEditor() override
    {
        // The window goes before the buffer, because closing writes the editor's text and
        // insertion point back into it.
        closeEditor();
        buffer->release();
        UClipboard::getClipboard().removeAllItems();
    }
    UTextEditorWindow* openEditor()
    {
        window = new UTextEditorWindow(URect(100, 100, 300, 300), "Notepad", buffer);
        window->show();
        run();
        return window;
    }
    void closeEditor()
    {
        // A test may have closed its editor already; the destructor's second call then does
        // nothing.
        if (!window)
            return;
        window->close();
        run();
        window = nullptr;
    }
    UTextEditorView* view() const { return window->getEditorView(); }
    // Valid only while an editor is open, as are the helpers that turn offsets into points.
    textobject::TextObject& text() const { return *view()->getTextObject(); }
    // The screen point of the character at the offset (its left half).
    raster::Point pointOf(int32_t offset) const
    {
        int32_t x = 0, y = 0;
        text().positionOf(offset, x, y);
        UPoint p(x + 1, y + text().lineHeight() / 2);
        view()->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    void clickAt(int32_t offset)
    {
        host.hold(1000).click(pointOf(offset));
        run();
    }
    void press(uint8_t keyCode, uint32_t modifiers = 0)
    {
        host.key(keyCode, modifiers);
        run();
    }
    void type(const std::string& s)
    {
        host.type(s);
        run();
    }
    // Fills the buffer directly, past any editor, so the tests call it before openEditor().
    // Emptying first keeps text from an earlier call out of the result.
    void setBuffer(const std::string& s, int32_t selection)
    {
        buffer->resize(0, 0, true);
        buffer->append(s.data(), uint32_t(s.size()));
        buffer->setSelection(selection);
    }
    static std::string clipboardText()
    {
        UClipboard& clipboard = UClipboard::getClipboard();
        auto* item = clipboard.getItemCount() ? dynamic_cast<CmString*>(clipboard.getItemAs(0, "CmString")) : nullptr;
        return item ? item->text() : "<none>";
    }

    UTextEditorBuffer* buffer = nullptr;
    // Null whenever no editor is open; closeEditor() relies on it.
    UTextEditorWindow* window = nullptr;
};

TEST_F(TextEditor, TheWindowHoldsOneFocusedViewOverItsWholeArea)
{
    openEditor();
    // The resizable style brings its grow box along.
    EXPECT_EQ(window->getStyle() & ~UWindow::kStyleGrowBox, 0x30FBu);
    EXPECT_EQ(window->getBackgroundColor().color.getRGB(), 0xFFFFFFu);
    std::vector<UView*> children;
    window->getChildren(children);
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(children[0], view());
    EXPECT_EQ(view()->getFrame(), URect(0, 0, window->getWidth(), window->getHeight()));
    EXPECT_EQ(view()->getSizeMode(), 0xF00u);
    EXPECT_EQ(window->getFocusView(), view());
    EXPECT_EQ(buffer->getView(), view());
    ASSERT_NE(view()->getTextObject(), nullptr);
    // The scroll bar stands at the right edge; the text wraps inside the margins left.
    ASSERT_NE(view()->getScrollBar(), nullptr);
    EXPECT_EQ(view()->getScrollBar()->getFrame().right, view()->getWidth());
    // Text and bar share the view's width without overlap: a view 200 wide with a bar 15 wide
    // leaves 185 for the text.
    EXPECT_EQ(text().frameWidth(), view()->getWidth() - view()->getScrollBar()->getWidth());
}

TEST_F(TextEditor, TypingSelectingCopyPasteUndoAndRedo)
{
    openEditor();
    clickAt(0);
    type("Hello world");
    EXPECT_EQ(text().text(), "Hello world");
    press(keyOf('a'), UKeyCode::kCommand);
    EXPECT_EQ(text().selectedText(), "Hello world");
    press(keyOf('c'), UKeyCode::kCommand);
    EXPECT_EQ(clipboardText(), "Hello world");
    EXPECT_EQ(text().text(), "Hello world");
    // Right collapses the selection of the whole text to its end, offset 11, so the paste appends;
    // without it the paste would replace the text with itself.
    press(ui::kKeyRight);
    press(keyOf('v'), UKeyCode::kCommand);
    EXPECT_EQ(text().text(), "Hello worldHello world");
    // A Shift-click extends from the caret; a drag selects from its press.
    clickAt(6);
    // Shift is held down on the keyboard around the click. The caret stands at 6, so the click at
    // 11 selects offsets 6 to 11.
    host.keyDown(ui::kKeyShift);
    clickAt(11);
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(text().selectedText(), "world");
    host.hold(1000).drag(pointOf(0), pointOf(5), 6, 300);
    run();
    EXPECT_EQ(text().selectedText(), "Hello");

    // The paste is the newest change: the clicks and the drag since then moved the selection but
    // added nothing to undo.
    press(keyOf('z'), UKeyCode::kCommand);
    EXPECT_EQ(text().text(), "Hello world");
    press(keyOf('z'), UKeyCode::kCommand | UKeyCode::kShift);
    EXPECT_EQ(text().text(), "Hello worldHello world");
    // Neither touched the clipboard.
    EXPECT_EQ(clipboardText(), "Hello world");
    // The first undo takes the paste back again, the second removes the typed "Hello world" as one
    // step, which leaves the text empty.
    press(keyOf('z'), UKeyCode::kCommand);
    press(keyOf('z'), UKeyCode::kCommand);
    EXPECT_EQ(text().text(), "");
}

TEST_F(TextEditor, CommandXCutsAndOtherCommandKeysReachTheMenus)
{
    setBuffer("keep this cut", 0);
    openEditor();
    // Offsets 9 to 13 hold the blank and "cut", so the cut takes the blank along and leaves no
    // space at the end.
    clickAt(9);
    host.keyDown(ui::kKeyShift);
    clickAt(13);
    host.keyUp(ui::kKeyShift);
    run();
    ASSERT_EQ(text().selectedText(), " cut");
    press(keyOf('x'), UKeyCode::kCommand);
    EXPECT_EQ(clipboardText(), " cut");
    EXPECT_EQ(text().text(), "keep this");
    // Command-S is not the editor's; neither is an Option-less Command digit.
    EXPECT_FALSE(view()->onKeyDown(UKeyCode('s', 0, UKeyCode::kCommand)));
    // A false answer is how the view leaves a key to others; a true one means that it has taken
    // the key, even when nothing changes.
    EXPECT_FALSE(view()->onKeyDown(UKeyCode('1', 0, UKeyCode::kCommand)));
    EXPECT_EQ(text().text(), "keep this");
    // Command-V with nothing pastable is taken and changes nothing.
    UClipboard::getClipboard().removeAllItems();
    EXPECT_TRUE(view()->onKeyDown(UKeyCode('v', 0, UKeyCode::kCommand)));
    EXPECT_EQ(text().text(), "keep this");
    // Typed keys are the editor's.
    EXPECT_TRUE(view()->onKeyDown(UKeyCode('s', 0, 0)));
    // The cut left the caret at offset 9, the end of the text, so the new letter lands there.
    EXPECT_EQ(text().text(), "keep thiss");
}

TEST_F(TextEditor, ClosingRemembersTheInsertionPointAndReopeningPlacesIt)
{
    setBuffer("first line\rsecond", 0);
    openEditor();
    // The carriage return counts as one offset: "first line" fills 0 to 9, the return is 10 and
    // "second" starts at 11, so 12 lies behind its first letter.
    clickAt(12);
    ASSERT_EQ(view()->getSelection(), 12);
    closeEditor();
    EXPECT_EQ(buffer->getSelection(), 12);
    EXPECT_EQ(buffer->getView(), nullptr);
    EXPECT_EQ(bufferText(*buffer), "first line\rsecond");
    // A zero byte follows the text inside the capacity.
    EXPECT_GT(buffer->getCapacity(), buffer->getLength());
    EXPECT_EQ(buffer->getData()[buffer->getLength()], 0);
    openEditor();
    EXPECT_EQ(view()->getSelection(), 12);
    EXPECT_EQ(text().text(), "first line\rsecond");
}

TEST_F(TextEditor, WritingWhileOpenTakesTheEditorsTextAndTheLastClosesSelection)
{
    // The stored selection 2 differs on purpose from the caret, which ends at 6 after the typing:
    // the record must still say 2, because only a close stores the caret.
    setBuffer("abc", 2);
    openEditor();
    clickAt(3);
    type("def");
    const std::vector<uint8_t> bytes = record(*buffer);
    // The buffer record (capacity, length, bytes), the selection of the last close, 0, 0.
    std::vector<uint8_t> expected = be32({7, 6});
    // The explicit length 7 keeps the closing zero in the string; built from the literal alone it
    // would stop at six characters.
    for (char c : std::string("abcdef\0", 7))
        expected.push_back(uint8_t(c));
    const std::vector<uint8_t> tail = be32({2, 0, 0});
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(bytes, expected);
    // The view counts the text without the closing zero, hence 6 beside a capacity of 7.
    EXPECT_EQ(view()->getDataSize(), 6);
}

TEST_F(TextEditor, ReadingWhileOpenReplacesTheEditorsTextAnEmptyOneEmptiesIt)
{
    setBuffer("old text", 0);
    openEditor();
    // Capacity 4 and length 3: the three letters and their closing zero. The tail's 1 is the
    // selection, which the buffer must take over as well.
    std::vector<uint8_t> text3 = be32({4, 3});
    for (char c : std::string("new\0", 4))
        text3.push_back(uint8_t(c));
    const std::vector<uint8_t> tail = be32({1, 0, 0});
    text3.insert(text3.end(), tail.begin(), tail.end());
    ASSERT_TRUE(readRecord(*buffer, text3));
    EXPECT_EQ(text().text(), "new");
    EXPECT_EQ(buffer->getSelection(), 1);
    // Capacity and length 0, so no text bytes follow, then the selection and the two closing
    // zeros.
    std::vector<uint8_t> empty = be32({0, 0, 0, 0, 0});
    ASSERT_TRUE(readRecord(*buffer, empty));
    EXPECT_EQ(text().text(), "");
    // A cut record is refused.
    EXPECT_FALSE(readRecord(*buffer, be32({0, 0, 0})));
    // The next write keeps the emptied text.
    closeEditor();
    EXPECT_EQ(buffer->getLength(), 0u);
}

TEST_F(TextEditor, EveryByteOfTheApplicationsTextSurvivesAnEditor)
{
    // 253 values: 1 to 255 without the carriage return and the line feed. Control bytes and those
    // above 127 must come back unchanged, so neither loading nor saving may convert them.
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            bytes.push_back(char(b));
    setBuffer(bytes, 0);
    openEditor();
    EXPECT_EQ(text().text(), bytes);
    closeEditor();
    EXPECT_EQ(bufferText(*buffer), bytes);
}

TEST_F(TextEditor, ModelCompareAnswersForItsOwnBufferOnly)
{
    openEditor();
    UTextEditorBuffer other;
    struct Case {
        const char* what;
        CmObject* model;
        bool answer;
    };
    const Case cases[] = {{"its buffer", buffer, true}, {"another buffer", &other, false}, {"no model", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The message is handed straight to the window, so the answer checked is the window's own.
        FMessage message("ModelCompare");
        message.setObject("Model", c.model, 0);
        EXPECT_EQ(window->handleMessage(&message), c.answer);
    }
    // A window made without a buffer has nothing to compare with and must answer false even for a
    // real one.
    UTextEditorWindow empty;
    FMessage message("ModelCompare");
    message.setObject("Model", buffer, 0);
    EXPECT_FALSE(empty.handleMessage(&message));
}

TEST_F(TextEditor, TheBufferCountsItsOwnReferencesAndOutlivesNoView)
{
    auto* own = new UTextEditorBuffer();
    EXPECT_EQ(own->getRetainCount(), 0);
    own->retain();
    own->retain();
    EXPECT_EQ(own->getRetainCount(), 2);
    own->release();
    EXPECT_EQ(own->getRetainCount(), 1);
    {
        // The view enters itself in the buffer when made and takes itself out when destroyed.
        UTextEditorView view(URect(0, 0, 50, 50), own);
        EXPECT_EQ(own->getView(), &view);
    }
    EXPECT_EQ(own->getView(), nullptr);
    // The view takes no reference: the count is still 1, so the release below destroys the buffer
    // under a living view, which must then drop its pointer.
    auto* shown = new UTextEditorView(URect(0, 0, 50, 50), own);
    own->release(); // destroyed: the view forgets it
    EXPECT_EQ(shown->getBuffer(), nullptr);
    shown->release();
}

TEST_F(TextEditor, TheClassesAndHooksAreRegisteredUnderTheirNames)
{
    for (const char* name : {"UTextEditorBuffer", "UTextEditorView", "UTextEditorWindow"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
    bool started = false;
    // Looks through all hooks, so the test does not depend on the order of registration.
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        started = started || std::string(FInitializer::getHook(i)->getName()) == "UTextEditorWindow";
    EXPECT_TRUE(started);
}

TEST_F(TextEditor, LongTextScrollsWithTheCaret)
{
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "line " + std::to_string(i) + "\r";
    // The selection lies behind the last line, so opening must scroll down to show the caret.
    setBuffer(lines, int32_t(lines.size()));
    openEditor();
    EXPECT_GT(text().topLine(), 0);
    EXPECT_EQ(view()->getScrollBar()->getValue()->getValue(), text().topLine());
    // The bar moves the text.
    view()->getScrollBar()->getValue()->setValue(0);
    run();
    EXPECT_EQ(text().topLine(), 0);
    // Typing brings the caret back into view, and the bar along.
    type("x");
    EXPECT_GT(text().topLine(), 0);
    EXPECT_EQ(view()->getScrollBar()->getValue()->getValue(), text().topLine());
}

}} // namespace
} // namespace lumetra::testing
