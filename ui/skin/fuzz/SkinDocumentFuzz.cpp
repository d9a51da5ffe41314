// A skin names the files its resources come from: whatever its text says, every lookup must
// stay inside its source, end (sections may name each other), and fail cleanly on missing
// or foreign files. The source is a small skin folder made once: a PNG and a BMP image, a
// cursor file and a text that is neither.
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FVFileSystem.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/windows/UCursor.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

void writeBytes(const std::string& file, const void* data, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

void writeImage(const std::string& file, UGraphicFileHandler& handler, int width, int height)
{
    auto* bitmap = new UDIBitmap(UPoint(width, height), 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->getPixelBase() + y * bitmap->getRowBytes() + x * 4;
            p[0] = 255, p[1] = uint8_t(x * 9), p[2] = uint8_t(y * 7), p[3] = uint8_t((x + y) % 2 ? 0xFF : 0);
        }
    FMemoryStream stream;
    handler.write(bitmap, &stream);
    bitmap->release();
    writeBytes(file, stream.getBuffer(), size_t(stream.getSize()));
}

FFileSystem* makeSource()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-skin-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    PngFileHandler png;
    UBitmapFileHandler bmp;
    writeImage(pattern + "/a.png", png, 24, 40);
    writeImage(pattern + "/d/b.bmp", bmp, 8, 8);
    std::vector<uint8_t> cursor = {0, 0, 2, 0, 1, 0, 32, 32, 2, 0, 1, 0, 1, 0, 48, 1, 0, 0, 22, 0, 0, 0};
    cursor.resize(22 + 48 + 128, 0);
    cursor.resize(22 + 48 + 256, 0xFF);
    writeBytes(pattern + "/c.cur", cursor.data(), cursor.size());
    writeBytes(pattern + "/t.xml", "<x/>", 4);
    FNPath folder(pattern.c_str(), kPathFolder);
    return new FVFileSystem(&folder, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FFileSystem* source = [] {
        registerSkin();
        FInitializer::runAll();
        return makeSource();
    }();
    if (size > (1 << 16))
        return 0;
    UIDescriptionParser parser(reinterpret_cast<const char*>(data), int32_t(size));
    if (!parser.parse(nullptr))
        return 0;
    UIDescription* d = parser.takeDescription();
    if (!d)
        return 0;
    FPath path("skin.xml", "/d/", kPathFile);
    d->setSource(source, &path);
    std::vector<CmStr> names;
    for (UIElement* e : d->getRoot()->getResources()->getChildren())
        names.push_back(e->getName());
    for (const CmStr& name : names) {
        d->findBitmap(name.text(), false);
        d->findBitmap(name.text(), true);
        d->getCollection(name.text());
        d->getCursor(name.text());
        d->getShape(name.text());
    }
    std::vector<FPath> includes;
    d->collectIncludes(includes);
    d->preloadResources();
    d->loadSchemeCursors();
    d->getPreviewBitmap();
    d->release();
    // Scheme cursors went into the process-wide cursor cache.
    UCursor::releaseAll();
    return 0;
}
