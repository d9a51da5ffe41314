// Untrusted bytes through the expanding stream: damaged data must end the expansion
// cleanly. The first byte chooses the size the stream is opened with: bit 0 clear, none
// (the expansion is bounded here so that a valid stream of zeros cannot run long); set,
// the 24-bit size in the next three bytes, which must bound the expansion by itself.
#include "persistence/PersistenceRegistration.h"
#include "persistence/streams/FCompressionStream.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    if (size < 1)
        return 0;
    int32_t expandedSize = -1;
    size_t skip = 1;
    if ((data[0] & 1) && size >= 4) {
        expandedSize = int32_t(data[1]) << 16 | int32_t(data[2]) << 8 | int32_t(data[3]);
        skip = 4;
    }
    auto* source = new lumetra::FMemoryStream;
    if (size > skip)
        source->write(data + skip, int64_t(size - skip));
    source->rewind();
    {
        lumetra::FCompressionStream s(source, nullptr);
        if (s.beginDecompression(expandedSize)) {
            uint8_t out[4096];
            int64_t total = 0, n;
            while (total < (1 << 22) && (n = s.read(out, sizeof out)) > 0)
                total += n;
            if (expandedSize >= 0 && total > expandedSize)
                std::abort(); // more than the stream was opened for
            s.seek(total + 100, lumetra::kSeekFromStart);
            s.rewind();
            s.read(out, sizeof out);
        }
    }
    source->release();
    return 0;
}
