/*
 * Finds the bundle folder from the path of the loaded shared object and shares it through a
 * counted global. Each InitMachOLibrary must be paired with one ExitMachOLibrary, and resource
 * paths can be built only in between.
 */
#include "effects/framework/editor/ZovBundle.h"

#include <dlfcn.h>

#include <filesystem>
#include <new>
#include <system_error>

#include "platform/raster/Fonts.h"

ZovBundleRef* gBundleRef = nullptr;

ZovBundleRef* CFXBundleCreateFromImageName(const char* imagePath)
{
    if (!imagePath || !*imagePath)
        return nullptr;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path image = fs::weakly_canonical(fs::path(imagePath), error);
    if (error)
        return nullptr;
    fs::path arch = image.parent_path();
    fs::path contents = arch.parent_path();
    // /a/X.zov/Contents/Linux-x86_64/X.so passes here and gives the root /a/X.zov.
    if (arch.filename() != "Linux-x86_64" || contents.filename() != "Contents")
        return nullptr;
    fs::path root = contents.parent_path();
    if (root.empty() || !fs::is_directory(root, error))
        return nullptr;
    auto* bundle = new (std::nothrow) ZovBundleRef;
    if (!bundle)
        return nullptr;
    try {
        bundle->root = root.string();
    } catch (...) {
        delete bundle;
        return nullptr;
    }
    return bundle;
}

void InitMachOLibrary()
{
    // The first successful call creates the reference with a count of 1, so only later ones add to
    // it.
    if (gBundleRef) {
        ++gBundleRef->references;
        return;
    }
    Dl_info info{};
    // The address of this very function makes dladdr name the object that holds this code, not the
    // host program.
    if (dladdr(reinterpret_cast<void*>(&InitMachOLibrary), &info) && info.dli_fname)
        gBundleRef = CFXBundleCreateFromImageName(info.dli_fname);
}

void ExitMachOLibrary()
{
    if (gBundleRef && --gBundleRef->references <= 0) {
        delete gBundleRef;
        gBundleRef = nullptr;
        // With the last editor gone the host may unload the bundle, and its copy of the font
        // cache with it.
        lumetra::raster::releaseFonts();
    }
}

std::string zovBundleResourcePath(const char* name)
{
    if (!gBundleRef || !name)
        return {};
    return gBundleRef->root + "/Contents/Resources/" + name;
}
