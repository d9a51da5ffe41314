/*
 * Answers the calls plug-ins make to their host: stored settings, application details,
 * translation, commands, files, dialogs and new values. Two objects made once per process do this,
 * and each hands out its interfaces by identifier. Most calls check their arguments and forward to
 * the application, the translator, the command manager or the settings pool. Missing services and
 * unusable arguments turn into result codes, empty text or null.
 */
#include "framework/skins/GPlugHostContext.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "persistence/files/FPath.h"
#include "persistence/host/FHostTranslator.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/skin/UPlugValue.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

// The result can be null, so each caller tests it before use.
UApplication* application() { return UApplication::getApplication(); }

// Lets text that may be null be passed on or returned as an empty string.
const char* orEmpty(const char* text) { return text ? text : ""; }

// Plug-in settings live in sections of version 0, made when missing; none after close.
FDefaults* sectionOf(const char* section)
{
    // A null name does not reach the pool. The setters and getters treat the null result as
    // failure.
    return section ? FDefaultPool::getSection(section, 0, true) : nullptr;
}

} // namespace

// --- Settings ------------------------------------------------------------------------------

GPlugSettings& GPlugSettings::instance()
{
    // Allocated once and not deleted, so a pointer held by a plug-in stays valid through static
    // destruction at exit.
    static auto* settings = new GPlugSettings;
    return *settings;
}

int32_t GPlugSettings::faceQuery(const uint8_t* iid, void** object)
{
    return querySingleFace<UPlugSettingsInterface>(this, iid, object);
}

int32_t GPlugSettings::setInt(const char* section, const char* key, int32_t value)
{
    FDefaults* defaults = sectionOf(section);
    // The settings calls answer 1 for success and 0 for failure, unlike the host context below
    // with its result codes.
    return defaults && defaults->setInt(key, value) ? 1 : 0;
}

int32_t GPlugSettings::getInt(const char* section, const char* key, int32_t* value)
{
    FDefaults* defaults = sectionOf(section);
    // lookupInt answers true for an entry of any type: only an integer entry counts.
    const FDefaultEntry* entry = defaults && key ? defaults->findEntry(key) : nullptr;
    // A missing section, a null key, an absent entry and an entry of another type all answer 0 and
    // leave the caller's value untouched.
    if (!entry || entry->getType() != FDefaultEntry::kInteger)
        return 0;
    // The output may be null: the call then just tells whether an integer entry exists.
    if (value)
        *value = entry->getInt();
    return 1;
}

int32_t GPlugSettings::setFloat(const char* section, const char* key, double value)
{
    FDefaults* defaults = sectionOf(section);
    return defaults && defaults->setDouble(key, value) ? 1 : 0;
}

int32_t GPlugSettings::getFloat(const char* section, const char* key, double* value)
{
    FDefaults* defaults = sectionOf(section);
    const FDefaultEntry* entry = defaults && key ? defaults->findEntry(key) : nullptr;
    // Nothing is converted between the types: an integer entry of 2 answers 0 here and is not read
    // as 2.0.
    if (!entry || entry->getType() != FDefaultEntry::kDouble)
        return 0;
    if (value)
        *value = entry->getDouble();
    return 1;
}

int32_t GPlugSettings::setString(const char* section, const char* key, const char* text)
{
    FDefaults* defaults = sectionOf(section);
    // Null text is stored as an empty string.
    return defaults && defaults->setString(key, orEmpty(text)) ? 1 : 0;
}

const char* GPlugSettings::getString(const char* section, const char* key)
{
    FDefaults* defaults = sectionOf(section);
    // The text comes straight from the settings section and is not copied here. Null means that
    // there was no section or no key, or is what the section itself answered.
    return defaults && key ? defaults->getString(key) : nullptr;
}

// --- The host context ----------------------------------------------------------------------

GPlugHostContext& GPlugHostContext::instance()
{
    static auto* context = new GPlugHostContext;
    return *context;
}

