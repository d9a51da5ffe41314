/*
 * Tests one property of an event against an operator and up to two operand values, and reads,
 * writes and parses such conditions. For the numeric targets matches() fetches a number through
 * property(), and compareProperty() hands it with the operands to leCompareNumbers(); flags and
 * types decide by rules of their own. Operands are reference-counted values held by the token, and
 * choosing an operator in a target replaces them with fresh ones, so the operator has to be set
 * before the operands are filled. Live events, project MIDI events and other project events share
 * this path, told apart by which pointer of the event reference is set.
 */
#include "midi/logical/LeConditions.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// A number as the comparisons take it: rounded to three decimals, truncated toward zero,
// saturated to the signed 32-bit range.
int32_t comparable(double x)
{
    // Whole numbers (bytes, ticks, channels: nearly every property) need no rounding.
    if (x >= -2147483648.0 && x <= 2147483647.0) {
        // The cast is defined only inside the range tested above. NaN fails both comparisons and
        // so reaches the finite test below, which turns it and the infinities into 0.
        const auto whole = int32_t(x);
        if (double(whole) == x)
            return whole;
    }
    if (!std::isfinite(x))
        return 0;
    // The rounding lifts values a hair below a whole number before the fraction is cut: 2.9996
    // becomes 3.000 and gives 3, while 2.9994 becomes 2.999 and gives 2.
    const double rounded = std::trunc(std::floor(1000.0 * x + 0.5) / 1000.0);
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    return int32_t(rounded);
}

// A missing operand counts as 0, so a condition without operands can still be compared.
double valueOf(const UValue* value) { return value ? double(value->getValue()) : 0.0; }

// The caller's array needs room for the list and the end mark; the longest list here, that of the
// position, takes eleven entries.
void writeOperators(int32_t* codes, std::initializer_list<int32_t> list)
{
    for (int32_t code : list)
        *codes++ = code;
    *codes = kLeOperatorEnd;
}

// Shared by the targets with plain numbers; 206 and 208 are left to the position target, which
// lists them in addition.
constexpr std::initializer_list<int32_t> kNumericOperators = {200, 201, 202, 203, 204, 205, 207, 209};

TTimeDomain musicalDomain() { return gTransport().getMusicalDomain(); }

void appendWord(CmStr& out, const char* word)
{
    out += ' ';
    out += word;
}

const char* targetWord(int32_t code, bool asScript) { return leCodeText(code, asScript); }

// Set once by the control library's registration on the main thread; editors are made
// there too.
LeEditorMaker gEditorMaker = nullptr;

} // namespace

void leSetEditorMaker(LeEditorMaker maker) { gEditorMaker = maker; }

// The old editor goes first, even when no new one can be made, so the slot never keeps an editor
// for a former operand. The slot holds what the maker returns, and the caller gets the same
// pointer without a reference of its own.
CmObject* leMakeEditor(CmObject*& slot, const URect& frame, LeEditorKind kind, UValue* operand, bool alignLeft)
{
    leReplaceHeld(slot, static_cast<CmObject*>(nullptr));
    if (!operand || !gEditorMaker)
        return nullptr;
    slot = gEditorMaker(frame, kind, operand, alignLeft);
    return slot;
}

// Null entries are skipped, so a token can pass its members whether or not they are set.
void leRetainHeld(std::initializer_list<CmObject*> held)
{
    for (CmObject* object : held)
        if (object)
            object->retain();
}

void leReleaseHeld(std::initializer_list<CmObject*> held)
{
    for (CmObject* object : held)
        if (object)
            object->release();
}

// Index 0 takes the first operand and any other index the second; a missing value gives empty
// text.
void leOperandText(const UValue* first, const UValue* second, int32_t index, CmStr& out)
{
    const UValue* value = index == 0 ? first : second;
    if (value)
        value->getString(out);
    else
        out = "";
}

// The first operand is followed by a space even when it stands alone: 5 and 9 give "5 9" with a
// count of 2, and "5 " with a count of 1.
void leAppendOperands(CmStr& out, const UValue* first, const UValue* second, int32_t count, bool asScript)
{
    CmStr text;
    if (count >= 1) {
        asScript ? leScriptNumber(first, text) : leOperandText(first, second, 0, text);
        out += text;
        out += ' ';
    }
    if (count >= 2) {
        asScript ? leScriptNumber(second, text) : leOperandText(first, second, 1, text);
        out += text;
    }
}

void leScriptNumber(const UValue* value, CmStr& out)
{
    // The stored number, which the script's parser reads back: ticks rather than bars and
    // beats, a channel 0-15 rather than 1-16, a note's number rather than its name.
    char text[48];
    // Time is cut to whole ticks, so 480.7 is written as 480. Nine significant digits are enough
    // for a 32-bit float to read back unchanged.
    if (!value)
        std::snprintf(text, sizeof text, "0");
    else if (const auto* time = dynamic_cast<const TTimeValue*>(value))
        std::snprintf(text, sizeof text, "%.0f", std::trunc(time->getRawValue()));
    else if (const auto* number = dynamic_cast<const UFloatValue*>(value))
        std::snprintf(text, sizeof text, "%.9g", double(number->getFloatValue()));
    else
        std::snprintf(text, sizeof text, "%d", value->getValue());
    out = text;
}

