/*
 * Builds a small skin in a temporary folder and packs it into an archive, so that tests can read
 * the same content from either source. The constructor writes the description, the pictures and
 * the other files first and packs last, because the archive takes what is on disk at that moment.
 * openFolder and openArchive wrap one of the two in a file system, and load parses the description
 * from it and ties the result to that source.
 */
#include "ui/skin/tests/SkinFolder.h"

#include "persistence/archives/FResourceArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FVFileSystem.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lumetra::testing {

// Several entries cannot be loaded from the files the constructor writes: images/none.png,
// images/later.png and parts/never.xml are absent, and Loop1 and Loop2 name each other. One bitmap
// is named like the path of another, which tells a lookup by name from one by file. The rects of
// Cut and FromElement, the frame count and the mask must agree with kCutRect, kFromElementRect,
// kStripFrames and kKeyColour in the header.
const char* const kSkinXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<skin>
  <header>
    <info name="Skin-Name" value="Test Skin"/>
    <bitmap name="Preview-Bitmap" path="images\preview.png"/>
    <include file="parts/more.xml"/>
    <include file="parts/never.xml" condition="NoSuchSymbol"/>
    <include file="../outside.xml"/>
  </header>
  <resources>
    <bitmap name="Panel" path="images/panel.png" alpha="#80"/>
    <bitmap name="images/panel.png" path="images/other.png"/>
    <bitmap name="Keyed" path="images/keyed.bmp" mask="#FF00FF"/>
    <section name="Cut" path="images/panel.png" rect="4,5,20,15"/>
    <section name="FromElement" path="Panel" rect="10,2,30,12"/>
    <section name="Loop1" path="Loop2" rect="0,0,2,2"/>
    <section name="Loop2" path="Loop1" rect="0,0,2,2"/>
    <filmstrip name="Strip" path="images/strip.bmp" framecount="5" defaultframe="1"/>
    <collection name="States">
      <bitmap name="s0" path="images/s0.png"/>
      <bitmap name="gone" path="images/none.png"/>
      <bitmap name="s1" path="images/s1.bmp"/>
    </collection>
    <cursor name="Grab" path="cursors/grab.cur"/>
    <cursor name="wait" path="cursors/grab.cur"/>
    <cursor name="Escape" path="../grab.cur"/>
    <cursor name="Broken" path="images/panel.png"/>
    <shape name="Outline"><area bitmap="Keyed" attach="right" offset="-12,0"/><area bitmap="Panel"/></shape>
    <shape name="Empty"/>
    <bitmap name="Outside" path="../secret.png"/>
    <bitmap name="Absolute" path="/images/panel.png"/>
    <bitmap name="Later" path="images/later.png"/>
    <bitmap name="NotAnImage" path="lang/de.xml"/>
  </resources>
</skin>
)";

namespace {

// The caller owns the returned reference and must release it.
UDIBitmap* makeImage(const SkinImage& image)
{
    auto* bitmap = new UDIBitmap(UPoint(image.width, image.height), 32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Rows are stepped by getRowBytes, which may be larger than width * 4.
            uint8_t* p = bitmap->getPixelBase() + y * bitmap->getRowBytes() + x * 4;
            const uint32_t rgb = imagePixel(image, x, y);
            // Bytes run alpha, red, green, blue. Pixel (0, 0) of the panel image, seed 1, is
            // 0x1F0D50 and is stored as 255, 31, 13, 80.
            p[0] = 255;
            p[1] = uint8_t(rgb >> 16);
            p[2] = uint8_t(rgb >> 8);
            p[3] = uint8_t(rgb);
        }
    return bitmap;
}

} // namespace

// Call it on a description that is already loaded, as the element goes into the header of its
// root.
void addTranslationsElement(UIDescription* description, const char* file)
{
    FXmlAttributeList list;
    list.set("file", file);
    description->getRoot()->getHeader()->addChild(createSkinElement("translations", list));
}

