// Draws the pictures of the program's own skin, puts them beside its skin.xml in a staging
// folder and packs that folder into the bundle's skin archive; with a resource store it also
// draws the program's numbered pictures into it (the build runs it):
//   lumetra-default-skin SKIN.XML STAGING-FOLDER ARCHIVE [RESOURCE-STORE]
#include "foundation/object/FInitializer.h"
#include "persistence/archives/FResourceArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/draw/UResLoader.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/tools/DefaultSkinArt.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace lumetra;

// Serves both picture structs, since it needs only width, height and pixel from the type. On
// failure it returns false with the reason in error; on success error is left as it was.
template <class Picture>
bool writePicture(const std::filesystem::path& file, const Picture& picture, std::string& error)
{
    auto* bitmap = new UDIBitmap(UPoint(picture.width, picture.height), 32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t argb = picture.pixel(x, y);
            // The row step comes from the bitmap, so rows may be longer than width * 4 bytes.
            uint8_t* p = bitmap->getPixelBase() + y * bitmap->getRowBytes() + x * 4;
            // The bytes go out as alpha, red, green, blue whatever the host's byte order:
            // 0xFF202830 is stored as FF 20 28 30.
            p[0] = uint8_t(argb >> 24);
            p[1] = uint8_t(argb >> 16);
            p[2] = uint8_t(argb >> 8);
            p[3] = uint8_t(argb);
        }
    // The PNG is built in memory first, so a picture that fails to encode neither creates nor
    // truncates its file.
    FMemoryStream stream;
    PngFileHandler handler;
    const bool encoded = handler.write(bitmap, &stream);
    // Released before the result is tested, so the failing path gives the bitmap back too.
    bitmap->release();
    if (!encoded) {
        error = "the picture " + file.string() + " could not be encoded";
        return false;
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.getBuffer()), std::streamsize(stream.getSize()));
    if (!out.good()) {
        error = "the picture " + file.string() + " could not be written";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program's name: 4 means three arguments, 5 means the resource store was
    // named as well.
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s SKIN.XML STAGING-FOLDER ARCHIVE [RESOURCE-STORE]\n", argv[0]);
        return 2;
    }
    registerSkin();
    FInitializer::runAll();
    const std::filesystem::path staging = argv[2];
    std::error_code code;
    // Everything in the staging folder is packed, so a picture left from an earlier run would end
    // up in the archive.
    std::filesystem::remove_all(staging, code);
    std::filesystem::create_directories(staging / "images", code);
    // The copy gets this fixed name whatever the source file is called.
    if (code || !std::filesystem::copy_file(argv[1], staging / "skin.xml", code)) {
        std::fprintf(stderr, "%s: %s could not be staged: %s\n", argv[0], argv[1], code.message().c_str());
        return 1;
    }
    std::string error;
    for (const skinart::Picture& picture : skinart::pictures())
        if (!writePicture(staging / picture.file, picture, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
            return 1;
        }
    // Unlike the staging folder, the store is not emptied: files of the same number are
    // overwritten and others stay.
    if (argc == 5) {
        const std::filesystem::path store = argv[4];
        for (const skinart::NumberedPicture& picture : skinart::numberedPictures())
            if (!writePicture(store / resources::resourcePath(resources::typeOfKind(UResLoader::kPicture), picture.number),
                              picture, error)) {
                std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
                return 1;
            }
    }
    // An archive named without a folder has an empty parent path. This form reports an error
    // through code, which is not tested here, instead of throwing.
    std::filesystem::create_directories(std::filesystem::path(argv[3]).parent_path(), code);
    FNPath folder(staging.c_str(), kPathFolder);
    FNPath file(argv[3], kPathFile);
    FResourceArchive archive(file);
    const bool packed = archive.createFromFolder(&folder, FResourceArchive::kIncludeSubfolders, nullptr);
    // Closed before the result is looked at, so both outcomes pass through it.
    archive.close();
    if (!packed) {
        std::fprintf(stderr, "%s: the archive %s could not be written\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
