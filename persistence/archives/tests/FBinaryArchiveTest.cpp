#include "persistence/archives/FBinaryArchive.h"
#include "persistence/archives/ArchiveSupport.h"
#include "persistence/archives/FKeptRecord.h"
#include "persistence/archives/FSimpleArchive.h"

#include "foundation/containers/CmBTree.h"
#include "foundation/containers/CmBitSet.h"
#include "foundation/containers/CmHashTable.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/CmDate.h"
#include "foundation/misc/CmTime.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/tests/ArchiveTestClasses.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/tests/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <utility>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace testing;

template <class T>
T* as(CmObject* object)
{
    return dynamic_cast<T*>(object);
}

CmObject* readOne(FMemoryStream& s, int32_t* error = nullptr, bool remember = true)
{
    s.rewind();
    FBinaryArchive in(&s, false);
    CmObject* object = in.readObject(nullptr, remember);
    if (error)
        *error = in.getError();
    return object;
}

TEST(FBinaryArchive, NullAndSharedObjects)
{
    FMemoryStream s;
    TNode node(5);
    {
        FBinaryArchive out(&s, true);
        ASSERT_TRUE(out.writeObject(nullptr, true));
        ASSERT_TRUE(out.writeObject(&node, true));
        ASSERT_TRUE(out.writeObject(&node, true));
    }
    const Bytes bytes = bytesOf(s);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0, 0, 0, 0}));
    // The second record is the position of the first record's size field.
    int32_t sizeField = 4;
    for (const char* name : {"FShared", "CmObject"})
        sizeField += 4 + 4 + int32_t(std::strlen(name)) + 1 + 2;
    sizeField += 4 + 4 + 6 + 2;
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()),
              (Bytes{0, 0, 0, uint8_t(sizeField)}));

    s.rewind();
    CmObject* a;
    CmObject* b;
    {
        FBinaryArchive in(&s, false);
        EXPECT_EQ(in.readObject(nullptr, true), nullptr);
        EXPECT_EQ(in.getError(), 0);
        a = in.readObject("TNode", true);
        b = in.readObject("TNode", true);
    }
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Two references for the caller once the archive has let go of its own.
    EXPECT_EQ(a->getRetainCount(), 2);
    EXPECT_EQ(as<TNode>(a)->value, 5);
    a->release();
    b->release();
}

// Objects written and ended at once (a save's temporaries): the next one may get the freed
// address, which must not make it a reference to the first. Made in one place here, so
// that the address is reused whatever the allocator does.
TEST(FBinaryArchive, AnObjectMadeWhereAWrittenOneEndedIsWrittenWhole)
{
    FMemoryStream s;
    {
        FBinaryArchive out(&s, true);
        alignas(TNode) unsigned char place[sizeof(TNode)];
        for (int32_t value = 1; value <= 4; ++value) {
            auto* node = new (place) TNode(value);
            ASSERT_TRUE(out.writeObject(node, true));
            node->~TNode();
        }
        // Shared objects still alive keep coming back as references.
        auto* kept = new TNode(9);
        ASSERT_TRUE(out.writeObject(kept, true));
        ASSERT_TRUE(out.writeObject(kept, true));
        kept->release();
    }
    s.rewind();
    FBinaryArchive in(&s, false);
    for (int32_t value = 1; value <= 4; ++value) {
        FAutoRelease read(in.readObject("TNode", true));
        ASSERT_NE(read.get(), nullptr) << value;
        EXPECT_EQ(as<TNode>(read.get())->value, value);
    }
    FAutoRelease first(in.readObject("TNode", true));
    FAutoRelease second(in.readObject("TNode", true));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first.get(), second.get());
}

TEST(FBinaryArchive, WithoutRememberObjectsAreDistinct)
{
    FMemoryStream s;
    TNode node(1);
    {
        FBinaryArchive out(&s, true);
        out.writeObject(&node, false);
        out.writeObject(&node, false);
    }
    s.rewind();
    FBinaryArchive in(&s, false);
    FAutoRelease a(in.readObject(nullptr, false));
    FAutoRelease b(in.readObject(nullptr, false));
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_NE(a.get(), b.get());
}

