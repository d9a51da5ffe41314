/*
 * Shows a preset's conditions and actions as tables with "Add Line" and "Delete Line" buttons and,
 * in expert mode, a script text. A list view owns the layout and the row commands, while its
 * definition supplies the cell texts, draws them and edits them by menu or by an editor placed in
 * the cell. Both work directly on the preset's token lists; the view depends on the preset and
 * refreshes when it announces a change. A filter row is the number of a condition, not its place
 * in the token list, which also holds brackets and and/or tokens. An action row is its list index.
 */
#include "midi/logical/ui/PLogicalEditLists.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/ui/LeMenuSelector.h"
#include "editors/eventframework/PBarRange.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UMenu.h"

#include <algorithm>

namespace lumetra {

namespace {

UTranslatedString kAddLine{"Add Line"};
UTranslatedString kDeleteLine{"Delete Line"};
UTranslatedString kAllOff{"All Off"};

constexpr int32_t kButtonWidth = 90;
constexpr int32_t kScriptHeight = 40;
constexpr int32_t kCellTextInset = 3;

// The items are tagged 0, 1, 2 and so on, so the result is an index into the texts. The cell is in
// the coordinates of the given view and is converted to global ones for the pop-up.
int32_t popUpMenu(const std::vector<std::string>& texts, const URect& cell, UView* in)
{
    auto* menu = new UMenu;
    int32_t tag = 0;
    for (const std::string& text : texts)
        menu->appendItem(text.c_str(), tag++);
    UPoint where(cell.left, cell.top);
    if (in)
        in->localToGlobal(where);
    const int32_t chosen = menu->popUp(where, -1, nullptr);
    menu->release();
    return chosen;
}

// The menu used by all cell choices here, replaceable through leSetCellMenu().
LeCellMenu gCellMenu = &popUpMenu;

// Gives 0 for an index outside the list or an object that is no token, so a scan over closing
// brackets can run past the last token without a bound of its own.
int32_t kindAt(const CmArray& list, int32_t index)
{
    auto* token = index >= 0 && index < list.getCount() ? dynamic_cast<leToken*>(list.at(index)) : nullptr;
    return token ? token->getKind() : 0;
}

void drawText(UDrawPort* port, const std::string& text, const URect& cell)
{
    if (port && !text.empty())
        port->drawTextInRect(text.c_str(), cell, 1, kCellTextInset);
}

// The two operators for which the "Bar Range" column draws a graphic and offers an editor.
bool isBarRange(int32_t op) { return op == kLeInsideBarRange || op == kLeOutsideBarRange; }

// The signature in force at a tick of the transport's map; 4/4 without one.
TBarPosition signatureAt(int32_t ticks)
{
    TBarPosition bar;
    if (TSignatureMap* map = TGTransport::instance().getSignatureMap())
        map->getBarPosition(ticks, bar);
    return bar;
}

// Copies of a value that a drawing may limit to its bar without touching the operand.
UValue* drawnCopy(const UValue* value) { return value ? dynamic_cast<UValue*>(value->clone()) : nullptr; }

// How many parameter cells a condition uses. The range test depends on the operator codes from
// kLeInsideBarRange to kLeOutside being consecutive, so a code inserted between them would count
// as having two operands.
int32_t conditionOperands(int32_t op)
{
    if (op >= kLeInsideBarRange && op <= kLeOutside)
        return 2;
    return op == kLeAllTypes ? 0 : 1;
}

// The targets a list offers, in menu order; live presets have no position or length.
std::vector<int32_t> targets(const logicalPreset& preset, bool conditions)
{
    // An ordinary preset gets eight targets for conditions and seven for actions; a live one gets
    // six and five, without position and length.
    std::vector<int32_t> codes;
    if (!preset.context.liveInput)
        codes = {kLeTargetPosition, kLeTargetLength};
    for (int32_t code : {kLeTargetValue1, kLeTargetValue2, kLeTargetChannel, kLeTargetType})
        codes.push_back(code);
    if (conditions)
        codes.push_back(kLeTargetFlag);
    codes.push_back(kLeTargetValue3);
    return codes;
}

std::vector<std::string> textsOf(const std::vector<int32_t>& codes)
{
    std::vector<std::string> texts;
    for (int32_t code : codes)
        texts.emplace_back(leCodeText(code, false));
    return texts;
}

// The codes of a list ended by `end` (at most `room`), offered as their display texts at the
// cell; the code chosen, or -1.
int32_t chooseCode(const int32_t* codes, int32_t room, int32_t end, const URect& cell, UView* in)
{
    // The scan stops at the end code or at the given room, whichever comes first. The menu answers
    // with an index, which is turned back into the code at that place: choosing the second item
    // gives codes[1].
    std::vector<int32_t> offered;
    for (int32_t i = 0; i < room && codes[i] != end; ++i)
        offered.push_back(codes[i]);
    const int32_t chosen = leChooseFromMenu(textsOf(offered), cell, in);
    return chosen >= 0 && size_t(chosen) < offered.size() ? offered[size_t(chosen)] : -1;
}

} // namespace

// Asks the control scheme for the button and falls back to a plain control if it yields something
// else, which is then released. The parent's tree holds the button, so the returned pointer is not
// for the caller to release. Presses reach the owner's update() under the tag.
UControl* leMakeButton(UView& parent, const URect& frame, const char* text, CmObject* owner, int32_t tag)
{
    UView* view = controlScheme(parent).createControl(0, frame, 0, nullptr, text);
    auto* button = dynamic_cast<UControl*>(view);
    if (!button) {
        if (view)
            view->release();
        button = new UControl(frame, text, nullptr);
    }
    button->setOwner(owner, tag);
    parent.addChild(button);
    return button;
}

// A null menu restores the built-in pop-up, so gCellMenu can be called without a check.
void leSetCellMenu(LeCellMenu menu) { gCellMenu = menu ? menu : &popUpMenu; }

int32_t leChooseFromMenu(const std::vector<std::string>& texts, const URect& cell, UView* in)
{
    return gCellMenu(texts, cell, in);
}

// Brackets and and/or tokens are skipped: "( A and B )" has five tokens but counts two rows.
int32_t leConditionCount(const logicalPreset& preset)
{
    int32_t count = 0;
    const CmArray& list = preset.conditions();
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* token = dynamic_cast<leToken*>(list.at(i)); token && token->asCondition())
            ++count;
    return count;
}

