/*
 * Answers the requests of loaded components by turning plain C arguments into calls on the
 * application, controller, translator and command classes. Pointer arguments are checked before
 * use, and results go back as a status code or a text. Texts for a caller's buffer pass through
 * copyWhole, except the language code, which is cut to two letters.
 */
#include "framework/GHostCallbacks.h"

#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "persistence/files/FPath.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

const char* orEmpty(const char* text) { return text ? text : ""; }

// Copies the whole text or nothing.
void copyWhole(const std::string& text, char* buffer, size_t size)
{
    // The text needs one byte more than its length: 1024 characters fit a buffer of 1025, while
    // 1025 characters leave it empty. The other branch still writes one byte, so size must be at
    // least 1, which both callers check first.
    if (text.size() < size)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    else
        buffer[0] = 0;
}

} // namespace

const char* hostGetApplicationName()
{
    UApplication* application = UApplication::getApplication();
    return application ? orEmpty(application->getAppName()) : "";
}

const char* hostGetApplicationVersion()
{
    UApplication* application = UApplication::getApplication();
    return application ? orEmpty(application->getVersion()) : "";
}

const char* hostGetApplicationVersionInfo()
{
    UApplication* application = UApplication::getApplication();
    return application ? orEmpty(application->getVersionInfo()) : "";
}

int32_t hostGetApplicationFolder(char** buffer)
{
    if (buffer && *buffer)
        hostGetApplicationFolderSized(*buffer, kHostFolderBufferSize);
    return kHostOk;
}

int32_t hostGetApplicationFolderSized(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return kHostOk;
    UController* controller = UController::getController();
    const std::string path = controller ? controller->getBundleContentsFolder().nativePath() : std::string();
    copyWhole(path, buffer, size);
    return kHostOk;
}

int32_t hostResetHandle(void** handle)
{
    if (handle)
        *handle = nullptr;
    return kHostOk;
}

int32_t hostGetLanguage(char* buffer)
{
    if (!buffer)
        return kHostOk;
    const char* code = orEmpty(UTranslator::instance().getLanguage());
    // n is 0 to 2, so a code such as "en-US" becomes "en", and an empty one gives just the zero.
    const size_t n = strnlen(code, 2);
    std::memcpy(buffer, code, n);
    buffer[n] = 0;
    return kHostOk;
}

int32_t hostTranslate(const char* english, char* buffer, int32_t size)
{
    // Turning down negative sizes here keeps the size_t cast below from making a huge capacity out
    // of -1.
    if (!english || !buffer || size <= 0)
        return kHostBadArguments;
    copyWhole(orEmpty(UTranslator::instance().translate(english)), buffer, size_t(size));
    return kHostOk;
}

int32_t hostDoCommand(const char* category, const char* name, bool execute)
{
    if (!category || !name)
        return kHostBadArguments;
    GCommand command(category, name, static_cast<const char*>(nullptr));
    // A query reads the enabled state and returns before anything is executed.
    if (!execute)
        return command.isEnabled() ? kHostOk : kHostFailed;
    const int32_t answer = command.execute(0);
    if (answer == 1)
        return kHostOk;
    return answer == -1 ? kHostNotNow : kHostFailed;
}

int32_t hostOpenFile(const char* nativePath)
{
    UApplication* application = UApplication::getApplication();
    if (!nativePath || !*nativePath || !application)
        return kHostFailed;
    // A component's text decides only which existing file opens, never how: the path is
    // resolved (links, "..") and must name a regular file.
    char resolved[PATH_MAX];
    if (!realpath(nativePath, resolved))
        return kHostFailed;
    struct stat info {};
    // The check and the open both use the resolved name; a folder is refused although it exists.
    if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return kHostFailed;
    FNPath path(resolved, kPathFile);
    return application->openFile(path) ? kHostOk : kHostFailed;
}

} // namespace lumetra
