#pragma once
// The glue to an inter-application exchange library: the one library file the user named
// is loaded and its entry points are found by name. A missing file or a missing entry the
// host relies on is a failed open, and nothing of the library is used then.

#include <cstdint>
#include <memory>
#include <string>

namespace lumetra {

class FDynamicLibrary;

struct InterAppEntries {
    int32_t (*open)(uint8_t* openRecord) = nullptr;
    void (*isCloseOK)(uint8_t* flag) = nullptr;
    int32_t (*close)() = nullptr;
    void (*getDeviceCount)(int32_t* count) = nullptr;
    int32_t (*getDeviceInfo)(int32_t index, uint8_t* info) = nullptr;
    int32_t (*openDevice)(int32_t index, int32_t* handle) = nullptr;
    void (*isCloseDeviceOK)(int32_t handle, int32_t* flag) = nullptr;
    void (*closeDevice)(int32_t handle) = nullptr;
    void (*driveAudio)(int32_t handle, uint8_t* input, uint8_t* output) = nullptr;
    void (*idle)() = nullptr;
    int32_t (*isPanelAppLaunched)(int32_t handle, uint8_t* flag) = nullptr;
    int32_t (*getEventInfo)(int32_t handle, uint8_t* info) = nullptr;
    int32_t (*getEventBusInfo)(int32_t handle, int32_t bus, uint8_t* info) = nullptr;
    int32_t (*getEventChannelInfo)(int32_t handle, const uint8_t* key, uint8_t* info) = nullptr;
    void (*setAudioInfo)(uint8_t* info) = nullptr;
    // Resolved too; the host does not rely on them (they may be missing).
    void* getDeviceInfoByHandle = nullptr;
    void* launchPanelApp = nullptr;
    void* quitPanelApp = nullptr;
    void* getControllerInfo = nullptr;
    void* getNoteInfo = nullptr;
};

class InterAppLibrary {
public:
    // The settings section and key that name the library, and the variable that does so
    // before them.
    static constexpr const char* kSettingsSection = "ZOVReWireDevice";
    static constexpr const char* kSettingsKey = "Inter-Application Library";
    static constexpr const char* kEnvironmentVariable = "LUMETRA_INTERAPP_LIBRARY";

    InterAppLibrary();
    ~InterAppLibrary();
    InterAppLibrary(const InterAppLibrary&) = delete;
    InterAppLibrary& operator=(const InterAppLibrary&) = delete;

    // Loads the file (an absolute path) and resolves every entry; false, with nothing
    // loaded, when the file or one of the entries the host relies on is missing.
    bool load(const std::string& path);
    void unload();
    bool isLoaded() const { return loaded_; }
    const InterAppEntries& entries() const { return entries_; }
    // Another symbol of the loaded library (the test library's scripting entries); null.
    void* getSymbol(const char* name) const;

    // The configured library: the variable when set, else the setting's path; "" without.
    static std::string configuredPath(const std::string& settingsValue);

private:
    std::unique_ptr<FDynamicLibrary> library_;
    InterAppEntries entries_;
    bool loaded_ = false;
};

} // namespace lumetra