// --- Definitions ------------------------------------------------------------------------------

bool PLogicalEditListDef::editCell(const URect& cell, int32_t column, int32_t row, bool)
{
    if (!preset_ || row < 0)
        return false;
    // The first click on a row just arms it; a further click on the same row edits the cell.
    // Clicking another row arms that one instead.
    if (row != armed_) {
        armed_ = row;
        return true;
    }
    const bool edited = edit(cell, column, row);
    if (edited) {
        changedRow(row);
        // The announcement goes out from the list view that contains the table, because that is
        // what the dialog of an effect listens to.
        if (UMatrixView* view = getView(); view && view->getParent())
            view->getParent()->changed(1);
    }
    return true;
}

void PLogicalEditListDef::changedRow(int32_t row)
{
    if (UMatrixView* view = getView())
        view->redrawRow(row);
}

// Puts an operand's editor into the table and makes this definition the owner of its value, so
// that edits arrive in update() under the tag. A null editor is ignored.
void PLogicalEditListDef::placeEditor(CmObject* editor, int32_t column, int32_t row, int32_t tag)
{
    auto* view = dynamic_cast<UView*>(editor);
    if (!view)
        return;
    if (auto* control = dynamic_cast<UControl*>(view))
        if (UValue* value = control->getValue())
            value->setOwner(this, tag);
    // Set before the selector opens below, since a choice made there can call update(), which
    // redraws this row.
    editedRow_ = row;
    if (auto* selector = dynamic_cast<LeMenuSelector*>(view)) {
        // A choice opens at once and is gone again once taken.
        selector->onMouseDown(UPoint(0, 0));
        editedRow_ = -1;
        return;
    }
    (void)column;
    // The token keeps its editor; the table takes a reference of its own.
    if (UMatrixView* matrix = getView()) {
        view->retain();
        matrix->setCellEditor(view);
    }
}

void PLogicalEditListDef::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || !preset_)
        return UMatrixDef::update(sender, hint);
    const int32_t tag = value->getTag();
    // Operand and script edits are handled alike: the kind hint may depend on them, so it is
    // renewed before the row is redrawn. Values with other tags are dropped, and senders that are
    // no values go to the base class.
    if (tag == kOperand1Tag || tag == kOperand2Tag || tag == PLogicalEditListView::kScriptTag) {
        preset_->updateKindHint();
        changed(1);
        if (editedRow_ >= 0)
            changedRow(editedRow_);
        if (UMatrixView* view = getView(); view && view->getParent())
            view->getParent()->changed(1);
    }
}

