#include "midi/setup/InputTransformer.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"

namespace lumetra {

int32_t InputTransformer::processEvent(const uint8_t*, int32_t) { return 1; }

bool InputTransformer::write(FArchive& archive) { return archive.getStream()->writeInt32(0); }

bool InputTransformer::read(FArchive& archive)
{
    int32_t modules = -1;
    return archive.getStream()->readInt32(modules) && modules == 0;
}

} // namespace lumetra
