#pragma once
// The vocabulary of the logical editor: token kinds, the five code tables with their script
// words and display texts, and the operand values that tokens hold. Every table keeps its
// row order: lookups by word go through the rows in order, lookups by code take the first
// row with that code.

#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"

#include <cstdint>

namespace lumetra {

// Token kinds (the `kind` of every token).
inline constexpr int32_t kLeCondition = 100; // also "no logic word seen yet"
inline constexpr int32_t kLeOpen = 101;
inline constexpr int32_t kLeClose = 102;
inline constexpr int32_t kLeAnd = 103;
inline constexpr int32_t kLeOr = 104;
inline constexpr int32_t kLeNot = 105;

// Operator codes.
inline constexpr int32_t kLeEqual = 200;
inline constexpr int32_t kLeUnequal = 201;
inline constexpr int32_t kLeBigger = 202;
inline constexpr int32_t kLeBiggerOrEqual = 203;
inline constexpr int32_t kLeLess = 204;
inline constexpr int32_t kLeLessOrEqual = 205;
inline constexpr int32_t kLeInsideBarRange = 206;
inline constexpr int32_t kLeInside = 207;
inline constexpr int32_t kLeOutsideBarRange = 208;
inline constexpr int32_t kLeOutside = 209;
inline constexpr int32_t kLeContains = 210;
inline constexpr int32_t kLeFlagSet = 211;
inline constexpr int32_t kLeFlagNotSet = 212;
inline constexpr int32_t kLeNoteEqual = 213;
inline constexpr int32_t kLeAllTypes = 214;
// Ends operator lists; handed to a target's constructor it means "the default operator".
inline constexpr int32_t kLeOperatorEnd = 215;
// Ends action lists.
inline constexpr int32_t kLeActionEnd = 326;

// Target codes.
inline constexpr int32_t kLeTargetPosition = 4000;
inline constexpr int32_t kLeTargetLength = 4001;
inline constexpr int32_t kLeTargetValue1 = 4002;
inline constexpr int32_t kLeTargetValue2 = 4003;
inline constexpr int32_t kLeTargetValue3 = 4004;
inline constexpr int32_t kLeTargetChannel = 4005;
inline constexpr int32_t kLeTargetType = 4006;
inline constexpr int32_t kLeTargetFlag = 4008;
inline constexpr int32_t kLeTargetNone = 4013;

struct LeTableRow {
    const char* keyword;
    int32_t code;
    const char* english; // the translation key of the display text
    const char* display; // empty until leInitTableTexts
};

struct LeTable {
    LeTableRow* rows;
    int32_t count;
};

LeTable leOperatorTable();
LeTable leActionTable();
// Counts 2 of its 4 rows: `locked` and `hidden` are reached by position only.
LeTable lePropertyTable();
LeTable leLogicTable();
LeTable leTargetTable();
// The property rows themselves, all four, for a flags value's index beyond the count.
const LeTableRow* lePropertyRow(int32_t index);

// Fills every table's display column from the translations; once per process. The logical
// library's start-up runs it on the main thread, so later readers (the MIDI thread among
// them) only ever read the texts.
void leInitTableTexts();
// The first row with the code, searching operators, actions, properties, logic words and
// targets in that order: its keyword or display text; the translated "not set" when none.
const char* leCodeText(int32_t code, bool asScript);
// The first row of the table whose keyword equals the word; null when none.
const LeTableRow* leFindKeyword(const LeTable& table, const char* word);

// The numbers of a script's operand text, read as "%lf %lf" would read them but in the C
// locale whatever the process's, and only finite values: up to `count` numbers separated by
// white space from the text's start (leading white space and a '+' allowed), each of at
// most `width` characters when `width` is above 0. Answers how many were read; reading
// stops at the first word that is no number.
int leScanNumbers(const char* text, double* numbers, int count, int width = 0);
// One whole number, as "%d" would read it, but one past the int32 range is none.
bool leScanInteger(const char* text, int32_t& number);
// Operands an operator takes: 2 for the ranges, 0 for "All Types", else 1.
int32_t leOperatorOperandCount(int32_t op);

// The event kinds of a type operand, by index.
struct LeTypeStatus {
    int32_t code; // a MIDI status, or below 0x80 an event class
    const char* name;
    const char* className; // the event class for codes below 0x80, else null
};
inline constexpr int32_t kLeTypeCount = 10;
const LeTypeStatus& leTypeStatus(int32_t index);
// The class name a code below 0x80 stands for; null for any other code.
const char* leTypeClassName(int32_t code);

// Stored: int32 min, int32 max, int32 value.
class LeUIntValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(LeUIntValue, UIntValue)
public:
    LeUIntValue(int32_t min = 0, int32_t max = 1) : UIntValue(min, max) {}
    CmObject* clone() const override { return new LeUIntValue(*this); }
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    LeUIntValue(const LeUIntValue&) = default;
};

