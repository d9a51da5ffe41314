#include "foundation/text/CmRegularExpression.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <cstring>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

CmRegularExpression& CmRegularExpression::operator=(const CmRegularExpression& other)
{
    pattern_ = other.pattern_;
    caseSensitive_ = other.caseSensitive_;
    compile();
    return *this;
}

void CmRegularExpression::compile()
{
    const char* pattern = pattern_.text();
    plainText_ = false;
    for (size_t i = 0; pattern[i]; ++i)
        if (pattern[i] == '*' && pattern[i + 1] == '*' && (i == 0 || pattern[i - 1] != '\\'))
            plainText_ = true;
    // A backslash at the very end has nothing to escape and stands for itself.
    steps_.clear();
    for (const char* p = pattern; *p; ++p) {
        if (*p == '*')
            steps_.push_back({Step::kStar, 0});
        else if (*p == '?')
            steps_.push_back({Step::kOptional, 0});
        else if (*p == '\\' && p[1])
            steps_.push_back({Step::kLiteral, *++p});
        else
            steps_.push_back({Step::kLiteral, *p});
    }
}

bool CmRegularExpression::isPlainText() const { return plainText_; }

bool CmRegularExpression::match(const char* text) const
{
    if (!text)
        text = "";
    if (plainText_)
        return caseSensitive_ ? pattern_.compare(text) == 0 : compareIgnoreCase(pattern_.text(), text) == 0;

    // at[t] says whether the steps from the current one on cover the text from t on; it is
    // built from the last step back to the first, so each state is decided once. Names
    // are short: their two columns live on the stack.
    const std::vector<Step>& steps = steps_;
    const size_t length = std::strlen(text);
    constexpr size_t kShort = 256;
    char shortColumns[2 * (kShort + 1)];
    std::vector<char> longColumns;
    char* at = shortColumns;
    if (length >= kShort) {
        longColumns.resize(2 * (length + 1));
        at = longColumns.data();
    }
    char* next = at + length + 1;
    std::memset(at, 0, length + 1);
    at[length] = 1;
    for (size_t s = steps.size(); s-- > 0;) {
        std::swap(at, next);
        const Step step = steps[s];
        switch (step.kind) {
        case Step::kOptional:
            for (size_t t = 0; t <= length; ++t)
                at[t] = next[t] || (t < length && next[t + 1]);
            break;
        case Step::kStar: {
            // Reached at the end of the text, a star matches only as the last step; before
            // it, it leaves any later position to the rest of the pattern.
            at[length] = s + 1 == steps.size();
            char any = next[length];
            for (size_t t = length; t-- > 0;) {
                any = any || next[t];
                at[t] = any;
            }
            break;
        }
        case Step::kLiteral:
            for (size_t t = 0; t < length; ++t)
                at[t] = next[t + 1] &&
                        (caseSensitive_ ? text[t] == step.c : lower(text[t]) == lower(step.c));
            at[length] = 0;
            break;
        }
        // Nothing left that could match: no earlier step can bring it back.
        if (!std::memchr(at, 1, length + 1))
            return false;
    }
    return at[0] != 0;
}

bool CmRegularExpression::write(FArchive& archive)
{
    return archive.writeString(pattern_) && archive.getStream()->writeInt16(caseSensitive_ ? 1 : 0);
}

bool CmRegularExpression::read(FArchive& archive)
{
    CmStr pattern;
    if (!archive.readString(pattern))
        return false;
    int16_t flag = 0;
    if (!archive.getStream()->readInt16(flag))
        return false;
    pattern_ = std::move(pattern);
    caseSensitive_ = flag != 0;
    compile();
    return true;
}

void registerRegularExpressionClasses()
{
    registerClass<CmRegularExpression>(FShared::classRecord(), &createDefaultInstance<CmRegularExpression>);
}

} // namespace lumetra
