/*
 * Tests the preset panel, the preset option menu, the skin bridge and the ratio slider without a
 * real user. Scripted back ends answer alerts and name prompts, and a recording subclass stands in
 * for the running pop-up menu. Each test works on a fresh two-preset list and a live object from
 * the fixture, and drives controls through changeValue or onMouseDown as a user would. The
 * fixture's tear-down also fails a test that raised an alert or prompt nobody scripted.
 */
#include "framework/presets/UPresetControl.h"
#include "framework/presets/UPresetListValue.h"
#include "framework/presets/UPresetOptionMenu.h"
#include "framework/presets/UPresetView.h"
#include "framework/presets/URelationSliderView.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/TextPrompt.h"
#include "ui/controls/UControl.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A minimal preset object: one number tells the presets apart and shows which one was applied to
// the live object.
class Knob : public FShared {
public:
    explicit Knob(int32_t value) : value(value) {}
    CmObject* clone() const override { return new Knob(*this); }
    bool isEqual(const CmObject* other) const override
    {
        // The cast yields null for a null pointer or another type, and both then compare as
        // unequal.
        const auto* same = dynamic_cast<const Knob*>(other);
        return same && same->value == value;
    }
    int32_t value;
};

// Writes left, top, right and bottom as text such as "8,0,96,24", so the expected values can stand
// in a table and a failure is readable.
std::string rect(const URect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Owns one reference each to the list and the live object. Preset 0, "Factory", is not modifiable
// and preset 1, "Mine", is; the rename tests depend on that difference.
class PresetControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool and the scheme metrics are shared by all tests, so they are reset both before
        // and after each one.
        FPresetPool::resetForTesting();
        UScheme::resetMetricsForTests();
        dialogs::setAlertBackend(&alerts);
        dialogs::setTextPromptBackend(&prompts);
        root = new FPresetList("Mix");
        root->addPreset(new Knob(1), "Factory", false);
        root->addPreset(new Knob(2), "Mine", true);
        live = new Knob(5);
    }
    void TearDown() override
    {
        live->release();
        root->release();
        dialogs::setAlertBackend(nullptr);
        dialogs::setTextPromptBackend(nullptr);
        // Flushed after the objects are released, so no deferred message is carried into the next
        // test.
        FDependencies::getTable().flushDeferred(nullptr);
        UScheme::resetMetricsForTests();
        FPresetPool::resetForTesting();
        // Checked last, to cover the whole test including its releases.
        EXPECT_TRUE(alerts.unscripted().empty());
        EXPECT_EQ(prompts.unscriptedCount(), 0);
    }
    // The caller gets the creating reference and must release it once a control or view holds its
    // own.
    UPresetListValue* newValue() { return new UPresetListValue(live, root, UPresetListValue::kKindObjects); }

    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedTextPrompts prompts;
    FPresetList* root = nullptr;
    Knob* live = nullptr;
};

