#include "ui/controls/UBaseView.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UBaseView::DropHook& dropHook()
{
    static UBaseView::DropHook hook = nullptr;
    return hook;
}

UBaseView::PaneMenuHook& paneMenuHook()
{
    static UBaseView::PaneMenuHook hook = nullptr;
    return hook;
}

} // namespace

bool UBaseView::hasPanes() const { return alternatives_ && !alternatives_->empty() && currentTemplate_; }

bool UBaseView::showPaneMenu(const UPoint& where)
{
    if (!hasPanes() || !paneMenuHook())
        return false;
    return paneMenuHook()(this, where);
}

void UBaseView::setPaneMenuHook(PaneMenuHook hook) { paneMenuHook() = hook; }

UBaseView::~UBaseView()
{
    if (dropHook())
        dropHook()(this);
    delete alternatives_;
}

void UBaseView::setDropHook(DropHook hook) { dropHook() = hook; }

void UBaseView::setAlternatives(Alternatives* list)
{
    if (list == alternatives_)
        return;
    delete alternatives_;
    alternatives_ = list;
}

bool UBaseView::selectAlternative(int32_t index, CmObject* receiver)
{
    if (!alternatives_ || index < 0 || index >= int32_t(alternatives_->size()) || !receiver)
        return false;
    FMessenger* messenger = FMessenger::getMessenger();
    if (!messenger)
        return false;
    auto* message = new FMessage("ChangeTemplate");
    // The message holds the view until it is handled, so a view closed meanwhile is no dangling pointer.
    message->setObject("BaseView", this, 2);
    message->setInt("Selection", index);
    messenger->post(receiver, message);
    return true;
}

void UBaseView::closeWindow()
{
    if (UWindow* window = getWindow())
        window->close();
}

// The controller is the window's owner and hears the window's messages first.
int32_t UBaseView::handleContentMessage(FMessage*) { return 0; }

} // namespace lumetra
