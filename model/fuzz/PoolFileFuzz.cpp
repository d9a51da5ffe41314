// Untrusted bytes as a pool file, the way a pool file from someone else reaches the
// program: read with the pool's classes only, then walked, its files checked and written
// again.
#include "model/ModelRegistration.h"
#include "model/PMediaDescriptor.h"
#include "model/PPool.h"
#include "model/tests/PoolTestSupport.h"

#include "foundation/object/ByteOrder.h"
#include "persistence/archives/FRiffFile.h"
#include "persistence/streams/FMemoryStream.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), test::registerClipDoubles(), true);
    (void)registered;
    auto* stream = new FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    if (PPool* pool = PPool::readPoolStream(*stream)) {
        std::vector<PMediaDescriptor*> items;
        pool->collectMedia(items);
        for (PMediaDescriptor* item : items) {
            item->getName();
            item->getFileStatus();
        }
        pool->getRecordFolder();
        pool->collectMissingFiles(nullptr);
        auto* out = new FMemoryStream;
        {
            FRiffFile riff(out);
            riff.addRoot(PPool::kRootName, pool);
            riff.write(int32_t(fourcc("SORV")));
        }
        out->release();
        pool->release();
    }
    stream->release();
    return 0;
}
