/*
 * Keeps a process-wide list that pairs file types with image handlers and answers a lookup with
 * the first entry that matches. registerHandler takes over the caller's reference: PNG and
 * Photoshop handlers arrive through hooks set up in registerGraphicFileHandlerClasses, the BMP one
 * when ensureBitmapFileHandler is first called. The remaining helpers check image sizes, count
 * unread bytes, give a bitmap its pixels and switch a stream's byte order for a scope.
 */
#include "ui/draw/UGraphicFileHandler.h"

#include <utility>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/streams/FStream.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Png.h"
#include "ui/draw/UDIBitmap.h"

namespace lumetra {

namespace {

struct Registry {
    std::vector<std::pair<FFileType, UGraphicFileHandler*>> handlers;
    bool bitmapRegistered = false;
};

Registry& registry()
{
    static Registry* r = new Registry; // the handlers live until the process ends
    return *r;
}

} // namespace

void UGraphicFileHandler::registerHandler(const FFileType& type, UGraphicFileHandler* handler)
{
    if (!handler)
        return;
    if (findHandler(type)) {
        // The caller has already given up its reference, so a duplicate is released here or it
        // would leak.
        handler->release();
        return;
    }
    registry().handlers.emplace_back(type, handler);
}

UGraphicFileHandler* UGraphicFileHandler::findHandler(const FFileType& type)
{
    for (auto& [known, handler] : registry().handlers)
        if (known.matches(type))
            return handler;
    return nullptr;
}

bool UGraphicFileHandler::sizeAllowed(int64_t width, int64_t height)
{
    // The sides are tested before the product, so negative or oversized values never reach the
    // multiplication. Zero passes: 0 by 50 is allowed.
    return width >= 0 && height >= 0 && width <= raster::PixelMap::kMaxExtent &&
           height <= raster::PixelMap::kMaxExtent && width * height <= raster::kMaxPngPixels;
}

int64_t UGraphicFileHandler::remainingBytes(FStream& stream)
{
    const int64_t at = stream.tell();
    if (at < 0)
        return -1;
    // The seek's result is the end position, and the old position is then put back: at 100 in a
    // stream of 250 bytes the answer is 150.
    const int64_t end = stream.seek(0, kSeekFromEnd);
    stream.seek(at, kSeekFromStart);
    return end < at ? -1 : end - at;
}

bool UGraphicFileHandler::createBitmap(UDIBitmap* bitmap, const UPoint& size, int32_t depth,
                                       const UAbstractPalette* palette)
{
    if (!bitmap)
        return false;
    // allocate receives only depth and palette, so the size must be in place first. It stays set
    // even when allocation fails.
    bitmap->size_ = size;
    return bitmap->allocate(depth, palette) != nullptr;
}

void UGraphicFileHandler::resetRegistryForTesting()
{
    for (auto& entry : registry().handlers)
        entry.second->release();
    registry().handlers.clear();
    registry().bitmapRegistered = false;
}

ByteOrderScope::ByteOrderScope(FStream& stream, int16_t order) : stream_(stream), saved_(stream.byteOrder)
{
    stream.byteOrder = order;
}

ByteOrderScope::~ByteOrderScope() { stream_.byteOrder = saved_; }

bool registerBitmapFileHandler()
{
    UGraphicFileHandler::registerHandler(programFileType(FProgramType::kBitmap), new UBitmapFileHandler);
    return true;
}

void ensureBitmapFileHandler()
{
    if (!registry().bitmapRegistered) {
        // Without this flag each call would build a handler only for registerHandler to release it
        // as a duplicate.
        registry().bitmapRegistered = true;
        registerBitmapFileHandler();
    }
}

bool registerPngFileHandler()
{
    UGraphicFileHandler::registerHandler(programFileType(FProgramType::kPng), new PngFileHandler);
    return true;
}

bool registerPsdFileHandler()
{
    UGraphicFileHandler::registerHandler(programFileType(FProgramType::kPhotoshop), new PsdFileHandler);
    return true;
}

void registerGraphicFileHandlerClasses()
{
    // The base has pure virtual methods and cannot be instantiated, hence no factory.
    registerClass<UGraphicFileHandler>(FShared::classRecord(), nullptr);
    registerClass<UBitmapFileHandler>(UGraphicFileHandler::classRecord(), &createDefaultInstance<UBitmapFileHandler>);
    registerClass<PngFileHandler>(UGraphicFileHandler::classRecord(), &createDefaultInstance<PngFileHandler>);
    registerClass<PsdFileHandler>(UGraphicFileHandler::classRecord(), &createDefaultInstance<PsdFileHandler>);
    static FInitializer png(&registerPngFileHandler, "PngFileHandler");
    static FInitializer psd(&registerPsdFileHandler, "PsdFileHandler");
}

} // namespace lumetra
