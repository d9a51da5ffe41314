/*
 * Turns a change of a control's value into a call to the shared online help object. The button
 * makes itself its own owner, so a press comes back to its update, which picks a topic and shows
 * it; attaching hands the topic to the window as its help key. The switch follows the same path
 * but keeps its base class's handling in play.
 */
#include "ui/controls/UHelpButton.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UOnlineHelp.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UView* makeHelpButton(const URect& rect, int32_t style, UValue*, const char* name)
{
    // The style becomes the button's tag and the name its title. No topic is given, so such a
    // button relies on its window's key.
    return new UHelpButton(rect, style, nullptr, name);
}

} // namespace

UHelpButton::UHelpButton(const URect& frame, int32_t tag, const char* title, const char* topic)
    : UTextButton(frame, 0, nullptr, title && *title ? title : tr("Help")), topic_(topic ? topic : "")
{
    // Presses reach the button through the owner path (a dialog may take that over).
    setOwner(this, tag);
    // If the button also stayed a dependent of its value, one press could reach update twice.
    if (UValue* value = getValue())
        value->removeDependent(this);
}

void UHelpButton::setHelpKey(const char* key)
{
    // Stored even without a window; onAttached hands the key on later.
    topic_ = key ? key : "";
    if (UWindow* window = getWindow())
        window->setHelpKey(topic_.text());
}

void UHelpButton::update(CmObject* sender, int32_t hint)
{
    if (sender != getValue() || !getValue() || hint != 1) {
        UTextButton::update(sender, hint);
        return;
    }
    UOnlineHelp* help = UOnlineHelp::get();
    // Value 0 shows nothing, so a press that reports 1 and then 0 opens the help once.
    if (!help || getValue()->getValue() == 0)
        return;
    if (!topic_.isEmpty()) {
        help->showHelp(topic_.text());
    } else if (UWindow* window = getWindow(); window && !window->getHelpKey().isEmpty()) {
        help->showHelp(window->getHelpKey().text());
    }
}

void UHelpButton::onAttached(UView* parent)
{
    // An empty topic must not wipe the window's key, which update falls back on.
    if (!topic_.isEmpty())
        if (UWindow* window = getWindow())
            window->setHelpKey(topic_.text());
    UTextButton::onAttached(parent);
}

void UHelpSwitch::update(CmObject* sender, int32_t hint)
{
    if (sender != getValue() || !getValue() || hint != 1) {
        UTextSwitch::update(sender, hint);
        return;
    }
    if (UOnlineHelp* help = UOnlineHelp::get(); help && getValue()->getValue() != 0)
        help->showHelp(topic_.text());
    // Unlike the button, the switch passes its own value's change on to the base class as well.
    UTextSwitch::update(sender, hint);
}

void UHelpSwitch::onAttached(UView* parent)
{
    if (UWindow* window = getWindow())
        window->setHelpKey(topic_.text());
    UTextSwitch::onAttached(parent);
}

void registerHelpButtonClasses()
{
    registerClass<UHelpButton>(UTextButton::classRecord(), &createDefaultInstance<UHelpButton>);
    registerClass<UHelpSwitch>(UTextSwitch::classRecord(), &createDefaultInstance<UHelpSwitch>);
    UScheme::registerControlFactory(1, &makeHelpButton);
}

} // namespace lumetra
