/*
 * Checks the reference counting of objects that are reached through an interface face. A plain
 * object answers queries and counts itself, while a delegating one forwards its faces to an outer
 * object and holds a use of a module for as long as it lives. The fakes below count live objects
 * and module uses, so that a missing or an extra release shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "foundation/misc/CmUnknown.h"
#include "foundation/misc/FModuleUses.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

const uint8_t kUnknownBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const uint8_t kOtherBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Counts uses as a module does and notes when the last one goes.
struct FakeModule : FModuleUses {
    int uses = 0;
    int unloads = 0;
    int32_t addUse() override { return ++uses; }
    int32_t releaseUse() override
    {
        // The count is held at 0, but each release that gets here adds an unload, so one release
        // too many still shows in unloads.
        if (--uses < 1) {
            uses = 0;
            ++unloads;
        }
        return uses;
    }
    int32_t getUseCount() const { return uses; }
};

// Counts its lives so a test can see the last release delete it.
struct Counted : CmUnknown {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

TEST(CmUnknown, QueryAddRefAndRelease)
{
    // The identifier exists as a UniqueID and as the interface's own byte constant, and both must
    // match the same 16 bytes.
    ASSERT_EQ(std::memcmp(unknownInterfaceID().getBytes(), kUnknownBytes, 16), 0);
    ASSERT_EQ(std::memcmp(CmUnknownInterface::iidBytes, kUnknownBytes, 16), 0);
    auto* object = new Counted;
    CmUnknownInterface* face = object->getUnknown();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(face->queryInterface(kUnknownBytes, &out), 0);
    EXPECT_EQ(out, face);
    // A successful query hands out a reference of its own, raising the count from 1 to 2. The
    // refused one below clears the pointer and leaves the count at 2.
    EXPECT_EQ(object->getRetainCount(), 2);
    EXPECT_EQ(face->queryInterface(kOtherBytes, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->getRetainCount(), 2);

    EXPECT_EQ(face->addRef(), 3u);
    EXPECT_EQ(face->release(), 2u);
    EXPECT_EQ(face->release(), 1u);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(face->release(), 0u);
    EXPECT_EQ(Counted::alive, 0);
}

TEST(CmUnknown, RegisteredFactoriesAnswerTheSharedFace)
{
    for (const char* name : {"CmUnknown", "CmDelegatingUnknown", "CmUID"}) {
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isA("FShared"));
        EXPECT_STREQ(made->getClassName(), name);
        made->release();
    }
    // A delegating object made by name has nothing to forward to.
    CmDelegatingUnknown lonely;
    // The pointer starts non-null to show that the failed query clears it.
    void* out = &lonely;
    EXPECT_EQ(lonely.getUnknown()->queryInterface(kUnknownBytes, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(lonely.getUnknown()->addRef(), 0u);
}

TEST(CmUnknown, DelegatingObjectForwardsAndKeepsItsModuleLoaded)
{
    FakeModule module;
    auto* outer = new Counted;
    // The delegating object takes over the creator's reference to outer without adding one, so the
    // test never releases outer itself.
    auto* delegating = new CmDelegatingUnknown(outer->getUnknown(), &module);
    EXPECT_EQ(module.getUseCount(), 1);

    // Both faces forward to the outer object.
    void* out = nullptr;
    EXPECT_EQ(delegating->getUnknown()->queryInterface(kUnknownBytes, &out), 0);
    EXPECT_EQ(out, outer->getUnknown());
    // The count of outer goes from 1 to 2 with the query, to 3 here, and back to 1 with the two
    // releases.
    EXPECT_EQ(delegating->getSecondFace()->addRef(), 3u);
    EXPECT_EQ(delegating->getSecondFace()->release(), 2u);
    EXPECT_EQ(delegating->getUnknown()->release(), 1u);
    EXPECT_EQ(delegating->getRetainCount(), 1); // its own count is untouched

    // A clone counts what it holds, so releasing both leaves nothing dangling.
    auto* copy = static_cast<CmDelegatingUnknown*>(delegating->clone());
    EXPECT_EQ(module.getUseCount(), 2);
    // One reference is held by the original and one by the clone.
    EXPECT_EQ(outer->getRetainCount(), 2);
    EXPECT_TRUE(copy->isEqual(delegating));
    CmDelegatingUnknown stranger;
    EXPECT_FALSE(stranger.isEqual(delegating));
    EXPECT_TRUE(delegating->isEqual(delegating));

    static_cast<CmObject*>(copy)->release();
    EXPECT_EQ(module.getUseCount(), 1);
    EXPECT_EQ(module.unloads, 0);
    // The last holder goes: the module falls from one use to none, and outer is deleted with its
    // last reference.
    static_cast<CmObject*>(delegating)->release();
    EXPECT_EQ(module.unloads, 1);
    EXPECT_EQ(Counted::alive, 0); // the outer object's last reference went with it
}

TEST(CmUnknown, SharedIdentifierCopiesItsBytes)
{
    CmUID id;
    for (uint8_t b : std::basic_string_view<uint8_t>(id.getBytes(), 16))
        EXPECT_EQ(b, 0);
    id.fromBytes(kOtherBytes);
    auto* copy = static_cast<CmUID*>(id.clone());
    // The cast selects the identifier part of the object, so the raw bytes are compared.
    EXPECT_TRUE(static_cast<UniqueID&>(*copy) == id);
    static_cast<CmObject*>(copy)->release();
}

}} // namespace
} // namespace lumetra
