#pragma once
// Tokens of the logical editor's lists and the condition targets: one class per event
// property, each comparing that property of one event by one operator with its operands.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "midi/logical/LeScript.h"

#include <cstdint>
#include <initializer_list>

namespace lumetra {

class FArchive;
class MContext;
class MDataNode;
class MEvent;
class MMidiEvent;
class PMidiEvent;
class URect;
class UValue;

// What the tokens of one preset read while they work.
struct leApplyContext {
    uint8_t liveInput = 0; // the preset serves live MIDI input
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    double reserved0 = 0.0;
    double eventLength = 0.0;
    double leftLocator = 0.0; // ticks
    double rightLocator = 0.0;
    uintptr_t reserved1 = 0;
    MContext* editContext = nullptr; // the edited part's frame (not owned)
    MDataNode* sourceNode = nullptr;
    MDataNode* destinationNode = nullptr;
};

// The event a condition or an action works on; callers set exactly one member.
struct leEventRef {
    PMidiEvent* liveEvent = nullptr;
    MMidiEvent* midiEvent = nullptr;
    MEvent* otherEvent = nullptr;
};

class leConditionTarget;

// The controls that edit an operand in a list cell. A token chooses one; the logical
// editor's control library makes it and installs its maker when it registers, so that the
// model (and the live path with it) links no control code.
enum class LeEditorKind : int32_t { textEdit, timeControl, menuSelector };
// A new control (one reference, the caller's) of the kind over the operand; text edits and
// time controls left-aligned when asked.
using LeEditorMaker = CmObject* (*)(const URect& frame, LeEditorKind kind, UValue* operand, bool alignLeft);
void leSetEditorMaker(LeEditorMaker maker);
// Gives back the editor in the slot, then makes the new one into it and answers it; none
// without an operand or while no control library has registered its maker.
CmObject* leMakeEditor(CmObject*& slot, const URect& frame, LeEditorKind kind, UValue* operand, bool alignLeft);

// What a token holds counted (its operands and its editor): taken with a copy, given back
// when replaced and with the token.
void leRetainHeld(std::initializer_list<CmObject*> held);
void leReleaseHeld(std::initializer_list<CmObject*> held);
template <class T>
void leReplaceHeld(T*& slot, T* value)
{
    if (slot)
        slot->release();
    slot = value;
}
// The text of the first operand for index 0, else of the second; empty without one.
void leOperandText(const UValue* first, const UValue* second, int32_t index, CmStr& out);
// The operands' texts as a token writes them: the first followed by a blank, then the second.
// The operands an operator takes: in script form as the numbers the parser reads, else as
// their values' texts.
void leAppendOperands(CmStr& out, const UValue* first, const UValue* second, int32_t count, bool asScript);
// The value's stored number as script text.
void leScriptNumber(const UValue* value, CmStr& out);
// The word of the counted property row with the code (keyword or display text); none when
// no counted row has it.
void leAppendPropertyWord(CmStr& out, int32_t code, bool asScript);
// A stored class name of a type token: read, refused above the bound (255 characters).
bool leReadClassName(FArchive& archive, CmStr& name);
// Whether the class registry knows a class of that name (looked up, never made).
bool leIsKnownClass(const CmStr& name);

// A type token's class name and whether the registry knows it (then the token works in class
// mode), kept and stored alike by the type condition and the type action.
struct leClassName {
    CmStr text;
    bool known = false;
    void set(const char* name);
    bool write(FArchive& archive) const;
    // Reads a stored name (refused above the bound) and looks it up.
    bool read(FArchive& archive);
};

// A logic word or bracket (kinds 101-105); conditions derive from it.
class leToken : public CmObject {
    LUMETRA_DECLARE_CLASS(leToken, CmObject)
public:
    explicit leToken(int32_t kind = kLeCondition) : kind_(kind) {}
    CmObject* clone() const override { return new leToken(*this); }
    int32_t getKind() const { return kind_; }
    void setKind(int32_t kind) { kind_ = kind; }
    // Null unless the token is a condition target.
    virtual leConditionTarget* asCondition() { return nullptr; }

    // Stored: int32 kind.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // A logic word's keyword or display text and a blank; false for any other kind.
    virtual bool appendText(CmStr& out, bool asScript);

protected:
    leToken(const leToken&) = default;
    int32_t kind_;
};

class leConditionTarget : public leToken {
    LUMETRA_DECLARE_CLASS(leConditionTarget, leToken)
public:
    leConditionTarget();
    // Shares the operands, taking its own references.
    leConditionTarget(const leConditionTarget& other);
    ~leConditionTarget() override;
    leConditionTarget& operator=(const leConditionTarget&) = delete;
    CmObject* clone() const override { return new leConditionTarget(*this); }
    leConditionTarget* asCondition() override { return this; }

