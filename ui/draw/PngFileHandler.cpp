// PNG files through libpng: every image read as 8-bit alpha, red, green, blue; written as
// RGBA (32-bit bitmaps) or RGB, optionally Adam7-interlaced, with a "Software" text.
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

#include "persistence/streams/FStream.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"

namespace lumetra {

namespace {

// With an empty version, the text that write() composes ends in the space it puts between name and
// version.
void defaultCreator(std::string& name, std::string& version)
{
    name = "Lumetra";
    version.clear();
}

// Shared by every handler in the process. It is never null, because setCreatorSource() turns null
// into the default, so write() calls it unchecked.
PngFileHandler::CreatorSource creatorSource = &defaultCreator;

// libpng requires that an error callback does not return. The message is kept on the handler
// first, then control jumps to the setjmp of whichever function below is running, which reports
// false.
void pngError(png_structp png, png_const_charp message)
{
    static_cast<PngFileHandler*>(png_get_error_ptr(png))->storeError(message);
    png_longjmp(png, 1);
}

// Returning from here lets libpng carry on, so a warning does not make the read or write fail.
void pngWarning(png_structp png, png_const_charp message)
{
    static_cast<PngFileHandler*>(png_get_error_ptr(png))->storeWarning(message);
}

void pngReadData(png_structp png, png_bytep buffer, png_size_t length)
{
    auto* stream = static_cast<FStream*>(png_get_io_ptr(png));
    // libpng expects the whole buffer filled, so a partial read counts as an error; png_error does
    // not return.
    if (stream->read(buffer, int64_t(length)) != int64_t(length))
        png_error(png, "Read Error");
}

void pngWriteData(png_structp png, png_bytep buffer, png_size_t length)
{
    auto* stream = static_cast<FStream*>(png_get_io_ptr(png));
    if (stream->write(buffer, int64_t(length)) != int64_t(length))
        png_error(png, "Write Error");
}

void pngFlush(png_structp png) { static_cast<FStream*>(png_get_io_ptr(png))->flush(); }

// The work between the library's error return points: no object with a destructor lives
// in these frames, so a jump back skips nothing.

// The header and the transforms that make every image 8-bit red, green, blue, alpha.
bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, png_size_t& rowBytes)
{
    // setjmp gives 0 when first called and nonzero when pngError jumps back. Each function sets
    // its own return point, since jumping into a function that has already returned is undefined.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // A tRNS chunk supplies the alpha; otherwise 255 is appended, which libpng ignores for images
    // that already carry alpha. An 8-bit grey pixel of 80 without tRNS comes out as 80, 80, 80,
    // 255.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    else
        png_set_filler(png, 255, PNG_FILLER_AFTER);
    // Keeps the high byte of each 16-bit sample: 0x1234 becomes 0x12.
    if (bitDepth == 16)
        png_set_strip_16(png);
    png_set_interlace_handling(png);
    // Has to follow all the transforms above: from here on the info describes the converted rows,
    // so a picture 10 pixels wide reports 40 bytes a row.
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Runs all the passes of an interlaced image, which is why every row pointer must be ready
    // beforehand.
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// The caller owns both vectors and sizes them first: rows to the height, pixels to width × height
// × 4 for a 32-bit map and empty otherwise.
bool encode(png_structp png, png_infop info, UBitmap* bitmap, bool interlaced, std::vector<png_bytep>& rows,
            std::vector<uint8_t>& pixels, const char* software)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    raster::PixelMap* map = bitmap->getPixels();
    const int w = map->width(), h = map->height();
    const bool alpha = map->depth() == 32;
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Software");
    text.text = const_cast<char*>(software);
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    // Rows of a 24-bit map are passed as they lie. Those of a 32-bit map are reordered into the
    // side buffer, leaving the bitmap unchanged: 255, 10, 20, 30 becomes 10, 20, 30, 255.
    for (int y = 0; y < h; ++y) {
        if (!alpha) {
            rows[size_t(y)] = map->row(y);
            continue;
        }
        const uint8_t* in = map->row(y);
        uint8_t* out = pixels.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x, in += 4, out += 4) {
            out[0] = in[1];
            out[1] = in[2];
            out[2] = in[3];
            out[3] = in[0];
        }
        rows[size_t(y)] = pixels.data() + size_t(y) * size_t(w) * 4;
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

void PngFileHandler::setCreatorSource(CreatorSource source) { creatorSource = source ? source : &defaultCreator; }

bool PngFileHandler::read(UDIBitmap* bitmap, FStream* stream, int32_t)
{
    lastError_.clear();
    lastWarning_.clear();
    if (!bitmap || !stream)
        return false;
    // The handler itself is the error pointer, which the callbacks cast back to store their
    // messages.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &pngError, &pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, stream, &pngReadData);
    png_uint_32 width = 0, height = 0;
    png_size_t rowBytes = 0;
    bool ok = readHeader(png, info, width, height, rowBytes);
    // Checked before createBitmap(), so a header that claims a huge picture costs no pixel memory.
    if (ok && !sizeAllowed(width, height)) {
        lastError_ = kTooLarge;
        ok = false;
    }
    // The row length confirms that the transforms ended at four bytes a pixel, which the 32-bit
    // rows rely on: a width of 100 must give 400.
    ok = ok && height != 0 && rowBytes != 0 && rowBytes == png_size_t(width) * 4 &&
         createBitmap(bitmap, UPoint(int32_t(width), int32_t(height)), 32, nullptr);
    if (ok) {
        raster::PixelMap* map = bitmap->getPixels();
        // The pointers lead straight into the bitmap, so libpng decodes in place. If readRows()
        // fails, the bitmap has already been created and may be partly filled.
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = map->row(int(y));
        ok = readRows(png, rows.data());
        // Red, green, blue, alpha become alpha, red, green, blue.
        for (png_uint_32 y = 0; ok && y < height; ++y) {
            uint8_t* p = rows[y];
            for (png_uint_32 x = 0; x < width; ++x, p += 4) {
                // Alpha is saved first because the shift towards the end overwrites it: 10, 20,
                // 30, 255 becomes 255, 10, 20, 30.
                const uint8_t a = p[3];
                p[3] = p[2];
                p[2] = p[1];
                p[1] = p[0];
                p[0] = a;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok)
        didRead(bitmap);
    return ok;
}

bool PngFileHandler::write(UBitmap* bitmap, FStream* stream)
{
    lastError_.clear();
    lastWarning_.clear();
    // getDepth() is 0 for a bitmap without pixels, so this test refuses those as well as shallow
    // ones.
    if (!bitmap || !stream || bitmap->getDepth() < 24)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &pngError, &pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return false;
    }
    png_set_write_fn(png, stream, &pngWriteData, &pngFlush);
    std::string name, version;
    creatorSource(name, version);
    // Composed here so that the string outlives encode(), which may be left by a jump.
    const std::string software = "Created by " + name + " " + version;
    const raster::PixelMap* map = bitmap->getPixels();
    std::vector<png_bytep> rows(size_t(map->height()));
    std::vector<uint8_t> pixels;
    if (map->depth() == 32)
        pixels.resize(size_t(map->width()) * size_t(map->height()) * 4);
    const bool ok = encode(png, info, bitmap, interlaced_, rows, pixels, software.c_str());
    png_destroy_write_struct(&png, &info);
    return ok;
}

namespace {
PngFileHandler::OptionsViewMaker gOptionsViewMaker = nullptr;
} // namespace

void PngFileHandler::setOptionsViewMaker(OptionsViewMaker maker) { gOptionsViewMaker = maker; }

// Gives null until a maker has been set.
CmObject* PngFileHandler::createOptionsView() { return gOptionsViewMaker ? gOptionsViewMaker(*this) : nullptr; }

} // namespace lumetra
