#pragma once
// Action tokens: each changes one property of an event that passed the conditions, by one
// operation with up to two operands; live events in place, project events through
// undoable commands collected in the preset's edit transaction.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "midi/logical/LeConditions.h"

#include <cstdint>

namespace lumetra {

class logicalPreset;
class UValue;

// Operands an action takes: 0 for 315, 316 and 325; 2 for 310, 311, 314, 317 and 318; else 1.
int32_t leActionOperandCount(int32_t action);

class leActionBase : public CmObject {
    LUMETRA_DECLARE_CLASS(leActionBase, CmObject)
public:
    explicit leActionBase(int32_t target = 0) : target_(target) {}
    // Shares the operands, taking its own references.
    leActionBase(const leActionBase& other);
    ~leActionBase() override;
    leActionBase& operator=(const leActionBase&) = delete;
    CmObject* clone() const override { return new leActionBase(*this); }

    // Stored: flag (16-bit bool), action, target, then both operands as objects.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // The offered actions ended by 326; 1, or 0 for the base. Room for 16 codes.
    virtual int32_t getActions(int32_t* codes) const;
    // Changes the event; 1, or 0 for the base.
    virtual int32_t apply(leEventRef& event, const leApplyContext& context);
    virtual bool parseOperands(const char* text);
    virtual bool getOperandText(int32_t index, CmStr& out) const;
    // The in-place editor of column 2 (operand 1) or 3 (operand 2), kept as the token's
    // editor and answered; the previous editor is given back first. Other columns, the
    // Property target and the base make none.
    virtual CmObject* createEditor(const URect& rect, int32_t column);
    virtual bool appendText(CmStr& out, bool asScript);
    // Fresh operands for the action.
    virtual void setAction(int32_t kindHint, int32_t action);

    int32_t getTarget() const { return target_; }
    int32_t getAction() const { return action_; }
    void setActionCode(int32_t action) { action_ = action; }
    bool getFlag() const { return flag_; }
    logicalPreset* getPreset() const { return preset_; }
    void setPreset(logicalPreset* preset) { preset_ = preset; }
    UValue* getOperand1() const { return operand1_; }
    UValue* getOperand2() const { return operand2_; }
    // Takes over the caller's references.
    void setOperands(UValue* first, UValue* second);
    CmObject* getEditor() const { return editor_; }
    void setEditor(CmObject* editor);

    // Reads the operands into plain numbers; the live path uses only these, so that it
    // reads no value objects and allocates nothing. The preset runs it when published.
    virtual void cacheOperands();
    double cachedFirst() const { return a_; }
    double cachedSecond() const { return b_; }
    // The operand number (0 first, else second) an event is changed by: the cached one for
    // a live event, the value as it stands for a project event, which an editor may have
    // changed since the preset was published.
    double operandFor(const leEventRef& event, int32_t index) const;

protected:
    bool flag_ = false;
    int32_t target_;
    int32_t action_ = kLeActionEnd;
    logicalPreset* preset_ = nullptr;
    UValue* operand1_ = nullptr;
    UValue* operand2_ = nullptr;
    CmObject* editor_ = nullptr;
    double a_ = 0.0;
    double b_ = 0.0;
};

#define LUMETRA_LE_ACTION(Name)                                                     \
    class Name : public leActionBase {                                              \
        LUMETRA_DECLARE_CLASS(Name, leActionBase)                                   \
    public:                                                                         \
        Name();                                                                     \
        Name(const Name&) = default;                                                \
        CmObject* clone() const override { return new Name(*this); }                \
        int32_t getActions(int32_t* codes) const override;                          \
        int32_t apply(leEventRef& event, const leApplyContext& context) override;   \
        bool parseOperands(const char* text) override;                              \
        void setAction(int32_t kindHint, int32_t action) override;                  \
    };

LUMETRA_LE_ACTION(leActionTargetStart)
LUMETRA_LE_ACTION(leActionTargetLength)
LUMETRA_LE_ACTION(leActionTargetValue1)
LUMETRA_LE_ACTION(leActionTargetValue2)
LUMETRA_LE_ACTION(leActionTargetValue3)
LUMETRA_LE_ACTION(leActionTargetChannel)
LUMETRA_LE_ACTION(leActionTargetFlags)

#undef LUMETRA_LE_ACTION

class leActionTargetTypes : public leActionBase {
    LUMETRA_DECLARE_CLASS(leActionTargetTypes, leActionBase)
public:
    leActionTargetTypes();
    // The parser's form: a type value 0..5 at the given index.
    leActionTargetTypes(logicalPreset* preset, int32_t action, int32_t typeIndex);
    leActionTargetTypes(const leActionTargetTypes&) = default;
    CmObject* clone() const override { return new leActionTargetTypes(*this); }

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    int32_t getActions(int32_t* codes) const override;
    int32_t apply(leEventRef& event, const leApplyContext& context) override;
    bool parseOperands(const char* text) override;
    bool appendText(CmStr& out, bool asScript) override;
    void setAction(int32_t kindHint, int32_t action) override;

    bool isClassMode() const { return className_.known; }
    const CmStr& getClassNameText() const { return className_.text; }
    void setClassNameText(const char* name) { className_.set(name); }

private:
    leClassName className_;
};

// The new value of v under the action with the operand numbers a and b, limited to
// min..max; noChange is set (and v answered) when a loop-range change finds the event
// outside the locators.
double leComputeActionValue(logicalPreset* preset, double v, double min, double max, const leEventRef& event,
                            int32_t action, double a, double b, bool& noChange);
// The same with the operands read from their values (a float value by its float).
double leComputeActionValue(logicalPreset* preset, double v, double min, double max, const leEventRef& event,
                            int32_t action, const UValue* operand1, const UValue* operand2, bool& noChange);

void registerLogicalActionClasses();

} // namespace lumetra
