// The transport panel's stored choice from outside bytes: its attributes (an XML element
// whose "Parts" the panel reads) or its binary state record (the window's 20 bytes, the
// marker, the word). Whatever they hold, the panel builds only what the word names: at
// most the eight sections side by side, or one compact layout, nothing for an unknown
// layout; its width is that of what it built; and nothing crashes.
//
// Input: '<' starts the attributes' XML; any other first byte is followed by the state.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "devices/transport/TransportDevice.h"
#include "devices/transport/window/TransportWindow.h"
#include "devices/transport/window/TransportWindowRegistration.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/UiTestHost.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"

using namespace lumetra;

namespace {

constexpr const char* kSkin =
    "<skin><templates>"
    "<template name='hBackLeft' size='0,0,10,40'/><template name='hSection0' size='0,0,20,40'/>"
    "<template name='hSection1' size='0,0,30,40'/><template name='hSection2' size='0,0,40,40'/>"
    "<template name='hSection3' size='0,0,50,40'/><template name='hSection4' size='0,0,60,40'/>"
    "<template name='hSection5' size='0,0,70,40'/><template name='hBackRight' size='0,0,80,40'/>"
    "<template name='ButtonsOnly' size='0,0,100,30'/><template name='DispView' size='0,0,90,25'/>"
    "</templates></skin>";

void check(TransportWindow& window)
{
    std::vector<UView*> children;
    window.getChildren(children);
    const int32_t layout = window.getLayout();
    if (layout >= TransportWindow::kLayoutCount && !children.empty())
        std::abort();
    if (layout >= 0 && children.size() > 1)
        std::abort();
    if (children.size() > 8)
        std::abort();
    int32_t width = 0;
    for (UView* child : children) {
        if (child->getFrame().left != width)
            std::abort();
        width += child->getWidth();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerDevicesTransportWindow(), true);
    (void)registered;
    static ui::UiTestHost* host = new ui::UiTestHost; // the server for every input
    (void)host;
    if (size == 0)
        return 0;
    FDefaultPool::resetForTesting();
    UIWizard::instance().addDescriptionText(kSkin);
    auto controller = std::make_unique<UController>();
    auto* device = new TransportDevice;
    auto* window = new TransportWindow(device);
    window->show();
    if (data[0] == '<') {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        FXmlArchive archive(&stream, false);
        auto* tree = new FAttributes();
        if (archive.parseElement("TransportWindow", *tree))
            window->loadAttributes(*tree);
        tree->release();
    } else {
        FMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
        window->readState(stream);
    }
    check(*window);
    window->retain();
    window->close();
    window->release();
    controller.reset();
    device->release();
    UIWizard::resetForTests();
    FDefaultPool::resetForTesting();
    return 0;
}
