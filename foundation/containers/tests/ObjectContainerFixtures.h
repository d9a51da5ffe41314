#pragma once
// Elements and archives for the object-container tests: a counted, value-ordered element,
// a counted intrusive link, and an archive that stores elements as their values and can
// be told to fail.

#include "foundation/containers/CmContainer.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/tests/MemoryByteStream.h"

#include <memory>
#include <ostream>
#include <vector>

namespace lumetra::testing {

// Counts the instances alive, so that tests see exactly what a container destroyed.
struct LiveCount {
    static inline int alive = 0;
};

// A reference-counted element ordered and compared by its value.
class Item : public FShared {
    LUMETRA_DECLARE_CLASS(Item, FShared)
public:
    explicit Item(int value = 0) : value(value) { ++LiveCount::alive; }
    Item(const Item& other) : FShared(other), value(other.value) { ++LiveCount::alive; }
    ~Item() override { --LiveCount::alive; }

    CmObject* clone() const override { return new Item(*this); }
    bool isEqual(const CmObject* other) const override
    {
        const auto* item = dynamic_cast<const Item*>(other);
        return item && item->value == value;
    }
    int32_t compare(const CmObject* other) const override
    {
        const auto* item = dynamic_cast<const Item*>(other);
        if (!item)
            return CmObject::compare(other);
        return value < item->value ? -1 : value > item->value ? 1 : 0;
    }
    std::ostream& printOn(std::ostream& out) const override
    {
        return out << "Item " << value << std::endl;
    }

    int value;
};

// A plain (uncounted) element: release destroys it.
class PlainItem : public CmObject {
    LUMETRA_DECLARE_CLASS(PlainItem, CmObject)
public:
    explicit PlainItem(int value = 0) : value(value) { ++LiveCount::alive; }
    PlainItem(const PlainItem& other) : CmObject(other), value(other.value) { ++LiveCount::alive; }
    ~PlainItem() override { --LiveCount::alive; }
    CmObject* clone() const override { return new PlainItem(*this); }
    int value;
};

template <class Base>
class CountedLink : public Base {
public:
    explicit CountedLink(int value = 0) : value(value) { ++LiveCount::alive; }
    CountedLink(const CountedLink& other) : Base(other), value(other.value) { ++LiveCount::alive; }
    ~CountedLink() override { --LiveCount::alive; }
    CmObject* clone() const override { return new CountedLink(*this); }
    bool isEqual(const CmObject* other) const override
    {
        const auto* link = dynamic_cast<const CountedLink*>(other);
        return link && link->value == value;
    }
    int value;
};
using DLink = CountedLink<CmIDLink>;
using SLink = CountedLink<CmILink>;

// The value of any of the elements above, -1 for anything else.
inline int valueOf(const CmObject* object)
{
    if (const auto* item = dynamic_cast<const Item*>(object))
        return item->value;
    if (const auto* item = dynamic_cast<const PlainItem*>(object))
        return item->value;
    if (const auto* link = dynamic_cast<const DLink*>(object))
        return link->value;
    if (const auto* link = dynamic_cast<const SLink*>(object))
        return link->value;
    return -1;
}

// The values of a container's elements in its iteration order.
inline std::vector<int> values(const CmContainer& container)
{
    std::vector<int> out;
    std::unique_ptr<CmIterator> it(container.newIterator());
    while (!it->isDone())
        out.push_back(valueOf(it->next()));
    return out;
}

// Element records are the element's value as an int32; reading makes a new Item. The
// record numbered `failAt` (from 0) does not come back.
class ItemArchive : public StreamOnlyArchive {
public:
    ItemArchive(MemoryByteStream* stream, bool writing) : StreamOnlyArchive(stream, writing) {}

    bool writeObject(CmObject* object, bool) override
    {
        ++written;
        return written - 1 != failAt && getStream()->writeInt32(valueOf(object));
    }
    CmObject* readObject(const char* expectedClassName, bool) override
    {
        expected = expectedClassName;
        int32_t value = 0;
        if (read++ == failAt || !getStream()->readInt32(value))
            return nullptr;
        return new Item(value);
    }

    int failAt = -1;
    int written = 0;
    int read = 0;
    const char* expected = nullptr;
};

} // namespace lumetra::testing
