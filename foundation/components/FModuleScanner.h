#pragma once
// A named registry of modules found in a folder: the folder named like the scanner in the
// install's folder. Each module found is either restored from what its settings section
// remembers, when the section is at least as new as the bundle, or examined again; a
// derived registry says how (registerFromCache, registerFromModule) and which module
// object a path gets (createModule). Modules load only from inside the scanner's folder.
//
// Settings: one section per module, named after the scanner and the module's place in the
// folder ("Components/Sub/Name"), version 1, with "LastModified" in seconds.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class FDefaults;
class FFileType;
class FModuleBase;
class FNPath;
class FPath;

class FModuleScanner {
public:
    static constexpr int32_t kSectionVersion = 1;

    explicit FModuleScanner(const char* name);
    FModuleScanner(const FModuleScanner&) = delete;
    FModuleScanner& operator=(const FModuleScanner&) = delete;
    virtual ~FModuleScanner();

    // The "Module" file type ('BNDL', "bundle").
    virtual const FFileType& getModuleFileType();
    // A native path of kind package, or a path whose file type matches the module type.
    virtual bool isModule(FPath* path);
    // A new module for the path (one reference for the caller); this scanner makes none.
    virtual FModuleBase* createModule(FPath* path);
    // Rebuilds what is known of the module from its section; this scanner caches nothing.
    virtual bool registerFromCache(FDefaults* section, FModuleBase* module);
    // Examines the module and writes what the cache needs; this scanner accepts it.
    virtual bool registerFromModule(FDefaults* section, FModuleBase* module);

    // Scans the scanner's folder, then the further folders; the number of modules newly
    // registered.
    int32_t scan();
    // A further folder (an absolute native path) scanned after the scanner's own, once
    // however often it is added; its modules load only from inside it.
    void addFolder(const std::string& nativeFolder);
    const std::vector<std::string>& getFurtherFolders() const { return folders_; }
    // Scans a folder and what lies below it; the number of modules newly registered.
    int32_t scanFolder(const FNPath& folder);
    // The first registered module of that name; no reference is added. Null when none.
    FModuleBase* findModule(const char* name) const;
    // "<scanner><folder below the scanner's folder><name>", or "<scanner>\<name>" for a
    // module outside the scanner's folder.
    void getSectionName(const FModuleBase* module, CmStr& out) const;

    const CmStr& getName() const { return name_; }
    int32_t getModuleCount() const { return modules_.getCount(); }
    FModuleBase* getModuleAt(int32_t index) const;
    // The scanned folder: "<install folder>/<scanner name>" unless set (tests).
    const FNPath& getFolder() const;
    void setFolder(const FNPath& folder);
    // Forgets every module, the folder set and the further folders (tests).
    void resetModules();

protected:
    // The bundle's modification time in whole seconds (that of its executable when it is
    // newer); 0 when unknown.
    static uint32_t modificationTime(const FModuleBase* module);

private:
    bool tryCache(FModuleBase* module);
    bool scanModule(FModuleBase* module);
    void addModule(FModuleBase* module);
    // What makes two modules' paths equal: the full path with ASCII letters upper-cased.
    static std::string pathKey(const FModuleBase* module);

    CmLinkedList modules_; // owned FModuleBase
    std::unordered_set<std::string> known_; // pathKey of every module in the list
    CmStr name_;
    mutable FNPath* folder_ = nullptr;
    std::vector<std::string> folders_;
};

} // namespace lumetra
