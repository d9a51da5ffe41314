#pragma once
// Modules: bundles the program loads at run time. FModuleBase holds the bundle and the
// use count through which the objects a module made keep it loaded; FModule adds the
// plug-in factory that the module's "GetPluginFactory" entry answers.
//
// A module loads only from an absolute path inside its load root (the scanned folder),
// through the checks of the bundle layer.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/misc/FModuleUses.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "foundation/components/FPluginFactory.h"

namespace lumetra {

class FPath;

namespace bundle {
class Bundle;
}

class FModuleBase : public FShared, public FModuleUses {
    LUMETRA_DECLARE_CLASS(FModuleBase, FShared)
public:
    enum : uint32_t { kExecutableLoaded = 1 };

    // Without a path (made by class name): it never loads.
    FModuleBase();
    // Keeps a copy of the path.
    explicit FModuleBase(const FPath* path);
    FModuleBase(const FModuleBase&) = delete;
    FModuleBase& operator=(const FModuleBase&) = delete;
    // Releases the path. A module still loaded stays mapped: code it handed out may
    // still run.
    ~FModuleBase() override;
    CmObject* clone() const override { return nullptr; }

    // Equal to another module with an equal path; otherwise identity.
    bool isEqual(const CmObject* other) const override;

    int32_t addUse() override;
    // Below 1 the module is unloaded and the answer is 0.
    int32_t releaseUse() override;
    // The path's base name (the name without an extension of at most five characters);
    // "" without a path.
    virtual void getName(CmStr& out) const;
    // Loads the bundle when it is not loaded, calls its "bundleEntry", then initialize.
    // False (and unloaded) when any of that fails; getLoadFailure tells why.
    virtual bool load();
    // terminate, "bundleExit", then the bundle is unloaded; the use count becomes 0.
    virtual void unload();
    virtual bool initialize() { return true; }
    virtual void terminate() {}

    // The address of an exported function; null unless loaded.
    void* getFunction(const char* name) const;

    const FPath* getPath() const { return path_; }
    bool isLoaded() const { return bundle_ != nullptr; }
    int32_t getUseCount() const { return useCount_; }
    uint32_t getFlags() const { return flags_; }
    // The folder (absolute native text) the bundle must lie inside to be loaded.
    void setLoadRoot(const std::string& root) { loadRoot_ = root; }
    const std::string& getLoadRoot() const { return loadRoot_; }
    // Keeps the code mapped after unloading (a scanning process that leaves through exit).
    void setKeepMapped(bool keep) { keepMapped_ = keep; }
    const std::string& getLoadFailure() const { return loadFailure_; }

protected:
    void setLoadFailure(const char* text) { loadFailure_ = text; }

private:
    bool openBundle();

    FPath* path_ = nullptr;
    std::unique_ptr<bundle::Bundle> bundle_;
    int32_t useCount_ = 0;
    int16_t resourceMap_ = 0;
    uint32_t flags_ = 0;
    std::string loadRoot_;
    std::string loadFailure_;
    bool keepMapped_ = false;
};

class FModule : public FModuleBase {
    LUMETRA_DECLARE_CLASS(FModule, FModuleBase)
public:
    FModule();
    explicit FModule(const FPath* path);
    ~FModule() override;

    // Takes the factory that "GetPluginFactory" answers; false when the entry is missing
    // or answers null. A factory held from before is released first.
    bool initialize() override;
    // Releases the factory.
    void terminate() override;

    // The factory, loading the module first when none is held; null when loading failed.
    // Adds no use.
    FPluginFactoryInterface* getPluginFactory();
    FPluginFactoryInterface* peekPluginFactory() const { return factory_; }
    void setFactoryInfo(const FFactoryInfo& info) { factoryInfo_ = info; }
    const FFactoryInfo& getFactoryInfo() const { return factoryInfo_; }

private:
    FFactoryInfo factoryInfo_{};
    FPluginFactoryInterface* factory_ = nullptr;
};

} // namespace lumetra
