// Untrusted bytes through one image reader (the handler named by LUMETRA_FUZZ_HANDLER). A
// read that succeeds gives an image within the size bounds whose pixels, written by the
// same handler and read again, come back the same.
#include "persistence/streams/FMemoryStream.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/DrawRegistration.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"

#include <cstdlib>
#include <cstring>

namespace {

using lumetra::LUMETRA_FUZZ_HANDLER;

// The colour bytes of a pixel (alpha too when both have it).
bool samePixels(lumetra::UDIBitmap& a, lumetra::UDIBitmap& b, bool alpha)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const int pa = a.getDepth() / 8, pb = b.getDepth() / 8;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            const uint8_t* p = a.getPixelBase() + y * a.getRowBytes() + x * pa;
            const uint8_t* q = b.getPixelBase() + y * b.getRowBytes() + x * pb;
            if (std::memcmp(p + (pa == 4), q + (pb == 4), 3) != 0)
                return false;
            if (alpha && pa == 4 && pb == 4 && p[0] != q[0])
                return false;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registered = (lumetra::registerDraw(), true);
    (void)registered;
    uint8_t none = 0;
    lumetra::FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &none, int64_t(size));
    LUMETRA_FUZZ_HANDLER handler;
    auto* image = new lumetra::UDIBitmap;
    if (handler.read(image, &stream, 0)) {
        if (!lumetra::UGraphicFileHandler::sizeAllowed(image->getWidth(), image->getHeight()) || !image->getPixels())
            std::abort();
        if (image->getDepth() >= 24) {
            lumetra::FMemoryStream out;
            // Room for the whole file at once: the stream grows in small steps otherwise.
            out.reserve(int64_t(image->getWidth()) * image->getHeight() * 4 + 4096);
            if (!handler.write(image, &out))
                std::abort();
            out.rewind();
            auto* again = new lumetra::UDIBitmap;
            // BMP files are written without alpha.
            const bool alpha = std::strcmp(handler.getClassName(), "UBitmapFileHandler") != 0;
            if (!handler.read(again, &out, 0) || !samePixels(*image, *again, alpha))
                std::abort();
            again->release();
        }
    }
    image->release();
    return 0;
}
