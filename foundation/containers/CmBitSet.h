#pragma once
// CmBitSet: a resizable set of bits addressed by index (channel masks, selected rows and
// similar flag lists). A plain value: not reference-counted, usually held inside others.

#include "foundation/object/CmObject.h"

namespace lumetra {

class CmBitSet : public CmObject {
    LUMETRA_DECLARE_CLASS(CmBitSet, CmObject)
public:
    CmBitSet() = default;
    explicit CmBitSet(int32_t bitCount) { resize(bitCount); }
    CmBitSet(const CmBitSet& other);
    CmBitSet& operator=(const CmBitSet& other);
    ~CmBitSet() override;

    // Equal bit counts and equal bits. (isEqual stays identity.)
    bool operator==(const CmBitSet& other) const;
    bool operator!=(const CmBitSet& other) const { return !(*this == other); }

    // Grows the set to index + 1 bits first when needed. Negative indices are ignored.
    void set(int32_t index);
    // Nothing for an index outside the set.
    void clear(int32_t index);
    void clearAll();
    void setAll();
    // False outside the set.
    bool test(int32_t index) const;
    // Growing adds clear bits; shrinking drops the bits from n up. A failed allocation
    // leaves the set as it was.
    void resize(int32_t bitCount);

    int32_t getSize() const { return bitCount_; }
    int32_t getWordCount() const { return wordCount_; }
    // Bit n is the bit of value 2^(n mod 32) in word n / 32; null for an empty set.
    const uint32_t* getWords() const { return words_; }
    bool isEmpty() const;
    // Set bits among the indices 0 .. limit - 1; -1 means the whole set.
    int32_t countSet(int32_t limit = -1) const;
    // The lowest / highest set index; -2 when no bit is set.
    int32_t firstSet() const;
    int32_t lastSet() const;

    CmObject* clone() const override { return new CmBitSet(*this); }
    // int32 bit count in the stream's byte order, then the words, each least significant
    // byte first whatever the stream's order. False when the stream fails.
    bool write(FArchive& archive) override;
    // False when the stored form is cut short or its count is negative; the set is then
    // unchanged.
    bool read(FArchive& archive) override;
    // The bit count as the integer attribute "Bitsize" and the words as the byte block
    // "Bits", four bytes per word, least significant first. Loading without "Bitsize"
    // fails; without "Bits" (or with an empty one) the bits keep what they held within
    // the new count; a shorter "Bits" fills the words it covers.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    void clearTail();

    int32_t bitCount_ = 0;
    int32_t wordCount_ = 0;
    uint32_t* words_ = nullptr;
};

} // namespace lumetra
