#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/containers/tests/ObjectContainerFixtures.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::DLink;
using testing::Item;
using testing::LiveCount;
using testing::SLink;
using testing::values;
using Values = std::vector<int>;

// A list of owned items with these values.
template <class List = CmLinkedList>
std::unique_ptr<List> ownedList(std::initializer_list<int> init)
{
    auto list = std::make_unique<List>();
    list->setOwnershipMode(CmContainer::kModeOwned);
    for (int v : init)
        list->add(new Item(v));
    return list;
}

// Head, tail and count agree with a walk along the next links.
template <class List>
void expectChainIntact(const List& list)
{
    std::unique_ptr<CmIterator> it(list.newIterator());
    int32_t n = 0;
    CmObject* last = nullptr;
    while (!it->isDone()) {
        last = it->next();
        ++n;
    }
    EXPECT_EQ(n, list.getCount());
    it->last();
    EXPECT_EQ(it->current(), last);
}

TEST(CmLinkedList, InsertionsByIndexAndReference)
{
    auto list = ownedList({2, 4});
    const struct {
        int32_t index;
        int value;
        bool accepted;
    } byIndex[] = {{0, 1, true}, {3, 5, true}, {2, 3, true}, {6, 9, false}, {-1, 9, false}};
    for (const auto& c : byIndex) {
        auto* item = new Item(c.value);
        EXPECT_EQ(list->insertAt(c.index, item), c.accepted) << c.index;
        if (!c.accepted)
            item->release();
    }
    EXPECT_EQ(values(*list), (Values{1, 2, 3, 4, 5}));
    EXPECT_FALSE(list->insertAt(0, nullptr));

    const Item three(3), absent(8);
    EXPECT_TRUE(list->insertAfter(&three, new Item(31)));
    EXPECT_TRUE(list->insertBefore(&three, new Item(29)));
    EXPECT_TRUE(list->insertAfter(list->at(list->getCount() - 1), new Item(6))); // new tail
    EXPECT_TRUE(list->insertBefore(list->at(0), new Item(0)));                  // new head
    Item refused(7);
    EXPECT_FALSE(list->insertAfter(&absent, &refused));
    EXPECT_FALSE(list->insertBefore(nullptr, &refused));
    EXPECT_EQ(values(*list), (Values{0, 1, 2, 29, 3, 31, 4, 5, 6}));
    expectChainIntact(*list);

    std::unique_ptr<CmIterator> it(list->newIterator());
    list->seek(*it, list->at(4));
    EXPECT_TRUE(list->insertBeforeCurrent(*it, new Item(28)));
    EXPECT_EQ(testing::valueOf(it->current()), 3); // insertions leave the iterator alone
    EXPECT_EQ(values(*list), (Values{0, 1, 2, 29, 28, 3, 31, 4, 5, 6}));

    CmLinkedList empty;
    EXPECT_FALSE(empty.insertAfter(&three, &refused));
    std::unique_ptr<CmIterator> done(empty.newIterator());
    EXPECT_FALSE(empty.insertBeforeCurrent(*done, &refused));
}

TEST(CmLinkedList, SortedInsertionKeepsEqualElementsAhead)
{
    const struct {
        int value;
        Values expected;
        int32_t at; // where the new element is
    } cases[] = {
        {3, {1, 3, 3, 3, 5}, 3}, // behind both threes
        {1, {1, 1, 3, 3, 5}, 0}, // before the head 1
        {5, {1, 3, 3, 5, 5}, 4}, // after the tail 5
        {4, {1, 3, 3, 4, 5}, 3},
        {0, {0, 1, 3, 3, 5}, 0},
    };
    for (const auto& c : cases) {
        auto list = ownedList({1, 3, 3, 5});
        auto* item = new Item(c.value);
        EXPECT_TRUE(list->addSorted(item));
        EXPECT_EQ(values(*list), c.expected) << c.value;
        EXPECT_EQ(list->at(c.at), item) << c.value;
        expectChainIntact(*list);
    }
    CmLinkedList empty;
    Item only(2);
    EXPECT_TRUE(empty.addSorted(&only));
    EXPECT_FALSE(empty.addSorted(nullptr));
    empty.removeAll();
}