TEST(FBinaryArchive, ClassHeadersNameBasesNearestFirstOnce)
{
    FMemoryStream s;
    TDerived d;
    d.base = 7;
    d.derived = 9;
    {
        FBinaryArchive out(&s, true);
        out.writeObject(&d, false);
        out.writeObject(&d, false);
    }
    FMemoryStream expect;
    for (auto [tag, name, version] : {std::tuple{-2, "TBase", 1}, {-2, "FShared", 0}, {-2, "CmObject", 0},
                                      {-1, "TDerived", 2}}) {
        expect.writeInt32(tag);
        expect.writeCString(name);
        expect.writeInt16(int16_t(version));
    }
    expect.writeUInt32(8);
    expect.writeInt32(7);
    expect.writeInt32(9);
    const int32_t definitionAt = int32_t(expect.tell()) - 8 - 4 - (4 + 4 + 9 + 2);
    expect.writeInt32(int32_t(uint32_t(definitionAt) | 0x80000000u));
    expect.writeUInt32(8);
    expect.writeInt32(7);
    expect.writeInt32(9);
    EXPECT_EQ(bytesOf(s), bytesOf(expect));

    s.rewind();
    FBinaryArchive in(&s, false);
    FAutoRelease a(in.readObject("TBase", false));
    FAutoRelease b(in.readObject("TDerived", false));
    auto* first = as<TDerived>(a.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(first->base, 7);
    EXPECT_EQ(first->derived, 9);
    EXPECT_EQ(first->seenVersion, 2);
    EXPECT_EQ(first->seenBaseVersion, 1);
    EXPECT_EQ(in.getStoredClassVersion("TDerived"), 2);
    EXPECT_EQ(in.getStoredClassVersion("TNode"), 0);
    EXPECT_EQ(in.getClassVersion(), 0);
    // Asked again and again, in turns, through one buffer whose text changes: each answer is
    // its own class's.
    char name[16] = {};
    for (int round = 0; round < 2; ++round)
        for (const auto& [asked, version] :
             {std::pair{"TDerived", 2}, std::pair{"TBase", 1}, std::pair{"TBase", 1}, std::pair{"TNode", 0},
              std::pair{"TDerived", 2}, std::pair{"TDerive", 0}}) {
            std::snprintf(name, sizeof name, "%s", asked);
            EXPECT_EQ(in.getStoredClassVersion(name), version) << asked << " in round " << round;
        }
}

TEST(FBinaryArchive, CyclicGraphsComeBackAsTheSameGraph)
{
    auto* a = new TNode(1);
    auto* b = new TNode(2);
    a->name = "first";
    a->left = b;
    b->retain();
    b->left = a; // a cycle
    a->retain();
    b->right = b; // a self-reference
    b->retain();
    FMemoryStream s;
    {
        FBinaryArchive out(&s, true);
        ASSERT_TRUE(out.writeObject(a, true));
    }
    a->unlink();
    b->unlink();
    a->release();
    b->release();

    int32_t error;
    auto* back = as<TNode>(readOne(s, &error));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(error, 0);
    auto* second = as<TNode>(back->left);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(back->name.text(), "first");
    EXPECT_EQ(second->value, 2);
    EXPECT_EQ(second->left, back);
    EXPECT_EQ(second->right, second);
    second->unlink();
    back->unlink();
    back->release();
}

// An unknown class is skipped by its size; a class defined only inside its body is found
// by seeking to the definition.
TEST(FBinaryArchive, UnknownClassesAreSkippedAndLaterReferencesResolve)
{
    FMemoryStream s;
    TNode outer(1);
    auto* inner = new TBase;
    inner->base = 4;
    outer.left = inner;
    TBase later;
    later.base = 8;
    TShortReader after;
    after.first = 3;
    {
        FBinaryArchive out(&s, true);
        out.writeObject(&outer, true);
        out.writeObject(&later, true);
        out.writeObject(&after, true);
    }
    FAutoRelease hold(streamOver(renamed(bytesOf(s), "TNode", "TNodX")));
    auto& damaged = *static_cast<FMemoryStream*>(hold.get());
    FBinaryArchive in(&damaged, false);
    EXPECT_EQ(in.readObject(nullptr, true), nullptr);
    EXPECT_EQ(in.getError(), 0);
    FAutoRelease base(in.readObject("TBase", true));
    ASSERT_NE(base.get(), nullptr);
    EXPECT_EQ(as<TBase>(base.get())->base, 8);
    // The object that read less than it wrote leaves the stream at the end of its record.
    FAutoRelease shortReader(in.readObject(nullptr, true));
    ASSERT_NE(shortReader.get(), nullptr);
    EXPECT_EQ(as<TShortReader>(shortReader.get())->first, 3);
    EXPECT_EQ(damaged.tell(), damaged.getSize());
}

// ---- Records of classes the program does not know

// Reads the objects of bytes in turn, writing down what each read gave: the class read,
// or "-" and the skipped class; the records kept are handed out in order.
struct ReadThrough {
    std::vector<std::string> seen;
    std::vector<FReleasedPtr<FKeptRecord>> kept;
    std::vector<FReleasedPtr<CmObject>> objects;
    int32_t error = 0;
};

ReadThrough readThrough(const Bytes& bytes, int32_t count)
{
    ReadThrough result;
    FAutoRelease hold(streamOver(bytes));
    FBinaryArchive in(static_cast<FMemoryStream*>(hold.get()), false);
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = in.readObject(nullptr, true);
        if (object) {
            result.seen.push_back(object->getClassName());
            result.objects.emplace_back(object);
        } else {
            result.seen.push_back("-" + in.takeSkippedClass());
            if (FKeptRecord* kept = in.takeSkippedRecord())
                result.kept.emplace_back(kept);
        }
    }
    result.error = in.getError();
    return result;
}

