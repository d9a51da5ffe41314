/*
 * Opens one library file by path, finds its entry points by name and keeps them as a table of
 * pointers while the library stays open. A load fills the table and the library object as locals
 * and moves them into the members only when every required name was found, so the members never
 * hold a half-filled table.
 */
#include "platform/interapp/InterAppLibrary.h"

#include <cstdlib>

#include "platform/bundle/FDynamicLibrary.h"

namespace lumetra {

namespace {

template <class F>
bool resolve(const FDynamicLibrary& library, const char* name, F& out)
{
    out = reinterpret_cast<F>(library.getSymbol(name));
    return out != nullptr;
}

} // namespace

InterAppLibrary::InterAppLibrary() = default;

// Defined here because the unique_ptr member needs the complete FDynamicLibrary, which the header
// only declares.
InterAppLibrary::~InterAppLibrary() = default;

// The previous library is dropped first, so a failed load leaves none; pointers copied from
// entries() earlier must not be called afterwards.
bool InterAppLibrary::load(const std::string& path)
{
    unload();
    auto library = std::make_unique<FDynamicLibrary>(FDynamicLibrary::AtPath{}, path);
    if (!library->isLoaded())
        return false;
    InterAppEntries e;
    const bool all = resolve(*library, "RWM2OpenImp", e.open) && resolve(*library, "RWM2IsCloseOKImp", e.isCloseOK) &&
                     resolve(*library, "RWM2CloseImp", e.close) &&
                     resolve(*library, "RWM2GetDeviceCountImp", e.getDeviceCount) &&
                     resolve(*library, "RWM2GetDeviceInfoImp", e.getDeviceInfo) &&
                     resolve(*library, "RWM2OpenDeviceImp", e.openDevice) &&
                     resolve(*library, "RWM2IsCloseDeviceOKImp", e.isCloseDeviceOK) &&
                     resolve(*library, "RWM2CloseDeviceImp", e.closeDevice) &&
                     resolve(*library, "RWM2DriveAudioImp", e.driveAudio) && resolve(*library, "RWM2IdleImp", e.idle) &&
                     resolve(*library, "RWM2IsPanelAppLaunchedImp", e.isPanelAppLaunched) &&
                     resolve(*library, "RWM2GetEventInfoImp", e.getEventInfo) &&
                     resolve(*library, "RWM2GetEventBusInfoImp", e.getEventBusInfo) &&
                     resolve(*library, "RWM2GetEventChannelInfoImp", e.getEventChannelInfo) &&
                     resolve(*library, "RWM2SetAudioInfoImp", e.setAudioInfo);
    if (!all) {
        library->close();
        return false;
    }
    // A null here doesn't fail the load, so test each of these before casting and calling it.
    e.getDeviceInfoByHandle = library->getSymbol("RWM2GetDeviceInfoByHandleImp");
    e.launchPanelApp = library->getSymbol("RWM2LaunchPanelAppImp");
    e.quitPanelApp = library->getSymbol("RWM2QuitPanelAppImp");
    e.getControllerInfo = library->getSymbol("RWM2GetControllerInfoImp");
    e.getNoteInfo = library->getSymbol("RWM2GetNoteInfoImp");
    entries_ = e;
    library_ = std::move(library);
    loaded_ = true;
    return true;
}

void InterAppLibrary::unload()
{
    if (library_)
        library_->close();
    library_.reset();
    // The pointers lead into the closed library, so they are reset along with it.
    entries_ = InterAppEntries();
    loaded_ = false;
}

void* InterAppLibrary::getSymbol(const char* name) const { return library_ ? library_->getSymbol(name) : nullptr; }

std::string InterAppLibrary::configuredPath(const std::string& settingsValue)
{
    // A variable that is set but empty counts as unset, and the setting's path is used.
    if (const char* variable = std::getenv(kEnvironmentVariable); variable && *variable)
        return variable;
    return settingsValue;
}

} // namespace lumetra
