#pragma once
// The nudge palette of the project window's tool bar: six buttons that run the "Nudge"
// commands (trim the start left or right, move left or right, trim the end left or right)
// when pressed. Its start-up hook loads the buttons' pictures and files the twelve
// "Nudge" key commands.

#include <cstdint>

#include "ui/controls/UDecor.h"

namespace lumetra {

class UBitmap;

class PNudgePalette : public UFrame {
    LUMETRA_DECLARE_CLASS(PNudgePalette, UFrame)
public:
    static constexpr int32_t kWidth = 200;
    static constexpr int32_t kHeight = 30;
    static constexpr int32_t kStyle = 3;
    static constexpr int32_t kButtonWidth = 25;
    static constexpr int32_t kButtonHeight = 26;
    static constexpr int32_t kButtonStep = 24;
    static constexpr int16_t kButtonMode = 3;
    static constexpr int32_t kFirstTag = 1000;
    static constexpr int32_t kButtonCount = 6;
    static constexpr int32_t kBackgroundPicture = 19795;

    struct Button {
        int32_t tag;
        int32_t picture;
        const char* toolTip;
        const char* command;
    };
    static const Button kButtons[kButtonCount];

    // The class factory's palette at (0, 0).
    PNudgePalette() : PNudgePalette(UPoint(0, 0)) {}
    explicit PNudgePalette(const UPoint& origin);
    CmObject* clone() const override { return nullptr; }

    // Only the buttons are seen.
    bool drawBackground(const URect& area) override;
    // A button's value that turned non-zero runs its command.
    void update(CmObject* sender, int32_t hint) override;
    using UFrame::update;

    // The picture of the table's index, or the background with -1 (loaded by the start-up
    // hook; null before it ran).
    static UBitmap* getPicture(int32_t index);
};

void registerNudgePaletteClasses();
// The start-up hook "PNudgePalette" (pictures, key commands) and its shut-down hook.
void registerNudgePaletteHooks();
bool startNudgePalette();
bool stopNudgePalette();

} // namespace lumetra
