// Values shared with plug-ins: a host value as a plug-in sees it through its interfaces,
// a plug-in's value as the host's controls see it, and the description client that builds
// a plug-in's skin. The plug-in side is written here over the face helpers: a controller
// that publishes host values by name and makes views, and listeners that count.
#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FInitializer.h"
#include "ui/controls/UPlugView.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UPlugDescriptionClient.h"
#include "ui/skin/UPlugValue.h"
#include "ui/skin/tests/FakePlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A next client that answers everything and counts its users.
class NextClient : public UDescriptionClient {
public:
    // Hands out the address of its own member, so a test can tell by pointer that the answer came
    // from here; every name but "Host" gets null.
    UValue* getValue(const char* name) override { return std::strcmp(name, "Host") == 0 ? &host : nullptr; }
    // True for whatever word is asked, so a false from a client in front of this one shows that
    // the question was not passed on.
    bool testCondition(const char*) override { return true; }
    // Makes a view for any element. The name "next" marks its origin, and the caller has to
    // release it.
    UView* createCustomView(UIElement*, UIDescription*) override { return new UView(URect(0, 0, 5, 5), "next"); }
    // Counts without ever deleting, which lets the tests keep this client on the stack and compare
    // it by address.
    void retain() override { ++users; }
    void release() override { --users; }
    UIntValue host{0, 10};
    // Starts at 0, not 1, so the number is exactly the references that description clients hold at
    // the moment.
    int users = 0;
};

class PlugValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    // The dependency table is shared by the whole process. Flushing it after each test delivers
    // what was deferred there, so that no message reaches into the next test.
    void TearDown() override { FDependencies::getTable().flushDeferred(nullptr); }
};

TEST_F(PlugValues, IdentifiersAreTheStoredBytes)
{
    // The length is given to memcmp because the identifiers hold zero bytes, at which a string
    // comparison would stop.
    EXPECT_EQ(std::memcmp(CmUnknownInterface::iidBytes,
                          "\x00\x00\x00\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46", 16), 0);
    EXPECT_EQ(std::memcmp(kPlugValueIID, "\x04\x66\xb7\x80\xa0\x86\x11\xd5\xbe\xcc\x00\xa0\xc9\xa6\x36\xbc", 16), 0);
    EXPECT_EQ(std::memcmp(kPlugValueIID2, "\x65\xf8\xda\xc0\xa1\x24\x11\xd5\xbe\xcc\x00\xa0\xc9\xa6\x36\xbc", 16), 0);
    EXPECT_EQ(std::memcmp(kPlugValueNotifierIID, "\x6a\x19\x37\xc8\x5b\x9b\x4c\x5f\xba\xa6\x08\x2c\xee\xab\x33\x0f", 16), 0);
    EXPECT_EQ(std::memcmp(kPlugValueOwnerIID, "\x04\x66\xb7\x81\xa0\x86\x11\xd5\xbe\xcc\x00\xa0\xc9\xa6\x36\xbc", 16), 0);
    EXPECT_EQ(std::memcmp(kPlugViewFactoryIID, "\x5d\xb4\x4b\xa4\xf1\xf7\x41\xd5\xbd\x31\x21\xb9\x58\xba\x99\x4b", 16), 0);
    // Written as four words, each most significant byte first.
    const struct {
        const uint8_t* bytes;
        uint32_t words[4];
    } faces[] = {
        {kPlugDescriptionProviderIID, {0x0466b783, 0xa08611d5, 0xbecc00a0, 0xc9a636bc}},
        {kPlugExtendedViewIID, {0x8bd6ad29, 0x7b1449b0, 0xa39960d7, 0x5413a674}},
        {kPlugResourceProviderIID, {0x4b99140e, 0x67e44d4c, 0xa93f8f4f, 0xcee79f70}},
        {kPlugHostInitIID, {0x22888ddb, 0x156e45ae, 0x8358b348, 0x08190625}},
        {kPlugParameterListIID, {0x0466b782, 0xa08611d5, 0xbecc00a0, 0xc9a636bc}},
        {kPlugApplicationIID, {0xcc0b7716, 0x362b4ee5, 0x89ee5f41, 0x5458463f}},
        {kPlugApplicationIID2, {0x14129ee3, 0x811948a8, 0x83c6b4ba, 0x6fbae976}},
        {kPlugUIServicesIID, {0x0466b784, 0xa08611d5, 0xbecc00a0, 0xc9a636bc}},
        {kPlugSettingsIID, {0x14960b00, 0xa15411d5, 0xbecc00a0, 0xc9a636bc}},
    };
    // Builds the expected 16 bytes by shifting instead of copying the words, so the check does not
    // depend on the byte order of the machine. Word w fills bytes 4w to 4w + 3: for b = 0 the
    // shift is 24 and takes the top byte, for b = 3 it is 0 and takes the lowest.
    for (const auto& face : faces) {
        uint8_t expected[16];
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                expected[w * 4 + b] = uint8_t(face.words[w] >> (24 - 8 * b));
        // On a mismatch the first word is printed in hex, which is enough to find the row, as no
        // two rows share it.
        EXPECT_EQ(std::memcmp(face.bytes, expected, 16), 0) << std::hex << face.words[0];
    }
}

