/*
 * Fills a window with a fixed set of controls at the header's rectangles, so tests that build it
 * can compare the same pixels. The values and the strip bitmap are released here once the views
 * that use them exist, while the views themselves are handed over through addChild.
 */
#include "ui/controls/tests/ControlScene.h"

#include "platform/raster/PixelMap.h"

#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawPort.h"

namespace lumetra::testing {

namespace {

// Draws the four arrow glyphs side by side in its 80 × 20 area, in black.
class GlyphView : public UView {
public:
    explicit GlyphView(const URect& frame) : UView(frame, "glyphs") {}
    void draw(const URect&) override
    {
        UDrawPort port(this);
        port.setPenColor(0);
        for (int32_t direction = 0; direction < 4; ++direction)
            UOptionMenu::drawArrowGlyph(port, URect(direction * 20, 0, direction * 20 + 20, 20), direction);
    }
};

UBitmap* newStrip()
{
    // The strip is 20 × 48 and y / 12 picks the frame: rows 12 to 23 belong to frame 1 and get
    // grey 90. The caller must release the bitmap.
    auto* strip = new UBitmap(UPoint(kStripWidth, 4 * kStripFrame));
    for (int y = 0; y < 4 * kStripFrame; ++y)
        for (int x = 0; x < kStripWidth; ++x)
            strip->getPixels()->setValue(x, y, stripGrey(y / kStripFrame));
    return strip;
}

} // namespace

void buildControlScene(UView* window)
{
    const char* texts[] = {"Alpha", "Beta", "Gamma", nullptr};
    const uint32_t styles[] = {0, UTextDisplay::kFramed, UTextDisplay::kLedLook | UTextDisplay::kFramed};
    const URect frames[] = {kPlainMenuFrame, kFramedMenuFrame, kLedMenuFrame};
    for (int i = 0; i < 3; ++i) {
        auto* value = new UStringListValue(texts);
        value->setValue(i);
        window->addChild(new UOptionMenu(frames[i], styles[i], value, nullptr, -1));
        value->release();
    }
    window->addChild(new UFrame(kTitledFrame, 2, "Group"));
    auto* filled = new UFrame(kFilledFrame, -1, nullptr);
    filled->setBrush(UBrush(UColor(18)));
    window->addChild(filled);
    window->addChild(new UFrame(kEditFrame, 6, nullptr));
    window->addChild(new UFrame(kBevelFrame, 4, nullptr));
    window->addChild(new GlyphView(kGlyphArea));
    UBitmap* strip = newStrip();
    for (int on = 0; on < 2; ++on) {
        const int x = kSwitchX + on * kSwitchStep;
        // The 1 × 1 rect gives only the position, 120 or 150 across; the switch takes its size
        // from a strip frame. Value 1 shows frame 2, grey 140.
        auto* toggle = new USwitch(URect(x, kSwitchY, x + 1, kSwitchY + 1), strip, USwitchBase::kToggle);
        toggle->getValue()->setValue(on);
        window->addChild(toggle);
    }
    // Both switches share the strip, so it is released only after the loop.
    strip->release();
}

} // namespace lumetra::testing
