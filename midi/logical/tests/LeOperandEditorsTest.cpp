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

#include <initializer_list>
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

// One cell of a token: the token as the window makes it, the column clicked, the editor.
template <class Token>
struct EditorCase {
    const char* what;
    Token* (*make)();
    int32_t column;
    Expected expected;
};

// Each case's token asked for its cell's editor: the control, the operand it is bound to,
// its alignment, and the token keeping the one reference.
template <class Token>
void checkEditors(std::initializer_list<EditorCase<Token>> cases)
{
    const URect cell(0, 0, 80, 16);
    for (const EditorCase<Token>& c : cases) {
        SCOPED_TRACE(c.what);
        Token* token = c.make();
        CmObject* editor = token->createEditor(cell, c.column);
        EXPECT_EQ(controlOf(editor), c.expected.control);
        EXPECT_EQ(token->getEditor(), editor) << "the token keeps the editor it answers";
        if (auto* control = dynamic_cast<UControl*>(editor)) {
            EXPECT_EQ(editor->getRetainCount(), 1) << "the token holds the one reference";
            EXPECT_EQ(control->getValue(), c.expected.operand == 1 ? token->getOperand1() : token->getOperand2());
            if (auto* text = dynamic_cast<UTextDisplay*>(control)) {
                EXPECT_EQ(text->getAlignment() == UTextDisplay::kAlignLeft, c.expected.left);
            }
        }
        token->release();
    }
}

// A condition made as the parser makes it (215: the default operator), or given its operator
// as the window's operator menu gives it; an action given its code as the action menu does.
template <class T, int32_t... arguments>
leConditionTarget* made()
{
    return new T(arguments...);
}
template <class T, int32_t kindHint, int32_t op>
leConditionTarget* withOperator()
{
    auto* condition = new T(kLeOperatorEnd);
    condition->setOperator(kindHint, op);
    return condition;
}
template <class T, int32_t kindHint, int32_t code>
leActionBase* withAction()
{
    auto* action = new T;
    action->setAction(kindHint, code);
    return action;
}
// The bases, with operands they could edit.
template <class T>
T* base()
{
    auto* token = new T;
    token->setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127));
    return token;
}

TEST(LeOperandEditors, EachConditionTargetEditsItsOperandsWithItsControl)
{
    constexpr Control time = Control::time, text = Control::text, menu = Control::menu, none = Control::none;
    checkEditors<leConditionTarget>({
        {"a position is a time", &made<lePositionTarget, kLeEqual>, 3, {time, 1, true}},
        {"a position range's end is a time", &made<lePositionTarget, kLeInside>, 4, {time, 2, true}},
        {"a bar range is typed ticks", &withOperator<lePositionTarget, 128, kLeInsideBarRange>, 3, {text, 1, true}},
        {"an outside bar range's end", &withOperator<lePositionTarget, 128, kLeOutsideBarRange>, 4, {text, 2, true}},
        {"a value 1 range's end", &made<leValue1Target, kLeInside>, 4, {text, 2, true}},
        {"a pitch class of notes", &withOperator<leValue1Target, 1, kLeNoteEqual>, 3, {text, 1, true}},
        {"a velocity", &made<leValue2Target, kLeOperatorEnd>, 3, {text, 1, true}},
        {"an off velocity", &made<leValue3Target, kLeOperatorEnd>, 3, {text, 1, true}},
        {"a channel", &made<leChannelTarget, kLeOperatorEnd>, 3, {text, 1, true}},
        {"a length", &withOperator<leLengthTarget, 1, kLeBigger>, 3, {text, 1, true}},
        {"a property is chosen", &withOperator<leFlagsTarget, 128, kLeFlagSet>, 3, {menu, 1, false}},
        {"a type is chosen", &made<leTypesTarget, kLeEqual, 2>, 3, {menu, 1, false}},
        {"a type's second operand too", &made<leTypesTarget, kLeEqual, 2>, 4, {menu, 2, false}},
        {"the column before the operands", &made<leValue1Target, kLeEqual>, 2, {none, 0, false}},
        {"the column after them", &made<leTypesTarget, kLeEqual, 0>, 5, {none, 0, false}},
        {"the abstract base edits nothing", &base<leConditionTarget>, 3, {none, 0, false}},
        {"no operand to edit", &made<leValue2Target>, 3, {none, 0, false}},
    });
}

TEST(LeOperandEditors, EachActionTargetEditsItsOperandsWithItsControl)
{
    constexpr Control time = Control::time, text = Control::text, menu = Control::menu, none = Control::none;
    checkEditors<leActionBase>({
        {"a position set to a time", &withAction<leActionTargetStart, 128, 312>, 2, {time, 1, true}},
        {"the unused second operand of a time", &withAction<leActionTargetStart, 128, 312>, 3, {text, 2, true}},
        {"a position moved by ticks", &withAction<leActionTargetStart, 128, 304>, 2, {text, 1, true}},
        {"a length", &withAction<leActionTargetLength, 1, 307>, 2, {text, 1, true}},
        {"a scale's root key is chosen", &withAction<leActionTargetValue1, 1, 314>, 2, {menu, 1, false}},
        {"and its scale", &withAction<leActionTargetValue1, 1, 314>, 3, {menu, 2, false}},
        {"a note set to a pitch", &withAction<leActionTargetValue1, 1, 312>, 2, {text, 1, true}},
        {"a random range's end", &withAction<leActionTargetValue2, 128, 311>, 3, {text, 2, true}},
        {"a value 3", &withAction<leActionTargetValue3, 128, 304>, 2, {text, 1, true}},
        {"a channel", &withAction<leActionTargetChannel, 128, 312>, 2, {text, 1, true}},
        {"a type is chosen", &withAction<leActionTargetTypes, 128, 312>, 2, {menu, 1, false}},
        {"a type's second operand is typed", &withAction<leActionTargetTypes, 128, 312>, 3, {text, 2, true}},
        {"a property has no editor", &withAction<leActionTargetFlags, 128, 323>, 2, {none, 0, false}},
        {"the column before the operands", &withAction<leActionTargetValue1, 128, 304>, 1, {none, 0, false}},
        {"the column after them", &withAction<leActionTargetValue1, 128, 304>, 4, {none, 0, false}},
        {"the base edits nothing", &base<leActionBase>, 2, {none, 0, false}},
    });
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
    // The script keeps the stored number, which it reads back; the shown text is 1-16.
    EXPECT_EQ(script(condition), " Channel = 15 ");
    CmStr shown;
    condition.appendText(shown, false);
    EXPECT_STREQ(shown.text(), " Channel Equal 16 ");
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
