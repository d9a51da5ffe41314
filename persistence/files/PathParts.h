#pragma once
// Splitting a path text into the names between its "/" separators.

#include "foundation/text/CmStr.h"

#include <vector>

namespace lumetra {

// The parts of text between its "/" separators, empty ones left out. With trimmed each
// part loses its surrounding white space first, and one that was only white space goes.
std::vector<CmStr> pathParts(const CmStr& text, bool trimmed = false);

} // namespace lumetra
