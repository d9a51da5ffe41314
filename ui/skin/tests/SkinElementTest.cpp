/*
 * Exercises the skin elements that createSkinElement builds from a tag and an attribute list, then
 * the size expressions, conditions and font descriptions that work with them. Elements come either
 * from made, which owns the typed result, or as raw pointers handed to a tree through addChild.
 * Size expressions are worked out by resolve on a template, after its children are in place. The
 * symbols of UIWizard and the font tables are shared by the whole process, so tests that depend on
 * them reset them before use.
 */
#include "ui/controls/UDescriptionClient.h"
#include "ui/skin/UFontDesc.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Callers with an optional attribute, such as a style that may be null, call set on the returned
// list instead of passing a null value here.
FXmlAttributeList attrs(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    FXmlAttributeList list;
    for (auto [n, v] : pairs)
        list.set(n, v);
    return list;
}

// T must be the class the tag creates or one of its bases, because callers use the result without
// checking it.
template <class T>
std::unique_ptr<T> made(const char* tag, FXmlAttributeList list)
{
    UIElement* e = createSkinElement(tag, list);
    auto* typed = dynamic_cast<T*>(e);
    // EXPECT and not ASSERT, since the fatal form of GoogleTest needs a function that returns
    // void.
    EXPECT_NE(typed, nullptr) << tag;
    // After a failed cast the returned pointer holds null, so the element itself has to be freed
    // here.
    if (!typed)
        delete e;
    return std::unique_ptr<T>(typed);
}

TEST(SkinElement, KindTableAndCreation)
{
    int32_t creatable = 0;
    for (int32_t kind = 0; kind < kSkinKindCount; ++kind) {
        std::unique_ptr<UIElement> e(createSkinElement(getSkinTagName(kind), {}));
        // Kinds whose tag creates nothing are passed over silently; the total after the loop is
        // what notices a kind that stops being creatable.
        if (!e)
            continue;
        ++creatable;
        EXPECT_EQ(e->getKind(), kind);
        std::unique_ptr<UIElement> twin(e->newInstance());
        EXPECT_EQ(twin->getKind(), kind);
    }
    EXPECT_EQ(creatable, 55);
    // Tags are case-sensitive: "Bitmap" gives null, while "bitmap" creates an element in the tests
    // below.
    for (const char* tag : {"frame", "Bitmap", "unknown", "comment", "res", "brush", "pen", "fontresource", ""})
        EXPECT_EQ(createSkinElement(tag, {}), nullptr) << tag;
    auto strip = made<UIFilmStripElement>("filmstrip", {});
    // A filmstrip answers to several kinds, its own and those it builds on, but not to an
    // unrelated one such as 11.
    for (int32_t k : {0, 7, 8, 9})
        EXPECT_TRUE(strip->isKindOf(k));
    EXPECT_FALSE(strip->isKindOf(11));
    auto edit = made<UIEditElement>("edit", {});
    EXPECT_TRUE(edit->isKindOf(30));
    EXPECT_TRUE(edit->isKindOf(44));
    EXPECT_FALSE(edit->isKindOf(31));
}

TEST(SkinElement, TreeLookups)
{
    UISkinElement root;
    UIElement* resources = root.getResources();
    // The second call must return the element the first one gave, and that element sits last among
    // the root's children.
    EXPECT_EQ(root.getResources(), resources);
    EXPECT_EQ(root.getChild(root.getChildCount() - 1), resources);
    UIElement* strip = createSkinElement("filmstrip", attrs({{"name", "knob"}}));
    UIElement* button = createSkinElement("button", attrs({{"name", "knob"}}));
    resources->addChild(strip);
    resources->addChild(button);
    // Both children are called "knob", so the kind decides. The match is on the exact kind: the
    // strip passes isKindOf(8) in the test above, yet a search for 8 finds nothing. Kind 0 accepts
    // any element and returns the first with the name.
    EXPECT_EQ(resources->findElement("knob", 30, false), button);
    EXPECT_EQ(resources->findElement("knob", 8, false), nullptr);
    EXPECT_EQ(resources->findElement("knob", 0, false), strip);
    // The strip lies one level down, below the resources, so the root finds it only when the last
    // argument asks for a deep search.
    EXPECT_EQ(root.findElement("knob", 9, false), nullptr);
    EXPECT_EQ(root.findElement("knob", 9, true), strip);
    // The base name ends at the last colon, so "a:b:c" gives "a:b". Naming std::pair in the first
    // entry fixes the element type for the bare braces after it.
    for (auto [name, base] : {std::pair{"knob:2", "knob"}, {"a:b:c", "a:b"}, {"plain", "plain"}}) {
        button->setName(name);
        EXPECT_STREQ(button->getBaseName().text(), base);
    }
}

