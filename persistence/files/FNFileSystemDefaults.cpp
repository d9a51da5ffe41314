// The native file system's default folder (where the folder choosers start) is
// remembered across runs under "Global Default" in the settings store's remembered
// folders: taken after the settings were applied, stored before they are saved.

#include "foundation/object/FInitializer.h"
#include "foundation/object/FSettingsAccess.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

namespace lumetra {

namespace {

constexpr const char* kGlobalDefaultKey = "Global Default";

void loadGlobalDefault() { FNFileSystem::getNativeFileSystem().getDefaultFolder().loadDefault(kGlobalDefaultKey); }

void storeGlobalDefault() { FNFileSystem::getNativeFileSystem().getDefaultFolder().storeAsDefault(kGlobalDefaultKey); }

// Only a program that has a settings store remembers the folder.
bool startNativeFileSystem()
{
    if (FSettingsAccess* settings = FSettingsAccess::get()) {
        settings->addLoadHook(&loadGlobalDefault);
        settings->addSaveHook(&storeGlobalDefault);
    }
    return true;
}

} // namespace

void registerNativeFileSystemHooks() { static FInitializer start(&startNativeFileSystem, "FNFileSystem"); }

} // namespace lumetra
