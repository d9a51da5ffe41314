// Check boxes, radio buttons and the three radio sets, clicked on the headless window
// server; the coordinate and value transforms.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/object/FClassRegistry.h"
#include "platform/raster/Theme.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTransform.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/draw/UTransform2D.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Notes the integer of every value whose owner it is, as the owner path delivers it.
class IndexOwner : public CmObject {
public:
    void update(CmObject* sender, int32_t) override { heard.push_back(static_cast<UValue*>(sender)->getValue()); }
    std::vector<int32_t> heard;
};

class CheckBoxes : public GestureTest {
protected:
    // Three radio buttons 20 high, one above the other, in a group 60 high at (10, 10).
    URadioGroup* group(bool withLabel = false)
    {
        auto* g = new URadioGroup(URect(10, 10, 150, 90));
        for (int32_t i = 0; i < 3; ++i) {
            if (withLabel && i == 1)
                g->addChild(new ULabel(URect(0, 20, 100, 25), "between", 0, 0));
            g->addChild(new URadioButton(URect(0, 25 * i, 100, 25 * i + 20), nullptr, "choice"));
        }
        return g;
    }
    std::vector<int32_t> states(URadioGroup* g)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; g->getButton(i); ++i)
            out.push_back(g->getButton(i)->getIntValue());
        return out;
    }
};

TEST_F(CheckBoxes, AReleaseInsideTogglesBetweenTheLimitsAndOutsideNothing)
{
    TimedValue value(2, 9);
    auto* box = place(new UCheckBox(URect(20, 20, 200, 40), &value, nullptr));
    click(box, 5, 5);
    EXPECT_EQ(value.getValue(), 9);
    click(box, 5, 5);
    EXPECT_EQ(value.getValue(), 2);
    // Let go outside: no change at all, and the pressed look is gone.
    host.hold(100).press(global(box, 5, 5)).hold(30).moveTo(global(box, 5, 60)).hold(30).release();
    take(box, 5, 5);
    EXPECT_EQ(value.journal, (std::vector<std::string>{"change 9", "change 2"}));
    EXPECT_FALSE(box->getFlags() & UView::kHilited);
    EXPECT_EQ(box->getThemeState(), int32_t(raster::ThemeState::Active));
    // A disabled box takes the click and changes nothing.
    value.setEnabled(false);
    click(box, 5, 5);
    EXPECT_EQ(value.getValue(), 2);
    EXPECT_EQ(box->getThemeState(), int32_t(raster::ThemeState::Inactive));
    EXPECT_TRUE(box->wantsFocus());
    box->setValue(nullptr);
}

TEST_F(CheckBoxes, TheyFitTheirWidthToBoxAndNameAndTheSchemeMakesThem)
{
    UCheckBox bare(URect(5, 5, 200, 25), nullptr, nullptr);
    EXPECT_EQ(bare.getFrame(), URect(5, 5, 20, 25)); // the 14-pixel box + 1
    URadioButton named(URect(5, 5, 6, 25), nullptr, "Keep");
    const int32_t text = measureTextWidth(controlScheme(named).getFont(SchemeFont::kLabelFont), "Keep");
    ASSERT_GT(text, 0);
    EXPECT_EQ(named.getWidth(), 15 + text + 5);
    EXPECT_FALSE(named.isRadioMode()); // a theme radio button is not in radio mode
    UIntValue on(0, 1);
    UScheme scheme;
    UView* check = scheme.createControl(2, URect(0, 0, 100, 20), 0, &on, "Check");
    UView* radio = scheme.createControl(3, URect(0, 0, 100, 20), 0, &on, "Radio");
    ASSERT_TRUE(check && radio);
    EXPECT_STREQ(check->getClassName(), "UCheckBox");
    EXPECT_STREQ(radio->getClassName(), "URadioButton");
    EXPECT_TRUE(radio->isA("UCheckBoxBase"));
    EXPECT_EQ(static_cast<UControl*>(check)->getValue(), &on);
    check->release();
    radio->release();
    for (const char* name : {"UCheckBox", "URadioButton", "UCustomCheckBox", "UCustomRadioButton", "URadioGroup",
                             "URadioGroupControl", "URadioValueGroup", "UTransform", "UTransform2D"}) {
        CmObject* made = FClassRegistry::getRegistry().createObject(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->getClassName(), name);
        if (made->isA("FShared"))
            static_cast<FShared*>(made)->release();
        else
            delete made;
    }
}

