/*
 * Translates between script words, numeric codes and display texts, and supplies the operand
 * values that conditions and actions store and edit. A parser looks a word up in a table to get
 * its code, and leCodeText goes back from the code to the keyword or the display text. The display
 * texts are shared tables that leInitTableTexts must fill before names are shown or matched. The
 * value classes store their limits ahead of their value and read them back in that order, and they
 * must be registered before an archive can create them. The number scanners at the end read
 * operands from script text and typed input.
 */
#include "midi/logical/LeScript.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"

#include <array>
#include <charconv>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace lumetra {

namespace {

// Each row holds keyword, code, English text and display text. Several keywords may share a code:
// "=" and "is" both read as 200, but a lookup by code takes the first row, so 200 is written back
// as "=". Moving rows changes what is written.
std::array<LeTableRow, 18> gOperators = {{
    {">", 202, "Bigger", ""},
    {">=", 203, "Bigger or Equal", ""},
    {"<", 204, "Less", ""},
    {"<=", 205, "Less or Equal", ""},
    {"=", 200, "Equal", ""},
    {"!=", 201, "Unequal", ""},
    {"insideBarrange", 206, "Inside Bar Range", ""},
    {"outsideBarrange", 208, "Outside Bar Range", ""},
    {"inside", 207, "Inside Range", ""},
    {"outside", 209, "Outside Range", ""},
    {"is", 200, "Equal", ""},
    {"not", 201, "Unequal", ""},
    {"state", 0, "state", ""},
    {"flagSet", 211, "Property is set", ""},
    {"flagNotSet", 212, "Property is not set", ""},
    {"contains", 210, "Contains", ""},
    {"noteEqual", 213, "Note is equal to", ""},
    {"allTypes", 214, "All Types", ""},
}};

// "is" and "=" share 312, and here "is" comes first, so that is the keyword written back. The
// order is the reverse of the operator table's.
std::array<LeTableRow, 27> gActions = {{
    {"add", 304, "add", ""},
    {"subtract", 306, "subtract", ""},
    {"div", 308, "divide by", ""},
    {"mult", 307, "multiply by", ""},
    {"is", 312, "set to fixed value", ""},
    {"=", 312, "set to fixed value", ""},
    {"shrink", 300, "Shrink", ""},
    {"rename", 301, "Rename to", ""},
    {"changeFlag", 302, "Change Property to", ""},
    {"move", 303, "Move to", ""},
    {"addProperty", 305, "Add Property", ""},
    {"%", 309, "Round by", ""},
    {"randomize", 310, "Set Random Values between", ""},
    {"relRandomize", 311, "Set relative Random Values between", ""},
    {"krebs", 313, "Mirror", ""},
    {"scale", 314, "Transpose to Scale", ""},
    {"swap1", 315, "Use Value 1", ""},
    {"swap2", 316, "Use Value 2", ""},
    {"dynamicChange", 317, "Linear Change in Loop Range", ""},
    {"relDynamicChange", 318, "Relative Change in Loop Range", ""},
    {"repeat", 319, "Repeat", ""},
    {"invert", 320, "Invert", ""},
    {"process", 321, "", ""},
    {"thin", 322, "Thin out", ""},
    {"setFlag", 323, "Set Property", ""},
    {"clearFlag", 324, "Remove Property", ""},
    {"addLength", 325, "Add Length", ""},
}};

// Row index and code are equal here, which lets lePropertyRow be called with a property's number.
std::array<LeTableRow, 4> gProperties = {{
    {"muted", 0, "Event is muted", ""},
    {"selected", 1, "Event is selected", ""},
    {"locked", 2, "Event is locked", ""},
    {"hidden", 3, "Event is hidden", ""},
}};
// The properties a flag condition tests and its script names; "hidden" has no test.
constexpr int32_t kCountedProperties = 3;

// The brackets and the placeholder keep their texts untranslated.
std::array<LeTableRow, 6> gLogic = {{
    {"?", 100, nullptr, "?"},
    {"OR", 104, "Or", ""},
    {"AND", 103, "And", ""},
    {"NOT", 105, "Not", ""},
    {"(", 101, nullptr, "("},
    {")", 102, nullptr, ")"},
}};

// No keyword here is the beginning of another, so the prefix search for targets does not depend on
// row order. A new word that breaks this must have the longer keyword first.
std::array<LeTableRow, 9> gTargets = {{
    {"Position", 4000, "Position", ""},
    {"Value1", 4002, "Value 1", ""},
    {"Value2", 4003, "Value 2", ""},
    {"Channel", 4005, "Channel", ""},
    {"Length", 4001, "Length", ""},
    {"Flag", 4008, "Property", ""},
    {"Type", 4006, "Type", ""},
    {"Value3", 4004, "Value 3", ""},
    {"None", 4013, "No Condition set", ""},
}};

// LeTypeValue stores the row index, not the code, so changing the order would change the meaning
// of stored presets. The codes from 0x90 up are MIDI status bytes; the last three lie below 0x80,
// where no status byte can be, and name the event class they stand for.
constexpr std::array<LeTypeStatus, kLeTypeCount> kTypes = {{
    {0x90, "Note", nullptr},
    {0xA0, "PolyPressure", nullptr},
    {0xB0, "Controller", nullptr},
    {0xC0, "Program", nullptr},
    {0xD0, "Aftertouch", nullptr},
    {0xE0, "Pitchbend", nullptr},
    {0xF0, "Sysex", nullptr},
    {0x70, "AudioEvent", "MAudioEvent"},
    {0x71, "SMFEvent", "MSmfEvent"},
    {0x72, "AutomationEvent", "MParamEvent"},
}};

// Set after the display texts are filled. The release store and acquire load make sure that a
// thread that sees true also sees the finished texts.
std::atomic<bool> gTextsDone{false};

// A view of the rows, not a copy. A smaller count hides the rows at the end, as lePropertyTable
// does with "hidden".
template <size_t N>
LeTable tableOf(std::array<LeTableRow, N>& rows, int32_t count = int32_t(N))
{
    return {rows.data(), count};
}

template <size_t N>
void fillTexts(std::array<LeTableRow, N>& rows)
{
    // A null English text keeps the display text given in the table, as for the brackets. An empty
    // one stays empty and is not sent to the translator.
    for (LeTableRow& row : rows)
        if (row.english)
            row.display = *row.english ? tr(row.english) : "";
}

// The first row with the code wins, which settles codes shared by several keywords.
const LeTableRow* findCode(const LeTable& table, int32_t code)
{
    for (int32_t i = 0; i < table.count; ++i)
        if (table.rows[i].code == code)
            return &table.rows[i];
    return nullptr;
}

bool sameText(const char* a, const char* b) { return CmStr(a).compare(b) == 0; }

// Also checks that there is a stream. Callers that use the stream later in the same && chain rely
// on this.
bool writeLimits(FArchive& archive, int32_t min, int32_t max)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(min) && stream->writeInt32(max);
}

