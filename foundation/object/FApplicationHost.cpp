/*
 * Drives an application's start, run-loop passes and end, and holds the process-wide names and
 * message dispatch. The flags started_ and ended_ let each host start and end once, while the
 * names and the dispatch are shared by all hosts.
 */
#include "foundation/object/FApplicationHost.h"

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FInitializer.h"
#include "platform/midi/MidiServices.h"

#include <atomic>
#include <string>

namespace lumetra {

namespace {
std::atomic<void (*)()> gMessageDispatch{nullptr};

std::string& applicationName()
{
    // Never deleted, so the name stays usable while static objects are destroyed at exit.
    static std::string* name = new std::string;
    return *name;
}

std::string& folderName()
{
    static std::string* name = new std::string;
    return *name;
}
} // namespace

void FApplicationHost::setMessageDispatch(void (*dispatch)()) { gMessageDispatch.store(dispatch); }

const char* FApplicationHost::getApplicationName() { return applicationName().c_str(); }

void FApplicationHost::setApplicationName(const char* name) { applicationName() = name ? name : ""; }

const char* FApplicationHost::getFolderName()
{
    // Setting a null or empty folder name brings this fallback back.
    return folderName().empty() ? getApplicationName() : folderName().c_str();
}

void FApplicationHost::setFolderName(const char* name) { folderName() = name ? name : ""; }

bool FApplicationHost::start()
{
    if (started_)
        return false;
    // Set before initialize, so a failed start cannot be repeated on the same host.
    started_ = true;
    // A start that fails before the hooks leaves them all for the next program's start.
    if (!initialize()) {
        hideSplash();
        return false;
    }
    if (!FInitializer::startProgram()) {
        hideSplash();
        return false;
    }
    return true;
}

void FApplicationHost::runOnce()
{
    dispatchEvent();
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it.
    if (void (*dispatchMessages)() = gMessageDispatch.load())
        dispatchMessages();
    // Changes deferred by the event or the messages above go out in the same pass.
    FDependencies::getTable().flushDeferred(nullptr);
    // MIDI setup changes reach their clients here, on the main thread, once per pass.
    midi::deliverNotifications();
    serveIdleTasks();
}

void FApplicationHost::end()
{
    if (ended_)
        return;
    // Set before the hooks run, so a hook that calls end again returns at once.
    ended_ = true;
    FTerminator::endProgram();
}

} // namespace lumetra