Bytes writeAll(std::initializer_list<CmObject*> objects)
{
    FMemoryStream s;
    {
        FBinaryArchive out(&s, true);
        for (CmObject* object : objects)
            EXPECT_TRUE(out.writeObject(object, true));
    }
    return bytesOf(s);
}

// The record names a class defined before it, defines one that a later record names, and
// holds a shared object that it names again: moved to another place of another file, its
// bytes stay as they were, and once its class is known it reads as it was written.
TEST(FBinaryArchive, ARecordOfAnUnknownClassIsKeptWholeAndReadsAsWrittenOnceItsClassIsKnown)
{
    TBase first;
    first.base = 2;
    auto* right = new TDerived;
    right->derived = 4;
    auto* inner = new TNode(1);
    auto* left = new TBase;
    left->base = 9;
    inner->left = left;
    right->retain();
    inner->right = right;
    TNode outer(7);
    outer.name = "kept";
    outer.left = inner;
    outer.right = right; // the same object again: a back-reference inside the record
    TDerived later;
    later.derived = 6;
    const Bytes original = renamed(writeAll({&first, &outer, &later}), "TNode", "TNodX");

    ReadThrough once = readThrough(original, 3);
    EXPECT_EQ(once.seen, (std::vector<std::string>{"TBase", "-TNodX", "TDerived"}));
    EXPECT_EQ(once.error, 0);
    ASSERT_EQ(once.kept.size(), 1u);
    const FKeptRecord& kept = *once.kept[0];
    EXPECT_EQ(kept.getKeptClassName(), "TNodX");
    const Bytes& bytes = kept.getBytes();
    ASSERT_LE(size_t(kept.getOrigin()) + bytes.size(), original.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), original.begin() + kept.getOrigin()));
    EXPECT_TRUE(std::any_of(kept.getDefinitions().begin(), kept.getDefinitions().end(),
                            [](const FKeptRecord::Definition& d) { return d.name == "TBase"; }));
    EXPECT_EQ(as<TDerived>(once.objects[1].get())->derived, 6);

    // Elsewhere in another file, after another record.
    TShortReader shift;
    shift.first = 3;
    const Bytes moved = writeAll({&shift, once.kept[0].get(), &later});
    ReadThrough again = readThrough(moved, 3);
    EXPECT_EQ(again.seen, (std::vector<std::string>{"TShortReader", "-TNodX", "TDerived"}));
    ASSERT_EQ(again.kept.size(), 1u);
    EXPECT_EQ(again.kept[0]->getBytes(), bytes);
    EXPECT_EQ(again.kept[0]->getOrigin(), kept.getOrigin());
    EXPECT_EQ(writeAll({&shift, again.kept[0].get(), &later}), moved);

    // The class known now: the object as it was written, among the file's other records.
    ReadThrough known = readThrough(renamed(moved, "TNodX", "TNode"), 3);
    EXPECT_EQ(known.seen, (std::vector<std::string>{"TShortReader", "TNode", "TDerived"}));
    EXPECT_EQ(known.error, 0);
    ASSERT_EQ(known.objects.size(), 3u);
    auto* node = as<TNode>(known.objects[1].get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value, 7);
    EXPECT_STREQ(node->name.text(), "kept");
    auto* innerNode = as<TNode>(node->left);
    ASSERT_NE(innerNode, nullptr);
    EXPECT_EQ(innerNode->value, 1);
    ASSERT_NE(as<TBase>(innerNode->left), nullptr);
    EXPECT_EQ(as<TBase>(innerNode->left)->base, 9);
    ASSERT_NE(as<TDerived>(node->right), nullptr);
    EXPECT_EQ(as<TDerived>(node->right)->derived, 4);
    EXPECT_EQ(innerNode->right, node->right);
    EXPECT_EQ(as<TDerived>(known.objects[2].get())->derived, 6);
}

