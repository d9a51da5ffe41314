/*
 * Checks two description clients that stand in front of others: a list that puts each question to
 * its clients in turn, and a forwarder that hands calls to one target. A stub client answers from
 * its fields and counts references and created views, so a test sets fields, calls the list or
 * forwarder, and reads the counters back.
 */
#include "ui/controls/UDescriptionClient.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "ui/controls/UValue.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A client that counts its references and answers from its fields.
struct Client : UDescriptionClient {
    // Starts at 1 like a newly created object. release() only counts down and never deletes, since
    // the tests keep their clients on the stack.
    int32_t references = 1;
    UValue* value = nullptr;
    bool condition = false;
    UView* replacement = nullptr;
    int32_t created = 0;
    CmObject* object = nullptr;
    void retain() override { ++references; }
    void release() override { --references; }
    CmObject* getObject() override { return object; }
    UValue* getValue(const char*) override { return value; }
    bool testCondition(const char*) override { return condition; }
    // A null replacement means no objection: the view passed in comes back unchanged.
    UView* verifyView(UView* view, UIElement*) override { return replacement ? replacement : view; }
    void viewCreated(UView*, UIElement*) override { ++created; }
};

// Makes a pointer that serves only for comparison. No view lies behind it, so nothing may
// dereference it.
UView* fakeView(uintptr_t n) { return reinterpret_cast<UView*>(n); }

TEST(UDescriptionClientTest, ListAsksInOrder)
{
    Client a, b;
    auto* list = new UDescriptionClientList(&a, true);
    list->addClient(&b);
    UIntValue va, vb;
    b.value = &vb;
    // a has no value yet, so the list goes on to b. Once a has one, a answers first and b's value
    // is no longer seen.
    EXPECT_EQ(list->getValue("x"), &vb);
    a.value = &va;
    EXPECT_EQ(list->getValue("x"), &va);
    EXPECT_FALSE(list->testCondition("c"));
    // One client that says yes is enough, even when an earlier one says no.
    b.condition = true;
    EXPECT_TRUE(list->testCondition("c"));
    // a passes 0x10 through unchanged and b swaps it for 0x20, so a later client can still replace
    // the view.
    b.replacement = fakeView(0x20);
    EXPECT_EQ(list->verifyView(fakeView(0x10), nullptr), fakeView(0x20));
    b.replacement = nullptr;
    EXPECT_EQ(list->verifyView(fakeView(0x10), nullptr), fakeView(0x10));
    // Unlike getValue(), which takes the first answer, this notice reaches both clients: 1 + 1 =
    // 2.
    list->viewCreated(fakeView(0x10), nullptr);
    EXPECT_EQ(a.created + b.created, 2);
    CmObject behind;
    a.object = &behind;
    EXPECT_EQ(list->getObject(), &behind);
    // The stub overrides neither lookup() nor createCustomView(), so the null answers of the base
    // class come through.
    EXPECT_EQ(list->lookup("x"), nullptr);
    EXPECT_EQ(list->createCustomView(nullptr, nullptr), nullptr);
    list->release();
}

TEST(UDescriptionClientTest, OwningListsHoldOneReferencePerClient)
{
    Client a, b, stranger;
    auto* owning = new UDescriptionClientList(nullptr, true);
    owning->addClient(&a);
    owning->addClient(&b);
    // One reference from the test and one from the owning list.
    EXPECT_EQ(a.references, 2);
    // Removing a client that was never added must not release it, or its count would drop to 0.
    owning->removeClient(&stranger);
    EXPECT_EQ(stranger.references, 1);
    // The list's own count goes 1, 2, 1. The clients' counts move only when it reaches 0.
    owning->retain();
    owning->release();
    EXPECT_EQ(a.references, 2) << "still alive at count 1";
    owning->release();
    EXPECT_EQ(a.references, 1);
    EXPECT_EQ(b.references, 1);

    auto* plain = new UDescriptionClientList(&a, false);
    plain->addClient(&b);
    plain->addClient(&a); // duplicates allowed
    EXPECT_EQ(plain->countClients(), 3);
    // Takes out one of the two entries for a, not both: 3 becomes 2.
    plain->removeClient(&a);
    EXPECT_EQ(plain->countClients(), 2);
    plain->release();
    // This list was made with false and took no references, so neither removeClient() nor its end
    // may give any up.
    EXPECT_EQ(a.references, 1);
    EXPECT_EQ(b.references, 1);
    auto* empty = new UDescriptionClientList;
    EXPECT_EQ(empty->getObject(), nullptr);
    empty->release();
}

TEST(UDescriptionClientTest, ForwarderPassesEverythingOn)
{
    UDescriptionClientForwarder lone;
    // Without a target the forwarder gives neutral answers: the same view, no value, false.
    EXPECT_EQ(lone.verifyView(fakeView(0x10), nullptr), fakeView(0x10));
    EXPECT_EQ(lone.getValue("x"), nullptr);
    EXPECT_FALSE(lone.testCondition("x"));
    EXPECT_FALSE(lone.handleMessage(nullptr));
    lone.retain();
    lone.release();

    Client target;
    UIntValue value;
    target.value = &value;
    target.replacement = fakeView(0x30);
    UDescriptionClientForwarder forwarder(&target);
    EXPECT_EQ(forwarder.getValue("x"), &value);
    EXPECT_EQ(forwarder.verifyView(fakeView(0x10), nullptr), fakeView(0x30));
    // Reference counting is passed on as well: the target goes from 1 to 2, while the forwarder
    // itself stays a plain stack object.
    forwarder.retain();
    EXPECT_EQ(target.references, 2);
    forwarder.release();
    forwarder.viewCreated(nullptr, nullptr);
    EXPECT_EQ(target.created, 1);
    EXPECT_EQ(forwarder.lookup("x"), nullptr);
}

}} // namespace
} // namespace lumetra
