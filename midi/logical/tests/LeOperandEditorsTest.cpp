// The tokens' in-place operand editors: which control each condition and action target
// gives for a cell, bound to which operand, kept as the token's one reference; and a user
// editing the operands through them in a window: a type chosen from the selector's menu,
// a channel typed into the text edit.
#include "editors/eventframework/TTimeControl.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/ui/LeMenuSelector.h"
#include "midi/setup/PMidiValues.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UTextEdit.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

enum class Control { none, text, time, menu };

Control controlOf(const CmObject* editor)
{
    if (!editor)
        return Control::none;
    if (dynamic_cast<const TTimeControl*>(editor))
        return Control::time;
    if (dynamic_cast<const UTextEdit*>(editor))
        return Control::text;
    if (dynamic_cast<const LeMenuSelector*>(editor))
        return Control::menu;
    ADD_FAILURE() << "an editor of another class";
    return Control::none;
}

struct Expected {
    Control control;
    int32_t operand; // 1 or 2: the operand the control is bound to; 0 for none
    bool left;       // a text or time control's text aligned left
};

// Checks the editor a token answered for a cell against what the case expects.
template <class Token>
void checkEditor(Token& token, CmObject* editor, const Expected& expected)
{
    ASSERT_EQ(controlOf(editor), expected.control);
    EXPECT_EQ(token.getEditor(), editor) << "the token keeps the editor it answers";
    if (!editor)
        return;
    EXPECT_EQ(editor->getRetainCount(), 1) << "the token holds the one reference";
    auto* control = static_cast<UControl*>(editor);
    EXPECT_EQ(control->getValue(), expected.operand == 1 ? token.getOperand1() : token.getOperand2());
    if (auto* text = dynamic_cast<UTextDisplay*>(control)) {
        EXPECT_EQ(text->getAlignment() == UTextDisplay::kAlignLeft, expected.left);
    }
}

TEST(LeOperandEditors, EachConditionTargetEditsItsOperandsWithItsControl)
{
    const URect cell(0, 0, 80, 16);
    const struct {
        const char* what;
        std::function<leConditionTarget*()> make;
        int32_t column;
        Expected expected;
    } cases[] = {
        {"a position is a time", [] { return new lePositionTarget(kLeEqual); }, 3, {Control::time, 1, true}},
        {"a position range's end is a time", [] { return new lePositionTarget(kLeInside); }, 4, {Control::time, 2, true}},
        {"a bar range is typed ticks",
         [] {
             auto* c = new lePositionTarget(kLeOperatorEnd);
             c->setOperator(128, kLeInsideBarRange);
             return c;
         },
         3, {Control::text, 1, true}},
        {"an outside bar range's end is typed",
         [] {
             auto* c = new lePositionTarget(kLeOperatorEnd);
             c->setOperator(128, kLeOutsideBarRange);
             return c;
         },
         4, {Control::text, 2, true}},
        {"a value 1 range's end", [] { return new leValue1Target(kLeInside); }, 4, {Control::text, 2, true}},
        {"a pitch class of notes",
         [] {
             auto* c = new leValue1Target(kLeOperatorEnd);
             c->setOperator(1, kLeNoteEqual);
             return c;
         },
         3, {Control::text, 1, true}},
        {"a velocity", [] { return new leValue2Target(kLeOperatorEnd); }, 3, {Control::text, 1, true}},
        {"an off velocity", [] { return new leValue3Target(kLeOperatorEnd); }, 3, {Control::text, 1, true}},
        {"a channel", [] { return new leChannelTarget(kLeOperatorEnd); }, 3, {Control::text, 1, true}},
        {"a length",
         [] {
             auto* c = new leLengthTarget(kLeOperatorEnd);
             c->setOperator(1, kLeBigger);
             return c;
         },
         3, {Control::text, 1, true}},
        {"a property is chosen",
         [] {
             auto* c = new leFlagsTarget(kLeFlagSet);
             c->setOperator(128, kLeFlagSet);
             return c;
         },
         3, {Control::menu, 1, false}},
        {"a type is chosen", [] { return new leTypesTarget(kLeEqual, 2); }, 3, {Control::menu, 1, false}},
        {"a type's second operand too", [] { return new leTypesTarget(kLeEqual, 2); }, 4, {Control::menu, 2, false}},
        {"the column before the operands", [] { return new leValue1Target(kLeEqual); }, 2, {Control::none, 0, false}},
        {"the column after them", [] { return new leTypesTarget(kLeEqual, 0); }, 5, {Control::none, 0, false}},
        {"the abstract base edits nothing",
         [] {
             auto* c = new leConditionTarget;
             c->setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127));
             return c;
         },
         3, {Control::none, 0, false}},
        {"no operand to edit", [] { return new leValue2Target; }, 3, {Control::none, 0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        leConditionTarget* token = c.make();
        checkEditor(*token, token->createEditor(cell, c.column), c.expected);
        token->release();
    }
}