// The columns are opening brackets, target, operator, two operands, bar range, closing brackets
// and and/or. Column 5 gives an empty text because drawCell() draws it as a graphic.
std::string PLogicalEditFilterListDef::cellText(int32_t column, int32_t row) const
{
    if (!preset_)
        return {};
    int32_t opens = 0, closes = 0, logic = 0;
    leConditionTarget* condition = preset_->getConditionRow(row, opens, closes, logic);
    if (!condition)
        return {};
    CmStr text;
    switch (column) {
    case 0: return std::string(size_t(std::max(opens, 0)), '(');
    case 1: condition->getTargetName(preset_->kindHint, text); return text.text();
    case 2: return leCodeText(condition->getOperator(), false);
    case 3:
    case 4:
        // The operand index is column - 3. With a one-operand operator, column 3 passes as 1 > 0
        // and column 4 stays empty as 1 > 1 fails.
        if (conditionOperands(condition->getOperator()) > column - 3)
            condition->getOperandText(column - 3, text);
        return text.text();
    case 6: return std::string(size_t(std::max(closes, 0)), ')');
    case 7:
        // The and/or word links a row to the next one, so the last row shows none.
        if (row + 1 < leConditionCount(*preset_) && (logic == kLeAnd || logic == kLeOr))
            return leCodeText(logic, false);
        return {};
    default: return {};
    }
}

bool PLogicalEditFilterListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!preset_ || row >= leConditionCount(*preset_))
        return false;
    if (column != 5) {
        drawText(port, cellText(column, row), cell);
        return true;
    }
    int32_t opens = 0, closes = 0, logic = 0;
    leConditionTarget* condition = preset_->getConditionRow(row, opens, closes, logic);
    // Other operators leave the cell blank, but the cell still counts as drawn.
    if (!port || !condition || !isBarRange(condition->getOperator()))
        return true;
    // The two positions within one bar of the signature where the transport stands.
    const TBarPosition bar = signatureAt(int32_t(TGTransport::instance().getPositionTicks()));
    UValue* end = drawnCopy(condition->getOperand2());
    UValue* start = drawnCopy(condition->getOperand1());
    URect graphic = cell;
    graphic.inset(kCellTextInset, 4);
    if (end)
        PBarRange::drawBarRange(graphic, *port, end, start, bar.numerator, bar.denominator);
    // clone() gave these copies to this function, so they are released here; either may be null.
    for (UValue* copy : {end, start})
        if (copy)
            copy->release();
    return true;
}

bool PLogicalEditFilterListDef::editBarRange(const URect& cell, leConditionTarget& condition, int32_t row)
{
    if (!isBarRange(condition.getOperator()) || !condition.getOperand2())
        return false;
    // One bar of the signature that the song starts with; the control edits the range's end
    // with its start as the second value.
    const TBarPosition bar = signatureAt(0);
    auto* control = new PBarRange(cell, 0, condition.getOperand2(), PBarRange::kCustom, condition.getOperand1());
    control->setRange(PBarRange::kCustom, bar.numerator, bar.denominator);
    placeEditor(control, 5, row, kOperand1Tag);
    control->release(); // the table holds it while it edits
    return true;
}

// The menu's index equals the number of brackets wanted: 0 is "All Off" and 3 is three brackets.
// The brackets next to the condition on that side are removed first and the chosen number is then
// inserted.
bool PLogicalEditFilterListDef::editBrackets(const URect& cell, int32_t row, bool opening)
{
    const char* shown = opening ? "(" : ")";
    std::vector<std::string> texts{kAllOff.getText()};
    for (int32_t n = 1; n <= 3; ++n)
        texts.emplace_back(std::string(size_t(n), shown[0]));
    const int32_t chosen = leChooseFromMenu(texts, cell, getView());
    if (chosen < 0)
        return false;
    CmArray& list = preset_->conditions();
    const int32_t at = preset_->findTokenIndex(row, -1);
    if (at >= list.getCount())
        return false;
    // busy stays set while the list is between two valid states, with brackets removed but their
    // replacements not yet in; it is cleared before the brackets are normalized.
    preset_->busy = true;
    const int32_t kind = opening ? kLeOpen : kLeClose;
    int32_t place = at;
    if (opening) {
        // Steps back while removing, so place ends where the first removed bracket stood. In "( (
        // A" the condition is at 2, tokens 1 and 0 go, and new brackets are inserted at 0,
        // directly before A.
        while (place > 0 && kindAt(list, place - 1) == kind)
            list.removeAt(--place);
    } else {
        ++place;
        // The place stays the same here, since removing a token moves the next one down to it.
        while (kindAt(list, place) == kind)
            list.removeAt(place);
    }
    for (int32_t n = 0; n < chosen; ++n)
        list.insertAt(place, new leToken(kind));
    preset_->busy = false;
    // Brackets were changed on one side of one condition, so they may no longer pair up until this
    // has run.
    preset_->normalizeBrackets();
    changed(1);
    return true;
}