// A record that names an object stored before it cannot be read elsewhere: it stays kept,
// and the file reads on.
TEST(FBinaryArchive, AKeptRecordNamingAnObjectBeforeItStaysKeptWhenItsClassIsKnown)
{
    auto* shared = new TBase;
    shared->base = 5;
    TBox holder;
    holder.member = shared;
    TNode outer(3);
    shared->retain();
    outer.left = shared;
    const Bytes original = renamed(writeAll({&holder, &outer}), "TNode", "TNodX");
    ReadThrough once = readThrough(original, 2);
    ASSERT_EQ(once.kept.size(), 1u);
    TShortReader shift;
    const Bytes moved = renamed(writeAll({&shift, once.kept[0].get(), &shift}), "TNodX", "TNode");
    ReadThrough known = readThrough(moved, 3);
    EXPECT_EQ(known.seen, (std::vector<std::string>{"TShortReader", "-TNode", "TShortReader"}));
    EXPECT_EQ(known.error, 0);
    ASSERT_EQ(known.kept.size(), 1u);
    EXPECT_EQ(known.kept[0]->getBytes(), renamed(once.kept[0]->getBytes(), "TNodX", "TNode"));
    outer.unlink();
}

// A kept record's body written field by field.
Bytes keptBody(int32_t origin, const std::vector<int32_t>& positions, uint32_t claimedLength, size_t length)
{
    FMemoryStream s;
    s.writeCString("TNodX");
    s.writeInt32(origin);
    s.writeInt32(int32_t(positions.size()));
    for (int32_t p : positions) {
        s.writeInt32(p);
        s.writeCString("TBase");
        s.writeInt16(0);
    }
    s.writeUInt32(claimedLength);
    const Bytes bytes(length, 0x5a);
    s.writeBytes(bytes.data(), int64_t(bytes.size()));
    return bytesOf(s);
}

