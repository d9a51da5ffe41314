// Bit sets and byte buffers read from untrusted archives: damaged counts and short data
// must fail cleanly, without crashes or allocations the data cannot back.
#include "foundation/containers/CmBitSet.h"
#include "foundation/containers/CmBuffer.h"
#include "foundation/object/tests/MemoryByteStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size == 0)
        return 0;
    testing::MemoryByteStream stream(std::vector<unsigned char>(data + 1, data + size));
    stream.byteOrder = (data[0] & 2) ? 0 : 1;
    testing::StreamOnlyArchive archive(&stream, false);
    if (data[0] & 1) {
        CmBitSet set;
        if (set.read(archive)) {
            // What was read must hold the invariant and survive a write.
            if (set.getWordCount() != (set.getSize() + 31) / 32)
                std::abort();
            if (set.getSize() % 32 && set.getWords()[set.getWordCount() - 1] >> (set.getSize() % 32))
                std::abort();
            testing::MemoryByteStream out;
            testing::StreamOnlyArchive writer(&out, true);
            if (!set.write(writer))
                std::abort();
        }
    } else {
        CmBuffer buffer;
        if (buffer.read(archive) && buffer.getLength() > buffer.getCapacity())
            std::abort();
    }
    return 0;
}
