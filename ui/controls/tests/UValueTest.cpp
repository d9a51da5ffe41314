#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Hears the owner path or the dependents path, counting per hint.
struct Listener : CmObject {
    std::vector<int32_t> hints;
    std::vector<CmObject*> senders;
    void update(CmObject* sender, int32_t hint) override
    {
        hints.push_back(hint);
        senders.push_back(sender);
    }
    int count(int32_t hint) const { return int(std::count(hints.begin(), hints.end(), hint)); }
    void clear()
    {
        hints.clear();
        senders.clear();
    }
};

void deliver() { FDependencies::getTable().flushDeferred(nullptr); }

std::string textOf(const UValue& value)
{
    CmStr text;
    value.getString(text);
    return text.text();
}

TEST(UValue, ConstructionFlagsAndRegistration)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t value, min, max;
    };
    const Case cases[] = {
        {"UValue", 0x201, 0, 0, 1},          {"UIntValue", 0x202, 0, 0, 1},
        {"UFloatValue", 0x202, 0, 0, 1},     {"UStringValue", 0x201, 0, 0, 1},
        {"UStringListValue", 0x203, -1, -1, -1}, {"URationalValue", 0x202, 1, 0, 100},
        {"USecondsValue", 0x202, 0, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        CmObject* object = FClassRegistry::getRegistry().createObject(c.name);
        ASSERT_NE(object, nullptr) << c.name;
        auto* value = static_cast<UValue*>(object);
        EXPECT_STREQ(value->getClassName(), c.name);
        EXPECT_EQ(value->getFlags(), c.flags) << c.name;
        EXPECT_EQ(value->getValue(), c.value) << c.name;
        EXPECT_EQ(value->getMin(), c.min) << c.name;
        EXPECT_EQ(value->getMax(), c.max) << c.name;
        EXPECT_EQ(value->getTag(), 0);
        EXPECT_EQ(value->getOwner(), nullptr);
        EXPECT_EQ(value->getRetainCount(), 1);
        value->release();
    }

    // A list choice is built on the integer value but does not answer to its name.
    UStringListValue list;
    EXPECT_FALSE(list.isA("UIntValue"));
    for (const char* name : {"UStringListValue", "UValue", "FShared", "CmObject"})
        EXPECT_TRUE(list.isA(name)) << name;
    EXPECT_STREQ(list.getClassInfo()->getBase()->getName(), "UIntValue");
    USecondsValue seconds;
    EXPECT_TRUE(seconds.isA("UIntValue"));

    UValue flags;
    flags.setType(4);
    EXPECT_EQ(flags.getType(), 4);
    flags.setWheelSteps(true);
    flags.setWantsEditBrackets(true);
    flags.beginEdit();
    EXPECT_EQ(flags.getFlags(), 0xA604u);
    flags.endEdit();
    EXPECT_FALSE(flags.isEditing());
}

TEST(UValue, RelativeEntryTellsTheOwnerAlwaysAndDependentsOnChange)
{
    struct Case {
        const char* text;
        int32_t after; // from 10 on 0..100
    };
    const Case cases[] = {
        {"5+", 15}, {"3-", 7},   {"2*", 20},  {"4/", 2},    {"0/", 10},  {"3,7", 3},
        {"250", 100}, {"", 0},   {"abc", 0},  {"10", 10},   {"-5", 0},   {"2,5*", 25},
        // Huge numbers saturate instead of overflowing.
        {"1e30", 100}, {"1e30*", 100}, {"1e30-", 0}, {"99999999999+", 100}, {"nan", 0},
    };
    for (const Case& c : cases) {
        UIntValue value(0, 100);
        value.setValue(10);
        Listener owner, dependent;
        value.setOwner(&owner, 7);
        value.addDependent(&dependent);
        deliver();
        dependent.clear();
        value.setString(c.text);
        deliver();
        EXPECT_EQ(value.getValue(), c.after) << c.text;
        EXPECT_EQ(owner.count(1), 1) << c.text;
        EXPECT_EQ(dependent.count(1), c.after != 10 ? 1 : 0) << c.text;
        value.removeDependent(&dependent);
    }

    // The limits of an int32 range.
    UIntValue wide(INT32_MIN, INT32_MAX);
    wide.setValue(INT32_MAX);
    wide.setString("1+");
    EXPECT_EQ(wide.getValue(), INT32_MAX);
    wide.setValue(INT32_MIN);
    wide.setString("1-");
    EXPECT_EQ(wide.getValue(), INT32_MIN);
    wide.setString("-1*");
    EXPECT_EQ(wide.getValue(), INT32_MAX);
}