TEST(FBinaryArchive, KeptRecordFieldsAtTheirBounds)
{
    std::vector<int32_t> most(static_cast<size_t>(FKeptRecord::kMaxDefinitions));
    for (size_t i = 0; i < most.size(); ++i)
        most[i] = int32_t(i);
    std::vector<int32_t> tooMany = most;
    tooMany.push_back(int32_t(most.size()));
    struct Case {
        const char* what;
        Bytes body;
        bool reads;
    };
    const int32_t far = FKeptRecord::kMaxDefinitions + 1;
    const Case cases[] = {
        {"no definitions at origin 0", keptBody(0, {}, 8, 8), true},
        {"a negative origin", keptBody(-1, {}, 8, 8), false},
        {"the most definitions", keptBody(far, most, 8, 8), true},
        {"one definition more", keptBody(far, tooMany, 8, 8), false},
        {"a definition just before the origin", keptBody(10, {3, 9}, 8, 8), true},
        {"a definition at the origin", keptBody(10, {3, 10}, 8, 8), false},
        {"definitions out of order", keptBody(10, {3, 3}, 8, 8), false},
        {"a negative definition", keptBody(10, {-1}, 8, 8), false},
        {"no bytes", keptBody(0, {}, 0, 0), false},
        {"bytes one short of the length", keptBody(0, {}, 8, 7), false},
        {"bytes past the length", keptBody(0, {}, 8, 9), true},
        {"a length past anything", keptBody(0, {}, 0xffffffffu, 8), false},
    };
    for (const Case& c : cases) {
        FAutoRelease hold(streamOver(c.body));
        FBinaryArchive in(static_cast<FMemoryStream*>(hold.get()), false);
        FKeptRecord kept;
        EXPECT_EQ(kept.read(in), c.reads) << c.what;
        if (c.reads) {
            EXPECT_EQ(kept.getBytes().size(), 8u) << c.what;
            EXPECT_EQ(kept.getKeptClassName(), "TNodX") << c.what;
        }
    }
}

TEST(FBinaryArchive, WrongClassesAndTheClassFilter)
{
    FMemoryStream s;
    TNode node(2);
    TBase base;
    {
        FBinaryArchive out(&s, true);
        out.writeObject(&node, true);
        out.writeObject(&node, true);
        out.writeObject(&base, true);
    }
    s.rewind();
    {
        FBinaryArchive in(&s, false);
        EXPECT_EQ(in.readObject("TBase", true), nullptr);
        EXPECT_EQ(in.getError(), kArchiveWrongClass);
    }
    s.rewind();
    {
        FClassAllowList onlyBases{"TBase"};
        FBinaryArchive in(&s, false);
        in.setClassFilter(&onlyBases);
        EXPECT_EQ(in.readObject(nullptr, true), nullptr);
        EXPECT_EQ(in.getError(), kArchiveWrongClass);
        in.setError(0);
        EXPECT_EQ(in.readObject(nullptr, true), nullptr); // the back-reference finds nothing
        EXPECT_EQ(in.getError(), kArchiveMissing);
        in.setError(0);
        FAutoRelease allowed(in.readObject(nullptr, true)); // the refused body was skipped
        EXPECT_NE(as<TBase>(allowed.get()), nullptr);
    }
}

// A failed object is released, not destroyed: a member that refers back to it keeps it.
TEST(FBinaryArchive, AFailedObjectHeldByItsMembersIsReleasedNotDestroyed)
{
    FMemoryStream s;
    auto* failing = new TFailing;
    auto* member = new TNode(6);
    failing->member = member;
    member->left = failing;
    failing->retain();
    TBase next;
    next.base = 11;
    {
        FBinaryArchive out(&s, true);
        EXPECT_FALSE(out.writeObject(failing, true)); // the body's failure is the record's
        EXPECT_TRUE(out.writeObject(&next, true));
    }
    member->unlink();
    failing->release();

    TFailing::destroyed = 0;
    s.rewind();
    FBinaryArchive in(&s, false);
    EXPECT_EQ(in.readObject(nullptr, true), nullptr);
    EXPECT_EQ(in.getError(), kArchiveObjectReadFailed);
    EXPECT_EQ(TFailing::destroyed, 0); // still held by its member
    in.setError(0);
    FAutoRelease after(in.readObject("TBase", true)); // the stream is past the failed record
    ASSERT_NE(after.get(), nullptr);
    EXPECT_EQ(as<TBase>(after.get())->base, 11);
    // The member's reference was the last one: breaking the cycle destroys the object.
    ASSERT_NE(TFailing::lastRead, nullptr);
    static_cast<TNode*>(TFailing::lastRead->member)->unlink();
    EXPECT_EQ(TFailing::destroyed, 1);
}

