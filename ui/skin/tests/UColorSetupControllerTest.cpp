// The colour set editor: its values and custom views as the skin builder asks for them, the
// dialog run modally with clicks and keys scripted on the headless window server, the
// working copy that OK puts back as one change and Cancel drops, the selection rules of
// insert, remove and reset, and the colour shown in every view from the numbers, the
// wheel, the bar and the grids.
#include <gtest/gtest.h>

#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/URoundSelector.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UColorSetController.h"
#include "ui/skin/UColorSetupController.h"
#include "ui/skin/tests/ColorSetTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Editor = UColorSetupController;

class ColorEditor : public ColorSetTest {
protected:
    ColorEditor() { addSkin(editorTemplate()); }
    ~ColorEditor() override
    {
        window->setOwner(&owner);
        if (view)
            window->removeChild(view), view->release();
        if (editor)
            editor->release();
        if (set)
            set->release();
    }
    // An editor on a new set of n colours, its description built into the test window
    // (which the editor owns, as its dialog would be).
    void open(int32_t n, bool fixed = false)
    {
        set = makeSet(n);
        set->setFixedSize(fixed);
        editor = new Editor(nullptr, set, "ColorSetup");
        view = UIWizard::instance().createView("ColorSetup", editor);
        ASSERT_NE(view, nullptr);
        window->addChild(view);
        window->setOwner(editor);
        run();
    }
    UIntValue* number(const char* name) { return static_cast<UIntValue*>(editor->getValue(name)); }
    void press(const char* button) { editor->getValue(button)->changeValue(1); }
    uint32_t chosen() const
    {
        UColor c;
        editor->getChosenCell()->getColor(c);
        return c.getRGB();
    }
    // The six numbers as r, g, b, h, s, l.
    std::vector<int32_t> numbers()
    {
        std::vector<int32_t> out;
        for (const char* name : {"red", "green", "blue", "hue", "sat", "lum"})
            out.push_back(number(name)->getValue());
        return out;
    }
    UColorSet* set = nullptr;
    Editor* editor = nullptr;
    UView* view = nullptr;
};

