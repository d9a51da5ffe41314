/*
 * Changes one aspect of an event (position, length, a data byte, channel, property or type)
 * according to an action code and up to two operands. setAction stores the code and creates
 * operand values whose class and range fit it; parseOperands then fills them from text and
 * refreshes the cached numbers. apply reads the operands, works out the new value, for the numeric
 * targets mostly through leComputeActionValue, and either writes it straight into a live event or
 * passes a command for a project event to the preset's transaction. The order matters: setAction
 * replaces both operands, so text parsed before it is lost.
 */
#include "midi/logical/LeActions.h"

#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiValues.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MMoveCommand.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// Truncation toward zero to a 32-bit integer, saturating.
int32_t trunc32(double x)
{
    // Infinities and NaN give 0 rather than a limit; only finite numbers saturate.
    if (!std::isfinite(x))
        return 0;
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined in C++.
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return int32_t(x);
}

// A missing operand counts as 0, so callers need no null check. Float values are asked for their
// float first, which keeps the fraction of a factor such as 1.5.
double numberOf(const UValue* value)
{
    if (!value)
        return 0.0;
    if (const auto* f = dynamic_cast<const UFloatValue*>(value))
        return f->getFloatValue();
    return value->getValue();
}

// The pointer is taken by reference and left behind the last code, so calls can be chained and the
// caller writes kLeActionEnd where it stops. No capacity is checked. The longest list here is
// Value 1 with kind hint 1 and no live input: 8 + 3 + 2 codes plus the end mark, so the buffer
// needs room for at least 14.
void writeCodes(int32_t*& codes, std::initializer_list<int32_t> list)
{
    for (int32_t code : list)
        *codes++ = code;
}

// Takes over a freshly created command: the transaction gets it, or it is released when there is
// no preset or no transaction. Callers must not use the command afterwards.
void addCommand(const logicalPreset* preset, MCommand* command)
{
    if (preset && preset->transaction)
        preset->transaction->addCommand(command);
    else
        command->release();
}

bool isLive(const logicalPreset* preset) { return preset && preset->context.liveInput; }

// Without a preset the hint is 128, which the length target treats like hint 1 when it lists its
// actions.
int32_t kindHintOf(const logicalPreset* preset) { return preset ? preset->kindHint : 128; }

// The random number of the preset's own generator, 0..32767.
int32_t random15(logicalPreset* preset) { return preset ? preset->random15() : 0; }

// The live event comes first, then the MIDI event, then the other event; dataByte keeps the same
// precedence, so a reference with several pointers set is read consistently. An empty reference is
// at position 0.
double eventPosition(const leEventRef& event)
{
    if (event.liveEvent)
        return event.liveEvent->getTime();
    if (event.midiEvent)
        return event.midiEvent->getStart();
    return event.otherEvent ? event.otherEvent->getStart() : 0.0;
}

// Any number other than 1 or 2 selects the third byte. An event that is not MIDI offers just its
// vertical position, as byte 1, and 0 for the rest.
int32_t dataByte(const leEventRef& event, int32_t which)
{
    if (event.liveEvent)
        return which == 1 ? event.liveEvent->getData1() : which == 2 ? event.liveEvent->getData2() : event.liveEvent->getData3();
    if (event.midiEvent)
        return which == 1 ? event.midiEvent->getData1() : which == 2 ? event.midiEvent->getData2() : event.midiEvent->getData3();
    return event.otherEvent && which == 1 ? event.otherEvent->getVertical() : 0;
}

int32_t channelOf(const leEventRef& event)
{
    if (event.liveEvent)
        return event.liveEvent->getChannel();
    return event.midiEvent ? event.midiEvent->getChannel() : 0;
}

TTimeDomain musicalDomain() { return gTransport().getMusicalDomain(); }

void appendHead(CmStr& out, int32_t target, int32_t action, bool asScript)
{
    out += ' ';
    out += leCodeText(target, asScript);
    out += ' ';
    out += leCodeText(action, asScript);
    out += ' ';
}

// The byte targets share their whole work: read, compute within the limits, write back.
int32_t applyByte(leActionBase& token, leEventRef& event, int32_t which, int32_t max)
{
    // Here which is 0 for the channel and 1 to 3 for the data bytes.
    const int32_t current = which == 0 ? channelOf(event) : dataByte(event, which);
    bool noChange = false;
    // The limits 0 and max are applied inside the computation, so the narrowing to uint8_t further
    // down cannot wrap: data byte 100 with action 304 and operand 50 arrives as 127, not 150.
    const double result = leComputeActionValue(token.getPreset(), current, 0.0, max, event, token.getAction(),
                                               token.operandFor(event, 0), token.operandFor(event, 1), noChange);
    if (noChange)
        return 1;
    // Truncation comes after the limits. A product of 90.9 is stored as 90, and the random action
    // relies on this to stay within its range.
    const int32_t value = trunc32(result);
    // Live events are written in place, with no command and no comparison to the old value.
    if (PMidiEvent* live = event.liveEvent) {
        switch (which) {
        case 0: live->setChannel(uint8_t(value)); break;
        case 1: live->setData1(uint8_t(value)); break;
        case 2: live->setData2(uint8_t(value)); break;
        default: live->setData3(uint8_t(value)); break;
        }
        return 1;
    }
    MMidiEvent* midi = event.midiEvent;
    // A value that stays is no edit: no step, nothing to save.
    if (!midi || value == current)
        return 1;
    logicalPreset* preset = token.getPreset();
    MDataNode* node = preset ? preset->context.sourceNode : nullptr;
    MCommand* command = nullptr;
    switch (which) {
    case 0: command = new MMidiChannelCommand(midi, node, value); break;
    case 1: command = new MMidiData1Command(midi, node, value); break;
    case 2: command = new MMidiData2Command(midi, node, value); break;
    default: command = new MMidiData3Command(midi, node, value); break;
    }
    addCommand(preset, command);
    return 1;
}