TEST(CmLinkedList, RemovalsByIdentityPositionAndEnd)
{
    // Removal is by identity: an equal element elsewhere stays.
    auto* a = new Item(1);
    auto* b = new Item(2);
    CmLinkedList list;
    list.setOwnershipMode(CmContainer::kModeShared);
    list.add(a);
    list.add(b);
    list.add(a);
    EXPECT_EQ(a->getRetainCount(), 3);
    EXPECT_TRUE(list.removeAt(2)); // [A, B, A] -> [A, B]
    EXPECT_EQ(list.at(0), a);
    EXPECT_EQ(list.at(1), b);
    EXPECT_EQ(a->getRetainCount(), 2);
    Item equalToB(2);
    EXPECT_FALSE(list.remove(&equalToB));
    EXPECT_TRUE(list.remove(b));
    EXPECT_EQ(b->getRetainCount(), 1);
    EXPECT_FALSE(list.remove(nullptr));

    // removeFirst and removeLast hand the list's reference over.
    list.add(b);
    EXPECT_EQ(list.removeLast(), b);
    EXPECT_EQ(b->getRetainCount(), 2);
    b->release();
    EXPECT_EQ(list.removeFirst(), a);
    a->release();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);

    // On a one-element list either end leaves head and tail null.
    for (bool fromTail : {true, false}) {
        list.add(a);
        EXPECT_EQ(fromTail ? list.removeLast() : list.removeFirst(), a);
        a->release(); // the list's reference, handed over
        std::unique_ptr<CmIterator> it(list.newIterator());
        EXPECT_TRUE(it->isDone());
        it->last();
        EXPECT_TRUE(it->isDone());
    }
    list.add(b); // the list works again from empty
    EXPECT_EQ(list.at(0), b);
    list.removeAll();
    EXPECT_EQ(a->getRetainCount(), 1);
    EXPECT_EQ(b->getRetainCount(), 1);
    a->release();
    b->release();
}

TEST(CmLinkedList, ReplaceAtReleasesTheOldElement)
{
    const int before = LiveCount::alive;
    auto list = ownedList({1, 2, 3});
    auto* item = new Item(9);
    EXPECT_FALSE(list->replaceAt(3, item)); // index equal to count
    EXPECT_FALSE(list->replaceAt(0, nullptr));
    EXPECT_TRUE(list->replaceAt(1, item));
    EXPECT_EQ(values(*list), (Values{1, 9, 3}));
    EXPECT_EQ(LiveCount::alive - before, 3);
    // Replacing an element by itself keeps it.
    EXPECT_TRUE(list->replaceAt(1, item));
    EXPECT_EQ(values(*list), (Values{1, 9, 3}));
}

TEST(CmLinkedList, SinglyLinkedIteratorWalksBackFromTheHead)
{
    auto list = ownedList({1, 2, 3});
    std::unique_ptr<CmIterator> it(list->newIterator());
    it->last();
    EXPECT_EQ(testing::valueOf(it->previous()), 3);
    EXPECT_EQ(testing::valueOf(it->previous()), 2);
    EXPECT_EQ(testing::valueOf(it->previous()), 1); // the head answers and ends the walk
    EXPECT_TRUE(it->isDone());

    const Item two(2);
    EXPECT_EQ(list->find(&two), list->at(1));
    EXPECT_EQ(list->occurrencesOf(&two), 1);
    EXPECT_TRUE(list->contains(&two));
    list->seek(*it, &two); // not an element: seek is by identity
    EXPECT_TRUE(it->isDone());
}

TEST(CmLinkedList, AddAllSharesWithoutCloning)
{
    auto source = ownedList({1, 2});
    CmLinkedList target;
    target.setOwnershipMode(CmContainer::kModeShared);
    EXPECT_TRUE(target.addAll(*source));
    EXPECT_EQ(target.at(0), source->at(0));
    EXPECT_EQ(source->at(0)->getRetainCount(), 2);
    target.removeAll();
    EXPECT_EQ(source->at(0)->getRetainCount(), 1);

    // Assignment empties first, then copies.
    CmLinkedList assigned;
    assigned = static_cast<const CmLinkedList&>(*source);
    EXPECT_EQ(values(assigned), (Values{1, 2}));
    const CmLinkedList& same = assigned;
    assigned = same;
    EXPECT_EQ(values(assigned), (Values{1, 2}));
}