bool readLimits(FArchive& archive, int32_t& min, int32_t& max)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readInt32(min) && stream->readInt32(max);
}

// A float limit as a stored int32: truncated, saturating outside the 32-bit range.
int32_t truncatedLimit(float value)
{
    // Only NaN differs from itself. It is caught first because converting it to an integer is
    // undefined.
    if (!(value == value))
        return 0;
    // As a float this constant is 2^31, so the test catches the first value that no longer fits. A
    // limit of 2147483648.0 is stored as 2147483647 and becomes 2147483648.0 again when read back
    // into a float.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

} // namespace

LeTable leOperatorTable() { return tableOf(gOperators); }
LeTable leActionTable() { return tableOf(gActions); }
LeTable lePropertyTable() { return tableOf(gProperties, kCountedProperties); }
LeTable leLogicTable() { return tableOf(gLogic); }
LeTable leTargetTable() { return tableOf(gTargets); }

// Reaches all the rows, including "hidden", which lePropertyTable leaves out. Null outside the
// range.
const LeTableRow* lePropertyRow(int32_t index)
{
    return index >= 0 && index < int32_t(gProperties.size()) ? &gProperties[size_t(index)] : nullptr;
}

// Fills the texts once; later calls return at once, so a change of language after the first call
// does not show in the tables.
void leInitTableTexts()
{
    if (gTextsDone.load(std::memory_order_acquire))
        return;
    fillTexts(gOperators);
    fillTexts(gActions);
    fillTexts(gProperties);
    fillTexts(gLogic);
    fillTexts(gTargets);
    gTextsDone.store(true, std::memory_order_release);
}

