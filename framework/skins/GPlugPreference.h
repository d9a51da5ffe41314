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

class FModuleBase;
class UPlugDescriptionClient;

class GPlugPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GPlugPreference, GPreference)
public:
    // The key of a page's description and controller.
    static constexpr const char* kPreferenceKey = "preference";

    GPlugPreference() : GPlugPreference(nullptr, nullptr, nullptr) {}
    // Named after the class.
    GPlugPreference(const char* moduleName, const uint8_t* classID, const char* className);
    // A copy names the same class; it has no view.
    GPlugPreference(const GPlugPreference& other);
    // Gives back the page's use of its module.
    ~GPlugPreference() override;
    CmObject* clone() const override { return new GPlugPreference(*this); }

    const CmStr& getModuleName() const { return moduleName_; }
    const uint8_t* getClassID() const { return classID_; }
    // The controller of the page view while one exists.
    UPlugDescriptionClient* getViewController() const { return viewController_; }
    // The module the page holds a use of since its first view was built, or null.
    FModuleBase* getModuleInUse() const { return moduleInUse_; }

    // The page view built from the class's "preference" description, at (m, m) of the
    // frame; null when the module, the class or the description gives none. The first
    // view built takes a use of the module, which the page keeps until it goes.
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Forgets the view controller.
    void closeEditor() override;
    // While a view exists: the page name directly followed by the module name.
    bool getTitle(CmStr& text) const override;
    // Every parameter the view's controller lists, as a 64-bit integer attribute of its
    // name; nothing without a view or a parameter list.
    bool saveAttributes(FAttributes& attributes) override;
    // The listed parameters that have an integer attribute take it; the others stay.
    bool loadAttributes(FAttributes& attributes) override;

private:
    // Calls the function with each name the view controller's parameter list gives.
    template <class Visit>
    bool forEachParameter(Visit visit) const;

    CmStr moduleName_;
    uint8_t classID_[16] = {};
    UPlugDescriptionClient* viewController_ = nullptr; // one reference while a view exists
    FModuleBase* moduleInUse_ = nullptr;                // retained, with one use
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