// An internal channel 0-15 shown and typed as 1-16.
class LEMidiChannelValue : public LeUIntValue {
    LUMETRA_DECLARE_CLASS(LEMidiChannelValue, LeUIntValue)
public:
    LEMidiChannelValue(int32_t min = 0, int32_t max = 15) : LeUIntValue(min, max) {}
    CmObject* clone() const override { return new LEMidiChannelValue(*this); }
    void getString(CmStr& text) const override;
    // A number 1-16 stores n - 1; anything else changes nothing.
    void setString(const char* text) override;

protected:
    LEMidiChannelValue(const LEMidiChannelValue&) = default;
};

// An index into the property rows, 0..2 (index 2 is `locked`).
class LeFlagsValue : public LeUIntValue {
    LUMETRA_DECLARE_CLASS(LeFlagsValue, LeUIntValue)
public:
    LeFlagsValue();
    CmObject* clone() const override { return new LeFlagsValue(*this); }
    void getString(CmStr& text) const override;
    // The display text of a counted row takes its index; other texts change nothing.
    void setString(const char* text) override;

protected:
    LeFlagsValue(const LeFlagsValue&) = default;
};

// Holds an index into the type table and answers the code there.
class LeTypeValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(LeTypeValue, UIntValue)
public:
    LeTypeValue(int32_t min = 0, int32_t max = 6) : UIntValue(min, max) {}
    CmObject* clone() const override { return new LeTypeValue(*this); }
    // The status code of the stored index (0 beyond the table).
    int32_t getValue() const override;
    int32_t getIndex() const { return value_; }
    // Steps go by index, not by code.
    void increment() override;
    void decrement() override;
    void getString(CmStr& text) const override;
    // A type's name, else a status number, else the maximum index.
    void setString(const char* text) override;
    // Stored: int32 min, int32 max, int32 index.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    LeTypeValue(const LeTypeValue&) = default;
};

// Stored: int32 min and max (truncated), float32 value.
class LeUFloatValue : public UFloatValue {
    LUMETRA_DECLARE_CLASS(LeUFloatValue, UFloatValue)
public:
    LeUFloatValue(float min = 0.0f, float max = 1.0f) : UFloatValue(min, max) {}
    CmObject* clone() const override { return new LeUFloatValue(*this); }
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    LeUFloatValue(const LeUFloatValue&) = default;
};

// Stored: the minimum and maximum as times, then the time value's own form.
class LeTTimeValue : public TTimeValue {
    LUMETRA_DECLARE_CLASS(LeTTimeValue, TTimeValue)
public:
    LeTTimeValue() = default;
    LeTTimeValue(const TTimeDomain& domain, bool allowNegative) : TTimeValue(domain, allowNegative) {}
    // A new value with the same domain, limits and time (it follows nothing).
    CmObject* clone() const override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
};

void registerLogicalScriptClasses();

} // namespace lumetra
