// The controls of the value preferences' kinds: which class each kind makes and where,
// the slider row's bounds at both label widths, the framed slider, the live button that
// changes its setting at once while Apply and Defaults leave it alone.
#include "framework/tests/dialogs/DialogTestSupport.h"

#include "framework/GPreference.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

std::vector<std::string> childClasses(UView* view)
{
    std::vector<UView*> children;
    view->getChildren(children);
    std::vector<std::string> out;
    for (UView* child : children)
        out.emplace_back(child->getClassName());
    return out;
}

class PreferenceEditorTest : public DialogTest {
protected:
    ~PreferenceEditorTest() override { GPreferenceValue::setLabelWidth(GPreferenceValue::kLabelWidth); }
    int32_t rowHeight() { return UScheme::getCurrentScheme()->getMetric(3); }
};

TEST_F(PreferenceEditorTest, EachKindMakesItsControlForTheRow)
{
    const int32_t h = rowHeight();
    struct Case {
        int32_t kind;
        const char* className;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {0, "UCheckBox", {}},   {1, "UTextEdit", {}}, {2, "UOptionMenu", {}}, {3, "UValueBox", {}},
        {4, "UView", {"ULabel", "USlider", "ULabel", "ULabel"}}, {5, "UView", {"UFrame"}},
        {6, "UTextButton", {}},
    };
    for (const Case& c : cases) {
        auto* preference = new GPreferenceValue(c.kind, "Setting", nullptr);
        CmObject* made = preference->createEditor(8, 8, 300, 8 + h);
        auto* view = dynamic_cast<UView*>(made);
        ASSERT_NE(view, nullptr) << c.kind;
        EXPECT_STREQ(view->getClassName(), c.className) << c.kind;
        EXPECT_EQ(childClasses(view), c.children) << c.kind;
        EXPECT_EQ(view->getFrame().left, 8) << c.kind;
        EXPECT_EQ(view->getFrame().top, 8) << c.kind;
        ASSERT_NE(preference->getEditValue(), nullptr);
        if (auto* control = dynamic_cast<UControl*>(view)) {
            EXPECT_EQ(control->getValue(), preference->getEditValue()) << c.kind;
        }
        view->release();
        preference->closeEditor();
        EXPECT_EQ(preference->getEditValue(), nullptr);
        preference->release();
    }
    // A kind outside 0 to 6 makes no control.
    auto* other = new GPreferenceValue(7, "Other", nullptr);
    EXPECT_EQ(other->createEditor(0, 0, 300, h), nullptr);
    other->release();
}

TEST_F(PreferenceEditorTest, TheSliderRowEndsAtTwiceTheLabelWidthLessTwentySix)
{
    const int32_t h = rowHeight();
    for (const int32_t width : {GPreferenceValue::kLabelWidth, GPreferenceValue::kJapaneseLabelWidth}) {
        GPreferenceValue::setLabelWidth(width);
        auto* preference = new GPreferenceValue(4, "Level", nullptr);
        auto* row = static_cast<UView*>(preference->createEditor(0, 0, 400, h));
        std::vector<UView*> children;
        row->getChildren(children);
        ASSERT_EQ(children.size(), 4u);
        EXPECT_EQ(children[1]->getFrame().left, 20);
        EXPECT_EQ(children[1]->getFrame().right, 2 * width - 26) << width;
        EXPECT_EQ(children[2]->getFrame().left, 2 * width - 26 + 3);
        EXPECT_STREQ(children[0]->getName().text(), "min");
        EXPECT_STREQ(children[2]->getName().text(), "max");
        EXPECT_EQ(children[3]->getFrame().left, children[2]->getFrame().right + 10);
        EXPECT_STREQ(children[3]->getName().text(), "Level");
        row->release();
        preference->release();
    }
}

TEST_F(PreferenceEditorTest, TheFramedSliderShowsTheValueBelowTheSlider)
{
    const int32_t h = rowHeight();
    const int32_t m = UScheme::getCurrentScheme()->getMetric(0);
    auto* preference = new GPreferenceValue(5, "Zoom", nullptr);
    auto* holder = static_cast<UView*>(preference->createEditor(0, 0, 300, h));
    auto* frame = holder->getFirstChild();
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->getName().text(), "Zoom");
    EXPECT_EQ(childClasses(frame), (std::vector<std::string>{"USlider", "UTextDisplay"}));
    std::vector<UView*> inside;
    frame->getChildren(inside);
    EXPECT_EQ(inside[0]->getFrame(), URect(m, m, m + 2 * GPreferenceValue::kLabelWidth, m + h));
    EXPECT_EQ(inside[1]->getFrame().top, m + h);
    EXPECT_EQ(holder->getWidth(), frame->getFrame().getWidth());
    holder->release();
    preference->release();
}

TEST_F(PreferenceEditorTest, TheLiveButtonActsAtOnceAndApplyAndDefaultsLeaveIt)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    auto* preference = new GPreferenceValue(GPreferenceValue::kLiveKind, "Reset Devices Now", nullptr);
    auto* button = static_cast<UControl*>(preference->createEditor(10, 10, 300, 30));
    const int32_t width = std::max(scheme->getMetric(2),
                                   2 * scheme->getMetric(0) + measureTextWidth(scheme->getFont(1), "Reset Devices Now"));
    EXPECT_EQ(button->getFrame(), URect(10, 10, 10 + width, 10 + scheme->getMetric(1)));
    button->getValue()->changeValue(1);
    EXPECT_EQ(preference->getValue()->getValue(), 1);
    preference->resetToDefault();
    preference->apply();
    EXPECT_EQ(preference->getValue()->getValue(), 1);
    EXPECT_EQ(preference->getEditValue()->getValue(), 1);
    button->release();
    preference->release();
}

}} // namespace
} // namespace lumetra::testing
