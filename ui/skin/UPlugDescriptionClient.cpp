/*
 * Answers the skin builder's questions about a plug-in's view tree by asking the controller first.
 * A value or view the controller lacks is looked for at the next client, while a condition is
 * settled by the controller's view factory alone. Values found are wrapped once and kept in a
 * list, so a name asked again gives the same object.
 */
#include "ui/skin/UPlugDescriptionClient.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UPlugView.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UPlugValue.h"

namespace lumetra {

namespace {

// The factory comes back with the reference that queryInterface added, so a caller must release it
// on every path.
UPlugViewFactory* viewFactoryOf(UPlugValueOwner* controller)
{
    void* face = nullptr;
    if (!controller || controller->queryInterface(kPlugViewFactoryIID, &face) != kCmResultOk)
        return nullptr;
    return static_cast<UPlugViewFactory*>(face);
}

} // namespace

UPlugDescriptionClient::UPlugDescriptionClient(UPlugValueOwner* controller) : controller_(controller)
{
    if (controller_)
        controller_->addRef();
}

UPlugDescriptionClient::~UPlugDescriptionClient()
{
    // The list owns its wrappers only from here on, so that removeAll gives up the one reference
    // each of them has.
    values_.setOwnershipMode(CmContainer::kModeOwned);
    if (controller_)
        controller_->release();
    setNextClient(nullptr);
    values_.removeAll();
}

void UPlugDescriptionClient::setNextClient(UDescriptionClient* client)
{
    if (client == next_)
        return;
    // The new client is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    if (client)
        client->retain();
    UDescriptionClient* old = next_;
    next_ = client;
    if (old)
        old->release();
}

bool UPlugDescriptionClient::handleMessage(FMessage* message) { return next_ && next_->handleMessage(message); }

UValue* UPlugDescriptionClient::getValue(const char* name)
{
    if (!controller_)
        return nullptr;
    const char* wanted = name ? name : "";
    for (int32_t i = 0; i < values_.getCount(); ++i) {
        auto* value = static_cast<UPlugValue*>(values_.at(i));
        if (value->getName().compare(wanted) == 0)
            return value;
    }
    UPlugValueInterface* found = nullptr;
    if (controller_->findValue(wanted, &found) == kCmResultOk && found) {
        auto* value = new UPlugValue(found, wanted);
        values_.add(value); // the list's reference is its only one
        return value;
    }
    return next_ ? next_->getValue(name) : nullptr;
}

bool UPlugDescriptionClient::testCondition(const char* word)
{
    UPlugViewFactory* factory = viewFactoryOf(controller_);
    if (!factory)
        return false;
    const bool holds = factory->testCondition(word ? word : "") == kCmResultOk;
    factory->release();
    return holds;
}

UView* UPlugDescriptionClient::createCustomView(UIElement* element, UIDescription* description)
{
    if (UPlugViewFactory* factory = viewFactoryOf(controller_)) {
        auto* view = dynamic_cast<UIViewElement*>(element);
        if (view) {
            const URect rect = getSkinViewRect(view);
            UPlugViewInterface* plugView = nullptr;
            // The result code is not looked at: a pointer left null means no view, and the element
            // goes on to the next client.
            factory->createView(view->getName().text(), toPlugRect(rect), &plugView);
            if (plugView) {
                factory->release();
                return new UPlugView(rect, view->title.text(), plugView);
            }
        }
        factory->release();
    }
    return next_ ? next_->createCustomView(element, description) : nullptr;
}

} // namespace lumetra