TEST(UValue, OwnerPathRunsWhenMutedAndUnchanged)
{
    UIntValue value(0, 100);
    Listener owner, dependent;
    value.setOwner(&owner, 3);
    EXPECT_EQ(value.getTag(), 3);
    value.addDependent(&dependent);
    value.setNotifying(false);
    value.changeValue(50);
    value.changeValue(50);
    deliver();
    EXPECT_EQ(owner.count(1), 2);
    EXPECT_TRUE(dependent.hints.empty());
    value.setNotifying(true);

    // One step; nothing at the limits, and then the owner hears nothing.
    owner.clear();
    value.setValue(100);
    value.increment();
    value.setValue(0);
    value.decrement();
    EXPECT_TRUE(owner.hints.empty());
    value.increment();
    EXPECT_EQ(value.getValue(), 1);
    EXPECT_EQ(owner.count(1), 1);

    // While a gesture runs, outside changes are ignored.
    value.beginEdit();
    value.changeValueUnlessEditing(40);
    EXPECT_EQ(value.getValue(), 1);
    value.endEdit();
    value.changeValueUnlessEditing(40);
    EXPECT_EQ(value.getValue(), 40);

    // A float value at its maximum still tells the owner.
    UFloatValue number(0.0f, 2.0f);
    number.setOwner(&owner, 0);
    number.setFloatValue(2.0f);
    owner.clear();
    number.increment();
    EXPECT_EQ(number.getFloatValue(), 2.0f);
    EXPECT_EQ(owner.count(1), 1);
    value.removeDependent(&dependent);
}

TEST(UValue, NormalizedPositions)
{
    UIntValue steps(0, 3);
    steps.setNormalized(0.5f);
    EXPECT_EQ(steps.getValue(), 2); // rounded
    steps.setNormalized(1.0f);
    EXPECT_EQ(steps.getValue(), 3);
    EXPECT_FLOAT_EQ(steps.getNormalized(), 1.0f);
    steps.setNormalized(1e30f);
    EXPECT_EQ(steps.getValue(), 3);
    steps.setNormalized(-1e30f);
    EXPECT_EQ(steps.getValue(), 0);

    UValue onOff;
    onOff.setNormalized(0.5f);
    EXPECT_EQ(onOff.getValue(), 0); // truncated
    onOff.setNormalized(1.0f);
    EXPECT_EQ(onOff.getValue(), 1);
    EXPECT_FLOAT_EQ(onOff.getNormalized(), 1.0f);

    UIntValue empty(5, 5);
    EXPECT_EQ(empty.getNormalized(), 0.0f);

    // A float value stays inside its range and announces every time.
    UFloatValue number(1.0f, 3.0f);
    Listener dependent;
    number.addDependent(&dependent);
    number.setNormalized(0.25f);
    EXPECT_FLOAT_EQ(number.getFloatValue(), 1.5f);
    number.setNormalized(2.0f);
    EXPECT_FLOAT_EQ(number.getFloatValue(), 3.0f);
    deliver();
    number.setNormalized(2.0f);
    deliver();
    EXPECT_EQ(dependent.count(1), 2);
    number.setNormalized(-1.0f);
    EXPECT_FLOAT_EQ(number.getFloatValue(), 1.0f);
    number.removeDependent(&dependent);
}