// The reading archive keeps each remembered object alive while it lasts: a later
// back-reference still finds it after its first holder let go.
TEST(FBinaryArchive, BackReferencesOutliveTheirFirstHolder)
{
    FMemoryStream s;
    TNode node(3);
    {
        FBinaryArchive out(&s, true);
        out.writeObject(&node, true);
        out.writeObject(&node, true);
    }
    s.rewind();
    FBinaryArchive in(&s, false);
    in.readObject(nullptr, true)->release(); // the first holder lets go at once
    FAutoRelease again(in.readObject("TNode", true));
    ASSERT_NE(again.get(), nullptr);
    EXPECT_EQ(as<TNode>(again.get())->value, 3);
}

// An object that keeps no count is never handed out twice, since each holder would destroy
// it: writers store it in full every time, and each record reads back as an object of its
// own. Both stream formats agree.
template <class Archive>
void uncountedObjectsRoundTrip()
{
    FMemoryStream s;
    TNode node(3);
    CmDate date(2451545);
    CmTime time(3661);
    CmBitSet bits(40);
    bits.set(37);
    {
        Archive out(&s, true);
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(out.writeObject(&date, true));
            EXPECT_TRUE(out.writeObject(&node, true));
            EXPECT_TRUE(out.writeObject(&time, true));
            EXPECT_TRUE(out.writeObject(&bits, true));
        }
    }
    s.rewind();
    Archive in(&s, false);
    CmObject* firstNode = nullptr;
    for (int i = 0; i < 2; ++i) {
        FAutoRelease readDate(in.readObject("CmDate", true));
        ASSERT_NE(readDate.get(), nullptr) << i;
        EXPECT_EQ(as<CmDate>(readDate.get())->getJulian(), 2451545u);
        FAutoRelease readNode(in.readObject("TNode", true));
        ASSERT_NE(readNode.get(), nullptr) << i;
        if (i == 0)
            firstNode = readNode.get();
        EXPECT_EQ(readNode.get(), firstNode); // the counted one comes back as itself
        FAutoRelease readTime(in.readObject("CmTime", true));
        ASSERT_NE(readTime.get(), nullptr) << i;
        EXPECT_EQ(as<CmTime>(readTime.get())->getValue(), 3661u);
        FAutoRelease readBits(in.readObject("CmBitSet", true));
        ASSERT_NE(readBits.get(), nullptr) << i;
        EXPECT_TRUE(as<CmBitSet>(readBits.get())->test(37));
        EXPECT_FALSE(as<CmBitSet>(readBits.get())->test(36));
    }
    EXPECT_EQ(in.getError(), kArchiveNoError);
}

TEST(FBinaryArchive, ObjectsWithoutACountAreWrittenInFullEachTime)
{
    uncountedObjectsRoundTrip<FBinaryArchive>();
    uncountedObjectsRoundTrip<FSimpleArchive>();
}

// A counted object that another holder lets go of on another thread while a writer takes
// its reference (a player's time over the project's maps, on the timer thread, during a
// save) is still told counted: the writer gives its reference back, and the second record
// is a back-reference to the first. The other thread's release comes from the hook in the
// middle of the writer's retain.
class ContendedNode : public TNode {
public:
    explicit ContendedNode(int32_t v) : TNode(v) {}
    void retain() override
    {
        TNode::retain();
        if (std::function<void()> letGo = std::exchange(letGoDuringRetain, nullptr))
            std::thread(std::move(letGo)).join();
    }
    std::function<void()> letGoDuringRetain;
};

template <class Archive>
void contendedObjectIsWrittenOnceAndGivenBack(const char* format)
{
    SCOPED_TRACE(format);
    ContendedNode node(7);
    FMemoryStream s;
    {
        Archive out(&s, true);
        // Another holder's reference, taken before the write and given up during it.
        node.retain();
        node.letGoDuringRetain = [&node] { node.release(); };
        ASSERT_TRUE(out.writeObject(&node, true));
        EXPECT_FALSE(node.letGoDuringRetain);
        ASSERT_TRUE(out.writeObject(&node, true));
    }
    EXPECT_EQ(node.getRetainCount(), 1);
    s.rewind();
    Archive in(&s, false);
    FAutoRelease first(in.readObject("TNode", true));
    FAutoRelease second(in.readObject("TNode", true));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(as<TNode>(first.get())->value, 7);
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(in.getError(), kArchiveNoError);
}

