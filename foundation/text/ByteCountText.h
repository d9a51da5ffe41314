#pragma once
// The short text of a number of bytes for the user: "1024 Bytes", "1.50 KB", "3072.00 GB".

#include <cstddef>

namespace lumetra {

// Writes the text into the caller's buffer of `size` bytes, cut there and always
// terminated, and answers the buffer. Steps to the next unit only above 1024, up to GB;
// whole bytes are truncated toward zero. The unit names are translated when first used.
char* formatByteCount(char* text, size_t size, double count);

} // namespace lumetra
