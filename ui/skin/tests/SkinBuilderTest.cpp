// The view builder over inline templates with a recording client: default sizes, the
// values asked, rows and columns, variants, background images, every kind's view, the
// finishing steps, control classes, group views and templates that name themselves.
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UAnimatedBitmap.h"
#include "ui/controls/UAnimation.h"
#include "ui/controls/UAnimationExecutor.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UBitmapControls.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UTitleBar.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UExpandableView.h"
#include "ui/controls/UGroupView.h"
#include "ui/controls/UHelpButton.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UKnob.h"
#include "ui/controls/UProgressBar.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollBar.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UTextSwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UIEventCollection.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UCursor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A string value of another class.
class DerivedStringValue : public UStringValue {
    // Gives the class a name of its own while it still is a UStringValue, which is what separates
    // an exact class check from isA.
    LUMETRA_DECLARE_CLASS(DerivedStringValue, UStringValue)
};

// Answers values, conditions and sub-clients from tables and notes every question.
class RecordingClient : public UDescriptionClient {
public:
    UValue* getValue(const char* name) override
    {
        // Noted before the lookup, so names without a value appear in the list as well.
        asked.push_back(name);
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second;
    }
    bool testCondition(const char* word) override { return conditions.count(word) != 0; }
    // The answer travels as void*. The table holds UDescriptionClient pointers, so a caller has to
    // cast back to exactly that type.
    void* lookup(const char* name) override
    {
        auto found = subClients.find(name);
        return found == subClients.end() ? nullptr : found->second;
    }
    UView* createCustomView(UIElement* element, UIDescription*) override
    {
        // Any other name gets null, which leaves the element to the builder. The 7 by 7 view named
        // "custom" marks the ones made here.
        if (element->getName().compare("Custom") != 0)
            return nullptr;
        return new UView(URect(0, 0, 7, 7), "custom");
    }
    // Returns the view unchanged; the list keeps the order in which views were verified, with an
    // empty string for an element without a name.
    UView* verifyView(UView* view, UIElement* element) override
    {
        verified.push_back(element->getName().text());
        return view;
    }
    void viewCreated(UView*, UIElement* element) override { created.push_back(element->getName().text()); }

    std::vector<std::string> asked, verified, created;
    // Plain pointers without references: a test that puts a value in owns it and releases it.
    std::map<std::string, UValue*> values;
    std::set<std::string> conditions;
    std::map<std::string, UDescriptionClient*> subClients;
};

// Wraps both parts into a complete skin. Resources may be left out, as tests without pictures do.
std::string skinText(const std::string& templates, const std::string& resources = "")
{
    return "<skin><resources>" + resources + "</resources><templates>" + templates + "</templates></skin>";
}

const char* const kResources = R"(
    <bitmap name="Panel" path="images/panel.png"/>
    <bitmap name="Other" path="images/other.png"/>
    <bitmap name="bmRadioButton" path="images/s0.png"/>
    <filmstrip name="Strip" path="images/strip.bmp" framecount="5"/>
    <collection name="States"><bitmap name="s0" path="images/s0.png"/><bitmap name="s1" path="images/s1.bmp"/></collection>
    <animation name="Play" bitmap="Strip" mode="repeat|backward"/>
)";

// Views made through build belong to the fixture, which releases them in TearDown. They keep
// pointers to the client member, so they have to go before the fixture's members do.
class SkinBuilder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        // The scheme is made once and kept for the tests that follow. One object fills all three
        // places, and the reference from new is given back after that.
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        // Runs before every test because the default sizes the tests compare with come from the
        // scheme.
        UScheme::resetMetricsForTests();
    }
    void TearDown() override
    {
        // The views go first, while the event collection and the wizard they are registered with
        // still hold their state; after that the shared objects are reset so that the next test
        // starts empty.
        for (UView* view : built)
            view->release();
        UIEventCollection::instance().reset();
        UIWizard::resetForTests();
        // Control classes are registered for the whole process, so a test that needs one has to
        // register it itself.
        UIWizard::resetControlClassesForTests();
        UCursor::releaseAll();
    }

    // The skin text installed, its files read from the test skin folder.
    UIWizard& load(const std::string& text)
    {
        UIWizard& wizard = UIWizard::instance();
        // The text comes first, as the source is then set on the description that the wizard
        // holds. The source is what relative picture paths in the resources are read from.
        wizard.addDescriptionText(text.c_str());
        FFileSystem* folder = skin.openFolder();
        FPath path("skin.xml", "/", kPathFile);
        wizard.getDescription()->setSource(folder, &path);
        // Gives back the test's own reference to the folder once the description has it.
        folder->release();
        return wizard;
    }
    UView* build(const char* name)
    {
        // A null result is passed on but not kept. A caller must not release the view itself
        // unless it also takes it out of built.
        UView* view = UIWizard::instance().createView(name, &client);
        if (view)
            built.push_back(view);
        return view;
    }
    static std::vector<UView*> children(UView* view)
    {
        std::vector<UView*> out;
        view->getChildren(out);
        return out;
    }
    static UView* child(UView* view, size_t index)
    {
        std::vector<UView*> all = children(view);
        // Null for an index past the end, so a missing child can be caught by a check and does not
        // read outside the vector.
        return index < all.size() ? all[index] : nullptr;
    }

    SkinFolder skin;
    RecordingClient client;
    std::vector<UView*> built;
};