// Reads as many numbers as the action takes. An action without operands succeeds on whatever text
// follows; for the others one number is enough, even where two are expected, and read tells the
// caller which outputs were really given.
bool parseTwo(const char* text, int32_t action, double& first, double& second, int& read)
{
    const int32_t count = leActionOperandCount(action);
    if (count == 0) {
        read = 0;
        return true;
    }
    double numbers[2] = {first, second};
    read = leScanNumbers(text, numbers, count == 2 ? 2 : 1);
    first = numbers[0];
    second = numbers[1];
    return read > 0;
}

void setInteger(UValue* value, double number)
{
    if (value)
        value->setValue(trunc32(number));
}

// Falls back to a truncated integer when the operand is not a float value, because the operands
// may have been created for another action with an integer class.
void setFloat(UValue* value, double number)
{
    if (auto* f = dynamic_cast<UFloatValue*>(value))
        f->setFloatValue(float(number));
    else
        setInteger(value, number);
}

// Parses the byte targets' operands: missing ones made first.
bool parseByteOperands(leActionBase& token, const char* text, UValue* (*make)(int32_t action))
{
    if (!text)
        return false;
    // Operands already made by setAction are kept, along with their class and range. If just one
    // is missing, both are replaced.
    if (!token.getOperand1() || !token.getOperand2())
        token.setOperands(make(token.getAction()), make(token.getAction()));
    double first = 0.0;
    double second = 0.0;
    int read = 0;
    const bool ok = parseTwo(text, token.getAction(), first, second, read);
    // Only numbers really present in the text are stored, so a lone number leaves the second
    // operand as it was.
    if (read >= 1)
        setInteger(token.getOperand1(), first);
    if (read >= 2)
        setInteger(token.getOperand2(), second);
    // The operands were changed in place, which does not touch the cached copies that live events
    // use.
    token.cacheOperands();
    return ok;
}

// The unused parameter is there to match the function pointer that parseByteOperands takes.
UValue* makeDataValue(int32_t) { return new LeUIntValue(0, 127); }

// Adding and subtracting take an amount of channels, hence a plain number; the other actions name
// a channel.
UValue* makeChannelValue(int32_t action)
{
    if (action == 304 || action == 306)
        return new LeUIntValue(0, 15);
    return new LEMidiChannelValue(0, 15);
}

// Factors and divisors need fractions, so 307 and 308 get floats. 311 and 318 add their result to
// the current value, so their operands may be negative to lower it; the rest take a plain data
// byte.
void setDataOperands(leActionBase& token, int32_t action)
{
    if (action == 307 || action == 308)
        token.setOperands(new LeUFloatValue(0.0f, 127.0f), new LeUFloatValue(0.0f, 127.0f));
    else if (action == 311 || action == 318)
        token.setOperands(new LeUIntValue(-100, 127), new LeUIntValue(-100, 127));
    else
        token.setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127));
}

} // namespace

// Both the text parser and the text output go by this count. A new action that takes none or two
// operands needs its case here, or its text will be read and written with one number.
int32_t leActionOperandCount(int32_t action)
{
    switch (action) {
    case 315:
    case 316:
    case 325: return 0;
    case 310:
    case 311:
    case 314:
    case 317:
    case 318: return 2;
    default: return 1;
    }
}

// Reads the operand objects afresh instead of a token's cached numbers; a null operand counts as
// 0.
double leComputeActionValue(logicalPreset* preset, double v, double min, double max, const leEventRef& event,
                            int32_t action, const UValue* operand1, const UValue* operand2, bool& noChange)
{
    return leComputeActionValue(preset, v, min, max, event, action, numberOf(operand1), numberOf(operand2), noChange);
}

