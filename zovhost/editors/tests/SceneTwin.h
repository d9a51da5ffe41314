#pragma once
// What the editor windows' SDL2 twins share: a scene's window drawn on the SDL2 backend shows
// the pixels the headless window server captures, and is wider than the given width.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

namespace lumetra::testing {

template <class Scene>
void expectSceneTwin(const char* golden, int32_t width)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<Scene>(server, screen);
    });
    ASSERT_GT(twin.headlessCapture().width(), width);
    expectGolden(twin.hostCapture(), twin.headlessCapture(), golden, 0);
}

} // namespace lumetra::testing
