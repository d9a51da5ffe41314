// Project files come from other people: any bytes must read as a project or be refused,
// without a crash or a leak; and a project that was read is written again and must read
// back, so that no save writes what the next open refuses.

#include "foundation/object/FArchive.h"
#include "model/MProject.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/document/ProjectDocumentRegistration.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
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
    if (lumetra::PArrangement* document = lumetra::PProjectFiles::readContainer(*stream, tooNew, version)) {
        auto* saved = new lumetra::FMemoryStream;
        saved->byteOrder = 1;
        if (lumetra::PProjectFiles::writeContainer(*saved, document)) {
            saved->rewind();
            std::string failure;
            lumetra::PArrangement* reopened = lumetra::PProjectFiles::readContainer(*saved, tooNew, version, false, &failure);
            if (!reopened) {
                std::fprintf(stderr, "a project read and written again does not read back: %s\n", failure.c_str());
                std::abort();
            }
            reopened->release();
        }
        saved->release();
        document->release();
    }
    stream->release();
    lumetra::FArchive::releaseKeptObjects();
    lumetra::MProject::resetForTesting();
    return 0;
}