TEST(FBinaryArchive, ACountedObjectLetGoOnAnotherThreadDuringAWriteIsStillShared)
{
    contendedObjectIsWrittenOnceAndGivenBack<FBinaryArchive>("binary");
    contendedObjectIsWrittenOnceAndGivenBack<FSimpleArchive>("simple");
    // The reference a table or a list keeps to an object it is handed (attribute lists,
    // trees) is told by the same retain.
    ContendedNode node(7);
    node.retain();
    node.letGoDuringRetain = [&node] { node.release(); };
    EXPECT_EQ(archive_support::tableReference(&node), &node);
    EXPECT_EQ(node.getRetainCount(), 2);
    node.release();
    CmDate plain(2451545);
    EXPECT_EQ(archive_support::tableReference(&plain), nullptr);
    EXPECT_FALSE(archive_support::keepsCount(&plain));
}

// A set whose stored elements hold one object twice refuses the second: the read fails
// and nothing leaks.
TEST(FBinaryArchive, ASetHoldingAnObjectTwiceFailsToRead)
{
    auto* node = new TNode(5);
    FMemoryStream s;
    {
        CmLinkedList twice;
        twice.setOwnershipMode(CmContainer::kModeShared);
        twice.add(node);
        twice.add(node);
        FBinaryArchive out(&s, true);
        ASSERT_TRUE(out.writeContents(&twice));
    }
    node->release();
    for (bool hashed : {true, false}) {
        s.rewind();
        FBinaryArchive in(&s, false);
        std::unique_ptr<CmContainer, void (*)(CmContainer*)> set(
            hashed ? static_cast<CmContainer*>(new CmHashSet) : new CmBTreeSet, [](CmContainer* c) { c->release(); });
        EXPECT_FALSE(in.readContents(set.get())) << hashed;
        EXPECT_EQ(set->getCount(), 1) << hashed;
    }
}

// A container stored as its own element, or holding one that encloses it, would keep
// itself alive for ever: refused, whether it gives its elements back or holds them shared.
TEST(FBinaryArchive, AContainerHoldingItselfOrAnEnclosingOneFailsToRead)
{
    for (CmContainer::Mode mode : {CmContainer::kModeOwned, CmContainer::kModeShared}) {
        for (bool direct : {true, false}) {
            FMemoryStream s;
            {
                CmLinkedList outer, inner;
                outer.add(direct ? static_cast<CmObject*>(&outer) : &inner);
                inner.add(&outer);
                // As stored; they never give back anything here.
                outer.setOwnershipMode(mode);
                inner.setOwnershipMode(mode);
                FBinaryArchive out(&s, true);
                ASSERT_TRUE(out.writeObject(&outer, true));
                outer.setOwnershipMode(CmContainer::kModeNone);
                inner.setOwnershipMode(CmContainer::kModeNone);
            }
            s.rewind();
            FBinaryArchive in(&s, false);
            EXPECT_EQ(in.readObject("CmLinkedList", true), nullptr) << mode << direct;
            EXPECT_EQ(in.getError(), kArchiveObjectReadFailed);
        }
    }
    // Held by a container that does not count its elements, the enclosing one is fine.
    FMemoryStream s;
    {
        CmLinkedList outer, inner;
        outer.add(&inner);
        inner.add(&outer);
        outer.setOwnershipMode(CmContainer::kModeOwned);
        FBinaryArchive out(&s, true);
        ASSERT_TRUE(out.writeObject(&outer, true));
        outer.setOwnershipMode(CmContainer::kModeNone);
    }
    s.rewind();
    {
        FBinaryArchive in(&s, false);
        FAutoRelease back(in.readObject("CmLinkedList", true));
        ASSERT_NE(back.get(), nullptr);
        auto* inner = static_cast<CmContainer*>(static_cast<CmContainer*>(back.get())->at(0));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->at(0), back.get());
    }
}