TEST_F(ColorEditor, TheValuesAndViewsAreThoseTheSkinAsksFor)
{
    open(4);
    struct Row {
        const char* name;
        int32_t initial, tag;
    } rows[] = {{"red", 255, 14518}, {"green", 255, 14518}, {"blue", 255, 14518},
                {"hue", 0, 14519},   {"sat", 0, 14519},     {"lum", 255, 14519}};
    for (const Row& r : rows) {
        UValue* value = editor->getValue(r.name);
        ASSERT_NE(value, nullptr) << r.name;
        EXPECT_TRUE(value->isA("UIntValue")) << r.name;
        EXPECT_EQ(value->getMin(), 0) << r.name;
        EXPECT_EQ(value->getMax(), 255) << r.name;
        EXPECT_EQ(value->getValue(), r.initial) << r.name;
        EXPECT_EQ(value->getTag(), r.tag) << r.name;
        EXPECT_EQ(value->getOwner(), editor) << r.name;
        EXPECT_EQ(editor->getValue(r.name), value) << r.name; // kept
    }
    int32_t tag = Editor::kApplyTag;
    for (const char* name : {"apply", "reset", "insert", "remove"}) {
        UValue* value = editor->getValue(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(value->getTag(), tag++) << name;
        EXPECT_EQ(value->getValue(), 0) << name;
        EXPECT_TRUE(value->isEnabled()) << name;
    }
    EXPECT_EQ(editor->getValue("alpha"), nullptr);
    EXPECT_EQ(editor->getValue("Red"), nullptr);

    ASSERT_NE(editor->getBasicGrid(), nullptr);
    ASSERT_NE(editor->getCustomGrid(), nullptr);
    EXPECT_EQ(editor->getBasicGrid()->getColorSet(), editor->getBasicSet());
    EXPECT_EQ(editor->getCustomGrid()->getColorSet(), editor->getWorkingSet());
    EXPECT_NE(editor->getWorkingSet(), set);
    EXPECT_EQ(editor->getCustomGrid()->getSetupView()->getFrame(), kCustomRect);
    ASSERT_NE(editor->getChosenCell(), nullptr);
    EXPECT_EQ(chosen(), 0xFFFFFFu);
    EXPECT_EQ(editor->getChosenCell()->getCellFlags(), UColorCell::kOffscreen | UColorCell::kBevel);
    ASSERT_NE(editor->getWheel(), nullptr);
    EXPECT_EQ(editor->getWheel()->getFrame(), kWheelRect);
    EXPECT_EQ(editor->getWheel()->getBitmap(), nullptr); // no "bmColorCircle" in this skin
    EXPECT_STREQ(editor->getWheel()->getClassName(), "UImage");
    ASSERT_NE(editor->getBar(), nullptr);
    EXPECT_STREQ(editor->getBar()->getClassName(), "UView");

    // The basic set: the standard colours.
    UColorSet* basic = editor->getBasicSet();
    EXPECT_STREQ(basic->getName().text(), "Standard Colors");
    ASSERT_EQ(basic->getCount(), 30);
    for (int32_t n = 0; n < 30; ++n) {
        EXPECT_EQ(basic->getColor(n).getRGB(), UColor::getNamedRGB(n)) << n;
        EXPECT_STREQ(basic->getColorName(n).text(), UColor::getColorName(n)) << n;
    }
    EXPECT_STREQ(basic->getColorName(29).text(), "Dark Orange");
    std::vector<UView*> labels;
    view->getChildren(labels);
    EXPECT_STREQ(static_cast<ULabel*>(labels[0])->getName().text(), "Standard Colors");
    EXPECT_EQ(static_cast<ULabel*>(labels[0])->getAlignment(), 1);

    CmStr title;
    editor->getTitle(title);
    EXPECT_STREQ(title.text(), "Custom Setup");
    UColorSet unnamed;
    Editor plain(nullptr, &unnamed, "ColorSetup");
    plain.getTitle(title);
    EXPECT_STREQ(title.text(), "Color Setup");
}

TEST_F(ColorEditor, AFixedSetOffersNoInsertOrRemove)
{
    open(3, true);
    EXPECT_FALSE(editor->getValue("insert")->isEnabled());
    EXPECT_FALSE(editor->getValue("remove")->isEnabled());
    EXPECT_TRUE(editor->getValue("apply")->isEnabled());
    std::unique_ptr<CmObject> made(FClassRegistry::getRegistry().createObject("UColorSetupController"));
    ASSERT_NE(made, nullptr);
    for (const char* name : {"UColorSetupController", "UDialogController", "FShared", "CmObject"})
        EXPECT_TRUE(made->isA(name)) << name;
    made.release()->release();
}

TEST_F(ColorEditor, InsertRemoveAndResetMoveTheSelectionAsTheRulesSay)
{
    open(4);
    UColorSet* working = editor->getWorkingSet();
    UColorSetController* grid = editor->getCustomGrid();
    // Nothing selected: appended as "New Color" in the chosen colour, selected and shown.
    editor->getChosenCell()->setColor(UColor(uint32_t(0x336699)));
    press("insert");
    ASSERT_EQ(working->getCount(), 5);
    EXPECT_STREQ(working->getColorName(4).text(), "New Color");
    EXPECT_EQ(working->getColor(4).getRGB(), 0x336699u);
    EXPECT_EQ(grid->getSelectedIndex(), 4);
    EXPECT_EQ(numbers()[0], 0x33);
    // With a selection: before it; the selected place holds the new colour.
    grid->selectIndex(1);
    press("insert");
    ASSERT_EQ(working->getCount(), 6);
    EXPECT_STREQ(working->getColorName(1).text(), "New Color");
    EXPECT_STREQ(working->getColorName(2).text(), "C1");
    EXPECT_EQ(grid->getSelectedIndex(), 1);
    // Remove the last: the new last is selected and shown.
    grid->selectIndex(5);
    press("remove");
    ASSERT_EQ(working->getCount(), 5);
    EXPECT_EQ(grid->getSelectedIndex(), 4);
    EXPECT_EQ(chosen(), working->getColor(4).getRGB());
    // Reset to the four defaults: the selection moves to the new last.
    press("reset");
    ASSERT_EQ(working->getCount(), 4);
    EXPECT_EQ(grid->getSelectedIndex(), 3);
    EXPECT_EQ(chosen(), testColor(3));
    // Apply the chosen colour to the selected one.
    editor->getChosenCell()->setColor(UColor(uint32_t(0x010203)));
    press("apply");
    EXPECT_EQ(working->getColor(3).getRGB(), 0x010203u);
    // Remove down to none: the only colour goes and nothing is selected.
    while (working->getCount() > 1)
        press("remove");
    EXPECT_EQ(grid->getSelectedIndex(), 0);
    press("remove");
    EXPECT_EQ(working->getCount(), 0);
    EXPECT_EQ(grid->getSelectedIndex(), -1);
    press("remove"); // nothing selected: nothing happens
    EXPECT_EQ(working->getCount(), 0);
    // The edited set was not touched.
    EXPECT_EQ(set->getCount(), 4);
}

TEST_F(ColorEditor, WithoutAChosenCellApplyTakesTheSelectedBasicColour)
{
    addSkin("<template name='NoCell' size='0,0,300,300'><view name='BasicColors' size='0,0,260,82'/>"
            "<view name='CustomColors' size='0,100,260,82'/></template>");
    set = makeSet(3);
    editor = new Editor(nullptr, set, "NoCell");
    view = UIWizard::instance().createView("NoCell", editor);
    ASSERT_NE(view, nullptr);
    window->addChild(view);
    window->setOwner(editor);
    UColorSet* working = editor->getWorkingSet();
    // Nothing selected in either grid: nothing.
    press("apply");
    editor->getCustomGrid()->selectIndex(2);
    press("apply");
    EXPECT_EQ(working->getColor(2).getRGB(), testColor(2));
    editor->getBasicGrid()->selectIndex(0);
    press("apply");
    EXPECT_EQ(working->getColor(2).getRGB(), UColor::getNamedRGB(UColor::kBlack));
    // Insert without a chosen cell: white.
    press("insert");
    EXPECT_EQ(working->getColor(2).getRGB(), 0xFFFFFFu);
}

TEST_F(ColorEditor, TheNumbersConvertBetweenRgbAndHls)
{
    open(2);
    number("green")->changeValue(0);
    number("blue")->changeValue(0);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{255, 0, 0, 0, 255, 127}));
    EXPECT_EQ(chosen(), 0xFF0000u);
    EXPECT_EQ(editor->getBar()->getLum(), 127);
    EXPECT_EQ(editor->getBar()->getSat(), 255);
    EXPECT_EQ(editor->getWheel()->getSat(), 255);
    EXPECT_EQ(editor->getWheel()->getHue(), 0);
    number("sat")->changeValue(0);
    number("lum")->changeValue(255);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{255, 255, 255, 0, 0, 255}));
    EXPECT_EQ(chosen(), 0xFFFFFFu);
    EXPECT_EQ(editor->getBar()->getLum(), 255);
    EXPECT_EQ(editor->getWheel()->getSat(), 0);
}

