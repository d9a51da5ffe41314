/*
 * Turns one translation document into languages and dictionary entries of a translator. parseInto
 * starts the base tokenizer, and its callbacks do the work here: onStartTag checks where a tag
 * stands, records the key or language and parses the element's content inside the same call, so
 * onText finds that context in the members. Text for the active language goes through translation
 * into the translator. The document must list the active language in its LanguageTable before a
 * StringTable is accepted. Kept texts are copied into pool blocks that last as long as the reader.
 */
#include "foundation/text/UTranslationReader.h"

#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"

#include <cstring>
#include <new>

namespace lumetra {

namespace {

// Code page 1252 bytes 0x80..0xFF in Mac Roman. Characters Mac Roman lacks become a look-
// alike (S, Z, |, -, digits, /, D, x, Y, p, d, y, P) or a space; the currency sign is 0xDB.
constexpr uint8_t kCp1252ToMacRoman[128] = {
    0x20, 0x20, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, // 0x80
    0xF6, 0xE4, 0x53, 0xDC, 0xCE, 0x20, 0x5A, 0x20, // 0x88
    0x20, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, // 0x90
    0xF7, 0xAA, 0x53, 0xDD, 0xCF, 0x20, 0x5A, 0xD9, // 0x98
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0x7C, 0xA4, // 0xA0
    0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0x2D, 0xA8, 0xF8, // 0xA8
    0xA1, 0xB1, 0x32, 0x33, 0xAB, 0xB5, 0xA6, 0xE1, // 0xB0
    0xFC, 0x31, 0xBC, 0xC8, 0x2F, 0x2F, 0x2F, 0xC0, // 0xB8
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, // 0xC0
    0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC, // 0xC8
    0x44, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0x78, // 0xD0
    0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0x59, 0x70, 0xA7, // 0xD8
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, // 0xE0
    0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95, // 0xE8
    0x64, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, // 0xF0
    0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0x79, 0x50, 0xD8, // 0xF8
};

constexpr const char* kAttributeError = "Attribute value invalid (or too long)";
constexpr const char* kNotInContext = "This tag is not supported in that context!";

} // namespace

// Only the upper half has a table, so byte 0xE9 reads entry 0xE9 - 0x80 = 0x69.
uint8_t cp1252ToMacRoman(uint8_t byte) { return byte < 0x80 ? byte : kCp1252ToMacRoman[byte - 0x80]; }

UTranslationReader::UTranslationReader(const char* data, int32_t length) : UXmlTokenizer(data, length)
{
    blocks_.emplace_back(new char[kFirstBlockSize]);
    position_ = blocks_.back().get();
    blockEnd_ = position_ + kFirstBlockSize;
}

UTranslationReader::~UTranslationReader() = default;

// Texts are packed one after another, each with its zero. The blocks are heap arrays, so growth of
// blocks_ moves only their owners and earlier results stay valid.
const char* UTranslationReader::storeString(const char* text)
{
    size_t need = std::strlen(text) + 1;
    for (;;) {
        size_t room = static_cast<size_t>(blockEnd_ - position_);
        if (need <= room) {
            char* copy = position_;
            std::memcpy(copy, text, need);
            position_ += need;
            return copy;
        }
        // With 50 bytes left, a text needing 100 starts a new block of 20480. With 25000 left, one
        // needing 30000 skips this branch, so the large remainder stays in use. A text over 20480
        // ends the loop on the second pass at the latest, as a fresh block's room is not below the
        // limit.
        if (room < static_cast<size_t>(kBlockSize)) {
            // The rest of the block is given up: a fresh block becomes the current one.
            blocks_.emplace_back(new char[kBlockSize]);
            position_ = blocks_.back().get();
            blockEnd_ = position_ + kBlockSize;
            continue;
        }
        // A text this long gets a block of its own; the current block stays current.
        blocks_.emplace_back(new char[need]);
        // blocks_.back() is now not the current block, which is why position_ and blockEnd_ are
        // kept separately.
        std::memcpy(blocks_.back().get(), text, need);
        return blocks_.back().get();
    }
}

bool UTranslationReader::parseInto(UTranslator& translator)
{
    translator_ = &translator;
    activeCode_ = translator.getActiveCode();
    return parse(nullptr);
}

// Writes one byte for the two it reads. On false nothing has moved, and the caller copies the
// backslash as it stands.
bool UTranslationReader::readEscape(char*& out, bool japanese)
{
    if (!inside(1))
        return false;
    char next = cursor_[1];
    char result;
    if (next == 't')
        result = '\t';
    else if (next == 'n')
        result = '\n';
    else if (!japanese && (next == '\\' || next == '<' || next == '"'))
        result = next;
    else
        return false;
    advance();
    advance();
    *out++ = result;
    return true;
}

char* UTranslationReader::readText(char* out, char* outEnd)
{
    // currentLanguage_ is set by the enclosing tag in either table, so language names and
    // translations in "jp" both keep their bytes.
    bool japanese = currentLanguage_ && compareIgnoreCase(currentLanguage_, "jp") == 0;
    while (current_ != 0 && current_ != '<') {
        // A full space gives no text: the parse ends without a message.
        if (out >= outEnd - 1)
            return nullptr;
        if (current_ == '\\' && readEscape(out, japanese))
            continue;
        uint8_t byte = static_cast<uint8_t>(current_);
        *out++ = static_cast<char>(japanese ? byte : cp1252ToMacRoman(byte));
        advance();
    }
    *out++ = 0;
    // The loop stops one place early to leave room for the zero; the result points just past it.
    return out;
}

// Unlike readText, this reports a value that does not fit as an error, and it converts no bytes:
// keys stay in the document's own encoding.
char* UTranslationReader::readAttributeValue(char* out, char* outEnd)
{
    if (current_ != '"') {
        fail(kAttributeError);
        return nullptr;
    }
    advance();
    while (current_ != 0 && current_ != '"') {
        if (out >= outEnd - 1) {
            fail(kAttributeError);
            return nullptr;
        }
        if (current_ == '\\' && readEscape(out, false))
            continue;
        *out++ = static_cast<char>(current_);
        advance();
    }
    *out++ = 0;
    // When the data ends first there is no quote to step over.
    if (current_ == '"')
        advance();
    return out;
}

bool UTranslationReader::parseContent(const char* name, bool isEmpty)
{
    return isEmpty || parse(name);
}

// Flags and pointers set before parseContent are cleared after it, on failure as well, so they
// describe just the element being read. Attribute names compare case-sensitively: "key" for a
// language, "Key" for a String.
bool UTranslationReader::onStartTag(const char* name, bool isEmpty, int32_t count, const char* const* names,
                                    const char* const* values)
{
    if (!inLanguageTable_ && !inStringTable_) {
        if (count > 0)
            return fail("This tag doesn't support attributes (or unknown tag)!");
        if (std::strcmp(name, "LanguageTable") == 0) {
            inLanguageTable_ = true;
            bool done = parseContent(name, isEmpty);
            inLanguageTable_ = false;
            return done;
        }
        if (std::strcmp(name, "StringTable") == 0) {
            if (!activeLanguageSeen_)
                return fail("This dictionnary doesn't contain the active language!");
            inStringTable_ = true;
            bool done = parseContent(name, isEmpty);
            inStringTable_ = false;
            return done;
        }
        return fail(kNotInContext);
    }

    if (inLanguageTable_) {
        if (std::strcmp(name, "language") != 0)
            return fail(kNotInContext);
        if (count != 1)
            return fail("The language tag requires a single key/value pair!");
        if (std::strcmp(names[0], "key") != 0)
            return fail("This tag doesnt support this attribute name!");
        if (activeCode_ && std::strcmp(values[0], activeCode_) == 0)
            activeLanguageSeen_ = true;
        currentLanguage_ = values[0];
        bool done = parseContent(name, isEmpty);
        currentLanguage_ = nullptr;
        return done;
    }

    if (std::strcmp(name, "String") == 0) {
        if (currentKey_)
            return fail("The string key is already set!");
        if (count != 1)
            return fail("The string tag requires a single 'key' attribute with value!");
        if (std::strcmp(names[0], "Key") != 0)
            return fail("The string tag doesn't support this attribute name!");
        currentKey_ = values[0];
        bool done = parseContent(name, isEmpty);
        currentKey_ = nullptr;
        return done;
    }
    if (!currentKey_)
        return fail("You must set the string key first!");
    if (count > 0)
        return fail("Attribute/value pairs are not supported in that context!");
    if (currentLanguage_)
        return fail("You haven't finished the previous translation!");
    // The tag name itself is the language code: inside a String with the Key "Save", the text of
    // an element named de is the "de" translation.
    currentLanguage_ = name;
    bool done = parseContent(name, isEmpty);
    currentLanguage_ = nullptr;
    return done;
}

bool UTranslationReader::onText(const char* text)
{
    if (inLanguageTable_) {
        if (!currentLanguage_)
            return fail("The language code is not set! Can't read a language name yet!");
        // Asked first so that a language listed by an earlier document takes no pool space again.
        if (!translator_->hasLanguage(currentLanguage_))
            translator_->addLanguage(storeString(currentLanguage_), storeString(text));
        return true;
    }
    if (inStringTable_) {
        if (!currentKey_)
            return fail("The key is not set!");
        if (!currentLanguage_)
            return fail("The language is not set!");
        return translation(text);
    }
    return fail("The context is not valid for raw text yet!");
}

bool UTranslationReader::translation(const char* text)
{
    if (!activeCode_ || std::strcmp(currentLanguage_, activeCode_) != 0)
        return true;
    if (translator_->containsKey(currentKey_))
        return true;
    const char* key = storeString(currentKey_);
    // A lone "=" means that the translation equals the key, and both then share one pooled copy.
    const char* value = std::strcmp(text, "=") == 0 ? key : storeString(text);
    translator_->addEntry(key, value);
    return true;
}

} // namespace lumetra
