#pragma once
// Conversions between native texts (UTF-8) and the application's 8-bit encoding, shared
// by the paths and the native file system's listings.

#include "foundation/text/CmStr.h"

#include <string>

namespace lumetra::nativetext {

// UTF-8 to the application's encoding; false, with the text unchanged, when it cannot be.
bool toApplication(CmStr& text);
// The application's encoding to UTF-8; false when the text is not of that encoding.
bool toUtf8(const CmStr& text, std::string& out);

} // namespace lumetra::nativetext
