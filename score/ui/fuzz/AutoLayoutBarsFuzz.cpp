// Untrusted bytes as the remembered number of the "Auto Layout" dialog, as the settings file
// holds it: whatever is read, the number stays within the dialog's bounds.
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/ui/AutoLayoutDialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    AutoLayoutBars bars;
    const bool read = archive.readContents(&bars);
    if (bars.bars < AutoLayoutBars::kMin || bars.bars > AutoLayoutBars::kMax)
        std::abort();
    if (!read && bars.bars != AutoLayoutBars::kDefault)
        std::abort();
    return 0;
}