// Appends nothing for a code that the table does not hold.
void leAppendPropertyWord(CmStr& out, int32_t code, bool asScript)
{
    const LeTable properties = lePropertyTable();
    for (int32_t i = 0; i < properties.count; ++i)
        if (properties.rows[i].code == code) {
            out += asScript ? properties.rows[i].keyword : properties.rows[i].display;
            return;
        }
}

bool leReadClassName(FArchive& archive, CmStr& name)
{
    if (!archive.readString(name))
        return false;
    // An overlong name is reported to the archive as a failure and not shortened, since a cut name
    // could stand for another class.
    if (name.length() > leTypesTarget::kMaxClassName) {
        archive.noteFailure("a class name of " + std::to_string(name.length()) + " characters");
        return false;
    }
    return true;
}

// Empty and overlong names are turned down before the registry is asked.
bool leIsKnownClass(const CmStr& name)
{
    return !name.isEmpty() && name.length() <= leTypesTarget::kMaxClassName &&
           FClassRegistry::getRegistry().findClass(name.text()) != nullptr;
}

// Sets text and known together, so the two agree. An unregistered name keeps its text, to be
// written back later, but does not count as a class; null is taken as empty.
void leClassName::set(const char* name)
{
    text = name ? name : "";
    known = leIsKnownClass(text);
}

// Only the text is stored; whether the class is known is worked out again on reading, from the
// classes registered then.
bool leClassName::write(FArchive& archive) const { return archive.writeString(text); }

bool leClassName::read(FArchive& archive)
{
    // Read into a local first, so a failed read leaves the present name untouched.
    CmStr name;
    if (!leReadClassName(archive, name))
        return false;
    // Looked up only: a stored name never makes an object.
    set(name.text());
    return true;
}

// All three numbers go through comparable(), so fractions do not count: 64.9 equals 64. The
// operands are taken in the order given and not swapped: with 10 and 5 no number is inside and
// every number is outside.
bool leCompareNumbers(int32_t op, double property, double first, double second)
{
    const int32_t p = comparable(property);
    const int32_t a = comparable(first);
    const int32_t b = comparable(second);
    switch (op) {
    case kLeEqual: return p == a;
    case kLeUnequal: return p != a;
    case kLeBigger: return p > a;
    case kLeBiggerOrEqual: return p >= a;
    case kLeLess: return p < a;
    case kLeLessOrEqual: return p <= a;
    // Both ends belong to the range. For the bar range the caller has already reduced the property
    // to ticks within the bar, so the comparison is the same.
    case kLeInsideBarRange:
    case kLeInside: return a <= p && p <= b;
    case kLeOutsideBarRange:
    case kLeOutside: return p < a || p > b;
    // Compares the note within the octave: 60 and 72 both leave 0 and are equal, while 61 leaves 1
    // and is not.
    case kLeNoteEqual: return (p % 12) == (a % 12);
    // Operators that are no comparison of numbers, such as those of the flags, match nothing here.
    default: return false;
    }
}

// --- leToken --------------------------------------------------------------------------------

bool leToken::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->readInt32(kind_);
}

bool leToken::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(kind_);
}

bool leToken::appendText(CmStr& out, bool asScript)
{
    // The word is followed by a space, ready for the next part of the text. A kind outside the
    // table appends nothing and answers false.
    const LeTable logic = leLogicTable();
    for (int32_t i = 0; i < logic.count; ++i)
        if (logic.rows[i].code == kind_) {
            out += asScript ? logic.rows[i].keyword : logic.rows[i].display;
            out += ' ';
            return true;
        }
    return false;
}

// --- leConditionTarget ------------------------------------------------------------------------

leConditionTarget::leConditionTarget() : leToken(kLeCondition) {}

// The copy shares the operand objects and the editor and retains each of them. A value changed in
// place is therefore seen by both tokens, while setOperands() on one leaves the other as it was.
leConditionTarget::leConditionTarget(const leConditionTarget& other)
    : leToken(other), operatorCode_(other.operatorCode_), reserved_(other.reserved_), context_(other.context_),
      operand1_(other.operand1_), operand2_(other.operand2_), editor_(other.editor_)
{
    leRetainHeld({operand1_, operand2_, editor_});
}

leConditionTarget::~leConditionTarget() { leReleaseHeld({operand1_, operand2_, editor_}); }

// Takes over the references passed in, which is why callers hand over new objects and do not
// release them.
void leConditionTarget::setOperands(UValue* first, UValue* second)
{
    leReplaceHeld(operand1_, first);
    leReplaceHeld(operand2_, second);
}

