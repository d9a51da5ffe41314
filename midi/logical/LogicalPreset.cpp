/*
 * Evaluates a preset's condition list for one event and keeps that list well formed while it is
 * edited. Conditions, brackets and logic words lie in one flat token list; leEvaluateConditions
 * walks it by index and recurses for each group, while the editing methods find their place in it
 * by counting conditions. Edits change the tokens in place, and normalizeBrackets then settles
 * `balanced`, which getText reads before it prints anything. Clones share both lists through one
 * shared pointer, so an edit through one preset shows in the other.
 */
#include "midi/logical/LogicalPreset.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/logical/LeActions.h"
#include "ui/controls/UValue.h"

#include <string>

namespace lumetra {

namespace {

constexpr int32_t kListCapacity = 10;
constexpr int32_t kListGrowth = 10;
// Brackets nested deeper than this evaluate as false groups instead of recursing on.
constexpr int32_t kMaxGroupDepth = 256;

// Answers 0 for null or for an object that is no leToken; no token kind has that value, so callers
// can compare the result without a null check.
int32_t kindOf(const CmObject* object)
{
    const auto* token = dynamic_cast<const leToken*>(object);
    return token ? token->getKind() : 0;
}

bool isLogicWord(int32_t kind) { return kind == kLeAnd || kind == kLeOr; }

// With no logic word seen yet, r replaces the false start value. Without that case a leading true
// condition joined by AND would be lost, as 0 && 1 is 0.
void combine(int32_t logic, int32_t r, int32_t& value)
{
    if (logic == kLeOr)
        value = value || r;
    else if (logic == kLeAnd)
        value = value && r;
    else
        value = r;
}

// Works strictly left to right: "A OR B AND C" with A = 1, B = 0, C = 0 gives 1, then 1, then 0,
// where AND before OR would give 1. Each condition reached is matched even if the result is
// already settled. The logic word stays in force until another replaces it. The list must hold
// leTokens, as the cast here is unchecked.
int32_t evaluateFrom(logicalPreset& preset, leEventRef& event, int32_t start, int32_t& result, int32_t depth)
{
    const CmArray& list = preset.conditions();
    const int32_t count = list.getCount();
    int32_t value = 0;
    int32_t logic = kLeCondition;
    int32_t i = start;
    while (i < count) {
        auto* token = static_cast<leToken*>(list.at(i));
        if (!token)
            break;
        switch (token->getKind()) {
        case kLeCondition:
            // A token of kind 100 that is no condition (a stray placeholder) is passed over.
            if (leConditionTarget* condition = token->asCondition())
                combine(logic, condition->matches(event) ? 1 : 0, value);
            ++i;
            break;
        case kLeClose:
            result = value;
            // Answering the index behind the bracket lets the caller go on right after the group.
            // A group that is never closed ends with the list and yields the value reached so far.
            return i + 1;
        case kLeOpen: {
            int32_t sub = 0;
            if (depth < kMaxGroupDepth) {
                i = evaluateFrom(preset, event, i + 1, sub, depth + 1);
            } else {
                ++i;
            }
            // The group's value joins through the logic word that stood before its opening
            // bracket; the nested call keeps its own `logic`, so words inside the group don't
            // disturb this one.
            combine(logic, sub, value);
            break;
        }
        case kLeAnd:
        case kLeOr:
            logic = token->getKind();
            ++i;
            break;
        default:
            // NOT has no meaning here: skipped, never stalled on.
            ++i;
            break;
        }
    }
    result = value;
    return i;
}

} // namespace

int32_t leEvaluateConditions(logicalPreset& preset, leEventRef& event, int32_t start, int32_t& result)
{
    return evaluateFrom(preset, event, start, result, 0);
}

// Both lists own their tokens: addCondition and addAction hand over a reference and nobody else
// releases it.
logicalPreset::Lists::Lists() : actions(kListCapacity, kListGrowth), conditions(kListCapacity, kListGrowth)
{
    actions.setOwnershipMode(CmContainer::kModeOwned);
    conditions.setOwnershipMode(CmContainer::kModeOwned);
}

logicalPreset::logicalPreset() : lists_(std::make_shared<Lists>())
{
    auto* functionValue = new UIntValue(0, 6);
    functionValue->setValue(1);
    function = functionValue;
    auto* onOff = new UIntValue(0, 1);
    onOff->setType(UValue::kTypeOnOff);
    onOff->setValue(1);
    switchValue = onOff;
    // The library's start-up fills the texts already; this keeps a preset made without it
    // showing texts all the same.
    leInitTableTexts();
}

// The token lists are shared, but the function and switch values are cloned, because each preset
// changes and releases its own. The generator's state is copied too, so the clone draws the same
// random numbers from here on as its source would.
logicalPreset::logicalPreset(const logicalPreset& other)
    : FShared(other), text1(other.text1), kindHint(other.kindHint), function(static_cast<UIntValue*>(other.function->clone())),
      switchValue(static_cast<UValue*>(other.switchValue->clone())), text2(other.text2), transaction(other.transaction),
      context(other.context), attachment(other.attachment), balanced(other.balanced), busy(other.busy),
      lists_(other.lists_), random_(other.random_)
{
    // Both presets now hold the same attachment and each destructor releases it once, so the copy
    // needs a reference of its own.
    if (attachment)
        attachment->retain();
}

logicalPreset::~logicalPreset()
{
    if (attachment)
        attachment->release();
    function->release();
    switchValue->release();
}

leToken* logicalPreset::conditionAt(int32_t index) const
{
    const CmArray& list = lists_->conditions;
    return index >= 0 && index < list.getCount() ? dynamic_cast<leToken*>(list.at(index)) : nullptr;
}

// Removing a pair can bring an outer pair together, so the scan starts over after each removal: "(
// ( ) )" becomes "( )" and then nothing. The bracket counts are reset for every pass, and only
// those of the last pass, which removes nothing, decide `balanced`.
bool logicalPreset::normalizeBrackets()
{
    CmArray& list = lists_->conditions;
    int32_t opens = 0;
    int32_t closes = 0;
    bool again = true;
    while (again) {
        again = false;
        opens = 0;
        closes = 0;
        for (int32_t i = 0; i < list.getCount(); ++i) {
            const int32_t kind = kindOf(list.at(i));
            if (kind == kLeOpen && i + 1 < list.getCount() && kindOf(list.at(i + 1)) == kLeClose) {
                // The later token goes first, so that index i still names the opening bracket.
                list.removeAt(i + 1);
                list.removeAt(i);
                again = true;
                break;
            }
            if (kind == kLeOpen)
                ++opens;
            else if (kind == kLeClose)
                ++closes;
        }
    }
    balanced = opens == closes;
    return balanced;
}

// In "A AND B", condition 1 is at index 2, and the AND after one condition is at index 1. A search
// for another kind gives up at condition n + 1, so it never finds a token that belongs to a later
// row.
int32_t logicalPreset::findTokenIndex(int32_t n, int32_t kind) const
{
    const CmArray& list = lists_->conditions;
    int32_t passed = 0;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        const int32_t k = kindOf(list.at(i));
        if (kind == -1) {
            if (k == kLeCondition && passed++ == n)
                return i;
        } else if (k == kLeCondition) {
            if (++passed > n)
                return list.getCount();
        } else if (k == kind && passed == n) {
            return i;
        }
    }
    return list.getCount();
}

