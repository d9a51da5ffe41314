#include "editors/midi/PMidiStepInput.h"

#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

UValue* newActiveValue(CmObject* owner)
{
    auto* value = new UIntValue(0, 1);
    value->setType(UValue::kTypeOnOff);
    value->setOwner(owner, 0);
    return value;
}

} // namespace

PMidiStepInput::PMidiStepInput(PMidiStepInputClient* client) : client_(client), activeValue_(newActiveValue(this)) {}

PMidiStepInput::~PMidiStepInput()
{
    activeValue_->setOwner(nullptr, 0);
    activeValue_->release();
}

UValue* PMidiStepInput::getValue(const char* name) const
{
    return name && std::strcmp(name, "active") == 0 ? activeValue_ : nullptr;
}

void PMidiStepInput::setActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    connect(on);
    activeValue_->setValue(on ? 1 : 0);
}

void PMidiStepInput::connect(bool on)
{
    connected_ = on;
    ++connects_;
}

int32_t PMidiStepInput::handleNavigation(FMessage* message)
{
    if (!message)
        return 0;
    ++navigations_;
    return navigationAnswer_;
}

void PMidiStepInput::update(CmObject* sender, int32_t hint)
{
    if (sender == activeValue_ && hint == UValue::kHintChanged) {
        const bool on = activeValue_->getValue() != 0;
        if (on == active_)
            return;
        setActive(on);
        if (client_)
            client_->stepInputActivated(on);
        return;
    }
    FShared::update(sender, hint);
}

PMidiSelectionChanger::PMidiSelectionChanger(CmObject* editor) : editor_(editor), activeValue_(newActiveValue(this)) {}

PMidiSelectionChanger::~PMidiSelectionChanger()
{
    activeValue_->setOwner(nullptr, 0);
    activeValue_->release();
}

UValue* PMidiSelectionChanger::getValue(const char* name) const
{
    return name && std::strcmp(name, "active") == 0 ? activeValue_ : nullptr;
}

void PMidiSelectionChanger::setActive(bool on, MEditContext* context)
{
    active_ = on;
    context_ = on ? context : nullptr;
    connect(on, context_);
    activeValue_->setValue(on ? 1 : 0);
}

void PMidiSelectionChanger::connect(bool on, MEditContext* context)
{
    connected_ = on && context;
    if (connected_)
        context_ = context;
}

void PMidiSelectionChanger::noteReceived(PMidiViewer* display, CmObject* event, MEditContext* context)
{
    if (!display || !event || !context)
        return;
    ++notes_;
    lastNote_ = event;
}

void PMidiSelectionChanger::update(CmObject* sender, int32_t hint)
{
    // The editor decides: it switches step input off first and the filters with it.
    if (sender == activeValue_ && hint == UValue::kHintChanged) {
        FMessage message(kActivateMessage);
        message.setInt("Status", activeValue_->getValue());
        offerMessage(editor_, &message);
        // Without an editor that took it (or one that is not the active pane) the value
        // still decides.
        const bool on = activeValue_->getValue() != 0;
        if (on != active_)
            setActive(on, nullptr);
        return;
    }
    FShared::update(sender, hint);
}

} // namespace lumetra
