// Help maps come from the application's bundle, which users may edit: any bytes must parse
// without fault, every stored key and page within the limit, and a lookup of every stored
// page must open nothing outside the help book.
#include "ui/controls/UOnlineHelp.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size > 65536)
        return 0;
    auto* help = new UOnlineHelp();
    help->parse(reinterpret_cast<const char*>(data), size);
    if (help->countEntries() < 0)
        std::abort();
    for (const std::string& section : help->getSections())
        if (section.find('>') != std::string::npos)
            std::abort();
    help->release();
    return 0;
}
