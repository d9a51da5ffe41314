// The image file handlers on byte-built BMP and Photoshop files and libpng-written PNGs,
// the registry's reading from a stream, round trips through every writer, and files
// checked against an outside reader and writer (Python's imaging library).
#include <array>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "foundation/object/FInitializer.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/raster/PixelMap.h"
#include "platform/raster/Png.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Little- and big-endian bytes.
struct Bytes {
    std::string s;
    // Keeps the low byte of v, so the wider writers can pass shifted values without masking:
    // le16(0x1234) appends 34 then 12, be16 the reverse. The reference returned lets a whole
    // header be written as one chain.
    Bytes& u8(uint32_t v)
    {
        s.push_back(char(v & 0xFF));
        return *this;
    }
    Bytes& le16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& le32(uint32_t v) { return le16(v).le16(v >> 16); }
    Bytes& be16(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes& be32(uint32_t v) { return be16(v >> 16).be16(v); }
    Bytes& raw(const std::string& bytes)
    {
        s += bytes;
        return *this;
    }
};

struct BmpSpec {
    // 12 selects the short header, and from 40 up the long one padded with zeros. The tests fill
    // this struct by position, so reordering the fields would change or break the files built.
    int infoSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    int bits = 24;
    uint32_t compression = 0;
    // Written as given, independent of the palette's size, so that files can leave it 0 or
    // overstate it.
    uint32_t colorsUsed = 0;
    std::vector<uint32_t> palette; // 0xRRGGBB
    std::string pixels;            // the rows as stored
};

std::string bmp(const BmpSpec& b)
{
    const int entry = b.infoSize == 12 ? 3 : 4;
    // Pixels follow the 14-byte file header, the info header and the palette. Five colours after a
    // 40-byte header give 14 + 40 + 5 * 4 = 74; 256 three-byte entries after the 12-byte one give
    // 14 + 12 + 768 = 794.
    const uint32_t offset = uint32_t(14 + b.infoSize + int(b.palette.size()) * entry);
    Bytes out;
    out.raw("BM").le32(offset + uint32_t(b.pixels.size())).le16(0).le16(0).le32(offset).le32(uint32_t(b.infoSize));
    if (b.infoSize == 12) {
        out.le16(uint32_t(b.width)).le16(uint32_t(b.height)).le16(1).le16(uint32_t(b.bits));
    } else {
        // A negative height goes out as its two's complement bits, which is how a top-down file is
        // marked.
        out.le32(uint32_t(b.width)).le32(uint32_t(b.height)).le16(1).le16(uint32_t(b.bits)).le32(b.compression);
        out.le32(uint32_t(b.pixels.size())).le32(2835).le32(2835).le32(b.colorsUsed).le32(0);
        // Needs an info size of at least 40 here; a smaller one would become a huge length in the
        // conversion to size_t.
        out.raw(std::string(size_t(b.infoSize - 40), '\0'));
    }
    for (uint32_t c : b.palette) {
        out.u8(c).u8(c >> 8).u8(c >> 16);
        if (entry == 4)
            out.u8(0);
    }
    return out.raw(b.pixels).s;
}

// A Photoshop file of the header fields given and planar image data.
std::string psd(int16_t channels, uint32_t rows, uint32_t columns, const std::string& data, uint16_t compression = 0,
                uint16_t depth = 8, uint16_t mode = 3, const std::string& resources = "")
{
    Bytes out;
    // The signed channel count is written by its bits, so -1 becomes FF FF. These fields and the
    // depth and mode that follow make a 26-byte header.
    out.raw("8BPS").be16(1).raw(std::string(6, '\0')).be16(uint16_t(channels)).be32(rows).be32(columns);
    // Three sections prefixed with their lengths follow the header; the first and last are empty,
    // and the middle one holds the resources a reader has to skip.
    out.be16(depth).be16(mode).be32(0).be32(uint32_t(resources.size())).raw(resources).be32(0).be16(compression);
    return out.raw(data).s;
}

// What a handler made of the bytes.
struct Read {
    bool ok = false;
    std::string error;
    // A reference owned by this struct and given back in the destructor. Pass Read by reference: a
    // copy would release the same bitmap again.
    UDIBitmap* bitmap = nullptr;
    ~Read()
    {
        if (bitmap)
            bitmap->release();
    }
    uint32_t argb(int x, int y) const
    {
        // Valid for 32-bit bitmaps, whose bytes run alpha, red, green, blue; rgb is the
        // counterpart for 24 bits. Widening before the shift keeps an alpha of 128 or more out of
        // int's sign bit.
        const uint8_t* p = bitmap->getPixelBase() + y * bitmap->getRowBytes() + x * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    uint32_t rgb(int x, int y) const
    {
        const uint8_t* p = bitmap->getPixelBase() + y * bitmap->getRowBytes() + x * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Takes the bytes by value, so the stream reads from a buffer that belongs to this call. Use a new
// Read for each call, since the bitmap pointer is overwritten. A null error becomes an empty
// string; a test that must tell the two apart asks the handler.
void readWith(UGraphicFileHandler& handler, std::string bytes, Read& out, int32_t depth = 0)
{
    FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    out.bitmap = new UDIBitmap;
    out.ok = handler.read(out.bitmap, &stream, depth);
    const char* error = handler.getLastError();
    out.error = error ? error : "";
}

// Returns what reached the stream even when the write failed, so a test can show that a refused
// bitmap produced no partial file.
std::string writeWith(UGraphicFileHandler& handler, UBitmap* bitmap, bool* ok = nullptr)
{
    FMemoryStream stream;
    const bool written = handler.write(bitmap, &stream);
    if (ok)
        *ok = written;
    return std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
}

// A 32-bit bitmap of distinct pixels: alpha a, red x * 40, green y * 50, blue 200 - x.
UDIBitmap* sample(int w, int h, uint8_t alpha = 255)
{
    // The caller releases the bitmap. The red and green products fit a byte up to x 6 (240) and y
    // 5 (250).
    auto* d = new UDIBitmap(UPoint(w, h), 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = d->getPixelBase() + y * d->getRowBytes() + x * 4;
            // 255 means opaque throughout; another value varies by column, so sample(5, 3, 10) has
            // alphas 10 to 14 and a lost or shifted alpha shows.
            p[0] = alpha == 255 ? 255 : uint8_t(alpha + x);
            p[1] = uint8_t(x * 40);
            p[2] = uint8_t(y * 50);
            p[3] = uint8_t(200 - x);
        }
    return d;
}

// --- BMP ------------------------------------------------------------------------------

TEST(BmpFileTest, ReadsEveryDepthItKnows)
{
    struct Case {
        const char* what;
        BmpSpec spec;
        int32_t depth;
        int w, h;
        // y counts from the top, whatever order the file has. Colours above 0x7FFFFFFF are cast to
        // int to fit the array and back to unsigned for the comparison.
        std::vector<std::array<int, 3>> expected; // x, y, 0xAARRGGBB
    };
    // Specs are positional: info size, width, height, bits, compression, colours used, palette,
    // pixels. Rows are padded to a multiple of four bytes, so three 24-bit pixels take 9 + 3. In
    // the 5-5-5 case 00 7C is 0x7C00, the red bits alone, and their 31 must scale to 255.
    const std::vector<Case> cases = {
        {"24 bits, width 3: rows of 12 bytes, bottom row first",
         {40, 3, 2, 24, 0, 0, {}, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\0\0\0", 12) +
                                      std::string("\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\0\0\0", 12)},
         0, 3, 2,
         {{0, 1, int(0xFF030201u)}, {2, 1, int(0xFF090807u)}, {0, 0, int(0xFF0C0B0Au)}, {2, 0, int(0xFF121110u)}}},
        {"the same with 24 asked: 32-bit pixels",
         {40, 1, 1, 24, 0, 0, {}, std::string("\x10\x20\x30\0", 4)}, 24, 1, 1, {{0, 0, int(0xFF302010u)}}},
        {"4 bits, width 5: rows of 4 bytes, the fifth pixel the third byte's high nibble",
         {40, 5, 1, 4, 0, 5, {0x000000, 0x112233, 0x445566, 0x778899, 0xAABBCC}, std::string("\x01\x23\x40\x00", 4)},
         32, 5, 1,
         {{0, 0, int(0xFF000000u)}, {1, 0, int(0xFF112233u)}, {3, 0, int(0xFF778899u)}, {4, 0, int(0xFFAABBCCu)}}},
        {"8 bits with colours-used 0 has 256 entries",
         {40, 2, 1, 8, 0, 0,
          [] {
              std::vector<uint32_t> p(256, 0);
              p[255] = 0xABCDEF;
              p[1] = 0x010203;
              return p;
          }(),
          std::string("\xFF\x01\0\0", 4)},
         32, 2, 1, {{0, 0, int(0xFFABCDEFu)}, {1, 0, int(0xFF010203u)}}},
        {"a 12-byte header with 3-byte entries",
         {12, 1, 1, 8, 0, 0, std::vector<uint32_t>(256, 0x405060), std::string("\x07\0\0\0", 4)}, 32, 1, 1,
         {{0, 0, int(0xFF405060u)}}},
        {"a 64-byte header",
         {64, 1, 1, 24, 0, 0, {}, std::string("\x01\x02\x03\0", 4)}, 0, 1, 1, {{0, 0, int(0xFF030201u)}}},
        {"a negative height is stored top row first",
         {40, 1, -2, 24, 0, 0, {}, std::string("\x01\x01\x01\0\x02\x02\x02\0", 8)}, 0, 1, 2,
         {{0, 0, int(0xFF010101u)}, {0, 1, int(0xFF020202u)}}},
        {"16 bits (5-5-5) become 32-bit pixels with alpha 255",
         {40, 2, 1, 16, 0, 0, {}, std::string("\x00\x7C\x1F\x00", 4)}, 0, 2, 1,
         {{0, 0, int(0xFFFF0000u)}, {1, 0, int(0xFF0000FFu)}}},
        {"32 bits (blue, green, red, unused) become alpha 255, red, green, blue",
         {40, 1, 1, 32, 0, 0, {}, std::string("\x10\x20\x30\x00", 4)}, 0, 1, 1, {{0, 0, int(0xFF302010u)}}},
        {"colours-used above what 4 bits hold is capped at 16",
         {40, 1, 1, 4, 0, 300, std::vector<uint32_t>(16, 0x0A0B0C), std::string("\x50\0\0\0", 4)}, 32, 1, 1,
         {{0, 0, int(0xFF0A0B0Cu)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UBitmapFileHandler handler;
        Read r;
        readWith(handler, bmp(c.spec), r, c.depth);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.error, "");
        // Indexed files come out at 32 bits because the table asks for 32; true-colour files do so
        // whether 0 or 24 is asked.
        ASSERT_EQ(r.bitmap->getDepth(), 32);
        EXPECT_EQ(r.bitmap->getWidth(), c.w);
        EXPECT_EQ(r.bitmap->getHeight(), c.h);
        for (const auto& [x, y, argb] : c.expected)
            EXPECT_EQ(r.argb(x, y), uint32_t(argb)) << x << ", " << y;
    }
}

TEST(BmpFileTest, IndexedFilesKeepTheirIndicesAtTheirOwnDepth)
{
    UBitmapFileHandler handler;
    Read r;
    // No depth is asked, so the palette stays in use: the first pixel is index 2, the blue entry,
    // and the third is index 1, green.
    readWith(handler, bmp({40, 3, 1, 8, 0, 3, {0xFF0000, 0x00FF00, 0x0000FF}, std::string("\x02\x00\x01\0", 4)}), r);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.bitmap->getDepth(), 8);
    EXPECT_EQ(r.bitmap->getPixelBase()[0], 2);
    EXPECT_EQ(r.bitmap->getPixels()->color(0, 0).packed(), 0x0000FFu);
    EXPECT_EQ(r.bitmap->getPixels()->color(2, 0).packed(), 0x00FF00u);
}

TEST(BmpFileTest, RefusesWhatItCannotRead)
{
    // Two rows of 6 bytes padded to 8 make 16, behind 54 bytes of headers. The cuts at 13 and 53
    // end one byte short of the file header and of the info header.
    const std::string good = bmp({40, 2, 2, 24, 0, 0, {}, std::string(16, '\x11')});
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"no signature", "BN" + good.substr(2), "'BM' signature not found!"},
        {"empty", "", "'BM' signature not found!"},
        {"cut in the file header", good.substr(0, 13), "Bitmap data is incomplete!"},
        {"cut in the info header", good.substr(0, 53), "Bitmap data is incomplete!"},
        {"header of 108", bmp({108, 1, 1, 24, 0, 0, {}, std::string(4, '\0')}), "Invalid info header size!"},
        {"header of 124", bmp({124, 1, 1, 24, 0, 0, {}, std::string(4, '\0')}), "Invalid info header size!"},
        {"header of 41", bmp({41, 1, 1, 24, 0, 0, {}, std::string(4, '\0')}), "Invalid info header size!"},
        {"run-length compressed", bmp({40, 1, 1, 8, 1, 0, std::vector<uint32_t>(256), std::string(4, '\0')}),
         "Bitmap decompression not supported!"},
        {"1 bit", bmp({40, 8, 1, 1, 0, 0, {0, 0xFFFFFF}, std::string(4, '\0')}), "Bit depth not supported!"},
        {"2 bits", bmp({40, 8, 1, 2, 0, 0, {0, 1, 2, 3}, std::string(4, '\0')}), "Bit depth not supported!"},
        {"12 bits", bmp({40, 1, 1, 12, 0, 0, {}, std::string(4, '\0')}), "Bit depth not supported!"},
        {"width 0", bmp({40, 0, 1, 24, 0, 0, {}, ""}), "Bit depth not supported!"},
        {"height 0", bmp({40, 1, 0, 24, 0, 0, {}, ""}), "Invalid image size!"},
        {"a negative width", bmp({40, -1, 1, 24, 0, 0, {}, std::string(4, '\0')}), "Invalid image size!"},
        {"a row short", good.substr(0, good.size() - 1), "Bitmap data is incomplete!"},
        {"a palette short", bmp({40, 1, 1, 8, 0, 0, std::vector<uint32_t>(255), ""}), "Bitmap data is incomplete!"},
        {"one wider than the largest extent", bmp({40, raster::PixelMap::kMaxExtent + 1, 1, 24, 0, 0, {}, ""}),
         "Image too large!"},
        {"one higher, stored top-down", bmp({40, 1, -(raster::PixelMap::kMaxExtent + 1), 24, 0, 0, {}, ""}),
         "Image too large!"},
        // At the largest extent the size passes and the missing rows fail the read.
        {"the largest extent", bmp({40, raster::PixelMap::kMaxExtent, 1, 24, 0, 0, {}, ""}),
         "Bitmap data is incomplete!"},
        {"one below it", bmp({40, raster::PixelMap::kMaxExtent - 1, 1, 24, 0, 0, {}, ""}),
         "Bitmap data is incomplete!"},
    };
    // Exact messages are compared, so a file refused by a different check than the listed one
    // fails the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UBitmapFileHandler handler;
        Read r;
        readWith(handler, c.bytes, r);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(ImageSizeTest, PixelCountBound)
{
    // 8192 * 8192 = 67108864 pixels is the most allowed. The total is bounded apart from the
    // sides: kMaxExtent by 2048 passes and by 2049 does not, though neither side is too long. A
    // negative side needs its own check, because its product would stay below the bound.
    const int64_t side = 8192;
    EXPECT_TRUE(UGraphicFileHandler::sizeAllowed(side, side));
    EXPECT_TRUE(UGraphicFileHandler::sizeAllowed(side, side - 1));
    EXPECT_FALSE(UGraphicFileHandler::sizeAllowed(side, side + 1));
    EXPECT_TRUE(UGraphicFileHandler::sizeAllowed(raster::PixelMap::kMaxExtent, 2048));
    EXPECT_FALSE(UGraphicFileHandler::sizeAllowed(raster::PixelMap::kMaxExtent, 2049));
    EXPECT_FALSE(UGraphicFileHandler::sizeAllowed(-1, 1));
}

TEST(BmpFileTest, WritesTwentyFourBitsWithTheShortHeader)
{
    UBitmapFileHandler handler;
    UDIBitmap* source = sample(3, 2);
    bool ok = false;
    const std::string file = writeWith(handler, source, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    const std::string header = file.substr(0, 54);
    // The helper writes a resolution of 2835, so its header is compared up to byte 38, where the
    // resolution begins, and the last 16 bytes must be zero.
    EXPECT_EQ(header, bmp({40, 3, 2, 24, 0, 0, {}, std::string(24, '\0')}).substr(0, 38) + std::string(16, '\0'))
        << "resolution and colour counts are 0";
    // The bottom row first, blue, green, red, padded to 12 bytes.
    EXPECT_EQ(file.substr(54, 12), std::string("\xC8\x32\x00\xC7\x32\x28\xC6\x32\x50\0\0\0", 12));
    Read back;
    readWith(handler, file, back);
    ASSERT_TRUE(back.ok) << back.error;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.argb(x, y), source->getPixels()->value(x, y) | 0xFF000000u);

    UDIBitmap indexed(UPoint(2, 2), 8);
    const std::string nothing = writeWith(handler, &indexed, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(nothing, "");
    EXPECT_STREQ(handler.getLastError(), "Bit depth must be true color!");
    source->release();
}

// --- PNG ------------------------------------------------------------------------------

struct PngSpec {
    int width = 2, height = 1, colorType = PNG_COLOR_TYPE_RGB, bitDepth = 8;
    bool interlaced = false;
    std::vector<std::string> rows; // as libpng takes them
    std::vector<png_color> palette;
    // One alpha byte for each palette entry from the first on; entries past its end stay opaque.
    std::string trns;
};

PngSpec pngSpec(int w, int h, int colorType, int bitDepth, bool interlaced, std::vector<std::string> rows,
                std::vector<png_color> palette = {}, std::string trns = {})
{
    return PngSpec{w, h, colorType, bitDepth, interlaced, std::move(rows), std::move(palette), std::move(trns)};
}

void appendToString(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A file written by libpng itself.
std::string libpngFile(const PngSpec& spec)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here. The empty string returned then lets a caller
    // tell a failed fixture from a failed read.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &appendToString, nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes their chunks
    // ahead of the image data.
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.trns.empty())
        png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(spec.trns.data()), int(spec.trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // libpng wants pointers to mutable rows, while spec is const. The copies have to be complete
    // before their addresses are taken and must live until the image is written.
    std::vector<std::string> copies = spec.rows;
    for (std::string& r : copies)
        rows.push_back(reinterpret_cast<png_bytep>(r.data()));
    // Writes the whole image, running the seven passes itself when the file is interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngFileTest, EveryKindArrivesAsAlphaRedGreenBlue)
{
    struct Case {
        const char* what;
        PngSpec spec;
        std::vector<uint32_t> expected; // row 0 (and row 1 when there is one), 0xAARRGGBB
    };
    // Four-bit grey scales by 17, so 8 becomes 0x88. The transparency chunk has two bytes for
    // three colours, and the third stays at 255. Sixteen-bit samples keep their high byte. The
    // interlaced image is 9 wide, one more than Adam7's 8-pixel pattern, so it needs a second
    // block.
    const std::vector<Case> cases = {
        {"gray 4 bits: equal colours, alpha 255",
         pngSpec(3, 1, PNG_COLOR_TYPE_GRAY, 4, false, {std::string("\x0F\x80", 2)}),
         {0xFF000000, 0xFFFFFFFF, 0xFF888888}},
        {"palette with a transparency chunk",
         pngSpec(3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {std::string("\x00\x01\x02", 3)},
                 {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, std::string("\x00\x80", 2)),
         {0x000A141E, 0x8028323C, 0xFF46505A}},
        {"16-bit RGBA: the high bytes",
         pngSpec(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {std::string("\x12\xFF\x34\x00\x56\x01\x78\x02", 8)}),
         {0x78123456}},
        {"gray with alpha",
         pngSpec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {std::string("\x40\x20", 2)}), {0x20404040}},
        {"interlaced RGB",
         pngSpec(9, 2, PNG_COLOR_TYPE_RGB, 8, true,
                 {[] {
                      std::string r;
                      for (int x = 0; x < 9; ++x)
                          r += std::string{char(x * 20), char(1), char(2)};
                      return r;
                  }(),
                  std::string(27, '\x33')}),
         {0xFF000102, 0xFF140102, 0xFF280102, 0xFF3C0102, 0xFF500102, 0xFF640102, 0xFF780102, 0xFF8C0102, 0xFFA00102,
          0xFF333333, 0xFF333333, 0xFF333333, 0xFF333333, 0xFF333333, 0xFF333333, 0xFF333333, 0xFF333333,
          0xFF333333}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = libpngFile(c.spec);
        ASSERT_FALSE(file.empty());
        PngFileHandler handler;
        Read r;
        // Depth 8 is asked here, which shows that the request does not change the result.
        readWith(handler, file, r, 8);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.bitmap->getDepth(), 32) << "always 32 bits";
        ASSERT_EQ(r.bitmap->getWidth(), c.spec.width);
        ASSERT_EQ(r.bitmap->getHeight(), c.spec.height);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(r.argb(int(i) % c.spec.width, int(i) / c.spec.width), c.expected[i]) << i;
    }
}

TEST(PngFileTest, RefusesDamagedAndOversizedFiles)
{
    const std::string good = libpngFile(pngSpec(2, 2, PNG_COLOR_TYPE_RGB, 8, false, {std::string(6, 'a'), std::string(6, 'b')}));
    // IHDR's width at byte 16, with the chunk's CRC made again.
    auto wide = [&](uint32_t width) {
        std::string f = libpngFile(pngSpec(1, 1, PNG_COLOR_TYPE_RGB, 8, false, {std::string(3, 'a')}));
        Bytes w;
        w.be32(width);
        f.replace(16, 4, w.s);
        Bytes crc;
        // The checksum covers the chunk's 4-byte type at 12 and its 13 data bytes, 17 in all, and
        // is stored behind them at 29. With the old checksum the file would count as corrupt,
        // whatever its width.
        crc.be32(uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(f.data() + 12), 17)));
        f.replace(29, 4, crc.s);
        return f;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* error; // null: any message
    } cases[] = {
        {"cut in the image data", good.substr(0, good.size() - 20), nullptr},
        {"only the signature", good.substr(0, 8), nullptr},
        {"one wider than the largest extent", wide(raster::PixelMap::kMaxExtent + 1), "Image too large!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PngFileHandler handler;
        Read r;
        readWith(handler, c.bytes, r);
        EXPECT_FALSE(r.ok);
        if (c.error)
            EXPECT_EQ(r.error, c.error);
        else
            EXPECT_NE(r.error, "");
    }
}

TEST(PngFileTest, WritesRgbaOrRgbThatReadsBack)
{
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        PngFileHandler handler;
        handler.setInterlaced(interlaced);
        UDIBitmap* source = sample(5, 3, 10);
        bool ok = false;
        const std::string file = writeWith(handler, source, &ok);
        ASSERT_TRUE(ok) << handler.getLastError();
        // The header chunk's data starts at byte 16: width, height, bit depth at 24, colour type
        // at 25, compression, filter and interlace method at 28.
        EXPECT_EQ(file[25], '\x06') << "colour type 6";
        EXPECT_EQ(file[28], interlaced ? '\x01' : '\x00') << "interlace method";
        // A text chunk separates keyword and value by a zero byte, so the search string needs its
        // length of 24 given.
        EXPECT_NE(file.find(std::string("tEXtSoftware\0Created by ", 24)), std::string::npos);
        Read back;
        readWith(handler, file, back);
        ASSERT_TRUE(back.ok) << back.error;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(back.argb(x, y), (uint32_t(10 + x) << 24) | source->getPixels()->value(x, y));
        source->release();
    }
    PngFileHandler handler;
    UDIBitmap rgb(UPoint(2, 1), 24);
    rgb.fillColor(UColor(uint32_t(0x102030)));
    bool ok = false;
    const std::string file = writeWith(handler, &rgb, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(file[25], '\x02') << "colour type 2";
    Read back;
    readWith(handler, file, back);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.argb(1, 0), 0xFF102030u);
    UDIBitmap indexed(UPoint(2, 1), 8);
    EXPECT_EQ(writeWith(handler, &indexed, &ok), "");
    EXPECT_FALSE(ok);
}

// --- Photoshop --------------------------------------------------------------------------

// PackBits rows: a literal run and a repeat.
std::string packed(const std::string& literal, char repeated, int count)
{
    // A literal run is headed by its length less one, a repeat by 1 - count as a signed byte:
    // packed("a", 'b', 2) is 00 61 FF 62. The literal must hold 1 to 128 bytes and count be 2 to
    // 128.
    Bytes b;
    b.u8(uint32_t(literal.size() - 1)).raw(literal).u8(uint32_t(uint8_t(int8_t(1 - count)))).u8(uint8_t(repeated));
    return b.s;
}

TEST(PsdFileTest, ReadsThreeAndFourChannelsRawAndPacked)
{
    // 2 x 1: channels planar, one row each.
    const std::string raw3 = psd(3, 1, 2, "\x10\x11\x20\x21\x30\x31");
    // Channels follow one another: red 10 11, green 20 21, blue 30 31, then alpha 40 41, so pixel
    // 0 is 0x40102030. The resource text lies ahead of the image data; a reader that ignored the
    // section's length would take it for something else.
    const std::string raw4 = psd(4, 1, 2, "\x10\x11\x20\x21\x30\x31\x40\x41", 0, 8, 3, "skipped!");
    // 3 x 2 PackBits: per channel and row a literal of 1 and a repeat of 2; the table of
    // row byte counts (2 rows x 4 channels x 2 bytes) is skipped.
    std::string data(16, '\x04');
    // Rows run inside channels. The literal byte holds the channel in the high nibble and the row
    // in the low one, so pixel 0, 1 reads red 01, green 11, blue 21, alpha 31.
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < 2; ++y)
            data += packed(std::string(1, char(c * 16 + y)), char(0xF0 + c), 2);
    data += std::string(1, '\x80'); // a no-op run after the end is never read
    const std::string packed4 = psd(4, 2, 3, data, 1);

    PsdFileHandler handler;
    Read r3, r4, p4;
    readWith(handler, raw3, r3);
    ASSERT_TRUE(r3.ok);
    ASSERT_EQ(r3.bitmap->getDepth(), 24);
    EXPECT_EQ(r3.rgb(0, 0), 0x102030u);
    EXPECT_EQ(r3.rgb(1, 0), 0x112131u);
    readWith(handler, raw4, r4);
    ASSERT_TRUE(r4.ok);
    ASSERT_EQ(r4.bitmap->getDepth(), 32);
    EXPECT_EQ(r4.argb(0, 0), 0x40102030u);
    EXPECT_EQ(r4.argb(1, 0), 0x41112131u);
    readWith(handler, packed4, p4);
    ASSERT_TRUE(p4.ok);
    EXPECT_EQ(p4.argb(0, 0), 0x30001020u);
    EXPECT_EQ(p4.argb(0, 1), 0x31011121u);
    EXPECT_EQ(p4.argb(2, 1), 0xF3F0F1F2u);
    EXPECT_EQ(handler.getLastError(), nullptr);
}

TEST(PsdFileTest, RefusesOtherKindsAndDamage)
{
    // Fills the table of packed row sizes, two rows by three channels by two bytes, so the reader
    // gets as far as the run data.
    const std::string twoRows = std::string(2 * 3 * 2, '\x02');
    struct Case {
        const char* what;
        std::string bytes;
        // Null means that the failure sets no message, unlike in the PNG table. Some byte strings
        // below are split after a hex escape, because the escape would otherwise swallow the
        // letters a and b as further digits.
        const char* error;
    } cases[] = {
        {"CMYK", psd(4, 1, 1, "abcd", 0, 8, 4), nullptr},
        {"16-bit channels", psd(3, 1, 1, "abcdef", 0, 16), nullptr},
        {"5 channels", psd(5, 1, 1, "abcde"), nullptr},
        {"no channel", psd(0, 1, 1, ""), nullptr},
        {"a negative channel count", psd(-1, 1, 1, "abc", 1), nullptr},
        {"version 2", [] {
             std::string f = psd(3, 1, 1, "abc");
             f[5] = 2;
             return f;
         }(), nullptr},
        {"compression 2", psd(3, 1, 1, "abc", 2), nullptr},
        {"a raw row short", psd(3, 1, 2, "abcde"), nullptr},
        {"a run past the row's end", psd(3, 2, 1, twoRows + packed("a", 'b', 2) + std::string(20, '\0'), 1), nullptr},
        {"a literal past the row's end", psd(3, 1, 1, std::string(6, '\0') + "\x01" "ab" + std::string(9, '\0'), 1),
         nullptr},
        {"a packed row short", psd(3, 1, 4, std::string(6, '\0') + "\x03" "ab", 1), nullptr},
        {"a section longer than the file", psd(3, 1, 1, "abc").substr(0, 30) + "\x7F\xFF\xFF\xFF", nullptr},
        {"zero rows", psd(3, 0, 1, ""), nullptr},
        {"one wider than the largest extent", psd(3, 1, uint32_t(raster::PixelMap::kMaxExtent + 1), ""),
         "Image too large!"},
    };
    // The run case has one column but unpacks 1 + 2 bytes for it, so the length has to be checked
    // against the row. The section case keeps the 26-byte header and the first empty length, then
    // claims 0x7FFFFFFF bytes of resources.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsdFileHandler handler;
        Read r;
        readWith(handler, c.bytes, r);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error ? c.error : "");
    }
    // At the largest extent the header is accepted and the missing data fails the read.
    PsdFileHandler handler;
    Read edge;
    readWith(handler, psd(3, 1, uint32_t(raster::PixelMap::kMaxExtent), ""), edge);
    EXPECT_FALSE(edge.ok);
    EXPECT_EQ(edge.error, "");
}

TEST(PsdFileTest, WritesRawChannelsThatReadBack)
{
    PsdFileHandler handler;
    UDIBitmap rgb(UPoint(2, 1), 24);
    // Pixels are interleaved in memory and planar in the file, so 01 02 03, 04 05 06 turns into 01
    // 04, 02 05, 03 06.
    std::memcpy(rgb.getPixelBase(), "\x01\x02\x03\x04\x05\x06", 6);
    bool ok = false;
    const std::string file = writeWith(handler, &rgb, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(file, psd(3, 1, 2, "\x01\x04\x02\x05\x03\x06"));
    UDIBitmap* argb = sample(3, 2, 100);
    const std::string four = writeWith(handler, argb, &ok);
    ASSERT_TRUE(ok);
    Read back;
    readWith(handler, four, back);
    ASSERT_TRUE(back.ok);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.argb(x, y), uint32_t(100 + x) << 24 | argb->getPixels()->value(x, y));
    argb->release();
    UDIBitmap indexed(UPoint(1, 1), 8);
    EXPECT_EQ(writeWith(handler, &indexed, &ok), "");
    EXPECT_FALSE(ok);
}

// --- Reading through the registry ----------------------------------------------------------

class ImageStreamTest : public ::testing::Test {
protected:
    // Runs the initializers once for the suite, whose tests go through the registry and do not
    // create handlers themselves.
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
};

TEST_F(ImageStreamTest, TheProbesChooseTheHandler)
{
    // The three files hold the same pixel, 0x030201, in their own byte orders, so one colour check
    // serves them all.
    const std::string bmpFile = bmp({40, 1, 1, 24, 0, 0, {}, std::string("\x01\x02\x03\0", 4)});
    const std::string pngFile = libpngFile(pngSpec(1, 1, PNG_COLOR_TYPE_RGB, 8, false, {std::string("\x03\x02\x01", 3)}));
    const std::string psdFile = psd(3, 1, 1, "\x03\x02\x01");
    struct Case {
        const char* what;
        std::string bytes;
        int32_t depth;
        int expectedDepth;
    } cases[] = {
        {"BMP", bmpFile, 0, 32}, {"BMP, 24 asked", bmpFile, 24, 32}, {"PNG", pngFile, 0, 32}, {"Photoshop", psdFile, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The image starts after other bytes of the stream: it is read from there.
        std::string bytes = "prefix" + c.bytes;
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        // Six is the length of the prefix. A probe or reader that measured from the start of the
        // stream would find no signature.
        stream.seek(6, kSeekFromStart);
        UDIBitmap image(&stream, c.depth);
        EXPECT_EQ(image.getDepth(), c.expectedDepth);
        EXPECT_EQ(image.getPixels()->color(0, 0).packed(), 0x030201u);
        EXPECT_EQ(image.getWidth(), 1);
    }
    // An unknown kind is read by nobody: a 1 x 1 bitmap with nothing in it.
    std::string text = "just some text";
    FMemoryStream stream(text.data(), int64_t(text.size()));
    UDIBitmap unknown(&stream, 0);
    // The constructor cannot return a failure, so a caller has to recognise one by the
    // placeholder's properties checked here.
    EXPECT_EQ(unknown.alpha, -1);
    EXPECT_EQ(unknown.getWidth(), 1);
    EXPECT_EQ(unknown.getPixels()->alpha(0, 0), 0);
    EXPECT_EQ(stream.tell(), 0) << "rewound";
    // A Photoshop file that the wider probe takes but the reader's check refuses.
    std::string cmyk = psd(4, 1, 1, "abcd", 0, 8, 4);
    FMemoryStream cmykStream(cmyk.data(), int64_t(cmyk.size()));
    UDIBitmap refused(&cmykStream, 0);
    EXPECT_EQ(refused.getWidth(), 1);
}

// --- Against an outside reader and writer ---------------------------------------------------

// Python's imaging library, run on a script with the given arguments; its output.
struct Tool {
    // Stays -1 if the process cannot be started; otherwise what pclose returns, 0 for an exit with
    // code 0.
    int status = -1;
    std::string out;
};

// The shell's status is 0 only when the import succeeds; a missing interpreter gives another value
// as well.
bool haveImaging() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

Tool imaging(const std::string& script, const std::vector<std::string>& args)
{
    // Script and arguments are put in single quotes for the shell, so none of them may contain
    // one; the scripts here keep to double quotes.
    std::string command = "/usr/bin/python3 -c '" + script + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    Tool t;
    // Error output is merged in, so a failing script's traceback appears in the test's message.
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            t.out.append(buffer, got);
        t.status = ::pclose(pipe);
    }
    return t;
}

// Prints mode, size, the image's info keys of interest and every pixel as hex.
constexpr const char* kDescribe =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "print(im.format, im.mode, im.size[0], im.size[1], im.info.get(\"interlace\", 0), im.info.get(\"Software\", \"-\"))\n"
    "print(\" \".join(\"%08x\" % ((p[3] if len(p) > 3 else 255) << 24 | p[0] << 16 | p[1] << 8 | p[2]) "
    "for p in im.convert(\"RGBA\" if \"A\" in im.mode or \"transparency\" in im.info else \"RGB\").getdata()))\n";

// Builds the same text as the second line printed by kDescribe, eight digits a pixel as alpha,
// red, green, blue, row by row. The bitmap must have 32 bits, since four bytes are read per pixel.
// Without alpha the first two digits are ff, matching what the script prints for files that have
// none.
std::string hexPixels(UDIBitmap* b, bool withAlpha)
{
    std::string out;
    char word[12];
    for (int y = 0; y < b->getHeight(); ++y)
        for (int x = 0; x < b->getWidth(); ++x) {
            const uint8_t* p = b->getPixelBase() + y * b->getRowBytes() + x * 4;
            std::snprintf(word, sizeof word, "%s%02x%02x%02x%02x", out.empty() ? "" : " ", withAlpha ? p[0] : 255, p[1],
                          p[2], p[3]);
            out += word;
        }
    return out;
}

class OutsideToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without the library
        // reports a skip and not a failure.
        if (!haveImaging())
            GTEST_SKIP() << "Python's imaging library (python3-pil, scripts/bootstrap) is not installed";
    }
    testing::TempFolder dir;
};

