#pragma once
// Vorbis comments at the boundary: UTF-8 "NAME=value" fields in the file, texts in the
// application's encoding in memory ('?' for a character it cannot hold). Names compare
// without regard to case, as Vorbis defines them; fields are cut to a bound.
#include <cstdint>
#include <string>
#include <string_view>

namespace lumetra {

class CmStr;

namespace oggcomments {

// No field, and no text joined from repeated fields, passes this many bytes.
inline constexpr size_t kMaxFieldBytes = 1024;

// The UTF-8 form of an application text.
std::string toUtf8(const CmStr& text);
// The application form of UTF-8 bytes ('?' for what it cannot hold or what is not UTF-8).
std::string fromUtf8(std::string_view utf8);
// "NAME=" + value, cut at a character boundary so that the whole stays within the bound.
std::string makeField(const char* name, std::string_view value);
// The value of a field of that name (any case); false for another name or no '='.
bool valueOf(std::string_view field, std::string_view name, std::string_view& value);
// Appends UTF-8 to a joined UTF-8 text, with "/" between repeats, cut at the bound.
void join(std::string& joined, std::string_view more);

} // namespace oggcomments
} // namespace lumetra
