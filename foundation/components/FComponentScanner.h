#pragma once
// The component manager's modules: the scanner "Components" over the folder of that name
// in the install's folder. It restores each module's classes from the module's settings
// section when the bundle has not changed since, and otherwise has the module examined in
// a child process; every class becomes an FPluginComponent of the manager. It also keeps
// the user's choice of available components in the settings.
//
// A module that cannot be examined, has no factory or reports no classes is remembered
// and not asked again while the program runs.

#include <string>
#include <vector>

#include "foundation/components/FModuleScanner.h"
#include "foundation/misc/FComponentManager.h"

namespace lumetra {

class FModule;
struct FClassInfo;

class FComponentScanner : public FModuleScanner, public FComponentModules {
public:
    static constexpr const char* kAvailabilityFormat = "Components\\Category %s\\Available";

    struct DroppedModule {
        std::string path;   // native text
        std::string reason; // "crashed (signal 11)", "has no classes", ...
    };

    // The one scanner, made on first use and kept until exit.
    static FComponentScanner& instance();

    FModuleBase* createModule(FPath* path) override;
    bool registerFromCache(FDefaults* section, FModuleBase* module) override;
    bool registerFromModule(FDefaults* section, FModuleBase* module) override;

    int32_t scanModules() override;
    bool readAvailability(const char* category, const char* name) override;
    bool writeAvailability(const char* category, const char* name, bool available) override;

    // The modules the scans dropped, in the order met.
    const std::vector<DroppedModule>& getDroppedModules() const { return dropped_; }
    // Forgets the modules the scans dropped, so that a later scan examines them again (a
    // program's end).
    void forgetDroppedModules();
    // A program's end: what its scans found is that program's (its folders, its settings'
    // cache, its scan program), so the modules, the components they registered, the folders
    // and the dropped modules are forgotten; the next program scans its own folders.
    void endProgram();
    // Forgets modules, dropped modules and the folder set (tests).
    void resetForTesting();

private:
    FComponentScanner();
    ~FComponentScanner() override;

    void addClass(FModule* module, const FClassInfo& info, int32_t index, FDefaults* section, bool restored);
    bool hasNoClasses(const FPath* path) const;
    void drop(const FPath* path, const std::string& reason);

    std::vector<FPath*> withoutClasses_; // owned copies
    std::vector<DroppedModule> dropped_;
    std::vector<FModuleBase*> retired_; // one reference each: forgotten while still in use
    bool scanning_ = false;
};

} // namespace lumetra
