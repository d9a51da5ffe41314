#pragma once
// The fixture of the panels' seen tests: the dialogs' seen fixture, the content of a
// window as the headless server composes it after a flush, and the comparison of a panel
// shown in a window with a window of the same size whose parts a test places by hand.

#include <functional>

#include <gtest/gtest.h>

#include "platform/raster/PixelMap.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {

class PanelSeenTest : public DialogSeenTest {
protected:
    raster::PixelMap contentOf(UWindow* window)
    {
        host.server().flush();
        return host.server().captureContent(static_cast<ui::Window*>(window->getWindowRef()));
    }
    // The panel in a window of its size equals the rule's window pixel for pixel, and the
    // rule draws something (it differs from an empty window in more than `drawn` pixels).
    void expectPanelAsRule(UView* panel, int32_t width, int32_t height, const std::function<void(UWindow*)>& rule,
                           const char* name, int32_t drawn = 500)
    {
        ASSERT_NE(panel, nullptr);
        auto* shown = open<UDocWindow>(URect(20, 60, 20 + width, 60 + height), "shown");
        shown->addChild(panel);
        auto* ruled = open<UDocWindow>(URect(240, 60, 240 + width, 60 + height), "rule");
        rule(ruled);
        // A third window in front, so that neither window shows the focus.
        auto* front = open<UDocWindow>(URect(460, 60, 520, 120), "front");
        shown->invalidateAll();
        ruled->invalidateAll();
        run();
        const raster::PixelMap seen = contentOf(shown);
        const raster::PixelMap expected = contentOf(ruled);
        EXPECT_GT(compareImages(expected, dialogBackground(width, height), 0).count, drawn);
        expectGolden(seen, expected, name, 0);
        front->close();
        shown->close();
        ruled->close();
        run();
    }
};

} // namespace lumetra::testing
