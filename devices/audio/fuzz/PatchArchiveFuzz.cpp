// The master inserts' patches are read from project files: any bytes must give patches
// within their bounds or a clean refusal, and never an operator made from stored data.
#include "devices/audio/AMasterInsert.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lumetra::AMasterInsert* inserts = new lumetra::AMasterInsert(2);
    std::vector<uint8_t> bytes(data, data + size);
    lumetra::FMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    inserts->readPatches(stream);
    for (int32_t slot = 0; slot < 2; ++slot) {
        const lumetra::AOPatch& patch = inserts->getPatch(slot);
        if (patch.getChannelCount() < 0 || patch.getChannelCount() > lumetra::AOPatch::kMaxChannels)
            std::abort();
        for (int32_t c = 0; c < patch.getChannelCount(); ++c)
            if (patch.getSourceInput(c) != c || patch.getTargetOutput(c) != c) {
                // A patch read anew resets its inputs and outputs; the default patch has -1.
                if (patch.getSourceInput(c) != -1 || patch.getTargetOutput(c) != -1)
                    std::abort();
            }
    }
    return 0;
}
