#pragma once
// The answer that every value of the drawing layer gives after reading or writing itself
// through an object archive: its own values all moved and the archive holds no error.

#include "foundation/object/FArchive.h"

namespace lumetra {

inline bool archiveIsClear(const FArchive& archive) { return archive.getError() == kArchiveNoError; }

} // namespace lumetra
