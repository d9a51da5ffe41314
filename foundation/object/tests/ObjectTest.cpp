/*
 * These tests pin down the object model: names and kind tests, class records, factories, identity,
 * change notices and end watches. Three small classes cover the declared and registered, the
 * merely declared and the undeclared case, and the fixture registers the one that needs it before
 * a test body runs. Registration is shared by the whole process, so the tests rely on the records
 * staying as they were first made.
 */
#include "foundation/object/CmObject.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FShared.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// TestNode is declared and registered; TestLeaf is declared but not registered;
// TestQuiet declares nothing of its own.
class TestNode : public FShared {
    LUMETRA_DECLARE_CLASS(TestNode, FShared)
public:
    CmObject* clone() const override { return new TestNode(*this); }
    void didChange() override { ++changes; }
    // Counts calls of didChange(), which is how the tests see that a change arrived.
    int changes = 0;
};

class TestLeaf : public TestNode {
    LUMETRA_DECLARE_CLASS(TestLeaf, TestNode)
};

class TestQuiet : public TestNode {};

void registerTestClasses()
{
    // SetUp() runs for each test, but a second registration of the same class throws
    // std::logic_error, so the call is limited to one per process.
    static std::once_flag once;
    std::call_once(once, [] {
        // The base record must exist first, since it is passed in. Version 3 differs from the 0 of
        // CmObject, so a later check can tell that the number was really stored.
        registerClass<TestNode>(FShared::classRecord(), &createDefaultInstance<TestNode>, 3);
    });
}

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { registerTestClasses(); }
};

TEST_F(ObjectTest, KindTestsCompareNamesCaseSensitively)
{
    const CmObject plain;
    const FShared shared;
    const TestNode node;
    const TestLeaf leaf;
    const TestQuiet quiet;

    struct Case {
        const CmObject* object;
        const char* name;
        bool isA;
        bool isTypeOf;
    };
    // isA() accepts the declared class and its bases, while isTypeOf() accepts the declared class
    // alone. A TestLeaf is therefore a TestNode by the first test and not by the second. TestQuiet
    // declares no name, so it answers as TestNode and does not know "TestQuiet". A prefix, an
    // empty name and null match nothing.
    const Case cases[] = {
        {&plain, "CmObject", true, true},
        {&plain, "FShared", false, false},
        {&plain, "cmobject", false, false},
        {&shared, "CmObject", true, false},
        {&shared, "FShared", true, true},
        {&node, "FShared", true, false},
        {&node, "TestNode", true, true},
        {&node, "testnode", false, false},
        {&node, "TestNod", false, false},
        {&node, "TestLeaf", false, false},
        {&leaf, "TestLeaf", true, true},
        {&leaf, "TestNode", true, false},
        {&leaf, "CmObject", true, false},
        {&quiet, "TestNode", true, true},
        {&quiet, "TestQuiet", false, false},
        {&node, "", false, false},
        {&node, nullptr, false, false},
    };
    for (const Case& c : cases) {
        // A null name is replaced for the trace text, because appending a null pointer to a
        // std::string is undefined.
        SCOPED_TRACE(std::string(c.object->getClassName()) + " / " + (c.name ? c.name : "null"));
        EXPECT_EQ(c.object->isA(c.name), c.isA);
        EXPECT_EQ(c.object->isTypeOf(c.name), c.isTypeOf);
    }
    EXPECT_STREQ(leaf.getClassName(), "TestLeaf");
    EXPECT_STREQ(quiet.getClassName(), "TestNode");
    // The same text every time.
    EXPECT_EQ(node.getClassName(), TestNode().getClassName());
}

