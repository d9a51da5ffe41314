/*
 * Converts between pixel maps and PNG with libpng. Writing encodes into a temporary file beside
 * the target and renames it only when complete, so a failed write leaves an existing target
 * untouched. Reading takes the header first, checks the dimensions, then decodes straight into a
 * new 32-bit map. Encoding, file and data errors come back through the return value, with the
 * reason in the optional error string.
 */
#include "platform/raster/Png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumetra::raster {

namespace {

bool encode(const PixelMap& map, FILE* file, bool alpha, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Built before setjmp, so that a jump back from libpng skips no destructor and the buffer is
    // freed on return.
    std::vector<png_byte> row(size_t(map.width()) * (alpha ? 4 : 3) + 1);
    // libpng reports a write error by jumping back here, where setjmp then answers non-zero and
    // the cleanup runs. The info test comes first, so a failed allocation takes the same path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(map.width()), png_uint_32(map.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < map.height(); ++y) {
        png_byte* p = row.data();
        for (int x = 0; x < map.width(); ++x) {
            // Going through color resolves indices in the table, so indexed maps are also written
            // as 8-bit RGB.
            const uint32_t c = map.color(x, y).packed();
            *p++ = png_byte(c >> 16);
            *p++ = png_byte(c >> 8);
            *p++ = png_byte(c);
            if (alpha) *p++ = map.alpha(x, y);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const PixelMap& map, const std::string& path, bool withAlpha, std::string* error) {
    std::string why;
    const bool alpha = withAlpha && map.depth() == 32;
    bool ok = false;
    if (map.width() == 0 || map.height() == 0) {
        why = "an empty pixel map has no PNG form";
    } else {
        const std::string temp = path + ".tmp";
        if (FILE* file = std::fopen(temp.c_str(), "wb")) {
            ok = encode(map, file, alpha, why);
            // fclose flushes the last buffered bytes, so a full disk may show only here. It runs
            // even after a failed encode, whose message is then kept.
            if (std::fclose(file) != 0 && ok) {
                ok = false;
                why = std::string("cannot write ") + temp + ": " + std::strerror(errno);
            }
            if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
                ok = false;
                why = std::string("cannot rename to ") + path + ": " + std::strerror(errno);
            }
            if (!ok) std::remove(temp.c_str());
        } else {
            why = std::string("cannot create ") + temp + ": " + std::strerror(errno);
        }
    }
    if (!ok && error) *error = why;
    return ok;
}

std::optional<PixelMap> readPng(const uint8_t* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<PixelMap> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!data || size == 0) return fail("no PNG data");
    png_image image{};
    // libpng checks this field and refuses the image if it is not set before the first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return fail(std::string("not a PNG: ") + image.message);
    // Only the header has been read so far, so an oversized image is refused before memory for its
    // pixels is allocated. Each side must fit a PixelMap, and the product is limited separately.
    if (image.width > uint32_t(PixelMap::kMaxExtent) || image.height > uint32_t(PixelMap::kMaxExtent) ||
        int64_t(image.width) * image.height > kMaxPngPixels) {
        png_image_free(&image);
        return fail("PNG image too large: " + std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    // Alpha, red, green, blue bytes: the layout of a 32-bit pixel map.
    image.format = PNG_FORMAT_ARGB;
    PixelMap map(int(image.width), int(image.height), 32);
    // The stride is counted in components, which are single bytes in this format, so rowBytes fits
    // as it is.
    if (!png_image_finish_read(&image, nullptr, map.base(), map.rowBytes(), nullptr)) {
        const std::string why = std::string("damaged PNG: ") + image.message;
        png_image_free(&image);
        return fail(why);
    }
    return map;
}

std::optional<PixelMap> readPngFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return std::nullopt;
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives no bytes, which readPng answers with "no PNG data".
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return readPng(bytes.data(), bytes.size(), error);
}

} // namespace lumetra::raster
