#pragma once
// Preference pages of plug-in classes: the page (GPlugPreference) keeps the module's base
// name and the class identifier, from which the plug-in hosting makes the page's editor;
// the scan listener files a page for every class that says it offers one, when the module
// scanner reads the module or restores its classes from the settings cache, and caches the
// page's folder so that the next start files it without loading the module.

#include "foundation/components/FComponentListener.h"
#include "foundation/text/CmStr.h"
#include "framework/GPreference.h"

#include <cstdint>

namespace lumetra {

class GPlugPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GPlugPreference, GPreference)
public:
    // The key of a page's description and controller.
    static constexpr const char* kPreferenceKey = "preference";

    GPlugPreference() : GPlugPreference(nullptr, nullptr, nullptr) {}
    // Named after the class.
    GPlugPreference(const char* moduleName, const uint8_t* classID, const char* className);
    GPlugPreference(const GPlugPreference& other);
    CmObject* clone() const override { return new GPlugPreference(*this); }

    const CmStr& getModuleName() const { return moduleName_; }
    const uint8_t* getClassID() const { return classID_; }

private:
    CmStr moduleName_;
    uint8_t classID_[16] = {};
};

class GPlugPrefScanListener : public FComponentListener {
public:
    // "Class %02i - Preference".
    static CmStr keyOf(int32_t index);
    // The process-wide listener.
    static GPlugPrefScanListener& instance();

    // Restored from the cache: the page under its stored folder, when one is stored.
    void classCached(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section);
    // Read from the module: asks the class whether it offers a page.
    void classScanned(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section) override;
    void classRestored(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section) override
    {
        classCached(module, classInfo, index, section);
    }
};

// The start-up hook that registers the scan listener with the component scan.
bool GPlugPrefInitHook();
void registerPlugPreferenceClasses();

} // namespace lumetra
