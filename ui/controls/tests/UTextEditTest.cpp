// Text fields and key-code fields in windows of the headless window server: clicks and
// keys scripted through the controller's real routing, the commit and cancel rules, the
// focus advance in dialogs and document windows, the clipboard, the length bound and
// text in the application's encoding that came in as UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/textcodec/TextCodec.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UPasswordDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/ControlTestSupport.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Hears the owner calls and the dependent updates of a value.
class Listener : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { heard.push_back(hint); }
    std::vector<int32_t> heard;
};

// A modal dialog that notes the keys it is given and ends its modal run on Return.
class KeyDialog : public testing::UModalDialog {
public:
    KeyDialog(const URect& frame, uint32_t style) : testing::UModalDialog(frame, style, "dialog") {}
    bool onKeyDown(const UKeyCode& key) override
    {
        keys.push_back(key.virtualKey);
        if (key.virtualKey == UKeyCode::kReturn) {
            if (onReturn)
                onReturn();
            UController::getController()->endModal(this);
        }
        return true;
    }
    std::vector<int32_t> keys;
    std::function<void()> onReturn;
};

std::string macRoman(const char* utf8)
{
    std::string out;
    textcodec::encodeFromUtf8(utf8, textcodec::kMacRoman, out);
    return out;
}

std::string utf8Of(const CmStr& text)
{
    std::string out;
    textcodec::decodeToUtf8(text.text(), textcodec::kMacRoman, out);
    return out;
}

uint8_t keyOf(char c)
{
    uint8_t code = 0;
    bool shift = false;
    ui::keyCodeForCharacter(uint8_t(c), code, shift);
    return code;
}

constexpr uint32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame | UTextDisplay::kShowDisabled;