bool PLogicalEditFilterListDef::edit(const URect& cell, int32_t column, int32_t row)
{
    const bool expert = preset_->switchValue->getValue() != 0;
    int32_t opens = 0, closes = 0, logic = 0;
    leConditionTarget* condition = preset_->getConditionRow(row, opens, closes, logic);
    if (!condition)
        return false;
    CmArray& list = preset_->conditions();
    // Turns the row into the token's place in the list: in "( A and B" row 0 is token 1 and row 1
    // is token 3.
    const int32_t at = preset_->findTokenIndex(row, -1);
    switch (column) {
    case 0:
    // Brackets can be edited in expert mode alone; otherwise the test ends before a menu opens.
    case 6: return expert && editBrackets(cell, row, column == 0);
    case 5: return editBarRange(cell, *condition, row);
    case 1: {
        const std::vector<int32_t> codes = targets(*preset_, true);
        const int32_t target = chooseCode(codes.data(), int32_t(codes.size()), 0, cell, getView());
        // A cancelled menu gives -1 and thus no new token, and the old condition stays.
        leConditionTarget* made = target < 0 ? nullptr : leCreateConditionToken(preset_, target, kLeOperatorEnd);
        if (!made)
            return false;
        preset_->busy = true;
        // The whole condition is replaced, operator and operands included, while the brackets and
        // and/or tokens around it stay. The pointer condition must not be used after this.
        list.replaceAt(at, made);
        preset_->busy = false;
        preset_->updateKindHint();
        preset_->changed(1);
        return true;
    }
    case 2: {
        int32_t codes[16] = {};
        condition->getOperators(codes);
        // getOperators() ends its codes with kLeOperatorEnd; at most 11 of the 16 places are read.
        const int32_t op = chooseCode(codes, 11, kLeOperatorEnd, cell, getView());
        if (op < 0)
            return false;
        preset_->busy = true;
        condition->setOperator(preset_->kindHint, op);
        preset_->busy = false;
        preset_->updateKindHint();
        preset_->changed(1);
        return true;
    }
    case 3:
    case 4:
        // A cell without an operand refuses the edit: with a one-operand operator, column 4 gives
        // 1 <= 1.
        if (conditionOperands(condition->getOperator()) <= column - 3)
            return false;
        placeEditor(condition->createEditor(cell, column), column, row, column == 3 ? kOperand1Tag : kOperand2Tag);
        return true;
    case 7: {
        if (row + 1 >= leConditionCount(*preset_))
            return false;
        // Walks from the condition over closing brackets to the first and/or token and flips it:
        // in "A ) and ( B" row 0 turns "and" into "or". Meeting the next condition first means
        // that there is nothing to flip.
        for (int32_t i = at + 1; i < list.getCount(); ++i) {
            auto* token = dynamic_cast<leToken*>(list.at(i));
            if (!token || token->getKind() == kLeCondition)
                return false;
            if (token->getKind() == kLeAnd || token->getKind() == kLeOr) {
                token->setKind(token->getKind() == kLeAnd ? kLeOr : kLeAnd);
                preset_->changed(1);
                return true;
            }
        }
        return false;
    }
    default: return false;
    }
}