const char* leCodeText(int32_t code, bool asScript)
{
    // The tables are searched in this order, which matters where codes overlap: 0 is both the
    // operator "state" and the property "muted", and the operator is found. Code 3 is not found,
    // because the property table ends before "hidden".
    for (const LeTable& table : {leOperatorTable(), leActionTable(), lePropertyTable(), leLogicTable(), leTargetTable()})
        if (const LeTableRow* row = findCode(table, code))
            return asScript ? row->keyword : row->display;
    return tr("not set");
}

// Compares the whole word and respects case. Each row must have a keyword, since strcmp takes no
// null.
const LeTableRow* leFindKeyword(const LeTable& table, const char* word)
{
    if (!word)
        return nullptr;
    for (int32_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].keyword, word) == 0)
            return &table.rows[i];
    return nullptr;
}

// The range operators, 206 to 209 in the table, take two bounds and "allTypes" takes none.
// Everything else counts as one, including unknown codes such as -1.
int32_t leOperatorOperandCount(int32_t op)
{
    if (op >= kLeInsideBarRange && op <= kLeOutside)
        return 2;
    return op == kLeAllTypes ? 0 : 1;
}

// An index outside the table gives a fixed "Unknown" row with code 0, so the reference is valid
// for any index.
const LeTypeStatus& leTypeStatus(int32_t index)
{
    static constexpr LeTypeStatus unknown{0, "Unknown", nullptr};
    return index >= 0 && index < kLeTypeCount ? kTypes[size_t(index)] : unknown;
}

// Null means either an unknown code or a type without a class name, such as "Note".
const char* leTypeClassName(int32_t code)
{
    for (const LeTypeStatus& type : kTypes)
        if (type.code == code)
            return type.className;
    return nullptr;
}

// --- LeUIntValue ----------------------------------------------------------------------------

bool LeUIntValue::write(FArchive& archive) { return writeLimits(archive, min_, max_) && UValue::write(archive); }

// The limits go through locals, so a failed read of them changes nothing. They are in place before
// the base class reads the value.
bool LeUIntValue::read(FArchive& archive)
{
    int32_t min = 0;
    int32_t max = 0;
    if (!readLimits(archive, min, max))
        return false;
    min_ = min;
    max_ = max;
    return UValue::read(archive);
}

// --- LEMidiChannelValue ---------------------------------------------------------------------

void LEMidiChannelValue::getString(CmStr& text) const { text.format("%d", int(value_) + 1); }

// Typed channels run from 1 to 16 and are kept as 0 to 15, so "10" becomes 9. Other input leaves
// the value as it is.
void LEMidiChannelValue::setString(const char* text)
{
    int32_t channel = 0;
    if (leScanInteger(text, channel) && channel >= 1 && channel <= 16)
        changeValue(channel - 1);
}

// --- LeFlagsValue ---------------------------------------------------------------------------

LeFlagsValue::LeFlagsValue() : LeUIntValue(0, 1) { max_ = kCountedProperties - 1; }

void LeFlagsValue::getString(CmStr& text) const
{
    const LeTableRow* row = lePropertyRow(value_);
    text = row ? row->display : "";
}

// Compares with the translated texts, so leInitTableTexts must have run. A text that matches no
// property leaves the value alone.
void LeFlagsValue::setString(const char* text)
{
    for (int32_t i = 0; i < kCountedProperties; ++i)
        if (sameText(text ? text : "", gProperties[size_t(i)].display)) {
            changeValue(i);
            return;
        }
}

