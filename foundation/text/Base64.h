#pragma once
// Base64 (RFC 4648, section 4: the standard alphabet with "=" padding, no line breaks) of a
// 7-bit text, for protocol lines that carry only such text.

#include <cstddef>
#include <cstdint>

namespace lumetra {

class CmStr;

// Replaces the text by its Base64 form; true. False, with the text unchanged, for an empty
// text, a text holding a byte of 128 or more, and when memory for the result is missing.
bool encodeBase64(CmStr& text);

// The characters that n input bytes give: ((n + 2) / 3) × 4.
constexpr size_t base64Length(size_t n) { return (n + 2) / 3 * 4; }

} // namespace lumetra
