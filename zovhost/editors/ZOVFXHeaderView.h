#pragma once
// The strip of host controls under an effect's editor: on/off and automation switches,
// program step switches, the program name and menu, and the program/bank file menu.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class ANEffect;
class UBitmap;
class UValue;

class ZOVFXHeaderView : public UView {
    LUMETRA_DECLARE_CLASS(ZOVFXHeaderView, UView)
public:
    // Style bits.
    static constexpr int32_t kSwitches = 1;
    static constexpr int32_t kPrograms = 2;
    static constexpr int32_t kTwoRows = 4;
    static constexpr int32_t kOneRowHeight = 23;
    static constexpr int32_t kTwoRowHeight = 41;
    // Below this plug-in width the strip takes two rows (the compact strip: kCompactWidth).
    static constexpr int32_t kTwoRowWidth = 324;
    static constexpr int32_t kCompactWidth = 297;

    ZOVFXHeaderView() = default;
    // The frame's height is replaced by the style's (23 or 41).
    ZOVFXHeaderView(const URect& frame, int32_t style, ANEffect* effect);
    ~ZOVFXHeaderView() override;

    static int32_t heightFor(int32_t style) { return (style & kTwoRows) ? kTwoRowHeight : kOneRowHeight; }
    // The style an editor view of this width asks for; compact leaves the switches out.
    static int32_t styleFor(int32_t editorWidth, bool compact);

    bool drawBackground(const URect& area) override;
    void update(CmObject* sender, int32_t hint) override;
    // The header leaves the on/off value it watches (the editor closes).
    void stopWatching();
    ANEffect* getEffect() const { return effect_; }
    // The start-up hook's bitmaps: 0 up, 1 down, 2 on/off button, 3 background; null
    // before the hook ran, after the shut-down hook and for other numbers.
    static UBitmap* getSharedBitmap(int32_t which);

private:
    void build(int32_t style);

    ANEffect* effect_ = nullptr;
    UValue* watched_ = nullptr;
};

} // namespace lumetra
