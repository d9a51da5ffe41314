#pragma once
// A piano keyboard in an effect's editor, as the effect sees it. The effects' core has no
// views: a UI library installs the maker, which builds the real keyboard view in the skin
// element's rectangle. Without one an editor simply has no keyboards.

#include <cstdint>

namespace lumetra {

class CmObject;
class UIElement;
class UView;

class PEffectKeyboard {
public:
    struct Look {
        // The keyboard view's option bits (horizontal 0x1, toggling keys 0x4).
        int16_t options = 0;
        int32_t markColour = 4;
        // Shown from this note up (a multiple of 12).
        int32_t lowestKey = 0;
        // None keeps the keyboard's own width.
        double whiteKeyWidth = 0.0;
        // Hears every change of the keys (update with hint 1); not counted.
        CmObject* listener = nullptr;
    };
    // The view behind the keyboard, and the same as the counted object its owner keeps and
    // hears from.
    virtual UView* getView() = 0;
    virtual CmObject* getObject() = 0;
    virtual bool isMarked(int32_t key) const = 0;
    // Drawn at once when shown; keys outside 0..127 change nothing.
    virtual void setMarked(int32_t key, bool on) = 0;
    virtual double getWidth() const = 0;
    virtual void setWhiteKeyWidth(double width) = 0;
    virtual void setShown(bool shown) = 0;
    // Tells the view's dependents that the keys changed (hint 1).
    virtual void announce() = 0;

protected:
    ~PEffectKeyboard() = default;
};

// An effect whose editor has keyboards, each named by its skin element.
class PKeyboardEffect {
public:
    // The look of the keyboard of that name; false for a name the effect has none of.
    virtual bool getKeyboardLook(const char* name, PEffectKeyboard::Look& look) = 0;
    // The keyboard made for that name; the effect keeps a reference to its view.
    virtual void adoptKeyboard(const char* name, PEffectKeyboard* keyboard) = 0;

protected:
    ~PKeyboardEffect() = default;
};

// The view of the effect's keyboard for a skin element (one reference for the caller), none
// for an element of another name or without an installed maker.
using PEffectKeyboardMaker = UView* (*)(PKeyboardEffect& effect, UIElement* element);
void setEffectKeyboardMaker(PEffectKeyboardMaker maker);
UView* makeEffectKeyboard(PKeyboardEffect& effect, UIElement* element);

} // namespace lumetra