// Computes the new value from v and the operands a and b and limits it to min..max. The result can
// carry a fraction, which the caller truncates where it needs an integer. When noChange is set, v
// comes back unlimited and must not be stored. Unknown codes just limit v.
double leComputeActionValue(logicalPreset* preset, double v, double min, double max, const leEventRef& event,
                            int32_t action, double a, double b, bool& noChange)
{
    noChange = false;
    // Without a preset both locators are 0, which makes 317 and 318 report no change.
    const double left = preset ? preset->context.leftLocator : 0.0;
    const double right = preset ? preset->context.rightLocator : 0.0;
    switch (action) {
    case 300:
    case 307: v = v * a; break;
    case 304: v = v + a; break;
    case 306: v = v - a; break;
    case 308:
        // A division by 0 leaves the value (the operand ranges start at 0).
        if (a != 0.0)
            v = v / a;
        break;
    // Rounds to the nearest multiple of the step by adding half a step and cutting off the
    // remainder. With a step of 10, 27 becomes 32 and then 30, while 24 becomes 29 and then 20.
    case 309: {
        // A step below 1 truncates to 0 and would make the modulo divide by zero, so it is raised
        // to 1.
        int32_t step = trunc32(a);
        if (step == 0)
            step = 1;
        const int32_t n = trunc32((a == 0.0 ? 1.0 : a) * 0.5 + trunc32(v));
        v = double(n - (n % step));
        break;
    }
    // Draws a value between the operands, which may come in either order. For 10 and 20 the span
    // is 11: a draw of 0 gives 10, and 32767 gives about 20.9997, which becomes 20 once truncated.
    // Both ends can thus be reached.
    case 310: {
        const int32_t lo = std::min(trunc32(a), trunc32(b));
        const int32_t span = trunc32(1.0 + std::fabs(a - b));
        // r / 32768: the largest r stays within the span.
        v = lo + double(random15(preset)) * span / 32768.0;
        break;
    }
    // Adds a random offset between the operands. For -5 and 5 the span is |-5 - 6| = 11, the
    // integer division yields 0 to 10, and v moves by -5 to 5. The swap keeps a as the lower end.
    case 311: {
        if (a > b)
            std::swap(a, b);
        const int64_t span = std::llabs(int64_t(trunc32(a - (b + 1.0))));
        v = v + trunc32(a + double((int64_t(random15(preset)) * span) / 32768));
        break;
    }
    case 312: v = a; break;
    // Mirrors v around a: with a = 64, 60 becomes 68. Results outside 1..127 are folded back by
    // octaves of 12, so the note name survives: v = 100 around 30 gives -40, then 8. A result of
    // exactly 0 is raised to 12.
    case 313: {
        const int32_t dist = trunc32(std::fabs(v - a));
        v = v > a ? a - dist : a + dist;
        while (v > 127.0)
            v -= 12.0;
        while (v <= 0.0)
            v += 12.0;
        break;
    }
    case 314:
        // Needs the scale value itself: the value-based form answers it.
        break;
    // 315 and 316 take the event's first or second byte instead of v, so one byte can be copied
    // into another; only the limits still act on it.
    case 315: v = dataByte(event, 1); break;
    case 316: v = dataByte(event, 2); break;
    case 317:
    case 318: {
        // The event's position is moved by the edit context's origin before it is compared with
        // the locators. Without an edit context it is compared as it stands.
        double p = eventPosition(event);
        if (preset && preset->context.editContext)
            p = preset->context.editContext->addOrigin(p);
        // Both locators belong to the range. Equal locators leave here too, which keeps the
        // division below from dividing by zero, and reversed ones can hold no position.
        if (left == right || p < left || p > right) {
            noChange = true;
            return v;
        }
        const double fraction = (p - left) / (right - left);
        // 317 replaces v with a ramp from a to b, while 318 adds that ramp to v. With locators 0
        // and 400, an event at 100 has the fraction 0.25, so a ramp from 0 to 100 gives 25 for 317
        // and v + 25 for 318. The subtracting branch handles a falling ramp.
        if (action == 317) {
            const double span = std::fabs(double(trunc32(b - a)));
            v = a < b ? a + span * fraction : a - span * fraction;
        } else {
            v = v + trunc32(a + trunc32(b - a) * fraction);
        }
        break;
    }
    default: break;
    }
    if (v > max)
        v = max;
    if (v < min)
        v = min;
    return v;
}

// --- leActionBase -------------------------------------------------------------------------------

leActionBase::leActionBase(const leActionBase& other)
    : CmObject(other), flag_(other.flag_), target_(other.target_), action_(other.action_), preset_(other.preset_),
      operand1_(other.operand1_), operand2_(other.operand2_), editor_(other.editor_), a_(other.a_), b_(other.b_)
{
    // The copy shares the operand and editor objects, so it needs its own references for the
    // release in the destructor. Setting a value inside a shared operand shows in both tokens, but
    // the other one's cached numbers change only when its cacheOperands runs.
    leRetainHeld({operand1_, operand2_, editor_});
}

leActionBase::~leActionBase() { leReleaseHeld({operand1_, operand2_, editor_}); }

// Takes over both values: callers pass newly made objects and keep no reference of their own.
// Refreshing the cache here means a replacement needs no further call.
void leActionBase::setOperands(UValue* first, UValue* second)
{
    leReplaceHeld(operand1_, first);
    leReplaceHeld(operand2_, second);
    cacheOperands();
}

void leActionBase::setEditor(CmObject* editor) { leReplaceHeld(editor_, editor); }

