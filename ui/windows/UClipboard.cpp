#include "ui/windows/UClipboard.h"

#include <cstring>
#include <string>

#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "persistence/files/UTextFilter.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/WindowServer.h"

namespace lumetra {

namespace {

// The object's text as the converter writes it into a text file, up to its first zero
// byte; empty when it has no text export.
std::string exportedText(CmObject* object)
{
    auto* stream = new FMemoryStream;
    stream->setFileType(*UTextFilter::fileType());
    std::string text;
    if (UConverter::getConverter().exportObject(object, *stream)) {
        stream->compact();
        const auto* bytes = reinterpret_cast<const char*>(stream->getBuffer());
        const size_t size = size_t(stream->getSize());
        text.assign(bytes, bytes ? strnlen(bytes, size) : 0);
    }
    stream->release();
    return text;
}

} // namespace

UClipboard& UClipboard::getClipboard()
{
    static UClipboard* clipboard = new UClipboard; // kept until exit, like the converter
    return *clipboard;
}

bool UClipboard::addItem(CmObject* object)
{
    // No server, no system clipboard: the package still takes the object.
    if (object && ui::WindowServer::hasInstance())
        if (const std::string text = exportedText(object); !text.empty()) {
            ui::WindowServer::instance().clearScrap();
            ui::WindowServer::instance().putScrapText(text);
        }
    return UDataPackage::addItem(object);
}

void UClipboard::removeAllItems()
{
    if (ui::WindowServer::hasInstance())
        ui::WindowServer::instance().clearScrap();
    UDataPackage::removeAllItems();
}

void registerClipboardClasses()
{
    registerClass<UClipboard>(UDataPackage::classRecord(), &createDefaultInstance<UClipboard>);
}

} // namespace lumetra