TEST_F(OutsideToolTest, ItReadsWhatTheWritersWrite)
{
    UDIBitmap* image = sample(4, 3, 60);
    struct Case {
        const char* what;
        UGraphicFileHandler* handler;
        const char* file;
        // Format, mode, width, height, interlace flag and the Software text, as the script prints
        // them; 0 and - stand for absent entries.
        std::string firstLine;
        bool alpha;
    };
    UBitmapFileHandler bmpHandler;
    PngFileHandler pngHandler, interlacedHandler;
    interlacedHandler.setInterlaced(true);
    PsdFileHandler psdHandler;
    const Case cases[] = {
        {"BMP", &bmpHandler, "out.bmp", "BMP RGB 4 3 0 -", false},
        {"PNG", &pngHandler, "out.png", "PNG RGBA 4 3 0 Created by Lumetra ", true},
        {"interlaced PNG", &interlacedHandler, "adam7.png", "PNG RGBA 4 3 1 Created by Lumetra ", true},
        {"Photoshop", &psdHandler, "out.psd", "PSD RGBA 4 3 0 -", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(dir / c.file, writeWith(*c.handler, image));
        const Tool t = imaging(kDescribe, {dir / c.file});
        ASSERT_EQ(t.status, 0) << t.out;
        EXPECT_EQ(t.out, c.firstLine + "\n" + hexPixels(image, c.alpha) + "\n");
    }
    image->release();
}

TEST_F(OutsideToolTest, WeReadWhatItWrites)
{
    // Each file made by the library from the same pixels, which it then describes.
    const char* make =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.new(\"RGBA\", (5, 3))\n"
        "im.putdata([(x * 50, y * 80, 255 - x * 10, 100 + x * 30) for y in range(3) for x in range(5)])\n"
        "kind = sys.argv[2]\n"
        "if kind == \"bmp24\": im.convert(\"RGB\").save(sys.argv[1], \"BMP\")\n"
        "if kind == \"bmp8\": im.convert(\"RGB\").convert(\"P\", palette=Image.ADAPTIVE, colors=16).save(sys.argv[1], \"BMP\")\n"
        "if kind == \"png\": im.save(sys.argv[1], \"PNG\")\n"
        "if kind == \"pngp\": im.convert(\"RGB\").convert(\"P\", palette=Image.ADAPTIVE, colors=8).save(sys.argv[1], \"PNG\", transparency=0)\n"
        "if kind == \"gray\": im.convert(\"L\").save(sys.argv[1], \"PNG\")\n";
    struct Case {
        const char* kind;
        UGraphicFileHandler* handler;
    };
    UBitmapFileHandler bmpHandler;
    PngFileHandler pngHandler;
    const Case cases[] = {{"bmp24", &bmpHandler}, {"bmp8", &bmpHandler}, {"png", &pngHandler}, {"pngp", &pngHandler},
                          {"gray", &pngHandler}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string file = dir / (std::string(c.kind) + ".img");
        // The script takes the path as its first argument and the kind as its second; a kind it
        // does not know writes no file, and the describing step then fails.
        const Tool made = imaging(make, {file, c.kind});
        ASSERT_EQ(made.status, 0) << made.out;
        // Expected values come from the finished file and not from the source pixels, because
        // reducing to a palette or to grey changes the colours.
        const Tool seen = imaging(kDescribe, {file});
        ASSERT_EQ(seen.status, 0) << seen.out;
        const std::string pixels = seen.out.substr(seen.out.find('\n') + 1);
        Read r;
        // 32 bits are asked so that the palette BMP arrives in the layout hexPixels reads.
        readWith(*c.handler, testing::readFile(file), r, 32);
        ASSERT_TRUE(r.ok) << r.error;
        // The library answers opaque pixels for files without alpha, as the reader does.
        EXPECT_EQ(hexPixels(r.bitmap, true) + "\n", pixels);
    }
}

}} // namespace
} // namespace lumetra