void leConditionTarget::setEditor(CmObject* editor) { leReplaceHeld(editor_, editor); }

bool leConditionTarget::write(FArchive& archive)
{
    // The order must stay that of read(): kind, operator, reserved number, then the two operands.
    // The context and the editor are not stored.
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(kind_) && stream->writeInt32(operatorCode_) && stream->writeInt32(reserved_) &&
           archive.writeObject(operand1_, false) && archive.writeObject(operand2_, false);
}

bool leConditionTarget::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t kind = 0;
    if (!stream || !stream->readInt32(kind) || !stream->readInt32(operatorCode_) || !stream->readInt32(reserved_))
        return false;
    // The kind is checked in a local before it is kept, so a token of another kind in the stream
    // cannot change what this object is.
    if (kind != kLeCondition) {
        archive.noteFailure("a condition of kind " + std::to_string(kind));
        return false;
    }
    kind_ = kind;
    // Only values may stand as operands.
    CmObject* first = archive.readObject("UValue", false);
    // The first operand does not belong to the token yet, so it has to be released by hand when
    // its reading left an error.
    if (archive.getError() != kArchiveNoError) {
        if (first)
            first->release();
        return false;
    }
    // From here the token owns whatever was read, even if the second operand failed, and its
    // destructor releases both; the archive's error alone decides the answer.
    CmObject* second = archive.readObject("UValue", false);
    setOperands(static_cast<UValue*>(first), static_cast<UValue*>(second));
    return archive.getError() == kArchiveNoError;
}

bool leConditionTarget::appendText(CmStr&, bool) { return false; }

bool leConditionTarget::getTargetName(int32_t, CmStr& out) const
{
    out = "";
    return false;
}

bool leConditionTarget::matches(leEventRef&) { return false; }

// The base offers no operator, so the list is just its end mark.
void leConditionTarget::getOperators(int32_t* codes) const { *codes = kLeOperatorEnd; }

bool leConditionTarget::parseOperands(const char*) { return false; }

bool leConditionTarget::getOperandText(int32_t index, CmStr& out) const
{
    leOperandText(operand1_, operand2_, index, out);
    return true;
}

// The base changes only the code and keeps the operands; the targets override this to supply
// operands that suit the operator.
void leConditionTarget::setOperator(int32_t, int32_t op) { operatorCode_ = op; }

CmObject* leConditionTarget::createEditor(const URect& rect, int32_t column)
{
    // Column 3 edits the first operand and column 4 the second. Any other column leaves no
    // operand, so the old editor is given back and none is made.
    UValue* operand = column == 3 ? operand1_ : column == 4 ? operand2_ : nullptr;
    LeEditorKind kind = LeEditorKind::textEdit;
    switch (getTargetCode()) {
    case 0: operand = nullptr; break; // the abstract base edits nothing
    case kLeTargetPosition:
        // Bar ranges are ticks into the bar, typed; other positions are times.
        if (operatorCode_ != kLeInsideBarRange && operatorCode_ != kLeOutsideBarRange)
            kind = LeEditorKind::timeControl;
        break;
    case kLeTargetFlag:
    case kLeTargetType: kind = LeEditorKind::menuSelector; break;
    default: break;
    }
    return leMakeEditor(editor_, rect, kind, operand, true);
}

bool leConditionTarget::compareProperty(double property) const
{
    return leCompareNumbers(operatorCode_, property, valueOf(operand1_), valueOf(operand2_));
}

// Each word brings its own leading space and the operands follow after one more, so the text can
// be appended directly to what stands before it.
void leConditionTarget::appendNumeric(CmStr& out, bool asScript) const
{
    appendWord(out, targetWord(getTargetCode(), asScript));
    appendWord(out, leCodeText(operatorCode_, asScript));
    out += ' ';
    leAppendOperands(out, operand1_, operand2_, leOperatorOperandCount(operatorCode_), asScript);
}

bool leConditionTarget::parseNumbers(const char* text, int width, bool asFloat)
{
    if (!text)
        return false;
    double numbers[2] = {0.0, 0.0};
    // Two numbers are asked for only when the operator takes two. If none can be read, both
    // operands stay as they were.
    const int read = leScanNumbers(text, numbers, leOperatorOperandCount(operatorCode_) == 2 ? 2 : 1, width);
    if (read < 1)
        return false;
    const double first = numbers[0];
    const double second = numbers[1];
    // The value's own type decides how the number is stored: a float keeps its fraction only if
    // asFloat is set, a time takes whole ticks, and the rest an integer. So 100.7 becomes 100 in a
    // time value.
    auto set = [asFloat](UValue* value, double number) {
        if (!value)
            return;
        if (auto* f = dynamic_cast<UFloatValue*>(value); f && asFloat)
            f->setFloatValue(float(number));
        else if (auto* t = dynamic_cast<TTimeValue*>(value))
            t->setRawValue(std::trunc(number));
        else
            value->setValue(comparable(std::trunc(number)));
    };
    set(operand1_, first);
    // A second number that is absent leaves the second operand alone instead of clearing it.
    if (read >= 2)
        set(operand2_, second);
    return true;
}

