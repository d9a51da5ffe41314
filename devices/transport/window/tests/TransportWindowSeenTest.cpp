// The transport panel as the headless window server shows it, against pictures painted from
// the skin folder's images: all sections side by side, "Locators" alone between the end
// pieces, and "Buttons Only".
#include <gtest/gtest.h>

#include <vector>

#include "devices/transport/window/TransportWindow.h"
#include "devices/transport/window/tests/TransportWindowScene.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The images side by side, each at the width so far.
raster::PixelMap painted(const std::vector<const SkinImage*>& images)
{
    int width = 0;
    for (const SkinImage* image : images)
        width += image->width;
    raster::PixelMap map(width, kSceneSectionHeight, 32);
    int left = 0;
    for (const SkinImage* image : images) {
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                map.setColor(left + x, y, raster::Rgb::fromPacked(imagePixel(*image, x, y)));
        left += image->width;
    }
    return map;
}

class TransportWindowSeen : public WindowTest {
protected:
    std::function<raster::PixelMap()> screen = [this] {
        host.server().flush();
        return copyOf(host.server().composite());
    };
};

TEST_F(TransportWindowSeen, AllSectionsLocatorsAloneAndButtonsOnly)
{
    TransportWindowScene scene;
    std::vector<const SkinImage*> all;
    for (int32_t i = 0; i < 8; ++i)
        all.push_back(&sceneSectionImage(i));
    expectGolden(scene.show(TransportWindow::kAllSections, screen), painted(all), "transport-all-seen");
    expectGolden(scene.show(0x2, screen), painted({&sceneSectionImage(0), &sceneSectionImage(2), &sceneSectionImage(7)}),
                 "transport-locators-seen");
    expectGolden(scene.show(0x10000, screen), painted({&kSceneWideImage}), "transport-buttons-seen");
}

// The start-up hook's default place: centred under the skin's main transport bitmap (the
// folder's 16 × 12 preview image), 60 above the desktop's bottom.
TEST_F(TransportWindowSeen, TheDefaultLocationFollowsTheMainBitmap)
{
    TransportWindowScene scene;
    storeDefaultTransportWindowLocation();
    auto* at = dynamic_cast<UPoint*>(FDefaultPool::getObject("TransportWindow", "Location", "UPoint", 0));
    ASSERT_NE(at, nullptr);
    const URect desktop = UDesktop::getDesktopRect();
    EXPECT_EQ(*at, UPoint((desktop.getWidth() - kPreviewImage.width) / 2, desktop.bottom - kPreviewImage.height - 60));
}

}} // namespace
} // namespace lumetra::testing
