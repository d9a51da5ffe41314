/*
 * Runs one set of expectations against two linked list types, so both must behave alike at their
 * edges. Elements are added at the tail, and removals by position, by value or from either end
 * must leave head and tail fit for the next add. Searches and accesses that miss answer the list's
 * own placeholder element, which callers can also write to.
 */
#include "foundation/containers/ValueLinkedList.h"

#include "foundation/containers/tests/CollectionContents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Holds no state: each test makes its own list of the type under test, named TypeParam.
template <class List>
class ValueListTest : public ::testing::Test {};
using ListKinds = ::testing::Types<ValueLinkedList<std::string>, ValueDLinkedList<std::string>>;
TYPED_TEST_SUITE(ValueListTest, ListKinds);

using Texts = std::vector<std::string>;

TYPED_TEST(ValueListTest, EmptyListAnswersThePlaceholder)
{
    TypeParam list;
    EXPECT_EQ(list.removeFirst(), "");
    EXPECT_EQ(list.removeLast(), "");
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_TRUE(list.isPlaceholder(list.first()));
    EXPECT_TRUE(list.isPlaceholder(list.last()));
    EXPECT_FALSE(list.removeAt(0));

    auto it = list.newIterator();
    EXPECT_TRUE(it->isDone());
    EXPECT_TRUE(list.isPlaceholder(it->next()));
    EXPECT_TRUE(list.isPlaceholder(it->previous()));
    EXPECT_TRUE(list.isPlaceholder(it->current()));

    // Written through the first-element reference, the placeholder answers every miss.
    list.first() = "none";
    // The write above changed no element count: the list is still empty, and both a removal and an
    // index past the end read the changed placeholder.
    EXPECT_EQ(list.removeFirst(), "none");
    EXPECT_EQ(list.at(3), "none");
    EXPECT_EQ(list.getCount(), 0);
}

TYPED_TEST(ValueListTest, RemovalsKeepHeadAndTailRight)
{
    TypeParam list;
    for (const char* s : {"a", "b", "c", "d", "e"})
        ASSERT_TRUE(list.add(s));
    EXPECT_EQ(list.getSize(), 5);

    EXPECT_EQ(list.removeFirst(), "a");
    EXPECT_EQ(list.removeLast(), "e");
    EXPECT_EQ(list.last(), "d");
    // b, c and d are left, so index 1 is c.
    EXPECT_TRUE(list.removeAt(1)); // the middle
    EXPECT_EQ(contents(list), (Texts{"b", "d"}));
    EXPECT_FALSE(list.removeAt(2));
    EXPECT_FALSE(list.removeAt(-1));
    // The tail must move back to b here, or the following add would link f behind a removed node.
    EXPECT_TRUE(list.removeAt(1)); // the tail
    EXPECT_EQ(list.last(), "b");
    list.add("f");
    EXPECT_EQ(contents(list), (Texts{"b", "f"}));
    EXPECT_TRUE(list.removeAt(0)); // the head
    EXPECT_EQ(list.first(), "f");
    EXPECT_EQ(list.last(), "f");
    // Removing the sole element has to reset both ends; the add of g then starts a fresh list.
    EXPECT_EQ(list.removeLast(), "f");
    EXPECT_TRUE(list.isEmpty());
    list.add("g");
    EXPECT_EQ(contents(list), (Texts{"g"}));
}

TYPED_TEST(ValueListTest, SearchesFindTheFirstEqual)
{
    TypeParam list;
    for (const char* s : {"x", "y", "x", "z"})
        list.add(s);
    EXPECT_EQ(list.indexOf("x"), 0);
    EXPECT_EQ(list.indexOf("z"), 3);
    EXPECT_EQ(list.indexOf("w"), -1);
    // Comparing addresses shows that find answers the stored element itself, and the one at index
    // 0 rather than its equal at index 2.
    EXPECT_EQ(&list.find("x"), &list.at(0));
    EXPECT_TRUE(list.isPlaceholder(list.find("w")));
    EXPECT_EQ(list.occurrencesOf("x"), 2);
    EXPECT_TRUE(list.contains("y"));
    EXPECT_EQ(list.at(2), "x");
    EXPECT_TRUE(list.isPlaceholder(list.at(4)));
    EXPECT_TRUE(list.remove("x"));
    EXPECT_EQ(contents(list), (Texts{"y", "x", "z"}));
    EXPECT_FALSE(list.remove("w"));

    // removeCurrent takes the first equal element, which may lie in front.
    auto it = list.newIterator();
    // The list is y, x, z: last() stands on z, and previous() answers z while stepping to x.
    it->last();
    it->previous(); // now on "x"
    EXPECT_TRUE(list.removeCurrent(*it));
    EXPECT_EQ(contents(list), (Texts{"y", "z"}));
}

TYPED_TEST(ValueListTest, IteratorWalksBothWaysAndCopiesKeepOrder)
{
    TypeParam list;
    for (const char* s : {"1", "2", "3"})
        list.add(s);
    auto it = list.newIterator();
    EXPECT_EQ(it->next(), "1");
    EXPECT_EQ(it->next(), "2");
    // Two next() calls have moved the iterator on to 3, and previous() answers where it stands
    // before stepping back.
    EXPECT_EQ(it->previous(), "3");
    EXPECT_EQ(it->previous(), "2");
    EXPECT_EQ(it->previous(), "1"); // from the head: done
    EXPECT_TRUE(it->isDone());
    it->last();
    EXPECT_EQ(it->current(), "3");
    it->first();
    EXPECT_EQ(it->current(), "1");

    list.placeholder() = "p";
    TypeParam copy(list);
    EXPECT_EQ(contents(copy), (Texts{"1", "2", "3"}));
    // A copy takes the elements but not the changed placeholder.
    EXPECT_EQ(copy.placeholder(), "");
    TypeParam assigned;
    assigned.add("old");
    // Assignment replaces what the target held, so "old" must be gone.
    assigned = list;
    EXPECT_EQ(contents(assigned), (Texts{"1", "2", "3"}));

    auto empty = list.newEmpty();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->add("n"));
    EXPECT_EQ(empty->getCount(), 1);
}

}} // namespace
} // namespace lumetra
