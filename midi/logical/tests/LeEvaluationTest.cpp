// The condition list: left-to-right evaluation and the upkeep the list views rely on.
#include "devices/core/PMidiEvent.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LogicalPreset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumetra;

namespace {

// A script of single letters: T a true condition, F a false one, & AND, | OR, ( ), ! NOT,
// ? a kind-100 token that is no condition; P Q R are named conditions (Value1 = 1, 2, 3).
logicalPreset* presetOf(const std::string& script)
{
    // The preset starts with an empty list and belongs to the caller, who ends it with release().
    // A character the switch does not know adds nothing.
    auto* preset = new logicalPreset;
    for (char c : script) {
        switch (c) {
        case 'T': preset->addCondition(new leTypesTarget(kLeAllTypes, 0)); break;
        case 'F': {
            // Reversed bounds make a condition that is false for any event, since no value is at
            // least 72 and at most 60.
            auto* never = new leValue1Target(kLeInside);
            never->getOperand1()->setValue(72);
            never->getOperand2()->setValue(60);
            preset->addCondition(never);
            break;
        }
        case 'P':
        case 'Q':
        case 'R': {
            auto* named = new leValue1Target(kLeEqual);
            named->getOperand1()->setValue(c - 'P' + 1);
            preset->addCondition(named);
            break;
        }
        // Four more letters, for type conditions: N is Note, C is Controller, n is not Note and a
        // is all types.
        case 'N': preset->addCondition(new leTypesTarget(kLeEqual, 0)); break;
        case 'C': preset->addCondition(new leTypesTarget(kLeEqual, 2)); break;
        case 'n': preset->addCondition(new leTypesTarget(kLeUnequal, 0)); break;
        case 'a': preset->addCondition(new leTypesTarget(kLeAllTypes, 0)); break;
        case '&': preset->addCondition(new leToken(kLeAnd)); break;
        case '|': preset->addCondition(new leToken(kLeOr)); break;
        case '(': preset->addCondition(new leToken(kLeOpen)); break;
        case ')': preset->addCondition(new leToken(kLeClose)); break;
        case '!': preset->addCondition(new leToken(kLeNot)); break;
        case '?': preset->addCondition(new leToken(kLeCondition)); break;
        default: break;
        }
    }
    return preset;
}

// The list back as letters (P Q R by their operand, other conditions as c).
std::string scriptOf(const logicalPreset& preset)
{
    std::string out;
    for (int32_t i = 0; i < preset.conditions().getCount(); ++i) {
        leToken* token = preset.conditionAt(i);
        switch (token->getKind()) {
        case kLeAnd: out += '&'; break;
        case kLeOr: out += '|'; break;
        case kLeOpen: out += '('; break;
        case kLeClose: out += ')'; break;
        default:
            // F is a Value1 target too and would come out as 'P' + 71, which is no letter, so the
            // scripts read back use only T, P, Q and R as conditions. NOT and the ? token would
            // both read as c.
            if (auto* value = dynamic_cast<leValue1Target*>(token))
                out += char('P' + value->getOperand1()->getValue() - 1);
            else
                out += 'c';
        }
    }
    return out;
}

int32_t evaluate(logicalPreset& preset)
{
    // A live note-on with velocity 100, which the all-types condition accepts. The result starts
    // at -1, so an evaluation that wrote nothing is not taken for false.
    PMidiEvent event(0x90, 60, 100);
    leEventRef ref;
    ref.liveEvent = &event;
    int32_t result = -1;
    leEvaluateConditions(preset, ref, 0, result);
    return result;
}

} // namespace