TEST(FBinaryArchive, HoldCountsAndClassRecords)
{
    FMemoryStream s;
    TNode node(1);
    {
        FBinaryArchive out(&s, true);
        ASSERT_TRUE(out.writeClass(TDerived::classRecord()));
        out.writeObject(&node, true);
        EXPECT_FALSE(out.holdObject(&node));
        EXPECT_EQ(out.getStoredClassVersion("TDerived"), 0);
    }
    s.rewind();
    CmObject* object;
    {
        FBinaryArchive in(&s, false);
        EXPECT_EQ(in.readClass(), TDerived::classRecord());
        object = in.readObject(nullptr, true);
        ASSERT_NE(object, nullptr);
        object->retain();
        EXPECT_TRUE(in.holdObject(object));
        EXPECT_FALSE(in.holdObject(&node));
        EXPECT_EQ(object->getRetainCount(), 3); // the caller's two and the table's
    }
    EXPECT_EQ(object->getRetainCount(), 1);
    object->release();
}

// Both formats that nest records refuse to go deeper than the shared limit.
template <class Archive>
void expectNestingLimit()
{
    for (int depth : {kMaxNestingDepth - 2, kMaxNestingDepth + 200}) {
        auto* root = new TNode(0);
        TNode* tail = root;
        for (int i = 1; i < depth; ++i) {
            auto* next = new TNode(i);
            tail->left = next;
            tail = next;
        }
        FMemoryStream s;
        {
            Archive out(&s, true);
            out.writeObject(root, true);
        }
        root->release();
        s.rewind();
        Archive in(&s, false);
        CmObject* back = in.readObject(nullptr, true);
        if (depth < kMaxNestingDepth) {
            EXPECT_NE(back, nullptr) << depth;
            EXPECT_EQ(in.getError(), 0) << depth;
        } else {
            EXPECT_EQ(back, nullptr) << depth;
            EXPECT_NE(in.getError(), 0) << depth;
        }
        if (back)
            back->release();
    }
}

TEST(ArchiveNesting, DeeperThanTheLimitFailsCleanly)
{
    expectNestingLimit<FBinaryArchive>();
    expectNestingLimit<FSimpleArchive>();
}

TEST(FBinaryArchive, GoldenMemoryStreamBody)
{
    FMemoryStream three;
    three.write("abc", 3);
    FMemoryStream s;
    FBinaryArchive out(&s, true);
    ASSERT_TRUE(out.writeContents(&three));
    EXPECT_EQ(bytesOf(s), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
}

TEST(FBinaryArchive, SaveAndLoadFilesInTheSettingsFolder)
{
    const std::string folder = tempPath("settings");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    TBase base;
    base.base = 42;
    ASSERT_TRUE(FBinaryArchive::saveFile("Probe", &base));
    TBase back;
    ASSERT_TRUE(FBinaryArchive::loadFile("Probe", &back));
    EXPECT_EQ(back.base, 42);
    TFailing failing; // its write fails: no file may stay
    EXPECT_FALSE(FBinaryArchive::saveFile("Failing", &failing));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / "Lumetra" / "Failing.bin"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "Lumetra" / "Probe.bin"));
    EXPECT_FALSE(FBinaryArchive::loadFile("Missing", &back));
    // A failed save over an existing file leaves the previous file as it was.
    EXPECT_FALSE(FBinaryArchive::saveFile("Probe", &failing));
    TBase previous;
    ASSERT_TRUE(FBinaryArchive::loadFile("Probe", &previous));
    EXPECT_EQ(previous.base, 42);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder) / "Lumetra"))
        ++files;
    EXPECT_EQ(files, 1); // no temporary file stays behind
    std::filesystem::remove_all(folder);
    unsetenv("XDG_CONFIG_HOME");
}

TEST(FBinaryArchive, ResetHooksRunInOrder)
{
    static std::string order;
    order.clear();
    FArchive::addResetHook([] { order += "a"; });
    FArchive::addResetHook([] { order += "b"; });
    FArchive::runResetHooks();
    EXPECT_EQ(order.substr(order.size() - 2), "ab");
}

}} // namespace
} // namespace lumetra