// Must run after an operand's value is set in place; otherwise live events go on being changed by
// the old numbers.
void leActionBase::cacheOperands()
{
    a_ = numberOf(operand1_);
    b_ = numberOf(operand2_);
}

// Live events get the cached numbers, which spares that path the casts in numberOf. Project events
// read the operand itself and so see its current value.
double leActionBase::operandFor(const leEventRef& event, int32_t index) const
{
    if (event.liveEvent)
        return index == 0 ? a_ : b_;
    return numberOf(index == 0 ? operand1_ : operand2_);
}

// read must take the fields in this same order: flag, action, target, then the two operands.
bool leActionBase::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt16(flag_ ? 1 : 0) && stream->writeInt32(action_) && stream->writeInt32(target_) &&
           archive.writeObject(operand1_, false) && archive.writeObject(operand2_, false);
}

// A false return can leave the token partly changed, since action_ is filled before the target is
// checked.
bool leActionBase::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int16_t flag = 0;
    int32_t target = 0;
    if (!stream || !stream->readInt16(flag) || !stream->readInt32(action_) || !stream->readInt32(target))
        return false;
    // The class decides the target; a stored one that differs is damage.
    if (target_ != 0 && target != target_) {
        archive.noteFailure("an action of target " + std::to_string(target));
        return false;
    }
    flag_ = flag != 0;
    CmObject* first = archive.readObject("UValue", false);
    // The first value does not belong to the token yet, so it has to be released here when reading
    // it failed.
    if (archive.getError() != kArchiveNoError) {
        if (first)
            first->release();
        return false;
    }
    CmObject* second = archive.readObject("UValue", false);
    // Both values are handed over before the last error check, so the token owns and later
    // releases them even if the second one failed. The unchecked casts rely on the class name
    // given to readObject.
    setOperands(static_cast<UValue*>(first), static_cast<UValue*>(second));
    return archive.getError() == kArchiveNoError;
}

// The base offers no action and answers 0; the targets below return 1 after writing their lists.
int32_t leActionBase::getActions(int32_t* codes) const
{
    *codes = kLeActionEnd;
    return 0;
}

// The targets below return 1 even when they leave the event alone, so the result does not tell
// whether something changed.
int32_t leActionBase::apply(leEventRef&, const leApplyContext&) { return 0; }

bool leActionBase::parseOperands(const char*) { return false; }

bool leActionBase::getOperandText(int32_t index, CmStr& out) const
{
    leOperandText(operand1_, operand2_, index, out);
    return true;
}

CmObject* leActionBase::createEditor(const URect& rect, int32_t column)
{
    // Column 2 edits the first operand and column 3 the second; other columns get an editor
    // without an operand.
    UValue* operand = column == 2 ? operand1_ : column == 3 ? operand2_ : nullptr;
    LeEditorKind kind = LeEditorKind::textEdit;
    switch (target_) {
    case 0:
    case kLeTargetFlag: operand = nullptr; break;
    case kLeTargetPosition:
        if (action_ == 312 && column == 2)
            kind = LeEditorKind::timeControl;
        break;
    case kLeTargetValue1:
        // The root key and the scale are choices.
        if (action_ == 314)
            kind = LeEditorKind::menuSelector;
        break;
    case kLeTargetType:
        if (column == 2)
            kind = LeEditorKind::menuSelector;
        break;
    default: break;
    }
    return leMakeEditor(editor_, rect, kind, operand, kind == LeEditorKind::textEdit);
}

bool leActionBase::appendText(CmStr& out, bool asScript)
{
    // A token without a target writes nothing and says so.
    if (target_ == 0)
        return false;
    appendHead(out, target_, action_, asScript);
    // Length shows at most one number, to match its parseOperands, which reads only one.
    const int32_t count = target_ == kLeTargetLength ? std::min<int32_t>(1, leActionOperandCount(action_))
                                                     : leActionOperandCount(action_);
    if (target_ == kLeTargetFlag) {
        // The property's word: it tells which property is set or cleared.
        leAppendPropertyWord(out, operand1_ ? operand1_->getValue() : -1, asScript);
        return true;
    }
    // The script's reader wants a word after the action even where it takes no number.
    if (asScript && count == 0)
        out += '0';
    leAppendOperands(out, operand1_, operand2_, count, asScript);
    return true;
}

void leActionBase::setAction(int32_t, int32_t) {}

// --- Position -------------------------------------------------------------------------------------

leActionTargetStart::leActionTargetStart() : leActionBase(kLeTargetPosition) {}

int32_t leActionTargetStart::getActions(int32_t* codes) const
{
    writeCodes(codes, {304, 306, 307, 308, 309, 311, 312, 325});
    *codes = kLeActionEnd;
    return 1;
}

void leActionTargetStart::setAction(int32_t, int32_t action)
{
    action_ = action;
    switch (action) {
    // The second operand is unused by these actions and gets the range 0 to 0. Division starts at
    // 1, so the default range rules out a divisor of 0.
    case 307: setOperands(new LeUFloatValue(0.0f, 100.0f), new LeUIntValue(0, 0)); break;
    case 308: setOperands(new LeUFloatValue(1.0f, 100.0f), new LeUIntValue(0, 0)); break;
    case 312: setOperands(new LeTTimeValue(musicalDomain(), false), new LeUIntValue(0, 0)); break;
    case 311: setOperands(new LeUIntValue(-100, 200), new LeUIntValue(-100, 200)); break;
    default: setOperands(new LeUIntValue(0, 134217727), new LeUIntValue(0, 134217727)); break;
    }
}

