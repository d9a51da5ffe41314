/*
 * Checks the process-wide tables that turn a class identifier or an object into an interface.
 * Factories sit in two lists, a main one and a second one shared by second classes, streamers and
 * archivers; providers form a third list and are asked about objects. Registrations can also be
 * queued and run later in one go. Because this state outlives a test, the fixture empties it
 * before and after each one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/misc/CmUnknown.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Process-wide service objects: a factory that answers one of them needs no release.
struct Service : CmInterfaceFace {
    int32_t faceQuery(const uint8_t*, void**) override { return kCmResultNoInterface; }
    uint32_t faceAddRef() override { return 1; }
    uint32_t faceRelease() override { return 1; }
};
// Told apart by address, so a test can see which factory or provider answered.
Service first, second, third;

CmUnknownInterface* makeFirst() { return &first; }
CmUnknownInterface* makeSecond() { return &second; }
CmUnknownInterface* makeThird() { return &third; }

UniqueID idFromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    UniqueID id;
    id.fromWords(w0, w1, w2, w3);
    return id;
}

class HostClassEntry : public ::testing::Test {
protected:
    void SetUp() override { FHostClassEntry::resetForTesting(); }
    void TearDown() override { FHostClassEntry::resetForTesting(); }
};

TEST_F(HostClassEntry, EachListAnswersTheFirstEntryOfAnIdentifierAndNothingForANearMiss)
{
    const UniqueID id = idFromWords(0xb7fb7c20, 0x9e0311d5, 0xbecc00a0, 0xc9a636bc);
    // Differs from id only in the last bit of the last byte, so a comparison that stops early
    // would take it for id.
    const UniqueID nearMiss = idFromWords(0xb7fb7c20, 0x9e0311d5, 0xbecc00a0, 0xc9a636bd);
    FHostClassEntry::registerClass(id, &makeFirst);
    FHostClassEntry::registerClass(id, &makeSecond);
    // Streamers and second classes share one list. This entry is the earlier of the two, so
    // makeThird answers for the second list and makeFirst below is never reached.
    FHostClassEntry::registerStreamer(id, &makeThird);
    FHostClassEntry::registerSecondClass(id, &makeFirst);

    EXPECT_EQ(FHostClassEntry::createByUID(id), &first);
    EXPECT_EQ(FHostClassEntry::createSecondByUID(id), &third);
    EXPECT_EQ(FHostClassEntry::createStreamerByUID(id.getBytes()), &third);
    EXPECT_EQ(FHostClassEntry::createArchiver(id), &third);
    // The plus turns each lambda into a plain function pointer, which gives both the one type the
    // list needs.
    for (auto create : {+[](const UniqueID& u) { return FHostClassEntry::createByUID(u); },
                        +[](const UniqueID& u) { return FHostClassEntry::createSecondByUID(u); }}) {
        EXPECT_EQ(create(nearMiss), nullptr);
        EXPECT_EQ(create(UniqueID()), nullptr);
    }
    EXPECT_EQ(FHostClassEntry::createByUID(static_cast<const uint8_t*>(nullptr)), nullptr);
    EXPECT_EQ(FHostClassEntry::createSecondByUID(static_cast<const uint8_t*>(nullptr)), nullptr);
    // A repeated identifier is still stored and counted, although lookups stop at the first entry.
    EXPECT_EQ(FHostClassEntry::getClassCount(), 2);
    EXPECT_EQ(FHostClassEntry::getSecondClassCount(), 2);

    // The create-instance operation of the interfaces handed to components.
    void* out = reinterpret_cast<void*>(1);
    // The results are 0 for an object made, 1 for an unknown identifier, which also clears the
    // pointer, and 2 when there is no place for the answer.
    EXPECT_EQ(FHostClassEntry::createInstance(id.getBytes(), &out), 0);
    EXPECT_EQ(out, &first);
    EXPECT_EQ(FHostClassEntry::createInstance(nearMiss.getBytes(), &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(FHostClassEntry::createInstance(id.getBytes(), nullptr), 2);
}

TEST_F(HostClassEntry, TheListsAreApart)
{
    const UniqueID id = idFromWords(1, 2, 3, 4);
    FHostClassEntry::registerClass(id, &makeFirst);
    EXPECT_EQ(FHostClassEntry::createSecondByUID(id), nullptr);
    // An archiver goes into the second list, so the streamer lookup finds it and the main lookup
    // does not.
    FHostClassEntry::registerArchiver(idFromWords(5, 6, 7, 8), &makeSecond);
    EXPECT_EQ(FHostClassEntry::createByUID(idFromWords(5, 6, 7, 8)), nullptr);
    EXPECT_EQ(FHostClassEntry::createStreamerByUID(idFromWords(5, 6, 7, 8)), &second);
}

// The object declineAll was last asked about, which proves that it was asked before a later
// provider answered.
CmObject* seenByProvider = nullptr;
CmUnknownInterface* declineAll(CmObject* object)
{
    seenByProvider = object;
    return nullptr;
}
CmUnknownInterface* wrapShared(CmObject* object) { return object->isA("FShared") ? &second : nullptr; }
CmUnknownInterface* wrapAll(CmObject*) { return &third; }

TEST_F(HostClassEntry, ProvidersAreAskedInOrderUntilOneAnswers)
{
    EXPECT_FALSE(FHostClassEntry::addInterfaceProvider(nullptr));
    EXPECT_TRUE(FHostClassEntry::addInterfaceProvider(&declineAll));
    EXPECT_TRUE(FHostClassEntry::addInterfaceProvider(&wrapShared));
    // Converters join the same list as providers, which makes three; the null one was refused and
    // is not counted.
    EXPECT_TRUE(FHostClassEntry::registerConverter(&wrapAll));
    EXPECT_EQ(FHostClassEntry::getProviderCount(), 3);

    CmUnknown shared;
    CmObject plain;
    // declineAll passes, wrapShared takes the shared object, and wrapAll is not reached. The plain
    // object is no FShared, so it falls through to wrapAll.
    EXPECT_EQ(FHostClassEntry::getInterfaceFor(&shared), &second);
    EXPECT_EQ(seenByProvider, &shared);
    EXPECT_EQ(FHostClassEntry::createForObject(&plain), &third);
    seenByProvider = nullptr;
    // Null gets no interface, although wrapAll would answer for whatever it is asked about.
    EXPECT_EQ(FHostClassEntry::getInterfaceFor(nullptr), nullptr);
    EXPECT_EQ(seenByProvider, nullptr);
}

std::vector<int> ranOrder;
void registerOne()
{
    ranOrder.push_back(1);
    FHostClassEntry::registerClass(idFromWords(1, 0, 0, 0), &makeFirst);
}
void registerThree() { ranOrder.push_back(3); }
// Queues another registration while the queue is being run.
void registerTwoAndQueueThree()
{
    ranOrder.push_back(2);
    FHostClassEntry::deferRegistration(&registerThree);
}

TEST_F(HostClassEntry, DeferredRegistrationsRunOnceInTheOrderQueued)
{
    // The fixture does not reset this vector, so the test clears it itself.
    ranOrder.clear();
    // Constructing the holder is what queues registerOne, ahead of the call below.
    FDeferredHostRegistration holder(&registerOne);
    EXPECT_TRUE(FHostClassEntry::addStartupRegistration(&registerTwoAndQueueThree));
    EXPECT_FALSE(FHostClassEntry::deferRegistration(nullptr));
    EXPECT_EQ(FHostClassEntry::getDeferredCount(), 2);
    // Before they ran, a lookup finds nothing they would register.
    EXPECT_EQ(FHostClassEntry::createByUID(idFromWords(1, 0, 0, 0)), nullptr);

    // Three ran although two were queued: the one added during the run is taken in the same pass,
    // after those already waiting.
    EXPECT_EQ(FHostClassEntry::runDeferredRegistrations(), 3);
    EXPECT_EQ(ranOrder, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(FHostClassEntry::createByUID(idFromWords(1, 0, 0, 0)), &first);
    EXPECT_EQ(FHostClassEntry::getDeferredCount(), 0);
    EXPECT_EQ(FHostClassEntry::registerPending(), 0); // the queue is gone: nothing runs twice
    EXPECT_EQ(ranOrder.size(), 3u);
}

TEST_F(HostClassEntry, EntriesCompareByIdentifierAndAreMadeByName)
{
    const FHostClassEntry a(idFromWords(1, 2, 3, 4), &makeFirst);
    const FHostClassEntry b(idFromWords(1, 2, 3, 4), &makeSecond);
    const FHostClassEntry c(idFromWords(1, 2, 3, 5), &makeFirst);
    CmObject plain;
    // Only the identifier decides: a and b have different factories and are equal, while c shares
    // the factory of a and is not.
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(&plain));
    EXPECT_TRUE(a.isEqual(&a));

    CmObject* copy = a.clone();
    ASSERT_TRUE(copy->isTypeOf("FHostClassEntry"));
    EXPECT_EQ(static_cast<FHostClassEntry*>(copy)->getFactory(), &makeFirst);
    EXPECT_TRUE(copy->isEqual(&a));
    copy->release();

    const FClass* record = FClassRegistry::getRegistry().findClass("FHostClassEntry");
    ASSERT_NE(record, nullptr);
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    // An entry made by name starts with the default identifier and no factory.
    EXPECT_TRUE(static_cast<FHostClassEntry*>(made)->getClassId() == UniqueID());
    EXPECT_EQ(static_cast<FHostClassEntry*>(made)->getFactory(), nullptr);
    made->release();
}

}} // namespace
} // namespace lumetra
