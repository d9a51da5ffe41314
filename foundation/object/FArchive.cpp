#include "foundation/object/FArchive.h"

namespace lumetra {

FArchive::~FArchive() = default;

int32_t FArchive::getStoredClassVersion(const char*) { return 0; }

bool FArchive::holdObject(CmObject*) { return false; }

} // namespace lumetra