TEST_F(ColorEditor, APickedBasicColourReachesEveryViewButNotTheWorkingSet)
{
    open(3);
    const int before = editor->getWorkingSet()->getCount();
    UColorSetController* basic = editor->getBasicGrid();
    UColorCell* red = basic->getCells()[UColor::kRed];
    host.hold(1000).click(global(red, 10, 10));
    run();
    EXPECT_EQ(basic->getSelectedIndex(), UColor::kRed);
    const uint32_t rgb = UColor::getNamedRGB(UColor::kRed);
    EXPECT_EQ(chosen(), rgb);
    int32_t h = 0, l = 0, s = 0;
    UColor(rgb).getHLS(h, l, s);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{int32_t(rgb >> 16), int32_t((rgb >> 8) & 0xFF), int32_t(rgb & 0xFF), h,
                                               s, l}));
    EXPECT_EQ(editor->getBar()->getLum(), l);
    EXPECT_EQ(editor->getBar()->getHue(), h);
    EXPECT_EQ(editor->getWheel()->getHue(), h);
    EXPECT_EQ(editor->getWheel()->getSat(), s);
    EXPECT_EQ(editor->getWorkingSet()->getCount(), before);
    for (int32_t i = 0; i < before; ++i)
        EXPECT_EQ(editor->getWorkingSet()->getColor(i).getRGB(), testColor(i));
}

TEST_F(ColorEditor, DraggingTheWheelOrTheBarSetsTheNumbersAndTheChosenColour)
{
    open(2);
    number("lum")->changeValue(128);
    URoundSelector* wheel = editor->getWheel();
    // Straight up near the rim, at the lightness of the numbers.
    int32_t hue = -1, sat = -1;
    ASSERT_TRUE(wheel->hueSatAt(UPoint(50, 0), hue, sat));
    EXPECT_EQ(hue, 0);
    host.hold(1000).press(global(wheel, 50, 0)).hold(30).release();
    run();
    std::vector<int32_t> n = numbers();
    EXPECT_EQ(n[3], hue);
    EXPECT_EQ(n[4], sat);
    EXPECT_EQ(n[5], 128);
    UColor expected;
    expected.setHLS(hue, 128, sat);
    EXPECT_EQ(chosen(), expected.getRGB());
    EXPECT_EQ(uint32_t(n[0] << 16 | n[1] << 8 | n[2]), expected.getRGB());
    EXPECT_EQ(editor->getBar()->getHue(), hue);
    EXPECT_EQ(editor->getBar()->getSat(), sat);
    EXPECT_EQ(editor->getBar()->getLum(), 128);
    // The bar's top row: lightness 255 with the bar's own hue and saturation; hue and
    // saturation stay.
    ULumSelector* bar = editor->getBar();
    host.hold(1000).press(global(bar, 15, 0)).hold(30).release();
    run();
    n = numbers();
    EXPECT_EQ(n[5], 255);
    EXPECT_EQ(n[3], hue);
    EXPECT_EQ(n[4], sat);
    EXPECT_EQ(chosen(), 0xFFFFFFu);
    EXPECT_EQ(wheel->getSat(), sat); // the wheel keeps its marker
}

