#pragma once
// One class of the object model against its registered record, as the audio-editing tests
// check each of theirs: the chain of bases nearest first, the class name, the exact type test
// (case-sensitive, a base is not the class), isA over the chain, and a clone that is a new
// object of the class with one reference of its own.

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {

struct ClassCase {
    const char* name;
    std::vector<const char*> bases; // nearest first, ending in "CmObject"
    bool abstract = false;          // no instance and no clone
    bool cloned = true;             // false: the class's copy is not built (said where it is listed)
};

inline void expectClassServices(const ClassCase& entry)
{
    SCOPED_TRACE(entry.name);
    const FClass* record = FClassRegistry::getRegistry().findClass(entry.name);
    ASSERT_NE(record, nullptr) << "registered";
    std::vector<std::string> chain;
    for (const FClass* base = record->getBase(); base; base = base->getBase())
        chain.emplace_back(base->getName());
    EXPECT_EQ(chain, std::vector<std::string>(entry.bases.begin(), entry.bases.end()));
    CmObject* made = record->createInstance();
    if (entry.abstract) {
        EXPECT_EQ(made, nullptr) << "no instance of an abstract class";
        return;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getClassName(), entry.name);
    EXPECT_TRUE(made->isTypeOf(entry.name));
    EXPECT_FALSE(made->isTypeOf(entry.bases.front())) << "exact: a base is not the class";
    std::string lower(entry.name);
    lower[0] = char(lower[0] + ('a' - 'A'));
    EXPECT_FALSE(made->isTypeOf(lower.c_str())) << "case-sensitive";
    EXPECT_TRUE(made->isA(entry.name));
    std::vector<std::string> answered;
    for (const char* base : entry.bases)
        if (made->isA(base))
            answered.emplace_back(base);
    EXPECT_EQ(answered, chain) << "isA answers every base";
    EXPECT_FALSE(made->isA("PAudioClip"));
    EXPECT_FALSE(made->isA(lower.c_str()));
    if (!entry.cloned) {
        made->release();
        return;
    }
    CmObject* copy = made->clone();
    ASSERT_NE(copy, nullptr) << "every concrete class clones";
    EXPECT_NE(copy, made);
    EXPECT_STREQ(copy->getClassName(), entry.name);
    EXPECT_EQ(copy->getRetainCount(), 1);
    copy->release();
    made->release();
}

} // namespace lumetra::test