TEST(LeOperandEditors, EachActionTargetEditsItsOperandsWithItsControl)
{
    const URect cell(0, 0, 80, 16);
    auto action = [](leActionBase* token, int32_t hint, int32_t code) {
        token->setAction(hint, code);
        return token;
    };
    const struct {
        const char* what;
        std::function<leActionBase*()> make;
        int32_t column;
        Expected expected;
    } cases[] = {
        {"a position set to a time", [&] { return action(new leActionTargetStart, 128, 312); }, 2, {Control::time, 1, true}},
        {"the unused second operand of a time", [&] { return action(new leActionTargetStart, 128, 312); }, 3, {Control::text, 2, true}},
        {"a position moved by ticks", [&] { return action(new leActionTargetStart, 128, 304); }, 2, {Control::text, 1, true}},
        {"a length", [&] { return action(new leActionTargetLength, 1, 307); }, 2, {Control::text, 1, true}},
        {"a scale's root key is chosen", [&] { return action(new leActionTargetValue1, 1, 314); }, 2, {Control::menu, 1, false}},
        {"and its scale", [&] { return action(new leActionTargetValue1, 1, 314); }, 3, {Control::menu, 2, false}},
        {"a note set to a pitch", [&] { return action(new leActionTargetValue1, 1, 312); }, 2, {Control::text, 1, true}},
        {"a random range's end", [&] { return action(new leActionTargetValue2, 128, 311); }, 3, {Control::text, 2, true}},
        {"a value 3", [&] { return action(new leActionTargetValue3, 128, 304); }, 2, {Control::text, 1, true}},
        {"a channel", [&] { return action(new leActionTargetChannel, 128, 312); }, 2, {Control::text, 1, true}},
        {"a type is chosen", [&] { return action(new leActionTargetTypes, 128, 312); }, 2, {Control::menu, 1, false}},
        {"a type's second operand is typed", [&] { return action(new leActionTargetTypes, 128, 312); }, 3, {Control::text, 2, true}},
        {"a property has no editor", [&] { return action(new leActionTargetFlags, 128, 323); }, 2, {Control::none, 0, false}},
        {"the column before the operands", [&] { return action(new leActionTargetValue1, 128, 304); }, 1, {Control::none, 0, false}},
        {"the column after them", [&] { return action(new leActionTargetValue1, 128, 304); }, 4, {Control::none, 0, false}},
        {"the base edits nothing",
         [] {
             auto* a = new leActionBase;
             a->setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127));
             return a;
         },
         2, {Control::none, 0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        leActionBase* token = c.make();
        checkEditor(*token, token->createEditor(cell, c.column), c.expected);
        token->release();
    }
}

