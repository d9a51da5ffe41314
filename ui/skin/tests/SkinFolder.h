#pragma once
// A skin folder the tests make on disk: images written by the program's own image writers
// from pixels the tests know, a cursor file built byte by byte, translations and included
// skin files, and the same folder packed into a resource archive. Each file's pixels are a
// function of its position, so a test can paint what any cut or frame must show.

#include "persistence/files/tests/TempFolder.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <string>

namespace lumetra {

class FFileSystem;
class UIDescription;

namespace testing {

// Pixel (x, y) of an image of the folder with that seed: opaque, red, green and blue distinct.
inline constexpr uint32_t skinPixel(int seed, int x, int y)
{
    return (uint32_t(x * 5 + seed * 31) & 0xFF) << 16 | (uint32_t(y * 7 + seed * 13) & 0xFF) << 8 |
           (uint32_t(seed * 60 + 20) & 0xFF);
}

// The images: seed, size and file of each.
struct SkinImage {
    int seed;
    int width;
    int height;
    const char* file;
};
inline constexpr SkinImage kPanelImage{1, 40, 30, "images/panel.png"};
inline constexpr SkinImage kOtherImage{2, 40, 30, "images/other.png"};
inline constexpr SkinImage kKeyedImage{3, 12, 10, "images/keyed.bmp"};
// Five frames of 10 × 8, one below the other.
inline constexpr SkinImage kStripImage{4, 10, 40, "images/strip.bmp"};
inline constexpr SkinImage kState0Image{5, 6, 6, "images/s0.png"};
inline constexpr SkinImage kState1Image{6, 6, 6, "images/s1.bmp"};
inline constexpr SkinImage kPreviewImage{7, 16, 12, "images/preview.png"};
inline constexpr int kStripFrames = 5;
inline constexpr uint32_t kKeyColour = 0xFF00FF;

// What an image's file holds at (x, y): every third diagonal of the keyed image is its
// mask colour.
inline constexpr uint32_t imagePixel(const SkinImage& image, int x, int y)
{
    return image.seed == kKeyedImage.seed && (x + y) % 3 == 0 ? kKeyColour : skinPixel(image.seed, x, y);
}
// The section "Cut" of the panel file, and "FromElement" of the "Panel" element.
inline const URect kCutRect(4, 5, 20, 15);
inline const URect kFromElementRect(10, 2, 30, 12);

// The skin description text of the folder's "skin.xml".
extern const char* const kSkinXml;

class SkinFolder {
public:
    // Writes the skin into <temp>/skin, a file beside it that the skin must not reach
    // (<temp>/secret.png), and the archive <temp>/skin.brf.
    SkinFolder();
    ~SkinFolder();
    SkinFolder(const SkinFolder&) = delete;
    SkinFolder& operator=(const SkinFolder&) = delete;

    std::string skinPath() const { return temp / "skin"; }
    std::string archivePath() const { return temp / "skin.brf"; }
    // A virtual file system over the folder or over the archive (one reference).
    FFileSystem* openFolder() const;
    FFileSystem* openArchive() const;
    // The skin parsed from "/skin.xml" of the source, with the source set (one reference).
    static UIDescription* load(FFileSystem* source);
    // Writes an image file of the folder.
    void writeImage(const SkinImage& image) const;

    TempFolder temp;
};

// Skin files cannot name translations (only compiled skins hold them): the header gets one.
void addTranslationsElement(UIDescription* description, const char* file);

// The bytes of a cursor file with one 32 × 32 image whose top-left pixel is black, hot spot
// (3, 4).
std::string cursorFileBytes();

} // namespace testing
} // namespace lumetra
