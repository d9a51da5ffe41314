/*
 * Loads a bundle, runs its entry and exit functions and holds the plug-in factory it hands out.
 * FModuleBase does the loading and unloading and calls initialize and terminate as hooks; FModule
 * uses them to fetch and give back the factory. getPluginFactory loads on demand but counts no
 * use, so whoever needs the code to stay pairs addUse with releaseUse. When the last use goes,
 * unload runs terminate, "bundleExit" and the unmapping in that order.
 */
#include "foundation/components/FModule.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FPath.h"
#include "platform/bundle/Bundle.h"

namespace lumetra {

// ---------------------------------------------------------------- FModuleBase

FModuleBase::FModuleBase() = default;

FModuleBase::FModuleBase(const FPath* path) : path_(path ? static_cast<FPath*>(path->clone()) : nullptr) {}

FModuleBase::~FModuleBase()
{
    // A module that goes while loaded leaves its code mapped: something it made may
    // still be running.
    if (bundle_)
        bundle_->forget();
    if (path_)
        path_->release();
}

// Paths decide only when both modules have one; a module without a path equals nothing but itself.
bool FModuleBase::isEqual(const CmObject* other) const
{
    if (other && other->isA("FModuleBase")) {
        const FPath* theirs = static_cast<const FModuleBase*>(other)->path_;
        if (path_ && theirs)
            return path_->isEqual(theirs);
    }
    return other == this;
}

int32_t FModuleBase::addUse() { return ++useCount_; }

int32_t FModuleBase::releaseUse()
{
    if (--useCount_ < 1) {
        unload();
        // unload returns early without a bundle and then leaves the count alone, so a release from
        // 0 would otherwise leave -1 behind and swallow the next addUse.
        useCount_ = 0;
        return 0;
    }
    return useCount_;
}

void FModuleBase::getName(CmStr& out) const
{
    out = CmStr();
    if (path_)
        path_->getBaseName(out);
}

bool FModuleBase::openBundle()
{
    const auto* native = path_ && path_->isA("FNPath") ? static_cast<const FNPath*>(path_) : nullptr;
    if (!native) {
        loadFailure_ = "has no native path";
        return false;
    }
    bundle::BundleError error = bundle::BundleError::none;
    std::unique_ptr<bundle::Bundle> made = bundle::Bundle::create(native->nativePath(), loadRoot_, &error);
    if (!made) {
        loadFailure_ = bundle::describe(error);
        return false;
    }
    // keepMapped_ is read here, so setKeepMapped has to be called before the module is loaded.
    if (!made->loadExecutable(keepMapped_)) {
        loadFailure_ = made->getLoadError();
        return false;
    }
    auto entry = reinterpret_cast<LumetraBundleEntryFunction>(made->getFunction("bundleEntry"));
    if (!entry) {
        loadFailure_ = "has no \"bundleEntry\"";
        return false; // the bundle unloads as it goes
    }
    // Stored only once the entry function is known; on the earlier failures bundle_ stays null and
    // isLoaded stays false. The flag and the resource map are set before the entry runs, so the
    // module starts in a fully loaded state.
    bundle_ = std::move(made);
    flags_ |= kExecutableLoaded;
    resourceMap_ = bundle_->openResourceMap();
    entry(bundle_->getRef());
    return true;
}

// On a module already loaded this skips the bundle and runs initialize again.
bool FModuleBase::load()
{
    if (!bundle_ && !openBundle()) {
        unload();
        return false;
    }
    if (initialize()) {
        loadFailure_.clear();
        return true;
    }
    // Fills in a general reason only where none is recorded, so the more exact text from
    // FModule::initialize survives.
    if (loadFailure_.empty())
        loadFailure_ = "could not be initialised";
    unload();
    return false;
}

void FModuleBase::unload()
{
    if (!bundle_)
        return;
    // Comes first because releasing the factory runs the module's own code, which must still be
    // mapped and not yet have had its "bundleExit".
    terminate();
    if (flags_ & kExecutableLoaded) {
        if (auto exit = reinterpret_cast<LumetraBundleExitFunction>(bundle_->getFunction("bundleExit")))
            exit();
        if (resourceMap_ != 0)
            bundle_->closeResourceMap(resourceMap_);
        resourceMap_ = 0;
        bundle_->unloadExecutable();
    }
    bundle_.reset();
    flags_ &= ~kExecutableLoaded;
    useCount_ = 0;
}

void* FModuleBase::getFunction(const char* name) const
{
    if (!bundle_ || !(flags_ & kExecutableLoaded))
        return nullptr;
    return bundle_->getFunction(name);
}

// ---------------------------------------------------------------- FModule

FModule::FModule() = default;

FModule::FModule(const FPath* path) : FModuleBase(path) {}

// Runs before the base destructor lets go of the bundle, so the factory's code is still there for
// this call.
FModule::~FModule()
{
    // The factory belongs to code that stays mapped; give back the host's reference.
    if (factory_)
        factory_->release();
}

bool FModule::initialize()
{
    auto get = reinterpret_cast<FGetPluginFactoryFunction>(getFunction("GetPluginFactory"));
    if (!get) {
        setLoadFailure("has no \"GetPluginFactory\"");
        return false;
    }
    // After a repeated load a factory may still be held: the new one is fetched first, then the
    // old reference is given back.
    FPluginFactoryInterface* made = get();
    if (factory_)
        factory_->release();
    factory_ = made;
    if (!factory_)
        setLoadFailure("answers no factory");
    return factory_ != nullptr;
}

void FModule::terminate()
{
    if (factory_)
        factory_->release();
    factory_ = nullptr;
}

FPluginFactoryInterface* FModule::getPluginFactory()
{
    // The result of load is not needed: initialize sets factory_ on success, and after a failure
    // it is null, so the next call tries again.
    if (!factory_)
        load();
    return factory_;
}

void registerModuleClasses()
{
    // The base goes first because its record is the parent that FModule is registered under.
    const FClass& base = registerClass<FModuleBase>(FShared::classRecord(), &createDefaultInstance<FModuleBase>);
    registerClass<FModule>(&base, &createDefaultInstance<FModule>);
}

} // namespace lumetra