    // Stored: int32 kind, operator and reserved, then both operands as objects.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    bool appendText(CmStr& out, bool asScript) override;
    virtual bool getTargetName(int32_t kindHint, CmStr& out) const;
    virtual bool matches(leEventRef& event);
    // The offered operators ended by 215; room for 11 codes.
    virtual void getOperators(int32_t* codes) const;
    virtual bool parseOperands(const char* text);
    virtual bool isAction() const { return false; }
    virtual bool getOperandText(int32_t index, CmStr& out) const;
    // The in-place editor of column 3 (the first operand) or 4 (the second), kept as the
    // token's editor and answered; the previous editor is given back first. Other columns
    // and the abstract base make none.
    virtual CmObject* createEditor(const URect& rect, int32_t column);
    // Fresh operands for the operator.
    virtual void setOperator(int32_t kindHint, int32_t op);
    // Target code of the table (4000 ...); 0 for the base.
    virtual int32_t getTargetCode() const { return 0; }

    int32_t getOperator() const { return operatorCode_; }
    void setOperatorCode(int32_t op) { operatorCode_ = op; }
    int32_t getReserved() const { return reserved_; }
    UValue* getOperand1() const { return operand1_; }
    UValue* getOperand2() const { return operand2_; }
    // Takes over the caller's reference.
    void setOperands(UValue* first, UValue* second);
    leApplyContext& getContext() { return context_; }
    void setContext(const leApplyContext& context) { context_ = context; }
    // The editor control (owned reference), kept by the list views.
    CmObject* getEditor() const { return editor_; }
    void setEditor(CmObject* editor);

protected:
    // The shared comparison of the numeric targets (three-decimal rounding, truncation,
    // signed 32-bit, range bounds taken as given).
    bool compareProperty(double property) const;
    void appendNumeric(CmStr& out, bool asScript) const;
    bool parseNumbers(const char* text, int width, bool asFloat);
    int32_t defaultOperator(int32_t op, int32_t fallback) const { return op == kLeOperatorEnd ? fallback : op; }
    // Two fresh data-byte operands 0..127.
    void makeByteOperands();
    // The data-byte targets' parse: missing operands made, then one or two numbers (of at
    // most eight characters each when `eight`).
    bool parseByteOperands(const char* text, bool eight);

    int32_t operatorCode_ = kLeOperatorEnd;
    int32_t reserved_ = 0;
    leApplyContext context_;
    UValue* operand1_ = nullptr;
    UValue* operand2_ = nullptr;
    CmObject* editor_ = nullptr;
};

// One property per class. The operator 215 gives the class's default operator.
#define LUMETRA_LE_TARGET(Name)                                                   \
    class Name : public leConditionTarget {                                       \
        LUMETRA_DECLARE_CLASS(Name, leConditionTarget)                            \
    public:                                                                       \
        Name();                                                                   \
        explicit Name(int32_t op);                                                \
        Name(const Name&) = default;                                              \
        CmObject* clone() const override { return new Name(*this); }              \
        bool appendText(CmStr& out, bool asScript) override;                      \
        bool getTargetName(int32_t kindHint, CmStr& out) const override;          \
        bool matches(leEventRef& event) override;                                 \
        void getOperators(int32_t* codes) const override;                         \
        bool parseOperands(const char* text) override;                            \
        void setOperator(int32_t kindHint, int32_t op) override;                  \
        int32_t getTargetCode() const override;                                   \
                                                                                  \
    private:                                                                      \
        double property(const leEventRef& event) const;                           \
    };

LUMETRA_LE_TARGET(lePositionTarget)
LUMETRA_LE_TARGET(leValue1Target)
LUMETRA_LE_TARGET(leValue2Target)
LUMETRA_LE_TARGET(leValue3Target)
LUMETRA_LE_TARGET(leChannelTarget)
LUMETRA_LE_TARGET(leLengthTarget)
LUMETRA_LE_TARGET(leFlagsTarget)

#undef LUMETRA_LE_TARGET

class leTypesTarget : public leConditionTarget {
    LUMETRA_DECLARE_CLASS(leTypesTarget, leConditionTarget)
public:
    // Longer stored class names are refused.
    static constexpr int32_t kMaxClassName = 255;

    leTypesTarget();
    // The type index of the type table (0 "Note").
    leTypesTarget(int32_t op, int32_t typeIndex);
    // By class name (an event class such as MMidiNote); classMode when the registry knows it.
    leTypesTarget(int32_t op, const char* className);
    leTypesTarget(const leTypesTarget&) = default;
    CmObject* clone() const override { return new leTypesTarget(*this); }

    // Adds the class name after the operands.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool appendText(CmStr& out, bool asScript) override;
    bool getTargetName(int32_t kindHint, CmStr& out) const override;
    bool matches(leEventRef& event) override;
    void getOperators(int32_t* codes) const override;
    bool parseOperands(const char* text) override;
    void setOperator(int32_t kindHint, int32_t op) override;
    int32_t getTargetCode() const override { return kLeTargetType; }

    bool isClassMode() const { return className_.known; }
    const CmStr& getClassNameText() const { return className_.text; }
    void setClassNameText(const char* name) { className_.set(name); }

private:
    leClassName className_;
};

// The truth of the property comparison shared by the numeric targets (exposed for tests
// and the benchmark's peer).
bool leCompareNumbers(int32_t op, double property, double a, double b);

void registerLogicalConditionClasses();

} // namespace lumetra