void leConditionTarget::makeByteOperands() { setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127)); }

bool leConditionTarget::parseByteOperands(const char* text, bool eight)
{
    // If either operand is missing both are made anew; existing ones are kept, so the special note
    // or controller values of setOperator() survive parsing.
    if (!operand1_ || !operand2_)
        makeByteOperands();
    return parseNumbers(text, eight ? 8 : 0, false);
}

// --- lePositionTarget -------------------------------------------------------------------------

lePositionTarget::lePositionTarget() { operatorCode_ = kLeEqual; }

// Without a position set by the user, both operands begin as times in the musical domain, the same
// domain that matches() converts the event to.
lePositionTarget::lePositionTarget(int32_t op)
{
    operatorCode_ = defaultOperator(op, kLeEqual);
    const TTimeDomain domain = musicalDomain();
    setOperands(new LeTTimeValue(domain, false), new LeTTimeValue(domain, false));
}

int32_t lePositionTarget::getTargetCode() const { return kLeTargetPosition; }

// The event's own time, not yet converted; matches() turns it into musical ticks through the edit
// context.
double lePositionTarget::property(const leEventRef& event) const
{
    if (event.liveEvent)
        return event.liveEvent->getTime();
    if (event.midiEvent)
        return event.midiEvent->getStart();
    return event.otherEvent ? event.otherEvent->getStart() : 0.0;
}

bool lePositionTarget::matches(leEventRef& event)
{
    // Live input and a missing edit context answer false for every operator, "unequal" included,
    // because there is no position to compare.
    if (context_.liveInput || !context_.editContext)
        return false;
    // property() answers 0 for an empty reference, which would otherwise pass as an event at
    // position 0.
    if (!event.liveEvent && !event.midiEvent && !event.otherEvent)
        return false;
    TTime time(musicalDomain(), 0.0);
    context_.editContext->localToTime(property(event), time);
    double ticks = time.getValue();
    // Bar ranges compare the distance from the start of the event's bar: an event at tick 2000 in
    // a bar that starts at 1920 counts as 80. Without a signature map, or if it finds no bar, the
    // bars are taken as one whole note long, counted from 0.
    if (operatorCode_ == kLeInsideBarRange || operatorCode_ == kLeOutsideBarRange) {
        const int32_t whole = comparable(ticks);
        TBarPosition bar;
        TSignatureMap* map = time.getDomain().getSignatureMap();
        if (map && map->getBarPosition(whole, bar))
            ticks = double(whole) - double(bar.barStart);
        else
            ticks = double(whole % kTicksPerWholeNote);
    }
    return compareProperty(ticks);
}

void lePositionTarget::getOperators(int32_t* codes) const
{
    writeOperators(codes, {200, 201, 202, 203, 204, 205, 206, 207, 208, 209});
}

bool lePositionTarget::parseOperands(const char* text)
{
    // Operands already there are kept, so those made for a bar range remain plain integers.
    if (!operand1_ || !operand2_) {
        const TTimeDomain domain = musicalDomain();
        setOperands(new LeTTimeValue(domain, false), new LeTTimeValue(domain, false));
    }
    return parseNumbers(text, 0, false);
}

void lePositionTarget::setOperator(int32_t, int32_t op)
{
    changed(1);
    operatorCode_ = op;
    // A bar range holds tick counts within a bar and not moments in time, so its operands are
    // integers up to 32767. Either way the values entered before are dropped.
    if (op == kLeInsideBarRange || op == kLeOutsideBarRange) {
        setOperands(new LeUIntValue(0, 32767), new LeUIntValue(0, 32767));
    } else {
        const TTimeDomain domain = musicalDomain();
        setOperands(new LeTTimeValue(domain, false), new LeTTimeValue(domain, false));
    }
}

bool lePositionTarget::appendText(CmStr& out, bool asScript)
{
    appendNumeric(out, asScript);
    return true;
}

bool lePositionTarget::getTargetName(int32_t, CmStr& out) const
{
    out = tr("Position");
    return true;
}

// --- the data-byte targets ----------------------------------------------------------------------

#define LUMETRA_LE_BYTE_TARGET_COMMON(Name, Code)                                                      \
    int32_t Name::getTargetCode() const { return Code; }                                             \
    bool Name::appendText(CmStr& out, bool asScript)                                                 \
    {                                                                                                \
        appendNumeric(out, asScript);                                                                \
        return true;                                                                                 \
    }                                                                                                \
    bool Name::matches(leEventRef& event)                                                            \
    {                                                                                                \
        return compareProperty(property(event));                                                     \
    }

