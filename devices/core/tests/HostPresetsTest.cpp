// The bank of a hosted device's own presets: what it answers the preset machinery, made by
// name and copied with texts of its own.
#include "devices/core/PHostPresets.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(HostPresets, AnswersAndCopiesWithTextsOfItsOwn)
{
    struct Case {
        const char* name;
        const char* list;
        const char* category;
        const char* title;
    };
    const Case cases[] = {
        {"Strings", "Factory", "Factory", "Strings"},
        {"Caf\x8E", nullptr, "", "Caf\x8E"}, // no list name: the empty text
        {nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        // The number has no meaning here; it only has to come back unchanged from the copy.
        auto* bank = new PHostPresets(c.name, c.list, 0x41424344);
        EXPECT_EQ(bank->getBankKind(), 2);
        EXPECT_STREQ(bank->getPresetCategory(), c.category);
        EXPECT_STREQ(bank->getTitle(), c.title);
        EXPECT_TRUE(bank->canHaveSubBanks());
        EXPECT_TRUE(bank->isA("PPresetBank"));
        EXPECT_TRUE(bank->isA("FNode"));
        // isTypeOf matches the object's own class alone, while isA also accepts the classes it
        // derives from.
        EXPECT_TRUE(bank->isTypeOf("PHostPresets"));
        EXPECT_FALSE(bank->isTypeOf("PPresetBank"));

        auto* copy = static_cast<PHostPresets*>(bank->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isTypeOf("PHostPresets"));
        EXPECT_STREQ(copy->getTitle(), c.title);
        EXPECT_STREQ(copy->getPresetCategory(), c.category);
        EXPECT_EQ(copy->getOwnerWord(), 0x41424344);
        // The copy starts with one reference of its own, so it and the original are released
        // separately.
        EXPECT_EQ(copy->getRetainCount(), 1);
        // Compares addresses, not characters: a shared buffer would tie the copy to the life of
        // the original.
        if (c.list) {
            EXPECT_NE(copy->getListName().text(), bank->getListName().text()) << "the copy's own text";
        }
        // If the two shared a name, the new one would show up in the copy.
        bank->setName("Renamed");
        EXPECT_STREQ(copy->getTitle(), c.title);
        copy->release();
        bank->release();
    }
    const FClass* record = FClassRegistry::getRegistry().findClass("PHostPresets");
    ASSERT_NE(record, nullptr);
    // An object made through the registry is given no texts. Its category still has to be an empty
    // text and not null, two results that EXPECT_STREQ tells apart.
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(static_cast<PHostPresets*>(made)->getPresetCategory(), "");
    made->release();
}

}} // namespace
} // namespace lumetra