// --- The dialog run modally ------------------------------------------------------------------

class ColorEditorDialog : public ColorEditor {
protected:
    // Where the dialog's content (the template at its own origin) lies on the screen: a modal dialog of the same size is
    // centred there.
    UPoint contentOrigin()
    {
        const int32_t w = kEditorWidth + 8, h = kEditorHeight + 48;
        auto* probe = new lumetra::UModalDialog(URect(0, 0, w, h), 0, "probe");
        UPoint origin(0, 0);
        probe->localToGlobal(origin);
        probe->release();
        return origin;
    }
    void clickAt(UPoint origin, int32_t x, int32_t y) { host.hold(300).click(raster::pt(origin.x + x, origin.y + y)); }
    void clickButton(UPoint origin, int index)
    {
        clickAt(origin, kButtonLefts[index] + 30, kButtonTop + 10);
    }
    // The standard pair at the bottom right: OK, and Cancel left of it.
    void clickOk(UPoint origin) { clickAt(origin, kEditorWidth + 8 - 8 - 40, kEditorHeight + 48 - 8 - 12); }
    void clickCancel(UPoint origin) { clickAt(origin, kEditorWidth + 8 - 8 - 80 - 8 - 40, kEditorHeight + 48 - 8 - 12); }
};

TEST_F(ColorEditorDialog, CancelAfterEditsLeavesTheEditedSetAsItWas)
{
    set = makeSet(4);
    SetListener listener;
    set->addDependent(&listener);
    editor = new Editor(nullptr, set, "ColorSetup");
    const UPoint origin = contentOrigin();
    host.hold(500);
    clickButton(origin, 2); // insert
    clickButton(origin, 2);
    clickButton(origin, 3); // remove
    clickButton(origin, 1); // reset
    clickButton(origin, 2);
    clickButton(origin, 0); // apply
    clickCancel(origin);
    CmStr title;
    editor->getTitle(title);
    ASSERT_TRUE(editor->createDialog(0, title.text()));
    EXPECT_FALSE(editor->isAccepted());
    EXPECT_EQ(editor->getDialog(), nullptr);
    EXPECT_EQ(editor->getWorkingSet()->getCount(), 5); // the edits were made
    EXPECT_EQ(listener.heard, 0);
    ASSERT_EQ(set->getCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(set->getColor(i).getRGB(), testColor(i));
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        EXPECT_STREQ(set->getColorName(i).text(), ("C" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
    }
    set->removeDependent(&listener);
}

TEST_F(ColorEditorDialog, OkPutsTheWorkingCopyBackAsOneChange)
{
    set = makeSet(4);
    set->setName("Palette");
    SetListener listener;
    set->addDependent(&listener);
    editor = new Editor(nullptr, set, "ColorSetup");
    // Without edits: the same colours again, in one notification.
    host.hold(500);
    clickOk(contentOrigin());
    ASSERT_TRUE(editor->createDialog(0, "Palette Setup"));
    EXPECT_TRUE(editor->isAccepted());
    EXPECT_EQ(listener.heard, 1);
    ASSERT_EQ(set->getCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(set->getColor(i).getRGB(), testColor(i));
    editor->release();

    // After an insert: the new colour arrives with the rest, still as one change; the name
    // and the defaults stay.
    editor = new Editor(nullptr, set, "ColorSetup");
    const UPoint origin = contentOrigin();
    host.hold(500);
    clickButton(origin, 2);
    clickOk(origin);
    ASSERT_TRUE(editor->createDialog(0, "Palette Setup"));
    EXPECT_TRUE(editor->isAccepted());
    EXPECT_EQ(listener.heard, 2);
    ASSERT_EQ(set->getCount(), 5);
    EXPECT_STREQ(set->getColorName(4).text(), "New Color");
    EXPECT_EQ(set->getColor(4).getRGB(), 0xFFFFFFu);
    EXPECT_STREQ(set->getName().text(), "Palette");
    EXPECT_EQ(set->getDefaultCount(), 4);
    // A description the skin lacks shows nothing.
    Editor missing(nullptr, set, "NoSuchDialog");
    EXPECT_FALSE(missing.createDialog(0, "x"));
    set->removeDependent(&listener);
}

}} // namespace
} // namespace lumetra::testing
