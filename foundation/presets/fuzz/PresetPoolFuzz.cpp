// Untrusted bytes as the preset pool file ("RAMPresets.xml"), read into a pool of its own
// with the classes pool files may hold, as the program's start reads it.
#include "foundation/object/FArchive.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/presets/PresetsRegistration.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerPresets(), true);
    (void)registered;
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        FPresetPool pool;
        {
            FXmlArchive archive(stream, false);
            archive.setClassFilter(&FPresetPool::poolClassFilter());
            if (archive.readElement("Presets"))
                archive.restoreRoot("Pool", &pool);
        }
        // What was read is stored again, as the next save would.
        FAttributes tree;
        pool.saveAttributes(tree);
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
