/*
 * Builds preference pages out of plug-in classes and files them with the preference manager.
 * Filing has two routes that meet in addPage: a scanned class is instantiated and asked for the
 * size of its "preference" description, and its folder is stored in the section; a restored class
 * is filed from that stored folder alone. A new page knows the module's base name and the class
 * identifier, so createEditor finds the module again, makes a provider and builds the view from
 * its description. The view controller kept from that step is what the title, saving and loading
 * work through, so these have nothing to work on before an editor was built.
 */
#include "framework/skins/GPlugPreference.h"

#include "foundation/components/FComponentScanner.h"
#include "foundation/components/FModule.h"
#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/skins/GPlugHostContext.h"
#include "persistence/attributes/FAttributeValue.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UPlugDescriptionClient.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/skin/UPlugInterfaces.h"
#include "ui/windows/UView.h"

#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// A text field of a class record, which a module or a cache filled: read to its end or
// its first 0, never further.
CmStr fieldText(const char* field, size_t size) { return CmStr(field, int32_t(strnlen(field, size))); }

// A null module is accepted and gives the page an empty module name. The folder path is a list of
// names ended by a null pointer, here one level deep.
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

// viewController_ and moduleInUse_ stay null in the copy. Copying them would make two pages give
// back the same reference and the same use.
GPlugPreference::GPlugPreference(const GPlugPreference& other) : GPreference(other), moduleName_(other.moduleName_)
{
    std::memcpy(classID_, other.classID_, sizeof classID_);
}

GPlugPreference::~GPlugPreference()
{
    // The view controller goes first, while the page's use of the module still stands, because the
    // controller it refers to comes from the plug-in.
    closeEditor();
    if (moduleInUse_) {
        // The use is given back before the reference, which keeps the module object alive for that
        // call.
        moduleInUse_->releaseUse();
        moduleInUse_->release();
    }
}

namespace {

// Null for a null object or a refused identifier. The callers release the face they get. The cast
// from void* holds only when iid and Face name the same interface.
template <class Face>
Face* queryFace(CmUnknownInterface* object, const uint8_t* iid)
{
    void* found = nullptr;
    if (!object || object->queryInterface(iid, &found) != kCmResultOk)
        return nullptr;
    return static_cast<Face*>(found);
}

} // namespace

CmObject* GPlugPreference::createEditor(int32_t, int32_t, int32_t, int32_t)
{
    // The cast gives null both for an unknown name and for a module of another kind.
    auto* module = dynamic_cast<FModule*>(FComponentScanner::instance().findModule(moduleName_.text()));
    if (!module)
        return nullptr;
    FPluginFactoryInterface* factory = module->getPluginFactory();
    if (!factory)
        return nullptr;
    // This use is temporary and spans the whole construction; each exit below gives it back. It is
    // separate from the use the page keeps.
    module->addUse();
    void* object = nullptr;
    if (factory->createInstance(classID_, kPlugDescriptionProviderIID, &object) != kCmResultOk || !object) {
        module->releaseUse();
        return nullptr;
    }
    auto* provider = static_cast<UPlugDescriptionProvider*>(object);
    auto* init = queryFace<UPlugHostInit>(provider, kPlugHostInitIID);
    if (init)
        init->initialize(GPlugHostContext::instance().getServicesInterface());

    UView* view = nullptr;
    CmStr viewName;
    std::string text;
    // A missing description or controller leaves the view null, but the clean-up at the end still
    // runs.
    if (readPlugInDescription(provider, kPreferenceKey, viewName, text)) {
        UPlugValueOwner* controller = nullptr;
        if (provider->getController(kPreferenceKey, &controller) == kCmResultOk && controller) {
            UPlugDescriptionClient* made = nullptr;
            view = buildPlugInView(provider, viewName.text(), text, controller, module, nullptr, &made);
            if (made) {
                // Building an editor again first drops the controller of the earlier one, whose
                // reference would otherwise be lost when the pointer is overwritten.
                closeEditor();
                viewController_ = made; // the page's reference: saving asks it for values
            }
            controller->release();
        }
    }
    // The page's use is added while the temporary one is still held, so the count does not touch
    // zero in between: counting this page alone, a first build goes 1, 2, 1 and a later one again
    // 1, 2, 1.
    if (view) {
        // One use per page, however often its view is built again.
        if (!moduleInUse_) {
            module->addUse();
            module->retain();
            moduleInUse_ = module;
        }
        UScheme* scheme = UScheme::getCurrentScheme();
        const int32_t m = scheme ? scheme->getMetric(0) : 8;
        // The view moves to (m, m) and keeps its size: with m = 8, a view of 200 by 100 gets (8,
        // 8, 208, 108). The rectangle passed to the method plays no part.
        const URect frame = view->getFrame();
        view->setFrame(URect(m, m, m + frame.getWidth(), m + frame.getHeight()), false);
    }
    // The plug-in object is terminated and both its references are released before the module's
    // use is given back, so that its code is not called without a use.
    if (init) {
        init->terminate();
        init->release();
    }
    provider->release();
    module->releaseUse();
    return view;
}