// An action's row is its index in the list, so no search is needed. The parameter columns show a
// text just as far as the operation has operands: with one operand, column 2 is filled and column
// 3 is empty.
std::string PLogicalEditActionListDef::cellText(int32_t column, int32_t row) const
{
    auto* action = preset_ && row >= 0 && row < preset_->actions().getCount()
                       ? dynamic_cast<leActionBase*>(preset_->actions().at(row))
                       : nullptr;
    if (!action)
        return {};
    CmStr text;
    switch (column) {
    case 0: return leCodeText(action->getTarget(), false);
    case 1: return leCodeText(action->getAction(), false);
    case 2:
    case 3:
        if (leActionOperandCount(action->getAction()) > column - 2)
            action->getOperandText(column - 2, text);
        return text.text();
    default: return {};
    }
}

bool PLogicalEditActionListDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    if (!preset_ || row >= preset_->actions().getCount())
        return false;
    drawText(port, cellText(column, row), cell);
    return true;
}

// Choosing a target replaces the whole action, whereas choosing an operation changes the existing
// action in place. Both then have the preset announce the change, which refreshes the view.
bool PLogicalEditActionListDef::edit(const URect& cell, int32_t column, int32_t row)
{
    CmArray& list = preset_->actions();
    auto* action = row < list.getCount() ? dynamic_cast<leActionBase*>(list.at(row)) : nullptr;
    if (!action)
        return false;
    switch (column) {
    case 0: {
        const std::vector<int32_t> codes = targets(*preset_, false);
        const int32_t target = chooseCode(codes.data(), int32_t(codes.size()), 0, cell, getView());
        leActionBase* made = target < 0 ? nullptr : leCreateActionToken(preset_, target, kLeOperatorEnd);
        if (!made)
            return false;
        list.replaceAt(row, made);
        preset_->changed(1);
        return true;
    }
    case 1: {
        int32_t codes[20] = {};
        // The codes end with kLeActionEnd; at most 16 of the 20 places are read.
        action->getActions(codes);
        const int32_t code = chooseCode(codes, 16, kLeActionEnd, cell, getView());
        if (code < 0)
            return false;
        action->setAction(preset_->kindHint, code);
        // Comes after setAction(), so that the operands cached are those of the new operation.
        action->cacheOperands();
        preset_->changed(1);
        return true;
    }
    case 2:
    case 3:
        // If the action makes no editor for the cell, placeEditor() does nothing.
        placeEditor(action->createEditor(cell, column), column, row, column == 2 ? kOperand1Tag : kOperand2Tag);
        return true;
    default: return false;
    }
}

// --- Views ------------------------------------------------------------------------------------

PLogicalEditListView::PLogicalEditListView(const URect& frame, logicalPreset* preset)
    : UView(frame, nullptr), preset_(preset)
{
    if (preset_) {
        // The view holds a reference of its own because the preset can be replaced elsewhere while
        // the view still exists; the destructor undoes both steps in reverse.
        preset_->retain();
        preset_->addDependent(this);
    }
}

PLogicalEditListView::~PLogicalEditListView()
{
    if (preset_) {
        preset_->removeDependent(this);
        preset_->release();
    }
    for (CmObject* object : owned_) {
        // The owner is cleared first: another holder may keep the value beyond this release, and
        // it must not report to a destroyed view.
        if (auto* value = dynamic_cast<UValue*>(object))
            value->setOwner(nullptr, value->getTag());
        object->release();
    }
}

// Called from the derived constructors, since it needs their rowCount() and scriptText(), which a
// call from the base constructor would not reach. The layout runs from the bottom up: buttons,
// script field in expert mode, then the table in the space that is left.
void PLogicalEditListView::build(PLogicalEditListDef* definition,
                                 const std::vector<std::pair<const char*, int32_t>>& columns, bool scriptEditable)
{
    definition_ = definition;
    const bool expert = preset_ && preset_->switchValue->getValue() != 0;
    UScheme& scheme = controlScheme(*this);
    const int32_t s = scheme.getMetric(0);
    const int32_t b = scheme.getMetric(1);
    const int32_t width = getWidth();
    const int32_t buttonsTop = getHeight() - b;
    int32_t matrixBottom = buttonsTop - s;
    if (expert) {
        script_ = new UStringValue(scriptText().c_str());
        script_->setOwner(this, kScriptTag);
        owned_.push_back(script_);
        const URect field(0, matrixBottom - kScriptHeight, width, matrixBottom);
        // The filter script can be typed in, and update() parses it; the action script is for
        // display.
        if (scriptEditable)
            addChild(new UTextEdit(field, 0, script_, nullptr, 0));
        else
            addChild(new UTextDisplay(field, 0, script_, nullptr, 0));
        // The script takes 40 and a gap from the table. A filter list of 168 in expert mode thus
        // has a table just one gap shorter than one of 128 in normal mode.
        matrixBottom -= kScriptHeight + s;
    }
    auto* list = new UColumnList;
    for (const auto& [title, columnWidth] : columns)
        list->addColumn(columnWidth, *title ? tr(title) : "", 1, 0);
    matrix_ = new UMatrixView(URect(0, 0, width, matrixBottom), int32_t(kMatrixFlags), definition_, list, kMatrixStyle);
    matrix_->setRowHeight(kRowHeight);
    addChild(matrix_);
    add_ = leMakeButton(*this, URect(0, buttonsTop, kButtonWidth, buttonsTop + b), kAddLine.getText(), this, kAddTag);
    delete_ = leMakeButton(*this, URect(kButtonWidth + s, buttonsTop, 2 * kButtonWidth + s, buttonsTop + b),
                         kDeleteLine.getText(), this, kDeleteTag);
    refresh();
}

