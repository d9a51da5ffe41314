// Text displays, text fields and number fields: drawing, typed keys, drags and double clicks.

#include <clocale>
#include <cstring>

#include "effects/framework/gui/CParamDisplay.h"
#include "effects/framework/gui/tests/GuiTestSupport.h"

using namespace guitest;

namespace {
void typeText(Gui& g, const char* text)
{
    for (const char* p = text; *p; ++p)
        g.key(0, *p);
}

void dB(float value, char* text) { std::snprintf(text, 32, "%d dB", int(value)); }
void fine(float value, char* text) { std::snprintf(text, 32, "%.4f", double(value)); }
}

TEST(ParamDisplay, DrawsTheValueTextOverTheFilledBox)
{
    Gui g;
    CParamDisplay* display = new CParamDisplay(CRect(0, 0, 60, 20));
    g.frame()->addView(display);
    display->setValue(0.25f);
    display->setBackColor(kGreyCColor);
    display->setFrameColor(kRedCColor);
    display->setFontColor(kWhiteCColor);
    g.draw();
    // "0.25" in font 3 (12): 24 wide, centred from 18; baseline 20 - 3 - 4 = 13.
    EXPECT_EQ(g.pixel(0, 0), rgba(kRedCColor));    // the outline
    EXPECT_EQ(g.pixel(5, 5), rgba(kGreyCColor));   // the fill
    EXPECT_EQ(g.pixel(18, 8), rgba(kWhiteCColor));
    EXPECT_EQ(g.pixel(17, 8), rgba(kGreyCColor));
    EXPECT_FALSE(display->isDirty());
    // A sunken 3D edge replaces the plain outline: left and top in the background colour.
    display->setStyle(k3DIn);
    g.draw();
    EXPECT_EQ(g.pixel(0, 10), rgba(kGreyCColor));
    EXPECT_EQ(g.pixel(60, 10), rgba(kRedCColor));   // right edge in the frame colour
    // Draw nothing at all.
    CParamDisplay* nothing = new CParamDisplay(CRect(100, 0, 150, 20), nullptr, kNoDrawStyle);
    EXPECT_FALSE(nothing->isDirty());
    g.frame()->addView(nothing);
    g.draw();
    EXPECT_EQ(g.pixel(110, 10), 0u);
    // Setters mark dirty only on a real change.
    display->setBackColor(kGreyCColor);
    EXPECT_FALSE(display->isDirty());
    display->setHoriAlign(kLeftText);
    EXPECT_TRUE(display->isDirty());
}

TEST(TextEdit, ReturnStoresTheTypedTextAndEscapeKeepsTheOld)
{
    Gui g;
    CTextEdit* field = new CTextEdit(CRect(0, 0, 80, 20), g.editor, 5, "old");
    g.frame()->addView(field);
    g.at(10, 10);
    g.click();
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(g.frame()->getEditView(), field);
    typeText(g, "new");
    EXPECT_EQ(field->editingText(), "new");   // everything was selected: typing replaced it
    g.key(kVirtReturn);
    EXPECT_FALSE(field->isEditing());
    EXPECT_STREQ(field->text(), "new");
    EXPECT_EQ(g.editor->changes.size(), 1u);
    EXPECT_EQ(g.frame()->getEditView(), nullptr);

    g.click();
    typeText(g, "other");
    g.key(0, 27);   // Escape
    EXPECT_STREQ(field->text(), "new");
    EXPECT_EQ(g.editor->changes.size(), 1u);
    // Enter ends editing too; unchanged text tells nobody.
    g.click();
    g.key(kVirtEnter);
    EXPECT_EQ(g.editor->changes.size(), 1u);
    // A click elsewhere ends the editing and keeps what was typed.
    g.click();
    typeText(g, "x");
    g.at(150, 80);
    g.click();
    EXPECT_STREQ(field->text(), "x");
    EXPECT_EQ(g.editor->changes.size(), 2u);
}