// Brackets are counted as the walk goes: a logic word clears the opening ones, so those of earlier
// rows don't count, and reaching condition n clears the closing ones. In "( A AND B )", row 0 has
// one opening bracket and row 1 one closing bracket. The walk ends at the next logic word or
// condition.
leConditionTarget* logicalPreset::getConditionRow(int32_t n, int32_t& opens, int32_t& closes, int32_t& logic) const
{
    opens = 0;
    closes = 0;
    logic = kLeCondition;
    leConditionTarget* found = nullptr;
    int32_t c = 0;
    const CmArray& list = lists_->conditions;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* token = dynamic_cast<leToken*>(list.at(i));
        if (!token)
            break;
        switch (token->getKind()) {
        case kLeCondition:
            if (found)
                return found;
            if (c == n) {
                found = token->asCondition();
                closes = 0;
            }
            ++c;
            break;
        case kLeClose: ++closes; break;
        case kLeOpen: ++opens; break;
        default:
            logic = token->getKind();
            if (found)
                return found;
            opens = 0;
            break;
        }
    }
    return found;
}

bool logicalPreset::removeCondition(int32_t n)
{
    // While this is set, PTransformEffect::publish makes no live copy, so a half-edited list isn't
    // handed to the event side.
    busy = true;
    CmArray& list = lists_->conditions;
    const int32_t i = findTokenIndex(n, -1);
    if (i < list.getCount()) {
        list.removeAt(i);
        // After the removal, index i names the token that followed the condition: "A AND B"
        // without A is "AND B", and the AND goes as well.
        if (i < list.getCount() && isLogicWord(kindOf(list.at(i))))
            list.removeAt(i);
        int32_t remaining = 0;
        for (int32_t k = 0; k < list.getCount(); ++k)
            if (kindOf(list.at(k)) == kLeCondition)
                ++remaining;
        // No logic word may end the list.
        if (n > 0 && remaining == n) {
            // The removed condition was the last one, so the word to drop stands behind its
            // predecessor: "A AND B" without B leaves "A AND", where j is 1.
            const int32_t j = findTokenIndex(n - 1, -1) + 1;
            if (j < list.getCount() && isLogicWord(kindOf(list.at(j))))
                list.removeAt(j);
        }
    }
    // This can bring a logic word to the front: "( A ) AND B" without A is "( ) AND B", then "AND
    // B", and the loop below leaves "B".
    normalizeBrackets();
    // Nor may one begin it: "AND Q" would combine Q with the false start value.
    for (int32_t k = 0; k < list.getCount(); ++k) {
        const int32_t kind = kindOf(list.at(k));
        if (kind == kLeCondition)
            break;
        if (isLogicWord(kind)) {
            list.removeAt(k);
            break;
        }
    }
    busy = false;
    return true;
}

