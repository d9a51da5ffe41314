#pragma once
// UTranslator: the one process-wide translator. It loads, once at start-up, a translation
// dictionary ("translation.xml") that lists the available languages and, for every English
// text, its translations; only the active language's translations are kept. The active
// language is the two-letter code in "lang.cfg" in the preferences folder, or the system's
// language; switching it rewrites "lang.cfg" and takes effect at the next start. Further
// documents can be merged in from memory (skins bring their own).
//
// What it needs of the application (folders, the system's language, the note alert, the
// skin builder's tags and the preference manager) it asks of a UTranslatorHost; the default
// host serves the headless program.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class UTranslationReader;

// The bucket of a dictionary key: h = (63 h + b) mod 2048 over the first 30 bytes, each
// taken as a signed byte, in 32-bit two's complement; 0 for null.
int32_t hashTranslationKey(const char* key);

// One language of the language tables: its code and display name.
struct ULanguagePair {
    const char* code = nullptr;
    const char* name = nullptr;
    // The same texts (not equal ones): what the value collections compare by.
    bool operator==(const ULanguagePair&) const = default;
};

// The language preference the translator offers the preference manager: a choice among the
// display names, shown as `name` in the folder `folder`. The manager calls change(0) once
// to load the value and change(1) after each change by the user.
struct ULanguagePreference {
    static constexpr int32_t kKind = 2;
    static constexpr int32_t kTag = 1000;

    int32_t kind = kKind;
    int32_t tag = kTag;
    const char* name = nullptr;
    const char* folder = nullptr;
    std::vector<CmStr> entries;
    int32_t value = 0;

    // Acts only for the tag 1000: flag 0 sets value to the active language's index (0 when
    // it is not listed); flag 1 switches to the entry at value.
    void change(int32_t flag);
};

class UTranslatorHost {
public:
    virtual ~UTranslatorHost();
    // The folder of "lang.cfg": $XDG_CONFIG_HOME/Lumetra.
    virtual std::string getPreferencesFolder();
    // The folder of "translation.xml": "Resources" beside the program.
    virtual std::string getResourcesFolder();
    // 0 English, 1 German, 2 French, 3 Japanese, 4 Spanish, 5 Italian: from the locale
    // variables (LC_ALL, LC_MESSAGES, LANG).
    virtual int32_t getSystemLanguage();
    // The note alert; headless: the message on the standard error stream.
    virtual void showNoteAlert(const char* message);
    // Hands a tag ("Language:" and the code) to the skin builder: kept in getSkinTags and
    // passed to the sink that the skin layer installs.
    virtual void addSkinTag(const char* tag);
    using SkinTagSink = void (*)(const char* tag);
    static void setSkinTagSink(SkinTagSink sink);
    // Adds the preference to the preference manager through the sink that the manager's
    // layer installs; false (nothing added) when there is none.
    virtual bool addLanguagePreference(ULanguagePreference& preference);
    using LanguagePreferenceSink = bool (*)(ULanguagePreference& preference);
    static void setLanguagePreferenceSink(LanguagePreferenceSink sink);

    const std::string& getSkinTags() const { return skinTags_; }

private:
    std::string skinTags_;
};

class UTranslator : public CmObject {
    LUMETRA_DECLARE_CLASS(UTranslator, CmObject)
public:
    static constexpr int32_t kBuckets = 2048;
    static constexpr int32_t kHashedBytes = 30;

    // The process-wide translator: made on first use, never destroyed (translated records
    // keep pointers into it).
    static UTranslator& instance();

    // An empty translator: no languages, an empty dictionary, no active code.
    UTranslator();
    UTranslator(const UTranslator&) = delete;
    UTranslator& operator=(const UTranslator&) = delete;
    ~UTranslator() override;
    CmObject* clone() const override { return nullptr; }

    // The translation of an English text, or the text itself when there is none. The
    // answer stays valid for the whole run.
    const char* translate(const char* english) const;
    // The active two-letter code; before the load the system's language, which is kept.
    // Text conversions ask for it from any thread: the first answer is made once.
    const char* getLanguage();
    // Whether the active code equals `code` (whole, case-sensitive).
    bool isLanguage(const char* code);
    // Reads a translation document from memory (length 0: zero-terminated) into the
    // dictionary for the active language. Everything kept is copied. The parse result.
    bool addTranslations(const char* data, int32_t length);
    // The key of the first entry, in bucket order, whose translation is `translated`.
    const char* findEnglish(const char* translated) const;
    // The start-up load: the active code ("lang.cfg", else the system's language), then
    // "translation.xml", else the built-in document; a code no language table lists
    // becomes "us".
    void load();
    // True when at least one translation was loaded.
    bool isValid() override { return entryCount_ > 0; }
    // Writes the language at `index` into "lang.cfg" for the next start and tells the user
    // so; nothing when it is already active or there is no such entry.
    void switchLanguage(int32_t index);
    // The start-up hook's work: offers the language preference to the host.
    void addLanguagePreference();

    int32_t getLanguageCount() const;
    ULanguagePair getLanguagePair(int32_t index) const;
    int32_t getEntryCount() const { return entryCount_; }
    // The readers of every document read, in reading order; their error texts stay.
    int32_t getReaderCount() const;
    const UTranslationReader* getReader(int32_t index) const;

    // The built-in translation document (zero-terminated).
    static const char* getBuiltInDocument();

    // The host in use (never null). The translator does not own it; null restores the
    // default.
    static UTranslatorHost& host();
    static void setHost(UTranslatorHost* host);

    // Used by the readers while they parse.
    const char* getActiveCode() { return getLanguage(); }
    // Appends (code, name) unless the code is listed.
    void addLanguage(const char* code, const char* name);
    bool hasLanguage(const char* code) const;
    bool containsKey(const char* key) const;
    // Adds the pair unless the key is there (the first translation wins).
    void addEntry(const char* key, const char* value);

    // Tests only: back to an empty translator whose active code is `code` (null: none, so
    // that the next getLanguage asks the host). The process-wide translator keeps the
    // texts it gave out alive.
    void resetForTesting(const char* code = "us");

private:
    // The language list, the dictionary's buckets and entries, and the readers.
    struct Storage;

    bool parseDocument(const char* data, int32_t length);
    bool loadTranslationFile();
    void readLanguageFile();
    void setActiveCode(const char* code);

    std::unique_ptr<Storage> storage_;
    int32_t entryCount_ = 0;
    // "lang.cfg" gives up to 3 bytes; the active code lives here.
    char code_[4] = {0, 0, 0, 0};
    std::atomic<bool> hasCode_{false};
};

// The translation of an English text: what the system's own messages are shown as.
inline const char* tr(const char* english) { return UTranslator::instance().translate(english); }

// The translator's own texts.
namespace translatorWords {
extern UTranslatedString UserInterface;
extern UTranslatedString Language;
extern UTranslatedString RestartForLanguage;
} // namespace translatorWords

} // namespace lumetra
