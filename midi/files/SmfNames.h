#pragma once
// Track names between a MIDI file's bytes and the application's encoding. Files of today
// write names in UTF-8, older ones in the application's own 8-bit encoding: a name that
// is valid UTF-8 and not plain ASCII is taken as UTF-8, any other as it stands.

#include <string>
#include <string_view>

namespace lumetra::smfnames {

// A name as the file holds it, in the application's encoding; a UTF-8 name that the
// encoding cannot hold keeps its UTF-8 bytes.
std::string fromFile(std::string_view bytes);
// A name as the file gets it: UTF-8, so that a name read from a file goes back as it was.
// A name that already is UTF-8 (kept so at import) goes as it stands.
std::string toFile(std::string_view name);

} // namespace lumetra::smfnames
