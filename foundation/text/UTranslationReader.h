#pragma once
// UTranslationReader: reads one translation document into the translator. Languages come
// from "LanguageTable" elements ("language" with a "key"), translations from "StringTable"
// elements ("String" with a "Key", inside it one element per language code); only the
// active language's translations are kept. Every text it keeps lives in its string pool,
// so the reader lives as long as the translator.
//
// Its own readers convert text bytes above 127 from code page 1252 to Mac Roman (except
// in Japanese texts, which stay as they are) and apply the backslash escapes \t, \n, \\,
// \< and \".

#include "foundation/text/UXmlTokenizer.h"

#include <memory>
#include <vector>

namespace lumetra {

class UTranslator;

// The Mac Roman byte of a code-page-1252 byte (bytes below 128 stay).
uint8_t cp1252ToMacRoman(uint8_t byte);

class UTranslationReader : public UXmlTokenizer {
public:
    static constexpr int32_t kFirstBlockSize = 81920;
    static constexpr int32_t kBlockSize = 20480;

    UTranslationReader(const char* data, int32_t length);
    ~UTranslationReader() override;

    // Reads the document into the translator's language list and dictionary, for its
    // active code.
    bool parseInto(UTranslator& translator);

    bool onText(const char* text) override;
    bool onStartTag(const char* name, bool isEmpty, int32_t count, const char* const* names,
                    const char* const* values) override;
    char* readText(char* out, char* outEnd) override;
    char* readAttributeValue(char* out, char* outEnd) override;

    // Copies a zero-terminated text into the pool; the copy lives as long as the reader.
    const char* storeString(const char* text);
    int32_t getBlockCount() const { return static_cast<int32_t>(blocks_.size()); }

private:
    // Applies one escape at the cursor (on a backslash); false when the backslash is an
    // ordinary character here.
    bool readEscape(char*& out, bool japanese);
    bool parseContent(const char* name, bool isEmpty);
    bool translation(const char* text);

    bool inStringTable_ = false;
    bool inLanguageTable_ = false;
    bool activeLanguageSeen_ = false;
    const char* currentLanguage_ = nullptr;
    const char* currentKey_ = nullptr;
    UTranslator* translator_ = nullptr;
    const char* activeCode_ = nullptr;

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* position_ = nullptr;
    char* blockEnd_ = nullptr;
};

} // namespace lumetra
