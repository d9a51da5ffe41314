/*
 * Moves text between UTF-8 and four 8-bit encodings, with UTF-8 as the hub: transcoding first
 * decodes to UTF-8, then encodes from it. Mac Roman, Latin-1 and Windows-1252 go one code point at
 * a time through nextUtf8 and appendUtf8, while Shift-JIS goes through iconv. The converters build
 * their result in a local string and append it to the caller's `out` only after the whole input
 * has converted, which is what leaves `out` as it was on failure.
 */
#include "platform/textcodec/TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace lumetra::textcodec {

// The caller must ensure pos < utf8.size(), as the lead byte is read unchecked. `pos` and
// `codePoint` are written only on success.
bool nextUtf8(std::string_view utf8, size_t& pos, char32_t& codePoint)
{
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byteAt(pos);
    int extra;
    char32_t value;
    if (lead < 0x80) {
        codePoint = lead;
        ++pos;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
    } else {
        // Reached by 0x80-0xBF, which are continuation bytes, by 0xC0 and 0xC1, which could only
        // begin overlong forms, and by 0xF5 upwards, which would exceed U+10FFFF.
        return false;
    }
    // The last byte needed sits at pos + extra. A text of just E2 82 gives 0 + 2 >= 2 and is
    // refused before anything past the end is read.
    if (pos + extra >= utf8.size())
        return false;
    for (int i = 1; i <= extra; ++i) {
        const unsigned char c = byteAt(pos + i);
        if ((c & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xC0 | 0x29 =
        // 0xE9.
        value = (value << 6) | (c & 0x3F);
    }
    // Indexed by the number of continuation bytes: the smallest value that needs so many. E0 80 AF
    // yields 0x2F, below 0x800, and is refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    codePoint = value;
    pos += extra + 1;
    return true;
}

// Does no checking of its own: the caller must pass a valid code point, or the bytes appended will
// not be well-formed UTF-8.
void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example, splits into 0x2, 0x02 and 0x2C, giving E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// One conversion through glibc's iconv. The descriptor is opened per call: iconv state is
// not shareable between threads, and these conversions sit at user-interface boundaries.
bool convertWithIconv(const char* to, const char* from, std::string_view in, std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result;
    // Only a starting size, as the loops below double it on E2BIG. The 16 keeps it above zero for
    // empty input, so doubling always gains room.
    result.resize(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = result.data();
    size_t outLeft = result.size();
    bool ok = true;
    // iconv advances the pointers and counts itself, so after a full buffer the next call resumes
    // where the last one stopped.
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
            continue;
        if (errno == E2BIG) {
            // Resizing may move the buffer and leave outPtr dangling, so the write position is
            // kept as an offset and the pointer rebuilt from it.
            const size_t used = size_t(outPtr - result.data());
            result.resize(result.size() * 2);
            outPtr = result.data() + used;
            outLeft = result.size() - used;
            continue;
        }
        ok = false; // EILSEQ or EINVAL: not a text of this encoding
        break;
    }
    // Flush: Shift-JIS X 0213 holds back a character that may combine with the next.
    while (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) {
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        const size_t used = size_t(outPtr - result.data());
        result.resize(result.size() * 2);
        outPtr = result.data() + used;
        outLeft = result.size() - used;
    }
    // Closed before the outcome is looked at, so that success and failure both release the
    // descriptor.
    iconv_close(cd);
    if (!ok)
        return false;
    result.resize(size_t(outPtr - result.data()));
    out += result;
    return true;
}

// Holds text bound for iconv to the strict rules of nextUtf8, so the Shift-JIS path refuses the
// same malformed input as the other encodings.
bool validUtf8(std::string_view utf8)
{
    char32_t c;
    for (size_t pos = 0; pos < utf8.size();)
        if (!nextUtf8(utf8, pos, c))
            return false;
    return true;
}

constexpr const char* kIconvShiftJis = "SHIFT_JISX0213";

// iconv's table reads the single bytes 0x5C and 0x7E as the yen sign and the overline,
// which would turn every backslash and tilde of a path or text into another character.
// Only those two bytes decode to these code points, so mapping them back keeps the ASCII
// range unchanged in both directions (encoding already writes 0x5C and 0x7E for them).
std::string keepAsciiFromShiftJis(const std::string& utf8)
{
    std::string result;
    result.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        // 0xC2 and 0xE2 are lead bytes, so in well-formed UTF-8 a match cannot begin inside
        // another character. Near the end compare() sees a shorter tail, which does not match.
        if (utf8.compare(i, 2, "\xC2\xA5") == 0) {
            result += '\\';
            // One less than the sequence length, because the loop adds the last step.
            i += 1;
        } else if (utf8.compare(i, 3, "\xE2\x80\xBE") == 0) {
            result += '~';
            i += 2;
        } else {
            result += utf8[i];
        }
    }
    return result;
}

} // namespace