// Follows one reference count through all faces of a host value. Each successful query adds a
// reference, so every step below depends on the number left by the one before.
TEST_F(PlugValues, AHostValueAnswersItsInterfacesOnOneCount)
{
    auto* value = new UHostValue;
    // The host value goes by the class name of its base. A check by class name therefore cannot
    // tell it from another CmUnknown.
    EXPECT_STREQ(value->getClassName(), "CmUnknown");
    EXPECT_TRUE(value->isA("CmUnknown") && value->isA("FShared") && value->isA("CmObject"));
    CmObject* copy = value->clone();
    EXPECT_STREQ(copy->getClassName(), "CmUnknown");
    // The clone comes with a count of its own, which is given back here; the original's count is
    // untouched, as the 4 below shows.
    copy->release();

    UPlugValueInterface* face = value->getValueInterface();
    for (const uint8_t* iid : {CmUnknownInterface::iidBytes, kPlugValueIID, kPlugValueIID2}) {
        void* out = nullptr;
        ASSERT_EQ(face->queryInterface(iid, &out), 0);
        EXPECT_EQ(out, face);
    }
    // 1 from new and 3 from the queries in the loop. The clone and the isA checks added nothing.
    EXPECT_EQ(value->getRetainCount(), 4);
    void* notifier = nullptr;
    ASSERT_EQ(face->queryInterface(kPlugValueNotifierIID, &notifier), 0);
    EXPECT_EQ(notifier, value->getNotifier());
    // Starts as a pointer that is not null, so the check after the failed query proves that the
    // query cleared it.
    void* none = face;
    EXPECT_EQ(face->queryInterface(kPlugValueOwnerIID, &none), -1);
    EXPECT_EQ(none, nullptr);
    // Every face counts on the one count.
    EXPECT_EQ(value->getNotifier()->addRef(), 6u);
    // The notifier query made it 5 and the addRef on the notifier 6; the failed query did not
    // count. Releasing through another face than the one that was counted is allowed, since both
    // reach the same count.
    EXPECT_EQ(value->getUnknown()->release(), 5u);
    EXPECT_EQ(value->getNotifier()->release(), 4u);
    // Four references are left: three go here, the last one in the line after. From then on
    // neither value nor face may be used.
    for (int i = 0; i < 3; ++i)
        face->release();
    EXPECT_EQ(face->release(), 0u) << "the last release deletes it";
}

