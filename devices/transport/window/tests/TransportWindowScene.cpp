/*
 * Shows the transport panel over a small built-in skin and returns its pixels. The constructor
 * resets the shared settings and transport, loads the skin and makes one device; each show() opens
 * a new panel on that device, runs the current UController and closes the panel again.
 */
#include "devices/transport/window/tests/TransportWindowScene.h"

#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FPath.h"
#include "transport/TGTransport.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"

namespace lumetra::testing {

namespace {
// Each side-by-side view is 40 wide, so all eight make a panel of 320 by 30.
constexpr const char* kSkin =
    "<skin><resources><bitmap name='One' path='images/panel.png'/><bitmap name='Two' path='images/other.png'/>"
    "<bitmap name='bmTransportMain' path='images/preview.png'/><bitmap name='Wide' path='images/wide.png'/></resources><templates>"
    "<template name='hBackLeft' size='0,0,40,30' background='One'/>"
    "<template name='hSection0' size='0,0,40,30' background='Two'/>"
    "<template name='hSection1' size='0,0,40,30' background='One'/>"
    "<template name='hSection2' size='0,0,40,30' background='Two'/>"
    "<template name='hSection3' size='0,0,40,30' background='One'/>"
    "<template name='hSection4' size='0,0,40,30' background='Two'/>"
    "<template name='hSection5' size='0,0,40,30' background='One'/>"
    "<template name='hBackRight' size='0,0,40,30' background='Two'/>"
    "<template name='ButtonsOnly' size='0,0,80,30' background='Wide'/>"
    "<template name='DispView' size='0,0,40,30' background='Two'/>"
    "</templates></skin>";
} // namespace

// Here i counts from hBackLeft, not hSection0: 0 is hBackLeft with 'One', 1 is hSection0 with
// 'Two', 7 is hBackRight with 'Two'.
const SkinImage& sceneSectionImage(int32_t i) { return i % 2 == 0 ? kPanelImage : kOtherImage; }

TransportWindowScene::TransportWindowScene()
{
    // The start-up hooks: the image readers among them.
    FInitializer::runAll();
    FDefaultPool::resetForTesting();
    TGTransport::resetForTesting();
    skin.writeImage(kSceneWideImage);
    UIWizard& wizard = UIWizard::instance();
    wizard.addDescriptionText(kSkin);
    FFileSystem* folder = skin.openFolder();
    FPath path("skin.xml", "/", kPathFile);
    // The skin was added as text, so its description is given the folder that relative image paths
    // such as images/panel.png start from.
    wizard.getDescription()->setSource(folder, &path);
    folder->release();
    device = new TransportDevice;
}

TransportWindowScene::~TransportWindowScene()
{
    device->release();
    UIWizard::resetForTests();
    TGTransport::resetForTesting();
    FDefaultPool::resetForTesting();
}

raster::PixelMap TransportWindowScene::show(int32_t parts, const std::function<raster::PixelMap()>& screen)
{
    auto* window = new TransportWindow(device);
    // Chosen before show(), so the panel first appears with the wanted parts.
    window->setVisibleParts(parts);
    window->show();
    UController* controller = UController::getController();
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    window->invalidateAll();
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    raster::PixelMap shown = contentOf(screen(), window);
    // This reference keeps the window object valid through close() and the passes after it, until
    // the release() below.
    window->retain();
    window->close();
    for (int i = 0; i < 4; ++i)
        controller->runOnce();
    window->release();
    return shown;
}

} // namespace lumetra::testing