// These five targets share one form: the property is compared as it is, with no edit context, so
// unlike the position they also work on live input. They differ in the property they read, the
// operators offered and the kind of operands.
LUMETRA_LE_BYTE_TARGET_COMMON(leValue1Target, kLeTargetValue1)
LUMETRA_LE_BYTE_TARGET_COMMON(leValue2Target, kLeTargetValue2)
LUMETRA_LE_BYTE_TARGET_COMMON(leValue3Target, kLeTargetValue3)
LUMETRA_LE_BYTE_TARGET_COMMON(leChannelTarget, kLeTargetChannel)
LUMETRA_LE_BYTE_TARGET_COMMON(leLengthTarget, kLeTargetLength)

#undef LUMETRA_LE_BYTE_TARGET_COMMON

leValue1Target::leValue1Target() { operatorCode_ = kLeEqual; }
leValue1Target::leValue1Target(int32_t op)
{
    operatorCode_ = defaultOperator(op, kLeEqual);
    makeByteOperands();
}
// Events that are not MIDI give their vertical position in place of the first data byte; an empty
// reference gives 0.
double leValue1Target::property(const leEventRef& event) const
{
    if (event.liveEvent)
        return event.liveEvent->getData1();
    if (event.midiEvent)
        return event.midiEvent->getData1();
    return event.otherEvent ? event.otherEvent->getVertical() : 0.0;
}
// 213 is offered by this target alone.
void leValue1Target::getOperators(int32_t* codes) const
{
    writeOperators(codes, {200, 201, 202, 203, 204, 205, 207, 209, 213});
}
bool leValue1Target::parseOperands(const char* text) { return parseByteOperands(text, false); }
// The hint picks operands that read naturally for the event type: 1 gives notes, 2 controllers,
// anything else plain bytes. For the note comparison the first operand is a key value, since the
// octave does not matter there. The new operands start afresh, so fill them after this call.
void leValue1Target::setOperator(int32_t kindHint, int32_t op)
{
    operatorCode_ = op;
    if (kindHint == 1 && op == kLeNoteEqual) {
        auto* key = new PMidiKeyValue(0);
        setOperands(key, new PMidiNoteValue(0, 127));
    } else if (kindHint == 1) {
        setOperands(new PMidiNoteValue(0, 127), new PMidiNoteValue(0, 127));
    } else if (kindHint == 2) {
        setOperands(new PControllerValue(0), new PControllerValue(0));
    } else {
        makeByteOperands();
    }
}
// The hint changes only the name shown, not the byte that is compared.
bool leValue1Target::getTargetName(int32_t kindHint, CmStr& out) const
{
    out = tr(kindHint == 1 ? "Pitch" : kindHint == 2 ? "MIDI Controller No." : "Value 1");
    return true;
}

// Makes no operands: read() or parseOperands() supplies them, and until then they compare as 0.
leValue2Target::leValue2Target() { operatorCode_ = kLeEqual; }
leValue2Target::leValue2Target(int32_t op)
{
    operatorCode_ = defaultOperator(op, kLeEqual);
    makeByteOperands();
}
// Events that are not MIDI have no second byte and count as 0, so "equal 0" matches them.
double leValue2Target::property(const leEventRef& event) const
{
    if (event.liveEvent)
        return event.liveEvent->getData2();
    return event.midiEvent ? event.midiEvent->getData2() : 0.0;
}
void leValue2Target::getOperators(int32_t* codes) const { writeOperators(codes, kNumericOperators); }
bool leValue2Target::parseOperands(const char* text) { return parseByteOperands(text, true); }
// The operands are plain bytes for every event type, so the hint matters only to the name shown.
void leValue2Target::setOperator(int32_t, int32_t op)
{
    operatorCode_ = op;
    makeByteOperands();
}
bool leValue2Target::getTargetName(int32_t kindHint, CmStr& out) const
{
    out = tr(kindHint == 1 ? "Velocity" : kindHint == 2 ? "MIDI Controller Value" : "Value 2");
    return true;
}

leValue3Target::leValue3Target() { operatorCode_ = kLeEqual; }
leValue3Target::leValue3Target(int32_t op)
{
    operatorCode_ = defaultOperator(op, kLeEqual);
    makeByteOperands();
}
// As with the second byte, an event that is not MIDI counts as 0.
double leValue3Target::property(const leEventRef& event) const
{
    if (event.liveEvent)
        return event.liveEvent->getData3();
    return event.midiEvent ? event.midiEvent->getData3() : 0.0;
}
void leValue3Target::getOperators(int32_t* codes) const { writeOperators(codes, kNumericOperators); }
bool leValue3Target::parseOperands(const char* text) { return parseByteOperands(text, true); }
void leValue3Target::setOperator(int32_t, int32_t op)
{
    operatorCode_ = op;
    makeByteOperands();
}
bool leValue3Target::getTargetName(int32_t kindHint, CmStr& out) const
{
    out = tr(kindHint == 1 ? "Off Velocity" : "Value 3");
    return true;
}