// Reduces the type conditions that use "equal" to one bit. The upper four bits of the status
// decide, so 0x90 gives 0x01 and 0xB0 gives 0x02. Two different kinds set two bits, such as 0x03,
// which is no single kind and gives 128, as does a list without such conditions.
void logicalPreset::updateKindHint()
{
    int32_t bits = 0;
    const CmArray& list = lists_->conditions;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* types = dynamic_cast<leTypesTarget*>(list.at(i));
        if (!types || types->getOperator() != kLeEqual || !types->getOperand1())
            continue;
        const int32_t code = types->getOperand1()->getValue() & 0xF0;
        if (code == 0x90)
            bits |= 0x01;
        else if (code == 0xB0)
            bits |= 0x02;
        else if (code > 0x80)
            bits |= 0x80;
        else
            bits |= 0x08;
    }
    kindHint = (bits == 0x01 || bits == 0x02 || bits == 0x08 || bits == 0x80) ? bits : 128;
}

void logicalPreset::getText(CmStr& out, bool asScript) const
{
    if (!balanced) {
        out += tr("Syntax Error");
        return;
    }
    const CmArray& list = lists_->conditions;
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* token = dynamic_cast<leToken*>(list.at(i))) {
            out += ' ';
            token->appendText(out, asScript);
            out += ' ';
        }
}

// Each action's text is trimmed before joining, so " x " and " y" become "x y". Actions that yield
// no text or only blanks are left out and leave no double blank.
void logicalPreset::getActionText(CmStr& out, bool asScript) const
{
    std::string text;
    const CmArray& list = lists_->actions;
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* action = dynamic_cast<leActionBase*>(list.at(i))) {
            CmStr one;
            if (!action->appendText(one, asScript))
                continue;
            std::string words = one.text();
            const size_t first = words.find_first_not_of(' ');
            if (first == std::string::npos)
                continue;
            words = words.substr(first, words.find_last_not_of(' ') - first + 1);
            if (!text.empty())
                text += ' ';
            text += words;
        }
    out += text.c_str();
}

// The conditions hold copies, so a change to `context` reaches them only after this has run again.
void logicalPreset::refreshContext()
{
    const CmArray& list = lists_->conditions;
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* token = dynamic_cast<leToken*>(list.at(i)))
            if (leConditionTarget* condition = token->asCondition())
                condition->setContext(context);
}

void registerLogicalPresetClasses()
{
    registerClass<logicalPreset>(FShared::classRecord(), &createDefaultInstance<logicalPreset>, 1);
}

} // namespace lumetra