TEST_F(CheckBoxes, AGroupWithAnOwnerKeepsOneButtonOnAndTellsTheOwner)
{
    IndexOwner owner;
    URadioGroup* g = group();
    g->setOwner(&owner, 7);
    place(g);
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{100, 0, 0}));
    click(g->getButton(2), 5, 5);
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 0, 100}));
    EXPECT_EQ(owner.heard, (std::vector<int32_t>{2}));
    EXPECT_EQ(g->getSelected(), 2);
    // A choice by the program reaches the buttons once the notifications go out, without
    // an owner call.
    g->select(0);
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 0, 100}));
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{100, 0, 0}));
    EXPECT_EQ(owner.heard, (std::vector<int32_t>{2}));
    // Turning the chosen button off by hand changes nothing else.
    click(g->getButton(0), 5, 5);
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(owner.heard, (std::vector<int32_t>{2}));
    // Off and on again: every button off and disabled, then the remembered one on.
    g->setGroupEnabled(false);
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_FALSE(g->getButton(1)->isEnabled());
    g->select(1);
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 0, 0})); // a disabled value moves nothing
    g->setGroupEnabled(true);
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 100, 0}));
    EXPECT_TRUE(g->getButton(2)->isEnabled());
    window->removeChild(g);
    g->release();
}

TEST_F(CheckBoxes, AGroupWithoutOwnerLivesInItsButtonsAndSkipsLabels)
{
    URadioGroup* g = group(true);
    EXPECT_EQ(g->getGroupValue().getMax(), 4); // one more per child, labels too
    place(g);
    EXPECT_EQ(g->getSelected(), 0); // none on
    EXPECT_EQ(g->getButton(1)->getFrame().top, 25); // the label is not counted
    EXPECT_EQ(g->getButton(3), nullptr);
    click(g->getButton(1), 5, 5);
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 100, 0}));
    EXPECT_EQ(g->getSelected(), 1);
    g->select(2);
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{0, 0, 100}));
    // Detached, it no longer follows.
    window->removeChild(g);
    g->getButton(0)->getValue()->setValue(100);
    deliver();
    EXPECT_EQ(states(g), (std::vector<int32_t>{100, 0, 100}));
    g->release();
}

TEST_F(CheckBoxes, AGroupControlBuildsAButtonPerTextAndKeepsTheListInStep)
{
    IndexOwner owner;
    const char* texts[] = {"One", "Two", "Three", nullptr};
    UStringListValue list(texts);
    list.setValue(2);
    list.setOwner(&owner, 3);
    auto* holder = new UView(URect(10, 10, 200, 110), "holder");
    auto* control = new URadioGroupControl(URect(0, 0, 120, 90), 0, &list, nullptr);
    holder->addChild(control);
    place(holder);
    EXPECT_EQ(list.getValue(), 2); // as it was before the buttons were built
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(control->getButton(i), nullptr);
        EXPECT_EQ(control->getButton(i)->getFrame().top, 30 * i);
        EXPECT_EQ(control->getButton(i)->getHeight(), 30);
        EXPECT_STREQ(control->getButton(i)->getName().text(), texts[i]);
    }
    deliver();
    EXPECT_EQ(control->getButton(2)->getIntValue(), 100);
    click(control->getButton(1), 5, 5);
    deliver();
    EXPECT_EQ(owner.heard, (std::vector<int32_t>{1}));
    EXPECT_EQ(control->getButton(2)->getIntValue(), 0);
    // Side by side: the width is shared.
    URadioGroupControl across(URect(0, 0, 90, 20), URadioGroupControl::kSideBySide, &list, nullptr);
    EXPECT_EQ(across.getButton(2)->getFrame().left, 60);
    // Each as high as the control, at its top (a button fits its width to its text).
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(across.getButton(i)->getFrame().top, 0) << i;
        EXPECT_EQ(across.getButton(i)->getHeight(), 20) << i;
    }
    // It is not a control, so enabling a view's controls reaches its buttons.
    EXPECT_FALSE(control->isA("UControl"));
    EXPECT_TRUE(control->isA("UView") && control->isA("URadioGroupControl"));
    holder->setControlsEnabled(false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(control->getButton(i)->isEnabled());
    // With bitmaps every button is a toggle switch placed by the step, as wide as its
    // bitmap and, as a switch is, one strip frame high.
    auto* small = new UDIBitmap(UPoint(12, 8), 24);
    auto* large = new UDIBitmap(UPoint(20, 16), 24);
    auto* bitmaps = new UBitmapCollection(small); // takes over each reference handed to it
    bitmaps->addBitmap(large);
    small->retain();
    bitmaps->addBitmap(small);
    URadioGroupControl pictures(URect(0, 0, 100, 90), 0, &list, bitmaps);
    for (int32_t i = 0; i < 3; ++i) {
        UControl* button = pictures.getButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isA("USwitch"));
        auto* toggle = static_cast<USwitch*>(button);
        EXPECT_EQ(toggle->getKind(), USwitchBase::kToggle);
        EXPECT_EQ(toggle->getIcon(), i == 1 ? large : small);
        EXPECT_EQ(button->getFrame(), URect(0, 30 * i, i == 1 ? 20 : 12, 30 * i + toggle->getFrameHeight()));
    }
    bitmaps->release();
    URadioGroupControl empty(URect(0, 0, 90, 20), 0, nullptr, nullptr);
    EXPECT_EQ(empty.getButton(0), nullptr);
    EXPECT_TRUE(empty.getValue()->isA("UStringListValue"));
    window->removeChild(holder);
    holder->release();
}

