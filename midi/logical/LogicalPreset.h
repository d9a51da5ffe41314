#pragma once
// One logical-editor setting: what happens to matching events, the condition list, the
// action list and the apply context the tokens read; with the evaluation of the condition
// list for one event and the upkeep that keeps the list well formed while it is edited.

#include "foundation/containers/CmArray.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LeConditions.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace lumetra {

class FClassAllowList;
class FStream;
class MContext;
class MDataNode;
class MEditTransaction;
class MEvent;
class UIntValue;
class UValue;

class logicalPreset : public FShared {
    LUMETRA_DECLARE_CLASS(logicalPreset, FShared)
public:
    logicalPreset();
    // Parses the scripts (either may be null); a script that fails is reported once through
    // the alerts ("Script Error Select", "Script Error Action") and keeps the tokens read
    // before the failure. `flag` is kept and read nowhere.
    logicalPreset(const char* conditionText, const char* actionText, int32_t function, int32_t flag);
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
    int32_t flag = 0;
    // Events a run handed to the destination node since the last prepare (copies and moves).
    int32_t destinationCount = 0;

    // Stored: int32 function, int32 switch, text2, the actions, the conditions, text1.
    // Reading refuses texts above kMaxText, lists that would not own their tokens and
    // tokens of the wrong kind.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    static constexpr int32_t kMaxText = 4096;
    // Scripts longer than this fail to parse.
    static constexpr int32_t kMaxScript = 16384;
    // The attribute form: the preset data as one block.
    static constexpr const char* kDataMember = "Preset Data";
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // Copies the context into every condition and makes every action refer to this preset.
    void distributeContext();
    // Gives back the in-place editors of every token.
    void closeEditors();
    // Replace the lists from script text; false when the script fails (see the words
    // below); the tokens read before the failure stay.
    bool parseConditions(const char* text);
    // No leading blank: the text begins with its first word.
    bool parseActions(const char* text);

    // One run over project events: the transaction that collects the commands, the part's
    // node and frame, and where copies and moved events go.
    void prepare(MEditTransaction* transaction, MDataNode* sourceNode, MContext* editContext,
                 MDataNode* destinationNode);
    // One event of the run; answers the or-ed action flags (2: stop).
    int32_t apply(leEventRef& event);
    // Runs the actions on the event, stopping after one that reports 2.
    int32_t runActions(leEventRef& event);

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
    // The action list as one text, each action's words joined by single blanks, beginning
    // with its first word: the form parseActions reads back.
    void getActionText(CmStr& out, bool asScript) const;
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

// A condition token of the target code (4000-4006, 4008) with the operator, a copy of the
// preset's context in it; none for other codes.
leConditionTarget* leCreateConditionToken(logicalPreset* preset, int32_t targetCode, int32_t operatorCode);
// An action token of the target code with fresh operands of value 0; none for other codes.
leActionBase* leCreateActionToken(logicalPreset* preset, int32_t targetCode, int32_t actionCode);

// The program's current preset (main thread only); none at first.
logicalPreset*& leCurrentPreset();
// Releases the preset in the slot and puts the default there: notes, Value1 add 0.
void leMakeDefaultPreset(logicalPreset*& slot);
// A filter preset that matches events like the given ones: by type (with the controller
// number unless typesOnly), or by channel for MIDI events other than sysex.
logicalPreset* leBuildSelectionFilter(const std::vector<MEvent*>& events, bool typesOnly, bool byChannel);
// The condition script of that filter.
CmStr leSelectionFilterScript(const std::vector<MEvent*>& events, bool typesOnly, bool byChannel);

// Preset data: the stored form, little-endian, without a class header for the preset.
bool leWritePresetData(logicalPreset& preset, FStream& stream);
// A new preset read from the stream's position (only memory streams are read); none when
// the data is not a well-formed preset. Only the logical editor's token and value classes
// are made.
logicalPreset* leReadPresetData(FStream& stream);
// The same into an existing preset, its lists replaced; false (the lists as far as read)
// when the data is not a well-formed preset.
bool leReadPresetDataInto(logicalPreset& preset, FStream& stream);
// A deep copy for a real-time reader: shares no token with the preset, keeps its context
// and bracket balance, its actions' operands cached. None when the preset does not store.
logicalPreset* leLiveCopy(logicalPreset& preset);
// The classes stored presets may name: the tokens and their operand values.
const FClassAllowList& leStoredClasses();

void registerLogicalPresetClasses();
// "Lumetra5 Logical Preset" (log) and "Logical Preset" (lpr), both of type blLG.
void registerLogicalPresetFileTypes();

} // namespace lumetra
