// The logical editor's vocabulary: the code tables, their texts and the operand values with
// their stored forms.
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LeScript.h"
#include "midi/logical/LogicalPreset.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lumetra;

namespace {

// Serializes an object and returns the raw bytes, so tests can compare the exact stored form. A
// failed write is recorded as a test failure, but whatever was written is still returned.
std::vector<uint8_t> stored(CmObject& object)
{
    auto* stream = new FMemoryStream;
    {
        // The inner scope ends the archive before the stream's buffer is read.
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(object.write(archive));
    }
    // The bytes are copied out before the release, because the buffer belongs to the stream.
    std::vector<uint8_t> bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return bytes;
}

// The bytes are taken by value, so they outlive the stream laid over them and callers may pass a
// temporary or a cut copy. The result is returned rather than expected, which lets tests check
// that bad input is refused.
bool readBack(CmObject& object, std::vector<uint8_t> bytes)
{
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    bool ok = false;
    {
        FBinaryArchive archive(stream, false);
        ok = object.read(archive);
    }
    stream->release();
    return ok;
}

// Spells out the expected stored form of integers: four bytes each, highest first. For example,
// 200 becomes 00 00 00 C8.
std::vector<uint8_t> int32s(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes;
    for (int32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(uint32_t(v) >> shift));
    return bytes;
}

struct Row {
    const char* keyword;
    int32_t code;
    const char* display;
};

void expectTable(const LeTable& table, const std::vector<Row>& rows)
{
    // The count is asserted first, so the loop cannot read beyond the table's rows. An ASSERT
    // leaves only this helper; the calling test goes on to its next table.
    ASSERT_EQ(table.count, int32_t(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].keyword);
        EXPECT_STREQ(table.rows[i].keyword, rows[i].keyword);
        EXPECT_EQ(table.rows[i].code, rows[i].code);
        EXPECT_STREQ(table.rows[i].display, rows[i].display);
    }
}

} // namespace

TEST(LeScript, TheTablesHoldTheirRowsInOrderWithTheirTexts)
{
    // Some codes occur twice: 200 as "=" and "is", 201 as "!=" and "not". The row order therefore
    // counts, because a lookup by code yields the earlier row: 200 reads back as "=".
    expectTable(leOperatorTable(), {{">", 202, "Bigger"},
                                    {">=", 203, "Bigger or Equal"},
                                    {"<", 204, "Less"},
                                    {"<=", 205, "Less or Equal"},
                                    {"=", 200, "Equal"},
                                    {"!=", 201, "Unequal"},
                                    {"insideBarrange", 206, "Inside Bar Range"},
                                    {"outsideBarrange", 208, "Outside Bar Range"},
                                    {"inside", 207, "Inside Range"},
                                    {"outside", 209, "Outside Range"},
                                    {"is", 200, "Equal"},
                                    {"not", 201, "Unequal"},
                                    {"state", 0, "state"},
                                    {"flagSet", 211, "Property is set"},
                                    {"flagNotSet", 212, "Property is not set"},
                                    {"contains", 210, "Contains"},
                                    {"noteEqual", 213, "Note is equal to"},
                                    {"allTypes", 214, "All Types"}});
    // Here "is" stands before "=", the reverse of the operator table, so code 312 reads back as
    // "is".
    expectTable(leActionTable(), {{"add", 304, "add"},
                                  {"subtract", 306, "subtract"},
                                  {"div", 308, "divide by"},
                                  {"mult", 307, "multiply by"},
                                  {"is", 312, "set to fixed value"},
                                  {"=", 312, "set to fixed value"},
                                  {"shrink", 300, "Shrink"},
                                  {"rename", 301, "Rename to"},
                                  {"changeFlag", 302, "Change Property to"},
                                  {"move", 303, "Move to"},
                                  {"addProperty", 305, "Add Property"},
                                  {"%", 309, "Round by"},
                                  {"randomize", 310, "Set Random Values between"},
                                  {"relRandomize", 311, "Set relative Random Values between"},
                                  {"krebs", 313, "Mirror"},
                                  {"scale", 314, "Transpose to Scale"},
                                  {"swap1", 315, "Use Value 1"},
                                  {"swap2", 316, "Use Value 2"},
                                  {"dynamicChange", 317, "Linear Change in Loop Range"},
                                  {"relDynamicChange", 318, "Relative Change in Loop Range"},
                                  {"repeat", 319, "Repeat"},
                                  {"invert", 320, "Invert"},
                                  {"process", 321, ""},
                                  {"thin", 322, "Thin out"},
                                  {"setFlag", 323, "Set Property"},
                                  {"clearFlag", 324, "Remove Property"},
                                  {"addLength", 325, "Add Length"}});
    // Three rows are counted, although lePropertyRow also reaches a fourth, "hidden", at index 3.
    expectTable(lePropertyTable(), {{"muted", 0, "Event is muted"}, {"selected", 1, "Event is selected"}, {"locked", 2, "Event is locked"}});
    expectTable(leLogicTable(), {{"?", 100, "?"}, {"OR", 104, "Or"}, {"AND", 103, "And"}, {"NOT", 105, "Not"}, {"(", 101, "("}, {")", 102, ")"}});
    expectTable(leTargetTable(), {{"Position", 4000, "Position"},
                                  {"Value1", 4002, "Value 1"},
                                  {"Value2", 4003, "Value 2"},
                                  {"Channel", 4005, "Channel"},
                                  {"Length", 4001, "Length"},
                                  {"Flag", 4008, "Property"},
                                  {"Type", 4006, "Type"},
                                  {"Value3", 4004, "Value 3"},
                                  {"None", 4013, "No Condition set"}});
    // The two uncounted property rows are there by position.
    ASSERT_NE(lePropertyRow(2), nullptr);
    EXPECT_STREQ(lePropertyRow(2)->keyword, "locked");
    EXPECT_STREQ(lePropertyRow(3)->keyword, "hidden");
    // Positions outside the stored rows, on either side, give null instead of a neighbouring row.
    EXPECT_EQ(lePropertyRow(4), nullptr);
    EXPECT_EQ(lePropertyRow(-1), nullptr);
}

