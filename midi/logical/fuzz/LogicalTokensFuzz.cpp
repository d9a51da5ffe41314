// Untrusted bytes as stored tokens and operand values of the logical editor (they travel
// with presets), and as text typed into its values. The first byte picks the reader; a
// token that reads is evaluated, written as text and applied to a live event, and no value
// leaves its range.
#include "devices/core/PMidiEvent.h"
#include "foundation/object/FArchive.h"
#include "midi/logical/LeActions.h"
#include "midi/logical/LeConditions.h"
#include "midi/logical/LeScript.h"
#include "midi/logical/LogicalPreset.h"
#include "midi/logical/LogicalRegistration.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// Aborts when a value lies outside its own limits. Null passes, because a condition may have no
// second operand.
void expectInRange(const UValue* value)
{
    if (!value || value->isA("LeTTimeValue") || value->isA("LeUFloatValue"))
        return;
    // A type value is checked by its index, since that is the number its limits are compared with
    // here; other values give their plain number.
    const auto* type = dynamic_cast<const LeTypeValue*>(value);
    const int32_t v = type ? type->getIndex() : value->getValue();
    // A minimum above the maximum means there is no range to hold, so such a value is not checked.
    if (value->getMin() <= value->getMax() && (v < value->getMin() || v > value->getMax()))
        std::abort();
    CmStr text;
    value->getString(text);
}

// Takes the object through the path of its kind: token, action or plain value. An object of
// another kind is left alone. The caller keeps ownership and releases the object afterwards.
void exercise(CmObject* object)
{
    auto* preset = new logicalPreset;
    PMidiEvent event(0x90, 60, 0);
    leEventRef ref;
    ref.liveEvent = &event;
    CmStr text;
    if (auto* token = dynamic_cast<leToken*>(object)) {
        token->appendText(text, true);
        token->appendText(text, false);
        if (leConditionTarget* condition = token->asCondition()) {
            expectInRange(condition->getOperand1());
            expectInRange(condition->getOperand2());
            (void)condition->matches(ref);
        }
        // Tokens are not counted: the list takes a copy of its own.
        preset->addCondition(static_cast<leToken*>(token->clone()));
        // The list holds this one token, whose stored brackets need not pair up, so they are
        // normalized before the conditions are evaluated.
        preset->normalizeBrackets();
        preset->updateKindHint();
        int32_t result = 0;
        (void)leEvaluateConditions(*preset, ref, 0, result);
        preset->getText(text, true);
    } else if (auto* action = dynamic_cast<leActionBase*>(object)) {
        // The preset comes first because computed actions draw on it, for example for random
        // numbers and locators. The operands are cached next, since a live event is changed by the
        // cached numbers and not by the operand objects.
        action->setPreset(preset);
        action->cacheOperands();
        action->appendText(text, true);
        (void)action->apply(ref, preset->context);
        if (event.getData1() > 127 || event.getData2() > 127)
            std::abort();
    } else if (auto* value = dynamic_cast<UValue*>(object)) {
        expectInRange(value);
    }
    preset->release();
}

// Enters text as an edit would and checks the range at once, whether or not the text was accepted.
void type(UValue& value, const std::string& text)
{
    value.setString(text.c_str());
    expectInRange(&value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerLogical(), true);
    (void)registered;
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    // The lowest bit of the first byte chooses the reader: 3 is odd and sends the rest in as text,
    // 2 is even and has it read as a stored object.
    if (data[0] % 2 == 1) {
        // The readers get a plain character pointer, so they see the text up to its first zero
        // byte.
        const std::string text(bytes.begin(), bytes.end());
        LeUIntValue number(0, 127);
        LEMidiChannelValue channel;
        LeFlagsValue flags;
        LeTypeValue types;
        LeTypeValue wide(0, 9);
        LeUFloatValue floating(0.0f, 8388607.0f);
        type(number, text);
        type(channel, text);
        type(flags, text);
        type(types, text);
        type(wide, text);
        type(floating, text);
        leTypesTarget target(kLeEqual, 0);
        (void)target.parseOperands(text.c_str());
        leFlagsTarget property(kLeFlagSet);
        (void)property.parseOperands(text.c_str());
        leValue2Target second(kLeInside);
        (void)second.parseOperands(text.c_str());
        leActionTargetTypes typeAction(nullptr, 312, 0);
        (void)typeAction.parseOperands(text.c_str());
        // The scripts' own number reader: never more than asked, never a value out of range.
        double numbers[2] = {0.0, 0.0};
        if (leScanNumbers(text.c_str(), numbers, 2, 8) > 2 || !std::isfinite(numbers[0]) || !std::isfinite(numbers[1]))
            std::abort();
        int32_t whole = 0;
        (void)leScanInteger(text.c_str(), whole);
        // One preset takes the same text first as conditions and then as actions, so the second
        // parse runs on whatever the first one left.
        auto* scripted = new logicalPreset;
        (void)scripted->parseConditions(text.c_str());
        (void)scripted->parseActions(text.c_str());
        scripted->release();
        return 0;
    }
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(&leStoredClasses());
        // A null result means that nothing could be read, and the input ends there. Otherwise the
        // object is released while the archive and its stream still exist.
        if (CmObject* object = archive.readObject(nullptr, false)) {
            exercise(object);
            object->release();
        }
    }
    stream->release();
    // Kept objects are released after each input, so that none carries over into the next one.
    FArchive::releaseKeptObjects();
    return 0;
}