std::string cursorFileBytes()
{
    std::string out;
    // Numbers are stored low byte first, and put32 keeps that order by writing its low half first.
    auto put16 = [&](uint16_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(uint16_t(v));
        put16(uint16_t(v >> 16));
    };
    put16(0);
    put16(2); // a cursor file
    put16(1);
    // The directory entry starts here: width, height, colour count and a reserved byte, then the
    // hot spot, the data size and the data offset.
    out.push_back(32);
    out.push_back(32);
    out.push_back(2);
    out.push_back(0);
    put16(3);
    put16(4);
    // 40 bytes of info header, 8 for two palette colours and 256 for the two masks make 304.
    put32(40 + 8 + 256);
    // The picture data follows the 6-byte file header and one 16-byte directory entry, at offset
    // 22.
    put32(6 + 16);
    // Info header and palette together, 40 + 8 bytes, all zero.
    out.append(48, '\0');
    // One bit per pixel makes 4 bytes a row and 32 * 4 = 128 a mask. AND bits of 1 with XOR bits
    // of 0 leave the screen as it is, so the picture starts fully transparent.
    std::string xorMask(128, '\0'), andMask(128, char(0xFF));
    // Rows are stored bottom up, so the top row is the last one, at byte 124. 0x7F clears the
    // highest bit, which is the leftmost pixel.
    andMask[size_t(31 * 4)] = char(0x7F); // picture row 0, column 0: black
    out += xorMask;
    out += andMask;
    return out;
}

SkinFolder::SkinFolder()
{
    writeFile(temp / "skin/skin.xml", kSkinXml);
    for (const SkinImage& image :
         {kPanelImage, kOtherImage, kKeyedImage, kStripImage, kState0Image, kState1Image, kPreviewImage})
        writeImage(image);
    writeFile(temp / "skin/cursors/grab.cur", cursorFileBytes());
    writeFile(temp / "skin/lang/de.xml",
              "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
              "<StringTable><String Key=\"Skin Mixer\"><de>Skin-Mischpult</de></String></StringTable>");
    writeFile(temp / "skin/parts/more.xml",
              "<skin><templates><template name='More'/></templates>"
              "<resources><bitmap name='MoreBitmap' path='images/s0.png'/></resources></skin>");
    // A real picture lies beside the skin folder, so a lookup of ../secret.png cannot fail merely
    // because the file is absent. It copies the panel image, which must be written by now;
    // grab.cur serves the same end for cursors.
    writeFile(temp / "secret.png", readFile(temp / ("skin/" + std::string(kPanelImage.file))));
    writeFile(temp / "grab.cur", cursorFileBytes());

    FNPath folder(skinPath().c_str(), kPathFolder);
    FNPath file(archivePath().c_str(), kPathFile);
    FResourceArchive archive(file);
    EXPECT_TRUE(archive.createFromFolder(&folder, FResourceArchive::kIncludeSubfolders, nullptr));
    // Closed here so that openArchive can later open the finished file.
    archive.close();
}

SkinFolder::~SkinFolder() = default;

void SkinFolder::writeImage(const SkinImage& image) const
{
    UDIBitmap* bitmap = makeImage(image);
    FMemoryStream stream;
    const bool png = std::strstr(image.file, ".png") != nullptr;
    PngFileHandler pngHandler;
    UBitmapFileHandler bmpHandler;
    // The cast gives both branches one common type; the two handler classes do not convert to each
    // other.
    UGraphicFileHandler& handler = png ? static_cast<UGraphicFileHandler&>(pngHandler) : bmpHandler;
    EXPECT_TRUE(handler.write(bitmap, &stream)) << image.file;
    bitmap->release();
    // The length is passed explicitly because image data may contain zero bytes.
    writeFile(temp / ("skin/" + std::string(image.file)),
              std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize())));
}

FFileSystem* SkinFolder::openFolder() const
{
    FNPath folder(skinPath().c_str(), kPathFolder);
    return new FVFileSystem(&folder, true);
}

FFileSystem* SkinFolder::openArchive() const
{
    FNPath file(archivePath().c_str(), kPathFile);
    return new FVFileSystem(&file, true);
}

// Returns null when the file cannot be opened, and also when parsing fails, which is recorded as a
// test failure too.
UIDescription* SkinFolder::load(FFileSystem* source)
{
    FPath path("skin.xml", "/", kPathFile);
    FStream* stream = source->openFile(&path, kOpenForReading);
    if (!stream)
        return nullptr;
    UIDescription* description = nullptr;
    {
        // The inner block destroys the parser before the stream it reads from is closed.
        UIDescriptionParser parser(stream);
        if (parser.parse(nullptr))
            description = parser.takeDescription();
        else
            ADD_FAILURE() << "the skin does not parse: status " << parser.getStatus() << " at line "
                          << parser.getLine();
    }
    source->closeFile(stream);
    // The source is set only on a parsed description, with the path of the skin file that its
    // relative paths start from.
    if (description)
        description->setSource(source, &path);
    return description;
}

} // namespace lumetra::testing
