// The SDL2 twins of OutputWindowsSeenTest: the outputs window on 2 and 16 driver outputs and the
// master window, over the program's own skin, show on the SDL2 backend the pixels the headless
// window server captures.
#include <gtest/gtest.h>

#include <memory>

#include "persistence/files/FPath.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"
#include "zovhost/editors/ZOVOutputWindow.h"
#include "zovhost/editors/tests/SceneTwin.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The skin and the mixer over a driver with that many outputs, and the window of a kind.
template <int32_t Outputs, bool Master>
struct OutputScene {
    OutputScene()
    {
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
        EXPECT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_ARCHIVE, kPathFile)));
        UIWizard::instance().notifySkinChanged();
        busses.engine.driverOutputs = Outputs;
        busses.make();
        EXPECT_TRUE(ZOVMixerDevice::startup());
        pane = Master ? static_cast<UBaseView*>(new ZOVMasterWindow(ZOVMixerDevice::get()))
                      : new ZOVOutputWindow(ZOVMixerDevice::get());
        EXPECT_TRUE(pane->openWindow(::lumetra::UBaseView::kDocumentWindow, true));
    }
    ~OutputScene()
    {
        pane->closeWindow();
        ZOVMixerDevice::shutdown();
        UIWizard::resetForTests();
    }
    UWindow* window() const { return pane->getOwnWindow(); }

    ManagerFixture plugins;
    BussesFixture busses;
    UBaseView* pane = nullptr;
};

template <class Scene>
void expectTwin(const char* golden, int32_t width)
{
    expectSceneTwin<Scene>(golden, width);
}

TEST(OutputWindowsSdlTwin, TheOutputsWindowOnTwoOutputs) { expectTwin<OutputScene<2, false>>("outputs-2-sdl", 119); }

TEST(OutputWindowsSdlTwin, TheOutputsWindowOnSixteenOutputs)
{
    expectTwin<OutputScene<16, false>>("outputs-16-sdl", 119);
}

TEST(OutputWindowsSdlTwin, TheMasterWindow) { expectTwin<OutputScene<8, true>>("master-window-sdl", 119); }

}} // namespace
} // namespace lumetra::testing