leChannelTarget::leChannelTarget() { operatorCode_ = kLeEqual; }
leChannelTarget::leChannelTarget(int32_t op)
{
    operatorCode_ = defaultOperator(op, kLeEqual);
    setOperands(new LEMidiChannelValue(0, 15), new LEMidiChannelValue(0, 15));
}
// Channels run from 0 to 15 here. Events that are not MIDI answer 0 and so compare like those on
// the first channel.
double leChannelTarget::property(const leEventRef& event) const
{
    if (event.liveEvent)
        return event.liveEvent->getChannel();
    return event.midiEvent ? event.midiEvent->getChannel() : 0.0;
}
void leChannelTarget::getOperators(int32_t* codes) const { writeOperators(codes, kNumericOperators); }
bool leChannelTarget::parseOperands(const char* text)
{
    // The number parsed is the stored one, 0 to 15, as leScriptNumber() writes it.
    if (!operand1_ || !operand2_)
        setOperands(new LEMidiChannelValue(0, 15), new LEMidiChannelValue(0, 15));
    return parseNumbers(text, 0, false);
}
void leChannelTarget::setOperator(int32_t, int32_t op)
{
    operatorCode_ = op;
    setOperands(new LEMidiChannelValue(0, 15), new LEMidiChannelValue(0, 15));
}
bool leChannelTarget::getTargetName(int32_t kindHint, CmStr& out) const
{
    out = tr(kindHint == 2 ? "MIDI Controller Channel" : "Channel");
    return true;
}

leLengthTarget::leLengthTarget() { operatorCode_ = kLeBigger; }
leLengthTarget::leLengthTarget(int32_t op)
{
    operatorCode_ = defaultOperator(op, kLeBigger);
    // Named with its class because a constructor does not dispatch to overrides of derived
    // classes; this makes the operands in the one place that knows their range.
    leLengthTarget::setOperator(0, operatorCode_);
}
// A live event has no length yet and counts as 0, so "less than 100" matches it and "bigger than
// 0" does not. Lengths of project events are cut to whole ticks.
double leLengthTarget::property(const leEventRef& event) const
{
    if (event.liveEvent)
        return 0.0;
    if (event.midiEvent)
        return std::trunc(event.midiEvent->getLength());
    return event.otherEvent ? std::trunc(event.otherEvent->getLength()) : 0.0;
}
void leLengthTarget::getOperators(int32_t* codes) const { writeOperators(codes, kNumericOperators); }
bool leLengthTarget::parseOperands(const char* text)
{
    // The values the editor makes, so that a length the editor takes reads back whole (the
    // float values of older scripts stopped at 8388607 ticks).
    if (!operand1_ || !operand2_)
        setOperator(0, operatorCode_);
    return parseNumbers(text, 0, false);
}
void leLengthTarget::setOperator(int32_t, int32_t op)
{
    operatorCode_ = op;
    // The limit is 2^27 - 1. Integers hold each tick up to it, whereas a 32-bit float is exact for
    // all whole numbers only up to 2^24.
    auto* first = new LeUIntValue(0, 134217727);
    auto* second = new LeUIntValue(0, 134217727);
    first->setWheelSteps(true);
    second->setWheelSteps(true);
    setOperands(first, second);
}
bool leLengthTarget::getTargetName(int32_t kindHint, CmStr& out) const
{
    // Only notes, hint 1, have a length to name.
    out = tr(kindHint == 1 ? "Length" : "Not Valid");
    return true;
}

// --- leFlagsTarget ------------------------------------------------------------------------------