// --- LeTypeValue ----------------------------------------------------------------------------

int32_t LeTypeValue::getValue() const { return value_ >= 0 && value_ < kLeTypeCount ? kTypes[size_t(value_)].code : 0; }

// Steps the row index, because getValue answers with the type code: from "Note" (index 0, code
// 144) this goes to "PolyPressure" (index 1, code 160).
void LeTypeValue::increment()
{
    if (value_ < max_)
        changeValue(value_ + 1);
}

void LeTypeValue::decrement()
{
    if (value_ > min_)
        changeValue(value_ - 1);
}

void LeTypeValue::getString(CmStr& text) const { text = tr(leTypeStatus(value_).name); }

// Accepts a type name, English or translated, or else the first number in the text as a type code.
// "Controller" and "type 176" both give index 2.
void LeTypeValue::setString(const char* text)
{
    const char* given = text ? text : "";
    for (int32_t i = 0; i < kLeTypeCount; ++i)
        if (sameText(given, kTypes[size_t(i)].name) || sameText(given, tr(kTypes[size_t(i)].name))) {
            changeValue(i);
            return;
        }
    const char* digits = given;
    while (*digits && (*digits < '0' || *digits > '9'))
        ++digits;
    double number = 0.0;
    if (*digits)
        leScanNumbers(digits, &number, 1);
    // The last allowed index is the fallback for an unknown code or a text without digits, so the
    // loop need not test that row.
    int32_t index = max_;
    for (int32_t i = 0; i < max_ && i < kLeTypeCount; ++i)
        if (double(kTypes[size_t(i)].code) == number) {
            index = i;
            break;
        }
    changeValue(index);
}

// Writes the index itself rather than the code getValue would give; read expects the same.
bool LeTypeValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return writeLimits(archive, min_, max_) && stream->writeInt32(value_);
}

bool LeTypeValue::read(FArchive& archive)
{
    int32_t min = 0;
    int32_t max = 0;
    int32_t index = 0;
    if (!readLimits(archive, min, max) || !archive.getStream()->readInt32(index))
        return false;
    min_ = min;
    max_ = max;
    // The base class setter is named so that the number is taken as an index, after the limits
    // have been replaced.
    UIntValue::setValue(index);
    return true;
}

// --- LeUFloatValue --------------------------------------------------------------------------

bool LeUFloatValue::write(FArchive& archive)
{
    // Limits are stored as whole numbers and only the value keeps its fraction, so a limit of 0.5
    // comes back as 0.
    FByteStream* stream = archive.getStream();
    return writeLimits(archive, truncatedLimit(getFloatMin()), truncatedLimit(getFloatMax())) &&
           stream->writeFloat(getFloatValue());
}

bool LeUFloatValue::read(FArchive& archive)
{
    int32_t min = 0;
    int32_t max = 0;
    float value = 0.0f;
    // Everything is read and checked before the object changes. An infinite or NaN value rejects
    // the data.
    if (!readLimits(archive, min, max) || !archive.getStream()->readFloat(value) || !std::isfinite(value))
        return false;
    setFloatMin(float(min));
    setFloatMax(float(max));
    setFloatValue(value);
    return true;
}

// --- LeTTimeValue ---------------------------------------------------------------------------

CmObject* LeTTimeValue::clone() const
{
    // The copy gets the domain first, then the limits, then the value, so that the value is not
    // set against the default limits. The caller owns it.
    auto* copy = new LeTTimeValue(getTime().getDomain(), true);
    copy->setMinValue(getMinRaw());
    copy->setMaxValue(getMaxRaw());
    copy->setRawValue(getRawValue());
    return copy;
}

// Order is minimum, maximum, value. read takes the third part as a plain TTime, so the base class
// must go on writing just that.
bool LeTTimeValue::write(FArchive& archive)
{
    TTime min;
    TTime max;
    getMinTime(min);
    getMaxTime(max);
    return min.write(archive) && max.write(archive) && TTimeValue::write(archive);
}

