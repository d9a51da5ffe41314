#pragma once
// A bar that shows how far a task is: its value's position as the scheme's value bar, with
// a label and the whole percentage ("%d %%", or " (%d %%)" after a label). Flag 0x01 frames
// the bar (a 3-D frame two pixels outside its client area); 0x02 leaves the percentage out.
// A value whose minimum equals its maximum, or a disabled one, shows an empty bar, no text.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UControl.h"

namespace lumetra {

class UProgressBar : public UControl {
    LUMETRA_DECLARE_CLASS(UProgressBar, UControl)
public:
    static constexpr uint32_t kFramed = 0x01;
    static constexpr uint32_t kNoPercentage = 0x02;

    UProgressBar();
    // Bound to a new value of 0..100.
    UProgressBar(const URect& frame, uint32_t flags);

    uint32_t getDisplayFlags() const { return displayFlags_; }
    const CmStr& getText() const { return text_; }
    // Null stores the empty text; in a window the whole bar is drawn again.
    void setText(const char* label);
    // The fraction and the text the bar shows now (-1 and empty for an empty bar).
    float getShownFraction(CmStr& text) const;

    bool initDefaults() override
    {
        updateBounds();
        return true;
    }
    void draw(const URect& area) override;
    bool drawBackground(const URect& area) override;
    using UControl::update;
    bool update(const URect& area) override;
    void updateBounds() override;

private:
    uint32_t displayFlags_ = 0;
    CmStr text_;
};

void registerProgressBarClasses();

} // namespace lumetra
