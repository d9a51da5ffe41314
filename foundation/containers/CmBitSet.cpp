/*
 * Stores a growable set of bits in 32-bit words, bit i being bit i % 32 of word i / 32. Storage is
 * allocated and replaced in resize, which reports failure only by leaving the bit count unchanged,
 * so callers that must know compare the count afterwards. Comparing, counting and searching work
 * on whole words and rely on clear bits past the end; operations that could set such bits finish
 * with clearTail. The set is saved either to a byte stream or as attributes, in both cases the bit
 * count first and then the words.
 */
#include "foundation/containers/CmBitSet.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FAttributeAccess.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {
// Rounds up in 64 bits, since adding 31 to a count near INT32_MAX would overflow 32: 32 bits need
// one word, 33 need two.
int32_t wordsFor(int32_t bits) { return int32_t((int64_t(bits) + 31) / 32); }
uint32_t bitOf(int32_t index) { return uint32_t(1) << (index % 32); }
} // namespace

CmBitSet::CmBitSet(const CmBitSet& other) : CmObject(other)
{
    resize(other.bitCount_);
    if (wordCount_ == other.wordCount_ && words_)
        std::memcpy(words_, other.words_, size_t(wordCount_) * sizeof(uint32_t));
}

CmBitSet& CmBitSet::operator=(const CmBitSet& other)
{
    if (this == &other)
        return *this;
    // Dropping the old block first means that a failed allocation leaves an empty set, not the
    // former bits. With equal word counts the block is reused and nothing is allocated.
    if (wordCount_ != other.wordCount_)
        resize(0);
    resize(other.bitCount_);
    if (wordCount_ == other.wordCount_ && words_)
        std::memcpy(words_, other.words_, size_t(wordCount_) * sizeof(uint32_t));
    return *this;
}

CmBitSet::~CmBitSet() { std::free(words_); }

bool CmBitSet::operator==(const CmBitSet& other) const
{
    // Equal bit counts imply equal word counts, so the second range needs no length check.
    return bitCount_ == other.bitCount_ &&
           std::equal(words_, words_ + wordCount_, other.words_);
}

// Keeps the invariant: the bits of the last word at and above the bit count are clear.
void CmBitSet::clearTail()
{
    // For 40 bits the mask is 0xFF, keeping bits 32 to 39. A multiple of 32 has to be left out:
    // its mask would be 0 and wipe a fully used word.
    if (wordCount_ > 0 && bitCount_ % 32 != 0)
        words_[wordCount_ - 1] &= bitOf(bitCount_) - 1;
}

void CmBitSet::resize(int32_t n)
{
    if (n < 0)
        return;
    if (n == 0) {
        std::free(words_);
        words_ = nullptr;
        bitCount_ = wordCount_ = 0;
        return;
    }
    const int32_t words = wordsFor(n);
    if (words != wordCount_) {
        auto* block = static_cast<uint32_t*>(std::calloc(size_t(words), sizeof(uint32_t)));
        // The old block is still in place here, so a failed resize changes nothing.
        if (!block)
            return;
        if (words_)
            std::memcpy(block, words_, size_t(std::min(words, wordCount_)) * sizeof(uint32_t));
        std::free(words_);
        words_ = block;
        wordCount_ = words;
    }
    bitCount_ = n;
    clearTail();
}

void CmBitSet::set(int32_t index)
{
    // INT32_MAX is refused because the size it needs, index + 1, would overflow.
    if (index < 0 || index == INT32_MAX)
        return;
    // Setting bit 40 of an empty set resizes it to 41 bits, which is two words, and sets bit 8 of
    // word 1.
    if (index >= bitCount_) {
        resize(index + 1);
        if (index >= bitCount_)
            return; // no memory
    }
    words_[index / 32] |= bitOf(index);
}

void CmBitSet::clear(int32_t index)
{
    if (index >= 0 && index < bitCount_)
        words_[index / 32] &= ~bitOf(index);
}

void CmBitSet::clearAll()
{
    std::fill(words_, words_ + wordCount_, 0u);
}

void CmBitSet::setAll()
{
    // Fills whole words, bits past the end included, hence the clearTail that follows.
    std::fill(words_, words_ + wordCount_, ~0u);
    clearTail();
}

bool CmBitSet::test(int32_t index) const
{
    return words_ && index >= 0 && index < bitCount_ && (words_[index / 32] & bitOf(index));
}

bool CmBitSet::isEmpty() const
{
    return std::all_of(words_, words_ + wordCount_, [](uint32_t w) { return w == 0; });
}

