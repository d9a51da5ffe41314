// Opening a document file: any bytes are read or refused, never a crash.

#include "foundation/object/FArchive.h"
#include "framework/GDocument.h"
#include "framework/application/ApplicationRegistration.h"
#include "framework/application/GApplication.h"
#include "persistence/files/FPath.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    // The classes are registered once per process, on the first input.
    static const bool registered = (registerApplicationFramework(), true);
    (void)registered;
    // One file name per process, reused for each input; the process id keeps parallel runs apart.
    // An unset or empty TMPDIR falls back to /tmp.
    static const std::string file = [] {
        const char* base = std::getenv("TMPDIR");
        return std::string(base && *base ? base : "/tmp") + "/document-open-fuzz-" + std::to_string(getpid());
    }();
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    // An empty input still leaves an empty file, which is a case worth reading too.
    if (size > 0)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
    auto* path = new FNPath(file.c_str(), kPathFile);
    // Null means the bytes were refused, which is a normal result; a document that was read is
    // released at once.
    const FClassAllowList allowed{"GDocument"};
    if (GDocument* document = GApplication::readDocument(path, allowed))
        document->release();
    path->release();
    std::remove(file.c_str());
    return 0;
}