bool leActionTargetStart::parseOperands(const char* text)
{
    if (!text)
        return false;
    // Without operands from setAction, wide float values accept the number for whichever action is
    // set.
    if (!operand1_ || !operand2_)
        setOperands(new LeUFloatValue(0.0f, 134217728.0f), new LeUFloatValue(0.0f, 134217728.0f));
    double first = 0.0;
    double second = 0.0;
    int read = 0;
    const bool ok = parseTwo(text, action_, first, second, read);
    if (read >= 1)
        setFloat(operand1_, first);
    if (read >= 2)
        setFloat(operand2_, second);
    cacheOperands();
    return ok;
}

int32_t leActionTargetStart::apply(leEventRef& event, const leApplyContext& context)
{
    // During live input positions stay as they are. A live event can still be moved below when the
    // context is not live.
    if (context.liveInput)
        return 1;
    if (!event.liveEvent && !event.midiEvent && !event.otherEvent)
        return 1;
    double a = operandFor(event, 0);
    const MContext* frame = context.editContext;
    // A time operand carries its own domain, so it is converted to musical time rather than taken
    // as a bare number.
    if (action_ == 312)
        if (auto* time = dynamic_cast<const TTimeValue*>(operand1_))
            a = TTime(musicalDomain(), time->getTime()).getValue();
    const double s = eventPosition(event);
    const double e = s + context.eventLength;
    double ts = s;
    double te = e;
    if (frame) {
        // Start and end are brought from the edit context's local time to musical time, because
        // amounts added to them are musical. The end is converted separately, since the length
        // need not convert evenly at every position.
        TTime start(musicalDomain(), 0.0);
        frame->localToTime(s, start);
        ts = start.getValue();
        TTime end(musicalDomain(), 0.0);
        frame->localToTime(e, end);
        te = end.getValue();
    }
    double position = s;
    bool musical = true;
    switch (action_) {
    case 303:
    case 304: position = ts + a; break;
    case 306: position = ts - a; break;
    // Multiplying, dividing and snapping work on the local position, so musical is cleared to skip
    // the conversion back.
    case 307: position = s * a, musical = false; break;
    // Text can set a divisor of 0 despite the range chosen in setAction; the event then stays
    // where it is.
    case 308:
        if (a == 0.0)
            return 1;
        position = s / a, musical = false;
        break;
    // Snaps down to the step, unlike action 309 in leComputeActionValue, which rounds to the
    // nearest. With a step of 480, 1000 moves to 960, and so does 1430. A fraction in the position
    // is kept.
    case 309: {
        int32_t step = trunc32(a);
        if (step == 0)
            step = 1;
        position = s - double(trunc32(s) % step);
        musical = false;
        break;
    }
    case 311:
        // Shifts the start by a random amount from the first operand towards the second. For -10
        // and 10, a draw of 16383 gives 20 * 16383 / 32767 = 9 and a shift of -1; only the largest
        // draw reaches 10. The product is formed in 64 bits because wide operands would overflow
        // 32.
        position = ts + trunc32(a) +
                   double((int64_t(random15(preset_)) * (int64_t(trunc32(operandFor(event, 1))) - trunc32(a))) /
                          32767);
        break;
    case 312: position = a; break;
    // Moves the event to its own end.
    case 325: position = te; break;
    default:
        // Codes the target does not offer leave the event where it is.
        return 1;
    }
    // The musical result goes back to the edit context's local time and domain, in which events
    // store their start.
    if (musical && frame) {
        TTime global(musicalDomain(), position);
        TTime local(frame->getDomain(), 0.0);
        frame->globalToLocalTime(global, local);
        position = local.getValue();
    }
    if (event.liveEvent) {
        event.liveEvent->setTime(position);
        return 1;
    }
    MEvent* target = event.midiEvent ? static_cast<MEvent*>(event.midiEvent) : event.otherEvent;
    addCommand(preset_, new MMoveInsideCommand(target, context.sourceNode, position, 0, -1));
    return 1;
}

// --- Length -----------------------------------------------------------------------------------------

leActionTargetLength::leActionTargetLength() : leActionBase(kLeTargetLength) {}

int32_t leActionTargetLength::getActions(int32_t* codes) const
{
    // Lengths are offered only for kind hint 1 or 128; other kinds get an empty list that still
    // ends properly.
    const int32_t hint = kindHintOf(preset_);
    if (hint == 1 || hint == 128)
        writeCodes(codes, {304, 306, 307, 308, 309, 312, 310});
    *codes = kLeActionEnd;
    return 1;
}

