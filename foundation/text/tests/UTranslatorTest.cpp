/*
 * Drives the translator from outside: documents go in through addTranslations or load, and the
 * tests read back translations, languages, error texts and stored files. A host class plays the
 * application, with temporary folders, a settable system language and recorded alerts and
 * preferences. The fixture installs that host, resets the shared translator to German and undoes
 * both afterwards. Tests of the start-up path reset to null instead and call load, so that the
 * language file, the system language and the built-in document decide.
 */
#include "foundation/text/UTranslator.h"

#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslationReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// Folders in a temporary place, a chosen system language, and a record of what the
// translator asked of the application.
class TestHost : public UTranslatorHost {
public:
    TestHost()
    {
        // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of a
        // string. The unique name keeps test processes that run at once apart.
        std::string pattern = (fs::temp_directory_path() / "translator-XXXXXX").string();
        root = mkdtemp(pattern.data());
        fs::create_directories(root / "prefs");
        fs::create_directories(root / "res");
    }
    ~TestHost() override { fs::remove_all(root); }

    std::string getPreferencesFolder() override { return (root / "prefs").string(); }
    std::string getResourcesFolder() override { return (root / "res").string(); }
    int32_t getSystemLanguage() override { return systemLanguage; }
    void showNoteAlert(const char* message) override { alerts.emplace_back(message); }
    bool addLanguagePreference(ULanguagePreference& preference) override
    {
        if (!hasManager)
            return false;
        // The copy is stored first and change(0) then runs on the stored element, so the loaded
        // value is what tests see in preferences.
        preferences.push_back(preference);
        preferences.back().change(0);
        return true;
    }

    void write(const fs::path& file, const std::string& bytes)
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are
        // written out before the translator opens the file. Binary mode keeps line ends and zero
        // bytes as given.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    void setLanguageFile(const std::string& bytes) { write(root / "prefs" / "lang.cfg", bytes); }
    void setTranslationFile(const std::string& bytes) { write(root / "res" / "translation.xml", bytes); }
    std::string languageFile()
    {
        std::ifstream in(root / "prefs" / "lang.cfg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    int32_t systemLanguage = 0;
    bool hasManager = false;
    std::vector<std::string> alerts;
    std::vector<ULanguagePreference> preferences;
};

class UTranslatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UTranslator::setHost(&host);
        translator().resetForTesting("de");
    }
    void TearDown() override
    {
        translator().resetForTesting();
        // The host is a member of the fixture and dies with it, so the translator must not keep
        // the pointer.
        UTranslator::setHost(nullptr);
    }
    static UTranslator& translator() { return UTranslator::instance(); }

    // The last reader's error text, "" for none.
    static std::string lastError()
    {
        // Readers are kept in the order of their documents, also those that failed, so the highest
        // index belongs to the latest one.
        const UTranslationReader* reader = translator().getReader(translator().getReaderCount() - 1);
        return reader && reader->getErrorText() ? reader->getErrorText() : "";
    }

    TestHost host;
};

// Names are Latin-1 except the Japanese one, which is Shift-JIS. The literal is split after \xE7
// because the following a would be read as another hex digit. The order gives the indexes used
// below: us 0, de 1, fr 2, jp 3.
const std::string kLanguages = "<LanguageTable>\n"
                               "  <language key=\"us\">American English</language>\n"
                               "  <language key=\"de\">Deutsch</language>\n"
                               "  <language key=\"fr\">Fran\xE7" "ais</language>\n"
                               "  <language key=\"jp\">\x93\xFA\x96{\x8C\xEA</language>\n"
                               "</LanguageTable>\n";

// The language table must come first: a string table is refused unless the active language is
// already listed.
std::string strings(const std::string& body) { return kLanguages + "<StringTable>\n" + body + "</StringTable>\n"; }

