#pragma once
// What the editor windows' seen tests expect of a window: what is left with every child of the
// given parents taken away, and each child drawn alone at its own rect on top of that. The
// children are put back as they were.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/raster/CopyBits.h"
#include "ui/windows/UWindow.h"
#include "zovhost/mixer/tests/SeenCapture.h"

namespace lumetra::testing {

inline raster::PixelMap childByChild(ui::UiTestHost& host, const std::function<void()>& run,
                                     const std::vector<UView*>& parents, UWindow* window)
{
    std::vector<std::pair<UView*, std::vector<UView*>>> all;
    for (UView* parent : parents) {
        std::vector<UView*> children;
        parent->getChildren(children);
        EXPECT_GT(children.size(), size_t(1));
        for (UView* child : children) {
            child->retain();
            parent->removeChild(child);
        }
        all.emplace_back(parent, std::move(children));
    }
    window->invalidateAll();
    run();
    raster::PixelMap expected = contentOf(host, window);
    for (auto& [parent, children] : all)
        for (UView* child : children) {
            const URect frame = child->getFrame();
            parent->addChild(child);
            child->setFrame(frame, false);
            window->invalidateAll();
            run();
            const raster::PixelMap drawn = contentOf(host, window);
            UPoint at(0, 0);
            child->frameToWindow(at);
            const raster::Rect r = raster::rect(at.x, at.y, at.x + frame.getWidth(), at.y + frame.getHeight());
            raster::copyBits(drawn, expected, r, r, raster::CopyMode::SrcCopy);
            parent->removeChild(child);
        }
    for (auto& [parent, children] : all)
        for (UView* child : children) {
            const URect frame = child->getFrame();
            parent->addChild(child);
            child->setFrame(frame, false);
            child->release();
        }
    window->invalidateAll();
    run();
    return expected;
}

} // namespace lumetra::testing