// Counts the set bits below `limit`; -1 or a limit past the end means the whole set, any other
// negative gives 0.
int32_t CmBitSet::countSet(int32_t limit) const
{
    if (limit == -1 || limit > bitCount_)
        limit = bitCount_;
    if (limit <= 0)
        return 0;
    int32_t count = 0;
    const int32_t fullWords = limit / 32;
    for (int32_t w = 0; w < fullWords; ++w)
        count += std::popcount(words_[w]);
    // With limit 40, word 0 is counted whole and word 1 through the mask 0xFF. The test also
    // avoids reading past the block when the limit ends exactly on its last word.
    if (limit % 32)
        count += std::popcount(words_[fullWords] & (bitOf(limit) - 1));
    return count;
}

int32_t CmBitSet::firstSet() const
{
    for (int32_t w = 0; w < wordCount_; ++w)
        if (words_[w])
            return w * 32 + std::countr_zero(words_[w]);
    // An empty set yields -2, not -1.
    return -2;
}

int32_t CmBitSet::lastSet() const
{
    for (int32_t w = wordCount_ - 1; w >= 0; --w)
        if (words_[w])
            return w * 32 + 31 - std::countl_zero(words_[w]);
    return -2;
}

bool CmBitSet::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(bitCount_))
        return false;
    if (bitCount_ < 1)
        return true;
    // The count goes out in the stream's own byte order, the words always in order 0; read
    // switches at the same point. The caller's order is restored even when a write fails.
    const int16_t saved = stream->byteOrder;
    stream->byteOrder = 0;
    bool ok = true;
    for (int32_t w = 0; w < wordCount_ && ok; ++w)
        ok = stream->writeUInt32(words_[w]);
    stream->byteOrder = saved;
    return ok;
}

bool CmBitSet::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    // The words are collected before the set changes, growing as they arrive, so that a
    // damaged count costs no more memory than the stream holds.
    std::vector<uint32_t> words;
    words.reserve(size_t(std::min(wordsFor(count), 4096)));
    const int16_t saved = stream->byteOrder;
    stream->byteOrder = 0;
    bool ok = true;
    for (int32_t w = 0; w < wordsFor(count) && ok; ++w) {
        uint32_t word;
        ok = stream->readUInt32(word);
        words.push_back(word);
    }
    stream->byteOrder = saved;
    if (!ok)
        return false;
    // Up to here a failure leaves the set as it was, and a refused allocation does so too.
    resize(count);
    if (bitCount_ != count)
        return false;
    std::copy(words.begin(), words.end(), words_);
    // The stream may carry set bits past the count in its last word; they are dropped to keep the
    // invariant.
    clearTail();
    return true;
}

bool CmBitSet::saveAttributes(FAttributes& attributes)
{
    const FAttributeAccess* access = FAttributeAccess::get();
    if (!access || !access->setInt(attributes, "Bitsize", bitCount_))
        return false;
    // Bytes are laid out lowest first by shifting, so the result does not depend on the machine's
    // byte order: 0x00000100 becomes 0, 1, 0, 0.
    std::vector<uint8_t> bytes(size_t(wordCount_) * 4);
    for (int32_t w = 0; w < wordCount_; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[size_t(w) * 4 + size_t(b)] = uint8_t(words_[w] >> (8 * b));
    return access->setBinary(attributes, "Bits", bytes.data(), int32_t(bytes.size()));
}

bool CmBitSet::loadAttributes(FAttributes& attributes)
{
    const FAttributeAccess* access = FAttributeAccess::get();
    int64_t stored;
    if (!access || !access->getInt64(attributes, "Bitsize", stored))
        return false;
    const int32_t count = int32_t(uint32_t(stored));
    resize(std::max(count, 0));
    if (bitCount_ != std::max(count, 0))
        return false; // the heap refused the stored count
    if (count < 1)
        return true;
    // Capped at the bytes the words occupy, so that the loop below cannot index past them.
    const int32_t size = std::min(access->getBinarySize(attributes, "Bits"), wordCount_ * 4);
    if (size <= 0)
        return true;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!access->getBinary(attributes, "Bits", bytes.data(), size))
        return false;
    // Undoes the layout of saveAttributes: byte 5 belongs to word 1 at shift 8. Replacing one byte
    // at a time allows a block that ends within a word.
    for (int32_t i = 0; i < size; ++i) {
        const int32_t shift = 8 * (i % 4);
        uint32_t& word = words_[i / 4];
        word = (word & ~(0xFFu << shift)) | (uint32_t(bytes[size_t(i)]) << shift);
    }
    clearTail();
    return true;
}

void registerBitSetClasses()
{
    registerClass<CmBitSet>(CmObject::classRecord(), &createDefaultInstance<CmBitSet>);
}

} // namespace lumetra