TEST_F(PlugValues, KindsReadsAndTheBufferBound)
{
    // Kinds 0 to 3; a second initialize, or a kind outside, makes nothing and answers 1.
    const char* const kinds[] = {"UValue", "UIntValue", "UStringValue", "UStringListValue"};
    for (int32_t kind = 0; kind < 4; ++kind) {
        auto* value = new UHostValue;
        EXPECT_EQ(value->initialize(kind), 0);
        ASSERT_NE(value->getHeldValue(), nullptr);
        EXPECT_STREQ(value->getHeldValue()->getClassName(), kinds[kind]);
        // The held value knows the host value as its owner, which is the link that its changes
        // travel back on.
        EXPECT_EQ(value->getHeldValue()->getOwner(), value);
        UValue* held = value->getHeldValue();
        // Asks for a valid kind other than the present one, so the answer 1 can only come from the
        // earlier initialize and not from the range check.
        EXPECT_EQ(value->initialize(kind == 0 ? 1 : 0), 1);
        EXPECT_EQ(value->getHeldValue(), held);
        // Gives back the reference from new. The test holds no other, so this ends the value.
        value->getValueInterface()->release();
    }
    // Both sides of the range 0 to 3 and a value far outside. The object stays usable after the
    // refusal, only without a held value.
    for (int32_t kind : {-1, 4, 1000}) {
        auto* value = new UHostValue;
        EXPECT_EQ(value->initialize(kind), 1) << kind;
        EXPECT_EQ(value->getHeldValue(), nullptr);
        // Without a value: reads answer 0, the buffer stays, writes tell nobody.
        char buffer[128] = "kept";
        value->getString(buffer);
        EXPECT_STREQ(buffer, "kept");
        EXPECT_EQ(value->getValue(), 0);
        EXPECT_EQ(value->getMax(), 0);
        FakeListener listener;
        // Owner and listener are accepted even without a held value. One FakeListener plays both
        // parts, so its heard list would show a message on either way.
        value->setOwner(listener.owner(), 4);
        EXPECT_EQ(value->getOwner(), listener.owner());
        EXPECT_EQ(value->addListener(listener.unknown()), 0);
        value->setValue(1);
        value->appendString("x");
        value->removeAll();
        EXPECT_TRUE(listener.heard.empty());
        EXPECT_EQ(value->removeListener(listener.unknown()), 0);
        value->getValueInterface()->release();
    }
    // A 200-byte text: 127 bytes and the terminator.
    auto* text = new UHostValue;
    text->initialize(2);
    const std::string long200(200, 'q');
    text->setString(long200.c_str());
    char buffer[128];
    // Filled with 'x' first, so the 0 that strlen finds at index 127 must have been written by
    // getString and was not there by chance.
    std::memset(buffer, 'x', sizeof buffer);
    text->getString(buffer);
    EXPECT_EQ(std::strlen(buffer), 127u);
    EXPECT_EQ(std::string(buffer), long200.substr(0, 127));
    text->getValueInterface()->release();
    // Limits and values go to the held value; setValue is a user edit.
    auto* number = new UHostValue;
    number->initialize(1);
    number->setMax(50);
    number->setMin(-5);
    // 70 lies above the maximum of 50 and is stored as 50; the text read below is made from the
    // limited number as well.
    number->setValue(70);
    EXPECT_EQ(number->getValue(), 50);
    EXPECT_EQ(number->getMin(), -5);
    number->getString(buffer);
    EXPECT_STREQ(buffer, "50");
    number->getValueInterface()->release();
}

