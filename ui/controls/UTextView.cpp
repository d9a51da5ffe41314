/*
 * Draws the view's name as wrapped text and copies it to the clipboard on request. No line breaks
 * are stored: drawBackground wraps the text on each call, so a new name or width only has to
 * invalidate the view. Copying takes two messages, one that adds the menu item and a later one
 * that reports its choice.
 */
#include "ui/controls/UTextView.h"

#include "foundation/text/CmString.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UTextLines.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {
UTranslatedString kCopy{"Copy"};
} // namespace

UTextView::UTextView(const URect& frame, const char* text, int32_t alignment)
    : UDecor(frame, text), alignment_(alignment), margin_(kDefaultMargin)
{
    font_ = controlScheme(*this).getFont(1);
    font_.setColor(UColor(int(UColor::kBlack)));
}

UTextView::~UTextView() = default;

void UTextView::setFont(const UFont& font) { font_ = font; }

void UTextView::setName(const char* name)
{
    // The name is stored before the view is invalidated, so the redraw finds the new text.
    UDecor::setName(name);
    invalidateAll();
}

void UTextView::onResized(const URect& oldBounds)
{
    UDecor::onResized(oldBounds);
    // Only a new width breaks the lines anew; a change of height alone shows nothing new.
    if (!getName().isEmpty() && getWidth() != oldBounds.getWidth())
        invalidateAll();
}

bool UTextView::drawBackground(const URect&)
{
    UDrawPort port(this);
    URect r(0, 0, getWidth(), getHeight());
    port.setFont(font_);
    // Only the sides are inset: a view 200 wide with margin 4 wraps between 4 and 196.
    r.left += margin_;
    r.right -= margin_;
    drawTextWrapped(port, getName().text(), r, font_, alignment_);
    return true;
}

bool UTextView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->isID(UContextMenu::kContextMenuMessage)) {
        auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu"));
        if (!menu)
            return false;
        // Passing this view as the item's target brings the command back to this method with
        // kCopyTag.
        menu->appendItem(kCopy.getText(), kCopyTag, this);
        // The views around it add their items too.
        setMessageAnswer(message, 2);
        return true;
    }
    // The tag is checked as well as the message, so that commands of other items are not taken for
    // a copy.
    if (message->isID(UController::kMenuCommandMessage) && message->getInt("Tag") == kCopyTag) {
        UClipboard& clipboard = UClipboard::getClipboard();
        // A copy replaces what the clipboard held, so that a paste takes this text.
        clipboard.removeAllItems();
        auto* text = new CmString(getName().text());
        clipboard.addItem(text);
        text->release();
        setMessageAnswer(message, 1);
        return true;
    }
    return false;
}

void registerTextViewClasses() { registerClass<UTextView>(UDecor::classRecord(), &createDefaultInstance<UTextView>); }

} // namespace lumetra
