/*
 * Looks up the translation of an English text in a hash table filled from translation documents,
 * and settles which language is active. load takes the code from the preferences file or else from
 * the system, then parses the translation file, or the built-in document when that fails; the
 * reader of a document adds its languages and entries here. Entries hold pointers into the
 * readers' pools, so the readers are kept with them. Folders, system language, alerts and
 * preferences go through a host that a program can replace. Choosing another language only writes
 * the preferences file and shows a note; texts already loaded stay.
 */
#include "foundation/text/UTranslator.h"

#include "foundation/containers/ValueArray.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslationReader.h"
#include "platform/fsmeta/FsMeta.h"

#include <cerrno>
#include <deque>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace lumetra {

namespace translatorWords {
UTranslatedString UserInterface{"User Interface"};
UTranslatedString Language{"Language"};
UTranslatedString RestartForLanguage{"You must restart the application for the language switch to take effect."};
} // namespace translatorWords

namespace {

constexpr const char* kLanguageFile = "lang.cfg";
constexpr const char* kTranslationFile = "translation.xml";
constexpr const char* kBuiltInLanguage = "American English (built-in)";

// The built-in translation document: what shows when "translation.xml" is missing or
// cannot be read. Texts are in code page 1252, the Japanese ones in Shift-JIS.
const char kBuiltInDocument[] =
#include "foundation/text/BuiltInTranslation.inc"
    ;

UTranslatorHost& defaultHost()
{
    static UTranslatorHost* host = new UTranslatorHost;
    return *host;
}

UTranslatorHost* installedHost = nullptr;

// The whole file, or false when it is missing, empty or cannot be read.
bool readWholeFile(const std::string& path, std::vector<char>& bytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // A negative count is tested first, before the cast would turn it into a huge size. The
        // cap keeps the size within the int32_t length that parseDocument takes.
        if (got < 0 || bytes.size() + static_cast<size_t>(got) > static_cast<size_t>(INT32_MAX)) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return !bytes.empty();
}

// Writes the bytes to a temporary file beside `path` and renames it over `path`, so that a
// failure leaves the old file.
bool replaceFile(const std::string& path, const void* bytes, size_t size)
{
    // The temporary file shares the folder because rename cannot cross file systems; mkstemp fills
    // in the X's in place, hence the writable string.
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = ::write(fd, bytes, size) == static_cast<ssize_t>(size);
    // close stands first so that it runs even after a failed or short write.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// The result is 0 to 2047 and indexes the buckets. Bytes count as signed and wrap as unsigned: the
// one-byte key 0xE9 adds -23 and gives 2025. When at least two bytes are hashed, "OK" gives 79,
// then 63 * 79 + 75 = 5052, masked to 956.
int32_t hashTranslationKey(const char* key)
{
    if (!key)
        return 0;
    uint32_t h = 0;
    for (int32_t i = 0; i < UTranslator::kHashedBytes && key[i]; ++i)
        h = (63u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(key[i])))) & 2047u;
    return static_cast<int32_t>(h);
}

// --- The host ------------------------------------------------------------------------

UTranslatorHost::~UTranslatorHost() = default;

std::string UTranslatorHost::getPreferencesFolder()
{
    std::string config = fsmeta::configHome();
    // An empty folder stays empty, so callers can tell that there is none instead of using a path
    // at the root.
    return config.empty() ? config : config + "/Lumetra";
}

std::string UTranslatorHost::getResourcesFolder()
{
    std::string folder = fsmeta::executableFolder();
    return folder.empty() ? folder : folder + "/Resources";
}

// The first variable that is set and not empty decides, even when its language has no row. The
// numbers index kCodes in getLanguage: "ja_JP.UTF-8" gives 3, which becomes "jp".
int32_t UTranslatorHost::getSystemLanguage()
{
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale)
        return 0;
    struct Row {
        const char* prefix;
        int32_t number;
    } rows[] = {{"de", 1}, {"fr", 2}, {"ja", 3}, {"es", 4}, {"it", 5}};
    for (const Row& row : rows)
        if (std::strncmp(locale, row.prefix, 2) == 0 && (locale[2] == 0 || locale[2] == '_' || locale[2] == '.'))
            return row.number;
    return 0;
}

void UTranslatorHost::showNoteAlert(const char* message) { std::fprintf(stderr, "%s\n", message); }

namespace {
UTranslatorHost::SkinTagSink skinTagSink = nullptr;
} // namespace

void UTranslatorHost::setSkinTagSink(SkinTagSink sink) { skinTagSink = sink; }

void UTranslatorHost::addSkinTag(const char* tag)
{
    // A tag already contained in the collected text is not appended again, but the sink below
    // still gets it.
    if (tag && skinTags_.find(tag) == std::string::npos)
        skinTags_ += tag;
    if (tag && skinTagSink)
        skinTagSink(tag);
}

namespace {
UTranslatorHost::LanguagePreferenceSink languagePreferenceSink = nullptr;
}

void UTranslatorHost::setLanguagePreferenceSink(LanguagePreferenceSink sink) { languagePreferenceSink = sink; }

