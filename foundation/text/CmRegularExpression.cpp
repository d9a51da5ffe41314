#include "foundation/text/CmRegularExpression.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// One pattern step: a star, a question mark, or a character that must be there (escaped
// or plain). A backslash at the very end has nothing to escape and stands for itself.
struct Step {
    enum Kind : uint8_t { kStar, kOptional, kLiteral } kind;
    char c;
};

std::vector<Step> stepsOf(const char* pattern)
{
    std::vector<Step> steps;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '*')
            steps.push_back({Step::kStar, 0});
        else if (*p == '?')
            steps.push_back({Step::kOptional, 0});
        else if (*p == '\\' && p[1])
            steps.push_back({Step::kLiteral, *++p});
        else
            steps.push_back({Step::kLiteral, *p});
    }
    return steps;
}

} // namespace

CmRegularExpression& CmRegularExpression::operator=(const CmRegularExpression& other)
{
    pattern_ = other.pattern_;
    caseSensitive_ = other.caseSensitive_;
    return *this;
}

bool CmRegularExpression::isPlainText() const
{
    const char* p = pattern_.text();
    for (size_t i = 0; p[i]; ++i)
        if (p[i] == '*' && p[i + 1] == '*' && (i == 0 || p[i - 1] != '\\'))
            return true;
    return false;
}

bool CmRegularExpression::match(const char* text) const
{
    if (!text)
        text = "";
    if (isPlainText())
        return caseSensitive_ ? pattern_.compare(text) == 0 : compareIgnoreCase(pattern_.text(), text) == 0;

    // at[t] says whether the steps from the current one on cover the text from t on; it is
    // built from the last step back to the first, so each state is decided once.
    const std::vector<Step> steps = stepsOf(pattern_.text());
    const size_t length = std::strlen(text);
    std::vector<char> at(length + 1, 0), next(length + 1, 0);
    at[length] = 1;
    for (size_t s = steps.size(); s-- > 0;) {
        next.swap(at);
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
    pattern_ = std::move(pattern);
    int16_t flag = 0;
    if (!archive.getStream()->readInt16(flag))
        return false;
    caseSensitive_ = flag != 0;
    return true;
}

void registerRegularExpressionClasses()
{
    registerClass<CmRegularExpression>(FShared::classRecord(), &createDefaultInstance<CmRegularExpression>);
}

} // namespace lumetra