void leActionTargetLength::setAction(int32_t, int32_t action)
{
    action_ = action;
    if (action == 307 || action == 308)
        setOperands(new LeUFloatValue(0.0f, 100.0f), new LeUFloatValue(0.0f, 100.0f));
    else
        setOperands(new LeUFloatValue(0.0f, 8388607.0f), new LeUFloatValue(0.0f, 8388607.0f));
}

bool leActionTargetLength::parseOperands(const char* text)
{
    if (!text)
        return false;
    if (!operand1_ || !operand2_)
        setOperands(new LeUFloatValue(0.0f, 32767.0f), new LeUFloatValue(0.0f, 32767.0f));
    double first = 0.0;
    const int read = leScanNumbers(text, &first, 1);
    if (read >= 1)
        setFloat(operand1_, first);
    cacheOperands();
    return read > 0;
}

int32_t leActionTargetLength::apply(leEventRef& event, const leApplyContext&)
{
    // Live events have no length: nothing of them changes.
    if (!event.midiEvent)
        return 1;
    bool noChange = false;
    // The calculation starts from the whole part of the length, limited to 0..2147483647, but the
    // result keeps its fraction: 5 times 1.5 gives 7.5.
    const double result = leComputeActionValue(preset_, trunc32(event.midiEvent->getLength()), 0.0, 2147483647.0,
                                               event, action_, operandFor(event, 0), operandFor(event, 1), noChange);
    // Compared with the truncated length, so an action that changes nothing, such as 480.5 times
    // 1, creates no command and the stored fraction survives.
    if (!noChange && result != double(trunc32(event.midiEvent->getLength())))
        addCommand(preset_, new MLengthCommand(event.midiEvent, preset_ ? preset_->context.sourceNode : nullptr, result));
    return 1;
}

// --- Value 1, 2, 3 and Channel ------------------------------------------------------------------------

leActionTargetValue1::leActionTargetValue1() : leActionBase(kLeTargetValue1) {}

int32_t leActionTargetValue1::getActions(int32_t* codes) const
{
    writeCodes(codes, {304, 306, 307, 308, 309, 310, 312, 311});
    // Kind hint 1 is the one for which setAction makes note values, so scale, mirroring and
    // copying byte 2 are offered just there.
    if (kindHintOf(preset_) == 1)
        writeCodes(codes, {314, 316, 313});
    // The ramps depend on the position between the locators and are left out for live input.
    if (!isLive(preset_))
        writeCodes(codes, {317, 318});
    *codes = kLeActionEnd;
    return 1;
}

void leActionTargetValue1::setAction(int32_t kindHint, int32_t action)
{
    action_ = action;
    // These actions name a target value rather than an amount, so the operand is a note, a
    // controller or a plain number according to the kind.
    if (action == 310 || action == 312 || action == 313) {
        if (kindHint == 1)
            setOperands(new PMidiNoteValue(0, 127), new PMidiNoteValue(0, 127));
        else if (kindHint == 2)
            setOperands(new PControllerValue(0), new PControllerValue(0));
        else
            setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127));
    } else if (action == 314) {
        // The first operand is the root key and the second the scale; apply needs exactly this
        // class for the second.
        setOperands(new PMidiKeyValue(0), new PMidiScaleValue(0));
    } else {
        setDataOperands(*this, action);
    }
}

bool leActionTargetValue1::parseOperands(const char* text) { return parseByteOperands(*this, text, &makeDataValue); }

int32_t leActionTargetValue1::apply(leEventRef& event, const leApplyContext&)
{
    if (action_ == 314) {
        // Transpose to scale reads the scale value itself (not on the live path's cache).
        auto* scale = dynamic_cast<PMidiScaleValue*>(operand2_);
        // An operand of another class, for example one made by parseOperands, means there is no
        // scale to snap to.
        if (!scale)
            return 1;
        const int32_t current = dataByte(event, 1);
        const int32_t root = trunc32(operandFor(event, 0));
        const int32_t snapped = std::clamp(PMidiScaleValue::snapToScaleClamped(scale->getValue(), current, root), 0, 127);
        if (event.liveEvent)
            event.liveEvent->setData1(uint8_t(snapped));
        else if (event.midiEvent && snapped != current)
            addCommand(preset_, new MMidiData1Command(event.midiEvent, preset_ ? preset_->context.sourceNode : nullptr, snapped));
        return 1;
    }
    return applyByte(*this, event, 1, 127);
}

leActionTargetValue2::leActionTargetValue2() : leActionBase(kLeTargetValue2) {}
leActionTargetValue3::leActionTargetValue3() : leActionBase(kLeTargetValue3) {}

