#pragma once
// The map a seen test paints from the geometry: each view moved alone into a scratch
// window, at the rect the layout rules give it; what it draws there is copied into the map,
// and the view goes back where it was.

#include <functional>
#include <vector>

#include "platform/raster/CopyBits.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

// A view and the rect, in its window, where the layout rules put it.
struct Piece {
    UView* view;
    URect rect;
};

// A window's content area as the server shows it.
inline raster::PixelMap windowContentOf(ui::UiTestHost& host, UWindow* window)
{
    host.server().flush();
    return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
}

// `scratch` is a shown window of the scene's frame, `settle` lets it draw. The scratch
// window's empty content goes to `blank` when one is asked for.
inline raster::PixelMap paintPiecesAlone(ui::UiTestHost& host, UWindow* scratch, const std::function<void()>& settle,
                                         const std::vector<Piece>& pieces, raster::PixelMap* blank = nullptr)
{
    scratch->invalidateAll();
    settle();
    raster::PixelMap expected = windowContentOf(host, scratch);
    if (blank)
        *blank = windowContentOf(host, scratch);
    for (const Piece& piece : pieces) {
        if (!piece.view)
            continue;
        UView* parent = piece.view->getParent();
        const URect was = piece.view->getFrame();
        piece.view->retain();
        parent->removeChild(piece.view);
        piece.view->setFrame(piece.rect, false);
        scratch->addChild(piece.view);
        scratch->invalidateAll();
        settle();
        const raster::PixelMap alone = windowContentOf(host, scratch);
        const raster::Rect r = raster::rect(piece.rect.left, piece.rect.top, piece.rect.right, piece.rect.bottom);
        raster::copyBits(alone, expected, r, r, raster::CopyMode::SrcCopy);
        scratch->removeChild(piece.view);
        piece.view->setFrame(was, false);
        parent->addChild(piece.view);
        piece.view->release();
    }
    return expected;
}

} // namespace lumetra::testing