// Each setValue is heard twice for every registration, once inside the call and once more when the
// dependency table is flushed. The counts below are cumulative and are never cleared.
TEST_F(PlugValues, ChangesReachTheOwnerAndEachListenerAtOnceAndAgainDeferred)
{
    auto* value = new UHostValue;
    value->initialize(1);
    value->setMax(100);
    FakeListener owner, first, second;
    // The second argument is a tag. It is passed on to the held value and comes back with every
    // message, so a plug-in can tell which of its values changed.
    value->setOwner(owner.owner(), 7);
    EXPECT_EQ(value->getHeldValue()->getTag(), 7);
    ASSERT_EQ(value->addListener(first.unknown()), 0);
    ASSERT_EQ(value->addListener(second.unknown()), 0);
    ASSERT_EQ(value->addListener(second.unknown()), 0) << "the same listener twice";
    // 1 of its own and 1 for each of the two entries. Adding a listener again makes a second entry
    // with its own reference and its own message.
    EXPECT_EQ(second.getRetainCount(), 3);
    value->setValue(42);
    EXPECT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 2u);
    // A message carries the value's interface and the tag, not the new number; a listener has to
    // read that itself.
    EXPECT_EQ(first.heard[0].first, value->getValueInterface());
    EXPECT_EQ(first.heard[0].second, 7);
    // The deferred round repeats the first one for every entry: the owner goes from 1 to 2, first
    // from 1 to 2, and second, entered twice, from 2 to 4.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(owner.heard.size(), 2u);
    EXPECT_EQ(first.heard.size(), 2u);
    EXPECT_EQ(second.heard.size(), 4u);

    // One removal takes out one entry; an unknown listener's count stays; an object that
    // is no owner answers 2.
    EXPECT_EQ(value->removeListener(second.unknown()), 0);
    // One of the two entries is gone, so 3 falls to 2, and one entry each remains for first and
    // second.
    EXPECT_EQ(second.getRetainCount(), 2);
    EXPECT_EQ(value->countListeners(), 2);
    FakeListener stranger;
    // A proper owner that was not registered gets 1, while an object without the owner interface,
    // or null, gets 2. In the first case the query's reference has to be given back, which the
    // count of 1 checks.
    EXPECT_EQ(value->removeListener(stranger.unknown()), 1);
    EXPECT_EQ(stranger.getRetainCount(), 1);
    FakePlugView notAnOwner;
    EXPECT_EQ(value->addListener(notAnOwner.getUnknown()), 2);
    EXPECT_EQ(value->removeListener(notAnOwner.getUnknown()), 2);
    EXPECT_EQ(value->removeListener(nullptr), 2);
    // Two entries are still registered here on purpose. The listeners live on the stack, so the
    // value must let go of them before the scope ends.
    value->getValueInterface()->release();
    // The value's end dropped the listeners' references.
    EXPECT_EQ(first.getRetainCount(), 1);
    EXPECT_EQ(second.getRetainCount(), 1);
}

TEST_F(PlugValues, StringListOperationsTellTheListenersOnly)
{
    struct Case {
        int32_t kind;
        const char* operation;
        int32_t answer; // -1: no answer
        // Messages heard inside the call itself; the table is not flushed between the cases, so
        // deferred repeats do not count here.
        size_t told;
    };
    auto* text = new UHostValue;
    text->initialize(2);
    // Set before the owner and the listener are attached, so this change is not heard by them.
    text->setString("abc");
    auto* list = new UHostValue;
    list->initialize(3);
    FakeListener owner, listener;
    // Both values report to the same listener, which works because its list is cleared before
    // every case.
    for (UHostValue* value : {text, list}) {
        value->setOwner(owner.owner(), 0);
        value->addListener(listener.unknown());
    }
    // Maps an operation name to its call. Operations without a result fall through to -1, the mark
    // that tells the loop to skip the answer check.
    auto run = [&](UHostValue* value, const char* operation) -> int32_t {
        // The array ends with a null pointer, as appendStrings gets no count.
        const char* const texts[] = {"b", "c", nullptr};
        if (!std::strcmp(operation, "append"))
            value->appendString("a");
        else if (!std::strcmp(operation, "appendStrings"))
            value->appendStrings(texts);
        else if (!std::strcmp(operation, "replace"))
            return value->replaceString(0, "z");
        else if (!std::strcmp(operation, "remove"))
            return value->removeString(1);
        else if (!std::strcmp(operation, "count"))
            return value->countStrings();
        else if (!std::strcmp(operation, "has"))
            return value->hasString("z") ? 1 : 0;
        else if (!std::strcmp(operation, "removeAll"))
            value->removeAll();
        return -1;
    };
    // The rows run in order on the same two values, so they cannot be moved freely. The list goes
    // a; a b c; z b c, which counts 3 and has "z"; z c after item 1 is removed; then empty, where
    // count and replace answer 0. The text value refuses each operation that has an answer, but
    // appends and removeAll still tell the listener although its text stays.
    const Case cases[] = {
        {2, "append", -1, 1},  {2, "appendStrings", -1, 1}, {2, "replace", 0, 0}, {2, "remove", 0, 0},
        {2, "count", 0, 0},    {2, "has", 0, 0},            {2, "removeAll", -1, 1},
        {3, "append", -1, 1},  {3, "appendStrings", -1, 1}, {3, "replace", 1, 1}, {3, "count", 3, 0},
        {3, "has", 1, 0},      {3, "remove", 1, 1},         {3, "removeAll", -1, 1}, {3, "count", 0, 0},
        {3, "replace", 0, 1}, // no item 0 any more: the list answers 0, the listeners still hear
    };
    for (const Case& c : cases) {
        listener.heard.clear();
        const int32_t answer = run(c.kind == 2 ? text : list, c.operation);
        if (c.answer >= 0) {
            EXPECT_EQ(answer, c.answer) << c.kind << " " << c.operation;
        }
        EXPECT_EQ(listener.heard.size(), c.told) << c.kind << " " << c.operation;
    }
    CmStr kept;
    text->getHeldValue()->getString(kept);
    EXPECT_STREQ(kept.text(), "abc") << "a text value is no list";
    EXPECT_TRUE(owner.heard.empty()) << "the owner hears only value changes";
    text->getValueInterface()->release();
    list->getValueInterface()->release();
}