leFlagsTarget::leFlagsTarget() { operatorCode_ = kLeFlagSet; }
// The operator stays as given: the flags target has no default.
leFlagsTarget::leFlagsTarget(int32_t op)
{
    // The first operand tells which flag is meant. The second takes no part in matching and only
    // keeps the pair complete.
    operatorCode_ = op;
    setOperands(new LeFlagsValue, new LeUIntValue(0, 127));
}
int32_t leFlagsTarget::getTargetCode() const { return kLeTargetFlag; }
double leFlagsTarget::property(const leEventRef& event) const
{
    if (!event.midiEvent)
        return 0.0;
    // Operand value 0 asks for muted, 1 for selected and 2 for locked; a missing operand becomes
    // -1 and reads as not set.
    switch (operand1_ ? operand1_->getValue() : -1) {
    case 0: return event.midiEvent->isMuted() ? 1.0 : 0.0;
    case 1: return event.midiEvent->isSelected() ? 1.0 : 0.0;
    case 2: return event.midiEvent->isLocked() ? 1.0 : 0.0;
    default: return 0.0;
    }
}
bool leFlagsTarget::matches(leEventRef& event)
{
    // Without a project MIDI event both operators answer false, so "not set" does not match live
    // events or other project events either.
    if (!event.midiEvent)
        return false;
    const bool state = property(event) != 0.0;
    if (operatorCode_ == kLeFlagSet)
        return state;
    if (operatorCode_ == kLeFlagNotSet)
        return !state;
    return false;
}
void leFlagsTarget::getOperators(int32_t* codes) const { writeOperators(codes, {211, 212}); }
bool leFlagsTarget::parseOperands(const char* text)
{
    if (!text)
        return false;
    if (!operand1_ || !operand2_)
        setOperands(new LeFlagsValue, new LeUIntValue(0, 32767));
    // The scan takes at most 63 characters, which leaves room for the terminating zero.
    char word[64] = {};
    if (std::sscanf(text, "%63s", word) != 1)
        return false;
    const LeTable properties = lePropertyTable();
    for (int32_t i = 0; i < properties.count; ++i) {
        const char* keyword = properties.rows[i].keyword;
        // Only the keyword's own length is compared, so a word that goes on after the keyword
        // still matches. The loop runs to the end: if several keywords fit, the last row decides.
        if (std::strncmp(word, keyword, std::strlen(keyword)) == 0)
            operand1_->setValue(properties.rows[i].code);
    }
    return true;
}
void leFlagsTarget::setOperator(int32_t, int32_t op)
{
    operatorCode_ = op;
    setOperands(new LeFlagsValue, new LeUIntValue(0, INT32_MAX));
}
bool leFlagsTarget::appendText(CmStr& out, bool asScript)
{
    appendWord(out, targetWord(kLeTargetFlag, asScript));
    appendWord(out, leCodeText(operatorCode_, asScript));
    out += ' ';
    // The flag is written by its name and not as a number, since parseOperands() looks for the
    // keyword.
    leAppendPropertyWord(out, operand1_ ? operand1_->getValue() : -1, asScript);
    return true;
}
bool leFlagsTarget::getTargetName(int32_t, CmStr& out) const
{
    out = tr("Property");
    return true;
}

// --- leTypesTarget ------------------------------------------------------------------------------

leTypesTarget::leTypesTarget() { operatorCode_ = kLeEqual; }

leTypesTarget::leTypesTarget(int32_t op, int32_t typeIndex)
{
    operatorCode_ = defaultOperator(op, kLeEqual);
    auto* type = new LeTypeValue(0, 6);
    type->setValue(typeIndex);
    setOperands(type, new LeUIntValue(0, 255));
}

// Delegates first, so that the operands exist before the name is set.
leTypesTarget::leTypesTarget(int32_t op, const char* className) : leTypesTarget(op, 0)
{
    setClassNameText(className);
}

bool leTypesTarget::write(FArchive& archive) { return leConditionTarget::write(archive) && className_.write(archive); }

// The name follows the condition's own fields, in the order write() uses, and is not read if those
// failed.
bool leTypesTarget::read(FArchive& archive) { return leConditionTarget::read(archive) && className_.read(archive); }

bool leTypesTarget::matches(leEventRef& event)
{
    // Answered before any operand is looked at, so it holds for every event, live or project.
    if (operatorCode_ == kLeAllTypes)
        return true;
    // A missing or negative type value counts as 0.
    const int32_t t = valueOf(operand1_) > 0 ? int32_t(valueOf(operand1_)) : 0;
    bool classMode = className_.known;
    const char* name = className_.text.text();
    // MIDI status bytes have their top bit set, so a value below 0x80 is a type code and names its
    // class through leTypeClassName(). From 0x80 on it is a status, and the class name kept in the
    // token applies.
    if (t < 0x80) {
        const char* fromCode = leTypeClassName(t);
        classMode = fromCode != nullptr;
        name = fromCode ? fromCode : "";
        // The token keeps what the code stands for (its text shows it); not on the live
        // path, which must not allocate.
        if (!event.liveEvent && (className_.known != classMode || std::strcmp(className_.text.text(), name) != 0)) {
            // Both fields are set directly, because here the code and not a registry lookup
            // decides whether there is a class.
            className_.text = name;
            className_.known = classMode;
        }
    }
    MEvent* project = event.midiEvent ? static_cast<MEvent*>(event.midiEvent) : event.otherEvent;
    // A project event's class decides alone: falling back to the status of the type value
    // (Sysex for a parsed class name) would let "is MMidiController" take sysex events and
    // "not MMidiNote" take notes. Live events have no class and compare their status.
    if (classMode && project) {
        const bool isClass = project->isA(name);
        // Any other operator falls through to the status part, which answers false for it.
        if (operatorCode_ == kLeEqual)
            return isClass;
        if (operatorCode_ == kLeUnequal)
            return !isClass;
    }
    // Stays 0 for project events that are not MIDI. No type from 0x80 on equals that, so "unequal"
    // is true for them.
    int32_t status = 0;
    if (event.liveEvent)
        status = event.liveEvent->getStatus();
    else if (event.midiEvent)
        status = event.midiEvent->getStatus();
    // Note-offs count as notes: 0x80 is compared as 0x90, so a condition on 0x90 takes both ends
    // of a note.
    if (status == 0x80)
        status = 0x90;
    bool result = false;
    // The second operand is not used by these two operators, hence the 0.
    if (t >= 0x80 && (operatorCode_ == kLeEqual || operatorCode_ == kLeUnequal))
        result = leCompareNumbers(operatorCode_, status, t, 0);
    // By MIDI convention a note-on with velocity 0 is a note-off, so a matching live event is
    // rewritten to status 0x80 here, before the actions see it. This test can therefore change the
    // event; one that does not match is left alone.
    if (result && status == 0x90 && event.liveEvent && event.liveEvent->getData2() == 0)
        event.liveEvent->setStatus(0x80);
    return result;
}