int32_t GPlugHostContext::faceQuery(const uint8_t* iid, void** object)
{
    // Without a place for the answer nothing can be written, so this check comes before the
    // identifiers are compared.
    if (!object)
        return kCmResultInvalidArgument;
    // The base interface and both application identifiers give the same pointer, so a plug-in
    // comparing them sees one object.
    if (sameInterfaceID(iid, CmUnknownInterface::iidBytes) || sameInterfaceID(iid, kPlugApplicationIID) ||
        sameInterfaceID(iid, kPlugApplicationIID2)) {
        *object = getApplicationInterface();
        return kCmResultOk;
    }
    if (sameInterfaceID(iid, kPlugUIServicesIID)) {
        *object = getServicesInterface();
        return kCmResultOk;
    }
    *object = nullptr;
    // The output has been cleared first, so a plug-in that ignores the result finds null and not a
    // stale pointer.
    return kCmResultNoInterface;
}

const char* GPlugHostContext::getApplicationName()
{
    UApplication* app = application();
    // No application gives empty text, as it does for the two version calls below, so plug-ins
    // need no null check.
    return app ? orEmpty(app->getAppName()) : "";
}

const char* GPlugHostContext::getVersion()
{
    UApplication* app = application();
    return app ? orEmpty(app->getVersion()) : "";
}

const char* GPlugHostContext::getVersionInfo()
{
    UApplication* app = application();
    return app ? orEmpty(app->getVersionInfo()) : "";
}

int32_t GPlugHostContext::getApplicationFolder(char** buffer)
{
    // The caller passes a pointer to its own buffer, which is filled in place. If either level is
    // null nothing is written, and the call still succeeds.
    if (!buffer || !*buffer)
        return kCmResultOk;
    UController* controller = UController::getController();
    // Without a controller the path is empty, so success can also mean an empty string in the
    // buffer.
    return copyFolderPath(controller ? controller->getBundleContentsFolder().nativePath() : std::string(), *buffer);
}

int32_t GPlugHostContext::copyFolderPath(const std::string& path, char* buffer)
{
    // The whole path or nothing: a cut path would name another folder.
    if (path.size() >= size_t(kFolderSize))
        return kCmResultFalse;
    // The extra byte is the terminator. A path of kFolderSize - 1 characters just fits, so the
    // buffer must hold kFolderSize bytes.
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return kCmResultOk;
}

int32_t GPlugHostContext::clearPointer(void** pointer)
{
    // A null argument is accepted and also answers success.
    if (pointer)
        *pointer = nullptr;
    return kCmResultOk;
}

int32_t GPlugHostContext::getLanguage(char* buffer) { return FHostTranslator::instance().getLanguage(buffer); }

int32_t GPlugHostContext::translate(const char* english, char* buffer, int32_t size)
{
    return FHostTranslator::instance().translate(english, buffer, size);
}

int32_t GPlugHostContext::command(const char* category, const char* name, int32_t execute)
{
    GCommand* found = GCommandManager::instance().findCommand(orEmpty(category), orEmpty(name));
    if (!found)
        return kCommandFailed;
    // With execute at zero this is a question: it reports whether the command is enabled and does
    // not run it.
    if (!execute)
        return found->isEnabled() ? kCommandDone : kCommandFailed;
    const int32_t answer = found->execute(0);
    if (answer < 0)
        return kCommandRefused; // a modal window in front takes no commands
    // Zero from the command counts as failed, which plug-ins can tell apart from the refusal
    // above.
    return answer > 0 ? kCommandDone : kCommandFailed;
}

int32_t GPlugHostContext::openFile(const char* nativePath)
{
    UApplication* app = application();
    // Null and empty paths are turned away before a path object is made from them.
    if (!app || !nativePath || !*nativePath)
        return kCmResultFalse;
    FNPath path(nativePath, kPathFile);
    return app->openFile(path) ? kCmResultOk : kCmResultFalse;
}

int32_t GPlugHostContext::runDialog(const char* viewName, const char* description, UPlugValueOwner* controller,
                                    const char* helpTopic)
{
    return runPlugInDialog(viewName, description, controller, helpTopic);
}

// Every call makes a new value, and nothing here keeps it. Its lifetime rests with whoever
// receives the interface.
UPlugValueInterface* GPlugHostContext::createValue() { return (new UHostValue)->getValueInterface(); }

// Calling instance() is enough to construct both objects up front. Further calls find them already
// made.
void registerPlugHostContext()
{
    GPlugHostContext::instance();
    GPlugSettings::instance();
}

} // namespace lumetra
