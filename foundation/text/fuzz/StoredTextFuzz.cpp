// Stored texts come from files that other people send: reading one must never crash,
// leave undefined bytes, or accept what it then cannot write back.
#include "foundation/object/tests/MemoryByteStream.h"
#include "foundation/text/CmStr.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    testing::MemoryByteStream stream(std::vector<unsigned char>(data, data + size));
    stream.byteOrder = size > 0 && (data[0] & 1) ? 0 : 1;
    CmStr text("previous");
    while (text.readRaw(stream)) {
        if (text.length() >= CmStr::kMaxStoredLength)
            std::abort();
        testing::MemoryByteStream out;
        if (!text.writeRaw(out))
            std::abort();
        testing::MemoryByteStream again(out.bytes);
        CmStr back;
        if (!back.readRaw(again) || std::strcmp(back.text(), text.text()) != 0)
            std::abort();
    }
    return 0;
}
