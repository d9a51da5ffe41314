#pragma once
// The preset pool: the one process-wide owner of the in-memory preset lists, found by
// name, and a cache of the file-backed lists in use. The in-memory lists are kept in the
// pool file "RAMPresets.xml" in the folder "Presets" of the user data folder
// ($XDG_DATA_HOME/Lumetra): it is read when the settings are loaded and written when they
// are saved. At first start the presets the program ships (the folder "Presets" in its
// resources folder) are copied to the user's folder; an older pool file "Presets2.bin" is
// read once when no pool file exists.
//
// Main thread only.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/CmObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class FClassFilter;
class FNPath;
class FPresetList;

class FPresetPool : public CmObject {
    LUMETRA_DECLARE_CLASS(FPresetPool, CmObject)
public:
    using LoadedHook = void (*)();

    static constexpr const char* kPresetsFolder = "Presets";
    static constexpr const char* kPoolFileName = "RAMPresets.xml";
    static constexpr const char* kOldPoolFileName = "Presets2.bin";

    // A pool of its own (tests); the program uses the static operations, which work on
    // the process-wide pool.
    FPresetPool();
    FPresetPool(const FPresetPool&) = delete;
    FPresetPool& operator=(const FPresetPool&) = delete;
    ~FPresetPool() override;

    // The process-wide pool, made on first use and kept until exit.
    static FPresetPool& getPool();

    // fileBacked false: the in-memory list of the name (made when missing); the pool keeps
    // the only reference. fileBacked true: the cached file-backed list of the name with
    // one more reference, or a new one for the folder "<folder>/Presets/<name>" (the user
    // data folder's when no folder is given) with its first reference. Either way the
    // caller calls relinquish when done. Null for a name that cannot be a folder name.
    static FPresetList* getFileList(const char* name, bool fileBacked, FNPath* folder = nullptr);
    // The in-memory list whose name compares equal; a new empty one when there is none.
    static FPresetList* findList(const char* name);
    static void removeFileList(FPresetList* list);
    static void addLoadedHook(LoadedHook hook);

    // Reads the pool (see above) and runs the after-load hooks; the settings store's load
    // hook.
    static void load();
    // Writes the pool file through a temporary file that replaces the old one only when
    // the whole file was written. A failure keeps the old file, shows a note alert and
    // answers false. The settings store's save hook.
    static bool save();

    // The classes that preset files and pool files may hold besides the preset classes
    // themselves: every class a preset's data object is made of. Subsystems allow theirs
    // at start-up; each must derive from FShared.
    static void allowPresetClass(const char* className);
    // The filter that reads preset and pool files: the preset classes and the allowed
    // ones.
    static const FClassFilter& presetClassFilter();
    // The filter that reads the pool files, which only the program writes: the preset
    // records and lists and any shared data object.
    static const FClassFilter& poolClassFilter();

    // The folder whose "Presets" sub-folder holds the shipped presets and the pool file
    // of the installation: "Resources" beside the program unless set (tests).
    static void setResourcesFolder(const char* nativePath);
    static std::string getResourcesFolder();

    // The old binary form: int16 ownership mode, int32 count, the lists as archived
    // objects; each list's presets join the in-memory list of the same name. True when
    // the archive reports no error.
    bool read(FArchive& archive) override;
    // "Lists" (one member per in-memory list with something to store) and "Count".
    bool saveAttributes(FAttributes& attributes) override;
    // Each stored list is merged into the in-memory list of its name, after the presets
    // that list already has.
    bool loadAttributes(FAttributes& attributes) override;

    // Gives the process-wide pool its start state: no lists, no cached lists, no hooks,
    // no allowed classes, the default resources folder (tests).
    static void resetForTesting();

private:
    FPresetList* findOwnList(const char* name);

    CmLinkedList lists_;
    CmLinkedList fileLists_;
    std::vector<LoadedHook> loadedHooks_;
};

void registerPresetPoolClasses();

} // namespace lumetra
