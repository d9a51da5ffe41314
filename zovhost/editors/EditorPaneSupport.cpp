#include "zovhost/editors/EditorPaneSupport.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UScheme.h"

namespace lumetra::editor_support {

void postOnce(CmObject* receiver, const char* message)
{
    FMessenger* messenger = FMessenger::getMessenger();
    if (receiver != nullptr && messenger != nullptr && !messenger->isPosted(receiver))
        messenger->post(receiver, new FMessage(message));
}

int32_t scrollBarWidth()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme != nullptr ? scheme->getMetric(SchemeMetric::kScrollBarWidth) : 16;
}

UFont schemeFont(int32_t n, int32_t namedColour)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    UFont font = scheme != nullptr ? scheme->getFont(n) : UFont();
    font.setMode(UFont::kTransparent);
    font.setColor(UColor(int(namedColour)));
    return font;
}

void EditSwitch::attach(CmObject* pane, UValue* value)
{
    value_ = value;
    if (value_ != nullptr)
        value_->addDependent(pane);
}

void EditSwitch::drop(CmObject* pane)
{
    if (value_ == nullptr)
        return;
    value_->removeDependent(pane);
    value_ = nullptr;
}

bool EditSwitch::isGoing(CmObject* pane, CmObject* sender, int32_t hint)
{
    if (sender == nullptr || sender != value_ || hint != 2)
        return false;
    drop(pane);
    return true;
}

} // namespace lumetra::editor_support