TEST(CmDLinkedList, InsertionsAtTheIteratorAndByReference)
{
    auto list = ownedList<CmDLinkedList>({2, 4});
    std::unique_ptr<CmIterator> it(list->newIterator());
    EXPECT_TRUE(list->insertBeforeCurrent(*it, new Item(1))); // new head
    it->last();
    EXPECT_TRUE(list->insertAfterCurrent(*it, new Item(5))); // new tail
    EXPECT_TRUE(list->insertBeforeCurrent(*it, new Item(3)));
    const Item five(5);
    EXPECT_TRUE(list->insertAfter(&five, new Item(6)));
    EXPECT_EQ(values(*list), (Values{1, 2, 3, 4, 5, 6}));
    expectChainIntact(*list);

    // Walking back follows the previous links.
    Values back;
    it->last();
    while (!it->isDone())
        back.push_back(testing::valueOf(it->previous()));
    EXPECT_EQ(back, (Values{6, 5, 4, 3, 2, 1}));
    Item spare(8);
    EXPECT_FALSE(list->insertAfterCurrent(*it, &spare)); // the iterator is done

    EXPECT_TRUE(list->removeAt(5));
    EXPECT_TRUE(list->removeAt(0));
    EXPECT_FALSE(list->removeAt(4));
    CmObject* two = list->removeFirst(); // the caller's now
    EXPECT_EQ(testing::valueOf(two), 2);
    two->release();
    EXPECT_EQ(values(*list), (Values{3, 4, 5}));
    expectChainIntact(*list);
}

// A link counted as a shared object is: the list's reference and its holders'.
template <class Base>
class SharedLink : public Base {
public:
    explicit SharedLink(int value) : value(value) {}
    CmObject* clone() const override { return new SharedLink(value); }
    void retain() override { ++references; }
    void release() override
    {
        if (--references == 0)
            delete this;
    }
    int32_t getRetainCount() const override { return references; }
    int value;
    int32_t references = 1;
};

// An archive whose records name links it holds, as a stored reference back to an object read
// before does: each read hands over a new reference to the link of that number. A number
// with kFresh added is a record of its own instead, whose data the archive reads into that
// link, as into an object just made (one at the address of an earlier one).
class ReferenceArchive : public testing::StreamOnlyArchive {
public:
    static constexpr int32_t kFresh = 0x100;
    ReferenceArchive(testing::MemoryByteStream* stream, std::vector<CmObject*> links)
        : StreamOnlyArchive(stream, false), links_(std::move(links))
    {
    }
    CmObject* readObject(const char*, bool) override
    {
        int32_t index = 0;
        if (!getStream()->readInt32(index))
            return nullptr;
        const bool fresh = index >= kFresh;
        index -= fresh ? kFresh : 0;
        if (index < 0 || size_t(index) >= links_.size())
            return nullptr;
        links_[size_t(index)]->retain();
        if (fresh && !readBody(links_[size_t(index)])) {
            links_[size_t(index)]->release();
            return nullptr;
        }
        return links_[size_t(index)];
    }

private:
    std::vector<CmObject*> links_;
};