TEST(HashTranslationKey, BucketsOfKnownKeys)
{
    EXPECT_EQ(hashTranslationKey(nullptr), 0);
    EXPECT_EQ(hashTranslationKey(""), 0);
    EXPECT_EQ(hashTranslationKey("a"), 97);
    EXPECT_EQ(hashTranslationKey("ab"), 65);
    // -23 wraps to 2048 - 23 = 2025, so this byte above 127 still gives a bucket that is not
    // negative.
    EXPECT_EQ(hashTranslationKey("\xE9"), 2025); // a signed byte: -23
    EXPECT_EQ(hashTranslationKey("Select All"), 189);
    // Only the first 30 bytes count.
    EXPECT_EQ(hashTranslationKey(std::string(30, 'x').c_str()), 512);
    EXPECT_EQ(hashTranslationKey((std::string(31, 'x') + "y").c_str()), 512);
}

TEST_F(UTranslatorTest, TranslationsOfTheActiveLanguage)
{
    ASSERT_TRUE(translator().addTranslations(
        strings("<String Key=\"Save\"><fr>Enregistrer</fr><de>Sichern</de><de>Speichern</de></String>\n"
                "<String Key=\"Save\"><de>Ablegen</de></String>\n"
                "<String Key=\"OK\"><de>=</de></String>\n"
                "<String Key=\"Lead\"><de>  vorn</de></String>\n"
                "<String Key=\"Nothing\"></String><String Key=\"Empty\"/><String Key=\"Bare\"><de/></String>\n")
            .c_str(),
        0));
    // The first German text wins, both over a second one in the same element and over a later
    // element with the same key.
    EXPECT_STREQ(translator().translate("Save"), "Sichern");
    EXPECT_STREQ(translator().translate("OK"), "OK");
    EXPECT_STREQ(translator().translate("Lead"), "  vorn");
    // Without a stored translation the key itself comes back, whether it is unknown or its element
    // was empty.
    for (const char* key : {"Nothing", "Empty", "Bare", "Unknown"})
        EXPECT_STREQ(translator().translate(key), key);
    // Save, OK and Lead count; the repeated Save and the three keys without text add no entry.
    EXPECT_EQ(translator().getEntryCount(), 3);
    EXPECT_TRUE(translator().isValid());
    // "=" stores one copy for key and translation.
    EXPECT_EQ(translator().translate("OK"), translator().findEnglish("OK"));

    // A later document adds, but never replaces.
    ASSERT_TRUE(translator().addTranslations(
        strings("<String Key=\"Save\"><de>Neu</de></String><String Key=\"Open\"><de>\xD6" "ffnen</de></String>").c_str(), 0));
    EXPECT_STREQ(translator().translate("Save"), "Sichern");
    // The Latin-1 byte 0xD6 is stored as 0x85, the Mac Roman code for the same letter.
    EXPECT_STREQ(translator().translate("Open"), "\x85" "ffnen");

    ASSERT_EQ(translator().getLanguageCount(), 4); // listed once, however often read
    EXPECT_STREQ(translator().getLanguagePair(2).code, "fr");
    EXPECT_STREQ(translator().getLanguagePair(2).name, "Fran\x8D" "ais");
    EXPECT_STREQ(translator().getLanguagePair(3).name, "\x93\xFA\x96{\x8C\xEA"); // Shift-JIS kept
}

TEST_F(UTranslatorTest, CodePageAndEscapes)
{
    ASSERT_TRUE(translator().addTranslations(
        strings("<String Key=\"cp\"><de>\x80\x8A\x8C\x9C\xA4\xA6\xAD\xB2\xB9\xBD\xD0\xD7\xDE\xE9\xF0\xFE\xFF</de></String>\n"
                "<String Key=\"esc\"><de>a\\tb\\nc\\\\d\\<e\\\"f\\x</de></String>\n"
                "<String Key=\"key \\\" \\t \xE9\"><de>ok</de></String>\n")
            .c_str(),
        0));
    // One byte in gives one byte out: 0x80 becomes a space, 0x8A an S, 0xBD a slash and 0xE9 the
    // Mac Roman 0x8E. The literal is split so that the d does not join the hex escape.
    EXPECT_STREQ(translator().translate("cp"), " S\xCE\xCF\xDB|-21/Dxp\x8E" "dP\xD8");
    // The escapes for tab, line feed, backslash, less-than and quote are resolved; the unknown \x
    // keeps its backslash.
    EXPECT_STREQ(translator().translate("esc"), "a\tb\nc\\d<e\"f\\x");
    // Attribute values take the escapes but keep their bytes.
    EXPECT_STREQ(translator().translate("key \" \t \xE9"), "ok");
}

