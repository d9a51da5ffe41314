#include "framework/skins/GPlugPreference.h"

#include "foundation/components/FModule.h"
#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/skin/UPlugInterfaces.h"

#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// A text field of a class record, which a module or a cache filled: read to its end or
// its first 0, never further.
CmStr fieldText(const char* field, size_t size) { return CmStr(field, int32_t(strnlen(field, size))); }

void addPage(FModule* module, const FClassInfo* info, const char* folder)
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return;
    CmStr base;
    if (module)
        module->getName(base);
    const CmStr name = fieldText(info->name, sizeof info->name);
    const char* path[] = {folder, nullptr};
    manager->addPreference(new GPlugPreference(base.text(), info->cid, name.text()), path, nullptr);
}

} // namespace

GPlugPreference::GPlugPreference(const char* moduleName, const uint8_t* classID, const char* className)
    : GPreference(className), moduleName_(moduleName ? moduleName : "")
{
    if (classID)
        std::memcpy(classID_, classID, sizeof classID_);
}

GPlugPreference::GPlugPreference(const GPlugPreference& other) : GPreference(other), moduleName_(other.moduleName_)
{
    std::memcpy(classID_, other.classID_, sizeof classID_);
}

CmStr GPlugPrefScanListener::keyOf(int32_t index)
{
    char key[48];
    std::snprintf(key, sizeof key, "Class %02i - %s", int(index), "Preference");
    return CmStr(key);
}

GPlugPrefScanListener& GPlugPrefScanListener::instance()
{
    static auto* listener = new GPlugPrefScanListener;
    return *listener;
}

void GPlugPrefScanListener::classCached(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section)
{
    if (!classInfo || !section)
        return;
    const char* folder = section->getString(keyOf(index).text());
    if (folder && *folder)
        addPage(module, classInfo, folder);
}

void GPlugPrefScanListener::classScanned(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section)
{
    if (!module || !classInfo)
        return;
    FPluginFactoryInterface* factory = module->getPluginFactory();
    if (!factory)
        return;
    void* object = nullptr;
    if (factory->createInstance(classInfo->cid, kPlugDescriptionProviderIID, &object) != kCmResultOk || !object)
        return;
    auto* provider = static_cast<UPlugDescriptionProvider*>(object);
    int32_t size = 0;
    const bool asked = provider->getDescription(GPlugPreference::kPreferenceKey, nullptr, nullptr, &size) == kCmResultOk;
    provider->release();
    if (!asked || size <= 0)
        return;
    const CmStr category = fieldText(classInfo->category, sizeof classInfo->category);
    const char* folder = UTranslator::instance().translate(category.text());
    addPage(module, classInfo, folder);
    if (section)
        section->setString(keyOf(index).text(), folder);
}

bool GPlugPrefInitHook()
{
    FComponentManager::removeListener(&GPlugPrefScanListener::instance());
    FComponentManager::addListener(&GPlugPrefScanListener::instance());
    return true;
}

void registerPlugPreferenceClasses()
{
    registerClass<GPlugPreference>(GPreference::classRecord(), &createDefaultInstance<GPlugPreference>);
    static FInitializer hook(&GPlugPrefInitHook, "GPlugPrefInitHook");
    (void)hook;
}

} // namespace lumetra