TEST_F(ObjectTest, UnregisteredClassAnswersNearestRegisteredAncestorsRecord)
{
    const FClass* object = CmObject::classRecord();
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->getName(), "CmObject");
    EXPECT_EQ(object->getBase(), nullptr);
    EXPECT_EQ(object->getVersion(), 0);

    const FClass* node = TestNode::classRecord();
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->getName(), "TestNode");
    EXPECT_STREQ(node->getStorageName(), "TestNode");
    // Records are compared by address: a class has one record, and the base links lead from
    // TestNode through FShared to CmObject, whose own base is null.
    EXPECT_EQ(node->getBase(), FShared::classRecord());
    EXPECT_EQ(node->getBase()->getBase(), object);
    EXPECT_EQ(node->getVersion(), 3);
    EXPECT_EQ(node->getInstanceSize(), sizeof(TestNode));

    const TestLeaf leaf;
    EXPECT_STREQ(leaf.getClassName(), "TestLeaf");
    // Name and record part ways here: the name comes from the class's own declaration, while the
    // record is that of TestNode, the nearest registered class.
    EXPECT_EQ(leaf.getClassInfo(), node);
    EXPECT_EQ(TestQuiet().getClassInfo(), node);
    EXPECT_EQ(CmObject().getClassInfo(), object);
}

TEST_F(ObjectTest, RecordsAnswerForTheirClassAndAgreeWithIsA)
{
    const FClass* node = TestNode::classRecord();
    const FClass* recordOfRecords = FClass::classRecord();
    ASSERT_NE(recordOfRecords, nullptr);
    EXPECT_EQ(node->getClassInfo(), recordOfRecords);
    // The chain of records describing records ends in a loop: the record of FClass is its own
    // class record.
    EXPECT_EQ(recordOfRecords->getClassInfo(), recordOfRecords);
    EXPECT_STREQ(node->getClassName(), "TestNode");

    const TestNode instance;
    // A record answers for the class it describes, not for being a record itself. "FClass" is thus
    // false for the TestNode record, just as it is for a TestNode instance.
    for (const char* name : {"TestNode", "FShared", "CmObject", "TestLeaf", "testNode", "FClass"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(node->inheritsFrom(name), instance.isA(name));
        EXPECT_EQ(node->isA(name), instance.isA(name));
        EXPECT_EQ(node->isClass(name), instance.isTypeOf(name));
    }

    // "FShared" sorts before "TestNode", so the result is negative this way round and positive
    // when the operands are swapped.
    EXPECT_LT(FShared::classRecord()->compareNames(*node), 0);
    EXPECT_GT(node->compare(FShared::classRecord()), 0);
    EXPECT_EQ(node->compareNames(*node), 0);
}

TEST_F(ObjectTest, CreateInstanceCallsTheFactory)
{
    // The deleter calls release() instead of delete because the object is reference counted. It
    // starts with one reference, so that single release destroys it.
    std::unique_ptr<CmObject, void (*)(CmObject*)> made(TestNode::classRecord()->createInstance(),
                                                       [](CmObject* o) { o->release(); });
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("TestNode"));
    EXPECT_EQ(made->getRetainCount(), 1);

    // FClass has no factory.
    EXPECT_EQ(FClass::classRecord()->createInstance(), nullptr);
    EXPECT_EQ(FClass::classRecord()->clone(), nullptr);

    // A record built directly, without registration, also has to cope with a null factory.
    const FClass bare("Bare", nullptr, nullptr, 0, 0);
    EXPECT_EQ(bare.createInstance(), nullptr);
}

TEST_F(ObjectTest, RegistrationRefusesASecondRecordAndAWrongBase)
{
    EXPECT_THROW(registerClass<TestNode>(FShared::classRecord(), nullptr), std::logic_error);
    // TestLeaf's nearest registered ancestor is TestNode, not CmObject.
    EXPECT_THROW(registerClass<TestLeaf>(CmObject::classRecord(), nullptr), std::logic_error);
    // A refused registration leaves nothing behind: TestLeaf still answers with the record of
    // TestNode.
    EXPECT_EQ(TestLeaf().getClassInfo(), TestNode::classRecord());
}

TEST_F(ObjectTest, PrintOnWritesOneLineWithTheClassName)
{
    std::ostringstream out;
    CmObject().printOn(out);
    TestLeaf().printOn(out);
    EXPECT_EQ(out.str(), "Object - CmObject\nObject - TestLeaf\n");
}