TEST_F(UTranslatorTest, JapaneseTextsKeepTheirBytes)
{
    translator().resetForTesting("jp");
    ASSERT_TRUE(translator().addTranslations(
        strings("<String Key=\"Yes\"><jp>\x82\xCD\x82\xA2\\t\xE9</jp></String>\n"
                "<String Key=\"Table\"><jp>\x95\\\\</jp></String>\n")
            .c_str(),
        0));
    EXPECT_STREQ(translator().translate("Yes"), "\x82\xCD\x82\xA2\t\xE9");
    // Both backslashes stay. In Shift-JIS the byte 0x5C can be the second half of a character,
    // here 0x95 0x5C, so taking the pair for an escape would destroy it.
    EXPECT_STREQ(translator().translate("Table"), "\x95\\\\");

    // A backslash before '<' stays, and the '<' ends the text.
    EXPECT_TRUE(translator().addTranslations(strings("<String Key=\"Lt\"><jp>a\\</jp></String>").c_str(), 0));
    EXPECT_STREQ(translator().translate("Lt"), "a\\");
    EXPECT_FALSE(translator().addTranslations(strings("<String Key=\"Lt2\"><jp>a\\<b</jp></String>").c_str(), 0));
    EXPECT_EQ(lastError(), "Name is not legal");
}