TEST(SkinElement, AttributeForms)
{
    // Keywords are found as parts of the text: "horizontal-small" also contains "horizontal", so
    // the result is 1 | 2 = 3.
    EXPECT_EQ(readSkinFlagsText("horizontal-small",
                                std::initializer_list<USkinKeyword>{{"horizontal", 1}, {"horizontal-small", 2}}),
              3);
    auto area = made<UIAreaElement>("area", attrs({{"bitmap", "b"}, {"attach", "all"}}));
    EXPECT_EQ(area->attachment, 0xF00);
    // "all" counts only when it stands alone. Beside "left" it adds nothing, and 0x100 remains
    // instead of 0xF00.
    area = made<UIAreaElement>("area", attrs({{"bitmap", "b"}, {"attach", "left|all"}}));
    EXPECT_EQ(area->attachment, 0x100);
    // A leading # marks hexadecimal, so "#80" is 128. The form "0x80" is not known and gives 0.
    for (auto [text, alpha] : {std::pair{"#80", 128}, {"128", 128}, {"0x80", 0}}) {
        auto bitmap = made<UIBitmapElement>("bitmap", attrs({{"name", "b"}, {"path", "p"}, {"alpha", text}}));
        EXPECT_EQ(bitmap->alpha, alpha) << text;
    }
    // Null stands for a missing interval; it and "0" both end up as the default of 100.
    for (const char* interval : std::initializer_list<const char*>{"0", nullptr}) {
        FXmlAttributeList list = attrs({{"name", "f"}, {"path", "p"}, {"framecount", "3"}});
        if (interval)
            list.set("interval", interval);
        EXPECT_EQ(made<UIFilmStripElement>("filmstrip", list)->interval, 100);
    }
    auto bitmap = made<UIBitmapElement>("bitmap", attrs({{"name", "b"}, {"path", "images\\knob.bmp"}}));
    // Backslashes become slashes on reading and are turned back on writing, so the attribute
    // survives a round trip.
    EXPECT_STREQ(bitmap->path.text(), "images/knob.bmp");
    FXmlAttributeList written;
    bitmap->writeAttributes(written);
    EXPECT_STREQ(written.get("path"), "images\\knob.bmp");
    EXPECT_STREQ(written.get("alpha"), "");
    // Integers saturate instead of wrapping.
    auto view = made<UIViewElement>("view", attrs({{"size", "99999999999,-99999999999,*,*"}}));
    EXPECT_EQ(view->position.x, INT32_MAX);
    EXPECT_EQ(view->position.y, INT32_MIN);
    // This value comes from the * in the third place, not from a number that was too large.
    EXPECT_EQ(view->width, INT32_MAX);
}