// A stored list that names one of its links twice is refused at the second naming, whichever
// link it is (the only one, the head, the tail, one in the middle): the list keeps the links
// read before it, each chained once, and every reference the archive handed over comes back.
template <class List, class Link>
void expectALinkNamedTwiceIsRefused()
{
    struct Case {
        std::vector<int32_t> named;
        int32_t kept;
    };
    for (const Case& c : {Case{{0, 0}, 1}, Case{{0, 1, 0}, 2}, Case{{0, 1, 1}, 2}, Case{{0, 1, 2, 1}, 3},
                          Case{{0, 1, 2}, 3}}) {
        std::vector<Link*> links;
        std::vector<CmObject*> objects;
        for (int v = 0; v < 3; ++v) {
            links.push_back(new Link(v));
            objects.push_back(links.back());
        }
        std::vector<unsigned char> bytes = {0, 2, 0, 0, 0, uint8_t(c.named.size())};
        for (const int32_t n : c.named)
            bytes.insert(bytes.end(), {0, 0, 0, uint8_t(n)});
        {
            testing::MemoryByteStream stream(bytes);
            ReferenceArchive archive(&stream, objects);
            List list;
            EXPECT_EQ(list.read(archive), int32_t(c.named.size()) == c.kept) << ::testing::PrintToString(c.named);
            Values chained;
            for (auto* link = list.getFirst(); link && chained.size() < 8; link = link->getNext())
                chained.push_back(static_cast<Link*>(link)->value);
            Values expected;
            for (int32_t i = 0; i < c.kept; ++i)
                expected.push_back(c.named[size_t(i)]);
            EXPECT_EQ(chained, expected) << ::testing::PrintToString(c.named);
            EXPECT_EQ(list.getCount(), c.kept);
            expectChainIntact(list);
            for (int32_t i = 0; i < c.kept; ++i)
                EXPECT_EQ(links[size_t(c.named[size_t(i)])]->getRetainCount(), 2) << "the list's and the test's";
        }
        for (Link* link : links) {
            EXPECT_EQ(link->getRetainCount(), 1) << "every reference came back";
            link->release();
        }
    }
}

TEST(CmIDLinkedList, AStoredListThatNamesALinkTwiceIsRefused)
{
    expectALinkNamedTwiceIsRefused<CmIDLinkedList, SharedLink<CmIDLink>>();
}

TEST(CmILinkedList, AStoredListThatNamesALinkTwiceIsRefused)
{
    expectALinkNamedTwiceIsRefused<CmILinkedList, SharedLink<CmILink>>();
}

// The stored bytes of a list in shared mode naming these links.
std::vector<unsigned char> storedList(const std::vector<int32_t>& named)
{
    std::vector<unsigned char> bytes = {0, 2, 0, 0, 0, uint8_t(named.size())};
    for (const int32_t n : named)
        bytes.insert(bytes.end(), {0, 0, uint8_t(n >> 8), uint8_t(n)});
    return bytes;
}

// Two lists read from one archive: the second refuses, at its naming, a link the first holds,
// wherever it stands there (its only link, its head, its tail, one in the middle), and the
// first keeps its chain whole; links the first does not hold are read. Every reference the
// archive handed over comes back.
template <class List, class Link>
void expectALinkOfAnotherReadListIsRefused()
{
    struct Case {
        std::vector<int32_t> first, second;
        int32_t kept;
    };
    for (const Case& c : {Case{{0}, {0}, 0}, Case{{0}, {1, 0}, 1}, Case{{0, 1}, {1}, 0}, Case{{0, 1}, {2, 0}, 1},
                          Case{{0, 1, 2}, {1}, 0}, Case{{0, 1, 2}, {3, 2}, 1}, Case{{0}, {1, 2}, 2}}) {
        const std::string name = ::testing::PrintToString(c.first) + " then " + ::testing::PrintToString(c.second);
        std::vector<Link*> links;
        std::vector<CmObject*> objects;
        for (int v = 0; v < 4; ++v) {
            links.push_back(new Link(v));
            objects.push_back(links.back());
        }
        std::vector<unsigned char> bytes = storedList(c.first);
        const std::vector<unsigned char> second = storedList(c.second);
        bytes.insert(bytes.end(), second.begin(), second.end());
        {
            testing::MemoryByteStream stream(bytes);
            ReferenceArchive archive(&stream, objects);
            List first, later;
            EXPECT_TRUE(first.read(archive)) << name;
            EXPECT_EQ(later.read(archive), int32_t(c.second.size()) == c.kept) << name;
            const auto chained = [](const List& list) {
                Values shown;
                for (auto* link = list.getFirst(); link && shown.size() < 8; link = link->getNext())
                    shown.push_back(static_cast<Link*>(link)->value);
                return shown;
            };
            EXPECT_EQ(chained(first), Values(c.first.begin(), c.first.end())) << name;
            EXPECT_EQ(chained(later), Values(c.second.begin(), c.second.begin() + c.kept)) << name;
            expectChainIntact(first);
            expectChainIntact(later);
            for (const int32_t n : c.first)
                EXPECT_EQ(links[size_t(n)]->getRetainCount(), 2) << name << ": only the first list's and the test's";
        }
        for (Link* link : links) {
            EXPECT_EQ(link->getRetainCount(), 1) << name << ": every reference came back";
            link->release();
        }
    }
}

