#pragma once
// One logical-editor setting: what happens to matching events, the condition list, the
// action list and the apply context the tokens read; with the evaluation of the condition
// list for one event and the upkeep that keeps the list well formed while it is edited.

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "midi/logical/LeConditions.h"

#include <cstdint>
#include <memory>
#include <random>

namespace lumetra {

class MEditTransaction;
class UIntValue;
class UValue;

class logicalPreset : public FShared {
    LUMETRA_DECLARE_CLASS(logicalPreset, FShared)
public:
    logicalPreset();
    ~logicalPreset() override;
    logicalPreset& operator=(const logicalPreset&) = delete;
    // Shares both token lists with this preset.
    CmObject* clone() const override { return new logicalPreset(*this); }

    CmStr text1;
    int32_t kindHint = 128;
    UIntValue* function;  // 0..6, 1
    UValue* switchValue;  // on/off, on
    CmStr text2;
    MEditTransaction* transaction = nullptr; // not owned
    leApplyContext context;
    CmObject* attachment = nullptr; // owned reference
    bool balanced = true;
    bool busy = false;

    CmArray& actions() { return lists_->actions; }
    CmArray& conditions() { return lists_->conditions; }
    const CmArray& conditions() const { return lists_->conditions; }
    // The token at the index of the condition list; null beyond it.
    leToken* conditionAt(int32_t index) const;
    // Appends a token (takes over the reference).
    void addCondition(leToken* token) { lists_->conditions.add(token); }
    void addAction(CmObject* token) { lists_->actions.add(token); }

    // Removes every ( directly followed by ), then sets and answers `balanced`.
    bool normalizeBrackets();
    // Kind -1: the index of condition n; else the first token of the kind after n
    // conditions. The list's count when there is none.
    int32_t findTokenIndex(int32_t n, int32_t kind) const;
    // Condition n with its brackets before and after and the logic word after it.
    leConditionTarget* getConditionRow(int32_t n, int32_t& opens, int32_t& closes, int32_t& logic) const;
    // Removes condition n with its logic word, then cleans up the brackets.
    bool removeCondition(int32_t n);
    void updateKindHint();
    // The whole condition list; "Syntax Error" while unbalanced.
    void getText(CmStr& out, bool asScript) const;
    // Copies the context into every condition token.
    void refreshContext();

    // The generator of the random actions; each preset has its own, seedable for tests.
    std::minstd_rand& randomGenerator() { return random_; }
    void seedRandom(uint32_t seed) { random_.seed(seed); }
    // A 15-bit random number 0..32767.
    int32_t random15() { return int32_t(random_() & 0x7FFF); }

private:
    logicalPreset(const logicalPreset& other);
    struct Lists {
        Lists();
        CmArray actions;
        CmArray conditions;
    };
    std::shared_ptr<Lists> lists_;
    std::minstd_rand random_;
};

// Evaluates the condition list from `start` for the event, left to right without
// precedence; stores 0 or 1 in result and answers the index where it stopped.
int32_t leEvaluateConditions(logicalPreset& preset, leEventRef& event, int32_t start, int32_t& result);

void registerLogicalPresetClasses();

} // namespace lumetra