TEST(UValue, RangesOfIntegerValues)
{
    UIntValue value(0, 100);
    value.setValue(50);
    value.setMax(20);
    EXPECT_EQ(value.getValue(), 20);
    value.setMin(30); // the maximum rises with it
    EXPECT_EQ(value.getMax(), 30);
    EXPECT_EQ(value.getValue(), 30);
    // A maximum below the minimum leaves min above max; the value follows the maximum.
    value.setMax(10);
    EXPECT_EQ(value.getMin(), 30);
    EXPECT_EQ(value.getMax(), 10);
    EXPECT_EQ(value.getValue(), 10);
    EXPECT_EQ(value.limit(50), 10);
    EXPECT_EQ(value.limit(-50), 10);

    UFloatValue number(0.0f, 10.0f);
    number.setFloatValue(7.5f);
    number.setFloatMax(5.0f);
    EXPECT_FLOAT_EQ(number.getFloatValue(), 5.0f);
    number.setFloatMin(6.0f);
    EXPECT_FLOAT_EQ(number.getFloatMax(), 6.0f);
    EXPECT_FLOAT_EQ(number.getFloatValue(), 6.0f);
    EXPECT_EQ(number.getValue(), 6);
    number.setFloatValue(NAN);
    EXPECT_FLOAT_EQ(number.getFloatValue(), 6.0f);
}

TEST(UValue, FloatTexts)
{
    struct Case {
        int32_t decimals;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0, 1.0f, "1"},     {0, 1.5f, "1.5"}, {0, 1.25f, "1.25"}, {0, -2.5f, "-2.5"},
        {0, 0.001f, "0"},   {4, 1.0f, "1.0000"}, {4, 0.5f, "0.5000"}, {1, 2.25f, "2.2"},
        {0, 1e30f, "1000000015047466219876688855040"},
    };
    for (const Case& c : cases) {
        UFloatValue number(-1e38f, 1e38f);
        number.setPrecision(c.decimals);
        number.setFloatValue(c.value);
        EXPECT_EQ(textOf(number), c.text) << c.value;
    }
    EXPECT_EQ(UFloatValue().getPrecision(), 4);

    UFloatValue number(0.0f, 100.0f);
    number.setFloatValue(10.0f);
    const std::pair<const char*, float> entries[] = {{"2,5+", 12.5f}, {"0,5*", 6.25f}, {"0/", 6.25f},
                                                     {"2/", 3.125f},  {"1-", 2.125f},  {"1e9", 100.0f}};
    for (const auto& [text, after] : entries) {
        number.setString(text);
        EXPECT_FLOAT_EQ(number.getFloatValue(), after) << text;
    }
}

TEST(UValue, TextValues)
{
    UStringValue text("abc");
    Listener owner, dependent;
    text.setOwner(&owner, 0);
    text.addDependent(&dependent);
    text.setImmediateNotify(true);

    // The owner hears a typed change first, then the dependents.
    struct Order : CmObject {
        std::vector<int>* log;
        int who;
        void update(CmObject*, int32_t) override { log->push_back(who); }
    };
    std::vector<int> log;
    Order first, second;
    first.log = second.log = &log;
    first.who = 1;
    second.who = 2;
    text.setOwner(&first, 0);
    text.addDependent(&second);
    text.changeText("def");
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    text.changeText("def");
    EXPECT_EQ(log.size(), 2u);
    text.setOwner(&owner, 0);
    text.removeDependent(&second);

    dependent.clear();
    EXPECT_EQ(&text.assign("xyz"), &text);
    EXPECT_STREQ(text.getText().text(), "xyz");
    EXPECT_EQ(dependent.count(1), 1);
    EXPECT_TRUE(owner.hints.empty());

    UIntValue number(0, 5);
    text.copyValue(&number); // only from text values
    EXPECT_EQ(textOf(text), "xyz");
    UStringValue other("copied");
    text.copyValue(&other);
    EXPECT_EQ(textOf(text), "copied");
    EXPECT_EQ(owner.count(1), 1);

    // The on/off base: "On" and "Off".
    UValue onOff;
    EXPECT_EQ(textOf(onOff), "Off");
    onOff.setString("On");
    EXPECT_EQ(onOff.getValue(), 1);
    EXPECT_EQ(textOf(onOff), "On");
    onOff.setString("on");
    EXPECT_EQ(onOff.getValue(), 0);
    text.removeDependent(&dependent);
}