TEST(LeOperandEditors, ANewEditorGivesBackThePreviousOne)
{
    leChannelTarget condition(kLeEqual);
    CmObject* first = condition.createEditor(URect(0, 0, 40, 16), 3);
    ASSERT_NE(first, nullptr);
    first->retain(); // as the list view holding it in its cell does
    CmObject* second = condition.createEditor(URect(0, 0, 40, 16), 4);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getRetainCount(), 1) << "the token gave its reference back";
    EXPECT_EQ(condition.createEditor(URect(0, 0, 40, 16), 0), nullptr);
    EXPECT_EQ(condition.getEditor(), nullptr) << "a cell without an editor gives the old one back too";
    first->release();

    leActionTargetValue2 action;
    action.setAction(128, 304);
    CmObject* edit = action.createEditor(URect(0, 0, 40, 16), 2);
    edit->retain();
    EXPECT_EQ(action.createEditor(URect(0, 0, 40, 16), 3)->getRetainCount(), 1);
    EXPECT_EQ(edit->getRetainCount(), 1);
    edit->release();
}

// The editors placed over a cell of a window, as the list views place them, and used.
class EditorsInAWindow : public WindowTest {
protected:
    EditorsInAWindow()
    {
        window = open<UDocWindow>(URect(100, 100, 500, 400), "Logical Editor");
        run();
    }
    // Places the token's editor of the column over a cell of the window.
    template <class Token>
    UView* place(Token& token, int32_t column)
    {
        auto* editor = dynamic_cast<UView*>(token.createEditor(URect(20, 40, 140, 56), column));
        EXPECT_NE(editor, nullptr);
        if (editor)
            window->addChild(editor);
        run();
        return editor;
    }
    static UPoint origin(const UView* view)
    {
        UPoint p(0, 0);
        view->localToGlobal(p);
        return p;
    }
    static std::string script(leConditionTarget& token)
    {
        CmStr text;
        token.appendText(text, true);
        return text.text();
    }
    UDocWindow* window = nullptr;
};

TEST_F(EditorsInAWindow, AClickOnATypeCellChoosesTheTypeFromTheMenu)
{
    leTypesTarget condition(kLeEqual, 0);
    UView* selector = place(condition, 3);
    ASSERT_NE(selector, nullptr);
    // The menu opens with its first item over the selector's corner: the user presses
    // there and lets go on the third item, "Controller".
    const UPoint at = origin(selector);
    host.hold(500)
        .press(raster::pt(at.x + 5, at.y + 5))
        .moveTo(raster::pt(at.x + 30, at.y + 2 * ui::kMenuItemHeight + 8), 100)
        .hold(50)
        .release();
    run();
    auto* type = static_cast<LeTypeValue*>(condition.getOperand1());
    EXPECT_EQ(type->getIndex(), 2);
    EXPECT_EQ(type->getValue(), 0xB0);
    EXPECT_EQ(script(condition), " Type = Controller");

    // Pressed and let go far from the menu: nothing is chosen, the type stays.
    host.hold(500).press(raster::pt(at.x + 5, at.y + 5)).moveTo(raster::pt(5, 700), 100).hold(50).release();
    run();
    EXPECT_EQ(type->getIndex(), 2);
    window->removeChild(selector);
    run();
}

TEST_F(EditorsInAWindow, AChannelTypedIntoItsCellIsStoredOneLower)
{
    leChannelTarget condition(kLeEqual);
    UView* edit = place(condition, 3);
    ASSERT_NE(edit, nullptr);
    const UPoint at = origin(edit);
    host.hold(1000).click(raster::pt(at.x + 20, at.y + 8)).type("16");
    host.key(ui::kKeyReturn);
    run();
    EXPECT_EQ(condition.getOperand1()->getValue(), 15);
    EXPECT_EQ(script(condition), " Channel = 16 ");
    // A channel outside 1-16 leaves the operand as it was.
    host.hold(1000).click(raster::pt(at.x + 20, at.y + 8)).type("17");
    host.key(ui::kKeyReturn);
    run();
    EXPECT_EQ(condition.getOperand1()->getValue(), 15);
    window->removeChild(edit);
    run();
}

}} // namespace
} // namespace lumetra::testing
