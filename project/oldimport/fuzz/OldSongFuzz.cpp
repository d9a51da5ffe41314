// Untrusted bytes as an old song and as an old arrangement imported into a fresh project:
// such files come from other people's machines.
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/PLumetraSongFilter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    registerOldImport();
    std::vector<uint8_t> bytes(data, data + size);
    for (int32_t kind : {int32_t(PLumetraSongFilter::kSong), int32_t(PLumetraSongFilter::kArrangement)}) {
        auto* root = new MRoot(nullptr, "Fuzz");
        root->setFlag(MRoot::kUnattached, false);
        auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
        auto* filter = new PLumetraSongFilter(kind);
        filter->setStream(stream);
        (void)filter->importTo(root);
        filter->release();
        stream->release();
        root->release();
        MProject::resetForTesting();
    }
    return 0;
}
