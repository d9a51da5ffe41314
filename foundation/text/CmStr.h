#pragma once
// CmStr: the system's plain text value. One pointer to a zero-terminated block of 8-bit
// characters on the heap, or null; null is the empty text. Copies copy the characters.
//
// Lengths are signed 32-bit; a length below 0 means "up to the terminating zero". The
// block comes from the plain heap functions, so exhaustion shows as a false result (or an
// unchanged value) instead of an exception.

#include <cstdint>
#include <iosfwd>

namespace lumetra {

class CmStr;
class FArchive;
class FByteStream;
class PlatformString;
struct UTranslatedString;

// A range of characters inside a CmStr; valid only while its owner is unchanged.
struct CmStrRef {
    const char* start = nullptr;
    int32_t length = 0;
    const CmStr* owner = nullptr;
};

// Platform text-encoding numbers accepted by the platform conversions.
inline constexpr uint32_t kEncodingMacRoman = 0;
inline constexpr uint32_t kEncodingShiftJisX0213 = 0x0628;
// Shift-JIS when the user-interface language is "jp", Mac Roman otherwise.
inline constexpr uint32_t kEncodingDefault = 65535;

// Case-insensitive comparisons of zero-terminated texts: ASCII letters fold to lower case
// and the characters compare as signed 8-bit values (so 128-255 order before 0-127).
// Answer -1, 0 or 1; null compares as "". Never affected by the case switch.
int32_t compareIgnoreCase(const char* a, const char* b);
// The same for at most n characters: 0 after n equal characters.
int32_t compareIgnoreCaseN(const char* a, const char* b, int32_t n);

class CmStr {
public:
    // The process-wide empty text, for code that needs characters where a value has none.
    static const char* const emptyText;
    // The process-wide empty value, handed out by reference where there is no text to give.
    static const CmStr& emptyValue();