// Checks the layout arithmetic alone first, then that a built panel really places its children by
// it.
TEST_F(PresetControlsTest, ThePanelIsLaidOutFromTheSchemeMetrics)
{
    struct Case {
        int32_t m0, m1, m3;
        bool horizontal;
        const char* size;
        const char* menu;
        const char* store;
        const char* remove;
    } cases[] = {
        {8, 24, 20, true, "280x52", "8,0,96,24", "104,0,182,24", "190,0,268,24"},
        {8, 24, 20, false, "100x106", "4,0,96,20", "4,32,96,56", "4,68,96,92"},
        // Odd metrics: the halves and the gap are cut toward zero.
        {9, 25, 21, false, "100x110", "4,0,95,21", "4,34,95,59", "4,72,95,97"},
        {9, 25, 21, true, "284x54", "9,0,97,25", "106,0,184,25", "193,0,271,25"},
    };
    // In the third case the height is 21 + 50 + 30 + 9 = 110 and the gap 39 / 3 = 13, which puts
    // the buttons at 34 and 72.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const UPresetView::Layout at = UPresetView::layout(c.m0, c.m1, c.m3, c.horizontal);
        EXPECT_EQ(std::to_string(at.width) + "x" + std::to_string(at.height), c.size);
        EXPECT_EQ(rect(at.menu), c.menu);
        EXPECT_EQ(rect(at.store), c.store);
        EXPECT_EQ(rect(at.remove), c.remove);
    }

    // A built panel: at the rect's corner, its frame and the three controls inside.
    for (bool horizontal : {true, false}) {
        // The rect is only 1 by 1 on purpose: its corner counts, while the size comes from the
        // layout.
        auto* view = new UPresetView(URect(30, 40, 31, 41), newValue(), horizontal);
        view->getOptionMenu()->getValue()->release(); // the view took its own reference
        const UPresetView::Layout at = UPresetView::layout(8, 24, 20, horizontal);
        EXPECT_EQ(rect(view->getFrame()), rect(URect(30, 40, 30 + at.width, 40 + at.height)));
        EXPECT_STREQ(view->getFrameView()->getName().text(), "Presets");
        EXPECT_TRUE(view->getFrameView()->isA("UFrame"));
        EXPECT_EQ(rect(view->getOptionMenu()->getFrame()), rect(at.menu));
        EXPECT_EQ(rect(view->getStoreButton()->getFrame()), rect(at.store));
        EXPECT_EQ(rect(view->getRemoveButton()->getFrame()), rect(at.remove));
        EXPECT_STREQ(view->getStoreButton()->getName().text(), "Store");
        EXPECT_STREQ(view->getRemoveButton()->getName().text(), "Remove");
        // The scheme's push buttons.
        EXPECT_TRUE(view->getStoreButton()->isA("UTextButton"));
        EXPECT_TRUE(view->getRemoveButton()->isA("UTextButton"));
        // The panel passes style 1 and the option menu's constructor adds the other flag.
        EXPECT_EQ(view->getOptionMenu()->getStyle(), 1u | UPresetOptionMenu::kMenuBelow);
        view->release();
    }
}

// Presses are simulated on the buttons' values, whose owner is the panel, so this covers the path
// through update to the preset value.
TEST_F(PresetControlsTest, TheButtonsStoreAndRemoveOncePerPress)
{
    UPresetListValue* value = newValue();
    auto* view = new UPresetView(URect(0, 0, 0, 0), value, true);
    // The pointer stays usable below, because the option menu still holds a reference until the
    // view goes.
    value->release();
    auto* store = static_cast<UControl*>(view->getStoreButton())->getValue();
    EXPECT_EQ(store->getTag(), UPresetView::kStoreTag);
    prompts.type("Stored");
    store->changeValue(1);
    store->changeValue(0); // the button going up does nothing
    EXPECT_EQ(root->getPresetCount(), 3);
    // One prompt for the two changes shows that the release of the button asked for nothing.
    EXPECT_EQ(prompts.requests().size(), 1u);
    // The stored preset is appended behind numbers 0 and 1 and becomes the selected one.
    EXPECT_EQ(value->getValue(), 2);

    auto* remove = static_cast<UControl*>(view->getRemoveButton())->getValue();
    remove->changeValue(1);
    remove->changeValue(0);
    EXPECT_EQ(root->getPresetCount(), 2);
    // Removing the selected preset leaves no selection.
    EXPECT_EQ(value->getValue(), -1);
    view->release();

    // A panel over the pool's in-memory list of a name.
    auto* pooled = new UPresetView(URect(0, 0, 0, 0), live, "Mix", false);
    auto* presets = static_cast<UPresetListValue*>(pooled->getOptionMenu()->getValue());
    // The constructor with a name must find its list in the pool, not make one that the pool does
    // not know.
    EXPECT_EQ(presets->getRoot(), FPresetPool::findList("Mix"));
    EXPECT_EQ(presets->getLiveObject(), live);
    pooled->release();
}

// Records the menu instead of tracking it, and answers double clicks as told.
class RecordingOptionMenu : public UPresetOptionMenu {
public:
    using UPresetOptionMenu::UPresetOptionMenu;
    bool isDoubleClick() override { return doubleClick; }
    void popUpMenu(UMenu* menu, const UPoint& point) override
    {
        ++popUps;
        where = point;
        items = menu->countItems();
        // The choice is executed while onMouseDown still holds the menu, as in a real pop-up; a
        // negative number dismisses the menu without a choice.
        if (choose >= 0)
            menu->findItemByTag(choose)->execute();
    }
    bool doubleClick = false;
    int32_t popUps = 0;
    int32_t items = 0;
    int32_t choose = -1;
    UPoint where;
};

