/*
 * Checks the PNG writer and reader mostly apart from each other, so that a mistake common to both
 * cannot hide. Files from writePng are decoded with libpng, and input for the reader is put
 * together from chunks with zlib, where chunk frames one piece, pngBytes joins them and read
 * passes the bytes to readPng. One round trip joins both sides, and the refusal tests also look at
 * the reason given.
 */
#include "platform/raster/Png.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

namespace lumetra::raster {
namespace { namespace LUMETRA_UNIT {

// --- PNG dumps

std::filesystem::path testFolder() {
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path p = std::filesystem::path(base ? base : "/tmp") / "raster-png";
    // Does nothing if the folder exists, so files from an earlier run may still be there and are
    // written over.
    std::filesystem::create_directories(p);
    return p;
}

TEST(PngWriter, WritesWhatWasDrawn) {
    for (int depth : {32, 24, 8, 4}) {
        PixelMap map(3, 2, depth);
        map.setColor(0, 0, kWhite);
        map.setColor(1, 0, Rgb::fromPacked(0xFF0000));
        map.setColor(2, 1, Rgb::fromPacked(0x0000FF));
        const std::string path = (testFolder() / ("map" + std::to_string(depth) + ".png")).string();
        std::string error;
        ASSERT_TRUE(writePng(map, path, depth == 32, &error)) << error;
        // After a success no file may remain under the temporary name.
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

        png_image image{};
        // libpng refuses the image structure unless its version is filled in first.
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        // Set between the two calls: the first stores the file's own format here, and both
        // PNG_IMAGE_SIZE and the second call go by this value.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 2u);
        auto at = [&](int x, int y) {
            const uint8_t* p = &pixels[size_t(y * 3 + x) * 4];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        EXPECT_EQ(at(0, 0), 0xFFFFFFu) << depth;
        // Compared with the map's own colour and not with FF0000, because at 8 and 4 bits the map
        // holds the table entry chosen for it.
        EXPECT_EQ(at(1, 0), map.color(1, 0).packed()) << depth;
        EXPECT_EQ(at(2, 1), map.color(2, 1).packed()) << depth;
        // Alpha on request: the untouched 32-bit pixel is transparent.
        EXPECT_EQ(pixels[size_t(3 + 0) * 4 + 3], depth == 32 ? 0 : 255) << depth;
    }
}

TEST(PngWriter, FailureLeavesTheOldFileAndSaysWhy) {
    PixelMap map(1, 1, 32);
    std::string error;
    EXPECT_FALSE(writePng(map, "/nonexistent-folder/x.png", false, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
    PixelMap empty(0, 0, 32);
    // PNG does not allow a width or height of zero, so this must fail and leave no file behind.
    EXPECT_FALSE(writePng(empty, (testFolder() / "empty.png").string(), false, &error));
    EXPECT_FALSE(std::filesystem::exists(testFolder() / "empty.png"));
}


// --- reading

std::string chunk(const std::string& type, const std::string& data) {
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const std::string body = type + data;
    // The checksum covers type and data but not the length, which is why the two are joined first.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    return be32(uint32_t(data.size())) + body + be32(crc);
}

// A PNG of the given header and raw (unfiltered) rows.
std::string pngBytes(uint32_t width, uint32_t height, uint8_t colourType, uint8_t depth, const std::string& rows,
                     const std::string& extra = "") {
    // The caller puts the filter byte, 0 for none, before each row. Nothing checks rows against
    // the header, so a test can declare more pixels than it supplies.
    std::string header;
    for (uint32_t v : {width, height})
        header += std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // The three zeros are the compression method, the filter method and no interlacing.
    header += std::string{char(depth), char(colourType), 0, 0, 0};
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             uLong(rows.size()));
    // compressBound gives the worst case; compress then sets size to the bytes really used, and
    // the rest must go.
    packed.resize(size);
    // extra goes before IDAT because PLTE and tRNS have to precede the pixel data.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra + chunk("IDAT", packed) +
           chunk("IEND", "");
}

std::optional<PixelMap> read(const std::string& bytes, std::string* error = nullptr) {
    return readPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}

TEST(PngReader, ReadsBackWhatWasWritten) {
    PixelMap map(3, 2, 32);
    map.setColor(0, 0, Rgb::fromPacked(0x102030));
    map.setColor(2, 1, Rgb::fromPacked(0xFFEEDD));
    const std::string path = (testFolder() / "roundtrip.png").string();
    ASSERT_TRUE(writePng(map, path, true));
    std::string error;
    const auto back = readPngFile(path, &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->width(), 3);
    ASSERT_EQ(back->height(), 2);
    ASSERT_EQ(back->rowBytes(), map.rowBytes());
    // Compares whole rows, so the undrawn pixels must come back with alpha 0 as well.
    EXPECT_EQ(0, std::memcmp(back->base(), map.base(), size_t(map.rowBytes()) * 2));
}

TEST(PngReader, ConvertsPalettesAndGreyToArgb) {
    // Two-bit palette: red (transparent by tRNS), green, blue.
    const std::string palette = pngBytes(3, 1, 3, 2, std::string("\0\x18", 2),
                                         chunk("PLTE", std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9)) +
                                             chunk("tRNS", std::string("\0", 1)));
    const auto map = read(palette);
    ASSERT_TRUE(map);
    // The row byte 0x18 is 00 01 10 00 in pairs of bits: entries 0, 1 and 2, then padding. tRNS
    // gives an alpha for entry 0 only, which leaves the others opaque.
    EXPECT_EQ(map->alpha(0, 0), 0);
    EXPECT_EQ(map->alpha(1, 0), 255);
    EXPECT_EQ(map->color(1, 0).packed(), 0x00FF00u);
    EXPECT_EQ(map->color(2, 0).packed(), 0x0000FFu);
    const auto grey = read(pngBytes(2, 1, 0, 8, std::string("\0\x40\xC0", 3)));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->color(0, 0).packed(), 0x404040u);
    EXPECT_EQ(grey->color(1, 0).packed(), 0xC0C0C0u);
    EXPECT_EQ(grey->alpha(1, 0), 255);
}

TEST(PngReader, RefusesWhatIsNotAWholeAcceptablePng) {
    // One filter byte and two RGB pixels make 7 bytes. The length is passed because the leading
    // zero would otherwise end the string at once.
    const std::string good = pngBytes(2, 1, 2, 8, std::string("\0\1\2\3\4\5\6", 7));
    ASSERT_TRUE(read(good));
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // "truncated" keeps the signature of 8 bytes, the IHDR chunk of 25 and 12 bytes of IDAT, so
    // the header is whole and the data breaks off. Both oversized images carry no rows, so the
    // reason must come from the size in the header and not from missing data; the second is
    // narrower but has 100 million pixels. "short rows" declares 4 rows of 13 bytes, 52 in all,
    // and supplies 5.
    const Case cases[] = {
        {"empty", "", "no PNG data"},
        {"not a PNG", "GIF89a....", "not a PNG"},
        {"truncated", good.substr(0, 45), "PNG"},
        {"too wide", pngBytes(40000, 1, 0, 8, ""), "too large"},
        {"too many pixels", pngBytes(10000, 10000, 0, 8, ""), "too large"},
        {"short rows", pngBytes(4, 4, 2, 8, std::string(5, '\0')), "damaged PNG"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(read(c.bytes, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(readPngFile((testFolder() / "missing.png").string(), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}} // namespace
} // namespace lumetra::raster