// The last logic word stays in force until another comes: in T&TF the final F is still joined by
// AND and gives 0. Before the first word a condition simply replaces the value, so TF is 0 and FT
// is 1. With AND binding tighter, T|F&F would be 1 instead of 0.
TEST(LeEvaluation, WordsCombineLeftToRightWithoutPrecedence)
{
    const struct {
        const char* script;
        int32_t expected;
    } cases[] = {
        {"", 0},
        {"()", 0},
        {"(((", 0},
        {"T", 1},
        {"F", 0},
        {"T|F&F", 0}, // (T OR F) AND F
        {"F&F|T", 1},
        {"T|(F&F)", 1},
        {"TF", 0},   // no logic word: the later condition replaces the value
        {"FT", 1},
        {"T&TF", 0}, // (T AND T) AND F
        {"F|FT", 1}, // (F OR F) OR T
        {"(T)", 1},
        {"(F)|(T)", 1},
        {"((T&F)|T)&T", 1},
        {"(T&F", 0}, // a missing ) closes at the end
        {"(T|F", 1},
        {"T)&F", 1}, // a ) without ( ends the evaluation at top level
        {"!T", 1},   // NOT is skipped, never stalled on
        {"T&!F", 0},
        {"?", 0},    // a kind-100 token that is no condition is passed over
        {"T&?", 1},
        {"F|?|T", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        logicalPreset* preset = presetOf(c.script);
        // The evaluation runs without normalizeBrackets before it, so it meets unbalanced lists as
        // they are and has to end on them. T)&F is 1 because the AND F behind the stray bracket is
        // never reached.
        EXPECT_EQ(evaluate(*preset), c.expected);
        preset->release();
    }
}

// Empty pairs are removed until none is left, so (()) shrinks to () and then to nothing; after
// that the opening and closing brackets are counted. In (() one bracket remains and the list is
// unbalanced. A logic word beside a removed pair stays, as in (c)&.
TEST(LeEvaluation, BracketCleanUpSetsTheBalanceAndTheText)
{
    const struct {
        const char* script;
        const char* after;
        bool balanced;
    } cases[] = {
        {"()", "", true},
        {"(())", "", true},
        {"(()", "(", false},
        {"((T)", "((c)", false},
        {")T(", ")c(", true}, // only the counts are compared
        {"(T)&()", "(c)&", true},
        {"T", "c", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        logicalPreset* preset = presetOf(c.script);
        EXPECT_EQ(preset->normalizeBrackets(), c.balanced);
        EXPECT_EQ(preset->balanced, c.balanced);
        EXPECT_EQ(scriptOf(*preset), c.after);
        CmStr text;
        preset->getText(text, true);
        if (!c.balanced) {
            EXPECT_STREQ(text.text(), "Syntax Error");
        }
        preset->release();
    }
    logicalPreset* preset = presetOf("(N)");
    CmStr text;
    preset->getText(text, true);
    EXPECT_STREQ(text.text(), " (    Type = Note  )  ");
    preset->release();
}

// n counts conditions from 0, not tokens. The word after the condition goes with it, so P&Q|R
// without Q is P&R; the last condition has none after it and takes the one before. Brackets left
// empty go as well: (P)&Q becomes Q. An n past the end changes nothing and still returns true.
TEST(LeEvaluation, RemovalTakesTheLogicWordAlong)
{
    const struct {
        const char* script;
        int32_t n;
        const char* after;
    } cases[] = {
        {"P&Q|R", 1, "P&R"},
        {"P&Q|R", 2, "P&Q"},
        {"P&Q|R", 0, "Q|R"},
        {"(P&Q)", 0, "(Q)"},
        {"(P)&Q", 0, "Q"},
        {"P", 0, ""},
        {"P&Q", 5, "P&Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " without " + std::to_string(c.n));
        logicalPreset* preset = presetOf(c.script);
        EXPECT_TRUE(preset->removeCondition(c.n));
        // A preset left busy would change nothing when applied, so the flag has to be down again
        // after the removal.
        EXPECT_FALSE(preset->busy);
        EXPECT_EQ(scriptOf(*preset), c.after);
        preset->release();
    }
}

TEST(LeEvaluation, RowsAndTokenIndices)
{
    // One row of the list view is a condition with the brackets opening before it, those closing
    // after it and the next logic word. Q has one opening and two closing brackets, then OR. R has
    // no word after it and still reports OR.
    logicalPreset* preset = presetOf("(P&(Q))|R");
    const struct {
        int32_t n, opens, closes, logic;
        bool found;
    } rows[] = {
        {0, 1, 0, kLeAnd, true},
        {1, 1, 2, kLeOr, true},
        {2, 0, 0, kLeOr, true},
        {3, 0, 0, kLeOr, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.n);
        // Starting at -1 shows an output that was never written. For a row that does not exist
        // only the null result is checked.
        int32_t opens = -1, closes = -1, logic = -1;
        leConditionTarget* row = preset->getConditionRow(r.n, opens, closes, logic);
        EXPECT_EQ(row != nullptr, r.found);
        if (r.found) {
            EXPECT_EQ(opens, r.opens);
            EXPECT_EQ(closes, r.closes);
            EXPECT_EQ(logic, r.logic);
        }
    }
    // ( P & ( Q ) ) | R: indices 0..8.
    const struct {
        // Kind -1 asks for condition n itself. Another kind asks for the first such token between
        // the condition before and condition n: the closing bracket ahead of R is 5, not 6. The
        // token count, 9, means there is none.
        int32_t n, kind, index;
    } indices[] = {
        {0, -1, 1}, {1, -1, 4}, {2, -1, 8}, {3, -1, 9},
        {0, kLeOpen, 0}, {1, kLeOpen, 3}, {1, kLeAnd, 2}, {2, kLeOr, 7}, {2, kLeClose, 5}, {0, kLeOr, 9},
    };
    for (const auto& i : indices)
        EXPECT_EQ(preset->findTokenIndex(i.n, i.kind), i.index) << i.n << " " << i.kind;
    preset->release();
}

// The hint is a definite kind only if all type conditions ask for the same one: N|N is 1, N&C is
// 128. "Not" and "all types" leave the kind open, as does a list without a type condition.
TEST(LeEvaluation, KindHintFromTypeConditions)
{
    const struct {
        const char* script;
        int32_t hint;
    } cases[] = {
        {"", 128},   {"N", 1},     {"C", 2},   {"N&C", 128}, {"n", 128}, {"a", 128},
        {"N|N", 1},  {"P", 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        logicalPreset* preset = presetOf(c.script);
        preset->updateKindHint();
        EXPECT_EQ(preset->kindHint, c.hint);
        preset->release();
    }
    // Event classes count as one kind; a class with a status kind is mixed.
    logicalPreset* preset = presetOf("");
    auto* audio = new leTypesTarget(kLeEqual, 0);
    audio->getOperand1()->setMax(9);
    audio->getOperand1()->setValue(7);
    preset->addCondition(audio);
    preset->updateKindHint();
    EXPECT_EQ(preset->kindHint, 8);
    preset->addCondition(new leToken(kLeOr));
    preset->addCondition(new leTypesTarget(kLeEqual, 6));
    // The hint is worked out anew from the whole list on each call, so the added Sysex condition
    // takes it from 8 back to 128.
    preset->updateKindHint();
    EXPECT_EQ(preset->kindHint, 128);
    preset->release();
}