// Walks through the branches of onMouseDown in turn; the pop-up count tells whether the
// hierarchical menu was opened or another branch took the click.
TEST_F(PresetControlsTest, TheOptionMenuOpensThePresetMenuBelowItselfAndRenamesOnADoubleClick)
{
    UPresetListValue* value = newValue();
    auto* menu = new RecordingOptionMenu(URect(10, 20, 110, 44), 1, value);
    value->release();
    // A flat list pops up as any option menu does (nothing is chosen without a server).
    const int32_t before = value->getValue();
    EXPECT_TRUE(menu->onMouseDown(UPoint(5, 5)));
    // The base class handles a flat list itself, so the overridden pop-up is not reached.
    EXPECT_EQ(menu->popUps, 0);
    EXPECT_EQ(value->getValue(), before);
    EXPECT_TRUE(menu->isA("UOptionMenu"));

    // With a sub-list the hierarchical preset menu opens below the control.
    root->addSubList("Live")->addPreset(new Knob(3), "Stage", true);
    // Flat number 1 is "Mine", whose object carries 2; that number must show up in the live
    // object.
    menu->choose = 1;
    EXPECT_TRUE(menu->onMouseDown(UPoint(5, 5)));
    EXPECT_EQ(menu->popUps, 1);
    EXPECT_EQ(menu->items, 3);
    UPoint corner(0, 0);
    menu->localToGlobal(corner);
    EXPECT_EQ(menu->where.x, corner.x);
    // 24 is the control's height, from top 20 to bottom 44.
    EXPECT_EQ(menu->where.y, corner.y + 24) << "below the control";
    EXPECT_EQ(value->getValue(), 1) << "the choice selects and applies";
    EXPECT_EQ(static_cast<Knob*>(value->getLiveObject())->value, 2);
    // The root takes numbers 0 and 1, so 2 is "Stage", the first preset of the sub-list.
    menu->choose = 2;
    menu->onMouseDown(UPoint(5, 5));
    EXPECT_EQ(value->getValue(), 2);

    // A double click on a modifiable preset renames it; on a factory preset it opens the
    // menu.
    menu->doubleClick = true;
    menu->choose = -1;
    prompts.type("Show");
    EXPECT_TRUE(menu->onMouseDown(UPoint(5, 5)));
    // Still 2 from the earlier choices: the rename returns before any menu is made.
    EXPECT_EQ(menu->popUps, 2);
    // The selected number 2 resolves to index 0 of the sub-list, so the rename must land there and
    // not in the root.
    EXPECT_STREQ(root->getSubList(0)->getPresetName(0), "Show");
    // Selects "Factory", which is not modifiable, so the same double click falls through to the
    // menu.
    value->setValue(0);
    menu->onMouseDown(UPoint(5, 5));
    EXPECT_EQ(menu->popUps, 3);
    // Outside the control a double click does not rename.
    value->setValue(1);
    // "Mine" could be renamed, but x = 500 lies outside the width of 100. No name is scripted, so
    // a prompt would also fail the tear-down.
    menu->onMouseDown(UPoint(500, 5));
    EXPECT_EQ(menu->popUps, 4);
    menu->release();
}

