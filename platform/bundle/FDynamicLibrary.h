#pragma once
// Loads an optional support library by name and finds functions in it; a library that is
// not found is simply not loaded and its users go without the feature.
//
// "<name>.so" is looked for beside the program's executable, then in
// $XDG_DATA_HOME/Lumetra/, then by its bare file name through the system's own library
// search. A name with a path separator is refused, a file in the two fixed folders must be
// a regular file (a link must stay inside its folder) that is neither group- nor
// world-writable, and the current folder is never searched. A library stays loaded until
// close() (not when the loader goes), so functions looked up stay callable after the loader
// is gone.

#include <string>

namespace lumetra {

class FDynamicLibrary {
public:
    explicit FDynamicLibrary(const char* name);
    // The one file the user chose by its absolute path (never a bare name, which would be
    // searched): the same checks as a file in the fixed folders (a regular file, after its
    // links, neither group- nor world-writable).
    struct AtPath {};
    FDynamicLibrary(AtPath, const std::string& path);
    // A library of the system by its exact file name, version included ("libz.so.1"), as
    // the system's own search finds it: never the two fixed folders, so that nothing placed
    // there stands in for it. A name with a path separator is refused.
    struct SystemName {};
    FDynamicLibrary(SystemName, const char* fileName);
    FDynamicLibrary(const FDynamicLibrary&) = delete;
    FDynamicLibrary& operator=(const FDynamicLibrary&) = delete;
    // Forgets the handle; the library stays loaded.
    ~FDynamicLibrary() = default;

    bool isLoaded() const { return image_ != nullptr; }
    // Gives up this loader's hold on the library (the system unloads it when no other
    // holder is left); functions looked up through it must not be called after. Nothing
    // when not loaded.
    void close();
    // The address of the exported symbol of that name (no decoration is added); null when
    // not loaded or not exported.
    void* getSymbol(const char* name) const;
    // The file that was loaded: an absolute path, or the bare file name when the system's
    // search found it; "" when nothing was loaded.
    const std::string& getLoadedFrom() const { return loadedFrom_; }

private:
    bool tryFolder(const std::string& folder, const std::string& file);
    bool loadChecked(const std::string& real);

    void* image_ = nullptr;
    std::string loadedFrom_;
};

} // namespace lumetra