// A plug-in value that counts its setValue calls and writes 128 bytes without a 0.
class CountingValue : public CmInterfaceFaceOf<UPlugValueInterface>, public CmUnknown {
public:
    void getString(char* text) override { std::memset(text, 'w', 128); }
    void setString(const char* text) override { last = text; }
    int32_t getValue() override { return value; }
    // Stores whatever it is given, without applying the limits of 0 and 10, so a limited number
    // found here was limited by the caller.
    void setValue(int32_t v) override
    {
        ++sets;
        value = v;
    }
    int32_t getMin() override { return 0; }
    int32_t getMax() override { return 10; }
    void setOwner(UPlugValueOwner*, int32_t) override {}
    int32_t initialize(int32_t) override { return 0; }
    void setMin(int32_t) override {}
    void setMax(int32_t) override {}
    void appendString(const char*) override {}
    void appendStrings(const char* const*) override {}
    int32_t replaceString(int32_t, const char*) override { return 0; }
    void removeAll() override {}
    int32_t removeString(int32_t) override { return 0; }
    int32_t countStrings() override { return 0; }
    bool hasString(const char*) override { return false; }
    UPlugValueInterface* face() { return this; }
    int sets = 0;
    // Starts at 4 so that the test can make an edit that equals the present value.
    int32_t value = 4;
    std::string last;

protected:
    // Answers the plug-in value identifier here and leaves all others, kPlugValueIID2 and the
    // notifier among them, to CmUnknown.
    int32_t faceQuery(const uint8_t* iid, void** object) override
    {
        if (sameInterfaceID(iid, kPlugValueIID)) {
            // The reference is taken before the pointer is handed out, since the caller of a query
            // owns one and will release it.
            faceAddRef();
            *object = face();
            return kCmResultOk;
        }
        return CmUnknown::faceQuery(iid, object);
    }
    // Both counting calls go to CmUnknown, so references taken through the plug-in interface show
    // up in getRetainCount.
    uint32_t faceAddRef() override { return CmUnknown::faceAddRef(); }
    uint32_t faceRelease() override { return CmUnknown::faceRelease(); }
};

// Counts the updates a control bound to the value would get.
class Dependent : public CmObject {
public:
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
    std::vector<int32_t> hints;
};

