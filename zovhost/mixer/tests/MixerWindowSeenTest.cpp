// The mixer window on a device with a stereo and a mono audio channel and a group channel,
// built from the program's skin on the headless server, against a map painted from the
// layout: each channel's strip made and drawn alone at the rect the window's row gave it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mixer/model/PMixerDevice.h"
#include "mixer/ui/PChannelView.h"
#include "mixer/ui/PMixerWindow.h"
#include "persistence/files/FPath.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class Everything : public PMixerChannelFilter {
public:
    bool accepts(PMixerChannel*) override { return true; }
};

class MixerWindowSeen : public WindowTest {
protected:
    MixerWindowSeen() { ChannelGainTable::resetForTesting(); }
    ~MixerWindowSeen() override { ChannelGainTable::resetForTesting(); }
    LogEngine engine;
};

TEST_F(MixerWindowSeen, EveryStripStandsWhereTheRowPutsItAndDrawsAsItDoesAlone)
{
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)))
        << UIWizard::instance().getErrorText();
    auto* device = new PMixerDevice("Mixer");
    ZOVChannel* channels[] = {new ZOVChannel("Stereo", device, 0, true), new ZOVChannel("Mono", device, 2, false),
                              new ZOVChannel("Group", device, 96, true)};
    for (ZOVChannel* c : channels)
        device->insertChannelSorted(c);
    channels[1]->eqActive_.setValue(1);
    Everything all;
    const URect frame(20, 40, 420, 400);
    auto* window = new ::lumetra::PMixerWindow(frame, UWindow::kStyleCloseBox, device);
    window->setFilter(&all);
    window->show();
    window->update(device, 1);
    run();
    std::vector<UView*> strips;
    window->getStripRow()->getChildren(strips);
    ASSERT_EQ(strips.size(), 3u);

    // The rule: each channel's strip made afresh, alone at the rect the row gave its twin.
    UDocWindow* rule = open<UDocWindow>(frame, "rule");
    std::vector<URect> rects;
    for (size_t i = 0; i < strips.size(); ++i) {
        auto* shown = dynamic_cast<PChannelStrip*>(strips[i]);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->getChannel(), channels[i]) << "strips stand in the device's order";
        UPoint at(0, 0);
        shown->localToWindow(at);
        URect r(at.x, at.y, at.x + shown->getWidth(), at.y + shown->getHeight());
        if (i > 0) {
            EXPECT_GE(r.left, rects.back().right) << "side by side";
        }
        rects.push_back(r);
        auto* alone = dynamic_cast<PChannelStrip*>(channels[i]->createView(PChannelView::kStripType));
        ASSERT_NE(alone, nullptr);
        alone->setChannel(channels[i]);
        alone->setIndex(int32_t(i));
        alone->setFrame(r, false);
        rule->addChild(alone);
    }
    window->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap seen = contentOf(host, window);
    const raster::PixelMap expected = contentOf(host, rule);
    for (size_t i = 0; i < rects.size(); ++i) {
        URect r = rects[i];
        r.bottom = std::min(r.bottom, seen.height());
        r.right = std::min(r.right, seen.width());
        const raster::PixelMap part = crop(seen, r);
        std::set<uint32_t> colours;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                colours.insert(part.color(x, y).packed());
        EXPECT_GT(colours.size(), 2u) << "strip " << i << " shows its controls";
        EXPECT_EQ(r.getWidth(), 64) << i;
        expectGolden(part, crop(expected, r), "mixer-window-strip-" + std::to_string(i), 0);
    }
    // The strips of the rule go with its window; the mixer window leaves its channels first.
    std::vector<UView*> ruled;
    rule->getChildren(ruled);
    for (UView* v : ruled)
        if (auto* s = dynamic_cast<PChannelView*>(v))
            s->setChannel(nullptr);
    rule->close();
    window->close();
    run();
    device->release();
}

}} // namespace
} // namespace lumetra::testing