void leTypesTarget::getOperators(int32_t* codes) const { writeOperators(codes, {200, 201, 214}); }

bool leTypesTarget::parseOperands(const char* text)
{
    if (!text)
        return false;
    if (!operand1_ || !operand2_)
        setOperands(new LeTypeValue(0, 6), new LeUIntValue(0, 255));
    // The 255 in the scan format must not exceed kMaxClassName, as the array has just one
    // character more for the terminating zero.
    char word[kMaxClassName + 1] = {};
    if (std::sscanf(text, "%255s", word) != 1)
        return false;
    // A type's name, as the text of a condition writes it ("Note", "Controller"), is that type
    // before any class of the same name: a class test of the word would match no event.
    for (int32_t i = 0; i < kLeTypeCount; ++i) {
        const LeTypeStatus& type = leTypeStatus(i);
        // The plain and the translated name are both accepted, so a word from a script and one
        // from displayed text lead to the same type.
        if (CmStr(word).compare(type.name) != 0 && CmStr(word).compare(tr(type.name)) != 0)
            continue;
        if (type.className) {
            // As the class's own name reads (the text written for it).
            operand1_->setString(type.className);
            setClassNameText(type.className);
        } else {
            operand1_->setString(type.name);
            // Clears a name left from earlier parsing, because this type has no class to test.
            setClassNameText("");
        }
        return true;
    }
    // Any other word may be a number or a class name, so both are tried. "144" reads as a number,
    // and a word that is neither makes the answer false.
    operand1_->setString(word);
    int32_t number = 0;
    const bool readNumber = leScanInteger(text, number);
    setClassNameText(word);
    return readNumber || className_.known;
}

void leTypesTarget::setOperator(int32_t, int32_t op)
{
    // The type operand is made anew, so the type has to be set again after the operator.
    operatorCode_ = op;
    setOperands(new LeTypeValue(0, 6), new LeUIntValue(0, INT32_MAX));
}

bool leTypesTarget::appendText(CmStr& out, bool asScript)
{
    appendWord(out, targetWord(kLeTargetType, asScript));
    appendWord(out, leCodeText(operatorCode_, asScript));
    out += ' ';
    // A known class name goes before the type value, and parseOperands() reads it back as the same
    // class.
    if (className_.known) {
        out += className_.text;
    } else if (operand1_) {
        CmStr text;
        operand1_->getString(text);
        out += text;
    }
    return true;
}

bool leTypesTarget::getTargetName(int32_t, CmStr& out) const
{
    out = tr("Type Is");
    return true;
}

void registerLogicalConditionClasses()
{
    // Parents come before their children, since each registration passes the record of its base
    // class: the token, then the condition, then the targets. A new target belongs in this list so
    // that the registry can find it by name.
    registerClass<leToken>(CmObject::classRecord(), &createDefaultInstance<leToken>);
    registerClass<leConditionTarget>(leToken::classRecord(), &createDefaultInstance<leConditionTarget>);
    registerClass<lePositionTarget>(leConditionTarget::classRecord(), &createDefaultInstance<lePositionTarget>);
    registerClass<leValue1Target>(leConditionTarget::classRecord(), &createDefaultInstance<leValue1Target>);
    registerClass<leValue2Target>(leConditionTarget::classRecord(), &createDefaultInstance<leValue2Target>);
    registerClass<leValue3Target>(leConditionTarget::classRecord(), &createDefaultInstance<leValue3Target>);
    registerClass<leChannelTarget>(leConditionTarget::classRecord(), &createDefaultInstance<leChannelTarget>);
    registerClass<leLengthTarget>(leConditionTarget::classRecord(), &createDefaultInstance<leLengthTarget>);
    registerClass<leFlagsTarget>(leConditionTarget::classRecord(), &createDefaultInstance<leFlagsTarget>);
    registerClass<leTypesTarget>(leConditionTarget::classRecord(), &createDefaultInstance<leTypesTarget>);
}

} // namespace lumetra
