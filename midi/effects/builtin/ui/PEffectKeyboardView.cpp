/*
 * Adapts the MIDI editors' keyboard to the interface through which an effect drives the keys in
 * its window. A maker function is installed for the effects: given a skin element, it asks the
 * effect for a look under the element's name, builds the view from it and hands it to the effect
 * under the same name.
 */
#include "midi/effects/builtin/ui/PEffectKeyboardView.h"

#include "foundation/object/FClass.h"
#include "ui/skin/UIViewElement.h"

namespace lumetra {

PEffectKeyboardView::PEffectKeyboardView(const URect& frame, const Look& look) : PKeyboardView(frame, look.options)
{
    setPressedColor(look.markColour);
    baseNote = look.lowestKey;
    // A width of zero or less means the look sets none, and the key size of the base view stays.
    if (look.whiteKeyWidth > 0.0)
        keySize = look.whiteKeyWidth;
    setListener(look.listener);
}

void PEffectKeyboardView::setMarked(int32_t key, bool on)
{
    // Marking a key that is already in the wanted state costs no redraw.
    if (isKeyPressed(key) == on)
        return;
    setKeyState(key, on);
    drawKey(key);
}

double PEffectKeyboardView::getWidth() const
{
    // The length along the row of keys, which is the frame's height when the keyboard stands
    // upright.
    return isHorizontal() ? getFrame().getWidth() : getFrame().getHeight();
}

void PEffectKeyboardView::setWhiteKeyWidth(double width)
{
    keySize = width;
    invalidate(getBounds());
}

void PEffectKeyboardView::setShown(bool shown)
{
    if (shown)
        show();
    else
        hide();
}

UView* makeEffectKeyboardView(PKeyboardEffect& effect, UIElement* element)
{
    auto* view = element && element->getKind() == kSkinView ? static_cast<UIViewElement*>(element) : nullptr;
    PEffectKeyboard::Look look;
    // The effect decides by name whether it has such a keyboard; a refusal creates nothing.
    if (!view || !effect.getKeyboardLook(view->getName().text(), look))
        return nullptr;
    auto* keyboard = new PEffectKeyboardView(getSkinViewRect(view), look);
    effect.adoptKeyboard(view->getName().text(), keyboard);
    return keyboard;
}

void installEffectKeyboards() { setEffectKeyboardMaker(&makeEffectKeyboardView); }

void registerEffectKeyboardViewClass()
{
    registerClass<PEffectKeyboardView>(PKeyboardView::classRecord(), &createDefaultInstance<PEffectKeyboardView>);
}

} // namespace lumetra