TEST_F(CheckBoxes, AValueGroupLeavesAtMostOneValueSet)
{
    UIntValue a(0, 5), b(0, 5), c(0, 5), outsider(0, 5);
    {
        auto* set = new URadioValueGroup();
        set->append(&a);
        set->append(&b);
        set->append(&c);
        set->append(&b);
        EXPECT_EQ(set->getCount(), 3);
        a.setValue(3);
        deliver();
        b.setValue(4);
        deliver();
        EXPECT_EQ(a.getValue(), 0);
        EXPECT_EQ(b.getValue(), 4);
        b.setValue(0); // going to 0 touches nobody
        c.setValue(0);
        deliver();
        EXPECT_EQ(b.getValue() + c.getValue(), 0);
        set->release();
    }
    a.setValue(2); // the group is gone: nothing follows
    deliver();
    EXPECT_EQ(a.getValue(), 2);
}

TEST(Transforms, RectsMapBackByAxisAndValuesTruncate)
{
    struct Case {
        UPoint origin, scale;
        URect device, logical;
    } cases[] = {
        {UPoint(10, 20), UPoint(1, 1), URect(15, 25, 35, 45), URect(5, 5, 25, 25)},
        {UPoint(10, 0), UPoint(2, 1), URect(30, 0, 50, 10), URect(10, 0, 20, 10)},
        {UPoint(0, 0), UPoint(-1, 3), URect(-5, 7, -2, 8), URect(5, 2, 2, 2)},    // -1 negates, 7/3 truncates
        {UPoint(0, 0), UPoint(2, 2), URect(-3, -1, 3, 1), URect(-1, 0, 1, 0)},    // toward zero
        {UPoint(4, 4), UPoint(0, 1), URect(9, 9, 30, 30), URect(0, 5, 0, 26)},    // a zero scale: the origin
    };
    for (const Case& c : cases) {
        UTransform2D t(c.origin);
        t.scale(c.scale);
        URect r = c.device;
        t.untransformRect(r);
        EXPECT_EQ(r, c.logical) << c.scale.x << "," << c.scale.y;
    }
    UTransform2D t;
    t.scale(UPoint(2, 1));
    t.scale(UPoint(2, 3));
    EXPECT_EQ(t.scaleX, 4);
    EXPECT_EQ(t.scaleY, 3);
    t.translate(UPoint(5, 6));
    t.reset();
    EXPECT_EQ(t.scaleX + t.scaleY, 2);
    EXPECT_EQ(t.originX + t.originY, 0);
    UTransform identity;
    EXPECT_EQ(identity.transform(-7), -7);
    EXPECT_EQ(identity.transformFloat(2.7f), 2.0f);
    EXPECT_EQ(identity.transformFloat(-2.7f), -2.0f);
    EXPECT_EQ(identity.transformFloat(1e20f), 2147483647.0f);
}

}} // namespace
} // namespace lumetra::testing
