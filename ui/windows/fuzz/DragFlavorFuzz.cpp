// What a drag from another program brings: the first byte picks the flavour, the rest is
// its data. A file flavour is read as a path (an absolute UTF-8 path without zero bytes,
// else nothing); any other flavour goes through the converter into a string, whose text
// never holds more than the bytes given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/misc/UConverter.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/UTextFilter.h"
#include "platform/ui/Drag.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/WindowsRegistration.h"

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerWindows(), UConverter::getConverter().addFileFilter(new UTextFilter));
    (void)registered;
    if (size == 0)
        return 0;
    const bool file = data[0] & 1;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    if (file) {
        FNPath path;
        if (UDragPack::readFileFlavor(bytes, length, path)) {
            if (length < 2 || bytes[0] != '/' || std::memchr(bytes, 0, length))
                std::abort();
        }
        return 0;
    }
    // Text, or a type no filter reads.
    const bool isText = data[0] & 2;
    const uint32_t type = isText ? ui::kFlavorTypeText : FFileType::macTypeOf("BLOB");
    ui::Drag drag({ui::DragItem{0, {ui::DragFlavor{type, 0, std::vector<uint8_t>(bytes, bytes + length), false}}}});
    auto* pack = new UDragPack(&drag);
    if (pack->hasItem(UDataPackage::kObjectOfClass, 0, nullptr, "CmString") != isText)
        std::abort();
    auto* text = dynamic_cast<CmString*>(pack->getItemAs(0, "CmString"));
    if (bool(text) != isText || (text && std::strlen(text->text()) > length) || pack->getItemAs(0, "FNPath"))
        std::abort();
    pack->release();
    if (UDragPack::getCurrent())
        std::abort();
    return 0;
}
