/*
 * Fills a window with check boxes, radio buttons, a meter and a joypad in fixed states, so that a
 * capture can be checked pixel by pixel. The two rows go in first, then the meter, then the
 * joypad. Bitmaps and values are created here, handed to the controls, and the local references
 * are then dropped.
 */
#include "ui/controls/tests/ChoiceControlScene.h"

#include "platform/raster/PixelMap.h"
#include "ui/controls/UBitmapScale.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UJoyPad.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDIBitmap.h"

namespace lumetra::testing {

namespace {

// The values the scene's controls keep while its window lives.
void addRow(UView* window, int top, bool radio)
{
    for (int i = 0; i < 4; ++i) {
        const URect frame(kBoxLefts[i], top, kBoxLefts[i] + 15, top + 20);
        UCheckBoxBase* box = radio ? static_cast<UCheckBoxBase*>(new URadioButton(frame, nullptr, nullptr))
                                   : static_cast<UCheckBoxBase*>(new UCheckBox(frame, nullptr, nullptr));
        if (i > 0)
            box->setIntValue(box->getMax());
        if (i == 2)
            box->setEnabled(false);
        if (i == 3)
            box->setHilite(true);
        window->addChild(box);
    }
}

UDIBitmap* filled(int w, int h, uint32_t rgb)
{
    auto* bitmap = new UDIBitmap(UPoint(w, h), 24);
    bitmap->fillColor(UColor(rgb));
    return bitmap;
}

} // namespace

void buildChoiceControlScene(UView* window)
{
    // The check row goes in first because the window's first box takes the focus, and the headless
    // test expects the highlight ring around it.
    addRow(window, kCheckRowTop, false);
    addRow(window, kRadioRowTop, true);

    UDIBitmap* bar = filled(10, 80, kMeterLit);
    UDIBitmap* back = filled(40, 120, kMeterBack);
    auto* level = new UIntValue(0, 100);
    // On the 80 rows of the bar, 45 of 100 lights 36, already a multiple of the step 4 set below.
    level->setValue(45);
    auto* peak = new UIntValue(0, 100);
    peak->setValue(75);
    auto* meter = new UBitmapScale(kMeterFrame, level, peak, UBitmapScale::kVertical, bar, back, UPoint(4, 4));
    meter->setStep(4);
    window->addChild(meter);
    level->release();
    bar->release();
    back->release();
    // The meter follows its peak value without holding it: the window keeps it.
    window->addChild(new UControl(URect(), "peak", peak));
    peak->release();

    auto* x = new UIntValue(0, 64);
    auto* y = new UIntValue(0, 64);
    x->setValue(16);
    y->setValue(48);
    window->addChild(new UJoyPad(kJoyPadFrame, x, y, UJoyPad::kFramed));
    // The joypad's values stay alive in the window as the peak does, through controls with empty
    // frames.
    window->addChild(new UControl(URect(), "x", x));
    window->addChild(new UControl(URect(), "y", y));
    x->release();
    y->release();
}

} // namespace lumetra::testing