TEST(UValue, StringListsKeepSortedInsertionAndChoose)
{
    const char* initial[] = {"b", "d", nullptr};
    UStringListValue list(initial);
    EXPECT_EQ(list.getValue(), 0);
    EXPECT_EQ(list.getMax(), 1);
    list.insertString("c");
    list.setValue(1);
    list.insertString("a");
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list.countStrings(); ++i)
        texts.push_back(list.getStringAt(i));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.getValue(), 1);
    EXPECT_EQ(textOf(list), "b"); // the choice is not adjusted

    Listener owner, dependent;
    list.setOwner(&owner, 0);
    list.addDependent(&dependent);
    deliver();
    dependent.clear();
    list.setString("d");
    EXPECT_EQ(list.getValue(), 3);
    EXPECT_EQ(owner.count(1), 1);
    list.setString("zzz");
    EXPECT_EQ(list.getValue(), 3);
    list.setValue(0);
    deliver();
    dependent.clear();
    list.findString("d");
    deliver();
    EXPECT_EQ(list.getValue(), 3);
    EXPECT_TRUE(dependent.hints.empty());
    EXPECT_TRUE(list.containsString("c"));
    EXPECT_FALSE(list.containsString("e"));

    // Replacing and removing by index, at and past the ends.
    EXPECT_FALSE(list.replaceString(-1, "x"));
    EXPECT_FALSE(list.replaceString(4, "x"));
    EXPECT_TRUE(list.replaceString(3, "e"));
    EXPECT_EQ(textOf(list), "e");
    EXPECT_FALSE(list.removeString(4));
    EXPECT_TRUE(list.removeString(3));
    EXPECT_EQ(list.getMax(), 2);
    EXPECT_EQ(list.getValue(), 2);
    list.removeAll();
    EXPECT_EQ(list.getMin(), -1);
    EXPECT_EQ(list.getMax(), -1);
    EXPECT_EQ(list.getValue(), -1);
    EXPECT_EQ(textOf(list), "");
    list.setString("a"); // an empty list changes nothing
    EXPECT_EQ(list.getValue(), -1);
    list.insertString("only");
    EXPECT_EQ(list.getValue(), 0);
    list.removeDependent(&dependent);
}

TEST(UValue, RationalAndSecondsTexts)
{
    struct Fraction {
        const char* text;
        int32_t numerator, denominator;
        const char* shown;
    };
    const Fraction fractions[] = {
        {"6", 6, 1, "6/1"},       {"3/4", 3, 4, "3/4"},         {"3/0", 3, 1, "3/1"},
        {"1,5/2", 1, 2, "1/2"},   {"-3/4", -3, 4, "-3/4"},      {"3/-4", 3, -4, "-3/4"},
        {"-3/-4", -3, -4, "3/4"}, {"", 0, 1, "0/1"},            {"1e20/1", INT32_MAX, 1, "2147483647/1"},
        {"-1e20/-1", INT32_MIN, -1, "2147483648/1"}, {"2,5/1,5", 2, 1, "2/1"},
    };
    for (const Fraction& f : fractions) {
        URationalValue value;
        value.setString(f.text);
        EXPECT_EQ(value.getNumerator(), f.numerator) << f.text;
        EXPECT_EQ(value.getDenominator(), f.denominator) << f.text;
        EXPECT_EQ(textOf(value), f.shown) << f.text;
    }
    URationalValue fraction;
    fraction.setFraction(7, 2);
    EXPECT_EQ(fraction.getValue(), 3);
    fraction.setFraction(-7, 2);
    EXPECT_EQ(fraction.getValue(), -3);
    fraction.setFraction(INT32_MIN, -1);
    EXPECT_EQ(fraction.getValue(), INT32_MAX);
    fraction.setFraction(INT32_MAX, 1);
    fraction.increment();
    EXPECT_EQ(fraction.getNumerator(), INT32_MAX);
    UFloatValue asFloat(-10.0f, 10.0f);
    fraction.setFraction(7, 2);
    asFloat.copyValue(&fraction);
    EXPECT_FLOAT_EQ(asFloat.getFloatValue(), 3.0f); // the integer quotient

    struct Seconds {
        int32_t mode, seconds;
        const char* shown;
    };
    const Seconds shown[] = {
        {0, 3725, "01:02:05"}, {1, 3725, "01:02:05"}, {2, 3725, "62:05"},
        {0, 59, "00:00:59"},   {1, 59, "00:59"},      {2, 59, "00:59"},
        {1, 3599, "59:59"},    {1, 3600, "01:00:00"}, {1, 3601, "01:00:01"},
        {0, INT32_MAX, "596523:14:07"},
    };
    for (const Seconds& s : shown) {
        USecondsValue value(s.mode);
        value.setValue(s.seconds);
        EXPECT_EQ(textOf(value), s.shown) << s.mode << " " << s.seconds;
    }
    const std::pair<const char*, int32_t> typed[] = {
        {"5", 5},     {"1:30", 90}, {"1:02:03", 3723}, {"", 0}, {"x", 0}, {" 2: 3", 123},
        {"596523:14:07", INT32_MAX}, {"596523:14:08", INT32_MAX}, {"99999999999:0:0", INT32_MAX},
        {"1:", 1},
    };
    for (const auto& [text, seconds] : typed) {
        USecondsValue value;
        value.setString(text);
        EXPECT_EQ(value.getValue(), seconds) << text;
    }
}

