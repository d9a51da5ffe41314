// Effect state records from outside (a project's mixer): parsed and skipped, and parsed
// without a plug-in manager, where nothing may be loaded.
#include <cstddef>
#include <cstdint>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/plugins/ANEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int32_t override : {lumetra::ANEffect::kSkipRecord, lumetra::ANEffect::kKeepChannel, 3}) {
        lumetra::FMemoryStream stream(const_cast<uint8_t*>(data), int64_t(size));
        lumetra::FBinaryArchive archive(&stream, false);
        lumetra::ANEffect::readState(archive, override);
    }
    return 0;
}
