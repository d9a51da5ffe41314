/*
 * Fills a window with check boxes, a bitmap frame, a scroll bar, a title bar and a menu button,
 * many of them skinned with flat-coloured bitmaps painted on the spot. The helpers return bitmaps
 * the caller owns; the builder hands them to a control or collection and then drops its own
 * reference. Colours come from shared constants, indexed by the same counters that choose the
 * pieces.
 */
#include "ui/controls/tests/SkinnedControlScene.h"

#include "platform/raster/PixelMap.h"
#include "ui/controls/UBitmapControls.h"
#include "ui/controls/UBitmapFrame.h"
#include "ui/controls/UBitmapScrollBar.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UMenuButton.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UTitleBar.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/windows/UMenu.h"

namespace lumetra::testing {

namespace {

UBitmap* solid(int w, int h, uint32_t rgb)
{
    auto* bitmap = new UBitmap(UPoint(w, h));
    bitmap->fillColor(UColor(rgb));
    return bitmap;
}

// A piece two pixels long along its axis: the colour, then the gap colour.
UBitmap* edgePiece(int w, int h, uint32_t rgb, bool vertical)
{
    // Gap colour first, then the even positions along the axis are overwritten: a 2x5 horizontal
    // piece gets column 0 in rgb and keeps column 1 as gap, so repeats show as stripes.
    UBitmap* bitmap = solid(w, h, kEdgeGap);
    raster::PixelMap& pixels = *bitmap->getPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((vertical ? y : x) % 2 == 0)
                pixels.setColor(x, y, raster::Rgb::fromPacked(rgb));
    return bitmap;
}

// Adds one row of six boxes: state % 3 picks plain, hilited or disabled, and states 3 to 5 repeat
// these at the box's maximum value. State 5, for instance, is at maximum and disabled. The face is
// used only by kind 2.
void addBoxes(UView* window, int kind, UBitmap* face)
{
    for (int state = 0; state < 6; ++state) {
        const int left = kStateLeft + kStateStep * state, top = kKindTop[kind];
        const URect frame(left, top, left + 20, top + 20);
        UCheckBoxBase* box = kind == 0   ? static_cast<UCheckBoxBase*>(new UCustomCheckBox(frame, nullptr, nullptr))
                             : kind == 1 ? static_cast<UCheckBoxBase*>(new USchemeCheckBox(frame, nullptr, nullptr))
                                         : static_cast<UCheckBoxBase*>(new UBitmapCheckBox(frame, nullptr, nullptr, face));
        box->setWantsFocus(false); // no focus ring: the pictures alone
        if (state >= 3)
            box->setIntValue(box->getMax());
        if (state % 3 == 2)
            box->setEnabled(false);
        if (state % 3 == 1)
            box->setHilite(true);
        window->addChild(box);
    }
}

} // namespace

void buildSkinnedControlScene(UView* window)
{
    // Six 12x10 frames stacked downwards; frame 4 fills rows 40 to 49.
    auto* face = new UBitmap(UPoint(12, 60));
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                face->getPixels()->setColor(x, 10 * f + y, raster::Rgb::fromPacked(kBoxFrameColor[f]));
    for (int kind = 0; kind < 3; ++kind)
        addBoxes(window, kind, face);
    face->release();

    auto* frame = new UBitmapFrame(kFrameRect);
    frame->setBorderWidths(3, 4, 5, 6);
    // Sizes follow the border widths (left 3, right 4, top 5, bottom 6), so the corner at index 3
    // is 4x6. The order must match the corner values counted up from kTopLeft.
    const UPoint cornerSizes[4] = {{3, 5}, {4, 5}, {3, 6}, {4, 6}};
    for (int i = 0; i < 4; ++i) {
        UBitmap* corner = solid(cornerSizes[i].x, cornerSizes[i].y, kCornerColor[i]);
        frame->setBitmap(UBitmapFrame::Piece(UBitmapFrame::kTopLeft + i), corner);
        corner->release();
    }
    // kEdgeColor is indexed by this table's order, not by the Piece value, so reordering the rows
    // recolours the edges.
    const struct {
        UBitmapFrame::Piece piece;
        int w, h;
        bool vertical;
    } edges[4] = {{UBitmapFrame::kTop, 2, 5, false},
                  {UBitmapFrame::kBottom, 2, 6, false},
                  {UBitmapFrame::kLeft, 3, 2, true},
                  {UBitmapFrame::kRight, 4, 2, true}};
    for (int i = 0; i < 4; ++i) {
        UBitmap* piece = edgePiece(edges[i].w, edges[i].h, kEdgeColor[i], edges[i].vertical);
        frame->setBitmap(edges[i].piece, piece);
        piece->release();
    }
    window->addChild(frame);

    // Arrows: the normal half in the arrow's colour, the pressed half in kBarPressed.
    auto* bitmaps = new UBitmapCollection();
    // The index also picks the colour and the order in which pieces join the collection, so these
    // entries must stay in step with kBarColor.
    const UPoint sizes[6] = {{12, 20}, {12, 20}, {12, 4}, {12, 3}, {12, 2}, {12, 2}};
    for (int i = 0; i < 6; ++i) {
        UBitmap* piece = solid(sizes[i].x, sizes[i].y, kBarColor[i]);
        if (i < 2)
            for (int y = 10; y < 20; ++y)
                for (int x = 0; x < 12; ++x)
                    piece->getPixels()->setColor(x, y, raster::Rgb::fromPacked(kBarPressed));
        bitmaps->addBitmap(piece);
    }
    auto* scroll = new UScrollValue();
    scroll->setMax(100);
    scroll->setViewSize(100);
    scroll->setLineStep(1);
    scroll->setPageStep(5);
    scroll->setValue(50);
    window->addChild(new UBitmapScrollBar(kBarRect, bitmaps, 1, scroll, false, 3, 4));
    scroll->release();
    bitmaps->release();

    window->addChild(new UTitleBar(kTitleRect, 0, 0x15));

    auto* button = new UMenuButton(kMenuButtonRect, "Pick");
    auto* menu = new UMenu("Pick");
    menu->addItem("One", 1);
    button->setMenu(menu);
    menu->release();
    window->addChild(button);
}

} // namespace lumetra::testing
