// Untrusted bytes as a preset file of the element "QuantizePreset": preset files are
// exchanged between users. The data classes every preset file may hold (multi-presets and
// attribute snapshots) are the objects the reader may make.
#include "foundation/presets/FFilePresetList.h"
#include "foundation/presets/FMultiPreset.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/presets/PresetsRegistration.h"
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
    if (FShared* object = FFilePresetList::readPresetFile(*stream, "QuantizePreset")) {
        if (auto* multi = dynamic_cast<FMultiPreset*>(object))
            for (int32_t i = 0; i < multi->getPartCount(); ++i)
                (void)multi->getPart(i);
        object->release();
    }
    stream->release();
    return 0;
}