TEST(UValue, TextLookupsLeaveTheValueAlone)
{
    UIntValue value(0, 100);
    value.setValue(10);
    Listener owner, dependent;
    value.setOwner(&owner, 0);
    value.addDependent(&dependent);
    deliver();
    dependent.clear();
    CmStr text;
    value.getStringForValue(500, text);
    EXPECT_STREQ(text.text(), "100");
    value.getStringForNormalized(0.5f, text);
    EXPECT_STREQ(text.text(), "50");
    deliver();
    EXPECT_EQ(value.getValue(), 10);
    EXPECT_TRUE(owner.hints.empty());
    EXPECT_TRUE(dependent.hints.empty());
    value.setNotifying(false);
    value.getStringForValue(5, text);
    EXPECT_TRUE(value.getFlags() & UValue::kMuted);
    value.removeDependent(&dependent);

    // Kinds whose state is more than an integer keep it whole.
    UFloatValue number(0.0f, 10.0f);
    number.setFloatValue(2.5f);
    number.setPrecision(0);
    number.getStringForValue(7, text);
    EXPECT_STREQ(text.text(), "7");
    EXPECT_FLOAT_EQ(number.getFloatValue(), 2.5f);
    URationalValue fraction;
    fraction.setFraction(3, 4);
    fraction.getStringForValue(5, text);
    EXPECT_STREQ(text.text(), "5/1");
    EXPECT_EQ(fraction.getDenominator(), 4);
}

TEST(UValue, NotificationsCoalesceAndDestructionTellsAtOnce)
{
    UIntValue value(0, 100);
    Listener dependent;
    value.addDependent(&dependent);
    value.setValue(1);
    value.setValue(2);
    EXPECT_TRUE(dependent.hints.empty());
    deliver();
    EXPECT_EQ(dependent.hints, std::vector<int32_t>{1});
    value.setImmediateNotify(true);
    value.setValue(3);
    EXPECT_EQ(dependent.count(1), 2);
    value.removeDependent(&dependent);

    // Without dependents didChange runs at once.
    struct Counting : UIntValue {
        int changes = 0;
        Counting() : UIntValue(0, 10) {}
        void didChange() override { ++changes; }
    } alone;
    alone.setValue(4);
    EXPECT_EQ(alone.changes, 1);

    // A muted value being destroyed still says so, and its queued change is dropped.
    Listener watcher;
    auto* dying = new UIntValue(0, 10);
    dying->addDependent(&watcher);
    dying->setValue(5);
    dying->setNotifying(false);
    dying->release();
    deliver();
    EXPECT_EQ(watcher.hints, std::vector<int32_t>{2});
    EXPECT_EQ(FDependencies::getTable().getDeferredCount(), 0);
    EXPECT_EQ(FDependencies::getTable().countDependents(dying), 0);
}

