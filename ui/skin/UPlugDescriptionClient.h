#pragma once
// The description client for which the skin builder builds a plug-in's view tree: values,
// conditions and custom views come from the plug-in's controller, wrapped as UPlugValue and
// UPlugView objects; what the controller does not answer goes to a next client.

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

class FModuleBase;
class UPlugValueOwner;

// As a window's owner (a plug-in dialog's) it counts the window among its users.
class UPlugDescriptionClient : public UDescriptionClient, public UWindowOwner, public FShared {
    LUMETRA_DECLARE_CLASS(UPlugDescriptionClient, FShared)
public:
    // Adds a reference to the controller; one reference for the caller.
    explicit UPlugDescriptionClient(UPlugValueOwner* controller = nullptr);
    UPlugDescriptionClient(const UPlugDescriptionClient&) = delete;
    UPlugDescriptionClient& operator=(const UPlugDescriptionClient&) = delete;
    ~UPlugDescriptionClient() override;
    CmObject* clone() const override { return nullptr; }

    // The next client counts this one among its users while it is held.
    void setNextClient(UDescriptionClient* client);
    UDescriptionClient* getNextClient() const { return next_; }
    int32_t countValues() const { return values_.getCount(); }
    UPlugValueOwner* getController() const { return controller_; }
    // The module that supplied the controller; not retained (whoever made the client holds
    // a use of it).
    void setModule(FModuleBase* module) { module_ = module; }
    FModuleBase* getModule() const { return module_; }

    void addUse() override { FShared::retain(); }
    void removeUse() override { FShared::release(); }
    CmObject* getOwnerObject() override { return this; }
    int32_t handleOwnerMessage(FMessage* message) override { return handleMessage(message) ? 1 : 0; }

    // The users of a built view tree count through these.
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return nullptr; }
    bool handleMessage(FMessage* message) override;
    // The value made once per name, else the next client's.
    UValue* getValue(const char* name) override;
    // Only the controller's view factory decides; false without one.
    bool testCondition(const char* word) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;

private:
    UPlugValueOwner* controller_ = nullptr;
    FModuleBase* module_ = nullptr;
    CmLinkedList values_;
    UDescriptionClient* next_ = nullptr;
};

// The name the plug-in hosting knows it by.
using UPlugViewController = UPlugDescriptionClient;

} // namespace lumetra