namespace {

// 0x80-0x9F of Windows-1252; 0 marks the five bytes the code page leaves undefined.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t windows1252ToUnicode(unsigned char byte)
{
    if (byte < 0x80 || byte > 0x9F)
        return byte;
    const char16_t mapped = kWindows1252High[byte - 0x80];
    // Byte 0x80 gives U+20AC; byte 0x81 has a zero entry and gives U+0081.
    return mapped ? mapped : byte;
}

bool unicodeToWindows1252(char32_t codePoint, unsigned char& byte)
{
    // The undefined bytes come back from the control points they were read as.
    const bool undefinedByte = codePoint >= 0x80 && codePoint <= 0x9F && !kWindows1252High[codePoint - 0x80];
    // A control point whose byte is defined is not accepted: U+0080 fails here and in the search
    // below, since byte 0x80 already stands for U+20AC.
    if (codePoint < 0x80 || undefinedByte || (codePoint > 0x9F && codePoint <= 0xFF)) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    // The position in the row gives the byte: U+0160 is entry 10, so it becomes 0x8A.
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] && kWindows1252High[i] == codePoint) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

} // namespace

// Must name the same encodings as the branches of decodeToUtf8 and encodeFromUtf8, since
// transcodeReplacing relies on it to vet the target.
bool isSupported(TextEncoding encoding)
{
    return encoding == kMacRoman || encoding == kShiftJisX0213 || encoding == kLatin1 ||
           encoding == kWindowsLatin1;
}

bool decodeToUtf8(std::string_view bytes, TextEncoding encoding, std::string& out)
{
    if (encoding == kMacRoman) {
        std::string result;
        result.reserve(bytes.size());
        for (char c : bytes)
            appendUtf8(macRomanToUnicode(static_cast<unsigned char>(c)), result);
        out += result;
        return true;
    }
    if (encoding == kLatin1 || encoding == kWindowsLatin1) {
        std::string result;
        result.reserve(bytes.size());
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            appendUtf8(encoding == kLatin1 ? char32_t(byte) : windows1252ToUnicode(byte), result);
        }
        out += result;
        return true;
    }
    if (encoding == kShiftJisX0213) {
        std::string result;
        if (!convertWithIconv("UTF-8", kIconvShiftJis, bytes, result))
            return false;
        out += keepAsciiFromShiftJis(result);
        return true;
    }
    return false;
}

bool encodeFromUtf8(std::string_view utf8, TextEncoding encoding, std::string& out)
{
    if (encoding == kMacRoman) {
        std::string result;
        result.reserve(utf8.size());
        char32_t c;
        for (size_t pos = 0; pos < utf8.size();) {
            unsigned char byte;
            // The order matters: `c` holds the current character only after nextUtf8 has
            // succeeded.
            if (!nextUtf8(utf8, pos, c) || !unicodeToMacRoman(c, byte))
                return false;
            result += static_cast<char>(byte);
        }
        out += result;
        return true;
    }
    if (encoding == kLatin1) {
        std::string result;
        result.reserve(utf8.size());
        char32_t c;
        for (size_t pos = 0; pos < utf8.size();) {
            // Latin-1 bytes equal their code points, so the upper limit is the whole test: U+00E9
            // becomes 0xE9 and U+20AC is refused.
            if (!nextUtf8(utf8, pos, c) || c > 0xFF)
                return false;
            result += static_cast<char>(c);
        }
        out += result;
        return true;
    }
    if (encoding == kWindowsLatin1) {
        std::string result;
        result.reserve(utf8.size());
        char32_t c;
        for (size_t pos = 0; pos < utf8.size();) {
            unsigned char byte;
            if (!nextUtf8(utf8, pos, c) || !unicodeToWindows1252(c, byte))
                return false;
            result += static_cast<char>(byte);
        }
        out += result;
        return true;
    }
    if (encoding == kShiftJisX0213)
        return validUtf8(utf8) && convertWithIconv(kIconvShiftJis, "UTF-8", utf8, out);
    return false;
}

bool transcodeReplacing(std::string_view bytes, TextEncoding from, TextEncoding to, std::string& out)
{
    std::string utf8;
    // The target is checked up front because the loop below takes an encoding failure to mean a
    // missing character; an unsupported target would otherwise turn the whole text into question
    // marks.
    if (!isSupported(to) || !decodeToUtf8(bytes, from, utf8))
        return false;
    // Character by character, so one the target lacks costs only itself.
    std::string result;
    char32_t c;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        if (!nextUtf8(utf8, pos, c))
            return false;
        // A failed call leaves `result` alone, so the '?' stands in for exactly this one
        // character, however many UTF-8 bytes it had.
        if (!encodeFromUtf8(std::string_view(utf8).substr(start, pos - start), to, result))
            result += '?';
    }
    out += result;
    return true;
}

} // namespace lumetra::textcodec
