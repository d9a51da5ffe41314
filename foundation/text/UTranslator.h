#pragma once
// The process-wide translator, reduced to what translated texts and the text conversions
// need today: the lookup of an English text and the active language.
//
// Not built yet: reading translation documents ("translation.xml", documents merged at run
// time), "lang.cfg", the language list and preference, switching languages and the reverse
// lookup. Until then the dictionary is filled only through addTranslation and the active
// language is "us" unless set.

#include <string>
#include <unordered_map>

namespace lumetra {

class UTranslator {
public:
    static UTranslator& instance();

    // The translation of an English text, or the text itself when there is none. The
    // answer stays valid for the whole run.
    const char* translate(const char* english) const;

    // The active two-letter language code.
    const char* getLanguage() const { return language_; }
    // Whether the active code equals `code` (whole, case-sensitive).
    bool isLanguage(const char* code) const;

    // Stand-ins for the document reader and "lang.cfg": the first translation of a key wins;
    // a code counts only when it is exactly two characters.
    void addTranslation(const char* english, const char* translated);
    void setLanguage(const char* code);

    // Back to an empty dictionary and "us", for tests.
    void resetForTesting();

private:
    UTranslator() = default;

    // Node-based, so the texts handed out never move.
    std::unordered_map<std::string, std::string> dictionary_;
    char language_[3] = {'u', 's', 0};
};

} // namespace lumetra