bool LeTTimeValue::read(FArchive& archive)
{
    // Limits first, then the value, so that a stored range wider than the default holds.
    TTime min;
    TTime max;
    TTime time;
    if (!min.read(archive) || !max.read(archive) || !time.read(archive))
        return false;
    if (!std::isfinite(min.getValue()) || !std::isfinite(max.getValue()) || !std::isfinite(time.getValue()))
        return false;
    // The domain comes from the stored value and is set first, since the raw number set at the end
    // is counted in it.
    setDomain(time.getDomain());
    setMinTime(min);
    setMaxTime(max);
    setRawValue(time.getValue());
    return true;
}

// LeUIntValue comes before the two classes that name its record as their parent. All six names
// also stand in leStoredClasses, which filters what a preset may contain.
void registerLogicalScriptClasses()
{
    registerClass<LeUIntValue>(UIntValue::classRecord(), &createDefaultInstance<LeUIntValue>);
    registerClass<LEMidiChannelValue>(LeUIntValue::classRecord(), &createDefaultInstance<LEMidiChannelValue>);
    registerClass<LeFlagsValue>(LeUIntValue::classRecord(), &createDefaultInstance<LeFlagsValue>);
    registerClass<LeTypeValue>(UIntValue::classRecord(), &createDefaultInstance<LeTypeValue>);
    registerClass<LeUFloatValue>(UFloatValue::classRecord(), &createDefaultInstance<LeUFloatValue>);
    registerClass<LeTTimeValue>(TTimeValue::classRecord(), &createDefaultInstance<LeTTimeValue>);
}

namespace {

// The same characters as isBlank in the preset parser, so both see the same gaps between words.
bool isScriptSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The number at `at` (white space skipped), of at most `width` characters when above 0.
template <typename Number>
const char* scanNumber(const char* at, int width, Number& number)
{
    while (isScriptSpace(*at))
        ++at;
    // The width counts from the first character after the white space and includes a sign. With
    // width 3, "12345" gives 123, and the next call goes on with 45.
    const char* end = at + std::strlen(at);
    if (width > 0 && end - at > width)
        end = at + width;
    // from_chars takes no '+', which "%lf" and "%d" do.
    const char* digits = at < end && *at == '+' ? at + 1 : at;
    // Without this test "+-5" would pass as -5, because the plus is skipped here and from_chars
    // accepts the minus.
    if (digits < end && (*digits == '+' || *digits == '-') && digits != at)
        return nullptr;
    // from_chars ignores the locale, so the decimal point is a dot in every language. A number too
    // large for its type reports an error and gives null.
    std::from_chars_result result{};
    if constexpr (std::is_floating_point_v<Number>)
        result = std::from_chars(digits, end, number, std::chars_format::general);
    else
        result = std::from_chars(digits, end, number);
    if (result.ec != std::errc() || result.ptr == digits)
        return nullptr;
    // from_chars also accepts words such as "inf" and "nan", which are not usable operands.
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite(number))
            return nullptr;
    return result.ptr;
}

} // namespace

// Returns how many numbers were read and stops at the first text that is not one. For "60 )" with
// a count of 2 it returns 1 and leaves the second entry untouched, so callers must set defaults or
// check the result.
int leScanNumbers(const char* text, double* numbers, int count, int width)
{
    if (!text || !numbers)
        return 0;
    int read = 0;
    const char* at = text;
    while (read < count) {
        double number = 0.0;
        const char* after = scanNumber(at, width, number);
        if (!after)
            break;
        numbers[read++] = number;
        at = after;
    }
    return read;
}

// Text after the number is ignored, so "12.5" gives 12. On failure `number` keeps its old value.
bool leScanInteger(const char* text, int32_t& number)
{
    int32_t read = 0;
    if (!text || !scanNumber(text, 0, read))
        return false;
    number = read;
    return true;
}

} // namespace lumetra