void GPlugPreference::closeEditor()
{
    // Clearing the pointer makes a second call harmless, which the destructor relies on after an
    // explicit close.
    if (viewController_) {
        viewController_->release();
        viewController_ = nullptr;
    }
}

bool GPlugPreference::getTitle(CmStr& text) const
{
    if (!viewController_)
        return false;
    text = getName();
    text += moduleName_.text();
    return true;
}

// Answers true once the list was obtained, even if it names no parameters. The name passed to the
// visitor lives only for that call.
template <class Visit>
bool GPlugPreference::forEachParameter(Visit visit) const
{
    if (!viewController_)
        return false;
    auto* list = queryFace<UPlugParameterList>(viewController_->getController(), kPlugParameterListIID);
    if (!list)
        return false;
    const int32_t count = list->countParameters();
    for (int32_t i = 0; i < count; ++i) {
        // The buffer starts as zeros and its last byte is forced to 0, so a name that fills it is
        // still terminated. A name that cannot be read is skipped and the loop goes on.
        char name[UPlugParameterList::kNameSize] = {};
        if (list->getParameterName(i, name) != kCmResultOk)
            continue;
        name[sizeof name - 1] = 0;
        visit(name);
    }
    list->release();
    return true;
}

bool GPlugPreference::saveAttributes(FAttributes& attributes)
{
    forEachParameter([&](const char* name) {
        // A listed parameter without a value object is left out of the attributes.
        if (UValue* value = viewController_->getValue(name))
            attributes.setInt(name, int64_t(value->getValue()));
    });
    return true;
}

bool GPlugPreference::loadAttributes(FAttributes& attributes)
{
    forEachParameter([&](const char* name) {
        // A missing attribute or one of another kind leaves the parameter as it is. The stored
        // 64-bit number is narrowed to 32 bits.
        const FStringIDAttribute* cell = attributes.findNamedAttribute(name);
        if (!cell || cell->getValueKind() != FAttributeValue::kKindInt64)
            return;
        if (UValue* value = viewController_->getValue(name))
            value->setValue(int32_t(cell->getInt()));
    });
    return true;
}

// Scanning writes and restoring reads under this key, so both must pass the same index: 3 gives
// "Class 03 - Preference". Even the longest int needs only 31 of the 48 bytes.
CmStr GPlugPrefScanListener::keyOf(int32_t index)
{
    char key[48];
    std::snprintf(key, sizeof key, "Class %02i - %s", int(index), "Preference");
    return CmStr(key);
}

GPlugPrefScanListener& GPlugPrefScanListener::instance()
{
    // The object is never deleted, so the pointer given to the component manager stays valid until
    // the process ends.
    static auto* listener = new GPlugPrefScanListener;
    return *listener;
}

void GPlugPrefScanListener::classCached(FModule* module, const FClassInfo* classInfo, int32_t index, FDefaults* section)
{
    if (!classInfo || !section)
        return;
    const char* folder = section->getString(keyOf(index).text());
    // No stored folder, or an empty one, means that no page is filed. The module's factory is not
    // touched here.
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
    // Null for the name and the text asks for the size alone; a size above 0 counts as offering a
    // page.
    const bool asked = provider->getDescription(GPlugPreference::kPreferenceKey, nullptr, nullptr, &size) == kCmResultOk;
    provider->release();
    if (!asked || size <= 0)
        return;
    const CmStr category = fieldText(classInfo->category, sizeof classInfo->category);
    const char* folder = UTranslator::instance().translate(category.text());
    addPage(module, classInfo, folder);
    // The translated folder is stored, and restoring uses it as it stands. Without a section the
    // page is still filed now.
    if (section)
        section->setString(keyOf(index).text(), folder);
}

bool GPlugPrefInitHook()
{
    // Removing before adding keeps the listener registered once if the hook runs again.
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