TEST(CmIDLinkedList, AStoredListRefusesALinkThatAnotherListReadFromTheSameFileHolds)
{
    expectALinkOfAnotherReadListIsRefused<CmIDLinkedList, SharedLink<CmIDLink>>();
}

TEST(CmILinkedList, AStoredListRefusesALinkThatAnotherListReadFromTheSameFileHolds)
{
    expectALinkOfAnotherReadListIsRefused<CmILinkedList, SharedLink<CmILink>>();
}

// A link a read list chained and that left it is one the file no longer has in a list once
// a record of its own is read into it (an object made at the address of a released one): a
// later list takes it. Named again without such a record, it is still refused.
TEST(CmIDLinkedList, ALinkReadAfreshIsTakenByALaterList)
{
    auto* link = new SharedLink<CmIDLink>(0);
    const int32_t fresh = ReferenceArchive::kFresh;
    for (const bool readAfresh : {true, false}) {
        std::vector<unsigned char> bytes = storedList({fresh});
        const std::vector<unsigned char> second = storedList({readAfresh ? fresh : 0});
        bytes.insert(bytes.end(), second.begin(), second.end());
        testing::MemoryByteStream stream(bytes);
        ReferenceArchive archive(&stream, {link});
        CmIDLinkedList first, later;
        EXPECT_TRUE(first.read(archive));
        CmIDLink* out = first.removeFirst();
        EXPECT_EQ(out, link);
        out->release();
        EXPECT_EQ(later.read(archive), readAfresh);
        EXPECT_EQ(later.getCount(), readAfresh ? 1 : 0);
        later.removeAll();
        EXPECT_EQ(link->getRetainCount(), 1);
    }
    link->release();
}

TEST(CmIDLinkedList, LinksChainThemselves)
{
    const int before = LiveCount::alive;
    {
        CmIDLinkedList list;
        list.setOwnershipMode(CmContainer::kModeOwned);
        auto* b = new DLink(2);
        auto* d = new DLink(4);
        EXPECT_TRUE(list.append(b));
        EXPECT_TRUE(list.addLast(d));
        EXPECT_TRUE(list.addFirst(new DLink(1)));
        EXPECT_TRUE(list.insertAfter(b, new DLink(3)));
        EXPECT_TRUE(list.insertBefore(list.getFirst(), new DLink(0)));
        EXPECT_TRUE(list.insertAfter(d, new DLink(5)));
        EXPECT_EQ(values(list), (Values{0, 1, 2, 3, 4, 5}));
        // Positions in the back half are walked from the tail.
        for (int32_t i = -1; i <= 6; ++i)
            EXPECT_EQ(testing::valueOf(list.at(i)), i >= 0 && i < 6 ? i : -1) << i;
        EXPECT_EQ(list.getFirst()->getPrevious(), nullptr);
        EXPECT_EQ(list.getLast()->getNext(), nullptr);
        CmObject notALink;
        EXPECT_FALSE(list.add(&notALink));
        EXPECT_EQ(list.getCount(), 6);

        // An unlinked link that is not the head is no member.
        DLink stranger(9);
        EXPECT_FALSE(list.unlink(&stranger));
        EXPECT_EQ(list.getCount(), 6);
        EXPECT_FALSE(list.unlink(nullptr));

        // removeEqual finds a member equal to the link, then unlinks the link itself.
        EXPECT_FALSE(list.containsEqual(&stranger));
        EXPECT_FALSE(list.removeEqual(&stranger));
        EXPECT_TRUE(list.removeEqual(d)); // released: owned
        EXPECT_EQ(values(list), (Values{0, 1, 2, 3, 5}));

        // The protocol's searches answer nothing; containsIdentical still works.
        EXPECT_EQ(list.find(b), nullptr);
        EXPECT_FALSE(list.contains(b));
        EXPECT_EQ(list.occurrencesOf(b), 0);
        EXPECT_TRUE(list.containsIdentical(b));
        EXPECT_EQ(list.indexOf(b), 2); // the generic indexOf asks the argument's isEqual

        // removeFirst hands the head over without releasing it.
        CmIDLink* head = list.removeFirst();
        EXPECT_EQ(testing::valueOf(head), 0);
        EXPECT_EQ(list.getFirst()->getPrevious(), nullptr);
        delete head;
        CmIDLink* tail = list.removeLast();
        EXPECT_EQ(list.getLast()->getNext(), nullptr);
        delete tail;
        EXPECT_TRUE(list.unlink(b));
        EXPECT_EQ(values(list), (Values{1, 3}));
        EXPECT_TRUE(list.removeAt(1));
        EXPECT_FALSE(list.removeAt(1));
        EXPECT_EQ(values(list), (Values{1}));
    }
    EXPECT_EQ(LiveCount::alive, before);
}