TEST(UValue, ArchiveAndAttributeForms)
{
    Listener owner;
    FMemoryStream stream;
    {
        FBinaryArchive out(&stream, true);
        UIntValue integer(0, 100);
        integer.setValue(42);
        UFloatValue number(0.0f, 10.0f);
        number.setFloatValue(2.5f);
        UStringValue text("name");
        const char* items[] = {"x", "y", nullptr};
        UStringListValue list(items);
        list.setValue(1);
        for (UValue* value : {static_cast<UValue*>(&integer), static_cast<UValue*>(&number),
                              static_cast<UValue*>(&text), static_cast<UValue*>(&list)})
            ASSERT_TRUE(value->write(out)) << value->getClassName();
    }
    stream.rewind();
    {
        FBinaryArchive in(&stream, false);
        UIntValue integer(0, 100);
        UFloatValue number(0.0f, 10.0f);
        UStringValue text;
        const char* items[] = {"old", nullptr};
        UStringListValue list(items);
        number.setOwner(&owner, 0);
        text.setOwner(&owner, 0);
        list.setOwner(&owner, 0);
        integer.setOwner(&owner, 0);
        ASSERT_TRUE(integer.read(in));
        ASSERT_TRUE(number.read(in));
        ASSERT_TRUE(text.read(in));
        ASSERT_TRUE(list.read(in));
        EXPECT_EQ(integer.getValue(), 42);
        EXPECT_FLOAT_EQ(number.getFloatValue(), 2.5f);
        EXPECT_EQ(textOf(text), "name");
        EXPECT_EQ(list.countStrings(), 3); // appended to what was there
        EXPECT_EQ(list.getMax(), 2);
        EXPECT_EQ(list.getValue(), 0); // the choice is not stored
        EXPECT_EQ(owner.count(1), 3);  // all but the integer kind tell the owner
        // A short archive fails and changes nothing.
        EXPECT_FALSE(integer.read(in));
        EXPECT_EQ(integer.getValue(), 42);
    }

    FAttributes attributes;
    UIntValue integer(-5, 50);
    integer.setValue(7);
    ASSERT_TRUE(integer.saveAttributes(attributes));
    EXPECT_EQ(attributes.getInt("Value"), 7);
    EXPECT_EQ(attributes.getInt("Min"), -5);
    EXPECT_EQ(attributes.getInt("Max"), 50);
    UIntValue back(0, 1);
    ASSERT_TRUE(back.loadAttributes(attributes));
    EXPECT_EQ(back.getMin(), -5);
    EXPECT_EQ(back.getMax(), 50);
    EXPECT_EQ(back.getValue(), 7);

    FAttributes floats;
    UFloatValue number(0.5f, 8.0f);
    number.setFloatValue(1.75f);
    ASSERT_TRUE(number.saveAttributes(floats));
    UFloatValue numberBack;
    numberBack.setOwner(&owner, 0);
    owner.clear();
    ASSERT_TRUE(numberBack.loadAttributes(floats));
    EXPECT_FLOAT_EQ(numberBack.getFloatMin(), 0.5f);
    EXPECT_FLOAT_EQ(numberBack.getFloatMax(), 8.0f);
    EXPECT_FLOAT_EQ(numberBack.getFloatValue(), 1.75f);
    EXPECT_EQ(owner.count(1), 1);

    FAttributes texts;
    UStringValue text("stored");
    ASSERT_TRUE(text.saveAttributes(texts));
    UStringValue textBack;
    Listener dependent;
    textBack.addDependent(&dependent);
    ASSERT_TRUE(textBack.loadAttributes(texts));
    deliver();
    EXPECT_EQ(textOf(textBack), "stored");
    EXPECT_TRUE(dependent.hints.empty());
    textBack.removeDependent(&dependent);

    std::ostringstream printed;
    integer.printOn(printed);
    EXPECT_EQ(printed.str(), "UIntValue Val:7 Min:-5 Max:50");
}

}} // namespace
} // namespace lumetra
