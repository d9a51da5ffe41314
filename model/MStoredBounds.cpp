/*
 * Seeks to the end and back to the saved position to measure the rest; a stream that is not an
 * FStream gives -1.
 */
#include "model/MStoredBounds.h"

#include "persistence/streams/FStream.h"

namespace lumetra {

int64_t remainingBytes(FByteStream* stream)
{
    auto* positioned = dynamic_cast<FStream*>(stream);
    if (!positioned)
        return -1;
    const int64_t here = positioned->tell();
    if (here < 0)
        return -1;
    const int64_t end = positioned->seek(0, kSeekFromEnd);
    positioned->seek(here, kSeekFromStart);
    return end < here ? -1 : end - here;
}

} // namespace lumetra
