#pragma once
// Conversion between the application's 8-bit texts and UTF-8, the encoding of every
// boundary to the platform (file names, window text, clipboard, fonts).
//
// Encodings are named by the platform's text-encoding numbers, so callers can keep
// passing the numbers they store: 0 is Mac Roman, 0x0628 Shift-JIS (JIS X 0213).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra::textcodec {

using TextEncoding = uint32_t;

inline constexpr TextEncoding kMacRoman = 0;
inline constexpr TextEncoding kShiftJisX0213 = 0x0628;
inline constexpr TextEncoding kLatin1 = 0x0201; // ISO 8859-1
// Windows-1252: Latin-1 with printable characters in 0x80-0x9F. The five bytes it leaves
// undefined decode to their C1 control points, as browsers read them, so a file from
// another program always decodes, and encode back to the same bytes.
inline constexpr TextEncoding kWindowsLatin1 = 0x0500;

// True for the encodings this codec converts.
bool isSupported(TextEncoding encoding);

// Decodes `bytes` in `encoding` and appends the UTF-8 form to `out`. False (with `out`
// as it was) for an unsupported encoding or a byte sequence the encoding does not define.
bool decodeToUtf8(std::string_view bytes, TextEncoding encoding, std::string& out);

// Encodes UTF-8 text into `encoding`, appending to `out`. False (with `out` as it was)
// for invalid UTF-8, an unsupported encoding, or a character the encoding cannot hold:
// nothing is replaced silently.
bool encodeFromUtf8(std::string_view utf8, TextEncoding encoding, std::string& out);

// Converts 8-bit text between two supported encodings, appending to `out`; a character
// the target cannot hold becomes '?'. False (with `out` as it was) only when an encoding
// is unsupported or `bytes` is not a text of `from`.
bool transcodeReplacing(std::string_view bytes, TextEncoding from, TextEncoding to, std::string& out);

// The Unicode code point of a Mac Roman byte (every byte has one).
char32_t macRomanToUnicode(unsigned char byte);
// The Mac Roman byte of a code point; false when Mac Roman has none.
bool unicodeToMacRoman(char32_t codePoint, unsigned char& byte);

// UTF-8 helpers shared by the codec and the platform string.
// Reads one code point at `pos`, advancing it; false for a malformed or overlong
// sequence, a surrogate, or a value above U+10FFFF.
bool nextUtf8(std::string_view utf8, size_t& pos, char32_t& codePoint);
void appendUtf8(char32_t codePoint, std::string& out);

} // namespace lumetra::textcodec