TEST(TextEdit, DoubleClickStyleNeedsTwoClicksWithinTheInterval)
{
    Gui g;
    CTextEdit* field = new CTextEdit(CRect(0, 0, 80, 20), g.editor, 5, "t", nullptr, kDoubleClickStyle);
    g.frame()->addView(field);
    g.at(10, 10);
    g.click();
    EXPECT_FALSE(field->isEditing());
    g.surface.advance(600);   // beyond the 500 ms of the surface
    g.click();
    EXPECT_FALSE(field->isEditing());
    g.surface.advance(100);
    g.click();
    EXPECT_TRUE(field->isEditing());
    g.key(kVirtReturn);
}

TEST(TextEdit, TextsAreCutTo255Characters)
{
    Gui g;
    std::string longText(300, 'a');
    CTextEdit* field = new CTextEdit(CRect(0, 0, 80, 20), g.editor, 5, longText.c_str());
    g.frame()->addView(field);
    EXPECT_EQ(std::strlen(field->text()), 255u);
    field->setText(std::string(400, 'b').c_str());
    EXPECT_EQ(std::strlen(field->text()), 255u);
}

TEST(NumberEdit, CommaTextAndReturnStoreTheValueOnce)
{
    // A host in a comma locale must not change how the text is read.
    const char* oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = oldLocale ? oldLocale : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    Gui g;
    CNumberEdit* number = new CNumberEdit(CRect(0, 0, 80, 20), g.editor, 3);
    number->setMin(0.0f);
    number->setMax(100.0f);
    number->setStringConvert(&dB);
    g.frame()->addView(number);
    number->setValueMapped(50.0f);
    EXPECT_STREQ(number->text(), "50 dB");
    g.at(10, 10);
    g.at(10, 10, kZovButtonLeft);
    g.then(10, 10, 0);
    g.click();
    ASSERT_TRUE(number->isEditing());
    typeText(g, "12,5");
    g.key(0, 13);
    EXPECT_FLOAT_EQ(number->getValueMapped(), 12.5f);
    ASSERT_EQ(g.editor->changes.size(), 1u);
    EXPECT_FLOAT_EQ(g.editor->changes[0].value, 0.125f);
    std::setlocale(LC_NUMERIC, saved.c_str());

    struct Case {
        const char* text;
        float value;
    } cases[] = {{"12.5", 12.5f}, {" -3,25 dB", -3.25f}, {"+7", 7.0f}, {"abc", 0.0f}, {"", 0.0f}};
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(CNumberEdit::textToValue(k.text), k.value) << k.text;
    char in[256] = "3,14159", out[256];
    CNumberEdit::textConvert(in, out);
    EXPECT_STREQ(out, "3.1");
}

TEST(NumberEdit, DraggingUpRaisesTheValueByStepWidthPerPixel)
{
    struct Case {
        int32_t modifiers;
        float expected;
    } cases[] = {{0, 0.6f}, {kZovModShift, 0.515f}, {kZovModCommand, 0.5f}};
    for (const Case& k : cases) {
        Gui g;
        CNumberEdit* number = new CNumberEdit(CRect(0, 0, 80, 20), g.editor, 3, nullptr, nullptr, kDragStyle);
        number->setStringConvert(&fine);   // the value is read back from its text
        g.frame()->addView(number);
        number->setValue(k.modifiers == kZovModCommand ? 0.9f : 0.5f);   // Command starts at the default
        g.at(10, 15, kZovButtonLeft, k.modifiers);
        g.then(10, 5, kZovButtonLeft, k.modifiers);
        g.then(10, 5, 0, k.modifiers);
        g.click();
        EXPECT_NEAR(number->getValue(), k.expected, 1e-5) << k.modifiers;
        EXPECT_FALSE(number->isEditing());   // a drag does not start text editing
        if (!kZovFrameworkOld)
            EXPECT_EQ(g.gestures().front(), "begin 3");
        else
            EXPECT_EQ(g.gestures().front(), "automate 3");
    }
}
