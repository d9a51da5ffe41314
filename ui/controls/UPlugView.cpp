#include "ui/controls/UPlugView.h"

#include <algorithm>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/draw/UDrawPort.h"
#include "ui/controls/UPlugViewInterfaces.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
std::vector<UPlugViewHost*>& viewHosts()
{
    static std::vector<UPlugViewHost*> hosts;
    return hosts;
}
// Every host view over a plug-in view that lives, for a view host made after it.
std::vector<UPlugView*>& shownViews()
{
    static std::vector<UPlugView*> views;
    return views;
}
} // namespace

UPlugView::UPlugView(const URect& frame, const char* name, UPlugViewInterface* plugView)
    : UView(frame, name), plugView_(plugView)
{
    void* extended = nullptr;
    if (plugView_ && plugView_->queryInterface(kPlugExtendedViewIID, &extended) == kCmResultOk && extended)
        extended_ = static_cast<UPlugExtendedView*>(extended);
    setWantsFocus(true);
    if (plugView_)
        shownViews().push_back(this);
    if (UPlugViewHost* host = UPlugViewHost::findFor(plugView_))
        host->show(this);
}

UPlugView::~UPlugView()
{
    if (viewHost_)
        viewHost_->show(nullptr);
    auto& views = shownViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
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

// --- UPlugViewHost ---------------------------------------------------------------------------

UPlugViewHostInterface* UPlugViewHost::create() { return (new UPlugViewHost)->face(); }

UPlugViewHost::~UPlugViewHost()
{
    setView(nullptr);
}

UPlugViewHost* UPlugViewHost::findFor(const UPlugViewInterface* view)
{
    if (!view)
        return nullptr;
    for (UPlugViewHost* host : viewHosts())
        if (host->view_ == view)
            return host;
    return nullptr;
}

void UPlugViewHost::show(UPlugView* view)
{
    if (shown_ && shown_ != view)
        shown_->viewHost_ = nullptr;
    shown_ = view;
    if (shown_) {
        if (shown_->viewHost_ && shown_->viewHost_ != this)
            shown_->viewHost_->shown_ = nullptr;
        shown_->viewHost_ = this;
    }
}

int32_t UPlugViewHost::setView(UPlugViewInterface* view)
{
    auto& hosts = viewHosts();
    hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
    show(nullptr);
    // One host a view: a second host for the same view takes it over.
    if (UPlugViewHost* other = findFor(view))
        other->setView(nullptr);
    view_ = view;
    if (view_) {
        hosts.push_back(this);
        // A view on screen already is found where it is shown.
        for (UPlugView* shown : shownViews())
            if (shown->getPlugView() == view_)
                show(shown);
    }
    return kCmResultOk;
}

int32_t UPlugViewHost::invalidate(const UPlugRect* rect)
{
    if (!shown_)
        return kCmResultFalse;
    if (rect)
        shown_->invalidate(URect(rect->left, rect->top, rect->right, rect->bottom));
    else
        shown_->invalidateAll();
    return kCmResultOk;
}

int32_t UPlugViewHost::resizeView(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
        return kCmResultInvalidArgument;
    if (!shown_)
        return kCmResultFalse;
    const URect frame = shown_->getFrame();
    shown_->setFrame(URect(frame.left, frame.top, frame.left + width, frame.top + height), true);
    return kCmResultOk;
}

int32_t UPlugViewHost::getViewBounds(UPlugRect* bounds)
{
    if (!shown_ || !bounds)
        return kCmResultFalse;
    *bounds = toPlugRect(shown_->getBounds());
    return kCmResultOk;
}

int32_t UPlugViewHost::faceQuery(const uint8_t* iid, void** object)
{
    if (object && sameInterfaceID(iid, kPlugViewHostIID)) {
        faceAddRef();
        *object = face();
        return kCmResultOk;
    }
    return CmUnknown::faceQuery(iid, object);
}

void registerPlugViewClass() { registerClass<UPlugView>(UView::classRecord(), &createDefaultInstance<UPlugView>); }

} // namespace lumetra