// Binds the mirror to a plug-in value that counts its calls, to see which edits get through, in
// what form, and which references are left at the end.
TEST_F(PlugValues, APlugValueMirrorsThePluginsValue)
{
    // Unbound: 0 and the empty text; edits change nothing.
    UPlugValue unbound;
    EXPECT_TRUE(unbound.isA("UPlugValue") && unbound.isA("UValue") && unbound.isA("FShared"));
    EXPECT_EQ(unbound.getValue(), 0);
    // Starts as "x", so the empty result shows that getString wrote the text even without a
    // plug-in value.
    CmStr text("x");
    unbound.getString(text);
    EXPECT_STREQ(text.text(), "");
    unbound.setValue(3);

    // Lives on the stack with a count of 1, so the mirror's reference has to be gone before the
    // test ends; the last line checks that.
    CountingValue plug;
    auto* value = new UPlugValue(plug.face(), "Gain");
    EXPECT_EQ(plug.getRetainCount(), 2);
    Dependent control;
    value->addDependent(&control);
    EXPECT_EQ(value->getMax(), 10);
    value->setValue(4);
    EXPECT_EQ(plug.sets, 0) << "an equal edit makes no call";
    // CountingValue does not limit anything itself, so the 10 it receives shows that the mirror
    // applied the maximum before the call.
    value->setValue(99); // limited to 10
    EXPECT_EQ(plug.sets, 1);
    EXPECT_EQ(plug.value, 10);
    FDependencies::getTable().flushDeferred(nullptr);
    // One update with hint 1 for two edits: the equal edit made neither a call nor a message.
    EXPECT_EQ(control.hints, std::vector<int32_t>{1});
    // A plug-in that does not terminate its text: 127 bytes.
    value->getString(text);
    // The plug-in filled all 128 bytes with 'w'. The mirror gives up the last one for the
    // terminator, which leaves 127.
    EXPECT_EQ(text.length(), 127);
    value->setString("-6 dB");
    EXPECT_EQ(plug.last, "-6 dB");
    // The owner face counts nothing and answers the owner identifier only.
    UPlugValueOwner* owner = value->getOwnerInterface();
    // Both calls answer a constant 1. Holding this face does not keep the mirror alive; its
    // lifetime hangs on value alone.
    EXPECT_EQ(owner->addRef(), 1u);
    EXPECT_EQ(owner->release(), 1u);
    UPlugValueInterface* found = nullptr;
    EXPECT_EQ(owner->findValue("Gain", &found), 0);
    EXPECT_EQ(found, plug.face());
    EXPECT_EQ(plug.getRetainCount(), 2) << "findValue adds no reference";
    // An unknown name answers 1 and clears the pointer that the successful search before had set.
    EXPECT_EQ(owner->findValue("Other", &found), 1);
    EXPECT_EQ(found, nullptr);
    // The control is a stack object, so it is taken out of the dependency table before it goes.
    value->removeDependent(&control);
    value->release();
    EXPECT_EQ(plug.getRetainCount(), 1);
}

// Here a real host value stands on the plug-in side. Unlike CountingValue it has a notifier, so
// the mirror can register as its listener.
TEST_F(PlugValues, APlugValueOverAHostValueListensAndAClonesDoesNot)
{
    auto* host = new UHostValue;
    host->initialize(1);
    host->setMax(127);
    auto* value = new UPlugValue(host->getValueInterface(), "Gain");
    EXPECT_EQ(host->countListeners(), 1);
    Dependent control;
    value->addDependent(&control);
    // The plug-in changes its value: the mirror tells its controls.
    host->setValue(100);
    FDependencies::getTable().flushDeferred(nullptr);
    // Checks just that an update came: the host value tells its listeners at once and again
    // deferred, and the number of updates is left open.
    EXPECT_FALSE(control.hints.empty());
    EXPECT_EQ(value->getValue(), 100);
    auto* copy = static_cast<UPlugValue*>(value->clone());
    EXPECT_EQ(host->countListeners(), 1) << "a clone is not registered";
    EXPECT_STREQ(copy->getName().text(), "Gain");
    EXPECT_EQ(copy->getValue(), 100);
    copy->release();
    // The end of the clone must not take the original's entry out of the host value's list.
    EXPECT_EQ(host->countListeners(), 1);
    value->removeDependent(&control);
    value->release();
    // The mirror's end takes out its entry and gives back its reference, which leaves the 1 from
    // new for the release below.
    EXPECT_EQ(host->countListeners(), 0);
    EXPECT_EQ(host->getRetainCount(), 1);
    host->getValueInterface()->release();
}

