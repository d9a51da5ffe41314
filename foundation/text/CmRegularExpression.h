#pragma once
// CmRegularExpression: the wildcard names of the search functions, not regular
// expressions. "?" stands for zero or one character, "*" for any run of characters, a
// backslash makes the next pattern character stand for itself; every other character
// matches itself, by case or ignoring it. A pattern covers the whole text: callers that
// look for a part surround it with stars. A pattern holding an unescaped "**" is no
// pattern: it is compared with the text as plain text.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <vector>

namespace lumetra {

class CmRegularExpression : public FShared {
    LUMETRA_DECLARE_CLASS(CmRegularExpression, FShared)
public:
    CmRegularExpression() = default;
    explicit CmRegularExpression(const char* pattern, bool caseSensitive = true)
        : pattern_(pattern), caseSensitive_(caseSensitive)
    {
        compile();
    }
    CmRegularExpression(const CmRegularExpression& other)
        : FShared(other), pattern_(other.pattern_), caseSensitive_(other.caseSensitive_)
    {
        compile();
    }
    CmRegularExpression& operator=(const CmRegularExpression& other);

    void setPattern(const char* pattern)
    {
        pattern_ = pattern;
        compile();
    }
    const CmStr& getPattern() const { return pattern_; }
    void setCaseSensitive(bool on) { caseSensitive_ = on; }
    bool isCaseSensitive() const { return caseSensitive_; }

    // Null stands for the empty text. The cost is the pattern's length times the text's:
    // every (text position, pattern position) pair is decided once, however many stars.
    bool match(const char* text) const;
    // Whether match compares as plain text (an unescaped double star).
    bool isPlainText() const;

    CmObject* clone() const override { return new CmRegularExpression(*this); }
    // The pattern (CmStr binary form), then the case flag as a 16-bit 0 or 1.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // One pattern step: a star, a question mark, or a character that must be there
    // (escaped or plain).
    struct Step {
        enum Kind : uint8_t { kStar, kOptional, kLiteral } kind;
        char c;
    };

private:
    // The steps and the plain-text decision, made once per pattern.
    void compile();

    CmStr pattern_;
    bool caseSensitive_ = true;
    bool plainText_ = false;
    std::vector<Step> steps_;
};

void registerRegularExpressionClasses();

} // namespace lumetra
