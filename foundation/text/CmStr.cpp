/*
 * Implements an owned, zero-terminated 8-bit text in one malloc block, with its searches,
 * comparisons, platform conversions and binary form. No length is stored: length() scans for the
 * zero at every call, so methods read it once into a local and an edit has to leave a terminator
 * in place. Inserting and replacing grow the block through setLength before bytes move; replacing,
 * erasing and trimming shrink it only after the remaining text is in its final position. Searches
 * and comparisons read one process-wide case switch on entry, so a change during a call does not
 * affect that call.
 */
#include "foundation/text/CmStr.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "platform/textcodec/PlatformString.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace lumetra {

namespace {

// Unsynchronised by design in the callers' protocol, but an atomic costs nothing here and
// keeps concurrent readers well-defined.
std::atomic<bool> caseSensitive{true};

// ASCII-only case mapping: the program runs in the "C" locale, where the standard mapping
// changes exactly these letters, and it is defined for every byte (the library's mapping of
// a negative char is not).
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }

// White space of the "C" locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t resolveLength(const char* text, int32_t length)
{
    // Null gives 0 whatever the length says, so callers need only test the result for 0 before
    // they touch the pointer.
    if (!text)
        return 0;
    return length < 0 ? static_cast<int32_t>(std::strlen(text)) : length;
}

bool sameChar(char a, char b, bool exact)
{
    return exact ? a == b : upperAscii(a) == upperAscii(b);
}