TEST_F(UTranslatorTest, EveryReaderError)
{
    // Each document breaks one rule and is paired with the exact text expected. Those built with
    // strings() get past the language table and fail in the string table; substr(0, 15) keeps just
    // the opening LanguageTable tag.
    struct Case {
        std::string document;
        const char* error;
    } cases[] = {
        {"<LanguageTable x=\"1\"/>", "This tag doesn't support attributes (or unknown tag)!"},
        {"<Other/>", "This tag is not supported in that context!"},
        {"<StringTable/>", "This dictionnary doesn't contain the active language!"},
        {kLanguages.substr(0, 15) + "<lang key=\"de\">x</lang></LanguageTable>", "This tag is not supported in that context!"},
        {"<LanguageTable><language key=\"de\" b=\"2\">x</language></LanguageTable>",
         "The language tag requires a single key/value pair!"},
        {"<LanguageTable><language code=\"de\">x</language></LanguageTable>",
         "This tag doesnt support this attribute name!"},
        {"<LanguageTable>x</LanguageTable>", "The language code is not set! Can't read a language name yet!"},
        {strings("<String Key=\"a\"><String Key=\"b\"/></String>"), "The string key is already set!"},
        {strings("<String/>"), "The string tag requires a single 'key' attribute with value!"},
        {strings("<String key=\"a\"/>"), "The string tag doesn't support this attribute name!"},
        {strings("<de>x</de>"), "You must set the string key first!"},
        {strings("<String Key=\"a\"><de x=\"1\">x</de></String>"), "Attribute/value pairs are not supported in that context!"},
        {strings("<String Key=\"a\"><de><fr>x</fr></de></String>"), "You haven't finished the previous translation!"},
        {strings("x"), "The key is not set!"},
        {strings("<String Key=\"a\">x</String>"), "The language is not set!"},
        {"text", "The context is not valid for raw text yet!"},
        {strings("<String Key='a'/>"), "Attribute value invalid (or too long)"},
        {strings("<String Key=\"" + std::string(32000, 'k') + "\"/>"), "Attribute value invalid (or too long)"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(translator().addTranslations(c.document.c_str(), 0)) << c.error;
        EXPECT_EQ(lastError(), c.error) << c.document.substr(0, 60);
    }

    // A text that fills the reader's whole space gives no text: the parse fails silently.
    EXPECT_FALSE(translator().addTranslations(strings("<String Key=\"long\"><de>" + std::string(32000, 't') + "</de></String>").c_str(), 0));
    EXPECT_EQ(lastError(), "");
    EXPECT_TRUE(translator().addTranslations(strings("<String Key=\"long\"><de>" + std::string(31990, 't') + "</de></String>").c_str(), 0));

    // Pairs added before a failure stay.
    EXPECT_FALSE(translator().addTranslations(strings("<String Key=\"kept\"><de>bleibt</de></String><Bad x=\"1\"/>").c_str(), 0));
    EXPECT_STREQ(translator().translate("kept"), "bleibt");
}

TEST_F(UTranslatorTest, ADocumentWithoutTheActiveLanguageStillListsItsLanguages)
{
    translator().resetForTesting("it");
    // Italian is missing from kLanguages, so the reader stops at the string table. The four
    // languages came before it and stay listed.
    EXPECT_FALSE(translator().addTranslations(strings("<String Key=\"Yes\"><it>S\xEC</it></String>").c_str(), 0));
    EXPECT_EQ(lastError(), "This dictionnary doesn't contain the active language!");
    EXPECT_EQ(translator().getLanguageCount(), 4);
    EXPECT_FALSE(translator().isValid());
}

TEST_F(UTranslatorTest, FindEnglishSearchesInBucketOrder)
{
    // "ab" lies in bucket 65, "a" in bucket 97: "ab" is found first although read later.
    ASSERT_TRUE(translator().addTranslations(
        strings("<String Key=\"a\"><de>same</de></String><String Key=\"ab\"><de>same</de></String>").c_str(), 0));
    // The search goes by translation and returns the English key. Both keys have the same German
    // text, so the bucket number decides, not the order of reading.
    EXPECT_STREQ(translator().findEnglish("same"), "ab");
    EXPECT_EQ(translator().findEnglish("missing"), nullptr);
    EXPECT_EQ(translator().findEnglish(nullptr), nullptr);
}

TEST_F(UTranslatorTest, StringPoolBlocks)
{
    UTranslationReader reader("", 0);
    EXPECT_EQ(reader.getBlockCount(), 1);
    std::string half(50000, 'h');
    // 50000 characters and the terminator take 50001 bytes, which with the 31919 left makes a
    // first block of 81920.
    const char* first = reader.storeString(half.c_str());
    // 31919 bytes are left, more than a fresh block: a text too long for them gets a block
    // of its own and the first block stays current.
    std::string big(40000, 'b');
    const char* own = reader.storeString(big.c_str());
    EXPECT_EQ(reader.getBlockCount(), 2);
    // Directly behind the first text and its terminator; this takes 5 bytes and leaves 31914.
    EXPECT_EQ(reader.storeString("next"), first + half.size() + 1);

    // With fewer than 20480 bytes left, the rest is given up for a fresh block of 20480.
    std::string fill(31919 - 5 - 100, 'f');
    // 31814 characters and the terminator leave 99 bytes, too few for the 201 that the next text
    // needs.
    reader.storeString(fill.c_str());
    std::string small(200, 's');
    const char* fresh = reader.storeString(small.c_str());
    EXPECT_EQ(reader.getBlockCount(), 3);
    EXPECT_EQ(reader.storeString("after"), fresh + small.size() + 1);
    // A long text there first takes a fresh block too, then one of its own.
    reader.storeString(std::string(UTranslationReader::kBlockSize, 'o').c_str());
    // 201 and 6 bytes of the block are used, so 20273 are left, fewer than kBlockSize. The text
    // needs kBlockSize + 1 bytes and so does not fit the fresh block either: two blocks more.
    EXPECT_EQ(reader.getBlockCount(), 5);

    EXPECT_EQ(std::string(first), half);
    EXPECT_EQ(std::string(own), big);
    EXPECT_EQ(std::string(fresh), small);
}

TEST_F(UTranslatorTest, LanguageFileVariants)
{
    host.setTranslationFile(strings("<String Key=\"Yes\"><fr>Oui</fr><de>Ja</de></String>"));
    host.systemLanguage = 1; // German
    // The size is given apart from the bytes because one case holds a zero byte, which would end a
    // plain C string early.
    struct Case {
        const char* bytes; // null: no file
        size_t size;
        const char* active;
    } cases[] = {
        {"fr", 2, "fr"},     {"fr\n", 3, "de"}, {"f", 1, "de"},   {"", 0, "de"},
        {nullptr, 0, "de"},  {"fr\0x", 4, "fr"}, {"xx", 2, "us"}, {"fra", 3, "de"},
        // The file does not list Spanish: its string table fails, and the built-in
        // document, which lists it, is read instead.
        {"es", 2, "es"},
    };
    // A code counts when exactly two bytes stand before the end or a zero byte; otherwise the
    // system language, German here, is taken. The content xx has the right length but no document
    // lists it, which ends in us and not in German.
    for (const Case& c : cases) {
        // Removed each time so that the case without a file does not find the previous one.
        fs::remove(host.root / "prefs" / "lang.cfg");
        if (c.bytes)
            host.setLanguageFile(std::string(c.bytes, c.size));
        translator().resetForTesting(nullptr);
        translator().load();
        EXPECT_STREQ(translator().getLanguage(), c.active) << (c.bytes ? c.bytes : "(none)");
    }
    // The last case was Spanish, so finding both tags shows that the host keeps the tags of
    // earlier loads.
    EXPECT_NE(host.getSkinTags().find("Language:fr"), std::string::npos);
    EXPECT_NE(host.getSkinTags().find("Language:us"), std::string::npos);
}

TEST_F(UTranslatorTest, SystemLanguageWithoutALanguageFile)
{
    host.setTranslationFile(strings("<String Key=\"Yes\"><fr>Oui</fr><jp>\x82\xCD\x82\xA2</jp></String>"));
    // Spanish and Italian come from the built-in document, read when the file fails.
    const char* expected[] = {"us", "de", "fr", "jp", "es", "it", "us"};
    // No language file exists here, so the number alone decides. 6 lies past the six languages and
    // gives us.
    for (int32_t number = 0; number <= 6; ++number) {
        host.systemLanguage = number;
        translator().resetForTesting(nullptr);
        translator().load();
        EXPECT_STREQ(translator().getLanguage(), expected[number]) << number;
    }
    EXPECT_STREQ(translator().translate("Yes"), "Yes"); // "us" has no translations
}

TEST_F(UTranslatorTest, FallsBackToTheBuiltInDocument)
{
    host.setLanguageFile("fr");
    translator().resetForTesting(nullptr);
    translator().load(); // no translation.xml
    EXPECT_STREQ(translator().getLanguage(), "fr");
    EXPECT_STREQ(translator().translate("Yes"), "Oui");
    EXPECT_STREQ(translator().translate("Select All"), "Tout s\x8Electionner");
    EXPECT_EQ(translator().getLanguageCount(), 6);

    // A broken file gives what it read before the failure, then the built-in document.
    host.setTranslationFile(kLanguages + "<StringTable><String Key=\"Yes\"><fr>Ouais</fr></String><Bad/>");
    translator().resetForTesting(nullptr);
    translator().load();
    EXPECT_EQ(translator().getReaderCount(), 2);
    // The file was read first and its pair stays ahead of the built-in Oui, while No, which the
    // file lacks, comes from the built-in document.
    EXPECT_STREQ(translator().translate("Yes"), "Ouais");
    EXPECT_STREQ(translator().translate("No"), "Non");

    // Every language of the built-in document reads without error.
    for (const char* code : {"us", "de", "fr", "jp", "es", "it"}) {
        translator().resetForTesting(code);
        EXPECT_TRUE(translator().addTranslations(UTranslator::getBuiltInDocument(), 0)) << code << lastError();
        // English needs no entries, since the keys are the English texts; the other five languages
        // have 16 each.
        EXPECT_EQ(translator().getEntryCount(), std::strcmp(code, "us") == 0 ? 0 : 16) << code;
    }
}

TEST_F(UTranslatorTest, SwitchingTheLanguageWritesTwoBytesForTheNextStart)
{
    ASSERT_TRUE(translator().addTranslations(kLanguages.c_str(), 0));
    // The argument is an index into the language list. The active one and indexes outside 0 to 3
    // change nothing, so no file appears and no alert.
    translator().switchLanguage(1); // already German
    translator().switchLanguage(9);
    translator().switchLanguage(-1);
    EXPECT_TRUE(host.alerts.empty());
    EXPECT_FALSE(fs::exists(host.root / "prefs" / "lang.cfg"));

    translator().switchLanguage(2);
    // Exactly two bytes with no line end; a file with fr and a line feed is not accepted at the
    // next start.
    EXPECT_EQ(host.languageFile(), "fr");
    EXPECT_STREQ(translator().getLanguage(), "de"); // the running program keeps its language
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0], "You must restart the application for the language switch to take effect.");

    // A preferences folder that cannot be made stores nothing; the alert shows all the same.
    fs::remove_all(host.root / "prefs");
    host.write(host.root / "prefs", "a file in the way");
    translator().switchLanguage(0);
    EXPECT_EQ(host.alerts.size(), 2u);
}

