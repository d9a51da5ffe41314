#include "platform/bundle/FDynamicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/fsmeta/FsMeta.h"

namespace lumetra {

namespace {

std::string resolved(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string out(real);
    std::free(real);
    return out;
}

} // namespace

FDynamicLibrary::FDynamicLibrary(const char* name)
{
    if (!name || !*name || std::strchr(name, '/'))
        return;
    const std::string file = std::string(name) + ".so";
    const std::string beside = fsmeta::executableFolder();
    if (!beside.empty() && tryFolder(beside, file))
        return;
    const std::string data = fsmeta::dataHome();
    if (!data.empty() && tryFolder(data + "/Lumetra", file))
        return;
    // A bare name: the system searches its own library folders, never the current one
    // (unless its configuration says so).
    image_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (image_)
        loadedFrom_ = file;
}

FDynamicLibrary::FDynamicLibrary(SystemName, const char* fileName)
{
    if (!fileName || !*fileName || std::strchr(fileName, '/'))
        return;
    image_ = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (image_)
        loadedFrom_ = fileName;
}

FDynamicLibrary::FDynamicLibrary(AtPath, const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return;
    const std::string real = resolved(path);
    if (!real.empty())
        loadChecked(real);
}

bool FDynamicLibrary::loadChecked(const std::string& real)
{
    struct stat status;
    if (::stat(real.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    image_ = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (image_)
        loadedFrom_ = real;
    return image_ != nullptr;
}

bool FDynamicLibrary::tryFolder(const std::string& folder, const std::string& file)
{
    const std::string realFolder = resolved(folder);
    if (realFolder.empty())
        return false;
    const std::string real = resolved(folder + "/" + file);
    // A missing file is no failure, only not found; a link must not lead out of the folder.
    if (real.empty() || real.compare(0, realFolder.size() + 1, realFolder + "/") != 0)
        return false;
    return loadChecked(real);
}

void FDynamicLibrary::close()
{
    if (image_)
        ::dlclose(image_);
    image_ = nullptr;
    loadedFrom_.clear();
}

void* FDynamicLibrary::getSymbol(const char* name) const
{
    if (!image_ || !name)
        return nullptr;
    return ::dlsym(image_, name);
}

} // namespace lumetra