// Covers lookup by name first, then the view made for a skin element, and last the actions behind
// the named values.
TEST_F(PresetControlsTest, TheSkinBridgeAnswersItsNamedValuesOnceEach)
{
    UPresetListValue* value = newValue();
    UPresetControl control(value);
    EXPECT_EQ(control.getValue("preset list"), value);
    // A repeated request must give the same object, since a skin may bind several controls to one
    // name.
    EXPECT_EQ(control.getValue("preset list"), value);
    UValue* store = control.getValue("store preset");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(control.getValue("store preset"), store);
    EXPECT_EQ(store->getOwner(), &control);
    EXPECT_EQ(store->getTag(), 0);
    EXPECT_NE(control.getValue("remove preset"), store);
    // Unknown and null names both answer null.
    EXPECT_EQ(control.getValue("other"), nullptr);
    EXPECT_EQ(control.getValue(nullptr), nullptr);
    EXPECT_EQ(control.getObject(), &control);
    EXPECT_EQ(control.createCustomView(nullptr, nullptr), nullptr);
    // A skin's "control" element of class "preset control" is a preset menu over the value
    // (the skin wizard reads the element for the layers below it).
    UIWizard::instance();
    FXmlAttributeList attributes;
    attributes.set("name", "presets");
    attributes.set("class", "preset control");
    // The four numbers are left, top, width and height: 4 + 120 = 124 and 5 + 20 = 25 give the
    // frame checked below.
    attributes.set("size", "4,5,120,20");
    UIElement* element = createSkinElement("control", attributes);
    ASSERT_NE(element, nullptr);
    UView* menu = control.createCustomView(element, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isA("UPresetOptionMenu"));
    EXPECT_EQ(menu->getFrame(), URect(4, 5, 124, 25));
    // The menu shares the bridge's value, so a choice in the skin reaches the same selection.
    EXPECT_EQ(static_cast<UControl*>(menu)->getValue(), value);
    menu->release();
    // The class name is compared with regard to case, so this spelling makes no view.
    attributes.set("class", "Preset Control");
    UIElement* other = createSkinElement("control", attributes);
    EXPECT_EQ(control.createCustomView(other, nullptr), nullptr);
    delete other;
    delete element;
    // The wizard is reset only after both elements are deleted.
    UIWizard::resetForTests();

    prompts.type("Bridged");
    store->changeValue(1);
    store->changeValue(0);
    EXPECT_EQ(root->getPresetCount(), 3);
    // Selects "Mine", the preset that the rename and the removal below then act on.
    value->setValue(1);
    prompts.type("Renamed");
    control.getValue("rename preset")->changeValue(1);
    EXPECT_STREQ(root->getPresetName(1), "Renamed");
    control.getValue("remove preset")->changeValue(1);
    EXPECT_EQ(root->getPresetCount(), 2);
}

// Counts only updates with hint 1, the one the slider view announces; other hints add 0.
class ChangeCounter : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { changes += hint == 1; }
    int32_t changes = 0;
};

// Follows one ratio through the panel: read at construction, written on each slider change, with
// the optional labels present and then left out.
TEST_F(PresetControlsTest, TheRelationSliderSplitsAHundredPercent)
{
    double ratio = 0.25;
    auto* view = new URelationSliderView(URect(5, 6, 0, 0), &ratio, "Dry", nullptr, "Wet");
    EXPECT_EQ(rect(view->getFrame()), "5,6,225,71");
    // Frame, two side labels, two displays, centre label and slider.
    EXPECT_EQ(view->getChildCount(), 7);
    EXPECT_EQ(view->getLeftDisplay()->getIntValue(), 25);
    EXPECT_TRUE(view->getLeftDisplay()->isA("UTextDisplay"));
    EXPECT_TRUE(view->getFirstChild()->isA("UFrame"));
    EXPECT_TRUE(view->getChildAfter(view->getFirstChild())->isA("ULabel"));
    EXPECT_EQ(view->getRightDisplay()->getIntValue(), 75);
    auto* slider = static_cast<UControl*>(view->getSlider());
    EXPECT_EQ(rect(slider->getFrame()), "60,30,160,50");
    // The slider stands for the right share, so a ratio of 0.25 puts it at 75.
    EXPECT_EQ(slider->getIntValue(), 75);
    std::vector<UView*> children;
    view->getChildren(children);
    bool relation = false;
    for (UView* child : children)
        relation |= std::string(child->getName().text()) == "Relation";
    EXPECT_TRUE(relation) << "no centre label given: \"Relation\"";

    ChangeCounter counter;
    view->addDependent(&counter);
    slider->getValue()->changeValue(40);
    EXPECT_DOUBLE_EQ(ratio, 0.6);
    EXPECT_EQ(view->getLeftDisplay()->getIntValue(), 60);
    EXPECT_EQ(view->getRightDisplay()->getIntValue(), 40);
    // One slider move is one announcement, although both displays changed too.
    EXPECT_EQ(counter.changes, 1);
    // Both ends of the range: 0 gives the left side everything, 100 gives it nothing.
    for (int32_t v : {0, 100}) {
        slider->getValue()->changeValue(v);
        EXPECT_DOUBLE_EQ(ratio, (100 - v) / 100.0);
    }
    // The counter lives on the stack, so it is detached before the view is released.
    view->removeDependent(&counter);
    view->release();

    // Without side labels only the frame, the displays, the centre label and the slider.
    auto* bare = new URelationSliderView(URect(0, 0, 0, 0), &ratio, nullptr, "Mix", nullptr);
    EXPECT_EQ(bare->getChildCount(), 5);
    bare->release();
}

}} // namespace
} // namespace lumetra