class TextFields : public WindowTest {
protected:
    TextFields()
    {
        window = open<UDocWindow>(URect(40, 60, 400, 300), "fields");
        run();
    }
    template <class T>
    T* place(T* control, UView* parent = nullptr)
    {
        (parent ? parent : window)->addChild(control);
        return control;
    }
    UTextEdit* field(UValue* value, int32_t row, uint32_t style = kFieldStyle, UView* parent = nullptr)
    {
        return place(new UTextEdit(URect(10, 10 + 30 * row, 150, 30 + 30 * row), style, value, nullptr, 0), parent);
    }
    static raster::Point global(const UView* view, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
    // A click well after the last one, so that it never counts as a double click.
    void clickIn(const UView* view, int32_t x = 20, int32_t y = 8)
    {
        host.hold(1000).click(global(view, x, y));
        run();
    }
    void press(uint8_t keyCode, uint32_t modifiers = 0)
    {
        host.key(keyCode, modifiers);
        run();
    }
    void type(const std::string& text)
    {
        host.type(text);
        run();
    }
    static std::string shown(const UTextEdit* f)
    {
        CmStr text;
        f->getText(text);
        return text.text();
    }
    static std::string valueText(const UValue& value)
    {
        CmStr text;
        value.getString(text);
        return text.text();
    }
    UDocWindow* window = nullptr;
};

TEST_F(TextFields, TheFirstClickSelectsEverythingAndTheNextPlacesTheCaret)
{
    UStringValue value("Hello");
    UTextEdit* f = field(&value, 0);
    EXPECT_FALSE(f->isEditing());
    clickIn(f);
    ASSERT_TRUE(f->isEditing());
    EXPECT_EQ(controller->getEditView(), f);
    EXPECT_EQ(controller->getFocusView(), f);
    const ULineEditor* editor = f->getCell().getEditor();
    EXPECT_EQ(editor->getSelectionStart(), 0);
    EXPECT_EQ(editor->getSelectionEnd(), 5);
    clickIn(f, editor->xOf(2) + 1);
    EXPECT_FALSE(editor->hasSelection());
    EXPECT_EQ(editor->getCaret(), 2);
    // The caret blinks on the idle passes, every 500 ms of the virtual clock.
    EXPECT_TRUE(editor->isCaretShown());
    host.hold(520);
    run();
    EXPECT_FALSE(editor->isCaretShown());
    host.hold(500);
    run();
    EXPECT_TRUE(editor->isCaretShown());
    // A double click selects the word, a Shift-click extends from the caret.
    host.hold(1000).doubleClick(global(f, editor->xOf(1), 8));
    run();
    EXPECT_EQ(editor->getSelectedText(), "Hello");
    clickIn(f, editor->xOf(4) + 1);
    host.keyDown(ui::kKeyShift);
    clickIn(f, editor->xOf(1) + 1);
    host.keyUp(ui::kKeyShift);
    run();
    EXPECT_EQ(editor->getSelectedText(), "ell");
    // A drag selects from the press to where the mouse is let go.
    host.hold(1000).drag(global(f, editor->xOf(0) + 1, 8), global(f, editor->xOf(3) + 1, 8), 6, 300);
    run();
    EXPECT_EQ(editor->getSelectionStart(), 0);
    EXPECT_EQ(editor->getSelectionEnd(), 3);
    clickIn(f, editor->xOf(4) + 1);
    host.keyDown(ui::kKeyShift);
    clickIn(f, editor->xOf(1) + 1);
    host.keyUp(ui::kKeyShift);
    run();
    // Typing replaces the selection; the value hears of it only at the commit.
    type("ipp");
    EXPECT_EQ(shown(f), "Hippo");
    EXPECT_EQ(valueText(value), "Hello");
    press(ui::kKeyReturn);
    EXPECT_FALSE(f->isEditing());
    EXPECT_EQ(valueText(value), "Hippo");
    f->setValue(nullptr);
}

TEST_F(TextFields, ReturnInADialogStoresTheNumberMovesOnAndPressesTheDefaultButton)
{
    for (const bool handsOn : {true, false}) {
        auto* dialog = new KeyDialog(URect(100, 100, 400, 250), handsOn ? 0x80000000u : 0u);
        UIntValue number(0, 100), other(0, 100);
        UTextEdit* first = field(&number, 0, kFieldStyle, dialog);
        UTextEdit* second = field(&other, 1, kFieldStyle, dialog);
        dialog->show();
        host.hold(500).click(global(first, 20, 8)).type("12");
        host.key(ui::kKeyReturn);
        if (handsOn) {
            // The dialog's Return ends the run: what it saw then is what the field left.
            dialog->onReturn = [&] {
                EXPECT_EQ(number.getValue(), 12);
                EXPECT_EQ(controller->getFocusView(), second);
                EXPECT_TRUE(second->isEditing());
            };
            controller->runModal(dialog);
        } else {
            controller->beginModalSession(dialog);
            run();
            EXPECT_EQ(number.getValue(), 12);
            EXPECT_EQ(controller->getFocusView(), second);
            EXPECT_TRUE(second->isEditing());
            controller->endModalSession(dialog);
        }
        EXPECT_EQ(dialog->keys, handsOn ? std::vector<int32_t>{UKeyCode::kReturn} : std::vector<int32_t>{}) << handsOn;
        controller->setEditView(nullptr);
        second->onFocusLost();
        first->setValue(nullptr);
        second->setValue(nullptr);
        dialog->hide();
        dialog->release();
    }
}

TEST_F(TextFields, AFieldWithTheNoAdvanceStyleKeepsTheFocusOffTheNextFieldOfADialog)
{
    auto* dialog = new testing::UDialog(URect(100, 100, 400, 250), 0, "dialog");
    registerWindow(dialog);
    UStringValue a("a"), b("b");
    UTextEdit* stays = field(&a, 0, kFieldStyle | UTextDisplay::kReturnStays, dialog);
    UTextEdit* next = field(&b, 1, kFieldStyle, dialog);
    dialog->show();
    run();
    // The dialog focused its first field when it came up.
    controller->setFocusView(stays);
    ASSERT_TRUE(stays->isEditing());
    press(keyOf('a'), UKeyCode::kCommand);
    type("z");
    press(ui::kKeyReturn);
    EXPECT_EQ(a.getText().text(), std::string("z"));
    EXPECT_NE(controller->getFocusView(), next);
    EXPECT_FALSE(next->isEditing());
    stays->setValue(nullptr);
    next->setValue(nullptr);
}

TEST_F(TextFields, ReturnInADocumentWindowHandsTheFocusUpOrClearsIt)
{
    UStringValue a("a"), b("b");
    // In a document window: the nearest ancestor that takes the focus gets it.
    auto* holder = place(new UView(URect(0, 0, 300, 200), "holder"));
    holder->setWantsFocus(true);
    UTextEdit* inside = field(&a, 0, kFieldStyle, holder);
    UTextEdit* alone = field(&b, 6);
    clickIn(inside);
    type("x");
    press(ui::kKeyReturn);
    EXPECT_EQ(valueText(a), "x");
    EXPECT_EQ(controller->getFocusView(), holder);
    // Without such an ancestor the focus is cleared, in the controller and the window.
    clickIn(alone);
    type("y");
    press(ui::kKeyEnter);
    EXPECT_EQ(valueText(b), "y");
    EXPECT_EQ(controller->getFocusView(), nullptr);
    EXPECT_EQ(window->getFocusView(), nullptr);
    inside->setValue(nullptr);
    alone->setValue(nullptr);
}

TEST_F(TextFields, EscapeCancelsUnheardAndLeavesTheValueAsItWas)
{
    for (const bool muted : {false, true}) {
        UStringValue value("keep");
        Listener owner, dependent;
        value.setOwner(&owner, 7);
        value.addDependent(&dependent);
        if (muted)
            value.setNotifying(false);
        UTextEdit* f = field(&value, 0);
        clickIn(f);
        type("gone");
        EXPECT_EQ(shown(f), "gone");
        owner.heard.clear();
        dependent.heard.clear();
        press(ui::kKeyEscape);
        EXPECT_FALSE(f->isEditing());
        EXPECT_EQ(valueText(value), "keep");
        EXPECT_EQ(shown(f), "keep");
        EXPECT_TRUE(owner.heard.empty());
        EXPECT_TRUE(dependent.heard.empty());
        EXPECT_TRUE(value.isEnabled());
        EXPECT_EQ((value.getFlags() & UValue::kMuted) != 0, muted);
        value.removeDependent(&dependent);
        window->removeChild(f);
        f->setValue(nullptr);
        f->release();
    }
}

TEST_F(TextFields, TabSkipsDoubleClickFieldsWhichOpenOnlyOnADoubleClick)
{
    UStringValue a("a"), b("b"), c("c");
    UTextEdit* first = field(&a, 0);
    UTextEdit* skipped = field(&b, 1, kFieldStyle | UTextDisplay::kDoubleClickEdit);
    UTextEdit* third = field(&c, 2);
    EXPECT_FALSE(skipped->wantsFocus());
    clickIn(first);
    press(ui::kKeyTab);
    EXPECT_EQ(controller->getFocusView(), third);
    EXPECT_TRUE(third->isEditing());
    EXPECT_FALSE(first->isEditing());
    clickIn(skipped);
    EXPECT_FALSE(skipped->isEditing());
    host.hold(1000).doubleClick(global(skipped, 20, 8));
    run();
    EXPECT_TRUE(skipped->isEditing());
    for (UTextEdit* f : {first, skipped, third})
        f->setValue(nullptr);
}

TEST_F(TextFields, AMoveADetachAndTheDestructorCommitTheOpenEdit)
{
    UStringValue moved("m"), detached("d"), destroyed("x");
    UTextEdit* f = field(&moved, 0);
    clickIn(f);
    type("after move");
    f->setFrame(URect(20, 10, 160, 30), true);
    EXPECT_FALSE(f->isEditing());
    EXPECT_EQ(valueText(moved), "after move");

    UTextEdit* g = field(&detached, 1);
    clickIn(g);
    type("after detach");
    window->removeChild(g);
    EXPECT_EQ(valueText(detached), "after detach");
    EXPECT_EQ(controller->getEditView(), nullptr);
    g->release();

    UTextEdit* h = field(&destroyed, 2);
    clickIn(h);
    type("after release");
    window->removeChild(h);
    EXPECT_EQ(valueText(destroyed), "after release");
    h->release();
    f->setValue(nullptr);
}

TEST_F(TextFields, CommandKeysUseTheClipboardAndOthersReachTheMenus)
{
    UStringValue value("Hello");
    UTextEdit* f = field(&value, 0);
    clickIn(f);
    const ULineEditor* editor = f->getCell().getEditor();
    press(keyOf('c'), UKeyCode::kCommand);
    EXPECT_EQ(host.server().scrapText().value_or(""), "Hello");
    press(ui::kKeyRight);
    press(keyOf('v'), UKeyCode::kCommand);
    EXPECT_EQ(shown(f), "HelloHello");
    press(keyOf('a'), UKeyCode::kCommand);
    EXPECT_EQ(editor->getSelectedText(), "HelloHello");
    press(keyOf('x'), UKeyCode::kCommand);
    EXPECT_EQ(shown(f), "");
    EXPECT_EQ(host.server().scrapText().value_or(""), "HelloHello");
    // Text from other programs arrives as UTF-8: what the encoding cannot hold and the
    // line break are left out.
    host.backend().setClipboardText("naïve 日本\nend");
    press(keyOf('v'), UKeyCode::kCommand);
    EXPECT_EQ(shown(f), macRoman("naïve end"));
    // Command-S, Option and Control keys are not the field's.
    host.keyDown(ui::kKeyCommand);
    run();
    EXPECT_FALSE(f->onKeyDown(UKeyCode('s', 0, UKeyCode::kCommand)));
    host.keyUp(ui::kKeyCommand).keyDown(ui::kKeyOption);
    run();
    EXPECT_FALSE(f->onKeyDown(UKeyCode('s', 0, UKeyCode::kOption)));
    host.keyUp(ui::kKeyOption);
    run();
    EXPECT_EQ(shown(f), macRoman("naïve end"));
    // Shift, Command and Option alone are taken and type nothing.
    EXPECT_TRUE(f->onKeyDown(UKeyCode(0, UKeyCode::kShiftKey, 0)));
    EXPECT_EQ(shown(f), macRoman("naïve end"));
    f->setValue(nullptr);
}

TEST_F(TextFields, ShiftReturnOnAnUnchangedTextTellsTheOwnerAgain)
{
    for (const bool shift : {false, true}) {
        UStringValue value("same");
        Listener owner;
        value.setOwner(&owner, 1);
        UTextEdit* f = field(&value, 0);
        clickIn(f);
        press(ui::kKeyReturn, shift ? UKeyCode::kShift : 0);
        EXPECT_EQ(owner.heard, shift ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << shift;
        window->removeChild(f);
        f->setValue(nullptr);
        f->release();
    }
}

TEST_F(TextFields, UpAndDownStepValuesOfTheSteppingTypesAndPassOnForOthers)
{
    UIntValue number(0, 10);
    number.setValue(9);
    UStringValue plain("t");
    plain.setType(0);
    UTextEdit* n = field(&number, 0);
    UTextEdit* t = field(&plain, 1);
    clickIn(n);
    EXPECT_TRUE(n->onKeyDown(UKeyCode(0, UKeyCode::kUp, 0)));
    EXPECT_TRUE(n->onKeyDown(UKeyCode(0, UKeyCode::kUp, 0)));
    EXPECT_EQ(number.getValue(), 10);
    EXPECT_TRUE(n->onKeyDown(UKeyCode(0, UKeyCode::kDown, 0)));
    EXPECT_EQ(number.getValue(), 9);
    // The open edit shows the stepped value, all selected.
    run();
    EXPECT_EQ(shown(n), "9");
    EXPECT_EQ(n->getCell().getEditor()->getSelectedText(), "9");
    clickIn(t);
    EXPECT_FALSE(t->onKeyDown(UKeyCode(0, UKeyCode::kUp, 0)));
    EXPECT_FALSE(t->onKeyDown(UKeyCode(0, UKeyCode::kDown, 0)));
    n->setValue(nullptr);
    t->setValue(nullptr);
}

TEST_F(TextFields, TypedUtf8TextIsKeptInTheApplicationsEncoding)
{
    UStringValue value("");
    UTextEdit* f = field(&value, 0);
    clickIn(f);
    // The characters no key types arrive as UTF-8 text from the host.
    type(macRoman("Grüße, café"));
    const ULineEditor* editor = f->getCell().getEditor();
    EXPECT_EQ(editor->getLength(), 11); // one character a letter, whatever its UTF-8 length
    press(ui::kKeyLeft);
    press(ui::kKeyLeft);
    press(ui::kKeyDelete); // Back: the 'a' before "fé"
    press(ui::kKeyReturn);
    EXPECT_EQ(utf8Of(value.getText()), "Grüße, cfé");
    f->setValue(nullptr);
}

TEST_F(TextFields, TheLengthBoundHoldsAtTheLimitAndOneEitherSide)
{
    const int32_t max = ULineEditor::kMaxLength;
    UStringValue value(std::string(size_t(max - 2), 'x').c_str());
    UTextEdit* f = field(&value, 0);
    clickIn(f);
    press(ui::kKeyRight);
    type("ab");  // max - 1, then max
    type("c");   // max + 1: refused
    EXPECT_EQ(f->getCell().getEditor()->getLength(), max);
    press(ui::kKeyReturn);
    CmStr text;
    value.getString(text);
    EXPECT_EQ(text.length(), max);
    EXPECT_EQ(std::string(text.text()).substr(size_t(max - 3)), "xab");
    f->setValue(nullptr);
}

TEST_F(TextFields, AValueThatGoesAwayDuringAnEditLeavesTheFieldAFreshOne)
{
    UTextEdit* f = nullptr;
    {
        UStringValue value("short-lived");
        f = field(&value, 0);
        clickIn(f);
        type("typed");
        ASSERT_TRUE(f->isEditing());
    } // the value's owner destroys it while the control still shows it
    EXPECT_FALSE(f->isEditing());
    ASSERT_NE(f->getValue(), nullptr);
    EXPECT_EQ(f->getCell().getValue(), f->getValue());
    // The field goes on editing its new value.
    clickIn(f);
    ASSERT_TRUE(f->isEditing());
    press(ui::kKeyReturn);
    EXPECT_FALSE(f->isEditing());
}

class KeyCodeFields : public TextFields {};

TEST_F(KeyCodeFields, AKeyStrokeIsCapturedWithItsModifiersInUpperCase)
{
    auto* keys = place(new UKeyCodeEdit(URect(10, 10, 150, 30), kFieldStyle, "", nullptr, 0));
    UStringValue next("n");
    UTextEdit* after = field(&next, 1);
    clickIn(keys);
    ASSERT_TRUE(keys->isEditing());
    press(keyOf('k'), UKeyCode::kCommand | UKeyCode::kShift);
    UKeyCode code;
    keys->getKeyCode(code);
    EXPECT_EQ(code, UKeyCode('K', 0, UKeyCode::kCommand | UKeyCode::kShift));
    EXPECT_EQ(shown(keys), "Ctrl+Shift+K");
    press(keyOf('a'));
    keys->getKeyCode(code);
    EXPECT_EQ(code, UKeyCode('A', 0, 0));
    EXPECT_EQ(shown(keys), "A");
    // Return and Esc are keys like others; Control-Tab too, Tab moves on unchanged.
    press(ui::kKeyReturn);
    keys->getKeyCode(code);
    EXPECT_EQ(code.virtualKey, UKeyCode::kReturn);
    EXPECT_TRUE(keys->isEditing());
    host.keyDown(ui::kKeyControl);
    press(ui::kKeyTab);
    host.keyUp(ui::kKeyControl);
    run();
    keys->getKeyCode(code);
    EXPECT_EQ(code.virtualKey, UKeyCode::kTab);
    EXPECT_EQ(code.modifiers, UKeyCode::kControl);
    press(ui::kKeyTab);
    keys->getKeyCode(code);
    EXPECT_EQ(code.modifiers, UKeyCode::kControl);
    EXPECT_EQ(controller->getFocusView(), after);
    // The field's value holds the readable text once it lost the focus; the Super key
    // stands for Control.
    EXPECT_EQ(valueText(*keys->getValue()), "Super+Tab");
    after->setValue(nullptr);
}

// The text the display reads while it draws, as the drawing code sees it.
class WatchedPassword : public UPasswordDisplay {
public:
    using UPasswordDisplay::UPasswordDisplay;
    void getText(CmStr& text) const override
    {
        UPasswordDisplay::getText(text);
        seen.push_back(text.text());
    }
    mutable std::vector<std::string> seen;
};

class Passwords : public TextFields {
protected:
    // The window's pixels over a view's local rect.
    std::vector<uint32_t> pixelsOf(const UView* view)
    {
        host.server().flush();
        ui::Window* server = window->server();
        const raster::PixelMap capture = host.server().captureWindow(server);
        const raster::Rect structure = server->structureRect(), content = server->contentRect();
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < view->getHeight(); ++y)
            for (int32_t x = 0; x < view->getWidth(); ++x) {
                UPoint p(x, y);
                view->localToWindow(p);
                out.push_back(capture.color(content.left - structure.left + p.x, content.top - structure.top + p.y).packed());
            }
        return out;
    }
};

TEST_F(Passwords, ThePasswordIsDrawnAsOneAsteriskPerByteAndReadIntact)
{
    // A blank in the middle: the test font draws it as a gap, an asterisk as a block.
    auto* password = place(new WatchedPassword(URect(10, 10, 150, 30), kFieldStyle, "a c", nullptr, 0));
    // The same field showing three asterisks, and one showing the text itself.
    UStringValue stars("***"), clear("a c");
    UTextEdit* twin = field(&stars, 1);
    UTextEdit* plain = field(&clear, 2);
    window->invalidateAll();
    run();
    ASSERT_FALSE(password->seen.empty());
    for (const std::string& text : password->seen)
        EXPECT_EQ(text, "***");
    password->seen.clear();
    const std::vector<uint32_t> drawn = pixelsOf(password);
    EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](uint32_t c) { return c != 0xFFFFFF; }), 10);
    EXPECT_EQ(drawn, pixelsOf(twin));
    EXPECT_NE(drawn, pixelsOf(plain));
    // Outside drawing: the real text, and the value keeps it.
    EXPECT_EQ(shown(password), "a c");
    EXPECT_EQ(valueText(*password->getValue()), "a c");
    EXPECT_EQ(password->getValue()->getRetainCount(), 1); // only the display holds it
    EXPECT_FALSE(password->getStyle() & UPasswordDisplay::kDrawingMask);
    // Printed, it names no text.
    std::ostringstream printed;
    password->printOn(printed);
    EXPECT_EQ(printed.str().find("a c"), std::string::npos);
    twin->setValue(nullptr);
    plain->setValue(nullptr);
}