bool sameChars(const char* a, const char* b, int32_t n, bool exact)
{
    if (exact)
        return std::memcmp(a, b, size_t(n)) == 0;
    for (int32_t i = 0; i < n; ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Lengths add up in 64 bits so that nothing wraps; a text stays below 2 GiB.
bool fits(int64_t length) { return length >= 0 && length < INT32_MAX; }

} // namespace

int32_t compareIgnoreCaseN(const char* a, const char* b, int32_t n)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    // The end test stands after the inequality test: once both characters are equal and zero, both
    // texts have ended. Characters are signed here, so a byte above 127 orders even before the end
    // of a text: "a" against "a" followed by byte 128 compares 0 with -128 and answers 1.
    for (int32_t i = 0; i < n; ++i) {
        const auto ca = static_cast<signed char>(lowerAscii(a[i]));
        const auto cb = static_cast<signed char>(lowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

int32_t compareIgnoreCase(const char* a, const char* b)
{
    return compareIgnoreCaseN(a, b, INT32_MAX);
}

const char* const CmStr::emptyText = "";

const CmStr& CmStr::emptyValue()
{
    // Built on first use, so code running during static initialisation elsewhere can already ask
    // for it.
    static const CmStr value;
    return value;
}

// Relaxed order is enough because the flag publishes no other data; readers need only a whole
// value.
void CmStr::setCaseSensitive(bool on) { caseSensitive.store(on, std::memory_order_relaxed); }

bool CmStr::isCaseSensitive() { return caseSensitive.load(std::memory_order_relaxed); }

CmStr::CmStr(const char* text, int32_t length) { assign(text, length); }

CmStr::CmStr(const CmStr& other) { assign(other.text_); }

CmStr::CmStr(const CmStr& other, int32_t length)
{
    // The source's length bounds the copy, so a count beyond it cannot read past its block.
    const int32_t available = other.length();
    assign(other.text_, length < 0 || length > available ? available : length);
}

CmStr::CmStr(const CmStrRef& ref) { assign(ref.start, ref.start ? ref.length : 0); }

CmStr::CmStr(int32_t count, char c) { assign(c, count); }

CmStr::~CmStr() { std::free(text_); }

CmStr& CmStr::operator=(CmStr&& other) noexcept
{
    if (this != &other) {
        std::free(text_);
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

int32_t CmStr::length() const { return text_ ? static_cast<int32_t>(std::strlen(text_)) : 0; }

void CmStr::freeBlock()
{
    std::free(text_);
    text_ = nullptr;
}

bool CmStr::resizeBlock(int32_t bytes)
{
    // The result goes into a separate pointer because a failed realloc returns null and leaves the
    // old block allocated; storing it directly in text_ would lose that block.
    char* block = static_cast<char*>(std::realloc(text_, size_t(bytes)));
    if (!block)
        return false;
    // A fresh block holds undefined bytes. The zero makes it a valid empty text, so length() can
    // scan it and insert can move its terminator.
    if (!text_)
        block[0] = 0;
    text_ = block;
    return true;
}

bool CmStr::setLength(int32_t n)
{
    // fits also refuses INT32_MAX, which keeps n + 1 below from overflowing.
    if (n < 0 || !fits(n))
        return false;
    if (n == 0) {
        freeBlock();
        return true;
    }
    const int32_t old = length();
    if (!resizeBlock(n + 1))
        return false;
    // Shrinking cuts off the old terminator, so a new one is written. After growing, the old
    // terminator still stands and length() still answers the old length; the caller must fill the
    // added bytes and write the new end.
    if (n < old)
        text_[n] = 0;
    return true;
}

// The editing operations copy a source that lies inside this value's own block first:
// resizing the block would otherwise leave them reading freed memory.
bool CmStr::isInside(const char* text) const
{
    // Compared as integers, since ordering pointers into unrelated blocks has no dependable result
    // in C++. The range includes the terminating zero, so a pointer to the end of the text counts
    // as inside too.
    const auto p = reinterpret_cast<uintptr_t>(text);
    const auto b = reinterpret_cast<uintptr_t>(text_);
    return text_ && text && p >= b && p <= b + uintptr_t(length());
}

void CmStr::assign(const char* text, int32_t length)
{
    if (text && text == text_)
        return;
    const int32_t n = resolveLength(text, length);
    if (n == 0) {
        freeBlock();
        return;
    }
    if (isInside(text)) {
        const CmStr copy(text, n);
        assign(copy.text_, n);
        return;
    }
    // A block already holding n characters is reused without reallocating. On failure the old text
    // remains.
    if (n != this->length() && !setLength(n))
        return;
    std::memcpy(text_, text, size_t(n));
    text_[n] = 0;
}

void CmStr::assign(const CmStr& other)
{
    if (&other != this)
        assign(other.text_);
}

void CmStr::assign(char c, int32_t count)
{
    if (count <= 0) {
        freeBlock();
        return;
    }
    if (count != length() && !setLength(count))
        return;
    std::memset(text_, c, size_t(count));
    text_[count] = 0;
}

void CmStr::assignTranslated(UTranslatedString& translated) { assign(translated.getText()); }

// Appending is inserting at the end, except that a value's own block appends nothing.
void CmStr::append(const char* text, int32_t length)
{
    if (text && text != text_)
        insert(this->length(), text, length);
}

void CmStr::append(const CmStr& other)
{
    if (&other != this)
        append(other.text_);
}

void CmStr::append(char c, int32_t count) { insert(length(), c, count); }

void CmStr::insert(int32_t position, const char* text, int32_t length)
{
    const int32_t old = this->length();
    if (position < 0 || position > old)
        return;
    const int32_t n = resolveLength(text, length);
    if (n == 0)
        return;
    if (isInside(text)) {
        const CmStr copy(text, n);
        insert(position, copy.text_, n);
        return;
    }
    // The sum is formed in 64 bits, so two large lengths are refused here instead of wrapping to a
    // negative size.
    if (!fits(int64_t(old) + n) || !setLength(old + n))
        return;
    // The extra byte carries the terminator along, and memmove is needed because the ranges may
    // overlap. Inserting "XY" at 2 in "abcd" moves the 3 bytes of "cd" and its zero from 2 to 4,
    // giving "abXYcd".
    std::memmove(text_ + position + n, text_ + position, size_t(old - position + 1));
    std::memcpy(text_ + position, text, size_t(n));
}

void CmStr::insert(int32_t position, char c, int32_t count)
{
    if (count > 0) {
        const CmStr repeated(count, c);
        // The length is measured again rather than taken from count: if building the run failed,
        // it is empty and nothing is inserted.
        insert(position, repeated.text_, repeated.length());
    }
}

void CmStr::replace(int32_t position, int32_t count, const char* text, int32_t length)
{
    const int32_t old = this->length();
    if (position < 0 || position > old)
        return;
    // A count reaching past the end stops at the end rather than moving bytes outside the
    // block.
    count = std::clamp(count, 0, old - position);
    const int32_t n = resolveLength(text, length);
    if (isInside(text)) {
        const CmStr copy(text, n);
        replace(position, count, copy.text_, n);
        return;
    }
    const int64_t result = int64_t(old) - count + n;
    if (!fits(result))
        return;
    // Growth comes before the move, which writes beyond the old end; shrinking waits until after
    // it, or the tail would be cut off before it was moved. Replacing 2 characters at 1 in
    // "abcdef" by "XYZ" grows the text to 7, moves "def" and its zero from 3 to 4, and gives
    // "aXYZdef".
    if (result > old && !setLength(int32_t(result)))
        return;
    if (!text_)
        return; // nothing replaced by nothing
    std::memmove(text_ + position + n, text_ + position + count, size_t(old - position - count + 1));
    if (n > 0)
        std::memcpy(text_ + position, text, size_t(n));
    if (result < old)
        setLength(int32_t(result));
}

void CmStr::replace(int32_t position, int32_t count, const CmStr& text)
{
    if (&text == this) {
        const CmStr copy(text);
        replace(position, count, copy.text_, copy.length());
    } else {
        replace(position, count, text.text_, text.length());
    }
}

void CmStr::replace(int32_t position, int32_t count, char c, int32_t repeat)
{
    const CmStr repeated(repeat, c);
    replace(position, count, repeated.text(), repeated.length());
}

void CmStr::replaceChar(char from, char to)
{
    if (isEmpty() || from == to)
        return;
    for (char* p = text_; *p; ++p)
        if (*p == from)
            *p = to;
}

void CmStr::erase(int32_t position, int32_t count)
{
    const int32_t old = length();
    if (position < 0 || position > old)
        return;
    if (count < 0)
        count = old - position;
    if (count == 0 || int64_t(position) + count > old)
        return;
    // Moves the tail with its terminator: erasing 2 characters at 1 from "abcdef" moves 4 bytes
    // from 3 to 1 and leaves "adef".
    std::memmove(text_ + position, text_ + position + count, size_t(old - position - count + 1));
    setLength(old - count); // a smaller block; the text is already right if that fails
}

void CmStr::adopt(char*& block)
{
    // The block taken over must be zero-terminated, because length() finds its end by scanning,
    // and it is later released with free. A null block simply makes the value empty.
    std::free(text_);
    text_ = block;
    block = nullptr;
}

void CmStr::format(const char* format, ...)
{
    // The result is built on the stack and assigned afterwards, so the arguments may point into
    // this value's own text.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    assign(buffer);
}

void CmStr::toLower()
{
    if (text_)
        for (char* p = text_; *p; ++p)
            *p = lowerAscii(*p);
}

void CmStr::toUpper()
{
    if (text_)
        for (char* p = text_; *p; ++p)
            *p = upperAscii(*p);
}

void CmStr::trim()
{
    const int32_t old = length();
    int32_t first = 0;
    while (first < old && isSpace(text_[first]))
        ++first;
    int32_t end = old;
    while (end > first && isSpace(text_[end - 1]))
        --end;
    // Nothing to cut. An empty value that still owns a block gives it up here.
    if (first == 0 && end == old) {
        if (old == 0)
            freeBlock();
        return;
    }
    // The text is moved and terminated before the block shrinks, so it is right even if resizing
    // fails. For two spaces, "ab" and one space, first is 2 and end is 4: two characters move to
    // the front.
    std::memmove(text_, text_ + first, size_t(end - first));
    text_[end - first] = 0;
    setLength(end - first);
}

int32_t CmStr::find(const char* text, int32_t length) const
{
    const int32_t n = resolveLength(text, length);
    const int32_t own = this->length();
    if (n == 0)
        return -1;
    const bool exact = isCaseSensitive();
    for (int32_t p = 0; p + n <= own; ++p)
        if (sameChars(text_ + p, text, n, exact))
            return p;
    return -1;
}

int32_t CmStr::findChar(char c) const
{
    const bool exact = isCaseSensitive();
    const int32_t own = length();
    for (int32_t p = 0; p < own; ++p)
        if (sameChar(text_[p], c, exact))
            return p;
    return -1;
}

int32_t CmStr::findLast(const char* text, int32_t length) const
{
    const int32_t n = resolveLength(text, length);
    if (isEmpty() || n == 0)
        return -1;
    const bool exact = isCaseSensitive();
    // A text longer than this value makes the start negative, so the loop never runs.
    for (int32_t p = this->length() - n; p >= 0; --p)
        if (sameChars(text_ + p, text, n, exact))
            return p;
    return -1;
}

int32_t CmStr::findLastChar(char c) const
{
    const bool exact = isCaseSensitive();
    for (int32_t p = length() - 1; p >= 0; --p)
        if (sameChar(text_[p], c, exact))
            return p;
    return -1;
}

CmStr CmStr::mid(int32_t position, int32_t count) const
{
    const int32_t own = length();
    if (position < 0 || position >= own)
        return CmStr();
    // A count that is negative or too large means the rest: mid(4, 10) of "abcdef" gives "ef". The
    // 64-bit sum keeps a huge count from wrapping.
    if (count < 0 || int64_t(position) + count > own)
        count = own - position;
    return CmStr(text_ + position, count);
}

CmStrRef CmStr::subRef(int32_t position, int32_t count) const
{
    const int32_t own = length();
    if (own == 0)
        return CmStrRef{emptyText, 0, this};
    // Unlike mid, an outside position is pulled to the nearest character and a negative count
    // becomes 0: subRef(9, 5) of "abc" gives the one character "c".
    position = std::clamp(position, 0, own - 1);
    count = std::clamp(count, 0, own - position);
    return CmStrRef{text_ + position, count, this};
}

void CmStr::forEachPiece(char separator, void (*piece)(void*, const char*, int32_t),
                         void* context) const
{
    const CmStr copy(*this); // the callback may change this value
    const int32_t own = copy.length();
    const bool exact = isCaseSensitive();
    int32_t start = 0;
    // The loop runs one step past the last character, so the end closes the final piece as a
    // separator would. With a comma, "a, ,b" yields "a" and "b"; the blank piece trims to nothing.
    // Pieces are not zero-terminated and point into the local copy, so the callback must not keep
    // the pointer.
    for (int32_t p = 0; p <= own; ++p) {
        if (p < own && !sameChar(copy.text_[p], separator, exact))
            continue;
        int32_t first = start, end = p;
        while (first < end && isSpace(copy.text_[first]))
            ++first;
        while (end > first && isSpace(copy.text_[end - 1]))
            --end;
        if (end > first)
            piece(context, copy.text_ + first, end - first);
        start = p + 1;
    }
}

int32_t CmStr::compare(const char* text) const
{
    if (!text)
        text = emptyText;
    if (isCaseSensitive())
        return std::strcmp(this->text(), text); // compares as unsigned bytes
    return compareIgnoreCase(this->text(), text);
}

int32_t CmStr::compareN(const char* text, int32_t n) const
{
    if (!text)
        text = emptyText;
    const int32_t own = length();
    const bool whole = n < 0;
    if (whole)
        n = static_cast<int32_t>(std::strlen(text));
    // Only characters present in this value are compared. "abc" against "abcd" with n = 4 compares
    // 3 and answers 0; with n = -1 the lengths decide as well and the answer is -1.
    const int32_t count = std::min(n, own);
    const int32_t result = isCaseSensitive() ? std::strncmp(this->text(), text, size_t(count))
                                             : compareIgnoreCaseN(this->text(), text, count);
    if (result != 0 || !whole)
        return result;
    return own < n ? -1 : (own > n ? 1 : 0);
}

unsigned char* CmStr::toPascal(unsigned char* buffer) const
{
    // The length has to fit the single leading byte, so longer texts are cut at 255 characters. No
    // terminator is written.
    const int32_t n = std::min(length(), 255);
    buffer[0] = static_cast<unsigned char>(n);
    if (n > 0)
        std::memcpy(buffer + 1, text_, size_t(n));
    return buffer;
}

void CmStr::assignPascal(const unsigned char* text)
{
    if (!text)
        assign(nullptr);
    else
        assign(reinterpret_cast<const char*>(text + 1), text[0]);
}

uint32_t CmStr::resolveEncoding(uint32_t encoding)
{
    if (encoding != kEncodingDefault)
        return encoding;
    return UTranslator::instance().isLanguage("jp") ? kEncodingShiftJisX0213 : kEncodingMacRoman;
}

bool CmStr::assignCFString(const PlatformString& string, uint32_t encoding)
{
    std::string bytes;
    if (string.isNull() || !string.toBytes(resolveEncoding(encoding), bytes))
        return false;
    // Converted into a block of its own, which stays even for an empty string.
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!block)
        return false;
    // The copied size includes the terminator. A zero byte within the converted bytes would end
    // the text there.
    std::memcpy(block, bytes.c_str(), bytes.size() + 1);
    adopt(block);
    return true;
}

PlatformString CmStr::createCFString(uint32_t encoding) const
{
    return PlatformString::fromBytes(text(), resolveEncoding(encoding));
}

std::ostream& CmStr::printOn(std::ostream& out) const { return out << text(); }

bool CmStr::writeRaw(FByteStream& stream) const
{
    // The stored count includes the zero, so the longest text accepted has 9999 characters.
    if (text_ && int64_t(length()) + 1 > kMaxStoredLength)
        return false;
    return stream.writeCString(text_);
}

bool CmStr::readRaw(FByteStream& stream)
{
    int32_t n;
    // A failed or oversized count returns before the block is freed, so the old text survives; a
    // negative count is refused only after the value has been emptied.
    if (!stream.readLong(n) || n > kMaxStoredLength)
        return false;
    freeBlock();
    if (n == 0)
        return true;
    if (n < 0)
        return false;
    // Zeroed, so that a short read leaves no undefined bytes in the text.
    char* block = static_cast<char*>(std::calloc(size_t(n), 1));
    if (!block)
        return false;
    const bool complete = stream.readBytes(block, n);
    // The last stored byte should be the zero; it is forced, so that length() cannot run past the
    // block whatever the stream held.
    block[n - 1] = 0;
    text_ = block;
    return complete;
}

bool CmStr::write(FArchive& archive) const
{
    FByteStream* stream = archive.getStream();
    return stream && writeRaw(*stream);
}

bool CmStr::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && readRaw(*stream);
}

CmStr operator+(const CmStr& a, const CmStr& b)
{
    CmStr result(a);
    result.append(b.text());
    return result;
}

CmStr operator+(const CmStr& a, const char* b)
{
    CmStr result(a);
    result.append(b);
    return result;
}

CmStr operator+(const char* a, const CmStr& b)
{
    CmStr result(a);
    result.append(b.text());
    return result;
}

CmStr operator+(const CmStr& a, char b)
{
    CmStr result(a);
    result.append(b, 1);
    return result;
}

CmStr operator+(char a, const CmStr& b)
{
    CmStr result(1, a);
    result.append(b.text());
    return result;
}

} // namespace lumetra