TEST_F(UTranslatorTest, LanguagePreference)
{
    translator().addLanguagePreference(); // no preference manager: nothing happens
    EXPECT_TRUE(host.preferences.empty());

    host.hasManager = true;
    translator().addLanguagePreference();
    ASSERT_EQ(host.preferences.size(), 1u);
    EXPECT_EQ(host.preferences[0].entries.size(), 1u);
    EXPECT_STREQ(host.preferences[0].entries[0].text(), "American English (built-in)");

    ASSERT_TRUE(translator().addTranslations(kLanguages.c_str(), 0));
    translator().addLanguagePreference();
    // The reference points into the vector and holds only while no further preference is added.
    ULanguagePreference& preference = host.preferences.back();
    EXPECT_EQ(preference.kind, 2);
    EXPECT_EQ(preference.tag, 1000);
    EXPECT_STREQ(preference.name, "Language");
    EXPECT_STREQ(preference.folder, "User Interface");
    ASSERT_EQ(preference.entries.size(), 4u);
    EXPECT_STREQ(preference.entries[1].text(), "Deutsch");
    EXPECT_EQ(preference.value, 1); // loaded with the active language

    preference.change(1); // the same language: nothing written, no alert
    EXPECT_TRUE(host.alerts.empty());
    preference.value = 2;
    preference.change(1);
    EXPECT_EQ(host.languageFile(), "fr");
    EXPECT_EQ(host.alerts.size(), 1u);

    preference.tag = 7; // another value's change is not ours
    preference.value = 0;
    preference.change(1);
    // Index 0 would have written us; the unchanged file shows that the tag was checked.
    EXPECT_EQ(host.languageFile(), "fr");
}

TEST_F(UTranslatorTest, RegisteredClassAndHooks)
{
    // The test registers neither the class nor the hook itself; both have to be in place already.
    EXPECT_NE(FClassRegistry::getRegistry().findClass("UTranslator"), nullptr);
    bool listed = false;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        listed = listed || std::strcmp(FInitializer::getHook(i)->getName(), "UTranslator") == 0;
    EXPECT_TRUE(listed);
}

}} // namespace
} // namespace lumetra