TEST_F(SkinBuilder, EmptyRectsTakeTheSchemesDefaultSizesAtTheOrigin)
{
    // One row for each element kind. A width of -1 stands for a width that is not checked.
    const struct {
        const char* element;
        const char* className;
        int32_t width, height;
    } rows[] = {
        {R"(<button name="b"/>)", "UTextButton", 80, 24},
        {R"(<helpbutton/>)", "UHelpButton", 80, 24},
        {R"(<text name="t"/>)", "UTextDisplay", 80, 24},
        {R"(<edit name="e"/>)", "UTextEdit", 80, 24},
        {R"(<valuebox name="v"/>)", "UValueBox", 80, 24},
        {R"(<rationalbox name="r"/>)", "URationalValueBox", 80, 24},
        {R"(<optmenu name="o"/>)", "UOptionMenu", 80, 24},
        {R"(<opttoggle name="o"/>)", "UOptionToggle", 80, 24},
        {R"(<switch name="s" title="On"/>)", "UTextSwitch", 80, 24},
        // Check boxes and radio buttons then fit their width to their box (Part of the
        // controls): only the height shows the default.
        {R"(<checkbox name="c"/>)", "UCheckBox", -1, 18},
        {R"(<radiobutton name="r"/>)", "URadioButton", -1, 18},
        {R"(<bitmapradiobutton name="r"/>)", "UCheckBoxBase", -1, 18},
        {R"(<scrollbar name="s"/>)", "UScrollBar", 16, 16},
        {R"(<updownbox name="u"/>)", "UUpDownBox", 24, 24},
        {R"(<label title="L"/>)", "ULabel", 80, 20},
    };
    std::string templates;
    // Every row gets a template of its own, T0 to T14, so the element under test is the first
    // child each time and no neighbour can influence its place.
    for (size_t i = 0; i < std::size(rows); ++i)
        templates += "<template name='T" + std::to_string(i) + "' size='0,0,300,300'>" + rows[i].element + "</template>";
    load(skinText(templates, kResources));
    for (size_t i = 0; i < std::size(rows); ++i) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        UView* base = build(("T" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
        ASSERT_NE(base, nullptr) << rows[i].element;
        UView* view = child(base, 0);
        ASSERT_NE(view, nullptr) << rows[i].element;
        // isA accepts derived classes too; the message prints the real class name in case it
        // fails.
        EXPECT_TRUE(view->isA(rows[i].className)) << rows[i].element << " " << view->getClassName();
        const URect frame = view->getFrame();
        EXPECT_EQ(frame.left, 0) << rows[i].element;
        EXPECT_EQ(frame.top, 0) << rows[i].element;
        if (rows[i].width >= 0) {
            EXPECT_EQ(frame.getWidth(), rows[i].width) << rows[i].element;
        }
        EXPECT_EQ(frame.getHeight(), rows[i].height) << rows[i].element;
    }
    // A size that is given stands; a switch without title keeps its empty rect.
    load(skinText("<template name='Given' size='0,0,90,90'><button name='b' size='5,6,30,10'/>"
                  "<switch name='s' bitmap='Panel'/></template>",
                  kResources));
    UView* given = build("Given");
    // The size attribute is left, top, width and height, while URect takes edges: 5 + 30 = 35 and
    // 6 + 10 = 16.
    EXPECT_EQ(child(given, 0)->getFrame(), URect(5, 6, 35, 16));
    EXPECT_TRUE(child(given, 1)->isA("USwitch"));
}

// Reads the recorded lists as a trace of the build: which names were asked, in what order the
// views were verified, and when templates were reported complete.
TEST_F(SkinBuilder, EachNamedElementAsksItsValueOnceAndViewsNever)
{
    load(skinText(R"(<template name='Sub' size='0,0,10,10'><knob name='inner'/></template>
        <template name='Main' size='0,0,200,200'>
          <button name='ok' title='OK'/><view name='Sub' size='0,0,50,50'/><label title='plain'/>
          <slider name='level'/><knob name='pan'/><text name='info'/>
        </template>)"));
    // The one name with an answer. The others get null, so their controls have to manage without a
    // client value.
    auto* level = new UIntValue(0, 127);
    client.values["level"] = level;
    UView* base = build("Main");
    ASSERT_NE(base, nullptr);
    // Document order, with the nested template built in place: "inner" comes between "ok" and
    // "level". The view element "Sub" and the label without a name ask for nothing.
    EXPECT_EQ(client.asked, (std::vector<std::string>{"ok", "inner", "level", "pan", "info"}));
    // The children count from 0 in document order: button, nested view, label, slider, knob.
    auto* slider = static_cast<USlider*>(child(base, 3));
    ASSERT_TRUE(slider->isA("USlider"));
    EXPECT_EQ(slider->getValue(), level);
    // The knob without a value made one of its own.
    EXPECT_NE(static_cast<UKnob*>(child(base, 4))->getValue(), nullptr);
    // Every made view was verified, then the templates were announced inner first.
    EXPECT_EQ(client.verified, (std::vector<std::string>{"ok", "inner", "Sub", "", "level", "pan", "info"}));
    // "Sub" is complete while "Main" is still being built, hence the order.
    EXPECT_EQ(client.created, (std::vector<std::string>{"Sub", "Main"}));
    // Gives back the test's reference. The slider lives on until TearDown and relies on its own
    // from here.
    level->release();
}

// Checks the stacking sums with a row smaller than its given width, a row that outgrows it, and a
// column. No spacing is given, so the default of 8 applies.
TEST_F(SkinBuilder, RowsAndColumnsStackWithMarginAndSpacingAndKeepTheirGivenSize)
{
    load(skinText(R"(
        <template name='Narrow'><row width='200' margin='3'><label size='0,0,70,10'/><label size='0,0,72,12'/></row></template>
        <template name='Wide'><row width='200' margin='3'><label size='0,0,120,10'/><label size='0,0,119,12'/></row></template>
        <template name='Column'><col height='10' margin='2'><label size='0,0,30,10'/><label size='0,0,40,12'/></col></template>
    )"));
    // The row's frame is in the coordinates of the template, the two children's frames in those of
    // the row. Both rows are 3 + 12 + 3 = 18 high, and the column is 2 + 40 + 2 = 44 wide, each
    // after its larger child.
    const struct {
        const char* name;
        URect row, first, second;
    } cases[] = {
        // 3 + 70 + 8 + 72 = 153 + margin 3 = 156 < 200: the given width; the margin below
        // the tallest child too.
        {"Narrow", URect(0, 0, 200, 18), URect(3, 3, 73, 13), URect(81, 3, 153, 15)},
        // 3 + 120 + 8 + 119 + 3 = 253 > 200: the children's.
        {"Wide", URect(0, 0, 253, 18), URect(3, 3, 123, 13), URect(131, 3, 250, 15)},
        // A column: 2 + 10 + 8 + 12 + 2 = 34 > 10.
        {"Column", URect(0, 0, 44, 34), URect(2, 2, 32, 12), URect(2, 20, 42, 32)},
    };
    for (const auto& c : cases) {
        UView* base = build(c.name);
        ASSERT_NE(base, nullptr);
        auto* row = static_cast<URowColumn*>(child(base, 0));
        ASSERT_TRUE(row->isA("URowColumn")) << c.name;
        EXPECT_EQ(row->getFrame(), c.row) << c.name;
        // The first child sits at the margin. The second starts after the first and the spacing: 3
        // + 70 + 8 = 81 in the narrow row, 2 + 10 + 8 = 20 down in the column.
        EXPECT_EQ(child(row, 0)->getFrame(), c.first) << c.name;
        EXPECT_EQ(child(row, 1)->getFrame(), c.second) << c.name;
        // Auto size again from now on: the orientation alone.
        EXPECT_EQ(row->getStyle(), std::string(c.name) == "Column" ? URowColumn::kColumn : URowColumn::kRow);
        // The empty template took the row's size.
        EXPECT_EQ(base->getFrame(), URect(0, 0, c.row.right, c.row.bottom)) << c.name;
    }
}

TEST_F(SkinBuilder, VariantsFollowTheirConditionsAndGroupsWaitForGroupViews)
{
    load(skinText(R"(<template name='T' size='0,0,100,100'>
        <variant condition='Shown'><label name='a'/></variant>
        <variant condition='Hidden'><label name='b'/></variant>
        <variant condition='NOT Hidden AND Shown'><label name='d'/></variant>
        <group name='G'><label name='e'/></group>
        <font face='Monaco' size='9'><label name='f'/></font>
    </template>)"));
    // A variant without condition (a skin file cannot hold one: code builds it) always
    // shows its views.
    UIElement* element = UIWizard::instance().getDescription()->findViewDescription("T");
    ASSERT_NE(element, nullptr);
    FXmlAttributeList none, named;
    named.set("name", "c");
    // The variant is made with an empty attribute list and added last, so its label comes after
    // all the others. The test releases none of the added elements.
    UIElement* open = createSkinElement("variant", none);
    open->addChild(createSkinElement("label", named));
    element->addChild(open);
    // Set before the build, because conditions are tested while the views are made.
    client.conditions = {"Shown"};
    UView* base = build("T");
    // "a" passes, "b" is hidden, and "d" passes since Hidden is false and Shown true. The label
    // "e" waits in its group, and the font element lets its label "f" through.
    EXPECT_EQ(client.asked, (std::vector<std::string>{"a", "d", "f", "c"}));
    // The four labels are direct children: variants and the font element add no view of their own.
    EXPECT_EQ(base->getChildCount(), 4);
}

// With a background picture the template gets one extra level, an image between the base view and
// its contents.
TEST_F(SkinBuilder, ABackgroundBitmapHoldsTheTemplatesViews)
{
    load(skinText("<template name='T' size='0,0,60,50' background='Panel'><label title='x' size='4,4,10,10'/></template>"
                  "<template name='Missing' size='0,0,60,50' background='Nowhere'><label title='y'/></template>",
                  kResources));
    UView* base = build("T");
    ASSERT_EQ(base->getChildCount(), 1);
    UView* image = child(base, 0);
    ASSERT_TRUE(image->isA("UImage"));
    // The image has the size of the picture, while the base view keeps the 60 by 50 of the
    // template.
    EXPECT_EQ(image->getFrame(), URect(0, 0, kPanelImage.width, kPanelImage.height));
    EXPECT_EQ(base->getFrame(), URect(0, 0, 60, 50));
    ASSERT_EQ(image->getChildCount(), 1);
    EXPECT_TRUE(child(image, 0)->isA("ULabel"));
    // Without the bitmap the views go into the base view.
    UView* plain = build("Missing");
    // The picture's name is not among the resources. The label is still built, one level higher
    // than with an image.
    ASSERT_EQ(plain->getChildCount(), 1);
    EXPECT_TRUE(child(plain, 0)->isA("ULabel"));
}

// Builds one template with nearly every control kind and then checks the children one after
// another, so the order of the elements and of the checks has to stay the same.
TEST_F(SkinBuilder, EachKindMakesItsControl)
{
    load(skinText(R"(<template name='T' size='0,0,400,400'>
        <switch name='sw' title='Caption' bitmap='Panel'/>
        <switch name='sw2' title='Plain' bitmap='Panel'/>
        <switch name='noBitmap' bitmap='Nowhere' icon='Panel'/>
        <switch name='animated' bitmap='Panel' onSwitchon='NoSuchAnimation' onSwitchoff='Play' onMouseover='blend'/>
        <checkbox name='cb' bitmap='Panel'/>
        <checkbox name='cross' style='cross'/>
        <checkbox name='radio' style='radio'/>
        <scrollbar name='sb' bitmaps='States' title='Bar'/>
        <slider name='bs' handle='Panel' background='Other' defaultval='9'/>
        <slider name='ps' handle='Panel' defaultval='7'/>
        <knob name='film' bitmap='Strip'/>
        <knob name='bk' background='Other'/>
        <text name='t1' displaywidth='-1'/>
        <edit name='e1' displaywidth='-1'/>
        <text name='tr' style='transparent'/>
        <bitmapscale name='meter' bitmap='Panel' background='Other'/>
        <bitmapscale name='noMeter' bitmap='Panel' background='Nowhere'/>
        <bitmapdisplay name='bd' bitmap='Panel' title='Display'/>
        <decor title='Box' size='0,0,30,30'/>
        <progressbar name='pb' title='Saving' size='0,0,100,12'/>
        <bitmapradiobutton name='brb'/>
        <titlebar title='Head' size='0,0,50,21'/>
        <label name='lbl'/>
    </template>)",
                  kResources));
    auto* text = new UStringValue();
    text->setText("From value");
    // The key is the title of the first switch, not its name: a title can name a string value.
    // "Plain" is not in the table, so the second switch has just its text.
    client.values["Caption"] = text;
    auto* labelText = new UStringValue();
    labelText->setText("Label text");
    client.values["lbl"] = labelText;
    UView* base = build("T");
    // 23 elements less the two whose picture is missing leaves 21 views, and the checks below take
    // them in document order.
    std::vector<UView*> all = children(base);
    // "noBitmap" and "noMeter" made nothing.
    ASSERT_EQ(all.size(), 21u);
    size_t i = 0;
    // Each call takes the next view, so leaving one out would shift all later checks. The class is
    // checked without stopping the test, and the caller casts the result itself.
    auto next = [&](const char* className) {
        UView* view = all[i++];
        EXPECT_TRUE(view->isA(className)) << i - 1 << " " << view->getClassName() << " is no " << className;
        return view;
    };
    auto* titled = static_cast<UTextSwitch*>(next("UTextSwitch"));
    EXPECT_EQ(titled->getMode() & 0x400, 0x400);
    next("UTextSwitch");
    auto* animated = static_cast<USwitch*>(next("USwitch"));
    // Wrapped: the named film-strip animation and the built-in blend got handlers, the
    // unknown name none.
    ASSERT_TRUE(animated->getIcon() && animated->getIcon()->isA("UAnimatedBitmap"));
    UIEventCollection& events = UIEventCollection::instance();
    // The event numbers follow from the attributes: onSwitchon is 4 and names an unknown
    // animation, onSwitchoff is 5 and names "Play", onMouseover is 0 and names the built-in blend.
    EXPECT_EQ(events.getHandler(animated, 4), nullptr);
    ASSERT_NE(events.getHandler(animated, 5), nullptr);
    ASSERT_NE(events.getHandler(animated, 0), nullptr);
    auto* play = static_cast<UAnimationExecutor*>(events.getHandler(animated, 5))->getAnimation();
    EXPECT_TRUE(play->isA("UFilmStripAnimation"));
    EXPECT_EQ(play->getFlags(), 0x21); // repeat, reverse: the element's low 8 mode bits
    EXPECT_TRUE(static_cast<UAnimationExecutor*>(events.getHandler(animated, 0))->getAnimation()->isA("UBlendAnimation"));
    // The switch's reference and one of each executor: the builder kept none.
    EXPECT_EQ(animated->getIcon()->getRetainCount(), 3);
    // The skinned boxes have no class name of their own.
    EXPECT_NE(dynamic_cast<UBitmapCheckBox*>(next("UCheckBoxBase")), nullptr);
    // The class name is the same as for the box before, so the C++ type has to tell the two apart.
    EXPECT_NE(dynamic_cast<USchemeCheckBox*>(next("UCheckBoxBase")), nullptr);
    auto* radioLook = static_cast<UCheckBoxBase*>(next("UCheckBox"));
    // The style "radio" changes the mode; the control stays a check box.
    EXPECT_TRUE(radioLook->isRadioMode());
    auto* bar = static_cast<UBitmapScrollBar*>(next("UBitmapScrollBar"));
    EXPECT_STREQ(bar->getName().text(), "Bar");
    EXPECT_FALSE(bar->isTiled()); // stretched, middle at least 2, transfer mode 4
    EXPECT_EQ(bar->getMinMiddle(), 2);
    EXPECT_EQ(bar->getMode(), 4);
    auto* bitmapSlider = static_cast<USlider*>(next("UBitmapSlider"));
    EXPECT_EQ(bitmapSlider->getDefaultValue(), 9);
    auto* plainSlider = static_cast<USlider*>(next("USlider"));
    // The first check would pass for a derived slider as well. This slider has a handle but no
    // background, and is meant to be the plain kind.
    EXPECT_FALSE(plainSlider->isA("UBitmapSlider"));
    EXPECT_EQ(plainSlider->getDefaultValue(), 7);
    // The film strip's frame bounds: 10 × 8.
    EXPECT_EQ(next("UAnimatedKnob")->getFrame(), URect(0, 0, 10, 8));
    next("UBitmapKnob");
    // The same displaywidth of -1 reaches the text display as it is, but becomes 0 in the edit
    // field.
    EXPECT_EQ(static_cast<UTextDisplay*>(next("UTextDisplay"))->getInset(), -1);
    EXPECT_EQ(static_cast<UTextDisplay*>(next("UTextEdit"))->getInset(), 0);
    // It answers as a text display.
    EXPECT_NE(dynamic_cast<UTransparentTextDisplay*>(next("UTextDisplay")), nullptr);
    next("UBitmapScale");
    EXPECT_STREQ(next("UBitmapDisplay")->getName().text(), "Display");
    EXPECT_STREQ(next("UFrame")->getName().text(), "Box");
    auto* progress = static_cast<UProgressBar*>(next("UProgressBar"));
    EXPECT_STREQ(progress->getText().text(), "Saving");
    // The client knows no value "pb", so this one was made by the control, with a maximum of 100.
    ASSERT_NE(progress->getValue(), nullptr);
    EXPECT_EQ(progress->getValue()->getMax(), 100);
    auto* bitmapRadio = dynamic_cast<UBitmapRadioButton*>(next("UCheckBoxBase"));
    ASSERT_NE(bitmapRadio, nullptr);
    EXPECT_TRUE(bitmapRadio->isRadioMode());
    // The element names no bitmap, so the skin's "bmRadioButton" is taken. It has to stay in
    // kResources for this.
    EXPECT_EQ(bitmapRadio->getBitmap(), UIWizard::instance().getDescription()->findBitmap("bmRadioButton", true));
    EXPECT_STREQ(next("UTitleBar")->getName().text(), "Head");
    // The label has no title; its text is that of the string value found under its name.
    EXPECT_STREQ(next("ULabel")->getName().text(), "Label text");
    text->release();
    labelText->release();
}

// Compares the value pointers, because both values pass isA for UStringValue and just their own
// class differs.
TEST_F(SkinBuilder, TheTitledSwitchShowsOnlyAnExactStringValue)
{
    load(skinText("<template name='T' size='0,0,100,100'><switch name='a' title='Exact'/>"
                  "<switch name='b' title='Derived'/></template>"));
    auto* exact = new UStringValue();
    auto* derived = new DerivedStringValue();
    client.values["Exact"] = exact;
    client.values["Derived"] = derived;
    UView* base = build("T");
    EXPECT_EQ(static_cast<UTextSwitch*>(child(base, 0))->getTextValue(), exact);
    // The derived value is no exact string value: the switch shows its title text.
    EXPECT_NE(static_cast<UTextSwitch*>(child(base, 1))->getTextValue(), derived);
    exact->release();
    derived->release();
}

TEST_F(SkinBuilder, RadioGroupsStackTheirButtonsOrBindAStringList)
{
    load(skinText(R"(<template name='T' size='0,0,200,200'>
        <radiogroup name='g' align='vert' spacing='4'><radiobutton name='r1'/><radiobutton name='r2'/><radiobutton name='r3'/></radiogroup>
        <radiogroup name='h' align='horiz' spacing='2'><radiobutton name='r4'/><radiobutton name='r5' size='0,0,30,18'/><radiobutton name='r6'/></radiogroup>
        <radiogroup name='list' align='horiz'><radiobutton name='never'/></radiogroup>
    </template>)"));
    // The third group finds a string list under its own name and therefore becomes a
    // URadioGroupControl bound to that list, where the other two become plain URadioGroup views.
    auto* list = new UStringListValue();
    client.values["list"] = list;
    UView* base = build("T");
    UView* vertical = child(base, 0);
    ASSERT_TRUE(vertical->isA("URadioGroup"));
    ASSERT_EQ(vertical->getChildCount(), 3);
    // Each button is 18 high (its width fits its box).
    for (int32_t i = 0; i < 3; ++i) {
        const URect frame = child(vertical, size_t(i))->getFrame();
        EXPECT_EQ(frame.left, 0);
        // 18 for the button and 4 for the spacing make steps of 22, so the tops are 0, 22 and 44.
        EXPECT_EQ(frame.top, 22 * i);
        EXPECT_EQ(frame.getHeight(), 18);
    }
    // 44 + 18 = 62: the spacing stands between the buttons, not after the last one.
    EXPECT_EQ(vertical->getFrame().bottom, 62);
    UView* horizontal = child(base, 1);
    // Widths are read back from the views, as buttons fit themselves to their box; the checks then
    // add the spacing of 2 between neighbours.
    const int32_t first = child(horizontal, 0)->getFrame().getWidth();
    EXPECT_EQ(child(horizontal, 1)->getFrame().left, first + 2);
    const int32_t second = child(horizontal, 1)->getFrame().getWidth();
    EXPECT_EQ(child(horizontal, 2)->getFrame().left, first + 2 + second + 2);
    EXPECT_EQ(child(horizontal, 2)->getFrame().top, 0);
    auto* control = static_cast<URadioGroupControl*>(child(base, 2));
    ASSERT_TRUE(control->isA("URadioGroupControl"));
    EXPECT_EQ(control->getValue(), list);
    list->release();
}

TEST_F(SkinBuilder, FinishingSetsTipsSizeModesAndPutsTheCursorViewFirst)
{
    load(skinText("<template name='T' size='0,0,100,100'><button name='b' tip='Press' attach='right' cursor='wait' "
                  "size='10,10,20,20'/></template>"));
    UView* base = build("T");
    // One element makes two children: the cursor attribute adds a view of its own with the
    // button's frame, placed in front of the button in the list.
    ASSERT_EQ(base->getChildCount(), 2);
    UView* cursor = child(base, 0);
    UView* button = child(base, 1);
    EXPECT_TRUE(cursor->isA("UCursorView"));
    EXPECT_EQ(cursor->getFrame(), button->getFrame());
    EXPECT_STREQ(button->getToolTip().text(), "Press");
    // Checks just that attach='right' left some size mode; the exact bits are not compared.
    EXPECT_NE(button->getSizeMode(), 0u);
}

// Names its view after the element, so a test can see from the name which function made the
// control and for which element.
UView* makeNamedControl(UIControlElement* element, UDescriptionClient*)
{
    return new UView(URect(0, 0, 5, 5), element->getName().text());
}
UView* makeOtherControl(UIControlElement*, UDescriptionClient*) { return new UView(URect(0, 0, 6, 6), "other"); }

TEST_F(SkinBuilder, ControlClassesGoByTheirFirstExactNameThenTheApplication)
{
    UIWizard::registerControlClass("TimeControl", &makeNamedControl);
    // The second registration under the same name must have no effect; had it won, the first
    // control would be called "other". The lower-case name after it is a separate class, since
    // names are compared exactly.
    UIWizard::registerControlClass("TimeControl", &makeOtherControl);
    UIWizard::registerControlClass("timecontrol", &makeOtherControl);
    load(skinText(R"(<template name='T' size='0,0,100,100'>
        <control name='clock' class='TimeControl'/><control name='Custom' class='TimeControl'/>
        <control name='unknown' class='NoSuchClass'/><view name='Custom'/>
    </template>)"));
    UView* base = build("T");
    // Four elements make three views, because the unknown class makes none.
    ASSERT_EQ(base->getChildCount(), 3);
    EXPECT_STREQ(child(base, 0)->getName().text(), "clock");
    // The client is asked before the control class: the class is registered, yet an element named
    // "Custom" gets the client's view.
    EXPECT_STREQ(child(base, 1)->getName().text(), "custom");
    EXPECT_STREQ(child(base, 2)->getName().text(), "custom");
    // The unknown class fell through to the application (none here) and to nothing.
    EXPECT_EQ(UApplication::getApplication(), nullptr);
}

TEST_F(SkinBuilder, ExpandableViewsTakeTheirSwitchAndTemplateAndExpansionBoxesTheirLook)
{
    // Needed before the build, since the ExpansionBox elements find their class by its registered
    // name.
    registerExpansionBoxControlClass();
    load(skinText(R"(<template name='Body' size='0,0,50,100'/>
        <template name='Rack' size='0,0,200,200'>
        <expandable name='E1' size='0,0,200,30' style='title' title='Inserts' expandtemplate='Body'/>
        <expandable name='E2' size='0,30,200,30' switch-bitmap='Strip' switch-icon='Other' switch-pos='4,2'/>
        <expandable name='E3' size='0,60,200,30' switch-bitmap='Strip' expandtemplate='Nowhere'/>
        <control name='box1' class='ExpansionBox' size='0,100,13,13'/>
        <control name='box2' class='ExpansionBox' size='20,100,13,13' boxStyle='transparent plus' backCol='#FF0000' penCol='#0000FF'/>
        <control name='box3' class='ExpansionBox' size='40,100,13,13' boxStyle='minus' backCol='#FF0000' penCol='#0000FF'/>
        </template>)",
                  std::string(kResources) + R"(<bitmap name="bmExpandBitmap" path="images/panel.png"/>
                      <bitmap name="bmExpandIcon" path="images/keyed.bmp"/>)"));
    UIntValue open(0, 1);
    // Only the first box gets a value; the checks for the other two are about style and colours.
    client.values["box1"] = &open;
    UView* base = build("Rack");
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(base->getChildCount(), 6);
    auto* e1 = dynamic_cast<UExpandableView*>(child(base, 0));
    auto* e2 = dynamic_cast<UExpandableView*>(child(base, 1));
    auto* e3 = dynamic_cast<UExpandableView*>(child(base, 2));
    ASSERT_TRUE(e1 && e2 && e3);
    UIDescription* description = UIWizard::instance().getDescription();
    // The skin's default pictures, at the right edge; the title label.
    EXPECT_EQ(e1->getStyle(), UExpandableView::kTitle);
    ASSERT_NE(e1->getSwitch(), nullptr);
    // E1 names no pictures, so those called bmExpandBitmap and bmExpandIcon are taken from the
    // resources added for this test.
    EXPECT_EQ(e1->getSwitch()->getIcon(), description->findBitmap("bmExpandBitmap"));
    EXPECT_EQ(e1->getSwitch()->getOverlay(), description->findBitmap("bmExpandIcon"));
    // Without a switch-pos the switch stands at the right: the width of 200 less the picture's
    // width and a gap of 8.
    EXPECT_EQ(e1->getSwitch()->getFrame().left, 200 - kPanelImage.width - 8);
    EXPECT_STREQ(child(e1, 0)->getName().text(), "Inserts");
    EXPECT_EQ(e1->getTemplateClient(), &client);
    EXPECT_TRUE(e1->setExpanded(true));
    // The 30 of the closed view and the 100 of the template "Body" make 130. The content starts at
    // 30, below the header, and is as wide as the view, 200, although the template is 50 wide.
    EXPECT_EQ(e1->getFrame().getHeight(), 130);
    EXPECT_EQ(e1->getContent()->getFrame(), URect(0, 30, 200, 130));
    EXPECT_TRUE(e1->setExpanded(false));
    // Closing gives the height from the skin back, so opening and closing can be repeated without
    // the view growing.
    EXPECT_EQ(e1->getFrame().getHeight(), 30);
    // Named pictures at the given place; only one of the two: no switch.
    ASSERT_NE(e2->getSwitch(), nullptr);
    EXPECT_EQ(e2->getSwitch()->getFrame().left, 4);
    EXPECT_EQ(e2->getSwitch()->getFrame().top, 2);
    EXPECT_EQ(e3->getSwitch(), nullptr);
    // The template "Nowhere" does not exist, so there is nothing to open and the call answers
    // false.
    EXPECT_FALSE(e3->setExpanded(true));

    auto* box1 = dynamic_cast<UExpansionBox*>(child(base, 3));
    auto* box2 = dynamic_cast<UExpansionBox*>(child(base, 4));
    auto* box3 = dynamic_cast<UExpansionBox*>(child(base, 5));
    ASSERT_TRUE(box1 && box2 && box3);
    EXPECT_EQ(box1->getValue(), &open);
    // Top 100 and height 13 give the bottom edge 113.
    EXPECT_EQ(box1->getFrame(), URect(0, 100, 13, 113));
    EXPECT_EQ(box1->getStyle(), UExpansionBox::kOpaque);
    // The words in boxStyle are combined: one chooses the transparent look, the other the plus
    // sign. Without the attribute, as in box1, the style is opaque alone.
    EXPECT_EQ(box2->getStyle(), UExpansionBox::kTransparent | UExpansionBox::kAlwaysPlus);
    EXPECT_EQ(box2->getBackgroundColorValue(), UColor(UColor::kWhite)); // a transparent box ignores it
    // The transparent box ignores its background colour but does take the pen colour.
    EXPECT_EQ(box2->getPenColor(), UColor(uint32_t(0x0000FF)));
    EXPECT_EQ(box3->getStyle(), UExpansionBox::kOpaque | UExpansionBox::kAlwaysMinus);
    EXPECT_EQ(box3->getBackgroundColorValue(), UColor(uint32_t(0xFF0000)));
    EXPECT_EQ(box3->getMode(), 0x200);
    EXPECT_EQ(box1->getMode(), 0x201);
}

TEST_F(SkinBuilder, GroupViewsAndGroupPages)
{
    load(skinText(R"(<template name='T' size='0,0,300,300'>
        <groupview name='gv' size='0,0,200,200'>
          <group name='Knobs' title='The knobs' sizelimit='10,20,100,200'><knob name='lone' size='0,0,30,30'/></group>
          <group name='Two'><label title='a' size='0,0,10,10'/><label title='b' size='0,20,10,30'/></group>
        </groupview>
    </template>
    <template name='Empty'><group name='Nothing'/></template>
    <template name='Loop' size='0,0,50,50'><groupview name='outer'><group name='Again'>
      <groupview name='inner'><group name='Again'><label title='x'/><label title='y'/></group></groupview>
    </group></groupview></template>)"));
    UView* base = build("T");
    auto* groups = static_cast<UGroupView*>(child(base, 0));
    ASSERT_TRUE(groups->isA("UGroupView"));
    ASSERT_EQ(groups->countGroups(), 2);
    UGroup* knobs = groups->getGroup(0);
    EXPECT_STREQ(knobs->getTitle().text(), "The knobs");
    // The size limits are taken as four separate numbers, not as a position with width and height,
    // which would make the bottom 20 + 200 = 220.
    EXPECT_EQ(knobs->getSizeLimits().left, 10);
    EXPECT_EQ(knobs->getSizeLimits().bottom, 200);
    // A group of one view element is that view itself, without a container.
    ASSERT_NE(knobs->getContent(), nullptr);
    EXPECT_TRUE(knobs->getContent()->isA("UKnob"));
    // A group of several views is a plain view sized to them (its border then frames it).
    UView* two = groups->getGroup(1)->getContent();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(two->getClassName()), "UView");
    // Group pages can also be made directly by name. Such a view does not go through build, so the
    // test releases it itself.
    UView* page = UIWizard::instance().createGroupView("Two", &client);
    ASSERT_NE(page, nullptr);
    // The second label starts at 20 and is 30 high, so the page reaches down to 50.
    EXPECT_EQ(page->getFrame().getHeight(), 50);
    page->release();
    // A group without views and a name that no group has both answer null.
    EXPECT_EQ(UIWizard::instance().createGroupView("Nothing", &client), nullptr);
    EXPECT_EQ(UIWizard::instance().createGroupView("NoSuchGroup", &client), nullptr);
    // A page whose group view holds the same group again builds that inner page as missing.
    UView* loop = build("Loop");
    auto* outer = static_cast<UGroupView*>(child(loop, 0));
    UView* outerPage = outer->getGroup(0)->getContent();
    ASSERT_NE(outerPage, nullptr);
    // The page "Again" holds a single element, so the inner group view is itself the page, without
    // a container around it.
    auto* inner = static_cast<UGroupView*>(outerPage);
    ASSERT_TRUE(inner->isA("UGroupView"));
    // The inner group is there but has no content. This is where the repetition ends; without that
    // stop, building the page would need the page again and again.
    EXPECT_EQ(inner->getGroup(0)->getContent(), nullptr);
    // After the nested builds a single-view group can still be made directly, and again comes as
    // the knob itself.
    UView* knob = UIWizard::instance().createGroupView("Knobs", &client);
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(knob->isA("UKnob"));
    knob->release();
}

TEST_F(SkinBuilder, ViewElementsBuildTemplatesWithSubClientsAndEndOnRepeats)
{
    load(skinText(R"(
        <template name='Inner' size='0,0,20,20'><knob name='k'/></template>
        <template name='Outer' size='0,0,100,100'><view name='Inner' data='strip' size='5,5,25,25'/><view name='Nowhere' size='0,0,3,3'/></template>
        <template name='Self' size='0,0,10,10'><view name='Self' size='0,0,4,4'/></template>
        <template name='Ping' size='0,0,10,10'><view name='Pong'/></template>
        <template name='Pong' size='0,0,10,10'><view name='Ping'/></template>
    )"));
    RecordingClient strip;
    // The data attribute of the view element names the client for the nested template; the builder
    // gets it through lookup.
    client.subClients["strip"] = &strip;
    UView* outer = build("Outer");
    UView* inner = child(outer, 0);
    ASSERT_TRUE(inner->isA("UBaseView"));
    // Left 5 and width 25 give 30. The element's size wins over the 20 by 20 of the template.
    EXPECT_EQ(inner->getFrame(), URect(5, 5, 30, 30));
    EXPECT_EQ(static_cast<UBaseView*>(inner)->getController(), &strip);
    // The knob inside asked the sub-client and not the outer client, so the change of client holds
    // for everything in the nested template.
    EXPECT_EQ(strip.asked, std::vector<std::string>{"k"});
    UView* missing = child(outer, 1);
    // No template has this name, so a plain view takes the place and keeps the size from the
    // element.
    EXPECT_EQ(std::string(missing->getClassName()), "UView");
    EXPECT_EQ(missing->getFrame(), URect(0, 0, 3, 3));
    // A template that names itself, directly or not, ends in a plain view.
    UView* self = build("Self");
    ASSERT_EQ(self->getChildCount(), 1);
    EXPECT_EQ(std::string(child(self, 0)->getClassName()), "UView");
    UView* ping = build("Ping");
    // Ping holds Pong as a real template view. Pong then names Ping, which is still being built,
    // so that child is a plain view.
    UView* pong = child(ping, 0);
    ASSERT_TRUE(pong->isA("UBaseView"));
    EXPECT_EQ(std::string(child(pong, 0)->getClassName()), "UView");
}

TEST_F(SkinBuilder, AChainOfTemplatesEndsAtItsLimit)
{
    std::string templates;
    // One link more than the limit, and the last name exists as an empty template. The chain
    // therefore ends because of the limit and not because a name is missing.
    const int32_t deep = UIWizard::kMaxTemplateChain + 1;
    for (int32_t i = 0; i < deep; ++i)
        templates += "<template name='L" + std::to_string(i) + "' size='0,0,5,5'><view name='L" +
                     std::to_string(i + 1) + "'/></template>";
    templates += "<template name='L" + std::to_string(deep) + "' size='0,0,5,5'/>";
    load(skinText(templates));
    // Depth by depth: the chain holds kMaxTemplateChain templates, the next one is plain.
    int32_t bases = 0;
    UView* view = build("L0");
    // Goes down one first child at a time. It stops at the first view that is no base view, or at
    // null when a view has no child.
    while (view && view->isA("UBaseView")) {
        ++bases;
        view = child(view, 0);
    }
    // L0 up to the limit less one are base views, and the next link is plain. Without a limit the
    // walk would pass two more base views and end at null, which the check after this one would
    // catch.
    EXPECT_EQ(bases, UIWizard::kMaxTemplateChain);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view->getClassName()), "UView");
}

TEST_F(SkinBuilder, BaseViewsRememberTemplateClientAndAlternatives)
{
    load(skinText("<template name='Mixer' size='0,0,10,10'/><template name='Mixer:Wide' size='0,0,20,10'/>"
                  "<template name='Other' size='0,0,10,10'/>"));
    auto* base = static_cast<UBaseView*>(build("Mixer:Wide"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getController(), &client);
    ASSERT_NE(base->getAlternatives(), nullptr);
    // "Mixer" and "Mixer:Wide" share the part before the colon and count as alternatives, the
    // built one included; "Other" does not.
    EXPECT_EQ(base->getAlternatives()->size(), 2u);
    EXPECT_STREQ(base->getCurrentTemplate()->getName().text(), "Mixer:Wide");
    EXPECT_TRUE(UIWizard::instance().isRegistered(base));
    EXPECT_TRUE(base->getBaseFlags() & UBaseView::kRegistered);
    EXPECT_EQ(UIWizard::instance().createView("NoSuchTemplate", &client), nullptr);
    // The view is released by hand below to see its registration end, so it is taken out of the
    // list first; otherwise TearDown would release it a second time.
    built.clear();
    base->release();
    // The last release also removes the view from the wizard's list.
    EXPECT_EQ(UIWizard::instance().countRegisteredViews(), 0);
}

}} // namespace
} // namespace lumetra::testing
