#pragma once
// The host context that plug-in objects with a user interface receive when they are
// initialised: one process-wide object with an application face (names, versions, the
// bundle folder, language, translation, commands, opening files) and a user-interface
// services face (plug-in dialogs, host values, the settings), and the settings object
// that gives plug-ins typed access to the settings store. Both are made on first use and
// never deleted: their add reference and release answer 1.

#include "foundation/misc/CmUnknown.h"
#include "ui/skin/UPlugInterfaces.h"

#include <string>

namespace lumetra {

class GPlugSettings final : public CmInterfaceFaceOf<UPlugSettingsInterface> {
public:
    static GPlugSettings& instance();

    UPlugSettingsInterface* getInterface() { return this; }

    // Sections are taken with version 0 and made when missing.
    int32_t setInt(const char* section, const char* key, int32_t value) override;
    int32_t getInt(const char* section, const char* key, int32_t* value) override;
    int32_t setFloat(const char* section, const char* key, double value) override;
    int32_t getFloat(const char* section, const char* key, double* value) override;
    int32_t setString(const char* section, const char* key, const char* text) override;
    const char* getString(const char* section, const char* key) override;

private:
    GPlugSettings() = default;
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override { return 1; }
    uint32_t faceRelease() override { return 1; }
};

class GPlugHostContext final : public CmInterfaceFaceOf<UPlugApplicationInterface>,
                               public CmInterfaceFaceOf<UPlugUIServices> {
public:
    static GPlugHostContext& instance();

    UPlugApplicationInterface* getApplicationInterface() { return this; }
    UPlugUIServices* getServicesInterface() { return this; }

    const char* getApplicationName() override;
    const char* getVersion() override;
    const char* getVersionInfo() override;
    int32_t getApplicationFolder(char** buffer) override;
    int32_t clearPointer(void** pointer) override;
    int32_t getLanguage(char* buffer) override;
    int32_t translate(const char* english, char* buffer, int32_t size) override;
    int32_t command(const char* category, const char* name, int32_t execute) override;
    int32_t openFile(const char* nativePath) override;

    int32_t runDialog(const char* viewName, const char* description, UPlugValueOwner* controller,
                      const char* helpTopic) override;
    UPlugValueInterface* createValue() override;
    UPlugSettingsInterface* getSettings() override { return GPlugSettings::instance().getInterface(); }

    // The path with its terminator into the kFolderSize bytes of the buffer; 1 and nothing
    // written when it does not fit.
    static int32_t copyFolderPath(const std::string& path, char* buffer);

private:
    GPlugHostContext() = default;
    // Either face answers the identifiers of both.
    int32_t faceQuery(const uint8_t* iid, void** object) override;
    uint32_t faceAddRef() override { return 1; }
    uint32_t faceRelease() override { return 1; }
};

// Makes both objects (the skins library's registration).
void registerPlugHostContext();

} // namespace lumetra
