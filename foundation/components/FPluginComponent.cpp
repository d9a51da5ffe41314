/*
 * Presents one class of a plug-in module as a component. It holds a counted reference to the
 * module from construction to destruction, reads its descriptive texts from the module's factory
 * record, and has the module's factory build instances that it hands out wrapped. Without a module
 * it answers empty texts and creates nothing.
 */
#include "foundation/components/FPluginComponent.h"

#include "foundation/components/FModule.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FPath.h"

namespace lumetra {

FPluginComponent::FPluginComponent(FModule* module, const char* category, const char* name, const UniqueID& classId,
                                   int32_t flags)
    : FComponent(category, name, nullptr, flags, &classId), module_(module)
{
    if (module_)
        module_->retain();
}

FPluginComponent::FPluginComponent(const FPluginComponent& other) : FComponent(other), module_(other.module_)
{
    if (module_)
        module_->retain();
}

FPluginComponent::~FPluginComponent()
{
    if (module_)
        module_->release();
}

const char* FPluginComponent::getVendor() const { return module_ ? module_->getFactoryInfo().vendor : ""; }
const char* FPluginComponent::getUrl() const { return module_ ? module_->getFactoryInfo().url : ""; }
const char* FPluginComponent::getEmail() const { return module_ ? module_->getFactoryInfo().email : ""; }

void FPluginComponent::getModuleName(CmStr& out) const
{
    // Emptied first, so a component without a module or path does not leave the caller's earlier
    // text in place.
    out = CmStr();
    if (module_ && module_->getPath())
        out = module_->getPath()->getName();
}

CmObject* FPluginComponent::create(CmObject*)
{
    FPluginFactoryInterface* factory = module_ ? module_->getPluginFactory() : nullptr;
    if (!factory)
        return nullptr;
    void* instance = nullptr;
    // Success with a null instance counts as a refusal too, and either way the availability below
    // stays as it was.
    if (factory->createInstance(classId_.getBytes(), CmUnknownInterface::iidBytes, &instance) != kCmResultOk ||
        !instance)
        return nullptr;
    auto* wrapper = new CmDelegatingUnknown(static_cast<CmUnknownInterface*>(instance), module_);
    setAvailable(true);
    return static_cast<CmUnknown*>(wrapper);
}

void registerPluginComponentClasses()
{
    registerClass<FPluginComponent>(FComponent::classRecord(), &createDefaultInstance<FPluginComponent>);
}

} // namespace lumetra
