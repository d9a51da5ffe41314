#pragma once
// The generic host context every plug-in module is given (a project filter, a MIDI module):
// who the host is, host objects by class identifier, the user interface's windows, view
// hosts and settings, and one idle pass. What it answers of the program comes from the
// services the application installs; without them "", nothing and none. A module's own
// host context with faces of its kind joins these to them: every face answers the others.
// Its reference counting counts nothing: its owner destroys it.

#include "foundation/misc/CmUnknown.h"
#include "persistence/host/FHostInterfaces.h"

#include <cstddef>
#include <cstdint>

namespace lumetra {

struct FHostServices {
    const char* (*applicationName)() = nullptr;
    const char* (*applicationVersion)() = nullptr;
    const char* (*applicationVersionInfo)() = nullptr;
    // The Contents folder's native path into a buffer of the size, terminated.
    int32_t (*applicationFolder)(char* buffer, size_t size) = nullptr;
    void* (*settings)() = nullptr;
    // A modal window from the skin template around a component's view (its own view
    // interface) with an owner (any interface of the component, asked for the owner of the
    // template's values): 0 after OK, 1 otherwise.
    int32_t (*openWindow)(const char* title, const char* templateName, void* view, void* owner) = nullptr;
    // A new view-host object with one reference for the component.
    void* (*createViewHost)() = nullptr;
    // One pass of the user interface's idle loop.
    void (*idle)() = nullptr;
};
// Main thread: the application installs them at its start and clears them at its end.
void setHostServices(const FHostServices& services);

class FHostContext final : public CmInterfaceFaceOf<FHostApplicationInterface>,
                           public CmInterfaceFaceOf<FHostClassFactoryInterface>,
                           public CmInterfaceFaceOf<FHostUserInterfaceInterface>,
                           public CmInterfaceFaceOf<FHostIdleInterface> {
public:
    // The owner's context (not counted), asked for every identifier but these faces'; none
    // for a context of its own.
    explicit FHostContext(CmUnknownInterface* outer = nullptr) : outer_(outer) {}
    FHostContext(const FHostContext&) = delete;
    FHostContext& operator=(const FHostContext&) = delete;

    CmUnknownInterface* base() { return static_cast<CmInterfaceFaceOf<FHostApplicationInterface>*>(this); }
    // One of the four faces (the unknown interface too, for a context of its own): true and
    // the face; false and null otherwise.
    bool findFace(const uint8_t* iid, void** object);

    const char* getApplicationName() override;
    const char* getApplicationVersion() override;
    const char* getApplicationVersionInfo() override;
    int32_t getApplicationFolder(char** handle) override;
    int32_t resetHandle(char** handle) override;
    int32_t createInstance(const uint8_t* classId, void** object) override;
    // Without a window layer (the command line) there is no window and no view host.
    int32_t openWindow(const char* title, const char* templateName, void* view, void* owner) override;
    void* createViewHost() override;
    void* getSettings() override;
    int32_t idle() override;

private:
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override { return 1; }
    uint32_t faceRelease() override { return 1; }

    CmUnknownInterface* outer_;
};

} // namespace lumetra