    constexpr CmStr() noexcept = default;
    CmStr(const char* text, int32_t length = -1);
    CmStr(const CmStr& other);
    CmStr(const CmStr& other, int32_t length);
    explicit CmStr(const CmStrRef& ref);
    CmStr(int32_t count, char c);
    CmStr(CmStr&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    ~CmStr();

    CmStr& operator=(const CmStr& other)
    {
        assign(other);
        return *this;
    }
    CmStr& operator=(CmStr&& other) noexcept;
    CmStr& operator=(const char* text)
    {
        assign(text);
        return *this;
    }
    CmStr& operator+=(const CmStr& other)
    {
        append(other);
        return *this;
    }
    CmStr& operator+=(const char* text)
    {
        append(text);
        return *this;
    }
    CmStr& operator+=(char c)
    {
        append(c, 1);
        return *this;
    }

    // Characters ("" when empty), never null.
    const char* text() const { return text_ ? text_ : emptyText; }
    // The block itself: null when the value has none (an empty value may still have one).
    const char* block() const { return text_; }
    int32_t length() const;
    bool isEmpty() const { return !text_ || !*text_; }
    char operator[](int32_t index) const { return text()[index]; }

    // --- Assignment and editing -------------------------------------------------------
    // Nothing when `text` is this value's own block; length 0 leaves the value empty.
    void assign(const char* text, int32_t length = -1);
    void assign(const CmStr& other);
    void assign(char c, int32_t count);
    void assignTranslated(UTranslatedString& translated);
    // Nothing when `text` is this value's own block (appending a value to itself).
    void append(const char* text, int32_t length = -1);
    void append(const CmStr& other);
    void append(char c, int32_t count = 1);
    // Position outside 0 .. length: nothing.
    void insert(int32_t position, const char* text, int32_t length = -1);
    void insert(int32_t position, char c, int32_t count);
    // Replaces `count` characters from `position`; position outside 0 .. length: nothing.
    void replace(int32_t position, int32_t count, const char* text, int32_t length = -1);
    void replace(int32_t position, int32_t count, const CmStr& text);
    void replace(int32_t position, int32_t count, char c, int32_t repeat);
    void replaceChar(char from, char to);
    // count below 0: up to the end. Nothing for a range outside the text or count 0.
    void erase(int32_t position, int32_t count = -1);
    // 0 frees the block; otherwise the block holds n + 1 bytes and the text is cut at n.
    // False, with the value unchanged, when memory is exhausted.
    bool setLength(int32_t n);
    // Frees the own block and takes over the caller's heap block (allocated with malloc);
    // the caller's pointer is cleared.
    void adopt(char*& block);
    // printf-style formatting into 1024 bytes: longer results are cut at 1023 characters.
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void toLower();
    void toUpper();
    // Removes leading and trailing white space; white space only leaves the value empty.
    void trim();

    // --- Searches and parts (positions are 0-based, -1 when nothing is found) -----------
    // The searches marked with the case switch match exactly while it is on and ignore the
    // case of ASCII letters while it is off.
    int32_t find(const char* text, int32_t length = -1) const;
    int32_t find(const CmStr& text) const { return find(text.text()); }
    int32_t findChar(char c) const;
    int32_t findLast(const char* text, int32_t length = -1) const;
    int32_t findLast(const CmStr& text) const { return findLast(text.text()); }
    int32_t findLastChar(char c) const;
    CmStr mid(int32_t position, int32_t count = -1) const;
    CmStrRef subRef(int32_t position, int32_t count) const;

    // Splits at every occurrence of the separator (found as findChar finds it); each piece
    // is trimmed and every non-empty one is added to `list` (a container) as a new
    // CmString. Answers the list's element count afterwards. Defined in CmString.h.
    template <class Container>
    int32_t split(Container& list, char separator) const;

    // Calls `piece(characters, length)` for each trimmed, non-empty piece between the
    // separators (the work behind split).
    void forEachPiece(char separator, void (*piece)(void* context, const char*, int32_t),
                      void* context) const;

    // --- Comparisons: negative, 0 or positive; null orders as "" -----------------------
    // Case switch on: byte-wise, unsigned. Off: compareIgnoreCase.
    int32_t compare(const CmStr& other) const { return compare(other.text_); }
    int32_t compare(const char* text) const;
    // n >= 0: the first min(n, length) characters against the text (a value shorter than
    // n that is a prefix of the text answers 0). n < 0: n is the text's length, and when
    // the first min(n, length) characters are equal the shorter one orders first.
    int32_t compareN(const char* text, int32_t n) const;

    // The process-wide case switch; on when the program starts. Callers switch it off
    // around short stretches of work and restore the state they read.
    static void setCaseSensitive(bool on);
    static bool isCaseSensitive();

    // --- Conversions and binary form ---------------------------------------------------
    // A length-prefixed text of at most 255 characters; answers the buffer (256 bytes).
    unsigned char* toPascal(unsigned char* buffer) const;
    void assignPascal(const unsigned char* text);
    // From a platform string in an encoding (kEncodingDefault resolves by language).
    // False for a null platform string or a text the encoding cannot hold; the value then
    // stays as it was.
    bool assignCFString(const PlatformString& string, uint32_t encoding = kEncodingDefault);
    // A platform string of the characters in the encoding; null when they are not a text
    // of that encoding.
    PlatformString createCFString(uint32_t encoding = kEncodingDefault) const;
    // The encoding that kEncodingDefault stands for now.
    static uint32_t resolveEncoding(uint32_t encoding);

    std::ostream& printOn(std::ostream& out) const;

    // Binary form: int32 n (0 without a block, else characters + 1), then the characters
    // and a zero byte. Reading refuses n above 10000 (and below 0); writing refuses a text
    // longer than reading accepts, so that nothing is stored that cannot be read back.
    static constexpr int32_t kMaxStoredLength = 10000;
    bool write(FArchive& archive) const;
    bool read(FArchive& archive);
    bool writeRaw(FByteStream& stream) const;
    bool readRaw(FByteStream& stream);

private:
    void freeBlock();
    // Whether `text` points into this value's own characters.
    bool isInside(const char* text) const;
    // Resizes the block to hold `bytes` bytes; false (block unchanged) when exhausted.
    bool resizeBlock(int32_t bytes);

    char* text_ = nullptr;
};

CmStr operator+(const CmStr& a, const CmStr& b);
CmStr operator+(const CmStr& a, const char* b);
CmStr operator+(const char* a, const CmStr& b);
CmStr operator+(const CmStr& a, char b);
CmStr operator+(char a, const CmStr& b);

} // namespace lumetra
