// Project files come from other people: any bytes must read as a project or be refused,
// without a crash or a leak.

#include "foundation/object/FArchive.h"
#include "model/MProject.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/document/ProjectDocumentRegistration.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        lumetra::registerProjectDocument();
        return true;
    }();
    (void)registered;
    auto* stream = new lumetra::FMemoryStream;
    stream->write(data, int64_t(size));
    stream->rewind();
    stream->byteOrder = 1;
    bool tooNew = false;
    std::string version;
    if (lumetra::PArrangement* document = lumetra::PProjectFiles::readContainer(*stream, tooNew, version))
        document->release();
    stream->release();
    lumetra::FArchive::releaseKeptObjects();
    lumetra::MProject::resetForTesting();
    return 0;
}