// Code 0 shows the search order: it belongs to both the operator "state" and the property "muted",
// and "state" wins. Code 1 is no operator, so the search gets as far as the property "selected".
TEST(LeScript, CodeTextsSearchOperatorsFirstAndFallBackToNotSet)
{
    const struct {
        int32_t code;
        const char* script;
        const char* display;
    } cases[] = {
        {200, "=", "Equal"},      {201, "!=", "Unequal"},   {0, "state", "state"},
        {312, "is", "set to fixed value"}, {4013, "None", "No Condition set"}, {4006, "Type", "Type"},
        {104, "OR", "Or"},        {101, "(", "("},          {1, "selected", "Event is selected"},
        // The property table counts the three a flag condition tests: "hidden" (3) is in none.
        {2, "locked", "Event is locked"}, {3, "not set", "not set"}, {4007, "not set", "not set"}, {215, "not set", "not set"},
        {326, "not set", "not set"}, {-1, "not set", "not set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(leCodeText(c.code, true), c.script);
        EXPECT_STREQ(leCodeText(c.code, false), c.display);
    }
    // Once per process: a second call changes nothing.
    const char* before = leCodeText(200, false);
    leInitTableTexts();
    // This compares the pointers, not the characters: a text handed out earlier must stay at its
    // address after a repeated initialization.
    EXPECT_EQ(leCodeText(200, false), before);
}

// Operand numbers are read without the C library's scanner: the same results in every
// locale, no value beyond a double's or an int32's range, no infinity or NaN.
TEST(LeScript, OperandNumbersAreReadAsScriptNumbersWithinTheirRange)
{
    // The count is the most numbers to read, so "10 20 30" with 2 leaves 30 alone. Reading ends at
    // the first character that neither continues a number nor is blank: "10,20" gives only 10, and
    // "12abc 5" only 12. A double reaches about 1.8e308, so 1e308 is read and 1e309 is not.
    const struct {
        const char* text;
        int count, width;
        std::vector<double> numbers;
    } reals[] = {
        {"60", 1, 0, {60}},
        {" \t+60 rest", 1, 0, {60}},
        {"-1.5 2.25", 2, 0, {-1.5, 2.25}},
        {"10 20 30", 2, 0, {10, 20}},
        {"10,20", 2, 0, {10}},
        {"12abc 5", 2, 0, {12}},
        {"abc", 1, 0, {}},
        {"", 1, 0, {}},
        {"+-3", 1, 0, {}},
        {"1e308", 1, 0, {1e308}},
        {"1e309", 1, 0, {}},
        {"inf", 1, 0, {}},
        {"nan", 1, 0, {}},
        // At the width, one below and one above: the ninth character starts the next number.
        {"12345678", 1, 8, {12345678}},
        {"1234567", 1, 8, {1234567}},
        {"123456789", 2, 8, {12345678, 9}},
    };
    for (const auto& c : reals) {
        SCOPED_TRACE(c.text);
        // No case expects -7, so a slot the scan failed to write cannot pass for a result.
        double numbers[2] = {-7.0, -7.0};
        // Asserted because the loop below relies on that many slots having been filled.
        ASSERT_EQ(leScanNumbers(c.text, numbers, c.count, c.width), int(c.numbers.size()));
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(numbers[i], c.numbers[i]);
    }
    // A null text counts as no numbers, and the null output is not written.
    EXPECT_EQ(leScanNumbers(nullptr, nullptr, 1), 0);

    // Both int32 limits are read and the next number beyond each is refused. Text after the number
    // is allowed, so "144 MMidiNote" gives 144.
    const struct {
        const char* text;
        bool read;
        int32_t number;
    } wholes[] = {
        {"2147483647", true, INT32_MAX},   {"2147483648", false, 0},  {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},         {" +7", true, 7},          {"144 MMidiNote", true, 144},
        {"MMidiNote", false, 0},           {"", false, 0},            {"+-7", false, 0},
    };
    for (const auto& c : wholes) {
        SCOPED_TRACE(c.text);
        int32_t number = -1;
        EXPECT_EQ(leScanInteger(c.text, number), c.read);
        // A refused text must leave the caller's variable as it was, here at -1, which no accepted
        // case produces.
        EXPECT_EQ(number, c.read ? c.number : -1);
    }
    // A type condition's status past the int32 range reads as no number.
    leTypesTarget huge(kLeEqual, 0);
    EXPECT_FALSE(huge.parseOperands("99999999999"));
}

TEST(LeScript, OperatorsTakeTheirOperandCounts)
{
    // The cases sit on the edges of the groups: the range operators 206 to 209 take two operands,
    // their neighbours 205 and 210 one. Only 214 (all types) takes none. Codes outside the table,
    // such as 199 and 215, count as one.
    const struct {
        int32_t op, count;
    } cases[] = {{199, 1}, {200, 1}, {205, 1}, {206, 2}, {207, 2}, {208, 2}, {209, 2}, {210, 1},
                 {213, 1}, {214, 0}, {215, 1}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(leOperatorOperandCount(c.op), c.count) << c.op;
    // Two operands go with the random ranges, the scale and the two loop changes; 315, 316 and 325
    // need none. 299 and 326 lie just outside the table and fall back to one.
    const struct {
        int32_t action, count;
    } actions[] = {{299, 1}, {300, 1}, {309, 1}, {310, 2}, {311, 2}, {312, 1}, {314, 2}, {315, 0},
                   {316, 0}, {317, 2}, {318, 2}, {319, 1}, {325, 0}, {326, 1}};
    for (const auto& c : actions)
        EXPECT_EQ(leActionOperandCount(c.action), c.count) << c.action;
}

TEST(LeScript, TypeTableAndTypeValue)
{
    // The first seven are MIDI status bytes. The last three lie below 0x80, where no MIDI status
    // exists, and stand for event classes instead.
    const int32_t codes[kLeTypeCount] = {0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0x70, 0x71, 0x72};
    for (int32_t i = 0; i < kLeTypeCount; ++i)
        EXPECT_EQ(leTypeStatus(i).code, codes[i]);
    EXPECT_STREQ(leTypeClassName(0x70), "MAudioEvent");
    EXPECT_STREQ(leTypeClassName(0x71), "MSmfEvent");
    EXPECT_STREQ(leTypeClassName(0x72), "MParamEvent");
    // Only the class codes have a class name; a real status has none.
    EXPECT_EQ(leTypeClassName(0x90), nullptr);

    // Text may be a type's name or its status, also with words before the number: "Type 208" is
    // 0xD0, index 4. Input that matches no type, such as "12" or "nothing", ends on index 6.
    const struct {
        const char* typed;
        int32_t index, code;
    } typed[] = {
        {"Controller", 2, 0xB0}, {"176", 2, 0xB0},  {"Note", 0, 0x90}, {"144", 0, 0x90},
        {"Type 208", 4, 0xD0},   {"12", 6, 0xF0},  {"nothing", 6, 0xF0},
        // The default range is 0..6: the event classes clamp to Sysex.
        {"SMFEvent", 6, 0xF0},   {"240", 6, 0xF0},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        // A new value for each case, so an entry that changes nothing cannot pass on the previous
        // result.
        LeTypeValue value;
        value.setString(t.typed);
        EXPECT_EQ(value.getIndex(), t.index);
        EXPECT_EQ(value.getValue(), t.code);
    }
    CmStr text;
    // The range to 12 is deliberately longer than the ten-row table, which makes index 10
    // reachable: it shows "Unknown" and has code 0.
    LeTypeValue wide(0, 12);
    for (const auto& [index, name] : std::vector<std::pair<int32_t, const char*>>{{9, "AutomationEvent"}, {10, "Unknown"}, {8, "SMFEvent"}}) {
        wide.setValue(index);
        wide.getString(text);
        EXPECT_STREQ(text.text(), name) << index;
    }
    // This relies on the loop's last pair, index 8, still being set.
    EXPECT_EQ(wide.getValue(), 0x71);
    wide.setValue(10);
    EXPECT_EQ(wide.getValue(), 0) << "no code beyond the table";
    // Steps go by index, within the range: at, below and above the limits.
    const struct {
        int32_t from;
        bool up;
        int32_t to;
    } steps[] = {{0, false, 0}, {0, true, 1}, {5, true, 6}, {6, true, 6}, {6, false, 5}, {1, false, 0}};
    for (const auto& s : steps) {
        LeTypeValue stepped;
        stepped.setValue(s.from);
        if (s.up)
            stepped.increment();
        else
            stepped.decrement();
        EXPECT_EQ(stepped.getIndex(), s.to) << s.from << (s.up ? " up" : " down");
    }
}

TEST(LeScript, ChannelAndFlagsValuesShowAndTakeTheirTexts)
{
    LEMidiChannelValue channel;
    CmStr text;
    // Channels are stored from 0 and shown from 1, so the default 0 reads "1".
    channel.getString(text);
    EXPECT_STREQ(text.text(), "1");
    // Entries outside 1 to 16 are not moved to the nearest limit: "17" gives 0, the first channel,
    // not 15. Text without a number does the same.
    const struct {
        const char* typed;
        int32_t stored;
    } entries[] = {{"16", 15}, {"1", 0}, {"17", 0}, {"0", 0}, {"x", 0}, {"15", 14}};
    for (const auto& e : entries) {
        LEMidiChannelValue value;
        value.setString(e.typed);
        EXPECT_EQ(value.getValue(), e.stored) << e.typed;
    }

    // The value is a position in the property table, limited to its counted rows.
    LeFlagsValue flags;
    EXPECT_EQ(flags.getMin(), 0);
    EXPECT_EQ(flags.getMax(), 2);
    const char* shown[] = {"Event is muted", "Event is selected", "Event is locked"};
    for (int32_t i = 0; i <= 2; ++i) {
        flags.setValue(i);
        flags.getString(text);
        EXPECT_STREQ(text.text(), shown[i]);
    }
    flags.setValue(0);
    // The display text is matched here, not the script keyword "selected".
    flags.setString("Event is selected");
    EXPECT_EQ(flags.getValue(), 1);
    flags.setString("Event is locked");
    EXPECT_EQ(flags.getValue(), 2);
    // Starting from 1 shows that an unknown text leaves the value alone; from 0, a fallback to the
    // first row would look the same.
    flags.setValue(1);
    flags.setString("Event is hidden");
    EXPECT_EQ(flags.getValue(), 1) << "only the three counted rows are taken";
    flags.setString("Event is muted");
    EXPECT_EQ(flags.getValue(), 0);
}

TEST(LeScript, ValuesKeepTheirStoredForms)
{
    // The constructor takes the limits, and the record holds minimum, maximum and value in that
    // order.
    LeUIntValue number(3, 90);
    number.setValue(64);
    EXPECT_EQ(stored(number), int32s({3, 90, 64}));

    // A stored range wider than the default survives: limits first, then the value.
    LeTypeValue type;
    // Index 8 lies above the default maximum of 6. If the value were clamped to the default range,
    // it would come back as 6 with code 0xF0 instead of 0x71.
    ASSERT_TRUE(readBack(type, int32s({0, 9, 8})));
    EXPECT_EQ(type.getIndex(), 8);
    EXPECT_EQ(type.getValue(), 0x71);
    EXPECT_EQ(stored(type), int32s({0, 9, 8})) << "the index is stored, not the code";

    // The limits are stored as whole numbers with the fraction cut off, so 0.5 becomes 0 and 10.7
    // becomes 10. The value keeps its fraction as a four-byte float: 2.25 is 1.125 times 2, which
    // is 0x40100000.
    LeUFloatValue range(0.5f, 10.7f);
    range.setFloatValue(2.25f);
    std::vector<uint8_t> expected = int32s({0, 10});
    for (uint8_t b : {0x40, 0x10, 0x00, 0x00})
        expected.push_back(b);
    EXPECT_EQ(stored(range), expected);
    LeUFloatValue back;
    ASSERT_TRUE(readBack(back, expected));
    // The limits do not survive a round trip unchanged: the reader gets 0 and 10, not 0.5 and
    // 10.7.
    EXPECT_FLOAT_EQ(back.getFloatMin(), 0.0f);
    EXPECT_FLOAT_EQ(back.getFloatMax(), 10.0f);
    EXPECT_FLOAT_EQ(back.getFloatValue(), 2.25f);

    LeTTimeValue time;
    // The limit is raised before the value is set, so 42.5 lies within the range.
    time.setMaxValue(100.0);
    time.setRawValue(42.5);
    LeTTimeValue timeBack;
    ASSERT_TRUE(readBack(timeBack, stored(time)));
    EXPECT_DOUBLE_EQ(timeBack.getRawValue(), 42.5);
    EXPECT_DOUBLE_EQ(timeBack.getMaxRaw(), 100.0);

    // Cut short: refused.
    for (size_t keep : {size_t(0), size_t(4), size_t(8)}) {
        LeUIntValue cut;
        std::vector<uint8_t> bytes = int32s({3, 90, 64});
        // A whole record is 12 bytes, so the lengths 0, 4 and 8 end it before the minimum, the
        // maximum and the value in turn.
        bytes.resize(keep);
        EXPECT_FALSE(readBack(cut, bytes)) << keep;
    }
}

TEST(LeScript, TokensKeepTheirStoredForms)
{
    leToken open(kLeOpen);
    // A plain token stores its kind and nothing else, four bytes in all.
    EXPECT_EQ(stored(open), int32s({101}));
    CmStr text;
    EXPECT_TRUE(open.appendText(text, true));
    // The trailing blank separates the token from the next one when a whole script is put
    // together.
    EXPECT_STREQ(text.text(), "( ");
    // 99 lies below the logic codes, and a token without a text reports false.
    leToken stray(99);
    EXPECT_FALSE(stray.appendText(text, true));

    leValue1Target value(kLeEqual);
    std::vector<uint8_t> bytes = stored(value);
    // kind, operator, reserved, then the two operands as records.
    ASSERT_GE(bytes.size(), 12u);
    // The length was asserted above, because forming begin() + 12 on a shorter vector would be
    // undefined.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), int32s({100, 200, 0}));

    leTypesTarget byClass(kLeEqual, "MMidiNote");
    EXPECT_TRUE(byClass.isClassMode());
    leTypesTarget back;
    ASSERT_TRUE(readBack(back, stored(byClass)));
    EXPECT_TRUE(back.isClassMode());
    EXPECT_STREQ(back.getClassNameText().text(), "MMidiNote");
    ASSERT_NE(back.getOperand1(), nullptr);
    // Even in class mode the first operand is a type value, so code that edits the operand finds
    // the same class in both modes.
    EXPECT_TRUE(back.getOperand1()->isA("LeTypeValue"));

    // A stored class name is looked up, never made: an unknown one is kept without class mode.
    leTypesTarget unknown(kLeEqual, "NoSuchEventClass");
    // Class mode depends on the name being known, both on construction and after reading.
    EXPECT_FALSE(unknown.isClassMode());
    leTypesTarget unknownBack;
    ASSERT_TRUE(readBack(unknownBack, stored(unknown)));
    EXPECT_FALSE(unknownBack.isClassMode());
    // Names at the bound are read, one above is refused.
    for (int32_t length : {leTypesTarget::kMaxClassName - 1, leTypesTarget::kMaxClassName, leTypesTarget::kMaxClassName + 1}) {
        leTypesTarget longName(kLeEqual, std::string(size_t(length), 'M').c_str());
        leTypesTarget longBack;
        // The limit applies to reading alone: stored() expects the write to succeed for the
        // overlong name as well, and only readBack returns false.
        EXPECT_EQ(readBack(longBack, stored(longName)), length <= leTypesTarget::kMaxClassName) << length;
    }
}

TEST(LeScript, ClassesAreRegisteredByNameWithTheirVersions)
{
    // These names are what the registry is searched by, so renaming a class without its entry here
    // makes the lookup fail.
    const char* names[] = {"leToken",       "leConditionTarget", "lePositionTarget",   "leValue1Target", "leValue2Target",
                           "leValue3Target", "leChannelTarget",  "leLengthTarget",     "leFlagsTarget",  "leTypesTarget",
                           "LeUIntValue",   "LeUFloatValue",     "LeTTimeValue",       "LeTypeValue",    "LEMidiChannelValue",
                           "LeFlagsValue",  "logicalPreset",     "leActionBase",       "leActionTargetStart",
                           "leActionTargetLength", "leActionTargetValue1", "leActionTargetValue2", "leActionTargetValue3",
                           "leActionTargetChannel", "leActionTargetTypes", "leActionTargetFlags"};
    for (const char* name : names) {
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        // Only logicalPreset has version 1; the others are at 0.
        EXPECT_EQ(record->getVersion(), std::strcmp(name, "logicalPreset") == 0 ? 1 : 0) << name;
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr) << name;
        // Comparing the made object's own name catches a record whose factory builds a different
        // class.
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
    // The loop has already shown that leToken is registered and creates a leToken, which the cast
    // and the unchecked use rely on. A token made without arguments has kind 100.
    auto* token = static_cast<leToken*>(FClassRegistry::getRegistry().createObject("leToken"));
    EXPECT_EQ(token->getKind(), 100);
    token->release();
}

TEST(LeScript, ThePresetRecordHasItsDefaultsAndItsCloneSharesTheLists)
{
    auto* preset = new logicalPreset;
    // The function starts at 1 in a range that ends at 6.
    EXPECT_EQ(preset->function->getValue(), 1);
    EXPECT_EQ(preset->function->getMax(), 6);
    EXPECT_EQ(preset->switchValue->getValue(), 1);
    EXPECT_TRUE(preset->balanced);
    EXPECT_FALSE(preset->busy);
    EXPECT_EQ(preset->kindHint, 128);
    EXPECT_EQ(preset->context.liveInput, 0);
    EXPECT_EQ(preset->context.editContext, nullptr);
    EXPECT_TRUE(preset->conditions().isEmpty());
    // Text and condition are set before cloning, so the copy has something other than defaults to
    // show.
    preset->text1 = "kept";
    preset->addCondition(new leValue1Target(kLeEqual));

    auto* copy = static_cast<logicalPreset*>(preset->clone());
    // Comparing addresses proves sharing: a condition added through one preset appears in the
    // other. The function value below is a separate object with an equal number, so changing it in
    // the copy leaves the original alone.
    EXPECT_EQ(&copy->conditions(), &preset->conditions());
    EXPECT_EQ(&copy->actions(), &preset->actions());
    EXPECT_STREQ(copy->text1.text(), "kept");
    EXPECT_NE(copy->function, preset->function);
    EXPECT_EQ(copy->function->getValue(), 1);
    // The lists live while either preset does.
    preset->release();
    EXPECT_EQ(copy->conditions().getCount(), 1);
    copy->release();
}
