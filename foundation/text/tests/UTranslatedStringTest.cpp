/*
 * Checks a record that holds an English text and, from its first getText call on, the answer found
 * for it. The fixture switches the shared translator to German, addTranslation feeds it one-string
 * documents, and the tests read the records back. Order matters here: a translation added after a
 * record's first lookup no longer reaches that record.
 */
#include "foundation/text/UTranslatedString.h"

#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class UTranslatedStringTest : public ::testing::Test {
protected:
    void SetUp() override { UTranslator::instance().resetForTesting("de"); }
    // The translator is shared, so entries left behind would reach the next test.
    void TearDown() override { UTranslator::instance().resetForTesting(); }

    // Adds one German translation through a document.
    static void addTranslation(const char* english, const char* german)
    {
        // The language table has to list German first, because a string table is refused while the
        // active language is not listed.
        std::string document = "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
                               "<StringTable><String Key=\"" +
                               std::string(english) + "\"><de>" + german + "</de></String></StringTable>";
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(UTranslator::instance().addTranslations(document.c_str(), 0));
    }
};

TEST_F(UTranslatedStringTest, NullAndEmptyTextsStayUnmarked)
{
    UTranslatedString none{nullptr};
    UTranslatedString empty{""};
    // The second round shows that the first call changes nothing for later ones.
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(none.getText(), "");
        EXPECT_STREQ(empty.getText(), "");
    }
    EXPECT_EQ(none.translated, 0u);
    EXPECT_EQ(empty.translated, 0u);
}

TEST_F(UTranslatedStringTest, LooksUpOnceAndKeepsTheAnswer)
{
    addTranslation("Save", "Sichern");
    addTranslation("Save", "Speichern"); // the first one wins
    UTranslatedString save{"Save"};
    UTranslatedString untranslated{"Nothing for this"};
    EXPECT_STREQ(save.getText(), "Sichern");
    EXPECT_EQ(save.translated, 1u);
    EXPECT_STREQ(untranslated.getText(), "Nothing for this");
    EXPECT_EQ(untranslated.translated, 1u);

    // Later dictionary changes are not seen: the record answers what it kept.
    addTranslation("Nothing for this", "Nichts");
    EXPECT_STREQ(untranslated.getText(), "Nothing for this");

    CmStr s;
    s.assignTranslated(save);
    EXPECT_STREQ(s.text(), "Sichern");
    UTranslatedString blank{""};
    s.assignTranslated(blank);
    // An empty text leaves the string without a block.
    EXPECT_EQ(s.block(), nullptr);
}

TEST_F(UTranslatedStringTest, RecordUsedBeforeTheLoadKeepsEnglish)
{
    UTranslatedString early{"Early"};
    EXPECT_STREQ(early.getText(), "Early");
    addTranslation("Early", "Frueh");
    EXPECT_STREQ(early.getText(), "Early");
}

TEST_F(UTranslatedStringTest, StandardWordsAndLanguage)
{
    EXPECT_STREQ(standardWords::SelectAll.text, "Select All");
    EXPECT_STREQ(standardWords::OK.text, "OK");
    EXPECT_STREQ(UTranslator::instance().getLanguage(), "de");
    EXPECT_TRUE(UTranslator::instance().isLanguage("de"));
    EXPECT_FALSE(UTranslator::instance().isLanguage("DE"));
    EXPECT_FALSE(UTranslator::instance().isLanguage("d"));
}

}} // namespace
} // namespace lumetra