// The first selected row, or -1 if there is none or the table is not built yet.
int32_t PLogicalEditListView::selectedRow() const
{
    if (!matrix_)
        return -1;
    for (int32_t row = 0; row < matrix_->getRowCount(); ++row)
        if (matrix_->isRowSelected(row))
            return row;
    return -1;
}

// Arming the row lets the next click on it edit at once instead of arming it first. The row must
// already be counted by the table, so callers refresh before.
void PLogicalEditListView::selectAndArm(int32_t row)
{
    if (!matrix_ || row < 0)
        return;
    matrix_->deselectAll();
    matrix_->selectRow(row);
    definition_->arm(row);
}

void PLogicalEditListView::refresh()
{
    if (!matrix_)
        return;
    matrix_->setRowCount(rowCount());
    matrix_->invalidate(matrix_->getBounds());
    if (script_) {
        const std::string text = scriptText();
        // The text is assigned just when it differs, and silently, followed by one announcement
        // for the display. That announcement comes back to update(), where the script now equals
        // the preset's text and nothing is parsed.
        if (text != script_->getText().text()) {
            script_->setNotifying(false);
            script_->assign(text.c_str());
            script_->setNotifying(true);
            script_->changed(1);
        }
    }
}

void PLogicalEditListView::update(CmObject* sender, int32_t hint)
{
    // A change of the preset ends here in a redraw; it is not passed on as a change of the view.
    if (sender && sender == preset_)
        return refresh();
    if (auto* value = dynamic_cast<UValue*>(sender)) {
        switch (value->getTag()) {
        case kAddTag:
            addLine();
            refresh();
            changed(1);
            return;
        case kDeleteTag:
            deleteLine();
            refresh();
            changed(1);
            return;
        case kScriptTag:
            // Parses just when the typed text differs from what the preset yields, which breaks
            // the circle of refresh, announcement and parsing.
            if (value == script_ && scriptText() != script_->getText().text()) {
                scriptEntered(script_->getText().text());
                preset_->changed(1);
            }
            return;
        default: break;
        }
    }
    // Other senders' changes are passed on as this view's own, with their hint.
    changed(hint);
}

PLogicalEditFilterListView::PLogicalEditFilterListView(const URect& frame, logicalPreset* preset)
    : PLogicalEditListView(frame, preset)
{
    const bool expert = preset && preset->switchValue->getValue() != 0;
    // The bracket columns shrink to a width of 1 in normal mode instead of being left out, so the
    // column numbers 0 to 7 in the definition hold in both modes.
    const int32_t bracket = expert ? 30 : 1;
    build(new PLogicalEditFilterListDef(preset),
          {{"(", bracket},
           {"Filter Target", expert ? 101 : 129},
           {"Condition", expert ? 131 : 159},
           {"Parameter 1", 100},
           {"Parameter 2", 100},
           {"Bar Range", 110},
           {")", bracket},
           {"bool", 30}},
          true);
}

int32_t PLogicalEditFilterListView::rowCount() const { return preset_ ? leConditionCount(*preset_) : 0; }

