#include "ui/controls/UPlugView.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"
#include "ui/controls/UPlugViewInterfaces.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

UPlugView::UPlugView(const URect& frame, const char* name, UPlugViewInterface* plugView)
    : UView(frame, name), plugView_(plugView)
{
    void* extended = nullptr;
    if (plugView_ && plugView_->queryInterface(kPlugExtendedViewIID, &extended) == kCmResultOk && extended)
        extended_ = static_cast<UPlugExtendedView*>(extended);
    setWantsFocus(true);
}

UPlugView::~UPlugView()
{
    if (idleRegistered_)
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
    if (extended_)
        extended_->release();
    if (plugView_)
        plugView_->release();
}

bool UPlugView::handleMessage(FMessage* message)
{
    if (!message || !plugView_)
        return false;
    if (message->getID() == UController::kIdleMessage) {
        UDrawPort port(this);
        plugView_->idle();
        return true;
    }
    if (message->is("Wheel")) {
        UDrawPort port(this);
        plugView_->onWheel(float(message->getInt("Distance")));
        return true;
    }
    return false;
}

void UPlugView::draw(const URect& update)
{
    if (extended_)
        extended_->draw(toPlugRect(update));
    UView::draw(update);
}

bool UPlugView::activate(bool active)
{
    if (extended_) {
        if (active)
            extended_->onActivate();
        else
            extended_->onDeactivate();
    }
    return UView::activate(active);
}

bool UPlugView::onMouseDown(const UPoint& where)
{
    if (UView::onMouseDown(where))
        return true;
    if (!extended_)
        return false;
    UDrawPort port(this);
    extended_->onMouseDown(where.x, where.y);
    return true;
}

bool UPlugView::onKeyDown(const UKeyCode& key)
{
    return plugView_ && plugView_->onKeyDown(key.character, key.virtualKey, key.modifiers) == kCmResultOk;
}

void UPlugView::onResized(const URect& oldBounds)
{
    UView::onResized(oldBounds);
    if (plugView_)
        plugView_->onSize(toPlugRect(getBounds()));
}

void UPlugView::onAttached(UView* parent)
{
    if (plugView_) {
        UWindow* window = getWindow();
        plugView_->attached(window ? window->getWindowRef() : nullptr);
        if (UController* controller = UController::getController()) {
            controller->addIdleReceiver(this);
            idleRegistered_ = true;
        }
    }
    UView::onAttached(parent);
}

void UPlugView::onDetached(UView* parent)
{
    if (idleRegistered_) {
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
        idleRegistered_ = false;
    }
    if (plugView_)
        plugView_->removed();
    UView::onDetached(parent);
}

void registerPlugViewClass() { registerClass<UPlugView>(UView::classRecord(), &createDefaultInstance<UPlugView>); }

} // namespace lumetra
