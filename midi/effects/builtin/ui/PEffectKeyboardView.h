#pragma once
// The keyboard view an effect's editor shows: the MIDI editors' keyboard, driven through the
// effect's keyboard interface.

#include "editors/midi/PKeyboardView.h"
#include "midi/effects/builtin/PEffectKeyboard.h"

namespace lumetra {

class PEffectKeyboardView final : public PKeyboardView, public PEffectKeyboard {
    LUMETRA_DECLARE_CLASS(PEffectKeyboardView, PKeyboardView)
public:
    PEffectKeyboardView() = default;
    PEffectKeyboardView(const URect& frame, const Look& look);

    UView* getView() override { return this; }
    CmObject* getObject() override { return this; }
    bool isMarked(int32_t key) const override { return isKeyPressed(key); }
    void setMarked(int32_t key, bool on) override;
    double getWidth() const override;
    void setWhiteKeyWidth(double width) override;
    void setShown(bool shown) override;
    void announce() override { changed(kHintKeys); }
};

// The keyboard of the skin element's name, in its rectangle, for the effect (none for
// another name).
UView* makeEffectKeyboardView(PKeyboardEffect& effect, UIElement* element);
void installEffectKeyboards();
void registerEffectKeyboardViewClass();

} // namespace lumetra
