#pragma once
// The list and block objects that attribute trees make for their members: value lists
// walked by a cursor (integers, doubles, caller's texts, caller's objects), the list of
// sub-trees, and a block of the caller's bytes.

#include "foundation/containers/ValueArray.h"
#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class CmArray;
class FAttributes;

// A growable typed array (growth step 10) and the cursor: the index of the element that
// the next walk step hands out. Reading outside the list answers a zero element.
template <class T>
class FValueListOf : public CmObject {
public:
    FValueListOf() : elements_(0, 10) {}
    FValueListOf(const FValueListOf& other) = default;

    int32_t getCount() const { return elements_.getCount(); }
    T at(int32_t index) const
    {
        return index >= 0 && index < getCount() ? elements_.at(index) : T{};
    }
    // False only when the array cannot grow.
    bool append(T value) { return elements_.add(value); }
    // While the cursor is inside the list: its element, one step on, true. At the end the
    // cursor goes back to 0 and the answer is false, so that the next walk starts over.
    bool getNext(T& out)
    {
        if (cursor_ >= 0 && cursor_ < getCount()) {
            out = at(cursor_++);
            return true;
        }
        cursor_ = 0;
        return false;
    }
    int32_t getCursor() const { return cursor_; }
    void rewind() { cursor_ = 0; }

private:
    // The value containers have no const element access; reading changes nothing.
    mutable ValueArray<T> elements_;
    int32_t cursor_ = 0;
};

class FIntList : public FValueListOf<int64_t> {
    LUMETRA_DECLARE_CLASS(FIntList, CmObject)
public:
    CmObject* clone() const override { return new FIntList(*this); }
};

class FFloatList : public FValueListOf<double> {
    LUMETRA_DECLARE_CLASS(FFloatList, CmObject)
public:
    CmObject* clone() const override { return new FFloatList(*this); }
};

// The characters belong to the caller, who keeps them alive while the list is used.
class FStringList : public FValueListOf<const char*> {
    LUMETRA_DECLARE_CLASS(FStringList, CmObject)
public:
    CmObject* clone() const override { return new FStringList(*this); }
};

// No reference is taken on the objects.
class FObjectList : public FValueListOf<CmObject*> {
    LUMETRA_DECLARE_CLASS(FObjectList, CmObject)
public:
    CmObject* clone() const override { return new FObjectList(*this); }
};

// Sub-trees in an owning array (growth step 10); a copy clones them and keeps the cursor.
class FSubList : public CmObject {
    LUMETRA_DECLARE_CLASS(FSubList, CmObject)
public:
    FSubList();
    FSubList(const FSubList& other);
    FSubList& operator=(const FSubList&) = delete;
    ~FSubList() override;
    CmObject* clone() const override { return new FSubList(*this); }

    int32_t getCount() const;
    FAttributes* at(int32_t index) const;
    // Takes over the caller's reference; false (the reference stays the caller's) for null.
    bool append(FAttributes* tree);
    // The tree at the cursor with one more reference for the caller, cursor one step on;
    // at the end the cursor goes back to 0 and the answer is null.
    FAttributes* getNext();
    int32_t getCursor() const { return cursor_; }
    void rewind() { cursor_ = 0; }

private:
    CmArray* trees_;
    int32_t cursor_ = 0;
};

// The caller's bytes, which must outlive the block; a copy points at the same bytes.
class FBuffer : public CmObject {
    LUMETRA_DECLARE_CLASS(FBuffer, CmObject)
public:
    FBuffer() = default;
    FBuffer(const void* bytes, int32_t size) : bytes_(bytes), size_(bytes ? size : 0) {}
    FBuffer(const FBuffer& other) = default;
    CmObject* clone() const override { return new FBuffer(*this); }

    const void* getBytes() const { return bytes_; }
    int32_t getSize() const { return size_; }

private:
    const void* bytes_ = nullptr;
    int32_t size_ = 0;
};

} // namespace lumetra