bool UTranslatorHost::addLanguagePreference(ULanguagePreference& preference)
{
    return languagePreferenceSink ? languagePreferenceSink(preference) : false;
}

// Flag 0 fetches the active language's index into value, flag 1 applies value; other flags do
// nothing. An active code missing from the list shows as index 0.
void ULanguagePreference::change(int32_t flag)
{
    if (tag != kTag)
        return;
    UTranslator& translator = UTranslator::instance();
    if (flag == 0) {
        value = 0;
        const char* active = translator.getLanguage();
        for (int32_t i = 0; i < translator.getLanguageCount(); ++i) {
            if (std::strcmp(translator.getLanguagePair(i).code, active) == 0) {
                value = i;
                break;
            }
        }
    } else if (flag == 1) {
        translator.switchLanguage(value);
    }
}

// --- The translator ------------------------------------------------------------------

struct UTranslator::Storage {
    struct Entry {
        const char* key;
        const char* value;
        Entry* next;
    };
    struct Bucket {
        Entry* head = nullptr;
        Entry* tail = nullptr;
    };

    ValueArray<ULanguagePair> languages{0, 8};
    // Singly linked lists in insertion order; the deque keeps every entry in place.
    Bucket buckets[kBuckets];
    std::deque<Entry> entries;
    // These own the characters that the entries point to, so a reader stays even after its
    // document is parsed.
    std::vector<std::unique_ptr<UTranslationReader>> readers;
};

UTranslator& UTranslator::instance()
{
    // Created on first use and never destroyed: translated records keep pointers into it.
    static UTranslator* translator = new UTranslator;
    return *translator;
}

UTranslatorHost& UTranslator::host() { return installedHost ? *installedHost : defaultHost(); }

void UTranslator::setHost(UTranslatorHost* host) { installedHost = host; }

const char* UTranslator::getBuiltInDocument() { return kBuiltInDocument; }

UTranslator::UTranslator() : storage_(std::make_unique<Storage>()) {}

UTranslator::~UTranslator() = default;

// Without a match the very pointer passed in comes back, not a copy; containsKey relies on that.
const char* UTranslator::translate(const char* english) const
{
    if (!english)
        return english;
    for (const Storage::Entry* entry = storage_->buckets[hashTranslationKey(english)].head; entry; entry = entry->next)
        if (std::strcmp(entry->key, english) == 0)
            return entry->value;
    return english;
}

// Compares pointers, not texts: a found value lives in a reader's pool, so it differs from the
// caller's own pointer even when the translation reads the same as the key.
bool UTranslator::containsKey(const char* key) const { return translate(key) != key; }

// The first entry for a key wins. Neither text is copied, so both must last as long as the table.
void UTranslator::addEntry(const char* key, const char* value)
{
    if (!key || !value || containsKey(key))
        return;
    storage_->entries.push_back({key, value, nullptr});
    Storage::Entry* entry = &storage_->entries.back();
    Storage::Bucket& bucket = storage_->buckets[hashTranslationKey(key)];
    if (bucket.tail)
        bucket.tail->next = entry;
    else
        bucket.head = entry;
    bucket.tail = entry;
    ++entryCount_;
}

// Scans in bucket order, so when several keys share one translation the first one met is returned.
const char* UTranslator::findEnglish(const char* translated) const
{
    if (!translated)
        return nullptr;
    for (int32_t i = 0; i < kBuckets; ++i)
        for (const Storage::Entry* entry = storage_->buckets[i].head; entry; entry = entry->next)
            if (std::strcmp(entry->value, translated) == 0)
                return entry->key;
    return nullptr;
}

void UTranslator::setActiveCode(const char* code)
{
    // Cleared first because strncpy adds no zero after three copied bytes.
    std::memset(code_, 0, sizeof code_);
    std::strncpy(code_, code, 3);
    // Set last: the release store makes the bytes visible to a thread that reads true in
    // getLanguage.
    hasCode_.store(true, std::memory_order_release);
}

const char* UTranslator::getLanguage()
{
    if (!hasCode_.load(std::memory_order_acquire)) {
        static std::mutex first;
        std::lock_guard<std::mutex> hold(first);
        // Tested again under the lock, as another thread may have chosen while this one waited;
        // the mutex makes a relaxed load enough.
        if (!hasCode_.load(std::memory_order_relaxed)) {
            static const char* const kCodes[] = {"us", "de", "fr", "jp", "es", "it"};
            int32_t number = host().getSystemLanguage();
            setActiveCode(number >= 1 && number <= 5 ? kCodes[number] : kCodes[0]);
        }
    }
    return code_;
}

bool UTranslator::isLanguage(const char* code) { return code && std::strcmp(getLanguage(), code) == 0; }

ULanguagePair UTranslator::getLanguagePair(int32_t index) const
{
    return index >= 0 && index < getLanguageCount() ? storage_->languages.at(index) : ULanguagePair{};
}

int32_t UTranslator::getLanguageCount() const { return storage_->languages.getCount(); }

int32_t UTranslator::getReaderCount() const { return static_cast<int32_t>(storage_->readers.size()); }