void PLogicalEditFilterListView::addLine()
{
    if (!preset_)
        return;
    CmArray& list = preset_->conditions();
    const int32_t selected = selectedRow();
    const int32_t count = leConditionCount(*preset_);
    // After the selected condition (its closing brackets stay with it), else at the end.
    int32_t at = list.getCount();
    if (selected >= 0 && selected < count) {
        // In "( A ) and B" with row 0 selected, A is token 1, so at starts at 2 and moves past the
        // bracket to 3. The new "and" goes to 3 and the new condition to 4, giving "( A ) and T
        // and B".
        at = preset_->findTokenIndex(selected, -1) + 1;
        while (kindAt(list, at) == kLeClose)
            ++at;
    }
    preset_->busy = true;
    // The first condition of an empty list needs no link in front of it.
    if (count > 0)
        list.insertAt(at++, new leToken(kLeAnd));
    list.insertAt(at, leCreateConditionToken(preset_, kLeTargetType, kLeOperatorEnd));
    preset_->busy = false;
    preset_->normalizeBrackets();
    preset_->updateKindHint();
    // The table must know the new row before it can be selected, so this cannot wait for the
    // refresh in update().
    refresh();
    selectAndArm(selected >= 0 && selected < count ? selected + 1 : count);
}

void PLogicalEditFilterListView::deleteLine()
{
    const int32_t selected = selectedRow();
    if (!preset_ || selected < 0)
        return;
    // Takes the row number, not a token index. The kind hint is renewed afterwards because the
    // removed condition may have determined it.
    preset_->removeCondition(selected);
    preset_->updateKindHint();
}

// Reached through update(), which has compared the text and announces the change afterwards. The
// hint and the brackets are put in order once parsing is done and busy is cleared.
void PLogicalEditFilterListView::scriptEntered(const char* text)
{
    preset_->busy = true;
    preset_->parseConditions(text);
    preset_->busy = false;
    preset_->updateKindHint();
    preset_->normalizeBrackets();
}

// Also the yardstick for refresh() and update(), which compare the field with it. Without a preset
// it is empty.
std::string PLogicalEditFilterListView::scriptText() const
{
    CmStr text;
    if (preset_)
        preset_->getText(text, true);
    return text.text();
}

PLogicalEditActionListView::PLogicalEditActionListView(const URect& frame, logicalPreset* preset)
    : PLogicalEditListView(frame, preset)
{
    // The last argument makes the script field a display, so there is no text entry to parse for
    // actions.
    build(new PLogicalEditActionListDef(preset),
          {{"Action Target", 155}, {"Operation", 215}, {"Parameter 1", 115}, {"Parameter 2", 115}}, false);
}

int32_t PLogicalEditActionListView::rowCount() const { return preset_ ? preset_->actions().getCount() : 0; }

void PLogicalEditActionListView::addLine()
{
    if (!preset_)
        return;
    CmArray& list = preset_->actions();
    const int32_t selected = selectedRow();
    // The new action goes below the selected one, or to the top if none is selected, unlike a new
    // condition, which then goes to the end. With row 1 of 3 selected it becomes row 2.
    const int32_t at = selected >= 0 && selected < list.getCount() ? selected + 1 : 0;
    list.insertAt(at, leCreateActionToken(preset_, kLeTargetValue1, kLeActionEnd));
    refresh();
    selectAndArm(at);
}

void PLogicalEditActionListView::deleteLine()
{
    const int32_t selected = selectedRow();
    // The selection comes from the table and is checked against the list itself, so a stale or
    // missing selection removes nothing.
    if (preset_ && selected >= 0 && selected < preset_->actions().getCount())
        preset_->actions().removeAt(selected);
}

std::string PLogicalEditActionListView::scriptText() const
{
    CmStr text;
    if (preset_)
        preset_->getActionText(text, true);
    return text.text();
}

// The definitions are registered under the table definition class and the views under the general
// view class, with a default instance made for each without a preset.
void registerLogicalEditListClasses()
{
    registerClass<PLogicalEditFilterListDef>(UMatrixDef::classRecord(), &createDefaultInstance<PLogicalEditFilterListDef>);
    registerClass<PLogicalEditActionListDef>(UMatrixDef::classRecord(), &createDefaultInstance<PLogicalEditActionListDef>);
    registerClass<PLogicalEditFilterListView>(UView::classRecord(), &createDefaultInstance<PLogicalEditFilterListView>);
    registerClass<PLogicalEditActionListView>(UView::classRecord(), &createDefaultInstance<PLogicalEditActionListView>);
}

} // namespace lumetra