// Walks through the client's order of questions. Values and views go to the controller first and
// then to the next client; conditions stop at the controller's side.
TEST_F(PlugValues, TheDescriptionClientAsksTheControllerThenTheNextClient)
{
    auto* controller = new FakeController;
    controller->publish("Gain", 1);
    auto* client = new UPlugDescriptionClient(controller->owner());
    // 1 from new and 1 held by the client.
    EXPECT_EQ(controller->getRetainCount(), 2);
    UValue* gain = client->getValue("Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_TRUE(gain->isA("UPlugValue"));
    // The same pointer again: the client keeps the mirror it made for a name, which is why the
    // controller is asked once.
    EXPECT_EQ(client->getValue("Gain"), gain);
    EXPECT_EQ(controller->lookups, 1) << "one controller question for two lookups";
    EXPECT_EQ(client->getValue("Missing"), nullptr) << "no next client";
    EXPECT_FALSE(client->testCondition("Anything"));
    EXPECT_TRUE(client->testCondition("Stereo"));

    NextClient next;
    client->setNextClient(&next);
    EXPECT_EQ(next.users, 1);
    EXPECT_EQ(client->getValue("Host"), &next.host);
    EXPECT_FALSE(client->testCondition("Anything")) << "conditions never go to the next client";

    // Custom views: the controller's view at the element's rect with the title, else the
    // next client's.
    FXmlAttributeList list;
    list.set("name", "Custom");
    // The "rect" attribute gives the four edges, not a width and height: the frame below is
    // URect(10, 20, 60, 50).
    list.set("rect", "10,20,60,50");
    list.set("title", "Meter");
    std::unique_ptr<UIElement> element(createSkinElement("view", list));
    UView* view = client->createCustomView(element.get(), nullptr);
    ASSERT_NE(view, nullptr);
    auto* plugView = dynamic_cast<UPlugView*>(view);
    ASSERT_NE(plugView, nullptr);
    EXPECT_EQ(plugView->getFrame(), URect(10, 20, 60, 50));
    EXPECT_STREQ(plugView->getName().text(), "Meter");
    EXPECT_NE(plugView->getPlugView(), nullptr);
    view->release();
    EXPECT_EQ(controller->asked, std::vector<std::string>{"Custom@10,20"});
    // The controller makes no view under this name, so the same element now goes on to the next
    // client.
    element->setName("Other");
    UView* fromNext = client->createCustomView(element.get(), nullptr);
    ASSERT_NE(fromNext, nullptr);
    EXPECT_STREQ(fromNext->getName().text(), "next");
    fromNext->release();

    // A control binds the value: it outlives the client.
    gain->retain();
    // A retain and release pair around the last release: the client has to survive the first
    // release and end with the second.
    client->retain();
    client->release();
    client->release();
    EXPECT_EQ(next.users, 0) << "the client's end drops its next client";
    EXPECT_EQ(controller->getRetainCount(), 1);
    // The mirror holds the plug-in's value by itself, so an edit still arrives after the client
    // that made the mirror is gone.
    gain->setValue(1);
    EXPECT_EQ(controller->values["Gain"]->getValue(), 1);
    gain->release();
    controller->getUnknown()->release();
}

TEST_F(PlugValues, WithoutAControllerOrFactory)
{
    UPlugDescriptionClient* none = new UPlugDescriptionClient(nullptr);
    NextClient next;
    none->setNextClient(&next);
    // The next client does know "Host", so null here shows that without a controller it is not
    // even asked.
    EXPECT_EQ(none->getValue("Host"), nullptr) << "no controller: no value at all";
    // Replacing the next client by null gives back the reference to the old one, without waiting
    // for the client's end.
    none->setNextClient(nullptr);
    EXPECT_EQ(next.users, 0);
    none->release();

    // A controller made with false offers no view factory. Conditions and custom views depend on
    // that factory, while views can still come from the next client.
    auto* controller = new FakeController(false);
    auto* client = new UPlugDescriptionClient(controller->owner());
    client->setNextClient(&next);
    EXPECT_FALSE(client->testCondition("Stereo")) << "no factory: no condition, whatever the next client says";
    FXmlAttributeList list;
    list.set("name", "Custom");
    std::unique_ptr<UIElement> element(createSkinElement("view", list));
    UView* view = client->createCustomView(element.get(), nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->getName().text(), "next");
    view->release();
    client->release();
    controller->getUnknown()->release();
}

}} // namespace
} // namespace lumetra::testing
