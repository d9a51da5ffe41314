/*
 * Parses short skin texts held in string literals and checks the status, the tree of sections, the
 * effect of a section mask, lookups by name and the colours that reach the current scheme. Most
 * tests go through a helper that parses in its constructor and owns the parser, so the elements it
 * hands out are used while the helper lives. One test takes the description out of the parser and
 * releases it itself. The colour test needs a current scheme before parsing starts and resets the
 * shared schemes afterwards.
 */
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/skin/UIViewElement.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct Parsed {
    UIDescriptionParser parser;
    bool ok;
    // The mask has to be set before the parse it limits. The default of 15 sets the four lowest
    // bits; the lowest one alone keeps just the header, as HeaderOnlyMask shows.
    explicit Parsed(const char* text, int32_t mask = 15) : parser(text, int32_t(std::strlen(text)))
    {
        parser.setSectionMask(mask);
        ok = parser.parse(nullptr);
    }
    UISkinElement* root() { return parser.getDescription()->getRoot(); }
};

TEST(SkinParser, PlacementAndErrors)
{
    struct Case {
        const char* text;
        int32_t status;
    };
    // A colour in the header or an info entry in a template ends with 5, and a bitmap without a
    // path with 4. An unknown element is skipped with its children, and a text that stops before
    // its closing tags still ends with 0.
    const Case cases[] = {
        {"<skin><header><info name='a' value='1'/></header></skin>", 0},
        {"<skin><header><color name='a' value='#000000'/></header></skin>", 5},
        {"<skin><resources><bitmap name='b'/></resources></skin>", 4},
        {"<skin><brush><color/><junk/></brush><pen/><fontresource/><frame/><nosuch><x/></nosuch></skin>", 0},
        {"<skin><resources><area bitmap='b'/></resources></skin>", 0},
        {"<skin><color name='a'/></skin>", 5},
        {"<skin><translations file='t.xml'/></skin>", 5},
        {"<skin><templates><template name='T'><info name='x'/></template></templates></skin>", 5},
        {"<skin><resources>", 0},
    };
    for (const Case& c : cases) {
        Parsed p(c.text);
        EXPECT_EQ(p.parser.getStatus(), c.status) << c.text;
        EXPECT_EQ(p.ok, c.status == 0) << c.text;
    }
}

TEST(SkinParser, Sections)
{
    Parsed p("<skin><!-- c --><template name='Direct'/>"
             "<resources><collection name='c'><bitmap name='b1' path='p'/></collection>"
             "<bitmap name='b2' path='p'><collection name='c2'/></bitmap></resources>"
             "<scheme><color name='x'><font name='f' face='Monaco'/></color></scheme></skin>");
    ASSERT_TRUE(p.ok);
    UIElement* templates = p.root()->getTemplates();
    ASSERT_EQ(templates->getChildCount(), 1);
    EXPECT_STREQ(templates->getChild(0)->getName().text(), "Direct");
    UIElement* resources = p.root()->getResources();
    // The collection "c2" is written inside the bitmap "b2" but becomes its sibling, so the
    // children are "c", "b2" and "c2". The font inside the colour moves up in the same way, which
    // gives the scheme two children.
    ASSERT_EQ(resources->getChildCount(), 3);
    EXPECT_EQ(resources->getChild(0)->getChild(0)->getName().compare("b1"), 0);
    EXPECT_EQ(resources->getChild(2)->getName().compare("c2"), 0);
    EXPECT_EQ(p.root()->getScheme()->getChildCount(), 2);
}

TEST(SkinParser, HeaderOnlyMask)
{
    Parsed p("<skin><header><info name='Skin-Name' value='S'/></header>"
             "<resources><bitmap name='b' path='p'/></resources>"
             "<scheme><size name='margin' value='3'/></scheme><template name='T'/></skin>",
             0x1);
    ASSERT_TRUE(p.ok);
    CmStr value;
    EXPECT_TRUE(p.parser.getDescription()->getHeaderValue("Skin-Name", value));
    EXPECT_STREQ(value.text(), "S");
    // Sections left out by the mask still exist as empty elements, so callers can ask for their
    // children without a null check.
    EXPECT_EQ(p.root()->getResources()->getChildCount(), 0);
    EXPECT_EQ(p.root()->getScheme()->getChildCount(), 0);
    EXPECT_EQ(p.root()->getTemplates()->getChildCount(), 0);
}

TEST(SkinParser, TakeResolvesTemplatesAndDocumentLookups)
{
    const char* text = "<skin><templates>"
                       "<template name='Mixer'><button name='ok' size='10,10,80,20'/>"
                       "<text name='t' size='ok.right+8,ok.top,ok.width,ok.height'/>"
                       "<group name='G'/></template>"
                       "<template name='Mixer:Wide'/><template name='MixerStrip'/><template name='Mixer:Narrow'/>"
                       "</templates></skin>";
    UIDescriptionParser parser(text, int32_t(std::strlen(text)));
    ASSERT_TRUE(parser.parse(nullptr));
    // The description now belongs to the test, which releases it at the end.
    UIDescription* d = parser.takeDescription();
    ASSERT_TRUE(d);
    auto* t = static_cast<UIViewElement*>(d->findViewDescription("Mixer")->findElement("t", 30, true));
    // The button "ok" starts at 10,10 and is 80 wide and 20 high, so its right edge is 90. The
    // text starts 8 further on, at 98, and ends at 98 + 80 = 178 and 10 + 20 = 30.
    EXPECT_EQ(getSkinViewRect(t), URect(98, 10, 178, 30));
    const auto alternatives = d->findTemplates("Mixer");
    // The name itself and names that continue with a colon match, in document order. "MixerStrip"
    // merely shares the first letters and is left out, so "Mixer:Narrow" is at index 2.
    ASSERT_EQ(alternatives.size(), 3u);
    EXPECT_STREQ(alternatives[2]->getName().text(), "Mixer:Narrow");
    EXPECT_TRUE(d->findTemplates("").empty());
    EXPECT_NE(d->findGroup("G"), nullptr);
    CmStr value;
    EXPECT_FALSE(d->getHeaderValue("Nothing", value));
    d->release();
}

TEST(SkinParser, SchemeColoursReachTheCurrentScheme)
{
    UScheme::resetSchemes();
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, nullptr, nullptr);
    scheme->release();
    Parsed p("<skin><scheme><color name='select' value='#102030'/><color name='datafieldback' value='#405060'/>"
             "</scheme></skin>");
    ASSERT_TRUE(p.ok);
    const UColor& select = UScheme::getCurrentScheme()->getColor(findColorElement("select"));
    const UColor& back = UScheme::getCurrentScheme()->getColor(findColorElement("datafieldback"));
    EXPECT_EQ(select, UColor(uint32_t(0x102030)));
    EXPECT_EQ(back, UColor(uint32_t(0x405060)));
    UScheme::resetSchemes();
}

}} // namespace
} // namespace lumetra
