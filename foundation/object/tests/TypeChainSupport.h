#pragma once
// What every table of class identities asks of one declared class: its exact name, its
// chain of base names from the nearest to CmObject, isA and the exact name test for each
// name of that chain, and isA for none of the near names given.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/object/CmObject.h"

namespace lumetra::testing {

// The bases, nearest first, " > " between them.
inline std::string chainOf(const FTypeNames* names)
{
    std::ostringstream out;
    for (const FTypeNames* base = names->base; base; base = base->base)
        out << base->name << (base->base ? " > " : "");
    return out.str();
}

inline std::vector<std::string> splitChain(const char* chain)
{
    std::vector<std::string> names;
    std::string text(chain);
    for (size_t at = 0; at <= text.size();) {
        const size_t next = text.find(" > ", at);
        names.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + 3;
    }
    return names;
}

inline void expectDeclaredIdentity(const FTypeNames* names, const char* name, const char* chain,
                                   const std::vector<const char*>& notA)
{
    EXPECT_STREQ(names->name, name);
    EXPECT_EQ(chainOf(names), chain);
    EXPECT_TRUE(names->isTypeOf(name));
    EXPECT_TRUE(names->isA(name));
    for (const std::string& base : splitChain(chain)) {
        EXPECT_TRUE(names->isA(base.c_str())) << base;
        EXPECT_FALSE(names->isTypeOf(base.c_str())) << base;
    }
    for (const char* other : notA)
        EXPECT_FALSE(names->isA(other)) << other;
}

} // namespace lumetra::testing
