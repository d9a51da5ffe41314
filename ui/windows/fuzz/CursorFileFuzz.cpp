// Cursor files come with skins: UCursor::decodeCursorFile takes any bytes. A decoded record
// follows its own rule (every data bit is also a mask bit), and a cursor made from the
// same bytes has a handle exactly when the file was not refused.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UCursor.h"

using lumetra::FMemoryStream;
using lumetra::UCursor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FMemoryStream stream(const_cast<uint8_t*>(data), int64_t(size));
    lumetra::ui::Cursor record;
    const UCursor::Decoded decoded = UCursor::decodeCursorFile(stream, record);
    if (decoded == UCursor::Decoded::kRecord)
        for (size_t r = 0; r < 16; ++r)
            if (record.data[r] & ~record.mask[r])
                std::abort();
    stream.seek(0, lumetra::kSeekFromStart);
    UCursor* cursor = UCursor::createFromStream(stream);
    if (cursor->hasHandle() != (decoded != UCursor::Decoded::kNone))
        std::abort();
    cursor->release();
    UCursor::releaseAll();
    return 0;
}
