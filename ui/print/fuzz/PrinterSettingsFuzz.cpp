// Document bytes through the printer settings record: a read never crashes, never keeps
// more than the record allows, and a format it accepts survives its own record.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/print/PrintSession.h"
#include "ui/print/PrintRegistration.h"
#include "ui/print/UPrinter.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPrint(), true);
    (void)registered;
    using namespace lumetra;
    UPrinter::resetForTesting();
    uint8_t none = 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &none, int64_t(size));
    FBinaryArchive archive(&stream, false);
    USavePrinterSettings record;
    const bool read = record.read(archive);
    const print::PageFormat* format = UPrinter::getPageFormat();
    if (format) {
        if (!read || !format->isValid())
            std::abort();
        // What was accepted survives its own record.
        const std::vector<uint8_t> flat = format->flatten();
        const auto again = print::PageFormat::unflatten(flat.data(), flat.size());
        if (!again || !(*again == *format))
            std::abort();
    }
    return 0;
}