int32_t leActionTargetValue2::getActions(int32_t* codes) const
{
    // Unlike Value 1, this list has 315, which copies byte 1 into this one, and it does not depend
    // on the kind hint.
    writeCodes(codes, {304, 306, 307, 308, 309, 310, 312, 311, 315, 313});
    if (!isLive(preset_))
        writeCodes(codes, {317, 318});
    *codes = kLeActionEnd;
    return 1;
}
int32_t leActionTargetValue3::getActions(int32_t* codes) const
{
    writeCodes(codes, {304, 306, 307, 308, 309, 310, 312, 311, 315, 313});
    if (!isLive(preset_))
        writeCodes(codes, {317, 318});
    *codes = kLeActionEnd;
    return 1;
}
void leActionTargetValue2::setAction(int32_t, int32_t action)
{
    action_ = action;
    setDataOperands(*this, action);
}
void leActionTargetValue3::setAction(int32_t, int32_t action)
{
    action_ = action;
    setDataOperands(*this, action);
}
bool leActionTargetValue2::parseOperands(const char* text) { return parseByteOperands(*this, text, &makeDataValue); }
bool leActionTargetValue3::parseOperands(const char* text) { return parseByteOperands(*this, text, &makeDataValue); }
int32_t leActionTargetValue2::apply(leEventRef& event, const leApplyContext&) { return applyByte(*this, event, 2, 127); }
int32_t leActionTargetValue3::apply(leEventRef& event, const leApplyContext&) { return applyByte(*this, event, 3, 127); }

leActionTargetChannel::leActionTargetChannel() : leActionBase(kLeTargetChannel) {}

int32_t leActionTargetChannel::getActions(int32_t* codes) const
{
    writeCodes(codes, {304, 306, 312, 310});
    *codes = kLeActionEnd;
    return 1;
}
void leActionTargetChannel::setAction(int32_t, int32_t action)
{
    action_ = action;
    // Each operand needs its own object, since the token holds and releases the two separately.
    setOperands(makeChannelValue(action), makeChannelValue(action));
}
bool leActionTargetChannel::parseOperands(const char* text) { return parseByteOperands(*this, text, &makeChannelValue); }
int32_t leActionTargetChannel::apply(leEventRef& event, const leApplyContext&) { return applyByte(*this, event, 0, 15); }

// --- Property -----------------------------------------------------------------------------------------

leActionTargetFlags::leActionTargetFlags() : leActionBase(kLeTargetFlag) {}

int32_t leActionTargetFlags::getActions(int32_t* codes) const
{
    writeCodes(codes, {323, 324});
    *codes = kLeActionEnd;
    return 1;
}
void leActionTargetFlags::setAction(int32_t, int32_t action)
{
    action_ = action;
    setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127));
}
bool leActionTargetFlags::parseOperands(const char* text)
{
    if (!text)
        return false;
    if (!operand1_ || !operand2_)
        setOperands(new LeUIntValue(0, 127), new LeUIntValue(0, 127));
    char word[64] = {};
    if (std::sscanf(text, "%63s", word) == 1) {
        const LeTable properties = lePropertyTable();
        for (int32_t i = 0; i < properties.count; ++i) {
            const char* keyword = properties.rows[i].keyword;
            // The word only has to begin with the keyword, and the last matching row wins. An
            // unknown word leaves the operand unchanged and is still accepted.
            if (std::strncmp(word, keyword, std::strlen(keyword)) == 0)
                operand1_->setValue(properties.rows[i].code);
        }
    }
    cacheOperands();
    return true;
}
// Sets (323) or clears (324) "muted" through an undoable command, or "selected" (a
// selection is no undoable state) on project MIDI events; live events have no properties.
int32_t leActionTargetFlags::apply(leEventRef& event, const leApplyContext& context)
{
    if (!event.midiEvent || (action_ != 323 && action_ != 324))
        return 1;
    const bool on = action_ == 323;
    const int32_t property = trunc32(operandFor(event, 0));
    // Property 0 is muted and 1 is selected. Muting is compared first, so an event already in the
    // wanted state adds no command.
    if (property == 0 && event.midiEvent->isMuted() != on)
        addCommand(preset_, new MMuteCommand(event.midiEvent, context.sourceNode, on));
    else if (property == 1)
        event.midiEvent->setSelected(on);
    return 1;
}

// --- Type ---------------------------------------------------------------------------------------------

leActionTargetTypes::leActionTargetTypes() : leActionBase(kLeTargetType) {}

leActionTargetTypes::leActionTargetTypes(logicalPreset* preset, int32_t action, int32_t typeIndex)
    : leActionBase(kLeTargetType)
{
    preset_ = preset;
    action_ = action;
    auto* type = new LeTypeValue(0, 5);
    type->setValue(typeIndex);
    setOperands(type, new UIntValue(0, INT32_MAX));
}

// The class name follows the base fields, and read takes it in the same order.
bool leActionTargetTypes::write(FArchive& archive) { return leActionBase::write(archive) && className_.write(archive); }

bool leActionTargetTypes::read(FArchive& archive) { return leActionBase::read(archive) && className_.read(archive); }

int32_t leActionTargetTypes::getActions(int32_t* codes) const
{
    writeCodes(codes, {312});
    *codes = kLeActionEnd;
    return 1;
}

void leActionTargetTypes::setAction(int32_t, int32_t action)
{
    action_ = action;
    setOperands(new LeTypeValue(0, 5), new LeUIntValue(0, 255));
}