TEST_F(Passwords, AnOpenEditShowsAsterisksAndKeepsTheTextOffTheClipboard)
{
    auto* password = place(new UPasswordDisplay(URect(10, 10, 150, 30), kFieldStyle, "pw", nullptr, 0));
    host.server().clearScrap();
    host.server().putScrapText("before");
    clickIn(password);
    ASSERT_TRUE(password->isEditing());
    const ULineEditor* editor = password->getCell().getEditor();
    EXPECT_TRUE(editor->isMasked());
    type("x1");
    EXPECT_EQ(shown(password), "x1");
    press(keyOf('a'), UKeyCode::kCommand);
    press(keyOf('c'), UKeyCode::kCommand);
    press(keyOf('x'), UKeyCode::kCommand);
    EXPECT_EQ(host.server().scrapText().value_or(""), "before");
    EXPECT_EQ(shown(password), "x1"); // a cut that cannot copy removes nothing
    // Every byte measures as an asterisk: the caret after two is two asterisks in.
    press(ui::kKeyRight);
    EXPECT_EQ(editor->xOf(2) - editor->xOf(0), 2 * (editor->xOf(1) - editor->xOf(0)));
    window->removeChild(password);
    EXPECT_EQ(valueText(*password->getValue()), "x1");
    password->release();
}

}} // namespace
} // namespace lumetra::testing