TEST(CmIDLinkedList, RemoveAllPerModeAndTakeOver)
{
    const int before = LiveCount::alive;
    std::vector<DLink*> links;
    {
        CmIDLinkedList list;
        for (int i = 0; i < 3; ++i) {
            links.push_back(new DLink(i));
            list.add(links.back());
        }
        list.removeAll(); // mode 0 touches no link
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(LiveCount::alive - before, 3);
        EXPECT_EQ(links[0]->getNext(), links[1]); // their own references stay

        CmIDLinkedList owned;
        owned.setOwnershipMode(CmContainer::kModeOwned);
        for (DLink* link : links)
            owned.add(link);
        EXPECT_FALSE(owned.takeOver(owned));
        CmIDLinkedList taker;
        EXPECT_TRUE(taker.takeOver(owned));
        EXPECT_TRUE(owned.isEmpty());
        EXPECT_EQ(taker.getOwnershipMode(), CmContainer::kModeOwned);
        EXPECT_EQ(values(taker), (Values{0, 1, 2}));

        // Copies are made of clones; a copy of a mode 0 list takes no link of the source.
        CmIDLinkedList copy(taker);
        EXPECT_EQ(values(copy), (Values{0, 1, 2}));
        EXPECT_FALSE(copy.containsIdentical(links[0]));
        CmIDLinkedList plain;
        plain.add(new DLink(7));
        CmIDLinkedList plainCopy(plain);
        EXPECT_TRUE(plainCopy.isEmpty());
        EXPECT_EQ(values(plain), (Values{7}));
        plain.setOwnershipMode(CmContainer::kModeOwned);
        // taker's removeAll (mode 1) deletes every link.
    }
    EXPECT_EQ(LiveCount::alive, before);
}

TEST(CmILinkedList, SinglyLinkedIntrusiveList)
{
    const int before = LiveCount::alive;
    {
        CmILinkedList list;
        list.setOwnershipMode(CmContainer::kModeOwned);
        for (int i = 1; i <= 4; ++i)
            EXPECT_TRUE(list.addLast(new SLink(i)));
        EXPECT_FALSE(list.addLast(nullptr));
        EXPECT_EQ(list.find(list.at(0)), nullptr);

        CmILink* last = list.removeLast();
        EXPECT_EQ(testing::valueOf(last), 4);
        EXPECT_EQ(list.getLast()->getNext(), nullptr);
        CmILink* first = list.removeFirst();
        EXPECT_EQ(first->getNext(), list.getFirst()); // left as it was
        // Appended again, a removed link's old next is cleared.
        EXPECT_TRUE(list.addLast(first));
        EXPECT_EQ(first->getNext(), nullptr);
        EXPECT_EQ(values(list), (Values{2, 3, 1}));

        SLink stranger(9);
        EXPECT_FALSE(list.removeObject(&stranger));
        EXPECT_TRUE(list.removeObject(static_cast<CmILink*>(list.at(1))));
        EXPECT_EQ(values(list), (Values{2, 1}));
        EXPECT_EQ(list.getLast(), first);

        std::unique_ptr<CmIterator> it(list.newIterator());
        it->last();
        EXPECT_EQ(it->previous(), first);
        EXPECT_EQ(testing::valueOf(it->previous()), 2);
        EXPECT_TRUE(it->isDone());
        delete last;

        CmILinkedList copy(list);
        EXPECT_EQ(values(copy), (Values{2, 1}));
    }
    EXPECT_EQ(LiveCount::alive, before);
}

}} // namespace
} // namespace lumetra
