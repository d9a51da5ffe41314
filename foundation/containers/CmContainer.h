#pragma once
// CmContainer: the one protocol of every object container (lists, trees, arrays, hash
// tables), its iterator protocol, and the ownership mode that decides whether a container
// retains and releases its elements.
//
// Ownership modes:
//   0 none    neither retains nor releases; a copy adds the source's elements themselves.
//   1 owned   releases an element when it leaves; a copy adds clones.
//   2 shared  retains an element when it enters and releases it when it leaves; a copy
//             adds the source's elements, and so retains them.
// Owners set the mode right after construction, before filling the container.

#include "foundation/object/FShared.h"

namespace lumetra {

class FByteStream;

// A cursor over one container; the element at the position is always the one that next
// answers. The container is not retained and must outlive its iterators. Changes to the
// container are not announced to its iterators: each container says which removals its
// iterators survive.
class CmIterator {
public:
    CmIterator() = default;
    CmIterator(const CmIterator&) = delete;
    CmIterator& operator=(const CmIterator&) = delete;
    virtual ~CmIterator();

    // True when the position holds no element.
    virtual bool isDone() const = 0;
    // The element at the position, then one step forward (back); null when done.
    virtual CmObject* next() = 0;
    virtual CmObject* previous() = 0;
    // The element at the position, without moving; null when done.
    virtual CmObject* current() const = 0;
    // To the first (last) element; done when the container is empty.
    virtual void first() = 0;
    virtual void last() = 0;
};

class CmContainer : public FShared {
    LUMETRA_DECLARE_CLASS(CmContainer, FShared)
public:
    using Mode = int16_t;
    static constexpr Mode kModeNone = 0;
    static constexpr Mode kModeOwned = 1;
    static constexpr Mode kModeShared = 2;

    CmContainer() = default;
    // A container copies nothing of itself here: each concrete container fills its copy
    // through copyFrom, which takes over the source's mode.
    CmContainer(const CmContainer& other) : FShared(other) {}
    ~CmContainer() override = default;

    // The mode is a plain setting of the owner's; only copyFrom and readElements change
    // it themselves.
    Mode getOwnershipMode() const { return mode_; }
    void setOwnershipMode(Mode mode) { mode_ = mode; }

    // The size field: the element count of lists and trees, the slot count of arrays,
    // the bucket count of hash tables.
    virtual int32_t getSize() const;
    // The number of elements.
    virtual int32_t getCount() const;
    virtual bool isEmpty() const;

    // Puts an element in; false when refused (null, no room, a set's duplicate).
    virtual bool add(CmObject* element) = 0;
    // Takes one element out; each container says whether it matches by identity or by
    // equality.
    virtual bool remove(const CmObject* element) = 0;
    // Takes out the element at the position of an iterator over this very container;
    // false when the iterator has no element or belongs to another container.
    virtual bool removeCurrent(CmIterator& iterator) = 0;
    // Takes out the element with this index in iteration order; false out of range.
    virtual bool removeAt(int32_t index) = 0;
    // Takes out every element, releasing per mode.
    virtual void removeAll() = 0;

    // The generic forms below walk an iterator. Searches put the question to the object
    // searched for: object.isEqual(element).
    // Null outside [0, getSize()), and when there are fewer elements than the index.
    virtual CmObject* at(int32_t index) const;
    // The first element equal to the object; null for null or none.
    virtual CmObject* find(const CmObject* object) const;
    virtual bool contains(const CmObject* object) const;
    // True when this very object is an element.
    virtual bool containsIdentical(const CmObject* object) const;
    virtual int32_t occurrencesOf(const CmObject* object) const;
    // The iteration index of the first equal element; -1 for null or none.
    virtual int32_t indexOf(const CmObject* object) const;
    // A new iterator standing on the first element; the caller deletes it.
    virtual CmIterator* newIterator() const = 0;
    // Takes over the other's mode, then adds its elements in iteration order (clones of
    // them when the mode is now 1). Elements already here stay.
    virtual void copyFrom(const CmContainer& other);

    // The class name, " contains -", a line end, then every element's own printOn.
    std::ostream& printOn(std::ostream& out) const override;
    // The stored form of every container: int16 mode, int32 count, then count object
    // records (remembered). readElements adds with the mode at 0 and sets the stored mode
    // afterwards, so that objects fresh from the archive are not retained twice. An
    // element the container refuses fails the read; in mode 0 the references read are
    // lent to the archive (FArchive::lendObject).
    bool write(FArchive& archive) override { return writeElements(archive); }
    bool read(FArchive& archive) override { return readElements(archive); }
    bool writeElements(FArchive& archive) const;
    bool readElements(FArchive& archive);

    // As copyFrom, but the mode stays; clones are added when the mode is 1. True.
    bool addAll(const CmContainer& other);
    // The first element, in iteration order, for which predicate(element, argument)
    // answers true; null when none.
    CmObject* detect(bool (*predicate)(CmObject* element, void* argument), void* argument) const;
    // Release in modes 1 and 2; retain in mode 2.
    void releaseElement(CmObject* element) const;
    void retainElement(CmObject* element) const;
    // Reads a stored int16 mode into the container; false when the stream fails or the
    // value is no mode.
    bool readOwnershipMode(FByteStream& stream);

    static bool isValidMode(int32_t mode) { return mode >= kModeNone && mode <= kModeShared; }

protected:
    // Whether the container, in this mode, releases or destroys the element when it
    // leaves: then the reference an archive handed over on reading is the container's;
    // otherwise it is lent to the archive. Modes 1 and 2 here.
    virtual bool givesBack(Mode mode, const CmObject* element) const;
    // Whether a read element is one the container already chains (a stored reference back to
    // an element read before): a list that links its elements through them cannot hold one
    // twice. False here.
    virtual bool chainsAlready(const CmObject*) const { return false; }
    // Whether the container chains its elements through the elements themselves, so that
    // one may be in no other such container at the same time. False here.
    virtual bool chainsItsElements() const { return false; }
    // What copyFrom and addAll put into this container for one of the source's elements:
    // a clone in mode 1, the element itself otherwise; null to leave it out. The caller
    // holds a clone's reference until the container accepts it.
    virtual CmObject* copyOfElement(CmObject* element) const;
    // Adds the copies of every element of `other`; refused clones go back.
    void addCopiesOf(const CmContainer& other);
    // copyFrom for containers whose elements can be in one container only (intrusive
    // links): takes over the mode, and adds clones in mode 1 and nothing otherwise.
    void copyClonesOnly(const CmContainer& other);
    // Assignment copies nothing: concrete containers assign through removeAll and
    // copyFrom.
    CmContainer& operator=(const CmContainer&) { return *this; }

    int32_t size_ = 0;
    Mode mode_ = kModeNone;
};

} // namespace lumetra