bool leActionTargetTypes::parseOperands(const char* text)
{
    if (!text)
        return false;
    if (!operand1_ || !operand2_)
        setOperands(new LeTypeValue(0, 5), new LeUIntValue(0, 255));
    int32_t number = 0;
    const bool readNumber = leScanInteger(text, number);
    // The whole text goes to the value, which does its own reading of the number.
    if (readNumber)
        operand1_->setString(text);
    // The width 255 in the format must not exceed kMaxClassName, or the scan could write past the
    // buffer.
    char word[leTypesTarget::kMaxClassName + 1] = {};
    const bool readWord = std::sscanf(text, "%255s", word) == 1;
    // A type's name is that type, before any class of that name: the text this action writes.
    bool typeName = false;
    // Names are tried only if no number was read, and only up to the operand's maximum, so a table
    // entry beyond that range is not accepted as a type.
    for (int32_t i = 0; readWord && !readNumber && i <= operand1_->getMax() && i < kLeTypeCount; ++i)
        typeName = typeName || std::strcmp(word, leTypeStatus(i).name) == 0;
    if (typeName)
        operand1_->setString(word);
    else if (readWord)
        setClassNameText(word);
    // apply looks at a known class name before it looks at the operand, so the operand is reset to
    // 0.
    if (className_.known && !typeName)
        operand1_->setValue(0);
    cacheOperands();
    return readNumber || typeName || className_.known;
}

bool leActionTargetTypes::appendText(CmStr& out, bool asScript)
{
    appendHead(out, target_, action_, asScript);
    // The text follows the same precedence as apply: a known class name first, then the type
    // operand.
    if (className_.known) {
        out += className_.text;
    } else if (const auto* type = dynamic_cast<const LeTypeValue*>(operand1_); type && asScript) {
        out += leTypeStatus(type->getIndex()).name; // the untranslated name the reader takes
    } else if (operand1_) {
        CmStr text;
        operand1_->getString(text);
        out += text;
    }
    out += ' ';
    return true;
}

int32_t leActionTargetTypes::apply(leEventRef& event, const leApplyContext& context)
{
    const int32_t t = trunc32(operandFor(event, 0));
    if (event.liveEvent) {
        // Only channel message statuses, 0x80 to 0xEF, are set; system statuses and a number such
        // as 0 leave the live event unchanged.
        if (t >= 0x80 && t < 0xF0)
            event.liveEvent->setStatus(uint8_t(t));
        return 1;
    }
    MMidiEvent* old = event.midiEvent;
    if (!old)
        return 1;
    MMidiEvent* made = nullptr;
    if (className_.known) {
        // Only MIDI event classes are made from a name.
        const FClass* record = FClassRegistry::getRegistry().findClass(className_.text.text());
        // An unknown name or a class outside MMidiEvent creates nothing, and the old event is kept
        // below.
        if (record && record->inheritsFrom("MMidiEvent"))
            made = dynamic_cast<MMidiEvent*>(record->createInstance());
    } else {
        const int32_t d1 = old->getData1();
        const int32_t d2 = old->getData2();
        // The low four bits are ignored, so 0x93 makes a note just as 0x90 does. 0x80 has no case
        // and leaves the event as it is.
        switch (t & 0xF0) {
        case 0x90: made = new MMidiNote(d1, d2); break;
        case 0xA0: made = new MMidiPolyPressure(d1, d2); break;
        case 0xB0: made = new MMidiController(d1, d2); break;
        case 0xC0: made = new MMidiProgramChange(d1); break;
        case 0xD0: made = new MMidiAfterTouch(d1); break;
        case 0xE0: made = new MMidiPitchBend(d1, d2); break;
        default: break;
        }
    }
    // Without a new event the old one stays: a change of type never loses an event.
    if (!made)
        return 1;
    // An event created from a class name starts without the old one's data, so position, channel
    // and bytes are copied for both ways of making it.
    made->setStart(old->getStart());
    made->setChannel(old->getChannel());
    made->setData1(old->getData1());
    made->setData2(old->getData2());
    made->setData3(old->getData3());
    // Removal and insertion go to the same transaction, with the old event taken out before the
    // new one goes in.
    addCommand(preset_, new MRemoveCommand(old, context.sourceNode));
    addCommand(preset_, new MInsertCommand(made, context.sourceNode));
    // The reference now points to the new event, so further actions on it no longer touch the
    // removed one.
    event.midiEvent = made;
    return 1;
}

// The base class is registered first because the others name its record as their parent. The
// default constructors set each target, against which read checks the stored one.
void registerLogicalActionClasses()
{
    registerClass<leActionBase>(CmObject::classRecord(), &createDefaultInstance<leActionBase>);
    registerClass<leActionTargetStart>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetStart>);
    registerClass<leActionTargetLength>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetLength>);
    registerClass<leActionTargetValue1>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetValue1>);
    registerClass<leActionTargetValue2>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetValue2>);
    registerClass<leActionTargetValue3>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetValue3>);
    registerClass<leActionTargetChannel>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetChannel>);
    registerClass<leActionTargetFlags>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetFlags>);
    registerClass<leActionTargetTypes>(leActionBase::classRecord(), &createDefaultInstance<leActionTargetTypes>);
}

} // namespace lumetra
