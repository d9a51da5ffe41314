#pragma once
// A class of a plug-in module offered as a component: its instances come from the
// module's factory, wrapped so that they keep the module loaded while they live.

#include "foundation/misc/FComponentManager.h"

namespace lumetra {

class FModule;

class FPluginComponent : public FComponent {
    LUMETRA_DECLARE_CLASS(FPluginComponent, FComponent)
public:
    FPluginComponent() = default;
    // The component holds a reference to the module: a scanner that lets its modules go
    // (a rescan, a reset) leaves the registered components whole.
    FPluginComponent(FModule* module, const char* category, const char* name, const UniqueID& classId,
                     int32_t flags);
    FPluginComponent(const FPluginComponent& other);
    FPluginComponent& operator=(const FPluginComponent&) = delete;
    ~FPluginComponent() override;
    CmObject* clone() const override { return new FPluginComponent(*this); }

    // The texts of the module's factory.
    const char* getVendor() const override;
    const char* getUrl() const override;
    const char* getEmail() const override;
    // The module path's name.
    void getModuleName(CmStr& out) const override;
    // Loads the module when needed and asks its factory for an instance of the class; the
    // answer is a delegating object over it that holds one use of the module. Null when
    // the module has no factory or the factory refuses.
    CmObject* create(CmObject* context) override;

    FModule* getModule() const { return module_; }

private:
    FModule* module_ = nullptr;
};

} // namespace lumetra
