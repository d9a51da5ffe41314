/*
 * Turns the path of a bundle folder into a Bundle with resolved paths, and loads its shared
 * library on request. create runs its checks in a fixed order, reports the first that fails and
 * builds the object only when all have passed. loadExecutable, getFunction and unloadExecutable
 * share one library handle: functions can be looked up only while it is held, and the destructor
 * gives it back.
 */
#include "platform/bundle/Bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace lumetra::bundle {

namespace {

// The resolved absolute path of an existing item, or "" when it cannot be resolved.
std::string resolved(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string out(real);
    std::free(real);
    return out;
}

// Strictly below root; root itself does not count. The slash after the prefix keeps /a/bc out of
// /a/b. "/" needs its own case, since it already ends in that slash: for /x the general test would
// look for a slash at index 1 and find x. Both paths must be resolved first, as the comparison is
// purely textual.
bool isInside(const std::string& path, const std::string& root)
{
    if (root == "/")
        return path.size() > 1 && path[0] == '/';
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

bool writableByOthers(const struct stat& s) { return (s.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Returns the length without the terminator, or -1. A text of 10 characters needs a size of 11;
// with 10 the buffer gets an empty string, never a cut path.
int32_t copyPath(const std::string& text, char* buffer, int32_t size)
{
    if (!buffer || size < 1)
        return -1;
    if (text.size() + 1 > size_t(size)) {
        buffer[0] = 0;
        return -1;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return int32_t(text.size());
}

} // namespace

const char* describe(BundleError error)
{
    switch (error) {
    case BundleError::none: return "is usable";
    case BundleError::notAbsolute: return "is not an absolute path";
    case BundleError::missingFolder: return "is no bundle folder";
    case BundleError::outsideRoot: return "lies outside its folder";
    case BundleError::missingExecutable: return "has no executable";
    case BundleError::notRegular: return "has an executable that is no regular file";
    case BundleError::writable: return "is group- or world-writable";
    case BundleError::loadFailed: return "could not be loaded";
    }
    return "could not be used";
}

const char* platformFolderName()
{
#if defined(__x86_64__)
    return "Linux-x86_64";
#elif defined(__aarch64__)
    return "Linux-aarch64";
#elif defined(__i386__)
    return "Linux-i386";
#else
    return "Linux";
#endif
}

bool hasBundleExtension(const char* name)
{
    if (!name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* extension : {".bundle", ".zov"}) {
        const size_t n = std::strlen(extension);
        // The name must be longer than the extension, so ".bundle" alone does not count; case is
        // ignored.
        if (length > n && ::strcasecmp(name + length - n, extension) == 0)
            return true;
    }
    return false;
}

std::unique_ptr<Bundle> Bundle::create(const std::string& folder, const std::string& root, BundleError* error)
{
    auto fail = [&](BundleError e) {
        if (error)
            *error = e;
        return std::unique_ptr<Bundle>();
    };
    if (folder.empty() || folder[0] != '/' || root.empty() || root[0] != '/')
        return fail(BundleError::notAbsolute);
    const std::string realRoot = resolved(root);
    const std::string realFolder = resolved(folder);
    struct stat folderStatus;
    if (realRoot.empty() || realFolder.empty() || ::stat(realFolder.c_str(), &folderStatus) != 0 ||
        !S_ISDIR(folderStatus.st_mode))
        return fail(BundleError::missingFolder);
    if (!isInside(realFolder, realRoot))
        return fail(BundleError::outsideRoot);

    // The executable is named like the folder without its extension.
    std::string base = realFolder.substr(realFolder.rfind('/') + 1);
    // Only the last extension goes: "Echo.v2.bundle" looks for "Echo.v2.so". A dot at the very
    // start is part of the name and stays.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    const std::string contents = realFolder + "/Contents/";
    const std::string executable = contents + platformFolderName() + "/" + base + ".so";
    struct stat executableStatus;
    // lstat looks at the entry itself, so a dangling link gets past this check; resolving it below
    // then fails with the same error.
    if (::lstat(executable.c_str(), &executableStatus) != 0)
        return fail(BundleError::missingExecutable);
    const std::string realExecutable = resolved(executable);
    if (realExecutable.empty())
        return fail(BundleError::missingExecutable);
    if (!isInside(realExecutable, realRoot))
        return fail(BundleError::outsideRoot);
    if (::stat(realExecutable.c_str(), &executableStatus) != 0 || !S_ISREG(executableStatus.st_mode))
        return fail(BundleError::notRegular);
    if (writableByOthers(folderStatus) || writableByOthers(executableStatus))
        return fail(BundleError::writable);

    std::unique_ptr<Bundle> bundle(new Bundle);
    bundle->folder_ = realFolder + "/";
    bundle->contents_ = contents;
    bundle->resources_ = contents + "Resources/";
    bundle->executable_ = realExecutable;
    bundle->ref_.owner = bundle.get();
    bundle->ref_.c.version = 1;
    // C callers hold a pointer to the c member, and the callbacks cast it back to Ref to reach the
    // owner. That works only while c is the first member of Ref, and the pointer must not be used
    // after the Bundle is gone.
    bundle->ref_.c.copyContentsPath = [](const LumetraBundleRef* ref, char* buffer, int32_t size) {
        return ref ? copyPath(reinterpret_cast<const Ref*>(ref)->owner->contents_, buffer, size) : -1;
    };
    bundle->ref_.c.copyResourcesPath = [](const LumetraBundleRef* ref, char* buffer, int32_t size) {
        return ref ? copyPath(reinterpret_cast<const Ref*>(ref)->owner->resources_, buffer, size) : -1;
    };
    if (error)
        *error = BundleError::none;
    return bundle;
}

Bundle::~Bundle() { unloadExecutable(); }

bool Bundle::loadExecutable(bool keepMapped)
{
    // When already loaded, the call succeeds at once and keepMapped has no effect.
    if (handle_)
        return true;
    ::dlerror();
    // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_NODELETE leaves
    // the code mapped even after dlclose.
    handle_ = ::dlopen(executable_.c_str(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
    if (!handle_) {
        const char* message = ::dlerror();
        loadError_ = message ? message : "the executable could not be loaded";
        return false;
    }
    loadError_.clear();
    return true;
}

void Bundle::unloadExecutable()
{
    if (!handle_)
        return;
    ::dlclose(handle_);
    handle_ = nullptr;
}

void* Bundle::getFunction(const char* name) const
{
    if (!handle_ || !name)
        return nullptr;
    return ::dlsym(handle_, name);
}

} // namespace lumetra::bundle
