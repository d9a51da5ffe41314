#pragma once
// Bundles as folders: <Name>.bundle (or <Name>.zov) holds its executable as
// Contents/<platform folder>/<Name>.so and its resources in Contents/Resources/. A bundle
// is opened only from an absolute path that lies, after every link is followed, inside a
// given root folder, and only when the folder and the executable are neither group- nor
// world-writable: whoever could change them could run code in the program.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/bundle/BundleEntry.h"

namespace lumetra::bundle {

enum class BundleError {
    none,
    notAbsolute,      // the bundle or root path is not absolute
    missingFolder,    // the bundle folder does not exist or is no folder
    outsideRoot,      // the bundle (or its executable, through a link) leaves the root
    missingExecutable,
    notRegular,       // the executable is no regular file
    writable,         // the folder or executable is group- or world-writable
    loadFailed,       // the system loader refused the executable
};

// A short English description for reports ("is group- or world-writable").
const char* describe(BundleError error);

// The folder below Contents that holds this platform's executables ("Linux-x86_64").
const char* platformFolderName();

// Whether a folder name ends with one of the bundle extensions (".bundle", ".zov"),
// ignoring case.
bool hasBundleExtension(const char* name);

class Bundle {
public:
    // Checks the layout and rights of the bundle at `folder` (absolute) inside `root`
    // (absolute; the bundle must lie below it). Null with the reason in `error` when a
    // check fails. Loads nothing.
    static std::unique_ptr<Bundle> create(const std::string& folder, const std::string& root,
                                          BundleError* error = nullptr);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;
    // Unloads the executable when it is loaded.
    ~Bundle();

    // dlopen(RTLD_NOW | RTLD_LOCAL), by the resolved absolute path; with keepMapped the
    // code stays mapped after unloading (RTLD_NODELETE), as a scanner that leaves through
    // exit needs. True when loaded (also when it already was); the loader's message is
    // kept for getLoadError.
    bool loadExecutable(bool keepMapped = false);
    bool isLoaded() const { return handle_ != nullptr; }
    void unloadExecutable();
    // Lets the executable stay loaded for the rest of the process and forgets it.
    void forget() { handle_ = nullptr; }
    // The address of an exported function (no name decoration); null unless loaded or
    // when the name is not exported.
    void* getFunction(const char* name) const;

    // Resource maps do not exist here: opening answers map number 0 (none) and closing
    // does nothing.
    int16_t openResourceMap() { return 0; }
    void closeResourceMap(int16_t) {}

    // Resolved absolute texts; the folders end with "/".
    const std::string& getFolder() const { return folder_; }
    const std::string& getContentsPath() const { return contents_; }
    const std::string& getResourcesPath() const { return resources_; }
    const std::string& getExecutablePath() const { return executable_; }
    const std::string& getLoadError() const { return loadError_; }

    // The handle handed to "bundleEntry"; valid while the bundle lives.
    LumetraBundleRef* getRef() { return &ref_.c; }

private:
    Bundle() = default;

    struct Ref {
        LumetraBundleRef c; // first: the handle's address is the record's
        Bundle* owner;
    };

    std::string folder_, contents_, resources_, executable_, loadError_;
    void* handle_ = nullptr;
    Ref ref_{};
};

} // namespace lumetra::bundle
