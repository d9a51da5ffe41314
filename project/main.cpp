// The sequencer application's entry point.

#include "foundation/components/ComponentsRegistration.h"
#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/messaging/MessagingRegistration.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FApplicationHost.h"
#include "foundation/object/FInitializer.h"
#include "foundation/presets/PresetsRegistration.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/SettingsRegistration.h"
#include "foundation/text/UTranslator.h"
#include "platform/audio/SystemAudio.h"
#include "zovhost/plugins/AFxManager.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Projects keep many audio files open at once.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    rlim_t wanted = 10240;
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max)
        wanted = limit.rlim_max;
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void printUsage()
{
    std::puts("usage: lumetra [--version]");
}

} // namespace

int main(int argc, char** argv)
{
    // Examining a module for the component scan of another run of the program: nothing
    // else starts, and the process leaves without running exit handlers the module's code
    // may have added.
    if (const int32_t status = lumetra::FModuleProbe::runScanMode(argc, argv); status >= 0) {
        std::fflush(nullptr);
        ::_exit(int(status));
    }
    // Examining a ZOV plug-in for the plug-in manager's refresh, the same way.
    if (const int32_t status = lumetra::AFxManager::runScanMode(argc, argv); status >= 0) {
        std::fflush(nullptr);
        ::_exit(int(status));
    }

    lumetra::registerMessaging();
    lumetra::registerSettings();
    // The preset pool is read and written with the settings.
    lumetra::registerPresets();
    lumetra::registerComponents();
    raiseOpenFileLimit();

    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Lumetra %s\n", LUMETRA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage();
            return 0;
        }
        std::fprintf(stderr, "lumetra: unknown option \"%s\"\n", argv[i]);
        printUsage();
        return 2;
    }

    // The translator loads first, so that every text shown afterwards is translated.
    lumetra::UTranslator::instance().load();
    // The audio devices in the program's order: ALSA's, then the virtual device.
    lumetra::audio::installSystemAudio();
    lumetra::FDefaultPool::load("Defaults", "Lumetra", 1);
    // The plug-in modules of the Components folder, from the settings' cache where they
    // did not change.
    lumetra::FComponentScanner::instance().scan();

    // Host-class registrations queued while the program loaded come before any hook.
    lumetra::FHostClassEntry::runDeferredRegistrations();

    // No windows yet: a headless host runs the start-up hooks and the shut-down hooks.
    lumetra::FHeadlessHost host;
    const int32_t startHooks = lumetra::FInitializer::getHookCount();
    const int32_t endHooks = lumetra::FTerminator::getHookCount();
    std::printf("Lumetra %s: registered", LUMETRA_VERSION);
    for (const auto& library : lumetra::registeredLibraries())
        std::printf(" [%s]", library.c_str());
    std::printf("\n");
    if (!host.start()) {
        std::fprintf(stderr, "lumetra: a start-up hook failed; not started\n");
        host.end();
        lumetra::audio::removeSystemAudio();
        return 1;
    }
    std::printf("Lumetra %s: ran %d start-up hooks (headless host)\n", LUMETRA_VERSION, int(startHooks));
    lumetra::FDefaultPool::applyLoaded();
    host.runOnce();
    if (!lumetra::FDefaultPool::save())
        std::fprintf(stderr, "lumetra: the settings could not be saved\n");
    lumetra::FDefaultPool::close();
    host.end();
    lumetra::audio::removeSystemAudio();
    std::printf("Lumetra %s: ran %d shut-down hooks, shut down cleanly\n", LUMETRA_VERSION, int(endHooks));
    return 0;
}