TEST_F(ObjectTest, IdentityOrderAndHash)
{
    // Many heap objects and one on the stack give the hash a spread of addresses to work on.
    std::vector<std::unique_ptr<CmObject>> objects;
    for (int i = 0; i < 64; ++i)
        objects.push_back(std::make_unique<CmObject>());
    const CmObject onStack;

    const CmObject& a = *objects[0];
    const CmObject& b = *objects[1];
    EXPECT_EQ(a.compare(&a), 0);
    // The two results must be exact negatives of each other, not merely of opposite sign.
    EXPECT_EQ(a.compare(&b), -b.compare(&a));
    EXPECT_NE(a.compare(&b), 0);
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(nullptr));

    // The result must lie in 0 to size - 1 for small, odd, power-of-two and very large sizes.
    // INT32_MAX is included to catch arithmetic that overflows or turns negative.
    for (int32_t size : {1, 2, 7, 256, 1000, 65521, INT32_MAX}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(onStack.hash(size), onStack.hash(size));
        const int32_t stackHash = onStack.hash(size);
        EXPECT_GE(stackHash, 0);
        EXPECT_LT(stackHash, size);
        for (const auto& object : objects) {
            const int32_t h = object->hash(size);
            EXPECT_GE(h, 0);
            EXPECT_LT(h, size);
        }
    }
    // With one slot the only possible result is 0. A size of zero or less also gives 0, so the
    // hash must not divide by it.
    EXPECT_EQ(a.hash(1), 0);
    EXPECT_EQ(a.hash(0), 0);
    EXPECT_EQ(a.hash(-5), 0);
}

TEST_F(ObjectTest, ChangesReachTheObjectWithoutDependents)
{
    TestNode node;
    node.changed(7);
    EXPECT_EQ(node.changes, 1);
    // With no dependents registered, the deferred change arrives within the call too, taking the
    // count from 1 to 2.
    node.deferChanged(8);
    EXPECT_EQ(node.changes, 2);
}

// Watches hear of objects that end on their own thread while they live, however they end
// among themselves; another thread's objects are not theirs.
TEST_F(ObjectTest, EndWatchesHearOfObjectsEndingOnTheirThread)
{
    struct Watch : CmObjectEndWatch {
        // Only the address is kept. The object is ending, so the pointer may be compared later but
        // not followed.
        void objectEnded(const CmObject* object) override { ended.push_back(object); }
        std::vector<const CmObject*> ended;
    };
    auto outer = std::make_unique<Watch>();
    auto middle = std::make_unique<Watch>();
    auto inner = std::make_unique<Watch>();
    auto* a = new CmObject();
    delete a;
    // Removing a watch from between two others must leave both of them connected, which the two
    // lists below confirm.
    middle.reset(); // not the newest
    auto* b = new TestNode();
    b->release();
    // join() makes sure the other thread's object has ended before the lists are compared, so its
    // absence from them means something.
    std::thread([] { delete new CmObject(); }).join();
    const std::vector<const CmObject*> innerSaw{a, b};
    EXPECT_EQ(inner->ended, innerSaw);
    inner.reset();
    auto* c = new CmObject();
    delete c;
    // The allocator may give c the address of a or b, so the number and order of entries matter as
    // well as their values.
    const std::vector<const CmObject*> outerSaw{a, b, c};
    EXPECT_EQ(outer->ended, outerSaw);
    outer.reset();
    delete new CmObject(); // no watch left to tell
}

TEST_F(ObjectTest, PlainObjectDefaults)
{
    auto* object = new CmObject;
    EXPECT_EQ(object->getRetainCount(), 1);
    object->retain();
    // A plain CmObject does not count references: retain() leaves the count at 1, and the one
    // release() at the end destroys the object.
    EXPECT_EQ(object->getRetainCount(), 1);
    EXPECT_TRUE(object->initDefaults());
    EXPECT_TRUE(object->isValid());
    EXPECT_FALSE(object->handleMessage(nullptr));
    std::unique_ptr<CmObject> copy(object->clone());
    EXPECT_TRUE(copy->isTypeOf("CmObject"));
    object->release(); // destroys at once; LeakSanitizer checks
}

}} // namespace
} // namespace lumetra