TEST(SkinElement, Validity)
{
    struct Case {
        const char* tag;
        FXmlAttributeList list;
        bool valid;
    };
    // A section needs an area that is not empty. As a rect, "0,0,0,5" names left, top, right and
    // bottom, so its width is 0 - 0 = 0 and it fails; as a size, "0,0,1,5" gives the width
    // directly as 1 and passes. A filmstrip needs a frame count on top of what a bitmap needs.
    const Case cases[] = {
        {"bitmap", attrs({{"name", "b"}}), false},
        {"bitmap", attrs({{"name", "b"}, {"path", "p"}}), true},
        {"filmstrip", attrs({{"name", "b"}, {"path", "p"}}), false},
        {"filmstrip", attrs({{"name", "b"}, {"path", "p"}, {"framecount", "1"}}), true},
        {"section", attrs({{"name", "s"}, {"path", "p"}, {"rect", "0,0,0,5"}}), false},
        {"section", attrs({{"name", "s"}, {"path", "p"}, {"size", "0,0,1,5"}}), true},
        {"control", attrs({{"name", "c"}}), false},
        {"control", attrs({{"name", "c"}, {"class", ""}}), true},
        {"rowcol", attrs({{"style", "clip"}}), false},
        {"rowcol", attrs({{"style", "vertical"}}), true},
        {"font", {}, false},
        {"font", attrs({{"face", "Monaco"}}), true},
        {"label", {}, true},
        {"button", {}, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<UIElement> e(createSkinElement(c.tag, c.list));
        // ASSERT ends the test before a null element would be dereferenced on the next line.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->isValid(), c.valid) << c.tag;
    }
}

TEST(SkinElement, ViewStyles)
{
    struct Case {
        const char* tag;
        const char* style; // null: no attribute
        int32_t expected;
    };
    // Some styles are on by default. An optmenu without a style has 0x2000, "nopopdown" clears it
    // to 0, and "transparent" adds 0x200 to it, which makes 0x2200. A switch without a style
    // equals "onoff".
    const Case cases[] = {
        {"switch", nullptr, 0x1},        {"switch", "push|immediate", 0x200}, {"switch", "onoff", 0x1},
        {"switch", "on", 0x2},           {"optmenu", nullptr, 0x2000},       {"optmenu", "nopopdown", 0},
        {"optmenu", "transparent", 0x2200}, {"groupview", nullptr, 0x1},     {"image", "animate|scale", 0x1},
        {"slider", "vertical-small", 0x1}, {"slider", "horizontal-small", 0x18}, {"decor", "solidrect", -1},
    };
    for (const Case& c : cases) {
        FXmlAttributeList list = attrs({{"name", "v"}, {"bitmap", "b"}});
        if (c.style)
            list.set("style", c.style);
        std::unique_ptr<UIElement> e(createSkinElement(c.tag, list));
        // A new row needs its class in the chain below: with no match style stays 0, which is also
        // what the "nopopdown" row expects.
        int32_t style = 0;
        if (auto* s = dynamic_cast<UISwitchElement*>(e.get()))
            style = s->style;
        else if (auto* t = dynamic_cast<UITextElement*>(e.get()))
            style = t->style;
        else if (auto* g = dynamic_cast<UIGroupViewElement*>(e.get()))
            style = g->style;
        else if (auto* i = dynamic_cast<UIImageElement*>(e.get()))
            style = i->style;
        else if (auto* sl = dynamic_cast<UISliderElement*>(e.get()))
            style = sl->style;
        else if (auto* d = dynamic_cast<UIDecorElement*>(e.get()))
            style = d->style;
        EXPECT_EQ(style, c.expected) << c.tag << " " << (c.style ? c.style : "(none)");
    }
    // The cast makes the first tuple member a const char*; a bare nullptr would give the list a
    // type that the strings in later entries do not fit.
    for (auto [just, value, written] :
         {std::tuple{(const char*)nullptr, 0, "center"}, {"center", 0, "center"}, {"left", 1, ""}, {"", 1, ""}}) {
        FXmlAttributeList list;
        if (just)
            list.set("just", just);
        auto label = made<UILabelElement>("label", list);
        EXPECT_EQ(label->justification, value);
        FXmlAttributeList out;
        label->writeAttributes(out);
        EXPECT_STREQ(out.get("just"), written);
    }
    auto knob = made<UIKnobElement>("knob", attrs({{"bitmap", "k"}, {"handle", "h"}, {"offset", "3,4"}}));
    // The handle and the offset 3,4 were given, but a knob must leave both unset.
    EXPECT_TRUE(knob->handle.isEmpty());
    EXPECT_EQ(knob->offset.x, 0);
    auto view = made<UIViewElement>("view", attrs({{"size", "10,20,30"}}));
    // Three items do not fill the four places, so the text is kept as an expression for a later
    // resolve.
    EXPECT_STREQ(view->sizeExpression.text(), "10,20,30");
    view = made<UIViewElement>("view", attrs({{"size", "10,20,30"}, {"rect", "5,5,25,45"}}));
    // With both attributes present the rect wins: corners 5,5 and 25,45, whatever the size says.
    EXPECT_EQ(getSkinViewRect(view.get()), URect(5, 5, 25, 45));
}

// A template with views at fixed places and one view whose expression is under test.
struct Expression {
    UITemplateElement tmpl;
    // Points into the tree of tmpl, so it is valid only as long as this object.
    UIViewElement* subject = nullptr;
    explicit Expression(const char* expression)
    {
        tmpl.addChild(createSkinElement("button", attrs({{"name", "ok"}, {"size", "10,10,80,20"}})));
        subject = static_cast<UIViewElement*>(createSkinElement("view", attrs({{"name", "v"}})));
        // Set directly on the field, so the text reaches resolve without passing through the size
        // attribute.
        subject->sizeExpression = expression;
        tmpl.addChild(subject);
        // Comes last because the expression may refer to "ok", which must already be in the tree.
        tmpl.resolve();
    }
};

TEST(SkinSizeExpression, Evaluation)
{
    struct Case {
        const char* expression;
        int32_t x, y, width, height;
    };
    // Operators run strictly left to right: 2+3*4 is (2+3)*4 = 20. The button spans 10 to 10+80 =
    // 90, so ok.right+8 is 98. Division by zero leaves the value, so 8/0 stays 8, and a trailing
    // operator is ignored. In the third row the view's own width is already 4 when the height asks
    // for width+10 = 14. Empty items are skipped, which puts the 2 of "1,,2" into y. Unknown names
    // count as 0, and sums and products saturate.
    const Case cases[] = {
        {"ok.right+8,ok.top,ok.width,ok.height", 98, 10, 80, 20},
        {"2+3*4,20/3,-20/3,10*-2", 20, 6, -20, 20},
        {"8/0,4* +5,4+,width+10", 8, 20, 4, 14},
        {"1,,2", 1, 2, 0, 0},
        {"nobody.left+1,x.y", 1, 0, 0, 0},
        {"2147483647+1,-2147483648/-1,-2147483648,65536*65536", INT32_MAX, -2147483647 - 1 + 0, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        Expression e(c.expression);
        EXPECT_EQ(e.subject->position.x, c.x) << c.expression;
        EXPECT_EQ(e.subject->position.y, c.y) << c.expression;
        EXPECT_EQ(e.subject->width, c.width) << c.expression;
        EXPECT_EQ(e.subject->height, c.height) << c.expression;
        // A resolved expression is emptied; text that remains marks a view that could not be
        // resolved.
        EXPECT_TRUE(e.subject->sizeExpression.isEmpty());
    }
}

TEST(SkinSizeExpression, CyclesFailAndVariantsHide)
{
    UITemplateElement tmpl;
    auto* a = static_cast<UIViewElement*>(createSkinElement("view", attrs({{"name", "a"}})));
    auto* b = static_cast<UIViewElement*>(createSkinElement("view", attrs({{"name", "b"}})));
    // Each left edge needs the other one first. resolve must still return, leaving both texts in
    // place.
    a->sizeExpression = "b.left";
    b->sizeExpression = "a.left";
    tmpl.addChild(a);
    tmpl.addChild(b);
    tmpl.resolve();
    EXPECT_FALSE(a->sizeExpression.isEmpty());
    EXPECT_FALSE(b->sizeExpression.isEmpty());

    UIWizard::resetForTests();
    UITemplateElement other;
    UIElement* variant = createSkinElement("variant", attrs({{"condition", "NoSuchSymbol"}}));
    variant->addChild(createSkinElement("view", attrs({{"name", "hidden"}, {"size", "5,5,5,5"}})));
    other.addChild(variant);
    auto* v = static_cast<UIViewElement*>(createSkinElement("view", attrs({{"name", "v"}})));
    v->sizeExpression = "hidden.left+1";
    other.addChild(v);
    other.resolve();
    // A view in a variant whose condition fails is invisible to expressions, so hidden.left counts
    // as 0 and x is 0+1 = 1; a visible one would give 5+1 = 6.
    EXPECT_EQ(v->position.x, 1);
    EXPECT_EQ(findViewByName(&other, "hidden"), nullptr);
    // The same tree now finds the view, so the condition is tested at each lookup and not fixed
    // when the element is made.
    UIWizard::instance().addSymbol("NoSuchSymbol");
    EXPECT_NE(findViewByName(&other, "hidden"), nullptr);
    UIWizard::resetForTests();
}

struct ConditionClient : UDescriptionClient {
    UValue* getValue(const char*) override { return nullptr; }
    // Answers for one word that is never added as a symbol, so a true result for it can come only
    // from the client.
    bool testCondition(const char* word) override { return std::string(word) == "Client"; }
};

TEST(SkinConditions, WordsLeftToRight)
{
    UIWizard::resetForTests();
    UIWizard& wizard = UIWizard::instance();
    wizard.addSymbol("Xray");
    wizard.addSymbol("Xr"); // contained: not added again
    // Symbols match by containment, which is why "X" and "ray" both hold once "Xray" is added.
    EXPECT_TRUE(wizard.hasSymbol("ray"));
    ConditionClient client;
    struct Case {
        const char* text;
        bool expected;
    };
    // No operator binds tighter: "X OR Q AND Z" is (true or false) and false = false, where AND
    // first would give true. A second NOT cancels the first, and an operator with no word after it
    // is ignored.
    const Case cases[] = {
        {"", false},          {"AND", false},           {"X", true},         {"NOT Q", true},
        {"NOT NOT X", true},  {"X OR Q AND Z", false},  {"Q OR X", true},    {"not Q", false},  {"not X", true}, // an operator in lower case is a plain word
        {"Client", true},     {"NOT Client", false},    {"X AND", true},     {"  X   AND   Xray  ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wizard.checkCondition(c.text, &client), c.expected) << c.text;
    EXPECT_FALSE(wizard.checkCondition("Client", nullptr));
    UIWizard::resetForTests();
}

TEST(SkinFontDescriptions, TableAndLookups)
{
    resetFontDescTable();
    ASSERT_GT(countFontDescs(), 0);
    // Strictly below 0 proves both the sort order and that no name appears twice.
    for (int32_t i = 1; i < countFontDescs(); ++i)
        EXPECT_LT(std::strcmp(fontDescAt(i - 1)->name.text(), fontDescAt(i)->name.text()), 0);
    EXPECT_EQ(fontDescAt(countFontDescs()), nullptr);
    ASSERT_NE(getDefaultFontDesc(), nullptr);
    EXPECT_STREQ(getDefaultFontDesc()->name.text(), "Geneva");
    EXPECT_EQ(lookupFontDesc("Geneva"), getDefaultFontDesc());
    EXPECT_EQ(lookupFontDesc("Big Geneva Bold"), getDefaultFontDesc());
    EXPECT_EQ(indexOfFontName("No Such Font Anywhere"), 0);
    clearUsedFonts();
    // Null stands for the default font, which takes slot 0. Using "Geneva" then names the same
    // font and gets the same slot, so the list holds one entry.
    EXPECT_EQ(useFontDesc(nullptr), 0);
    EXPECT_EQ(useFontName("Geneva"), 0);
    EXPECT_EQ(getUsedFonts().size(), 1u);

    // The face is a comma-separated list of choices: the first is not available, so the second is
    // applied.
    auto font = made<UIFontElement>("font", attrs({{"face", "NoSuchFace, Monaco"}, {"size", "9"}}));
    UFont out;
    ASSERT_TRUE(font->applyTo(out));
    EXPECT_STREQ(out.name.text(), "Monaco");
    EXPECT_EQ(out.size, 9);
}

}} // namespace
} // namespace lumetra
