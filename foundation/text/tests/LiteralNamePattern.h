#pragma once
// The wildcard matching as first described: recursive, backtracking on every "?" and "*".
// Its cost is exponential, so tests compare the real matcher with it only on short
// patterns and texts, where its answers are the definition.

#include "foundation/text/CmStr.h"

#include <cstring>

namespace lumetra::testing {

inline char literalLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline bool literalMatchAt(const char* text, size_t t, const char* pattern, size_t p, bool caseSensitive)
{
    const size_t textLength = std::strlen(text), patternLength = std::strlen(pattern);
    while (p < patternLength) {
        const char c = pattern[p];
        if (c == '?')
            return literalMatchAt(text, t, pattern, p + 1, caseSensitive) ||
                   (t < textLength && literalMatchAt(text, t + 1, pattern, p + 1, caseSensitive));
        if (c == '*') {
            if (t == textLength && p + 1 == patternLength)
                return true;
            for (size_t k = t; k < textLength; ++k)
                if (literalMatchAt(text, k, pattern, p + 1, caseSensitive) ||
                    literalMatchAt(text, k + 1, pattern, p + 1, caseSensitive))
                    return true;
            return false;
        }
        char wanted = c;
        // A trailing backslash escapes nothing and stands for itself.
        if (c == '\\' && p + 1 < patternLength)
            wanted = pattern[++p];
        if (t >= textLength)
            return false;
        if (caseSensitive ? text[t] != wanted : literalLower(text[t]) != literalLower(wanted))
            return false;
        ++t;
        ++p;
    }
    return t == textLength;
}

inline bool literalIsPlainText(const char* pattern)
{
    for (size_t i = 0; pattern[i]; ++i)
        if (pattern[i] == '*' && pattern[i + 1] == '*' && (i == 0 || pattern[i - 1] != '\\'))
            return true;
    return false;
}

inline bool literalMatch(const char* pattern, const char* text, bool caseSensitive)
{
    if (literalIsPlainText(pattern))
        return caseSensitive ? CmStr(pattern).compare(text) == 0 : compareIgnoreCase(pattern, text) == 0;
    return literalMatchAt(text, 0, pattern, 0, caseSensitive);
}

} // namespace lumetra::testing
