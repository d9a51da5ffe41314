#include "persistence/host/FHostContext.h"

#include "foundation/misc/CmUnknown.h"
#include "foundation/misc/FHostClassEntry.h"

namespace lumetra {

namespace {
FHostServices& services()
{
    static FHostServices installed;
    return installed;
}
const char* textOf(const char* (*text)()) { return text && text() ? text() : ""; }
} // namespace

void setHostServices(const FHostServices& installed) { services() = installed; }

bool FHostContext::findFace(const uint8_t* iid, void** object)
{
    void* face = nullptr;
    if (sameInterfaceID(iid, FHostApplicationInterface::iidBytes) ||
        (!outer_ && sameInterfaceID(iid, CmUnknownInterface::iidBytes)))
        face = static_cast<FHostApplicationInterface*>(this);
    else if (sameInterfaceID(iid, FHostClassFactoryInterface::iidBytes))
        face = static_cast<FHostClassFactoryInterface*>(this);
    else if (sameInterfaceID(iid, FHostUserInterfaceInterface::iidBytes))
        face = static_cast<FHostUserInterfaceInterface*>(this);
    else if (sameInterfaceID(iid, FHostIdleInterface::iidBytes))
        face = static_cast<FHostIdleInterface*>(this);
    if (object)
        *object = face;
    return face != nullptr;
}

int32_t FHostContext::faceQuery(const uint8_t* iid, void** object)
{
    if (!object)
        return kCmResultNoInterface;
    if (findFace(iid, object))
        return kCmResultOk;
    return outer_ ? outer_->queryInterface(iid, object) : kCmResultNoInterface;
}

const char* FHostContext::getApplicationName() { return textOf(services().applicationName); }
const char* FHostContext::getApplicationVersion() { return textOf(services().applicationVersion); }
const char* FHostContext::getApplicationVersionInfo() { return textOf(services().applicationVersionInfo); }

int32_t FHostContext::getApplicationFolder(char** handle)
{
    if (!handle || !*handle)
        return kCmResultFalse;
    **handle = 0;
    if (services().applicationFolder)
        services().applicationFolder(*handle, size_t(kHostTextCapacity));
    return kCmResultOk;
}

int32_t FHostContext::resetHandle(char** handle)
{
    if (handle)
        *handle = nullptr;
    return kCmResultOk;
}

int32_t FHostContext::createInstance(const uint8_t* classId, void** object)
{
    if (!object)
        return kCmResultFalse;
    *object = FHostClassEntry::createByUID(classId);
    return *object ? kCmResultOk : kCmResultFalse;
}

int32_t FHostContext::openWindow(const char* title, const char* templateName, void* view, void* owner)
{
    return services().openWindow ? services().openWindow(title, templateName, view, owner) : kCmResultFalse;
}

void* FHostContext::createViewHost() { return services().createViewHost ? services().createViewHost() : nullptr; }

void* FHostContext::getSettings() { return services().settings ? services().settings() : nullptr; }

int32_t FHostContext::idle()
{
    if (services().idle)
        services().idle();
    return kCmResultOk;
}

} // namespace lumetra
