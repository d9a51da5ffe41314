// The system clipboard's part of the program's clipboard: the text of what is copied.
#include "foundation/misc/UClipboard.h"

#include <cstring>
#include <string>

#include "foundation/misc/UConverter.h"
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

void scrapAdded(CmObject* object)
{
    // No server, no system clipboard: the package still takes the object.
    if (ui::WindowServer::hasInstance())
        if (const std::string text = exportedText(object); !text.empty()) {
            ui::WindowServer::instance().clearScrap();
            ui::WindowServer::instance().putScrapText(text);
        }
}

void scrapCleared()
{
    if (ui::WindowServer::hasInstance())
        ui::WindowServer::instance().clearScrap();
}

} // namespace

void registerSystemScrap() { UClipboard::setScrapHooks({&scrapAdded, &scrapCleared}); }

} // namespace lumetra
