// Untrusted bytes through the expanding stream: damaged data must end the expansion
// cleanly. The expansion is bounded so that a valid stream of zeros cannot run long.
#include "persistence/PersistenceRegistration.h"
#include "persistence/streams/FCompressionStream.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    auto* source = new lumetra::FMemoryStream;
    if (size)
        source->write(data, int64_t(size));
    source->rewind();
    {
        lumetra::FCompressionStream s(source, nullptr);
        if (s.beginDecompression(-1)) {
            uint8_t out[4096];
            int64_t total = 0, n;
            while (total < (1 << 22) && (n = s.read(out, sizeof out)) > 0)
                total += n;
            s.seek(total + 100, lumetra::kSeekFromStart);
            s.rewind();
            s.read(out, sizeof out);
        }
    }
    source->release();
    return 0;
}