const UTranslationReader* UTranslator::getReader(int32_t index) const
{
    return index >= 0 && index < getReaderCount() ? storage_->readers[static_cast<size_t>(index)].get() : nullptr;
}

bool UTranslator::hasLanguage(const char* code) const
{
    for (int32_t i = 0; i < getLanguageCount(); ++i)
        if (std::strcmp(getLanguagePair(i).code, code) == 0)
            return true;
    return false;
}

void UTranslator::addLanguage(const char* code, const char* name)
{
    if (code && name && !hasLanguage(code))
        storage_->languages.add({code, name});
}

bool UTranslator::parseDocument(const char* data, int32_t length)
{
    // The reader is stored before parsing and kept on failure too, since entries added up to the
    // error point into its pool.
    storage_->readers.push_back(std::make_unique<UTranslationReader>(data, length));
    return storage_->readers.back()->parseInto(*this);
}

bool UTranslator::addTranslations(const char* data, int32_t length)
{
    // Chooses the code first, because the reader keeps only translations for the code it finds at
    // its start.
    getLanguage();
    return parseDocument(data, length);
}

void UTranslator::readLanguageFile()
{
    std::string folder = host().getPreferencesFolder();
    if (folder.empty())
        return;
    char bytes[11] = {};
    int64_t got = fsmeta::readPrefix((folder + "/" + kLanguageFile).c_str(), bytes, 10);
    if (got < 2)
        return;
    // The first 3 bytes count; only a code of exactly two bytes is taken.
    bytes[3] = 0;
    // A file holding "de" is taken; "de" and a line break make three bytes and are ignored.
    if (std::strlen(bytes) == 2)
        setActiveCode(bytes);
}

bool UTranslator::loadTranslationFile()
{
    std::string folder = host().getResourcesFolder();
    if (folder.empty())
        return false;
    std::vector<char> bytes;
    if (!readWholeFile(folder + "/" + kTranslationFile, bytes))
        return false;
    return parseDocument(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void UTranslator::load()
{
    hasCode_.store(false);
    readLanguageFile();
    // Falls back to the system language only if the file has set no code. It must come before
    // parsing, which filters by the code.
    getLanguage();
    if (!loadTranslationFile())
        parseDocument(kBuiltInDocument, 0);

    bool listed = false;
    for (int32_t i = 0; i < getLanguageCount() && !listed; ++i)
        listed = std::strncmp(getLanguagePair(i).code, code_, 2) == 0;
    // No listed language begins with the active code's two letters, so "us" is named as active;
    // nothing is parsed again.
    if (!listed)
        setActiveCode("us");
    std::string tag = std::string("Language:") + code_;
    host().addSkinTag(tag.c_str());
}

void UTranslator::switchLanguage(int32_t index)
{
    if (index < 0 || index >= getLanguageCount())
        return;
    const char* code = getLanguagePair(index).code;
    if (std::strcmp(code, getLanguage()) == 0)
        return;
    std::string folder = host().getPreferencesFolder();
    if (!folder.empty() && fsmeta::createFolders(folder.c_str())) {
        // Two bytes without a zero, the form that readLanguageFile takes. The second is read only
        // if the first is not the terminator.
        char bytes[2] = {code[0], code[0] ? code[1] : '\0'};
        replaceFile(folder + "/" + kLanguageFile, bytes, 2);
    }
    host().showNoteAlert(translatorWords::RestartForLanguage.getText());
}

void UTranslator::addLanguagePreference()
{
    ULanguagePreference preference;
    preference.name = translatorWords::Language.getText();
    preference.folder = translatorWords::UserInterface.getText();
    // Same order as the language list, because change uses the chosen entry's number as a list
    // index. With no languages, the single built-in entry selects nothing: switchLanguage rejects
    // index 0 of an empty list.
    for (int32_t i = 0; i < getLanguageCount(); ++i)
        preference.entries.emplace_back(getLanguagePair(i).name);
    if (preference.entries.empty())
        preference.entries.emplace_back(kBuiltInLanguage);
    host().addLanguagePreference(preference);
}

void UTranslator::resetForTesting(const char* code)
{
    // Records translated through the process-wide translator keep pointing at the old
    // texts: its readers stay alive.
    if (this == &instance()) {
        // Never freed, like the instance itself. Another translator's readers go with its storage
        // below.
        static auto* retired = new std::vector<std::unique_ptr<UTranslationReader>>;
        for (auto& reader : storage_->readers)
            retired->push_back(std::move(reader));
    }
    storage_ = std::make_unique<Storage>();
    entryCount_ = 0;
    hasCode_.store(false);
    std::memset(code_, 0, sizeof code_);
    if (code)
        setActiveCode(code);
}

void registerTranslatorClasses()
{
    registerClass<UTranslator>(CmObject::classRecord(), &createDefaultInstance<UTranslator>);
    // The language choice goes into each program's own preferences.
    static FInitializer start([] { return UTranslator::instance().addLanguagePreference(), true; }, "UTranslator",
                              nullptr, FHookScope::kProgram);
    static FTerminator stop([] { return true; }, "UTranslator");
}

} // namespace lumetra
